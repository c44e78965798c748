// Word boxes, word alignment, edit distance, ink analysis, sprites, the
// timeline and the dump bitmap of the version animation.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "blockview/VersionAnimationFrames.h"
#include "platform/ImageCodec.h"
#include "tests/support/TempFolder.h"

namespace blockview {
namespace {

// The zero rectangle suits tests in which only the text counts, such as those for edit distance
// and table size.
WordBox Box(std::u16string text, int32_t left = 0, int32_t top = 0, int32_t right = 0, int32_t bottom = 0) {
  WordBox box;
  box.text = std::move(text);
  box.left = left;
  box.top = top;
  box.right = right;
  box.bottom = bottom;
  return box;
}

// An atom made without a rectangle has an empty one, which CollectWordBoxes skips in a text row
// but accepts in a table row.
LineAtom Atom(std::u16string text, int32_t kind = 0, Rect rectangle = {}) {
  LineAtom atom;
  atom.text = std::move(text);
  atom.kind = kind;
  atom.rectangle = rectangle;
  return atom;
}

// Lays the words out in one row, 8 units per character with gaps of 5. "the colour red" gives 0 to
// 24, 29 to 77 and 82 to 106; with "color" the second box ends at 69 and "red" starts at 74, so a
// changed word shifts all that follow it.
std::vector<WordBox> Words(std::initializer_list<const char16_t*> texts) {
  std::vector<WordBox> boxes;
  int32_t x = 0;
  for (const char16_t* text : texts) {
    const int32_t width = int32_t(std::u16string_view(text).size()) * 8;
    boxes.push_back(Box(text, x, 10, x + width, 30));
    x += width + 5;
  }
  return boxes;
}

TEST(AlignWords, OneReplacedWordIsOneHunkWithItsEditDistance) {
  const auto before = Words({u"the", u"colour", u"red"});
  const auto after = Words({u"the", u"color", u"red"});
  const WordAlignment a = AlignWords(before, after);
  ASSERT_TRUE(a.ok);
  EXPECT_EQ(a.kept, 2);
  EXPECT_EQ(a.removed, 1);
  EXPECT_EQ(a.inserted, 1);
  EXPECT_EQ(a.hunks, 1);
  // A hunk counts here when it swaps exactly one word for one; its edit distance, 1 for the
  // dropped "u", feeds maxEdit.
  EXPECT_EQ(a.oneForOne, 1);
  EXPECT_EQ(a.maxEdit, 1);
  // "red" is narrower after the change, so its box moved.
  EXPECT_EQ(a.moved, 1);
  // Two kept words, one removal and one insertion make four ops, in reading order with the removal
  // ahead of the insertion.
  ASSERT_EQ(a.ops.size(), 4u);
  EXPECT_EQ(a.ops[0].kind, kAlignKeep);
  EXPECT_EQ(a.ops[1].kind, kAlignRemove);
  EXPECT_EQ(a.ops[1].oldIndex, 1);
  EXPECT_EQ(a.ops[2].kind, kAlignInsert);
  EXPECT_EQ(a.ops[2].newIndex, 1);
  EXPECT_EQ(a.ops[3].kind, kAlignKeep);
}

// Matching ignores case and treats curly and straight quotes, and long and short dashes, as equal,
// so purely typographic changes yield no hunk.
TEST(AlignWords, CaseQuotesAndDashesAlignAsKept) {
  const auto before = Words({u"\u201CHello\u201D", u"\u2014", u"it\u2019s", u"Night"});
  const auto after = Words({u"\"hello\"", u"-", u"it's", u"night"});
  const WordAlignment a = AlignWords(before, after);
  ASSERT_TRUE(a.ok);
  EXPECT_EQ(a.kept, 4);
  // None of the counts can be negative, so a sum of 0 means that each is 0.
  EXPECT_EQ(a.removed + a.inserted + a.hunks, 0);
}

TEST(AlignWords, SeparateHunksAndInsertionsAtTheEnds) {
  const auto before = Words({u"a", u"b", u"c", u"d"});
  const auto after = Words({u"x", u"a", u"c", u"d", u"e", u"f"});
  const WordAlignment a = AlignWords(before, after);
  ASSERT_TRUE(a.ok);
  // The kept words are a, c and d. Kept plus removed gives the old count, 3 + 1 = 4, and kept plus
  // inserted the new one, 3 + 3 = 6.
  EXPECT_EQ(a.kept, 3);
  EXPECT_EQ(a.removed, 1);
  EXPECT_EQ(a.inserted, 3);
  EXPECT_EQ(a.hunks, 3);  // +x, -b, +e f
  // No hunk pairs one removal with one insertion: "x" and "e f" only insert, "b" only removes.
  EXPECT_EQ(a.oneForOne, 0);
  EXPECT_EQ(a.oldCount, 4);
  EXPECT_EQ(a.newCount, 6);
}

TEST(AlignWords, RefusesTablesAboveTheCap) {
  // 1413 + 1 squared is under two million cells; 1414 + 1 squared is over.
  std::vector<WordBox> small(1413, Box(u"w")), large(1414, Box(u"w"));
  // The tables have 1414 × 1414 = 1,999,396 and 1415 × 1415 = 2,002,225 cells. All words are
  // equal, so size alone decides the outcome.
  EXPECT_TRUE(AlignWords(small, small).ok);
  const WordAlignment a = AlignWords(large, large);
  EXPECT_FALSE(a.ok);
  // A refused alignment carries no ops, so a caller has to look at ok before reading an empty list
  // as "no words".
  EXPECT_TRUE(a.ops.empty());
}

// Distances are exact up to 8 and stop at 9, which stands for "9 or more". "kitten" to "sitting"
// takes 3 edits: two replaced letters and one added. The colour pair is tried both ways round, as
// the order must not matter.
TEST(WordEditDistance, Cases) {
  struct Case {
    const char16_t* a;
    const char16_t* b;
    int32_t distance;
  } cases[] = {
      {u"colour", u"color", 1},         {u"color", u"colour", 1},   {u"kitten", u"sitting", 3},
      {u"same", u"same", 0},            {u"", u"abc", 3},           {u"word", u"wordlonger", 6},
      {u"a", u"a123456789", 9},         // longer by 9: 9 without computing
      {u"abcdefghij", u"jihgfedcba", 9},  // 10 edits, reported as 9
      {u"abcdefgh", u"", 8},
  };
  for (const Case& c : cases) {
    // The message gives lengths because a char stream cannot print char16_t text.
    EXPECT_EQ(WordEditDistance(Box(c.a), Box(c.b)), c.distance)
        << "lengths " << std::u16string_view(c.a).size() << " and " << std::u16string_view(c.b).size();
  }
}

TEST(EvaluateTimeline, FullAndQuickValues) {
  // Movement eases out as 1 - (1 - t / 450)³, fade-out falls to 0 over 200, and fade-in rises from
  // 180 to 450, so at 225 it is 45 / 270. The cross-fade takes half the movement time, 225. The
  // highlight stays at 1 until 450 and then falls to 0 at 1450: at 950 it is halfway, 0.5.
  const AnimationTimeline full{450, 200, 180, 450, 1450};
  // A last value of 0 means no highlight at all, so this timeline is finished as soon as its
  // movement ends. At 60 the fade-out is 1 - 60 / 80 and the fade-in (60 - 40) / (120 - 40), both
  // 0.25.
  const AnimationTimeline quick{120, 80, 40, 120, 0};
  struct Case {
    const AnimationTimeline* timeline;
    double t;
    double move, fadeOut, fadeIn, highlight, crossFade;
    bool animating, finished;
  } cases[] = {
      {&full, 0, 0, 1, 0, 1, 0, true, false},
      {&full, 100, 1 - (1 - 100.0 / 450) * (1 - 100.0 / 450) * (1 - 100.0 / 450), 0.5, 0, 1, 100.0 / 225, true, false},
      {&full, 225, 0.875, 0, 45.0 / 270, 1, 1, true, false},
      {&full, 450, 1, 0, 1, 1, 1, false, false},
      {&full, 950, 1, 0, 1, 0.5, 1, false, false},
      {&full, 1450, 1, 0, 1, 0, 1, false, true},
      {&quick, 60, 1 - 0.125, 0.25, 0.25, 0, 1, true, false},
      {&quick, 120, 1, 0, 1, 0, 1, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.timeline == &full ? "full" : "quick") << " at " << c.t);
    const TimelineValues v = EvaluateTimeline(*c.timeline, c.t);
    EXPECT_NEAR(v.move, c.move, 1e-9);
    EXPECT_NEAR(v.fadeOut, c.fadeOut, 1e-9);
    EXPECT_NEAR(v.fadeIn, c.fadeIn, 1e-9);
    EXPECT_NEAR(v.highlight, c.highlight, 1e-9);
    EXPECT_NEAR(v.crossFade, c.crossFade, 1e-9);
    EXPECT_EQ(v.animating, c.animating);
    EXPECT_EQ(v.finished, c.finished);
  }
}

// Zero durations must not lead to a division by zero. Movement, fade-out and cross-fade report
// their end values even at -1, while fade-in still depends on the time and jumps from 0 to 1 at 0.
TEST(EvaluateTimeline, ZeroDurations) {
  const TimelineValues before = EvaluateTimeline({0, 0, 0, 0, 0}, -1);
  EXPECT_EQ(before.move, 1);
  EXPECT_EQ(before.fadeOut, 0);
  EXPECT_EQ(before.fadeIn, 0);  // not yet at the (zero) end of the fade-in
  EXPECT_EQ(before.crossFade, 1);
  const TimelineValues at = EvaluateTimeline({0, 0, 0, 0, 0}, 0);
  EXPECT_EQ(at.fadeIn, 1);
  EXPECT_TRUE(at.finished);
}

constexpr uint32_t kWhite = 0xFFFFFFu, kBlack = 0x000000u;

// A 4 × 3 region: white border, a black and a mid-grey pixel inside.
TEST(AnalyzeWordInk, GreyscaleTextIsOneInkWithCoverage) {
  std::vector<uint32_t> pixels(4 * 3, kWhite);
  // In rows of 4, indices 5 and 6 are the pixels at x 1 and 2 of the middle row.
  pixels[5] = kBlack;
  pixels[6] = 0x808080u;
  const WordInk ink = AnalyzeWordInk(pixels.data(), 4, 4, 3, kWhite);
  EXPECT_EQ(ink.ink, kBlack);
  // The mask has three bytes per pixel, one coverage value for each colour channel.
  ASSERT_EQ(ink.mask.size(), 4u * 3u * 3u);
  for (int c = 0; c < 3; ++c) {
    EXPECT_EQ(ink.mask[5 * 3 + size_t(c)], 255);
    EXPECT_EQ(ink.mask[6 * 3 + size_t(c)], 127);  // (0x80 - 255) / -255 → 0.498
    EXPECT_EQ(ink.mask[0 * 3 + size_t(c)], 0);
  }
  // Rebuilding the grey from ink and rounded coverage may be off by one step.
  EXPECT_LE(ink.maxError, 1);
  // Every edge pixel but the two inside ones is background: the region's
  // edge holds 10 pixels, of which 5 and 6 are not edge pixels.
  EXPECT_DOUBLE_EQ(ink.borderPurity, 1.0);
}

TEST(AnalyzeWordInk, UnusedChannelsFollowTheMeanCoverage) {
  // Background (200, 200, 200), ink (10, 190, 200): only red is used.
  const uint32_t background = 0xC8C8C8u, ink = 0x0ABEC8u;
  // Red differs by 190 between background and ink, green by only 10 and blue not at all, so only
  // red can measure coverage reliably.
  std::vector<uint32_t> pixels = {background, ink, 0x69C3C8u};
  const WordInk result = AnalyzeWordInk(pixels.data(), 3, 3, 1, background);
  EXPECT_EQ(result.ink, ink);
  // Pixel 2: red 0x69 = 105, f = (105 - 200) / (10 - 200) = 0.5.
  EXPECT_EQ(result.mask[2 * 3 + 2], 128);
  EXPECT_EQ(result.mask[2 * 3 + 0], 128);  // blue unused: the mean
  EXPECT_EQ(result.mask[2 * 3 + 1], 128);  // green unused: the mean
  // Green 0xC3 against a rebuilt 200 - 10 * 0.5 ≈ 195: no error.
  EXPECT_LE(result.maxError, 1);
  // In a region one row high every pixel is an edge pixel, and only the first of the three is
  // background.
  EXPECT_DOUBLE_EQ(result.borderPurity, 1.0 / 3.0);
}

TEST(AnalyzeWordInk, TwoInksLeaveALargeErrorAndEmptyRegionsAreInert) {
  std::vector<uint32_t> pixels(3 * 3, kWhite);
  pixels[4] = 0xFF0000u;  // red
  pixels[5] = 0x0000FFu;  // blue
  // No mix of white and one ink gives both colours. With red as the ink, the rebuilt red channel
  // stays at 255 whatever the coverage, while the blue pixel has 0 there.
  EXPECT_GT(AnalyzeWordInk(pixels.data(), 3, 3, 3, kWhite).maxError, 24);
  const WordInk none = AnalyzeWordInk(pixels.data(), 3, 0, 0, kWhite);
  EXPECT_TRUE(none.mask.empty());
  // With no edge pixels the purity is defined as 0, not as 0 divided by 0.
  EXPECT_EQ(none.borderPurity, 0);
}

// A 20 × 10 white picture with one word of black ink.
class SpriteTest : public testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running, so the tests can use picture_
    // unchecked.
    ASSERT_TRUE(picture_.Make(20, 10));
    for (int32_t y = 0; y < 10; ++y)
      for (int32_t x = 0; x < 20; ++x) picture_.Row(y)[x] = 0xFF000000u | kWhite;
    // The word is two pixels: black at (6, 4) and a dark grey at (7, 5).
    picture_.Row(4)[6] = 0xFF000000u;
    picture_.Row(5)[7] = 0xFF404040u;
  }
  FramePicture picture_;
};

TEST_F(SpriteTest, PlainWordsBecomeMasksAndMarkedWordsPixels) {
  // Box in content coordinates; scroll 100 maps y 102 to picture row 2.
  WordBox box{u"ink", 4, 102, 10, 108};
  WordSprite sprite = MakeWordSprite(picture_, box, kWhite, 100);
  EXPECT_TRUE(sprite.maskMode);
  EXPECT_EQ(sprite.width, 6);
  EXPECT_EQ(sprite.height, 6);
  EXPECT_EQ(sprite.ink, kBlack);
  // Marked words are kept as a copy of their pixels, with no single ink to recolour.
  box.marked = true;
  sprite = MakeWordSprite(picture_, box, kWhite, 100);
  EXPECT_FALSE(sprite.maskMode);
  ASSERT_EQ(sprite.pixels.size(), 36u);
  // The black pixel at (6, 4) lies 2 right of and 2 below the region's corner (4, 2).
  EXPECT_EQ(sprite.pixels[2 * 6 + 2], 0xFF000000u);
}

TEST_F(SpriteTest, RegionsAreClippedToThePicture) {
  // Less the scroll the box spans -5 to 3 both ways, and clipping leaves 0 to 3.
  WordSprite sprite = MakeWordSprite(picture_, Box(u"x", -5, 95, 3, 103), kWhite, 100);
  EXPECT_EQ(sprite.width, 3);
  EXPECT_EQ(sprite.height, 3);
  // Starts at x 25, right of a picture 20 wide.
  EXPECT_TRUE(MakeWordSprite(picture_, Box(u"x", 25, 100, 30, 105), kWhite, 100).IsEmpty());
  // Less the scroll this is -100 to -50, wholly above the picture.
  EXPECT_TRUE(MakeWordSprite(picture_, Box(u"x", 0, 0, 5, 50), kWhite, 100).IsEmpty());
}

TEST_F(SpriteTest, BlendsMaskInColourAndPixelsByOpacityWithinTheClip) {
  // Cuts out just the word: full coverage at (0, 0), the grey at (1, 1) and nothing in the other
  // two corners.
  const WordSprite mask = MakeWordSprite(picture_, Box(u"ink", 6, 4, 8, 6), kWhite, 0);
  ASSERT_TRUE(mask.maskMode);
  FramePicture frame;
  ASSERT_TRUE(frame.Make(4, 4));
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 4; ++x) frame.Row(y)[x] = 0xFFFFFFFFu;
  const Rect all{0, 0, 4, 4};
  // Full coverage at (0, 0) of the sprite in green at half opacity.
  DrawWordSprite(frame, mask, 1, 1, 0x00FF00u, 0.5, all);
  // Red and blue drop halfway from 255 to 0 and round to 0x80; green is 255 in both colours and
  // stays.
  EXPECT_EQ(frame.Pixel(1, 1), 0xFF80FF80u);
  // Coverage of the 0x40 grey: 191 / 255, at half opacity.
  EXPECT_EQ(frame.Pixel(2, 2), 0xFFA0FFA0u);
  EXPECT_EQ(frame.Pixel(2, 1), 0xFFFFFFFFu);  // no coverage: untouched

  WordSprite pixels;
  pixels.width = pixels.height = 2;
  // The alpha bytes are 0, yet the frame ends up opaque below: strength comes from the opacity
  // argument alone.
  pixels.pixels = {0x000000u, 0x000000u, 0x000000u, 0x000000u};
  // The clip's right and bottom edges are exclusive, so of the sprite's four pixels only the one
  // at (2, 2) is drawn.
  DrawWordSprite(frame, pixels, 2, 2, 0, 1, Rect{0, 0, 3, 3});
  EXPECT_EQ(frame.Pixel(2, 2), 0xFF000000u);
  EXPECT_EQ(frame.Pixel(3, 2), 0xFFFFFFFFu);  // right of the clip
  EXPECT_EQ(frame.Pixel(2, 3), 0xFFFFFFFFu);  // below the clip
  DrawWordSprite(frame, pixels, 0, 0, 0, 0.25, all);
  EXPECT_EQ(frame.Pixel(0, 0), 0xFFBFBFBFu);  // 255 × 0.75 rounded
  DrawWordSprite(frame, pixels, 0, 0, 0, 0, all);  // opacity 0: nothing
  DrawWordSprite(frame, WordSprite{}, 0, 0, 0, 1, all);
  EXPECT_EQ(frame.Pixel(0, 0), 0xFFBFBFBFu);
}

TEST(CollectWordBoxes, WordsPageBreaksAndTableRows) {
  BlockLayout layout;
  layout.content = {10, 100, 500, 200};
  LayoutLine text;
  text.rectangle = {10, 100, 500, 120};
  const LineAtom word = Atom(u"Hello", 0, {10, 100, 50, 118});
  const LineAtom blank = Atom(u" ", 2, {50, 100, 54, 118});
  const LineAtom comma = Atom(u",", 1, {54, 100, 58, 121});
  LineAtom code = Atom(u"x", 0, {60, 100, 70, 118});
  code.code = 1;
  // With its empty rectangle this atom yields no box, and neither does the blank of kind 2, so the
  // text row gives three boxes.
  const LineAtom empty = Atom(u"y");
  text.atoms = {word, blank, comma, code, empty};
  LayoutLine pageBreak;
  pageBreak.pageBreakRow = 1;
  pageBreak.rectangle = {10, 120, 500, 130};
  LayoutLine table;
  table.tableRow = 1;
  table.rectangle = {20, 130, 400, 150};
  // The outer edges, 15 and 410, reach past the row's rectangle of 20 to 400, and the box follows
  // the edges.
  table.columnEdges = {15, 200, 410};
  const LineAtom cell = Atom(u"a");
  LineAtom cell2 = Atom(u"b");
  // One changed cell is enough to mark the box of the whole row.
  cell2.diffStatus = 2;
  table.atoms = {cell, cell2};
  layout.rows = {text, pageBreak, table};

  int32_t lowest = 0;
  const std::vector<WordBox> boxes = CollectWordBoxes(layout, lowest);
  ASSERT_EQ(boxes.size(), 5u);
  EXPECT_EQ(boxes[0].text, u"Hello");
  EXPECT_FALSE(boxes[0].isOther || boxes[0].marked);
  EXPECT_EQ(boxes[1].text, u",");
  EXPECT_TRUE(boxes[1].isOther);
  EXPECT_TRUE(boxes[2].marked);  // code
  EXPECT_EQ(boxes[3].text, u"\u2400page-break");
  EXPECT_EQ(boxes[3].top, 120);
  // A table row becomes one box with the text of its cells joined, though these have no rectangles
  // of their own.
  EXPECT_EQ(boxes[4].text, u"\u2400row:ab");
  EXPECT_TRUE(boxes[4].marked);
  EXPECT_EQ(boxes[4].left, 15);
  // The box reaches 2 past the last column edge and, below, 1 past the row's bottom.
  EXPECT_EQ(boxes[4].right, 412);
  EXPECT_EQ(boxes[4].bottom, 151);
  // The bottom of the last row, without the extra unit of its box and not the content's bottom of
  // 200.
  EXPECT_EQ(lowest, 150);

  BlockLayout none;
  none.content = {0, 40, 10, 60};
  EXPECT_TRUE(CollectWordBoxes(none, lowest).empty());
  // Without rows the result is the top of the content, and the 150 from the earlier call is
  // overwritten.
  EXPECT_EQ(lowest, 40);
}

TEST(FramePicture, MakesKeepsAndRefuses) {
  FramePicture picture;
  EXPECT_FALSE(picture.Make(0, 10));
  EXPECT_TRUE(picture.IsEmpty());
  ASSERT_TRUE(picture.Make(5, 3));
  cairo_surface_t* surface = picture.Surface();
  EXPECT_TRUE(picture.Make(5, 3));
  // Asking for the same size again keeps the surface, so pointers to it stay valid.
  EXPECT_EQ(picture.Surface(), surface);
  // Rows run from 0 to 2; outside the picture Row gives null and Pixel gives 0.
  EXPECT_EQ(picture.Row(3), nullptr);
  EXPECT_EQ(picture.Pixel(5, 0), 0u);
  // A refused size also drops the picture that was there before.
  EXPECT_FALSE(picture.Make(-1, 3));
  EXPECT_TRUE(picture.IsEmpty());
}

TEST(WriteDumpBitmap, ReadsBackTopDown) {
  const std::vector<uint32_t> pixels = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu, 0xFF000000u, 0xFF808080u};
  const testing_support::TempFolder folder("quillfern-dump-bitmap");
  const auto file = folder / "dump_test.bmp";
  ASSERT_TRUE(WriteDumpBitmap(file, pixels.data(), 3, 2));
  std::ifstream in(file, std::ios::binary);
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A BMP starts with 14 bytes of file header and 40 of info header; the other 24 are two rows of
  // 12 bytes.
  ASSERT_EQ(bytes.size(), 54u + 24u);
  const platform::DecodeResult decoded = platform::DecodeImage(bytes);
  ASSERT_TRUE(decoded.ok()) << decoded.error;
  ASSERT_EQ(decoded.image.width, 3);
  ASSERT_EQ(decoded.image.height, 2);
  const auto& p = decoded.image.pixels;
  // Decoded pixels are red, green, blue, alpha. Were the rows upside down, the white pixel would
  // come first.
  EXPECT_EQ((std::vector<uint8_t>{p[0], p[1], p[2], p[3]}), (std::vector<uint8_t>{255, 0, 0, 255}));   // red first
  // The sixth pixel starts at byte 5 × 4 = 20.
  EXPECT_EQ((std::vector<uint8_t>{p[20], p[21], p[22]}), (std::vector<uint8_t>{128, 128, 128}));        // last
  EXPECT_FALSE(WriteDumpBitmap(file, pixels.data(), 0, 2));
  std::filesystem::remove(file);
}

}  // namespace
}  // namespace blockview
