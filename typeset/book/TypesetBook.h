// The book typesetting driver: walks a book's blocks in order and makes the
// page composer's calls for each block that reaches print (chapter openings,
// text, pictures, scene breaks, page breaks, title pages), keeping the
// running heads in step with the chapters. Also loads an export's font set
// and makes a composer for a book, and the picture assets of a PDF export.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "model/BookData.h"
#include "typeset/ShippedFonts.h"
#include "typeset/pages/BookPdfWriter.h"

namespace typeset {

struct TypesetOptions {
  int32_t quoteMode = 0;
  int32_t pageLimit = 0;      // 0: none; else stop soon after this many pages are complete
  int32_t folioPageHint = 0;  // with a page limit: the widest folio to leave room for
  std::u16string sceneBreakText;  // replaces the house style's scene break when not empty
  const std::map<uint32_t, int32_t>* chapterNumbers = nullptr;  // not owned; none: from the book
  // Quote normalisation of every text block's text with `quoteMode`; the
  // importer's normaliser lives above this layer, so the caller hands it in.
  // None: the text is set as written.
  std::function<std::u16string(std::u16string_view, int32_t)> normalizeQuotes;
  // Told before each block, on the typesetting thread: the block's index,
  // the number of blocks and the pages made so far. None: not told.
  std::function<void(size_t block, size_t blocks, size_t pages)> progress;
};

enum class TypesetStatus : int32_t { Done = 0, Empty = 1, PictureFailed = 2, Cancelled = 3 };

struct ExportFontSet {
  std::shared_ptr<const FontSet> fonts;  // none when no font set could be made
  std::u16string notice;                 // empty unless a typeface was substituted
};

struct PdfDocumentInfo {  // UTF-8
  std::string title;
  std::string author;
  std::string subject;
  std::string creator;
};

// The running-head state of one run.
struct RunningHeadTracker {
  BookPdfWriter* writer = nullptr;
  std::map<uint32_t, std::u16string> chapterTitles;  // first block id -> title
  bool chapterHeadSet = false;
  bool frontMatterHeadSet = false;
};

ExportFontSet LoadExportFontSet(const StyleFontFamilies& families);
// A composer for `book` with its page setup, running-head author and title
// and document information; the font set is shared with it.
std::unique_ptr<BookPdfWriter> MakeBookPdfWriter(const BookData& book, std::shared_ptr<const FontSet> fonts,
                                                 std::u16string_view documentPath);
// Typesets `book` on a fresh composer. `cancel` (optional) is read before
// every block and at the end; the caller discards the composer unless Done.
TypesetStatus TypesetBook(const BookData& book, const TypesetOptions& options, BookPdfWriter& writer,
                          BookPdfAssets& assets, const std::atomic<bool>* cancel);
void SetRunningHeadForBlock(RunningHeadTracker& tracker, const BookBlock& block, bool forceBlank);

// The picture assets of a PDF export: pool pictures cropped by their edit
// steps and handed over as JPEG; drop-cap plates from `dropCaps` (none: no
// picture drop caps). A pool picture that cannot be decoded or encoded
// fails the run; a block whose picture is not in the pool is left out.
class ExportPdfAssets : public BookPdfAssets {
 public:
  using DropCapSource = std::function<bool(uint32_t letter, int32_t pixelHeight, std::string& jpeg,
                                           int32_t& pixelWidth)>;
  ExportPdfAssets(const PicturePool& pool, DropCapSource dropCaps) : pool_(pool), dropCaps_(std::move(dropCaps)) {}
  int GetPicture(const BookBlock& block, std::string& bytes, int32_t& pixelWidth, int32_t& pixelHeight,
                 int& scaleOut) override;
  bool GetDropCap(uint32_t letter, int32_t pixelHeight, std::string& bytes, int32_t& pixelWidth) override;

 private:
  const PicturePool& pool_;
  DropCapSource dropCaps_;
};

}  // namespace typeset
