// A paragraph as the composer receives it: styled text runs and the settings
// of one composition, with the line geometry those settings give.
//
// Lengths are points; runs are known by their index in the paragraph's run
// vector (`runIndex`).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace typeset {

// One styled run of a paragraph.
struct TextRun {
  std::u16string text;
  uint8_t faceSlot = 0;     // the requested FontSlot; resolved through the font set
  double size = 0;          // points; 0 or less means 12
  int32_t sourceIndex = 0;  // the caller's tag, carried unchanged
  double tracking = 0;      // em added after each cluster of the run

  // Every field, for making runs in place (a book has hundreds of thousands).
  TextRun() = default;
  template <typename Text>
  TextRun(Text&& text, uint8_t faceSlot, double size, int32_t sourceIndex, double tracking)
      : text(std::forward<Text>(text)), faceSlot(faceSlot), size(size), sourceIndex(sourceIndex), tracking(tracking) {}
  friend bool operator==(const TextRun&, const TextRun&) = default;
};

enum LineAlignment : uint8_t { kAlignLeft = 0, kAlignJustified = 1, kAlignCentred = 2, kAlignRight = 3 };

// Elasticity of a line and the hyphenation limits. Space and tracking limits
// are fractions of the face's space width; expansion is a horizontal scale.
struct JustificationParams {
  bool justified = false;  // set by the composer from the alignment
  double spaceMin = 0.8;
  double spaceNormal = 1.0;
  double spaceMax = 1.33;
  double trackingMin = 0;
  double trackingNormal = 0;
  double trackingMax = 0;
  double expansionMin = 1.0;
  double expansionNormal = 1.0;
  double expansionMax = 1.0;
  double hyphenPenalty = 275;
  uint32_t maxConsecutiveHyphens = 3;  // 0: no limit
  double raggedStretch = 24;           // points; 0 or less: twice the largest size
  double hyphenationZone = 0;          // points, ragged setting only
  bool protrusion = false;             // optical margin alignment
  friend bool operator==(const JustificationParams&, const JustificationParams&) = default;
};

// The settings of one composition; every field takes part in the paragraph
// cache's key.
struct ComposeOptions {
  double measure = 0;          // full line width
  double leftIndent = 0;       // indent of every line
  double firstLineIndent = 0;  // used only when shapedLineCount <= 0
  int32_t shapedLineCount = 0;  // leading lines with indents of their own
  double shapedLineIndent = 0;  // such a line's indent when perLineIndents has none
  std::vector<double> perLineIndents;
  uint8_t alignment = kAlignLeft;
  bool collapseSpaces = true;
  bool breakOverwideWords = true;
  bool greedyBreaking = false;
  bool hyphenate = false;
  uint64_t leadInWords = 0;  // when not 0 the first line ends after this many words
  JustificationParams justification;
  friend bool operator==(const ComposeOptions&, const ComposeOptions&) = default;

  // Indent d(i) of line i (counted from 0), on top of leftIndent.
  double LineIndent(size_t line) const;
  // Available width w(i) of line i: at least 1.
  double LineWidth(size_t line) const;
};

}  // namespace typeset
