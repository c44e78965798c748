// "TLRTBIN1", the binary form of a rich-text fragment used on the clipboard
// and inside drawings: little-endian, family names by name, every count and
// value bounded on reading.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "drawing/RichText.h"

namespace textlib {

// Encodes the fragment (version 4). Never fails.
std::vector<uint8_t> WriteTlrtbin(const RichTextFragment& fragment);

// Decodes `size` bytes at `data`; nothing for any damaged, truncated,
// oversized or over-long input, never a partial fragment. Family names are
// interned only when the whole read succeeds. May throw std::bad_alloc.
std::optional<RichTextFragment> ReadTlrtbin(const uint8_t* data, size_t size);

// ReadTlrtbin with allocation failures turned into an empty result.
std::optional<RichTextFragment> ReadTlrtbinNoThrow(const uint8_t* data, size_t size) noexcept;

}  // namespace textlib
