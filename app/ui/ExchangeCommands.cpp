// The File menu's Roundtrip Edit commands: Export for External Editing, and
// Import External Edits with its file choice, review dialog and messages.
#include <wx/utils.h>

#include <system_error>

#include "app/UserFolders.h"
#include "app/ui/CommandIds.h"
#include "app/ui/CommandTable.h"
#include "app/ui/FileDialogs.h"
#include "app/ui/MainFrame.h"
#include "app/ui/MainView.h"
#include "document/BrindlecastDoc.h"
#include "document/ExternalEditCommands.h"
#include "document/ExternalEditImport.h"
#include "exchange/ExchangeExport.h"
#include "exchange/ui/ExternalEditReviewDlg.h"
#include "platform/TextConvert.h"
#include "platform/ui/MessageBox.h"

namespace appui {
namespace {

namespace fs = std::filesystem;
using platform::ui::MessageAnswer;
using platform::ui::MessageBoxRequest;
using platform::ui::MessageButtons;
using platform::ui::MessageIcon;

// A message with empty text shows no box, so callers can hand over the result of a read or a
// commit without checking first whether there is anything to say.
void Tell(CMainFrame& frame, const document::ExternalEditMessage& message) {
  if (message.text.empty()) return;
  MessageBoxRequest request;
  request.text = message.text;
  // Two enums share the name: document::MessageIcon comes in, and the plain MessageIcon is the
  // platform one brought in by the using line. A value outside the three named cases gives a box
  // without an icon.
  switch (message.icon) {
    case document::MessageIcon::kWarning: request.icon = MessageIcon::kWarning; break;
    case document::MessageIcon::kError: request.icon = MessageIcon::kError; break;
    case document::MessageIcon::kInformation: request.icon = MessageIcon::kInformation; break;
    default: request.icon = MessageIcon::kNone; break;
  }
  platform::ui::ShowMessageBox(&frame, request);
}

// The error_code overload returns false where the other one would throw, so a deleted export, a
// folder or an unreachable drive all simply count as no file to offer.
bool IsRegularFile(const fs::path& path) {
  std::error_code error;
  return fs::is_regular_file(path, error);
}

// The exchange file to import: the last exported file when the user takes
// it, else the one chosen in the open dialog; nullopt when the question is
// dismissed or the dialog cancelled. The chosen file's folder is remembered
// either way.
std::optional<fs::path> ChooseExchangeFile(CMainFrame& frame) {
  CBrindlecastDoc& doc = frame.Doc();
  fs::path folder = app::GetImportExportFolder(frame.Settings());
  std::u16string name = document::DefaultExportFileName(doc.pathName, doc.title) + u"_exchange.md";
  std::optional<fs::path> chosen;
  const std::optional<fs::path> last = exchange::LastExportPath(doc.exportRecords);
  // The question is asked only while the last export still exists on disk. Its folder and name are
  // taken over before the answer is known, so that after a No the open dialog starts at that same
  // file.
  if (last && IsRegularFile(*last)) {
    folder = last->parent_path();
    name = last->filename().u16string();
    MessageBoxRequest question;
    question.text = u"Import external edits from the file this document was last exported to?\n\n" +
                    platform::PathForDisplay(*last);
    question.buttons = MessageButtons::kYesNo;
    question.icon = MessageIcon::kQuestion;
    // Yes fills chosen and skips the dialog below; No leaves it empty, which leads into the
    // dialog.
    switch (platform::ui::ShowMessageBox(&frame, question)) {
      case MessageAnswer::kYes: chosen = *last; break;
      case MessageAnswer::kNo: break;
      default: return std::nullopt;  // a dismissed question ends the import
    }
  } else if (!folder.empty()) {
    std::error_code error;
    // The default name is proposed only if such a file is really in the remembered folder, because
    // the open dialog accepts existing files only. With no remembered folder the check is skipped
    // and the name stays.
    if (!fs::exists(folder / fs::path(name), error)) name.clear();
  }
  // Reached after a No, or when there was no last export to offer. request.save keeps its default
  // of false, which makes this an open dialog.
  if (!chosen) {
    FileDialogRequest request;
    request.title = u"Open";
    request.wildcard = u"Markdown Files (*.md)|*.md|All Files (*.*)|*.*";
    request.defaultExtension = u"md";
    request.folder = folder;
    request.suggestedName = name;
    chosen = ShowFileDialog(&frame, request);
  }
  if (chosen) app::SetImportExportFolder(frame.Settings(), chosen->parent_path());
  return chosen;
}

// Control passes through three gates before the book is touched: the document must allow edits, a
// file must be chosen, and the review dialog must end with OK. Leaving at any of them skips
// CommitExternalEdits.
void RunImportExternalEdits(CMainFrame& frame) {
  CBrindlecastDoc& doc = frame.Doc();
  // Typing still held by the editor goes into the book first, since ReadExternalEdits works on the
  // document and would otherwise not see the latest words.
  frame.View()->FlushPendingTyping();
  if (!doc.AllowUserEdit()) return;
  const std::optional<fs::path> file = ChooseExchangeFile(frame);
  if (!file) return;
  document::ExternalEditReading reading;
  {
    // The block limits the wait cursor to the reading; it is gone before a message box or the
    // review dialog opens.
    wxBusyCursor wait;
    try {
      // If this throws, the assignment does not take place: reading keeps its default state
      // without a review, and the test after the block shows the message set by the handler.
      reading = document::ReadExternalEdits(doc, *file);
    } catch (const std::exception& error) {
      // Memory or file-system faults: shown rather than let into the event loop.
      reading.message = {platform::Utf8ToUtf16(error.what()), document::MessageIcon::kError};
    }
  }
  if (!reading.review) {
    Tell(frame, reading.message);
    return;
  }
  // A reference into reading, which is declared outside the wait block so that it outlives both
  // the dialog and the commit.
  const document::ExternalEditReview& review = *reading.review;
  exchange::ui::CExternalEditReviewDlg dialog(&frame, review.plan, review.parsed, review.items, review.preview,
                                              review.pictures.missing, frame.Settings(), frame.View()->Theme(),
                                              frame.View()->Palette());
  if (dialog.DoModal() != wxID_OK) return;
  // The targets are read from the dialog after it has closed with OK but while the object still
  // exists. Tell stays silent if the commit returns an empty message.
  Tell(frame, document::CommitExternalEdits(doc, review, dialog.Targets()));
  frame.UpdateWordCount();
}

}  // namespace

void AddExchangeCommands(CommandTable& table) {
  table.Add({kCmdExportForExternalEditing, u"Export for External Editing...", ItemKind::kNormal,
             [](CMainFrame& f) {
               // Flushed here so that the export includes the latest typing; the import command
               // does its own flush in RunImportExternalEdits.
               f.View()->FlushPendingTyping();
               f.Doc().OnExportForExternalEditing();
             },
             {}});
  table.Add({kCmdImportExternalEdits, u"Import External Edits...", ItemKind::kNormal,
             [](CMainFrame& f) { RunImportExternalEdits(f); }, {}});
}

}  // namespace appui
