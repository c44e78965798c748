// Editing a text box in place: the caret from a pointer position, Shift
// extension, vertical moves at a kept goal column, typing in the style at
// the caret with a pending style for the next character, and copying the
// selection. The editor names its box by id and finds it at every call;
// when the box is gone every operation does nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "drawing/Document.h"
#include "pictureeditor/CanvasTypes.h"

namespace pictureeditor {

class InlineTextEditor {
 public:
  InlineTextEditor(pathlib::Document& drawing, uint32_t textBoxId, textlib::TextStyle typingStyle)
      : drawing_(&drawing), textBoxId_(textBoxId), typingStyle_(typingStyle) {}

  uint32_t TextBoxId() const { return textBoxId_; }
  // The edited box, or null when it is gone or no text box.
  pathlib::TextBox* Box() const;

  // The caret stop nearest to a canvas point (the box and its ancestors
  // have identity node transforms, so canvas units are its node's space).
  uint64_t CaretIndexAt(Point p) const;
  void ClickAt(Point p, bool extend);
  bool DragSelects() const { return dragSelects_; }
  void EndCaretPlacement() { dragSelects_ = false; }

  textlib::TextStyle StyleAtCaret() const;
  void ApplyStyleAtCaret(const std::function<void(textlib::TextStyle&)>& edit);
  void InsertChar(char32_t c);
  // Empties the text's change log (undo keeps whole drawings), marks the
  // layout stale and forgets the goal column.
  void AfterEdit();
  std::optional<textlib::RichTextFragment> CopySelection() const;
  void MoveLineUp(bool extend) { MoveLine(false, extend); }
  void MoveLineDown(bool extend) { MoveLine(true, extend); }
  // After a caret move of the controller's own.
  void AfterCaretMove();
  void DropPendingStyle() { pendingValid_ = false; }
  void ForgetGoal() { goalValid_ = false; }

 private:
  void MoveLine(bool down, bool extend);
  uint64_t WalkBackToStop(const textlib::RichText& text, uint64_t i) const;

  pathlib::Document* drawing_;
  uint32_t textBoxId_;
  textlib::TextStyle typingStyle_;
  bool dragSelects_ = false;
  double goalX_ = 0;
  bool goalValid_ = false;
  textlib::TextStyle pendingStyle_;
  bool pendingValid_ = false;
};

}  // namespace pictureeditor
