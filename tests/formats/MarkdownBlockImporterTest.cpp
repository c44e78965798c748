// Tests of the text importer end to end (named cases with their chunks),
// of its line-based preparation passes, and of a real novel.
#include "formats/MarkdownBlockImporter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "formats/ImportTextPrep.h"
#include "platform/TextConvert.h"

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

TEST(MarkdownBlockImporter, ChapterDetectionCanBeSwitchedOff) {
  ImportChunkingOptions options;
  options.detectChapters = false;
  EXPECT_EQ(Describe(MarkdownBlockImporter::Import(options, u"Chapter 1\n\nIt rained.", false)),
            "B:Chapter 1\nIt rained.");
  options.detectChapters = true;
  EXPECT_EQ(Describe(MarkdownBlockImporter::Import(options, u"Chapter 1\n\nIt rained.", false)),
            "C*:Chapter 1 | B:It rained.");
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
  EXPECT_EQ(SplitLinesForImport(u"a\n\nb\n"), (std::vector<std::u16string>{u"a", u"", u"b", u""}));
  EXPECT_EQ(SplitLinesForImport(u""), (std::vector<std::u16string>{u""}));
  EXPECT_EQ(FenceCharOfLine(u" \f```js"), u'`');
  EXPECT_EQ(FenceCharOfLine(u"~~~"), u'~');
  EXPECT_EQ(FenceCharOfLine(u"``"), 0);
  EXPECT_EQ(FenceCharOfLine(u"`~`"), 0);
  EXPECT_TRUE(IsThematicBreakLine(u"- - -"));
  EXPECT_TRUE(IsThematicBreakLine(u"==="));
  EXPECT_FALSE(IsThematicBreakLine(u"-=-"));
  EXPECT_FALSE(IsThematicBreakLine(u"--"));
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

TEST(MarkdownBlockImporter, ImportsPrideAndPrejudice) {
  std::ifstream in(std::string(QUILLFERN_TEST_DATA_DIR) + "/pride-and-prejudice.txt", std::ios::binary);
  ASSERT_TRUE(in) << "corpus file missing";
  std::stringstream bytes;
  bytes << in.rdbuf();
  auto text = platform::Utf8ToUtf16(bytes.str());
  if (!text.empty() && text[0] == u'\uFEFF') text.erase(0, 1);  // the reader's byte-order mark

  const auto chunks = MarkdownBlockImporter::Import(ImportChunkingOptions{}, text, false);
  size_t chapters = 0, numbered = 0;
  for (const auto& chunk : chunks) {
    if (chunk.role != kChunkChapter) continue;
    ++chapters;
    if (chunk.text.starts_with(u"Chapter ")) ++numbered;
    EXPECT_LE(chunk.text.size(), 80u) << platform::Utf16ToUtf8(chunk.text);
  }
  EXPECT_EQ(numbered, 61u);
  EXPECT_LE(chapters, 63u);  // the title lines in capitals may read as headings too
  for (const auto& chunk : chunks) {
    EXPECT_EQ(chunk.text.find(u'\r'), std::u16string::npos);
    if (!chunk.structured) {
      EXPECT_LE(chunk.text.size(), 1200u + 250u);
    }
  }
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
  const auto breaks = MarkdownBlockImporter::Import({}, u"One.\n\f\f\nTwo.", false);
  EXPECT_EQ(std::count_if(breaks.begin(), breaks.end(), [](const ImportChunk& c) { return c.role == kChunkPageBreak; }), 2);
}

}  // namespace
}  // namespace formats
