/*
 * Checks the mapping of a box onto a four-cornered shape, first as a cage and then through the
 * free functions that map paths and paint geometry. Most cage tests share one skewed, convex quad,
 * so their expected points can be worked out from its corners. The forward map is pinned down
 * first, and the inverse and the local matrix are then measured against it. The quad tests mostly
 * double a 10 by 10 box, which keeps their numbers easy to follow.
 */
#include "drawing/Cage.h"

#include <gtest/gtest.h>

#include "DrawingTestSupport.h"

using namespace pathlib;
using namespace drawing_test;

namespace {

// The box (0, 0)-(10, 20) carried to a convex, skewed quad.
Cage SkewedCage() { return {0, 0, 10, 20, {1, 2}, {12, 0}, {14, 25}, {-2, 18}}; }

TEST(Cage, MapPointBlendsTheCornersAndExtrapolates) {
  const Cage c = SkewedCage();
  EXPECT_EQ(c.MapPoint({0, 0}), (Point{1, 2}));
  EXPECT_EQ(c.MapPoint({10, 20}), (Point{14, 25}));
  EXPECT_EQ(c.MapPoint({5, 0}), (Point{6.5, 1}));
  // Outside the box the blend simply goes on: x = 20 is twice the width, so the top edge's step of
  // (11, -2) is taken twice from (1, 2), giving (23, -2).
  EXPECT_EQ(c.MapPoint({20, 0}), (Point{23, -2}));
}

TEST(Cage, InverseMapUndoesMapPointInsideAConvexQuad) {
  const Cage c = SkewedCage();
  for (double x : {0.0, 2.5, 7.0, 10.0})
    for (double y : {0.0, 5.0, 13.0, 20.0}) {
      const Point back = c.InverseMap(c.MapPoint({x, y}));
      EXPECT_NEAR(back.x, x, 1e-7);
      EXPECT_NEAR(back.y, y, 1e-7);
    }
}

TEST(Cage, LocalTransformAgreesWithTheMapNearThePoint) {
  const Cage c = SkewedCage();
  const Point p{4, 7};
  const AffineMatrix2D m = c.LocalTransform(p);
  EXPECT_NEAR(m.Map(p).x, c.MapPoint(p).x, 1e-12);
  EXPECT_NEAR(m.Map(p).y, c.MapPoint(p).y, 1e-12);
  // The matrix matches the map only close to p, where the bend of the map is tiny, hence the
  // looser tolerance than at p itself.
  const Point q{4.001, 7.001};
  EXPECT_NEAR(m.Map(q).x, c.MapPoint(q).x, 1e-5);
  EXPECT_NEAR(m.Map(q).y, c.MapPoint(q).y, 1e-5);
}

TEST(Cage, WarpPathSplitsCubicsPerPassAndKeepsLinesStraight) {
  Path p;
  p.Append(kMoveTo, {0, 0});
  p.Append(kLineTo, {10, 0});
  AddCubic(p, {10, 10}, {0, 10}, {0, 20});
  p.nodes[1].selected = 1;
  SkewedCage().WarpPath(p, 2);
  // Each pass halves a cubic, so two passes make four of three nodes each. The move and the line
  // add one node apiece, 14 in all.
  EXPECT_EQ(p.Size(), 2u + 4 * 3);
  EXPECT_EQ(p.nodes[1].Position(), (Point{12, 0}));
  EXPECT_EQ(p.nodes.back().Position(), (Point{-2, 18}));
  // The selection set on node 1 is dropped, as node numbers no longer mean the same after
  // splitting.
  EXPECT_TRUE(p.SelectedNodes().empty());
}

TEST(MapPathToQuad, ClampsOutsideNodesOntoTheBorder) {
  Path p = Polygon({{-5, 5}, {5, 5}, {5, 30}});
  MapPathToQuad(p, 0, 0, 10, 10, {0, 0}, {20, 0}, {20, 20}, {0, 20});
  // (-5, 5) is first pulled to (0, 5) and then doubled to (0, 10). In the same way (5, 30) becomes
  // (5, 10) and then (10, 20).
  EXPECT_EQ(p.nodes[0].Position(), (Point{0, 10}));
  EXPECT_EQ(p.nodes[1].Position(), (Point{10, 10}));
  EXPECT_EQ(p.nodes[2].Position(), (Point{10, 20}));

  Path unchanged = Polygon({{1, 1}, {2, 2}});
  const Path before = unchanged;
  // A box without width offers nothing to divide by, so the path is left as it was.
  MapPathToQuad(unchanged, 0, 0, 0, 10, {0, 0}, {20, 0}, {20, 20}, {0, 20});
  EXPECT_EQ(unchanged, before);
}

TEST(MapPaintGeometryToQuad, MakesImpliedPointsExplicit) {
  PaintGeometry circle;
  circle.kind = kPaintRadial;
  circle.p0 = {5, 5};
  circle.p1 = {10, 5};
  MapPaintGeometryToQuad(circle, 0, 0, 10, 10, {0, 0}, {20, 0}, {20, 20}, {0, 20});
  // The second radius was only implied, as p1 turned by 90 degrees about the centre: (5, 10),
  // which maps to (10, 20). It has to be written out, since a quad may stretch the two radii
  // differently.
  EXPECT_EQ(circle.hasP2, 1);
  EXPECT_EQ(circle.p0, (Point{10, 10}));
  EXPECT_EQ(circle.p1, (Point{20, 10}));
  EXPECT_EQ(circle.p2, (Point{10, 20}));

  PaintGeometry four;
  four.kind = kPaintFourColor;
  four.PlaceInBox(0, 0, 10, 10);
  // Without its flag the fourth point stands for the box's far corner, which the map must carry to
  // (30, 20) and store as a point of its own.
  four.hasP3 = 0;
  MapPaintGeometryToQuad(four, 0, 0, 10, 10, {0, 0}, {20, 0}, {30, 20}, {0, 20});
  EXPECT_EQ(four.hasP3, 1);
  EXPECT_EQ(four.p3, (Point{30, 20}));
}

}  // namespace
