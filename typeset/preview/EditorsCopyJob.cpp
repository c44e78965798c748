// Preparing and planning the printed pages of the editor's copy.
#include "typeset/preview/EditorsCopyJob.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>

#include <cairo.h>

#include "model/DefaultToGeorgia.h"
#include "platform/Environment.h"
#include "text/ExportText.h"
#include "typeset/ExportMetadata.h"
#include "typeset/ShippedFonts.h"
#include "typeset/book/ChapterHeadings.h"
#include "typeset/book/TypesetBook.h"

namespace typeset {
namespace {

// Converts points to printer dots at 72 points to the inch, rounding to the nearest dot: 54 points
// at 600 dpi gives 450.
int32_t ToDevice(double points, int32_t dpi) { return static_cast<int32_t>(std::lround(points * dpi / 72.0)); }

// The integer scaling of font heights: value x numerator / denominator,
// rounded half away from zero.
int32_t ScaleRounded(int32_t value, int32_t numerator, int32_t denominator) {
  // The 64-bit product can't overflow before the division. For the positive font heights used
  // here, adding half the denominator turns truncation into rounding: 9 points at 100 dpi is (900
  // + 36) / 72 = 13 where the exact value is 12.5.
  const int64_t product = int64_t(value) * numerator;
  return static_cast<int32_t>((product + denominator / 2) / denominator);
}

// Dropping the composer makes PageCount() return 0, so after a failed preparation PlanPage gives
// empty plans and no page can be rendered.
void Fail(EditorsCopyJob& job, std::u16string& error, const char16_t* message) {
  job.composer.reset();
  error = message;
}

// Writes one DumpLine per page to the file named by the environment variable, replacing its
// contents. Nothing is written when the variable is unset, empty or longer than 259 bytes, or when
// the file cannot be opened, and the printing goes on regardless.
void WriteDump(const EditorsCopyJob& job) {
  const std::optional<std::string> path = platform::GetVariable("QUILLFERN_DUMP_EDITORS_COPY");
  if (!path || path->empty() || path->size() > 259) return;
  std::ofstream out(*path, std::ios::binary | std::ios::trunc);
  if (!out) return;
  for (int32_t page = 1; page <= job.PageCount(); ++page) out << job.DumpLine(page) << '\n';
}

// Builds a whole font set with only the body family chosen, then takes its regular body face. Null
// when the set could not be built, which DrawLine answers by drawing nothing.
std::shared_ptr<const FontFace> RegularFace(const char16_t* family) {
  StyleFontFamilies families;
  families.body = family;
  const std::shared_ptr<FontSet> set = BuildFontSet(families);
  return set ? set->slots[kBodyRegular] : nullptr;
}

// One line of text in `face` at `pixelSize`: left-aligned at x, or
// right-aligned with its end at x; `y` is the baseline, or the top of the
// line cell (the face's ascent above the baseline).
void DrawLine(cairo_t* cr, PageRaster& raster, const FontFace* face, double pixelSize, const std::u16string& text,
              double x, double y, bool rightAligned, bool fromTop) {
  if (!face || text.empty()) return;
  cairo_scaled_font_t* font = raster.FontFor(*face, pixelSize);
  if (!font) return;
  const FaceMetrics& metrics = face->Metrics();
  // Glyph advances, offsets and the ascent come in font units; this factor turns them into pixels
  // at the requested size.
  const double unit = pixelSize / metrics.unitsPerEm;
  std::vector<ShapedGlyph> shaped;
  face->Shape(text.data(), text.size(), shaped);
  double width = 0;
  // The full width has to be known before the first glyph is placed, because right-aligned text
  // starts at x minus that width.
  for (const ShapedGlyph& glyph : shaped) width += glyph.advance * unit;
  double pen = rightAligned ? x - width : x;
  const double baseline = fromTop ? y + metrics.ascent * unit : y;
  std::vector<cairo_glyph_t> glyphs;
  glyphs.reserve(shaped.size());
  for (const ShapedGlyph& glyph : shaped) {
    // Device y grows downwards while a positive glyph offset raises the glyph, hence the
    // subtraction. The colour is whatever source the caller has set on `cr`.
    glyphs.push_back({glyph.glyph, pen + glyph.offsetX * unit, baseline - glyph.offsetY * unit});
    pen += glyph.advance * unit;
  }
  cairo_set_scaled_font(cr, font);
  cairo_show_glyphs(cr, glyphs.data(), static_cast<int>(glyphs.size()));
}

}  // namespace

int32_t DeviceRowStride(int32_t width, bool grey) {
  // Rounds the row up to the next multiple of 4 bytes: a width of 5 takes 8 bytes in grey, and 16
  // in colour, where the pixels fill 15.
  const int64_t bytes = int64_t(width) * (grey ? 1 : 3);
  return static_cast<int32_t>((bytes + 3) / 4 * 4);
}

std::vector<uint8_t> ToDeviceRows(const PageImage& image, bool grey) {
  if (image.width <= 0 || image.height <= 0) return {};
  const size_t width = static_cast<size_t>(image.width);
  const size_t height = static_cast<size_t>(image.height);
  // Dividing the buffer size, instead of multiplying width by height by 3, keeps the check free of
  // overflow. Past this point each source row is known to be fully present.
  if (image.rgb.size() / 3 / width < height) return {};
  const size_t stride = static_cast<size_t>(DeviceRowStride(image.width, grey));
  std::vector<uint8_t> rows(stride * height, 0);
  for (size_t y = 0; y < height; ++y) {
    const uint8_t* source = image.rgb.data() + y * width * 3;
    // Rows are stored upside down: in an image 3 rows high, source row 0 lands in target row 2.
    // DrawPage undoes this when it reads them back.
    uint8_t* target = rows.data() + (height - 1 - y) * stride;
    for (size_t x = 0; x < width; ++x, source += 3) {
      if (grey) {
        // The weights add up to 1000 and the 500 rounds to nearest, so white stays 255 and pure
        // red (76245 + 500) / 1000 becomes 76.
        target[x] = static_cast<uint8_t>((299u * source[0] + 587u * source[1] + 114u * source[2] + 500u) / 1000u);
      } else {
        target[x * 3] = source[2];
        target[x * 3 + 1] = source[1];
        target[x * 3 + 2] = source[0];
      }
    }
  }
  return rows;
}

std::optional<EditorsCopyBitmap> MakeEditorsCopyBitmap(const EditorsCopyJob& job, PageRaster& raster,
                                                       int32_t pageNumber, double pixelsPerPoint) {
  if (!job.composer || pageNumber < 1 || pageNumber > job.PageCount()) return std::nullopt;
  PageImage image;
  // Page numbers count from 1 here, while the raster takes an index from 0.
  if (!raster.RenderPage(*job.composer, static_cast<size_t>(pageNumber - 1), pixelsPerPoint, image)) return std::nullopt;
  EditorsCopyBitmap entry;
  entry.pageNumber = pageNumber;
  entry.pixelsPerPoint = pixelsPerPoint;
  // Only pages on which a picture was placed are kept in colour; the others take a third of the
  // memory, apart from row padding.
  entry.grey = !job.colourPages.contains(pageNumber);
  entry.rows = ToDeviceRows(image, entry.grey);
  if (entry.rows.empty()) return std::nullopt;
  entry.width = image.width;
  entry.height = image.height;
  return entry;
}

const EditorsCopyBitmap* EditorsCopyJob::PageBitmap(int32_t pageNumber, double pixelsPerPoint) {
  for (const EditorsCopyBitmap& entry : bitmaps) {
    // The scale is compared exactly, so a bitmap made elsewhere is found only if it was made with
    // the very same double that PlanPage computes, min(dpiX, 300) / 72.0.
    if (entry.pageNumber == pageNumber && entry.pixelsPerPoint == pixelsPerPoint) return &entry;
  }
  if (!raster) return nullptr;
  std::optional<EditorsCopyBitmap> made = MakeEditorsCopyBitmap(*this, *raster, pageNumber, pixelsPerPoint);
  if (!made) return nullptr;
  KeepBitmap(std::move(*made));
  return &bitmaps.back();
}

void EditorsCopyJob::KeepBitmap(EditorsCopyBitmap bitmap) {
  // The entry that was added first goes, however recently it was used. Erasing and appending move
  // the entries, so pointers handed out earlier by PageBitmap, including the one in a plan, must
  // not be used after this.
  if (bitmaps.size() >= kBitmapCache) bitmaps.erase(bitmaps.begin());
  bitmaps.push_back(std::move(bitmap));
}

// The pages the threads are making and have made; `next` is the first page
// the printing still wants, `claimed` the page the next free thread makes.
struct EditorsCopyPageMaker::Shared {
  std::mutex mutex;
  std::condition_variable changed;
  int32_t next = 1;
  int32_t claimed = 1;
  uint64_t generation = 0;  // raised when the making starts over elsewhere
  // A missing key means the page is not finished yet; a key with an empty optional means it was
  // tried and could not be made. Take relies on the difference.
  std::map<int32_t, std::optional<EditorsCopyBitmap>> made;
  bool stopping = false;
};

EditorsCopyPageMaker::EditorsCopyPageMaker(const EditorsCopyJob& job, double pixelsPerPoint, int32_t firstPage,
                                           int threads, size_t ahead)
    : pixelsPerPoint_(pixelsPerPoint), pageCount_(job.PageCount()), shared_(std::make_shared<Shared>()) {
  shared_->next = shared_->claimed = firstPage;
  const int32_t pageCount = pageCount_;
  for (int t = 0; t < std::max(threads, 1); ++t) {
    // The job is captured by reference, so it must stay alive and unchanged until the destructor
    // has joined the threads. The shared state is held by its own pointer copy.
    threads_.emplace_back([&job, shared = shared_, pixelsPerPoint, pageCount, ahead] {
      const std::unique_ptr<PageRaster> raster = PageRaster::Create();
      std::unique_lock lock(shared->mutex);
      for (;;) {
        shared->changed.wait(lock, [&] {
          return shared->stopping ||
                 (shared->claimed <= pageCount && size_t(shared->claimed - shared->next) < ahead);
        });
        if (shared->stopping) return;
        // Claiming under the lock gives each page to one thread. The lock is then released for the
        // slow rendering, so Take and the other threads are not held up by it.
        const int32_t page = shared->claimed++;
        const uint64_t generation = shared->generation;
        lock.unlock();
        std::optional<EditorsCopyBitmap> bitmap = MakeEditorsCopyBitmap(job, *raster, page, pixelsPerPoint);
        lock.lock();
        // While this page was rendering, Take may have started over elsewhere or moved past it.
        // Such a late result is dropped; otherwise it would sit in the map under a page nobody
        // wants or from an abandoned run.
        if (generation == shared->generation && page >= shared->next) shared->made[page] = std::move(bitmap);
        shared->changed.notify_all();
      }
    });
  }
}

EditorsCopyPageMaker::~EditorsCopyPageMaker() {
  {
    std::lock_guard lock(shared_->mutex);
    // Set under the mutex so that a thread which has just tested its condition, but is not yet
    // asleep, cannot miss the wake-up.
    shared_->stopping = true;
  }
  shared_->changed.notify_all();
  // A thread in the middle of a page finishes that page first, so destruction can take as long as
  // one rendering.
  for (std::thread& thread : threads_) thread.join();
}

// Never waits for a rendering: when the page is not ready it returns with `made` false, and the
// caller can ask again. Repeating the question for the same page does not restart anything.
std::optional<EditorsCopyBitmap> EditorsCopyPageMaker::Take(int32_t pageNumber, bool& made) {
  made = pageNumber < 1 || pageNumber > pageCount_;  // no such page: nothing to wait for
  if (made) return std::nullopt;
  std::lock_guard lock(shared_->mutex);
  // With `next` 4 and `claimed` 9, asking for 6 just skips 4 and 5, and 9 is the page about to be
  // claimed, but 3 or 10 starts over. A page already taken lies before `next`, so asking for it
  // again also starts over.
  if (pageNumber < shared_->next || pageNumber > shared_->claimed) {
    // A page out of the order the making follows: it starts over there.
    ++shared_->generation;
    // Raising the generation makes threads still rendering for the old position discard their
    // results.
    shared_->made.clear();
    shared_->next = shared_->claimed = pageNumber;
  }
  shared_->made.erase(shared_->made.begin(), shared_->made.lower_bound(pageNumber));
  shared_->next = pageNumber;
  // Moving `next` forward widens the window of pages that may be claimed, so sleeping threads must
  // look again.
  shared_->changed.notify_all();
  const auto found = shared_->made.find(pageNumber);
  made = found != shared_->made.end();
  if (!made) return std::nullopt;
  std::optional<EditorsCopyBitmap> bitmap = std::move(found->second);
  shared_->made.erase(found);
  shared_->next = pageNumber + 1;
  shared_->changed.notify_all();
  return bitmap;
}

// The plan's bitmap points into the job's cache, so a plan has to be drawn before another page is
// planned or a bitmap is kept.
EditorsCopyPagePlan EditorsCopyJob::PlanPage(int32_t pageNumber, int32_t dpiX, int32_t dpiY, int32_t offX,
                                             int32_t offY) {
  EditorsCopyPagePlan plan;
  if (!composer || pageNumber < 1 || pageNumber > PageCount()) return plan;
  dpiX = std::max(dpiX, 1);
  dpiY = std::max(dpiY, 1);
  // Rendering stops at 300 dots per inch: for a 600 dpi printer the page is made at 300 and
  // stretched to twice its size, while header and numbers are placed at the full resolution.
  plan.bitmap = PageBitmap(pageNumber, std::min(dpiX, 300) / 72.0);
  // The sheet's corner lies outside the printable area: with an offset of 100 dots it is at -100.
  // Every other position below is likewise measured from the sheet's edge and then shifted by the
  // offset.
  plan.sheetX = -offX;
  plan.sheetY = -offY;
  plan.sheetWidth = ToDevice(pageWidth, dpiX);
  plan.sheetHeight = ToDevice(pageHeight, dpiY);

  plan.header = !(pageNumber == 1 && hasTitlePage);
  if (plan.header) {
    plan.headerFontHeight = ScaleRounded(9, dpiY, 72);
    plan.date = date;
    plan.dateX = ToDevice(kEditorsCopyLeftMargin, dpiX) - offX;
    plan.headerTop = ToDevice(36, dpiY) - offY;
    plan.headerText = PageHeaderText(surname, shortTitle, pageNumber);
    plan.headerRight = ToDevice(pageWidth - kEditorsCopyRightMargin, dpiX) - offX;
  }
  if (settings.blockNumbers) {
    plan.numberFontHeight = ScaleRounded(8, dpiY, 72);
    for (const BlockNumberMark& mark : marks) {
      // Marks cover the whole job, so those of other pages are passed over.
      if (mark.pageNumber != pageNumber) continue;
      const std::string digits = std::to_string(mark.blockNumber);
      // The numbers end 54 points from the sheet's left edge, at dot 450 less the offset on a 600
      // dpi printer, so that numbers of different lengths line up on the right.
      plan.numbers.push_back({std::u16string(digits.begin(), digits.end()), ToDevice(54, dpiX) - offX,
                              ToDevice(mark.fromTop, dpiY) - offY, mark.onText});
    }
  }
  return plan;
}

void EditorsCopyJob::DrawPage(cairo_t* cr, const EditorsCopyPagePlan& plan) {
  if (!cr) return;
  cairo_save(cr);
  if (const EditorsCopyBitmap* bitmap = plan.bitmap; bitmap && plan.sheetWidth > 0 && plan.sheetHeight > 0) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, bitmap->width, bitmap->height);
    if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) {
      // Cairo requires a flush before the pixels are touched directly and a mark-dirty afterwards;
      // otherwise it may work with outdated contents.
      cairo_surface_flush(surface);
      uint8_t* pixels = cairo_image_surface_get_data(surface);
      const int stride = cairo_image_surface_get_stride(surface);
      const size_t rowBytes = static_cast<size_t>(DeviceRowStride(bitmap->width, bitmap->grey));
      for (int32_t y = 0; y < bitmap->height; ++y) {
        // Turns the stored bottom-first rows back into the top-first order of a cairo image.
        const uint8_t* source = bitmap->rows.data() + static_cast<size_t>(bitmap->height - 1 - y) * rowBytes;
        auto* target = reinterpret_cast<uint32_t*>(pixels + static_cast<size_t>(y) * stride);
        for (int32_t x = 0; x < bitmap->width; ++x) {
          const uint32_t b = bitmap->grey ? source[x] : source[x * 3];
          const uint32_t g = bitmap->grey ? source[x] : source[x * 3 + 1];
          const uint32_t r = bitmap->grey ? source[x] : source[x * 3 + 2];
          target[x] = 0xFF000000u | (r << 16) | (g << 8) | b;
        }
      }
      cairo_surface_mark_dirty(surface);
      // This inner save confines the stretching to the bitmap. Without the matching restore, the
      // header and numbers would be moved and scaled as well.
      cairo_save(cr);
      cairo_translate(cr, plan.sheetX, plan.sheetY);
      // Maps bitmap pixels to printer dots separately in each direction, as the two resolutions
      // may differ: 2550 pixels over a sheet of 5100 dots gives a factor of 2.
      cairo_scale(cr, double(plan.sheetWidth) / bitmap->width, double(plan.sheetHeight) / bitmap->height);
      cairo_set_source_surface(cr, surface, 0, 0);
      cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
      cairo_rectangle(cr, 0, 0, bitmap->width, bitmap->height);
      cairo_fill(cr);
      cairo_restore(cr);
    }
    cairo_surface_destroy(surface);
  }
  if (plan.header) {
    if (!headerFace) headerFace = RegularFace(u"Times New Roman");
    cairo_set_source_rgb(cr, 0, 0, 0);
    DrawLine(cr, *raster, headerFace.get(), plan.headerFontHeight, plan.date, plan.dateX, plan.headerTop, false, true);
    DrawLine(cr, *raster, headerFace.get(), plan.headerFontHeight, plan.headerText, plan.headerRight, plan.headerTop,
             true, true);
  }
  if (!plan.numbers.empty()) {
    if (!numberFace) numberFace = RegularFace(u"Arial");
    cairo_set_source_rgb(cr, 110 / 255.0, 110 / 255.0, 110 / 255.0);
    for (const EditorsCopyPagePlan::Number& number : plan.numbers) {
      DrawLine(cr, *raster, numberFace.get(), plan.numberFontHeight, number.text, number.right, number.y, true,
               !number.baseline);
    }
  }
  cairo_restore(cr);
}

std::string EditorsCopyJob::DumpLine(int32_t pageNumber) const {
  std::string line = "page " + std::to_string(pageNumber) + ": header ";
  // The same condition as in PlanPage; the two must change together for the dump to describe what
  // is printed.
  if (pageNumber == 1 && hasTitlePage) {
    line += "(none)";
  } else {
    line += "'" + text::NarrowUtf8(date) + "' '" +
            text::NarrowUtf8(PageHeaderText(surname, shortTitle, pageNumber)) + "'";
  }
  line += colourPages.contains(pageNumber) ? " colour" : " grey";
  line += " numbers";
  for (const BlockNumberMark& mark : marks) {
    if (mark.pageNumber == pageNumber) line += " " + std::to_string(mark.blockNumber);
  }
  return line;
}

bool PrintEditorsCopy(EditorsCopyJob& job, const BookData& book, const PicturePool& pool,
                      std::u16string_view documentPath, const EditorsCopySettings& settings,
                      const std::vector<bool>& blockSet, double pageWidth, double pageHeight, std::u16string_view date,
                      std::u16string& error) {
  const ExportMetadata metadata = GetExportMetadata(book, documentPath);
  job.settings = settings;
  job.pageWidth = pageWidth;
  job.pageHeight = pageHeight;
  job.date = std::u16string(date.substr(0, 80));
  job.surname = HeaderSurname(metadata.author);
  job.shortTitle = HeaderShortTitle(metadata.title);
  job.hasTitlePage = settings.scope == kEditorsCopyEverything;
  job.marks.clear();
  job.composer.reset();
  // Cached bitmaps are recognised by page number and scale alone, so those of an earlier printing
  // would be taken for pages of this one if they stayed.
  job.bitmaps.clear();
  job.colourPages.clear();
  if (!job.raster) job.raster = PageRaster::Create();

  const BookData manuscript =
      BuildEditorsCopy(book, blockSet, settings, pageWidth, pageHeight, metadata.title, metadata.author, job.date);
  const bool titlePageAdded = !manuscript.blocks.empty() && manuscript.blocks.front().structure == kStructureTitlePage;
  // A title page alone does not count as something to print: one block fails when it is the title
  // page but is enough when it is ordinary text.
  if (manuscript.blocks.size() <= (titlePageAdded ? 1u : 0u)) {
    Fail(job, error, kEditorsCopyNothing);
    return false;
  }

  StyleFontFamilies families;
  families.body = model::DefaultToGeorgia(manuscript.printStyle.bodyFont);
  ExportFontSet fonts = LoadExportFontSet(families);
  if (!fonts.fonts) {
    Fail(job, error, kEditorsCopyNoFont);
    return false;
  }

  job.composer = MakeBookPdfWriter(manuscript, fonts.fonts, documentPath);
  ExportPdfAssets assets(pool, nullptr);
  // Taken from the whole book and not from the manuscript, which may hold only a selection of its
  // blocks.
  const std::map<uint32_t, int32_t> chapterNumbers = MapChapterNumbers(book);
  TypesetOptions options;
  options.quoteMode = 0;
  options.pageLimit = 0;
  options.sceneBreakText = u"#";
  options.chapterNumbers = &chapterNumbers;
  const TypesetStatus status = TypesetBook(manuscript, options, *job.composer, assets, nullptr);
  if (status == TypesetStatus::PictureFailed) {
    Fail(job, error, kEditorsCopyNoImage);
    return false;
  }
  if (status != TypesetStatus::Done) {
    Fail(job, error, kEditorsCopyNothing);
    return false;
  }
  job.composer->Finish();

  const BookPdfWriter& composer = *job.composer;
  // Typesetting can succeed and still place nothing from the document; records with block id 0
  // belong to no numbered block.
  const bool anyBlock =
      std::any_of(composer.textSpans.begin(), composer.textSpans.end(), [](auto& s) { return s.blockId != 0; }) ||
      std::any_of(composer.picturePlacements.begin(), composer.picturePlacements.end(),
                  [](auto& p) { return p.blockId != 0; });
  if (!anyBlock) {
    Fail(job, error, kEditorsCopyNothing);
    return false;
  }
  for (const PicturePlacement& placement : composer.picturePlacements) {
    job.colourPages.insert(static_cast<int32_t>(placement.pageNumber));
  }

  std::map<uint32_t, int32_t> numbers;
  // Numbers are positions in the full document, so a partial printing still shows each block's
  // place there. If an id occurs twice, the first position stands.
  for (size_t i = 0; i < book.blocks.size(); ++i) numbers.emplace(book.blocks[i].id, static_cast<int32_t>(i + 1));
  std::set<uint32_t> marked;
  auto mark = [&](int32_t blockId, uint32_t page, double fromTop, bool onText) {
    if (blockId == 0) return;
    const auto found = numbers.find(static_cast<uint32_t>(blockId));
    // Only the first record of a block gets a mark, so a paragraph running over several lines or
    // pages is numbered once, where it starts. Text is gone through before pictures, so a block
    // with both is marked at its text.
    if (found == numbers.end() || !marked.insert(found->first).second) return;
    job.marks.push_back({static_cast<int32_t>(page), fromTop, onText, found->second});
  };
  for (const TextSpanRecord& span : composer.textSpans) {
    // Positions from the composer are measured from the bottom of the page: a baseline at 720 on a
    // page 792 points high is 72 from the top.
    mark(span.blockId, span.pageNumber, pageHeight - span.baselineY, true);
  }
  for (const PicturePlacement& placement : composer.picturePlacements) {
    // The top of a picture is its bottom plus its height: 400 + 200 on a 792-point page gives 192
    // from the top.
    mark(placement.blockId, placement.pageNumber, pageHeight - (placement.bottomY + placement.height), false);
  }
  std::stable_sort(job.marks.begin(), job.marks.end(), [](const BlockNumberMark& a, const BlockNumberMark& b) {
    return a.pageNumber != b.pageNumber ? a.pageNumber < b.pageNumber : a.fromTop < b.fromTop;
  });

  // Comes last because the dump lists the marks in their sorted order and needs the colour pages
  // filled in.
  WriteDump(job);
  return true;
}

}  // namespace typeset
