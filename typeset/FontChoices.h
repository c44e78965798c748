// The lists the publish dialog's three typeface pickers show: special entries
// for the current family, then "Recommended" and "Book Fonts" sections of
// shipped families.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "typeset/ShippedFonts.h"

namespace typeset {

struct FontChoice {
  uint8_t kind = 0;  // 0 a choosable entry, 1 a section heading
  std::u16string label;
  std::u16string value;  // stored in the house style when chosen; empty for a heading
  bool selected = false;
};

enum FontPicker : int { kBodyFontPicker = 0, kTitleFontPicker = 1, kHeadingFontPicker = 2 };

// Which shipped rows may be listed (the dialog passes IsAvailable). An empty
// filter throws std::bad_function_call.
using FontRowFilter = std::function<bool(const ShippedFontEntry&)>;

// The picker's rows in display order. `current` is the family stored for the
// picker's role: empty means the body family (title, heading) or "Georgia"
// (body); "=title" means the title family (heading).
std::vector<FontChoice> BuildFontChoiceList(int picker, const std::u16string& current,
                                            const std::vector<ShippedFontEntry>& table, const FontRowFilter& filter);

}  // namespace typeset
