// Locale-free number formatting and parsing for everything written to files,
// styles, PDFs, JSON and the wire. Never use printf, strtod or streams for
// these: the user's locale may write "2,5".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Shortest text that reads back to the same double ("2.5", "0.1", "1e+300").
std::string FormatDouble(double value);
// Fixed notation with at most `decimals` digits after the point, trailing
// zeros and a bare point removed ("12.5", "3", "-0.25").
std::string FormatDoubleFixed(double value, int decimals);
// Fixed notation with exactly `decimals` digits after the point ("2.50"),
// as timing lines keep their columns.
std::string FormatFixedDigits(double value, int decimals);
std::string FormatInt(int64_t value);

// Whole-string parses: leading and trailing ASCII spaces are allowed, any
// other stray character makes the parse fail. A leading '+' is accepted.
std::optional<double> ParseDouble(std::string_view text);
std::optional<int64_t> ParseInt(std::string_view text);
std::optional<int32_t> ParseInt32(std::string_view text);

}  // namespace platform
