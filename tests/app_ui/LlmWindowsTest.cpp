// The language-model windows from the main window's commands: the server
// settings with the key kept out of every file, the prompt log after two
// requests, the prompt editors saving their files, and the prompts written
// back when the program ends.
#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/textctrl.h>
#include <wx/weakref.h>

#include <fstream>
#include <sstream>

#include "app/AppPrompts.h"
#include "app/AppSettings.h"
#include "app/ui/CommandIds.h"
#include "app/ui/CommandTable.h"
#include "app/ui/LlmCommands.h"
#include "app/ui/MainFrame.h"
#include "app/ui/MainView.h"
#include "assistant/ui/RightPane.h"
#include "app/ui/ViewPanes.h"
#include "llm/LlmClient.h"
#include "llm/PromptLog.h"
#include "llm/PromptLogText.h"
#include "llm/ui/LlmSettingsDlg.h"
#include "llm/ui/PromptFlowEditorPane.h"
#include "llm/ui/PromptLogWnd.h"
#include "platform/Folders.h"
#include "platform/TextConvert.h"
#include "platform/ui/DesktopOpen.h"
#include "platform/ui/ModalDialog.h"
#include "platform/ui/WxText.h"
#include "tests/app/AppTestSupport.h"
#include "tests/app_ui/ShellFixtures.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/ShellCommand.h"
#include "tests/support/WindowPictures.h"
#include "tests/support/EventLoopWaits.h"
#include "tests/support/WxTestSupport.h"
#include "ui/MenuIds.h"
#include "ui/ThemedScintillaCtrl.h"
#include "ui/ToolbarHostWnd.h"
#include "tests/support/DialogGuards.h"

using namespace appui;
namespace fs = std::filesystem;
using testing_http::LoopbackServer;
using testing_http::ScriptedReply;

namespace {

// Plain ASCII, so U8 gives the same characters as bytes, and the one value can be typed into the
// dialog, looked for in the secret store and compared with the request header.
constexpr char16_t kKey[] = u"sk-window-SECRET-93d1";
// Must stay a piece of kKey. If the two drift apart, the searches for it find nothing even when
// the key has leaked, and those checks pass for no reason. Searching for a piece also catches a
// key written with its beginning cut off.
constexpr char kKeyPart[] = "SECRET-93d1";

std::string U8(const std::u16string& text) { return platform::Utf16ToUtf8(text); }

// Reads the bytes unchanged. A file that cannot be opened gives an empty string, so a check that
// looks for some text in it fails instead of throwing.
std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// One running program window in a scratch home folder, with a fake store for secrets. Tests drive
// it through Run and State, which send the same events as a menu, and through the editor helpers.
// The constructor returns once the window is on screen. A test may end the window early with Quit
// and may then put a new one into frame, which the destructor takes down.
class LlmWindow {
 public:
  // The frame is built from home.settings, so home has to be declared before frame. The raw
  // pointer to the store is taken before the move, because the local owner is empty afterwards.
  LlmWindow() : frame(new CMainFrame(*home.settings)) {
    auto store = std::make_unique<apptest::FakeSecretStore>();
    secrets = store.get();
    frame->SetSecretStore(std::move(store));
    frame->SetSize(1200, 800);
    frame->Show();
    EXPECT_TRUE(testsupport::PumpUntil([this] { return frame->IsShownOnScreen(); }, testsupport::kEventWait))
        << "the program's window never came on the screen";
  }
  // The frame goes before the settings it writes to.
  ~LlmWindow() {
    // Null after Quit, when there is nothing left to take down.
    if (!frame) return;
    // Destroy on a top-level window only queues the deletion, so events must be pumped until it
    // happens. The weak reference turns null at that moment, where a plain pointer would dangle.
    wxWeakRef<CMainFrame> closing(frame);
    frame->Doc().SetModifiedFlag(false);
    frame->Destroy();
    EXPECT_TRUE(testsupport::PumpUntil([&] { return !closing; }, testsupport::kEventWait))
        << "the destroyed program window was never deleted";
  }
  // The event is handled before this returns. A command that opens a modal dialog therefore comes
  // back only when that dialog has been answered, and a test must set up the answer first.
  void Run(int command) {
    wxCommandEvent event(wxEVT_MENU, ::ui::MenuId(command));
    event.SetEventObject(frame);
    frame->ProcessWindowEvent(event);
  }
  // Asks as wxWidgets does when it refreshes a menu or toolbar, so the answer comes from the
  // window's own update handlers.
  CommandState State(int command) {
    wxUpdateUIEvent query(::ui::MenuId(command));
    query.SetEventObject(frame);
    frame->ProcessWindowEvent(query);
    CommandState state;
    // A handler that never calls Enable leaves the command usable, so no answer counts as enabled.
    state.enabled = !query.GetSetEnabled() || query.GetEnabled();
    // Left unset when no handler speaks of a check mark, which keeps "has no check mark" apart
    // from "unchecked".
    if (query.GetSetChecked()) state.checked = query.GetChecked();
    return state;
  }
  // Ends the program's window as its close box would, and waits until it
  // is gone.
  void Quit() {
    // Taken before Close, since the frame may be deleted as soon as events run. A close handler
    // can refuse the close, and then the wait below fails. Setting frame to null keeps the
    // destructor from touching the closed window.
    wxWeakRef<CMainFrame> closing(frame);
    frame->Close();
    frame = nullptr;
    EXPECT_TRUE(testsupport::PumpUntil([&] { return !closing; }, testsupport::kEventWait))
        << "the closed program window was never deleted";
  }
  // Looked up through frame on each call, so it follows a new frame put in place after Quit.
  llm::ui::CPromptFlowEditorPane& Editor() { return *frame->View()->PromptEditor(); }
  // Replaces the editor's text as typing would and presses Save.
  void TypeAndSave(std::u16string_view text) {
    // SetText replaces the whole text, then the pane's button handler is called directly in place
    // of a click.
    Editor().Editor()->editor->SetText(platform::ui::ToWx(text));
    Editor().OnButtonClick(llm::ui::CPromptFlowEditorPane::kSaveButton);
  }

  // Puts back the dialog answers from before, whatever a test set.
  testing_support::ModalDialogGuard dialogs{{}};
  // Has to stand before frame, as members are initialised in this order and the frame's
  // constructor needs the settings. It is also destroyed after the destructor's body has ended the
  // window.
  testsupport::ScratchHome home;
  testsupport::Responders responders;
  // Not owned through a smart pointer, since wxWidgets deletes top-level windows itself. Null
  // between Quit and a new start.
  CMainFrame* frame;
  // Points at the store handed to the first frame, and is not renewed when a test creates another.
  apptest::FakeSecretStore* secrets = nullptr;
};

// Every file below `folder` that holds `part`.
std::vector<fs::path> FilesHolding(const fs::path& folder, const std::string& part) {
  // Compares raw bytes, so the part has to be in the encoding of the files. An empty part would
  // match every regular file.
  std::vector<fs::path> found;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file() && ReadAll(entry.path()).find(part) != std::string::npos) found.push_back(entry.path());
  }
  return found;
}

// The style of the first character of `part` in the log window's text.
int StyleOf(const llm::ui::CPromptLogWnd& window, std::u16string_view part) {
  // Finds the first occurrence only. Scintilla counts positions in UTF-8 bytes while the search
  // counts UTF-16 units, so the text before the match is converted and measured. After two U+2500
  // signs and a space the UTF-16 index is 3, but the byte position is 7. A missing part gives -1,
  // which equals none of the expected styles.
  const std::u16string text = window.Text();
  const size_t at = text.find(part);
  if (at == std::u16string::npos) return -1;
  return window.StyleAt(static_cast<int>(platform::Utf16ToUtf8(text.substr(0, at)).size()));
}

TEST(LlmWindowsTest, ThePromptLogShowsTwoRequestsInTheirColoursAndTheKeyNowhere) {
  // Declared before the window so that it outlives it. The replies are queued in the order of the
  // requests: the connection test gets the 200, the chat request the 500.
  LoopbackServer server;
  server.Enqueue(ScriptedReply::Whole(
      200, R"({"choices":[{"message":{"content":"I am Quill."},"finish_reason":"stop"}],"model":"served-9b"})"));
  server.Enqueue(ScriptedReply::Whole(500, R"({"error":{"message":"overloaded"}})"));
  // The log is one object for the whole process, so entries of an earlier test would otherwise
  // show up here.
  llm::PromptLog::Get().Clear();
  LlmWindow window;
  EXPECT_TRUE(window.State(kCmdLlmSettings).enabled);
  // Refreshes the items at once, without waiting for the toolbar to be updated in idle time.
  window.frame->Toolbar()->UpdateCmdUI();
  for (const auto& item : window.frame->Toolbar()->Items()) {
    if (item.CommandId() == kCmdLlmSettings || item.CommandId() == kCmdPromptScript) {
      EXPECT_TRUE(item.enabled);
    }
  }

  // Opened before any request is made, so the entries must reach a window that is already showing.
  window.Run(kCmdPromptLog);
  llm::ui::CPromptLogWnd* log = window.frame->PromptLogWindow();
  ASSERT_NE(log, nullptr);
  EXPECT_TRUE(log->IsShown());
  EXPECT_EQ(window.State(kCmdPromptLog).checked, std::optional<bool>(true));

  // The first request: the connection test of the settings dialog, with the
  // key typed into it.
  std::optional<testing_support::ModalDialogGuard> dialogResponder;
  // Answers the dialog in place of a user. The cast to a reference throws if some other dialog
  // opens. Kept in an optional so that it can end right after the command, before the rest of the
  // test.
  dialogResponder.emplace([&](wxDialog& dialog) {
    auto& settings = dynamic_cast<llm::ui::CLLMSettingsDlg&>(dialog);
    settings.baseUrlEdit->SetValue(platform::ui::ToWx(server.BaseUrl()));
    settings.keyEdit->SetValue(platform::ui::ToWx(kKey));
    settings.modelEdit->SetValue("m1");
    settings.includeModelCheck->SetValue(true);
    wxCommandEvent test(wxEVT_BUTTON, llm::ui::kTestResponseButton);
    settings.ProcessWindowEvent(test);
    // The test runs while events are pumped. Answering OK before it ends would close the dialog
    // with the request still under way.
    EXPECT_TRUE(testsupport::PumpUntil([&] { return !settings.Busy(); }, testsupport::kEventWait))
        << "the connection test never ended";
    return static_cast<int>(wxID_OK);
  });
  window.Run(kCmdLlmSettings);
  dialogResponder.reset();
  // The key goes to the secret store, while the address and the model go to the ordinary settings.
  EXPECT_EQ(window.secrets->secrets["OpenAI/ApiKey"], U8(kKey));
  EXPECT_EQ(U8(window.home.settings->GetString(u"OpenAI", u"BaseUrl", u"")), U8(server.BaseUrl()));
  EXPECT_EQ(U8(window.home.settings->GetString(u"OpenAI", u"DefaultModel", u"")), "m1");

  // The second, as a pane sends it: the stored connection, a system text and
  // a conversation.
  const app::AppSettings values = app::ReadAppSettings(*window.home.settings, window.frame->Secrets());
  // Built from the values read back, not from the constants, so a setting lost on saving shows up
  // in the request.
  const llm::LlmClient client(values.baseUrl, values.apiKey);
  llm::ChatRequest request;
  llm::InitChatRequest(values.defaultModel, true, false, request);
  request.systemPrompt = "You edit prose.";
  // With the system prompt this gives all three roles, each of which has its own label and text
  // style below.
  request.messages = {{"user", "Shorten this."}, {"assistant", "Shorter."}, {"user", "Again."}};
  request.title = u"Rewrite";
  EXPECT_FALSE(client.SendChat(request, {}, {}, nullptr).ok);
  ASSERT_EQ(server.Requests().size(), 2u);
  // Proves that the key really was sent. Without this, its absence from the log and the files
  // would say little.
  EXPECT_EQ(server.Requests()[1].Header("Authorization"), "Bearer " + U8(kKey));

  // The window takes up log entries through the event loop. The text waited for belongs to the
  // last reply, so the earlier entries are there too.
  ASSERT_TRUE(testsupport::PumpUntil([&] { return log->Text().find(u"overloaded") != std::u16string::npos; },
                                     testsupport::kEventWait))
      << "the prompt log never showed the failed reply";
  const std::u16string text = log->Text();
  for (std::u16string_view part :
       {u"  Connection test  m1  \u2248", u"\u2500\u2500 user ", u"Hello, what is your name?",
        u" Connection test \u2192 HTTP 200", u"  Rewrite  m1  \u2248", u"\u2500\u2500 system ", u"You edit prose.",
        u"\u2500\u2500 assistant ", u" Rewrite \u2192 HTTP 500"}) {
    EXPECT_NE(text.find(part), std::u16string::npos) << U8(std::u16string(part)) << "\n" << U8(text);
  }
  EXPECT_EQ(text.find(u"#"), 0u);
  // The spaces tell the lines apart: a request's heading has two before its title, a reply's line
  // has one before the title and an arrow after it.
  EXPECT_EQ(StyleOf(*log, u"  Connection test  m1"), llm::kPromptLogHeader);
  EXPECT_EQ(StyleOf(*log, u"\u2500\u2500 system"), llm::kPromptLogSystemLabel);
  EXPECT_EQ(StyleOf(*log, u"You edit prose."), llm::kPromptLogSystemText);
  EXPECT_EQ(StyleOf(*log, u"\u2500\u2500 user"), llm::kPromptLogOtherLabel);
  EXPECT_EQ(StyleOf(*log, u"Hello, what"), llm::kPromptLogOtherText);
  EXPECT_EQ(StyleOf(*log, u"\u2500\u2500 assistant"), llm::kPromptLogAssistantLabel);
  EXPECT_EQ(StyleOf(*log, u"Shorter."), llm::kPromptLogAssistantText);
  EXPECT_EQ(StyleOf(*log, u" Connection test \u2192"), llm::kPromptLogReply);
  EXPECT_EQ(StyleOf(*log, u" Rewrite \u2192"), llm::kPromptLogFailedReply);
  // The roles' colours differ from one another and from the plain text.
  wxStyledTextCtrl* editor = log->Editor()->editor;
  // Different style numbers could still be drawn alike, so the colours themselves are compared.
  EXPECT_NE(editor->StyleGetBackground(llm::kPromptLogSystemLabel), editor->StyleGetBackground(llm::kPromptLogOtherLabel));
  EXPECT_NE(editor->StyleGetBackground(llm::kPromptLogOtherLabel), editor->StyleGetBackground(llm::kPromptLogAssistantLabel));
  EXPECT_NE(editor->StyleGetBackground(llm::kPromptLogSystemText), editor->StyleGetBackground(llm::kPromptLogPlain));
  // Following the end of a text that fits keeps all of it in view.
  EXPECT_EQ(editor->GetFirstVisibleLine(), 0);
  testsupport::WriteWindowPicture(*log, QUILLFERN_ARTIFACTS_DIR "/prompt_log_window.png");

  // The key is nowhere: not in the log window, the status bar, nor any file
  // the program wrote, also after it ended and wrote its files back.
  EXPECT_EQ(U8(text).find(kKeyPart), std::string::npos);
  // The same command hides the window when it is open, and the window's size is in the settings
  // afterwards.
  window.Run(kCmdPromptLog);
  EXPECT_FALSE(log->IsShown());
  EXPECT_EQ(window.State(kCmdPromptLog).checked, std::optional<bool>(false));
  EXPECT_GT(window.home.settings->GetInt(u"PromptLog", u"Width", 0), 0);
  window.Quit();
  // Writes out settings still held in memory, so that the search below sees them. The two
  // existence checks then make sure that the search has real files to read.
  window.home.settings->Flush();
  EXPECT_TRUE(fs::exists(window.home.Path() / ".config/Corvantique/Quillfern.ini"));
  EXPECT_TRUE(fs::exists(app::PromptLibraryPath()));
  EXPECT_EQ(FilesHolding(window.home.Path(), kKeyPart), std::vector<fs::path>{});
}

TEST(LlmWindowsTest, ClosingThePromptLogWithItsCloseBoxKeepsItsText) {
  llm::PromptLog::Get().Clear();
  LlmWindow window;
  window.Run(kCmdPromptLog);
  llm::ui::CPromptLogWnd* log = window.frame->PromptLogWindow();
  llm::ChatRequest request;
  request.title = u"First";
  // The returned number ties the later reply to this request and appears after the "#" in the
  // log's text.
  const std::uint64_t first = llm::PromptLog::Get().LogRequest(request);
  ASSERT_TRUE(testsupport::PumpUntil([&] { return log->Text().find(u"First") != std::u16string::npos; },
                                     testsupport::kEventWait))
      << "the prompt log never showed the first request";
  // Closing only hides the window. The frame keeps the same object, so the pointer in log stays
  // good.
  log->Close();
  EXPECT_FALSE(log->IsShown());
  EXPECT_EQ(window.frame->PromptLogWindow(), log);
  // Logged while hidden: shown on the next opening, after the first.
  llm::PromptLog::Get().LogResponse(first, u"HTTP 200", false);
  window.Run(kCmdPromptLog);
  EXPECT_TRUE(log->IsShown());
  // With the number 7 this is "#7 First", an arrow and "HTTP 200".
  const std::u16string reply = u"#" + platform::Utf8ToUtf16(std::to_string(first)) + u" First \u2192 HTTP 200";
  ASSERT_TRUE(testsupport::PumpUntil([&] { return log->Text().find(reply) != std::u16string::npos; },
                                     testsupport::kEventWait))
      << "the reopened prompt log never showed the reply logged while it was hidden";
  // The arrow comes with the reply, so the request's title has to stand before it.
  EXPECT_LT(log->Text().find(u"First"), log->Text().find(u"\u2192"));
  // Clear empties the text; later entries still come.
  log->OnToolbarClick(llm::ui::CPromptLogWnd::kClearButton);
  EXPECT_EQ(log->Text(), u"");
  request.title = u"Second";
  // The number is taken from the log and not assumed, because other requests in the same process
  // have used numbers before.
  const std::uint64_t second = llm::PromptLog::Get().LogRequest(request);
  const std::u16string header = u"#" + platform::Utf8ToUtf16(std::to_string(second)) + u"  ";
  // Position 0 means that nothing from before the clearing has come back ahead of the new entry.
  ASSERT_TRUE(testsupport::PumpUntil([&] { return log->Text().find(header) == 0; }, testsupport::kEventWait))
      << "the cleared prompt log never began with the next request";
}

TEST(LlmWindowsTest, PromptEditorsSaveTheirFilesAndShowTheSavedText) {
  LlmWindow window;
  CBrindlecastView& view = *window.frame->View();
  window.Run(kCmdPromptScript);
  // The mode tells what the right side shows: 0 the editing pane, 1 the prompt script, 2 the
  // library, 3 the system prompt, 4 the book's own prompt, 5 the summarizer prompt.
  EXPECT_EQ(view.RightMode(), 1);
  EXPECT_TRUE(window.Editor().IsShown());
  EXPECT_FALSE(view.RightPane()->IsShown());
  EXPECT_EQ(window.Editor().Text(), window.frame->Prompts().flow.ToEditText());
  // Loading the text must not count as an edit, or Undo would take the user back to what stood
  // there before loading.
  EXPECT_FALSE(window.Editor().Editor()->editor->CanUndo());
  EXPECT_FALSE(window.Editor().Editor()->editor->GetModify());
  testsupport::WriteWindowPicture(*window.frame, QUILLFERN_ARTIFACTS_DIR "/prompt_editor_pane.png");

  // A copy, so the program's own settings change only through the text that Save reads back.
  llm::PromptFlowSettings edited = window.frame->Prompts().flow;
  edited.systemPrompt = u"You are a careful copy editor.";
  edited.rewritePrompt = u"Make it plainer.";
  window.TypeAndSave(edited.ToEditText());
  EXPECT_EQ(view.RightMode(), 0);
  // The editing pane offers the saved rewrite prompt to a book without one.
  EXPECT_EQ(view.RightPane()->applicationRewritePrompt, u"Make it plainer.");
  EXPECT_FALSE(window.Editor().IsShown());
  EXPECT_TRUE(view.RightPane()->IsShown());
  const fs::path flowFile = app::PromptFlowSettingsPath(u"");
  // Read while the program still runs, so Save itself must have written the file.
  EXPECT_NE(ReadAll(flowFile).find("You are a careful copy editor."), std::string::npos) << ReadAll(flowFile);
  window.Run(kCmdPromptScript);
  EXPECT_NE(window.Editor().Text().find(u"You are a careful copy editor."), std::u16string::npos);

  // Cancel leaves the settings and their file as they were.
  window.Run(kCmdSystemPrompt);
  EXPECT_EQ(view.RightMode(), 3);
  EXPECT_EQ(U8(window.Editor().Text()), "You are a careful copy editor.");
  window.Editor().Editor()->editor->SetText("not kept");
  window.Editor().OnButtonClick(llm::ui::CPromptFlowEditorPane::kCancelButton);
  EXPECT_EQ(view.RightMode(), 0);
  EXPECT_EQ(U8(window.frame->Prompts().flow.systemPrompt), "You are a careful copy editor.");

  window.Run(kCmdSummarizerPrompt);
  EXPECT_EQ(view.RightMode(), 5);
  // The summarizer prompt shares the file of the system and rewrite prompts.
  window.TypeAndSave(u"Summarise in three lines.");
  EXPECT_NE(ReadAll(flowFile).find("Summarise in three lines."), std::string::npos);

  // The library: its own file, read back into the program's library.
  EditPromptLibrary(*window.frame);
  EXPECT_EQ(view.RightMode(), 2);
  // The name in brackets opens an entry and the lines below it are its prompt. After Save the
  // library holds just what the text lists, here one entry.
  window.TypeAndSave(u"[Tighten]\nTighten this: {current_variation}\n");
  ASSERT_EQ(window.frame->Prompts().library.size(), 1u);
  EXPECT_EQ(U8(window.frame->Prompts().library[0].name), "Tighten");
  EXPECT_NE(ReadAll(app::PromptLibraryPath()).find("Tighten this: {current_variation}"), std::string::npos);

  // Show White Spaces reaches the prompt editor too.
  window.Run(kCmdShowWhitespace);
  EXPECT_EQ(window.Editor().Editor()->editor->GetViewWhiteSpace(), wxSTC_WS_VISIBLEALWAYS);
  // The second run switches the setting off again, so both directions reach the editor.
  window.Run(kCmdShowWhitespace);
  EXPECT_EQ(window.Editor().Editor()->editor->GetViewWhiteSpace(), wxSTC_WS_INVISIBLE);

  // The book's own system prompt goes into the book.
  window.Run(kCmdDocSystemPrompt);
  EXPECT_EQ(view.RightMode(), 4);
  // Neither the earlier saves of program-wide prompts nor opening this editor touches the book, so
  // the change seen below comes from Save.
  EXPECT_FALSE(window.frame->Doc().IsModified());
  window.TypeAndSave(u"This book is told in the first person.");
  EXPECT_EQ(U8(window.frame->Doc().book.docSystemPrompt), "This book is told in the first person.");
  EXPECT_TRUE(window.frame->Doc().IsModified());

  // A new start in the same home reads what was saved.
  window.frame->Doc().SetModifiedFlag(false);
  window.Quit();
  // Never shown, as only the prompts it loads matter. The fixture's destructor ends it like the
  // first.
  window.frame = new CMainFrame(*window.home.settings);
  EXPECT_EQ(U8(window.frame->Prompts().flow.systemPrompt), "You are a careful copy editor.");
  EXPECT_EQ(U8(window.frame->Prompts().flow.summarizerSystemPrompt), "Summarise in three lines.");
  ASSERT_EQ(window.frame->Prompts().library.size(), 1u);
}

TEST(LlmWindowsTest, TheProgramWritesItsPromptsBackWhenItEnds) {
  LlmWindow window;
  // Changed in memory without an editor or Save, so only the program's ending can put it on disk.
  window.frame->Prompts().flow.systemPrompt = u"Changed while running.";
  window.frame->Prompts().library.push_back({u"Extra", u"Do more: {current_variation}"});
  // The library file does not exist yet, so finding it later shows that ending the program wrote
  // it.
  EXPECT_FALSE(fs::exists(app::PromptLibraryPath()));
  window.Quit();
  EXPECT_NE(ReadAll(app::PromptFlowSettingsPath(u"")).find("Changed while running."), std::string::npos);
  EXPECT_NE(ReadAll(app::PromptLibraryPath()).find("Do more: {current_variation}"), std::string::npos);
}

// Help > Manual opens the manual beside the program through the desktop;
// the build typesets it with the program's own book driver. When no
// application takes it, nothing is shown.
TEST(LlmWindowsTest, ManualOpensTheTypesetManualBesideTheProgram) {
  LlmWindow window;
  testsupport::Responders responders;
  std::vector<fs::path> opened;
  bool started = true;
  // Takes the place of the desktop and records the path. The result says whether an application
  // took the file. It holds references to local variables, so it must be removed before the test
  // returns.
  platform::ui::SetDesktopOpener([&](const fs::path& file) {
    opened.push_back(file);
    return started;
  });
  window.Run(kCmdHelpManual);
  // The folder is that of the running executable, here the test program. The manual examined
  // further down is the one beside the program itself.
  EXPECT_EQ(opened, std::vector<fs::path>{platform::ExecutableFolder() / "Quillfern.pdf"});
  started = false;
  window.Run(kCmdHelpManual);
  platform::ui::SetDesktopOpener({});
  EXPECT_EQ(opened.size(), 2u);
  EXPECT_TRUE(responders.asked.empty());
  EXPECT_TRUE(responders.boxes.empty());

  const fs::path manual = fs::path(QUILLFERN_PROGRAM).parent_path() / "Quillfern.pdf";
  ASSERT_TRUE(fs::exists(manual));
  // qpdf ends with 0 only when it finds neither errors nor warnings. The quotes keep a path with
  // spaces in one piece.
  EXPECT_EQ(testsupport::RunShell("qpdf --check '" + manual.string() + "' >/dev/null 2>&1").status, 0);
  // The final dash makes pdftotext write to standard output, where RunShell collects it.
  const std::string text = testsupport::RunShell("pdftotext '" + manual.string() + "' -").output;
  for (const char* part : {"Quillfern Manual", "Talking to a Language Model", "Prompt Log"}) {
    EXPECT_NE(text.find(part), std::string::npos) << part;
  }
}

}  // namespace
