// Page numbers of the page-faithful reading layout (leaders, the blank-page
// label, when they are not painted) and the page dump.
#include <algorithm>

#include "PaintTestSupport.h"
#include "blockview/RendererUtilities.h"

namespace blockview {
namespace {

using test::BlockSpec;
using test::Canvas;
using test::RendererTest;

class PageNumberPaintTest : public RendererTest {
 protected:
  void SetUp() override {
    RendererTest::SetUp();
    std::vector<BlockSpec> specs;
    for (int i = 0; i < 6; ++i) specs.emplace_back(u"A paragraph that the reading layout sets as a book would.");
    book_ = test::MakeBook(specs);
    Attach(book_);
    R().SetTheme(1, test::ProbePalette());
    R().readingMode = true;
    R().ResetFonts();
    R().Reflow();
    R().pageMarks = {{R().layouts[0].blockId, -1, 1, false}, {R().layouts[3].blockId, 0, 2, false}};
  }
  // The band of a mark's line: from the view's left edge to the number.
  Rect Band(size_t block) {
    const int32_t l = R().layouts[block].rows[0].rectangle.top - 1;
    return {0, l - 8, 1064, l + 9};
  }
  int Ink(Canvas& canvas, const Rect& r) { return r.Width() * r.Height() - canvas.Count(r, test::ProbePalette()[0]); }
  BookData book_;
};

TEST_F(PageNumberPaintTest, NumbersSitAtTheRightMarginWithLeadersAfterTheFirst) {
  Canvas canvas(1064, 800);
  R().Draw(canvas.cr());
  const int32_t X = 1064 - R().rightMargin;
  const uint32_t colour = uint32_t(0.35 * 0x10 + 0.65 * 0xF0) * 0x010101u;
  for (size_t block : {size_t(0), size_t(3)}) {
    const Rect band = Band(block);
    EXPECT_GT(Ink(canvas, {X - 20, band.top, X, band.bottom}), 5) << block;
    EXPECT_EQ(Ink(canvas, {X, band.top, 1064, band.bottom}), 0) << block;
  }
  // Leader dots every 3 pixels on the second mark's line only.
  const int32_t l0 = R().layouts[0].rows[0].rectangle.top - 1, l3 = R().layouts[3].rows[0].rectangle.top - 1;
  EXPECT_EQ(canvas.At(0, l3), colour);
  EXPECT_EQ(canvas.At(3, l3), colour);
  EXPECT_EQ(canvas.At(1, l3), test::ProbePalette()[0]);
  EXPECT_EQ(canvas.At(0, l0), test::ProbePalette()[0]);
}

// The number is text: its ink reads on the window background, although the
// leaders keep the faint mix of text and background.
TEST_F(PageNumberPaintTest, TheNumberReadsOnTheWindowBackground) {
  Canvas canvas(1064, 800);
  R().Draw(canvas.cr());
  const int32_t X = 1064 - R().rightMargin;
  const Rect band = Band(3);
  uint32_t darkest = 0xFFFFFF;
  for (int y = band.top; y < band.bottom; ++y)
    for (int x = X - 20; x < X; ++x) darkest = std::min(darkest, canvas.At(x, y) & 0xFF);
  EXPECT_GE(ContrastRatio(darkest * 0x010101u, test::ProbePalette()[0]), kBodyTextContrast) << darkest;
  const uint32_t leader = uint32_t(0.35 * 0x10 + 0.65 * 0xF0) * 0x010101u;
  EXPECT_EQ(canvas.At(0, band.top + 8), leader);
}

TEST_F(PageNumberPaintTest, ABlankPageBeforeWidensTheLabel) {
  Canvas plain(1064, 800);
  R().Draw(plain.cr());
  R().pageMarks[1].blankBefore = true;
  Canvas blank(1064, 800);
  R().Draw(blank.cr());
  const Rect band = Band(3);
  const int32_t X = 1064 - R().rightMargin;
  ASSERT_LT(R().layouts[3].card.right + 6, X - 40) << "the text column reaches the numbers";
  // "2" against "2  (1 blank)": ink well left of the plain number, above
  // the leader's line.
  const int32_t l = band.top + 8;
  EXPECT_EQ(Ink(plain, {X - 40, l - 7, X - 20, l}), 0);
  EXPECT_GT(Ink(blank, {X - 40, l - 7, X - 20, l}), 5);
}

TEST_F(PageNumberPaintTest, NothingOutsidePageFaithfulReading) {
  const uint32_t colour = uint32_t(0.35 * 0x10 + 0.65 * 0xF0) * 0x010101u;
  for (const bool reflow : {false, true}) {
    SCOPED_TRACE(reflow);
    R().readingMode = reflow;
    R().SetReaderReflow(reflow);
    R().ResetFonts();
    R().Reflow();
    R().pageMarks = {{R().layouts[0].blockId, -1, 1, false}, {R().layouts[3].blockId, 0, 2, false}};
    Canvas canvas(1064, 800);
    R().Draw(canvas.cr());
    const int32_t l = R().layouts[3].rows[0].rectangle.top - 1;
    EXPECT_NE(canvas.At(0, l), colour);
    EXPECT_NE(canvas.At(3, l), colour);
  }
}

TEST_F(PageNumberPaintTest, DumpGivesEveryRowItsPage) {
  R().pageMarks = {{R().layouts[1].blockId, 0, 5, false}};
  const std::string dump = R().FormatPages({R().layouts[2].blockId});
  const std::string row = "A paragraph that the reading layout sets as a book would.";
  ASSERT_EQ(R().layouts[0].rows.size(), 1u);
  std::string want;
  for (size_t i = 0; i < 6; ++i) {
    want += "#" + std::to_string(R().layouts[i].blockId) + (i == 2 ? " ~" : "") + "\n";
    want += (i == 0 ? "0" : "5") + std::string("\t") + row + "\n";
  }
  EXPECT_EQ(dump, want);
}

}  // namespace
}  // namespace blockview
