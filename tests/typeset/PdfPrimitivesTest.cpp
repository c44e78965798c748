// Tests of the PDF writer's number, text, string, stream and CMap primitives.
#include "typeset/PdfPrimitives.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <charconv>
#include <clocale>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace typeset {
namespace {

// Rounding works on the exact binary value, with true ties going to the even digit: 0.125 gives
// 0.12 and 0.375 gives 0.38, while 1.0005 is stored slightly below its decimal and gives 1.000. A
// minus sign survives rounding to zero. A digit count of -1 means six decimals. PDF has no
// notation for NaN or infinity, so both are written as zero, minus infinity keeping its sign.
TEST(PdfPrimitives, FormatPdfNumber) {
  const struct {
    double value;
    int digits;
    const char* text;
  } cases[] = {
      {0.125, 2, "0.12"},   {0.375, 2, "0.38"},     {-0.001, 2, "-0.00"},  {-0.0, 2, "-0.00"},
      {612, 2, "612.00"},   {0.5, 3, "0.500"},      {1.0005, 3, "1.000"},  {2.5, 0, "2"},
      {1.5, -1, "1.500000"}, {-12.345, 2, "-12.35"}, {1e20, 1, "100000000000000000000.0"},
      {std::numeric_limits<double>::quiet_NaN(), 2, "0.00"},
      {-std::numeric_limits<double>::infinity(), 1, "-0.0"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatPdfNumber(c.value, c.digits), c.text) << c.value;
}

// A number beyond the largest real a PDF reader takes (the largest float,
// 3.403e38, the format's implementation limit) is written as that real,
// whatever its size and the digits asked for; smaller ones as they are.
TEST(PdfPrimitives, FormatPdfNumberKeepsWithinTheRealsAReaderTakes) {
  const std::string most = "340282346638528859811704183484516925440";
  // Two limits meet here. The value is clamped with its sign kept, and the digit count is capped:
  // asking for 400 decimals gives 40. 3.4e38 lies just under the limit, so its exact binary value
  // is printed.
  const struct {
    double value;
    int digits;
    std::string text;
  } cases[] = {
      {1e62, 2, most + ".00"},
      {-1e300, 3, "-" + most + ".000"},
      {std::numeric_limits<double>::max(), 40, most + "." + std::string(40, '0')},
      {-std::numeric_limits<double>::max(), 400, "-" + most + "." + std::string(40, '0')},
      {3.4e38, 2, "339999999999999996123846586046231871488.00"},
      {-14400.5, 2, "-14400.50"},
      {1e-300, 2, "0.00"},
      {-std::numeric_limits<double>::denorm_min(), 3, "-0.000"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatPdfNumber(c.value, c.digits), c.text) << c.value;
}

// The short-number path must agree with correctly rounded fixed notation,
// also next to halves and at the edge of its range.
TEST(PdfPrimitives, AppendPdfNumberMatchesToChars) {
  std::vector<double> values = {0.005, 0.015, 0.0249999, 1.0049999999, 2.675, 999999.995, 9999999.99, 1e7 - 0.005,
                                1e9, 123456789.0125, -0.0049, -3.14159, 72.0, 0.0005, 1e-300};
  for (int i = 0; i < 2000; ++i) values.push_back((i * 7919 % 100003) / 1000.0 - 37.5 + i * 1e-7);
  // Every count of integer digits, with roundings that carry into a new one.
  for (double power = 1; power <= 1e9; power *= 10) {
    // For example 10 - 0.004 is 9.996, which stays 9.996 with three digits but carries to 10.00
    // with two.
    for (const double offset : {-0.6, -0.04, -0.004, -0.0004, 0.0, 0.0004, 0.004, 0.3}) {
      values.push_back(power + offset);
      values.push_back(-(power + offset));
    }
  }
  // Thousandths and their halves, as content streams write them.
  for (int n = -20000; n <= 20000; n += 7) {
    values.push_back(n / 1000.0);
    // Odd n lands midway between two thousandths, as 13 / 2000 = 0.0065.
    values.push_back(n / 2000.0);
  }
  // Numbers of every size the short path takes, and beyond.
  uint64_t state = 12345;
  for (int i = 0; i < 50000; ++i) {
    // A fixed seed gives the same sequence in each run, so a failure can be repeated; unsigned
    // overflow wraps by definition.
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    // The shift leaves 53 bits, which a double holds exactly, so the mantissa runs from 1 up to
    // 10.
    const double mantissa = 1 + double(state >> 11) / double(1ull << 53) * 9;
    // The remainder is made an int before 4 is taken off, since the unsigned result would wrap for
    // remainders below 4. Exponents run from -4 to 10.
    const double value = mantissa * std::pow(10.0, int(state % 15) - 4);
    values.push_back(state & (1ull << 40) ? -value : value);
  }
  for (const double value : values) {
    for (int digits = 0; digits <= 4; ++digits) {
      char buffer[400];
      const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, digits);
      // The leading x proves that the function appends and leaves earlier text alone.
      std::string out = "x";
      AppendPdfNumber(out, value, digits);
      EXPECT_EQ(out, "x" + std::string(buffer, result.ptr)) << value << " " << digits;
    }
  }
}

TEST(PdfPrimitives, FormatPdfNumberIgnoresLocale) {
  // German writes a decimal comma, which would break PDF syntax. setlocale returns null and
  // changes nothing when the locale is not installed.
  const char* old = std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
  if (!old) GTEST_SKIP() << "de_DE.UTF-8 not available";
  EXPECT_EQ(FormatPdfNumber(2.5, 2), "2.50");
  // The locale belongs to the whole process, so it is set to C again for the tests that follow.
  std::setlocale(LC_NUMERIC, "C");
}

TEST(PdfPrimitives, DecodeUtf8) {
  // A sequence cut short gives one U+FFFD for each stray byte, but a complete one that names a
  // surrogate or a value above U+10FFFF gives one for the whole. The literal before A is split
  // because A would otherwise be read as another hex digit.
  const struct {
    std::string in;
    std::u16string out;
  } cases[] = {
      {"a\xC3\xA9", u"a\u00E9"},
      {"\xE2\x82", u"\uFFFD\uFFFD"},
      {"\xED\xA0\x80", u"\uFFFD"},
      {"\xF0\x9F\x98\x80", u"\U0001F600"},
      {"\x80x\xFF", u"\uFFFDx\uFFFD"},
      {"\xE2" "A\xAC", u"\uFFFDA\uFFFD"},
      {"\xC0\xAF", u"/"},  // overlong forms decode as they are
      {"\xF4\x90\x80\x80z", u"\uFFFDz"},
  };
  for (const auto& c : cases) EXPECT_EQ(DecodeUtf8(c.in), c.out) << c.in;
}

TEST(PdfPrimitives, EncodeUtf8AndUtf16) {
  // A lone surrogate is encoded as three bytes of its own, which DecodeUtf8 does not turn back: it
  // gives U+FFFD for them.
  EXPECT_EQ(EncodeUtf8(u"\xD800"), "\xED\xA0\x80");
  EXPECT_EQ(EncodeUtf8(u"a\u00E9\u20AC\U0001F600"), "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
  EXPECT_EQ(EncodeUtf8(std::u16string(u"\xDC00\xD83D")), "\xED\xB0\x80\xED\xA0\xBD");
  EXPECT_EQ(EncodeUtf16(0x41), u"A");
  EXPECT_EQ(EncodeUtf16(0x1F600), u"\U0001F600");
}

TEST(PdfPrimitives, WinAnsi) {
  // Zero stands for no character, both for unassigned codes such as 0x81 and for numbers outside a
  // byte such as 256 and -1.
  const std::pair<int, int> cases[] = {{0x80, 0x20AC}, {0x81, 0},      {0xA0, 0xA0}, {0x9F, 0x178}, {0x41, 0x41},
                                       {0x1F, 0},      {0x7F, 0},      {0x9D, 0},    {256, 0},      {-1, 0},
                                       {0x92, 0x2019}, {0x8E, 0x017D}};
  for (const auto& [code, codePoint] : cases) {
    EXPECT_EQ(WinAnsiToUnicode(code), codePoint) << code;
    if (codePoint) {
      EXPECT_EQ(UnicodeToWinAnsi(uint32_t(codePoint)), code);
    }
  }
  EXPECT_EQ(UnicodeToWinAnsi(0x0100), 0);
  // U+0081 fits in a byte but has no WinAnsi code, so it must not pass through unchanged.
  EXPECT_EQ(UnicodeToWinAnsi(0x81), 0);
}

TEST(PdfPrimitives, ToLowerRoman) {
  EXPECT_EQ(ToLowerRoman(1994), "mcmxciv");
  EXPECT_EQ(ToLowerRoman(0), "");
  EXPECT_EQ(ToLowerRoman(-3), "");
  EXPECT_EQ(ToLowerRoman(4), "iv");
  EXPECT_EQ(ToLowerRoman(4000), "mmmm");
}

TEST(PdfPrimitives, StringsAndNames) {
  EXPECT_TRUE(SubsettingPermitted(0x0008));
  EXPECT_FALSE(SubsettingPermitted(0x0100));
  // The byte order mark FEFF stands even before empty text; it tells a reader that UTF-16 follows.
  EXPECT_EQ(PdfHexTextString(""), "<FEFF>");
  EXPECT_EQ(PdfHexTextString("A\xC3\xA9\xF0\x9F\x98\x80"), "<FEFF004100E9D83DDE00>");
  // Spaces, control characters, PDF delimiters, # and non-ASCII bytes are dropped, not escaped.
  // The second argument is used when nothing is left.
  EXPECT_EQ(PdfNameToken("Times New Roman", "Font1"), "TimesNewRoman");
  EXPECT_EQ(PdfNameToken("(Name)[x]{y}<z>/%#", "F"), "Namexyz");
  EXPECT_EQ(PdfNameToken("   ", "Font3"), "Font3");
  EXPECT_EQ(PdfNameToken("Caf\xC3\xA9\tX", "F"), "CafX");
}

TEST(PdfPrimitives, WritePdfStream) {
  const std::string data(980, 'a');
  // Length counts the data alone, without the line break before endstream.
  EXPECT_EQ(WritePdfStream("abc", false, ""), "<< /Length 3 >>\nstream\nabc\nendstream");
  EXPECT_EQ(WritePdfStream(data, false, "/Length1 980").find("<< /Length 980 /Length1 980 >>\nstream\n"), 0u);

  const std::string compressed = WritePdfStream(data, true, "/Length1 980");
  const size_t start = compressed.find("stream\n") + 7;
  // Searched from the back, because compressed bytes may happen to contain the same text.
  const size_t end = compressed.rfind("\nendstream");
  const std::string body = compressed.substr(start, end - start);
  EXPECT_EQ(compressed.substr(0, start),
            "<< /Length " + std::to_string(body.size()) + " /Filter /FlateDecode /Length1 980 >>\nstream\n");
  std::string inflated(980, '\0');
  uLongf length = inflated.size();
  ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(inflated.data()), &length,
                       reinterpret_cast<const Bytef*>(body.data()), body.size()),
            Z_OK);
  EXPECT_EQ(inflated, data);

  // Content streams are zlib's best compression (level 9) of the page text.
  std::string page;
  for (int i = 0; i < 400; ++i) {
    page += "1 0 0 1 " + std::to_string(72 + i % 37) + ".25 " + std::to_string(700 - i) + ".50 Tm\n[<00" +
            std::to_string(10 + i % 89) + "0041>-" + std::to_string(i % 7) + ".125<0052>] TJ\n";
  }
  const std::string stream = WritePdfStream(page, true, "");
  // compressBound gives the worst-case size; compress2 then replaces it with the real one, to
  // which the buffer is cut.
  uLongf bound = compressBound(uLong(page.size()));
  std::string best(bound, '\0');
  ASSERT_EQ(compress2(reinterpret_cast<Bytef*>(best.data()), &bound, reinterpret_cast<const Bytef*>(page.data()),
                      uLong(page.size()), 9),
            Z_OK);
  best.resize(bound);
  EXPECT_EQ(stream, "<< /Length " + std::to_string(best.size()) + " /Filter /FlateDecode >>\nstream\n" + best +
                        "\nendstream");
}

TEST(PdfPrimitives, ToUnicodeCMapBlocks) {
  std::map<uint16_t, std::u16string> map;
  // Glyph 2 is blanked and glyph 400 added below, so 250 entries remain and split into blocks of
  // 100, 100 and 50.
  for (uint16_t g = 1; g <= 250; ++g) map[g] = u"x";
  map[300] = u"";
  map[400] = u"\U0001F600";
  map[2] = u"";
  const std::string cmap = MakeToUnicodeCMap(map);
  EXPECT_NE(cmap.find("100 beginbfchar\n<0001> <0078>\n<0003> <0078>\n"), std::string::npos);
  const size_t second = cmap.find("100 beginbfchar", cmap.find("100 beginbfchar") + 1);
  ASSERT_NE(second, std::string::npos);
  EXPECT_NE(cmap.find("50 beginbfchar", second), std::string::npos);
  EXPECT_EQ(cmap.find("<012C>"), std::string::npos);
  EXPECT_NE(cmap.find("<00FA> <0078>\n<0190> <D83DDE00>\nendbfchar\nendcmap\n"), std::string::npos);
  EXPECT_EQ(cmap.find("/CIDInit /ProcSet findresource begin\n"), 0u);

  // With no entry left there is no block at all, not one of zero entries.
  const std::string empty = MakeToUnicodeCMap({{5, u""}});
  EXPECT_EQ(empty.find("beginbfchar"), std::string::npos);
  EXPECT_NE(empty.find("endcodespacerange\nendcmap\n"), std::string::npos);
}

TEST(PdfPrimitives, SubsetTagIsStable) {
  // Pins the tag for a known input, so that a change to its calculation is noticed.
  EXPECT_EQ(PdfSubsetTag("AAAAAA+Test", {3, 258}), "UONBLZ");
  EXPECT_EQ(PdfSubsetTag("Lora", {1, 2}), PdfSubsetTag("Lora", {1, 2}));
  EXPECT_NE(PdfSubsetTag("Lora", {1, 2}), PdfSubsetTag("Lora", {2, 1}));
  // An empty name and glyph list still give a full tag of six capitals.
  const std::string tag = PdfSubsetTag("", {});
  ASSERT_EQ(tag.size(), 6u);
  for (char c : tag) EXPECT_TRUE(c >= 'A' && c <= 'Z');
}

}  // namespace
}  // namespace typeset
