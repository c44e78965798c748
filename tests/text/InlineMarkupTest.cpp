// The inline markup parser shared by the typesetter and the export writers.
#include "text/InlineMarkup.h"

#include <gtest/gtest.h>

#include <string>

namespace text {
namespace {

// Each run as "[flags]text" with b bold, i italic, c code, s strike.
std::string Render(const std::vector<InlineRun>& runs) {
  std::string out;
  for (const auto& run : runs) {
    EXPECT_FALSE(run.text.empty());
    out += '[';
    if (run.bold) out += 'b';
    if (run.italic) out += 'i';
    if (run.code) out += 'c';
    if (run.strike) out += 's';
    out += ']' + run.text;
  }
  return out;
}

TEST(InlineMarkup, RunsOfTypicalLines) {
  struct Case {
    std::string line;
    std::string expected;
  };
  const Case cases[] = {
      {"", ""},
      {"   ", "[]   "},
      {"**bold** plain *it*", "[b]bold[] plain [i]it"},
      {"__bold__ plain _it_", "[b]bold[] plain [i]it"},
      {"***both***", "[bi]both"},
      {"___both___", "[bi]both"},
      {"~~gone~~", "[s]gone"},
      {"~single~", "[]~single~"},
      {"2 * 3 * 4", "[]2 * 3 * 4"},
      {"snake_case_name", "[]snake_case_name"},
      {"_word_", "[i]word"},
      {"*ab*cd", "[i]ab[]cd"},
      {"*unclosed", "[]*unclosed"},
      // The pair cannot open bold, so the first star opens italic and the
      // second closes it at once: nothing is emitted for the empty emphasis.
      {"**a*", "[]a*"},
      {"\\*not\\*", "[]*not*"},
      // Only punctuation is escaped: before a letter, a digit, a blank or a
      // character beyond ASCII the backslash is text.
      {"\\a", "[]\\a"},
      {"C:\\Users\\Maud \\1 \\ \\\xC3\xA9", "[]C:\\Users\\Maud \\1 \\ \\\xC3\xA9"},
      {"\\\\ \\_x_ \\&", "[]\\ _x_ &"},
      {"end\\", "[]end\\"},
      {"`a*b*c`", "[c]a*b*c"},
      {"`a\\b`", "[c]a\\b"},
      {"``x", "[]``x"},
      {"a````b", "[]a````b"},
      {"`open", "[]`open"},
      {"**b *i* b**", "[b]b [bi]i[b] b"},
      {"*a * b*", "[i]a * b"},
      // Bold opened with stars is not closed by underscores.
      {"**a__ b**", "[b]a__ b"},
      // Multi-byte characters pass through; their bytes are word characters.
      {"\xC3\xA9_x_", "[]\xC3\xA9_x_"},
      {"\xE2\x80\x9C*quoted*\xE2\x80\x9D", "[]\xE2\x80\x9C[i]quoted[]\xE2\x80\x9D"},
      {"[link](x) <b> &amp;", "[][link](x) <b> &amp;"},
  };
  for (const auto& c : cases) EXPECT_EQ(Render(ParseInlineMarkup(c.line)), c.expected) << c.line;
}

// The rest of an opening run may close what it opened (unlike the block
// view's spans): a doubled star before a word vanishes.
TEST(InlineMarkup, OpeningRunRestMayClose) {
  EXPECT_EQ(Render(ParseInlineMarkup("x **y")), "[]x []y");
}

// Lines full of unmatched marks stay linear: failed closer searches are
// remembered. A line far too long for a quadratic scan must come back whole
// (a doubled star loses its marks, as above).
TEST(InlineMarkup, UnmatchedMarksStayLinear) {
  const struct {
    std::string mark;
    size_t keptPerWord;
  } cases[] = {{"*", 3}, {"**", 2}, {"_", 3}, {"~~", 4}, {"***", 5}};
  for (const auto& c : cases) {
    std::string line;
    for (int i = 0; i < 200000; ++i) line += c.mark + "a ";
    std::string joined;
    for (const auto& run : ParseInlineMarkup(line)) joined += run.text;
    EXPECT_EQ(joined.size(), 200000 * c.keptPerWord) << c.mark;
  }
}

}  // namespace
}  // namespace text
