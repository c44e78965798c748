// UTF-8, UTF-16 and Windows-1252 conversions.
#include "platform/TextConvert.h"

#include <array>

namespace platform {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool IsHighSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char32_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Writes the UTF-8 bytes of `c` at `at` and returns the end of them.
char* WriteUtf8(char* at, char32_t c) {
  if (c < 0x80) {
    *at++ = static_cast<char>(c);
  } else if (c < 0x800) {
    *at++ = static_cast<char>(0xC0 | (c >> 6));
    *at++ = static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    *at++ = static_cast<char>(0xE0 | (c >> 12));
    *at++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    *at++ = static_cast<char>(0x80 | (c & 0x3F));
  } else {
    *at++ = static_cast<char>(0xF0 | (c >> 18));
    *at++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    *at++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    *at++ = static_cast<char>(0x80 | (c & 0x3F));
  }
  return at;
}

// Windows-1252 bytes 0x80..0x9F.
constexpr std::array<char16_t, 32> kCp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

}  // namespace

char32_t DecodeUtf16At(std::u16string_view text, size_t& pos) {
  char32_t c = text[pos++];
  if (IsHighSurrogate(c) && pos < text.size() && IsLowSurrogate(text[pos])) {
    c = 0x10000 + ((c - 0xD800) << 10) + (text[pos++] - 0xDC00);
  }
  return c;
}

void AppendUtf16(std::u16string& out, char32_t c) {
  if (c >= 0x10000 && c <= 0x10FFFF) {
    c -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
  } else if (c > 0x10FFFF) {
    out.push_back(static_cast<char16_t>(kReplacement));
  } else {
    out.push_back(static_cast<char16_t>(c));
  }
}

std::string Utf16ToUtf8(std::u16string_view text) {
  // Sized before it is filled, and filled in place: a long text grown by
  // doubling would hold up to twice its size. A surrogate pair is counted 6
  // for its 4 bytes; the string is cut to what was written.
  size_t bytes = 0;
  for (const char16_t unit : text) bytes += 1 + (unit >= 0x80) + (unit >= 0x800);
  std::string out(bytes, '\0');
  char* at = out.data();
  for (size_t pos = 0; pos < text.size();) {
    if (text[pos] < 0x80) {
      *at++ = static_cast<char>(text[pos++]);
      continue;
    }
    char32_t c = DecodeUtf16At(text, pos);
    if (IsHighSurrogate(c) || IsLowSurrogate(c)) c = kReplacement;
    at = WriteUtf8(at, c);
  }
  out.resize(size_t(at - out.data()));
  return out;
}

std::u16string Utf8ToUtf16(std::string_view bytes) {
  std::u16string out;
  out.reserve(bytes.size());
  size_t i = 0;
  const size_t n = bytes.size();
  while (i < n) {
    const auto b0 = static_cast<unsigned char>(bytes[i]);
    if (b0 < 0x80) {
      // A stretch of ASCII is copied byte by byte into room made at once.
      size_t ascii = i + 1;
      while (ascii < n && static_cast<unsigned char>(bytes[ascii]) < 0x80) ++ascii;
      const size_t at = out.size();
      out.resize(at + (ascii - i));
      for (size_t k = i; k < ascii; ++k) out[at + (k - i)] = static_cast<unsigned char>(bytes[k]);
      i = ascii;
      continue;
    }
    int extra = 0;
    char32_t c = 0;
    char32_t minimum = 0;
    if ((b0 & 0xE0) == 0xC0) {
      extra = 1, c = b0 & 0x1F, minimum = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
      extra = 2, c = b0 & 0x0F, minimum = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
      extra = 3, c = b0 & 0x07, minimum = 0x10000;
    } else {
      out.push_back(static_cast<char16_t>(kReplacement));
      ++i;
      continue;
    }
    // Consume only the well-formed continuation bytes, so one bad byte costs
    // one replacement character and the next sequence still decodes.
    size_t j = i + 1;
    int taken = 0;
    while (taken < extra && j < n && (static_cast<unsigned char>(bytes[j]) & 0xC0) == 0x80) {
      c = (c << 6) | (static_cast<unsigned char>(bytes[j]) & 0x3F);
      ++j;
      ++taken;
    }
    if (taken < extra || c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
      out.push_back(static_cast<char16_t>(kReplacement));
      i = j;
      continue;
    }
    AppendUtf16(out, c);
    i = j;
  }
  return out;
}

bool IsValidUtf8(std::string_view bytes) { return Utf16ToUtf8(Utf8ToUtf16(bytes)) == bytes; }

std::u16string PathForDisplay(const std::filesystem::path& path) {
  std::u16string out;
  for (const char16_t c : Utf8ToUtf16(path.native())) {
    if (c >= 0x20 && c != 0x7F && (c < 0x80 || c >= 0xA0)) {
      out.push_back(c);
      continue;
    }
    if (c == u'\n') out += u"\\n";
    else if (c == u'\r') out += u"\\r";
    else if (c == u'\t') out += u"\\t";
    else {
      constexpr char16_t kHex[] = u"0123456789ABCDEF";
      out += u"\\x";
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 0xF]);
    }
  }
  return out;
}

std::string PathForDisplayUtf8(const std::filesystem::path& path) { return Utf16ToUtf8(PathForDisplay(path)); }

std::optional<std::filesystem::path> PathWrittenIn(const std::filesystem::path& folder, std::u16string_view written) {
  if (written.empty() || written.find(u'\0') != std::u16string_view::npos) return std::nullopt;
  // Built from UTF-8 of our own conversion, so a lone surrogate cannot throw;
  // joining replaces `folder` with an absolute path.
  return folder / std::filesystem::path(Utf16ToUtf8(written));
}

std::u16string Cp1252ToUtf16(std::string_view bytes) {
  std::u16string out;
  out.reserve(bytes.size());
  for (char ch : bytes) {
    const auto b = static_cast<unsigned char>(ch);
    out.push_back(b >= 0x80 && b < 0xA0 ? kCp1252High[b - 0x80] : char16_t{b});
  }
  return out;
}

std::string Utf16ToCp1252(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t pos = 0; pos < text.size();) {
    const char32_t c = DecodeUtf16At(text, pos);
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
      out.push_back(static_cast<char>(c));
      continue;
    }
    char mapped = '?';
    for (size_t k = 0; k < kCp1252High.size(); ++k) {
      if (kCp1252High[k] == c) {
        mapped = static_cast<char>(0x80 + k);
        break;
      }
    }
    out.push_back(mapped);
  }
  return out;
}

}  // namespace platform
