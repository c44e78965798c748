// The main frame's windows, commands, title, status and autosave timer.
#include "app/ui/MainFrame.h"

#include <wx/display.h>
#include <wx/menu.h>
#include <wx/sizer.h>

#include <chrono>

#include "app/AppSettings.h"
#include "app/Autosave.h"
#include "app/DictionaryChoice.h"
#include "app/StatusTexts.h"
#include "app/TimingTrace.h"
#include "app/UserFolders.h"
#include "app/ui/AboutBox.h"
#include "app/ui/CommandIds.h"
#include "app/ui/EditorsCopyPrinting.h"
#include "app/ui/FileDialogs.h"
#include "app/ui/ImportCommands.h"
#include "app/ui/LifecycleHost.h"
#include "app/ui/MainToolbar.h"
#include "app/ui/MainView.h"
#include "app/ui/ThemedStatusBar.h"
#include "app/ui/ViewLayout.h"
#include "app/ui/ViewPanes.h"
#include "blockview/ui/BlockPane.h"
#include "platform/Dpi.h"
#include "typeset/ShippedFonts.h"
#include "platform/Folders.h"
#include "platform/TextConvert.h"
#include "platform/ui/DesktopSettings.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/WxText.h"
#include "ui/DpiScale.h"
#include "ui/MenuIds.h"
#include "ui/ToolbarHostWnd.h"
#include "ui/WxBridge.h"

namespace appui {
namespace {

wxDEFINE_EVENT(EVT_SHOW_PENDING_STATUS, wxThreadEvent);

// Commands on the toolbar whose panes and engines the program does not have
// yet: they show disabled rather than do nothing.
constexpr int kUnbuiltCommands[] = {kCmdHouseStyle,  kCmdReadingMode, kCmdReadingLayout, kCmdJustify,
                                    kCmdNormalParagraph, kCmdH1,     kCmdH2,            kCmdH3,
                                    kCmdStartChapter, kCmdInlineStyling, kCmdFullDiff,   kCmdHeatMap,
                                    kCmdEditNote,     kCmdRearrange,     kCmdTextSelect,
                                    kCmdManualSplit, kCmdLlmSettings, kCmdPromptScript};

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

  toolbar_ = new ::ui::CToolbarHostWnd(this, 1);
  toolbar_->iconFolder = "icons";
  view_ = new CBrindlecastView(this, *doc_, settings_);
  view_->onThemeApplied = [this](::ui::ThemeIndex theme) { ApplyTheme(theme); };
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
    app::ScopedTiming mark("MainFrame::FirstPaint");
    CallAfter([this] { SetProgramIcons(*this); });
  };

  BuildMenus();
  BuildToolbar();
  recentFiles_.Load();
  RefreshRecentMenu();

  Bind(wxEVT_MENU, &CMainFrame::OnCommand, this, kCmdFileNew, kCmdFileSaveAs);
  Bind(wxEVT_MENU, &CMainFrame::OnCommand, this, kCmdEditUndo, kCmdEditRedo);
  Bind(wxEVT_MENU, &CMainFrame::OnCommand, this, kCmdPreviousBlock, kCmdNextBlock);
  Bind(wxEVT_MENU, &CMainFrame::OnCommand, this, kCmdAppExit);
  Bind(wxEVT_MENU, &CMainFrame::OnCommand, this, kCmdSelectDictionary);
  Bind(wxEVT_MENU, &CMainFrame::OnCommand, this, kCmdShowPageDivision);
  Bind(
      wxEVT_UPDATE_UI,
      [this](wxUpdateUIEvent& event) {
        const blockview::ui::CBlockPane* pane = view_ ? view_->BlockPane() : nullptr;
        event.Check(pane && pane->PageDivisionChecked());
      },
      kCmdShowPageDivision);
  for (int command : {kCmdQuickImport, kCmdImportAndAppend, kCmdImportMarkdownWithImages, kCmdImportDocx,
                      kCmdImportEpub}) {
    Bind(wxEVT_MENU, &CMainFrame::OnCommand, this, command);
  }
  Bind(wxEVT_MENU, &CMainFrame::OnCommand, this, kCmdFilePrintSetup, kCmdFilePrintPreview);
  Bind(wxEVT_MENU, &CMainFrame::OnCommand, this, kCmdAppAbout);
  Bind(wxEVT_MENU, &CMainFrame::OnCommand, this, kCmdEditorsCopySetup);
  Bind(wxEVT_MENU, &CMainFrame::OnRecent, this, kCmdFileMru1, kCmdFileMru1 + 3);
  Bind(wxEVT_MENU, &CMainFrame::OnThemeCommand, this, kThemeMenuBase, kThemeMenuBase + ::ui::kThemeCount - 1);
  for (int command : kUnbuiltCommands) Bind(wxEVT_UPDATE_UI, &CMainFrame::OnUpdateUnbuilt, this, command);
  Bind(wxEVT_UPDATE_UI, &CMainFrame::OnUpdateSave, this, kCmdFileSave);
  Bind(wxEVT_UPDATE_UI, &CMainFrame::OnUpdateUndoRedo, this, kCmdEditUndo, kCmdEditRedo);
  // "Animate Version Changes" switches the block pane's animation and shows its state.
  Bind(
      wxEVT_MENU,
      [this](wxCommandEvent&) {
        if (auto* pane = view_ ? view_->BlockPane() : nullptr) pane->SetAnimateVersions(!pane->AnimateVersions());
      },
      kCmdAnimateVersions);
  Bind(
      wxEVT_UPDATE_UI,
      [this](wxUpdateUIEvent& event) {
        auto* pane = view_ ? view_->BlockPane() : nullptr;
        event.Enable(pane != nullptr);
        event.Check(pane && pane->AnimateVersions());
      },
      kCmdAnimateVersions);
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
  autosaveTimer_.Stop();
  // The panes leave the document's list of views before the document goes.
  DestroyChildren();
  view_ = nullptr;
}

int CMainFrame::ToolbarPixelHeight() const { return ::ui::MulDiv(toolbar_->height, platform::CurrentDpi(), 96); }

void CMainFrame::BuildMenus() {
  auto* menuBar = new wxMenuBar;
  fileMenu_ = new wxMenu;
  fileMenu_->Append(MenuId(kCmdFileNew), "&New\tCtrl+N");
  fileMenu_->Append(MenuId(kCmdFileOpen), "&Open...\tCtrl+O");
  fileMenu_->Append(MenuId(kCmdFileSave), "&Save\tCtrl+S");
  fileMenu_->Append(MenuId(kCmdFileSaveAs), "Save &As...");
  fileMenu_->AppendSeparator();
  fileMenu_->Append(MenuId(kCmdQuickImport), "Quick Import Text or MD...");
  auto* text = new wxMenu;
  text->Append(MenuId(kCmdImportAndAppend), "Import and Append...");
  fileMenu_->AppendSubMenu(text, "TXT");
  auto* markdown = new wxMenu;
  markdown->Append(MenuId(kCmdImportMarkdownWithImages), "Import MD with Images...");
  fileMenu_->AppendSubMenu(markdown, "MD");
  auto* publications = new wxMenu;
  publications->Append(MenuId(kCmdImportDocx), "Import DOCX...");
  publications->Append(MenuId(kCmdImportEpub), "Import EPUB...");
  fileMenu_->AppendSubMenu(publications, "Import Publications");
  fileMenu_->AppendSeparator();
  fileMenu_->Append(MenuId(kCmdFilePrint), "&Print Editor's Copy...\tCtrl+P");
  fileMenu_->Append(MenuId(kCmdFilePrintPreview), "Print Pre&view (Editor's Copy)");
  fileMenu_->Append(MenuId(kCmdEditorsCopySetup), "Editor's Copy &Setup...", "Choose what the editor's copy prints");
  fileMenu_->Append(MenuId(kCmdFilePrintSetup), "P&rint Setup...");
  fileMenu_->AppendSeparator();
  fileMenu_->Append(MenuId(kCmdAppExit), "E&xit");
  menuBar->Append(fileMenu_, "&File");
  auto* edit = new wxMenu;
  edit->Append(MenuId(kCmdEditUndo), "&Undo\tCtrl+Z");
  edit->Append(MenuId(kCmdEditRedo), "&Redo\tCtrl+Y");
  menuBar->Append(edit, "&Edit");
  auto* view = new wxMenu;
  auto* themes = new wxMenu;
  for (int theme = 0; theme < ::ui::kThemeCount; ++theme) {
    themes->AppendRadioItem(kThemeMenuBase + theme, platform::ui::ToWx(::ui::ThemeName(theme)));
  }
  view->AppendSubMenu(themes, "&Theme");
  view->Append(MenuId(kCmdPreviousBlock), "&Previous Block");
  view->Append(MenuId(kCmdNextBlock), "&Next Block");
  view->AppendSeparator();
  view->AppendCheckItem(MenuId(kCmdShowPageDivision), "Show Page &Division (PDF)");
  menuBar->Append(view, "&View");
  auto* tools = new wxMenu;
  tools->Append(MenuId(kCmdSelectDictionary), "Select Spellcheck Dictionary...");
  menuBar->Append(tools, "&Tools");
  auto* help = new wxMenu;
  help->Append(MenuId(kCmdAppAbout), "&About Quillfern...");
  menuBar->Append(help, "&Help");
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
  toolbar_->SetButtons(BuildMainToolbarSpecs());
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
  toolbar_->colors = ToolbarColorsForTheme(theme);
  // The icons are dark line drawings: on a dark toolbar they are drawn
  // inverted (the host checks the background's brightness).
  toolbar_->invertIconsOnDark = true;
  // The menu bar is drawn by the toolkit: ask it for the matching variant.
  platform::ui::PreferDarkToolkitTheme(::ui::IsDarkTheme(theme));
  toolbar_->UpdateFonts();
  toolbar_->ClearIconCaches();
  toolbar_->RecalcLayout();
  toolbar_->Refresh();
  statusBar_->background = palette.WindowBack;
  statusBar_->topLine = palette.ToolbarLine;
  statusBar_->text = palette.ControlText;
  statusBar_->Refresh();
  if (wxMenuBar* bar = GetMenuBar()) {
    if (wxMenuItem* item = bar->FindItem(kThemeMenuBase + theme)) item->Check(true);
  }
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
  platform::ui::MessageBoxRequest request;
  request.text = u"Save changes to " + doc_->title + u"?";
  request.buttons = platform::ui::MessageButtons::kYesNoCancel;
  request.icon = platform::ui::MessageIcon::kQuestion;
  switch (platform::ui::ShowMessageBox(this, request)) {
    case platform::ui::MessageAnswer::kYes: return SaveDocument();
    case platform::ui::MessageAnswer::kNo: return true;
    default: return false;
  }
}

bool CMainFrame::NewDocument() {
  if (!SaveModified()) return false;
  const bool created = doc_->OnNewDocument();
  AfterDocumentChanged();
  return created;
}

bool CMainFrame::OpenDocument(const std::filesystem::path& path) {
  if (!SaveModified()) return false;
  if (!doc_->OnOpenDocument(path)) {
    // The document is as it was; a recent entry that no longer opens goes.
    recentFiles_.Remove(path);
    RefreshRecentMenu();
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
  const app::DictionaryChoice choice = app::InstallChosenDictionary(*chosen, app::GetUserDataPath({}, "dictionaries"));
  if (!choice.error.empty()) {
    platform::ui::MessageBoxRequest box;
    box.text = choice.error;
    box.icon = platform::ui::MessageIcon::kWarning;
    platform::ui::ShowMessageBox(this, box);
    return false;
  }
  settings_.WriteString(u"Spell", u"DictAff", choice.affixName);
  settings_.WriteString(u"Spell", u"DictDic", choice.dictionaryName);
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
  if (!event.ControlDown() || event.AltDown() || event.ShiftDown()) return false;
  const int key = event.GetKeyCode();
  int n = 0;
  if (key >= '1' && key <= '6') n = key - '0';
  if (key >= WXK_NUMPAD1 && key <= WXK_NUMPAD6) n = key - WXK_NUMPAD0;
  if (n == 0) return false;
  for (const RightPaneTabEntry& entry : view_->ShownTabs()) {
    if (entry.tab != n) continue;
    if (!entry.enabled) return false;
    view_->ActivateTab(n);
    return true;
  }
  return false;
}

void CMainFrame::OnCommand(wxCommandEvent& event) {
  switch (event.GetId()) {
    case kCmdFileNew: NewDocument(); break;
    case kCmdFileOpen: OpenWithDialog(); break;
    case kCmdFileSave: SaveDocument(); break;
    case kCmdFileSaveAs: SaveDocumentAs(); break;
    case kCmdAppExit: Close(); break;
    case kCmdSelectDictionary: SelectDictionary(); break;
    case kCmdFilePrint:
    case kCmdFileQuickPrint: view_->PrintEditorsCopy(false); break;
    case kCmdFilePrintPreview: view_->PrintEditorsCopy(true); break;
    case kCmdEditorsCopySetup: view_->EditorsCopySetup(); break;
    case kCmdFilePrintSetup: view_->Printing().PrintSetup(this); break;
    case kCmdAppAbout: {
      CAboutDlg about(this);
      about.ShowModal();
      break;
    }
    case kCmdEditUndo:
    case kCmdEditRedo:
      view_->FlushPendingTyping();
      if (event.GetId() == kCmdEditUndo) {
        doc_->Undo();
      } else {
        doc_->Redo();
      }
      break;
    case kCmdShowPageDivision:
      if (blockview::ui::CBlockPane* pane = view_->BlockPane()) pane->TogglePageDivision();
      break;
    case kCmdPreviousBlock:
    case kCmdNextBlock: {
      const auto& blocks = doc_->book.blocks;
      for (size_t i = 0; i < blocks.size(); ++i) {
        if (blocks[i].id != doc_->book.selectedBlockId) continue;
        view_->FlushPendingTyping();
        if (event.GetId() == kCmdPreviousBlock && i > 0) doc_->SelectBlock(blocks[i - 1].id);
        if (event.GetId() == kCmdNextBlock && i + 1 < blocks.size()) doc_->SelectBlock(blocks[i + 1].id);
        break;
      }
      break;
    }
    default:
      if (IsImportCommand(event.GetId())) {
        RunImportCommand(*this, event.GetId());
      } else {
        event.Skip();
      }
      break;
  }
}

void CMainFrame::OnRecent(wxCommandEvent& event) {
  const size_t index = static_cast<size_t>(event.GetId() - kCmdFileMru1);
  if (index >= recentFiles_.Paths().size()) return;
  // A copy: opening the file reorders the list the entry lives in.
  const std::filesystem::path path = recentFiles_.Paths()[index];
  OpenDocument(path);
}

void CMainFrame::OnThemeCommand(wxCommandEvent& event) { view_->SetTheme(event.GetId() - kThemeMenuBase); }

void CMainFrame::OnUpdateUnbuilt(wxUpdateUIEvent& event) { event.Enable(false); }

void CMainFrame::OnUpdateSave(wxUpdateUIEvent& event) { event.Enable(true); }

void CMainFrame::OnUpdateUndoRedo(wxUpdateUIEvent& event) {
  // Typing not yet recorded is the first thing Undo takes back, and it ends
  // the redo history.
  const bool typing = doc_->PendingEditChanged();
  if (event.GetId() == kCmdEditUndo) {
    event.Enable(typing || !doc_->UndoSteps().empty());
  } else {
    event.Enable(!typing && !doc_->RedoSteps().empty());
  }
}

void CMainFrame::OnTimer(wxTimerEvent&) { TickAutosave(); }

void CMainFrame::OnIdle(wxIdleEvent& event) {
  event.Skip();
  UpdateWordCount();
  UpdateTitle();
  // A book font that fell back for want of its file is said once.
  if (const std::u16string notice = typeset::TakeMissingShippedFontNotice(); !notice.empty()) ShowStatus(notice);
}

void CMainFrame::OnClose(wxCloseEvent& event) {
  if (event.CanVeto() && !SaveModified()) {
    event.Veto();
    return;
  }
  autosaveTimer_.Stop();
  doc_->OnCloseDocument();
  Destroy();
}

}  // namespace appui
