// The picture editor restyling what annotates a picture, in the main window:
// a swatch on the "Talking" bubble fills it and its words stay readable on
// screen; a callout's chosen segment takes a colour and a width, one undo
// step each; a ten-word label typed in one go is one step; the Fill and
// Transparency tools with the palette and their bar (paint node colours,
// swatches that leave a transparency alone, a level that follows the slider, the
// Shape tool's paint with nothing selected, their hints); an AI drawing's
// preview that takes no edits and answers a click with its notice; a shape
// whose script fails on a handle; the print readout at the narrowest pane.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

#include "app/ui/CommandIds.h"
#include "document/PictureDrawings.h"
#include "drawing/AutoShapeRuntime.h"
#include "drawing/RichText.h"
#include "pictureeditor/PropertyBar.h"
#include "pictureeditor/ui/EditorStrips.h"
#include "platform/ImageCodec.h"
#include "platform/TextConvert.h"
#include "tests/app_ui/PictureEditorFixture.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WindowPictures.h"
#include "tests/support/EventLoopWaits.h"
#include "tests/support/WxTestSupport.h"
#include "ui/DpiScale.h"

namespace {

namespace fs = std::filesystem;
namespace pe = pictureeditor::ui;
using pathlib::Point;
using testsupport::Settle;

class PictureEditorRestyle : public testsupport::PictureEditorFlow {
 protected:
  void SetUp() override {
    autoshapes::InstallAutoShapes(QUILLFERN_SMARTSHAPES_DIR);
    w.Doc().SelectBlock(pictureId);
    Settle();
  }
  void TearDown() override { autoshapes::ShapesFolder().clear(); }

  pictureeditor::CanvasController& Controller() { return Pane().Canvas()->controller; }
  size_t Steps() { return w.Doc().UndoSteps().size(); }
  const pathlib::AutoShape& ShapeOf(uint32_t id) {
    return std::get<pathlib::AutoShape>(Controller().drawing.GetNode(id).payload);
  }
  // Places the Auto Shape of `file` with a click at `at`; its id.
  uint32_t Place(const char16_t* file, Point at) {
    w.home.settings->WriteString(u"ImageEditor", u"AutoShape", file);
    Pane().BindSettings(w.home.settings.get());
    Pane().SelectTool(pe::kPaneAutoShape);
    Mouse(wxEVT_LEFT_DOWN, at);
    Mouse(wxEVT_LEFT_UP, at);
    Settle();
    // A new shape is selected with its script handles.
    return Controller().AutoShapeEditor() ? Controller().primaryId : 0;
  }
  void ClickAt(Point at) {
    Mouse(wxEVT_LEFT_DOWN, at);
    Mouse(wxEVT_LEFT_UP, at);
    Settle();
  }
  // What the canvas shows, as written to the artifacts folder.
  platform::RasterImage CanvasOnScreen(const char* name) {
    const fs::path file = fs::path(QUILLFERN_ARTIFACTS_DIR) / "picture-editor" / name;
    EXPECT_TRUE(testsupport::WriteWindowPicture(*Pane().Canvas(), file));
    std::ifstream in(file, std::ios::binary);
    return platform::DecodeImage(std::vector<uint8_t>{std::istreambuf_iterator<char>(in), {}}).image;
  }
  void FramePicture(const char* name) {
    EXPECT_TRUE(testsupport::WriteWindowPicture(*w.frame, fs::path(QUILLFERN_ARTIFACTS_DIR) / "picture-editor" / name));
  }
};

const uint8_t* PixelAt(const platform::RasterImage& image, wxPoint p) {
  return &image.pixels[(size_t(p.y) * image.width + p.x) * 4];
}

TEST_F(PictureEditorRestyle, ASwatchFillsTheTalkingBubbleAndItsWordsStayReadable) {
  const uint32_t id = Place(u"talking.shape", {150, 100});
  ASSERT_NE(id, 0u);
  const size_t steps = Steps();
  const uint32_t navy = pe::PictureEditorSwatches()[24];  // #1E3A8A
  Pane().ApplyPaletteColour(navy, true, true);
  Settle();
  EXPECT_EQ(Steps(), steps + 1);
  const pathlib::AutoShape& shape = ShapeOf(id);
  EXPECT_EQ(shape.FindPath(u"bubble")->style.fill.colors[0] & 0xFFFFFF, navy);

  // On screen, without the selection's marks: the bubble is navy, and its
  // words are light glyphs on it.
  Controller().SelectOnly(0);
  const platform::RasterImage screen = CanvasOnScreen("talking-navy.png");
  ASSERT_GT(screen.width, 0);
  const pathlib::AffineMatrix2D m = shape.transform;
  const uint8_t* bubble = PixelAt(screen, At(m.Map({120, 40})));
  EXPECT_NEAR(bubble[0], 0x1E, 12);
  EXPECT_NEAR(bubble[1], 0x3A, 12);
  EXPECT_NEAR(bubble[2], 0x8A, 12);
  const pathlib::Rect label = shape.texts.at(0).box;
  const wxPoint a = At(m.Map({label.x0, label.y0})), b = At(m.Map({label.x1, label.y1}));
  int light = 0;
  for (int y = a.y; y < b.y; ++y) {
    for (int x = a.x; x < b.x; ++x) {
      const uint8_t* p = PixelAt(screen, {x, y});
      if (p[0] > 200 && p[1] > 200 && p[2] > 200) ++light;
    }
  }
  EXPECT_GT(light, 20) << "the words are not drawn in a colour that reads on the fill";
  FramePicture("talking-navy-pane.png");
}

TEST_F(PictureEditorRestyle, ACalloutsChosenSegmentTakesAColourAndAWidthOneStepEach) {
  const uint32_t id = Place(u"callout.shape", {140, 90});
  ASSERT_NE(id, 0u);
  Pane().SelectTool(pe::kPaneSelect);
  auto widths = [&](const char16_t* segment) {
    std::vector<double> out;
    for (const auto& path : ShapeOf(id).paths)
      if (path.segment == segment) out.push_back(path.style.width);
    return out;
  };
  const pathlib::PathStyle leader = ShapeOf(id).FindPath(u"leader")->style;
  const pathlib::Color note = ShapeOf(id).texts.at(0).color;
  const size_t steps = Steps();

  // A click inside the selected callout, on its box, chooses the box.
  ClickAt(ShapeOf(id).transform.Map({200, 20}));
  EXPECT_EQ(ShapeOf(id).activeSegment, u"box");
  EXPECT_EQ(Steps(), steps);

  const uint32_t pale = pe::PictureEditorSwatches()[19];  // #86EFAC
  Pane().ApplyPaletteColour(pale, true, true);
  Settle();
  EXPECT_EQ(Steps(), steps + 1);
  EXPECT_EQ(ShapeOf(id).FindPath(u"box")->style.fill.colors[0] & 0xFFFFFF, pale);
  EXPECT_EQ(ShapeOf(id).FindPath(u"leader")->style, leader);
  EXPECT_EQ(ShapeOf(id).texts.at(0).color, note);

  // The width slider dragged and let go: the box alone, one step.
  for (int value : {4, 7, 9}) Pane().OnPropertySlider(pictureeditor::kPropLineWidth, value, true);
  EXPECT_EQ(widths(u"box"), (std::vector<double>{9}));
  EXPECT_EQ(Steps(), steps + 1);
  Pane().OnPropertySlider(pictureeditor::kPropLineWidth, 9, false);
  Settle();
  EXPECT_EQ(Steps(), steps + 2);
  EXPECT_EQ(widths(u"box"), (std::vector<double>{9}));
  EXPECT_EQ(widths(u"leader"), (std::vector<double>{2, 1}));
  // What the document keeps is what the canvas shows.
  pathlib::Document stored;
  ASSERT_TRUE(document::DecodeSceneDrawing(PictureBlock().picture.annotations, stored));
  EXPECT_EQ(std::get<pathlib::AutoShape>(stored.GetNode(id).payload).strings.at(u"box:width"), u"9");
  FramePicture("callout-box-restyled.png");

  // Undo takes the width, then the colour.
  w.Run(appui::kCmdEditUndo);
  Settle();
  EXPECT_EQ(widths(u"box"), (std::vector<double>{2}));
  w.Run(appui::kCmdEditUndo);
  Settle();
  EXPECT_NE(ShapeOf(id).FindPath(u"box")->style.fill.colors[0] & 0xFFFFFF, pale);
}

TEST_F(PictureEditorRestyle, ALabelTypedInOneGoIsOneUndoStepPerWord) {
  Pane().SelectTool(pe::kPaneText);
  ClickAt({40, 40});
  ASSERT_NE(Controller().TextEditor(), nullptr);
  const size_t steps = Steps();
  const std::u16string label = u"A ladybird on a nettle leaf";
  for (char16_t ch : label) {
    wxKeyEvent key(wxEVT_CHAR);
    key.SetEventObject(Pane().Canvas());
    key.m_keyCode = ch;
    key.m_uniChar = ch;
    Pane().Canvas()->GetEventHandler()->ProcessEvent(key);
  }
  // Each word with its space is a step as the next word starts; the typing
  // timer closes the last one after a pause.
  EXPECT_TRUE(testsupport::PumpUntil([this] { return !Controller().TypingOpen(); }, testsupport::kEventWait))
      << "the typing timer never closed the last word";
  Settle();
  EXPECT_EQ(Steps(), steps + 6);
  const uint32_t box = Controller().TextEditor()->TextBoxId();
  const auto text = [&] {
    return textlib::RichText::Codepoints(std::get<pathlib::TextBox>(Controller().drawing.GetNode(box).payload).text);
  };
  EXPECT_EQ(text(), std::u32string(label.begin(), label.end()));  // the label is ASCII
  w.Run(appui::kCmdEditUndo);
  Settle();
  EXPECT_EQ(text(), U"A ladybird on a nettle ");
}

// The status line's hint for each tool, just picked and with the pointer
// over the picture: the Fill and Transparency tools have no hint of their
// own, so picking either empties the line; over the picture their paint
// editor says what a click and a drag do to a paint.
TEST_F(PictureEditorRestyle, TheHintOfEachToolPickedAndOverThePicture) {
  const uint32_t id = DrawSelectedRectangle({60, 40}, {150, 100}, {240, 160});
  ASSERT_NE(id, 0u);
  const std::u16string paint = u"Click an object to select its paint. Drag on a selected object to place the paint.";
  struct Case {
    int tool;
    std::optional<Point> over;  // none: just picked
    std::u16string hint;
  };
  const Case cases[] = {
      {pe::kPaneFill, std::nullopt, u""},
      {pe::kPaneFill, Point{20, 20}, paint},
      {pe::kPaneFill, Point{80, 130}, paint},
      {pe::kPaneTransparency, std::nullopt, u""},
      {pe::kPaneTransparency, Point{20, 20}, paint},
      {pe::kPaneTransparency, Point{80, 130}, paint},
      {pe::kPaneSelect, std::nullopt,
       u"Click to select. Shift+click adds. Drag a rectangle to select several. Double-click a stroke to edit its "
       u"nodes."},
      {pe::kPaneSelect, Point{20, 20}, u"Drag a rectangle to select. Click empty space to deselect."},
      {pe::kPaneRectangle, std::nullopt, u"Drag to draw a rectangle."},
      {pe::kPaneRectangle, Point{20, 20}, u"Drag to draw a rectangle."},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "tool " << k.tool << (k.over ? " over the picture" : " picked"));
    Pane().SelectTool(pe::kPaneEllipse);
    Controller().SelectOnly(id);
    Pane().SelectTool(k.tool);
    if (k.over) Mouse(wxEVT_MOTION, *k.over);
    EXPECT_EQ(Pane().StatusLine()->Text(), k.hint);
  }
}

TEST_F(PictureEditorRestyle, FillAndTransparencyToolsWithThePaletteAndTheirBar) {
  using namespace pictureeditor;
  // With nothing selected the Fill tool works on the Shape tool's paint:
  // a colour, then Linear, for the rectangles drawn next.
  Pane().SelectTool(pe::kPaneFill);
  EXPECT_EQ(Pane().StatusLine()->Text(), ToolHint(HostTool::Fill, true, false));
  Pane().ApplyPaletteColour(pe::PictureEditorSwatches()[26], true, true);
  Pane().popupMenu = [](wxMenu&) { return 11; };  // Linear
  Pane().OnPropertyBarClick(kPropPaintKind);
  EXPECT_EQ(Pane().ToolStyles().Style(kToolShape).fill.kind, pathlib::kPaintLinear);
  const uint32_t id = DrawSelectedRectangle({60, 40}, {150, 100}, {240, 160});
  ASSERT_NE(id, 0u);
  const auto style = [&]() -> const pathlib::PathStyle& {
    return std::get<pathlib::ShapeObject>(Controller().drawing.GetNode(id).payload).style;
  };
  EXPECT_EQ(style().fill.kind, pathlib::kPaintLinear);

  // A paint node chosen on the canvas takes a swatch's colour, as one step.
  Pane().SelectTool(pe::kPaneFill);
  const pathlib::PaintHandle end = Controller().PaintEditor()->CollectHandles().at(1);
  Mouse(wxEVT_MOTION, end.world);
  EXPECT_EQ(Pane().StatusLine()->Text(),
            u"Drag to move this paint node. Shift-click selects more nodes. Delete removes interior stops.");
  ClickAt(end.world);
  ASSERT_FALSE(Controller().PaintEditor()->handleSelection.empty());
  const pathlib::Color before = style().fill.colors[0];
  size_t steps = Steps();
  Pane().ApplyPaletteColour(pe::PictureEditorSwatches()[7], true, true);  // #D62828
  Settle();
  EXPECT_EQ(Steps(), steps + 1);
  EXPECT_EQ(style().fill.colors[1] & 0xFFFFFF, pe::PictureEditorSwatches()[7]);
  EXPECT_EQ(style().fill.colors[0], before);

  // Under the Transparency tool a swatch does nothing, to the object or to
  // the tool styles, with or without chosen nodes; the level follows the
  // slider while it is dragged.
  Pane().SelectTool(pe::kPaneTransparency);
  EXPECT_EQ(Pane().StatusLine()->Text(), u"");
  const pathlib::PathStyle object = style();
  const pathlib::PathStyle shapeTool = Pane().ToolStyles().Style(kToolShape);
  const std::optional<int32_t> level = UniformTransparency(*Controller().PaintEditor());
  steps = Steps();
  for (const bool chosen : {false, true}) {
    pathlib::PaintManipulator& paint = *Controller().PaintEditor();
    paint.handleSelection.clear();
    if (chosen) {
      const std::vector<pathlib::PaintHandle> handles = paint.CollectHandles();
      ASSERT_FALSE(handles.empty());
      paint.handleSelection.push_back(handles.front().ref);
    }
    for (const bool left : {true, false}) {
      Pane().ApplyPaletteColour(pe::PictureEditorSwatches()[3], true, left);  // #999999
      Pane().ApplyPaletteColour(0, false, left);                              // the crossed swatch
    }
    Settle();
    EXPECT_EQ(Steps(), steps) << chosen;
    EXPECT_EQ(style(), object) << chosen;
    EXPECT_EQ(Pane().ToolStyles().Style(kToolShape), shapeTool) << chosen;
    EXPECT_EQ(UniformTransparency(*Controller().PaintEditor()), level) << chosen;
  }
  Controller().PaintEditor()->handleSelection.clear();
  for (int value : {10, 55}) {
    Pane().OnPropertySlider(kPropPaintLevel, value, true);
    EXPECT_EQ(UniformTransparency(*Controller().PaintEditor()), std::optional<int32_t>(value));
  }
  EXPECT_EQ(Steps(), steps);
  Pane().OnPropertySlider(kPropPaintLevel, 55, false);
  Settle();
  EXPECT_EQ(Steps(), steps + 1);
  FramePicture("transparency-tool.png");
}

TEST_F(PictureEditorRestyle, AnAiPreviewTakesNoEditsAndAClickShowsTheNotice) {
  const uint32_t rect = DrawSelectedRectangle({60, 40}, {150, 100}, {240, 160});
  ASSERT_NE(rect, 0u);
  Pane().getClipboardText = []() -> std::optional<std::u16string> {
    return u"```draw\nrect box x=20 y=20 w=80 h=60 fill=#2563eb\n```\n";
  };
  Pane().AiDrawPasteReply();
  ASSERT_TRUE(Pane().AiPreviewShown());
  pe::CImageViewerWnd& canvas = *Pane().Canvas();
  EXPECT_TRUE(canvas.PreviewMode());
  EXPECT_FALSE(Pane().PaletteBar()->IsEnabled());
  for (const auto& control : Pane().PropertyControls()) EXPECT_FALSE(control.enabled) << control.id;
  const pathlib::Document shown = Controller().drawing;
  const size_t steps = Steps();

  ClickAt({60, 40});
  EXPECT_TRUE(canvas.PreviewNoticeShown());
  EXPECT_TRUE(Controller().SelectedLeaves().empty());
  Pane().ApplyPaletteColour(pe::PictureEditorSwatches()[7], true, true);
  Pane().OnPropertySlider(pictureeditor::kPropLineWidth, 9, false);
  EXPECT_EQ(Controller().drawing.Count(), shown.Count());
  EXPECT_EQ(Steps(), steps);
  FramePicture("ai-preview-notice.png");

  Pane().AiDrawDiscard();
  EXPECT_FALSE(canvas.PreviewMode());
  EXPECT_FALSE(canvas.PreviewNoticeShown());
  EXPECT_TRUE(Pane().PaletteBar()->IsEnabled());
}

TEST_F(PictureEditorRestyle, AShapeWhoseScriptFailsOnAHandleSaysSo) {
  testing_support::TempFolder folder;
  std::ofstream(folder.Path() / "broken.shape")
      << "[init]\nshape.parameter(\"size\", 1, 0, 2)\n[draw]\nshape.beginPath(\"#FFFFFF\", \"#404040\", 2)\nshape.moveTo(0, 0)\nshape.lineTo(400, 0)\n"
         "shape.lineTo(400, 300)\nshape.closePath()\nshape.handle(\"tip\", 400, 300, \"Tip\", \"drag\", \"#4472C4\")\n"
         "[drag:tip]\nshape.noSuchCall()\n";
  autoshapes::InstallAutoShapes(folder.Path());
  const uint32_t id = Place(u"broken.shape", {150, 100});
  ASSERT_NE(id, 0u);
  const Point tip = ShapeOf(id).transform.Map({400, 300});
  Mouse(wxEVT_LEFT_DOWN, tip);
  Mouse(wxEVT_MOTION, {tip.x - 10, tip.y - 10});
  Mouse(wxEVT_LEFT_UP, {tip.x - 10, tip.y - 10});
  Settle();
  ASSERT_FALSE(w.responders.asked.empty());
  EXPECT_TRUE(w.responders.asked.back().starts_with(u"The shape's script failed on that handle.\n\n"))
      << platform::Utf16ToUtf8(w.responders.asked.back());
  EXPECT_EQ(w.responders.boxes.back().icon, platform::ui::MessageIcon::kWarning);
  EXPECT_FALSE(Pane().Canvas()->lastError.empty());
}

TEST_F(PictureEditorRestyle, ThePrintReadoutWrapsInTheNarrowestPane) {
  // The right panes are at least 420 pixels wide; the readout of the
  // 300 x 200 picture does not fit on one line there.
  w.frame->SetSize(wxSize(640, 900));
  Settle();
  pe::CStatusLineWnd& status = *Pane().StatusLine();
  const int width = status.GetSize().x;
  const std::vector<std::u16string> lines = status.ReadoutLines(width);
  ASSERT_GE(lines.size(), 2u) << width;
  std::u16string joined;
  for (const std::u16string& line : lines) joined += (joined.empty() ? u"" : u" \u00B7 ") + line;
  EXPECT_EQ(joined, status.Readout());
  EXPECT_EQ(status.GetSize().y, status.HeightFor(width));
  EXPECT_GT(status.GetSize().y, ::ui::ScaleForDpi(22));
  // The palette bar sits above it, not under it.
  EXPECT_LE(Pane().PaletteBar()->GetRect().GetBottom(), status.GetRect().GetTop());
  FramePicture("status-line-narrow.png");
}

}  // namespace
