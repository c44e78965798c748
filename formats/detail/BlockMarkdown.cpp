// Block Markdown for the export writers.
#include "formats/detail/BlockMarkdown.h"

#include <charconv>

#include "platform/Unicode.h"
#include "text/ExportText.h"

namespace formats::detail {
namespace {

using typeset::MarkdownItem;

// Returns a view into the same text. A carriage return is dropped only at the end, which is where
// splitting CRLF text at '\n' leaves it.
std::string_view TrimAscii(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

MarkdownItem Item(int32_t kind, std::string_view text = {}, uint32_t level = 0, uint32_t number = 0) {
  MarkdownItem item;
  item.kind = kind;
  item.level = level;
  item.number = number;
  item.text = std::string(text);
  return item;
}

// The comment has to open and close on one line. One that spans several lines is not recognised,
// and its lines are treated as ordinary text.
bool IsComment(std::string_view line) { return line.starts_with("<!--") && line.ends_with("-->"); }

// "#" to "######" and a blank: the level and the text after it.
int HeadingMark(std::string_view line, std::string_view& rest) {
  size_t n = 0;
  while (n < line.size() && line[n] == '#') ++n;
  // Seven or more marks, or marks with no blank after them, make no heading. Callers pass a
  // trimmed line, so "# " arrives as "#" and stays text. "## Two" gives 2 and "Two".
  if (n == 0 || n > 6 || n >= line.size() || (line[n] != ' ' && line[n] != '\t')) return 0;
  rest = TrimAscii(line.substr(n));
  return static_cast<int>(n);
}

// Also matches "* * *", with "* *" as the text, so the caller must test for rules first.
bool BulletMark(std::string_view line, std::string_view& rest) {
  if (line.size() < 2 || (line[0] != '-' && line[0] != '*' && line[0] != '+') || (line[1] != ' ' && line[1] != '\t'))
    return false;
  rest = TrimAscii(line.substr(2));
  return true;
}

bool NumberMark(std::string_view line, uint32_t& number, std::string_view& rest) {
  // At most nine digits are taken, so the value fits 32 bits. With ten digits the scan stops at
  // the ninth, finds a digit where '.' or ')' should be, and the line is no list item. "12) x"
  // gives 12 and "x".
  size_t n = 0;
  while (n < line.size() && n < 9 && line[n] >= '0' && line[n] <= '9') ++n;
  if (n == 0 || n + 1 >= line.size() || (line[n] != '.' && line[n] != ')') || (line[n + 1] != ' ' && line[n + 1] != '\t'))
    return false;
  std::from_chars(line.data(), line.data() + n, number);
  rest = TrimAscii(line.substr(n + 2));
  return true;
}

// Three or more of one mark with only blanks between ("---", "* * *").
bool IsRuleOf(std::string_view line, char mark) {
  size_t count = 0;
  for (const char c : line) {
    if (c == mark) ++count;
    else if (c != ' ') return false;
  }
  return count >= 3;
}

// Needs both a dash and a pipe, so a bare "---" stays a rule. Colons for alignment are accepted,
// but nothing records them.
bool IsTableSeparator(std::string_view line) {
  if (line.find('-') == std::string_view::npos || line.find('|') == std::string_view::npos) return false;
  for (const char c : line)
    if (c != '|' && c != '-' && c != ':' && c != ' ' && c != '\t') return false;
  return true;
}

std::vector<std::string> TableCells(std::string_view line) {
  if (line.starts_with('|')) line.remove_prefix(1);
  if (line.ends_with('|')) line.remove_suffix(1);
  std::vector<std::string> cells;
  size_t start = 0;
  // Runs one step past the last character so that the final cell is closed as well. "| a | b |"
  // loses its outer pipes and gives "a" and "b"; "|a||b|" has an empty cell in the middle.
  for (size_t i = 0; i <= line.size(); ++i) {
    // A pipe after a backslash does not split the row; both characters stay in the cell's text.
    if (i == line.size() || (line[i] == '|' && (i == 0 || line[i - 1] != '\\'))) {
      cells.emplace_back(TrimAscii(line.substr(start, i - start)));
      start = i + 1;
    }
  }
  return cells;
}

bool IsBlankLine(std::u16string_view line) {
  for (const char16_t c : line)
    if (c != u' ' && c != u'\t' && c != u'\r') return false;
  return true;
}

// Gives at least one line, even for empty text, and "a\n" gives "a" and an empty line. The views
// point into `text`, which must outlive them.
std::vector<std::u16string_view> Lines(std::u16string_view text) {
  std::vector<std::u16string_view> lines;
  size_t start = 0;
  while (true) {
    const size_t end = text.find(u'\n', start);
    auto line = text.substr(start, end == std::u16string_view::npos ? std::u16string_view::npos : end - start);
    if (!line.empty() && line.back() == u'\r') line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::u16string_view::npos) break;
    start = end + 1;
  }
  return lines;
}

// One to three "#" and a blank: the level, with `rest` the text after them.
int SmallHeadingMark(std::u16string_view line, std::u16string_view& rest) {
  size_t n = 0;
  while (n < line.size() && line[n] == u'#') ++n;
  // On 0, `rest` is left as it was, so a caller that needs text must fill it in itself. Four or
  // more marks are ordinary text here.
  if (n == 0 || n > 3 || n >= line.size() || (line[n] != u' ' && line[n] != u'\t')) return 0;
  rest = line.substr(n + 1);
  while (!rest.empty() && (rest.front() == u' ' || rest.front() == u'\t')) rest.remove_prefix(1);
  return static_cast<int>(n);
}

}  // namespace

// Goes through the trimmed lines once, with the first matching test deciding the kind of item. The
// order of the tests matters, because several marks also fit a later, looser test. Branches that
// take more than one line move `i` on themselves and leave it at the last line they used.
std::vector<MarkdownItem> SplitBlockMarkdown(std::string_view markdown) {
  std::vector<MarkdownItem> items;
  std::vector<std::string_view> lines;
  for (size_t start = 0;;) {
    const size_t end = markdown.find('\n', start);
    lines.push_back(markdown.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  // Set by the title-page marker and spent by the next item pushed, of whatever kind; blank lines
  // and dropped comments in between do not use it up.
  bool titlePagePending = false;
  // The paragraph that following lines still join, or null. It points into `items`, and a push may
  // move the vector's storage, so every push must be followed by clearing or resetting it.
  MarkdownItem* paragraph = nullptr;
  const auto push = [&](MarkdownItem item) -> MarkdownItem& {
    item.onTitlePage = titlePagePending;
    titlePagePending = false;
    items.push_back(std::move(item));
    return items.back();
  };
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string_view line = TrimAscii(lines[i]);
    std::string_view rest;
    uint32_t number = 0;
    if (line.empty()) {
      paragraph = nullptr;
      continue;
    }
    if (line.starts_with("```")) {
      MarkdownItem code = Item(typeset::kItemCode);
      // A flag rather than a test for empty text, so that blank lines at the start of the code
      // survive: an empty line and then "a" give "\na".
      bool first = true;
      // Lines are taken untrimmed to keep their indentation. A fence that is never closed runs to
      // the end of the text.
      for (++i; i < lines.size() && !TrimAscii(lines[i]).starts_with("```"); ++i) {
        if (!first) code.text += '\n';
        std::string_view raw = lines[i];
        if (raw.ends_with('\r')) raw.remove_suffix(1);
        code.text += raw;
        first = false;
      }
      push(std::move(code));
      paragraph = nullptr;
      continue;
    }
    // This marker and the next are tested ahead of IsComment, which would match them too and drop
    // them.
    if (line == "<!-- quillfern-page-break -->") {
      push(Item(typeset::kItemPageBreak));
      if (i + 1 < lines.size() && TrimAscii(lines[i + 1]) == "---") ++i;
      paragraph = nullptr;
      continue;
    }
    if (line == "<!-- quillfern-title-page -->") {
      titlePagePending = true;
      paragraph = nullptr;
      continue;
    }
    // Marker comments and "---" rules carry no text; a line of asterisks is
    // kept as an ornament paragraph.
    if (IsComment(line) || IsRuleOf(line, '-') || IsRuleOf(line, '_')) {
      paragraph = nullptr;
      continue;
    }
    // Ahead of the bullet test, which would turn "* * *" into a bullet.
    if (IsRuleOf(line, '*')) {
      push(Item(typeset::kItemParagraph, line));
      paragraph = nullptr;
      continue;
    }
    if (const int level = HeadingMark(line, rest)) {
      push(Item(typeset::kItemHeading, rest, static_cast<uint32_t>(level)));
      paragraph = nullptr;
    } else if (BulletMark(line, rest)) {
      push(Item(typeset::kItemBullet, rest));
      paragraph = nullptr;
    } else if (NumberMark(line, number, rest)) {
      push(Item(typeset::kItemNumbered, rest, 0, number));
      paragraph = nullptr;
    } else if (line.starts_with('>')) {
      // One item for each quoted line. Only the first '>' is removed, so "> > a" keeps "> a".
      push(Item(typeset::kItemQuote, TrimAscii(line.substr(1))));
      paragraph = nullptr;
    } else if (line.starts_with('|') && i + 1 < lines.size() && IsTableSeparator(TrimAscii(lines[i + 1]))) {
      MarkdownItem table = Item(typeset::kItemTable);
      table.rows.push_back(TableCells(line));
      // Skips the header and the separator. With the header at index 4 and rows at 6 and 7, the
      // loop stops at 8; the step back to 7 lets the outer loop go on at 8.
      for (i += 2; i < lines.size() && TrimAscii(lines[i]).starts_with('|'); ++i)
        table.rows.push_back(TableCells(TrimAscii(lines[i])));
      --i;
      push(std::move(table));
      paragraph = nullptr;
    } else if (paragraph) {
      // Source line breaks within a paragraph are kept as '\n' rather than turned into spaces.
      paragraph->text += '\n';
      paragraph->text += line;
    } else {
      paragraph = &push(Item(typeset::kItemParagraph, line));
    }
  }
  return items;
}

// Blank lines are left out. With a style of 1 to 3 each line takes that level and keeps any marks
// as text: style 2 turns "# A" into "# A" at level 2. Otherwise the marks decide: "## A" gives "A"
// at level 2, and an unmarked line has level 0.
std::vector<HeadingLine> StripHeadingMarkers(std::u16string_view text, int paragraphStyle) {
  std::vector<HeadingLine> out;
  const bool styled = paragraphStyle >= 1 && paragraphStyle <= 3;
  for (const auto line : Lines(text)) {
    if (IsBlankLine(line)) continue;
    std::u16string_view rest;
    const int level = styled ? 0 : SmallHeadingMark(line, rest);
    if (styled) out.push_back({std::u16string(line), paragraphStyle});
    else if (level) out.push_back({std::u16string(rest), level});
    else out.push_back({std::u16string(line), 0});
  }
  return out;
}

// Lines before the foot marker go to `main` with a heading level, those after it to `foot` as
// plain text, with any "#" kept.
TitlePageLines BuildTitlePageLines(std::u16string_view text, int paragraphStyle) {
  TitlePageLines result;
  bool foot = false, first = true;
  for (const auto line : Lines(text)) {
    std::u16string_view trimmed = line;
    while (!trimmed.empty() && (trimmed.front() == u' ' || trimmed.front() == u'\t')) trimmed.remove_prefix(1);
    while (!trimmed.empty() && (trimmed.back() == u' ' || trimmed.back() == u'\t')) trimmed.remove_suffix(1);
    if (trimmed == u"<!-- foot -->") {
      foot = true;
      continue;
    }
    if (foot) {
      result.foot.emplace_back(trimmed);
      continue;
    }
    std::u16string_view rest;
    int level = SmallHeadingMark(trimmed, rest);
    if (level == 0) rest = trimmed;
    // The paragraph's own style reaches only the first line with text, and only if that line has
    // no mark. With style 1, "Title", "## Sub", "by" get levels 1, 2 and 0.
    if (level == 0 && first && !rest.empty() && paragraphStyle >= 1 && paragraphStyle <= 3) level = paragraphStyle;
    if (!rest.empty()) first = false;
    result.main.push_back({std::u16string(rest), level});
  }
  // Blank lines go from both ends only; those between lines stay as gaps. Trimming the back first
  // empties an all-blank list, leaving nothing for the front pass.
  const auto trimEnds = [](auto& lines, auto isBlank) {
    while (!lines.empty() && isBlank(lines.back())) lines.pop_back();
    size_t lead = 0;
    while (lead < lines.size() && isBlank(lines[lead])) ++lead;
    lines.erase(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(lead));
  };
  trimEnds(result.main, [](const HeadingLine& l) { return l.text.empty(); });
  trimEnds(result.foot, [](const std::u16string& l) { return l.empty(); });
  return result;
}

// Splits off the first letter for a drop cap. `letter` and `rest` are written only when it returns
// true.
bool DropCapLetterLength(std::u16string_view text, char16_t& letter, std::u16string& rest) {
  if (text.empty()) return false;
  size_t visible = 0;
  for (const char16_t c : text)
    if (!platform::unicode::IsSpace(c)) ++visible;
  // Counts UTF-16 units other than spaces, so a text with fewer than 40 of them gets no drop cap,
  // however much blank space it holds.
  if (visible < 40) return false;
  const char16_t first = text[0];
  // The mask matches D800 to DFFF, either half of a surrogate pair; one char16_t could not hold
  // such a character whole.
  if ((first & 0xF800) == 0xD800 || !platform::unicode::IsAlphaNumeric(first)) return false;
  if (text.size() > 1) {
    const char16_t next = text[1];
    const auto in = [next](char16_t lo, char16_t hi) { return next >= lo && next <= hi; };
    // These ranges are combining marks. Splitting "E" from a following U+0301 would leave the
    // accent at the start of `rest` without its letter.
    if (in(0x0300, 0x036F) || in(0x1AB0, 0x1AFF) || in(0x1DC0, 0x1DFF) || in(0x20D0, 0x20F0) || in(0xFE20, 0xFE2F))
      return false;
  }
  letter = first;
  rest = std::u16string(text.substr(1));
  return true;
}

// The whole trimmed heading has to match, in either ASCII case: "CHAPTER" and a blank heading
// count, "Chapter 1" does not.
bool IsPlaceholderHeading(std::u16string_view heading) {
  const auto trimmed = text::TrimLineWhitespace(heading);
  std::u16string lower;
  for (const char16_t c : trimmed) lower += (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c;
  return lower.empty() || lower == u"chapter" || lower == u"page" || lower == u"chapter page" ||
         lower == u"title page" || lower == u"(untitled chapter)";
}

}  // namespace formats::detail
