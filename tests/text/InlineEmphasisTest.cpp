// Inline emphasis spans and the page-break marker line.
#include "text/InlineEmphasis.h"

#include <gtest/gtest.h>

#include <random>

#include "platform/TextConvert.h"

namespace text {
namespace {

// Each span as "[flags]text" with b bold, i italic, c code, s strike.
std::string Render(const std::vector<EmphasisSpan>& spans) {
  std::string out;
  for (const auto& span : spans) {
    // The brackets are written for plain spans too, so a span wrongly split or merged changes the
    // rendered string.
    out += '[';
    if (span.bold) out += 'b';
    if (span.italic) out += 'i';
    if (span.code) out += 'c';
    if (span.strike) out += 's';
    out += ']' + platform::Utf16ToUtf8(span.text);
  }
  return out;
}

TEST(InlineEmphasis, SpansOfTypicalLines) {
  struct Case {
    std::u16string line;
    std::string expected;
  };
  // An opener needs a non-blank after it and a closer a non-blank before it, which keeps "~~
  // spaced~~" and "**a **b" as text. An underscore inside a word opens nothing. Code wins over
  // emphasis, so the star in `x*` cannot close the italics around it. In \\*x* the first backslash
  // escapes the second, which leaves the star free to open.
  const Case cases[] = {
      {u"**bold** and *it*", "[b]bold[] and [i]it"},
      {u"***both***", "[bi]both"},
      {u"___both___", "[bi]both"},
      {u"snake_case_name", "[]snake_case_name"},
      {u"a * b", "[]a * b"},
      {u"\\*not\\*", "[]*not*"},
      {u"`a*b*c`", "[c]a*b*c"},
      {u"``x", "[]``x"},
      {u"`` `tick` ``", "[c] `tick` "},
      {u"~~gone~~", "[s]gone"},
      {u"~single~", "[]~single~"},
      {u"~~ spaced~~", "[]~~ spaced~~"},
      {u"**unclosed", "[]**unclosed"},
      {u"**a **b", "[]**a **b"},
      {u"*a", "[]*a"},
      {u"x_a_ _b_", "[]x_a_ [i]b"},
      {u"**bold _it_ x**", "[b]bold [bi]it[b] x"},
      {u"*a **b** c*", "[i]a [bi]b[i] c"},
      {u"**a `b` c**", "[b]a [bc]b[b] c"},
      {u"*a*b*", "[i]a[]b*"},
      {u"*`x*`*", "[ic]x*"},
      {u"end\\", "[]end\\"},
      {u"\\\\*x*", "[]\\[i]x"},
      {u"C:\\Users \\*x*", "[]C:\\Users *x*"},
      {u"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Render(ParseInlineEmphasis(c.line)), c.expected) << platform::Utf16ToUtf8(c.line);
  }
}

TEST(InlineEmphasis, UnmatchedMarkersOnALongLineStayText) {
  std::u16string line;
  // Each mark follows a blank, or starts the line, and precedes a letter, so it can open but not
  // close. Searching the rest of the line for a closer each time would be quadratic.
  for (int i = 0; i < 5000; ++i) line += u"**x *y _z ~~w ";
  const auto spans = ParseInlineEmphasis(line);
  // An assertion that stops the test, since the next line reads the first span.
  ASSERT_EQ(spans.size(), 1u);
  EXPECT_EQ(spans[0].text, line);
}

TEST(InlineEmphasis, ScanInlineMarkdownGivesOffsets) {
  const auto spans = ScanInlineMarkdown(u"a **b** `c`");
  // Each span is start, end (exclusive) and whether it is a delimiter: the opening stars are 2 to
  // 4, and the last backtick ends at 11, the length of the line.
  const std::vector<InlineSpan> expected = {{0, 2, false}, {2, 4, true}, {4, 5, false}, {5, 7, true},
                                            {7, 8, false}, {8, 9, true}, {9, 10, false}, {10, 11, true}};
  EXPECT_EQ(spans, expected);
}

// Both readings come from one scanner: the offsets cover the line in order,
// and their text spans (escapes resolved) are the styled spans' text.
TEST(InlineEmphasis, OffsetsAndStyledSpansAgree) {
  // The fixed seed gives the same lines on each run, so a failure can be repeated.
  std::mt19937 random(7);
  // No alphabet holds both a backtick and a backslash. Inside code a backslash is plain text, and
  // the simple unescaping below would wrongly remove it there.
  for (const std::u16string_view alphabet : {u"ab *_~`", u"ab *_~\\"}) {
    for (int round = 0; round < 2000; ++round) {
      std::u16string line;
      const int length = static_cast<int>(random() % 24);
      for (int i = 0; i < length; ++i) line += alphabet[random() % alphabet.size()];

      std::u16string fromOffsets;
      size_t covered = 0;
      for (const InlineSpan& span : ScanInlineMarkdown(line)) {
        // Each span must start where the last one ended, which rules out gaps and overlaps.
        ASSERT_EQ(span.start, covered) << platform::Utf16ToUtf8(line);
        ASSERT_LT(span.start, span.end);
        covered = span.end;
        if (span.delimiter) continue;
        for (size_t i = span.start; i < span.end; ++i) {
          // A backslash escapes the alphabets' punctuation, not a letter or a blank.
          const bool escape = line[i] == u'\\' && i + 1 < span.end &&
                              std::u16string_view(u"*_~`\\").find(line[i + 1]) != std::u16string_view::npos;
          // Steps over the backslash so that only the escaped character is copied: \* adds a
          // single star.
          if (escape) ++i;
          fromOffsets += line[i];
        }
      }
      EXPECT_EQ(covered, line.size()) << platform::Utf16ToUtf8(line);

      std::u16string fromSpans;
      for (const EmphasisSpan& span : ParseInlineEmphasis(line)) fromSpans += span.text;
      EXPECT_EQ(fromOffsets, fromSpans) << platform::Utf16ToUtf8(line);
    }
  }
}

TEST(InlineEmphasis, PageBreakMarker) {
  struct Case {
    std::u16string line;
    bool marker;
  };
  // Case is ignored and blanks, tabs and line ends are optional around the comment and its name,
  // but no other text may share the line.
  const Case cases[] = {
      {u"  <!-- QUILLFERN-Page-Break -->  ", true},
      {u"<!--quillfern-page-break-->", true},
      {u"\t<!--\tquillfern-page-break\r-->\n", true},
      {u"<!-- quillfern-page-break x -->", false},
      {u"<!-- quillfern page break -->", false},
      {u"x <!-- quillfern-page-break -->", false},
      {u"<!-- quillfern-page-break", false},
      {u"<!---->", false},
      {u"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsPageBreakMarker(c.line), c.marker) << platform::Utf16ToUtf8(c.line);
}

}  // namespace
}  // namespace text
