// The controller's Fill and Transparency modes: presses on gradient handles,
// on a gradient's axis, on a selected object or on empty canvas start the
// paint editor's drags; a press on an unselected object selects it. Each edit is one undo step of the
// controller's history.
#include "pictureeditor/CanvasController.h"

namespace pictureeditor {

std::vector<pathlib::PathStyle> CanvasController::PaintTargetStyles() const {
  std::vector<pathlib::PathStyle> out;
  for (const pathlib::PaintTarget& t : paintEditor_->CollectTargets()) out.push_back(t.EffectiveStyle(drawing));
  return out;
}

bool CanvasController::EditPaint(const std::function<bool(pathlib::PaintManipulator&)>& edit) {
  if (!paintEditor_ || paintDrag_) return false;
  CloseTypingGroup();
  // An edit that leaves every target's style as it was records no step.
  const std::vector<pathlib::PathStyle> before = PaintTargetStyles();
  BeginEdit();
  const bool changed = edit(*paintEditor_) && PaintTargetStyles() != before;
  if (changed && history.depth > 0) {
    EndEdit();
  } else {
    AbandonEdit();
  }
  NotifyChanged();
  return changed;
}

bool CanvasController::EditPaintLive(const std::function<bool(pathlib::PaintManipulator&)>& edit, bool live) {
  if (!paintEditor_ || paintDrag_) return false;
  if (!paintLive_) {
    if (!live) return EditPaint(edit);
    CloseTypingGroup();
    paintLiveBefore_ = PaintTargetStyles();
    BeginEdit();
    paintLive_ = true;
  }
  const bool done = edit(*paintEditor_);
  if (!live) EndPaintLive();
  NotifyChanged();
  return done;
}

void CanvasController::EndPaintLive() {
  if (!paintLive_) return;
  paintLive_ = false;
  if (paintEditor_) paintEditor_->Finish(false);
  if (paintEditor_ && PaintTargetStyles() != paintLiveBefore_) {
    EndEdit();
  } else {
    AbandonEdit();
  }
  paintLiveBefore_.clear();
}

void CanvasController::PaintPress(Point p, PointerModifiers m) {
  CloseTypingGroup();
  if (!paintEditor_) RebuildEditors();
  pathlib::PaintManipulator* paint = paintEditor_.get();
  if (!paint) return;
  std::optional<pathlib::PaintHandle> hit = paint->HitTestHandle(p, pick.handlePick);
  std::optional<pathlib::PaintTarget> whole;
  bool placing = false;
  if (hit) {
    paint->SelectHandle(hit->ref, m.shift);
  } else if (auto axis = paint->HitTestAxis(p, pick.objectPick)) {
    whole = axis;
  } else {
    const uint32_t at = HitTestObjectAt(p);
    if (at != 0 && !drawing.GetNode(at).selected) {
      if (m.shift) {
        SelectIds({at}, true);
      } else {
        SelectOnly(at);
      }
      pointerDown_ = false;
      return;
    }
    // On empty canvas or a selected object, a drag lays a new paint along
    // itself on every selected object.
    if (paint->CollectTargets().empty()) {
      pointerDown_ = false;
      return;
    }
    paint->dragThreshold = pick.dragThreshold;
    placing = true;
  }
  BeginEdit();
  editOpen_ = true;
  paint->BeginDrag(p, hit, whole, std::nullopt);
  paint->createOnAll = placing;
  paintDrag_ = true;
  NotifyChanged();
}

}  // namespace pictureeditor
