// Grouping the book's blocks into outline chapters.
#include "app/ChapterOutline.h"

#include "model/BlockStructureNames.h"

namespace app {
namespace {

// Splits a book's blocks into outline chapters in one pass, with block, image and word counts and
// a short preview for each. BuildChapterOutline prepares the chapter list and a word counter, and
// GroupOutlineIntoChapters does the grouping, opening groups with StartGroup and filling previews
// through PreviewOf and CollapsePreviewText. The chapter list is matched to the blocks by index.
constexpr size_t kPreviewLength = 240;

bool IsPreviewBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; }

// The last case arises only for the book's first block, since later groups are opened only by a
// chapter or title page block.
OutlineChapter StartGroup(const BookBlock& block, size_t index, const model::ChapterListEntry& entry,
                          uint8_t numberingStyle) {
  OutlineChapter group;
  group.firstBlockId = block.id;
  group.firstBlockIndex = index;
  group.caption = model::ChapterCaption(entry, u"   ");
  if (block.structure == kStructureChapter) {
    group.number = entry.number;
    group.label = model::ChapterName(entry, numberingStyle);
  } else if (block.structure == kStructureTitlePage) {
    group.titlePage = true;
    group.label = u"(Title page)";
  } else {
    group.frontMatter = true;
    group.label = u"(Front matter)";
  }
  return group;
}

// The opening text of a block, without its heading line when the group's
// first block is a heading.
std::u16string PreviewOf(const BookBlock& block, bool firstOfGroup) {
  std::u16string_view text = block.LiveVersion()->text.str();
  if (firstOfGroup && (block.paragraphStyle != kStyleParagraph || model::IsMarkdownHeading(text))) {
    // Only the first line is dropped: "# One\nIt rained." leaves "It rained.". A heading with no
    // line feed leaves nothing, and the caller then tries the group's next text block.
    const size_t lineFeed = text.find(u'\n');
    text = lineFeed == std::u16string_view::npos ? std::u16string_view() : text.substr(lineFeed + 1);
  }
  auto preview = CollapsePreviewText(text);
  // Text without a letter or digit, such as "* * *", counts as no preview, so the search goes on
  // to a later block.
  return model::HasLetterOrDigit(preview) ? preview : std::u16string();
}

}  // namespace

std::u16string CollapsePreviewText(std::u16string_view text) {
  std::u16string out;
  bool blankPending = false;
  for (size_t pos = 0; pos < text.size() && out.size() < kPreviewLength;) {
    if (IsPreviewBlank(text[pos])) {
      // A run of blanks is only noted here and written as one space before the next visible
      // character, so leading and trailing blanks disappear: " a \n b " becomes "a b".
      blankPending = !out.empty();
      ++pos;
      continue;
    }
    // Keep a surrogate pair whole.
    const size_t length = (text[pos] & 0xFC00) == 0xD800 && pos + 1 < text.size() ? 2 : 1;
    if (blankPending) {
      out += u' ';
      blankPending = false;
      if (out.size() >= kPreviewLength) break;
    }
    // A pair that does not fit is left out whole: at 239 units it would make 241, so the preview
    // ends at 239.
    if (out.size() + length > kPreviewLength) break;
    out.append(text.substr(pos, length));
    pos += length;
  }
  return out;
}

std::vector<OutlineChapter> GroupOutlineIntoChapters(const BookData& book,
                                                     const std::vector<model::ChapterListEntry>& chapterList,
                                                     const BlockWordCounter& wordsOf, bool withPreview,
                                                     uint8_t numberingStyle) {
  std::vector<OutlineChapter> groups;
  for (size_t i = 0; i < book.blocks.size(); ++i) {
    const auto& block = book.blocks[i];
    model::ChapterListEntry entry;
    // A list shorter than the book is allowed; the remaining blocks get a default entry that
    // carries only their structure.
    if (i < chapterList.size()) entry = chapterList[i];
    else entry.structure = block.structure;
    const bool starts = block.structure == kStructureChapter || block.structure == kStructureTitlePage;
    // The empty test gives a book that opens with ordinary text its first group, and makes
    // groups.back() below valid.
    if (starts || groups.empty()) groups.push_back(StartGroup(block, i, entry, numberingStyle));
    auto& group = groups.back();
    // Every block's id is listed, page and scene breaks included, though breaks are left out of
    // blockCount.
    group.blockIds.push_back(block.id);
    const bool isText = block.kind == kBlockText;
    const bool isBreak = block.structure == kStructurePageBreak || block.structure == kStructureSceneBreak;
    if ((isText || block.IsPicture()) && !isBreak) ++group.blockCount;
    if (block.IsPicture()) {
      ++group.imageCount;
    } else if (!block.versions.empty() && isText) {
      group.wordCount += wordsOf(i);
      if (withPreview && group.preview.empty()) group.preview = PreviewOf(block, group.firstBlockIndex == i);
    }
  }
  // A book with no chapter or title page ends up as one front matter group. Only its label
  // changes; the frontMatter flag stays set.
  if (groups.size() == 1 && groups[0].frontMatter) groups[0].label = u"(Document)";
  return groups;
}

std::vector<OutlineChapter> BuildChapterOutline(const BookData& book) {
  const auto chapterList = model::BuildChapterList(model::BuildBlockOutline(book));
  const auto wordsOf = [&book](size_t index) -> uint64_t {
    const auto* live = book.blocks[index].LiveVersion();
    // A block without a live version counts as 0 words.
    return live ? live->wordCount : 0;
  };
  return GroupOutlineIntoChapters(book, chapterList, wordsOf, true, book.printStyle.numbering);
}

}  // namespace app
