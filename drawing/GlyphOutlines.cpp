// The least-recently-used cache of glyph outlines and the positioned glyphs
// of a laid-out text.
#include "drawing/GlyphOutlines.h"

#include <cmath>
#include <numbers>

namespace textlib {

// Supplies glyph outlines through a cache and places them along the runs of a laid-out text.
// CollectGlyphs walks lines and runs, asks the cache for each code point and builds a matrix from
// font units to the pen position. The cache pairs a recency list with an index of iterators into
// it, so the two must change together.
uint64_t GlyphKey::Packed() const {
  // The 21-bit mask keeps the code point out of the font bits. Code point 65 in bold with font 0
  // packs to 65 * 4 + 1 = 261.
  return (bold ? 1u : 0u) | (italic ? 2u : 0u) | (static_cast<uint64_t>(codepoint & 0x1FFFFF) << 2) |
         (static_cast<uint64_t>(font) << 23);
}

std::shared_ptr<const GlyphPath> GlyphPathCache::Get(const GlyphKey& key, GlyphPathProvider& provider) {
  const uint64_t packed = key.Packed();
  if (auto found = index_.find(packed); found != index_.end()) {
    ++hits_;
    // Splicing moves the node without invalidating its iterator, so the index entry stays correct.
    recency_.splice(recency_.begin(), recency_, found->second);
    return found->second->second;
  }
  ++misses_;
  std::optional<GlyphPath> outline = provider.Outline(key);
  if (!outline) return nullptr;
  auto shared = std::make_shared<const GlyphPath>(std::move(*outline));
  recency_.emplace_front(packed, shared);
  index_[packed] = recency_.begin();
  while (recency_.size() > capacity_) {
    // The index entry goes first, as its key is read from the list node about to be removed.
    // Holders of the outline keep it alive after eviction.
    index_.erase(recency_.back().first);
    recency_.pop_back();
  }
  return shared;
}

std::vector<PositionedGlyph> CollectGlyphs(const TextLayout& layout, GlyphPathProvider& provider,
                                           GlyphPathCache& cache) {
  std::vector<PositionedGlyph> glyphs;
  size_t total = 0;
  for (const LayoutLine& line : layout.lines)
    for (const LayoutRun& run : line.runs) total += run.codepoints.size();
  glyphs.reserve(total);
  for (const LayoutLine& line : layout.lines) {
    for (const LayoutRun& run : line.runs) {
      const TextStyle& style = run.style;
      const double em = style.size * style.size_factor;
      const double stretch = std::max(style.stretch, 0.01);
      const double radians = style.rotation * std::numbers::pi / 180.0;
      double pen_x = run.x0;
      for (size_t i = 0; i < run.codepoints.size(); ++i) {
        GlyphKey key{static_cast<uint32_t>(run.codepoints[i]), style.font, style.bold, style.italic};
        std::shared_ptr<const GlyphPath> outline = cache.Get(key, provider);
        // A glyph without an outline is still emitted and needs a valid scale, hence the fallback.
        double units = outline && outline->units_per_em > 0 ? outline->units_per_em : 2048.0;
        double v = em / units;
        double w = v * stretch;
        pathlib::AffineMatrix2D placement{w, 0, 0, v, pen_x, run.baseline};
        if (style.rotation != 0) {
          double c = std::cos(radians), s = std::sin(radians);
          // Stretch applies along the glyph's own x axis before the rotation, which turns the
          // glyph about its pen position on the baseline.
          placement = {c * w, -s * v, s * w, c * v, pen_x, run.baseline};
        }
        glyphs.push_back({key, std::move(outline), placement, pen_x, run.baseline, style, run.decorative,
                          run.first_element + i});
        // A code point without an advance leaves the pen where it is.
        if (i < run.advances.size()) pen_x += run.advances[i];
      }
    }
  }
  return glyphs;
}

}  // namespace textlib
