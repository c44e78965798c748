// Boxes, rectangle paths, the node-handle set, paint overrides, text box and
// picture payloads, and the style repair that keeps every style writable.
#include "drawing/Objects.h"

#include <algorithm>
#include <cmath>

namespace pathlib {

// Holds the operations behind drawing objects: merging and mapping boxes, choosing which node
// handles to show, fitting paints to a box, folding a text box's scale into its text, and
// repairing styles. Text boxes and pictures carry derived outlines: text edits here clear a
// validity flag, while a picture compares its size and transform with the values its outline was
// built from. MakeStyleValid runs paints and transparencies through shared geometry and stop
// repairs, and reports whether anything changed.
void Rect::Merge(const Rect& r) {
  if (r.Empty()) return;
  if (Empty()) {
    *this = r;
    return;
  }
  x0 = std::min(x0, r.x0);
  y0 = std::min(y0, r.y0);
  x1 = std::max(x1, r.x1);
  y1 = std::max(y1, r.y1);
}

Rect Rect::Transformed(const AffineMatrix2D& m) const {
  Rect out = Accumulator();
  // All four corners are mapped because a rotation can make any of them the extreme one. Turning
  // the box 0, 0, 2, 1 with (x, y) to (-y, x) gives -1, 0, 0, 2.
  for (const Point corner : {Point{x0, y0}, Point{x1, y0}, Point{x1, y1}, Point{x0, y1}}) {
    const Point q = m.Map(corner);
    out.x0 = std::min(out.x0, q.x);
    out.y0 = std::min(out.y0, q.y);
    out.x1 = std::max(out.x1, q.x);
    out.y1 = std::max(out.y1, q.y);
  }
  return out;
}

Rect PathRect(const Path& path) {
  if (path.Empty()) return {};
  const PathBounds b = path.Bounds();
  return {b.left, b.top, b.right, b.bottom};
}

Path MakeRectPath(const Rect& r) {
  Path path;
  path.Append(kMoveTo, {r.x0, r.y0});
  path.Append(kLineTo, {r.x1, r.y0});
  path.Append(kLineTo, {r.x1, r.y1});
  path.Append(kLineTo, {r.x0, r.y1});
  path.CloseLast();
  return path;
}

std::vector<bool> NodeHandleSet(const Path& path) {
  const size_t n = path.Size();
  // `shown` is the answer; `active` marks the anchors whose neighbouring control points are to
  // appear.
  std::vector<bool> shown(n), active(n);
  const auto& nodes = path.nodes;
  for (size_t i = 0; i < n; ++i) {
    if (nodes[i].onCurve) {
      shown[i] = true;
      if (nodes[i].selected) active[i] = true;
    } else if (nodes[i].selected) {
      // A selected control point activates the anchor it belongs to: the next node if that is on
      // the curve, otherwise the anchor before it. In anchor 0, controls 1 and 2, anchor 3,
      // control 2 activates 3 and control 1 activates 0.
      if (i + 1 < n && nodes[i + 1].onCurve) {
        active[i + 1] = true;
      } else if (const auto owner = path.PreviousOnCurve(i)) {
        active[*owner] = true;
      }
    }
  }
  for (size_t k = 0; k < n; ++k) {
    const auto twin = path.TwinNode(k);
    if (!twin) continue;
    // Twins share their activity, so the control points at both are revealed, while the later twin
    // is hidden to leave one handle for the pair. This must come before the pass that reads
    // `active`.
    if (active[k] || active[*twin]) active[k] = active[*twin] = true;
    if (*twin < k) shown[k] = false;
  }
  for (size_t m = 0; m < n; ++m) {
    if (!active[m]) continue;
    // Both nodes on a side must be control points; the index tests keep the look-back and
    // look-ahead inside the path.
    if (m > 1 && !nodes[m - 1].onCurve && !nodes[m - 2].onCurve) shown[m - 1] = shown[m - 2] = true;
    if (m + 2 < n && !nodes[m + 1].onCurve && !nodes[m + 2].onCurve) shown[m + 1] = shown[m + 2] = true;
  }
  return shown;
}

PathStyle PaintOverride::AsStyle() const {
  PathStyle style;
  if (fill) style.fill = *fill;
  if (stroke) style.outline = *stroke;
  if (fillTransparency) style.fillTransparency = *fillTransparency;
  if (strokeTransparency) style.outlineTransparency = *strokeTransparency;
  return style;
}

void PaintOverride::FitToBox(const Rect& box, bool inverse) {
  // A side without extent counts as 1, so the matrix stays invertible. The box from (10, 20) to
  // (110, 70) maps (0.5, 0.5) to (60, 45); `inverse` maps box coordinates back to the unit square.
  const double w = box.x1 - box.x0 > 1e-9 ? box.x1 - box.x0 : 1;
  const double h = box.y1 - box.y0 > 1e-9 ? box.y1 - box.y0 : 1;
  AffineMatrix2D m{w, 0, 0, h, box.x0, box.y0};
  if (inverse) m = m.Inverse();
  if (fill) fill->Transform(m);
  if (stroke) stroke->Transform(m);
  if (fillTransparency) fillTransparency->Transform(m);
  if (strokeTransparency) strokeTransparency->Transform(m);
}

textlib::RichTextFragment TextBox::ExportFragment(uint64_t first, uint64_t last) const {
  return text.ExtractFragment(first, last);
}

void TextBox::InsertFragment(const textlib::RichTextFragment& fragment) {
  text.InsertFragmentAtCaret(fragment);
  outlineValid = false;
}

// Moves the scale out of the transform and into the text and its measurements, leaving rotation,
// shear and mirroring behind. With a pure scale of 2 by 3, a width of 100 becomes 200 and the
// transform's linear part becomes the identity.
void TextBox::BakeScale() {
  const double sx = std::hypot(transform.a, transform.c);
  const double det = transform.Determinant();
  // The absolute determinant makes sy positive, so a mirrored box keeps its flip in the transform.
  const double sy = sx > 0 ? std::fabs(det) / sx : 0;
  const bool scaled = std::fabs(sx - 1) > 0.001 || std::fabs(sy - 1) > 0.001;
  if (scaled && sx > 0 && sy > 0 && std::isfinite(sx) && std::isfinite(sy)) {
    // The reciprocal scale is applied first and cancels the factors multiplied into the
    // coordinates below, so mapped positions stay the same.
    transform = transform * AffineMatrix2D::Scaling(1 / sx, 1 / sy);
    text.Scale(sx, sy);
    // The scale is a change of the text like any edit: logged (the log is
    // emptied below, as after every edit) and seen by the layout's revision.
    text.RecordChange(textlib::ScaleChange{sx, sy});
    ++text.revision;
    left *= sx;
    width *= sx;
    top *= sy;
    paragraphGap *= sy;
    for (Rect& r : areas) r = {r.x0 * sx, r.y0 * sy, r.x1 * sx, r.y1 * sy};
    if (textPath) {
      for (PathNode& node : textPath->nodes) node.SetPosition({node.x * sx, node.y * sy});
    }
  }
  text.changes.clear();
  outlineValid = false;
}

bool operator==(const TextBox& a, const TextBox& b) {
  const textlib::RichTextFragment& ta = a.text;
  const textlib::RichTextFragment& tb = b.text;
  // The comparison covers content and layout settings; `outlineValid` is left out, so a stale
  // outline does not make equal boxes differ.
  return ta == tb && a.left == b.left && a.top == b.top && a.width == b.width &&
         a.paragraphGap == b.paragraphGap && a.areas == b.areas && a.boxMode == b.boxMode &&
         a.transform == b.transform && a.style == b.style && a.textPath == b.textPath && a.cage == b.cage &&
         a.layoutFlag == b.layoutFlag;
}

TextBox InitTextBox() {
  TextBox box;
  box.text.recording = true;
  box.text.kerning = true;
  return box;
}

const Path& ImageObject::Outline() {
  // The returned reference is to the cached member, whose contents change when a call finds a
  // different size or transform.
  if (keyWidth_ == pixelWidth && keyHeight_ == pixelHeight && keyTransform_ == transform) return outline_;
  // Clearing first makes a picture without a positive width and height return an empty path, not
  // its previous outline.
  outline_.nodes.clear();
  if (pixelWidth > 0 && pixelHeight > 0) {
    outline_ = MakeRectPath({0, 0, double(pixelWidth), double(pixelHeight)});
    for (PathNode& node : outline_.nodes) node.SetPosition(transform.Map(node.Position()));
  }
  keyWidth_ = pixelWidth;
  keyHeight_ = pixelHeight;
  keyTransform_ = transform;
  return outline_;
}

PathStyle ImageObject::DefaultImageStyle() {
  PathStyle style;
  style.fill = SolidPaint(0xFFFFFFFF);
  style.filled = false;
  style.stroked = false;
  return style;
}

namespace {

constexpr size_t kMaxStops = 4096;

bool FixNumber(double& v, double fallback) {
  if (std::isfinite(v)) return false;
  v = fallback;
  return true;
}

bool FixGeometry(PaintGeometry& g) {
  bool changed = false;
  if (g.kind > kPaintWaves) g.kind = kPaintFlat, changed = true;
  if (g.spread > kSpreadReflect) g.spread = kSpreadSimple, changed = true;
  if (g.hasP2 > 1) g.hasP2 = 1, changed = true;
  if (g.hasP3 > 1) g.hasP3 = 1, changed = true;
  for (Point* p : {&g.p0, &g.p1, &g.p2, &g.p3}) {
    changed |= FixNumber(p->x, 0);
    changed |= FixNumber(p->y, 0);
  }
  for (double* v : {&g.bias, &g.gain}) {
    // Non-finite values are replaced before the clamp, since NaN would pass through it. Infinity
    // therefore becomes 0, while 1.5 becomes 1.
    changed |= FixNumber(*v, 0);
    const double clamped = std::clamp(*v, -1.0, 1.0);
    if (clamped != *v) *v = clamped, changed = true;
  }
  return changed;
}

// Keeps the stops whose offsets lie strictly inside 0..1 and strictly rise.
template <typename Stop>
bool FixStops(std::vector<Stop>& stops) {
  const size_t before = stops.size();
  std::vector<Stop> kept;
  double last = 0;
  for (const Stop& stop : stops) {
    if (kept.size() == kMaxStops) break;
    // The negated tests also drop NaN. Offsets 0, 0.3, 0.3, 0.7 and 1 leave 0.3 and 0.7.
    if (!(stop.offset > last) || !(stop.offset < 1)) continue;
    kept.push_back(stop);
    last = stop.offset;
  }
  stops = std::move(kept);
  // Stops are dropped but never altered, so comparing the counts is enough to detect a change.
  return stops.size() != before;
}

bool FixPaint(Paint& p) {
  bool changed = FixGeometry(p);
  if (p.hueMode > kHueRainbowLong) p.hueMode = kHueRgb, changed = true;
  // FixStops stands first so that it runs even when something has already changed; the other order
  // would skip it.
  return FixStops(p.stops) || changed;
}

bool FixTransparency(Transparency& t) {
  bool changed = FixGeometry(t);
  if (t.blendMode > kBlendScreen) t.blendMode = kBlendMix, changed = true;
  return FixStops(t.stops) || changed;
}

}  // namespace

bool MakeStyleValid(PathStyle& style) {
  bool changed = FixPaint(style.fill);
  changed |= FixPaint(style.outline);
  changed |= FixTransparency(style.fillTransparency);
  changed |= FixTransparency(style.outlineTransparency);
  // Tested before the sign, so negative infinity becomes 2 and not 0.
  if (!std::isfinite(style.width)) style.width = 2.0, changed = true;
  if (style.width < 0) style.width = 0, changed = true;
  if (style.lineCap < 0 || style.lineCap > 2) style.lineCap = kCapRound, changed = true;
  if (style.lineJoin < 0 || style.lineJoin > 2) style.lineJoin = kJoinRound, changed = true;
  return changed;
}

}  // namespace pathlib
