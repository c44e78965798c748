// Styled spans and text runs of the page composer.
#include "typeset/pages/TextRuns.h"

#include <gtest/gtest.h>

namespace typeset {
namespace {

// Each span as "[font style]text", with "s" after the style when struck.
std::string Render(const std::vector<StyledSpan>& spans) {
  std::string out;
  for (const auto& span : spans) {
    out += "[" + std::to_string(span.style.fontStyle) + (span.strikeThrough ? "s" : "") + "]" + span.text;
  }
  return out;
}

// The size of 11 is the base for the small capitals checked further down.
RunStyle Style(int32_t fontStyle, uint8_t family = kFamilyBody) {
  RunStyle style;
  style.fontStyle = fontStyle;
  style.size = 11;
  style.faceFamily = family;
  return style;
}

// The third argument strikes the text through and the fourth collapses blanks. Collapsing turns
// two blanks into one space; without it, a mixed run of space, tab and newline stays as typed in a
// single space span.
TEST(TextRuns, SplitSpaceRunsCollapsesOnlyWhenAsked) {
  std::vector<StyledSpan> spans;
  SplitSpaceRuns("a  b", Style(0), false, true, spans);
  EXPECT_EQ(Render(spans), "[0]a[0] [0]b");
  EXPECT_TRUE(spans[1].isSpace);
  spans.clear();
  SplitSpaceRuns("a \t\nb", Style(0), true, false, spans);
  // The space span carries the strike too; it is MakeTextRuns that later leaves it off.
  EXPECT_EQ(Render(spans), "[0s]a[0s] \t\n[0s]b");
  spans.clear();
  SplitSpaceRuns("", Style(0), false, true, spans);
  EXPECT_TRUE(spans.empty());
}

// In the rendered output 0 is regular, 1 bold, 2 monospace, 3 italic and 4 italic within bold. The
// blank after a marked word already has the surrounding style.
TEST(TextRuns, InlineMarksBecomeFontStyles) {
  EXPECT_EQ(Render(SplitStyledText("**bold** plain *italic*", Style(kStyleRegular))),
            "[1]bold[0] [0]plain[0] [3]italic");
  EXPECT_EQ(Render(SplitStyledText("*italic* plain", Style(kStyleBold))), "[4]italic[1] [1]plain");
  // Code inside italic text becomes plain monospace, with no italic monospace style, and the blank
  // within the code is monospace as well.
  EXPECT_EQ(Render(SplitStyledText("`co de` ~~gone~~", Style(kStyleItalic))), "[2]co[2] [2]de[3] [3s]gone");
  // Monospace text keeps its marks as typed, blanks included.
  EXPECT_EQ(Render(SplitStyledText("**x**  y", Style(kStyleMonospace))), "[2]**x**[2]  [2]y");
}

// Style numbers are not slot numbers: monospace is style 2 but slot 4, whatever the family. An
// unknown family such as 9 falls back to the body slots.
TEST(TextRuns, FaceSlotsOfStyles) {
  EXPECT_EQ(FaceSlotOfStyle(Style(kStyleItalic, kFamilyHeading)), 13);
  EXPECT_EQ(FaceSlotOfStyle(Style(kStyleRegular, kFamilyTitle)), 7);
  EXPECT_EQ(FaceSlotOfStyle(Style(kStyleBoldItalic, kFamilyBody)), 3);
  EXPECT_EQ(FaceSlotOfStyle(Style(kStyleBold, 9)), 1);
  for (uint8_t family : {0, 1, 2}) EXPECT_EQ(FaceSlotOfStyle(Style(kStyleMonospace, family)), 4);
}

TEST(TextRuns, RunsNumberedInOrderWithSmallCapitalsSplit) {
  RunStyle caps = Style(kStyleRegular, kFamilyHeading);
  caps.smallCaps = true;
  caps.tracking = 0.05;
  std::vector<StyledSpan> spans;
  SplitSpaceRuns("Chapter one", caps, true, true, spans);
  const TextRunList list = MakeTextRuns(spans);
  // Three spans give four runs, because "Chapter" is split after its capital.
  ASSERT_EQ(list.runs.size(), 4u);
  EXPECT_EQ(list.runs[0], (TextRun{u"C", 11, 11, 0, 0.05}));
  EXPECT_EQ(list.runs[1].text, u"HAPTER");
  // Small capitals are upper-cased letters at 0.7 of the size: 11 x 0.7 = 7.7.
  EXPECT_NEAR(list.runs[1].size, 7.7, 1e-12);
  // The index counts runs, not spans, so the split moves the following space from 1 to 2.
  EXPECT_EQ(list.runs[1].sourceIndex, 1);
  EXPECT_EQ(list.runs[2], (TextRun{u" ", 11, 11, 2, 0.05}));  // a space run is not split
  EXPECT_EQ(list.runs[3].text, u"ONE");
  EXPECT_EQ(list.strikeThrough, (std::vector<bool>{true, true, false, true}));  // never on spaces
  // UTF-8 is decoded, malformed bytes as U+FFFD.
  const TextRunList decoded = MakeTextRuns({{"caf\xC3\xA9\xFF", Style(0), false, false}});
  EXPECT_EQ(decoded.runs[0].text, u"caf\u00E9\uFFFD");
}

// Runs made straight from a line's text are the runs of its spans.
TEST(TextRuns, StyledTextRunsAreTheRunsOfTheSpans) {
  RunStyle caps = Style(kStyleRegular, kFamilyHeading);
  caps.smallCaps = true;
  caps.tracking = 0.05;
  const struct {
    std::string text;
    RunStyle style;
  } cases[] = {
      {"**bold** plain *italic*", Style(kStyleRegular)},
      {"`co de` ~~gone~~  \t two ", Style(kStyleItalic)},
      {"**x**  y\tz", Style(kStyleMonospace)},
      {"caf\xC3\xA9 \xE2\x80\x9Cquoted\xE2\x80\x9D \xFF end", Style(kStyleBold)},
      {"Chapter ~~one~~ caf\xC3\xA9", caps},
      {"", Style(kStyleRegular)},
  };
  // The two routes must agree in both the runs and the parallel strike list, so a change to marks,
  // blanks, small capitals or decoding has to reach both.
  for (const auto& c : cases) {
    const TextRunList direct = StyledTextRuns(c.text, c.style);
    const TextRunList spans = MakeTextRuns(SplitStyledText(c.text, c.style));
    EXPECT_EQ(direct.runs, spans.runs) << c.text;
    EXPECT_EQ(direct.strikeThrough, spans.strikeThrough) << c.text;
  }
}

}  // namespace
}  // namespace typeset
