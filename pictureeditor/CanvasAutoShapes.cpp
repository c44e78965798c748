// The controller's auto-shape edits: placing a shape, showing and hiding its
// script handles, its chosen segment, and the in-place label texts.
#include <utility>

#include "pictureeditor/AutoShapePlacement.h"
#include "pictureeditor/CanvasController.h"

namespace pictureeditor {

// Only the insertion sits between BeginEdit and EndEdit; selecting the shape and showing its
// handles are not part of the edit. The handle flag is set before RebuildEditors so that the
// rebuild runs with it on.
uint32_t CanvasController::CreateAutoShape(pathlib::AutoShape shape) {
  CloseTypingGroup();
  BeginEdit();
  const uint32_t id = drawing.AddAutoShape(drawing.rootId, std::move(shape));
  EndEdit();
  lastCreatedId_ = id;
  SelectOnly(id);
  autoShapeHandlesWanted_ = true;
  RebuildEditors();
  NotifyChanged();
  return id;
}

void CanvasController::PickAutoShapeSegment(uint32_t id, Point p) {
  auto* shape = std::get_if<pathlib::AutoShape>(&drawing.GetNode(id).payload);
  if (!shape) return;
  const std::optional<Point> local = pathlib::AutoShapeHandles::WorldToShape(drawing, id, *shape, p);
  // A point that cannot be mapped into the shape gives the empty name, which stands for the whole
  // shape.
  const std::u16string segment = local ? shape->SegmentAt(*local, pick.objectPick) : std::u16string();
  if (segment == shape->activeSegment) return;
  shape->activeSegment = segment;
  // The shape's own style follows the chosen segment because ApplyStyleEditToAutoShape compares an
  // edit against it; a segment without a path borrows the first path's style.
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
  // With no active segment, later style edits reach every segment again. Nothing is notified here;
  // ToggleAutoShapeHandles does that after its rebuild.
  shape->activeSegment.clear();
  if (!shape->paths.empty()) shape->style = shape->paths.front().style;
}

void CanvasController::ToggleAutoShapeHandles(uint32_t id) {
  const pathlib::Node* node = drawing.FindNode(id);
  if (!node || !std::holds_alternative<pathlib::AutoShape>(node->payload)) return;
  if (id != primaryId || !node->selected) SelectOnly(id);
  // Read after SelectOnly, so the toggle flips the value that holds once the shape is selected.
  // Hiding the handles also drops the chosen segment.
  const bool wasWanted = autoShapeHandlesWanted_;
  autoShapeHandlesWanted_ = !wasWanted;
  if (wasWanted) ForgetAutoShapeSegment(id);
  RebuildEditors();
  RelayoutTexts();
  NotifyChanged();
}

// Reading clears the message, so each error is handed out once.
std::u16string CanvasController::TakeAutoShapeError() { return std::exchange(autoShapeError_, std::u16string()); }

bool CanvasController::ApplyLabelText(uint32_t id, const std::u16string& name, const std::u16string& text) {
  pathlib::Node* node = drawing.FindNode(id);
  if (!node) return false;
  auto* shape = std::get_if<pathlib::AutoShape>(&node->payload);
  if (!shape) return false;
  const auto existing = shape->editedTexts.find(name);
  if (existing != shape->editedTexts.end()) {
    // Unchanged text returns before BeginEdit, so it opens no edit. A user's text is compared
    // first; the program's own text counts only while no user's text is stored.
    if (existing->second == text) return false;
  } else {
    for (const pathlib::AutoShapeText& item : shape->texts) {
      if (item.name == name && item.text == text) return false;
    }
  }
  CloseTypingGroup();
  BeginEdit();
  // Looked up again after BeginEdit, so the write goes to the node the drawing holds now and not
  // through an earlier pointer.
  shape = std::get_if<pathlib::AutoShape>(&drawing.GetNode(id).payload);
  // Empty text removes the user's entry, which lets the program's text show again.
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
