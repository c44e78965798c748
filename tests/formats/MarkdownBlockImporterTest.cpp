// Tests of the text importer end to end (named cases with their chunks),
// of its line-based preparation passes, and of a real novel.
#include "formats/MarkdownBlockImporter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <sstream>

#include "bench/NovelText.h"
#include "formats/ImportTextPrep.h"
#include "model/BookData.h"
#include "platform/TextConvert.h"
#include "platform/Unicode.h"

namespace formats {
namespace {

// Role (B body, C chapter, S scene break, P page break), '*' when
// structured, then the text; chunks separated by " | ".
std::string Describe(const std::vector<ImportChunk>& chunks) {
  std::string out;
  for (const auto& chunk : chunks) {
    if (!out.empty()) out += " | ";
    out += chunk.role == kChunkChapter ? 'C' : chunk.role == kChunkSceneBreak ? 'S' : chunk.role == kChunkPageBreak ? 'P' : 'B';
    if (chunk.structured) out += '*';
    out += ':';
    out += platform::Utf16ToUtf8(chunk.text);
  }
  return out;
}

ImportChunkingOptions NoMerging() {
  ImportChunkingOptions options;
  options.orphanMaxLength = 0;
  return options;
}

struct ImportCase {
  const char* name;
  std::u16string text;
  std::string expected;
  bool splitMode = false;
  ImportChunkingOptions options = NoMerging();
};

TEST(MarkdownBlockImporter, NamedCases) {
  ImportChunkingOptions merging;
  ImportChunkingOptions noGuard = NoMerging();
  noGuard.maxHeadingLength = 0;
  const std::u16string longHeading(201, u'h');
  const ImportCase cases[] = {
      {"empty", u"", ""},
      {"one line per sentence", u"One.\r\nTwo.\rThree.", "B:One. | B:Two. | B:Three."},
      {"short paragraphs merge", u"One.\r\nTwo.\rThree.", "B:One.\nTwo.\nThree.", false, merging},
      {"wrapped paragraph", u"A line that goes\non here.", "B:A line that goes on here."},
      {"form feed alone", u"\f", "P*:"},
      {"form feed in text", u"text\fmore", "B:text more"},
      {"two form feeds", u"A.\n \f\f\nB.", "B:A. | P*: | P*: | B:B."},
      {"marker then rule", u"<!-- quillfern-page-break -->\n\n---", "P*:"},
      {"scene break rule", u"A.\n\n---\n\nB.", "B:A. | S*:--- | B:B."},
      {"setext chapter", u"A.\n---\nB.", "C*:## A. | B:B."},
      {"split mode rule", u"A.\n---\nB.", "B:A. | P*: | B:B.", true},
      {"split mode dashes", u"A.\n\u2014\u2014\nB.", "B:A. | P*: | B:B.", true},
      {"short setext heading", u"Title\n---", "C*:## Title"},
      {"wrapped paragraph over a rule", u"Line one\nLine two\n---", "B:Line one Line two | S*:---"},
      {"long line over a rule", longHeading + u"\n===", "B:" + std::string(201, 'h') + " | S:==="},
      {"empty heading", u"#", "S*:#"},
      {"long heading demoted", u"# " + longHeading, "B:" + std::string(201, 'h')},
      {"long heading without guard", u"# " + longHeading, "C*:# " + std::string(201, 'h'), false, noGuard},
      {"heading with a subtitle", u"# One\nThe Subtitle", "C*:# One\nThe Subtitle"},
      {"starred rule", u"* * *", "S*:---"},
      {"tilde line", u"~ ~ ~", "S:~ ~ ~"},
      {"ordered list", u"1. a\n2. b", "B*:1. a\n2. b"},
      {"ordered list start", u"3) a\n4) b", "B*:3) a\n4) b"},
      {"loose list", u"- a\n\n- b", "B*:- a\n\n- b"},
      {"item with two lines", u"* a\\\n  b", "B*:* a\\\n  b"},
      {"task list", u"- [x] done\n- [ ] open", "B*:- [x] done\n- [ ] open"},
      {"block quote", u"> a\n>\n> b", "B*:> a\n>\n> b"},
      {"tilde fence", u"~~~py\nx\n~~~", "B*:```py\nx\n```"},
      {"fence keeps rules and hashes", u"```\n---\n# x\n```", "B*:```\n---\n# x\n```"},
      {"fence keeps a wrapped rule", u"```\nab\ncd\n---\n```", "B*:```\nab\ncd\n---\n```"},
      {"inline marks", u"*it* **bold** ~~gone~~ [l](u \"title\") a &amp; b `c`",
       "B:*it* **bold** ~~gone~~ [l](u) a &amp; b `c`"},
      {"image", u"![alt](pics/a.png)", "B:![alt](pics/a.png)"},
      {"html block", u"<div>\nx\n</div>", "B*:<div>\nx\n</div>"},
      {"table", u"| a | b | c |\n|:--|:-:|--:|\n| 1 | 2 | 3 |",
       "B*:| a | b | c |\n| :---- | :---: | ----: |\n| 1 | 2 | 3 |"},
      {"chapter label before heading", u"Chapter One\n\n## The Storm\n\nIt rained.",
       "C*:## Chapter One: The Storm | B:It rained."},
      {"prose chapter", u"Chapter 1\n\nIt rained.", "C*:Chapter 1 | B:It rained."},
      {"dialogue run", u"\u201CHello.\u201D\n\nShe paused.\n\n\u201CHi.\u201D",
       "B:\u201CHello.\u201D\nShe paused.\n\u201CHi.\u201D"},
      {"nul character", std::u16string(u"a\0b", 3), "B:a\uFFFDb"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Describe(MarkdownBlockImporter::Import(c.options, c.text, c.splitMode)), c.expected) << c.name;
  }
}

// Chunks shorter than the orphan length join a neighbour of their kind, the
// one before first, blank line between or not; at 0 nothing joins.
TEST(MarkdownBlockImporter, ShortChunksMergeAsTheOrphanLengthSays) {
  std::u16string narration;  // 344 characters, two sentences a line
  for (int i = 0; i < 8; ++i) narration += u"The tide came in slowly over the flat sand. ";
  narration.pop_back();
  const std::string n = platform::Utf16ToUtf8(narration);
  const std::u16string sentence = u"The gulls rose and settled on the wet stones.";  // 45
  const std::u16string speech = u"\u201CWe should go back now,\u201D she said quietly.";  // 50
  struct Case {
    const char* name;
    std::u16string text;
    bool detectChapters;
    std::string at200, at0;
  };
  const Case cases[] = {
      {"lines ending sentences", u"One.\r\nTwo.\rThree.", true, "B:One.\nTwo.\nThree.", "B:One. | B:Two. | B:Three."},
      {"a short paragraph between long ones", narration + u"\n\n" + sentence + u"\n\n" + narration, true,
       "B:" + n + "\n" + platform::Utf16ToUtf8(sentence) + " | B:" + n,
       "B:" + n + " | B:" + platform::Utf16ToUtf8(sentence) + " | B:" + n},
      {"a short paragraph first", sentence + u"\n\n" + narration, true,
       "B:" + platform::Utf16ToUtf8(sentence) + "\n" + n, "B:" + platform::Utf16ToUtf8(sentence) + " | B:" + n},
      {"a speech between narration", narration + u"\n\n" + speech + u"\n\n" + narration, true,
       "B:" + n + " | B:" + platform::Utf16ToUtf8(speech) + " | B:" + n,
       "B:" + n + " | B:" + platform::Utf16ToUtf8(speech) + " | B:" + n},
      {"a label without chapter detection", u"Chapter 1\n\nIt rained.", false, "B:Chapter 1\nIt rained.",
       "B:Chapter 1 | B:It rained."},
      {"a chapter and its paragraph", u"Chapter 1\n\nIt rained.", true, "C*:Chapter 1 | B:It rained.",
       "C*:Chapter 1 | B:It rained."},
  };
  for (const auto& c : cases) {
    ImportChunkingOptions options;
    options.detectChapters = c.detectChapters;
    EXPECT_EQ(Describe(MarkdownBlockImporter::Import(options, c.text, false)), c.at200) << c.name;
    options.orphanMaxLength = 0;
    EXPECT_EQ(Describe(MarkdownBlockImporter::Import(options, c.text, false)), c.at0) << c.name;
  }
}

TEST(MarkdownBlockImporter, QuoteModes) {
  ImportChunkingOptions options = NoMerging();
  const std::u16string text = u"\u201CHi,\u201D she said.";
  EXPECT_EQ(Describe(MarkdownBlockImporter::Import(options, text, false)), "B:\u201CHi,\u201D she said.");
  options.quoteMode = 1;
  EXPECT_EQ(Describe(MarkdownBlockImporter::Import(options, text, false)), "B:\"Hi,\" she said.");
  options.quoteMode = 2;
  EXPECT_EQ(Describe(MarkdownBlockImporter::Import(options, u"\"Hi,\" she said.", false)),
            "B:\u201CHi,\u201D she said.");
}

TEST(ImportTextPrep, LineHelpers) {
  EXPECT_EQ(NormalizeLineEndings(u"a\r\nb\rc\n\r\nd\r"), u"a\nb\nc\n\nd\n");
  EXPECT_EQ(SplitLinesForImport(u"a\n\nb\n"), (std::vector<std::u16string_view>{u"a", u"", u"b", u""}));
  EXPECT_EQ(SplitLinesForImport(u""), (std::vector<std::u16string_view>{u""}));
  EXPECT_EQ(FenceCharOfLine(u" \f```js"), u'`');
  EXPECT_EQ(FenceCharOfLine(u"~~~"), u'~');
  EXPECT_EQ(FenceCharOfLine(u"``"), 0);
  EXPECT_EQ(FenceCharOfLine(u"`~`"), 0);
  EXPECT_TRUE(IsThematicBreakLine(u"- - -"));
  EXPECT_TRUE(IsThematicBreakLine(u"==="));
  EXPECT_FALSE(IsThematicBreakLine(u"-=-"));
  EXPECT_FALSE(IsThematicBreakLine(u"--"));
}

// A pass that changes nothing gives its own text back, not a copy: a book
// may be tens of megabytes, and most passes change nothing in most books.
TEST(ImportTextPrep, APassThatChangesNothingGivesItsTextBack) {
  const std::u16string prose = u"A first paragraph, and it runs on\nover two lines.\n\nA second one.\n";
  const std::pair<const char*, std::function<std::u16string(std::u16string)>> passes[] = {
      {"page breaks", [](std::u16string t) { return PreparePageBreakMarkers(std::move(t), false); }},
      {"indented passages", SetOffIndentedPassages},
      {"setext underlines", GuardSetextUnderlines},
      {"break lines", PrepareBreakLines},
      {"sentence lines", SeparateSentenceLines},
  };
  for (const auto& [name, pass] : passes) {
    std::u16string text = prose;
    const char16_t* buffer = text.data();
    const std::u16string out = pass(std::move(text));
    EXPECT_EQ(out, prose) << name;
    EXPECT_EQ(out.data(), buffer) << name;
  }
}

TEST(ImportTextPrep, PageBreakMarkers) {
  const std::u16string marker = u"<!-- quillfern-page-break -->";
  EXPECT_EQ(PreparePageBreakMarkers(u"a\n\f\nb", false), u"a\n\n\n" + marker + u"\n\n\nb");
  // Form feeds inside code, and on a fence line, become blanks or stay.
  EXPECT_EQ(PreparePageBreakMarkers(u"```\f\n\f\n```", false), u"``` \n\f\n```");
  EXPECT_EQ(PreparePageBreakMarkers(u"```\n---\n```", true), u"```\n---\n```");
  EXPECT_EQ(PreparePageBreakMarkers(marker + u"\n\n  ---  \nx\n---", false), marker + u"\n\nx\n---");
  EXPECT_EQ(PreparePageBreakMarkers(u"x\n---", true), u"x\n\n" + marker + u"\n");
}

TEST(ImportTextPrep, SetextGuardAndSentenceLines) {
  const std::u16string longLine(101, u'w');
  EXPECT_EQ(GuardSetextUnderlines(u"a\nb\n---"), u"a\nb\n\n---");
  EXPECT_EQ(GuardSetextUnderlines(u"a\n---"), u"a\n---");
  EXPECT_EQ(GuardSetextUnderlines(longLine + u"\n==="), longLine + u"\n\n===");
  EXPECT_EQ(GuardSetextUnderlines(u"---\nx"), u"---\nx");
  EXPECT_EQ(GuardSetextUnderlines(u"~~~\na\nb\n---\n~~~\na\nb\n---"), u"~~~\na\nb\n---\n~~~\na\nb\n\n---");

  EXPECT_EQ(SeparateSentenceLines(u"One.\nTwo!\nThree?"), u"One.\n\nTwo!\n\nThree?");
  EXPECT_EQ(SeparateSentenceLines(u"\u201CWait\u2014\u201D\nShe ran."), u"\u201CWait\u2014\u201D\n\nShe ran.");
  // Too few sentence ends: a wrapped paragraph stays one.
  EXPECT_EQ(SeparateSentenceLines(u"A line that\nwraps here.\nAnd more"), u"A line that\nwraps here.\nAnd more");
  EXPECT_EQ(SeparateSentenceLines(u"- a.\n- b."), u"- a.\n- b.");
  EXPECT_EQ(SeparateSentenceLines(u"```\nx.\ny.\n```"), u"```\nx.\ny.\n```");
}

// A text written a paragraph per line (as the plain-text export writes a
// block's lines) keeps every line, sentence end or not; wrapped paragraphs,
// also beside long lines alone between blank lines, stay whole.
TEST(ImportTextPrep, ParagraphPerLineText) {
  const std::u16string para(130, u'p');
  const std::u16string shortPara = u"Title: Pride and Prejudice";
  const std::pair<std::u16string, std::u16string> cases[] = {
      {para + u"\n" + shortPara + u"\nAuthor: Jane Austen\n" + para,
       para + u"\n\n" + shortPara + u"\n\nAuthor: Jane Austen\n\n" + para},
      {u"The lamp was lit\n" + para + u"\nThe ships went by\n\n" + para,
       u"The lamp was lit\n\n" + para + u"\n\nThe ships went by\n\n" + para},
      // Long lines alone, and a paragraph wrapped by hand: it stays one.
      {para + u"\n\n" + para + u"\n\nA line that\nwraps here\nand ends.",
       para + u"\n\n" + para + u"\n\nA line that\nwraps here\nand ends."},
      // Lines of one wrap width with a long line among them.
      {std::u16string(u"Three words here.\nAnd then three more\n") + para + u"\nand the end here\nis close now.\n" +
           u"Then wraps a line\nat a width so\nit goes on\nto the end.",
       std::u16string(u"Three words here.\nAnd then three more\n") + para + u"\nand the end here\nis close now.\n" +
           u"Then wraps a line\nat a width so\nit goes on\nto the end."},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(SeparateSentenceLines(in), out) << platform::Utf16ToUtf8(in);
}

// Indented passages of a plain-text book are quotations, never code:
// wrapped lines join, short ones keep their breaks; an indented heading or
// first line only loses its indent.
TEST(ImportTextPrep, IndentedPassagesAreQuotations) {
  const std::u16string body =
      u"The letter came on the third day, carried up from the village by the\n"
      u"baker's boy, who would not stay for tea. Anna read it standing at the\n"
      u"kitchen window, where the light was best, and she read it twice over.\n";
  const std::pair<std::u16string, std::u16string> cases[] = {
      // A letter wrapped narrower than the text: its lines join, its
      // paragraphs stay apart inside the quotation.
      {body + u"\n  \"DEAREST,--Take heart. We are all well here, and the\n"
              u"  orchard has come through the frost better than we feared.\n"
              u"  Father asks me to say that he is proud of you, though he\n  will not say it himself.\n\n  \"BESS.\"\n\nShe went.",
       body + u"\n> \"DEAREST,--Take heart. We are all well here, and the\n"
              u"> orchard has come through the frost better than we feared.\n"
              u"> Father asks me to say that he is proud of you, though he\n> will not say it himself.\n>\n> \"BESS.\"\n\n"
              u"She went."},
      // Short lines keep their breaks; columns close up.
      {u"CONTENTS\n\n     Chapter I.     The Arrival\n     Chapter II.    Fog\n\nText.",
       u"CONTENTS\n\n> Chapter I. The Arrival\\\n> Chapter II. Fog\n\nText."},
      {u"He sang:\n\n    The water keeps its own account,\n    And pays its debts at the turn.\n\nThen",
       u"He sang:\n\n> The water keeps its own account,\\\n> And pays its debts at the turn.\n\nThen"},
      // Marks that would open a list inside the quotation are escaped.
      {u"A list:\n\n  - milk\n  12. eggs\n\nDone.", u"A list:\n\n> \\- milk\\\n> 12\\. eggs\n\nDone."},
      // A centred heading, a paragraph's indented first line, a break.
      {u"Text.\n\n        CHAPTER I.\n\nMore.", u"Text.\n\nCHAPTER I.\n\nMore."},
      {u"Text.\n\n    It was late\nwhen they came.", u"Text.\n\nIt was late\nwhen they came."},
      {u"a\n\n      * * * * *\n\nb", u"a\n\n* * * * *\n\nb"},
      // A list's own indented lines, and code between fences, stay.
      {u"- item\n\n    more of the item", u"- item\n\n    more of the item"},
      {u"```\n\n    code\n```", u"```\n\n    code\n```"},
      // A text that indents every paragraph marks no passage by it.
      {u"  One.\nTwo.\n\n  Three.\nFour.\n\n  Five.", u"One.\nTwo.\n\nThree.\nFour.\n\nFive."},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(SetOffIndentedPassages(in), out) << platform::Utf16ToUtf8(in);
  // Indented lines the preparation leaves are a quotation too, never a fence.
  EXPECT_EQ(Describe(MarkdownBlockImporter::Import(NoMerging(), u"Text.\n\n    a\n    b", true)),
            "B:Text. | B*:> a\\\n> b");
}

TEST(ImportTextPrep, BreakLinesAndFrontMatter) {
  const std::pair<std::u16string, std::u16string> breaks[] = {
      {u"a\n\n      * * * * *\n\nb", u"a\n\n* * * * *\n\nb"},      // an indented break is no code
      {u"a\n      * * * * *", u"a\n      * * * * *"},                // not after a blank line
      {u"    code\n\n    ~ ~ ~", u"    code\n\n~ ~ ~"},
      {u"Waited.\n* * * Then rain.", u"Waited.\n\\* * * Then rain."},  // no list
      {u"* * *\n- - - x\n* * * *", u"* * *\n- - - x\n* * * *"},
      {u"```\n\n   * * *\n* * * x\n```", u"```\n\n   * * *\n* * * x\n```"},
  };
  for (const auto& [in, out] : breaks) EXPECT_EQ(PrepareBreakLines(in), out) << platform::Utf16ToUtf8(in);

  EXPECT_EQ(MarkdownFrontMatterLength(u"---\ntitle: \"Sample Book\"\nauthor: A. Writer\ntags:\n- x\n---\n\nText"), 57u);
  for (const auto* none : {u"---\ntitle: x\n", u"---\nJust a line\n---\n", u"Text\n---\ntitle: x\n---", u""})
    EXPECT_EQ(MarkdownFrontMatterLength(none), 0u) << platform::Utf16ToUtf8(none);
}

// Shapes of real books: numbered headings with a full stop, a contents
// list, a title in capitals, hard-wrapped paragraphs, dialogue after a
// heading.
// The marker lines about the next heading: they go, and the heading after
// one takes no number or stays a heading in the body; a marker before
// anything but a heading changes nothing.
TEST(MarkdownBlockImporter, HeadingMarkers) {
  struct Case {
    std::u16string text;
    std::string expected;
    std::vector<bool> numbered;
  };
  const Case cases[] = {
      {u"<!-- quillfern-unnumbered -->\n\n# The Voyage Home\n\nIt rained.", "C*:# The Voyage Home | B:It rained.",
       {false, true}},
      {u"<!-- quillfern-not-a-chapter -->\n# Dedication\n\nTo my sister.\n\n# One", "B*:# Dedication | B:To my sister. | C*:# One",
       {true, true, true}},
      {u"<!-- quillfern-unnumbered -->\n\nPlain words.\n\n# Home", "B:Plain words. | C*:# Home", {true, true}},
      {u"# The Voyage Home", "C*:# The Voyage Home", {true}},
  };
  for (const auto& c : cases) {
    const auto chunks = MarkdownBlockImporter::Import(NoMerging(), c.text, false);
    EXPECT_EQ(Describe(chunks), c.expected);
    std::vector<bool> numbered;
    for (const auto& chunk : chunks) numbered.push_back(chunk.numbered);
    EXPECT_EQ(numbered, c.numbered) << c.expected;
  }
}

// Markdown that earlier exports wrote with marker comments reads back as the
// blocks it was written from: the paragraphs between the block markers are
// one block, a paragraph is cut again where a cut mark stands, and a heading
// written without marks loses them. No marker is left as a block of its own
// or inside a block's text.
TEST(MarkdownBlockImporter, MarkersOfEarlierExportsGiveTheirBlocksBack) {
  struct Case {
    std::u16string text;
    std::string expected;
    std::vector<uint8_t> continuation;
  };
  const Case cases[] = {
      {u"<!-- quillfern-block -->\n\nThe gulls rose.\n\nThey settled.\n\n<!-- quillfern-block-end -->\n\nIt rained.",
       "B*:The gulls rose.\nThey settled. | B:It rained.", {0, 0}},
      {u"The tide came in<!-- quillfern-cut --> over the flat sand.", "B*:The tide came in | B*:over the flat sand.",
       {kContinuationNone, kContinuationSpace}},
      {u"<!-- quillfern-plain-heading -->\n# Epilogue\n\nIt rained.", "C*:Epilogue | B:It rained.", {0, 0}},
  };
  for (const auto& c : cases) {
    const auto chunks = MarkdownBlockImporter::Import(NoMerging(), c.text, false);
    EXPECT_EQ(Describe(chunks), c.expected);
    std::vector<uint8_t> continuation;
    for (const auto& chunk : chunks) continuation.push_back(chunk.continuation);
    EXPECT_EQ(continuation, c.continuation) << c.expected;
  }
}

TEST(MarkdownBlockImporter, RealBookShapes) {
  const std::u16string prose =
      u"The rain came down all night on the roofs of the town, and nobody who could stay indoors went out.";
  const std::string proseOut = platform::Utf16ToUtf8(prose);
  const std::u16string wrapped =
      u"It was late when they came to the house, and the lamps were all lit.\n"
      u"Nobody spoke of the journey. The horses were tired, and so was Mr.\n"
      u"Brown, who had driven them the whole way without a word of complaint.\n"
      u"They went in.\n\n"
      u"The hall was cold and smelled of wet stone and old smoke from a fire\n"
      u"that had gone out hours before; somewhere above them a door banged in\n"
      u"the wind, and the dog that had followed them from the gate lay down\n"
      u"by the stair and would not be moved.\n\n"
      u"Mrs. Brown came down at last with a candle, in her nightcap and a\n"
      u"shawl that had been her mother's, and asked them what they meant by\n"
      u"coming at such an hour, when the whole house was asleep and the fire\n"
      u"was out and there was nothing in the larder but a cold pie.";
  const ImportCase cases[] = {
      {"numbered headings ending in a full stop",
       u"CHAPTER 1. The Start.\n\n" + prose + u"\n\nCHAPTER 2. The Long Road Home.\n\n" + prose,
       "C*:CHAPTER 1. The Start. | B:" + proseOut + " | C*:CHAPTER 2. The Long Road Home. | B:" + proseOut},
      {"prose that opens with a label", u"Chapter one of the book is about ships.\n\n" + prose,
       "B:Chapter one of the book is about ships. | B:" + proseOut},
      {"contents list",
       u"CONTENTS\n\nCHAPTER 1. The Start.\n\nIn which they set out.\n\nCHAPTER 2. The Road.\n\n"
       u"In which they walk.\n\nCHAPTER 3. Home.\n\nIn which they rest.\n\n"
       u"CHAPTER 1. The Start.\n\n" + prose + u"\n\nCHAPTER 2. The Road.\n\n" + prose +
           u"\n\nCHAPTER 3. Home.\n\n" + prose,
       "B*:CONTENTS\nCHAPTER 1. The Start.\nIn which they set out.\nCHAPTER 2. The Road.\nIn which they walk.\n"
       "CHAPTER 3. Home.\nIn which they rest. | C*:CHAPTER 1. The Start. | B:" + proseOut +
           " | C*:CHAPTER 2. The Road. | B:" + proseOut + " | C*:CHAPTER 3. Home. | B:" + proseOut},
      {"title in capitals", u"PRIDE AND PREJUDICE\n\nChapter 1\n\n" + prose,
       "B*:PRIDE AND PREJUDICE | C*:Chapter 1 | B:" + proseOut},
      {"title and byline", u"PRIDE AND PREJUDICE\n\nBy Jane Austen\n\nChapter 1\n\n" + prose,
       "B*:PRIDE AND PREJUDICE\nBy Jane Austen | C*:Chapter 1 | B:" + proseOut},
      {"capitals headings alone stay chapters", u"THE STORM\n\n" + prose + u"\n\nTHE CALM\n\n" + prose,
       "C*:THE STORM | B:" + proseOut + " | C*:THE CALM | B:" + proseOut},
      {"dialogue after a heading", u"Chapter 1\n\n\u201CHush! Did you hear that?\u201D\n\n" + prose,
       "C*:Chapter 1 | B:\u201CHush! Did you hear that?\u201D | B:" + proseOut},
      {"subtitle after a heading", u"Chapter 1\n\nThe Salt Road\n\n" + prose,
       "C*:Chapter 1\nThe Salt Road | B:" + proseOut},
      {"hard-wrapped paragraphs", wrapped,
       "B:It was late when they came to the house, and the lamps were all lit. Nobody spoke of the journey. The "
       "horses were tired, and so was Mr. Brown, who had driven them the whole way without a word of complaint. They "
       "went in. | B:The hall was cold and smelled of wet stone and old smoke from a fire that had gone out hours "
       "before; somewhere above them a door banged in the wind, and the dog that had followed them from the gate lay "
       "down by the stair and would not be moved. | B:Mrs. Brown came down at last with a candle, in her nightcap and "
       "a shawl that had been her mother's, and asked them what they meant by coming at such an hour, when the whole "
       "house was asleep and the fire was out and there was nothing in the larder but a cold pie."},
      {"a sentence per line, of like lengths",
       u"The wind rose over the moor before the dawn.\nThey saddled the horses and rode out to the west.\n"
       u"Nobody spoke until the sun stood over the hills.\nThen the road turned south along the river.\n"
       u"At noon they stopped to rest beside a mill.\nThe miller gave them bread and a jug of milk.\n"
       u"By evening the towers of the city were in sight.\nThey reached the gate just as it was closing.\n"
       u"The guard let them in without a word.\nThat night they slept in a bed for once.",
       "B:The wind rose over the moor before the dawn. | B:They saddled the horses and rode out to the west. | "
       "B:Nobody spoke until the sun stood over the hills. | B:Then the road turned south along the river. | "
       "B:At noon they stopped to rest beside a mill. | B:The miller gave them bread and a jug of milk. | "
       "B:By evening the towers of the city were in sight. | B:They reached the gate just as it was closing. | "
       "B:The guard let them in without a word. | B:That night they slept in a bed for once."},
      {"a paragraph per line",
       u"One.\nA second line, longer than the first one was.\nThree is short.\nFour goes on for a good while "
       u"longer than any line before it did.\nFive.\nSix is here.\nSeven, and then some more words.\nEight.\n"
       u"Nine comes next.\nTen.",
       "B:One. | B:A second line, longer than the first one was. | B:Three is short. | B:Four goes on for a good "
       "while longer than any line before it did. | B:Five. | B:Six is here. | B:Seven, and then some more words. | "
       "B:Eight. | B:Nine comes next. | B:Ten."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Describe(MarkdownBlockImporter::Import(c.options, c.text, c.splitMode)), c.expected) << c.name;
  }
}

// The quote pass sees whole paragraphs and changes only straight marks: an
// elision and a closing mark after a dash, on either side of a line wrap,
// stay as written.
TEST(MarkdownBlockImporter, QuoteFixesKeepCorrectMarks) {
  ImportChunkingOptions options = NoMerging();
  options.quoteMode = 2;
  const std::u16string text =
      u"\u201CCome \u2019way from the door,\u201D he said, \u201Cand stand\n"
      u"\u2019gainst the wall, for I heard something\u2014\u201D\n\n"
      u"\"Hush,\" she said, \"it\u2019s only\nthe wind.\"";
  EXPECT_EQ(Describe(MarkdownBlockImporter::Import(options, text, false)),
            "B:\u201CCome \u2019way from the door,\u201D he said, \u201Cand stand \u2019gainst the wall, for I heard "
            "something\u2014\u201D\n\u201CHush,\u201D she said, \u201Cit\u2019s only the wind.\u201D");
}

// A paragraph with nowhere better to cut is cut between words, and a word
// longer than a block is never cut inside a surrogate pair.
TEST(MarkdownBlockImporter, SplitsNeverCutWords) {
  std::u16string words;
  while (words.size() < 1500) words += u"wigwam float ";
  const auto chunks = MarkdownBlockImporter::Import(NoMerging(), words, false);
  ASSERT_GE(chunks.size(), 2u);
  for (const auto& chunk : chunks) {
    EXPECT_TRUE(chunk.text.starts_with(u"wigwam") || chunk.text.starts_with(u"float")) << Describe({chunk});
    EXPECT_TRUE(chunk.text.ends_with(u"wigwam") || chunk.text.ends_with(u"float")) << Describe({chunk});
  }
  std::u16string pairs = u"a";
  for (int i = 0; i < 800; ++i) pairs += u"\U0001D49C";
  std::u16string joined;
  for (const auto& chunk : MarkdownBlockImporter::Import(NoMerging(), pairs, false)) {
    ASSERT_FALSE(chunk.text.empty());
    EXPECT_FALSE(chunk.text.front() >= 0xDC00 && chunk.text.front() <= 0xDFFF);
    EXPECT_FALSE(chunk.text.back() >= 0xD800 && chunk.text.back() <= 0xDBFF);
    joined += chunk.text;
  }
  EXPECT_EQ(joined, pairs);
}

std::u16string ReadCorpusBook() {
  std::ifstream in(std::string(QUILLFERN_TEST_DATA_DIR) + "/pride-and-prejudice.txt", std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  auto text = platform::Utf8ToUtf16(bytes.str());
  if (!text.empty() && text[0] == u'\uFEFF') text.erase(0, 1);  // the reader's byte-order mark
  return text;
}

// The words of a text, as runs of letters and digits. In imported text the
// target of a link is left out: the importer writes a bare web address as
// a Markdown link, "[address](address)".
std::vector<std::u16string> WordsOf(std::u16string_view text, bool skipLinkTargets) {
  std::vector<std::u16string> words;
  std::u16string word;
  for (size_t i = 0; i <= text.size(); ++i) {
    if (skipLinkTargets && text.substr(i).starts_with(u"](")) {
      const size_t close = text.find(u')', i);
      if (close != std::u16string_view::npos) i = close + 1;
    }
    if (i < text.size() && platform::unicode::IsAlphaNumeric(text[i])) {
      word += text[i];
    } else if (!word.empty()) {
      words.push_back(std::move(word));
      word.clear();
    }
  }
  return words;
}

std::u16string JoinChunks(const std::vector<ImportChunk>& chunks) {
  std::u16string all;
  for (const auto& chunk : chunks) all += chunk.text + u"\n";
  return all;
}

bool IsQuoteChar(char16_t c) { return c == u'"' || c == u'\'' || (c >= u'\u2018' && c <= u'\u201F'); }

std::u16string QuoteMarksOf(std::u16string_view text) {
  std::u16string marks;
  for (char16_t c : text) {
    if (IsQuoteChar(c)) marks += c;
  }
  return marks;
}

TEST(MarkdownBlockImporter, ImportsPrideAndPrejudice) {
  const auto text = ReadCorpusBook();
  ASSERT_FALSE(text.empty()) << "corpus file missing";

  const auto chunks = MarkdownBlockImporter::Import(ImportChunkingOptions{}, text, false);
  std::vector<std::u16string> chapters;
  size_t firstChapter = chunks.size();
  for (size_t i = 0; i < chunks.size(); ++i) {
    if (chunks[i].role != kChunkChapter) continue;
    firstChapter = std::min(firstChapter, i);
    chapters.push_back(chunks[i].text);
  }
  ASSERT_EQ(chapters.size(), 61u);
  for (size_t n = 0; n < chapters.size(); ++n) {
    EXPECT_EQ(chapters[n], u"Chapter " + platform::Utf8ToUtf16(std::to_string(n + 1)));
  }
  // The title and its byline are front matter: a block of their own before
  // the first chapter.
  const auto title = std::find_if(chunks.begin(), chunks.end(), [](const ImportChunk& c) {
    return c.text == u"PRIDE AND PREJUDICE\nBy Jane Austen";
  });
  ASSERT_NE(title, chunks.end());
  EXPECT_EQ(title->role, kChunkBody);
  EXPECT_LT(static_cast<size_t>(title - chunks.begin()), firstChapter);
  for (const auto& chunk : chunks) {
    EXPECT_EQ(chunk.text.find(u'\r'), std::u16string::npos);
    if (!chunk.structured) {
      EXPECT_LE(chunk.text.size(), 1200u + 250u);
    }
  }

  // Nothing lost, nothing made up, no word cut, and every quote mark as the
  // book has it.
  const auto imported = JoinChunks(chunks);
  EXPECT_EQ(WordsOf(imported, true), WordsOf(text, false));
  EXPECT_EQ(QuoteMarksOf(imported), QuoteMarksOf(text));

  // With the quote pass on, every mark takes the curly mark (or the prime)
  // its reading gives it: none is lost and none stays straight.
  ImportChunkingOptions fixing;
  fixing.quoteMode = 2;
  const auto fixedMarks = QuoteMarksOf(JoinChunks(MarkdownBlockImporter::Import(fixing, text, false)));
  const auto marks = QuoteMarksOf(text);
  ASSERT_EQ(fixedMarks.size(), marks.size());
  const std::u16string_view curly = u"\u201C\u201D\u2018\u2019\u2032\u2033";
  for (size_t i = 0; i < marks.size(); ++i) {
    EXPECT_NE(curly.find(fixedMarks[i]), std::u16string_view::npos)
        << i << platform::Utf16ToUtf8(std::u16string(1, fixedMarks[i]));
  }
}

TEST(MarkdownBlockImporter, ImportKeepsEveryWordOfTheGeneratedNovel) {
  const auto novel = bench::MakeMarkdownNovel(30000);
  const auto chunks = MarkdownBlockImporter::Import(ImportChunkingOptions{}, novel, false);
  EXPECT_EQ(WordsOf(JoinChunks(chunks), true), WordsOf(novel, false));
  EXPECT_EQ(QuoteMarksOf(JoinChunks(chunks)), QuoteMarksOf(novel));
}

TEST(MarkdownBlockImporter, TextsPastTheLimitsAreRefusedWithAMessage) {
  const auto nested = [](char16_t mark, int depth) {
    std::u16string text;
    for (int i = 0; i < depth; ++i) {
      text += mark;
      text += u' ';
    }
    return text + u"deep";
  };
  for (const char16_t mark : {u'>', u'-'}) {
    SCOPED_TRACE(static_cast<char>(mark));
    const auto within = MarkdownBlockImporter::Import({}, nested(mark, kMaxImportNesting), false);
    ASSERT_EQ(within.size(), 1u);
    EXPECT_NE(within[0].text.find(u"deep"), std::u16string::npos);
    try {
      MarkdownBlockImporter::Import({}, nested(mark, 100'000), false);
      ADD_FAILURE() << "no error reported";
    } catch (const ImportLimitError& error) {
      EXPECT_NE(std::string(error.what()).find("64 levels"), std::string::npos) << error.what();
    }
  }
  // Form feeds each make a page break, so a text of them is refused first.
  EXPECT_THROW(MarkdownBlockImporter::Import({}, std::u16string(kMaxImportChunks + 1, u'\f'), false),
               ImportLimitError);
  // A text of the limit's count of line ends has at least that many lines,
  // and the message says so.
  const struct {
    std::u16string lineEnd;
    size_t count;
    bool refused;
  } lines[] = {{u"\n", kMaxImportLines - 1, false}, {u"\r\n", kMaxImportLines - 1, false},
               {u"\n", kMaxImportLines, true},      {u"\r", kMaxImportLines, true}};
  for (const auto& c : lines) {
    SCOPED_TRACE(c.count);
    std::u16string text;
    for (size_t i = 0; i < c.count; ++i) text += c.lineEnd;
    try {
      MarkdownBlockImporter::Import({}, text, false);
      EXPECT_FALSE(c.refused) << "no error reported";
    } catch (const ImportLimitError& error) {
      EXPECT_TRUE(c.refused) << error.what();
      EXPECT_NE(std::string(error.what()).find("The text has 1,000,000 lines or more;"), std::string::npos)
          << error.what();
    }
  }
  const auto breaks = MarkdownBlockImporter::Import({}, u"One.\n\f\f\nTwo.", false);
  EXPECT_EQ(std::count_if(breaks.begin(), breaks.end(), [](const ImportChunk& c) { return c.role == kChunkPageBreak; }), 2);
}

}  // namespace
}  // namespace formats
