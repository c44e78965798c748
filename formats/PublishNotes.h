// Notes a publish run gives after writing its file: a book published without
// a title page, and the fonts a DOCX file asks of the computer that opens it.
#pragma once

#include <string>
#include <vector>

#include "model/BookData.h"

namespace formats {

// Empty when a title-page block of the book holds some text; otherwise the
// note that the book was published without a title page and how to add one.
std::u16string MissingTitlePageNote(const BookData& book);

// The note naming the fonts a DOCX file is set in (the body face first, each
// once), which of them it carries (`embedded`), what a computer without the
// others shows instead, and which of those come with the program. Empty
// without fonts.
std::u16string DocxFontsNote(const std::vector<std::u16string>& fonts,
                             const std::vector<std::u16string>& embedded = {});

}  // namespace formats
