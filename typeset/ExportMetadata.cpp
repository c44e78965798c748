// Export metadata, picture crop sizes and locale questions.
#include "typeset/ExportMetadata.h"

#include <langinfo.h>
#include <locale.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "platform/Environment.h"

namespace typeset {
namespace {

// Truncates toward zero; NaN gives 0 and values beyond the int32 range are
// clamped, where a plain conversion would be undefined.
int64_t TruncateCropValue(double value) {
  // NaN has to be caught first, since std::clamp would hand it back unchanged.
  if (std::isnan(value)) return 0;
  const double clamped =
      std::clamp(value, double(std::numeric_limits<int32_t>::min()), double(std::numeric_limits<int32_t>::max()));
  return int64_t(std::trunc(clamped));
}

// The locale name the user chose for formats, from the environment.
std::string UserLocaleName() {
  // The first variable that is set and not empty wins, so LC_ALL overrides LC_MEASUREMENT, which
  // overrides LANG. Both locale questions below go by this one name.
  for (const char* variable : {"LC_ALL", "LC_MEASUREMENT", "LANG"}) {
    std::optional<std::string> value = platform::GetVariable(variable);
    if (value && !value->empty()) return std::move(*value);
  }
  return {};
}

}  // namespace

ExportMetadata GetExportMetadata(const BookData& book, std::u16string_view documentPath) {
  ExportMetadata metadata{book.title, book.author, book.language};
  if (metadata.title.empty() && !documentPath.empty()) {
    const size_t slash = documentPath.find_last_of(u"\\/");
    std::u16string_view name = slash == std::u16string_view::npos ? documentPath : documentPath.substr(slash + 1);
    // Only the last extension goes: "Book.v2.txt" gives "Book.v2". A name such as ".txt" leaves
    // nothing, and the fixed title below steps in.
    if (const size_t dot = name.rfind(u'.'); dot != std::u16string_view::npos) name = name.substr(0, dot);
    metadata.title = name;
  }
  if (metadata.title.empty()) metadata.title = u"Quillfern Export";
  if (metadata.language.empty()) metadata.language = u"en";
  return metadata;
}

int HeadingLevelOfStyle(int32_t paragraphStyle) {
  return paragraphStyle >= 1 && paragraphStyle <= 3 ? paragraphStyle : 0;
}

PictureCrop CroppedPictureRect(const std::vector<PictureEditStep>& steps, int32_t width, int32_t height,
                               double scale) {
  // 64-bit sums, so no picture size or crop value can overflow them.
  int64_t x = 0, y = 0, w = width, h = height;
  for (const PictureEditStep& step : steps) {
    if (step.kind != PictureEditStep::kCrop) continue;
    // The scale is applied before truncation, so a value of 7 at scale 0.5 becomes 3.
    const auto slot = [&](int index) { return TruncateCropValue(double(step.SlotFloat(index)) * scale); };
    // The offset stops at the last pixel, so at least one remains for the size below. With 100 ×
    // 80 left, a crop at (10, 5) of 200 × 20 gives dx = 10, dy = 5, then w = min(90, 200) = 90 and
    // h = min(75, 20) = 20. A following crop at x = 500 gets dx = 89 and w = 1.
    const int64_t dx = std::max<int64_t>(0, std::min(w - 1, slot(PictureEditStep::kCropX)));
    const int64_t dy = std::max<int64_t>(0, std::min(h - 1, slot(PictureEditStep::kCropY)));
    // Each step's offset is relative to what the earlier steps left, so the offsets add up to a
    // position in the whole picture.
    x += dx;
    y += dy;
    w = std::max<int64_t>(std::min(w - dx, slot(PictureEditStep::kCropWidth)), 1);
    h = std::max<int64_t>(std::min(h - dy, slot(PictureEditStep::kCropHeight)), 1);
  }
  // For a picture of at least 1 × 1, x + w never exceeds its width nor y + h its height, so the
  // casts lose nothing.
  return {int32_t(x), int32_t(y), int32_t(w), int32_t(h)};
}

platform::RasterImage CroppedPicture(const platform::RasterImage& image, const PictureCrop& crop) {
  platform::RasterImage out(crop.width, crop.height, std::vector<uint8_t>(size_t(crop.width) * size_t(crop.height) * 4));
  out.iccProfile = image.iccProfile;
  for (int32_t row = 0; row < crop.height; ++row) {
    // Rows are taken as tightly packed, four bytes a pixel. Nothing is checked here: a crop
    // reaching outside the image would read beyond its pixels.
    const auto from = image.pixels.begin() + (size_t(crop.y + row) * size_t(image.width) + size_t(crop.x)) * 4;
    std::copy(from, from + size_t(crop.width) * 4, out.pixels.begin() + size_t(row) * size_t(crop.width) * 4);
  }
  return out;
}

void CroppedPictureSize(const PictureAsset& asset, const std::vector<PictureEditStep>& steps, int32_t& width,
                        int32_t& height) {
  const PictureCrop crop = CroppedPictureRect(steps, asset.width, asset.height);
  width = crop.width;
  height = crop.height;
}

bool IsMetricLocale() {
  const std::string name = UserLocaleName();
  // Only the measurement category is loaded, into a locale object of its own, so the process's
  // locale stays as it is. A name the system has no locale for fails here and answers false.
  locale_t locale = newlocale(LC_MEASUREMENT_MASK, name.c_str(), locale_t(0));
  if (locale == locale_t(0)) return false;
  // glibc answers 1 for metric and 2 for US customary units.
  const char* measurement = nl_langinfo_l(_NL_MEASUREMENT_MEASUREMENT, locale);
  // The answer is a byte with the value 1, not the character '1'. It is read before freelocale, as
  // the string belongs to the locale.
  const bool metric = measurement && measurement[0] == 1;
  freelocale(locale);
  return metric;
}

bool IsBritishEnglishLocale() {
  const std::string name = UserLocaleName();
  return name.size() <= 85 && IsBritishEnglishLocaleName(name);
}

bool IsBritishEnglishLocaleName(std::string_view name) {
  if (name.size() < 5) return false;
  // The first five characters are lowered and '_' becomes '-', so "en_GB.UTF-8" and "en-GB" both
  // compare as "en-gb". The ASCII-only lowering does not depend on the process's locale.
  std::string head(name.substr(0, 5));
  for (char& c : head) {
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    if (c == '_') c = '-';
  }
  for (std::string_view prefix : {"en-gb", "en-ie", "en-au", "en-nz", "en-za"}) {
    if (head != prefix) continue;
    // POSIX names go on with a code set or modifier, Windows names with '-'.
    return name.size() == 5 || std::string_view("-_.@").find(name[5]) != std::string_view::npos;
  }
  return false;
}

}  // namespace typeset
