// The part-of-speech tag table: Penn Treebank tags with the numeric codes that
// synonym dictionaries use for their entry kinds, and the parsing of a tag
// into its code. Immutable; safe on any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace language {

struct PosTagRow {
  std::string_view name;
  int32_t code;
  std::string_view description;
};

// The 45 rows, in table order.
const std::vector<PosTagRow>& PosTagTable();

// Understands a tag name (any case) or a decimal code from 0 to 999. `code`
// and `canonical` get the table's code and name; a number the table lacks
// keeps its digits as the name, and 0 an empty name. False, with both left
// as they are, for anything else.
bool ParseTagCode(std::string_view tag, int32_t& code, std::string& canonical);

}  // namespace language
