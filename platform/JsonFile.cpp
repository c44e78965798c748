// JSON file loading, document building and atomic saving.
#include "platform/JsonFile.h"

#include <cmath>
#include <cstdint>
#include <exception>
#include <limits>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/KeptFiles.h"

namespace platform {
namespace {

enum class JsonKind { kNull, kBoolean, kNumber, kString, kArray, kObject, kOther };

JsonKind KindOf(const JsonValue& value) {
  if (value.is_null()) return JsonKind::kNull;
  if (value.is_boolean()) return JsonKind::kBoolean;
  if (value.is_number()) return JsonKind::kNumber;
  if (value.is_string()) return JsonKind::kString;
  if (value.is_array()) return JsonKind::kArray;
  if (value.is_object()) return JsonKind::kObject;
  return JsonKind::kOther;
}

// Numbers compare by value, whichever way they were written: 3 and 3.0 are
// one number, and so are an integer read unsigned and one written signed.
bool SameNumber(const JsonValue& a, const JsonValue& b) {
  if (a.is_number_float() || b.is_number_float()) return a.get<double>() == b.get<double>();
  const auto negative = [](const JsonValue& n) { return !n.is_number_unsigned() && n.get<std::int64_t>() < 0; };
  const bool aNegative = negative(a);
  const bool bNegative = negative(b);
  if (aNegative != bNegative) return false;
  return aNegative ? a.get<std::int64_t>() == b.get<std::int64_t>() : a.get<std::uint64_t>() == b.get<std::uint64_t>();
}

// Whether `file` holds something `written` leaves out; `place` then gets
// the tokens of where, innermost first, so that no place is built for the
// members that hold nothing more. Depth is bounded by the limits every
// parsed text keeps within.
bool LeftOut(const JsonValue& file, const JsonValue& written, std::vector<std::string>& place) {
  const JsonKind kind = KindOf(file);
  if (kind == JsonKind::kNull) return false;
  if (kind != KindOf(written)) return true;
  if (kind == JsonKind::kNumber) return !SameNumber(file, written);
  if (kind == JsonKind::kBoolean || kind == JsonKind::kString) return file != written;
  if (kind == JsonKind::kObject) {
    // Both objects hold their members sorted by name, so one pass over each
    // pairs them, however long the names.
    const JsonValue::object_t& kept = written.get_ref<const JsonValue::object_t&>();
    auto other = kept.begin();
    for (const auto& [key, value] : file.get_ref<const JsonValue::object_t&>()) {
      while (other != kept.end() && other->first < key) ++other;
      if (other == kept.end() || other->first != key || LeftOut(value, other->second, place)) {
        place.push_back(key);
        return true;
      }
    }
  } else if (kind == JsonKind::kArray) {
    for (std::size_t i = 0; i < file.size(); ++i) {
      if (i >= written.size() || LeftOut(file[i], written[i], place)) {
        place.push_back(std::to_string(i));
        return true;
      }
    }
  }
  return false;
}

// Builds the parsed value from the parser's events as the library's own
// parse does (of a name named twice, the last member stays), and notes the
// first member name that an object repeats, as a JSON Pointer: the earlier
// members of that name would be lost. Storing a member in its object's map
// finds a repeat in the same step, so the check costs the parse nothing.
// (A name repeated with the same value is noted too; keeping that file
// loses nothing either.) The limits the text keeps within bound the depth.
class RepeatedNameParser {
 public:
  explicit RepeatedNameParser(JsonValue& root) : root_(root) {}

  bool null() { return Add(nullptr); }
  bool boolean(bool value) { return Add(value); }
  bool number_integer(JsonValue::number_integer_t value) { return Add(value); }
  bool number_unsigned(JsonValue::number_unsigned_t value) { return Add(value); }
  bool number_float(JsonValue::number_float_t value, const JsonValue::string_t& /*text*/) { return Add(value); }
  bool string(JsonValue::string_t& value) { return Add(std::move(value)); }
  bool binary(JsonValue::binary_t& value) { return Add(std::move(value)); }
  bool start_object(std::size_t /*size*/) { return Open(JsonValue::value_t::object); }
  bool start_array(std::size_t /*size*/) { return Open(JsonValue::value_t::array); }
  bool end_object() { return Close(); }
  bool end_array() { return Close(); }

  bool key(JsonValue::string_t& name) {
    Level& object = open_.back();
    const auto [member, added] = object.value->get_ref<JsonValue::object_t&>().try_emplace(name);
    object.name = &member->first;
    member_ = &member->second;
    if (!added && !found_) found_ = Place();
    return true;
  }

  template <class Failure>
  bool parse_error(std::size_t /*at*/, const std::string& /*token*/, const Failure& failure) {
    throw failure;
  }

  const std::optional<std::string>& Found() const { return found_; }

 private:
  struct Level {
    JsonValue* value = nullptr;         // an array or object being read
    const std::string* name = nullptr;  // of an object's member being read
  };

  // Stores `value` where the text puts it; what it points at stays put
  // while the value is open, since nothing is added to its parent meanwhile.
  template <typename Value>
  JsonValue* Store(Value&& value) {
    if (open_.empty()) {
      root_ = JsonValue(std::forward<Value>(value));
      return &root_;
    }
    JsonValue& parent = *open_.back().value;
    if (parent.is_array()) {
      auto& elements = parent.get_ref<JsonValue::array_t&>();
      elements.emplace_back(std::forward<Value>(value));
      return &elements.back();
    }
    *member_ = JsonValue(std::forward<Value>(value));
    return member_;
  }

  template <typename Value>
  bool Add(Value&& value) {
    Store(std::forward<Value>(value));
    return true;
  }

  bool Open(JsonValue::value_t kind) {
    open_.push_back({Store(kind)});
    return true;
  }

  bool Close() {
    open_.pop_back();
    return true;
  }

  // Where the member just named is: the open arrays' last elements and the
  // open objects' members being read.
  std::string Place() const {
    JsonValue::json_pointer at;
    for (const Level& level : open_) at = level.value->is_object() ? at / *level.name : at / (level.value->size() - 1);
    return at.to_string();
  }

  JsonValue& root_;
  std::vector<Level> open_;
  JsonValue* member_ = nullptr;  // where the value of the member just named goes
  std::optional<std::string> found_;
};

// Throws the parser's error for a text past the limits every text keeps within.
void ThrowWhenOverLimits(std::string_view text) {
  if (const auto over = FindJsonOverLimits(text)) {
    throw JsonValue::parse_error::create(101, over->at + 1, "the JSON text " + over->reason, nullptr);
  }
}

// The parser's message without its "[json.exception.parse_error.101] " tag.
std::string ParseFailure(const std::exception& failure) {
  std::string_view text = failure.what();
  if (text.starts_with('[')) {
    if (const std::size_t end = text.find("] "); end != std::string_view::npos) text.remove_prefix(end + 2);
  }
  return std::string(text);
}

}  // namespace

std::shared_ptr<JsonValue> LoadJsonFile(const std::filesystem::path& path) {
  try {
    const std::vector<std::uint8_t> bytes = platform::ReadFileBytes(path, kMaxJsonFileBytes);
    if (FindJsonOverLimits({reinterpret_cast<const char*>(bytes.data()), bytes.size()})) return nullptr;
    JsonValue value = JsonValue::parse(bytes.begin(), bytes.end(), nullptr, /*allow_exceptions=*/false,
                                       /*ignore_comments=*/false);
    if (value.is_discarded()) return nullptr;
    return std::make_shared<JsonValue>(std::move(value));
  } catch (const std::exception&) {
    return nullptr;
  }
}

JsonNodeRef LoadJsonDocument(const std::filesystem::path& path) {
  std::shared_ptr<const JsonValue> value = LoadJsonFile(path);
  if (!value) return {};
  const JsonValue* node = value.get();
  return {std::move(value), node};
}

const JsonValue* FindJsonMember(const JsonNodeRef& ref, std::string_view key) {
  if (ref.node == nullptr || !ref.node->is_object()) return nullptr;
  const auto it = ref.node->find(key);
  return it == ref.node->end() ? nullptr : &*it;
}

JsonValue* JsonDocument::Root() const {
  if (!root_ || !root_->contains(pointer_)) return nullptr;
  return &root_->at(pointer_);
}

JsonDocument JsonDocument::EnsureArrayMember(std::string_view key) const {
  JsonValue* node = Root();
  if (node == nullptr || !node->is_object()) return {};
  JsonValue& member = (*node)[std::string(key)];
  if (!member.is_array()) member = JsonValue::array();
  return {root_, pointer_ / std::string(key)};
}

JsonDocument JsonDocument::AppendArrayElement() const {
  JsonValue* node = Root();
  if (node == nullptr || !node->is_array()) return {};
  node->push_back(JsonValue::object());
  return {root_, pointer_ / (node->size() - 1)};
}

std::string JsonDocument::Pointer() const { return pointer_.to_string(); }

bool JsonDocument::SaveToFile(const std::filesystem::path& path, const platform::AtomicWriteOptions& options,
                              std::string* error) const {
  if (!root_) {
    if (error) *error = "nothing to save";
    return false;
  }
  try {
    // Line breaks only come from the indentation: strings escape theirs.
    const std::string text = root_->dump(2, ' ', /*ensure_ascii=*/false);
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (char c : text) {
      if (c == '\n') out += '\r';
      out += c;
    }
    platform::WriteFileAtomically(path, out, options);
    return true;
  } catch (const std::exception& failure) {
    if (error) *error = failure.what();
    return false;
  }
}

JsonDocument NewJsonObjectDocument() {
  return {std::make_shared<JsonValue>(JsonValue::object()), JsonValue::json_pointer()};
}

namespace {

constexpr std::size_t kNowhere = std::string_view::npos;

std::size_t SkipSpace(std::string_view text, std::size_t at) {
  while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\n' || text[at] == '\r')) ++at;
  return at;
}

// Just past the string that opens at `at`, or kNowhere when it never closes.
std::size_t SkipString(std::string_view text, std::size_t at) {
  for (++at; at < text.size(); ++at) {
    if (text[at] == '\\') {
      ++at;
    } else if (text[at] == '"') {
      return at + 1;
    }
  }
  return kNowhere;
}

// Just past the value that starts at `at`, or kNowhere when its strings or
// brackets do not close. Scalars are taken as they stand, up to the next
// comma, bracket or blank.
std::size_t SkipValue(std::string_view text, std::size_t at) {
  if (at >= text.size()) return kNowhere;
  if (text[at] == '"') return SkipString(text, at);
  if (text[at] == '[' || text[at] == '{') {
    std::string closers;
    while (at < text.size()) {
      const char c = text[at];
      if (c == '"') {
        at = SkipString(text, at);
        if (at == kNowhere) return kNowhere;
        continue;
      }
      if (c == '[' || c == '{') {
        closers.push_back(c == '[' ? ']' : '}');
      } else if (c == ']' || c == '}') {
        if (closers.empty() || closers.back() != c) return kNowhere;
        closers.pop_back();
        if (closers.empty()) return at + 1;
      }
      ++at;
    }
    return kNowhere;
  }
  const std::size_t start = at;
  while (at < text.size() && std::string_view(",]} \t\r\n").find(text[at]) == kNowhere) ++at;
  return at == start ? kNowhere : at;
}

}  // namespace

std::optional<std::vector<std::string_view>> SplitJsonArrayMember(std::string_view text, std::string_view key) {
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  std::size_t at = SkipSpace(text, 0);
  if (at >= text.size() || text[at] != '{') return std::nullopt;
  std::optional<std::vector<std::string_view>> found;
  at = SkipSpace(text, at + 1);
  while (at < text.size() && text[at] != '}') {
    if (text[at] != '"') return std::nullopt;
    const std::size_t nameEnd = SkipString(text, at);
    if (nameEnd == kNowhere) return std::nullopt;
    const std::string_view name = text.substr(at + 1, nameEnd - at - 2);
    at = SkipSpace(text, nameEnd);
    if (at >= text.size() || text[at] != ':') return std::nullopt;
    at = SkipSpace(text, at + 1);
    if (name == key && at < text.size() && text[at] == '[') {
      std::vector<std::string_view> elements;
      at = SkipSpace(text, at + 1);
      while (at < text.size() && text[at] != ']') {
        const std::size_t end = SkipValue(text, at);
        if (end == kNowhere) return std::nullopt;
        elements.push_back(text.substr(at, end - at));
        at = SkipSpace(text, end);
        if (at < text.size() && text[at] == ',') {
          at = SkipSpace(text, at + 1);
          if (at < text.size() && text[at] == ']') return std::nullopt;
        } else if (at >= text.size() || text[at] != ']') {
          return std::nullopt;
        }
      }
      if (at >= text.size()) return std::nullopt;
      found = std::move(elements);
      ++at;
    } else {
      const std::size_t end = SkipValue(text, at);
      if (end == kNowhere) return std::nullopt;
      at = end;
    }
    at = SkipSpace(text, at);
    if (at < text.size() && text[at] == ',') {
      at = SkipSpace(text, at + 1);
      if (at >= text.size() || text[at] != '"') return std::nullopt;
    } else if (at >= text.size() || text[at] != '}') {
      return std::nullopt;
    }
  }
  // `at` is at the closing brace; only blanks may follow it.
  if (at >= text.size() || SkipSpace(text, at + 1) != text.size()) return std::nullopt;
  return found;
}

std::optional<JsonOverLimits> FindJsonOverLimits(std::string_view text) {
  std::size_t depth = 0;
  std::size_t values = 0;  // every opening bracket and comma adds one
  for (std::size_t at = 0; at < text.size(); ++at) {
    switch (text[at]) {
      case '"':
        at = SkipString(text, at);
        if (at == kNowhere) return std::nullopt;  // the rest is one string
        --at;
        break;
      case '[':
      case '{':
        if (++depth > kMaxJsonDepth) return JsonOverLimits{at, "nests deeper than " + std::to_string(kMaxJsonDepth) + " levels"};
        [[fallthrough]];
      case ',':
        if (++values > kMaxJsonValues) return JsonOverLimits{at, "holds more than " + std::to_string(kMaxJsonValues) + " values"};
        break;
      case ']':
      case '}':
        if (depth > 0) --depth;
        break;
      default:
        break;
    }
  }
  return std::nullopt;
}

std::optional<std::string> FindJsonLeftOut(const JsonValue& file, const JsonValue& written) {
  std::vector<std::string> place;
  if (!LeftOut(file, written, place)) return std::nullopt;
  JsonValue::json_pointer at;
  for (auto token = place.rbegin(); token != place.rend(); ++token) at.push_back(std::move(*token));
  return at.to_string();
}

std::optional<std::int64_t> JsonWholeNumber(const JsonValue& value) {
  constexpr std::int64_t kMost = std::numeric_limits<std::int64_t>::max();
  if (value.is_number_unsigned()) {
    const auto number = value.get<std::uint64_t>();
    return number > static_cast<std::uint64_t>(kMost) ? kMost : static_cast<std::int64_t>(number);
  }
  if (value.is_number_integer()) return value.get<std::int64_t>();
  if (!value.is_number_float()) return std::nullopt;
  const double number = value.get<double>();
  if (!std::isfinite(number) || std::trunc(number) != number) return std::nullopt;
  // 2^63 is the first double past the range; the range's bottom is -2^63.
  if (number >= 0x1p63) return kMost;
  if (number < -0x1p63) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(number);
}

bool KeepJsonFileBeforeWriting(const std::filesystem::path& path, std::string_view what,
                               const JsonWriteBack& writeBack, std::string* error) {
  if (path.empty()) return true;
  std::vector<std::uint8_t> bytes;
  try {
    bytes = ReadFileBytes(path, kMaxJsonFileBytes);
  } catch (const std::system_error& failure) {
    if (failure.code() == std::errc::no_such_file_or_directory) return true;
    return KeepFileBeside(path, KeepReason::kUnreadable, what, failure.what(), error);
  }
  JsonValue file;
  RepeatedNameParser repeated(file);
  try {
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    ThrowWhenOverLimits(text);
    JsonValue::sax_parse(text, &repeated, JsonValue::input_format_t::json, /*strict=*/true, /*ignore_comments=*/false);
  } catch (const std::exception& failure) {
    return KeepFileBeside(path, KeepReason::kUnreadable, what, ParseFailure(failure), error);
  }
  const std::optional<JsonValue> written = writeBack(file);
  if (!written) {
    return KeepFileBeside(path, KeepReason::kUnreadable, what, "it is not laid out as the program reads it", error);
  }
  if (const auto& at = repeated.Found()) {
    return KeepFileBeside(path, KeepReason::kHoldsMore, what,
                          "\"" + *at + "\" is written more than once and only the last is read", error);
  }
  if (const auto at = FindJsonLeftOut(file, *written)) {
    return KeepFileBeside(path, KeepReason::kHoldsMore, what, "\"" + *at + "\" is not written back", error);
  }
  return true;
}

JsonValue ParseJsonText(std::string_view text, const JsonValue::parser_callback_t& callback) {
  ThrowWhenOverLimits(text);
  return JsonValue::parse(text, callback, /*allow_exceptions=*/true, /*ignore_comments=*/false);
}

}  // namespace platform
