// Auto shape restyling: the change a style edit makes, applied per segment
// through the segment style parameters, and readable labels.
#include "pictureeditor/AutoShapeRestyle.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <set>

#include "pictureeditor/AutoShapePlacement.h"

namespace pictureeditor {
namespace {

using pathlib::AutoShape;
using pathlib::Color;

double LinearChannel(uint8_t value) {
  const double c = value / 255.0;
  return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double Luminance(Color c) {
  return 0.2126 * LinearChannel(pathlib::ColorRed(c)) + 0.7152 * LinearChannel(pathlib::ColorGreen(c)) +
         0.0722 * LinearChannel(pathlib::ColorBlue(c));
}

double ContrastRatio(Color a, Color b) {
  const double la = Luminance(a), lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

bool HasPath(const AutoShape& shape, const std::u16string& segment) {
  return std::any_of(shape.paths.begin(), shape.paths.end(),
                     [&](const pathlib::AutoShapePath& p) { return p.segment == segment; });
}

bool KeepsColour(const AutoShape& shape, const std::u16string& segment) {
  return std::find(shape.keepColorSegments.begin(), shape.keepColorSegments.end(), segment) !=
         shape.keepColorSegments.end();
}

// The paints the Fill tool laid over one channel, for the segment or, for
// the whole shape, its own and every segment's; entries left empty go.
void DropOverrides(AutoShape& shape, const std::optional<std::u16string>& segment, bool fill) {
  const auto drop = [fill](pathlib::PaintOverride& o) { (fill ? o.fill : o.stroke).reset(); };
  if (!segment) drop(shape.overrides);
  for (auto it = shape.segmentOverrides.begin(); it != shape.segmentOverrides.end();) {
    if (!segment || it->first == *segment) drop(it->second);
    it = it->second.Empty() ? shape.segmentOverrides.erase(it) : std::next(it);
  }
}

// A clear paint over one channel of the segment, or of every segment that
// has paths (a clear paint over the whole shape would take its labels
// too): the shape's programs always paint, so "none" is a paint nothing
// shows through.
void ClearChannel(AutoShape& shape, const std::optional<std::u16string>& segment, bool fill) {
  DropOverrides(shape, segment, fill);
  std::set<std::u16string> names;
  if (segment) names.insert(*segment);
  for (const pathlib::AutoShapePath& path : shape.paths) {
    if (!segment) names.insert(path.segment);
  }
  for (const std::u16string& name : names) {
    pathlib::PaintOverride& o = shape.segmentOverrides[name];
    (fill ? o.fill : o.stroke) = pathlib::SolidPaint(pathlib::MakeColor(0, 0, 0, 0));
  }
}

// Labels of segments that have no path of their own sit on the fill of a
// path behind them: one that a new fill left hard to read becomes black or
// white, and keeps that colour through later runs. The segment the user is
// restyling, and segments whose program keeps their colours, are left be.
void KeepLabelsReadable(AutoShape& shape, const std::optional<std::u16string>& restyled) {
  for (pathlib::AutoShapeText& text : shape.texts) {
    if ((restyled && text.name == *restyled) || HasPath(shape, text.name) || KeepsColour(shape, text.name)) continue;
    const pathlib::Point centre{(text.box.x0 + text.box.x1) / 2, (text.box.y0 + text.box.y1) / 2};
    const pathlib::AutoShapePath* behind = nullptr;
    for (const pathlib::AutoShapePath& path : shape.paths) {
      if (path.style.filled && pathlib::ColorAlpha(path.style.fill.AverageColor()) > 0 &&
          path.path.ContainsPoint(centre, 1.0)) {
        behind = &path;
      }
    }
    if (!behind) continue;
    const Color readable = ReadableTextColour(text.color, behind->style.fill.AverageColor());
    if (readable == text.color) continue;
    text.color = readable;
    shape.strings[text.name + u":text"] = pathlib::ColorToHex(readable | 0xFF000000u);
  }
}

}  // namespace

pathlib::SegmentStyleChange CompareStyles(const pathlib::PathStyle& before, const pathlib::PathStyle& after) {
  const Color f0 = before.fill.colors[0], f1 = after.fill.colors[0];
  const Color o0 = before.outline.colors[0], o1 = after.outline.colors[0];
  pathlib::SegmentStyleChange change;
  change.fillColor = (f0 & 0x00FFFFFFu) != (f1 & 0x00FFFFFFu);
  change.fillAlpha = pathlib::ColorAlpha(f0) != pathlib::ColorAlpha(f1);
  change.filled = before.filled != after.filled;
  change.outlineColor = (o0 & 0x00FFFFFFu) != (o1 & 0x00FFFFFFu);
  change.stroked = before.stroked != after.stroked;
  change.width = before.width != after.width || std::isnan(before.width) || std::isnan(after.width);
  return change;
}

void ApplyStyleEditToAutoShape(AutoShape& shape, const StyleEdit& edit) {
  const pathlib::PathStyle before = shape.style;
  pathlib::PathStyle after = before;
  edit(after);
  const pathlib::SegmentStyleChange change = CompareStyles(before, after);
  shape.style = after;
  std::optional<std::u16string> scope;
  if (!shape.activeSegment.empty()) scope = shape.activeSegment;

  if (change.filled && !after.filled) {
    ClearChannel(shape, scope, true);
  } else if (after.filled && (change.fillColor || change.fillAlpha || change.filled)) {
    DropOverrides(shape, scope, true);
  }
  if (change.stroked && !after.stroked) {
    ClearChannel(shape, scope, false);
  } else if (after.stroked && (change.outlineColor || change.stroked)) {
    DropOverrides(shape, scope, false);
  }

  // The paths first show what their program gives them now, without the
  // paints just dropped, so the change starts from the colours in view.
  RegenerateAutoShape(shape);
  if (scope) {
    shape.SetSegmentStyle(*scope, after, change, false);
  } else {
    std::set<std::u16string> names;
    for (const pathlib::AutoShapePath& path : shape.paths) names.insert(path.segment);
    for (const pathlib::AutoShapeText& text : shape.texts) names.insert(text.name);
    // A label of its own (a segment without paths) is not recoloured with
    // the shape: it would take the fill it sits on and vanish.
    for (const std::u16string& name : names) shape.SetSegmentStyle(name, after, change, !HasPath(shape, name));
  }
  if (change.fillColor || change.outlineColor) KeepLabelsReadable(shape, scope);
  RegenerateAutoShape(shape);
}

Color ReadableTextColour(Color text, Color background) {
  if (ContrastRatio(text, background) >= 4.5) return text;
  const Color alpha = text & 0xFF000000u;
  const Color black = pathlib::MakeColor(0, 0, 0, 0), white = pathlib::MakeColor(255, 255, 255, 0);
  return alpha | (ContrastRatio(black, background) >= ContrastRatio(white, background) ? black : white);
}

}  // namespace pictureeditor
