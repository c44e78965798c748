// Conversions of script values that scripts cannot reach directly.
#include "script/ScriptValue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace script {
namespace {

// Checks script values from C++, below the level of a running script: the two text-to-number
// readers and the number formatter against tables of inputs and exact results, then ScriptValue
// itself. The value tests cover conversion, truth, comparison, copying, printing and release,
// using arrays and a minimal host object held by shared pointers. Each test builds its own values,
// so their order does not matter.
TEST(ScriptValue, ParseScriptInt) {
  // Reading stops at the first character that is not a digit, so "12.7" gives 12 and "0x10" gives
  // 0. Both ends of the 32-bit range are accepted, but one step past gives 0, not the nearest
  // limit. A no-break space is not skipped as leading space.
  const std::pair<std::u16string, int32_t> cases[] = {
      {u"12.7", 12}, {u" -5x", -5}, {u"0x10", 0}, {u"", 0}, {u"-", 0}, {u"+8", 8},
      {u"2147483647", 2147483647}, {u"-2147483648", INT32_MIN}, {u"2147483648", 0}, {u"99999999999", 0},
      {u"\t\n 42", 42}, {u"\u00A042", 0}, {u"00012", 12}, {u"--1", 0},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(ParseScriptInt(text), expected) << std::string(text.begin(), text.end());
}

TEST(ScriptValue, ParseScriptNumber) {
  // Unlike the integer reader, this one takes hexadecimal: "0x1A" is 26. An exponent without
  // digits is dropped, so "1e" is 1. Overflow in "1e400" gives 0, while the word "INF" gives a
  // real infinity.
  const std::pair<std::u16string, double> cases[] = {
      {u"  12abc", 12}, {u"abc", 0}, {u"1e400", 0}, {u"0x1A", 26}, {u"-0x10", -16}, {u"1.5e2x", 150},
      {u".5", 0.5}, {u"5.", 5}, {u"+3", 3}, {u"0x", 0}, {u"1e", 1}, {u"-", 0}, {u"INF", INFINITY},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(ParseScriptNumber(text), expected) << std::string(text.begin(), text.end());
  // NaN differs even from itself, so it cannot sit in the table above, which compares with
  // equality.
  EXPECT_TRUE(std::isnan(ParseScriptNumber(u"nan")));
  // A long run of digits is read in bounded time and gives a finite result or 0.
  const double big = ParseScriptNumber(std::u16string(5000, u'9'));
  EXPECT_TRUE(big == 0.0 || std::isfinite(big));
}

TEST(ScriptValue, NumberText) {
  // Whole numbers within the signed 64-bit range print in full, as -2^63 does; 2^63 is just
  // outside and falls back to ten significant digits. With those digits 123456789012.5 becomes
  // 1.23456789e+11, its trailing zero dropped.
  const std::pair<double, std::u16string> cases[] = {
      {2.0, u"2"}, {-0.0, u"0"}, {2.5, u"2.5"}, {1.0 / 3, u"0.3333333333"}, {1e20, u"1e+20"},
      {123456789012.5, u"1.23456789e+11"}, {9007199254740992.0, u"9007199254740992"},
      {-9223372036854775808.0, u"-9223372036854775808"}, {9223372036854775808.0, u"9.223372037e+18"},
      {1e-7, u"1e-07"}, {INFINITY, u"inf"}, {-INFINITY, u"-inf"},
  };
  for (const auto& [value, expected] : cases) EXPECT_EQ(FormatScriptNumber(value), expected) << value;
  EXPECT_EQ(FormatScriptNumber(std::numeric_limits<double>::quiet_NaN()), u"nan");
}

TEST(ScriptValue, ToIntEdges) {
  // NaN and numbers out of range share one result, INT32_MIN, even when the number is positive.
  // Fractions are cut toward zero, so -0.9 gives 0.
  EXPECT_EQ(ScriptValue(std::nan("")).ToInt(), INT32_MIN);
  EXPECT_EQ(ScriptValue(1e10).ToInt(), INT32_MIN);
  EXPECT_EQ(ScriptValue(-1e300).ToInt(), INT32_MIN);
  EXPECT_EQ(ScriptValue(-0.9).ToInt(), 0);
}

TEST(ScriptValue, NaNIsTrueAndEqualsNothing) {
  const ScriptValue nan(std::nan(""));
  EXPECT_TRUE(nan.IsTruthy());
  // The same value stands on both sides, so a shortcut that took identity for equality would fail
  // here.
  EXPECT_FALSE(ScriptValuesEqual(nan, nan));
  EXPECT_FALSE(ScriptValueLess(nan, ScriptValue(1)));
  EXPECT_FALSE(ScriptValueLessOrEqual(ScriptValue(1), nan));
}

// Supplies nothing but its type name, so the other answers tested below come from the base class.
class Named : public ScriptObjectBase {
 public:
  std::u16string typeName() override { return u"Block"; }
};

TEST(ScriptValue, ObjectsAndEmptyReferences) {
  auto object = std::make_shared<Named>();
  const ScriptValue a{std::shared_ptr<IScriptObject>(object)};
  const ScriptValue b{std::shared_ptr<IScriptObject>(object)};
  const ScriptValue empty{std::shared_ptr<IScriptObject>()};
  EXPECT_EQ(a.ToString(), u"[Block]");
  EXPECT_EQ(empty.ToString(), u"[null object]");
  EXPECT_TRUE(a.IsTruthy());
  EXPECT_FALSE(empty.IsTruthy());
  EXPECT_TRUE(ScriptValuesEqual(a, b));
  // Against a string, an object compares by its printed text.
  EXPECT_TRUE(ScriptValuesEqual(a, ScriptValue(u"[Block]")));
  EXPECT_FALSE(ScriptValuesEqual(a, empty));
  EXPECT_TRUE(ScriptValuesEqual(empty, ScriptValue(std::shared_ptr<IScriptObject>())));
  EXPECT_EQ(a.ToNumber(), 0.0);
  EXPECT_FALSE(ScriptValue(std::shared_ptr<ScriptArray>()).IsTruthy());
  EXPECT_EQ(ScriptValue(std::shared_ptr<ScriptArray>()).ToString(), u"[]");
  // The defaults of the base: nothing is there, iteration is empty.
  EXPECT_FALSE(object->hasProperty(u"x"));
  EXPECT_TRUE(object->getIndex(0).IsNull());
  EXPECT_FALSE(object->iterate()->hasNext());
}

TEST(ScriptValue, CopiesShareArraysAndMovesEmptyTheSource) {
  ScriptValue text(u"abc");
  ScriptValue copy = text;
  copy.AsString() += u"d";
  EXPECT_EQ(text.AsString(), u"abc");
  ScriptValue moved = std::move(text);
  EXPECT_EQ(moved.AsString(), u"abc");
  EXPECT_TRUE(text.IsString() && text.AsString().empty());  // NOLINT: the moved-from state is specified

  ScriptValue list(MakeScriptArray({ScriptValue(1)}));
  ScriptValue alias = list.CopyFrom();
  // The write goes through the alias and shows in the list, because both hold one array; the
  // string copied above was independent.
  alias.AsArray()->elements[0] = ScriptValue(2);
  EXPECT_EQ(list.ToString(), u"[2]");
}

TEST(ScriptValue, WideArraysOfSharedArraysHaveBoundedText) {
  // Ten levels of ten references to one array: 10^10 leaves if printed in
  // full. The text stops at the length limit.
  ScriptValue level(MakeScriptArray({ScriptValue(std::u16string(1000, u'x'))}));
  for (int i = 0; i < 10; ++i) level = ScriptValue(MakeScriptArray(std::vector<ScriptValue>(10, level)));
  const std::u16string text = level.ToString();
  EXPECT_GE(text.size(), StringLengthLimit);
  EXPECT_LT(text.size(), StringLengthLimit + 4096);
}

TEST(ScriptValue, DeeplyNestedArraysAreFreedWithoutRecursion) {
  ScriptValue nested(MakeScriptArray());
  // A weak pointer does not keep the innermost array alive, so its expiry at the end shows that
  // the chain was released down to the bottom.
  std::weak_ptr<ScriptArray> innermost = nested.AsArray();
  // Each pass wraps the previous array in a new one. Releasing a million levels by nested
  // destructor calls would exhaust the stack.
  for (int i = 0; i < 1000000; ++i) nested = ScriptValue(MakeScriptArray({nested}));
  EXPECT_EQ(nested.ToString().substr(0, 3), u"[[[");
  nested = ScriptValue();
  EXPECT_TRUE(innermost.expired());
}

}  // namespace
}  // namespace script
