// A house style written on one line: a built-in style id followed by
// ";"-separated settings in the form of the house-style file, as a
// diagnostic switch passes it.
#pragma once

#include <string_view>

#include "model/BookData.h"

namespace typeset {

// Splits `spec` at every ';' and trims each item of spaces and tabs. The
// first item is a built-in style id, or empty for "prose.standard"; every
// further non-empty item is key=value (both trimmed) with a key and value as
// a style file accepts them (not "name"), applied over that style. The id
// stays the built-in one. Returns true and replaces `style` only when every
// item is good; otherwise false with `style` untouched.
bool ParseHouseStyleSpec(std::string_view spec, HouseStyle& style);

}  // namespace typeset
