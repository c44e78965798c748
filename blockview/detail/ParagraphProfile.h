// The two paragraph layout profiles of the block view ("Prose" and
// "Technical"), in hundredths of an em unless said otherwise.
#pragma once

#include <cstdint>

namespace blockview::detail {

struct ParagraphProfile {
  bool indentFirstLine;
  int32_t firstLineIndent;
  int32_t spacingAfter;  // after a paragraph in the reading column
  bool listGapOn;
  int32_t listGap;
  int32_t secondListValue;
  int32_t sourceSpacing[3];  // list change, after an ordinary line, otherwise
  double firstLineIndentPoints;
};

// Key 1 is "Technical"; every other key is "Prose".
inline const ParagraphProfile& FindParagraphProfile(int32_t key) {
  static const ParagraphProfile prose{true, 150, 0, true, 50, 0, {50, 0, 0}, 18.0};
  static const ParagraphProfile technical{false, 0, 65, false, 0, 0, {65, 65, 0}, 0.0};
  return key == 1 ? technical : prose;
}

}  // namespace blockview::detail
