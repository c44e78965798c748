// The document's external-edit commands: export for external editing.
#include "document/ExternalEditCommands.h"

#include "document/BrindlecastDoc.h"
#include "document/DocumentLifecycle.h"
#include "exchange/DocumentId.h"
#include "exchange/ExchangeExport.h"
#include "exchange/TextForms.h"

namespace document {

std::u16string DefaultExportFileName(const std::filesystem::path& pathName, std::u16string_view title) {
  // stem() drops only the last extension, so "Draft.2.txt" gives "Draft.2". The export command
  // adds "_exchange" to the result.
  std::u16string stem = pathName.empty() ? std::u16string() : pathName.stem().u16string();
  if (stem.empty()) stem = title;
  if (stem.empty()) stem = u"Quillfern Export";
  return stem;
}

}  // namespace document

namespace {

// Ends the wait cursor on each way out of the export, early returns included. Copying is off
// because a second destructor would end it twice.
class ExportWaitCursor {
 public:
  explicit ExportWaitCursor(document::ILifecycleHost& host) : host_(host) { host_.BeginWaitCursor(); }
  ~ExportWaitCursor() { host_.EndWaitCursor(); }
  ExportWaitCursor(const ExportWaitCursor&) = delete;
  ExportWaitCursor& operator=(const ExportWaitCursor&) = delete;

 private:
  document::ILifecycleHost& host_;
};

}  // namespace

void CBrindlecastDoc::OnExportForExternalEditing() { ExportForExternalEditing(); }

void CBrindlecastDoc::ExportForExternalEditing() {
  using document::MessageIcon;
  using Outcome = exchange::ExchangeExportResult::Outcome;
  document::ILifecycleHost& host = LifecycleHost();
  if (book.blocks.empty()) {
    host.ShowMessage(u"There is nothing to export yet.", MessageIcon::kNone);
    return;
  }
  const std::filesystem::path suggested = exchange::LastExportPath(exportRecords).value_or(std::filesystem::path());
  const auto target =
      host.ChooseMarkdownExportPath(document::DefaultExportFileName(pathName, title) + u"_exchange", suggested);
  // Cancelling leaves the document untouched: no id has been given out yet and the wait cursor has
  // not begun.
  if (!target) return;
  ExportWaitCursor wait(host);

  // Zero means the document has no id yet. Once given, the id is kept for later exports, because
  // ReadExternalEdits refuses a file whose docId differs from it.
  if (documentId == 0) documentId = exchange::NewDocumentId();
  exchange::ExchangeHeader header;
  header.docId = documentId;
  // This id is fresh for each export; the import uses it to find the matching entry in
  // exportRecords.
  header.exportId = exchange::NewDocumentId();
  header.source = pathName.empty() ? title : pathName.filename().u16string();

  auto result = exchange::WriteExchangeExport(*target, exchange::BuildExchangeItems(book), header,
                                              exchange::CurrentExportStamp(), fileOps);
  // The failing outcomes return before the record is added, so a failed export is not remembered
  // as one that can come back.
  switch (result.outcome) {
    case Outcome::kRefused:
      host.ShowMessage(result.message, MessageIcon::kWarning);
      return;
    case Outcome::kCannotCreate:
      host.ShowMessage(u"Could not create the export file.", MessageIcon::kNone);
      return;
    case Outcome::kCannotWrite:
      host.ShowMessage(u"Could not write the export file.", MessageIcon::kNone);
      return;
    case Outcome::kWritten:
      break;
  }
  exportRecords.push_back(std::move(result.record));
  exchange::TrimExportRecords(exportRecords);
  // The text is unchanged, but the new record, and possibly a new document id, still have to be
  // saved with the document.
  SetModifiedFlag(true);
  host.ShowMessage(u"Exported " + exchange::DecimalString(book.blocks.size()) +
                       u" block(s) for external editing.\n\nThe file explains its own rules to whoever edits it. "
                       u"Pictures stay here and are not affected by anything done to the file.\n\nBring it back with "
                       u"File > Roundtrip Edit > Import External Edits, and save this document before closing it so "
                       u"Quillfern remembers what was exported.",
                   MessageIcon::kInformation);
}
