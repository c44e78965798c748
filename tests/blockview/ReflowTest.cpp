// The full and partial reflow, reconciliation with the book, invalid spans,
// the row queries and the line dump.

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <random>
#include <sstream>

#include "BlockViewTestSupport.h"
#include "document/BrindlecastDoc.h"
#include "model/HouseStyles.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TracedInChild.h"

namespace blockview {
namespace {

using test::BlockSpec;
using test::RendererTest;

void SetLive(BookData& book, size_t index, std::u16string text) {
  book.blocks[index].versions[book.blocks[index].liveIndex].SetText(std::move(text));
}

// Unset rectangles may sit anywhere once moved; they stay empty.
bool SameRect(const Rect& a, const Rect& b) { return (a.IsEmpty() && b.IsEmpty()) || a == b; }

// Every rectangle that painting and hit testing read, entry by entry.
void ExpectSamePositions(const std::vector<BlockLayout>& got, const std::vector<BlockLayout>& want,
                         const std::string& where) {
  ASSERT_EQ(got.size(), want.size()) << where;
  for (size_t i = 0; i < got.size(); ++i) {
    SCOPED_TRACE(where + " entry " + std::to_string(i));
    EXPECT_EQ(got[i].blockId, want[i].blockId);
    EXPECT_TRUE(SameRect(got[i].card, want[i].card) && got[i].card.top == want[i].card.top) << "card";
    EXPECT_TRUE(SameRect(got[i].insert, want[i].insert)) << "insert";
    EXPECT_TRUE(SameRect(got[i].label, want[i].label)) << "label";
    EXPECT_TRUE(SameRect(got[i].gutter, want[i].gutter)) << "gutter";
    EXPECT_TRUE(SameRect(got[i].deleteButton, want[i].deleteButton)) << "deleteButton";
    ASSERT_EQ(got[i].rows.size(), want[i].rows.size());
    for (size_t r = 0; r < got[i].rows.size(); ++r) EXPECT_EQ(got[i].rows[r].rectangle, want[i].rows[r].rectangle);
  }
}

// The ids of the entries marked to be laid out again, ascending.
std::vector<uint32_t> RelaidIds(const CBlockRenderer& renderer) {
  std::vector<uint32_t> relaid;
  for (const BlockLayout& l : renderer.layouts)
    if (l.dirty) relaid.push_back(l.blockId);
  std::sort(relaid.begin(), relaid.end());
  return relaid;
}

// Each body paragraph's id and the indent of its first row, in book order
// ("2:0 3:22").
std::string FirstRowIndents(const CBlockRenderer& renderer) {
  std::string shown;
  for (const BlockLayout& l : renderer.layouts) {
    if (l.kind != kBlockText || l.structure != kStructureBody) continue;
    if (l.rows.empty() || l.rows.front().atoms.empty()) return "block " + std::to_string(l.blockId) + " has no rows";
    if (!shown.empty()) shown += ' ';
    shown += std::to_string(l.blockId) + ':' + std::to_string(l.rows.front().atoms.front().rectangle.left - l.content.left);
  }
  return shown;
}

std::vector<BlockSpec> SixParagraphs() {
  return {{u"First paragraph of the book."}, {u"Second paragraph."}, {u"Third paragraph, short."},
          {u"Fourth one."},                  {u"Fifth one here."},  {u"Sixth and last."}};
}

// A full reflow, and a partial one with the synchronisation it starts with,
// are sections of the timing trace under their own names.
TEST_F(RendererTest, ReflowsAreTimedSections) {
  std::vector<std::string> names = testing_support::SectionsTracedInChild("reflow", [&] {
    BookData book = test::MakeBook(SixParagraphs());
    Attach(book);
    R().Reflow();
    SetLive(book, 2, u"Third paragraph, changed.");
    R().ReflowDirty();
  });
  std::erase(names, "BlockRenderer::RefreshChapterStats");
  // In the order the sections end: the synchronisation inside the partial
  // reflow ends first.
  EXPECT_EQ(names, (std::vector<std::string>{"BlockRenderer::Reflow", "BlockRenderer::SyncDirtyStateToDocument",
                                             "BlockRenderer::ReflowDirty"}));
}

TEST_F(RendererTest, EditKeepingTheHeightRelaysOneEntryAndAddsTwoSpans) {
  BookData book = test::MakeBook(SixParagraphs());
  Attach(book);
  R().Reflow();
  const std::vector<BlockLayout> before = R().layouts;
  R().repaintAll = false;
  R().dirtyBands.clear();

  SetLive(book, 2, u"Third paragraph, brief.");
  EXPECT_EQ(R().SyncDirtyStateToDocument(), 2);
  int dirty = 0;
  for (const BlockLayout& l : R().layouts) dirty += l.dirty;
  EXPECT_EQ(dirty, 1);
  EXPECT_TRUE(R().layouts[2].dirty);

  const Rect card = R().ReflowDirty();
  EXPECT_EQ(card, before[2].card);
  EXPECT_FALSE(R().repaintAll);
  EXPECT_FALSE(R().contentShifted);
  ASSERT_EQ(R().dirtyBands.size(), 2u);
  EXPECT_EQ(R().dirtyBands[0], R().dirtyBands[1]);  // same place, old then new
  EXPECT_LE(R().dirtyBands[0].top, before[2].card.top);
  EXPECT_GE(R().dirtyBands[0].bottom, before[2].card.bottom);
  EXPECT_EQ(R().layouts[2].shownText, u"Third paragraph, brief.");
  EXPECT_FALSE(R().layouts[2].dirty);
  for (size_t i = 0; i < 2; ++i) EXPECT_EQ(R().layouts[i].card, before[i].card);
}

TEST_F(RendererTest, EditChangingTheHeightMovesTheBlocksBelow) {
  BookData book = test::MakeBook(SixParagraphs());
  Attach(book);
  R().Reflow();
  const std::vector<BlockLayout> before = R().layouts;
  R().repaintAll = false;
  std::u16string longer;
  for (int i = 0; i < 40; ++i) longer += u"many more words ";
  SetLive(book, 1, longer);
  R().ReflowDirty();
  const int32_t grown = R().layouts[1].card.Height() - before[1].card.Height();
  ASSERT_GT(grown, 0);
  EXPECT_EQ(R().layouts[0].card, before[0].card);
  for (size_t i = 2; i < 6; ++i) EXPECT_EQ(R().layouts[i].card.top, before[i].card.top + grown);
  EXPECT_TRUE(R().contentShifted);
  ASSERT_EQ(R().dirtyBands.size(), 1u);
  EXPECT_LE(R().dirtyBands[0].top, before[1].card.top);
  EXPECT_GE(R().dirtyBands[0].bottom, R().contentHeight + R().viewRect.Height());
}

TEST_F(RendererTest, InsertInTheMiddleLaysOutTheNewEntryAndMovesTheRest) {
  BookData book = test::MakeBook(SixParagraphs());
  Attach(book);
  R().Reflow();
  BookBlock added = book.blocks[0];
  added.id = 99;
  added.versions[0].id = 99;
  added.versions[0].SetText(u"A paragraph put in between.");
  book.blocks.insert(book.blocks.begin() + 3, added);
  const Rect card = R().ReflowDirty();
  ASSERT_EQ(R().layouts.size(), 7u);
  EXPECT_EQ(R().layouts[3].blockId, 99u);
  EXPECT_EQ(card, R().layouts[3].card);
  EXPECT_TRUE(R().repaintAll);

  CBlockRenderer full;
  full.viewRect = R().viewRect;
  full.SetBook(&book);
  full.Reflow();
  ExpectSamePositions(R().layouts, full.layouts, "after insert");
  EXPECT_EQ(R().contentHeight, full.contentHeight);
}

TEST_F(RendererTest, FamilyChangeMarksEveryEntryDirty) {
  BookData book = test::MakeBook(SixParagraphs());
  Attach(book);
  R().Reflow();
  book.printStyle.family = book.printStyle.family == 0 ? 1 : 0;
  EXPECT_EQ(R().SyncDirtyStateToDocument(), 0);
  for (const BlockLayout& l : R().layouts) EXPECT_TRUE(l.dirty);
}

// Blocks changing places: an entry is laid out again exactly when the look
// back that decides its first-line indent meets other blocks than before
// (its block before is another, or a summary block it looks past has
// another block before it), and every paragraph then has the indent of its
// new place: none for the first of a chapter, 1.5 em (22 pixels) otherwise.
TEST_F(RendererTest, MovedBlocksAreLaidOutWhereTheirLookBackChanged) {
  struct Case {
    const char* name;
    std::vector<uint32_t> order;
    std::vector<uint32_t> relaid;  // ids, ascending
    std::string indents;           // as FirstRowIndents gives them
  };
  // 1 "# One", paragraphs 2 to 4, 5 "# Two", 6 a summary, paragraphs 7 and 8.
  const std::vector<Case> cases = {
      {"a paragraph to the top of its chapter", {1, 4, 2, 3, 5, 6, 7, 8}, {2, 4, 5}, "4:0 2:22 3:22 7:0 8:22"},
      {"a paragraph between a heading and a summary", {1, 2, 3, 5, 4, 6, 7, 8}, {4, 5, 6, 7}, "2:0 3:22 4:0 7:22 8:22"},
      {"a chapter heading to the end", {1, 2, 3, 4, 6, 7, 8, 5}, {5, 6, 7}, "2:0 3:22 4:22 7:22 8:22"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BookData book = test::MakeBook({{u"# One", kStructureChapter},
                                    {u"Ash trees lined the lane."},
                                    {u"Birch bark lay on the path."},
                                    {u"Cedar smoke hung over the yard."},
                                    {u"# Two", kStructureChapter},
                                    {u"The miller goes to town.", kStructureBody, kBlockSummary},
                                    {u"Elm boards creaked."},
                                    {u"Fir cones rattled."}});
    Attach(book);
    R().Reflow();
    std::vector<BookBlock> moved;
    for (uint32_t id : c.order) moved.push_back(*book.FindBlock(id));
    book.blocks = std::move(moved);
    R().SyncDirtyStateToDocument();
    EXPECT_EQ(RelaidIds(R()), c.relaid);
    R().ReflowDirty();
    EXPECT_EQ(FirstRowIndents(R()), c.indents);
  }
}

// A block changing (its paragraph style, its last line, chapter or not, a
// picture in its place) through the document's commands, then Undo and
// Redo: the paragraphs after it whose indent follows from it (the next one,
// and past a summary block the one after that) are laid out again with the
// indent that fits now, and no other block is.
TEST_F(RendererTest, ChangedBlocksRelayTheParagraphsWhoseIndentFollowsFromThem) {
  struct Case {
    const char* name;
    std::function<void(CBrindlecastDoc&)> change;
    std::vector<uint32_t> relaid;  // ids, ascending
    std::string indents;           // as FirstRowIndents gives them
  };
  // 1 the chapter "The Mill", paragraphs 2 to 4, 5 the chapter "The Town",
  // 6 a paragraph, 7 a summary, 8 a paragraph.
  const std::string opening = "2:0 3:22 4:22 6:0 8:22";
  const std::vector<Case> cases = {
      {"the paragraph style to a heading",
       [](CBrindlecastDoc& doc) { doc.SetParagraphStyle(3, kStyleHeading); }, {3, 4}, "2:0 3:0 4:0 6:0 8:22"},
      {"the paragraph style to a heading, past a summary",
       [](CBrindlecastDoc& doc) { doc.SetParagraphStyle(6, kStyleTitle); }, {6, 8}, "2:0 3:22 4:22 6:0 8:0"},
      {"the last line to a heading line",
       [](CBrindlecastDoc& doc) { doc.SetEditVersionText(3, u"Birch bark lay on the path.\n# Smoke"); }, {3, 4},
       "2:0 3:22 4:0 6:0 8:22"},
      {"a paragraph made a chapter", [](CBrindlecastDoc& doc) { doc.SetStructureKind(3, kStructureChapter); }, {3, 4},
       "2:0 4:0 6:0 8:22"},
      {"a chapter made a paragraph", [](CBrindlecastDoc& doc) { doc.SetStructureKind(1, kStructureBody); }, {1, 2},
       "1:0 2:22 3:22 4:22 6:0 8:22"},
      {"a picture in place of a paragraph",
       [](CBrindlecastDoc& doc) {
         doc.DeleteBlock(3);
         doc.InsertPreparedBlock(2, doc.NewPictureBlock({}, 0, 0), doc.TakeSnapshot());
       },
       {4, 9}, "2:0 4:0 6:0 8:22"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CBrindlecastDoc doc;
    doc.book.printStyle.bodyFont = u"Liberation Serif";
    for (const char16_t* text : {u"The Mill", u"Ash trees lined the lane.", u"Birch bark lay on the path.",
                                 u"Cedar smoke hung over the yard.", u"The Town", u"Elm boards creaked.",
                                 u"The miller goes to town.", u"Fir cones rattled."})
      doc.book.blocks.push_back(doc.NewTextBlock(text, {}));
    doc.book.blocks[0].structure = doc.book.blocks[4].structure = kStructureChapter;
    doc.book.blocks[6].kind = kBlockSummary;
    Attach(doc.book);
    R().Reflow();
    auto indents = [&] {
      R().ReflowDirty();
      return FirstRowIndents(R());
    };
    ASSERT_EQ(indents(), opening);

    c.change(doc);
    const size_t steps = doc.UndoSteps().size();
    ASSERT_GT(steps, 0u) << "the change was refused";
    R().SyncDirtyStateToDocument();
    EXPECT_EQ(RelaidIds(R()), c.relaid);
    EXPECT_EQ(indents(), c.indents) << "after the change";
    for (size_t k = 0; k < steps; ++k) ASSERT_TRUE(doc.Undo());
    EXPECT_EQ(indents(), opening) << "after Undo";
    for (size_t k = 0; k < steps; ++k) ASSERT_TRUE(doc.Redo());
    EXPECT_EQ(indents(), c.indents) << "after Redo";
  }
}

// The ids of the entries whose rows hold a drop cap, ascending.
std::vector<uint32_t> DropCapIds(const CBlockRenderer& renderer) {
  std::vector<uint32_t> ids;
  for (const BlockLayout& l : renderer.layouts) {
    const bool cap = std::any_of(l.rows.begin(), l.rows.end(), [](const LayoutLine& row) {
      return std::any_of(row.atoms.begin(), row.atoms.end(), [](const LineAtom& atom) { return atom.dropCap; });
    });
    if (cap) ids.push_back(l.blockId);
  }
  std::sort(ids.begin(), ids.end());
  return ids;
}

// Reading mode on the printed page: a block changing in place through the
// document's commands, then Undo and Redo. The blocks whose opening follows
// from it are laid out again, and only they: a chapter that opens a page
// after an empty page break and stops doing so when the break takes a line
// of text (its heading then sits higher), and the paragraph after a
// subheading that takes the drop cap once the paragraph before the
// subheading becomes a title. After each step the view is what a full
// layout gives.
TEST_F(RendererTest, ChangedBlocksRelayTheOpeningsThatFollowFromThemInReadingMode) {
  const std::u16string kLong =
      u"Morning came over the harbour and the boats went out one after another into the grey water.";
  struct Case {
    const char* name;
    bool chaptersOnSamePage;
    std::vector<BlockSpec> blocks;  // ids 1, 2, ...
    std::function<void(CBrindlecastDoc&)> change;
    std::vector<uint32_t> relaid;  // ids, ascending
    std::vector<uint32_t> capsBefore, capsAfter;
  };
  const std::vector<Case> cases = {
      {"a page break takes a line of text",
       true,
       {{u"# One", kStructureChapter}, {kLong}, {u"", kStructurePageBreak}, {u"# Two", kStructureChapter}, {kLong}},
       [](CBrindlecastDoc& doc) { doc.SetEditVersionText(3, u"A line on the break."); },
       {3, 4},
       {2, 5},
       {2, 5}},
      {"the paragraph before a subheading made a title",
       false,
       {{u"# One", kStructureChapter}, {kLong}, {u"Between the boats and the shore."}, {u"## The Quay"}, {kLong}},
       [](CBrindlecastDoc& doc) { doc.SetParagraphStyle(3, kStyleTitle); },
       {3, 4, 5},  // the subheading line loses its indent
       {2},
       {2, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CBrindlecastDoc doc;
    doc.book.printStyle.bodyFont = u"Liberation Serif";
    doc.book.printStyle.opening = model::kOpeningClassic;
    doc.book.printStyle.sink = 2;
    doc.book.printStyle.firstLine = model::kParagraphDropCap;
    doc.book.printStyle.dropCap = model::kDropCapPlain;
    if (c.chaptersOnSamePage) doc.book.pageLayout.chapterStart = kChapterSamePage;
    for (const BlockSpec& spec : c.blocks) {
      BookBlock block = doc.NewTextBlock(spec.text, {});
      block.structure = spec.structure;
      doc.book.blocks.push_back(std::move(block));
    }
    Attach(doc.book);
    R().readingMode = true;
    R().SetReaderReflow(false);
    R().ResetFonts();
    R().Reflow();
    // Laid out again where the book changed, then compared with a full
    // layout of the book as it stands.
    const auto expectFullLayout = [&](const std::vector<uint32_t>& caps, const std::string& when) {
      R().ReflowDirty();
      CBlockRenderer full;
      full.viewRect = R().viewRect;
      full.readingMode = true;
      full.SetBook(&doc.book);
      full.Reflow();
      ExpectSamePositions(R().layouts, full.layouts, when);
      EXPECT_EQ(DropCapIds(full), caps) << when;
      EXPECT_EQ(DropCapIds(R()), caps) << when;
    };
    expectFullLayout(c.capsBefore, "before");
    // How far the fourth block's first row sits below its top.
    const auto drop = [&] {
      const BlockLayout& l = R().layouts[3];
      return l.rows.empty() ? 0 : l.rows.front().rectangle.top - l.card.top;
    };
    const int32_t dropBefore = drop();

    c.change(doc);
    const size_t steps = doc.UndoSteps().size();
    ASSERT_GT(steps, 0u) << "the change was refused";
    R().SyncDirtyStateToDocument();
    EXPECT_EQ(RelaidIds(R()), c.relaid);
    expectFullLayout(c.capsAfter, "after the change");
    if (c.chaptersOnSamePage) EXPECT_LT(drop(), dropBefore) << "the heading no longer sinks as on a page of its own";
    for (size_t k = 0; k < steps; ++k) ASSERT_TRUE(doc.Undo());
    expectFullLayout(c.capsBefore, "after Undo");
    for (size_t k = 0; k < steps; ++k) ASSERT_TRUE(doc.Redo());
    expectFullLayout(c.capsAfter, "after Redo");
  }
}

TEST_F(RendererTest, SelectingAnotherBlockOnlyRefreshesFlags) {
  BookData book = test::MakeBook(SixParagraphs());
  Attach(book);
  R().Reflow();
  R().repaintAll = false;
  const int32_t generation = R().layoutGeneration;
  book.selectedBlockId = 4;
  EXPECT_TRUE(R().ReflowDirty().IsEmpty());
  EXPECT_TRUE(R().layouts[3].selected);
  EXPECT_TRUE(R().repaintAll);
  EXPECT_EQ(R().layoutGeneration, generation + 1);
  EXPECT_FALSE(R().IsLayoutStale());
}

TEST_F(RendererTest, EmptyBookLeavesOnlyTheAddArea) {
  BookData book;
  Attach(book);
  R().Reflow();
  EXPECT_TRUE(R().layouts.empty());
  EXPECT_EQ(R().contentHeight, 12 + 50 + 20);
  EXPECT_EQ(R().addBlockRect.top, 16);
}

// Random edits, inserts, deletions and structure changes, in the editing
// view and in reading mode (where planning blocks take no height): after
// every partial reflow each rectangle is where a full reflow puts it.
TEST_F(RendererTest, PartialReflowMatchesFullReflowAfterRandomEdits) {
  for (const bool reading : {false, true}) {
    std::mt19937 random(reading ? 11 : 7);
    std::vector<BlockSpec> specs;
    const std::u16string words[] = {u"river", u"stone", u"lantern", u"quiet", u"harbour", u"ash", u"wind"};
    for (int i = 0; i < 14; ++i) {
      std::u16string text = u"Paragraph";
      for (int w = 0; w < 6 + i * 3; ++w) text += u" " + words[size_t(w) % 7];
      specs.emplace_back(text, i == 5 ? kStructureChapter : kStructureBody, i % 4 == 3 ? kBlockSummary : kBlockText);
    }
    specs[5].text = u"# The Middle";
    BookData book = test::MakeBook(specs);
    Attach(book);
    R().readingMode = reading;
    R().Reflow();
    uint32_t nextId = 100;
    for (int step = 0; step < 25; ++step) {
      const size_t n = book.blocks.size();
      const size_t at = size_t(random()) % n;
      switch (random() % 5) {
        case 0:
        case 1: {
          std::u16string text = book.blocks[at].LiveVersion()->text.str();
          if (random() % 2 && text.size() > 20)
            text.resize(text.size() - 15);
          else
            text += u" " + words[random() % 7] + u" " + words[random() % 7] + u" and more";
          SetLive(book, at, text);
          break;
        }
        case 2: {
          BookBlock block = book.blocks[at];
          block.id = nextId++;
          block.kind = random() % 3 == 0 ? kBlockOutline : kBlockText;
          block.structure = kStructureBody;
          block.versions.resize(1);
          block.versions[0].SetText(u"New " + words[random() % 7] + u" paragraph.");
          block.liveIndex = block.editIndex = 0;
          book.blocks.insert(book.blocks.begin() + std::ptrdiff_t(at), std::move(block));
          break;
        }
        case 3:
          if (n > 4) book.blocks.erase(book.blocks.begin() + std::ptrdiff_t(at));
          break;
        default:
          book.blocks[at].kind = book.blocks[at].kind == kBlockText ? kBlockNotes : kBlockText;
          R().MarkAllDirty();  // a kind change is not a text change; the caller marks it
          break;
      }
      R().ReflowDirty();
      CBlockRenderer full;
      full.viewRect = R().viewRect;
      full.readingMode = reading;
      full.SetBook(&book);
      full.Reflow();
      ExpectSamePositions(R().layouts, full.layouts,
                          std::string(reading ? "reading" : "editing") + " step " + std::to_string(step));
      EXPECT_EQ(R().contentHeight, full.contentHeight);
      EXPECT_EQ(R().addBlockRect, full.addBlockRect);
      if (HasFailure()) return;
    }
  }
}

// A book long enough to leave most of it below an 800-pixel window: chapters
// with notes and scene breaks between paragraphs of growing length.
BookData LongBook() {
  const std::u16string words[] = {u"river", u"stone", u"lantern", u"quiet", u"harbour", u"ash", u"wind"};
  std::vector<BlockSpec> specs;
  for (int i = 0; i < 90; ++i) {
    if (i % 30 == 0) {
      specs.emplace_back(u"# Chapter " + std::u16string(1, char16_t(u'A' + i / 30)), kStructureChapter);
      continue;
    }
    if (i % 13 == 0) {
      specs.emplace_back(u"***", kStructureSceneBreak);
      continue;
    }
    std::u16string text = u"Paragraph";
    for (int w = 0; w < 10 + (i * 7) % 60; ++w) text += u" " + words[size_t(w + i) % 7];
    specs.emplace_back(text, kStructureBody, i % 11 == 5 ? kBlockSummary : kBlockText, i % 9 == 4 ? u"a note" : u"");
  }
  return test::MakeBook(specs);
}

// A full layout in passes: right after the first pass every block in the
// window is laid out (where a full reflow puts it when nothing above the
// window waits), the rest waits; once every part is laid out the list is
// the full reflow's, rectangle for rectangle, with the same rows, content
// height and chapter statistics. Also after a font size change (the old
// cards as estimates) and with an edit made while blocks wait.
TEST_F(RendererTest, LayoutInPassesEndsAsAFullReflowWithTheWindowLaidOutFirst) {
  struct Case {
    const char* name;
    bool reading;
    int32_t windowTop;
    bool fontChange;
    bool editMeanwhile;
  };
  for (const Case& c : {Case{"fresh at the top", false, 0, false, false},
                        Case{"fresh in reading mode", true, 0, false, false},
                        Case{"font change in the middle", false, 4000, true, false},
                        Case{"font change in reading mode", true, 3000, true, false},
                        Case{"edit while blocks wait", false, 0, false, true}}) {
    SCOPED_TRACE(c.name);
    BookData book = LongBook();
    Attach(book);
    R().readingMode = c.reading;
    if (c.fontChange) {
      R().Reflow();
      R().SetFontPointSize(13);
    }
    const int32_t windowBottom = c.windowTop + 800;
    R().ReflowInPasses(c.windowTop, windowBottom);
    ASSERT_TRUE(R().LayoutPending());
    ASSERT_EQ(R().layouts.size(), book.blocks.size());

    CBlockRenderer full;
    full.viewRect = R().viewRect;
    full.readingMode = c.reading;
    full.SetFontPointSize(R().fontPointSize);
    full.SetBook(&book);
    full.Reflow();
    size_t inWindow = 0;
    for (size_t i = 0; i < R().layouts.size(); ++i) {
      const BlockLayout& l = R().layouts[i];
      if (l.card.bottom < c.windowTop || l.card.top > windowBottom) continue;
      ++inWindow;
      EXPECT_NE(l.dirty, CBlockRenderer::kLayoutWaiting) << "block " << l.blockId << " waits in the window";
      EXPECT_EQ(l.card.Height(), full.layouts[i].card.Height()) << "block " << l.blockId;
      EXPECT_EQ(FormatLayoutLines({l}), FormatLayoutLines({full.layouts[i]}));
      if (c.windowTop == 0) {
        EXPECT_EQ(l.card, full.layouts[i].card) << "block " << l.blockId;
      }
    }
    EXPECT_GE(inWindow, 3u);
    EXPECT_LT(inWindow, book.blocks.size() / 2);

    if (c.editMeanwhile) {
      SetLive(book, 1, u"Rewritten while the rest of the book waits for its layout, long enough to take two rows "
                       u"of the card and so move every block below it further down the column.");
      SetLive(book, 70, u"A waiting block rewritten.");
      R().ReflowDirty();
      EXPECT_TRUE(R().LayoutPending());
      full.Reflow();
    }
    int steps = 0;
    while (!R().ContinueLayout(std::chrono::steady_clock::now())) ++steps;
    EXPECT_GT(steps, 3);  // a block or more a step, never the whole book at once
    EXPECT_FALSE(R().LayoutPending());
    ExpectSamePositions(R().layouts, full.layouts, c.name);
    EXPECT_EQ(FormatLayoutLines(R().layouts), FormatLayoutLines(full.layouts));
    EXPECT_EQ(R().contentHeight, full.contentHeight);
    EXPECT_EQ(R().addBlockRect, full.addBlockRect);
    ASSERT_EQ(R().chapterStats.entries.size(), full.chapterStats.entries.size());
    for (const BlockLayout& l : R().layouts) EXPECT_EQ(l.dirty, 0) << "block " << l.blockId;
    EXPECT_EQ(R().IsLayoutStale(), full.IsLayoutStale());
    if (HasFailure()) return;
  }
}

// Blocks that come into the window (widened by 80 pixels) while others wait
// are laid out there; the first block in it keeps its place.
TEST_F(RendererTest, WaitingBlocksAreLaidOutWhenTheyComeIntoTheWindow) {
  BookData book = LongBook();
  Attach(book);
  R().ReflowInPasses(0, 800);
  const int32_t top = 6000;
  size_t first = 0;
  while (R().layouts[first].card.bottom < top - 80) ++first;
  const int32_t firstTop = R().layouts[first].card.top;
  ASSERT_EQ(R().layouts[first].dirty, CBlockRenderer::kLayoutWaiting);
  EXPECT_TRUE(R().LayoutWaitingInWindow(top, top + 800));
  EXPECT_EQ(R().layouts[first].card.top, firstTop);
  for (const BlockLayout& l : R().layouts) {
    if (l.card.bottom >= top && l.card.top <= top + 800) {
      EXPECT_NE(l.dirty, CBlockRenderer::kLayoutWaiting) << "block " << l.blockId;
    }
  }
  EXPECT_FALSE(R().LayoutWaitingInWindow(top, top + 800));  // nothing left to do there
  EXPECT_TRUE(R().LayoutPending());
  // A book a full reflow must leave blocks out of (a text block without
  // a version) is laid out at once.
  book.blocks[3].versions.clear();
  R().ReflowInPasses(0, 800);
  EXPECT_FALSE(R().LayoutPending());
  EXPECT_EQ(R().layouts.size(), book.blocks.size() - 1);
}

TEST_F(RendererTest, LineDumpWritesBlockIdsAndRows) {
  BookData book = test::MakeBook({{u"Hi"}});
  book.blocks[0].id = 7;
  Attach(book);
  // A fresh folder: a dump from an earlier run cannot pass for this one's.
  const testing_support::TempFolder folder("quillfern-lines");
  const std::string path = (folder / "lines.txt").string();
  ::setenv("QUILLFERN_DUMP_LINES", path.c_str(), 1);
  R().Reflow();
  ::unsetenv("QUILLFERN_DUMP_LINES");
  EXPECT_EQ(testing_support::TempFolder::Read(path), "#7\nHi\n");
}

TEST_F(RendererTest, RowQueriesListRowsAndVisibleText) {
  BookData book = test::MakeBook({{u"Hello"}, {u"World"}});
  Attach(book);
  R().Reflow();
  const auto spans = R().CollectLineSpans();
  ASSERT_EQ(spans.size(), 2u);
  EXPECT_EQ(spans[0].first, R().layouts[0].rows[0].rectangle.top);
  const auto info = R().CollectBlockRowInfo();
  ASSERT_EQ(info.size(), 2u);
  EXPECT_EQ(info[1].blockId, 2u);
  EXPECT_EQ(info[1].rows, std::vector<uint32_t>{0});
}

TEST_F(RendererTest, SixtyFiveSpansBecomeOneFullRepaint) {
  BookData book = test::MakeBook({{u"Hello"}});
  Attach(book);
  R().Reflow();
  R().repaintAll = false;
  for (int i = 0; i < 64; ++i) R().AddInvalidSpan({0, i, 1, i + 1});
  EXPECT_EQ(R().dirtyBands.size(), 64u);
  R().AddInvalidSpan({0, 70, 1, 71});
  EXPECT_TRUE(R().dirtyBands.empty());
  EXPECT_TRUE(R().repaintAll);
}

}  // namespace
}  // namespace blockview
