// Reading script files.
#include "script/ScriptFile.h"

#include <vector>

#include "platform/AtomicFile.h"
#include "platform/TextConvert.h"
#include "script/ScriptLexer.h"

namespace script {

std::u16string DecodeScriptBytes(std::string_view bytes) {
  return std::u16string(StripScriptByteOrderMark(platform::Utf8ToUtf16(bytes)));
}

std::optional<std::u16string> LoadScriptFile(const std::filesystem::path& path) {
  try {
    const std::vector<uint8_t> bytes = platform::ReadFileBytes(path, kMaxScriptFileBytes);
    return DecodeScriptBytes(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace script
