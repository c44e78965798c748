// Lookup in the generated table of HTML's named character references.
#include "formats/detail/HtmlEntities.h"

#include <algorithm>
#include <iterator>

namespace formats::detail {

std::string_view HtmlEntityText(std::string_view name) {
  const auto* end = std::end(kHtmlEntities);
  const auto* found = std::lower_bound(std::begin(kHtmlEntities), end, name,
                                       [](const HtmlEntity& entity, std::string_view key) { return std::string_view(entity.name) < key; });
  if (found == end || std::string_view(found->name) != name) return {};
  return found->text;
}

}  // namespace formats::detail
