// Reading and writing the program's JSON files, and parsing JSON texts, over
// nlohmann-json: objects keep their members sorted by key, so every file lists
// its keys in ascending order.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/AtomicFile.h"

namespace platform {

using JsonValue = nlohmann::json;

// A parsed JSON value held by shared ownership, plus one node inside it (the
// root after loading). Empty when both are null; copies share the value.
struct JsonNodeRef {
  std::shared_ptr<const JsonValue> owner;
  const JsonValue* node = nullptr;

  bool IsEmpty() const { return node == nullptr; }
};

// The program's JSON files (prompts, recipes, servers) are read up to this
// size.
inline constexpr std::size_t kMaxJsonFileBytes = std::size_t{12} << 20;

// Every JSON text is parsed only within these: about a million values,
// counted as the opening brackets and commas outside strings (an array of
// empty objects, the costliest shape, then parses to about 60 MB), and a
// nesting far deeper than any file or reply of the program.
inline constexpr std::size_t kMaxJsonValues = std::size_t{1} << 20;
inline constexpr std::size_t kMaxJsonDepth = 128;

// Where and why a JSON text passes those limits.
struct JsonOverLimits {
  std::size_t at = 0;  // the byte where it did
  std::string reason;  // "nests deeper than 128 levels", "holds more than 1048576 values"
};
// Measured on the text's strings, brackets and commas alone, in one pass, so
// damaged JSON is measured too. Nothing when the text keeps within them.
std::optional<JsonOverLimits> FindJsonOverLimits(std::string_view text);

// Parses a whole UTF-8 file (a leading byte-order mark is allowed, comments
// and trailing text are not). Null when the file is missing, unreadable,
// larger than kMaxJsonFileBytes, past the limits above or not valid JSON;
// never throws.
std::shared_ptr<JsonValue> LoadJsonFile(const std::filesystem::path& path);
// The root of LoadJsonFile, or an empty handle.
JsonNodeRef LoadJsonDocument(const std::filesystem::path& path);
// The member `key` (compared byte for byte) of the handle's node; null when
// the handle is empty, its node is not an object or the key is absent. The
// caller checks the member's kind.
const JsonValue* FindJsonMember(const JsonNodeRef& ref, std::string_view key);

// A JSON document being built: a shared root plus a JSON Pointer naming the
// node this handle stands for. Handles made from one document share its
// root; a null handle has no root and ignores every write.
class JsonDocument {
 public:
  JsonDocument() = default;

  // The node this handle names; null for a null handle or a pointer that no
  // longer leads anywhere.
  JsonValue* Root() const;
  // When Root() is an object: makes its member `key` an empty array unless it
  // already is one, and returns a handle naming it. Otherwise a null handle.
  JsonDocument EnsureArrayMember(std::string_view key) const;
  // When Root() is an array: appends an empty object and returns a handle
  // naming it. Otherwise a null handle.
  JsonDocument AppendArrayElement() const;
  // The pointer in its RFC 6901 text form ("" for the root, "/items/0").
  std::string Pointer() const;
  bool IsNull() const { return root_ == nullptr; }

  // Writes the whole tree (whichever node this handle names), indented by two
  // blanks, lines ended by carriage return and line feed, no line end after
  // the last bracket. The text is built in memory and replaces the file
  // atomically, so a failure leaves the previous file whole. False for a null
  // handle, a string that is not valid UTF-8, or a failed write. A file that
  // may hold a secret passes platform::kPrivateFileOptions.
  // `error`, when given, receives why a save failed.
  bool SaveToFile(const std::filesystem::path& path, const platform::AtomicWriteOptions& options = {},
                  std::string* error = nullptr) const;

 private:
  friend JsonDocument NewJsonObjectDocument();
  JsonDocument(std::shared_ptr<JsonValue> root, JsonValue::json_pointer pointer)
      : root_(std::move(root)), pointer_(std::move(pointer)) {}

  std::shared_ptr<JsonValue> root_;
  JsonValue::json_pointer pointer_;
};

// A document whose root is an empty object.
JsonDocument NewJsonObjectDocument();

// What the program writes back for a file's parsed JSON, read as its reader
// reads it; nothing when the reader refuses the value.
using JsonWriteBack = std::function<std::optional<JsonValue>(const JsonValue& file)>;

// Where `file` holds something that `written` leaves out: a member `written`
// lacks, an element past its end, or a value written back otherwise (a null
// holds nothing). A value a reader mends (a negative count made 0, an
// unknown word the default) is one the file would lose. Numbers compare by
// value (3 and 3.0 are one) and members in any order. The place as a JSON
// Pointer ("" for the root); nothing when `written` holds all of `file`.
std::optional<std::string> FindJsonLeftOut(const JsonValue& file, const JsonValue& written);

// The value of a JSON number that is whole, however it is written (3, 3.0,
// 3e0), held within the 64-bit range (1e19 gives its top); nothing for a
// number with a fraction (7.5) or that is not finite, or for a value of
// another kind. The program's files read their counts and limits through it.
std::optional<std::int64_t> JsonWholeNumber(const JsonValue& value);

// The rule for a JSON file that the program reads and later writes back: the
// file at `path` is kept beside itself (platform::KeepFileBeside) when it is
// there but cannot be read whole (unreadable, larger than kMaxJsonFileBytes,
// past the limits above, not valid JSON, or refused by `writeBack`), or when
// it holds something `writeBack` leaves out: a member of an object whose
// name comes again later in it (the parsed value keeps only the last), or
// what `writeBack` does not write. Called where the file is read,
// so the user hears of it at once, and again before each write over it.
// False when such a file cannot be kept (`error` says why): the caller must
// not write. True otherwise, also for a missing file and an empty path.
// `what` names the file for the user ("the prompt library").
bool KeepJsonFileBeforeWriting(const std::filesystem::path& path, std::string_view what,
                               const JsonWriteBack& writeBack, std::string* error = nullptr);

// The texts of the elements of the array member `key` of a text whose root is
// an object, found by its structure alone (strings, brackets, commas), so a
// bad byte or number inside one element spoils only that element, which the
// caller parses on its own. Nothing when the structure around the elements
// is broken, the root is not an object or it has no such array. A leading
// byte-order mark is allowed; member names are compared as written.
std::optional<std::vector<std::string_view>> SplitJsonArrayMember(std::string_view text, std::string_view key);

// Parses a UTF-8 text (comments not allowed); throws JsonValue::parse_error
// when it is not valid JSON or passes the limits above.
JsonValue ParseJsonText(std::string_view text, const JsonValue::parser_callback_t& callback = nullptr);

}  // namespace platform
