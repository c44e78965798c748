// The canvas controller's state: selection queries, the per-object editors,
// the hit test, text wrapping upkeep and the snapshot undo.
#include "pictureeditor/CanvasController.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace pictureeditor {

using pathlib::AffineMatrix2D;
using pathlib::Document;
using pathlib::Node;
using pathlib::Rect;

pathlib::PathStyle DefaultShapeStyle() {
  pathlib::PathStyle style;
  style.fill = pathlib::SolidPaint(pathlib::MakeColor(255, 244, 206, 255));
  style.outline = pathlib::SolidPaint(pathlib::MakeColor(23, 57, 91, 255));
  // Entry 0 of each paint keeps the colour it was built with; entries 1 to 3 become opaque white
  // in both fill and outline.
  for (int i = 1; i < 4; ++i) style.fill.colors[i] = style.outline.colors[i] = pathlib::MakeColor(255, 255, 255, 255);
  style.width = 2.0;
  return style;
}

AffineMatrix2D InvertMatrix(const AffineMatrix2D& m) {
  // The comparison is exact, so a tiny but nonzero determinant is still inverted and can give very
  // large factors.
  if (m.Determinant() == 0) return {};
  return m.Inverse();
}

// The history keeps a pointer to the drawing member, so the controller must stay at one address;
// this fits the deleted copy operations. Text starts from the shape style but with a dark fill and
// no outline.
CanvasController::CanvasController() {
  history.document = &drawing;
  history.limit = 100;
  textStyle = DefaultShapeStyle();
  textStyle.fill = pathlib::SolidPaint(pathlib::MakeColor(31, 41, 51, 255));
  textStyle.stroked = false;
}

// The drag, edit and live paint flags are cleared directly instead of being finished, because the
// work they stood for belonged to the drawing just replaced. That must happen before
// RebuildEditors, which calls EndPaintLive. The editing mode stays as it was.
void CanvasController::LoadDrawing(Document newDrawing) {
  drawing = std::move(newDrawing);
  ++editStamp_;
  ClearHistory();
  primaryId = 0;
  pointerDown_ = editOpen_ = typingOpen_ = paintLive_ = false;
  dragKind_ = kDragNone;
  textEditor_.reset();
  autoShapeHandles_.reset();
  autoShapeHandlesWanted_ = false;
  cageEdit_.reset();
  paintEditor_.reset();
  paintDrag_ = false;
  RebuildEditors();
  RelayoutTexts();
  NotifyChanged();
}

// The counter goes up before the callback, so a host that reads ChangeCounter inside onChanged
// sees the new value.
void CanvasController::NotifyChanged() {
  ++changeCounter_;
  if (onChanged) onChanged();
}

// The node editor can only speak for the object it was made for, so the result is null when the
// primary object has changed since or no node editor exists.
pathlib::Path* CanvasController::PrimaryPath() {
  if (!nodeEditor_ || nodeEditor_->objectId != primaryId) return nullptr;
  return nodeEditor_->EditedPath();
}

// ---- modes and selection ----

bool CanvasController::SetMode(CanvasMode mode) {
  // Seven modes are accepted; any other value is refused before any state is touched.
  if (mode != CanvasMode::Select && mode != CanvasMode::EditNodes && mode != CanvasMode::Text &&
      mode != CanvasMode::Skew && mode != CanvasMode::Distort && mode != CanvasMode::Fill &&
      mode != CanvasMode::Transparency) {
    return false;
  }
  // Asking for the current mode counts as success but rebuilds nothing and sends no notification.
  if (mode == mode_) return true;
  // Open typing and a running drag are finished while mode_ still holds the old mode and its
  // editors exist. Changing the mode first would finish the gesture under the wrong mode.
  CloseTypingGroup();
  if (pointerDown_) FinishDrag(lastPointer_, {});
  mode_ = mode;
  RebuildEditors();
  RelayoutTexts();
  NotifyChanged();
  return true;
}

// Only the flags are cleared; primaryId and the editors are left to the caller, which must bring
// them into line.
void CanvasController::ClearSelectionFlags() {
  for (auto& [id, node] : drawing.nodes) node.selected = false;
}

// An id of 0 deselects everything. The root may become the primary object but is not flagged, so
// the selection queries do not return it.
void CanvasController::SelectOnly(uint32_t id) {
  // Script handles and the chosen segment are dropped only when the primary object really changes;
  // selecting the same auto shape again keeps them.
  if (id != primaryId) {
    ForgetAutoShapeSegment(primaryId);
    autoShapeHandlesWanted_ = false;
  }
  ClearSelectionFlags();
  primaryId = id;
  if (id != 0 && id != drawing.rootId) {
    if (Node* node = drawing.FindNode(id)) node->selected = true;
  }
  RebuildEditors();
  RelayoutTexts();
  NotifyChanged();
}

// The last usable id becomes the primary object. With {5, 99, 7} and no object 99, objects 5 and 7
// are flagged and 7 is primary. With keep set and no usable id, the earlier primary stays.
void CanvasController::SelectIds(const std::vector<uint32_t>& ids, bool keep) {
  if (!keep) {
    ClearSelectionFlags();
    primaryId = 0;
  }
  for (uint32_t id : ids) {
    Node* node = drawing.FindNode(id);
    if (!node || id == drawing.rootId) continue;
    node->selected = true;
    primaryId = id;
  }
  RebuildEditors();
  RelayoutTexts();
  NotifyChanged();
}

// Undo and Redo call this after swapping the whole drawing, since the primary object may not exist
// in the restored one. The fallback is the selected leaf with the highest id, because
// SelectedLeaves sorts by id. The editors are rebuilt even when the primary survived.
void CanvasController::ValidateSelection() {
  if (primaryId != 0 && !drawing.Contains(primaryId)) {
    const std::vector<uint32_t> leaves = SelectedLeaves();
    primaryId = leaves.empty() ? 0 : leaves.back();
  }
  RebuildEditors();
  RelayoutTexts();
  NotifyChanged();
}

// A flagged group stands for the visible objects inside it. The result is ordered by id, not by
// drawing order.
std::vector<uint32_t> CanvasController::SelectedLeaves() const {
  std::vector<uint32_t> out;
  for (const auto& [id, node] : drawing.nodes) {
    if (!node.selected || id == drawing.rootId) continue;
    drawing.ForEachVisible(id, [&](uint32_t leaf, const AffineMatrix2D&) {
      if (drawing.GetNode(leaf).Kind() != pathlib::kGroup) out.push_back(leaf);
    });
  }
  // An object can be reached twice, by its own flag and through a flagged group. If group 4 holds
  // 7 and 9 and 7 is flagged too, 7 is collected twice and the result is 7, 9. The sort is needed
  // because unique removes only neighbouring duplicates.
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

// Climbs from each flagged object to its ancestor directly under the root, so several flagged
// members of one group give that group once. An object whose parent chain leads to a missing node
// is left out.
std::vector<uint32_t> CanvasController::TopLevelSelection() const {
  std::set<uint32_t> tops;
  for (const auto& [id, node] : drawing.nodes) {
    if (!node.selected || id == drawing.rootId) continue;
    uint32_t at = id;
    bool broken = false;
    for (;;) {
      const Node* n = drawing.FindNode(at);
      if (!n) {
        broken = true;
        break;
      }
      if (n->parent == drawing.rootId || n->parent == 0) break;
      at = n->parent;
    }
    if (!broken) tops.insert(at);
  }
  // Reading the root's child list instead of the set puts the result in document order, which
  // differs from id order once objects have been restacked.
  std::vector<uint32_t> out;
  for (uint32_t child : drawing.GetNode(drawing.rootId).children)
    if (tops.contains(child)) out.push_back(child);
  return out;
}

// Walks with ForEach, where SelectedLeaves uses ForEachVisible, so hidden objects are not filtered
// out here.
std::vector<uint32_t> CanvasController::AllLeaves() const {
  std::vector<uint32_t> out;
  drawing.ForEach(drawing.rootId, [&](uint32_t id, const AffineMatrix2D&) {
    if (id != drawing.rootId && drawing.GetNode(id).Kind() != pathlib::kGroup) out.push_back(id);
  });
  return out;
}

Rect CanvasController::SelectionBounds() {
  Rect out = Rect::Accumulator();
  bool any = false;
  for (uint32_t id : SelectedLeaves()) {
    const Rect local = drawing.VisibleBounds(id);
    if (!local.HasArea()) continue;
    const Node& node = drawing.GetNode(id);
    // VisibleBounds is in the parent's coordinates, so the parent's world transform brings it to
    // canvas units; without it, objects inside a moved group would be merged at the wrong place.
    const Rect r = node.parent ? local.Transformed(drawing.WorldTransform(node.parent)) : local;
    out.Merge(r);
    any = true;
  }
  // An empty selection, or one where nothing has area, gives an inverted rectangle with its right
  // edge below its left, so callers can tell it from real bounds.
  return any ? out : Rect{1, 1, 0, 0};
}

bool CanvasController::SelectionHasTransforms() const {
  for (uint32_t id : SelectedLeaves())
    if (!drawing.HasIdentityChain(id)) return true;
  return false;
}

bool CanvasController::TopLevelSelectionHasGroup() const {
  for (uint32_t id : TopLevelSelection())
    if (drawing.GetNode(id).Kind() == pathlib::kGroup) return true;
  return false;
}

// While a text is being edited, only that box is the target, whatever else is flagged.
std::vector<uint32_t> CanvasController::TextTargets() const {
  if (textEditor_) return {textEditor_->TextBoxId()};
  std::vector<uint32_t> out;
  for (uint32_t id : SelectedLeaves())
    if (drawing.GetNode(id).Kind() == pathlib::kTextBox) out.push_back(id);
  return out;
}

// Rebuilds the editors from mode_, primaryId and the selection flags, so it must run after any of
// these changes. Four tools are dropped every time; the text, cage and paint editors are handled
// per mode because some of their state outlives a rebuild. A live paint edit is ended first, while
// its paint editor still exists.
void CanvasController::RebuildEditors() {
  EndPaintLive();
  nodeEditor_.reset();
  handleTool_.reset();
  autoShapeHandles_.reset();
  transformTool_.reset();
  // Also true when there is no primary object, so the branches below test the primary pointer as
  // well.
  const bool plain = primaryId == 0 || !drawing.Contains(primaryId) || drawing.HasIdentityChain(primaryId);
  const Node* primary = drawing.FindNode(primaryId);
  if (mode_ == CanvasMode::Text) {
    cageEdit_.reset();
    paintEditor_.reset();
    bool editable = plain && primary && primary->Kind() == pathlib::kTextBox;
    // A hidden or locked ancestor blocks editing as much as a flag on the box itself, hence the
    // walk up to the root.
    for (uint32_t at = primaryId; editable && at != 0; at = drawing.GetNode(at).parent) {
      const Node* n = drawing.FindNode(at);
      if (!n || !n->visible || n->locked) editable = false;
      if (!n || at == drawing.rootId) break;
    }
    // An editor already open on the same box is kept, so a rebuild in the middle of typing does
    // not replace it.
    if (!editable) {
      textEditor_.reset();
    } else if (!textEditor_ || textEditor_->TextBoxId() != primaryId) {
      textlib::TextStyle typing = characterStyle;
      typing.size = textSize;
      textEditor_ = std::make_unique<InlineTextEditor>(drawing, primaryId, typing);
    }
    return;
  }
  textEditor_.reset();
  // The old frame is not reset here, which leaves RebuildCageEdit free to keep it for the next
  // drag.
  if (CageMode()) {
    paintEditor_.reset();
    RebuildCageEdit();
    return;
  }
  cageEdit_.reset();
  if (PaintMode()) {
    // A new editor for the new selection; only the fill-or-outline choice
    // carries over.
    const int32_t channel = paintEditor_ ? paintEditor_->channelMode : pathlib::kChannelFill;
    paintEditor_ = std::make_unique<pathlib::PaintManipulator>(
        drawing, history, mode_ == CanvasMode::Transparency ? 1 : 0, channel);
    return;
  }
  paintEditor_.reset();
  if (mode_ == CanvasMode::EditNodes) {
    if (!plain || !primary) return;
    if (primary->Kind() == pathlib::kPath) nodeEditor_ = NodeEditTool{&drawing, primaryId, {}, {}, false};
    if (primary->Kind() == pathlib::kShape) handleTool_ = std::make_unique<HandleDragTool>(drawing, primaryId, 1);
    if (primary->Kind() == pathlib::kAutoShape) MakeAutoShapeHandles();
    return;
  }
  const std::vector<uint32_t> leaves = SelectedLeaves();
  if (leaves.empty()) return;
  // Per-object handles need exactly one selected leaf that is also the primary object; a primary
  // group or a multiple selection falls through to the transform tool.
  const bool single = leaves.size() == 1 && leaves[0] == primaryId && primary;
  if (single && primary->Kind() == pathlib::kAutoShape && autoShapeHandlesWanted_) {
    MakeAutoShapeHandles();
    return;
  }
  const auto* shape = single && primary->Kind() == pathlib::kShape ? &std::get<pathlib::ShapeObject>(primary->payload)
                                                                    : nullptr;
  // An arrow's own handles replace the transform frame, hence the return. A rectangle, further
  // down, gets its handles in addition to the frame.
  if (plain && arrowHandlesInSelect && shape && shape->shapeKind == pathlib::ShapeKind::Arrow) {
    handleTool_ = std::make_unique<HandleDragTool>(drawing, primaryId, 0);
    return;
  }
  transformTool_ = std::make_unique<SelectionTransformTool>(drawing, leaves);
  transformTool_->proportionalCorners = proportionalCorners;
  transformTool_->foldShapeScale = foldShapeScale;
  if (plain && rectangleHandlesInSelect && shape && shape->shapeKind == pathlib::ShapeKind::Rectangle)
    handleTool_ = std::make_unique<HandleDragTool>(drawing, primaryId, 0);
}

void CanvasController::MakeAutoShapeHandles() {
  autoShapeHandles_ = std::make_unique<pathlib::AutoShapeHandles>(drawing, primaryId);
}

uint32_t CanvasController::HitTestObjectAt(Point p) {
  const std::vector<uint32_t> hits = pathlib::HitTestObjectAt(drawing, p, pick.objectPick);
  return hits.empty() ? 0 : hits.front();
}

// The tests run in order of priority, and the first match wins: paint handles, cage, transform
// frame, script handles, shape handles, path nodes, centre handle and last the object itself.
// Small targets lying over an object would be unreachable if the object were tested first.
CanvasHit CanvasController::HitTest(Point p, PointerModifiers m) {
  CanvasHit hit;
  if (paintEditor_) {
    // The Fill and Transparency tools: what a press there would take (the
    // tolerances of PaintPress).
    if (const auto handle = paintEditor_->HitTestHandle(p, pick.handlePick)) {
      hit.kind = kHitGradientPoint;
      hit.objectId = handle->ref.target.nodeId;
      hit.cursor = kCursorHand;
    } else if (const auto axis = paintEditor_->HitTestAxis(p, pick.objectPick)) {
      hit.kind = kHitGradientAxis;
      hit.objectId = axis->nodeId;
      hit.cursor = kCursorSizeAll;
    } else if (const uint32_t at = HitTestObjectAt(p)) {
      // The object itself is reported here, even inside a group, whereas the other modes climb to
      // the top-level ancestor.
      hit.kind = kHitObject;
      hit.objectId = at;
      hit.selected = drawing.GetNode(at).selected;
      hit.cursor = kCursorCross;
    }
    // The paint tools return even without a hit, so no other kind of handle is considered in their
    // modes.
    return hit;
  }
  if (const int32_t handle = HitCageHandle(p, pick.handlePick)) {
    hit.kind = kHitCageHandle;
    hit.cageHandle = handle;
    hit.cursor = kCursorSizeAll;
    return hit;
  }
  if (transformTool_) {
    double best = INFINITY;
    for (const CanvasHandle& h : transformTool_->ComputeHandles(pick.rotateOffset)) {
      const double d = pathlib::Distance(p, h.position);
      // The nearest handle within reach wins, and on equal distance the later one, because the
      // comparison lets a tie replace the earlier handle.
      if (d <= pick.handlePick && d <= best) {
        best = d;
        hit.kind = kHitTransformHandle;
        hit.transformHandle = int32_t(h.kind);
      }
    }
    if (hit.kind == kHitTransformHandle) {
      // Opposite handles share a cursor and their numbers differ by 4: 1 and 5 lie on one
      // diagonal, 3 and 7 on the other, while 2 and 6 size vertically and 4 and 8 horizontally.
      switch (hit.transformHandle) {
        case 1: case 5: hit.cursor = kCursorSizeNwse; break;
        case 3: case 7: hit.cursor = kCursorSizeNesw; break;
        case 2: case 6: hit.cursor = kCursorSizeNs; break;
        case 4: case 8: hit.cursor = kCursorSizeWe; break;
        case 9: hit.cursor = kCursorHand; break;
        default: hit.cursor = kCursorSizeAll;
      }
      return hit;
    }
  }
  if (autoShapeHandles_) {
    const int64_t index = autoShapeHandles_->HitTest(p, pick.autoShapeHandlePick);
    if (index >= 0) {
      hit.kind = kHitAutoShapeHandle;
      hit.autoShapeHandle = index;
      hit.cursor = kCursorHand;
      return hit;
    }
  }
  const Node* primary = drawing.FindNode(primaryId);
  if (handleTool_ && primary && primary->Kind() == pathlib::kShape) {
    if (const uint32_t kind = handleTool_->HitHandle(p, pick.shapeHandlePick)) {
      hit.kind = kHitShapeHandle;
      hit.shapeHandle = int32_t(kind);
      hit.cursor = kind == 1 ? kCursorSizeAll : kCursorHand;
      return hit;
    }
  }
  if (pathlib::Path* path = PrimaryPath()) {
    pathlib::PathHit ph = path->HitTestNode(p, pick.nodePick);
    // Segments are tried only after nodes and control points, since a node lies on its segments
    // and would otherwise be hidden by them.
    if (ph.kind == pathlib::kHitNothing) ph = path->HitTestSegment(p, pick.nodePick);
    hit.pathHit = ph;
    if (ph.kind == pathlib::kHitNode) {
      hit.kind = m.alt && mode_ == CanvasMode::EditNodes ? kHitNodeWithAlt : kHitPathNode;
      hit.cursor = kCursorHand;
      return hit;
    }
    if (ph.kind == pathlib::kHitControl) {
      hit.kind = kHitControlPoint;
      hit.cursor = kCursorHand;
      return hit;
    }
    if (ph.kind == pathlib::kHitSegment && mode_ == CanvasMode::EditNodes) {
      hit.kind = kHitSegment;
      return hit;
    }
    // A segment hit outside EditNodes does not count, so its details are erased before the later
    // tests fill in the result.
    hit.pathHit = {};
  }
  if (const auto c = CentreHandle(); c && pathlib::Distance(p, *c) <= pick.centrePick) {
    hit.kind = kHitCentreHandle;
    hit.cursor = kCursorSizeAll;
    return hit;
  }
  uint32_t at = HitTestObjectAt(p);
  if (at == 0) return hit;
  // A press on a group member reports the whole group, so clicking selects and moves it as one. If
  // the chain is broken, the hit stays empty.
  for (;;) {
    const Node* n = drawing.FindNode(at);
    if (!n) return hit;
    if (n->parent == drawing.rootId || n->parent == 0) break;
    at = n->parent;
  }
  hit.kind = kHitObject;
  hit.objectId = at;
  hit.selected = drawing.GetNode(at).selected;
  // A selected object moves; an auto shape showing its script handles
  // chooses segments instead.
  const bool choosesSegments = at == primaryId && autoShapeHandlesWanted_ && primary &&
                               primary->Kind() == pathlib::kAutoShape;
  hit.cursor = hit.selected && !choosesSegments ? kCursorSizeAll : kCursorArrow;
  return hit;
}

// Offered only for a single primary object shown with its own handles. Where the transform tool
// exists, there is no centre handle.
std::optional<Point> CanvasController::CentreHandle() {
  if (transformTool_ || textEditor_ || mode_ == CanvasMode::Text) return std::nullopt;
  if (!autoShapeHandles_ && !handleTool_ && !nodeEditor_) return std::nullopt;
  const std::vector<uint32_t> leaves = SelectedLeaves();
  if (leaves.size() != 1 || leaves[0] != primaryId || !drawing.Contains(primaryId)) return std::nullopt;
  const Node& node = drawing.GetNode(primaryId);
  Rect r = drawing.VisibleBounds(primaryId);
  if (node.parent) r = r.Transformed(drawing.WorldTransform(node.parent));
  // One positive extent is enough, so a flat line keeps its centre: x from 10 to 30 at y 5 gives
  // (20, 5). Only bounds without width and height are refused.
  if (!(r.x1 - r.x0 > 0) && !(r.y1 - r.y0 > 0)) return std::nullopt;
  return Point{(r.x0 + r.x1) / 2, (r.y0 + r.y1) / 2};
}

// Returns 1 for the left edge, 2 for the right and 0 for neither. In a box narrower than the pick
// radius both can match, and the left wins.
int CanvasController::HitTextBoxEdge(Point p, double* localX) {
  if (!textEditor_) return 0;
  pathlib::TextBox* box = textEditor_->Box();
  if (!box || box->boxMode != 0) return 0;
  // The cage is undone before the box's own transform, the reverse of the order in which they are
  // applied.
  const Point local = InvertMatrix(box->transform).Map(box->cage ? box->cage->InverseMap(p) : p);
  // Written before the edge tests, so the caller gets the local position even when the result is
  // 0, but not when there is no suitable box.
  if (localX) *localX = local.x;
  const Rect b = box->ContentBounds();
  const double r = pick.textEdgePick;
  if (local.y < b.y0 - r || local.y > b.y1 + r) return 0;
  if (std::fabs(local.x - b.x0) <= r) return 1;
  if (std::fabs(local.x - b.x1) <= r) return 2;
  return 0;
}

// Later matches overwrite earlier ones, so among overlapping boxes the last one visited is
// returned. Boxes that are locked, or have a locked ancestor, are passed over.
uint32_t CanvasController::FindTextBoxAt(Point p) {
  uint32_t found = 0;
  std::vector<std::pair<uint32_t, AffineMatrix2D>> visible;
  drawing.ForEachVisible(drawing.rootId, [&](uint32_t id, const AffineMatrix2D& world) {
    if (drawing.GetNode(id).Kind() == pathlib::kTextBox) visible.emplace_back(id, world);
  });
  for (const auto& [id, world] : visible) {
    bool locked = false;
    for (uint32_t at = id; at != 0; at = drawing.GetNode(at).parent) {
      if (drawing.GetNode(at).locked) locked = true;
      if (at == drawing.rootId) break;
    }
    if (locked) continue;
    auto& box = std::get<pathlib::TextBox>(drawing.GetNode(id).payload);
    // The point is taken into the box's own space in three steps: world transform, then cage, then
    // box transform. Swapping them would give a wrong point for a box that uses more than one.
    Point q = world.Inverse().Map(p);
    if (box.cage) q = box.cage->InverseMap(q);
    q = InvertMatrix(box.transform).Map(q);
    box.EnsureLayout();
    const double r = pick.textPick;
    // Text on a path is tested along the curve: the point may be one line height plus the radius
    // away from it, and no further along than the first line reaches. Without lines the height
    // counts as 24 and the reach as 0, so with a radius of 4 the point must lie within 28 of the
    // path and within its first 4 units.
    if (box.textPath) {
      const pathlib::NearestPointResult n = box.textPath->NearestPoint(q, 1);
      if (!n.found) continue;
      double e = 0, h = 24;
      if (!box.layout.lines.empty()) {
        e = box.layout.lines.front().x1 - box.left;
        h = box.layout.lines.front().bottom - box.layout.lines.front().top;
      }
      if (n.distance <= r + h && n.length <= r + e) found = id;
      continue;
    }
    Rect b;
    if (box.boxMode == 1) {
      const textlib::LayoutRect lb = box.layout.Bounds();
      b = {lb.x0, lb.top, lb.x1, lb.bottom};
      // A box without laid-out text has no line area, so its content bounds are used and it can
      // still be found.
      if (!b.HasArea()) b = box.ContentBounds();
    } else {
      b = box.ContentBounds();
    }
    if (q.x >= b.x0 - r && q.x <= b.x1 + r && q.y >= b.y0 - r && q.y <= b.y1 + r) found = id;
  }
  return found;
}

// Gives each visible text box with layoutFlag set the rectangles its text has to avoid. The other
// visible objects are the obstacles, apart from groups and pictures; flowing boxes do not avoid
// one another. Runs after selection, mode and undo changes so the areas follow the drawing.
void CanvasController::RelayoutTexts() {
  // Stops a nested call from starting a second pass while areas are being replaced; the flag is
  // cleared at the end.
  if (wrapBusy_) return;
  wrapBusy_ = true;
  std::vector<uint32_t> flowing;
  std::vector<uint32_t> obstacles;
  drawing.ForEachVisible(drawing.rootId, [&](uint32_t id, const AffineMatrix2D&) {
    if (id == drawing.rootId) return;
    const Node& node = drawing.GetNode(id);
    if (node.Kind() == pathlib::kGroup || node.Kind() == pathlib::kImage) return;
    if (node.Kind() == pathlib::kTextBox && std::get<pathlib::TextBox>(node.payload).layoutFlag) {
      flowing.push_back(id);
      return;
    }
    obstacles.push_back(id);
  });
  std::vector<Rect> worldBoxes;
  for (uint32_t id : obstacles) {
    Rect r = drawing.VisibleBounds(id);
    if (!r.HasArea()) continue;
    const Node& node = drawing.GetNode(id);
    if (node.parent) r = r.Transformed(drawing.WorldTransform(node.parent));
    worldBoxes.push_back(r);
  }
  for (uint32_t id : flowing) {
    auto& box = std::get<pathlib::TextBox>(drawing.GetNode(id).payload);
    const AffineMatrix2D back = InvertMatrix(box.transform);
    std::vector<Rect> local;
    for (const Rect& w : worldBoxes) {
      // All four corners are mapped and boxed again, because a rotated box sees an obstacle at an
      // angle. Seen from a box turned by 45 degrees, a 10 by 10 obstacle becomes about 14.14 wide
      // and high.
      Rect r = Rect::Accumulator();
      for (Point c : {Point{w.x0, w.y0}, Point{w.x1, w.y0}, Point{w.x1, w.y1}, Point{w.x0, w.y1}}) {
        const Point q = back.Map(box.cage ? box.cage->InverseMap(c) : c);
        r.Merge({q.x, q.y, q.x, q.y});
      }
      local.push_back(r);
    }
    // Areas are compared in order with a tolerance of 1e-9, so rounding noise from the transforms
    // does not mark an unchanged text as out of date.
    bool same = local.size() == box.areas.size();
    for (size_t i = 0; same && i < local.size(); ++i) {
      const Rect& a = local[i];
      const Rect& b = box.areas[i];
      same = std::fabs(a.x0 - b.x0) <= 1e-9 && std::fabs(a.y0 - b.y0) <= 1e-9 && std::fabs(a.x1 - b.x1) <= 1e-9 &&
             std::fabs(a.y1 - b.y1) <= 1e-9;
    }
    if (!same) {
      box.areas = std::move(local);
      // The stored outline was made for the old areas and must not be used again.
      box.outlineValid = false;
    }
  }
  wrapBusy_ = false;
}

// ---- undo ----

void CanvasController::BeginEdit() { history.BeginEdit(); }

void CanvasController::EndEdit() {
  if (history.depth <= 0) return;
  // The depth is read before history.EndEdit lowers it; only closing the outermost level touches
  // the stamp and the picture lists.
  const bool records = history.depth == 1;
  history.EndEdit();
  if (!records) return;
  ++editStamp_;
  // Every recorded step gets an entry, even one without pictures, so that undoPool_ lines up with
  // history.undo from the newest end. A new step also voids the redo entries, and the oldest are
  // dropped when the history has trimmed its own list.
  undoPool_.push_back(std::move(pendingPool_));
  pendingPool_ = {};
  redoPool_.clear();
  while (undoPool_.size() > history.undo.size()) undoPool_.erase(undoPool_.begin());
}

// Ends all nested levels at once, however deep. Editors are not rebuilt and no notification is
// sent, so the caller has to do that. Without an open edit the drawing stays as it is, but pending
// pictures are still taken back.
void CanvasController::AbandonEdit() {
  if (history.depth > 0) {
    drawing = history.before;
    history.depth = 0;
    ++editStamp_;
  }
  // Pictures the abandoned step put into the pool go out again.
  if (picturePool)
    for (const auto& [key, asset] : pendingPool_.pictures) picturePool->erase(key);
  pendingPool_ = {};
}

void CanvasController::CloseTypingGroup() {
  // A slider's live paint edit is an open group too.
  EndPaintLive();
  if (typingOpen_) {
    EndEdit();
    typingOpen_ = false;
  }
  // Reset even when no group was open, so the next character is not judged by what was typed
  // before.
  lastTypingKind_ = 0;
}

bool CanvasController::Undo() {
  // A running drag refers to the current drawing, so swapping it midway is refused.
  if (pointerDown_ && dragKind_ != kDragNone) return false;
  // The open typing group is closed first, so the typing is what goes.
  CloseTypingGroup();
  if (history.undo.empty()) return false;
  auto entry = std::move(history.undo.back());
  history.undo.pop_back();
  // Each history entry is a pair of drawings, before and after. Undo restores the first and Redo
  // the second, and the same pair moves between the two lists. The copy must be taken before the
  // entry is moved away.
  drawing = entry.first;
  ++editStamp_;
  history.redo.push_back(std::move(entry));
  // The pictures this step added leave the pool, but the assets travel to redoPool_, from where
  // Redo can put them back under the same keys.
  if (!undoPool_.empty()) {
    PoolAddition added = std::move(undoPool_.back());
    undoPool_.pop_back();
    if (picturePool)
      for (const auto& [key, asset] : added.pictures) picturePool->erase(key);
    redoPool_.push_back(std::move(added));
  }
  // Rebuilds the editors on the restored drawing and sends the change notification.
  ValidateSelection();
  return true;
}

bool CanvasController::Redo() {
  if (pointerDown_ && dragKind_ != kDragNone) return false;
  CloseTypingGroup();
  if (history.redo.empty()) return false;
  auto entry = std::move(history.redo.back());
  history.redo.pop_back();
  drawing = entry.second;
  ++editStamp_;
  history.undo.push_back(std::move(entry));
  if (!redoPool_.empty()) {
    PoolAddition added = std::move(redoPool_.back());
    redoPool_.pop_back();
    // Restores each picture under its old key, because the objects in the restored drawing still
    // refer to it by that key.
    if (picturePool)
      for (const auto& [key, asset] : added.pictures) (*picturePool)[key] = asset;
    undoPool_.push_back(std::move(added));
  }
  ValidateSelection();
  return true;
}

void CanvasController::ClearHistory() {
  history.Clear();
  // Also drops an edit that is still open, without restoring the drawing. The picture lists are
  // emptied with the steps, but pictures already in the pool stay there.
  history.depth = 0;
  undoPool_.clear();
  redoPool_.clear();
  pendingPool_ = {};
}

}  // namespace pictureeditor
