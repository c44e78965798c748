// One printing of the editor's copy: the manuscript typeset for the sheet,
// the block numbers that go in the left margin, rendered page bitmaps (at
// most four kept) and where each page's header and numbers are drawn on a
// printer of a given resolution. The window side draws what the plan says.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <thread>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "model/BookData.h"
#include "typeset/book/EditorsCopy.h"
#include "typeset/pages/BookPdfWriter.h"
#include "typeset/preview/PageRaster.h"

typedef struct _cairo cairo_t;

namespace typeset {

struct BlockNumberMark {
  int32_t pageNumber = 0;   // from 1
  double fromTop = 0;       // points from the sheet's top edge
  bool onText = false;      // the baseline of the block's first line; else the top of its picture
  int32_t blockNumber = 0;  // position in the document's block list, from 1
  friend bool operator==(const BlockNumberMark&, const BlockNumberMark&) = default;
};

// A page bitmap as device rows: bottom row first, each row padded to a
// multiple of 4 bytes; 8-bit grey levels, or 24-bit blue, green, red.
struct EditorsCopyBitmap {
  int32_t pageNumber = 0;
  double pixelsPerPoint = 0;
  std::vector<uint8_t> rows;
  int32_t width = 0;
  int32_t height = 0;
  bool grey = false;
};

// Device rows of `image` (empty when it has no size or too few bytes). Grey
// levels are (299 R + 587 G + 114 B + 500) / 1000.
std::vector<uint8_t> ToDeviceRows(const PageImage& image, bool grey);
// The bytes of one device row.
int32_t DeviceRowStride(int32_t width, bool grey);

// What to draw for one printed page, in device pixels of the printer (whose
// origin is the printable area's corner, so sheet positions are shifted by
// the unprintable edge).
struct EditorsCopyPagePlan {
  const EditorsCopyBitmap* bitmap = nullptr;  // null: header and numbers only
  int32_t sheetX = 0, sheetY = 0, sheetWidth = 0, sheetHeight = 0;  // where the bitmap is stretched
  bool header = false;
  int32_t headerFontHeight = 0;  // pixels; "Times New Roman" 9 pt, black
  std::u16string date;           // top left at (dateX, headerTop)
  int32_t dateX = 0;
  int32_t headerTop = 0;
  std::u16string headerText;  // top right at (headerRight, headerTop)
  int32_t headerRight = 0;
  struct Number {
    std::u16string text;
    int32_t right = 0;  // right end
    int32_t y = 0;      // baseline for text marks, top for picture marks
    bool baseline = true;
  };
  int32_t numberFontHeight = 0;  // pixels; "Arial" 8 pt, RGB(110, 110, 110)
  std::vector<Number> numbers;
};

class EditorsCopyJob;

// The bitmap of a page made the way EditorsCopyJob::PageBitmap makes it, by
// `raster` (which must not be used elsewhere meanwhile); none when it cannot
// be made. Reads only the job's composer and colour pages, so it may run on
// any thread while nothing changes them.
std::optional<EditorsCopyBitmap> MakeEditorsCopyBitmap(const EditorsCopyJob& job, PageRaster& raster,
                                                       int32_t pageNumber, double pixelsPerPoint);

// Makes the page bitmaps of a printing ahead of it, on threads of its own
// (each with its own page raster), so that the pages are ready when the
// printer asks for them one after the other. At most `ahead` pages wait made.
// The job must outlive the maker and keep its composer meanwhile.
class EditorsCopyPageMaker {
 public:
  EditorsCopyPageMaker(const EditorsCopyJob& job, double pixelsPerPoint, int32_t firstPage, int threads = 2,
                       size_t ahead = 6);
  ~EditorsCopyPageMaker();  // stops and waits for its threads
  EditorsCopyPageMaker(const EditorsCopyPageMaker&) = delete;
  EditorsCopyPageMaker& operator=(const EditorsCopyPageMaker&) = delete;

  // Page `pageNumber` when it is made, else none; pages before it are let
  // go. Asking for a page other than the next starts the making there.
  // `made` says whether an answer came: a page that could not be made, or
  // that the job does not have, gives true and an empty bitmap.
  std::optional<EditorsCopyBitmap> Take(int32_t pageNumber, bool& made);
  double PixelsPerPoint() const { return pixelsPerPoint_; }

 private:
  struct Shared;
  const double pixelsPerPoint_;
  const int32_t pageCount_;
  std::shared_ptr<Shared> shared_;
  std::vector<std::thread> threads_;
};

class EditorsCopyJob {
 public:
  std::unique_ptr<BookPdfWriter> composer;  // none before a successful preparation
  std::unique_ptr<PageRaster> raster = PageRaster::Create();
  std::vector<BlockNumberMark> marks;  // by page, then by distance from the top
  EditorsCopySettings settings;
  double pageWidth = 0;
  double pageHeight = 0;
  std::u16string date;
  std::u16string surname;
  std::u16string shortTitle;
  bool hasTitlePage = false;
  std::vector<EditorsCopyBitmap> bitmaps;  // oldest first, at most kBitmapCache
  std::set<int32_t> colourPages;

  static constexpr size_t kBitmapCache = 4;
  // The typefaces of the header ("Times New Roman") and the numbers
  // ("Arial"), loaded on first use.
  std::shared_ptr<const FontFace> headerFace;
  std::shared_ptr<const FontFace> numberFace;

  int32_t PageCount() const { return composer ? static_cast<int32_t>(composer->PageCount()) : 0; }
  // The bitmap of page `pageNumber` (from 1) at `pixelsPerPoint`, from the
  // cache or rendered; null when it cannot be made. Valid until the next call.
  const EditorsCopyBitmap* PageBitmap(int32_t pageNumber, double pixelsPerPoint);
  // Puts a bitmap made elsewhere (by an EditorsCopyPageMaker) in the cache,
  // the oldest going when it is full.
  void KeepBitmap(EditorsCopyBitmap bitmap);
  // The page's plan for a printer of dpiX x dpiY dots per inch whose
  // printable area starts offX, offY dots inside the sheet; an empty plan
  // (no bitmap, no header, no numbers) for a page out of range.
  EditorsCopyPagePlan PlanPage(int32_t pageNumber, int32_t dpiX, int32_t dpiY, int32_t offX, int32_t offY);
  // Draws a planned page into `cr`, whose user units are the printer's dots:
  // the bitmap stretched over the sheet, then the header and the numbers.
  // Text is left out when its typeface cannot be loaded.
  void DrawPage(cairo_t* cr, const EditorsCopyPagePlan& plan);
  // The dump line of one page: "page 2: header '…' '…' grey numbers 4 5".
  std::string DumpLine(int32_t pageNumber) const;
};

// Makes `job` ready to print `book` (pictures from `pool`, the document's
// file at `documentPath`) with these settings on a sheet of `pageWidth` x
// `pageHeight` points: builds and typesets the manuscript and collects the
// block numbers. `date` is the date in the user's short form. False with
// the message to show in `error` when nothing can be printed.
bool PrintEditorsCopy(EditorsCopyJob& job, const BookData& book, const PicturePool& pool,
                      std::u16string_view documentPath, const EditorsCopySettings& settings,
                      const std::vector<bool>& blockSet, double pageWidth, double pageHeight, std::u16string_view date,
                      std::u16string& error);

// The three messages of a failed preparation.
inline constexpr char16_t kEditorsCopyNothing[] = u"Nothing to print with these settings.";
inline constexpr char16_t kEditorsCopyNoFont[] = u"The editor's copy could not be printed: no font could be loaded.";
inline constexpr char16_t kEditorsCopyNoImage[] =
    u"The editor's copy could not be printed: an image could not be rendered.";

}  // namespace typeset
