// Markdown items of body blocks, marker comments and heading text.
#include "typeset/book/MarkdownBook.h"

#include <algorithm>
#include <charconv>

#include "text/ExportText.h"
#include "text/InlineEmphasis.h"

namespace typeset {

namespace {

// Cuts Markdown text into typed items, reading its lines once from top to bottom.
// SplitMarkdownBook tries the readers in a fixed order: fence, blank line, table, marker comments,
// page break, then heading, quotation, bullet and number; a line that none accepts waits as
// paragraph text. Waiting lines are flushed before an item of another kind is added, which keeps
// the items in text order. The parsers write their results only on success, so a refused line can
// be handed to the next one. The heading functions at the end work on wide text, apart from this
// path.
bool IsAsciiSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

std::string_view TrimAscii(std::string_view s) {
  while (!s.empty() && IsAsciiSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsAsciiSpace(s.back())) s.remove_suffix(1);
  return s;
}

std::string_view SkipLeadingSpace(std::string_view s) {
  while (!s.empty() && IsAsciiSpace(s.front())) s.remove_prefix(1);
  return s;
}

// The text after a marker: trimmed, links flattened; false when empty.
bool MarkerText(std::string_view rest, std::string& text) {
  std::string flat = text::FlattenMarkdownLinks(TrimAscii(rest));
  if (flat.empty()) return false;
  text = std::move(flat);
  return true;
}

bool IsAsciiLetterOrDigit(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

bool IsBlankLine(std::string_view line) { return TrimAscii(line).empty(); }

bool IsTitlePageMarker(std::string_view line) {
  std::string word;
  return ParseMarkerComment(line, word) && word == "quillfern-title-page";
}

// Matches the marker lines that SplitMarkdownBook drops, so that they do not print as paragraphs.
bool IsFootOrAuthorMarker(std::string_view line) {
  std::string word;
  return ParseMarkerComment(line, word) &&
         (word == "foot" || word == "quillfern-title-foot" || word == "author" || word == "quillfern-author");
}

bool IsPageBreakLine(std::string_view line) {
  const std::string_view trimmed = TrimAscii(line);
  // The match is exact: three hyphens break the page, four are an ordinary line.
  return trimmed == "---" || trimmed == "\u2014\u2014" || IsPageBreakMarker(line);
}

// The quotation marks that open a line, "> " once for each quotation it
// stands in (a last ">" alone counts too): their number, and in `rest` what
// follows them.
uint32_t QuoteMarks(std::string_view line, std::string_view& rest) {
  uint32_t depth = 0;
  line = SkipLeadingSpace(line);
  // A mark directly before a word does not count, so ">Rain" has depth 0. "> > Rain" loses one
  // mark and its space in each turn and gives depth 2. Each turn removes at least the mark, so the
  // loop ends.
  while (line.starts_with("> ") || TrimAscii(line) == ">") {
    ++depth;
    line = SkipLeadingSpace(line.substr(1));
  }
  rest = line;
  return depth;
}

// Quotation marks alone: the blank line between two paragraphs of a
// quotation, at any depth.
bool IsQuoteGap(std::string_view line) {
  std::string_view rest;
  return QuoteMarks(line, rest) > 0 && IsBlankLine(rest);
}

// The colon at either end is optional and not counted: ":---:" leaves three hyphens and passes,
// while "--" and ":" are too short.
bool IsDelimiterCell(std::string_view cell) {
  cell = TrimAscii(cell);
  if (!cell.empty() && cell.front() == ':') cell.remove_prefix(1);
  if (!cell.empty() && cell.back() == ':') cell.remove_suffix(1);
  if (cell.size() < 3) return false;
  for (char c : cell)
    if (c != '-') return false;
  return true;
}

}  // namespace

bool ParseMarkerComment(std::string_view line, std::string& word) {
  const std::string_view trimmed = TrimAscii(line);
  // Seven characters are the opening and closing signs side by side. The length test keeps the two
  // from sharing hyphens, as they do in "<!-->", and keeps size() - 7 from wrapping. "<!---->"
  // passes with an empty word.
  if (trimmed.size() < 7 || !trimmed.starts_with("<!--") || !trimmed.ends_with("-->")) return false;
  const std::string_view inner = TrimAscii(trimmed.substr(4, trimmed.size() - 7));
  word.assign(inner);
  for (char& c : word)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return true;
}

bool IsPageBreakMarker(std::string_view line) {
  std::string word;
  return ParseMarkerComment(line, word) && word == "quillfern-page-break";
}

bool IsCodeFence(std::string_view line) { return TrimAscii(line).starts_with("```"); }

bool ParseHeadingLine(std::string_view line, uint32_t& level, std::string& text) {
  line = SkipLeadingSpace(line);
  size_t marks = 0;
  while (marks < line.size() && line[marks] == '#') ++marks;
  // "## Rain" has 2 marks and passes; "#Rain" and a run of seven marks do not. The size is tested
  // before line[marks] is read, for a line made of marks alone.
  if (marks < 1 || marks > 6 || marks >= line.size() || line[marks] != ' ') return false;
  if (!MarkerText(line.substr(marks + 1), text)) return false;
  level = uint32_t(marks);
  return true;
}

bool ParseBulletLine(std::string_view line, std::string& text) {
  line = SkipLeadingSpace(line);
  if (line.size() < 2 || (line[0] != '-' && line[0] != '*' && line[0] != '+') || line[1] != ' ') return false;
  // "* * * Then the rain": three spaced asterisks in front of words are text.
  if (line.starts_with("* * * ")) {
    // Position 6 is just past the three asterisks and their spaces. Only an ASCII letter or digit
    // as the next character refuses the bullet.
    const size_t word = line.find_first_not_of(" \t", 6);
    if (word != std::string_view::npos && IsAsciiLetterOrDigit(line[word])) return false;
  }
  return MarkerText(line.substr(2), text);
}

bool ParseNumberedLine(std::string_view line, uint32_t& number, std::string& text) {
  line = SkipLeadingSpace(line);
  size_t digits = 0;
  while (digits < line.size() && line[digits] >= '0' && line[digits] <= '9') ++digits;
  // In "12. Rain" digits is 2, the full stop is at index 2 and the space at index 3. Testing
  // digits + 1 against the size covers both reads, so "12." is refused before index 3 is touched.
  if (digits == 0 || digits + 1 >= line.size() || line[digits] != '.' || line[digits + 1] != ' ') return false;
  int32_t value = 0;
  const auto [end, error] = std::from_chars(line.data(), line.data() + digits, value);
  // A digit run beyond 32 bits is not a list number: the line stays a paragraph.
  if (error != std::errc() || end != line.data() + digits) return false;
  if (!MarkerText(line.substr(digits + 2), text)) return false;
  // The value was read from digits alone, with no sign, so the cast cannot change it.
  number = uint32_t(value);
  return true;
}

bool ParseQuoteLine(std::string_view line, uint32_t& depth, std::string& text) {
  std::string_view rest;
  const uint32_t marks = QuoteMarks(line, rest);
  if (marks == 0 || !MarkerText(rest, text)) return false;
  // "> > > > Rain" has 4 marks and gives depth 3.
  depth = std::min(marks, kMaxQuoteDepth);
  return true;
}

std::optional<std::vector<std::string>> ParseTableRow(std::string_view line, bool flatten) {
  line = TrimAscii(line);
  if (line.find('|') == std::string_view::npos) return std::nullopt;
  // One bar at most is dropped at each end, which makes the outer bars optional: "| a | b |" and
  // "a | b" give the same two cells, while "a | b ||" keeps an empty third one.
  if (!line.empty() && line.front() == '|') line.remove_prefix(1);
  if (!line.empty() && line.back() == '|') line.remove_suffix(1);
  std::vector<std::string> cells;
  size_t start = 0;
  while (true) {
    const size_t bar = line.find('|', start);
    const std::string_view cell = TrimAscii(line.substr(start, bar == std::string_view::npos ? line.npos : bar - start));
    cells.push_back(flatten ? text::FlattenMarkdownLinks(cell) : std::string(cell));
    if (bar == std::string_view::npos) break;
    start = bar + 1;
  }
  if (cells.size() < 2) return std::nullopt;
  return cells;
}

std::optional<MarkdownItem> ParseTable(const std::vector<std::string>& lines, size_t index, size_t& next) {
  // A table needs a header line and a delimiter line, so the last line of the text cannot start
  // one.
  if (index + 1 >= lines.size()) return std::nullopt;
  auto header = ParseTableRow(lines[index], true);
  if (!header) return std::nullopt;
  const auto delimiter = ParseTableRow(lines[index + 1], false);
  // The equal cell count and the hyphen test below keep prose that happens to hold a bar from
  // being read as a table.
  if (!delimiter || delimiter->size() != header->size()) return std::nullopt;
  for (const std::string& cell : *delimiter)
    if (!IsDelimiterCell(cell)) return std::nullopt;
  MarkdownItem item;
  item.kind = kItemTable;
  // Body rows are padded or folded to this count, which is taken before the header is moved away.
  const size_t columns = header->size();
  // A header row of empty cells stands for a table that has none.
  item.headerRow =
      std::any_of(header->begin(), header->end(), [](const std::string& cell) { return !cell.empty(); });
  if (item.headerRow) item.rows.push_back(std::move(*header));
  size_t at = index + 2;
  for (; at < lines.size(); ++at) {
    // The fence is tested before the row is read because an opening fence may hold bars itself.
    if (IsBlankLine(lines[at]) || IsCodeFence(lines[at])) break;
    auto row = ParseTableRow(lines[at], true);
    if (!row) break;
    if (row->size() < columns) row->resize(columns);
    // Surplus cells are joined to the last column so that their text is not lost: with 2 columns,
    // a | b | c | d becomes "a" and "b | c | d". An empty surplus cell adds nothing, not even a
    // bar.
    if (row->size() > columns) {
      std::string& last = (*row)[columns - 1];
      for (size_t extra = columns; extra < row->size(); ++extra) {
        const std::string& cell = (*row)[extra];
        if (cell.empty()) continue;
        if (!last.empty()) last += " | ";
        last += cell;
      }
      row->resize(columns);
    }
    item.rows.push_back(std::move(*row));
  }
  // This is at least index + 2, so a caller that steps back by one still moves forward.
  next = at;
  return item;
}

std::optional<MarkdownItem> ParseQuotedTable(const std::vector<std::string>& lines, size_t index, size_t& next) {
  std::string_view rest;
  const uint32_t depth = QuoteMarks(lines[index], rest);
  if (depth == 0 || rest.find('|') == std::string_view::npos) return std::nullopt;
  // The rows: the lines behind the same marks that hold a bar. The header
  // and delimiter rows decide before more are copied.
  std::vector<std::string> inner;
  size_t used = 0;
  // Depths are compared before the cap, so a row behind 4 marks does not continue a table behind
  // 5, though both would print at depth 3.
  for (size_t at = index; at < lines.size() && QuoteMarks(lines[at], rest) == depth &&
                          rest.find('|') != std::string_view::npos;
       ++at) {
    inner.emplace_back(rest);
    // With two lines the table is tried once and the result thrown away. A long quotation with
    // bars but no delimiter row thus costs two copied lines, not all of them.
    if (inner.size() == 2 && !ParseTable(inner, 0, used)) return std::nullopt;
  }
  auto table = ParseTable(inner, 0, used);
  if (!table) return std::nullopt;
  table->quoteDepth = std::min(depth, kMaxQuoteDepth);
  // Each inner line stands for one source line, so the count used is also the distance from index:
  // index 4 with 3 lines used gives 7.
  next = index + used;
  return table;
}

std::vector<MarkdownItem> SplitMarkdownBook(std::string_view source) {
  const std::vector<std::string> lines = text::SplitLines(source);
  std::vector<MarkdownItem> items;
  // These views point into the strings of `lines`, which must stay unchanged until the last flush.
  std::vector<std::string_view> pending;
  bool inCode = false;
  std::string code;
  bool onTitlePage = false;

  // Each waiting line becomes a paragraph of its own; lines are not joined. The items take
  // onTitlePage as it stands at the flush, not when the line was read, so a flush has to come
  // before that flag changes.
  const auto flush = [&] {
    for (std::string_view line : pending) {
      std::string flat = text::FlattenMarkdownLinks(line);
      if (flat.empty()) continue;
      MarkdownItem item;
      item.kind = kItemParagraph;
      item.onTitlePage = onTitlePage;
      item.text = std::move(flat);
      items.push_back(std::move(item));
    }
    pending.clear();
  };
  // Line ends at the close of the code are dropped, and a block left empty gives no item. The text
  // may have been moved out, so the clear below puts the string back in a known state.
  const auto closeCode = [&] {
    while (!code.empty() && (code.back() == '\n' || code.back() == '\r')) code.pop_back();
    if (!code.empty()) {
      MarkdownItem item;
      item.kind = kItemCode;
      item.text = std::move(code);
      items.push_back(std::move(item));
    }
    code.clear();
    inCode = false;
  };
  const auto add = [&](int32_t kind, std::string text, uint32_t level = 0, uint32_t number = 0) {
    MarkdownItem item;
    item.kind = kind;
    item.level = level;
    item.number = number;
    item.onTitlePage = onTitlePage;
    item.text = std::move(text);
    items.push_back(std::move(item));
  };
  const auto pageBreak = [&] {
    MarkdownItem item;
    item.kind = kItemPageBreak;
    items.push_back(std::move(item));
    onTitlePage = false;
  };

  for (size_t i = 0; i < lines.size(); ++i) {
    // Code lines are taken as written, without the hard-break handling that other lines get.
    const std::string_view line = inCode ? std::string_view(lines[i]) : text::WithoutHardBreak(std::string_view(lines[i]));
    if (inCode) {
      if (IsCodeFence(line)) {
        closeCode();
      } else {
        code += line;
        code += '\n';
      }
      continue;
    }
    // The opening line is dropped whole, so a language name after the marks does not reach the
    // item.
    if (IsCodeFence(line)) {
      flush();
      code.clear();
      inCode = true;
      continue;
    }
    if (IsBlankLine(line) || IsQuoteGap(line)) {
      flush();
      continue;
    }
    size_t next = 0;
    // Tables come before headings, quotations and lists because a header row may begin with one of
    // their marks: "- a | b" above "---|---" is a table, not a bullet.
    auto table = ParseTable(lines, i, next);
    if (!table) table = ParseQuotedTable(lines, i, next);
    if (table) {
      flush();
      items.push_back(std::move(*table));
      // The loop adds one, so the next turn reads the first line after the table.
      i = next - 1;
      continue;
    }
    if (IsTitlePageMarker(line)) {
      // Lines read before the marker are turned into items while the flag still has its old value.
      flush();
      onTitlePage = true;
      continue;
    }
    if (IsFootOrAuthorMarker(line)) {
      flush();
      continue;
    }
    if (IsPageBreakLine(line)) {
      flush();
      pageBreak();
      continue;
    }
    std::string text;
    uint32_t number = 0;
    // `number` holds the level here and the list number further down; a refused line leaves it at
    // 0 for the next parser.
    if (ParseHeadingLine(line, number, text)) {
      flush();
      add(kItemHeading, std::move(text), number);
    } else if (uint32_t depth = 0; ParseQuoteLine(line, depth, text)) {
      flush();
      // A page-break marker inside a quotation still breaks the page and leaves no quotation item.
      if (IsPageBreakMarker(text)) {
        pageBreak();
      } else {
        add(kItemQuote, std::move(text));
        items.back().quoteDepth = depth;
      }
    } else if (ParseBulletLine(line, text)) {
      flush();
      add(kItemBullet, std::move(text));
    } else if (ParseNumberedLine(line, number, text)) {
      flush();
      add(kItemNumbered, std::move(text), 0, number);
    } else {
      pending.push_back(line);
    }
  }
  flush();
  // A fence still open at the end of the text gives its code all the same.
  if (inCode) closeCode();
  return items;
}

namespace {

bool IsLineSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

std::u16string TrimLineSpace(std::u16string_view s) {
  while (!s.empty() && IsLineSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsLineSpace(s.back())) s.remove_suffix(1);
  return std::u16string(s);
}

}  // namespace

// Looser than ParseHeadingLine: any run of marks goes, and no space need follow, so "#Rain" and
// "####### Rain" both give "Rain".
std::u16string StripHeadingMarks(std::u16string_view text) {
  size_t at = 0;
  while (at < text.size() && (text[at] == u' ' || text[at] == u'\t')) ++at;
  if (at < text.size() && text[at] == u'#') {
    while (at < text.size() && text[at] == u'#') ++at;
    text.remove_prefix(at);
  }
  std::u16string joined;
  for (const text::EmphasisSpan& span : text::ParseInlineEmphasis(text)) joined += span.text;
  // When the emphasis spans carry no text, the heading falls back to the text itself, its leading
  // marks already gone.
  return TrimLineSpace(joined.empty() ? text : std::u16string_view(joined));
}

std::vector<LevelledLine> StripHeadingMarkers(std::u16string_view text, int32_t paragraphStyle) {
  std::vector<LevelledLine> lines;
  size_t start = 0;
  while (start <= text.size()) {
    const size_t feed = text.find(u'\n', start);
    std::u16string_view line = text.substr(start, feed == text.npos ? text.npos : feed - start);
    if (!line.empty() && line.back() == u'\r') line.remove_suffix(1);
    if (!line.empty()) {
      LevelledLine out;
      // The size tests ask for text after the mark, so "## " alone stays as written at level 0, as
      // do "#### Rain" and a mark with spaces before it. The order of the three tests does not
      // matter, since each prefix ends in a space and no line matches two.
      if (paragraphStyle != 0) {
        out = {std::u16string(line), paragraphStyle};
      } else if (line.size() > 4 && line.starts_with(u"### ")) {
        out = {std::u16string(line.substr(4)), 3};
      } else if (line.size() > 3 && line.starts_with(u"## ")) {
        out = {std::u16string(line.substr(3)), 2};
      } else if (line.size() > 2 && line.starts_with(u"# ")) {
        out = {std::u16string(line.substr(2)), 1};
      } else {
        out = {std::u16string(line), 0};
      }
      lines.push_back(std::move(out));
    }
    if (feed == text.npos) break;
    start = feed + 1;
  }
  return lines;
}

}  // namespace typeset
