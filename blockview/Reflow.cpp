// The list of laid-out blocks kept current: the full reflow, the
// reconciliation with the book, the partial reflow of dirty entries, the
// visible relayout, the state refresh, invalid spans and the row queries.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

#include "blockview/BlockRenderer.h"
#include "blockview/DiffText.h"
#include "blockview/RendererUtilities.h"
#include "blockview/detail/ParagraphProfile.h"
#include "platform/Environment.h"
#include "platform/TimingTrace.h"
#include "platform/Unicode.h"
#include "text/ExportText.h"

namespace blockview {

namespace {

bool IsSupportKind(uint32_t kind) { return kind == 1 || kind == 2 || kind == 3 || kind == 5; }

constexpr int64_t kNone = -1;

// Text equality through memcmp: the character-wise compare of u16string is
// several times slower, and every block's text is compared on each edit.
bool SameText(std::u16string_view a, std::u16string_view b) {
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(char16_t)) == 0);
}

// Whether the entry's rows were laid out from this live text. The same
// shared string answers at once; otherwise the characters are compared, and
// when they match (a book rebuilt with equal texts) the entry takes the
// book's string so that the next check is immediate again.
bool HoldsLiveText(BlockLayout& entry, const model::SharedText& live) {
  if (entry.liveText.SharesWith(live)) return true;
  if (!SameText(live.str(), entry.shownText)) return false;
  entry.liveText = live;
  return true;
}

int64_t Lower(int64_t a, int64_t b) {
  if (a < 0) return b;
  if (b < 0) return a;
  return std::min(a, b);
}

// The encoded bytes a picture block shows, or null when it has no source.
const std::vector<uint8_t>* PictureSource(const BookBlock& block, const PicturePool* pool) {
  const BlockPicture& part = block.picture;
  if (part.pictureId == 0 || !pool) return nullptr;
  auto it = pool->find(part.pictureId);
  if (it == pool->end()) return nullptr;
  return ShowsOwnThumbnail(part) ? &part.thumbnail : &it->second.bytes;
}

// The text the entry must compare against: the edit version's text for a
// selected block whose edit version is not the live one, under full diff.
bool WantsCompareText(const BookData& book, const BookBlock& block, bool fullDiff, std::u16string& text) {
  if (!fullDiff || book.selectedBlockId != block.id || block.editIndex == block.liveIndex) return false;
  text = block.editIndex < block.versions.size() ? block.versions[block.editIndex].text.str() : std::u16string();
  return true;
}

}  // namespace

void GetBlockExtent(const std::vector<BlockLayout>& layouts, size_t index, int32_t endY, int32_t& top,
                    int32_t& bottom) {
  const BlockLayout& l = layouts[index];
  top = l.card.top;
  bottom = l.card.bottom;
  auto widen = [&](const Rect& r) {
    if (r.IsEmpty()) return;
    top = std::min(top, r.top);
    bottom = std::max(bottom, r.bottom);
  };
  for (const Rect* r : {&l.content, &l.label, &l.splitButton, &l.joinButton, &l.previousVersion, &l.versionNumber,
                        &l.nextVersion, &l.insert, &l.deleteButton, &l.gutter, &l.badge, &l.titleBox, &l.subtitleBox,
                        &l.statsLine, &l.chapterButton})
    widen(*r);
  for (const LayoutLine& row : l.rows) widen(row.rectangle);
  top = std::min(top, index == 0 ? 0 : layouts[index - 1].card.bottom);
  bottom = std::max(bottom, index + 1 < layouts.size() ? layouts[index + 1].card.top : endY);
}

std::u16string AtomDisplayText(const LineAtom& atom) {
  if (!atom.capitals) return atom.text;
  std::u16string shown;
  shown.reserve(atom.text.size());
  for (char16_t c : atom.text) {
    const char32_t upper = platform::unicode::ToUpper(char32_t(c));
    shown += upper != c && upper <= 0xFFFF && !(upper >= 0xD800 && upper <= 0xDFFF) ? char16_t(upper) : c;
  }
  return shown;
}

std::string FormatLayoutLines(const std::vector<BlockLayout>& layouts) {
  std::string out;
  for (const BlockLayout& layout : layouts) {
    out += '#';
    out += std::to_string(layout.blockId);
    out += '\n';
    for (const LayoutLine& row : layout.rows) {
      std::u16string rowText;
      for (const LineAtom& atom : row.atoms) rowText += AtomDisplayText(atom);
      out += text::NarrowUtf8(rowText);
      out += '\n';
    }
  }
  return out;
}

void DumpLayoutLines(const std::vector<BlockLayout>& layouts) {
  const std::optional<std::string> path = platform::GetVariable("QUILLFERN_DUMP_LINES");
  if (!path || path->empty()) return;
  const std::string name = path->substr(0, 259);
  std::FILE* file = std::fopen(name.c_str(), "wb");
  if (!file) return;
  const std::string text = FormatLayoutLines(layouts);
  std::fwrite(text.data(), 1, text.size(), file);
  std::fclose(file);
}

void CBlockRenderer::InvalidateBlock(size_t index) {
  if (index >= layouts.size()) {
    repaintAll = true;
    return;
  }
  int32_t top = 0, bottom = 0;
  GetBlockExtent(layouts, index, contentHeight, top, bottom);
  AddInvalidSpan({0, top, 1, bottom});
}

void CBlockRenderer::AddInvalidSpan(const Rect& span) {
  if (repaintAll) return;
  if (dirtyBands.size() < 64) {
    dirtyBands.push_back(span);
    return;
  }
  dirtyBands.clear();
  repaintAll = true;
}

void CBlockRenderer::Reflow() {
  platform::ScopedTiming timing("BlockRenderer::Reflow");
  ++layoutGeneration;
  repaintAll = true;
  layoutPending_ = false;
  retiredLayouts_.clear();
  DropRowsAhead();
  EnsureBodyFont();
  RecycleLayouts();
  contentHeight = 0;
  firstDirtyIndex = size_t(-1);
  if (!book) return DropSpareRows();
  viewTooNarrow = viewRect.Width() < 1;
  if (viewTooNarrow) {
    addBlockRect = {};
    return DropSpareRows();
  }
  PrepareFullLayout();

  int32_t y = 12;
  layouts.reserve(book->blocks.size());
  for (size_t i = 0; i < book->blocks.size(); ++i) {
    BlockLayout layout;
    int32_t next = y;
    if (!LayoutBlock(i, y, layout, next)) continue;
    layouts.push_back(std::move(layout));
    y = next;
  }
  DropSpareRows();
  addBlockRect = {leftMargin + 12, y + 4, viewRect.right - rightMargin - 12, y + 4 + ScaleForDpi(50)};
  contentHeight = y + ScaleForDpi(50) + 20;
  RefreshChapterStats();
  DumpLayoutLines(layouts);
}

void CBlockRenderer::PrepareFullLayout() {
  bookHeadingSwitch = int32_t(book->inlineVisualStyling);
  bookParagraphProfile = ParagraphProfileKey();
  bookQuoteStyle = book->quoteStyle;
  dropCapsEnabled = PrintStyleUsesDropCaps(*book) ? 1 : 0;
  leadInBlockId = FindLeadInBlock();
  UpdateFontsFromBook();
  if (!(houseStyle == book->printStyle)) {
    houseStyle = book->printStyle;
    ResetFonts();
  }
  EnsureBodyFont();
  lineHeight = bodyFont->TextHeight() + ScaleForDpi(3);
  avgCharWidth = std::max(1, (bodyFont->TextExtent(u"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ") + 26) / 52);
}

int32_t CBlockRenderer::NextYAfter(size_t i) const {
  // A zero-height planning card of reading mode takes no gap after it,
  // exactly as when it was laid out.
  const BlockLayout& l = layouts[i];
  if (readingMode && IsSupportKind(l.kind)) return l.card.bottom;
  return l.card.bottom + (readingMode ? ReadingGapAfter(i) : blockGap);
}

int64_t CBlockRenderer::SyncDirtyStateToDocument() {
  platform::ScopedTiming timing("BlockRenderer::SyncDirtyStateToDocument");
  if (!book) {
    layouts.clear();
    contentHeight = 0;
    addBlockRect = {};
    firstDirtyIndex = size_t(-1);
    return kNone;
  }
  bool global = false;
  if (int32_t(book->inlineVisualStyling) != bookHeadingSwitch) global = true;
  if (ParagraphProfileKey() != bookParagraphProfile) global = true;
  if (book->quoteStyle != bookQuoteStyle) global = true;
  if (UpdateFontsFromBook()) global = true;
  const int32_t dropCaps = PrintStyleUsesDropCaps(*book) ? 1 : 0;
  if (dropCaps != dropCapsEnabled) global = true;
  if (!(houseStyle == book->printStyle)) {
    global = true;
    houseStyle = book->printStyle;
    ResetFonts();
  }
  bookHeadingSwitch = int32_t(book->inlineVisualStyling);
  bookParagraphProfile = ParagraphProfileKey();
  bookQuoteStyle = book->quoteStyle;
  dropCapsEnabled = dropCaps;
  if (global) {
    for (BlockLayout& layout : layouts) layout.dirty = 1;
    repaintAll = true;
    if (!book->blocks.empty() || !layouts.empty()) firstDirtyIndex = 0;
  }
  const uint32_t oldLeadIn = leadInBlockId;
  leadInBlockId = FindLeadInBlock();

  // Mostly the blocks are where they were: then the entries are checked
  // where they stand, and the list is rebuilt in the book's order (through
  // an id index) only when they are not.
  const size_t oldCount = layouts.size();
  bool inPlace = oldCount == book->blocks.size();
  for (size_t i = 0; inPlace && i < oldCount; ++i) inPlace = layouts[i].blockId == book->blocks[i].id;
  std::vector<BlockLayout> old;
  std::vector<uint32_t> oldIds;
  std::unordered_map<uint32_t, size_t> byId;
  if (!inPlace) {
    old = std::move(layouts);
    layouts.clear();
    layouts.reserve(book->blocks.size());
    byId.reserve(old.size());
    oldIds.reserve(old.size());
    for (size_t i = 0; i < old.size(); ++i) {
      byId.emplace(old[i].blockId, i);
      oldIds.push_back(old[i].blockId);
    }
  }

  int64_t result = kNone;
  int32_t chapterNumber = 0;
  std::u16string compare;
  // A laid-out block keeps what was decided by looking back from its place
  // (its first-line indent; in reading mode also whether its chapter opens
  // a page, and its opening): past the blocks that look steps over, to the
  // first one it does not. When blocks change places, a block whose look
  // back now meets other blocks is laid out again: one whose block before
  // is another, and the ones after it while the look steps over them.
  bool lookBackChanged = false;
  // What the look back decides also follows what the blocks before hold (a
  // heading style, a last line that is a heading, a chapter, a picture, a
  // page break). When a block changed in place, the block after it, and the
  // ones after that while the look back steps over them, are laid out again
  // where what they would take now (LookBackOf) is not what they were laid
  // out with. A waiting block is not compared, so it counts as changed.
  bool blockBeforeChanged = false;
  for (size_t i = 0; i < book->blocks.size(); ++i) {
    const BookBlock& block = book->blocks[i];
    if (block.structure == kStructureChapter && block.numbered) ++chapterNumber;
    const int32_t ownNumber = block.structure == kStructureChapter && block.numbered ? chapterNumber : 0;
    size_t oldIndex = i;
    if (!inPlace) {
      auto found = byId.find(block.id);
      oldIndex = found == byId.end() ? size_t(-1) : found->second;
      const uint32_t before = i > 0 ? book->blocks[i - 1].id : 0;
      const uint32_t oldBefore = oldIndex != size_t(-1) && oldIndex > 0 ? oldIds[oldIndex - 1] : 0;
      const bool changed = oldIndex == size_t(-1) || before != oldBefore || lookBackChanged;
      lookBackChanged = changed && LookBackStepsOver(i, ownNumber);
      if (changed && oldIndex != size_t(-1) && old[oldIndex].dirty != kLayoutWaiting) {
        old[oldIndex].dirty = 1;
        result = Lower(result, int64_t(i));
      }
    }
    if (oldIndex == size_t(-1)) {
      BlockLayout fresh;
      fresh.blockId = block.id;
      fresh.dirty = 1;
      layouts.push_back(std::move(fresh));
      repaintAll = true;
      result = Lower(result, int64_t(i));
      continue;
    }
    if (oldIndex != i) {
      repaintAll = true;
      result = Lower(result, int64_t(i));
    }
    if (!inPlace) layouts.push_back(std::move(old[oldIndex]));
    BlockLayout& entry = inPlace ? layouts[i] : layouts.back();
    if (entry.dirty == kLayoutWaiting) {  // laid out from the book as it is when its turn comes
      blockBeforeChanged = true;
      continue;
    }
    const bool leadInSame = (oldLeadIn == block.id) == (leadInBlockId == block.id);
    bool same = leadInSame && block.note == entry.note && block.structure == entry.structure;
    if (block.IsPicture()) {
      const std::vector<uint8_t>* source = PictureSource(block, pictureAssets);
      auto cached = pictureCache.find(block.id);
      if (source) {
        same = same && cached != pictureCache.end() && cached->second.hash == HashPictureBytes(*source);
      } else if (cached != pictureCache.end()) {
        pictureCache.erase(cached);
        same = false;
      }
      same = same && block.kind == entry.kind && block.picture.pictureId == entry.pictureId &&
             uint32_t(std::max(0, block.picture.thumbnailWidth)) == entry.blockPictureWidth &&
             uint32_t(std::max(0, block.picture.thumbnailHeight)) == entry.blockPictureHeight;
    } else {
      const bool liveValid = block.liveIndex < block.versions.size();
      same = same && liveValid && block.versions[block.liveIndex].id == entry.versionId &&
             HoldsLiveText(entry, block.versions[block.liveIndex].text) &&
             uint32_t(block.paragraphStyle) == entry.paragraphStyle && block.kind == entry.kind &&
             (!entry.numberedHeading || entry.chapterNumber == chapterNumber) && SameContinuedText(entry, i);
    }
    compare.clear();
    const bool wants = WantsCompareText(*book, block, fullDiff, compare);
    if (wants ? entry.compareText != compare : !entry.compareText.empty()) same = false;
    if (!same || (blockBeforeChanged && entry.dirty == 0 && !(LookBackOf(i) == entry.lookBack))) {
      entry.dirty = 1;
      result = Lower(result, int64_t(i));
    }
    blockBeforeChanged = !same || (blockBeforeChanged && LookBackStepsOver(i, ownNumber));
  }
  for (auto it = pictureCache.begin(); it != pictureCache.end();) {
    const int index = book->IndexOfBlock(it->first);
    if (index < 0 || !book->blocks[size_t(index)].IsPicture())
      it = pictureCache.erase(it);
    else
      ++it;
  }
  if (layouts.size() != oldCount) {
    repaintAll = true;
    if (layouts.size() > oldCount)
      result = Lower(result, int64_t(oldCount));
    else
      result = Lower(result, layouts.empty() ? 0 : int64_t(layouts.size()) - 1);
  }
  RefreshChapterStats();
  return Lower(result, firstDirtyIndex == size_t(-1) ? kNone : int64_t(firstDirtyIndex));
}

Rect CBlockRenderer::ReflowDirty() {
  platform::ScopedTiming timing("BlockRenderer::ReflowDirty");
  ++layoutGeneration;
  EnsureBodyFont();
  int64_t a = SyncDirtyStateToDocument();
  if (!book) return {};
  if (layouts.empty()) {
    Reflow();
    return {};
  }
  for (size_t i = 0; i < layouts.size(); ++i) {
    if (layouts[i].dirty == 1) {
      a = Lower(a, int64_t(i));
      break;
    }
  }
  RefreshBlockStates();
  if (a < 0) return {};
  a = std::min<int64_t>(a, int64_t(layouts.size()) - 1);
  EnsureBodyFont();
  lineHeight = bodyFont->TextHeight() + ScaleForDpi(3);
  avgCharWidth = std::max(1, (bodyFont->TextExtent(u"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ") + 26) / 52);

  const size_t first = size_t(a);
  int32_t y = first == 0 ? 12 : NextYAfter(first - 1);
  const int32_t oldContentHeight = contentHeight;
  int32_t oldTop = 0, oldBottom = 0;
  const bool hadExtent = layouts[first].dirty != 1 || layouts[first].card.bottom > 0 || !layouts[first].rows.empty();
  GetBlockExtent(layouts, first, oldContentHeight, oldTop, oldBottom);
  if (!hadExtent) oldTop = y;

  // The insert button sits in the gap before the next block, which may
  // have changed around a clean entry (the one before the first laid out
  // included).
  auto refreshInsert = [&](size_t i) {
    if (readingMode) return;
    BlockLayout& l = layouts[i];
    if (i + 1 < book->blocks.size()) {
      const int32_t xc = (l.card.left + l.card.right) / 2;
      const int32_t ti = l.card.bottom + std::max(1, (SpaceBeforeBlock(i + 1) + blockGap - 16) / 2);
      l.insert = {xc - 10, ti, xc + 10, ti + 16};
    } else {
      l.insert = {};
    }
  };
  if (first > 0) refreshInsert(first - 1);
  std::vector<std::pair<size_t, Rect>> relaid;
  bool moved = false;
  for (size_t i = first; i < layouts.size(); ++i) {
    const size_t bookIndex = i;  // the list holds one entry per block after reconciliation
    if (layouts[i].dirty == 1) {
      int32_t top = 0, bottom = 0;
      GetBlockExtent(layouts, i, oldContentHeight, top, bottom);
      relaid.emplace_back(i, Rect{0, top, 1, bottom});
      BlockLayout fresh;
      int32_t next = y;
      if (!LayoutBlock(bookIndex, y, fresh, next)) {
        Reflow();
        return {};
      }
      fresh.dirty = 0;
      layouts[i] = std::move(fresh);
      y = next;
    } else {
      BlockLayout& l = layouts[i];
      const int32_t target = readingMode && IsSupportKind(l.kind) ? y : y + SpaceBeforeBlock(bookIndex);
      const int32_t dy = target - l.card.top;
      if (dy != 0) {
        l.OffsetVertically(dy);
        moved = true;
      }
      refreshInsert(i);
      y = NextYAfter(i);
    }
  }
  addBlockRect = {leftMargin + 12, y + 4, viewRect.right - rightMargin - 12, y + 4 + ScaleForDpi(50)};
  contentHeight = y + ScaleForDpi(50) + 20;
  firstDirtyIndex = size_t(-1);
  if (moved || contentHeight != oldContentHeight) {
    contentShifted = true;
    AddInvalidSpan({0, std::min(layouts[first].card.top, oldTop), 1,
                    std::max(contentHeight, oldContentHeight) + viewRect.Height()});
  } else {
    for (const auto& [index, span] : relaid) {
      AddInvalidSpan(span);
      InvalidateBlock(index);
    }
  }
  return layouts[first].card;
}

void CBlockRenderer::RelayoutVisible(int32_t windowTop, int32_t windowBottom) {
  ++layoutGeneration;
  EnsureBodyFont();
  if (!book || layouts.empty() || layouts.size() != book->blocks.size()) {
    Reflow();
    return;
  }
  addBlockRect = {};
  lineHeight = bodyFont->TextHeight() + ScaleForDpi(3);
  avgCharWidth = std::max(1, (bodyFont->TextExtent(u"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ") + 26) / 52);
  const int32_t top = std::max(0, windowTop - 80), bottom = windowBottom + 80;
  int64_t firstIn = -1, lastIn = -1;
  for (size_t i = 0; i < layouts.size(); ++i) {
    if (layouts[i].card.bottom >= top && layouts[i].card.top <= bottom) {
      if (firstIn < 0) firstIn = int64_t(i);
      lastIn = int64_t(i);
    }
  }
  if (firstIn < 0) return;
  int32_t y = layouts[size_t(firstIn)].card.top - SpaceBeforeBlock(size_t(firstIn));
  for (size_t i = size_t(firstIn); i <= size_t(lastIn); ++i) {
    BlockLayout fresh;
    int32_t next = y;
    if (!LayoutBlock(i, y, fresh, next)) continue;
    layouts[i] = std::move(fresh);
    y = next;
  }
}

bool CBlockRenderer::IsLayoutStale() const {
  if (!book) return !layouts.empty();
  if (int32_t(book->inlineVisualStyling) != bookHeadingSwitch || ParagraphProfileKey() != bookParagraphProfile ||
      book->quoteStyle != bookQuoteStyle || (PrintStyleUsesDropCaps(*book) ? 1 : 0) != dropCapsEnabled)
    return true;
  const typeset::StyleFontFamilies wanted = GetViewFontFamilies();
  if (wanted.body != fontFamilies.body || wanted.heading != fontFamilies.heading ||
      wanted.title != fontFamilies.title || book->justify != printFlagCopy)
    return true;
  if (layouts.size() != book->blocks.size()) return true;
  if (FindLeadInBlock() != leadInBlockId) return true;
  if (firstDirtyIndex != size_t(-1)) return true;
  std::u16string compare;
  for (size_t i = 0; i < layouts.size(); ++i) {
    const BookBlock& block = book->blocks[i];
    const BlockLayout& l = layouts[i];
    if (l.dirty == kLayoutWaiting && block.id == l.blockId) continue;  // laid out later from the book as it is then
    if (block.IsPicture() || block.liveIndex >= block.versions.size() || l.dirty || block.id != l.blockId) return true;
    const BlockVersion& live = block.versions[block.liveIndex];
    if (live.id != l.versionId || !(l.liveText.SharesWith(live.text) || SameText(live.text.str(), l.shownText)) ||
        block.note != l.note ||
        block.structure != l.structure || uint32_t(block.paragraphStyle) != l.paragraphStyle ||
        !SameContinuedText(l, i))
      return true;
    compare.clear();
    const bool wants = WantsCompareText(*book, block, true, compare);
    if (wants ? l.compareText != compare : !l.compareText.empty()) return true;
  }
  return false;
}

void CBlockRenderer::RefreshBlockStates() {
  if (!book) {
    layouts.clear();
    contentHeight = 0;
    addBlockRect = {};
    return;
  }
  if (layouts.size() != book->blocks.size()) return;
  for (size_t i = 0; i < layouts.size(); ++i) {
    const BookBlock& block = book->blocks[i];
    BlockLayout& l = layouts[i];
    const uint8_t selected = book->selectedBlockId == l.blockId ? 1 : 0;
    // Change marks are attached only to the selected block, so only it and
    // the block selected before can hold any; a full-diff layout's marks
    // are its own and stay.
    const bool mayHoldMarks = (selected || l.selected) && l.compareText.empty();
    if (selected != l.selected) repaintAll = true;
    l.selected = selected;
    if (block.liveIndex < block.versions.size()) {
      const BlockVersion& live = block.versions[block.liveIndex];
      // The line-feed flag was found at layout time; only a live text the
      // rows were not laid out from is searched.
      const bool lineFeed = l.liveText.SharesWith(live.text) ? l.liveHasLineFeed != 0
                                                             : live.text.str().find(u'\n') != std::u16string::npos;
      const uint8_t multi = !l.chapterHeader && !l.breakRow && block.kind == kBlockText && lineFeed ? 1 : 0;
      uint8_t canJoin = 0;
      if (i + 1 < book->blocks.size()) {
        const BookBlock& next = book->blocks[i + 1];
        canJoin = block.kind == kBlockText && next.kind == kBlockText && block.structure != kStructureChapter &&
                  next.structure != kStructureChapter && !next.versions.empty();
      }
      const uint32_t count = uint32_t(block.versions.size());
      const bool versionCountChanged = count != l.versionCount;
      const bool otherChanged = block.liveIndex != l.liveIndex || live.colour != l.colourTag ||
                                multi != l.multiParagraph || canJoin != l.canJoinNext;
      l.liveIndex = block.liveIndex;
      l.versionCount = count;
      l.colourTag = live.colour;
      l.hasPreviousVersion = block.liveIndex != 0;
      l.hasNextVersion = block.liveIndex + 1 < count;
      l.multiParagraph = multi;
      l.canJoinNext = canJoin;
      if (versionCountChanged)
        repaintAll = true;
      else if (otherChanged)
        InvalidateBlock(i);
    }
    if (mayHoldMarks)
      for (LayoutLine& row : l.rows)
        for (LineAtom& atom : row.atoms) atom.changed = 0;
    if (!fullDiff && selected && block.editIndex != block.liveIndex && block.liveIndex < block.versions.size()) {
      const std::u16string editText =
          block.editIndex < block.versions.size() ? block.versions[block.editIndex].text.str() : std::u16string();
      AttachChangeMarks(l, text::ComputeWordDiff(block.versions[block.liveIndex].text.str(), editText, false));
    }
  }
}

std::vector<std::pair<int32_t, int32_t>> CBlockRenderer::CollectLineSpans() const {
  std::vector<std::pair<int32_t, int32_t>> spans;
  for (const BlockLayout& l : layouts) {
    if (l.kind == kBlockPicture) {
      spans.emplace_back(l.card.top, l.card.bottom);
      continue;
    }
    for (const LayoutLine& row : l.rows) spans.emplace_back(row.rectangle.top, row.rectangle.bottom);
  }
  return spans;
}

std::vector<CBlockRenderer::BlockRowInfo> CBlockRenderer::CollectBlockRowInfo() const {
  std::vector<BlockRowInfo> info;
  info.reserve(layouts.size());
  for (const BlockLayout& l : layouts) {
    BlockRowInfo entry;
    entry.blockId = l.blockId;
    entry.picture = l.kind == kBlockPicture ? 1 : 0;
    for (size_t r = 0; r < l.rows.size(); ++r) {
      bool visible = false;
      for (const LineAtom& atom : l.rows[r].atoms)
        for (char16_t c : atom.text)
          if (!platform::unicode::IsSpace(char32_t(c))) visible = true;
      if (visible) entry.rows.push_back(uint32_t(r));
    }
    info.push_back(std::move(entry));
  }
  return info;
}

}  // namespace blockview
