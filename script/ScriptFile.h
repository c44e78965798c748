// Reading script files: UTF-8 text whose leading byte-order mark is dropped.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace script {

// The file's text as UTF-16 without a leading byte-order mark; nothing when
// the file cannot be read.
std::optional<std::u16string> LoadScriptFile(const std::filesystem::path& path);
// The same for bytes already read.
std::u16string DecodeScriptBytes(std::string_view bytes);

}  // namespace script
