// The File menu's Roundtrip Edit commands on the corpus book: export for
// external editing through the save dialog, edit the file as an outside
// editor would, import it through the review dialog with its word marks,
// and take the whole import back with one Undo.
#include <gtest/gtest.h>

#include <wx/stc/stc.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <fstream>
#include <map>

#include "app/ui/CommandIds.h"
#include "app/ui/MainFrame.h"
#include "app/ui/MainView.h"
#include "document/BrindlecastDoc.h"
#include "exchange/ChangeClassification.h"
#include "exchange/TextForms.h"
#include "exchange/ui/ExternalEditReviewDlg.h"
#include "platform/Archive.h"
#include "platform/TextConvert.h"
#include "platform/ui/ModalDialog.h"
#include "platform/ui/WxText.h"
#include "tests/app_ui/ShellFixtures.h"
#include "tests/support/WindowPictures.h"
#include "tests/support/WxTestSupport.h"
#include "ui/ProseEditor.h"
#include "ui/Theme.h"
#include "ui/WxBridge.h"
#include "ui/ThemedCheckBox.h"
#include "ui/ThemedCheckListCtrl.h"
#include "ui/ThemedScintillaCtrl.h"
#include "tests/support/DialogGuards.h"

using namespace appui;
using platform::ui::MessageAnswer;
using testsupport::Responders;
using testsupport::ScratchHome;
namespace fs = std::filesystem;

namespace {

const fs::path kCorpus = fs::path(QUILLFERN_TEST_DATA_DIR) / "pride-and-prejudice.txt";

// Serializes a copy, so the book under test is not touched by the call. The tests compare these
// bytes before and after a command: equal bytes mean that everything Serialize writes is
// unchanged, which reaches further than comparing block texts.
std::vector<uint8_t> BookBytes(const BookData& book) {
  BookData copy = book;
  auto archive = platform::Archive::ForStoring();
  copy.Serialize(archive);
  return archive.TakeBuffer();
}

// Binary mode keeps line ends as they are on disk, so text written back in binary differs from the
// export in the edited places alone. A file that cannot be opened reads as an empty string.
std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Positions of the pane's text that carry `indicator`.
int MarkedBytes(::ui::CThemedScintillaCtrl* pane, int indicator) {
  int marked = 0;
  // The comparison is made before the addition, so a position adds 0 or 1 whatever value the
  // indicator has there. Positions are bytes of the editor's UTF-8 text, so a marked letter
  // outside ASCII counts more than once.
  for (int at = 0; at < pane->editor->GetLength(); ++at) marked += pane->editor->IndicatorValueAt(indicator, at) != 0;
  return marked;
}

// Where the menu bar shows a command, as a person would name the way to it:
// "Menu > Submenu > Item", without the item's mnemonics and trailing dots.
std::u16string MenuPath(wxFrame& frame, int command) {
  wxMenuBar* bar = frame.GetMenuBar();
  wxMenu* menu = nullptr;
  // FindItem also sets `menu` to the menu that holds the item directly; that is where the climb
  // below starts. A command the bar does not have gives an empty path.
  const wxMenuItem* item = bar->FindItem(MenuId(command), &menu);
  if (!item) return u"";
  wxString path = item->GetItemLabelText();
  path.Replace("...", "");
  // Climbs from the innermost menu outwards and puts each label in front of the path: "Import
  // External Edits" becomes "Roundtrip Edit > Import External Edits", then "File > Roundtrip Edit
  // > Import External Edits".
  for (; menu; menu = menu->GetParent()) {
    wxString label;
    if (wxMenu* parent = menu->GetParent()) {
      // A submenu's label belongs to the entry that opens it in the parent menu, so it is looked
      // up there.
      for (const wxMenuItem* entry : parent->GetMenuItems()) {
        if (entry->GetSubMenu() == menu) label = entry->GetItemLabelText();
      }
    } else {
      // A menu without a parent hangs on the menu bar itself, and the bar holds its label.
      for (size_t i = 0; i < bar->GetMenuCount(); ++i) {
        if (bar->GetMenu(i) == menu) label = bar->GetMenuLabelText(i);
      }
    }
    path = label + " > " + path;
  }
  return platform::ui::FromWx(path);
}

// An exchange file cut into its header, one section per block (marker line
// and text) and the end marker, so tests can edit it as a person would.
struct ExchangeSections {
  // The three parts follow each other in the file without gaps: `head` up to the first block's
  // marker, one string per block from its marker to the next one, and `tail` from the end marker
  // on.
  std::string head;
  std::vector<std::string> blocks;
  std::string tail;

  explicit ExchangeSections(const std::string& text) {
    const std::string marker = "<!-- quillfern:block ";
    // The search starts behind the instructions, so a block marker quoted in them would not be
    // taken for the first block.
    size_t at = text.find(marker, text.find("<!-- quillfern:instructions-end -->"));
    head = text.substr(0, at);
    const size_t end = text.find("<!-- quillfern:end -->");
    while (at < end) {
      // Searching from at + 1 steps past the marker the block itself begins with. Behind the last
      // block find gives npos, the largest size_t, so min picks the end marker and the last block
      // stops there.
      const size_t next = std::min(text.find(marker, at + 1), end);
      blocks.push_back(text.substr(at, next - at));
      at = next;
    }
    // A text without the end marker makes substr throw std::out_of_range here, which fails the
    // test instead of giving it a half-cut file.
    tail = text.substr(end);
  }
  // Undoes the cutting: with `blocks` unchanged the result is the original text byte for byte.
  // Changing, dropping or reordering entries of `blocks` is therefore the whole edit.
  std::string Join() const {
    std::string text = head;
    for (const auto& block : blocks) text += block;
    return text + tail;
  }
  // The first block from `from` on whose text holds `word` as a word.
  size_t FindWith(size_t from, const std::string& word) const {
    for (size_t i = from; i < blocks.size(); ++i) {
      // The search starts at the end of the marker line, so nothing in the marker can match. The
      // word needs a space on both sides: one at a line's start or before a comma is passed over.
      // The size limit of 200 counts the marker too.
      if (blocks[i].find(" " + word + " ", blocks[i].find("-->")) != std::string::npos && blocks[i].size() > 200) return i;
    }
    // The failure is recorded but does not stop the test, so the last block's index is returned to
    // keep the caller's indexing in range. This needs at least one block.
    ADD_FAILURE() << "no block with " << word;
    return blocks.size() - 1;
  }
};

// Runs a real main frame on scratch settings. Menu sends it commands, and `answers_` stands in for
// the person: `paths` feeds the file dialogs, `answers` the message boxes, while `dialogs` and
// `asked` record what was shown. These records pile up across commands, so a test clears them
// before counting.
class ExternalEditMenuTest : public ::testing::Test {
 protected:
  ExternalEditMenuTest() : frame_(new CMainFrame(*home_.settings)) {
    testsupport::ShowOnScreen(*frame_);
    frame_->Doc().chunking.orphanMaxLength = 0;
  }
  // Destroy only queues a top-level window for deletion. Running the pending events here, in the
  // destructor's body, lets the frame go while `home_`, whose settings it was built on, still
  // exists.
  ~ExternalEditMenuTest() override {
    frame_->Hide();
    frame_->Destroy();
    wxTheApp->ProcessPendingEvents();
  }
  void Menu(int command) {
    // The event is processed synchronously: Menu returns once the command has finished, with its
    // dialogs answered. Whatever the command will ask for must therefore be queued before the
    // call, and its results can be checked right after it.
    wxCommandEvent event(wxEVT_MENU, MenuId(command));
    event.SetEventObject(frame_);
    frame_->ProcessWindowEvent(event);
  }

  // Puts back the dialog answers from before, whatever a test set.
  testing_support::ModalDialogGuard dialogs_{{}};
  // Members are built in this order and destroyed in reverse. `home_` must stand before `frame_`,
  // whose construction reads its settings, and the guard above, built first, restores the dialog
  // answers last.
  ScratchHome home_;
  Responders answers_;
  CMainFrame* frame_;
};

TEST_F(ExternalEditMenuTest, CorpusRoundTripThroughTheReviewAndOneUndo) {
  CBrindlecastDoc& doc = frame_->Doc();
  answers_.paths.push_back(kCorpus);
  Menu(kCmdQuickImport);
  // The edits further down pick their blocks from index 40 on and step several blocks ahead each
  // time, so a short book would run out of blocks for them.
  ASSERT_GT(doc.book.blocks.size(), 200u);
  const std::vector<uint8_t> original = BookBytes(doc.book);
  const size_t blockCount = doc.book.blocks.size();

  // Export through the save dialog.
  const fs::path file = home_.Path() / "roundtrip" / "corpus_exchange.md";
  fs::create_directories(file.parent_path());
  answers_.paths.push_back(file);
  answers_.asked.clear();
  Menu(kCmdExportForExternalEditing);
  // The records were not cleared since the import: the first dialog is the one that opened the
  // corpus, the second is the save dialog checked here.
  ASSERT_EQ(answers_.dialogs.size(), 2u);
  const FileDialogRequest& save = answers_.dialogs.back();
  EXPECT_TRUE(save.save);
  EXPECT_EQ(save.wildcard, u"Markdown Files (*.md)|*.md|All Files (*.*)|*.*");
  EXPECT_EQ(save.defaultExtension, u"md");
  EXPECT_EQ(save.suggestedName, doc.title + u"_exchange");
  ASSERT_EQ(answers_.asked.size(), 1u);
  EXPECT_EQ(answers_.asked[0].substr(0, 9), u"Exported ");
  // The way back it names is the one the menu bar has.
  const std::u16string importPath = MenuPath(*frame_, kCmdImportExternalEdits);
  EXPECT_EQ(importPath, u"File > Roundtrip Edit > Import External Edits");
  EXPECT_NE(answers_.asked[0].find(u"Bring it back with " + importPath + u", and save"), std::u16string::npos)
      << platform::Utf16ToUtf8(answers_.asked[0]);
  ASSERT_EQ(doc.exportRecords.size(), 1u);
  EXPECT_EQ(doc.exportRecords[0].filePath, file.u16string());

  // Edit it outside: words in five blocks, one deleted, one added, one
  // moved, spacing only in one.
  ExchangeSections sections(ReadAll(file));
  // With one section per block, an index into the sections is also the place of the block in the
  // book. The edits and the counts below rely on that.
  ASSERT_EQ(sections.blocks.size(), blockCount);
  std::vector<size_t> worded;
  // Each search starts 7 blocks behind the last hit, so the five blocks are distinct and in rising
  // order. A hit at 43, for example, starts the next search at 50.
  for (size_t from = 40; worded.size() < 5; from = worded.back() + 7) worded.push_back(sections.FindWith(from, "the"));
  for (size_t i : worded) {
    std::string& block = sections.blocks[i];
    // The 5 is the length of " the " with both spaces. Only the first match behind the marker line
    // changes, so each of these blocks has one word replaced.
    block.replace(block.find(" the ", block.find("-->")), 5, " that ");
  }
  const size_t spaced = sections.FindWith(worded.back() + 5, "and");
  std::string& spacedBlock = sections.blocks[spaced];
  // Adds a second space and leaves the words alone, which makes this the one row the review
  // reports as spacing only.
  spacedBlock.replace(spacedBlock.find(" and ", spacedBlock.find("-->")), 5, " and  ");
  // From here the indices keep rising: spaced, moved, movedBehind, deleted, addedBehind. Keeping
  // them apart means no block gets two kinds of change, and the row counts checked below depend on
  // it.
  const size_t moved = sections.FindWith(spaced + 3, "of");
  const size_t movedBehind = sections.FindWith(moved + 3, "of");
  const size_t deleted = sections.FindWith(movedBehind + 3, "the");
  const size_t addedBehind = deleted + 3;
  std::vector<std::string> edited;
  for (size_t i = 0; i < sections.blocks.size(); ++i) {
    // The moved block is skipped at its old place and put in again behind movedBehind. One block
    // goes and one is added, so the book should end with as many blocks as it had.
    if (i == deleted || i == moved) continue;
    edited.push_back(sections.blocks[i]);
    if (i == movedBehind) edited.push_back(sections.blocks[moved]);
    if (i == addedBehind) edited.push_back("<!-- quillfern:block new -->\nA paragraph written outside.\n\n");
  }
  sections.blocks = edited;
  // The temporary stream closes at the end of this statement, so the file is completely written
  // before the import command reads it.
  std::ofstream(file, std::ios::binary) << sections.Join();

  // Import: the last exported file is offered; the review shows each change.
  std::map<int32_t, int> kinds;
  bool reviewed = false;
  std::optional<testing_support::ModalDialogGuard> dialogResponder;
  // Called with the dialog the command shows; the value returned is the button that ends it. The
  // cast to a reference throws std::bad_cast if any other dialog turns up.
  dialogResponder.emplace([&](wxDialog& shown) {
    auto& dialog = dynamic_cast<exchange::ui::CExternalEditReviewDlg&>(shown);
    reviewed = true;
    const auto& rows = dialog.Plan().rows;
    for (const auto& row : rows) ++kinds[row.kind];
    // Six blocks changed (five in words, one in spacing) and one was removed, so blockCount - 7
    // are unchanged; the moved block counts among those. The rows are 6 edited, 1 added, 1 removed
    // and 1 for the order, 9 in all, and the spacing row starts unticked, hence 8 of 9.
    EXPECT_EQ(dialog.SummaryText(), u"" + exchange::DecimalString(blockCount - 7) +
                                        u" unchanged, 6 changed, 1 added, 1 removed, plus other changes  -  8 of 9 "
                                        u"ticked");
    auto* list = dialog.ChangeList();

    EXPECT_EQ(list->selectedRow, 0);
    for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
      dialog.SelectRow(i);
      // The list may show the rows in another order than the plan holds them. userData is the
      // row's index in the plan, so `i` must not be used for the plan directly.
      const auto& row = rows[static_cast<size_t>(list->rows[static_cast<size_t>(i)].userData)];
      const std::string name = platform::Utf16ToUtf8(exchange::RowKindWord(row.kind)) + " row " + std::to_string(i);
      if (row.kind == exchange::kRowEdited && !row.spacingOnly) {
        EXPECT_GT(MarkedBytes(dialog.BeforePane(), exchange::ui::kRemovedWordsIndicator), 0) << name;
        EXPECT_GT(MarkedBytes(dialog.AfterPane(), exchange::ui::kAddedWordsIndicator), 0) << name;
        EXPECT_NE(::ui::GetEditorText(dialog.AfterPane()).find(u"that"), std::u16string::npos) << name;
      }
      if (row.kind == exchange::kRowAdded) {
        EXPECT_EQ(::ui::GetEditorText(dialog.AfterPane()), u"New block\nA paragraph written outside.") << name;
        EXPECT_GT(MarkedBytes(dialog.AfterPane(), exchange::ui::kAddedWordsIndicator), 0) << name;
      }
      if (row.kind == exchange::kRowDeleted) {
        EXPECT_EQ(::ui::GetEditorText(dialog.AfterPane()), u"Block removed") << name;
        EXPECT_GT(MarkedBytes(dialog.BeforePane(), exchange::ui::kRemovedWordsIndicator), 0)
            << name << platform::Utf16ToUtf8(::ui::GetEditorText(dialog.BeforePane()));
      }
      if (row.spacingOnly) {
        EXPECT_FALSE(list->rows[static_cast<size_t>(i)].checked) << "spacing is left alone unless ticked";
        EXPECT_NE(::ui::GetEditorText(dialog.AfterPane()).find(u"and  "), std::u16string::npos) << name;
        // Ticks the one row that starts unticked, which brings the count to the 9 of 9 checked
        // after the loop. The import then takes the spacing change too.
        list->ToggleCheck(i);
      }
      if (i == 0) testsupport::WriteWindowPicture(dialog, fs::path(QUILLFERN_ARTIFACTS_DIR) / "external-edit-review.png");
      if (row.kind == exchange::kRowOrder) {
        testsupport::WriteWindowPicture(dialog, fs::path(QUILLFERN_ARTIFACTS_DIR) / "external-edit-review-order.png");
      }
    }
    EXPECT_NE(dialog.SummaryText().find(u"9 of 9 ticked"), std::u16string::npos);
    return wxID_OK;
  });
  // Yes goes to the question whether to import from the last exported file, so no file dialog is
  // needed and no path is queued.
  answers_.answers = {MessageAnswer::kYes};
  answers_.asked.clear();
  Menu(kCmdImportExternalEdits);
  ASSERT_TRUE(reviewed);
  EXPECT_EQ(kinds, (std::map<int32_t, int>{{exchange::kRowEdited, 6},
                                           {exchange::kRowDeleted, 1},
                                           {exchange::kRowAdded, 1},
                                           {exchange::kRowOrder, 1}}));
  ASSERT_EQ(answers_.asked.size(), 2u);
  EXPECT_EQ(answers_.asked[0], u"Import external edits from the file this document was last exported to?\n\n" +
                                   file.u16string());
  EXPECT_EQ(answers_.asked[1], u"The external edits have been imported. One Undo reverses all of them.");
  EXPECT_EQ(doc.book.blocks.size(), blockCount);
  EXPECT_TRUE(doc.exportRecords[0].imported);
  std::u16string bookText;
  for (const auto& block : doc.book.blocks) {
    // A block may have no live version; it then adds nothing to the text.
    if (const auto* live = block.LiveVersion()) bookText += live->text.str() + u"\n";
  }
  EXPECT_NE(bookText.find(u"A paragraph written outside."), std::u16string::npos);
  EXPECT_NE(bookText.find(u" and  "), std::u16string::npos);

  Menu(kCmdEditUndo);
  EXPECT_EQ(BookBytes(doc.book), original) << "one Undo restores blocks, versions and order";
  // Undo puts back the book but not the export record: the file still counts as imported
  // afterwards.
  EXPECT_TRUE(doc.exportRecords[0].imported);
}

// A long book with one block moved outside and one edited: the Order row
// lists every block in both panes. A tick adds or takes away the moved
// block's line above where the reader is; the reader's place, the block shown
// at the top and the caret with its selection, stays with the text whatever
// a tick rebuilds. Another change starts at the top.
TEST_F(ExternalEditMenuTest, TicksKeepTheReaderInTheOrderPanes) {
  CBrindlecastDoc& doc = frame_->Doc();
  for (int i = 1; i <= 3033; ++i) {
    // The new document already has one empty block, so "Paragraph n" lands at index n:
    // blocks[1600] below is Paragraph 1600 and blocks[20] is Paragraph 20.
    doc.book.blocks.push_back(doc.NewTextBlock(
        u"Paragraph " + exchange::DecimalString(i) + u" of the long book, where the story goes on.", u""));
  }
  // The blocks were pushed straight into the book and not through a command of the document, so
  // the views have to be told to rebuild.
  doc.UpdateAllViews(HintRebuildAll);
  const fs::path file = home_.Path() / "long_exchange.md";
  answers_.paths.push_back(file);
  Menu(kCmdExportForExternalEditing);
  ExchangeSections sections(ReadAll(file));
  ASSERT_EQ(sections.blocks.size(), doc.book.blocks.size());
  std::string& edited = sections.blocks[1600];
  edited.replace(edited.find(" story "), 7, " tale ");
  std::vector<std::string> blocks;
  for (size_t i = 0; i < sections.blocks.size(); ++i) {
    // Paragraph 20 moves from above the place where the panes will be scrolled to far below it.
    // With the move ticked, the After pane has one line fewer above the reader than without it, so
    // a pane that kept its line number would show the wrong paragraph.
    if (i != 20) blocks.push_back(sections.blocks[i]);
    if (i == 2950) blocks.push_back(sections.blocks[20]);
  }
  sections.blocks = blocks;
  std::ofstream(file, std::ios::binary) << sections.Join();

  bool reviewed = false;
  testing_support::ModalDialogGuard responder([&](wxDialog& shown) {
    auto& dialog = dynamic_cast<exchange::ui::CExternalEditReviewDlg&>(shown);
    reviewed = true;
    auto* list = dialog.ChangeList();
    int order = -1, edit = -1;
    for (int i = 0; i < static_cast<int>(list->rows.size()); ++i) {
      const int32_t kind = dialog.Plan().rows[static_cast<size_t>(list->rows[static_cast<size_t>(i)].userData)].kind;
      if (kind == exchange::kRowOrder) order = i;
      if (kind == exchange::kRowEdited) edit = i;
    }
    // Both indices are used for selecting and ticking below, so a missing row ends the review here
    // instead of passing -1 on.
    if (order < 0 || edit < 0) {
      ADD_FAILURE() << "the review has no Order row or no Edited row";
      return wxID_CANCEL;
    }
    wxStyledTextCtrl* before = dialog.BeforePane()->editor;
    wxStyledTextCtrl* after = dialog.AfterPane()->editor;
    // A wrapped line takes up several visible lines, so the first visible line has to be turned
    // into a line of the text before it can be compared.
    const auto top = [](wxStyledTextCtrl* e) { return e->DocLineFromVisible(e->GetFirstVisibleLine()); };
    const auto line = [](wxStyledTextCtrl* e, int at) { return e->GetLine(at).utf8_string(); };
    // Where the reader is in a pane: the line at the top, the caret's line
    // and column and the selection's other end, each by the text it is on.
    struct Place {
      // Lines are held by their text and not by their number, because a tick shifts the numbers by
      // one. The paragraph number in each line makes the text unique.
      std::string top, caretLine, anchorLine;
      int caretColumn = 0, anchorColumn = 0;
      bool operator==(const Place&) const = default;
    };
    const auto placeIn = [&](wxStyledTextCtrl* e) {
      const int caret = e->GetCurrentPos(), anchor = e->GetAnchor();
      return Place{line(e, top(e)), line(e, e->LineFromPosition(caret)), line(e, e->LineFromPosition(anchor)),
                   e->GetColumn(caret), e->GetColumn(anchor)};
    };
    const auto describe = [&](const Place& p) {
      return "top \"" + p.top + "\", caret at " + std::to_string(p.caretColumn) + " of \"" + p.caretLine +
             "\", anchor at " + std::to_string(p.anchorColumn) + " of \"" + p.anchorLine + "\"";
    };
    dialog.SelectRow(order);
    EXPECT_GT(after->GetLineCount(), 3000);
    // Scintilla wraps lines lazily. The panes are painted once before visible line numbers are
    // worked out from text lines, since those numbers depend on the wrapping.
    testsupport::RepaintAndWait(dialog, "the review");
    // The two panes get different places, so a pane that took over the other one's place would be
    // noticed.
    before->SetFirstVisibleLine(before->VisibleFromDocLine(1000));
    after->SetFirstVisibleLine(after->VisibleFromDocLine(1512));
    // A selection of three words on a line the reader is looking at.
    for (wxStyledTextCtrl* e : {before, after}) {
      // The selection lies five lines below the top, inside the visible part. SetAnchor and
      // SetCurrentPos do not scroll the caret into view, so the place set just above stays.
      const int start = e->PositionFromLine(top(e) + 5);
      e->SetAnchor(start + 4);
      e->SetCurrentPos(start + 20);
    }
    testsupport::RepaintAndWait(dialog, "the review scrolled");
    // If a pane had stayed at the top, keeping the place would prove nothing, so the test gives up
    // here.
    if (top(before) != 1000 || top(after) != 1512) {
      ADD_FAILURE() << "the panes did not scroll: before pane at line " << top(before) << ", after pane at line "
                    << top(after);
      return wxID_CANCEL;
    }
    // Taken once, before the first tick. Each later comparison goes against these, so a drift of
    // one line per tick would show instead of being taken as the new place.
    const Place readingBefore = placeIn(before), readingAfter = placeIn(after);

    // The order matters, because each step has to change the After pane. The first takes away the
    // move, Untick All then takes away the edit that is still ticked, and Tick All brings both
    // back.
    const std::pair<const char*, std::function<void()>> ticks[] = {
        {"the Order row's own tick", [&] { list->ToggleCheck(order); }},
        {"Untick All", [&] { dialog.SetAllTicks(false); }},
        {"Tick All", [&] { dialog.SetAllTicks(true); }},
    };
    for (const auto& [name, tick] : ticks) {
      // Read before the tick, to show that the pane's text was really replaced; an untouched pane
      // would keep its place without any effort.
      const std::u16string shown = ::ui::GetEditorText(dialog.AfterPane());
      tick();
      EXPECT_NE(::ui::GetEditorText(dialog.AfterPane()), shown) << name << " rebuilds the order after importing";
      testsupport::RepaintAndWait(dialog, std::string("the review after ") + name);
      // Polled instead of compared once, as a pane may reach its final place some events after the
      // repaint.
      if (!testsupport::WaitUntil(std::string("both panes keep the reader's place after ") + name,
                                  [&] { return placeIn(before) == readingBefore && placeIn(after) == readingAfter; })) {
        ADD_FAILURE() << "before pane: " << describe(placeIn(before)) << "; was " << describe(readingBefore)
                      << "\nafter pane: " << describe(placeIn(after)) << "; was " << describe(readingAfter);
        return wxID_CANCEL;
      }
    }
    testsupport::WriteWindowPicture(dialog, fs::path(QUILLFERN_ARTIFACTS_DIR) / "external-edit-review-order-scrolled.png");

    // Going to another row and back drops the remembered place. It is kept across ticks of the
    // selected change, not across changes of selection.
    dialog.SelectRow(edit);
    dialog.SelectRow(order);
    testsupport::RepaintAndWait(dialog, "the review back on the Order row");
    for (wxStyledTextCtrl* e : {before, after}) {
      EXPECT_EQ(top(e), 0) << "a change selected again starts at the top";
      EXPECT_EQ(e->GetCurrentPos(), 0) << "a change selected again has its caret at the start";
      EXPECT_EQ(e->GetAnchor(), 0) << "a change selected again has no selection";
    }
    return wxID_CANCEL;
  });
  answers_.answers = {MessageAnswer::kYes};
  Menu(kCmdImportExternalEdits);
  EXPECT_TRUE(reviewed);
}

// A long paragraph edited outside, its panes scrolled part-way down the
// paragraph: whatever a tick rebuilds, each pane keeps the wrapped line that
// was at its top, not only the paragraph.
TEST_F(ExternalEditMenuTest, TicksKeepTheTopWrappedLineOfAParagraph) {
  CBrindlecastDoc& doc = frame_->Doc();
  std::u16string paragraph;
  for (int i = 1; i <= 80; ++i) {
    paragraph += u"Sentence " + exchange::DecimalString(i) + u" of the long paragraph runs on for a while. ";
  }
  // Drops the space behind the last sentence.
  paragraph.pop_back();
  for (const std::u16string& text : {std::u16string(u"A short opening."), paragraph}) {
    doc.book.blocks.push_back(doc.NewTextBlock(text, u""));
  }
  doc.UpdateAllViews(HintRebuildAll);
  const fs::path file = home_.Path() / "wrapped_exchange.md";
  answers_.paths.push_back(file);
  Menu(kCmdExportForExternalEditing);
  std::string text = ReadAll(file);
  // The 12 is the length of "Sentence 70 ". The edit sits near the paragraph's end, so the wrapped
  // lines at the top of the panes read the same whether the change is ticked or not.
  text.replace(text.find("Sentence 70 "), 12, "Sentence LXX ");
  std::ofstream(file, std::ios::binary) << text;

  bool reviewed = false;
  testing_support::ModalDialogGuard responder([&](wxDialog& shown) {
    auto& dialog = dynamic_cast<exchange::ui::CExternalEditReviewDlg&>(shown);
    reviewed = true;
    auto* list = dialog.ChangeList();
    if (list->rows.size() != 1) {
      ADD_FAILURE() << "the review has " << list->rows.size() << " rows, not the one edit";
      return wxID_CANCEL;
    }
    dialog.SelectRow(0);
    wxStyledTextCtrl* panes[] = {dialog.BeforePane()->editor, dialog.AfterPane()->editor};
    testsupport::RepaintAndWait(dialog, "the review");
    // The top of a pane: the line of the text there, and how many of its
    // wrapped lines lie above the top.
    using Top = std::pair<int, int>;
    const auto topOf = [](wxStyledTextCtrl* e) {
      const int shown = e->GetFirstVisibleLine(), line = e->DocLineFromVisible(shown);
      return Top{line, shown - e->VisibleFromDocLine(line)};
    };
    // The paragraph is line 1, under its title; the pane shows it wrapped.
    for (wxStyledTextCtrl* e : panes) {
      // The top goes to the fourth wrapped line, so a paragraph of at least 8 leaves four or more
      // of its lines below that.
      if (e->WrapCount(1) < 8) {
        ADD_FAILURE() << "the paragraph wraps into " << e->WrapCount(1) << " lines only";
        return wxID_CANCEL;
      }
      e->SetFirstVisibleLine(e->VisibleFromDocLine(1) + 3);
    }
    testsupport::RepaintAndWait(dialog, "the review scrolled");
    for (wxStyledTextCtrl* e : panes) {
      if (topOf(e) != Top{1, 3}) {
        ADD_FAILURE() << "a pane did not scroll to the paragraph's fourth wrapped line";
        return wxID_CANCEL;
      }
    }
    // There is a single row and it starts ticked, so the three steps switch it off, on and off
    // again, and each one changes what is ticked.
    const std::pair<const char*, std::function<void()>> ticks[] = {
        {"Untick All", [&] { dialog.SetAllTicks(false); }},
        {"Tick All", [&] { dialog.SetAllTicks(true); }},
        {"the row's own tick", [&] { list->ToggleCheck(0); }},
    };
    for (const auto& [name, tick] : ticks) {
      tick();
      testsupport::RepaintAndWait(dialog, std::string("the review after ") + name);
      if (!testsupport::WaitUntil(std::string("both panes keep their top wrapped line after ") + name,
                                  [&] { return topOf(panes[0]) == Top{1, 3} && topOf(panes[1]) == Top{1, 3}; })) {
        for (wxStyledTextCtrl* e : panes) {
          ADD_FAILURE() << "a pane's top is wrapped line " << topOf(e).second << " of line " << topOf(e).first;
        }
        return wxID_CANCEL;
      }
    }
    testsupport::WriteWindowPicture(dialog, fs::path(QUILLFERN_ARTIFACTS_DIR) / "external-edit-review-wrapped.png");
    return wxID_CANCEL;
  });
  answers_.answers = {MessageAnswer::kYes};
  Menu(kCmdImportExternalEdits);
  EXPECT_TRUE(reviewed);
}

// The review's layout at every client size the toolkit hands it, down to
// the few pixels of a window being mapped: no box is inside out, and at the
// size it opens with each box has room.
TEST(ReviewLayout, NoBoxIsInsideOut) {
  for (const wxSize client : {wxSize(2, 1), wxSize(0, 0), wxSize(300, 200), wxSize(718, 433), wxSize(1018, 625)}) {
    // 0 stands for a width that was never stored, 498 is half of the widest client here less the
    // splitter, and 2000 is wider than any of the clients.
    for (const int beforeWidth : {0, 498, 2000}) {
      // The summary line's text 19 pixels high, the check box's 260 wide.
      const exchange::ui::ReviewLayout l =
          exchange::ui::ComputeReviewLayout(client.x, client.y, 200, beforeWidth, 19, 260);
      const std::string at = std::to_string(client.x) + " x " + std::to_string(client.y) + ", before pane " +
                             std::to_string(beforeWidth);
      // The first entry spells out std::pair, and the loop takes its element type from it. The
      // braces that follow convert to that type, so a new box can be added in the short form.
      for (const auto& [name, box] :
           {std::pair{"header", l.header}, {"summary", l.summary}, {"list", l.list}, {"list splitter", l.listSplitter},
            {"before", l.before}, {"pane splitter", l.paneSplitter}, {"after", l.after}, {"warnings", l.warnings},
            {"Tick All", l.tickAll}, {"Untick All", l.untickAll}, {"join lines", l.joinLines}, {"Import", l.import},
            {"Cancel", l.cancel}}) {
        EXPECT_GE(box.Width(), 0) << name << " at " << at;
        EXPECT_GE(box.Height(), 0) << name << " at " << at;
        // Room is demanded only where there is some: at 718 x 433 and 1018 x 625 with a before
        // pane of 0 or 498. The width of 2000 and the smaller clients need only boxes that are not
        // negative.
        if (client.x >= 718 && client.y >= 433 && beforeWidth < client.x) {
          EXPECT_FALSE(box.IsEmpty()) << name << " at " << at;
        }
      }
    }
  }
}

// Splitter places from the settings that the panes cannot take (not
// positive, smaller than the pane may be, larger than the dialog) give the
// default places: the list 200 px high, the two panes of equal width.
TEST(ReviewLayout, StoredSplitterPlacesThatCannotBeUsedGiveTheDefaults) {
  // 1002 x 609 inside the margins; the panes share 1002 less a 6 px bar.
  struct Case {
    const char* name;
    int listHeight, beforeWidth;
    int expectedList, expectedBefore;
  };
  // The margins take 16 px: 1018 - 16 = 1002 and 625 - 16 = 609, and (1002 - 6) / 2 = 498. The
  // rejected values lie one past the limits: 79 and 139 below 80 and 140, 610 and 1003 above 609
  // and 1002. They are replaced by the default and not moved to the nearest limit, so 79 gives 200
  // and not 80.
  const Case cases[] = {
      {"as stored", 300, 400, 300, 400},
      {"as small as they may be", 80, 140, 80, 140},
      {"never stored", 0, 0, 200, 498},
      {"negative", -7, -7, 200, 498},
      {"smaller than they may be", 79, 139, 200, 498},
      {"larger than the dialog", 610, 1003, 200, 498},
      {"as large as an int holds", INT_MAX, INT_MAX, 200, 498},
  };
  for (const Case& c : cases) {
    // Adds the case's name to a failure, as the checks below print numbers alone and the loop goes
    // on after one fails.
    SCOPED_TRACE(c.name);
    const exchange::ui::ReviewLayout l =
        exchange::ui::ComputeReviewLayout(1018, 625, c.listHeight, c.beforeWidth, 19, 260);
    EXPECT_EQ(l.list.Height(), c.expectedList);
    EXPECT_EQ(l.before.Width(), c.expectedBefore);
  }
}

// A small book exported and edited in one word, for the dialog's buttons.
class SmallRoundTrip : public ExternalEditMenuTest {
 protected:
  // The order counts: the book is exported first, then the file alone is edited, so the book still
  // says "cat" where the file says "dog". `asked` is cleared at the end, so tests count messages
  // from the import on; `dialogs` still holds the export's save dialog, and tests that count
  // dialogs clear it themselves.
  void SetUp() override {
    CBrindlecastDoc& doc = frame_->Doc();
    for (const char16_t* text : {u"The cat sat on the mat.", u"It was late.", u"Nobody came."}) {
      doc.book.blocks.push_back(doc.NewTextBlock(text, u""));
    }
    doc.UpdateAllViews(HintRebuildAll);
    file_ = home_.Path() / "small_exchange.md";
    answers_.paths.push_back(file_);
    Menu(kCmdExportForExternalEditing);
    std::string text = ReadAll(file_);
    text.replace(text.find("The cat sat"), 11, "The dog sat");
    std::ofstream(file_, std::ios::binary) << text;
    original_ = BookBytes(doc.book);
    answers_.asked.clear();
  }
  // Imports the file, the review answered by `review`.
  void Import(std::function<int(exchange::ui::CExternalEditReviewDlg&)> review) {
    // Replaces the responder without putting the old one back; the fixture's guard does that when
    // the test ends. `review` is captured by copy because the responder outlives this call. A
    // second Import in the same test replaces the first one's review.
    platform::ui::SetModalDialogResponder([review](wxDialog& shown) {
      return review(dynamic_cast<exchange::ui::CExternalEditReviewDlg&>(shown));
    });
    answers_.answers = {MessageAnswer::kYes};
    Menu(kCmdImportExternalEdits);
  }
  // Gives -1 for a value that is not stored, which the tests read as "nothing was written".
  int Setting(const char16_t* name) { return home_.settings->GetInt(u"ExternalEditReview", name, -1); }

  fs::path file_;
  std::vector<uint8_t> original_;
};

TEST_F(SmallRoundTrip, UntickAllThenImportChangesNothing) {
  Import([](exchange::ui::CExternalEditReviewDlg& dialog) {
    // The review still ends with Import, so this takes the path of a commit with nothing in it: a
    // message of its own, no undo step, and a record that does not count as imported.
    dialog.SetAllTicks(false);
    EXPECT_NE(dialog.SummaryText().find(u"0 of 1 ticked"), std::u16string::npos);
    return wxID_OK;
  });
  ASSERT_EQ(answers_.asked.size(), 2u);
  EXPECT_EQ(answers_.asked[1], u"Nothing was imported: no change was ticked.");
  EXPECT_EQ(BookBytes(frame_->Doc().book), original_);
  EXPECT_TRUE(frame_->Doc().UndoSteps().empty());
  EXPECT_FALSE(frame_->Doc().exportRecords[0].imported);
}

TEST_F(SmallRoundTrip, NoToTheLastFileOpensTheDialogThere) {
  answers_.answers = {MessageAnswer::kNo};
  // SetUp's export left its save dialog here; without the clearing, the count below would be 2. No
  // path is queued either, so the open dialog comes back cancelled.
  answers_.dialogs.clear();
  Menu(kCmdImportExternalEdits);
  ASSERT_EQ(answers_.dialogs.size(), 1u);
  const FileDialogRequest& open = answers_.dialogs[0];
  EXPECT_FALSE(open.save);
  EXPECT_EQ(open.folder, file_.parent_path());
  EXPECT_EQ(open.suggestedName, u"small_exchange.md");
  EXPECT_EQ(open.wildcard, u"Markdown Files (*.md)|*.md|All Files (*.*)|*.*");
  EXPECT_EQ(answers_.asked.size(), 1u) << "a cancelled dialog ends the command";
}

// Escape or the close button on the question about the last file is
// neither Yes nor No: the import ends there, without the file dialog.
TEST_F(SmallRoundTrip, DismissingTheQuestionAboutTheLastFileEndsTheImport) {
  answers_.answers = {MessageAnswer::kCancel};
  answers_.dialogs.clear();
  // The review must not appear at all. Should it open, the failure is recorded and Cancel ends it,
  // so the test does not hang.
  platform::ui::SetModalDialogResponder([](wxDialog&) {
    ADD_FAILURE() << "the review opened";
    return wxID_CANCEL;
  });
  Menu(kCmdImportExternalEdits);
  EXPECT_TRUE(answers_.dialogs.empty()) << "the file dialog opened";
  ASSERT_EQ(answers_.asked.size(), 1u);
  EXPECT_EQ(answers_.asked[0].substr(0, 24), u"Import external edits fr");
  EXPECT_EQ(BookBytes(frame_->Doc().book), original_);
}

TEST_F(SmallRoundTrip, ASecondExportSuggestsTheFirstFile) {
  answers_.dialogs.clear();
  // No path is queued, so the save dialog is cancelled. Its request is recorded all the same, and
  // the one export record left is the one from SetUp.
  Menu(kCmdExportForExternalEditing);
  ASSERT_EQ(answers_.dialogs.size(), 1u);
  EXPECT_EQ(answers_.dialogs[0].folder, file_.parent_path());
  EXPECT_EQ(answers_.dialogs[0].suggestedName, u"small_exchange.md");
  EXPECT_EQ(frame_->Doc().exportRecords.size(), 1u) << "a cancelled dialog keeps no record";
  EXPECT_EQ(home_.settings->GetString(u"FileDialogs", u"ImportExportFolder", u""), file_.parent_path().u16string());
}

TEST_F(SmallRoundTrip, JoiningMachineWrappedLinesFollowsTheCheckBox) {
  std::string text = ReadAll(file_);
  const std::string wrapped =
      "The dog sat on the mat and looked out of the window for a long while,\n"
      "waiting for somebody to come home before the night fell over the town.";
  // The 23 is the length of "The dog sat on the mat.". The paragraph now has a line break in the
  // middle of a sentence, as a tool that wraps at a fixed width would leave it.
  text.replace(text.find("The dog sat on the mat."), 23, wrapped);
  std::ofstream(file_, std::ios::binary) << text;
  Import([](exchange::ui::CExternalEditReviewDlg& dialog) -> int {
    EXPECT_TRUE(dialog.JoinLinesBox()->checked);
    // The new document's empty block comes first.
    EXPECT_EQ(dialog.Targets().size(), 4u);
    EXPECT_TRUE(dialog.Targets()[1].textChanged);
    EXPECT_EQ(dialog.Targets()[1].text.find(u'\n'), std::u16string::npos);
    EXPECT_EQ(::ui::GetEditorText(dialog.AfterPane()).find(u"while,\nwaiting"), std::u16string::npos);
    // Works out the targets and the After pane again. Targets() is called afresh after it, and the
    // import commits the text as it stands when the review ends, so the line break reaches the
    // book.
    dialog.SetJoinLines(false);
    EXPECT_NE(dialog.Targets()[1].text.find(u"while,\nwaiting"), std::u16string::npos);
    EXPECT_NE(::ui::GetEditorText(dialog.AfterPane()).find(u"while,\nwaiting"), std::u16string::npos);
    return wxID_OK;
  });
  EXPECT_NE(frame_->Doc().book.blocks[1].LiveVersion()->text.str().find(u"while,\nwaiting"), std::u16string::npos);
}

// The review takes the main view's theme; a change made in the program too
// is a Conflict row in the dark theme's violet.
TEST_F(SmallRoundTrip, DarkThemeAndConflictRow) {
  CBrindlecastDoc& doc = frame_->Doc();
  // Changes the text in place, without adding a version. Three texts now differ: "cat sat" as
  // exported, "cat lay" in the book and "dog sat" in the file, and that makes the row a conflict.
  doc.book.blocks[1].versions[0].SetText(u"The cat lay on the mat.");
  Menu(kCmdThemeDarkSteel);
  Import([&](exchange::ui::CExternalEditReviewDlg& dialog) {
    EXPECT_EQ(dialog.GetBackgroundColour(), ::ui::ToWxColour(frame_->View()->Palette().StripBack));
    const auto& row = dialog.ChangeList()->rows.at(0);
    EXPECT_EQ(row.cells[0], u"Conflict");
    EXPECT_EQ(row.markColor, ::ui::MakeColor(178, 148, 207));
    testsupport::WriteWindowPicture(dialog, fs::path(QUILLFERN_ARTIFACTS_DIR) / "external-edit-review-dark.png");
    return wxID_OK;
  });
  // Importing a conflict adds the outside text as a second version and leaves the live one alone,
  // so neither text is lost.
  ASSERT_EQ(doc.book.blocks[1].versions.size(), 2u);
  EXPECT_EQ(doc.book.blocks[1].LiveVersion()->text.str(), u"The cat lay on the mat.") << "your text stays live";
  EXPECT_EQ(doc.book.blocks[1].versions[1].text.str(), u"The dog sat on the mat.");
}

TEST_F(SmallRoundTrip, AnEditWhileTheReviewIsOpenRefusesTheCommit) {
  CBrindlecastDoc& doc = frame_->Doc();
  Import([&](exchange::ui::CExternalEditReviewDlg&) {
    // The block changed here, "It was late.", is not one the file edits. A change anywhere in the
    // document is enough to refuse the whole import, even though the review ended with Import.
    doc.AddVersion(doc.book.blocks[2].id, u"Written meanwhile.");
    return wxID_OK;
  });
  ASSERT_EQ(answers_.asked.size(), 2u);
  EXPECT_EQ(answers_.asked[1],
            u"The document changed while the review was open, so nothing was imported. Try the import again.");
  EXPECT_EQ(doc.book.blocks[1].LiveVersion()->text.str(), u"The cat sat on the mat.");
  EXPECT_FALSE(doc.exportRecords[0].imported);
}

TEST_F(SmallRoundTrip, CancelShowsNothingAndWritesNoPlacement) {
  Import([](exchange::ui::CExternalEditReviewDlg&) { return wxID_CANCEL; });
  EXPECT_EQ(answers_.asked.size(), 1u) << "only the question about the last exported file";
  EXPECT_EQ(BookBytes(frame_->Doc().book), original_);
  // The scratch settings start without a placement, so -1 shows that a cancelled review did not
  // store one.
  EXPECT_EQ(Setting(u"PlacementVersion"), -1);
}

// Esc, in the review shown for real, ends it as Cancel does.
TEST_F(SmallRoundTrip, EscapeCancelsTheReviewAsCancelDoes) {
  bool ended = false;
  Import([&](exchange::ui::CExternalEditReviewDlg& dialog) {
    // wxWidgets sends a key to the window as a char hook event before it handles it otherwise. The
    // event is built by hand and given straight to the dialog, so no real keyboard focus is
    // needed.
    wxKeyEvent escape(wxEVT_CHAR_HOOK);
    escape.m_keyCode = WXK_ESCAPE;
    escape.SetEventObject(&dialog);
    dialog.GetEventHandler()->ProcessEvent(escape);
    // Read while still inside the responder: the dialog has stopped being modal as soon as Esc was
    // handled, before any return value could end it.
    ended = !dialog.IsModal();
    return wxID_NONE;  // no button: the review ends by Esc or not at all
  });
  EXPECT_TRUE(ended) << "Esc did not end the review";
  EXPECT_EQ(answers_.asked.size(), 1u) << "only the question about the last exported file";
  EXPECT_EQ(BookBytes(frame_->Doc().book), original_);
  EXPECT_EQ(Setting(u"PlacementVersion"), -1);
}

TEST_F(SmallRoundTrip, PlacementIsRememberedOnlyFromVersionThree) {
  const wxSize owner = frame_->GetSize();
  // A full size stored under version 2 must be passed over: the dialog opens at 85 percent of the
  // main window's width but at least 720. An owner 1000 wide gives 850, one 800 wide gives 680 and
  // so 720.
  home_.settings->WriteInt(u"ExternalEditReview", u"PlacementVersion", 2);
  home_.settings->WriteInt(u"ExternalEditReview", u"Width", 900);
  home_.settings->WriteInt(u"ExternalEditReview", u"Height", 600);
  Import([&](exchange::ui::CExternalEditReviewDlg& dialog) {
    EXPECT_EQ(dialog.GetSize().x, std::max(owner.x * 85 / 100, 720)) << "version 2 values are ignored";
    EXPECT_EQ(dialog.ChangeList()->GetSize().y, 200);
    // The panes share what the splitter leaves, and an odd width gives one of them a pixel more.
    EXPECT_NEAR(dialog.BeforePane()->GetSize().x, dialog.AfterPane()->GetSize().x, 1);
    dialog.SetSize(800, 560);
    return wxID_OK;
  });
  // Ending with Import stores the size set inside the review and marks it as version 3, so the
  // next review reads it back.
  EXPECT_EQ(Setting(u"PlacementVersion"), 3);
  EXPECT_EQ(Setting(u"Width"), 800);
  EXPECT_EQ(Setting(u"Height"), 560);
  EXPECT_EQ(Setting(u"ListHeight"), 200);
  EXPECT_EQ(answers_.asked.back(), u"The external edits have been imported. One Undo reverses all of them.");

  // Takes the import back, so the file differs from the book again and there is a change to
  // review. The export record keeps its imported mark through the Undo, and the header mentions
  // it.
  ASSERT_TRUE(frame_->Doc().Undo());
  Import([](exchange::ui::CExternalEditReviewDlg& dialog) {
    EXPECT_EQ(dialog.GetSize(), wxSize(800, 560));
    EXPECT_NE(dialog.HeaderText().find(u"already been imported"), std::u16string::npos);
    return wxID_CANCEL;
  });
}

}  // namespace
