// Glyph outlines of drawing text: the outline source interface, the shared
// least-recently-used cache of outlines, and the walk that turns a text
// layout into positioned glyphs ready to fill.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "drawing/Geometry.h"
#include "drawing/TextLayout.h"

namespace textlib {

// One glyph's outline in font units, y growing downwards from the baseline.
struct GlyphPath {
  enum Verb : uint8_t { kMove = 0, kLine = 1, kCubic = 2, kClose = 3 };
  std::vector<uint8_t> verbs;
  std::vector<float> points;  // x, y pairs: one per move or line, three per cubic
  float advance = 0;
  float ascent = 0;
  float descent = 0;
  float units_per_em = 2048;  // 0 or less reads as 2048
};

struct GlyphKey {
  uint32_t codepoint = 0;
  uint32_t font = 0;
  bool bold = false;
  bool italic = false;

  // Bit 0 bold, bit 1 italic, bits 2..22 the code point, the font id above.
  uint64_t Packed() const;
};

class GlyphPathProvider {
 public:
  virtual ~GlyphPathProvider() = default;
  // Nothing when the face has no outline for the code point or cannot be made.
  virtual std::optional<GlyphPath> Outline(const GlyphKey& key) = 0;
};

// Shared, immutable outlines; the least recently used is dropped past the
// capacity. Not thread-safe: one cache per thread.
class GlyphPathCache {
 public:
  explicit GlyphPathCache(size_t capacity) : capacity_(capacity) {}

  // Empty when the provider has no outline; such answers are not kept.
  std::shared_ptr<const GlyphPath> Get(const GlyphKey& key, GlyphPathProvider& provider);

  uint64_t hits() const { return hits_; }
  uint64_t misses() const { return misses_; }
  size_t size() const { return recency_.size(); }

 private:
  using Entry = std::pair<uint64_t, std::shared_ptr<const GlyphPath>>;
  size_t capacity_;
  std::list<Entry> recency_;  // most recent first
  std::unordered_map<uint64_t, std::list<Entry>::iterator> index_;
  uint64_t hits_ = 0;
  uint64_t misses_ = 0;
};

struct PositionedGlyph {
  GlyphKey key;
  std::shared_ptr<const GlyphPath> outline;  // may be empty
  pathlib::AffineMatrix2D placement;         // font units to the text's frame
  double pen_x = 0;
  double baseline = 0;
  TextStyle style;  // size already multiplied by the font scale
  bool decorative = false;
  uint64_t element = 0;
};

std::vector<PositionedGlyph> CollectGlyphs(const TextLayout& layout, GlyphPathProvider& provider,
                                           GlyphPathCache& cache);

}  // namespace textlib
