// Tests: marker and attribute lexing, the label escape, type and style words.
#include "exchange/ExchangeMarker.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace exchange;

// Checks the lexer from the inside out: the label escape, the type and style words, whole marker
// lines, and the attribute list within a marker. The line cases separate three results: not a
// marker at all, a sound marker, and a damaged marker that carries an error. That split matters
// because ordinary prose must pass as text while a damaged marker must not be taken for prose.
TEST(ExchangeMarker, LabelEscapeRoundTrips) {
  const std::u16string label = u"say \"hi\" 100% -->\nnext <b> \u00E9\u4E2D";
  const std::u16string escaped = EscapeLabel(label);
  // The percent sign is escaped too, or a label holding a literal "%22" would come back as a
  // quote. Letters outside ASCII stay as they are.
  EXPECT_EQ(escaped, u"say %22hi%22 100%25 %2D%2D%3E%0Anext %3Cb%3E \u00E9\u4E2D");
  std::u16string back;
  ASSERT_TRUE(UnescapeLabel(escaped, back));
  EXPECT_EQ(back, label);
  EXPECT_TRUE(UnescapeLabel(u"%2d%2D", back));
  EXPECT_EQ(back, u"--");
  // An escape needs two hex digits: the first two cases are cut short, the others hold a G or a g.
  for (const std::u16string bad : {u"abc%", u"abc%4", u"%G0", u"x%4g"}) EXPECT_FALSE(UnescapeLabel(bad, back)) << bad.size();
}

TEST(ExchangeMarker, Words) {
  // Starts at a value that none of the words below yields, so each success must have written it.
  uint32_t value = 9;
  EXPECT_TRUE(ParseExchangeType(u"NoTeS", value));
  EXPECT_EQ(value, kExchangeNotes);
  EXPECT_TRUE(ParseExchangeType(u"image", value));
  EXPECT_EQ(value, kExchangeImage);
  EXPECT_FALSE(ParseExchangeType(u"picture", value));
  EXPECT_TRUE(ParseExchangeStyle(u"Paragraph", value));
  EXPECT_EQ(value, 0u);
  EXPECT_TRUE(ParseExchangeStyle(u"H3", value));
  EXPECT_EQ(value, 3u);
  EXPECT_FALSE(ParseExchangeStyle(u"h4", value));
  EXPECT_EQ(StyleWord(2), u"h2");
  // A style without a word of its own is written as a plain paragraph.
  EXPECT_EQ(StyleWord(7), u"p");
  EXPECT_EQ(ExchangeTypeOfBlockKind(4), kExchangeImage);
  EXPECT_EQ(ExchangeTypeOfBlockKind(5), kExchangeNotes);
  // Kinds other than the picture and notes ones can fall back to text, as 9 does.
  EXPECT_EQ(ExchangeTypeOfBlockKind(9), kExchangeText);
}

TEST(ExchangeMarker, LexesLines) {
  struct Case {
    std::u16string line;
    bool isMarker;
    bool ok;
    std::u16string keyword;
    std::u16string error;
    std::u16string trailing;
  };
  // Backquotes and spaces around a marker are ignored, and text after it is handed back as
  // trailing. A comment with words before it is prose. A bare "quillfern:block" counts as a marker
  // that lost its wrapper, while a bare "quillfern:document" does not. Attribute errors keep the
  // keyword; an unclosed or unwrapped marker has none.
  const Case cases[] = {
      {u"<!-- quillfern:block id=7 -->", true, true, u"quillfern:block", u"", u""},
      {u"  `` <!-- QUILLFERN:BLOCK ID=7 --> ``  ", true, true, u"quillfern:block", u"", u""},
      {u"<!--quillfern:end-->", true, true, u"quillfern:end", u"", u""},
      {u"<!-- quillfern:block id=7 --> First line", true, true, u"quillfern:block", u"", u"First line"},
      {u"<!-- quillfern:block id=7", true, false, u"", u"comment is not closed", u""},
      {u"<!-- then QuillFern:Block id=7", true, false, u"", u"comment is not closed", u""},
      {u"quillfern:block id=7", true, false, u"", u"marker is missing its comment wrapper", u""},
      {u"QUILLFERN:B", true, false, u"", u"marker is missing its comment wrapper", u""},
      {u"QUILLFERN:", false, false, u"", u"", u""},
      {u"<!-- quillfern-page-break -->", false, false, u"", u"", u""},
      {u"<!-- an ordinary comment -->", false, false, u"", u"", u""},
      {u"<!-- an open comment", false, false, u"", u"", u""},
      {u"He wrote <!-- quillfern:block id=7 --> in a sentence.", false, false, u"", u"", u""},
      {u"quillfern:document", false, false, u"", u"", u""},
      {u"<!-- quillfern:block id=\"7 -->", true, false, u"quillfern:block", u"unterminated quoted value", u""},
      {u"<!-- quillfern:block id=7 ID=8 -->", true, false, u"quillfern:block", u"attribute 'id' appears twice", u""},
      {u"`", false, false, u"", u"", u""},
  };
  for (const auto& c : cases) {
    const ExchangeMarker marker = ParseExchangeMarker(c.line);
    // The narrowing copies character by character, which is enough for these ASCII lines.
    SCOPED_TRACE(std::string(c.line.begin(), c.line.end()));
    EXPECT_EQ(marker.isMarker, c.isMarker);
    EXPECT_EQ(marker.attributesOk, c.ok);
    EXPECT_EQ(marker.keyword, c.keyword);
    EXPECT_EQ(marker.error, c.error);
    EXPECT_EQ(marker.trailing, c.trailing);
  }
}

TEST(ExchangeMarker, LexesAttributes) {
  using Attributes = std::vector<ExchangeAttribute>;
  // Names are lowered but values keep their case. An equals sign must touch the name, so "name
  // =value" gives two attributes without values. A closing quote ends a value even with no space
  // after it, while a quote inside an unquoted value is an ordinary character. Stray equals signs
  // are skipped.
  const std::pair<std::u16string, Attributes> cases[] = {
      {u" id=12 label=\"scene break; note: x\" new", {{u"id", u"12"}, {u"label", u"scene break; note: x"}, {u"new", u""}}},
      {u"ID=3 Type=NOTES", {{u"id", u"3"}, {u"type", u"NOTES"}}},
      {u"name =value", {{u"name", u""}, {u"value", u""}}},
      {u"a=\"x\"b=2", {{u"a", u"x"}, {u"b", u"2"}}},
      {u"a=x\"y\" = =", {{u"a", u"x\"y\""}}},
      {u"a= b", {{u"a", u""}, {u"b", u""}}},
      {u"", {}},
  };
  for (const auto& [text, expected] : cases) {
    Attributes attributes;
    std::u16string error;
    EXPECT_TRUE(ParseMarkerAttributes(text, attributes, error));
    EXPECT_EQ(attributes, expected);
  }
  Attributes attributes;
  std::u16string error;
  // The quote opens at the very end of the text, so there is not even one character of value to
  // read.
  EXPECT_FALSE(ParseMarkerAttributes(u"a=\"", attributes, error));
  EXPECT_EQ(error, u"unterminated quoted value");
}
