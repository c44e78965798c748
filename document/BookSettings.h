// The quote review's document side: the book's quote findings less those
// the user ignored, and applying the fixes the user ticked as one step.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "document/BrindlecastDoc.h"
#include "language/QuoteReview.h"

namespace document {

struct QuoteReviewFindings {
  std::vector<language::QuoteCheckParagraph> items;  // every live text paragraph in book order
  std::vector<language::QuoteReviewItem> findings;   // the problems not ignored, each with its item
};

// One ticked fix: the character at `position` (UTF-16 units into the
// version's text) is replaced when it is still `expected`.
struct QuoteFix {
  uint32_t versionId = 0;
  int64_t position = 0;
  char16_t expected = 0;
  char16_t replacement = 0;
};

// The key under which a finding is ignored for one version: the number of
// quote characters in `text` (the version's text) before the mark, so typing
// other text in front of it keeps the key.
uint64_t QuoteFindingKey(std::u16string_view text, const language::QuoteMark& mark);

QuoteReviewFindings CollectQuoteReview(CBrindlecastDoc& doc);

// Applies the fixes that still match; one undo step (part of an open run's
// step), hint -1 per changed version. False when no text changed.
bool ApplyQuoteFixes(CBrindlecastDoc& doc, const std::vector<QuoteFix>& fixes);

}  // namespace document
