// libFuzzer entry for the check the program's JSON files pass before they
// are read and written over (platform::KeepJsonFileBeforeWriting): bytes the
// JSON library parses reach the write-back as the library parses them, and
// the file is kept as holding more exactly when one of its objects names a
// member twice; any other bytes are kept as unreadable.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/JsonFile.h"
#include "platform/KeptFiles.h"
#include "platform/Log.h"
#include "tests/fuzz/FuzzSeeds.h"
#include "tests/fuzz/FuzzTempFile.h"

namespace {

using platform::JsonValue;

// The library's own parse of `text`, and whether an object of it named more
// members than it kept; nothing when the text is refused.
std::optional<JsonValue> LibraryParse(std::string_view text, bool& repeats) {
  std::vector<std::size_t> named;  // members named so far, per open object
  try {
    return platform::ParseJsonText(text, [&](int /*depth*/, JsonValue::parse_event_t event, JsonValue& value) {
      using Event = JsonValue::parse_event_t;
      if (event == Event::object_start) named.push_back(0);
      if (event == Event::key) ++named.back();
      if (event == Event::object_end) {
        repeats = repeats || named.back() != value.size();
        named.pop_back();
      }
      return true;
    });
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

bool Says(const std::vector<std::string>& logged, std::string_view words) {
  return logged.size() == 1 && logged[0].find(words) != std::string::npos;
}

}  // namespace

std::vector<std::string> QuillfernFuzzSeeds() {
  return {R"({"items":[{"name":"A","prompt":"p"},{"name":"B","prompt":"q","name":"C"}],"more":{"x":[1,2.5,-3]}})",
          R"([{"a":1,"\u0061":2},[[],{}],{"a\/b":null,"a/b":true},"caf\u00e9 \ud83d\ude00",18446744073709551615])",
          "\xEF\xBB\xBF{\"k\":{\"k\":{\"k\":{}}},\"l\":{\"k\":0}}", R"({"":0,"":1})", "[1,2"};
}

std::vector<std::string> QuillfernFuzzPieces() {
  return {"{", "}", "[", "]", ",", ":", "\"a\"", "\"\\u0061\"", "\"\\/\""};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const fuzz_support::TempFile file("file.json");
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  bool repeats = false;
  const std::optional<JsonValue> parsed = LibraryParse(bytes, repeats);

  std::optional<JsonValue> handed;
  std::vector<std::string> logged;
  const platform::LogSink previous =
      platform::SetLogSink([&logged](std::string_view line) { logged.emplace_back(line); });
  const bool checked =
      platform::KeepJsonFileBeforeWriting(file.Write(bytes), "the file", [&handed](const JsonValue& value) {
        handed = value;
        return std::optional(value);
      });
  platform::SetLogSink(previous);
  platform::TakeKeptFileNotices();
  // Each input is kept under the first name again.
  std::error_code ignored;
  std::filesystem::remove(file.Path().parent_path() / "file.earlier.json", ignored);
  std::filesystem::remove(file.Path().parent_path() / "file.unreadable.json", ignored);

  if (!checked || handed.has_value() != parsed.has_value()) std::abort();
  if (!parsed) {
    if (!Says(logged, "could not be read")) std::abort();
  } else if (handed->dump() != parsed->dump() ||
             (repeats ? !Says(logged, "is written more than once") : !logged.empty())) {
    std::abort();
  }
  return 0;
}
