// Rich text laid out in a box: line breaking around obstacles, tabs, list
// markers, alignment, justification, runs, caret positions and hit tests.
#include "drawing/TextLayout.h"

#include <algorithm>
#include <cmath>

namespace textlib {
namespace {

// Spacing of the fallback tab grid, measured from the text start and used where a paragraph has no
// tab stop of its own further right.
constexpr double kDefaultTabInterval = 64.0;
// Far wider than a real line, so the overflow tests in FillLine do not trigger when wrapping is
// off.
constexpr double kNoWrapWidth = 1e15;

// The style a provider is asked with: size scaled and clamped, the fields
// the layout applies itself set to neutral values.
TextStyle RequestStyle(const TextStyle& style, double font_scale) {
  TextStyle request = style;
  // The floor of 1 keeps a zero or negative size from reaching the provider.
  request.size = std::max(style.size * font_scale * style.size_factor, 1.0);
  // StyleAdvance applies stretch and letter spacing, and Rise applies the shift. Left in the
  // request, they could be counted twice by a provider that honours them.
  request.stretch = 1;
  request.size_factor = 1;
  request.rise_em = 0;
  request.letter_spacing = 0;
  return request;
}

bool IsCharacter(const TextElement& element) { return element.kind == TextElementKind::Character; }
bool IsCharacter(const TextElement& element, char32_t cp) { return IsCharacter(element) && element.codepoint == cp; }

// The measuring operations of one text.
class Measurer {
 public:
  Measurer(const RichTextFragment& text, TextMetricsProvider& provider) : text_(text), provider_(provider) {}

  // Stretch multiplies only the provider's advance; the spacings are added afterwards, unstretched
  // and unscaled. With an advance of 6, stretch 2 and letter spacing 1 the result is 13, and a
  // space then adds its word spacing. The lower limit of 0.01 keeps a zero or negative stretch
  // from collapsing or reversing the glyph.
  double StyleAdvance(char32_t cp, const TextStyle& style) const {
    return std::max(style.stretch, 0.01) * provider_.Advance(cp, RequestStyle(style, text_.font_scale)) +
           style.letter_spacing + (cp == U' ' ? style.word_spacing : 0.0);
  }

  // Kerning is left out here, so callers add PairKerning themselves. A tab gets a plain glyph
  // advance from this method; FillLine and BreakLines test for tabs first and position them with
  // PlaceTab.
  double ElementAdvance(uint64_t i) const {
    const TextElement& element = text_.elements[i];
    switch (element.kind) {
      case TextElementKind::InlineObject: return element.object_width;
      case TextElementKind::Nudge: return element.nudge_dx;
      case TextElementKind::LineBreak: return 0;
      case TextElementKind::Character:
        return element.codepoint == U'\n' ? 0 : StyleAdvance(element.codepoint, element.style);
    }
    return 0;
  }

  // The indices are signed so that a caller may pass i - 1 for the first element; a pair reaching
  // outside the text yields 0. The left element's style decides the font for the pair.
  double PairKerning(int64_t i, int64_t j) const {
    int64_t count = static_cast<int64_t>(text_.elements.size());
    if (!text_.kerning || i < 0 || j < 0 || i >= count || j >= count) return 0;
    const TextElement& a = text_.elements[i];
    const TextElement& b = text_.elements[j];
    // Tabs and newlines are not drawn next to their neighbours as glyphs, so no kerning is asked
    // for them.
    auto kernable = [](const TextElement& e) {
      return IsCharacter(e) && e.codepoint != U'\n' && e.codepoint != U'\t';
    };
    if (!kernable(a) || !kernable(b)) return 0;
    return provider_.Kerning(a.codepoint, b.codepoint, RequestStyle(a.style, text_.font_scale));
  }

  // Width of [a, b), stopped before the first character `stop` when given.
  double MeasureRange(uint64_t a, uint64_t b, char32_t stop = 0) const {
    double width = 0;
    for (uint64_t i = a; i < b; ++i) {
      if (stop != 0 && IsCharacter(text_.elements[i], stop)) break;
      width += ElementAdvance(i);
      // Only pairs inside the range are kerned. The pair formed by a - 1 and a is left out,
      // because the range is measured as if it stood alone.
      if (i > a) width += PairKerning(static_cast<int64_t>(i) - 1, static_cast<int64_t>(i));
    }
    return width;
  }

  FontMetricsValue Metrics(const TextStyle& style) const {
    return provider_.FontMetrics(RequestStyle(style, text_.font_scale));
  }

  // The vertical shift of a style (positive raises).
  double Rise(const TextStyle& style) const { return style.rise_em * style.size * text_.font_scale + style.rise; }

  const RichTextFragment& text() const { return text_; }
  TextMetricsProvider& provider() const { return provider_; }

 private:
  // Both are held by reference, so the text and the provider must outlive the Measurer.
  const RichTextFragment& text_;
  TextMetricsProvider& provider_;
};

struct TabPlacement {
  double position = 0;  // of the stop, from the text start
  double shift = 0;     // how far the segment starts before the stop
};

// The end of the segment a tab at `tab` governs.
uint64_t TabSegmentEnd(const RichTextFragment& text, uint64_t tab, uint64_t limit) {
  // The segment is empty when another tab or the limit follows directly. The limit is exclusive.
  uint64_t end = tab + 1;
  while (end < limit && !IsCharacter(text.elements[end], U'\t')) ++end;
  return end;
}

// Where the tab at `tab` puts its segment when the line is `width` wide so far.
TabPlacement PlaceTab(const Measurer& measure, const ParagraphStyle& paragraph, uint64_t tab, uint64_t segment_end,
                      double width, double segment_width) {
  TabStop stop;
  // Adding 1 after the floor always moves past the current width: a width of 0 gives 64, and a
  // width of exactly 64 gives 128.
  stop.position = (std::floor(width / kDefaultTabInterval) + 1) * kDefaultTabInterval;
  // The first stop beyond the width wins, in list order, so the list must be ascending for the
  // nearest stop to be chosen. A stop exactly at the width is passed over.
  for (const TabStop& candidate : paragraph.tab_stops)
    if (candidate.position > width) {
      stop = candidate;
      break;
    }
  TabPlacement placement{stop.position, 0};
  // The shift moves the segment left of the stop. For a stop at 200 and a segment 50 wide, case 1
  // starts it at 150 so that it ends on the stop, and case 2 starts it at 175 so that it is
  // centred there.
  switch (stop.alignment) {
    case 1: placement.shift = segment_width; break;
    case 2: placement.shift = segment_width * 0.5; break;
    case 3:
      // Measures only what precedes the decimal character, which puts that character on the stop.
      // If the segment lacks it, or the character is 0, the whole segment is measured and ends on
      // the stop as in case 1.
      placement.shift = measure.MeasureRange(tab + 1, segment_end, static_cast<char32_t>(stop.decimal_char));
      break;
    default: break;
  }
  return placement;
}

// Must pick the same stop as PlaceTab for the same width. Null means the fallback grid placed the
// tab, and such a tab has no leader.
const TabStop* FindStop(const ParagraphStyle& paragraph, double width) {
  for (const TabStop& candidate : paragraph.tab_stops)
    if (candidate.position > width) return &candidate;
  return nullptr;
}

// The end is exclusive, and the width includes trailing spaces that fitted. The forced flag tells
// BreakLines that a LineBreak element closed the line, so another line must follow even at the
// paragraph's end.
struct LineFill {
  uint64_t end = 0;
  double width = 0;
  bool forced = false;
};

// Fills one line from k, the way the line breaker places elements.
LineFill FillLine(const Measurer& measure, const ParagraphStyle& paragraph, uint64_t k, uint64_t p1,
                  double available) {
  const auto& elements = measure.text().elements;
  double width = 0;
  // While this equals k, no space or hyphen has been passed, and an overflow has to break directly
  // before the element that did not fit.
  uint64_t break_at = k;
  double break_width = 0;
  for (uint64_t e = k; e < p1; ++e) {
    const TextElement& element = elements[e];
    if (IsCharacter(element, U'\n')) return {e, width, false};
    if (IsCharacter(element, U'\t')) {
      uint64_t segment_end = TabSegmentEnd(measure.text(), e, p1);
      double segment_width = measure.MeasureRange(e + 1, segment_end);
      TabPlacement tab = PlaceTab(measure, paragraph, e, segment_end, width, segment_width);
      // The larger value keeps the segment from sliding back over text already placed. With a
      // width of 180, a stop at 200 and a shift of 50, the segment starts at 180 rather than 150.
      double new_width = std::max(tab.position - tab.shift, width) + segment_width;
      // The first element is accepted even when it is too wide; otherwise the line would be empty
      // and BreakLines would never advance.
      if (e > k && new_width > available) {
        if (break_at > k) return {break_at, break_width, false};
        return {e, width, false};
      }
      width = new_width;
      // The segment was measured as one piece, so the loop resumes at its end. Spaces inside it
      // are not recorded as break positions.
      e = segment_end - 1;
      continue;
    }
    // The break element belongs to the line it ends, so the next line starts after it.
    if (element.kind == TextElementKind::LineBreak) return {e + 1, width, true};
    // The first element gets no kerning, since its left neighbour is on the line above.
    double new_width = width + measure.ElementAdvance(e) +
                       (e > k ? measure.PairKerning(static_cast<int64_t>(e) - 1, static_cast<int64_t>(e)) : 0.0);
    // Take "aaaa bbbb" with every glyph 10 wide. With 50 available, the space fits, break_at is 5,
    // and the first b would reach 60, so the line ends at 5. With 45 available, the space itself
    // overflows before any break position exists, so the line ends at 4 and the next one skips the
    // space.
    if (e > k && new_width > available) {
      if (break_at > k) return {break_at, break_width, false};
      return {e, width, false};
    }
    width = new_width;
    // The break falls after the character, which leaves a hyphen at the end of its line.
    if (IsCharacter(element, U' ') || IsCharacter(element, U'-')) {
      break_at = e + 1;
      break_width = width;
    }
  }
  return {p1, width, false};
}

FontMetricsValue LineMetrics(const Measurer& measure, uint64_t start, uint64_t end, const TextStyle& caret_style) {
  // An empty line has no element to measure, so the caret's font gives it its height.
  if (start == end) return measure.provider().FontMetrics(caret_style);
  const auto& elements = measure.text().elements;
  FontMetricsValue line;
  for (uint64_t i = start; i < end;) {
    const TextElement& element = elements[i];
    if (element.kind == TextElementKind::InlineObject) {
      line.ascent = std::max(line.ascent, element.object_ascent);
      line.descent = std::max(line.descent, element.object_descent);
      ++i;
      continue;
    }
    if (!IsCharacter(element)) {
      ++i;
      continue;
    }
    FontMetricsValue run = measure.Metrics(element.style);
    // A raised style needs more room above the baseline and a lowered one more below. With ascent
    // 10 and descent 3, a rise of 4 gives 14 and 3, while a rise of -4 gives 10 and 7.
    double rise = measure.Rise(element.style);
    line.ascent = std::max(line.ascent, std::max(rise, 0.0) + run.ascent);
    line.descent = std::max(line.descent, std::max(-rise, 0.0) + run.descent);
    line.line_gap = std::max(line.line_gap, run.line_gap);
    // Equal neighbours would give the same metrics, so they are passed over without asking the
    // provider again.
    ++i;
    while (i < end && IsCharacter(elements[i]) && elements[i].style == element.style) ++i;
  }
  return line;
}

// Unlike RequestStyle, this keeps stretch, size factor, rise and spacing in the style handed out
// with a run; only the font scale is folded into the size.
TextStyle ScaledStyle(const TextStyle& style, double font_scale) {
  TextStyle scaled = style;
  scaled.size *= font_scale;
  return scaled;
}

}  // namespace

FreeSpan FindFreeSpan(double y, double height, double x, double width, const std::vector<LayoutRect>& obstacles) {
  // Keeps the obstacles that overlap both the band and the span. One that merely touches an edge
  // does not count.
  std::vector<LayoutRect> kept;
  for (const LayoutRect& o : obstacles)
    if (!(y >= o.bottom || y + height <= o.top || x >= o.x1 || x + width <= o.x0)) kept.push_back(o);
  if (kept.empty()) return {x, width, 0};
  // Sorting by left edge lets one sweep from left to right find the gaps.
  std::stable_sort(kept.begin(), kept.end(), [](const LayoutRect& a, const LayoutRect& b) { return a.x0 < b.x0; });
  double best_x = x, best_width = 0;
  double cursor = x;
  // The strict comparison keeps the leftmost of equally wide gaps and rejects empty or negative
  // ones.
  auto try_gap = [&](double gap_end) {
    if (gap_end - cursor > best_width) {
      best_x = cursor;
      best_width = gap_end - cursor;
    }
  };
  // The cursor is the right end of what is covered so far. For a span from 0 to 100 with obstacles
  // at 20 to 40 and 70 to 80, the gaps are 20, 30 and 20 wide, so the result starts at 40 with
  // width 30.
  for (const LayoutRect& o : kept) {
    try_gap(std::max(o.x0, x));
    // Taking the larger value stops an obstacle nested inside an earlier, wider one from moving
    // the cursor back.
    cursor = std::max(cursor, std::min(o.x1, x + width));
  }
  try_gap(x + width);
  if (best_width > 0) return {best_x, best_width, 0};
  // The span is fully covered. The drop reaches the lowest bottom among the overlapping obstacles,
  // and it is positive because each of them ends below y.
  double lowest = kept.front().bottom;
  for (const LayoutRect& o : kept) lowest = std::max(lowest, o.bottom);
  return {x, 0, lowest - y};
}

// Works line by line: find the free span, fill it, measure the height, align, then derive caret
// positions and runs. The paragraph_y argument serves only the obstacle test; the resulting
// coordinates count from the paragraph's top until AppendParagraph moves them.
ParagraphLayout BreakLines(const Paragraph& paragraph, const RichTextFragment& text, const TextStyle& caret_style,
                           const LayoutBox& box, double paragraph_y, TextMetricsProvider& provider) {
  Measurer measure(text, provider);
  const auto& elements = text.elements;
  const ParagraphStyle& style = paragraph.style;
  const uint64_t p0 = paragraph.start;
  const uint64_t p1 = std::min<uint64_t>(paragraph.end, elements.size());
  ParagraphLayout result;
  result.layout.font_scale = text.font_scale;
  double line_top = 0;
  bool first = true;
  // The exit test is at the bottom, so an empty paragraph still yields one line for the caret.
  for (uint64_t k = p0;;) {
    // Spaces at the start of a later line are dropped and belong to no line. The first line keeps
    // its leading spaces.
    if (!first)
      while (k < p1 && IsCharacter(elements[k], U' ')) ++k;

    // The line's frame.
    const bool has_marker = style.list_marker.has_value();
    double first_indent = first ? style.first_line_indent : 0;
    double marker_indent = has_marker && !first ? style.list_marker->text_indent : 0;
    double text_x = box.x + style.left_indent + first_indent + marker_indent;
    double span_start = text_x;
    double widen = 0;
    double span_width = std::max(box.width - style.left_indent - style.right_indent - first_indent - marker_indent, 1.0);
    // The first line's span also covers the room for the marker, so obstacles move marker and text
    // together. With a box at 0 of width 300, left indent 20 and first indent 15, the text would
    // start at 35, but the span searched starts at 20 and is 280 wide.
    if (first && has_marker) {
      widen = first_indent;
      span_start = text_x - widen;
      span_width += widen;
    }

    // The band the line occupies, and the free span within it.
    const TextStyle& band_style = k < p1 && IsCharacter(elements[k]) ? elements[k].style : caret_style;
    // The height has to be estimated from the first element, because the line's content is known
    // only after its width has been found.
    FontMetricsValue band = measure.Metrics(band_style);
    double band_height = std::max(band.ascent + band.descent + band.line_gap + style.line_spacing, 1.0);
    double available;
    if (box.wrap_mode == 1) {
      span_start = text_x - widen;
      available = kNoWrapWidth;
    } else {
      // Obstacles are in the text's frame, hence the added paragraph_y.
      FreeSpan span = FindFreeSpan(paragraph_y + line_top, band_height, span_start, span_width, box.obstacles);
      // After a drop the band may meet other obstacles further down, so the search repeats until a
      // gap is found.
      while (span.drop > 0) {
        line_top += span.drop;
        span = FindFreeSpan(paragraph_y + line_top, band_height, span_start, span_width, box.obstacles);
      }
      span_start = span.x;
      // The marker's room is taken off again, leaving the width for text alone.
      available = std::max(span.width - widen, 1.0);
    }
    double text_start = span_start + widen;

    LineFill fill = FillLine(measure, style, k, p1, available);
    const uint64_t end = fill.end;
    FontMetricsValue metrics = LineMetrics(measure, k, end, caret_style);

    // Clamped because a single oversized element can be wider than the space available.
    double slack = std::max(available - fill.width, 0.0);
    if (style.alignment == 1) text_start += slack * 0.5;
    if (style.alignment == 2) text_start += slack;

    double natural = metrics.ascent + metrics.descent + metrics.line_gap;
    // With a natural height of 20, mode 1 and a spacing of 30 add 10, while a spacing of 15 adds
    // nothing. Mode 2 with factor 0.5 gives -10, and its height cannot fall below a fifth of the
    // natural one. Otherwise the spacing is simply added.
    double extra;
    if (style.line_spacing_mode == 1)
      extra = std::max(style.line_spacing - natural, 0.0);
    else if (style.line_spacing_mode == 2)
      extra = std::max(natural * style.line_spacing_factor, natural * 0.2) - natural;
    else
      extra = style.line_spacing;

    LayoutLine line;
    line.start = k;
    line.end = end;
    line.paragraph_start = p0;
    line.x0 = text_start;
    line.x1 = text_start + fill.width;
    line.top = line_top;
    // A negative extra does not shrink the line's box, only its advance, so tightly set lines may
    // overlap.
    line.bottom = line_top + natural + std::max(extra, 0.0);
    line.advance = natural + extra;
    line.baseline = line_top + metrics.ascent;
    line.ascent = metrics.ascent;
    line.descent = metrics.descent;
    line.line_gap = metrics.line_gap;
    line.paragraph_style = style;
    line.first_line = first;

    // Justification spreads the slack over the spaces before the trailing
    // ones.
    uint64_t justify_end = end;
    double space_extra = 0;
    // The paragraph's last line stays unjustified unless a LineBreak ended it.
    if (style.alignment == 3 && (end < p1 || fill.forced)) {
      while (justify_end > k && IsCharacter(elements[justify_end - 1], U' ')) --justify_end;
      uint64_t spaces = 0;
      for (uint64_t i = k; i < justify_end; ++i)
        if (IsCharacter(elements[i], U' ')) ++spaces;
      // With 100 available, a measured width of 88 and 3 spaces, each space grows by 4. A line
      // without inner spaces is left as it is, which also avoids dividing by zero.
      if (spaces > 0) space_extra = std::max(available - measure.MeasureRange(k, justify_end), 0.0) / spaces;
    }

    // Caret positions and element boxes.
    std::vector<double>& x = line.caret_positions;
    // One value more than there are elements: x[i - k] is the left edge of element i and x[i - k +
    // 1] its right edge. The run code below depends on this.
    x.reserve(end - k + 1);
    x.push_back(text_start);
    for (uint64_t i = k; i < end; ++i) {
      const TextElement& element = elements[i];
      double next;
      if (element.kind == TextElementKind::InlineObject) {
        next = x.back() + element.object_width;
      } else if (element.kind == TextElementKind::Nudge) {
        next = x.back() + element.nudge_dx;
      } else if (IsCharacter(element, U'\t')) {
        uint64_t segment_end = TabSegmentEnd(text, i, end);
        double segment_width = measure.MeasureRange(i + 1, segment_end);
        TabPlacement tab = PlaceTab(measure, style, i, segment_end, x.back() - text_start, segment_width);
        // As in FillLine, a tab never moves the position backwards.
        next = std::max(text_start + tab.position - tab.shift, x.back());
      } else {
        // Kerning with the left neighbour is counted in this element's box, and the justification
        // share goes only to spaces before the trailing ones.
        next = x.back() + (i > k ? measure.PairKerning(static_cast<int64_t>(i) - 1, static_cast<int64_t>(i)) : 0.0) +
               measure.ElementAdvance(i) + (i < justify_end && IsCharacter(element, U' ') ? space_extra : 0.0);
      }
      x.push_back(next);
      result.layout.element_boxes.push_back({i, x[i - k], line.top, next, line.bottom});
    }

    // The list marker hangs left of the first line.
    if (first && has_marker) {
      const ListMarker& marker = *style.list_marker;
      LayoutRun run;
      run.codepoints = marker.text;
      // An empty element range, since the marker stands for no text of its own.
      run.first_element = run.end_element = k;
      run.style = marker.style;
      // The marker is measured with a scale of 1, so the text's font scale does not affect it.
      FontMetricsValue m = provider.FontMetrics(RequestStyle(marker.style, 1.0));
      // Taken from the aligned text start, so the marker follows its text when the line is centred
      // or right-aligned.
      run.x0 = text_start - first_indent;
      run.x1 = run.x0 + marker.width;
      run.baseline = line.baseline;
      run.top = run.baseline - m.ascent;
      run.bottom = run.top + m.ascent + m.descent + m.line_gap;
      run.ascent = m.ascent;
      run.descent = m.descent;
      run.line_gap = m.line_gap;
      run.decorative = true;
      line.runs.push_back(std::move(run));
    }

    // Runs of equally styled characters, leaders and inline objects.
    for (uint64_t i = k; i < end;) {
      const TextElement& element = elements[i];
      double left = x[i - k], right = x[i - k + 1];
      if (element.kind == TextElementKind::InlineObject) {
        // The object stands on the baseline, with its ascent above and its descent below.
        result.layout.object_boxes.push_back({element.text, element.object_width, element.object_ascent,
                                              element.object_descent, i, left, line.baseline - element.object_ascent,
                                              right, line.baseline + element.object_descent, line.baseline});
        ++i;
        continue;
      }
      if (!IsCharacter(element)) {
        ++i;
        continue;
      }
      if (element.codepoint == U'\t') {
        // The lookup needs the distance from the text start, the same measure PlaceTab was given.
        const TabStop* stop = FindStop(style, left - text_start);
        char32_t leader = stop ? static_cast<char32_t>(stop->leader_char) : 0;
        if (leader != 0 && left < right) {
          TextStyle scaled = ScaledStyle(element.style, text.font_scale);
          double advance = std::max(measure.StyleAdvance(leader, element.style), 1.0);
          // Only whole leaders are used: a gap of 50 with an advance of 8 gets 6. At least one is
          // drawn, and the floor of 1 on the advance keeps the division valid and the count
          // bounded.
          size_t count = std::max<size_t>(1, static_cast<size_t>(std::trunc((right - left) / advance)));
          FontMetricsValue m = measure.Metrics(element.style);
          LayoutRun run;
          run.codepoints.assign(count, leader);
          run.first_element = i;
          run.end_element = i + 1;
          run.style = scaled;
          run.x0 = left;
          run.x1 = right;
          // A positive rise is subtracted because y grows downwards.
          run.baseline = line.baseline - measure.Rise(element.style);
          run.top = run.baseline - m.ascent;
          run.bottom = run.top + m.ascent + m.descent + m.line_gap;
          run.ascent = m.ascent;
          run.descent = m.descent;
          run.line_gap = m.line_gap;
          run.decorative = true;
          run.advances.assign(count, advance);
          line.runs.push_back(std::move(run));
        }
        ++i;
        continue;
      }
      uint64_t run_end = i + 1;
      // A run ends at a tab, a non-character element or a change of style, so it can be drawn with
      // one font and one baseline.
      while (run_end < end && IsCharacter(elements[run_end]) && elements[run_end].codepoint != U'\t' &&
             elements[run_end].style == element.style)
        ++run_end;
      FontMetricsValue m = measure.Metrics(element.style);
      LayoutRun run;
      run.first_element = i;
      run.end_element = run_end;
      run.style = ScaledStyle(element.style, text.font_scale);
      for (uint64_t j = i; j < run_end; ++j) {
        run.codepoints.push_back(elements[j].codepoint);
        // Taken from the caret positions, so kerning and justification are included and glyphs
        // line up with carets.
        run.advances.push_back(x[j - k + 1] - x[j - k]);
      }
      run.x0 = left;
      run.x1 = x[run_end - k];
      run.baseline = line.baseline - measure.Rise(element.style);
      run.top = run.baseline - m.ascent;
      run.bottom = run.top + m.ascent + m.descent + m.line_gap;
      run.ascent = m.ascent;
      run.descent = m.descent;
      run.line_gap = m.line_gap;
      line.runs.push_back(std::move(run));
      i = run_end;
    }

    // The next top follows from the advance, not from the line's bottom, and includes any drop
    // made to clear obstacles.
    line_top = line.top + line.advance;
    result.layout.lines.push_back(std::move(line));
    // A forced break at the very end runs the loop once more and adds an empty line, where the
    // caret can stand after the break.
    if (end >= p1 && !fill.forced) break;
    k = end;
    first = false;
  }
  result.height = line_top;
  return result;
}

void TextLayout::AppendParagraph(const TextLayout& paragraph, double y) {
  // Iterating by copy leaves the source layout unchanged. Only vertical values move, since x is
  // already in the text's frame.
  for (LayoutLine line : paragraph.lines) {
    line.top += y;
    line.bottom += y;
    line.baseline += y;
    for (LayoutRun& run : line.runs) {
      run.top += y;
      run.bottom += y;
      run.baseline += y;
    }
    lines.push_back(std::move(line));
  }
  for (ElementBox box : paragraph.element_boxes) {
    box.top += y;
    box.bottom += y;
    element_boxes.push_back(box);
  }
  for (ObjectBox box : paragraph.object_boxes) {
    box.top += y;
    box.bottom += y;
    box.baseline += y;
    object_boxes.push_back(std::move(box));
  }
}

TextLayout LayoutRichText(const RichText& text, const TextStyle& caret_style, const LayoutBox& box,
                          TextMetricsProvider& provider) {
  TextLayout layout;
  layout.font_scale = text.font_scale;
  double y = box.y;
  for (const Paragraph& paragraph : text.Paragraphs()) {
    // The same y goes to BreakLines for the obstacle test and to AppendParagraph for the shift;
    // the two must agree or the text would not match its obstacles.
    ParagraphLayout lines = BreakLines(paragraph, text, caret_style, box, y, provider);
    layout.AppendParagraph(lines.layout, y);
    y += lines.height + box.paragraph_gap;
  }
  for (const LayoutLine& line : layout.lines) {
    // Both ends are inclusive and the first match wins, so a caret where one line ends and the
    // next begins is shown at the end of the upper line.
    if (line.start <= text.caret && text.caret <= line.end) {
      if (!line.caret_positions.empty()) {
        // Caret positions are indexed from the line's start, not from the text's.
        size_t index = std::min<size_t>(line.caret_positions.size() - 1, text.caret - line.start);
        double x = line.caret_positions[index];
        layout.caret = {x, line.top, x + 2, line.bottom};
      }
      break;
    }
  }
  return layout;
}

uint64_t TextLayout::CaretIndexAt(double x, double y) const {
  if (lines.empty()) return 0;
  const LayoutLine* hit = nullptr;
  for (const LayoutLine& line : lines)
    if (line.top <= y && y <= line.bottom) {
      hit = &line;
      break;
    }
  if (!hit) {
    // No line contains y, so the line whose bottom edge is nearest is used. This covers points
    // above, below and between lines.
    double best = 0;
    for (const LayoutLine& line : lines) {
      double distance = std::abs(line.bottom - y);
      if (!hit || distance < best) {
        hit = &line;
        best = distance;
      }
    }
  }
  if (hit->caret_positions.empty()) return 0;
  size_t nearest = 0;
  // The strict comparison keeps the earlier position when two are equally near.
  for (size_t i = 1; i < hit->caret_positions.size(); ++i)
    if (std::abs(hit->caret_positions[i] - x) < std::abs(hit->caret_positions[nearest] - x)) nearest = i;
  return hit->start + nearest;
}

LayoutRect TextLayout::Bounds() const {
  bool any = false;
  LayoutRect bounds;
  auto add = [&](double x0, double top, double x1, double bottom) {
    // The first box replaces the zero rectangle; merging with it would wrongly pull the origin
    // into the bounds.
    if (!any) {
      bounds = {x0, top, x1, bottom};
      any = true;
      return;
    }
    bounds.x0 = std::min(bounds.x0, x0);
    bounds.top = std::min(bounds.top, top);
    bounds.x1 = std::max(bounds.x1, x1);
    bounds.bottom = std::max(bounds.bottom, bottom);
  };
  for (const LayoutLine& line : lines) add(line.x0, line.top, line.x1, line.bottom);
  for (const ObjectBox& box : object_boxes) add(box.x0, box.top, box.x1, box.bottom);
  return bounds;
}

}  // namespace textlib
