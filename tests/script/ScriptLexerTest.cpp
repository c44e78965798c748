// Tokens of the script lexer.
#include "script/ScriptLexer.h"

#include <gtest/gtest.h>

#include "platform/TextConvert.h"

namespace script {
namespace {

using K = ScriptTokenKind;

// "kind:text@line" per token, without the final EndOfInput.
std::string Describe(std::u16string_view source) {
  ScriptLexer lexer(source);
  const auto tokens = lexer.Tokenize();
  std::string out;
  // Comparing i + 1 with the size, instead of i with size() - 1, keeps an empty list from wrapping
  // the unsigned subtraction; it would give an empty string.
  for (size_t i = 0; i + 1 < tokens.size(); ++i) {
    const ScriptToken& t = tokens[i];
    if (!out.empty()) out += ' ';
    std::string text = platform::Utf16ToUtf8(t.text);
    // Rewrites a token only when its whole text is one line feed. Line breaks within a longer
    // string literal stay raw, so the expected text holds them raw too.
    if (text == "\n") text = "\\n";
    // The kind appears as its enum value, so inserting or reordering ScriptTokenKind entries
    // shifts the numbers expected below.
    out += std::to_string(static_cast<int>(t.kind)) + ":" + text + "@" + std::to_string(t.line);
  }
  return out;
}

TEST(ScriptLexer, Tokens) {
  // The text is the lexer's, not always the source's: != comes out as <>, and strings lose their
  // quotes. A token carries the line it starts on, so the triple-quoted string with two line feeds
  // is @1 and the x after it @3.
  const std::pair<std::u16string, std::string> cases[] = {
      {u"x = 1 // set x", "2:x@1 34:=@1 0:1@1"},
      {u"// only\nprint", "47:\\n@1 15:print@2"},
      {u"a != b", "2:a@1 36:<>@1 2:b@1"},
      {u"a<>b<=c>=d==e<f>g", "2:a@1 36:<>@1 2:b@1 39:<=@1 2:c@1 40:>=@1 2:d@1 35:==@1 2:e@1 37:<@1 2:f@1 38:>@1 2:g@1"},
      {u"+-*/&()[].,", "29:+@1 30:-@1 31:*@1 32:/@1 33:&@1 41:(@1 42:)@1 43:[@1 44:]@1 45:.@1 46:,@1"},
      {u"1.2.3", "0:1.2@1 0:.3@1"},
      {u"1e5", "0:1@1 2:e5@1"},
      {u"-5", "30:-@1 0:5@1"},
      {u"Let let FOR for Print", "2:Let@1 14:let@1 2:FOR@1 3:for@1 2:Print@1"},
      {u"a\t\rb\r\nc", "2:a@1 2:b@1 47:\\n@1 2:c@2"},
      {u"# ' ! \u00A0", "49:#@1 49:'@1 49:!@1 49:\u00A0@1"},
      {u"x/", "2:x@1 32:/@1"},
      {u"_a1 \u00E9t\u00E9 x\u0661", "2:_a1@1 2:\u00E9t\u00E9@1 2:x\u0661@1"},
      {u"\"\\q\\\\\\\"\\n\\t\"", "1:q\\\"\n\t@1"},
      {u"\"abc", "1:abc@1"},
      {u"\"ab\\", "1:ab\\@1"},
      {u"\"a\nb\" x", "1:a\nb@1 2:x@1"},
      {u"\"\"\"a\n\\nb\n\"\"\" x", "1:a\n\\nb\n@1 2:x@3"},
      {u"\"\"\"open\nend", "1:open\nend@1"},
      {u"\"\" x", "1:@1 2:x@1"},
  };
  for (const auto& [source, expected] : cases) EXPECT_EQ(Describe(source), expected) << platform::Utf16ToUtf8(source);
}

TEST(ScriptLexer, EmptyTextIsOneEndOfInput) {
  ScriptLexer lexer(u"");
  const auto tokens = lexer.Tokenize();
  // Stops the test here on an empty list, before tokens[0] is read.
  ASSERT_EQ(tokens.size(), 1u);
  EXPECT_EQ(tokens[0].kind, K::EndOfInput);
  EXPECT_EQ(tokens[0].line, 1);
}

TEST(ScriptLexer, NumberValues) {
  // A decimal point alone clears isInteger, even in "5." with no digits after it. The 400 nines
  // exceed the range of double: the value is then 0, not infinity, and isInteger stays true.
  const std::tuple<std::u16string, double, bool> cases[] = {
      {u".5", 0.5, false}, {u"5.", 5.0, false}, {u"5", 5.0, true}, {u"007", 7.0, true},
      {std::u16string(400, u'9'), 0.0, true},
  };
  for (const auto& [source, value, integer] : cases) {
    ScriptLexer lexer(source);
    const auto tokens = lexer.Tokenize();
    // The number plus EndOfInput: the point and all 400 digits belong to a single token.
    ASSERT_EQ(tokens.size(), 2u);
    EXPECT_EQ(tokens[0].kind, K::Number);
    EXPECT_EQ(tokens[0].number, value);
    EXPECT_EQ(tokens[0].isInteger, integer);
  }
}

TEST(ScriptLexer, EndOfInputLineCountsEveryLineFeed) {
  ScriptLexer lexer(u"a\n\n\"\"\"x\ny\"\"\"\n");
  const auto tokens = lexer.Tokenize();
  EXPECT_EQ(tokens.back().kind, K::EndOfInput);
  // Starting from 1, the feeds after a add two, the one inside the triple quotes a third and the
  // last a fourth: 5.
  EXPECT_EQ(tokens.back().line, 5);
}

// A file saved with a byte-order mark runs: kept, the mark would be a stray
// token before the first statement.
TEST(ScriptLexer, ByteOrderMarkIsDropped) {
  // The lexer does not drop the mark itself; the text has to go through StripScriptByteOrderMark
  // first.
  EXPECT_EQ(ScriptLexer(u"\uFEFFprint 1").Tokenize().front().kind, K::Stray);
  EXPECT_EQ(StripScriptByteOrderMark(u"\uFEFFprint 1"), u"print 1");
  EXPECT_EQ(ScriptLexer(StripScriptByteOrderMark(u"\uFEFFprint 1")).Tokenize().front().kind, K::Print);
  // Only a leading mark goes; one further on is kept.
  EXPECT_EQ(StripScriptByteOrderMark(u"print \uFEFF"), u"print \uFEFF");
}

}  // namespace
}  // namespace script
