// The keys and value words that house-style files and one-line style specs
// share: reading one setting into a HouseStyle and writing it back as text.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "model/BookData.h"

namespace typeset::detail {

enum class SettingResult { kApplied, kBadValue, kUnknownKey };

// The two places settings are written: the style file, and the one-line spec
// of a forced style, which is looser (a '+' sign, no upper limit on numbers,
// "1" and "0" for true and false, "scene" for "sceneBreak") but knows no
// running-head keys and needs a body font.
enum class SettingSyntax { kStyleFile, kSpec };

// The 26 keys after "name", in the order a style file writes them.
std::span<const std::string_view> StyleSettingKeys();

// Stores `value` into the member named by `key`. Values are strict: enum
// words matched exactly, "true"/"false", plain decimal numbers within the
// member's range, UTF-8 text without control characters. On kBadValue and
// kUnknownKey the style is untouched. In a spec a number has no upper limit.
SettingResult ApplyStyleSetting(std::string_view key, std::string_view value, HouseStyle& style,
                                SettingSyntax syntax = SettingSyntax::kStyleFile);

// The text ApplyStyleSetting reads back to the same value; an enum value
// outside its table gives the table's first word. `key` must be one of
// StyleSettingKeys().
std::string FormatStyleSetting(std::string_view key, const HouseStyle& style);

// Decodes well-formed UTF-8 holding no code point below U+0020 and no U+007F;
// nothing for anything else (bad or overlong sequences, surrogates, values
// above U+10FFFF, a sequence cut short).
std::optional<std::u16string> DecodeStyleText(std::string_view bytes);

// UTF-8 of `text` with every control character (below U+0020, U+007F)
// written as a space and an unpaired surrogate as U+FFFD.
std::string EncodeStyleText(std::u16string_view text);

}  // namespace typeset::detail
