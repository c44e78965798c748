// Number text at the edges of the double range: every form writes the whole
// number whatever its size, and a buffer too small is an error, never a cut
// or unwritten number.
#include "platform/Numbers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>

namespace platform {
namespace {

constexpr double kMax = std::numeric_limits<double>::max();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kLeast = std::numeric_limits<double>::denorm_min();

// The 309 digits of the largest double, which is a whole number.
const std::string kMaxDigits =
    "179769313486231570814527423731704356798070567525844996598917476803157260780028538760589558632766878171540458953514"
    "382464234321326889464182768467546703537516986049910576551282076245490090389328944075868508455133942304583236903222"
    "948165808559332123348274797826204144723168738177180919299881250404026184124858368";

TEST(NumbersTest, FixedFormsWriteTheWholeNumberHoweverLarge) {
  struct Case {
    double value;
    int decimals;
    std::string fixedDigits;  // exactly `decimals` after the point
    std::string fixed;        // trailing zeros trimmed
  };
  const Case cases[] = {
      {2.5, 2, "2.50", "2.5"},
      {-0.0001, 2, "-0.00", "0"},
      {1e62, 2, "100000000000000003502199685943161173046080317798311825604870144.00",
       "100000000000000003502199685943161173046080317798311825604870144"},
      {-kMax, 2, "-" + kMaxDigits + ".00", "-" + kMaxDigits},
      {kMax, kMostDecimals, kMaxDigits + "." + std::string(kMostDecimals, '0'), kMaxDigits},
      {kLeast, 3, "0.000", "0"},
      {kInf, 2, "inf", "inf"},
      {-kInf, 2, "-inf", "-inf"},
      {kNaN, 2, "nan", "nan"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatFixedDigits(c.value, c.decimals), c.fixedDigits) << c.value;
    EXPECT_EQ(FormatDoubleFixed(c.value, c.decimals), c.fixed) << c.value;
  }
  // The least double has 1074 decimals, the last of them not zero.
  const std::string least = FormatFixedDigits(kLeast, kMostDecimals);
  EXPECT_EQ(least.size(), 2u + kMostDecimals);
  EXPECT_EQ(least.substr(0, 12), "0.0000000000");
  EXPECT_EQ(least.back(), '5');
}

TEST(NumbersTest, GeneralAndShortestFormsAsPrintfWritesThem) {
  struct Case {
    double value;
    int precision;
    const char* general;
    const char* shortest;
  };
  const Case cases[] = {
      {0.5, 4, "0.5", "0.5"},
      {15.0, 4, "15", "15"},
      {33.333, 4, "33.33", "33.333"},
      {3.3333e-5, 4, "3.333e-05", "3.3333e-05"},
      {1e62, 4, "1e+62", "1e+62"},
      {1e308, 17, "1e+308", "1e+308"},
      {0.1, 17, "0.10000000000000001", "0.1"},
      {-kMax, 17, "-1.7976931348623157e+308", "-1.7976931348623157e+308"},
      {kLeast, 4, "4.941e-324", "5e-324"},
      {kNaN, 4, "nan", "nan"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatDoubleGeneral(c.value, c.precision), c.general) << c.value;
    EXPECT_EQ(FormatDouble(c.value), c.shortest) << c.value;
  }
  EXPECT_EQ(FormatInt(std::numeric_limits<int64_t>::min()), "-9223372036854775808");
  EXPECT_EQ(FormatUnsigned(std::numeric_limits<uint64_t>::max()), "18446744073709551615");
}

TEST(NumbersTest, ABufferTooSmallIsAnErrorAndNothingPassesItsEnd) {
  char buffer[12];
  std::memset(buffer, '#', sizeof buffer);
  // Room for eight characters; "1e+62" in fixed form needs 66.
  EXPECT_THROW(WriteChars(buffer, buffer + 8, 1e62, std::chars_format::fixed, 2), std::length_error);
  EXPECT_THROW(WriteChars(buffer, buffer + 8, int64_t{-1234567890123}), std::length_error);
  EXPECT_EQ(std::string(buffer + 8, 4), "####");
  // What fits is written and its end returned.
  char* end = WriteChars(buffer, buffer + 8, 2.5, std::chars_format::fixed, 2);
  EXPECT_EQ(std::string(buffer, end), "2.50");
  char hex[16];
  EXPECT_EQ(std::string(hex, WriteChars(hex, hex + sizeof hex, uint64_t{0xFFFFFFFFFFFFFFFF}, 16)), "ffffffffffffffff");
}

TEST(NumbersTest, DigitCountsOutsideADoublesDigitsAreRefused) {
  EXPECT_THROW(FormatFixedDigits(1.0, -1), std::invalid_argument);
  EXPECT_THROW(FormatFixedDigits(1.0, kMostDecimals + 1), std::invalid_argument);
  EXPECT_THROW(FormatDoubleFixed(1.0, kMostDecimals + 1), std::invalid_argument);
  EXPECT_THROW(FormatDoubleGeneral(1.0, kMostDecimals + 1), std::invalid_argument);
}

// Two amounts set against each other read differently: digits are added
// until they do, each figure rounded down, never past nine.
TEST(NumbersTest, AmountsSetAgainstEachOtherTakeTheDigitsThatTellThemApart) {
  constexpr uint64_t kGiB = uint64_t{1} << 30;
  struct Case {
    uint64_t first, second, unit;
    int least;
    bool trim;
    std::pair<std::string, std::string> expected;
  };
  const Case cases[] = {
      // 0.698 and 0.667 GiB, which one decimal shows as 0.6 both.
      {749'475'364, 716'177'408, kGiB, 1, false, {"0.69", "0.66"}},
      {uint64_t{29} * kGiB + kGiB / 3, kGiB, kGiB, 1, false, {"29.3", "1.0"}},
      {1'000'014'129, 1'000'000'000, 1'000'000, 0, true, {"1000.01", "1000"}},
      {2'000'000, 1'999'999, 1'000'000, 0, true, {"2", "1"}},
      {2'000'000, 1'999'999, 1'000'000, 0, false, {"2", "1"}},
      {1'000'000'001, 1'000'000'000, 1'000'000, 0, false, {"1000.000001", "1000.000000"}},
      // The same amount twice stops at nine digits.
      {kGiB / 2, kGiB / 2, kGiB, 1, false, {"0.500000000", "0.500000000"}},
      {~uint64_t{0}, 0, kGiB, 1, false, {"17179869183.9", "0.0"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatDifferingAmounts(c.first, c.second, c.unit, c.least, c.trim), c.expected) << c.first;
  }
}

}  // namespace
}  // namespace platform
