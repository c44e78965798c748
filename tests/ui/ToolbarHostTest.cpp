// The toolbar host: item layout at 96 and 144 dpi, hidden and overflowing
// items, collapsed groups, tooltip texts, and the window's clicks and
// command states.
#include "ui/ToolbarHostWnd.h"

#include <gtest/gtest.h>
#include <wx/frame.h>

#include "UiTestHelpers.h"
#include "platform/TextConvert.h"
#include "ui/TextPainter.h"

namespace {

using ui::LayoutToolbarItems;
using ui::MakeToolbarButton;
using ui::MakeToolbarItems;
using ui::MakeToolbarSeparator;
using ui::Rect;
using ui::ToolbarButtonSpec;

// Icons 20 × s (square at the size asked for); labels one pixel per unit.
ui::ToolbarMeasures FakeMeasures(int* askedIconHeight = nullptr) {
  ui::ToolbarMeasures m;
  // A label's width is its count of UTF-16 units, so "abc" measures 3 and the expected widths
  // below can be worked out by hand.
  m.textWidth = [](std::u16string_view text) { return static_cast<int>(text.size()); };
  m.iconWidth = [askedIconHeight](const ui::ToolbarHostItem&, int s) {
    // Each query overwrites the caller's int, so it ends up holding the last height asked for. The
    // lambda keeps the bare pointer, so the int must outlive the measures.
    if (askedIconHeight) *askedIconHeight = s;
    return s;
  };
  return m;
}

// Each case lays out an icon button, a separator and a label-only button in a bar of 36 units.
// Items are centred with the remainder rounded down: (36 - 26) / 2 = 5, and (54 - 39) / 2 = 7 at
// 144 dpi, which leaves the odd pixel below.
TEST(ToolbarLayoutTest, ItemHeightsAndPositionsAtTwoDpis) {
  struct Case {
    int dpi;
    int height;
    int itemTop;
    int itemHeight;
    int layoutIcon;
    int paintIcon;
    int firstLeft;
  };
  // 36 pixels at 96 dpi is 54 at 144 dpi.
  for (const Case& c : {Case{96, 36, 5, 26, 20, 18, 8}, Case{144, 54, 7, 39, 30, 27, 12}}) {
    SCOPED_TRACE(c.dpi);
    auto items = MakeToolbarItems({MakeToolbarButton(1, u"new.png", u"New"), MakeToolbarSeparator(12),
                                   MakeToolbarButton(2, u"", u"Prose Standard", u"House Style")});
    int asked = 0;
    // False means that nothing overflowed the 800 pixels.
    EXPECT_FALSE(LayoutToolbarItems(items, 800, c.height, c.dpi, 8, FakeMeasures(&asked)));
    // Layout and painting use different icon heights: layout asks for 20 units (30 pixels at 144
    // dpi), while painting gets 18 (27 pixels) from the item height.
    EXPECT_EQ(asked, c.layoutIcon);
    EXPECT_EQ(ui::ToolbarPaintIconHeight(c.itemHeight, c.dpi), c.paintIcon);
    const Rect& button = items[0].rect;
    EXPECT_EQ(button.top, c.itemTop);
    EXPECT_EQ(button.Height(), c.itemHeight);
    EXPECT_EQ(button.left, c.firstLeft);
    // The first button has the label "New" but is sized by its icon alone: 20 + 16 = 36 at 96 dpi
    // and 30 + 24 = 54 at 144. Both are above the minimum of 28 and 42.
    const int m = c.dpi / 48;  // M(2) at these dpis
    // An icon button is the icon plus padding on both sides (at least M(28)).
    EXPECT_EQ(button.Width(), std::max(c.dpi * 28 / 96, c.layoutIcon + 2 * (8 * c.dpi / 96)));
    // The separator follows after the gap and takes no gap itself.
    EXPECT_EQ(items[1].rect.left, button.right + m);
    EXPECT_EQ(items[1].rect.Width(), 12 * c.dpi / 96);
    // No gap on this side either, so the separator's own width is the whole distance between the
    // buttons. The 14-unit label then covers both branches of the minimum: 14 + 16 = 30 beats 28
    // at 96 dpi, but 14 + 24 = 38 loses to 42 at 144.
    EXPECT_EQ(items[2].rect.left, items[1].rect.right);
    // A label-only button: the label plus padding.
    EXPECT_EQ(items[2].rect.Width(), std::max(28 * c.dpi / 96, 14 + 2 * (8 * c.dpi / 96)));
  }
}

// The drop-down triangle of a menu button: M(6) wide and M(3) high, its tip
// M(4) above the button's bottom, under the middle of the label (of the
// button without a label); the button is no wider for it.
TEST(ToolbarLayoutTest, MenuArrowSitsUnderTheMiddleOfTheLabel) {
  for (int dpi : {96, 144, 192}) {
    SCOPED_TRACE(dpi);
    // Rounding matters at 144 dpi, where M(3) is 4.5 and becomes 5; plain integer division would
    // give 4 and move the expected corners.
    auto M = [dpi](int v) { return (v * dpi + 48) / 96; };  // rounded, as MulDiv does
    ToolbarButtonSpec pdf = MakeToolbarButton(6, u"", u"PDF Page", u"Reading Layout");
    pdf.button.menuArrow = true;
    ToolbarButtonSpec labelled = MakeToolbarButton(7, u"new.png", u"New book");
    // Style 2 shows the icon and the label side by side, so the middle of the label is no longer
    // the middle of the button.
    labelled.button.displayStyle = 2;
    labelled.button.menuArrow = true;
    ToolbarButtonSpec iconOnly = MakeToolbarButton(8, u"new.png", u"");
    iconOnly.button.menuArrow = true;
    // Item 0 has the same label as item 1 but no arrow, which makes it the reference for the
    // unchanged width.
    auto items = MakeToolbarItems({MakeToolbarButton(5, u"", u"PDF Page"), pdf, labelled, iconOnly});
    ui::ToolbarMeasures measures = FakeMeasures();
    // Seven pixels per unit at 96 dpi, scaled with the dpi: "PDF Page" is 56 wide at 96, 84 at 144
    // and 112 at 192. That keeps the labels wider than the triangle.
    measures.textWidth = [dpi](std::u16string_view text) { return static_cast<int>(text.size()) * 7 * dpi / 96; };
    EXPECT_FALSE(LayoutToolbarItems(items, 2000, 36 * dpi / 96, dpi, 8, measures));
    EXPECT_EQ(items[1].rect.Width(), items[0].rect.Width());
    // Without the flag the part has no corners at all, so emptiness is how a caller can tell that
    // there is no triangle.
    EXPECT_TRUE(ui::ToolbarButtonPartsFor(items[0], 0, dpi).menuArrow.empty());

    // The painted icon height of 18 units, used as the width because the icon is taken to be
    // square. The parts function is told this width and does not measure the icon itself.
    const int icon = M(18);
    struct Case {
      size_t item;
      int iconWidth;
      int middle;  // where the triangle's tip is, across
    };
    const Rect& p = items[1].rect;
    const Rect& l = items[2].rect;
    const Rect& i = items[3].rect;
    // With equal padding on both sides, a lone label or icon is centred where the button is. In
    // item 2 the label runs from left + M(8) + icon + M(6) to right - M(8), and the tip belongs
    // under the middle of that span.
    for (const Case& c : {Case{1, 0, (p.left + p.right) / 2},
                          Case{2, icon, (l.left + M(8) + icon + M(6) + l.right - M(8)) / 2},
                          Case{3, icon, (i.left + i.right) / 2}}) {
      SCOPED_TRACE(c.item);
      const int tip = items[c.item].rect.bottom - M(4);
      std::vector<std::pair<int, int>> corners;
      for (const ui::Point& point : ui::ToolbarButtonPartsFor(items[c.item], c.iconWidth, dpi).menuArrow)
        corners.emplace_back(point.x, point.y);
      // The order is part of the check: left end of the base, right end of the base, then the tip.
      // The base lies M(3) above the tip, so the triangle points down.
      const std::vector<std::pair<int, int>> expected{
          {c.middle - M(3), tip - M(3)}, {c.middle + M(3), tip - M(3)}, {c.middle, tip}};
      EXPECT_EQ(corners, expected);
    }
  }
}

// The painted "PDF Page" button at 1x and 2x: the triangle is the only ink
// the flag adds, all of it inside the triangle's box under the label.
TEST(ToolbarHostWndTest, MenuArrowIsPaintedUnderTheLabel) {
  // The using-declaration makes Draw callable from the test, which can then paint into its own
  // image instead of waiting for a paint event.
  class PaintedToolbar : public ui::CToolbarHostWnd {
   public:
    using CToolbarHostWnd::CToolbarHostWnd;
    using CToolbarHostWnd::Draw;
  };
  for (int dpi : {96, 192}) {
    SCOPED_TRACE(dpi);
    // Declared before the frame, so the window is created under this dpi and is destroyed before
    // the dpi source is reset.
    uitest::ScopedDpi scoped(dpi);
    uitest::TestFrame test{wxSize(600, 200)};
    // The frame owns the toolbar as its child window, so the test does not delete it.
    auto* toolbar = new PaintedToolbar(test.frame, 1);
    const int width = 300 * dpi / 96;
    const int height = 36 * dpi / 96;
    toolbar->SetSize(0, 0, width, height);
    auto paint = [&](bool menuArrow) {
      ToolbarButtonSpec spec = MakeToolbarButton(6, u"", u"PDF Page", u"Reading Layout");
      spec.button.menuArrow = menuArrow;
      // Replaces the previous button, so the two calls of paint differ in the flag only.
      toolbar->SetButtons({spec});
      cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
      cairo_t* cr = cairo_create(surface);
      toolbar->Draw(cr, width, height);
      cairo_destroy(cr);
      // Cairo requires a flush before the pixel memory is read directly. The rows are then found
      // by the stride, which may be larger than width * 4.
      cairo_surface_flush(surface);
      std::vector<uint32_t> pixels;
      const unsigned char* data = cairo_image_surface_get_data(surface);
      for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
          pixels.push_back(*reinterpret_cast<const uint32_t*>(data + y * cairo_image_surface_get_stride(surface) + x * 4));
      cairo_surface_destroy(surface);
      return std::pair{pixels, toolbar->Items()[0].rect};
    };
    const auto [plain, plainRect] = paint(false);
    const auto [arrowed, r] = paint(true);
    // Equal rectangles are needed for the pixel comparison too: if the flag moved or widened the
    // button, the label itself would show up as a difference.
    EXPECT_EQ(r, plainRect);
    const int m3 = 3 * dpi / 96;
    const int tip = r.bottom - 4 * dpi / 96;
    const int middle = (r.left + r.right) / 2;
    int added = 0;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        if (plain[y * width + x] == arrowed[y * width + x]) continue;
        ++added;
        // The box has one spare pixel on the left and above. At 96 dpi it spans middle - 4 to
        // middle + 3 across and tip - 4 to tip down.
        EXPECT_TRUE(x >= middle - m3 - 1 && x <= middle + m3 && y >= tip - m3 - 1 && y <= tip) << x << "," << y;
      }
    // The triangle's area is 2 * m3 * m3 / 2 = m3 * m3, so at least 9 pixels must change at 96 dpi
    // and 36 at 192. Without this, a triangle that was never painted would pass.
    EXPECT_GE(added, m3 * m3);
  }
}

// A label painted on a back buffer with a device scale (GDK_SCALE=2, or a
// fractional one) fits the width measured for the layout: it is painted
// whole, exactly as in a rectangle with room to spare, never cut with "…".
TEST(ToolbarLabels, MeasuredWidthHoldsTheWholeLabelAtEveryDeviceScale) {
  // The rectangle's width and the number of compared columns are separate arguments, so a tight
  // and a roomy painting give pixel lists of the same length. Both are in units before scaling.
  auto paint = [](double scale, int rectWidth, int columns, const ui::FontSpec& font, std::u16string_view text) {
    cairo_surface_t* surface =
        cairo_image_surface_create(CAIRO_FORMAT_RGB24, static_cast<int>(400 * scale), static_cast<int>(30 * scale));
    cairo_t* cr = cairo_create(surface);
    cairo_scale(cr, scale, scale);  // as the back buffers do
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    ui::DrawTextInRect(cr, font, text, Rect{0, 0, rectWidth, 30}, 0x000000, ui::kTextVCenter | ui::kTextEndEllipsis);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    std::vector<uint32_t> pixels;
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < cairo_image_surface_get_height(surface); ++y)
      for (int x = 0; x < static_cast<int>(columns * scale); ++x)
        pixels.push_back(*reinterpret_cast<const uint32_t*>(data + y * stride + x * 4));
    cairo_surface_destroy(surface);
    return pixels;
  };
  for (int pixelHeight : {12, 13, 16, 24}) {
    ui::FontSpec font;
    font.pixelHeight = pixelHeight;
    for (std::u16string_view label : {u"Prose Standard", u"Chapter", u"PDF Page"}) {
      // Measured once, without any device scale, as the layout does; the loop below then paints
      // with this same width at each scale.
      const int width = ui::DefaultTextMeasurer().TextWidth(font, label);
      for (double scale : {1.0, 1.5, 2.0}) {
        // A label that was cut or given an ellipsis in the tight rectangle would differ from the
        // one painted in 400 units, where it has room.
        EXPECT_EQ(paint(scale, width, width, font, label), paint(scale, 400, width, font, label))
            << platform::Utf16ToUtf8(label) << " at " << pixelHeight << " px, device scale " << scale;
      }
    }
  }
}

// With an 8 pixel start, "abc" takes the minimum width and ends at 36, so the next item would
// begin at 38. The long label has 47 units and needs 47 + 16 = 63, which reaches 101 in a bar of
// 100. "xy" needs only 28 and fits in the same place.
TEST(ToolbarLayoutTest, WideItemThatOverflowsIsSkippedAndNarrowerOnesStillFit) {
  ToolbarButtonSpec wide = MakeToolbarButton(1, u"", u"A very very long label that does not fit at all");
  auto items = MakeToolbarItems({MakeToolbarButton(2, u"", u"abc"), wide, MakeToolbarButton(3, u"", u"xy")});
  // True reports that at least one item was left out, even though a later one was placed.
  EXPECT_TRUE(LayoutToolbarItems(items, 100, 36, 96, 8, FakeMeasures()));
  EXPECT_FALSE(items[0].rect.IsEmpty());
  // An empty rectangle is the mark of an item that was not placed.
  EXPECT_TRUE(items[1].rect.IsEmpty());
  ASSERT_FALSE(items[2].rect.IsEmpty());
  // The skipped item leaves no gap behind: "xy" starts at 36 + 2 = 38, as if the long label were
  // not there.
  EXPECT_EQ(items[2].rect.left, items[0].rect.right + 2);
}

TEST(ToolbarLayoutTest, CollapsedGroupHidesItsMembers) {
  ToolbarButtonSpec group;
  group.kind = ui::kToolbarGroupToggle;
  group.groupCommandId = 10;
  // Membership by count takes the next three items whatever their kind: button 1, the separator
  // and the label. Button 2 stays outside the group.
  group.memberCount = 3;
  group.initiallyExpanded = false;
  ToolbarButtonSpec label;
  label.kind = ui::kToolbarTextLabel;
  label.text = u"words";
  // Copied after the fields above are set, so this toggle starts collapsed as well. With a count
  // of zero its members are found by command id instead, here button 5.
  ToolbarButtonSpec byId = group;
  byId.memberCount = 0;
  byId.memberCommandIds = {5};
  std::vector<ToolbarButtonSpec> specs = {group,
                                          MakeToolbarButton(1, u"", u"a"),
                                          MakeToolbarSeparator(8),
                                          label,
                                          MakeToolbarButton(2, u"", u"b"),
                                          byId,
                                          MakeToolbarButton(5, u"", u"c")};
  auto items = MakeToolbarItems(specs);
  LayoutToolbarItems(items, 800, 36, 96, 8, FakeMeasures());
  const bool hidden[] = {false, true, true, true, false, false, true};
  for (size_t i = 0; i < items.size(); ++i) EXPECT_EQ(items[i].rect.IsEmpty(), hidden[i]) << i;
  // A group toggle adds its arrow part.
  EXPECT_EQ(items[0].rect.Width(), 28 + 14);
  // The item carries the live state; the spec's initiallyExpanded only gives the starting value.
  // Rectangles do not follow by themselves, so the layout has to run again.
  items[0].expanded = true;
  LayoutToolbarItems(items, 800, 36, 96, 8, FakeMeasures());
  // Stops before the second group, which is still collapsed and keeps button 5 hidden.
  for (size_t i = 0; i < 5; ++i) EXPECT_FALSE(items[i].rect.IsEmpty()) << i;
  // A text label gets 12 pixels of padding in total and no minimum width: 17 here, where a button
  // would be 28.
  EXPECT_EQ(items[3].rect.Width(), 12 + 5);
}

TEST(ToolbarLayoutTest, TooltipTextsFromSpecOrCommandString) {
  // A command string holds the longer prompt before the line break and the short tip after it. The
  // tip becomes the title and the prompt the text; a string without a break serves as both.
  auto lookup = [](std::int32_t id) -> std::u16string {
    if (id == 7) return u"Prompt text\nShort tip";
    if (id == 8) return u"Both";
    return {};
  };
  // The third button has no command string, so its label becomes the title, with the line break
  // turned into one space and the ends trimmed. The fourth has id 7 as well, but its own title and
  // text win over the command string.
  auto items = MakeToolbarItems({MakeToolbarButton(7, u"a.png", u"Label"), MakeToolbarButton(8, u"a.png", u"L"),
                                 MakeToolbarButton(9, u"a.png", u" Own\r\nlabel "),
                                 MakeToolbarButton(7, u"a.png", u"x", u"Title\nline", u" Text\r ")},
                                lookup);
  EXPECT_EQ(items[0].tooltipTitle, u"Short tip");
  EXPECT_EQ(items[0].tooltipText, u"Prompt text");
  EXPECT_EQ(items[1].tooltipTitle, u"Both");
  EXPECT_EQ(items[1].tooltipText, u"Both");
  EXPECT_EQ(items[2].tooltipTitle, u"Own label");
  EXPECT_EQ(items[3].tooltipTitle, u"Title line");
  EXPECT_EQ(items[3].tooltipText, u"Text");
}

// A frame that answers the toolbar's commands and update requests.
class CommandFrame : public wxFrame {
 public:
  CommandFrame() : wxFrame(nullptr, wxID_ANY, "toolbar test", wxDefaultPosition, wxSize(600, 100)) {
    // Bound without an id, so it receives menu commands of any id that propagate up from the
    // toolbar, and keeps them in order.
    Bind(wxEVT_MENU, [this](wxCommandEvent& e) { commands.push_back(e.GetId()); });
    // Id 1 is left untouched and so shows the default state; id 2 is disabled, and id 3 is checked
    // and given another label.
    Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& e) {
      if (e.GetId() == 2) e.Enable(false);
      if (e.GetId() == 3) {
        e.Check(true);
        e.SetText("Renamed");
      }
    });
  }
  std::vector<int> commands;
};

TEST(ToolbarHostWndTest, ClicksSendCommandsAndStatesFollowUpdateHandlers) {
  uitest::ScopedDpi dpi(96);
  // Created with new because wxWidgets deletes a top-level window itself after Destroy.
  auto* frame = new CommandFrame();
  auto* toolbar = new ui::CToolbarHostWnd(frame, 1);
  toolbar->SetSize(0, 0, 600, 36);
  frame->Show();
  toolbar->SetButtons({MakeToolbarButton(1, u"", u"One"), MakeToolbarButton(2, u"", u"Two"),
                       MakeToolbarButton(3, u"", u"Three")});
  const auto& items = toolbar->Items();
  // The states are read straight after SetButtons, with no event loop run in between, so the
  // update handlers must already have been asked.
  EXPECT_TRUE(items[0].enabled);
  EXPECT_FALSE(items[1].enabled);
  EXPECT_TRUE(items[2].checked);
  EXPECT_EQ(items[2].spec.button.label, u"Renamed");

  // Reads the items anew at each call, since a changed label can move the rectangles.
  auto centre = [&](size_t i) {
    const Rect& r = toolbar->Items()[i].rect;
    return std::pair{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  };
  auto [x0, y0] = centre(0);
  uitest::Click(toolbar, x0, y0);
  auto [x1, y1] = centre(1);
  uitest::Click(toolbar, x1, y1);  // disabled: ignored
  // Pressed on one item, released on another: nothing is sent.
  auto [x2, y2] = centre(2);
  uitest::SendMouse(toolbar, wxEVT_LEFT_DOWN, x2, y2);
  // The press is remembered by item index, not by command id; -1 means that nothing is pressed.
  // Releasing clears it wherever the pointer is.
  EXPECT_EQ(toolbar->PressedIndex(), 2);
  uitest::SendMouse(toolbar, wxEVT_LEFT_UP, x0, y0);
  EXPECT_EQ(toolbar->PressedIndex(), -1);
  // Only the first click came through: neither the disabled button nor the press released
  // elsewhere added an entry.
  EXPECT_EQ(frame->commands, std::vector<int>{1});
  EXPECT_TRUE(uitest::PaintNow(toolbar));

  // A height below the minimum is raised to it, so 10 becomes 24 at 96 dpi.
  toolbar->SetHeight(10);
  EXPECT_EQ(toolbar->height, 24);
  // Destroy only schedules the deletion; processing the pending events carries it out before the
  // next test starts.
  frame->Destroy();
  wxTheApp->ProcessPendingEvents();
}

}  // namespace
