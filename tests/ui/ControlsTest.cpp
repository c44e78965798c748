/*
 * Drives the themed controls with synthetic mouse events and direct calls, then compares their
 * state, the events or callbacks they raise and, for some, the pixels they draw. BackBuffer holds
 * the result of a paint, so PaintNow has to run after a state change and before PixelAt reads the
 * colour. The controls are created with new and belong to their parent window, which deletes them,
 * so the tests don't. Sorting, clamping, colour choice and the drawing helpers are checked
 * directly through free functions.
 */
#include <gtest/gtest.h>
#include <wx/panel.h>

#include "tests/ui/UiTestHelpers.h"
#include "ui/ControlLooks.h"
#include "ui/Drawing.h"
#include "ui/SplitterControl.h"
#include "ui/StatusPanelWnd.h"
#include "ui/TableListBox.h"
#include "ui/ThemeComboBox.h"
#include "ui/ThemedButtonCtrl.h"
#include "ui/ThemedCheckBox.h"
#include "ui/ThemedEditCtrl.h"
#include "ui/ThemedStaticCtrl.h"

using namespace ui;

namespace {

// Cairo may hold back drawing, so the surface is flushed before its memory is read. The stride
// counts bytes, so the row is found on the byte pointer and only then cast to 32-bit pixels.
// Nothing checks x and y, so callers must stay inside the image.
std::uint32_t PixelAt(cairo_surface_t* surface, int x, int y) {
  cairo_surface_flush(surface);
  const auto* row = cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface);
  return reinterpret_cast<const std::uint32_t*>(row)[x];
}

// The back buffer's opaque pixel for a colour.
std::uint32_t Opaque(ColorRef c) {
  // ColorRef keeps red in its low byte while the surface keeps it above green and blue, so red and
  // blue trade places: 0x0000FF becomes 0xFFFF0000.
  return 0xFF000000u | (static_cast<std::uint32_t>(RedOf(c)) << 16) | (GreenOf(c) << 8) | BlueOf(c);
}

}  // namespace

TEST(ThemedButtonCtrl, HoverPressAndClickReachTheParent) {
  uitest::TestFrame test;
  int clicks = 0;
  test.frame->Bind(wxEVT_BUTTON, [&clicks](wxCommandEvent& event) {
    EXPECT_EQ(event.GetId(), 7);
    ++clicks;
  });
  auto* button = new CThemedButtonCtrl(test.frame, 7, "Run", wxPoint(0, 0), wxSize(80, 30));
  ASSERT_TRUE(uitest::PaintNow(button));
  uitest::SendMouse(button, wxEVT_MOTION, 10, 10);
  EXPECT_TRUE(button->IsHovering());
  uitest::SendMouse(button, wxEVT_LEFT_DOWN, 10, 10);
  EXPECT_TRUE(button->IsPushed());
  ASSERT_TRUE(uitest::PaintNow(button));
  // The pointer is still over the button, so both states hold at once and the fill shows which one
  // is preferred. The pixel lies two rows below the top edge, clear of the outline.
  EXPECT_EQ(PixelAt(button->BackBuffer(), 40, 2), Opaque(button->pressedColor));  // pressed wins over hover
  uitest::SendMouse(button, wxEVT_LEFT_UP, 10, 10);
  EXPECT_EQ(clicks, 1);
  uitest::SendMouse(button, wxEVT_LEFT_DOWN, 10, 10);
  // The button is 80 pixels wide, so x = 200 is outside it. A press counts as a click only when
  // the release also lands on the button, and the count stays at 1.
  uitest::SendMouse(button, wxEVT_LEFT_UP, 200, 10);  // released outside
  EXPECT_EQ(clicks, 1);
  uitest::SendMouse(button, wxEVT_LEAVE_WINDOW, 200, 10);
  EXPECT_FALSE(button->IsHovering());

  button->Enable(false);
  uitest::Click(button, 10, 10);
  EXPECT_EQ(clicks, 1);
  ASSERT_TRUE(uitest::PaintNow(button));
  EXPECT_EQ(PixelAt(button->BackBuffer(), 0, 0), Opaque(0xD2D2D2));  // disabled outline
}

TEST(ThemedButtonCtrl, ContentPainterReplacesTheCaption) {
  uitest::TestFrame test;
  auto* button = new CThemedButtonCtrl(test.frame, wxID_ANY, "Caption", wxPoint(0, 0), wxSize(80, 30));
  std::vector<ColorRef> painted;
  // The list is assigned and not appended to, so a second paint would leave the same two entries.
  // The painter gets the whole 80 x 30 area and the text and fill colours already chosen for the
  // button's state, here the idle one.
  button->contentPainter = [&painted](cairo_t*, const Rect& rect, ColorRef text, ColorRef fill) {
    EXPECT_EQ(rect, (Rect{0, 0, 80, 30}));
    painted = {text, fill};
  };
  ASSERT_TRUE(uitest::PaintNow(button));
  EXPECT_EQ(painted, (std::vector<ColorRef>{0x000000, 0xF0F0F0}));
}

TEST(ThemedCheckBox, EachClickTogglesAndADoubleClickTogglesTwice) {
  uitest::TestFrame test;
  std::vector<int> heard;
  test.frame->Bind(wxEVT_CHECKBOX, [&heard](wxCommandEvent& event) { heard.push_back(event.GetInt()); });
  auto* box = new CThemedCheckBox(test.frame, wxID_ANY, "Wrap", wxPoint(0, 0), wxSize(120, 24));
  uitest::Click(box, 5, 12);
  EXPECT_TRUE(box->checked);
  uitest::SendMouse(box, wxEVT_LEFT_DOWN, 5, 12);
  uitest::SendMouse(box, wxEVT_LEFT_UP, 5, 12);
  // The second press of a double click arrives as a double-click event in place of a button-down.
  // The box has to treat it as a press too, or every second fast click would be lost. The states
  // heard are 1 from the first click, then 0 and 1 from this pair.
  uitest::SendMouse(box, wxEVT_LEFT_DCLICK, 5, 12);
  uitest::SendMouse(box, wxEVT_LEFT_UP, 5, 12);
  EXPECT_TRUE(box->checked);
  EXPECT_EQ(heard, (std::vector<int>{1, 0, 1}));
  ASSERT_TRUE(uitest::PaintNow(box));
  EXPECT_EQ(PixelAt(box->BackBuffer(), 4, 17), Opaque(box->textColor));  // a checked box is filled
}

TEST(ThemedStaticCtrl, FrameOnlyWithARealBorderColour) {
  uitest::TestFrame test;
  auto* text = new CThemedStaticCtrl(test.frame, wxID_ANY, "Value", wxPoint(0, 0), wxSize(80, 20));
  text->backColor = 0x00FF00;
  // drawBorder alone isn't enough: with kNoBorder the corner pixel still shows the green
  // background. Once a real colour is set, the same pixel turns red.
  text->borderColor = CThemedStaticCtrl::kNoBorder;
  text->drawBorder = true;
  ASSERT_TRUE(uitest::PaintNow(text));
  EXPECT_EQ(PixelAt(text->BackBuffer(), 0, 0), Opaque(0x00FF00));
  text->borderColor = 0x0000FF;
  ASSERT_TRUE(uitest::PaintNow(text));
  EXPECT_EQ(PixelAt(text->BackBuffer(), 0, 0), Opaque(0x0000FF));
}

namespace {

// The using declarations inherit the constructors and make OnMeasureItem callable from the test,
// without changing what it does.
class ComboProbe : public CThemeComboBox {
 public:
  using CThemeComboBox::CThemeComboBox;
  using CThemeComboBox::OnMeasureItem;
};

}  // namespace

TEST(ThemeComboBox, ThemeColoursAndFixedItemHeight) {
  uitest::ScopedDpi dpi(144);
  uitest::TestFrame test;
  wxArrayString items;
  items.Add("First");
  items.Add("Second");
  auto* combo = new ComboProbe(test.frame, wxID_ANY, wxPoint(0, 0), wxSize(160, 28), items);
  EXPECT_EQ(combo->OnMeasureItem(0), 24);
  combo->SetTheme(kThemeDarkSteel);
  EXPECT_EQ(combo->palette, GetThemePalette(kThemeDarkSteel));
  combo->SetSelection(1);
  combo->Refresh();
  combo->Update();
  const ThemePalette& p = combo->palette;
  // The first flag is enabled and the second is open. An open, enabled box gets the accent border,
  // but a disabled one keeps the plain border and the secondary text even with the open flag set.
  const FaceColors open = ComboFaceColors(p, true, true);
  EXPECT_EQ(open.border, p.Accent);
  EXPECT_EQ(open.text, p.EditorText);
  const FaceColors disabled = ComboFaceColors(p, false, true);
  EXPECT_EQ(disabled.border, p.InputBorder);
  EXPECT_EQ(disabled.text, p.SecondaryText);
}

TEST(ThemedEditCtrl, WheelAndBarScrollTheEditor) {
  uitest::TestFrame test;
  auto* edit = new CThemedEditCtrl(test.frame, wxID_ANY, wxTE_MULTILINE, wxPoint(0, 0), wxSize(200, 120));
  std::u16string text;
  for (int i = 0; i < 50; ++i) text += u"line\n";
  edit->SetText(text);
  // The text is set first, so the bar has to pick up the range of existing content when it is
  // installed. Fifty line breaks make 51 lines, the last one empty, and maxPos is the last line
  // index, 50.
  edit->InstallScrollBar();
  CThemedScrollCtrl* bar = edit->ScrollBar();
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->maxPos, 50);
  EXPECT_TRUE(bar->shown);
  // One wheel notch is 120 and scrolls three lines, so -240 moves down six.
  edit->ScrollByWheel(-240);
  EXPECT_EQ(edit->multiLine->GetFirstVisibleLine(), 6);
  // Half notches are added up until they make a whole one: 60 + 60 scrolls back three lines, from
  // 6 to 3. The later 60 and -60 cancel out and move nothing.
  edit->ScrollByWheel(60);
  edit->ScrollByWheel(60);
  EXPECT_EQ(edit->multiLine->GetFirstVisibleLine(), 3);
  edit->ScrollByWheel(60);
  edit->ScrollByWheel(-60);
  EXPECT_EQ(edit->multiLine->GetFirstVisibleLine(), 3);
  EXPECT_EQ(bar->pos, 3);
  const wxSize size = bar->GetClientSize();
  // Three pixels above the bottom end the click hits the bar's arrow, which moves the editor by a
  // single line, from 3 to 4.
  uitest::SendMouse(bar, wxEVT_LEFT_DOWN, size.x / 2, size.y - 3);
  uitest::SendMouse(bar, wxEVT_LEFT_UP, size.x / 2, size.y - 3);
  EXPECT_EQ(edit->multiLine->GetFirstVisibleLine(), 4);

  // Replacing the text also refreshes the bar: with one line there is nothing to scroll, so range
  // and position go back to 0 and the bar hides.
  edit->SetText(u"one line");
  EXPECT_EQ(bar->maxPos, 0);
  EXPECT_EQ(bar->pos, 0);
  EXPECT_FALSE(bar->shown);

  auto* field = new CThemedEditCtrl(test.frame, wxID_ANY, 0, wxPoint(0, 130), wxSize(200, 26));
  field->SetText(u"caf\u00E9 \u201Cquoted\u201D");
  EXPECT_EQ(field->GetText(), u"caf\u00E9 \u201Cquoted\u201D");
  // Without wxTE_MULTILINE the call creates no bar, so callers must expect ScrollBar to return
  // null for such a field.
  field->InstallScrollBar();
  EXPECT_EQ(field->ScrollBar(), nullptr);
}

TEST(SplitterControl, DragCommitsTheClampedPositionOnRelease) {
  uitest::ScopedDpi dpi(96);
  uitest::TestFrame test(wxSize(600, 300));
  auto* parent = new wxPanel(test.frame, wxID_ANY, wxPoint(0, 0), wxSize(600, 300));
  auto* splitter = new CSplitterControl(parent, wxID_ANY);
  splitter->SetSize(200, 0, 6, 300);
  splitter->position = 200;
  splitter->minimum = 100;
  splitter->maximum = 400;
  std::vector<int> committed;
  splitter->SetDragHandler([&committed](int p) { committed.push_back(p); });
  struct Case {
    int x;  // in the splitter's coordinates
    int expected;
  };
  // The press at x = 3 is the reference point, so moving to 53 shifts the bar by 50, from 200 to
  // 250. The other two moves go far past the limits and stop at 100 and 400. DragPosition follows
  // the pointer, and the handler hears one value per drag, on release.
  for (const Case& c : {Case{53, 250}, Case{-190, 100}, Case{500, 400}}) {
    uitest::SendMouse(splitter, wxEVT_LEFT_DOWN, 3, 10);
    EXPECT_TRUE(splitter->IsDragging());
    uitest::SendMouse(splitter, wxEVT_MOTION, c.x, 10);
    EXPECT_EQ(splitter->DragPosition(), c.expected);
    uitest::SendMouse(splitter, wxEVT_LEFT_UP, c.x, 10);
    EXPECT_FALSE(splitter->IsDragging());
    EXPECT_EQ(splitter->position, c.expected);
  }
  EXPECT_EQ(committed, (std::vector<int>{250, 100, 400}));

  splitter->minimum = 500;  // above the maximum: the maximum wins
  // Even a click without movement commits, and the clamp puts it at 400. This is the fourth entry
  // in committed.
  uitest::Click(splitter, 3, 10);
  EXPECT_EQ(committed.back(), 400);

  uitest::SendMouse(splitter, wxEVT_LEFT_DOWN, 3, 10);
  uitest::SendMouse(splitter, wxEVT_MOTION, 50, 10);
  wxMouseCaptureLostEvent lost(splitter->GetId());
  // Losing the capture ends the drag without a commit. This move would clamp to 400 as well, so it
  // is the unchanged count of 4 that shows nothing was committed. The overlay window still exists
  // afterwards, but hidden.
  splitter->GetEventHandler()->ProcessEvent(lost);
  // A real loss takes the window off wx's capture stack; the synthetic one
  // cannot, so the test lets go of the capture itself.
  if (splitter->HasCapture()) splitter->ReleaseMouse();
  EXPECT_FALSE(splitter->IsDragging());
  EXPECT_EQ(splitter->position, 400);
  EXPECT_EQ(committed.size(), 4u);
  ASSERT_NE(splitter->Overlay(), nullptr);
  EXPECT_FALSE(splitter->Overlay()->IsShown());
}

TEST(SplitterControl, OverlayIsCentredOnTheBar) {
  const Rect parent{100, 50, 700, 450};
  // The bar's centre is 100 + 200 + 6 / 2 = 303, and an 8 pixel overlay reaches 4 to each side:
  // 299 to 307. For orientation 1 the same sum runs down from the top: 50 + 200 + 3 = 253, with 6
  // to each side. The other direction spans the whole parent.
  EXPECT_EQ(SplitterOverlayRect(parent, 0, 200, 6, 8), (Rect{299, 50, 307, 450}));
  EXPECT_EQ(SplitterOverlayRect(parent, 1, 200, 6, 12), (Rect{100, 247, 700, 259}));
  EXPECT_EQ(ClampSplitterPosition(50, 500, 400), 400);
}

TEST(StatusPanelWnd, MarqueeStepsAndLooks) {
  uitest::TestFrame test;
  auto* panel = new CStatusPanelWnd(test.frame, wxID_ANY);
  panel->SetSize(0, 0, 200, 24);
  panel->StepMarquee();
  EXPECT_EQ(panel->MarqueeOffset(), 0);  // not busy
  panel->SetBusy(true);
  // Each step adds 10, so 28 steps reach 280, which is the panel width of 200 plus 80. The next
  // step would pass that limit, so the offset wraps to -80.
  for (int i = 0; i < 28; ++i) panel->StepMarquee();
  EXPECT_EQ(panel->MarqueeOffset(), 280);
  panel->StepMarquee();
  EXPECT_EQ(panel->MarqueeOffset(), -80);
  panel->SetText(u"Working", false);
  panel->ClearText();
  // Setting and clearing the text leaves the busy state and the offset alone, so the next step
  // goes on from -80 to -70. Only ending the busy state puts the offset back to 0.
  EXPECT_TRUE(panel->IsBusy());
  panel->StepMarquee();
  EXPECT_EQ(panel->MarqueeOffset(), -70);
  panel->SetBusy(false);
  EXPECT_EQ(panel->MarqueeOffset(), 0);

  const ThemePalette cream = GetThemePalette(kThemeCream);
  EXPECT_EQ(MakeStatusPanelLook(cream, false).back, MakeColor(239, 242, 249));
  EXPECT_EQ(MakeStatusPanelLook(cream, false).text, cream.ControlText);
  // The light error text is kept where it reads and gives way to the
  // theme's text on the light themes' pale red.
  EXPECT_EQ(MakeStatusPanelLook(cream, true).text, cream.ControlText);
  EXPECT_EQ(MakeStatusPanelLook(GetThemePalette(kThemeDarkSteel), true).text, 0xF5F5FFu);
  // Offset 30 is the band's right edge, its left edge stops at the panel's own, and one pixel
  // stays free above and below.
  EXPECT_EQ(MarqueeBand(30, {0, 0, 200, 24}), (Rect{0, 1, 30, 23}));
}

TEST(TableRows, SortKeepsHeadersOnTopAndEqualKeysInOrder) {
  auto row = [](std::u16string first, bool header = false) {
    TableRow r;
    r.header = header;
    r.cells = {std::move(first)};
    return r;
  };
  std::vector<TableRow> rows = {row(u"beta"), row(u"Models", true), row(u"Alpha"), TableRow{}, row(u"alpha"),
                                row(u"Local", true)};
  SortTableRows(rows);
  std::vector<std::u16string> order;
  // A row may have no cells at all, so the size is checked before the first cell is read. Such a
  // row sorts as an empty key, after the headers and before the named rows. Alpha and alpha
  // compare as equal and keep their order.
  for (const auto& r : rows) order.push_back(r.cells.empty() ? u"(none)" : r.cells[0]);
  EXPECT_EQ(order, (std::vector<std::u16string>{u"Models", u"Local", u"(none)", u"Alpha", u"alpha", u"beta"}));
}

namespace {

// Opens OnMeasureItem to the test in the same way as ComboProbe does for the combo box.
class TableProbe : public CTableListBox {
 public:
  using CTableListBox::CTableListBox;
  using CTableListBox::OnMeasureItem;
};

}  // namespace

TEST(TableListBox, RowsCellsAndKeys) {
  uitest::ScopedDpi dpi(144);
  uitest::TestFrame test;
  auto* list = new TableProbe(test.frame, wxID_ANY, wxPoint(0, 0), wxSize(300, 200));
  EXPECT_EQ(list->OnMeasureItem(0), 33);
  list->columns = {{100, 0}, {60, kTextRight}, {60, 0}};
  const size_t first = list->AddRow(false);
  list->SetCellText(first, 0, u"gpt");
  // The columns are numbered 0 to 2 here, so a write to cell 3 is dropped, as is one to the
  // missing row 9. GetRowKey reads cell 3, which is why a row has no key until a fourth column
  // exists.
  list->SetCellText(first, 3, u"ignored");
  list->SetCellText(9, 0, u"ignored");
  EXPECT_EQ(list->GetRowKey(first), u"");  // only three columns
  list->columns.push_back({80, 0});
  const size_t second = list->AddRow(false);
  list->SetCellText(second, 0, u"Claude");
  list->SetCellText(second, 3, u"model-id");
  EXPECT_EQ(list->GetRowKey(second), u"model-id");
  EXPECT_EQ(list->GetRowKey(5), u"");
  // Sorting moves the rows, so the indexes in first and second no longer name the rows they were
  // returned for. Claude was added last and is now at 0.
  list->SortRows();
  EXPECT_EQ(list->Rows()[0].cells[0], u"Claude");
  EXPECT_EQ(list->GetItemCount(), 2u);
  list->Refresh();
  list->Update();
}

TEST(Drawing, VectorGlyphFillsItsPolygon) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 16, 16);
  cairo_t* cr = cairo_create(surface);
  // The points lie on a grid of 1000 units that is scaled to the rectangle, giving a triangle with
  // corners (0,0), (16,0) and (0,16). Pixel (3,3) is inside it. Pixel (12,12) is beyond the
  // slanted edge and stays transparent, as a new surface starts out.
  DrawVectorGlyph(cr, {0, 0, 16, 16}, {1, 3, 0, 0, 1000, 0, 0, 1000}, 0x0000FF);
  DrawVectorGlyph(cr, {0, 0, 16, 16}, {2, 5, 0, 0}, 0x00FF00);  // truncated data: nothing
  cairo_destroy(cr);
  EXPECT_EQ(PixelAt(surface, 3, 3), 0xFFFF0000u);
  EXPECT_EQ(PixelAt(surface, 12, 12), 0u);
  cairo_surface_destroy(surface);
}

TEST(Drawing, IconBitmapDrawsUntouchedOrInverted) {
  cairo_surface_t* icon = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 4, 4);
  cairo_t* paint = cairo_create(icon);
  cairo_set_source_rgb(paint, 1, 1, 1);
  cairo_paint(paint);
  cairo_destroy(paint);
  cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 16, 8);
  cairo_t* cr = cairo_create(target);
  // The 4 x 4 white icon is stretched to 8 x 8 on both halves of the target. Inverting turns white
  // to black but keeps the alpha, so the result is 0xFF000000 and not 0. The pixels are read at
  // the middle of each half, away from edges that scaling could blend.
  DrawIconBitmap(cr, icon, 0, 0, 8, 8, false, 1.0f);
  DrawIconBitmap(cr, icon, 8, 0, 16, 8, true, 1.0f);
  cairo_destroy(cr);
  EXPECT_EQ(PixelAt(target, 4, 4), 0xFFFFFFFFu);
  EXPECT_EQ(PixelAt(target, 12, 4), 0xFF000000u);
  cairo_surface_destroy(target);
  cairo_surface_destroy(icon);
}
