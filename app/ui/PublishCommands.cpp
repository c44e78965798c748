// The export and publish commands' dialogs, progress window and messages.
#include "app/ui/PublishCommands.h"

#include <wx/utils.h>

#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <tuple>
#include <string_view>

#include "agents/AgentRunSession.h"
#include "app/AppSettings.h"
#include "app/UserFolders.h"
#include "app/ui/CommandIds.h"
#include "app/ui/CommandTable.h"
#include "app/ui/FileDialogs.h"
#include "app/ui/MainFrame.h"
#include "app/ui/MainView.h"
#include "app/ui/ProgressWindows.h"
#include "document/DocumentCallbacks.h"
#include "document/ExternalEditCommands.h"
#include "document/PublishFront.h"
#include "document/PreviewProbe.h"
#include "document/PublishPdf.h"
#include "formats/PublishDocx.h"
#include "formats/PublishEpub.h"
#include "formats/TextExport.h"
#include "pictureeditor/ui/ImageEditorPane.h"
#include "platform/DefaultApplications.h"
#include "platform/Log.h"
#include "platform/TextConvert.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/WxText.h"
#include "publish/ui/PublishDialog.h"
#include "blockview/ui/BlockPane.h"

namespace appui {
namespace {

namespace fs = std::filesystem;
using platform::ui::MessageBoxRequest;
using platform::ui::MessageIcon;

void ShowMessage(CMainFrame& frame, std::u16string_view text, MessageIcon icon) {
  MessageBoxRequest request;
  request.text = text;
  request.icon = icon;
  platform::ui::ShowMessageBox(&frame, request);
}

// The save dialog of an export in the remembered export folder (created
// first); a confirmed dialog remembers the chosen file's folder.
std::optional<fs::path> AskForExportPath(CMainFrame& frame, std::u16string_view wildcard,
                                         std::u16string_view extension, std::u16string_view suggestedName) {
  FileDialogRequest request;
  request.save = true;
  request.title = u"Save As";
  request.wildcard = wildcard;
  request.defaultExtension = extension;
  request.folder = app::GetImportExportFolder(frame.Settings());
  request.suggestedName = suggestedName;
  if (!request.folder.empty()) {
    std::error_code ignored;
    fs::create_directories(request.folder, ignored);
  }
  std::optional<fs::path> path = ShowFileDialog(&frame, request);
  if (!path) return path;
  if (const fs::path folder = path->parent_path(); !folder.empty()) {
    const app::SettingKey& key = app::settingkeys::kImportExportFolder;
    frame.Settings().WriteString(key.section, key.name, platform::Utf8ToUtf16(folder.string()));
  }
  return path;
}

std::u16string DefaultFileName(CMainFrame& frame) {
  return document::DefaultExportFileName(frame.Doc().pathName, frame.Doc().title);
}

// A finished export's report: its failure, or after a write its warning
// (which says what went wrong with its notices, such as the pictures it left
// out) or, for a publish command (`saved` names what it wrote), its notices.
// Success alone shows nothing; every notice goes to the log as well.
void ShowReport(CMainFrame& frame, const formats::ExportReport& report, std::u16string_view saved = {}) {
  for (const std::u16string& notice : report.notices) platform::LogNotice(platform::Utf16ToUtf8(notice));
  if (!report.ok) {
    if (!report.message.empty())
      ShowMessage(frame, report.message, report.messageWithoutIcon ? MessageIcon::kNone : MessageIcon::kError);
    return;
  }
  const bool warned = !report.warning.empty();
  if (!warned && (saved.empty() || report.notices.empty())) return;
  std::u16string text(warned ? std::u16string_view(report.warning) : saved);
  for (const std::u16string& notice : report.notices) text += u"\n\n" + notice;
  ShowMessage(frame, text, warned ? MessageIcon::kWarning : MessageIcon::kInformation);
}

// Writes under a busy cursor, then shows the report.
void WriteAndReport(CMainFrame& frame, const std::function<formats::ExportReport()>& write,
                    std::u16string_view saved = {}) {
  formats::ExportReport report;
  {
    wxBusyCursor wait;
    report = write();
  }
  ShowReport(frame, report, saved);
}

void ExportPlainText(CMainFrame& frame, formats::PlainTextSpacing spacing) {
  frame.View()->FlushPendingTyping();
  const std::optional<fs::path> path =
      AskForExportPath(frame, u"Text Files (*.txt)|*.txt|All Files (*.*)|*.*", u"txt", u"");
  if (!path) return;
  WriteAndReport(frame, [&] { return formats::ExportPlainText(frame.Doc().book, spacing, *path); });
}

void ExportMarkdown(CMainFrame& frame, bool withImages) {
  frame.View()->FlushPendingTyping();
  const std::optional<fs::path> path =
      AskForExportPath(frame, u"Markdown Files (*.md)|*.md|All Files (*.*)|*.*", u"md", DefaultFileName(frame));
  if (!path) return;
  WriteAndReport(frame, [&] {
    return formats::ExportMarkdown(frame.Doc().book, document::MakeExportPictures(&frame.Doc()), *path, withImages);
  });
}

// The main view's page count of the book, when page division knows it; the
// preview leaves room for folios that wide.
int32_t WidestFolioHint(CMainFrame& frame) {
  CBrindlecastView* view = frame.View();
  blockview::ui::CBlockPane* pane = view ? view->BlockPane() : nullptr;
  if (!pane) return 0;
  const blockview::PageDivisionState& division = pane->PageDivision();
  return division.resultValid ? division.resultPageCount : 0;
}

// The publish front over the frame's settings; houseStyleOnly edits the
// printed book's style alone.
bool RunPublishFront(CMainFrame& frame, int format, bool houseStyleOnly = false) {
  frame.View()->FlushPendingTyping();
  platform::ISettingsStore& store = frame.Settings();
  const app::SettingKey openKey = app::KeyOf(app::AppSetting::kOpenPdfAfterExport);
  const app::SettingKey kindKey = app::KeyOf(app::AppSetting::kDefaultBookKind);
  document::PublishSettings settings;
  settings.openPdfAfterExport = store.GetInt(openKey.section, openKey.name, 1) != 0;
  settings.defaultBookKind = store.GetInt(kindKey.section, kindKey.name, 0);
  settings.storeOpenPdfAfterExport = [&store, openKey](bool on) { store.WriteInt(openKey.section, openKey.name, on); };
  settings.storeDefaultBookKind = [&store, kindKey](int kind) { store.WriteInt(kindKey.section, kindKey.name, kind); };
  return document::RunPublish(
      frame.Doc(), format, houseStyleOnly,
      [&frame](int f, const publish::ExportOptions& start, publish::ExportOptions& result, bool styleOnly) {
        return RunExportDialog(frame, f, start, result, styleOnly);
      },
      settings);
}

publish::ExportOptions CurrentOptions(CMainFrame& frame, int format) {
  const app::SettingKey openKey = app::KeyOf(app::AppSetting::kOpenPdfAfterExport);
  return publish::ExportOptionsFromDocument(frame.Doc().book, document::ExportDocumentPath(frame.Doc()), format,
                                            frame.Settings().GetInt(openKey.section, openKey.name, 1) != 0);
}

void PublishEpub(CMainFrame& frame) {
  if (!RunPublishFront(frame, publish::kExportEpub)) return;
  const std::optional<fs::path> path =
      AskForExportPath(frame, u"EPUB Files (*.epub)|*.epub|All Files (*.*)|*.*", u"epub", DefaultFileName(frame));
  if (!path) return;
  WriteAndReport(
      frame,
      [&] {
        return formats::PublishEpub(frame.Doc().book, CurrentOptions(frame, publish::kExportEpub),
                                    document::MakeExportPictures(&frame.Doc()), *path);
      },
      u"The EPUB was saved.");
}

void PublishDocx(CMainFrame& frame) {
  if (!RunPublishFront(frame, publish::kExportDocx)) return;
  const std::optional<fs::path> path = AskForExportPath(
      frame, u"DOCX Files (*.docx)|*.docx|All Files (*.*)|*.*", u"docx", DefaultFileName(frame));
  if (!path) return;
  WriteAndReport(
      frame,
      [&] {
        return formats::PublishDocx(frame.Doc().book, CurrentOptions(frame, publish::kExportDocx),
                                    document::MakeExportPictures(&frame.Doc()), *path);
      },
      u"The DOCX file was saved.");
}

// The progress of a PDF run over the main window, which stays disabled (but
// repaints) meanwhile. With pictures to upscale it is the upscaling window,
// with its Cancel; without, the main window's status line says what is
// being done, so no window flashes up empty for a book without pictures.
// The run's worker sets the status; it is shown when the run pumps on the UI
// thread.
class WindowPrintProgress final : public document::PrintProgress {
 public:
  WindowPrintProgress(CMainFrame& frame, bool upscaling)
      : frame_(frame),
        window_(upscaling ? new CUpscaleProgressWnd(&frame, ::ui::GetThemePalette(frame.Theme()), frame.Theme())
                          : nullptr) {
    frame_.Disable();
  }
  ~WindowPrintProgress() override {
    frame_.Enable();
    if (window_) {
      window_->Destroy();
    } else {
      // The run's last status ("Writing book.pdf") ends with it.
      frame_.ClearStatus();
    }
  }
  WindowPrintProgress(const WindowPrintProgress&) = delete;
  WindowPrintProgress& operator=(const WindowPrintProgress&) = delete;
  void SetStatus(std::u16string_view text) override {
    std::lock_guard lock(mutex_);
    status_ = text;
  }
  bool Pump() override {
    std::optional<std::u16string> status;
    {
      std::lock_guard lock(mutex_);
      status.swap(status_);
    }
    if (window_) {
      if (status) window_->SetStatus(*status);
      return PumpProgressMessages(window_);
    }
    if (status) frame_.ShowStatus(*status);
    wxSafeYield(nullptr, true);
    return false;
  }

 private:
  CMainFrame& frame_;
  CUpscaleProgressWnd* window_;
  std::mutex mutex_;
  std::optional<std::u16string> status_;  // not yet shown
};

void PublishPdf(CMainFrame& frame) {
  frame.View()->FlushPendingTyping();
  document::RunPreviewProbe(frame.Doc(), WidestFolioHint(frame));
  if (!RunPublishFront(frame, publish::kExportPdf)) return;
  const std::optional<fs::path> path =
      AskForExportPath(frame, u"PDF Files (*.pdf)|*.pdf|All Files (*.*)|*.*", u"pdf", DefaultFileName(frame));
  if (!path) return;
  document::PdfRunHooks hooks;
  // While an agent recipe or a script runs, the run shows no window and
  // leaves the main window as it is.
  hooks.openProgress = [&frame](int32_t planned) -> std::unique_ptr<document::PrintProgress> {
    if (agents::ActiveAutomationRuns().load() > 0) return nullptr;
    return std::make_unique<WindowPrintProgress>(frame, planned > 0);
  };
  const document::PdfRunResult result = document::PublishPdf(frame.Doc(), *path, hooks);
  // The run rewrote the set of pictures enlarged without the upscaler,
  // which the picture editor's print readout shows.
  if (auto* pictures = frame.View()->ShownPictureEditor()) {
    pictures->UpdatePrintReadout(frame.Doc().book.FindBlock(pictures->BlockId()));
  }
  if (!result.written) {
    if (!result.message.empty()) {
      ShowMessage(frame, result.message,
                  result.icon == document::PublishIcon::kError ? MessageIcon::kError : MessageIcon::kNone);
    }
    return;
  }
  if (!result.notes.empty()) ShowMessage(frame, u"The PDF was saved.\n\n" + result.notes, MessageIcon::kInformation);
  const app::SettingKey openKey = app::KeyOf(app::AppSetting::kOpenPdfAfterExport);
  if (frame.Settings().GetInt(openKey.section, openKey.name, 1) == 0) return;
  // The desktop's defaults say whether a program would open the file.
  if (platform::DefaultApplicationFor("application/pdf").empty()) {
    ShowMessage(frame, u"The PDF was saved, but no program on this computer is set up to open PDF files.",
                MessageIcon::kInformation);
  } else if (!platform::LaunchDefaultApplication(*path, "application/pdf")) {
    ShowMessage(frame, u"The PDF was saved, but it could not be opened.", MessageIcon::kInformation);
  }
}

}  // namespace

int RunExportDialog(CMainFrame& frame, int format, const publish::ExportOptions& start,
                    publish::ExportOptions& result, bool houseStyleOnly) {
  ::ui::ThemeIndex theme = frame.Theme();
  ::ui::ThemePalette palette = ::ui::GetThemePalette(theme);
  if (CBrindlecastView* view = frame.View()) {
    theme = view->Theme();
    palette = view->Palette();
  }
  return publish::ui::RunPublishDialog(&frame, frame.Doc(), format, start, result, houseStyleOnly, theme, palette,
                                       WidestFolioHint(frame), &frame.Settings());
}

// The toolbar's House Style button and its command: the Publish dialog for
// the printed book's style alone, its label the book's style.
static void EditHouseStyle(CMainFrame& frame) { RunPublishFront(frame, publish::kExportPdf, true); }

void AddPublishCommands(CommandTable& table) {
  using formats::PlainTextSpacing;
  for (const auto& [id, text, spacing] :
       {std::tuple{kCmdExportText, u"Export (Default)...", PlainTextSpacing::kDefault},
        std::tuple{kCmdExportCompact, u"Export Compact...", PlainTextSpacing::kCompact},
        std::tuple{kCmdExportDoubleSpaced, u"Export Double-Spaced...", PlainTextSpacing::kDoubleSpaced}}) {
    table.Add({id, text, ItemKind::kNormal, [spacing = spacing](CMainFrame& f) { ExportPlainText(f, spacing); }, {}});
  }
  table.Add({kCmdExportMarkdown, u"Export MD (No Images)...", ItemKind::kNormal,
             [](CMainFrame& f) { ExportMarkdown(f, false); }, {}});
  table.Add({kCmdExportMarkdownWithImages, u"Export MD with Images...", ItemKind::kNormal,
             [](CMainFrame& f) { ExportMarkdown(f, true); }, {}});
  table.Add({kCmdPublishPdf, u"Publish to PDF...", ItemKind::kNormal, PublishPdf, {}});
  table.Add({kCmdPublishEpub, u"Publish to EPUB...", ItemKind::kNormal, PublishEpub, {}});
  table.Add({kCmdPublishDocx, u"Publish to DOCX...", ItemKind::kNormal, PublishDocx, {}});
  table.Add({kCmdHouseStyle, u"", ItemKind::kNormal, EditHouseStyle, [](CMainFrame& f) {
               CommandState state;
               state.text = publish::HouseStyleMenuText(f.Doc().book);
               return state;
             }});
}

}  // namespace appui
