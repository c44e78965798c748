// Numbers typed into the settings forms.
#pragma once

#include <cstdint>
#include <string_view>

namespace app {

// Reads an unsigned decimal number after optional leading white space and an
// optional "+"; trailing characters after the digits are ignored. Without a
// digit, or with a leading "-", the result is `fallback`; a number above
// `maximum` (however long) gives `maximum`.
uint32_t ParseUnsignedAtMost(std::u16string_view text, uint32_t fallback, uint32_t maximum);

}  // namespace app
