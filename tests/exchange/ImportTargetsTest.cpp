// Tests: the book after an import (target rows) and the review's previews.
#include "exchange/ImportTargets.h"

#include <gtest/gtest.h>

#include <set>

#include "ExchangeScenario.h"
#include "exchange/ExchangeMarker.h"
#include "exchange/ReviewText.h"
#include "exchange/TextComparison.h"

using namespace exchange;
using exchange::testing::NumberedBook;
using exchange::testing::Scenario;
using exchange::testing::TextItem;

namespace {

// "3 N5 4" style summary of a target list: ids of existing rows (with a "*"
// when the text changed), "N" and the text of new rows.
std::u16string Shape(const std::vector<ExchangeTargetRow>& targets) {
  // Only the id and the star show for an existing row; its text, style, label and makeLive stay
  // out of the summary, so tests that care about them check the fields as well.
  std::u16string out;
  for (const auto& row : targets) {
    if (!out.empty()) out += u' ';
    if (row.isNew) out += u"N(" + row.text + u")";
    else out += DecimalString(row.blockId) + (row.textChanged ? u"*" : u"");
  }
  return out;
}

// Runs the target builder on the scenario's current items and parsed entries. The plan refers to
// those by content and position, so a test changes the scenario first, plans next and calls this
// last.
std::vector<ExchangeTargetRow> Targets(const Scenario& s, const ExchangeImportPlan& plan, bool join = false) {
  return BuildExchangeTargets(s.items, s.parsed, plan, join);
}

// A book and a file that give a plan with a row of every kind.
Scenario EveryKindOfRow() {
  // At 65 units this is long enough to count as a machine-wrapped line, so the previews with
  // joined lines differ from those without.
  const std::u16string line = u"A line of prose that is long enough to look machine-wrapped here,";
  Scenario s({TextItem(1, u"One."), TextItem(2, u"Two.\n\nMore of two."), TextItem(3, u"Three."),
              TextItem(4, u"Four."), TextItem(5, u"Five."), TextItem(6, u"Six."), TextItem(7, u"Seven."),
              TextItem(8, u"Eight.")});
  // Entry and Item look blocks up by id, in the file and in the book, so these lines still hit
  // their block after entries before it were dropped.
  s.Entry(1).text = line + u"\n" + line + u"\nend.";      // Edited
  s.Entry(3).text = u"Three, edited.";                     // Conflict with the edit below
  // The file and the book have now both left the text the scenario started with, and by different
  // edits, which makes the row a Conflict and not an Edited one.
  s.Item(3).text = u"Three, changed here.";
  // Two paragraphs for a block that had one give the Edited row a Split row beside it.
  s.Entry(4).text = u"Intro.\n\n" + line + u"\nend.";      // Edited and Split
  s.Entry(4).hasStyle = true;                              // Style of the split block
  s.Entry(4).style = 2;
  s.Entry(5).hasLabel = true;                              // Label
  s.Entry(5).label = u"note: x";
  s.Entry(5).text = u"Five, edited.";
  s.Entry(6).text = u"";                                   // Emptied, with a Label
  s.Entry(6).hasLabel = true;
  s.Entry(6).label = u"note: gone";
  s.DropEntry(7);                                          // Deleted
  // The entry of block 2 stays in the file while the book loses the block. Index 1 is block 2 only
  // because nothing was erased from the items before.
  s.items.erase(s.items.begin() + 1);                      // block 2 deleted here: Restore
  // The first argument is a position in the parsed entries. With block 7 dropped they are 1 2 3 4
  // 5 6 8, so positions 2, 3 and 4 put the three new entries between 2 and 3, and the indexes 3
  // and 4 used below name the two pictures just added.
  s.AddNewEntry(2, u"New text.\n\n" + line + u"\nend.");   // Added
  s.AddNewEntry(3, u"![Map](maps/map.png)");
  s.parsed.entries[3].imagePath = u"maps/map.png";
  s.AddNewEntry(4, u"![Other](other.png)");
  s.parsed.entries[4].imagePath = u"other.png";
  // The last two entries are those of blocks 6 and 8, both still in the book, so swapping them
  // gives the plan an order to apply. This has to come after the insertions, which go by position.
  std::swap(s.parsed.entries.back(), s.parsed.entries[s.parsed.entries.size() - 2]);  // Order
  return s;
}

}  // namespace

// Edits, a removal, an addition and a new order are all in the file at once, and unticking must
// hold back each of them.
TEST(ImportTargets, NothingTickedKeepsTheBook) {
  Scenario s(NumberedBook(4));
  s.Entry(2).text = u"Changed.";
  s.DropEntry(3);
  s.AddNewEntry(0, u"New.");
  std::reverse(s.parsed.entries.begin(), s.parsed.entries.end());
  auto plan = PlanExchangeImport(s.items, s.parsed, &s.record);
  // A fresh plan comes with rows already ticked, so they have to be cleared by hand.
  for (auto& row : plan.rows) row.ticked = false;
  const auto targets = Targets(s, plan);
  EXPECT_EQ(Shape(targets), u"1 2 3 4");
  for (const auto& row : targets) {
    // A default row with just the id filled in. Comparing whole rows also catches a stray style,
    // label or makeLive, which Shape would not show.
    ExchangeTargetRow untouched;
    untouched.blockId = row.blockId;
    EXPECT_EQ(row, untouched);
  }
}

// Several rows may concern the same block; they must end up in one target row and not in one
// target each.
TEST(ImportTargets, CombinesRowsOfOneBlock) {
  Scenario s({TextItem(1, u"One."), TextItem(2, u"Two.")});
  s.Entry(1).text = u"One, edited.";
  s.Entry(1).hasStyle = true;
  s.Entry(1).style = 3;
  s.Entry(1).hasLabel = true;
  s.Entry(1).label = u"note: x";
  s.Entry(2).text = u"Two, edited.";
  s.Item(2).text = u"Two, changed here.";
  const auto plan = PlanExchangeImport(s.items, s.parsed, &s.record);
  // Edited, Style and Label for block 1 and Conflict for block 2.
  ASSERT_EQ(plan.rows.size(), 4u);
  const auto targets = Targets(s, plan);
  // Fatal on failure, because the lines below index both targets.
  ASSERT_EQ(targets.size(), 2u);
  EXPECT_TRUE(targets[0].textChanged);
  EXPECT_TRUE(targets[0].makeLive);
  EXPECT_EQ(targets[0].text, u"One, edited.");
  EXPECT_TRUE(targets[0].hasStyle);
  EXPECT_EQ(targets[0].style, 3u);
  EXPECT_TRUE(targets[0].hasLabel);
  EXPECT_EQ(targets[0].label, u"note: x");
  EXPECT_TRUE(targets[1].textChanged);  // a conflict adds a version
  EXPECT_FALSE(targets[1].makeLive);
  // The lookup returns the file's text for the conflicting block even though that version is not
  // made live.
  EXPECT_EQ(TargetTextForBlock(targets, s.items, 2), u"Two, edited.");
  // Block 9 is neither in the targets nor in the book, and the answer is an empty text.
  EXPECT_EQ(TargetTextForBlock(targets, s.items, 9), u"");
}

// A Split row has no effect by itself: the new blocks come from the text that the Edited row
// brings in.
TEST(ImportTargets, SplitsNeedTheirEditedRow) {
  Scenario s({TextItem(1, u"Before."), TextItem(2, u"Middle."), TextItem(3, u"After.")});
  // The middle paragraph repeats the block's own text, so it is the one that should keep the
  // block's id, with new blocks on either side.
  s.Entry(2).text = u"Intro.\n\nMiddle.\n\nOutro.";
  s.Entry(2).hasStyle = true;
  s.Entry(2).style = 1;
  auto plan = PlanExchangeImport(s.items, s.parsed, &s.record);
  ASSERT_EQ(plan.rows[1].kind, kRowSplit);
  // Counted from zero: paragraph 0 is the intro, 1 is the text the block already had.
  EXPECT_EQ(plan.rows[1].keeperParagraph, 1u);
  auto targets = Targets(s, plan);
  // The keeper is starred although its text equals the old one.
  EXPECT_EQ(Shape(targets), u"1 N(Intro.) 2* N(Outro.) 3");
  EXPECT_EQ(targets[2].text, u"Middle.");
  EXPECT_TRUE(targets[2].hasStyle);   // the style reaches the keeper only
  EXPECT_EQ(targets[1].style, 0u);
  // The new block does carry a style of its own, value 0, and not the value 1 that the entry asks
  // for.
  EXPECT_TRUE(targets[1].hasStyle);
  // Row 0 is the Edited row. The Split row stays ticked, yet no new block may appear and block 2
  // loses its star; the style, being a row of its own, still applies.
  plan.rows[0].ticked = false;
  targets = Targets(s, plan);
  EXPECT_EQ(Shape(targets), u"1 2 3");
  EXPECT_TRUE(targets[1].hasStyle);
}

// A new block has no id to place it by, so its place comes from the entries before it in the file,
// and those may be missing from the resulting book.
TEST(ImportTargets, PlacesNewBlocks) {
  Scenario s(NumberedBook(5));
  // With no entry before it, the block goes ahead of the whole book.
  s.AddNewEntry(0, u"At the very front.");
  s.DropEntry(3);
  // A new block right after the removed block 3: anchored behind block 2.
  const auto afterTwo = std::find_if(s.parsed.entries.begin(), s.parsed.entries.end(), [](auto& e) { return e.id == 2; });
  // The entries are now new, 1, 2, 4, 5. Block 2 is found at index 2, so the insertion at 3 lands
  // between 2 and 4. The front entry has shifted the positions, hence the search by id.
  s.AddNewEntry(static_cast<size_t>(afterTwo - s.parsed.entries.begin()) + 1, u"After two.");
  const auto plan = PlanExchangeImport(s.items, s.parsed, &s.record);
  EXPECT_EQ(Shape(Targets(s, plan)), u"N(At the very front.) 1 2 N(After two.) 4 5");

  Scenario t(NumberedBook(3));
  t.DropEntry(2);
  t.AddNewEntry(2, u"Where two was.");  // after entry 3 in the file: 1, 3, new
  // Entry 3 is still in the file, but its Restore row is not ticked by default, so 3 does not come
  // back and cannot be an anchor. Block 2 is removed, which leaves block 1 as the nearest
  // surviving neighbour.
  t.items.erase(t.items.begin() + 2);   // block 3 deleted in the program after the export
  auto plan2 = PlanExchangeImport(t.items, t.parsed, &t.record);
  EXPECT_EQ(Shape(Targets(t, plan2)), u"1 N(Where two was.)");
}

// Blocks the file does not know must find a place in its order: each stays behind the block it
// followed, or at the front.
TEST(ImportTargets, AppliesTheFileOrder) {
  Scenario s(NumberedBook(5));
  std::swap(s.parsed.entries[0], s.parsed.entries[3]);  // file order 4 2 3 1 5
  // Goes in before the insertion at the front; the other way round, position 1 would be behind
  // block 8. The book ends up as 8 1 9 2 3 4 5.
  s.items.insert(s.items.begin() + 1, TextItem(9, u"Added in the program behind 1."));
  s.items.insert(s.items.begin(), TextItem(8, u"Added in the program at the front."));
  const auto plan = PlanExchangeImport(s.items, s.parsed, &s.record);
  // Blocks 8 and 9 are missing from the file, but they must not be taken for removals, so the
  // Order row is the only one.
  ASSERT_EQ(plan.rows.size(), 1u);
  ASSERT_EQ(plan.rows[0].kind, kRowOrder);
  // Block 9 travels with block 1 from the second place to the last but one, and 8 stays in front.
  EXPECT_EQ(Shape(Targets(s, plan)), u"8 4 2 3 1 9 5");
}

// Restored text returns as new blocks, one for each paragraph, and a picture is shown differently
// when its path is on the missing list.
TEST(ImportTargets, RestoredAndAddedPreviews) {
  Scenario s({TextItem(1, u"One."), TextItem(2, u"Two.\n\nMore of two."), TextItem(3, u"Three.")});
  s.items.erase(s.items.begin() + 1);  // deleted in the program
  s.AddNewEntry(3, u"![Map](maps/map.png)");
  s.parsed.entries[3].imagePath = u"maps/map.png";
  s.AddNewEntry(4, u"![Other](other.png)");
  s.parsed.entries[4].imagePath = u"other.png";
  auto plan = PlanExchangeImport(s.items, s.parsed, &s.record);
  ASSERT_EQ(plan.rows.size(), 3u);
  // Restoring is opt-in: the plan leaves the row unticked.
  plan.rows[0].ticked = true;  // restore
  // The last argument lists the picture paths that could not be found; here it holds one of the
  // two.
  const auto preview = BuildImportPreview(s.items, s.parsed, plan, false, {u"maps/map.png"});
  EXPECT_EQ(Shape(preview.targets), u"1 N(Two.) N(More of two.) 3 N(![Map](maps/map.png)) N(![Other](other.png))");
  // Index 4 is the first picture, behind 1, the two restored paragraphs and 3. The target remains
  // a picture with its path; that it will be kept as text shows in the pane title alone.
  EXPECT_EQ(preview.targets[4].exchangeType, kExchangeImage);
  EXPECT_EQ(preview.targets[4].imagePath, u"maps/map.png");
  ASSERT_EQ(preview.rows.size(), 3u);
  // The block is not in the book, so there is nothing to show as its present state.
  EXPECT_TRUE(preview.rows[0].before.empty());
  EXPECT_EQ(preview.rows[0].after, (std::vector<PreviewPaneEntry>{{u"Block 2 (restored)", u"Two."},
                                                                  {u"Block 2 (restored)", u"More of two."}}));
  EXPECT_EQ(preview.rows[1].after,
            (std::vector<PreviewPaneEntry>{{u"New block (picture not found, kept as text)", u"![Map](maps/map.png)"}}));
  EXPECT_EQ(preview.rows[2].after, (std::vector<PreviewPaneEntry>{{u"New picture from other.png", u""}}));
}

// Covers the panes of edited, split, restyled and deleted blocks, first with wrapped lines joined
// and then without.
TEST(ImportTargets, EditPreviewsAndJoinedLines) {
  const std::u16string line = u"A line of prose that is long enough to look machine-wrapped here,";
  ExchangeItem chapter = TextItem(4, u"Title");
  chapter.structure = 1;
  Scenario s({TextItem(1, u"One."), TextItem(2, u"Two."), TextItem(3, u"Three."), chapter});
  s.Entry(1).text = line + u"\n" + line + u"\nend.";
  s.Entry(2).text = u"Short line\nnext.";
  s.DropEntry(3);
  s.Entry(4).hasStyle = true;
  s.Entry(4).style = 1;
  // The first paragraph equals the block's text and becomes the keeper, the second a new block.
  s.Entry(4).text = u"Title\n\nSubtitle";
  auto plan = PlanExchangeImport(s.items, s.parsed, &s.record);
  // Edited 1, Edited 2, Edited 4, Split 4, Style 4, Deleted 3
  ASSERT_EQ(plan.rows.size(), 6u);
  const auto preview = BuildImportPreview(s.items, s.parsed, plan, true, {});
  // Joining puts one space in place of each line feed between the long lines.
  EXPECT_EQ(preview.targets[0].text, line + u" " + line + u" end.");
  // The short first line does not look wrapped, so its line break survives the joining.
  EXPECT_EQ(preview.targets[1].text, u"Short line\nnext.");
  EXPECT_EQ(preview.rows[0].before, (std::vector<PreviewPaneEntry>{{u"Block 1", u"One."}}));
  EXPECT_EQ(preview.rows[0].after, (std::vector<PreviewPaneEntry>{{u"Block 1", line + u" " + line + u" end."}}));
  EXPECT_EQ(preview.rows[3].after, (std::vector<PreviewPaneEntry>{{u"Block 4 (keeps this block's history)", u"Title"},
                                                                  {u"New block", u"Subtitle"}}));
  EXPECT_EQ(preview.rows[4].after, (std::vector<PreviewPaneEntry>{{u"Block 4 (p becomes h1)", u"Title"}}));
  // The third member marks this title as a removal. The Deleted row is last although block 3 comes
  // before block 4.
  EXPECT_EQ(preview.rows[5].after, (std::vector<PreviewPaneEntry>{{u"Block removed", u"", true}}));

  plan.rows[1].ticked = false;
  const auto unticked = BuildImportPreview(s.items, s.parsed, plan, false, {});
  // An unticked row still shows the file's text in its after pane, so the reader can see what
  // ticking it would bring.
  EXPECT_EQ(unticked.rows[1].after, (std::vector<PreviewPaneEntry>{{u"Block 2", u"Short line\nnext."}}));
}

// The order panes list a line per block: the id, two spaces and the text.
TEST(ImportTargets, OrderPreview) {
  Scenario s(NumberedBook(3));
  std::swap(s.parsed.entries[0], s.parsed.entries[2]);
  s.Entry(2).text = u"Edited two.";
  const auto plan = PlanExchangeImport(s.items, s.parsed, &s.record);
  // The Order row is behind the Edited row that the changed text of block 2 gives.
  ASSERT_EQ(plan.rows.back().kind, kRowOrder);
  const auto preview = BuildImportPreview(s.items, s.parsed, plan, false, {});
  // The before pane keeps the book's own text for block 2, while the after pane below shows the
  // edited one because that row is ticked.
  EXPECT_EQ(preview.rows.back().before,
            (std::vector<PreviewPaneEntry>{{u"The order now",
                                            u"1  Paragraph number 1.\n2  Paragraph number 2.\n3  Paragraph number 3.\n"}}));
  EXPECT_EQ(preview.rows.back().after,
            (std::vector<PreviewPaneEntry>{{u"The order after importing",
                                            u"3  Paragraph number 3.\n2  Edited two.\n1  Paragraph number 1.\n"}}));
}

// The review builds the shown row's panes alone after each tick; they must
// be the very panes the whole preview gives, for every kind of row, ticked
// or not, with lines joined or not.
TEST(ImportTargets, OneRowsPanesEqualTheWholePreviews) {
  Scenario s = EveryKindOfRow();
  auto plan = PlanExchangeImport(s.items, s.parsed, &s.record);
  std::set<int32_t> kinds;
  for (const auto& row : plan.rows) kinds.insert(row.kind);
  // Checks the fixture itself: should it stop giving one of these kinds, the test fails here and
  // does not quietly cover less.
  EXPECT_EQ(kinds, (std::set<int32_t>{kRowEdited, kRowConflict, kRowSplit, kRowStyle, kRowLabel, kRowDeleted, kRowEmptied,
                                      kRowRestore, kRowAdded, kRowOrder}));
  const std::vector<std::u16string> missing{u"maps/map.png"};

  // Every row ticked, none, and every row but one.
  std::vector<std::vector<bool>> tickings{std::vector<bool>(plan.rows.size(), true),
                                          std::vector<bool>(plan.rows.size(), false)};
  // With n rows this gives n + 2 tickings in all, counting the two above.
  for (size_t r = 0; r < plan.rows.size(); ++r) {
    tickings.emplace_back(plan.rows.size(), true);
    tickings.back()[r] = false;
  }
  for (const auto& ticks : tickings) {
    // Ticks are set directly, without EnforceSplitParents, so a ticked Split row under an unticked
    // Edited row is compared too.
    for (size_t i = 0; i < plan.rows.size(); ++i) plan.rows[i].ticked = ticks[i];
    for (const bool join : {false, true}) {
      const auto preview = BuildImportPreview(s.items, s.parsed, plan, join, missing);
      for (size_t i = 0; i < plan.rows.size(); ++i) {
        const auto row = BuildImportPreviewRow(s.items, s.parsed, plan, i, join, missing);
        EXPECT_EQ(row.before, preview.rows[i].before) << "row " << i << " join " << join;
        EXPECT_EQ(row.after, preview.rows[i].after) << "row " << i << " join " << join;
      }
    }
  }
}

// The Order row's panes are kept between ticks and rebuilt where a tick
// reaches; after any tick they must be the panes built from nothing: each
// row toggled in turn, with lines joined or not, then every row unticked and
// ticked again at once.
TEST(ImportTargets, KeptOrderPanesFollowEveryTick) {
  const Scenario s = EveryKindOfRow();
  auto plan = PlanExchangeImport(s.items, s.parsed, &s.record);
  const std::vector<std::u16string> missing{u"maps/map.png"};
  // If the plan had no Order row, the search would end at plan.rows.end() and the index would
  // equal the row count, which the assertion below turns into a failure.
  const auto order = static_cast<size_t>(
      std::find_if(plan.rows.begin(), plan.rows.end(), [](const auto& row) { return row.kind == kRowOrder; }) -
      plan.rows.begin());
  ASSERT_LT(order, plan.rows.size());
  // Lives through the whole test on purpose. A new one for each comparison would have nothing left
  // over from earlier ticks and so would prove nothing.
  OrderPreview kept(s.items, s.parsed);
  std::set<std::u16string> afterTexts;
  const auto expectSamePanes = [&](bool join, const std::string& when) {
    // Copies the row out of a temporary preview; a reference to it would dangle after this line.
    const auto fresh = BuildImportPreview(s.items, s.parsed, plan, join, missing).rows[order];
    // The only difference from the single-row call in the test above is the kept state passed at
    // the end.
    const auto panes = BuildImportPreviewRow(s.items, s.parsed, plan, order, join, missing, &kept);
    EXPECT_EQ(panes.before, fresh.before) << when;
    EXPECT_EQ(panes.after, fresh.after) << when;
    // Gathers the distinct after texts for the check at the end of the test.
    afterTexts.insert(panes.after.at(0).text);
  };
  // Takes the ticks by value because EnforceSplitParents changes them: unticking an Edited row
  // also unticks its Split row, as the review would.
  const auto setTicks = [&](std::vector<bool> ticks) {
    EnforceSplitParents(plan, ticks);
    for (size_t i = 0; i < ticks.size(); ++i) plan.rows[i].ticked = ticks[i];
  };
  // The second false makes the kept panes go back from joined to unjoined lines, so a text left
  // over from the joined pass would show.
  for (const bool join : {false, true, false}) {
    for (size_t r = 0; r < plan.rows.size(); ++r) {
      std::vector<bool> ticks;
      // Starts from the ticks as they now stand, so the toggles build on each other and the kept
      // panes meet many combinations.
      for (const auto& row : plan.rows) ticks.push_back(row.ticked);
      ticks[r] = !ticks[r];
      setTicks(ticks);
      expectSamePanes(join, "row " + std::to_string(r) + " toggled, join " + std::to_string(join));
    }
  }
  // Many rows change between two calls here, where the loop above flips one at a time, plus a
  // split with its parent.
  setTicks(std::vector<bool>(plan.rows.size(), false));
  expectSamePanes(false, "all unticked");
  setTicks(std::vector<bool>(plan.rows.size(), true));
  expectSamePanes(false, "all ticked");
  // Without this the comparisons could pass on panes that hardly vary. More distinct texts than
  // rows shows that the toggles reached the pane.
  EXPECT_GT(afterTexts.size(), plan.rows.size());  // the ticks did change the order after importing
}
