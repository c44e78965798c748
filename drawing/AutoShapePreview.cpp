// Renders an auto shape fitted into a picture, with its handles on request.
#include "drawing/AutoShapePreview.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

#include "drawing/AutoShapeHosts.h"
#include "drawing/Document.h"
#include "drawing/Render.h"

namespace pathlib {

// Finds the mapped bounds of the shape's content, fits them into the picture with a uniform scale,
// and renders the shape through a temporary one-node document. Handle positions are mapped first,
// because they widen the bounds and so change the scale. Handles are then painted with cairo over
// the finished rendering, in pixel sizes that do not depend on the scale.
platform::RasterImage RenderAutoShapePreview(const AutoShape& shape, int width, int height, bool withHandles,
                                             double margin) {
  if (width <= 0 || height <= 0) return {};
  Rect box = Rect::Accumulator();
  const Rect content = shape.ContentBounds();
  for (Point corner : {Point{content.x0, content.y0}, Point{content.x1, content.y0}, Point{content.x1, content.y1},
                       Point{content.x0, content.y1}}) {
    const Point p = shape.MapPoint(corner);
    box.Merge({p.x, p.y, p.x, p.y});
  }
  std::vector<Point> handles;
  if (withHandles) {
    for (const AutoShapeHandle& h : shape.handles) {
      handles.push_back(shape.MapPoint(h.position));
      box.Merge({handles.back().x, handles.back().y, handles.back().x, handles.back().y});
    }
  }
  if (box.Empty()) box = {0, 0, 1, 1};
  const double handleRoom = withHandles ? 5 : 0;
  const double availableW = std::max(1.0, width - 2 * (margin + handleRoom));
  const double availableH = std::max(1.0, height - 2 * (margin + handleRoom));
  // The tighter side decides, and the offsets centre the rest. Content of 200 by 100 at the origin
  // in a 120 by 120 picture with margin 4 and no handles gets scale 0.56 and offsets 4 and 32.
  const double scale = std::min(availableW / std::max(box.x1 - box.x0, 1e-6), availableH / std::max(box.y1 - box.y0, 1e-6));
  const double offsetX = (width - (box.x1 - box.x0) * scale) / 2 - box.x0 * scale;
  const double offsetY = (height - (box.y1 - box.y0) * scale) / 2 - box.y0 * scale;
  const AffineMatrix2D view{scale, 0, 0, scale, offsetX, offsetY};

  Document document;
  document.AddAutoShape(0, shape);
  DrawingRender render = RenderDrawingToBitmap(nullptr, document, width, height, view, {});
  // The explicit move is needed because a member of a local is not moved on return by itself.
  if (!render.ok() || handles.empty()) return std::move(render.image);

  cairo_surface_t* surface = SurfaceFromImage(render.image);
  cairo_t* cr = cairo_create(surface);
  for (size_t i = 0; i < handles.size(); ++i) {
    // The mapped points were collected in the shape's own order, so one index serves both lists.
    const AutoShapeHandle& h = shape.handles[i];
    const Point p = view.Map(handles[i]);
    uint32_t argb = 0xFF3A7BD5;
    // The preset blue stays when the handle's text is not a colour.
    autoshapes::ParseHandleColour(h.extra, argb);
    if (h.action == u"click") {
      cairo_rectangle(cr, p.x - 4, p.y - 4, 8, 8);
    } else {
      cairo_arc(cr, p.x, p.y, 4.5, 0, 2 * M_PI);
    }
    cairo_set_source_rgba(cr, ((argb >> 16) & 255) / 255.0, ((argb >> 8) & 255) / 255.0, (argb & 255) / 255.0,
                          (argb >> 24) / 255.0);
    cairo_fill_preserve(cr);
    cairo_set_source_rgb(cr, 0.1, 0.1, 0.1);
    cairo_set_line_width(cr, 1.2);
    cairo_stroke(cr);
  }
  cairo_destroy(cr);
  platform::RasterImage out = ImageFromSurface(surface);
  cairo_surface_destroy(surface);
  return out;
}

}  // namespace pathlib
