// libFuzzer entry for the settings file parser: any bytes load, and what
// loaded survives being written and read again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/SettingsStore.h"
#include "tests/fuzz/FuzzSeeds.h"

std::vector<std::string> QuillfernFuzzSeeds() {
  return {"; Quillfern settings\n\n[Window]\nWidth=1200\nName=caf\xC3\xA9\n\n[Recent Files]\nFile1=/home/a b.quill\n",
          "\xEF\xBB\xBF[A]\r\nb = 1\r\n[A]\nb=2\n[\\]=]\nkey\\=x=\\n\n"};
}

std::vector<std::string> QuillfernFuzzPieces() { return {"[", "]", "=", "\\", "\\n", "\\x", "\n[S]\n"}; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  platform::SettingsStore store("/nonexistent/Quillfern.ini");
  store.LoadText(std::string_view(reinterpret_cast<const char*>(data), size));
  platform::SettingsStore again("/nonexistent/Quillfern.ini");
  again.LoadText(store.SavedText());
  if (again.SavedText() != store.SavedText()) std::abort();
  return 0;
}
