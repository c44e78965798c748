/*
 * Checks how a shape turns its box, transform and optional cage into an outline, and how the
 * editing calls keep these in step. The outline is built on demand and kept behind a validity
 * flag, so code that writes a field directly after an outline was built has to clear the flag
 * itself. Points go from local space through the transform and then through the cage. Normalizing
 * moves scale out of the transform into the box without moving the drawn shape, and arrows can
 * also be set and read as a frame of tail and tip.
 */
#include "drawing/ShapeObject.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace pathlib;

namespace {

ShapeObject Box(ShapeKind kind, Point p0, Point p1) {
  ShapeObject s;
  s.shapeKind = kind;
  s.p0 = p0;
  s.p1 = p1;
  return s;
}

double Width(const Path& p) { return p.Bounds().right - p.Bounds().left; }

// Every point of one outline's flattening lies on the other.
void ExpectSameOutline(const Path& a, const Path& b) {
  // Both directions are needed, as one alone would pass when an outline covers just a part of the
  // other. The limit of 0.05 leaves room for the flattening tolerance of 0.01.
  for (const FlatPoint& f : a.Flatten(0.01)) EXPECT_LT(b.NearestPoint({f.x, f.y}, 0.01).distance, 0.05);
  for (const FlatPoint& f : b.Flatten(0.01)) EXPECT_LT(a.NearestPoint({f.x, f.y}, 0.01).distance, 0.05);
}

TEST(ShapeOutline, RectangleCornersAndRadius) {
  ShapeObject plain = Box(ShapeKind::Rectangle, {0, 0}, {40, 20});
  const Path square = plain.Outline();
  ASSERT_EQ(square.Size(), 4u);
  EXPECT_EQ(square.nodes[3].closes, 1);
  EXPECT_EQ(square.nodes[2].Position(), (Point{40, 20}));

  ShapeObject rounded = plain;
  // The copy brings along the outline built above, so the flag is cleared to have the new radius
  // drawn.
  rounded.outlineValid = false;
  rounded.cornerRadius = 50;  // clamped to half the shorter side
  const Path r = rounded.Outline();
  // One start node, then a line (1 node) and a corner curve (3 nodes) for each of the four sides:
  // 1 + 4 * 4 = 17. The radius is cut to 20 / 2 = 10, so the first side runs from x = 10 to 30.
  ASSERT_EQ(r.Size(), 17u);
  EXPECT_EQ(r.nodes[0].Position(), (Point{10, 0}));
  EXPECT_EQ(r.nodes[1].Position(), (Point{30, 0}));
  EXPECT_EQ(r.nodes[16].Position(), r.nodes[0].Position());
  EXPECT_EQ(r.nodes[16].closes, 1);
  EXPECT_EQ(r.TwinNode(0), std::optional<size_t>(16));
}

TEST(ShapeOutline, DegenerateBoxIsEmptyAndEllipseHasFourArcs) {
  ShapeObject flat = Box(ShapeKind::Ellipse, {0, 0}, {10, 0});
  EXPECT_TRUE(flat.Outline().Empty());
  // An empty result still counts as built.
  EXPECT_TRUE(flat.outlineValid);

  ShapeObject e = Box(ShapeKind::Ellipse, {0, 0}, {20, 10});
  const Path& p = e.Outline();
  // A start node and three more for each arc: 1 + 4 * 3 = 13.
  ASSERT_EQ(p.Size(), 13u);
  const PathBounds b = p.Bounds();
  EXPECT_NEAR(b.left, 0, 1e-12);
  EXPECT_NEAR(b.right, 20, 1e-12);
  EXPECT_NEAR(b.bottom, 10, 1e-12);
  EXPECT_TRUE(p.ContainsPoint({10, 5}, 0.1));
}

TEST(ShapeOutline, ArrowHasMinimumLength) {
  ShapeObject a = Box(ShapeKind::Arrow, {0, 0}, {3, 8});
  a.headLength = 10;
  a.stemWidth = 4;
  const Path& p = a.Outline();
  ASSERT_EQ(p.Size(), 7u);
  // The least length is the head plus 2, here 12. The box is only 3 wide, so the arrow grows
  // evenly about its centre at 1.5, from -4.5 to 7.5.
  EXPECT_DOUBLE_EQ(Width(p), 12);
  EXPECT_EQ(p.nodes[3].Position(), (Point{7.5, 4}));  // the tip
}

TEST(ShapeOutline, FollowsTransformAndCage) {
  ShapeObject s = Box(ShapeKind::Rectangle, {0, 0}, {10, 10});
  s.transform = AffineMatrix2D::Translation(5, 0);
  EXPECT_EQ(s.Outline().nodes[0].Position(), (Point{5, 0}));
  // The first four numbers are the cage's source box, in coordinates after the transform: the
  // square moved by 5 spans 5 to 15. Its corner (10, 10) becomes (15, 10), which the cage sends to
  // (20, 20).
  s.cage = Cage{5, 0, 15, 10, {0, 0}, {20, 0}, {20, 20}, {0, 20}};
  s.outlineValid = false;
  EXPECT_EQ(s.Outline().nodes[2].Position(), (Point{20, 20}));
  const Point local{3, 4};
  const Point back = s.CanvasToLocal(s.LocalToCanvas(local));
  EXPECT_NEAR(back.x, 3, 1e-7);
  EXPECT_NEAR(back.y, 4, 1e-7);
}

TEST(ShapeObject, CanvasToLocalSkipsASingularTransform) {
  ShapeObject s = Box(ShapeKind::Rectangle, {0, 0}, {10, 10});
  s.transform = {0, 0, 0, 0, 1, 1};
  // A transform without an inverse is left out altogether, so its shift by (1, 1) is not undone
  // either.
  EXPECT_EQ(s.CanvasToLocal({7, 8}), (Point{7, 8}));
}

TEST(ShapeObject, ApplyTransformMovesTheCageInsteadOfTheTransform) {
  ShapeObject s = Box(ShapeKind::Rectangle, {0, 0}, {10, 10});
  s.ApplyTransform(AffineMatrix2D::Translation(1, 2));
  s.ApplyTransform(AffineMatrix2D::Scaling(2, 2));
  // A new transform acts after the existing one, so scaling by 2 also doubles the shift from (1,
  // 2) to (2, 4).
  EXPECT_EQ(s.transform, (AffineMatrix2D{2, 0, 0, 2, 2, 4}));
  s.cage = Cage{0, 0, 10, 10, {0, 0}, {10, 0}, {10, 10}, {0, 10}};
  s.ApplyTransform(AffineMatrix2D::Translation(1, 0));
  EXPECT_EQ(s.transform, (AffineMatrix2D{2, 0, 0, 2, 2, 4}));
  EXPECT_EQ(s.cage->br, (Point{11, 10}));
  EXPECT_FALSE(s.outlineValid);
}

TEST(ShapeNormalizeTransform, EllipseKeepsItsShapeWithAPureRotation) {
  ShapeObject e = Box(ShapeKind::Ellipse, {0, 0}, {20, 10});
  e.transform = AffineMatrix2D::Rotation({0, 0}, 30) * AffineMatrix2D::Scaling(2, 1);
  // Taken as a copy, since normalizing changes the shape this outline is compared with.
  const Path before = e.Outline();
  ASSERT_TRUE(e.NormalizeTransform());
  // The right-hand factor acts first, so the scale folds into the box as 20 * 2 = 40 and the turn
  // of 30 degrees is left over.
  EXPECT_NEAR(e.p1.x - e.p0.x, 40, 1e-9);
  EXPECT_NEAR(e.p1.y - e.p0.y, 10, 1e-9);
  const MatrixDecomposition d = e.transform.Decompose();
  EXPECT_NEAR(d.rotation, 30, 1e-9);
  EXPECT_NEAR(d.scaleX, 1, 1e-12);
  EXPECT_NEAR(d.scaleY, 1, 1e-12);
  EXPECT_NEAR(d.shear, 0, 1e-12);
  ExpectSameOutline(before, e.Outline());
}

TEST(ShapeNormalizeTransform, RectangleFoldsScaleIntoBoxAndRadius) {
  ShapeObject r = Box(ShapeKind::Rectangle, {0, 0}, {10, 10});
  r.cornerRadius = 2;
  r.transform = AffineMatrix2D::Scaling(2, 3);
  const Path before = r.Outline();
  ASSERT_TRUE(r.NormalizeTransform());
  EXPECT_EQ(r.transform, AffineMatrix2D{});
  EXPECT_EQ(r.p0, (Point{0, 0}));
  EXPECT_EQ(r.p1, (Point{20, 30}));
  // The radius is a single number and takes the mean of both scales: 2 * (2 + 3) / 2 = 5.
  EXPECT_DOUBLE_EQ(r.cornerRadius, 5);
  EXPECT_FALSE(r.NormalizeTransform());  // already the identity

  ShapeObject turned = Box(ShapeKind::Rectangle, {0, 0}, {10, 4});
  turned.transform = AffineMatrix2D::Rotation({3, 3}, 20) * AffineMatrix2D{2, 1, 0, 1, 0, 0};
  const Path turnedBefore = turned.Outline();
  // A box cannot hold the shear, so that part stays in the transform; the drawn outline is what
  // has to match.
  ASSERT_TRUE(turned.NormalizeTransform());
  ExpectSameOutline(turnedBefore, turned.Outline());

  ShapeObject singular = Box(ShapeKind::Rectangle, {0, 0}, {10, 10});
  singular.transform = {0, 0, 0, 0, 1, 1};
  EXPECT_FALSE(singular.NormalizeTransform());
  EXPECT_EQ(singular.p1, (Point{10, 10}));
}

TEST(ShapeArrow, MakeArrowRepairsBadWidths) {
  const ShapeObject a = ShapeObject::MakeArrow(0, 0, 50, 10, NAN, -1);
  EXPECT_EQ(a.shapeKind, ShapeKind::Arrow);
  // NaN gives a stem of 5, half the box height. Further down, a stem of 30 is cut to the height of
  // 10 and a head of 1 is raised to 2.
  EXPECT_DOUBLE_EQ(a.stemWidth, 5);
  EXPECT_DOUBLE_EQ(a.headLength, 7);
  const ShapeObject b = ShapeObject::MakeArrow(0, 0, 50, 10, 30, 1);
  EXPECT_DOUBLE_EQ(b.stemWidth, 10);
  EXPECT_DOUBLE_EQ(b.headLength, 2);
}

TEST(ShapeArrow, FrameRoundTripsThroughATurnedArrow) {
  ShapeObject a = ShapeObject::MakeArrow(0, 0, 40, 10, 4, 8);
  a.style.width = 7;
  ArrowFrame f;
  f.tail = {10, 10};
  f.tip = {10, 50};
  f.headWidth = 12;
  f.stemWidth = 3;
  f.headLength = 9;
  // The frame runs 40 units along y, while an arrow's box points along x, so a quarter turn has to
  // go into the transform.
  a.SetArrowFrame(f);
  EXPECT_EQ(a.style.width, 7);
  const ArrowFrame g = a.GetArrowFrame();
  EXPECT_NEAR(g.tail.x, 10, 1e-9);
  EXPECT_NEAR(g.tail.y, 10, 1e-9);
  EXPECT_NEAR(g.tip.x, 10, 1e-9);
  EXPECT_NEAR(g.tip.y, 50, 1e-9);
  EXPECT_NEAR(g.headWidth, 12, 1e-9);
  EXPECT_NEAR(g.stemWidth, 3, 1e-9);
  EXPECT_NEAR(g.headLength, 9, 1e-9);
}

TEST(ShapeArrow, ShortestFrameDrawsFourLong) {
  ShapeObject a = ShapeObject::MakeArrow(0, 0, 40, 10, 4, 8);
  a.SetArrowFrame({{0, 0}, {1, 0}, 6, 2, 5});
  // A frame of length 1 gets a box 2 wide, and the head is cut from 5 to 2. The outline then
  // applies its minimum of head plus 2 and draws 4, longer than the box.
  EXPECT_DOUBLE_EQ(a.p1.x - a.p0.x, 2);
  EXPECT_DOUBLE_EQ(a.headLength, 2);
  EXPECT_DOUBLE_EQ(Width(a.Outline()), 4);
}

}  // namespace
