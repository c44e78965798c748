/*
 * Stacks a form's fields in one column with OK and Cancel at the right below them, and works out
 * which option a selector or drop-down starts on and steps to. Both public layouts share one
 * stacking pass and differ in the note heights they hand it. The fitted one repeats the pass,
 * first with the rows asked for, then with needed heights at growing widths, and finally with
 * scrolling rows above fixed buttons.
 */
#include "ui/FormLayout.h"

#include <algorithm>

namespace ui {

namespace {

// The layout with each note `noteHeight(field, inner width)` high.
FormLayout LayOut(const std::vector<UXInputField>& fields, const FormMetrics& m,
                  const std::function<int(const UXInputField&, int)>& noteHeight) {
  FormLayout layout;
  const int inner = m.clientWidth - 2 * m.margin;
  const int R = m.rowHeight;
  int y = m.margin;
  for (const UXInputField& field : fields) {
    FormRowLayout row;
    const bool known = field.kind >= kFieldInfo && field.kind <= kFieldDropDown;
    // Check boxes get no caption and notes only when they have a label; the other known kinds get
    // one even if it is blank.
    const bool caption = known && field.kind != kFieldCheckbox && (field.kind != kFieldInfo || !field.label.empty());
    if (caption) {
      row.caption = {m.margin, y, m.margin + inner, y + R};
      y += R + m.captionGap;
    }
    int height = R;
    if (field.kind == kFieldInfo) height = noteHeight(field, inner);
    if (field.kind == kFieldMultiLine) height = std::max(2 * R, field.rows * R);
    if (known) {
      row.control = {m.margin, y, m.margin + inner, y + height};
      y += height + m.rowGap;
    }
    // Unknown kinds add an empty row, so rows[i] still belongs to fields[i].
    layout.rows.push_back(row);
  }
  layout.clientWidth = m.clientWidth;
  // y already includes the last row gap, which separates the rows from the buttons. One text field
  // with the default metrics gives 12 + 36 + 40 = 88 and a client height of 132.
  layout.rowsHeight = layout.rowsBandHeight = y;
  layout.clientHeight = y + m.buttonHeight + m.margin;
  const int cancelX = m.clientWidth - m.margin - m.buttonWidth;
  const int okX = cancelX - m.rowGap - m.buttonWidth;
  layout.cancel = {cancelX, y, cancelX + m.buttonWidth, y + m.buttonHeight};
  layout.ok = {okX, y, okX + m.buttonWidth, y + m.buttonHeight};
  return layout;
}

}  // namespace

FormLayout ComputeFormLayout(const std::vector<UXInputField>& fields, const FormMetrics& m) {
  return LayOut(fields, m, [&m](const UXInputField& field, int) { return std::max(m.rowHeight, field.rows * m.rowHeight); });
}

FormLayout FitFormLayout(const std::vector<UXInputField>& fields, const FormMetrics& m, const NoteHeight& noteHeight,
                         int maxWidth, int maxHeight, int scrollBarWidth) {
  const int R = m.rowHeight;
  const auto need = [&](const UXInputField& field, int inner) { return noteHeight ? noteHeight(field, inner) : 0; };
  FormLayout layout = LayOut(fields, m, [&](const UXInputField& field, int inner) {
    return std::max({R, field.rows * R, need(field, inner)});
  });
  if (maxHeight <= 0 || layout.clientHeight <= maxHeight) return layout;

  // Never narrower than the form starts: from 520, a maxWidth of 700 gives 700, one of 400 gives
  // 520, and no limit gives 1040.
  const int widest = std::max(m.clientWidth, std::min(2 * m.clientWidth, maxWidth > 0 ? maxWidth : 2 * m.clientWidth));
  const int step = std::max(1, m.clientWidth / 13);
  FormMetrics wider = m;
  // The first round keeps the width and only drops the asked-for rows. From 520 the step is 40,
  // and the min lands exactly on `widest`, which ends the loop.
  for (int width = m.clientWidth;; width = std::min(widest, width + step)) {
    wider.clientWidth = width;
    layout = LayOut(fields, wider, [&](const UXInputField& field, int inner) { return std::max(R, need(field, inner)); });
    if (layout.clientHeight <= maxHeight || width == widest) break;
  }
  if (layout.clientHeight <= maxHeight) return layout;

  // The rows scroll, narrower by the bar; OK and Cancel stay at the bottom.
  FormMetrics rows = wider;
  // The lower bound leaves the controls at least one pixel of width.
  rows.clientWidth = std::max(2 * m.margin + 1, wider.clientWidth - scrollBarWidth);
  FormLayout scrolled =
      LayOut(fields, rows, [&](const UXInputField& field, int inner) { return std::max(R, need(field, inner)); });
  // With maxHeight 600 and the default metrics the buttons start at 556 and the band ends at 548.
  // rowsHeight keeps the full height for scrolling.
  const int buttonsTop = maxHeight - m.margin - m.buttonHeight;
  scrolled.clientWidth = layout.clientWidth;
  scrolled.rowsBandHeight = std::max(0, buttonsTop - m.rowGap);
  scrolled.clientHeight = maxHeight;
  scrolled.ok = {layout.ok.left, buttonsTop, layout.ok.right, buttonsTop + m.buttonHeight};
  scrolled.cancel = {layout.cancel.left, buttonsTop, layout.cancel.right, buttonsTop + m.buttonHeight};
  return scrolled;
}

std::vector<std::u16string> FieldOptions(const UXInputField& field) {
  if (field.options.empty()) return {field.value};
  return field.options;
}

int SelectorStartIndex(const std::vector<std::u16string>& options, const std::u16string& value) {
  const auto it = std::find(options.begin(), options.end(), value);
  return it == options.end() ? 0 : static_cast<int>(it - options.begin());
}

int DropDownStartIndex(const std::vector<std::u16string>& options, const std::u16string& value) {
  const auto it = std::find(options.rbegin(), options.rend(), value);
  // The distance to rend is the match's position counted from 1: for A, B, A and value A it is 3,
  // giving index 2.
  return it == options.rend() ? 0 : static_cast<int>(options.rend() - it) - 1;
}

// A step past either end lands on the opposite end, not on a remainder: index 4 of 5 with step 3
// gives 0.
int StepSelector(int index, int step, int count) {
  if (count <= 0) return index;
  index += step;
  if (index < 0) return count - 1;
  if (index >= count) return 0;
  return index;
}

}  // namespace ui
