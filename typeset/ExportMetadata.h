// What an export needs to know beyond the text: the book's title, author and
// language, the heading level of a paragraph style, the part of a picture its
// crops leave, and two questions about the user's locale.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "model/BookData.h"
#include "platform/ImageCodec.h"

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

// A rectangle of a picture's pixels.
struct PictureCrop {
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;
};

// The part of a `width` × `height` picture that the crop steps (kind 1) leave,
// applied in list order, each within what the ones before it left. Crop
// values are multiplied by `scale` (below 1 for a picture decoded reduced)
// and truncated; a NaN counts as 0 and values beyond the int32 range as its
// ends. A crop never leaves less than one pixel.
PictureCrop CroppedPictureRect(const std::vector<PictureEditStep>& steps, int32_t width, int32_t height,
                               double scale = 1.0);

// The pixels of `crop`, which lies inside `image`, as a picture of their
// own in the same colours (its colour profile kept).
platform::RasterImage CroppedPicture(const platform::RasterImage& image, const PictureCrop& crop);

// The pixel size after the crop steps: CroppedPictureRect's size at the
// asset's own size.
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
