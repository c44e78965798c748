// The transcript's Markdown styling: every rule as a table of lines with the
// style of each byte written beside them, and the scanner's spans.
#include "assistant/ChatMarkdown.h"

#include <gtest/gtest.h>

namespace assistant {
namespace {

// One letter per style: '.' plain, 'd' delimiter, 'b' bold, 'i' italic,
// 'B' bold italic, 'c' code, 's' struck, 'h' heading, 'q' quote.
std::string Letters(const std::string& styles) {
  std::string out;
  for (char s : styles) {
    // The cast keeps a style byte above 127 from turning negative where char is signed, so it is
    // compared as the value that was stored.
    switch (static_cast<unsigned char>(s)) {
      case kChatStylePlain: out += '.'; break;
      case kChatStyleDelimiter: out += 'd'; break;
      case kChatStyleBold: out += 'b'; break;
      case kChatStyleItalic: out += 'i'; break;
      case kChatStyleBoldItalic: out += 'B'; break;
      case kChatStyleCode: out += 'c'; break;
      case kChatStyleStrike: out += 's'; break;
      case kChatStyleHeading: out += 'h'; break;
      case kChatStyleQuote: out += 'q'; break;
      // A style without a letter shows as '?', which no expected string holds, so the case fails
      // instead of losing a byte and shifting the rest.
      default: out += '?';
    }
  }
  return out;
}

// The styles string carries one letter for each byte of the text, not each character: a line break
// takes one letter and a two-byte character takes two.
struct StyleCase {
  const char* name;
  std::string text;
  std::string styles;
};

TEST(ChatMarkdownTest, EveryRuleStylesItsBytes) {
  // Expected styles of several lines are split into literals where the lines break, with "." for
  // the line break itself. In "    ```\nx *y*" the four spaces and three backticks give seven
  // dots, then the break, the x and the space give three more, and *y* gives "did".
  const StyleCase cases[] = {
      {"bold word", "**word**", "ddbbbbdd"},
      {"bold in a sentence", "a **b** c", "..ddbdd.."},
      {"underscores inside a name stay plain", "snake_case_name x", "................."},
      {"underscore emphasis", "_it_ ok", "diid..."},
      {"asterisk before a space stays plain", "x * y*", "......"},
      {"double backticks around a backtick", "``a`b``", "ddcccdd"},
      {"inline code keeps its marks", "a `*x*` b", "..dcccd.."},
      {"escaped asterisks", "\\*word\\*", "........"},
      {"bold italic", "***word***", "dddBBBBddd"},
      {"italic inside bold", "**a *b* c**", "ddbbdBdbbdd"},
      {"struck text", "~~gone~~ ok", "ddssssdd..."},
      {"lone tildes", "~x~ and ~~ y", "............"},
      {"fence indented four is no fence", "    ```\nx *y*", "......." "...did"},
      {"fence indented three", "   ```\nx *y*\n   ```\nz", "dddddd" "." "ccccc" "." "dddddd" "." "."},
      {"fenced lines ignore marks", "```\n**a** `b`\n```", "ddd" "." "ccccccccc" "." "ddd"},
      {"seven hashes are no heading", "####### x", "........."},
      {"one hash is a heading", "# Title *x*", "hhhhhhhhhhh"},
      {"six hashes are a heading", "###### x", "hhhhhhhh"},
      {"hash without a space", "#x", ".."},
      {"quote", "> so *said*", "qqqqqqqqqqq"},
      {"numbered item", "1. item", "dd....."},
      {"numbered item with bold", "12. **a**", "ddd.ddbdd"},
      {"digit and full stop ending the line", "1.", ".."},
      {"bullet", "- a *b*", "d...did"},
      {"indented bullet", "  * a", "..d.."},
      {"plus bullet", "+ x", "d.."},
      {"unclosed bold while streaming", "**bold", "......"},
      {"two-byte characters", "**\xC3\xA9**", "ddbbdd"},
      {"carriage return is an ordinary byte", "*a*\r\nb", "did..."},
      {"heading after text", "x\n## y", "." "." "hhhh"},
  };
  for (const StyleCase& c : cases) {
    // Comparing whole strings also catches a result that is too short or too long for its text.
    EXPECT_EQ(Letters(ChatMarkdownStyles(c.text)), c.styles) << c.name << ": " << c.text;
  }
}

TEST(ChatMarkdownTest, ScannerSpans) {
  const std::vector<MarkdownSpan> spans = ScanInlineMarkdown("x``a`b``y");
  // The spans are indexed below, so a wrong count has to end the test here.
  ASSERT_EQ(spans.size(), 5u);
  EXPECT_EQ(spans[0], (MarkdownSpan{0, 1}));
  // Ends are exclusive: bytes 1 and 2 are the opening backticks, and the code between the marks is
  // bytes 3 to 5, its single backtick included. The last flag marks delimiters.
  EXPECT_EQ(spans[1], (MarkdownSpan{1, 3, false, false, false, false, true}));
  EXPECT_EQ(spans[2], (MarkdownSpan{3, 6, false, false, true, false, false}));
  EXPECT_EQ(spans[3], (MarkdownSpan{6, 8, false, false, false, false, true}));
  EXPECT_EQ(spans[4], (MarkdownSpan{8, 9}));
  // Code wins over the other flags set with it.
  EXPECT_EQ(MarkdownSpanStyle(MarkdownSpan{0, 1, true, true, true, false, false}), kChatStyleCode);
  EXPECT_EQ(MarkdownSpanStyle(MarkdownSpan{0, 1, false, false, false, true, false}), kChatStyleStrike);
}

TEST(ChatMarkdownTest, ClosingRunSearchRemembersFailures) {
  ClosingRunCache cache;
  // The search starts at byte 3, just after the opening asterisk, and finds no other.
  EXPECT_FALSE(HasClosingDelimiterRun("a *b c", 3, 1, '*', cache));
  EXPECT_EQ(cache.failedFrom[0][0], 3u);
  // A later search from beyond a failed start fails without looking.
  EXPECT_FALSE(HasClosingDelimiterRun("a *b c*", 4, 1, '*', cache));
  // Byte 2 lies before the failed start of 3, so the text is searched and the asterisk at byte 6
  // closes the run.
  EXPECT_TRUE(HasClosingDelimiterRun("a *b c*", 2, 1, '*', cache));
  ClosingRunCache fresh;
  EXPECT_FALSE(HasClosingDelimiterRun("x `*` y", 0, 1, '*', fresh));  // inside code
  EXPECT_FALSE(HasClosingDelimiterRun("x *", 0, 1, '*', fresh));       // after a blank
  EXPECT_FALSE(HasClosingDelimiterRun("x_y", 0, 1, '_', fresh));       // before a word byte
  // The failures noted above for single asterisks must not answer for a run of two.
  EXPECT_TRUE(HasClosingDelimiterRun("x**", 0, 2, '*', fresh));
  EXPECT_FALSE(HasClosingDelimiterRun("x***", 0, 2, '*', fresh));      // not exactly two
}

}  // namespace
}  // namespace assistant
