// The font face abstraction every measurement, shaping and embedding step
// stands on, the inert empty face that stands in for a missing one, and the
// font set of fifteen numbered slots that one book is typeset with.
//
// Lengths are font design units (units per em of the face's metrics) with y
// growing upward from the baseline; callers scale by size / unitsPerEm.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "typeset/Sfnt.h"

namespace typeset {

struct FaceMetrics {
  int32_t unitsPerEm = 1000;  // 1000 when the font says 0
  int32_t ascent = 0;         // positive
  int32_t descent = 0;        // positive magnitude
  int32_t lineGap = 0;
  int32_t capHeight = 0;  // 0 when the font gives none
  int32_t xHeight = 0;
  double italicAngle = 0;  // degrees
  int32_t xMin = 0, yMin = 0, xMax = 0, yMax = 0;
  uint16_t fsType = 0;
  uint16_t weight = 400;
  bool bold = false;
  bool italic = false;
  bool fixedPitch = false;
  std::string postScriptName;  // printable ASCII only
  std::u16string familyName;
  bool italicSelection = false;
  bool trueTypeOutlines = false;  // glyf outlines
  uint16_t glyphCount = 0;
};

struct ShapedGlyph {
  uint16_t glyph = 0;
  int32_t advance = 0;
  int32_t offsetX = 0;  // along the line
  int32_t offsetY = 0;  // upward
  int32_t cluster = 0;  // UTF-16 index of the first unit of the glyph's cluster
};

struct GlyphBox {
  double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
  bool empty = true;
};

// The right edge of a glyph's ink per horizontal band, from the bottom up; a
// band the outline does not reach holds kNoInk.
struct GlyphProfile {
  static constexpr double kNoInk = -1e300;
  double bottom = 0;
  double bandHeight = 0;
  std::vector<double> rightEdges;
};

// A font face. Every operation is const and safe to call from several
// threads at once.
class FontFace {
 public:
  virtual ~FontFace() = default;
  // Fixed for the life of the face.
  virtual const FaceMetrics& Metrics() const = 0;
  // Clears `out`, then fills it with the glyphs of the UTF-16 run (default
  // features, left to right, language "en-us"). Characters the face lacks
  // give glyph 0; there is no fallback to other faces here.
  virtual void Shape(const char16_t* text, size_t length, std::vector<ShapedGlyph>& out) const = 0;
  // 0 when the face has no glyph for the character.
  virtual uint16_t GlyphIndex(uint32_t codePoint) const = 0;
  // 0 when the glyph cannot be measured.
  virtual int32_t Advance(uint16_t glyph) const = 0;
  // The face's font program as a standalone sfnt, or nullptr; owned by the face.
  virtual const FontBytes* FontFileBytes() const = 0;
  // Unique in the process; part of cache keys.
  virtual uint64_t Id() const = 0;
  virtual GlyphBox GlyphBounds(uint16_t glyph) const = 0;
  // `bands` of at most 65,535 are cached per glyph.
  virtual GlyphProfile RightProfile(uint16_t glyph, int32_t bands) const = 0;

  // True only for faces made from a font file (the shipped fonts).
  bool loadedFromFile = false;
};

// The one face without glyphs that stands in for every missing face.
class EmptyFace final : public FontFace {
 public:
  static const EmptyFace& Instance();

  const FaceMetrics& Metrics() const override { return metrics_; }
  void Shape(const char16_t* text, size_t length, std::vector<ShapedGlyph>& out) const override;
  uint16_t GlyphIndex(uint32_t) const override { return 0; }
  int32_t Advance(uint16_t) const override { return 0; }
  const FontBytes* FontFileBytes() const override { return nullptr; }
  uint64_t Id() const override { return 0; }
  GlyphBox GlyphBounds(uint16_t glyph) const override;
  GlyphProfile RightProfile(uint16_t glyph, int32_t bands) const override;

 private:
  FaceMetrics metrics_;
};

// Slot numbers of a font set.
enum FontSlot : uint8_t {
  kBodyRegular = 0, kBodyBold = 1, kBodyItalic = 2, kBodyBoldItalic = 3,
  kMonospace = 4, kSymbolFallback = 5, kInterfaceFallback = 6,
  kTitleRegular = 7, kTitleBold = 8, kTitleItalic = 9, kTitleBoldItalic = 10,
  kHeadingRegular = 11, kHeadingBold = 12, kHeadingItalic = 13, kHeadingBoldItalic = 14,
  kFontSlotCount = 15,
};

// The faces one book is typeset with. Filled while it is built, then shared
// read-only (as std::shared_ptr<const FontSet>) by every thread.
class FontSet {
 public:
  std::u16string name;  // the body family the set was built for
  std::array<std::shared_ptr<const FontFace>, kFontSlotCount> slots;
  // UTF-8 notices about families left out while the set was built (a face a
  // PDF could not embed), for the PDF export to show.
  std::vector<std::string> notices;

  bool IsLoaded(uint8_t slot) const { return slot < kFontSlotCount && slots[slot] != nullptr; }
  // The slot whose face stands in for `slot`: a group without its own bold
  // uses its regular, one without its own italic the body italic.
  uint8_t ResolveSlot(uint8_t slot) const;
  // Never a missing face: EmptyFace when the resolved slot is empty.
  const FontFace& Face(uint8_t slot) const;

  // Fills four slots from `first` with a shipped or installed family; false
  // (and nothing changed) when the family has no regular face.
  bool LoadFamily(const std::u16string& family, uint8_t first);
  // Fills the monospace slot and the two glyph fallback slots from installed
  // fonts. Faces a PDF cannot embed are left out; a left-out monospace family
  // adds a notice and the slot falls back to the body.
  void AddFallbackFaces(const std::u16string& monospaceFamily);
};

}  // namespace typeset
