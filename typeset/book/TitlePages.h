// Title pages: a title-page block's text read into main lines and foot lines
// (foot and author marker comments), set centred on a page of their own with
// the main lines sunk into the upper part and the foot at the bottom.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "typeset/book/MarkdownBook.h"
#include "typeset/pages/BookPdfWriter.h"

namespace typeset {

struct TitlePageParts {
  std::vector<LevelledLine> main;
  std::vector<LevelledLine> foot;
};

// `paragraphStyle` 1 to 3 is the level of the plain lines.
TitlePageParts ParseTitlePageBlock(std::u16string_view text, int32_t paragraphStyle);
// The marker rule on wide text (only space, tab, CR and LF are trimmed).
bool ParseMarkerCommentW(std::u16string_view line, std::string& word);
void TrimEmptyTitleLines(std::vector<LevelledLine>& lines);
// The text without its foot and author marker lines, other lines untouched.
std::u16string StripTitlePageMarkers(std::u16string_view text);

// Sets the title page on `writer`, which the caller has moved to a fresh page.
void TypesetTitlePage(std::u16string_view text, int32_t headingLevel, BookPdfWriter& writer);
// The height the lines use on a page of their own, and whether they fit it.
double MeasureTitleLines(const std::vector<LevelledLine>& lines, bool foot, const BookPdfWriter& writer, bool& fits);
void PlaceTitleLines(const std::vector<LevelledLine>& lines, bool foot, BookPdfWriter& writer);

// The height a blank title-page line reserves.
inline constexpr double kTitleBlankLine = 17.55;

}  // namespace typeset
