// Tests of the text commands: split, chapter start, importer split, joins,
// summary points and Replace All, each as one undo step.
#include "document/TextCommands.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "DocumentTestSupport.h"
#include "platform/TextConvert.h"
#include "tests/support/DistinctSentences.h"

namespace {

using docsupport::Fingerprint;
using docsupport::LiveTexts;
using docsupport::TestDoc;

// One call of ReplaceAllInText: the three texts and two switches go in, and `expected` and `count`
// are checked apart, because the function edits its text in place and returns only the number of
// replacements.
struct ReplaceCase {
  std::u16string text, find, replacement;
  bool matchCase, wholeWord;
  std::u16string expected;
  uint32_t count;
};

// The rows fix what counts as a whole word. An apostrophe, straight or curled, ties what follows
// to the word, so "dog" is not found in "dog's", and an underscore does the same in "dog_x", while
// a full stop ends a word. Case is ignored beyond ASCII too: a search for "été" also finds "ÉTÉ".
// An empty search text matches nothing, where otherwise it would match at every position. In "xaa
// aa" the first "aa" is refused for the x before it, and the search goes on to the second. "aaa"
// gives "ba", since matches are taken from the left and do not overlap.
TEST(ReplaceAllInText, Cases) {
  const ReplaceCase cases[] = {
      {u"The cat sat", u"cat", u"dog", false, false, u"The dog sat", 1},
      {u"Cat cat CAT", u"cat", u"x", false, false, u"x x x", 3},
      {u"Cat cat", u"cat", u"x", true, false, u"Cat x", 1},
      {u"the dog's bone", u"dog", u"cat", false, true, u"the dog's bone", 0},
      {u"the dog's bone", u"dog", u"cat", false, false, u"the cat's bone", 1},
      {u"the dog\u2019s dogs", u"dog", u"cat", false, true, u"the dog\u2019s dogs", 0},
      {u"dogs dog_x dog.", u"dog", u"cat", false, true, u"dogs dog_x cat.", 1},
      {u"xaa aa", u"aa", u"b", false, true, u"xaa b", 1},
      {u"aaa", u"aa", u"b", false, false, u"ba", 1},
      {u"\u00C9T\u00C9 \u00E9t\u00E9", u"\u00E9t\u00E9", u"summer", false, false, u"summer summer", 2},
      {u"text", u"", u"x", false, false, u"text", 0},
      {u"", u"a", u"x", false, false, u"", 0},
  };
  for (const auto& c : cases) {
    // The case is const and the function writes into its argument, so each row works on its own
    // copy.
    std::u16string text = c.text;
    EXPECT_EQ(document::ReplaceAllInText(text, c.find, c.replacement, c.matchCase, c.wholeWord), c.count);
    EXPECT_EQ(text, c.expected);
  }
}

// `position` counts UTF-16 units from the start of the text. `head` and `tail` are read only where
// `splits` is true, so the refused rows leave them empty.
struct SplitCase {
  std::u16string text;
  size_t position;
  bool splits;
  std::u16string head, tail;
};

// "Hello world." is 12 units long, so position 12 falls on the line feed or space after it, and
// that separator goes into neither part. A split is refused when either part would be blank:
// "\n\nHello" at 1 has only a line feed before the cut, "Hello\n\n" at 6 only one after it, and
// "Hello" at 5 nothing at all.
TEST(SplitBlockAtPosition, TrimsPartsAndRefusesBlankOnes) {
  const SplitCase cases[] = {
      {u"Hello world.\nSecond line.", 12, true, u"Hello world.", u"Second line."},
      {u"Hello world. Second line.", 12, true, u"Hello world.", u"Second line."},
      {u"\n\nHello", 1, false, {}, {}},
      {u"Hello\n\n", 6, false, {}, {}},
      {u"Hello", 5, false, {}, {}},
  };
  for (const auto& c : cases) {
    TestDoc t({c.text});
    uint32_t newId = 0;
    ASSERT_EQ(t.doc.SplitBlockAtPosition(t.Id(0), c.position, newId), c.splits) << c.position;
    // A refused split must leave the book with its one block, and no later check applies to it.
    if (!c.splits) {
      EXPECT_EQ(t.doc.book.blocks.size(), 1u);
      continue;
    }
    EXPECT_EQ(LiveTexts(t.doc.book), (std::vector<std::u16string>{c.head, c.tail}));
    EXPECT_EQ(t.Id(1), newId);
    // This call only changes the book. The undo step and the view's hint come with
    // ChangeBlockStructureAt, so code that calls the bare split has to supply both itself.
    EXPECT_TRUE(t.doc.UndoSteps().empty());
    EXPECT_TRUE(t.view.hints.empty());
  }
}

// The position is given in the live text, and every other version is cut after its matching
// sentence. Chapter structure and note stay with the first part, while grade and colour go to both
// parts of each version.
TEST(ChangeBlockStructureAt, SplitsEveryVersionAsOneStep) {
  TestDoc t({u"One is here. Two is there."});
  BookBlock& block = t.Block(0);
  block.note = u"keep";
  block.structure = kStructureChapter;
  block.versions[0].grade = 2;
  block.versions[0].colour = 0x0000FF;
  // The copy brings the id of version 0 with it, so a new one is taken from nextVersionId at once;
  // version ids must stay unique.
  block.versions.push_back(block.versions[0]);
  block.versions[1].id = t.doc.nextVersionId++;
  block.versions[1].SetText(u"One is here! Two is there!");
  block.versions.push_back(block.versions[0]);
  block.versions[2].id = t.doc.nextVersionId++;
  block.versions[2].grade = 5;
  block.versions[2].SetText(u"One is here? Two is there?");
  // Taken after all the setup above, since the undo at the end must bring back exactly this state
  // with its three versions.
  const auto before = Fingerprint(t.doc.book);
  const uint32_t id = t.Id(0);

  ASSERT_TRUE(t.doc.ChangeBlockStructureAt(id, 12));
  ASSERT_EQ(t.doc.book.blocks.size(), 2u);
  const BookBlock& first = t.Block(0);
  const BookBlock& second = t.Block(1);
  EXPECT_EQ(first.note, u"keep");
  EXPECT_EQ(first.structure, kStructureChapter);
  EXPECT_EQ(second.note, u"");
  EXPECT_EQ(second.structure, kStructureBody);
  ASSERT_EQ(second.versions.size(), 3u);
  const std::u16string heads[] = {u"One is here.", u"One is here!", u"One is here?"};
  const std::u16string tails[] = {u"Two is there.", u"Two is there!", u"Two is there?"};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(first.versions[i].text, heads[i]);
    EXPECT_EQ(second.versions[i].text, tails[i]);
    EXPECT_EQ(second.versions[i].grade, first.versions[i].grade);
    EXPECT_EQ(second.versions[i].colour, first.versions[i].colour);
    // Word counts are worked out again for the part: "Two is there." has 3 words, where the uncut
    // version had 6.
    EXPECT_EQ(second.versions[i].wordCount, 3u);
    // The second part's versions are new ones, so none may share an id with a version left in the
    // first block.
    for (const auto& v : first.versions) EXPECT_NE(second.versions[i].id, v.id);
  }
  EXPECT_NE(second.versions[0].id, second.versions[1].id);
  // The view hears of the split once, with the ids of both blocks, however many versions were cut.
  ASSERT_EQ(t.view.structures.size(), 1u);
  EXPECT_EQ(t.view.structures[0].firstBlockId, id);
  EXPECT_EQ(t.view.structures[0].secondBlockId, second.id);
  EXPECT_EQ(t.view.hints.back().first, HintBlocksSplit);
  EXPECT_EQ(t.doc.UndoSteps().size(), 1u);
  ASSERT_TRUE(t.doc.Undo());
  EXPECT_EQ(Fingerprint(t.doc.book), before);
}

// Versions of 20,000 sentences, far too many for a table of every pair of
// sentences: each other version (one with a sentence more at its start, one
// with a sentence left out, one with some edited) is cut after the same
// sentence as the live one.
TEST(ChangeBlockStructureAt, CutsLongVersionsAfterTheSameSentence) {
  using testing_support::DistinctSentence;
  // Sentence 900,000 lies outside the 0 to 19,999 used below, so the one put at the start of
  // `longer` has no partner in the live text and shifts all that follow by one.
  std::u16string live, longer = DistinctSentence(900'000), shorter, edited;
  for (size_t i = 0; i < 20'000; ++i) {
    const std::u16string sentence = DistinctSentence(i);
    const std::u16string separator = i == 0 ? u"" : u" ";
    live += separator + sentence;
    longer += u" " + sentence;
    // The sentence left out comes before the cut at 10,000, so cutting by sentence number would go
    // wrong here: the first part holds 10,000 sentences in `shorter`, 10,001 in the live text and
    // 10,002 in `longer`.
    if (i != 7'000) shorter += separator + sentence;
    // Edits fall on sentences 50, 150, 250 and so on, 200 in all. Sentence 10,000 is not among
    // them, so it can be looked up word for word in every version.
    edited += separator + (i % 100 == 50 ? testing_support::Edited(sentence) : sentence);
  }
  TestDoc t({live});
  BookBlock& block = t.Block(0);
  for (const auto& text : {longer, shorter, edited}) {
    block.versions.push_back(block.versions[0]);
    block.versions.back().id = t.doc.nextVersionId++;
    block.versions.back().SetText(text);
  }
  const std::u16string last = DistinctSentence(10'000);

  ASSERT_TRUE(t.doc.ChangeBlockStructureAt(t.Id(0), live.find(last) + last.size()));
  ASSERT_EQ(t.doc.book.blocks.size(), 2u);
  size_t index = 0;
  for (const auto& text : {live, longer, shorter, edited}) {
    // The cut comes right after the sentence, and the tail starts one unit later because the space
    // between the sentences is dropped.
    const size_t cut = text.find(last) + last.size();
    EXPECT_EQ(t.Block(0).versions[index].text.str(), text.substr(0, cut)) << index;
    EXPECT_EQ(t.Block(1).versions[index].text.str(), text.substr(cut + 1)) << index;
    ++index;
  }
}

// After position 6 only a line feed is left, so the split is refused, and the document must not
// come out marked as modified.
TEST(ChangeBlockStructureAt, RefusedSplitRecordsNothing) {
  TestDoc t({u"Hello\n\n"});
  EXPECT_FALSE(t.doc.ChangeBlockStructureAt(t.Id(0), 6));
  EXPECT_TRUE(t.doc.UndoSteps().empty());
  EXPECT_FALSE(t.doc.IsModified());
}

// "# The Storm" is 11 units long, so the cut falls at the line's end. The second part does not
// inherit the heading style but becomes a plain body paragraph. Split and chapter mark together
// make one undo step.
TEST(MakeChapterStart, FirstPartBecomesTheChapter) {
  TestDoc t({u"# The Storm\nRain fell all night."});
  t.Block(0).paragraphStyle = kStyleHeading;
  ASSERT_TRUE(t.doc.MakeChapterStart(t.Id(0), 11));
  EXPECT_EQ(LiveTexts(t.doc.book), (std::vector<std::u16string>{u"# The Storm", u"Rain fell all night."}));
  EXPECT_EQ(t.Block(0).structure, kStructureChapter);
  EXPECT_EQ(t.Block(1).structure, kStructureBody);
  EXPECT_EQ(t.Block(1).paragraphStyle, kStyleParagraph);
  EXPECT_EQ(t.doc.UndoSteps().size(), 1u);
}

TEST(SplitBlock, CutsByTheImporterKeepingTheFirstIds) {
  TestDoc t({u"A first paragraph of some length.\n\nA second paragraph of some length.\n\n* * *\n\nA third one."});
  // With 0 the importer joins no short paragraphs, so the text gives four pieces: two paragraphs,
  // the scene break and the last paragraph.
  t.doc.chunking.orphanMaxLength = 0;
  BookBlock& block = t.Block(0);
  block.note = u"note";
  block.versions[0].grade = 3;
  const uint32_t id = block.id, versionId = block.versions[0].id;
  const auto before = Fingerprint(t.doc.book);

  ASSERT_TRUE(t.doc.SplitBlock(id));
  ASSERT_EQ(t.doc.book.blocks.size(), 4u);
  EXPECT_EQ(LiveTexts(t.doc.book)[0], u"A first paragraph of some length.");
  EXPECT_EQ(LiveTexts(t.doc.book)[1], u"A second paragraph of some length.");
  EXPECT_EQ(t.Block(2).structure, kStructureSceneBreak);
  // The first piece is still the old block, with its id, version id, note and the selection. The
  // later pieces take over the grade but not the note.
  EXPECT_EQ(t.Id(0), id);
  EXPECT_EQ(t.Block(0).versions[0].id, versionId);
  EXPECT_EQ(t.Block(0).note, u"note");
  EXPECT_EQ(t.Block(1).note, u"");
  EXPECT_EQ(t.Block(1).versions[0].grade, 3);
  EXPECT_EQ(t.doc.book.selectedBlockId, id);
  ASSERT_EQ(t.view.structures.size(), 1u);
  // Although three blocks are added, the view is given one structure change, which names the
  // second piece.
  EXPECT_EQ(t.view.structures[0].secondBlockId, t.Id(1));
  EXPECT_EQ(t.doc.UndoSteps().size(), 1u);
  ASSERT_TRUE(t.doc.Undo());
  EXPECT_EQ(Fingerprint(t.doc.book), before);
}

// With the settings a book starts with, a block that shows two or three
// short paragraphs is cut into them: the import's merging of short pieces,
// which made such blocks, does not join them again. A block whose lines make
// one paragraph stays whole.
TEST(SplitBlock, CutsShortParagraphsTheBlockShows) {
  struct Case {
    std::u16string text;
    std::vector<std::u16string> pieces;
  };
  const Case cases[] = {
      {u"She opened the door.\nThe hall was dark.", {u"She opened the door.", u"The hall was dark."}},
      {u"She opened the door.\n\nThe hall was dark.", {u"She opened the door.", u"The hall was dark."}},
      {u"One.\nTwo.\nThree.", {u"One.", u"Two.", u"Three."}},
      {u"A line that runs on\nand ends here.", {u"A line that runs on\nand ends here."}},
  };
  for (const Case& c : cases) {
    TestDoc t({c.text});
    ASSERT_EQ(t.doc.chunking.orphanMaxLength, 200u);
    // The return value tells whether anything was cut, so a text that stays in one piece must give
    // false. The last row does so because its first line ends without closing a sentence.
    EXPECT_EQ(t.doc.SplitBlock(t.Id(0)), c.pieces.size() > 1) << platform::Utf16ToUtf8(c.text);
    EXPECT_EQ(LiveTexts(t.doc.book), c.pieces) << platform::Utf16ToUtf8(c.text);
    // The limit of 200 would join these pieces again, 20 and 18 units in the first row. The
    // command gets round that without leaving the book's own setting changed.
    EXPECT_EQ(t.doc.chunking.orphanMaxLength, 200u);
  }
}

TEST(SplitBlock, RefusesSeveralVersionsSummariesAndSinglePieces) {
  const std::u16string twoParagraphs = u"A first paragraph of some length.\n\nA second paragraph of some length.";
  TestDoc t({twoParagraphs, twoParagraphs, u"Only one paragraph."});
  t.doc.chunking.orphanMaxLength = 0;
  // Blocks 0 and 1 hold text that would split, so what refuses them is the second version in one
  // and the summary kind in the other. Block 2 is refused because its text makes a single piece.
  t.Block(0).versions.push_back(t.Block(0).versions[0]);
  t.Block(1).kind = kBlockSummary;
  for (size_t i = 0; i < 3; ++i) EXPECT_FALSE(t.doc.SplitBlock(t.Id(i))) << i;
  EXPECT_EQ(t.doc.book.blocks.size(), 3u);
  EXPECT_TRUE(t.doc.UndoSteps().empty());
}

// Block 0 becomes two, "Alone." has nothing to cut, and the last block is passed over for its
// second version: 2 + 1 + 1 = 4 blocks. The view is told to rebuild everything.
TEST(AutoSplitParagraphs, SplitsEligibleBlocksAsOneStep) {
  const std::u16string twoParagraphs = u"A first paragraph of some length.\n\nA second paragraph of some length.";
  TestDoc t({twoParagraphs, u"Alone.", twoParagraphs});
  t.doc.chunking.orphanMaxLength = 0;
  t.Block(2).versions.push_back(t.Block(2).versions[0]);
  t.doc.book.selectedBlockId = t.Id(0);
  const uint32_t firstId = t.Id(0);
  const auto before = Fingerprint(t.doc.book);
  ASSERT_TRUE(t.doc.AutoSplitParagraphs());
  EXPECT_EQ(t.doc.book.blocks.size(), 4u);
  EXPECT_EQ(t.Id(0), firstId);
  EXPECT_EQ(t.doc.book.selectedBlockId, firstId);
  EXPECT_EQ(LiveTexts(t.doc.book)[2], u"Alone.");
  EXPECT_EQ(t.view.hints.back().first, HintRebuildAll);
  EXPECT_EQ(t.doc.UndoSteps().size(), 1u);
  ASSERT_TRUE(t.doc.Undo());
  EXPECT_EQ(Fingerprint(t.doc.book), before);
}

TEST(AutoSplitParagraphs, NothingEligibleRecordsNothing) {
  TestDoc t({u"A first paragraph of some length.\n\nA second paragraph of some length."});
  t.Block(0).versions.push_back(t.Block(0).versions[0]);
  EXPECT_FALSE(t.doc.AutoSplitParagraphs());
  EXPECT_TRUE(t.doc.UndoSteps().empty());
  EXPECT_FALSE(t.doc.IsModified());
}

// Replaces the block's versions with `texts`, each under a new id. `live` is an index into `texts`
// and must be below its size. Grades are 10 * index + i, so a version can be traced after a merge:
// version 2 of block 1 has grade 12.
void SetVersions(TestDoc& t, size_t index, const std::vector<std::u16string>& texts, uint32_t live) {
  BookBlock& block = t.Block(index);
  block.versions.clear();
  for (size_t i = 0; i < texts.size(); ++i) {
    BlockVersion& version = block.versions.emplace_back();
    version.id = t.doc.nextVersionId++;
    version.grade = static_cast<int32_t>(10 * index + i);
    version.SetText(texts[i]);
  }
  block.liveIndex = block.editIndex = live;
}

// The live versions a1 and b0 are joined first of all, whatever their positions. The others pair
// up in order, a0 with b1, and b2, which has no partner left, is joined to the live a1 and added
// at the end with its own grade of 12. The first block's versions keep their ids and places, so
// its live index still holds.
TEST(MergeWithNextBlock, JoinsLiveVersionsWithEachOther) {
  TestDoc t({u"", u"", u"after"});
  SetVersions(t, 0, {u"a0", u"a1"}, 1);
  SetVersions(t, 1, {u"b0", u"b1", u"b2"}, 0);
  const uint32_t id = t.Id(0), nextId = t.Id(1);
  const auto ownIds = std::vector<uint32_t>{t.Block(0).versions[0].id, t.Block(0).versions[1].id};
  const auto before = Fingerprint(t.doc.book);

  ASSERT_TRUE(t.doc.MergeWithNextBlock(id));
  ASSERT_EQ(t.doc.book.blocks.size(), 2u);
  const BookBlock& merged = t.Block(0);
  ASSERT_EQ(merged.versions.size(), 3u);
  EXPECT_EQ(merged.versions[0].text, u"a0\nb1");
  EXPECT_EQ(merged.versions[1].text, u"a1\nb0");
  EXPECT_EQ(merged.versions[2].text, u"a1\nb2");
  EXPECT_EQ(merged.versions[0].id, ownIds[0]);
  EXPECT_EQ(merged.versions[1].id, ownIds[1]);
  EXPECT_EQ(merged.versions[2].grade, 12);
  EXPECT_EQ(merged.liveIndex, 1u);
  EXPECT_EQ(merged.editIndex, 1u);
  ASSERT_EQ(t.view.structures.size(), 1u);
  EXPECT_EQ(t.view.structures[0].secondBlockId, nextId);
  EXPECT_EQ(t.view.hints.back().first, HintBlockRestructured);
  ASSERT_TRUE(t.doc.Undo());
  EXPECT_EQ(Fingerprint(t.doc.book), before);
}

TEST(MergeWithNextBlock, RefusedCases) {
  TestDoc t({u"one", u"two", u"three", u"four"});
  t.Block(1).structure = kStructureChapter;
  EXPECT_FALSE(t.doc.MergeWithNextBlock(t.Id(0)));  // next is a chapter start
  EXPECT_FALSE(t.doc.MergeWithNextBlock(t.Id(1)));  // this is a chapter start
  EXPECT_FALSE(t.doc.MergeWithNextBlock(t.Id(3)));  // last block
  // Changed only now, as the check above needed this block as the last one. Here it is the
  // neighbour that cannot be joined as text.
  t.Block(3).kind = kBlockPicture;
  EXPECT_FALSE(t.doc.MergeWithNextBlock(t.Id(2)));
  EXPECT_TRUE(t.doc.UndoSteps().empty());
}

// A line feed is put in only where one is needed: "ends\n" already has its own, and an empty first
// text gets none, so the result is "x" and not a line feed and "x". After the first merge the
// empty block stands at index 1.
TEST(MergeWithNextBlock, NoExtraLineFeed) {
  TestDoc t({u"ends\n", u"next", u"", u"x"});
  ASSERT_TRUE(t.doc.MergeWithNextBlock(t.Id(0)));
  EXPECT_EQ(LiveTexts(t.doc.book)[0], u"ends\nnext");
  ASSERT_TRUE(t.doc.MergeWithNextBlock(t.Id(1)));
  EXPECT_EQ(LiveTexts(t.doc.book)[1], u"x");
}

// A block that continues the paragraph an import cut joins it again as one
// paragraph: after one space, or directly where the cut fell inside a word;
// a line feed would make the paragraph two.
TEST(MergeWithNextBlock, ACutParagraphJoinsAsItWasCut) {
  struct Case {
    uint8_t continuation;
    std::u16string first, second, joined;
  };
  const Case cases[] = {
      {kContinuationSpace, u"The tide came in slowly", u"over the sand.", u"The tide came in slowly over the sand."},
      {kContinuationDirect, u"See https://example.org/a/long/pa", u"th/to/the/page.",
       u"See https://example.org/a/long/path/to/the/page."},
      {kContinuationNone, u"The tide came in.", u"The gulls rose.", u"The tide came in.\nThe gulls rose."}};
  for (const Case& c : cases) {
    TestDoc t({c.first, c.second});
    // The mark sits on the second block and says how it follows the one before it.
    t.Block(1).continuation = c.continuation;
    ASSERT_TRUE(t.doc.MergeWithNextBlock(t.Id(0)));
    EXPECT_EQ(LiveTexts(t.doc.book), std::vector<std::u16string>{c.joined}) << int(c.continuation);
  }
}

// The search text is trimmed and compared without regard to case, and spaces before a paragraph's
// text are skipped, so " chapter " finds "  Chapter One" and "CHAPTER two". "Chap" is shorter than
// the search text and does not match.
TEST(AddSummaryPoints, InsertsOnceBeforeMatchingParagraphs) {
  TestDoc t({u"  Chapter One", u"Rain.", u"CHAPTER two", u"Chap"});
  t.doc.book.selectedBlockId = t.Id(2);
  const auto before = Fingerprint(t.doc.book);
  EXPECT_EQ(t.doc.AddSummaryPoints(u" chapter "), 2u);
  ASSERT_EQ(t.doc.book.blocks.size(), 6u);
  EXPECT_EQ(t.Block(0).kind, kBlockSummary);
  EXPECT_EQ(t.Block(0).note, u"Summary");
  EXPECT_EQ(t.Block(3).kind, kBlockSummary);
  // The selected paragraph has moved to index 4, and the selection is now on the summary put in
  // before it.
  EXPECT_EQ(t.doc.book.selectedBlockId, t.Id(3));
  EXPECT_EQ(t.view.hints.back().first, HintBlockListChanged);
  // Both paragraphs already have a summary before them, so a second run adds none. A blank search
  // text matches nothing, and neither call records an undo step.
  EXPECT_EQ(t.doc.AddSummaryPoints(u"Chapter"), 0u);
  EXPECT_EQ(t.doc.AddSummaryPoints(u"  "), 0u);
  EXPECT_EQ(t.doc.UndoSteps().size(), 1u);
  ASSERT_TRUE(t.doc.Undo());
  EXPECT_EQ(Fingerprint(t.doc.book), before);
}

TEST(ReplaceInBook, FiveBlocksAreOneUndoStep) {
  TestDoc t({u"a cat", u"cat b", u"no", u"cat cat", u"the cat", u"Cat!"});
  const auto before = Fingerprint(t.doc.book);
  uint32_t blocks = 0;
  // The 0 stands for the whole book. The matches are 1 + 1 + 0 + 2 + 1 + 1 = 6 in five blocks, and
  // the view gets one hint for each changed block, not for each match.
  EXPECT_EQ(t.doc.ReplaceInBook(u"cat", u"dog", false, true, 0, blocks), 6u);
  EXPECT_EQ(blocks, 5u);
  EXPECT_EQ(LiveTexts(t.doc.book),
            (std::vector<std::u16string>{u"a dog", u"dog b", u"no", u"dog dog", u"the dog", u"dog!"}));
  EXPECT_EQ(t.view.hints.size(), 5u);
  EXPECT_EQ(t.doc.UndoSteps().size(), 1u);
  ASSERT_TRUE(t.doc.Undo());
  EXPECT_EQ(Fingerprint(t.doc.book), before);

  // A block id limits the command to that block, so the "cat" in block 0 stays.
  EXPECT_EQ(t.doc.ReplaceInBook(u"cat", u"dog", false, false, t.Id(3), blocks), 2u);
  EXPECT_EQ(blocks, 1u);
  EXPECT_EQ(LiveTexts(t.doc.book)[0], u"a cat");
  EXPECT_EQ(t.doc.ReplaceInBook(u"zebra", u"x", false, false, 0, blocks), 0u);
  // The count of blocks is set even when nothing matches; the 1 from the call before must not
  // remain.
  EXPECT_EQ(blocks, 0u);
}

}  // namespace

namespace {

using docsupport::Fingerprint;
using docsupport::LiveTexts;
using docsupport::TestDoc;

// Each piece carries its heading level, or 0 for body text. Only one to three # signs followed by
// a space make a heading, so "#### deep" and "#hashtag" stay text, as does a # line between code
// fences. Closing # signs and blank lines around a piece are dropped.
TEST(SplitMarkdownHeadingPieces, Cases) {
  using Pieces = std::vector<std::pair<std::u16string, int32_t>>;
  const std::pair<std::u16string, Pieces> cases[] = {
      {u"", {}},
      {u"Plain text.", {{u"Plain text.", 0}}},
      {u"# Title\nBody one.\nBody two.\n\n## Part ##\n#### deep", {{u"Title", 1}, {u"Body one.\nBody two.", 0}, {u"Part", 2}, {u"#### deep", 0}}},
      {u"```\n# not a heading\n```\n### Real", {{u"```\n# not a heading\n```", 0}, {u"Real", 3}}},
      {u"#hashtag only", {{u"#hashtag only", 0}}},
  };
  for (const auto& [text, expected] : cases) {
    Pieces got;
    for (const auto& piece : document::SplitMarkdownHeadingPieces(text)) got.emplace_back(piece.text, piece.style);
    EXPECT_EQ(got, expected);
    const bool hasHeading = std::any_of(expected.begin(), expected.end(), [](const auto& p) { return p.second > 0; });
    // The quick test has to agree with the splitter, for a fenced # line as well.
    EXPECT_EQ(document::HasMarkdownHeadingLine(text), hasHeading);
  }
}

// Block 1 has a heading but two versions, so it is counted as skipped and keeps its ## mark. "No
// headings." enters neither count. Block 0 becomes a title and a paragraph, which makes five
// blocks of four, and its id, version id and note stay with the title.
TEST(ReplaceMarkdownHeadings, ConvertsOneVersionBlocksAndCountsSkipped) {
  TestDoc t({u"# The Storm\nRain fell.", u"## Two\nx", u"No headings.", u"# Alone"});
  t.Block(0).note = u"n";
  t.Block(1).versions.push_back(t.Block(1).versions[0]);
  // A block that already has the title style is still converted, because its text carries the #
  // mark.
  t.Block(3).paragraphStyle = kStyleTitle;
  const uint32_t id = t.Id(0), versionId = t.Block(0).versions[0].id;
  const auto before = Fingerprint(t.doc.book);
  uint32_t converted = 0, skipped = 0;
  ASSERT_TRUE(t.doc.ReplaceMarkdownHeadings(converted, skipped));
  EXPECT_EQ(converted, 2u);
  EXPECT_EQ(skipped, 1u);
  EXPECT_EQ(LiveTexts(t.doc.book), (std::vector<std::u16string>{u"The Storm", u"Rain fell.", u"## Two\nx", u"No headings.", u"Alone"}));
  EXPECT_EQ(t.Id(0), id);
  EXPECT_EQ(t.Block(0).versions[0].id, versionId);
  EXPECT_EQ(t.Block(0).paragraphStyle, kStyleTitle);
  EXPECT_EQ(t.Block(0).note, u"n");
  EXPECT_EQ(t.Block(1).note, u"");
  EXPECT_EQ(t.Block(1).paragraphStyle, kStyleParagraph);
  EXPECT_EQ(t.doc.UndoSteps().size(), 1u);
  ASSERT_TRUE(t.doc.Undo());
  EXPECT_EQ(Fingerprint(t.doc.book), before);

  TestDoc plain({u"Nothing here."});
  EXPECT_FALSE(plain.doc.ReplaceMarkdownHeadings(converted, skipped));
  EXPECT_TRUE(plain.doc.UndoSteps().empty());
}

}  // namespace
