// The find strip: its layout, painting by theme, toggles, buttons that act
// only when released over themselves, and its keys.
#include <gtest/gtest.h>
#include <wx/clipbrd.h>
#include <wx/panel.h>

#include <vector>

#include "platform/ui/WxText.h"
#include "tests/ui/UiTestHelpers.h"
#include "ui/ScriptFindBar.h"

using namespace ui;

namespace {

// The stride is in bytes, so the row is located before the cast to 32-bit pixels. The flush
// completes pending drawing before memory is read, and the mask drops the top byte, which holds no
// colour.
std::uint32_t PixelAt(cairo_surface_t* surface, int x, int y) {
  cairo_surface_flush(surface);
  const auto* row = cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface);
  return reinterpret_cast<const std::uint32_t*>(row)[x] & 0xFFFFFFu;
}
// Puts red in the high byte, the order of Cairo's 32-bit pixels, so that palette colours compare
// directly with PixelAt.
std::uint32_t Rgb(ColorRef c) { return (RedOf(c) << 16) | (GreenOf(c) << 8) | BlueOf(c); }

// A key pressed in `target`, passed up through its parents as GTK passes it.
void PressKey(wxWindow* target, int keyCode, bool ctrl = false, bool shift = false) {
  wxKeyEvent key(wxEVT_CHAR_HOOK);
  key.m_keyCode = keyCode;
  key.m_controlDown = ctrl;
  key.m_shiftDown = shift;
  key.SetEventObject(target);
  key.ResumePropagation(wxEVENT_PROPAGATE_MAX);
  // The event is handled before this call returns, so a test can check the effect on the next line
  // without pumping events.
  target->HandleWindowEvent(key);
}

// A bar on a panel, so that the frame does not stretch it over its client area.
CScriptFindBar* MakeBar(uitest::TestFrame& frame, bool show = true) {
  // The parent windows own the panel and the bar and delete them, so no test does.
  auto* panel = new wxPanel(frame.frame);
  auto* bar = new CScriptFindBar(panel);
  if (show) {
    // Showing a window takes effect only once the display has answered, so the helper pumps events
    // until the bar is visible and then syncs. Mouse and paint checks rely on this.
    bar->Show();
    EXPECT_TRUE(testsupport::PumpUntil([bar] { return testsupport::IsOnScreen(*bar); }, testsupport::kEventWait))
        << "the find bar never came on the screen";
    EXPECT_TRUE(testsupport::SyncWithDisplay());
  }
  return bar;
}

struct Recorder {
  std::vector<int> finds;  // 1 backward, 0 forward
  int closes = 0;
  // Both callables capture this, so the recorder must stay alive and in place while the bar can
  // still call them.
  void Attach(CScriptFindBar& bar) {
    bar.SetFindCallback([this](bool backward) { finds.push_back(backward ? 1 : 0); });
    bar.SetCloseCallback([this] { ++closes; });
  }
};

}  // namespace

TEST(ScriptFindBar, CreatedHiddenWithItsSizeAndLayout) {
  uitest::ScopedDpi dpi(144);
  uitest::TestFrame frame;
  auto* bar = MakeBar(frame, false);
  EXPECT_FALSE(bar->IsShown());
  EXPECT_EQ(bar->GetName(), "ScriptFindBar");
  // The size is the same number of pixels at any scale: at 144 dpi a scaled 39 would be 59.
  EXPECT_EQ(bar->GetSize(), wxSize(336, 39));
  EXPECT_FALSE(bar->matchCase);
  EXPECT_FALSE(bar->wholeWord);
  EXPECT_EQ(bar->HoveredButton(), -1);
  EXPECT_EQ(bar->PressedButton(), -1);
  EXPECT_EQ(bar->Theme(), kThemeCream);
  // Buttons from the right edge, not scaled; the text box inside its frame
  // shrunk by one pixel scaled for DPI (2 at 144 dpi).
  const int lefts[] = {202, 228, 254, 280, 306};
  // The buttons are 24 wide and 26 apart. The last one ends at 330, 6 pixels before the right
  // edge.
  for (int i = 0; i < 5; ++i) {
    const Rect r = CScriptFindBar::ButtonRect(i, 336);
    EXPECT_EQ(r.left, lefts[i]);
    EXPECT_EQ(r.top, 5);
    EXPECT_EQ(r.right - r.left, 24);
    EXPECT_EQ(r.bottom - r.top, 24);
  }
  EXPECT_EQ(bar->Edit()->GetPosition(), wxPoint(8, 7));
  // The frame runs from x = 6 to 336 - 138 = 198, four pixels before the first button. Taking 2
  // pixels off each side of its 192 leaves 188.
  EXPECT_EQ(bar->Edit()->GetSize(), wxSize(336 - 138 - 6 - 4, 24 - 4));
  bar->SetSize(400, 39);
  EXPECT_EQ(bar->Edit()->GetSize().GetWidth(), 400 - 138 - 6 - 4);
  // At width 400 the close button covers x 370 to 394 and y 5 to 29, so (373, 10) hits it and
  // (373, 30) falls just below it.
  EXPECT_EQ(bar->ButtonAt(400 - 30 + 3, 10), CScriptFindBar::kCloseButton);
  EXPECT_EQ(bar->ButtonAt(400 - 30 + 3, 30), -1);
  EXPECT_EQ(bar->ButtonAt(100, 10), -1);
}

TEST(ScriptFindBar, ButtonsActOnlyWhenReleasedOverThemselves) {
  uitest::TestFrame frame;
  auto* bar = MakeBar(frame);
  Recorder rec;
  rec.Attach(*bar);
  // The width 336 holds because the bar keeps its created size on the panel.
  auto centre = [](int index) {
    const Rect r = CScriptFindBar::ButtonRect(index, 336);
    return wxPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  };
  // Pressed on "next", released over "previous": nothing.
  uitest::SendMouse(bar, wxEVT_LEFT_DOWN, centre(3).x, centre(3).y);
  EXPECT_EQ(bar->PressedButton(), 3);
  uitest::SendMouse(bar, wxEVT_LEFT_UP, centre(2).x, centre(2).y);
  EXPECT_EQ(bar->PressedButton(), -1);
  EXPECT_TRUE(rec.finds.empty());

  // The cases run in order on one bar, so each expectation includes the effects of the earlier
  // ones: finds grows, and the second click on button 0 turns matchCase off while wholeWord stays
  // on.
  struct Case {
    int button;
    std::vector<int> finds;
    int closes;
    bool matchCase, wholeWord;
  } cases[] = {
      {2, {1}, 0, false, false},
      {3, {1, 0}, 0, false, false},
      {0, {1, 0}, 0, true, false},
      {1, {1, 0}, 0, true, true},
      {0, {1, 0}, 0, false, true},
      {4, {1, 0}, 1, false, true},
  };
  for (const Case& c : cases) {
    uitest::Click(bar, centre(c.button).x, centre(c.button).y);
    EXPECT_EQ(rec.finds, c.finds) << c.button;
    EXPECT_EQ(rec.closes, c.closes) << c.button;
    EXPECT_EQ(bar->matchCase, c.matchCase) << c.button;
    EXPECT_EQ(bar->wholeWord, c.wholeWord) << c.button;
  }
  // Empty callables are not called (and nothing breaks).
  bar->SetFindCallback({});
  bar->SetCloseCallback({});
  uitest::Click(bar, centre(3).x, centre(3).y);
  uitest::Click(bar, centre(4).x, centre(4).y);
}

TEST(ScriptFindBar, HoverFollowsThePointerWhileNothingIsPressed) {
  uitest::TestFrame frame;
  auto* bar = MakeBar(frame);
  const Rect next = CScriptFindBar::ButtonRect(3, 336);
  uitest::SendMouse(bar, wxEVT_MOTION, next.left + 2, next.top + 2);
  EXPECT_EQ(bar->HoveredButton(), 3);
  uitest::SendMouse(bar, wxEVT_LEFT_DOWN, next.left + 2, next.top + 2);
  // (20, 10) lies over the text box's part of the strip, where there is no button, so an unfrozen
  // hover would turn to -1 here.
  uitest::SendMouse(bar, wxEVT_MOTION, 20, 10);
  EXPECT_EQ(bar->HoveredButton(), 3);  // frozen while pressed
  uitest::SendMouse(bar, wxEVT_LEFT_UP, 20, 10);
  uitest::SendMouse(bar, wxEVT_MOTION, 20, 10);
  EXPECT_EQ(bar->HoveredButton(), -1);
  uitest::SendMouse(bar, wxEVT_MOTION, next.left + 2, next.top + 2);
  // Leaving the window has to clear the hover by itself, since no further motion event arrives
  // once the pointer is outside.
  uitest::SendMouse(bar, wxEVT_LEAVE_WINDOW, 0, 0);
  EXPECT_EQ(bar->HoveredButton(), -1);
}

TEST(ScriptFindBar, KeysInTheTextBox) {
  uitest::TestFrame frame;
  auto* bar = MakeBar(frame);
  Recorder rec;
  rec.Attach(*bar);
  // The keys go to the text box because it is the child that has the focus while the user types;
  // the bar must still get to act on them.
  wxTextCtrl* edit = bar->Edit();
  PressKey(edit, WXK_RETURN);
  PressKey(edit, WXK_RETURN, false, true);  // Shift+Enter searches backward
  PressKey(edit, WXK_F3);
  PressKey(edit, WXK_F3, false, true);
  PressKey(edit, WXK_NUMPAD_ENTER);
  EXPECT_EQ(rec.finds, (std::vector<int>{0, 1, 0, 1, 0}));
  PressKey(edit, WXK_ESCAPE);
  EXPECT_EQ(rec.closes, 1);

  // Enter is consumed also without a find callable.
  bar->SetFindCallback({});
  EXPECT_TRUE(bar->HandleKey(WXK_RETURN, false, false, true));
  // The result tells whether the key was used up. Plain letters and arrows must give false, or the
  // text box could not be typed in or navigated.
  EXPECT_FALSE(bar->HandleKey('Q', false, false, true));
  EXPECT_FALSE(bar->HandleKey(WXK_LEFT, false, false, true));

  // Ctrl+C copies only while the text box has the focus.
  bar->SetFindText(u"needle");
  bar->FocusFindText();
  // Focusing the find text also selects all of it, which gives the copy below something to copy.
  EXPECT_EQ(edit->GetStringSelection(), "needle");
  EXPECT_FALSE(bar->HandleKey('C', true, false, false));
  ASSERT_TRUE(bar->HandleKey('C', true, false, true));
  // Opening the clipboard can fail while another program holds it. The content check is then
  // skipped, but the result of HandleKey has been asserted already.
  if (wxTheClipboard->Open()) {
    wxTextDataObject data;
    EXPECT_TRUE(wxTheClipboard->GetData(data));
    EXPECT_EQ(data.GetText(), "needle");
    wxTheClipboard->Close();
  }
  // Clears the selection left by FocusFindText, so that the check after Ctrl+A cannot pass on the
  // old one.
  edit->SetSelection(0, 0);
  EXPECT_TRUE(bar->HandleKey('A', true, false, true));
  EXPECT_EQ(edit->GetStringSelection(), "needle");
  // Unlike Ctrl+C, Ctrl+F is accepted with the focus flag false, and it leaves the search text as
  // it was.
  EXPECT_TRUE(bar->HandleKey('F', true, false, false));
  EXPECT_EQ(bar->GetFindText(), u"needle");
}

TEST(ScriptFindBar, PaintsWithItsTheme) {
  uitest::TestFrame frame;
  auto* bar = MakeBar(frame);
  const ThemePalette dark = GetThemePalette(kThemeDarkSteel);
  bar->SetTheme(kThemeDarkSteel, dark);
  // Set directly, without a click, so the pointer is over no button and the first paint shows the
  // switched-on look without any hover.
  bar->matchCase = true;
  ASSERT_TRUE(uitest::PaintNow(bar));
  cairo_surface_t* s = bar->BackBuffer();
  // The samples at x = 100 avoid the text box, whose frame starts at y = 5: row 0 is the top
  // border, row 2 plain strip, and row 37 lies in the band at the foot of the 39 rows.
  EXPECT_EQ(PixelAt(s, 100, 2), Rgb(dark.StripBack));
  EXPECT_EQ(PixelAt(s, 100, 0), Rgb(dark.InputBorder));
  EXPECT_EQ(PixelAt(s, 100, 37), Rgb(dark.Accent));  // the bottom band
  EXPECT_EQ(PixelAt(s, 6, 20), Rgb(dark.InputBorder));  // the text box's frame
  const Rect toggle = CScriptFindBar::ButtonRect(0, 336);
  // The left column of a switched-on toggle is its border, and one pixel further in is its fill.
  // An idle button, checked below, has the plain strip colour there.
  EXPECT_EQ(PixelAt(s, toggle.left, toggle.top + 1), Rgb(dark.Accent));
  EXPECT_EQ(PixelAt(s, toggle.left + 1, toggle.top + 1), Rgb(dark.SelectionBack));
  const Rect next = CScriptFindBar::ButtonRect(3, 336);
  EXPECT_EQ(PixelAt(s, next.left + 1, next.top + 1), Rgb(dark.StripBack));
  uitest::SendMouse(bar, wxEVT_MOTION, next.left + 2, next.top + 2);
  ASSERT_TRUE(uitest::PaintNow(bar));
  // Hover mixes 8 parts of the selection colour with 9 parts of the strip, so it differs from both
  // the idle and the switched-on fill. The second paint is needed because motion alone does not
  // put the new look into the buffer read here.
  EXPECT_EQ(PixelAt(bar->BackBuffer(), next.left + 1, next.top + 1),
            Rgb(MixWeighted(dark.SelectionBack, 8, dark.StripBack, 9)));
  EXPECT_EQ(bar->Edit()->GetBackgroundColour(), wxColour(RedOf(dark.InputBack), GreenOf(dark.InputBack),
                                                         BlueOf(dark.InputBack)));
}
