// Paint targets: editability, bounds and effective style of one channel of
// one object (or auto-shape segment), storing an edit, and paint space.
#include <cmath>

#include "drawing/AutoShapeHandles.h"
#include "drawing/Document.h"

namespace pathlib {
namespace {

// Decides whether a paint target can be edited, gathers the style it shows, stores changes and
// converts between world and paint coordinates. Auto shapes go their own way throughout: their
// edits land in override records, for the whole shape or one segment, while other objects are
// changed in their own style. EffectiveStyle and StoreStyle form a pair, the first layering those
// records over the base style and the second writing one part back. Conversion depends on a
// transform with a finite, nonzero determinant, which IsEditable checks beforehand.
bool Invertible(const AffineMatrix2D& m) {
  const double det = m.Determinant();
  return std::isfinite(det) && det != 0;
}

// A target without a segment matches every name.
bool Matches(const std::u16string& name, const std::optional<std::u16string>& segment) {
  return !segment || name == *segment;
}

bool ChannelOn(const PathStyle& style, int32_t channel) { return channel == 1 ? style.stroked : style.filled; }

bool HasClosedContour(const Path& path) {
  for (const PathNode& n : path.nodes)
    if (n.closes) return true;
  return false;
}

}  // namespace

bool PaintHandleRef::IsEditable(const Document& document, int32_t transparencyMode) const {
  const Node* node = document.FindNode(target.nodeId);
  if (!node || node->Kind() == kGroup) return false;
  if (!IsVisibleAndUnlocked(document, target.nodeId)) return false;
  const bool fill = target.channel != 1;
  // An image has no fill paint to edit, but its fill transparency can be changed.
  if (node->Kind() == kImage && fill && !transparencyMode) return false;
  // A path needs at least one closed contour to offer a fill. Its outline is not affected, which
  // lets CollectTargets fall back to channel 1.
  if (const auto* path = std::get_if<PathObject>(&node->payload); path && fill && !HasClosedContour(path->path)) {
    return false;
  }
  if (!Invertible(document.WorldTransform(target.nodeId))) return false;
  const auto* shape = std::get_if<AutoShape>(&node->payload);
  if (!shape) return document.HasIdentityChain(target.nodeId);
  if (!Invertible(shape->transform)) return false;
  // One matching part with the channel switched on is enough, even if others have it off.
  for (const AutoShapePath& p : shape->paths)
    if (Matches(p.segment, target.segment) && ChannelOn(p.style, target.channel)) return true;
  // Texts are considered for the fill alone, so an outline target must have found a stroked path
  // by now.
  if (!fill) return false;
  for (const AutoShapeText& t : shape->texts)
    if (Matches(t.name, target.segment) && t.box.HasArea()) return true;
  return false;
}

Rect PaintTarget::Bounds(Document& document) const {
  Node* node = document.FindNode(nodeId);
  if (!node) return {};
  const auto* shape = std::get_if<AutoShape>(&node->payload);
  if (!shape) return document.VisibleBounds(nodeId);
  if (!segment) return shape->ContentBounds();
  // Merges the segment's non-empty paths and its text boxes with area. If nothing was merged, a
  // plain zero rectangle is returned instead of the empty accumulator.
  Rect acc = Rect::Accumulator();
  for (const AutoShapePath& p : shape->paths)
    if (p.segment == *segment && !p.path.Empty()) acc.Merge(PathRect(p.path));
  for (const AutoShapeText& t : shape->texts)
    if (t.name == *segment && t.box.HasArea()) acc.Merge(t.box);
  return acc.Empty() ? Rect{} : acc;
}

PathStyle PaintTarget::EffectiveStyle(const Document& document) const {
  const Node* node = document.FindNode(nodeId);
  if (!node || node->Kind() == kGroup) return {};
  const auto* shape = std::get_if<AutoShape>(&node->payload);
  if (!shape) return const_cast<Document&>(document).StyleOf(nodeId);
  // Layers are applied from general to specific: the shape's style, then the first matching path
  // with this channel on, or a text of the segment if no path was found, and last the overrides.
  PathStyle style = shape->style;
  bool found = false;
  for (const AutoShapePath& p : shape->paths) {
    if (Matches(p.segment, segment) && ChannelOn(p.style, channel)) {
      style = p.style;
      found = true;
      break;
    }
  }
  if (!found && segment) {
    for (const AutoShapeText& t : shape->texts) {
      if (t.name != *segment) continue;
      if (t.paint) {
        // A text without a paint of its own is shown as a solid fill in its text colour.
        style.fill = *t.paint;
      } else {
        style.fill = SolidPaint(MakeColor(255, 255, 255));
        style.fill.colors[0] = t.color;
        style.fill.spread = kSpreadSimple;
      }
      style.fillTransparency = t.transparency;
      style.filled = true;
      style.stroked = false;
      break;
    }
  }
  // A segment's record replaces the shape-wide one entirely. If it exists but holds no paint, the
  // shape's paint override is not consulted and the style found above stands.
  const PaintOverride* record = &shape->overrides;
  if (segment)
    if (const auto entry = shape->segmentOverrides.find(*segment); entry != shape->segmentOverrides.end())
      record = &entry->second;
  const auto& paint = channel == 1 ? record->stroke : record->fill;
  const auto& transparency = channel == 1 ? record->strokeTransparency : record->fillTransparency;
  if (paint) (channel == 1 ? style.outline : style.fill) = *paint;
  if (transparency) (channel == 1 ? style.outlineTransparency : style.fillTransparency) = *transparency;
  return style;
}

void PaintTarget::StoreStyle(Document& document, int32_t transparencyMode, const PathStyle& style) const {
  Node* node = document.FindNode(nodeId);
  if (!node || node->Kind() == kGroup) return;
  const bool outline = channel == 1;
  if (auto* shape = std::get_if<AutoShape>(&node->payload)) {
    // Writing creates a segment's record if there is none, whereas EffectiveStyle merely looks one
    // up. Storing an unchanged style would therefore still leave an override behind.
    PaintOverride& record = segment ? shape->segmentOverrides[*segment] : shape->overrides;
    if (transparencyMode) {
      (outline ? record.strokeTransparency : record.fillTransparency) =
          outline ? style.outlineTransparency : style.fillTransparency;
    } else {
      (outline ? record.stroke : record.fill) = outline ? style.outline : style.fill;
    }
    shape->ApplyPaintOverrides();
    return;
  }
  // Storing a paint also switches its channel on, so that the new fill or outline can show;
  // storing a transparency leaves that switch as it is.
  PathStyle& own = document.StyleOf(nodeId);
  if (transparencyMode) {
    (outline ? own.outlineTransparency : own.fillTransparency) = outline ? style.outlineTransparency : style.fillTransparency;
  } else {
    (outline ? own.outline : own.fill) = outline ? style.outline : style.fill;
    (outline ? own.stroked : own.filled) = true;
  }
}

Point PaintTarget::PaintToWorld(const Document& document, Point p) const {
  const Node* node = document.FindNode(nodeId);
  if (node)
    if (const auto* shape = std::get_if<AutoShape>(&node->payload))
      return AutoShapeHandles::ShapeToWorld(document, nodeId, *shape, p);
  return document.WorldTransform(nodeId).Map(p);
}

std::optional<Point> PaintTarget::WorldToPaint(const Document& document, Point world) const {
  const Node* node = document.FindNode(nodeId);
  if (!node) return std::nullopt;
  std::optional<Point> p;
  if (const auto* shape = std::get_if<AutoShape>(&node->payload)) {
    p = AutoShapeHandles::WorldToShape(document, nodeId, *shape, world);
  } else {
    const AffineMatrix2D w = document.WorldTransform(nodeId);
    // A transform that cannot be inverted gives nullopt, on which AddStopAt gives up and DragTo
    // skips the target.
    if (!Invertible(w)) return std::nullopt;
    p = w.Inverse().Map(world);
  }
  // Must come before the distance test: comparisons with NaN are false, so a NaN point would
  // otherwise pass it.
  if (!p || !std::isfinite(p->x) || !std::isfinite(p->y)) return std::nullopt;
  // Maps the point back and rejects it if it misses by more than 1e-4 world units, which catches
  // nearly singular transforms whose inverse is too inexact to edit with.
  if (Distance(PaintToWorld(document, *p), world) > 1e-4) return std::nullopt;
  return p;
}

}  // namespace pathlib
