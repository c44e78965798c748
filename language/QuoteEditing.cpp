// The editors' quote rules over the analysis: typing, paste, the problem at
// the caret, flipping, and the byte map.
#include "language/QuoteEditing.h"

#include <algorithm>

namespace language {
namespace {

// Answers the editors' quote questions from an analysis of the text. For a typed character the
// text is analysed with that character already in it, and the mark found by position decides the
// replacement; for a paste the whole text is conformed and compared. Problem lookup takes an
// analysis the caller made and must get the same text with it. Marks are found by binary search,
// so they have to be sorted by position.
const QuoteMark* MarkAt(const QuoteAnalysis& analysis, uint64_t position) {
  const auto found = std::lower_bound(analysis.marks.begin(), analysis.marks.end(), position,
                                      [](const QuoteMark& mark, uint64_t p) { return mark.position < p; });
  return found != analysis.marks.end() && found->position == position ? &*found : nullptr;
}

bool IsPrimeCharacter(char16_t c) { return c == u'\u2032' || c == u'\u2033'; }
bool IsAsciiLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

}  // namespace

std::vector<size_t> QuoteByteOffsets(std::u16string_view text) {
  std::vector<size_t> offsets;
  offsets.reserve(text.size() + 1);
  size_t bytes = 0;
  for (const char16_t c : text) {
    // For "a’" followed by a surrogate pair the entries are 0, 1, 4, 8 and 8.
    offsets.push_back(bytes);
    if (c < 0x80) {
      bytes += 1;
    } else if (c < 0x800) {
      bytes += 2;
    } else if (c >= 0xD800 && c <= 0xDBFF) {
      bytes += 4;
    } else if (c >= 0xDC00 && c <= 0xDFFF) {
      // counted with its high surrogate
    } else {
      bytes += 3;
    }
  }
  offsets.push_back(bytes);
  return offsets;
}

// With offsets 0, 1 and 4, byte 2 lies inside the second character and gives index 2; a byte past
// the end gives the last index.
size_t QuoteIndexFromByte(const std::vector<size_t>& offsets, size_t byte) {
  if (offsets.empty()) return 0;
  const auto found = std::lower_bound(offsets.begin(), offsets.end(), byte);
  return static_cast<size_t>(std::min(found, offsets.end() - 1) - offsets.begin());
}

std::optional<QuoteReplacement> QuoteForTypedCharacter(std::u16string_view text, size_t caret, char16_t typed,
                                                       const QuoteSettings& settings, const QuoteCarryState& carryIn) {
  caret = std::min(caret, text.size());
  if (IsAsciiLetter(typed)) {
    // 5′ followed by s: the prime was an apostrophe after all.
    if (caret < 2 || text[caret - 1] != typed || !IsPrimeCharacter(text[caret - 2])) return std::nullopt;
    const QuoteAnalysis analysis = AnalyzeQuoteMarks(text, settings, carryIn, {});
    const QuoteMark* mark = MarkAt(analysis, caret - 2);
    if (!mark || mark->role == kQuotePrime || mark->fix == mark->character) return std::nullopt;
    return QuoteReplacement{mark->position, mark->fix};
  }
  if (typed != u'"' && typed != u'\'') return std::nullopt;
  if (caret < 1 || text[caret - 1] != typed) return std::nullopt;
  const QuoteAnalysis analysis = AnalyzeQuoteMarks(text, settings, carryIn, {});
  const QuoteMark* mark = MarkAt(analysis, caret - 1);
  if (!mark) return std::nullopt;
  const bool isDouble = typed == u'"';
  char16_t character = typed;
  if (mark->role == kQuoteApostrophe || mark->role == kQuotePrime) {
    character = mark->fix;
  } else if (settings.style != kQuoteStyleStraight) {
    // The role alone picks the mark, so a typed double quote stays double whatever mark->fix
    // holds.
    const bool opening = mark->role == kQuoteOpening;
    character = isDouble ? (opening ? u'\u201C' : u'\u201D') : (opening ? u'\u2018' : u'\u2019');
  }
  if (character == typed) return std::nullopt;
  return QuoteReplacement{mark->position, character};
}

std::vector<QuoteReplacement> QuoteFixesInRange(std::u16string_view text, size_t begin, size_t end,
                                                const QuoteSettings& settings, const QuoteCarryState& carryIn,
                                                std::u16string_view nextText) {
  std::vector<QuoteReplacement> out;
  end = std::min(end, text.size());
  if (begin >= end) return out;
  // A mark's role can depend on quotes outside the range, so the whole text is conformed.
  // Comparing by index works because ConformQuotesToStyle replaces characters in place and keeps
  // the length.
  const std::u16string conformed = ConformQuotesToStyle(text, settings, carryIn, nextText);
  for (size_t i = begin; i < end; ++i) {
    if (conformed[i] != text[i]) out.push_back({i, conformed[i]});
  }
  return out;
}

// The ordinal changes only when quote characters before the mark come or go, not when other text
// does.
uint64_t QuoteOrdinal(std::u16string_view text, uint64_t position) {
  const auto end = text.begin() + static_cast<ptrdiff_t>(std::min<uint64_t>(position, text.size()));
  return static_cast<uint64_t>(std::count_if(text.begin(), end, IsQuoteCharacter));
}

std::optional<size_t> QuoteProblemAt(std::u16string_view text, const QuoteAnalysis& analysis, size_t p,
                                     const std::function<bool(uint64_t ordinal)>& isKept) {
  for (const size_t at : {p, p - 1}) {
    // For p of 0 the second entry wraps round to the largest size_t; leaving here keeps it from
    // being looked up.
    if (at == p - 1 && p == 0) break;
    const QuoteMark* mark = MarkAt(analysis, at);
    if (!mark || mark->certainty == kQuoteNoProblem) continue;
    // A kept mark is passed over, so the one at p - 1 still gets its turn.
    if (isKept && isKept(QuoteOrdinal(text, mark->position))) continue;
    return static_cast<size_t>(mark - analysis.marks.data());
  }
  return std::nullopt;
}

std::optional<size_t> FindCurlyQuoteAt(std::u16string_view text, size_t p) {
  // Whatever MirroredQuote changes counts as curly, so a pair added there is found here too.
  const auto curly = [&](size_t at) { return at < text.size() && MirroredQuote(text[at]) != text[at]; };
  if (curly(p)) return p;
  if (p > 0 && curly(p - 1)) return p - 1;
  return std::nullopt;
}

char16_t MirroredQuote(char16_t c) {
  switch (c) {
    case u'\u2018': return u'\u2019';
    case u'\u2019': return u'\u2018';
    case u'\u201C': return u'\u201D';
    case u'\u201D': return u'\u201C';
    default: return c;
  }
}

}  // namespace language
