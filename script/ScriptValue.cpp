// Conversions and comparisons of script values.
#include "script/ScriptValue.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "platform/Numbers.h"

namespace script {
namespace {

// Levels 0 to 31 are written out. A non-empty array at level 32 becomes "[...]", while an empty
// one still prints as "[]" because that test comes first.
constexpr int kMaxTextDepth = 32;

bool IsCSpace(char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); }

// Appends the text of an array with a depth and a length budget, so that a
// self-containing array or a wide fan of shared arrays stays bounded.
void AppendArrayText(std::u16string& out, const ScriptArray* array, int depth) {
  if (!array || array->elements.empty()) {
    out += u"[]";
    return;
  }
  if (depth >= kMaxTextDepth) {
    out += u"[...]";
    return;
  }
  out += u'[';
  bool first = true;
  for (const ScriptValue& element : array->elements) {
    // The budget counts everything already in `out`, including text the caller put there. It is
    // tested before each element, so a single long string can still carry the text past the limit.
    // A cut array ends in "..." without its closing bracket.
    if (out.size() > StringLengthLimit) {
      out += u"...";
      return;
    }
    if (!first) out += u", ";
    first = false;
    // Nested arrays must recurse here and not through AppendText, which would restart the depth at
    // 0 and so defeat the limit.
    if (element.IsArray())
      AppendArrayText(out, element.AsArray().get(), depth + 1);
    else
      element.AppendText(out);
  }
  out += u']';
}

void AppendAscii(std::u16string& out, const char* begin, const char* end) {
  for (; begin != end; ++begin) out += static_cast<char16_t>(static_cast<unsigned char>(*begin));
}

}  // namespace

// Throws the exception that a failing allocation throws, so one handler covers both.
void ScriptMemory::ThrowOutOfMemory() { throw std::bad_alloc(); }

namespace {

// Moves the array of `element` onto `pending`; false (the element left as
// it is) when there is no memory for it.
bool TryPush(std::vector<std::shared_ptr<ScriptArray>>& pending, ScriptValue& element) noexcept {
  try {
    // The pointer is copied first and reset afterwards: if the push throws, the element still
    // holds its array. After the reset the use count is what it was before, which the destructor
    // relies on when it tests for the last holder.
    pending.push_back(element.AsArray());
  } catch (const std::bad_alloc&) {
    return false;
  }
  element.AsArray().reset();
  return true;
}

}  // namespace

// Releases nested arrays with a work list in place of recursion, so a long chain of arrays inside
// arrays cannot exhaust the stack. For a chain a, b, c, destroying `a` queues `b`; taking `b` off
// queues `c`, and `b` then dies with no children. An array that is still held elsewhere just loses
// one holder and keeps its elements.
ScriptArray::~ScriptArray() {
  std::vector<std::shared_ptr<ScriptArray>> pending;
  // Without memory for the list, the children are released as they stand.
  try {
    pending.reserve(16);
  } catch (const std::bad_alloc&) {
    return;
  }
  for (ScriptValue& element : elements)
    if (element.IsArray() && !TryPush(pending, element)) break;
  while (!pending.empty()) {
    std::shared_ptr<ScriptArray> array = std::move(pending.back());
    pending.pop_back();
    // The last holder takes the children over before letting go, so the
    // array's own destructor finds no array element left to recurse into.
    if (array && array.use_count() == 1) {
      for (ScriptValue& element : array->elements)
        if (element.IsArray() && !TryPush(pending, element)) return;
    }
  }
}

std::shared_ptr<ScriptArray> MakeScriptArray(std::vector<ScriptValue> elements) {
  ScriptMemory::Check();
  auto array = std::make_shared<ScriptArray>();
  array->elements = std::move(elements);
  return array;
}

// The cases follow the order of the variant: null, bool, int, number, string, object, array. A
// string is true when it is not empty, so "0" and "false" are both true. NaN is true too, since it
// differs from 0.
bool ScriptValue::IsTruthy() const {
  switch (data_.index()) {
    case 0: return false;
    case 1: return std::get<1>(data_);
    case 2: return std::get<2>(data_) != 0;
    case 3: return std::get<3>(data_) != 0.0;
    case 4: return !std::get<4>(data_).empty();
    case 5: return static_cast<bool>(std::get<5>(data_));
    default: {
      const auto& array = std::get<6>(data_);
      return array && !array->elements.empty();
    }
  }
}

int32_t ScriptValue::ToInt() const {
  switch (data_.index()) {
    case 1: return std::get<1>(data_) ? 1 : 0;
    case 2: return std::get<2>(data_);
    case 3: {
      // Truncating before the range test lets 2147483647.9 through as 2147483647. The negated
      // condition also catches NaN, for which both comparisons are false; casting such a value
      // would be undefined. Out of range gives the smallest int, so 3e9 becomes -2147483648,
      // whereas the string "3000000000" gives 0.
      const double d = std::trunc(std::get<3>(data_));
      if (!(d >= -2147483648.0 && d <= 2147483647.0)) return std::numeric_limits<int32_t>::min();
      return static_cast<int32_t>(d);
    }
    case 4: return ParseScriptInt(std::get<4>(data_));
    default: return 0;
  }
}

double ScriptValue::ToNumber() const {
  switch (data_.index()) {
    case 1: return std::get<1>(data_) ? 1.0 : 0.0;
    case 2: return std::get<2>(data_);
    case 3: return std::get<3>(data_);
    case 4: return ParseScriptNumber(std::get<4>(data_));
    // Null, objects and arrays count as 0 in arithmetic and in ordering.
    default: return 0.0;
  }
}

std::u16string ScriptValue::ToString() const {
  if (data_.index() == 4) return std::get<4>(data_);
  std::u16string out;
  AppendText(out);
  return out;
}

void ScriptValue::AppendText(std::u16string& out) const {
  switch (data_.index()) {
    case 0: out += u"null"; break;
    case 1: out += std::get<1>(data_) ? u"true" : u"false"; break;
    case 2: {
      // The longest 32-bit value, -2147483648, takes 11 characters.
      char buffer[16];
      AppendAscii(out, buffer, platform::WriteChars(buffer, buffer + sizeof buffer, std::get<2>(data_)));
      break;
    }
    case 3: out += FormatScriptNumber(std::get<3>(data_)); break;
    case 4: out += std::get<4>(data_); break;
    case 5: {
      const auto& object = std::get<5>(data_);
      if (!object) {
        out += u"[null object]";
      } else {
        out += u'[';
        out += object->typeName();
        out += u']';
      }
      break;
    }
    default: AppendArrayText(out, std::get<6>(data_).get(), 0); break;
  }
}

std::u16string FormatScriptNumber(double value) {
  char buffer[64];
  // Doubles in [-2^63, 2^63) truncate to a 64-bit integer without overflow.
  if (value >= -9223372036854775808.0 && value < 9223372036854775808.0) {
    const auto whole = static_cast<int64_t>(value);
    // Whole values print without point or exponent: 3.0 gives "3" and 1e15 gives all its digits.
    // Negative zero equals 0 and prints as "0".
    if (static_cast<double>(whole) == value) {
      std::u16string out;
      AppendAscii(out, buffer, platform::WriteChars(buffer, buffer + sizeof buffer, whole));
      return out;
    }
  }
  std::u16string out;
  if (std::isnan(value)) {
    out = std::signbit(value) ? u"-nan" : u"nan";
    return out;
  }
  if (std::isinf(value)) return value < 0 ? u"-inf" : u"inf";
  // Reached by fractions and by values beyond 64 bits, with ten significant digits: 0.1 + 0.2
  // prints as "0.3", and 1e20 as "1e+20".
  AppendAscii(out, buffer, platform::WriteChars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 10));
  return out;
}

// Reads leading spaces, one sign and then digits, and ignores whatever follows: " -12abc" gives
// -12 and "12.9" gives 12. Text without digits, or with a value outside 32 bits, gives 0.
int32_t ParseScriptInt(std::u16string_view text) {
  size_t pos = 0;
  while (pos < text.size() && IsCSpace(text[pos])) ++pos;
  bool negative = false;
  if (pos < text.size() && (text[pos] == u'+' || text[pos] == u'-')) negative = text[pos++] == u'-';
  int64_t value = 0;
  bool any = false;
  for (; pos < text.size() && text[pos] >= u'0' && text[pos] <= u'9'; ++pos) {
    any = true;
    value = value * 10 + (text[pos] - u'0');
    // Testing after each digit keeps `value` far from overflowing 64 bits. The bound is one above
    // the largest int so that "-2147483648" passes; without the minus sign that value is turned
    // down below.
    if (value > 2147483648LL) return 0;
  }
  if (!any) return 0;
  if (negative) value = -value;
  if (value > 2147483647LL) return 0;
  return static_cast<int32_t>(value);
}

double ParseScriptNumber(std::u16string_view text) {
  size_t pos = 0;
  while (pos < text.size() && IsCSpace(text[pos])) ++pos;
  bool negative = false;
  // The sign is taken off here because from_chars accepts no leading plus. A second sign cannot
  // start the narrow text, so "--5" gives 0.
  if (pos < text.size() && (text[pos] == u'+' || text[pos] == u'-')) negative = text[pos++] == u'-';
  // Only ASCII letters, digits and points can belong to the number; copy at
  // most that much (bounded) into a narrow buffer for from_chars.
  std::string narrow;
  for (size_t i = pos; i < text.size() && narrow.size() < 1100; ++i) {
    const char16_t c = text[i];
    const bool fits = (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') ||
                      c == u'.' || ((c == u'+' || c == u'-') && !narrow.empty());
    if (!fits) break;
    narrow += static_cast<char>(c);
  }
  double value = 0.0;
  const char* begin = narrow.data();
  const char* end = begin + narrow.size();
  std::from_chars_result result{};
  if (narrow.size() > 2 && narrow[0] == '0' && (narrow[1] == 'x' || narrow[1] == 'X')) {
    // from_chars expects hex digits without the "0x" prefix, so the first two characters are
    // skipped: "0x1F" gives 31.
    result = std::from_chars(begin + 2, end, value, std::chars_format::hex);
    if (result.ec == std::errc::invalid_argument) {
      value = 0.0;  // "0x" followed by no hex digit reads as the number 0
      result.ec = std::errc();
    }
  } else {
    result = std::from_chars(begin, end, value, std::chars_format::general);
  }
  // A number too large or too small for a double gives 0 as well, so "1e999" reads as 0 and not as
  // infinity.
  if (result.ec != std::errc()) return 0.0;
  return negative ? -value : value;
}

// Objects and arrays are equal only when they are the same instance. Ints and numbers compare as
// doubles, and a string compares with any other kind by text: "3" equals 3.0, which prints as "3",
// but "3.0" does not equal 3. A bool never equals a number.
bool ScriptValuesEqual(const ScriptValue& a, const ScriptValue& b) {
  const auto ka = a.Kind();
  const auto kb = b.Kind();
  if (ka == ScriptValueKind::Null && kb == ScriptValueKind::Null) return true;
  if (ka == ScriptValueKind::Bool && kb == ScriptValueKind::Bool) return a.AsBool() == b.AsBool();
  if (ka == ScriptValueKind::String && kb == ScriptValueKind::String) return a.AsString() == b.AsString();
  if (ka == ScriptValueKind::Object && kb == ScriptValueKind::Object) return a.AsObject() == b.AsObject();
  if (ka == ScriptValueKind::Array && kb == ScriptValueKind::Array) return a.AsArray() == b.AsArray();
  const bool numericA = ka == ScriptValueKind::Int || ka == ScriptValueKind::Number;
  const bool numericB = kb == ScriptValueKind::Int || kb == ScriptValueKind::Number;
  if (numericA && numericB) return a.ToNumber() == b.ToNumber();
  if (ka == ScriptValueKind::String || kb == ScriptValueKind::String) return a.ToString() == b.ToString();
  return false;
}

// Two strings compare by code units, so "10" is less than "9". With any other pair both sides
// become numbers, and "10" is not less than 9.
bool ScriptValueLess(const ScriptValue& a, const ScriptValue& b) {
  if (a.IsString() && b.IsString()) return a.AsString() < b.AsString();
  return a.ToNumber() < b.ToNumber();
}

bool ScriptValueLessOrEqual(const ScriptValue& a, const ScriptValue& b) {
  return ScriptValuesEqual(a, b) || ScriptValueLess(a, b);
}

// Both operands become doubles first, so 7 / 2 is 3.5, and a zero divisor gives an infinity or NaN
// and raises no integer fault.
ScriptValue DivideScriptValues(const ScriptValue& a, const ScriptValue& b) {
  return ScriptValue(a.ToNumber() / b.ToNumber());
}

}  // namespace script
