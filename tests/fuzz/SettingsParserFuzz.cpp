// libFuzzer entry for the settings file parser: any bytes load, and what
// loaded survives being written and read again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/SettingsStore.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  platform::SettingsStore store("/nonexistent/Quillfern.ini");
  store.LoadText(std::string_view(reinterpret_cast<const char*>(data), size));
  platform::SettingsStore again("/nonexistent/Quillfern.ini");
  again.LoadText(store.SavedText());
  if (again.SavedText() != store.SavedText()) std::abort();
  return 0;
}
