// The per-block outline of a book (structure, heading level, first line) and
// the chapter list derived from it: chapters are never stored as a list of
// their own, every pane and export derives them here on demand.
//
// All functions are pure and never fail. Block indexes are positions in the
// book's block list at the time the outline was built.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "model/BookData.h"

namespace model {

struct BlockOutlineEntry {
  uint8_t structure = kStructureBody;
  bool isText = false;     // the block's kind is text
  int headingLevel = 0;    // HeadingLevel of the block, 0 to 6
  std::u16string firstLine;  // first line of the live text
  bool numbered = true;    // the numbered-chapter flag
};

struct ChapterListEntry {
  uint8_t structure = kStructureBody;
  bool frontMatter = false;  // a body block before the first chapter
  int number = 0;            // running number of a numbered chapter, else 0
  std::u16string title;      // a chapter's heading text without marks
  std::u16string numberLabel;  // e.g. "Chapter Three" of "Chapter Three: The Storm"
};

// The text up to its first line feed, without one trailing CR.
std::u16string FirstLineOf(std::u16string_view text);

// True when the first line is 1 to 6 '#' (after spaces and tabs), a space
// or tab, and some text; *level (when given) receives the number of '#'.
bool IsMarkdownHeading(std::u16string_view text, int* level = nullptr);

// The block's paragraph style when it is H1 to H3 (whatever the block's
// kind); else the Markdown heading level of a text block's live version.
int HeadingLevel(const BookBlock& block);

std::vector<BlockOutlineEntry> BuildBlockOutline(const BookData& book);
// The chapter list of `book`, reading only the chapter blocks' first lines
// (the outline above copies every block's, which a long book pays for).
std::vector<ChapterListEntry> BuildChapterList(const BookData& book);
std::vector<ChapterListEntry> BuildChapterList(const std::vector<BlockOutlineEntry>& outline);

// The name a chapter goes by in lists of chapters: its heading text when it
// has one; else, for a numbered chapter, its number in the numbering style
// ("Chapter Nine", "IX"), or "Chapter " and the digits when the style shows
// no number; empty for an unnumbered chapter without heading text.
std::u16string ChapterName(const ChapterListEntry& entry, uint8_t numberingStyle);

// The heading text without its number label ("The Storm").
std::u16string ParseChapterHeadingNumber(const ChapterListEntry& entry);

// "3   The Storm" (with a separator of three spaces), "Chapter 4"; an
// unnumbered chapter's whole heading ("PART IV") or "Untitled chapter";
// "Title page"; empty for other blocks.
std::u16string ChapterCaption(const ChapterListEntry& entry, std::u16string_view separator);

// The upper-case banner of a block card: "CHAPTER 3 · The Storm",
// "TITLE PAGE", "PAGE BREAK", "SCENE BREAK", "FRONT MATTER" or empty.
std::u16string StructureBanner(const ChapterListEntry& entry, bool showFrontMatter);

}  // namespace model
