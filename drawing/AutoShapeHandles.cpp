// Handle gestures on auto shapes, each step re-run from the shape as it was at
// the press.
#include "drawing/AutoShapeHandles.h"

#include <cmath>

#include "drawing/AutoShapeRuntime.h"

namespace pathlib {

// Climbs from the node through its parents, and one hidden or locked ancestor is enough to fail.
// The root's own flags are not consulted, and a broken parent link counts as not editable.
bool IsVisibleAndUnlocked(const Document& document, uint32_t id) {
  const Node* node = document.FindNode(id);
  if (!node) return false;
  for (uint32_t at = id; at != document.rootId;) {
    const Node* n = document.FindNode(at);
    if (!n || !n->visible || n->locked) return false;
    at = n->parent;
  }
  return true;
}

// Looked up afresh on every call and not stored, so a node that was removed or now holds another
// payload gives null.
AutoShape* AutoShapeHandles::Shape() const {
  Node* node = document.FindNode(nodeId);
  return node ? std::get_if<AutoShape>(&node->payload) : nullptr;
}

bool AutoShapeHandles::IsActive() const { return Shape() && IsVisibleAndUnlocked(document, nodeId); }

Point AutoShapeHandles::ShapeToWorld(const Document& document, uint32_t id, const AutoShape& shape, Point p) {
  return document.WorldTransform(id).Map(shape.MapPoint(p));
}

// Undoes ShapeToWorld in reverse order: world transform, cage, then the shape's transform. A
// mapping flattened to zero width has determinant 0 and no inverse, hence the empty result. The
// last check catches values that turn non-finite on the way.
std::optional<Point> AutoShapeHandles::WorldToShape(const Document& document, uint32_t id, const AutoShape& shape,
                                                    Point world) {
  const AffineMatrix2D w = document.WorldTransform(id);
  const double dw = w.Determinant(), ds = shape.transform.Determinant();
  if (!std::isfinite(dw) || dw == 0 || !std::isfinite(ds) || ds == 0) return std::nullopt;
  Point local = w.Inverse().Map(world);
  if (shape.cage) local = shape.cage->InverseMap(local);
  const Point p = shape.transform.Inverse().Map(local);
  if (!std::isfinite(p.x) || !std::isfinite(p.y)) return std::nullopt;
  return p;
}

std::vector<AutoShapeHandleView> AutoShapeHandles::Handles() const {
  std::vector<AutoShapeHandleView> views;
  if (!IsActive()) return views;
  const AutoShape& shape = *Shape();
  for (size_t i = 0; i < shape.handles.size(); ++i) {
    const AutoShapeHandle& h = shape.handles[i];
    const Point world = ShapeToWorld(document, nodeId, shape, h.position);
    // The view carries the handle's index in shape.handles, the number that HitTest returns and
    // Press expects.
    views.push_back({i, world.x, world.y, h.name, h.action, h.info, h.extra});
  }
  return views;
}

int64_t AutoShapeHandles::HitTest(Point world, double tolerance) const {
  int64_t best = -1;
  double bestDistance = INFINITY;
  for (const AutoShapeHandleView& v : Handles()) {
    const double d = Distance(world, {v.x, v.y});
    // Equality is accepted, so of two handles at the same distance the later one wins.
    if (d <= tolerance && d <= bestDistance) {
      best = int64_t(v.index);
      bestDistance = d;
    }
  }
  return best;
}

bool AutoShapeHandles::Press(int64_t index, Point world, double threshold) {
  AutoShape* shape = Shape();
  // IsActive is tested first because it also proves shape is not null before its handles are read.
  if (!IsActive() || !InstalledAutoShapeRuntime() || index < 0 || size_t(index) >= shape->handles.size()) {
    return false;
  }
  // This copy is the base for every later step of the gesture and what a failed step goes back to.
  startCopy = *shape;
  dragStart = world;
  active = index;
  dragThreshold = threshold;
  dragged = changed = false;
  errorText.clear();
  return true;
}

// A failed step puts back the shape as it was at the press, not the last good step. The working
// copy is moved from on success, so the caller must not use it afterwards.
void AutoShapeHandles::Finish(bool ok, AutoShape& working, const std::u16string& error) {
  AutoShape* shape = Shape();
  if (ok) {
    *shape = std::move(working);
    changed = true;
    errorText.clear();
  } else {
    *shape = startCopy;
    errorText = error;
  }
}

void AutoShapeHandles::DragTo(Point world) {
  IAutoShapeRuntime* runtime = InstalledAutoShapeRuntime();
  if (active < 0 || !IsActive() || !runtime) return;
  if (!dragged) {
    // The threshold matters only until it is first crossed. With a threshold of 4, a move of 3
    // does nothing, a move of 5 starts the drag, and coming back to 1 still drags.
    if (Distance(world, dragStart) < dragThreshold) return;
    dragged = true;
  }
  if (size_t(active) >= startCopy.handles.size()) return;
  // Refers into startCopy and not the working copy, so the reference holds even if the script
  // changes the working shape's handles.
  const AutoShapeHandle& handle = startCopy.handles[size_t(active)];
  // dragged is already set here, so pulling a click handle past the threshold also cancels its
  // click in Release.
  if (handle.action == u"click") return;
  const std::optional<Point> p = WorldToShape(document, nodeId, startCopy, world);
  if (!p) return;
  // Starting over from the press state keeps steps from adding up: moving to 10 and then to 15
  // gives the result for 15, not 25.
  AutoShape working = startCopy;
  std::u16string error;
  const bool ok = runtime->onDrag(working, handle, *p, error);
  Finish(ok, working, error);
}

// Runs the click action only for a click handle that was never dragged. The gesture ends in every
// case, while changed and errorText keep their values until the next Press.
void AutoShapeHandles::Release() {
  if (active >= 0) {
    IAutoShapeRuntime* runtime = InstalledAutoShapeRuntime();
    if (IsActive() && runtime && size_t(active) < startCopy.handles.size() &&
        startCopy.handles[size_t(active)].action == u"click" && !dragged) {
      AutoShape working = startCopy;
      std::u16string error;
      const bool ok = runtime->onClick(working, startCopy.handles[size_t(active)], error);
      Finish(ok, working, error);
    }
  }
  active = -1;
  dragged = false;
}

}  // namespace pathlib
