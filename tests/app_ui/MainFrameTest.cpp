// The main window driven as a writer would: New, typing, Save As, Open; the
// tab shortcuts; the autosave timer; the welcome document on a first run;
// pictures of the window in a light and a dark theme.
#include "app/ui/MainFrame.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <gtk/gtk.h>
#include <pango/pangocairo.h>
#include <wx/filedlg.h>
#include <wx/image.h>
#include <wx/menu.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <iterator>
#include <optional>

#include "agents/AgentRecipe.h"
#include "app/WriteThroughSettings.h"
#include "app/ui/AgentRecipePane.h"
#include "app/ui/ChapterOutlinePanel.h"
#include "app/ui/CommandIds.h"
#include "app/ui/FileDialogs.h"
#include "app/ui/MainView.h"
#include "app/ui/QuillfernApp.h"
#include "app/ui/ThemedStatusBar.h"
#include "assistant/ui/RightPane.h"
#include "blockview/ui/BlockPane.h"
#include "ui/ThemedScintillaCtrl.h"
#include "document/DocumentLifecycle.h"
#include "drawing/DrawingTextServices.h"
#include "language/SpellChecker.h"
#include "platform/Archive.h"
#include "platform/AtomicFile.h"
#include "platform/Dpi.h"
#include "platform/KeptFiles.h"
#include "platform/Log.h"
#include "platform/SettingsStore.h"
#include "platform/TextConvert.h"
#include "platform/ui/DesktopSettings.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/WxText.h"
#include "tests/app_ui/ProgressTitles.h"
#include "ui/ThemedButtonCtrl.h"
#include "tests/app_ui/ShellFixtures.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/LockHoldingProcess.h"
#include "tests/support/WindowPictures.h"
#include "tests/support/EventLoopWaits.h"
#include "tests/support/ShippedFontFiles.h"
#include "tests/support/WxTestSupport.h"
#include "typeset/ShippedFonts.h"
#include "ui/ToolbarHostWnd.h"

using namespace appui;
using testsupport::Responders;
using testsupport::ScratchHome;
namespace fs = std::filesystem;

namespace {

void Close(CMainFrame* frame) {
  frame->Hide();
  frame->Destroy();
  wxTheApp->ProcessPendingEvents();
}

std::u16string EditorText(CMainFrame* frame) { return platform::ui::FromWx(frame->View()->RightPane()->Prose()->editor->GetText()); }

void Type(CMainFrame* frame, const std::string& text) {
  wxStyledTextCtrl* editor = frame->View()->RightPane()->Prose()->editor;
  editor->GotoPos(editor->GetLength());
  editor->AddText(wxString::FromUTF8(text));
  // Typing reaches the document 150 ms after the last keystroke: wait until
  // a block holds what the editor shows.
  const std::u16string shown = EditorText(frame);
  const bool arrived = testsupport::PumpUntil([&] {
    for (const BookBlock& block : frame->Doc().book.blocks) {
      const BlockVersion* live = block.LiveVersion();
      if (live && live->text.str() == shown) return true;
    }
    return false;
  }, testsupport::kEventWait);
  EXPECT_TRUE(arrived) << "the typing never reached a block: " << text;
}

TEST(MainFrameTest, NewTypeSaveAsAndOpenAgain) {
  ScratchHome home;
  Responders responders;
  auto* frame = new CMainFrame(*home.settings);
  frame->Show();
  EXPECT_EQ(frame->GetTitle(), "Untitled - Quillfern");
  Type(frame, "It was a dark and stormy night.");
  EXPECT_TRUE(frame->Doc().IsModified());
  EXPECT_EQ(frame->Doc().book.CountLiveWords(), 7u);
  frame->UpdateWordCount();
  EXPECT_EQ(frame->StatusBarWnd()->PaneText(1), u"7 words");

  const fs::path file = home.Path() / "Stories" / "night.qfk";
  fs::create_directories(file.parent_path());
  responders.paths = {home.Path() / "Stories" / "night"};  // the extension is added
  ASSERT_TRUE(frame->SaveDocumentAs());
  EXPECT_TRUE(fs::exists(file));
  EXPECT_FALSE(frame->Doc().IsModified());
  EXPECT_EQ(frame->GetTitle(), "night.qfk - Quillfern");
  ASSERT_EQ(frame->RecentFiles().Paths().size(), 1u);
  EXPECT_EQ(frame->RecentFiles().Paths()[0], file);
  EXPECT_EQ(home.settings->GetString(u"FileDialogs", u"DocumentFolder", u""), platform::ui::FromWx(file.parent_path().string()));

  // New with unsaved typing asks first; No drops it.
  Type(frame, " More.");
  responders.answers = {platform::ui::MessageAnswer::kNo};
  ASSERT_TRUE(frame->NewDocument());
  ASSERT_EQ(responders.asked.size(), 1u);
  EXPECT_EQ(responders.asked[0], u"Save changes to night.qfk?");
  EXPECT_EQ(EditorText(frame), u"");
  EXPECT_EQ(frame->GetTitle(), "Untitled - Quillfern");

  responders.paths = {file};
  ASSERT_TRUE(frame->OpenWithDialog());
  EXPECT_EQ(responders.dialogs.back().folder, file.parent_path());
  EXPECT_EQ(EditorText(frame), u"It was a dark and stormy night.");
  EXPECT_EQ(frame->GetTitle(), "night.qfk - Quillfern");
  // The settings reached the file at once.
  platform::SettingsStore reread(home.settings->Path());
  // (the frame was given the store itself here, so write it as the program's
  // write-through wrapper would)
  home.settings->Flush();
  ASSERT_TRUE(reread.Load());
  EXPECT_EQ(reread.GetString(u"Recent File List", u"File1", u""), platform::ui::FromWx(file.string()));
  Close(frame);
}

// What the message pane said was about the book before: New and Open start
// with an empty pane, also when the text was still waiting to show again.
TEST(MainFrameTest, NewAndOpenEmptyTheMessagePane) {
  ScratchHome home;
  Responders responders;
  auto* frame = new CMainFrame(*home.settings);
  frame->Show();
  const fs::path file = home.Path() / "night.qfk";
  responders.paths = {file};
  Type(frame, "Night.");
  ASSERT_TRUE(frame->SaveDocumentAs());
  for (const bool open : {false, true}) {
    SCOPED_TRACE(open ? "Open" : "New");
    frame->ShowStatus(u"Chapter numbering: Chapter One, as the imported chapters are numbered in words.");
    ASSERT_FALSE(frame->StatusBarWnd()->PaneText(0).empty());
    ASSERT_TRUE(open ? frame->OpenDocument(file) : frame->NewDocument());
    EXPECT_EQ(frame->StatusBarWnd()->PaneText(0), u"");
    wxTheApp->ProcessPendingEvents();
    EXPECT_EQ(frame->StatusBarWnd()->PaneText(0), u"");
  }
  Close(frame);
}

std::string FileBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Fails every rename, so no copy can be kept beside a file.
struct RefusingRenameOps {
  static int Rename(const char*, const char*) { return errno = EACCES, -1; }
  static const platform::AtomicFileOps& Ops() {
    static const platform::AtomicFileOps ops{platform::SystemFileOps().write, platform::SystemFileOps().fsync, &Rename};
    return ops;
  }
};

// No copy can be kept beside a file while it lives.
struct KeptCopiesFail {
  KeptCopiesFail() { platform::SetKeptCopyOps(&RefusingRenameOps::Ops()); }
  ~KeptCopiesFail() { platform::SetKeptCopyOps(nullptr); }
  KeptCopiesFail(const KeptCopiesFail&) = delete;
  KeptCopiesFail& operator=(const KeptCopiesFail&) = delete;
};

// A book file whose one block, selected, holds `text`.
std::string BookBytes(const std::u16string& text) {
  CBrindlecastDoc doc;
  doc.book.blocks.push_back(doc.NewTextBlock(text, {}));
  doc.book.selectedBlockId = doc.book.blocks.back().id;
  auto archive = platform::Archive::ForStoring();
  doc.Serialize(archive);
  return std::string(archive.Buffer().begin(), archive.Buffer().end());
}

// The live text of every block of the book file at `file`, run together.
std::u16string TextOf(const fs::path& file) {
  CBrindlecastDoc doc;
  auto archive = platform::Archive::ForLoadingFile(file, std::size_t{1} << 24);
  doc.Serialize(archive);
  std::u16string text;
  for (const BookBlock& block : doc.book.blocks) {
    if (const BlockVersion* live = block.LiveVersion()) text += live->text.str();
  }
  return text;
}

// Waits until the status line's message holds `text`.
bool StatusLineSays(CMainFrame* frame, std::u16string_view text) {
  return testsupport::PumpUntil(
      [&] { return frame->StatusBarWnd()->PaneText(0).find(text) != std::u16string::npos; }, testsupport::kEventWait);
}

// How many of the message boxes shown held `text`.
std::size_t CountAsked(const Responders& responders, std::u16string_view text) {
  return static_cast<std::size_t>(std::count_if(responders.asked.begin(), responders.asked.end(),
                                                [&](const std::u16string& asked) { return asked.find(text) != std::u16string::npos; }));
}

// A book "Stories/night.qfk" as last saved, and `bytes` a session left
// under its autosave name (the untitled one for `untitled`) five minutes
// after it; both from before this session, so that a save makes the book
// newer. The spare that autosaves take while the backup is held is named.
struct LeftBackup {
  fs::path book;
  fs::path autosave;
  fs::path spare;
};
LeftBackup LeaveBackup(const ScratchHome& home, bool untitled, const std::string& bytes) {
  LeftBackup left;
  left.book = home.Path() / "Stories" / "night.qfk";
  fs::create_directories(left.book.parent_path());
  std::ofstream(left.book, std::ios::binary) << BookBytes(u"As last saved.");
  left.autosave = untitled ? document::GetUntitledAutosavePath() : document::PathWithSuffix(left.book, ".autosave");
  std::ofstream(left.autosave, std::ios::binary) << bytes;
  const auto start = fs::file_time_type::clock::now();
  fs::last_write_time(left.book, start - std::chrono::minutes(10));
  fs::last_write_time(left.autosave, start - std::chrono::minutes(5));
  left.spare = left.autosave.parent_path() / (left.autosave.stem().string() + ".spare.autosave");
  return left;
}

// A main window that is closed, as by its close button with the book's
// changes dropped, when it leaves its scope, also after a failed assertion
// (a window left open would outlive the settings it reads).
class MainWindow {
 public:
  explicit MainWindow(CMainFrame* frame) : frame_(frame) {}
  ~MainWindow() {
    if (frame_) Close();
  }
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;
  CMainFrame* operator->() const { return frame_; }
  operator CMainFrame*() const { return frame_; }
  // Closes it and waits until it is gone; false when it never went.
  bool Close() {
    frame_->Close(true);
    return testsupport::PumpUntil([&] { return !frame_; }, testsupport::kEventWait);
  }

 private:
  wxWeakRef<CMainFrame> frame_;
};

// Two windows on one book: the second saves first. Save in the first asks
// before writing over that, and the second's work stays on disk unless the
// answer is Yes.
TEST(MainFrameTest, SaveAsksBeforeWritingOverAFileChangedOnDisk) {
  ScratchHome home;
  Responders responders;
  const fs::path file = home.Path() / "Stories" / "book.qfk";
  fs::create_directories(file.parent_path());
  auto* first = new CMainFrame(*home.settings);
  first->Show();
  Type(first, "The first draft.");
  responders.paths = {file};
  ASSERT_TRUE(first->SaveDocumentAs());
  auto* second = new CMainFrame(*home.settings);
  second->Show();
  responders.paths = {file};
  ASSERT_TRUE(second->OpenWithDialog());
  Type(second, " Edited in the second window.");
  ASSERT_TRUE(second->SaveDocument());
  EXPECT_TRUE(responders.asked.empty()) << "a window saving its own file asks nothing";
  const std::string theirs = FileBytes(file);

  Type(first, " Edited in the first window.");
  responders.answers = {platform::ui::MessageAnswer::kCancel};
  EXPECT_FALSE(first->SaveDocument());
  ASSERT_EQ(responders.boxes.size(), 1u);
  EXPECT_TRUE(responders.asked[0].starts_with(u"\"book.qfk\" has changed on disk since this document was opened or "
                                              u"last saved"))
      << platform::Utf16ToUtf8(responders.asked[0]);
  EXPECT_EQ(responders.boxes[0].buttons, platform::ui::MessageButtons::kYesNoCancel);
  EXPECT_EQ(responders.boxes[0].icon, platform::ui::MessageIcon::kWarning);
  EXPECT_EQ(FileBytes(file), theirs);
  EXPECT_TRUE(first->Doc().IsModified());

  // No: this window's book goes under another name, theirs stays, and so
  // does no autosave of this window's text beside theirs.
  const fs::path autosave = file.parent_path() / "book.qfk.autosave";
  ASSERT_TRUE(first->TickAutosave());
  ASSERT_TRUE(fs::exists(autosave));
  const fs::path mine = file.parent_path() / "book (first window).qfk";
  responders.answers = {platform::ui::MessageAnswer::kNo};
  responders.paths = {mine};
  EXPECT_TRUE(first->SaveDocument());
  EXPECT_EQ(FileBytes(file), theirs);
  EXPECT_TRUE(fs::exists(mine));
  EXPECT_EQ(first->GetTitle(), "book (first window).qfk - Quillfern");
  EXPECT_FALSE(fs::exists(autosave));

  // Yes: the file changed again (another program wrote it), and the second
  // window writes over it as asked.
  fs::copy_file(mine, file, fs::copy_options::overwrite_existing);
  const std::string copied = FileBytes(file);
  Type(second, " And once more.");
  responders.asked.clear();
  responders.answers = {platform::ui::MessageAnswer::kYes};
  EXPECT_TRUE(second->SaveDocument());
  EXPECT_EQ(responders.asked.size(), 1u);
  EXPECT_NE(FileBytes(file), copied);
  EXPECT_FALSE(second->Doc().IsModified());
  Close(second);
  Close(first);
}

TEST(MainFrameTest, ToolbarIs36PixelsHighAt96DpiAnd54At144) {
  ScratchHome home;
  for (const auto& [dpi, height] : {std::pair{96, 36}, std::pair{144, 54}}) {
    platform::SetDpiSource([dpi = dpi] { return dpi; });
    auto* frame = new CMainFrame(*home.settings);
    frame->Show();
    frame->Layout();
    EXPECT_EQ(frame->ToolbarPixelHeight(), height);
    EXPECT_EQ(frame->Toolbar()->GetSize().y, height);
    const auto& first = frame->Toolbar()->Items().front();
    EXPECT_EQ(first.rect.Height(), dpi == 96 ? 26 : 39);
    Close(frame);
  }
  platform::SetDpiSource({});
}

TEST(MainFrameTest, DictionaryFromAnyFolderIsCopiedAndStored) {
  ScratchHome home;
  Responders responders;
  auto* frame = new CMainFrame(*home.settings);
  const fs::path downloads = home.Path() / "Downloads";
  fs::create_directories(downloads);
  std::ofstream(downloads / "fr_FR.dic") << "1\nmaison\n";
  std::ofstream(downloads / "lonely.dic") << "1\nword\n";
  std::ofstream(downloads / "fr_FR.aff") << "SET UTF-8\n";
  responders.paths = {downloads / "lonely.dic", downloads / "fr_FR.dic"};
  EXPECT_FALSE(frame->SelectDictionary());
  ASSERT_EQ(responders.asked.size(), 1u);
  EXPECT_EQ(responders.asked[0], u"No matching .aff file found next to the selected .dic file.");
  EXPECT_EQ(home.settings->GetString(u"Spell", u"DictDic", u"unset"), u"unset");
  EXPECT_TRUE(frame->SelectDictionary());
  EXPECT_EQ(responders.dialogs.back().title, u"Select Spell-Check Dictionary");
  EXPECT_EQ(home.settings->GetString(u"Spell", u"DictDic", u""), u"fr_FR.dic");
  EXPECT_EQ(home.settings->GetString(u"Spell", u"DictAff", u""), u"fr_FR.aff");
  EXPECT_TRUE(fs::exists(home.Path() / "Documents" / "Quillfern" / "dictionaries" / "fr_FR.aff"));
  Close(frame);
}

// A book names the prompt-flow settings file the program reads and writes
// back at its end. Only the name of a JSON file in the settings folder is
// followed: a path that leads elsewhere (to the server list, to the user's
// notes), or a file of the user's there that is no JSON file (a script,
// notes), is logged and the default file is read and written in its place.
TEST(MainFrameTest, ABookCannotNameWhereItsPromptFlowSettingsAreWritten) {
  struct Case {
    const char* name;
    std::string target;  // under the home folder
    std::string named;   // as the book names it; empty: the target's absolute path
    bool followed;
    std::string mine = R"({"systemPrompt": "The user's own file."})";  // the target's bytes
  };
  const Case cases[] = {
      {"up to the server list", "Documents/Quillfern/llm_server_list.json", "../llm_server_list.json", false},
      {"up into the user's notes", "Notes/my_notes.txt", "../../../Notes/my_notes.txt", false},
      {"an absolute path", "Notes/my_notes.txt", "", false},
      {"a subfolder", "Documents/Quillfern/settings/sub/flow.json", "sub/flow.json", false},
      {"a script in the settings folder", "Documents/Quillfern/settings/last_script.bas", "last_script.bas", false,
       "PRINT \"Hello\"\n"},
      {"notes in the settings folder", "Documents/Quillfern/settings/my_notes.txt", "my_notes.txt", false,
       "Ideas for chapter two.\n"},
      {"JSON settings in a file without the extension", "Documents/Quillfern/settings/book_flow",
       "book_flow", false},
      {"an extension in capitals", "Documents/Quillfern/settings/book_flow.JSON", "book_flow.JSON", false},
      {"a file name", "Documents/Quillfern/settings/book_flow.json", "book_flow.json", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchHome home;
    Responders responders;
    const fs::path target = home.Path() / c.target;
    const std::string& mine = c.mine;
    fs::create_directories(target.parent_path());
    std::ofstream(target, std::ios::binary) << mine;
    const fs::path book = home.Path() / "Stories" / "night.qfk";
    fs::create_directories(book.parent_path());
    {
      CBrindlecastDoc doc;
      doc.book.blocks.push_back(doc.NewTextBlock(u"Chapter one.", {}));
      doc.book.promptFlowFile = platform::Utf8ToUtf16(c.named.empty() ? target.string() : c.named);
      auto archive = platform::Archive::ForStoring();
      doc.Serialize(archive);
      std::ofstream(book, std::ios::binary).write(reinterpret_cast<const char*>(archive.Buffer().data()),
                                                  static_cast<std::streamsize>(archive.Buffer().size()));
    }
    std::vector<std::string> logged;
    const auto previous = platform::SetLogSink([&](std::string_view line) { logged.emplace_back(line); });
    wxWeakRef<CMainFrame> frame = new CMainFrame(*home.settings);
    frame->Show();
    ASSERT_TRUE(frame->OpenDocument(book));
    EXPECT_EQ(frame->Prompts().flow.systemPrompt == u"The user's own file.", c.followed);
    frame->Prompts().flow.systemPrompt = u"Changed while running.";
    frame->Close(true);
    ASSERT_TRUE(testsupport::PumpUntil([&] { return !frame; }, testsupport::kEventWait)) << "the window never closed";
    platform::SetLogSink(previous);
    std::ifstream in(target, std::ios::binary);
    const std::string after(std::istreambuf_iterator<char>(in), {});
    const fs::path defaultFile = home.Path() / "Documents" / "Quillfern" / "settings" / "default_prompt_flow_settings.json";
    std::ifstream inDefault(defaultFile, std::ios::binary);
    const std::string written(std::istreambuf_iterator<char>(inDefault), {});
    const auto saidOnce = std::count_if(logged.begin(), logged.end(), [&](const std::string& line) {
      return line.find("not the name of a \".json\" file in the settings folder") != std::string::npos;
    });
    if (c.followed) {
      EXPECT_NE(after.find("Changed while running."), std::string::npos);
      EXPECT_EQ(saidOnce, 0);
    } else {
      EXPECT_EQ(after, mine) << "written over";
      EXPECT_NE(written.find("Changed while running."), std::string::npos);
      EXPECT_EQ(saidOnce, 1);
      // Nothing was kept beside it: it was never in the way.
      for (const char* word : {".earlier", ".unreadable"}) {
        EXPECT_FALSE(fs::exists(target.parent_path() / (target.stem().string() + word + target.extension().string())));
      }
    }
  }
}

// A dictionary of the same name as one in the user's dictionaries folder
// (where words the user added live) replaces it only after a question whose
// No keeps it and changes nothing; the same bytes ask nothing.
TEST(MainFrameTest, ChoosingADictionaryAsksBeforeReplacingTheUsersOwn) {
  ScratchHome home;
  Responders responders;
  auto* frame = new CMainFrame(*home.settings);
  const fs::path downloads = home.Path() / "Downloads";
  const fs::path user = home.Path() / "Documents" / "Quillfern" / "dictionaries";
  fs::create_directories(downloads);
  fs::create_directories(user);
  const auto write = [](const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; };
  const auto read = [](const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  const std::string mine = "3\nhouse\ntree\nQuillfernish\n";
  write(user / "en_US.dic", mine);
  write(user / "en_US.aff", "SET UTF-8\n");
  write(downloads / "en_US.dic", "2\nhouse\ntree\n");
  write(downloads / "en_US.aff", "SET UTF-8\n");

  responders.paths = {downloads / "en_US.dic"};
  EXPECT_FALSE(frame->SelectDictionary());
  ASSERT_EQ(responders.boxes.size(), 1u);
  EXPECT_EQ(responders.boxes[0].text,
            u"Your dictionaries folder already holds a different \"en_US.dic\".\n\nReplace it with the chosen "
            u"dictionary? No keeps it and leaves the spelling dictionary as it was.");
  EXPECT_EQ(responders.boxes[0].buttons, platform::ui::MessageButtons::kYesNo);
  EXPECT_EQ(responders.boxes[0].icon, platform::ui::MessageIcon::kWarning);
  EXPECT_EQ(responders.boxes[0].defaultButton, 1) << "No is the default";
  EXPECT_EQ(read(user / "en_US.dic"), mine);
  EXPECT_EQ(home.settings->GetString(u"Spell", u"DictDic", u"unset"), u"unset");

  responders.paths = {downloads / "en_US.dic"};
  responders.answers = {platform::ui::MessageAnswer::kYes};
  EXPECT_TRUE(frame->SelectDictionary());
  EXPECT_EQ(responders.boxes.size(), 2u);
  EXPECT_EQ(read(user / "en_US.dic"), "2\nhouse\ntree\n");
  EXPECT_EQ(home.settings->GetString(u"Spell", u"DictDic", u""), u"en_US.dic");

  // The same pair again: nothing to lose, nothing asked.
  responders.paths = {downloads / "en_US.dic"};
  EXPECT_TRUE(frame->SelectDictionary());
  EXPECT_EQ(responders.boxes.size(), 2u);
  Close(frame);
}

TEST(MainFrameTest, UndoAfterTypingPutsTheTextBack) {
  ScratchHome home;
  Responders responders;
  auto* frame = new CMainFrame(*home.settings);
  frame->Show();
  Type(frame, "First draft");
  wxCommandEvent undo(wxEVT_MENU, kCmdEditUndo);
  frame->ProcessWindowEvent(undo);
  EXPECT_EQ(EditorText(frame), u"");
  Close(frame);
}

// Start-up options whose program folder holds the factory content the
// build made, as the installed program's folder does.
StartupOptions ProgramBesideFactory(const ScratchHome& home) {
  StartupOptions options;
  options.executableFolder = home.Path() / "program";
  fs::create_directories(options.executableFolder);
  fs::create_directory_symlink(QUILLFERN_FACTORY_DIR, options.executableFolder / "factory");
  return options;
}

// Chooses the menu item of `command`, as a click on it would.
void Menu(CMainFrame* frame, int command) {
  wxCommandEvent event(wxEVT_MENU, MenuId(command));
  event.SetEventObject(frame);
  frame->ProcessWindowEvent(event);
}

// What the menu item of `command` shows after the frame's update pass.
struct MenuState {
  bool enabled;
  bool checked;
};
MenuState QueryMenu(CMainFrame* frame, int command) {
  wxUpdateUIEvent query(MenuId(command));
  query.SetEventObject(frame);
  frame->ProcessWindowEvent(query);
  return {!query.GetSetEnabled() || query.GetEnabled(), query.GetChecked()};
}

// The title bar marks unsaved changes, and Undo and Redo are enabled only
// when they have something to apply.
TEST(MainFrameTest, TitleMarksChangesAndUndoRedoFollowTheHistory) {
  ScratchHome home;
  Responders responders;
  auto* frame = new CMainFrame(*home.settings);
  frame->Show();
  EXPECT_FALSE(QueryMenu(frame, kCmdEditUndo).enabled);
  EXPECT_FALSE(QueryMenu(frame, kCmdEditRedo).enabled);
  Type(frame, "A line");
  frame->UpdateTitle();
  EXPECT_EQ(frame->GetTitle(), "*Untitled - Quillfern");
  EXPECT_TRUE(QueryMenu(frame, kCmdEditUndo).enabled);
  EXPECT_FALSE(QueryMenu(frame, kCmdEditRedo).enabled);
  Menu(frame, kCmdEditUndo);
  EXPECT_FALSE(QueryMenu(frame, kCmdEditUndo).enabled);
  EXPECT_TRUE(QueryMenu(frame, kCmdEditRedo).enabled);
  Menu(frame, kCmdEditRedo);
  EXPECT_EQ(EditorText(frame), u"A line");
  EXPECT_TRUE(QueryMenu(frame, kCmdEditUndo).enabled);
  EXPECT_FALSE(QueryMenu(frame, kCmdEditRedo).enabled);
  responders.paths = {home.Path() / "line.qfk"};
  ASSERT_TRUE(frame->SaveDocumentAs());
  EXPECT_EQ(frame->GetTitle(), "line.qfk - Quillfern");
  Close(frame);
}

// Opening an entry of the recent-file list reorders the list the entry lives
// in; both sequences a writer meets first run clean under the sanitizers.
TEST(MainFrameTest, RecentFilesOpenFromTheFileMenu) {
  ScratchHome home;
  Responders responders;
  StartupOptions options = ProgramBesideFactory(home);
  CMainFrame* frame = StartMainWindow(*home.settings, options);
  ASSERT_NE(frame, nullptr);
  const fs::path welcome = frame->Doc().pathName;
  ASSERT_EQ(frame->RecentFiles().Paths(), std::vector<fs::path>{welcome});
  auto label = [&](int entry) {
    wxMenuItem* item = frame->GetMenuBar()->FindItem(MenuId(kCmdFileMru1 + entry));
    return item ? platform::ui::Utf8FromWx(item->GetItemLabel()) : std::string("(none)");
  };
  EXPECT_EQ(label(0), "&1 welcome.qfk");

  // First start, New, then the one entry.
  ASSERT_TRUE(frame->NewDocument());
  Menu(frame, kCmdFileMru1);
  EXPECT_EQ(frame->GetTitle(), "welcome.qfk - Quillfern");
  EXPECT_EQ(frame->RecentFiles().Paths(), std::vector<fs::path>{welcome});

  // New, typing, Save As, then the second entry.
  ASSERT_TRUE(frame->NewDocument());
  Type(frame, "Another book.");
  const fs::path other = home.Path() / "other.qfk";
  responders.paths = {other};
  ASSERT_TRUE(frame->SaveDocumentAs());
  EXPECT_EQ(label(1), "&2 welcome.qfk");
  Menu(frame, kCmdFileMru1 + 1);
  EXPECT_EQ(frame->GetTitle(), "welcome.qfk - Quillfern");
  EXPECT_EQ(frame->RecentFiles().Paths(), (std::vector<fs::path>{welcome, other}));
  EXPECT_EQ(label(0), "&1 welcome.qfk");
  EXPECT_EQ(label(1), "&2 other.qfk");
  Close(frame);
}

// A document named on the command line that cannot be opened (a damaged
// file opened from the file manager) is reported, and start-up ends there
// instead of leaving an empty window.
TEST(MainFrameTest, ADocumentOnTheCommandLineThatDoesNotOpenEndsStartUp) {
  ScratchHome home;
  Responders responders;
  StartupOptions options = ProgramBesideFactory(home);
  const fs::path damaged = home.Path() / "damaged.qfk";
  std::ofstream(damaged, std::ios::binary) << "not a Quillfern book at all";
  options.documentPath = damaged;
  EXPECT_EQ(StartMainWindow(*home.settings, options), nullptr);
  EXPECT_EQ(responders.asked.size(), 1u) << "the reason is told once";
  const auto noWindowLeft = [] { return wxTopLevelWindows.IsEmpty(); };
  EXPECT_TRUE(testsupport::PumpUntil(noWindowLeft, testsupport::kEventWait)) << "a window stayed after start-up ended";
}

// Start-up makes the text services of picture drawings, and a book font that
// falls back for want of its file is named once in the status bar.
TEST(MainFrameTest, StartUpInstallsDrawingTextAndTellsOfAMissingBookFont) {
  ScratchHome home;
  Responders responders;
  typeset::SetShippedFontsFolder(home.Path() / "no-fonts");
  StartupOptions options;
  options.executableFolder = home.Path() / "program";
  CMainFrame* frame = StartMainWindow(*home.settings, options);
  ASSERT_NE(frame, nullptr);
  EXPECT_NE(textlib::ActiveMetricsProvider(), nullptr);
  EXPECT_NE(textlib::ActiveGlyphPathProvider(), nullptr);
  Type(frame, "Words in the book font.");
  const auto told = [&] {
    return frame->StatusBarWnd()->PaneText(0).find(u"is missing from") != std::u16string::npos;
  };
  EXPECT_TRUE(testsupport::PumpUntil(told, testsupport::kEventWait))
      << "the status line never named the missing font: " << platform::Utf16ToUtf8(frame->StatusBarWnd()->PaneText(0));
  EXPECT_NE(frame->StatusBarWnd()->PaneText(0).find(u"bash scripts/setup.sh"), std::u16string::npos);
  Close(frame);
}

// The user's files the program reads at start and writes at its end: a
// prompt library and prompt-flow settings that do not parse or that name a
// member twice (the reader takes the last), and a recipes file of three
// recipes or with a step that names a member twice, are each kept beside the
// file the program writes, and the status line says so once, at start.
TEST(MainFrameTest, FilesNotReadWholeAreKeptBesideThoseWrittenAtTheEnd) {
  struct Case {
    const char* name;
    std::string library;
    std::string flow;
    std::string recipes;
    const char* libraryKept;
    const char* flowKept;
    const char* libraryWritten;  // found in the library written at the end
    const char* flowWritten;     // found in the settings written at the end
  };
  const Case cases[] = {
      {"not parsed", R"({"items": [{"name": "Tighten", "prompt": "Tighten: {current_variation}"})",
       R"({"systemPrompt": "Mine", "rewritePrompt": "Again: {current_variation}")",
       R"({"currentRecipeId": "b", "recipes": [{"id": "a", "name": "A", "steps": []},)"
       R"({"id": "b", "name": "B", "steps": []}, {"id": "c", "name": "C", "steps": []}]})",
       "prompt_library.unreadable.json", "default_prompt_flow_settings.unreadable.json", "Rewrite more clearly",
       "You are an experienced writer and editor."},
      {"a member named twice",
       R"({"items": [{"name": "A", "prompt": "a"}, {"name": "B", "prompt": "b"}], "items": [{"name": "C", "prompt": "c"}]})",
       R"({"systemPrompt": "My FIRST system prompt, written by hand.", "systemPrompt": "My second system prompt.", )"
       R"("summaryCountLimit": 4})",
       R"({"currentRecipeId": "b", "recipes": [{"id": "b", "name": "B", "steps": [{"type": "Note", "text": "mine", )"
       R"("text": "later"}]}]})",
       "prompt_library.earlier.json", "default_prompt_flow_settings.earlier.json", "\"name\": \"C\"",
       "My second system prompt."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchHome home;
    Responders responders;
    const fs::path data = home.Path() / "Documents" / "Quillfern";
    const auto write = [](const fs::path& path, const std::string& bytes) {
      fs::create_directories(path.parent_path());
      std::ofstream(path, std::ios::binary) << bytes;
    };
    write(data / "prompt_library.json", c.library);
    write(data / "settings" / "default_prompt_flow_settings.json", c.flow);
    write(data / "recipes" / "quillfern_agent_recipe.json", c.recipes);
    platform::TakeKeptFileNotices();
    wxWeakRef<CMainFrame> frame = new CMainFrame(*home.settings);
    frame->Show();
    const auto told = [&] {
      const std::u16string text = frame->StatusBarWnd()->PaneText(0);
      return text.find(platform::Utf8ToUtf16(c.libraryKept)) != std::u16string::npos &&
             text.find(platform::Utf8ToUtf16(c.flowKept)) != std::u16string::npos &&
             text.find(u"quillfern_agent_recipe.earlier.json") != std::u16string::npos;
    };
    EXPECT_TRUE(testsupport::PumpUntil(told, testsupport::kEventWait))
        << "the status line never named the kept files: " << platform::Utf16ToUtf8(frame->StatusBarWnd()->PaneText(0));
    EXPECT_EQ(frame->View()->AgentPane()->CurrentRecipe()->id, u"b");

    frame->Close(true);
    ASSERT_TRUE(testsupport::PumpUntil([&] { return !frame; }, testsupport::kEventWait)) << "the window never closed";
    const auto read = [](const fs::path& path) {
      std::ifstream in(path, std::ios::binary);
      return std::string(std::istreambuf_iterator<char>(in), {});
    };
    EXPECT_EQ(read(data / c.libraryKept), c.library);
    EXPECT_EQ(read(data / "settings" / c.flowKept), c.flow);
    EXPECT_EQ(read(data / "recipes" / "quillfern_agent_recipe.earlier.json"), c.recipes);
    // The program's own files are in their places, as their formats have them.
    EXPECT_NE(read(data / "prompt_library.json").find(c.libraryWritten), std::string::npos);
    const std::string flowWritten = read(data / "settings" / "default_prompt_flow_settings.json");
    EXPECT_NE(flowWritten.find("followingTextIntro"), std::string::npos);
    EXPECT_NE(flowWritten.find(c.flowWritten), std::string::npos);
    agents::AgentRecipeCollection written;
    ASSERT_TRUE(agents::LoadAgentRecipes(written, data / "recipes" / "quillfern_agent_recipe.json"));
    ASSERT_EQ(written.recipes.size(), 1u);
    EXPECT_EQ(written.currentRecipeId, u"b");
    EXPECT_EQ(platform::TakeKeptFileNotices(), u"");  // nothing more was kept at the end
  }
}

// The family Pango lays "family" text out with in the program's windows.
std::string WindowTextFamily(const char* family) {
  PangoFontMap* fonts = pango_cairo_font_map_get_default();
  PangoContext* context = pango_font_map_create_context(fonts);
  PangoFontDescription* asked = pango_font_description_new();
  pango_font_description_set_family(asked, family);
  pango_font_description_set_size(asked, 12 * PANGO_SCALE);
  std::string found;
  if (PangoFont* font = pango_font_map_load_font(fonts, context, asked)) {
    PangoFontDescription* described = pango_font_describe(font);
    if (const char* name = pango_font_description_get_family(described)) found = name;
    pango_font_description_free(described);
    g_object_unref(font);
  }
  pango_font_description_free(asked);
  g_object_unref(context);
  return found;
}

// Start-up adds the shipped book faces for window text before the first
// window, so a face that is not installed is drawn as itself by name.
TEST(MainFrameTest, StartUpAddsTheShippedFontsForWindowText) {
  SKIP_WITHOUT_SHIPPED_FONTS("Cinzel-Regular.ttf", "Marcellus-Regular.ttf");
  ScratchHome home;
  Responders responders;
  typeset::SetShippedFontsFolder(testing_support::ShippedFontsSourceFolder());
  StartupOptions options;
  options.executableFolder = home.Path() / "program";
  CMainFrame* frame = StartMainWindow(*home.settings, options);
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(WindowTextFamily("Cinzel"), "Cinzel");
  EXPECT_EQ(WindowTextFamily("Marcellus"), "Marcellus");
  Close(frame);
}

// Save As of a saved book proposes its own name: the dialog gets the folder
// and the bare name apart, as wx requires.
TEST(MainFrameTest, SaveAsDialogOfASavedBookTakesFolderAndNameApart) {
  ScratchHome home;
  auto* frame = new CMainFrame(*home.settings);
  FileDialogRequest request;
  request.save = true;
  request.title = u"Save As";
  request.wildcard = kDocumentWildcard;
  request.folder = home.Path() / "Documents";
  request.suggestedName = platform::Utf8ToUtf16((home.Path() / "Stories" / "night.qfk").string());
  fs::create_directories(home.Path() / "Stories");
  fs::create_directories(request.folder);
  const auto dialog = CreateFileDialog(frame, request);
  EXPECT_EQ(platform::ui::Utf8FromWx(dialog->GetDirectory()), (home.Path() / "Stories").string());
  EXPECT_EQ(platform::ui::Utf8FromWx(dialog->GetFilename()), "night.qfk");
  request.suggestedName = u"Untitled.qfk";
  const auto fresh = CreateFileDialog(frame, request);
  EXPECT_EQ(platform::ui::Utf8FromWx(fresh->GetDirectory()), (home.Path() / "Documents").string());
  EXPECT_EQ(platform::ui::Utf8FromWx(fresh->GetFilename()), "Untitled.qfk");
  Close(frame);
}

TEST(MainFrameTest, AnimateVersionChangesSwitchesTheBlockPaneAndIsKept) {
  ScratchHome home;
  auto* frame = new CMainFrame(*home.settings);
  frame->Show();
  auto* pane = frame->View()->BlockPane();
  ASSERT_NE(pane, nullptr);
  ASSERT_TRUE(pane->AnimateVersions());
  auto state = [&] {
    wxUpdateUIEvent query(kCmdAnimateVersions);
    query.SetEventObject(frame);
    EXPECT_TRUE(frame->ProcessWindowEvent(query));
    EXPECT_TRUE(query.GetEnabled());
    return query.GetChecked();
  };
  EXPECT_TRUE(state());
  wxCommandEvent toggle(wxEVT_MENU, kCmdAnimateVersions);
  frame->ProcessWindowEvent(toggle);
  EXPECT_FALSE(pane->AnimateVersions());
  EXPECT_FALSE(state());
  EXPECT_EQ(home.settings->GetInt(u"View", u"AnimateVersions", 1), 0);
  Close(frame);
}

TEST(MainFrameTest, CtrlDigitReachesOnlyTabsThatAreShownAndEnabled) {
  ScratchHome home;
  auto* frame = new CMainFrame(*home.settings);
  frame->Show();
  std::vector<int> received;
  frame->View()->Bind(wxEVT_MENU, [&](wxCommandEvent& e) {
    received.push_back(e.GetId());
    e.Skip();
  });
  struct Case {
    int key;
    bool ctrl, shift, alt;
    bool used;
  };
  const Case cases[] = {
      {'1', true, false, false, true},   {WXK_NUMPAD1, true, false, false, true},
      {'1', true, true, false, false},   {'1', true, false, true, false},
      {'1', false, false, false, false}, {'7', true, false, false, false},
      // AI Rewrite is the editing pane's other layout; Ctrl+5 shows the
      // chat and Ctrl+6 the thesaurus pane.
      {'2', true, false, false, true},   {'6', true, false, false, true},
      {'5', true, false, false, true},
  };
  for (const Case& c : cases) {
    wxKeyEvent key(wxEVT_KEY_DOWN);
    key.m_keyCode = c.key;
    key.m_controlDown = c.ctrl;
    key.m_shiftDown = c.shift;
    key.m_altDown = c.alt;
    EXPECT_EQ(frame->RouteTabShortcut(key), c.used) << c.key << c.ctrl << c.shift << c.alt;
  }
  EXPECT_EQ(received, (std::vector<int>{kCmdTabWrite, kCmdTabWrite, kCmdTabRewrite, kCmdTabThesaurus, kCmdTabChat}));
  Close(frame);
}

TEST(MainFrameTest, AutosaveTimerWritesTheUntitledBackupOnlyAfterChanges) {
  ScratchHome home;
  Responders responders;
  auto* frame = new CMainFrame(*home.settings);
  frame->Show();
  std::uint64_t now = 1000000;
  frame->clock = [&now] { return now; };
  const fs::path autosave = frame->Doc().GetAutosavePath();
  ASSERT_FALSE(autosave.empty());
  EXPECT_FALSE(frame->TickAutosave());  // nothing typed
  Type(frame, "Words worth keeping");
  EXPECT_TRUE(frame->TickAutosave());
  EXPECT_TRUE(fs::exists(autosave));
  now += 60000;
  EXPECT_FALSE(frame->TickAutosave());  // no change since
  // Saving removes the untitled backup.
  responders.paths = {home.Path() / "kept.qfk"};
  ASSERT_TRUE(frame->SaveDocumentAs());
  EXPECT_FALSE(fs::exists(autosave));
  Close(frame);
}

// An autosave that cannot be written says so on the status line and in the
// log, once until one is written again.
TEST(MainFrameTest, AnAutosaveThatCannotBeWrittenIsSaidOnceUntilOneIs) {
  ScratchHome home;
  Responders responders;
  std::vector<std::string> logged;
  const testing_support::ResponderGuard<platform::LogSink, &platform::SetLogSink> logSink(
      [&](std::string_view line) { logged.emplace_back(line); });
  std::uint64_t now = 1000000;
  MainWindow frame(new CMainFrame(*home.settings));
  frame->Show();
  frame->clock = [&now] { return now; };
  Type(frame, "It was a dark and stormy night.");
  const fs::path file = home.Path() / "Stories" / "night.qfk";
  fs::create_directories(file.parent_path());
  responders.paths = {file};
  ASSERT_TRUE(frame->SaveDocumentAs());
  const auto toldInLog = [&] {
    return std::count_if(logged.begin(), logged.end(), [&](const std::string& line) {
      return line.find("night.qfk.autosave\" could not be written") != std::string::npos;
    });
  };

  Type(frame, " More.");
  frame->Doc().fileOps = &RefusingRenameOps::Ops();
  EXPECT_FALSE(frame->TickAutosave());
  EXPECT_TRUE(StatusLineSays(frame, u"The automatic backup could not be written to \"night.qfk.autosave\""))
      << platform::Utf16ToUtf8(frame->StatusBarWnd()->PaneText(0));
  EXPECT_EQ(toldInLog(), 1);
  now += 60000;
  EXPECT_FALSE(frame->TickAutosave());
  EXPECT_EQ(toldInLog(), 1) << "said at every tick";

  frame->Doc().fileOps = nullptr;
  EXPECT_TRUE(frame->TickAutosave());
  Type(frame, " Again.");
  now += 3 * 60000;
  frame->Doc().fileOps = &RefusingRenameOps::Ops();
  EXPECT_FALSE(frame->TickAutosave());
  EXPECT_EQ(toldInLog(), 2) << "a new failure after a written autosave is said again";
  frame->Doc().fileOps = nullptr;
}

// Saving and opening a book that take more than a second show their
// progress over the window, whose Cancel loses nothing: Save As then writes
// no file and the book stays unsaved; an open leaves the open book as it
// was and the file in the recent list.
TEST(MainFrameTest, SlowSaveAndOpenShowTheirProgressAndCancelLosesNothing) {
  ScratchHome home;
  Responders responders;
  auto* frame = new CMainFrame(*home.settings);
  frame->Show();
  CBrindlecastDoc& doc = frame->Doc();
  std::vector<uint8_t> picture(2 << 20);
  uint32_t seed = 3;
  for (uint8_t& byte : picture) byte = static_cast<uint8_t>((seed = seed * 1664525u + 1013904223u) >> 24);
  doc.book.blocks.push_back(doc.NewPictureBlock(std::move(picture), 1000, 700));
  doc.SetModifiedFlag(true);
  // While `slow`, every look at the clock finds a quarter of a second gone.
  std::uint64_t now = 0;
  bool slow = true;
  frame->clock = [&] { return slow ? now += 250 : now; };
  testsupport::ProgressTitles progress;
  progress.onTitle = [](CUpscaleProgressWnd& shown, const std::string&) {
    wxTheApp->CallAfter([window = wxWeakRef<CUpscaleProgressWnd>(&shown)] {
      if (!window) return;
      wxCommandEvent click(wxEVT_BUTTON, 2);
      window->CancelButton()->GetEventHandler()->ProcessEvent(click);
    });
  };
  const auto shown = [&](const std::string& start) {
    return std::any_of(progress.titles.begin(), progress.titles.end(),
                       [&](const std::string& title) { return title.rfind(start, 0) == 0; });
  };

  const fs::path file = home.Path() / "photos.qfk";
  responders.paths = {file};
  EXPECT_FALSE(frame->SaveDocumentAs());
  EXPECT_TRUE(shown("Saving photos.qfk: ")) << ::testing::PrintToString(progress.titles);
  EXPECT_FALSE(fs::exists(file));
  EXPECT_TRUE(doc.IsModified());
  EXPECT_TRUE(frame->IsEnabled());
  slow = false;
  responders.paths = {file};
  ASSERT_TRUE(frame->SaveDocumentAs());

  ASSERT_TRUE(frame->NewDocument());
  slow = true;
  Menu(frame, kCmdFileMru1);
  EXPECT_TRUE(shown("Opening photos.qfk: ")) << ::testing::PrintToString(progress.titles);
  EXPECT_EQ(frame->GetTitle(), "Untitled - Quillfern");
  EXPECT_EQ(doc.book.blocks.size(), 1u);
  EXPECT_EQ(frame->RecentFiles().Paths(), std::vector<fs::path>{file});
  slow = false;
  Menu(frame, kCmdFileMru1);
  EXPECT_EQ(frame->GetTitle(), "photos.qfk - Quillfern");
  EXPECT_TRUE(responders.boxes.empty());
  Close(frame);
}

TEST(MainFrameTest, FirstRunOpensTheWelcomeDocumentAndALaterRunDoesNot) {
  ScratchHome home;
  Responders responders;
  StartupOptions options = ProgramBesideFactory(home);
  CMainFrame* frame = StartMainWindow(*home.settings, options);
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->GetTitle(), "welcome.qfk - Quillfern");
  EXPECT_GT(frame->Doc().book.blocks.size(), 8u);
  EXPECT_EQ(frame->Doc().book.title, u"Welcome to Quillfern");
  EXPECT_TRUE(fs::exists(home.Path() / "Documents" / "Quillfern" / "documents" / "welcome.qfk"));
  EXPECT_EQ(home.settings->GetInt(u"Onboarding", u"FactoryVersion", 0), 1);
  Close(frame);

  frame = StartMainWindow(*home.settings, options);
  EXPECT_EQ(frame->GetTitle(), "Untitled - Quillfern");
  Close(frame);

  // A document named on the command line wins over the welcome document.
  home.settings->DeleteSection(u"Onboarding");
  options.documentPath = home.Path() / "Documents" / "Quillfern" / "documents" / "welcome.qfk";
  fs::copy_file(*options.documentPath, home.Path() / "mine.qfk");
  options.documentPath = home.Path() / "mine.qfk";
  frame = StartMainWindow(*home.settings, options);
  EXPECT_EQ(frame->GetTitle(), "mine.qfk - Quillfern");
  Close(frame);
}

// The program's own book marks no word of its own as misspelt with the
// shipped dictionary and the book's project words.
TEST(MainFrameTest, TheWelcomeDocumentHasNoMisspeltWord) {
  ScratchHome home;
  Responders responders;
  auto* frame = new CMainFrame(*home.settings);
  ASSERT_TRUE(frame->OpenDocument(fs::path(QUILLFERN_FACTORY_DIR) / "documents" / "welcome.qfk"));
  language::SpellChecker checker;
  checker.Initialize(QUILLFERN_DICTIONARIES_DIR, "en_US.aff", "en_US.dic");
  checker.ReloadWithProjectWords(frame->Doc().book.projectWords);
  ASSERT_FALSE(checker.IsCorrect("Quilfern"));
  std::vector<std::string> misspelt;
  for (const BookBlock& block : frame->Doc().book.blocks) {
    for (const BlockVersion& version : block.versions) {
      const std::string text = platform::Utf16ToUtf8(version.text.str());
      for (const language::MisspeltWord& word : language::FindMisspelledWords(checker, text))
        misspelt.push_back(text.substr(word.start, word.end - word.start));
    }
  }
  EXPECT_EQ(misspelt, std::vector<std::string>{});
  Close(frame);
}

TEST(MainFrameTest, PicturesWithTheWelcomeDocumentInALightAndADarkTheme) {
  ScratchHome home;
  Responders responders;
  auto* frame = new CMainFrame(*home.settings);
  frame->SetSize(1100, 700);
  // The program finds its icons beside its executable; this test is elsewhere.
  frame->Toolbar()->iconFolder = QUILLFERN_ICONS_DIR;
  frame->Show();
  ASSERT_TRUE(frame->OpenDocument(fs::path(QUILLFERN_FACTORY_DIR) / "documents" / "welcome.qfk"));
  const fs::path folder = QUILLFERN_ARTIFACTS_DIR;
  frame->View()->SetTheme(::ui::kThemeCream);
  EXPECT_EQ(frame->Toolbar()->colors[0], ::ui::GetThemePalette(::ui::kThemeCream).WindowBack);
  EXPECT_FALSE(platform::ui::ToolkitPrefersDarkTheme());
  EXPECT_TRUE(testsupport::WriteWindowPicture(*frame, folder / "main-window-cream.png"));
  // The icons are dark line drawings: a dark toolbar shows them inverted.
  EXPECT_FALSE(frame->Toolbar()->IconsInverted());
  frame->View()->SetTheme(::ui::kThemeMidnightBlue);
  EXPECT_TRUE(frame->Toolbar()->IconsInverted());
  EXPECT_EQ(frame->Toolbar()->colors[0], ::ui::GetThemePalette(::ui::kThemeMidnightBlue).WindowBack);
  EXPECT_EQ(home.settings->GetInt(u"View", u"Theme", -1), ::ui::kThemeMidnightBlue);
  // The menu bar GTK draws turns dark with the theme.
  EXPECT_TRUE(platform::ui::ToolkitPrefersDarkTheme());
  EXPECT_TRUE(testsupport::WriteWindowPicture(*frame, folder / "main-window-midnight-blue.png"));
  // The outline drawer open over the block list.
  frame->View()->OutlinePanel()->SetExpanded(true);
  ASSERT_TRUE(testsupport::PumpUntil([&] { return !frame->View()->OutlinePanel()->IsSliding(); }, testsupport::kEventWait))
      << "the outline drawer never finished sliding open";
  EXPECT_TRUE(testsupport::WriteWindowPicture(*frame, folder / "main-window-outline-open.png"));
  frame->View()->OutlinePanel()->SetExpanded(false);
  // Every toolbar icon was drawn by the build and found.
  for (const auto& item : frame->Toolbar()->Items()) {
    if (!item.IconName().empty()) {
      EXPECT_NE(frame->Toolbar()->ScaledIcon(item, 20), nullptr) << item.spec.button.commandId;
    }
  }
  Close(frame);
}

}  // namespace

namespace {

// The writer's session of the crash tests, run in a child process: with
// QUILLFERN_CRASH_BOOK set it first saves the book there (as the program
// would, the settings reach their file at once) and types on; it lets the
// autosave write, says so with a marker file and then waits in the event
// loop until it is killed (or its parent is gone, should the parent die
// first).
TEST(CrashRecoveryTest, DISABLED_WriterSession) {
  const char* marker = std::getenv("QUILLFERN_CRASH_MARKER");
  ASSERT_NE(marker, nullptr);
  platform::SettingsStore store(platform::DefaultSettingsPath());
  app::WriteThroughSettings settings(store);
  Responders responders;
  auto* frame = new CMainFrame(settings);
  frame->Show();
  Type(frame, "Words that must survive the crash.");
  if (const char* book = std::getenv("QUILLFERN_CRASH_BOOK")) {
    responders.paths = {fs::path(book)};
    ASSERT_TRUE(frame->SaveDocumentAs());
    Type(frame, " And these, typed after the save.");
  }
  ASSERT_TRUE(frame->TickAutosave());
  std::ofstream(marker) << "autosaved\n";
  testsupport::PumpUntil([parent = ::getppid()] { return ::getppid() != parent; }, std::chrono::hours(1));
}

// Runs the writer's session in a child process and kills it once it has
// autosaved.
void RunWriterSessionAndKillIt(const fs::path& home, const std::optional<fs::path>& book) {
  const fs::path marker = home / "autosaved";
  testing_support::Variables variables = {{"QUILLFERN_CRASH_MARKER", marker.string()}};
  if (book) variables.emplace_back("QUILLFERN_CRASH_BOOK", book->string());
  const std::string self = fs::read_symlink("/proc/self/exe").string();
  const pid_t child = testing_support::StartChildProcess(
      self, {"--gtest_also_run_disabled_tests", "--gtest_filter=CrashRecoveryTest.DISABLED_WriterSession"}, variables);
  ASSERT_GE(child, 0);
  const bool ready = testsupport::PumpUntil([&] { return fs::exists(marker); }, std::chrono::seconds(60));
  ::kill(child, SIGKILL);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(ready) << "the writer's session never autosaved";
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGKILL);
}

TEST(CrashRecoveryTest, KilledAfterAutosaveThenRestartedAndRecovered) {
  ScratchHome home;
  ASSERT_NO_FATAL_FAILURE(RunWriterSessionAndKillIt(home.Path(), std::nullopt));

  // The restart finds the backup and asks; Yes brings the text back.
  Responders responders;
  responders.answers = {platform::ui::MessageAnswer::kYes};
  StartupOptions options;
  options.executableFolder = home.Path() / "program";
  CMainFrame* frame = StartMainWindow(*home.settings, options);
  ASSERT_EQ(responders.asked.size(), 1u);
  EXPECT_NE(responders.asked[0].find(u"Recover it?"), std::u16string::npos);
  EXPECT_EQ(frame->GetTitle(), "*Recovered Document - Quillfern");
  EXPECT_TRUE(frame->Doc().IsModified());
  EXPECT_TRUE(frame->Doc().pathName.empty());
  EXPECT_EQ(EditorText(frame), u"Words that must survive the crash.");
  // The backup is gone once recovered, so the next start asks nothing.
  EXPECT_FALSE(fs::exists(document::GetUntitledAutosavePath()));
  frame->Doc().SetModifiedFlag(false);
  Close(frame);
}

// A saved book killed with changes newer than its file: the next start shows
// a new book and asks nothing; opening the book offers its autosave.
TEST(CrashRecoveryTest, SavedBookKilledWithNewerAutosaveIsOfferedWhenOpened) {
  ScratchHome home;
  const fs::path book = home.Path() / "Stories" / "night.qfk";
  fs::create_directories(book.parent_path());
  ASSERT_NO_FATAL_FAILURE(RunWriterSessionAndKillIt(home.Path(), book));
  ASSERT_TRUE(fs::exists(document::PathWithSuffix(book, ".autosave")));
  ASSERT_TRUE(home.settings->Load());

  Responders responders;
  responders.answers = {platform::ui::MessageAnswer::kYes};
  StartupOptions options;
  options.executableFolder = home.Path() / "program";
  CMainFrame* frame = StartMainWindow(*home.settings, options);
  EXPECT_TRUE(responders.asked.empty());
  EXPECT_TRUE(frame->Doc().pathName.empty());
  EXPECT_EQ(frame->GetTitle(), "Untitled - Quillfern");
  ASSERT_FALSE(frame->RecentFiles().Paths().empty());
  ASSERT_EQ(frame->RecentFiles().Paths().front(), book);

  ASSERT_TRUE(frame->OpenDocument(book));
  ASSERT_EQ(responders.asked.size(), 1u);
  EXPECT_NE(responders.asked[0].find(u"Recover the automatic backup?"), std::u16string::npos);
  EXPECT_EQ(frame->Doc().pathName, book);
  EXPECT_TRUE(frame->Doc().IsModified());
  EXPECT_EQ(frame->GetTitle(), "*night.qfk - Quillfern");
  EXPECT_EQ(EditorText(frame), u"Words that must survive the crash. And these, typed after the save.");
  frame->Doc().SetModifiedFlag(false);
  Close(frame);
}

// An autosave the program cannot read (cut short, of a newer version, or
// unreadable to this user), offered at start or when its book opens and
// answered Yes: it is the only copy of the unsaved work, so neither the
// next autosave nor closing the window may take it. It is kept beside
// itself, and the status line says so; one that cannot even be copied is
// held where it is, and the document's autosaves go to a spare name the
// status line gives, gone with a clean close.
TEST(CrashRecoveryTest, AnAutosaveThatCannotBeReadOutlivesTheNextAutosaveAndTheClose) {
  std::string newer;
  {
    auto archive = platform::Archive::ForStoring();
    archive.WriteI32(CBrindlecastDoc::kOuterRecordVersion + 1);
    newer.assign(archive.Buffer().begin(), archive.Buffer().end());
    newer += BookBytes(u"Written by a later Quillfern.");
  }
  const std::string whole = BookBytes(u"Unsaved words of the last session.");
  const std::string cut = whole.substr(0, whole.size() / 2);
  enum class Held { kNo, kNoPermission, kCopyFails };
  struct Case {
    const char* name;
    bool untitled;
    std::string bytes;
    Held held;
  };
  const Case cases[] = {
      {"untitled, cut short", true, cut, Held::kNo},
      {"untitled, newer version", true, newer, Held::kNo},
      {"untitled, no permission", true, whole, Held::kNoPermission},
      {"untitled, cut short, the copy fails", true, cut, Held::kCopyFails},
      {"book, cut short", false, cut, Held::kNo},
      {"book, newer version", false, newer, Held::kNo},
      {"book, no permission", false, whole, Held::kNoPermission},
      {"book, cut short, the copy fails", false, cut, Held::kCopyFails},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Permissions do not hold for the superuser.
    if (c.held == Held::kNoPermission && ::geteuid() == 0) continue;
    ScratchHome home;
    Responders responders;
    responders.answers = {platform::ui::MessageAnswer::kYes};
    platform::TakeKeptFileNotices();
    const fs::path book = home.Path() / "Stories" / "night.qfk";
    fs::create_directories(book.parent_path());
    const fs::path autosave = c.untitled ? document::GetUntitledAutosavePath() : document::PathWithSuffix(book, ".autosave");
    ASSERT_FALSE(autosave.empty());
    std::ofstream(book, std::ios::binary) << BookBytes(u"As last saved.");
    std::ofstream(autosave, std::ios::binary) << c.bytes;
    fs::last_write_time(autosave, fs::last_write_time(book) + std::chrono::minutes(5));
    if (c.held == Held::kNoPermission) {
      ASSERT_EQ(::chmod(autosave.c_str(), 0200), 0);
    }
    if (c.held == Held::kCopyFails) platform::SetKeptCopyOps(&RefusingRenameOps::Ops());

    StartupOptions options;
    options.executableFolder = home.Path() / "program";
    wxWeakRef<CMainFrame> frame = StartMainWindow(*home.settings, options);
    if (!c.untitled) {
      ASSERT_TRUE(frame->OpenDocument(book));
    }
    platform::SetKeptCopyOps(nullptr);
    ASSERT_GE(responders.asked.size(), 1u);
    EXPECT_NE(responders.asked[0].find(c.untitled ? u"Recover it?" : u"Recover the automatic backup?"),
              std::u16string::npos);
    const fs::path kept = autosave.parent_path() / (autosave.stem().string() + ".unreadable.autosave");
    const fs::path spare = autosave.parent_path() / (autosave.stem().string() + ".spare.autosave");
    const std::u16string said = c.held != Held::kNo
                                    ? u"cannot be kept beside itself, so it is not written over. New backups go to \"" +
                                          platform::Utf8ToUtf16(spare.filename().string()) + u"\"."
                                    : platform::Utf8ToUtf16(kept.filename().string());
    EXPECT_TRUE(testsupport::PumpUntil(
        [&] { return frame->StatusBarWnd()->PaneText(0).find(said) != std::u16string::npos; }, testsupport::kEventWait))
        << "the status line never said so: " << platform::Utf16ToUtf8(frame->StatusBarWnd()->PaneText(0));

    // Work goes on and an autosave tick comes: a held autosave's words are
    // written under the spare name.
    if (c.untitled) {
      Type(frame, "New words.");
    } else {
      frame->Doc().SetModifiedFlag(true);
    }
    EXPECT_TRUE(frame->TickAutosave());
    if (c.held != Held::kNo) {
      ASSERT_TRUE(fs::exists(spare));
      EXPECT_NE(TextOf(spare).find(c.untitled ? u"New words." : u"As last saved."), std::u16string::npos);
    }
    EXPECT_FALSE(fs::exists(c.held != Held::kNo ? kept : spare));
    frame->Close(true);
    ASSERT_TRUE(testsupport::PumpUntil([&] { return !frame; }, testsupport::kEventWait)) << "the window never closed";
    const auto read = [](const fs::path& path) {
      std::ifstream in(path, std::ios::binary);
      return std::string(std::istreambuf_iterator<char>(in), {});
    };
    if (c.held == Held::kNoPermission) {
      ASSERT_EQ(::chmod(autosave.c_str(), 0600), 0);
    }
    if (c.held != Held::kNo) {
      EXPECT_EQ(read(autosave), c.bytes);
      EXPECT_FALSE(fs::exists(kept));
      EXPECT_FALSE(fs::exists(spare)) << "the spare outlived a clean close";
    } else {
      EXPECT_EQ(read(kept), c.bytes);
    }
  }
}

// Escape on a recovery question answers neither Yes nor No: the backup
// stays as it was, the window's autosaves go to a spare beside it, and the
// question comes again at the next start, or when the book opens next, also
// after the book was saved meanwhile.
TEST(CrashRecoveryTest, ADismissedRecoveryQuestionKeepsTheBackupAndComesAgain) {
  struct Case {
    const char* name;
    bool untitled;
    bool saved;
  };
  const Case cases[] = {
      {"untitled", true, false},
      {"book", false, false},
      {"book, saved before the close", false, true},
  };
  const std::string backup = BookBytes(u"Unsaved words of the last session.");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchHome home;
    Responders responders;
    platform::TakeKeptFileNotices();
    const auto [book, autosave, spare] = LeaveBackup(home, c.untitled, backup);
    StartupOptions options;
    options.executableFolder = home.Path() / "program";

    responders.answers = {platform::ui::MessageAnswer::kCancel};
    MainWindow frame(StartMainWindow(*home.settings, options));
    if (!c.untitled) {
      ASSERT_TRUE(frame->OpenDocument(book));
    }
    ASSERT_EQ(responders.asked.size(), 1u);
    EXPECT_EQ(EditorText(frame), c.untitled ? u"" : u"As last saved.");
    EXPECT_TRUE(StatusLineSays(frame, u"is kept and offered again"));
    EXPECT_TRUE(StatusLineSays(frame, u"New backups go to \"" + platform::Utf8ToUtf16(spare.filename().string()) + u"\"."));
    Type(frame, " New words.");
    EXPECT_TRUE(frame->TickAutosave());
    ASSERT_TRUE(fs::exists(spare));
    EXPECT_NE(TextOf(spare).find(u"New words."), std::u16string::npos);
    EXPECT_EQ(FileBytes(autosave), backup);
    if (c.saved) {
      ASSERT_TRUE(frame->SaveDocument());
    }
    ASSERT_TRUE(frame.Close());
    EXPECT_EQ(FileBytes(autosave), backup);
    EXPECT_FALSE(fs::exists(spare));

    // The program ends; the next start, or opening the book, asks again.
    if (c.untitled) document::ReleaseUntitledAutosaveLock();
    responders.answers = {platform::ui::MessageAnswer::kYes};
    MainWindow again(StartMainWindow(*home.settings, options));
    if (!c.untitled) {
      ASSERT_TRUE(again->OpenDocument(book));
    }
    EXPECT_EQ(responders.asked.size(), 2u);
    EXPECT_EQ(EditorText(again), u"Unsaved words of the last session.");
  }
}

// The untitled backup is asked about after the book named on the command
// line has opened. Dismissed, it is held, but the book's autosaves go beside
// the book: the untitled document's spare is named only once a new untitled
// document writes to it.
TEST(CrashRecoveryTest, AnUntitledBackupDismissedOverABookNamesItsSpareOnlyWhenItIsWritten) {
  ScratchHome home;
  Responders responders;
  platform::TakeKeptFileNotices();
  const std::string backup = BookBytes(u"Unsaved words of the last session.");
  const auto [book, autosave, spare] = LeaveBackup(home, true, backup);
  StartupOptions options;
  options.executableFolder = home.Path() / "program";
  options.documentPath = book;
  responders.answers = {platform::ui::MessageAnswer::kCancel};
  MainWindow frame(StartMainWindow(*home.settings, options));
  ASSERT_EQ(CountAsked(responders, u"Recover it?"), 1u);
  ASSERT_EQ(frame->Doc().pathName, book);
  EXPECT_TRUE(StatusLineSays(frame, u"is kept and offered again at the next start."));
  const auto namesTheSpare = [&] {
    return frame->StatusBarWnd()->PaneText(0).find(u"New backups") != std::u16string::npos;
  };
  EXPECT_FALSE(namesTheSpare()) << "the book's backups do not go to the untitled spare";
  frame->Doc().SetModifiedFlag(true);
  ASSERT_TRUE(frame->TickAutosave());
  EXPECT_TRUE(fs::exists(document::PathWithSuffix(book, ".autosave")));
  EXPECT_FALSE(fs::exists(spare));
  EXPECT_FALSE(namesTheSpare());

  ASSERT_TRUE(frame->NewDocument());
  Type(frame, "New words.");
  ASSERT_TRUE(frame->TickAutosave());
  ASSERT_TRUE(fs::exists(spare));
  EXPECT_NE(TextOf(spare).find(u"New words."), std::u16string::npos);
  EXPECT_TRUE(StatusLineSays(frame, u"New backups go to \"" + platform::Utf8ToUtf16(spare.filename().string()) + u"\"."));
  EXPECT_EQ(FileBytes(autosave), backup);
}

// A book's backup that could neither be read nor be kept beside itself
// outlives a save of the book and the close. The next open offers it again
// (it was kept newer than the book), and Yes holds it again, saying so;
// when the book was saved elsewhere since, so that it is older, it is held
// again and said without a question. No open deletes it unasked.
TEST(CrashRecoveryTest, ABooksHeldBackupOutlivesTheSaveAndIsHeldAgainAtTheNextOpen) {
  struct Case {
    const char* name;
    bool savedElsewhere;
  };
  const Case cases[] = {{"opened again", false}, {"saved elsewhere, then opened again", true}};
  const std::string whole = BookBytes(u"Unsaved words of the last session.");
  const std::string cut = whole.substr(0, whole.size() / 2);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchHome home;
    Responders responders;
    platform::TakeKeptFileNotices();
    KeptCopiesFail keptCopiesFail;
    const auto [book, autosave, spare] = LeaveBackup(home, false, cut);
    StartupOptions options;
    options.executableFolder = home.Path() / "program";

    responders.answers = {platform::ui::MessageAnswer::kYes};
    MainWindow frame(StartMainWindow(*home.settings, options));
    ASSERT_TRUE(frame->OpenDocument(book));
    ASSERT_EQ(CountAsked(responders, u"Recover the automatic backup?"), 1u);
    Type(frame, " New words.");
    ASSERT_TRUE(frame->TickAutosave());
    ASSERT_TRUE(frame->SaveDocument());
    ASSERT_TRUE(frame.Close());
    ASSERT_EQ(FileBytes(autosave), cut);
    if (c.savedElsewhere) fs::last_write_time(book, fs::last_write_time(autosave) + std::chrono::minutes(1));

    responders.answers = {platform::ui::MessageAnswer::kYes};
    responders.asked.clear();
    MainWindow again(StartMainWindow(*home.settings, options));
    ASSERT_TRUE(again->OpenDocument(book));
    EXPECT_EQ(CountAsked(responders, u"Recover the automatic backup?"), c.savedElsewhere ? 0u : 1u);
    EXPECT_EQ(EditorText(again), u"As last saved. New words.");
    EXPECT_TRUE(StatusLineSays(again, u"New backups go to \"night.qfk.spare.autosave\"."))
        << "the status line never said so: " << platform::Utf16ToUtf8(again->StatusBarWnd()->PaneText(0));
    ASSERT_TRUE(again.Close());
    EXPECT_EQ(FileBytes(autosave), cut);
  }
}

// A second instance, started while another owns the untitled autosave,
// backs up its untitled document under a name of its own; killed, its words
// are offered at the next start.
TEST(CrashRecoveryTest, ASecondInstancesUntitledWordsAreBackedUpAndOfferedAtTheNextStart) {
  ScratchHome home;
  const fs::path untitled = document::GetUntitledAutosavePath();
  ASSERT_FALSE(untitled.empty());
  document::ReleaseUntitledAutosaveLock();
  testing_support::LockHoldingProcess first(document::PathWithSuffix(untitled, ".lock"));
  ASSERT_TRUE(first.Held());
  ASSERT_NO_FATAL_FAILURE(RunWriterSessionAndKillIt(home.Path(), std::nullopt));
  EXPECT_FALSE(fs::exists(untitled)) << "the first instance's name was written";
  first.End();

  Responders responders;
  responders.answers = {platform::ui::MessageAnswer::kYes};
  StartupOptions options;
  options.executableFolder = home.Path() / "program";
  MainWindow frame(StartMainWindow(*home.settings, options));
  ASSERT_EQ(CountAsked(responders, u"Recover it?"), 1u);
  EXPECT_EQ(EditorText(frame), u"Words that must survive the crash.");
  EXPECT_EQ(frame->GetTitle(), "*Recovered Document - Quillfern");
  ASSERT_TRUE(frame.Close());
}

// Backups a session left under the autosave name and its spares: the next
// start (untitled) or open (book) offers the newest that reads, keeps the
// others, and offers the next of them after it.
TEST(CrashRecoveryTest, BackupsLeftInSparesAreOfferedNewestReadableFirst) {
  const std::string whole = BookBytes(u"Words cut short.");
  const std::string cut = whole.substr(0, whole.size() / 2);
  for (const bool untitled : {true, false}) {
    SCOPED_TRACE(untitled ? "untitled" : "book");
    ScratchHome home;
    Responders responders;
    // The usual name's backup is the oldest of the three, and cannot be read.
    const auto [book, autosave, spare] = LeaveBackup(home, untitled, cut);
    const fs::path spare2 = autosave.parent_path() / (autosave.stem().string() + ".spare-2.autosave");
    const std::string earlier = BookBytes(u"Words of an earlier backup.");
    std::ofstream(spare, std::ios::binary) << BookBytes(u"Words of the last backup.");
    fs::last_write_time(spare, fs::last_write_time(autosave) + std::chrono::minutes(2));
    std::ofstream(spare2, std::ios::binary) << earlier;
    fs::last_write_time(spare2, fs::last_write_time(autosave) + std::chrono::minutes(1));
    StartupOptions options;
    options.executableFolder = home.Path() / "program";

    for (const std::u16string expected : {u"Words of the last backup.", u"Words of an earlier backup."}) {
      SCOPED_TRACE(platform::Utf16ToUtf8(expected));
      responders.answers = {platform::ui::MessageAnswer::kYes};
      responders.asked.clear();
      MainWindow frame(StartMainWindow(*home.settings, options));
      if (!untitled) {
        ASSERT_TRUE(frame->OpenDocument(book));
      }
      EXPECT_EQ(responders.asked.size(), 1u);
      EXPECT_EQ(EditorText(frame), expected);
      Type(frame, " More.");
      EXPECT_TRUE(frame->TickAutosave());
      ASSERT_TRUE(frame.Close());
      EXPECT_EQ(FileBytes(autosave), cut);
      if (expected == u"Words of the last backup.") {
        EXPECT_EQ(FileBytes(spare2), earlier);
      }
      if (untitled) document::ReleaseUntitledAutosaveLock();
    }
  }
}

// Save while a backup is held empties the spare the autosaves went to and
// keeps the held file as it was; the status line then stops naming the
// spare, until it holds a backup again.
TEST(CrashRecoveryTest, ASaveEmptiesTheSpareOfAHeldBackupAndStopsNamingIt) {
  const std::string whole = BookBytes(u"Unsaved words of the last session.");
  const std::string cut = whole.substr(0, whole.size() / 2);
  for (const bool untitled : {true, false}) {
    SCOPED_TRACE(untitled ? "untitled, saved as a book" : "book");
    ScratchHome home;
    Responders responders;
    platform::TakeKeptFileNotices();
    KeptCopiesFail keptCopiesFail;
    const auto [book, autosave, spare] = LeaveBackup(home, untitled, cut);
    const std::string spareName = spare.filename().string();
    StartupOptions options;
    options.executableFolder = home.Path() / "program";

    responders.answers = {platform::ui::MessageAnswer::kYes};
    std::uint64_t now = 1000000;
    MainWindow frame(StartMainWindow(*home.settings, options));
    if (!untitled) {
      ASSERT_TRUE(frame->OpenDocument(book));
    }
    frame->clock = [&now] { return now; };
    const std::u16string promise = u"New backups go to \"" + platform::Utf8ToUtf16(spareName) + u"\".";
    ASSERT_TRUE(StatusLineSays(frame, promise));
    Type(frame, " New words.");
    ASSERT_TRUE(frame->TickAutosave());
    ASSERT_TRUE(fs::exists(spare));

    if (untitled) {
      responders.paths = {home.Path() / "Stories" / "story.qfk"};
      ASSERT_TRUE(frame->SaveDocumentAs());
    } else {
      ASSERT_TRUE(frame->SaveDocument());
    }
    EXPECT_FALSE(fs::exists(spare));
    EXPECT_EQ(FileBytes(autosave), cut);
    EXPECT_TRUE(StatusLineSays(frame, u"is still kept as it was."));
    EXPECT_EQ(frame->StatusBarWnd()->PaneText(0).find(platform::Utf8ToUtf16(spareName)), std::u16string::npos)
        << platform::Utf16ToUtf8(frame->StatusBarWnd()->PaneText(0));
    if (!untitled) {
      Type(frame, " More.");
      now += 3 * 60000;
      ASSERT_TRUE(frame->TickAutosave());
      EXPECT_TRUE(StatusLineSays(frame, promise)) << "the spare holds a backup again";
    }
    ASSERT_TRUE(frame.Close());
    EXPECT_EQ(FileBytes(autosave), cut);
  }
}

// A held backup in a folder this user cannot write to: the status line
// promises no spare there, and the autosaves that fail say so.
TEST(CrashRecoveryTest, AHeldBackupInAFolderThatCannotBeWrittenPromisesNoSpare) {
  struct Case {
    const char* name;
    bool readOnlyFolder;  // else a folder stands at every spare's lock name
  };
  const Case cases[] = {{"a folder the user cannot write to", true}, {"every spare name refused", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Permissions do not hold for the superuser.
    if (c.readOnlyFolder && ::geteuid() == 0) continue;
    ScratchHome home;
    Responders responders;
    platform::TakeKeptFileNotices();
    KeptCopiesFail keptCopiesFail;
    const std::string whole = BookBytes(u"Unsaved words of the last session.");
    const LeftBackup left = LeaveBackup(home, false, whole.substr(0, whole.size() / 2));
    if (c.readOnlyFolder) {
      ASSERT_EQ(::chmod(left.book.parent_path().c_str(), 0555), 0);
    } else {
      for (int number = 1; number <= document::kSpareAutosaveNames; ++number) {
        fs::create_directory(document::PathWithSuffix(document::SpareAutosaveName(left.autosave, number), ".lock"));
      }
    }
    StartupOptions options;
    options.executableFolder = home.Path() / "program";

    responders.answers = {platform::ui::MessageAnswer::kYes};
    MainWindow frame(StartMainWindow(*home.settings, options));
    EXPECT_TRUE(frame->OpenDocument(left.book));
    EXPECT_TRUE(StatusLineSays(frame, u"New backups cannot be written beside it"))
        << platform::Utf16ToUtf8(frame->StatusBarWnd()->PaneText(0));
    EXPECT_EQ(frame->StatusBarWnd()->PaneText(0).find(u"New backups go to"), std::u16string::npos);
    Type(frame, " New words.");
    EXPECT_FALSE(frame->TickAutosave());
    EXPECT_TRUE(StatusLineSays(frame, u"No automatic backup could be written"));
    if (c.readOnlyFolder) {
      ASSERT_EQ(::chmod(left.book.parent_path().c_str(), 0755), 0);
    }
    ASSERT_TRUE(frame.Close());
    EXPECT_EQ(FileBytes(left.autosave), whole.substr(0, whole.size() / 2));
  }
}

}  // namespace

namespace {

// The built program started on a first run: it paints its first frame with
// the welcome document. The time from exec to that frame is recorded as the
// test's "startup_ms" property (the target is 300 ms in a release build).
TEST(StartupTest, FirstRunOfTheProgramPaintsTheWelcomeDocument) {
  ScratchHome home;
  const fs::path trace = home.Path() / "timing.txt";
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = testing_support::StartChildProcess(QUILLFERN_PROGRAM, {}, {{"QUILLFERN_TIMING", trace.string()}});
  ASSERT_GE(child, 0);
  auto painted = [&] {
    std::ifstream in(trace);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return text.find("MainFrame::FirstPaint") != std::string::npos;
  };
  const bool ok = testsupport::PumpUntil(painted, std::chrono::seconds(60));
  const auto elapsed =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
  ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(ok) << "the program never painted";
  RecordProperty("startup_ms", static_cast<int>(elapsed));
  std::printf("start-up to the first painted frame: %lld ms\n", static_cast<long long>(elapsed));
  // The first run copied the welcome document into the user's folder and
  // opened it before the first paint.
  EXPECT_TRUE(fs::exists(home.Path() / "Documents" / "Quillfern" / "documents" / "welcome.qfk"));
  std::ifstream in(trace);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("App::InitInstance"), std::string::npos);
  const platform::SettingsStore settings(home.settings->Path());
  EXPECT_TRUE(fs::exists(home.settings->Path()));
}

}  // namespace
