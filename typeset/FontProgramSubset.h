// A font program cut down to the characters a document uses, still a whole
// installable font (character map, names, every layout feature for those
// characters), as a word processor embeds it; made with HarfBuzz's
// subsetter. Pure; safe on any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "typeset/Sfnt.h"

namespace typeset {

// Face `faceIndex` of the font file `font` (a collection's too) keeping the
// glyphs of `codePoints` and those the font's features and composite glyphs
// reach from them; none when the font cannot be read or cut. The caller
// decides whether the font's licence lets it be subset.
std::optional<FontBytes> SubsetFontProgram(const FontBytes& font, const std::vector<uint32_t>& codePoints,
                                           int faceIndex = 0);

}  // namespace typeset
