// Placing the Markdown items of one body block on the page composer:
// headings, paragraphs (with drop caps, lead-ins and the text family's
// indent or spacing), list items, quotations, code, tables and page breaks.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "typeset/book/MarkdownItem.h"
#include "typeset/pages/BookPdfWriter.h"
#include "typeset/style/BookStyle.h"
#include "typeset/style/ParagraphOpenings.h"

namespace typeset {

// Carried from item to item and block to block within one run.
struct FlowState {
  bool afterParagraph = false;  // the next paragraph of an indented-prose book is indented
  bool afterListItem = false;
  void Clear() { afterParagraph = afterListItem = false; }
};

// The shipped display face of a glyph drop-cap kind (Italic, Flourish,
// Inscriptional) when it has ink for `letter`; none otherwise, and `kind`
// becomes Plain when a display kind had no face.
std::shared_ptr<const FontFace> DropCapDisplayFace(uint8_t& kind, char16_t letter);

// Places `items` in order, item i with plan entry i (none when the plan is shorter).
void TypesetBlockParagraphs(std::span<const MarkdownItem> items, std::span<const ParagraphOpening> plan,
                            BookPdfWriter& writer, uint32_t family, FlowState& flow, BookPdfAssets& assets,
                            bool justify, double bodySize, const BookStyle& style);

}  // namespace typeset
