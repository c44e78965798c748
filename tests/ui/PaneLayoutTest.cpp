/*
 * Checks how a tree of boxes shares out a rectangle, and how that result is put on real windows.
 * Each test sets the root's rect and its children's limits, runs LayoutChildren and then reads
 * rectangles back by id; limits set after that call would not show in them. Rectangles are given
 * as left, top, right, bottom. The drag test also needs a finished layout, because its ranges are
 * positions taken from the placed boxes.
 */
#include "ui/PaneLayout.h"

#include <gtest/gtest.h>
#include <wx/panel.h>

#include "tests/ui/UiTestHelpers.h"
#include "ui/PaneWindowLayout.h"

using namespace ui;

namespace {

// Adds children of the given kinds to the root and returns them.
std::vector<PaneLayoutNode*> Children(PaneLayout& layout, std::initializer_list<int> kinds) {
  // Ids count up from 1 in the order of the kinds, and the tests use them to address the boxes.
  std::vector<PaneLayoutNode*> nodes;
  int id = 1;
  for (int kind : kinds) nodes.push_back(layout.AddChild(&layout, id++, kind, kLayoutVertical));
  return nodes;
}

}  // namespace

TEST(PaneLayout, ShortageKeepsFixedAndShrinksSizedAfterFill) {
  PaneLayout layout;
  layout.rect = {0, 0, 200, 300};
  auto nodes = Children(layout, {kLayoutFixed, kLayoutFill, kLayoutSized});
  layout.SetSizeRange(1, 40, 40);
  // The fixed 40 and the sized 200 leave only 60 of the 300 for the fill, which needs 120. The
  // sized box gives up the missing 60 and ends at 140, still above its minimum of 90.
  layout.SetConstraint(2, {120, INT_MAX, 1.0f});
  layout.SetResizable(3, 200, 90);
  layout.LayoutChildren(layout);
  EXPECT_EQ(layout.GetRect(1), (Rect{0, 0, 200, 40}));
  EXPECT_EQ(layout.GetRect(2), (Rect{0, 40, 200, 160}));
  EXPECT_EQ(layout.GetRect(3), (Rect{0, 160, 200, 300}));
}

// Shares are rounded down and the last box takes what is left: 100 split three ways gives 33, 33
// and 34. A maximum can leave part of the length unused.
TEST(PaneLayout, FillSharesByWeightWithTheRemainderLast) {
  struct Case {
    int length;
    std::vector<float> weights;
    int max;
    std::vector<int> expected;
  };
  const Case cases[] = {
      {400, {1, 3}, INT_MAX, {100, 300}},
      {100, {1, 1, 1}, INT_MAX, {33, 33, 34}},
      {400, {1, 1}, 150, {150, 150}},  // both clamp; 100 px stay empty
  };
  for (const auto& c : cases) {
    PaneLayout layout;
    layout.orientation = kLayoutHorizontal;
    layout.rect = {0, 0, c.length, 50};
    for (size_t i = 0; i < c.weights.size(); ++i) {
      layout.AddChild(&layout, static_cast<int>(i) + 1, kLayoutFill, kLayoutVertical);
      layout.SetConstraint(static_cast<int>(i) + 1, {0, c.max, c.weights[i]});
    }
    layout.LayoutChildren(layout);
    int left = 0;
    for (size_t i = 0; i < c.expected.size(); ++i) {
      const Rect r = layout.GetRect(static_cast<int>(i) + 1);
      // Each box must start where the one before it ended, as the gap is not set here.
      EXPECT_EQ(r.left, left) << "child " << i << " of " << c.length;
      EXPECT_EQ(r.Width(), c.expected[i]) << "child " << i << " of " << c.length;
      left = r.right;
    }
  }
}

TEST(PaneLayout, NoRoomCollapsesTheWholeSubtree) {
  PaneLayout layout;
  // Top and bottom are both 20, so there is no height. The boxes then lose their width as well and
  // shrink to the corner at 10, 20, even the nested one with a fixed size of 30.
  layout.rect = {10, 20, 300, 20};
  PaneLayoutNode* column = layout.AddChild(&layout, 1, kLayoutFill, kLayoutHorizontal);
  layout.AddChild(column, 2, kLayoutFixed, kLayoutVertical);
  layout.SetSizeRange(2, 30, 30);
  layout.LayoutChildren(layout);
  EXPECT_EQ(layout.GetRect(1), (Rect{10, 20, 10, 20}));
  EXPECT_EQ(layout.GetRect(2), (Rect{10, 20, 10, 20}));
}

TEST(PaneLayout, SettersAndDuplicateIds) {
  PaneLayout layout;
  PaneLayoutNode* first = layout.AddChild(&layout, 5, kLayoutSized, kLayoutVertical);
  ASSERT_NE(first, nullptr);
  // An id can be used once only: the second add returns null and leaves the first node in place.
  EXPECT_EQ(layout.AddChild(&layout, 5, kLayoutFill, kLayoutVertical), nullptr);
  EXPECT_EQ(layout.FindNode(5), first);
  EXPECT_EQ(layout.children.size(), 1u);
  // A negative minimum becomes 0, a maximum below the minimum is raised to it, and a weight of 0
  // becomes 1.
  layout.SetConstraint(5, {-5, -10, 0.0f});
  EXPECT_EQ(first->min, 0);
  EXPECT_EQ(first->max, 0);
  EXPECT_EQ(first->weight, 1.0f);
  // Unknown ids give a size of 0 and an empty rectangle instead of failing.
  EXPECT_EQ(layout.GetSize(99), 0);
  EXPECT_EQ(layout.GetRect(99), Rect{});
  layout.Reset();
  EXPECT_EQ(layout.FindNode(5), nullptr);
  // The root itself answers to id 0 and survives Reset.
  EXPECT_EQ(layout.FindNode(0), &layout);
}

TEST(PaneLayout, DragRangeFollowsSiblingsAndStopsAtItsEnds) {
  PaneLayout layout;
  layout.orientation = kLayoutHorizontal;
  layout.gap = 6;
  layout.rect = {0, 0, 606, 100};
  layout.AddChild(&layout, 1, kLayoutFill, kLayoutVertical);
  layout.SetConstraint(1, {200, INT_MAX, 1.0f});
  layout.AddChild(&layout, 2, kLayoutSized, kLayoutVertical);
  layout.SetResizable(2, 250, 100);
  layout.LayoutChildren(layout);
  EXPECT_EQ(layout.GetRect(2), (Rect{356, 0, 606, 100}));

  int low = 0, high = 0;
  ASSERT_TRUE(layout.GetResizeRange(2, low, high));
  EXPECT_EQ(low, 100);
  EXPECT_EQ(high, 400);  // 606 - 6 gap - 200 the fill's minimum
  // Edge 0 is the left one. The right edge stays at 606, so the size range of 100 to 400 turns
  // into positions from 506 down to 206.
  ASSERT_TRUE(layout.GetDragRange(2, 0, low, high));
  EXPECT_EQ(low, 206);
  EXPECT_EQ(high, 506);
  EXPECT_FALSE(layout.GetDragRange(2, 1, low, high));  // across a horizontal stack only edges 0 and 2
  EXPECT_FALSE(layout.DragEdgeTo(2, 3, 50));
  EXPECT_FALSE(layout.DragEdgeTo(1, 0, 50));  // not a sized box

  // A position outside the range is clamped and the drag still succeeds: 0 becomes 206, which
  // gives a size of 400, and 10000 becomes 506, which gives 100.
  EXPECT_TRUE(layout.DragEdgeTo(2, 0, 0));
  EXPECT_EQ(layout.GetSize(2), 400);
  EXPECT_TRUE(layout.DragEdgeTo(2, 0, 10000));
  EXPECT_EQ(layout.GetSize(2), 100);
  EXPECT_TRUE(layout.DragEdgeTo(2, 0, 306));
  EXPECT_EQ(layout.GetSize(2), 300);
}

TEST(PaneWindowLayout, PlacesOnlyTheFirstWindowOfAStack) {
  uitest::TestFrame test;
  auto* first = new wxPanel(test.frame, wxID_ANY);
  auto* second = new wxPanel(test.frame, wxID_ANY, wxPoint(1, 2), wxSize(3, 4));
  PaneWindowLayout layout;
  layout.rect = {0, 0, 300, 200};
  layout.AddChild(&layout, 1, kLayoutFixed, kLayoutVertical);
  layout.SetSizeRange(1, 50, 50);
  layout.AddChild(&layout, 2, kLayoutFill, kLayoutVertical);
  layout.AttachWindow(2, first);
  layout.AttachWindow(2, second);
  // Attaching the same window again, or using an id without a node, must not disturb the stack.
  layout.AttachWindow(2, first);
  layout.AttachWindow(42, first);
  EXPECT_FALSE(second->IsShown());
  layout.LayoutChildren(layout);
  layout.ApplyToWindows();
  EXPECT_EQ(first->GetRect(), wxRect(0, 50, 300, 150));
  // The second window is hidden when attached and keeps the geometry it was created with.
  EXPECT_EQ(second->GetRect(), wxRect(1, 2, 3, 4));
  layout.Reset();
  EXPECT_FALSE(first->IsShown());
  EXPECT_EQ(layout.FindNode(2), nullptr);
}
