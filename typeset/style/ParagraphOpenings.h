// Which paragraph of a chapter, or after a scene break, opens with a drop cap
// or a lead-in: a small pending state carried from block to block and from
// item to item. Pure functions, so any stretch of the book can be planned on
// its own.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "typeset/book/BlockExportClass.h"
#include "typeset/book/MarkdownItem.h"
#include "typeset/style/BookStyle.h"

namespace typeset {

// A plan entry and the pending state alike; cleared is {false, false, 0}.
struct ParagraphOpening {
  bool dropCap = false;
  bool leadIn = false;
  int32_t leadInWords = 0;  // 3 for a short lead-in, 0 for a full one; only with leadIn
  friend bool operator==(const ParagraphOpening&, const ParagraphOpening&) = default;
};

struct OpeningSettings {
  bool dropCapFirst = false;
  bool leadInFirst = false;
  bool leadInAfterBreak = false;
  int32_t leadInWordsFirst = 0;
  int32_t leadInWordsAfterBreak = 0;
  uint32_t family = 0;  // the house style's text family

  static OpeningSettings From(const BookStyle& style);
};

// Plans the block's items (when `plan` is given it is first made to hold one
// cleared entry per item) and returns the state pending after the block.
ParagraphOpening PlanParagraphOpenings(ParagraphOpening pending, const BlockExportClass& block,
                                       std::span<const MarkdownItem> items, const OpeningSettings& settings,
                                       std::vector<ParagraphOpening>* plan = nullptr);

// One item inside a text block; `entry` (when given) receives its opening.
ParagraphOpening OpeningForParagraph(ParagraphOpening pending, const MarkdownItem& item,
                                     const OpeningSettings& settings, ParagraphOpening* entry = nullptr);

// True when a block laid out with `plan` needs no second layout: the plan
// has exactly `itemCount` entries, or none, or no entry opens a paragraph.
bool ParagraphOpeningsFit(std::span<const ParagraphOpening> plan, size_t itemCount);

}  // namespace typeset
