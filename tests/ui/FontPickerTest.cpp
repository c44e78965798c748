// The font picker: placement, selection and keys, and a real run of its loop.
#include <gtest/gtest.h>
#include <wx/dialog.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <algorithm>

#include "tests/support/WxTestSupport.h"
#include "tests/ui/UiTestHelpers.h"
#include "ui/FontPickerPopup.h"

using namespace ui;

namespace {

FontPickerEntry Header(std::u16string name) { return {true, std::move(name), {}, false}; }
FontPickerEntry Font(std::u16string name, bool current = false) { return {false, name, name, current}; }

std::vector<FontPickerEntry> Sample() {
  return {Header(u"Roles"), {false, u"Same as body", u"", false}, Header(u"Serif"), Font(u"Gelasio"),
          Font(u"EB Garamond"), Header(u"Sans"), Font(u"DejaVu Sans"), Font(u"Liberation Sans")};
}

}  // namespace

TEST(FontPickerModel, Placement) {
  const Rect work{0, 0, 1000, 800};
  // Room below: opens below, full height.
  FontPickerPlacement p = PlaceFontPicker({100, 100, 200, 130}, work, 28, 5, 180);
  EXPECT_TRUE(p.below);
  EXPECT_EQ(p.rect, (Rect{100, 130, 280, 130 + 142}));
  EXPECT_EQ(p.visibleRows, 5);
  // Little room below, more above: opens above, clipped to the room there.
  p = PlaceFontPicker({100, 700, 200, 760}, work, 28, 40, 180);
  EXPECT_FALSE(p.below);
  EXPECT_EQ(p.rect.bottom, 700);
  EXPECT_EQ(p.rect.Height(), 700);
  EXPECT_EQ(p.visibleRows, 24);
  // Too little room anywhere: at least three rows.
  p = PlaceFontPicker({100, 20, 200, 780}, work, 28, 10, 180);
  EXPECT_EQ(p.rect.Height(), 3 * 28 + 2);
  // Kept inside the work area's right edge.
  EXPECT_EQ(PlaceFontPicker({900, 100, 950, 130}, work, 28, 3, 300).rect.left, 700);
}

TEST(FontPickerModel, SelectionKeysAndHits) {
  const auto entries = Sample();
  EXPECT_EQ(FontPickerInitialRow(entries), 1);  // the first row that is not a header
  auto withCurrent = entries;
  withCurrent[4].isCurrent = withCurrent[6].isCurrent = true;
  EXPECT_EQ(FontPickerInitialRow(withCurrent), 6);
  EXPECT_EQ(FontPickerInitialRow({Header(u"a"), Header(u"b")}), -1);
  EXPECT_EQ(FontPickerNavigate(entries, 4, kPickDown, 3), 6);  // skips the header
  EXPECT_EQ(FontPickerNavigate(entries, 3, kPickUp, 3), 1);
  EXPECT_EQ(FontPickerNavigate(entries, -1, kPickUp, 3), 7);
  EXPECT_EQ(FontPickerNavigate(entries, 7, kPickDown, 3), 7);
  EXPECT_EQ(FontPickerNavigate(entries, 4, kPickHome, 3), 1);
  EXPECT_EQ(FontPickerNavigate(entries, 1, kPickPageDown, 3), 6);
  EXPECT_EQ(FontPickerNavigate(entries, 6, kPickPageDown, 3), 7);
  EXPECT_EQ(FontPickerNavigate({Header(u"a")}, 0, kPickEnd, 3), -1);
  // Scrolling up to a row shows its header too.
  EXPECT_EQ(FontPickerEnsureVisible(entries, 3, 5, 3), 2);
  EXPECT_EQ(FontPickerEnsureVisible(entries, 7, 0, 3), 5);
  EXPECT_EQ(FontPickerHitRow(entries, 0, 1 + 28 * 2 + 5, 28, 200), -1);  // a header
  EXPECT_EQ(FontPickerHitRow(entries, 0, 1 + 28 * 3 + 5, 28, 200), 3);
  const FontPickerIndicator ind = ComputeFontPickerIndicator(86, 3, 8, 5, 16);
  EXPECT_EQ(ind.length, 31);
  EXPECT_EQ(ind.top, 84 - 31 + 1);
  EXPECT_EQ(FontPickerRowFace({false, u"Same as body", u"", false}), u"");
  EXPECT_EQ(FontPickerRowFace({false, u"Title font", u"=title", false}), u"");
  EXPECT_EQ(FontPickerRowFace({false, u"x", u"", false}), u"Georgia");
  EXPECT_EQ(FontPickerRowFace(Font(std::u16string(40, u'F'))).size(), 31u);
}

TEST(FontPickerModel, FamilyRows) {
  const auto rows = MergeFontFamilies({u"Gelasio", u"EB Garamond"}, {u"DejaVu Sans", u"Gelasio"}, u"DejaVu Sans");
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].value, u"Gelasio");
  EXPECT_EQ(rows[2].name, u"DejaVu Sans");
  EXPECT_TRUE(rows[2].isCurrent);
  EXPECT_FALSE(rows[0].isCurrent);
  // The installed families come through fontconfig.
  const auto all = FontFamilyEntries(u"DejaVu Sans");
  EXPECT_TRUE(std::any_of(all.begin(), all.end(), [](const auto& e) { return e.isCurrent; }));
}

TEST(FontPicker, RunReturnsTheChosenValue) {
  uitest::TestFrame test(wxSize(300, 200));
  const wxRect screen = test.frame->GetScreenRect();
  const Rect anchor{screen.x + 10, screen.y + 10, screen.x + 110, screen.y + 36};
  auto entries = Sample();
  entries[3].isCurrent = true;
  std::u16string value = u"untouched";
  wxTheApp->CallAfter([] {
    CFontPickerPopup* list = CFontPickerPopup::Active();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->selectedRow, 3);
    list->HandleKey(WXK_DOWN);
    list->HandleKey(WXK_RETURN);
  });
  EXPECT_TRUE(CFontPickerPopup::Run(test.frame, anchor, entries, {}, value));
  EXPECT_EQ(value, u"EB Garamond");
  EXPECT_EQ(CFontPickerPopup::Active(), nullptr);

  wxTheApp->CallAfter([] { CFontPickerPopup::Active()->HandleKey(WXK_ALT, true); });
  EXPECT_FALSE(CFontPickerPopup::Run(test.frame, anchor, entries, {}, value));
  EXPECT_EQ(value, u"EB Garamond");
  EXPECT_FALSE(CFontPickerPopup::Run(test.frame, anchor, {}, {}, value));
  EXPECT_FALSE(CFontPickerPopup::Run(nullptr, anchor, entries, {}, value));
}

// A person's click and keys reach the list when it opens over a modal dialog,
// as the Publish dialog's font buttons open it: the dialog would otherwise
// keep them for itself and the list would never close.
TEST(FontPicker, TakesClicksAndKeysOverAModalDialog) {
  wxDialog dialog(nullptr, wxID_ANY, "Fonts", wxPoint(80, 80), wxSize(420, 320));
  wxUIActionSimulator input;
  auto entries = Sample();
  entries[3].isCurrent = true;
  // Should the input never arrive, the list is closed after the bound, so
  // the test fails instead of hanging.
  wxTimer bound;
  bound.Bind(wxEVT_TIMER, [](wxTimerEvent&) {
    if (CFontPickerPopup* list = CFontPickerPopup::Active()) list->Close(false);
  });
  struct Outcome {
    bool chosen = false;
    std::u16string value = u"untouched";
  };
  const auto runWith = [&](const std::function<void(CFontPickerPopup&)>& act) {
    const wxRect screen = dialog.GetScreenRect();
    const Rect anchor{screen.x + 20, screen.y + 20, screen.x + 220, screen.y + 46};
    wxTheApp->CallAfter([act] {
      if (CFontPickerPopup* list = CFontPickerPopup::Active()) act(*list);
    });
    bound.StartOnce(static_cast<int>(std::chrono::milliseconds(testsupport::kWaitBound).count()));
    Outcome outcome;
    outcome.chosen = CFontPickerPopup::Run(&dialog, anchor, entries, {}, outcome.value);
    bound.Stop();
    return outcome;
  };
  std::vector<Outcome> outcomes;
  dialog.CallAfter([&] {
    if (testsupport::WaitUntil("the dialog is on the screen", [&] { return testsupport::IsOnScreen(dialog); })) {
      // A click on "DejaVu Sans".
      outcomes.push_back(runWith([&input](CFontPickerPopup& list) {
        const int y = list.rowHeight * (6 - list.topRow) + list.rowHeight / 2;
        input.MouseMove(list.ClientToScreen(wxPoint(list.GetClientSize().x / 2, y)));
        input.MouseClick();
      }));
      // Down from the current "Gelasio", then Enter.
      outcomes.push_back(runWith([&input](CFontPickerPopup&) {
        input.Char(WXK_DOWN);
        input.Char(WXK_RETURN);
      }));
      outcomes.push_back(runWith([&input](CFontPickerPopup&) { input.Char(WXK_ESCAPE); }));
    }
    dialog.EndModal(wxID_OK);
  });
  dialog.ShowModal();
  ASSERT_EQ(outcomes.size(), 3u);
  EXPECT_TRUE(outcomes[0].chosen);
  EXPECT_EQ(outcomes[0].value, u"DejaVu Sans");
  EXPECT_TRUE(outcomes[1].chosen);
  EXPECT_EQ(outcomes[1].value, u"EB Garamond");
  EXPECT_FALSE(outcomes[2].chosen);
  EXPECT_EQ(outcomes[2].value, u"untouched");
}
