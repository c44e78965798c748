// The book's blocks grouped into chapters (plus a front-matter group and one
// group per title page) with labels, captions, counts and an opening preview,
// as the outline panel, the editor's copy, the statistics and the exports
// show them. Computed on demand, never stored.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "model/BookData.h"
#include "model/ChapterList.h"

namespace app {

struct OutlineChapter {
  std::u16string label;      // "(Front matter)", "(Title page)", the heading, "Chapter 9", ...
  uint32_t firstBlockId = 0;
  size_t firstBlockIndex = 0;
  uint64_t blockCount = 0;   // text and picture blocks that are not page or scene breaks
  uint64_t wordCount = 0;    // words of the group's text blocks
  uint64_t imageCount = 0;   // picture blocks
  std::u16string preview;    // up to 240 characters of opening text
  std::vector<uint32_t> blockIds;  // every block of the group, in book order
  bool frontMatter = false;
  bool titlePage = false;
  int number = 0;            // the chapter number, 0 for unnumbered chapters and other groups
  std::u16string caption;    // "3   The Storm", "Title page", empty for front matter
};

// Maps a block index to its word count.
using BlockWordCounter = std::function<uint64_t(size_t)>;

// Blank runs (space, tab, LF, CR) become one space between words, leading
// and trailing ones vanish; at most 240 UTF-16 units are kept.
std::u16string CollapsePreviewText(std::u16string_view text);

// `chapterList` holds one entry per block of the book.
std::vector<OutlineChapter> GroupOutlineIntoChapters(const BookData& book,
                                                     const std::vector<model::ChapterListEntry>& chapterList,
                                                     const BlockWordCounter& wordsOf, bool withPreview,
                                                     uint8_t numberingStyle);

// The outline with the live versions' word counts, previews and the print
// style's chapter numbering.
std::vector<OutlineChapter> BuildChapterOutline(const BookData& book);

}  // namespace app
