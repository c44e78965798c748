#include "ui/FormLayout.h"

#include <algorithm>

namespace ui {

FormLayout ComputeFormLayout(const std::vector<UXInputField>& fields, const FormMetrics& m) {
  FormLayout layout;
  const int inner = m.clientWidth - 2 * m.margin;
  const int R = m.rowHeight;
  int y = m.margin;
  for (const UXInputField& field : fields) {
    FormRowLayout row;
    const bool known = field.kind >= kFieldInfo && field.kind <= kFieldDropDown;
    const bool caption = known && field.kind != kFieldCheckbox && (field.kind != kFieldInfo || !field.label.empty());
    if (caption) {
      row.caption = {m.margin, y, m.margin + inner, y + R};
      y += R + m.captionGap;
    }
    int height = R;
    if (field.kind == kFieldInfo) height = std::max(R, field.rows * R);
    if (field.kind == kFieldMultiLine) height = std::max(2 * R, field.rows * R);
    if (known) {
      row.control = {m.margin, y, m.margin + inner, y + height};
      y += height + m.rowGap;
    }
    layout.rows.push_back(row);
  }
  layout.clientHeight = y + m.buttonHeight + m.margin;
  const int cancelX = m.clientWidth - m.margin - m.buttonWidth;
  const int okX = cancelX - m.rowGap - m.buttonWidth;
  layout.cancel = {cancelX, y, cancelX + m.buttonWidth, y + m.buttonHeight};
  layout.ok = {okX, y, okX + m.buttonWidth, y + m.buttonHeight};
  return layout;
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
  return it == options.rend() ? 0 : static_cast<int>(options.rend() - it) - 1;
}

int StepSelector(int index, int step, int count) {
  if (count <= 0) return index;
  index += step;
  if (index < 0) return count - 1;
  if (index >= count) return 0;
  return index;
}

}  // namespace ui
