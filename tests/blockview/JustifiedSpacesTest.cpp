// Word spaces of justified lines as the block view draws them.
#include <algorithm>
#include <cmath>

#include "BlockViewTestSupport.h"
#include "blockview/LineDump.h"
#include "model/HouseStyles.h"

namespace blockview {
namespace {

using test::RendererTest;

// Where the pen of an atom's glyphs starts and ends as they are drawn.
std::pair<double, double> DrawnExtent(const LayoutLine& row, const LineAtom& atom) {
  double pen = atom.floatStartX;
  for (const AtomGlyph& glyph : row.GlyphsOf(atom)) pen += glyph.floatAdvance;
  return {atom.floatStartX, pen};
}

// Every word space of a justified line, as its glyphs are drawn, keeps at
// least the share of the face's space width the typesetter lets a space
// shrink to; in the page view (small type in a narrow column) and in the
// editing view. The line ends inside its column, to the pixel.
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
  constexpr double kFloatSlack = 1e-3;  // pixel positions are single floats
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
        const auto isWord = [](const LineAtom& a) { return a.kind != 2; };
        const auto first = std::find_if(atoms.begin(), atoms.end(), isWord);
        const auto last = std::find_if(atoms.rbegin(), atoms.rend(), isWord);
        ASSERT_TRUE(first != atoms.end());
        if (std::any_of(first, last.base(), [](const LineAtom& a) { return a.kind != 2 && a.glyphCount == 0; }))
          continue;
        for (auto atom = first; atom != last.base(); ++atom) {
          if (atom->kind != 2) continue;
          const double gap = DrawnExtent(rows[r], atom[1]).first - DrawnExtent(rows[r], atom[-1]).second;
          const double least = kSpaceMin * spaceEm * atom[-1].pixelSize;
          EXPECT_GE(gap, least - kFloatSlack) << "row " << r << " space " << (atom - atoms.begin());
          ++spacesChecked;
        }
        const double end = DrawnExtent(rows[r], *last).second;
        // The page view may set a line a part of a pixel wider than its
        // column; it still ends in the column's last pixel.
        EXPECT_LT(end, rows[r].rectangle.right + 0.5) << "row " << r;
      }
    }
  }
  EXPECT_GT(spacesChecked, 1000);
}

}  // namespace
}  // namespace blockview
