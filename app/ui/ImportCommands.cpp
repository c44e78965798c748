// The import commands' dialogs, questions, messages and status sentence.
#include "app/ui/ImportCommands.h"

#include <wx/utils.h>

#include <algorithm>
#include <string_view>

#include "app/AppSettings.h"
#include "app/UserFolders.h"
#include "app/ui/CommandIds.h"
#include "app/ui/FileDialogs.h"
#include "app/ui/MainFrame.h"
#include "app/ui/MainView.h"
#include "document/ImportCommands.h"
#include "platform/TextConvert.h"
#include "platform/ui/MessageBox.h"

namespace appui {
namespace {

namespace fs = std::filesystem;
using platform::ui::MessageAnswer;
using platform::ui::MessageBoxRequest;
using platform::ui::MessageButtons;
using platform::ui::MessageIcon;

constexpr std::u16string_view kTextWildcard =
    u"Text & Markdown (*.txt;*.md)|*.txt;*.md|Text Files (*.txt)|*.txt|Markdown Files (*.md)|*.md|All Files "
    u"(*.*)|*.*";

struct ImportCommandEntry {
  int command;
  std::u16string_view defaultExtension;
  std::u16string_view wildcard;
  bool replacesBook;  // the imported text takes the place of the book
};

constexpr ImportCommandEntry kImportCommands[] = {
    {kCmdQuickImport, u"txt", kTextWildcard, true},
    {kCmdImportAndAppend, u"txt", kTextWildcard, false},
    {kCmdImportMarkdownWithImages, u"md", u"Markdown Files (*.md)|*.md|All Files (*.*)|*.*", true},
    {kCmdImportDocx, u"docx", u"Word Documents (*.docx)|*.docx|All Files (*.*)|*.*", true},
    {kCmdImportEpub, u"epub", u"EPUB Files (*.epub)|*.epub|All Files (*.*)|*.*", true},
};

const ImportCommandEntry* FindImportCommand(int command) {
  const auto* found = std::find_if(std::begin(kImportCommands), std::end(kImportCommands),
                                   [command](const ImportCommandEntry& entry) { return entry.command == command; });
  return found == std::end(kImportCommands) ? nullptr : found;
}

MessageIcon ToBoxIcon(document::ImportIcon icon) {
  switch (icon) {
    case document::ImportIcon::kWarning: return MessageIcon::kWarning;
    case document::ImportIcon::kError: return MessageIcon::kError;
    default: return MessageIcon::kInformation;
  }
}

// The files to import, in the dialog's order; none when cancelled. A
// confirmed dialog remembers the folder the files came from.
std::vector<fs::path> AskForImportFiles(CMainFrame& frame, const ImportCommandEntry& entry) {
  FileDialogRequest request;
  request.title = u"Open";
  request.wildcard = entry.wildcard;
  request.defaultExtension = entry.defaultExtension;
  request.folder = app::GetImportExportFolder(frame.Settings());
  std::vector<fs::path> paths = ShowOpenFilesDialog(&frame, request);
  if (paths.empty()) return paths;
  app::SetImportExportFolder(frame.Settings(), paths.front().parent_path());
  return paths;
}

document::PictureAnswer AskPictureQuestion(CMainFrame& frame) {
  // The question is answered with the normal pointer; the wait cursor comes
  // back for the import that follows.
  wxBusyCursorSuspender normalPointer;
  MessageBoxRequest request;
  request.text = document::kPictureQuestion;
  request.buttons = MessageButtons::kYesNoCancel;
  request.icon = MessageIcon::kQuestion;
  switch (platform::ui::ShowMessageBox(&frame, request)) {
    case MessageAnswer::kYes: return document::PictureAnswer::kYes;
    case MessageAnswer::kNo: return document::PictureAnswer::kNo;
    default: return document::PictureAnswer::kCancel;
  }
}

document::ImportOutcome Import(CMainFrame& frame, int command, const std::vector<fs::path>& paths) {
  CBrindlecastDoc& doc = frame.Doc();
  switch (command) {
    case kCmdQuickImport: return document::QuickImportFiles(doc, paths, [&frame] { return AskPictureQuestion(frame); });
    case kCmdImportAndAppend: return document::ImportAndAppendFiles(doc, paths);
    case kCmdImportMarkdownWithImages: return document::ImportMarkdownFilesWithImages(doc, paths);
    case kCmdImportDocx: return document::ImportDocxFiles(doc, paths);
    case kCmdImportEpub: return document::ImportEpubFiles(doc, paths);
    default: return {};
  }
}

}  // namespace

bool IsImportCommand(int command) { return FindImportCommand(command) != nullptr; }

bool RunImportCommand(CMainFrame& frame, int command) {
  const ImportCommandEntry* entry = FindImportCommand(command);
  if (!entry) return false;
  // Typing still waiting in the editor reaches the book first: the append
  // keeps it in the step it can undo, and a replace import never lets it
  // land late in a block of the new book.
  frame.View()->FlushPendingTyping();
  const std::vector<fs::path> paths = AskForImportFiles(frame, *entry);
  if (paths.empty()) return false;
  // The imported book is a new, untitled one, so unsaved changes of the
  // book it replaces are offered a save first, as New and Open do.
  if (entry->replacesBook && !frame.SaveModified()) return false;
  document::ImportOutcome outcome;
  {
    wxBusyCursor wait;
    try {
      outcome = Import(frame, command, paths);
    } catch (const std::exception& error) {
      // The commands report their own failures; anything else (memory,
      // a file system fault) is shown rather than let into the event loop.
      outcome = {};
      outcome.messages.push_back({platform::Utf8ToUtf16(error.what()), document::ImportIcon::kError});
      frame.Doc().UpdateAllViews(HintRebuildAll);
    }
  }
  if (entry->replacesBook && outcome.changed) frame.AfterDocumentChanged();
  frame.ShowStatus(outcome.status);
  frame.UpdateWordCount();
  for (const document::ImportMessage& message : outcome.messages) {
    MessageBoxRequest request;
    request.text = message.text;
    request.icon = ToBoxIcon(message.icon);
    platform::ui::ShowMessageBox(&frame, request);
  }
  return outcome.changed;
}

}  // namespace appui
