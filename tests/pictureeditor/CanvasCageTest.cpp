// The Skew and Distort modes of the canvas controller: an edge slid along
// itself slants a rectangle, a corner dragged in Distort cages it, each drag
// is one undo step, and objects distorted differently are refused as one
// frame with the message.
#include <gtest/gtest.h>

#include "drawing/Path.h"
#include "pictureeditor/CanvasController.h"

namespace {

using pathlib::Point;
using pictureeditor::CanvasController;
using pictureeditor::CanvasMode;
using pictureeditor::PointerModifiers;

constexpr PointerModifiers kNone{};

uint32_t AddRectangle(CanvasController& c, Point p0, Point p1) {
  pathlib::ShapeObject s;
  s.shapeKind = pathlib::ShapeKind::Rectangle;
  s.p0 = p0;
  s.p1 = p1;
  return c.CreateShape(s);
}

pathlib::ShapeObject& ShapeOf(CanvasController& c, uint32_t id) {
  return std::get<pathlib::ShapeObject>(c.drawing.GetNode(id).payload);
}

void Drag(CanvasController& c, Point from, Point to) {
  c.OnMouseDown(from, kNone);
  c.OnMouseMove(to, kNone);
  c.FinishDrag(to, kNone);
}

TEST(CanvasCage, SkewSlidesAnEdgeAlongItselfAsOneStep) {
  CanvasController c;
  const uint32_t id = AddRectangle(c, {0, 0}, {100, 100});
  ASSERT_TRUE(c.RunCommand(pictureeditor::kCmdModeSkew));
  EXPECT_EQ(c.Mode(), CanvasMode::Skew);
  ASSERT_NE(c.CageEditor(), nullptr);
  const size_t steps = c.history.undo.size();
  // The right edge's middle (100, 50) pulled by (5, 30): the edge slides 30
  // down along itself, the left edge stays.
  EXPECT_EQ(c.HitCageHandle({100, 50}, 4), 4);
  Drag(c, {100, 50}, {105, 80});
  EXPECT_EQ(c.history.undo.size(), steps + 1);
  ShapeOf(c, id).outlineValid = false;
  const pathlib::Rect box = pathlib::PathRect(ShapeOf(c, id).Outline());
  EXPECT_NEAR(box.x0, 0, 1e-9);
  EXPECT_NEAR(box.x1, 100, 1e-9);
  EXPECT_NEAR(box.y0, 0, 1e-9);
  EXPECT_NEAR(box.y1, 130, 1e-9);
  EXPECT_FALSE(ShapeOf(c, id).cage);
  // The frame stays the slanted one: its right edge now runs from (100, 30)
  // to (100, 130), and sliding it back up 30 restores the square.
  ASSERT_NE(c.CageEditor(), nullptr);
  EXPECT_EQ(c.CageEditor()->corners[1], (Point{100, 30}));
  EXPECT_EQ(c.HitCageHandle({100, 80}, 4), 4);
  Drag(c, {100, 80}, {100, 50});
  ShapeOf(c, id).outlineValid = false;
  EXPECT_NEAR(pathlib::PathRect(ShapeOf(c, id).Outline()).y1, 100, 1e-9);
  EXPECT_EQ(c.history.undo.size(), steps + 2);
  ASSERT_TRUE(c.Undo());
  // After an undo the frame is taken afresh: the box round the slanted
  // rectangle, (0, 0) to (100, 130).
  EXPECT_EQ(c.CageEditor()->corners[1], (Point{100, 0}));
  EXPECT_EQ(c.CageEditor()->corners[2], (Point{100, 130}));
  ASSERT_TRUE(c.Undo());
  ShapeOf(c, id).outlineValid = false;
  EXPECT_NEAR(pathlib::PathRect(ShapeOf(c, id).Outline()).y1, 100, 1e-9);
}

TEST(CanvasCage, DistortMovesOneCornerIntoACageAndAStillPressRecordsNothing) {
  CanvasController c;
  const uint32_t id = AddRectangle(c, {0, 0}, {100, 100});
  ASSERT_TRUE(c.SetMode(CanvasMode::Distort));
  const size_t steps = c.history.undo.size();
  c.OnMouseDown({100, 100}, kNone);
  c.FinishDrag({100, 100}, kNone);
  EXPECT_EQ(c.history.undo.size(), steps);
  Drag(c, {100, 100}, {120, 110});
  EXPECT_EQ(c.history.undo.size(), steps + 1);
  ASSERT_TRUE(ShapeOf(c, id).cage);
  const pathlib::Cage& cage = *ShapeOf(c, id).cage;
  EXPECT_EQ(cage.br, (Point{120, 110}));
  EXPECT_EQ(cage.tl, (Point{0, 0}));
  EXPECT_EQ(cage.tr, (Point{100, 0}));
  // The frame stays on the cage for the next drag.
  ASSERT_NE(c.CageEditor(), nullptr);
  EXPECT_EQ(c.CageEditor()->corners[2], (Point{120, 110}));
}

TEST(CanvasCage, TheSelectionMovesInSkewModeAndTheFrameGoesWithIt) {
  CanvasController c;
  const uint32_t id = AddRectangle(c, {0, 0}, {100, 100});
  ASSERT_TRUE(c.RunCommand(pictureeditor::kCmdModeSkew));
  const size_t steps = c.history.undo.size();
  // A press on the object's body, away from every frame handle.
  c.OnMouseDown({30, 70}, kNone);
  c.OnMouseMove({40, 90}, kNone);
  ASSERT_NE(c.CageEditor(), nullptr);
  EXPECT_EQ(c.CageEditor()->corners[0], (Point{10, 20}));
  c.FinishDrag({40, 90}, kNone);
  EXPECT_EQ(c.history.undo.size(), steps + 1);
  EXPECT_EQ(c.drawing.VisibleBounds(id).x0, 10);
  EXPECT_EQ(c.drawing.VisibleBounds(id).y0, 20);
  // Two handles equally near: the earlier one is taken.
  EXPECT_EQ(c.HitCageHandle({35, 20}, 30), 1);
}

TEST(CanvasCage, ObjectsDistortedDifferentlyAreRefusedWithTheMessage) {
  CanvasController c;
  const uint32_t a = AddRectangle(c, {0, 0}, {100, 100});
  const uint32_t b = AddRectangle(c, {200, 0}, {300, 100});
  ASSERT_TRUE(c.SetMode(CanvasMode::Distort));
  c.SelectOnly(a);
  Drag(c, {100, 100}, {120, 110});
  c.SelectOnly(b);
  Drag(c, {300, 100}, {290, 130});
  EXPECT_TRUE(c.CageMessage().empty());
  c.SelectIds({a, b}, false);
  ASSERT_NE(c.CageEditor(), nullptr);
  EXPECT_EQ(c.CageMessage(), std::u16string(pathlib::kMixedCagesMessage));
  EXPECT_TRUE(c.CageEditor()->Handles().empty());
  // A press on a's dragged corner finds no frame handle there; it takes
  // the selection by its body and moves it whole, cages unchanged.
  EXPECT_EQ(c.HitTest({120, 110}, kNone).kind, pictureeditor::kHitObject);
  const pathlib::Cage cageBefore = *ShapeOf(c, a).cage;
  Drag(c, {120, 110}, {150, 150});
  const pathlib::Cage& cage = *ShapeOf(c, a).cage;
  EXPECT_EQ(cage.br - cage.tl, cageBefore.br - cageBefore.tl);
  EXPECT_EQ(cage.tl, (cageBefore.tl + Point{30, 40}));
}

TEST(CanvasCage, AGroupJoinsByItsMembersAndAnythingHoldingAPictureStaysOut) {
  CanvasController c;
  const uint32_t a = AddRectangle(c, {0, 0}, {100, 100});
  const uint32_t b = AddRectangle(c, {150, 0}, {250, 100});
  c.SelectIds({a, b}, false);
  ASSERT_TRUE(c.GroupSelection());
  const uint32_t group = c.primaryId;
  ASSERT_EQ(c.drawing.GetNode(group).Kind(), pathlib::kGroup);

  pathlib::ImageObject picture;
  picture.pictureKey = 7;
  picture.pixelWidth = 40;
  picture.pixelHeight = 40;
  picture.transform = pathlib::AffineMatrix2D::Translation(0, 300);
  const uint32_t image = c.CreateImage(picture);
  const uint32_t d = AddRectangle(c, {100, 300}, {140, 340});
  c.SelectIds({image, d}, false);
  ASSERT_TRUE(c.GroupSelection());
  const uint32_t withPicture = c.primaryId;
  const uint32_t e = AddRectangle(c, {300, 300}, {400, 400});

  c.SelectIds({group, withPicture, e}, false);
  ASSERT_TRUE(c.RunCommand(pictureeditor::kCmdModeDistort));
  ASSERT_NE(c.CageEditor(), nullptr);
  EXPECT_EQ(c.CageEditor()->ids, (std::vector<uint32_t>{a, b, e}));
  // The frame has handles, and a corner dragged distorts the grouped shapes.
  const Point corner = c.CageEditor()->corners[0];
  EXPECT_EQ(c.HitCageHandle(corner, 4), 1);
  Drag(c, corner, corner + Point{-20, -10});
  EXPECT_TRUE(ShapeOf(c, a).cage);
  EXPECT_TRUE(ShapeOf(c, b).cage);
  EXPECT_FALSE(ShapeOf(c, d).cage);
}

}  // namespace
