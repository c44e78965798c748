// The Fill and Transparency tools' model: targets and editability, handles,
// kind changes, colour stops added, deleted and dragged, new-gradient drags,
// transparency percentages.
#include "drawing/PaintManipulator.h"

#include <gtest/gtest.h>

#include "tests/drawing/DrawingTestSupport.h"

namespace {

using namespace pathlib;

// A drawing and its undo history, tied by a pointer. The history points at this object's own doc,
// so a copied Canvas would still record against the original.
struct Canvas {
  Canvas() { history.document = &doc; }
  // Selects the new path unless told otherwise, because the manipulator takes its targets from the
  // selection.
  uint32_t AddRect(Rect r, bool select = true) {
    const uint32_t id = doc.AddPath(0, MakeRectPath(r), PathStyle());
    doc.GetNode(id).selected = select;
    return id;
  }
  PathStyle& Style(uint32_t id) { return doc.StyleOf(id); }

  Document doc;
  UndoHistory history;
};

// A rectangle 0..100 x 0..50 with a linear fill along its top edge and stops.
uint32_t GradientRect(Canvas& c, std::vector<double> offsets) {
  const uint32_t id = c.AddRect({0, 0, 100, 50});
  Paint& fill = c.Style(id).fill;
  fill.kind = kPaintLinear;
  fill.p0 = {0, 0};
  fill.p1 = {100, 0};
  // The axis is 100 long, so a stop at 0.2 lies at x = 20. The red values 0, 100 and 200 tell up
  // to three stops apart; a fourth would wrap around to 44.
  for (size_t i = 0; i < offsets.size(); ++i) fill.stops.push_back({offsets[i], MakeColor(uint8_t(i * 100), 0, 0)});
  return id;
}

TEST(PaintManipulator, TargetsAndEditability) {
  Canvas c;
  const uint32_t open = c.doc.AddPath(0, drawing_test::Polygon({{0, 0}, {10, 0}, {10, 10}}, false), {});
  c.doc.GetNode(open).selected = true;
  PaintManipulator both(c.doc, c.history, 0, kChannelFillAndOutline);
  std::vector<PaintTarget> targets = both.CollectTargets();
  ASSERT_EQ(targets.size(), 1u);
  EXPECT_EQ(targets[0].channel, 1);  // an open path has no fill: the outline is edited
  // With the fill alone to edit, the same open path offers no target.
  EXPECT_TRUE(PaintManipulator(c.doc, c.history, 0, kChannelFill).CollectTargets().empty());

  Canvas images;
  ImageObject image;
  image.pixelWidth = image.pixelHeight = 10;
  images.doc.GetNode(images.doc.AddImage(0, image)).selected = true;
  // An image has no colour to edit in mode 0, but its transparency can be edited in mode 1.
  EXPECT_TRUE(PaintManipulator(images.doc, images.history, 0).CollectTargets().empty());
  EXPECT_EQ(PaintManipulator(images.doc, images.history, 1).CollectTargets().size(), 1u);

  Canvas grouped;
  // The members are left unselected, so both targets below are found through the selected group.
  const uint32_t group = grouped.doc.Group({grouped.AddRect({0, 0, 10, 10}, false), grouped.AddRect({20, 0, 30, 10}, false)});
  ASSERT_NE(group, 0u);
  grouped.doc.GetNode(group).selected = true;
  EXPECT_EQ(PaintManipulator(grouped.doc, grouped.history, 0).CollectTargets().size(), 2u);
  // Once the group's local scales its members, they are no longer offered as targets.
  grouped.doc.GetNode(group).local = AffineMatrix2D::Scaling(2, 2);
  EXPECT_TRUE(PaintManipulator(grouped.doc, grouped.history, 0).CollectTargets().empty());
}

TEST(PaintManipulator, FlatToLinearFromAZeroAxis) {
  // Mode 0 edits the colour and mode 1 the transparency.
  for (int32_t mode : {0, 1}) {
    Canvas c;
    const uint32_t id = c.AddRect({0, 0, 100, 50});
    const Color old = c.Style(id).fill.colors[0];
    PaintManipulator m(c.doc, c.history, mode);
    // A flat paint has no axis yet, so one is laid out from the object's bounds: down the middle
    // at x = 50, from top to bottom.
    ASSERT_TRUE(m.SetPaintKind(kPaintLinear, false));
    const PathStyle& s = c.Style(id);
    if (mode == 0) {
      EXPECT_EQ(s.fill.kind, kPaintLinear);
      EXPECT_EQ(s.fill.colors[0], old);
      EXPECT_EQ(s.fill.colors[1], MakeColor(255, 255, 255, 255));
      EXPECT_EQ(s.fill.p0.x, 50);
      EXPECT_LT(s.fill.p0.y, s.fill.p1.y);
    } else {
      EXPECT_EQ(s.fillTransparency.kind, kPaintLinear);
      // Transparency runs from 0, opaque, to 255, fully clear.
      EXPECT_EQ(s.fillTransparency.levels[0], 0);
      EXPECT_EQ(s.fillTransparency.levels[1], 255);
    }
    // The kind change is one undo step and leaves one handle selected.
    EXPECT_EQ(c.history.undo.size(), 1u);
    EXPECT_EQ(m.handleSelection.size(), 1u);
  }
}

TEST(PaintManipulator, CircularAfterEllipticalDropsTheSecondAxis) {
  Canvas c;
  const uint32_t id = c.AddRect({0, 0, 100, 50});
  PaintManipulator m(c.doc, c.history, 0);
  ASSERT_TRUE(m.SetPaintKind(kPaintRadial, false));
  // The centre and one handle for each of the two axes. Asking for the circular form below leaves
  // the centre and a single axis.
  EXPECT_EQ(m.CollectHandles().size(), 3u);
  ASSERT_TRUE(m.SetPaintKind(kPaintRadial, true));
  EXPECT_EQ(c.Style(id).fill.kind, kPaintRadial);
  EXPECT_EQ(c.Style(id).fill.hasP2, 0);
  EXPECT_EQ(m.CollectHandles().size(), 2u);
}

TEST(PaintManipulator, AddingStops) {
  Canvas c;
  const uint32_t id = GradientRect(c, {});
  PaintManipulator m(c.doc, c.history, 0);
  // The point lies 1 off the axis, within the reach of 6, and projects to offset 0.5.
  ASSERT_TRUE(m.AddStopAt({50, 1}, 6));
  ASSERT_EQ(c.Style(id).fill.stops.size(), 1u);
  EXPECT_DOUBLE_EQ(c.Style(id).fill.stops[0].offset, 0.5);
  // Handle numbers for stops start at 4, so 4 means stops[0].
  EXPECT_EQ(m.handleSelection, (std::vector<PaintHandleRef>{{{id, std::nullopt, 0}, 4}}));
  const size_t steps = c.history.undo.size();
  m.handleSelection.clear();
  // The point projects to 0.5000005, which is 5e-7 from the existing stop. Selecting it adds no
  // undo step.
  ASSERT_TRUE(m.AddStopAt({50.00005, 0}, 6));  // within 1e-6 of the stop: selects it
  EXPECT_EQ(c.Style(id).fill.stops.size(), 1u);
  EXPECT_EQ(m.handleSelection.size(), 1u);
  EXPECT_EQ(c.history.undo.size(), steps);
  // Points up to 6 beyond the ends still count, but the offset is held between 1e-6 and 0.999999,
  // so a stop never coincides with an end colour.
  ASSERT_TRUE(m.AddStopAt({104, 0}, 6));
  ASSERT_TRUE(m.AddStopAt({-3, 0}, 6));
  const auto& stops = c.Style(id).fill.stops;
  ASSERT_EQ(stops.size(), 3u);
  EXPECT_DOUBLE_EQ(stops[0].offset, 1e-6);
  EXPECT_DOUBLE_EQ(stops[2].offset, 0.999999);
  EXPECT_FALSE(m.AddStopAt({50, 30}, 6));  // far from the axis
}

TEST(PaintManipulator, DraggingStops) {
  Canvas c;
  const uint32_t id = GradientRect(c, {0.2, 0.5, 0.8});
  const PaintTarget target{id, std::nullopt, 0};
  PaintManipulator m(c.doc, c.history, 0);
  m.SelectHandle({target, 4}, false);
  // The second argument adds the handle to the selection, so all three stops move together.
  m.SelectHandle({target, 5}, true);
  m.SelectHandle({target, 6}, true);
  m.BeginDrag({50, 0}, std::nullopt, std::nullopt, std::nullopt);
  // The shift of 450 would carry all three far past the end. They are held at 0.999999 and spaced
  // by 1e-7, which keeps their order.
  ASSERT_TRUE(m.DragTo({500, 0}));
  m.Finish(false);
  const auto& stops = c.Style(id).fill.stops;
  EXPECT_DOUBLE_EQ(stops[0].offset, 0.999999);
  EXPECT_DOUBLE_EQ(stops[1].offset, 0.9999991);
  EXPECT_DOUBLE_EQ(stops[2].offset, 0.9999992);
  // The whole drag, from press to finish, is one undo step.
  EXPECT_EQ(c.history.undo.size(), 1u);

  // One stop dragged past another swaps places and stays selected.
  Canvas d;
  const uint32_t two = GradientRect(d, {0.2, 0.5});
  const Color first = d.Style(two).fill.stops[0].color;
  PaintManipulator n(d.doc, d.history, 0);
  n.SelectHandle({{two, std::nullopt, 0}, 4}, false);
  n.BeginDrag({20, 0}, std::nullopt, std::nullopt, std::nullopt);
  n.DragTo({40, 0});
  // From the press at 20 the shift is 50, so the stop goes from 0.2 to 0.7. Adding the two moves
  // together would have given 0.9.
  n.DragTo({70, 0});  // each move starts from the press
  n.Finish(false);
  EXPECT_DOUBLE_EQ(d.Style(two).fill.stops[1].offset, 0.7);
  // The colour shows that this is the dragged stop, now sorted behind the one at 0.5. Its handle
  // number changes from 4 to 5 and the selection follows.
  EXPECT_EQ(d.Style(two).fill.stops[1].color, first);
  EXPECT_EQ(n.handleSelection, (std::vector<PaintHandleRef>{{{two, std::nullopt, 0}, 5}}));

  n.SelectHandle({{two, std::nullopt, 0}, 4}, true);
  EXPECT_EQ(n.handleSelection.size(), 2u);
  n.SelectHandle({{two, std::nullopt, 0}, 4}, false);  // already selected: both stay
  EXPECT_EQ(n.handleSelection.size(), 2u);
  ASSERT_TRUE(n.DeleteSelectedStops());
  EXPECT_TRUE(d.Style(two).fill.stops.empty());
  EXPECT_TRUE(n.handleSelection.empty());
  EXPECT_FALSE(n.DeleteSelectedStops());
}

// Deleting the selected stops of one object leaves the other selected
// objects as they were: an unfilled one stays unfilled, and in fill and
// outline mode its outline keeps its own paint.
TEST(PaintManipulator, DeletingStopsTouchesOnlyTheObjectsThatLostOne) {
  for (int32_t mode : {kChannelFill, kChannelFillAndOutline}) {
    Canvas c;
    const uint32_t gradient = GradientRect(c, {0.3, 0.6});
    const uint32_t plain = c.AddRect({200, 0, 300, 50});
    c.Style(plain).filled = false;
    // A copy by value, so it keeps the state from before the deletion.
    const PathStyle before = c.Style(plain);
    PaintManipulator m(c.doc, c.history, 0, mode);
    // Handle 5 is the second stop, at 0.6, so the one at 0.3 must remain.
    m.SelectHandle({{gradient, std::nullopt, 0}, 5}, false);
    ASSERT_TRUE(m.DeleteSelectedStops()) << mode;
    ASSERT_EQ(c.Style(gradient).fill.stops.size(), 1u);
    EXPECT_DOUBLE_EQ(c.Style(gradient).fill.stops[0].offset, 0.3);
    EXPECT_EQ(c.Style(plain), before) << mode;
    EXPECT_EQ(c.history.undo.size(), 1u);
  }
}

TEST(PaintManipulator, NewGradientDrags) {
  Canvas c;
  const uint32_t id = c.AddRect({0, 0, 100, 50});
  const Document before = c.doc;
  PaintManipulator m(c.doc, c.history, 0);
  m.BeginDrag({10, 10}, std::nullopt, std::nullopt, std::nullopt);
  // Set once the drag has begun, and again for the second drag below. The press then starts a new
  // gradient on the selected objects.
  m.createOnAll = true;
  // This move is about 2.2 long. It must leave neither a changed payload nor an undo step.
  EXPECT_FALSE(m.DragTo({12, 11}));  // shorter than the threshold
  m.Finish(false);
  EXPECT_EQ(std::get<PathObject>(c.doc.GetNode(id).payload), std::get<PathObject>(before.GetNode(id).payload));
  EXPECT_TRUE(c.history.undo.empty());

  m.BeginDrag({10, 10}, std::nullopt, std::nullopt, std::nullopt);
  m.createOnAll = true;
  ASSERT_TRUE(m.DragTo({60, 10}));
  m.Finish(false);
  EXPECT_EQ(c.Style(id).fill.kind, kPaintLinear);
  // The press point becomes the start of the axis and the current point its end.
  EXPECT_EQ(c.Style(id).fill.p0, (Point{10, 10}));
  EXPECT_EQ(c.Style(id).fill.p1, (Point{60, 10}));
  EXPECT_EQ(c.history.undo.size(), 1u);

  // Cancelling restores the drawing exactly.
  const Document after = c.doc;
  // Here a target is passed in and the drag shifts the start of its existing gradient from (10,
  // 10) to (30, 30).
  m.BeginDrag({10, 10}, std::nullopt, PaintTarget{id, std::nullopt, 0}, std::nullopt);
  ASSERT_TRUE(m.DragTo({30, 30}));
  EXPECT_EQ(c.Style(id).fill.p0, (Point{30, 30}));
  // The argument cancels the drag, so the style returns to what it was and the undo list keeps its
  // one entry.
  m.Finish(true);
  EXPECT_EQ(c.Style(id), std::get<PathObject>(after.GetNode(id).payload).style);
  EXPECT_EQ(c.history.undo.size(), 1u);
}

TEST(PaintManipulator, TransparencyPercentAndHandleHits) {
  Canvas c;
  const uint32_t a = c.AddRect({0, 0, 10, 10});
  const uint32_t b = c.AddRect({0, 0, 10, 10});
  c.Style(a).fillTransparency.levels[0] = 0;
  c.Style(b).fillTransparency.levels[0] = 255;
  PaintManipulator m(c.doc, c.history, 1);
  // The two selected objects differ, so there is no common percentage to report.
  EXPECT_EQ(m.TransparencyPercent(), std::nullopt);
  c.Style(b).fillTransparency.levels[0] = 128;
  c.doc.GetNode(a).selected = false;
  // With a deselected, b alone counts: 128 / 255 is 50.2 percent, reported as 50.
  EXPECT_EQ(m.TransparencyPercent(), 50);
  ASSERT_TRUE(m.SetTransparencyPercent(100, false));
  EXPECT_EQ(c.Style(b).fillTransparency.levels[0], 255);
  // Mode 0 edits colours, so a transparency percentage is refused.
  EXPECT_FALSE(PaintManipulator(c.doc, c.history, 0).SetTransparencyPercent(50, false));

  // Two flat handles at the same centre: the later one wins.
  c.doc.GetNode(a).selected = true;
  // Both squares cover 0..10, so both handles sit at (5, 5), inside the reach of 7.
  const auto hit = m.HitTestHandle({5, 5}, 7);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->ref.target.nodeId, b);
  EXPECT_EQ(hit->color, MakeColor(0, 0, 0, 255));  // fully clear shows black
}

TEST(PaintManipulator, AutoShapeSegmentsTakeOverrides) {
  Canvas c;
  AutoShape shape;
  AutoShapePath piece;
  piece.segment = u"body";
  piece.path = MakeRectPath({0, 0, 40, 20});
  shape.paths.push_back(piece);
  // The active segment decides which part of the shape is edited.
  shape.activeSegment = u"body";
  shape.transform = AffineMatrix2D::Translation(100, 0);
  const uint32_t id = c.doc.AddAutoShape(0, shape);
  c.doc.GetNode(id).selected = true;
  PaintManipulator m(c.doc, c.history, 0);
  ASSERT_TRUE(m.SetPaintKind(kPaintLinear, false));
  const auto& result = std::get<AutoShape>(c.doc.GetNode(id).payload);
  // The edit is stored as an override under the segment's name and also shows in the style of its
  // path.
  ASSERT_TRUE(result.segmentOverrides.contains(u"body"));
  EXPECT_EQ(result.paths[0].style.fill.kind, kPaintLinear);
  EXPECT_EQ(result.paths[0].style.fill.p0, (Point{20, 0}));  // paint space: before the shape's transform
  const auto handles = m.CollectHandles();
  ASSERT_EQ(handles.size(), 2u);
  // The paint's start at (20, 0), the middle of the top edge, is moved by the shape's transform of
  // 100 to the right.
  EXPECT_EQ(handles[0].world, (Point{120, 0}));
}

TEST(PaintManipulator, FitStyleToBounds) {
  PathStyle unit;
  unit.fill.kind = kPaintLinear;
  unit.fill.p1 = {1, 1};
  const PathStyle fitted = FitStyleToBounds(unit, {10, 20, 110, 70});
  // The unit square is mapped onto the bounds, 100 wide and 50 high: (0, 0) goes to (10, 20), and
  // (1, 1) to (10 + 100, 20 + 50).
  EXPECT_EQ(fitted.fill.p0, (Point{10, 20}));
  EXPECT_EQ(fitted.fill.p1, (Point{110, 70}));
}

}  // namespace

namespace {

using namespace pathlib;

TEST(PaintManipulatorColours, HandleColoursFillTheirSlots) {
  Document doc;
  UndoHistory history;
  history.document = &doc;
  PathStyle style;
  style.fill.kind = kPaintRadial;
  style.fill.p0 = {50, 25};
  style.fill.p1 = {100, 25};
  style.fill.p2 = {50, 50};
  style.fill.hasP2 = 1;
  style.fill.stops = {{0.5, MakeColor(0, 0, 0)}};
  const uint32_t id = doc.AddPath(0, MakeRectPath({0, 0, 100, 50}), style);
  doc.GetNode(id).selected = true;
  PaintManipulator m(doc, history, 0, kChannelFillAndOutline);
  const PaintTarget fill{id, std::nullopt, 0};
  m.SelectHandle({fill, 2}, false);  // the second axis point stands for the end colour
  m.SelectHandle({fill, 4}, true);
  ASSERT_TRUE(m.SetHandleColor(MakeColor(255, 0, 0)));
  const PathStyle& now = doc.StyleOf(id);
  EXPECT_EQ(now.fill.colors[1], MakeColor(255, 0, 0));
  EXPECT_EQ(now.fill.stops[0].color, MakeColor(255, 0, 0));
  // The outline started out with a different paint. It now equals the fill as a whole, axis and
  // stops included, not just in the recoloured slots.
  EXPECT_EQ(now.outline, now.fill);  // fill and outline edited together
  EXPECT_EQ(history.undo.size(), 1u);
  // Stops start at handle 4, so 9 would be the sixth stop, while the fill has one. The call
  // changes nothing and records no undo step.
  m.handleSelection = {{fill, 9}};  // a stop that does not exist
  EXPECT_FALSE(m.SetHandleColor(MakeColor(0, 255, 0)));
  EXPECT_EQ(history.undo.size(), 1u);
  // In transparency mode the handles carry levels instead of colours, so setting a colour is
  // refused.
  EXPECT_FALSE(PaintManipulator(doc, history, 1).SetHandleColor(MakeColor(0, 255, 0)));
}

}  // namespace
