// Block painting probed pixel by pixel: card colours by state, the selection
// bars, the gutter rule, reading mode without cards, the heat strip and the
// text of a row painted inside its rectangle.
#include "PaintTestSupport.h"

namespace blockview {
namespace {

using test::BlockSpec;
using test::Canvas;
using test::RendererTest;

class BlockPaintTest : public RendererTest {
 protected:
  void Prepare(BookData& book, bool reading = false) {
    Attach(book);
    R().SetTheme(1, test::ProbePalette());
    R().readingMode = reading;
    R().ResetFonts();
    R().Reflow();
  }
  // A point inside the card's padding, where no text is painted.
  static std::pair<int, int> Padding(const BlockLayout& layout) {
    return {layout.card.left + 5, layout.card.top + 5};
  }
};

std::vector<BlockSpec> ThreeParagraphs() {
  return {{u"The first paragraph of the book, with a few words."},
          {u"The second paragraph."},
          {u"The third and last paragraph of this small book."}};
}

TEST_F(BlockPaintTest, CardsTakeThePanelOrSelectionColourWithTheirFrames) {
  BookData book = test::MakeBook(ThreeParagraphs());
  book.selectedBlockId = 2;
  Prepare(book);
  Canvas canvas(1064, 800);
  R().Draw(canvas.cr());
  const PaletteColours p = test::ProbePalette();
  const BlockLayout& plain = R().layouts[0];
  const BlockLayout& selected = R().layouts[1];
  auto [px, py] = Padding(plain);
  EXPECT_EQ(canvas.At(px, py), p[1]);
  auto [sx, sy] = Padding(selected);
  EXPECT_EQ(canvas.At(sx, sy), p[2]);
  const int middle = (plain.card.top + plain.card.bottom) / 2;
  EXPECT_EQ(canvas.At(plain.card.left, middle), p[4]);
  EXPECT_EQ(canvas.At(selected.card.left, (selected.card.top + selected.card.bottom) / 2), p[5]);
  // Window background beside the cards, and the gutter rule (0.6 window +
  // 0.4 border) at x = 25.
  EXPECT_EQ(canvas.At(1050, middle), p[0]);
  EXPECT_EQ(canvas.At(25, 790), 0xD0D0D0u);
  EXPECT_EQ(canvas.At(24, 790), p[0]);
}

TEST_F(BlockPaintTest, MarkedBlocksGetTheSelectionColourAndAnAccentBarToTheNextCard) {
  BookData book = test::MakeBook(ThreeParagraphs());
  book.selectedBlockId = 3;
  Prepare(book);
  R().selectedIds = {1};
  Canvas canvas(1064, 800);
  R().Draw(canvas.cr());
  const PaletteColours p = test::ProbePalette();
  const BlockLayout& first = R().layouts[0];
  auto [x, y] = Padding(first);
  EXPECT_EQ(canvas.At(x, y), p[2]);
  // The bar runs from this card's top to the next card's top, 6 wide.
  EXPECT_EQ(canvas.At(2, first.card.top), p[5]);
  EXPECT_EQ(canvas.At(5, R().layouts[1].card.top - 1), p[5]);
  EXPECT_NE(canvas.At(2, R().layouts[1].card.top + 1), p[5]);
  EXPECT_NE(canvas.At(6, first.card.top + 2), p[5]);
  // In rearrange mode the bars give way to drag handles.
  R().rearrangeMode = true;
  Canvas again(1064, 800);
  R().Draw(again.cr());
  EXPECT_NE(again.At(2, first.card.top + 2), p[5]);
}

TEST_F(BlockPaintTest, ReadingModePaintsNoCardButMarksTheSelectedBlock) {
  BookData book = test::MakeBook(ThreeParagraphs());
  book.selectedBlockId = 2;
  Prepare(book, true);
  Canvas canvas(1064, 800);
  R().Draw(canvas.cr());
  const PaletteColours p = test::ProbePalette();
  for (const BlockLayout& layout : R().layouts) {
    SCOPED_TRACE(layout.blockId);
    // Card edges and the space beside the text are window background.
    EXPECT_EQ(canvas.At(layout.card.left, layout.card.top + 1), p[0]);
    EXPECT_EQ(canvas.At(layout.card.right - 1, layout.card.bottom - 1), p[0]);
  }
  const BlockLayout& selected = R().layouts[1];
  EXPECT_EQ(canvas.At(selected.card.left - 13, (selected.card.top + selected.card.bottom) / 2), p[5]);
  EXPECT_EQ(canvas.At(selected.card.left - 15, (selected.card.top + selected.card.bottom) / 2), p[0]);
  // No gutter rule and no block numbers.
  EXPECT_EQ(canvas.At(25, 790), p[0]);
  EXPECT_EQ(canvas.CountDark({0, 0, selected.card.left - 16, 800}), 0);
}

TEST_F(BlockPaintTest, TextRowsPutInkInsideTheirRectanglesOnly) {
  BookData book = test::MakeBook(ThreeParagraphs());
  Prepare(book);
  Canvas canvas(1064, 800);
  R().Draw(canvas.cr());
  const BlockLayout& layout = R().layouts[0];
  ASSERT_FALSE(layout.rows.empty());
  const Rect row = layout.rows[0].rectangle;
  EXPECT_GT(canvas.CountDark(row), 100);
  // Right of the last atom and in the card's padding: no ink.
  const int32_t textEnd = layout.rows[0].atoms.back().rectangle.right;
  EXPECT_EQ(canvas.CountDark({textEnd + 2, row.top, layout.card.right - 2, row.bottom}), 0);
  EXPECT_EQ(canvas.CountDark({layout.card.left + 2, layout.card.top + 2, layout.card.right - 2, row.top - 1}), 0);
  // A block the version animation is drawing keeps its card but no text.
  R().animatedBlockId = layout.blockId;
  Canvas animated(1064, 800);
  R().Draw(animated.cr());
  EXPECT_EQ(animated.CountDark(row), 0);
  EXPECT_EQ(animated.At(layout.card.left + 5, layout.card.top + 5), test::ProbePalette()[1]);
}

TEST_F(BlockPaintTest, ScrollingMovesEverythingUpAndTheClipLimitsThePaint) {
  BookData book = test::MakeBook(ThreeParagraphs());
  Prepare(book);
  R().scrollY = 40;
  Canvas canvas(1064, 800);
  R().Draw(canvas.cr());
  const BlockLayout& layout = R().layouts[1];
  EXPECT_GT(canvas.CountDark({layout.rows[0].rectangle.left, layout.rows[0].rectangle.top - 40,
                              layout.rows[0].rectangle.right, layout.rows[0].rectangle.bottom - 40}),
            50);
  EXPECT_EQ(canvas.At(layout.card.left + 5, layout.card.top - 40 + 5), test::ProbePalette()[1]);
}

TEST_F(BlockPaintTest, HeatStripRunsFromYellowToRaspberryAndSkipsSingleVersions) {
  BookData book = test::MakeBook(ThreeParagraphs());
  // Versions: 1, 2 and 4 (M = 3).
  for (int extra : {1, 3}) {
    BookBlock& block = book.blocks[extra == 1 ? 1 : 2];
    for (int k = 0; k < extra; ++k) block.versions.push_back(block.versions[0]);
  }
  Prepare(book);
  R().showHeatMap = true;
  Canvas canvas(1064, 800);
  R().Draw(canvas.cr());
  auto strip = [&](size_t i) {
    const BlockLayout& l = R().layouts[i];
    return canvas.At(l.card.right + 12, (l.card.top + l.card.bottom) / 2);
  };
  const uint32_t window = test::ProbePalette()[0];
  EXPECT_EQ(strip(0), window);
  // f = 0: 0.4·window + 0.6·(220, 180, 50); f = 1: (182, 54, 103).
  auto mix = [&](uint32_t r, uint32_t g, uint32_t b) {
    return uint32_t(0.4 * 0xF0 + 0.6 * r) | (uint32_t(0.4 * 0xF0 + 0.6 * g) << 8) | (uint32_t(0.4 * 0xF0 + 0.6 * b) << 16);
  };
  EXPECT_EQ(strip(1), mix(220, 180, 50));
  EXPECT_EQ(strip(2), mix(182, 54, 103));
}

TEST_F(BlockPaintTest, DropLineSitsBetweenCardsOrBelowTheLastAndNowhereBeyond) {
  BookData book = test::MakeBook(ThreeParagraphs());
  Prepare(book);
  const PaletteColours p = test::ProbePalette();
  const auto& l = R().layouts;
  struct Case {
    int32_t index;
    int32_t y;  // -1: no line
  };
  const Case cases[] = {{0, l[0].card.top - 3},
                        {2, (l[1].card.bottom + l[2].card.top) / 2},
                        {3, l[2].card.bottom + R().blockGap / 2},
                        {4, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    R().dropIndex = c.index;
    Canvas canvas(1064, 800);
    R().Draw(canvas.cr());
    if (c.y < 0) {
      EXPECT_EQ(canvas.Count({4, 0, 1064 - R().rightMargin - 12, 800}, p[5]), 0);
      continue;
    }
    EXPECT_EQ(canvas.At(4, c.y), p[5]);
    EXPECT_EQ(canvas.At(1064 - R().rightMargin - 13, c.y + 1), p[5]);
    EXPECT_NE(canvas.At(3, c.y), p[5]);
  }
  R().dropIndex = 1;
  R().dropInvalid = true;
  Canvas invalid(1064, 800);
  R().Draw(invalid.cr());
  EXPECT_EQ(invalid.At(10, (l[0].card.bottom + l[1].card.top) / 2), 0x2828C8u);
}

// The card being dragged in rearrange mode follows the mouse on screen: its
// content y is moved up by the scroll like every other rectangle.
TEST_F(BlockPaintTest, TheDragGhostIsPaintedWhereTheViewIsScrolled) {
  BookData book = test::MakeBook(ThreeParagraphs());
  book.selectedBlockId = 0;
  Prepare(book);
  const PaletteColours p = test::ProbePalette();
  const auto& l = R().layouts;
  R().rearrangeMode = true;
  R().draggedBlockId = l[2].blockId;
  R().dragY = l[1].card.top;  // content y of the ghost's top
  R().scrollY = 40;
  Canvas canvas(1064, 800);
  R().Draw(canvas.cr());
  const int32_t top = l[1].card.top - 40;  // where card 1 shows, and the ghost over it
  EXPECT_EQ(canvas.At(l[2].card.left + 6, top + 6), p[2]);
  const int32_t height = l[2].card.Height();
  EXPECT_GT(canvas.Count({l[2].card.left, top, l[2].card.left + 2, top + height}, p[5]), height / 4);  // its frame
  EXPECT_NE(canvas.At(l[2].card.left + 6, top + height + 3), p[2]);  // and nothing below it
}

TEST_F(BlockPaintTest, SelectedChapterGetsAPanelDownToItsLastCard) {
  BookData book = test::MakeBook({{u"# One", kStructureChapter}, {u"Text of the chapter."}, {u"More text."},
                                  {u"# Two", kStructureChapter}, {u"Text of the second."}});
  book.selectedBlockId = 1;
  Prepare(book);
  Canvas canvas(1064, 800);
  R().Draw(canvas.cr());
  const PaletteColours p = test::ProbePalette();
  const BlockLayout& last = R().layouts[2];
  // Beside the cards and 20 below the last one: the panel, not the window.
  EXPECT_NE(canvas.At(last.card.right + 8, last.card.bottom + 20), p[0]);
  EXPECT_EQ(canvas.At(last.card.right + 8, last.card.bottom + 26), p[0]);
  // The second chapter, not selected, has none.
  const BlockLayout& second = R().layouts[4];
  EXPECT_EQ(canvas.At(second.card.right + 8, second.card.bottom + 10), p[0]);
}

TEST_F(BlockPaintTest, PictureBlockShowsItsBitmapOrThePlaceholder) {
  BookData book = test::MakeBook({{u"Text before."}, {u"", kStructureBody, kBlockPicture}});
  Prepare(book);
  BlockLayout& layout = R().layouts[1];
  Canvas empty(1064, 800);
  R().Draw(empty.cr());
  EXPECT_GT(empty.CountDark(layout.card, 0xA0), 20);  // "[ No Image ]"

  auto bitmap = std::make_shared<platform::RasterImage>();
  bitmap->width = bitmap->height = 4;
  for (int i = 0; i < 16; ++i) bitmap->pixels.insert(bitmap->pixels.end(), {0, 0x80, 0xFF, 0xFF});
  R().pictureCache[layout.blockId] = {bitmap, 0};
  layout.pictureWidth = 40;
  layout.pictureHeight = 20;
  Canvas shown(1064, 800);
  R().Draw(shown.cr());
  const int centre = (layout.card.left + layout.card.right) / 2;
  EXPECT_EQ(shown.At(centre, layout.card.top + R().cardPadding + 10), 0xFF8000u);
  EXPECT_EQ(shown.Count(layout.card, 0xFF8000u), 40 * 20);
}

// A picture whose thumbnail is still to be made is not missing: its card
// shows the place the thumbnail will fill, one shade a little off the
// card's, and no "[ No Image ]".
TEST_F(BlockPaintTest, ADueThumbnailShowsItsPlaceNotNoImage) {
  BookData book = test::MakeBook({{u"Text before."}, {u"", kStructureBody, kBlockPicture}});
  book.blocks[1].picture.pictureId = 7;
  book.blocks[1].picture.thumbnailWidth = 60;
  book.blocks[1].picture.thumbnailHeight = 40;
  PicturePool pool;
  pool[7] = PictureAsset{{1, 2, 3, 4, 5}, 600, 400};  // not decoded while the thumbnail is due
  Attach(book);
  R().pictureAssets = &pool;
  R().SetTheme(1, test::ProbePalette());
  R().ResetFonts();
  R().Reflow();
  const BlockLayout& layout = R().layouts[1];
  ASSERT_TRUE(layout.pictureDue);
  Canvas canvas(1064, 800);
  R().Draw(canvas.cr());

  const Rect inside{layout.card.left + 2, layout.card.top + 2, layout.card.right - 2, layout.card.bottom - 2};
  EXPECT_EQ(canvas.CountDark(inside, 0xA0), 0) << "no words in the card";
  const int32_t left = layout.card.left + (layout.card.Width() - 60) / 2;
  const int32_t top = layout.card.top + R().cardPadding;
  const uint32_t shade = canvas.At(left, top);
  EXPECT_NE(shade, test::ProbePalette()[1]);
  EXPECT_EQ(canvas.Count({left, top, left + 60, top + 40}, shade), 60 * 40);
  EXPECT_EQ(canvas.Count(inside, shade), 60 * 40) << "the place is the thumbnail's size";
}

TEST_F(BlockPaintTest, ALongNoteIsCutWithinTheLabelStrip) {
  std::u16string note;
  for (int i = 0; i < 12; ++i) note += u"A note that goes on and on about this paragraph. ";
  BookData book = test::MakeBook({{u"The first paragraph."}, {u"The second paragraph.", kStructureBody, kBlockText, note}});
  Prepare(book);
  Canvas canvas(1064, 800);
  R().Draw(canvas.cr());
  const BlockLayout& noted = R().layouts[1];
  ASSERT_FALSE(noted.note.empty());
  // The note's line above the card fills the label strip, left of the card
  // too, and stops at the strip's left edge.
  EXPECT_GT(canvas.CountDark({noted.card.left, noted.label.top, noted.card.right, noted.label.bottom}), 40);
  EXPECT_GT(canvas.CountDark({noted.label.left, noted.label.top, noted.card.left, noted.label.bottom}), 0);
  EXPECT_EQ(canvas.CountDark({0, noted.label.top, noted.label.left, noted.label.bottom}), 0);
}

TEST_F(BlockPaintTest, PaintsWithoutABook) {
  CBlockRenderer renderer;
  renderer.viewRect = {0, 0, 300, 200};
  renderer.SetTheme(1, test::ProbePalette());
  Canvas canvas(300, 200);
  renderer.Draw(canvas.cr());
  EXPECT_EQ(canvas.At(150, 100), test::ProbePalette()[0]);
}

}  // namespace
}  // namespace blockview
