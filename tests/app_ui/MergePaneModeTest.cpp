// The main view's merge pane: right-pane mode 11 replaces the writing pane
// while a merge runs, and a commit, Cancel or choosing another block brings
// the writing pane back.
#include <gtest/gtest.h>
#include <wx/frame.h>

#include <algorithm>
#include <filesystem>

#include "app/ui/MainView.h"
#include "assistant/ui/RightPane.h"
#include "blockview/ui/BlockPane.h"
#include "ui/ThemedScintillaCtrl.h"
#include "blockview/MergePaneLayout.h"
#include "blockview/ui/MergePane.h"
#include "document/BrindlecastDoc.h"
#include "platform/SettingsStore.h"
#include "platform/TextConvert.h"
#include "tests/support/DistinctSentences.h"
#include "tests/support/QuoteWriteCases.h"
#include "tests/support/TempFolder.h"
#include "tests/support/EventLoopWaits.h"
#include "tests/support/WxTestSupport.h"
#include "ui/WxBridge.h"

namespace appui {
namespace {

namespace fs = std::filesystem;

class MergePaneModeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    settings = std::make_unique<platform::SettingsStore>(scratch / "merge-mode-unused.ini");
    BookBlock first = doc.NewTextBlock(u"I like cats.", {});
    firstId = first.id;
    doc.book.blocks.push_back(std::move(first));
    BookBlock second = doc.NewTextBlock(u"Another block.", {});
    secondId = second.id;
    doc.book.blocks.push_back(std::move(second));
    doc.book.selectedBlockId = firstId;
    frame = new wxFrame(nullptr, wxID_ANY, "merge mode", wxDefaultPosition, wxSize(900, 600));
    view = new CBrindlecastView(frame, doc, *settings);
    frame->Show();
    ASSERT_TRUE(testsupport::PumpUntil([this] { return view->GetClientSize().x > 0; }, testsupport::kEventWait))
        << "the view never got its size";
    view->OnInitialUpdate();
  }
  void TearDown() override {
    ASSERT_TRUE(testsupport::DestroyAndWait(frame)) << "the frame was never destroyed";
  }

  testing_support::TempFolder scratch{"quillfern-settings"};
  std::unique_ptr<platform::SettingsStore> settings;
  CBrindlecastDoc doc;
  uint32_t firstId = 0;
  uint32_t secondId = 0;
  wxFrame* frame = nullptr;
  CBrindlecastView* view = nullptr;
};

TEST_F(MergePaneModeTest, VersionMergeShowsThePaneAndAddVersionReturnsToWriting) {
  EXPECT_FALSE(view->StartVersionMerge());  // one version only
  EXPECT_EQ(view->RightMode(), 0);
  doc.AddVersion(firstId, u"I love cats.");  // edit and live move to the new version
  ASSERT_TRUE(view->StartVersionMerge());
  blockview::ui::CMergePane* pane = view->MergePane();
  EXPECT_EQ(view->RightMode(), 11);
  EXPECT_TRUE(pane->IsShown());
  EXPECT_FALSE(view->RightPane()->IsShown());
  EXPECT_EQ(pane->GetName(), "MergePane");
  EXPECT_EQ(pane->GetId(), 1009);
  EXPECT_EQ(pane->OtherVersionIndex(), 0);  // the edit version is live and last: the one before
  EXPECT_EQ(pane->GetRect(), ::ui::ToWxRect(view->LastLayout().rightPanes));

  pane->SetAllAccepted(true);
  pane->CommitMerge(true);
  EXPECT_EQ(view->RightMode(), 0);
  EXPECT_FALSE(pane->IsShown());
  EXPECT_TRUE(view->RightPane()->IsShown());
  const BookBlock* block = doc.book.FindBlock(firstId);
  ASSERT_EQ(block->versions.size(), 3u);
  EXPECT_EQ(block->versions[2].text.str(), u"I like cats.");
  ASSERT_TRUE(doc.Undo());
  EXPECT_EQ(doc.book.FindBlock(firstId)->versions.size(), 2u);
}

TEST_F(MergePaneModeTest, TextMergeFixesQuotesAndEndsWhenAnotherBlockIsChosen) {
  ASSERT_TRUE(view->BeginTextMerge(firstId, u"I \"love\" cats."));
  blockview::ui::CMergePane* pane = view->MergePane();
  EXPECT_EQ(view->RightMode(), 11);
  pane->SetAllAccepted(true);
  EXPECT_EQ(pane->MergedText(), u"I \u201Clove\u201D cats.");  // curly marks of the book's US style
  doc.SelectBlock(firstId);
  EXPECT_EQ(view->RightMode(), 11);  // the merged block itself: the merge stays
  doc.SelectBlock(secondId);
  EXPECT_EQ(view->RightMode(), 0);
  EXPECT_FALSE(pane->IsShown());
  EXPECT_EQ(doc.book.FindBlock(firstId)->versions[0].text.str(), u"I like cats.");
}

// The proposal of a text merge follows the book's quote rule, as every
// other text that enters the book does.
TEST_F(MergePaneModeTest, TextMergeProposalsFollowTheBooksQuoteRule) {
  doc.book.quoteStyle = language::kQuoteStyleUs;
  doc.book.apostropheWords = testing_support::kQuoteWriteApostropheWords;
  for (const auto& c : testing_support::kQuoteWriteCases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(view->BeginTextMerge(firstId, c.text));
    view->MergePane()->SetAllAccepted(true);
    EXPECT_EQ(platform::Utf16ToUtf8(view->MergePane()->MergedText()), platform::Utf16ToUtf8(c.expected));
    view->CloseMergePane();
  }
}

// A reply for a block of 20,000 sentences, far too many for a table of
// every pair of sentences: only what the reply changed (twenty sentences
// edited, one left out) is offered as a change.
TEST_F(MergePaneModeTest, AReplyToALongBlockOffersOnlyItsChanges) {
  std::u16string base, reply;
  for (size_t i = 0; i < 20'000; ++i) {
    const std::u16string sentence = testing_support::DistinctSentence(i);
    const std::u16string separator = i == 0 ? u"" : i % 6 == 0 ? u"\n" : u" ";
    base += separator + sentence;
    if (i != 12'345) reply += separator + (i % 1'000 == 500 ? testing_support::Edited(sentence) : sentence);
  }
  doc.AddVersion(firstId, base);
  ASSERT_TRUE(view->BeginTextMerge(firstId, reply));
  blockview::ui::CMergePane* pane = view->MergePane();
  EXPECT_EQ(view->RightMode(), 11);
  const auto& segments = pane->Segments();
  EXPECT_EQ(std::count_if(segments.begin(), segments.end(), blockview::IsMergeChange), 21);
  pane->SetAllAccepted(true);
  EXPECT_EQ(pane->MergedText(), reply);
  pane->SetAllAccepted(false);
  EXPECT_EQ(pane->MergedText(), base);
}

}  // namespace
}  // namespace appui
