// XML text escaping with UTF-8 validation.
#include "formats/detail/ExportXml.h"

#include <cstdint>

#include "platform/Numbers.h"

namespace formats::detail {
namespace {

// Escapes text for XML in one pass: ASCII bytes are escaped, copied or dropped, while bytes from
// 0x80 up must form a valid UTF-8 sequence to be copied unchanged.
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Length of the valid UTF-8 sequence at `pos`, 0 when it is malformed; the
// code point goes to `cp`.
size_t ValidSequence(std::string_view text, size_t pos, uint32_t& cp) {
  const auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
  const uint8_t lead = byte(pos);
  size_t length = 0;
  // Leads C0 and C1 could only start overlong forms, and F5 and up would pass U+10FFFF, so none of
  // them is accepted.
  if (lead >= 0xC2 && lead <= 0xDF) length = 2, cp = lead & 0x1F;
  else if (lead >= 0xE0 && lead <= 0xEF) length = 3, cp = lead & 0x0F;
  else if (lead >= 0xF0 && lead <= 0xF4) length = 4, cp = lead & 0x07;
  else return 0;
  if (pos + length > text.size()) return 0;
  for (size_t i = 1; i < length; ++i) {
    const uint8_t next = byte(pos + i);
    if ((next & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (next & 0x3F);
  }
  // Rejects overlong forms: E0 80 AF decodes to 0x2F, which is below 0x800 and needs no three
  // bytes.
  if ((length == 3 && cp < 0x800) || (length == 4 && (cp < 0x10000 || cp > 0x10FFFF))) return 0;
  if (cp >= 0xD800 && cp <= 0xDFFF) return 0;
  return length;
}

}  // namespace

void AppendXmlText(std::string& out, std::string_view text) {
  out.reserve(out.size() + text.size());
  for (size_t pos = 0; pos < text.size();) {
    const char c = text[pos];
    // The cast matters where char is signed: bytes from 0x80 up would be negative and pass as
    // ASCII.
    if (static_cast<uint8_t>(c) < 0x80) {
      switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        case '\t': case '\n': case '\r': out += c; break;
        default:
          if (static_cast<uint8_t>(c) >= 0x20) out += c;
      }
      ++pos;
      continue;
    }
    uint32_t cp = 0;
    const size_t length = ValidSequence(text, pos, cp);
    if (length == 0) {
      out += kReplacement;
      // Skips one byte, not the length the lead announced, so E2 followed by "A" gives U+FFFD and
      // keeps the "A".
      ++pos;
    } else {
      if (cp == 0xFFFE || cp == 0xFFFF) out += kReplacement;
      else out.append(text.substr(pos, length));
      pos += length;
    }
  }
}

std::string XmlText(std::string_view text) {
  std::string out;
  AppendXmlText(out, text);
  return out;
}

std::string Decimal(long long value) { return platform::FormatInt(value); }

}  // namespace formats::detail
