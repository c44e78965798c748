// The file dialogs of the document commands. Tests install a responder that
// answers without a person, as they do for message boxes.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

class wxWindow;

namespace appui {

struct FileDialogRequest {
  bool save = false;  // a save dialog with the overwrite prompt, else an open dialog
  std::u16string title;
  std::u16string wildcard;  // "Quillfern Document (*.qfk)|*.qfk|All Files (*.*)|*.*"
  std::u16string defaultExtension;  // "qfk"
  std::filesystem::path folder;     // empty: the dialog's own choice
  std::u16string suggestedName;
};

using FileDialogResponder = std::function<std::optional<std::filesystem::path>(const FileDialogRequest&)>;

// The chosen path, or nullopt when cancelled. A save without an extension
// gets the default one.
std::optional<std::filesystem::path> ShowFileDialog(wxWindow* parent, const FileDialogRequest& request);
// Replaces the dialog until reset with an empty function; returns the old one.
FileDialogResponder SetFileDialogResponder(FileDialogResponder responder);

inline constexpr std::u16string_view kDocumentWildcard = u"Quillfern Document (*.qfk)|*.qfk|All Files (*.*)|*.*";

}  // namespace appui
