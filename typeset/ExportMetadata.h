// What an export needs to know beyond the text: the book's title, author and
// language, the heading level of a paragraph style, the pixel size of a
// cropped picture, and two questions about the user's locale.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "model/BookData.h"

namespace typeset {

struct ExportMetadata {
  std::u16string title;
  std::u16string author;
  std::u16string language;
};

// The book's title, else the document file's name without its extension,
// else "Quillfern Export"; the author as set; the language, else "en".
// `documentPath` is the document's path (either separator), possibly empty.
ExportMetadata GetExportMetadata(const BookData& book, std::u16string_view documentPath);

// Paragraph styles 1, 2 and 3 (title, subtitle, heading) give themselves,
// every other value 0.
int HeadingLevelOfStyle(int32_t paragraphStyle);

// The pixel size after the crop steps (kind 1) in list order; a crop never
// leaves less than one pixel.
void CroppedPictureSize(const PictureAsset& asset, const std::vector<PictureEditStep>& steps, int32_t& width,
                        int32_t& height);

// True when the user's locale measures in metric units; false when the
// locale cannot be asked.
bool IsMetricLocale();
// True when the user's locale is British-style English (Britain, Ireland,
// Australia, New Zealand, South Africa).
bool IsBritishEnglishLocale();
// The rule behind IsBritishEnglishLocale for one locale name, in Windows
// ("en-GB", "en-GB-oxendict") or POSIX ("en_GB.UTF-8", "en_AU") form.
bool IsBritishEnglishLocaleName(std::string_view name);

}  // namespace typeset
