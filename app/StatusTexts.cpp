// Number and title texts of the main frame.
#include "app/StatusTexts.h"

namespace app {

std::u16string FormatWithThousands(std::uint64_t value) {
  const std::string digits = std::to_string(value);
  std::u16string out;
  for (size_t i = 0; i < digits.size(); ++i) {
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

}  // namespace app
