// Tests: how each block of an edited exchange file is classified.
#include "exchange/ChangeClassification.h"

#include <gtest/gtest.h>

#include "ExchangeScenario.h"
#include "exchange/ExchangeMarker.h"
#include "exchange/ImportPlan.h"
#include "exchange/TextComparison.h"

using namespace exchange;
using exchange::testing::Scenario;
using exchange::testing::TextItem;

namespace {

// Long enough to be broken near columns 60 and 125, as the wrapping test needs, and free of line
// breaks itself.
const std::u16string kLong =
    u"It is a truth universally acknowledged, that a single man in possession of a good fortune, must be in want of a "
    u"wife. However little known the feelings or views of such a man may be on his first entering a neighbourhood.";

// Compares three states: the program's items, the parsed file and the record made at export.
// Passing false withholds the record, as when it has been lost. The plan reflects the moment of
// the call, so a test must ask again after changing the scenario.
ExchangeImportPlan Plan(const Scenario& s, bool withRecord = true) {
  return PlanExchangeImport(s.items, s.parsed, withRecord ? &s.record : nullptr);
}

// Returns the excerpt for the later text alone. Computing it here keeps the tests independent of
// how excerpts are cut.
std::u16string Second(std::u16string_view a, std::u16string_view b) {
  std::u16string first;
  std::u16string second;
  DifferenceExcerpts(a, b, first, second);
  return second;
}

}  // namespace

TEST(ChangeClassification, EditedOutsideOrOnBothSides) {
  Scenario s({TextItem(1, u"The old words."), TextItem(2, u"Kept.")});
  // Changing the entry after the scenario is built leaves the record with the old text, which
  // shows that the file is the side that moved.
  s.Entry(1).text = u"The new words.";
  auto plan = Plan(s);
  ASSERT_EQ(plan.rows.size(), 1u);
  EXPECT_EQ(plan.rows[0].kind, kRowEdited);
  EXPECT_TRUE(plan.rows[0].ticked);
  EXPECT_EQ(plan.rows[0].note, u"");
  EXPECT_EQ(plan.rows[0].blockId, 1u);
  EXPECT_EQ(plan.rows[0].entryIndex, 0);
  EXPECT_EQ(plan.rows[0].after, Second(u"The old words.", u"The new words."));
  // An unchanged block gets no row and is merely counted.
  EXPECT_EQ(plan.unchangedCount, 1u);

  // Now both sides differ from the export, so the edit becomes a conflict. It stays ticked,
  // because the incoming text is added as a version and does not replace the live one.
  s.Item(1).text = u"The program's words.";
  plan = Plan(s);
  ASSERT_EQ(plan.rows.size(), 1u);
  EXPECT_EQ(plan.rows[0].kind, kRowConflict);
  EXPECT_TRUE(plan.rows[0].ticked);
  EXPECT_EQ(plan.rows[0].note,
            u"you also changed this in Quillfern; added as a version, your text stays live -- use Merge Versions");
}

TEST(ChangeClassification, WrappingAndSpacing) {
  Scenario s({TextItem(1, kLong), TextItem(2, u"Two words."), TextItem(3, u"Both sides.")});
  // Re-wrapped by an editor at 60 columns: unchanged.
  s.Entry(1).text = JoinMachineWrappedLines(kLong);
  // Positions found in kLong are valid in the entry as well: there was no break to join, and each
  // replacement swaps one character for one.
  s.Entry(1).text.replace(kLong.find(u' ', 60), 1, u"\n");
  s.Entry(1).text.replace(kLong.find(u' ', 125), 1, u"\n");
  // Checks the setup. If the text did not count as machine wrapped, the unchanged result below
  // would not be testing the re-joining of lines.
  ASSERT_TRUE(LooksMachineWrapped(s.Entry(1).text));
  // Two spaces between words.
  s.Entry(2).text = u"Two  words.";
  // Spacing changed on both sides.
  s.Entry(3).text = u"Both\tsides.";
  s.Item(3).text = u"Both   sides.";
  const auto plan = Plan(s);
  EXPECT_EQ(plan.unchangedCount, 1u);
  ASSERT_EQ(plan.rows.size(), 2u);
  // A change of spacing is offered as an edit but left unticked, because the words are the same.
  EXPECT_EQ(plan.rows[0].kind, kRowEdited);
  EXPECT_FALSE(plan.rows[0].ticked);
  EXPECT_TRUE(plan.rows[0].spacingOnly);
  EXPECT_EQ(plan.rows[0].note, u"spacing or line breaks only");
  std::u16string views[2];
  // For a spacing change the row shows text from WhitespaceViews and not the usual difference
  // excerpt.
  WhitespaceViews(u"Two words.", u"Two  words.", views[0], views[1]);
  EXPECT_EQ(plan.rows[0].after, views[1]);
  EXPECT_TRUE(plan.rows[1].spacingOnly);
  EXPECT_FALSE(plan.rows[1].ticked);
  // Spacing altered on both sides gets its own note and, like the one-sided case, waits for the
  // user to tick it.
  EXPECT_EQ(plan.rows[1].note, u"spacing or line breaks only, and you changed this block's spacing too");
  EXPECT_TRUE(plan.messages.empty());
}

TEST(ChangeClassification, OldExportsLeaveSpacingAloneButSaySo) {
  Scenario s({TextItem(1, u"Two words."), TextItem(2, u"Other.")});
  // Without exact hashes a change of spacing cannot be pinned to a block. Both blocks then count
  // as unchanged, and one message for the file says that spacing was not compared.
  s.ForgetExactHashes();
  auto plan = Plan(s);
  EXPECT_TRUE(plan.rows.empty());
  // With no spacing changed there is no message either, so it appears when there is something to
  // report and not for each old export.
  EXPECT_TRUE(plan.messages.empty());
  s.Entry(1).text = u"Two   words.";
  plan = Plan(s);
  EXPECT_TRUE(plan.rows.empty());
  EXPECT_EQ(plan.unchangedCount, 2u);
  EXPECT_EQ(plan.messages, std::vector<std::u16string>{std::u16string(kUncomparedSpacingMessage)});
}

TEST(ChangeClassification, UnverifiableBaselines) {
  Scenario s({TextItem(1, u"Alpha."), TextItem(2, u"Beta."), TextItem(3, u"Gamma.")});
  // No record and the hash attribute deleted.
  s.Entry(1).hasHash = false;
  s.Entry(1).hasXhash = false;
  s.Entry(1).text = u"Alpha changed.";
  // No record; the file matches its marker but the program's text differs.
  s.Item(2).text = u"Beta in the program.";
  auto plan = Plan(s, false);
  // Block 3 agrees on both sides and needs no baseline, so it adds no row.
  ASSERT_EQ(plan.rows.size(), 2u);
  EXPECT_EQ(plan.rows[0].note, u"cannot be verified: this marker carries no hash");
  EXPECT_FALSE(plan.rows[0].ticked);
  EXPECT_EQ(plan.rows[1].note, u"cannot be verified: this block's marker may have been rewritten");
  EXPECT_FALSE(plan.rows[1].ticked);
  EXPECT_EQ(plan.rows[1].kind, kRowEdited);

  // A marker whose exact hash disagrees with the record: the record wins.
  Scenario t({TextItem(1, u"Alpha.")});
  // Flipping one bit guarantees a different hash while the text stays as exported. The recorded
  // hash shows that nothing changed, so a message results and no row.
  t.Entry(1).xhash ^= 1;
  plan = Plan(t);
  EXPECT_TRUE(plan.rows.empty());
  ASSERT_EQ(plan.messages.size(), 1u);
  EXPECT_EQ(plan.messages[0], u"Line " + DecimalString(t.Entry(1).line) +
                                  u": block 1 carries a different exact hash from the one this export recorded; the "
                                  u"marker may have been rewritten or copied from another file.");
}

TEST(ChangeClassification, EmptiedBlocks) {
  Scenario s({TextItem(1, u"Alpha."), TextItem(2, u"Beta."), TextItem(3, u"Gamma.")});
  // Deleting this block would take its three versions along. That is why its row starts unticked
  // and names the number, while block 1 is ticked.
  s.Item(2).versionCount = 3;
  // The entry remains with no text, which differs from removing the entry: the row kind is
  // kRowEmptied and not kRowDeleted.
  s.Entry(1).text.clear();
  s.Entry(2).text.clear();
  const auto plan = Plan(s);
  ASSERT_EQ(plan.rows.size(), 2u);
  EXPECT_EQ(plan.rows[0].kind, kRowEmptied);
  EXPECT_TRUE(plan.rows[0].ticked);
  EXPECT_EQ(plan.rows[0].note, u"text removed but the marker kept, so the block is deleted");
  EXPECT_FALSE(plan.rows[1].ticked);
  EXPECT_EQ(plan.rows[1].note, u"text removed but the marker kept, so the block is deleted; 3 versions would be removed");
}

TEST(ChangeClassification, ParagraphBreaks) {
  ExchangeItem chapter = TextItem(1, u"Old title");
  // Structure 1 marks a chapter. It lets this block be split although it has three versions,
  // whereas the body block with as many versions is kept whole.
  chapter.structure = 1;
  chapter.versionCount = 3;
  ExchangeItem body = TextItem(2, u"Body text.");
  body.versionCount = 3;
  Scenario s({chapter, body, TextItem(3, u"Keep me."), TextItem(4, u"Plain.")});
  s.Entry(1).text = u"Some words\n\n# New title";
  s.Entry(2).text = u"First part.\n\nSecond part.";
  // The middle paragraph has two spaces where the block has one. It still counts as the unchanged
  // paragraph, so finding the keeper ignores spacing.
  s.Entry(3).text = u"Before.\n\nKeep  me.\n\nAfter.";
  s.Entry(4).text = u"One.\n\nTwo.";
  const auto plan = Plan(s);
  // Blocks 1, 3 and 4 give an edit row followed by a split row, and block 2 gives an edit alone: 2
  // + 1 + 2 + 2 = 7.
  ASSERT_EQ(plan.rows.size(), 7u);
  EXPECT_EQ(plan.rows[0].kind, kRowEdited);
  EXPECT_EQ(plan.rows[1].kind, kRowSplit);
  // A split refers to its edit by position in the rows, here row 0.
  EXPECT_EQ(plan.rows[1].parentRow, 0);
  EXPECT_TRUE(plan.rows[1].ticked);
  // Paragraphs count from zero. The heading is the second one, so the words put before it become
  // the new block and the chapter keeps its history.
  EXPECT_EQ(plan.rows[1].keeperParagraph, 1u);
  EXPECT_EQ(plan.rows[1].note, u"the chapter title keeps this block's history");
  EXPECT_EQ(plan.rows[1].after, u"becomes 2 blocks");
  EXPECT_EQ(plan.rows[1].paragraphs, (std::vector<std::u16string>{u"Some words", u"# New title"}));
  // A body block with several versions stays one block.
  EXPECT_EQ(plan.rows[2].kind, kRowEdited);
  EXPECT_EQ(plan.rows[2].blockId, 2u);
  EXPECT_EQ(plan.rows[2].note, u"gained a paragraph break; kept as one block");
  // The unchanged paragraph keeps the block's history.
  EXPECT_EQ(plan.rows[4].kind, kRowSplit);
  EXPECT_EQ(plan.rows[4].keeperParagraph, 1u);
  EXPECT_EQ(plan.rows[4].note, u"the unchanged paragraph keeps this block's history");
  // None of block 4's paragraphs matches the old text, so the first one is the keeper.
  EXPECT_EQ(plan.rows[6].keeperParagraph, 0u);
  EXPECT_EQ(plan.rows[6].note, u"the first paragraph keeps this block's history");
}

TEST(ChangeClassification, StylesAndLabels) {
  ExchangeItem scene = TextItem(3, u"* * *");
  scene.structure = 4;
  scene.label = u"scene break";
  Scenario s({TextItem(1, u"A."), TextItem(2, u"B."), scene, TextItem(4, u"D."), TextItem(5, u"E.")});
  s.Entry(1).hasStyle = true;
  s.Entry(1).style = 2;  // changed only in the file
  s.Entry(2).hasStyle = true;
  s.Entry(2).style = 1;
  s.Item(2).style = 3;   // the program changed it too
  // The label still begins with the words that make the block a scene break, but any change to it
  // could alter that role, so the row is left unticked.
  s.Entry(3).label = u"scene break; note: tighten";
  s.Entry(4).hasLabel = true;
  s.Entry(4).label = u"chapter";
  s.Entry(5).hasLabel = true;
  // A plain note does not affect the structure, which is why this label change alone among the
  // three is ticked.
  s.Entry(5).label = u"note: check dates";
  const auto plan = Plan(s);
  ASSERT_EQ(plan.rows.size(), 5u);
  EXPECT_EQ(plan.rows[0].kind, kRowStyle);
  EXPECT_TRUE(plan.rows[0].ticked);
  // The item was exported with its default style, shown as p, and style 2 is shown as h2.
  EXPECT_EQ(plan.rows[0].before, u"p");
  EXPECT_EQ(plan.rows[0].after, u"h2");
  EXPECT_FALSE(plan.rows[1].ticked);
  EXPECT_EQ(plan.rows[1].note, u"you also changed this block's style in Quillfern");
  EXPECT_EQ(plan.rows[2].kind, kRowLabel);
  EXPECT_FALSE(plan.rows[2].ticked);
  EXPECT_EQ(plan.rows[2].note, u"this block is a scene break, and the new label may change that");
  EXPECT_FALSE(plan.rows[3].ticked);
  EXPECT_EQ(plan.rows[3].note, u"the new label may make this block a chapter or a break");
  EXPECT_EQ(plan.rows[3].before, u"(none)");
  EXPECT_TRUE(plan.rows[4].ticked);

  // A file that still carries the exported style changed nothing.
  Scenario t({TextItem(1, u"A.")});
  // Here the program changed the style after the export. The file differs from the program but not
  // from the record, so there is nothing to import.
  t.Item(1).style = 2;
  EXPECT_TRUE(Plan(t).rows.empty());
  t.Entry(1).hasStyle = true;
  t.Entry(1).style = 1;
  // Without the record, style 1 in the file and style 2 in the program could each be the newer
  // one. The row is therefore offered with a note that it cannot be verified.
  const auto unrecorded = Plan(t, false);
  ASSERT_EQ(unrecorded.rows.size(), 1u);
  EXPECT_EQ(unrecorded.rows[0].note, u"cannot be verified without the export record");
}

TEST(ChangeClassification, PicturesAndPictureReferences) {
  ExchangeItem picture;
  picture.id = 1;
  picture.type = kExchangeImage;
  Scenario s({picture, TextItem(2, u"![old](a.png)"), TextItem(3, u"Text.")});
  // A picture block has no text to edit. The words are reported in a message so that they are not
  // lost unnoticed, and the block counts as unchanged.
  s.Entry(1).text = u"Some prose under the picture.";
  // A reference that was always there and did not change: no message.
  s.Entry(2).imagePath = u"a.png";
  // One entry changes three things. The new text gives the one row, while the change of type and
  // the picture reference are reported in messages.
  s.Entry(3).text = u"![new](b.png)";
  s.Entry(3).imagePath = u"b.png";
  s.Entry(3).hasType = true;
  s.Entry(3).type = kExchangeNotes;
  const auto plan = Plan(s);
  // These are the picture and block 2, whose reference was already there at export.
  EXPECT_EQ(plan.unchangedCount, 2u);
  ASSERT_EQ(plan.rows.size(), 1u);
  const std::u16string prefix1 = u"Line " + DecimalString(s.Entry(1).line);
  const std::u16string prefix3 = u"Line " + DecimalString(s.Entry(3).line);
  EXPECT_EQ(plan.messages,
            (std::vector<std::u16string>{
                prefix1 + u": text written under picture block 1 was not imported (Some prose under the picture.).",
                prefix3 + u": block 3 cannot change its type, so that was ignored.",
                prefix3 + u": a picture reference was written into text block 3; the picture itself was not moved."}));
}

TEST(ChangeClassification, BlocksGoneFromOneSide) {
  ExchangeItem picture;
  picture.id = 3;
  picture.type = kExchangeImage;
  ExchangeItem chapter = TextItem(5, u"Chapter");
  chapter.structure = 1;
  Scenario s({TextItem(1, u"Deleted in the program."), TextItem(2, u"Emptied and deleted."), picture,
              TextItem(4, u"Deleted in the file."), chapter, TextItem(6, u"Stays."), TextItem(7, u"Also stays.")});
  // Removing the items after the scenario is built leaves them in the record and the file, which
  // is how a deletion after export looks. The first three positions hold ids 1 to 3.
  s.items.erase(s.items.begin(), s.items.begin() + 3);  // 1, 2 and 3 deleted in the program
  s.Entry(2).text.clear();
  s.DropEntry(4);
  s.DropEntry(5);
  // Block 8 is in neither the file nor the record, so it is known to be newer than the export and
  // is not taken for a deletion.
  s.items.push_back(TextItem(8, u"Added in the program."));
  const auto plan = Plan(s);
  ASSERT_EQ(plan.rows.size(), 3u);
  EXPECT_EQ(plan.rows[0].kind, kRowRestore);
  EXPECT_EQ(plan.rows[0].blockId, 1u);
  // Bringing the block back would undo a deletion made in the program, so that is left to the
  // user.
  EXPECT_FALSE(plan.rows[0].ticked);
  EXPECT_EQ(plan.rows[0].note, u"this block was deleted in Quillfern after the export");
  EXPECT_EQ(plan.rows[1].kind, kRowDeleted);
  EXPECT_EQ(plan.rows[1].blockId, 4u);
  // Block 4 is unchanged since the export, so its absence from the file is taken as a wish to
  // delete it. Losing the chapter in block 5 needs a tick by hand.
  EXPECT_TRUE(plan.rows[1].ticked);
  EXPECT_EQ(plan.rows[1].note, u"");
  EXPECT_EQ(plan.rows[2].blockId, 5u);
  EXPECT_FALSE(plan.rows[2].ticked);
  EXPECT_EQ(plan.rows[2].note, u"deleting this block removes a chapter");
  ASSERT_EQ(plan.messages.size(), 2u);
  // The messages start with a line number, so their endings are compared. An emptied entry and a
  // picture both lack text to restore, and the picture gets an added explanation.
  EXPECT_TRUE(plan.messages[0].ends_with(
      u": block 2 was deleted in Quillfern, and this file holds nothing that could bring it back."));
  EXPECT_TRUE(plan.messages[1].ends_with(
      u": block 3 was deleted in Quillfern, and this file holds nothing that could bring it back (pictures do not "
      u"travel with the file)."));
}

TEST(ChangeClassification, UnknownAndRepeatedBlocks) {
  Scenario s({TextItem(1, u"One."), TextItem(2, u"Two.")});
  s.parsed.entries.push_back(s.Entry(1));  // the same id twice
  // Edited through back(), because two entries now carry id 1 and this must be the later one.
  s.parsed.entries.back().text = u"One, again.";
  ExchangeEntry unknown = s.Entry(2);
  unknown.id = 50;
  // Not the deleted block's text alone (that would be the block under a
  // changed id), but one of its paragraphs.
  unknown.text = u"Two.\n\nAnd a second paragraph.";
  s.parsed.entries.push_back(unknown);
  // Must come after the copy above, which is made from this entry.
  s.DropEntry(2);
  s.items[1].versionCount = 2;
  auto plan = Plan(s, false);
  ASSERT_EQ(plan.rows.size(), 3u);
  EXPECT_EQ(plan.rows[0].kind, kRowAdded);
  EXPECT_FALSE(plan.rows[0].ticked);
  EXPECT_EQ(plan.rows[0].note, u"second copy of block 1; added as a new block only if you tick it");
  EXPECT_EQ(plan.rows[1].kind, kRowAdded);
  EXPECT_EQ(plan.rows[1].note, u"unknown block; may be one you deleted, so it is not added unless you tick it");
  EXPECT_EQ(plan.rows[2].kind, kRowDeleted);
  EXPECT_FALSE(plan.rows[2].ticked);
  // Reasons are joined by semicolons in one note. The last one comes from the unknown entry, whose
  // first paragraph is block 2's text.
  EXPECT_EQ(plan.rows[2].note,
            u"no export record, so this may be a block you added since; 2 versions would be removed; its text is still "
            u"present under another marker");
  // With the record the doubt goes away: id 50 was not exported, so the note states plainly that
  // the block is not part of the document.
  plan = Plan(s);
  EXPECT_EQ(plan.rows[1].note, u"this block is not part of the document");
}

// The checks build on one another by changing the same two objects, so their order matters.
TEST(ChangeClassification, AssessesRemovals) {
  ExchangeItem item = TextItem(1, u"Text.");
  ExportRecordItem recorded;
  recorded.blockId = 1;
  recorded.hasXhash = true;
  recorded.xhash = ExactTextHash(u"Text.");
  // The text still has the recorded exact hash and no other reason applies, so the removal raises
  // no objection.
  EXPECT_TRUE(AssessBlockRemoval(item, &recorded, false).safe);
  // The last argument says that there is no record, and it decides the reason even though a
  // matching recorded item is passed.
  EXPECT_EQ(AssessBlockRemoval(item, &recorded, true).reasons, u"no export record, so this may be a block you added since");
  recorded.label = u"note: x";
  EXPECT_EQ(AssessBlockRemoval(item, &recorded, false).reasons,
            u"you changed this block's heading or label in Quillfern after the export");
  // The label still differs as well, but a change to the text takes its place and a single reason
  // is given.
  recorded.xhash = 1;
  EXPECT_EQ(AssessBlockRemoval(item, &recorded, false).reasons, u"you changed this block in Quillfern after the export");
  // Without an exact hash a change can be neither shown nor ruled out, so that reason replaces the
  // earlier ones. The picture type and structure 3, a page break, then add their own.
  recorded.hasXhash = false;
  item.type = kExchangeImage;
  item.structure = 3;
  EXPECT_EQ(AssessBlockRemoval(item, &recorded, false).reasons,
            u"this export predates exact comparison, so it cannot be confirmed; a picture cannot be recovered from this "
            u"file; deleting this block removes a page break");
}
