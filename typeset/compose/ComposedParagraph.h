// Paragraph composition: a paragraph's runs hyphenated, shaped, broken into
// lines and set, as lines of positioned glyphs ready for a page or a screen.
//
// Coordinates are points along the line from the left edge of the
// paragraph's measure (the origin of leftIndent). Vertical placement is the
// caller's: it uses maxFontSize and its own leading.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "typeset/FontFace.h"
#include "typeset/compose/ShapingCache.h"
#include "typeset/compose/TextRun.h"

namespace typeset {

struct ComposedGlyph {
  uint16_t glyph = 0;
  uint8_t faceSlot = 0;
  bool isSpace = false;
  bool isSoftHyphen = false;        // not drawn; a hyphenated line shows the added hyphen
  bool endsHyphenatedLine = false;  // the added hyphen
  bool trailingSpace = false;       // white space after the line's end, not drawn
  double fontSize = 0;
  double x = 0;        // pen position where the glyph's advance starts
  double advance = 0;  // final: scale x shaped advance + justification extra
  double offsetX = 0;  // shaping offset x scale
  double offsetY = 0;  // shaping offset, y up
  double scale = 1;    // horizontal glyph scaling
  uint32_t runIndex = 0;
  uint32_t codePoint = 0;  // first character of the glyph's cluster
  // The cluster's characters, on its first glyph: a range of the
  // paragraph's clusterText (ComposedParagraph::Text).
  uint32_t textStart = 0;
  uint32_t textLength = 0;
};

// Consecutive glyphs of one run on one line.
struct LineRunSegment {
  uint32_t runIndex = 0;
  double x = 0;      // of its first glyph
  double width = 0;  // to the end of its last glyph's advance
  uint64_t firstGlyph = 0;
  uint64_t endGlyph = 0;
  bool continued = false;  // the run had glyphs on an earlier line
  bool allSpace = false;
};

struct ComposedLine {
  uint64_t firstGlyph = 0;  // range in ComposedParagraph::glyphs, trailing spaces included
  uint64_t endGlyph = 0;
  std::vector<LineRunSegment> segments;
  double x = 0;             // leftIndent + the line's indent
  double width = 0;         // available width, at least 1
  double naturalWidth = 0;  // before justification, added hyphen included
  double endX = 0;          // after the last glyph of the line, after alignment
  double spaceRatio = 1;    // mean final space width / space width over U+0020
  bool hyphenated = false;
  bool isLast = false;
  bool justified = false;
};

struct ComposedParagraph {
  std::vector<ComposedLine> lines;
  std::vector<ComposedGlyph> glyphs;
  std::u16string clusterText;               // the glyphs' texts, which they index
  int32_t missingCount = 0;                 // characters shaped as glyph 0
  std::vector<uint32_t> missingCodePoints;  // one entry per occurrence
  double maxFontSize = 0;                   // runs of size 0 or less count as 12; 0 without runs

  // The characters of a glyph's cluster on its first glyph, else empty.
  std::u16string_view Text(const ComposedGlyph& glyph) const {
    return std::u16string_view(clusterText).substr(glyph.textStart, glyph.textLength);
  }
};

// Composes a paragraph. Reentrant: any number of threads may compose at once
// with the same read-only font set and the same shaping cache. Never fails:
// an empty run list gives one empty last line.
ComposedParagraph ComposeParagraph(const FontSet& fontSet, ShapingCache& shapingCache,
                                   const std::vector<TextRun>& runs, const ComposeOptions& options);

// Word numbers of the runs (from 1; 0 for a run of only spaces and tabs or an
// empty run): consecutive non-space runs share a number. `numbers` gets one
// entry per run; the result is the number of words.
uint64_t WordIndexOfRuns(const std::vector<TextRun>& runs, std::vector<uint64_t>& numbers);

}  // namespace typeset
