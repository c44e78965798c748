// The quote checker's analysis of one text (scan plus repair loop), the
// problems it reports, their texts, and the quote-style detection of
// imported and older texts.
#include "language/QuoteMarks.h"

#include <algorithm>

#include "language/detail/QuoteScanner.h"
#include "platform/Unicode.h"

namespace language {
namespace {

using detail::QuoteMarkFlags;
using detail::QuoteScan;

// How many repairs the loop may adopt; with the first scan and the last
// rejected try this bounds one analysis to nine scans.
constexpr int kMaxRepairs = 8;

// Decides what each quote mark of a text is, whether it is a problem and what would replace it.
// AnalyzeQuoteMarks scans the text, rescans with some marks forced to be apostrophes while that
// leaves fewer marks unpaired, then gives each mark its certainty and problem. The conform
// functions run this paragraph by paragraph in text order, since each paragraph's carry state
// feeds the next, and apply the fixes; DescribeQuoteProblem turns a mark into the words shown for
// it. The style detection at the end stands apart and only counts characters.
std::vector<std::u16string> LowerWords(const std::vector<std::u16string>& words) {
  std::vector<std::u16string> lower;
  lower.reserve(words.size());
  for (const auto& word : words) lower.push_back(platform::unicode::ToLower(word));
  return lower;
}

// For the first unopened single mark, the position of the earlier mark on
// the same line, closest first, that closed a single quotation right after
// a letter (the dogs' bone): read as an apostrophe it may let the unopened
// mark close the quotation instead.
std::optional<uint64_t> RepairCandidate(std::u16string_view text, const QuoteScan& scan) {
  size_t unopened = 0;
  while (unopened < scan.marks.size() && !(scan.flags[unopened].unopened && !scan.marks[unopened].isDouble)) {
    ++unopened;
  }
  if (unopened == scan.marks.size()) return std::nullopt;
  const size_t position = scan.marks[unopened].position;
  const size_t lineFeed = text.substr(0, position).rfind(u'\n');
  for (size_t j = unopened; j > 0;) {
    --j;
    // Marks are in text order, so the first one before the line feed ends the walk; on the first
    // line there is no line feed and it runs to the first mark.
    if (lineFeed != std::u16string_view::npos && scan.marks[j].position < lineFeed) break;
    if (scan.flags[j].afterLetter) return scan.marks[j].position;
  }
  return std::nullopt;
}

// The first test that fits decides, so order is rank: keeping as written beats everything, pairing
// trouble beats style, and the style tests are reached only by marks without such trouble.
void AssignQuoteProblem(std::u16string_view text, const QuoteMarkFlags& flags, uint8_t style, QuoteMark& mark) {
  const bool straight = style == kQuoteStyleStraight;
  auto set = [&mark](uint8_t certainty, uint8_t problem) {
    mark.certainty = certainty;
    mark.problem = problem;
  };
  if (flags.keepAsWritten) return set(kQuoteNoProblem, kQuoteProblemNone);
  if (flags.unclosed) {
    const size_t after = mark.position + 1;
    // A single mark before a letter may be an elision: ‘ello gets ’ as its alternative, while fix
    // is left as it was.
    if (!mark.isDouble && !straight && after < text.size() && detail::IsQuoteLetterAt(text, after)) {
      mark.alternative = u'\u2019';
      return set(kQuoteUncertain, kQuoteProblemUnclosedApostrophe);
    }
    return set(kQuoteUncertain, kQuoteProblemUnclosed);
  }
  if (flags.unopened) return set(kQuoteUncertain, kQuoteProblemUnopened);
  if (flags.forcedApostrophe) return set(kQuoteUncertain, kQuoteProblemForcedApostrophe);
  if (mark.fix == mark.character) return set(kQuoteNoProblem, kQuoteProblemNone);
  // Certainty stays at no problem, so QuoteProblemAt passes the mark over, yet its fix is still
  // applied by ConformQuotesToStyle.
  if (straight) return set(kQuoteNoProblem, kQuoteProblemWrongStyle);
  const char16_t c = mark.character;
  if (c == u'"' || c == u'\'') return set(kQuoteCertain, kQuoteProblemStraight);
  if (c == u'\u2032' || c == u'\u2033') {
    return set(kQuoteCertain, mark.role == kQuotePrime ? kQuoteProblemNoPrimeGlyph : kQuoteProblemPrimeAsQuote);
  }
  if (mark.role == kQuotePrime) return set(kQuoteCertain, kQuoteProblemCurlyAsPrime);
  if (mark.role == kQuoteApostrophe && c == u'\u2018') return set(kQuoteCertain, kQuoteProblemOpeningAsApostrophe);
  set(kQuoteCertain, kQuoteProblemWrongStyle);
}

std::u16string ProblemText(uint8_t problem, uint8_t style) {
  switch (problem) {
    case kQuoteProblemStraight: return u"Straight quote: this book uses curly quotes";
    case kQuoteProblemWrongStyle:
      if (style == kQuoteStyleBritish) return u"US quote mark in a British book";
      if (style == kQuoteStyleStraight) return u"Curly quote mark: this book uses straight quotes";
      return u"British quote mark in a US book";
    case kQuoteProblemOpeningAsApostrophe: return u"Opening quote where an apostrophe belongs";
    case kQuoteProblemCurlyAsPrime: return u"Quote mark after a number: a prime belongs here";
    case kQuoteProblemNoPrimeGlyph: return u"This book's font has no prime mark";
    case kQuoteProblemUnclosed: return u"Opening quote with no closing quote";
    case kQuoteProblemUnclosedApostrophe: return u"Opening quote with no closing quote. An apostrophe?";
    case kQuoteProblemUnopened: return u"Closing quote with no opening quote";
    case kQuoteProblemForcedApostrophe: return u"Apostrophe or closing quote? It decides whether the quotes pair up";
    case kQuoteProblemPrimeAsQuote: return u"Prime mark where an apostrophe or a quote belongs";
    default: return {};
  }
}

// The parenthesis is left open; DescribeQuoteProblem closes it after either wording.
std::u16string_view RolePhrase(uint8_t role) {
  switch (role) {
    case kQuoteOpening: return u" (opening quote";
    case kQuoteClosing: return u" (closing quote";
    case kQuotePrime: return u" (prime";
    default: return u" (apostrophe";
  }
}

std::u16string_view KeepText(uint8_t role) {
  switch (role) {
    case kQuoteOpening: return u"Keep it as an opening quote";
    case kQuoteClosing: return u"Keep it as a closing quote";
    case kQuotePrime: return u"Keep it as a prime";
    default: return u"Keep it as an apostrophe";
  }
}

// The letters right after the mark, as written.
std::u16string_view WordAfter(std::u16string_view text, size_t position) {
  const size_t start = std::min<size_t>(position + 1, text.size());
  size_t end = start;
  while (end < text.size() && detail::IsQuoteLetterAt(text, end)) ++end;
  return text.substr(start, end - start);
}

// The line's words: after its leading blanks and any block quote markers.
std::u16string_view LineContent(std::u16string_view line) {
  return line.substr(detail::QuoteLineContentStart(line, 0, line.size()));
}

bool IsFenceLine(std::u16string_view line) {
  const auto t = LineContent(line);
  return t.size() >= 3 && (t[0] == u'`' || t[0] == u'~') && t[1] == t[0] && t[2] == t[0];
}

// The ranges [begin, end) of the text's paragraphs: every non-blank line is
// one (a block quote's line too, and its ">" lines are blank), and fenced
// code is one range of its own, kept as written.
std::vector<std::pair<size_t, size_t>> ParagraphRanges(std::u16string_view text) {
  // For "a\n\nb" the ranges are [0, 2) and [3, 4): a paragraph runs to the start of the next line,
  // its line feed included, and the blank line belongs to none.
  std::vector<std::pair<size_t, size_t>> ranges;
  bool inFence = false, open = false;
  size_t begin = 0;
  auto close = [&](size_t end) {
    if (open) ranges.emplace_back(begin, end);
    open = false;
  };
  for (size_t start = 0; start <= text.size();) {
    size_t lf = text.find(u'\n', start);
    if (lf == std::u16string_view::npos) lf = text.size();
    const std::u16string_view line = text.substr(start, lf - start);
    const bool fence = IsFenceLine(line);
    if (inFence || fence) {
      if (!inFence) close(start);
      // Only the opening fence sets begin; lines inside leave it alone, so the range spans from
      // one fence to the other. A fence never closed runs to the end of the text through the last
      // close.
      if (!open) begin = start;
      open = true;
      if (fence) inFence = !inFence;
      if (!inFence) close(lf);
    } else {
      close(start);
      if (!LineContent(line).empty()) {
        begin = start;
        open = true;
      }
    }
    start = lf + 1;
  }
  close(text.size());
  return ranges;
}

struct QuoteCounts {
  size_t leftDouble = 0, rightDouble = 0, leftSingle = 0, rightSingle = 0;

  void Add(std::u16string_view text) {
    for (char16_t c : text) {
      leftDouble += c == u'\u201C';
      rightDouble += c == u'\u201D';
      leftSingle += c == u'\u2018';
      rightSingle += c == u'\u2019';
    }
  }
  // ’ is left out because it is also the apostrophe and says nothing sure about quotation style.
  bool AnyOfThree() const { return leftDouble + rightDouble + leftSingle > 0; }
  bool LooksBritish() const { return leftSingle > leftDouble + rightDouble; }
};

// The character a mark becomes when a text enters the book, or 0 when it
// stays: every mark takes its fix, whatever its certainty, except that an
// uncertain reading never turns a written apostrophe into an opening quote
// (’ello is far likelier an elision than a quotation left open).
char16_t ConformedMark(const QuoteMark& mark) {
  if (mark.fix == mark.character) return 0;
  if (mark.certainty == kQuoteUncertain && mark.character == u'\u2019' && mark.fix == u'\u2018') return 0;
  return mark.fix;
}

}  // namespace

QuoteAnalysis AnalyzeQuoteMarks(std::u16string_view text, const QuoteSettings& settings,
                                const QuoteCarryState& carryIn, std::u16string_view nextText) {
  const auto lowerWords = LowerWords(settings.apostropheWords);
  std::vector<uint64_t> forced;
  // Reads forced by reference, so each push or pop changes what the next scan is told.
  auto rescan = [&] { return detail::ScanQuoteMarks(text, settings, lowerWords, carryIn, nextText, forced); };
  QuoteScan scan = rescan();
  for (int accepted = 0; accepted < kMaxRepairs; ++accepted) {
    const auto candidate = RepairCandidate(text, scan);
    if (!candidate) break;
    forced.push_back(*candidate);
    QuoteScan retry = rescan();
    // Only a strict gain is kept: from two unpaired marks to one the try is adopted, from two to
    // two it is dropped and the loop ends, as the same scan would offer the same candidate again.
    if (retry.CountUnpaired() >= scan.CountUnpaired()) {
      // The rejected position has to leave the list, which later decides the forcedApostrophe
      // flags.
      forced.pop_back();
      break;
    }
    scan = std::move(retry);
  }
  QuoteAnalysis analysis;
  analysis.carryOut = std::move(scan.carryOut);
  analysis.marks = std::move(scan.marks);
  // The marks have moved into the analysis but the flags stay in scan; neither list is reordered,
  // so index i still joins them.
  for (size_t i = 0; i < analysis.marks.size(); ++i) {
    auto& flags = scan.flags[i];
    QuoteMark& mark = analysis.marks[i];
    flags.forcedApostrophe = std::find(forced.begin(), forced.end(), mark.position) != forced.end();
    AssignQuoteProblem(text, flags, settings.style, mark);
  }
  return analysis;
}

std::u16string ConformQuotesToStyle(std::u16string_view text, const QuoteSettings& settings,
                                   const QuoteCarryState& carryIn, std::u16string_view nextText) {
  std::u16string conformed(text);
  const auto ranges = ParagraphRanges(text);
  QuoteCarryState carry = carryIn;
  for (size_t i = 0; i < ranges.size(); ++i) {
    const auto [begin, end] = ranges[i];
    // Each paragraph sees the one after it as its next text, blank lines between them skipped; the
    // last gets the caller's nextText.
    const std::u16string_view next =
        i + 1 < ranges.size() ? text.substr(ranges[i + 1].first, ranges[i + 1].second - ranges[i + 1].first)
                              : nextText;
    QuoteAnalysis analysis = AnalyzeQuoteMarks(text.substr(begin, end - begin), settings, carry, next);
    for (const auto& mark : analysis.marks) {
      // Positions count from the paragraph's start, so begin is added. One unit replaces one unit,
      // which keeps the length and all later ranges valid.
      if (const char16_t c = ConformedMark(mark)) conformed[begin + mark.position] = c;
    }
    carry = std::move(analysis.carryOut);
  }
  return conformed;
}

std::u16string ConformQuotesToBlock(std::u16string_view text, const std::optional<std::u16string>& current,
                                    const QuoteSettings& settings, const QuoteCarryState& carryIn,
                                    std::u16string_view nextText) {
  std::u16string conformed = ConformQuotesToStyle(text, settings, carryIn, nextText);
  if (current) {
    // Only the marks the style itself sets may differ.
    const std::u16string currentConformed = ConformQuotesToStyle(*current, settings, carryIn, nextText);
    // Equal conformed forms mean that the two differ only in marks the style would set, so the
    // block keeps its own. The second test covers a text that is already the conformed form of the
    // current one.
    if (currentConformed == conformed || currentConformed == text) return *current;
  }
  return conformed;
}

std::vector<QuoteMark> CertainQuoteFixesInLine(std::u16string_view text, const QuoteAnalysis& analysis,
                                               uint64_t position) {
  const size_t at = std::min<uint64_t>(position, text.size());
  // Searching only before the position puts a line feed on the line it ends: in "ab\ncd", position
  // 2 gives [0, 2) and position 3 gives [3, 5).
  const size_t previous = text.substr(0, at).rfind(u'\n');
  const size_t start = previous == std::u16string_view::npos ? 0 : previous + 1;
  size_t end = text.find(u'\n', at);
  if (end == std::u16string_view::npos) end = text.size();
  std::vector<QuoteMark> found;
  for (const auto& mark : analysis.marks) {
    if (mark.certainty == kQuoteCertain && mark.position >= start && mark.position < end) found.push_back(mark);
  }
  return found;
}

QuoteProblemText DescribeQuoteProblem(std::u16string_view text, const QuoteMark& mark, uint8_t style) {
  QuoteProblemText out;
  out.problem = ProblemText(mark.problem, style);
  // The alternative is for uncertain marks only. For ‘ello with ’ as alternative the text reads
  // "Make it ’ (apostrophe: ’ello)".
  const bool useAlternative = mark.certainty == kQuoteUncertain && mark.alternative != 0;
  const char16_t suggested = useAlternative ? mark.alternative : mark.fix;
  if (suggested != mark.character) {
    out.fix = u"Make it ";
    out.fix += suggested;
    if (useAlternative) {
      out.fix += u" (apostrophe: ";
      out.fix += suggested;
      out.fix += WordAfter(text, mark.position);
    } else {
      out.fix += RolePhrase(mark.role);
    }
    out.fix += u')';
  }
  out.certain = mark.certainty == kQuoteCertain;
  if (mark.certainty == kQuoteUncertain) {
    out.keep = KeepText(mark.role);
    // Double marks are no apostrophes, so they offer no word. Lower case matches how LowerWords
    // prepares the known words for the scan. The word is empty when no letter follows the mark.
    if (!mark.isDouble) out.apostropheWord = platform::unicode::ToLower(WordAfter(text, mark.position));
  }
  return out;
}

// Changes no text: it only picks a style. A text whose only curly marks are ’ counts as undecided
// and takes the fallback.
uint8_t NormalizeImportedQuotes(std::u16string_view text, uint8_t fallback) {
  QuoteCounts counts;
  counts.Add(text);
  if (!counts.AnyOfThree()) return fallback;
  return counts.LooksBritish() ? kQuoteStyleBritish : kQuoteStyleUs;
}

uint8_t DetectLegacyQuoteStyle(int normalization, const std::vector<std::u16string_view>& texts) {
  // These two codes settle the style without a look at the texts.
  if (normalization == 2) return kQuoteStyleUs;
  if (normalization == 1) return kQuoteStyleStraight;
  QuoteCounts counts;
  for (auto text : texts) counts.Add(text);
  // With ’ alone the texts do at least hold curly marks, so US is chosen; with no curly mark at
  // all the style is straight.
  if (!counts.AnyOfThree()) return counts.rightSingle > 0 ? kQuoteStyleUs : kQuoteStyleStraight;
  return counts.LooksBritish() ? kQuoteStyleBritish : kQuoteStyleUs;
}

}  // namespace language
