/*
 * Checks what can be read from a path: its flattened outline, bounds, inside test, position along
 * its length, nearest point and hits, plus splitting a segment and picking out closed contours.
 * Flattened points carry the parameter t and the index of the path node they belong to, which ties
 * them back to the editable nodes. The shapes are small enough to work out the expected values by
 * hand.
 */
#include "drawing/Path.h"

#include <gtest/gtest.h>

#include <cmath>

#include "DrawingTestSupport.h"

using namespace pathlib;
using namespace drawing_test;

namespace {

TEST(FlattenCubic, StraightCubicIsOnePointAndZeroToleranceStopsAtDepth12) {
  std::vector<FlatPoint> out;
  // The start point is not written, so a straight cubic yields just its end at t = 1.
  FlattenCubic({0, 0}, {1, 0}, {2, 0}, {3, 0}, 3, 0, 1, 0.5, 0, out);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].x, 3);
  EXPECT_EQ(out[0].t, 1);
  EXPECT_EQ(out[0].node, 3u);

  out.clear();
  // A tolerance of 0 is not met by this curve, so the depth limit is what ends the halving: 2^12 =
  // 4096 pieces, the first ending at t = 1/4096.
  FlattenCubic({0, 0}, {0, 10}, {10, 10}, {10, 0}, 3, 0, 1, 0, 0, out);
  EXPECT_EQ(out.size(), 4096u);
  EXPECT_EQ(out.back().x, 10);
  EXPECT_DOUBLE_EQ(out.front().t, 1.0 / 4096);
}

TEST(PathFlatten, ClosedTriangleEndsAtItsStartFlaggedClosing) {
  const std::vector<FlatPoint> flat = Polygon({{0, 0}, {10, 0}, {0, 10}}).Flatten(0.1);
  // Three corners plus a repeated start. The extra point belongs to node 2, the node that closes
  // the contour.
  ASSERT_EQ(flat.size(), 4u);
  EXPECT_EQ(flat[0].startsContour, 1);
  EXPECT_EQ(flat[2].closesContour, 1);
  EXPECT_EQ(flat[3].x, 0);
  EXPECT_EQ(flat[3].y, 0);
  EXPECT_EQ(flat[3].closesContour, 1);
  EXPECT_EQ(flat[3].node, 2u);
}

TEST(PathFlatten, SkipsNodesBeforeTheFirstMoveToAndAStrayCurveNode) {
  Path p;
  p.Append(kLineTo, {5, 5});
  p.Append(kMoveTo, {0, 0});
  p.Append(kLineTo, {1, 0});
  p.Append(kCurve, {2, 0}, 0, 0, 0, 0, 0);
  const std::vector<FlatPoint> flat = p.Flatten(0);
  ASSERT_EQ(flat.size(), 2u);
  // Node 0 comes before any move-to and is skipped, yet the index still refers to the full node
  // list.
  EXPECT_EQ(flat[0].node, 1u);
}

TEST(PathContainsPoint, NestedSquaresFollowTheNonzeroRule) {
  Path same = Polygon({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
  AddPolygon(same, {{3, 3}, {7, 3}, {7, 7}, {3, 7}});
  Path opposite = Polygon({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
  AddPolygon(opposite, {{3, 3}, {3, 7}, {7, 7}, {7, 3}});
  // The winding number at (5, 5) is 1 + 1 = 2 when both squares run the same way and 1 - 1 = 0
  // when the inner one is reversed, which makes a hole.
  EXPECT_TRUE(same.ContainsPoint({5, 5}, 0.1));
  EXPECT_FALSE(opposite.ContainsPoint({5, 5}, 0.1));
  EXPECT_TRUE(opposite.ContainsPoint({1, 5}, 0.1));
  EXPECT_FALSE(same.ContainsPoint({11, 5}, 0.1));
  // Open contours count as closed.
  EXPECT_TRUE(Polygon({{0, 0}, {10, 0}, {10, 10}}, false).ContainsPoint({8, 3}, 0.1));
  EXPECT_FALSE(Path().ContainsPoint({0, 0}, 0.1));
}

TEST(PathBounds, CountsCurveExtremaButNotControlPoints) {
  Path p;
  p.Append(kMoveTo, {0, 0});
  AddCubic(p, {0, 10}, {10, 10}, {10, 0});
  const PathBounds b = p.Bounds();
  EXPECT_DOUBLE_EQ(b.left, 0);
  EXPECT_DOUBLE_EQ(b.right, 10);
  EXPECT_DOUBLE_EQ(b.top, 0);
  // At t = 0.5 the two controls weigh 3/8 each, so y peaks at 0.75 * 10 = 7.5 and not at the
  // controls' 10.
  EXPECT_NEAR(b.bottom, 7.5, 1e-12);

  const PathBounds empty = Path().Bounds();
  EXPECT_EQ(empty.left, 0);
  EXPECT_EQ(empty.bottom, 0);
}

TEST(PathPointAtLength, WalksAcrossSegmentsAndStopsAtTheEnd) {
  const Path p = Polygon({{0, 0}, {10, 0}, {10, 10}}, false);
  struct Case {
    double s;
    Point point, tangent;
  } cases[] = {
      {-5, {0, 0}, {1, 0}}, {4, {4, 0}, {1, 0}}, {15, {10, 5}, {0, 1}}, {99, {10, 10}, {0, 0}},
  };
  // Lengths outside the path are clamped: -5 gives the start with the first segment's direction,
  // 99 gives the end with a zero tangent. 15 lies 5 into the second segment.
  for (const Case& c : cases) {
    const PointAtLengthResult r = p.PointAtLength(c.s, 0.1);
    EXPECT_TRUE(r.found);
    EXPECT_EQ(r.point, c.point) << c.s;
    EXPECT_EQ(r.tangent, c.tangent) << c.s;
  }
  EXPECT_FALSE(Path().PointAtLength(1, 0.1).found);
}

TEST(PathNearestPoint, GivesDistanceAndArcLength) {
  const Path p = Polygon({{0, 0}, {10, 0}, {10, 10}}, false);
  const NearestPointResult r = p.NearestPoint({13, 4}, 0.1);
  ASSERT_TRUE(r.found);
  EXPECT_EQ(r.point, (Point{10, 4}));
  EXPECT_DOUBLE_EQ(r.distance, 3);
  // The whole first segment, 10, plus 4 along the second.
  EXPECT_DOUBLE_EQ(r.length, 14);
  EXPECT_FALSE(Path().NearestPoint({0, 0}, 0.1).found);
}

TEST(PathHitTest, NodesPreferTheLaterAtEqualDistance) {
  Path p;
  p.Append(kMoveTo, {0, 0});
  AddCubic(p, {2, 0}, {4, 0}, {6, 0});
  // (1, 0) is exactly 1 away from both node 0 and control 1, and the later one wins.
  PathHit hit = p.HitTestNode({1, 0}, 2);
  EXPECT_EQ(hit.kind, kHitControl);
  EXPECT_EQ(hit.index, 1u);
  hit = p.HitTestNode({6, 1}, 2);
  EXPECT_EQ(hit.kind, kHitNode);
  EXPECT_EQ(hit.index, 3u);
  EXPECT_EQ(p.HitTestNode({20, 20}, 2).kind, kHitNothing);
}

TEST(PathHitTest, FindsTheImpliedClosingEdgeAfterACubic) {
  Path p;
  p.Append(kMoveTo, {0, 0});
  p.Append(kLineTo, {10, 0});
  AddCubic(p, {12, 4}, {12, 8}, {10, 10});
  p.nodes.back().closes = 1;
  // The implied edge runs from (10, 10) back to (0, 0).
  const PathHit hit = p.HitTestSegment({5.2, 4.8}, 0.5);
  EXPECT_EQ(hit.kind, kHitSegment);
  EXPECT_EQ(hit.index, 4u);
  // (5.2, 4.8) projects onto (5, 5), halfway along the edge and about 0.28 away. The hit carries
  // the index of the closing node, 4.
  EXPECT_NEAR(hit.t, 0.5, 1e-9);

  const PathHit line = p.HitTestSegment({4, 0.1}, 0.5);
  EXPECT_EQ(line.index, 1u);
  EXPECT_NEAR(line.t, 0.4, 1e-12);
}

TEST(PathSplitSegment, SplitsALineAndACubic) {
  Path line = Polygon({{0, 0}, {10, 0}}, false);
  line.nodes[1].selected = 1;
  // The new node takes index 1 together with the selection, and the old end moves to index 2
  // unselected.
  ASSERT_TRUE(line.SplitSegment(1, 0.25));
  ASSERT_EQ(line.Size(), 3u);
  EXPECT_EQ(line.nodes[1].Position(), (Point{2.5, 0}));
  EXPECT_EQ(line.nodes[1].selected, 1);
  EXPECT_EQ(line.nodes[2].selected, 0);
  EXPECT_FALSE(line.SplitSegment(0, 0.5));  // a move-to
  EXPECT_FALSE(line.SplitSegment(9, 0.5));

  Path cubic;
  cubic.Append(kMoveTo, {0, 0});
  AddCubic(cubic, {0, 10}, {10, 10}, {10, 0});
  cubic.nodes.back().closes = 1;
  // Taken before the split. The check further down allows 0.02, room for the 0.01 tolerance of
  // both flattenings.
  const std::vector<FlatPoint> before = cubic.Flatten(0.01);
  ASSERT_TRUE(cubic.SplitSegment(3, 0.5));
  ASSERT_EQ(cubic.Size(), 7u);
  EXPECT_EQ(cubic.nodes[3].Position(), (Point{5, 7.5}));
  EXPECT_EQ(cubic.nodes[3].onCurve, 1);
  // The closes flag has to stay on the last node; on the new one it would end the contour halfway.
  EXPECT_EQ(cubic.nodes[3].closes, 0);
  EXPECT_EQ(cubic.nodes[6].closes, 1);
  EXPECT_EQ(cubic.nodes[6].Position(), (Point{10, 0}));
  // The shape is the same: every point of the old flattening lies on the new path.
  for (const FlatPoint& f : before) EXPECT_LT(cubic.NearestPoint({f.x, f.y}, 0.01).distance, 0.02);
  EXPECT_FALSE(cubic.SplitSegment(1, 0.5));  // a control point
}

TEST(PathClosedContours, KeepsOnlyClosedOnes) {
  Path p = Polygon({{0, 0}, {1, 0}, {1, 1}});
  AddPolygon(p, {{5, 5}, {6, 5}}, false);
  AddPolygon(p, {{8, 8}, {9, 8}, {9, 9}});
  const Path closed = p.ClosedContours();
  ASSERT_EQ(closed.Size(), 6u);
  // The open contour's two nodes are gone, so the third contour starts at index 3 instead of 5.
  EXPECT_EQ(closed.nodes[3].Position(), (Point{8, 8}));
}

}  // namespace
