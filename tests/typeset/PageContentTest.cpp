// Tests of the content stream text of composed pages.
#include "typeset/pdf/PageContent.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "TestFontSet.h"
#include "typeset/PdfPrimitives.h"

namespace typeset {
namespace {

PlacedGlyph Glyph(uint16_t id, uint32_t font, int32_t winAnsi, double size, double x, double pdfWidth) {
  PlacedGlyph g;
  g.glyph = id;
  g.fontIndex = font;
  g.winAnsiCode = winAnsi;
  g.fontSize = size;
  g.x = x;
  g.advance = pdfWidth;
  g.pdfWidth = pdfWidth;
  return g;
}

class PageContentTest : public testing::Test {
 protected:
  PageContentTest() : writer(test::SerifFontSet(), PageSetup{}, false) {
    writer.FontResourceFor(writer.fontSet->Face(kBodyRegular));  // F1, F1W
    writer.FontResourceFor(writer.fontSet->Face(kBodyItalic));   // F2, F2W
  }
  std::string Write(std::vector<PageOp> ops) { return WritePageContent(writer, ops); }

  BookPdfWriter writer;
};

TEST_F(PageContentTest, EmptyPageGivesEmptyStream) { EXPECT_EQ(Write({}), ""); }

TEST_F(PageContentTest, TextRuns) {
  const struct {
    const char* what;
    std::vector<PlacedGlyph> glyphs;
    const char* text;
  } cases[] = {
      {"glyphs where the widths put them share one string",
       {Glyph(0x24, 0, -1, 10, 72, 5), Glyph(0x25, 0, -1, 10, 77, 4.5), Glyph(0x1A3, 0, -1, 10, 81.5, 3)},
       "BT\n1 0 0 1 72.00 700.00 Tm\n/F1 10.00 Tf\n[<0024002501A3>] TJ\nET\n"},
      {"a drifted glyph gets an adjustment with three decimals",
       {Glyph(0x24, 0, -1, 10, 72, 5), Glyph(0x44, 0, -1, 10, 77.125, 5)},
       "BT\n1 0 0 1 72.00 700.00 Tm\n/F1 10.00 Tf\n[<0024>-12.500<0044>] TJ\nET\n"},
      {"a font change closes the array and the next glyph is adjusted",
       {Glyph(0x24, 0, -1, 10, 72, 5), Glyph(0x30, 1, -1, 12, 78, 6), Glyph(0x31, 1, -1, 12, 84, 6)},
       "BT\n1 0 0 1 72.00 700.00 Tm\n/F1 10.00 Tf\n[<0024>] TJ\n/F2 12.00 Tf\n[-83.333<00300031>] TJ\nET\n"},
      {"a size change alone is a font change",
       {Glyph(0x24, 0, -1, 10, 72, 5), Glyph(0x24, 0, -1, 8, 77, 4)},
       "BT\n1 0 0 1 72.00 700.00 Tm\n/F1 10.00 Tf\n[<0024>] TJ\n/F1 8.00 Tf\n[<0024>] TJ\nET\n"},
      {"WinAnsi glyphs are escaped in a literal string",
       {Glyph(11, 0, '(', 10, 72, 3), Glyph(12, 0, 0xE9, 10, 75, 4), Glyph(13, 0, ')', 10, 79, 3),
        Glyph(14, 0, '\\', 10, 82, 3), Glyph(15, 0, 'a', 10, 85, 4), Glyph(16, 0, 0x7F, 10, 89, 4)},
       "BT\n1 0 0 1 72.00 700.00 Tm\n/F1W 10.00 Tf\n[(\\(\\351\\)\\\\a\\177)] TJ\nET\n"},
      {"switching between the fonts of one face changes the resource",
       {Glyph(0x44, 0, 'a', 10, 72, 4), Glyph(0x1A3, 0, -1, 10, 76, 5)},
       "BT\n1 0 0 1 72.00 700.00 Tm\n/F1W 10.00 Tf\n[(a)] TJ\n/F1 10.00 Tf\n[<01A3>] TJ\nET\n"},
  };
  for (const auto& c : cases) {
    TextRunOp run{72, 700, c.glyphs};
    EXPECT_EQ(Write({run}), c.text) << c.what;
  }
}

// A span of glyphs read as other text is marked content inside the run: its
// text as UTF-16BE, its end after its last glyph; an empty span reads as
// nothing. A span of smaller glyphs (small capitals) takes the next glyph's
// font on before it ends, with an empty show.
TEST_F(PageContentTest, ActualTextSpans) {
  TextRunOp run{72, 700, {Glyph(0x24, 0, -1, 10, 72, 5), Glyph(0x25, 0, -1, 10, 77, 5), Glyph(0x26, 0, -1, 10, 82, 5)}};
  run.actualTexts = {{0, 1, u""}, {1, 3, u"T\u00E9"}};
  EXPECT_EQ(Write({run}),
            "BT\n1 0 0 1 72.00 700.00 Tm\n/Span <</ActualText <FEFF>>> BDC\n/F1 10.00 Tf\n[<0024>] TJ\nEMC\n"
            "/Span <</ActualText <FEFF005400E9>>> BDC\n[<00250026>] TJ\nEMC\nET\n");
  TextRunOp small{72, 700, {Glyph(0x36, 0, -1, 7, 72, 4), Glyph(0x37, 0, -1, 7, 76, 4), Glyph(0x03, 0, -1, 10, 80, 3)}};
  small.actualTexts = {{0, 2, u"st"}};
  EXPECT_EQ(Write({small}),
            "BT\n1 0 0 1 72.00 700.00 Tm\n/Span <</ActualText <FEFF00730074>>> BDC\n/F1 7.00 Tf\n[<00360037>] TJ\n"
            "/F1 10.00 Tf\n[] TJ\nEMC\n[<0003>] TJ\nET\n");
}

// Letter-spaced glyphs are shown with character spacing, not moved apart one
// by one; a kerned pair inside keeps it, and it is reset before the run ends.
TEST_F(PageContentTest, LetterSpacingIsCharacterSpacing) {
  TextRunOp run{72, 700, {Glyph(0x24, 0, -1, 10, 72, 5), Glyph(0x25, 0, -1, 10, 78.2, 5),
                          Glyph(0x26, 0, -1, 10, 84.4, 5), Glyph(0x27, 0, -1, 10, 90.1, 5),
                          Glyph(0x28, 0, -1, 10, 96.3, 5)}};
  EXPECT_EQ(Write({run}),
            "BT\n1 0 0 1 72.00 700.00 Tm\n/F1 10.00 Tf\n1.200 Tc\n[<002400250026>50.000<00270028>] TJ\n0 Tc\nET\n");
}

// A mark placed by shaping gets its own text matrix and one-glyph TJ; the
// baseline returns to the run's y after it.
TEST_F(PageContentTest, ShiftedGlyph) {
  PlacedGlyph mark = Glyph(0x300, 0, -1, 10, 77, 0);
  mark.offsetX = -3;
  mark.offsetY = 2.5;
  mark.advance = 0;
  TextRunOp run{72, 700, {Glyph(0x44, 0, -1, 10, 72, 5), mark, Glyph(0x45, 0, -1, 10, 77, 5)}};
  EXPECT_EQ(Write({run}),
            "BT\n1 0 0 1 72.00 700.00 Tm\n/F1 10.00 Tf\n[<0044>] TJ\n"
            "1 0 0 1 74.00 702.50 Tm\n[<0300>] TJ\n1 0 0 1 77.00 700.00 Tm\n"
            "[<0045>] TJ\nET\n");
}

// Text longer than the run writer gathers at a time comes out whole and in
// order: many glyphs with adjustments, a long actual text, a long font name.
TEST(PageContent, LongRunsComeOutWhole) {
  const auto hex = [](unsigned value) {
    char text[8];
    std::snprintf(text, sizeof text, "%04X", value);
    return std::string(text);
  };
  // Glyph 0, then glyphs 1 to 2998 as a span of other text, then glyph 2999;
  // every third glyph starts half a point late.
  TextRunOp run{72, 700, {}};
  std::string spanned;
  for (int i = 0; i < 3000; ++i) {
    run.glyphs.push_back(Glyph(uint16_t(0x100 + i % 700), 0, -1, 10, 72 + 5 * i + 0.5 * (i / 3), 5));
    if (i == 0 || i == 2999) continue;
    if (i % 3 == 0) spanned += ">-50.000<";
    spanned += hex(0x100 + i % 700);
  }
  std::u16string written;
  std::string writtenHex;
  for (int i = 0; i < 1500; ++i) {
    written += char16_t(0x41 + i % 26);
    writtenHex += hex(0x41 + i % 26);
  }
  run.actualTexts = {{1, 2999, written}};
  const std::string name(3000, 'N');
  EXPECT_EQ(WritePageContent(PageFontNames{{name, name + "W"}}, {run}),
            "BT\n1 0 0 1 72.00 700.00 Tm\n/" + name + " 10.00 Tf\n[<0100>] TJ\n/Span <</ActualText <FEFF" +
                writtenHex + ">>> BDC\n[<" + spanned + ">] TJ\nEMC\n[<" + hex(0x100 + 2999 % 700) + ">] TJ\nET\n");
}

TEST_F(PageContentTest, RulesPicturesAndState) {
  EXPECT_EQ(Write({SaveStateOp{}, RuleOp{72, 300.5, 216, 300.5, 0.4}, PictureOp{2, 72, 400, 288, 192}, RestoreStateOp{}}),
            "q\n0 g\n0.40 w\n72.00 300.50 m\n216.00 300.50 l\nS\n"
            "q\n288.00 0 0 192.00 72.00 400.00 cm\n/Img2 Do\nQ\nQ\n");
}

}  // namespace
}  // namespace typeset

namespace typeset {
namespace {

// Pages parked in the spool come back in their own entries as the stream
// objects made on the spot would be, whatever order they are read in, and
// with the font names of the moment they were parked. Full pages go to the
// workers, a few at a time, and those still queued when reading begins are
// made then; small pages are made by the caller.
TEST(StreamSpool, ParkedPagesReadBackAsTheirStreamObjects) {
  StreamSpool spool;
  ASSERT_TRUE(spool.Open());
  const PageFontNames names = {{"F1", "F1W"}, {"F2", "F2W"}};
  std::vector<std::string> expected;
  std::vector<size_t> entries;
  for (int page = 0; page < 41; ++page) {
    std::vector<PageOp> ops;
    TextRunOp run;
    run.x = 72;
    run.baselineY = 700 - page;
    const int glyphs = page % 2 == 0 ? 900 : 30;
    for (int g = 0; g < glyphs; ++g) {
      PlacedGlyph glyph;
      glyph.glyph = uint16_t(36 + (page + g) % 26);
      glyph.fontIndex = uint32_t(g % 2);
      glyph.fontSize = 11;
      glyph.x = 72 + 6.5 * g;
      glyph.pdfWidth = 6.25;
      run.glyphs.push_back(glyph);
    }
    ops.push_back(std::move(run));
    ops.push_back(RuleOp{72, 100, 300, 100, 0.5});
    const bool compress = page % 3 != 0;
    expected.push_back(WritePdfStream(WritePageContent(names, ops), compress, ""));
    entries.push_back(spool.Park(std::move(ops), names, compress));
  }
  for (size_t i = entries.size(); i-- > 0;) {
    std::string bytes;
    ASSERT_TRUE(spool.Read(entries[i], bytes)) << i;
    EXPECT_EQ(bytes, expected[i]) << i;
  }
  std::string none;
  EXPECT_FALSE(spool.Read(entries.size(), none));
}

}  // namespace
}  // namespace typeset
