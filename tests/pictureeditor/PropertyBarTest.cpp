// The property bar's visibility matrix, its ranges and values, and the
// style edits it makes: one undo step per slider drag, fill opacity 50 as
// alpha 127.
#include "pictureeditor/PropertyBar.h"

#include <gtest/gtest.h>

#include "drawing/DrawingTextServices.h"

namespace {

using namespace pictureeditor;
using pathlib::ShapeKind;

// Builds a bare shape without a controller. The radius is in the same units as the points, not a
// percentage, so tests can compare it with the sides.
pathlib::ShapeObject Shape(ShapeKind kind, pathlib::Point p0, pathlib::Point p1, double radius = 0) {
  pathlib::ShapeObject s;
  s.shapeKind = kind;
  s.p0 = p0;
  s.p1 = p1;
  s.cornerRadius = radius;
  return s;
}

// Runs one refresh on a fresh set of controls and returns the ids left visible. Starting again
// from the initial set each time keeps one case from leaving state behind for the next, and the
// returned order matters because the tests compare whole vectors.
std::vector<uint32_t> Shown(CanvasController& c, PropertyBarInput in) {
  auto controls = InitialPropertyControls();
  RefreshPropertyControls(controls, in, c);
  return VisibleControls(controls);
}

// The common starting input: a bound document with a loaded picture. Each test copies it and
// changes only the fields it is about, so a different result can be traced to those fields.
PropertyBarInput OnPicture(HostTool tool) {
  PropertyBarInput in;
  in.tool = tool;
  in.hasPicture = true;
  in.blockLoaded = true;
  in.documentBound = true;
  return in;
}

TEST(PropertyBar, VisibilityMatrix) {
  CanvasController empty;
  EXPECT_EQ(Shown(empty, OnPicture(HostTool::Select)), std::vector<uint32_t>{});
  // Nothing is selected in this controller, so these controls come from the drawing tool alone.
  // Line and Freehand below get the width but not the fill.
  EXPECT_EQ(Shown(empty, OnPicture(HostTool::Rectangle)), (std::vector<uint32_t>{kPropLineWidth, kPropFill}));
  EXPECT_EQ(Shown(empty, OnPicture(HostTool::Line)), (std::vector<uint32_t>{kPropLineWidth}));
  EXPECT_EQ(Shown(empty, OnPicture(HostTool::Freehand)), (std::vector<uint32_t>{kPropLineWidth}));
  PropertyBarInput noPicture = OnPicture(HostTool::Rectangle);
  noPicture.hasPicture = false;
  EXPECT_EQ(Shown(empty, noPicture), std::vector<uint32_t>{});

  // A rectangle and a text box under Select: width, fill, the five text
  // controls and the six arrange controls; no roundness.
  CanvasController c;
  // The rectangle and the text box each bring their own controls, so the mixed selection has to
  // show the union of both, except for roundness.
  const uint32_t rect = c.CreateShape(Shape(ShapeKind::Rectangle, {0, 0}, {100, 40}));
  const uint32_t text = c.CreateTextBox(U"Hello", 10, 100, 24, 200, 0);
  c.SelectIds({rect, text}, false);
  EXPECT_EQ(Shown(c, OnPicture(HostTool::Select)),
            (std::vector<uint32_t>{kPropLineWidth, kPropFill, kPropTextSize, kPropLineSpacing, kPropBold, kPropItalic,
                                   kPropFont, kPropFront, kPropBack, kPropForward, kPropBackward, kPropGroup,
                                   kPropUngroup}));
  // One rectangle alone adds the roundness slider.
  c.SelectOnly(rect);
  EXPECT_EQ(Shown(c, OnPicture(HostTool::Select)),
            (std::vector<uint32_t>{kPropLineWidth, kPropFill, kPropRound, kPropFront, kPropBack, kPropForward,
                                   kPropBackward, kPropGroup, kPropUngroup}));

  // The e-ink tool shows its four controls and nothing else.
  PropertyBarInput eink = OnPicture(HostTool::Select);
  // The rectangle is still selected in this controller. The result therefore shows that the e-ink
  // tool overrides the selection's controls instead of adding to them.
  eink.einkTool = true;
  EXPECT_EQ(Shown(c, eink), (std::vector<uint32_t>{kPropEInkBook, kPropEInkMode, kPropEInkStrength, kPropEInkInvert}));
  // Without a loaded block only the book's own switch remains; the three controls that act on the
  // picture go away.
  eink.blockLoaded = false;
  EXPECT_EQ(Shown(c, eink), (std::vector<uint32_t>{kPropEInkBook}));

  // While an AI drawing's preview is shown the same controls show, disabled.
  PropertyBarInput preview = OnPicture(HostTool::Select);
  preview.aiPreview = true;
  auto controls = InitialPropertyControls();
  RefreshPropertyControls(controls, preview, c);
  EXPECT_EQ(VisibleControls(controls), Shown(c, OnPicture(HostTool::Select)));
  // Goes through the hidden controls as well as the visible ones, so a control left enabled while
  // hidden fails too.
  for (const PropertyControlState& control : controls) EXPECT_FALSE(control.enabled) << control.id;
}

TEST(PropertyBar, RangesValuesAndLabels) {
  CanvasController c;
  // The largest useful radius of a 100 by 40 rectangle is half its shorter side, 20. Radius 10 is
  // half of that and reads 50; radius 30 is beyond it and is held at 100.
  const uint32_t half = c.CreateShape(Shape(ShapeKind::Rectangle, {0, 0}, {100, 40}, 10));
  const uint32_t full = c.CreateShape(Shape(ShapeKind::Rectangle, {0, 0}, {100, 40}, 30));
  auto controls = InitialPropertyControls();
  PropertyBarInput in = OnPicture(HostTool::Select);
  in.pictureScale = 2.5;  // a picture 1000 px wide
  for (auto [id, round] : {std::pair{half, 50}, std::pair{full, 100}}) {
    c.SelectOnly(id);
    RefreshPropertyControls(controls, in, c);
    // The slider must show a percentage, not the stored radius. The width maximum below is the
    // same in both passes, since roundness has no part in it.
    EXPECT_EQ(FindControl(controls, kPropRound)->value, round);
    EXPECT_EQ(FindControl(controls, kPropLineWidth)->maximum, 60);
  }
  // The book's 3 grey levels read "Bands "; forcing 16 levels "Contrast ".
  PropertyBarInput eink = OnPicture(HostTool::Select);
  eink.einkTool = true;
  eink.bookEInk = true;
  eink.bookEInkType = 3;
  RefreshPropertyControls(controls, eink, c);
  EXPECT_EQ(FindControl(controls, kPropEInkStrength)->label, u"Bands ");
  EXPECT_EQ(FindControl(controls, kPropEInkBook)->label, u"E-ink: ON");
  // The picture's own settings now win although the book's e-ink switch and type are still set:
  // the same slider changes its label from "Bands " to "Contrast " and takes the value 70.
  eink.pictureEInk = {2, 70, true};
  RefreshPropertyControls(controls, eink, c);
  EXPECT_EQ(FindControl(controls, kPropEInkStrength)->label, u"Contrast ");
  EXPECT_EQ(FindControl(controls, kPropEInkStrength)->value, 70);
  EXPECT_EQ(FindControl(controls, kPropEInkMode)->label, u"Force 16 grey levels");
  EXPECT_EQ(FindControl(controls, kPropEInkInvert)->label, u"Inverted");
}

TEST(PropertyBar, OneUndoStepPerSliderDragAndOpacityFiftyIsAlpha127) {
  CanvasController c;
  const uint32_t rect = c.CreateShape(Shape(ShapeKind::Rectangle, {0, 0}, {100, 40}));
  c.SelectOnly(rect);
  // Counted after the shape is made and selected, so the creation step is not mistaken for a
  // styling step below.
  const size_t steps = c.history.undo.size();
  SelectionStyler styler(c);
  // Each preview changes the live drawing but must leave the undo list alone; otherwise one drag
  // would fill it with a step for every slider position.
  for (int value : {3, 6, 9}) EXPECT_TRUE(styler.PreviewStyle(OutlineWidthEdit(value)));
  EXPECT_EQ(c.history.undo.size(), steps);
  // The final value is recorded against the state from before the first preview, not against the
  // last previewed one. That is why the last undo in this test returns to width 2 and not to 3 or
  // 6.
  EXPECT_TRUE(styler.ApplyStyle(OutlineWidthEdit(9)));
  EXPECT_EQ(c.history.undo.size(), steps + 1);
  EXPECT_EQ(FirstSelectedStyle(c)->width, 9);

  // A second drag after an applied one starts its own preview, so it adds exactly one more step
  // rather than joining the width step.
  for (int value : {20, 50}) styler.PreviewStyle(FillOpacityEdit(value));
  styler.ApplyStyle(FillOpacityEdit(50));
  EXPECT_EQ(c.history.undo.size(), steps + 2);
  // 50 percent of 255 is 127.5, and the fraction is dropped.
  EXPECT_EQ(pathlib::ColorAlpha(FirstSelectedStyle(c)->fill.colors[0]), 127);

  // A drag given up restores the drawing and records nothing.
  styler.PreviewStyle(OutlineWidthEdit(20));
  styler.CancelPreview();
  // Cancelling goes back to the last applied width, 9, and not to the width 2 the shape was
  // created with.
  EXPECT_EQ(FirstSelectedStyle(c)->width, 9);
  EXPECT_EQ(c.history.undo.size(), steps + 2);
  // Undo takes the opacity step back, then the width step.
  ASSERT_TRUE(c.Undo());
  EXPECT_NE(pathlib::ColorAlpha(FirstSelectedStyle(c)->fill.colors[0]), 127);
  ASSERT_TRUE(c.Undo());
  EXPECT_EQ(FirstSelectedStyle(c)->width, 2);
}

TEST(PropertyBar, LineSpacingPreviewsClampedAndRecordsNothing) {
  CanvasController c;
  // The box is added straight to the drawing, past the controller. The inserted text holds a line
  // break, which makes two paragraphs, so the checks can see that both are changed.
  const uint32_t box = c.drawing.AddTextBox(c.drawing.rootId, pathlib::InitTextBox());
  std::get<pathlib::TextBox>(c.drawing.GetNode(box).payload).text.InsertAtCaret(U"a\nb", {});
  c.SelectOnly(box);
  const size_t steps = c.history.undo.size();
  SelectionStyler styler(c);
  // Reads the spacing of each paragraph. A factor counts only in mode 2; a paragraph in another
  // mode is taken as 1.0, which is what the untouched box gives.
  auto factors = [&] {
    std::vector<double> out;
    for (const auto& p : std::get<pathlib::TextBox>(c.drawing.GetNode(box).payload).text.Paragraphs())
      out.push_back(p.style.line_spacing_mode == 2 ? p.style.line_spacing_factor : 1.0);
    return out;
  };
  // The percentage is divided by 100 and held between 0.2 and 4.0: 500 gives 5.0 and becomes 4.0,
  // 10 gives 0.1 and becomes 0.2. The last pair shows that previews do not build on each other,
  // since 150 gives 1.5 whatever came before.
  for (auto [percent, factor] : {std::pair{500, 4.0}, {10, 0.2}, {150, 1.5}}) {
    ASSERT_TRUE(styler.PreviewLineSpacing(percent));
    EXPECT_EQ(factors(), (std::vector<double>{factor, factor})) << percent;
  }
  styler.CancelPreview();
  EXPECT_EQ(factors(), (std::vector<double>{1.0, 1.0}));
  EXPECT_EQ(c.history.undo.size(), steps);
}

// The edit is a function applied here to a plain style, so no controller or selection is needed. A
// COLORREF carries no alpha, so the 99 already in the fill has to be kept from the old colour.
TEST(PropertyBar, PaletteColourSetsFillKeepingAlphaOrOutline) {
  pathlib::PathStyle style;
  style.fill.colors[0] = pathlib::MakeColor(1, 2, 3, 99);
  PaletteColourEdit(0x2828DC, true, true)(style);  // COLORREF red 220, green 40, blue 40
  EXPECT_TRUE(style.filled);
  EXPECT_EQ(style.fill.colors[0], pathlib::MakeColor(220, 40, 40, 99));
  PaletteColourEdit(0, false, false)(style);
  EXPECT_FALSE(style.stroked);
}

TEST(PropertyBar, TextStyleWhileEditingRestylesTheWholeBoxOrItsSelection) {
  textlib::CreateDrawingTextServices();
  CanvasController c;
  c.SetMode(CanvasMode::Text);
  const uint32_t id = c.CreateTextBox(U"Hello world", 10, 10, 20, 0, 0);
  ASSERT_NE(c.TextEditor(), nullptr);
  // Looks the node up again on every call. A reference held across previews and applied edits
  // could be left pointing at text that has since been replaced.
  auto text = [&]() -> textlib::RichText& { return std::get<pathlib::TextBox>(c.drawing.GetNode(id).payload).text; };
  // Gives one letter for each text element, so "Hello world" reads as eleven flags and a wrong
  // range is visible in the failure message.
  auto bold = [&] {
    std::string flags;
    for (const auto& e : text().elements) flags += e.style.bold ? 'B' : '-';
    return flags;
  };
  SelectionStyler styler(c);
  const TextStyleEdit makeBold = [](textlib::TextStyle& s) { s.bold = true; };

  // "world" selected: the preview and the final value change only it.
  text().anchor = 6;
  // Anchor 6 and focus 11 enclose elements 6 to 10, the five letters of "world"; the space at
  // index 5 stays plain.
  text().focus = 11;
  ASSERT_TRUE(styler.PreviewTextStyle(makeBold));
  EXPECT_EQ(bold(), "------BBBBB");
  size_t steps = c.history.undo.size();
  ASSERT_TRUE(styler.ApplyTextStyle(makeBold));
  EXPECT_EQ(bold(), "------BBBBB");
  EXPECT_EQ(c.history.undo.size(), steps + 1);

  // Only a caret: the whole text box, as one step, and what is typed next.
  text().SetCaret(3);
  const TextStyleEdit makeItalic = [](textlib::TextStyle& s) { s.italic = true; };
  steps = c.history.undo.size();
  ASSERT_TRUE(styler.ApplyTextStyle(makeItalic));
  EXPECT_EQ(c.history.undo.size(), steps + 1);
  for (const auto& e : text().elements) EXPECT_TRUE(e.style.italic);
  // The caret must still be at 3 after the box was restyled, so the new character becomes element
  // 3 and takes the italic style.
  ASSERT_TRUE(c.TypeCharacter(U'x'));
  EXPECT_TRUE(text().elements[3].style.italic);
}

}  // namespace
