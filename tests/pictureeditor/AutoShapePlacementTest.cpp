// Auto shapes on the canvas: the box of a click and of a drag, one undo step
// per placement, per handle drag and per label change, the script handles
// that double clicks show and hide, the segment a press picks, and the
// editable text under a point. Runs the shipped callout program.
#include "pictureeditor/AutoShapePlacement.h"

#include <gtest/gtest.h>

#include "drawing/AutoShapeRuntime.h"
#include "pictureeditor/CanvasController.h"

namespace {

using pathlib::Point;
using pictureeditor::AutoShapeRequest;
using pictureeditor::CanvasController;

class AutoShapePlacement : public ::testing::Test {
 protected:
  void SetUp() override { autoshapes::InstallAutoShapes(QUILLFERN_SMARTSHAPES_DIR); }
  void TearDown() override { autoshapes::ShapesFolder().clear(); }
  AutoShapeRequest request{u"callout.shape"};
  // The callout generated for the design box and placed on `c`; its id.
  uint32_t PlaceCallout(CanvasController& c) {
    pathlib::AutoShape shape;
    std::u16string error;
    EXPECT_TRUE(pictureeditor::GenerateAutoShape(request, {0, 0, 400, 300}, std::nullopt, true, shape, error));
    return c.CreateAutoShape(shape);
  }
};

const pathlib::AutoShape& AutoShapeOf(CanvasController& c, uint32_t id) {
  return std::get<pathlib::AutoShape>(c.drawing.GetNode(id).payload);
}

TEST_F(AutoShapePlacement, AClickPlacesTheDesignAreaAtTheDefaultScaleCentredOnThePress) {
  // 1000 x 700: s = min(700 * 0.8 / 300, 1000 * 0.42 / 400) = 1.05.
  const pathlib::Rect box = pictureeditor::DefaultAutoShapeBox(1000, 700, {500, 350});
  EXPECT_DOUBLE_EQ(box.x0, 500 - 210);
  EXPECT_DOUBLE_EQ(box.y1, 350 + 157.5);
  pathlib::AutoShape shape;
  std::u16string error;
  ASSERT_TRUE(pictureeditor::BuildAutoShapeFromDrag(request, 1000, 700, 1.0, {500, 350}, {501, 351}, shape, error));
  EXPECT_DOUBLE_EQ(shape.transform.a, 1.05);
  EXPECT_DOUBLE_EQ(shape.transform.d, 1.05);
  const pathlib::Rect content = shape.ContentBounds();
  const Point centre = shape.transform.Map({(content.x0 + content.x1) / 2, (content.y0 + content.y1) / 2});
  EXPECT_NEAR(centre.x, 500, 1e-9);
  EXPECT_NEAR(centre.y, 350, 1e-9);
  EXPECT_EQ(shape.fileName, u"callout.shape");
}

TEST_F(AutoShapePlacement, AClickNearAnEdgeStillCentresTheShapeOnTheClick) {
  // The callout's content, strokes included, is (-1, -1) to (464.5, 379.5)
  // in design units (465.5 x 380.5): its leader reaches out below and to
  // the right. A click centres it on the press at the default scale s, even
  // where part of it then lies outside the picture.
  struct Case {
    double width, height;
    Point click;
    double s;  // min(height * 0.8 / 300, width * 0.42 / 400)
  } cases[] = {
      {300, 200, {150, 10}, 0.315},
      {300, 200, {295, 195}, 0.315},
      {300, 200, {5, 100}, 0.315},
      {1000, 700, {500, 350}, 1.05},
      {1600, 600, {800, 300}, 1.6},  // 608.8 high in a 600-high picture
  };
  for (const Case& k : cases) {
    pathlib::AutoShape shape;
    std::u16string error;
    ASSERT_TRUE(pictureeditor::BuildAutoShapeFromDrag(request, k.width, k.height, 1.0, k.click, k.click, shape, error));
    const pathlib::Rect content = shape.ContentBounds();
    ASSERT_NEAR(content.x1, 464.5, 1e-9);
    ASSERT_NEAR(content.y1, 379.5, 1e-9);
    const Point a = shape.transform.Map({content.x0, content.y0}), b = shape.transform.Map({content.x1, content.y1});
    const std::string where = std::to_string(k.click.x) + ", " + std::to_string(k.click.y);
    EXPECT_NEAR(a.x, k.click.x - k.s * 465.5 / 2, 1e-6) << where;
    EXPECT_NEAR(a.y, k.click.y - k.s * 380.5 / 2, 1e-6) << where;
    EXPECT_NEAR(b.x, k.click.x + k.s * 465.5 / 2, 1e-6) << where;
    EXPECT_NEAR(b.y, k.click.y + k.s * 380.5 / 2, 1e-6) << where;
  }
}

TEST_F(AutoShapePlacement, ADragStretchesTheShapeOntoTheBoxAndATooThinDragBuildsNothing) {
  struct Case {
    Point from, to;
    double zoom;
    bool built;
  } cases[] = {
      {{100, 100}, {200, 150}, 1.0, true},  // 100 x 50 screen pixels
      {{200, 150}, {100, 100}, 1.0, true},  // the same box dragged backwards
      {{100, 100}, {200, 106}, 1.0, false}, // 100 x 6
      {{100, 100}, {150, 125}, 2.0, true},  // 100 x 50 screen pixels at zoom 2
  };
  for (const Case& k : cases) {
    pathlib::AutoShape shape;
    std::u16string error;
    EXPECT_EQ(pictureeditor::BuildAutoShapeFromDrag(request, 1000, 700, k.zoom, k.from, k.to, shape, error), k.built);
    EXPECT_TRUE(error.empty());
    if (!k.built) continue;
    const pathlib::Rect content = shape.ContentBounds();
    const Point topLeft = shape.transform.Map({content.x0, content.y0});
    const Point bottomRight = shape.transform.Map({content.x1, content.y1});
    EXPECT_NEAR(topLeft.x, std::min(k.from.x, k.to.x), 1e-9);
    EXPECT_NEAR(topLeft.y, std::min(k.from.y, k.to.y), 1e-9);
    EXPECT_NEAR(bottomRight.x, std::max(k.from.x, k.to.x), 1e-9);
    EXPECT_NEAR(bottomRight.y, std::max(k.from.y, k.to.y), 1e-9);
  }
}

TEST_F(AutoShapePlacement, AMissingProgramReportsTheRuntimesErrorAndAnEmptyNameNone) {
  pathlib::AutoShape shape;
  std::u16string error;
  AutoShapeRequest missing{u"no_such_shape.shape"};
  EXPECT_FALSE(pictureeditor::BuildAutoShapeFromDrag(missing, 1000, 700, 1, {5, 5}, {5, 5}, shape, error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(pictureeditor::BuildAutoShapeFromDrag(AutoShapeRequest{}, 1000, 700, 1, {5, 5}, {5, 5}, shape, error));
  EXPECT_TRUE(error.empty());
}

TEST_F(AutoShapePlacement, PlacementAndAHandleDragAreOneUndoStepEachAndAStillClickNone) {
  CanvasController c;
  pathlib::AutoShape shape;
  std::u16string error;
  ASSERT_TRUE(pictureeditor::BuildAutoShapeFromDrag(request, 1000, 700, 1, {500, 350}, {500, 350}, shape, error));
  const uint32_t id = c.CreateAutoShape(shape);
  ASSERT_EQ(c.history.undo.size(), 1u);
  // A new shape shows its script handles, and only them.
  ASSERT_NE(c.AutoShapeEditor(), nullptr);
  EXPECT_EQ(c.TransformTool(), nullptr);

  // The leader's end sits at (1.15 w, 1.25 h) = (460, 375) design units.
  const pictureeditor::PointerModifiers none;
  const Point tip = AutoShapeOf(c, id).transform.Map({460, 375});
  EXPECT_EQ(c.HitTest(tip, none).kind, pictureeditor::kHitAutoShapeHandle);
  c.OnMouseDown(tip, none);
  c.FinishDrag(tip, none);
  EXPECT_EQ(c.history.undo.size(), 1u);

  c.OnMouseDown({tip.x + 1, tip.y}, none);
  c.OnMouseMove({tip.x + 20, tip.y + 10}, none);
  c.OnMouseMove({tip.x + 42, tip.y + 21}, none);
  c.FinishDrag({tip.x + 42, tip.y + 21}, none);
  EXPECT_TRUE(c.TakeAutoShapeError().empty());
  EXPECT_EQ(c.history.undo.size(), 2u);
  // The pointer reaches the program in design units: 42 / 1.05 = 40 further right.
  EXPECT_NEAR(AutoShapeOf(c, id).numbers.at(u"tipX") * 400, 460 + 40, 1e-6);
  EXPECT_NEAR(AutoShapeOf(c, id).numbers.at(u"tipY") * 300, 375 + 20, 1e-6);
  ASSERT_TRUE(c.Undo());
  EXPECT_NEAR(AutoShapeOf(c, id).numbers.at(u"tipX"), 1.15, 1e-12);
}

TEST_F(AutoShapePlacement, DoubleClicksShowAndHideTheScriptHandles) {
  CanvasController c;
  const uint32_t id = PlaceCallout(c);
  const Point tip = AutoShapeOf(c, id).transform.Map({460, 375});
  const pictureeditor::PointerModifiers none;
  // Selected again later, the shape has the frame of any object.
  c.SelectOnly(0);
  c.SelectOnly(id);
  EXPECT_EQ(c.AutoShapeEditor(), nullptr);
  EXPECT_NE(c.TransformTool(), nullptr);
  EXPECT_NE(c.HitTest(tip, none).kind, pictureeditor::kHitAutoShapeHandle);
  c.ToggleAutoShapeHandles(id);
  ASSERT_NE(c.AutoShapeEditor(), nullptr);
  EXPECT_EQ(c.TransformTool(), nullptr);
  EXPECT_EQ(c.HitTest(tip, none).kind, pictureeditor::kHitAutoShapeHandle);
  // Leaving forgets the chosen segment.
  const Point note = AutoShapeOf(c, id).transform.Map({200, 150});
  c.OnMouseDown(note, none);
  c.FinishDrag(note, none);
  EXPECT_EQ(AutoShapeOf(c, id).activeSegment, u"note");
  c.ToggleAutoShapeHandles(id);
  EXPECT_EQ(c.AutoShapeEditor(), nullptr);
  EXPECT_TRUE(AutoShapeOf(c, id).activeSegment.empty());
}

TEST_F(AutoShapePlacement, APressInsideTheSelectedShapePicksTheSegmentUnderIt) {
  CanvasController c;
  const uint32_t id = PlaceCallout(c);
  const pathlib::AffineMatrix2D m = AutoShapeOf(c, id).transform;
  const pictureeditor::PointerModifiers none;
  auto press = [&](Point p) {
    c.OnMouseDown(m.Map(p), none);
    c.FinishDrag(m.Map(p), none);
  };
  const size_t steps = c.history.undo.size();
  // In design units: the box's top margin, the note's text, the leader past
  // the box (its end is the tip handle's).
  struct Case {
    Point at;
    const char16_t* segment;
    double width;  // of the style the bar shows
  } cases[] = {{{200, 20}, u"box", 2}, {{200, 150}, u"note", 2}, {{430, 349}, u"leader", 2}, {{200, 20}, u"box", 2}};
  for (const Case& k : cases) {
    press(k.at);
    EXPECT_EQ(AutoShapeOf(c, id).activeSegment, k.segment);
    EXPECT_EQ(AutoShapeOf(c, id).style.width, k.width);
  }
  EXPECT_EQ(AutoShapeOf(c, id).style.fill.colors[0], AutoShapeOf(c, id).FindPath(u"box")->style.fill.colors[0]);
  EXPECT_EQ(c.history.undo.size(), steps);  // choosing is selection, not an edit

  // Selecting something else forgets the choice and hides the handles; a
  // press on the shape only selects it again.
  const uint32_t other = c.CreateShape(pathlib::ShapeObject{});
  c.SelectOnly(other);
  EXPECT_TRUE(AutoShapeOf(c, id).activeSegment.empty());
  press({200, 20});
  EXPECT_EQ(c.primaryId, id);
  EXPECT_TRUE(AutoShapeOf(c, id).activeSegment.empty());
}

TEST_F(AutoShapePlacement, ALabelIsFoundOverItsTextAndItsEditIsOneStep) {
  CanvasController c;
  const uint32_t id = PlaceCallout(c);
  const pathlib::AffineMatrix2D m = AutoShapeOf(c, id).transform;

  // The note's text box: (6, 0.2 h) to (w - 6, 0.8 h) in design units.
  auto label = pictureeditor::FindAutoShapeLabel(c.drawing, id, m.Map({200, 150}));
  ASSERT_TRUE(label);
  EXPECT_EQ(label->name, u"note");
  EXPECT_EQ(label->text, u"Note");
  EXPECT_FALSE(pictureeditor::FindAutoShapeLabel(c.drawing, id, m.Map({200, 20})));

  EXPECT_FALSE(c.ApplyLabelText(id, u"note", u"Note"));  // the program's own text already shows
  EXPECT_EQ(c.history.undo.size(), 1u);
  ASSERT_TRUE(c.ApplyLabelText(id, u"note", u"Look here"));
  EXPECT_EQ(c.history.undo.size(), 2u);
  ASSERT_EQ(AutoShapeOf(c, id).texts.size(), 1u);
  EXPECT_EQ(AutoShapeOf(c, id).texts[0].text, u"Look here");
  EXPECT_FALSE(c.ApplyLabelText(id, u"note", u"Look here"));
  ASSERT_TRUE(c.ApplyLabelText(id, u"note", u""));  // the override goes, the program's text returns
  EXPECT_TRUE(AutoShapeOf(c, id).editedTexts.empty());
  EXPECT_EQ(AutoShapeOf(c, id).texts[0].text, u"Note");
  EXPECT_EQ(c.history.undo.size(), 3u);
}

}  // namespace
