// Reading script files.
#include "script/ScriptFile.h"

#include <fstream>
#include <iterator>

#include "platform/TextConvert.h"
#include "script/ScriptLexer.h"

namespace script {

std::u16string DecodeScriptBytes(std::string_view bytes) {
  return std::u16string(StripScriptByteOrderMark(platform::Utf8ToUtf16(bytes)));
}

std::optional<std::u16string> LoadScriptFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return DecodeScriptBytes(bytes);
}

}  // namespace script
