// Layout, wrapping, toggling and labels of the merge pane.
#include "blockview/MergePaneLayout.h"

#include <algorithm>

#include "blockview/RendererUtilities.h"
#include "model/BookData.h"
#include "platform/Numbers.h"

namespace blockview {
namespace {

// Places merge segments on a downward-moving cursor, short ones collected into rows and wide ones
// or whole sentences as full-width blocks, and gives each an upper and a lower rectangle. Cells
// keep the index of their segment, so the index a hit test returns can go straight to the toggle.
// Toggling and counting touch only the accepted flags, while cell sizes come from both texts, so
// flipping a change leaves the geometry valid. The remaining functions are stateless helpers for
// wrapping, scrolling, colours and labels.
std::u16string Number(int64_t value) {
  const std::string text = platform::FormatInt(value);
  return std::u16string(text.begin(), text.end());
}

// The colour that marks version `index` of a block: seven colours in turn.
int TextWidthOrEmpty(const MergeLayoutMetrics& m, std::u16string_view text) {
  // An empty side still gets a width, so an insertion or deletion beside a very short text keeps a
  // visible cell.
  return text.empty() ? m.S(24) : m.textWidth(text);
}

// Builds the rows and blocks top to bottom.
class SegmentLayouter {
 public:
  SegmentLayouter(const std::vector<MergeSegment>& segments, int areaWidth, const MergeLayoutMetrics& m)
      : segments_(segments), m_(m) {
    x0_ = m.S(14);
    // Keeps at least S(60) of usable width: unscaled, an area of 50 gives max(74, 36) = 74, so the
    // content may reach past a very narrow area.
    right_ = std::max(x0_ + m.S(60), areaWidth - m.S(14));
    y_ = m.S(12);
    lineHeight_ = m.textHeight + 2 * m.S(2);
    x_ = x0_;
    // Sized up front so that cells can be filled by segment index, whichever path places them.
    layout_.cells.resize(segments.size());
  }

  // Runs once per object, because the finished layout is moved out at the end.
  MergeLayout Run() {
    for (size_t i = 0; i < segments_.size(); ++i) {
      const MergeSegment& segment = segments_[i];
      if (segment.wholeSentence) {
        PlaceBlock(i);
        continue;
      }
      const bool change = IsMergeChange(segment);
      // The wider text decides, so both fit on one line whichever is shown; the padding is S(4) a
      // side, plus S(2) a side for a change's outline.
      const int w = std::max(TextWidthOrEmpty(m_, segment.otherText), TextWidthOrEmpty(m_, segment.baseText)) +
                    2 * m_.S(4) + (change ? 2 * m_.S(2) : 0);
      if (w >= right_ - x0_) {
        PlaceBlock(i);
        continue;
      }
      // A cell that reaches this point is narrower than a full row, so after the row is closed it
      // fits at x0_.
      if (!row_.empty() && x_ + w > right_) CloseRow();
      row_.push_back({i, x_, w});
      x_ += w + m_.S(6);
    }
    CloseRow();
    // The initial -1 in lastLowerBottom_ means nothing was placed; the height then falls back to
    // S(24).
    layout_.contentHeight =
        lastLowerBottom_ >= 0 && !segments_.empty() ? lastLowerBottom_ + m_.S(12) : m_.S(24);
    return std::move(layout_);
  }

 private:
  struct RowCell {
    size_t index;
    int x;
    int w;
  };

  // Rectangles are written only here, once the row is complete. Does nothing for an empty row, so
  // callers need not check first.
  void CloseRow() {
    if (row_.empty()) return;
    const int H = lineHeight_;
    for (const RowCell& cell : row_) {
      const bool change = IsMergeChange(segments_[cell.index]);
      const int inset = change ? m_.S(2) : 0;
      MergeCellLayout& out = layout_.cells[cell.index];
      out.upper = {cell.x + inset, y_, cell.x + cell.w - inset, y_ + H};
      out.lower = {cell.x + inset, y_ + H + m_.S(3), cell.x + cell.w - inset, y_ + 2 * H + m_.S(3)};
      // Growing by the same S(2) that was inset brings a change's outer rectangle back to the
      // cell's full width, so neighbours stay S(6) apart and their hit areas do not overlap.
      out.outer = Grow(Union(out.upper, out.lower), change ? m_.S(2) : 0);
      lastLowerBottom_ = out.lower.bottom;
    }
    layout_.bands.push_back({y_ - m_.S(2), H + 2 * m_.S(2)});
    // Unscaled with a text height of 16, H is 20: a row at 12 has its upper half at 12..32 and its
    // lower half at 35..55, and the next starts at 77.
    y_ += 2 * H + m_.S(22) + m_.S(3);
    x_ = x0_;
    row_.clear();
  }

  void PlaceBlock(size_t index) {
    // The pending row must be placed first: it comes earlier in reading order and moves y_ down.
    CloseRow();
    const MergeSegment& segment = segments_[index];
    const int d = IsMergeChange(segment) ? m_.S(2) : 0;
    MergeCellLayout& out = layout_.cells[index];
    // Takes off the same outline and padding that the cell width adds, so wrapped lines stay
    // inside the block.
    const int wrapWidth = right_ - x0_ - 2 * d - 2 * m_.S(4);
    out.otherLines = WrapTextToWidth(segment.otherText, wrapWidth, m_.textWidth);
    out.baseLines = WrapTextToWidth(segment.baseText, wrapWidth, m_.textWidth);
    // Both halves get the height of the longer text. Wrapping yields at least one line even for an
    // empty text, so this is never zero.
    const int lines = int(std::max(out.otherLines.size(), out.baseLines.size()));
    const int h = lines * m_.textHeight + 2 * m_.S(2);
    out.upper = {x0_ + d, y_, right_ - d, y_ + h};
    out.lower = {x0_ + d, y_ + h + m_.S(3), right_ - d, y_ + 2 * h + m_.S(3)};
    out.outer = Grow(Union(out.upper, out.lower), d);
    lastLowerBottom_ = out.lower.bottom;
    layout_.bands.push_back({y_ - m_.S(2), h + 2 * m_.S(2)});
    y_ += 2 * h + m_.S(22) + m_.S(3);
    x_ = x0_;
  }

  static MergeRect Union(const MergeRect& a, const MergeRect& b) {
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
  }
  static MergeRect Grow(const MergeRect& r, int by) { return {r.left - by, r.top - by, r.right + by, r.bottom + by}; }

  const std::vector<MergeSegment>& segments_;
  const MergeLayoutMetrics& m_;
  MergeLayout layout_;
  std::vector<RowCell> row_;
  int x0_ = 0;
  int right_ = 0;
  int x_ = 0;
  int y_ = 0;
  int lineHeight_ = 0;
  int lastLowerBottom_ = -1;
};

}  // namespace

bool IsMergeChange(const MergeSegment& segment) { return segment.kind != MergeSegmentKind::Same; }

std::vector<std::u16string> WrapTextToWidth(std::u16string_view text, int maxWidth, const MergeTextWidth& width) {
  std::vector<std::u16string> lines;
  std::u16string line;
  size_t start = 0;
  // Equality lets a text that is empty or ends in a space take one last pass with an empty word;
  // the pass that reaches the end sets start to size + 1, which stops the loop.
  while (start <= text.size()) {
    size_t end = text.find(u' ', start);
    if (end == std::u16string_view::npos) end = text.size();
    const std::u16string_view word = text.substr(start, end - start);
    start = end + 1;
    if (word.empty()) continue;
    std::u16string trial = line.empty() ? std::u16string(word) : line + u" " + std::u16string(word);
    // Measures the whole joined line, not a sum of word widths. At one pixel per character and a
    // maximum of 5, "ab cd efgh" becomes "ab cd" and "efgh".
    if (!line.empty() && width(trial) > maxWidth) {
      lines.push_back(std::move(line));
      line.assign(word);
    } else {
      line = std::move(trial);
    }
  }
  if (!line.empty()) lines.push_back(std::move(line));
  if (lines.empty()) lines.emplace_back();
  return lines;
}

MergeLayout LayoutMergeSegments(const std::vector<MergeSegment>& segments, int areaWidth,
                                const MergeLayoutMetrics& metrics) {
  return SegmentLayouter(segments, areaWidth, metrics).Run();
}

int HitTestMergeChange(const MergeLayout& layout, const std::vector<MergeSegment>& segments, int x, int y) {
  // Equal counts keep the index below in range for both vectors.
  if (layout.cells.size() != segments.size()) return -1;
  for (size_t i = 0; i < segments.size(); ++i)
    if (IsMergeChange(segments[i]) && layout.cells[i].outer.Contains(x, y)) return int(i);
  return -1;
}

bool ToggleMergeChange(std::vector<MergeSegment>& segments, int index) {
  if (index < 0 || size_t(index) >= segments.size() || !IsMergeChange(segments[size_t(index)])) return false;
  segments[size_t(index)].accepted = !segments[size_t(index)].accepted;
  return true;
}

bool SetAllMergeAccepted(std::vector<MergeSegment>& segments, bool value) {
  bool changed = false;
  for (MergeSegment& segment : segments) {
    // Flags that already hold the value are skipped, so the result is true only when something
    // really flipped.
    if (!IsMergeChange(segment) || segment.accepted == value) continue;
    segment.accepted = value;
    changed = true;
  }
  return changed;
}

MergeChangeCount CountMergeChanges(const std::vector<MergeSegment>& segments) {
  MergeChangeCount count;
  for (const MergeSegment& segment : segments) {
    if (!IsMergeChange(segment)) continue;
    ++count.total;
    if (segment.accepted) ++count.accepted;
  }
  return count;
}

std::u16string FormatMergeCounter(MergeChangeCount count) {
  return Number(count.accepted) + u" of " + Number(count.total) + u" changes accepted";
}

std::vector<std::u16string> MergeResultPreviewLines(std::u16string_view merged, int maxWidth,
                                                    const MergeTextWidth& width) {
  std::u16string flat(merged);
  // Wrapping splits only at spaces, so a line feed left in place would glue two words together.
  std::replace(flat.begin(), flat.end(), u'\n', u' ');
  std::vector<std::u16string> lines = WrapTextToWidth(flat, maxWidth, width);
  if (lines.size() > 3) {
    lines.resize(3);
    lines[2] += u" ...";
  }
  return lines;
}

int ClampMergeScroll(int position, int contentHeight, int pageHeight) {
  // The limit is never negative, which std::clamp needs for its bounds; content of 500 on a page
  // of 200 scrolls up to 300.
  const int limit = std::max(0, contentHeight - std::max(0, pageHeight));
  return std::clamp(position, 0, limit);
}

int TakeMergeWheelNotches(int& remainder, int delta) {
  if ((remainder > 0 && delta < 0) || (remainder < 0 && delta > 0)) remainder = 0;
  remainder += delta;
  // Division truncates toward zero, so both directions behave alike: a remainder of 80 plus 60
  // gives one notch and leaves 20, and -140 gives -1 and leaves -20.
  const int notches = remainder / 120;
  remainder -= notches * 120;
  return notches;
}

int ClampMergeFontSize(int points) { return std::clamp(points, 8, 28); }

uint32_t BlendChannelsToward(uint32_t color, uint32_t toward, int weight) {
  uint32_t out = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    const int c = int((color >> shift) & 0xFF);
    const int b = int((toward >> shift) & 0xFF);
    // The signed difference lets a channel move down as well: 200 toward 100 at weight 128 is 200
    // - 50 = 150. Weights from 0 to 255 keep the result within its byte; the top byte comes out as
    // zero.
    out |= uint32_t(c + (b - c) * weight / 255) << shift;
  }
  return out;
}

std::u16string MergeCopyButtonLabel(const BookBlock& block) {
  if (block.editIndex == block.liveIndex) return u"Copy to Live Version";
  return u"Copy to Version " + Number(int64_t(block.editIndex) + 1);
}

std::u16string MergeAddButtonLabel(const BookBlock& block) {
  return u"Add Version " + Number(int64_t(block.versions.size()) + 1);
}

std::u16string MergeVersionLabel(const BookBlock& block, int32_t index) {
  // The sign is tested before the cast, since a negative index would turn into a large unsigned
  // value.
  if (index >= 0 && uint32_t(index) == block.liveIndex) return u"Live Version";
  return u"Version " + Number(int64_t(index) + 1);
}

std::u16string MergeVersionCounter(const BookBlock& block, int32_t otherIndex) {
  return Number(int64_t(otherIndex) + 1) + u"/" + Number(int64_t(block.versions.size()));
}

uint32_t MergeCopyButtonColor(const BookBlock& block) {
  if (block.editIndex == block.liveIndex) return kMergeLiveEditColor;
  return VersionColor(block.editIndex);
}

// The version count is the 0-based index the added version would get: with three versions the
// colour is that of index 3, and the label reads "Version 4".
uint32_t MergeAddButtonColor(const BookBlock& block) { return VersionColor(int64_t(block.versions.size())); }

int32_t ChooseMergeOtherVersion(const BookBlock& block) {
  const size_t count = block.versions.size();
  // At least two versions and a valid edit index ensure that the step back below starts from index
  // 1 or higher.
  if (count < 2 || block.editIndex >= count) return -1;
  if (block.editIndex != block.liveIndex) return block.liveIndex < count ? int32_t(block.liveIndex) : -1;
  // With three versions, a live edit index of 0 gives 1, and a live edit index of 2 gives 1.
  return block.editIndex + 1 < count ? int32_t(block.editIndex + 1) : int32_t(block.editIndex - 1);
}

}  // namespace blockview
