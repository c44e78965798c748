// The book-wide quote pass: the paragraphs of a book in reading order, with
// the points where no quotation carries over, and the findings of the quote
// checker over all of them for the Review Quotes and Convert Book dialogs.
//
// Every function is pure and never fails.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "language/QuoteMarks.h"
#include "model/BookData.h"

namespace language {

struct QuoteCheckParagraph {
  std::u16string text;
  bool resetBefore = false;  // no quotation is carried into this paragraph
  bool live = false;         // the block's live version: it extends the chain of paragraphs
  uint32_t blockId = 0;
  uint32_t versionId = 0;
  uint32_t versionNumber = 0;  // version index plus one
  uint32_t chapterNumber = 0;  // chapter starts up to and including this block
};

struct QuoteReviewItem {
  uint64_t paragraphIndex = 0;
  QuoteMark mark;
  std::u16string context;  // QuoteContextSnippet around the mark
};

enum QuoteConvertMode : int { kQuoteListProblems = 0, kQuoteListChanges = 1 };

// The live version of every text block in book order; with `allVersions`
// each block's other versions follow its live one as non-live paragraphs.
std::vector<QuoteCheckParagraph> CollectQuoteReviewItems(const std::vector<BookBlock>& blocks, bool allVersions);

// Mode kQuoteListProblems: the marks with a problem; kQuoteListChanges:
// every mark whose fix differs from what is written. Live paragraphs come
// in book order, then the other versions by version number.
std::vector<QuoteReviewItem> ConvertBookQuoteStyle(const std::vector<QuoteCheckParagraph>& paragraphs,
                                                   const QuoteSettings& settings, int mode);

// The quotations open in front of paragraph `index`, worked out from the
// last reset before it or a nearer paragraph that no carried quotation
// changes.
QuoteCarryState QuoteCarryBefore(const std::vector<QuoteCheckParagraph>& paragraphs, size_t index,
                                 const QuoteSettings& settings);

// Where the live version of `blocks[index]` stands among the paragraphs of
// the book-wide pass (CollectQuoteReviewItems), read only from the nearest
// paragraph before it that no quotation carried in changes, so that the cost
// does not grow with the book. The next text points into `blocks`.
struct BlockQuotePlace {
  bool inChain = false;  // a block the pass reads: a text block, not a break without words
  QuoteCarryState carryIn;       // quotations open before it
  std::u16string_view nextText;  // the paragraph after it, when a quotation may carry into it
};
BlockQuotePlace QuotePlaceOfBlock(const std::vector<BookBlock>& blocks, size_t index, const QuoteSettings& settings);
// The place of every block, as QuotePlaceOfBlock gives it, in one walk over
// the book. The next texts point into `blocks`.
std::vector<BlockQuotePlace> QuotePlacesOfBlocks(const std::vector<BookBlock>& blocks, const QuoteSettings& settings);

// The first live paragraph after `index`; empty when there is none or it
// starts fresh. The view points into `paragraphs`.
std::u16string_view NextLiveParagraphText(const std::vector<QuoteCheckParagraph>& paragraphs, size_t index);

// Up to 30 characters either side of the mark, the mark in brackets, "..."
// where the text was cut; line breaks and tabs shown as blanks.
std::u16string QuoteContextSnippet(std::u16string_view text, uint64_t position);

// The review list's short name of a problem: "Straight quote", "US quote"
// (in a British book), "Unclosed quote", ...
std::u16string QuoteProblemShortName(uint8_t problem, uint8_t style);

// The review list's name of chapter `chapterNumber` (chapter starts counted
// from 1): "Front matter" before the first, else its printed heading, else
// its text, else "Untitled chapter".
std::u16string QuoteChapterLabel(const BookData& book, uint32_t chapterNumber);

// The character the review suggests: the alternative of an uncertain mark
// that has one, else the fix.
char16_t QuoteSuggestion(const QuoteMark& mark);

}  // namespace language
