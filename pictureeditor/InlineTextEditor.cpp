// The in-place text editor of the canvas.
#include "pictureeditor/InlineTextEditor.h"

#include <algorithm>

namespace pictureeditor {

// Places the caret, extends the selection and types in one text box of the drawing. The box is
// looked up through Box() at each operation, so no pointer to it outlives a call. Two things carry
// over between calls: a pending style, which overrides the style at the caret until the caret is
// moved, and a goal column, which lasts through a run of vertical moves. Edits and caret moves
// clear outlineValid, and code that reads the layout calls EnsureLayout first.
pathlib::TextBox* InlineTextEditor::Box() const {
  pathlib::Node* node = drawing_->FindNode(textBoxId_);
  if (!node || node->Kind() != pathlib::kTextBox) return nullptr;
  return &std::get<pathlib::TextBox>(node->payload);
}

uint64_t InlineTextEditor::WalkBackToStop(const textlib::RichText& text, uint64_t i) const {
  // The count starts at i and falls with it, so the walk ends at 0 at the latest.
  for (uint64_t steps = i; steps > 0 && !text.IsCaretStop(i); --steps) --i;
  return i;
}

uint64_t InlineTextEditor::CaretIndexAt(Point p) const {
  pathlib::TextBox* box = Box();
  if (!box) return 0;
  // The cage is undone before the transform, the reverse of the order in which they apply to the
  // box.
  Point local = box->transform.Inverse().Map(box->cage ? box->cage->InverseMap(p) : p);
  box->EnsureLayout();
  if (box->textPath) {
    const pathlib::NearestPointResult nearest = box->textPath->NearestPoint(local, 1);
    if (nearest.found) {
      // For text on a path, the length along the path serves as x in the straight layout, and the
      // first line's baseline as y, so the lookup below falls on that line.
      local.x = nearest.length + box->left;
      local.y = box->layout.lines.empty() ? box->top : box->layout.lines.front().baseline;
    }
  }
  const uint64_t i = std::min(box->layout.CaretIndexAt(local.x, local.y), box->text.Count());
  return WalkBackToStop(box->text, i);
}

void InlineTextEditor::ClickAt(Point p, bool extend) {
  pathlib::TextBox* box = Box();
  if (!box) return;
  const uint64_t i = CaretIndexAt(p);
  textlib::RichText& text = box->text;
  if (!extend) text.SetCaret(i);
  const uint64_t n = text.Count();
  // When extending, the anchor stays where it was, cut to the text's length.
  text.anchor = std::min(n, text.anchor);
  text.focus = text.caret = std::min(n, i);
  dragSelects_ = !extend;
  box->outlineValid = false;
  pendingValid_ = goalValid_ = false;
}

textlib::TextStyle InlineTextEditor::StyleAtCaret() const {
  if (pendingValid_) return pendingStyle_;
  const pathlib::TextBox* box = Box();
  if (box && !box->text.elements.empty()) {
    const uint64_t n = box->text.Count();
    // The style comes from the element before the caret: caret 5 reads element 4. Caret 0 has none
    // before it and reads element 0.
    const uint64_t i = box->text.caret == 0 ? 0 : std::min(n - 1, box->text.caret - 1);
    return box->text.elements[i].style;
  }
  return typingStyle_;
}

void InlineTextEditor::ApplyStyleAtCaret(const std::function<void(textlib::TextStyle&)>& edit) {
  // Starting from any style already pending lets successive changes add up, such as bold and then
  // italic.
  textlib::TextStyle s = StyleAtCaret();
  edit(s);
  pendingStyle_ = s;
  pendingValid_ = true;
}

void InlineTextEditor::InsertChar(char32_t c) {
  pathlib::TextBox* box = Box();
  if (!box) return;
  box->text.InsertCharAtCaret(c, StyleAtCaret());
  // AfterEdit leaves the pending style in place, so the characters typed next use it too.
  AfterEdit();
}

void InlineTextEditor::AfterEdit() {
  pathlib::TextBox* box = Box();
  if (!box) return;
  box->text.changes.clear();
  box->outlineValid = false;
  goalValid_ = false;
}

void InlineTextEditor::AfterCaretMove() {
  if (pathlib::TextBox* box = Box()) box->outlineValid = false;
  pendingValid_ = goalValid_ = false;
}

std::optional<textlib::RichTextFragment> InlineTextEditor::CopySelection() const {
  const pathlib::TextBox* box = Box();
  if (!box || box->text.anchor == box->text.focus) return std::nullopt;
  const uint64_t n = box->text.Count();
  // The selection may run backwards, so the ends are put in order here, and both are cut to the
  // text's length.
  const uint64_t a = std::min({box->text.anchor, box->text.focus, n});
  const uint64_t b = std::min(std::max(box->text.anchor, box->text.focus), n);
  return box->text.ExtractFragment(a, b);
}

void InlineTextEditor::MoveLine(bool down, bool extend) {
  pathlib::TextBox* box = Box();
  if (!box) return;
  box->EnsureLayout();
  const auto& lines = box->layout.lines;
  if (lines.empty()) return;
  textlib::RichText& text = box->text;
  size_t current = 0;
  bool found = false;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].start <= text.caret && text.caret <= lines[i].end) {
      current = i;
      found = true;
      if (down) break;  // the first containing line going down, the last going up
    }
  }
  if (!found) current = 0;
  const size_t target = down ? std::min(current + 1, lines.size() - 1) : (current == 0 ? 0 : current - 1);
  // The column is taken at the first vertical move and kept, so passing through a short line does
  // not pull the caret left for good.
  if (!goalValid_) {
    goalX_ = box->layout.caret.x0;
    goalValid_ = true;
  }
  const uint64_t n = text.Count();
  const uint64_t i = WalkBackToStop(text, std::min(box->layout.CaretIndexAt(goalX_, lines[target].baseline), n));
  if (extend) {
    text.anchor = std::min(n, text.anchor);
    text.focus = text.caret = std::min(n, i);
  } else {
    text.SetCaret(i);
  }
  box->outlineValid = false;
  pendingValid_ = false;
}

}  // namespace pictureeditor
