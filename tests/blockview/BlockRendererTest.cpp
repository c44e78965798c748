// The renderer's construction, fonts, body size and page metrics.
#include "blockview/BlockRenderer.h"

#include "BlockViewTestSupport.h"

namespace blockview {
namespace {

using test::RendererTest;

// The dpi source has to be set before the renderer is built, since the margins, gap and padding
// are scaled in the constructor: a 72-pixel margin at 96 dpi becomes 72 * 144 / 96 = 108. Line
// height and point size keep their unscaled values.
TEST_F(RendererTest, ScalesItsSpacingAtConstructionButNotTheLineHeight) {
  platform::SetDpiSource([] { return 144; });
  CBlockRenderer renderer;
  EXPECT_EQ(renderer.leftMargin, 108);
  EXPECT_EQ(renderer.rightMargin, 66);
  EXPECT_EQ(renderer.blockGap, 27);
  EXPECT_EQ(renderer.cardPadding, 18);
  EXPECT_EQ(renderer.lineHeight, 20);
  EXPECT_EQ(renderer.fontPointSize, 11);
}

TEST_F(RendererTest, PageMetricsWithoutABookAndWithAZeroPageWidth) {
  CBlockRenderer renderer;
  EXPECT_EQ(renderer.PageTextWidth(), 495);
  EXPECT_EQ(renderer.PageBodySize(), 12);
  EXPECT_EQ(renderer.PageLeading(), 1.2);
  BookData book = test::MakeBook({{u"x"}});
  book.pageLayout.trimWidth = 0;
  // A trim width of zero leaves no room for text, yet the width comes out as 72 instead of zero or
  // less.
  Attach(book);
  EXPECT_EQ(R().PageTextWidth(), 72);
}

// Sizes are held to 8 to 28 points. The body font is built at the start of each pass, so the null
// check at the end shows that the call itself dropped it.
TEST_F(RendererTest, FontSizeIsClampedAndAlwaysResetsTheFonts) {
  BookData book = test::MakeBook({{u"x"}});
  Attach(book);
  for (const auto& [asked, stored] : {std::pair{40, 28}, {3, 8}, {28, 28}}) {
    R().EnsureBodyFont();
    ASSERT_TRUE(R().bodyFont);
    R().SetFontPointSize(asked);
    EXPECT_EQ(R().fontPointSize, stored);
    EXPECT_FALSE(R().bodyFont) << "fonts survive SetFontPointSize(" << asked << ")";
  }
}

// Titles are 7 points above the view size and subtitles 3 above. Headings equal the view size but
// stop at 10, which only the 8-point case reaches. At 11 points the title is 18 points, or 24
// pixels.
TEST_F(RendererTest, EditingViewHeadingSizesFollowTheViewSize) {
  BookData book = test::MakeBook({{u"x"}});
  Attach(book);
  for (const auto& [points, title, subtitle, heading] :
       {std::tuple{11, 18, 14, 11}, {8, 15, 11, 10}, {28, 35, 31, 28}}) {
    R().SetFontPointSize(points);
    R().EnsureHeadingFonts();
    EXPECT_EQ(R().titleFont->height, MulDiv(title, 96, 72)) << points;
    EXPECT_EQ(R().subtitleFont->height, MulDiv(subtitle, 96, 72)) << points;
    EXPECT_EQ(R().headingFont->height, MulDiv(heading, 96, 72)) << points;
  }
}

TEST_F(RendererTest, PageFaithfulBodySizeNeverGrowsAndNeverFallsBelowEightPoints) {
  BookData book = test::MakeBook({{u"x"}});
  Attach(book, 20000);
  R().readingMode = true;
  EXPECT_EQ(R().BodyFontPixels(), MulDiv(11, 96, 72));
  R().viewRect = {0, 0, 100, 800};
  EXPECT_GE(R().BodyFontPixels(), MulDiv(8, 96, 72));
  // The column keeps at least 240 pixels even in this 100-pixel view, so it can be wider than the
  // pane.
  const auto [left, right] = R().GetReadingColumn();
  EXPECT_GE(right - left, 240);
}

TEST_F(RendererTest, SameBookDoesNothingAndNoBookEmptiesTheLayouts) {
  BookData book = test::MakeBook({{u"x"}});
  Attach(book);
  // Three empty layouts serve as a marker: they survive only if setting the same book returns
  // without touching them.
  R().layouts.resize(3);
  R().SetBook(&book);
  EXPECT_EQ(R().layouts.size(), 3u);
  R().SetBook(nullptr);
  EXPECT_TRUE(R().layouts.empty());
  EXPECT_EQ(R().firstDirtyIndex, size_t(-1));
}

TEST_F(RendererTest, SizedFontsAreKeptPerHeightAndSlotAndMatchTheFontSet) {
  BookData book = test::MakeBook({{u"x"}});
  Attach(book);
  // This pointer is used again after other sizes are requested, so adding a font must not move the
  // ones already handed out.
  const ScreenFont* a = R().GetSizedFont(20, 0);
  EXPECT_EQ(a, R().GetSizedFont(20, 0));
  EXPECT_NE(a, R().GetSizedFont(21, 0));
  EXPECT_EQ(R().GetSizedFont(0, 0)->height, 1);
  EXPECT_TRUE(R().FontMatchesFontSet(a, 0));
  EXPECT_FALSE(R().FontMatchesFontSet(nullptr, 0));
}

}  // namespace
}  // namespace blockview

namespace blockview {
namespace {

using test::RendererTest;

TEST_F(RendererTest, ResetFontsRetiresTheHandlesAtomsKeep) {
  BookData book = test::MakeBook({{u"x"}});
  Attach(book);
  const ScreenFont* font = R().GetSizedFont(18, 0);
  // The handle is copied out first because the font pointer must not be read once the fonts are
  // reset. Looking up a retired handle gives null, not some other font.
  const uint64_t handle = font->handle;
  EXPECT_EQ(R().FindFontByHandle(handle), font);
  R().ResetFonts();
  EXPECT_EQ(R().FindFontByHandle(handle), nullptr);
}

TEST(ShippedDisplayFaces, OnlyKindsThreeToFiveAndMissingLettersFallBack) {
  test::UseTestFonts();
  EXPECT_EQ(GetShippedDisplayFace(1), nullptr);
  int32_t used = 0;
  EXPECT_EQ(GetFallbackFaceForChar(0, U'A', used), nullptr);
  EXPECT_EQ(used, 0);
  // The checks above need no font files; those below do.
  SKIP_WITHOUT_SHIPPED_FONTS("CormorantGaramond-MediumItalic.ttf");
  ASSERT_NE(GetShippedDisplayFace(3), nullptr);
  EXPECT_NE(GetFallbackFaceForChar(3, U'A', used), nullptr);
  EXPECT_EQ(used, 3);
  // The face lacks this Chinese character, so the result is null and the out value drops from 3 to
  // 1: it is written on failure too.
  EXPECT_EQ(GetFallbackFaceForChar(3, U'\u4E2D', used), nullptr);
  EXPECT_EQ(used, 1);
}

}  // namespace
}  // namespace blockview
