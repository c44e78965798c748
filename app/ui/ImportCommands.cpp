// The import commands' dialogs, questions, messages and status sentence.
#include "app/ui/ImportCommands.h"

#include <wx/utils.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>

#include "app/AppSettings.h"
#include "app/UserFolders.h"
#include "app/ui/CommandIds.h"
#include "app/ui/FileDialogs.h"
#include "app/ui/MainFrame.h"
#include "app/ui/MainView.h"
#include "app/ui/ProgressWindows.h"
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

// The progress of an import's pictures: once they have taken half a
// second, a window over the frame counts them with a Cancel, pumped from
// inside the import.
class PictureImportProgress {
 public:
  explicit PictureImportProgress(CMainFrame& frame) : progress_(&frame, frame.Theme()) {}
  bool operator()(int done, int total) {
    const std::uint64_t now = static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
    if (!started_) started_ = now;
    return progress_.Report(now, now - *started_ >= 500, [&] {
      return u"Importing pictures: " + platform::Utf8ToUtf16(std::to_string(done)) + u" of " +
             platform::Utf8ToUtf16(std::to_string(total));
    });
  }

 private:
  SlowWorkProgress progress_;
  std::optional<std::uint64_t> started_;  // the first report
};

document::ImportOutcome Import(CMainFrame& frame, int command, const std::vector<fs::path>& paths) {
  CBrindlecastDoc& doc = frame.Doc();
  PictureImportProgress progress(frame);
  const auto report = [&progress](int done, int total) { return progress(done, total); };
  switch (command) {
    case kCmdQuickImport:
      return document::QuickImportFiles(doc, paths, [&frame] { return AskPictureQuestion(frame); }, report);
    case kCmdImportAndAppend: return document::ImportAndAppendFiles(doc, paths);
    case kCmdImportMarkdownWithImages: return document::ImportMarkdownFilesWithImages(doc, paths, report);
    case kCmdImportDocx: return document::ImportDocxFiles(doc, paths, report);
    case kCmdImportEpub: return document::ImportEpubFiles(doc, paths, report);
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
  // A changed book with nothing to say about its chapters clears the line, so
  // it no longer speaks of what came before the import.
  if (outcome.changed && outcome.status.empty()) frame.ClearStatus();
  else frame.ShowStatus(outcome.status);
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
