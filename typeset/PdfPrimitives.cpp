// Number formats, text encodings, strings, streams and CMaps of the PDF writer.
#include "typeset/PdfPrimitives.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>

#include "platform/Numbers.h"

namespace typeset {
namespace {

constexpr char kHex[] = "0123456789ABCDEF";
constexpr char32_t kReplacement = 0xFFFD;

struct WinAnsiEntry {
  int code;
  uint32_t codePoint;
};
// Windows-1252 codes 0x80-0x9F that have a character.
constexpr std::array<WinAnsiEntry, 27> kWinAnsi = {{
    {0x80, 0x20AC}, {0x82, 0x201A}, {0x83, 0x0192}, {0x84, 0x201E}, {0x85, 0x2026}, {0x86, 0x2020},
    {0x87, 0x2021}, {0x88, 0x02C6}, {0x89, 0x2030}, {0x8A, 0x0160}, {0x8B, 0x2039}, {0x8C, 0x0152},
    {0x8E, 0x017D}, {0x91, 0x2018}, {0x92, 0x2019}, {0x93, 0x201C}, {0x94, 0x201D}, {0x95, 0x2022},
    {0x96, 0x2013}, {0x97, 0x2014}, {0x98, 0x02DC}, {0x99, 0x2122}, {0x9A, 0x0161}, {0x9B, 0x203A},
    {0x9C, 0x0153}, {0x9E, 0x017E}, {0x9F, 0x0178},
}};

void AppendHex4(std::string& out, uint16_t unit) {
  for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(unit >> shift) & 0xF];
}

void AppendCodePoint(std::u16string& out, uint32_t c) {
  if (c < 0x10000) {
    out += char16_t(c);
  } else {
    out += char16_t(0xD800 + ((c - 0x10000) >> 10));
    out += char16_t(0xDC00 + (c & 0x3FF));
  }
}

}  // namespace

namespace {

// The two digits of 0 to 99.
constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Writes the two digits of `pair` (below 100) just before `p`; returns where
// they begin.
char* PutTwoDigits(char* p, uint32_t pair) {
  p -= 2;
  std::memcpy(p, &kDigitPairs[2 * pair], 2);
  return p;
}

constexpr uint32_t kPowers[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000, 1000000000};

// Writes units / 10^kDigits with kDigits decimals at `p`; returns the end.
// A template, so that each count of decimals gets divisions by constants
// and no loop over the decimals.
template <int kDigits>
char* WriteFixed(char* p, uint32_t units) {
  const uint32_t integer = units / kPowers[kDigits];
  const uint32_t decimals = units - integer * kPowers[kDigits];
  int length = 1;
  while (length < 10 && integer >= kPowers[length]) ++length;
  char* q = p + length;  // the integer digits are written from the last one back
  uint32_t rest = integer;
  for (; rest >= 100; rest /= 100) q = PutTwoDigits(q, rest % 100);
  if (rest >= 10) {
    PutTwoDigits(q, rest);
  } else {
    q[-1] = char('0' + rest);
  }
  p += length;
  if constexpr (kDigits > 0) {
    *p++ = '.';
    if constexpr (kDigits == 3) {
      *p++ = char('0' + decimals / 100);
      PutTwoDigits(p + 2, decimals % 100);
      p += 2;
    } else if constexpr (kDigits == 2) {
      PutTwoDigits(p + 2, decimals);
      p += 2;
    } else {
      *p++ = char('0' + decimals);
    }
  }
  return p;
}

}  // namespace

char* WritePdfNumber(char* p, double value, int digits) {
  // Fast path for the short numbers of content streams: scaled to an integer
  // below 1e9, the product's error stays under 1e-6 of a unit, so rounding it
  // gives the correctly rounded result unless it lies near a half, which is
  // left to std::to_chars. An infinity or NaN fails the bound and goes on.
  static constexpr double kScale[] = {1, 10, 100, 1000};
  if (digits >= 0 && digits <= 3) {
    const double scaled = std::fabs(value) * kScale[digits];
    if (scaled < 1e9) {
      const auto whole = uint32_t(scaled);  // truncating, which is flooring here
      const double fraction = scaled - whole;
      if (std::fabs(fraction - 0.5) > 1e-6) {
        const uint32_t units = whole + (fraction > 0.5 ? 1 : 0);
        if (std::signbit(value)) *p++ = '-';
        switch (digits) {
          case 0: return WriteFixed<0>(p, units);
          case 1: return WriteFixed<1>(p, units);
          case 2: return WriteFixed<2>(p, units);
          default: return WriteFixed<3>(p, units);
        }
      }
    }
  }
  if (digits < 0) digits = 6;
  digits = std::min(digits, kMostPdfDecimals);
  if (!std::isfinite(value)) value = std::signbit(value) ? -0.0 : 0.0;
  value = std::clamp(value, -kMostPdfReal, kMostPdfReal);
  return platform::WriteChars(p, p + kPdfNumberRoom, value, std::chars_format::fixed, digits);
}

void AppendPdfNumber(std::string& out, double value, int digits) {
  char buffer[kPdfNumberRoom];
  out.append(buffer, WritePdfNumber(buffer, value, digits));
}

std::string FormatPdfNumber(double value, int digits) {
  std::string out;
  AppendPdfNumber(out, value, digits);
  return out;
}

std::u16string DecodeUtf8(std::string_view text) {
  // Most text is ASCII, which is widened unit for unit into room made at
  // once; the rest from the first other byte on.
  std::u16string out(text.size(), u'\0');
  size_t i = 0;
  for (; i < text.size() && uint8_t(text[i]) < 0x80; ++i) out[i] = char16_t(text[i]);
  if (i == text.size()) return out;
  out.resize(i);
  while (i < text.size()) {
    const uint8_t lead = uint8_t(text[i]);
    if (lead < 0x80) {
      out += char16_t(lead);
      ++i;
      continue;
    }
    size_t length = 0;
    uint32_t value = 0;
    if ((lead & 0xE0) == 0xC0) {
      length = 2, value = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
      length = 3, value = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
      length = 4, value = lead & 0x07;
    }
    if (length == 0 || i + length > text.size()) {
      out += char16_t(kReplacement);
      ++i;
      continue;
    }
    size_t k = 1;
    for (; k < length && (uint8_t(text[i + k]) & 0xC0) == 0x80; ++k) {
      value = (value << 6) | (uint8_t(text[i + k]) & 0x3F);
    }
    if (k < length) {  // the offending byte is read again as a lead byte
      out += char16_t(kReplacement);
      ++i;
      continue;
    }
    if (value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) value = kReplacement;
    AppendCodePoint(out, value);
    i += length;
  }
  return out;
}

std::string EncodeUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    uint32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
    }
    if (c < 0x80) {
      out += char(c);
    } else if (c < 0x800) {
      out += char(0xC0 | (c >> 6));
      out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += char(0xE0 | (c >> 12));
      out += char(0x80 | ((c >> 6) & 0x3F));
      out += char(0x80 | (c & 0x3F));
    } else {
      out += char(0xF0 | (c >> 18));
      out += char(0x80 | ((c >> 12) & 0x3F));
      out += char(0x80 | ((c >> 6) & 0x3F));
      out += char(0x80 | (c & 0x3F));
    }
  }
  return out;
}

std::u16string EncodeUtf16(uint32_t codePoint) {
  std::u16string out;
  AppendCodePoint(out, codePoint);
  return out;
}

int WinAnsiToUnicode(int code) {
  if ((code >= 32 && code <= 126) || (code >= 160 && code <= 255)) return code;
  for (const WinAnsiEntry& e : kWinAnsi) {
    if (e.code == code) return int(e.codePoint);
  }
  return 0;
}

int UnicodeToWinAnsi(uint32_t codePoint) {
  if ((codePoint >= 32 && codePoint <= 126) || (codePoint >= 160 && codePoint <= 255)) return int(codePoint);
  for (const WinAnsiEntry& e : kWinAnsi) {
    if (e.codePoint == codePoint) return e.code;
  }
  return 0;
}

std::string ToLowerRoman(int number) {
  static constexpr std::pair<int, const char*> kNumerals[] = {
      {1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"}, {100, "c"}, {90, "xc"}, {50, "l"},
      {40, "xl"},  {10, "x"},   {9, "ix"},  {5, "v"},    {4, "iv"},  {1, "i"}};
  std::string out;
  for (const auto& [value, letters] : kNumerals) {
    for (; number >= value; number -= value) out += letters;
  }
  return out;
}

bool SubsettingPermitted(uint16_t fsType) { return (fsType & 0x0100) == 0; }

std::string PdfHexTextString(std::string_view utf8) {
  std::string out = "<FEFF";
  for (char16_t unit : DecodeUtf8(utf8)) AppendHex4(out, unit);
  return out + ">";
}

std::string PdfNameToken(std::string_view name, std::string_view fallback) {
  std::string out;
  for (char c : name) {
    if (c >= 0x21 && c <= 0x7E && std::string_view("()<>[]{}/%#").find(c) == std::string_view::npos) out += c;
  }
  return out.empty() ? std::string(fallback) : out;
}

std::string WritePdfStream(std::string_view data, bool compress, std::string_view extra) {
  std::unique_ptr<Bytef[]> compressed;
  bool filtered = false;
  // A zlib stream, as /FlateDecode reads it, at zlib's best compression; a
  // stream too long for one call, or a failed one, is written as it is.
  if (compress && data.size() <= size_t(INT32_MAX)) {
    uLongf length = compressBound(uLong(data.size()));
    compressed = std::make_unique_for_overwrite<Bytef[]>(length);
    if (compress2(compressed.get(), &length, reinterpret_cast<const Bytef*>(data.data()), uLong(data.size()),
                  Z_BEST_COMPRESSION) == Z_OK) {
      data = std::string_view(reinterpret_cast<const char*>(compressed.get()), length);
      filtered = true;
    }
  }
  std::string out;
  out.reserve(data.size() + extra.size() + 64);
  out += "<< /Length ";
  out += std::to_string(data.size());
  if (filtered) out += " /Filter /FlateDecode";
  if (!extra.empty()) {
    out += ' ';
    out += extra;
  }
  out += " >>\nstream\n";
  out += data;
  out += "\nendstream";
  return out;
}

std::string MakeToUnicodeCMap(const std::map<uint16_t, std::u16string>& map) {
  std::string out =
      "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
      "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
      "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
      "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
  std::vector<std::pair<uint16_t, const std::u16string*>> entries;
  for (const auto& [glyph, text] : map) {
    if (!text.empty()) entries.emplace_back(glyph, &text);
  }
  for (size_t start = 0; start < entries.size(); start += 100) {
    const size_t end = std::min(entries.size(), start + 100);
    out += std::to_string(end - start) + " beginbfchar\n";
    for (size_t i = start; i < end; ++i) {
      out += '<';
      AppendHex4(out, entries[i].first);
      out += "> <";
      for (char16_t unit : *entries[i].second) AppendHex4(out, unit);
      out += ">\n";
    }
    out += "endbfchar\n";
  }
  out += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
  return out;
}

std::string PdfSubsetTag(std::string_view fontName, const std::vector<uint16_t>& glyphs) {
  constexpr uint64_t kPrime = 0x100000001B3ull;
  uint64_t hash = 0x14650FB0739D0383ull;
  auto mix = [&](uint8_t byte) { hash = (hash ^ byte) * kPrime; };
  for (char c : fontName) mix(uint8_t(c));
  for (uint16_t glyph : glyphs) {
    mix(uint8_t(glyph & 0xFF));
    mix(uint8_t(glyph >> 8));
  }
  std::string tag;
  for (int i = 0; i < 6; ++i) {
    tag += char('A' + hash % 26);
    hash /= 26;
  }
  return tag;
}

}  // namespace typeset
