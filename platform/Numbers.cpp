// Number text over std::to_chars and std::from_chars.
#include "platform/Numbers.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace platform {
namespace {

// Turns numbers into text and back without regard to the locale. Formatters fill a stack buffer
// sized for their longest result, which is why digit counts are checked first. Parsers drop outer
// blanks and tabs, then accept a number only when it uses up all the remaining text.
std::string_view TrimSpaces(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  // std::from_chars refuses a leading plus, so one is dropped here. "+-5" keeps its plus and so
  // fails to parse instead of passing as -5.
  if (text.size() > 1 && text.front() == '+' && text[1] != '-') text.remove_prefix(1);
  return text;
}

// Room for any double in fixed notation with kMostDecimals digits after the
// point: a sign, 309 whole digits, the point and the decimals.
constexpr size_t kFixedRoom = 1 + 309 + 1 + kMostDecimals;

void CheckDigitCount(int count) {
  if (count < 0 || count > kMostDecimals) throw std::invalid_argument("Number of digits out of range");
}

std::string FixedText(double value, int decimals) {
  CheckDigitCount(decimals);
  char buffer[kFixedRoom];
  return std::string(buffer, WriteChars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals));
}

}  // namespace

void ThrowNoRoomForNumber() { throw std::length_error("No room for the number's text"); }

std::string FormatDouble(double value) {
  char buffer[32];  // the shortest form of a double takes at most 24
  return std::string(buffer, WriteChars(buffer, buffer + sizeof buffer, value));
}

std::string FormatDoubleGeneral(double value, int precision) {
  CheckDigitCount(precision);
  // The exponent form takes a sign, the digits, a point and "e-308"; the
  // fixed form, used for exponents from -4 below the precision, no more.
  char buffer[kMostDecimals + 16];
  return std::string(buffer,
                     WriteChars(buffer, buffer + sizeof buffer, value, std::chars_format::general, precision));
}

std::string FormatDoubleFixed(double value, int decimals) {
  if (!std::isfinite(value)) return FormatDouble(value);
  std::string text = FixedText(value, decimals);
  // Without a point the zeros are whole digits: 100 with no decimals must not become "1".
  if (text.find('.') != std::string::npos) {
    while (text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
  }
  // A small negative value can round to zero: -0.001 with two decimals gives "-0.00", trimmed to
  // "-0".
  if (text == "-0") text = "0";
  return text;
}

std::string FormatFixedDigits(double value, int decimals) {
  if (!std::isfinite(value)) return FormatDouble(value);
  return FixedText(value, decimals);
}

// Adds decimals until the two amounts, cut off rather than rounded, read differently, or nine are
// reached. With unit 1000 and one decimal, 1500 and 1540 both scale to 15; a second decimal gives
// 150 and 154, so "1.50" and "1.54", or "1.5" and "1.54" with trimZeros. Equal amounts go to nine
// decimals. `unit` must not be zero.
std::pair<std::string, std::string> FormatDifferingAmounts(uint64_t first, uint64_t second, uint64_t unit,
                                                           int leastDecimals, bool trimZeros) {
  constexpr int kMostAmountDecimals = 9;
  int decimals = std::clamp(leastDecimals, 0, kMostAmountDecimals);
  // The largest amount times 10^9 is about 1.8e28, far past 64 bits but within 128.
  unsigned __int128 scale = 1;
  for (int i = 0; i < decimals; ++i) scale *= 10;
  const auto scaled = [&](uint64_t amount) { return amount * scale / unit; };
  while (decimals < kMostAmountDecimals && scaled(first) == scaled(second)) {
    ++decimals;
    scale *= 10;
  }
  const auto text = [&](uint64_t amount) {
    const unsigned __int128 value = scaled(amount);
    std::string result = FormatUnsigned(static_cast<uint64_t>(value / scale));
    if (decimals == 0) return result;
    std::string digits = FormatUnsigned(static_cast<uint64_t>(value % scale));
    // Restores the zeros the remainder lost: 1005 in units of 1000 with three decimals leaves 5,
    // which must read "005" to give "1.005".
    digits.insert(0, size_t(decimals) - digits.size(), '0');
    if (trimZeros) {
      while (!digits.empty() && digits.back() == '0') digits.pop_back();
      if (digits.empty()) return result;
    }
    return result + "." + digits;
  };
  return {text(first), text(second)};
}

std::string FormatInt(int64_t value) {
  char buffer[24];
  return std::string(buffer, WriteChars(buffer, buffer + sizeof buffer, value));
}

std::string FormatUnsigned(uint64_t value) {
  char buffer[24];
  return std::string(buffer, WriteChars(buffer, buffer + sizeof buffer, value));
}

std::optional<double> ParseDouble(std::string_view text) {
  text = TrimSpaces(text);
  double value = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  // Refuses trailing text ("12x") and values out of range ("1e999"), but "inf" and "nan" parse, so
  // a result need not be finite.
  if (result.ec != std::errc() || result.ptr != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

std::optional<int64_t> ParseInt(std::string_view text) {
  text = TrimSpaces(text);
  int64_t value = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  if (result.ec != std::errc() || result.ptr != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

std::optional<int32_t> ParseInt32(std::string_view text) {
  const auto value = ParseInt(text);
  if (!value || *value < std::numeric_limits<int32_t>::min() || *value > std::numeric_limits<int32_t>::max()) {
    return std::nullopt;
  }
  return static_cast<int32_t>(*value);
}

}  // namespace platform
