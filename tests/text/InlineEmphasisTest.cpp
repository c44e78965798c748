// Inline emphasis spans and the page-break marker line.
#include "blockview/InlineEmphasis.h"

#include <gtest/gtest.h>

#include "platform/TextConvert.h"

namespace blockview {
namespace {

// Each span as "[flags]text" with b bold, i italic, c code, s strike.
std::string Render(const std::vector<EmphasisSpan>& spans) {
  std::string out;
  for (const auto& span : spans) {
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
      {u"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Render(ParseInlineEmphasis(c.line)), c.expected) << platform::Utf16ToUtf8(c.line);
  }
}

TEST(InlineEmphasis, UnmatchedMarkersOnALongLineStayText) {
  std::u16string line;
  for (int i = 0; i < 5000; ++i) line += u"**x *y _z ~~w ";
  const auto spans = ParseInlineEmphasis(line);
  ASSERT_EQ(spans.size(), 1u);
  EXPECT_EQ(spans[0].text, line);
}

TEST(InlineEmphasis, PageBreakMarker) {
  struct Case {
    std::u16string line;
    bool marker;
  };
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
}  // namespace blockview
