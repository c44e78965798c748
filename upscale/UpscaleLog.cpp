// Environment switches and the diagnostic log of the upscaler.
#include "upscale/UpscaleLog.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/Environment.h"

namespace upscale {

std::string ReadEnvironmentString(const char* name) {
  std::optional<std::string> value = platform::GetVariable(name);
  // A 1023-byte value passes but a 1024-byte one comes back empty, so one empty() test covers
  // unset, blank and overlong.
  if (!value || value->empty() || value->size() > 1023) return {};
  return std::move(*value);
}

void AppendUpscaleLog(std::string_view line) {
  const std::string path = ReadEnvironmentString("QUILLFERN_DUMP_UPSCALE");
  if (path.empty()) return;
  // Binary append keeps earlier lines and writes "\n" untranslated.
  std::FILE* file = std::fopen(path.c_str(), "ab");
  if (file == nullptr) return;
  // Passes the length because a string_view need not be null-terminated.
  std::fwrite(line.data(), 1, line.size(), file);
  std::fputc('\n', file);
  std::fclose(file);
}

}  // namespace upscale
