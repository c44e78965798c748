// Wrap-insensitive comparisons and short views of exchange block texts.
#include "exchange/TextComparison.h"

#include <algorithm>

#include "exchange/TextForms.h"

namespace exchange {
namespace {

// Decides whether two block texts differ by more than their line wrapping, and makes short or
// whitespace-revealing views of them. SameApartFromWrapping compares whole texts first, then
// splits them into paragraphs and compares each pair through LineLayoutOf, which measures line
// breaks in words so that differently wrapped lines can be matched. JoinMachineWrappedLines
// unwraps text with the same paragraph split and wrap test. The views convert the text before
// cutting it, so their limits count UTF-16 units of the converted text.
constexpr size_t kMachineWrapMinLength = 55;
constexpr size_t kViewMaxLength = 90;
constexpr size_t kExcerptLength = 90;
constexpr size_t kExcerptLeadIn = 30;

size_t CountWords(std::u16string_view line) {
  size_t words = 0;
  bool inWord = false;
  for (const char16_t c : line) {
    const bool wordChar = !IsSpaceOrTab(c);
    if (wordChar && !inWord) ++words;
    inWord = wordChar;
  }
  return words;
}

// Positions are word counts from the paragraph's start, so they stay comparable when the two sides
// wrap differently.
std::vector<size_t> HardBreakPositions(const LineLayout& layout) {
  std::vector<size_t> positions;
  for (size_t i = 0; i < layout.breaks.size(); ++i) {
    if (layout.hardBreaks[i]) positions.push_back(layout.breaks[i]);
  }
  return positions;
}

bool LaterLinesIndented(const LineLayout& layout) {
  // Skips the first line, whose indent SameLayoutIgnoringWrap compares separately; the `min` keeps
  // the iterator valid when there are no indents.
  return std::any_of(layout.indents.begin() + std::min<size_t>(1, layout.indents.size()), layout.indents.end(),
                     [](const std::u16string& indent) { return !indent.empty(); });
}

bool IsLineEnd(std::u16string_view text, size_t i) { return i >= text.size() || text[i] == u'\n'; }

}  // namespace

LineLayout LineLayoutOf(std::u16string_view paragraph) {
  LineLayout layout;
  const auto lines = SplitLinesWide(paragraph);
  layout.lineCount = lines.size();
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::u16string& line = lines[i];
    size_t indent = 0;
    while (indent < line.size() && IsSpaceOrTab(line[indent])) ++indent;
    layout.indents.push_back(line.substr(0, indent));
    layout.wordCount += CountWords(line);
    // The last line has no break after it, so `breaks` and `hardBreaks` are one shorter than
    // `indents`. "one two\nthree" gives wordCount 3 and breaks {2}.
    if (i + 1 == lines.size()) break;
    layout.breaks.push_back(layout.wordCount);
    const size_t n = line.size();
    // Two trailing spaces or tabs mark a break that must survive re-wrapping; a single one does
    // not count.
    layout.hardBreaks.push_back(n >= 2 && IsSpaceOrTab(line[n - 1]) && IsSpaceOrTab(line[n - 2]));
  }
  return layout;
}

std::vector<std::u16string> SplitTextParagraphs(std::u16string_view text) {
  std::vector<std::u16string> paragraphs;
  const auto lines = SplitLinesWide(text);
  size_t i = 0;
  while (i < lines.size()) {
    if (IsBlankLine(lines[i])) {
      ++i;
      continue;
    }
    const size_t first = i;
    while (i < lines.size() && !IsBlankLine(lines[i])) ++i;
    // Takes lines `first` up to but not including `i`. Line `first` is not blank, so the loop
    // moves on each time.
    std::u16string paragraph = TrimBlockText(JoinLines(lines, first, i));
    if (!paragraph.empty()) paragraphs.push_back(std::move(paragraph));
  }
  return paragraphs;
}

bool LooksMachineWrapped(std::u16string_view text) {
  const auto lines = SplitLinesWide(text);
  if (lines.size() < 2) return false;
  // The last line is exempt, since a wrapped paragraph may end short. One earlier line under 55
  // units after trimming is enough to answer false.
  for (size_t i = 0; i + 1 < lines.size(); ++i) {
    if (TrimWhitespace(lines[i]).size() < kMachineWrapMinLength) return false;
  }
  return true;
}

// Works by paragraph, so a list or verse with short lines keeps its breaks while a wrapped
// neighbour is joined. Paragraphs come out one blank line apart, however many separated them
// before.
std::u16string JoinMachineWrappedLines(std::u16string_view text) {
  std::u16string out;
  for (const auto& paragraph : SplitTextParagraphs(text)) {
    if (!out.empty()) out += u"\n\n";
    if (!LooksMachineWrapped(paragraph)) {
      out += paragraph;
      continue;
    }
    const auto lines = SplitLinesWide(paragraph);
    for (size_t i = 0; i < lines.size(); ++i) {
      if (i > 0) out.push_back(u' ');
      // Trimming removes indents and trailing blanks, so the single space added above is the only
      // gap between joined lines.
      out += TrimWhitespace(lines[i]);
    }
  }
  return out;
}

bool SameLayoutIgnoringWrap(std::u16string_view a, std::u16string_view b) {
  const LineLayout la = LineLayoutOf(a);
  const LineLayout lb = LineLayoutOf(b);
  if (la.wordCount != lb.wordCount) return false;
  if (HardBreakPositions(la) != HardBreakPositions(lb)) return false;
  // `front()` needs at least one line on each side.
  if (la.indents.front() != lb.indents.front()) return false;
  // With equal breaks nothing was re-wrapped, so an indent changed on any line is a real
  // difference.
  if (la.breaks == lb.breaks) return la.indents == lb.indents;
  // The lines wrap at different words: only a plain re-wrap of unindented
  // continuation lines counts, and only where each side is one line or
  // looks wrapped by a machine.
  if (LaterLinesIndented(la) || LaterLinesIndented(lb)) return false;
  return (la.lineCount == 1 || LooksMachineWrapped(a)) && (lb.lineCount == 1 || LooksMachineWrapped(b));
}

bool SameApartFromWrapping(std::u16string_view a, std::u16string_view b) {
  if (NormalizeBlockText(a) != NormalizeBlockText(b)) return false;
  // Texts equal after trimming need no layout check, even if their lines look nothing like machine
  // wrapping.
  if (TrimBlockText(a) == TrimBlockText(b)) return true;
  const auto pa = SplitTextParagraphs(a);
  const auto pb = SplitTextParagraphs(b);
  if (pa.size() != pb.size()) return false;
  for (size_t i = 0; i < pa.size(); ++i) {
    if (!SameLayoutIgnoringWrap(pa[i], pb[i])) return false;
  }
  return true;
}

std::u16string VisibleWhitespaceText(std::u16string_view text) {
  const std::u16string exact = ExactBlockText(text);
  const std::u16string_view s = exact;
  std::u16string out;
  out.reserve(s.size() + s.size() / 8);
  for (size_t i = 0; i < s.size(); ++i) {
    const char16_t c = s[i];
    if (c == u'\n') {
      out += u"\u00B6\n";
    } else if (c == u'\t') {
      out.push_back(u'\u2192');
    } else if (c == u' ') {
      const bool lineStart = i == 0 || s[i - 1] == u'\n';
      const bool lineEnd = IsLineEnd(s, i + 1);
      // Marks the first of two trailing spaces, so both show in "a  ". In a run of three the first
      // stays plain, and of several leading spaces only the first is marked.
      const bool beforeLastSpace = i + 1 < s.size() && s[i + 1] == u' ' && IsLineEnd(s, i + 2);
      out.push_back(lineStart || lineEnd || beforeLastSpace ? u'\u00B7' : u' ');
    } else {
      out.push_back(c);
    }
  }
  return out;
}

void WhitespaceViews(std::u16string_view a, std::u16string_view b, std::u16string& outA, std::u16string& outB) {
  const auto view = [](std::u16string_view text) {
    std::u16string visible = VisibleWhitespaceText(text);
    // A view of 95 units keeps 87 and gains the three dots, 90 in all.
    if (visible.size() > kViewMaxLength) visible = visible.substr(0, kViewMaxLength - 3) + u"...";
    return visible;
  };
  outA = view(a);
  outB = view(b);
}

std::u16string OneLineNormalizedText(std::u16string_view text) {
  std::u16string out = NormalizeBlockText(text);
  std::replace(out.begin(), out.end(), u'\n', u' ');
  return out;
}

std::u16string ShortNormalizedText(std::u16string_view text, size_t maxLength) {
  std::u16string out = OneLineNormalizedText(text);
  if (out.size() <= maxLength) return out;
  // Below three units not even the ellipsis fits whole; keep the result in bounds.
  if (maxLength < 3) return std::u16string(u"...").substr(0, maxLength);
  return out.substr(0, maxLength - 3) + u"...";
}

std::u16string ExcerptWindow(std::u16string_view text, size_t start, size_t length) {
  if (start >= text.size()) {
    // The window lies past this text's end, so its tail is shown instead.
    if (text.size() > length) return u"..." + std::u16string(text.substr(text.size() - length));
    return std::u16string(text);
  }
  std::u16string out;
  if (start != 0) out += u"...";
  out += text.substr(start, length);
  // Subtracting from the size avoids the overflow that `start + length` could cause. The dots come
  // on top of `length`.
  if (length < text.size() - start) out += u"...";
  return out;
}

void DifferenceExcerpts(std::u16string_view a, std::u16string_view b, std::u16string& outA, std::u16string& outB) {
  const std::u16string textA = OneLineNormalizedText(a);
  const std::u16string textB = OneLineNormalizedText(b);
  // Stops at the end of the shorter text, so a text that merely continues the other differs where
  // the shorter one ends.
  const auto firstDifference = std::mismatch(textA.begin(), textA.end(), textB.begin(), textB.end()).first;
  const size_t common = static_cast<size_t>(firstDifference - textA.begin());
  // A difference at 100 starts the window at 70, then moves back to the nearest space so that no
  // word is cut. Both texts are equal up to `common`, so one start serves both and the excerpts
  // line up.
  size_t start = common > kExcerptLeadIn ? common - kExcerptLeadIn : 0;
  while (start > 0 && textA[start] != u' ') --start;
  outA = ExcerptWindow(textA, start, kExcerptLength);
  outB = ExcerptWindow(textB, start, kExcerptLength);
}

}  // namespace exchange
