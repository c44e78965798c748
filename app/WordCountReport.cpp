/*
 * Builds the report from two sources: the total and the chapter lines come from the outline's
 * counts, the support figure from the book's blocks. The outline must therefore have been made
 * from the same book, or the two parts disagree.
 */
#include "app/WordCountReport.h"

#include "app/StatusTexts.h"

namespace app {

namespace {

bool IsSupportKind(uint32_t kind) {
  return kind == kBlockSummary || kind == kBlockLore || kind == kBlockOutline || kind == kBlockNotes;
}

}  // namespace

std::u16string BuildWordCountReport(const BookData& book, const std::vector<OutlineChapter>& outline) {
  uint64_t total = 0;
  for (const OutlineChapter& entry : outline) total += entry.wordCount;
  std::u16string report = u"Manuscript total: " + FormatWithThousands(total) + u" words\n\n";
  for (const OutlineChapter& entry : outline) {
    report += entry.caption + u"  \u2014  " + FormatWithThousands(entry.wordCount) + u" words (" +
              FormatWithThousands(entry.blockCount) + u" blocks)\n";
  }
  uint64_t support = 0;
  for (const BookBlock& block : book.blocks) {
    if (!IsSupportKind(block.kind)) continue;
    // A block without a live version adds nothing.
    if (const BlockVersion* live = block.LiveVersion()) support += live->wordCount;
  }
  // The support paragraph is left out when its words add up to zero.
  if (support != 0) {
    report += u"\nSupport blocks (Summary/Lore/Outline/Notes): " + FormatWithThousands(support) +
              u" words \u2014 not counted in the total\n";
  }
  return report;
}

}  // namespace app
