/*
 * Turns pointer gestures into placed auto shapes and finds their labels again, converting between
 * the 400 x 300 design area and canvas units. BuildAutoShapeFromDrag sorts a gesture and picks the
 * box; GenerateAutoShape runs the program for it, fits the paints, then settles the transform.
 * RegenerateAutoShape re-runs a shape in place, and FindAutoShapeLabel applies it to a copy before
 * hit testing.
 */
#include "pictureeditor/AutoShapePlacement.h"

#include <algorithm>
#include <cmath>

#include "drawing/AutoShapeRuntime.h"

namespace pictureeditor {

pathlib::Rect DefaultAutoShapeBox(double pictureWidth, double pictureHeight, Point centre) {
  // The tighter limit wins, so the box keeps the 4:3 design ratio: a 1000 x 600 picture gives
  // limits of 1.6 and 1.05, hence a box of 420 x 315.
  const double s = std::min(pictureHeight * 0.8 / kAutoShapeDesignHeight, pictureWidth * 0.42 / kAutoShapeDesignWidth);
  const double hw = kAutoShapeDesignWidth * s / 2, hh = kAutoShapeDesignHeight * s / 2;
  return {centre.x - hw, centre.y - hh, centre.x + hw, centre.y + hh};
}

bool GenerateAutoShape(const AutoShapeRequest& request, const pathlib::Rect& box,
                       const std::optional<std::pair<Point, Point>>& points, bool stretch, pathlib::AutoShape& out,
                       std::u16string& error) {
  error.clear();
  if (request.name.empty()) return false;
  const double s = std::min((box.y1 - box.y0) / kAutoShapeDesignHeight, (box.x1 - box.x0) / kAutoShapeDesignWidth);
  // Written as !(s > 0) so that a NaN is refused along with zero and negative scales.
  if (!(s > 0) || !std::isfinite(s)) return false;
  const double cx = (box.x0 + box.x1) / 2, cy = (box.y0 + box.y1) / 2;
  const pathlib::AffineMatrix2D placement{s, 0, 0, s, cx - s * kAutoShapeDesignWidth / 2,
                                          cy - s * kAutoShapeDesignHeight / 2};
  std::optional<autoshapes::ShapeInsertion> insertion;
  if (points) {
    const pathlib::AffineMatrix2D inverse = placement.Inverse();
    // A drag from BuildAutoShapeFromDrag starts at the box centre, so its press arrives as (200,
    // 150); at s = 1.05 a move 105 units right arrives as (300, 150).
    const Point a = inverse.Map(points->first), b = inverse.Map(points->second);
    insertion = autoshapes::ShapeInsertion{a.x, a.y, b.x, b.y};
  }
  std::optional<std::map<std::u16string, std::u16string>> overrides;
  if (!request.defaults.empty()) overrides = request.defaults;
  pathlib::AutoShape shape;
  if (!autoshapes::CreateAutoShape(request.name, kAutoShapeDesignWidth, kAutoShapeDesignHeight, {}, placement, shape,
                                   error, insertion, overrides)) {
    return false;
  }
  shape.overrides = request.style;
  // The paints are fitted to the bounds of the shape just generated, so this must follow the
  // program's run and precede ApplyPaintOverrides.
  shape.overrides.FitToBox(shape.ContentBounds(), false);
  shape.segmentOverrides = request.segmentStyles;
  for (auto& [segment, paint] : shape.segmentOverrides) paint.FitToBox(shape.SegmentBounds(segment), false);
  shape.ApplyPaintOverrides();
  if (!points) {
    const pathlib::Rect content = shape.ContentBounds();
    const double w = content.x1 - content.x0, h = content.y1 - content.y0;
    // Content without width or height, such as a level line, keeps the transform it has;
    // stretching it would divide by zero.
    if (w > 0 && h > 0) {
      if (stretch) {
        // Each axis scales on its own. Content from x = 50 to 250 on a box from 100 to 500 gives
        // sx = 2 and an offset of 0, so 50 lands on 100 and 250 on 500.
        const double sx = (box.x1 - box.x0) / w, sy = (box.y1 - box.y0) / h;
        shape.transform = {sx, 0, 0, sy, box.x0 - sx * content.x0, box.y0 - sy * content.y0};
      } else {
        shape.transform = {s, 0, 0, s, cx - s * (content.x0 + content.x1) / 2, cy - s * (content.y0 + content.y1) / 2};
      }
    }
  }
  // Reached only on success, so a failed run leaves the caller's shape as it was.
  out = std::move(shape);
  return true;
}

bool BuildAutoShapeFromDrag(const AutoShapeRequest& request, double pictureWidth, double pictureHeight, double zoom,
                            Point start, Point current, pathlib::AutoShape& out, std::u16string& error) {
  error.clear();
  const pathlib::Rect defaultBox = DefaultAutoShapeBox(pictureWidth, pictureHeight, start);
  const double dx = std::abs(current.x - start.x) * zoom, dy = std::abs(current.y - start.y) * zoom;
  if (dx < 3 && dy < 3) return GenerateAutoShape(request, defaultBox, std::nullopt, false, out, error);
  // Tested before the 8 pixel limit, so a program that takes the drag also gets thin ones, such as
  // a level line.
  if (request.usesDrag) return GenerateAutoShape(request, defaultBox, std::make_pair(start, current), false, out, error);
  // One short side is enough to refuse: 40 x 5 pixels builds nothing, and the error stays empty.
  if (dx < 8 || dy < 8) return false;
  const pathlib::Rect box{std::min(start.x, current.x), std::min(start.y, current.y), std::max(start.x, current.x),
                          std::max(start.y, current.y)};
  return GenerateAutoShape(request, box, std::nullopt, true, out, error);
}

void RegenerateAutoShape(pathlib::AutoShape& shape) {
  if (pathlib::IAutoShapeRuntime* runtime = pathlib::InstalledAutoShapeRuntime()) {
    std::u16string ignored;
    runtime->redraw(shape, ignored);
  }
  if (shape.paths.empty()) return;
  const pathlib::AutoShapePath* path = shape.FindPath(shape.activeSegment);
  shape.style = path ? path->style : shape.paths.front().style;
}

std::optional<AutoShapeLabelTarget> FindAutoShapeLabel(const pathlib::Document& drawing, uint32_t id, Point p) {
  const pathlib::Node* node = drawing.FindNode(id);
  if (!node) return std::nullopt;
  const auto* found = std::get_if<pathlib::AutoShape>(&node->payload);
  if (!found) return std::nullopt;
  // The drawing is const, so the program re-runs on a copy and the document's shape stays
  // unchanged.
  pathlib::AutoShape copy = *found;
  RegenerateAutoShape(copy);
  if (copy.editableTextSegments.empty()) return std::nullopt;
  const pathlib::AffineMatrix2D world = drawing.WorldTransform(id);
  for (const pathlib::AutoShapeText& item : copy.texts) {
    pathlib::AffineMatrix2D m = world;
    if (copy.cage) {
      const Point centre = copy.transform.Map({(item.box.x0 + item.box.x1) / 2, (item.box.y0 + item.box.y1) / 2});
      // The factors build up from the outside in: a design point goes through the shape's
      // transform, then the cage's local transform taken at the text's centre, then the world
      // transform.
      m = m * copy.cage->LocalTransform(centre);
    }
    m = m * copy.transform;
    const double det = m.Determinant();
    // A collapsed or overflowing matrix has no usable inverse for the hit test below.
    if (det == 0 || !std::isfinite(det)) continue;
    if (std::find(copy.editableTextSegments.begin(), copy.editableTextSegments.end(), item.name) ==
        copy.editableTextSegments.end()) {
      continue;
    }
    const Point local = m.Inverse().Map(p);
    // The box corners may come in either order, so they are sorted before the test, which counts
    // the edges as inside.
    const double x0 = std::min(item.box.x0, item.box.x1), x1 = std::max(item.box.x0, item.box.x1);
    const double y0 = std::min(item.box.y0, item.box.y1), y1 = std::max(item.box.y0, item.box.y1);
    if (local.x < x0 || local.x > x1 || local.y < y0 || local.y > y1) continue;
    AutoShapeLabelTarget target;
    target.id = id;
    target.name = item.name;
    const auto edited = copy.editedTexts.find(item.name);
    target.text = edited != copy.editedTexts.end() ? edited->second : item.text;
    target.toCanvas = m;
    target.box = item.box;
    target.fontSize = item.fontSize;
    return target;
  }
  return std::nullopt;
}

}  // namespace pictureeditor
