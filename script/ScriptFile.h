// Reading script files: UTF-8 text whose leading byte-order mark is dropped.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace script {

// Script files are read up to this size.
inline constexpr std::size_t kMaxScriptFileBytes = std::size_t{16} << 20;

// The file's text as UTF-16 without a leading byte-order mark; nothing when
// the file cannot be read (not a regular file, or larger than the limit
// included).
std::optional<std::u16string> LoadScriptFile(const std::filesystem::path& path);
// The same for bytes already read.
std::u16string DecodeScriptBytes(std::string_view bytes);

}  // namespace script
