// Text colours of the block view's cards and badges.
#include "blockview/CardTextColours.h"

#include "blockview/RendererUtilities.h"
#include "blockview/detail/PaintSupport.h"

namespace blockview {

// Each colour is first mixed or taken from the theme palette and then passed through ReadableOn
// with the colour it will lie on, so the contrast is judged against the real background.
uint32_t MissingPictureTextColour(const std::array<uint32_t, 25>& palette, uint32_t card) {
  return ReadableOn(detail::Mix(palette[10], 0.5, palette[1], 0.5), card, kBodyTextContrast);
}

BadgeColours ChapterBadgeColours(const std::array<uint32_t, 25>& palette) {
  // The fill has to be known first, because the number's contrast is measured against it.
  const uint32_t ink = palette[10], fill = MakeStrongTint(palette[1], ink);
  return {fill, ReadableOn(ink, fill, kBodyTextContrast)};
}

uint32_t PageNumberColour(const std::array<uint32_t, 25>& palette) {
  const uint32_t window = palette[0];
  return ReadableOn(detail::Mix(palette[10], 0.35, window, 0.65), window, kBodyTextContrast);
}

}  // namespace blockview
