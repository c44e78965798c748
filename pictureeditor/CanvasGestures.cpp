// The canvas controller's pointer gestures (press, move, release, cancel,
// double press) and the creation of new paths, shapes and text boxes.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "pictureeditor/CanvasController.h"

namespace pictureeditor {

using pathlib::AffineMatrix2D;
using pathlib::Node;
using pathlib::Path;
using pathlib::Rect;

namespace {

// Turns the radians from atan2 into the degrees that CreateTextBox passes on as its angle. A drag
// with dx = dy gives 0.785 radians, so 45 degrees.
constexpr double kDegrees = 180.0 / std::numbers::pi;

void DeselectNodes(Path& path) {
  for (pathlib::PathNode& n : path.nodes) n.selected = 0;
}

// Twins carry their selection together: the group drag in OnMouseMove looks for a selected twin to
// avoid shifting a pair twice.
void SelectWithTwin(Path& path, size_t i) {
  path.nodes[i].selected = 1;
  if (const auto twin = path.TwinNode(i)) path.nodes[*twin].selected = 1;
}

// The search begins after i and does not wrap to the start of the path, so the last on-curve node
// yields nullopt.
std::optional<size_t> NextOnCurve(const Path& path, size_t i) {
  for (size_t j = i + 1; j < path.nodes.size(); ++j)
    if (path.nodes[j].onCurve) return j;
  return std::nullopt;
}

// Acts only on a handle lying within 1e-6 of its node, and moves it a quarter of the way to
// `toward`: a node at (0, 0) with `toward` at (40, 0) puts the handle at (10, 0). A handle already
// pulled out keeps its place. Only k is range-checked; `toward` and `node` must be valid indices.
void PullOutCoincidentHandle(Path& path, size_t k, size_t toward, size_t node) {
  if (k >= path.nodes.size()) return;
  const Point at = path.nodes[node].Position();
  if (pathlib::Distance(path.nodes[k].Position(), at) > 1e-6) return;
  path.MoveNode(k, at + (path.nodes[toward].Position() - at) * 0.25, false, true);
}

}  // namespace

// Makes both segments at on-curve node i cubics whose handles leave the
// node, so smoothing has a direction; returns i's new index.
size_t PrepareNodeForSmoothing(Path& path, size_t i) {
  if (i >= path.nodes.size() || !path.nodes[i].onCurve) return i;
  // The outgoing segment is converted first because its new points come after i and leave that
  // index valid.
  if (const auto next = NextOnCurve(path, i); next && path.nodes[*next].verb == pathlib::kLineTo)
    path.SegmentToCurve(*next);
  // Converting the segment that ends at i puts two control points before it, so the node at index
  // 1 is afterwards at index 3.
  if (path.nodes[i].verb == pathlib::kLineTo && path.SegmentToCurve(i)) i += 2;
  if (path.nodes[i].verb == pathlib::kCurve && i >= 2) {
    if (const auto prev = path.PreviousOnCurve(i)) PullOutCoincidentHandle(path, i - 1, *prev, i);
  }
  // The search starts past i + 1, the place of the outgoing handle when the next segment is a
  // cubic; the bounds tests keep that index inside the path.
  if (const auto next = NextOnCurve(path, i + 1 < path.nodes.size() ? i + 1 : i);
      next && path.nodes[*next].verb == pathlib::kCurve && i + 1 < path.nodes.size()) {
    PullOutCoincidentHandle(path, i + 1, *next, i);
  }
  return i;
}

// Paint and text modes handle the press themselves; otherwise the hit decides dragKind_, on which
// OnMouseMove and FinishDrag switch. editOpen_ records that a BeginEdit is still waiting for its
// EndEdit or AbandonEdit, so a case that opens an edit for a drag has to set it.
void CanvasController::OnMouseDown(Point p, PointerModifiers m) {
  // A second press without a release in between first ends the old drag at its last known point,
  // so its edit is closed before a new one opens.
  if (pointerDown_) FinishDrag(lastPointer_, m);
  pointerDown_ = true;
  lastPointer_ = p;
  if (PaintMode()) {
    PaintPress(p, m);
    return;
  }
  if (mode_ == CanvasMode::Text) {
    TextPress(p, m);
    RelayoutTexts();
    NotifyChanged();
    return;
  }
  const CanvasHit h = HitTest(p, m);
  switch (h.kind) {
    case kHitCageHandle:
      CloseTypingGroup();
      // Here the edit opens before the drag is accepted, so a refused BeginDrag has to abandon it
      // and rebuild the editors.
      BeginEdit();
      editOpen_ = true;
      if (cageEdit_ && cageEdit_->BeginDrag(h.cageHandle, p)) {
        dragKind_ = kDragCageHandle;
      } else {
        AbandonEdit();
        editOpen_ = false;
        RebuildEditors();
      }
      break;
    case kHitTransformHandle:
      // No edit is opened at the press. OnMouseMove opens it on the first move, so a click on a
      // transform handle records nothing.
      if (transformTool_ && transformTool_->Begin(uint32_t(h.transformHandle), p)) {
        dragKind_ = kDragTransform;
        transformMoved_ = false;
      }
      break;
    case kHitAutoShapeHandle:
      if (autoShapeHandles_ && autoShapeHandles_->Press(h.autoShapeHandle, p, pick.autoShapeDragThreshold)) {
        BeginEdit();
        editOpen_ = true;
        dragKind_ = kDragAutoShapeHandle;
      }
      break;
    case kHitShapeHandle:
      if (handleTool_ && handleTool_->Begin(uint32_t(h.shapeHandle), p)) {
        BeginEdit();
        editOpen_ = true;
        dragKind_ = kDragShapeHandle;
      }
      break;
    case kHitPathNode:
    case kHitControlPoint: {
      Path* path = PrimaryPath();
      if (!path) break;
      // A Ctrl press is a complete edit of its own: dragKind_ is not set, and the moves that
      // follow do nothing.
      if (m.ctrl) {
        BeginEdit();
        nodeEditor_->Click(p, pick.nodePick);
        EndEdit();
        break;
      }
      BeginEdit();
      editOpen_ = true;
      // The path is fetched again after BeginEdit, so nothing here depends on the earlier pointer
      // surviving that call.
      path = PrimaryPath();
      // Nodes are tested before segments, because a node also lies on the segments it joins and
      // would otherwise be hard to grab.
      pathlib::PathHit grab = path->HitTestNode(p, pick.nodePick);
      if (grab.kind == pathlib::kHitNothing) grab = path->HitTestSegment(p, pick.nodePick);
      nodeEditor_->grab = grab;
      nodeEditor_->lastPoint = p;
      nodeEditor_->dragAll = false;
      // Pressing an unselected node or handle replaces the node selection; pressing a selected one
      // keeps it, so that a group can be dragged by one of its members.
      if ((grab.kind == pathlib::kHitNode || grab.kind == pathlib::kHitControl) && !path->nodes[grab.index].selected) {
        DeselectNodes(*path);
        SelectWithTwin(*path, grab.index);
      }
      nodeEditor_->dragAll = grab.kind == pathlib::kHitNode && path->nodes[grab.index].selected &&
                             path->SelectedAnchors().size() >= 2;
      dragKind_ = kDragNode;
      break;
    }
    case kHitNodeWithAlt: {
      Path* path = PrimaryPath();
      if (!path) break;
      BeginEdit();
      editOpen_ = true;
      path = PrimaryPath();
      const size_t i = PrepareNodeForSmoothing(*path, h.pathHit.index);
      std::optional<size_t> handle;
      // The outgoing handle at i + 1 is preferred and the incoming one at i - 1 is the fallback,
      // for example at the end of an open path. With neither there is nothing to drag, and the
      // preparation is abandoned.
      if (const auto next = NextOnCurve(*path, i); next && path->nodes[*next].verb == pathlib::kCurve) {
        handle = i + 1;
      } else if (i > 0 && path->nodes[i].verb == pathlib::kCurve) {
        handle = i - 1;
      }
      if (!handle) {
        AbandonEdit();
        editOpen_ = false;
        RebuildEditors();
        break;
      }
      // The press was on the node, but the grab names the chosen handle, so the moves that follow
      // pull that handle out of the node.
      nodeEditor_->grab = {pathlib::kHitControl, *handle, 0, 0};
      nodeEditor_->lastPoint = p;
      nodeEditor_->dragAll = false;
      DeselectNodes(*path);
      SelectWithTwin(*path, *handle);
      dragKind_ = kDragNode;
      break;
    }
    case kHitCentreHandle: {
      auto tool = std::make_unique<SelectionTransformTool>(drawing, SelectedLeaves());
      tool->proportionalCorners = proportionalCorners;
      tool->foldShapeScale = foldShapeScale;
      if (tool->Begin(11, p)) {
        transformTool_ = std::move(tool);
        dragKind_ = kDragTransform;
        transformMoved_ = false;
      }
      break;
    }
    case kHitObject: {
      const uint32_t o = h.objectId;
      // Without Shift, pressing the primary object leaves a multiple selection intact so it can be
      // dragged as a whole; pressing another object selects that one alone. Shift toggles the
      // object, and when the primary is toggled off the last remaining selected leaf takes its
      // place, or 0 if none is left.
      if (!m.shift) {
        if (o != primaryId) SelectOnly(o);
      } else if (o != 0) {
        Node& node = drawing.GetNode(o);
        node.selected = !node.selected;
        if (node.selected) {
          primaryId = o;
        } else if (primaryId == o) {
          const std::vector<uint32_t> leaves = SelectedLeaves();
          primaryId = leaves.empty() ? 0 : leaves.back();
        }
        RebuildEditors();
        RelayoutTexts();
        NotifyChanged();
      }
      const Node* node = drawing.FindNode(o);
      if (node && node->selected && o == primaryId && node->Kind() == pathlib::kAutoShape && autoShapeHandlesWanted_) {
        // An auto shape showing its script handles: the press picks the
        // segment under it (or none) for the property bar and the palette.
        PickAutoShapeSegment(o, p);
      } else if (node && node->selected && (mode_ == CanvasMode::Select || CageMode())) {
        const std::vector<uint32_t> leaves = SelectedLeaves();
        if (!leaves.empty()) {
          // An existing tool is reused only while its ids equal the current selection; otherwise
          // the drag would move the objects selected before.
          if (!transformTool_ || transformTool_->Ids() != leaves) {
            transformTool_ = std::make_unique<SelectionTransformTool>(drawing, leaves);
            transformTool_->proportionalCorners = proportionalCorners;
            transformTool_->foldShapeScale = foldShapeScale;
          }
          if (transformTool_->Begin(11, p)) {
            dragKind_ = kDragTransform;
            transformMoved_ = false;
          }
        }
      }
      break;
    }
    case kHitSegment:
      break;
    default: {
      // A press on nothing starts a marquee: over the nodes when a single path is being edited,
      // over objects in Select mode. In other cases it clears the selection unless Shift is held.
      const std::vector<uint32_t> leaves = SelectedLeaves();
      if (mode_ == CanvasMode::EditNodes && PrimaryPath() && leaves.size() == 1) {
        marqueeStart_ = marqueeCurrent_ = p;
        marqueeAdditive_ = m.shift;
        marqueeOnNodes_ = true;
        dragKind_ = kDragMarquee;
      } else if (mode_ == CanvasMode::Select) {
        marqueeStart_ = marqueeCurrent_ = p;
        marqueeAdditive_ = m.shift;
        marqueeOnNodes_ = false;
        dragKind_ = kDragMarquee;
      } else if (!m.shift) {
        SelectOnly(0);
      }
    }
  }
  RelayoutTexts();
  NotifyChanged();
}

// The edges of the box being edited are tested before the boxes under the pointer, so a press on
// an edge resizes instead of placing the caret. On empty canvas only the start point is stored;
// FinishTextCreation makes the box at the release.
void CanvasController::TextPress(Point p, PointerModifiers m) {
  CloseTypingGroup();
  double localX = 0;
  if (textEditor_ && textEditor_->Box()) {
    if (const int edge = HitTextBoxEdge(p, &localX)) {
      pathlib::TextBox* box = textEditor_->Box();
      textEdge_ = edge;
      textEdgeStartX_ = localX;
      textBoxX_ = box->left;
      textBoxWidth_ = box->width;
      dragKind_ = kDragTextWidth;
      return;
    }
  }
  if (const uint32_t b = FindTextBoxAt(p)) {
    if (!textEditor_ || textEditor_->TextBoxId() != b) SelectOnly(b);
    if (textEditor_) {
      textEditor_->ClickAt(p, m.shift);
      dragKind_ = kDragTextSelection;
    }
    return;
  }
  textCreateStart_ = textCreateCurrent_ = p;
  textCreateCtrl_ = m.ctrl;
  dragKind_ = kDragTextCreation;
}

void CanvasController::OnMouseMove(Point p, PointerModifiers m) {
  if (!pointerDown_) return;
  lastPointer_ = p;
  if (paintDrag_) {
    if (paintEditor_) paintEditor_->DragTo(p);
    NotifyChanged();
    return;
  }
  switch (dragKind_) {
    case kDragNone: return;
    case kDragCageHandle:
      if (cageEdit_) cageEdit_->DragTo(p);
      break;
    case kDragNode: {
      Path* path = PrimaryPath();
      if (!path) break;
      const pathlib::PathHit& grab = nodeEditor_->grab;
      if (grab.kind != pathlib::kHitNode && grab.kind != pathlib::kHitControl) break;
      if (nodeEditor_->dragAll) {
        // The group moves by the step since the last pointer position, which is why lastPoint is
        // updated at the end of this case.
        const Point d = p - nodeEditor_->lastPoint;
        for (size_t n : path->SelectedAnchors()) {
          const auto twin = path->TwinNode(n);
          // When both twins are selected, the one with the higher index is skipped, so the pair
          // gets the offset once: with twins 0 and 6, node 6 is passed over.
          if (twin && *twin < n && path->nodes[*twin].selected) continue;
          path->MoveNode(n, path->nodes[n].Position() + d, true, true);
        }
      } else if (grab.index < path->nodes.size()) {
        path->MoveNode(grab.index, p, true, true);
      }
      nodeEditor_->lastPoint = p;
      break;
    }
    case kDragShapeHandle:
      if (handleTool_) handleTool_->Drag(p, m.shift, m.ctrl);
      break;
    case kDragAutoShapeHandle:
      if (autoShapeHandles_) autoShapeHandles_->DragTo(p);
      break;
    case kDragTransform:
      if (!editOpen_) {
        BeginEdit();
        editOpen_ = true;
      }
      if (transformTool_) {
        // Only drag kind 11 counts as a move; for it the cage frame below is rebuilt around the
        // new position at each pointer event.
        if (transformTool_->DragKind() == 11) transformMoved_ = true;
        transformTool_->Drag(p, m.shift);
      }
      // A move in Skew or Distort takes the frame along.
      if (transformMoved_ && CageMode()) {
        cageEdit_.reset();
        RebuildCageEdit();
      }
      break;
    case kDragTextSelection:
      if (textEditor_ && textEditor_->Box() && textEditor_->DragSelects()) {
        pathlib::TextBox* box = textEditor_->Box();
        const uint64_t i = textEditor_->CaretIndexAt(p);
        const uint64_t n = box->text.Count();
        // Anchor and caret are clamped to the text length, so neither index can point past the end
        // of the text.
        box->text.anchor = std::min(box->text.anchor, n);
        box->text.caret = box->text.focus = std::min(i, n);
        box->outlineValid = false;
        textEditor_->DropPendingStyle();
      }
      break;
    case kDragTextCreation: textCreateCurrent_ = p; break;
    case kDragTextWidth:
      if (textEditor_ && textEditor_->Box()) {
        if (!editOpen_) {
          BeginEdit();
          editOpen_ = true;
        }
        pathlib::TextBox* box = textEditor_->Box();
        // The pointer is taken back through the cage and the box's transform, so the width changes
        // in the box's own units even when the box is rotated.
        const double x = InvertMatrix(box->transform).Map(box->cage ? box->cage->InverseMap(p) : p).x;
        const double d = x - textEdgeStartX_;
        // Edge 2 changes the width alone. The other edge also moves `left` so that the right side
        // stays put: with left 10, width 100 and d = 30, the width becomes 70 and left 40, and the
        // right side remains at 110. The width never drops below 20.
        if (textEdge_ == 2) {
          box->width = std::max(20.0, textBoxWidth_ + d);
        } else {
          box->width = std::max(20.0, textBoxWidth_ - d);
          box->left = textBoxX_ + textBoxWidth_ - box->width;
        }
        box->outlineValid = false;
      }
      break;
    case kDragMarquee: marqueeCurrent_ = p; break;
    default: break;
  }
  RelayoutTexts();
  NotifyChanged();
}

// Each drag's tool is finished first, then the edit is closed, and the editors are rebuilt last,
// once the drag state is cleared. A drag that changed nothing abandons its edit in its own case
// and clears editOpen_, so that the common EndEdit below does not run for it.
void CanvasController::FinishDrag(Point p, PointerModifiers m) {
  (void)m;
  if (!pointerDown_) return;
  lastPointer_ = p;
  if (paintDrag_) {
    paintDrag_ = false;
    pointerDown_ = false;
    bool changed = false;
    if (paintEditor_) {
      paintEditor_->DragTo(p);
      // The flag is read before Finish is called, so the choice between recording and abandoning
      // rests on the drag itself.
      changed = paintEditor_->historyOpened;
      paintEditor_->Finish(false);
    }
    if (changed) {
      EndEdit();
    } else {
      AbandonEdit();
    }
    editOpen_ = false;
    NotifyChanged();
    return;
  }
  switch (dragKind_) {
    case kDragNode:
      if (nodeEditor_) {
        nodeEditor_->grab = {};
        nodeEditor_->dragAll = false;
      }
      break;
    case kDragShapeHandle:
      if (handleTool_) handleTool_->EndDrag();
      break;
    case kDragAutoShapeHandle:
      if (autoShapeHandles_) {
        autoShapeHandles_->Release();  // a click handle that did not move runs its click
        autoShapeError_ = autoShapeHandles_->errorText;
        if (editOpen_ && !autoShapeHandles_->changed) {
          AbandonEdit();
          editOpen_ = false;
        }
      }
      break;
    case kDragCageHandle:
      if (cageEdit_) {
        cageEdit_->DragTo(p);  // the release point is the drag's last
        cageEdit_->EndDrag();
        if (!cageEdit_->changed && editOpen_) {
          AbandonEdit();
          editOpen_ = false;
        }
        keepCage_ = true;
      }
      break;
    case kDragTransform:
      if (transformTool_) transformTool_->Finish();
      break;
    case kDragTextSelection:
      if (textEditor_) textEditor_->EndCaretPlacement();
      break;
    case kDragTextCreation: FinishTextCreation(p); break;
    case kDragTextWidth: textEdge_ = 0; break;
    case kDragMarquee: FinishMarquee(p); break;
    default: break;
  }
  if (editOpen_) EndEdit();
  // The cage result is remembered only after the edit has been closed, and keepCage_ is reset so
  // that the next drag of another kind does not repeat this.
  if (keepCage_) RememberCageResult();
  keepCage_ = false;
  pointerDown_ = editOpen_ = false;
  dragKind_ = kDragNone;
  transformMoved_ = false;
  RebuildEditors();
  RelayoutTexts();
  NotifyChanged();
}

// With Ctrl the box lies along the drag: from (0, 0) to (30, 40) it is 50 wide and turned by about
// 53 degrees. Without Ctrl only the horizontal distance counts, so a drag from x = 100 to x = 40
// gives left 40 and width 60 at the height of the press. Shorter drags pass width 0, which leaves
// the box without a fixed width.
void CanvasController::FinishTextCreation(Point r) {
  const Point s = textCreateStart_;
  const double dx = r.x - s.x, dy = r.y - s.y, d = std::hypot(dx, dy);
  const double t = pick.textDragThreshold;
  if (!textDragSizing) {
    CreateTextBox(U"", s.x, s.y, textSize, 0, 0);
  } else if (d >= t && textCreateCtrl_) {
    CreateTextBox(U"", s.x, s.y, textSize, d, std::atan2(dy, dx) * kDegrees);
  } else if (std::fabs(dx) >= t) {
    CreateTextBox(U"", std::min(s.x, r.x), s.y, textSize, std::fabs(dx), 0);
  } else {
    CreateTextBox(U"", s.x, s.y, textSize, 0, 0);
  }
  textCreateCtrl_ = false;
  RebuildEditors();
}

void CanvasController::FinishMarquee(Point p) {
  marqueeCurrent_ = p;
  const Rect box{std::min(marqueeStart_.x, p.x), std::min(marqueeStart_.y, p.y), std::max(marqueeStart_.x, p.x),
                 std::max(marqueeStart_.y, p.y)};
  // A marquee shorter than the threshold counts as a click: it clears the selection unless the
  // marquee is additive.
  const bool long_ = pathlib::Distance(p, marqueeStart_) >= pick.dragThreshold;
  if (marqueeOnNodes_) {
    marqueeOnNodes_ = false;
    Path* path = PrimaryPath();
    if (!path) return;
    if (!marqueeAdditive_) DeselectNodes(*path);
    if (!long_) return;
    // The marquee is in drawing coordinates and the nodes are in the path's own, so each node is
    // mapped before the test. Control points are not tested themselves.
    const AffineMatrix2D world = drawing.WorldTransform(primaryId);
    for (size_t i = 0; i < path->nodes.size(); ++i) {
      if (path->nodes[i].onCurve && box.Contains(world.Map(path->nodes[i].Position()))) SelectWithTwin(*path, i);
    }
    return;
  }
  if (!long_) {
    if (!marqueeAdditive_) SelectOnly(0);
    return;
  }
  std::vector<uint32_t> ids = pathlib::CollectObjectsInRect(drawing, box);
  std::reverse(ids.begin(), ids.end());  // bottom first, so the topmost ends as primary
  SelectIds(ids, marqueeAdditive_);
}

void CanvasController::CancelDrag() {
  if (!pointerDown_) return;
  if (paintDrag_) {
    paintDrag_ = false;
    if (paintEditor_) paintEditor_->Finish(true);
    AbandonEdit();
    editOpen_ = pointerDown_ = false;
    NotifyChanged();
    return;
  }
  // No edit is open during a marquee, so only the drag kind is dropped. pointerDown_ stays set:
  // moves return at kDragNone until the release passes through FinishDrag.
  if (dragKind_ == kDragMarquee) {
    dragKind_ = kDragNone;
  } else {
    if (editOpen_ && history.depth > 0) AbandonEdit();
    if (transformTool_) transformTool_->Finish();
    pointerDown_ = editOpen_ = false;
    dragKind_ = kDragNone;
    RebuildEditors();
  }
  RelayoutTexts();
  NotifyChanged();
}

// Returns false, with nothing changed, unless a single path is being edited and the point lies on
// a segment away from its nodes. The hit is found before BeginEdit, so the false returns have no
// edit to undo.
bool CanvasController::InsertNodeAt(Point p) {
  if (mode_ != CanvasMode::EditNodes || SelectedLeaves().size() != 1) return false;
  Path* path = PrimaryPath();
  if (!path) return false;
  pathlib::PathHit hit = path->HitTestNode(p, pick.nodePick);
  if (hit.kind == pathlib::kHitNothing) hit = path->HitTestSegment(p, pick.nodePick);
  if (hit.kind != pathlib::kHitSegment) return false;
  BeginEdit();
  path = PrimaryPath();
  DeselectNodes(*path);
  path->SplitSegment(hit.index, hit.t);
  EndEdit();
  RebuildEditors();
  RelayoutTexts();
  NotifyChanged();
  return true;
}

uint32_t CanvasController::CreatePath(Path path) {
  BeginEdit();
  // The bounds have to be read before the path is moved into the drawing on the next line.
  const pathlib::PathStyle style = FitStyleToBounds(shapeStyle, pathlib::PathRect(path));
  const uint32_t id = drawing.AddPath(drawing.rootId, std::move(path), style);
  EndEdit();
  lastCreatedId_ = id;
  SelectOnly(id);
  return id;
}

uint32_t CanvasController::CreateShape(pathlib::ShapeObject shape) {
  BeginEdit();
  // Marks the cached outline stale, so that the bounds used for the style come from the shape's
  // present settings.
  shape.outlineValid = false;
  const pathlib::PathStyle style = FitStyleToBounds(shapeStyle, pathlib::PathRect(shape.Outline()));
  const uint32_t id = drawing.AddShape(drawing.rootId, std::move(shape), style);
  EndEdit();
  lastCreatedId_ = id;
  SelectOnly(id);
  return id;
}

uint32_t CanvasController::CreateImage(pathlib::ImageObject image) {
  BeginEdit();
  const uint32_t id = drawing.AddImage(drawing.rootId, std::move(image));
  EndEdit();
  SelectOnly(id);
  return id;
}

uint32_t CanvasController::CreateTextBox(const std::u32string& text, double x, double y, double size, double width,
                                         double angle) {
  pathlib::TextBox box = pathlib::InitTextBox();
  textlib::TextStyle style = characterStyle;
  style.size = size;
  box.text.InsertAtCaret(text, style);
  // The first insertion is dropped from the text's change list, so a new box starts with that list
  // empty.
  box.text.changes.clear();
  box.left = x;
  box.top = y;
  // A positive width selects boxMode 0, for which the text overlay draws a frame with handles; a
  // width of 0 selects boxMode 1, which gets no frame.
  if (width > 0) {
    box.width = width;
    box.boxMode = 0;
  } else {
    box.boxMode = 1;
  }
  box.style = textStyle;
  if (angle != 0) box.transform = AffineMatrix2D::Rotation({x, y}, angle);
  BeginEdit();
  // The outline is laid out before its bounds are read, since the style is fitted to them.
  box.EnsureLayout();
  box.style = FitStyleToBounds(box.style, pathlib::PathRect(box.outline));
  const uint32_t id = drawing.AddTextBox(drawing.rootId, std::move(box));
  EndEdit();
  lastCreatedId_ = id;
  SelectOnly(id);
  return id;
}

}  // namespace pictureeditor
