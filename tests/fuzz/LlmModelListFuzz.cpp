// libFuzzer entry for the model list: any body either parses as JSON or is
// refused, never thrown; the models read from any JSON all have an id.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "llm/ModelNames.h"
#include "llm/WireDialect.h"
#include "platform/TextConvert.h"
#include "tests/fuzz/FuzzSeeds.h"

std::vector<std::string> QuillfernFuzzSeeds() {
  return {R"({"object":"list","data":[{"id":"org/model-7b-instruct","owned_by":"me"},{"id":"x:free"},{"id":""},5]})",
          R"({"data":{"id":"a"}})", R"({"error":{"message":"no"}})"};
}

std::vector<std::string> QuillfernFuzzPieces() {
  return {"\"data\"", "\"id\"", "\"owned_by\"", "-gguf", ":free", "13.5b", "{\"id\":\"", "\"},"};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto reply = llm::ParseReplyBody(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!reply) return 0;
  for (const llm::ModelInfo& model : llm::ParseModelList(*reply)) {
    if (model.id.empty()) std::abort();
    const std::u16string id = platform::Utf8ToUtf16(model.id);
    llm::PrettyModelName(id);
    llm::ModelSizeLabel(id);
    llm::ModelTagLabels(id);
  }
  return 0;
}
