// Tests of cutting block text into Markdown items, the marker comments and
// the plain text of headings.
#include <gtest/gtest.h>

#include "typeset/book/MarkdownBook.h"

namespace typeset {
namespace {

struct Expected {
  int32_t kind;
  std::string text;
  uint32_t level = 0;
  uint32_t number = 0;
};

void ExpectItems(const std::string& source, const std::vector<Expected>& expected) {
  const std::vector<MarkdownItem> items = SplitMarkdownBook(source);
  ASSERT_EQ(items.size(), expected.size()) << source;
  for (size_t i = 0; i < items.size(); ++i) {
    EXPECT_EQ(items[i].kind, expected[i].kind) << source << " item " << i;
    EXPECT_EQ(items[i].text, expected[i].text) << source << " item " << i;
    EXPECT_EQ(items[i].level, expected[i].level) << source << " item " << i;
    EXPECT_EQ(items[i].number, expected[i].number) << source << " item " << i;
  }
}

TEST(SplitMarkdownBook, LinesAndTheirKinds) {
  ExpectItems("one\ntwo", {{kItemParagraph, "one"}, {kItemParagraph, "two"}});
  ExpectItems("* * *", {{kItemBullet, "* *"}});
  // Spaced marks in front of words open no list.
  ExpectItems("* * * Then the rain", {{kItemParagraph, "* * * Then the rain"}});
  ExpectItems("---", {{kItemPageBreak, ""}});
  ExpectItems("  \u2014\u2014  ", {{kItemPageBreak, ""}});
  ExpectItems("#nospace", {{kItemParagraph, "#nospace"}});
  ExpectItems("####### seven", {{kItemParagraph, "####### seven"}});
  ExpectItems("###### six", {{kItemHeading, "six", 6}});
  ExpectItems("#\tTab", {{kItemParagraph, "# Tab"}});
  ExpectItems("12.no space", {{kItemParagraph, "12.no space"}});
  ExpectItems("12) closer", {{kItemParagraph, "12) closer"}});
  ExpectItems("12. twelve", {{kItemNumbered, "twelve", 0, 12}});
  ExpectItems("2147483647. largest", {{kItemNumbered, "largest", 0, 2147483647u}});
  // A number beyond 32 bits stays an ordinary paragraph instead of failing the conversion.
  ExpectItems("2147483648. too large", {{kItemParagraph, "2147483648. too large"}});
  ExpectItems("99999999999999999999999. huge", {{kItemParagraph, "99999999999999999999999. huge"}});
  ExpectItems(">not a quote", {{kItemParagraph, ">not a quote"}});
  ExpectItems("> a quote", {{kItemQuote, "a quote"}});
  ExpectItems("> <!-- quillfern-page-break -->", {{kItemPageBreak, ""}});
  ExpectItems("- [link](http://x) here", {{kItemBullet, "link (http://x) here"}});
  ExpectItems("at [www.example.org](http://www.example.org) now", {{kItemParagraph, "at www.example.org now"}});
  ExpectItems("-   ", {{kItemParagraph, "-"}});
}

// A hard break ends its line without its backslash; ">" alone parts two
// paragraphs of one quotation, which stays one run of quote items.
TEST(SplitMarkdownBook, HardBreaksAndQuotationParagraphs) {
  ExpectItems("> To my brother\\\n> Who Read\n>\n> Amen",
              {{kItemQuote, "To my brother"}, {kItemQuote, "Who Read"}, {kItemQuote, "Amen"}});
  ExpectItems("one\\\ntwo \\\\", {{kItemParagraph, "one"}, {kItemParagraph, "two \\\\"}});
  ExpectItems("```\na\\\n```", {{kItemCode, "a\\"}});
}

TEST(SplitMarkdownBook, CodeFences) {
  ExpectItems("before\n```c\nint x;\n\n  y\n```\nafter",
              {{kItemParagraph, "before"}, {kItemCode, "int x;\n\n  y"}, {kItemParagraph, "after"}});
  ExpectItems("```\nopen to the end\n", {{kItemCode, "open to the end"}});
  ExpectItems("```\n```", {});
}

TEST(SplitMarkdownBook, Tables) {
  std::vector<MarkdownItem> items = SplitMarkdownBook("| A | B |\n|:---:|---:|\n| a | b | c | d |\n| x |\nafter");
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0].kind, kItemTable);
  EXPECT_EQ(items[0].rows, (std::vector<std::vector<std::string>>{{"A", "B"}, {"a", "b | c | d"}}));
  // A row of one cell is no table row: it ends the table and is read as a line.
  EXPECT_EQ(items[1].text, "| x |");
  EXPECT_EQ(items[2].text, "after");
  items = SplitMarkdownBook("| A | B | C |\n|---|---|---|\n| x | y |");
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].rows, (std::vector<std::vector<std::string>>{{"A", "B", "C"}, {"x", "y", ""}}));
  // Two hyphens do not make a delimiter row.
  items = SplitMarkdownBook("| A | B |\n| -- | -- |");
  ASSERT_EQ(items.size(), 2u) << items.back().text;
  EXPECT_EQ(items[0].kind, kItemParagraph);
  // Cells keep their emphasis for the outputs to set; links are flattened.
  items = SplitMarkdownBook("| **A** | B |\n| --- | ---: |\n| *a* | [b](http://x) |");
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].rows, (std::vector<std::vector<std::string>>{{"**A**", "B"}, {"*a*", "b (http://x)"}}));
  EXPECT_TRUE(items[0].headerRow);
}

// A header row of empty cells stands for a table without a header: the
// item holds its body rows alone. One cell with text makes it a header.
TEST(SplitMarkdownBook, TablesWithoutAHeaderRow) {
  std::vector<MarkdownItem> items = SplitMarkdownBook("|  |  |\n| --- | --- |\n|  | *Enter Maud.* |\n| Maud | Hello. |");
  ASSERT_EQ(items.size(), 1u);
  EXPECT_FALSE(items[0].headerRow);
  EXPECT_EQ(items[0].rows, (std::vector<std::vector<std::string>>{{"", "*Enter Maud.*"}, {"Maud", "Hello."}}));
  items = SplitMarkdownBook("| | Speech |\n| --- | --- |\n| Maud | Hello. |");
  ASSERT_EQ(items.size(), 1u);
  EXPECT_TRUE(items[0].headerRow);
  EXPECT_EQ(items[0].rows, (std::vector<std::vector<std::string>>{{"", "Speech"}, {"Maud", "Hello."}}));
}

// A quotation inside a quotation is a quotation one level deeper, without
// its marks; marks alone part paragraphs at any depth.
TEST(SplitMarkdownBook, QuotationsInsideQuotations) {
  const std::vector<MarkdownItem> items = SplitMarkdownBook(
      "> It runs:\n>\n> > The sand will shift,\\\n> > The lead alone.\n> >\n> > Amen\n>\n> After.\n> >not nested");
  const std::vector<std::pair<std::string, uint32_t>> expected = {
      {"It runs:", 1}, {"The sand will shift,", 2}, {"The lead alone.", 2}, {"Amen", 2}, {"After.", 1},
      {">not nested", 1}};
  ASSERT_EQ(items.size(), expected.size());
  for (size_t i = 0; i < items.size(); ++i) {
    EXPECT_EQ(items[i].kind, kItemQuote) << i;
    EXPECT_EQ(items[i].text, expected[i].first) << i;
    EXPECT_EQ(items[i].quoteDepth, expected[i].second) << i;
  }
  EXPECT_EQ(SplitMarkdownBook("plain")[0].quoteDepth, 0u);
  // Deeper quotations print at the deepest level there is.
  const std::vector<MarkdownItem> deep = SplitMarkdownBook("> > > > > > deep");
  ASSERT_EQ(deep.size(), 1u);
  EXPECT_EQ(deep[0].text, "deep");
  EXPECT_EQ(deep[0].quoteDepth, kMaxQuoteDepth);
}

// A table inside a quotation is a table at the quotation's depth, ending
// where its rows leave the quotation; a quotation that holds a bar and no
// table stays lines of the quotation.
TEST(SplitMarkdownBook, TablesInsideQuotations) {
  std::vector<MarkdownItem> items = SplitMarkdownBook(
      "> Before\n>\n> |  |  |\n> | --- | --- |\n> | Ferryman. | Who *waits*? |\n>\n> After\n\n> x | y\n"
      "> > | A | B |\n> > | --- | --- |\n> | c | d |");
  ASSERT_EQ(items.size(), 6u);
  EXPECT_EQ(items[0].text, "Before");
  EXPECT_EQ(items[1].kind, kItemTable);
  EXPECT_EQ(items[1].quoteDepth, 1u);
  EXPECT_FALSE(items[1].headerRow);
  EXPECT_EQ(items[1].rows, (std::vector<std::vector<std::string>>{{"Ferryman.", "Who *waits*?"}}));
  EXPECT_EQ(items[2].text, "After");
  EXPECT_EQ(items[3].kind, kItemQuote);
  EXPECT_EQ(items[3].text, "x | y");
  EXPECT_EQ(items[4].kind, kItemTable);
  EXPECT_EQ(items[4].quoteDepth, 2u);
  EXPECT_EQ(items[4].rows, (std::vector<std::vector<std::string>>{{"A", "B"}}));
  EXPECT_EQ(items[5].kind, kItemQuote);
  EXPECT_EQ(items[5].text, "| c | d |");
}

TEST(SplitMarkdownBook, MarkersAndTitlePageItems) {
  const std::vector<MarkdownItem> items = SplitMarkdownBook(
      "before\n  <!--QUILLFERN-Title-Page-->  \n# Title\nline\n<!--   Foot -->\n- item\n"
      "<!-- quillfern-page-break -->\nafter\n<!-- quillfern page break -->");
  ASSERT_EQ(items.size(), 7u);
  EXPECT_FALSE(items[0].onTitlePage);
  EXPECT_TRUE(items[1].onTitlePage);
  EXPECT_EQ(items[1].kind, kItemHeading);
  EXPECT_TRUE(items[2].onTitlePage);
  EXPECT_TRUE(items[3].onTitlePage);
  EXPECT_EQ(items[3].kind, kItemBullet);
  EXPECT_EQ(items[4].kind, kItemPageBreak);
  EXPECT_FALSE(items[5].onTitlePage);
  // A different word (blanks for hyphens) is an ordinary line.
  EXPECT_EQ(items[6].kind, kItemParagraph);

  std::string word;
  EXPECT_TRUE(ParseMarkerComment(" <!--x--> ", word));
  EXPECT_EQ(word, "x");
  EXPECT_FALSE(ParseMarkerComment("<!-->", word));
  EXPECT_FALSE(ParseMarkerComment("text <!-- foot -->", word));
  EXPECT_TRUE(IsPageBreakMarker("<!--QUILLFERN-PAGE-BREAK-->"));
}

TEST(HeadingText, StripHeadingMarksAndMarkers) {
  EXPECT_EQ(StripHeadingMarks(u"## The *Storm*  "), u"The Storm");
  EXPECT_EQ(StripHeadingMarks(u"###"), u"");
  EXPECT_EQ(StripHeadingMarks(u"  \t "), u"");
  EXPECT_EQ(StripHeadingMarkers(u"### Three\r\n\n## Two\n# One\nplain\n#### four", 0),
            (std::vector<LevelledLine>{{u"Three", 3}, {u"Two", 2}, {u"One", 1}, {u"plain", 0}, {u"#### four", 0}}));
  EXPECT_EQ(StripHeadingMarkers(u"# kept\nas written", 2),
            (std::vector<LevelledLine>{{u"# kept", 2}, {u"as written", 2}}));
}

}  // namespace
}  // namespace typeset
