/*
 * Checks the book model's defaults, its live word count, the comparing and deriving of house
 * styles, the rescaling of picture edits, the search for pictures in use, and the page setup made
 * from a layout and a style. Each test builds its own objects, so none depends on another having
 * run. Numbers are compared exactly, apart from one computed line height, so even a default that
 * is off by the last bit fails.
 */
#include "model/BookData.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>

#include "model/HouseStyles.h"
#include "model/PageSetup.h"
#include "text/WordCount.h"

namespace {

// Leaves the id at its default and does not check liveIndex against the versions, so a test can
// build a block whose index points past them, or one with no versions at all.
BookBlock Block(uint32_t kind, std::vector<std::u16string> texts, uint32_t liveIndex = 0) {
  BookBlock block;
  block.kind = kind;
  for (auto& text : texts) {
    BlockVersion version;
    version.SetText(std::move(text));
    block.versions.push_back(version);
  }
  block.liveIndex = liveIndex;
  return block;
}

}  // namespace

TEST(BookData, NewBookHasTheDocumentedDefaults) {
  const BookData book;
  EXPECT_TRUE(book.blocks.empty());
  EXPECT_EQ(book.selectedBlockId, 0u);
  EXPECT_EQ(book.printStyle.id, "prose.standard");
  EXPECT_EQ(book.epubStyle.id, "prose.standard");
  EXPECT_EQ(book.pageLayout.trimWidth, 432);
  EXPECT_EQ(book.pageLayout.trimHeight, 648);
  EXPECT_EQ(book.pageLayout.insideMargin, 54);
  EXPECT_EQ(book.pageLayout.outsideMargin, 36);
  EXPECT_EQ(book.pageLayout.bodySize, 11);
  EXPECT_EQ(book.docxPage.width, 612);
  EXPECT_EQ(book.docxPage.height, 792);
  // These two defaults are the doubles right next to 0.8 and 0.9, one step below and one step
  // above, about 1.1e-16 away. Writing plain 0.8 or 0.9 as the default would fail, and so would a
  // comparison elsewhere that expects the round value.
  EXPECT_EQ(book.printStyle.h2Scale, std::nextafter(0.8, 0.0));
  EXPECT_EQ(book.printStyle.h3Scale, std::nextafter(0.9, 1.0));
}

TEST(BookData, LiveWordsCountOnlyTextBlocks) {
  BookData book;
  // The first block has three versions but a live index of 7, and the last version is counted:
  // "three whole words" gives 3, where the others would give 1 or 2. In the quoted sentence the
  // dash is no word, which leaves 4. The text block without versions adds nothing.
  book.blocks = {Block(kBlockText, {u"one", u"two words", u"three whole words"}, 7),
                 Block(kBlockSummary, {u"not counted at all"}), Block(kBlockNotes, {u"nor this"}),
                 Block(kBlockText, {u"\u201CHello,\u201D she said \u2014 twice."}), Block(kBlockText, {})};
  EXPECT_EQ(book.CountLiveWords(), 3u + 4u);
}

// A word needs a letter or a digit, so dashes and dots alone count 0, and an apostrophe does not
// split one. A tab separates words but a no-break space does not, and a run of Chinese characters
// without blanks counts as one.
TEST(BookData, WordCountTable) {
  const std::pair<std::u16string, uint64_t> cases[] = {
      {u"", 0}, {u"   ", 0}, {u"one", 1}, {u" two  words\n", 2}, {u"\u2014 - ... !", 0},
      {u"it's 42", 2}, {u"caf\u00E9\tna\u00EFve", 2}, {u"\u4E2D\u6587", 1}, {u"a\u00A0b", 1},
  };
  for (const auto& [text, words] : cases) EXPECT_EQ(CountWords(text), words);
}

TEST(BookData, StyleAndLayoutComparisons) {
  HouseStyle a, b;
  b.id = "prose.classic";
  // The == operator leaves the id out while Equals counts it, so two styles that look alike under
  // different ids are told apart by Equals alone.
  EXPECT_TRUE(a == b);
  EXPECT_FALSE(a.Equals(b));
  b.titleFont = u"Lora";
  EXPECT_FALSE(a == b);

  PageLayout p, q;
  EXPECT_TRUE(p == q);
  // Both layouts hold the same NaN, yet they differ, because the margins are compared as numbers
  // and not as bytes.
  p.topMargin = q.topMargin = std::nan("");
  EXPECT_FALSE(p == q);

  // An empty family name compares equal to Georgia. The comparison minds the case, so "georgia" is
  // another font.
  EXPECT_TRUE(SameFontFamily(u"", u"Georgia"));
  EXPECT_FALSE(SameFontFamily(u"georgia", u"Georgia"));
}

TEST(BookData, EpubStyleIsDerivedFromThePrintStyle) {
  HouseStyle elegant = model::FindBuiltInHouseStyle("prose.elegant");
  elegant.bodyFont = u"Some Other Font";  // fonts are left out of the comparison
  HouseStyle derived = DeriveEpubHouseStyle(elegant);
  HouseStyle expected = model::FindBuiltInHouseStyle("epub.prose.classic");
  // The numbering follows the print style, not the built-in EPUB style, so it is copied over
  // before the two are compared.
  expected.numbering = elegant.numbering;
  EXPECT_TRUE(derived.Equals(expected));

  // A drop cap limits the first-line style: with dropCap 2 a firstLine of 3 comes out as 2, and
  // with dropCap 0 it stays 3. The scene scale is carried over as it is, and these edits do not
  // change which EPUB style is picked.
  elegant.firstLine = 3;
  elegant.dropCap = 2;
  elegant.sceneScale = 1.5;
  derived = DeriveEpubHouseStyle(elegant);
  EXPECT_EQ(derived.id, "epub.prose.classic");
  EXPECT_EQ(derived.firstLine, 2);
  EXPECT_EQ(derived.sceneScale, 1.5);

  elegant.dropCap = 0;
  EXPECT_EQ(DeriveEpubHouseStyle(elegant).firstLine, 3);
  EXPECT_EQ(EpubStyleNameFor(model::FindBuiltInHouseStyle("prose.contemporary")), "epub.prose.standard");
  // A style without an EPUB counterpart keeps its own name.
  EXPECT_EQ(EpubStyleNameFor(model::FindBuiltInHouseStyle("technical.clean")), "technical.clean");
}

TEST(BookData, RescalingMovesCropsOnlyForARealChange) {
  BlockPicture picture;
  PictureEditStep crop;
  crop.kind = 1;
  // x, y, width and height sit in the first four slots.
  crop.slots[0] = std::bit_cast<uint32_t>(10.0f), crop.slots[1] = std::bit_cast<uint32_t>(20.0f);
  crop.slots[2] = std::bit_cast<uint32_t>(30.0f), crop.slots[3] = std::bit_cast<uint32_t>(40.0f);
  // A second step of another kind, which no rescaling may touch, even though its slots could be
  // read as floats too.
  picture.editSteps = {crop, PictureEditStep{2, {1}}};
  const auto before = picture.editSteps;
  // Three calls that must change nothing: the same size, an old width of zero, which would
  // otherwise be divided by, and a negative new width.
  picture.RescaleForNewSize(100, 100, 100, 100);
  picture.RescaleForNewSize(0, 100, 200, 200);
  picture.RescaleForNewSize(100, 100, -2, 200);
  EXPECT_EQ(picture.editSteps, before);
  // The width doubles and the height halves, so x 10 becomes 20, y 20 becomes 10, width 30 becomes
  // 60 and height 40 becomes 20. Factors of 2 and 0.5 are exact in floating point, which is why
  // plain equality holds.
  picture.RescaleForNewSize(100, 100, 200, 50);
  const uint32_t* slots = picture.editSteps[0].slots;
  EXPECT_EQ(std::bit_cast<float>(slots[0]), 20);
  EXPECT_EQ(std::bit_cast<float>(slots[1]), 10);
  EXPECT_EQ(std::bit_cast<float>(slots[2]), 60);
  EXPECT_EQ(std::bit_cast<float>(slots[3]), 20);
  EXPECT_EQ(slots[4] | slots[5] | slots[6] | slots[7], 0u);
  EXPECT_EQ(picture.editSteps[1], before[1]);
}

TEST(BookData, PictureIdsInUseAreIncompleteBehindAnUnreadableDrawing) {
  BookData book;
  std::set<uint32_t> ids;
  EXPECT_TRUE(PictureAssetIdsInUse(book, ids));
  BookBlock picture;
  picture.kind = kBlockPicture;
  picture.picture.pictureId = 5;
  book.blocks = {picture};
  EXPECT_TRUE(PictureAssetIdsInUse(book, ids));
  auto scene = std::make_shared<model::ImageAnnotationScene>();
  scene->rawBytes = {1, 2, 3};
  book.blocks[0].picture.annotations = scene;
  // Cleared so that the 5 found below must come from this call. The result is false, yet the ids
  // that could be read are still collected; a caller must then not take an id missing from the set
  // as unused.
  ids.clear();
  EXPECT_FALSE(PictureAssetIdsInUse(book, ids));
  EXPECT_EQ(ids, std::set<uint32_t>{5});
}

TEST(PageSetup, MadeFromLayoutStyleAndFlags) {
  const BookData book;
  const PageSetup base = MakePageSetup(book.pageLayout, book.printStyle, true, true);
  EXPECT_EQ(base.versoHead, book.printStyle.verso);
  EXPECT_EQ(base.rectoHead, book.printStyle.recto);
  // The justify flag leaves no trace in the setup, so switching it gives an equal one; the
  // hyphenate flag does count.
  EXPECT_TRUE(MakePageSetup(book.pageLayout, book.printStyle, false, true) == base);
  EXPECT_FALSE(MakePageSetup(book.pageLayout, book.printStyle, true, false) == base);

  PageLayout noHeads = book.pageLayout;
  noHeads.runningHeads = false;
  const PageSetup off = MakePageSetup(noHeads, book.printStyle, true, true);
  EXPECT_EQ(off.versoHead, 0);
  EXPECT_EQ(off.rectoHead, 0);

  HouseStyle style = book.printStyle;
  for (uint8_t sceneBreak = 0; sceneBreak <= 4; ++sceneBreak) {
    style.sceneBreak = sceneBreak;
    EXPECT_EQ(MakePageSetup(book.pageLayout, style, true, true).blankLineSceneBreak, sceneBreak == 1);
  }

  // The margins take more than the page has, 100 - 54 - 54 = -8, and the text block is held at 72
  // each way instead of going negative. A negative leading likewise falls back to a line scale of
  // 1.
  PageLayout tiny = book.pageLayout;
  tiny.trimWidth = tiny.trimHeight = 100;
  tiny.insideMargin = tiny.outsideMargin = tiny.topMargin = tiny.bottomMargin = 54;
  tiny.leading = -1;
  const PageSetup small = MakePageSetup(tiny, style, true, true);
  EXPECT_EQ(small.TextBlockWidth(), 72);
  EXPECT_EQ(small.TextBlockHeight(), 72);
  EXPECT_EQ(small.LineScale(), 1);
}

TEST(PageSetup, NewBookDefaultsAndNaN) {
  const BookData book;
  const PageSetup setup = MakePageSetup(book.pageLayout, book.printStyle, book.justify, book.hyphenate);
  // Fields not set here keep their PageSetup defaults and are compared as well, so a new field
  // that MakePageSetup fills differently has to be added to this list.
  PageSetup expected;
  expected.trimWidth = 432;
  expected.trimHeight = 648;
  expected.binding = kBindingFacingPages;
  expected.insideMargin = 54;
  expected.outsideMargin = 36;
  expected.topMargin = 54;
  expected.bottomMargin = 54;
  expected.bodySize = 11;
  expected.leading = 1.35;
  expected.pageNumber = kFolioFootOutside;
  expected.versoHead = kHeadAuthor;
  expected.rectoHead = kHeadChapterTitle;
  expected.keepLinesTogether = true;
  expected.keepCodeTogether = true;
  expected.hyphenate = true;
  expected.chapterStart = kChapterNewPage;
  EXPECT_TRUE(setup == expected);
  EXPECT_DOUBLE_EQ(setup.LineHeight(), 11 * 1.35);
  // 432 less the margins of 54 and 36.
  EXPECT_EQ(setup.TextBlockWidth(), 342);

  PageLayout nan = book.pageLayout;
  nan.topMargin = std::nan("");
  // The NaN goes through into the setup instead of being replaced by a default, so code that
  // compares setups to notice a change would see one every time.
  const PageSetup withNaN = MakePageSetup(nan, book.printStyle, true, true);
  EXPECT_FALSE(withNaN == withNaN);  // a NaN never compares equal, not even to itself
}
