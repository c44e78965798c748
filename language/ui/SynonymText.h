// The synonym windows' fonts ("Segoe UI" through the kit's font aliases) for
// measuring with the control kit's text measurer and for drawing, and the
// synonym layouts' text measurer over them.
#pragma once

#include <cairo.h>

#include <string_view>

#include "language/SynonymPopupLayout.h"
#include "ui/Color.h"
#include "ui/TextMeasurer.h"

namespace language::ui {

// The kit's font for a synonym font at `zoom`; pixel heights at 96 dpi
// times `scale`.
::ui::FontSpec SynonymFontSpec(SynonymFont font, int zoom, float scale);

class KitSynonymMeasurer final : public SynonymTextMeasurer {
 public:
  explicit KitSynonymMeasurer(float scale) : scale_(scale) {}
  double TextWidth(SynonymFont font, double points, std::string_view text) const override;
  double WrappedHeight(SynonymFont font, double points, std::string_view text, double width) const override;

 private:
  float scale_;
};

// Draws UTF-8 `text` with its top-left corner at (x, y), wrapped inside a
// box `wrapWidth` wide and `wrapHeight` high when `wrapWidth` is set.
void DrawSynonymText(cairo_t* cr, SynonymFont font, int zoom, float scale, std::string_view text, double x, double y,
                     ::ui::ColorRef color, int wrapWidth = 0, int wrapHeight = 4000);
// The top of a line of `font` centred in a box at `top`, `height` high: the
// middle between the baseline and a point 0.7 em above it sits at the box's
// middle.
int CenteredTextTop(const ::ui::FontSpec& font, int top, int height);
// Traces a rectangle with corners of radius `r` (at most half a side).
void RoundedRectPath(cairo_t* cr, double x, double y, double w, double h, double r);
void FillRoundedRect(cairo_t* cr, double x, double y, double width, double height, double radius, ::ui::ColorRef fill);
void StrokeRoundedRect(cairo_t* cr, double x, double y, double width, double height, double radius,
                       ::ui::ColorRef color, double lineWidth = 1.0);

}  // namespace language::ui
