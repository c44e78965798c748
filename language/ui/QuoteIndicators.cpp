// Quote indicators of the editors.
#include "language/ui/QuoteIndicators.h"

#include <wx/stc/stc.h>

#include "language/QuoteMarks.h"
#include "ui/WxBridge.h"

namespace language::ui {

// Styles two Scintilla indicators as translucent boxes behind the text, and fills or clears them
// over byte ranges. Look and marks are separate, so new theme colours need no new marking.
void ApplyQuoteIndicatorColours(wxStyledTextCtrl& editor, const ::ui::ThemePalette& palette) {
  if (!editor.GetHandle()) return;
  for (const auto& [indicator, colour] :
       {std::pair{kCertainQuoteIndicator, palette.AmberTint}, std::pair{kUncertainQuoteIndicator, palette.BlueTint}}) {
    editor.IndicatorSetStyle(indicator, wxSTC_INDIC_ROUNDBOX);
    editor.IndicatorSetUnder(indicator, true);
    editor.IndicatorSetAlpha(indicator, 170);
    editor.IndicatorSetOutlineAlpha(indicator, 230);
    editor.IndicatorSetForeground(indicator, ::ui::ToWxColour(colour));
  }
}

void MarkQuoteProblem(wxStyledTextCtrl& editor, int start, int end, uint8_t certainty) {
  editor.SetIndicatorCurrent(certainty == kQuoteUncertain ? kUncertainQuoteIndicator : kCertainQuoteIndicator);
  editor.IndicatorFillRange(start, end - start);
}

void ClearQuoteIndicators(wxStyledTextCtrl& editor) {
  for (const int indicator : {kCertainQuoteIndicator, kUncertainQuoteIndicator}) {
    // Scintilla clears whichever indicator is current, so each of the two is selected before its
    // range is cleared; marks of other indicators, such as spelling squiggles, stay.
    editor.SetIndicatorCurrent(indicator);
    editor.IndicatorClearRange(0, editor.GetLength());
  }
}

}  // namespace language::ui
