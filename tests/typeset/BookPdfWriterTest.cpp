// Pages, margins, font resources and the keep-with-next queue of the page composer.
#include "typeset/pages/BookPdfWriter.h"

#include <gtest/gtest.h>

#include "ComposerFixture.h"

namespace typeset {
namespace {

using test::Body;
using test::BookSetup;
using test::Runs;
using test::SerifFontSet;
using test::Texts;

// NewPage sets the margins for the page it adds, and they alternate with the page number: odd
// pages get the 54-pt margin on the left, even pages on the right. Before the first call there is
// no page at all.
TEST(BookPdfWriter, RectoAndVersoMargins) {
  PageSetup setup = BookSetup();
  BookPdfWriter facing(SerifFontSet(), setup, false);
  EXPECT_EQ(facing.PageCount(), 0u);
  facing.NewPage();
  EXPECT_EQ(facing.marginLeft, 54);
  EXPECT_EQ(facing.marginRight, 36);
  EXPECT_EQ(facing.cursorY, 594);
  EXPECT_EQ(facing.textBottomY, 54);
  facing.NewPage();
  EXPECT_EQ(facing.marginLeft, 36);
  EXPECT_EQ(facing.marginRight, 54);
  facing.NewPage();
  EXPECT_EQ(facing.marginLeft, 54);

  // With single-sided binding the alternation stops, so the second page still has 54 on the left.
  setup.binding = kBindingSingleSided;
  BookPdfWriter single(SerifFontSet(), setup, false);
  single.NewPage();
  single.NewPage();
  EXPECT_EQ(single.marginLeft, 54);

  // Margins leaving less than 72 pt still give a 72-pt text block.
  setup.topMargin = 300;
  // The page is 648 pt high, so these margins leave 648 - 300 - 300 = 48 pt. The top margin is
  // honoured and the block grows downwards into the bottom margin: it starts at 348 and ends at
  // 348 - 72 = 276.
  setup.bottomMargin = 300;
  BookPdfWriter tight(SerifFontSet(), setup, false);
  tight.NewPage();
  EXPECT_EQ(tight.cursorY, 348);
  EXPECT_EQ(tight.textBottomY, 276);
}

TEST(BookPdfWriter, FirstItemMakesAPageAndOutOfRangeIsIgnored) {
  BookPdfWriter writer(SerifFontSet(), BookSetup(), false);
  // No NewPage call comes first, so AddParagraph has to make the page itself. The 6 is the space
  // before, and it counts even at the top of a page: the baseline lands at 594 - 6.
  writer.AddParagraph("Hello", Body(), 0, 6, 0, false, "", 0, 1, 0, std::nullopt, false, false, 0, 0);
  ASSERT_EQ(writer.PageCount(), 1u);
  EXPECT_EQ(Texts(writer, 0), std::vector<std::string>{"Hello"});
  EXPECT_EQ(Runs(writer, 0)[0]->baselineY, 594 - 6);
  // An index past the last page reads as an empty page, and a rule added there is dropped rather
  // than put on another page.
  EXPECT_TRUE(writer.Page(7).ops.empty());
  writer.AddRuleOp(7, 0, 0, 1, 1, 1);
  EXPECT_EQ(writer.Page(0).ops.size(), 1u);
}

TEST(BookPdfWriter, FontResourcesAreNamedOncePerFace) {
  BookPdfWriter writer(SerifFontSet(), BookSetup(), false);
  const FontFace& regular = SerifFontSet()->Face(kBodyRegular);
  const FontFace& bold = SerifFontSet()->Face(kBodyBold);
  // The returned value is an index into fonts, and asking again for the same face gives the same
  // index. Names count from one, so index 1 is F2, with F2W for its WinAnsi twin.
  EXPECT_EQ(writer.FontResourceFor(regular), 0u);
  EXPECT_EQ(writer.FontResourceFor(regular), 0u);
  EXPECT_EQ(writer.FontResourceFor(bold), 1u);
  EXPECT_EQ(writer.fonts[1].name, "F2");
  EXPECT_EQ(writer.fonts[1].winAnsiName, "F2W");
}

TEST(BookPdfWriter, GlyphsGoToTheWinAnsiFontOnlyWhenAllowed) {
  // An installed face (not one of the program's own font files) may use the WinAnsi font.
  auto installed = std::make_shared<FontSet>();
  std::shared_ptr<FontFace> face = LoadFaceFromFile(test::InstalledFonts() / "LiberationSerif-Regular.ttf");
  face->loadedFromFile = false;
  installed->slots[kBodyRegular] = face;
  // Both passes must read back the same text; only the way the glyphs are encoded differs.
  for (bool cidOnly : {true, false}) {
    BookPdfWriter writer(installed, BookSetup(), false);
    writer.cidFontsOnly = cidOnly;
    writer.AddParagraph("Caf\xC3\xA9 \xE2\x80\x9Cok\xE2\x80\x9D \xE2\x86\x92", Body(), 0, 0, 0, false, "", 0, 1, 0,
                        std::nullopt, false, false, 0, 0);
    const TextRunOp& run = *Runs(writer, 0)[0];
    EXPECT_EQ(TextOfRun(writer, run), "Caf\xC3\xA9 \xE2\x80\x9Cok\xE2\x80\x9D \xE2\x86\x92");
    const FontResource& font = writer.fonts[0];
    if (cidOnly) {
      EXPECT_TRUE(font.winAnsiGlyphs.empty());
      for (const PlacedGlyph& g : run.glyphs) EXPECT_EQ(g.winAnsiCode, -1);
    } else {
      // Each character is one glyph here, so index 3 is the accented e and index 5 the opening
      // quotation mark after the space. The arrow has no WinAnsi code.
      EXPECT_EQ(run.glyphs[3].winAnsiCode, 0xE9);
      EXPECT_EQ(run.glyphs[5].winAnsiCode, 0x93);  // left double quotation mark
      EXPECT_EQ(font.glyphText.size(), 1u);        // only the arrow goes through the Type0 font
    }
    // Widths written to the PDF must match the layout advances in either encoding, or the text
    // would drift from its computed position.
    for (const PlacedGlyph& g : run.glyphs) EXPECT_NEAR(g.pdfWidth, g.advance, 0.01);
  }
}

// Fills page 1 so that `room` lines of body text are left on it.
void FillLeaving(BookPdfWriter& writer, double room) {
  // The paragraph makes the page and leaves something on it, which matters because a heading on an
  // empty page opens no keep group. The room is measured in points, so callers multiply by the
  // line height.
  writer.AddParagraph("Opening", Body(), 0, 0, 0, false, "", 0, 1, 0, std::nullopt, false, false, 0, 0);
  writer.cursorY = writer.textBottomY + room;
}

TEST(BookPdfWriter, KeepWithNextMovesAHeadingWithItsParagraph) {
  const double line = 14.85;
  BookPdfWriter writer(SerifFontSet(), BookSetup(), false);
  // This is 37.125 pt. Two headings use 29.7 and leave 7.425, less than the paragraph's 12-pt
  // space before.
  FillLeaving(writer, line * 2.5);  // room for two headings, not for the paragraph after them
  writer.AddLine("Heading", Body(), 0, 0, false);
  writer.AddLine("Second heading", Body(), 0, 0, false);
  EXPECT_TRUE(writer.KeepGroupOpen());
  // The paragraph settles the open group: as it can't start under the headings, both are replayed
  // on page 2 ahead of its four lines, giving six runs there.
  writer.AddParagraph(test::ParagraphOfLines(4), Body(), 0, 12, 0, false, "", 0, 1, 0, std::nullopt, false, false, 0, 0);
  ASSERT_EQ(writer.PageCount(), 2u);
  EXPECT_EQ(Texts(writer, 0), std::vector<std::string>{"Opening"});
  const std::vector<std::string> second = Texts(writer, 1);
  ASSERT_EQ(second.size(), 6u);
  EXPECT_EQ(second[0], "Heading");
  EXPECT_EQ(second[1], "Second heading");
  // The replayed heading sits at the top, the paragraph keeps its space before.
  EXPECT_EQ(Runs(writer, 1)[0]->baselineY, 594);
  EXPECT_NEAR(Runs(writer, 1)[2]->baselineY, 594 - 2 * line - 12, 1e-9);
  EXPECT_FALSE(writer.KeepGroupOpen());

  // Without keeping lines together the heading stays at the foot.
  PageSetup loose = BookSetup();
  loose.keepLinesTogether = false;
  BookPdfWriter plain(SerifFontSet(), loose, false);
  // 22.275 pt of room holds the 14.85-pt heading but no line after it.
  FillLeaving(plain, line * 1.5);
  plain.AddLine("Heading", Body(), 0, 0, false);
  plain.AddParagraph(test::ParagraphOfLines(4), Body(), 0, 12, 0, false, "", 0, 1, 0, std::nullopt, false, false, 0, 0);
  EXPECT_EQ(Texts(plain, 0), (std::vector<std::string>{"Opening", "Heading"}));
}

// A group exists to move headings to a fresh page, so on an empty page it would gain nothing.
TEST(BookPdfWriter, KeepWithNextOnAnEmptyPageOpensNoGroup) {
  BookPdfWriter writer(SerifFontSet(), BookSetup(), false);
  writer.AddLine("Heading", Body(), 0, 0, false);
  EXPECT_FALSE(writer.KeepGroupOpen());
  writer.AddParagraph("Text", Body(), 0, 0, 0, false, "", 0, 1, 0, std::nullopt, false, false, 0, 0);
  writer.AddLine("Heading two", Body(), 0, 0, false);
  EXPECT_TRUE(writer.KeepGroupOpen());
  writer.AddParagraph("More", Body(), 0, 0, 0, false, "", 0, 1, 0, std::nullopt, false, false, 0, 0);
  EXPECT_FALSE(writer.KeepGroupOpen());
  EXPECT_EQ(writer.PageCount(), 1u);
}

TEST(BookPdfWriter, ReplayedStepsKeepTheirBlockIds) {
  BookPdfWriter writer(SerifFontSet(), BookSetup(), false);
  FillLeaving(writer, 14.85 * 1.5);
  // The heading is added under id 7 but replayed while block 8 is being set. The replay must put 7
  // back for the heading's span and then restore 8 for the paragraph. The five spans are the
  // opening, the heading and three paragraph lines.
  writer.currentBlockId = 7;
  writer.AddLine("Heading", Body(), 0, 0, false);
  writer.currentBlockId = 8;
  writer.AddParagraph(test::ParagraphOfLines(3), Body(), 0, 0, 0, false, "", 0, 1, 0, std::nullopt, false, false, 0, 0);
  ASSERT_EQ(writer.textSpans.size(), 5u);
  EXPECT_EQ(writer.textSpans[1].blockId, 7);
  EXPECT_EQ(writer.textSpans[1].pageNumber, 2u);
  EXPECT_EQ(writer.textSpans[2].blockId, 8);
  EXPECT_EQ(writer.currentBlockId, 8);
}

}  // namespace
}  // namespace typeset
