// The line-based passes run over an imported text before the Markdown
// parse.
#include "formats/ImportTextPrep.h"

#include <algorithm>
#include <optional>

#include "formats/ImportHeuristics.h"
#include "platform/Unicode.h"
#include "text/InlineEmphasis.h"

namespace formats {
namespace {

constexpr std::u16string_view kPageBreakMarker = u"<!-- quillfern-page-break -->";

std::u16string_view TrimSpaceTabCr(std::u16string_view text) {
  auto trimmed = [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\r'; };
  while (!text.empty() && trimmed(text.front())) text.remove_prefix(1);
  while (!text.empty() && trimmed(text.back())) text.remove_suffix(1);
  return text;
}

// The fence state of the line-based passes: the open fence's character, 0
// outside. A fence closes on its own character whatever its length.
void UpdateFence(char16_t& fence, std::u16string_view line) {
  const char16_t f = FenceCharOfLine(line);
  if (f == 0) return;
  if (fence == 0) {
    fence = f;
  } else if (f == fence) {
    fence = 0;
  }
}

// A line of scene-break marks: at least three of '*', '-', '_', '~', '·' or
// '•', with nothing but spaces and tabs between them.
bool IsSceneBreakMarks(std::u16string_view trimmed) {
  size_t marks = 0;
  for (char16_t c : trimmed) {
    if (std::u16string_view(u"*-_~\u00B7\u2022").find(c) != std::u16string_view::npos) {
      ++marks;
    } else if (c != u' ' && c != u'\t') {
      return false;
    }
  }
  return marks >= 3;
}

// "* * * Then the rain came": three spaced asterisks, as a scene break is
// written, followed by words on the same line.
bool StartsWithSpacedMarks(std::u16string_view trimmed) {
  if (!trimmed.starts_with(u"* * * ")) return false;
  const size_t word = trimmed.find_first_not_of(u" \t", 6);
  return word != std::u16string_view::npos && platform::unicode::IsAlphaNumeric(trimmed[word]);
}

// Writes lines joined by line feeds straight into one text, so a pass that
// adds many lines builds no list of them.
class LineWriter {
 public:
  // Writes a text made from `source`'s own lines (views into it). While each
  // line added is the next one of `source` where it stands, nothing is
  // copied, and a text that comes out the same is `source` itself, moved:
  // most passes change nothing in most books, which may be tens of
  // megabytes. `extra`: about how much longer a changed text will be.
  explicit LineWriter(std::u16string& source, size_t extra = 0) : source_(&source), extra_(extra) {}
  void Add(std::u16string_view line) {
    if (source_) {
      const char16_t* next = source_->data() + kept_;
      const bool same = first_ ? line.data() == next
                               : kept_ < source_->size() && *next == u'\n' && line.data() == next + 1;
      if (same) {
        first_ = false;
        kept_ = static_cast<size_t>(line.data() - source_->data()) + line.size();
        return;
      }
      CopyKept();
    }
    if (!first_) text_ += u'\n';
    first_ = false;
    text_ += line;
  }
  // Goes on with the line added last.
  void Append(std::u16string_view more) {
    if (source_) {
      if (more.data() == source_->data() + kept_) {
        kept_ += more.size();
        return;
      }
      CopyKept();
    }
    text_ += more;
  }
  std::u16string Take() {
    if (source_) {
      if (!first_ && kept_ == source_->size()) return std::move(*source_);
      CopyKept();
    }
    return std::move(text_);
  }

 private:
  // The text departs from `source`: what was kept so far is copied.
  void CopyKept() {
    text_.reserve(source_->size() + extra_);
    text_.assign(*source_, 0, kept_);
    source_ = nullptr;
  }

  std::u16string text_;
  bool first_ = true;
  std::u16string* source_ = nullptr;
  size_t kept_ = 0;  // source characters written unchanged
  size_t extra_ = 0;
};

enum class LineKind { kFence, kCode, kBlank, kStructure, kRule, kText };

bool IsStructureLine(std::u16string_view t) {
  const char16_t first = t[0];
  if (first == u'#' || first == u'>' || first == u'|') return true;
  if ((first == u'*' || first == u'+' || first == u'-') && t.size() >= 2 && platform::unicode::IsSpace(t[1])) {
    return true;
  }
  size_t digits = 0;
  while (digits < t.size() && t[digits] >= u'0' && t[digits] <= u'9') ++digits;
  return digits > 0 && digits + 1 < t.size() && (t[digits] == u'.' || t[digits] == u')') &&
         platform::unicode::IsSpace(t[digits + 1]);
}

std::vector<LineKind> ClassifyLines(const std::vector<std::u16string_view>& lines) {
  std::vector<LineKind> kinds;
  bool inFence = false;
  for (const auto& line : lines) {
    const auto t = TrimSpaceTabCr(line);
    if (t.starts_with(u"```")) {
      inFence = !inFence;
      kinds.push_back(LineKind::kFence);
    } else if (inFence) {
      kinds.push_back(LineKind::kCode);
    } else if (t.empty()) {
      kinds.push_back(LineKind::kBlank);
    } else if (IsStructureLine(t)) {
      kinds.push_back(LineKind::kStructure);
    } else if (IsThematicBreakLine(t)) {
      kinds.push_back(LineKind::kRule);
    } else {
      kinds.push_back(LineKind::kText);
    }
  }
  return kinds;
}

bool IsCloser(char16_t c) {
  return c == u'"' || c == u'\'' || c == u')' || c == u']' || c == u'}' || c == u'\u2019' || c == u'\u201D' ||
         c == u'\u00BB' || c == u'\u300D';
}

bool IsCloserQuote(char16_t c) {
  return c == u'"' || c == u'\'' || c == u'\u2019' || c == u'\u201D' || c == u'\u00BB' || c == u'\u300D';
}

bool LineEndsSentence(std::u16string_view line) {
  auto t = TrimSpaceTabCr(line);
  bool strippedQuote = false;
  while (!t.empty() && IsCloser(t.back())) {
    strippedQuote = strippedQuote || IsCloserQuote(t.back());
    t.remove_suffix(1);
  }
  if (t.empty()) return false;
  const char16_t last = t.back();
  if (last == u'.' || last == u'!' || last == u'?' || last == u'\u2026') return true;
  // Speech broken off with a dash: "Wait—"
  const bool dash = last == u'\u2013' || last == u'\u2014' || (last == u'-' && t.size() >= 2 && t[t.size() - 2] == u'-');
  return strippedQuote && dash;
}

// Whether `line` ends where wrapping at `width` would have ended it: the
// first word of the line after it would not have fitted on it.
bool EndsAtWrap(std::u16string_view line, std::u16string_view next, size_t width) {
  const auto t = TrimSpaceTabCr(line);
  const auto n = TrimSpaceTabCr(next);
  size_t word = 0;
  while (word < n.size() && !platform::unicode::IsSpace(n[word])) ++word;
  return t.size() + 1 + word > width;
}

// The width a hard-wrapped text was wrapped at, or 0 when it was not
// wrapped. Looks at the lines that another text line follows (a paragraph's
// last line may be short): wrapped text has at least eight of them, and in
// three of four the next line's first word would not have fitted within the
// width they share (the longest line but the odd outlier). Prose written a
// paragraph or a sentence per line has lines that stop short of that.
size_t FindWrapWidth(const std::vector<std::u16string_view>& lines, const std::vector<LineKind>& kinds) {
  std::vector<size_t> lengths;
  for (size_t i = 0; i + 1 < lines.size(); ++i) {
    if (kinds[i] == LineKind::kText && kinds[i + 1] == LineKind::kText) {
      lengths.push_back(TrimSpaceTabCr(lines[i]).size());
    }
  }
  if (lengths.size() < 8) return 0;
  const auto high = lengths.begin() + static_cast<std::ptrdiff_t>(lengths.size() * 19 / 20);
  std::nth_element(lengths.begin(), high, lengths.end());
  const size_t width = *high;
  if (width < 20) return 0;
  size_t atWrap = 0;
  for (size_t i = 0; i + 1 < lines.size(); ++i) {
    if (kinds[i] == LineKind::kText && kinds[i + 1] == LineKind::kText && EndsAtWrap(lines[i], lines[i + 1], width)) {
      ++atWrap;
    }
  }
  return 4 * atWrap >= 3 * lengths.size() ? width : 0;
}

// Whether a text that is not wrapped at one width was written a paragraph
// per line, as the plain-text export writes the lines of a block: a quarter
// of the lines that another text line follows run past any width text is
// wrapped at. Such a line cannot be a wrapped one, so neither is any line of
// the text. Lines alone between blank lines do not count, so a file that
// wraps some paragraphs and leaves others on one line keeps its wrapping.
bool WrittenParagraphPerLine(const std::vector<std::u16string_view>& lines, const std::vector<LineKind>& kinds) {
  constexpr size_t kLongerThanAnyWrap = 120;
  size_t followed = 0, longer = 0;
  for (size_t i = 0; i + 1 < lines.size(); ++i) {
    if (kinds[i] != LineKind::kText || kinds[i + 1] != LineKind::kText) continue;
    ++followed;
    longer += TrimSpaceTabCr(lines[i]).size() > kLongerThanAnyWrap ? 1 : 0;
  }
  return followed > 0 && 4 * longer >= followed;
}

size_t IndentOf(std::u16string_view line) {
  size_t i = 0;
  while (i < line.size() && (line[i] == u' ' || line[i] == u'\t')) ++i;
  return i;
}

bool IsBlankLine(std::u16string_view line) { return TrimSpaceTabCr(line).empty(); }

// At least two spaces, or a tab, before the text.
bool IsIndentedLine(std::u16string_view line) {
  const size_t indent = IndentOf(line);
  return indent < line.size() && !IsBlankLine(line) && (indent >= 2 || (indent == 1 && line[0] == u'\t'));
}

// A line that opens or continues a list, a quote or a table, whose indented
// lines below belong to it.
bool IsListOrQuoteLine(std::u16string_view t) {
  return !t.empty() && t[0] != u'#' && IsStructureLine(t);
}

// The line without its indent and with runs of blanks inside it as one
// space (the columns of a contents list).
std::u16string CollapseBlanks(std::u16string_view line) {
  std::u16string out;
  bool blank = false;
  for (char16_t c : TrimSpaceTabCr(line)) {
    if (c == u' ' || c == u'\t') {
      blank = true;
      continue;
    }
    if (blank) out += u' ';
    blank = false;
    out += c;
  }
  return out;
}

bool EndsWithStop(std::u16string_view line) {
  const char16_t c = LastCharInsideClosers(line);
  return std::u16string_view(u".,;:!?\u2026\u2013\u2014-").find(c) != std::u16string_view::npos;
}

// Whether the lines of one paragraph of a set-off passage were wrapped (and
// join) rather than short lines (verse, an address, a contents list) whose
// breaks stay. A line ends at a wrap when the next one goes on in lower
// case, or when it stops without punctuation where the next word would not
// have fitted, at a length near the text's own wrapping width.
bool PassageLinesWrapped(const std::vector<std::u16string>& lines, size_t textWidth) {
  if (lines.size() < 2) return false;
  size_t width = 0;
  for (const auto& line : lines) width = std::max(width, line.size());
  size_t wraps = 0;
  for (size_t i = 0; i + 1 < lines.size(); ++i) {
    const std::u16string& next = lines[i + 1];
    const bool goesOn = !next.empty() && platform::unicode::IsLower(next[0]);
    const bool full = textWidth > 0 && 3 * lines[i].size() >= 2 * textWidth && !EndsWithStop(lines[i]) &&
                      EndsAtWrap(lines[i], next, width);
    wraps += goesOn || full ? 1 : 0;
  }
  return 2 * wraps > lines.size() - 1;
}

// One indented line that keeps its place as a heading or a break.
bool ReadsAsHeadingOrBreak(std::u16string_view t) {
  return IsSceneBreakMarks(t) || IsHeadingLikeLine(t) || IsNumberedChapterHeading(t) || NumeralHeadingValue(t) > 0;
}

// A passage line as a line of a block quote; a mark that would open a list
// or a heading inside the quote is escaped ("\- ", "1\. ").
std::u16string QuoteLine(std::u16string_view line) {
  std::u16string quoted = u"> " + std::u16string(line);
  if (!line.starts_with(u"#") && !IsListOrQuoteLine(line)) return quoted;
  size_t mark = 2;
  while (mark < quoted.size() && quoted[mark] >= u'0' && quoted[mark] <= u'9') ++mark;
  quoted.insert(mark, 1, u'\\');
  return quoted;
}

}  // namespace

std::u16string SetOffIndentedPassages(std::u16string text) {
  const auto lines = SplitLinesForImport(text);
  const size_t n = lines.size();
  std::vector<bool> inFence(n, false);
  char16_t fence = 0;
  for (size_t i = 0; i < n; ++i) {
    inFence[i] = fence != 0 || FenceCharOfLine(lines[i]) != 0;
    UpdateFence(fence, lines[i]);
  }
  const auto isText = [&](size_t i) { return !inFence[i] && !IsBlankLine(lines[i]); };
  // Paragraphs whose first line alone is indented: a text that indents its
  // paragraphs, where an indent sets nothing off.
  size_t paragraphs = 0, indentedFirstLines = 0;
  for (size_t i = 0; i < n; ++i) {
    if (!isText(i) || (i > 0 && isText(i - 1))) continue;
    ++paragraphs;
    indentedFirstLines += IsIndentedLine(lines[i]) && i + 1 < n && isText(i + 1) && !IsIndentedLine(lines[i + 1]);
  }
  LineWriter out(text);
  if (2 * indentedFirstLines > paragraphs) {
    for (size_t i = 0; i < n; ++i) out.Add(inFence[i] ? lines[i] : TrimSpaceTabCr(lines[i]));
    return out.Take();
  }
  const size_t textWidth = FindWrapWidth(lines, ClassifyLines(lines));
  size_t previousText = n;  // the last line with text before i
  for (size_t i = 0; i < n;) {
    const bool starts = isText(i) && IsIndentedLine(lines[i]) && (i == 0 || IsBlankLine(lines[i - 1]) ||
                                                                   TrimSpaceTabCr(lines[i - 1]).starts_with(u"#"));
    if (!starts || (previousText < n && IsListOrQuoteLine(TrimSpaceTabCr(lines[previousText])))) {
      if (isText(i)) previousText = i;
      out.Add(lines[i++]);
      continue;
    }
    // The passage: indented lines, its paragraphs apart by one blank line.
    size_t last = i;
    for (size_t j = i; j < n && !inFence[j]; ++j) {
      if (IsIndentedLine(lines[j])) {
        last = j;
      } else if (!(IsBlankLine(lines[j]) && j + 1 < n && !inFence[j + 1] && IsIndentedLine(lines[j + 1]))) {
        break;
      }
    }
    previousText = last;
    if (last + 1 < n && isText(last + 1)) {
      // A paragraph's indented first line.
      for (; i <= last; ++i) out.Add(TrimSpaceTabCr(lines[i]));
      continue;
    }
    std::vector<std::vector<std::u16string>> parts(1);
    for (size_t j = i; j <= last; ++j) {
      if (IsBlankLine(lines[j])) parts.emplace_back();
      else parts.back().push_back(CollapseBlanks(lines[j]));
    }
    i = last + 1;
    if (parts.size() == 1 && parts[0].size() == 1 && ReadsAsHeadingOrBreak(parts[0][0])) {
      out.Add(parts[0][0]);
      continue;
    }
    for (size_t p = 0; p < parts.size(); ++p) {
      if (p > 0) out.Add(u">");
      const bool wrapped = PassageLinesWrapped(parts[p], textWidth);
      for (size_t k = 0; k < parts[p].size(); ++k) {
        std::u16string line = QuoteLine(parts[p][k]);
        if (!wrapped && k + 1 < parts[p].size()) line += u'\\';
        out.Add(line);
      }
    }
  }
  return out.Take();
}

std::u16string NormalizeLineEndings(std::u16string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (size_t start = 0; start < text.size();) {
    const size_t cr = std::min(text.find(u'\r', start), text.size());
    out.append(text.substr(start, cr - start));
    if (cr == text.size()) break;
    out += u'\n';
    start = cr + (text.substr(cr).starts_with(u"\r\n") ? 2 : 1);
  }
  return out;
}

std::vector<std::u16string_view> SplitLinesForImport(std::u16string_view text) {
  std::vector<std::u16string_view> lines;
  size_t start = 0;
  while (true) {
    const size_t end = text.find(u'\n', start);
    if (end == std::u16string_view::npos) {
      lines.emplace_back(text.substr(start));
      return lines;
    }
    lines.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
}

char16_t FenceCharOfLine(std::u16string_view line) {
  size_t i = 0;
  while (i < line.size() && (line[i] == u' ' || line[i] == u'\t' || line[i] == u'\r' || line[i] == u'\f')) ++i;
  if (line.size() - i < 3) return 0;
  const char16_t c = line[i];
  if ((c != u'`' && c != u'~') || line[i + 1] != c || line[i + 2] != c) return 0;
  return c;
}

bool IsThematicBreakLine(std::u16string_view line) {
  if (line.size() < 3) return false;
  const char16_t c = line[0];
  if (c != u'-' && c != u'=' && c != u'_') return false;
  for (char16_t other : line.substr(1)) {
    if (other != c && !platform::unicode::IsSpace(other)) return false;
  }
  return true;
}

std::u16string PreparePageBreakMarkers(std::u16string text, bool splitMode) {
  // One pass over the lines: form feeds become markers (or spaces), then the
  // marker rules apply to every line, the new marker lines included.
  LineWriter out(text);
  char16_t fence = 0;
  bool afterMarker = false;
  std::u16string spaced;
  for (size_t start = 0; start <= text.size();) {
    size_t end = text.find(u'\n', start);
    if (end == std::u16string_view::npos) end = text.size();
    std::u16string_view line = std::u16string_view(text).substr(start, end - start);
    start = end + 1;

    const bool fenceLine = FenceCharOfLine(line) != 0;
    const bool inCode = fenceLine || fence != 0;
    if (line.find(u'\f') != std::u16string_view::npos && (fenceLine || fence == 0)) {
      if (!fenceLine && line.find_first_not_of(u" \t\f\r") == std::u16string_view::npos) {
        // A line of nothing but form feeds and blanks: a page break for
        // each form feed.
        for (char16_t c : line) {
          if (c != u'\f') continue;
          for (std::u16string_view added : {std::u16string_view(), std::u16string_view(), kPageBreakMarker,
                                            std::u16string_view(), std::u16string_view()}) {
            out.Add(added);
          }
          afterMarker = true;
        }
        continue;
      }
      spaced.assign(line);
      for (auto& c : spaced) {
        if (c == u'\f') c = u' ';
      }
      line = spaced;
    }

    const auto trimmed = TrimSpaceTabCr(line);
    if (inCode) {
      UpdateFence(fence, line);
      afterMarker = false;
    } else if (text::IsPageBreakMarker(trimmed)) {
      afterMarker = true;
    } else if (!trimmed.empty()) {
      const bool rule = trimmed == u"---";
      if (afterMarker && rule) {
        afterMarker = false;
        continue;  // a thematic break right after a page break says the same
      }
      afterMarker = false;
      if (splitMode && (rule || trimmed == u"\u2014\u2014")) {
        out.Add(u"");
        out.Add(kPageBreakMarker);
        out.Add(u"");
        continue;
      }
    }
    out.Add(line);
  }
  return out.Take();
}

std::u16string GuardSetextUnderlines(std::u16string text) {
  LineWriter out(text);
  char16_t fence = 0;
  size_t runLength = 0;      // non-blank lines directly above the current one
  size_t runFirstLength = 0;  // trimmed length of the first line of that run
  for (size_t start = 0, i = 0; start <= text.size(); ++i) {
    size_t end = text.find(u'\n', start);
    if (end == std::u16string_view::npos) end = text.size();
    const std::u16string_view line = std::u16string_view(text).substr(start, end - start);
    start = end + 1;
    const auto trimmed = TrimSpaceTabCr(line);
    const bool inCode = fence != 0 || FenceCharOfLine(line) != 0;
    UpdateFence(fence, line);
    if (i > 0 && !inCode && IsThematicBreakLine(trimmed) && (runLength >= 2 || (runLength == 1 && runFirstLength > 100))) {
      out.Add({});
    }
    out.Add(line);
    if (trimmed.empty()) {
      runLength = 0;
    } else if (runLength++ == 0) {
      runFirstLength = trimmed.size();
    }
  }
  return out.Take();
}

size_t MarkdownFrontMatterLength(std::u16string_view text) {
  constexpr size_t kMostLines = 100;
  size_t start = 0, lines = 0;
  auto nextLine = [&]() -> std::optional<std::u16string_view> {
    if (start >= text.size()) return std::nullopt;
    size_t end = text.find(u'\n', start);
    if (end == std::u16string_view::npos) end = text.size();
    const auto line = text.substr(start, end - start);
    start = std::min(end + 1, text.size());
    return TrimSpaceTabCr(line);
  };
  if (nextLine() != std::u16string_view(u"---")) return 0;
  for (auto line = nextLine(); line && ++lines <= kMostLines; line = nextLine()) {
    if (*line == u"---" || *line == u"...") return start;
    // Not a metadata block: a line that is neither "key: value" nor an item.
    if (line->find(u':') == std::u16string_view::npos && !line->empty() && line->front() != u'-') return 0;
  }
  return 0;
}

std::u16string PrepareBreakLines(std::u16string text) {
  LineWriter out(text, 16);
  char16_t fence = 0;
  bool afterBlank = true;
  for (size_t start = 0;;) {
    const size_t lf = text.find(u'\n', start);
    const auto line = std::u16string_view(text).substr(start, lf == std::u16string::npos ? lf : lf - start);
    const auto trimmed = TrimSpaceTabCr(line);
    const bool inCode = fence != 0 || FenceCharOfLine(line) != 0;
    UpdateFence(fence, line);
    if (!inCode && afterBlank && trimmed.size() < line.size() && IsSceneBreakMarks(trimmed)) {
      out.Add(trimmed);
    } else if (!inCode && StartsWithSpacedMarks(trimmed)) {
      const size_t indent = line.find_first_not_of(u" \t");
      out.Add(line.substr(0, indent));
      out.Append(u"\\");
      out.Append(line.substr(indent));
    } else {
      out.Add(line);
    }
    afterBlank = trimmed.empty();
    if (lf == std::u16string::npos) break;
    start = lf + 1;
  }
  return out.Take();
}

std::u16string SeparateSentenceLines(std::u16string text) {
  const auto lines = SplitLinesForImport(text);
  const auto kinds = ClassifyLines(lines);
  // In hard-wrapped text a line that reaches the wrap width ends where the
  // wrap put it, not where a sentence ended ("said Mr." then "Brown").
  const size_t width = FindWrapWidth(lines, kinds);
  const bool linePerParagraph = width == 0 && WrittenParagraphPerLine(lines, kinds);
  auto endsSentence = [&](size_t i) {
    // A backslash at the end keeps the next line in the paragraph (trailing
    // blanks do too in Markdown, but plain text leaves them after sentences).
    if (lines[i].ends_with(u'\\')) return false;
    if (linePerParagraph) return true;
    if (width > 0 && i + 1 < lines.size() && kinds[i + 1] == LineKind::kText && EndsAtWrap(lines[i], lines[i + 1], width)) {
      return false;
    }
    return LineEndsSentence(lines[i]);
  };
  std::vector<bool> blankBefore(lines.size(), false);
  for (size_t start = 0; start < lines.size();) {
    if (kinds[start] != LineKind::kText) {
      ++start;
      continue;
    }
    size_t end = start;
    while (end < lines.size() && kinds[end] == LineKind::kText) ++end;
    const size_t length = end - start;
    if (length >= 2) {
      std::vector<bool> ends(length);
      size_t endCount = 0;
      for (size_t i = 0; i < length; ++i) endCount += (ends[i] = endsSentence(start + i)) ? 1 : 0;
      if (4 * endCount >= 3 * length) {
        for (size_t i = 1; i < length; ++i) blankBefore[start + i] = ends[i - 1];
      }
    }
    start = end;
  }
  const size_t added = static_cast<size_t>(std::ranges::count(blankBefore, true));
  LineWriter out(text, added);
  for (size_t i = 0; i < lines.size(); ++i) {
    if (blankBefore[i]) out.Add({});
    out.Add(lines[i]);
  }
  return out.Take();
}

}  // namespace formats
