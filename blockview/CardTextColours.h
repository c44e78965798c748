// Colours of texts the block view paints on its cards and badges, each made
// to read at kBodyTextContrast on what lies behind it.
#pragma once

#include <array>
#include <cstdint>

namespace blockview {

// The "[ No Image ]" of a picture card whose picture is not decoded, on a
// card of colour `card`: halfway between the theme's text and panel colours,
// brought to kBodyTextContrast on the card. `palette` holds the 25 theme
// roles.
uint32_t MissingPictureTextColour(const std::array<uint32_t, 25>& palette, uint32_t card);

// The chapter number's badge (on a chapter header card and in the sticky
// chapter line): its fill, a strong tint of the panel, and the number on it.
struct BadgeColours {
  uint32_t fill = 0;
  uint32_t text = 0;
};
BadgeColours ChapterBadgeColours(const std::array<uint32_t, 25>& palette);

// The printed page's number at the right margin of the reading layout, on the
// window background: the text colour taken a little over halfway towards the
// background, brought to kBodyTextContrast on it.
uint32_t PageNumberColour(const std::array<uint32_t, 25>& palette);

}  // namespace blockview
