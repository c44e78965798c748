// Text helpers shared by the typesetter and the import and export formats.
#include "text/ExportText.h"

#include <algorithm>
#include <array>

#include "platform/TextConvert.h"
#include "text/detail/InlineScanner.h"

namespace text {
namespace {

// Blank, or tab, line feed, vertical tab, form feed and carriage return,
// which are 9 to 13.
bool IsAsciiSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

template <class CharT>
bool IsAsciiLetter(CharT c) {
  return (c >= CharT('a') && c <= CharT('z')) || (c >= CharT('A') && c <= CharT('Z'));
}
template <class CharT>
bool IsAsciiDigit(CharT c) {
  return c >= CharT('0') && c <= CharT('9');
}
char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Matches "[text](target)" starting at `start` (which holds '['). The text
// runs to the first ']' and the target to the first ')' after "](", so the
// match at a given start is unique. Answers the end of the match, or npos
// with `failedTo` set to the first position where a new attempt could
// succeed.
size_t MatchBracketParen(std::string_view s, size_t start, bool nonEmptyText, size_t& textEnd,
                         size_t& failedTo) {
  const size_t close = s.find(']', start + 1);
  if (close == std::string_view::npos) {
    failedTo = s.size();
    return std::string_view::npos;
  }
  failedTo = close;
  if (close + 1 >= s.size() || s[close + 1] != '(' || (nonEmptyText && close == start + 1)) {
    return std::string_view::npos;
  }
  const size_t paren = s.find(')', close + 2);
  if (paren == std::string_view::npos) {
    failedTo = s.size();
    return std::string_view::npos;
  }
  textEnd = close;
  return paren + 1;
}

// Replaces every Markdown picture "![alt](src)" with "[Image: alt]".
std::string FlattenPictures(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    size_t textEnd = 0;
    size_t failedTo = 0;
    if (s[i] == '!' && i + 1 < s.size() && s[i + 1] == '[') {
      const size_t end = MatchBracketParen(s, i + 1, false, textEnd, failedTo);
      if (end != std::string_view::npos) {
        out += "[Image: ";
        out += s.substr(i + 2, textEnd - i - 2);
        out += ']';
        i = end;
        continue;
      }
      // Every start before `failedTo` would fail the same way.
      out += s.substr(i, failedTo - i);
      i = failedTo;
      continue;
    }
    out += s[i++];
  }
  return out;
}

// Whether a link's text already says where it goes: "www.example.org" for
// "http://www.example.org", an address for its "mailto:" target.
bool IsOwnTarget(std::string_view linkText, std::string_view target) {
  for (std::string_view scheme : {"", "http://", "https://", "mailto:"}) {
    if (target.size() == scheme.size() + linkText.size() && target.starts_with(scheme) && target.ends_with(linkText))
      return true;
  }
  return false;
}

// Replaces every Markdown link "[text](target)" with non-empty text by
// "text (target)", or by its text alone when that is its target.
std::string FlattenLinks(std::string_view s) {
  std::string out;
  out.reserve(s.size() + 16);
  size_t i = 0;
  while (i < s.size()) {
    size_t textEnd = 0;
    size_t failedTo = 0;
    if (s[i] == '[') {
      const size_t end = MatchBracketParen(s, i, true, textEnd, failedTo);
      if (end != std::string_view::npos) {
        const auto linkText = s.substr(i + 1, textEnd - i - 1);
        const auto target = s.substr(textEnd + 2, end - textEnd - 3);
        out += linkText;
        if (!IsOwnTarget(linkText, target)) {
          out += " (";
          out += target;
          out += ')';
        }
        i = end;
        continue;
      }
      // Every start before `failedTo` would fail the same way.
      out += s.substr(i, failedTo - i);
      i = failedTo;
      continue;
    }
    out += s[i++];
  }
  return out;
}

// Removes every occurrence of `mark`, scanning left to right; text formed by
// a removal is not looked at again by this pass.
std::string RemoveAll(std::string_view s, std::string_view mark) {
  std::string out;
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    if (s.compare(i, mark.size(), mark) == 0) {
      i += mark.size();
    } else {
      out += s[i++];
    }
  }
  return out;
}

bool IsTitleAbbreviation(std::string_view w) {
  static constexpr std::array<std::string_view, 15> kAbbreviations = {
      "mr", "mrs", "ms", "dr", "st", "jr", "sr", "vs", "mt", "prof", "gen", "capt", "col", "lt", "sgt"};
  for (std::string_view a : kAbbreviations) {
    if (w == a) return true;
  }
  return false;
}

bool IsHexDigit(char16_t c) { return IsAsciiDigit(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'); }

// "&name;", "&#digits;" or "&#xhex;" at the start of the text.
bool StartsWithReference(std::u16string_view s) {
  size_t i = 1;
  const bool numeric = i < s.size() && s[i] == u'#';
  const bool hex = numeric && i + 1 < s.size() && (s[i + 1] == u'x' || s[i + 1] == u'X');
  i += numeric ? (hex ? 2 : 1) : 0;
  const size_t start = i;
  if (!numeric && (i >= s.size() || !IsAsciiLetter(s[i]))) return false;
  while (i < s.size() && (hex ? IsHexDigit(s[i]) : IsAsciiDigit(s[i]) || (!numeric && IsAsciiLetter(s[i])))) ++i;
  return i > start && i < s.size() && s[i] == u';';
}

// "<name" or "</name" at the start of the text, other than the cell break.
bool StartsWithTag(std::u16string_view s) {
  if (s.starts_with(u"<br>")) return false;
  const size_t name = s.size() > 1 && s[1] == u'/' ? 2 : 1;
  return name < s.size() && IsAsciiLetter(s[name]);
}

void AppendEscapedLine(std::u16string_view line, std::u16string& out) {
  for (size_t i = 0; i < line.size();) {
    const char16_t c = line[i];
    size_t end = i + 1;
    if (c == u'\\') {
      end = std::min(i + 2, line.size());
    } else if (c == u'`') {
      const size_t run = detail::InlineRunLength(line, i);
      const size_t close = detail::FindClosingBackticks(line, i + run, run);
      end = close == std::u16string_view::npos ? i + run : close + run;
    } else if ((c == u'&' && StartsWithReference(line.substr(i))) || (c == u'<' && StartsWithTag(line.substr(i)))) {
      out += u'\\';
    }
    out.append(line.substr(i, end - i));
    i = end;
  }
}

}  // namespace

std::string XmlEscape(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 16);
  for (char c : text) {
    switch (c) {
      case '"': out += "&quot;"; break;
      case '&': out += "&amp;"; break;
      case '\'': out += "&apos;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      default:
        if (static_cast<unsigned char>(c) < 32 && c != '\t' && c != '\n' && c != '\r') break;
        out += c;
    }
  }
  return out;
}

std::string TrimAsciiSpace(std::string_view text) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && IsAsciiSpace(text[begin])) ++begin;
  while (end > begin && IsAsciiSpace(text[end - 1])) --end;
  return std::string(text.substr(begin, end - begin));
}

bool IsBlank(std::string_view text) {
  for (char c : text) {
    if (!IsAsciiSpace(c)) return false;
  }
  return true;
}

std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  // Most texts hold no carriage return; their line feeds are found by the
  // library's byte search.
  const bool returns = text.find('\r') != std::string_view::npos;
  size_t start = 0;
  for (;;) {
    const size_t end = returns ? text.find_first_of("\r\n", start) : text.find('\n', start);
    if (end == std::string_view::npos) break;
    lines.emplace_back(text.substr(start, end - start));
    start = text.compare(end, 2, "\r\n") == 0 ? end + 2 : end + 1;
  }
  lines.emplace_back(text.substr(start));
  return lines;
}

std::string TableCellLines(std::string_view cell) {
  std::string out;
  for (size_t at = cell.find(kTableCellBreak); at != std::string_view::npos; at = cell.find(kTableCellBreak)) {
    out.append(cell.substr(0, at)).push_back('\n');
    cell.remove_prefix(at + kTableCellBreak.size());
  }
  return out.append(cell);
}

std::string CollapseWhitespace(std::string_view text) {
  // Most lines already have one blank between words and none at the ends:
  // they are copied whole.
  bool collapsed = text.empty() || (text.front() != ' ' && text.back() != ' ');
  for (size_t i = 0; collapsed && i < text.size(); ++i)
    collapsed = text[i] == ' ' ? text[i + 1] != ' ' : !IsAsciiSpace(text[i]);
  if (collapsed) return std::string(text);
  std::string out;
  out.reserve(text.size());
  // Word by word: a word is appended whole, with one blank before it when
  // one came before.
  size_t at = 0;
  for (;;) {
    while (at < text.size() && IsAsciiSpace(text[at])) ++at;
    if (at == text.size()) break;
    const size_t start = at;
    while (at < text.size() && !IsAsciiSpace(text[at])) ++at;
    if (!out.empty()) out += ' ';
    out.append(text.substr(start, at - start));
  }
  return out;
}

std::string FlattenMarkdownLinks(std::string_view text) {
  // Most paragraphs hold no link or picture: only their spaces change. An
  // entity is text the book holds as written, never decoded here.
  if (text.find('[') == std::string_view::npos) return CollapseWhitespace(text);
  return CollapseWhitespace(FlattenLinks(FlattenPictures(text)));
}

std::string StripMarkdownInline(std::string_view text) {
  std::string s = FlattenMarkdownLinks(text);
  for (std::string_view mark : {"**", "__", "~~", "*", "_", "`"}) s = RemoveAll(s, mark);
  return CollapseWhitespace(s);
}

std::u16string EscapeMarkupForMarkdown(std::u16string_view text) {
  std::u16string out;
  out.reserve(text.size());
  bool fenced = false;
  for (size_t start = 0;;) {
    const size_t feed = text.find(u'\n', start);
    const std::u16string_view line = text.substr(start, feed == std::u16string_view::npos ? feed : feed - start);
    const size_t indent = std::min(line.find_first_not_of(u" \t"), line.size());
    const bool fence = line.substr(indent).starts_with(u"```");
    if (fenced || fence) out.append(line);
    else AppendEscapedLine(line, out);
    fenced = fenced != fence;
    if (feed == std::u16string_view::npos) return out;
    out += u'\n';
    start = feed + 1;
  }
}

bool HasWordCharacter(std::string_view text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80 || IsAsciiLetter(c) || IsAsciiDigit(c)) return true;
  }
  return false;
}

std::u16string NormalizeSpaceCharacters(std::u16string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (char16_t c : text) {
    if (c == 0x00AD || (c >= 0x200B && c <= 0x200D) || c == 0xFEFF) continue;
    if (c == 0x00A0 || (c >= 0x2000 && c <= 0x200A) || c == 0x202F || c == 0x205F) c = u' ';
    out += c;
  }
  return out;
}

size_t TrailingCloserLength(std::string_view word) {
  if (word.empty()) return 0;
  const char last = word.back();
  if (last == '"' || last == '\'' || last == ')' || last == ']' || last == '}') return 1;
  if (word.size() >= 3 && word.substr(word.size() - 3) == "\xE2\x80\x99") return 3;
  if (word.size() >= 3 && word.substr(word.size() - 3) == "\xE2\x80\x9D") return 3;
  return 0;
}

bool EndsSentence(std::string word) {
  for (size_t n = TrailingCloserLength(word); n > 0; n = TrailingCloserLength(word)) {
    word.resize(word.size() - n);
  }
  if (word.empty()) return false;
  const char last = word.back();
  if (last == '!' || last == '?') return true;
  if (last != '.') return false;
  if (word.size() >= 2 && word[word.size() - 2] == '.') return false;  // an ellipsis
  word.pop_back();
  for (char& c : word) c = AsciiLower(c);
  if (word.size() == 1 && IsAsciiLetter(word[0])) return false;  // an initial
  return !IsTitleAbbreviation(word);
}

size_t LeadInLength(std::string_view text, int32_t wordLimit) {
  int32_t words = 0;
  size_t lastEnd = 0;
  size_t i = 0;
  while (true) {
    while (i < text.size() && IsAsciiSpace(text[i])) ++i;
    if (i == text.size()) return lastEnd;
    const size_t start = i;
    while (i < text.size() && !IsAsciiSpace(text[i])) ++i;
    lastEnd = i;
    ++words;
    if (words >= wordLimit || i == text.size() ||
        EndsSentence(std::string(text.substr(start, i - start)))) {
      return i;
    }
  }
}

std::u16string TrimLineWhitespace(std::u16string_view text) {
  auto isLineSpace = [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; };
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && isLineSpace(text[begin])) ++begin;
  while (end > begin && isLineSpace(text[end - 1])) --end;
  return std::u16string(text.substr(begin, end - begin));
}

std::string NarrowUtf8(std::u16string_view text) { return platform::Utf16ToUtf8(text); }

std::u16string WidenUtf8(std::string_view text) { return platform::Utf8ToUtf16(text); }

}  // namespace text
