// libFuzzer entry for the prompt library file: any bytes either load or
// leave the library untouched; what loads is written and read back to the
// same entries, and goes through the sectioned edit text unchanged when its
// names can stand in a section header.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "llm/PromptLibrary.h"
#include "platform/Unicode.h"
#include "tests/fuzz/FuzzSeeds.h"
#include "tests/fuzz/FuzzTempFile.h"

namespace {

bool IsTrimmed(char16_t c) { return c == 0xFEFF || platform::unicode::IsSpace(c); }

// Names the edit text keeps as they are: no line break, nothing trimmed at
// either end.
bool HeaderSafe(const std::u16string& name) {
  return !name.empty() && name.find(u'\n') == std::u16string::npos && !IsTrimmed(name.front()) && !IsTrimmed(name.back());
}

}  // namespace

std::vector<std::string> QuillfernFuzzSeeds() {
  return {R"({"items":[{"name":"Tighten","prompt":"Tighten this:\n{current_variation}"},)"
          R"({"name":"Tighten","prompt":"[Other]\n// not a comment\n\\\n  \n"},{"name":"","prompt":"x"},)"
          R"({"name":5},{"name":"caf\u00e9 \ud83d\ude00","prompt":7},"text"]})",
          R"({"items":[]})", R"({"other":1})", "[]"};
}

std::vector<std::string> QuillfernFuzzPieces() {
  return {"\"items\"", "\"name\"", "\"prompt\"", "\\n", "\\r", "[", "]", "//", "\\\\", "{current_variation}", "\\u2028"};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const fuzz_support::TempFile file("prompt_library.json");
  llm::PromptLibrary library{{u"unchanged", u"on failure"}};
  if (!llm::LoadPromptLibrary(library, file.Write({reinterpret_cast<const char*>(data), size}))) {
    if (library != llm::PromptLibrary{{u"unchanged", u"on failure"}}) std::abort();
    return 0;
  }
  bool safeNames = true;
  for (const auto& entry : library) {
    if (entry.name.empty()) std::abort();
    safeNames = safeNames && HeaderSafe(entry.name);
  }
  if (!llm::SavePromptLibrary(library, file.Path())) std::abort();
  llm::PromptLibrary again;
  // An empty library is written as an empty list, which reads as the
  // built-in prompts.
  llm::PromptLibrary expected = library;
  if (expected.empty()) llm::MakeBuiltInPrompts(expected);
  if (!llm::LoadPromptLibrary(again, file.Path()) || again != expected) std::abort();
  llm::PromptLibrary edited;
  llm::PromptLibraryFromSectionText(edited, llm::PromptLibraryToSectionText(library));
  if (safeNames && edited != library) std::abort();
  return 0;
}
