// The check list's column arithmetic and its behaviour as a window.
#include <gtest/gtest.h>
#include <wx/panel.h>

#include "tests/ui/UiTestHelpers.h"
#include "ui/DpiScale.h"
#include "ui/ThemedCheckListCtrl.h"

using namespace ui;

TEST(CheckListModel, ColumnWidths) {
  // The fixed columns take 84 + 170 = 254, which leaves 346 of 600 for the stretch weights 2 and
  // 7. The first gets 346 * 2 / 9 = 76, rounded down, and the last takes the remaining 270, so the
  // widths add up to exactly 600.
  const std::vector<CheckListColumn> mixed = {
      {u"Block", kColumnFixed, 84}, {u"Problem", kColumnFixed, 170}, {u"Text", kColumnStretch, 2}, {u"Fix", kColumnStretch, 7}};
  EXPECT_EQ(ComputeCheckListColumnWidths(mixed, 600, 40), (std::vector<int>{84, 170, 76, 270}));
  // A share below the minimum is widened even when the columns then overflow.
  EXPECT_EQ(ComputeCheckListColumnWidths(mixed, 300, 40), (std::vector<int>{84, 170, 40, 40}));
  const std::vector<CheckListColumn> fixed = {{u"a", kColumnFixed, 100}, {u"b", kColumnFixed, 50}};
  // With no stretch column the last fixed one is widened to fill the list: 400 - 100 = 300. At
  // width 120 the two already need 150, so both keep their own widths.
  EXPECT_EQ(ComputeCheckListColumnWidths(fixed, 400, 40), (std::vector<int>{100, 300}));
  EXPECT_EQ(ComputeCheckListColumnWidths(fixed, 120, 40), (std::vector<int>{100, 50}));
  EXPECT_TRUE(ComputeCheckListColumnWidths({}, 400, 40).empty());
  // A row height of 0 gives 0 rows instead of a division by zero. Only whole rows count, so 100 /
  // 18 gives 5.
  EXPECT_EQ(CheckListVisibleRows(100, 0), 0);
  EXPECT_EQ(CheckListVisibleRows(100, 18), 5);
  EXPECT_EQ(CheckListScrollTop(-3, 50, 10), 0);
  // The top row may not pass rows minus page, here 50 - 10 = 40. With a page of 0 the limit is 50,
  // so 45 stays as it is.
  EXPECT_EQ(CheckListScrollTop(45, 50, 10), 40);
  EXPECT_EQ(CheckListScrollTop(45, 50, 0), 45);
}

namespace {

// Members are built in declaration order, so the DPI is set before the frame and the list exist,
// and the panel can use test.frame. The callbacks capture this, so the fixture has to stay where
// it was built.
struct ListFixture {
  uitest::ScopedDpi dpi{96};
  uitest::FakeMeasurer measurer;
  uitest::TestFrame test{wxSize(400, 300)};
  wxPanel* panel = new wxPanel(test.frame);
  CThemedCheckListCtrl* list = new CThemedCheckListCtrl(panel, wxID_ANY, measurer);
  std::vector<int> selections;
  std::vector<int> toggles;
  ListFixture() {
    list->SetSize(0, 0, 300, 2 + 24 + 22 * 5);  // header 15 + 9, rows 15 + 7: five rows fit
    list->AddColumn(u"Kind", kColumnFixed, 80);
    list->AddColumn(u"Text", kColumnStretch, 1);
    list->SetSelectionChangedCallback([this](int row) { selections.push_back(row); });
    list->onCheckToggled = [this](int row) { toggles.push_back(row); };
  }
  // The scroll bar is updated once, after the last row, so tests can read its state as soon as
  // this returns.
  void AddRows(int n) {
    for (int i = 0; i < n; ++i) list->SetCellText(list->AddRow(), 1, u"change");
    list->UpdateScrollBar();
  }
  // ProcessEvent runs the handler before it returns, so the effect of a key can be checked on the
  // next line.
  void Key(int code) {
    wxKeyEvent event(wxEVT_KEY_DOWN);
    event.m_keyCode = code;
    list->GetEventHandler()->ProcessEvent(event);
  }
};

}  // namespace

TEST(CheckList, ScrollBarAppearsWithOneRowTooMany) {
  ListFixture f;
  EXPECT_EQ(f.list->GetClientSize(), wxSize(300, 136));
  EXPECT_EQ(f.list->RowHeight(), 22);
  EXPECT_EQ(f.list->HeaderHeight(), 24);
  f.AddRows(5);
  EXPECT_FALSE(f.list->scrollBar->shown);
  EXPECT_EQ(f.list->ListArea().right, 299);
  f.AddRows(1);
  EXPECT_TRUE(f.list->scrollBar->shown);
  EXPECT_EQ(f.list->ListArea().right, 299 - 20);
  // With six rows maxPos is the last row index, 5, and not the row count.
  EXPECT_EQ(f.list->scrollBar->maxPos, 5);
  EXPECT_EQ(f.list->scrollBar->pageSize, 5);
  ASSERT_TRUE(uitest::PaintNow(f.list));
  // The inner width is 298, as the border takes one pixel on each side. The bar takes 20 more and
  // the fixed column 80, which leaves 198 for the stretch column.
  EXPECT_EQ(f.list->ColumnWidths(), (std::vector<int>{80, 298 - 20 - 80}));
}

TEST(CheckList, SelectionAndKeys) {
  ListFixture f;
  f.AddRows(12);
  f.Key(WXK_DOWN);
  EXPECT_EQ(f.list->selectedRow, 0);
  // Five rows fit, so showing row 11 at the bottom puts row 11 - 5 + 1 = 7 on top. Page Up then
  // moves by one page, from 11 to 6.
  f.Key(WXK_END);
  EXPECT_EQ(f.list->selectedRow, 11);
  EXPECT_EQ(f.list->topRow, 7);  // scrolled so the row is the last visible one
  f.Key(WXK_PAGEUP);
  EXPECT_EQ(f.list->selectedRow, 6);
  f.list->SetSelection(6, true);  // the same row: nothing
  f.list->SetSelection(-1, true);
  // The repeated row 6 leaves no entry, while clearing the selection with -1 is reported like any
  // other change.
  EXPECT_EQ(f.selections, (std::vector<int>{0, 11, 6, -1}));
  f.list->SetSelection(12, true);  // beyond the list: ignored
  EXPECT_EQ(f.list->selectedRow, -1);
  f.list->SetSelection(3, false);
  f.Key(WXK_SPACE);
  EXPECT_TRUE(f.list->rows[3].checked);
  EXPECT_EQ(f.toggles, (std::vector<int>{3}));
}

TEST(CheckList, ClicksToggleOnlyOnTheBoxAndOnlyWhenEnabled) {
  ListFixture f;
  f.AddRows(3);
  const Rect box = f.list->CheckBoxRect(1);
  uitest::SendMouse(f.list, wxEVT_LEFT_DOWN, box.left + 2, box.top + 2);
  EXPECT_EQ(f.list->selectedRow, 1);
  EXPECT_TRUE(f.list->rows[1].checked);
  // The y of the box is reused so the click stays on row 1, while x = 200 lies well to the right
  // of the 80 pixel first column.
  uitest::SendMouse(f.list, wxEVT_LEFT_DOWN, 200, box.top + 2);  // on the text: selects only
  EXPECT_TRUE(f.list->rows[1].checked);
  uitest::SendMouse(f.list, wxEVT_LEFT_DCLICK, 200, box.top + 2);  // a double click on the text toggles
  EXPECT_FALSE(f.list->rows[1].checked);
  f.list->checkboxesEnabled = false;
  uitest::SendMouse(f.list, wxEVT_LEFT_DOWN, box.left + 2, box.top + 2);
  // Row 2 has never been checked, so a Space that got through with the check boxes disabled would
  // show as a checked row and a third entry in toggles.
  f.list->SetSelection(2, false);
  f.Key(WXK_SPACE);
  EXPECT_FALSE(f.list->rows[1].checked);
  EXPECT_FALSE(f.list->rows[2].checked);
  EXPECT_EQ(f.toggles, (std::vector<int>{1, 1}));
}
