// wxString conversions through UTF-8.
#include "platform/ui/WxText.h"

#include "platform/TextConvert.h"

namespace platform::ui {

// Converts text to and from wxString with UTF-8 as the middle form and explicit lengths; the
// UTF-16 functions add one more step around the UTF-8 pair.
wxString ToWx(std::u16string_view text) { return Utf8ToWx(Utf16ToUtf8(text)); }

wxString Utf8ToWx(std::string_view utf8) { return wxString::FromUTF8(utf8.data(), utf8.size()); }

std::u16string FromWx(const wxString& text) { return Utf8ToUtf16(Utf8FromWx(text)); }

std::string Utf8FromWx(const wxString& text) {
  const wxScopedCharBuffer buffer = text.utf8_str();
  return std::string(buffer.data(), buffer.length());
}

}  // namespace platform::ui
