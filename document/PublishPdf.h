// Publish to PDF after the publish front and the save dialog: the fonts of
// the print house style, the print pictures planned, then the book (a copy)
// typeset, its pictures enlarged for print and the file written (to a
// temporary file renamed into place, so a cancelled or failed run leaves the
// previous file) on a worker thread behind the progress window, which
// repaints and takes Cancel meanwhile; and the notes the reader of the file
// should know.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "document/PrintPictures.h"

class CBrindlecastDoc;

namespace document {

enum class PublishIcon { kPlain, kInformation, kError };

struct PdfRunHooks {
  // Opens the progress window over the main window, for `planned` pictures
  // to enlarge (0: the window shows the typesetting); empty or null: no
  // window, and the run waits for its worker without one.
  std::function<std::unique_ptr<PrintProgress>(int32_t planned)> openProgress;
};

struct PdfRunResult {
  bool written = false;
  // The failure's message box (empty when written or cancelled).
  std::u16string message;
  PublishIcon icon = PublishIcon::kPlain;
  // After a write: what to tell after "The PDF was saved.\n\n" (may be empty).
  std::u16string notes;
  int32_t pages = 0;  // of the written file
  uint64_t milliseconds = 0;
};

// The inside margin Amazon KDP asks for at `pages` pages, in points.
double RequiredInsideMargin(int32_t pages);

// Writes `doc`'s book as a PDF at `path`. Records the page count and the
// pictures not printed at full print quality in the document.
PdfRunResult PublishPdf(CBrindlecastDoc& doc, const std::filesystem::path& path, const PdfRunHooks& hooks);

}  // namespace document
