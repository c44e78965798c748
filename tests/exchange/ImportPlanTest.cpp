// Tests: the whole-file passes of the import plan.
#include "exchange/ImportPlan.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "ExchangeScenario.h"
#include "exchange/TextComparison.h"

using namespace exchange;
using exchange::testing::NumberedBook;
using exchange::testing::Scenario;
using exchange::testing::TextItem;

namespace {

size_t CountKind(const ExchangeImportPlan& plan, int32_t kind) {
  return static_cast<size_t>(std::count_if(plan.rows.begin(), plan.rows.end(), [kind](const auto& r) { return r.kind == kind; }));
}

// Moves the file entries with ids first..last (a run) to the end of the file.
void MoveRunToEnd(Scenario& s, uint32_t first, uint32_t last) {
  std::stable_partition(s.parsed.entries.begin(), s.parsed.entries.end(),
                        [&](const ExchangeEntry& e) { return e.id < first || e.id > last; });
}

}  // namespace

TEST(ImportPlan, NothingChanged) {
  Scenario s(NumberedBook(12));
  const auto plan = PlanExchangeImport(s.items, s.parsed, &s.record);
  EXPECT_TRUE(plan.rows.empty());
  EXPECT_TRUE(plan.messages.empty());
  EXPECT_EQ(plan.unchangedCount, 12u);
  EXPECT_FALSE(plan.noExportRecord);
  EXPECT_FALSE(plan.allParagraphsWrapped);
}

TEST(ImportPlan, AlreadyImported) {
  Scenario s(NumberedBook(4));
  s.Entry(2).text = u"Changed.";
  s.record.imported = true;
  s.record.stamp = u"2026-03-04 05:06";
  const auto plan = PlanExchangeImport(s.items, s.parsed, &s.record);
  EXPECT_TRUE(plan.alreadyImported);
  EXPECT_EQ(plan.exportedWhen, u"2026-03-04 05:06");
  ASSERT_EQ(plan.rows.size(), 1u);
  EXPECT_FALSE(plan.rows[0].ticked);
}

TEST(ImportPlan, BlockOrder) {
  Scenario s(NumberedBook(10));
  MoveRunToEnd(s, 3, 5);
  auto plan = PlanExchangeImport(s.items, s.parsed, &s.record);
  ASSERT_EQ(plan.rows.size(), 1u);
  EXPECT_EQ(plan.rows.back().kind, kRowOrder);
  EXPECT_TRUE(plan.rows.back().ticked);
  EXPECT_EQ(plan.rows.back().after, u"apply the order in the file");
  EXPECT_EQ(plan.rows.back().entryIndex, -1);

  // The program reordered blocks too.
  std::swap(s.items[0], s.items[1]);
  plan = PlanExchangeImport(s.items, s.parsed, &s.record);
  ASSERT_EQ(plan.rows.size(), 1u);
  EXPECT_FALSE(plan.rows[0].ticked);
  EXPECT_EQ(plan.rows[0].note, u"you also reordered blocks in Quillfern since the export");

  // The file kept the exported order while the program moved blocks: nothing to do.
  Scenario kept(NumberedBook(5));
  std::swap(kept.items[0], kept.items[1]);
  EXPECT_EQ(CountKind(PlanExchangeImport(kept.items, kept.parsed, &kept.record), kRowOrder), 0u);

  // Without a record.
  Scenario unrecorded(NumberedBook(6));
  EXPECT_EQ(CountKind(PlanExchangeImport(unrecorded.items, unrecorded.parsed, nullptr), kRowOrder), 0u);
  MoveRunToEnd(unrecorded, 1, 1);
  plan = PlanExchangeImport(unrecorded.items, unrecorded.parsed, nullptr);
  ASSERT_EQ(plan.rows.size(), 1u);
  EXPECT_FALSE(plan.rows[0].ticked);
  EXPECT_EQ(plan.rows[0].note, u"no export record, so the order is not applied unless you tick it");

  // Added, removed and new blocks never make an order row by themselves.
  Scenario churn(NumberedBook(8));
  churn.DropEntry(4);
  churn.AddNewEntry(0, u"Brand new.");
  churn.items.erase(churn.items.begin() + 6);
  EXPECT_EQ(CountKind(PlanExchangeImport(churn.items, churn.parsed, &churn.record), kRowOrder), 0u);
}

TEST(ImportPlan, FileThatStopsEarly) {
  Scenario s(NumberedBook(40));
  for (uint32_t id = 37; id <= 40; ++id) s.DropEntry(id);
  s.DropEntry(10);  // a removal in the middle
  s.items.push_back(TextItem(41, u"Added in the program after the export."));
  const auto plan = PlanExchangeImport(s.items, s.parsed, &s.record);
  EXPECT_TRUE(plan.fileStopsEarly);
  EXPECT_FALSE(plan.manyRemovals);
  ASSERT_EQ(plan.rows.size(), 5u);
  EXPECT_EQ(plan.rows[0].blockId, 10u);
  EXPECT_TRUE(plan.rows[0].ticked);
  for (size_t i = 1; i < 5; ++i) {
    EXPECT_EQ(plan.rows[i].kind, kRowDeleted);
    EXPECT_FALSE(plan.rows[i].ticked);
    EXPECT_EQ(plan.rows[i].note, u"the file stops before the end of the document, so this may be missing rather than deleted");
  }
}

TEST(ImportPlan, ManyRemovals) {
  Scenario s(NumberedBook(20));
  for (uint32_t id : {2, 4, 6, 8}) s.DropEntry(id);
  auto plan = PlanExchangeImport(s.items, s.parsed, &s.record);
  EXPECT_FALSE(plan.manyRemovals);
  EXPECT_EQ(CountKind(plan, kRowDeleted), 4u);
  EXPECT_TRUE(std::all_of(plan.rows.begin(), plan.rows.end(), [](const auto& r) { return r.ticked; }));
  s.Entry(12).text.clear();  // an emptied block counts as a removal too
  s.DropEntry(14);
  plan = PlanExchangeImport(s.items, s.parsed, &s.record);
  EXPECT_TRUE(plan.manyRemovals);
  EXPECT_EQ(plan.rows.size(), 6u);
  EXPECT_TRUE(std::none_of(plan.rows.begin(), plan.rows.end(), [](const auto& r) { return r.ticked; }));
}

TEST(ImportPlan, AddedTextTheBookHolds) {
  Scenario s(NumberedBook(3));
  s.AddNewEntry(1, u"Paragraph  number 2.");  // an existing block's text, spaced differently
  s.AddNewEntry(2, u"Fresh text.");
  s.AddNewEntry(3, u"Another one.\n\nFresh   text.");
  const auto plan = PlanExchangeImport(s.items, s.parsed, &s.record);
  ASSERT_EQ(plan.rows.size(), 3u);
  EXPECT_FALSE(plan.rows[0].ticked);
  EXPECT_EQ(plan.rows[0].note, u"this text already exists in the document");
  EXPECT_TRUE(plan.rows[1].ticked);
  EXPECT_FALSE(plan.rows[2].ticked);
  EXPECT_EQ(plan.rows[2].note, u"2 blocks; this text already exists in the document");
  EXPECT_EQ(plan.rows[2].after, ShortNormalizedText(u"Another one.\n\nFresh   text.", 90));
}

TEST(ImportPlan, WrapStatistic) {
  const std::u16string line = u"A line of prose that is long enough to look machine-wrapped here,";
  Scenario s({TextItem(1, u"One."), TextItem(2, u"Two.")});
  s.Entry(1).text = line + u"\n" + line + u"\nend.";
  auto plan = PlanExchangeImport(s.items, s.parsed, &s.record);
  EXPECT_TRUE(plan.allParagraphsWrapped);
  s.AddNewEntry(2, u"A short line\nand another.");
  plan = PlanExchangeImport(s.items, s.parsed, &s.record);
  EXPECT_FALSE(plan.allParagraphsWrapped);
}

// A marker whose id an editor changed (to an unknown id, to another block's
// id, or to "new") over the text of a block the file no longer holds: that
// block with a changed id, kept as it is, never deleted while its text comes
// back unticked.
TEST(ImportPlan, ABlockUnderAChangedIdIsKept) {
  Scenario s(NumberedBook(8));
  s.Entry(3).id = 99;
  s.Entry(4).id = 2;
  s.DropEntry(6);
  s.AddNewEntry(5, u"Paragraph number 6.");
  s.Entry(7).text = u"Edited seven.";
  const auto plan = PlanExchangeImport(s.items, s.parsed, &s.record);
  ASSERT_EQ(plan.rows.size(), 1u);
  EXPECT_EQ(plan.rows[0].kind, kRowEdited);
  EXPECT_EQ(plan.rows[0].blockId, 7u);
  EXPECT_EQ(plan.unchangedCount, 7u);
  ASSERT_EQ(plan.messages.size(), 3u);
  EXPECT_EQ(plan.messages[2], u"Line 9999: this block's marker id was changed; its text is that of block 6, which is kept "
                              u"as it is");

  // Text that differs from the deleted block's stays an Added row beside the Deleted one.
  Scenario other(NumberedBook(4));
  other.Entry(3).id = 99;
  other.Entry(99).text = u"Paragraph number 3, rewritten.";
  const auto apart = PlanExchangeImport(other.items, other.parsed, &other.record);
  EXPECT_EQ(CountKind(apart, kRowAdded), 1u);
  EXPECT_EQ(CountKind(apart, kRowDeleted), 1u);
}
