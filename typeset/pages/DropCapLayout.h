// Drop-cap geometry: whether a paragraph's text opens with a letter that can
// be dropped, and how a glyph drop cap sits beside the first lines.
//
// Lengths are points unless marked as design units; depths are measured
// downward from the first line's cap top.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "typeset/FontFace.h"

namespace typeset {

enum DropCapKind : uint8_t {
  kDropCapOrnamental = 0, kDropCapPlain = 1, kDropCapRaised = 2,
  kDropCapItalic = 3, kDropCapFlourish = 4, kDropCapInscriptional = 5,
};

// The measurements of one drop-cap glyph, in design units.
struct GlyphInfo {
  double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
  double advance = 0;
  double unitsPerEm = 1000;
  double capHeight = 700;
  bool hasInk = false;
  // The right edge of the ink per band, from `bottom` up (present only with ink).
  double bottom = 0;
  double bandHeight = 0;
  std::vector<double> rightEdges;  // -1e300 or below: a band without ink
};

// The glyph's box, advance, metrics and a 128-band right-edge profile. Pure.
GlyphInfo MakeGlyphInfo(const FontFace& face, uint16_t glyph);

struct DropCapLineMetrics {
  double lineHeight = 0;     // baseline to baseline
  double bodyCapHeight = 0;  // cap height of the body text
  double bodyAscent = 0;     // a line's top to its baseline
  double marginRoom = 0;     // how far left of the text a Flourish letter may reach
};

struct DropCapLayout {
  bool noGlyph = false;
  double capSize = 0;   // font size of the letter
  double offsetX = 0;   // glyph origin from the text's left edge
  double capDepth = 0;  // letter's baseline below the first line's cap top
  double textIndent = 0;
  std::vector<double> lineIndents;  // Flourish only
  int32_t lineCount = 0;            // 1 to 64
  double rise = 0;                  // ink above the first line's top
};

// Splits off the opening letter: false (outputs untouched) for texts with
// fewer than 40 non-space units or that open with a surrogate, a letter
// followed by a combining mark, or something that is not a letter or digit.
bool SplitDropCapLetter(std::u16string_view text, char16_t& letter, std::u16string& rest);

DropCapLayout ComputeDropCapLayout(uint8_t kind, const GlyphInfo& glyph, const DropCapLineMetrics& metrics);

}  // namespace typeset
