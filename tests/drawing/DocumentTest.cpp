// The drawing's tree: names, structure operations and copying.
#include "drawing/Document.h"

#include <gtest/gtest.h>

#include "tests/drawing/DrawingTestSupport.h"

namespace {

using namespace pathlib;

// The corners are stored as given, without sorting, and the remaining fields keep their defaults.
ShapeObject Box(double x0, double y0, double x1, double y1, ShapeKind kind = ShapeKind::Rectangle) {
  ShapeObject s;
  s.shapeKind = kind;
  s.p0 = {x0, y0};
  s.p1 = {x1, y1};
  return s;
}

// Parent 0 stands for the root: shapes added this way turn up among the root's children below.
// Tests that check structure alone can leave the 10 by 10 default in place.
uint32_t AddRect(Document& d, uint32_t parent = 0, Rect r = {0, 0, 10, 10}) {
  return d.AddShape(parent, Box(r.x0, r.y0, r.x1, r.y1), PathStyle{});
}

TEST(DrawingDocument, NewDocumentHoldsTheRootAndGeneratesNames) {
  Document d;
  EXPECT_EQ(d.Count(), 1u);
  EXPECT_EQ(d.rootId, 1u);
  // The root has taken id 1, so the next two nodes get 2 and 3.
  EXPECT_EQ(d.nextId, 2);
  EXPECT_EQ(AddRect(d), 2u);
  EXPECT_EQ(AddRect(d), 3u);
  EXPECT_EQ(d.GetNode(2).name, "rect1");
  EXPECT_EQ(d.GetNode(3).name, "rect2");
  // Numbering runs separately for each name stem: two rectangles exist already, yet the first
  // group is still number 1.
  EXPECT_EQ(d.GetNode(d.AddGroup(0)).name, "group1");
  EXPECT_EQ(d.GetNode(d.AddShape(0, Box(0, 0, 1, 1, ShapeKind::Ellipse), {})).name, "ellipse1");
  EXPECT_EQ(d.GetNode(d.AddPath(0, drawing_test::Polygon({{0, 0}, {1, 1}}), {})).name, "path1");
  EXPECT_EQ(d.GetNode(d.AddImage(0, {})).name, "image1");
  EXPECT_EQ(d.GetNode(d.AddAutoShape(0, {})).name, "shape1");
  EXPECT_EQ(d.GetNode(d.AddTextBox(0, InitTextBox())).name, "text1");
  // A result of 0 means failure and cannot be mistaken for a node, because ids start at 1 with the
  // root.
  EXPECT_EQ(d.AddGroup(99), 0u);  // missing parent
}

TEST(DrawingDocument, GivenNamesAreKeptAndRaiseTheCounter) {
  Document d;
  Node named;
  named.name = "rect7";
  named.payload = Box(0, 0, 1, 1);
  // Taking in "rect7" lifts the counter for "rect" to 8, so the next generated name is "rect8"
  // although "rect1" was never used.
  const uint32_t seven = d.InsertNode(0, std::move(named));
  EXPECT_EQ(d.GetNode(seven).name, "rect7");
  EXPECT_EQ(d.GetNode(AddRect(d)).name, "rect8");

  // A name that is in use does not make the insertion fail. The node is renamed from the counter:
  // "rect8" is held, so it becomes "rect9".
  Node taken;
  taken.name = "rect8";
  taken.payload = Box(0, 0, 1, 1);
  EXPECT_EQ(d.GetNode(d.InsertNode(0, std::move(taken))).name, "rect9");

  // The whole map is compared, so these calls may neither raise a counter nor create an entry for
  // a new stem. The ten digits 1234567890 would still fit in 32 bits, so it is the number of
  // digits that rules the name out, not its value.
  const auto counters = d.nameCounters;
  d.RegisterName("rect1234567890");  // ten trailing digits
  d.RegisterName("12345");           // digits only
  d.RegisterName("rect");            // no digits
  EXPECT_EQ(d.nameCounters, counters);
}

TEST(DrawingDocument, RenameRules) {
  Document d;
  // The generated names are "rect1" for a and "rect2" for b, which is why "rect2" is refused for a
  // below.
  const uint32_t a = AddRect(d), b = AddRect(d);
  EXPECT_FALSE(d.Rename(a, ""));
  EXPECT_FALSE(d.Rename(a, "rect2"));
  EXPECT_FALSE(d.Rename(d.rootId, "root"));
  EXPECT_FALSE(d.Rename(77, "x"));
  // Renaming a node to its own name succeeds, so the search for duplicates has to leave out the
  // node itself.
  EXPECT_TRUE(d.Rename(a, "rect1"));
  EXPECT_TRUE(d.Rename(b, "Rect1"));  // names compare by bytes
  EXPECT_TRUE(d.Rename(a, "box20"));
  EXPECT_EQ(d.FindByName("box20"), a);
  // The counter holds the next number to hand out, so "box20" leaves 21.
  EXPECT_EQ(d.nameCounters["box"], 21u);
}

TEST(DrawingDocument, RemoveAndReparent) {
  Document d;
  // Builds root > g (2) > inner (3) > leaf (4). The ids matter for the last check of this test.
  const uint32_t g = d.AddGroup(0);
  const uint32_t inner = d.AddGroup(g);
  const uint32_t leaf = AddRect(d, inner);
  EXPECT_FALSE(d.Remove(0));
  EXPECT_FALSE(d.Remove(d.rootId));
  // Moving g below its own descendant would cut the branch off from the root and close it into a
  // loop.
  EXPECT_FALSE(d.Reparent(g, leaf, 0));   // under its own descendant
  EXPECT_FALSE(d.Reparent(g, g, 0));
  EXPECT_FALSE(d.Reparent(d.rootId, g, 0));
  EXPECT_FALSE(d.Reparent(leaf, 99, 0));
  const uint32_t other = AddRect(d);
  EXPECT_TRUE(d.Reparent(leaf, 0, 1000));  // past the end appends
  EXPECT_EQ(d.GetNode(d.rootId).children, (std::vector<uint32_t>{g, other, leaf}));
  // A move within the same parent is allowed and reorders the children: leaf goes from last to
  // first.
  EXPECT_TRUE(d.Reparent(leaf, 0, 0));
  EXPECT_EQ(d.GetNode(d.rootId).children, (std::vector<uint32_t>{leaf, g, other}));
  // Puts leaf back two levels down, so that removing g has to reach beyond its direct children.
  EXPECT_TRUE(d.Reparent(leaf, inner, 0));
  EXPECT_TRUE(d.Remove(g));
  EXPECT_FALSE(d.Contains(inner));
  EXPECT_FALSE(d.Contains(leaf));
  // The highest id given out is 5, for other. Ids 2, 3 and 4 are free again after the removal, yet
  // the next node gets 6.
  EXPECT_EQ(d.GetNode(d.rootId).children, (std::vector<uint32_t>{other}));
  // Ids are never reused.
  EXPECT_EQ(AddRect(d), 6u);
}

TEST(DrawingDocument, GroupTakesThePlaceOfTheTopmostMember) {
  Document d;
  std::vector<uint32_t> s;
  for (int i = 0; i < 5; ++i) s.push_back(AddRect(d));
  // A group needs at least two members, and the root cannot be one of them.
  EXPECT_EQ(d.Group({s[1]}), 0u);
  EXPECT_EQ(d.Group({s[1], d.rootId}), 0u);
  // The members are passed in reverse, but the group keeps them in drawing order, s[1] before
  // s[3]. The group takes the slot of s[3], the later of the two, and so ends up between s[2] and
  // s[4].
  const uint32_t g = d.Group({s[3], s[1]});
  ASSERT_NE(g, 0u);
  EXPECT_EQ(d.GetNode(d.rootId).children, (std::vector<uint32_t>{s[0], s[2], g, s[4]}));
  EXPECT_EQ(d.GetNode(g).children, (std::vector<uint32_t>{s[1], s[3]}));
  EXPECT_EQ(d.Group({s[0], s[1]}), 0u);  // different parents

  // Gives the group an offset so that the last check can show what ungrouping does with it: the
  // member's local is still the identity, so the offset is not passed on through that field.
  d.GetNode(g).local = AffineMatrix2D::Translation(5, 5);
  EXPECT_TRUE(d.Ungroup(s[0]).empty());
  EXPECT_TRUE(d.Ungroup(d.rootId).empty());
  // The freed members fill the group's slot together. The result is s[0], s[2], s[1], s[3], s[4],
  // not the order from before grouping.
  EXPECT_EQ(d.Ungroup(g), (std::vector<uint32_t>{s[1], s[3]}));
  EXPECT_EQ(d.GetNode(d.rootId).children, (std::vector<uint32_t>{s[0], s[2], s[1], s[3], s[4]}));
  EXPECT_FALSE(d.Contains(g));
  EXPECT_TRUE(d.GetNode(s[1]).local.IsIdentity());
}

TEST(DrawingDocument, ZOrder) {
  Document d;
  // Later children lie in front. c is already frontmost and a already at the back, so those two
  // calls report that nothing changed.
  const uint32_t a = AddRect(d), b = AddRect(d), c = AddRect(d);
  EXPECT_FALSE(d.BringToFront(c));
  EXPECT_FALSE(d.SendToBack(a));
  EXPECT_FALSE(d.BringToFront(d.rootId));
  // The order goes from a, b, c to b, c, a, and then to c, b, a.
  EXPECT_TRUE(d.BringToFront(a));
  EXPECT_TRUE(d.SendToBack(c));
  EXPECT_EQ(d.GetNode(d.rootId).children, (std::vector<uint32_t>{c, b, a}));
}

TEST(DrawingDocument, CopySubtreeBetweenDrawings) {
  Document source;
  const uint32_t g = source.AddGroup(0);
  source.GetNode(g).local = AffineMatrix2D::Translation(3, 4);
  source.GetNode(g).properties["k"] = "v";
  source.GetNode(g).selected = true;
  const uint32_t r = AddRect(source, g);
  source.Rename(r, "frame");
  ImageObject image;
  image.pixelWidth = 4;
  const uint32_t img = source.AddImage(g, image);
  // The image gets an offset and a lock to show which fields survive: the copy keeps the lock but
  // resets the image's local, whereas the group's own local is carried over.
  source.GetNode(img).local = AffineMatrix2D::Translation(9, 9);
  source.GetNode(img).locked = true;
  AutoShape shape;
  // The active segment is editing state like the selection flag, and the copy starts with both
  // cleared.
  shape.activeSegment = u"body";
  const uint32_t auto_ = source.AddAutoShape(g, shape);

  Document target;
  AddRect(target);
  const uint32_t taken = target.AddGroup(0);  // holds the name group1
  const uint32_t copy = target.CopySubtreeFrom(0, source, g);
  ASSERT_NE(copy, 0u);
  const Node& c = target.GetNode(copy);
  EXPECT_EQ(c.name, "group2");  // group1 is taken here
  EXPECT_NE(copy, taken);
  EXPECT_EQ(c.local, AffineMatrix2D::Translation(3, 4));
  EXPECT_EQ(c.properties.at("k"), "v");
  EXPECT_FALSE(c.selected);
  ASSERT_EQ(c.children.size(), 3u);
  EXPECT_EQ(target.GetNode(c.children[0]).name, "frame");
  const Node& copiedImage = target.GetNode(c.children[1]);
  EXPECT_TRUE(copiedImage.local.IsIdentity());
  EXPECT_TRUE(copiedImage.locked);
  EXPECT_TRUE(std::get<AutoShape>(target.GetNode(c.children[2]).payload).activeSegment.empty());
  // An unknown source node and an unknown target parent both give 0.
  EXPECT_EQ(target.CopySubtreeFrom(0, source, 99), 0u);
  EXPECT_EQ(target.CopySubtreeFrom(99, source, g), 0u);
  (void)auto_;
}

TEST(DrawingDocument, CopyingADocumentContinuesItsIds) {
  Document d;
  AddRect(d);
  AddRect(d);
  // The copy takes over the id and name counters along with the nodes. With ids 1 to 3 and two
  // rectangles in use, it goes on with id 4 and "rect3".
  Document copy = d;
  EXPECT_EQ(AddRect(copy), 4u);
  EXPECT_EQ(copy.GetNode(4).name, "rect3");
}

TEST(DrawingDocument, TopLevelOfDropsDescendantsAndKeepsDrawingOrder) {
  Document d;
  const uint32_t g = d.AddGroup(0);
  const uint32_t child = AddRect(d, g);
  const uint32_t other = AddRect(d);
  // The child is dropped because its group is listed too. The root and 0 are dropped as well, and
  // the root does not count as a covering ancestor, or the result would be empty. The order
  // follows the drawing, not the argument.
  EXPECT_EQ(TopLevelOf(d, {other, child, g, d.rootId, 0}), (std::vector<uint32_t>{g, other}));
}

TEST(DrawingDocument, StyleOfAGroupThrows) {
  Document d;
  const uint32_t g = d.AddGroup(0);
  // A group's payload holds no style, so the lookup ends in the exception of a variant read as the
  // wrong type.
  EXPECT_THROW(d.StyleOf(g), std::bad_variant_access);
  const uint32_t r = AddRect(d);
  // StyleOf returns a reference into the node, so this write changes the drawing itself.
  d.StyleOf(r).width = 7;
  EXPECT_EQ(std::get<ShapeObject>(d.GetNode(r).payload).style.width, 7);
}

TEST(DrawingDocument, DeepNestingNeedsNoCallStack) {
  Document d;
  uint32_t parent = 0;
  // Each group becomes the parent of the next, giving a chain 30000 deep. A walk that recursed
  // once per level could exhaust the call stack, so copying, measuring, transforming and removing
  // are all run on it.
  for (int i = 0; i < 30000; ++i) parent = d.AddGroup(parent);
  AddRect(d, parent);
  Document copy;
  EXPECT_NE(copy.CopySubtreeFrom(0, d, 2), 0u);
  // Both drawings hold 30002 nodes: the root, 30000 groups and one rectangle.
  EXPECT_EQ(copy.Count(), d.Count());
  EXPECT_EQ(d.VisibleBounds(2), (Rect{0, 0, 10, 10}));
  d.TransformObject(2, AffineMatrix2D::Translation(1, 0));
  EXPECT_TRUE(d.Remove(2));
  EXPECT_EQ(d.Count(), 1u);
}

}  // namespace
