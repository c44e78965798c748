// The page-division request and its dry run over the typesetter.
#include "blockview/PageDivisionRequest.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>

#include "formats/ImportHeuristics.h"
#include "typeset/dropcaps/DropCapPlates.h"
#include "typeset/style/BookStyle.h"

namespace blockview {

namespace {

// Prepares and performs a trial typesetting of a book. BuildPageDivisionRequest gathers a
// snapshot, a font set, cropped picture sizes and drop-cap metrics into one request.
// RunPageDivisionDryRun passes that request to the typesetter, and DryRunAssets answers the
// typesetter's questions about pictures and initials from the request's maps. The run's text and
// picture placements and its page count come back in a DryRunResult. DryRunAssets refers to the
// request without copying it, so the request has to outlive the run.
int32_t TruncatedSlot(const PictureEditStep& step, int slot) {
  const float value = step.SlotFloat(slot);
  // NaN and the infinities count as 0, since converting them to an integer is undefined.
  if (!std::isfinite(value)) return 0;
  // Clamped as a double, which holds both int32 limits exactly, before the cast drops the
  // fraction: 12.9 gives 12 and 3e9 gives 2147483647.
  return int32_t(std::clamp(double(value), -2147483648.0, 2147483647.0));
}

// One crop dimension: the part of `size` from `offset` on, at most `length`,
// at least 1.
int32_t CropSpan(int32_t size, int32_t offset, int32_t length) {
  // Pulling the offset inside the picture first leaves at least one pixel to take. Size 100,
  // offset 80 and length 50 give 20; offset 150 becomes 99 and gives 1.
  const int32_t start = std::clamp(offset, 0, std::max(size - 1, 0));
  return std::max(1, std::min(size - start, length));
}

}  // namespace

// The paragraph cache exists from construction on, so a run can hand it to its writer without
// creating it first.
DryRunCache::DryRunCache() : paragraphs(std::make_shared<typeset::ParagraphCache>()) {
  paragraphs->SetGlyphLimit(kGlyphLimit);
}

// Copies field by field, so a setting the typesetter starts to read must be added here as well, or
// the dry run will see its default value.
BookData SnapshotBookData(const BookData& source) {
  BookData snapshot;
  snapshot.printStyle = source.printStyle;
  snapshot.justify = source.justify;
  snapshot.hyphenate = source.hyphenate;
  snapshot.quoteStyle = source.quoteStyle;
  snapshot.pageLayout = source.pageLayout;
  snapshot.einkEnabled = source.einkEnabled;
  snapshot.einkMode = source.einkMode;
  snapshot.title = source.title;
  snapshot.author = source.author;
  snapshot.language = source.language;
  snapshot.embedFonts = source.embedFonts;
  snapshot.loadedVersion = source.loadedVersion;
  snapshot.blocks.reserve(source.blocks.size());
  for (const BookBlock& from : source.blocks) {
    BookBlock& to = snapshot.blocks.emplace_back();
    to.id = from.id;
    to.kind = from.kind;
    to.paragraphStyle = from.paragraphStyle;
    to.structure = from.structure;
    to.numbered = from.numbered;
    // A text block with five versions and live index 3 ends up with that one version at index 0. A
    // live index out of range keeps the versions and indices as they are, so it is still out of
    // range for the checks made later on the snapshot.
    if (!from.IsPicture() && from.liveIndex < from.versions.size()) {
      to.versions.push_back(from.versions[from.liveIndex]);
      to.liveIndex = 0;
      to.editIndex = 0;
    } else {
      to.versions = from.versions;
      to.liveIndex = from.liveIndex;
      to.editIndex = from.editIndex;
    }
    if (from.IsPicture()) {
      to.picture.pictureId = from.picture.pictureId;
      to.picture.editSteps = from.picture.editSteps;
    }
  }
  return snapshot;
}

void CopyPicturesForSnapshot(const BookData& book, const PicturePool& pool,
                             std::unordered_map<uint32_t, PictureSize>& pictureSizes,
                             std::vector<char16_t>& letters) {
  for (const BookBlock& block : book.blocks) {
    if (block.IsPicture()) {
      if (block.picture.pictureId == 0) continue;
      const auto found = pool.find(block.picture.pictureId);
      // Such a picture gets no size entry, and GetPicture later reports it as missing.
      if (found == pool.end() || found->second.bytes.empty()) continue;
      int32_t w = found->second.width;
      int32_t h = found->second.height;
      // Crops apply in order, each to what the previous one left: a width of 1000 cropped at 100
      // for 600 gives 600, and a second crop at 500 for 300 leaves 100. Other kinds of step do not
      // affect the size here.
      for (const PictureEditStep& step : block.picture.editSteps) {
        if (step.kind != PictureEditStep::kCrop) continue;
        w = CropSpan(w, TruncatedSlot(step, PictureEditStep::kCropX), TruncatedSlot(step, PictureEditStep::kCropWidth));
        h = CropSpan(h, TruncatedSlot(step, PictureEditStep::kCropY),
                     TruncatedSlot(step, PictureEditStep::kCropHeight));
      }
      pictureSizes[block.id] = {w, h};
      continue;
    }
    if (block.kind != kBlockText) continue;
    // A block without a valid live version has no text to take letters from.
    if (block.liveIndex >= block.versions.size()) continue;
    typeset::AppendDropCapCandidateLetters(block.versions[block.liveIndex].text.str(), letters);
  }
}

PageDivisionRequest BuildPageDivisionRequest(const BookData& book, const PicturePool& pool,
                                             std::u16string_view title, int32_t generation,
                                             typeset::DropCapCache& dropCaps) {
  PageDivisionRequest request;
  request.generation = generation;
  request.book = SnapshotBookData(book);
  // A book set in straight quotes has every curly quote made straight.
  if (book.quoteStyle == 2) {
    // The function captures nothing, so the request does not depend on the caller's objects
    // through it.
    request.options.quoteMode = 1;
    request.options.normalizeQuotes = [](std::u16string_view text, int32_t mode) {
      return formats::NormalizeQuotes(text, mode);
    };
  }
  request.fontSet =
      dropCaps.FontSetFor(typeset::ResolveStyleFontFamilies(book.printStyle, typeset::kTargetPrintPdf)).fonts;
  request.title = std::u16string(title);
  std::vector<char16_t> letters;
  // Reads the snapshot rather than `book`; the snapshot keeps what this needs: block ids, picture
  // ids, edit steps and live text.
  CopyPicturesForSnapshot(request.book, pool, request.pictureSizes, letters);
  // The list can name a letter several times; the lookup makes sure each one is measured once.
  for (const char16_t letter : letters)
    if (!request.dropCapMetrics.contains(letter)) request.dropCapMetrics[letter] = dropCaps.LetterMetric(letter);
  return request;
}

// Returns 0 when the block has a recorded size and 1 when it has none, in which case the outputs
// are left untouched.
int DryRunAssets::GetPicture(const BookBlock& block, std::string& bytes, int32_t& pixelWidth, int32_t& pixelHeight,
                             int& scaleOut) {
  const auto found = request_.pictureSizes.find(block.id);
  if (found == request_.pictureSizes.end()) return 1;
  bytes.assign(1, '\0');
  pixelWidth = found->second.width;
  pixelHeight = found->second.height;
  scaleOut = 1;
  return 0;
}

bool DryRunAssets::GetDropCap(uint32_t letter, int32_t pixelHeight, std::string& bytes, int32_t& pixelWidth) {
  // A larger code would be cut to 16 bits below and match the wrong letter: 0x10041 would become
  // 0x0041, "A".
  if (letter > 0xFFFF) return false;
  const auto found = request_.dropCapMetrics.find(char16_t(letter));
  if (found == request_.dropCapMetrics.end() || found->second <= 0) return false;
  // The metric is a width in 1/256 of the height: at a height of 120, a metric of 192 gives 90
  // pixels.
  pixelWidth = typeset::MulDivRound(pixelHeight, found->second, 256);
  bytes.assign(1, '\0');
  return true;
}

// Check `failed` before `status`: without a font set, or after a throw from the typesetter, the
// status still has its initial value Done.
DryRunResult RunPageDivisionDryRun(const PageDivisionRequest& request, const std::atomic<bool>* cancel,
                                   DryRunCache* cache) {
  const auto start = std::chrono::steady_clock::now();
  DryRunResult result;
  result.generation = request.generation;
  if (!request.fontSet) {
    result.failed = true;
  } else {
    try {
      std::unique_ptr<typeset::BookPdfWriter> writer =
          typeset::MakeBookPdfWriter(request.book, request.fontSet, request.title);
      if (cache) {
        writer->paragraphCache = cache->paragraphs;
        // Sharing ownership keeps the font set alive after the request is gone.
        cache->fontSet = request.fontSet;
      }
      DryRunAssets assets(request);
      result.status = typeset::TypesetBook(request.book, request.options, *writer, assets, cancel);
      // A cancelled run keeps empty logs and leaves the cache unswept, because it has not reached
      // every paragraph and sweeping would drop some that the next run can reuse.
      if (result.status != typeset::TypesetStatus::Cancelled) {
        // The export finishes its composer before writing; the dry run does
        // the same so open keep groups and trailing blank pages agree.
        writer->Finish();
        result.lineLog = std::move(writer->textSpans);
        result.imageLog = std::move(writer->picturePlacements);
        result.pageCount = writer->PageCount();
        if (cache) cache->paragraphs->Sweep();
      }
    } catch (const std::exception&) {
      // Logs may already have been moved when the exception comes, so they are cleared; a failed
      // result carries no partial pages.
      result.failed = true;
      result.lineLog.clear();
      result.imageLog.clear();
      result.pageCount = 0;
    }
  }
  result.elapsedMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  return result;
}

bool IsBookTooLargeForPageDivision(const BookData* book) {
  if (!book || book->blocks.empty()) return false;
  // Counts UTF-16 units of live text only; pictures and other block kinds add nothing. The limit
  // itself is too large: 599,999 passes as small enough, 600,000 does not.
  uint64_t units = 0;
  for (const BookBlock& block : book->blocks) {
    if (block.kind != kBlockText) continue;
    if (block.liveIndex < block.versions.size()) units += block.versions[block.liveIndex].text.size();
  }
  return units >= 600000;
}

}  // namespace blockview
