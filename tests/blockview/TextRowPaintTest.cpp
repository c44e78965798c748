// The rows of a card: the find and selection highlight with its extension
// over blanks, the word index kept across rows that are not painted, the
// diff marks of removed words, the typesetter's glyphs at their places, and
// the novel's rows inside their column, its letters at their places and its
// spaces wider than the gaps inside words, at every font size.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <optional>
#include <string>

#include "PaintTestSupport.h"
#include "blockview/detail/PaintSupport.h"
#include "document/BrindlecastDoc.h"
#include "document/ImportCommands.h"
#include "model/HouseStyles.h"
#include "platform/TextConvert.h"
#include "typeset/preview/PageRaster.h"

namespace blockview {
namespace {

using test::Canvas;
using test::RendererTest;

class TextRowPaintTest : public RendererTest {
 protected:
  void Prepare(BookData& book) {
    Attach(book);
    R().SetTheme(1, test::ProbePalette());
    R().Reflow();
  }
  // The atom of the first row holding `word`.
  const LineAtom* Find(const BlockLayout& layout, std::u16string_view word) {
    for (const LayoutLine& row : layout.rows)
      for (const LineAtom& atom : row.atoms)
        if (atom.text == word) return &atom;
    return nullptr;
  }
  static int Middle(const Rect& r) { return (r.top + r.bottom) / 2; }
};

TEST_F(TextRowPaintTest, HighlightCoversTheBlanksBetweenSelectedWordsOnly) {
  BookData book = test::MakeBook({{u"alpha beta gamma delta"}});
  Prepare(book);
  const BlockLayout& layout = R().layouts[0];
  const LineAtom* alpha = Find(layout, u"alpha");
  const LineAtom* beta = Find(layout, u"beta");
  const LineAtom* gamma = Find(layout, u"gamma");
  ASSERT_TRUE(alpha && beta && gamma);
  R().highlightBlockId = layout.blockId;
  R().highlightFirst = 1;  // given in either order
  R().highlightLast = 0;
  R().highlightText = 0xFFFFFF;
  Canvas canvas(1064, 800);
  R().Draw(canvas.cr());
  const uint32_t mark = R().highlightFill, card = test::ProbePalette()[1];
  // The highlighted words take the highlight's (light) text colour on the
  // mark; the others keep the dark ink.
  EXPECT_EQ(canvas.CountDark(alpha->rectangle), 0);
  EXPECT_EQ(canvas.CountDark(beta->rectangle), 0);
  EXPECT_GT(canvas.CountDark(gamma->rectangle), 0);
  const int y = Middle(alpha->rectangle);
  EXPECT_EQ(canvas.At((alpha->rectangle.right + beta->rectangle.left) / 2, y), mark);
  EXPECT_EQ(canvas.At((beta->rectangle.right + gamma->rectangle.left) / 2, y), card);
  // Shrunk by one pixel at the top and bottom of the atom.
  EXPECT_EQ(canvas.At((alpha->rectangle.right + beta->rectangle.left) / 2, alpha->rectangle.top), card);
  EXPECT_EQ(canvas.At((alpha->rectangle.right + beta->rectangle.left) / 2, alpha->rectangle.top + 1), mark);
}

TEST_F(TextRowPaintTest, RowsOutsideTheClipStillAdvanceTheWordIndex) {
  std::u16string text;
  for (int i = 0; i < 60; ++i) text += u"word" + std::u16string(1, char16_t(u'a' + i % 26)) + u" ";
  text += u"target";
  BookData book = test::MakeBook({{text}});
  Prepare(book);
  const BlockLayout& layout = R().layouts[0];
  ASSERT_GE(layout.rows.size(), 2u);
  const LineAtom* target = Find(layout, u"target");
  ASSERT_NE(target, nullptr);
  R().highlightBlockId = layout.blockId;
  R().highlightFirst = R().highlightLast = 60;
  Canvas canvas(1064, 800);
  const Rect lastRow = layout.rows.back().rectangle;
  cairo_rectangle(canvas.cr(), 0, lastRow.top, 1064, lastRow.Height());
  cairo_clip(canvas.cr());
  R().Draw(canvas.cr());
  const uint32_t mark = R().highlightFill;
  EXPECT_GT(canvas.Count(target->rectangle, mark), 0);
  // Nothing above the clip was painted, and no other word is marked.
  EXPECT_EQ(canvas.At(layout.card.left + 5, layout.card.top + 5), 0u);
  EXPECT_EQ(canvas.Count({layout.card.left, lastRow.top, target->rectangle.left - 1, lastRow.bottom}, mark), 0);
}

TEST_F(TextRowPaintTest, RemovedWordGetsItsTintAndARedLineInPlaceOfTheStrike) {
  BookData book = test::MakeBook({{u"keep gone keep"}});
  Prepare(book);
  BlockLayout& layout = R().layouts[0];
  LineAtom* gone = nullptr;
  for (LineAtom& atom : layout.rows[0].atoms)
    if (atom.text == u"gone") gone = &atom;
  ASSERT_NE(gone, nullptr);
  gone->diffStatus = 1;
  gone->strike = 1;
  Canvas canvas(1064, 800);
  R().Draw(canvas.cr());
  const Rect& a = gone->rectangle;
  const int redY = a.top + int(1.3 * (a.Height() / 2));
  int red = 0;
  for (int x = a.left; x < a.right; ++x) red += canvas.At(x, redY) == 0x0000FFu;
  EXPECT_EQ(red, a.Width());
  // No strike line in the text colour at the middle; the tint (0.26 card +
  // 0.74 red tint) around the word.
  EXPECT_NE(canvas.At(a.left, a.top + a.Height() / 2), test::ProbePalette()[10]);
  const uint32_t tint = uint32_t(0.26 * 0xFF + 0.74 * 0xFF) | (uint32_t(0.26 * 0xFF + 0.74 * 0x80) << 8) |
                        (uint32_t(0.26 * 0xFF + 0.74 * 0x80) << 16);
  EXPECT_EQ(canvas.At(a.left - 1, a.top), tint);
}

TEST_F(TextRowPaintTest, DropCapOutlineSitsOnItsBaselineInTheTextColour) {
  BookData book = test::MakeBook({{u"Once upon a time."}});
  Prepare(book);
  LineAtom atom;
  atom.text = u"W";
  atom.dropCap = 1;
  atom.dropCapSize = 60;
  atom.dropCapDx = 2;
  atom.dropCapDy = 50;
  Canvas canvas(200, 120);
  cairo_set_source_rgb(canvas.cr(), 1, 1, 1);
  cairo_paint(canvas.cr());
  const Rect rect{20, 20, 90, 80};
  R().DrawDropCap(canvas.cr(), atom, rect, test::ProbePalette()[1]);
  // The letter's ink lies above its baseline (rect top + 50) and right of
  // rect left + 2; nothing below the baseline for a "W".
  EXPECT_GT(canvas.CountDark({rect.left, rect.top, rect.right, rect.top + 50}), 200);
  EXPECT_EQ(canvas.Count({0, rect.top + 52, 200, 120}, test::ProbePalette()[10]), 0);
  EXPECT_EQ(canvas.CountDark({0, 0, rect.left + 2, 120}), 0);
}

// The positions (in points) of the glyph pieces of the composed row that a
// laid-out row was made from: the row in the compose cache whose glyph
// pieces hold the same glyphs in the same order; none when no row does.
std::optional<std::vector<std::vector<double>>> ComposedPositionsOf(CBlockRenderer& renderer, const LayoutLine& row) {
  std::vector<std::vector<uint16_t>> laid;
  for (const LineAtom& atom : row.atoms) {
    if (atom.glyphCount == 0) continue;
    auto& ids = laid.emplace_back();
    for (const AtomGlyph& glyph : row.GlyphsOf(atom)) ids.push_back(glyph.glyph);
  }
  for (const auto& [key, rows] : renderer.composeCache)
    for (size_t r = 0; r < rows->size(); ++r) {
      std::vector<std::vector<uint16_t>> ids;
      std::vector<std::vector<double>> positions;
      for (const auto& piece : rows->Row(r)) {
        if (piece.glyphCount == 0) continue;
        const auto glyphs = rows->GlyphsOf(piece);
        const auto places = rows->PositionsOf(piece);
        ids.emplace_back(glyphs.begin(), glyphs.end());
        positions.emplace_back(places.begin(), places.end());
      }
      if (ids == laid) return positions;
    }
  return std::nullopt;
}

// Cards show the typesetter's glyphs where it placed them: each glyph at the
// row's x + s × its position (to the quarter pixel it is drawn at).
// Compared pixel by pixel with those glyphs drawn at exactly those places,
// for an italic quotation (emphasis and a block quote, whose atoms are
// marked italic over upright glyphs).
TEST_F(TextRowPaintTest, GlyphsSitWhereTheTypesetterPlacedThem) {
  BookData book = test::MakeBook(
      {{u"*\u201CThe road out,\u201D she answered. \u201CWe are the last of them, and we wear the grey.\u201D* He "
        u"answered, *\u201Cnot yet.\u201D*"},
       {u"> \u201CThe road out,\u201D she answered. \u201CWe are the last of them, and we wear the grey, all of "
        u"us, all of us.\u201D"}});
  book.printStyle.bodyFont = u"Liberation Serif";
  book.selectedBlockId = 0;
  Prepare(book);
  Canvas painted(1064, 400);
  R().Draw(painted.cr());
  ASSERT_TRUE(R().paintResources);
  Canvas placed(1064, 400);
  cairo_set_source_rgb(placed.cr(), 1, 1, 1);  // the panel colour of the cards
  cairo_paint(placed.cr());
  detail::SetColour(placed.cr(), test::ProbePalette()[10]);
  const double s = R().BodyPixelsPerPoint();
  const auto set = R().GetFontSet();
  int glyphCount = 0;
  for (const BlockLayout& layout : R().layouts) {
    for (const LayoutLine& row : layout.rows) {
      const auto pieces = ComposedPositionsOf(R(), row);
      ASSERT_TRUE(pieces) << platform::Utf16ToUtf8(test::RowText(row));
      size_t n = 0;
      for (const LineAtom& atom : row.atoms) {
        if (atom.glyphCount == 0) continue;
        const std::vector<double>& positions = (*pieces)[n++];
        const ScreenFont* font = R().FindFontByHandle(atom.fontHandle);
        ASSERT_NE(font, nullptr) << "no font for the glyphs of " << platform::Utf16ToUtf8(atom.text);
        const double em = atom.pixelSize > 0 ? double(atom.pixelSize) : double(CBlockRenderer::GetFontHeight(font));
        const Rect& A = atom.rectangle;
        const double baseline = A.top + (A.Height() - font->TextHeight()) / 2 + font->ascent;
        std::vector<typeset::PageRaster::Glyph> glyphs;
        for (size_t i = 0; i < atom.glyphCount; ++i)
          glyphs.push_back({row.GlyphsOf(atom)[i].glyph, row.rectangle.left + s * positions[i], baseline});
        R().paintResources->fonts->ShowGlyphs(placed.cr(), set->Face(atom.styleSlot), em, glyphs);
        glyphCount += int(glyphs.size());
      }
      int differing = 0;
      const Rect& r = row.rectangle;
      for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left - 4; x < r.right + 4; ++x) {
          const Rect pixel{x, y, x + 1, y + 1};
          differing += (painted.CountDark(pixel) > 0) != (placed.CountDark(pixel) > 0);
        }
      EXPECT_EQ(differing, 0) << platform::Utf16ToUtf8(test::RowText(row));
    }
  }
  EXPECT_GT(glyphCount, 150);
  cairo_surface_write_to_png(painted.surface(), QUILLFERN_ARTIFACTS_DIR "/block_card_glyph_places.png");
}

// A row of a laid-out block painted alone (without its card and the block's
// other rows) with the strip of `cr` from y 0 showing content from `top`.
void PaintRowAlone(CBlockRenderer& renderer, cairo_t* cr, const BlockLayout& layout, LayoutLine row, int32_t top) {
  BlockLayout alone;
  alone.blockId = layout.blockId;
  alone.paragraphStyle = layout.paragraphStyle;
  alone.rows.push_back(std::move(row));
  renderer.scrollY = top;
  renderer.DrawBlockRows(cr, alone, 0xFFFFFF);
  renderer.scrollY = 0;
}

// Laid-out rows painted alone, each into a white strip (its band and half
// of it above and below), counting the pixels whose ink is darker than half
// the text colour: those outside the columns from `left` up to `right`, and
// those where the words at even places of the row and those at odd places,
// each half painted on a strip of its own, both have ink. A word is the
// atoms between two blanks.
class RowInk {
 public:
  RowInk(int32_t width, int32_t height) : halves_{{width, height}, {width, height}} {}

  struct Count {
    int outside = 0;
    int overlapping = 0;
  };
  Count Paint(CBlockRenderer& renderer, const BlockLayout& layout, const LayoutLine& row, int32_t left,
              int32_t right) {
    const int32_t margin = row.rectangle.Height() / 2, height = row.rectangle.Height() + 2 * margin;
    if (height > halves_[0].Height()) {
      ADD_FAILURE() << "a row of " << row.rectangle.Height() << " pixels";
      return {};
    }
    for (int half = 0; half < 2; ++half) {
      LayoutLine kept = row;
      kept.atoms.clear();
      int word = 0;
      for (size_t k = 0; k < row.atoms.size(); ++k) {
        if (row.atoms[k].kind == 2) {
          if (k > 0 && row.atoms[k - 1].kind != 2) ++word;
          continue;
        }
        if (word % 2 == half) kept.atoms.push_back(row.atoms[k]);
      }
      cairo_t* cr = halves_[half].cr();
      cairo_save(cr);
      cairo_rectangle(cr, 0, 0, halves_[half].Width(), height);
      cairo_clip(cr);
      cairo_set_source_rgb(cr, 1, 1, 1);
      cairo_paint(cr);
      PaintRowAlone(renderer, cr, layout, std::move(kept), row.rectangle.top - margin);
      cairo_restore(cr);
      cairo_surface_flush(halves_[half].surface());
    }
    const auto dark = [](uint32_t v) {
      return (v & 0xFF) < 0x80 && ((v >> 8) & 0xFF) < 0x80 && ((v >> 16) & 0xFF) < 0x80;
    };
    Count count;
    const int width = halves_[0].Width();
    for (int y = 0; y < height; ++y) {
      const uint32_t* even = Line(0, y);
      const uint32_t* odd = Line(1, y);
      for (int x = 0; x < width; ++x) {
        const bool a = dark(even[x]), b = dark(odd[x]);
        count.outside += (a || b) && (x < left || x >= right);
        count.overlapping += a && b;
      }
    }
    return count;
  }

 private:
  const uint32_t* Line(int half, int y) {
    cairo_surface_t* surface = halves_[half].surface();
    return reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(surface) +
                                             y * cairo_image_surface_get_stride(surface));
  }
  test::Canvas halves_[2];
};

// Whole pixels the ink of a row's first glyph may reach left of its pen
// position and the ink of its last glyph right of its advance: as far as
// the face draws it there at the atom's size, and half a pixel more where
// the glyph's place is rounded to the pixel grid.
std::pair<int, int> InkBeyondPen(CBlockRenderer& renderer, const LayoutLine& row) {
  const auto set = renderer.GetFontSet();
  const auto beyond = [&](const LineAtom& atom, bool first) {
    const typeset::FontFace& face = set->Face(atom.styleSlot);
    const auto glyphs = row.GlyphsOf(atom);
    const uint16_t glyph = first ? glyphs.front().glyph : glyphs.back().glyph;
    const typeset::GlyphBox box = face.GlyphBounds(glyph);
    const double units = first ? -box.xMin : box.xMax - face.Advance(glyph);
    return box.empty ? 0 : int(std::ceil(std::max(0.0, units * atom.pixelSize / face.Metrics().unitsPerEm) + 0.5));
  };
  int left = 0, right = 0;
  for (const LineAtom& atom : row.atoms)
    if (atom.kind != 2 && atom.glyphCount > 0) {
      left = beyond(atom, true);
      break;
    }
  for (auto atom = row.atoms.rbegin(); atom != row.atoms.rend(); ++atom)
    if (atom->kind != 2 && atom->glyphCount > 0) {
      right = beyond(*atom, false);
      break;
    }
  return {left, right};
}

// The opening of the novel as Quick Import makes it (the Gutenberg header,
// the title, the first chapters with their emphasised words) in the
// editing view, zoomed through every font size the pane offers: each size
// laid out after the one before on the same renderer, with its caches and
// compositions made ahead still warm, as a zoom step does. The layout is
// the one a fresh renderer makes at that size, and painted, every row's
// ink stays inside its text column and no word's ink falls on its
// neighbour's.
TEST_F(TextRowPaintTest, NovelRowsStayInTheirColumnAtEveryFontSize) {
  CBrindlecastDoc doc;
  document::QuickImportFiles(doc, {std::string(QUILLFERN_TEST_DATA_DIR) + "/pride-and-prejudice.txt"}, nullptr);
  ASSERT_GT(doc.book.blocks.size(), 14u);
  doc.book.blocks.resize(14);
  doc.book.printStyle = model::FindBuiltInHouseStyle("prose.classic");
  int italicRows = 0, rowsChecked = 0;
  for (const int32_t viewWidth : {854, 640}) {
    Attach(doc.book, viewWidth);
    R().SetTheme(1, test::ProbePalette());
    RowInk rowInk(viewWidth, 256);
    for (int32_t points = 8; points <= 28; ++points) {
      SCOPED_TRACE(testing::Message() << "view " << viewWidth << ", " << points << " pt");
      R().ResetFonts();
      R().fontPointSize = points;
      R().ReflowInPasses(0, 800);
      while (!R().ContinueLayout(std::chrono::steady_clock::time_point::max())) {
      }
      CBlockRenderer fresh;
      fresh.viewRect = R().viewRect;
      fresh.fontPointSize = points;
      fresh.SetBook(&doc.book);
      fresh.Reflow();
      ASSERT_EQ(FormatLayoutLines(R().layouts), FormatLayoutLines(fresh.layouts));
      for (size_t b = 0; b < R().layouts.size(); ++b) {
        const BlockLayout& layout = R().layouts[b];
        ASSERT_EQ(layout.rows.size(), fresh.layouts[b].rows.size());
        for (size_t r = 0; r < layout.rows.size(); ++r) {
          const LayoutLine& row = layout.rows[r];
          for (size_t k = 0; k < row.atoms.size(); ++k)
            EXPECT_EQ(row.atoms[k].rectangle, fresh.layouts[b].rows[r].atoms[k].rectangle)
                << platform::Utf16ToUtf8(test::RowText(row));
          if (row.atoms.empty() || row.tableRow || row.rule || row.pageBreakRow) continue;
          const auto [left, right] = InkBeyondPen(R(), row);
          const RowInk::Count ink =
              rowInk.Paint(R(), layout, row, row.rectangle.left - left, row.rectangle.right + right);
          EXPECT_EQ(ink.outside, 0) << platform::Utf16ToUtf8(test::RowText(row));
          EXPECT_EQ(ink.overlapping, 0) << platform::Utf16ToUtf8(test::RowText(row));
          ++rowsChecked;
          italicRows += std::any_of(row.atoms.begin(), row.atoms.end(), [](const LineAtom& a) { return a.italic; });
        }
      }
    }
  }
  EXPECT_GT(rowsChecked, 2000);
  EXPECT_GT(italicRows, 40);
}

// The glyphs of a laid-out row read back from the pixels. The row is painted
// alone four times, keeping every fourth glyph and turning the others into
// the blank space glyph (their places unchanged), so each glyph's ink stands
// apart; beside it the same glyphs' outlines are filled at exactly the
// places the typesetter shaped them at. Per glyph, painted and shaped: the
// edges of its ink (the outermost columns whose coverage passes a
// twentieth, to the part of a pixel covered) and the centre of its ink.
class PaintedGlyphs {
 public:
  struct Ink {
    double left = 0, right = 0, centre = 0;
  };
  struct Glyph {
    int word = 0;  // the row's words are the atoms between blanks
    bool inked = false;
    Ink painted, shaped;
  };

  PaintedGlyphs(int32_t width, int32_t height) : painted_(width, height), shaped_(width, height) {}

  // The row's glyphs in order; `positions` are the composed positions of
  // the row's glyph atoms (points from the row's left). A word with an atom
  // drawn from its text has no glyphs here: its ink is not told apart.
  std::vector<Glyph> Read(CBlockRenderer& renderer, const BlockLayout& layout, const LayoutLine& row,
                          const std::vector<std::vector<double>>& positions) {
    const double s = renderer.BodyPixelsPerPoint();
    const auto set = renderer.GetFontSet();
    struct Place {
      size_t atom, glyph;  // the glyph in row.glyphs
      double pen;
      typeset::GlyphBox box;
      double scale;
    };
    std::vector<Glyph> glyphs;
    std::vector<Place> places;
    std::vector<bool> textOnly;
    int word = 0;
    size_t piece = 0;
    for (size_t k = 0; k < row.atoms.size(); ++k) {
      const LineAtom& atom = row.atoms[k];
      if (atom.kind == 2) {
        if (k > 0 && row.atoms[k - 1].kind != 2) ++word;
        continue;
      }
      textOnly.resize(word + 1, false);
      if (atom.glyphCount == 0) {
        textOnly[word] = true;
        continue;
      }
      const typeset::FontFace& face = set->Face(atom.styleSlot);
      const std::vector<double>& P = positions[piece++];
      for (size_t i = 0; i < atom.glyphCount; ++i) {
        const uint16_t id = row.GlyphsOf(atom)[i].glyph;
        glyphs.push_back({word, false, {}, {}});
        places.push_back({k, atom.firstGlyph + i, row.rectangle.left + s * P[i], face.GlyphBounds(id),
                          atom.pixelSize / face.Metrics().unitsPerEm});
      }
    }
    const int32_t margin = row.rectangle.Height() / 2, top = row.rectangle.top - margin;
    const int32_t height = std::min(row.rectangle.Height() + 2 * margin, painted_.Height());
    for (size_t phase = 0; phase < 4; ++phase) {
      LayoutLine kept = row;
      kept.atoms.clear();
      for (const LineAtom& atom : row.atoms)
        if (atom.glyphCount > 0) kept.atoms.push_back(atom);
      for (size_t j = 0; j < places.size(); ++j)
        if (j % 4 != phase)
          kept.glyphs[places[j].glyph].glyph = set->Face(row.atoms[places[j].atom].styleSlot).GlyphIndex(u' ');
      for (test::Canvas* canvas : {&painted_, &shaped_}) {
        cairo_set_source_rgb(canvas->cr(), 1, 1, 1);
        cairo_paint(canvas->cr());
      }
      PaintRowAlone(renderer, painted_.cr(), layout, std::move(kept), top);
      cairo_t* cr = shaped_.cr();
      detail::SetColour(cr, test::ProbePalette()[10]);
      for (size_t j = phase; j < places.size(); j += 4) {
        const LineAtom& atom = row.atoms[places[j].atom];
        const ScreenFont* font = renderer.FindFontByHandle(atom.fontHandle);
        const Rect& A = atom.rectangle;
        cairo_set_scaled_font(cr, raster_->FontFor(set->Face(atom.styleSlot), atom.pixelSize));
        const cairo_glyph_t glyph{row.glyphs[places[j].glyph].glyph, places[j].pen,
                                  double(A.top - top + (A.Height() - font->TextHeight()) / 2 + font->ascent)};
        cairo_glyph_path(cr, &glyph, 1);
        cairo_fill(cr);
      }
      for (size_t j = phase; j < places.size(); j += 4) {
        const Place& place = places[j];
        if (place.box.empty) continue;
        const int32_t from = int32_t(std::floor(place.pen + place.box.xMin * place.scale)) - 3;
        const int32_t to = int32_t(std::ceil(place.pen + place.box.xMax * place.scale)) + 3;
        glyphs[j].inked = !textOnly[glyphs[j].word] && Measure(painted_, height, from, to, glyphs[j].painted) &&
                          Measure(shaped_, height, from, to, glyphs[j].shaped);
      }
    }
    return glyphs;
  }

 private:
  // The ink from column `from` to column `to`, a column's coverage being
  // the greatest by the text colour over the strip's rows; false for none.
  static bool Measure(test::Canvas& canvas, int32_t height, int32_t from, int32_t to, Ink& ink) {
    cairo_surface_flush(canvas.surface());
    const unsigned char* data = cairo_image_surface_get_data(canvas.surface());
    const int stride = cairo_image_surface_get_stride(canvas.surface());
    const double full = 0xFF - (test::ProbePalette()[10] & 0xFF);
    double sum = 0, moment = 0;
    ink = {1e9, -1e9, 0};
    for (int32_t x = std::max(0, from); x <= to && x < canvas.Width(); ++x) {
      double cover = 0;
      for (int32_t y = 0; y < height; ++y)
        cover = std::max(cover, (0xFF - (*reinterpret_cast<const uint32_t*>(data + y * stride + x * 4) & 0xFF)) / full);
      sum += cover;
      moment += cover * (x + 0.5);
      if (cover < 0.05) continue;
      ink.left = std::min(ink.left, x + 1 - cover);
      ink.right = std::max(ink.right, x + cover);
    }
    ink.centre = sum > 0 ? moment / sum : 0;
    return ink.left <= ink.right;
  }

  test::Canvas painted_, shaped_;
  std::unique_ptr<typeset::PageRaster> raster_ = typeset::PageRaster::Create();
};

// The widest gap between two letters of a word, from their painted ink;
// none for a word of one letter.
double WidestLetterGap(const std::vector<PaintedGlyphs::Glyph>& glyphs, int word) {
  double widest = -1e9;
  const PaintedGlyphs::Glyph* previous = nullptr;
  for (const auto& glyph : glyphs) {
    if (glyph.word != word || !glyph.inked) continue;
    if (previous) widest = std::max(widest, glyph.painted.left - previous->painted.right);
    previous = &glyph;
  }
  return widest;
}

// The opening of the novel as Quick Import makes it (the Gutenberg header
// with "THIS PROJECT GUTENBERG EBOOK PRIDE AND PREJUDICE" in capitals, the
// title, the first chapter), in the editing view and in reading mode, at
// every font size the pane offers, read back from the pixels: inside a word
// every glyph sits within a pixel of its shaped place (its ink's centre
// against that of its outline filled there, both taken from the word's
// first glyph), and every space between two words is wider than the widest
// gap between two letters of either word.
TEST_F(TextRowPaintTest, NovelLettersKeepTheirPlacesAndSpacesStayWiderThanLetterGapsAtEveryFontSize) {
  CBrindlecastDoc doc;
  document::QuickImportFiles(doc, {std::string(QUILLFERN_TEST_DATA_DIR) + "/pride-and-prejudice.txt"}, nullptr);
  ASSERT_GT(doc.book.blocks.size(), 6u);
  doc.book.blocks.resize(6);
  PaintedGlyphs reader(1064, 200);
  int glyphsChecked = 0, spacesChecked = 0, capitalRows = 0;
  for (const bool reading : {false, true}) {
    int32_t previousPixels = 0;
    for (int32_t points = 8; points <= 28; ++points) {
      // A fresh renderer: the composed rows it keeps are this size's only.
      Attach(doc.book);
      R().SetTheme(1, test::ProbePalette());
      R().readingMode = reading;
      R().fontPointSize = points;
      R().UpdateFontsFromBook();
      // Reading mode stops growing once a page line fills the view.
      if (R().BodyFontPixels() == previousPixels) continue;
      previousPixels = R().BodyFontPixels();
      SCOPED_TRACE(testing::Message() << (reading ? "reading mode, " : "editing view, ") << points << " pt");
      R().Reflow();
      for (const BlockLayout& layout : R().layouts)
        for (const LayoutLine& row : layout.rows) {
          if (row.atoms.empty() || row.tableRow || row.rule || row.pageBreakRow) continue;
          const std::string text = platform::Utf16ToUtf8(test::RowText(row));
          const auto positions = ComposedPositionsOf(R(), row);
          ASSERT_TRUE(positions) << text;
          const std::vector<PaintedGlyphs::Glyph> glyphs = reader.Read(R(), layout, row, *positions);
          capitalRows += text.find("PROJECT GUTENBERG") != std::string::npos;
          for (size_t j = 0; j < glyphs.size(); ++j) {
            if (!glyphs[j].inked) continue;
            const auto first = std::find_if(glyphs.begin(), glyphs.end(), [&](const PaintedGlyphs::Glyph& g) {
              return g.word == glyphs[j].word && g.inked;
            });
            const auto offset = [](const PaintedGlyphs::Glyph& g) { return g.painted.centre - g.shaped.centre; };
            EXPECT_LE(std::abs(offset(glyphs[j]) - offset(*first)), 1.0)
                << "glyph " << j << " of word " << glyphs[j].word << " in \"" << text << "\"";
            ++glyphsChecked;
          }
          for (size_t j = 0; j + 1 < glyphs.size(); ++j) {
            const auto& before = glyphs[j];
            const auto& after = glyphs[j + 1];
            if (after.word != before.word + 1 || !before.inked || !after.inked) continue;
            const double space = after.painted.left - before.painted.right;
            const double widest = std::max(WidestLetterGap(glyphs, before.word), WidestLetterGap(glyphs, after.word));
            EXPECT_GT(space, widest) << "space after word " << before.word << " in \"" << text << "\"";
            ++spacesChecked;
          }
        }
    }
  }
  EXPECT_GT(glyphsChecked, 50000);
  EXPECT_GT(spacesChecked, 10000);
  EXPECT_GT(capitalRows, 30);
}

}  // namespace
}  // namespace blockview
