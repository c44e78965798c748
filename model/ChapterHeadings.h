// Chapter headings: recognising a number label at the head of a heading
// ("Chapter Twelve: The Storm", "PART IV", "12. Arrival"), composing the
// heading that typesetting and export print, and writing it as Markdown.
//
// All functions are pure and never fail. Text is UTF-16.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace model {

struct HeadingSplit {
  bool matched = false;
  std::u16string label;  // from the heading's start to the end of the number, as written
  std::u16string title;  // what follows the separator, trimmed
  friend bool operator==(const HeadingSplit&, const HeadingSplit&) = default;
};

struct ChapterHeading {
  std::u16string numberLabel;  // from the numbering style; upper case in the "Chapter" styles
  std::u16string title;        // the first line without leading '#' marks, trimmed
  std::vector<std::u16string> extraLines;  // the further lines, trimmed, empty ones dropped
  bool labelOnly = false;      // a number label and no title
  friend bool operator==(const ChapterHeading&, const ChapterHeading&) = default;
};

// The text cut at every line feed, a trailing CR dropped from each piece;
// never empty.
std::vector<std::u16string> SplitTextLines(std::u16string_view text);

// True for upper-case Roman numerals up to MMMM... (e.g. "XIV"); false for "".
bool IsRomanNumeral(std::u16string_view word);

// Splits "Chapter Twelve: The Storm" into label and title. Keywords
// "chapter", "part" and "book" take digits, Roman numerals or number words;
// a bare number takes digits or Roman numerals only.
HeadingSplit SplitNumberedHeading(std::u16string_view heading);

// The block text with the number label removed from its first line, keeping
// the line's '#' marks ("## Chapter 3: Home" becomes "## Home").
std::u16string StripChapterNumberLabel(std::u16string_view text);

// The heading that typesetting and export print for chapter `number` of a
// block whose live text is `text`, in numbering style `style`.
ChapterHeading FormatChapterHeading(std::u16string_view text, int number, uint8_t style);

// The heading as Markdown lines joined by line feeds.
std::u16string ChapterHeadingMarkdown(const ChapterHeading& heading);

// A subtitle line as one italic Markdown line: bold kept as "**", italic
// marks dropped, the whole wrapped in '_'; empty stays empty.
std::u16string ItalicMarkdownLine(std::u16string_view line);

}  // namespace model
