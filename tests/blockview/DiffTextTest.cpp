// Styled diff runs, diff-token rows and change marks.
#include "blockview/DiffText.h"

#include "BlockViewTestSupport.h"

namespace blockview {
namespace {

using test::RendererTest;
using text::WordDiffToken;

// Checks three parts of showing a diff: rows laid out from plain tokens, changed flags carried
// over to atoms already laid out, and runs that merge two texts with their emphasis. Tokens are
// made here, with kind 0 for words, 1 for marks, 2 for blanks and 3 for line breaks. The fixture
// supplies a body font for the tests that measure text; the tests of AttachChangeMarks build their
// atoms by hand and need no renderer.
WordDiffToken Tok(std::u16string text, int32_t kind, bool changed = false) {
  WordDiffToken t;
  t.text = std::move(text);
  t.kind = kind;
  t.changed = changed;
  return t;
}

class DiffTextTest : public RendererTest {
 protected:
  void SetUp() override {
    RendererTest::SetUp();
    book_ = test::MakeBook({{u"x"}});
    Attach(book_);
    R().EnsureBodyFont();
  }
  const ScreenFont& Font() { return *R().bodyFont; }
  BookData book_;
};

TEST_F(DiffTextTest, TokenRows) {
  auto rows = LayoutDiffTokens({}, 5, 7, 100, Font(), 20);
  ASSERT_EQ(rows.size(), 1u);
  // Even without tokens there is one row, with the full width and height: from 5 to 105 and from 7
  // to 27.
  EXPECT_EQ(rows[0].rectangle, (Rect{5, 7, 105, 27}));

  rows = LayoutDiffTokens({Tok(u"word", 0), Tok(u"\n", 3)}, 0, 0, 100, Font(), 20);
  // A break at the very end opens a second, empty row.
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_TRUE(rows[0].paragraphEnd);

  rows = LayoutDiffTokens({Tok(u"word", 0), Tok(u"\n", 3), Tok(u" ", 2)}, 0, 0, 100, Font(), 20);
  // A blank after that break is dropped, and the row it would stand on goes with it.
  EXPECT_EQ(rows.size(), 1u);
}

TEST_F(DiffTextTest, ClosingPunctuationStaysOnItsRowAndOpeningWraps) {
  const int32_t w = Font().TextExtent(u"word");
  auto rows = LayoutDiffTokens({Tok(u"word", 0), Tok(u",", 1)}, 0, 0, w, Font(), 20);
  ASSERT_EQ(rows.size(), 1u);
  // The column fits the word exactly. The comma joins the word's atom and runs past the edge,
  // while an opening bracket moves to the next row.
  EXPECT_EQ(rows[0].atoms.back().text, u"word,");
  rows = LayoutDiffTokens({Tok(u"word", 0), Tok(u"(", 1)}, 0, 0, w, Font(), 20);
  EXPECT_EQ(rows.size(), 2u);
}

TEST_F(DiffTextTest, LeadingBlanksVanishExceptInFencedCode) {
  auto rows = LayoutDiffTokens({Tok(u"  ", 2), Tok(u"a", 0)}, 0, 0, 500, Font(), 20);
  EXPECT_EQ(rows[0].atoms.size(), 1u);
  rows = LayoutDiffTokens({Tok(u"```", 1), Tok(u"\n", 3), Tok(u"  ", 2), Tok(u"a", 0)}, 0, 0, 500, Font(), 20);
  ASSERT_EQ(rows.size(), 2u);
  // The fence mark on the first row makes the second one code, so its leading blanks stay as an
  // atom before the letter.
  EXPECT_EQ(rows[1].atoms.size(), 2u);
}

TEST(AttachChangeMarks, SixCandidateWindow) {
  // The search goes on after the token matched last. Five marks and the word make six candidates,
  // so it is found; with six marks the word is the seventh and is missed.
  for (const auto& [markers, found] : {std::pair{5, true}, {6, false}}) {
    std::vector<WordDiffToken> tokens{Tok(u"first", 0)};
    for (int i = 0; i < markers; ++i) tokens.push_back(Tok(u"**", 1));
    tokens.push_back(Tok(u"second", 0, true));
    BlockLayout layout;
    layout.rows.resize(1);
    for (const char16_t* t : {u"first", u"second"}) {
      LineAtom atom;
      atom.text = t;
      layout.rows[0].atoms.push_back(atom);
    }
    AttachChangeMarks(layout, tokens);
    EXPECT_EQ(layout.rows[0].atoms[1].changed, found ? 1 : 0) << markers;
  }
}

TEST(AttachChangeMarks, TableSeparatorsAreNoCandidatesAndPrefixesMatchWords) {
  // Six table tokens stand before the word, which would put it outside the window of six if they
  // were counted.
  std::vector<WordDiffToken> tokens{Tok(u"|", 1), Tok(u"---", 1), Tok(u"|", 1), Tok(u"---", 1), Tok(u"|", 1),
                                    Tok(u"|---|", 1), Tok(u"go", 0, true)};
  BlockLayout layout;
  layout.rows.resize(1);
  LineAtom atom;
  atom.text = u"going";
  layout.rows[0].atoms.push_back(atom);
  AttachChangeMarks(layout, tokens);
  // The token is only the start of the atom's text, and that is enough to mark it.
  EXPECT_EQ(layout.rows[0].atoms[0].changed, 1);
}

TEST_F(DiffTextTest, StyledDiffKeepsEachSidesEmphasis) {
  const auto runs = R().BuildStyledDiffRuns(u"a **old** word", u"a **new** Word");
  std::vector<std::pair<std::u16string, int32_t>> significant;
  for (const auto& run : runs) {
    // Blanks and breaks are left out, so that only words and marks are compared.
    if (run.kind > 1) continue;
    significant.emplace_back(run.text, run.diffStatus);
    if (run.text == u"old" || run.text == u"new") {
      EXPECT_TRUE(run.bold);
    }
  }
  // Status 0 is text of both sides, 1 of the first only and 2 of the second only. A difference in
  // case alone counts as no change, and the first text's spelling is shown.
  const std::vector<std::pair<std::u16string, int32_t>> expected{{u"a", 0}, {u"old", 1}, {u"new", 2}, {u"word", 0}};
  EXPECT_EQ(significant, expected);
}

// Words added after the end of the first text: the blank before them belongs
// to the second text only, so it is taken from there, and the runs keep both
// sides' emphasis instead of being given up for the plain token layout.
TEST_F(DiffTextTest, StyledDiffOfWordsAddedAtTheEnd) {
  const auto runs = R().BuildStyledDiffRuns(u"one *two*", u"one *two* **three**");
  std::vector<std::pair<std::u16string, int32_t>> shown;
  for (const auto& run : runs) shown.emplace_back(run.text, run.diffStatus);
  // The blank before the added word has status 0 although only the second text holds it.
  const std::vector<std::pair<std::u16string, int32_t>> expected{
      {u"one", 0}, {u" ", 0}, {u"two", 0}, {u" ", 0}, {u"three", 2}};
  ASSERT_EQ(shown, expected);
  EXPECT_TRUE(runs[2].italic);
  EXPECT_TRUE(runs[4].bold);
}

}  // namespace
}  // namespace blockview
