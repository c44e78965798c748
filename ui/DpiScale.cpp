// Pixel scaling through the platform DPI source.
#include "ui/DpiScale.h"

#include <cstdlib>
#include <limits>

#include "platform/Dpi.h"

namespace ui {

std::int32_t MulDiv(std::int32_t a, std::int32_t b, std::int32_t c) {
  if (c == 0) return -1;
  const std::int64_t product = static_cast<std::int64_t>(a) * b;
  const bool negative = (product < 0) != (c < 0);
  // Rounding works on magnitudes, so adding half the divisor moves halves away from zero for both
  // signs. For 3 at 120 dpi: (360 + 48) / 96 = 4.
  const std::uint64_t magnitude = static_cast<std::uint64_t>(std::llabs(product));
  const std::uint64_t divisor = static_cast<std::uint64_t>(std::llabs(static_cast<std::int64_t>(c)));
  const std::uint64_t quotient = (magnitude + divisor / 2) / divisor;
  // The limit applies to the magnitude, so a result of exactly -2^31 also gives -1.
  if (quotient > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) return -1;
  const auto result = static_cast<std::int32_t>(quotient);
  return negative ? -result : result;
}

int ScaleAtDpi(int value, int dpi) { return MulDiv(value, dpi, 96); }

int ScaleForDpi(int value) { return ScaleAtDpi(value, platform::CurrentDpi()); }

}  // namespace ui
