// The settings forms, Word Count and the block commands that ask or report:
// each driven on a live document with its forms, dialogs and messages
// answered by responders.
#include "app/ui/SettingsCommands.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <wx/frame.h>
#include <wx/textctrl.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/AppSettings.h"
#include "app/ChapterOutline.h"
#include "app/WordCountReport.h"
#include "app/ui/CommandIds.h"
#include "app/ui/MainFrame.h"
#include "app/ui/MainView.h"
#include "assistant/ui/RightPane.h"
#include "language/SpellChecker.h"
#include "language/ui/ThesaurusPane.h"
#include "tests/app_ui/CommandWindow.h"
#include "app/ui/SmallDialogs.h"
#include "document/ImportCommands.h"
#include "platform/ui/ModalDialog.h"
#include "platform/ui/WxText.h"
#include "tests/app_ui/ShellFixtures.h"
#include "tests/support/WindowPictures.h"
#include "tests/support/EventLoopWaits.h"
#include "tests/support/WxTestSupport.h"
#include "ui/ThemedCheckBox.h"
#include "ui/ThemedEditCtrl.h"
#include "ui/UniversalInputDlg.h"
#include "tests/support/DialogGuards.h"
#include "ui/ButtonRendererWnd.h"
#include "ui/ButtonStrip.h"

namespace appui {
namespace {

namespace fs = std::filesystem;
using platform::ui::MessageAnswer;
using platform::ui::MessageIcon;
using testsupport::Responders;
using testsupport::ScratchHome;

// Answers the modal dialogs: a form gets `values` typed into its one-line
// fields and `checks` set on its check boxes; the small dialogs get `typed`
// into their edit. Every dialog is recorded, and `look` runs on a form
// while it is on screen.
class DialogAnswers {
 public:
  DialogAnswers() = default;
  // The guard's handler captures `this`, so a copy would go on answering into the original object.
  DialogAnswers(const DialogAnswers&) = delete;
  DialogAnswers& operator=(const DialogAnswers&) = delete;

  // The id each dialog is closed with. With wxID_CANCEL the values are still typed first, which
  // lets a test show that Cancel discards them.
  int button = wxID_OK;
  // Keyed by the row's id. A row whose id is not listed keeps the value the command offered.
  std::map<std::u16string, std::u16string> values;
  std::map<std::u16string, bool> checks;
  // Unset leaves the offered text in place, which differs from an empty or blank string typed over
  // it.
  std::optional<std::u16string> typed;
  // Runs before `values` and `checks` are applied, so it sees the form as the command opened it.
  std::function<void(ui::CUniversalUXInputDlg&)> look;
  int shown = 0;
  std::vector<std::u16string> titles;
  // Copied from the latest form before anything is typed, so a test finds the offered values here
  // and not its own answers.
  std::vector<ui::UXInputField> fields;
  // What a small dialog's edit held when it opened, read before `typed` replaces it.
  std::u16string shownText;

 private:
  // Handles one dialog while the command is waiting for it: records what was offered, then fills
  // in the answers, then returns the closing button. Recording has to come first, or the tests
  // would read back their own input as the command's defaults.
  int Answer(wxDialog& dialog) {
    ++shown;
    if (auto* form = dynamic_cast<ui::CUniversalUXInputDlg*>(&dialog)) {
      titles.push_back(form->title);
      fields = form->fields;
      if (look) look(*form);
      for (const auto& row : form->rows) {
        // Info and check box rows may have no edit, so both the id and the control are tested
        // before typing.
        if (const auto it = values.find(row->id); it != values.end() && row->edit) row->edit->SetText(it->second);
        if (const auto it = checks.find(row->id); it != checks.end() && row->check) row->check->checked = it->second;
      }
    } else if (auto* prefix = dynamic_cast<CAddSummaryPointsDlg*>(&dialog)) {
      shownText = platform::ui::FromWx(prefix->Edit()->GetValue());
      // ChangeValue replaces the text without sending a text event, unlike SetValue.
      if (typed) prefix->Edit()->ChangeValue(platform::ui::ToWx(*typed));
    } else if (auto* number = dynamic_cast<CSwitchAllToDlg*>(&dialog)) {
      shownText = platform::ui::FromWx(number->Edit()->GetValue());
      if (typed) number->Edit()->ChangeValue(platform::ui::ToWx(*typed));
    }
    return button;
  }

  // Declared last, so it is destroyed first: the handler is gone before the members it reads and
  // writes.
  testing_support::ModalDialogGuard dialogs_{[this](wxDialog& dialog) { return Answer(dialog); }};
};

// Runs the commands against a bare frame and a document that no main window shows. Googletest
// builds a new fixture for each test, so settings, answers and book do not carry over. Tests that
// need the real panes use CommandWindow instead.
class SettingsCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    frame = new wxFrame(nullptr, wxID_ANY, "settings commands", wxDefaultPosition, wxSize(900, 700));
    frame->Show();
    // A window manager can map the frame some time after Show, so the test waits until the frame
    // can serve as a parent for dialogs.
    ASSERT_TRUE(testsupport::PumpUntil([this] { return frame->IsShownOnScreen(); }, testsupport::kEventWait))
        << "the frame never showed";
  }
  void TearDown() override {
    // wxWidgets deletes a top-level window later, from the event loop, so the test waits for that
    // before the fixture goes away.
    ASSERT_TRUE(testsupport::DestroyAndWait(frame)) << "the frame was never destroyed";
  }
  // Appends a text block with `versions` variations of the same text and returns its id. The block
  // goes straight into the book and not through a document command. The loop starts at 1 because
  // NewTextBlock already made the first variation, so 3 adds two copies.
  uint32_t AddText(std::u16string text, size_t versions = 1) {
    BookBlock block = doc.NewTextBlock(text, {});
    for (size_t i = 1; i < versions; ++i) {
      BlockVersion extra = block.versions.front();
      // The copy carries the first variation's id, so it gets a new one from the document's
      // counter to keep ids distinct.
      extra.id = doc.nextVersionId++;
      block.versions.push_back(std::move(extra));
    }
    // Read before the move below, which leaves `block` unspecified.
    const uint32_t id = block.id;
    doc.book.blocks.push_back(std::move(block));
    return id;
  }
  uint32_t AddBlock(uint32_t kind, std::u16string text) {
    const uint32_t id = AddText(std::move(text));
    // AddText appends at the end, so the last block is the one just made.
    doc.book.blocks.back().kind = kind;
    return id;
  }
  // One entry a block in book order. A block without a live version gives an empty string, so
  // positions still match the blocks.
  std::vector<std::u16string> LiveTexts() const {
    std::vector<std::u16string> texts;
    for (const BookBlock& block : doc.book.blocks) {
      texts.push_back(block.LiveVersion() ? block.LiveVersion()->text.str() : u"");
    }
    return texts;
  }

  ScratchHome home;
  Responders responders;
  DialogAnswers answers;
  // Begins without blocks, so block counts in the tests come from what each test adds.
  CBrindlecastDoc doc;
  wxFrame* frame = nullptr;
  const ui::ThemePalette midnight = ui::GetThemePalette(ui::kThemeMidnightBlue);
};

// The three typed numbers cover three ways of reading: "  42x" skips the blanks and stops at the
// letter, giving 42; 5000 is cut to the maximum of 3000; and a negative number ends at the maximum
// too.
TEST_F(SettingsCommandsTest, TextProcessingSettingsFormAndWhatOkWrites) {
  app::AppSettings values;
  values.orphanMaxLength = 150;
  values.detectChapters = true;
  const fs::path picture = fs::path(QUILLFERN_ARTIFACTS_DIR) / "settings-dialog.png";
  // Removes the picture of an earlier run, so a file found afterwards belongs to this one.
  fs::remove(picture);
  bool pictured = false;
  answers.look = [&](ui::CUniversalUXInputDlg& form) {
    EXPECT_EQ(form.theme, ui::kThemeMidnightBlue);
    EXPECT_TRUE(form.IsShown());
    pictured = testsupport::WriteWindowPicture(form, picture);
  };
  answers.values = {{u"orphan", u"  42x"}, {u"max_block", u"5000"}, {u"max_heading", u"-1"}};
  answers.checks = {{u"chapters", false}};
  ASSERT_TRUE(RunTextProcessingSettings(frame, *home.settings, values, &doc, ui::kThemeMidnightBlue, midnight));
  EXPECT_TRUE(pictured);
  ASSERT_EQ(answers.titles, std::vector<std::u16string>{u"Text Processing Settings"});
  ASSERT_EQ(answers.fields.size(), 7u);
  // The order the form has to keep: an info text ahead of each number field, with the check box
  // last.
  const std::vector<std::pair<int, std::u16string>> shape = {
      {ui::kFieldInfo, u""},      {ui::kFieldText, u"orphan"}, {ui::kFieldInfo, u""},
      {ui::kFieldText, u"max_block"}, {ui::kFieldInfo, u""},  {ui::kFieldText, u"max_heading"},
      {ui::kFieldCheckbox, u"chapters"}};
  for (size_t i = 0; i < shape.size(); ++i) {
    EXPECT_EQ(answers.fields[i].kind, shape[i].first) << i;
  }
  EXPECT_EQ(answers.fields[1].label, u"Merge blocks shorter than (char)");
  EXPECT_EQ(answers.fields[4].label, u"Markdown heading guard");
  EXPECT_EQ(answers.fields[4].rows, 4);

  // The offered values come from `values`: 150 was set above, while 1200 is the default the test
  // left alone.
  EXPECT_EQ(answers.fields[1].value, u"150");
  EXPECT_EQ(answers.fields[3].value, u"1200");
  EXPECT_TRUE(answers.fields[6].checked);
  // OK has to reach three places: the caller's `values`, the settings store and the open
  // document's chunking. The checks below take them in that order.
  EXPECT_EQ(values.orphanMaxLength, 42u);
  EXPECT_EQ(values.maxBlockLength, 3000u);
  EXPECT_EQ(values.maxHeadingLength, 1000u);  // "-1" reads as a huge number, cut to the maximum
  EXPECT_FALSE(values.detectChapters);
  // The fallback of -1 lies outside the results expected here, so a key that was not written
  // cannot pass for a stored one.
  EXPECT_EQ(home.settings->GetInt(u"Chunking", u"OrphanMaxLength", -1), 42);
  EXPECT_EQ(home.settings->GetInt(u"Chunking", u"MaxBlockLength", -1), 3000);
  EXPECT_EQ(home.settings->GetInt(u"Chunking", u"MaxHeadingLength", -1), 1000);
  EXPECT_EQ(home.settings->GetInt(u"Chunking", u"DetectChapters", -1), 0);
  EXPECT_EQ(doc.chunking.orphanMaxLength, 42u);
  EXPECT_EQ(doc.chunking.maxBlockLength, 3000u);
  EXPECT_EQ(doc.chunking.maxHeadingLength, 1000u);
  EXPECT_FALSE(doc.chunking.detectChapters);
}

// The same typed 5000 is used twice: Cancel leaves the default of 200 everywhere, and OK without a
// document cuts it to 1000 and still updates `values` and the settings.
TEST_F(SettingsCommandsTest, TextProcessingSettingsCancelAndNoDocument) {
  app::AppSettings values;
  answers.values = {{u"orphan", u"5000"}};
  answers.button = wxID_CANCEL;
  EXPECT_FALSE(RunTextProcessingSettings(frame, *home.settings, values, &doc, ui::kThemeCream,
                                         ui::GetThemePalette(ui::kThemeCream)));
  EXPECT_EQ(values.orphanMaxLength, 200u);
  EXPECT_EQ(doc.chunking.orphanMaxLength, 200u);
  // Getting the fallback back shows that Cancel did not write the key at all, not even with its
  // old value.
  EXPECT_EQ(home.settings->GetInt(u"Chunking", u"OrphanMaxLength", -1), -1);

  answers.button = wxID_OK;
  EXPECT_TRUE(RunTextProcessingSettings(frame, *home.settings, values, nullptr, ui::kThemeCream,
                                        ui::GetThemePalette(ui::kThemeCream)));
  EXPECT_EQ(values.orphanMaxLength, 1000u);
  EXPECT_EQ(home.settings->GetInt(u"Chunking", u"OrphanMaxLength", -1), 1000);
  // The check box was not touched, yet its key is now in the store: OK writes values left as
  // offered as well.
  EXPECT_EQ(home.settings->GetInt(u"Chunking", u"DetectChapters", -1), 1);
}

// "Merge blocks shorter than" set to 0 and the program started again: the
// main window's book takes the 0 the settings file keeps, and a new book
// imports short2.txt with its short lines as blocks of their own.
TEST_F(SettingsCommandsTest, TextProcessingSettingsReachTheBookAfterARestart) {
  // The form runs without a document, so the settings file is the one way the 0 can reach the
  // window made later.
  app::AppSettings values;
  answers.values = {{u"orphan", u"0"}};
  ASSERT_TRUE(RunTextProcessingSettings(frame, *home.settings, values, nullptr, ui::kThemeCream,
                                        ui::GetThemePalette(ui::kThemeCream)));
  // The second store reads from disk, so the first has to be written out before it loads.
  ASSERT_TRUE(home.settings->Save());
  platform::SettingsStore restarted(home.Path() / ".config/Corvantique/Quillfern.ini");
  ASSERT_TRUE(restarted.Load());
  // The weak reference becomes null when the window is deleted, so it does not dangle while the
  // destruction is awaited.
  wxWeakRef<CMainFrame> window = new CMainFrame(restarted);
  EXPECT_EQ(window->Doc().chunking.orphanMaxLength, 0u);
  EXPECT_TRUE(window->Doc().OnNewDocument());
  EXPECT_TRUE(document::QuickImportFiles(window->Doc(), {fs::path(QUILLFERN_TEST_DATA_DIR) / "shapes/short2.txt"},
                                         nullptr)
                  .changed);
  // With a limit of 0 no block is shorter than the limit, so the short lines are not merged and
  // the file gives seven blocks.
  EXPECT_EQ(window->Doc().book.blocks.size(), 7u);
  // The window is destroyed while `restarted`, the store it was built on, still exists.
  ASSERT_TRUE(testsupport::DestroyAndWait(window.get()));
}

TEST_F(SettingsCommandsTest, SafetySettingsReadNowAndCutToTheirRanges) {
  // Written just before the form opens. The 7 it then offers shows that the settings are read at
  // that moment.
  home.settings->WriteInt(u"Files", u"AutosaveMinutes", 7);
  answers.values = {{u"autosave_minutes", u"0"}, {u"backup_count", u"12"}};
  ASSERT_TRUE(RunSafetySettings(frame, *home.settings, ui::kThemeCream, ui::GetThemePalette(ui::kThemeCream)));
  ASSERT_EQ(answers.titles, std::vector<std::u16string>{u"Safety Settings"});
  ASSERT_EQ(answers.fields.size(), 4u);
  EXPECT_EQ(answers.fields[1].value, u"7");
  EXPECT_EQ(answers.fields[3].value, u"3");  // the default
  EXPECT_EQ(answers.fields[0].rows, 5);
  EXPECT_EQ(answers.fields[3].label, u"Keep backup copies (0 = off)");
  // 0 is within the range and is kept, since it turns autosave off, while a backup count of 12 is
  // cut to 9.
  EXPECT_EQ(home.settings->GetInt(u"Files", u"AutosaveMinutes", -1), 0);
  EXPECT_EQ(home.settings->GetInt(u"Files", u"BackupCount", -1), 9);

  // Text without digits reads as 0. A number too long for an integer still ends at the maximum of
  // 9 and does not wrap round to a small or negative one.
  answers.values = {{u"autosave_minutes", u"abc"}, {u"backup_count", u"999999999999999999999"}};
  ASSERT_TRUE(RunSafetySettings(frame, *home.settings, ui::kThemeCream, ui::GetThemePalette(ui::kThemeCream)));
  EXPECT_EQ(home.settings->GetInt(u"Files", u"AutosaveMinutes", -1), 0);
  EXPECT_EQ(home.settings->GetInt(u"Files", u"BackupCount", -1), 9);

  // Cancel after typing 5 leaves the stored 0 as it was.
  answers.values = {{u"autosave_minutes", u"5"}};
  answers.button = wxID_CANCEL;
  EXPECT_FALSE(RunSafetySettings(frame, *home.settings, ui::kThemeCream, ui::GetThemePalette(ui::kThemeCream)));
  EXPECT_EQ(home.settings->GetInt(u"Files", u"AutosaveMinutes", -1), 0);
}

// The book has one block ahead of the first chapter, one chapter and one summary, so the report
// needs an uncaptioned row, a chapter row and the line for support blocks.
TEST_F(SettingsCommandsTest, WordCountShowsTheReportInOneField) {
  AddText(u"Some opening words.");
  doc.book.blocks.push_back(doc.NewTextBlock(u"# The Storm\nRain fell.", {}));
  // The structure mark makes this block a chapter start. The summary added next is counted among
  // the support blocks and adds no entry, which leaves two entries.
  doc.book.blocks.back().structure = kStructureChapter;
  AddBlock(kBlockSummary, u"A summary of it.");
  ShowWordCount(frame, doc, ui::kThemeMidnightBlue, midnight);
  ASSERT_EQ(answers.titles, std::vector<std::u16string>{u"Word Count"});
  ASSERT_EQ(answers.fields.size(), 1u);
  EXPECT_EQ(answers.fields[0].kind, ui::kFieldMultiLine);
  EXPECT_EQ(answers.fields[0].id, u"report");
  EXPECT_EQ(answers.fields[0].rows, 8);  // two entries and six
  EXPECT_EQ(answers.fields[0].value, app::BuildWordCountReport(doc.book, app::BuildChapterOutline(doc.book)));
  // The words before the chapter come first, in a row without a caption.
  const std::u16string& report = answers.fields[0].value;
  // The rows begin after the first blank line. Searching backwards from position 0 can match only
  // at the start, so a result of 0 means the text begins with this row. The three words are "Some
  // opening words."
  EXPECT_EQ(report.substr(report.find(u"\n\n") + 2).rfind(u"  \u2014  3 words (1 blocks)\n", 0), 0u)
      << platform::ui::ToWx(report);
  EXPECT_NE(answers.fields[0].value.find(u"Support blocks"), std::u16string::npos);
}

// Refusals come first, then a selection with nothing to split, then a real split. The refused
// cases put a block ahead of the unsuitable one, so unchanged texts show that the whole selection
// is checked before any block is cut.
TEST_F(SettingsCommandsTest, SplitChecksEveryBlockFirstAndSplitsInBookOrder) {
  // At 0 the short halves of a split are not merged again, so the expected texts can be this
  // brief.
  doc.chunking.orphanMaxLength = 0;
  const uint32_t first = AddText(u"One paragraph.\n\nAnother paragraph.");
  const uint32_t summary = AddBlock(kBlockSummary, u"A summary.");
  // The text does have a paragraph break, so the two variations are what keeps it from being
  // split.
  const uint32_t twoVersions = AddText(u"Left.\n\nRight.", 2);
  const uint32_t last = AddText(u"Third paragraph.\n\nFourth paragraph.");
  const uint32_t single = AddText(u"Nothing to split here.");

  struct Case {
    std::vector<uint32_t> selection;
    std::u16string message;
  };
  // No block has the id 9999, and it is refused like a summary. In the last case both blocks are
  // unsuitable, and the message is about the first one, the paragraph with two variations.
  const std::vector<Case> refused = {
      {{first, summary}, u"Only text blocks can be split this way."},
      {{first, 9999}, u"Only text blocks can be split this way."},
      {{twoVersions, summary},
       u"This command can split only paragraphs with a single variation.\n\nCollapse or reduce the selected "
       u"paragraphs to one variation first."},
  };
  const std::vector<std::u16string> before = LiveTexts();
  for (const Case& c : refused) {
    // The responder collects messages, so the list is emptied to let each round compare it whole.
    responders.asked.clear();
    EXPECT_FALSE(CanSplit(doc, c.selection));
    EXPECT_FALSE(RunSplit(frame, doc, c.selection));
    EXPECT_EQ(responders.asked, std::vector<std::u16string>{c.message});
    EXPECT_EQ(LiveTexts(), before);
  }

  responders.asked.clear();
  doc.book.selectedBlockId = single;
  // An empty selection falls back on the document's selected block. CanSplit tells whether the
  // block is of a kind that can be split, not whether splitting would change it, so it agrees here
  // although RunSplit then finds nothing to do.
  EXPECT_TRUE(CanSplit(doc, {}));
  EXPECT_FALSE(RunSplit(frame, doc, {}));  // the document's selected block
  EXPECT_EQ(responders.asked, std::vector<std::u16string>{u"The selected paragraph(s) did not need splitting."});

  responders.asked.clear();
  ASSERT_TRUE(CanSplit(doc, {last, first}));
  // The ids are passed last one first, but the results stay in book order. Two of the five blocks
  // become two each, giving seven, and the blocks between them keep their places.
  EXPECT_TRUE(RunSplit(frame, doc, {last, first}));
  EXPECT_TRUE(responders.asked.empty());
  EXPECT_EQ(LiveTexts(), (std::vector<std::u16string>{u"One paragraph.", u"Another paragraph.", u"A summary.",
                                                      u"Left.\n\nRight.", u"Third paragraph.",
                                                      u"Fourth paragraph.", u"Nothing to split here."}));

  // An id of 0 stands for no selected block, so an empty selection has nothing to fall back on and
  // both calls return false.
  doc.book.selectedBlockId = 0;
  EXPECT_FALSE(CanSplit(doc, {}));
  EXPECT_FALSE(RunSplit(frame, doc, {}));
}

// This command takes no selection and works through the book. The first block stays whole and the
// second becomes two, hence three blocks at the end.
TEST_F(SettingsCommandsTest, AutoSplitSaysWhenNothingNeededIt) {
  doc.chunking.orphanMaxLength = 0;
  AddText(u"Nothing to split here.");
  EXPECT_FALSE(RunAutoSplitParagraphs(frame, doc));
  EXPECT_EQ(responders.asked, std::vector<std::u16string>{u"No eligible paragraphs needed splitting."});
  responders.asked.clear();
  AddText(u"One paragraph.\n\nAnother paragraph.");
  EXPECT_TRUE(RunAutoSplitParagraphs(frame, doc));
  EXPECT_TRUE(responders.asked.empty());
  EXPECT_EQ(doc.book.blocks.size(), 3u);
}

// The book grows from step to step: nothing to replace, then only a block that has to be skipped,
// then one replaced beside the skipped one, then one replaced with nothing skipped. That last
// outcome is the silent one.
TEST_F(SettingsCommandsTest, ReplaceMarkdownHeadingsReportsItsFourOutcomes) {
  EXPECT_FALSE(RunReplaceMarkdownHeadings(frame, doc));
  EXPECT_EQ(responders.asked, std::vector<std::u16string>{u"No Markdown headings were found to replace."});
  ASSERT_EQ(responders.boxes.size(), 1u);
  EXPECT_EQ(responders.boxes[0].icon, MessageIcon::kInformation);

  responders.asked.clear();
  // Two variations make the command skip this block. It stays in the book for the next step, where
  // it accounts for the "Skipped 1" in the message.
  AddText(u"# Skipped\nText.", 2);
  EXPECT_FALSE(RunReplaceMarkdownHeadings(frame, doc));
  EXPECT_EQ(responders.asked, std::vector<std::u16string>{u"No Markdown headings were replaced.\n\n1 "
                                                          u"multi-variation text block(s) containing Markdown "
                                                          u"headings were skipped."});

  responders.asked.clear();
  AddText(u"# Heading\nBody text.");
  EXPECT_TRUE(RunReplaceMarkdownHeadings(frame, doc));
  EXPECT_EQ(responders.asked, std::vector<std::u16string>{u"Replaced Markdown headings in 1 block(s).\n\nSkipped 1 "
                                                          u"multi-variation text block(s) that would require "
                                                          u"restructuring."});

  responders.asked.clear();
  // Takes out the block with two variations, which is still the first, so the last run has nothing
  // to skip and no message to show.
  doc.book.blocks.erase(doc.book.blocks.begin());
  AddText(u"## Another\nMore text.");
  EXPECT_TRUE(RunReplaceMarkdownHeadings(frame, doc));
  EXPECT_TRUE(responders.asked.empty());
}

TEST_F(SettingsCommandsTest, CollapseAsksWithNoPreselected) {
  const uint32_t id = AddText(u"Both.", 3);
  // No answer has been queued yet, and the responder then gives No.
  EXPECT_FALSE(RunCollapseVariations(frame, doc));  // answered No
  ASSERT_EQ(responders.boxes.size(), 1u);
  EXPECT_EQ(responders.boxes[0].buttons, platform::ui::MessageButtons::kYesNo);
  EXPECT_EQ(responders.boxes[0].icon, MessageIcon::kWarning);
  // Buttons count from 0, so 1 is the second of Yes and No: pressing Enter by accident keeps the
  // variations.
  EXPECT_EQ(responders.boxes[0].defaultButton, 1);
  EXPECT_NE(responders.asked[0].find(u"remove every variation that is not the current live"), std::u16string::npos);
  EXPECT_EQ(doc.book.FindBlock(id)->versions.size(), 3u);
  responders.answers = {MessageAnswer::kYes};
  EXPECT_TRUE(RunCollapseVariations(frame, doc));
  EXPECT_EQ(doc.book.FindBlock(id)->versions.size(), 1u);
}

// The dialog counts variations from 1 and `liveIndex` counts from 0, so a typed 2 becomes index 1.
TEST_F(SettingsCommandsTest, SetLiveVariationsStartsAtOneAndUsesTheTypedNumber) {
  const uint32_t id = AddText(u"Three.", 3);
  answers.typed = u"2";
  EXPECT_TRUE(RunSetLiveVariations(frame, doc));
  EXPECT_EQ(answers.shownText, u"1");
  EXPECT_EQ(doc.book.FindBlock(id)->liveIndex, 1u);
  // 3 would be a valid choice with three variations, so the unchanged index is due to Cancel.
  answers.typed = u"3";
  answers.button = wxID_CANCEL;
  EXPECT_FALSE(RunSetLiveVariations(frame, doc));
  EXPECT_EQ(doc.book.FindBlock(id)->liveIndex, 1u);
}

TEST_F(SettingsCommandsTest, AddSummaryPointsStoresTheTextAndSaysWhenNothingMatched) {
  // Only this paragraph begins with the offered prefix "Chapter", so the first run adds one
  // summary and the book goes from two blocks to three.
  AddText(u"Chapter one begins.");
  AddText(u"Part two begins.");
  // The stored prefix is offered; a non-empty answer is stored and used.
  EXPECT_TRUE(RunAddSummaryPoints(frame, *home.settings, doc));
  // `typed` is still unset, so the dialog hands back the text it offered.
  EXPECT_EQ(answers.shownText, u"Chapter");
  EXPECT_EQ(home.settings->GetString(u"Tools", u"AddSummaryPointsPrefix", u""), u"Chapter");
  ASSERT_EQ(doc.book.blocks.size(), 3u);
  // The summary goes in front of the paragraph that matched.
  EXPECT_EQ(doc.book.blocks[0].kind, kBlockSummary);

  // The blanks around the word are trimmed before it is stored. The prefix is kept even though no
  // paragraph matches it.
  answers.typed = u"  Epilogue ";
  EXPECT_FALSE(RunAddSummaryPoints(frame, *home.settings, doc));
  EXPECT_EQ(home.settings->GetString(u"Tools", u"AddSummaryPointsPrefix", u""), u"Epilogue");
  EXPECT_EQ(responders.asked, std::vector<std::u16string>{u"No matching paragraphs found."});
  EXPECT_EQ(responders.boxes.back().icon, MessageIcon::kInformation);

  // An emptied text neither stores the prefix nor changes the book.
  responders.asked.clear();
  // Blanks trim down to nothing, so this counts as an emptied text. The dialog had offered
  // "Epilogue", the answer stored by the run before.
  answers.typed = u"   ";
  EXPECT_FALSE(RunAddSummaryPoints(frame, *home.settings, doc));
  EXPECT_EQ(answers.shownText, u"Epilogue");
  EXPECT_EQ(home.settings->GetString(u"Tools", u"AddSummaryPointsPrefix", u""), u"Epilogue");
  EXPECT_EQ(doc.book.blocks.size(), 3u);
  EXPECT_TRUE(responders.asked.empty());
}

TEST_F(SettingsCommandsTest, ResetProjectDictionaryAsksFirst) {
  doc.book.projectWords = {u"Quillfern", u"Brindle"};
  EXPECT_FALSE(RunResetProjectDictionary(frame, doc));  // answered No
  EXPECT_EQ(responders.asked, std::vector<std::u16string>{u"Clear the project dictionary? All words added to this "
                                                          u"project's dictionary will be removed."});
  EXPECT_EQ(responders.boxes[0].icon, MessageIcon::kWarning);
  EXPECT_EQ(doc.book.projectWords.size(), 2u);
  // Answering No leaves the book without unsaved changes as well as with its words.
  EXPECT_FALSE(doc.IsModified());

  // One Yes for each of the two runs below, since the command asks even when the dictionary is
  // already empty.
  responders.answers = {MessageAnswer::kYes, MessageAnswer::kYes};
  EXPECT_TRUE(RunResetProjectDictionary(frame, doc));
  EXPECT_TRUE(doc.book.projectWords.empty());
  EXPECT_TRUE(doc.IsModified());
  EXPECT_FALSE(doc.Undo());  // no undo step was recorded
  // Cleared so that the second run can be seen to leave the flag alone.
  doc.SetModifiedFlag(false);
  EXPECT_TRUE(RunResetProjectDictionary(frame, doc));  // nothing left to remove: only the spelling is checked again
  EXPECT_FALSE(doc.IsModified());
}

// Answered Yes, Reset Project Dictionary takes the words out of the writing
// pane's spelling engine too, so they are marked again at once.
TEST(ResetProjectDictionaryCommand, TheWritingPanesSpellingForgetsTheWords) {
  testsupport::CommandWindow window({u"Zorblaxian lights."}, 0, wxSize(1000, 700));
  language::SpellChecker checker;
  // The test loads an engine of its own, so it need not wait for the window's and can ask this one
  // about words directly.
  checker.Initialize(QUILLFERN_DICTIONARIES_DIR, "en_US.aff", "en_US.dic");
  ASSERT_TRUE(checker.HasEngine());
  window.frame->View()->RightPane()->SetSpellChecker(&checker);
  window.Doc().book.projectWords = {u"Zorblaxian"};
  // Changing the book's word list does not reach the engine by itself; the pane has to load the
  // words into it.
  window.frame->View()->RightPane()->LoadProjectDictionaryWords();
  // Needed as a starting point: without it, the later check that the word is unknown would pass
  // even if the word had never been loaded.
  ASSERT_TRUE(checker.IsCorrect("Zorblaxian"));
  window.responders.answers = {MessageAnswer::kYes};
  window.Run(kCmdResetProjectDictionary);
  EXPECT_TRUE(window.Doc().book.projectWords.empty());
  EXPECT_FALSE(checker.IsCorrect("Zorblaxian"));
  // `checker` is a local declared after `window` and so is destroyed first. The pane gets the
  // window's own engine back before its pointer would dangle.
  window.frame->View()->RightPane()->SetSpellChecker(window.frame->View()->SpellChecker());
}

// File > New and File > Open give the writing pane's spelling the new
// book's project words: those of the book before it, and words ignored
// meanwhile, are marked again.
TEST(ReloadedDocument, TheWritingPanesSpellingTakesTheBooksProjectWords) {
  testsupport::CommandWindow window({u"Zorblaxian lights."}, 0, wxSize(1000, 700));
  // The program's own engine, loaded on a worker, is in place before the
  // test's takes over.
  ASSERT_TRUE(testsupport::PumpUntil([&] { return window.frame->View()->SpellChecker() != nullptr; },
                                     testsupport::kEventWait));
  language::SpellChecker checker;
  checker.Initialize(QUILLFERN_DICTIONARIES_DIR, "en_US.aff", "en_US.dic");
  ASSERT_TRUE(checker.HasEngine());
  assistant::ui::CRightPane* pane = window.frame->View()->RightPane();
  // Set after the window's engine has arrived, so that a late arrival cannot replace the test's
  // engine halfway through.
  pane->SetSpellChecker(&checker);
  // A saved book with a project word of its own.
  CBrindlecastDoc& doc = window.Doc();
  const fs::path saved = window.home.Path() / "glimmer.qfk";
  // This word goes into the saved file only; the open book gets a different one right after. Each
  // check can then tell which book the engine's words came from.
  doc.book.projectWords = {u"Glimmerwick"};
  ASSERT_TRUE(doc.DoSave(saved, true));
  doc.book.projectWords = {u"Zorblaxian"};
  pane->LoadProjectDictionaryWords();
  // Added to the engine but not to the book's list, so taking out the old project words alone
  // would leave it behind.
  checker.AddWordToEngine(u"Quuxish");  // Ignore All
  ASSERT_TRUE(checker.IsCorrect("Zorblaxian"));
  ASSERT_TRUE(checker.IsCorrect("Quuxish"));
  // Leaves no unsaved changes for New to ask about.
  doc.SetModifiedFlag(false);

  ASSERT_TRUE(window.frame->NewDocument());
  EXPECT_FALSE(checker.IsCorrect("Zorblaxian"));
  EXPECT_FALSE(checker.IsCorrect("Quuxish"));
  // The word is unknown before the file is opened, so its being accepted afterwards comes from
  // Open.
  EXPECT_FALSE(checker.IsCorrect("Glimmerwick"));
  ASSERT_TRUE(window.frame->OpenDocument(saved));
  EXPECT_TRUE(checker.IsCorrect("Glimmerwick"));
  EXPECT_FALSE(checker.IsCorrect("Zorblaxian"));
  // The document's update alone does it, also without the window's steps
  // around New and Open.
  ASSERT_TRUE(doc.OnNewDocument());
  // Calls the document directly, where the step above went through the frame. The engine still
  // drops the opened book's word.
  EXPECT_FALSE(checker.IsCorrect("Glimmerwick"));
  pane->SetSpellChecker(window.frame->View()->SpellChecker());
}

// Options > Sync Live with Edit Version: the thesaurus pane's Sync button
// shows the new switch as the writing pane's does.
TEST(SyncLiveWithEditCommand, TheThesaurusPaneShowsTheNewSwitch) {
  testsupport::CommandWindow window({u"A paragraph."}, 0, wxSize(1000, 700));
  // Finds the button again at each call, so it reads the current state. An empty result means no
  // such button, which equals neither switch position.
  auto thesaurusSync = [&] {
    const ::ui::StripButton* button =
        window.frame->View()->ThesaurusPane()->Strip()->renderer.Find(language::ui::kThesaurusSync);
    return button ? std::optional<bool>(button->spec.checked) : std::nullopt;
  };
  // The switch starts on, so the first run of the command turns it off and the second turns it on
  // again, in the order of the loop.
  ASSERT_EQ(window.home.settings->GetInt(u"View", u"AutoSelectVariation", 1), 1);
  for (const bool on : {false, true}) {
    window.Run(kCmdSyncLiveWithEdit);
    EXPECT_EQ(window.home.settings->GetInt(u"View", u"AutoSelectVariation", -1), on ? 1 : 0);
    EXPECT_EQ(thesaurusSync(), std::optional<bool>(on));
  }
}

// The list shows one word a line, Windows line ends included; what comes
// back is cut at each line feed and cleaned by the document as one step.
TEST_F(SettingsCommandsTest, ApostropheWordsShowsTheListAndTakesItBackOneWordALine) {
  doc.book.apostropheWords = {u"im", u"ere"};
  const fs::path picture = fs::path(QUILLFERN_ARTIFACTS_DIR) / "apostrophe-words.png";
  fs::remove(picture);
  std::u16string shownInEdit;
  // Reads the text from the edit control itself, which is compared below with the value the form
  // was given, so line ends lost on the way into the control would show.
  answers.look = [&](ui::CUniversalUXInputDlg& form) {
    for (const auto& row : form.rows) {
      if (row->id == u"words") shownInEdit = row->edit->GetText();
    }
    testsupport::WriteWindowPicture(form, picture);
  };
  answers.values = {{u"words", u"Tis\r\n  ere\n\n\u2019em \n"}};
  ASSERT_TRUE(RunApostropheWords(frame, doc, ui::kThemeCream, ui::GetThemePalette(ui::kThemeCream)));
  // The forms opened later in this test would otherwise overwrite `shownInEdit` and the picture.
  answers.look = {};
  EXPECT_EQ(answers.titles, std::vector<std::u16string>{u"Apostrophe Words"});
  ASSERT_EQ(answers.fields.size(), 2u);
  EXPECT_EQ(answers.fields[0].kind, ui::kFieldInfo);
  EXPECT_EQ(answers.fields[0].label, u"Apostrophe words");
  EXPECT_EQ(answers.fields[0].value,
            u"Words this book always reads as starting with an apostrophe (\u2019im, \u2019ere), one a line, without the "
            u"apostrophe. \u201CAlways read ... as an apostrophe\u201D adds to this list.");
  EXPECT_EQ(answers.fields[0].rows, 3);
  EXPECT_EQ(answers.fields[1].kind, ui::kFieldMultiLine);
  EXPECT_EQ(answers.fields[1].id, u"words");
  EXPECT_EQ(answers.fields[1].label, u"Words");
  // Each word is followed by a line end, the last one too, so a writer can add a word on the empty
  // line below.
  EXPECT_EQ(answers.fields[1].value, u"im\r\nere\r\n");
  EXPECT_EQ(answers.fields[1].rows, 10);
  EXPECT_EQ(shownInEdit, u"im\r\nere\r\n");
  EXPECT_TRUE(fs::exists(picture));
  EXPECT_EQ(doc.book.apostropheWords, (std::vector<std::u16string>{u"tis", u"ere", u"em"}));
  // One Undo brings back the whole old list, so the replacement was recorded as a single step.
  ASSERT_TRUE(doc.Undo());
  EXPECT_EQ(doc.book.apostropheWords, (std::vector<std::u16string>{u"im", u"ere"}));

  // An emptied list is one empty line, which the document drops.
  answers.values = {{u"words", u""}};
  ASSERT_TRUE(RunApostropheWords(frame, doc, ui::kThemeCream, ui::GetThemePalette(ui::kThemeCream)));
  EXPECT_TRUE(doc.book.apostropheWords.empty());
  // With nothing typed, the form hands back the empty list it offered. OK on an unchanged list
  // returns false.
  answers.values.clear();
  EXPECT_FALSE(RunApostropheWords(frame, doc, ui::kThemeCream, ui::GetThemePalette(ui::kThemeCream)));
  EXPECT_EQ(answers.fields[1].value, u"");
}

}  // namespace
}  // namespace appui
