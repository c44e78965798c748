// The exchange file's marker lines: lexing a line into a marker with its
// attributes, the label escape, and the words for block types and styles.
//
// Every function is pure, never fails and may run on any thread. Text is
// UTF-16; whitespace is U+0020 and U+0009 to U+000D.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace exchange {

// The file's own numbering of block kinds (the document numbers pictures 4
// and notes 5).
enum ExchangeType : uint32_t {
  kExchangeText = 0,
  kExchangeSummary = 1,
  kExchangeLore = 2,
  kExchangeOutline = 3,
  kExchangeNotes = 4,
  kExchangeImage = 5,
};

// The exchange type of a document block kind; unknown kinds give text.
uint32_t ExchangeTypeOfBlockKind(uint32_t blockKind);
// "text", "summary", "lore", "outline", "notes", "image"; "text" for others.
std::u16string TypeWord(uint32_t type);
// "h1", "h2", "h3"; "p" for any other style.
std::u16string StyleWord(uint32_t style);
// Words compared after A-Z become a-z; false for any other word.
bool ParseExchangeType(std::u16string_view word, uint32_t& output);
bool ParseExchangeStyle(std::u16string_view word, uint32_t& output);

// Percent-escapes '%', controls U+0000 to U+001F, '"', '-', '<' and '>' as
// two upper-case hex digits, so a value never holds a quote, a line end or a
// comment delimiter.
std::u16string EscapeLabel(std::u16string_view text);
// The reverse; false (output unspecified) when a '%' is not followed by two
// hex digits.
bool UnescapeLabel(std::u16string_view text, std::u16string& output);

struct ExchangeAttribute {
  std::u16string name;   // lower-cased
  std::u16string value;  // as written, quotes removed
  friend bool operator==(const ExchangeAttribute&, const ExchangeAttribute&) = default;
};

// One line lexed as a marker.
struct ExchangeMarker {
  bool isMarker = false;      // the line claims to be a marker (possibly broken)
  bool attributesOk = false;  // read without error
  std::u16string keyword;     // lower-cased first word, e.g. "quillfern:block"
  std::vector<ExchangeAttribute> attributes;  // in the order written
  std::u16string trailing;    // trimmed text after "-->"
  std::u16string error;       // why the marker could not be read
};

// The line trimmed, then stripped of backticks in matching pairs around it:
// a view into `line`.
std::u16string_view UnwrapBackticks(std::u16string_view line);
// A comment "<!-- quillfern:... -->" (possibly in backticks) is a marker; so
// is an unclosed comment that mentions "quillfern:" and a bare line starting
// "quillfern:b", both with an error. Other comments are no markers.
ExchangeMarker ParseExchangeMarker(std::u16string_view line);
// name, name=value or name="value" separated by whitespace; appends to
// `attributes`. False with `error` set for an unterminated quote or a name
// given twice.
bool ParseMarkerAttributes(std::u16string_view text, std::vector<ExchangeAttribute>& attributes,
                           std::u16string& error);

// The value of the first attribute named `name`, or null.
const ExchangeAttribute* FindAttribute(const ExchangeMarker& marker, std::u16string_view name);

}  // namespace exchange
