/*
 * Checks how a strip of buttons is measured, placed, painted and driven by the mouse. Button specs
 * go into a ButtonStripRenderer, whose Layout turns them into rectangles and, where the width runs
 * short, wraps them onto a second line or squeezes them. The layout tests compare those rectangles
 * with exact numbers, and the painting tests read single pixels of a cairo picture. The window
 * tests drive the same renderer through ButtonRendererWnd and record what its handlers report.
 * They paint before using the mouse, because clicks are matched against rectangles that exist only
 * after a layout.
 */
#include "ui/ButtonStrip.h"

#include <gtest/gtest.h>

#include "tests/ui/UiTestHelpers.h"
#include "ui/ButtonRendererWnd.h"

using namespace ui;
using uitest::Label;

namespace {

// A fake measurer keeps text widths independent of the installed fonts, so the expected rectangles
// can be exact. Each renderer takes it together with the dpi.
const uitest::FakeMeasurer kFake;

// A kind 0 button whose measured width is `width` (label + 32).
StripButtonSpec Button(int id, int width, int kind = kStripNormal) {
  // The 32 is the padding of the normal kind alone. With another kind the same call gives another
  // width: a flat button asked for at 100 has a 68-wide label plus 8, so it measures 76. The three
  // colours are fill, text and border.
  return MakeStripButtonSpec(id, Label(width - 32), 0xF0F0F0, 0, 0xC8C8C8, kind);
}

std::vector<int> Widths(const ButtonStripRenderer& strip) {
  std::vector<int> widths;
  for (const auto& b : strip.buttons) widths.push_back(b.rect.Width());
  return widths;
}

}  // namespace

// Placement runs backwards from the right margin: the second button ends at 300 - 8 = 292 and
// starts at 172, then a gap of 8 puts the first at 64 to 164. The order on screen stays the order
// of adding.
TEST(ButtonStripLayout, RightAlignedPlacesFromTheRightEnd) {
  ButtonStripRenderer strip(kFake, 96);
  strip.alignment = kStripRight;
  strip.AddButton(Button(1, 100));
  strip.AddButton(Button(2, 120));
  strip.Layout({0, 0, 300, 40});
  EXPECT_EQ(strip.buttons[0].rect, (Rect{64, 8, 164, 32}));
  EXPECT_EQ(strip.buttons[1].rect, (Rect{172, 8, 292, 32}));
  EXPECT_EQ(strip.contentLeft, 64);
  EXPECT_FALSE(strip.squeezed);
}

// The close glyph is added first but still goes to the right end, 12 px square and centred on the
// 40-px height, and it takes no room from the left: the next button starts at the margin of 8.
TEST(ButtonStripLayout, LeftAlignedPutsCloseGlyphsAtTheRightEnd) {
  ButtonStripRenderer strip(kFake, 96);
  strip.alignment = kStripLeft;
  strip.AddButton(MakeStripButtonSpec(9, u"", 0, 0, 0, kStripClose));
  strip.AddButton(Button(1, 100));
  strip.Layout({0, 0, 300, 40});
  EXPECT_EQ(strip.buttons[0].rect, (Rect{280, 14, 292, 26}));
  EXPECT_EQ(strip.buttons[1].rect, (Rect{8, 8, 108, 32}));
  EXPECT_EQ(strip.contentWidth, 292);
}

// No alignment is set, so the buttons fill the strip. The hidden button takes no width, but its
// gap is still subtracted: 400 - 2 x 8 for the margins - 2 x 8 for the gaps leaves 368, or 184
// each. The third button follows the first by one gap, so the row ends at 384 rather than 392.
TEST(ButtonStripLayout, FillSharesFreeWidthByPercentCountingHiddenGaps) {
  ButtonStripRenderer strip(kFake, 96);
  strip.AddButton(Button(1, 50));
  auto hidden = Button(2, 50);
  hidden.visible = false;
  strip.AddButton(hidden);
  strip.AddButton(Button(3, 50));
  strip.Layout({0, 0, 400, 40});
  EXPECT_EQ(strip.buttons[0].rect, (Rect{8, 8, 192, 32}));
  EXPECT_EQ(strip.buttons[2].rect, (Rect{200, 8, 384, 32}));
}

// The first button added is the lowest. Each is 23 high with a gap of 8 above it, so the second
// ends at 169 - 8 = 161, and both take the full width between the margins.
TEST(ButtonStripLayout, VerticalStacksUpwardFromTheBottom) {
  ButtonStripRenderer strip(kFake, 96);
  strip.orientation = 1;
  strip.AddButton(Button(1, 50));
  strip.AddButton(Button(2, 50));
  strip.Layout({0, 0, 120, 200});
  EXPECT_EQ(strip.buttons[0].rect, (Rect{8, 169, 112, 192}));  // top = 192 + 16 - 39
  EXPECT_EQ(strip.buttons[1].rect, (Rect{8, 138, 112, 161}));
}

// The padding depends on the kind, and some kinds ignore the label: a drop-down with a boxWidth of
// 90 stays 90 wide, and a slider with no width set takes 80. An arrow tag adds 12 for each pointed
// end.
TEST(ButtonStripLayout, MeasuredWidthsByKind) {
  ButtonStripRenderer strip(kFake, 96);
  strip.alignment = kStripRight;
  struct Case {
    StripButtonSpec spec;
    int expected;
  };
  auto spec = [](int kind, int labelWidth) { return MakeStripButtonSpec(1, Label(labelWidth), 0, 0, 0, kind); };
  auto tag = spec(kStripArrowTag, 20);
  tag.pointedLeft = tag.pointedRight = true;
  auto choice = spec(kStripChoice, 0);
  choice.choiceItems = {{u"short", 0}, {Label(30), 0}};
  auto slider = spec(kStripSlider, 0);
  auto box = spec(kStripDropDown, 10);
  box.boxWidth = 90;
  const Case cases[] = {
      {spec(kStripFlat, 20), 28},     {spec(kStripCheck, 20), 20 + 15 + 4}, {spec(kStripMenu, 20), 68},
      {tag, 20 + 2 + 12 + 12},        {spec(kStripColorStepper, 0), 24 + 32}, {choice, 50 + 32},
      {spec(kStripClose, 0), 12},     {spec(kStripCompact, 20), 38},        {slider, 80},
      {box, 90},                      {spec(kStripTitle, 20), 28},
  };
  // The 24 is the height a button gets in a 40-px strip, as in the layouts above.
  for (const auto& c : cases) EXPECT_EQ(strip.MeasuredWidth(c.spec, 24), c.expected) << "kind " << c.spec.kind;
}

// The answer is the button's 100 plus a margin of 8 at each end. Measuring must leave the
// rectangles and contentLeft of the last layout alone, since painting and clicks depend on them. A
// vertical strip has no such width and answers 0.
TEST(ButtonStripLayout, MeasureWidthRestoresTheLayout) {
  ButtonStripRenderer strip(kFake, 96);
  strip.alignment = kStripRight;
  strip.AddButton(Button(1, 100));
  strip.Layout({0, 0, 300, 40});
  const Rect before = strip.buttons[0].rect;
  EXPECT_EQ(strip.MeasureWidth(40), 116);
  EXPECT_EQ(strip.buttons[0].rect, before);
  EXPECT_EQ(strip.contentLeft, 192);
  strip.orientation = 1;
  EXPECT_EQ(strip.MeasureWidth(40), 0);
}

// Each case goes one step further: first the gaps shrink, then flat texts are cut, then flat texts
// go and ordinary buttons lose 16 each. In the second case 25 + 19 + 100 leaves 6 px of the 150
// for gaps. In the third the two buttons still add up to 168 in a strip of 100, so squeezing has a
// limit and does not promise a fit.
TEST(ButtonStripSqueeze, StepsInTheirOrder) {
  struct Case {
    const char* name;
    int width;
    std::vector<StripButtonSpec> buttons;
    std::vector<int> expected;
  };
  // This kind pads its label by 8, hence the subtraction. The suffix replaces the label's tail
  // instead of being appended, which keeps the number of characters unchanged.
  auto flat = [](int width, const std::u16string& suffix = {}) {
    auto s = MakeStripButtonSpec(1, Label(width - 8), 0, 0, 0, kStripFlatMedium);
    s.label.replace(s.label.size() - suffix.size(), suffix.size(), suffix);  // ends with the suffix
    s.suffix = suffix;
    return s;
  };
  // With a short label to fall back on, the tag may shrink to 16. In the last case the flat text
  // then gets what is left of the 110 after the tag and the gaps, which is 90.
  auto tag = MakeStripButtonSpec(3, Label(98), 0, 0, 0, kStripArrowTag);
  tag.shortLabel = u"S";
  const Case cases[] = {
      {"gap narrows first", 206, {Button(1, 100), Button(2, 100)}, {100, 100}},
      {"flat texts cut in proportion", 150, {flat(100), flat(50), Button(2, 100)}, {25, 19, 100}},
      {"flat text without suffix goes, buttons lose 16", 100, {flat(100), Button(2, 100), Button(3, 100)},
       {0, 84, 84}},
      {"short tag drops to its floor, suffix text takes spare back", 110, {flat(200, u"(12)"), tag}, {90, 16}},
  };
  for (const auto& c : cases) {
    ButtonStripRenderer strip(kFake, 96);
    strip.alignment = kStripRight;
    for (const auto& b : c.buttons) strip.AddButton(b);
    strip.Layout({0, 0, c.width, 40});
    EXPECT_TRUE(strip.squeezed) << c.name;
    EXPECT_EQ(Widths(strip), c.expected) << c.name;
  }
}

// A left strip too wide for one line goes on in a second line where its
// rect holds two, a check button keeping its compact button beside it; one
// line high, it squeezes as before.
TEST(ButtonStripWrap, GoesOnInASecondLineInsteadOfCutting) {
  ButtonStripRenderer strip(kFake, 96);
  strip.alignment = kStripLeft;
  strip.wrapLineHeight = 40;
  strip.AddButton(Button(1, 100));
  strip.AddButton(Button(2, 100, kStripFlat));
  strip.AddButton(Button(3, 60, kStripCheck));
  strip.AddButton(Button(4, 40, kStripCompact));
  std::vector<int> w;
  // The widths are measured here because the number given to Button holds for the normal kind
  // only. They come to 100, 76, 47 and 26, which makes the strip 268 wide, while a single line
  // with its gaps would need 281 before any right margin.
  for (const StripButton& b : strip.buttons) w.push_back(strip.MeasuredWidth(b.spec, 24));
  // Everything but the compact button fits the first line: it goes down
  // with the check button before it.
  const int width = 8 + w[0] + 8 + w[1] + 8 + w[2] + 8 + w[3] / 2;
  strip.Layout({0, 0, width, 80});
  EXPECT_FALSE(strip.squeezed);
  EXPECT_EQ(strip.buttons[0].rect, (Rect{8, 8, 8 + w[0], 32}));
  EXPECT_EQ(strip.buttons[1].rect, (Rect{16 + w[0], 8, 16 + w[0] + w[1], 32}));
  // The second line starts again at the left margin, one wrapLineHeight lower: 8 + 40 = 48.
  EXPECT_EQ(strip.buttons[2].rect, (Rect{8, 48, 8 + w[2], 72}));
  EXPECT_EQ(strip.buttons[3].rect, (Rect{16 + w[2], 48, 16 + w[2] + w[3], 72}));

  strip.Layout({0, 0, width, 40});  // one line high: squeezed as before
  EXPECT_TRUE(strip.squeezed);
  EXPECT_EQ(strip.buttons[2].rect.top, 8);
}

TEST(ButtonStripSqueeze, NarrowedGapPlacesFromTheRight) {
  ButtonStripRenderer strip(kFake, 96);
  strip.alignment = kStripRight;
  strip.AddButton(Button(1, 100));
  strip.AddButton(Button(2, 100));
  // The buttons take 200 of the 206 px. The remaining 6 become a gap of 3 between them and a
  // margin of 3 at the right, with nothing left over for the left side.
  strip.Layout({0, 0, 206, 40});
  EXPECT_EQ(strip.buttons[1].rect.left, 103);
  EXPECT_EQ(strip.buttons[1].rect.right, 203);
  EXPECT_EQ(strip.buttons[0].rect.left, 0);
  EXPECT_EQ(strip.contentLeft, 0);
}

// The label is kept if its width plus the padding of 16 fits: 6 x 7 + 16 = 58 just does. Otherwise
// the first character is tried, needing 23, which fits in 30 but not in 20. The emoji is two
// UTF-16 units, so it needs 14 + 16 = 30 and must not be cut in half.
TEST(ButtonStripLabels, ShortenToTheFirstCharacterOrNothing) {
  const auto width = [](std::u16string_view text) { return static_cast<int>(text.size()) * 7; };
  EXPECT_EQ(ShortenStripLabel(u"Cancel", 58, 16, width), u"Cancel");
  EXPECT_EQ(ShortenStripLabel(u"Cancel", 30, 16, width), u"C");
  EXPECT_EQ(ShortenStripLabel(u"Cancel", 20, 16, width), u"");
  EXPECT_EQ(ShortenStripLabel(u"\U0001F600abc", 30, 16, width), u"\U0001F600");  // a whole surrogate pair
}

// The angle follows from the time since the start, not from the number of calls, so uneven timer
// ticks do not change the speed.
TEST(ButtonStripSpinner, TurnsHalfACirclePerSecond) {
  ButtonStripRenderer strip(kFake, 96);
  // Without a busy button nothing turns and the tick of 5 is not taken as the start; the first
  // tick with one, 1000, is, which is why the angle there is 0.
  EXPECT_FALSE(strip.AdvanceSpinner(5));
  strip.AddButton(Button(1, 100, kStripBusy));
  ASSERT_TRUE(strip.AdvanceSpinner(1000));
  EXPECT_FLOAT_EQ(strip.spinnerAngle, 0.0f);
  strip.AdvanceSpinner(1500);
  EXPECT_FLOAT_EQ(strip.spinnerAngle, 90.0f);
  // After 2500 ms the spinner has turned 450 degrees, which is reduced to 90.
  strip.AdvanceSpinner(3500);
  EXPECT_FLOAT_EQ(strip.spinnerAngle, 90.0f);
  // From 0xFFFFFF00 to 0xF4 is 256 + 244 = 500 ms when the ticks are subtracted as unsigned 32-bit
  // numbers, so a wrap causes no jump.
  strip.spinnerStartTick = 0xFFFFFF00u;
  strip.AdvanceSpinner(0xF4u);  // the tick count wrapped
  EXPECT_FLOAT_EQ(strip.spinnerAngle, 90.0f);
}

TEST(ButtonStripStyle, ApplyStyleRecoloursKindsZeroToFive) {
  ButtonStripRenderer strip(kFake, 96);
  for (int kind : {kStripNormal, kStripPrimary, kStripSecondary, kStripFlat, kStripCheck, kStripIcon}) {
    // Adding 1 keeps the id of kind 0 away from 0, which marks a passive button.
    strip.AddButton(Button(kind + 1, 50, kind));
  }
  ButtonStripStyle style;
  MakeButtonStripStyle(style, GetThemePalette(kThemeDarkSteel), kThemeDarkSteel);
  strip.ApplyStyle(style);
  EXPECT_EQ(strip.background, 0x23201Fu);
  EXPECT_EQ(strip.buttons[0].spec.fill, 0x914048u);
  EXPECT_EQ(strip.buttons[1].spec.border, 0x996143u);
  EXPECT_EQ(strip.buttons[2].spec.text, 0xF1F1F6u);
  EXPECT_EQ(strip.buttons[3].spec.fill, 0x332E2Cu);
  EXPECT_EQ(strip.buttons[4].spec.text, 0xFAF7F5u);
  EXPECT_EQ(strip.buttons[5].spec.fill, 0xF0F0F0u);  // icons keep their own colours
  // The result tells whether anything changed: the same text again, or an id that no button has,
  // gives false.
  EXPECT_TRUE(strip.SetButtonText(1, u"Run"));
  EXPECT_FALSE(strip.SetButtonText(1, u"Run"));
  EXPECT_FALSE(strip.SetButtonText(77, u"Run"));
}

// Window behaviour: a strip 300 x 40 in a shown frame, painted once so its
// buttons have their rectangles.
class StripWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    // The frame is the parent and destroys the strip with itself, as wxWidgets windows do, so the
    // fixture never deletes it.
    strip = new ButtonRendererWnd(test.frame, wxID_ANY, kFake);
    strip->SetSize(0, 0, 300, 40);
    strip->SetClickHandler([this](int id) { clicks.push_back(id); });
    strip->SetHoverHandler([this](int id) { hovers.push_back(id); });
    // The dragging flag separates the running values of a slider from the final one sent on
    // release.
    strip->SetValueHandler([this](int id, int value, bool dragging) { values.push_back({id, value, dragging}); });
  }
  void Paint() { ASSERT_TRUE(uitest::PaintNow(strip)); }
  // Press and release are sent separately so that a test can move the mouse, or leave the button,
  // in between.
  void Press(int x, int y) { uitest::SendMouse(strip, wxEVT_LEFT_DOWN, x, y); }
  void Release(int x, int y) { uitest::SendMouse(strip, wxEVT_LEFT_UP, x, y); }

  struct Value {
    int id, value;
    bool dragging;
    bool operator==(const Value&) const = default;
  };
  uitest::TestFrame test;
  ButtonRendererWnd* strip = nullptr;
  std::vector<int> clicks, hovers;
  std::vector<Value> values;
};

TEST_F(StripWindow, ClicksInsideTheContentOnly) {
  strip->renderer.alignment = kStripRight;
  strip->AddButton(Button(1, 100));
  strip->AddButton(Button(2, 120));
  Paint();
  // The content starts at 300 - 8 - 120 - 8 - 100 = 64, so 30 lies in the empty part of the strip,
  // while 100 and 200 fall on the two buttons.
  uitest::Click(strip, 30, 20);  // left of the content
  uitest::Click(strip, 100, 20);
  uitest::Click(strip, 200, 20);
  EXPECT_EQ(clicks, (std::vector<int>{1, 2}));
}

TEST_F(StripWindow, HoverFollowsTheMouseAndLeaves) {
  strip->renderer.alignment = kStripLeft;
  strip->AddButton(Button(1, 100));
  auto disabled = Button(2, 60);
  disabled.enabled = false;
  strip->AddButton(disabled);
  strip->AddButton(Button(0, 60));  // passive
  Paint();
  uitest::SendMouse(strip, wxEVT_MOTION, 50, 20);
  EXPECT_TRUE(strip->renderer.buttons[0].hover);
  // The disabled button spans 116 to 176 and the passive one 184 to 244, so both moves land on a
  // button that must not light up.
  uitest::SendMouse(strip, wxEVT_MOTION, 140, 20);
  uitest::SendMouse(strip, wxEVT_MOTION, 200, 20);
  EXPECT_FALSE(strip->renderer.buttons[1].hover);
  EXPECT_FALSE(strip->renderer.buttons[2].hover);
  uitest::SendMouse(strip, wxEVT_MOTION, 50, 20);
  uitest::SendMouse(strip, wxEVT_LEAVE_WINDOW, 400, 20);
  EXPECT_FALSE(strip->renderer.buttons[0].hover);
  // The handler is called only when the hovered id changes. Entering the disabled button reports
  // 0, and moving on to the passive one reports nothing more.
  EXPECT_EQ(hovers, (std::vector<int>{1, 0, 1, 0}));
  uitest::Click(strip, 140, 20);
  uitest::Click(strip, 200, 20);
  EXPECT_TRUE(clicks.empty());
}

TEST_F(StripWindow, ReleaseOverAnotherButtonCallsNothing) {
  strip->renderer.alignment = kStripLeft;
  strip->AddButton(Button(1, 100));
  strip->AddButton(Button(2, 100));
  Paint();
  // A click needs press and release on the same button. Releasing at 150, over the second one,
  // clears the pressed state of the first without calling the handler for either.
  Press(50, 20);
  EXPECT_TRUE(strip->renderer.buttons[0].pressed);
  Release(150, 20);
  EXPECT_FALSE(strip->renderer.buttons[0].pressed);
  EXPECT_TRUE(clicks.empty());
}

TEST_F(StripWindow, StepperWrapsAndChoiceStopsAtItsEnds) {
  strip->renderer.alignment = kStripLeft;
  auto stepper = MakeStripButtonSpec(5, u"", 0xFFFFFF, 0, 0x808080, kStripColorStepper);
  stepper.colorItems = {{0x0000FF, 501}, {0x00FF00, 0}, {0xFF0000, 503}};
  // Starting at the last colour makes the first step to the right wrap around to 0, and the step
  // back wrap to 2.
  stepper.colorIndex = 2;
  strip->AddButton(stepper);
  Paint();
  ASSERT_EQ(strip->renderer.buttons[0].rect, (Rect{8, 8, 64, 32}));
  uitest::Click(strip, 55, 20);  // right part
  EXPECT_EQ(strip->renderer.buttons[0].spec.colorIndex, 0);
  uitest::Click(strip, 15, 20);  // left part
  EXPECT_EQ(strip->renderer.buttons[0].spec.colorIndex, 2);
  uitest::Click(strip, 36, 20);  // middle
  // The stepper reports the number stored with the colour it arrives at, not its own id of 5, and
  // a click on the middle does nothing.
  EXPECT_EQ(clicks, (std::vector<int>{501, 503}));

  clicks.clear();
  auto choice = MakeStripButtonSpec(6, u"", 0xFFFFFF, 0, 0x808080, kStripChoice);
  choice.choiceItems = {{u"one", 0}, {u"two", 0}, {u"three", 0}};
  strip->ClearButtons();
  strip->AddButton(choice);
  Paint();
  const Rect r = strip->renderer.buttons[0].rect;
  // The choice starts at its first item and does not wrap, so a step to the left changes nothing
  // and reports nothing. A real step reports the button's own id.
  uitest::Click(strip, r.left + 6, 20);
  EXPECT_TRUE(clicks.empty());
  uitest::Click(strip, r.right - 6, 20);
  EXPECT_EQ(clicks, (std::vector<int>{6}));
  EXPECT_EQ(strip->GetChoiceIndex(6), 1);
  // An index past the end is brought back to the last item. Setting 7 therefore moves the choice
  // from 1 to 2 and counts as a change, while the later 9 lands on 2 again and gives false.
  EXPECT_TRUE(strip->SetChoiceIndex(6, 7));
  EXPECT_EQ(strip->GetChoiceIndex(6), 2);
  EXPECT_FALSE(strip->SetChoiceIndex(6, 9));
  EXPECT_FALSE(strip->SetChoiceIndex(99, 0));
}

TEST_F(StripWindow, CheckToggleGroupAndSlider) {
  strip->renderer.alignment = kStripLeft;
  auto slider = MakeStripButtonSpec(8, u"", 0x808080, 0, 0, kStripSlider);
  slider.sliderWidth = 100;
  strip->AddButton(Button(1, 40, kStripCheck));
  strip->AddButton(Button(2, 60, kStripGroup));
  strip->AddButton(Button(3, 40));
  strip->AddButton(Button(4, 40, kStripFlat));
  strip->AddButton(slider);
  strip->SetSize(0, 0, 500, 40);
  Paint();
  const auto& b = strip->renderer.buttons;
  uitest::Click(strip, b[0].rect.left + 5, 20);
  EXPECT_TRUE(b[0].spec.checked);
  uitest::Click(strip, b[1].rect.left + 5, 20);
  // A click on the group button hides what follows it, up to the next flat text, which stays
  // visible.
  EXPECT_FALSE(b[2].spec.visible);
  EXPECT_TRUE(b[3].spec.visible);  // a flat text closes the group
  EXPECT_EQ(clicks, (std::vector<int>{1, 2}));

  // Hiding a button moves those after it, so the strip is painted again before the slider's
  // rectangle is read.
  Paint();
  const Rect s = strip->renderer.buttons[4].rect;
  // The slider is 100 px wide, so an offset in pixels is also its value. The release 40 px past
  // its right end is held at 100, and the slider reports through the value handler without adding
  // a click.
  Press(s.left + 25, 20);
  uitest::SendMouse(strip, wxEVT_MOTION, s.left + 50, 20);
  Release(s.right + 40, 20);
  EXPECT_EQ(values, (std::vector<Value>{{8, 25, true}, {8, 50, true}, {8, 100, false}}));
  EXPECT_EQ(clicks.size(), 2u);
}

// These setters return true only for a real change, so a caller can skip repainting when nothing
// is different.
TEST_F(StripWindow, ByIdOperationsReportChanges) {
  strip->AddButton(Button(1, 60));
  EXPECT_TRUE(strip->EnableButton(1, false));
  EXPECT_FALSE(strip->EnableButton(1, false));
  EXPECT_FALSE(strip->EnableButton(9, true));
  EXPECT_TRUE(strip->SetButtonFill(1, 0x123456));
  EXPECT_FALSE(strip->SetButtonFill(1, 0x123456));
  EXPECT_TRUE(strip->SetButtonMarks(1, true, false));
  EXPECT_FALSE(strip->SetButtonMarks(1, true, false));
  wxRect rect;
  EXPECT_FALSE(strip->GetButtonScreenRect(9, rect));
  Paint();
  ASSERT_TRUE(strip->GetButtonScreenRect(1, rect));
  // The rectangle is in screen coordinates; the first button sits at the margins, 8 px in from the
  // strip's left and top.
  EXPECT_EQ(rect.GetPosition(), strip->ClientToScreen(wxPoint(8, 8)));
}

namespace {

// The strip painted into an RGB picture of its own size.
struct PaintedStrip {
  // The picture owns this surface until its destructor runs, and pixels may be read only during
  // that time.
  cairo_surface_t* surface;
  explicit PaintedStrip(ButtonStripRenderer& strip, Rect r) {
    surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, r.Width(), r.Height());
    cairo_t* cr = cairo_create(surface);
    strip.Paint(cr, r);
    cairo_destroy(cr);
    // Cairo requires a flush before the pixel memory is read directly.
    cairo_surface_flush(surface);
  }
  ~PaintedStrip() { cairo_surface_destroy(surface); }
  ColorRef At(int x, int y) const {
    // The stride counts bytes, so the row is found on the byte pointer before it is read as 32-bit
    // pixels. Cairo keeps red in bits 16 to 23, while a ColorRef has it in the lowest byte, hence
    // the repacking.
    const auto* row = cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface);
    const std::uint32_t p = reinterpret_cast<const std::uint32_t*>(row)[x];
    return MakeColor((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
  }
};

}  // namespace

TEST(ButtonStripAtDpi, StepperCloseAndCompactScaleTheirPixelSizes) {
  // At 192 dpi every size of these kinds doubles.
  ButtonStripRenderer stepper(kFake, 192);
  stepper.alignment = kStripLeft;
  auto spec = MakeStripButtonSpec(5, u"", 0xFFFFFF, 0, 0x808080, kStripColorStepper);
  spec.colorItems = {{0x0000FF, 0}, {0x00FF00, 0}};
  stepper.AddButton(spec);
  stepper.Layout({0, 0, 400, 100});
  const Rect r = stepper.buttons[0].rect;
  const int middle = (r.top + r.bottom) / 2;
  // The arrow parts are 48 high, centred: 20 px above the middle is inside.
  EXPECT_EQ(stepper.PartAt(stepper.buttons[0], {r.left + 8, middle - 20}), -1);
  EXPECT_EQ(stepper.PartAt(stepper.buttons[0], {r.right - 8, middle + 20}), 1);
  // The parts reach 24 px from the middle, so 26 px above it belongs to neither arrow and gives 0.
  EXPECT_EQ(stepper.PartAt(stepper.buttons[0], {r.left + 8, middle - 26}), 0);

  ButtonStripRenderer close(kFake, 192);
  close.AddButton(MakeStripButtonSpec(9, u"", 0, 0x000000, 0, kStripClose));
  close.background = 0xFFFFFF;
  close.Layout({0, 0, 200, 80});
  const Rect c = close.buttons[0].rect;
  // The sample points below need a cross large enough to keep its corner and centre apart.
  ASSERT_GE(c.Width(), 20);
  const PaintedStrip closePicture(close, {0, 0, 200, 80});
  // The cross is inset by 6 and drawn with a 4 px pen.
  EXPECT_EQ(closePicture.At(c.left + 3, c.top + 3), 0xFFFFFFu);
  // At 96 dpi the inset would be 3, so a cross left unscaled would cover the corner sampled above.
  EXPECT_EQ(closePicture.At(c.left + c.Width() / 2, c.top + c.Height() / 2 + 1), 0x000000u);

  ButtonStripRenderer compact(kFake, 192);
  compact.alignment = kStripLeft;
  // A dark red that its white label reads on as it is.
  compact.AddButton(MakeStripButtonSpec(3, u"Go", 0x0000A0, 0xFFFFFF, 0x0000A0, kStripCompact));
  compact.background = 0xFFFFFF;
  compact.Layout({0, 0, 300, 80});
  const Rect b = compact.buttons[0].rect;
  const PaintedStrip compactPicture(compact, {0, 0, 300, 80});
  // The right edge is pulled in by 8: the last 6 columns stay background.
  EXPECT_EQ(compactPicture.At(b.right - 6, (b.top + b.bottom) / 2), 0xFFFFFFu);
  // This point is 6 px inside the pulled-in edge, so it shows the fill.
  EXPECT_EQ(compactPicture.At(b.right - 14, (b.top + b.bottom) / 2), 0x0000A0u);
}

TEST(ButtonStripSpinner, TurnsBesideTheLabelNotOverIt) {
  ButtonStripRenderer strip(kFake, 96);
  strip.alignment = kStripLeft;
  strip.background = 0xFFFFFF;
  strip.AddButton(MakeStripButtonSpec(1, Label(60), 0xFFFFFF, 0x000000, 0x808080, kStripBusy));
  strip.Layout({0, 0, 300, 40});
  const Rect r = strip.buttons[0].rect;
  // Width for the label, the padding and a spinner as high as the button.
  EXPECT_EQ(r.Width(), 60 + 32 + r.Height() - 2);
  const PaintedStrip picture(strip, {0, 0, 300, 40});
  const int middle = (r.top + r.bottom) / 2;
  // The spinner is a square of the button's height less 4, starting 6 px from the left edge: with
  // a height of 24 it is 20 wide and its centre is 16 px in.
  const int s = r.Height() - 4;
  // The spinner's centre square is at the left end, where no text is.
  EXPECT_EQ(picture.At(r.left + 6 + s / 2, middle), 0x000000u);
  // The label (the fake measurer draws real glyphs of its own size) keeps the
  // part right of the spinner: the spinner never reaches it.
  for (int x = r.left + 6 + s + 1; x < r.left + 6 + s + 4; ++x) EXPECT_EQ(picture.At(x, middle), 0xFFFFFFu) << x;
}

TEST(ButtonStripRoundedBox, BorderIsOneAndAHalfPixelsWide) {
  ButtonStripRenderer strip(kFake, 96);
  strip.alignment = kStripLeft;
  strip.background = 0xFFFFFF;
  strip.AddButton(MakeStripButtonSpec(1, Label(60), 0xFFFFFF, 0x000000, 0x000000, kStripNormal));
  strip.Layout({0, 0, 300, 40});
  const Rect r = strip.buttons[0].rect;
  const PaintedStrip picture(strip, {0, 0, 300, 40});
  const int middle = (r.top + r.bottom) / 2;
  // A 2-pixel pen centred half a pixel inside the edge: the first column is
  // border, the second half covered, the third fill.
  EXPECT_EQ(picture.At(r.left, middle), 0x000000u);
  // Black over white blends to grey, so one channel is enough. The range around 0x80 leaves room
  // for rounding in the antialiasing.
  const uint32_t half = picture.At(r.left + 1, middle) & 0xFF;
  EXPECT_GE(half, 0x60u);
  EXPECT_LE(half, 0xA0u);
  EXPECT_EQ(picture.At(r.left + 2, middle), 0xFFFFFFu);
  // The right edge is exclusive: the last border column is right - 1, and the half pixel of the
  // pen that would fall beyond it must not show.
  EXPECT_EQ(picture.At(r.right - 1, middle), 0x000000u);
  EXPECT_EQ(picture.At(r.right, middle), 0xFFFFFFu);  // nothing outside the button
}
