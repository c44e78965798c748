// The house-style file.
#include "typeset/style/StyleFile.h"

#include <gtest/gtest.h>

#include "model/HouseStyles.h"

namespace {

using typeset::ParseStyleFile;
using typeset::WriteStyleFile;

// A valid version-3 file of the constructed style with the line of `key`
// replaced by `line` (removed when `line` is empty), and the version line
// replaced when `key` is "version".
std::string Edited(std::string_view key, std::string_view line) {
  // The constructed style writes 28 lines: the version line, then 27 keys in a fixed order.
  // Replacing one in place keeps every other line's number, so the cases below can name exact
  // positions, such as 6 for sink, 7 for titleScale and 24 for bodyFont.
  const std::string text = WriteStyleFile(u"Test", HouseStyle{});
  std::string out;
  size_t start = 0;
  while (start < text.size()) {
    // The writer ends its last line with a newline too, so this search always succeeds and the
    // loop stops when start reaches the end of the text.
    const size_t end = text.find('\n', start);
    const std::string_view current(text.data() + start, end - start);
    // The version line has no "=", so it is known by its position at offset 0. For the others, the
    // "=" in the prefix stops a key from matching a longer key that begins with the same letters.
    const bool match = key == "version" ? start == 0 : current.starts_with(std::string(key) + "=");
    if (!match) out.append(current).append("\n");
    else if (!line.empty()) out.append(line).append("\n");
    start = end + 1;
  }
  return out;
}

// What one call of the parser gave back. The outputs start with marker values, so a test can tell
// a field the parser left alone from one it set.
struct Parsed {
  bool ok = false;
  std::u16string name = u"untouched";
  HouseStyle style;
  std::string error;
};

Parsed Parse(std::string_view text) {
  Parsed parsed;
  // The id has no marker by default, so it is set here. A successful parse replaces it with
  // "user:" and the name in UTF-8.
  parsed.style.id = "untouched";
  parsed.ok = ParseStyleFile(text, parsed.name, parsed.style, &parsed.error);
  return parsed;
}

// Pins the exact bytes, key order included. The tab in the name comes out as a space, and the
// scales are written with as many digits as the double needs: 0.7999999999999999 is a different
// double from 0.8, so a shorter form would not read back equal.
TEST(StyleFile, WritesEveryKeyInOrder) {
  EXPECT_EQ(WriteStyleFile(u"Plain\tname", HouseStyle{}),
            "quillfern-style 3\nname=Plain name\nfamily=Prose\nparagraphScale=1\nopening=Plain\nsink=None\n"
            "titleScale=1\ntitleCase=AsTyped\ntitleBold=true\nsubtitleScale=1\nsubtitleCase=AsTyped\n"
            "spaceBelowLines=0\nnumbering=None\nnumberScale=1\nnumberCase=AsTyped\nh2Scale=0.7999999999999999\n"
            "h3Scale=0.9000000000000001\nheadingCase=AsTyped\nfirstLine=None\nafterBreak=None\n"
            "sceneBreak=Asterisks\ndropCap=Plain\nsceneScale=1\nbodyFont=\nverso=Author\nrecto=ChapterTitle\n"
            "titleFont=\nheadingFont=\n");
}

TEST(StyleFile, EveryBuiltInStyleReadsBack) {
  const auto& styles = model::BuiltInHouseStyles();
  ASSERT_EQ(styles.size(), 13u);
  for (const HouseStyle& style : styles) {
    SCOPED_TRACE(style.id);
    // The name mixes a two-byte UTF-8 letter with a character that is a surrogate pair in UTF-16
    // and four bytes in UTF-8, so both conversions are tested in each direction.
    const Parsed parsed = Parse(WriteStyleFile(u"Caf\u00e9 \U0001F4D6", style));
    ASSERT_TRUE(parsed.ok) << parsed.error;
    EXPECT_EQ(parsed.name, u"Caf\u00e9 \U0001F4D6");
    // Equality has to leave the id out: the parsed style's id is made from the name in the file,
    // not taken from the built-in style.
    EXPECT_TRUE(parsed.style == style);
    EXPECT_EQ(parsed.style.id, "user:Caf\xC3\xA9 \xF0\x9F\x93\x96");
  }
}

TEST(StyleFile, EveryEnumValueAndOddScaleReadsBack) {
  // Walks each enum through all of its values (the largest table has ten).
  for (uint8_t v = 0; v < 10; ++v) {
    SCOPED_TRACE(static_cast<int>(v));
    HouseStyle style;
    style.family = v % 2;
    // Opening is the field with ten values, so it takes v directly. The smaller tables wrap round
    // by their own size.
    style.opening = v;
    style.sink = v % 5;
    style.titleCase = v % 3;
    // The offsets keep fields of the same kind apart, so two swapped keys would show. At v = 4 the
    // title, subtitle and number cases are 1, 2 and 0, and firstLine is 4 while afterBreak is 1.
    style.subtitleCase = (v + 1) % 3;
    style.numberCase = (v + 2) % 3;
    style.headingCase = v % 3;
    style.numbering = v % 5;
    style.firstLine = v % 6;
    style.afterBreak = (v + 3) % 6;
    style.sceneBreak = v % 5;
    style.dropCap = v % 6;
    style.verso = v % 5;
    style.recto = (v + 2) % 5;
    style.titleBold = v % 2 == 0;
    // Gives values with no short decimal form: at v = 2 the product is 0.30000000000000004, which
    // must survive the trip through text exactly.
    style.paragraphScale = 0.1 * (v + 1);
    // The largest scale the reader accepts; 100.5 is refused below.
    style.titleScale = 100;
    // Unlike titleScale, this one may be 0. The other values, from 1e-7 to 9e-7, test very small
    // numbers.
    style.spaceBelowLines = v == 0 ? 0 : 1e-7 * v;
    style.h2Scale = 1.0 / 3.0;
    style.bodyFont = u"EB Garamond";
    style.titleFont = u"\u00c9tienne";
    // A value that begins with "=" shows that only the first "=" on a line separates key from
    // value.
    style.headingFont = u"=title";
    const Parsed parsed = Parse(WriteStyleFile(u"Walk", style));
    ASSERT_TRUE(parsed.ok) << parsed.error;
    EXPECT_TRUE(parsed.style == style);
  }
}

TEST(StyleFile, WriterCleansTextAndClampsNothingElse) {
  HouseStyle style;
  style.opening = 42;             // out of table: written as the first word
  // The replacement is not the constructed style's own value, which is Author: an index outside
  // the table, negative ones included, is written as None here.
  style.verso = -3;
  style.bodyFont = u"Bad\u007Ffont";
  // The lone surrogate is appended as a number because a string literal may not name one. It comes
  // out as U+FFFD, the bytes EF BF BD.
  style.titleFont = std::u16string(u"x") + char16_t(0xD800) + u"y";  // unpaired surrogate
  // A newline kept in the name would split it over two lines, and the second, "B", would have no
  // "=". The writer turns it into a space.
  const std::string text = WriteStyleFile(u"A\nB", style);
  EXPECT_NE(text.find("\nname=A B\n"), std::string::npos);
  EXPECT_NE(text.find("\nopening=Plain\n"), std::string::npos);
  EXPECT_NE(text.find("\nverso=None\n"), std::string::npos);
  EXPECT_NE(text.find("\nbodyFont=Bad font\n"), std::string::npos);
  EXPECT_NE(text.find("\ntitleFont=x\xEF\xBF\xBDy\n"), std::string::npos);

  // A scale above the file's limit is written as it is and refused on reading.
  style = HouseStyle{};
  style.sceneScale = 250;
  const std::string tooBig = WriteStyleFile(u"Big", style);
  EXPECT_NE(tooBig.find("\nsceneScale=250\n"), std::string::npos);
  EXPECT_EQ(Parse(tooBig).error, "line 23: bad value for \"sceneScale\"");
}

TEST(StyleFile, RefusesBadFiles) {
  struct Case {
    std::string text;
    std::string error;
  };
  // Each edited case has a single fault, so the expected message is unambiguous. Line numbers
  // count from 1 with the version line included, and a repeated key is reported where it appears
  // the second time. A missing key is known only once the whole file has been read, so its message
  // has no line number.
  const Case cases[] = {
      {"", "line 1: not an quillfern style file (the first line must be \"quillfern-style 1\")"},
      {"quillfern-style\n", "line 1: not an quillfern style file (the first line must be \"quillfern-style 1\")"},
      {"Quillfern-style 3\n", "line 1: not an quillfern style file (the first line must be \"quillfern-style 1\")"},
      {Edited("version", "quillfern-style 4"), "line 1: unsupported style file version \"4\""},
      {Edited("version", "quillfern-style 1 "), "line 1: unsupported style file version \"1 \""},
      {Edited("version", "quillfern-style 03"), "line 1: unsupported style file version \"03\""},
      {Edited("sink", "sink"), "line 6: expected key=value"},
      {Edited("sink", "colour=red"), "line 6: unknown key \"colour\""},
      {Edited("sink", "Sink=None"), "line 6: unknown key \"Sink\""},
      {Edited("sink", "name=Again"), "line 6: repeated key \"name\""},
      {Edited("sink", "family=Prose"), "line 6: repeated key \"family\""},
      {Edited("name", "name="), "line 2: bad value for \"name\""},
      {Edited("name", "name=a\tb"), "line 2: bad value for \"name\""},
      {Edited("sink", "sink=none"), "line 6: bad value for \"sink\""},
      {Edited("sink", "sink=None "), "line 6: bad value for \"sink\""},
      {Edited("sink", "sink=1"), "line 6: bad value for \"sink\""},
      {Edited("titleBold", "titleBold=TRUE"), "line 9: bad value for \"titleBold\""},
      {Edited("titleBold", "titleBold=1"), "line 9: bad value for \"titleBold\""},
      {Edited("titleScale", "titleScale= 1"), "line 7: bad value for \"titleScale\""},
      {Edited("titleScale", "titleScale=+1"), "line 7: bad value for \"titleScale\""},
      {Edited("titleScale", "titleScale=1x"), "line 7: bad value for \"titleScale\""},
      {Edited("titleScale", "titleScale=1,5"), "line 7: bad value for \"titleScale\""},
      {Edited("titleScale", "titleScale="), "line 7: bad value for \"titleScale\""},
      {Edited("titleScale", "titleScale=."), "line 7: bad value for \"titleScale\""},
      {Edited("titleScale", "titleScale=inf"), "line 7: bad value for \"titleScale\""},
      {Edited("titleScale", "titleScale=nan"), "line 7: bad value for \"titleScale\""},
      {Edited("titleScale", "titleScale=1e999"), "line 7: bad value for \"titleScale\""},
      {Edited("titleScale", "titleScale=0"), "line 7: bad value for \"titleScale\""},
      {Edited("titleScale", "titleScale=-1"), "line 7: bad value for \"titleScale\""},
      {Edited("titleScale", "titleScale=100.5"), "line 7: bad value for \"titleScale\""},
      {Edited("spaceBelowLines", "spaceBelowLines=-0.5"), "line 12: bad value for \"spaceBelowLines\""},
      {Edited("bodyFont", "bodyFont=Ga\tramond"), "line 24: bad value for \"bodyFont\""},
      {Edited("bodyFont", "bodyFont=Del\x7F"), "line 24: bad value for \"bodyFont\""},
      {Edited("bodyFont", "bodyFont=\xC3"), "line 24: bad value for \"bodyFont\""},           // cut short
      {Edited("bodyFont", "bodyFont=\xC0\xAF"), "line 24: bad value for \"bodyFont\""},       // overlong
      {Edited("bodyFont", "bodyFont=\xED\xA0\x80"), "line 24: bad value for \"bodyFont\""},   // surrogate
      {Edited("bodyFont", "bodyFont=\xF4\x90\x80\x80"), "line 24: bad value for \"bodyFont\""},  // > U+10FFFF
      {Edited("bodyFont", "bodyFont=\xE2\x28\xA1"), "line 24: bad value for \"bodyFont\""},   // bad continuation
      {Edited("bodyFont", "bodyFont=\xFF"), "line 24: bad value for \"bodyFont\""},
      {Edited("name", ""), "missing key \"name\" (the file is incomplete)"},
      {Edited("recto", ""), "missing key \"recto\" (the file is incomplete)"},
      {Edited("titleFont", ""), "missing key \"titleFont\" (the file is incomplete)"},
      {Edited("dropCap", ""), "missing key \"dropCap\" (the file is incomplete)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const Parsed parsed = Parse(c.text);
    EXPECT_FALSE(parsed.ok);
    EXPECT_EQ(parsed.error, c.error);
    EXPECT_EQ(parsed.name, u"untouched");
    EXPECT_EQ(parsed.style.id, "untouched");
  }
  std::u16string name;
  HouseStyle style;
  EXPECT_FALSE(ParseStyleFile("nonsense", name, style));  // the error text is optional
}

TEST(StyleFile, AcceptsOlderVersionsAndLooseLayout) {
  // Version 1 may lack dropCap (read as Ornamental) and both title fonts.
  std::string v1 = Edited("version", "quillfern-style 1");
  // Removes whole lines by key. Each key must be present in the text, since the search result is
  // used unchecked.
  auto without = [](std::string text, std::initializer_list<std::string_view> keys) {
    for (std::string_view key : keys) {
      const size_t at = text.find("\n" + std::string(key) + "=");
      // Erases from the key's first letter through its newline. In "\nsink=None\n" the match is at
      // 0 and the next newline at 10, so 10 characters go and the newline before the key stays.
      text.erase(at + 1, text.find('\n', at + 1) - at);
    }
    return text;
  };
  Parsed parsed = Parse(without(v1, {"dropCap", "titleFont", "headingFont"}));
  ASSERT_TRUE(parsed.ok) << parsed.error;
  // The default for a missing dropCap depends on the version: Ornamental here, although a newly
  // constructed style has Plain.
  EXPECT_EQ(parsed.style.dropCap, model::kDropCapOrnamental);
  EXPECT_EQ(parsed.name, u"Test");

  parsed = Parse(without(v1, {"titleFont"}));  // a version-1 file that has dropCap keeps it
  ASSERT_TRUE(parsed.ok) << parsed.error;
  EXPECT_EQ(parsed.style.dropCap, model::kDropCapPlain);

  // Version 2 may lack the two title fonts but, as the last check of this group shows, not
  // dropCap. Version 3 needs them all.
  const std::string v2 = without(Edited("version", "quillfern-style 2"), {"titleFont", "headingFont"});
  parsed = Parse(v2);
  ASSERT_TRUE(parsed.ok) << parsed.error;
  EXPECT_TRUE(parsed.style.titleFont.empty() && parsed.style.headingFont.empty());
  EXPECT_EQ(Parse(without(Edited("version", "quillfern-style 2"), {"dropCap"})).error,
            "missing key \"dropCap\" (the file is incomplete)");

  // CR LF line ends, a byte-order mark, blank lines and keys in any order.
  HouseStyle style = model::FindBuiltInHouseStyle("prose.ornate");
  const std::string lf = WriteStyleFile(u"Ornate", style);
  std::string loose = "\xEF\xBB\xBF";
  // Each line feed becomes two CR LF pairs, so a blank line follows every line, the version line
  // included.
  for (char c : lf) loose += c == '\n' ? std::string("\r\n\r\n") : std::string(1, c);
  const size_t sink = loose.find("sink=");
  // The slice runs through the line feed and so takes the carriage return along. Moved to the end,
  // the key is still a complete line, and its old place holds just a blank one.
  const std::string sinkLine = loose.substr(sink, loose.find('\n', sink) + 1 - sink);
  loose.erase(sink, sinkLine.size());
  loose += sinkLine;
  parsed = Parse(loose);
  ASSERT_TRUE(parsed.ok) << parsed.error;
  EXPECT_TRUE(parsed.style == style);

  // Values run to the end of the line, '=' and blanks included.
  parsed = Parse(Edited("headingFont", "headingFont==title "));
  ASSERT_TRUE(parsed.ok) << parsed.error;
  // The trailing blank belongs to the value and is kept, so the reader must not trim values even
  // though it drops the carriage return of a CR LF line end.
  EXPECT_EQ(parsed.style.headingFont, u"=title ");
}

}  // namespace
