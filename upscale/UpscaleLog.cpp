// Environment switches and the diagnostic log of the upscaler.
#include "upscale/UpscaleLog.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace upscale {

std::string ReadEnvironmentString(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return {};
  const std::size_t length = std::strlen(value);
  if (length < 1 || length > 1023) return {};
  return std::string(value, length);
}

void AppendUpscaleLog(std::string_view line) {
  const std::string path = ReadEnvironmentString("QUILLFERN_DUMP_UPSCALE");
  if (path.empty()) return;
  std::FILE* file = std::fopen(path.c_str(), "ab");
  if (file == nullptr) return;
  std::fwrite(line.data(), 1, line.size(), file);
  std::fputc('\n', file);
  std::fclose(file);
}

}  // namespace upscale
