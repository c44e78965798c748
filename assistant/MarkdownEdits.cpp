// Markdown operations as single replacements of the editor's text.
#include "assistant/MarkdownEdits.h"

#include <algorithm>

#include "platform/Numbers.h"

namespace assistant {
namespace {

// Turns formatting commands into edits without changing the text itself: a command looks at the
// bytes around the selection or at the line's start and returns the range to replace, the new
// bytes and the selection afterwards. HasAt and CharAt accept positions outside the text, so
// commands can probe before its start and past its end. Wrapping and code fences toggle by finding
// their own marks beside the selection. ApplyMarkdownEdit must get the same text the edit was
// computed from, since it does not check the positions again.
constexpr std::string_view kFence = "```";

int Length(std::string_view s) { return static_cast<int>(s.size()); }

bool HasAt(std::string_view text, int at, std::string_view what) {
  return at >= 0 && at + Length(what) <= Length(text) && text.substr(static_cast<size_t>(at), what.size()) == what;
}

char CharAt(std::string_view text, int at) {
  return at >= 0 && at < Length(text) ? text[static_cast<size_t>(at)] : '\0';
}

EditorSelection Clamp(std::string_view text, EditorSelection s) {
  const int length = Length(text);
  s.start = std::clamp(s.start, 0, length);
  // Start is clamped first because it is the lower bound here; a reversed selection from 7 to 3
  // becomes a caret at 7.
  s.end = std::clamp(s.end, s.start, length);
  return s;
}

// Needs from <= to, both within the text; a negative difference would turn into a huge count.
std::string Slice(std::string_view text, int from, int to) {
  return std::string(text.substr(static_cast<size_t>(from), static_cast<size_t>(to - from)));
}

}  // namespace

std::optional<MarkdownEdit> WrapSelectionWithMarkup(std::string_view text, EditorSelection selection,
                                                    std::string_view marker) {
  if (marker.empty()) return std::nullopt;
  const auto [a, b] = Clamp(text, selection);
  const int n = Length(marker);
  // With "bold" selected in "**bold**" (2 to 6) and the marker "**", the edit replaces 0 to 8 with
  // "bold" and selects 0 to 4.
  if (a >= n && HasAt(text, a - n, marker) && HasAt(text, b, marker)) {
    // A single marker next to another of its kind belongs to a longer one:
    // "*" inside "**bold**" wraps instead.
    const char m = marker.front();
    const bool insideLonger = n == 1 && (CharAt(text, a - 2) == m || CharAt(text, b + 1) == m);
    if (!insideLonger) return MarkdownEdit{a - n, b + n, Slice(text, a, b), {a - n, b - n}};
  }
  const std::string selected = Slice(text, a, b);
  // The length test keeps one marker from counting as both the opening and the closing one: "*"
  // alone is shorter than 2 and gets wrapped. Without it the inner length would wrap around.
  if (Length(selected) >= 2 * n && selected.starts_with(marker) && selected.ends_with(marker)) {
    std::string inner = selected.substr(marker.size(), selected.size() - 2 * marker.size());
    const int innerLength = Length(inner);
    return MarkdownEdit{a, b, std::move(inner), {a, a + innerLength}};
  }
  std::string wrapped = std::string(marker) + selected + std::string(marker);
  return MarkdownEdit{a, b, std::move(wrapped), {a + n, a + n + Length(selected)}};
}

std::optional<MarkdownEdit> ApplyHeadingMarkup(std::string_view text, int caret, int level) {
  if (level < 1 || level > 3) return std::nullopt;
  caret = std::clamp(caret, 0, Length(text));
  // Searching from caret - 1 passes over a line feed at the caret, which ends the caret's own
  // line. At caret 0 that position would become npos and search the whole text.
  const size_t newline = caret == 0 ? std::string_view::npos : text.rfind('\n', static_cast<size_t>(caret - 1));
  const int lineStart = newline == std::string_view::npos ? 0 : static_cast<int>(newline) + 1;
  int marks = 0;
  while (marks < 3 && CharAt(text, lineStart + marks) == '#') ++marks;
  int removed = 0;
  std::string insert(static_cast<size_t>(level), '#');
  insert += ' ';
  // Marks count as a heading only with a blank after them, so "#tag" at level 1 becomes "# #tag".
  if (marks >= 1 && CharAt(text, lineStart + marks) == ' ') {
    removed = marks + 1;
    if (marks == level) insert.clear();  // the same level again switches the heading off
  }
  const int shift = Length(insert) - removed;
  // Moves the caret with its text but not before the line: "# Title" set to level 2 shifts by 3 -
  // 2 = 1, so caret 4 becomes 5; switching level 1 off shifts by -2, and caret 1 stops at 0.
  const auto moved = [&](int at) { return at < lineStart ? at : std::max(lineStart, at + shift); };
  return MarkdownEdit{lineStart, lineStart + removed, std::move(insert), {moved(caret), moved(caret)}};
}

std::optional<MarkdownEdit> ToggleCodeBlock(std::string_view text, EditorSelection selection) {
  const auto [a, b] = Clamp(text, selection);
  const int length = Length(text);
  const std::string selected = Slice(text, a, b);
  if (HasAt(text, a - 4, "```\n") && HasAt(text, b, "\n```")) {
    int to = b + 4;
    if (CharAt(text, to) == '\n') ++to;
    int from = a - 4;
    // With "code" fenced between the lines x and y, the selection is 6 to 10 and the edit covers 1
    // to 15, which leaves "xcodey" with 1 to 5 selected.
    if (a != 4 && CharAt(text, from - 1) == '\n') --from;
    return MarkdownEdit{from, to, selected, {from, from + Length(selected)}};
  }
  std::string opening = std::string(kFence) + "\n";
  // A line break is added only where the fence would share its line with other text.
  if (a > 0 && CharAt(text, a - 1) != '\n') opening.insert(opening.begin(), '\n');
  std::string closing = "\n" + std::string(kFence);
  if (b < length && CharAt(text, b) != '\n') closing += '\n';
  const int inner = a + Length(opening);
  return MarkdownEdit{a, b, opening + selected + closing, {inner, inner + Length(selected)}};
}

std::optional<MarkdownEdit> InsertMarkdownTable(std::string_view text, EditorSelection selection, int rows,
                                                int columns) {
  if (rows < 1 || columns < 1) return std::nullopt;
  const auto [a, b] = Clamp(text, selection);
  std::string header = "|";
  std::string separator = "|";
  std::string empty = "|";
  for (int i = 1; i <= columns; ++i) {
    header += " Header " + platform::FormatInt(i) + " |";
    separator += " --- |";
    empty += "   |";
  }
  std::string table = header + "\n" + separator;
  // The header is row 1, so one row gives just header and separator, and three rows add two empty
  // ones.
  for (int r = 1; r < rows; ++r) table += "\n" + empty;
  const std::string prefix = a > 0 && CharAt(text, a - 1) != '\n' ? "\n" : "";
  const std::string suffix = b < Length(text) && CharAt(text, b) != '\n' ? "\n" : "";
  // The first column's header text: the 8 characters after "| ".
  const int first = a + Length(prefix) + 2;
  return MarkdownEdit{a, b, prefix + table + suffix, {first, first + 8}};
}

std::string ApplyMarkdownEdit(std::string_view text, const MarkdownEdit& edit) {
  std::string result(text.substr(0, static_cast<size_t>(edit.from)));
  result += edit.insert;
  result += text.substr(static_cast<size_t>(edit.to));
  return result;
}

}  // namespace assistant
