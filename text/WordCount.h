// Word counting as the status bar, the block view and exports show it.
#pragma once

#include <cstdint>
#include <string_view>

// Runs of characters other than space, tab, line feed and carriage return
// that hold at least one letter or digit.
uint64_t CountWords(std::u16string_view text);
