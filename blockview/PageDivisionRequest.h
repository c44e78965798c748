// The page-division dry run: a self-contained snapshot of a book with what the
// typesetter will ask for (font set, picture sizes, drop-cap letter widths),
// and a run of the real typesetter over it that composes every page with
// one-byte placeholder pictures and writes nothing.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "model/BookData.h"
#include "typeset/book/TypesetBook.h"
#include "typeset/compose/ParagraphCache.h"
#include "typeset/dropcaps/DropCapPlates.h"

namespace blockview {

struct PictureSize {
  int32_t width = 0;  // pixels, after the crop steps
  int32_t height = 0;
};

struct PageDivisionRequest {
  int32_t generation = 0;  // the pane's generation; 0 for the diagnostic dumps
  BookData book;           // SnapshotBookData
  typeset::TypesetOptions options;
  std::shared_ptr<const typeset::FontSet> fontSet;  // may be empty
  std::u16string title;
  std::unordered_map<uint32_t, PictureSize> pictureSizes;  // by block id
  std::unordered_map<char16_t, int32_t> dropCapMetrics;    // 1/256 of the drop-cap size
};

// Composed paragraphs kept between dry runs. The limit counts composed glyphs.
struct DryRunCache {
  static constexpr uint64_t kGlyphLimit = 600000;
  DryRunCache();
  std::shared_ptr<const typeset::FontSet> fontSet;  // the set the cache was last filled with
  std::shared_ptr<typeset::ParagraphCache> paragraphs;
};

struct DryRunResult {
  int32_t generation = 0;
  typeset::TypesetStatus status = typeset::TypesetStatus::Done;
  bool failed = false;  // no font set, or the typesetter threw
  std::vector<typeset::TextSpanRecord> lineLog;
  std::vector<typeset::PicturePlacement> imageLog;
  uint64_t pageCount = 0;
  double elapsedMs = 0;
};

// The book as the typesetter needs it, for typesetting on another thread:
// print settings, page layout, title, author, language and the blocks. A text
// block keeps only its live version (as version 0); a picture block keeps its
// picture id and edit steps but not its annotations or thumbnail; notes and
// expanded flags are left out.
BookData SnapshotBookData(const BookData& source);

// Fills the pixel size of every picture block whose pool entry has bytes
// (after its crop steps) and the candidate drop-cap letters of the text
// blocks: per line the first non-blank character, and the first that is
// neither blank nor one of "#>*_-+`~[".
void CopyPicturesForSnapshot(const BookData& book, const PicturePool& pool,
                             std::unordered_map<uint32_t, PictureSize>& pictureSizes,
                             std::vector<char16_t>& letters);

// The request for `book` (the document's book; `pool` its pictures). The
// font set comes from `dropCaps`, which loads it only when the print
// families changed, and keeps the letter metrics it measures. UI thread.
PageDivisionRequest BuildPageDivisionRequest(const BookData& book, const PicturePool& pool,
                                             std::u16string_view title, int32_t generation,
                                             typeset::DropCapCache& dropCaps);

// Typesets the request's snapshot. `cancel` (optional) ends a stale run
// early with status Cancelled and no logs; `cache` (optional) is reused and,
// after a complete run, swept down to what this run used. Never throws.
DryRunResult RunPageDivisionDryRun(const PageDivisionRequest& request, const std::atomic<bool>* cancel,
                                   DryRunCache* cache);

// The picture and drop-cap source of a dry run: sizes from the request and a
// one-byte placeholder in place of every image.
class DryRunAssets : public typeset::BookPdfAssets {
 public:
  explicit DryRunAssets(const PageDivisionRequest& request) : request_(request) {}
  int GetPicture(const BookBlock& block, std::string& bytes, int32_t& pixelWidth, int32_t& pixelHeight,
                 int& scaleOut) override;
  bool GetDropCap(uint32_t letter, int32_t pixelHeight, std::string& bytes, int32_t& pixelWidth) override;

 private:
  const PageDivisionRequest& request_;
};

// A book whose live text blocks hold 600,000 UTF-16 units or more is too
// large for page division to run by itself. None: false.
bool IsBookTooLargeForPageDivision(const BookData* book);

}  // namespace blockview
