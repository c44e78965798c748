// Single-line and wrapped text drawn with Pango into a Cairo context, in the
// fonts the text measurer measures.
#pragma once

#include <cairo.h>

#include <string_view>

#include "ui/Color.h"
#include "ui/Geometry.h"
#include "ui/TextMeasurer.h"

namespace ui {

// Flags of DrawTextInRect; left-aligned, top, single line unless set.
enum TextFlags : unsigned {
  kTextCenter = 1u << 0,
  kTextRight = 1u << 1,
  kTextVCenter = 1u << 2,
  kTextEndEllipsis = 1u << 3,
  kTextWrap = 1u << 4,  // word-wrapped over several lines; with kTextEndEllipsis
                        // the last line that fits ends with an ellipsis
  kTextWholeLines = 1u << 5,  // with kTextWrap: a line that fits only partly
                              // in the rectangle is not drawn
};

// Height in pixels of `text` word-wrapped to `width` pixels, as
// DrawTextInRect with kTextWrap lays it out. UI thread only.
int WrappedTextHeight(const FontSpec& font, std::u16string_view text, int width);

// Draws `text` clipped to `rect` with a transparent background.
void DrawTextInRect(cairo_t* cr, const FontSpec& font, std::u16string_view text, const Rect& rect, ColorRef color,
                    unsigned flags);

}  // namespace ui
