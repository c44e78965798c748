// The two editor indicators that mark quote problems: certain ones in the
// theme's amber tint, uncertain ones in its blue tint.
#pragma once

#include <cstdint>

#include "ui/Theme.h"

class wxStyledTextCtrl;

namespace language::ui {

constexpr int kCertainQuoteIndicator = 11;
constexpr int kUncertainQuoteIndicator = 12;

// Gives both indicators their look and the palette's colours; nothing for
// an editor without a window yet.
void ApplyQuoteIndicatorColours(wxStyledTextCtrl& editor, const ::ui::ThemePalette& palette);
// Marks UTF-8 bytes `start` to `end` with the indicator of `certainty`.
void MarkQuoteProblem(wxStyledTextCtrl& editor, int start, int end, uint8_t certainty);
void ClearQuoteIndicators(wxStyledTextCtrl& editor);

}  // namespace language::ui
