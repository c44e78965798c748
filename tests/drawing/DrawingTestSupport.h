// Small builders for paths in the drawing tests.
#pragma once

#include <initializer_list>

#include "drawing/Path.h"

namespace drawing_test {

using pathlib::Path;
using pathlib::Point;

// A polyline contour; `closed` sets `closes` on its last node.
inline void AddPolygon(Path& p, std::initializer_list<Point> points, bool closed = true) {
  bool first = true;
  for (Point pt : points) {
    p.Append(first ? pathlib::kMoveTo : pathlib::kLineTo, pt);
    first = false;
  }
  if (closed) p.nodes.back().closes = 1;
}

inline void AddCubic(Path& p, Point c1, Point c2, Point end) {
  p.Append(pathlib::kCurve, c1, 0, 0, 0, 0, 0);
  p.Append(pathlib::kCurve, c2, 0, 0, 0, 0, 0);
  p.Append(pathlib::kCurve, end);
}

inline Path Polygon(std::initializer_list<Point> points, bool closed = true) {
  Path p;
  AddPolygon(p, points, closed);
  return p;
}

}  // namespace drawing_test
