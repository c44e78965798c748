// The block pane as the version animation's host and as the place of find
// and replace: an Undo in its document animates through the pane's timer
// and paint, find walks the sample book through the pane's keys, and a
// replacement through the dialog is one undo step.
#include <wx/utils.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include "blockview/ui/BlockFindDialogs.h"
#include "document/DocumentView.h"
#include "platform/ui/MessageBox.h"
#include "tests/blockview_ui/PaneTestSupport.h"
#include "tests/support/ResponderGuard.h"
#include "ui/UniversalInputDlg.h"

namespace {

using blockview::BlockLayout;
using blockview::Rect;
using blockview::VersionAnimation;

// Pixels of a client rectangle of a picture, row by row.
std::vector<uint32_t> PixelsOf(const blockview::FramePicture& picture, const Rect& r) {
  std::vector<uint32_t> pixels;
  for (int32_t y = std::max(r.top, 0); y < std::min(r.bottom, picture.Height()); ++y)
    for (int32_t x = std::max(r.left, 0); x < std::min(r.right, picture.Width()); ++x)
      pixels.push_back(picture.Pixel(x, y));
  return pixels;
}

class BlockPaneAnimation : public panetest::PaneFixture {
 protected:
  void SetUp() override {
    PaneFixture::SetUp();
    panetest::LoadSampleBook(doc_, 1);
    pane_->versionAnimation.clock = [this] { return now_; };
  }
  void TearDown() override {
    pane_->versionAnimation.clock = {};
    PaneFixture::TearDown();
  }
  // The second paragraph of the first chapter, on the screen from the start.
  uint32_t Paragraph() const { return doc_.book.blocks[2].id; }
  std::u16string LiveText(uint32_t id) const {
    const BookBlock* block = doc_.book.FindBlock(id);
    return block->versions[block->liveIndex].text.str();
  }
  Rect ClientCard(uint32_t id) const {
    Rect card = Layout(id).card;
    card.Offset(0, -pane_->ScrollY());
    return card;
  }

  int64_t now_ = 1'000'000'000;
};

TEST_F(BlockPaneAnimation, UndoOfATextChangeAnimatesThroughThePane) {
  Open();
  VersionAnimation& animation = pane_->versionAnimation;
  ASSERT_EQ(blockview::CurrentVersionAnimation(), &animation);
  ASSERT_NE(document::CurrentVersionAnimation(), nullptr);  // the pane's link is installed
  const uint32_t id = Paragraph();
  const std::u16string before = LiveText(id);
  ASSERT_TRUE(doc_.SetEditVersionText(id, before + u" A new sentence arrives at the end of it."));
  Settle();
  EXPECT_FALSE(animation.IsRunning());  // an edit by itself does not animate

  now_ += 1'000'000'000;
  ASSERT_TRUE(doc_.Undo());
  ASSERT_TRUE(animation.IsRunning());
  EXPECT_EQ(animation.animBlockId, id);
  EXPECT_EQ(pane_->renderer.animatedBlockId, 0u);  // only while the pictures are taken
  // The block's words are left out of the picture under the moving words,
  // and nothing else is.
  const Rect card = ClientCard(id);
  EXPECT_NE(PixelsOf(animation.barePicture, card), PixelsOf(animation.afterPicture, card));
  const Rect above{0, 0, pane_->GetTextWidth(), std::max(ClientCard(doc_.book.blocks[1].id).bottom, 1)};
  EXPECT_EQ(PixelsOf(animation.barePicture, above), PixelsOf(animation.afterPicture, above));

  // Frames follow the clock: each tick of timer 3 repaints with the next one.
  now_ += 40'000'000;
  pane_->RunTimer(blockview::ui::kTimerVersionAnimation);
  Settle();
  ASSERT_TRUE(animation.IsRunning());
  ASSERT_FALSE(animation.framePicture.IsEmpty());
  const std::vector<uint32_t> early = PixelsOf(animation.framePicture, card);
  now_ += 200'000'000;
  pane_->RunTimer(blockview::ui::kTimerVersionAnimation);
  Settle();
  ASSERT_TRUE(animation.IsRunning());
  EXPECT_NE(PixelsOf(animation.framePicture, card), early);

  // Past the end the timer stops it, and the pane paints as usual again.
  now_ += 10'000'000'000;
  pane_->RunTimer(blockview::ui::kTimerVersionAnimation);
  EXPECT_FALSE(animation.IsRunning());
  EXPECT_TRUE(animation.framePicture.IsEmpty());
  EXPECT_EQ(LiveText(id), before);
}

TEST_F(BlockPaneAnimation, WheelStopsARunningAnimationAndTheSwitchIsKept) {
  Open();
  VersionAnimation& animation = pane_->versionAnimation;
  const uint32_t id = Paragraph();
  ASSERT_TRUE(doc_.SetEditVersionText(id, u"Short now."));
  Settle();
  now_ += 1'000'000'000;
  ASSERT_TRUE(doc_.Undo());
  ASSERT_TRUE(animation.IsRunning());
  Wheel(-120);
  EXPECT_FALSE(animation.IsRunning());

  // Switched off: no animation, and the choice is kept for the next pane.
  pane_->SetAnimateVersions(false);
  ASSERT_TRUE(doc_.Redo());
  EXPECT_FALSE(animation.IsRunning());
  EXPECT_FALSE(animation.IsArmed());
  EXPECT_EQ(settings_->GetInt(u"View", u"AnimateVersions", 1), 0);
  // Destroyed however the test ends: while it lives the process-wide
  // animation is the second pane's.
  struct Destroyer {
    void operator()(wxWindow* window) const { window->Destroy(); }
  };
  std::unique_ptr<blockview::ui::CBlockPane, Destroyer> second(new blockview::ui::CBlockPane(*settings_));
  ASSERT_TRUE(second->Create(frame_));
  EXPECT_FALSE(second->AnimateVersions());
  second.reset();
  // The process-wide animation was the second pane's; it went with it.
  EXPECT_EQ(blockview::CurrentVersionAnimation(), nullptr);
}

TEST_F(BlockPaneAnimation, DetachingTheDocumentRemovesTheLink) {
  Open();
  ASSERT_NE(document::CurrentVersionAnimation(), nullptr);
  pane_->SetDocument(nullptr);
  EXPECT_EQ(document::CurrentVersionAnimation(), nullptr);
}

// Answers the find and replace dialogs and message boxes without a person.
class BlockPaneFind : public panetest::PaneFixture {
 protected:
  void SetUp() override {
    PaneFixture::SetUp();
    panetest::LoadSampleBook(doc_);
    findDialogs_.emplace([this](::ui::CUniversalUXInputDlg& dialog) {
      titles.push_back(dialog.title);
      if (!ok) return int(wxID_CANCEL);
      for (auto& [id, value] : answers)
        if (::ui::UXInputField* field = dialog.FindField(id)) field->value = value;
      return int(wxID_OK);
    });
    messageBoxes_.emplace([this](const platform::ui::MessageBoxRequest& request) {
      messages.push_back(request.text);
      return platform::ui::MessageAnswer::kOk;
    });
  }
  void TearDown() override {
    findDialogs_.reset();
    messageBoxes_.reset();
    PaneFixture::TearDown();
  }
  std::optional<testing_support::ResponderGuard<blockview::ui::FindDialogRunner, &blockview::ui::SetFindDialogRunner>>
      findDialogs_;
  std::optional<testing_support::ResponderGuard<platform::ui::MessageBoxResponder, &platform::ui::SetMessageBoxResponder>>
      messageBoxes_;
  void KeyWith(int code, bool control) {
    wxKeyEvent e(wxEVT_KEY_DOWN);
    e.SetEventObject(pane_);
    e.m_keyCode = code;
    e.m_controlDown = control;
    Send(e);
  }
  int IndexOf(uint32_t id) const { return doc_.book.IndexOfBlock(id); }
  // The highlighted words lie inside the view (below the sticky line's reserve).
  void ExpectHighlightVisible() {
    const uint32_t id = pane_->HighlightBlockId();
    ASSERT_NE(id, 0u);
    ASSERT_GE(pane_->HighlightFirst(), 0);
    const BlockLayout& layout = Layout(id);
    Rect words{0, INT32_MAX, 0, INT32_MIN};
    int32_t index = 0;
    for (const auto& row : layout.rows)
      for (const auto& atom : row.atoms) {
        if (atom.kind == 2 || atom.kind == 3) continue;
        if (index >= pane_->HighlightFirst() && index <= pane_->HighlightLast()) {
          words.top = std::min(words.top, atom.rectangle.top);
          words.bottom = std::max(words.bottom, atom.rectangle.bottom);
        }
        ++index;
      }
    ASSERT_LT(words.top, words.bottom);
    EXPECT_GE(words.top, pane_->ScrollY());
    EXPECT_LE(words.bottom, pane_->ScrollY() + pane_->GetClientSize().y);
  }

  bool ok = true;
  std::vector<std::pair<std::u16string, std::u16string>> answers;
  std::vector<std::u16string> titles, messages;
};

TEST_F(BlockPaneFind, FindNextWrapsAroundTheBookThroughTheKeys) {
  Open();
  // "impatiently" is in the seventh paragraph of chapter 1 and once more in chapter 4.
  std::vector<int> holding;
  for (size_t i = 0; i < doc_.book.blocks.size(); ++i)
    if (doc_.book.blocks[i].versions.front().text.str().find(u"impatiently") != std::u16string::npos)
      holding.push_back(static_cast<int>(i));
  ASSERT_EQ(holding.size(), 2u);
  doc_.SelectBlock(doc_.book.blocks.back().id);
  Settle();
  const int32_t bottomScroll = pane_->ScrollY();
  ASSERT_GT(bottomScroll, 0);

  answers = {{u"find", u"  impatiently\n"}};
  KeyWith('F', true);  // from the last block, around to the start of the book
  ASSERT_EQ(titles, std::vector<std::u16string>{u"Find in Blocks"});
  EXPECT_EQ(pane_->FindState().findText, u"impatiently");
  EXPECT_EQ(IndexOf(doc_.book.selectedBlockId), holding[0]);
  EXPECT_EQ(pane_->HighlightBlockId(), doc_.book.selectedBlockId);
  EXPECT_EQ(pane_->HighlightFirst(), pane_->HighlightLast());  // one word
  EXPECT_LT(pane_->ScrollY(), bottomScroll);
  ExpectHighlightVisible();

  KeyWith(WXK_F3, false);  // on to the second, without the dialog
  EXPECT_EQ(titles.size(), 1u);
  EXPECT_EQ(IndexOf(doc_.book.selectedBlockId), holding[1]);
  ExpectHighlightVisible();
  Settle();
  ExpectHighlightVisible();  // the selection's own scroll does not undo the match's

  KeyWith(WXK_F3, false);  // and around again
  EXPECT_EQ(IndexOf(doc_.book.selectedBlockId), holding[0]);
  ExpectHighlightVisible();

  // Text that is nowhere leaves the selection and the last match alone.
  const uint32_t selected = doc_.book.selectedBlockId;
  answers = {{u"find", u"xylophone"}};
  EXPECT_FALSE(pane_->ShowFindDialog());
  EXPECT_EQ(doc_.book.selectedBlockId, selected);
}

// A search that finds nothing sounds the information alert and leaves the
// selection: F3 after the only match in the book, and the dialog's search
// for a text that is nowhere.
TEST_F(BlockPaneFind, FindingNothingMoreSoundsTheAlert) {
  const size_t holding = 3;
  BlockVersion& version = doc_.book.blocks[holding].versions.front();
  version.SetText(version.text.str() + u" A quokka looked on.");
  Open();
  std::vector<platform::ui::MessageIcon> beeps;
  const testing_support::ResponderGuard<platform::ui::MessageBeepResponder, &platform::ui::SetMessageBeepResponder>
      alerts([&beeps](platform::ui::MessageIcon icon) { beeps.push_back(icon); });
  using Beeps = std::vector<platform::ui::MessageIcon>;
  const platform::ui::MessageIcon kAlert = platform::ui::MessageIcon::kInformation;

  answers = {{u"find", u"quokka"}};
  KeyWith('F', true);
  ASSERT_EQ(IndexOf(doc_.book.selectedBlockId), int(holding));
  EXPECT_EQ(beeps, Beeps{});
  KeyWith(WXK_F3, false);
  EXPECT_EQ(beeps, Beeps{kAlert});
  EXPECT_EQ(IndexOf(doc_.book.selectedBlockId), int(holding));

  answers = {{u"find", u"xylophone"}};
  KeyWith('F', true);
  EXPECT_EQ(beeps, (Beeps{kAlert, kAlert}));
  EXPECT_EQ(IndexOf(doc_.book.selectedBlockId), int(holding));
}

TEST_F(BlockPaneFind, ReplaceThroughTheDialogIsOneUndoStep) {
  Open();
  answers = {{u"find", u"impatiently"}};
  ASSERT_TRUE(pane_->ShowFindDialog());
  ASSERT_NE(pane_->HighlightBlockId(), 0u);
  std::vector<std::u16string> before;
  for (const BookBlock& block : doc_.book.blocks) before.push_back(block.versions[block.liveIndex].text.str());

  // Cancel keeps the highlight and the last match.
  ok = false;
  EXPECT_FALSE(pane_->ShowReplaceDialog());
  EXPECT_NE(pane_->HighlightBlockId(), 0u);
  EXPECT_NE(pane_->FindState().lastMatchBlockId, 0u);
  EXPECT_TRUE(messages.empty());

  ok = true;
  answers = {{u"find", u"Netherfield"}, {u"replace", u"Thornfield"}, {u"scope", u"Entire document"}};
  EXPECT_TRUE(pane_->ShowReplaceDialog());
  EXPECT_EQ(titles.back(), u"Replace in Blocks");
  ASSERT_EQ(messages, std::vector<std::u16string>{u"Replaced 9 occurrence(s) in 9 block(s)."});
  EXPECT_EQ(pane_->HighlightBlockId(), 0u);
  EXPECT_EQ(pane_->renderer.highlightBlockId, 0u);
  EXPECT_EQ(pane_->FindState().lastMatchBlockId, 0u);
  int changed = 0;
  for (size_t i = 0; i < before.size(); ++i) {
    const BookBlock& block = doc_.book.blocks[i];
    const std::u16string& text = block.versions[block.liveIndex].text.str();
    EXPECT_EQ(text.find(u"Netherfield"), std::u16string::npos);
    changed += text != before[i];
  }
  EXPECT_EQ(changed, 9);
  Settle();

  ASSERT_TRUE(doc_.Undo());
  for (size_t i = 0; i < before.size(); ++i) {
    const BookBlock& block = doc_.book.blocks[i];
    EXPECT_EQ(block.versions[block.liveIndex].text.str(), before[i]) << "block " << i;
  }
}

}  // namespace
