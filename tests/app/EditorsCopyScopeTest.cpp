// Chapter choices and block scopes of the editor's copy.
#include "app/EditorsCopyScope.h"

#include <gtest/gtest.h>

namespace app {
namespace {

// Ids count up from 10, so the block at index i has id 10 + i; the selections in BlocksInScope
// depend on this.
BookData Book(const std::vector<std::pair<uint8_t, std::u16string>>& blocks) {
  BookData book;
  uint32_t id = 10;
  for (const auto& [structure, text] : blocks) book.blocks.push_back(MakeTextBlock(id++, structure, text));
  return book;
}

std::vector<std::u16string> Names(const BookData& book) {
  std::vector<std::u16string> names;
  for (const auto& choice : ChapterScopeChoices(BuildChapterOutline(book))) names.push_back(choice.name);
  return names;
}

TEST(EditorsCopyScope, ChapterChoices) {
  auto untitled = Book({{kStructureChapter, u""}, {kStructureChapter, u""}, {kStructureChapter, u""}});
  // Without this the empty headings would be named by their numbers, as "Chapter 2" is below, and
  // no names would clash.
  for (auto& block : untitled.blocks) block.numbered = false;
  EXPECT_EQ(Names(untitled), (std::vector<std::u16string>{u"Untitled chapter", u"Untitled chapter (2)",
                                                          u"Untitled chapter (3)"}));

  // The choice says "Front matter" even where the outline labels the group "(Document)".
  EXPECT_EQ(Names(Book({{kStructureBody, u"x"}})), (std::vector<std::u16string>{u"Front matter"}));

  const auto book = Book({{kStructureBody, u"Preface"},
                          {kStructureTitlePage, u"Title"},
                          {kStructureChapter, u"# The Storm"},
                          {kStructureChapter, u""},
                          {kStructureChapter, u"The Storm"}});
  const auto choices = ChapterScopeChoices(BuildChapterOutline(book));
  // The second value is the index in the outline, not in this list. The title page at index 1 is
  // no choice, so the next entry carries 2. The two equal headings need no suffix because their
  // numbers already differ.
  const std::vector<ScopeChoice> expected = {
      {u"Front matter", 0}, {u"1 - The Storm", 2}, {u"Chapter 2", 3}, {u"3 - The Storm", 4}};
  EXPECT_EQ(choices, expected);

  // Captions made unique never collide with a later literal name.
  OutlineChapter a, b, c;
  a.caption = u"Chapter";
  // With an empty caption the label gives the name, so this one clashes with the first and becomes
  // "Chapter (2)". The third then finds its own literal name taken and gets a further suffix.
  b.label = u"Chapter";
  c.caption = u"Chapter (2)";
  EXPECT_EQ(ChapterScopeChoices({a, b, c}),
            (std::vector<ScopeChoice>{{u"Chapter", 0}, {u"Chapter (2)", 1}, {u"Chapter (2) (2)", 2}}));
}

TEST(EditorsCopyScope, BlocksInScope) {
  const auto book = Book({{kStructureBody, u"Preface"},
                          {kStructureChapter, u"One"},
                          {kStructureBody, u"a"},
                          {kStructureChapter, u"Two"},
                          {kStructureBody, u"b"}});
  struct Case {
    int scope, chapter;
    std::vector<uint32_t> selected;
    std::vector<bool> expected;
  };
  // The chapter is an outline index: 0 is the preface, 1 is "One" with "a", 2 is "Two" with "b".
  // Index 3 and -1 lie outside and select nothing. Ids 12 and 14 are "a" and "b", and 99 matches
  // no block. The unknown scope 7 selects nothing, though id 10 exists.
  const Case cases[] = {
      {kScopeEverything, 0, {}, {true, true, true, true, true}},
      {kScopeChapter, 1, {}, {false, true, true, false, false}},
      {kScopeChapter, 2, {}, {false, false, false, true, true}},
      {kScopeChapter, 3, {}, {false, false, false, false, false}},
      {kScopeChapter, -1, {}, {false, false, false, false, false}},
      {kScopeSelectedBlocks, 0, {12, 14, 99}, {false, false, true, false, true}},
      {7, 0, {10}, {false, false, false, false, false}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(BlocksInScope(book, c.scope, c.chapter, c.selected), c.expected) << c.scope << "/" << c.chapter;
  }
}

TEST(EditorsCopyScope, TextBlocksAndUtf8) {
  const auto block = MakeTextBlock(7, kStructureChapter, u"Two words");
  EXPECT_EQ(block.id, 7u);
  EXPECT_EQ(block.structure, kStructureChapter);
  EXPECT_EQ(block.kind, kBlockText);
  EXPECT_TRUE(block.numbered);
  ASSERT_EQ(block.versions.size(), 1u);
  EXPECT_EQ(block.versions[0].id, 0u);
  EXPECT_EQ(block.versions[0].text.str(), u"Two words");
  EXPECT_EQ(block.versions[0].wordCount, 2u);

  // The emoji is two UTF-16 units but must become one four-byte sequence, not two separately
  // encoded halves.
  EXPECT_EQ(WideToUtf8(u"caf\u00E9 \U0001F600"), "caf\xC3\xA9 \xF0\x9F\x98\x80");
  EXPECT_EQ(WideToUtf8(u""), "");
}

}  // namespace
}  // namespace app
