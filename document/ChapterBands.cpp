// Track coordinates of chapter bands and version marks.
#include "document/ChapterBands.h"

#include <algorithm>
#include <cmath>

#include "platform/TextConvert.h"

namespace document {
namespace {

// Projects layout positions onto a vertical track, builds chapter bands and version marks there,
// and words the caption of a band. Both builders scale through one integer mapping and return
// fresh vectors, so nothing is kept between calls. Content without height collapses to the track's
// top instead of dividing by zero.
int ScaleToTrack(int64_t position, const TrackGeometry& track) {
  if (track.contentHeight <= 0) return track.trackTop;
  // The 64-bit position widens the product before the division: top 10, track height 200 and
  // content height 1000 put position 505 at 10 + 101 = 111.
  return static_cast<int>(track.trackTop + position * track.trackHeight / track.contentHeight);
}

int TrackEnd(const TrackGeometry& track) {
  return track.contentHeight <= 0 ? track.trackTop : track.trackTop + track.trackHeight;
}

std::u16string Digits(int n) { return platform::Utf8ToUtf16(std::to_string(n)); }

}  // namespace

std::vector<ChapterBand> BuildChapterBands(const std::vector<ChapterStat>& chapters, uint64_t totalWords,
                                           const TrackGeometry& track, int minLabelHeight) {
  std::vector<ChapterBand> bands;
  for (size_t i = 0; i < chapters.size(); ++i) {
    const auto& chapter = chapters[i];
    ChapterBand band;
    band.top = ScaleToTrack(chapter.y, track);
    band.bottom = i + 1 < chapters.size() ? ScaleToTrack(chapters[i + 1].y, track) : TrackEnd(track);
    // Chapters that scale to the same pixel still get one pixel each, so such a band can overlap
    // the next.
    band.bottom = std::max(band.bottom, band.top + 1);
    if (totalWords > 0) {
      // Each share is rounded alone, so three equal chapters show 33 each and sum to 99.
      band.percent = static_cast<int>(std::round(static_cast<double>(chapter.words) * 100.0 /
                                                 static_cast<double>(totalWords)));
    }
    band.alternate = i % 2 == 1;
    band.showLabel = chapter.number >= 1 && band.bottom - band.top >= minLabelHeight;
    band.firstBlockId = chapter.firstBlockId;
    band.number = chapter.number;
    band.title = chapter.title;
    band.words = chapter.words;
    band.images = chapter.images;
    bands.push_back(std::move(band));
  }
  return bands;
}

std::u16string ChapterBandLabel(const ChapterBand& band) {
  if (band.number > 0) {
    return band.title.empty() ? u"Chapter " + Digits(band.number) : Digits(band.number) + u" \u00B7 " + band.title;
  }
  return band.title.empty() ? u"Untitled chapter" : band.title;
}

std::vector<VersionMark> BuildVersionMarks(const std::vector<BlockExtent>& blocks, const TrackGeometry& track,
                                           int minHeight) {
  uint64_t most = 0;
  for (const auto& block : blocks) most = std::max(most, block.versionCount);
  const int end = track.trackTop + track.trackHeight;
  std::vector<VersionMark> marks;
  for (const auto& block : blocks) {
    if (block.versionCount < 3) continue;
    VersionMark mark;
    mark.top = ScaleToTrack(block.top, track);
    mark.bottom = std::max(mark.top + minHeight, ScaleToTrack(block.bottom, track));
    if (mark.bottom > end) {
      // A mark past the end slides up by the excess: with end 210, 205 to 215 becomes 200 to 210.
      // It is cut short only when it would pass the track's top.
      mark.top = std::max(track.trackTop, mark.top - (mark.bottom - end));
      mark.bottom = end;
    }
    // Three versions give 0 and the largest count gives 1; with a largest count of 7, five
    // versions give 2 / 4 = 0.5. A largest count of 3 keeps the default 0, as the divisor would be
    // zero.
    if (most >= 4) mark.intensity = static_cast<double>(block.versionCount - 3) / static_cast<double>(most - 3);
    marks.push_back(mark);
  }
  return marks;
}

}  // namespace document
