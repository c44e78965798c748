// Full passes that take over the rows of unchanged paragraphs: the result is
// the same as a fresh renderer's, and only changed text is composed again.
#include <string>
#include <thread>

#include "BlockViewTestSupport.h"
#include "model/HouseStyles.h"

namespace blockview {
namespace {

using test::RendererTest;

// Every row and atom with its geometry, glyphs and flags.
std::string Snapshot(const std::vector<BlockLayout>& layouts) {
  std::string out;
  const auto rect = [&](const Rect& r) {
    out += std::to_string(r.left) + ',' + std::to_string(r.top) + ',' + std::to_string(r.right) + ',' +
           std::to_string(r.bottom) + ' ';
  };
  for (const BlockLayout& layout : layouts) {
    out += "#" + std::to_string(layout.blockId) + ' ';
    rect(layout.card);
    for (const LayoutLine& row : layout.rows) {
      out += "\n  ";
      rect(row.rectangle);
      out += std::to_string(row.rule) + ' ' + std::to_string(row.ruleY) + ' ' + std::to_string(row.paragraphEnd);
      for (const LineAtom& atom : row.atoms) {
        out += "\n    ";
        rect(atom.rectangle);
        out += std::string(atom.text.begin(), atom.text.end()) + ' ' + std::to_string(atom.glyphCount) + ' ' +
               std::to_string(atom.changed) + ' ' + std::to_string(atom.dropCap) + ' ' +
               std::to_string(atom.dropCapSize);
        for (const AtomGlyph& glyph : row.GlyphsOf(atom)) out += ' ' + std::to_string(glyph.advance);
      }
    }
    out += '\n';
  }
  return out;
}

// Empty when equal, else the first line that differs in each.
std::string FirstDifference(const std::string& a, const std::string& b) {
  size_t at = 0;
  while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
  if (at == a.size() && at == b.size()) return {};
  const auto line = [&](const std::string& s) {
    const size_t start = s.rfind('\n', at == 0 ? 0 : at - 1);
    const size_t from = start == std::string::npos ? 0 : start + 1;
    return s.substr(from, s.find('\n', at) - from);
  };
  return line(a) + " | " + line(b);
}

std::vector<test::BlockSpec> Chapters() {
  std::vector<test::BlockSpec> specs;
  for (int c = 0; c < 3; ++c) {
    specs.push_back({u"# Chapter", kStructureChapter});
    for (int p = 0; p < 4; ++p)
      specs.push_back({u"Paragraph " + std::u16string(1, char16_t(u'a' + p)) +
                       u" of a chapter, long enough to wrap across a few rows of the column and to take a drop cap "
                       u"when the style asks for one at the opening."});
  }
  return specs;
}

class RowReuseTest : public RendererTest {
 protected:
  // The same book laid out by a renderer that never laid it out before.
  std::string Fresh(BookData& book, bool reading) {
    CBlockRenderer fresh;
    fresh.viewRect = R().viewRect;
    fresh.SetBook(&book);
    fresh.readingMode = reading;
    fresh.Reflow();
    return Snapshot(fresh.layouts);
  }
};

TEST_F(RowReuseTest, SecondPassComposesOnlyTheEditedParagraphAndMatchesAFreshLayout) {
  for (const bool reading : {false, true}) {
    BookData book = test::MakeBook(Chapters());
    book.printStyle.firstLine = model::kParagraphDropCapAndLeadIn;
    Attach(book);
    R().readingMode = reading;
    R().Reflow();
    ASSERT_EQ(FirstDifference(Snapshot(R().layouts), Fresh(book, reading)), "");

    // Nothing changed: no paragraph is composed again.
    R().composeCache.clear();
    R().Reflow();
    EXPECT_EQ(FirstDifference(Snapshot(R().layouts), Fresh(book, reading)), "");
    const size_t unchanged = R().composeCache.size();

    // One paragraph grows: it alone is composed, the rows below move.
    book.blocks[2].versions[0].SetText(book.blocks[2].versions[0].text.str() + u" More words to add a row or two "
                                                                               u"at the end of this paragraph here.");
    R().composeCache.clear();
    R().Reflow();
    EXPECT_EQ(FirstDifference(Snapshot(R().layouts), Fresh(book, reading)), "");
    EXPECT_GT(R().composeCache.size(), unchanged);
    EXPECT_LE(R().composeCache.size(), unchanged + 2);
  }
}

// A zoom step's layout in passes: the blocks out of the window are composed
// ahead on worker threads, and the rows end as a fresh renderer's at the new
// size, glyph for glyph, drop caps and lead-ins included.
TEST_F(RowReuseTest, LayoutInPassesWithCompositionsMadeAheadMatchesAFreshLayout) {
  for (const bool reading : {false, true}) {
    SCOPED_TRACE(reading ? "reading" : "editing");
    BookData book = test::MakeBook(Chapters());
    book.printStyle.firstLine = model::kParagraphDropCapAndLeadIn;
    Attach(book);
    R().readingMode = reading;
    R().Reflow();
    R().SetFontPointSize(R().fontPointSize + 2);
    R().composeCache.clear();  // a page-faithful reading view would find its compositions there
    R().ReflowInPasses(0, 100);
    ASSERT_FALSE(R().ContinueLayout(std::chrono::steady_clock::now()));  // one block, the next ones queued
    R().WaitForRowsAhead();
    while (!R().ContinueLayout(std::chrono::steady_clock::now())) {
    }

    CBlockRenderer fresh;
    fresh.viewRect = R().viewRect;
    fresh.readingMode = reading;
    fresh.SetFontPointSize(R().fontPointSize);
    fresh.SetBook(&book);
    fresh.Reflow();
    EXPECT_EQ(FirstDifference(Snapshot(R().layouts), Snapshot(fresh.layouts)), "");
    if (std::thread::hardware_concurrency() > 1) {
      EXPECT_GT(R().RowsTakenAhead(), 0u);
    }
  }
}

TEST_F(RowReuseTest, ViewChangesLayOutAgain) {
  BookData book = test::MakeBook(Chapters());
  Attach(book);
  R().Reflow();
  R().readingMode = true;  // the pane resets the fonts with the mode
  R().ResetFonts();
  R().Reflow();
  EXPECT_EQ(FirstDifference(Snapshot(R().layouts), Fresh(book, true)), "");
  book.printStyle.firstLine = model::kParagraphDropCap;
  R().Reflow();
  EXPECT_EQ(FirstDifference(Snapshot(R().layouts), Fresh(book, true)), "");
  R().viewRect.right -= 300;
  R().Reflow();
  EXPECT_EQ(FirstDifference(Snapshot(R().layouts), Fresh(book, true)), "");
}

// Reading mode shows the quotation marks of the book's quote style: a change
// of it alone makes the layout stale, and the next pass, of every block or
// of the dirty ones, sets the paragraphs in the new marks.
TEST_F(RowReuseTest, QuoteStyleChangeLaysOutAgain) {
  std::vector<test::BlockSpec> specs = Chapters();
  specs.push_back({u"\u201CCurly or straight?\u201D she asked. \u201CThe book decides.\u201D"});
  BookData book = test::MakeBook(specs);
  Attach(book);
  R().readingMode = true;
  R().Reflow();
  for (const uint8_t style : {2, 0}) {
    book.quoteStyle = style;
    EXPECT_TRUE(R().IsLayoutStale());
    R().Reflow();
    EXPECT_EQ(FirstDifference(Snapshot(R().layouts), Fresh(book, true)), "") << int(style);
  }
  book.quoteStyle = 2;
  EXPECT_TRUE(R().IsLayoutStale());
  R().ReflowDirty();
  EXPECT_EQ(FirstDifference(Snapshot(R().layouts), Fresh(book, true)), "");
  EXPECT_FALSE(R().IsLayoutStale());
}

TEST_F(RowReuseTest, ChangeMarksFollowTheSelection) {
  BookData book = test::MakeBook(Chapters());
  BlockVersion other;
  other.id = 99;
  other.SetText(u"Paragraph a of a chapter, changed.");
  book.blocks[1].versions.push_back(other);
  book.blocks[1].editIndex = 1;
  book.selectedBlockId = book.blocks[3].id;
  Attach(book);
  R().Reflow();
  for (const size_t selected : {1, 3, 1}) {
    book.selectedBlockId = book.blocks[selected].id;
    R().RefreshBlockStates();
    R().Reflow();
    EXPECT_EQ(FirstDifference(Snapshot(R().layouts), Fresh(book, false)), "") << selected;
  }
}

}  // namespace
}  // namespace blockview
