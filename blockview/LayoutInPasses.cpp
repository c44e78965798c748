// The full layout in passes: the blocks in the window at once, every other
// block with an estimated card, then the waiting blocks from the top, a
// part at a time, until the list is what a full reflow makes.
#include <algorithm>
#include <thread>
#include <unordered_set>

#include "blockview/BlockRenderer.h"
#include "blockview/RendererUtilities.h"
#include "blockview/detail/RowsAhead.h"

namespace blockview {

namespace {

// Blocks LayoutBlock refuses (a text block without a live version) are left
// out of a full reflow's list; a list in passes holds one entry per block,
// so such a book is laid out in one go.
bool EveryBlockLaysOut(const BookData& book) {
  return std::all_of(book.blocks.begin(), book.blocks.end(), [](const BookBlock& block) {
    return block.IsPicture() || block.liveIndex < block.versions.size();
  });
}

bool IsSupportKind(uint32_t kind) { return kind == 1 || kind == 2 || kind == 3 || kind == 5; }

}  // namespace

int32_t CBlockRenderer::EstimatedCardHeight(size_t index) const {
  const BookBlock& block = book->blocks[index];
  if (readingMode && IsSupportKind(block.kind)) return 0;
  const int32_t inner = std::max(80, viewRect.Width() - leftMargin - rightMargin - 24 - 2 * cardPadding);
  if (block.IsPicture()) {
    const int32_t w = block.picture.thumbnailWidth, h = block.picture.thumbnailHeight;
    const int32_t shown = w > 0 && h > 0 ? int32_t(int64_t(h) * std::min(w, inner / 2) / w) : 48;
    return shown + 2 * cardPadding;
  }
  const std::u16string& text = block.versions[block.liveIndex].text.str();
  const int64_t lineFeeds = std::count(text.begin(), text.end(), u'\n');
  const int64_t rows = 1 + lineFeeds + int64_t(text.size()) * avgCharWidth / inner;
  return int32_t(rows) * lineHeight + 2 * cardPadding;
}

std::vector<uint32_t> CBlockRenderer::DueThumbnailsInWindow(int32_t windowTop, int32_t windowBottom) const {
  std::vector<uint32_t> due;
  for (const BlockLayout& l : layouts) {
    if (l.card.top >= windowBottom) break;
    if (l.pictureDue && l.dirty != kLayoutWaiting && l.card.bottom > windowTop) due.push_back(l.blockId);
  }
  return due;
}

void CBlockRenderer::StackFrom(size_t first, int32_t y) {
  for (size_t i = first; i < layouts.size(); ++i) {
    BlockLayout& l = layouts[i];
    const int32_t top = readingMode && IsSupportKind(l.kind) ? y : y + SpaceBeforeBlock(i);
    l.OffsetVertically(top - l.card.top);
    y = NextYAfter(i);
  }
  addBlockRect = {leftMargin + 12, y + 4, viewRect.right - rightMargin - 12, y + 4 + ScaleForDpi(50)};
  contentHeight = y + ScaleForDpi(50) + 20;
}

bool CBlockRenderer::IsMostlyNewBook() const {
  if (!book) return false;
  std::unordered_set<uint32_t> laidOut;
  laidOut.reserve(layouts.size());
  for (const BlockLayout& l : layouts) laidOut.insert(l.blockId);
  size_t fresh = 0;
  for (const BookBlock& block : book->blocks) fresh += laidOut.count(block.id) == 0 ? 1 : 0;
  return fresh * 2 > book->blocks.size();
}

void CBlockRenderer::ReflowInPasses(int32_t windowTop, int32_t windowBottom) {
  if (!book || viewRect.Width() < 1 || !EveryBlockLaysOut(*book)) {
    Reflow();
    return;
  }
  ++layoutGeneration;
  repaintAll = true;
  firstDirtyIndex = size_t(-1);
  viewTooNarrow = false;
  DropRowsAhead();  // what an earlier pass queued is for other widths or sizes
  PrepareFullLayout();
  // A list that holds this book's blocks in order keeps the old cards'
  // heights as the estimates (a new font size or width); any other is made
  // afresh.
  bool inPlace = layouts.size() == book->blocks.size();
  for (size_t i = 0; inPlace && i < layouts.size(); ++i) inPlace = layouts[i].blockId == book->blocks[i].id;
  auto [left, right] = readingMode ? GetReadingColumn()
                                   : std::pair{leftMargin + 12, viewRect.right - rightMargin - 12};
  std::vector<BlockLayout> waiting(book->blocks.size());
  for (size_t i = 0; i < waiting.size(); ++i) {
    BlockLayout& entry = waiting[i];
    entry.blockId = book->blocks[i].id;
    entry.kind = book->blocks[i].kind;
    entry.dirty = kLayoutWaiting;
    const int32_t height = inPlace ? layouts[i].card.Height() : EstimatedCardHeight(i);
    entry.card = {left, 0, right, height};
  }
  // Freeing the old entries' rows takes as long as laying out a screen or
  // two: the steps free them, a part at a time.
  retiredLayouts_.push_back(std::move(layouts));
  layouts = std::move(waiting);
  layoutPending_ = true;
  StackFrom(0, 12);
  RefreshChapterStats();
  LayoutWaitingInWindow(windowTop, windowBottom);
  if (std::none_of(layouts.begin(), layouts.end(), [](const BlockLayout& l) { return l.dirty == kLayoutWaiting; }))
    CompleteLayoutInPasses();
}

bool CBlockRenderer::LayoutWaitingInWindow(int32_t windowTop, int32_t windowBottom) {
  if (!layoutPending_ || !book || layouts.size() != book->blocks.size()) return false;
  const int32_t top = std::max(0, windowTop - 80), bottom = windowBottom + 80;
  size_t first = 0;
  while (first < layouts.size() && layouts[first].card.bottom < top) ++first;
  bool waits = false;
  for (size_t i = first; i < layouts.size() && layouts[i].card.top <= bottom && !waits; ++i)
    waits = layouts[i].dirty == kLayoutWaiting;
  if (!waits) return false;
  ++layoutGeneration;
  EnsureBodyFont();
  int32_t y = first == 0 ? 12 : NextYAfter(first - 1);
  size_t i = first;
  for (; i < layouts.size(); ++i) {
    BlockLayout& l = layouts[i];
    const int32_t cardTop = readingMode && IsSupportKind(l.kind) ? y : y + SpaceBeforeBlock(i);
    if (cardTop > bottom) break;
    if (l.dirty == kLayoutWaiting) {
      BlockLayout fresh;
      int32_t next = y;
      LayoutBlock(i, y, fresh, next);  // every block lays out (checked when the passes began)
      l = std::move(fresh);
      y = next;
    } else {
      l.OffsetVertically(cardTop - l.card.top);
      y = NextYAfter(i);
    }
  }
  StackFrom(i, y);
  return true;
}

bool CBlockRenderer::ContinueLayout(std::chrono::steady_clock::time_point deadline) {
  if (!layoutPending_) return true;
  if (!book || layouts.size() != book->blocks.size()) {
    // The book changed under the passes in a way the partial reflow did not
    // follow: lay it out in one go.
    Reflow();
    return true;
  }
  size_t i = 0;
  while (i < layouts.size() && layouts[i].dirty != kLayoutWaiting) ++i;
  if (i < layouts.size()) {
    EnsureBodyFont();
    int32_t y = i == 0 ? 12 : NextYAfter(i - 1);
    bool laidOut = false;
    for (; i < layouts.size(); ++i) {
      if (laidOut && std::chrono::steady_clock::now() >= deadline) break;
      BlockLayout& l = layouts[i];
      if (l.dirty == kLayoutWaiting) {
        PlanRowsAhead(i);
        BlockLayout fresh;
        int32_t next = y;
        LayoutBlock(i, y, fresh, next);
        l = std::move(fresh);
        y = next;
        laidOut = true;
      } else {
        l.OffsetVertically((readingMode && IsSupportKind(l.kind) ? y : y + SpaceBeforeBlock(i)) - l.card.top);
        y = NextYAfter(i);
      }
    }
    StackFrom(i, y);
    if (i < layouts.size()) return false;
  }
  for (bool freed = false; !retiredLayouts_.empty() && (!freed || std::chrono::steady_clock::now() < deadline);
       freed = true) {
    std::vector<BlockLayout>& retired = retiredLayouts_.back();
    if (retired.empty())
      retiredLayouts_.pop_back();
    else
      retired.pop_back();
  }
  if (!retiredLayouts_.empty()) return false;
  CompleteLayoutInPasses();
  return true;
}

void CBlockRenderer::PlanRowsAhead(size_t from) {
  if (rowsPlannedTo_ >= layouts.size() || rowsPlannedTo_ > from + kRowsAheadBlocks / 2) return;
  if (!rowsAhead_) {
    // The layout keeps a core to itself; the workers take at most three more.
    const size_t cores = std::max(1u, std::thread::hardware_concurrency());
    rowsAhead_ = std::make_unique<detail::RowsAhead>(std::min<size_t>(3, cores - 1));
  }
  if (!rowsAhead_->HasWorkers()) return;
  const size_t end = std::min(layouts.size(), from + kRowsAheadBlocks);
  planningRows_ = true;
  for (size_t i = std::max(from, rowsPlannedTo_); i < end; ++i) {
    if (layouts[i].dirty != kLayoutWaiting) continue;
    BlockLayout discarded;
    int32_t next = 0;
    LayoutBlock(i, layouts[i].card.top, discarded, next);
  }
  planningRows_ = false;
  rowsPlannedTo_ = end;
}

void CBlockRenderer::WaitForRowsAhead() {
  if (rowsAhead_) rowsAhead_->Wait();
}

void CBlockRenderer::DropRowsAhead() {
  rowsAhead_.reset();
  rowsPlannedTo_ = 0;
  plannedRuns_.clear();
}

void CBlockRenderer::CompleteLayoutInPasses() {
  DropRowsAhead();
  layoutPending_ = false;
  ++layoutGeneration;
  repaintAll = true;
  RefreshChapterStats();
  DumpLayoutLines(layouts);
}

}  // namespace blockview
