// The book counted by chapter: blocks, words and pictures per chapter, the
// chapter list, the sticky line's chapter starts and headings, and the
// repaint a change of them needs.
#include <unordered_map>

#include "blockview/BlockRenderer.h"
#include "platform/TimingTrace.h"
#include "text/HeadingMarks.h"

namespace blockview {

namespace {

// Counts the book by chapter and works out what the header cards and the sticky line show.
// RefreshChapterStats sets the old figures aside, brings the outline up to date, builds the
// chapter list from it, groups the blocks, collects the sticky starts and headings, and at last
// compares old with new to decide what to repaint. Outline, chapter list and blocks are read by
// the same index, so their order must agree. Only the outline and its sources are carried over
// from one refresh to the next.
struct Group {
  uint32_t firstBlockId = 0;
  size_t firstIndex = 0;
  int32_t number = 0;
  bool titlePage = false;
  bool notAChapter = false;
  ChapterCounts counts;
};

// Chapters and title pages start groups; the blocks before the first start
// form a group that is no chapter. A chapter's header block is its own.
std::vector<Group> GroupIntoChapters(const BookData& book, const std::vector<model::ChapterListEntry>& list) {
  std::vector<Group> groups;
  for (size_t i = 0; i < book.blocks.size(); ++i) {
    const BookBlock& block = book.blocks[i];
    const bool starts = block.structure == kStructureChapter || block.structure == kStructureTitlePage;
    if (starts || groups.empty()) {
      Group group;
      group.firstBlockId = block.id;
      group.firstIndex = i;
      group.number = i < list.size() ? list[i].number : 0;
      group.titlePage = block.structure == kStructureTitlePage;
      group.notAChapter = !starts;
      groups.push_back(group);
    }
    Group& group = groups.back();
    const bool isText = block.kind == kBlockText;
    const bool isBreak = block.structure == kStructurePageBreak || block.structure == kStructureSceneBreak;
    // Break rows are not counted as blocks, but a chapter's header block is when it is text or a
    // picture.
    if ((isText || block.IsPicture()) && !isBreak) ++group.counts.blocks;
    if (block.IsPicture()) {
      ++group.counts.pictures;
    } else if (isText && !block.versions.empty()) {
      const BlockVersion* live = block.LiveVersion();
      // A text block without a live version adds a block but no words.
      group.counts.words += live ? live->wordCount : 0;
    }
  }
  return groups;
}

// A snapshot of what an outline entry depends on. A block property that starts to influence the
// entries in UpdateOutline has to be added here and in SameSource, or a change of it would leave
// the old entry standing.
OutlineSource SourceOf(const BookBlock& block) {
  OutlineSource source;
  source.blockId = block.id;
  source.structure = block.structure;
  source.kind = block.kind;
  source.paragraphStyle = block.paragraphStyle;
  source.numbered = block.numbered;
  if (const BlockVersion* live = block.LiveVersion()) {
    source.hasLive = true;
    source.liveText = live->text;
  }
  return source;
}

bool SameSource(const OutlineSource& a, const OutlineSource& b) {
  return a.blockId == b.blockId && a.structure == b.structure && a.kind == b.kind &&
         a.paragraphStyle == b.paragraphStyle && a.numbered == b.numbered && a.hasLive == b.hasLive &&
         a.liveText.SharesWith(b.liveText);
}

// The outline of the book, as model::BuildBlockOutline makes it, reusing
// the entries of blocks whose source is unchanged (found by id when blocks
// moved, were added or removed).
void UpdateOutline(const BookData& book, std::vector<model::BlockOutlineEntry>& outline,
                   std::vector<OutlineSource>& sources) {
  const size_t n = book.blocks.size();
  // Working in place needs the same ids in the same order. If blocks 1, 2, 3 become 1, 3, the
  // sizes differ, so the old vectors are moved aside; block 3 is then found by id at old index 2
  // and its entry, if unchanged, moves to index 1.
  bool inPlace = sources.size() == n && outline.size() == n;
  for (size_t i = 0; inPlace && i < n; ++i) inPlace = sources[i].blockId == book.blocks[i].id;
  std::vector<model::BlockOutlineEntry> oldOutline;
  std::vector<OutlineSource> oldSources;
  std::unordered_map<uint32_t, size_t> byId;
  if (!inPlace) {
    oldOutline = std::move(outline);
    oldSources = std::move(sources);
    // Entries that cannot be paired with their sources are not reused; with the sources cleared,
    // no id is found and every entry is made anew.
    if (oldOutline.size() != oldSources.size()) oldSources.clear();
    byId.reserve(oldSources.size());
    for (size_t i = 0; i < oldSources.size(); ++i) byId.emplace(oldSources[i].blockId, i);
    outline.assign(n, {});
    sources.assign(n, {});
  }
  for (size_t i = 0; i < n; ++i) {
    const BookBlock& block = book.blocks[i];
    OutlineSource source = SourceOf(block);
    if (inPlace) {
      if (SameSource(source, sources[i])) continue;
    } else if (auto it = byId.find(block.id); it != byId.end() && SameSource(source, oldSources[it->second])) {
      outline[i] = std::move(oldOutline[it->second]);
      sources[i] = std::move(source);
      continue;
    }
    model::BlockOutlineEntry& entry = outline[i];
    // In place, the entry still holds its old values, and firstLine is set only when there is a
    // live version; without the reset an old first line could remain.
    entry = {};
    entry.structure = block.structure;
    entry.isText = block.kind == kBlockText;
    entry.headingLevel = model::HeadingLevel(block);
    if (const BlockVersion* live = block.LiveVersion()) entry.firstLine = model::FirstLineOf(live->text.str());
    entry.numbered = block.numbered;
    // Stored together with the entry made from it, so that the next refresh compares against the
    // right state.
    sources[i] = std::move(source);
  }
}

bool SameEntry(const model::ChapterListEntry& a, const model::ChapterListEntry& b) {
  return a.structure == b.structure && a.frontMatter == b.frontMatter && a.number == b.number && a.title == b.title &&
         a.numberLabel == b.numberLabel;
}

}  // namespace

void CBlockRenderer::RefreshChapterStats() {
  platform::ScopedTiming timing("BlockRenderer::RefreshChapterStats");
  // The old figures are kept until the end for the repaint test. The outline and its sources are
  // moved back out of them, so that test can use only the entries, the chapter list and the
  // counts.
  ChapterStatsData previous = std::move(chapterStats);
  chapterStats = {};
  if (!book) return;
  chapterStats.outline = std::move(previous.outline);
  chapterStats.outlineSources = std::move(previous.outlineSources);
  UpdateOutline(*book, chapterStats.outline, chapterStats.outlineSources);
  const std::vector<model::BlockOutlineEntry>& outline = chapterStats.outline;
  chapterStats.chapterList = model::BuildChapterList(outline);
  const std::vector<model::ChapterListEntry>& list = chapterStats.chapterList;
  for (const Group& group : GroupIntoChapters(*book, list)) {
    chapterStats.totalWords += group.counts.words;
    // Title pages and the blocks before the first chapter have already gone into totalWords, but
    // get no counts and no entry.
    if (group.titlePage || group.notAChapter) continue;
    chapterStats.counts[group.firstBlockId] = group.counts;
    ChapterStatEntry entry;
    entry.blockId = group.firstBlockId;
    entry.outlineIndex = group.firstIndex;
    entry.chapterNumber = group.number;
    if (group.firstIndex < list.size()) entry.title = list[group.firstIndex].title;
    entry.words = group.counts.words;
    entry.pictures = group.counts.pictures;
    chapterStats.entries.push_back(std::move(entry));
  }

  for (size_t k = 0; k < list.size() && k < outline.size() && k < book->blocks.size(); ++k) {
    const model::ChapterListEntry& entry = list[k];
    if (entry.structure == kStructureChapter || entry.structure == kStructureTitlePage) {
      StickyChapterEntry sticky;
      sticky.outlineIndex = k;
      sticky.blockId = book->blocks[k].id;
      sticky.titlePage = entry.structure == kStructureTitlePage;
      sticky.chapterNumber = entry.number;
      // A numbered chapter shows its number in a badge of its own, so the caption prefers the text
      // from ParseChapterHeadingNumber. When that is empty, ChapterCaption supplies it.
      const std::u16string bare = entry.number > 0 ? model::ParseChapterHeadingNumber(entry) : std::u16string();
      sticky.caption = !bare.empty() ? bare : model::ChapterCaption(entry, u"   ");
      chapterStats.stickyChapters.push_back(std::move(sticky));
    } else if (entry.structure == kStructureBody && !entry.frontMatter && outline[k].isText &&
               outline[k].headingLevel > 0) {
      // Headings before the first start or under a title page are left out, as the line is not
      // shown there.
      if (chapterStats.stickyChapters.empty() || chapterStats.stickyChapters.back().titlePage) continue;
      std::u16string heading = text::StripHeadingMarks(outline[k].firstLine);
      if (heading.empty()) continue;
      // The third value is the position in stickyChapters of the latest start, which the painter
      // compares with its chosen chapter: after three starts it is 2.
      chapterStats.stickyHeadings.push_back(
          {k, book->blocks[k].id, int64_t(chapterStats.stickyChapters.size()) - 1, std::move(heading)});
    }
  }

  // The repaint: the whole view when the chapters themselves changed, else
  // the header cards whose list entry or counts changed.
  if (chapterStats.entries.size() != previous.entries.size()) {
    repaintAll = true;
    return;
  }
  for (size_t i = 0; i < chapterStats.entries.size(); ++i) {
    const ChapterStatEntry& a = chapterStats.entries[i];
    const ChapterStatEntry& b = previous.entries[i];
    // Words and pictures are not compared here, because a change in them alone needs only the
    // chapter's card repainted, which the counts below take care of.
    if (a.blockId != b.blockId || a.outlineIndex != b.outlineIndex || a.chapterNumber != b.chapterNumber ||
        a.title != b.title) {
      repaintAll = true;
      return;
    }
  }
  const size_t n = layouts.size();
  // InvalidateBlock is given a block's index as its layout index, so lists of different lengths
  // cannot be matched and the whole view is repainted.
  if (previous.chapterList.size() != n || list.size() != n) {
    repaintAll = true;
    return;
  }
  for (size_t i = 0; i < n; ++i)
    if (!SameEntry(previous.chapterList[i], list[i])) InvalidateBlock(i);
  for (const auto& [id, counts] : chapterStats.counts) {
    auto old = previous.counts.find(id);
    if (old != previous.counts.end() && old->second == counts) continue;
    // The counts are keyed by block id, so the layout is searched for; a chapter without one
    // cannot be repainted alone.
    size_t index = 0;
    while (index < layouts.size() && layouts[index].blockId != id) ++index;
    if (index == layouts.size())
      repaintAll = true;
    else
      InvalidateBlock(index);
  }
}

}  // namespace blockview
