// Tests of the importer's chunk passes: chapters and contents, subtitles,
// dialogue runs, short-chunk merging and long-chunk splitting.
#include "formats/ImportPostPasses.h"

#include <gtest/gtest.h>

#include <iterator>

#include "formats/ImportHeuristics.h"
#include "platform/TextConvert.h"

namespace formats {
namespace {

ImportChunk Body(std::u16string text) { return {std::move(text), kChunkBody, false}; }
ImportChunk Chapter(std::u16string text) { return {std::move(text), kChunkChapter, true}; }
ImportChunk Structured(std::u16string text) { return {std::move(text), kChunkBody, true}; }

std::u16string Long(size_t length, char16_t fill = u'x') { return std::u16string(length, fill); }

// Role (B body, C chapter, S scene break, P page break), '*' when
// structured, then the text; chunks separated by " | ".
std::string Describe(const ImportChunkList& chunks) {
  std::u16string out;
  for (const auto& chunk : chunks) {
    if (!out.empty()) out += u" | ";
    out += u"BCTPS"[std::min<size_t>(chunk.role, 4)];
    if (chunk.role == kChunkChapter && !chunk.numbered) out.back() = u'U';
    if (chunk.structured) out += u'*';
    out += u':';
    out += chunk.text.size() > 60 ? u"<" + platform::Utf8ToUtf16(std::to_string(chunk.text.size())) + u">" : chunk.text;
  }
  return platform::Utf16ToUtf8(out);
}

TEST(ImportPostPasses, MergesChapterLabelsIntoHeadings) {
  EXPECT_EQ(Describe(MergeChapterLabels({Body(u"Chapter One"), Chapter(u"## The Storm"), Body(u"Text.")})),
            "C*:## Chapter One: The Storm | B:Text.");
  // Only a plain heading-like line in front of a Markdown chapter heading.
  EXPECT_EQ(Describe(MergeChapterLabels({Body(u"It rained."), Chapter(u"## The Storm")})),
            "B:It rained. | C*:## The Storm");
  EXPECT_EQ(Describe(MergeChapterLabels({Body(u"Chapter One"), Chapter(u"##")})), "B:Chapter One | C*:##");
  EXPECT_EQ(Describe(MergeChapterLabels({Body(u"Chapter One")})), "B:Chapter One");
}

TEST(ImportPostPasses, DetectsProseChaptersAndContents) {
  const auto prose = Body(Long(100));
  struct Case {
    ImportChunkList in;
    std::string expected;
  };
  const Case cases[] = {
      {{Body(u"Chapter One"), Body(u"Chapter Two"), Body(u"Chapter Three"), prose},
       "B*:Chapter One\nChapter Two | C*:Chapter Three | B:<100>"},
      {{Body(u"Chapter One"), Body(u"Chapter Two"), Body(u"Chapter Three"), Body(u"Chapter Four"), Body(u"The End Is Near")},
       "B*:Chapter One\nChapter Two\nChapter Three\nChapter Four | B:The End Is Near"},
      // Titles between the labels belong to the contents.
      {{Body(u"Chapter 1"), Body(u"Arrival"), Body(u"Chapter 2"), Body(u"Departure"), Body(u"Chapter 3"), prose},
       "B*:Chapter 1\nArrival\nChapter 2\nDeparture | C*:Chapter 3 | B:<100>"},
      {{Body(u"Chapter 1"), Body(u"It rained.")}, "C*:Chapter 1 | B:It rained."},
      {{Body(u"Chapter 1"), Body(u"Title"), Body(u"Chapter 2"), prose}, "C*:Chapter 1 | B:Title | C*:Chapter 2 | B:<100>"},
      {{Structured(u"IV"), Body(u"# Not again"), Body(u"IV")}, "B*:IV | B:# Not again | C*:IV"},
  };
  for (const auto& c : cases) EXPECT_EQ(Describe(DetectProseChapters(c.in)), c.expected);
}

// Chapters headed by numerals count up from one, again after a division;
// one alone heads a chapter only after a division, and numerals one after
// another are a contents list.
TEST(ImportPostPasses, DetectsNumeralChapters) {
  const auto prose = Body(Long(100));
  const auto list = [](std::u16string text) { return Structured(std::move(text)); };
  struct Case {
    ImportChunkList in;
    std::string expected;
  };
  const Case cases[] = {
      {{Body(u"I"), prose, Body(u"II. THE MARKET"), prose}, "C*:I | B:<100> | C*:II. THE MARKET | B:<100>"},
      {{Body(u"Book the First"), Body(u"I. Arrival"), prose, Body(u"II. Fog"), prose, Body(u"Book the Second"),
        Body(u"I. Night"), prose},
       "B:Book the First | C*:I. Arrival | B:<100> | C*:II. Fog | B:<100> | B:Book the Second | C*:I. Night | B:<100>"},
      {{Body(u"I. Arrival"), prose}, "B:I. Arrival | B:<100>"},
      // A long title that ends in an abbreviation is no sentence.
      {{Body(u"I. Arrival"), prose, Body(u"II. A Continuation of the Notes of the Reverend Amos Hale, D.D."), prose},
       "C*:I. Arrival | B:<100> | C*:<63> | B:<100>"},
      {{Body(u"I. Arrival"), prose, Body(u"II. He went down to the harbour and looked at the boats."), prose},
       "B:I. Arrival | B:<100> | B:II. He went down to the harbour and looked at the boats. | B:<100>"},
      {{Body(u"I. Arrival"), prose, Body(u"III. Fog"), prose}, "B:I. Arrival | B:<100> | B:III. Fog | B:<100>"},
      {{Body(u"I. Arrival"), Body(u"II. Fog"), Body(u"III. Night"), prose, Body(u"I. Arrival"), prose,
        Body(u"II. Fog"), prose},
       "B:I. Arrival | B:II. Fog | B:III. Night | B:<100> | C*:I. Arrival | B:<100> | C*:II. Fog | B:<100>"},
      // Markdown reads "1. Arrival" as a list of one item.
      {{list(u"1. Arrival"), prose, list(u"2. Fog"), prose, list(u"1. a\n2. b")},
       "C*:1. Arrival | B:<100> | C*:2. Fog | B:<100> | B*:1. a\n2. b"},
  };
  for (const auto& c : cases) EXPECT_EQ(Describe(DetectNumeralChapters(c.in)), c.expected) << Describe(c.in);
}

// A title over a byline, before the chapters, is one block: the title.
TEST(ImportPostPasses, DetectsTitleBlocks) {
  const auto prose = Body(Long(100));
  struct Case {
    ImportChunkList in;
    std::string expected;
  };
  const Case cases[] = {
      {{Body(u"A header line."), Body(u"THE LANTERN KEEPERS"), Body(u"A Story of the Shore"), Body(u"by Marta Ellory"),
        Body(u"CONTENTS")},
       "B:A header line. | B*:THE LANTERN KEEPERS\nA Story of the Shore\nby Marta Ellory | B:CONTENTS"},
      {{Chapter(u"# The Tide Tables"), Body(u"By **Rowan Pell**."), prose},
       "B*:# The Tide Tables\nBy **Rowan Pell**. | B:<100>"},
      {{Body(u"Free to copy."), Body(u"The Salt Road"), Body(u"by Tamsin Ward")},
       "B:Free to copy. | B*:The Salt Road\nby Tamsin Ward"},
      {{Chapter(u"## Chapter 1"), Body(u"THE ROAD"), Body(u"by the sea")},
       "C*:## Chapter 1 | B:THE ROAD | B:by the sea"},
      {{Body(u"Chapter 1"), Body(u"By Jane Austen")}, "B:Chapter 1 | B:By Jane Austen"},
      {{Chapter(u"## One"), prose, Body(u"THE END"), Body(u"by Anyone")}, "C*:## One | B:<100> | B:THE END | B:by Anyone"},
  };
  for (const auto& c : cases) EXPECT_EQ(Describe(DetectTitleBlock(c.in)), c.expected) << Describe(c.in);
}

// A division that holds chapters takes no number; one that holds none is a
// chapter of its own.
TEST(ImportPostPasses, MarksDivisions) {
  ImportChunkList chunks = {Chapter(u"Book the First--The Harbour"), Structured(u"> An epigraph."),
                            Chapter(u"I. Arrival"),  Body(u"Text."),
                            Chapter(u"## Part II"),  Chapter(u"## Part III"),
                            Body(u"Text."),          Chapter(u"## Part IV"),
                            Chapter(u"Epilogue")};
  MarkDivisions(chunks);
  EXPECT_EQ(Describe(chunks),
            "U*:Book the First--The Harbour | B*:> An epigraph. | C*:I. Arrival | B:Text. | C*:## Part II | "
            "C*:## Part III | B:Text. | C*:## Part IV | C*:Epilogue");
}

// Only the run of labelled chapters counts: the other headings before,
// between and after it take no number, except marked ones above the run or
// deeper than it, which the chapter level settles. Without a run of two
// nothing changes.
TEST(ImportPostPasses, NumbersOnlyTheLabelledRun) {
  const auto prose = Body(Long(100));
  struct Case {
    ImportChunkList in;
    std::string expected;
  };
  const Case cases[] = {
      {{Chapter(u"PREFACE"), prose, Chapter(u"CHAPTER I"), prose, Chapter(u"The Storm"), prose,
        Chapter(u"CHAPTER II"), Chapter(u"NOTE")},
       "U*:PREFACE | B:<100> | C*:CHAPTER I | B:<100> | U*:The Storm | B:<100> | C*:CHAPTER II | U*:NOTE"},
      {{Chapter(u"Letter 1"), Chapter(u"Letter 2"), Chapter(u"Letter 3"), Chapter(u"Chapter 1"), Chapter(u"Chapter 2")},
       "U*:Letter 1 | U*:Letter 2 | U*:Letter 3 | C*:Chapter 1 | C*:Chapter 2"},
      {{Chapter(u"# The Book"), Chapter(u"## Chapter 1"), Chapter(u"#### Aside"), Chapter(u"## Chapter 2"),
        Chapter(u"# Finale")},
       "C*:# The Book | C*:## Chapter 1 | C*:#### Aside | C*:## Chapter 2 | U*:# Finale"},
      {{Chapter(u"Ship's Log"), Chapter(u"ACT I"), Chapter(u"ACT II")}, "U*:Ship's Log | C*:ACT I | C*:ACT II"},
      {{Chapter(u"The Storm"), Chapter(u"Chapter 1"), Chapter(u"The Road")}, "C*:The Storm | C*:Chapter 1 | C*:The Road"},
  };
  for (const auto& c : cases) {
    ImportChunkList chunks = c.in;
    NumberOnlyTheLabelledRun(chunks);
    EXPECT_EQ(Describe(chunks), c.expected);
  }
}

// "THE END" or "FINIS" is text only where it closes the book.
TEST(ImportPostPasses, KeepsTheClosingLineInTheBody) {
  const auto prose = Body(Long(100));
  struct Case {
    ImportChunkList in;
    std::string expected;
  };
  const Case cases[] = {
      {{Chapter(u"One"), prose, Chapter(u"THE END"), {u"", kChunkPageBreak}}, "C*:One | B:<100> | B*:THE END | P:"},
      {{Chapter(u"One"), prose, Chapter(u"## Finis.")}, "C*:One | B:<100> | B*:## Finis."},
      {{Chapter(u"The End"), prose}, "C*:The End | B:<100>"},
      {{Chapter(u"The End of the Road")}, "C*:The End of the Road"},
  };
  for (const auto& c : cases) {
    ImportChunkList chunks = c.in;
    KeepClosingLineInBody(chunks);
    EXPECT_EQ(Describe(chunks), c.expected);
  }
}

TEST(ImportPostPasses, AttachesChapterSubtitles) {
  EXPECT_EQ(Describe(AttachChapterSubtitles({Chapter(u"Chapter 1"), Body(u"The Salt Road"), Body(u"Text.")})),
            "C*:Chapter 1\nThe Salt Road | B:Text.");
  EXPECT_EQ(Describe(AttachChapterSubtitles({Chapter(u"Chapter 1"), Body(u"It was late.")})),
            "C*:Chapter 1 | B:It was late.");
  EXPECT_EQ(Describe(AttachChapterSubtitles({Chapter(u"Chapter 1"), Structured(u"> quote")})),
            "C*:Chapter 1 | B*:> quote");
  // A line that reads as a sentence opens the chapter's text.
  EXPECT_EQ(Describe(AttachChapterSubtitles({Chapter(u"Chapter 2"), Body(u"On my return, I found the note:--")})),
            "C*:Chapter 2 | B:On my return, I found the note:--");
  // A bare label takes the heading after it as its title when the
  // chapter's text follows; a part of the book, or a heading that closes
  // the book, stays a chapter of its own.
  const auto text = Body(u"The ledger was old.");
  EXPECT_EQ(Describe(AttachChapterSubtitles({Chapter(u"CHAPTER 3"), Chapter(u"THE WINTER LEDGER"), text})),
            "C*:CHAPTER 3: THE WINTER LEDGER | B:The ledger was old.");
  EXPECT_EQ(Describe(AttachChapterSubtitles({Chapter(u"CHAPTER 3"), Chapter(u"EPILOGUE"), text})),
            "C*:CHAPTER 3 | C*:EPILOGUE | B:The ledger was old.");
  EXPECT_EQ(Describe(AttachChapterSubtitles({Chapter(u"CHAPTER 3"), Chapter(u"CHAPTER 4"), text})),
            "C*:CHAPTER 3 | C*:CHAPTER 4 | B:The ledger was old.");
  EXPECT_EQ(Describe(AttachChapterSubtitles({Chapter(u"CHAPTER 3"), Chapter(u"THE END")})), "C*:CHAPTER 3 | C*:THE END");
  EXPECT_EQ(Describe(AttachChapterSubtitles({Chapter(u"CHAPTER 3. The Thaw"), Chapter(u"THE WINTER LEDGER"), text})),
            "C*:CHAPTER 3. The Thaw | C*:THE WINTER LEDGER | B:The ledger was old.");
}

TEST(ImportPostPasses, JoinsDialogueRuns) {
  const auto hello = Body(u"\u201CHello.\u201D");
  const auto reply = Body(u"\u201CHi.\u201D");
  EXPECT_EQ(Describe(JoinDialogueRuns({hello, Body(u"She paused."), reply})),
            "B:\u201CHello.\u201D\nShe paused.\n\u201CHi.\u201D");
  EXPECT_EQ(Describe(JoinDialogueRuns({hello, Body(Long(300)), reply})),
            "B:\u201CHello.\u201D | B:<300> | B:\u201CHi.\u201D");
  // A trailing tag with a speech verb ends the run inside it; one without
  // ends it outside.
  EXPECT_EQ(Describe(JoinDialogueRuns({hello, Body(u"Then he laughed."), Body(u"Night fell.")})),
            "B:\u201CHello.\u201D\nThen he laughed. | B:Night fell.");
  EXPECT_EQ(Describe(JoinDialogueRuns({hello, Body(u"Night fell."), Body(u"More.")})),
            "B:\u201CHello.\u201D | B:Night fell. | B:More.");
  EXPECT_EQ(Describe(JoinDialogueRuns({hello, Structured(u"> q"), reply})),
            "B:\u201CHello.\u201D | B*:> q | B:\u201CHi.\u201D");
}

TEST(ImportPostPasses, MergesShortChunks) {
  const auto longA = Body(Long(300, u'a'));
  const auto longB = Body(Long(300, u'b'));
  const auto shortText = Body(Long(50, u's'));
  const auto speech = Body(u"\u201CShort speech.\u201D");
  struct Case {
    ImportChunkList in;
    uint64_t orphan;
    std::vector<size_t> lengths;
  };
  const Case cases[] = {
      {{longA, shortText, longB}, 200, {351, 300}},
      {{longA, speech, longB}, 200, {300, 15, 300}},
      {{Body(u"\u201CA long speech " + Long(250) + u"\u201D"), speech, longB}, 200, {282, 300}},
      {{shortText, longA}, 200, {351}},
      {{longA, shortText, longB}, 0, {300, 50, 300}},
      {{Chapter(u"## One"), Body(u"Text.")}, 200, {6, 5}},
      {{Body(u"a"), Body(u"b"), Body(u"c"), Body(u"d")}, 200, {7}},
  };
  for (const auto& c : cases) {
    const auto out = MergeShortChunks(c.in, c.orphan);
    std::vector<size_t> lengths;
    for (const auto& chunk : out) lengths.push_back(chunk.text.size());
    EXPECT_EQ(lengths, c.lengths) << Describe(c.in);
  }
  // A block read back whole from the Markdown export joins nothing and
  // takes nothing in, short as it is; a long one is not cut.
  ImportChunk whole = Structured(u"Thanks");
  whole.wholeBlock = true;
  EXPECT_EQ(Describe(MergeShortChunks({longA, whole, shortText}, 200)),
            "B:<300> | B*:Thanks | B:" + std::string(50, 's'));
  ImportChunk longWhole = Structured(Long(3000, u'w'));
  longWhole.wholeBlock = true;
  EXPECT_EQ(Describe(SplitLongChunks({longWhole}, 1200)), "B*:<3000>");
  // Merging into the following chunk passes the short chunk's role on.
  const auto merged = MergeShortChunks({{u"~", kChunkSceneBreak, false}, longA}, 200);
  ASSERT_EQ(merged.size(), 1u);
  EXPECT_EQ(merged[0].role, kChunkSceneBreak);
  EXPECT_EQ(merged[0].text.substr(0, 3), u"~\na");
}

// The merge as first written: one join at a time, each erasing a chunk from
// the list and rescanning the joined text for dialogue. Slow, but plainly
// the rule; the pass must give the same chunks.
ImportChunkList MergeOneAtATime(ImportChunkList chunks, uint64_t orphanMaxLength) {
  if (orphanMaxLength == 0 || chunks.size() < 2) return chunks;
  auto canTake = [](const ImportChunk& other) { return !other.structured && other.role == kChunkBody; };
  size_t r = 0;
  while (r < chunks.size()) {
    auto& chunk = chunks[r];
    bool merged = false;
    if (!chunk.structured && chunk.role != kChunkChapter && chunk.text.size() < orphanMaxLength) {
      const bool dialogue = ContainsDialogueLine(chunk.text);
      if (r > 0 && canTake(chunks[r - 1]) && ContainsDialogueLine(chunks[r - 1].text) == dialogue) {
        chunks[r - 1].text += u'\n' + chunk.text;
        merged = true;
      } else if (r + 1 < chunks.size() && canTake(chunks[r + 1]) &&
                 ContainsDialogueLine(chunks[r + 1].text) == dialogue) {
        chunks[r + 1].text = chunk.text + u'\n' + chunks[r + 1].text;
        chunks[r + 1].role = chunk.role;
        merged = true;
      }
    }
    if (merged) {
      chunks.erase(chunks.begin() + static_cast<std::ptrdiff_t>(r));
      r = r >= 2 ? r - 2 : 0;
    } else {
      ++r;
    }
  }
  return chunks;
}

TEST(ImportPostPasses, MergingShortChunksMatchesOneJoinAtATime) {
  const ImportChunk kinds[] = {Body(u"Hi."), Body(Long(120, u'w')), Body(Long(260, u'l')), Body(u"\u201CYes,\u201D she said."),
                               Body(u"\u201CNo.\u201D"), Chapter(u"## Two"), Structured(u"> quote"),
                               ImportChunk{u"* * *", kChunkSceneBreak, false}, ImportChunk{u"", kChunkPageBreak, true}};
  uint32_t seed = 7;
  const auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
  for (int round = 0; round < 300; ++round) {
    ImportChunkList in;
    const size_t count = next() % 24;
    for (size_t i = 0; i < count; ++i) in.push_back(kinds[(next() >> 8) % std::size(kinds)]);
    const uint64_t orphan = round % 10 == 0 ? 0 : 200;
    const auto expected = MergeOneAtATime(in, orphan);
    EXPECT_EQ(MergeShortChunks(in, orphan), expected) << Describe(in);
  }
}

TEST(ImportPostPasses, SplitsLongChunks) {
  std::u16string sentences;
  while (sentences.size() < 3000) sentences += Long(98, u'w') + u". ";
  sentences.pop_back();
  const auto pieces = SplitLongChunks({{sentences, kChunkChapter, false}}, 1200);
  ASSERT_EQ(pieces.size(), 4u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(pieces[i].text.size(), 599u);
    EXPECT_EQ(pieces[i].text.back(), u'.');
  }
  EXPECT_EQ(pieces[3].text.size(), 1199u);
  EXPECT_EQ(pieces[0].role, kChunkChapter);
  EXPECT_EQ(pieces[1].role, kChunkBody);

  std::vector<size_t> lengths;
  for (const auto& piece : SplitLongChunks({Body(Long(3000))}, 1200)) lengths.push_back(piece.text.size());
  EXPECT_EQ(lengths, (std::vector<size_t>{1200, 1200, 600}));

  EXPECT_EQ(SplitLongChunks({Structured(Long(3000))}, 1200).size(), 1u);
  EXPECT_EQ(SplitLongChunks({Body(Long(3000))}, 0).size(), 1u);
}

TEST(ImportPostPasses, FindsSplitPoints) {
  // A line break near the middle wins over sentence ends.
  const std::u16string withBreaks = Long(200) + u"\n" + Long(500) + u". " + Long(100) + u"\n" + Long(500);
  EXPECT_EQ(FindSplitPoint(withBreaks, 1200), 201u + 500 + 2 + 100 + 1);
  // A line break before a quarter is no place to aim for, but with nothing
  // else to cut at it is still better than the middle of a word.
  EXPECT_EQ(FindSplitPoint(Long(100) + u"\n" + Long(2000), 1200), 101u);
  EXPECT_EQ(FindSplitPoint(u"Short.", 1200), 6u);
  EXPECT_EQ(FindSplitPoint(u"ab", 2), 2u);
}

}  // namespace
}  // namespace formats
