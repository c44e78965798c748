// A strip button's label as painted in the button's present state: under the
// pointer its fill lightens and pressed it darkens, each only as far as the
// label still reads at kBodyTextContrast.
#pragma once

#include "ui/ButtonStrip.h"

namespace ui {

// The label and what lies behind it, as ButtonStripRenderer::LabelColors at
// rest; a label that stands on the strip itself keeps the strip behind it
// whatever the state.
ButtonStripRenderer::TextOnBack StripLabelColorsNow(const ButtonStripRenderer& strip, const StripButton& button);

}  // namespace ui
