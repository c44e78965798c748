// Text box layout: the hash that tells when the layout is stale, the text
// path and cage mapping, and the outline built from glyph outlines,
// underline bars and inline-object boxes.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "drawing/DrawingTextServices.h"
#include "drawing/GlyphOutlines.h"
#include "drawing/Objects.h"

namespace pathlib {

namespace {

// Lays out a text box and turns the result into outlines in the parent's coordinates. Relayout
// clears the cached results, stamps them with the text revision and LayoutHash, has LayoutRichText
// build the lines, then adds decorations and glyphs both to one outline and to groups by colour. A
// point is first placed on the text path if there is one, then goes through the transform and last
// through the cage. GlyphOutlines and the bounds methods call EnsureLayout first, while
// RectOutline and DecorationOutlines use the layout as it stands.
constexpr uint64_t kHashPrime = 0x100000001b3ULL;

struct Hasher {
  uint64_t value = 0x14650fb0739d0383ULL;
  // FNV-1a mixing: xor in a byte, then multiply. The result depends on order, and every value
  // counts as eight bytes, flags included.
  void Bytes(uint64_t v) {
    for (int i = 0; i < 8; ++i) {
      value ^= (v >> (8 * i)) & 0xff;
      value *= kHashPrime;
    }
  }
  void Real(double d) {
    if (d == 0) d = 0;  // -0 hashes as +0
    uint64_t bits;
    std::memcpy(&bits, &d, 8);
    Bytes(bits);
  }
  void Int(int64_t i) { Bytes(static_cast<uint64_t>(i)); }
  void Flag(bool f) { Bytes(f ? 1 : 0); }
};

double DegreesOf(double radians) { return radians * 180.0 / std::numbers::pi; }

// Appends a glyph outline through `m` and the cage.
void AppendGlyph(const textlib::GlyphPath& glyph, const AffineMatrix2D& m, const TextBox& box, Path& out) {
  size_t p = 0;
  // Takes the next x, y pair and moves on without a bounds check, so each verb first tests that
  // its points are there.
  auto next = [&] {
    Point q{glyph.points[p], glyph.points[p + 1]};
    p += 2;
    return box.MapThroughCage(m.Map(q));
  };
  for (uint8_t verb : glyph.verbs) {
    switch (verb) {
      case textlib::GlyphPath::kMove:
        if (p + 2 > glyph.points.size()) return;
        out.Append(kMoveTo, next());
        break;
      case textlib::GlyphPath::kLine:
        if (p + 2 > glyph.points.size()) return;
        // A line with no point before it becomes the start of the path.
        out.Append(out.Empty() ? kMoveTo : kLineTo, next());
        break;
      case textlib::GlyphPath::kCubic: {
        if (p + 6 > glyph.points.size()) return;
        // Separate declarators run left to right, which keeps the points in order. As arguments of
        // one call, their order would be unspecified.
        const Point c1 = next(), c2 = next(), end = next();
        // A curve needs a starting point; without one, only its end is kept, as the start for what
        // follows.
        if (out.Empty()) {
          out.Append(kMoveTo, end);
        } else {
          out.Append(kCurve, c1, 0, 0, 0, 0, 0);
          out.Append(kCurve, c2, 0, 0, 0, 0, 0);
          out.Append(kCurve, end);
        }
        break;
      }
      case textlib::GlyphPath::kClose: out.CloseLast(); break;
      // An unknown verb ends the glyph, since the number of points it takes is not known. What was
      // appended so far stays.
      default: return;
    }
  }
}

// The two paths must be different objects, as a vector cannot insert a range of its own elements.
void AppendPath(Path& to, const Path& from) { to.nodes.insert(to.nodes.end(), from.nodes.begin(), from.nodes.end()); }

}  // namespace

// Covers the box's geometry and settings but not its text, which Relayout tracks by revision. A
// new field that affects the layout must be added here, or a change to it goes unnoticed.
uint64_t TextBox::LayoutHash() const {
  Hasher h;
  h.Real(left);
  h.Real(top);
  h.Real(width);
  h.Real(paragraphGap);
  h.Int(boxMode);
  // The count goes in ahead of the rectangles, and a flag ahead of the optional cage and path, so
  // that a present and an absent part do not hash alike.
  h.Int(static_cast<int64_t>(areas.size()));
  for (const Rect& r : areas) {
    h.Real(r.x0);
    h.Real(r.y0);
    h.Real(r.x1);
    h.Real(r.y1);
  }
  for (double v : {transform.a, transform.b, transform.c, transform.d, transform.tx, transform.ty}) h.Real(v);
  h.Flag(cage.has_value());
  if (cage) {
    for (double v : {cage->left, cage->top, cage->right, cage->bottom, cage->tl.x, cage->tl.y, cage->tr.x, cage->tr.y,
                     cage->br.x, cage->br.y, cage->bl.x, cage->bl.y}) {
      h.Real(v);
    }
  }
  h.Flag(textPath.has_value());
  if (textPath) {
    for (const PathNode& n : textPath->nodes) {
      h.Int(n.verb);
      h.Real(n.x);
      h.Real(n.y);
      h.Flag(n.closes != 0);
    }
  }
  h.Flag(layoutFlag);
  return h.value;
}

// Beyond either end the path goes on straight along its tangent. On a horizontal path of length
// 100 from the origin, distance 120 samples the end and steps 20 further, to about (120, 0);
// distance -5 gives (-5, 0).
TextBox::PathPoint TextBox::PointOnTextPath(double distance) const {
  if (!textPath || textPath->Empty()) return {};
  // The same 1.0 goes to PointAtLength below. Change both together, since the length measured here
  // limits the lookup there.
  const std::vector<FlatPoint> flat = textPath->Flatten(1.0);
  double length = 0;
  for (size_t i = 1; i < flat.size(); ++i) {
    // The jump from one contour to the next adds no length.
    if (!flat[i].startsContour) length += std::hypot(flat[i].x - flat[i - 1].x, flat[i].y - flat[i - 1].y);
  }
  double sample = distance, rest = 0;
  if (distance < 0) {
    sample = 0;
    rest = distance;
  } else if (distance > length) {
    sample = length;
    rest = distance - length;
  }
  // Stays just short of the end, so that the lookup falls on the last segment and not past it.
  const double at = length <= 0 ? 0 : std::min(sample, length - 1e-6);
  const PointAtLengthResult r = textPath->PointAtLength(at, 1.0);
  if (!r.found) return {};
  Point t = r.tangent;
  const double n = std::hypot(t.x, t.y);
  // A vanishing tangent cannot be normalised and is taken as pointing to +x.
  t = n < 1e-12 ? Point{1, 0} : Point{t.x / n, t.y / n};
  PathPoint out;
  out.point = {r.point.x + t.x * rest, r.point.y + t.y * rest};
  out.angle = DegreesOf(std::atan2(t.y, t.x));
  out.found = true;
  return out;
}

namespace {

// The first line's baseline is the one that lies on the text path; other lines keep their distance
// from it.
double ReferenceBaseline(const TextBox& box) {
  return box.layout.lines.empty() ? box.top : box.layout.lines.front().baseline;
}

// A box-space point placed on the text path: `along` from the frame's left,
// `y` measured against the reference baseline.
std::optional<Point> PlaceOnPath(const TextBox& box, double along, double y) {
  const TextBox::PathPoint at = box.PointOnTextPath(along);
  if (!at.found) return std::nullopt;
  const double a = at.angle * std::numbers::pi / 180.0;
  const double d = y - ReferenceBaseline(box);
  // Moves d along the path's normal. On a path at angle 0 with reference baseline 20, y = 14 gives
  // d = -6, so the point lies 6 above the path.
  return Point{at.point.x - std::sin(a) * d, at.point.y + std::cos(a) * d};
}

}  // namespace

Path TextBox::RectOutline(double x0, double y0, double x1, double y1) const {
  Path out;
  auto place = [&](Point p) { return MapThroughCage(transform.Map(p)); };
  if (!textPath) {
    out.Append(kMoveTo, place({x0, y0}));
    out.Append(kLineTo, place({x1, y0}));
    out.Append(kLineTo, place({x1, y1}));
    out.Append(kLineTo, place({x0, y1}));
    out.CloseLast();
    return out;
  }
  // Two units a segment, but at most a million segments: spacing read from
  // a file can make a bar wider than any sampling is worth.
  const double span = std::max(x1 - x0, 0.0);
  // A bar 100 wide gets 51 segments. The cap also keeps the conversion to int in range.
  const int n = std::max(2, 1 + static_cast<int>(std::min(span / 2, 1e6)));
  std::vector<Point> topPoints, bottomPoints;
  for (int i = 0; i <= n; ++i) {
    const double along = x0 + double(i) / n * (x1 - x0) - left;
    const auto t = PlaceOnPath(*this, along, y0);
    const auto b = PlaceOnPath(*this, along, y1);
    // Points are kept only in pairs, so the two edges stay equally long.
    if (!t || !b) continue;
    topPoints.push_back(*t);
    bottomPoints.push_back(*b);
  }
  if (topPoints.size() < 2) return out;
  // Out along the top edge and back along the bottom one, which makes a closed band instead of a
  // crossed shape.
  for (size_t i = 0; i < topPoints.size(); ++i) out.Append(i == 0 ? kMoveTo : kLineTo, place(topPoints[i]));
  for (size_t i = bottomPoints.size(); i-- > 0;) out.Append(kLineTo, place(bottomPoints[i]));
  out.CloseLast();
  return out;
}

std::vector<TextBox::Decoration> TextBox::DecorationOutlines() const {
  std::vector<Decoration> out;
  for (const textlib::LayoutLine& line : layout.lines) {
    for (const textlib::LayoutRun& run : line.runs) {
      if (!run.style.underline || run.codepoints.empty()) continue;
      const double size = run.style.size;
      // At size 20 the bar starts 2 below the baseline and is 1.1 thick; at size 8 the minimums of
      // 1 and 0.5 take over.
      const double barTop = run.baseline + std::max(0.1 * size, 1.0);
      const double barBottom = barTop + std::max(0.055 * size, 0.5);
      out.push_back({RectOutline(run.x0, barTop, run.x1, barBottom), run.first_element, run.style.color});
    }
  }
  for (const textlib::ObjectBox& object : layout.object_boxes) {
    // Colour 0 stands for the text box's own fill.
    out.push_back({RectOutline(object.x0, object.top, object.x1, object.bottom), object.index, 0});
  }
  return out;
}

namespace {

// The box's laid-out glyphs, each placed on the baseline or the text path
// and mapped through the matrix and the cage.
std::vector<TextBox::GlyphOutline> PlaceGlyphs(const TextBox& box, textlib::GlyphPathProvider& provider,
                                               textlib::GlyphPathCache& cache) {
  std::vector<TextBox::GlyphOutline> out;
  for (const textlib::PositionedGlyph& g : textlib::CollectGlyphs(box.layout, provider, cache)) {
    if (!g.outline || g.outline->verbs.empty()) continue;
    // The straight placement stays in use when there is no text path or no point is found on it.
    AffineMatrix2D m = g.placement;
    if (box.textPath) {
      const TextBox::PathPoint at = box.PointOnTextPath(g.pen_x - box.left);
      const auto origin = PlaceOnPath(box, g.pen_x - box.left, g.baseline);
      if (at.found && origin) {
        const double em = g.outline->units_per_em > 0 ? g.outline->units_per_em : 2048;
        // Scales font units to drawing units: size 20 at 2048 units per em gives about 0.0098. The
        // floor on stretch below keeps the glyph from collapsing to zero width.
        const double sy = g.style.size * g.style.size_factor / em;
        const double sx = sy * std::max(g.style.stretch, 0.01);
        const double angle = (at.angle + g.style.rotation) * std::numbers::pi / 180.0;
        const double ca = std::cos(angle), sa = std::sin(angle);
        m = {ca * sx, -sa * sy, sa * sx, ca * sy, origin->x, origin->y};
      }
    }
    TextBox::GlyphOutline piece;
    AppendGlyph(*g.outline, box.transform * m, box, piece.path);
    piece.codepoint = g.key.codepoint;
    piece.element = g.element;
    piece.color = g.style.color;
    out.push_back(std::move(piece));
  }
  return out;
}

}  // namespace

void TextBox::Relayout() {
  outline.nodes.clear();
  groups.clear();
  layout = textlib::TextLayout{};
  // Stamped before the services are looked up, so without them the box ends up with an empty
  // layout that is marked as current.
  outlineValid = true;
  layoutRevision = text.revision;
  layoutHash = LayoutHash();
  textlib::TextMetricsProvider* metrics = textlib::ActiveMetricsProvider();
  textlib::GlyphPathProvider* glyphs = textlib::ActiveGlyphPathProvider();
  textlib::GlyphPathCache* cache = textlib::ActiveGlyphPathCache();
  if (!metrics || !glyphs || !cache) return;

  textlib::TextStyle caretStyle;
  if (!text.elements.empty()) {
    // The caret takes the style of the element before it: caret 3 uses element 2, caret 0 the
    // first element, and a caret past the end the last.
    const uint64_t i = text.caret == 0 ? 0 : std::min<uint64_t>(text.elements.size() - 1, text.caret - 1);
    caretStyle = text.elements[i].style;
  } else {
    caretStyle.size = 24;
  }
  textlib::LayoutBox frame;
  frame.x = left;
  frame.y = top;
  frame.width = width;
  frame.paragraph_gap = paragraphGap;
  frame.wrap_mode = boxMode;
  for (const Rect& r : areas) frame.obstacles.push_back({r.x0, r.y0, r.x1, r.y1});
  layout = textlib::LayoutRichText(text, caretStyle, frame, *metrics);

  auto add = [&](const Path& piece, uint32_t color) {
    AppendPath(outline, piece);
    // Only neighbours of equal colour share a group, which keeps the drawing order: red, red,
    // blue, red makes three groups.
    if (groups.empty() || groups.back().color != color) groups.push_back({Path{}, color});
    AppendPath(groups.back().path, piece);
  };
  // Decorations go in first, so they come before the glyphs in both the outline and the groups.
  for (const Decoration& d : DecorationOutlines()) add(d.path, d.color);
  for (const GlyphOutline& g : PlaceGlyphs(*this, *glyphs, *cache)) add(g.path, g.color);
}

std::vector<TextBox::GlyphOutline> TextBox::GlyphOutlines() {
  EnsureLayout();
  textlib::GlyphPathProvider* glyphs = textlib::ActiveGlyphPathProvider();
  textlib::GlyphPathCache* cache = textlib::ActiveGlyphPathCache();
  if (!glyphs || !cache || !textlib::ActiveMetricsProvider()) return {};
  return PlaceGlyphs(*this, *glyphs, *cache);
}

// In box coordinates, before transform and cage. The height spans all lines but is at least 12, so
// an empty box still has an area; it is measured down from the box's top, wherever the first line
// starts.
Rect TextBox::ContentBounds() {
  EnsureLayout();
  double height = 0;
  if (!layout.lines.empty()) {
    double lo = INFINITY, hi = -INFINITY;
    for (const textlib::LayoutLine& line : layout.lines) {
      lo = std::min(lo, line.top);
      hi = std::max(hi, line.bottom);
    }
    height = hi - lo;
  }
  return {left, top, left + width, top + std::max(height, 12.0)};
}

Rect TextBox::TransformedBounds() {
  const Rect r = ContentBounds();
  Rect out = Rect::Accumulator();
  // All four corners are needed, because a rotation can make any of them the outermost. The text
  // path plays no part in these bounds.
  for (Point p : {Point{r.x0, r.y0}, Point{r.x1, r.y0}, Point{r.x1, r.y1}, Point{r.x0, r.y1}}) {
    const Point q = MapThroughCage(transform.Map(p));
    out.Merge({q.x, q.y, q.x, q.y});
  }
  return out;
}

}  // namespace pathlib
