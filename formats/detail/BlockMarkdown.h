// The Markdown of one block as the export writers read it: typed items,
// heading lines, title-page lines, the drop-cap letter and placeholder
// headings.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "typeset/book/MarkdownItem.h"

namespace formats::detail {

// Items of one block's UTF-8 Markdown: headings, paragraphs (their lines
// joined by LF), bulleted and numbered items, quotes, fenced code, pipe
// tables, page-break marker comments. The item right after a title-page
// marker comment has `onTitlePage` set; other lone marker comments and
// rules of "-" or "_" are dropped; a line of asterisks is a paragraph.
std::vector<typeset::MarkdownItem> SplitBlockMarkdown(std::string_view markdown);

struct HeadingLine {
  std::u16string text;
  int level = 0;  // 1 to 3, or 0
};
// The non-empty lines of a block: with a paragraph style of 1 to 3 every line
// has that level as written; otherwise a line of one to three "#" and a blank
// loses them and takes their count as its level.
std::vector<HeadingLine> StripHeadingMarkers(std::u16string_view text, int paragraphStyle);

struct TitlePageLines {
  std::vector<HeadingLine> main;  // empty text: a blank line
  std::vector<std::u16string> foot;
};
// The lines of a title page, split at the "<!-- foot -->" line; blank lines
// at either end of each part are dropped. Lines marked with "#" take their
// level; otherwise the first line takes the paragraph style's level.
TitlePageLines BuildTitlePageLines(std::u16string_view text, int paragraphStyle);

// The first letter of a paragraph that can take a drop cap, and the rest:
// false for fewer than 40 non-blank characters, a first character that is
// not a letter or digit, a surrogate, or one followed by a combining mark.
bool DropCapLetterLength(std::u16string_view text, char16_t& letter, std::u16string& rest);

// True for an empty heading and for "chapter", "page", "chapter page",
// "title page" and "(untitled chapter)" in any letter case.
bool IsPlaceholderHeading(std::u16string_view heading);

}  // namespace formats::detail
