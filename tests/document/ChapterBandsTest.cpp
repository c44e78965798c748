// Chapter bands and version marks on the overview track.
#include "document/ChapterBands.h"

#include <gtest/gtest.h>

namespace document {
namespace {

ChapterStat Chapter(int y, int number, std::u16string title, uint64_t words) {
  ChapterStat stat;
  stat.y = y;
  stat.number = number;
  stat.title = std::move(title);
  stat.words = words;
  return stat;
}

TEST(ChapterBands, BandsCoverTheTrack) {
  const TrackGeometry track{10, 200, 1000};
  const auto one = BuildChapterBands({Chapter(100, 1, u"A", 10)}, 10, track, 15);
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0].top, 30);
  EXPECT_EQ(one[0].bottom, 210);  // the last band runs to the track's end
  EXPECT_EQ(one[0].percent, 100);

  // Two chapters that scale to the same pixel still get one pixel each.
  const auto close = BuildChapterBands({Chapter(0, 1, u"", 1), Chapter(2, 2, u"", 1), Chapter(500, 0, u"", 1)},
                                       3, track, 15);
  EXPECT_EQ(close[0].top, 10);
  EXPECT_EQ(close[0].bottom, 11);
  EXPECT_FALSE(close[0].showLabel);  // too short
  EXPECT_TRUE(close[1].alternate);
  EXPECT_TRUE(close[1].showLabel);
  EXPECT_FALSE(close[2].showLabel);  // unnumbered chapters never show a label
  EXPECT_EQ(ChapterBandLabel(close[2]), u"Untitled chapter");

  const auto flat = BuildChapterBands({Chapter(50, 1, u"A", 1)}, 0, TrackGeometry{10, 200, 0}, 15);
  EXPECT_EQ(flat[0].top, 10);
  EXPECT_EQ(flat[0].bottom, 11);
  EXPECT_EQ(flat[0].percent, 0);
}

TEST(ChapterBands, PercentRoundsHalvesUp) {
  const std::pair<uint64_t, int> cases[] = {{1000, 33}, {1500, 50}, {5, 0}};
  for (const auto& [words, percent] : cases) {
    EXPECT_EQ(BuildChapterBands({Chapter(0, 1, u"", words)}, 3000, {0, 100, 100}, 15)[0].percent, percent);
  }
  EXPECT_EQ(BuildChapterBands({Chapter(0, 1, u"", 5)}, 1000, {0, 100, 100}, 15)[0].percent, 1);
}

TEST(ChapterBands, Labels) {
  ChapterBand band;
  band.number = 3;
  band.title = u"The Storm";
  EXPECT_EQ(ChapterBandLabel(band), u"3 \u00B7 The Storm");
  band.title.clear();
  EXPECT_EQ(ChapterBandLabel(band), u"Chapter 3");
  band.number = 0;
  band.title = u"Prologue";
  EXPECT_EQ(ChapterBandLabel(band), u"Prologue");
}

TEST(ChapterBands, VersionMarks) {
  const TrackGeometry track{0, 100, 1000};
  const std::vector<BlockExtent> blocks = {{0, 10, 2}, {100, 200, 3}, {500, 505, 5}, {990, 1000, 7}};
  const auto marks = BuildVersionMarks(blocks, track, 3);
  ASSERT_EQ(marks.size(), 3u);
  EXPECT_EQ(marks[0], (VersionMark{10, 20, 0.0}));
  EXPECT_EQ(marks[1], (VersionMark{50, 53, 0.5}));
  EXPECT_EQ(marks[2], (VersionMark{97, 100, 1.0}));  // moved up to keep its height

  const auto flat = BuildVersionMarks({{0, 10, 3}, {20, 30, 3}}, track, 3);
  for (const auto& mark : flat) EXPECT_EQ(mark.intensity, 0.0);
}

}  // namespace
}  // namespace document
