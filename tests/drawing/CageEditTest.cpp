// Skew and distort cages: the source box, skew rotations and shears, distort
// cages stored and continued, mixed selections refused, pivot snapping.
#include "drawing/CageEdit.h"

#include <gtest/gtest.h>

#include "tests/drawing/DrawingTestSupport.h"

namespace {

using namespace pathlib;

void ExpectNear(Point a, Point b) {
  EXPECT_NEAR(a.x, b.x, 1e-9);
  EXPECT_NEAR(a.y, b.y, 1e-9);
}

// The gradient runs along the top edge between the rectangle's corners, so a test can see whether
// the paint moved together with the geometry.
uint32_t AddRect(Document& d, Rect r) {
  ShapeObject shape;
  shape.p0 = {r.x0, r.y0};
  shape.p1 = {r.x1, r.y1};
  PathStyle style;
  style.fill.kind = kPaintLinear;
  style.fill.p0 = {r.x0, r.y0};
  style.fill.p1 = {r.x1, r.y0};
  return d.AddShape(0, shape, style);
}

TEST(CageEdit, ThinSelectionsGetABoxOneUnitHigh) {
  Document d;
  const uint32_t line = d.AddPath(0, drawing_test::Polygon({{10, 20}, {50, 20}}, false), {});
  CageEdit edit(d, {line}, std::make_unique<SkewBehaviour>());
  // The line lies flat at y = 20 and has no height to map from, so its box is opened by half a
  // unit on both sides, to 19.5..20.5. The middle, and with it the pivot, stays on the line.
  EXPECT_EQ(edit.sourceBox, (Rect{10, 19.5, 50, 20.5}));
  EXPECT_EQ(edit.Handles().size(), 9u);
  ExpectNear(edit.Pivot(), {30, 20});
}

TEST(CageEdit, SkewQuarterTurnAndBackRestoresExactly) {
  Document d;
  const uint32_t rect = AddRect(d, {0, 0, 100, 50});
  const uint32_t path = d.AddPath(0, drawing_test::Polygon({{0, 0}, {100, 0}, {30, 50}}), {});
  const ShapeObject startShape = std::get<ShapeObject>(d.GetNode(rect).payload);
  const Path startPath = std::get<PathObject>(d.GetNode(path).payload).path;
  CageEdit edit(d, {rect, path}, std::make_unique<SkewBehaviour>());
  ExpectNear(edit.Pivot(), {50, 25});
  ASSERT_TRUE(edit.BeginDrag(5, {100, 50}));
  // Seen from the pivot (50, 25), the handle goes from (50, 25) to (-25, 50): the same length,
  // turned by 90 degrees. Corner 0 at (-50, -25) from the pivot turns to (25, -50), which is (75,
  // -25) in the drawing.
  edit.DragTo({25, 75});  // a quarter turn about the pivot
  EXPECT_TRUE(edit.changed);
  ExpectNear(edit.corners[0], {75, -25});
  ExpectNear(edit.corners[2], {25, 75});
  const auto& turned = std::get<ShapeObject>(d.GetNode(rect).payload);
  EXPECT_NEAR(turned.transform.b, -1, 1e-12);  // a true rotation of the shape
  // The gradient's end has to turn with the shape: it began on the corner (100, 0), which goes to
  // (75, 75).
  EXPECT_NEAR(turned.style.fill.p1.y, 75, 1e-9);
  ExpectNear(std::get<PathObject>(d.GetNode(path).payload).path.nodes[1].Position(), {75, 75});
  edit.DragTo({100, 50});
  const auto& back = std::get<ShapeObject>(d.GetNode(rect).payload);
  // Compared exactly, without a tolerance. Dragging back must give the starting state itself, so
  // no rounding from the turn may be left in the shape, its paint or the path.
  EXPECT_EQ(back.transform, startShape.transform);
  EXPECT_EQ(back.style, startShape.style);
  EXPECT_EQ(std::get<PathObject>(d.GetNode(path).payload).path, startPath);
  edit.EndDrag();
}

// A curve's control points may lie outside the box of its bounds; with the
// frame back on that box the path is given back as it was, not with those
// points pulled onto the frame.
TEST(CageEdit, AFrameBackOnItsBoxGivesCurvesBackExactly) {
  Document d;
  Path arch;
  // Both control points are at y = -40 while the ends are at 0, so the curve's highest point is
  // three quarters of the way, at -30. The controls therefore lie 10 above the frame.
  arch.Append(kMoveTo, {0, 0});
  arch.Append(kCurve, {0, -40}, 0, 0, 0, 0, 0);
  arch.Append(kCurve, {100, -40}, 0, 0, 0, 0, 0);
  arch.Append(kCurve, {100, 0});
  arch.Append(kLineTo, {100, 50});
  arch.Append(kLineTo, {0, 50});
  arch.CloseLast();
  const uint32_t id = d.AddPath(0, arch, {});
  CageEdit edit(d, {id}, std::make_unique<SkewBehaviour>());
  EXPECT_EQ(edit.sourceBox, (Rect{0, -30, 100, 50}));  // the arch rises to -30
  ASSERT_TRUE(edit.BeginDrag(5, {100, 50}));
  edit.DragTo({20, 90});
  // Makes sure the drag did alter the path; otherwise the comparison after the return would prove
  // nothing.
  EXPECT_NE(std::get<PathObject>(d.GetNode(id).payload).path, arch);
  edit.DragTo({100, 50});
  EXPECT_EQ(std::get<PathObject>(d.GetNode(id).payload).path, arch);
  edit.EndDrag();
}

TEST(CageEdit, SkewEdgeMovesOnlyAlongItsEdge) {
  Document d;
  const uint32_t rect = AddRect(d, {0, 0, 100, 50});
  CageEdit edit(d, {rect}, std::make_unique<SkewBehaviour>());
  const CageCorners before = edit.corners;
  // In these tests handles 1, 3, 5 and 7 are the corners from the top left round by the top right,
  // and 2 and 6 are the middles of the top and bottom edges. Handle 2 therefore takes hold of the
  // top edge.
  ASSERT_TRUE(edit.BeginDrag(2, {50, 0}));
  edit.DragTo({50, 30});  // perpendicular to the top edge
  // The pull of 30 straight down has no part along the edge, so neither the corners nor the
  // changed flag may move.
  EXPECT_FALSE(edit.changed);
  EXPECT_EQ(edit.corners, before);
  edit.DragTo({70, 30});  // along it: a shear
  EXPECT_TRUE(edit.changed);
  ExpectNear(edit.corners[0], {20, 0});
  ExpectNear(edit.corners[3], {0, 50});
  // The top edge moves by 20 and the bottom stays, over a height of 50, so x changes by -20 / 50 =
  // -0.4 for each unit of y.
  EXPECT_NEAR(std::get<ShapeObject>(d.GetNode(rect).payload).transform.b, -0.4, 1e-12);
}

TEST(CageEdit, DistortStoresACageAndContinuesFromIt) {
  Document d;
  const uint32_t rect = AddRect(d, {0, 0, 100, 50});
  {
    // The edit lives in its own block, so the next one can learn of the distortion only from what
    // was stored in the document.
    CageEdit edit(d, {rect}, std::make_unique<DistortBehaviour>());
    ASSERT_TRUE(edit.BeginDrag(5, {100, 50}));
    edit.DragTo({120, 60});
    edit.EndDrag();
  }
  const auto& shape = std::get<ShapeObject>(d.GetNode(rect).payload);
  ASSERT_TRUE(shape.cage);
  EXPECT_EQ(shape.cage->br, (Point{120, 60}));
  // The distortion is kept in the cage alone; the shape's transform stays the identity.
  EXPECT_EQ(shape.transform, AffineMatrix2D{});
  CageEdit again(d, {rect}, std::make_unique<DistortBehaviour>());
  EXPECT_FALSE(again.refused);
  // The new edit starts from the box the cage was made for, with the stored corners, and not from
  // the bounds of the distorted outline. Otherwise a second distortion would be laid over the
  // first.
  EXPECT_EQ(again.sourceBox, (Rect{0, 0, 100, 50}));
  EXPECT_EQ(again.corners[2], (Point{120, 60}));
  ASSERT_TRUE(again.BeginDrag(1, {0, 0}));
  again.DragTo({-10, 5});
  const auto& twice = std::get<ShapeObject>(d.GetNode(rect).payload);
  EXPECT_EQ(twice.cage->tl, (Point{-10, 5}));
  EXPECT_EQ(twice.cage->br, (Point{120, 60}));  // the first distortion stays

  // A skew of the distorted shape moves its cage by the change of the frame
  // only: a tiny drag leaves it nearly where it was.
  CageEdit skew(d, {rect}, std::make_unique<SkewBehaviour>());
  ASSERT_TRUE(skew.BeginDrag(2, {55, 2.5}));
  skew.DragTo({55.001, 2.5});
  EXPECT_NEAR(std::get<ShapeObject>(d.GetNode(rect).payload).cage->br.x, 120, 0.01);
}

TEST(CageEdit, MixedCagesAreRefused) {
  Document d;
  const uint32_t rect = AddRect(d, {0, 0, 100, 50});
  {
    CageEdit edit(d, {rect}, std::make_unique<DistortBehaviour>());
    edit.BeginDrag(3, {100, 0});
    // The block ends without EndDrag, yet the cage must already be on the shape, because the
    // refusals below depend on it.
    edit.DragTo({110, -10});
  }
  const uint32_t path = d.AddPath(0, drawing_test::Polygon({{0, 0}, {10, 0}, {10, 10}}), {});
  const uint32_t other = AddRect(d, {200, 0, 300, 50});
  const uint32_t group = d.Group({AddRect(d, {400, 0, 450, 50}), AddRect(d, {500, 0, 550, 50})});
  ASSERT_NE(group, 0u);
  // The distorted rectangle is paired in turn with a path, with a shape that has no cage and with
  // a group. A refused edit keeps no ids, shows no handles and will not start a drag.
  for (std::vector<uint32_t> selection : {std::vector<uint32_t>{rect, path}, std::vector<uint32_t>{rect, other},
                                          std::vector<uint32_t>{rect, group}}) {
    CageEdit edit(d, selection, std::make_unique<DistortBehaviour>());
    EXPECT_TRUE(edit.refused);
    EXPECT_TRUE(edit.ids.empty());
    EXPECT_TRUE(edit.Handles().empty());
    EXPECT_FALSE(edit.BeginDrag(1, {0, 0}));
  }
  EXPECT_EQ(kMixedCagesMessage,
            u"These objects are already distorted differently, and one cage cannot hold two distortions. Select "
            u"them one at a time, or undo a distortion first.");
}

TEST(CageEdit, PivotSnapsAndIsKeptOnTheObject) {
  Document d;
  const uint32_t rect = AddRect(d, {0, 0, 100, 50});
  CageEdit edit(d, {rect}, std::make_unique<SkewBehaviour>());
  ASSERT_TRUE(edit.BeginDrag(kCagePivotHandle, {50, 25}));
  edit.DragTo({96, 21});  // 5.7 from the middle of the right edge
  // Snapped to the edge's middle, the pivot lands exactly on (100, 25) instead of keeping the
  // pointer's offset. The later move to (80, 10) is far from the handles and is taken as it is.
  EXPECT_EQ(edit.Pivot(), (Point{100, 25}));
  EXPECT_EQ(d.GetNode(rect).pivot, (Point{100, 25}));
  edit.DragTo({80, 10});
  EXPECT_EQ(edit.Pivot(), (Point{80, 10}));
  edit.EndDrag();
  CageEdit reopened(d, {rect}, std::make_unique<SkewBehaviour>());
  // The pivot is stored on the object, so a new edit opens with it rather than with the middle of
  // the box.
  EXPECT_EQ(reopened.Pivot(), (Point{80, 10}));
}

TEST(CageEdit, AutoShapesTakeTheFrameToo) {
  Document d;
  AutoShape shape;
  AutoShapePath piece;
  piece.path = MakeRectPath({0, 0, 10, 10});
  shape.paths.push_back(piece);
  shape.transform = AffineMatrix2D::Translation(90, 40);  // the outline lies at 90..100 x 40..50
  const uint32_t auto_ = d.AddAutoShape(0, shape);
  const uint32_t rect = AddRect(d, {0, 0, 100, 50});
  {
    CageEdit skew(d, {auto_, rect}, std::make_unique<SkewBehaviour>());
    // The auto shape's outline lies inside the rectangle, so the common box is the rectangle's
    // own.
    EXPECT_EQ(skew.sourceBox, (Rect{0, 0, 100, 50}));
    ASSERT_TRUE(skew.BeginDrag(6, {50, 50}));
    // The shift grows from 0 at the top to 10 at y = 50. The auto shape's corner at (100, 50)
    // moves to 110, and the one at (90, 40) moves by 8 to 98.
    skew.DragTo({60, 50});  // the bottom edge sheared 10 units right
    const AutoShape& moved = std::get<AutoShape>(d.GetNode(auto_).payload);
    // A skew can be held by the transform, so no cage is made for it.
    EXPECT_FALSE(moved.cage);
    ExpectNear(moved.MapPoint({10, 10}), {110, 50});
    ExpectNear(moved.MapPoint({0, 0}), {98, 40});
    skew.EndDrag();
  }
  CageEdit distort(d, {auto_, rect}, std::make_unique<DistortBehaviour>());
  ASSERT_TRUE(distort.BeginDrag(7, {10, 50}));
  // The corner moves by the pointer's change, not to the pointer. The sheared box has its bottom
  // left at (0, 50), and the drag of (-10, 20) takes it to (-10, 70).
  distort.DragTo({0, 70});
  const AutoShape& caged = std::get<AutoShape>(d.GetNode(auto_).payload);
  ASSERT_TRUE(caged.cage);
  // Both objects get the same cage, although their outlines differ in size. That is what lets the
  // pair be opened again below, even in the other order.
  EXPECT_EQ(*caged.cage, *std::get<ShapeObject>(d.GetNode(rect).payload).cage);
  distort.EndDrag();
  CageEdit again(d, {rect, auto_}, std::make_unique<DistortBehaviour>());
  EXPECT_FALSE(again.refused);
  EXPECT_EQ(again.corners[3], (Point{-10, 70}));  // the sheared box began at x = 0
}

}  // namespace
