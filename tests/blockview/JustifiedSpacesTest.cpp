// Word spaces of justified lines as the block view draws them.
#include <algorithm>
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
// lets a space shrink to, to the nearest pixel where the line has the room
// for the words at whole pixels and those spaces, else to the whole pixels
// below it; in the page view (small type in a narrow column) and in the
// editing view. The line ends inside its column.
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
        const auto isWord = [](const LineAtom& a) { return a.kind != 2; };
        const auto first = std::find_if(atoms.begin(), atoms.end(), isWord);
        const auto last = std::find_if(atoms.rbegin(), atoms.rend(), isWord);
        ASSERT_TRUE(first != atoms.end());
        if (std::any_of(first, last.base(), [](const LineAtom& a) { return a.kind != 2 && a.glyphCount == 0; }))
          continue;
        // The drawn widths of the words and their least spaces to the
        // nearest pixel, against the room from the first word to the last.
        double words = 0, spaces = 0;
        bool narrowed = false;
        for (auto atom = first; atom != last.base(); ++atom) {
          if (atom->kind != 2) {
            const auto [start, end] = DrawnExtent(rows[r], *atom);
            words += end - start;
            continue;
          }
          const double gap = DrawnExtent(rows[r], atom[1]).first - DrawnExtent(rows[r], atom[-1]).second;
          const double least = kSpaceMin * spaceEm * atom[-1].pixelSize;
          EXPECT_GE(gap, std::floor(least)) << "row " << r << " space " << (atom - atoms.begin());
          narrowed = narrowed || gap < std::round(least);
          spaces += std::round(least);
          ++spacesChecked;
        }
        const double end = DrawnExtent(rows[r], *last).second;
        if (narrowed) EXPECT_GT(words + spaces, end - DrawnExtent(rows[r], *first).first) << "row " << r;
        EXPECT_LE(end, rows[r].rectangle.right) << "row " << r;
      }
    }
  }
  EXPECT_GT(spacesChecked, 1000);
}

// Words move to whole pixels where rounding keeps their least spaces; the
// last word keeps its place, spaces giving back the part of a pixel their
// rounding added where the line is short of room, unless the line was
// composed with spaces below their least.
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
      {"no room: a space gives back its rounding", {{0, 10, 1.6}, {11.6, 10, 1.6}, {23.2, 10, 0}}, {0, 11, 23}},
      {"no room: spaces spread over the line give back",
       {{0, 10, 2.6}, {12.6, 10, 2.6}, {25.2, 10, 2.6}, {37.8, 10, 2.6}, {50.4, 10, 0}},
       {0, 12, 25, 37, 50}},
      {"composed below the least: the last word moves on", {{0, 10, 2}, {11.6, 10, 2}, {23.2, 10, 0}}, {0, 12, 24}},
      {"one word", {{3.5, 10, 0}}, {4}},
      {"none", {}, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(SnapWordStarts(c.words), c.starts) << c.what;
}

}  // namespace
}  // namespace blockview
