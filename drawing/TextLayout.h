// Lays rich text out in a box: lines broken to the box width or around
// obstacles, aligned, justified and spaced per paragraph, with runs of equally
// styled glyphs, tab stops with leaders, list markers, inline-object boxes,
// element hit boxes, caret positions and the caret rectangle. Coordinates are
// the text's own frame with y growing downwards.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "drawing/RichText.h"
#include "drawing/TextMetrics.h"

namespace textlib {

struct LayoutRect {
  double x0 = 0, top = 0, x1 = 0, bottom = 0;

  friend bool operator==(const LayoutRect&, const LayoutRect&) = default;
};

struct LayoutBox {
  double x = 0;
  double y = 0;
  double width = 0;
  double paragraph_gap = 0;
  std::vector<LayoutRect> obstacles;  // x0, y0, x1, y1
  int32_t wrap_mode = 0;              // 1: no wrapping
};

struct LayoutRun {
  std::u32string codepoints;
  uint64_t first_element = 0;
  uint64_t end_element = 0;
  TextStyle style;  // size already multiplied by the font scale
  double x0 = 0, top = 0, x1 = 0, bottom = 0;
  double baseline = 0;
  double ascent = 0, descent = 0, line_gap = 0;
  bool decorative = false;  // tab leaders and list markers
  std::vector<double> advances;
};

struct LayoutLine {
  uint64_t start = 0;
  uint64_t end = 0;  // exclusive
  uint64_t paragraph_start = 0;
  double x0 = 0, top = 0, x1 = 0, bottom = 0;
  double advance = 0;  // to the next line's top
  std::vector<LayoutRun> runs;
  std::vector<double> caret_positions;  // end - start + 1 values
  double baseline = 0;
  double ascent = 0, descent = 0, line_gap = 0;
  ParagraphStyle paragraph_style;
  bool first_line = false;
};

struct ElementBox {
  uint64_t index = 0;
  double x0 = 0, top = 0, x1 = 0, bottom = 0;
};

struct ObjectBox {
  std::string payload;
  double width = 0, ascent = 0, descent = 0;
  uint64_t index = 0;
  double x0 = 0, top = 0, x1 = 0, bottom = 0;
  double baseline = 0;
};

struct TextLayout {
  std::vector<LayoutLine> lines;
  std::vector<ElementBox> element_boxes;
  std::vector<ObjectBox> object_boxes;
  double font_scale = 1.0;
  LayoutRect caret;  // all zero when the caret lies on no line

  // Appends another layout's lines and boxes moved down by y.
  void AppendParagraph(const TextLayout& paragraph, double y);
  uint64_t CaretIndexAt(double x, double y) const;
  // Union of the line and object boxes; zero when there are none.
  LayoutRect Bounds() const;
};

struct ParagraphLayout {
  TextLayout layout;  // y measured from the paragraph's top
  double height = 0;
};

struct FreeSpan {
  double x = 0;
  double width = 0;
  double drop = 0;
};

// The widest gap of [x, x + width) left free by the obstacles in the band
// [y, y + height); when there is none, how far to drop to clear them.
FreeSpan FindFreeSpan(double y, double height, double x, double width, const std::vector<LayoutRect>& obstacles);

TextLayout LayoutRichText(const RichText& text, const TextStyle& caret_style, const LayoutBox& box,
                          TextMetricsProvider& provider);

ParagraphLayout BreakLines(const Paragraph& paragraph, const RichTextFragment& text, const TextStyle& caret_style,
                           const LayoutBox& box, double paragraph_y, TextMetricsProvider& provider);

}  // namespace textlib
