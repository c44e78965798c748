// Block outline, chapter list, captions and banners.
#include "model/ChapterList.h"

#include "model/BlockStructureNames.h"
#include "model/ChapterHeadings.h"
#include "model/ChapterNumbering.h"
#include "platform/TextConvert.h"
#include "text/HeadingMarks.h"

namespace model {
namespace {

// Turns a book's blocks into one outline entry each, then the outline into one list entry each, so
// position i in either list is block i of the book. BuildChapterList numbers the chapters and
// records each heading's own number label; ChapterName, ChapterCaption and StructureBanner then
// word a single finished entry for display. No state is kept between calls, so both lists have to
// be rebuilt after the blocks change.
std::u16string Digits(int n) { return platform::Utf8ToUtf16(std::to_string(n)); }

bool IsLineSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

}  // namespace

std::u16string FirstLineOf(std::u16string_view text) {
  // Without a line feed `find` gives npos, and `substr` then takes the whole text.
  auto line = text.substr(0, text.find(u'\n'));
  if (!line.empty() && line.back() == u'\r') line.remove_suffix(1);
  return std::u16string(line);
}

// Writes `*level` only on success, which HeadingLevel relies on: its 0 stays in place when the
// line is no heading. "## Home" gives 2; "#Home" and seven '#' marks give false.
bool IsMarkdownHeading(std::u16string_view text, int* level) {
  const auto line = text.substr(0, text.find(u'\n'));
  size_t pos = 0;
  while (pos < line.size() && (line[pos] == u' ' || line[pos] == u'\t')) ++pos;
  const size_t hashStart = pos;
  while (pos < line.size() && line[pos] == u'#') ++pos;
  const size_t run = pos - hashStart;
  if (run < 1 || run > 6 || pos >= line.size() || (line[pos] != u' ' && line[pos] != u'\t')) return false;
  bool hasText = false;
  // The line may still end in a CR here, so IsLineSpace counts CR as blank; otherwise "## " before
  // a CRLF would pass as a heading with text.
  for (size_t i = pos; i < line.size() && !hasText; ++i) hasText = !IsLineSpace(line[i]);
  if (!hasText) return false;
  if (level) *level = static_cast<int>(run);
  return true;
}

int HeadingLevel(const BookBlock& block) {
  // The style constants serve directly as levels, so their numeric values matter. A style in this
  // range wins over any '#' marks in the text.
  if (block.paragraphStyle >= kStyleTitle && block.paragraphStyle <= kStyleHeading) return block.paragraphStyle;
  int level = 0;
  if (block.kind == kBlockText) {
    if (const auto* live = block.LiveVersion()) IsMarkdownHeading(live->text.str(), &level);
  }
  return level;
}

std::vector<BlockOutlineEntry> BuildBlockOutline(const BookData& book) {
  std::vector<BlockOutlineEntry> outline;
  outline.reserve(book.blocks.size());
  for (const auto& block : book.blocks) {
    BlockOutlineEntry entry;
    entry.structure = block.structure;
    entry.isText = block.kind == kBlockText;
    entry.headingLevel = HeadingLevel(block);
    if (const auto* live = block.LiveVersion()) entry.firstLine = FirstLineOf(live->text.str());
    entry.numbered = block.numbered;
    outline.push_back(std::move(entry));
  }
  return outline;
}

// Leaves `isText`, `headingLevel` and the first lines of non-chapter blocks at their defaults,
// because the overload it calls reads none of them. If that overload starts to read more, fill it
// in here too, or the two ways to the list will disagree.
std::vector<ChapterListEntry> BuildChapterList(const BookData& book) {
  std::vector<BlockOutlineEntry> outline;
  outline.reserve(book.blocks.size());
  for (const auto& block : book.blocks) {
    BlockOutlineEntry entry;
    entry.structure = block.structure;
    entry.numbered = block.numbered;
    if (block.structure == kStructureChapter) {
      if (const auto* live = block.LiveVersion()) entry.firstLine = FirstLineOf(live->text.str());
    }
    outline.push_back(std::move(entry));
  }
  return BuildChapterList(outline);
}

std::vector<ChapterListEntry> BuildChapterList(const std::vector<BlockOutlineEntry>& outline) {
  std::vector<ChapterListEntry> list;
  list.reserve(outline.size());
  bool chapterSeen = false;
  int counter = 0;
  for (const auto& block : outline) {
    ChapterListEntry entry;
    entry.structure = block.structure;
    if (block.structure == kStructureChapter) {
      chapterSeen = true;
      // Only numbered chapters advance the counter: numbered, unnumbered, numbered gives 1, 0, 2.
      if (block.numbered) entry.number = ++counter;
      entry.title = TrimBlankText(text::StripHeadingMarks(block.firstLine));
      if (!entry.title.empty()) {
        auto split = SplitNumberedHeading(entry.title);
        if (split.matched) entry.numberLabel = std::move(split.label);
      }
    } else if (block.structure == kStructureBody) {
      // An unnumbered chapter ends the front matter as well. Title pages and breaks never get the
      // flag.
      entry.frontMatter = !chapterSeen;
    }
    list.push_back(std::move(entry));
  }
  return list;
}

std::u16string ChapterName(const ChapterListEntry& entry, uint8_t numberingStyle) {
  if (!entry.title.empty()) return entry.title;
  if (entry.number <= 0) return {};
  // An unknown numbering style reads as none.
  std::u16string name = ChapterNumberWords(numberingStyle, entry.number);
  return name.empty() ? u"Chapter " + Digits(entry.number) : name;
}

// Splits the title a second time because the entry keeps only the label. A heading that is nothing
// but a label gives an empty result, which callers must handle.
std::u16string ParseChapterHeadingNumber(const ChapterListEntry& entry) {
  if (entry.numberLabel.empty()) return entry.title;
  return SplitNumberedHeading(entry.title).title;
}

std::u16string ChapterCaption(const ChapterListEntry& entry, std::u16string_view separator) {
  if (entry.structure == kStructureTitlePage) return u"Title page";
  if (entry.structure != kStructureChapter) return {};
  if (entry.number > 0) {
    // The running number stands in for the heading's own number label.
    const auto heading = ParseChapterHeadingNumber(entry);
    // Number 4 with the heading "Chapter Nine" comes out as "Chapter 4", without the separator.
    if (heading.empty()) return u"Chapter " + Digits(entry.number);
    return Digits(entry.number) + std::u16string(separator) + heading;
  }
  // Without a number of its own in the list, the whole heading names it.
  return entry.title.empty() ? u"Untitled chapter" : entry.title;
}

std::u16string StructureBanner(const ChapterListEntry& entry, bool showFrontMatter) {
  switch (entry.structure) {
    case kStructureChapter: {
      // Unlike ChapterCaption, the banner drops the label of an unnumbered chapter too: "PART IV:
      // Home" gives "CHAPTER · Home".
      std::u16string banner = entry.number >= 1 ? u"CHAPTER " + Digits(entry.number) : u"CHAPTER";
      const auto heading = ParseChapterHeadingNumber(entry);
      if (!heading.empty()) banner += u" \u00B7 " + heading;
      return banner;
    }
    case kStructureTitlePage: return u"TITLE PAGE";
    case kStructurePageBreak: return u"PAGE BREAK";
    case kStructureSceneBreak: return u"SCENE BREAK";
    default: return showFrontMatter && entry.frontMatter ? u"FRONT MATTER" : std::u16string();
  }
}

}  // namespace model
