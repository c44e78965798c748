// Locale-free number formatting and parsing for everything written to files,
// styles, PDFs, JSON and the wire. Never use printf, strtod or streams for
// these: the user's locale may write "2,5". Every std::to_chars of the
// program goes through WriteChars or the Format functions here, which check
// its result.
#pragma once

#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

namespace platform {

[[noreturn]] void ThrowNoRoomForNumber();

// std::to_chars of `value` (with its format arguments, if any) into
// [first, last); returns the end of the text written. A text that does not
// fit throws std::length_error, so a buffer too small never passes on a cut
// number or bytes that were never written.
template <typename Value, typename... Format>
char* WriteChars(char* first, char* last, Value value, Format... format) {
  const auto [end, error] = std::to_chars(first, last, value, format...);
  if (error != std::errc()) ThrowNoRoomForNumber();
  return end;
}

// The most digits the fixed and general forms below take after the point
// (or in all): every digit a double can have. More throws
// std::invalid_argument, as does a negative count.
inline constexpr int kMostDecimals = 1074;

// Shortest text that reads back to the same double ("2.5", "0.1", "1e+300").
std::string FormatDouble(double value);
// General notation with `precision` significant digits (0 counts as 1), as
// printf's "%.*g" writes it in the "C" locale ("0.5", "15", "33.33", "1e+62").
std::string FormatDoubleGeneral(double value, int precision);
// Fixed notation with at most `decimals` digits after the point, trailing
// zeros and a bare point removed ("12.5", "3", "-0.25"). The whole number is
// written however large ("1e308" has 309 digits); an infinity or NaN gives
// FormatDouble's "inf" or "nan".
std::string FormatDoubleFixed(double value, int decimals);
// Fixed notation with exactly `decimals` digits after the point ("2.50"),
// as timing lines keep their columns; otherwise as FormatDoubleFixed.
std::string FormatFixedDigits(double value, int decimals);
// Two amounts counted in `unit`s for a text that sets one against the other
// ("take 0.69 GiB, more than the 0.66 GiB"): each rounded down, with
// `leastDecimals` digits after the point or as many more (up to 9) as it
// takes for the two to read differently. With `trimZeros`, trailing zeros
// and a bare point are dropped ("1000.01" against "1000").
std::pair<std::string, std::string> FormatDifferingAmounts(uint64_t first, uint64_t second, uint64_t unit,
                                                           int leastDecimals, bool trimZeros);
std::string FormatInt(int64_t value);
std::string FormatUnsigned(uint64_t value);

// Whole-string parses: leading and trailing ASCII spaces are allowed, any
// other stray character makes the parse fail. A leading '+' is accepted.
std::optional<double> ParseDouble(std::string_view text);
std::optional<int64_t> ParseInt(std::string_view text);
std::optional<int32_t> ParseInt32(std::string_view text);

}  // namespace platform
