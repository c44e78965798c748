// Walks, world matrices, bounds, marquee and hit tests, matrix baking and
// the undo history of drawings.
#include <gtest/gtest.h>

#include "drawing/Document.h"
#include "drawing/UndoHistory.h"
#include "tests/drawing/DrawingTestSupport.h"

namespace {

using namespace pathlib;

// Parent 0 puts the rectangle directly under the root, as the walk order in the first test shows.
uint32_t AddRect(Document& d, uint32_t parent, Rect r, bool filled = true, double width = 2) {
  ShapeObject s;
  s.p0 = {r.x0, r.y0};
  s.p1 = {r.x1, r.y1};
  PathStyle style;
  style.filled = filled;
  style.width = width;
  return d.AddShape(parent, s, style);
}

TEST(DrawingQueries, WorldTransformsAndWalkOrder) {
  Document d;
  d.GetNode(d.rootId).local = AffineMatrix2D::Scaling(2, 2);
  const uint32_t g = d.AddGroup(0);
  d.GetNode(g).local = AffineMatrix2D::Translation(10, 0);
  const uint32_t r = AddRect(d, g, {0, 0, 1, 1});
  d.GetNode(r).local = AffineMatrix2D::Translation(0, 5);
  const uint32_t top = AddRect(d, 0, {0, 0, 1, 1});

  // An unknown id gives the identity instead of failing, which is why its chain also counts as
  // identity below.
  EXPECT_EQ(d.WorldTransform(99), AffineMatrix2D{});
  EXPECT_EQ(d.WorldTransform(d.rootId), AffineMatrix2D::Scaling(2, 2));
  // The matrices apply from the object outwards: (0, 0) moves to (0, 5), the group takes it to
  // (10, 5) and the root's scale to (20, 10).
  EXPECT_EQ(d.WorldTransform(r).Map({0, 0}), (Point{20, 10}));
  EXPECT_FALSE(d.HasIdentityChain(r));
  EXPECT_TRUE(d.HasIdentityChain(99));

  std::vector<uint32_t> order;
  std::vector<Point> origins;
  d.ForEach(d.rootId, [&](uint32_t id, const AffineMatrix2D& m) {
    order.push_back(id);
    origins.push_back(m.Map({0, 0}));
  });
  // A parent comes before its children, and siblings come in the order they were added, so a
  // group's contents are finished before the next sibling.
  EXPECT_EQ(order, (std::vector<uint32_t>{d.rootId, g, r, top}));
  EXPECT_EQ(origins[2], (Point{20, 10}));

  // Hiding the group takes its child out of the visible walk too, although the child's own flag is
  // untouched.
  d.GetNode(g).visible = false;
  order.clear();
  d.ForEachVisible(d.rootId, [&](uint32_t id, const AffineMatrix2D&) { order.push_back(id); });
  EXPECT_EQ(order, (std::vector<uint32_t>{d.rootId, top}));
}

TEST(DrawingQueries, VisibleBounds) {
  Document d;
  const uint32_t g = d.AddGroup(0);
  d.GetNode(g).local = AffineMatrix2D::Translation(100, 0);
  const uint32_t child = AddRect(d, g, {0, 0, 10, 20});
  d.GetNode(child).local = AffineMatrix2D::Translation(5, 0);
  // The child's bounds are in the group's space: its own translation is in,
  // the group's is not.
  EXPECT_EQ(d.VisibleBounds(child), (Rect{5, 0, 15, 20}));
  // For the group its own translation counts as well: 100 for the group and 5 for the child put
  // the left edge at 105.
  EXPECT_EQ(d.VisibleBounds(g), (Rect{105, 0, 115, 20}));
  EXPECT_EQ(d.VisibleBounds(99), Rect{});

  const uint32_t emptyGroup = d.AddGroup(0);
  d.AddPath(emptyGroup, Path{}, {});
  // A group holding nothing but an empty path has no extent, and the result is the default
  // rectangle rather than a point at the origin of some child.
  EXPECT_EQ(d.VisibleBounds(emptyGroup), Rect{});
  EXPECT_EQ(d.VisibleBounds(AddRect(d, 0, {5, 0, 5, 10})), Rect{});  // no width

  d.GetNode(g).visible = false;
  EXPECT_EQ(d.VisibleBounds(g), Rect{});
}

TEST(DrawingQueries, MarqueeCollectsWhollyEnclosedObjectsTopmostFirst) {
  Document d;
  const uint32_t low = AddRect(d, 0, {0, 0, 10, 10});
  const uint32_t high = AddRect(d, 0, {2, 2, 8, 8});
  const uint32_t wide = AddRect(d, 0, {0, 0, 50, 5});
  // The wide rectangle reaches x = 50 and is left out, since touching the marquee is not enough.
  // The later object lies on top and so comes first.
  EXPECT_EQ(CollectObjectsInRect(d, {-1, -1, 11, 11}), (std::vector<uint32_t>{high, low}));
  EXPECT_EQ(CollectObjectsInRect(d, {-1, -1, 60, 60}), (std::vector<uint32_t>{wide, high, low}));

  const uint32_t g = d.AddGroup(0);
  const uint32_t inGroup = AddRect(d, g, {1, 1, 2, 2});
  EXPECT_EQ(CollectObjectsInRect(d, {0, 0, 3, 3}), (std::vector<uint32_t>{inGroup}));  // never the group
  // The lock is on the group, not on the rectangle, yet it keeps the rectangle from being
  // collected. Hiding the group does the same.
  d.GetNode(g).locked = true;
  EXPECT_TRUE(CollectObjectsInRect(d, {0, 0, 3, 3}).empty());
  d.GetNode(g).locked = false;
  d.GetNode(g).visible = false;
  EXPECT_TRUE(CollectObjectsInRect(d, {0, 0, 3, 3}).empty());
}

TEST(DrawingQueries, HitTests) {
  Document d;
  const uint32_t hollow = AddRect(d, 0, {0, 0, 100, 100}, false, 10);
  // Within half the outline width (5) of the edge, not beyond it.
  EXPECT_EQ(HitTestObjectAt(d, {-4, 50}, 1), (std::vector<uint32_t>{hollow}));
  EXPECT_TRUE(HitTestObjectAt(d, {-6, 50}, 1).empty());
  EXPECT_EQ(HitTestObjectAt(d, {-6, 50}, 7), (std::vector<uint32_t>{hollow}));  // the larger tolerance
  EXPECT_TRUE(HitTestObjectAt(d, {50, 50}, 1).empty());                         // well inside, unfilled

  const uint32_t filled = AddRect(d, 0, {40, 40, 60, 60});
  // The hollow rectangle surrounds the point but has no fill there, so it does not join the
  // result.
  EXPECT_EQ(HitTestObjectAt(d, {50, 50}, 1), (std::vector<uint32_t>{filled}));

  ImageObject image;
  image.pixelWidth = 10;
  image.pixelHeight = 10;
  image.transform = AffineMatrix2D::Translation(200, 0);
  const uint32_t picture = d.AddImage(0, image);  // neither filled nor stroked
  // An image is hit over its whole area whatever its style says. The point is 5 units inside the
  // picture once its translation of 200 is taken off.
  EXPECT_EQ(HitTestObjectAt(d, {205, 5}, 1), (std::vector<uint32_t>{picture}));

  // Topmost first; a translated parent moves the point into each object's space.
  const uint32_t g = d.AddGroup(0);
  d.GetNode(g).local = AffineMatrix2D::Translation(30, 30);
  // In the group's space the point (50, 50) is (20, 20), inside 15..25. Tested without the
  // parent's matrix it would miss.
  const uint32_t over = AddRect(d, g, {15, 15, 25, 25});
  EXPECT_EQ(HitTestObjectAt(d, {50, 50}, 1), (std::vector<uint32_t>{over, filled}));
  // Locking the group takes its child out of the hit list, and what lies below can be reached
  // again.
  d.GetNode(g).locked = true;
  EXPECT_EQ(HitTestObjectAt(d, {50, 50}, 1), (std::vector<uint32_t>{filled}));

  AutoShape shape;
  AutoShapeText label;
  label.name = u"label";
  label.text = u"A";
  label.box = {0, 0, 10, 10};
  label.fontSize = 12;
  shape.texts.push_back(label);
  shape.transform = AffineMatrix2D::Translation(300, 0);
  const uint32_t autoShape = d.AddAutoShape(0, shape);
  // The shape has no paths, so the hit comes from the label's box alone, which the transform moves
  // to 300..310. The point at x = 320 lies outside it.
  EXPECT_EQ(HitTestObjectAt(d, {305, 5}, 1), (std::vector<uint32_t>{autoShape}));
  EXPECT_TRUE(HitTestObjectAt(d, {320, 5}, 1).empty());
}

TEST(DrawingQueries, BakingMovesGeometryNotLocals) {
  Document d;
  // A path without nodes has no geometry to take the matrix, and the call reports that with false.
  EXPECT_FALSE(Node::BakeTransform(d.GetNode(d.AddPath(0, Path{}, {})), AffineMatrix2D::Translation(1, 1)));
  const uint32_t g = d.AddGroup(0);
  d.GetNode(g).local = AffineMatrix2D::Translation(0, 7);
  PathStyle gradient;
  gradient.fill.kind = kPaintLinear;
  gradient.fill.p1 = {10, 0};
  const uint32_t path = d.AddPath(g, drawing_test::Polygon({{0, 0}, {10, 0}, {10, 10}}), gradient);
  d.GetNode(path).pivot = Point{5, 5};
  const uint32_t shape = AddRect(d, g, {0, 0, 10, 10});

  // Moving a group writes the matrix into its children's geometry. Nodes, gradient points and the
  // pivot have to move together, while the local matrices of the path and the group stay as they
  // were.
  d.TransformObject(g, AffineMatrix2D::Translation(100, 0));
  const Node& p = d.GetNode(path);
  EXPECT_EQ(std::get<PathObject>(p.payload).path.nodes[0].Position(), (Point{100, 0}));
  EXPECT_EQ(std::get<PathObject>(p.payload).style.fill.p1, (Point{110, 0}));
  EXPECT_EQ(*p.pivot, (Point{105, 5}));
  EXPECT_TRUE(p.local.IsIdentity());
  EXPECT_EQ(d.GetNode(g).local, AffineMatrix2D::Translation(0, 7));
  // These bounds are in the group's space, so the group's own offset of 7 does not show in them.
  EXPECT_EQ(d.VisibleBounds(shape), (Rect{100, 0, 110, 10}));
}

TEST(DrawingQueries, TransformAllKeepsEverythingInPlace) {
  Document d;
  const uint32_t g = d.AddGroup(0);
  d.GetNode(g).local = AffineMatrix2D::Translation(5, 5);
  const uint32_t r = AddRect(d, g, {0, 0, 10, 10});
  const Rect before = d.VisibleBounds(g);
  // A scale of 0 would flatten the drawing and could not be undone by an inverse, so it is
  // refused, as is a matrix with a value that is not a number.
  EXPECT_FALSE(d.TransformAll(AffineMatrix2D::Scaling(0, 1)));
  EXPECT_FALSE(d.TransformAll({NAN, 0, 0, 1, 0, 0}));
  Document unchanged = d;
  EXPECT_TRUE(d.TransformAll({}));
  EXPECT_EQ(d.VisibleBounds(g), before);
  EXPECT_TRUE(d.TransformAll(AffineMatrix2D::Scaling(2, 3)));
  // The group's box was 5..15 both ways. Scaled by 2 and 3 about the origin it becomes 10..30 by
  // 15..45, with the group's offset scaled too.
  EXPECT_EQ(d.VisibleBounds(g), (Rect{10, 15, 30, 45}));
  (void)r;
  (void)unchanged;
}

TEST(DrawingUndo, NestedEditsMakeOneEntryAndTheLimitHolds) {
  Document d;
  UndoHistory history;
  history.document = &d;
  {
    history.BeginEdit();
    // Ends the edit when the block is left. The inner guard closes first and brings only the depth
    // down; the entry is made when the outermost edit ends.
    UndoHistory::ScopeEnd outer(&history);
    d.AddGroup(0);
    {
      history.BeginEdit();
      UndoHistory::ScopeEnd inner(&history);
      d.AddGroup(0);
    }
    EXPECT_TRUE(history.undo.empty());
  }
  ASSERT_EQ(history.undo.size(), 1u);
  // An entry pairs the document before the edit with the one after it: the root alone, then the
  // root and two groups.
  EXPECT_EQ(history.undo[0].first.Count(), 1u);
  EXPECT_EQ(history.undo[0].second.Count(), 3u);
  EXPECT_EQ(history.depth, 0);

  // A made-up redo entry, there to show that recording a new edit throws away what could have been
  // redone.
  history.redo.emplace_back(Document{}, Document{});
  history.BeginEdit();
  history.EndEdit();  // recorded even though nothing changed
  EXPECT_TRUE(history.redo.empty());
  EXPECT_EQ(history.undo.size(), 2u);
  history.EndEdit();  // nothing open: nothing happens
  EXPECT_EQ(history.undo.size(), 2u);

  history.Clear();
  for (int i = 0; i < 101; ++i) {
    history.BeginEdit();
    d.AddGroup(0);
    history.EndEdit();
  }
  ASSERT_EQ(history.undo.size(), 100u);
  // The drawing holds 3 nodes when the loop starts, so the first entry began at 3 and the second
  // at 4. Finding 4 at the front shows that the oldest entry gave way.
  EXPECT_EQ(history.undo.front().first.Count(), 4u);  // the first of the 101 was dropped
}

TEST(DrawingLegacyMarks, RectangleAndArrow) {
  Document d;
  // The numbers are a position, a size, a colour and a line width. The outline is drawn inside the
  // area, so the corners move in by half the width of 4: 10 becomes 12 and 110 becomes 108.
  const uint32_t r = AddLegacyRectangleAnnotation(d, 10, 20, 100, 50, 200, 10, 0, 4);
  const auto& rect = std::get<ShapeObject>(d.GetNode(r).payload);
  EXPECT_EQ(rect.p0, (Point{12, 22}));
  EXPECT_EQ(rect.p1, (Point{108, 68}));
  EXPECT_FALSE(rect.style.filled);
  EXPECT_EQ(rect.style.outline.colors[0], MakeColor(200, 10, 0, 255));
  EXPECT_EQ(rect.style.lineCap, kCapFlat);
  EXPECT_EQ(rect.style.lineJoin, kJoinMiter);
  const uint32_t thin = AddLegacyRectangleAnnotation(d, 0, 0, 3, 3, 0, 0, 0, 4);  // too small to inset
  // Half the width on both sides would take 4 from a side of 3 and turn the rectangle inside out,
  // so the full size is kept.
  EXPECT_EQ(std::get<ShapeObject>(d.GetNode(thin).payload).p1, (Point{3, 3}));

  const uint32_t a = AddLegacyArrowAnnotation(d, 50, 50, 40, 10, 90, 0, 0, 255);
  const auto& arrow = std::get<ShapeObject>(d.GetNode(a).payload);
  EXPECT_EQ(arrow.shapeKind, ShapeKind::Arrow);
  EXPECT_EQ(d.GetNode(a).name, "arrow1");
  // The arrow is a filled outline without a stroke, the reverse of the rectangle mark, so its
  // bounds are the bare geometry.
  EXPECT_TRUE(arrow.style.filled);
  EXPECT_FALSE(arrow.style.stroked);
  const Rect b = d.VisibleBounds(a);
  EXPECT_NEAR(b.x1 - b.x0, 10, 1e-9);  // turned a quarter: the arrow now runs down
  EXPECT_NEAR(b.y1 - b.y0, 40, 1e-9);
}

}  // namespace
