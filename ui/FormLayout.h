// The form dialog's fields and the arithmetic of its layout, selectors and
// drop-downs, free of windows so tests can run it directly.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "ui/Geometry.h"

namespace ui {

enum UXFieldKind : int {
  kFieldInfo = 0,
  kFieldText = 1,
  kFieldMultiLine = 2,
  kFieldSelector = 3,
  kFieldCheckbox = 4,
  kFieldDropDown = 5,
};

// One field of a form: what the caller describes, and after OK what the
// user entered.
struct UXInputField {
  int kind = kFieldInfo;
  std::u16string id;
  std::u16string label;
  std::u16string value;
  std::vector<std::u16string> options{};
  int rows = 1;
  bool checked = false;
};

// Pixel metrics of the form (already scaled).
struct FormMetrics {
  int margin = 12;
  int rowGap = 8;
  int captionGap = 4;
  int buttonHeight = 32;
  int buttonWidth = 80;
  int rowHeight = 32;
  int clientWidth = 520;
};

// Where one field's controls go.
struct FormRowLayout {
  Rect caption;  // empty without a caption
  Rect control;  // the edit, check box, drop-down or the selector's whole line; empty for unknown kinds
};

struct FormLayout {
  std::vector<FormRowLayout> rows;  // in the rows' own coordinates (those of the client area unless they scroll)
  int clientWidth = 0;
  int clientHeight = 0;
  Rect ok;
  Rect cancel;
  // The band above OK and Cancel that shows the rows (the client area's top
  // part), and the height of all rows; taller rows than band scroll in it.
  int rowsBandHeight = 0;
  int rowsHeight = 0;
  bool Scrolls() const { return rowsHeight > rowsBandHeight; }
};

// The form as the caller describes it: notes `rows` rows high.
FormLayout ComputeFormLayout(const std::vector<UXInputField>& fields, const FormMetrics& m);

// The pixel height a note's box needs to show all of `field.value` when the
// box is `boxWidth` pixels wide.
using NoteHeight = std::function<int(const UXInputField& field, int boxWidth)>;

// The form fitted to a screen area of `maxWidth` by `maxHeight` client pixels
// (0: no limit): every note as tall as its text needs, and never lower than
// the rows its caller asked for while the form fits. A form too tall for the
// area drops those rows, then grows wider (to at most twice its width) so its
// notes take fewer lines; when even that is too tall, its rows scroll in a
// band above OK and Cancel, beside a scroll bar `scrollBarWidth` wide.
FormLayout FitFormLayout(const std::vector<UXInputField>& fields, const FormMetrics& m, const NoteHeight& noteHeight,
                         int maxWidth, int maxHeight, int scrollBarWidth);

// The options a selector or drop-down offers: the field's, or its value alone.
std::vector<std::u16string> FieldOptions(const UXInputField& field);
// A selector starts at the first option equal to the value, a drop-down at
// the last; 0 when none is.
int SelectorStartIndex(const std::vector<std::u16string>& options, const std::u16string& value);
int DropDownStartIndex(const std::vector<std::u16string>& options, const std::u16string& value);
// One step of a selector, wrapping at both ends.
int StepSelector(int index, int step, int count);

}  // namespace ui
