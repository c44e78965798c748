// Colour mixes, rectangles and ScreenFont text over Cairo for the painters.
#include "blockview/detail/PaintSupport.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "typeset/CairoPicture.h"

namespace blockview::detail {

// Reduces painting to a few Cairo calls: frames and straight lines become filled strips through
// FillRect, and the text methods work out a position, then pass through Draw to DrawAtBaseline,
// which shapes the text and shows its glyphs with the shared fonts. The colour set by one call
// stays the context's source afterwards, except in DottedFrame, which restores the state. Picture
// surfaces belong to the resources and are destroyed here, so they must not be used after that.
PaintResources::~PaintResources() {
  for (auto& [id, picture] : pictures)
    if (picture.surface) cairo_surface_destroy(picture.surface);
}

cairo_surface_t* PaintResources::PictureSurface(uint32_t blockId,
                                                const std::shared_ptr<platform::RasterImage>& bitmap) {
  Picture& picture = pictures[blockId];
  // Compares the pointer, not the pixels. The entry shares ownership of its bitmap, so a new
  // bitmap cannot turn up at the same address and be mistaken for it. A null surface is remembered
  // too and not tried again for the same bitmap. A surface returned earlier for this block dies
  // when the bitmap changes.
  if (picture.bitmap != bitmap) {
    if (picture.surface) cairo_surface_destroy(picture.surface);
    picture.bitmap = bitmap;
    picture.surface = bitmap ? typeset::SurfaceFromPicture(*bitmap) : nullptr;
  }
  return picture.surface;
}

// The weights are independent and need not add up to 1; each channel is clamped instead. Mixing
// 0x0000FF at 0.25 with 0xFF0000 at 0.75 gives 63 in the low byte and 191 in the high one, so
// 0xBF003F. The top byte of the result is 0.
uint32_t Mix(uint32_t a, double wa, uint32_t b, double wb) {
  uint32_t result = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    const double value = wa * double((a >> shift) & 0xFF) + wb * double((b >> shift) & 0xFF);
    result |= uint32_t(std::clamp(int32_t(value), 0, 255)) << shift;
  }
  return result;
}

void SetColour(cairo_t* cr, uint32_t colour, double alpha) {
  cairo_set_source_rgba(cr, (colour & 0xFF) / 255.0, ((colour >> 8) & 0xFF) / 255.0, ((colour >> 16) & 0xFF) / 255.0,
                        alpha);
}

void FillRect(cairo_t* cr, const Rect& rect, uint32_t colour) {
  if (rect.IsEmpty()) return;
  SetColour(cr, colour);
  cairo_rectangle(cr, rect.left, rect.top, rect.Width(), rect.Height());
  cairo_fill(cr);
}

void FrameRect(cairo_t* cr, const Rect& rect, uint32_t colour, int32_t width) {
  // Each pass draws a ring one pixel further in, and the loop stops once nothing is left inside.
  // The side strips leave out the top and bottom rows, so corners are not painted twice.
  for (int32_t k = 0; k < width; ++k) {
    const Rect r{rect.left + k, rect.top + k, rect.right - k, rect.bottom - k};
    if (r.IsEmpty()) return;
    FillRect(cr, {r.left, r.top, r.right, r.top + 1}, colour);
    FillRect(cr, {r.left, r.bottom - 1, r.right, r.bottom}, colour);
    FillRect(cr, {r.left, r.top + 1, r.left + 1, r.bottom - 1}, colour);
    FillRect(cr, {r.right - 1, r.top + 1, r.right, r.bottom - 1}, colour);
  }
}

void DottedFrame(cairo_t* cr, const Rect& rect, uint32_t colour, int32_t width) {
  if (rect.IsEmpty()) return;
  // Dash, line width and antialiasing would otherwise leak into later strokes on this context.
  cairo_save(cr);
  SetColour(cr, colour);
  const double w = std::max(1, width);
  const double dashes[] = {w, w};
  cairo_set_dash(cr, dashes, 2, 0);
  cairo_set_line_width(cr, w);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  // Cairo centres a stroke on its path, so the path is inset by half the width. With width 2 and a
  // rectangle from 0 to 10, the path runs from 1 to 9 and the stroke covers 0 to 10.
  cairo_rectangle(cr, rect.left + w / 2, rect.top + w / 2, rect.Width() - w, rect.Height() - w);
  cairo_stroke(cr);
  cairo_restore(cr);
}

void HorizontalLine(cairo_t* cr, int32_t x1, int32_t x2, int32_t y, uint32_t colour, int32_t thickness) {
  if (x2 <= x1) return;
  FillRect(cr, {x1, y, x2, y + std::max(1, thickness)}, colour);
}

void VerticalLine(cairo_t* cr, int32_t x, int32_t y1, int32_t y2, uint32_t colour) {
  if (y2 <= y1) return;
  FillRect(cr, {x, y1, x + 1, y2}, colour);
}

void RoundRect(cairo_t* cr, const Rect& rect, int32_t ellipse, uint32_t fill, uint32_t border, bool filled) {
  if (rect.IsEmpty()) return;
  const double left = rect.left + 0.5, top = rect.top + 0.5, right = rect.right - 0.5, bottom = rect.bottom - 0.5;
  // The radius is held to half the shorter side so the corners cannot overlap: a 100 by 20
  // rectangle with an ellipse of 30 gets min(15, 49.5, 9.5) = 9.5, and its ends become half
  // circles.
  const double r = std::min({ellipse / 2.0, (right - left) / 2, (bottom - top) / 2});
  // Drops any leftover path, since cairo_arc joins the current point to its start with a line.
  // That same joining draws the straight sides between the four corners.
  cairo_new_path(cr);
  cairo_arc(cr, right - r, top + r, r, -M_PI / 2, 0);
  cairo_arc(cr, right - r, bottom - r, r, 0, M_PI / 2);
  cairo_arc(cr, left + r, bottom - r, r, M_PI / 2, M_PI);
  cairo_arc(cr, left + r, top + r, r, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
  if (filled) {
    SetColour(cr, fill);
    // Keeps the path for the border stroke below.
    cairo_fill_preserve(cr);
  }
  SetColour(cr, border);
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
}

Rect ClipBox(cairo_t* cr) {
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  cairo_clip_extents(cr, &x1, &y1, &x2, &y2);
  // An unbounded clip can have extents beyond the range of int32_t, so they are limited before the
  // conversion.
  auto clampInt = [](double v) { return int32_t(std::clamp(v, -1e9, 1e9)); };
  return {clampInt(std::floor(x1)), clampInt(std::floor(y1)), clampInt(std::ceil(x2)), clampInt(std::ceil(y2))};
}

bool IsVisible(cairo_t* cr, const Rect& rect) {
  const Rect clip = ClipBox(cr);
  // Edges are half open: a rectangle that only touches the clip's edge does not count as visible.
  return rect.left < clip.right && rect.right > clip.left && rect.top < clip.bottom && rect.bottom > clip.top;
}

void TextPainter::Draw(const ScreenFont& font, std::u16string_view text, double x, double top, uint32_t colour) {
  DrawAtBaseline(font, text, x, top + font.ascent, colour);
}

void TextPainter::DrawAtBaseline(const ScreenFont& font, std::u16string_view text, double x, double y,
                                 uint32_t colour, double pixelSize) {
  if (text.empty() || !font.face) return;
  // A given pixel size wins; otherwise the font's height is used without its sign, at least 1.
  const double size = pixelSize > 0 ? pixelSize : double(std::max(1, std::abs(font.height)));
  // Scratch buffers kept between calls: a repaint draws hundreds of words.
  thread_local std::vector<typeset::ShapedGlyph> shaped;
  thread_local std::vector<typeset::PageRaster::Glyph> glyphs;
  shaped.clear();
  font.face->Shape(text.data(), text.size(), shaped);
  // Font units to pixels: at size 16 with 2048 units per em, an advance of 1024 moves the pen 8
  // pixels.
  const double scale = size / std::max(1, font.face->Metrics().unitsPerEm);
  glyphs.clear();
  glyphs.reserve(shaped.size());
  double pen = 0;
  for (const typeset::ShapedGlyph& g : shaped) {
    // The pen stays in font units, so no rounding adds up along the line. The vertical offset is
    // subtracted because font units point up and Cairo's y points down.
    glyphs.push_back({g.glyph, x + (pen + g.offsetX) * scale, y - g.offsetY * scale});
    pen += g.advance;
  }
  SetColour(cr_, colour);
  resources_.fonts->ShowGlyphs(cr_, *font.face, size, glyphs);
}

void TextPainter::DrawGlyphs(const typeset::FontFace& face, double pixelSize, std::span<const AtomGlyph> glyphs,
                             bool wholePixels, double x, double y, uint32_t colour) {
  thread_local std::vector<typeset::PageRaster::Glyph> placed;
  placed.resize(glyphs.size());
  double pen = x;
  for (size_t i = 0; i < glyphs.size(); ++i) {
    placed[i] = {glyphs[i].glyph, pen, y};
    // Only the step differs: with whole pixels and a whole starting x, every glyph lands on a
    // whole pixel.
    pen += wholePixels ? double(glyphs[i].advance) : double(glyphs[i].floatAdvance);
  }
  SetColour(cr_, colour);
  resources_.fonts->ShowGlyphs(cr_, face, pixelSize, placed);
}

std::u16string TextPainter::FitWithEllipsis(const ScreenFont& font, std::u16string_view text, int32_t width) {
  if (font.TextExtent(text) <= width) return std::u16string(text);
  size_t low = 0, high = text.size();
  // The longest head whose width with the ellipsis still fits.
  while (low < high) {
    // Rounded up so that the search always advances: with low 4 and high 5 it tries 5, where
    // rounding down would try 4 forever.
    const size_t mid = (low + high + 1) / 2;
    std::u16string trial(text.substr(0, mid));
    trial += u'\u2026';
    if (font.TextExtent(trial) <= width)
      low = mid;
    else
      high = mid - 1;
  }
  // A cut after the first half of a surrogate pair drops that half too.
  if (low > 0 && text[low - 1] >= 0xD800 && text[low - 1] <= 0xDBFF) --low;
  std::u16string out(text.substr(0, low));
  while (!out.empty() && out.back() == u' ') out.pop_back();
  // When no character fits, the result is the ellipsis alone, even if that is wider than the
  // space.
  out += u'\u2026';
  return out;
}

void TextPainter::DrawInRect(const ScreenFont& font, std::u16string_view text, const Rect& rect, Align align,
                             uint32_t colour, bool ellipsis) {
  // Holds the shortened text for as long as the view below points into it.
  const std::u16string fitted = ellipsis ? FitWithEllipsis(font, text, rect.Width()) : std::u16string();
  const std::u16string_view shown = ellipsis ? std::u16string_view(fitted) : text;
  // Left-aligned text starts at the left edge whatever its width: it is
  // shaped once, to be drawn, not a second time to be measured.
  double x = rect.left;
  if (align == Align::kCentre) x = rect.left + (rect.Width() - font.TextExtent(shown)) / 2;
  if (align == Align::kRight) x = rect.right - font.TextExtent(shown);
  const double top = rect.top + (rect.Height() - font.TextHeight()) / 2;
  Draw(font, shown, x, top, colour);
}

void TextPainter::DrawAtTop(const ScreenFont& font, std::u16string_view text, const Rect& rect, Align align,
                            uint32_t colour) {
  // Nothing is cut or clipped here, so centred text wider than the rectangle sticks out on both
  // sides.
  const int32_t w = font.TextExtent(text);
  double x = rect.left;
  if (align == Align::kCentre) x = rect.left + (rect.Width() - w) / 2;
  if (align == Align::kRight) x = rect.right - w;
  Draw(font, text, x, rect.top, colour);
}

void TextPainter::DrawAtBottom(const ScreenFont& font, std::u16string_view text, const Rect& rect, Align align,
                               uint32_t colour, bool ellipsis) {
  const std::u16string shown = ellipsis ? FitWithEllipsis(font, text, rect.Width()) : std::u16string(text);
  const int32_t w = font.TextExtent(shown);
  double x = rect.left;
  if (align == Align::kCentre) x = rect.left + (rect.Width() - w) / 2;
  if (align == Align::kRight) x = rect.right - w;
  Draw(font, shown, x, rect.bottom - font.TextHeight(), colour);
}

void TextPainter::DrawWrapped(const ScreenFont& font, std::u16string_view text, const Rect& rect, uint32_t colour) {
  const int32_t limit = std::max(1, rect.Width());
  const int32_t space = font.TextExtent(u" ");
  int32_t lineTop = rect.top, lineWidth = 0;
  std::u16string line;
  // Moves down even when the line is empty, so two line feeds in a row leave a blank line.
  auto flush = [&] {
    Draw(font, line, rect.left, lineTop, colour);
    line.clear();
    lineWidth = 0;
    lineTop += font.TextHeight();
  };
  size_t i = 0;
  // Goes one step past the last character, so a text ending in a separator gives one last empty
  // word.
  while (i <= text.size()) {
    size_t end = i;
    while (end < text.size() && text[end] != u' ' && text[end] != u'\n') ++end;
    const std::u16string_view word = text.substr(i, end - i);
    const int32_t w = font.TextExtent(word);
    // With a limit of 100, a space of 5 and words of 60 and 40, 105 is too wide and the second
    // word starts a new line. A single word wider than the limit is not split, and lines go on
    // below the rectangle's bottom.
    if (lineWidth > 0 && lineWidth + space + w > limit) flush();
    if (lineWidth > 0 || !line.empty()) {
      line += u' ';
      lineWidth += space;
    }
    line += word;
    lineWidth += w;
    if (end < text.size() && text[end] == u'\n') flush();
    i = end + 1;
  }
  if (!line.empty()) flush();
}

}  // namespace blockview::detail
