/*
 * Checks the operations that edit a path in place, such as closing and breaking contours,
 * deleting, moving and retyping nodes, and turning lines into curves. A path is one flat node list
 * where a cubic takes three kCurve nodes, two control points and then the end on the curve, so the
 * indices used here count control points too. The tests build a small path, run an operation and
 * compare positions, verbs and flags. An edit that does not apply returns false, and on a dangling
 * control it must also leave the path as it was.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "DrawingTestSupport.h"
#include "drawing/Path.h"

using namespace pathlib;
using namespace drawing_test;

namespace {

// Control points are included, so one comparison covers node count and order; flags need their own
// checks.
std::vector<Point> Positions(const Path& p) {
  std::vector<Point> out;
  for (const PathNode& n : p.nodes) out.push_back(n.Position());
  return out;
}

std::vector<int> Verbs(const Path& p) {
  std::vector<int> out;
  for (const PathNode& n : p.nodes) out.push_back(n.verb);
  return out;
}

// A smooth curve node at (10, 0) between two cubics: incoming handle at
// (10 - in, 0) direction varied by the caller, outgoing at `out`.
Path CurveThrough(Point in, Point out) {
  // Both arguments are absolute positions, not offsets. In the result `in` is node 2, the node at
  // (10, 0) is node 3 and `out` is node 4.
  Path p;
  p.Append(kMoveTo, {0, 0});
  AddCubic(p, {3, 0}, in, {10, 0});
  AddCubic(p, out, {17, 0}, {20, 0});
  return p;
}

TEST(PathCloseContour, TwinsWithinToleranceOtherwiseAddsALine) {
  // The last point is 1e-7 from the start, so it serves as the start's twin: it gets the closes
  // flag and the count stays 4.
  Path near = Polygon({{0, 0}, {10, 0}, {10, 10}, {1e-7, 0}}, false);
  ASSERT_TRUE(near.CloseContour());
  EXPECT_EQ(near.Size(), 4u);
  EXPECT_EQ(near.nodes.back().closes, 1);
  EXPECT_FALSE(near.CloseContour());  // already closes

  // A gap of 1 is too wide for a twin, so a line-to back to (0, 0) is appended and the flag sits
  // on that new fifth node.
  Path far = Polygon({{0, 0}, {10, 0}, {10, 10}, {1, 0}}, false);
  ASSERT_TRUE(far.CloseContour());
  ASSERT_EQ(far.Size(), 5u);
  EXPECT_EQ(far.nodes.back().Position(), (Point{0, 0}));
  EXPECT_EQ(far.nodes.back().verb, kLineTo);
  EXPECT_EQ(far.nodes.back().closes, 1);

  Path lastMove = Polygon({{0, 0}, {1, 0}}, false);
  // The last contour is now a lone move-to with nothing to close, and the open contour before it
  // is not closed in its place.
  lastMove.Append(kMoveTo, {5, 5});
  EXPECT_FALSE(lastMove.CloseContour());
}

TEST(PathBreakAt, ReopensAClosedSquareAtTheNode) {
  Path square = Polygon({{0, 0}, {10, 0}, {10, 10}, {0, 10}});  // A B C D
  square.nodes[2].selected = 1;
  ASSERT_TRUE(square.CanBreakAt(1));
  // The new order is B C D A. The segment from A to B is dropped, while the implied edge from D to
  // A becomes a real line-to. The selection moves from C to the new start.
  ASSERT_TRUE(square.BreakAt(1));
  EXPECT_EQ(Positions(square), (std::vector<Point>{{10, 0}, {10, 10}, {0, 10}, {0, 0}}));
  EXPECT_EQ(Verbs(square), (std::vector<int>{kMoveTo, kLineTo, kLineTo, kLineTo}));
  EXPECT_EQ(square.SelectedNodes(), (std::vector<size_t>{0}));
  for (const PathNode& n : square.nodes) EXPECT_EQ(n.closes, 0);
}

TEST(PathBreakAt, OpenPathSplitsInTwoAndRefusesItsEnds) {
  Path open = Polygon({{0, 0}, {10, 0}, {20, 0}, {30, 0}}, false);
  EXPECT_FALSE(open.CanBreakAt(0));
  EXPECT_FALSE(open.BreakAt(3));
  EXPECT_FALSE(open.BreakAt(0));
  // No segment is lost here: (20, 0) ends the first contour as node 2 and starts the second as
  // node 3, and the second copy ends up selected.
  ASSERT_TRUE(open.BreakAt(2));
  EXPECT_EQ(Verbs(open), (std::vector<int>{kMoveTo, kLineTo, kLineTo, kMoveTo, kLineTo}));
  EXPECT_EQ(open.nodes[3].Position(), (Point{20, 0}));
  EXPECT_EQ(open.SelectedNodes(), (std::vector<size_t>{3}));
}

TEST(PathBreakAt, ClosedContourWithSeamTwinKeepsItsCurves) {
  // A circle-like contour whose last node is the twin of its first.
  Path p;
  p.Append(kMoveTo, {0, -10});
  AddCubic(p, {5, -10}, {10, -5}, {10, 0});
  AddCubic(p, {10, 5}, {5, 10}, {0, 10});
  AddCubic(p, {-5, 10}, {-10, 5}, {-10, 0});
  AddCubic(p, {-10, -5}, {-5, -10}, {0, -10});
  p.nodes.back().closes = 1;
  ASSERT_TRUE(p.BreakAt(6));  // at (0, 10): the arc that ended there goes
  // Of 13 nodes, the two controls of the removed arc go, and the seam's twin pair at (0, -10)
  // merges into one node: 13 - 2 - 1 = 10.
  ASSERT_EQ(p.Size(), 10u);   // move-to and three cubics
  EXPECT_EQ(p.nodes.front().Position(), (Point{0, 10}));
  EXPECT_EQ(p.nodes.back().Position(), (Point{10, 0}));
  EXPECT_EQ(Verbs(p)[9], kCurve);
  EXPECT_EQ(p.nodes[1].Position(), (Point{-5, 10}));
  EXPECT_EQ(p.nodes.back().closes, 0);
}

TEST(PathDeleteNode, EitherControlPointStraightensItsCubic) {
  for (size_t control : {1u, 2u}) {
    Path p;
    p.Append(kMoveTo, {0, 0});
    AddCubic(p, {0, 10}, {10, 10}, {10, 0});
    p.nodes.back().smooth = 1;
    // Removing one control leaves too few nodes for a cubic, so the other goes too and the end
    // becomes a line-to that keeps its smooth flag.
    ASSERT_TRUE(p.DeleteNode(control));
    ASSERT_EQ(p.Size(), 2u);
    EXPECT_EQ(p.nodes[1].verb, kLineTo);
    EXPECT_EQ(p.nodes[1].Position(), (Point{10, 0}));
    EXPECT_EQ(p.nodes[1].smooth, 1);
  }
}

TEST(PathDeleteNode, CurveEndTakesItsControlsAndADanglingControlIsRefused) {
  Path p;
  p.Append(kMoveTo, {0, 0});
  AddCubic(p, {0, 10}, {10, 10}, {10, 0});
  p.Append(kLineTo, {20, 0});
  // Node 3 ends the cubic, so its controls 1 and 2 go with it; left behind, they would be curve
  // nodes without an end.
  ASSERT_TRUE(p.DeleteNode(3));
  EXPECT_EQ(Positions(p), (std::vector<Point>{{0, 0}, {20, 0}}));
  EXPECT_FALSE(p.DeleteNode(7));

  Path dangling;
  dangling.Append(kMoveTo, {0, 0});
  // A single control with no second control and no end after it, so there is no whole cubic to
  // straighten.
  dangling.Append(kCurve, {1, 1}, 0, 0, 0, 0, 0);
  const Path before = dangling;
  EXPECT_FALSE(dangling.DeleteNode(1));
  EXPECT_EQ(dangling, before);
}

TEST(PathNormalize, RepairsStructure) {
  Path moves;
  moves.Append(kMoveTo, {0, 0});
  moves.Append(kMoveTo, {1, 1});
  moves.Append(kLineTo, {2, 2});
  bool changed = false;
  // The result has three states: true for a usable path, false for an empty one, and nullopt for a
  // structure that cannot be repaired. The first of two move-tos in a row draws nothing and is
  // dropped.
  EXPECT_EQ(moves.Normalize(&changed), std::optional<bool>(true));
  EXPECT_TRUE(changed);
  EXPECT_EQ(Positions(moves), (std::vector<Point>{{1, 1}, {2, 2}}));

  Path trailing = Polygon({{0, 0}, {1, 0}}, false);
  trailing.Append(kMoveTo, {5, 5});
  trailing.Append(kMoveTo, {6, 6});
  EXPECT_EQ(trailing.Normalize(), std::optional<bool>(true));
  EXPECT_EQ(trailing.Size(), 2u);

  Path clean = Polygon({{0, 0}, {1, 0}});
  // `changed` is still true from the first call, so this also shows that Normalize writes false
  // when it had nothing to repair.
  EXPECT_EQ(clean.Normalize(&changed), std::optional<bool>(true));
  EXPECT_FALSE(changed);

  Path empty;
  EXPECT_EQ(empty.Normalize(&changed), std::optional<bool>(false));

  Path malformed;
  malformed.Append(kMoveTo, {0, 0});
  // One curve node followed by a line-to cannot form a cubic.
  malformed.Append(kCurve, {1, 1}, 0, 0, 0, 0, 0);
  malformed.Append(kLineTo, {2, 2});
  EXPECT_EQ(malformed.Normalize(), std::nullopt);

  Path startsWithLine;
  startsWithLine.Append(kLineTo, {0, 0});
  // The first node has to become a move-to, and a contour's start cannot also be its closing node,
  // so the flag is cleared.
  startsWithLine.nodes[0].closes = 1;
  startsWithLine.Append(kLineTo, {1, 0});
  EXPECT_EQ(startsWithLine.Normalize(), std::optional<bool>(true));
  EXPECT_EQ(startsWithLine.nodes[0].verb, kMoveTo);
  EXPECT_EQ(startsWithLine.nodes[0].closes, 0);
}

TEST(PathSetNodeType, SymmetricEvensTheHandlesOnOneLine) {
  Path p = CurveThrough({8, 0}, {10, 6});  // lengths 2 and 6, at a right angle
  // Type 2 is symmetric, 1 smooth and 0 corner. Both handles take the mean length, (2 + 6) / 2 =
  // 4.
  p.SetNodeType(3, 2);
  const Point node = p.nodes[3].Position(), in = p.nodes[2].Position(), out = p.nodes[4].Position();
  EXPECT_NEAR(Distance(node, in), 4, 1e-12);
  EXPECT_NEAR(Distance(node, out), 4, 1e-12);
  EXPECT_NEAR(Cross(in - node, out - node), 0, 1e-12);
  // A zero cross product also holds for handles folded onto the same side; the negative dot
  // product shows they point apart.
  EXPECT_LT(Dot(in - node, out - node), 0);
  EXPECT_EQ(p.nodes[3].symmetric, 1);
  EXPECT_EQ(p.nodes[3].smooth, 0);
  EXPECT_EQ(p.ClassifyHandles(3), 2);
}

TEST(PathSetNodeType, SmoothKeepsLengthsAndCornerRetracts) {
  Path p = CurveThrough({8, 0}, {10, 6});
  p.SetNodeType(3, 1);
  EXPECT_NEAR(Distance(p.nodes[3].Position(), p.nodes[2].Position()), 2, 1e-12);
  EXPECT_NEAR(Distance(p.nodes[3].Position(), p.nodes[4].Position()), 6, 1e-12);
  EXPECT_EQ(p.ClassifyHandles(3), 1);
  // Going back to a corner puts both handles on the node itself, at zero length.
  p.SetNodeType(3, 0);
  EXPECT_EQ(p.nodes[2].Position(), (Point{10, 0}));
  EXPECT_EQ(p.nodes[4].Position(), (Point{10, 0}));
  EXPECT_EQ(p.ClassifyHandles(3), 0);
  EXPECT_EQ(p.ClassifyHandles(2), 0);  // a control point
  EXPECT_EQ(p.ClassifyHandles(99), 0);
}

TEST(PathTwinNode, SeamEndsOfAClosedContour) {
  Path p;
  p.Append(kMoveTo, {0, 0});
  p.Append(kLineTo, {10, 0});
  // The end is 0.0005 away from the start and still counts as its twin, but only while the closes
  // flag is set.
  AddCubic(p, {10, 10}, {0, 10}, {0.0005, 0});
  p.nodes.back().closes = 1;
  EXPECT_EQ(p.TwinNode(0), std::optional<size_t>(4));
  EXPECT_EQ(p.TwinNode(4), std::optional<size_t>(0));
  EXPECT_EQ(p.TwinNode(1), std::nullopt);
  EXPECT_EQ(p.TwinNode(2), std::nullopt);
  p.nodes.back().closes = 0;
  EXPECT_EQ(p.TwinNode(0), std::nullopt);
}

TEST(PathMoveNode, MovesTheTwinAndHandlesByTheSameDelta) {
  Path p;
  p.Append(kMoveTo, {0, 0});
  AddCubic(p, {5, -5}, {10, -5}, {10, 0});
  AddCubic(p, {10, 5}, {-5, 5}, {0, 0});
  p.nodes.back().closes = 1;
  // The start's incoming handle hangs on its twin, node 6, so node 5 has to move as well: (-5, 5)
  // plus (1, 2) gives (-4, 7).
  p.MoveNode(0, {1, 2}, true, true);
  EXPECT_EQ(p.nodes[0].Position(), (Point{1, 2}));
  EXPECT_EQ(p.nodes[1].Position(), (Point{6, -3}));
  EXPECT_EQ(p.nodes[6].Position(), (Point{1, 2}));
  EXPECT_EQ(p.nodes[5].Position(), (Point{-4, 7}));
  EXPECT_EQ(p.nodes[3].Position(), (Point{10, 0}));
}

TEST(PathMoveNode, ControlPointTurnsTheOppositeHandleOfASmoothNode) {
  for (bool symmetric : {false, true}) {
    Path p = CurveThrough({8, 0}, {13, 0});
    p.nodes[3].smooth = !symmetric;
    p.nodes[3].symmetric = symmetric;
    // The opposite handle turns to point along positive y. A smooth node keeps that handle's own
    // length of 3, a symmetric one copies the 4.
    p.MoveNode(2, {10, -4}, true, false);  // incoming handle now straight up, length 4
    const Point out = p.nodes[4].Position();
    EXPECT_NEAR(out.x, 10, 1e-12);
    EXPECT_NEAR(out.y, symmetric ? 4 : 3, 1e-12);
  }
  Path corner = CurveThrough({8, 0}, {13, 0});
  corner.MoveNode(2, {10, -4}, true, false);
  EXPECT_EQ(corner.nodes[4].Position(), (Point{13, 0}));
}

TEST(PathSegmentToCurve, GivesTheLineThirdPointHandles) {
  Path p = Polygon({{0, 0}, {9, 3}}, false);
  // Handles at one and two thirds of (9, 3) keep the segment straight. The end moves from index 1
  // to index 3.
  ASSERT_TRUE(p.SegmentToCurve(1));
  EXPECT_EQ(Verbs(p), (std::vector<int>{kMoveTo, kCurve, kCurve, kCurve}));
  EXPECT_EQ(p.nodes[1].Position(), (Point{3, 1}));
  EXPECT_EQ(p.nodes[2].Position(), (Point{6, 2}));
  EXPECT_EQ(p.nodes[1].onCurve, 0);
  EXPECT_EQ(p.nodes[3].onCurve, 1);
  EXPECT_FALSE(p.SegmentToCurve(3));  // no longer a line-to
  EXPECT_FALSE(p.SegmentToCurve(0));
}

TEST(PathSelection, ListsSelectedNodesAndAnchors) {
  Path p;
  p.Append(kMoveTo, {0, 0}, 1);
  p.Append(kCurve, {1, 1}, 1, 0, 0, 0, 0);
  p.Append(kCurve, {2, 1}, 0, 0, 0, 0, 0);
  p.Append(kCurve, {3, 0}, 1);
  EXPECT_EQ(p.SelectedNodes(), (std::vector<size_t>{0, 1, 3}));
  // Node 1 is selected but is a control point, so it is missing here.
  EXPECT_EQ(p.SelectedAnchors(), (std::vector<size_t>{0, 3}));
}

}  // namespace
