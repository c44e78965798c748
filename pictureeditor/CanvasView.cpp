// View arithmetic, tool and handle texts, and the freehand fit.
#include "pictureeditor/CanvasView.h"

#include <algorithm>
#include <cmath>

#include "drawing/FreehandFit.h"

namespace pictureeditor {

// Works out where the picture lies in the client area, and supplies the hint texts, the freehand
// closing test and the geometry of the crop box. The zoom feeds the layout, the layout limits the
// scroll, and GetView joins them into the scale and offset that the crop functions use to get from
// picture pixels to client pixels. ViewState holds the sizes, zoom and scroll these steps share,
// so ZoomAt has to read the old view before it changes any of them. The functions outside
// ViewState keep no state and depend only on their arguments.
double ViewState::GetZoom() const {
  if (!fitToWindow) return zoom;
  if (!hasPicture || pictureWidth <= 0 || pictureHeight <= 0 || clientWidth - 16 <= 0 || clientHeight - 16 <= 0)
    return 1;
  // The 16 is a margin of 8 on each side, and the 1.0 keeps small pictures from being enlarged. A
  // 1600 by 1200 picture in an 816 by 616 client area gives min(1, 600/1200, 800/1600) = 0.5.
  return std::min({1.0, double(clientHeight - 16) / pictureHeight, double(clientWidth - 16) / pictureWidth});
}

CanvasLayout ViewState::ComputeLayout(double z) const {
  CanvasLayout l;
  const int availWidth = clientWidth - 16, availHeight = clientHeight - 16;
  // The returned layout never has `valid` set here, so callers must check that flag before using
  // its numbers.
  if (!hasPicture || pictureWidth <= 0 || pictureHeight <= 0 || availWidth <= 0 || availHeight <= 0) return l;
  l.originX = 8;
  l.originY = 8;
  l.availWidth = availWidth;
  l.availHeight = availHeight;
  // At least one pixel, so a very small zoom can't make the picture vanish and views with a layout
  // have a positive size.
  l.scaledWidth = std::max(1, int(std::lround(pictureWidth * z)));
  l.scaledHeight = std::max(1, int(std::lround(pictureHeight * z)));
  // The position at scroll 0. It goes below the margin when the picture is larger than the space:
  // 1000 in 800 gives -200 / 2 + 8 = -92.
  l.centredX = (availWidth - l.scaledWidth) / 2 + l.originX;
  l.centredY = (availHeight - l.scaledHeight) / 2 + l.originY;
  l.valid = true;
  return l;
}

namespace {

// The scroll range of one axis keeps the picture's edges at the margins.
int ClampAxis(int scroll, int scaled, int avail, int centred, int origin) {
  // A picture that fits is held centred, so this axis has no scroll.
  if (scaled <= avail) return 0;
  // Scroll is an offset from the centred position. With 1000 in 800, origin 8 and centred -92, the
  // range is -100 to 100: at 100 the left edge is at 8, at -100 the right edge is at 808. Since
  // the scaled size exceeds the space here, `lo` is below `hi`, as std::clamp requires.
  const int lo = origin + avail - scaled - centred, hi = origin - centred;
  return std::clamp(scroll, lo, hi);
}

}  // namespace

// Needed after a change of zoom or size, because both alter the permitted range; without a valid
// layout the scroll goes back to 0.
void ViewState::ClampScroll() {
  const CanvasLayout l = ComputeLayout(GetZoom());
  if (!l.valid) {
    scrollX = scrollY = 0;
    return;
  }
  scrollX = ClampAxis(scrollX, l.scaledWidth, l.availWidth, l.centredX, l.originX);
  scrollY = ClampAxis(scrollY, l.scaledHeight, l.availHeight, l.centredY, l.originY);
}

CanvasView ViewState::GetView() const {
  const CanvasLayout l = ComputeLayout(GetZoom());
  CanvasView v;
  if (!l.valid) return v;
  v.scale = GetZoom();
  v.width = l.scaledWidth;
  v.height = l.scaledHeight;
  // Clamps again without storing, since this method is const; the view stays within the margins
  // even if the stored scroll dates from another client size.
  v.left = l.centredX + ClampAxis(scrollX, l.scaledWidth, l.availWidth, l.centredX, l.originX);
  v.top = l.centredY + ClampAxis(scrollY, l.scaledHeight, l.availHeight, l.centredY, l.originY);
  return v;
}

bool ViewState::ZoomAt(double z, double px, double py) {
  if (!hasPicture) return false;
  // Taken before the zoom changes, because the picture point under the pointer has to be found
  // with the old scale and offset.
  const CanvasView v = GetView();
  const double s = v.scale > 0 ? v.scale : 1;
  z = std::clamp(z, kMinZoom, kMaxZoom);
  // An explicit zoom ends fitting; otherwise GetZoom would go on returning the fitted value and
  // ignore `zoom`.
  fitToWindow = false;
  zoom = z;
  const double x = (px - v.left) / s, y = (py - v.top) / s;
  const CanvasLayout l = ComputeLayout(z);
  if (l.valid) {
    // Picks the scroll that puts the same picture point back under the pointer. With left 8, scale
    // 1 and px 208 the point is 200; at zoom 2 the left edge must go to 208 - 400 = -192, and the
    // scroll is that minus the centred position.
    scrollX = int(std::lround(px - x * z)) - l.centredX;
    scrollY = int(std::lround(py - y * z)) - l.centredY;
  }
  // Relies on `zoom` being set already. Near the picture's edges the limit wins, and the point may
  // then slip from under the pointer.
  ClampScroll();
  return true;
}

void ViewState::SetPicture(int width, int height) {
  // One bad dimension discards both, so the stored sizes are either both positive or both 0. The
  // new picture starts fitted and unscrolled.
  hasPicture = width > 0 && height > 0;
  pictureWidth = hasPicture ? width : 0;
  pictureHeight = hasPicture ? height : 0;
  fitToWindow = true;
  scrollX = scrollY = 0;
}

// Text isn't counted although it also places objects; it has a canvas mode of its own in
// ModeOfTool, while the tools listed here all map to Select.
bool IsCreationTool(HostTool t) {
  return t == HostTool::Rectangle || t == HostTool::Ellipse || t == HostTool::Arrow || t == HostTool::AutoShape ||
         t == HostTool::Freehand || t == HostTool::Line;
}

CanvasMode ModeOfTool(HostTool t) {
  switch (t) {
    case HostTool::Text: return CanvasMode::Text;
    case HostTool::EditNodes: return CanvasMode::EditNodes;
    case HostTool::Skew: return CanvasMode::Skew;
    case HostTool::Distort: return CanvasMode::Distort;
    case HostTool::Fill: return CanvasMode::Fill;
    case HostTool::Transparency: return CanvasMode::Transparency;
    // Select and the tools that draw new objects share this mode.
    default: return CanvasMode::Select;
  }
}

// The checks go from general to specific: without a picture no tool hint applies, and running node
// editing overrides the hint of the chosen tool.
std::u16string ToolHint(HostTool tool, bool hasPicture, bool nodeEditing) {
  if (!hasPicture) return u"Create or paste a picture to start annotating.";
  if (nodeEditing)
    return u"Drag a node or handle. Double-click the line to add a node. Alt+drag pulls out a handle. S smooth, R "
           u"symmetric, Shift+S corner, C close, Delete removes.";
  switch (tool) {
    case HostTool::Select:
      return u"Click to select. Shift+click adds. Drag a rectangle to select several. Double-click a stroke to edit "
             u"its nodes.";
    case HostTool::Rectangle: return u"Drag to draw a rectangle.";
    case HostTool::Ellipse: return u"Drag to draw an ellipse.";
    case HostTool::Arrow: return u"Drag from the tail to the tip.";
    case HostTool::Text: return u"Click to place a label, or drag out a text box.";
    case HostTool::AutoShape: return u"Click or drag on the picture to place the Auto Shape.";
    case HostTool::Freehand:
      return u"Drag to draw freehand; it is smoothed when you let go. End near the start to close a shape.";
    case HostTool::Line: return u"Drag from one end to the other. Hold Shift for 45-degree steps.";
    case HostTool::EditNodes: return u"Click a stroke or line to edit its nodes.";
    case HostTool::Skew:
      return u"Slide an edge to slant, drag a corner to turn about the centre mark. Shapes, text and Auto Shapes "
             u"stay editable.";
    case HostTool::Distort: return u"Drag a corner to distort. Shapes, text and Auto Shapes stay editable underneath.";
    default: return u"";  // Fill and Transparency: the hover hints speak for them
  }
}

// The numbers are HandleDragTool's handle kinds. Only the arrow's handles 3 to 7 have a label;
// others get an empty string.
std::u16string ShapeHandleLabel(int kind) {
  switch (kind) {
    case 3: return u"Tail";
    case 4: return u"Tip";
    case 5: return u"Head width";
    case 6: return u"Stem width";
    case 7: return u"Head length";
    default: return u"";
  }
}

// Must stay in step with the kinds that HandleDragTool places and drags: 2 and 12 to 14 round
// corners, 8 to 11 are a rectangle's corners and 15 to 18 an ellipse's sides.
std::u16string ShapeHandleHint(int kind) {
  switch (kind) {
    case 1: return u"Drag to move the whole shape.";
    case 2: case 12: case 13: case 14: return u"Drag along the edge to round the corners. All four corners share it.";
    case 3: return u"Drag to move the arrow's tail; the tip stays.";
    case 4: return u"Drag to move the arrow's tip; the tail stays.";
    case 5: return u"Drag to set the head's width.";
    case 6: return u"Drag to set the stem's thickness.";
    case 7: return u"Drag to set the head's length.";
    case 8: case 9: case 10: case 11:
      return u"Drag to resize about the opposite corner. Shift keeps the proportions, Ctrl turns and scales about the "
             u"centre.";
    case 15: case 16: case 17: case 18:
      return u"Drag to stretch this axis; the far side stays. Ctrl turns and scales about the centre.";
    default: return u"Drag to adjust the shape.";
  }
}

std::u16string SelectHoverHint(const CanvasHit& hit, bool editNodesTool, bool shift) {
  switch (hit.kind) {
    case kHitTransformHandle:
      // Transform handle 9 is the rotation handle above the box; the other kinds get the resize
      // text.
      return hit.transformHandle == 9 ? u"Drag to rotate." : u"Drag to resize. Corners keep the aspect, sides stretch.";
    case kHitAutoShapeHandle: return u"Drag to reshape.";
    case kHitShapeHandle: return ShapeHandleHint(hit.shapeHandle);
    case kHitPathNode:
    case kHitNodeWithAlt:
      return u"Drag to move the node. Alt+drag pulls out a handle. S smooth, R symmetric, Shift+S corner, Delete "
             u"removes.";
    case kHitControlPoint: return u"Drag to shape the curve.";
    case kHitSegment: return u"Double-click to add a node here.";
    case kHitCentreHandle: return u"Drag to move the whole shape.";
    case kHitObject:
      // An object already selected is tested before Shift, since Shift+click on it removes rather
      // than adds.
      if (hit.selected)
        return u"Drag to move. Shift+click removes it from the selection. Double-click a stroke to edit its nodes.";
      if (shift) return u"Shift+click adds this to the selection.";
      return u"Click to select. Double-click a stroke to edit its nodes.";
    default:
      if (editNodesTool) return u"Drag a rectangle to select nodes. Double-click the line to add a node.";
      if (shift) return u"Shift+drag a rectangle to add to the selection.";
      return u"Drag a rectangle to select. Click empty space to deselect.";
  }
}

std::u16string PaintHoverHint(const CanvasHit& hit) {
  switch (hit.kind) {
    case kHitGradientPoint: return u"Drag to move this paint node. Shift-click selects more nodes. Delete removes interior stops.";
    case kHitGradientAxis: return u"Drag to move the whole paint. Double-click to add a ramp stop.";
    default: return u"Click an object to select its paint. Drag on a selected object to place the paint.";
  }
}

// Points are in canvas units, and multiplying by `scale` turns both tests into screen pixels, so
// closing feels the same at each zoom. At scale 2, ends 5 units apart are 10 pixels and pass, and
// a stroke of 25 units is 50 pixels and passes. The minimum length keeps a short dab, whose ends
// are always near each other, from becoming a shape.
bool FreehandClosesShape(const std::vector<Point>& points, double scale) {
  if (points.size() < 3) return false;
  double length = 0;
  for (size_t i = 1; i < points.size(); ++i) length += pathlib::Distance(points[i - 1], points[i]);
  return pathlib::Distance(points.back(), points.front()) * scale <= 12 && length * scale >= 40;
}

// The braces pass the settings on by position, so their order has to match what the library's
// function expects.
pathlib::Path FitFreehandCurve(const std::vector<Point>& input, double tolerance, bool closed, double minSpacing) {
  return pathlib::FitFreehandCurve(input, {tolerance, closed, minSpacing});
}

}  // namespace pictureeditor

namespace pictureeditor {

CropBox CropClientBox(const CanvasView& view, const CropBox& crop) {
  if (view.width <= 0 || view.height <= 0) return {};
  // The fraction is cut off before the view's offset is added: at scale 0.5 with left 8, picture x
  // 101 becomes 50 + 8 = 58. Handles and hit tests both go through this conversion, so they agree
  // to the pixel.
  auto x = [&](int v) { return int(std::trunc(v * view.scale)) + view.left; };
  auto y = [&](int v) { return int(std::trunc(v * view.scale)) + view.top; };
  return {x(crop.left), y(crop.top), x(crop.right), y(crop.bottom)};
}

CropBox CropHandleRect(const CanvasView& view, const CropBox& crop, int index) {
  if (index < 0 || index > 7) return {};
  const CropBox c = CropClientBox(view, crop);
  const int mx = (c.left + c.right) / 2, my = (c.top + c.bottom) / 2;
  // Indexes run clockwise from the top left: even ones are corners, odd ones are side middles.
  // DragCropBox relies on the same numbering.
  const int xs[8] = {c.left, mx, c.right, c.right, c.right, mx, c.left, c.left};
  const int ys[8] = {c.top, c.top, c.top, my, c.bottom, c.bottom, c.bottom, my};
  return {xs[index] - 5, ys[index] - 5, xs[index] + 5, ys[index] + 5};
}

int HitTestCrop(const CanvasView& view, const CropBox& crop, int x, int y) {
  // Handles go before the body because they overlap it by half their size; where handles overlap
  // each other in a small box, the lower index wins. Right and bottom edges are exclusive, and 8
  // stands for the body.
  for (int i = 0; i < 8; ++i) {
    const CropBox h = CropHandleRect(view, crop, i);
    if (x >= h.left && x < h.right && y >= h.top && y < h.bottom) return i;
  }
  const CropBox c = CropClientBox(view, crop);
  if (x >= c.left && x < c.right && y >= c.top && y < c.bottom) return 8;
  return -1;
}

// `dx` and `dy` are the total movement since the drag began, applied to the box as it was then.
CropBox DragCropBox(const CropBox& start, int handle, int dx, int dy, int width, int height) {
  CropBox r = start;
  const bool moveLeft = handle == 0 || handle == 6 || handle == 7;
  const bool moveTop = handle == 0 || handle == 1 || handle == 2;
  if (handle == 8) {
    r.left += dx, r.right += dx, r.top += dy, r.bottom += dy;
  } else {
    if (moveLeft) r.left += dx;
    if (handle == 2 || handle == 3 || handle == 4) r.right += dx;
    if (moveTop) r.top += dy;
    if (handle == 4 || handle == 5 || handle == 6) r.bottom += dy;
  }
  // The side being dragged gives way, so the opposite one stays. Dragging handle 0 of a box from
  // 10 to 50 by 60 puts left at 70, past the right side, and it is set back to 46.
  if (r.right - r.left < 4) moveLeft ? (r.left = r.right - 4) : (r.right = r.left + 4);
  if (r.bottom - r.top < 4) moveTop ? (r.top = r.bottom - 4) : (r.bottom = r.top + 4);
  if (handle == 8) {
    // A moved box is pushed back whole instead of being cut: 30 to 70 moved by -40 is -10 to 30
    // and becomes 0 to 40, still 40 wide.
    if (r.left < 0) r.right -= r.left, r.left = 0;
    if (r.top < 0) r.bottom -= r.top, r.top = 0;
    if (r.right > width) r.left -= r.right - width, r.right = width;
    if (r.bottom > height) r.top -= r.bottom - height, r.bottom = height;
  }
  // For resizing, this stops the dragged side at the picture's edge. Left and top are settled
  // first because the limits for right and bottom are computed from them.
  r.left = std::max(0, std::min(r.left, width - 4));
  r.top = std::max(0, std::min(r.top, height - 4));
  r.right = std::max(r.left + 4, std::min(r.right, width));
  r.bottom = std::max(r.top + 4, std::min(r.bottom, height));
  return r;
}

}  // namespace pictureeditor
