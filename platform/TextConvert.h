// Conversions between the program's UTF-16 text and the byte encodings at its
// edges: UTF-8 for files, JSON and the wire, Windows-1252 for the archive's
// narrow strings. Invalid input becomes U+FFFD (or '?' in Windows-1252); no
// conversion ever fails or throws.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

std::string Utf16ToUtf8(std::u16string_view text);
std::u16string Utf8ToUtf16(std::string_view bytes);

// True when `bytes` are well-formed UTF-8: Utf8ToUtf16 replaces nothing.
bool IsValidUtf8(std::string_view bytes);

// A file's path or name as messages and titles show it: bytes that are not
// UTF-8 become U+FFFD and control characters are written as escapes ("\n",
// "\t", "\x1B"), so a name never fails to convert and never breaks a
// message's lines. For display only; the path itself is what opens the file.
std::u16string PathForDisplay(const std::filesystem::path& path);
// The same as UTF-8, for messages built as bytes (exceptions, log lines).
std::string PathForDisplayUtf8(const std::filesystem::path& path);

// The file a path written in a file names: an absolute path as it stands, a
// relative one (".." included) taken from `folder`; a lone surrogate becomes
// U+FFFD. nullopt for a path that can name no file (empty, or holding a NUL,
// where a path stops). Only joins: nothing is looked at on disk.
std::optional<std::filesystem::path> PathWrittenIn(const std::filesystem::path& folder, std::u16string_view written);

// Windows-1252 ("system code page" bytes). The five undefined bytes 0x81,
// 0x8D, 0x8F, 0x90 and 0x9D map to the C1 controls of the same value, as
// Windows does.
std::u16string Cp1252ToUtf16(std::string_view bytes);
// Characters Windows-1252 cannot hold become '?'.
std::string Utf16ToCp1252(std::u16string_view text);

// Decodes one code point at `pos` (advancing it); a lone surrogate decodes as
// itself so that positions keep counting UTF-16 units.
char32_t DecodeUtf16At(std::u16string_view text, size_t& pos);
void AppendUtf16(std::u16string& out, char32_t codePoint);

}  // namespace platform
