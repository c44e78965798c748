// The Fill and Transparency modes of the canvas controller with the paint
// bar: a kind change, a gradient handle drag and a transparency level, each
// one undo step, and the bar's labels.
#include <gtest/gtest.h>

#include "pictureeditor/CanvasController.h"
#include "pictureeditor/PropertyBar.h"

namespace {

using pathlib::Point;
using pictureeditor::CanvasController;
using pictureeditor::CanvasMode;
using pictureeditor::PointerModifiers;

// The new rectangle is left selected, so a test can switch to a paint mode right away and find a
// paint editor for it.
uint32_t AddRectangle(CanvasController& c) {
  pathlib::ShapeObject s;
  s.shapeKind = pathlib::ShapeKind::Rectangle;
  s.p0 = {0, 0};
  s.p1 = {200, 100};
  return c.CreateShape(s);
}

// Reads the style from the drawing itself rather than from the paint editor, so the checks show
// what was actually stored. The id must belong to a shape, or std::get throws.
const pathlib::PathStyle& StyleOf(CanvasController& c, uint32_t id) {
  return std::get<pathlib::ShapeObject>(c.drawing.GetNode(id).payload).style;
}

// Builds the controls from their initial state and refreshes them from the controller on each
// call. The result is a snapshot, so a test has to call this again after an edit to see new
// labels.
std::vector<pictureeditor::PropertyControlState> Bar(CanvasController& c, pictureeditor::HostTool tool) {
  auto controls = pictureeditor::InitialPropertyControls();
  pictureeditor::PropertyBarInput in;
  in.tool = tool;
  in.hasPicture = true;
  pictureeditor::RefreshPropertyControls(controls, in, c);
  return controls;
}

TEST(CanvasPaint, AKindChangeAndAHandleDragAreOneStepEach) {
  using namespace pictureeditor;
  CanvasController c;
  const uint32_t id = AddRectangle(c);
  ASSERT_TRUE(c.SetMode(CanvasMode::Fill));
  ASSERT_NE(c.PaintEditor(), nullptr);
  auto bar = Bar(c, HostTool::Fill);
  // A flat paint has neither spread nor blend, so those two controls stay hidden until the kind
  // changes below.
  EXPECT_EQ(VisibleControls(bar), (std::vector<uint32_t>{kPropPaintTarget, kPropPaintKind}));
  EXPECT_EQ(FindControl(bar, kPropPaintKind)->label, u"Flat");
  EXPECT_EQ(FindControl(bar, kPropPaintTarget)->label, u"Fill");

  const size_t steps = c.history.undo.size();
  ASSERT_TRUE(c.EditPaint([](pathlib::PaintManipulator& m) { return m.SetPaintKind(1, false); }));
  EXPECT_EQ(c.history.undo.size(), steps + 1);
  EXPECT_EQ(StyleOf(c, id).fill.kind, 1);
  bar = Bar(c, HostTool::Fill);
  EXPECT_EQ(FindControl(bar, kPropPaintKind)->label, u"Linear");
  EXPECT_EQ(VisibleControls(bar),
            (std::vector<uint32_t>{kPropPaintTarget, kPropPaintKind, kPropPaintSpread, kPropPaintBlend}));
  EXPECT_EQ(FindControl(bar, kPropPaintSpread)->label, u"Simple");
  EXPECT_EQ(FindControl(bar, kPropPaintBlend)->label, u"RGB fade");

  // The gradient's end handle dragged 30 to the left.
  const std::vector<pathlib::PaintHandle> handles = c.PaintEditor()->CollectHandles();
  ASSERT_GE(handles.size(), 2u);
  // Both ends are copied before the drag, since the style is about to change under any reference
  // to it.
  const Point end = StyleOf(c, id).fill.p1;
  const Point start = StyleOf(c, id).fill.p0;
  c.OnMouseDown(end, {});
  c.OnMouseMove({end.x - 15, end.y}, {});
  // Positions are measured from the start of the drag and do not add up: after a move of 15 and a
  // release at 30, the end point has travelled 30, not 45. The move and the release together make
  // one step.
  c.FinishDrag({end.x - 30, end.y}, {});
  EXPECT_EQ(c.history.undo.size(), steps + 2);
  EXPECT_NEAR(StyleOf(c, id).fill.p1.x, end.x - 30, 1e-9);
  EXPECT_EQ(StyleOf(c, id).fill.p0, start);
  ASSERT_TRUE(c.Undo());
  EXPECT_EQ(StyleOf(c, id).fill.p1, end);

  // A still press inside the object records nothing.
  c.OnMouseDown({100, 50}, {});
  c.FinishDrag({100, 50}, {});
  // The undo above brought the count back to steps + 1, and the still press leaves it there,
  // although a real drag from this point would lay a new paint.
  EXPECT_EQ(c.history.undo.size(), steps + 1);
}

TEST(CanvasPaint, TheTransparencyLevelIsOneStepAndShowsOnTheBar) {
  using namespace pictureeditor;
  CanvasController c;
  AddRectangle(c);
  ASSERT_TRUE(c.SetMode(CanvasMode::Transparency));
  ASSERT_NE(c.PaintEditor(), nullptr);
  EXPECT_EQ(c.PaintEditor()->transparencyMode, 1);
  const size_t steps = c.history.undo.size();
  ASSERT_TRUE(c.EditPaint([](pathlib::PaintManipulator& m) { return m.SetTransparencyPercent(40, false); }));
  EXPECT_EQ(c.history.undo.size(), steps + 1);
  // The same level again changes nothing and records nothing.
  EXPECT_FALSE(c.EditPaint([](pathlib::PaintManipulator& m) { return m.SetTransparencyPercent(40, false); }));
  EXPECT_EQ(c.history.undo.size(), steps + 1);
  auto bar = Bar(c, HostTool::Transparency);
  EXPECT_EQ(FindControl(bar, kPropPaintLevel)->label, u"Transparent ");
  EXPECT_EQ(FindControl(bar, kPropPaintLevel)->value, 40);
  EXPECT_TRUE(FindControl(bar, kPropPaintLevel)->visible);
  ASSERT_TRUE(c.Undo());
  // Undo goes back to the level before the edit, which is the 0 of a new shape. The result is
  // optional, so the comparison also requires that a single level was found.
  EXPECT_EQ(UniformTransparency(*c.PaintEditor()), std::optional<int32_t>(0));
  // With nothing selected the slider shows the Shape tool's level.
  c.SelectOnly(0);
  auto controls = InitialPropertyControls();
  PropertyBarInput in;
  in.tool = HostTool::Transparency;
  in.hasPicture = true;
  // A stored level of 128 reads as 50 percent on the bar. It comes from the shape style passed in,
  // since no selected object can supply one.
  in.shapeStyle.fillTransparency.levels[0] = 128;
  RefreshPropertyControls(controls, in, c);
  EXPECT_EQ(FindControl(controls, kPropPaintLevel)->label, u"Transparent ");
  EXPECT_EQ(FindControl(controls, kPropPaintLevel)->value, 50);
}

TEST(CanvasPaint, ALevelFollowsTheSliderWhileDraggedAndTheReleaseIsOneStep) {
  using namespace pictureeditor;
  CanvasController c;
  AddRectangle(c);
  ASSERT_TRUE(c.SetMode(CanvasMode::Transparency));
  const size_t steps = c.history.undo.size();
  // Builds an edit for one slider position. The values are captured by copy, so the returned
  // function does not depend on the arguments of this call. The live flag separates a position
  // during the drag from the final one.
  auto level = [](unsigned percent, bool live) {
    return [percent, live](pathlib::PaintManipulator& m) { return m.SetTransparencyPercent(percent, live); };
  };
  for (unsigned percent : {10u, 30u, 60u}) {
    // A live edit changes the drawing at once but records nothing, so the history does not grow
    // with each position the slider passes.
    ASSERT_TRUE(c.EditPaintLive(level(percent, true), true));
    EXPECT_EQ(UniformTransparency(*c.PaintEditor()), std::optional<int32_t>(percent));
    EXPECT_EQ(c.history.undo.size(), steps);
  }
  // The release asks for the level already on show and still has to record a step, because the
  // comparison is with the state before the drag. The undo below accordingly returns to 0, not to
  // 30 or 10.
  ASSERT_TRUE(c.EditPaintLive(level(60, false), false));
  EXPECT_EQ(c.history.undo.size(), steps + 1);
  EXPECT_EQ(UniformTransparency(*c.PaintEditor()), std::optional<int32_t>(60));
  ASSERT_TRUE(c.Undo());
  EXPECT_EQ(UniformTransparency(*c.PaintEditor()), std::optional<int32_t>(0));

  // A drag let go where it began records nothing; one broken off by
  // another edit keeps what it showed as its step.
  c.EditPaintLive(level(20, true), true);
  // The undo above left the level at 0, so a release at 0 ends the drag where it began.
  c.EditPaintLive(level(0, false), false);
  EXPECT_EQ(c.history.undo.size(), steps);
  c.EditPaintLive(level(35, true), true);
  ASSERT_TRUE(c.EditPaint([](pathlib::PaintManipulator& m) { return m.SetPaintKind(1, false); }));
  // One step holds the level 35 of the unfinished drag and the other the change of kind. Had they
  // been merged, the undo below would have lost the 35 as well.
  EXPECT_EQ(c.history.undo.size(), steps + 2);
  ASSERT_TRUE(c.Undo());
  EXPECT_EQ(UniformTransparency(*c.PaintEditor()), std::optional<int32_t>(35));
}

TEST(CanvasPaint, HitsAndHoverHintsOfThePaintTools) {
  using namespace pictureeditor;
  CanvasController c;
  AddRectangle(c);
  ASSERT_TRUE(c.SetMode(CanvasMode::Fill));
  ASSERT_TRUE(c.EditPaint([](pathlib::PaintManipulator& m) { return m.SetPaintKind(1, false); }));
  const std::vector<pathlib::PaintHandle> handles = c.PaintEditor()->CollectHandles();
  ASSERT_GE(handles.size(), 2u);
  // The first two handles are the ends of the gradient, so the point halfway between them lies on
  // the axis and well clear of both.
  const Point a = handles[0].world, b = handles[1].world;
  struct Case {
    Point at;
    CanvasHitKind kind;
    const char16_t* hint;
  } cases[] = {
      {a, kHitGradientPoint, u"Drag to move this paint node. Shift-click selects more nodes. Delete removes interior stops."},
      {(a + b) * 0.5, kHitGradientAxis, u"Drag to move the whole paint. Double-click to add a ramp stop."},
      {{a.x + 20, a.y + 40}, kHitObject, u"Click an object to select its paint. Drag on a selected object to place the paint."},
      {{500, 500}, kHitNone, u"Click an object to select its paint. Drag on a selected object to place the paint."},
  };
  for (const Case& k : cases) {
    // Gradient points are tested ahead of the axis, and the axis ahead of the object: an end point
    // lies on the axis too, yet reports the point.
    const CanvasHit hit = c.HitTest(k.at, {});
    EXPECT_EQ(hit.kind, k.kind) << k.at.x << "," << k.at.y;
    EXPECT_EQ(PaintHoverHint(hit), k.hint);
  }
  // Choosing either tool leaves the status line empty until the pointer
  // moves over the picture.
  EXPECT_EQ(ToolHint(HostTool::Fill, true, false), u"");
  EXPECT_EQ(ToolHint(HostTool::Transparency, true, false), u"");
}

// The paint tools pick in screen pixels: a gradient point within 7, its
// axis within 6, so at zoom 2 within half as many canvas units. Points just
// past a gradient point's end of the axis, or just off the axis inside the
// object, fall through to what lies under them.
TEST(CanvasPaint, GradientPointsPickWithinSevenPixelsAndTheAxisWithinSix) {
  using namespace pictureeditor;
  CanvasController c;
  AddRectangle(c);
  ASSERT_TRUE(c.SetMode(CanvasMode::Fill));
  ASSERT_TRUE(c.EditPaint([](pathlib::PaintManipulator& m) { return m.SetPaintKind(1, false); }));
  const std::vector<pathlib::PaintHandle> handles = c.PaintEditor()->CollectHandles();
  ASSERT_EQ(handles.size(), 2u);
  const Point a = handles[0].world, b = handles[1].world;
  // A unit vector, so multiplying it by a distance gives exactly that distance. Going outward from
  // a leaves the axis behind, which keeps the axis from catching a point that just misses the
  // handle.
  const Point outward = (a - b) / pathlib::Length(a - b);  // past a, away from b
  // The same vector turned by a quarter, for stepping off the axis at right angles.
  const Point across = {-outward.y, outward.x};
  const Point middle = (a + b) * 0.5;
  struct Case {
    Point from, direction;
    double pixels;
    CanvasHitKind kind;
  } cases[] = {
      {a, outward, 6.9, kHitGradientPoint}, {a, outward, 7.1, kHitNone},
      {middle, across, 5.9, kHitGradientAxis}, {middle, across, 6.1, kHitObject},
  };
  for (const double zoom : {1.0, 2.0}) {
    // The pick distances are kept in canvas units and must be set for the zoom before any hit
    // test.
    c.pick.SetForScale(zoom);
    for (const Case& k : cases) {
      // Converts screen pixels to canvas units. At zoom 2, 7.1 pixels are 3.55 units and must
      // miss; if the distance were left at 7 units for every zoom, this point would still hit.
      const Point at = k.from + k.direction * (k.pixels / zoom);
      EXPECT_EQ(c.HitTest(at, {}).kind, k.kind) << "zoom " << zoom << " at " << at.x << "," << at.y;
    }
  }
}

// The first argument picks outline over fill and the last picks the transparency over the colour.
TEST(CanvasPaint, KindLabelsFollowTheGeometry) {
  pathlib::PathStyle style;
  EXPECT_EQ(pictureeditor::PaintKindLabel(false, style, false), u"Flat");
  style.fill.kind = 2;
  EXPECT_EQ(pictureeditor::PaintKindLabel(false, style, false), u"Circular");
  // Kind 2 covers both shapes: the presence of a third point alone turns the label from circular
  // to elliptical.
  style.fill.hasP2 = 1;
  EXPECT_EQ(pictureeditor::PaintKindLabel(false, style, false), u"Elliptical");
  style.outlineTransparency.kind = 8;
  EXPECT_EQ(pictureeditor::PaintKindLabel(true, style, true), u"Waves");
  // Only the outline's transparency was given a kind, so the outline's colour still reads as flat.
  // The two are looked up separately.
  EXPECT_EQ(pictureeditor::PaintKindLabel(true, style, false), u"Flat");
}

TEST(CanvasPaint, APaletteColourThenThreeColorKeepsWhiteCorners) {
  using namespace pictureeditor;
  CanvasController c;
  const uint32_t id = AddRectangle(c);
  c.SelectOnly(id);
  SelectionStyler styler(c);
  // A COLORREF keeps red in its lowest byte, so 0x0000FF is red and must arrive as MakeColor(255,
  // 0, 0, 0), not as blue.
  ASSERT_TRUE(styler.ApplyStyle(PaletteColourEdit(0x0000FF, true, true)));  // COLORREF red
  ASSERT_TRUE(c.SetMode(CanvasMode::Fill));
  ASSERT_TRUE(c.EditPaint([](pathlib::PaintManipulator& m) { return m.SetPaintKind(pathlib::kPaintThreeColor, false); }));
  const pathlib::Paint& fill = StyleOf(c, id).fill;
  // The mask leaves out the top byte, so only the colour itself is compared.
  EXPECT_EQ(fill.colors[0] & 0x00FFFFFFu, pathlib::MakeColor(255, 0, 0, 0));
  for (int i : {1, 2, 3}) EXPECT_EQ(fill.colors[i], 0xFFFFFFFFu) << i;
}

TEST(CanvasPaint, ADragFromEmptyCanvasLaysANewPaintOnEverySelectedObject) {
  using namespace pictureeditor;
  CanvasController c;
  const uint32_t a = AddRectangle(c);
  pathlib::ShapeObject s;
  s.shapeKind = pathlib::ShapeKind::Rectangle;
  s.p0 = {300, 0};
  s.p1 = {400, 100};
  const uint32_t b = c.CreateShape(s);
  c.SelectIds({a, b}, false);
  ASSERT_TRUE(c.SetMode(CanvasMode::Fill));
  const size_t steps = c.history.undo.size();
  // From empty canvas, and again from inside a selected object.
  for (const auto& [from, to] : {std::pair{Point{250, 300}, Point{250, 360}}, std::pair{Point{50, 50}, Point{150, 50}}}) {
    // The press on empty canvas must not clear the selection here as it would with the selection
    // tool, since the drag is meant for the selected objects.
    c.OnMouseDown(from, {});
    c.OnMouseMove(to, {});
    c.FinishDrag(to, {});
    for (uint32_t id : {a, b}) {
      EXPECT_EQ(StyleOf(c, id).fill.kind, pathlib::kPaintLinear) << id;
      // Both objects receive the pointer's own positions, not points fitted to each one's box, so
      // a single gradient runs across the pair.
      EXPECT_EQ(StyleOf(c, id).fill.p0, from);
      EXPECT_EQ(StyleOf(c, id).fill.p1, to);
      EXPECT_TRUE(c.drawing.GetNode(id).selected);
    }
  }
  // Two drags over two objects give two steps: a drag is undone for all its objects at once.
  EXPECT_EQ(c.history.undo.size(), steps + 2);
}

TEST(CanvasPaint, ANewSelectionGetsAFreshPaintEditorKeepingFillOrOutline) {
  using namespace pictureeditor;
  CanvasController c;
  const uint32_t a = AddRectangle(c);
  pathlib::ShapeObject s;
  s.shapeKind = pathlib::ShapeKind::Rectangle;
  s.p0 = {300, 0};
  s.p1 = {400, 100};
  const uint32_t b = c.CreateShape(s);
  c.SelectOnly(a);
  ASSERT_TRUE(c.SetMode(CanvasMode::Fill));
  // Set away from fill on purpose, so the later check can tell a channel that was carried over
  // from one that merely started at its default.
  c.PaintEditor()->channelMode = pathlib::kChannelOutline;
  ASSERT_TRUE(c.EditPaint([](pathlib::PaintManipulator& m) { return m.SetPaintKind(pathlib::kPaintLinear, false); }));
  // Changing the kind leaves handles selected. Without them the check for an empty handle
  // selection after the switch would hold trivially.
  ASSERT_FALSE(c.PaintEditor()->handleSelection.empty());
  // Selecting another object in a paint mode replaces the paint editor, so a pointer obtained
  // before this line must not be used after it; the test asks for the editor again each time.
  c.SelectOnly(b);
  ASSERT_NE(c.PaintEditor(), nullptr);
  EXPECT_TRUE(c.PaintEditor()->handleSelection.empty()) << "the handles of the object left behind";
  EXPECT_EQ(c.PaintEditor()->channelMode, pathlib::kChannelOutline);
  // A colour for the selected handles now changes nothing, and the new
  // object's outline takes a kind.
  EXPECT_FALSE(c.EditPaint([](pathlib::PaintManipulator& m) { return m.SetHandleColor(pathlib::MakeColor(0, 0, 255)); }));
  ASSERT_TRUE(c.EditPaint([](pathlib::PaintManipulator& m) { return m.SetPaintKind(pathlib::kPaintLinear, false); }));
  // The edit went to the outline of b, which confirms that the carried-over channel is really used
  // by edits and is not just a stored value.
  EXPECT_EQ(StyleOf(c, b).outline.kind, pathlib::kPaintLinear);
}

}  // namespace
