// Text forms and block hashes of the exchange file.
#include "exchange/TextForms.h"

#include "platform/Numbers.h"

namespace exchange {
namespace {

// Drops spaces and tabs from the end of `text`; returns how many went.
size_t TrimTrailingSpacesAndTabs(std::u16string& text) {
  size_t removed = 0;
  while (!text.empty() && IsSpaceOrTab(text.back())) {
    text.pop_back();
    ++removed;
  }
  return removed;
}

// Appends `line` with its leading and trailing spaces and tabs dropped and
// inner runs of them made one space.
void AppendCollapsedSpaces(std::u16string& out, std::u16string_view line) {
  bool wrote = false;
  bool pendingSpace = false;
  for (const char16_t c : line) {
    if (IsSpaceOrTab(c)) {
      // Blanks before the first written character leave this false, and blanks at the end set it
      // with nothing after them to write the space. So " a \t b " becomes "a b".
      pendingSpace = wrote;
      continue;
    }
    if (pendingSpace) out.push_back(u' ');
    pendingSpace = false;
    out.push_back(c);
    wrote = true;
  }
}

bool IsSpacesAndTabs(std::u16string_view line) {
  for (const char16_t c : line) {
    if (!IsSpaceOrTab(c)) return false;
  }
  return true;
}

// A template so that views and owned strings share one join. `last` may lie past the end of
// `lines`: the loop stops at whichever comes first.
template <typename Line>
std::u16string JoinLineRange(const std::vector<Line>& lines, size_t first, size_t last) {
  std::u16string out;
  for (size_t i = first; i < last && i < lines.size(); ++i) {
    if (i > first) out.push_back(u'\n');
    out += lines[i];
  }
  return out;
}

int HexValue(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

}  // namespace

// U+00A0 and the other Unicode spaces count as text.
bool IsWhitespace(char16_t c) { return c == u' ' || (c >= 0x09 && c <= 0x0D); }

bool IsSpaceOrTab(char16_t c) { return c == u' ' || c == u'\t'; }

bool IsBlankLine(std::u16string_view line) {
  for (const char16_t c : line) {
    if (!IsWhitespace(c)) return false;
  }
  return true;
}

// For a text of whitespace only, `begin` runs up to `end`, the second loop does not start, and the
// view is empty.
std::u16string_view TrimWhitespaceView(std::u16string_view text) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && IsWhitespace(text[begin])) ++begin;
  while (end > begin && IsWhitespace(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

std::u16string TrimWhitespace(std::u16string_view text) { return std::u16string(TrimWhitespaceView(text)); }

std::u16string LowerAscii(std::u16string_view text) {
  std::u16string out(text);
  for (char16_t& c : out) {
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  }
  return out;
}

std::vector<std::u16string_view> SplitLineViews(std::u16string_view text) {
  std::vector<std::u16string_view> lines;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != u'\n' && text[i] != u'\r') continue;
    lines.emplace_back(text.substr(start, i - start));
    // Steps over the LF of a CRLF so that the pair makes one cut; otherwise "a\r\nb" would gain an
    // empty line between its two.
    if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
    start = i + 1;
  }
  // Added even when nothing is left, so callers get at least one line: "a\n" gives "a" and "".
  lines.emplace_back(text.substr(start));
  return lines;
}

std::vector<std::u16string> SplitLinesWide(std::u16string_view text) {
  const auto lines = SplitLineViews(text);
  return std::vector<std::u16string>(lines.begin(), lines.end());
}

std::u16string JoinLines(const std::vector<std::u16string>& lines, size_t first, size_t last) {
  return JoinLineRange(lines, first, last);
}

std::u16string DecimalString(uint64_t value) {
  const std::string digits = platform::FormatUnsigned(value);
  return std::u16string(digits.begin(), digits.end());
}

bool ParseHex64(std::u16string_view text, uint64_t& output) {
  const std::u16string trimmed = TrimWhitespace(text);
  // Sixteen digits fill the 64 bits exactly; one more would shift the first digit out unnoticed.
  if (trimmed.empty() || trimmed.size() > 16) return false;
  uint64_t value = 0;
  for (const char16_t c : trimmed) {
    const int digit = HexValue(c);
    if (digit < 0) return false;
    value = (value << 4) | static_cast<uint64_t>(digit);
  }
  // Written only once every digit has passed, so a failed parse leaves the caller's value as it
  // was.
  output = value;
  return true;
}

std::u16string HashToHex(uint64_t value) {
  static constexpr char16_t kDigits[] = u"0123456789abcdef";
  std::u16string out(16, u'0');
  // Fills from the lowest digit backwards through all 16 places, so small values keep their
  // leading zeros.
  for (int i = 15; i >= 0; --i) {
    out[static_cast<size_t>(i)] = kDigits[value & 0xF];
    value >>= 4;
  }
  return out;
}

std::u16string TrimBlockText(std::u16string_view text) {
  const auto lines = SplitLineViews(text);
  size_t first = 0;
  size_t last = lines.size();
  while (first < last && IsBlankLine(lines[first])) ++first;
  while (last > first && IsBlankLine(lines[last - 1])) --last;
  std::u16string out = JoinLineRange(lines, first, last);
  // Touches only the end of the last line; the first line's indentation and blanks at inner line
  // ends stay, which ExactBlockText needs to find hard breaks.
  TrimTrailingSpacesAndTabs(out);
  return out;
}

std::u16string NormalizeBlockText(std::u16string_view text) {
  std::u16string out;
  out.reserve(text.size());
  bool gap = false;  // an empty line since the last non-empty one
  for (const auto line : SplitLineViews(text)) {
    // Narrower than IsBlankLine: a line holding only a form feed is text here, though
    // TrimBlockText takes it as blank.
    if (IsSpacesAndTabs(line)) {
      gap = true;
      continue;
    }
    // The separator goes in front of the next text line, so blank lines at either end leave no
    // trace. "a\nb\n\n\nc" becomes "a b\n\nc".
    if (!out.empty()) out += gap ? u"\n\n" : u" ";
    AppendCollapsedSpaces(out, line);
    gap = false;
  }
  return out;
}

std::u16string ExactBlockText(std::u16string_view text) {
  std::u16string out;
  out.reserve(text.size());
  bool haveLine = false;
  bool previousBlank = false;
  // The lines must own their text: the trimmed string is a temporary that views would outlive, and
  // the loop also shortens each line in place.
  for (auto& line : SplitLinesWide(TrimBlockText(text))) {
    const bool blank = IsBlankLine(line);
    if (blank) {
      // Adds one LF, and the next text line adds its own: "a\n\n\nb" becomes "a\n\nb". An empty
      // text has a single blank line and no earlier one, so it stays empty.
      if (haveLine && !previousBlank) out.push_back(u'\n');  // the one empty line of a run
    } else {
      const size_t removed = TrimTrailingSpacesAndTabs(line);
      if (haveLine) out.push_back(u'\n');
      out += line;
      // "a" with three trailing spaces keeps two, with one it keeps none. The last line never gets
      // a break, since TrimBlockText has already stripped its end.
      if (removed >= 2) out += u"  ";
      haveLine = true;
    }
    previousBlank = blank;
  }
  return out;
}

uint64_t Fnv1a64(std::u16string_view text) {
  uint64_t hash = 0xcbf29ce484222325ULL;
  for (const char16_t unit : text) {
    // Low byte first, then high, taken by arithmetic, so the hash is the same whatever the
    // machine's byte order. Swapping the two steps would change the hashes and break matches with
    // recorded ones.
    hash = (hash ^ (unit & 0xFFu)) * 0x100000001b3ULL;
    hash = (hash ^ (unit >> 8)) * 0x100000001b3ULL;
  }
  return hash;
}

// "a\nb" and "a b" hash alike here but differ in ExactTextHash, which keeps line ends.
uint64_t NormalizedTextHash(std::u16string_view text) { return Fnv1a64(NormalizeBlockText(text)); }

uint64_t ExactTextHash(std::u16string_view text) { return Fnv1a64(ExactBlockText(text)); }

}  // namespace exchange
