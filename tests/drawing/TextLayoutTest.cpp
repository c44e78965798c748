/*
 * Checks rich text layout and the caching metrics provider against positions that can be worked
 * out by hand. A fake provider makes a character at size 20 a box 10 wide and 20 high, so most
 * expected numbers are sums of tens. The layout tests build a text and a box with the small
 * helpers, run LayoutRichText, then compare line contents, caret positions and runs. The fake also
 * counts the calls it receives, which is how the memoizing test tells a cached answer from a
 * computed one.
 */
#include "drawing/TextLayout.h"

#include <gtest/gtest.h>

#include <memory>

using namespace textlib;

namespace {

// Every character is 10 units wide per 20 units of size; ascent 16, descent
// 4 and no gap per 20 units of size.
class FixedAdvanceProvider : public TextMetricsProvider {
 public:
  // Counts calls to the four methods together, so a test can compare one total with the number of
  // distinct questions it asked.
  int calls = 0;
  double MeasureText(const std::u32string& text, const TextStyle& style) override {
    ++calls;
    return static_cast<double>(text.size()) * style.size * 0.5;
  }
  FontMetricsValue FontMetrics(const TextStyle& style) override {
    ++calls;
    return {style.size * 0.8, style.size * 0.2, 0};
  }
  // The same -1 for whichever pair is asked, so a kerned pair shows up as exactly one unit less.
  double Kerning(char32_t, char32_t, const TextStyle&) override {
    ++calls;
    return -1;
  }
  double Advance(char32_t, const TextStyle& style) override {
    ++calls;
    return style.size * 0.5;
  }
};

TextStyle Size20() {
  TextStyle style;
  style.size = 20;
  return style;
}

// The caret goes back to 0 after the insertion, so a test that adds something at the end must call
// SetCaret first.
RichText Text(const std::u32string& s, ParagraphStyle paragraph = {}) {
  RichText text;
  text.InsertAtCaret(s, Size20());
  text.SetParagraphStyle(0, paragraph);
  text.caret = 0;
  return text;
}

// With zero extra spacing, successive lines at size 20 start exactly 20 apart. The alignments used
// below are 0 for left, 2 for right and 3 for justified.
ParagraphStyle Tight(int32_t alignment = 0) {
  ParagraphStyle style;
  style.line_spacing = 0;
  style.alignment = alignment;
  return style;
}

LayoutBox Box(double width) {
  LayoutBox box;
  box.width = width;
  return box;
}

// A line covers the half-open range from start to end, so the space it broke after shows up in its
// text, while the newline that ends a paragraph does not.
std::u32string LineText(const RichText& text, const LayoutLine& line) {
  std::u32string out;
  for (uint64_t i = line.start; i < line.end; ++i) out.push_back(text.elements[i].codepoint);
  return out;
}

std::vector<std::u32string> Lines(const RichText& text, const TextLayout& layout) {
  std::vector<std::u32string> out;
  for (const LayoutLine& line : layout.lines) out.push_back(LineText(text, line));
  return out;
}

TEST(TextLayout, EmptyTextHasOneLineFromTheCaretStyleAndACaretAtTheLeftEdge) {
  FixedAdvanceProvider provider;
  RichText text;
  // The offset of 7 and 3 shows that the box origin reaches both the line and the caret; the caret
  // rectangle is 2 units wide, from 7 to 9.
  LayoutBox box = Box(100);
  box.x = 7;
  box.y = 3;
  TextLayout layout = LayoutRichText(text, Size20(), box, provider);
  ASSERT_EQ(layout.lines.size(), 1u);
  EXPECT_DOUBLE_EQ(layout.lines[0].ascent, 16);
  EXPECT_DOUBLE_EQ(layout.lines[0].top, 3);
  EXPECT_EQ(layout.caret, (LayoutRect{7, 3, 9, layout.lines[0].bottom}));
}

TEST(TextLayout, BreaksAfterSpacesAndHyphensAndSplitsWordsWiderThanTheBox) {
  FixedAdvanceProvider provider;
  struct Case {
    std::u32string text;
    double width;
    std::vector<std::u32string> lines;
  } cases[] = {
      {U"aaa bbb ccc", 65, {U"aaa ", U"bbb ", U"ccc"}},
      {U"aaa-bbb", 50, {U"aaa-", U"bbb"}},
      {U"abcdefgh", 30, {U"abc", U"def", U"gh"}},
      {U"ab cdefgh", 45, {U"ab ", U"cdef", U"gh"}},
      {U"w", 1, {U"w"}},  // the first element of a line is placed however wide
  };
  for (const Case& c : cases) {
    RichText text = Text(c.text, Tight());
    EXPECT_EQ(Lines(text, LayoutRichText(text, Size20(), Box(c.width), provider)), c.lines);
  }
}

TEST(TextLayout, AlignmentAndJustification) {
  FixedAdvanceProvider provider;
  // Right alignment keeps the width of the space the line broke after.
  RichText right = Text(U"aa bb", Tight(2));
  TextLayout layout = LayoutRichText(right, Size20(), Box(35), provider);
  ASSERT_EQ(layout.lines.size(), 2u);
  EXPECT_DOUBLE_EQ(layout.lines[0].x0, 5);   // "aa " is 30 wide
  EXPECT_DOUBLE_EQ(layout.lines[1].x0, 15);  // "bb" is 20 wide

  // Justified: wrapped lines fill the width; the last line and a line
  // without spaces stay left aligned; a forced break justifies.
  RichText justified = Text(U"a b c d e", Tight(3));
  // "a b c " takes 60 and the next letter would reach 70. Without its trailing space the line is
  // 50 wide, so the slack of 15 is shared by two spaces, 7.5 each, and "c" ends at 65.
  layout = LayoutRichText(justified, Size20(), Box(65), provider);
  ASSERT_EQ(Lines(justified, layout), (std::vector<std::u32string>{U"a b c ", U"d e"}));
  EXPECT_DOUBLE_EQ(layout.lines[0].caret_positions[5], 65);  // "c" ends at the right edge
  EXPECT_DOUBLE_EQ(layout.lines[1].caret_positions.back(), 30);

  RichText forced = Text(U"a b", Tight(3));
  // Text left the caret at 0, so it has to move behind the "b" for the break to close the line.
  forced.SetCaret(3);
  TextElement line_break;
  line_break.kind = TextElementKind::LineBreak;
  forced.InsertFragmentAtCaret({{line_break}, {}, 1.0, false});
  layout = LayoutRichText(forced, Size20(), Box(100), provider);
  ASSERT_EQ(layout.lines.size(), 2u);  // a closing forced break leaves an empty line after it
  // The line is 30 wide with a single space, which takes the whole slack of 70.
  EXPECT_DOUBLE_EQ(layout.lines[0].caret_positions[3], 100);

  // Only spaces at the very end of a line are left out: before a forced
  // break they are still spaces of the line and share the slack.
  RichText spaced = Text(U"a b ", Tight(3));
  spaced.SetCaret(4);
  spaced.InsertFragmentAtCaret({{line_break}, {}, 1.0, false});
  layout = LayoutRichText(spaced, Size20(), Box(100), provider);
  ASSERT_EQ(layout.lines.size(), 2u);
  EXPECT_DOUBLE_EQ(layout.lines[0].caret_positions[2], 50);  // 40 wide, 30 more for each space
  EXPECT_DOUBLE_EQ(layout.lines[0].caret_positions[4], 100);
}

TEST(TextLayout, TabsGoToTheNextStopOrTheNextLine) {
  FixedAdvanceProvider provider;
  ParagraphStyle style = Tight();
  // The stop sits at 30. "a" ends at 10, which leaves 20 units before the stop, room for exactly
  // two dots of 10.
  style.tab_stops.push_back({30, 0, U'.', U'.'});
  RichText text = Text(U"a\tb\tc", style);
  TextLayout layout = LayoutRichText(text, Size20(), Box(1000), provider);
  ASSERT_EQ(layout.lines.size(), 1u);
  const auto& x = layout.lines[0].caret_positions;
  EXPECT_DOUBLE_EQ(x[2], 30);   // the explicit stop
  EXPECT_DOUBLE_EQ(x[4], 64);   // past the last stop: the next multiple of 64
  ASSERT_FALSE(layout.lines[0].runs.empty());
  EXPECT_TRUE(layout.lines[0].runs[1].decorative);  // the dot leader
  EXPECT_EQ(layout.lines[0].runs[1].codepoints, U"..");

  // No room for the tab's segment: tab and segment move to the next line.
  RichText narrow = Text(U"a\tbbb", Tight());
  EXPECT_EQ(Lines(narrow, LayoutRichText(narrow, Size20(), Box(80), provider)),
            (std::vector<std::u32string>{U"a", U"\tbbb"}));
}

TEST(TextLayout, NoWrapModeBreaksOnlyAtParagraphEnds) {
  FixedAdvanceProvider provider;
  RichText text = Text(U"aaaa bbbb cccc\ndd", Tight());
  LayoutBox box = Box(20);
  box.wrap_mode = 1;
  // The obstacle covers far more than the text needs, and the first line is 140 wide in a box of
  // 20; neither may change the breaks in this mode.
  box.obstacles.push_back({0, 0, 1000, 1000});
  EXPECT_EQ(Lines(text, LayoutRichText(text, Size20(), box, provider)),
            (std::vector<std::u32string>{U"aaaa bbbb cccc", U"dd"}));
}

TEST(TextLayout, ObstaclesNarrowOrPushDownTheLines) {
  FixedAdvanceProvider provider;
  // Between 0 and 100 the obstacles leave gaps of 20, 30 and 20 units; the widest one, from 40 to
  // 70, is chosen.
  EXPECT_EQ(FindFreeSpan(0, 10, 0, 100, {{20, 0, 40, 5}, {70, 0, 80, 5}}).x, 40);
  EXPECT_EQ(FindFreeSpan(0, 10, 0, 100, {{20, 0, 40, 5}, {70, 0, 80, 5}}).width, 30);
  EXPECT_EQ(FindFreeSpan(20, 10, 0, 100, {{20, 0, 40, 5}}).width, 100);  // band below the obstacle

  RichText text = Text(U"aa", Tight());
  LayoutBox box = Box(100);
  // The two obstacles overlap between 50 and 60 and together close the full width at the top. The
  // line is expected at 45, the lower of the two bottoms.
  box.obstacles = {{0, 0, 60, 30}, {50, 0, 100, 45}};
  TextLayout layout = LayoutRichText(text, Size20(), box, provider);
  ASSERT_EQ(layout.lines.size(), 1u);
  EXPECT_DOUBLE_EQ(layout.lines[0].top, 45);
}

TEST(TextLayout, LineSpacingModes) {
  FixedAdvanceProvider provider;
  ParagraphStyle multiply = Tight();
  multiply.line_spacing_mode = 2;
  // Taken as it stands, 0.1 would give an advance of 2. The expected 4 shows that the factor has a
  // floor of 0.2, and the line box keeps its natural height of 20 whatever the advance is.
  multiply.line_spacing_factor = 0.1;
  RichText text = Text(U"a\nb", multiply);
  TextLayout layout = LayoutRichText(text, Size20(), Box(100), provider);
  EXPECT_DOUBLE_EQ(layout.lines[0].advance, 4);  // 0.2 of the natural 20
  EXPECT_DOUBLE_EQ(layout.lines[0].bottom - layout.lines[0].top, 20);

  ParagraphStyle overlap = Tight();
  // A negative spacing is allowed and makes lines overlap: 20 less 8 puts the second top at 12,
  // while the first line still reaches down to 20.
  overlap.line_spacing = -8;
  RichText lines = Text(U"a b", overlap);
  layout = LayoutRichText(lines, Size20(), Box(25), provider);
  ASSERT_EQ(layout.lines.size(), 2u);
  EXPECT_DOUBLE_EQ(layout.lines[1].top, 12);
  EXPECT_DOUBLE_EQ(layout.lines[0].bottom, 20);
}

TEST(TextLayout, CaretIndexAtAndBounds) {
  FixedAdvanceProvider provider;
  RichText text = Text(U"ab cd", Tight());
  TextLayout layout = LayoutRichText(text, Size20(), Box(35), provider);
  ASSERT_EQ(layout.lines.size(), 2u);
  // The caret positions on this line are 0, 10, 20 and 30, and 11 lies nearest to 10. Points
  // outside the lines are pulled to the closest line and edge, as the next two checks show.
  EXPECT_EQ(layout.CaretIndexAt(11, 5), 1u);
  EXPECT_EQ(layout.CaretIndexAt(100, 500), 5u);  // below the last line: on the last line
  EXPECT_EQ(layout.CaretIndexAt(-5, 25), 3u);
  // The width of 30 includes the trailing space of "ab ".
  EXPECT_EQ(layout.Bounds(), (LayoutRect{0, 0, 30, 40}));
}

TEST(TextLayout, RunsCarryKerningAndRiseAndListMarkersHang) {
  FixedAdvanceProvider provider;
  ParagraphStyle listed = Tight();
  listed.list_marker = ListMarker();
  listed.first_line_indent = 24;
  RichText text = Text(U"abc", listed);
  text.kerning = true;
  // The rise covers only "c", and the change of style splits the text into two runs, which
  // together with the list marker makes three.
  text.ModifyStyleRange(2, 3, [](TextStyle& s) { s.rise = 5; });
  TextLayout layout = LayoutRichText(text, Size20(), Box(200), provider);
  const LayoutLine& line = layout.lines[0];
  ASSERT_EQ(line.runs.size(), 3u);
  EXPECT_TRUE(line.runs[0].decorative);
  EXPECT_DOUBLE_EQ(line.runs[0].x0, 0);
  EXPECT_EQ(line.runs[1].advances, (std::vector<double>{10, 9}));  // kerning of -1 between a and b
  EXPECT_DOUBLE_EQ(line.runs[2].baseline, line.baseline - 5);
  // The raised "c" needs 16 + 5 units above the line's baseline, so the whole line grows. Since y
  // grows downwards, its own baseline is 5 less.
  EXPECT_DOUBLE_EQ(line.ascent, 21);
}

TEST(CachedTextMetricsProvider, MemoizesAndTreatsSixSignificantDigitsAsEqual) {
  auto inner = std::make_unique<FixedAdvanceProvider>();
  // The cache takes ownership of the provider in the next line, so this plain pointer is good only
  // as long as cached lives.
  FixedAdvanceProvider* counter = inner.get();
  CachedTextMetricsProvider cached(std::move(inner));
  TextStyle style = Size20();
  cached.MeasureText(U"hello", style);
  cached.MeasureText(U"hello", style);
  // Differs from 20 only in the ninth significant digit, so it must hit the entry made for 20.
  style.size = 20.0000001;
  cached.MeasureText(U"hello", style);
  EXPECT_EQ(counter->calls, 1);
  cached.Advance(U'a', style);
  cached.Advance(U'a', style);
  cached.FontMetrics(style);
  cached.FontMetrics(style);
  cached.Kerning(U'a', U'b', style);
  cached.Kerning(U'b', U'a', style);
  // One measurement, one advance, one set of font metrics and two kernings: the order of a pair
  // matters, so "ab" and "ba" are separate entries.
  EXPECT_EQ(counter->calls, 5);
}

TEST(CachedTextMetricsProvider, EmptiesAFullCacheWhole) {
  CachedTextMetricsProvider cached(std::make_unique<FixedAdvanceProvider>());
  TextStyle style = Size20();
  for (char32_t cp = 1; cp <= 8193; ++cp) cached.Advance(cp, style);  // one past the 8192 a cache may hold
  EXPECT_EQ(cached.CachedEntryCount(), 8193u);
  // "x" is code point 120 and was cached by the loop, yet one entry is left afterwards. The size
  // check therefore comes before the lookup: the overfull cache is emptied first and the value is
  // then computed and stored again.
  cached.Advance(U'x', style);
  EXPECT_EQ(cached.CachedEntryCount(), 1u);
}

}  // namespace
