// Text drawn with Pango into a Cairo context leaves the context's path as it
// found it, so the shapes drawn after it start where their callers say.
#include <gtest/gtest.h>

#include "ui/TextPainter.h"

namespace {

std::uint32_t PixelAt(cairo_surface_t* surface, int x, int y) {
  cairo_surface_flush(surface);
  const auto* row = cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface);
  return reinterpret_cast<const std::uint32_t*>(row)[x] & 0xFFFFFFu;
}

// A caption drawn at the left, then a round button outlined at the right,
// as the preset gallery paints its cards and arrows: nothing joins the two.
TEST(TextPainter, TextLeavesNoCurrentPointForTheNextShape) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 300, 100);
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  ui::FontSpec font;
  font.pixelHeight = 14;
  for (unsigned flags : {0u, unsigned(ui::kTextCenter | ui::kTextEndEllipsis), unsigned(ui::kTextWrap)}) {
    ui::DrawTextInRect(cr, font, u"Heritage", {0, 60, 100, 100}, 0x000000, flags);
    EXPECT_FALSE(cairo_has_current_point(cr)) << "flags " << flags;
  }
  cairo_arc(cr, 250, 20, 15, 0, 6.2831853);
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_set_line_width(cr, 2);
  cairo_stroke(cr);
  // The middle of the line from the caption to the arc's start stays white.
  EXPECT_EQ(PixelAt(surface, 132, 40), 0xFFFFFFu);
  EXPECT_NE(PixelAt(surface, 265, 20), 0xFFFFFFu);  // the arc itself is drawn
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}

// Wrapped text in a box two and a half lines high: only whole lines are
// drawn when asked, so no sliver of the third line shows.
TEST(TextPainter, WholeLinesLeaveOutTheLineThatFitsOnlyPartly) {
  ui::FontSpec font;
  font.pixelHeight = 14;
  const std::u16string_view text = u"Hill hill hill hill hill hill hill hill hill hill hill hill hill hill hill";
  const int line = ui::WrappedTextHeight(font, u"Hill", 100);
  ASSERT_GT(ui::WrappedTextHeight(font, text, 100), 3 * line);
  const int boxHeight = 2 * line + line / 2;
  auto inkBelow = [&](unsigned flags, int fromY) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 120, 100);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    ui::DrawTextInRect(cr, font, text, {0, 0, 100, boxHeight}, 0x000000, flags);
    bool ink = false;
    for (int y = fromY; y < boxHeight && !ink; ++y) {
      for (int x = 0; x < 100 && !ink; ++x) ink = PixelAt(surface, x, y) != 0xFFFFFFu;
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    return ink;
  };
  EXPECT_TRUE(inkBelow(ui::kTextWrap, 2 * line));
  EXPECT_FALSE(inkBelow(ui::kTextWrap | ui::kTextWholeLines, 2 * line));
  EXPECT_TRUE(inkBelow(ui::kTextWrap | ui::kTextWholeLines, line));  // the second line is drawn
}

}  // namespace
