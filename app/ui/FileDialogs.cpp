// The document file dialogs over wxFileDialog.
#include "app/ui/FileDialogs.h"

#include <wx/filedlg.h>

#include "platform/TextConvert.h"
#include "platform/ui/WxText.h"

namespace appui {
namespace {

FileDialogResponder& Responder() {
  static FileDialogResponder responder;
  return responder;
}

}  // namespace

FileDialogResponder SetFileDialogResponder(FileDialogResponder responder) {
  FileDialogResponder old = std::move(Responder());
  Responder() = std::move(responder);
  return old;
}

std::optional<std::filesystem::path> ShowFileDialog(wxWindow* parent, const FileDialogRequest& request) {
  std::optional<std::filesystem::path> chosen;
  if (Responder()) {
    chosen = Responder()(request);
  } else {
    const long style = request.save ? (wxFD_SAVE | wxFD_OVERWRITE_PROMPT) : (wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    wxFileDialog dialog(parent, platform::ui::ToWx(request.title), platform::ui::Utf8ToWx(request.folder.string()),
                        platform::ui::ToWx(request.suggestedName), platform::ui::ToWx(request.wildcard), style);
    if (dialog.ShowModal() != wxID_OK) return std::nullopt;
    chosen = std::filesystem::path(platform::ui::Utf8FromWx(dialog.GetPath()));
  }
  if (chosen && request.save && !request.defaultExtension.empty() && !chosen->has_extension()) {
    *chosen += "." + platform::Utf16ToUtf8(request.defaultExtension);
  }
  return chosen;
}

}  // namespace appui
