// The pictures of a published PDF: every picture block drawn as the book
// shows it (colour steps, drawing, crops, e-ink grey levels) and handed to
// the page composer as JPEG at quality 95; with print resolution on, the
// pictures that would print below 300 ppi enlarged to twice their size by
// the 2x upscaler on a worker while the progress window stays responsive.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "model/BookData.h"
#include "typeset/pages/BookPdfWriter.h"

class CBrindlecastDoc;

namespace pathapp {
class RasterUpscaler;
}

namespace document {

// The progress window of a PDF run, as the run sees it. Its owner is
// disabled while it exists and enabled again when it is destroyed.
class PrintProgress {
 public:
  virtual ~PrintProgress() = default;
  // The window's title and status line. Called on the run's worker thread;
  // the window shows the text at its next Pump.
  virtual void SetStatus(std::u16string_view text) = 0;
  // On the UI thread: lets the window show the latest status, handle its
  // pending input and repaint; true once the user cancelled.
  virtual bool Pump() = 0;
};

// Picture key to the number of planned uses in one run.
using UpscalePlan = std::map<uint64_t, int32_t>;

// The print upscaling of one PDF run, handed to the picture source when the
// book's 300 ppi switch is on. The source uses it on the run's worker.
struct PrintPictures {
  double textWidth = 0;   // points, at least 72
  double textHeight = 0;  // points, at least 72
  pathapp::RasterUpscaler* upscaler = nullptr;  // not owned; none: pictures enlarged without it
  PrintProgress* progress = nullptr;            // not owned; may be none; only its SetStatus is called
  std::atomic<bool>* cancel = nullptr;          // owned by the command
  // Keeps the upscaler and the cancel flag alive for a picture's worker that
  // a cancelled run leaves behind to finish on its own.
  std::shared_ptr<void> keepAlive;
  int32_t planned = 0;
  int32_t done = 0;
  // Fault switches of QUILLFERN_UPSCALE_FAULT.
  int32_t slowMs = 0;
  bool fail2x = false;
  bool throwOnFirst = false;
  std::set<uint32_t> notUpscaled;  // block ids: the upscaler refused a part
  std::set<uint32_t> printedAsIs;  // block ids: wanted at 2x, printed at 1x
};

// "Upscaling pictures 3 of 12".
std::u16string UpscalingStatus(int32_t done, int32_t total);

// True when a w x h picture sized for the text block (150 ppi, narrowed to
// the block's width, then to its height) prints below 300 ppi.
bool PrintsBelow300Ppi(int32_t width, int32_t height, double textWidth, double textHeight);

// The number of picture blocks of `book` that print below 300 ppi; with a
// plan, each such picture's key gains one use, and so does every distinct
// picture its drawing shows.
int32_t PlanPrintPictures(const BookData& book, const PicturePool& pool, double textWidth, double textHeight,
                          UpscalePlan* plan);

// The picture source of Publish to PDF over copies of the document's
// picture pool and e-ink setting, so that it can work on a thread of its own
// while the document stays with the window; `print` (may be null) turns on
// the print resolution and must outlive the result. `leftOut` (may be null,
// must outlive the result) receives the ids of the blocks whose picture the
// file goes without, each with whether it could be decoded (true: it was
// the JPEG that could not be made).
std::unique_ptr<typeset::BookPdfAssets> MakeExportPdfAssets(const CBrindlecastDoc& doc, PrintPictures* print,
                                                            std::map<uint32_t, bool>* leftOut = nullptr);

}  // namespace document
