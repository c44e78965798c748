// The values a script computes, the interface through which it sees host
// objects, the record of one run's host, and the run's exception records.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

class CBrindlecastDoc;  // the document; only the host objects know its type

namespace script {

class IScriptObject;
struct ScriptArray;

// Greatest length, in UTF-16 units, of a string that a script builds ("&",
// "+" on strings and every builtin that builds text).
constexpr size_t StringLengthLimit = 4194304;
// Greatest number of elements of an array that a script builds.
constexpr size_t ArrayLengthLimit = 1048576;

// The bytes the script values on this thread hold (each value's slot and
// the units of its text) and the most a run lets them reach. Values count
// themselves in and out; making a text or an array past the limit throws
// std::bad_alloc, which a run reports as "out of memory". A limit of 0 is no
// limit.
struct ScriptMemory {
  static inline thread_local int64_t used = 0;
  static inline thread_local int64_t limit = 0;
  static void Add(int64_t bytes) noexcept { used += bytes; }
  // Throws std::bad_alloc when a limit is set and passed.
  static void Check() {
    if (limit != 0 && used > limit) ThrowOutOfMemory();
  }
  [[noreturn]] static void ThrowOutOfMemory();
};

// Kind numbers are the order of the alternatives.
enum class ScriptValueKind : int { Null = 0, Bool, Int, Number, String, Object, Array };

class ScriptValue {
 public:
  using Storage = std::variant<std::monostate, bool, int32_t, double, std::u16string,
                               std::shared_ptr<IScriptObject>, std::shared_ptr<ScriptArray>>;

  ScriptValue() noexcept { ScriptMemory::Add(kSlotBytes); }
  ScriptValue(bool value) noexcept : data_(value) { ScriptMemory::Add(kSlotBytes); }
  ScriptValue(int32_t value) noexcept : data_(value) { ScriptMemory::Add(kSlotBytes); }
  ScriptValue(double value) noexcept : data_(value) { ScriptMemory::Add(kSlotBytes); }
  ScriptValue(std::u16string value) : data_(std::move(value)) { CountText(); }
  ScriptValue(std::u16string_view value) : data_(std::u16string(value)) { CountText(); }
  ScriptValue(const char16_t* value) : data_(std::u16string(value)) { CountText(); }
  ScriptValue(std::shared_ptr<IScriptObject> value) noexcept : data_(std::move(value)) { ScriptMemory::Add(kSlotBytes); }
  ScriptValue(std::shared_ptr<ScriptArray> value) noexcept : data_(std::move(value)) { ScriptMemory::Add(kSlotBytes); }
  ScriptValue(const ScriptValue& other) : data_(other.data_) { CountText(); }
  ScriptValue& operator=(const ScriptValue& other) {
    const int64_t before = TextBytes();
    data_ = other.data_;
    ScriptMemory::Add(TextBytes() - before);
    ScriptMemory::Check();
    return *this;
  }
  // Moving leaves the source's text or reference empty (it keeps its kind).
  ScriptValue(ScriptValue&& other) noexcept {
    const int64_t before = other.TextBytes();
    data_ = std::move(other.data_);
    ScriptMemory::Add(kSlotBytes + TextBytes() + other.TextBytes() - before);
  }
  ScriptValue& operator=(ScriptValue&& other) noexcept {
    const int64_t before = TextBytes() + other.TextBytes();
    data_ = std::move(other.data_);
    ScriptMemory::Add(TextBytes() + other.TextBytes() - before);
    return *this;
  }
  ~ScriptValue() { ScriptMemory::Add(-(kSlotBytes + TextBytes())); }

  ScriptValueKind Kind() const { return static_cast<ScriptValueKind>(data_.index()); }
  bool IsNull() const { return data_.index() == 0; }
  bool IsInt() const { return data_.index() == 2; }
  bool IsNumber() const { return data_.index() == 3; }
  bool IsString() const { return data_.index() == 4; }
  bool IsObject() const { return data_.index() == 5; }
  bool IsArray() const { return data_.index() == 6; }

  // Payload access; each requires the matching kind.
  bool AsBool() const { return std::get<1>(data_); }
  int32_t AsInt() const { return std::get<2>(data_); }
  double AsNumber() const { return std::get<3>(data_); }
  // The text may be read through either; one that changes it in place
  // must go through TakeString instead, which keeps the count of held bytes.
  const std::u16string& AsString() const { return std::get<4>(data_); }
  std::u16string& AsString() { return std::get<4>(data_); }
  // Moves the text out, leaving this value an empty text.
  std::u16string TakeString() {
    std::u16string text = std::move(std::get<4>(data_));
    std::get<4>(data_).clear();
    ScriptMemory::Add(-static_cast<int64_t>(text.size() * sizeof(char16_t)));
    return text;
  }
  const std::shared_ptr<IScriptObject>& AsObject() const { return std::get<5>(data_); }
  const std::shared_ptr<ScriptArray>& AsArray() const { return std::get<6>(data_); }
  std::shared_ptr<ScriptArray>& AsArray() { return std::get<6>(data_); }

  // Stores an int in place when this value already is one; false otherwise.
  bool TryStoreInt(int32_t value) {
    if (data_.index() != 2) return false;
    *std::get_if<2>(&data_) = value;
    return true;
  }

  // A copy: strings are copied, objects and arrays shared by reference.
  ScriptValue CopyFrom() const { return *this; }

  bool IsTruthy() const;
  // Truncates numbers toward zero; NaN and values outside 32 bits give INT32_MIN.
  int32_t ToInt() const;
  double ToNumber() const;
  // The text form. Arrays nested deeper than 32 levels (a self-containing
  // array, say) show "[...]", and the text of an array stops after
  // StringLengthLimit units with "..." so that it stays bounded.
  std::u16string ToString() const;
  // Appends the text form to `out`.
  void AppendText(std::u16string& out) const;

 private:
  static constexpr int64_t kSlotBytes = sizeof(Storage);
  int64_t TextBytes() const noexcept {
    const auto* text = std::get_if<4>(&data_);
    return text ? static_cast<int64_t>(text->size() * sizeof(char16_t)) : 0;
  }
  void CountText() {
    ScriptMemory::Add(kSlotBytes + TextBytes());
    if (data_.index() == 4) ScriptMemory::Check();
  }

  Storage data_;
};

struct ScriptArray {
  ScriptArray() = default;
  ScriptArray(const ScriptArray&) = default;
  ScriptArray& operator=(const ScriptArray&) = default;
  // Releases nested arrays one at a time, so that an array nested a million
  // levels deep is freed without deep recursion.
  ~ScriptArray();

  std::vector<ScriptValue> elements;
};

std::shared_ptr<ScriptArray> MakeScriptArray(std::vector<ScriptValue> elements = {});

// Text of a double: the integer when the double is one within 64 bits,
// otherwise "%.10g" in the C locale.
std::u16string FormatScriptNumber(double value);
// Leading decimal integer after optional white space and sign; 0 when there
// are no digits or the value leaves 32 bits.
int32_t ParseScriptInt(std::u16string_view text);
// Leading decimal or "0x" hexadecimal number, "inf", "infinity" or "nan";
// 0 when nothing parses or the result leaves the double range.
double ParseScriptNumber(std::u16string_view text);

bool ScriptValuesEqual(const ScriptValue& a, const ScriptValue& b);
bool ScriptValueLess(const ScriptValue& a, const ScriptValue& b);
bool ScriptValueLessOrEqual(const ScriptValue& a, const ScriptValue& b);
// a / b as numbers; the caller rules out a zero divisor first.
ScriptValue DivideScriptValues(const ScriptValue& a, const ScriptValue& b);

class IScriptIterator {
 public:
  virtual ~IScriptIterator() = default;
  virtual bool hasNext() = 0;
  virtual ScriptValue next() = 0;
};

// An application object as scripts see it. Names compare exactly, with case.
// A host object may raise ScriptRuntimeError (line 0) from any operation.
class IScriptObject {
 public:
  virtual ~IScriptObject() = default;
  virtual bool hasProperty(const std::u16string& name) = 0;
  virtual ScriptValue getProperty(const std::u16string& name) = 0;
  virtual bool setProperty(const std::u16string& name, const ScriptValue& value) = 0;
  virtual bool hasMethod(const std::u16string& name) = 0;
  virtual ScriptValue callMethod(const std::u16string& name, const std::vector<ScriptValue>& arguments) = 0;
  virtual ScriptValue getIndex(int32_t index) = 0;
  virtual bool setIndex(int32_t index, const ScriptValue& value) = 0;
  virtual std::shared_ptr<IScriptIterator> iterate() = 0;
  virtual std::u16string typeName() = 0;
};

class NullIterator final : public IScriptIterator {
 public:
  bool hasNext() override { return false; }
  ScriptValue next() override { return {}; }
};

// Defaults for every operation but typeName: nothing is there.
class ScriptObjectBase : public IScriptObject {
 public:
  bool hasProperty(const std::u16string&) override { return false; }
  ScriptValue getProperty(const std::u16string&) override { return {}; }
  bool setProperty(const std::u16string&, const ScriptValue&) override { return false; }
  bool hasMethod(const std::u16string&) override { return false; }
  ScriptValue callMethod(const std::u16string&, const std::vector<ScriptValue>&) override { return {}; }
  ScriptValue getIndex(int32_t) override { return {}; }
  bool setIndex(int32_t, const ScriptValue&) override { return false; }
  std::shared_ptr<IScriptIterator> iterate() override { return std::make_shared<NullIterator>(); }
};

// The host of one run, shared with every host object of the run.
struct ScriptRunContext {
  CBrindlecastDoc* document = nullptr;  // not owned; null without a document
  std::function<bool(std::function<void()>)> runOnUiThread;
  std::function<void(const std::u16string&)> print;
  std::atomic<bool>* cancelFlag = nullptr;
  int64_t statementLimit = 0;  // statement ticks allowed; 0: no limit
  // Bytes the values a run makes may hold at once, beyond those held when it
  // started; 0: no limit.
  int64_t memoryBudget = int64_t{512} << 20;
  std::unordered_map<std::u16string, ScriptValue> globals;
};

struct ScriptRuntimeError {
  int32_t line = 0;  // 0: no line attached
  std::u16string message;
};
struct ScriptStopRequest {};
struct ScriptBreakRequest {
  int32_t line = 0;
};
struct ScriptContinueRequest {
  int32_t line = 0;
};
struct ScriptReturnRequest {
  int32_t line = 0;
  ScriptValue value;
};
struct ScriptCancelRequest {};

// The message of every length-limit error.
inline constexpr std::u16string_view kStringTooLong = u"string too long (the limit is 4,194,304 characters)";
inline constexpr std::u16string_view kArrayTooLong = u"array too long (the limit is 1,048,576 elements)";
inline constexpr std::u16string_view kScriptTooLong = u"script too long (the limit is 4,194,304 characters)";

}  // namespace script
