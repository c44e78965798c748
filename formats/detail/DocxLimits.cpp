// Rounding into the limits of a DOCX file.
#include "formats/detail/DocxLimits.h"

#include <algorithm>
#include <cmath>

#include "formats/detail/ExportXml.h"

namespace formats::detail {

int32_t RoundWithin(double value, int32_t low, int32_t high) {
  if (std::isnan(value)) value = 0;
  // Held first, in doubles, so that rounding never leaves the 32-bit range.
  return static_cast<int32_t>(std::round(std::clamp(value, double(low), double(high))));
}

std::string SizeXml(int32_t halfPoints) {
  const std::string size = Decimal(std::clamp(halfPoints, 1, kMostHalfPoints));
  return "<w:sz w:val=\"" + size + "\"/><w:szCs w:val=\"" + size + "\"/>";
}

}  // namespace formats::detail
