// Reading and writing script files: UTF-8 text whose leading byte-order
// mark is dropped when read (and noted, for a file written back).
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace script {

// Script files are read up to this size.
inline constexpr std::size_t kMaxScriptFileBytes = std::size_t{16} << 20;

// A script file's text without its byte-order mark, and whether it had one.
struct ScriptFileText {
  std::u16string text;
  bool byteOrderMark = false;
};

// The file's text as UTF-16 without a leading byte-order mark; nothing when
// the file cannot be read (not a regular file, or larger than the limit
// included).
std::optional<ScriptFileText> ReadScriptFile(const std::filesystem::path& path);
std::optional<std::u16string> LoadScriptFile(const std::filesystem::path& path);
// The same for bytes already read.
std::u16string DecodeScriptBytes(std::string_view bytes);

// Writes the text as UTF-8 in place of the file at `path`, after a
// byte-order mark when `file` says so: a file read with ReadScriptFile is
// written back as it was. Throws std::system_error when it cannot.
void WriteScriptFile(const std::filesystem::path& path, const ScriptFileText& file);

// For a script file that the program reads and later writes back (the last
// script, a script loaded and saved again): keeps the file at `path` beside
// itself (platform::KeepFileBeside) when it is there but LoadScriptFile
// cannot read it, when it holds bytes that are not UTF-8, which would come
// back as U+FFFD, or when it holds a NUL byte, past which the editor holds
// nothing. `what` names it for the user. False when such a file cannot be
// kept: it must not be written.
bool KeepScriptFileBeforeWriting(const std::filesystem::path& path, std::string_view what);

}  // namespace script
