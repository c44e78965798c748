// Block texts as inline runs: fences, tables, emphasis and character classes.
#include "blockview/InlineRuns.h"

#include "blockview/RendererUtilities.h"
#include "formats/ImportHeuristics.h"
#include "platform/Unicode.h"
#include "text/ExportText.h"
#include "text/InlineEmphasis.h"

namespace blockview {

namespace {

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

// Returns the size of `s` when only blanks follow, so callers must compare before they index.
size_t SkipBlanks(std::u16string_view s, size_t i = 0) {
  while (i < s.size() && IsBlank(s[i])) ++i;
  return i;
}

std::u16string_view TrimBlanks(std::u16string_view s) {
  const size_t start = SkipBlanks(s);
  s.remove_prefix(start);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// Lines holding such a mark outside a fence are shown as plain text, without emphasis parsing.
bool HasTripleBacktick(std::u16string_view s) { return s.find(u"```") != std::u16string_view::npos; }

// Cuts text into runs of one character class with the given flags. Carriage
// returns are dropped; a line feed ends the current run and is dropped.
void AppendClassRuns(std::vector<InlineRun>& runs, std::u16string_view text, const InlineRun& style) {
  // "Hi, you" becomes the runs "Hi", ",", " " and "you" of kinds 0, 1, 2 and 0, each with the
  // flags of `style`; any text in `style` itself is ignored.
  InlineRun current = style;
  current.text.clear();
  int32_t currentKind = -1;
  // The current run's text not yet copied starts at `pending`: a run's text
  // is copied a stretch at a time, not a character at a time.
  size_t pending = 0;
  auto take = [&](size_t end) { current.text.append(text.substr(pending, end - pending)); };
  auto flush = [&] {
    if (!current.text.empty()) {
      current.kind = currentKind;
      runs.push_back(std::move(current));
      // The pushed run was moved from, so the next one starts again from the style.
      current = style;
    }
    current.text.clear();
    currentKind = -1;
  };
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c == u'\r' || c == u'\n') {
      // The stretch before the dropped character is copied first. A carriage return does not end
      // the run, so "a\rb" gives the one run "ab".
      take(i);
      pending = i + 1;
      if (c == u'\n') flush();
      continue;
    }
    char32_t cp = c;
    size_t units = 1;
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      // The pair D83D DE00 gives 10000 + F400 + 200 = 1F600, all in hexadecimal. A half without
      // its partner is classified by its own value.
      cp = 0x10000 + ((char32_t(c) - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      units = 2;
    }
    const int32_t kind = CharacterRunKind(cp);
    if (kind != currentKind) {
      // The text up to here belongs to the old run, so it must be copied before `flush` pushes
      // that run and resets it.
      take(i);
      pending = i;
      flush();
    }
    currentKind = kind;
    // Steps over the second half of a pair, which keeps both halves in one run.
    i += units - 1;
  }
  take(text.size());
  flush();
}

// Marks everything from `from` to the end of `runs`, so it must be called before runs of another
// cell are appended. A header cell is made bold; other cells keep the bold their emphasis gave
// them.
void MarkCell(std::vector<InlineRun>& runs, size_t from, int32_t table, int32_t column, int32_t count,
              uint8_t alignment, bool header) {
  for (size_t k = from; k < runs.size(); ++k) {
    runs[k].table = table;
    runs[k].column = column;
    runs[k].columnCount = count;
    runs[k].alignment = alignment;
    runs[k].header = header ? 1 : 0;
    if (header) runs[k].bold = 1;
  }
}

// A later bar that no backslash escapes.
bool HasUnescapedBarAfter(std::u16string_view s, size_t from) {
  for (size_t i = from; i < s.size(); ++i)
    if (s[i] == u'|' && (i == 0 || s[i - 1] != u'\\')) return true;
  return false;
}

// ":-:" gives 1, "-:" gives 2, and both ":-" and "-" give 0. At least one dash is required, and
// `alignment` is left alone on failure.
bool ValidAlignmentCell(std::u16string_view cell, uint8_t& alignment) {
  cell = TrimBlanks(cell);
  const bool leading = !cell.empty() && cell.front() == u':';
  if (leading) cell.remove_prefix(1);
  const bool trailing = !cell.empty() && cell.back() == u':';
  if (trailing) cell.remove_suffix(1);
  if (cell.empty()) return false;
  for (char16_t c : cell)
    if (c != u'-') return false;
  alignment = leading && trailing ? 1 : trailing ? 2 : 0;
  return true;
}

}  // namespace

// The apostrophes and the underscore count as letters, so "don't" stays one word. Kind 3, the line
// break, never comes from here but from AppendLineBreakRun.
int32_t CharacterRunKind(char32_t c) {
  if (c == u'\'' || c == u'_' || c == 0x2019 || platform::unicode::IsAlphaNumeric(c)) return 0;
  if (c == u' ' || c == u'\t') return 2;
  return 1;
}

// At least three backticks, then at most one info word: "```c++" is a fence, while "```two words"
// and "```a```" are not.
bool IsCodeFenceLine(std::u16string_view line) {
  size_t i = SkipBlanks(line);
  if (i == line.size()) return false;
  size_t ticks = 0;
  while (i < line.size() && line[i] == u'`') ++i, ++ticks;
  if (ticks < 3) return false;
  while (i < line.size() && !IsBlank(line[i])) {
    const char16_t c = line[i];
    const bool info = (c < 128 && platform::unicode::IsAlphaNumeric(c)) || c == u'+' || c == u'-' || c == u'.' || c == u'_';
    if (!info) return false;
    ++i;
  }
  return SkipBlanks(line, i) == line.size();
}

bool IsTableRowLine(std::u16string_view line) {
  const size_t i = SkipBlanks(line);
  return i < line.size() && line[i] == u'|' && HasUnescapedBarAfter(line, i + 1);
}

// On false, `alignments` may hold the cells read so far, so it counts only when the result is
// true.
bool ParseTableSeparatorLine(std::u16string_view line, std::vector<uint8_t>& alignments) {
  alignments.clear();
  if (!IsTableRowLine(line)) return false;
  size_t i = SkipBlanks(line) + 1;
  size_t cellStart = i;
  bool any = false;
  for (; i < line.size(); ++i) {
    if (line[i] != u'|') continue;
    uint8_t alignment = 0;
    if (!ValidAlignmentCell(line.substr(cellStart, i - cellStart), alignment)) return false;
    alignments.push_back(alignment);
    any = true;
    cellStart = i + 1;
  }
  // The closing bar is optional: what follows the last bar is a cell unless it is blank. An empty
  // cell between two bars, in contrast, makes the line no separator.
  const std::u16string_view rest = line.substr(cellStart);
  if (!TrimBlanks(rest).empty()) {
    uint8_t alignment = 0;
    if (!ValidAlignmentCell(rest, alignment)) return false;
    alignments.push_back(alignment);
    any = true;
  }
  return any;
}

std::vector<std::u16string> SplitTableRowCells(std::u16string_view line) {
  std::vector<std::u16string> cells;
  size_t i = SkipBlanks(line);
  if (i < line.size() && line[i] == u'|') ++i;
  std::u16string cell;
  for (; i < line.size(); ++i) {
    // "| a | b\|c |" gives the cells "a" and "b|c". A backslash before anything but a bar is kept.
    if (line[i] == u'\\' && i + 1 < line.size() && line[i + 1] == u'|') {
      cell.push_back(u'|');
      ++i;
    } else if (line[i] == u'|') {
      cells.emplace_back(TrimBlanks(cell));
      cell.clear();
    } else {
      cell.push_back(line[i]);
    }
  }
  // Text after the last bar is a cell only when it is not blank, while empty cells between bars
  // are kept so that later cells stay in their columns.
  if (!TrimBlanks(cell).empty()) cells.emplace_back(TrimBlanks(cell));
  return cells;
}

void AppendPlainRuns(std::vector<InlineRun>& runs, std::u16string_view text, bool code) {
  InlineRun style;
  style.code = code ? 1 : 0;
  AppendClassRuns(runs, text, style);
}

void AppendEmphasisRuns(std::vector<InlineRun>& runs, std::u16string_view line, int linkMode) {
  // Must outlive the loop below, because `line` becomes a view of it.
  std::u16string rewritten;
  if (linkMode == 2) {
    rewritten = StripMarkdownLinks(line);
    line = rewritten;
  } else if (linkMode == 1) {
    rewritten = FlattenLinksText(line);
    line = rewritten;
  }
  for (const text::EmphasisSpan& span : text::ParseInlineEmphasis(line)) {
    InlineRun style;
    style.bold = span.bold;
    style.italic = span.italic;
    style.code = span.code;
    style.strike = span.strike;
    AppendClassRuns(runs, span.text, style);
  }
}

namespace {

// A table cell's runs, line by line: each line break the cell holds becomes
// a blank that starts a new line of the cell.
void AppendCellRuns(std::vector<InlineRun>& runs, std::u16string_view cell, int linkMode) {
  const std::u16string breakMark = text::WidenUtf8(text::kTableCellBreak);
  for (bool first = true;; first = false) {
    if (!first) {
      InlineRun lineBreak;
      lineBreak.text = u" ";
      // Being of the blank kind, the break separates words like a space; `cellBreak` tells the two
      // apart.
      lineBreak.kind = 2;
      lineBreak.cellBreak = 1;
      runs.push_back(std::move(lineBreak));
    }
    const size_t at = cell.find(breakMark);
    const std::u16string_view line = cell.substr(0, at);
    if (HasTripleBacktick(line))
      AppendPlainRuns(runs, line, false);
    else
      AppendEmphasisRuns(runs, line, linkMode);
    if (at == std::u16string_view::npos) break;
    cell.remove_prefix(at + breakMark.size());
  }
}

}  // namespace

void AppendLineBreakRun(std::vector<InlineRun>& runs, size_t lineIndex, size_t lineCount) {
  // The last line gets no break, so breaks only stand between lines.
  if (lineIndex + 1 >= lineCount) return;
  InlineRun run;
  run.kind = 3;
  runs.push_back(run);
}

std::vector<InlineRun> ParseInlineRunsOfText(std::u16string_view text, int linkMode) {
  std::vector<std::u16string_view> lines;
  size_t start = 0;
  while (true) {
    const size_t end = text.find(u'\n', start);
    if (end == std::u16string_view::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  std::vector<InlineRun> runs;
  runs.reserve(text.size() / 3 + 4);
  bool fence = false;
  int32_t tableCounter = 0;
  std::vector<uint8_t> alignments;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::u16string_view line = lines[i];
    if (IsCodeFenceLine(line)) {
      // Fence lines add no runs and no break of their own. A fence that is never closed makes all
      // the following lines code.
      fence = !fence;
      continue;
    }
    if (fence) {
      AppendPlainRuns(runs, line, true);
      AppendLineBreakRun(runs, i, lines.size());
      continue;
    }
    // A row is a table header only when a separator line follows. The same call fills `alignments`
    // for the table.
    if (IsTableRowLine(line) && i + 1 < lines.size() && ParseTableSeparatorLine(lines[i + 1], alignments)) {
      std::vector<std::pair<size_t, std::vector<std::u16string>>> rows;
      rows.emplace_back(i, SplitTableRowCells(line));
      size_t last = i + 1;
      for (size_t k = i + 2; k < lines.size(); ++k) {
        const std::u16string_view row = lines[k];
        const size_t first = SkipBlanks(row);
        if (IsCodeFenceLine(row) || first >= row.size() || row[first] != u'|' || !HasUnescapedBarAfter(row, first + 1))
          break;
        rows.emplace_back(k, SplitTableRowCells(row));
        last = k;
      }
      size_t columns = alignments.size();
      // The widest line sets the column count: with two separator cells and a row of three, every
      // row gets three columns, the third with alignment 0.
      for (const auto& row : rows) columns = std::max(columns, row.second.size());
      columns = std::max<size_t>(columns, 1);
      for (size_t r = 0; r < rows.size(); ++r) {
        const bool header = r == 0;
        for (size_t c = 0; c < columns; ++c) {
          if (c > 0) {
            InlineRun blank;
            blank.text = u" ";
            blank.kind = 2;
            runs.push_back(blank);
            // The blank between cells belongs to the column it leads into. It is marked as not a
            // header so that it does not turn bold, and the header flag is then set by itself.
            MarkCell(runs, runs.size() - 1, tableCounter, int32_t(c), int32_t(columns), 0, false);
            runs.back().header = header ? 1 : 0;
          }
          // A missing or empty cell adds no runs, but the blank before it is still there and the
          // column numbers go on.
          if (c < rows[r].second.size() && !rows[r].second[c].empty()) {
            const size_t from = runs.size();
            AppendCellRuns(runs, rows[r].second[c], linkMode);
            MarkCell(runs, from, tableCounter, int32_t(c), int32_t(columns), c < alignments.size() ? alignments[c] : 0,
                     header);
          }
        }
        AppendLineBreakRun(runs, rows[r].first, lines.size());
      }
      ++tableCounter;
      // Resumes after the last row taken, so the separator line is never shown.
      i = last;
      continue;
    }
    // A hard break's backslash is not shown, and ">" alone is the gap
    // between two paragraphs of a quotation.
    const std::u16string_view shown = text::WithoutHardBreak(line);
    if (TrimBlanks(shown) != u">") {
      if (HasTripleBacktick(shown))
        AppendPlainRuns(runs, shown, false);
      else
        AppendEmphasisRuns(runs, shown, linkMode);
    }
    AppendLineBreakRun(runs, i, lines.size());
  }
  return runs;
}

std::vector<InlineRun> CBlockRenderer::ParseInlineRuns(std::u16string_view text) const {
  // Outside reading mode the text is parsed with its quotes and links as written; only reading
  // mode rewrites them.
  if (!readingMode) return ParseInlineRunsOfText(text, 0);
  std::u16string normalised(text);
  if (book) normalised = formats::NormalizeQuotes(text, book->quoteStyle == 2 ? 1 : 0);
  return ParseInlineRunsOfText(normalised, readerReflow ? 2 : 1);
}

}  // namespace blockview
