// The arithmetic of the annotation canvas window, kept apart from the
// window so tests need no display: the fit and zoom rules, the layout of
// the picture in the client area, scrolling, zooming about a point, the
// mapping between client pixels and canvas units, the canvas's tools with
// their hint texts, the shape handle texts and the freehand stroke's
// closing rule and curve fit.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "drawing/Path.h"
#include "pictureeditor/CanvasTypes.h"

namespace pictureeditor {

// The picture's rectangle at the current zoom in client pixels (it may
// reach past the client area) and the client pixels per picture pixel.
struct CanvasView {
  int left = 0, top = 0, width = 0, height = 0;
  double scale = 1;

  Point ToCanvas(double cx, double cy) const { return {(cx - left) / scale, (cy - top) / scale}; }
  Point ToClient(Point p) const { return {left + p.x * scale, top + p.y * scale}; }
};

struct CanvasLayout {
  int originX = 0, originY = 0, availWidth = 0, availHeight = 0;
  int scaledWidth = 0, scaledHeight = 0, centredX = 0, centredY = 0;
  bool valid = false;
};

inline constexpr double kMinZoom = 0.02;
inline constexpr double kMaxZoom = 16;

// What places the picture in the client area.
struct ViewState {
  int pictureWidth = 0, pictureHeight = 0;
  bool hasPicture = false;
  int clientWidth = 0, clientHeight = 0;
  bool fitToWindow = true;
  double zoom = 1;
  int scrollX = 0, scrollY = 0;

  // Fit mode never enlarges: min(1, the sides' ratios to the area inside
  // an 8-pixel margin); 1 without a usable picture or area.
  double GetZoom() const;
  CanvasLayout ComputeLayout(double z) const;
  void ClampScroll();
  CanvasView GetView() const;
  // Zooms to `z` (clamped to 0.02..16) keeping the picture point under the
  // client point where it is; leaves fit mode. False without a picture.
  bool ZoomAt(double z, double clientX, double clientY);
  // Installs a picture: fit mode on, scroll zeroed.
  void SetPicture(int width, int height);
};

// The canvas's own tools.
enum class HostTool : uint32_t {
  Select = 0, Rectangle = 1, Ellipse = 2, Arrow = 3, Text = 4, AutoShape = 5, Freehand = 6, Line = 7,
  EditNodes = 8, Skew = 9, Distort = 10, Fill = 11, Transparency = 12,
};
bool IsCreationTool(HostTool tool);
CanvasMode ModeOfTool(HostTool tool);
std::u16string ToolHint(HostTool tool, bool hasPicture, bool nodeEditing);
std::u16string ShapeHandleLabel(int kind);
std::u16string ShapeHandleHint(int kind);
// The status hint while the selection has a node transform, whatever the tool.
inline constexpr const char16_t* kNodeTransformHint =
    u"This object has a node transform and cannot be edited with this tool. It still draws, prints and saves "
    u"exactly as it is.";
// The status hint while the host's picture cannot be shown.
inline constexpr const char16_t* kUnshownPictureHint =
    u"The picture cannot be shown here; it is kept in the book as it is.";
// The hover hint of the Select and Edit nodes tools for a hit.
std::u16string SelectHoverHint(const CanvasHit& hit, bool editNodesTool, bool shift);
// The hover hint of the Fill and Transparency tools for a hit.
std::u16string PaintHoverHint(const CanvasHit& hit);

// A stroke closes into a shape when it has three points or more, ends within
// 12 client pixels of its start and is at least 40 client pixels long.
bool FreehandClosesShape(const std::vector<Point>& points, double scale);
// The freehand pen's fit (pathlib::FitFreehandCurve): points closer than
// `minSpacing` to the last kept one are dropped, the rest fitted with cubic
// segments within `tolerance`; a closed stroke is closed smoothly. Empty for
// no points.
pathlib::Path FitFreehandCurve(const std::vector<Point>& points, double tolerance, bool closed, double minSpacing);

}  // namespace pictureeditor

namespace pictureeditor {

// A crop rectangle in picture pixels: left, top, right, bottom.
struct CropBox {
  int left = 0, top = 0, right = 0, bottom = 0;
  friend bool operator==(const CropBox&, const CropBox&) = default;
};

// The crop box in client pixels, each coordinate truncated toward zero
// before the view's origin is added; all zero without a view.
CropBox CropClientBox(const CanvasView& view, const CropBox& crop);
// The 10 x 10 client square around crop handle 0..7 (top left, top middle,
// top right, right middle, bottom right, bottom middle, bottom left, left
// middle); empty for any other index.
CropBox CropHandleRect(const CanvasView& view, const CropBox& crop, int index);
// The handle under a client point (left and top edges inside, right and
// bottom outside), 8 inside the crop box, -1 elsewhere.
int HitTestCrop(const CanvasView& view, const CropBox& crop, int x, int y);
// The crop box after dragging `handle` by (dx, dy) picture pixels from
// `start`: at least 4 pixels each way and inside a w x h picture.
CropBox DragCropBox(const CropBox& start, int handle, int dx, int dy, int width, int height);

}  // namespace pictureeditor
