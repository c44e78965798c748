// Styled text of the page composer (UTF-8 with inline marks, in a RunStyle)
// turned into the text runs the paragraph composer takes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "typeset/compose/TextRun.h"

namespace typeset {

enum FontStyle : int32_t { kStyleRegular = 0, kStyleBold = 1, kStyleMonospace = 2, kStyleItalic = 3, kStyleBoldItalic = 4 };
enum FaceFamily : uint8_t { kFamilyBody = 0, kFamilyTitle = 1, kFamilyHeading = 2 };

// The style every text item of the page composer carries.
struct RunStyle {
  int32_t fontStyle = kStyleRegular;
  double size = 0;      // points
  double tracking = 0;  // em
  bool smallCaps = false;
  uint8_t alignment = kAlignLeft;
  uint8_t faceFamily = kFamilyBody;
  friend bool operator==(const RunStyle&, const RunStyle&) = default;
};

// A maximal stretch either of white space (bytes 0x09 to 0x0D and 0x20) or of
// other characters.
struct StyledSpan {
  std::string text;  // UTF-8
  RunStyle style;
  bool strikeThrough = false;
  bool isSpace = false;
};

// The runs of one paragraph and, parallel to them, which are struck through;
// the flags may end early, and runs past their end are not struck.
struct TextRunList {
  std::vector<TextRun> runs;
  std::vector<bool> strikeThrough;
};

// The FontSlot of a style: the family's base slot plus the style; monospace
// is slot 4 in every family.
uint8_t FaceSlotOfStyle(const RunStyle& style);

// Appends the spans of `text`; with `collapse` a white-space span becomes
// one blank.
void SplitSpaceRuns(std::string_view text, const RunStyle& style, bool strikeThrough, bool collapse,
                    std::vector<StyledSpan>& out);

// The spans of one hard line of a paragraph: inline marks parsed into font
// styles and strike-through (monospace text keeps its marks as typed).
std::vector<StyledSpan> SplitStyledText(std::string_view text, const RunStyle& style);

// One run per span; a small-capital span is split into capitals at 0.7 of
// its size and other characters.
TextRunList MakeTextRuns(const std::vector<StyledSpan>& spans);

// MakeTextRuns(SplitStyledText(text, style)), made without the spans between.
TextRunList StyledTextRuns(std::string_view text, const RunStyle& style);

}  // namespace typeset
