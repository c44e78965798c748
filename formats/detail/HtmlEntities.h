// The named character references of HTML ("&eacute;"), as the WHATWG table
// lists them; the table is generated at build time (tools/make_html_entities.py).
#pragma once

#include <cstddef>
#include <string_view>

namespace formats::detail {

struct HtmlEntity {
  const char* name;  // without "&" and ";"
  const char* text;  // UTF-8, one or two characters
};

inline constexpr size_t kHtmlEntityCount = 2125;
inline constexpr size_t kLongestHtmlEntityName = 31;  // "CounterClockwiseContourIntegral"
// Sorted by name, byte by byte.
extern const HtmlEntity kHtmlEntities[kHtmlEntityCount];

// The text of the reference named `name` (case matters), or empty when HTML
// has no such name.
std::string_view HtmlEntityText(std::string_view name);

}  // namespace formats::detail
