// The sectioned text: header and comment grammar, lookups by name, writing,
// the line escapes, and a round trip over random sections.
#include "llm/SectionedText.h"

#include <gtest/gtest.h>

#include <random>

#include "platform/TextConvert.h"

namespace llm {
namespace {

using Items = std::vector<SectionedTextItem>;
using Names = std::vector<std::u16string>;

// Exercises a plain text format in which bracketed headers start sections, lines beginning with
// two slashes are comments, and the remaining lines are body text. The tests go from single header
// lines to whole texts, then to lookups and edits on the parsed items, and finally to writing.
// Writing and parsing are tied together by one rule: sections that were written must be read back
// unchanged, names, bodies and order alike. Comments and blank items are layout only and do not
// come back. The random test at the end checks that rule on mixtures the tables do not list.
std::string U8(std::u16string_view text) { return platform::Utf16ToUtf8(text); }

SectionedTextItem Section(std::u16string name, std::u16string text) {
  return {std::move(name), std::move(text), SectionedItemKind::Section};
}

TEST(SectionedTextTest, HeaderLines) {
  struct Case {
    std::u16string line;
    const char16_t* name;  // null: not a header
  };
  // Only the outermost brackets count, so inner ones stay in the name, and blanks are trimmed
  // outside and inside them. A byte-order mark before the bracket is skipped. A name that is empty
  // after trimming makes the line no header at all.
  const Case cases[] = {
      {u"[a]", u"a"},
      {u"  [  two words ]\t", u"two words"},
      {u"[a [b] c]", u"a [b] c"},
      {u"\uFEFF[bom]", u"bom"},
      {u"[//x]", u"//x"},
      {u"[]", nullptr},
      {u"[ \t ]", nullptr},
      {u"[a", nullptr},
      {u"a]", nullptr},
      {u"x [a]", nullptr},
      {u"", nullptr},
  };
  for (const Case& c : cases) {
    std::u16string name;
    // The name is compared only for accepted lines; what a rejected line leaves in it is not part
    // of the contract.
    EXPECT_EQ(ParseSectionHeader(c.line, name), c.name != nullptr) << U8(c.line);
    if (c.name) {
      EXPECT_EQ(name, c.name) << U8(c.line);
    }
  }
}

TEST(SectionedTextTest, ParsingKeepsBodiesAndDropsTheRest) {
  struct Case {
    const char* name;
    std::u16string text;
    Items sections;
  };
  // Blank lines are dropped only at the end of a body; leading and inner ones are content. A
  // comment line vanishes whole, without leaving a blank line, while slashes later in a line are
  // text. Brackets with nothing in them remain body lines.
  const Case cases[] = {
      {"empty", u"", {}},
      {"no header", u"just\nlines\n// and a comment", {}},
      {"text before the first header dropped", u"intro\n[a]\nbody", {Section(u"a", u"body")}},
      {"trailing blank lines dropped",
       u"[a]\none\n\n\n[b]\ntwo\n  \t\n",
       {Section(u"a", u"one"), Section(u"b", u"two")}},
      {"leading blank and indentation kept", u"[a]\n\n   indented  ", {Section(u"a", u"\n   indented  ")}},
      {"inner blank kept", u"[a]\nx\n\ny", {Section(u"a", u"x\n\ny")}},
      {"comment lines dropped, inline slashes kept",
       u"[a]\nx\n   // gone\nsee http://host // here",
       {Section(u"a", u"x\nsee http://host // here")}},
      {"empty brackets are body lines", u"[a]\n[]\n[  ]", {Section(u"a", u"[]\n[  ]")}},
      {"CRLF reads like LF", u"[a]\r\nx\r\n\r\ny\r\n[b]\r\nz\r\n", {Section(u"a", u"x\n\ny"), Section(u"b", u"z")}},
      {"byte-order mark before the first header", u"\uFEFF[a]\nx", {Section(u"a", u"x")}},
      {"slashes before a bracketed name make a comment", u"[a]\nx\n//[b]\ny", {Section(u"a", u"x\ny")}},
      {"empty body", u"[a]\n[b]\n", {Section(u"a", u""), Section(u"b", u"")}},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseSectionedText(c.text), c.sections) << c.name;
}

TEST(SectionedTextTest, DuplicateNamesResolveToTheLastSection) {
  Items items = ParseSectionedText(u"[n]\nfirst\n[other]\no\n[n]\nsecond");
  // Parsing keeps both sections of the same name, in file order. The lookup, not the parser,
  // decides which one counts.
  EXPECT_EQ(GetSectionNames(items), (Names{u"n", u"other", u"n"}));
  EXPECT_EQ(GetSectionText(items, u"n", u"fb"), u"second");
  // Names are compared with letter case, so the fallback comes back.
  EXPECT_EQ(GetSectionText(items, u"N", u"fb"), u"fb");
  // Replaces the same section a lookup would find, the last one, and leaves the earlier duplicate
  // as it was.
  SetSection(items, u"n", u"replaced");
  EXPECT_EQ(items[0].text, u"first");
  EXPECT_EQ(items[2].text, u"replaced");
  // Appends even though the name exists, and the new section takes over the lookups because it is
  // now the last.
  AddSection(items, u"n", u"third");
  EXPECT_EQ(items.size(), 4u);
  EXPECT_EQ(GetSectionText(items, u"n", u""), u"third");
}

TEST(SectionedTextTest, Integers) {
  struct Case {
    std::u16string body;
    int32_t value;
  };
  // A number is read from the start of the body after blanks or a byte-order mark, and text after
  // it is ignored. The sign must touch its digits. A value outside 32 bits gives the fallback,
  // here -1, and is not clamped: 2147483647 is read, 2147483648 is not. Range is judged by value
  // and not by length, so twenty digits of mostly zeros still give 9.
  const Case cases[] = {
      {u"12", 12},        {u"  7 \t", 7},    {u"12 words", 12},  {u"+5", 5},
      {u"-40", -40},      {u"\uFEFF3", 3},   {u"abc", -1},       {u"", -1},
      {u"- 5", -1},       {u"+", -1},        {u"12345678901", -1}, {u"2147483647", 2147483647},
      {u"-2147483648", INT32_MIN},           {u"2147483648", -1},  {u"-2147483649", -1},
      {u"00000000000000000009", 9},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GetSectionInt({Section(u"n", c.body)}, u"n", -1), c.value) << U8(c.body);
  }
  // A missing section gives the fallback, just as an unreadable one does in the cases above.
  EXPECT_EQ(GetSectionInt({}, u"n", 99), 99);

  Items items;
  SetSectionInt(items, u"neg", -17);
  SetSectionInt(items, u"zero", 0);
  EXPECT_EQ(items, (Items{Section(u"neg", u"-17"), Section(u"zero", u"0")}));
}

TEST(SectionedTextTest, Writing) {
  EXPECT_EQ(WriteSectionedText({}), u"");
  EXPECT_EQ(WriteSectionedText({Section(u"name", u"")}), u"[name]\n");

  Items items;
  // Each line of the comment gets its own slashes; the empty one gets no trailing space.
  AddCommentItem(items, u"first line\n\nthird");
  AddBlankItem(items);
  AddSection(items, u"a", u"one\ntwo");
  AddBlankItem(items);
  AddSection(items, u"b", u"three");
  AddBlankItem(items);
  // Items are joined with line breaks and a blank item is an empty line. The final blank item
  // therefore appears only as the break after the last body, and without it the text would end
  // right after its last word.
  EXPECT_EQ(WriteSectionedText(items), u"// first line\n//\n// third\n\n[a]\none\ntwo\n\n[b]\nthree\n");
}

// Body lines the grammar would lose are written escaped; hand-written text
// without escapes reads as before.
TEST(SectionedTextTest, EscapedBodyLines) {
  struct Case {
    const char* name;
    std::u16string body;
    std::u16string written;  // the body as it appears after its header
  };
  // The writer puts one backslash before a line that would otherwise be read as a comment, a
  // header, an escape or a trailing blank, and the reader takes one off. A line that already looks
  // escaped gains another, so \[x] is stored with two backslashes. An ordinary backslash, as in
  // C:\dir, is left alone. A carriage return at a line end is doubled because the reader drops one
  // as part of the line break.
  const Case cases[] = {
      {"comment-like line", u"a\n// not a comment\nb", u"a\n\\// not a comment\nb"},
      {"indented comment-like line", u"  //x", u"\\  //x"},
      {"header-like line", u"[Section]\nafter", u"\\[Section]\nafter"},
      {"line that looks escaped", u"\\[x]\n\\\\//y", u"\\\\[x]\n\\\\\\//y"},
      {"backslash before ordinary text untouched", u"\\n and C:\\dir", u"\\n and C:\\dir"},
      {"lone backslash", u"x\n\\\ny", u"x\n\\\\\ny"},
      {"trailing line break", u"x\n", u"x\n\\"},
      {"trailing blank lines", u"x\n \n\t", u"x\n\\ \n\\\t"},
      {"blank line inside stays plain", u"x\n\ny", u"x\n\ny"},
      {"carriage return at a line end", u"x\r\ny\r", u"x\r\r\ny\r\r"},
      {"lone carriage return inside a line", u"x\ry", u"x\ry"},
      {"hash lines are plain text", u"# heading\n#x", u"# heading\n#x"},
  };
  for (const Case& c : cases) {
    // A second section follows so that trailing blanks of the first body are tested right before a
    // header, and so that a badly escaped line would show up as a shifted boundary.
    const std::u16string text = WriteSectionedText({Section(u"s", c.body), Section(u"t", u"next")});
    EXPECT_EQ(text, u"[s]\n" + c.written + u"\n[t]\nnext") << c.name;
    EXPECT_EQ(ParseSectionedText(text), (Items{Section(u"s", c.body), Section(u"t", u"next")})) << c.name;
  }
  // Unescaped text from elsewhere: only the escape shapes change.
  EXPECT_EQ(ParseSectionedText(u"[s]\n\\ordinary\n\\//was escaped"), (Items{Section(u"s", u"\\ordinary\n//was escaped")}));
}

// Pieces that exercise every rule of the grammar.
std::u16string RandomLine(std::mt19937& random) {
  // Single characters with a meaning are mixed with ready-made headers, so joined pieces form
  // comments, headers and escapes in unusual positions. A byte-order mark and a carriage return
  // may land anywhere in a line.
  static const std::u16string pieces[] = {
      u"",   u" ",   u"\t", u"//",   u"/",   u"[",  u"]",    u"[x]", u"#",   u"\\",  u"\r", u"\uFEFF",
      u"a",  u"Zoë", u"{current_variation}", u"\u2014", u"\U0001F600", u"[]", u"  [ n ]  "};
  std::uniform_int_distribution<size_t> count(0, 5), pick(0, std::size(pieces) - 1);
  std::u16string line;
  for (size_t n = count(random); n > 0; --n) line += pieces[pick(random)];
  return line;
}

std::u16string RandomBody(std::mt19937& random) {
  std::uniform_int_distribution<int> lines(0, 6);
  std::u16string body;
  // A body of n lines has n - 1 breaks. No lines and one empty line both give an empty body, while
  // two empty lines give a single break, the trailing case the writer must escape.
  const int n = lines(random);
  for (int i = 0; i < n; ++i) {
    if (i > 0) body += u'\n';
    body += RandomLine(random);
  }
  return body;
}

std::u16string RandomName(std::mt19937& random) {
  // No name has blanks at its ends, since a header is trimmed when read and such a name could not
  // come back unchanged.
  static const std::u16string names[] = {u"a", u"rewrite", u"Fix it", u"//x", u"[nested]", u"#1", u"\\", u"é"};
  std::uniform_int_distribution<size_t> pick(0, std::size(names) - 1);
  return names[pick(random)];
}

TEST(SectionedTextTest, ReadingWhatWasWrittenGivesEverySectionBack) {
  // The fixed seed repeats the same rounds on each run, so a failing round number can be
  // reproduced with the same standard library.
  std::mt19937 random(20261213);
  std::uniform_int_distribution<int> sections(0, 6), coin(0, 1);
  for (int round = 0; round < 3000; ++round) {
    Items items, expected;
    for (int n = sections(random); n > 0; --n) {
      // Comments and blank items go only into the written list, not the expected one. The random
      // comment text may itself look like a header, and must still vanish on reading.
      if (coin(random)) AddCommentItem(items, RandomBody(random));
      SectionedTextItem section = Section(RandomName(random), RandomBody(random));
      // The copy has to be made before the section is moved into the other list on the next line.
      expected.push_back(section);
      items.push_back(std::move(section));
      if (coin(random)) AddBlankItem(items);
    }
    const std::u16string text = WriteSectionedText(items);
    // Stops at the first mismatch, so that one broken rule does not print thousands of texts.
    ASSERT_EQ(ParseSectionedText(text), expected) << "round " << round << ":\n" << U8(text);
  }
}

}  // namespace
}  // namespace llm
