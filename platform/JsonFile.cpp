// JSON file loading, document building and atomic saving.
#include "platform/JsonFile.h"

#include <exception>
#include <vector>

namespace platform {

std::shared_ptr<JsonValue> LoadJsonFile(const std::filesystem::path& path) {
  try {
    const std::vector<std::uint8_t> bytes = platform::ReadFileBytes(path);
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

bool JsonDocument::SaveToFile(const std::filesystem::path& path, const platform::AtomicWriteOptions& options) const {
  if (!root_) return false;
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
  } catch (const std::exception&) {
    return false;
  }
}

JsonDocument NewJsonObjectDocument() {
  return {std::make_shared<JsonValue>(JsonValue::object()), JsonValue::json_pointer()};
}

JsonValue ParseJsonText(std::string_view text, const JsonValue::parser_callback_t& callback) {
  return JsonValue::parse(text, callback, /*allow_exceptions=*/true, /*ignore_comments=*/false);
}

}  // namespace platform
