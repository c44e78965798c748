// Merge pane arithmetic: wrapping, cell layout, hit tests, toggling, the
// result preview, counters, labels and colours.
#include "blockview/MergePaneLayout.h"

#include <gtest/gtest.h>

#include "blockview/MergeVersions.h"
#include "model/BookData.h"
#include "platform/TextConvert.h"

namespace blockview {
namespace {

using Kind = MergeSegmentKind;
using Lines = std::vector<std::u16string>;

std::string U8(std::u16string_view text) { return platform::Utf16ToUtf8(text); }

// Every character is 10 pixels wide.
int Width10(std::u16string_view text) { return int(text.size()) * 10; }

MergeLayoutMetrics Metrics() {
  MergeLayoutMetrics m;
  m.textWidth = Width10;
  m.textHeight = 20;
  return m;
}

// The right-hand assignment runs first: baseText takes the moved string, then otherText copies it.
// Both sides are therefore equal and the kind keeps its default. The default prefix of one space
// adds nothing to a cell's width: "cats." is measured below as 50 + 8 although its prefix is a
// space.
MergeSegment Same(std::u16string text, std::u16string prefix = u" ") {
  MergeSegment s;
  s.otherText = s.baseText = std::move(text);
  s.prefix = std::move(prefix);
  return s;
}

MergeSegment Change(Kind kind, std::u16string other, std::u16string base, bool whole = false) {
  MergeSegment s;
  s.kind = kind;
  s.otherText = std::move(other);
  s.baseText = std::move(base);
  s.prefix = u" ";
  s.wholeSentence = whole;
  return s;
}

// The versions stay empty because the tests using this block look at counts and indices, not text.
// live and edit are zero-based and are not checked against count, so a caller must pass indices
// that exist.
BookBlock BlockWithVersions(size_t count, uint32_t live, uint32_t edit) {
  BookBlock block;
  block.id = 7;
  block.versions.resize(count);
  block.liveIndex = live;
  block.editIndex = edit;
  return block;
}

TEST(WrapTextToWidth, Cases) {
  struct Case {
    std::u16string text;
    int width;
    Lines lines;
  };
  // The width limit is inclusive: "one two three" has 13 characters and so needs 130 pixels, which
  // fits at 130, while at 129 the last word moves down. Empty and blank text still give one empty
  // line, so the result has at least one entry in these cases.
  const Case cases[] = {
      {u"", 100, {u""}},
      {u"   ", 100, {u""}},
      {u"one two three", 130, {u"one two three"}},
      {u"one two three", 129, {u"one two", u"three"}},
      {u"one  two", 70, {u"one two"}},                        // doubled space: no empty word
      {u"a extraordinarily b", 50, {u"a", u"extraordinarily", u"b"}},  // a long word stands alone
      {u" lead and trail ", 80, {u"lead and", u"trail"}},
      {u"x", 0, {u"x"}},
  };
  for (const auto& c : cases) EXPECT_EQ(WrapTextToWidth(c.text, c.width, Width10), c.lines) << U8(c.text);
}

TEST(MergePaneLayout, RowsOfCellsBreakAtTheRightBound) {
  // Area 200 wide: x0 14, R 186. Cells: "I" kept 10+8=18, change "love"/"like" 40+8+4=52, "cats." 50+8=58.
  std::vector<MergeSegment> segments = {Same(u"I", u""), Change(Kind::Replaced, u"love", u"like"), Same(u"cats.")};
  // The left margin of 14 is repeated on the right, giving 200 - 14 = 186. Neighbouring cells
  // stand 6 pixels apart: the first ends at 14 + 18 = 32, the second runs from 38 to 90, and the
  // third starts at 96.
  const MergeLayout layout = LayoutMergeSegments(segments, 200, Metrics());
  ASSERT_EQ(layout.cells.size(), 3u);
  const int H = 24;  // 20 + 2*2
  EXPECT_EQ(layout.cells[0].upper, (MergeRect{14, 12, 32, 12 + H}));
  // The lower box has the same width and height as the upper one and begins 3 pixels below it: 12
  // + 24 + 3 = 39, ending at 63. For a kept cell the outer rectangle is just the two boxes
  // together, without growth.
  EXPECT_EQ(layout.cells[0].lower, (MergeRect{14, 12 + H + 3, 32, 12 + 2 * H + 3}));
  EXPECT_EQ(layout.cells[0].outer, (MergeRect{14, 12, 32, 12 + 2 * H + 3}));
  // The change is inset by 2 and its outer rectangle grown by 2.
  EXPECT_EQ(layout.cells[1].upper, (MergeRect{38 + 2, 12, 38 + 52 - 2, 12 + H}));
  EXPECT_EQ(layout.cells[1].outer, (MergeRect{38, 10, 38 + 52, 12 + 2 * H + 3 + 2}));
  // 96 + 58 = 154 <= 186: same row.
  EXPECT_EQ(layout.cells[2].upper.left, 96);
  EXPECT_TRUE(layout.cells[2].otherLines.empty());
  // The band starts 2 pixels above the upper box, 12 - 2 = 10. Its second number is one box height
  // plus 2 on both sides, 24 + 4 = 28, so it belongs to the upper boxes and does not span the
  // whole row.
  EXPECT_EQ(layout.bands, (std::vector<MergeBand>{{10, H + 4}}));
  EXPECT_EQ(layout.contentHeight, 12 + 2 * H + 3 + 12);

  // At 150 wide (R 136) the third cell opens a second row.
  const MergeLayout narrow = LayoutMergeSegments(segments, 150, Metrics());
  // The first row ends at 12 + 2 * 24 + 3 = 63 and 22 pixels follow, so the next row starts at 85.
  // The third cell goes there because 96 + 58 = 154 exceeds 136, and it returns to the left
  // margin.
  const int secondRow = 12 + 2 * H + 22 + 3;
  EXPECT_EQ(narrow.cells[2].upper, (MergeRect{14, secondRow, 72, secondRow + H}));
  EXPECT_EQ(narrow.bands.size(), 2u);
  EXPECT_EQ(narrow.contentHeight, secondRow + 2 * H + 3 + 12);
}

TEST(MergePaneLayout, WholeSentencesAndWideCellsBecomeWrappedBlocks) {
  std::vector<MergeSegment> segments = {
      Same(u"Hi", u""),
      Change(Kind::Replaced, u"The storm broke over the hills.", u"Rain fell.", true),
      Change(Kind::Inserted, u"an extraordinarily long inserted phrase", u""),
  };
  // Area 300: x0 14, R 286. Block boxes of a change span 16..284; wrap width 272 - 4 - 8 = 260.
  const MergeLayout layout = LayoutMergeSegments(segments, 300, Metrics());
  const MergeCellLayout& block = layout.cells[1];
  const int blockTop = 12 + 2 * 24 + 25;  // after the row holding "Hi"
  // 260 pixels hold 26 characters. "The storm broke over the" takes 24, and adding " hills." would
  // make 31, so the last word wraps.
  EXPECT_EQ(block.otherLines, (Lines{u"The storm broke over the", u"hills."}));
  EXPECT_EQ(block.baseLines, (Lines{u"Rain fell."}));
  // Both boxes of a block take the height of the side with more lines. The base side has one line
  // here, yet its box is also 2 * 20 + 4 = 44 high, which is why the outer rectangle below counts
  // 44 twice.
  EXPECT_EQ(block.upper, (MergeRect{16, blockTop, 284, blockTop + 2 * 20 + 4}));
  EXPECT_EQ(block.lower.top, blockTop + 44 + 3);
  EXPECT_EQ(block.outer, (MergeRect{14, blockTop - 2, 286, blockTop + 2 * 44 + 3 + 2}));
  // 390 + 8 + 4 wide: wider than the row, so a block too; its empty side has one empty line.
  const MergeCellLayout& wide = layout.cells[2];
  EXPECT_EQ(wide.baseLines, (Lines{u""}));
  EXPECT_EQ(wide.otherLines.size(), 2u);
  EXPECT_EQ(wide.upper.top, blockTop + 2 * 44 + 25);
  // The row holding "Hi" has one band and the two blocks have one each, since a block shares its
  // row with no other cell here.
  EXPECT_EQ(layout.bands.size(), 3u);

  // Narrowing the area re-wraps.
  const MergeLayout narrow = LayoutMergeSegments(segments, 150, Metrics());
  // At 150 the row runs from 14 to 136, so the wrap width is 122 - 4 - 8 = 110, or 11 characters.
  // "broke over" takes 10 and leaves no room for "the".
  EXPECT_EQ(narrow.cells[1].otherLines, (Lines{u"The storm", u"broke over", u"the hills."}));

  // No segments: a content height of 24.
  EXPECT_EQ(LayoutMergeSegments({}, 300, Metrics()).contentHeight, 24);
}

TEST(MergePaneLayout, ScaledConstantsFollowTheScale) {
  MergeLayoutMetrics m = Metrics();
  // Margins and padding go through scale, but the measured text does not: 14 becomes 21, 12
  // becomes 18, the horizontal padding of 8 becomes 12 and the vertical 2 + 2 becomes 6, while the
  // letter stays 10 wide and 20 high. Scaling the text as well would count the factor twice.
  m.scale = [](int v) { return v * 3 / 2; };
  const MergeLayout layout = LayoutMergeSegments({Same(u"I", u"")}, 200, m);
  EXPECT_EQ(layout.cells[0].upper, (MergeRect{21, 18, 21 + 10 + 12, 18 + 20 + 6}));
}

TEST(MergePaneLayout, HitTestFindsChangesOnly) {
  std::vector<MergeSegment> segments = {Same(u"I", u""), Change(Kind::Replaced, u"love", u"like"), Same(u"cats.")};
  const MergeLayout layout = LayoutMergeSegments(segments, 200, Metrics());
  EXPECT_EQ(HitTestMergeChange(layout, segments, 20, 20), -1);  // kept cell
  EXPECT_EQ(HitTestMergeChange(layout, segments, 60, 20), 1);
  EXPECT_EQ(HitTestMergeChange(layout, segments, 38, 10), 1);  // the grown corner
  // The right edge is exclusive. The outer rectangle of the change spans 38 to 90, so x 38 hits
  // and x 90 misses.
  EXPECT_EQ(HitTestMergeChange(layout, segments, 90, 20), -1);
  // A layout of other segments answers nothing.
  std::vector<MergeSegment> more = segments;
  more.push_back(Same(u"x"));
  // The same point hit segment 1 above. With four segments against three cells the counts
  // disagree, so the answer is -1 rather than an index that may belong to another segment. After
  // the segments change, the layout has to be built again before hit testing.
  EXPECT_EQ(HitTestMergeChange(layout, more, 60, 20), -1);
}

TEST(MergePaneLayout, ToggleAcceptAllKeepAllAndTheMergedText) {
  // The base text comes first and the other version second. The three segments are the kept "I",
  // the change from "like" to "love", and the kept "cats."; with nothing accepted the merged text
  // equals the base.
  std::vector<MergeSegment> segments = MergeVersions(u"I like cats.", u"I love cats.");
  ASSERT_EQ(segments.size(), 3u);
  EXPECT_FALSE(ToggleMergeChange(segments, 0));  // kept: nothing to toggle
  // Index 3 is one past the end and -1 is what a missed hit test returns, so a click result can be
  // passed on without a check.
  EXPECT_FALSE(ToggleMergeChange(segments, 3));
  EXPECT_FALSE(ToggleMergeChange(segments, -1));
  EXPECT_EQ(BuildMergedText(segments), u"I like cats.");
  EXPECT_EQ(FormatMergeCounter(CountMergeChanges(segments)), u"0 of 1 changes accepted");

  EXPECT_TRUE(ToggleMergeChange(segments, 1));
  EXPECT_EQ(BuildMergedText(segments), u"I love cats.");
  EXPECT_EQ(FormatMergeCounter(CountMergeChanges(segments)), u"1 of 1 changes accepted");
  EXPECT_TRUE(ToggleMergeChange(segments, 1));  // twice restores
  EXPECT_EQ(BuildMergedText(segments), u"I like cats.");

  // The return value tells whether a segment changed state, not whether the call was valid, so
  // repeating the same setting gives false.
  EXPECT_TRUE(SetAllMergeAccepted(segments, true));
  EXPECT_FALSE(SetAllMergeAccepted(segments, true));  // nothing left to change
  EXPECT_EQ(BuildMergedText(segments), u"I love cats.");
  EXPECT_TRUE(SetAllMergeAccepted(segments, false));
  EXPECT_EQ(BuildMergedText(segments), u"I like cats.");

  // A merge without changes: only kept cells, 0 of 0, the base text back.
  std::vector<MergeSegment> same = MergeVersions(u"Two  spaces.\nNext line.", u"Two  spaces.\nNext line.");
  EXPECT_EQ(CountMergeChanges(same).total, 0u);
  EXPECT_FALSE(SetAllMergeAccepted(same, true));
  EXPECT_EQ(FormatMergeCounter(CountMergeChanges(same)), u"0 of 0 changes accepted");
  // The doubled space and the line break have to survive the split into segments; joining words
  // with single spaces would lose both.
  EXPECT_EQ(BuildMergedText(same), u"Two  spaces.\nNext line.");
}

TEST(MergePaneLayout, ResultPreview) {
  struct Case {
    std::u16string merged;
    int width;
    Lines lines;
  };
  // A width of 50 holds five characters. Line breaks count as spaces but still start a new line
  // when the next word does not fit. The preview stops at three lines: six words fill them exactly
  // and get no mark, while a seventh is replaced by " ...". That mark is added after wrapping, so
  // "ee ff ..." may run past the width.
  const Case cases[] = {
      {u"", 100, {u""}},
      {u"one\ntwo", 100, {u"one two"}},
      {u"aa bb\ncc dd ee", 50, {u"aa bb", u"cc dd", u"ee"}},
      {u"aa bb\ncc dd ee ff", 50, {u"aa bb", u"cc dd", u"ee ff"}},
      {u"aa bb\ncc dd ee ff gg", 50, {u"aa bb", u"cc dd", u"ee ff ..."}},
  };
  for (const auto& c : cases) EXPECT_EQ(MergeResultPreviewLines(c.merged, c.width, Width10), c.lines) << U8(c.merged);
}

TEST(MergePaneLayout, ScrollWheelAndFontSize) {
  EXPECT_EQ(ClampMergeScroll(-5, 500, 200), 0);
  // The largest offset is the content height less the view height, 500 - 200 = 300. Content
  // shorter than the view allows no scrolling, so the next case gives 0 instead of a negative
  // offset.
  EXPECT_EQ(ClampMergeScroll(400, 500, 200), 300);
  EXPECT_EQ(ClampMergeScroll(50, 100, 200), 0);
  EXPECT_EQ(ClampMergeScroll(50, 500, -10), 50);

  int remainder = 0;
  EXPECT_EQ(TakeMergeWheelNotches(remainder, 60), 0);
  // A notch is 120 units. The 60 left over from the call before and these 90 make 150, which is
  // one notch with 30 kept in remainder. The caller has to pass the same variable every time for
  // small steps to add up.
  EXPECT_EQ(TakeMergeWheelNotches(remainder, 90), 1);
  EXPECT_EQ(remainder, 30);
  // Had the 30 been kept, the sum would be -90 and the first full notch in the new direction would
  // do nothing.
  EXPECT_EQ(TakeMergeWheelNotches(remainder, -120), -1);  // reversing drops the 30 first
  EXPECT_EQ(remainder, 0);
  EXPECT_EQ(TakeMergeWheelNotches(remainder, 360), 3);

  EXPECT_EQ(ClampMergeFontSize(3), 8);
  EXPECT_EQ(ClampMergeFontSize(29), 28);
  EXPECT_EQ(ClampMergeFontSize(12), 12);
}

TEST(MergePaneLayout, LabelsAndColours) {
  const BookBlock liveEdit = BlockWithVersions(3, 0, 0);
  EXPECT_EQ(MergeCopyButtonLabel(liveEdit), u"Copy to Live Version");
  // A new version is appended, so its label number is the count plus one and its index is the
  // count itself.
  EXPECT_EQ(MergeAddButtonLabel(liveEdit), u"Add Version 4");
  EXPECT_EQ(MergeCopyButtonColor(liveEdit), 0x3C3594u);
  EXPECT_EQ(MergeAddButtonColor(liveEdit), 0xB93C8Bu);  // the colour of version index 3

  const BookBlock other = BlockWithVersions(3, 0, 1);
  // Copying goes to the version at the edit index. With edit at 1 and live at 0 the label shows
  // the one-based number 2; the live name appears when both indices are the same.
  EXPECT_EQ(MergeCopyButtonLabel(other), u"Copy to Version 2");
  EXPECT_EQ(MergeCopyButtonColor(other), 0xAB593Du);
  EXPECT_EQ(MergeVersionLabel(other, 0), u"Live Version");
  EXPECT_EQ(MergeVersionLabel(other, 2), u"Version 3");
  EXPECT_EQ(MergeVersionCounter(other, 2), u"3/3");

  EXPECT_EQ(MergeAddButtonColor(BlockWithVersions(6, 0, 0)), 0x257824u);
  EXPECT_EQ(MergeAddButtonColor(BlockWithVersions(7, 0, 0)), 0xA79540u);  // seven colours in turn
  // c + (b - c) * w / 255 per channel, truncated toward zero:
  // 100 + 155 x 50 / 255 = 100 + 30.4 gives 130; 100 - 100 x 50 / 255 =
  // 100 - 19.6 gives 81, not 80.
  EXPECT_EQ(BlendChannelsToward(0x000064, 0x0000FF, 50), 0x000082u);
  EXPECT_EQ(BlendChannelsToward(0x640000, 0x000000, 50), 0x510000u);
  // The two ends are exact: weight 0 returns the first colour and weight 255 the second, because
  // the division by 255 then leaves no fraction.
  EXPECT_EQ(BlendChannelsToward(0x123456, 0xABCDEF, 0), 0x123456u);
  EXPECT_EQ(BlendChannelsToward(0x123456, 0xABCDEF, 255), 0xABCDEFu);
}

TEST(MergePaneLayout, OtherVersionChoiceAndStepping) {
  struct Case {
    size_t count;
    uint32_t live, edit;
    int32_t other;
  };
  // When edit and live differ, the live version is offered: live 0 with edit 2 gives 0. When they
  // are the same, the following version is taken, or the one before if edit is last, so 2 of 3
  // gives 1. A single version leaves nothing to compare and gives -1.
  const Case cases[] = {
      {1, 0, 0, -1}, {3, 0, 0, 1}, {3, 2, 2, 1}, {3, 0, 2, 0}, {3, 1, 1, 2},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ChooseMergeOtherVersion(BlockWithVersions(c.count, c.live, c.edit)), c.other)
        << c.count << " " << c.live << " " << c.edit;
  // Three versions, edit at 1: the selector skips it.
  EXPECT_EQ(NextOtherVersion(0, 1, 3, +1), 2);
  // Stepping does not wrap around: running off either end gives -1.
  EXPECT_EQ(NextOtherVersion(0, 1, 3, -1), -1);
  EXPECT_EQ(NextOtherVersion(2, 1, 3, +1), -1);
  EXPECT_EQ(NextOtherVersion(2, 1, 3, -1), 0);
}

}  // namespace
}  // namespace blockview
