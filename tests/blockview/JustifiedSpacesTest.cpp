// Word spaces of justified lines as the block view draws them.
#include <cmath>

#include "BlockViewTestSupport.h"
#include "blockview/LineDump.h"
#include "blockview/WordSnapping.h"
#include "model/HouseStyles.h"

namespace blockview {
namespace {

using test::RendererTest;

// The whole pixels the pen of an atom's glyphs starts and ends at, as they
// are drawn.
std::pair<double, double> DrawnExtent(const LayoutLine& row, const LineAtom& atom) {
  double pen = atom.floatStartX;
  for (const AtomGlyph& glyph : row.GlyphsOf(atom)) pen += glyph.floatAdvance;
  return {std::round(atom.floatStartX), std::round(pen)};
}

// Every word space of a justified line, with its glyphs drawn at whole
// pixels, keeps at least the share of the face's space width the typesetter
// lets a space shrink to (to the nearest pixel), in the page view (small
// type in a narrow column) and in the editing view. The right edge stays in
// place but for a line shrunk to its least spaces, whose rounding up to
// whole pixels may carry its end a few pixels on.
TEST_F(RendererTest, JustifiedSpacesKeepTheTypesettersLeastWidthOnScreen) {
  BookData book = test::MakeBook({{u"It is a truth universally acknowledged, that a single man in possession of a good "
                                   u"fortune, must be in want of a wife. However little known the feelings or views "
                                   u"of such a man may be on his first entering a neighbourhood, this truth is so "
                                   u"well fixed in the minds of the surrounding families, that he is considered the "
                                   u"rightful property of some one or other of their daughters. \u201cMy dear Mr. "
                                   u"Bennet,\u201d said his lady to him one day, \u201chave you heard that "
                                   u"Netherfield Park is let at last?\u201d Mr. Bennet replied that he had not. "
                                   u"\u201cBut it is very likely that he may go, or you may send them by "
                                   u"themselves, which perhaps will be still better.\u201d"}});
  book.printStyle = model::FindBuiltInHouseStyle("prose.classic");
  ASSERT_TRUE(book.justify);
  constexpr double kSpaceMin = typeset::JustificationParams{}.spaceMin;
  int spacesChecked = 0;
  for (const bool pageView : {true, false}) {
    for (int width = 300; width <= 1000; width += 7) {
      SCOPED_TRACE(testing::Message() << (pageView ? "page view " : "editing view ") << width);
      Attach(book, width);
      R().readingMode = pageView;
      LayOutAllBlocks(R());
      ASSERT_EQ(R().layouts.size(), 1u);
      const auto& rows = R().layouts[0].rows;
      const auto set = R().GetFontSet();
      const typeset::FontFace& face = set->Face(0);
      const double spaceEm = double(face.Advance(face.GlyphIndex(u' '))) / face.Metrics().unitsPerEm;
      for (size_t r = 0; r + 1 < rows.size(); ++r) {
        const auto& atoms = rows[r].atoms;
        for (size_t i = 1; i + 1 < atoms.size(); ++i) {
          if (atoms[i].kind != 2 || atoms[i - 1].glyphCount == 0 || atoms[i + 1].glyphCount == 0) continue;
          const double gap = DrawnExtent(rows[r], atoms[i + 1]).first - DrawnExtent(rows[r], atoms[i - 1]).second;
          EXPECT_GE(gap, std::round(kSpaceMin * spaceEm * atoms[i - 1].pixelSize)) << "row " << r << " space " << i;
          ++spacesChecked;
        }
        const LineAtom& last = atoms.back();
        if (last.glyphCount > 0) {
          EXPECT_LE(DrawnExtent(rows[r], last).second, rows[r].rectangle.right + 3.0) << "row " << r;
        }
      }
    }
  }
  EXPECT_GT(spacesChecked, 1000);
}

// Words move to whole pixels where rounding keeps their least spaces; the
// last word keeps its place unless the spaces before it need the room.
TEST(WordSnappingTest, WordsKeepTheirLeastSpacesAtWholePixels) {
  const struct {
    const char* what;
    std::vector<SnapWord> words;
    std::vector<int32_t> starts;
  } cases[] = {
      {"rounded in place", {{0.4, 10, 2}, {12.3, 10, 2}, {24.6, 10, 0}}, {0, 12, 25}},
      {"a space rounding would narrow", {{0.4, 10, 2}, {11.4, 10, 2}, {30.2, 10, 0}}, {0, 12, 30}},
      {"a word moves left to keep the last in place", {{0, 10, 2}, {12.4, 10, 2}, {24.6, 10, 2}, {36.4, 10, 0}},
       {0, 12, 24, 36}},
      {"no room: the last word moves on", {{0, 10, 2}, {11.6, 10, 2}, {23.2, 10, 0}}, {0, 12, 24}},
      {"one word", {{3.5, 10, 0}}, {4}},
      {"none", {}, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(SnapWordStarts(c.words), c.starts) << c.what;
}

}  // namespace
}  // namespace blockview
