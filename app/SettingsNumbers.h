// Numbers typed into the settings forms.
#pragma once

#include <cstdint>
#include <string_view>

namespace app {

// Reads an unsigned 32-bit decimal number after optional leading white space
// and an optional sign, as the C library's unsigned conversion does:
// trailing characters after the digits are ignored, a leading "-" negates
// the number modulo 2^32 (so "-1" is a huge number), and a number too long
// for 32 bits reads as the largest one. Without a digit the result is
// `fallback`; otherwise the smaller of the number and `maximum`.
uint32_t ParseUnsignedAtMost(std::u16string_view text, uint32_t fallback, uint32_t maximum);

}  // namespace app
