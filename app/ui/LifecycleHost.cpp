// Message boxes, dialogs and settings behind the document's operations.
#include "app/ui/LifecycleHost.h"

#include <wx/utils.h>

#include "app/FileProgress.h"
#include "app/UserFolders.h"
#include "app/ui/FileDialogs.h"
#include "app/ui/ProgressWindows.h"
#include "platform/ui/MessageBox.h"

namespace appui {
namespace {

// The progress of one read or write of a document file, shown once
// ShowsFileProgress finds it slow (reports come every few hundred KB).
class WindowFileProgress : public document::FileProgress {
 public:
  // started_ is set by calling clock_, so clock_ has to be declared before it: members are
  // initialised in the order of their declaration, not of this list. The clock must not be empty,
  // which StartFileProgress checks before it creates the object.
  WindowFileProgress(wxWindow* owner, ::ui::ThemeIndex theme, std::function<std::uint64_t()> clock,
                     document::FileWork work, std::filesystem::path path)
      : progress_(owner, theme), clock_(std::move(clock)), work_(work), path_(std::move(path)), started_(clock_()) {}

  // The time passed is counted from construction, not from the first report: started at 1000 and
  // reported at 1800 gives 800 ms for ShowsFileProgress to judge. The text goes in as a lambda, so
  // it need not be built for a report that shows nothing. The lambda refers to this call's
  // arguments and is valid only during the call.
  bool Report(std::uint64_t done, std::uint64_t total) override {
    const std::uint64_t now = clock_();
    return progress_.Report(now, app::ShowsFileProgress(now - started_, done, total),
                            [&] { return app::FileProgressText(work_, path_, done, total); });
  }

 private:
  SlowWorkProgress progress_;
  std::function<std::uint64_t()> clock_;
  document::FileWork work_;
  std::filesystem::path path_;
  std::uint64_t started_;
};

// A value without a case of its own gives a box without an icon.
platform::ui::MessageIcon ToBoxIcon(document::MessageIcon icon) {
  switch (icon) {
    case document::MessageIcon::kInformation: return platform::ui::MessageIcon::kInformation;
    case document::MessageIcon::kWarning: return platform::ui::MessageIcon::kWarning;
    case document::MessageIcon::kError: return platform::ui::MessageIcon::kError;
    default: return platform::ui::MessageIcon::kNone;
  }
}

}  // namespace

// The host owns neither the window nor the settings store; both must outlive it.
WxLifecycleHost::WxLifecycleHost(wxWindow* owner, platform::ISettingsStore& settings)
    : owner_(owner), settings_(settings) {}

// Closing the box without choosing is reported apart from No, so the caller can tell a refusal
// from no answer.
document::QuestionAnswer WxLifecycleHost::AskYesNoQuestion(std::u16string_view text) {
  platform::ui::MessageBoxRequest request;
  request.text = text;
  request.buttons = platform::ui::MessageButtons::kYesNo;
  request.icon = platform::ui::MessageIcon::kQuestion;
  switch (platform::ui::ShowMessageBox(owner_, request)) {
    case platform::ui::MessageAnswer::kYes: return document::QuestionAnswer::kYes;
    case platform::ui::MessageAnswer::kNo: return document::QuestionAnswer::kNo;
    default: return document::QuestionAnswer::kDismissed;
  }
}

// The buttons carry meanings that the passed text has to explain: Yes overwrites the file, No
// saves elsewhere, and anything else, a closed box included, cancels.
document::ChangedFileAnswer WxLifecycleHost::AskAboutChangedFile(std::u16string_view text) {
  platform::ui::MessageBoxRequest request;
  request.text = text;
  request.buttons = platform::ui::MessageButtons::kYesNoCancel;
  request.icon = platform::ui::MessageIcon::kWarning;
  request.defaultButton = 2;  // nothing is lost by an Enter pressed in haste
  switch (platform::ui::ShowMessageBox(owner_, request)) {
    case platform::ui::MessageAnswer::kYes: return document::ChangedFileAnswer::kOverwrite;
    case platform::ui::MessageAnswer::kNo: return document::ChangedFileAnswer::kSaveElsewhere;
    default: return document::ChangedFileAnswer::kCancel;
  }
}

bool WxLifecycleHost::AskYesNoWarning(std::u16string_view text) {
  return platform::ui::AskYesNoWarning(owner_, text);
}

void WxLifecycleHost::ShowMessage(std::u16string_view text, document::MessageIcon icon) {
  platform::ui::MessageBoxRequest request;
  request.text = text;
  request.icon = ToBoxIcon(icon);
  platform::ui::ShowMessageBox(owner_, request);
}

// The chosen folder is not remembered here, unlike in ChooseMarkdownExportPath; the path goes back
// to the caller as it is.
std::optional<std::filesystem::path> WxLifecycleHost::ChooseSavePath(std::u16string_view suggestedName) {
  FileDialogRequest request;
  request.save = true;
  request.title = u"Save As";
  request.wildcard = kDocumentWildcard;
  request.defaultExtension = u"qfk";
  request.folder = app::GetDocumentFolder(settings_);
  // The document folder is created with its parents if needed, so that the dialog can open in it.
  // A failure lands in error and is ignored, and the dialog is shown all the same.
  if (!request.folder.empty()) {
    std::error_code error;
    std::filesystem::create_directories(request.folder, error);
  }
  // This may be a full path, as for a saved book. CreateFileDialog then splits it, and its own
  // folder wins over the one set above.
  request.suggestedName = suggestedName;
  return ShowFileDialog(owner_, request);
}

std::optional<std::filesystem::path> WxLifecycleHost::ChooseMarkdownExportPath(
    std::u16string_view defaultName, const std::filesystem::path& suggested) {
  FileDialogRequest request;
  request.save = true;
  request.title = u"Save As";
  request.wildcard = u"Markdown Files (*.md)|*.md|All Files (*.*)|*.*";
  request.defaultExtension = u"md";
  std::error_code error;
  if (!suggested.empty() && std::filesystem::is_directory(suggested.parent_path(), error)) {
    request.folder = suggested.parent_path();
    request.suggestedName = suggested.filename().u16string();
  } else {
    request.folder = app::GetImportExportFolder(settings_);
    request.suggestedName = defaultName;
  }
  std::optional<std::filesystem::path> chosen = ShowFileDialog(owner_, request);
  // Remembered only after a confirmed dialog, so cancelling leaves the stored folder as it was.
  if (chosen) app::SetImportExportFolder(settings_, chosen->parent_path());
  return chosen;
}

// wxWidgets counts nested busy cursors, so each Begin needs its own End before the normal pointer
// returns.
void WxLifecycleHost::BeginWaitCursor() { wxBeginBusyCursor(); }
void WxLifecycleHost::EndWaitCursor() {
  // Ending a busy cursor that was not begun is an error in wxWidgets, hence the test. It sees any
  // busy cursor in the program, not just one begun here, so the calls still have to pair up.
  if (wxIsBusy()) wxEndBusyCursor();
}

// Both settings are stored as integers, and any value but 0 means on. With nothing stored, a new
// book is not technical and is justified.
document::NewBookDefaults WxLifecycleHost::GetNewBookDefaults() {
  document::NewBookDefaults defaults;
  defaults.technical = settings_.GetInt(u"View", u"DefaultParagraphStyle", 0) != 0;
  defaults.justify = settings_.GetInt(u"View", u"DefaultJustifyText", 1) != 0;
  return defaults;
}

// The three callbacks, this one and those for saved paths and status text, are optional; until one
// is set, its event is dropped without notice.
void WxLifecycleHost::ReloadPromptFlowSettings(std::u16string_view fileName) {
  if (onReloadPromptFlow) onReloadPromptFlow(fileName);
}

void WxLifecycleHost::OnPathSaved(const std::filesystem::path& path) {
  if (onPathSaved) onPathSaved(path);
}

// ShowStatus of the other interface forwards here, so both reach the frame through onStatus.
void WxLifecycleHost::ShowPendingStatus(std::u16string_view text) {
  if (onStatus) onStatus(text);
}

std::unique_ptr<document::FileProgress> WxLifecycleHost::StartFileProgress(document::FileWork work,
                                                                           const std::filesystem::path& path) {
  // Without a clock there is nothing to time the work by, so callers must be ready for a null
  // result.
  if (!clock) return nullptr;
  // The clock and the path are copied into the progress object, so it does not depend on this
  // host's members later. Without a theme callback the cream theme is used.
  return std::make_unique<WindowFileProgress>(owner_, theme ? theme() : ::ui::kThemeCream, clock, work, path);
}

// Counts as on when nothing is stored, because the fallback is 1.
bool WxLifecycleHost::AutoSelectVariation() const { return settings_.GetInt(u"View", u"AutoSelectVariation", 1) != 0; }

}  // namespace appui
