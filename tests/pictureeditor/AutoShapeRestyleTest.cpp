// Restyling auto shapes from the property bar and the palette, with the
// shipped "Talking" bubble and callout programs: the whole shape or its
// chosen segment only, widths, "none", a flat colour over a gradient, and
// labels that stay readable on the fill behind them, through later runs.
#include "pictureeditor/AutoShapeRestyle.h"

#include <gtest/gtest.h>

#include "drawing/AutoShapeRuntime.h"
#include "pictureeditor/AutoShapePlacement.h"
#include "pictureeditor/PropertyBar.h"
#include "platform/TextConvert.h"

namespace {

using pathlib::AutoShape;
using pathlib::Color;
using pathlib::MakeColor;
using pictureeditor::ApplyStyleEditToAutoShape;

class AutoShapeRestyle : public ::testing::Test {
 protected:
  void SetUp() override { autoshapes::InstallAutoShapes(QUILLFERN_SMARTSHAPES_DIR); }
  void TearDown() override { autoshapes::ShapesFolder().clear(); }
  static AutoShape Make(const char16_t* file) {
    AutoShape shape;
    std::u16string error;
    EXPECT_TRUE(pictureeditor::GenerateAutoShape({file}, {0, 0, 400, 300}, std::nullopt, true, shape, error))
        << platform::Utf16ToUtf8(error);
    return shape;
  }
};

// Palette colours are 0xBBGGRR, as pathlib colours without their alpha.
constexpr uint32_t Swatch(uint8_t r, uint8_t g, uint8_t b) { return MakeColor(r, g, b, 0); }
constexpr Color Rgb(Color c) { return c & 0xFFFFFFu; }

std::vector<Color> FillsOf(const AutoShape& shape, const std::u16string& segment) {
  std::vector<Color> out;
  for (const auto& path : shape.paths)
    if (path.segment == segment) out.push_back(path.style.fill.colors[0]);
  return out;
}

std::vector<double> WidthsOf(const AutoShape& shape, const std::u16string& segment) {
  std::vector<double> out;
  for (const auto& path : shape.paths)
    if (path.segment == segment) out.push_back(path.style.width);
  return out;
}

TEST_F(AutoShapeRestyle, ASwatchOnTheWholeBubbleFillsItAndKeepsTheLabelReadable) {
  struct Case {
    uint32_t swatch;
    Color label;  // the words' colour afterwards
  } cases[] = {
      {Swatch(0xFF, 0xF2, 0xCC), MakeColor(0x20, 0x20, 0x20)},  // a pale fill: the program's dark grey reads
      {Swatch(0x80, 0x80, 0x80), MakeColor(0, 0, 0)},           // mid grey: dark grey is too faint, black reads best
      {Swatch(0x1F, 0x37, 0x5C), MakeColor(255, 255, 255)},     // navy
      {Swatch(0, 0, 0), MakeColor(255, 255, 255)},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.swatch);
    AutoShape shape = Make(u"talking.shape");
    ASSERT_EQ(shape.texts.size(), 1u);
    ApplyStyleEditToAutoShape(shape, pictureeditor::PaletteColourEdit(k.swatch, true, true));
    ASSERT_EQ(FillsOf(shape, u"bubble").size(), 1u);
    EXPECT_EQ(Rgb(FillsOf(shape, u"bubble")[0]), k.swatch);
    EXPECT_EQ(shape.texts[0].color, k.label);
    EXPECT_FALSE(shape.texts[0].paint.has_value());
    // The program keeps both on its next run.
    pictureeditor::RegenerateAutoShape(shape);
    EXPECT_EQ(Rgb(FillsOf(shape, u"bubble")[0]), k.swatch);
    EXPECT_EQ(shape.texts[0].color, k.label);
    EXPECT_EQ(shape.strings.contains(u"words:text"), k.label != MakeColor(0x20, 0x20, 0x20));
  }
}

TEST_F(AutoShapeRestyle, AChosenSegmentTakesColourAndWidthAloneAndTheWholeShapeEverySegment) {
  AutoShape shape = Make(u"callout.shape");
  const std::vector<Color> leaderFills = FillsOf(shape, u"leader");
  const Color noteColour = shape.texts[0].color;
  ASSERT_EQ(WidthsOf(shape, u"leader"), (std::vector<double>{2, 1}));
  ASSERT_EQ(WidthsOf(shape, u"box"), (std::vector<double>{2}));

  shape.activeSegment = u"box";
  shape.style = shape.FindPath(u"box")->style;
  ApplyStyleEditToAutoShape(shape, pictureeditor::PaletteColourEdit(Swatch(0xD9, 0xEA, 0xD3), true, true));
  ApplyStyleEditToAutoShape(shape, pictureeditor::OutlineWidthEdit(9));
  EXPECT_EQ(Rgb(FillsOf(shape, u"box")[0]), Swatch(0xD9, 0xEA, 0xD3));
  EXPECT_EQ(WidthsOf(shape, u"box"), (std::vector<double>{9}));
  EXPECT_EQ(FillsOf(shape, u"leader"), leaderFills);
  EXPECT_EQ(WidthsOf(shape, u"leader"), (std::vector<double>{2, 1}));
  EXPECT_EQ(shape.texts[0].color, noteColour);
  EXPECT_EQ(shape.strings.at(u"box:fill"), u"#D9EAD3");
  EXPECT_EQ(shape.strings.at(u"box:width"), u"9");  // as the program writes it back
  EXPECT_EQ(shape.style.width, 9);  // the bar shows the chosen segment's style

  // With no segment chosen the width reaches every stroked path.
  shape.activeSegment.clear();
  ApplyStyleEditToAutoShape(shape, pictureeditor::OutlineWidthEdit(5));
  EXPECT_EQ(WidthsOf(shape, u"leader"), (std::vector<double>{5, 5}));
  EXPECT_EQ(WidthsOf(shape, u"box"), (std::vector<double>{5}));
}

TEST_F(AutoShapeRestyle, NoFillClearsThePathsButNotTheLabelAndAColourReplacesAGradient) {
  AutoShape shape = Make(u"talking.shape");
  const Color words = shape.texts[0].color;
  ApplyStyleEditToAutoShape(shape, pictureeditor::PaletteColourEdit(0, false, true));
  EXPECT_EQ(pathlib::ColorAlpha(shape.paths[0].style.fill.colors[0]), 0);
  EXPECT_EQ(shape.texts[0].color, words);
  EXPECT_FALSE(shape.texts[0].paint.has_value());

  // A colour brings the fill back.
  ApplyStyleEditToAutoShape(shape, pictureeditor::PaletteColourEdit(Swatch(0xFF, 0xF2, 0xCC), true, true));
  EXPECT_EQ(shape.paths[0].style.fill.colors[0], MakeColor(0xFF, 0xF2, 0xCC, 255));

  // A gradient laid by the Fill tool gives way to a flat colour.
  pathlib::Paint gradient = pathlib::SolidPaint(MakeColor(200, 0, 0));
  gradient.kind = pathlib::kPaintLinear;
  gradient.colors[1] = MakeColor(0, 0, 200);
  gradient.p1 = {400, 0};
  shape.overrides.fill = gradient;
  shape.ApplyPaintOverrides();
  ASSERT_EQ(shape.paths[0].style.fill.kind, pathlib::kPaintLinear);
  ApplyStyleEditToAutoShape(shape, pictureeditor::PaletteColourEdit(Swatch(0x44, 0x72, 0xC4), true, true));
  EXPECT_FALSE(shape.overrides.fill.has_value());
  EXPECT_EQ(shape.paths[0].style.fill.kind, pathlib::kPaintFlat);
  EXPECT_EQ(Rgb(shape.paths[0].style.fill.colors[0]), Swatch(0x44, 0x72, 0xC4));
}

TEST_F(AutoShapeRestyle, AColourAfterNoneOnAChosenSegmentShowsAgain) {
  AutoShape shape = Make(u"callout.shape");
  shape.activeSegment = u"box";
  shape.style = shape.FindPath(u"box")->style;
  ApplyStyleEditToAutoShape(shape, pictureeditor::PaletteColourEdit(0, false, true));
  EXPECT_EQ(pathlib::ColorAlpha(FillsOf(shape, u"box")[0]), 0);
  EXPECT_EQ(pathlib::ColorAlpha(FillsOf(shape, u"leader")[1]), 255);
  ApplyStyleEditToAutoShape(shape, pictureeditor::PaletteColourEdit(Swatch(0xD9, 0xEA, 0xD3), true, true));
  EXPECT_EQ(FillsOf(shape, u"box")[0], MakeColor(0xD9, 0xEA, 0xD3, 255));
  EXPECT_TRUE(shape.segmentOverrides.empty());
}

TEST_F(AutoShapeRestyle, TheLabelsOwnSegmentTakesTheColourItIsGiven) {
  // Choosing the words themselves colours them, even unreadably: the
  // person asked for that colour.
  AutoShape shape = Make(u"talking.shape");
  shape.activeSegment = u"words";
  ApplyStyleEditToAutoShape(shape, pictureeditor::PaletteColourEdit(Swatch(0xF0, 0xF0, 0xF0), true, true));
  EXPECT_EQ(Rgb(shape.texts[0].color), Swatch(0xF0, 0xF0, 0xF0));
  EXPECT_EQ(FillsOf(shape, u"bubble")[0], MakeColor(255, 255, 255));
}

TEST(ReadableTextColour, KeepsAReadableColourElseBlackOrWhite) {
  struct Case {
    Color text, background, expected;
  } cases[] = {
      {MakeColor(0x20, 0x20, 0x20), MakeColor(255, 255, 255), MakeColor(0x20, 0x20, 0x20)},
      {MakeColor(0x20, 0x20, 0x20), MakeColor(0x10, 0x10, 0x40), MakeColor(255, 255, 255)},
      {MakeColor(200, 0, 0, 128), MakeColor(210, 10, 10), MakeColor(255, 255, 255, 128)},  // alpha kept
      {MakeColor(255, 255, 0), MakeColor(255, 255, 255), MakeColor(0, 0, 0)},
  };
  for (const auto& k : cases) EXPECT_EQ(pictureeditor::ReadableTextColour(k.text, k.background), k.expected);
}

}  // namespace
