// The controller's auto-shape edits: placing a shape, the handle gestures run
// by the auto-shape runtime, and the in-place label texts.
#include "pictureeditor/AutoShapePlacement.h"
#include "pictureeditor/CanvasController.h"

namespace pictureeditor {

uint32_t CanvasController::PlaceAutoShape(pathlib::AutoShape shape) {
  CloseTypingGroup();
  BeginEdit();
  const uint32_t id = drawing.AddAutoShape(drawing.rootId, std::move(shape));
  EndEdit();
  lastCreatedId_ = id;
  SelectOnly(id);
  NotifyChanged();
  return id;
}

void CanvasController::PickAutoShapeSegment(uint32_t id, Point p) {
  auto* shape = std::get_if<pathlib::AutoShape>(&drawing.GetNode(id).payload);
  if (!shape) return;
  const std::optional<Point> local = pathlib::AutoShapeHandles::WorldToShape(drawing, id, *shape, p);
  const std::u16string segment = local ? shape->SegmentAt(*local, pick.objectPick) : std::u16string();
  if (segment == shape->activeSegment) return;
  shape->activeSegment = segment;
  if (const pathlib::AutoShapePath* path = shape->FindPath(segment)) {
    shape->style = path->style;
  } else if (!shape->paths.empty()) {
    shape->style = shape->paths.front().style;
  }
  NotifyChanged();
}

void CanvasController::ForgetAutoShapeSegment(uint32_t id) {
  pathlib::Node* node = drawing.FindNode(id);
  auto* shape = node ? std::get_if<pathlib::AutoShape>(&node->payload) : nullptr;
  if (!shape || shape->activeSegment.empty()) return;
  shape->activeSegment.clear();
  if (!shape->paths.empty()) shape->style = shape->paths.front().style;
}

uint32_t CanvasController::SelectedAutoShape() const {
  const pathlib::Node* node = drawing.FindNode(primaryId);
  if (!node || !std::holds_alternative<pathlib::AutoShape>(node->payload)) return 0;
  const std::vector<uint32_t> selected = SelectedLeaves();
  return selected.size() == 1 && selected.front() == primaryId ? primaryId : 0;
}

bool CanvasController::BeginAutoShapeHandleDrag(Point p, double tolerance, double threshold) {
  const uint32_t id = SelectedAutoShape();
  if (id == 0 || autoShapeHandles_) return false;
  auto handles = std::make_unique<pathlib::AutoShapeHandles>(drawing, id);
  const int64_t index = handles->HitTest(p, tolerance);
  if (index < 0) return false;
  CloseTypingGroup();
  BeginEdit();
  if (!handles->Press(index, p, threshold)) {
    AbandonEdit();
    return false;
  }
  autoShapeHandles_ = std::move(handles);
  pointerDown_ = true;
  lastPointer_ = p;
  return true;
}

void CanvasController::DragAutoShapeHandle(Point p) {
  if (!autoShapeHandles_) return;
  autoShapeHandles_->DragTo(p);
  lastPointer_ = p;
  NotifyChanged();
}

std::u16string CanvasController::FinishAutoShapeHandleDrag() {
  if (!autoShapeHandles_) return {};
  std::unique_ptr<pathlib::AutoShapeHandles> handles = std::move(autoShapeHandles_);
  handles->Release();
  pointerDown_ = false;
  if (handles->changed) {
    EndEdit();
  } else {
    AbandonEdit();
  }
  RelayoutTexts();
  NotifyChanged();
  return handles->errorText;
}

bool CanvasController::ApplyLabelText(uint32_t id, const std::u16string& name, const std::u16string& text) {
  pathlib::Node* node = drawing.FindNode(id);
  if (!node) return false;
  auto* shape = std::get_if<pathlib::AutoShape>(&node->payload);
  if (!shape) return false;
  const auto existing = shape->editedTexts.find(name);
  if (existing != shape->editedTexts.end()) {
    if (existing->second == text) return false;
  } else {
    for (const pathlib::AutoShapeText& item : shape->texts) {
      if (item.name == name && item.text == text) return false;
    }
  }
  CloseTypingGroup();
  BeginEdit();
  shape = std::get_if<pathlib::AutoShape>(&drawing.GetNode(id).payload);
  if (text.empty()) {
    shape->editedTexts.erase(name);
  } else {
    shape->editedTexts[name] = text;
  }
  RegenerateAutoShape(*shape);
  EndEdit();
  RelayoutTexts();
  NotifyChanged();
  return true;
}

}  // namespace pictureeditor
