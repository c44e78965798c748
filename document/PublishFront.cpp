// The publish front.
#include "document/PublishFront.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "document/BrindlecastDoc.h"
#include "platform/Environment.h"
#include "platform/TextConvert.h"

namespace document {
namespace {

// A text of nothing but blanks gives an empty string. Otherwise both ends are found first and the
// part between is cut out once, so blanks inside the text stay: "  My  Book " becomes "My  Book".
std::u16string Trimmed(const std::u16string& text) {
  constexpr std::u16string_view kBlanks = u" \t\r\n";
  const size_t first = text.find_first_not_of(kBlanks);
  if (first == std::u16string::npos) return {};
  return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

// Two spellings of one family would otherwise compare as different options in RunPublish and count
// as an edit of the book. A font of another family stays as chosen.
void KeepReferenceFont(HouseStyle& style, const HouseStyle& reference) {
  if (SameFontFamily(style.bodyFont, reference.bodyFont)) style.bodyFont = reference.bodyFont;
}

// The state a diagnostic line compares with.
struct HistoryMark {
  size_t undo = 0;
  size_t redo = 0;
  bool modified = false;
  // Copies plain numbers out of the document, so a mark taken before the dialog still holds the
  // old state once the document has changed.
  static HistoryMark Of(const CBrindlecastDoc& doc) {
    return {doc.UndoSteps().size(), doc.RedoSteps().size(), doc.IsModified()};
  }
};

// One line per run of the publish dialog, appended to the file named by
// QUILLFERN_DUMP_EXPORT_DIALOG when that is set.
void DumpExportDialogOutcome(const CBrindlecastDoc& doc, int format, const char* outcome, const HistoryMark& before) {
  const std::optional<std::string> file = platform::GetVariable("QUILLFERN_DUMP_EXPORT_DIALOG");
  if (!file || file->empty() || file->size() > 259) return;
  static constexpr const char* kNames[] = {"pdf", "epub", "docx"};
  const HistoryMark now = HistoryMark::Of(doc);
  char line[200];
  // snprintf ends the line at 199 characters at the most; a format outside 0 to 2 is written as
  // pdf.
  std::snprintf(line, sizeof line, "export-dialog format=%s outcome=%s undo=%zu->%zu redo=%zu->%zu modified=%d->%d\n",
                format >= 0 && format <= 2 ? kNames[format] : "pdf", outcome, before.undo, now.undo, before.redo,
                now.redo, int(before.modified), int(now.modified));
  // Append mode keeps the lines of earlier runs. When the file cannot be opened the line is
  // dropped and publishing goes on.
  if (FILE* out = std::fopen(file->c_str(), "a")) {
    std::fputs(line, out);
    std::fclose(out);
  }
}

}  // namespace

std::u16string ExportDocumentPath(const CBrindlecastDoc& doc) {
  return doc.pathName.empty() ? std::u16string() : platform::Utf8ToUtf16(doc.pathName.string());
}

void NormalizeExportOptions(publish::ExportOptions& options, const publish::ExportOptions& reference) {
  options.title = Trimmed(options.title);
  options.author = Trimmed(options.author);
  options.language = Trimmed(options.language);
  // Compared after trimming, so " en " is emptied as well.
  if (options.language == u"en") options.language.clear();
  KeepReferenceFont(options.houseStyle, reference.houseStyle);
  if (options.customStyle && reference.customStyle) KeepReferenceFont(*options.customStyle, *reference.customStyle);
}

bool RunPublish(CBrindlecastDoc& doc, int format, bool houseStyleOnly, const ExportDialog& dialog,
                PublishSettings& settings) {
  const HistoryMark before = HistoryMark::Of(doc);
  const publish::ExportOptions start =
      publish::ExportOptionsFromDocument(doc.book, ExportDocumentPath(doc), format, settings.openPdfAfterExport);
  publish::ExportOptions result;
  const int outcome = dialog(format, start, result, houseStyleOnly);
  // Any answer but 1 and 2 counts as cancel and leaves before a setting or the book is touched.
  if (outcome != 1 && outcome != 2) {
    DumpExportDialogOutcome(doc, format, "cancel", before);
    return false;
  }
  // Taken before the normalizing below, so the title page gets both texts as the dialog returned
  // them.
  const std::u16string title = result.title;
  const std::u16string author = result.author;
  // This choice belongs to the application, not to the book, so it is stored here and makes no
  // undo step. An unset value leaves the setting alone.
  if (result.openAfterExport && *result.openAfterExport != settings.openPdfAfterExport) {
    settings.openPdfAfterExport = *result.openAfterExport;
    if (settings.storeOpenPdfAfterExport) settings.storeOpenPdfAfterExport(settings.openPdfAfterExport);
  }
  // The starting options go through the same normalizing as the result. A document language of
  // "en" then equals an untouched "en" from the dialog, and only real choices count as a change.
  publish::ExportOptions reference = start;
  NormalizeExportOptions(reference, start);
  NormalizeExportOptions(result, start);
  // Already dealt with above; taking the reference's value keeps it from making the options look
  // changed.
  result.openAfterExport = reference.openAfterExport;
  const bool changed = !(result == reference);
  if (changed) {
    // A value the dialog left as proposed keeps the document's own, which may
    // be empty: a title derived from the file name is not frozen into the book.
    publish::ExportOptions apply = result;
    if (apply.title == reference.title) apply.title = doc.book.title;
    if (apply.author == reference.author) apply.author = doc.book.author;
    if (apply.language == reference.language) apply.language = doc.book.language;
    doc.ApplyExportDialogResult(apply, format);
    // An EPUB run leaves the default kind for new documents as it was.
    if (format != publish::kExportEpub && int(apply.houseStyle.family) != settings.defaultBookKind) {
      settings.defaultBookKind = int(apply.houseStyle.family);
      if (settings.storeDefaultBookKind) settings.storeDefaultBookKind(settings.defaultBookKind);
    }
  }
  // Written after the choices are applied but before a title page goes in, so the counts show the
  // effect of the options alone.
  DumpExportDialogOutcome(doc, format, outcome == 2 ? "title-page" : changed ? "committed" : "unchanged", before);
  if (outcome == 2) {
    doc.InsertTitlePage(title, author);
    return false;
  }
  return true;
}

}  // namespace document
