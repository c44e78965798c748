// Auto-shape geometry: bounds, mapping, segment hits and paint overrides.
#include <gtest/gtest.h>

#include "drawing/Objects.h"
#include "tests/drawing/DrawingTestSupport.h"

namespace {

using namespace pathlib;

// Unstroked by default, so a plain segment covers just its rectangle and a stroke's effect on
// bounds or hits shows only where a test asks for one.
AutoShapePath Segment(std::u16string name, Rect r, bool stroked = false, double width = 0) {
  AutoShapePath p;
  p.segment = std::move(name);
  p.path = MakeRectPath(r);
  p.style.stroked = stroked;
  p.style.width = width;
  return p;
}

AutoShapeText Label(std::u16string name, Rect box) {
  AutoShapeText t;
  t.name = std::move(name);
  t.text = u"x";
  t.box = box;
  t.fontSize = 10;
  return t;
}

TEST(AutoShapeGeometry, Bounds) {
  AutoShape shape;
  // A shape with nothing in it gives the default rectangle.
  EXPECT_EQ(shape.ContentBounds(), Rect{});
  shape.paths.push_back(Segment(u"body", {0, 0, 10, 10}, true, 4));
  shape.texts.push_back(Label(u"cap", {20, 0, 30, 5}));
  shape.texts.push_back(Label(u"flat", {40, 0, 40, 5}));  // degenerate: left out
  // The stroke of width 4 grows the body by 2 on each side, from 0..10 to -2..12. The cap label
  // then carries the right edge out to 30, and the flat label at x = 40 adds nothing.
  EXPECT_EQ(shape.ContentBounds(), (Rect{-2, -2, 30, 12}));
  EXPECT_EQ(shape.SegmentBounds(u"body"), (Rect{0, 0, 10, 10}));  // not inflated
  // Asked for by name, even the box without width comes back as it is; leaving it out is a rule of
  // the content bounds.
  EXPECT_EQ(shape.SegmentBounds(u"flat"), (Rect{40, 0, 40, 5}));
  EXPECT_EQ(shape.SegmentBounds(u"none"), Rect{});
  EXPECT_EQ(shape.SegmentBounds(std::nullopt), shape.ContentBounds());
}

TEST(AutoShapeGeometry, MapPointThroughTransformAndCage) {
  AutoShape shape;
  shape.transform = AffineMatrix2D::Translation(10, 0);
  EXPECT_EQ(shape.MapPoint({1, 1}), (Point{11, 1}));
  Cage cage;
  cage.left = 10, cage.top = 0, cage.right = 20, cage.bottom = 10;
  cage.tl = {0, 0}, cage.tr = {100, 0}, cage.br = {100, 100}, cage.bl = {0, 50};
  shape.cage = cage;
  // The transform runs first and the cage second: (0, 0) moves to (10, 0), the top left of the
  // cage's box, which is carried to tl. In the other order the result would be shifted by 10.
  EXPECT_EQ(shape.MapPoint({0, 0}), (Point{0, 0}));
  EXPECT_EQ(shape.MapPoint({10, 10}), (Point{100, 100}));
  EXPECT_EQ(shape.MapPoint({0, 10}), (Point{0, 50}));
  // (5, 10) moves to (15, 10), halfway along the bottom of the cage's box, and so lands halfway
  // between bl (0, 50) and br (100, 100).
  EXPECT_EQ(shape.MapPoint({5, 10}), (Point{50, 75}));
  // Back through the cage's inverse and the transform's.
  const Point back = shape.transform.Inverse().Map(shape.cage->InverseMap(shape.MapPoint({3, 7})));
  EXPECT_NEAR(back.x, 3, 1e-6);
  EXPECT_NEAR(back.y, 7, 1e-6);
}

TEST(AutoShapeGeometry, SegmentHits) {
  AutoShape shape;
  shape.paths.push_back(Segment(u"", {0, 0, 10, 10}));
  shape.paths.push_back(Segment(u"ring", {100, 0, 110, 10}, true, 10));
  shape.texts.push_back(Label(u"", {0, 0, 10, 10}));
  EXPECT_EQ(shape.SegmentAt({5, 5}, 1), u"");  // unnamed items are never returned
  // The ring's left edge is at x = 100 and its stroke reaches 5 outwards, to 95. So 95.5 is on the
  // stroke, while 94 misses it by 1, more than the tolerance of 0.1.
  EXPECT_TRUE(shape.paths[1].HitTest({95.5, 5}, 0.1));  // half the width outside
  EXPECT_FALSE(shape.paths[1].HitTest({94, 5}, 0.1));
  EXPECT_EQ(shape.SegmentAt({95.5, 5}, 0.1), u"ring");
  EXPECT_EQ(shape.FindPath(u"ring"), &shape.paths[1]);
  EXPECT_EQ(shape.FindPath(u"none"), nullptr);
}

TEST(AutoShapeGeometry, PaintOverridesRespectKeepColor) {
  AutoShape shape;
  shape.paths.push_back(Segment(u"body", {0, 0, 10, 10}));
  shape.texts.push_back(Label(u"kept", {0, 0, 5, 5}));
  shape.texts.push_back(Label(u"free", {0, 0, 5, 5}));
  // A fill set for the whole shape must pass over the segments listed here.
  shape.keepColorSegments = {u"kept"};
  const Color red = MakeColor(255, 0, 0), blue = MakeColor(0, 0, 255);
  shape.overrides.fill = SolidPaint(red);
  shape.ApplyPaintOverrides();
  EXPECT_EQ(shape.paths[0].style.fill.colors[0], red);
  // The shape's own style has to follow the path it was painted with, or the two would disagree
  // about the fill.
  EXPECT_EQ(shape.style, shape.paths[0].style);
  EXPECT_FALSE(shape.texts[0].paint.has_value());
  EXPECT_EQ(shape.texts[1].color, red);

  // An override aimed at the segment by name wins over its place in the keep list, which holds off
  // only the fill for the whole shape.
  shape.segmentOverrides[u"kept"].fill = SolidPaint(blue);
  shape.ApplyPaintOverrides();
  EXPECT_EQ(shape.texts[0].color, blue);
}

TEST(AutoShapeGeometry, NormalizedOverridesFitTheUnitBox) {
  AutoShape shape;
  shape.paths.push_back(Segment(u"body", {10, 10, 30, 50}));
  Paint linear = SolidPaint(MakeColor(1, 2, 3));
  linear.kind = kPaintLinear;
  linear.p0 = {10, 10};
  linear.p1 = {30, 50};
  shape.overrides.fill = linear;
  // The body's box, 10..30 by 10..50, becomes 0..1 both ways, so a gradient from corner to corner
  // runs from (0, 0) to (1, 1). The result carries the overrides without the paths, ready to be
  // fitted to a shape of another size.
  const AutoShape normal = shape.NormalizedPaintOverrides();
  EXPECT_EQ(normal.overrides.fill->p0, (Point{0, 0}));
  EXPECT_EQ(normal.overrides.fill->p1, (Point{1, 1}));
  EXPECT_TRUE(normal.paths.empty());
}

TEST(AutoShapeGeometry, ProgramsAreBareNamesInTheShapesFolder) {
  const std::filesystem::path folder = "/opt/q/smartshapes";
  EXPECT_EQ(ResolveShapeProgram(folder, u"arrow.shape"), folder / "arrow.shape");
  // Refused are steps to a parent, absolute paths, subfolders, drive letters, other extensions,
  // names with no proper stem and the empty name. The length is printed on failure to tell which
  // one got through.
  for (const char16_t* bad : {u"../arrow.shape", u"/etc/arrow.shape", u"sub/arrow.shape", u"C:\\x.shape",
                              u"arrow.txt", u".shape", u"..shape", u""}) {
    EXPECT_FALSE(ResolveShapeProgram(folder, bad).has_value()) << std::u16string(bad).size();
  }
}

TEST(DrawingValueTypes, RectsPathsAndHandles) {
  const Rect r{0, 0, 10, 5};
  // A quarter turn swaps the sides, 10 by 5 becoming 5 by 10. Only the extents are compared, so
  // the direction of the turn does not matter here.
  const Rect turned = r.Transformed(AffineMatrix2D::Rotation({0, 0}, 90));
  EXPECT_NEAR(turned.x1 - turned.x0, 5, 1e-9);
  EXPECT_NEAR(turned.y1 - turned.y0, 10, 1e-9);
  const Path p = MakeRectPath(r);
  // Four nodes, not five: the last one carries the closing flag instead of repeating the first
  // corner.
  ASSERT_EQ(p.Size(), 4u);
  EXPECT_EQ(p.nodes[0].verb, kMoveTo);
  EXPECT_TRUE(p.nodes[3].closes);

  // A smooth curve: only anchors are shown until one is selected.
  Path curve;
  curve.Append(kMoveTo, {0, 0});
  drawing_test::AddCubic(curve, {1, 1}, {2, 1}, {3, 0});
  drawing_test::AddCubic(curve, {4, -1}, {5, -1}, {6, 0});
  // Nodes 0, 3 and 6 are the anchors, and the pairs between them are control points. Selecting the
  // middle anchor shows the controls of both curves that meet there, which here is the whole path.
  EXPECT_EQ(NodeHandleSet(curve), (std::vector<bool>{1, 0, 0, 1, 0, 0, 1}));
  curve.nodes[3].selected = 1;
  EXPECT_EQ(NodeHandleSet(curve), (std::vector<bool>{1, 1, 1, 1, 1, 1, 1}));

  ImageObject image;
  // Asked for before the image has a size, the outline is empty. That answer must not stick: once
  // the size is set, the next call has to give four nodes.
  EXPECT_TRUE(image.Outline().Empty());
  image.pixelWidth = image.pixelHeight = 2;
  const Path* first = &image.Outline();
  EXPECT_EQ(first->Size(), 4u);
  // The same address comes back while nothing changes, so callers can hold the reference.
  // Transform must still bring the outline up to date, as the moved corner below shows.
  EXPECT_EQ(&image.Outline(), first);
  image.Transform(AffineMatrix2D::Translation(1, 0));
  EXPECT_EQ(image.Outline().nodes[0].Position(), (Point{1, 0}));

  PaintTarget a{3, std::nullopt, 0}, b{3, u"seg", 0};
  // A target for the whole object and one for a named segment differ, even with the same object
  // id.
  EXPECT_FALSE(a == b);
  EXPECT_FALSE(ImageObject{}.style.filled);
  EXPECT_EQ(PathStyle{}.width, 2.0);
}

TEST(DrawingValueTypes, MakeStyleValidRepairsWhatCannotBeStored) {
  PathStyle style;
  style.width = -3;
  style.lineCap = 7;
  style.fill.gain = NAN;
  style.fill.kind = kPaintLinear;
  // Two stops share the offset 0.5, and a single stop is left after the repair.
  style.fill.stops = {{0.5, 1}, {0.5, 2}, {1.0, 3}};
  EXPECT_TRUE(MakeStyleValid(style));
  EXPECT_EQ(style.width, 0);
  EXPECT_EQ(style.lineCap, kCapRound);
  EXPECT_EQ(style.fill.gain, 0);
  EXPECT_EQ(style.fill.stops.size(), 1u);
  // The result tells whether anything had to be changed. A second pass returns false, so a
  // repaired style is stable.
  EXPECT_FALSE(MakeStyleValid(style));
  style.width = NAN;
  EXPECT_TRUE(MakeStyleValid(style));
  // A width that is not a number falls back to the default of 2, whereas the negative one above
  // became 0.
  EXPECT_EQ(style.width, 2.0);
}

}  // namespace
