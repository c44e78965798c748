// Source lines of a block text broken into rows.
#include "BlockViewTestSupport.h"

namespace blockview {
namespace {

using test::RendererTest;

// Checks how source text becomes rows: list markers, headings, blank lines, code, drop caps and
// tables. The book of one block only serves to get a renderer with a body font; each test passes
// its own text to Break, which parses the inline runs and breaks them from left 100 and top 50.
// Expected positions build on that origin, and expected heights on the row height of the font in
// use.
class BreakTest : public RendererTest {
 protected:
  void SetUp() override {
    RendererTest::SetUp();
    book_ = test::MakeBook({{u"x"}});
    Attach(book_);
    R().EnsureBodyFont();
  }
  std::vector<LayoutLine> Break(std::u16string_view text, int32_t width = 600,
                                const std::vector<typeset::ParagraphOpening>* openings = nullptr) {
    return R().BreakParagraph(R().ParseInlineRuns(text), 100, 50, width, R().bodyFont.get(), 0, false, openings);
  }
  // A member, so that the book the renderer points to is still there when SetUp has returned.
  BookData book_;
};

TEST_F(BreakTest, EmptyTextIsOneEmptyRow) {
  const auto rows = Break(u"");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].rectangle.top, 50);
  EXPECT_EQ(rows[0].lineHeight, R().RowHeightForFont(R().bodyFont.get()));
}

TEST_F(BreakTest, BulletMarkerAndHangingIndent) {
  const auto rows = Break(u"- a list item long enough to wrap onto a second row of the narrow column here", 200);
  ASSERT_GE(rows.size(), 2u);
  const LineAtom& bullet = rows[0].atoms[0];
  EXPECT_EQ(bullet.text, u"\u2022 ");
  // The marker stands 16 in from the left edge, at 116. Wrapped rows start where the marker ends,
  // so they line up with the text and not with the bullet.
  EXPECT_EQ(bullet.rectangle.left, 100 + 16);
  EXPECT_EQ(rows[1].atoms[0].rectangle.left, 100 + bullet.rectangle.Width() + 16);
}

TEST_F(BreakTest, NumberedMarkersNeedADotAndABlank) {
  EXPECT_EQ(Break(u"1. first")[0].atoms[0].text, u"1. ");
  EXPECT_EQ(Break(u"12. twelfth")[0].atoms[0].text, u"12. ");
  // A bracket in place of the dot makes this plain text: the digit is an atom of its own and
  // starts at 100, without the inset of 16.
  const auto plain = Break(u"1) not a list");
  EXPECT_EQ(plain[0].atoms[0].text, u"1");
  EXPECT_EQ(plain[0].atoms[0].rectangle.left, 100);
}

TEST_F(BreakTest, MarkdownHeadingUsesTheSubtitleFontAndTheNextLineFollowsDirectly) {
  const auto rows = Break(u"## A Title\nbody text");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].paragraphStyle, 2);
  EXPECT_EQ(rows[0].lineHeight, R().RowHeightForFont(R().subtitleFont.get()));
  EXPECT_EQ(test::RowText(rows[0]), u"A Title");
  EXPECT_EQ(rows[1].rectangle.top, rows[0].rectangle.bottom);  // Prose spacing after a heading is 0
}

TEST_F(BreakTest, BlankLineBetweenParagraphsGivesNoRow) {
  const auto rows = Break(u"first\n\nsecond");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_TRUE(rows[0].paragraphEnd);
  EXPECT_EQ(rows[1].rectangle.top, rows[0].rectangle.bottom);
}

TEST_F(BreakTest, CodeLinesKeepLeadingBlanksAndGlueClosingMarks) {
  // The fence lines give no rows, so the first row is the indented line, and its first atom is the
  // run of leading blanks.
  const auto code = Break(u"```\n    indented()\n```");
  ASSERT_FALSE(code.empty());
  EXPECT_EQ(code[0].atoms[0].kind, 2);
  EXPECT_TRUE(code[0].atoms[0].code);
  // The column is exactly as wide as three characters, yet the row holds four: a closing mark
  // stays with its word even when it runs past the edge.
  const int32_t w = R().codeFont->TextExtent(u"abc");
  const auto glued = Break(u"```\nabc)\n```", w);
  EXPECT_EQ(test::RowText(glued[0]), u"abc)");
}

TEST_F(BreakTest, DropCapNeedsFortyCharacters) {
  SKIP_WITHOUT_SHIPPED_FONTS("LibreBaskerville-Regular.ttf");  // the letter is drawn from the body face
  R().readingMode = true;
  R().SetReaderReflow(true);
  R().dropCapsEnabled = 1;
  // The mode and the switches changed after SetUp had made the body font, so it is ensured again
  // before Break takes it.
  R().EnsureBodyFont();
  const std::vector<typeset::ParagraphOpening> openings{{true, false, 0}};
  auto hasDropCap = [&](std::u16string_view text) {
    for (const auto& row : Break(text, 600, &openings))
      for (const auto& atom : row.atoms)
        if (atom.dropCap) return true;
    return false;
  };
  const std::u16string forty = u"Abcdefghij abcdefghij abcdefghij abcdefghij";  // 40 letters
  EXPECT_TRUE(hasDropCap(forty));
  // One letter less leaves 39 letters, or 42 characters with the three blanks, and that is too
  // short.
  EXPECT_FALSE(hasDropCap(forty.substr(0, forty.size() - 1)));
}

TEST_F(BreakTest, TableRowsFromTheBreaker) {
  const auto rows = Break(u"| a | b |\n|--|--|\n| 1 | 2 |");
  // Three source lines give two rows, since the line of dashes only marks the row above it as the
  // header.
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_TRUE(rows[0].tableRow && rows[0].tableHeaderRow && rows[0].firstTableRow);
  EXPECT_TRUE(rows[1].lastTableRow);
  EXPECT_FALSE(rows[1].paragraphEnd);
  // Two columns have three edges: left, middle and right.
  EXPECT_EQ(rows[0].columnEdges.size(), 3u);
  const int32_t L = R().RowHeightForFont(R().bodyFont.get());
  EXPECT_EQ(rows[0].lineHeight, L + 6);
}

TEST_F(BreakTest, WrappedCellRowHeight) {
  // A cell of three words in a column too narrow for two of them.
  const int32_t L = R().RowHeightForFont(R().bodyFont.get());
  const auto rows = Break(u"| wwwwwwww wwwwwwww wwwwwwww | x |\n|--|--|\n| y | z |", 60);
  ASSERT_EQ(rows.size(), 2u);
  // The three words take a line each. The extra 6 is added once for the row and not for each line,
  // and the tallest cell sets the height.
  EXPECT_EQ(rows[0].lineHeight, 3 * L + 6);
}

// A line break a cell holds ("<br>") starts a new line of the cell: the
// row grows by a line, the text after the break stands under the text before
// it, and the mark itself is not shown.
TEST_F(BreakTest, LineBreaksInACell) {
  const int32_t L = R().RowHeightForFont(R().bodyFont.get());
  const auto rows = Break(u"| Who | Where |\n|--|--|\n| Maud | 12 Lantern Row<br>Harbour Town |");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1].lineHeight, 2 * L + 6);
  const LineAtom* row = nullptr;
  const LineAtom* harbour = nullptr;
  for (const LineAtom& atom : rows[1].atoms) {
    EXPECT_EQ(atom.text.find(u'<'), std::u16string::npos);
    // These are the first words of the cell's two lines, so their left edges must agree and their
    // tops differ by one line.
    if (atom.text == u"12") row = &atom;
    if (atom.text == u"Harbour") harbour = &atom;
  }
  ASSERT_TRUE(row && harbour);
  EXPECT_EQ(harbour->rectangle.left, row->rectangle.left);
  EXPECT_EQ(harbour->rectangle.top, row->rectangle.top + L);
}

}  // namespace
}  // namespace blockview
