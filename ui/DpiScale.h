// Scaling of pixel constants written at 96 dpi to the screen's resolution.
#pragma once

#include <cstdint>

namespace ui {

// a × b ÷ c with a 64-bit intermediate, rounded to nearest (halves away from
// zero); -1 when c is 0 or the result does not fit 32 bits.
std::int32_t MulDiv(std::int32_t a, std::int32_t b, std::int32_t c);

// value × dpi ÷ 96 with dpi read from the platform DPI source on every call.
int ScaleForDpi(int value);
// The same at a given dpi (button strips read their dpi once).
int ScaleAtDpi(int value, int dpi);

}  // namespace ui
