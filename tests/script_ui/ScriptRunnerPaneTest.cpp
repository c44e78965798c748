// The script runner pane under a real display, on a real document: colouring
// and live warnings while typing, a run with its output and "Script
// finished.", errors marking their lines, Cancel of an endless loop, find,
// auto-indent, closing during a run, and pictures of the pane.
#include "script/ui/ScriptRunnerPane.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>
#include <sys/stat.h>
#include <wx/frame.h>
#include <wx/stc/stc.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

#include "document/BrindlecastDoc.h"
#include "platform/TextConvert.h"
#include "platform/ui/WxText.h"
#include "script/ScriptEditorStyles.h"
#include "tests/support/EditorPixels.h"
#include "tests/support/EventLoopWaits.h"
#include "tests/support/ScratchHome.h"
#include "tests/support/WindowPictures.h"
#include "tests/support/WxTestSupport.h"
#include "ui/ButtonRendererWnd.h"
#include "ui/MarqueeProgressWnd.h"
#include "ui/ScriptFindBar.h"
#include "ui/ScriptLogWnd.h"
#include "ui/ThemedScintillaCtrl.h"
#include "ui/ThemedEditCtrl.h"
#include "ui/UniversalInputDlg.h"
#include "platform/ui/ModalDialog.h"
#include "tests/support/DialogGuards.h"

namespace {

namespace fs = std::filesystem;
using script::ui::CScriptRunnerPane;

// A home folder of the test program's own, so the last script goes there.
class ScratchHomeEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    home_.emplace("quillfern-script-ui");
    fs::create_directories(home_->Path() / "Documents");
  }
  void TearDown() override { home_.reset(); }

 private:
  std::optional<testing_support::ScratchHome> home_;
};
const auto* const kHome = ::testing::AddGlobalTestEnvironment(new ScratchHomeEnvironment);

struct PaneFixture {
  CBrindlecastDoc doc;
  wxFrame* frame = nullptr;
  CScriptRunnerPane* pane = nullptr;

  explicit PaneFixture(std::vector<std::u16string> texts = {u"one", u"two", u"three"}) {
    for (const auto& text : texts) doc.book.blocks.push_back(doc.NewTextBlock(text, {}));
    frame = new wxFrame(nullptr, wxID_ANY, "script pane", wxDefaultPosition, wxSize(640, 720));
    pane = new CScriptRunnerPane(frame, nullptr);
    pane->SetDocument(&doc);
    EXPECT_TRUE(testsupport::ShowOnScreen(*frame, testsupport::kEventWait)) << "the pane's frame never showed";
    EXPECT_TRUE(testsupport::PumpUntilPainted(*pane)) << "the pane never painted";
  }
  ~PaneFixture() {
    if (frame) {
      // Deleted at once, not at the next idle time: the pane keeps the last
      // script in the home folder as it goes, which must happen while the
      // folder is still there.
      frame->Hide();
      delete frame;
    }
  }
  wxStyledTextCtrl* Editor() const { return pane->Editor()->editor; }
  bool LogHas(std::u16string_view line) const {
    for (const auto& l : pane->LogLines())
      if (l == line) return true;
    return false;
  }
  bool RunToEnd() {
    pane->OnButton(CScriptRunnerPane::kRun);
    return testsupport::PumpUntil([this] { return !pane->Running(); }, testsupport::kEventWait);
  }
  int Count(std::u16string_view line) const {
    int n = 0;
    for (const auto& l : pane->LogLines()) n += l == line;
    return n;
  }
};

// Whether the strip's button `id` is enabled.
bool Enabled(CScriptRunnerPane& pane, int id) {
  for (const auto& button : pane.Strip()->renderer.buttons)
    if (button.spec.id == id) return button.spec.enabled;
  return false;
}

// Types `text` into the editor as keystrokes would add it.
void Type(wxStyledTextCtrl* editor, std::u16string_view text) {
  editor->SetFocus();
  editor->AddText(platform::ui::ToWx(text));
}

TEST(ScriptRunnerPane, ColoursWhatIsTypedAndMarksWarningsLive) {
  PaneFixture f;
  f.pane->SetScriptText(u"");
  Type(f.Editor(), u"let total = len(\"abc\") // count\nprint total\ns = \"\"\"one\ntwo\"\"\" & undefinedName\n");
  f.Editor()->Colourise(0, -1);
  struct Probe {
    const char* text;
    int style;
  } probes[] = {{"let", script::kScriptStyleKeyword},  {"len", script::kScriptStyleLibrary},
                {"\"abc\"", script::kScriptStyleString}, {"// count", script::kScriptStyleComment},
                {"two", script::kScriptStyleString},   {"undefinedName", script::kScriptStyleDefault}};
  const std::string all = f.Editor()->GetText().utf8_str().data();
  for (const Probe& p : probes) {
    const size_t at = all.find(p.text);
    ASSERT_NE(at, std::string::npos) << p.text;
    EXPECT_EQ(f.Editor()->GetStyleAt(static_cast<int>(at)), p.style) << p.text;
  }
  // The analysis runs half a second after the last change and marks the
  // line that reads a name never set.
  EXPECT_EQ(f.Editor()->MarkerGet(3), 0);
  ASSERT_TRUE(testsupport::PumpUntil([&] { return f.Editor()->MarkerGet(2) != 0; }, testsupport::kEventWait))
      << "the live analysis never marked the line";
  EXPECT_EQ(f.Editor()->MarkerGet(2), 1 << CScriptRunnerPane::kWarningMarker);
  f.pane->SetLiveAnalysis(false);
  EXPECT_EQ(f.Editor()->MarkerGet(2), 0);
}

TEST(ScriptRunnerPane, RunShowsOutputAndFinishesAsOneUndoStep) {
  PaneFixture f;
  f.pane->SetScriptText(
      u"// number the blocks\nlet n = 0\nfor b in document\n  n = n + 1\n  b.text = n & \". \" & b.text\n  print b.text\n"
      u"next\nprint \"done\"");
  ASSERT_TRUE(f.RunToEnd()) << "the script never ended";
  EXPECT_EQ(f.pane->LogLines(), (std::vector<std::u16string>{u"Running script...", u"1. one", u"2. two", u"3. three",
                                                             u"done", u"Script finished."}));
  EXPECT_EQ(f.doc.book.blocks[2].versions[0].text.str(), u"3. three");
  EXPECT_EQ(f.doc.UndoSteps().size(), 1u);
  EXPECT_FALSE(f.doc.ScriptBatchOpen());
  EXPECT_TRUE(Enabled(*f.pane, CScriptRunnerPane::kRun));
  const fs::path artifacts = QUILLFERN_ARTIFACTS_DIR;
  EXPECT_TRUE(testsupport::WriteWindowPicture(*f.frame, artifacts / "script_pane_run_cream.png"));
}

TEST(ScriptRunnerPane, ErrorsMarkTheirLines) {
  struct Case {
    const char16_t* script;
    std::u16string firstLine;
    int line;
    bool ran;
  } cases[] = {
      {u"print 1\nprint 2\nlet = 3\n", u"Parse error at line 3: ", 3, false},
      {u"print 1\nprint 2\nprint 3\nlet x = 0\nlet y = 10 / x\nprint 4", u"Running script...", 5, true},
  };
  for (const Case& c : cases) {
    PaneFixture f;
    f.pane->SetScriptText(c.script);
    f.pane->OnButton(CScriptRunnerPane::kRun);
    ASSERT_TRUE(testsupport::PumpUntil([&] { return !f.pane->Running(); }, testsupport::kEventWait))
        << "the script never ended";
    const auto lines = f.pane->LogLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(lines[0].starts_with(c.firstLine)) << platform::Utf16ToUtf8(lines[0]);
    EXPECT_EQ(f.LogHas(u"Script finished with errors."), c.ran);
    EXPECT_EQ(f.LogHas(u"Running script..."), c.ran);
    EXPECT_EQ(f.Editor()->MarkerGet(c.line - 1), 1 << CScriptRunnerPane::kErrorMarker);
    EXPECT_EQ(f.Editor()->GetCurrentLine(), c.line - 1);
    // A run is one step, changed or not; a script that does not parse never runs.
    EXPECT_EQ(f.doc.UndoSteps().size(), c.ran ? 1u : 0u);
  }
}

TEST(ScriptRunnerPane, CancelStopsAnEndlessLoop) {
  PaneFixture f;
  // The busy strip counts the run's time by its clock, here one that the
  // test moves.
  ::ui::CMarqueeProgressWnd& strip = *f.pane->Progress();
  std::int64_t now = 5'000'000;
  strip.clock = [&now] { return now; };
  f.pane->SetScriptText(u"print \"looping\"\nlet n = 0\nwhile true\n  n = n + 1\nwend");
  f.pane->OnButton(CScriptRunnerPane::kRun);
  ASSERT_TRUE(f.pane->Running());
  EXPECT_FALSE(Enabled(*f.pane, CScriptRunnerPane::kRun));
  EXPECT_TRUE(Enabled(*f.pane, CScriptRunnerPane::kCancel));
  ASSERT_TRUE(testsupport::PumpUntil([&] { return f.LogHas(u"looping"); }, testsupport::kEventWait))
      << "the script never started";
  // User edits wait for the run.
  EXPECT_FALSE(f.doc.SetBlockNote(f.doc.book.blocks[0].id, u"typed"));
  ASSERT_TRUE(strip.IsShown() && strip.running);
  EXPECT_EQ(strip.ElapsedText(), u"0:00");
  now += 61'500;
  EXPECT_EQ(strip.ElapsedText(), u"1:01");
  ASSERT_TRUE(testsupport::PumpUntilPainted(strip)) << "the busy strip never painted";
  const fs::path artifacts = QUILLFERN_ARTIFACTS_DIR;
  EXPECT_TRUE(testsupport::WriteWindowPicture(*f.frame, artifacts / "script_pane_running_cream.png"));
  f.pane->OnButton(CScriptRunnerPane::kCancel);
  f.pane->OnButton(CScriptRunnerPane::kCancel);
  ASSERT_TRUE(testsupport::PumpUntil([&] { return !f.pane->Running(); }, testsupport::kEventWait))
      << "Cancel never ended the run";
  EXPECT_EQ(f.Count(u"Cancel requested..."), 1);
  EXPECT_TRUE(f.LogHas(u"Script cancelled."));
  EXPECT_FALSE(strip.IsShown());
  EXPECT_EQ(strip.ElapsedText(), u"");
  EXPECT_TRUE(f.LogHas(u"Script finished with errors."));
  EXPECT_TRUE(f.doc.SetBlockNote(f.doc.book.blocks[0].id, u"typed"));
}

TEST(ScriptRunnerPane, ClosingDuringARunNeverHangsAndKeepsTheScript) {
  auto f = std::make_unique<PaneFixture>();
  const std::u16string script = u"while true\n  document.blocks[0].note = \"x\"\nwend";
  f->pane->SetScriptText(script);
  f->pane->OnButton(CScriptRunnerPane::kRun);
  ASSERT_TRUE(f->pane->Running());
  // The run is writing to the document through the UI thread when the pane goes.
  ASSERT_TRUE(testsupport::PumpUntil([&] { return f->doc.book.blocks[0].note == u"x"; }, testsupport::kEventWait))
      << "the script never wrote to the document";
  f->pane->SetScriptText(u"// kept\n");
  f->pane->Destroy();
  EXPECT_FALSE(f->doc.ScriptBatchOpen());
  f.reset();
  PaneFixture again;
  EXPECT_EQ(again.pane->ScriptText(), u"// kept\n");
}

// A script whose tree grows too high through brackets is refused with a
// message when Run checks it and when it is analysed live, on this thread,
// instead of taking the program down.
TEST(ScriptRunnerPane, AScriptTooHighToCheckIsRefused) {
  std::u16string text = u"1";
  for (int level = 0; level < 31; ++level) {
    text = u"(" + text + u")";
    for (int i = 0; i < 999; ++i) text += u"+1";
  }
  {
    PaneFixture f;
    f.pane->SetScriptText(u"print " + text + u"\n");
    f.pane->AnalyzeLive();
    f.pane->OnButton(CScriptRunnerPane::kRun);
    EXPECT_FALSE(f.pane->Running());
    EXPECT_EQ(f.pane->LogLines(),
              std::vector<std::u16string>{
                  u"Parse error at line 1: Expression too deep (the limit is 1,000 operators one inside another)"});
  }
  fs::remove(CScriptRunnerPane::LastScriptPath());
}

TEST(ScriptRunnerPane, FindKeysAndTheFindBar) {
  PaneFixture f;
  f.pane->SetScriptText(u"let Text = 1\nprint text\nprint text\n");
  wxStyledTextCtrl* e = f.Editor();
  // Ctrl+F3 on a word finds its next occurrence and does not wrap.
  e->GotoPos(16);  // inside "text" of line 2... the word at the caret
  e->SetSelection(4, 8);  // "Text"
  EXPECT_TRUE(f.pane->HandleEditorKey(WXK_F3, true, false));
  EXPECT_EQ(f.pane->FindText(), u"Text");
  EXPECT_EQ(e->GetSelectionStart(), 19);  // "text" on line 2, case ignored
  EXPECT_TRUE(f.pane->HandleEditorKey(WXK_F3, false, false));
  EXPECT_EQ(e->GetSelectionStart(), 30);
  EXPECT_TRUE(f.pane->HandleEditorKey(WXK_F3, false, false));  // wraps to the top
  EXPECT_EQ(e->GetSelectionStart(), 4);
  EXPECT_TRUE(f.pane->HandleEditorKey(WXK_F3, false, true));  // Shift+F3 upward, wrapping at the top
  EXPECT_EQ(e->GetSelectionStart(), 30);
  EXPECT_FALSE(f.pane->HandleEditorKey('Q', false, false));

  // The bar's toggles count while it shows: match case finds "Text" only.
  e->SetSelection(4, 8);
  f.pane->OnButton(CScriptRunnerPane::kFind);
  ::ui::CScriptFindBar* bar = f.pane->FindBar();
  ASSERT_TRUE(bar->IsShown());
  EXPECT_EQ(bar->GetFindText(), u"Text");
  bar->matchCase = true;
  EXPECT_TRUE(bar->HandleKey(WXK_RETURN, false, false, true));
  EXPECT_EQ(e->GetSelectionStart(), 4);
  bar->SetFindText(u"missing");
  EXPECT_TRUE(bar->HandleKey(WXK_RETURN, false, false, true));
  EXPECT_EQ(e->GetSelectionStart(), 4);
  const fs::path artifacts = QUILLFERN_ARTIFACTS_DIR;
  EXPECT_TRUE(testsupport::WriteWindowPicture(*f.frame, artifacts / "script_pane_find_cream.png"));
  EXPECT_TRUE(bar->HandleKey(WXK_ESCAPE, false, false, true));
  EXPECT_FALSE(bar->IsShown());
}

TEST(ScriptRunnerPane, EnterIndentsTheNewLine) {
  struct Case {
    const char16_t* line;
    int indent;
  } cases[] = {{u"  // steps:  ", 4}, {u"  let x = 1", 2}, {u"if x then", 0}};
  for (const Case& c : cases) {
    PaneFixture f;
    f.pane->SetScriptText(c.line);
    wxStyledTextCtrl* e = f.Editor();
    e->DocumentEnd();
    e->NewLine();
    wxStyledTextEvent added(wxEVT_STC_CHARADDED, e->GetId());
    added.SetKey('\n');
    added.SetEventObject(e);
    e->ProcessWindowEvent(added);
    EXPECT_EQ(e->GetLineIndentation(1), c.indent) << platform::Utf16ToUtf8(c.line);
    EXPECT_EQ(e->GetCurrentPos(), e->GetLineIndentPosition(1));
  }
}

TEST(ScriptRunnerPane, DarkThemeRecoloursAndKeepsTheText) {
  PaneFixture f;
  f.pane->SetScriptText(u"// a script\nlet words = 0\nfor b in document\n  words = words + wordCount(b.text)\nnext\n"
                        u"print \"Words: \" & words");
  ASSERT_TRUE(f.RunToEnd()) << "the script never ended";
  f.pane->theme = ::ui::kThemeDarkSteel;
  f.pane->palette = ::ui::GetThemePalette(::ui::kThemeDarkSteel);
  f.pane->ApplyTheme();
  EXPECT_EQ(f.Editor()->StyleGetForeground(script::kScriptStyleKeyword), wxColour(0x56, 0x9C, 0xD6));
  EXPECT_TRUE(f.LogHas(u"Words: 3"));
  EXPECT_TRUE(f.pane->ScriptText().starts_with(u"// a script"));
  const fs::path artifacts = QUILLFERN_ARTIFACTS_DIR;
  EXPECT_TRUE(testsupport::WriteWindowPicture(*f.frame, artifacts / "script_pane_run_dark_steel.png"));
}

// With white space shown every line end (CR LF, CR or LF) shows a return
// arrow in the accent colour: a thin mark, not the editor's own filled "LF"
// box. The last line has none, and with white space hidden there are none.
TEST(ScriptRunnerPane, LineEndsShowAsAccentArrowsWithWhiteSpaceShown) {
  PaneFixture f;
  f.pane->SetScriptText(u"let a = 1\r\nprint a\rprint 2\nprint 3");
  wxStyledTextCtrl* e = f.Editor();
  const ::ui::ColorRef accent = f.pane->palette.Accent;
  const ::ui::ColorRef back = f.pane->palette.InputBack;
  ASSERT_EQ(e->GetLineCount(), 4);
  for (bool shown : {true, false, true}) {
    f.pane->SetShowInvisibles(shown);
    ASSERT_TRUE(testsupport::RepaintAndWait(*e, "the script editor"));
    if (shown) {
      const fs::path artifacts = QUILLFERN_ARTIFACTS_DIR;
      EXPECT_TRUE(testsupport::WriteWindowPicture(*f.frame, artifacts / "script_pane_line_ends_cream.png"));
    }
    for (int line = 0; line < 4; ++line) {
      const testsupport::CellPixels cell =
          testsupport::ReadEditorCell(*e, testsupport::LineEndCell(*e, line), accent, back);
      ASSERT_GT(cell.all, 0) << "line " << line;
      if (shown && line < 3) {
        EXPECT_GT(cell.mark, 4) << "no mark at the end of line " << line;
        EXPECT_LT(cell.mark * 5, cell.all) << "a filled mark at the end of line " << line;
      } else {
        EXPECT_EQ(cell.mark, 0) << "a mark at the end of line " << line << (shown ? "" : " with white space hidden");
      }
    }
  }
}

TEST(ScriptRunnerPane, AScriptAsksThroughAFormOnTheUiThread) {
  PaneFixture f;
  std::u16string title;
  std::optional<testing_support::ModalDialogGuard> dialogResponder;
  dialogResponder.emplace([&title](wxDialog& dialog) {
    auto& form = dynamic_cast<::ui::CUniversalUXInputDlg&>(dialog);
    title = form.title;
    const fs::path artifacts = QUILLFERN_ARTIFACTS_DIR;
    testsupport::WriteWindowPicture(form, artifacts / "script_form_cream.png");
    for (const auto& row : form.rows)
      if (row->id == u"name" && row->edit) row->edit->SetText(u"Ada");
    return wxID_OK;
  });
  f.pane->SetScriptText(
      u"input.begin(\"Who writes?\")\ninput.addText(\"name\", \"Name\", \"\")\n"
      u"input.addCheckbox(\"sign\", \"Sign the notes\", true)\n"
      u"if input.show() then\n  print \"Hello \" & input.getText(\"name\")\nendif");
  ASSERT_TRUE(f.RunToEnd()) << "the script never ended";
  dialogResponder.reset();
  EXPECT_EQ(title, u"Who writes?");
  EXPECT_TRUE(f.LogHas(u"Hello Ada")) << platform::Utf16ToUtf8(f.pane->LogLines().back());
  EXPECT_TRUE(f.LogHas(u"Script finished."));
}

TEST(ScriptRunnerPane, SaveAndLoadScriptFiles) {
  PaneFixture f;
  const fs::path folder = fs::temp_directory_path() / ("quillfern-scripts-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  std::vector<std::u16string> offered;
  fs::path answer = folder / "demo.bas";
  f.pane->chooseFile = [&](bool, const std::u16string& name, const fs::path&) {
    offered.push_back(name);
    return std::optional<fs::path>(answer);
  };
  f.pane->ApplyTheme();
  const std::u16string text = u"// d\u00E9mo \u2014 caf\u00E9\nprint \"h\u00E9\"\n";
  f.pane->SetScriptText(text);
  f.pane->OnButton(CScriptRunnerPane::kSave);
  f.pane->SetScriptText(u"");
  f.pane->OnButton(CScriptRunnerPane::kLoad);
  EXPECT_EQ(f.pane->ScriptText(), text);
  f.pane->OnButton(CScriptRunnerPane::kSave);
  EXPECT_EQ(offered, (std::vector<std::u16string>{u"script.bas", u"", u"demo.bas"}));
  std::vector<std::u16string> errors;
  f.pane->showError = [&](const std::u16string& message) { errors.push_back(message); };
  // A missing file, and a named pipe that would block a plain open: each is
  // refused at once.
  ASSERT_EQ(::mkfifo((folder / "pipe.bas").c_str(), 0600), 0);
  for (const char* name : {"missing.bas", "pipe.bas"}) {
    answer = folder / name;
    errors.clear();
    f.pane->OnButton(CScriptRunnerPane::kLoad);
    ASSERT_EQ(errors.size(), 1u) << name;
    EXPECT_EQ(errors[0], u"Could not open file.");
    EXPECT_EQ(f.pane->ScriptText(), text);
  }
  std::error_code ignored;
  fs::remove_all(folder, ignored);
}

// A script loaded and saved again is written back byte for byte: a
// byte-order mark before it too, though the editor does not show one.
TEST(ScriptRunnerPane, LoadThenSaveGivesTheFileBackWithItsByteOrderMark) {
  PaneFixture f;
  const fs::path folder = fs::temp_directory_path() / ("quillfern-marks-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  const auto read = [](const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  fs::path answer;
  f.pane->chooseFile = [&](bool, const std::u16string&, const fs::path&) { return std::optional<fs::path>(answer); };
  const struct {
    const char* name;
    std::string bytes;
    std::u16string shown;
  } cases[] = {
      {"with a mark", "\xEF\xBB\xBFprint \"h\xC3\xA9\"\r\nprint 2\n", u"print \"h\u00E9\"\r\nprint 2\n"},
      {"without a mark", "print \"h\xC3\xA9\"\n", u"print \"h\u00E9\"\n"},
      {"with two marks", "\xEF\xBB\xBF\xEF\xBB\xBFprint 1\n", u"\uFEFFprint 1\n"},
  };
  for (const auto& c : cases) {
    const fs::path original = folder / "original.bas";
    std::ofstream(original, std::ios::binary) << c.bytes;
    answer = original;
    f.pane->OnButton(CScriptRunnerPane::kLoad);
    EXPECT_EQ(f.pane->ScriptText(), c.shown) << c.name;
    answer = folder / "saved.bas";
    f.pane->OnButton(CScriptRunnerPane::kSave);
    EXPECT_EQ(read(folder / "saved.bas"), c.bytes) << c.name;
    answer = original;
    f.pane->OnButton(CScriptRunnerPane::kSave);
    EXPECT_EQ(read(original), c.bytes) << c.name;
  }
  // A text put in place of the loaded one is its own, without the mark.
  answer = folder / "original.bas";
  std::ofstream(answer, std::ios::binary) << "\xEF\xBB\xBFprint 1\n";
  f.pane->OnButton(CScriptRunnerPane::kLoad);
  f.pane->SetScriptText(u"print 3\n");
  answer = folder / "replaced.bas";
  f.pane->OnButton(CScriptRunnerPane::kSave);
  EXPECT_EQ(read(answer), "print 3\n");
  std::error_code ignored;
  fs::remove_all(folder, ignored);
}

// The last script is written back with the byte-order mark it was read
// with, at a Run and when the pane goes, as Save writes a loaded script.
TEST(ScriptRunnerPane, TheLastScriptKeepsItsByteOrderMark) {
  const fs::path last = CScriptRunnerPane::LastScriptPath();
  const auto read = [](const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  for (const std::string bytes : {"\xEF\xBB\xBFprint \"h\xC3\xA9\"\n", "print \"h\xC3\xA9\"\n"}) {
    std::ofstream(last, std::ios::binary) << bytes;
    {
      PaneFixture f;
      EXPECT_EQ(f.pane->ScriptText(), u"print \"h\u00E9\"\n");
      ASSERT_TRUE(f.RunToEnd());
      EXPECT_TRUE(f.LogHas(u"h\u00E9"));
      EXPECT_EQ(read(last), bytes);
    }
    EXPECT_EQ(read(last), bytes);
  }
  fs::remove(last);
}

// The last script is read when the pane is made and written when it goes:
// one in another encoding would come back with its letters replaced, so it
// is kept beside the one written, whole.
TEST(ScriptRunnerPane, ALastScriptThatIsNotUtf8IsKeptBesideTheOneWritten) {
  const fs::path last = CScriptRunnerPane::LastScriptPath();
  const fs::path kept = last.parent_path() / "last_script.unreadable.bas";
  const std::string latin1 = "print \"caf\xE9\"\n";
  std::ofstream(last, std::ios::binary) << latin1;
  {
    PaneFixture f;
    EXPECT_EQ(f.pane->ScriptText(), u"print \"caf\uFFFD\"\n");
    f.pane->SetScriptText(u"print 1\n");
  }
  const auto read = [](const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  EXPECT_EQ(read(kept), latin1);
  EXPECT_EQ(read(last), "print 1\n");
  fs::remove(kept);
  fs::remove(last);
}

// A NUL byte (what a crash can leave in a file) ends the editor's text, so a
// script holding one would be written back cut short: the last script when
// the pane goes, and a script loaded and saved again. Each is kept whole
// beside the one written first.
TEST(ScriptRunnerPane, AScriptWithANulByteIsKeptWholeBesideTheOneWritten) {
  const auto read = [](const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  const std::string withNul = std::string("print \"before\"\n", 15) + std::string(1, '\0') +
                              "print \"after the NUL, still the user's\"\n";
  const fs::path last = CScriptRunnerPane::LastScriptPath();
  std::ofstream(last, std::ios::binary) << withNul;
  {
    PaneFixture f;
    EXPECT_EQ(f.pane->ScriptText(), u"print \"before\"\n");
  }
  EXPECT_EQ(read(last.parent_path() / "last_script.earlier.bas"), withNul);
  EXPECT_EQ(read(last), "print \"before\"\n");
  fs::remove(last.parent_path() / "last_script.earlier.bas");
  fs::remove(last);

  PaneFixture f;
  const fs::path folder = fs::temp_directory_path() / ("quillfern-nul-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  const fs::path script = folder / "demo.bas";
  std::ofstream(script, std::ios::binary) << withNul;
  f.pane->chooseFile = [&](bool, const std::u16string&, const fs::path&) { return std::optional<fs::path>(script); };
  std::vector<std::u16string> errors;
  f.pane->showError = [&](const std::u16string& message) { errors.push_back(message); };
  f.pane->OnButton(CScriptRunnerPane::kLoad);
  f.pane->OnButton(CScriptRunnerPane::kSave);
  EXPECT_TRUE(errors.empty());
  EXPECT_EQ(read(folder / "demo.earlier.bas"), withNul);
  EXPECT_EQ(read(script), "print \"before\"\n");
  // Saved again, nothing more is kept: the file now holds what the editor does.
  f.pane->OnButton(CScriptRunnerPane::kSave);
  size_t files = 0;
  for (const auto& entry : fs::directory_iterator(folder)) files += entry.is_regular_file() ? 1 : 0;
  EXPECT_EQ(files, 2u);
  std::error_code ignored;
  fs::remove_all(folder, ignored);
}

}  // namespace
