// Texts of the main frame's status bar and title bar.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace app {

// The decimal digits with "," before every group of three from the right:
// 1234567 gives "1,234,567".
std::u16string FormatWithThousands(std::uint64_t value);
// "1 word", "0 words", "1,234,567 words".
std::u16string WordCountText(std::uint64_t count);
// "<document title> - Quillfern", with "*" before the title while the book
// has unsaved changes.
std::u16string FrameTitle(std::u16string_view documentTitle, bool modified = false);
// A file's size as people read it: "980 bytes", "612 KB", "2.4 MB" (1024
// bytes to the KB, one decimal below 10 MB).
std::u16string FileSizeText(std::uint64_t bytes);

}  // namespace app
