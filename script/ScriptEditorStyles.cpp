// The script editor's colouring rules.
#include "script/ScriptEditorStyles.h"

#include <algorithm>
#include <array>

namespace script {
namespace {

// Colours script text in one left-to-right pass: at each position the first bytes decide the kind
// of token, its range is filled with one style, and the scan goes on just past it. Whole words are
// looked up in the keyword, constant and library tables in that order, and a word in none of them
// keeps the default style. The only thing carried over from earlier text is the initial style,
// which tells whether the bytes begin inside a triple-quoted string.
constexpr std::array<std::string_view, 26> kKeywords = {
    "for", "next", "in",     "to",    "step",     "while", "wend", "if",  "then", "else", "endif", "let",  "print",
    "stop", "break", "continue", "sub", "end", "return", "global", "and", "or",  "not",  "true", "false", "null"};
constexpr std::array<std::string_view, 5> kConstants = {"TEXT", "SUMMARY", "LORE", "OUTLINE", "NOTES"};
// The size in the type has to follow the list: a larger number would leave empty entries at the
// end, a smaller one does not compile.
constexpr std::array<std::string_view, 49> kLibrary = {
    "replace",   "replace_nocase", "remove",      "split",        "join",          "removeEmpty",
    "append",    "removeAt",       "insertAt",    "repeat",       "trim",          "ltrim",
    "rtrim",     "len",            "upper",       "lower",        "titleCase",     "padLeft",
    "padRight",  "contains",       "indexOf",     "lastIndexOf",  "count",         "contains_nocase",
    "startsWith", "starts_with_nocase", "endsWith", "ends_with_nocase", "before", "after",
    "beforeLast", "afterLast",     "left",        "right",        "mid",           "lines",
    "str",       "int",            "abs",         "max",          "min",           "wordCount",
    "sentenceCount", "tokenEstimate", "between",  "document",     "llm",           "promptFlow",
    "input"};

template <size_t N>
bool InList(const std::array<std::string_view, N>& list, std::string_view word) {
  // Lengths first: most names differ in length and the compare stops there.
  return std::any_of(list.begin(), list.end(),
                     [word](std::string_view entry) { return entry.size() == word.size() && entry == word; });
}

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
// Only ASCII counts, so the bytes of a multi-byte UTF-8 letter end a name and stay in the default
// style.
bool IsNameStart(char c) { return IsAsciiLetter(c) || c == '_'; }
bool IsNameChar(char c) { return IsNameStart(c) || IsDigit(c); }

// Fills the half-open range from `from` up to but not including `to`; both must lie within the
// styles, with `from` not past `to`.
void Fill(std::string& styles, size_t from, size_t to, int style) {
  std::fill(styles.begin() + static_cast<std::ptrdiff_t>(from), styles.begin() + static_cast<std::ptrdiff_t>(to),
            static_cast<char>(style));
}

// The end of a triple-quoted string whose body starts at `from`: just past
// the closing three quotes, or the end of the bytes.
size_t TripleEnd(std::string_view bytes, size_t from) {
  // For the bytes """a""" with the body at 3, the closing quotes are found at 4 and the result is
  // 7.
  const size_t close = bytes.find("\"\"\"", from);
  return close == std::string_view::npos ? bytes.size() : close + 3;
}

}  // namespace

std::string StyleScriptEditorText(std::string_view bytes, int initialStyle) {
  std::string styles(bytes.size(), static_cast<char>(kScriptStyleDefault));
  size_t i = 0;
  if (initialStyle == kScriptStyleString) {
    // Searches from byte 0 because the opening quotes lie before these bytes; without a closing,
    // everything is string and the loop below does not run.
    i = TripleEnd(bytes, 0);
    Fill(styles, 0, i, kScriptStyleString);
  }
  const size_t n = bytes.size();
  while (i < n) {
    const char c = bytes[i];
    if (c == '/' && i + 1 < n && bytes[i + 1] == '/') {
      // A missing line end gives npos, the largest size_t, which min turns into n.
      const size_t end = std::min(bytes.find('\n', i), n);
      Fill(styles, i, end, kScriptStyleComment);
      i = end;
    } else if (c == '"' && bytes.substr(i, 3) == "\"\"\"") {
      // Tested before the plain string, which would otherwise take the first two quotes as an
      // empty string.
      const size_t end = TripleEnd(bytes, i + 3);
      Fill(styles, i, end, kScriptStyleString);
      i = end;
    } else if (c == '"') {
      size_t j = i + 1;
      while (j < n && bytes[j] != '"' && bytes[j] != '\n') j += bytes[j] == '\\' && j + 1 < n && bytes[j + 1] != '\n' ? 2 : 1;
      // A plain string ends at its line, closed or not, and the line end keeps the default style.
      // So a string style just before a line start can only come from a triple-quoted string.
      const size_t end = j < n && bytes[j] == '"' ? j + 1 : j;
      Fill(styles, i, end, kScriptStyleString);
      i = end;
    } else if (IsDigit(c) || (c == '.' && i + 1 < n && IsDigit(bytes[i + 1]))) {
      // Takes any run of digits and dots, so 1.2.3 is one number.
      size_t j = i;
      while (j < n && (IsDigit(bytes[j]) || bytes[j] == '.')) ++j;
      Fill(styles, i, j, kScriptStyleNumber);
      i = j;
    } else if (c == '.' && i + 1 < n && IsNameStart(bytes[i + 1])) {
      size_t j = i + 1;
      while (j < n && IsNameChar(bytes[j])) ++j;
      if (j >= n) break;
      // Blanks may stand between the name and its bracket, but not a line end. Since i goes to j,
      // a name after a dot never reaches the word tables, even when it is spelled like a builtin.
      size_t k = j;
      while (k < n && (bytes[k] == ' ' || bytes[k] == '\t')) ++k;
      if (k < n && bytes[k] == '(') Fill(styles, i + 1, j, kScriptStyleMethod);
      i = j;
    } else if (IsNameStart(c)) {
      size_t j = i;
      while (j < n && IsNameChar(bytes[j])) ++j;
      const std::string_view word = bytes.substr(i, j - i);
      if (InList(kKeywords, word)) {
        Fill(styles, i, j, kScriptStyleKeyword);
      } else if (InList(kConstants, word)) {
        Fill(styles, i, j, kScriptStyleConstant);
      } else if (InList(kLibrary, word)) {
        Fill(styles, i, j, kScriptStyleLibrary);
      }
      i = j;
    } else {
      ++i;
    }
  }
  return styles;
}

}  // namespace script
