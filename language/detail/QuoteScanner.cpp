// One pass of the quote checker: reads a text line by line, classifies each
// quote character and pairs openings with closings on a stack of open
// quotations that may come in from, and go out to, neighbouring paragraphs.
#include "language/detail/QuoteScanner.h"

#include <algorithm>
#include <array>
#include <optional>

#include "platform/Unicode.h"

namespace language::detail {
namespace {

// Finds the quote characters outside fenced and inline code, gives each a role, pairs openings
// with closings and chooses the character each should become. ScanQuoteMarks builds a Scanner for
// one call. Its Run loads the carried-in quotations onto a stack, reads the text line by line and
// computes the fixes last, because they depend on the finished pairing and depth. Marks and flags
// are two lists that grow together, so one index serves both. What is left on the stack at the end
// becomes the carry for the text that follows.
constexpr char16_t kLeftSingle = u'\u2018';
constexpr char16_t kRightSingle = u'\u2019';
constexpr char16_t kLeftDouble = u'\u201C';
constexpr char16_t kRightDouble = u'\u201D';
constexpr char16_t kPrime = u'\u2032';
constexpr char16_t kDoublePrime = u'\u2033';

// Words that a single mark in front of them shortens ('tis, 'em, 'n); the
// book's apostrophe words add to them.
constexpr std::array<std::u16string_view, 21> kElisions = {
    u"tis", u"twas",  u"twere", u"twill", u"twixt", u"em",   u"cause", u"bout", u"round", u"til", u"fraid",
    u"nother", u"nuff", u"scuse", u"cept", u"fore", u"neath", u"n",   u"ere",   u"im",   u"ave"};

bool Listed(const std::vector<uint64_t>& positions, size_t p) {
  return std::find(positions.begin(), positions.end(), p) != positions.end();
}

// Hawaiian place names whose okina is written ‘: the letters before and after it.
constexpr std::array<std::pair<std::u16string_view, std::u16string_view>, 5> kHawaiianNames = {{
    {u"hawai", u"i"}, {u"o", u"ahu"}, {u"kaua", u"i"}, {u"moloka", u"i"}, {u"lana", u"i"}}};

// The marks of one style: the outer pair serves even depths, the nested pair odd ones. In the
// British table a quotation at depth 0 gets ‘ ’, one inside it at depth 1 gets “ ”, and one at
// depth 2 gets ‘ ’ again.
struct StyleTable {
  char16_t open, close, nestedOpen, nestedClose;
};
constexpr StyleTable kUsTable = {kLeftDouble, kRightDouble, kLeftSingle, kRightSingle};
constexpr StyleTable kBritishTable = {kLeftSingle, kRightSingle, kLeftDouble, kRightDouble};

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

bool IsSpaceAt(std::u16string_view text, size_t i) { return platform::unicode::IsSpace(text[i]); }

// Calls `read(start, end)` for every line the scanner reads, from its first
// word (QuoteLineContentStart) to its end, until `read` returns false.
// Blank lines, fence lines and the lines between fences are not read.
template <typename Read>
void ForEachReadLine(std::u16string_view text, Read read) {
  bool inFence = false;
  for (size_t lineStart = 0; lineStart <= text.size();) {
    size_t end = text.find(u'\n', lineStart);
    if (end == std::u16string_view::npos) end = text.size();
    const size_t start = QuoteLineContentStart(text, lineStart, end);
    // Advanced before the tests below, so that their `continue` paths cannot read the same line
    // again. After the last line it becomes text.size() + 1, which ends the loop.
    lineStart = end + 1;
    if (start == end) continue;
    // `start` is already past any ">" markers, so a fence inside a block quote counts too. A fence
    // that is not closed leaves the rest of the text unread.
    if (text.substr(start, 3) == u"```") {
      inFence = !inFence;
      continue;
    }
    if (!inFence && !read(start, end)) return;
  }
}

// Where a mark that reopens a quotation carried into a line stands: past
// the line's blanks and any emphasis markers before its first word.
size_t LeadingMarkPosition(std::u16string_view text, size_t start, size_t end) {
  size_t q = start;
  while (q < end && IsSpaceAt(text, q)) ++q;
  while (q < end && (text[q] == u'*' || text[q] == u'_')) ++q;
  return q;
}

// A quotation on the stack. For one carried in, `marks` starts empty because its opening lies in
// an earlier text; only the marks that reopen it here are added, and pairing it then flags those
// alone.
struct OpenQuote {
  bool isDouble = false;
  std::vector<size_t> marks;  // indexes into the mark list: the opening and its continuations
};

class Scanner {
 public:
  Scanner(std::u16string_view text, const QuoteSettings& settings, const std::vector<std::u16string>& lowerWords,
          const std::vector<uint64_t>& forcedApostrophes)
      : text_(text), settings_(settings), lowerWords_(lowerWords), forcedApostrophes_(forcedApostrophes) {}

  // Good for one call per Scanner: the stack and the result are members that it fills, and the
  // result is moved out at the end.
  QuoteScan Run(const QuoteCarryState& carryIn, std::u16string_view nextText) {
    for (bool isDouble : carryIn) stack_.push_back({isDouble, {}});
    ForEachReadLine(text_, [this](size_t start, size_t end) {
      ReadLine(start, end);
      return true;
    });
    // Quotations still open at the end count as paired when the next text reopens the innermost
    // one, otherwise as unclosed. The empty test is needed because ContinuesInto reads
    // stack_.back().
    if (!stack_.empty()) MarkAllOpen(ContinuesInto(nextText));
    for (const auto& open : stack_) scan_.carryOut.push_back(open.isDouble);
    ComputeFixes();
    return std::move(scan_);
  }

 private:
  // The continuation is settled before any mark is classified, since that step may empty the stack
  // the classification reads. `inCode` starts afresh on each line, so a lone backtick hides quote
  // marks only up to the end of its line.
  void ReadLine(size_t start, size_t end) {
    const auto continuation = FindContinuationQuote(start, end);
    bool inCode = false;
    for (size_t p = start; p < end; ++p) {
      const char16_t c = text_[p];
      if (c == u'`') inCode = !inCode;
      if (inCode || !IsQuoteCharacter(c)) continue;
      // A reopening mark pushes nothing. It joins the marks of the innermost quotation, so that a
      // later closing pairs it together with the opening.
      if (continuation && *continuation == p) {
        const size_t index = AddMark(p, kQuoteOpening);
        scan_.flags[index].continuation = true;
        scan_.flags[index].depth = stack_.size() - 1;
        stack_.back().marks.push_back(index);
      } else {
        ClassifyQuoteMark(p, start, end);
      }
    }
  }

  // A line that goes on with an open quotation starts by reopening it;
  // any other line ends every open quotation unclosed.
  std::optional<size_t> FindContinuationQuote(size_t start, size_t end) {
    if (stack_.empty()) return std::nullopt;
    const size_t q = LeadingMarkPosition(text_, start, end);
    if (q < end && IsQuoteCharacter(text_[q]) && IsDoubleQuoteCharacter(text_[q]) == stack_.back().isDouble) {
      const bool single = !stack_.back().isDouble;
      const bool yearLike = q + 2 < end && IsAsciiDigit(text_[q + 1]) && IsAsciiDigit(text_[q + 2]);
      // A single mark before two digits or an elision is an apostrophe, not a reopening: a line
      // that begins with '99 or 'tis ends a carried single quotation instead of continuing it.
      if (!single || (!yearLike && !IsElisionApostrophe(q, end))) return q;
    }
    MarkAllOpen(false);
    stack_.clear();
    return std::nullopt;
  }

  bool ContinuesInto(std::u16string_view next) const {
    size_t q = 0;  // past blank lines and block quote markers
    while (q < next.size() && (IsSpaceAt(next, q) || next[q] == u'>')) ++q;
    while (q < next.size() && (IsSpaceAt(next, q) || next[q] == u'*' || next[q] == u'_')) ++q;
    return q < next.size() && IsQuoteCharacter(next[q]) && IsDoubleQuoteCharacter(next[q]) == stack_.back().isDouble;
  }

  void MarkAllOpen(bool paired) {
    for (const auto& open : stack_) {
      for (size_t index : open.marks) (paired ? scan_.flags[index].paired : scan_.flags[index].unclosed) = true;
    }
  }

  bool IsAlnumAt(size_t i) const { return IsQuoteLetterAt(text_, i) || IsAsciiDigit(text_[i]); }

  // Tries the readings in order and takes the first that fits: prime, then for single marks the
  // apostrophe cases, then opening or closing. The order matters, because RuleA would take the
  // mark of 'tis after a blank for an opening.
  void ClassifyQuoteMark(size_t p, size_t start, size_t end) {
    const bool isDouble = IsDoubleQuoteCharacter(text_[p]);
    std::optional<size_t> prev, next;
    // Emphasis markers are looked through, so in *"Hello"* at the start of a line the first mark
    // has no `prev` and its `next` is the H. Lowering `j` only after the test against `start`
    // keeps the unsigned index from wrapping.
    for (size_t j = p; j > start;) {
      --j;
      if (text_[j] != u'*' && text_[j] != u'_') {
        prev = j;
        break;
      }
    }
    for (size_t j = p + 1; j < end; ++j) {
      if (text_[j] != u'*' && text_[j] != u'_') {
        next = j;
        break;
      }
    }
    const bool openSame =
        std::any_of(stack_.begin(), stack_.end(), [&](const OpenQuote& o) { return o.isDouble == isDouble; });

    // In 6'2" both marks follow a digit and have no letter after them, so both are primes. While a
    // quotation of the same kind is open this is skipped, so that the last mark of "Chapter 6" can
    // close it.
    if (prev && IsAsciiDigit(text_[*prev]) && !openSame && (!next || !IsQuoteLetterAt(text_, *next))) {
      AddMark(p, kQuotePrime);
      return;
    }
    if (isDouble) {
      if (!prev) return Open(p);
      return RuleA(p, *prev, openSame);
    }
    const bool prevIsWordEnd = prev && IsAlnumAt(*prev);
    if (!prevIsWordEnd && p + 2 < end && IsAsciiDigit(text_[p + 1]) && IsAsciiDigit(text_[p + 2])) {
      AddMark(p, kQuoteApostrophe);  // '99, '20s
      return;
    }
    // Looks at the character that touches the mark, not at `prev`, which may lie beyond emphasis
    // markers.
    const bool rawPrevLetter = p > start && IsQuoteLetterAt(text_, p - 1);
    // Has to come before the `o` test below, which would also accept O‘ahu but without
    // keepAsWritten, and ComputeFixes would then turn the ‘ into ’.
    if (text_[p] == kLeftSingle && rawPrevLetter && p + 1 < end && IsQuoteLetterAt(text_, p + 1) &&
        IsHawaiianPlaceName(p, start, end)) {
      scan_.flags[AddMark(p, kQuoteApostrophe)].keepAsWritten = true;
      return;
    }
    if (!prevIsWordEnd && IsElisionApostrophe(p, end)) {  // 'tis, 'em, rock 'n' roll
      AddMark(p, kQuoteApostrophe);
      return;
    }
    if (rawPrevLetter) {
      // The whole letter run has to match: o'clock gives `o` and is accepted, while to' gives `to`
      // and goes on to the tests below. A match wins even inside an open single quotation, which
      // then stays open.
      const auto word = LowerLetterRun(text_, LetterRunStart(p, start), p);
      if (word == u"o" || word == u"ol" || word == u"th") {  // o'clock, ol' man, th' dialect
        AddMark(p, kQuoteApostrophe);
        return;
      }
    }
    if (!prev) return Open(p);
    if (!prevIsWordEnd) return RuleA(p, *prev, openSame);
    const bool singleOpen =
        std::any_of(stack_.begin(), stack_.end(), [](const OpenQuote& o) { return !o.isDouble; });
    // After a word, a single mark is an apostrophe when no single quotation is open (dogs'), when
    // a letter follows (don't), or when the caller forces it; this is the only test that reads the
    // forced positions. What remains could be either, as in 'the dogs' bowls', so it closes the
    // quotation and is flagged afterLetter.
    if (!singleOpen || (next && IsQuoteLetterAt(text_, *next)) || Listed(forcedApostrophes_, p)) {
      AddMark(p, kQuoteApostrophe);
      return;
    }
    scan_.flags[CloseOpenQuote(p)].afterLetter = true;
  }

  // Decides by the character before the mark. With a quotation of this kind open, anything but a
  // blank or an opening bracket means closing, so the last mark of "Wait—" closes. With none open,
  // the same dash lets the mark open one.
  void RuleA(size_t p, size_t prev, bool openSame) {
    const char16_t c = text_[prev];
    const bool space = IsSpaceAt(text_, prev);
    if (openSame && !space && c != u'(' && c != u'[' && c != u'{') {
      CloseOpenQuote(p);
      return;
    }
    // A mark right after an opening one opens as well, like the single mark in "'Yes,' she said".
    const bool afterOpening = !scan_.marks.empty() && scan_.marks.back().position == prev &&
                              scan_.marks.back().role == kQuoteOpening;
    const bool opensAfter = space || c == u'(' || c == u'-' || c == u'/' || c == u'[' || c == u'{' ||
                            c == u'\u2013' || c == u'\u2014';
    if (!opensAfter && !afterOpening) {
      scan_.flags[AddMark(p, kQuoteClosing)].unopened = true;
      return;
    }
    Open(p);
  }

  void Open(size_t p) {
    const size_t index = AddMark(p, kQuoteOpening);
    scan_.flags[index].depth = stack_.size();
    stack_.push_back({scan_.marks[index].isDouble != 0, {index}});
  }

  // Searches from the top of the stack for the nearest quotation of the same kind; those opened
  // inside it are flagged unclosed and dropped with it. With a double at depth 0 and a single at
  // depth 1, a closing double mark pairs with depth 0, leaves the single unclosed and empties the
  // stack. The mark's index is returned even when nothing matched, so that the caller can set more
  // flags.
  size_t CloseOpenQuote(size_t p) {
    const size_t index = AddMark(p, kQuoteClosing);
    const bool isDouble = scan_.marks[index].isDouble != 0;
    size_t depth = stack_.size();
    while (depth > 0 && stack_[depth - 1].isDouble != isDouble) --depth;
    if (depth == 0) {
      scan_.flags[index].unopened = true;
      return index;
    }
    --depth;
    for (size_t inner = depth + 1; inner < stack_.size(); ++inner) {
      for (size_t m : stack_[inner].marks) scan_.flags[m].unclosed = true;
    }
    for (size_t m : stack_[depth].marks) {
      scan_.flags[m].paired = true;
      scan_.flags[m].depth = depth;
    }
    scan_.flags[index].paired = true;
    scan_.flags[index].depth = depth;
    stack_.resize(depth);
    return index;
  }

  // Marks and flags are added only here, in one step, which keeps the lists the same length.
  // Callers hold an index rather than a reference, because growing a list can move its elements.
  size_t AddMark(size_t p, QuoteRole role) {
    QuoteMark mark;
    mark.position = p;
    mark.character = text_[p];
    mark.isDouble = IsDoubleQuoteCharacter(text_[p]) ? 1 : 0;
    mark.role = role;
    scan_.marks.push_back(mark);
    scan_.flags.emplace_back();
    return scan_.marks.size() - 1;
  }

  size_t LetterRunStart(size_t p, size_t start) const {
    size_t j = p;
    while (j > start && IsQuoteLetterAt(text_, j - 1)) --j;
    return j;
  }

  size_t LetterRunEnd(size_t from, size_t end) const {
    size_t j = from;
    while (j < end && IsQuoteLetterAt(text_, j)) ++j;
    return j;
  }

  bool IsHawaiianPlaceName(size_t p, size_t start, size_t end) const {
    const auto before = LowerLetterRun(text_, LetterRunStart(p, start), p);
    const auto after = LowerLetterRun(text_, p + 1, LetterRunEnd(p + 1, end));
    return std::any_of(kHawaiianNames.begin(), kHawaiianNames.end(),
                       [&](const auto& name) { return before == name.first && after == name.second; });
  }

  // Whether the single mark at `p` shortens the word after it: one of the
  // elisions or the book's apostrophe words, not itself closed by a single
  // mark ('tis').
  bool IsElisionApostrophe(size_t p, size_t end) const {
    const size_t wordEnd = LetterRunEnd(p + 1, end);
    const auto word = LowerLetterRun(text_, p + 1, wordEnd);
    if (word.empty()) return false;
    // Accepted ahead of the closing test below, because the n in rock 'n' roll has a mark on both
    // sides.
    if (word == u"n") return true;
    if (std::find(kElisions.begin(), kElisions.end(), word) == kElisions.end() &&
        std::find(lowerWords_.begin(), lowerWords_.end(), word) == lowerWords_.end()) {
      return false;
    }
    // In 'round' the word ends at another single mark, so the two read as a quotation and the
    // answer is false. A double mark there, as in 'em", does not count against the elision.
    return wordEnd >= end || !IsQuoteCharacter(text_[wordEnd]) || IsDoubleQuoteCharacter(text_[wordEnd]);
  }

  // The order of the cases sets their rank: keepAsWritten beats the style, and the straight style
  // beats the roles, so primes become straight marks too.
  void ComputeFixes() {
    const uint8_t style = settings_.style;
    const StyleTable& table = style == kQuoteStyleBritish ? kBritishTable : kUsTable;
    for (size_t i = 0; i < scan_.marks.size(); ++i) {
      QuoteMark& mark = scan_.marks[i];
      const QuoteMarkFlags& flags = scan_.flags[i];
      const bool dbl = mark.isDouble != 0;
      if (flags.keepAsWritten) {
        mark.fix = mark.character;
      } else if (style == kQuoteStyleStraight) {
        mark.fix = dbl ? u'"' : u'\'';
      } else if (mark.role == kQuoteOpening) {
        const bool nested = flags.depth % 2 == 1;
        // A paired mark takes the style's pair for its depth, which can change its kind: a double
        // pair at depth 0 becomes ‘ ’ in British style. An unpaired mark keeps its kind and gets
        // only the direction of its role.
        mark.fix = flags.paired ? (nested ? table.nestedOpen : table.open) : (dbl ? kLeftDouble : kLeftSingle);
      } else if (mark.role == kQuoteClosing) {
        const bool nested = flags.depth % 2 == 1;
        mark.fix = flags.paired ? (nested ? table.nestedClose : table.close) : (dbl ? kRightDouble : kRightSingle);
      } else if (mark.role == kQuoteApostrophe) {
        mark.fix = kRightSingle;
      } else if (settings_.fontHasPrime) {
        mark.fix = dbl ? kDoublePrime : kPrime;
      } else {
        mark.fix = dbl ? u'"' : u'\'';
      }
    }
  }

  std::u16string_view text_;
  // This and the two lists below are the caller's objects and must outlive the Scanner, which
  // holds because ScanQuoteMarks uses it up within one call.
  const QuoteSettings& settings_;
  const std::vector<std::u16string>& lowerWords_;
  const std::vector<uint64_t>& forcedApostrophes_;
  // Outermost quotation first, so an entry's index is its depth.
  std::vector<OpenQuote> stack_;
  QuoteScan scan_;
};

}  // namespace

bool QuoteReadingIgnoresCarry(std::u16string_view text) {
  // Stays false when no line is read, because the carried quotations then pass straight through to
  // carryOut.
  bool ignores = false;
  ForEachReadLine(text, [&](size_t start, size_t end) {
    const size_t q = LeadingMarkPosition(text, start, end);
    ignores = q == end || !IsQuoteCharacter(text[q]);
    return false;  // only the first line read decides
  });
  return ignores;
}

// Counts marks, not quotations: an unclosed quotation with one continuation adds two.
size_t QuoteScan::CountUnpaired() const {
  return static_cast<size_t>(
      std::count_if(flags.begin(), flags.end(), [](const QuoteMarkFlags& f) { return f.unclosed || f.unopened; }));
}

QuoteScan ScanQuoteMarks(std::u16string_view text, const QuoteSettings& settings,
                         const std::vector<std::u16string>& lowerWords, const QuoteCarryState& carryIn,
                         std::u16string_view nextText, const std::vector<uint64_t>& forcedApostrophes) {
  return Scanner(text, settings, lowerWords, forcedApostrophes).Run(carryIn, nextText);
}

// Both halves of a pair give the same answer, so a letter run is not cut between them. For D835
// DC00 the sum is 0x10000 + (0x35 << 10) + 0 = 0x1D400. A lone surrogate is looked up as it
// stands.
bool IsQuoteLetterAt(std::u16string_view text, size_t i) {
  const char16_t c = text[i];
  if (IsHighSurrogate(c) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
    return platform::unicode::IsLetter(0x10000 + ((char32_t(c) - 0xD800) << 10) + (text[i + 1] - 0xDC00));
  }
  if (IsLowSurrogate(c) && i > 0 && IsHighSurrogate(text[i - 1])) {
    return platform::unicode::IsLetter(0x10000 + ((char32_t(text[i - 1]) - 0xD800) << 10) + (c - 0xDC00));
  }
  return platform::unicode::IsLetter(c);
}

bool IsAsciiDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// Blanks and ">" may alternate, so nested markers such as "> >" are passed in one go. Skipping the
// carriage return makes an empty line that ends in CR LF count as blank.
size_t QuoteLineContentStart(std::u16string_view text, size_t start, size_t end) {
  end = std::min(end, text.size());
  size_t first = start;
  while (first < end && (text[first] == u' ' || text[first] == u'\t' || text[first] == u'\r' || text[first] == u'>')) {
    ++first;
  }
  return first;
}

// False means single only for a character that is known to be a quote mark, so callers also test
// IsQuoteCharacter.
bool IsDoubleQuoteCharacter(char16_t c) {
  return c == u'"' || c == kLeftDouble || c == kRightDouble || c == kDoublePrime;
}

// Lower-cases the range as given without looking for the end of the letters; the Scanner bounds it
// with LetterRunStart and LetterRunEnd.
std::u16string LowerLetterRun(std::u16string_view text, size_t start, size_t end) {
  if (start >= end) return {};
  return platform::unicode::ToLower(text.substr(start, end - start));
}

}  // namespace language::detail

namespace language {

bool IsQuoteCharacter(char16_t c) {
  return c == u'"' || c == u'\'' || c == u'\u2018' || c == u'\u2019' || c == u'\u201C' || c == u'\u201D' ||
         c == u'\u2032' || c == u'\u2033';
}

}  // namespace language
