// Freehand stroke fitting: thinning, straight strokes, a sharp V, a closed
// circle and degenerate strokes.
#include "drawing/FreehandFit.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace pathlib;

// Returns indexes rather than points, so that callers can reach the control points next to an
// anchor.
std::vector<size_t> Anchors(const Path& path) {
  std::vector<size_t> out;
  for (size_t i = 0; i < path.Size(); ++i)
    if (path.nodes[i].onCurve) out.push_back(i);
  return out;
}

TEST(FreehandFit, ThinningAndShortStrokes) {
  EXPECT_TRUE(FitFreehandCurve({}, {}).Empty());
  // The second point is 0.5 away, less than the spacing of 0.75 given last in the options, so
  // thinning drops it and a lone move remains.
  const Path one = FitFreehandCurve({{0, 0}, {0.5, 0}}, {2, false, 0.75});
  ASSERT_EQ(one.Size(), 1u);
  EXPECT_EQ(one.nodes[0].verb, kMoveTo);
  // Two points give a plain line, not a curve, and the closed option sets the flag on its last
  // node.
  const Path two = FitFreehandCurve({{0, 0}, {5, 0}}, {2, true, 0.75});
  ASSERT_EQ(two.Size(), 2u);
  EXPECT_EQ(two.nodes[1].verb, kLineTo);
  EXPECT_EQ(two.nodes[1].closes, 1);
}

TEST(FreehandFit, CollinearPointsGiveOneStraightSegment) {
  std::vector<Point> line;
  // 41 evenly spaced points from (0, 0) to (100, 50).
  for (int i = 0; i <= 40; ++i) line.push_back({i * 2.5, i * 1.25});
  const Path path = FitFreehandCurve(line, {2, false, 0.75});
  // Four nodes are one cubic: the start, two control points and the end.
  ASSERT_EQ(path.Size(), 4u);
  for (const PathNode& n : path.nodes) EXPECT_NEAR(n.y, n.x / 2, 1e-9);  // control points on the line
  EXPECT_EQ(path.nodes[3].Position(), (Point{100, 50}));
  EXPECT_EQ(path.nodes[0].smooth + path.nodes[3].smooth, 0);  // the ends of an open stroke stay corners
}

TEST(FreehandFit, SharpVSplitsIntoSmoothHalves) {
  std::vector<Point> v;
  // Rises to the tip at (50, 50) and falls to (100, 0).
  for (int i = 0; i <= 50; ++i) v.push_back({double(i), double(i)});
  for (int i = 51; i <= 100; ++i) v.push_back({double(i), double(100 - i)});
  const Path path = FitFreehandCurve(v, {2, false, 0.75});
  const std::vector<size_t> anchors = Anchors(path);
  ASSERT_GE(anchors.size(), 3u);
  // Leaves out the first and last anchors, which have a neighbour on one side only.
  for (size_t k = 1; k + 1 < anchors.size(); ++k) {
    const size_t a = anchors[k];
    EXPECT_EQ(path.nodes[a].smooth, 1);
    const Point in = path.nodes[a - 1].Position() - path.nodes[a].Position();
    const Point out = path.nodes[a + 1].Position() - path.nodes[a].Position();
    // The cross product grows with both lengths, so the tolerance is scaled by them. It is also
    // zero for handles pointing the same way, which the dot product below rules out.
    EXPECT_NEAR(Cross(in, out), 0, 1e-6 * Length(in) * Length(out) + 1e-9);  // opposite tangents: no corner
    EXPECT_LT(Dot(in, out), 0);
  }
  for (const FlatPoint& f : path.Flatten(0.1)) {
    // The curve may run slightly past the ends, where the V has no height to compare with. The
    // bound of 12 is wide because smooth anchors round off the tip.
    const double x = std::clamp(f.x, 0.0, 100.0);
    EXPECT_LT(std::abs(f.y - (x <= 50 ? x : 100 - x)), 12.0);
  }
}

TEST(FreehandFit, ClosedCircle) {
  std::vector<Point> circle;
  // Points every 4 degrees, the last at 356, so the fit itself has to bridge the gap back to the
  // start.
  for (int i = 0; i < 90; ++i) circle.push_back({100 + 50 * std::cos(i * M_PI / 45), 100 + 50 * std::sin(i * M_PI / 45)});
  const Path path = FitFreehandCurve(circle, {2, true, 0.75});
  ASSERT_GT(path.Size(), 4u);
  EXPECT_EQ(path.nodes.back().closes, 1);
  // A closed fit repeats the start as its last node besides setting the flag.
  EXPECT_EQ(path.nodes.back().Position(), path.nodes.front().Position());
  for (size_t a : Anchors(path)) EXPECT_EQ(path.nodes[a].smooth, 1) << a;
  // The seam is smooth too: leaving the start and arriving at the end agree.
  const Point leave = path.nodes[1].Position() - path.nodes[0].Position();
  const Point arrive = path.nodes.back().Position() - path.nodes[path.Size() - 2].Position();
  EXPECT_NEAR(Cross(leave, arrive), 0, 1e-6 * Length(leave) * Length(arrive));
  for (const FlatPoint& f : path.Flatten(0.1)) EXPECT_NEAR(std::hypot(f.x - 100, f.y - 100), 50, 2.0);
}

TEST(FreehandFit, CoincidentPointsAreParameterisedUniformly) {
  const std::vector<Point> same(4, Point{3, 4});
  // All chords have length zero, and dividing by their sum would give no usable numbers. The
  // parameters are spaced evenly instead.
  EXPECT_EQ(ChordLengthParameters(same, 0, 3), (std::vector<double>{0, 1.0 / 3, 2.0 / 3, 1}));
  // A spacing of 0 turns thinning off, so the equal points reach the fit.
  const Path path = FitFreehandCurve(same, {2, false, 0});
  ASSERT_EQ(path.Size(), 4u);
  for (const PathNode& n : path.nodes) EXPECT_EQ(n.Position(), (Point{3, 4}));
}

TEST(FreehandFit, BezierHelpers) {
  const Point line[2] = {{0, 0}, {10, 20}};
  EXPECT_EQ(EvaluateBezier(line, 1, 0.25), (Point{2.5, 5}));
  const CubicSegment c{{{0, 0}, {10, 0}, {20, 0}, {30, 0}}};
  // Evenly spaced control points make x = 30t. At 0.4 the curve is at 12, so one Newton step adds
  // 3 / 30 and lands on 0.5.
  EXPECT_NEAR(NewtonRefineParameter(c, {15, 0}, 0.4), 0.5, 1e-12);
}

}  // namespace
