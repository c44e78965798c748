// The merge pane's arithmetic without a window: cells of the merge segments
// laid out in rows and full-width blocks, word wrapping, hit tests, toggling
// changes, the result preview, the counters and the button labels and
// colours of the pane.
//
// Sizes are device pixels; the window hands in its text measures and its
// scaling of 96-dpi constants, so tests run with fixed widths.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "blockview/MergeEngine.h"

struct BookBlock;

namespace blockview {

// Left and top inclusive, right and bottom exclusive.
struct MergeRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  bool Contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
  friend bool operator==(const MergeRect&, const MergeRect&) = default;
};

// Where one segment stands in the versions area (content coordinates). The
// line vectors are filled only for segments laid out as full-width blocks.
struct MergeCellLayout {
  MergeRect outer;
  MergeRect upper;  // the text that is not in the result
  MergeRect lower;  // the text that is in the result
  std::vector<std::u16string> otherLines;
  std::vector<std::u16string> baseLines;
};

// A stripe behind the upper line of one row or block.
struct MergeBand {
  int top = 0;
  int height = 0;
  friend bool operator==(const MergeBand&, const MergeBand&) = default;
};

struct MergeLayout {
  std::vector<MergeCellLayout> cells;  // one per segment
  std::vector<MergeBand> bands;
  int contentHeight = 0;
};

// Width in pixels of a text on one line.
using MergeTextWidth = std::function<int(std::u16string_view)>;

// What the layout needs from the window.
struct MergeLayoutMetrics {
  MergeTextWidth textWidth;  // in the text font
  int textHeight = 0;        // line height of the text font
  // Scales a 96-dpi constant to the screen; null keeps it as it is.
  std::function<int(int)> scale;
  int S(int value) const { return scale ? scale(value) : value; }
};

// A change is every segment that is not Same.
bool IsMergeChange(const MergeSegment& segment);

// Words split at single spaces (doubled spaces give no empty words), filled
// greedily into lines no wider than `maxWidth`; a word wider than that stands
// alone on its line. An empty text gives one empty line.
std::vector<std::u16string> WrapTextToWidth(std::u16string_view text, int maxWidth, const MergeTextWidth& width);

// Lays out the segments in a versions area `areaWidth` pixels wide: short
// segments as cells in rows, whole sentences and cells too wide for a row as
// full-width blocks with wrapped lines.
MergeLayout LayoutMergeSegments(const std::vector<MergeSegment>& segments, int areaWidth,
                                const MergeLayoutMetrics& metrics);

// The index of the first change whose outer rectangle holds the content
// point; -1 when none, or when the layout is not the layout of `segments`.
int HitTestMergeChange(const MergeLayout& layout, const std::vector<MergeSegment>& segments, int x, int y);

// Flips the accepted flag of change `index`; false (and nothing changed) when
// `index` is not a change.
bool ToggleMergeChange(std::vector<MergeSegment>& segments, int index);
// Sets every change's accepted flag; true when some flag changed.
bool SetAllMergeAccepted(std::vector<MergeSegment>& segments, bool value);

struct MergeChangeCount {
  uint32_t accepted = 0;
  uint32_t total = 0;
};
MergeChangeCount CountMergeChanges(const std::vector<MergeSegment>& segments);
// "%u of %u changes accepted".
std::u16string FormatMergeCounter(MergeChangeCount count);

// The result preview: the merged text with line feeds shown as spaces,
// wrapped to `maxWidth`, at most three lines; the third ends in " ..." when
// more lines follow.
std::vector<std::u16string> MergeResultPreviewLines(std::u16string_view merged, int maxWidth,
                                                    const MergeTextWidth& width);

// The new scroll position, clamped to 0 .. max(0, content - page).
int ClampMergeScroll(int position, int contentHeight, int pageHeight);

// Adds a wheel delta to the remainder (reset first when the direction
// reverses) and returns the whole notches it holds (120 units each); the
// rest stays in the remainder.
int TakeMergeWheelNotches(int& remainder, int delta);

// The text size in points, 8..28.
int ClampMergeFontSize(int points);

// Colours as COLORREF values (0x00BBGGRR).
// Each channel c moved toward b: c + (b - c) * weight / 255, in integers.
uint32_t BlendChannelsToward(uint32_t color, uint32_t toward, int weight);
// The live version's colour when the edit version is the live version.
constexpr uint32_t kMergeLiveEditColor = 0x3C3594;

// Labels and colours of the commit buttons and the version selector for a
// block. Indices are 0-based.
std::u16string MergeCopyButtonLabel(const BookBlock& block);
std::u16string MergeAddButtonLabel(const BookBlock& block);
// "Live Version" when `index` is the live version, else "Version %d".
std::u16string MergeVersionLabel(const BookBlock& block, int32_t index);
// "%d/%d": the other version's number and the version count.
std::u16string MergeVersionCounter(const BookBlock& block, int32_t otherIndex);
// The fills of the copy and add buttons before blending: the colour that
// marks the edit version (the live-edit colour when the edit version is
// live) and the colour of the version an add would create.
uint32_t MergeCopyButtonColor(const BookBlock& block);
uint32_t MergeAddButtonColor(const BookBlock& block);

// The version a "Merge Versions" compares the edit version with: the live
// version, or when the edit version is live the next one (the previous one
// when it is the last); -1 for a block with fewer than two versions.
int32_t ChooseMergeOtherVersion(const BookBlock& block);

}  // namespace blockview
