// The file dialogs of the document commands. Tests install a responder that
// answers without a person, as they do for message boxes.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class wxFileDialog;
class wxWindow;

namespace appui {

struct FileDialogRequest {
  bool save = false;      // a save dialog with the overwrite prompt, else an open dialog
  bool multiple = false;  // an open dialog in which several files can be chosen
  std::u16string title;
  std::u16string wildcard;  // "Quillfern Document (*.qfk)|*.qfk|All Files (*.*)|*.*"
  std::u16string defaultExtension;  // "qfk"
  std::filesystem::path folder;     // empty: the dialog's own choice
  std::u16string suggestedName;
};

// What a dialog answered: the chosen paths in the dialog's order, none when
// cancelled. Converts from a single path so a responder may answer with one.
struct FileDialogAnswer {
  std::vector<std::filesystem::path> paths;

  FileDialogAnswer() = default;
  FileDialogAnswer(std::nullopt_t) {}
  FileDialogAnswer(std::filesystem::path path) { paths.push_back(std::move(path)); }
  FileDialogAnswer(std::optional<std::filesystem::path> path) {
    if (path) paths.push_back(std::move(*path));
  }
  FileDialogAnswer(std::vector<std::filesystem::path> chosen) : paths(std::move(chosen)) {}
};

using FileDialogResponder = std::function<FileDialogAnswer(const FileDialogRequest&)>;

// The chosen path, or nullopt when cancelled. A save without an extension
// gets the default one.
std::optional<std::filesystem::path> ShowFileDialog(wxWindow* parent, const FileDialogRequest& request);
// An open dialog that allows several files (`request.multiple` is implied):
// the chosen paths in the dialog's order, empty when cancelled.
std::vector<std::filesystem::path> ShowOpenFilesDialog(wxWindow* parent, FileDialogRequest request);
// The folder a dialog opens in and the bare file name it proposes: a
// suggested name with a folder of its own brings that folder.
struct SuggestedPlace {
  std::filesystem::path folder;
  std::filesystem::path fileName;
};
SuggestedPlace SplitSuggestedName(const std::filesystem::path& folder, std::u16string_view suggestedName);
// The dialog a request shows when no responder answers it.
std::unique_ptr<wxFileDialog> CreateFileDialog(wxWindow* parent, const FileDialogRequest& request);
// Replaces the dialog until reset with an empty function; returns the old one.
FileDialogResponder SetFileDialogResponder(FileDialogResponder responder);

inline constexpr std::u16string_view kDocumentWildcard = u"Quillfern Document (*.qfk)|*.qfk|All Files (*.*)|*.*";

}  // namespace appui
