// Read-only walks over a drawing with accumulated matrices, world matrices,
// bounds, the canvas's marquee and point hit tests, baking matrices into
// object geometry, and the legacy annotation marks.
#include <algorithm>
#include <cmath>

#include "drawing/Document.h"

namespace pathlib {

// Each stack entry carries its finished matrix, starting from the start object's own local, so
// results are in the space of that object's parent and ancestors above it play no part.
void Document::Walk(uint32_t startId, bool visibleOnly, const Visitor& visit) const {
  const Node* start = FindNode(startId);
  if (!start) return;
  std::vector<std::pair<uint32_t, AffineMatrix2D>> stack{{startId, start->local}};
  while (!stack.empty()) {
    const auto [id, world] = stack.back();
    stack.pop_back();
    const Node* node = FindNode(id);
    // Skipping before the children are pushed hides the whole subtree of an invisible object, even
    // where the descendants are marked visible.
    if (!node || (visibleOnly && !node->visible)) continue;
    // The child list is read after this call, so a visitor must not erase the object it is given.
    visit(id, world);
    // Pushed last to first so that the first child is popped first, which keeps drawing order.
    for (auto it = node->children.rbegin(); it != node->children.rend(); ++it) {
      if (const Node* child = FindNode(*it)) stack.emplace_back(*it, world * child->local);
    }
  }
}

void Document::ForEach(uint32_t startId, const Visitor& visit) const { Walk(startId, false, visit); }

void Document::ForEachVisible(uint32_t startId, const Visitor& visit) const { Walk(startId, true, visit); }

// Builds the product from the object upwards. Each parent goes on the left because its matrix
// applies after the child's, the same order as in Walk. An unknown id gives a default matrix.
AffineMatrix2D Document::WorldTransform(uint32_t id) const {
  const Node* node = FindNode(id);
  if (!node) return {};
  AffineMatrix2D world = node->local;
  // A parent chain longer than the drawing can only be a loop.
  size_t steps = 0;
  for (uint32_t parent = node->parent; parent != 0 && steps <= Count(); ++steps) {
    const Node* p = FindNode(parent);
    if (!p) break;
    world = p->local * world;
    parent = p->parent;
  }
  return world;
}

// Tells whether the object and all its ancestors, the root included, have identity matrices,
// stopping at the first that does not. A missing object ends the chain and counts as identity.
bool Document::HasIdentityChain(uint32_t id) const {
  size_t steps = 0;
  for (uint32_t walk = id; walk != 0 && steps <= Count(); ++steps) {
    const Node* node = FindNode(walk);
    if (!node) return true;
    if (!node->local.IsIdentity()) return false;
    walk = node->parent;
  }
  return true;
}

// Takes a mutable node because the text box may be laid out here and outlines may be rebuilt
// before they are measured.
std::optional<Rect> ContentBounds(Node& node) {
  const auto nonEmpty = [](const Path& path) -> std::optional<Rect> {
    if (path.Empty()) return std::nullopt;
    return PathRect(path);
  };
  switch (node.Kind()) {
    case kPath: return nonEmpty(std::get<PathObject>(node.payload).path);
    case kShape: return nonEmpty(std::get<ShapeObject>(node.payload).Outline());
    case kTextBox: {
      auto& box = std::get<TextBox>(node.payload);
      box.EnsureLayout();
      return nonEmpty(box.outline);
    }
    case kImage: return nonEmpty(std::get<ImageObject>(node.payload).Outline());
    case kAutoShape: {
      const auto& shape = std::get<AutoShape>(node.payload);
      const Rect r = shape.ContentBounds();
      if (!r.HasArea()) return std::nullopt;
      Rect mapped = Rect::Accumulator();
      // All four corners are mapped because a rotation or a cage can make any of them the extreme
      // one; mapping two opposite corners would give too small a box.
      for (const Point corner : {Point{r.x0, r.y0}, Point{r.x1, r.y0}, Point{r.x1, r.y1}, Point{r.x0, r.y1}}) {
        const Point q = shape.MapPoint(corner);
        mapped.Merge({q.x, q.y, q.x, q.y});
      }
      if (!mapped.HasArea()) return std::nullopt;
      return mapped;
    }
    default: return std::nullopt;
  }
}

Rect Document::VisibleBounds(uint32_t id) {
  Rect acc = Rect::Accumulator();
  ForEachVisible(id, [&](uint32_t visited, const AffineMatrix2D& world) {
    if (const auto bounds = ContentBounds(GetNode(visited))) acc.Merge(bounds->Transformed(world));
  });
  // With nothing merged the accumulator is no usable rectangle, so the zero rectangle is returned;
  // CollectObjectsInRect tests for exactly that value.
  return acc.Empty() ? Rect{} : acc;
}

namespace {

// The objects the canvas may pick: visible, unlocked, not groups, in drawing
// order, with their world matrices.
std::vector<std::pair<uint32_t, AffineMatrix2D>> PickCandidates(const Document& drawing) {
  std::vector<std::pair<uint32_t, AffineMatrix2D>> candidates;
  const Node* root = drawing.FindNode(drawing.rootId);
  if (!root) return candidates;
  std::vector<std::pair<uint32_t, AffineMatrix2D>> stack{{drawing.rootId, root->local}};
  while (!stack.empty()) {
    const auto [id, world] = stack.back();
    stack.pop_back();
    const Node* node = drawing.FindNode(id);
    // Unlike Walk this also stops at a locked object, and since its children are not pushed,
    // locking a group shields everything in it. A hidden or locked root leaves no candidates.
    if (!node || !node->visible || node->locked) continue;
    // Groups are passed through but not listed, so a pick yields the objects inside them rather
    // than the group.
    if (id != drawing.rootId && node->Kind() != kGroup) candidates.emplace_back(id, world);
    for (auto it = node->children.rbegin(); it != node->children.rend(); ++it) {
      if (const Node* child = drawing.FindNode(*it)) stack.emplace_back(*it, world * child->local);
    }
  }
  return candidates;
}

bool HitsOutline(const Path& outline, Point q, double reach, bool filled) {
  if (outline.Empty()) return false;
  // A cheap rejection before the segment search. The box grows by the reach so that a point just
  // outside the outline, yet near enough to count, gets through.
  if (!PathRect(outline).Inflated(reach).Contains(q)) return false;
  // The infinite limit leaves the decision about distance to the comparison with reach below.
  const PathHit hit = outline.HitTestSegment(q, INFINITY);
  if (hit.kind == kHitSegment && hit.distance <= reach) return true;
  return filled && outline.ContainsPoint(q, 1.0);
}

// q is in the object's own space, as is the tolerance t. An auto shape is tested against its texts
// and then its paths; other kinds are tested by their outline.
bool HitsNode(Node& node, Point q, double t) {
  if (auto* shape = std::get_if<AutoShape>(&node.payload)) {
    // The cage is undone first and the transform second, bringing the point into the space in
    // which the texts and paths are stored. A transform that cannot be inverted is skipped.
    Point p = shape->cage ? shape->cage->InverseMap(q) : q;
    const double det = shape->transform.Determinant();
    if (std::isfinite(det) && det != 0) p = shape->transform.Inverse().Map(p);
    for (auto it = shape->texts.rbegin(); it != shape->texts.rend(); ++it) {
      if (it->box.Inflated(t).Contains(p)) return true;
    }
    for (auto it = shape->paths.rbegin(); it != shape->paths.rend(); ++it) {
      if (it->HitTest(p, t)) return true;
    }
    return false;
  }
  const PathStyle& style = std::visit(
      [](auto& payload) -> const PathStyle& {
        if constexpr (requires { payload.style; }) {
          return payload.style;
        } else {
          // Payloads without a style still need something to refer to after the lambda returns,
          // hence a static default and not a temporary.
          static const PathStyle none;
          return none;
        }
      },
      node.payload);
  // A wide stroke can be hit anywhere on its ink: tolerance 3 with a stroke width of 10 reaches 5
  // from the outline, while a width of 2 leaves the reach at 3.
  const double reach = style.stroked ? std::max(t, style.width / 2) : t;
  switch (node.Kind()) {
    case kPath: return HitsOutline(std::get<PathObject>(node.payload).path, q, reach, style.filled);
    case kShape: return HitsOutline(std::get<ShapeObject>(node.payload).Outline(), q, reach, style.filled);
    case kTextBox: {
      auto& box = std::get<TextBox>(node.payload);
      box.EnsureLayout();
      return HitsOutline(box.outline, q, reach, style.filled);
    }
    // An image counts as filled whatever its style says, so a point inside it hits.
    case kImage: return HitsOutline(std::get<ImageObject>(node.payload).Outline(), q, reach, true);
    default: return false;
  }
}

}  // namespace

std::vector<uint32_t> CollectObjectsInRect(Document& drawing, const Rect& rect) {
  const auto candidates = PickCandidates(drawing);
  std::vector<uint32_t> result;
  // Candidates are in drawing order, so going backwards puts the topmost first.
  for (auto it = candidates.rbegin(); it != candidates.rend(); ++it) {
    const Rect b = drawing.VisibleBounds(it->first);
    if (b == Rect{}) continue;
    // Edges that touch count as inside; an object reaching past any one side is left out.
    if (rect.x0 <= b.x0 && b.x1 <= rect.x1 && rect.y0 <= b.y0 && b.y1 <= rect.y1) result.push_back(it->first);
  }
  return result;
}

std::vector<uint32_t> HitTestObjectAt(Document& drawing, Point point, double tolerance) {
  const auto candidates = PickCandidates(drawing);
  std::vector<uint32_t> result;
  for (auto it = candidates.rbegin(); it != candidates.rend(); ++it) {
    // The point is taken into the object's space instead of the outline out of it, so the
    // tolerance scales with the object: 4 on an object enlarged twofold covers 8 units on the
    // canvas.
    const Point q = it->second.Inverse().Map(point);
    if (HitsNode(drawing.GetNode(it->first), q, tolerance)) result.push_back(it->first);
  }
  return result;
}

bool Node::BakeTransform(Node& node, const AffineMatrix2D& m) {
  switch (node.Kind()) {
    case kPath: {
      auto& object = std::get<PathObject>(node.payload);
      // Nothing to move, and the false result also tells TransformObject to leave the pivot where
      // it is.
      if (object.path.Empty()) return false;
      for (PathNode& p : object.path.nodes) p.SetPosition(m.Map(p.Position()));
      object.style.Transform(m);
      return true;
    }
    case kShape: {
      auto& shape = std::get<ShapeObject>(node.payload);
      shape.ApplyTransform(m);
      shape.style.Transform(m);
      return true;
    }
    case kImage: {
      auto& image = std::get<ImageObject>(node.payload);
      image.Transform(m);
      image.style.Transform(m);
      return true;
    }
    case kTextBox: {
      auto& box = std::get<TextBox>(node.payload);
      box.style.Transform(m);
      // A caged box gets its form from the cage corners, so those are moved and the cached outline
      // is marked out of date. Without a cage, m is put on the left of the box's transform so that
      // it applies last.
      if (box.cage) {
        box.cage->TransformCorners(m);
        box.outlineValid = false;
      } else {
        box.transform = m * box.transform;
        box.BakeScale();
      }
      return true;
    }
    case kAutoShape: std::get<AutoShape>(node.payload).Transform(m); return true;
    default: return false;
  }
}

// Groups are only opened, so their matrices stay as they are and the change is baked into the
// objects inside. The same m is applied in each object's own space, without regard to the local
// matrices above it.
void Document::TransformObject(uint32_t id, const AffineMatrix2D& m) {
  std::vector<uint32_t> pending{id};
  while (!pending.empty()) {
    const uint32_t current = pending.back();
    pending.pop_back();
    Node* node = FindNode(current);
    if (!node) continue;
    if (node->Kind() == kGroup) {
      pending.insert(pending.end(), node->children.rbegin(), node->children.rend());
      continue;
    }
    if (Node::BakeTransform(*node, m) && node->pivot) node->pivot = m.Map(*node->pivot);
  }
}

// Moves the whole drawing by m while each object's own space changes with it. A matrix without an
// inverse is refused before anything is touched, because the locals below need that inverse.
bool Document::TransformAll(const AffineMatrix2D& m) {
  const double det = m.Determinant();
  if (!std::isfinite(det) || det == 0) return false;
  if (m.IsIdentity()) return true;
  const AffineMatrix2D inverse = m.Inverse();
  std::vector<uint32_t> ids;
  ForEach(rootId, [&](uint32_t id, const AffineMatrix2D&) { ids.push_back(id); });
  for (uint32_t id : ids) {
    Node* node = FindNode(id);
    if (!node) continue;
    Node::BakeTransform(*node, m);
    // Undoes m on the baked geometry, applies the old local, then m again; along a parent chain
    // the inner pairs cancel. If m doubles and local shifts by 10, a point at 5 used to land at
    // 15. It is now stored as 10, the shift becomes 20, and it lands at 30.
    node->local = m * node->local * inverse;
    if (node->pivot) node->pivot = m.Map(*node->pivot);
  }
  return true;
}

uint32_t AddLegacyRectangleAnnotation(Document& drawing, double x, double y, double w, double h, uint8_t r,
                                      uint8_t g, uint8_t b, double width) {
  const double outline = std::max(width, 1.0);
  // The stroke is centred on its line, so the corners move in by half its width to keep the ink
  // within the given box. For x = 10, w = 100 and width = 4 the line runs from 12 to 108 and the
  // ink from 10 to 110.
  const double k = outline / 2;
  ShapeObject shape;
  shape.shapeKind = ShapeKind::Rectangle;
  if (w - 2 * k > 0 && h - 2 * k > 0) {
    shape.p0 = {x + k, y + k};
    shape.p1 = {x + w - k, y + h - k};
  } else {
    // Too small for the inset, which would leave no area or turn the corners around. The full box
    // is used, at least 1 unit each way.
    shape.p0 = {x, y};
    shape.p1 = {x + std::max(w, 1.0), y + std::max(h, 1.0)};
  }
  PathStyle style;
  style.filled = false;
  style.stroked = true;
  style.outline = SolidPaint(MakeColor(r, g, b, 255));
  style.width = outline;
  style.lineCap = kCapFlat;
  style.lineJoin = kJoinMiter;
  MakeStyleValid(style);
  return drawing.AddShape(0, std::move(shape), std::move(style));
}

uint32_t AddLegacyArrowAnnotation(Document& drawing, double cx, double cy, double w, double h, double angle,
                                  uint8_t r, uint8_t g, uint8_t b) {
  const double width = std::max(w, 2.0), height = std::max(h, 2.0);
  ShapeObject shape =
      ShapeObject::MakeArrow(cx - width / 2, cy - height / 2, cx + width / 2, cy + height / 2, -1, -1);
  // The turn is about the given centre and goes into the shape's geometry, not into the object's
  // local matrix.
  if (angle != 0) shape.ApplyTransform(AffineMatrix2D::Rotation({cx, cy}, angle));
  PathStyle style;
  style.filled = true;
  style.stroked = false;
  style.fill = SolidPaint(MakeColor(r, g, b, 255));
  return drawing.AddShape(0, std::move(shape), std::move(style));
}

}  // namespace pathlib
