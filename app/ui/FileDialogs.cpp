// The document file dialogs over wxFileDialog.
#include "app/ui/FileDialogs.h"

#include <wx/filedlg.h>

#include "platform/TextConvert.h"
#include "platform/ui/WxText.h"

namespace appui {
namespace {

// The one responder shared by SetFileDialogResponder and AskForPaths. It is created empty on first
// use, and returning a reference lets the setter replace it in place.
FileDialogResponder& Responder() {
  static FileDialogResponder responder;
  return responder;
}

// The responder's answer or the dialog's; every chosen path, in order.
std::vector<std::filesystem::path> AskForPaths(wxWindow* parent, const FileDialogRequest& request) {
  // An installed responder answers for both kinds of dialog, and no window is created at all.
  if (Responder()) return Responder()(request).paths;
  const std::unique_ptr<wxFileDialog> dialog = CreateFileDialog(parent, request);
  if (dialog->ShowModal() != wxID_OK) return {};
  std::vector<std::filesystem::path> chosen;
  // wxFileDialog has separate calls for the two modes: GetPaths belongs to a dialog with
  // wxFD_MULTIPLE, GetPath to one without it.
  if (dialog->HasFlag(wxFD_MULTIPLE)) {
    wxArrayString paths;
    dialog->GetPaths(paths);
    for (const wxString& path : paths) chosen.emplace_back(platform::ui::Utf8FromWx(path));
  } else {
    chosen.emplace_back(platform::ui::Utf8FromWx(dialog->GetPath()));
  }
  return chosen;
}

}  // namespace

SuggestedPlace SplitSuggestedName(const std::filesystem::path& folder, std::u16string_view suggestedName) {
  const std::filesystem::path suggested(suggestedName);
  SuggestedPlace place{folder, suggested.filename()};
  // With the folder /docs, the suggestion /books/a.qfk gives /books and a.qfk, while a plain a.qfk
  // stays in /docs. The suggestion's folder replaces the given one and is not joined to it.
  if (suggested.has_parent_path()) place.folder = suggested.parent_path();
  return place;
}

std::unique_ptr<wxFileDialog> CreateFileDialog(wxWindow* parent, const FileDialogRequest& request) {
  long style = request.save ? (wxFD_SAVE | wxFD_OVERWRITE_PROMPT) : (wxFD_OPEN | wxFD_FILE_MUST_EXIST);
  // Choosing several files makes sense only when opening, so the multiple flag is ignored for a
  // save.
  if (request.multiple && !request.save) style |= wxFD_MULTIPLE;
  // The dialog takes the folder and a bare file name: a suggested full path
  // (Save As of a saved book) is split into the two.
  const SuggestedPlace place = SplitSuggestedName(request.folder, request.suggestedName);
  // The default extension is not given to the dialog; ShowFileDialog adds it to the answer.
  return std::make_unique<wxFileDialog>(parent, platform::ui::ToWx(request.title),
                                        platform::ui::Utf8ToWx(place.folder.string()),
                                        platform::ui::Utf8ToWx(place.fileName.string()),
                                        platform::ui::ToWx(request.wildcard), style);
}

FileDialogResponder SetFileDialogResponder(FileDialogResponder responder) {
  // A moved-from std::function is left in an unspecified state, so the new responder has to be
  // assigned right after the move.
  FileDialogResponder old = std::move(Responder());
  Responder() = std::move(responder);
  return old;
}

std::optional<std::filesystem::path> ShowFileDialog(wxWindow* parent, const FileDialogRequest& request) {
  std::vector<std::filesystem::path> paths = AskForPaths(parent, request);
  if (paths.empty()) return std::nullopt;
  // Just the first path is returned, even if the request or a responder brought several.
  std::filesystem::path chosen = std::move(paths.front());
  // For a save with the default extension qfk, book becomes book.qfk, but book.v2 already counts
  // as having an extension and is left alone. The += appends to the file name, where / would start
  // a new path component.
  if (request.save && !request.defaultExtension.empty() && !chosen.has_extension()) {
    chosen += "." + platform::Utf16ToUtf8(request.defaultExtension);
  }
  return chosen;
}

std::vector<std::filesystem::path> ShowOpenFilesDialog(wxWindow* parent, FileDialogRequest request) {
  // The request is a copy, so forcing these two fields does not alter the caller's own.
  request.save = false;
  request.multiple = true;
  return AskForPaths(parent, request);
}

}  // namespace appui
