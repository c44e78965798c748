// libFuzzer entry for the server list file "llm_server_list.json": any bytes
// either load or are refused, and a list that loads is written (a file it
// would not write again kept beside it) and read back to the same entries,
// keys and all, with a keyring and without one.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string_view>

#include "app/LlmServerList.h"
#include "platform/Log.h"
#include "tests/fuzz/FuzzSeeds.h"
#include "tests/fuzz/FuzzTempFile.h"

namespace {

class MemorySecretStore final : public app::ISecretStore {
 public:
  std::map<std::string, std::string, std::less<>> secrets;
  bool IsAvailable() override { return true; }
  std::optional<std::string> Lookup(std::string_view account) override {
    const auto it = secrets.find(account);
    return it == secrets.end() ? std::string() : it->second;
  }
  bool Store(std::string_view account, std::string_view secret) override {
    secrets[std::string(account)] = std::string(secret);
    return true;
  }
  bool Remove(std::string_view account) override {
    if (const auto it = secrets.find(account); it != secrets.end()) secrets.erase(it);
    return true;
  }
};

}  // namespace

std::vector<std::string> QuillfernFuzzSeeds() {
  return {
      R"({"items":[{"id":"{A1}","name":"Local","baseUrl":"http://127.0.0.1:8080/v1","apiKey":"","modelName":"m",)"
      R"("sendModel":true},{"name":"No id","baseUrl":"https://example.org","apiKey":"sk-1"}]})",
      // Damaged around one element: the others still load.
      "{\"items\":[{\"id\":\"a\",\"baseUrl\":\"u\",\"apiKey\":\"k\"},{\"id\":\"b\",\"baseUrl\":\"\xFF\"},"
      "{\"id\":\"a\",\"baseUrl\":\"v\",\"sendModel\":1e400},[1,2],{\"id\":\"c\",\"baseUrl\":\"w\",\"name\":\"caf\xC3\xA9\"}]}",
      R"({"items":{}})",
      R"([{"baseUrl":"x"}])",
  };
}

std::vector<std::string> QuillfernFuzzPieces() {
  return {"\"items\"", "\"id\"", "\"name\"", "\"baseUrl\"", "\"apiKey\"", "\"modelName\"", "\"sendModel\"", "true",
          "false", "null", "{\"baseUrl\":\"x\"}", "\\u0000", "\\uD800", "\\\""};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const fuzz_support::TempFile file("llm_server_list.json");
  static const bool quiet = [] {
    platform::SetLogSink([](std::string_view) {});
    return true;
  }();
  (void)quiet;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  for (const bool keyring : {false, true}) {
    // A list the saves would not write again as it stands is kept beside the
    // file; those copies are not what is looked at here.
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(file.Path().parent_path(), ignored)) {
      if (entry.path() != file.Path()) std::filesystem::remove(entry.path(), ignored);
    }
    MemorySecretStore secrets;
    app::ISecretStore* store = keyring ? &secrets : nullptr;
    std::vector<app::LlmServerEntry> list;
    std::vector<std::string> notices;
    if (!app::LoadLlmServerList(list, file.Write(bytes), store, &notices)) {
      if (!list.empty()) std::abort();
      continue;
    }
    for (const auto& entry : list) {
      if (entry.id.empty() || entry.baseUrl.empty()) std::abort();
    }
    if (!app::SaveLlmServerList(list, file.Path(), store)) std::abort();
    std::vector<app::LlmServerEntry> again;
    if (!app::LoadLlmServerList(again, file.Path(), store) || again != list) {
      std::abort();
    }
  }
  return 0;
}
