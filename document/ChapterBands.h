// Maps chapters and much-revised blocks from layout coordinates onto the
// block view's narrow overview track: chapter bands with their labels and
// word shares, and version marks whose strength grows with the number of
// versions. The block view supplies positions and draws.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace document {

struct ChapterStat {
  uint32_t firstBlockId = 0;
  size_t firstBlockIndex = 0;
  int y = 0;         // layout top of the chapter's first block, px
  int number = 0;    // 0 for unnumbered chapters
  std::u16string title;
  uint64_t words = 0;
  uint64_t images = 0;
};

struct BlockExtent {
  int top = 0;  // layout coordinates, px
  int bottom = 0;
  uint64_t versionCount = 0;
};

struct TrackGeometry {
  int trackTop = 0;       // px
  int trackHeight = 0;    // px
  int contentHeight = 1;  // height of the whole laid-out book, px
};

struct ChapterBand {
  uint32_t firstBlockId = 0;
  int top = 0;  // px on the track
  int bottom = 0;
  int number = 0;
  std::u16string title;
  int percent = 0;  // the chapter's share of all words, rounded
  bool alternate = false;  // odd position, for alternating shading
  bool showLabel = false;
  uint64_t words = 0;
  uint64_t images = 0;
  friend bool operator==(const ChapterBand&, const ChapterBand&) = default;
};

struct VersionMark {
  int top = 0;  // px on the track
  int bottom = 0;
  double intensity = 0;  // 0 to 1
  friend bool operator==(const VersionMark&, const VersionMark&) = default;
};

// One band per chapter, in order; every band is at least one pixel tall.
std::vector<ChapterBand> BuildChapterBands(const std::vector<ChapterStat>& chapters, uint64_t totalWords,
                                           const TrackGeometry& track, int minLabelHeight);

// "3 · The Storm", "Chapter 3", the title of an unnumbered chapter or
// "Untitled chapter".
std::u16string ChapterBandLabel(const ChapterBand& band);

// One mark per block with three or more versions, kept inside the track.
std::vector<VersionMark> BuildVersionMarks(const std::vector<BlockExtent>& blocks, const TrackGeometry& track,
                                           int minHeight);

}  // namespace document
