// The quote-mark checker: decides for every quotation mark, apostrophe and
// prime of a UTF-16 text which role it plays, which character the book's
// quote style wants there, and whether it is a problem worth showing.
//
// Every function is pure, never fails and may run on any thread. Positions
// are UTF-16 indexes into the analysed text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace language {

// The book's quote style; any other value reads as US.
enum QuoteStyle : uint8_t { kQuoteStyleUs = 0, kQuoteStyleBritish = 1, kQuoteStyleStraight = 2 };

enum QuoteRole : uint8_t { kQuoteOpening = 0, kQuoteClosing = 1, kQuoteApostrophe = 2, kQuotePrime = 3 };

enum QuoteCertainty : uint8_t { kQuoteNoProblem = 0, kQuoteCertain = 1, kQuoteUncertain = 2 };

enum QuoteProblem : uint8_t {
  kQuoteProblemNone = 0,
  kQuoteProblemStraight = 1,         // straight mark in a curly book
  kQuoteProblemWrongStyle = 2,       // mark of the other style
  kQuoteProblemOpeningAsApostrophe = 3,
  kQuoteProblemCurlyAsPrime = 4,
  kQuoteProblemNoPrimeGlyph = 5,
  kQuoteProblemUnclosed = 6,
  kQuoteProblemUnclosedApostrophe = 7,
  kQuoteProblemUnopened = 8,
  kQuoteProblemForcedApostrophe = 9,
  kQuoteProblemPrimeAsQuote = 10,
};

struct QuoteSettings {
  uint8_t style = kQuoteStyleUs;
  std::vector<std::u16string> apostropheWords;  // words read as elisions after a single mark
  bool fontHasPrime = true;                      // the body font has U+2032 and U+2033
};

struct QuoteMark {
  uint64_t position = 0;
  char16_t character = 0;    // as written
  char16_t fix = 0;          // what the style wants; equal to character when nothing changes
  char16_t alternative = 0;  // second suggestion, only for kQuoteProblemUnclosedApostrophe
  uint8_t role = kQuoteOpening;
  uint8_t isDouble = 0;
  uint8_t certainty = kQuoteNoProblem;
  uint8_t problem = kQuoteProblemNone;
  friend bool operator==(const QuoteMark&, const QuoteMark&) = default;
};

// Quotations open at the end of a paragraph, outermost first; true for a
// double quotation. Empty when nothing is open.
using QuoteCarryState = std::vector<bool>;

struct QuoteAnalysis {
  std::vector<QuoteMark> marks;  // in text order
  QuoteCarryState carryOut;
};

struct QuoteProblemText {
  std::u16string problem;         // e.g. "Opening quote with no closing quote"
  std::u16string fix;             // "Make it ’ (apostrophe)"; empty when the suggestion is the written character
  std::u16string keep;            // "Keep it as ..." for uncertain marks
  std::u16string apostropheWord;  // the lower-case word after an uncertain single mark
  bool certain = false;
};

// True for the eight characters the checker reads: " ' ‘ ’ “ ” ′ ″.
bool IsQuoteCharacter(char16_t c);

// The analysis of one paragraph or block version. `carryIn` holds the
// quotations open before it, `nextText` the paragraph that follows (empty when
// none or when it starts fresh).
QuoteAnalysis AnalyzeQuoteMarks(std::u16string_view text, const QuoteSettings& settings,
                                const QuoteCarryState& carryIn, std::u16string_view nextText);

// The text with its quote marks put into the book's quote style: the one
// rule for every text that enters the book (imports, model replies, merges,
// agent and script writes, pastes, notes, external edits). Every mark the
// analysis reads takes its fix, whatever the certainty of the reading: the
// style's marks by nesting depth, primes, apostrophes. Only a written
// apostrophe (’) that an uncertain reading would make an opening quote
// stays as it is. Every line is a paragraph (a quotation pairs up inside
// its line and carries into the lines after it, as into the next
// paragraph), a block quote's lines read from after their ">" markers, and
// fenced code is left alone; `carryIn` holds the quotations open before the
// text and `nextText` the paragraph after it.
// The length never changes.
std::u16string ConformQuotesToStyle(std::u16string_view text, const QuoteSettings& settings,
                                   const QuoteCarryState& carryIn = {}, std::u16string_view nextText = {});

// An incoming text for a block whose text is `current` (none for a new
// block): ConformQuotesToStyle of `text`, or `current` itself when
// `current` put into the style equals that or `text` as passed (the two
// then differ only in marks the style sets). Both are read in the block's
// place: after the quotations `carryIn` and before the paragraph `nextText`.
std::u16string ConformQuotesToBlock(std::u16string_view text, const std::optional<std::u16string>& current,
                                    const QuoteSettings& settings, const QuoteCarryState& carryIn = {},
                                    std::u16string_view nextText = {});

// The certain marks of `analysis` that lie on the line holding `position`.
std::vector<QuoteMark> CertainQuoteFixesInLine(std::u16string_view text, const QuoteAnalysis& analysis,
                                               uint64_t position);

// The texts the editors and the review list show for one mark.
QuoteProblemText DescribeQuoteProblem(std::u16string_view text, const QuoteMark& mark, uint8_t style);

// The quote style of an imported text: British when ‘ outnumbers “ and ”
// together, US when any of them occurs, else `fallback`.
uint8_t NormalizeImportedQuotes(std::u16string_view text, uint8_t fallback);

// The quote style of a document read from a file that stored none.
// `normalization` is the Chunking/QuoteNormalization setting: 2 US, 1
// straight, anything else detects from the texts.
uint8_t DetectLegacyQuoteStyle(int normalization, const std::vector<std::u16string_view>& texts);

}  // namespace language
