// Paragraph composition: line setting, alignment, hyphens, indents,
// segments and the lead-in break.
#include <gtest/gtest.h>

#include "TestFontSet.h"
#include "typeset/compose/ComposedParagraph.h"
#include "typeset/compose/Shaper.h"

namespace typeset {
namespace {

// These tests feed text runs to ComposeParagraph and check the lines, glyphs and run segments that
// come back. WordRuns cuts plain text into runs, Options sets the measure, alignment and
// hyphenation, and Compose joins them with the serif test fonts. A line names its glyphs by a
// half-open range of indexes into the paragraph, which the checks follow to positions, advances
// and text. Where exact widths matter, a test first composes on a very wide measure, reads the
// natural width and derives the real measure from it, so no font width is written into it.
const std::u16string kProse =
    u"It is a truth universally acknowledged, that a single man in possession of a good fortune, must be in want "
    u"of a wife. However little known the feelings or views of such a man may be on his first entering a "
    u"neighbourhood, this truth is so well fixed in the minds of the surrounding families, that he is considered "
    u"the rightful property of some one or other of their daughters.";

// Word and space runs, as the page composer hands them over.
std::vector<TextRun> WordRuns(std::u16string_view text, double size = 11, double tracking = 0) {
  // Cuts wherever the text changes between U+0020 and anything else, so "a  b" gives "a", "  " and
  // "b", and empty text gives no runs. The fourth field is the run's own index, since size() is
  // read before the run is added.
  std::vector<TextRun> runs;
  for (size_t start = 0; start < text.size();) {
    const bool space = text[start] == u' ';
    size_t end = start;
    while (end < text.size() && (text[end] == u' ') == space) ++end;
    runs.push_back({std::u16string(text.substr(start, end - start)), 0, size, int32_t(runs.size()), tracking});
    start = end;
  }
  return runs;
}

ComposedParagraph Compose(const std::vector<TextRun>& runs, const ComposeOptions& options) {
  // The cache dies with this call, and so do runs passed as temporaries, so the returned paragraph
  // has to hold its own text and glyph data.
  ShapingCache cache;
  return ComposeParagraph(*test::SerifFontSet(), cache, runs, options);
}

ComposeOptions Options(double measure, uint8_t alignment, bool hyphenate = true) {
  ComposeOptions options;
  options.measure = measure;
  options.alignment = alignment;
  options.hyphenate = hyphenate;
  return options;
}

std::u16string LineText(const ComposedParagraph& p, const ComposedLine& line) {
  // Only spaces hanging at the line's end are left out; spaces between words and an added hyphen
  // stay in the text.
  std::u16string text;
  for (uint64_t g = line.firstGlyph; g < line.endGlyph; ++g) {
    if (!p.glyphs[g].trailingSpace) text += p.Text(p.glyphs[g]);
  }
  return text;
}

TEST(ComposeParagraph, JustifiedLinesFillTheWidth) {
  const ComposedParagraph p = Compose(WordRuns(kProse), Options(240, kAlignJustified));
  ASSERT_GT(p.lines.size(), 4u);
  // The last line is left out here because it follows other rules, checked below.
  for (size_t i = 0; i + 1 < p.lines.size(); ++i) {
    const ComposedLine& line = p.lines[i];
    EXPECT_TRUE(line.justified) << i;
    EXPECT_NEAR(line.endX, line.x + line.width, 1e-6) << i;
    // Justifying may narrow a space to four fifths of its natural width at most; the small
    // allowance is for rounding.
    EXPECT_GE(line.spaceRatio, 0.8 - 1e-9) << i;
  }
  const ComposedLine& last = p.lines.back();
  EXPECT_TRUE(last.isLast);
  EXPECT_FALSE(last.justified);
  EXPECT_LT(last.endX, last.width);
  EXPECT_DOUBLE_EQ(last.spaceRatio, 1.0);
  EXPECT_EQ(p.glyphs[last.firstGlyph].x, 0);  // left-aligned
  EXPECT_EQ(p.maxFontSize, 11);
}

TEST(ComposeParagraph, ProseIsHyphenatedWithAnAddedHyphen) {
  const ComposedParagraph p = Compose(WordRuns(kProse), Options(150, kAlignJustified));
  // Counts the hyphenated lines, as the checks in the loop would pass unnoticed if no line were
  // hyphenated.
  size_t hyphenated = 0;
  for (const ComposedLine& line : p.lines) {
    if (!line.hyphenated) continue;
    ++hyphenated;
    // The hyphen is the line's last glyph, or the last but one where a trailing space follows it.
    // The prose itself contains no hyphen, so each one found was added by the composer.
    const ComposedGlyph& hyphen = p.glyphs[line.endGlyph - 1 - (p.glyphs[line.endGlyph - 1].trailingSpace ? 1 : 0)];
    EXPECT_TRUE(hyphen.endsHyphenatedLine);
    EXPECT_EQ(p.Text(hyphen), u"-");
    EXPECT_EQ(hyphen.codePoint, 0x2Du);
    const ComposedGlyph& before = p.glyphs[line.endGlyph - 2];
    // The added hyphen belongs to no character of the input, so it takes face, size and run from
    // the text it follows.
    EXPECT_EQ(hyphen.faceSlot, before.faceSlot);
    EXPECT_EQ(hyphen.fontSize, before.fontSize);
    EXPECT_EQ(hyphen.runIndex, before.runIndex);
    EXPECT_EQ(hyphen.glyph, test::SerifFontSet()->Face(0).GlyphIndex('-'));
  }
  EXPECT_GT(hyphenated, 0u);
  // Unhyphenated words never get a hyphen.
  const ComposedParagraph plain = Compose(WordRuns(kProse), Options(150, kAlignJustified, false));
  for (const ComposedLine& line : plain.lines) EXPECT_FALSE(line.hyphenated);
}

TEST(ComposeParagraph, CodeRunsAreNeverHyphenated) {
  std::vector<TextRun> code = WordRuns(kProse);
  // Prose, measure and options are those that give hyphens in the test above; only the face slot
  // differs, so it alone must stop them.
  for (TextRun& run : code) run.faceSlot = kMonospace;
  const ComposedParagraph p = Compose(code, Options(150, kAlignJustified));
  ASSERT_GT(p.lines.size(), 4u);
  for (const ComposedLine& line : p.lines) EXPECT_FALSE(line.hyphenated);
}

TEST(ComposeParagraph, CentredAndRightOffsets) {
  const std::vector<TextRun> runs = WordRuns(u"centred words");
  // On 1000 pt the words fit on one line, which gives their width without any stretching. With 100
  // pt to spare, centred text then starts at 50 and right-aligned text at 100.
  const double natural = Compose(runs, Options(1000, kAlignLeft)).lines[0].naturalWidth;
  const ComposedParagraph centred = Compose(runs, Options(natural + 100, kAlignCentred));
  ASSERT_EQ(centred.lines.size(), 1u);
  EXPECT_NEAR(centred.glyphs[0].x, 50, 1e-9);
  EXPECT_NEAR(centred.lines[0].endX, natural + 50, 1e-9);
  const ComposedParagraph right = Compose(runs, Options(natural + 100, kAlignRight));
  EXPECT_NEAR(right.glyphs[0].x, 100, 1e-9);
  // Text wider than the line never starts before it.
  ComposeOptions overfull = Options(20, kAlignCentred, false);
  // The word must stay whole to be wider than its 20-pt line. Half the leftover room is then
  // negative, and the start is held at 0.
  overfull.breakOverwideWords = false;
  EXPECT_EQ(Compose(WordRuns(u"unbreakablewordthatiswide"), overfull).glyphs[0].x, 0);
}

TEST(ComposeParagraph, DropCapIndentsReplaceTheFirstLineIndent) {
  ComposeOptions options = Options(200, kAlignJustified);
  options.leftIndent = 5;
  // This value must have no effect while shaped lines are set; if it leaked in, the first line
  // would start 99 pt further right.
  options.firstLineIndent = 99;
  options.shapedLineCount = 3;
  options.perLineIndents = {40, 35};
  options.shapedLineIndent = 30;
  const ComposedParagraph p = Compose(WordRuns(kProse), options);
  ASSERT_GT(p.lines.size(), 4u);
  // The left indent of 5 is added to each line: 5 + 40 and 5 + 35 from the list, then 5 + 30
  // because the third shaped line has no entry and takes shapedLineIndent, then 5 alone past the
  // three shaped lines.
  const double expected[] = {45, 40, 35, 5, 5};
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(p.lines[i].x, expected[i]) << i;
    EXPECT_EQ(p.lines[i].width, 200 - expected[i]) << i;
  }
  ComposeOptions first = Options(200, kAlignLeft);
  first.firstLineIndent = 18;
  const ComposedParagraph indented = Compose(WordRuns(kProse), first);
  EXPECT_EQ(indented.lines[0].x, 18);
  EXPECT_EQ(indented.lines[1].x, 0);
  // The measure less the first line's indent: 200 - 45. With a measure of 10 the same sum would be
  // -35.
  EXPECT_EQ(options.LineWidth(0), 155);
  options.measure = 10;
  EXPECT_EQ(options.LineWidth(0), 1);  // never below 1
}

TEST(ComposeParagraph, LastLineTooLongShrinksItsSpaces) {
  const std::vector<TextRun> runs = WordRuns(u"one two three four");
  const double natural = Compose(runs, Options(1000, kAlignLeft)).lines[0].naturalWidth;
  // Spaces of 2.75 pt may lose 0.55 pt each: three of them absorb 1 pt.
  const ComposedParagraph p = Compose(runs, Options(natural - 1, kAlignJustified, false));
  ASSERT_EQ(p.lines.size(), 1u);
  // The line's spaces shrink to fit, yet as the paragraph's last line it does not count as
  // justified.
  EXPECT_FALSE(p.lines[0].justified);
  EXPECT_NEAR(p.lines[0].endX, natural - 1, 1e-9);
  // Each of the three spaces gives up a third of a point of its 2.75, a ratio of about 0.88.
  EXPECT_GT(p.lines[0].spaceRatio, 0.8);
  EXPECT_LT(p.lines[0].spaceRatio, 1.0);
}

TEST(ComposeParagraph, NoTrackingAfterTheLastLetterAndTrailingSpacesAfterTheEnd) {
  // Tracking is a fraction of the font size, so 0.1 at 10 pt adds 1 pt after a glyph.
  const ComposedParagraph p = Compose(WordRuns(u"ab cd ef", 10, 0.1), Options(38, kAlignLeft, false));
  ASSERT_EQ(p.lines.size(), 2u);
  const ComposedLine& first = p.lines[0];
  EXPECT_EQ(LineText(p, first), u"ab cd");
  // Index 4 counts a, b, the space, c and d.
  const ComposedGlyph& d = p.glyphs[first.firstGlyph + 4];
  EXPECT_EQ(p.Text(d), u"d");
  const FontFace& face = test::SerifFontSet()->Face(0);
  EXPECT_NEAR(d.advance, face.Advance(d.glyph) * 10.0 / face.Metrics().unitsPerEm, 1e-9);  // no 1 pt tracking
  EXPECT_NEAR(first.endX, d.x + d.advance, 1e-9);
  const ComposedGlyph& trailing = p.glyphs[first.endGlyph - 1];
  EXPECT_TRUE(trailing.trailingSpace);
  EXPECT_TRUE(trailing.isSpace);
  // The space at the break starts where the line ends, so it takes no part in the line's width.
  EXPECT_NEAR(trailing.x, first.endX, 1e-9);
  const ComposedGlyph& a = p.glyphs[first.firstGlyph];
  EXPECT_NEAR(a.advance, face.Advance(a.glyph) * 10.0 / face.Metrics().unitsPerEm + 1, 1e-9);
}

TEST(ComposeParagraph, RunSplitOverLinesContinuesItsSegment) {
  // One run of several words: its second line's segment is continued.
  const std::vector<TextRun> runs{{u"alpha beta gamma delta", 0, 10, 7, 0}, {u" tail", 0, 10, 8, 0}};
  const ComposedParagraph p = Compose(runs, Options(60, kAlignLeft, false));
  ASSERT_GE(p.lines.size(), 2u);
  ASSERT_FALSE(p.lines[0].segments.empty());
  EXPECT_FALSE(p.lines[0].segments[0].continued);
  // runIndex is the run's position in the input, not the 7 given as its fourth field.
  EXPECT_EQ(p.lines[1].segments[0].runIndex, 0u);
  EXPECT_TRUE(p.lines[1].segments[0].continued);
  for (const ComposedLine& line : p.lines) {
    for (const LineRunSegment& segment : line.segments) {
      EXPECT_EQ(segment.x, p.glyphs[segment.firstGlyph].x);
      // endGlyph is exclusive, so the segment's width runs to the far edge of the glyph before it.
      const ComposedGlyph& end = p.glyphs[segment.endGlyph - 1];
      EXPECT_NEAR(segment.width, end.x + end.advance - segment.x, 1e-9);
    }
  }
}

TEST(ComposeParagraph, EmptyParagraphIsOneEmptyLine) {
  const ComposedParagraph p = Compose({}, Options(100, kAlignJustified));
  // Even without runs there is a line, so reading the first or last line needs no special case.
  ASSERT_EQ(p.lines.size(), 1u);
  EXPECT_TRUE(p.glyphs.empty());
  EXPECT_TRUE(p.lines[0].isLast);
  EXPECT_FALSE(p.lines[0].justified);
  EXPECT_EQ(p.maxFontSize, 0);
}

TEST(ComposeParagraph, LineSeparatorEndsAnUnjustifiedLine) {
  const ComposedParagraph p = Compose({{u"first line\u2028second line here", 0, 10, 0, 0}}, Options(400, kAlignJustified));
  ASSERT_EQ(p.lines.size(), 2u);
  // A line ended by U+2028 keeps its natural spacing, as a last line does, and the separator stays
  // as its final glyph.
  EXPECT_FALSE(p.lines[0].justified);
  EXPECT_LT(p.lines[0].endX, 400);
  EXPECT_EQ(p.glyphs[p.lines[0].endGlyph - 1].codePoint, 0x2028u);
}

TEST(ComposeParagraph, SoftHyphenBreakShowsTheAddedHyphen) {
  const ComposedParagraph p = Compose({{u"extra\u00ADordinarily", 0, 10, 0, 0}}, Options(40, kAlignLeft, false));
  ASSERT_EQ(p.lines.size(), 2u);
  // Hyphenation is off in the options, but a soft hyphen in the text still allows a break.
  EXPECT_TRUE(p.lines[0].hyphenated);
  EXPECT_EQ(LineText(p, p.lines[0]), u"extra-");
  // The soft hyphen keeps its own glyph of zero width, and the visible hyphen is a second glyph
  // after it.
  EXPECT_TRUE(p.glyphs[p.lines[0].endGlyph - 2].isSoftHyphen);
  EXPECT_EQ(p.glyphs[p.lines[0].endGlyph - 2].advance, 0);
}

TEST(ComposeParagraph, LeadInWordsEndTheFirstLine) {
  ComposeOptions options = Options(400, kAlignJustified);
  options.leadInWords = 3;
  const ComposedParagraph p = Compose(WordRuns(kProse), options);
  ASSERT_GE(p.lines.size(), 2u);
  // Far more words would fit in 400 pt; the line ends here only because three lead-in words were
  // asked for.
  EXPECT_EQ(LineText(p, p.lines[0]), u"It is a");
  EXPECT_TRUE(p.lines[0].justified);  // the forced lead-in break is not a hard one
}

TEST(ComposeParagraph, ProtrusionHangsPunctuationIntoTheMargins) {
  ComposeOptions options = Options(400, kAlignLeft, false);
  options.justification.protrusion = true;
  const ComposedParagraph p = Compose({{u"\u201CQuoted,\u201D she said.", 0, 10, 0, 0}}, options);
  ASSERT_EQ(p.lines.size(), 1u);
  const ComposedGlyph& quote = p.glyphs[0];
  EXPECT_NEAR(quote.x, -quote.advance, 1e-9);  // an opening quote hangs whole
  // Only the glyph moves into the margin; the line's own start stays at 0.
  EXPECT_EQ(p.lines[0].x, 0);
}

TEST(ComposeParagraph, MissingCharactersAreReported) {
  const ComposedParagraph p = Compose({{u"a\u4E00b", 0, 0, 0, 0}}, Options(100, kAlignLeft));
  EXPECT_EQ(p.missingCount, 1);
  EXPECT_EQ(p.missingCodePoints, std::vector<uint32_t>{0x4E00});
  // The run gives its size as 0, for which 12 pt is used.
  EXPECT_EQ(p.maxFontSize, 12);
}

TEST(WordIndexOfRuns, SpaceRunsSeparateWords) {
  const std::vector<TextRun> runs{{u"Hel", 0, 10, 0, 0}, {u"lo", 1, 10, 0, 0}, {u" ", 0, 10, 0, 0},
                                  {u"", 0, 10, 0, 0},    {u"world", 0, 10, 0, 0}, {u" \t", 0, 10, 0, 0},
                                  {u"!", 0, 10, 0, 0}};
  std::vector<uint64_t> numbers;
  // "Hel" and "lo" count as one word although their faces differ, because no space run parts them.
  // Space runs and the empty run get 0, and the result is the number of words.
  EXPECT_EQ(WordIndexOfRuns(runs, numbers), 3u);
  EXPECT_EQ(numbers, (std::vector<uint64_t>{1, 1, 0, 0, 2, 0, 3}));
}

}  // namespace
}  // namespace typeset
