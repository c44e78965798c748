// Tokenizing, line cutting, reply scanning and canvas-line recognition.
#include <gtest/gtest.h>

#include "drawlang/Text.h"

namespace drawlang {
namespace {

// Checks how reply text becomes commands. ExtractDrawBlock picks the part to read, ParseLines cuts
// it into numbered lines and splits each into a command word, positionals and keys, and
// HasDrawCommands judges the outcome. A line that cannot be read keeps its text and an error in
// place of a parsed command. ParseOne serves the cases that expect exactly one good line.
ParsedCommand ParseOne(const std::string& text) {
  const auto lines = ParseLines(text);
  EXPECT_EQ(lines.size(), 1u) << text;
  EXPECT_TRUE(lines.at(0).parsed) << text << ": " << lines.at(0).error;
  return *lines.at(0).parsed;
}

TEST(DrawLangText, CommentsKeysAndCase) {
  // A # after a space starts a comment, while one inside a value such as fill=#ff0000 belongs to
  // the value.
  auto p = ParseOne("rect a x=1 # note");
  EXPECT_EQ(p.keys, (std::map<std::string, std::string>{{"x", "1"}}));
  EXPECT_EQ(ParseOne("rect a fill=#ff0000").keys.at("fill"), "#ff0000");
  // The command word and the keys are lowered but the name keeps its case, so X and x are the same
  // key and the later value, 7, wins.
  p = ParseOne("Rect A X=5 x=7");
  EXPECT_EQ(p.command, "rect");
  EXPECT_EQ(p.positionals, std::vector<std::string>{"A"});
  EXPECT_EQ(p.keys, (std::map<std::string, std::string>{{"x", "7"}}));
  // A key needs at least one character before its =, so =5 is a positional. The value ends at the
  // space, so fill is empty and red stands alone.
  p = ParseOne("rect stroke-width=2 =5 fill= red");
  EXPECT_EQ(p.keys.at("stroke-width"), "2");
  EXPECT_EQ(p.keys.at("fill"), "");
  EXPECT_EQ(p.positionals, (std::vector<std::string>{"=5", "red"}));
  p = ParseOne("x a fill=");
  EXPECT_EQ(p.keys.at("fill"), "");
}

// Comments and blank lines give no entry but are still counted, so the numbers match the text the
// model wrote. A carriage return before the newline is dropped.
TEST(DrawLangText, LineNumbersCountCommentsAndBlanks) {
  const auto lines = ParseLines("canvas 800 500\n# c\n\n// d\nrect a\n");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].number, 1);
  EXPECT_EQ(lines[1].number, 5);
  EXPECT_EQ(ParseLines("a\r\nb").at(1).number, 2);
  EXPECT_EQ(ParseLines("a\r\nb").at(0).text, "a");
}

TEST(DrawLangText, QuotesAndEscapes) {
  struct Case {
    const char* line;
    std::vector<std::string> positionals;
  };
  const Case cases[] = {
      {R"(text t "say \"hi\"")", {"t", "say \"hi\""}},
      {R"(text t 'it\'s')", {"t", "it\\", "s'"}},
      {R"(text t "a\nb")", {"t", "a\nb"}},
      {R"(text t "a\tb\\c")", {"t", "a\\tb\\c"}},
      {R"(text t "a"b)", {"t", "a", "b"}},
      {"text t \xE2\x80\x9Cquoted words\xE2\x80\x9D", {"t", "quoted words"}},
      {"text t \xE2\x80\x98single\xE2\x80\x99", {"t", "single"}},
      {"text t \xE2\x80\x9A", {"t", "\xE2\x80\x9A"}},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseOne(c.line).positionals, c.positionals) << c.line;
  // A closing quote ends the value even without a space, so y=2 is read as a second key.
  const auto keyed = ParseOne(R"(t x="1"y=2)");
  EXPECT_EQ(keyed.keys, (std::map<std::string, std::string>{{"x", "1"}, {"y", "2"}}));
}

TEST(DrawLangText, LineErrors) {
  // The first token must be a bare word: neither a key nor an empty quoted string can be the
  // command, and the rect after it is not moved up.
  for (const char* text : {"x=1 rect", "\"\" rect"}) {
    const auto lines = ParseLines(text);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_FALSE(lines[0].parsed);
    EXPECT_EQ(lines[0].error, "missing command word");
  }
  const auto open = ParseLines("text t \"open");
  ASSERT_EQ(open.size(), 1u);
  EXPECT_EQ(open[0].error, "unterminated quote");
  EXPECT_EQ(open[0].text, "text t \"open");
  // A bad line never stops the others.
  EXPECT_EQ(ParseLines("text t \"open\nrect b").size(), 2u);
}

TEST(DrawLangText, ExtractDrawBlock) {
  EXPECT_EQ(ExtractDrawBlock("Here it is.\n```draw\nrect a x=1\n```\nMore prose."), "rect a x=1\n");
  // A fence marked draw wins over an earlier plain one, and it may be indented.
  EXPECT_EQ(ExtractDrawBlock("```\nrect a\n```\ntext\n  ```draw\nrect b\n```\n"), "rect b\n");
  // A reply cut off before its closing fence is read to the end; without a fence the whole reply
  // is taken.
  EXPECT_EQ(ExtractDrawBlock("intro\n```draw\nrect a\nrect b"), "rect a\nrect b");
  EXPECT_EQ(ExtractDrawBlock("rect a\nrect b\n"), "rect a\nrect b\n");
}

TEST(DrawLangText, HasDrawCommands) {
  // Inside a draw fence one line is enough, even with an unknown word such as circle. Without a
  // fence prose also parses into lines, so it takes a real command to count.
  const auto has = [](const std::string& reply) { return HasDrawCommands(reply, ParseLines(ExtractDrawBlock(reply))); };
  EXPECT_FALSE(has("I cannot draw that, sorry."));
  EXPECT_TRUE(has("```draw\ncircle c x=1\n```"));
  EXPECT_FALSE(has("```draw\n```"));
  EXPECT_TRUE(has("rect a x=1"));
}

// The word canvas must stand whole, in either case, first or after update and white space; canvasX
// and canvases do not match.
TEST(DrawLangText, IsCanvasLine) {
  for (const char* yes : {"canvas 800 600", "CANVAS 1 1", "update canvas bg=white", "update\tcanvas"})
    EXPECT_TRUE(IsCanvasLine(yes)) << yes;
  for (const char* no : {"update canvasX", "update box", "canvases", ""}) EXPECT_FALSE(IsCanvasLine(no)) << no;
}

}  // namespace
}  // namespace drawlang
