// Gesture scripts on the canvas controller: handle drags, the pivot snap,
// selection of groups, text creation, typing and its undo steps, the undo
// limit, Tab cycling and the z-order steps.
#include "pictureeditor/CanvasController.h"

#include <gtest/gtest.h>

#include "drawing/DrawingTextServices.h"

namespace {

using pathlib::Point;
using pathlib::ShapeKind;
using pathlib::ShapeObject;
using pictureeditor::CanvasController;
using pictureeditor::CanvasMode;
using pictureeditor::PointerModifiers;

constexpr PointerModifiers kNone{};
// The three flags are Shift, Ctrl and Alt in that order: later literals such as {false, true,
// false} mean Ctrl, and {true, false, true} is Alt+Shift.
constexpr PointerModifiers kShift{true, false, false};

ShapeObject Shape(ShapeKind kind, Point p0, Point p1) {
  ShapeObject s;
  s.shapeKind = kind;
  s.p0 = p0;
  s.p1 = p1;
  return s;
}

// Plays a whole gesture with the same modifiers held throughout: a press, a single move and a
// release at the point the move reached. With from equal to to it stands for a click, which
// several tests below use to place a text box or toggle a node.
void Drag(CanvasController& c, Point from, Point to, PointerModifiers m = kNone) {
  c.OnMouseDown(from, m);
  c.OnMouseMove(to, m);
  c.FinishDrag(to, m);
}

// Looks the node up afresh on each call, so an expectation after a gesture reads the current
// state. std::get throws when the id belongs to anything but a shape.
const ShapeObject& ShapeOf(CanvasController& c, uint32_t id) {
  return std::get<ShapeObject>(c.drawing.GetNode(id).payload);
}

TEST(CanvasController, CornerDragKeepsTheAspectWithShift) {
  // Node editing a rectangle: handle 10 (bottom right) dragged to (300, 60)
  // with Shift lands on the diagonal through (100, 50): (264, 132).
  CanvasController c;
  // Nothing here selects the rectangle explicitly: the handle tool asserted below exists because a
  // newly created shape is left selected.
  const uint32_t id = c.CreateShape(Shape(ShapeKind::Rectangle, {0, 0}, {100, 50}));
  ASSERT_TRUE(c.SetMode(CanvasMode::EditNodes));
  ASSERT_NE(c.HandleTool(), nullptr);
  const size_t steps = c.history.undo.size();
  // The pointer is projected on the diagonal: (300 * 100 + 60 * 50) / (100 * 100 + 50 * 50) =
  // 33000 / 12500 = 2.64, and 2.64 times (100, 50) is (264, 132).
  Drag(c, {100, 50}, {300, 60}, kShift);
  EXPECT_DOUBLE_EQ(ShapeOf(c, id).p1.x, 264);
  EXPECT_DOUBLE_EQ(ShapeOf(c, id).p1.y, 132);
  EXPECT_EQ(c.history.undo.size(), steps + 1);
  // Without Shift the corner follows the pointer.
  Drag(c, {264, 132}, {300, 60});
  EXPECT_EQ(ShapeOf(c, id).p1.x, 300);
  EXPECT_EQ(ShapeOf(c, id).p1.y, 60);

  // The selection's corner handle 5 with Shift scales by the larger factor:
  // (300, 60) over a 100 x 50 box gives 3 in both directions.
  CanvasController s;
  const uint32_t r = s.CreateShape(Shape(ShapeKind::Rectangle, {0, 0}, {100, 50}));
  s.foldShapeScale = true;
  s.RebuildEditors();
  Drag(s, {100, 50}, {300, 60}, kShift);
  // The outline's bounds are measured, so the check is on the resulting size. The pointer's own
  // vertical factor is 60 / 50 = 1.2, which would give a height of 60; the expected 150 shows that
  // the horizontal factor 3 won.
  const pathlib::Rect b = pathlib::PathRect(std::get<ShapeObject>(s.drawing.GetNode(r).payload).Outline());
  EXPECT_NEAR(b.x1 - b.x0, 300, 1e-9);
  EXPECT_NEAR(b.y1 - b.y0, 150, 1e-9);
}

TEST(CanvasController, EllipseEdgeStopsTwoUnitsFromTheFarSide) {
  CanvasController c;
  const uint32_t id = c.CreateShape(Shape(ShapeKind::Ellipse, {0, 0}, {100, 50}));
  c.SetMode(CanvasMode::EditNodes);
  // The pointer ends left of the far edge at x 0, yet the ellipse neither flips nor collapses:
  // p1.x stops at 0 + 2.
  Drag(c, {100, 25}, {-50, 25});  // handle 16, the right edge
  EXPECT_EQ(ShapeOf(c, id).p0.x, 0);
  EXPECT_EQ(ShapeOf(c, id).p1.x, 2);
  // The ellipse is now only 2 wide, so its top handle sits at x 1. Pulled down to 80, past the
  // bottom at 50, it stops at 50 - 2 = 48.
  Drag(c, {1, 0}, {1, 80});  // handle 15, the top edge, past the bottom
  EXPECT_EQ(ShapeOf(c, id).p0.y, 48);
}

// Covers both sides of the snap limit, which is inclusive: a distance of exactly 6 still snaps.
// The last case is 3 units off in each direction, about 4.24 from the centre, and so snaps to it.
TEST(CanvasController, PivotSnapsWithinSixUnits) {
  struct Case {
    Point to;
    Point expected;
  } cases[] = {
      {{106, 0}, {100, 0}},      // 6 units right of the top-right corner: snaps
      {{106.5, 0}, {106.5, 0}},  // 6.5: does not
      {{53, 28}, {50, 25}},      // near the centre
  };
  // Each case gets its own document and tool, so a pivot stored by one case cannot influence the
  // next.
  for (const Case& k : cases) {
    pathlib::Document d;
    pathlib::Path p;
    p.Append(pathlib::kMoveTo, {0, 0});
    p.Append(pathlib::kLineTo, {100, 50});
    pathlib::PathStyle style;
    // Without a stroke, no line width can enter the box whose corners and centre the pivot snaps
    // to; it stays exactly 100 x 50.
    style.stroked = false;
    const uint32_t id = d.AddPath(d.rootId, p, style);
    pictureeditor::SelectionTransformTool tool(d, {id});
    // Handle 10 of this tool is the pivot, which starts at the centre of the box. Handle numbers
    // belong to a tool: the node editing test above uses 10 for the bottom right corner.
    ASSERT_TRUE(tool.Begin(10, {50, 25}));
    tool.Drag(k.to, false);
    // The node's pivot is optional, and the next line dereferences it, so its presence has to be
    // asserted first.
    ASSERT_TRUE(d.GetNode(id).pivot.has_value());
    EXPECT_EQ(*d.GetNode(id).pivot, k.expected) << k.to.x;
  }
}

TEST(CanvasController, PressOnAGroupMemberSelectsTheGroup) {
  CanvasController c;
  const uint32_t a = c.CreateShape(Shape(ShapeKind::Rectangle, {0, 0}, {40, 40}));
  const uint32_t b = c.CreateShape(Shape(ShapeKind::Rectangle, {100, 0}, {140, 40}));
  c.SelectIds({a, b}, false);
  ASSERT_TRUE(c.GroupSelection());
  const uint32_t group = c.primaryId;
  // Id 0 stands for no object, so this clears the selection that grouping left behind. Otherwise
  // the group would be selected before the press and the test would prove nothing.
  c.SelectOnly(0);
  // The point lies inside b only. The hit on the member is raised to its group, and b's own flag
  // stays clear.
  c.OnMouseDown({120, 20}, kNone);
  c.FinishDrag({120, 20}, kNone);
  EXPECT_EQ(c.primaryId, group);
  EXPECT_TRUE(c.drawing.GetNode(group).selected);
  EXPECT_FALSE(c.drawing.GetNode(b).selected);
  // The selection's leaves are the members, by id.
  EXPECT_EQ(c.SelectedLeaves(), (std::vector<uint32_t>{a, b}));
}

TEST(CanvasController, ShiftClickOnThePrimaryDeselectsIt) {
  CanvasController c;
  const uint32_t a = c.CreateShape(Shape(ShapeKind::Rectangle, {0, 0}, {40, 40}));
  const uint32_t b = c.CreateShape(Shape(ShapeKind::Rectangle, {100, 0}, {140, 40}));
  c.SelectIds({a, b}, false);
  // SelectIds makes the last id of the list the primary one. The Shift-click must land on that
  // object, because the test is about the primary role passing to what remains.
  ASSERT_EQ(c.primaryId, b);
  c.OnMouseDown({120, 20}, kShift);
  c.FinishDrag({120, 20}, kShift);
  EXPECT_FALSE(c.drawing.GetNode(b).selected);
  EXPECT_EQ(c.primaryId, a);
}

TEST(CanvasController, MarqueeSelectsAndShortMarqueeClears) {
  CanvasController c;
  const uint32_t a = c.CreateShape(Shape(ShapeKind::Rectangle, {10, 10}, {40, 40}));
  const uint32_t b = c.CreateShape(Shape(ShapeKind::Rectangle, {100, 10}, {140, 40}));
  c.SelectOnly(0);
  // Starts on empty canvas, which makes it a marquee rather than a move, and encloses both
  // rectangles entirely.
  Drag(c, {0, 0}, {200, 100});
  EXPECT_TRUE(c.drawing.GetNode(a).selected);
  EXPECT_TRUE(c.drawing.GetNode(b).selected);
  Drag(c, {300, 300}, {302, 301}, kShift);  // short and additive: nothing changes
  EXPECT_TRUE(c.drawing.GetNode(a).selected);
  // The same short drag without Shift acts as a click on empty canvas: both the flags and the
  // primary id are reset.
  Drag(c, {300, 300}, {302, 301});
  EXPECT_FALSE(c.drawing.GetNode(a).selected);
  EXPECT_EQ(c.primaryId, 0u);
}

TEST(CanvasController, TextToolClickAndDragsMakeBoxes) {
  CanvasController c;
  c.SetMode(CanvasMode::Text);
  Drag(c, {50, 50}, {52, 51});  // below 8 units: a label that does not wrap
  auto& label = std::get<pathlib::TextBox>(c.drawing.GetNode(c.primaryId).payload);
  EXPECT_EQ(label.boxMode, 1);
  EXPECT_EQ(label.left, 50);
  ASSERT_NE(c.TextEditor(), nullptr);
  // Creating the box also opens its editor, so typing can follow at once without another click.
  EXPECT_EQ(c.TextEditor()->TextBoxId(), c.primaryId);

  // The box is normalised when drawn from right to left. Its width is the horizontal extent,
  // exactly 100, and not the length of the slanted drag, which would be about 100.12.
  Drag(c, {400, 300}, {300, 305});  // 100 units to the left: width 100 from x 300
  auto& box = std::get<pathlib::TextBox>(c.drawing.GetNode(c.primaryId).payload);
  EXPECT_EQ(box.boxMode, 0);
  EXPECT_EQ(box.width, 100);
  EXPECT_EQ(box.left, 300);
  EXPECT_EQ(box.top, 300);

  Drag(c, {600, 600}, {700, 700}, {false, true, false});  // Ctrl at 45 degrees
  auto& turned = std::get<pathlib::TextBox>(c.drawing.GetNode(c.primaryId).payload);
  // With Ctrl the width is the length of the drag, about 141.42, and the direction of the drag
  // becomes the rotation of the box.
  EXPECT_NEAR(turned.width, 100 * std::sqrt(2.0), 1e-9);
  EXPECT_NEAR(turned.transform.Decompose().rotation, 45, 1e-9);
  // The turn is made about the press point, so that point has to map to itself.
  EXPECT_EQ(turned.transform.Map({600, 600}), (Point{600, 600}));
}

// Returns the codepoints by value, so a result stays valid when the box is edited, undone or
// removed afterwards.
std::u32string TextOf(CanvasController& c, uint32_t id) {
  return textlib::RichText::Codepoints(std::get<pathlib::TextBox>(c.drawing.GetNode(id).payload).text);
}

TEST(CanvasController, TypingMakesWordSizedStepsAndReturnIsAStepOfItsOwn) {
  CanvasController c;
  c.SetMode(CanvasMode::Text);
  Drag(c, {50, 50}, {50, 50});
  const uint32_t id = c.primaryId;
  // Taken after the box exists, so the counts below cover typing alone.
  const size_t before = c.history.undo.size();
  // A word with its space, a second word, a line feed typed as a character,
  // and Return: four steps.
  for (char32_t ch : std::u32string(U"ab cd\n")) ASSERT_TRUE(c.TypeCharacter(ch));
  ASSERT_TRUE(c.OnKey("return", kNone));
  ASSERT_TRUE(c.TypeCharacter(U'e'));
  // The last word is still collecting characters at this point. Closing its group turns it into a
  // step, without which the count below would come out one short.
  c.CloseTypingGroup();
  EXPECT_EQ(TextOf(c, id), U"ab cd\n\ne");
  // The five are "ab ", "cd", the typed line feed, Return, and "e". A space belongs to the word
  // before it, while each line break stands alone.
  EXPECT_EQ(c.history.undo.size(), before + 5);
  for (std::u32string_view left : {U"ab cd\n\n", U"ab cd\n", U"ab cd", U"ab ", U""}) {
    // Each undo takes off exactly one of those steps, newest first. The last one leaves the box in
    // place with empty text, so typing can go on below.
    ASSERT_TRUE(c.RunCommand(pictureeditor::kCmdUndo));
    EXPECT_EQ(TextOf(c, id), left);
  }
  // A caret move ends a word's step too.
  for (char32_t ch : std::u32string(U"ok")) c.TypeCharacter(ch);
  ASSERT_TRUE(c.OnKey("left", kNone));
  c.TypeCharacter(U'!');
  c.CloseTypingGroup();
  // "ok" is one step, ended by the Left key, and "!" is the second. The five undone steps no
  // longer count, since the undo list was back at its starting size.
  EXPECT_EQ(c.history.undo.size(), before + 2);
}

TEST(CanvasController, UndoWhileTypingUndoesTheTyping) {
  CanvasController c;
  const uint32_t shape = c.CreateShape(Shape(ShapeKind::Rectangle, {0, 0}, {40, 40}));
  c.SetMode(CanvasMode::Text);
  Drag(c, {200, 200}, {200, 200});
  const uint32_t box = c.primaryId;
  c.TypeCharacter(U'a');
  c.TypeCharacter(U'b');
  // Guards the point of the test: if the group had already been closed, the undo below would only
  // exercise the ordinary case.
  ASSERT_TRUE(c.TypingOpen());
  // Ctrl+Z while the typing group is still open takes the typing away,
  // not the step before it.
  EXPECT_TRUE(c.OnKey("z", {false, true, false}));
  EXPECT_FALSE(c.TypingOpen());
  ASSERT_TRUE(c.drawing.Contains(box));
  // The box survives with empty text, which shows that the undo removed both letters together and
  // stopped short of the step that created the box.
  EXPECT_EQ(TextOf(c, box), U"");
  EXPECT_TRUE(c.drawing.Contains(shape));
  // The very first typing of a fresh controller undoes too.
  CanvasController fresh;
  fresh.LoadDrawing({});
  // Added to the drawing directly rather than through a controller command, so the typing below is
  // the first edit the controller handles. The box gets id 2 in the empty drawing, and the calls
  // below rely on that number.
  fresh.drawing.AddTextBox(fresh.drawing.rootId, pathlib::InitTextBox());
  fresh.SetMode(CanvasMode::Text);
  fresh.SelectOnly(2);
  fresh.TypeCharacter(U'x');
  EXPECT_TRUE(fresh.RunCommand(pictureeditor::kCmdUndo));
  EXPECT_EQ(TextOf(fresh, 2), U"");
}

TEST(CanvasController, UndoKeepsTheLastHundredSteps) {
  CanvasController c;
  const uint32_t id = c.CreateShape(Shape(ShapeKind::Rectangle, {0, 0}, {40, 40}));
  c.SelectOnly(id);
  // 101 moves of one unit are one more than the history holds, so the first of them can no longer
  // be undone.
  for (int i = 0; i < 101; ++i) ASSERT_TRUE(c.TransformSelection(pathlib::AffineMatrix2D::Translation(1, 0)));
  EXPECT_EQ(c.history.undo.size(), 100u);
  int undone = 0;
  while (c.Undo()) ++undone;
  EXPECT_EQ(undone, 100);
  // Undoing all that is kept leaves the first translation in place.
  EXPECT_NEAR(c.SelectionBounds().x0, 1, 1e-9);
  EXPECT_TRUE(c.Redo());
  EXPECT_FALSE(c.history.redo.empty());
  // A new edit after an undo starts a different future, so the steps waiting for redo are dropped.
  // The check just before it makes sure there were some left to drop.
  c.TransformSelection(pathlib::AffineMatrix2D::Translation(1, 0));
  EXPECT_TRUE(c.history.redo.empty());
  EXPECT_FALSE(c.Redo());
}

TEST(CanvasController, TabCyclesThroughTheLeaves) {
  CanvasController c;
  const uint32_t a = c.CreateShape(Shape(ShapeKind::Rectangle, {0, 0}, {40, 40}));
  const uint32_t b = c.CreateShape(Shape(ShapeKind::Ellipse, {50, 0}, {90, 40}));
  const uint32_t d = c.CreateShape(Shape(ShapeKind::Rectangle, {100, 0}, {140, 40}));
  c.SelectOnly(0);
  // With nothing selected the first Tab takes the first leaf in drawing order. The fourth press,
  // after the last leaf d, wraps round to a.
  for (uint32_t expected : {a, b, d, a}) {
    ASSERT_TRUE(c.OnKey("tab", kNone));
    EXPECT_EQ(c.primaryId, expected);
  }
}

TEST(CanvasController, ZOrderStepsStopAtTheEnds) {
  CanvasController c;
  const uint32_t a = c.CreateShape(Shape(ShapeKind::Rectangle, {0, 0}, {40, 40}));
  c.CreateShape(Shape(ShapeKind::Rectangle, {50, 0}, {90, 40}));
  c.SelectOnly(a);
  const size_t steps = c.history.undo.size();
  // A command that cannot move anything reports false and leaves the history alone, so the user
  // never meets an undo that does nothing.
  EXPECT_FALSE(c.RunCommand(pictureeditor::kCmdBackward));  // already first
  EXPECT_EQ(c.history.undo.size(), steps);
  EXPECT_TRUE(c.RunCommand(pictureeditor::kCmdForward));
  // The order of children is the stacking order, with the topmost last. There are only two
  // objects, so a single step forward already puts a at the end.
  EXPECT_EQ(c.drawing.GetNode(c.drawing.rootId).children.back(), a);
  EXPECT_FALSE(c.RunCommand(pictureeditor::kCmdForward));
}

TEST(CanvasController, ToTheFrontAndBackIsOneStepKeepingTheOrder) {
  CanvasController c;
  std::vector<uint32_t> ids;
  for (double x : {0.0, 50.0, 100.0, 150.0}) ids.push_back(c.CreateShape(Shape(ShapeKind::Rectangle, {x, 0}, {x + 40, 40})));
  // The lambda returns a copy of the child list, so each comparison works on a snapshot.
  auto order = [&] { return c.drawing.GetNode(c.drawing.rootId).children; };
  c.SelectIds({ids[0], ids[1]}, false);
  size_t steps = c.history.undo.size();
  // Both objects move as a block and keep their relative order: 0 1 2 3 becomes 2 3 0 1. Moving
  // them one after the other without that care could swap them.
  EXPECT_TRUE(c.BringSelectionToFront());
  EXPECT_EQ(c.history.undo.size(), steps + 1);
  EXPECT_EQ(order(), (std::vector<uint32_t>{ids[2], ids[3], ids[0], ids[1]}));
  steps = c.history.undo.size();
  EXPECT_FALSE(c.BringSelectionToFront());  // already the last two
  EXPECT_EQ(c.history.undo.size(), steps);
  EXPECT_TRUE(c.SendSelectionToBack());
  EXPECT_EQ(c.history.undo.size(), steps + 1);
  // Since the block kept its own order both times, sending it back restores the original sequence
  // exactly.
  EXPECT_EQ(order(), ids);
}

TEST(CanvasController, DeletingSelectsTheTopmostRemainingObject) {
  CanvasController c;
  const uint32_t a = c.CreateShape(Shape(ShapeKind::Rectangle, {0, 0}, {40, 40}));
  const uint32_t b = c.CreateShape(Shape(ShapeKind::Rectangle, {50, 0}, {90, 40}));
  const uint32_t d = c.CreateShape(Shape(ShapeKind::Rectangle, {100, 0}, {140, 40}));
  c.SelectOnly(b);
  EXPECT_TRUE(c.OnKey("delete", kNone));
  EXPECT_FALSE(c.drawing.Contains(b));
  // Both a and d remain, and d is chosen because it was created last and lies on top.
  EXPECT_EQ(c.primaryId, d);
  EXPECT_TRUE(c.drawing.Contains(a));
}

TEST(CanvasController, EscapeCancelsATransformDrag) {
  CanvasController c;
  const uint32_t id = c.CreateShape(Shape(ShapeKind::Rectangle, {0, 0}, {40, 40}));
  const size_t steps = c.history.undo.size();
  c.OnMouseDown({20, 20}, kNone);
  c.OnMouseMove({120, 20}, kNone);
  // The move already shows in the drawing before the release, with the left edge at 0 + 100. That
  // is why cancelling has to restore the geometry and not merely forget the drag.
  EXPECT_EQ(c.SelectionBounds().x0, 100);
  c.CancelDrag();
  EXPECT_EQ(c.SelectionBounds().x0, 0);
  EXPECT_EQ(c.history.undo.size(), steps);
  EXPECT_TRUE(c.drawing.Contains(id));
}

TEST(CanvasController, NodeEditingInsertsDeletesAndClosesAsSteps) {
  CanvasController c;
  pathlib::Path p;
  p.Append(pathlib::kMoveTo, {0, 0});
  p.Append(pathlib::kLineTo, {100, 0});
  p.Append(pathlib::kLineTo, {100, 100});
  const uint32_t id = c.CreatePath(p);
  c.SetMode(CanvasMode::EditNodes);
  ASSERT_NE(c.NodeEditor(), nullptr);
  const size_t steps = c.history.undo.size();
  // The point is on the first segment, which is split in two there: three nodes become four.
  EXPECT_TRUE(c.InsertNodeAt({50, 0}));
  EXPECT_EQ(std::get<pathlib::PathObject>(c.drawing.GetNode(id).payload).path.nodes.size(), 4u);
  EXPECT_TRUE(c.RunCommand(pictureeditor::kCmdClosePath));
  // The size is read back after closing rather than assumed, so the deletion below is checked
  // against whatever closing did to the node list.
  const size_t closedSize = std::get<pathlib::PathObject>(c.drawing.GetNode(id).payload).path.nodes.size();
  auto& closed = std::get<pathlib::PathObject>(c.drawing.GetNode(id).payload).path;
  // Earlier edits may have left nodes selected. Clearing them all and marking one makes the
  // deletion remove exactly one node.
  for (auto& node : closed.nodes) node.selected = 0;
  closed.nodes[1].selected = 1;
  // While nodes are being edited this deletes the selected nodes and leaves the object itself in
  // the drawing.
  EXPECT_TRUE(c.DeleteSelection());
  EXPECT_EQ(std::get<pathlib::PathObject>(c.drawing.GetNode(id).payload).path.nodes.size(), closedSize - 1);
  EXPECT_EQ(c.history.undo.size(), steps + 3);
  // A press on a node without moving still records one step.
  c.OnMouseDown({100, 100}, kNone);
  c.FinishDrag({100, 100}, kNone);
  EXPECT_EQ(c.history.undo.size(), steps + 4);
}

TEST(CanvasController, AltDragOnACornerPullsOutTheOutgoingHandle) {
  CanvasController c;
  pathlib::Path p;
  p.Append(pathlib::kMoveTo, {0, 0});
  p.Append(pathlib::kLineTo, {100, 0});
  p.Append(pathlib::kLineTo, {100, 100});
  const uint32_t id = c.CreatePath(p);
  c.SetMode(CanvasMode::EditNodes);
  // Alt at the corner leaves the corner where it is and drags a new control point out of it.
  // Straight segments have no control points, so they must first be turned into cubics: 1 + 3 + 3
  // = 7 nodes.
  Drag(c, {100, 0}, {150, 20}, {false, false, true});
  const auto& path = std::get<pathlib::PathObject>(c.drawing.GetNode(id).payload).path;
  // Both segments became cubics: M, c, c, C(100, 0), c, c, C(100, 100).
  ASSERT_EQ(path.nodes.size(), 7u);
  EXPECT_EQ(path.nodes[3].Position(), (Point{100, 0}));
  EXPECT_EQ(path.nodes[4].Position(), (Point{150, 20}));
  EXPECT_FALSE(path.nodes[4].onCurve);
}

TEST(CanvasController, CtrlClickTogglesANodeWithItsTwin) {
  CanvasController c;
  pathlib::Path p;
  p.Append(pathlib::kMoveTo, {0, 0});
  p.Append(pathlib::kLineTo, {100, 0});
  p.Append(pathlib::kLineTo, {100, 100});
  p.Append(pathlib::kLineTo, {0, 0});
  // The last node repeats the position of the first and carries the closing flag, which makes the
  // two twins. They look like one node on screen, so they have to be selected and deselected
  // together.
  p.nodes.back().closes = 1;
  const uint32_t id = c.CreatePath(p);
  c.SetMode(CanvasMode::EditNodes);
  auto& path = std::get<pathlib::PathObject>(c.drawing.GetNode(id).payload).path;
  ASSERT_EQ(path.TwinNode(0), std::optional<size_t>(3));
  const PointerModifiers ctrl{false, true, false};
  Drag(c, {0, 0}, {0, 0}, ctrl);
  // The path is fetched again after each click, so no check depends on a reference taken before an
  // edit.
  auto& now = std::get<pathlib::PathObject>(c.drawing.GetNode(id).payload).path;
  EXPECT_TRUE(now.nodes[0].selected);
  EXPECT_TRUE(now.nodes[3].selected);
  Drag(c, {0, 0}, {0, 0}, ctrl);
  auto& again = std::get<pathlib::PathObject>(c.drawing.GetNode(id).payload).path;
  EXPECT_FALSE(again.nodes[0].selected);
  EXPECT_FALSE(again.nodes[3].selected);
}

TEST(CanvasController, TextKeysStyleAndNudge) {
  CanvasController c;
  c.SetMode(CanvasMode::Text);
  Drag(c, {50, 50}, {50, 50});
  const uint32_t id = c.primaryId;
  auto box = [&]() -> pathlib::TextBox& { return std::get<pathlib::TextBox>(c.drawing.GetNode(id).payload); };
  // The box is still empty, so the size applies to what is typed next: the "a" starts at size 5.
  c.ApplyTextStyleChange([](textlib::TextStyle& s) { s.size = 5; });
  c.TypeCharacter(U'a');
  c.OnKey("ctrl+a", kNone);
  const PointerModifiers ctrlShift{true, true, false};
  c.OnKey("minus", ctrlShift);
  EXPECT_EQ(box().text.elements[0].style.size, 4);
  // The first press went from 5 to 4; this one stays at 4, the smallest size the key goes down to.
  c.OnKey("minus", ctrlShift);
  EXPECT_EQ(box().text.elements[0].style.size, 4);
  // Ctrl+B with nothing selected makes the next typing bold only.
  c.OnKey("end", kNone);
  c.OnKey("b", {false, true, false});
  c.TypeCharacter(U'b');
  EXPECT_FALSE(box().text.elements[0].style.bold);
  EXPECT_TRUE(box().text.elements[1].style.bold);
  c.OnKey("right", {true, false, true});  // Alt+Shift+Right
  // A nudge is stored as an element of its own in the text, here after "a" and "b", so it takes
  // part in element counts and indices.
  ASSERT_EQ(box().text.elements.size(), 3u);
  EXPECT_EQ(box().text.elements[2].kind, textlib::TextElementKind::Nudge);
  EXPECT_EQ(box().text.elements[2].nudge_dx, 10);
}

TEST(CanvasController, TextTurnsIntoAGroupOfGlyphPathsUnderItsName) {
  // The conversion needs glyph outlines, so the text services are set up before any text is
  // created.
  textlib::CreateDrawingTextServices();
  CanvasController c;
  c.CreateShape(Shape(ShapeKind::Rectangle, {0, 0}, {40, 40}));
  const uint32_t box = c.CreateTextBox(U"Hi!", 100, 100, 30, 0, 0);
  // A sibling above the text makes the later position check meaningful: index 1 lies between the
  // two rectangles, while a group simply appended would land at index 2.
  c.CreateShape(Shape(ShapeKind::Rectangle, {200, 0}, {240, 40}));
  // A copy of the name, because the text's node is gone after the conversion.
  const std::string name = c.drawing.GetNode(box).name;
  c.SelectOnly(box);
  ASSERT_TRUE(c.RunCommand(pictureeditor::kCmdConvertToPath));
  EXPECT_FALSE(c.drawing.Contains(box));
  const uint32_t group = c.primaryId;
  EXPECT_EQ(c.drawing.GetNode(group).Kind(), pathlib::kGroup);
  EXPECT_EQ(c.drawing.GetNode(group).name, name);
  EXPECT_EQ(c.drawing.GetNode(group).children.size(), 3u);  // H, i, !
  EXPECT_EQ(c.drawing.GetNode(c.drawing.rootId).children[1], group);  // in the text's place
  EXPECT_TRUE(c.Undo());
  EXPECT_TRUE(c.drawing.Contains(box));
}

TEST(CanvasController, HiddenObjectsKeepTheirFlagSoTheKeyShowsThemAgain) {
  CanvasController c;
  const uint32_t a = c.CreateShape(Shape(ShapeKind::Rectangle, {0, 0}, {40, 40}));
  c.SelectOnly(a);
  ASSERT_TRUE(c.OnKey("h", kNone));
  EXPECT_FALSE(c.drawing.GetNode(a).visible);
  // A hidden object does not count as a leaf of the selection, yet its selected flag stays set.
  // The second press of the key depends on that flag to find the object again.
  EXPECT_TRUE(c.SelectedLeaves().empty());
  EXPECT_TRUE(c.drawing.GetNode(a).selected);
  ASSERT_TRUE(c.OnKey("h", kNone));
  EXPECT_TRUE(c.drawing.GetNode(a).visible);
  ASSERT_TRUE(c.OnKey("l", kNone));
  EXPECT_TRUE(c.drawing.GetNode(a).locked);
  // Clearing the selection first makes the final check depend on the click alone.
  c.SelectOnly(0);
  c.OnMouseDown({20, 20}, kNone);  // a locked object is not hit
  c.FinishDrag({20, 20}, kNone);
  EXPECT_EQ(c.primaryId, 0u);
}

TEST(CanvasController, GroupAndUngroupRoundTrip) {
  CanvasController c;
  const uint32_t a = c.CreateShape(Shape(ShapeKind::Rectangle, {0, 0}, {40, 40}));
  const uint32_t b = c.CreateShape(Shape(ShapeKind::Rectangle, {50, 0}, {90, 40}));
  c.SelectIds({a, b}, false);
  ASSERT_TRUE(c.OnKey("ctrl+g", kNone));
  const uint32_t group = c.primaryId;
  ASSERT_EQ(c.drawing.GetNode(group).Kind(), pathlib::kGroup);
  EXPECT_TRUE(c.TopLevelSelectionHasGroup());
  ASSERT_TRUE(c.UngroupSelection());
  EXPECT_FALSE(c.drawing.Contains(group));
  EXPECT_EQ(c.primaryId, b);  // the last freed child
  // Both freed children stay selected, so another command can act on them straight away.
  EXPECT_EQ(c.SelectedLeaves(), (std::vector<uint32_t>{a, b}));
}

TEST(CanvasController, VerticalMovesKeepTheGoalColumn) {
  textlib::CreateDrawingTextServices();
  CanvasController c;
  c.SetMode(CanvasMode::Text);
  const uint32_t id = c.CreateTextBox(U"abcdef\nx\nabcdef", 10, 10, 20, 0, 0);
  auto& box = std::get<pathlib::TextBox>(c.drawing.GetNode(id).payload);
  auto& text = box.text;
  // Column 5 of the first line. The middle line has only one letter, so Down stops at 8, and the
  // next Down returns to column 5 at 9 + 5 = 14.
  text.SetCaret(5);
  box.outlineValid = false;  // as every caret move of the editor does
  c.OnKey("down", kNone);
  EXPECT_EQ(text.caret, 8u);  // the end of the short middle line
  c.OnKey("down", kNone);
  EXPECT_EQ(text.caret, 14u);  // back at the goal column
  c.OnKey("down", kNone);
  EXPECT_EQ(text.caret, 14u);  // the last line stays
  c.OnKey("up", {true, false, false});
  EXPECT_EQ(text.anchor, 14u);
  EXPECT_EQ(text.caret, 8u);
  // Home moves to 7, the start of the middle line, and makes column 0 the one to keep. Up
  // therefore reaches 0; with the old goal column it would land on 5.
  c.OnKey("home", kNone);
  c.OnKey("up", kNone);
  EXPECT_EQ(text.caret, 0u);  // the first line stays
}

}  // namespace
