// The front every publish command goes through: the options filled from the
// document, the publish dialog, the choices written back into the document
// as one undo step, a title page when the user asked for one, and whether
// the command goes on to write its file.
#pragma once

#include <functional>
#include <string>

#include "publish/ExportOptions.h"

class CBrindlecastDoc;

namespace document {

// The publish dialog: edits `result` (a copy of `start`) and answers 0
// (cancel), 1 (publish, or OK in house-style mode) or 2 (add a title page).
using ExportDialog = std::function<int(int format, const publish::ExportOptions& start,
                                       publish::ExportOptions& result, bool houseStyleOnly)>;

// The application settings the front reads and writes.
struct PublishSettings {
  bool openPdfAfterExport = true;
  int defaultBookKind = 0;  // the family of new documents' house style
  std::function<void(bool)> storeOpenPdfAfterExport;
  std::function<void(int)> storeDefaultBookKind;
};

// The document's path as the export title falls back to it (the book's
// title, else this file's name, else "Quillfern Export"): empty while the
// document has no file, whose window name ("Untitled") is no title.
std::u16string ExportDocumentPath(const CBrindlecastDoc& doc);

// Title, author and language trimmed of blanks, a language of exactly "en"
// made empty, and body fonts naming the reference's family (empty counts as
// Georgia) spelled as the reference spells them.
void NormalizeExportOptions(publish::ExportOptions& options, const publish::ExportOptions& reference);

// True when the caller goes on and writes; false when the dialog was
// cancelled or a title page was added instead.
bool RunPublish(CBrindlecastDoc& doc, int format, bool houseStyleOnly, const ExportDialog& dialog,
                PublishSettings& settings);

}  // namespace document
