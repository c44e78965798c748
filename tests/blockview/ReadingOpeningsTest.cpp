// The reading layout's openings set by the typesetter's rules: chapter
// headings from its heading lines, drop-cap atoms, lead-ins, title-page
// markers and the paragraph sections the opening planner counts.
#include <cmath>

#include "BlockViewTestSupport.h"
#include "model/HouseStyles.h"
#include "text/ExportText.h"
#include "typeset/book/ChapterHeadings.h"
#include "typeset/dropcaps/DropCapPlates.h"

namespace blockview {
namespace {

using test::RendererTest;

const std::u16string kLongParagraph =
    u"Morning came over the harbour and the boats went out one after another into the grey water.";

class ReadingTest : public RendererTest {
 protected:
  void ReadBook(BookData& book, bool reflow = false) {
    Attach(book);
    R().readingMode = true;
    R().SetReaderReflow(reflow);
    R().ResetFonts();
  }
  BlockLayout Lay(size_t index, int32_t y, int32_t& next) {
    BlockLayout layout;
    EXPECT_TRUE(R().LayoutBlock(index, y, layout, next));
    return layout;
  }
};

TEST_F(ReadingTest, FramedChapterOpeningStartsWithItsRuleAndTextSitsBelowIt) {
  BookData book = test::MakeBook({{u"# The Harbour", kStructureChapter}, {kLongParagraph}});
  book.printStyle.opening = model::kOpeningFramed;
  ReadBook(book);
  int32_t next = 0;
  const BlockLayout layout = Lay(0, 40, next);
  ASSERT_GE(layout.rows.size(), 3u);
  const LayoutLine& rule = layout.rows[0];
  EXPECT_TRUE(rule.rule);
  EXPECT_EQ(rule.ruleY, rule.rectangle.top);
  EXPECT_GE(rule.rectangle.top, 40);
  // The rule's length is the opening's fraction of the column, centred.
  const int32_t width = rule.rectangle.Width();
  EXPECT_EQ(rule.ruleEndX - rule.ruleStartX, int32_t(std::lround(width * 0.6)));
  EXPECT_EQ(rule.ruleStartX - rule.rectangle.left, (width - (rule.ruleEndX - rule.ruleStartX)) / 2);
  // The text line after the rule starts under it, and the block ends after
  // the last heading row.
  EXPECT_FALSE(layout.rows[1].rule);
  EXPECT_GE(layout.rows[1].atoms.front().rectangle.top, rule.rectangle.bottom - layout.rows[1].lineHeight);
  bool titleShown = false;
  for (const LayoutLine& row : layout.rows) titleShown |= test::RowText(row).find(u"Harbour") != std::u16string::npos;
  EXPECT_TRUE(titleShown);
  EXPECT_GE(layout.content.bottom, layout.rows.back().rectangle.top);
  EXPECT_GE(next, layout.content.bottom);
}

TEST_F(ReadingTest, SunkChapterOpeningMovesDownOnTheFaithfulPageAndUnderReflow) {
  BookData book = test::MakeBook({{u"# The Harbour", kStructureChapter}, {kLongParagraph}});
  book.printStyle.opening = model::kOpeningClassic;
  ReadBook(book);
  int32_t next = 0;
  const int32_t flat = Lay(0, 40, next).rows.front().rectangle.top;
  book.printStyle.sink = 2;
  ReadBook(book);
  const int32_t sunk = Lay(0, 40, next).rows.front().rectangle.top;
  EXPECT_GT(sunk, flat);
  ReadBook(book, true);
  const int32_t reflowed = Lay(0, 40, next).rows.front().rectangle.top;
  EXPECT_GT(reflowed, 40);
}

TEST_F(ReadingTest, DefaultHeadingSizesKeepTheMarkdownHeading) {
  BookData book = test::MakeBook({{u"# The Harbour", kStructureChapter}, {kLongParagraph}});
  book.printStyle.opening = model::kOpeningPlain;
  ReadBook(book);
  ASSERT_TRUE(R().GetViewBookStyle().UsesDefaultHeadingSizes(R().PageBodySize()));
  int32_t next = 0;
  const BlockLayout layout = Lay(0, 40, next);
  ASSERT_FALSE(layout.rows.empty());
  EXPECT_EQ(layout.rows.front().paragraphStyle, 1);
  EXPECT_FALSE(layout.rows.front().rule);
}

class DropCapTest : public ReadingTest {
 protected:
  // The first paragraph after a chapter, with the book's drop caps on.
  const LineAtom* DropCapOf(BookData& book, bool reflow, std::vector<LayoutLine>* rowsOut = nullptr) {
    book.printStyle.firstLine = model::kParagraphDropCap;
    ReadBook(book, reflow);
    int32_t next = 0;
    layout_ = Lay(1, 100, next);
    if (rowsOut) *rowsOut = layout_.rows;
    for (const LayoutLine& row : layout_.rows)
      for (const LineAtom& atom : row.atoms)
        if (atom.dropCap) return &atom;
    return nullptr;
  }
  BlockLayout layout_;
};

TEST_F(DropCapTest, GlyphDropCapInTheBodyFaceIndentsTheLinesBesideIt) {
  const std::u16string text = kLongParagraph + u" " + kLongParagraph + u" " + kLongParagraph + u" " + kLongParagraph;
  BookData book = test::MakeBook({{u"# One", kStructureChapter}, {text}});
  book.printStyle.dropCap = model::kDropCapPlain;
  std::vector<LayoutLine> rows;
  const LineAtom* cap = DropCapOf(book, false, &rows);
  ASSERT_NE(cap, nullptr);
  EXPECT_EQ(cap->text, u"M");
  EXPECT_EQ(cap->dropCapFace, 3);
  EXPECT_GT(cap->dropCapSize, 0.f);
  // The ink spans more than one row and the letter's origin lies on it.
  const int32_t rowHeight = rows.front().lineHeight;
  EXPECT_GT(cap->rectangle.Height(), rowHeight);
  EXPECT_GE(cap->dropCapDy, cap->rectangle.Height() - 2.f);
  ASSERT_GE(rows.size(), 3u);
  // The rows beside the letter start right of it; a row below it starts at
  // the column's edge again.
  EXPECT_GT(rows[1].atoms.front().rectangle.left, cap->rectangle.right);
  EXPECT_EQ(rows.back().atoms.front().rectangle.left, rows.back().rectangle.left);
}

TEST_F(DropCapTest, DisplayFaceServesTheLetterItHolds) {
  SKIP_WITHOUT_SHIPPED_FONTS("CinzelDecorative-Bold.ttf");
  BookData book = test::MakeBook({{u"# One", kStructureChapter}, {kLongParagraph}});
  book.printStyle.dropCap = model::kDropCapInscriptional;
  const LineAtom* cap = DropCapOf(book, false);
  ASSERT_NE(cap, nullptr);
  EXPECT_EQ(cap->dropCapFace, 2);  // Cinzel Decorative has an "M"
}

TEST_F(DropCapTest, PicturePlateIsMeasuredByItsLetterMetricOnTheFaithfulPage) {
  typeset::SetDropCapLetterFontFile("/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf");
  BookData book = test::MakeBook({{u"# One", kStructureChapter}, {kLongParagraph}});
  book.printStyle.dropCap = model::kDropCapOrnamental;
  const LineAtom* cap = DropCapOf(book, false);
  typeset::SetDropCapLetterFontFile({});
  ASSERT_NE(cap, nullptr);
  EXPECT_EQ(cap->dropCapSize, 0.f);  // painted as a plate, not an outline
  const double an = R().BodyPixelsPerPoint();
  // The body face is Liberation Serif, whose capitals are 1341 of its 2048
  // units tall, so at the 11-point body the plate is (0.654785 + 2.7) x 11
  // = 36.9026 points tall.
  ASSERT_EQ(R().PageBodySize(), 11);
  ASSERT_EQ(R().GetFontSet()->Face(0).Metrics().capHeight, 1341);
  const double size = 36.9026;
  EXPECT_EQ(cap->rectangle.Height(), int32_t(std::lround(size * an)));
  const double width = R().dropCapLetterCache.LetterMetric(u'M') / 256.0 * size;
  EXPECT_EQ(cap->rectangle.Width(), int32_t(std::lround(width * an)));
}

TEST_F(DropCapTest, ReaderReflowWithPlatesUsesTheScreenLetter) {
  BookData book = test::MakeBook({{u"# One", kStructureChapter}, {kLongParagraph}});
  book.printStyle.dropCap = model::kDropCapOrnamental;
  const LineAtom* cap = DropCapOf(book, true);
  ASSERT_NE(cap, nullptr);
  const int32_t L = R().RowHeightForFont(R().bodyFont.get());
  EXPECT_EQ(cap->rectangle.Height(), 2 * L);
  EXPECT_EQ(cap->dropCapSize, 0.f);
}

TEST(TitlePageText, FootAndAuthorMarkersInEitherSpellingAreHidden) {
  const struct {
    std::u16string text, shown;
  } cases[] = {
      {u"Title\n<!-- foot -->\nPress", u"Title\nPress"},
      {u"Title\n  <!-- QUILLFERN-TITLE-FOOT -->  \nPress", u"Title\nPress"},
      {u"<!--author-->\nA. Writer", u"A. Writer"},
      {u"<!-- quillfern-author -->\nA. Writer", u"A. Writer"},
      {u"<!-- written by quillfern-author -->\nA. Writer", u"<!-- written by quillfern-author -->\nA. Writer"},
      {u"<!-- note -->\nText", u"<!-- note -->\nText"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TitlePageDisplayText(true, c.text), c.shown);
    EXPECT_EQ(TitlePageDisplayText(false, c.text), c.text);
  }
}

// A short lead-in sets the first three words in small capitals, as the
// printed book does, also where the block before settles that a lead-in
// is due: the paragraph after a chapter heading and the one after a scene
// break.
TEST_F(ReadingTest, AShortLeadInSetsThreeWordsAfterAHeadingOrABreak) {
  BookData book = test::MakeBook(
      {{u"# One", kStructureChapter}, {kLongParagraph}, {u"", kStructureSceneBreak}, {kLongParagraph}});
  book.printStyle.firstLine = model::kParagraphShortLeadIn;
  book.printStyle.afterBreak = model::kParagraphShortLeadIn;
  ReadBook(book);
  for (const size_t index : {size_t{1}, size_t{3}}) {
    SCOPED_TRACE(index);
    const auto openings = R().PlanOpenings(index);
    ASSERT_EQ(openings.size(), 1u);
    EXPECT_TRUE(openings[0].leadIn);
    EXPECT_EQ(openings[0].leadInWords, 3);
    int32_t next = 0;
    const BlockLayout layout = Lay(index, 100, next);
    ASSERT_FALSE(layout.rows.empty());
    // The lower-case letters shown as capitals: those of "Morning came over".
    std::u16string capitals;
    for (const LineAtom& atom : layout.rows.front().atoms)
      if (atom.capitals) capitals += atom.text;
    EXPECT_EQ(text::NarrowUtf8(capitals), "orningcameover");
  }
}

TEST_F(ReadingTest, RuleLinesTakeNoOpeningEntry) {
  // The planner's sections match the breaker's lines: a "---" line is a
  // break, not a paragraph, so each paragraph keeps its own entry.
  BookData book = test::MakeBook(
      {{u"# One", kStructureChapter}, {kLongParagraph + u"\n---\n" + kLongParagraph + u"\n" + kLongParagraph}});
  book.printStyle.firstLine = model::kParagraphDropCapAndLeadIn;
  book.printStyle.afterBreak = model::kParagraphLeadIn;
  ReadBook(book);
  const auto openings = R().PlanOpenings(1);
  ASSERT_EQ(openings.size(), 3u);
  EXPECT_TRUE(openings[0].dropCap);
}

}  // namespace
}  // namespace blockview
