// Blocks changing places in the main window, by Rearrange's drag, by Import
// External Edits, and by Undo and Redo of either: the block view shows each
// paragraph with the first-line indent of its new place, none for the first
// paragraph of a chapter (also past a summary block after the heading) and
// the Prose profile's indent for the others. The same when the block before
// a paragraph changes in place: a paragraph after a heading takes no indent.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/ui/CommandIds.h"
#include "app/ui/MainFrame.h"
#include "app/ui/MainView.h"
#include "blockview/ui/BlockPane.h"
#include "document/BrindlecastDoc.h"
#include "platform/TextConvert.h"
#include "tests/app_ui/ShellFixtures.h"
#include "tests/support/DialogGuards.h"
#include "tests/support/WindowPictures.h"
#include "tests/support/WxTestSupport.h"

using namespace appui;
using platform::ui::MessageAnswer;
namespace fs = std::filesystem;

namespace {

// Two chapters: the first opens with four paragraphs, the second with a
// summary block and two paragraphs. Each paragraph's first word names it.
const std::vector<std::u16string> kParagraphs = {
    u"Ash trees lined the lane that led down to the mill, and the wind went through them all night.",
    u"Birch bark lay curled on the path where the children had stripped it for their boats.",
    u"Cedar smoke hung over the yard long after the fire had gone out in the morning.",
    u"Damson jam was set out on the sill to cool, and nobody was allowed near it until supper.",
    u"Elm boards creaked under the miller's boots as he climbed up to look at the stones.",
    u"Fir cones rattled in the gutter whenever a cart went past the gate on its way to town.",
};

class RearrangeIndentTest : public ::testing::Test {
 protected:
  RearrangeIndentTest() : frame_(new CMainFrame(*home_.settings)) { testsupport::ShowOnScreen(*frame_); }
  ~RearrangeIndentTest() override {
    frame_->Hide();
    frame_->Destroy();
    wxTheApp->ProcessPendingEvents();
  }

  CBrindlecastDoc& Doc() { return frame_->Doc(); }
  blockview::ui::CBlockPane& Pane() { return *frame_->View()->BlockPane(); }
  void Menu(int command) {
    wxCommandEvent event(wxEVT_MENU, MenuId(command));
    event.SetEventObject(frame_);
    frame_->ProcessWindowEvent(event);
  }

  // File > New, then the two chapters.
  void MakeBook() {
    ASSERT_TRUE(frame_->NewDocument());
    CBrindlecastDoc& doc = Doc();
    auto chapter = [&](std::u16string_view title) {
      BookBlock block = doc.NewTextBlock(u"# " + std::u16string(title), u"");
      block.structure = kStructureChapter;
      return block;
    };
    std::vector<BookBlock> blocks;
    blocks.push_back(chapter(u"The Mill"));
    for (size_t i = 0; i < 4; ++i) blocks.push_back(doc.NewTextBlock(kParagraphs[i], u""));
    blocks.push_back(chapter(u"The Town"));
    BookBlock summary = doc.NewTextBlock(u"The miller goes to town.", u"");
    summary.kind = kBlockSummary;
    blocks.push_back(std::move(summary));
    for (size_t i = 4; i < 6; ++i) blocks.push_back(doc.NewTextBlock(kParagraphs[i], u""));
    doc.book.blocks = std::move(blocks);
    doc.book.selectedBlockId = doc.book.blocks.front().id;
    doc.UpdateAllViews(HintDocumentReloaded);
  }

  uint32_t IdOf(std::u16string_view firstWord) const {
    for (const BookBlock& block : frame_->Doc().book.blocks) {
      const BlockVersion* live = block.LiveVersion();
      if (live && live->text.str().starts_with(firstWord)) return block.id;
    }
    ADD_FAILURE() << "no block starts with " << platform::Utf16ToUtf8(std::u16string(firstWord));
    return 0;
  }
  const blockview::BlockLayout& Layout(uint32_t id) {
    const blockview::BlockLayout* layout = Pane().renderer.FindLayout(id);
    EXPECT_NE(layout, nullptr) << "block " << id << " is not laid out";
    static const blockview::BlockLayout none;
    return layout ? *layout : none;
  }

  // The body paragraphs in book order, each as its first word and the
  // indent of its first row in the view ("Ash 0, Birch 22, ...").
  std::string Indents() {
    testsupport::WaitUntil("the block view has laid out the book", [&] { return !Pane().renderer.LayoutPending(); });
    std::string shown;
    for (const BookBlock& block : Doc().book.blocks) {
      if (block.kind != kBlockText || block.structure != kStructureBody) continue;
      const std::u16string text = block.LiveVersion()->text.str();
      const blockview::BlockLayout& layout = Layout(block.id);
      if (!shown.empty()) shown += ", ";
      shown += platform::Utf16ToUtf8(text.substr(0, text.find(u' '))) + " ";
      if (layout.rows.empty() || layout.rows.front().atoms.empty())
        shown += "(no rows)";
      else
        shown += std::to_string(layout.rows.front().atoms.front().rectangle.left - layout.content.left);
    }
    return shown;
  }

  // Edit > Undo shows `before`, Edit > Redo `after` again.
  void ExpectUndoRedo(const std::string& before, const std::string& after) {
    Menu(kCmdEditUndo);
    EXPECT_EQ(Indents(), before) << "after Undo";
    Menu(kCmdEditRedo);
    EXPECT_EQ(Indents(), after) << "after Redo";
  }

  void Mouse(wxEventType type, wxPoint at) {
    wxMouseEvent event(type);
    event.SetEventObject(&Pane());
    event.SetPosition(at);
    event.m_leftDown = type == wxEVT_LEFT_DOWN || type == wxEVT_MOTION;
    Pane().GetEventHandler()->ProcessEvent(event);
  }
  // Selects the paragraph by a click on its card.
  void ClickOn(std::u16string_view firstWord) {
    const uint32_t id = IdOf(firstWord);
    const blockview::Rect card = Layout(id).card;
    const wxPoint centre{(card.left + card.right) / 2, (card.top + card.bottom) / 2 - Pane().ScrollY()};
    Mouse(wxEVT_LEFT_DOWN, centre);
    Mouse(wxEVT_LEFT_UP, centre);
    ASSERT_EQ(Doc().book.selectedBlockId, id);
  }
  // With Rearrange on: selects the paragraph, then drags it by its handle
  // and drops it right below the card of `after`.
  void DragBelow(std::u16string_view moving, std::u16string_view after) {
    ClickOn(moving);
    const uint32_t id = IdOf(moving);
    const int32_t scrollY = Pane().ScrollY();
    const blockview::Rect gutter = Layout(id).gutter;
    const wxPoint handle{(gutter.left + gutter.right) / 2, (gutter.top + gutter.bottom) / 2 - scrollY};
    const wxPoint drop{handle.x, Layout(IdOf(after)).card.bottom + 1 - scrollY};
    Mouse(wxEVT_LEFT_DOWN, handle);
    Mouse(wxEVT_MOTION, drop);
    Mouse(wxEVT_LEFT_UP, drop);
  }

  testsupport::ScratchHome home_;
  testsupport::Responders answers_;
  CMainFrame* frame_;
};

// 1.5 em of the view's 11-point text at 96 dpi.
const std::string kOpening = "Ash 0, Birch 22, Cedar 22, Damson 22, Elm 0, Fir 22";
const std::string kCedarFirst = "Cedar 0, Ash 22, Birch 22, Damson 22, Elm 0, Fir 22";
// Damson now opens the second chapter, before its summary block; Elm
// follows it past that block.
const std::string kDamsonOpensTwo = "Cedar 0, Ash 22, Birch 22, Damson 0, Elm 22, Fir 22";

TEST_F(RearrangeIndentTest, DraggedParagraphsTakeTheIndentOfTheirNewPlaceAndUndoRedoFollow) {
  MakeBook();
  ASSERT_EQ(Pane().renderer.fontPointSize, 11);
  EXPECT_EQ(Indents(), kOpening);
  Menu(kCmdRearrange);
  ASSERT_TRUE(Pane().RearrangeMode());

  DragBelow(u"Cedar", u"# The Mill");
  ASSERT_EQ(Doc().UndoSteps().size(), 1u) << "the drag moved nothing";
  EXPECT_EQ(Indents(), kCedarFirst) << "after the drag";
  ExpectUndoRedo(kOpening, kCedarFirst);

  DragBelow(u"Damson", u"# The Town");
  ASSERT_EQ(Doc().UndoSteps().size(), 2u) << "the drag moved nothing";
  EXPECT_EQ(Indents(), kDamsonOpensTwo) << "after the drag";
  testsupport::WriteWindowPicture(*frame_, fs::path(QUILLFERN_ARTIFACTS_DIR) / "rearrange-indents.png");
  ExpectUndoRedo(kCedarFirst, kDamsonOpensTwo);
}

// The writer makes the paragraph before Cedar a heading from the Paragraph
// menu: Cedar, first after a heading now, loses its indent, and gets it back
// with Undo.
TEST_F(RearrangeIndentTest, ParagraphAfterOneMadeAHeadingTakesNoIndentAndUndoRedoFollow) {
  MakeBook();
  ASSERT_EQ(Pane().renderer.fontPointSize, 11);
  EXPECT_EQ(Indents(), kOpening);
  ClickOn(u"Birch");
  Menu(kCmdH3);
  ASSERT_EQ(Doc().book.FindBlock(IdOf(u"Birch"))->paragraphStyle, kStyleHeading);
  const std::string afterHeading = "Ash 0, Birch 0, Cedar 0, Damson 22, Elm 0, Fir 22";
  EXPECT_EQ(Indents(), afterHeading) << "after H3 Heading";
  testsupport::WriteWindowPicture(*frame_, fs::path(QUILLFERN_ARTIFACTS_DIR) / "heading-before-paragraph-indents.png");
  ExpectUndoRedo(kOpening, afterHeading);
}

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The exchange file edited outside: the block written with `moving`'s text
// is put right after the one written with `after`'s.
void MoveSection(std::string& file, const std::string& moving, const std::string& after) {
  const std::string marker = "<!-- quillfern:block ";
  const size_t first = file.find(marker, file.find("<!-- quillfern:instructions-end -->"));
  const size_t end = file.find("<!-- quillfern:end -->");
  ASSERT_NE(first, std::string::npos);
  ASSERT_NE(end, std::string::npos);
  std::vector<std::string> sections;
  for (size_t at = first; at < end;) {
    const size_t next = std::min(file.find(marker, at + 1), end);
    sections.push_back(file.substr(at, next - at));
    at = next;
  }
  auto holding = [&](const std::string& text) {
    return std::find_if(sections.begin(), sections.end(),
                        [&](const std::string& section) { return section.find(text) != std::string::npos; });
  };
  auto from = holding(moving);
  ASSERT_NE(from, sections.end()) << moving;
  const std::string section = *from;
  sections.erase(from);
  auto to = holding(after);
  ASSERT_NE(to, sections.end()) << after;
  sections.insert(to + 1, section);
  std::string edited = file.substr(0, first);
  for (const std::string& s : sections) edited += s;
  file = edited + file.substr(end);
}

TEST_F(RearrangeIndentTest, ImportedOrderTakesTheIndentOfTheNewPlacesAndUndoRedoFollow) {
  MakeBook();
  const fs::path file = home_.Path() / "mill_exchange.md";
  answers_.paths.push_back(file);
  Menu(kCmdExportForExternalEditing);
  std::string text = ReadAll(file);
  MoveSection(text, "Cedar smoke", "# The Mill");
  MoveSection(text, "Damson jam", "# The Town");
  std::ofstream(file, std::ios::binary) << text;

  const testing_support::ModalDialogGuard review([](wxDialog&) { return wxID_OK; });
  answers_.answers = {MessageAnswer::kYes};
  Menu(kCmdImportExternalEdits);
  ASSERT_EQ(Doc().UndoSteps().size(), 1u) << "the import changed nothing";
  EXPECT_EQ(Indents(), kDamsonOpensTwo) << "after the import";
  ExpectUndoRedo(kOpening, kDamsonOpensTwo);
}

}  // namespace
