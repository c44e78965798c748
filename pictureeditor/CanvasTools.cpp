// The handle drag tool, the selection transform tool and the node tool's
// Ctrl+click.
#include "pictureeditor/CanvasTools.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace pictureeditor {

using pathlib::AffineMatrix2D;
using pathlib::Rect;
using pathlib::ShapeKind;
using pathlib::ShapeObject;

namespace {

// Turns pointer positions into edits of the drawing: selecting path nodes, reshaping one shape by
// its handles, and moving, scaling or rotating a set of objects. Both drag tools run the same
// cycle: Begin records the handle kind and the starting state, then Drag works out the whole
// motion since the start from that state, so rounding doesn't pile up and a limit hit on the way
// is undone when the pointer returns. Kind 0 means no drag is running and makes Drag return at
// once. Handle kinds are numbered separately in each tool, and the numbers drive both the placing
// of handles and the branches of Drag.
constexpr double kDegrees = 180.0 / std::numbers::pi;

// Degrees from atan2, between -180 and 180. Callers subtract two such angles, and a jump of 360 at
// the seam doesn't matter because it is the same rotation.
double AngleOf(Point v) { return std::atan2(v.y, v.x) * kDegrees; }

// The rightmost matrix acts first: `f` goes to the origin, the scale is applied, then `f` goes
// back, so `f` itself stays where it is.
AffineMatrix2D ScaleAbout(Point f, double sx, double sy) {
  return AffineMatrix2D::Translation(f.x, f.y) * AffineMatrix2D::Scaling(sx, sy) *
         AffineMatrix2D::Translation(-f.x, -f.y);
}

struct Box {
  double x0, y0, x1, y1;
  double Cx() const { return (x0 + x1) / 2; }
  double Cy() const { return (y0 + y1) / 2; }
};

// A shape's two corner points may come in either order, so the box sorts them; code using a Box
// can rely on x0 <= x1 and y0 <= y1.
Box BoxOf(const ShapeObject& s) {
  return {std::min(s.p0.x, s.p1.x), std::min(s.p0.y, s.p1.y), std::max(s.p0.x, s.p1.x), std::max(s.p0.y, s.p1.y)};
}

// Writes the corners back in sorted order, whatever order p0 and p1 had before, and marks the
// outline stale because it was built from the old corners.
void SetBox(ShapeObject& s, const Box& b) {
  s.p0 = {b.x0, b.y0};
  s.p1 = {b.x1, b.y1};
  s.outlineValid = false;
}

// Half the shorter side, the largest radius at which two corners on that side still fit: a 100 by
// 40 box gives 20.
double MaxRadius(const Box& b) { return std::max(std::min(b.x1 - b.x0, b.y1 - b.y0) / 2, 0.0); }

// Undoes the cage only, not the shape's own transform. The result can therefore be compared with
// points that have been through `transform`, whereas CanvasToLocal goes all the way to the box.
Point CageBack(const ShapeObject& s, Point p) { return s.cage ? s.cage->InverseMap(p) : p; }

// Walks from the node up through its parents, since a lock on a group also holds for what is
// inside it. The walk ends at the root or at parent 0.
bool LockedChain(const pathlib::Document& drawing, uint32_t id) {
  for (uint32_t at = id; at != 0 && at != drawing.rootId;) {
    const pathlib::Node* node = drawing.FindNode(at);
    // A broken chain counts as locked, so an id that can't be found is refused rather than edited.
    if (!node) return true;
    if (node->locked) return true;
    at = node->parent;
  }
  return false;
}

bool IsWrappingText(const pathlib::Node& node) {
  return node.Kind() == pathlib::kTextBox && std::get<pathlib::TextBox>(node.payload).boxMode == 0;
}

}  // namespace

// ---- NodeEditTool ----

pathlib::Path* NodeEditTool::EditedPath() const {
  // Looked up anew on each call, because the object may have been removed or replaced since; the
  // returned pointer goes straight into the node's payload.
  pathlib::Node* node = drawing ? drawing->FindNode(objectId) : nullptr;
  if (!node || node->Kind() != pathlib::kPath) return nullptr;
  return &std::get<pathlib::PathObject>(node->payload).path;
}

void NodeEditTool::Click(Point p, double tolerance) {
  pathlib::Path* path = EditedPath();
  if (!path) return;
  const pathlib::PathHit hit = path->HitTestNode(p, tolerance);
  // A hit on a control point also counts and flips the node at the hit's index. Other hits, such
  // as one on a segment, change nothing.
  if (hit.kind != pathlib::kHitNode && hit.kind != pathlib::kHitControl) return;
  pathlib::PathNode& node = path->nodes[hit.index];
  node.selected = node.selected ? 0 : 1;
  // The twin copies the new state instead of being flipped itself, so the two agree afterwards
  // even if they differed before.
  if (const auto twin = path->TwinNode(hit.index)) path->nodes[*twin].selected = node.selected;
}

// ---- HandleDragTool ----

ShapeObject* HandleDragTool::Shape() const {
  pathlib::Node* node = drawing_->FindNode(objectId_);
  if (!node || node->Kind() != pathlib::kShape) return nullptr;
  return &std::get<ShapeObject>(node->payload);
}

std::vector<CanvasHandle> HandleDragTool::ComputeHandles(double size) const {
  std::vector<CanvasHandle> out;
  const ShapeObject* shape = Shape();
  if (!shape) return out;
  const Box b = BoxOf(*shape);
  // Positions are given in the shape's local box and mapped to the canvas here, so handles follow
  // a rotated or distorted shape.
  auto add = [&](uint32_t kind, Point local) { out.push_back({kind, shape->LocalToCanvas(local)}); };
  add(1, {b.Cx(), b.Cy()});
  // The stored radius may exceed what the present box allows, so it is clamped before a handle is
  // placed by it.
  const double r = std::clamp(shape->cornerRadius, 0.0, MaxRadius(b));
  switch (shape->shapeKind) {
    case ShapeKind::Rectangle: {
      if (editMode_ == 1) {
        // Keeps the radius handles at least 1.5 handle sizes from the corners, but never past the
        // middle of the side. With width 100, radius 4 and size 8 the distance is 12; with width
        // 20 it is 10, where the left and right handles meet.
        const double d = std::min(std::max(r, 1.5 * size), std::max((b.x1 - b.x0) / 2, 0.0));
        add(8, {b.x0, b.y0});
        add(9, {b.x1, b.y0});
        add(10, {b.x1, b.y1});
        add(11, {b.x0, b.y1});
        add(2, {b.x0 + d, b.y0});
        add(12, {b.x1 - d, b.y0});
        add(13, {b.x1 - d, b.y1});
        add(14, {b.x0 + d, b.y1});
      } else {
        add(2, {b.x0 + r, b.y0});
      }
      break;
    }
    case ShapeKind::Ellipse:
      if (editMode_ == 1) {
        add(15, {b.Cx(), b.y0});
        add(16, {b.x1, b.Cy()});
        add(17, {b.Cx(), b.y1});
        add(18, {b.x0, b.Cy()});
      } else {
        // Drops the move handle added above as well, so an ellipse that is merely selected has no
        // handles.
        out.clear();
      }
      break;
    case ShapeKind::Arrow: {
      const pathlib::ArrowFrame frame = shape->GetArrowFrame();
      out.push_back({3, frame.tail});
      out.push_back({4, frame.tip});
      const double hl = shape->headLength;
      // Half the arrow's length, taken as at least the head length plus 2 so that some stem is
      // left. With a box 10 wide and a head of 20 it is 11, which puts the base of the head 2
      // units from the tail end.
      const double h = std::max(b.x1 - b.x0, hl + 2) / 2;
      const double cx = b.Cx(), cy = b.Cy();
      add(5, {cx + h - hl, b.y1});
      // Halfway along the stem, between the tail end and the base of the head, on the stem's lower
      // side.
      add(6, {(cx - h + cx + h - hl) / 2, cy + shape->stemWidth / 2});
      add(7, {cx + h - hl, cy});
      break;
    }
  }
  return out;
}

uint32_t HandleDragTool::HitHandle(Point p, double size) const {
  uint32_t best = 0;
  double bestDistance = INFINITY;
  for (const CanvasHandle& h : ComputeHandles(size)) {
    const double d = pathlib::Distance(p, h.position);
    // Because `<=` lets a later handle replace an equally near one, the move handle, which comes
    // first in the list, loses ties to the handles that reshape.
    if (d <= size && d <= bestDistance) best = h.kind, bestDistance = d;
  }
  return best;
}

bool HandleDragTool::Begin(uint32_t kind, Point start) {
  const ShapeObject* shape = Shape();
  if (kind == 0 || !shape) return false;
  // A full copy, not a pointer: Drag overwrites the live shape from it on each pointer move.
  start_ = *shape;
  startPoint_ = start;
  kind_ = kind;
  return true;
}

void HandleDragTool::Drag(Point p, bool shift, bool ctrl) {
  ShapeObject* shape = Shape();
  if (kind_ == 0 || !shape) return;
  *shape = start_;
  // The copied shape may carry a valid outline flag for the old geometry, so the flag is cleared
  // whichever branch follows.
  shape->outlineValid = false;
  const Box b = BoxOf(start_);
  const bool corner = kind_ >= 8 && kind_ <= 11;
  const bool edge = kind_ >= 15 && kind_ <= 18;
  // Ctrl turns a corner or edge drag into rotation and scaling about the centre. It is tested
  // before the plain resize branches, which handle the same kinds.
  if ((corner || edge) && ctrl) {
    const Point c = start_.transform.Map({b.Cx(), b.Cy()});
    const Point a = CageBack(start_, startPoint_);
    const Point q = CageBack(start_, p);
    const double from = pathlib::Distance(a, c);
    // With the grab point on the centre there is neither a direction nor a distance to compare
    // with, so the shape stays as it was at Begin.
    if (from < 1e-9) return;
    // The ratio of the pointer's distance from the centre now to that at the start: grabbed at 50
    // and dragged to 75, the scale is 1.5. The floor of 0.01 keeps the shape from collapsing to a
    // point.
    const double scale = std::max(pathlib::Distance(q, c) / from, 0.01);
    double angle = AngleOf(q - c) - AngleOf(a - c);
    if (shift) angle = std::round(angle / 15) * 15;
    shape->ApplyTransform(AffineMatrix2D::Rotation(c, angle) * ScaleAbout(c, scale, scale));
    return;
  }
  if (edge) {
    // Taken in local space, so a rotated shape stretches along its own axis and not along the
    // canvas's. The opposite side stays, and the moving side stops 2 units short of it.
    const Point l = start_.CanvasToLocal(p);
    Box n = b;
    if (kind_ == 15) n.y0 = std::min(b.y1 - 2, l.y);
    if (kind_ == 16) n.x1 = std::max(b.x0 + 2, l.x);
    if (kind_ == 17) n.y1 = std::max(b.y0 + 2, l.y);
    if (kind_ == 18) n.x0 = std::min(b.x1 - 2, l.x);
    SetBox(*shape, n);
    return;
  }
  if (corner) {
    const bool left = kind_ == 8 || kind_ == 11;
    const bool top = kind_ == 8 || kind_ == 9;
    const Point fixed{left ? b.x1 : b.x0, top ? b.y1 : b.y0};
    const Point moving{left ? b.x0 : b.x1, top ? b.y0 : b.y1};
    Point l = start_.CanvasToLocal(p);
    if (shift) {
      const Point diag = moving - fixed;
      const double len2 = pathlib::Dot(diag, diag);
      // Shift projects the pointer onto the box's diagonal. With the fixed corner at (0,0), the
      // moving one at (100,50) and the pointer at (100,100), the factor is 15000 / 12500 = 1.2,
      // giving (120,60). A box without a diagonal skips this, which also avoids a division by
      // zero.
      if (len2 > 1e-12) l = fixed + diag * (pathlib::Dot(l - fixed, diag) / len2);
    }
    // Keeps the dragged corner on its own side of the fixed one, at least 2 units away on both
    // axes, so the box can't flip over.
    l.x = left ? std::min(l.x, fixed.x - 2) : std::max(l.x, fixed.x + 2);
    l.y = top ? std::min(l.y, fixed.y - 2) : std::max(l.y, fixed.y + 2);
    SetBox(*shape, {std::min(fixed.x, l.x), std::min(fixed.y, l.y), std::max(fixed.x, l.x), std::max(fixed.y, l.y)});
    return;
  }
  if (kind_ == 1) {
    const Point d = p - startPoint_;
    const AffineMatrix2D m = AffineMatrix2D::Translation(d.x, d.y);
    shape->ApplyTransform(m);
    // The style takes the same translation as the shape, so whatever it holds in canvas
    // coordinates moves along.
    shape->style.Transform(m);
    return;
  }
  if (kind_ == 2 || (kind_ >= 12 && kind_ <= 14)) {
    const Point l = start_.CanvasToLocal(p);
    // Kinds 2 and 14 sit on the left and measure from the left side; 12 and 13 measure from the
    // right. Only x counts: with the left side at 10 and the pointer at local 25 the radius is 15.
    const double r = (kind_ == 2 || kind_ == 14) ? l.x - b.x0 : b.x1 - l.x;
    shape->cornerRadius = std::clamp(r, 0.0, MaxRadius(b));
    return;
  }
  if (kind_ >= 3 && kind_ <= 7 && start_.shapeKind == ShapeKind::Arrow) {
    const Point q = CageBack(start_, p);
    pathlib::ArrowFrame frame = start_.GetArrowFrame();
    const Point axis = frame.tip - frame.tail;
    const double len = pathlib::Length(axis);
    if (kind_ == 3) {
      frame.tail = q;
    } else if (kind_ == 4) {
      frame.tip = q;
    } else {
      // Width and length handles are measured against the arrow's axis, which has no direction
      // when tail and tip coincide.
      if (len <= 1e-9) return;
      // The pointer's distance from the axis line, whichever side it is on. It is half of the
      // width being set, hence the doubling below.
      const double w = std::fabs(pathlib::Cross(axis, q - frame.tail)) / len;
      if (kind_ == 5) frame.headWidth = std::max(2 * w, 2.0);
      // The stem is capped at the head's width and kept at 1 or more.
      if (kind_ == 6) frame.stemWidth = std::max(std::min(2 * w, frame.headWidth), 1.0);
      if (kind_ == 7) {
        const double along = pathlib::Dot(q - frame.tail, axis) / len;
        // The head runs from the pointer's foot on the axis to the tip: on an axis of 100, a
        // pointer 70 along gives 30. At least 2 units of stem are left, though the minimum head of
        // 2 is applied last and wins on very short arrows.
        frame.headLength = std::max(std::min(len - along, len - 2), 2.0);
      }
    }
    shape->SetArrowFrame(frame);
  }
}

// ---- SelectionTransformTool ----

SelectionTransformTool::SelectionTransformTool(pathlib::Document& drawing, const std::vector<uint32_t>& ids)
    : drawing_(&drawing) {
  for (uint32_t id : ids) {
    const pathlib::Node* node = drawing.FindNode(id);
    // Bounds and matrices here are in canvas units and are written straight to the nodes, which is
    // why each parent transform has to be the identity.
    if (!node || node->Kind() == pathlib::kGroup || LockedChain(drawing, id) || !drawing.HasIdentityChain(id)) continue;
    ids_.push_back(id);
  }
}

Rect SelectionTransformTool::Bounds() const {
  Rect out = Rect::Accumulator();
  bool any = false;
  for (uint32_t id : ids_) {
    pathlib::Node* node = drawing_->FindNode(id);
    if (!node) continue;
    // Wrapping text is measured by its text box, so the side handles sit on the edges that set its
    // width.
    const Rect r = IsWrappingText(*node) ? std::get<pathlib::TextBox>(node->payload).TransformedBounds()
                                         : drawing_->VisibleBounds(id);
    if (r == Rect{} || r.Empty()) continue;
    out.Merge(r);
    any = true;
  }
  // With nothing measurable the empty Rect is returned, not the untouched accumulator;
  // ComputeHandles and Begin test for exactly that value.
  return any ? out : Rect{};
}

Point SelectionTransformTool::Pivot() const {
  if (pivotShown) {
    // Order of preference: the custom pivot, then the stored pivot of a lone object, then the
    // middle of the bounds. While the pivot is hidden, the middle is used even if a pivot is
    // stored.
    if (customPivot) return *customPivot;
    if (ids_.size() == 1) {
      const pathlib::Node* node = drawing_->FindNode(ids_[0]);
      if (node && node->pivot) return *node->pivot;
    }
  }
  const Rect b = Bounds();
  return {(b.x0 + b.x1) / 2, (b.y0 + b.y1) / 2};
}

SelectionTransformTool::Mask SelectionTransformTool::HandleMask() const {
  Mask mask;
  std::fill(std::begin(mask.allowed), std::end(mask.allowed), true);
  mask.allowed[0] = false;
  // Both flags start true only for a non-empty selection and are then ANDed over its objects, so a
  // single object that doesn't qualify clears them.
  mask.allWrappingText = mask.proportional = !ids_.empty();
  for (uint32_t id : ids_) {
    const pathlib::Node* node = drawing_->FindNode(id);
    const bool text = node && IsWrappingText(*node);
    // One wrapping text in the selection is enough to remove the top and bottom middle handles for
    // all of it.
    if (text) mask.allowed[2] = mask.allowed[6] = false;
    mask.allWrappingText = mask.allWrappingText && text;
    mask.proportional = mask.proportional && (text || proportionalCorners);
  }
  return mask;
}

std::vector<CanvasHandle> SelectionTransformTool::ComputeHandles(double offset) const {
  std::vector<CanvasHandle> out;
  const Rect b = Bounds();
  if (b == Rect{}) return out;
  const double cx = (b.x0 + b.x1) / 2, cy = (b.y0 + b.y1) / 2;
  const Point positions[9] = {{b.x0, b.y0}, {cx, b.y0}, {b.x1, b.y0}, {b.x1, cy},         {b.x1, b.y1},
                              {cx, b.y1},   {b.x0, b.y1}, {b.x0, cy}, {cx, b.y0 - offset}};
  const Mask mask = HandleMask();
  for (uint32_t k = 1; k <= 9; ++k)
    if (mask.allowed[k]) out.push_back({k, positions[k - 1]});
  if (pivotShown && mask.allowed[10]) out.push_back({10, Pivot()});
  return out;
}

bool SelectionTransformTool::Begin(uint32_t kind, Point start) {
  if (kind == 0 || ids_.empty()) return false;
  const Rect b = Bounds();
  if (b == Rect{}) return false;
  // Frozen for the drag: the live bounds change with each move, and scaling against them would
  // compound.
  box_ = b;
  snapshots_.clear();
  for (uint32_t id : ids_) {
    const pathlib::Node* node = drawing_->FindNode(id);
    if (node) snapshots_.push_back({id, node->payload, node->pivot});
  }
  const Mask mask = HandleMask();
  // Side handles change the wrapping width instead of stretching, but only if the whole selection
  // is wrapping text.
  textWidthDrag_ = (kind == 4 || kind == 8) && mask.allWrappingText;
  proportionalDrag_ = mask.proportional && (kind == 1 || kind == 3 || kind == 5 || kind == 7);
  start_ = start;
  pivotAtStart_ = Pivot();
  customPivotAtStart_ = customPivot;
  kind_ = kind;
  return true;
}

AffineMatrix2D SelectionTransformTool::ScaleFactors(Point p, bool proportional) const {
  const Rect& b = box_;
  // The floor keeps the divisions below finite for a selection without width or height.
  const double w = std::max(b.x1 - b.x0, 0.001), h = std::max(b.y1 - b.y0, 0.001);
  const double cx = (b.x0 + b.x1) / 2, cy = (b.y0 + b.y1) / 2;
  double sx = 1, sy = 1;
  Point fixed;
  switch (kind_) {
    case 1: sx = (b.x1 - p.x) / w, sy = (b.y1 - p.y) / h, fixed = {b.x1, b.y1}; break;
    case 2: sy = (b.y1 - p.y) / h, fixed = {cx, b.y1}; break;
    case 3: sx = (p.x - b.x0) / w, sy = (b.y1 - p.y) / h, fixed = {b.x0, b.y1}; break;
    case 4: sx = (p.x - b.x0) / w, fixed = {b.x0, cy}; break;
    case 5: sx = (p.x - b.x0) / w, sy = (p.y - b.y0) / h, fixed = {b.x0, b.y0}; break;
    case 6: sy = (p.y - b.y0) / h, fixed = {cx, b.y0}; break;
    case 7: sx = (b.x1 - p.x) / w, sy = (p.y - b.y0) / h, fixed = {b.x1, b.y0}; break;
    case 8: sx = (b.x1 - p.x) / w, fixed = {b.x1, cy}; break;
    default: return {};
  }
  if (proportional && (kind_ == 1 || kind_ == 3 || kind_ == 5 || kind_ == 7)) {
    // The larger factor wins on both axes while each keeps its sign, so mirroring past the fixed
    // corner still works. On a 100 by 50 box at the origin, kind 5 dragged to (150,60) gives 1.5
    // and 1.2, which become 1.5 and 1.5.
    const double m = std::max(std::fabs(sx), std::fabs(sy));
    sx = std::copysign(m, sx);
    sy = std::copysign(m, sy);
  }
  return ScaleAbout(fixed, sx, sy);
}

void SelectionTransformTool::Drag(Point p, bool shift) {
  if (kind_ == 0) return;
  if (kind_ == 10) {
    Point target = pivotAtStart_ + (p - start_);
    if (!(box_ == Rect{})) {
      const double cx = (box_.x0 + box_.x1) / 2, cy = (box_.y0 + box_.y1) / 2;
      const Point anchors[9] = {{box_.x0, box_.y0}, {cx, box_.y0}, {box_.x1, box_.y0},
                                {box_.x0, cy},      {cx, cy},      {box_.x1, cy},
                                {box_.x0, box_.y1}, {cx, box_.y1}, {box_.x1, box_.y1}};
      // The pivot snaps to the nearest corner, side middle or centre of the starting box if that
      // lies within 6 canvas units, inclusive.
      double best = 6;
      std::optional<Point> snapped;
      for (const Point& a : anchors) {
        const double d = pathlib::Distance(a, target);
        if (d <= best) best = d, snapped = a;
      }
      if (snapped) target = *snapped;
    }
    // A lone object keeps the pivot in its own node; for several objects it lives in the tool and
    // goes when the tool does.
    if (ids_.size() == 1) {
      if (pathlib::Node* node = drawing_->FindNode(ids_[0])) node->pivot = target;
    } else {
      customPivot = target;
    }
    return;
  }
  AffineMatrix2D m;
  if (kind_ == 11) {
    m = AffineMatrix2D::Translation(p.x - start_.x, p.y - start_.y);
  } else if (kind_ == 9) {
    m = AffineMatrix2D::Rotation(pivotAtStart_, AngleOf(p - pivotAtStart_) - AngleOf(start_ - pivotAtStart_));
  } else {
    m = ScaleFactors(p, shift || proportionalDrag_);
  }
  for (const Snapshot& snap : snapshots_) {
    pathlib::Node* node = drawing_->FindNode(snap.id);
    if (!node) continue;
    // Restoring the payload first is what lets `m` hold the whole motion; without it each pointer
    // move would add to the last.
    node->payload = snap.payload;
    if (auto* box = std::get_if<pathlib::TextBox>(&node->payload)) box->outlineValid = false;
    if (textWidthDrag_) {
      if (auto* box = std::get_if<pathlib::TextBox>(&node->payload)) {
        const AffineMatrix2D back = box->transform.Inverse();
        // Both pointer positions are taken back through the cage and transform into the text's own
        // space, so the width changes along its own baseline direction.
        auto localX = [&](Point q) { return back.Map(box->cage ? box->cage->InverseMap(q) : q).x; };
        const double d = localX(p) - localX(start_);
        const double old = box->width;
        if (kind_ == 4) {
          box->width = std::max(old + d, 20.0);
        } else {
          box->width = std::max(old - d, 20.0);
          // Moves the left edge by what the width really lost, so the right edge stays put even at
          // the minimum. From width 100, a drag of 90 gives width 20 and moves left by 80.
          box->left += old - box->width;
        }
      }
      continue;
    }
    pathlib::Node::BakeTransform(*node, m);
    // Has to come after the bake, which is what puts the new scale into the shape.
    if (foldShapeScale && node->Kind() == pathlib::kShape) std::get<ShapeObject>(node->payload).NormalizeTransform();
    if (snap.pivot) node->pivot = m.Map(*snap.pivot);
  }
  // Mapped from the value saved at Begin, like the objects, so the pivot keeps its place relative
  // to them.
  if (customPivotAtStart_) customPivot = m.Map(*customPivotAtStart_);
}

// Leaves the objects as the last Drag set them; nothing is rolled back. A second call returns
// false.
bool SelectionTransformTool::Finish() {
  const bool was = kind_ != 0;
  snapshots_.clear();
  kind_ = 0;
  textWidthDrag_ = proportionalDrag_ = false;
  return was;
}

}  // namespace pictureeditor
