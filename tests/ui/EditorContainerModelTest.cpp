// The editor container's bar and layout arithmetic and the prose editors'
// theme colours.
#include <gtest/gtest.h>

#include "ui/EditorContainerModel.h"

using namespace ui;

TEST(EditorContainerModel, VerticalBarLetsTheLastLineReachTheTop) {
  const EditorBarState s = ComputeVerticalEditorBar(10, 20, 3);
  EXPECT_EQ(s.maxPos, 28);
  EXPECT_EQ(s.pageSize, 20);
  EXPECT_EQ(s.pos, 3);
  EXPECT_TRUE(s.wanted);
  const EditorBarState one = ComputeVerticalEditorBar(1, 0, 5);
  EXPECT_FALSE(one.wanted);
  EXPECT_EQ(one.pageSize, 1);
  EXPECT_EQ(one.pos, 0);
  EXPECT_EQ(ComputeVerticalEditorBar(100, 10, 500).pos, 99);
}

TEST(EditorContainerModel, HorizontalBar) {
  const EditorBarState s = ComputeHorizontalEditorBar(300, 1000, 2000);
  EXPECT_TRUE(s.wanted);
  EXPECT_EQ(s.maxPos, 999);
  EXPECT_EQ(s.pageSize, 300);
  EXPECT_EQ(s.pos, 700);
  EXPECT_FALSE(ComputeHorizontalEditorBar(300, 300, 0).wanted);
  EXPECT_EQ(ComputeHorizontalEditorBar(0, 1, 0).maxPos, 0);
}

TEST(EditorContainerModel, Layout) {
  const EditorContainerLayout both = LayoutEditorContainer(400, 300, 20, true, true);
  EXPECT_EQ(both.editor, (Rect{0, 0, 380, 280}));
  EXPECT_EQ(both.vertBar, (Rect{380, 0, 400, 280}));
  EXPECT_EQ(both.horzBar, (Rect{0, 280, 380, 300}));
  EXPECT_EQ(both.corner, (Rect{380, 280, 400, 300}));
  EXPECT_TRUE(both.cornerShown);
  const EditorContainerLayout none = LayoutEditorContainer(400, 300, 20, false, false);
  EXPECT_EQ(none.editor, (Rect{0, 0, 400, 300}));
  EXPECT_FALSE(none.cornerShown);
  EXPECT_FALSE(LayoutEditorContainer(400, 300, 20, true, false).cornerShown);
  // Smaller than the bars (a container not sized yet): no part gets a
  // negative size.
  for (const auto& [width, height] : {std::pair{0, 0}, std::pair{12, 5}, std::pair{-1, 30}}) {
    const EditorContainerLayout tiny = LayoutEditorContainer(width, height, 20, true, true);
    for (const Rect& r : {tiny.editor, tiny.vertBar, tiny.horzBar, tiny.corner}) {
      EXPECT_GE(r.Width(), 0) << width << " x " << height;
      EXPECT_GE(r.Height(), 0) << width << " x " << height;
    }
  }
}

TEST(EditorContainerModel, ThemeColours) {
  ThemePalette p;
  p.EditorText = 0x101010;
  p.InputBack = MakeColor(200, 100, 4);
  p.Accent = MakeColor(17, 34, 255);
  p.Caret = 0x00FF00;
  const EditorThemeColors light = ComputeEditorThemeColors(p, kThemeCream);
  // Worked by hand from input (200, 100, 4) and accent (17, 34, 255):
  // selection (8 x input + 9 x accent) / 17, e.g. red 1753 / 17 = 103;
  // caret line (229 x input + 26 x accent) / 255, e.g. red 46242 / 255 = 181;
  // inactive selection input x 230 / 255, e.g. red 46000 / 255 = 180.
  EXPECT_EQ(light.selectionBack, MakeColor(103, 65, 136));
  EXPECT_EQ(light.marginBack, MakeColor(192, 92, 0));
  EXPECT_EQ(light.caretLineBack, MakeColor(181, 93, 29));
  EXPECT_EQ(light.inactiveSelectionBack, MakeColor(180, 90, 3));
  EXPECT_EQ(light.caret, 0x00FF00u);
  const EditorThemeColors dark = ComputeEditorThemeColors(p, kThemeDarkSteel);
  EXPECT_EQ(dark.selectionBack, p.Accent);
  EXPECT_EQ(dark.inactiveSelectionBack, MakeColor(205, 115, 28));  // 25 more in each channel
  EXPECT_EQ(SpellingSquiggleColor(kThemeDarkSteel), 0x5050FFu);
  EXPECT_EQ(SpellingSquiggleColor(kThemeCream), 0x0000DCu);
}
