// Paragraph placement: page breaks with widows and orphans, code blocks, drop
// caps, labels, strike-through and lines shortened with an ellipsis.
#include <gtest/gtest.h>

#include "ComposerFixture.h"
#include "typeset/pages/BookPdfWriter.h"

namespace typeset {
namespace {

using test::Body;
using test::BookSetup;
using test::Runs;
using test::SerifFontSet;
using test::Texts;

constexpr double kLine = 14.85;

void AddText(BookPdfWriter& writer, const std::string& text, double spaceBefore = 0) {
  writer.AddParagraph(text, Body(), 0, spaceBefore, 0, false, "", 0, 1, 0, std::nullopt, false, false, 0, 0);
}

// Gives the writer a page with content and `lines` body lines of room left (plus a little).
void LeaveRoomFor(BookPdfWriter& writer, double lines) {
  AddText(writer, "Opening");
  writer.cursorY = writer.textBottomY + lines * kLine + 1;
}

TEST(ParagraphPlacement, WidowsAndOrphans) {
  struct Case {
    size_t lines;
    double room;
    bool pageHasContent;
    size_t onFirstPage;
  } cases[] = {
      {10, 9, true, 8},   // room for nine keeps eight: two go over
      {2, 1, true, 0},    // a lone first line moves with the paragraph
      {2, 1, false, 1},   // on an empty page it is split
      {5, 5, true, 5},    // fits
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.lines << " lines, room " << c.room);
    BookPdfWriter writer(SerifFontSet(), BookSetup(), false);
    writer.NewPage();
    if (c.pageHasContent) AddText(writer, "Opening");
    writer.cursorY = writer.textBottomY + c.room * kLine + 1;
    AddText(writer, test::ParagraphOfLines(c.lines));
    const size_t before = c.pageHasContent ? 1 : 0;
    EXPECT_EQ(Runs(writer, 0).size(), before + c.onFirstPage);
    EXPECT_EQ(Runs(writer, 1).size(), c.lines - c.onFirstPage);
    if (c.onFirstPage < c.lines) {
      EXPECT_EQ(Runs(writer, 1)[0]->baselineY, 594);
    }
  }
}

TEST(ParagraphPlacement, EmptyHardLineTakesOneLine) {
  BookPdfWriter writer(SerifFontSet(), BookSetup(), false);
  AddText(writer, "one\n\nthree");
  ASSERT_EQ(Runs(writer, 0).size(), 2u);
  EXPECT_NEAR(Runs(writer, 0)[1]->baselineY, 594 - 2 * kLine, 1e-9);
  EXPECT_NEAR(writer.cursorY, 594 - 3 * kLine, 1e-9);
}

TEST(ParagraphPlacement, CodeBlocksMoveWholeOrSplitThreeAndThree) {
  std::string code;
  for (int i = 1; i <= 10; ++i) code += (i > 1 ? "\n" : "") + std::string("line ") + std::to_string(i);
  RunStyle mono = Body();
  mono.fontStyle = kStyleMonospace;
  const auto place = [&](BookPdfWriter& writer) {
    writer.PlaceParagraph(code, mono, 0, 0, 0, false, "", 0, 1, 0, std::nullopt, false, true, false, false, 0, 0);
  };
  // Room for five lines far down the page: the block moves whole.
  BookPdfWriter moved(SerifFontSet(), BookSetup(), false);
  LeaveRoomFor(moved, 5);
  place(moved);
  EXPECT_EQ(Runs(moved, 0).size(), 1u);
  EXPECT_EQ(Runs(moved, 1).size(), 10u);

  // A block longer than a page is split with three lines at the foot.
  std::string longCode;
  for (int i = 1; i <= 40; ++i) longCode += (i > 1 ? "\n" : "") + std::string("x") + std::to_string(i);
  BookPdfWriter split(SerifFontSet(), BookSetup(), false);
  LeaveRoomFor(split, 5);
  split.PlaceParagraph(longCode, mono, 0, 0, 0, false, "", 0, 1, 0, std::nullopt, false, true, false, false, 0, 0);
  EXPECT_EQ(Runs(split, 0).size(), 1u + 5);
  EXPECT_EQ(Runs(split, 1).size(), 35u);
}

TEST(ParagraphPlacement, GlyphDropCapSpansThreeLines) {
  BookPdfWriter writer(SerifFontSet(), BookSetup(), false);
  DropCapSpec cap;
  cap.letter = 'T';
  cap.kind = 1;  // plain
  writer.AddParagraph(test::ParagraphOfLines(6).substr(1), Body(), 0, 0, 0, false, "", 0, 1, 0, cap, false, false, 0, 0);
  ASSERT_FALSE(writer.textSpans.empty());
  EXPECT_TRUE(writer.textSpans[0].dropCap);
  EXPECT_EQ(writer.textSpans[0].text, "T");
  const std::vector<const TextRunOp*> runs = Runs(writer, 0);
  ASSERT_GE(runs.size(), 5u);
  // The letter stands on the third baseline; lines 1-3 are indented, line 4 is not.
  EXPECT_NEAR(runs[0]->baselineY, runs[3]->baselineY, 0.5);
  EXPECT_GT(runs[0]->glyphs[0].fontSize, 30);
  for (int i = 1; i <= 3; ++i) EXPECT_GT(runs[size_t(i)]->x, 54 + 20) << i;
  EXPECT_LT(runs[4]->x, 54 + 1);

  // A paragraph with a three-line drop cap and room for two lines moves.
  BookPdfWriter moved(SerifFontSet(), BookSetup(), false);
  LeaveRoomFor(moved, 2);
  moved.AddParagraph(test::ParagraphOfLines(6).substr(1), Body(), 0, 0, 0, false, "", 0, 1, 0, cap, false, false, 0, 0);
  EXPECT_EQ(Runs(moved, 0).size(), 1u);
  EXPECT_TRUE(moved.textSpans[1].dropCap);
  EXPECT_EQ(moved.textSpans[1].pageNumber, 2u);

  // Centred, the letter is printed as ordinary text.
  BookPdfWriter centred(SerifFontSet(), BookSetup(), false);
  centred.AddParagraph("he end", Body(), 0, 0, 0, true, "", 0, 1, 0, cap, false, false, 0, 0);
  EXPECT_EQ(Texts(centred, 0), std::vector<std::string>{"The end"});
}

TEST(ParagraphPlacement, PictureDropCapLines) {
  for (auto [height, lines] : {std::pair{40.0, 3}, std::pair{10.0, 1}, std::pair{20.0, 2}}) {
    BookPdfWriter writer(SerifFontSet(), BookSetup(), false);
    DropCapSpec cap;
    cap.pictureBytes = "x";
    cap.pixelWidth = cap.pixelHeight = 100;
    cap.width = 30;
    cap.height = height;
    cap.gap = 4;
    writer.AddParagraph("Short", Body(), 0, 0, 0, false, "", 0, 1, 0, cap, false, false, 0, 0);
    ASSERT_EQ(writer.images.size(), 1u);
    EXPECT_EQ(writer.Page(0).imageNumbers, std::vector<uint32_t>{1});
    EXPECT_NEAR(Runs(writer, 0)[0]->x, 54 + 34, 1e-9);
    // The next item starts below the picture's lines.
    EXPECT_NEAR(writer.cursorY, 594 - lines * kLine, 1e-9) << height;
  }
}

TEST(ParagraphPlacement, LabelsAndStrikeThrough) {
  BookPdfWriter writer(SerifFontSet(), BookSetup(), false);
  writer.AddParagraph("keep ~~gone~~ kept", Body(), 18, 0, 0, false, "1.", 0, 1, 0, std::nullopt, false, false, 0, 0);
  const std::vector<std::string> texts = Texts(writer, 0);
  EXPECT_EQ(texts, (std::vector<std::string>{"keep gone kept", "1."}));
  EXPECT_TRUE(writer.textSpans[1].label);
  EXPECT_EQ(Runs(writer, 0)[1]->x, 54);
  EXPECT_EQ(Runs(writer, 0)[0]->x, 54 + 18);
  int rules = 0;
  for (const PageOp& op : writer.Page(0).ops)
    if (const auto* rule = std::get_if<RuleOp>(&op)) {
      ++rules;
      EXPECT_NEAR(rule->y1, 594 + 0.33 * 11, 1e-9);
      EXPECT_EQ(rule->lineWidth, 0.6);
      EXPECT_GT(rule->x2 - rule->x1, 10);
    }
  EXPECT_EQ(rules, 1);
}

// What extractors read of a run: its glyphs' texts, a span's text in place
// of the glyphs it covers.
std::u16string ExtractedText(const BookPdfWriter& writer, const TextRunOp& run) {
  std::u16string text;
  size_t span = 0;
  for (size_t i = 0; i < run.glyphs.size(); ++i) {
    if (span < run.actualTexts.size() && i >= run.actualTexts[span].first) {
      if (i == run.actualTexts[span].first) text += run.actualTexts[span].text;
      if (i + 1 == run.actualTexts[span].end) ++span;
      continue;
    }
    const PlacedGlyph& glyph = run.glyphs[i];
    const auto found = writer.fonts[glyph.fontIndex].glyphText.find(glyph.glyph);
    if (found != writer.fonts[glyph.fontIndex].glyphText.end()) text += found->second;
  }
  return text;
}

TEST(ParagraphPlacement, LeadInWordsInSmallCapitals) {
  BookPdfWriter writer(SerifFontSet(), BookSetup(), false);
  writer.AddParagraph("The boats came in at dusk", Body(), 0, 0, 0, false, "", 0, 1, 0, std::nullopt, false, true, 0.05,
                      2);
  const std::vector<const TextRunOp*> runs = Runs(writer, 0);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(TextOfRun(writer, *runs[0]), "THE BOATS came in at dusk");
  EXPECT_EQ(runs[0]->glyphs[0].fontSize, 11);        // a capital stays at full size
  EXPECT_NEAR(runs[0]->glyphs[1].fontSize, 7.7, 1e-9);  // small letters become capitals at 0.7
  EXPECT_EQ(runs[0]->glyphs.back().fontSize, 11);
  // Each letter-spaced word reads as written, one word at a time: even one
  // the capitals show unchanged, whose letters extractors would otherwise
  // part at the spacing.
  ASSERT_EQ(runs[0]->actualTexts.size(), 2u);
  EXPECT_EQ(runs[0]->actualTexts[0].text, u"The");
  EXPECT_EQ(runs[0]->actualTexts[1].text, u"boats");

  BookPdfWriter quoted(SerifFontSet(), BookSetup(), false);
  quoted.AddParagraph("\u201CI hope, my dear,\u201D said he", Body(), 0, 0, 0, false, "", 0, 1, 0, std::nullopt, false,
                      true, 0.12, 3);
  const std::vector<const TextRunOp*> quotedRuns = Runs(quoted, 0);
  ASSERT_EQ(quotedRuns.size(), 1u);
  std::vector<std::u16string> spans;
  for (const ActualTextSpan& span : quotedRuns[0]->actualTexts) spans.push_back(span.text);
  EXPECT_EQ(spans, (std::vector<std::u16string>{u"\u201CI", u"hope,", u"my"}));
  EXPECT_EQ(ExtractedText(quoted, *quotedRuns[0]), u"\u201CI hope, my dear,\u201D said he");
}

// Line ends in the text layer: a word broken inside (here a run of dashes
// too long for the line) reads whole at the end of its line and not at the
// start of the next, and a line that ends in a dash of the text keeps a
// blank after it, so that extractors join neither with what follows.
TEST(ParagraphPlacement, TextLayerReadsBrokenWordsWhole) {
  BookPdfWriter writer(SerifFontSet(), BookSetup(), true);
  writer.cidFontsOnly = true;
  const std::u16string dashes(90, u'-');
  writer.AddParagraph("They were in " + std::string(dashes.begin(), dashes.end()) + " street.\nMy dear friend,--",
                      Body(), 0, 0, 0, false, "", 0, 1, 0, std::nullopt, false, false, 0, 0);
  const std::vector<const TextRunOp*> runs = Runs(writer, 0);
  ASSERT_GE(runs.size(), 3u);
  std::u16string lines;
  for (const TextRunOp* run : runs) lines += ExtractedText(writer, *run) + u"\n";
  EXPECT_EQ(lines.substr(0, lines.find(u"street")), u"They were in " + dashes + u" \n ");
  EXPECT_TRUE(lines.ends_with(u"My dear friend,-- \n")) << std::string(lines.begin(), lines.end());
}

// The runs and compositions made ahead of the placing are taken where they
// fit it, and the pages are those the placing gives without them.
TEST(ParagraphPlacement, ForeseenParagraphsPlaceAsWithout) {
  const std::string text =
      "The first hard line of this paragraph runs on for long enough to need a second line of the text block.\n"
      "A second hard line follows it.";
  const struct {
    const char* name;
    double foreseenIndent;
    double placedIndent;
    uint64_t leadInWords;
    uint64_t lookups;  // in the paragraph cache: two by the look-ahead, and one per line composed again
  } cases[] = {
      {"the same options", 12, 12, 0, 2},
      {"another first-line indent", 0, 12, 0, 3},
      {"a lead-in changes the runs", 12, 12, 2, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto place = [&](BookPdfWriter& writer) {
      writer.PlaceParagraph(text, Body(), 0, 0, 0, false, "", 0, 1, c.placedIndent, std::nullopt, true, false, false,
                            c.leadInWords > 0, 0.05, c.leadInWords);
    };
    BookPdfWriter plain(SerifFontSet(), BookSetup(), false);
    place(plain);
    BookPdfWriter ahead(SerifFontSet(), BookSetup(), false);
    ahead.paragraphCache = std::make_shared<ParagraphCache>();
    ahead.ForeseeParagraph(text, Body(), ahead.TextWidth(), c.foreseenIndent, true, &ahead.preparedRuns);
    ASSERT_EQ(ahead.preparedRuns.size(), 2u);
    place(ahead);
    EXPECT_EQ(DescribePages(ahead), DescribePages(plain));
    EXPECT_EQ(ahead.paragraphCache->Hits() + ahead.paragraphCache->Misses(), c.lookups);
  }
}

TEST(ParagraphPlacement, MissingGlyphsAreCounted) {
  BookPdfWriter writer(SerifFontSet(), BookSetup(), false);
  writer.AddParagraph("a \U0001D11E b", Body(), 0, 0, 0, false, "", 0, 1, 0, std::nullopt, false, false, 0, 0);
  EXPECT_EQ(writer.missingGlyphCount, 1);
  EXPECT_EQ(writer.missingCodePoints, std::set<uint32_t>{0x1D11E});
}

TEST(ParagraphPlacement, ComposeLineFittingEndsInAnEllipsis) {
  BookPdfWriter writer(SerifFontSet(), BookSetup(), false);
  writer.missingGlyphCount = 3;
  const ComposedParagraph whole = writer.ComposeLineFitting("A short head", Body(), 1000);
  EXPECT_EQ(whole.glyphs.size(), 12u);
  const ComposedParagraph cut = writer.ComposeLineFitting("The rather long title of the chapter", Body(), 80);
  std::u16string text;
  for (const ComposedGlyph& g : cut.glyphs) text += cut.Text(g);
  ASSERT_GE(text.size(), 2u);
  EXPECT_EQ(text.back(), u'\u2026');
  EXPECT_NE(text[text.size() - 2], u' ');
  double x0 = 0, x1 = 0;
  ASSERT_TRUE(InkExtentOfFirstLine(cut, x0, x1));
  EXPECT_LE(x1 - x0, 80);
  EXPECT_TRUE(writer.ComposeLineFitting("Wide", Body(), 1).glyphs.empty());
  EXPECT_EQ(writer.missingGlyphCount, 3);
}

}  // namespace
}  // namespace typeset
