// The most a word processor takes of the numbers a DOCX file holds, and
// rounding into those limits, so that no size, length or extent the writer
// makes wraps or passes what Word can open.
#pragma once

#include <cstdint>
#include <string>

namespace formats::detail {

// 1638 pt, the largest font size Word sets, in half-points.
inline constexpr int32_t kMostHalfPoints = 3276;
// 1584 pt (22 inches) in twips: the most Word takes for paragraph spacing,
// an indent or letter spacing.
inline constexpr int32_t kMostTwips = 31680;
// The widest border line, in eighths of a point (12 pt), and the thinnest.
inline constexpr int32_t kMostBorderEighths = 96, kLeastBorderEighths = 2;
// The largest drawing extent, in EMU.
inline constexpr int64_t kMostEmu = 27273042316900;

// `value` rounded to the nearest integer, halves away from zero, and held
// within [low, high]; a NaN gives 0 held within them.
int32_t RoundWithin(double value, int32_t low, int32_t high);

// "<w:sz .../><w:szCs .../>" for a size in half-points, held within 1 to
// kMostHalfPoints.
std::string SizeXml(int32_t halfPoints);

}  // namespace formats::detail
