// Conversions between the program's text and wxString. wxString built from a
// narrow literal goes through the C locale and loses non-ASCII text, so every
// wxString of model text is made here.
#pragma once

#include <wx/string.h>

#include <string>
#include <string_view>

namespace platform::ui {

wxString ToWx(std::u16string_view text);
wxString Utf8ToWx(std::string_view utf8);
std::u16string FromWx(const wxString& text);
std::string Utf8FromWx(const wxString& text);

}  // namespace platform::ui
