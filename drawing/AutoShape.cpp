// Auto-shape geometry: bounds of the generated content, mapping through the
// shape's transform and cage, segment hit tests, paint overrides laid over
// the generated content, and where a shape's program file may be found.
#include <algorithm>
#include <cmath>

#include "drawing/Objects.h"
#include "platform/Numbers.h"
#include "platform/TextConvert.h"

namespace pathlib {
namespace {

// The flag, not the rectangle, records whether acc holds anything yet. The first rectangle
// replaces acc outright, so the value of a default Rect never leaks into the union.
void MergeInto(Rect& acc, bool& any, const Rect& r) {
  if (!any) {
    acc = r;
    any = true;
    return;
  }
  acc.x0 = std::min(acc.x0, r.x0);
  acc.y0 = std::min(acc.y0, r.y0);
  acc.x1 = std::max(acc.x1, r.x1);
  acc.y1 = std::max(acc.y1, r.y1);
}

// Names are compared exactly, case included.
bool Contains(const std::vector<std::u16string>& names, const std::u16string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// Lays the override's members of one channel over a text item.
void OverrideText(AutoShapeText& text, const PaintOverride& o, bool outline) {
  // A text item has a single paint, so the caller picks which channel of the override feeds it.
  // The plain colour is refreshed from the paint's first colour to keep the two in step.
  const auto& paint = outline ? o.stroke : o.fill;
  const auto& transparency = outline ? o.strokeTransparency : o.fillTransparency;
  if (paint) {
    text.paint = *paint;
    text.color = paint->colors[0];
  }
  if (transparency) text.transparency = *transparency;
}

// An override reaches only a channel the path already uses: a fill override on an unfilled path is
// ignored and does not turn filling on.
void OverridePath(AutoShapePath& path, const PaintOverride& o) {
  if (path.style.filled) {
    if (o.fill) path.style.fill = *o.fill;
    if (o.fillTransparency) path.style.fillTransparency = *o.fillTransparency;
  }
  if (path.style.stroked) {
    if (o.stroke) path.style.outline = *o.stroke;
    if (o.strokeTransparency) path.style.outlineTransparency = *o.strokeTransparency;
  }
}

}  // namespace

bool AutoShapePath::HitTest(Point p, double tolerance) const {
  if (path.Empty()) return false;
  // Half of the stroke lies on each side of the path line, so a stroke 10 wide accepts points up
  // to 5 away even when the caller's tolerance is 2.
  if (style.stroked) tolerance = std::max(tolerance, style.width * 0.5);
  // The box test rejects far points before the segments are searched. It must use the widened
  // tolerance, or the outer half of a thick stroke would be cut off.
  if (!PathRect(path).Inflated(tolerance).Contains(p)) return false;
  const PathHit hit = path.HitTestSegment(p, INFINITY);
  if (hit.kind == kHitSegment && hit.distance <= tolerance) return true;
  // The interior counts only for filled paths; inside an unfilled outline the point misses, and
  // SegmentAt goes on to the paths below.
  return style.filled && path.ContainsPoint(p, 1.0);
}

// Works in the shape's own space, before transform and cage. A stroke 4 wide adds 2 on every side.
// Empty paths and text boxes without area are left out, and a shape with no content gives a
// default Rect.
Rect AutoShape::ContentBounds() const {
  Rect acc;
  bool any = false;
  for (const AutoShapePath& item : paths) {
    if (item.path.Empty()) continue;
    Rect r = PathRect(item.path);
    if (item.style.stroked && item.style.width > 0) r = r.Inflated(item.style.width / 2);
    MergeInto(acc, any, r);
  }
  for (const AutoShapeText& text : texts) {
    if (text.box.HasArea()) MergeInto(acc, any, text.box);
  }
  return any ? acc : Rect{};
}

// Without a segment name this is ContentBounds, stroke included. With a name it joins the bare
// path rectangles, with no stroke margin, and the boxes of the texts carrying that name. A name
// that matches nothing gives a default Rect.
Rect AutoShape::SegmentBounds(const std::optional<std::u16string>& segment) const {
  if (!segment) return ContentBounds();
  Rect acc;
  bool any = false;
  for (const AutoShapePath& item : paths) {
    if (item.segment == *segment && !item.path.Empty()) MergeInto(acc, any, PathRect(item.path));
  }
  for (const AutoShapeText& text : texts) {
    if (text.name == *segment) MergeInto(acc, any, text.box);
  }
  return any ? acc : Rect{};
}

// The transform runs first, and its result is located in the cage's box as fractions u and v.
// These blend the four corners: with a box from 0 to 100, x = 25 gives u = 0.25, a quarter of the
// way along both the top and the bottom edge, and v then picks the point between those two.
// Neither fraction is clamped, so points outside the box are extrapolated.
Point AutoShape::MapPoint(Point p) const {
  const Point q = transform.Map(p);
  if (!cage) return q;
  // The lower limit on the divisor keeps a box of zero width or height from dividing by zero.
  const double u = (q.x - cage->left) / std::max(cage->right - cage->left, 1e-9);
  const double v = (q.y - cage->top) / std::max(cage->bottom - cage->top, 1e-9);
  const Point top = cage->tl + (cage->tr - cage->tl) * u;
  const Point bottom = cage->bl + (cage->br - cage->bl) * u;
  return top + (bottom - top) * v;
}

// Several paths may share a segment name; the first in the list wins. The pointer refers into
// paths, so it is valid only until that vector is changed.
const AutoShapePath* AutoShape::FindPath(const std::u16string& segment) const {
  for (const AutoShapePath& item : paths) {
    if (item.segment == segment) return &item;
  }
  return nullptr;
}

// Both lists are walked backwards so that a later item wins over an earlier one, and any text hit
// wins over any path hit. Unnamed items are skipped, which leaves the empty result free to mean
// that nothing was hit.
std::u16string AutoShape::SegmentAt(Point p, double tolerance) const {
  for (auto it = texts.rbegin(); it != texts.rend(); ++it) {
    if (!it->name.empty() && it->box.Inflated(tolerance).Contains(p)) return it->name;
  }
  for (auto it = paths.rbegin(); it != paths.rend(); ++it) {
    if (!it->segment.empty() && it->HitTest(p, tolerance)) return it->segment;
  }
  return {};
}

// Shape-wide overrides go on first and segment entries second, so where both set the same member
// the segment's value stays.
void AutoShape::ApplyPaintOverrides() {
  for (AutoShapePath& item : paths) {
    OverridePath(item, overrides);
    if (const auto entry = segmentOverrides.find(item.segment); entry != segmentOverrides.end()) {
      OverridePath(item, entry->second);
    }
  }
  for (AutoShapeText& text : texts) {
    // A text that shares its name with a path follows the stroke channel; other texts follow the
    // fill channel.
    const bool outline =
        std::any_of(paths.begin(), paths.end(), [&](const AutoShapePath& p) { return p.segment == text.name; });
    // Membership in keepColorSegments holds off only the shape-wide override. An entry made for
    // that very segment still applies.
    if (!Contains(keepColorSegments, text.name)) OverrideText(text, overrides, outline);
    if (const auto entry = segmentOverrides.find(text.name); entry != segmentOverrides.end()) {
      OverrideText(text, entry->second, outline);
    }
  }
  // The shape's own style mirrors its first path, so it is copied after the overrides have been
  // laid on.
  if (!paths.empty()) style = paths.front().style;
}

// The result carries only the two sets of overrides. The boxes are measured on this shape, since
// the new one has no paths or texts to measure.
AutoShape AutoShape::NormalizedPaintOverrides() const {
  AutoShape out;
  out.overrides = overrides;
  out.segmentOverrides = segmentOverrides;
  out.overrides.FitToBox(ContentBounds(), true);
  for (auto& [name, entry] : out.segmentOverrides) entry.FitToBox(SegmentBounds(name), true);
  return out;
}

// The new matrix has to act after the existing mapping. With a cage, the last step of MapPoint, it
// goes to the cage and transform stays as it is, because its output is measured against the cage's
// box. Without one, multiplying on the left makes m act last.
void AutoShape::Transform(const AffineMatrix2D& m) {
  if (cage) {
    cage->TransformCorners(m);
  } else {
    transform = m * transform;
  }
}

std::optional<std::filesystem::path> ResolveShapeProgram(const std::filesystem::path& shapesFolder,
                                                         const std::u16string& fileName) {
  constexpr std::u16string_view kEnding = u".shape";
  // The size test also turns away the bare name ".shape", which has no stem. The ending is matched
  // in lower case only.
  if (fileName.size() <= kEnding.size() || !fileName.ends_with(kEnding)) return std::nullopt;
  // Without separators, a colon or a zero character the name remains one path component, so
  // joining it to the folder cannot step into another one. Whether the file exists is not checked
  // here.
  for (char16_t c : fileName) {
    if (c == u'/' || c == u'\\' || c == u':' || c == 0) return std::nullopt;
  }
  if (fileName.front() == u'.') return std::nullopt;  // no hidden files, no "..shape" tricks
  return shapesFolder / std::filesystem::path(platform::Utf16ToUtf8(fileName));
}

}  // namespace pathlib

namespace pathlib {

// Alpha is written first, and only when the colour is not opaque: opaque red gives "#FF0000", red
// with alpha 128 gives "#80FF0000".
std::u16string ColorToHex(Color c) {
  static const char16_t kDigits[] = u"0123456789ABCDEF";
  std::u16string out = u"#";
  const auto put = [&](uint8_t byte) {
    out += kDigits[byte >> 4];
    out += kDigits[byte & 15];
  };
  if (ColorAlpha(c) != 255) put(ColorAlpha(c));
  put(ColorRed(c));
  put(ColorGreen(c));
  put(ColorBlue(c));
  return out;
}

namespace {

// Alpha sits in the top byte and stays with the target: 0x80112233 recoloured from 0xFF445566
// becomes 0x80445566.
Color WithRgbOf(Color target, Color source) { return (target & 0xFF000000u) | (source & 0x00FFFFFFu); }

std::u16string FormatWidth3(double width) {
  return platform::Utf8ToUtf16(platform::FormatFixedDigits(width, 3));
}

}  // namespace

// Edits the generated paths and texts directly, then records the outcome in strings. Returns
// false, with strings untouched, when no path has the name and no text was recoloured.
bool AutoShape::SetSegmentStyle(const std::u16string& segment, const PathStyle& next, const SegmentStyleChange& change,
                                bool excludeTexts) {
  bool anyPath = false, fillChanged = false, strokeTaken = false, widthSet = false;
  std::optional<Color> firstFillChanged, firstFillOnlyRecoloured, firstStroke;
  for (AutoShapePath& item : paths) {
    if (item.segment != segment) continue;
    anyPath = true;
    PathStyle& s = item.style;
    bool thisFill = false;
    if ((change.fillColor || change.fillAlpha) && s.filled) {
      Color& c = s.fill.colors[0];
      // Colour and alpha are separate flags, so either can change while the other keeps its
      // present value. Only the first colour of the fill is edited.
      if (change.fillColor) c = WithRgbOf(c, next.fill.colors[0]);
      if (change.fillAlpha) c = (c & 0x00FFFFFFu) | (next.fill.colors[0] & 0xFF000000u);
      thisFill = true;
    }
    if (change.outlineColor) {
      if (s.stroked) {
        // A stroked path takes the whole outline paint, alpha included, unlike the fill branch
        // below, which keeps the path's own alpha.
        s.outline = next.outline;
        strokeTaken = true;
        if (!firstStroke) firstStroke = s.outline.colors[0];
      } else if (s.filled) {
        // A path with a fill but no stroke shows the outline colour in its fill. This runs after
        // the fill step above, so the outline colour wins when both are requested.
        s.fill.colors[0] = WithRgbOf(s.fill.colors[0], next.outline.colors[0]);
        thisFill = true;
        if (!firstFillOnlyRecoloured) firstFillOnlyRecoloured = s.fill.colors[0];
      }
    }
    if (change.width && s.stroked) {
      s.width = next.width;
      widthSet = true;
    }
    if (thisFill) {
      fillChanged = true;
      if (!firstFillChanged) firstFillChanged = s.fill.colors[0];
    }
  }
  // Texts follow the outline colour when the segment has paths and the fill colour when it
  // consists of texts alone. The flag on the next line must make the same choice.
  const Color source = anyPath ? next.outline.colors[0] : next.fill.colors[0];
  const bool textFlag = anyPath ? change.outlineColor : change.fillColor;
  bool textsRecoloured = false;
  if (textFlag && !excludeTexts) {
    for (AutoShapeText& text : texts) {
      if (text.name != segment) continue;
      text.color = WithRgbOf(text.color, source);
      textsRecoloured = true;
    }
  }
  if (!anyPath && !textsRecoloured) return false;
  if (fillChanged) {
    // One string stands for all the segment's paths. The first fill that took the outline colour
    // is preferred, otherwise the first fill changed in any way.
    const Color fill = change.outlineColor && firstFillOnlyRecoloured ? *firstFillOnlyRecoloured : *firstFillChanged;
    strings[segment + u":fill"] = ColorToHex(fill);
  }
  if (strokeTaken) strings[segment + u":stroke"] = ColorToHex(*firstStroke);
  if (widthSet) strings[segment + u":width"] = FormatWidth3(next.width);
  // Forcing alpha to 255 makes ColorToHex write the six-digit form.
  if (textsRecoloured) strings[segment + u":text"] = ColorToHex(source | 0xFF000000u);
  // The entry under the bare segment name is dropped on every successful call; values are kept
  // under the suffixed keys instead.
  strings.erase(segment);
  return true;
}

}  // namespace pathlib
