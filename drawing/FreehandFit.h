// Fitting cubic Bezier segments to the pointer positions of a freehand
// stroke: least squares with chord-length parameters, Newton-Raphson
// reparameterisation and recursive splitting at the worst point, with end
// and split tangents taken from points several tolerances away and one
// smooth tangent across the seam of a closed stroke. Pure functions.
#pragma once

#include <cstddef>
#include <vector>

#include "drawing/Path.h"

namespace pathlib {

struct FreehandFitOptions {
  double error = 2;           // largest distance from stroke to curve; at least 1e-6
  bool closed = false;        // the end joins the start smoothly
  double minimumSpacing = 0;  // points closer than this to the last kept one are dropped
};

// P0 start, P1 and P2 control points, P3 end.
struct CubicSegment {
  Point p[4];
};

// A start node at the first kept point, then a line (two points) or cubic
// segments; anchors smooth except the ends of an open stroke. Empty for no
// points.
Path FitFreehandCurve(const std::vector<Point>& points, const FreehandFitOptions& options);

// Fits points[first..last] leaving the first point along `left` and entering
// the last against `right` (pointing back into the run), appending segments.
// Split tangents look at points up to 4 * error away, anywhere in `points`.
void FitCubicSegments(const std::vector<Point>& points, size_t first, size_t last, Point left, Point right,
                      double error, std::vector<CubicSegment>& out);
std::vector<double> ChordLengthParameters(const std::vector<Point>& points, size_t first, size_t last);
CubicSegment GenerateBezier(const std::vector<Point>& points, size_t first, size_t last,
                            const std::vector<double>& parameters, Point left, Point right);
double NewtonRefineParameter(const CubicSegment& cubic, Point point, double parameter);
// De Casteljau evaluation of degree 1 to 3 (degree + 1 control points).
Point EvaluateBezier(const Point* controls, int degree, double t);

}  // namespace pathlib
