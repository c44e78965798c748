// The main frame's windows, commands, title, status and autosave timer.
#include "app/ui/MainFrame.h"

#include <wx/display.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include <chrono>

#include "app/AppSettings.h"
#include "app/Autosave.h"
#include "app/DictionaryChoice.h"
#include "app/StatusTexts.h"
#include "app/UserFolders.h"
#include "app/ui/AboutBox.h"
#include "app/ui/AgentRecipePane.h"
#include "app/ui/CommandIds.h"
#include "app/ui/CommandTable.h"
#include "app/ui/FileDialogs.h"
#include "app/ui/LifecycleHost.h"
#include "app/ui/LlmCommands.h"
#include "app/ui/MainToolbar.h"
#include "app/ui/MainView.h"
#include "app/ui/ThemedStatusBar.h"
#include "app/ui/ViewLayout.h"
#include "assistant/ui/RightPane.h"
#include "llm/ui/PromptLogWnd.h"
#include "pictureeditor/ui/ImageEditorPane.h"
#include "platform/Dpi.h"
#include "platform/Folders.h"
#include "platform/KeptFiles.h"
#include "platform/TextConvert.h"
#include "platform/TimingTrace.h"
#include "platform/ui/DesktopSettings.h"
#include "platform/ui/FirstShow.h"
#include "platform/ui/KeptKeys.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/WxText.h"
#include "typeset/ShippedFonts.h"
#include "ui/DpiScale.h"
#include "ui/MenuIds.h"
#include "ui/ToolbarHostWnd.h"
#include "ui/WxBridge.h"

namespace appui {
namespace {

wxDEFINE_EVENT(EVT_SHOW_PENDING_STATUS, wxThreadEvent);

std::uint64_t SteadyMilliseconds() {
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::steady_clock::now().time_since_epoch())
                                        .count());
}

// Sized from the logical DPI, so that a larger text scale gets a larger
// window and the toolbar keeps its buttons; never beyond the screen.
wxSize FirstWindowSize() {
  const wxRect area = wxDisplay().GetClientArea();
  const FrameSize size = FirstFrameSize(platform::CurrentDpi(), ::ui::RectFromWx(area));
  return wxSize(size.width, size.height);
}

}  // namespace

CMainFrame::CMainFrame(platform::ISettingsStore& settings)
    : wxFrame(nullptr, wxID_ANY, "Quillfern", wxDefaultPosition, FirstWindowSize()),
      settings_(settings),
      recentFiles_(settings),
      autosaveTimer_(this, kAutosaveTimerId) {
  clock = SteadyMilliseconds;
  SetName("QuillfernMainFrame");
  host_ = std::make_unique<WxLifecycleHost>(this, settings_);
  doc_ = std::make_unique<CBrindlecastDoc>();
  doc_->SetLifecycleHost(host_.get());
  doc_->SetHost(host_.get());
  host_->onPathSaved = [this](const std::filesystem::path& path) {
    recentFiles_.Add(path);
    RefreshRecentMenu();
    UpdateTitle();
  };
  host_->onStatus = [this](std::u16string_view text) { ShowStatus(text); };
  host_->theme = [this] { return theme_; };
  host_->clock = [this] { return clock(); };
  prompts_.Load();
  host_->onReloadPromptFlow = [this](std::u16string_view fileName) {
    prompts_.ReloadFlow(fileName);
    view_->SetApplicationPrompts(prompts_.flow);
  };

  toolbar_ = new ::ui::CToolbarHostWnd(this, 1);
  toolbar_->iconFolder = "icons";
  view_ = new CBrindlecastView(this, *doc_, settings_);
  view_->onThemeApplied = [this](::ui::ThemeIndex theme) { ApplyTheme(theme); };
  view_->SetApplicationPrompts(prompts_.flow);
  view_->AgentPane()->LoadRecipes(app::GetAgentRecipesPath());
  // A recipe run takes the active connection, the program's prompts and the
  // Saves folder as they stand when Run is pressed.
  view_->AgentPane()->jobSettings = [this](agents::AgentRunJob& job) {
    const app::AppSettings values = app::ReadAppSettings(settings_, Secrets());
    job.promptFlow = prompts_.flow;
    job.baseUrl = values.baseUrl;
    job.apiKey = values.apiKey;
    job.model = values.defaultModel;
    job.includeModel = values.includeModel;
    job.savesFolder = app::GetUserDataPath({}, "Saves");
  };
  view_->RightPane()->SetPromptLibrary(prompts_.library);
  view_->RightPane()->onEditPromptLibrary = [this] { EditPromptLibrary(*this); };
  view_->RightPane()->serverProvider = [this] {
    const app::AppSettings values = app::ReadAppSettings(settings_, Secrets());
    return assistant::RewriteServer{values.baseUrl, values.apiKey, values.defaultModel, values.includeModel};
  };
  view_->PictureEditor()->SetAiDrawWindowCommands([this] { RunLlmServerSettings(*this); },
                                                  [this] { ShowPromptLog(); });
  statusBar_ = new CThemedStatusBar(this, wxID_ANY);
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(toolbar_, 0, wxEXPAND);
  sizer->Add(view_, 1, wxEXPAND);
  sizer->Add(statusBar_, 0, wxEXPAND);
  SetSizer(sizer);
  statusBar_->SetMinSize(wxSize(-1, CThemedStatusBar::BarHeight()));
  // Marks the first painted frame in the timing trace (start-up time).
  // The program icon is read once the first frame is on the screen: its
  // pictures are not needed to paint it.
  statusBar_->onFirstPaint = [this] {
    platform::ScopedTiming mark("MainFrame::FirstPaint");
    CallAfter([this] { SetProgramIcons(*this); });
  };

  {
    platform::ScopedTiming menus("MainFrame::BuildMenus");
    BuildMenus();
  }
  {
    platform::ScopedTiming toolbar("MainFrame::BuildToolbar");
    BuildToolbar();
  }
  recentFiles_.Load();
  RefreshRecentMenu();

  // Every command runs through the table; the recent files have their own.
  for (const auto& [first, last] : {std::pair{::ui::kFirstCommand, ::ui::kLastCommand},
                                    std::pair{::ui::kFirstFrameworkCommand, ::ui::kLastFrameworkCommand},
                                    std::pair{int(kFirstToolbarCommand), int(kLastToolbarCommand)},
                                    std::pair{int(kFirstChatToolCommand), int(kLastChatToolCommand)}}) {
    Bind(wxEVT_MENU, &CMainFrame::OnTableCommand, this, first, last);
    Bind(wxEVT_UPDATE_UI, &CMainFrame::OnTableUpdate, this, first, last);
  }
  Bind(wxEVT_MENU, &CMainFrame::OnRecent, this, kCmdFileMru1, kCmdFileMru1 + 3);
  ::ui::RouteMenuIds(*this);
  Bind(wxEVT_TIMER, &CMainFrame::OnTimer, this, kAutosaveTimerId);
  Bind(wxEVT_IDLE, &CMainFrame::OnIdle, this);
  Bind(wxEVT_CLOSE_WINDOW, &CMainFrame::OnClose, this);
  Bind(EVT_SHOW_PENDING_STATUS, &CMainFrame::OnPendingStatus, this);

  doc_->OnNewDocument();
  view_->OnInitialUpdate();
  UpdateTitle();
  UpdateWordCount();
  autosaveTimer_.Start(kAutosavePeriodMs);
}

CMainFrame::~CMainFrame() {
  // Said first, so that whoever routes events to this frame stops before
  // its parts go (the panes still send events as they are destroyed).
  SendDestroyEvent();
  autosaveTimer_.Stop();
  // The panes leave the document's list of views before the document goes.
  DestroyChildren();
  view_ = nullptr;
}

bool CMainFrame::Show(bool show) {
  if (show) platform::ui::AllocateBeforeFirstShow(*this);
  return wxFrame::Show(show);
}

int CMainFrame::ToolbarPixelHeight() const { return ::ui::MulDiv(toolbar_->height, platform::CurrentDpi(), 96); }

void CMainFrame::BuildMenus() {
  auto* menuBar = new wxMenuBar;
  for (const MenuBarMenu& menu : MainMenuBar()) {
    wxMenu* built = MainCommands().BuildMenu(menu.items).release();
    if (!fileMenu_) fileMenu_ = built;
    menuBar->Append(built, platform::ui::ToWx(menu.title));
  }
  SetMenuBar(menuBar);
}

void CMainFrame::BuildToolbar() {
  toolbar_->SetHeight(36);
  toolbar_->SetMinSize(wxSize(-1, ToolbarPixelHeight()));
  Layout();
  toolbar_->colors = ::ui::MakeToolbarHostColors(0);
  toolbar_->invertIconsOnDark = false;
  toolbar_->UpdateFonts();
  toolbar_->ClearIconCaches();
  toolbar_->RecalcLayout();
  toolbar_->Refresh();
  // A button whose command the program does not have yet is left out.
  std::vector<::ui::ToolbarButtonSpec> specs = BuildMainToolbarSpecs();
  for (auto& spec : specs) {
    if (spec.kind == ::ui::kToolbarPushButton && !MainCommands().Find(spec.button.commandId)) spec.button.visible = false;
  }
  // A button without tooltip texts of its own takes its command's status text.
  toolbar_->commandStrings = [](std::int32_t id) {
    const Command* command = MainCommands().Find(id);
    return command ? command->status : std::u16string();
  };
  toolbar_->SetButtons(std::move(specs));
  toolbar_->UpdateCmdUI();
}

void CMainFrame::RefreshRecentMenu() {
  if (!fileMenu_) return;
  for (int i = 0; i < 4; ++i) {
    if (fileMenu_->FindItem(MenuId(kCmdFileMru1 + i))) fileMenu_->Destroy(MenuId(kCmdFileMru1 + i));
  }
  const auto& paths = recentFiles_.Paths();
  // The recent files sit above the separator before Exit.
  size_t position = fileMenu_->GetMenuItemCount() - 2;
  for (size_t i = 0; i < paths.size(); ++i) {
    const wxString label = wxString::Format("&%d ", static_cast<int>(i + 1)) +
                           platform::ui::Utf8ToWx(paths[i].filename().string());
    fileMenu_->Insert(position + i + 1, MenuId(kCmdFileMru1 + static_cast<int>(i)), label);
  }
}

void CMainFrame::ApplyTheme(::ui::ThemeIndex theme) {
  theme_ = theme;
  const ::ui::ThemePalette palette = ::ui::GetThemePalette(theme);
  const bool inverted = toolbar_->IconsInverted();
  toolbar_->colors = ToolbarColorsForTheme(theme);
  // The icons are dark line drawings: on a dark toolbar they are drawn
  // inverted (the host checks the background's brightness).
  toolbar_->invertIconsOnDark = true;
  // The menu bar is drawn by the toolkit: ask it for the matching variant.
  platform::ui::PreferDarkToolkitTheme(::ui::IsDarkTheme(theme));
  toolbar_->UpdateFonts();
  // Decoding the icons again is needed only when they turn over.
  if (toolbar_->IconsInverted() != inverted) toolbar_->ClearIconCaches();
  toolbar_->RecalcLayout();
  toolbar_->Refresh();
  statusBar_->background = palette.WindowBack;
  statusBar_->topLine = palette.ToolbarLine;
  statusBar_->text = palette.ControlText;
  statusBar_->Refresh();
  if (promptLog_) promptLog_->SetTheme(theme);
}

void CMainFrame::UpdateTitle() {
  const wxString title = platform::ui::ToWx(app::FrameTitle(doc_->title, doc_->IsModified()));
  if (GetTitle() != title) SetTitle(title);
}

void CMainFrame::UpdateWordCount() {
  const std::u16string text = app::WordCountText(doc_->book.CountLiveWords());
  if (text == lastWordCount_) return;
  lastWordCount_ = text;
  statusBar_->SetPaneText(1, text);
}

void CMainFrame::ShowStatus(std::u16string_view text) {
  if (text.empty()) return;
  statusBar_->SetPaneText(0, std::u16string(text));
  pendingStatus_ = text;
  wxQueueEvent(this, new wxThreadEvent(EVT_SHOW_PENDING_STATUS));
}

void CMainFrame::ClearStatus() {
  pendingStatus_.clear();
  // A menu prompt showing now gives way to the empty pane when it ends.
  if (messageBeforeMenuHelp_) messageBeforeMenuHelp_->clear();
  else statusBar_->SetPaneText(0, {});
}

void CMainFrame::DoGiveHelp(const wxString& text, bool show) {
  if (show) {
    if (!messageBeforeMenuHelp_) messageBeforeMenuHelp_ = statusBar_->PaneText(0);
    statusBar_->SetPaneText(0, platform::ui::FromWx(text));
  } else if (messageBeforeMenuHelp_) {
    statusBar_->SetPaneText(0, *messageBeforeMenuHelp_);
    messageBeforeMenuHelp_.reset();
  }
}

void CMainFrame::OnPendingStatus(wxThreadEvent&) {
  if (pendingStatus_.empty()) return;
  statusBar_->SetPaneText(0, pendingStatus_);
  pendingStatus_.clear();
}

void CMainFrame::AfterDocumentChanged() {
  view_->OnInitialUpdate();
  UpdateTitle();
  UpdateWordCount();
}

bool CMainFrame::SaveModified() {
  view_->FlushPendingTyping();
  if (!doc_->IsModified()) return true;
  return platform::ui::AskToSaveChanges(this, u"Save changes to " + doc_->title + u"?", [this] { return SaveDocument(); });
}

bool CMainFrame::NewDocument() {
  if (!SaveModified()) return false;
  ClearStatus();
  const bool created = doc_->OnNewDocument();
  AfterDocumentChanged();
  return created;
}

bool CMainFrame::OpenDocument(const std::filesystem::path& path) {
  if (!SaveModified()) return false;
  ClearStatus();
  if (!doc_->OnOpenDocument(path)) {
    // The document is as it was; a recent entry that no longer opens goes,
    // one whose opening the user stopped stays.
    if (!doc_->LastFileWorkCancelled()) {
      recentFiles_.Remove(path);
      RefreshRecentMenu();
    }
    return false;
  }
  recentFiles_.Add(path);
  RefreshRecentMenu();
  AfterDocumentChanged();
  return true;
}

bool CMainFrame::OpenWithDialog() {
  FileDialogRequest request;
  request.title = u"Open";
  request.wildcard = kDocumentWildcard;
  request.defaultExtension = u"qfk";
  request.folder = app::GetDocumentFolder(settings_);
  if (!request.folder.empty()) {
    std::error_code error;
    std::filesystem::create_directories(request.folder, error);
  }
  const std::optional<std::filesystem::path> chosen = ShowFileDialog(this, request);
  if (!chosen) return false;
  if (const std::filesystem::path folder = chosen->parent_path(); !folder.empty()) {
    settings_.WriteString(u"FileDialogs", u"DocumentFolder", platform::Utf8ToUtf16(folder.string()));
  }
  return OpenDocument(*chosen);
}

bool CMainFrame::SaveDocument() {
  view_->FlushPendingTyping();
  const bool saved = doc_->DoSave(doc_->pathName, true);
  UpdateTitle();
  return saved;
}

bool CMainFrame::SaveDocumentAs() {
  view_->FlushPendingTyping();
  const bool saved = doc_->DoSave({}, true);
  UpdateTitle();
  return saved;
}

bool CMainFrame::SelectDictionary() {
  FileDialogRequest request;
  request.title = u"Select Spell-Check Dictionary";
  request.wildcard = u"Hunspell Dictionaries (*.dic)|*.dic";
  request.defaultExtension = u"dic";
  try {
    request.folder = platform::ExecutableFolder() / "dictionaries";
  } catch (const std::exception&) {
  }
  const std::optional<std::filesystem::path> chosen = ShowFileDialog(this, request);
  if (!chosen) return false;
  const app::DictionaryChoice choice = app::InstallChosenDictionary(
      *chosen, app::GetUserDataPath({}, "dictionaries"),
      [this](std::u16string_view question) { return platform::ui::AskYesNoWarning(this, question); });
  if (choice.keptExisting) return false;
  if (!choice.error.empty()) {
    platform::ui::MessageBoxRequest box;
    box.text = choice.error;
    box.icon = platform::ui::MessageIcon::kWarning;
    platform::ui::ShowMessageBox(this, box);
    return false;
  }
  settings_.WriteString(u"Spell", u"DictAff", choice.affixName);
  settings_.WriteString(u"Spell", u"DictDic", choice.dictionaryName);
  view_->LoadSpellingDictionary();
  return true;
}

bool CMainFrame::RecoverUntitledAutosave() {
  if (!doc_->RecoverUntitledAutosave()) return false;
  AfterDocumentChanged();
  return true;
}

bool CMainFrame::TickAutosave() {
  view_->FlushPendingTyping();
  return app::RunAutosaveTick(*doc_, app::ReadAutosaveMinutes(settings_), clock());
}

bool CMainFrame::RouteTabShortcut(const wxKeyEvent& event) {
  if (platform::ui::KeepsKeysInside(dynamic_cast<wxWindow*>(event.GetEventObject()))) return false;
  if (!event.ControlDown() || event.AltDown() || event.ShiftDown()) return false;
  const int key = event.GetKeyCode();
  int n = 0;
  if (key >= '1' && key <= '6') n = key - '0';
  if (key >= WXK_NUMPAD1 && key <= WXK_NUMPAD6) n = key - WXK_NUMPAD0;
  if (n == 0) return false;
  for (const assistant::RightPaneTab& entry : view_->ShownTabs()) {
    if (entry.tab != n) continue;
    if (!entry.enabled) return false;
    view_->ActivateTab(n);
    return true;
  }
  return false;
}

void CMainFrame::SavePromptFlow() {
  prompts_.SaveFlow();
  view_->SetApplicationPrompts(prompts_.flow);
}

bool CMainFrame::RouteAlsoKey(const wxKeyEvent& event) {
  // A text field keeps its own editing keys (Shift+Insert pastes into it).
  auto* window = dynamic_cast<wxWindow*>(event.GetEventObject());
  if (dynamic_cast<wxTextCtrl*>(window) || platform::ui::KeepsKeysInside(window)) return false;
  const Command* command = MainCommands().Find(CommandOfAlsoKey(event.GetModifiers(), event.GetKeyCode()));
  if (!command) return false;
  if (command->update && !command->update(*this).enabled) return false;
  command->run(*this);
  UpdateTitle();
  return true;
}

void CMainFrame::OnTableCommand(wxCommandEvent& event) {
  const Command* command = MainCommands().Find(event.GetId());
  if (!command || !command->run) {
    event.Skip();
    return;
  }
  command->run(*this);
  // The title's mark follows the document at once; the word count follows
  // at the next idle pass, as after typing.
  UpdateTitle();
}

void CMainFrame::OnTableUpdate(wxUpdateUIEvent& event) {
  const Command* command = MainCommands().Find(event.GetId());
  if (!command) {
    event.Skip();
    return;
  }
  const CommandState state = command->update ? command->update(*this) : CommandState{};
  event.Enable(state.enabled);
  if (state.checked) event.Check(*state.checked);
  if (state.text) event.SetText(platform::ui::ToWx(*state.text));
}

void CMainFrame::OnRecent(wxCommandEvent& event) {
  const size_t index = static_cast<size_t>(event.GetId() - kCmdFileMru1);
  if (index >= recentFiles_.Paths().size()) return;
  // A copy: opening the file reorders the list the entry lives in.
  const std::filesystem::path path = recentFiles_.Paths()[index];
  OpenDocument(path);
}

void CMainFrame::OnTimer(wxTimerEvent&) { TickAutosave(); }

void CMainFrame::OnIdle(wxIdleEvent& event) {
  event.Skip();
  UpdateWordCount();
  UpdateTitle();
  // A book font that fell back for want of its file is said once, and so is
  // each of the user's files kept beside itself before it is written over.
  if (const std::u16string notice = typeset::TakeMissingShippedFontNotice(); !notice.empty()) ShowStatus(notice);
  if (const std::u16string kept = platform::TakeKeptFileNotices(); !kept.empty()) ShowStatus(kept);
}

void CMainFrame::OnClose(wxCloseEvent& event) {
  // A close the writer cancels at the save question leaves a recipe run
  // going; one that goes on stops the run before the book is closed.
  if (event.CanVeto() && !SaveModified()) {
    event.Veto();
    return;
  }
  view_->StopAgentRun();
  autosaveTimer_.Stop();
  doc_->OnCloseDocument();
  // The prompts and the recipe are written back as the program ends; a
  // failed write keeps the files as they were, and a file that could not be
  // read, or held more, stays beside the new one.
  prompts_.SaveFlow();
  prompts_.SaveLibrary();
  view_->AgentPane()->SaveRecipesFile();
  if (promptLog_) promptLog_->SavePlacement();
  Destroy();
}

app::ISecretStore* CMainFrame::Secrets() {
  if (!secretsAsked_) {
    secretsAsked_ = true;
    secrets_ = app::MakeDesktopSecretStore();
  }
  return secrets_ && secrets_->IsAvailable() ? secrets_.get() : nullptr;
}

void CMainFrame::SetSecretStore(std::unique_ptr<app::ISecretStore> secrets) {
  secrets_ = std::move(secrets);
  secretsAsked_ = true;
}

void CMainFrame::TogglePromptLog() {
  if (!promptLog_) {
    promptLog_ = new llm::ui::CPromptLogWnd(this, settings_, theme_);
    promptLog_->Show();
    promptLog_->Raise();
    return;
  }
  promptLog_->Toggle();
}

void CMainFrame::ShowPromptLog() {
  if (!promptLog_ || !promptLog_->IsShown()) {
    TogglePromptLog();
    return;
  }
  promptLog_->Raise();
}

}  // namespace appui
