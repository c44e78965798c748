// The small pure pieces every PDF byte is built from: the number format, the
// typesetter's UTF-8/UTF-16 conversions, the WinAnsi table, roman folios, hex
// text strings and name tokens, stream objects, ToUnicode CMaps and subset
// tags. Stateless and safe on any thread; none reports an error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace typeset {

// Fixed notation with exactly `digits` decimals (6 when negative, at most
// kMostPdfDecimals), correctly rounded with ties to even; a set sign bit
// always writes "-" ("-0.00"). Infinities and NaN, which would corrupt the
// file, are written as zero, and a value beyond the largest real a PDF reader
// takes as that real.
std::string FormatPdfNumber(double value, int digits);
// The same, appended to `out` without a temporary string.
void AppendPdfNumber(std::string& out, double value, int digits);
// The same, written at `p`, which must have room for kPdfNumberRoom chars;
// returns the end of the text.
char* WritePdfNumber(char* p, double value, int digits);
// The largest real a PDF reader takes: the format's implementation limit,
// the largest single-precision float, which readers that hold reals as
// floats still read.
constexpr double kMostPdfReal = std::numeric_limits<float>::max();
constexpr int kMostPdfDecimals = 40;
// The most a number's text can take: a sign, the 39 whole digits of
// kMostPdfReal, a point and the decimals.
constexpr size_t kPdfNumberRoom = 1 + 39 + 1 + kMostPdfDecimals;

// Malformed UTF-8 becomes U+FFFD, one per offending byte (an encoded
// surrogate or a value above U+10FFFF: one per sequence). Overlong forms are
// accepted as they decode.
std::u16string DecodeUtf8(std::string_view text);
// Surrogate pairs are joined; a lone surrogate is written as its own value.
std::string EncodeUtf8(std::u16string_view text);
std::u16string EncodeUtf16(uint32_t codePoint);

// The Unicode character of a Windows-1252 code, 0 when the code has none.
int WinAnsiToUnicode(int code);
// The WinAnsi code of a character, 0 when WinAnsi cannot write it.
int UnicodeToWinAnsi(uint32_t codePoint);

// Lower-case roman numerals; empty for 0 and below, no upper limit.
std::string ToLowerRoman(int number);

// True when the no-subsetting bit (0x0100) of an OS/2 fsType is clear.
bool SubsettingPermitted(uint16_t fsType);

// "<FEFF" + the UTF-16 units of the text as upper-case hex + ">".
std::string PdfHexTextString(std::string_view utf8);

// The printable ASCII bytes of `name` other than ()<>[]{}/%#, or `fallback`
// when none is left.
std::string PdfNameToken(std::string_view name, std::string_view fallback);

// A stream object's dictionary and data (without "obj"/"endobj"), Flate
// compressed (zlib's compress2 at level 9) when `compress` is set, the data
// is at most 2^31 - 1 bytes and compression succeeds; `extra` is appended
// inside the dictionary.
std::string WritePdfStream(std::string_view data, bool compress, std::string_view extra);

// A ToUnicode CMap of the entries with non-empty text, in blocks of at most
// 100 bfchar lines.
std::string MakeToUnicodeCMap(const std::map<uint16_t, std::u16string>& map);

// Six capital letters from a hash of the font name and the glyph list; the
// same input always gives the same tag.
std::string PdfSubsetTag(std::string_view fontName, const std::vector<uint16_t>& glyphs);

}  // namespace typeset
