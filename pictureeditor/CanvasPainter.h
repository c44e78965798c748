// Painting the annotation canvas with Cairo: the picture and its drawing
// rendered for the visible part of the view only (so any zoom up to 16x
// paints in time and memory bounded by the client area), the e-ink grey
// preview, the zoom label, the empty state and the failure text, and the
// editing overlay of the tools and the selection in client pixels.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "drawing/PictureCompositing.h"
#include "drawing/Render.h"
#include "pictureeditor/CanvasController.h"
#include "pictureeditor/CanvasView.h"

namespace pictureeditor {

// The picture as a Cairo surface with copies halved again and again down
// to a few pixels, all made once; a repaint below 100 % filters from the
// smallest copy still at least as large as the view, so it reads at most
// four source pixels per pixel shown, whatever the zoom. The pixels may be
// fewer than the picture's own (a picture too large to decode whole is
// decoded reduced): they are stretched over the picture's full size, in
// which the view and the drawing are measured.
class CanvasPicture {
 public:
  CanvasPicture() = default;
  ~CanvasPicture();
  CanvasPicture(const CanvasPicture&) = delete;
  CanvasPicture& operator=(const CanvasPicture&) = delete;

  // Replaces the picture with `image` shown as a width x height picture
  // (pixels); false (and no picture) for one that cannot be held or an
  // empty size.
  bool Set(const platform::RasterImage& image, int width, int height);
  bool Set(const platform::RasterImage& image) { return Set(image, image.width, image.height); }
  void Clear();
  bool Present() const { return full_ != nullptr; }
  // The picture's own size, whatever the pixels held.
  int Width() const { return width_; }
  int Height() const { return height_; }
  // Paints the part of the picture at `view` that falls on a target whose
  // top left is client point (ox, oy).
  void PaintInto(cairo_t* cr, const CanvasView& view, int ox, int oy);

 private:
  cairo_surface_t* full_ = nullptr;
  std::vector<cairo_surface_t*> halves_;  // each half the size of the one before
  int width_ = 0, height_ = 0;
};

// The window's state that the overlay shows beside the controller's.
struct CanvasOverlayState {
  HostTool tool = HostTool::Select;
  bool shapeDragActive = false;
  Point dragStart, dragCurrent;
  bool freehandActive = false;
  std::vector<Point> freehandPoints;
  pathlib::PathStyle shapeStyle;
  int hoverShapeHandle = 0;         // kind of the shape handle under the pointer, 0 none
  int64_t hoverAutoShapeHandle = -1;  // index of the auto shape's handle under it, -1 none
  bool hoverTipShown = false;
  // The auto shape a drag of the Auto Shape tool would place, drawn as
  // itself in place of the dashed box; null before the drag spans 3 pixels.
  const pathlib::AutoShape* autoShapePreview = nullptr;
  bool autoShapeUsesDrag = false;  // the program takes the drag as a line
};

// A rectangle's corner-radius handles show beside the selection frame when
// the radius is over 10 client pixels.
bool ShowsCornerRadiusHandles(const CanvasView& view, CanvasController& controller);

// A label box near client point (x, y) kept inside the client area, its
// text wrapped to min(client width - 14, 220) pixels, at least 60; nothing
// for empty text.
void PaintHoverLabel(cairo_t* cr, int clientWidth, int clientHeight, double x, double y, const std::string& utf8);

struct CanvasPaintInput {
  ViewState view;
  CanvasPicture* picture = nullptr;
  CanvasController* controller = nullptr;
  pathlib::BitmapLookup images;
  pathlib::PictureGreyLevels greyLevels;
  CanvasOverlayState overlay;
  // Crop editing shows only the crop box with its handles; outside it a
  // committed crop can show as a dashed frame.
  bool cropMode = false;
  CropBox cropBox;
  bool cropFrameShown = false;
  CropBox cropFrame;
  uint32_t backgroundColour = 0xFFC8C8C8;  // ARGB
  uint32_t emptyTextColour = 0xFF6E6E6E;
  // Without a picture: why the host's picture cannot be shown, said in
  // place of the advice to make one; empty when the host has none.
  std::u16string unshownPicture;
  // An AI drawing's preview shows the drawing without any editing overlay;
  // a click on it shows the notice near the client point of the click.
  bool previewMode = false;
  bool previewNoticeShown = false;
  Point previewNoticePoint;
};

// The title of the empty state over a picture that cannot be shown.
inline constexpr const char* kUnshownPictureTitle = "The picture cannot be shown here";

// The notice a click on an AI drawing's preview shows.
inline constexpr const char* kPreviewNotice =
    "This is a preview of the AI drawing.\nAccept or Discard it first, in the Draw with AI strip below.";

// Largest part of the view rendered in one paint, as a guard against a
// client area larger than any screen.
inline constexpr int kMaxPaintSide = 16384;

// Paints the whole client area (client pixels, origin top left). Returns
// false when the picture could not be rendered (the failure text shows).
bool PaintCanvas(cairo_t* cr, int clientWidth, int clientHeight, const CanvasPaintInput& input);

// The client rectangle (x0, y0, x1, y1) of the view that lies on the client
// area, grown by `margin` and kept inside the view; empty when none.
struct PixelRect {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool Empty() const { return x1 <= x0 || y1 <= y0; }
};
PixelRect VisiblePart(const CanvasView& view, int clientWidth, int clientHeight, int margin);

// The crop box over the view: the rest of the view shaded, the box outlined
// (solid with thirds and eight handles while editing, dashed as a frame).
void PaintCropOverlay(cairo_t* cr, const CanvasView& view, const CropBox& crop, bool editing);

// The editing overlay alone (Select frame and handles, shape handles, node
// editing, the text tool, creation and freehand previews, the marquee).
void PaintEditingOverlay(cairo_t* cr, const CanvasView& view, int clientWidth, int clientHeight,
                         CanvasController& controller, const CanvasOverlayState& overlay);

}  // namespace pictureeditor
