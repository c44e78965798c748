// Screen fonts measured through the typesetter's faces.
#include "blockview/ScreenFont.h"

#include <atomic>
#include <cmath>
#include <vector>

#include "platform/Dpi.h"

namespace blockview {

namespace {
// Numbering starts at 1 because handle 0 stands for no font, and the atomic keeps two threads from
// drawing the same number.
std::atomic<uint64_t> nextHandle{1};
}

int32_t ScreenFont::TextExtent(std::u16string_view text) const {
  if (text.empty() || !face) return 0;
  // Kept between calls to save an allocation, so the sum below relies on Shape replacing what the
  // last call left.
  thread_local std::vector<typeset::ShapedGlyph> glyphs;
  face->Shape(text.data(), text.size(), glyphs);
  int64_t units = 0;
  for (const auto& g : glyphs) units += g.advance;
  const double upem = face->Metrics().unitsPerEm > 0 ? face->Metrics().unitsPerEm : 1000;
  // Advances are summed in font units and rounded once, so no error builds up per glyph: 1234
  // units at height 16 and 1000 units per em give 19.744, so 20.
  return int32_t(std::lround(double(units) * height / upem));
}

FontHandle MakeScreenFont(std::shared_ptr<const typeset::FontFace> face, std::u16string faceName, int32_t height,
                          int32_t weight, bool italic, uint8_t slot) {
  auto font = std::make_unique<ScreenFont>();
  // The fallback is a shared instance this font doesn't own, hence the deleter that does nothing.
  if (!face) face = std::shared_ptr<const typeset::FontFace>(&typeset::EmptyFace::Instance(), [](auto*) {});
  font->face = std::move(face);
  font->faceName = std::move(faceName);
  font->height = height < 1 ? 1 : height;
  font->weight = weight;
  font->italic = italic;
  font->slot = slot;
  font->fixedPitch = font->face->Metrics().fixedPitch;
  font->handle = nextHandle.fetch_add(1);
  const auto& m = font->face->Metrics();
  const double upem = m.unitsPerEm > 0 ? m.unitsPerEm : 1000;
  if (m.ascent > 0 || m.descent > 0) {
    font->ascent = int32_t(std::lround(m.ascent * font->height / upem));
    font->descent = int32_t(std::lround(m.descent * font->height / upem));
  } else {
    font->ascent = int32_t(std::lround(font->height * 0.8));
    // Taking the remainder keeps the sum equal to the height: 13 gives 10 and 3.
    font->descent = font->height - font->ascent;
  }
  return font;
}

int32_t MulDiv(int32_t a, int32_t b, int32_t c) {
  if (c == 0) return -1;
  const int64_t product = int64_t(a) * b;
  const int64_t half = (c < 0 ? -c : c) / 2;
  const bool negative = (product < 0) != (c < 0);
  // Division truncates toward zero, so half the divisor is added to the magnitude and the sign put
  // back after: 7 × 120 ÷ 96 is (840 + 48) / 96 = 9, and -7 gives -9.
  const int64_t magnitude = ((product < 0 ? -product : product) + half) / (c < 0 ? -c : c);
  return int32_t(negative ? -magnitude : magnitude);
}

int32_t ScreenDpi() {
  const int dpi = platform::CurrentDpi();
  return dpi > 0 ? dpi : 96;
}

int32_t ScaleForDpi(int32_t value) { return ScaleForDpi(value, ScreenDpi()); }

int32_t ScaleForDpi(int32_t value, int32_t dpi) { return MulDiv(value, dpi, 96); }

}  // namespace blockview
