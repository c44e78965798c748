// Marker lexing, label escape and type and style words of the exchange file.
#include "exchange/ExchangeMarker.h"

#include <algorithm>
#include <unordered_set>

#include "exchange/TextForms.h"

namespace exchange {
namespace {

// Indexed by ExchangeType value, so the order must follow the enum: TypeWord reads it by index and
// ParseExchangeType returns the index. Entry 0 is also TypeWord's fallback.
constexpr std::u16string_view kTypeWords[] = {u"text", u"summary", u"lore", u"outline", u"notes", u"image"};

int HexDigit(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

// Whatever is listed here must stay at or below U+00FF, because EscapeLabel writes two hex digits
// and would lose the higher bits.
bool NeedsEscape(char16_t c) { return c < 0x20 || c == u'%' || c == u'"' || c == u'-' || c == u'<' || c == u'>'; }

}  // namespace

uint32_t ExchangeTypeOfBlockKind(uint32_t blockKind) {
  switch (blockKind) {
    case 1: return kExchangeSummary;
    case 2: return kExchangeLore;
    case 3: return kExchangeOutline;
    // Kinds 4 and 5 change places here, so a plain cast would turn pictures into notes.
    case 4: return kExchangeImage;
    case 5: return kExchangeNotes;
    default: return kExchangeText;
  }
}

std::u16string TypeWord(uint32_t type) {
  return std::u16string(type < std::size(kTypeWords) ? kTypeWords[type] : kTypeWords[0]);
}

std::u16string StyleWord(uint32_t style) {
  switch (style) {
    case 1: return u"h1";
    case 2: return u"h2";
    case 3: return u"h3";
    default: return u"p";
  }
}

// `output` is written only on a match; on false the caller's value stands.
bool ParseExchangeType(std::u16string_view word, uint32_t& output) {
  const std::u16string low = LowerAscii(word);
  for (uint32_t type = 0; type < std::size(kTypeWords); ++type) {
    if (low == kTypeWords[type]) {
      output = type;
      return true;
    }
  }
  return false;
}

bool ParseExchangeStyle(std::u16string_view word, uint32_t& output) {
  const std::u16string low = LowerAscii(word);
  if (low == u"p" || low == u"paragraph") output = 0;
  else if (low == u"h1") output = 1;
  else if (low == u"h2") output = 2;
  else if (low == u"h3") output = 3;
  else return false;
  return true;
}

std::u16string EscapeLabel(std::u16string_view text) {
  static constexpr char16_t kHex[] = u"0123456789ABCDEF";
  std::u16string out;
  out.reserve(text.size());
  for (const char16_t c : text) {
    if (NeedsEscape(c)) {
      out.push_back(u'%');
      // High half first: '-' is 0x2D, so 2 and D give "%2D".
      out.push_back(kHex[(c >> 4) & 0xF]);
      out.push_back(kHex[c & 0xF]);
    } else {
      out.push_back(c);
    }
  }
  return out;
}

bool UnescapeLabel(std::u16string_view text, std::u16string& output) {
  output.clear();
  output.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != u'%') {
      output.push_back(text[i]);
      continue;
    }
    // Both digits must lie inside the text: "%2D" passes with i = 0 and size 3, while "%2" fails.
    if (i + 2 >= text.size()) return false;
    const int high = HexDigit(text[i + 1]);
    const int low = HexDigit(text[i + 2]);
    if (high < 0 || low < 0) return false;
    output.push_back(static_cast<char16_t>(high * 16 + low));
    // With the loop's own step this passes the whole escape, so a decoded '%' is not read again:
    // "%2541" gives "%41".
    i += 2;
  }
  return true;
}

std::u16string_view UnwrapBackticks(std::u16string_view line) {
  // Narrowing a view keeps a line of many backticks linear.
  auto trim = [](std::u16string_view& view) {
    while (!view.empty() && IsWhitespace(view.front())) view.remove_prefix(1);
    while (!view.empty() && IsWhitespace(view.back())) view.remove_suffix(1);
  };
  trim(line);
  // The size test keeps a lone backtick from counting as both opener and closer. Blanks are
  // trimmed again after each pair, so "` `x` `" comes down to "x".
  while (line.size() > 1 && line.front() == u'`' && line.back() == u'`') {
    line = line.substr(1, line.size() - 2);
    trim(line);
  }
  return line;
}

// The early returns that set an error leave attributesOk false, which Reader::Marker turns into a
// fatal error. A result with isMarker false is ordinary text to the reader.
ExchangeMarker ParseExchangeMarker(std::u16string_view line) {
  // Read in place, with no lower-case copy of the line: a line of an
  // imported text may be megabytes long.
  ExchangeMarker marker;
  const std::u16string_view s = UnwrapBackticks(line);
  if (s.starts_with(u"<!--")) {
    // The search starts behind the opening, so its dashes can't serve as the close: "<!-->" counts
    // as unclosed.
    const size_t close = s.find(u"-->", 4);
    if (close == std::u16string::npos) {
      constexpr std::u16string_view kPrefix = u"quillfern:";
      const auto sameLetter = [](char16_t c, char16_t lower) {
        return (c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c) == lower;
      };
      // An unclosed comment may hold the prefix anywhere, in any letter case. Without this error a
      // marker that lost its "-->" would pass as text of the block before it.
      if (std::search(s.begin(), s.end(), kPrefix.begin(), kPrefix.end(), sameLetter) != s.end()) {
        marker.isMarker = true;
        marker.error = u"comment is not closed";
      }
      return marker;
    }
    const std::u16string body = TrimWhitespace(s.substr(4, close - 4));
    // Ten units are the length of the prefix. A closed comment must begin with it, so one that
    // merely mentions it further on stays ordinary text.
    if (LowerAscii(std::u16string_view(body).substr(0, 10)) != u"quillfern:") return marker;
    marker.isMarker = true;
    // Reader::BeginEntry makes this the first line of the block's text.
    marker.trailing = TrimWhitespace(s.substr(close + 3));
    size_t end = 0;
    while (end < body.size() && !IsWhitespace(body[end])) ++end;
    marker.keyword = LowerAscii(std::u16string_view(body).substr(0, end));
    marker.attributesOk = ParseMarkerAttributes(std::u16string_view(body).substr(end), marker.attributes, marker.error);
    return marker;
  }
  // Catches a block marker whose "<!--" was lost, such as "quillfern:block id=3", before it is
  // taken for text.
  if (LowerAscii(s.substr(0, 11)) == u"quillfern:b") {
    marker.isMarker = true;
    marker.error = u"marker is missing its comment wrapper";
  }
  return marker;
}

bool ParseMarkerAttributes(std::u16string_view text, std::vector<ExchangeAttribute>& attributes,
                           std::u16string& error) {
  size_t pos = 0;
  const size_t n = text.size();
  std::unordered_set<std::u16string> names;
  // Names already in the list count too, since the function appends to what the caller passes.
  for (const auto& attribute : attributes) names.insert(attribute.name);
  while (true) {
    while (pos < n && IsWhitespace(text[pos])) ++pos;
    if (pos >= n) return true;
    const size_t nameStart = pos;
    while (pos < n && !IsWhitespace(text[pos]) && text[pos] != u'=') ++pos;
    // Without this step `pos` would stay on the "=" and the loop would not end. Blanks around "="
    // split it: "id = 3" gives the names "id" and "3", both with empty values.
    if (pos == nameStart) {  // standing at a stray "="
      ++pos;
      continue;
    }
    ExchangeAttribute attribute;
    attribute.name = LowerAscii(text.substr(nameStart, pos - nameStart));
    // A name without "=" keeps an empty value, which is how a bare "new" is read.
    if (pos < n && text[pos] == u'=') {
      ++pos;
      if (pos < n && text[pos] == u'"') {
        const size_t close = text.find(u'"', pos + 1);
        if (close == std::u16string_view::npos) {
          error = u"unterminated quoted value";
          return false;
        }
        attribute.value = std::u16string(text.substr(pos + 1, close - pos - 1));
        pos = close + 1;
      } else {
        const size_t valueStart = pos;
        while (pos < n && !IsWhitespace(text[pos])) ++pos;
        attribute.value = std::u16string(text.substr(valueStart, pos - valueStart));
      }
    }
    // A set, not a scan of the list: a line may carry any number of names.
    if (!names.insert(attribute.name).second) {
      error = u"attribute '" + attribute.name + u"' appears twice";
      return false;
    }
    attributes.push_back(std::move(attribute));
  }
}

// `name` must be lower-case, as the stored names are. The pointer leads into the marker's own
// list, so it holds only while the marker lives and the list is unchanged.
const ExchangeAttribute* FindAttribute(const ExchangeMarker& marker, std::u16string_view name) {
  for (const auto& attribute : marker.attributes) {
    if (attribute.name == name) return &attribute;
  }
  return nullptr;
}

}  // namespace exchange
