// The book counted by chapter: blocks, words and pictures per chapter, the
// chapter list, the sticky line's chapter starts and headings, and the
// repaint a change of them needs.
#include "blockview/BlockRenderer.h"
#include "text/HeadingMarks.h"

namespace blockview {

namespace {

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
    if ((isText || block.IsPicture()) && !isBreak) ++group.counts.blocks;
    if (block.IsPicture()) {
      ++group.counts.pictures;
    } else if (isText && !block.versions.empty()) {
      const BlockVersion* live = block.LiveVersion();
      group.counts.words += live ? live->wordCount : 0;
    }
  }
  return groups;
}

bool SameEntry(const model::ChapterListEntry& a, const model::ChapterListEntry& b) {
  return a.structure == b.structure && a.frontMatter == b.frontMatter && a.number == b.number && a.title == b.title &&
         a.numberLabel == b.numberLabel;
}

}  // namespace

void CBlockRenderer::RefreshChapterStats() {
  ChapterStatsData previous = std::move(chapterStats);
  chapterStats = {};
  if (!book) return;
  const std::vector<model::BlockOutlineEntry> outline = model::BuildBlockOutline(*book);
  chapterStats.chapterList = model::BuildChapterList(outline);
  const std::vector<model::ChapterListEntry>& list = chapterStats.chapterList;
  for (const Group& group : GroupIntoChapters(*book, list)) {
    chapterStats.totalWords += group.counts.words;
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
      const std::u16string bare = entry.number > 0 ? model::ParseChapterHeadingNumber(entry) : std::u16string();
      sticky.caption = !bare.empty() ? bare : model::ChapterCaption(entry, u"   ");
      chapterStats.stickyChapters.push_back(std::move(sticky));
    } else if (entry.structure == kStructureBody && !entry.frontMatter && outline[k].isText &&
               outline[k].headingLevel > 0) {
      if (chapterStats.stickyChapters.empty() || chapterStats.stickyChapters.back().titlePage) continue;
      std::u16string heading = text::StripHeadingMarks(outline[k].firstLine);
      if (heading.empty()) continue;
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
    if (a.blockId != b.blockId || a.outlineIndex != b.outlineIndex || a.chapterNumber != b.chapterNumber ||
        a.title != b.title) {
      repaintAll = true;
      return;
    }
  }
  const size_t n = layouts.size();
  if (previous.chapterList.size() != n || list.size() != n) {
    repaintAll = true;
    return;
  }
  for (size_t i = 0; i < n; ++i)
    if (!SameEntry(previous.chapterList[i], list[i])) InvalidateBlock(i);
  for (const auto& [id, counts] : chapterStats.counts) {
    auto old = previous.counts.find(id);
    if (old != previous.counts.end() && old->second == counts) continue;
    size_t index = 0;
    while (index < layouts.size() && layouts[index].blockId != id) ++index;
    if (index == layouts.size())
      repaintAll = true;
    else
      InvalidateBlock(index);
  }
}

}  // namespace blockview
