// What every painter of the block view shares: colour mixes, filled and
// framed rectangles, and text in a ScreenFont drawn into a Cairo context
// (shaped with the font's own face, so it measures exactly as the layout did).
//
// Colours are 0x00BBGGRR. Coordinates are device pixels; a filled rectangle
// covers exactly its pixels when the context has no scaling.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <unordered_map>

#include "blockview/LayoutRecords.h"
#include "blockview/ScreenFont.h"
#include "platform/ImageCodec.h"
#include "typeset/dropcaps/DropCapPlates.h"
#include "typeset/preview/PageRaster.h"

namespace blockview::detail {

// Cairo fonts of the faces painted with, the drop-cap plates, and the
// pictures of picture blocks as Cairo surfaces.
struct PaintResources {
  PaintResources() = default;
  ~PaintResources();
  PaintResources(const PaintResources&) = delete;
  PaintResources& operator=(const PaintResources&) = delete;

  // The surface of a decoded picture, made once per bitmap and kept while
  // the block shows that bitmap; null for a picture Cairo cannot hold.
  cairo_surface_t* PictureSurface(uint32_t blockId, const std::shared_ptr<platform::RasterImage>& bitmap);

  std::unique_ptr<typeset::PageRaster> fonts = typeset::PageRaster::Create();
  typeset::DropCapImageCache plates;
  struct Picture {
    std::shared_ptr<platform::RasterImage> bitmap;
    cairo_surface_t* surface = nullptr;
  };
  std::unordered_map<uint32_t, Picture> pictures;
};

// wa·a + (1 - wa)·b on each channel, truncated.
uint32_t Mix(uint32_t a, double wa, uint32_t b, double wb);
inline uint32_t Rgb(uint32_t r, uint32_t g, uint32_t b) { return r | (g << 8) | (b << 16); }

void SetColour(cairo_t* cr, uint32_t colour, double alpha = 1.0);
void FillRect(cairo_t* cr, const Rect& rect, uint32_t colour);
// A frame `width` pixels wide inside the rectangle.
void FrameRect(cairo_t* cr, const Rect& rect, uint32_t colour, int32_t width = 1);
// A dotted 1- or 2-pixel frame inside the rectangle.
void DottedFrame(cairo_t* cr, const Rect& rect, uint32_t colour, int32_t width);
// A horizontal line one pixel high covering x from x1 up to (not including) x2.
void HorizontalLine(cairo_t* cr, int32_t x1, int32_t x2, int32_t y, uint32_t colour, int32_t thickness = 1);
// A vertical line one pixel wide covering y from y1 up to (not including) y2.
void VerticalLine(cairo_t* cr, int32_t x, int32_t y1, int32_t y2, uint32_t colour);
// A rounded rectangle filled and framed with a 1-pixel line; `ellipse` is
// the corner ellipse's width and height.
void RoundRect(cairo_t* cr, const Rect& rect, int32_t ellipse, uint32_t fill, uint32_t border, bool filled = true);

// True when the rectangle meets the context's clip.
bool IsVisible(cairo_t* cr, const Rect& rect);
// The clip box in device pixels, rounded outwards.
Rect ClipBox(cairo_t* cr);

enum class Align { kLeft, kCentre, kRight };

// Text drawing with a ScreenFont. A font whose face has no font program
// draws nothing; widths still come from the font.
class TextPainter {
 public:
  TextPainter(cairo_t* cr, PaintResources& resources) : cr_(cr), resources_(resources) {}

  // The text with its top-left corner at (x, top) on one line.
  void Draw(const ScreenFont& font, std::u16string_view text, double x, double top, uint32_t colour);
  // The text with its baseline at y.
  void DrawAtBaseline(const ScreenFont& font, std::u16string_view text, double x, double y, uint32_t colour,
                      double pixelSize = 0);
  // One line in the rectangle, vertically centred; with `ellipsis` the text
  // is cut to fit with "…" at its end.
  void DrawInRect(const ScreenFont& font, std::u16string_view text, const Rect& rect, Align align, uint32_t colour,
                  bool ellipsis = false);
  // One line in the rectangle, aligned to its top.
  void DrawAtTop(const ScreenFont& font, std::u16string_view text, const Rect& rect, Align align, uint32_t colour);
  // One line in the rectangle, aligned to its bottom.
  void DrawAtBottom(const ScreenFont& font, std::u16string_view text, const Rect& rect, Align align, uint32_t colour,
                    bool ellipsis);
  // Word-wrapped from the rectangle's top-left corner, lines of the font's
  // height, breaking at blanks and line feeds.
  void DrawWrapped(const ScreenFont& font, std::u16string_view text, const Rect& rect, uint32_t colour);
  // An atom's glyphs from the pen position x along the baseline y, moved
  // on by their unrounded advances or, with `wholePixels`, by the rounded
  // ones.
  void DrawGlyphs(const typeset::FontFace& face, double pixelSize, std::span<const AtomGlyph> glyphs,
                  bool wholePixels, double x, double y, uint32_t colour);

  // The longest head of the text that fits in `width` with "…" after it
  // (the whole text when it fits).
  static std::u16string FitWithEllipsis(const ScreenFont& font, std::u16string_view text, int32_t width);

 private:
  cairo_t* cr_;
  PaintResources& resources_;
};

}  // namespace blockview::detail
