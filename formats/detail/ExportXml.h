// Text made safe for the XML of the EPUB and DOCX writers.
#pragma once

#include <string>
#include <string_view>

namespace formats::detail {

// `text` as well-formed UTF-8 holding only characters XML allows, with
// " & ' < > written as entities: a malformed or overlong byte sequence, an
// encoded surrogate, U+FFFE and U+FFFF become U+FFFD; control characters
// other than tab, LF and CR are dropped.
std::string XmlText(std::string_view text);
void AppendXmlText(std::string& out, std::string_view text);

// Decimal text of a number.
std::string Decimal(long long value);

}  // namespace formats::detail
