// The rows of a card: the find and selection highlight with its extension
// over blanks, the word index kept across rows that are not painted, and
// the diff marks of removed words.
#include "PaintTestSupport.h"

namespace blockview {
namespace {

using test::Canvas;
using test::RendererTest;

class TextRowPaintTest : public RendererTest {
 protected:
  void Prepare(BookData& book) {
    Attach(book);
    R().SetTheme(1, test::ProbePalette());
    R().Reflow();
  }
  // The atom of the first row holding `word`.
  const LineAtom* Find(const BlockLayout& layout, std::u16string_view word) {
    for (const LayoutLine& row : layout.rows)
      for (const LineAtom& atom : row.atoms)
        if (atom.text == word) return &atom;
    return nullptr;
  }
  static int Middle(const Rect& r) { return (r.top + r.bottom) / 2; }
};

TEST_F(TextRowPaintTest, HighlightCoversTheBlanksBetweenSelectedWordsOnly) {
  BookData book = test::MakeBook({{u"alpha beta gamma delta"}});
  Prepare(book);
  const BlockLayout& layout = R().layouts[0];
  const LineAtom* alpha = Find(layout, u"alpha");
  const LineAtom* beta = Find(layout, u"beta");
  const LineAtom* gamma = Find(layout, u"gamma");
  ASSERT_TRUE(alpha && beta && gamma);
  R().highlightBlockId = layout.blockId;
  R().highlightFirst = 1;  // given in either order
  R().highlightLast = 0;
  R().highlightText = 0xFFFFFF;
  Canvas canvas(1064, 800);
  R().Draw(canvas.cr());
  const uint32_t mark = R().highlightFill, card = test::ProbePalette()[1];
  // The highlighted words take the highlight's (light) text colour on the
  // mark; the others keep the dark ink.
  EXPECT_EQ(canvas.CountDark(alpha->rectangle), 0);
  EXPECT_EQ(canvas.CountDark(beta->rectangle), 0);
  EXPECT_GT(canvas.CountDark(gamma->rectangle), 0);
  const int y = Middle(alpha->rectangle);
  EXPECT_EQ(canvas.At((alpha->rectangle.right + beta->rectangle.left) / 2, y), mark);
  EXPECT_EQ(canvas.At((beta->rectangle.right + gamma->rectangle.left) / 2, y), card);
  // Shrunk by one pixel at the top and bottom of the atom.
  EXPECT_EQ(canvas.At((alpha->rectangle.right + beta->rectangle.left) / 2, alpha->rectangle.top), card);
  EXPECT_EQ(canvas.At((alpha->rectangle.right + beta->rectangle.left) / 2, alpha->rectangle.top + 1), mark);
}

TEST_F(TextRowPaintTest, RowsOutsideTheClipStillAdvanceTheWordIndex) {
  std::u16string text;
  for (int i = 0; i < 60; ++i) text += u"word" + std::u16string(1, char16_t(u'a' + i % 26)) + u" ";
  text += u"target";
  BookData book = test::MakeBook({{text}});
  Prepare(book);
  const BlockLayout& layout = R().layouts[0];
  ASSERT_GE(layout.rows.size(), 2u);
  const LineAtom* target = Find(layout, u"target");
  ASSERT_NE(target, nullptr);
  R().highlightBlockId = layout.blockId;
  R().highlightFirst = R().highlightLast = 60;
  Canvas canvas(1064, 800);
  const Rect lastRow = layout.rows.back().rectangle;
  cairo_rectangle(canvas.cr(), 0, lastRow.top, 1064, lastRow.Height());
  cairo_clip(canvas.cr());
  R().Draw(canvas.cr());
  const uint32_t mark = R().highlightFill;
  EXPECT_GT(canvas.Count(target->rectangle, mark), 0);
  // Nothing above the clip was painted, and no other word is marked.
  EXPECT_EQ(canvas.At(layout.card.left + 5, layout.card.top + 5), 0u);
  EXPECT_EQ(canvas.Count({layout.card.left, lastRow.top, target->rectangle.left - 1, lastRow.bottom}, mark), 0);
}

TEST_F(TextRowPaintTest, RemovedWordGetsItsTintAndARedLineInPlaceOfTheStrike) {
  BookData book = test::MakeBook({{u"keep gone keep"}});
  Prepare(book);
  BlockLayout& layout = R().layouts[0];
  LineAtom* gone = nullptr;
  for (LineAtom& atom : layout.rows[0].atoms)
    if (atom.text == u"gone") gone = &atom;
  ASSERT_NE(gone, nullptr);
  gone->diffStatus = 1;
  gone->strike = 1;
  Canvas canvas(1064, 800);
  R().Draw(canvas.cr());
  const Rect& a = gone->rectangle;
  const int redY = a.top + int(1.3 * (a.Height() / 2));
  int red = 0;
  for (int x = a.left; x < a.right; ++x) red += canvas.At(x, redY) == 0x0000FFu;
  EXPECT_EQ(red, a.Width());
  // No strike line in the text colour at the middle; the tint (0.26 card +
  // 0.74 red tint) around the word.
  EXPECT_NE(canvas.At(a.left, a.top + a.Height() / 2), test::ProbePalette()[10]);
  const uint32_t tint = uint32_t(0.26 * 0xFF + 0.74 * 0xFF) | (uint32_t(0.26 * 0xFF + 0.74 * 0x80) << 8) |
                        (uint32_t(0.26 * 0xFF + 0.74 * 0x80) << 16);
  EXPECT_EQ(canvas.At(a.left - 1, a.top), tint);
}

TEST_F(TextRowPaintTest, DropCapOutlineSitsOnItsBaselineInTheTextColour) {
  BookData book = test::MakeBook({{u"Once upon a time."}});
  Prepare(book);
  LineAtom atom;
  atom.text = u"W";
  atom.dropCap = 1;
  atom.dropCapSize = 60;
  atom.dropCapDx = 2;
  atom.dropCapDy = 50;
  Canvas canvas(200, 120);
  cairo_set_source_rgb(canvas.cr(), 1, 1, 1);
  cairo_paint(canvas.cr());
  const Rect rect{20, 20, 90, 80};
  R().DrawDropCap(canvas.cr(), atom, rect, test::ProbePalette()[1]);
  // The letter's ink lies above its baseline (rect top + 50) and right of
  // rect left + 2; nothing below the baseline for a "W".
  EXPECT_GT(canvas.CountDark({rect.left, rect.top, rect.right, rect.top + 50}), 200);
  EXPECT_EQ(canvas.Count({0, rect.top + 52, 200, 120}, test::ProbePalette()[10]), 0);
  EXPECT_EQ(canvas.CountDark({0, 0, rect.left + 2, 120}), 0);
}

}  // namespace
}  // namespace blockview
