// Number and title texts of the main frame.
#include "app/StatusTexts.h"

namespace app {

std::u16string FormatWithThousands(std::uint64_t value) {
  const std::string digits = std::to_string(value);
  std::u16string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    // Compares the digits still to come: in "1234567" commas go in at i = 1 (six left) and i = 4
    // (three left).
    if (i > 0 && (digits.size() - i) % 3 == 0) out += u',';
    out += static_cast<char16_t>(digits[i]);
  }
  return out;
}

std::u16string WordCountText(std::uint64_t count) {
  return FormatWithThousands(count) + (count == 1 ? u" word" : u" words");
}

std::u16string FrameTitle(std::u16string_view documentTitle, bool modified) {
  return (modified ? u"*" : u"") + std::u16string(documentTitle) + u" - Quillfern";
}

std::u16string FileSizeText(std::uint64_t bytes) {
  if (bytes < 1024) return FormatWithThousands(bytes) + (bytes == 1 ? u" byte" : u" bytes");
  // Half a unit is added to round to the nearest: 1536 bytes give "2 KB".
  if (bytes < 1024 * 1024) return FormatWithThousands((bytes + 512) / 1024) + u" KB";
  // Counts rounded tenths of a megabyte: 2516582 bytes give 24, shown as "2.4 MB".
  const std::uint64_t tenths = (bytes * 10 + 512 * 1024) / (1024 * 1024);
  // From 100 tenths on the decimal is rounded away: 105 gives "11 MB".
  if (tenths >= 100) return FormatWithThousands((tenths + 5) / 10) + u" MB";
  return FormatWithThousands(tenths / 10) + u"." + static_cast<char16_t>(u'0' + tenths % 10) + u" MB";
}

}  // namespace app
