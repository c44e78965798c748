// The DOCX reader: its XML scanner, the body's conversion to Markdown
// (styles, breaks, lists, tables, links, emphasis) and the package around it.
#include "formats/DocxImport.h"

#include <gtest/gtest.h>

#include <fstream>

#include "ZipFixture.h"
#include "formats/TextFileDecoding.h"
#include "platform/ImageCodec.h"

namespace formats {
namespace {

using namespace docx;
using testing::TempFolder;
using testing::WriteZip;
using testing::ZipFixtureEntry;

// Feeds small hand-written WordprocessingML snippets and ZIP packages to the DOCX reader and
// compares the Markdown or the error message word for word. The helpers build from the inside out:
// paragraphs go into a body, Document wraps the body, and WriteZip puts the result into a package.
// Scanner tests call the string functions directly, body tests go through Convert or ConvertError
// without a file, and package tests write a file into a temporary folder and read it back. Because
// messages are compared exactly, rewording one in the reader means changing it here too.
std::string Document(const std::string& body) {
  return "<?xml version=\"1.0\"?><w:document xmlns:w=\"w\" xmlns:r=\"r\"><w:body>" + body +
         "</w:body></w:document>";
}
std::string Para(const std::string& text, const std::string& properties = "") {
  // The text goes in unescaped, so a caller must write entities itself. With no properties the
  // w:pPr element is left out altogether.
  return "<w:p>" + (properties.empty() ? "" : "<w:pPr>" + properties + "</w:pPr>") + "<w:r><w:t>" + text +
         "</w:t></w:r></w:p>";
}
std::string Styled(const std::string& style, const std::string& text) {
  return Para(text, "<w:pStyle w:val=\"" + style + "\"/>");
}

// Joins the blocks with a blank line, so a blank line in an expected result may be a block
// boundary or part of one block. The context is a copy, which lets a test reuse one context for
// several conversions.
std::string Convert(const std::string& body, ConvertContext context = {}) {
  std::string joined;
  for (const auto& block : ConvertDocxBody(Document(body), context)) joined += (joined.empty() ? "" : "\n\n") + block;
  return joined;
}

// Takes the whole XML rather than a body, so that callers can leave tags unfinished. An exception
// of another type is not caught and fails the test.
std::string ConvertError(const std::string& xml) {
  ConvertContext context;
  try {
    ConvertDocxBody(xml, context);
  } catch (const std::runtime_error& error) {
    return error.what();
  }
  return "no error";
}

TEST(DocxScannerTest, ElementsAndExtents) {
  const std::string xml = "<w:p a=\"x>y\"><w:pPr/><w:p><w:t>in</w:t></w:p ></w:p><w:pict/>";
  EXPECT_TRUE(StartsElementAt(xml, 0, "w:p"));
  EXPECT_FALSE(StartsElementAt(xml, 13, "w:p"));  // w:pPr
  EXPECT_EQ(FindTagEnd(xml, 0), 12u);              // the quoted '>' does not count
  // Starting at 1 skips the outer paragraph. The w:pPr at 13 merely begins with the same letters,
  // so the first match is the inner w:p at 21.
  EXPECT_EQ(FindElement(xml, 1, xml.size(), "w:p"), 21u);
  EXPECT_EQ(FindElement(xml, 0, xml.size(), "w:pict"), xml.find("<w:pict"));
  const auto outer = FindElementExtent(xml, 0, "w:p");
  ASSERT_TRUE(outer);
  // The inner "</w:p >" closes the nested paragraph and stays within the content; the outer one
  // ends at the next closing tag.
  EXPECT_EQ(xml.substr(outer->contentStart, outer->contentEnd - outer->contentStart),
            "<w:pPr/><w:p><w:t>in</w:t></w:p >");
  EXPECT_EQ(outer->elementEnd, xml.find("<w:pict"));
  const auto self = FindElementExtent(xml, xml.find("<w:pict"), "w:pict");
  ASSERT_TRUE(self);
  EXPECT_TRUE(self->selfClosing);
  // Two opening tags and one closing tag: the outer element never ends, so there is no extent to
  // give.
  EXPECT_FALSE(FindElementExtent("<w:p><w:p></w:p>", 0, "w:p"));
}

// Same-name elements nested deep, closed or not, and end tags with blanks.
TEST(DocxScannerTest, ExtentsOfDeeplyNestedElements) {
  std::string nested;
  // The attribute value contains a closing tag, which must not be counted because it stands inside
  // quotes.
  for (int i = 0; i < 1000; ++i) nested += "<w:p x=\"</w:p>\">";
  nested += "<w:p/>in";
  // Even rounds write a blank and a line feed before the '>'. The last round is 999, an odd one,
  // so the text ends in the plain six-character "</w:p>" that the subtractions below rely on.
  for (int i = 0; i < 1000; ++i) nested += i % 2 ? "</w:p>" : "</w:p \n>";
  // The paragraph added after the nest checks that the extent stops at its own closing tag and
  // does not run on into a sibling.
  const auto extent = FindElementExtent(nested + "<w:p>after</w:p>", 0, "w:p");
  ASSERT_TRUE(extent);
  EXPECT_EQ(extent->elementEnd, nested.size());
  EXPECT_EQ(extent->contentEnd, nested.size() - 6);
  // Cutting off the last closing tag leaves 999 for 1000 openings.
  EXPECT_FALSE(FindElementExtent(nested.substr(0, nested.size() - 6), 0, "w:p"));
  // A closing tag of a longer name is not the element's end.
  EXPECT_FALSE(FindElementExtent("<w:p></w:pPr>", 0, "w:p"));
}

// Hyperlinks nested deeper than the reader follows keep all their words.
TEST(DocxBodyTest, DeeplyNestedLinksKeepTheirText) {
  std::string body = "<w:p>";
  // The links carry no r:id, so their words are expected as plain text without link syntax.
  for (int i = 0; i < 40; ++i) body += "<w:hyperlink><w:r><w:t>w" + std::to_string(i) + " </w:t></w:r>";
  for (int i = 0; i < 40; ++i) body += "</w:hyperlink>";
  std::string expected;
  for (int i = 0; i < 40; ++i) expected += "w" + std::to_string(i) + " ";
  // The converted paragraph loses its trailing blank, so the expected text must too.
  expected.pop_back();
  EXPECT_EQ(Convert(body + "</w:p>"), expected);
  // Unclosed text elements by the thousand cost one search, and lose nothing before them.
  std::string unclosed = "<w:p><w:r><w:t>kept</w:t>";
  for (int i = 0; i < 5000; ++i) unclosed += "<w:t>x<w:rPr>";
  EXPECT_EQ(Convert(unclosed + "</w:r></w:p>"), "kept");
}

TEST(DocxScannerTest, Attributes) {
  // An unquoted value and one whose quote never closes both read as empty rather than as an error.
  // The name has to match as a whole: xw:val ends in w:val but is another attribute.
  EXPECT_EQ(GetAttribute("<w:x w:val='a b'/>", "w:val"), "a b");
  EXPECT_EQ(GetAttribute("<w:x w:val = \"v\"/>", "w:val"), "v");
  EXPECT_EQ(GetAttribute("<w:x w:val=v/>", "w:val"), "");
  EXPECT_EQ(GetAttribute("<w:x xw:val=\"no\" w:val=\"yes\"/>", "w:val"), "yes");
  EXPECT_EQ(GetAttribute("<w:x w:val=\"open/>", "w:val"), "");
}

TEST(DocxScannerTest, EntitiesDecodeOncePastSurrogatesAndNul) {
  // Decoding makes a single pass, so "&amp;lt;" ends as "&lt;" and not as "<". Numbers outside
  // Unicode, above 0x10FFFF or negative, vanish; surrogates and NUL become U+FFFD; what cannot be
  // read as a reference, including a number with too many digits, stays as written.
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"a&amp;lt;b", "a&lt;b"},
      {"&#65;&#x41;&#X41;", "AAA"},
      {"&nbsp;", "&nbsp;"},
      {"&#xZZ;", "&#xZZ;"},
      {"&#x110000;x", "x"},
      {"&#-5;x", "x"},
      {"&#xD800;", "\xEF\xBF\xBD"},
      {"&#0;", "\xEF\xBF\xBD"},
      {"&#x1F600;", "\xF0\x9F\x98\x80"},
      {"a & b", "a & b"},
      {"&#99999999999;", "&#99999999999;"},
  };
  for (const auto& c : cases) EXPECT_EQ(DecodeXmlEntities(c.in), c.out) << c.in;
}

TEST(DocxScannerTest, PartPathsLinksOrnamentsAndListMarkers) {
  // Relative targets start from the word folder, and a leading slash means the package root. Steps
  // up beyond the root are ignored, so three of them still end inside the package at "etc/x".
  EXPECT_EQ(ResolveDocxPartPath("media/image1.png"), "word/media/image1.png");
  EXPECT_EQ(ResolveDocxPartPath("../customXml/item1.xml"), "customXml/item1.xml");
  EXPECT_EQ(ResolveDocxPartPath("/word/media/x.png"), "word/media/x.png");
  EXPECT_EQ(ResolveDocxPartPath("../../../etc/x"), "etc/x");
  EXPECT_EQ(EscapeLinkText("a [b]"), "a \\[b\\]");
  // A blank, a parenthesis or an angle bracket could end a Markdown link target early, so these
  // are percent-encoded.
  EXPECT_EQ(EscapeLinkTarget("a b(c)<d>"), "a%20b%28c%29%3Cd%3E");
  for (const char* yes : {"* * *", "~~~", "###", "\xE2\x80\xA2", "\xE2\x81\x82", "\xE2\x9D\xA6 \xE2\x9D\xA7"})
    EXPECT_TRUE(IsOrnamentLine(yes)) << yes;
  // The rejected lines include a UTF-8 sequence cut after two bytes and a run of 33 asterisks,
  // which is too long. The list type is spelled out because the braces mix literals with a
  // std::string.
  for (const std::string& no : std::initializer_list<std::string>{"", "   ", "abc", "1", "* a", "\xC2\xA7", "\xE2\x91\xA0", "\xE2\x9D", std::string(33, '*')})
    EXPECT_FALSE(IsOrnamentLine(no)) << no;
  // 1 is a bullet, 2 a number, 0 no marker. Leading blanks are allowed, but a blank must follow
  // the marker, so "-a" and "1.a" are plain text.
  EXPECT_EQ(ListMarkerKind("  - a"), 1);
  EXPECT_EQ(ListMarkerKind("12) a"), 2);
  EXPECT_EQ(ListMarkerKind("-a"), 0);
  EXPECT_EQ(ListMarkerKind("1.a"), 0);
}

TEST(DocxBodyTest, HeadingsFromStylesAndOutlineLevels) {
  // No style sheet is given here, so the style's id alone makes the heading.
  EXPECT_EQ(Convert(Styled("Heading1", "One")), "# One");
  ConvertContext styled;
  // Outline levels count from 0, so level 2 gives three hashes. Child is based on a style defined
  // after it, so bases cannot be resolved while reading in order. LoopA and LoopB are based on
  // each other: the lookup has to stop and leave a plain paragraph.
  styled.styles = ParseDocxStyles(
      "<w:styles><w:style w:type=\"paragraph\" w:styleId=\"Heading1\"><w:name w:val=\"heading 1\"/>"
      "<w:pPr><w:outlineLvl w:val=\"0\"/></w:pPr></w:style>"
      "<w:style w:type=\"paragraph\" w:styleId=\"Deep\"><w:pPr><w:outlineLvl w:val=\"2\"/></w:pPr></w:style>"
      "<w:style w:type=\"paragraph\" w:styleId=\"Child\"><w:basedOn w:val=\"Named\"/></w:style>"
      "<w:style w:type=\"paragraph\" w:styleId=\"Named\"><w:name w:val=\"Heading 4\"/></w:style>"
      "<w:style w:type=\"paragraph\" w:styleId=\"LoopA\"><w:basedOn w:val=\"LoopB\"/></w:style>"
      "<w:style w:type=\"paragraph\" w:styleId=\"LoopB\"><w:basedOn w:val=\"LoopA\"/></w:style>"
      "<w:style w:type=\"character\" w:styleId=\"Heading2\"><w:name w:val=\"heading 2\"/></w:style>"
      "</w:styles>");
  EXPECT_EQ(Convert(Styled("Heading1", "One"), styled), "# One");
  EXPECT_EQ(Convert(Styled("Deep", "Three"), styled), "### Three");
  EXPECT_EQ(Convert(Styled("Child", "Four"), styled), "#### Four");
  EXPECT_EQ(Convert(Styled("LoopA", "Plain"), styled), "Plain");
  // Level 7 would mean eight hashes, but Markdown has six heading levels, so the depth is capped.
  EXPECT_EQ(Convert(Para("Seven", "<w:outlineLvl w:val=\"7\"/>")), "###### Seven");
  EXPECT_EQ(Convert(Styled("Title", "T") + Styled("ChapterTitle", "C") + Styled("TOCHeading", "Contents")),
            "# T\n\n# C\n\n## Contents");
}

TEST(DocxBodyTest, ContentsEntriesListsQuotesAndCode) {
  // The tab and the page number after it are dropped from a contents entry, and the digit in the
  // style name sets the indent: TOC2 is nested one step below toc1.
  const std::string tocEntry =
      "<w:p><w:pPr><w:pStyle w:val=\"TOC2\"/></w:pPr><w:hyperlink w:anchor=\"_Toc12\"><w:r><w:t>Chapter</w:t></w:r>"
      "<w:r><w:tab/><w:t>7</w:t></w:r></w:hyperlink></w:p>";
  EXPECT_EQ(Convert(Styled("toc1", "Part") + tocEntry), "- Part\n  - Chapter");
  // The markers here are typed text, not Word lists. Neighbouring items of one kind are joined by
  // a single line feed; a change from bullets to numbers, or prose between them, starts a new
  // block.
  EXPECT_EQ(Convert(Para("- a") + Para("- b") + Para("1. c") + Para("2. d") + Para("text") + Para("- e")),
            "- a\n- b\n\n1. c\n2. d\n\ntext\n\n- e");
  // The double blank collapses in the quotation, while the code keeps its indentation inside a
  // fence.
  EXPECT_EQ(Convert(Styled("Quote", "said  she") + Styled("CodeBlock", "  x = 1")), "> said she\n\n```\n  x = 1\n```");
}

// pandoc writes code and other preformatted text as one paragraph of its
// own style, lines parted by line breaks, empty ones among them: it is code,
// kept as written, where a paragraph of another style is prose, parted at
// its empty lines.
TEST(DocxBodyTest, PandocsPreformattedTextIsCode) {
  // Two breaks in a row make the empty line in the middle. The break at the end must not leave an
  // empty line before the closing fence, nor a hard break at the end of the prose.
  const std::string runs =
      "<w:r><w:t>First line</w:t></w:r><w:r><w:br/></w:r><w:r><w:br/></w:r>"
      "<w:r><w:t xml:space=\"preserve\">  second  line</w:t></w:r><w:r><w:br/></w:r>";
  const struct {
    const char* style;
    const char* markdown;
  } cases[] = {
      {"SourceCode", "```\nFirst line\n\n  second  line\n```"},
      {"BodyText", "First line\n\nsecond line"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.style);
    EXPECT_EQ(Convert(std::string("<w:p><w:pPr><w:pStyle w:val=\"") + c.style + "\"/></w:pPr>" + runs + "</w:p>"),
              c.markdown);
  }
}

// A line break inside a paragraph (w:br of any type but a page, or w:cr)
// stays a line break: a Markdown hard break, in prose and in a quotation,
// beside emphasis too. Two in a row part paragraphs. A line end inside the
// text of a w:t is only where the XML wraps: a space.
TEST(DocxBodyTest, LineBreaksInAParagraph) {
  const auto runs = [](const std::string& between) {
    return "<w:r><w:t>a</w:t>" + between + "<w:t>b</w:t></w:r>";
  };
  const struct {
    std::string paragraph;
    // The escapes in the expected texts stand for one backslash and a line feed, Markdown's hard
    // break. Where the break belongs to an italic run, the closing asterisk comes before the
    // backslash.
    const char* markdown;
  } cases[] = {
      {"<w:p>" + runs("<w:br/>") + "</w:p>", "a\\\nb"},
      {"<w:p>" + runs("<w:cr/>") + "</w:p>", "a\\\nb"},
      {"<w:p>" + runs("<w:br w:type=\"textWrapping\" w:clear=\"all\"/>") + "</w:p>", "a\\\nb"},
      {"<w:p>" + runs("<w:br w:type=\"column\"/>") + "</w:p>", "a\\\nb"},
      {"<w:p>" + runs("<w:br/><w:br/>") + "</w:p>", "a\n\nb"},
      {"<w:p><w:r><w:t>The first line</w:t><w:br/></w:r><w:r><w:rPr><w:i/></w:rPr><w:t>the second</w:t><w:br/></w:r>"
       "<w:r><w:t>the third.</w:t></w:r></w:p>",
       "The first line\\\n*the second*\\\nthe third."},
      {"<w:p><w:pPr><w:pStyle w:val=\"Quote\"/></w:pPr>" + runs("<w:br/>") + "</w:p>", "> a\\\n> b"},
      {"<w:p><w:r><w:t xml:space=\"preserve\">one line\n  that the file\r\nwraps</w:t></w:r></w:p>",
       "one line that the file wraps"},
  };
  for (const auto& c : cases) EXPECT_EQ(Convert(c.paragraph), c.markdown) << c.paragraph;
}

TEST(DocxBodyTest, PageSectionAndSceneBreaks) {
  // A page break becomes this comment with a rule under it, whereas the centred ornaments below
  // become "* * *".
  const std::string marker = "<!-- quillfern-page-break -->\n---";
  EXPECT_EQ(Convert("<w:p><w:r><w:br w:type=\"page\"/></w:r></w:p>" + Para("A")), marker + "\n\nA");
  // The break follows text in its run, so the marker is a block of its own after that text.
  EXPECT_EQ(Convert("<w:p><w:r><w:t>A</w:t><w:br w:type=\"page\"/></w:r></w:p>"), "A\n\n" + marker);
  // An explicit break followed by a paragraph that asks for a new page is one page change, so one
  // marker is expected, not two.
  EXPECT_EQ(Convert("<w:p><w:r><w:br w:type=\"page\"/></w:r></w:p>" + Para("B", "<w:pageBreakBefore/>")),
            marker + "\n\nB");
  EXPECT_EQ(Convert(Para("B", "<w:pageBreakBefore w:val=\"false\"/>")), "B");
  // A section ending at A puts a marker after A. The section ending at B is continuous and puts
  // none.
  EXPECT_EQ(Convert(Para("A", "<w:sectPr/>") + Para("B", "<w:sectPr><w:type w:val=\"continuous\"/></w:sectPr>")),
            "A\n\n" + marker + "\n\nB");
  const std::string centred = "<w:jc w:val=\"center\"/>";
  // Centring alone does not make a scene break: the centred words stay prose.
  EXPECT_EQ(Convert(Para("* * *", centred) + Para("\xE2\x81\x82", centred) + Para("words", centred)),
            "* * *\n\n* * *\n\nwords");
  // An empty centred paragraph counts as a scene break when it has a bottom border; without one it
  // disappears.
  EXPECT_EQ(Convert("<w:p><w:pPr>" + centred + "<w:pBdr><w:bottom w:val=\"single\"/></w:pBdr></w:pPr></w:p>" +
                    "<w:p><w:pPr>" + centred + "</w:pPr></w:p>" + Para("x")),
            "* * *\n\nx");
  EXPECT_EQ(Convert(Para("* * *")), "* * *");  // uncentred: a bullet item by its marker
}

TEST(DocxBodyTest, TablesAndLinks) {
  // The second row has one cell to the first row's two and is padded with an empty one. A pipe in
  // a cell is escaped, since it would otherwise start a new column.
  const std::string table =
      "<w:tbl><w:tr><w:tc>" + Para("a|b") + "</w:tc><w:tc>" + Para("c") +
      "</w:tc></w:tr><w:tr><w:tc><w:p><w:r><w:t>d</w:t><w:br/><w:t>e</w:t></w:r></w:p></w:tc></w:tr></w:tbl>";
  // Without a row marked to repeat as the header, every row is a row of the
  // body under a header of empty cells; a marked first row is the header.
  EXPECT_EQ(Convert(Para("before") + table + Para("after")),
            "before\n\n|  |  |\n| --- | --- |\n| a\\|b | c |\n| d<br>e |  |\n\nafter");
  const std::string marked = "<w:tbl><w:tr><w:trPr><w:tblHeader/></w:trPr><w:tc>" + Para("Name") + "</w:tc><w:tc>" +
                             Para("Kind") + "</w:tc></w:tr><w:tr><w:tc>" + Para("Wren") + "</w:tc><w:tc>" +
                             Para("boat") + "</w:tc></w:tr></w:tbl>";
  EXPECT_EQ(Convert(marked), "| Name | Kind |\n| --- | --- |\n| Wren | boat |");
  // A cell's paragraphs are lines of the cell, as its line breaks are; an
  // empty paragraph adds none.
  EXPECT_EQ(Convert("<w:tbl><w:tr><w:tc>" + Para("Wren") + "</w:tc><w:tc>" + Para("Lives afloat.") + "<w:p/>" +
                    Para("Call from the slip.") + "</w:tc></w:tr></w:tbl>"),
            "|  |  |\n| --- | --- |\n| Wren | Lives afloat.<br>Call from the slip. |");
  std::string unmarked = marked;
  // 14 is the length of "<w:tblHeader/>". The element is still present afterwards but switched
  // off, so its presence alone must not make the row a header.
  unmarked.replace(unmarked.find("<w:tblHeader/>"), 14, "<w:tblHeader w:val=\"0\"/>");
  EXPECT_EQ(Convert(unmarked), "|  |  |\n| --- | --- |\n| Name | Kind |\n| Wren | boat |");
  ConvertContext context;
  // The first target holds a blank and an escaped ampersand and is marked External. The second has
  // no TargetMode and names a part of the package.
  context.relationships = ParseRelationships(
      "<Relationships><Relationship Id=\"rId1\" Target=\"https://example.com/a b?x=1&amp;y=2\" "
      "TargetMode=\"External\"/><Relationship Id=\"rId2\" Target=\"media/i.png\"/></Relationships>");
  // The ampersand is decoded and the blank encoded in the address. The internal target cannot
  // serve as a link outside the package, so its words stay and the link goes.
  EXPECT_EQ(Convert("<w:p><w:hyperlink r:id=\"rId1\"><w:r><w:t>see [1]</w:t></w:r></w:hyperlink>"
                    "<w:hyperlink r:id=\"rId2\"><w:r><w:t> internal</w:t></w:r></w:hyperlink></w:p>",
                    context),
            "[see \\[1\\]](https://example.com/a%20b?x=1&y=2) internal");
}

TEST(DocxBodyTest, RunEmphasisBecomesMarkdown) {
  // The two italic runs merge into one span, so no markers appear between "very" and "fine". The
  // w:i with value 0 is not italic, and the last italic run, a lone blank, must not leave a pair
  // of asterisks.
  const std::string body =
      "<w:p><w:r><w:t xml:space=\"preserve\">A </w:t></w:r><w:r><w:rPr><w:i/></w:rPr><w:t>very </w:t></w:r>"
      "<w:r><w:rPr><w:i/></w:rPr><w:t>fine</w:t></w:r><w:r><w:t xml:space=\"preserve\"> and </w:t></w:r>"
      "<w:r><w:rPr><w:b/></w:rPr><w:t>bold</w:t></w:r><w:r><w:rPr><w:i w:val=\"0\"/></w:rPr><w:t> day</w:t></w:r>"
      "<w:r><w:rPr><w:i/></w:rPr><w:t xml:space=\"preserve\"> </w:t></w:r></w:p>";
  EXPECT_EQ(Convert(body), "A *very fine* and **bold** day");
}

TEST(DocxBodyTest, FailuresOfTheBody) {
  EXPECT_EQ(ConvertError("<x:document><x:body/></x:document>"), "Invalid DOCX: word/document.xml is missing w:body.");
  EXPECT_EQ(ConvertError("<w:body"), "Invalid DOCX: malformed w:body tag.");
  EXPECT_EQ(ConvertError("<w:body><w:p/>"), "Invalid DOCX: missing </w:body>.");
  EXPECT_EQ(ConvertError("<w:body><w:p><w:r></w:body>"), "Invalid DOCX: malformed paragraph element.");
  EXPECT_EQ(ConvertError("<w:body><w:tbl></w:body>"), "Invalid DOCX: malformed table element.");
  // Paragraphs holding nothing but blanks count as no content, and that is an error rather than an
  // empty result.
  EXPECT_EQ(ConvertError(Document(Para(" ") + "<w:p/>")), "No convertible DOCX content found.");
}

// Text past the import's limit stops the conversion where the limit is
// passed: the damaged paragraph after it is never reached. Text exactly at
// the limit converts.
TEST(DocxBodyTest, TextPastTheImportLimitIsRefusedAsItGrows) {
  const auto errorAt = [](uint64_t limit, const std::string& body) {
    ConvertContext context;
    context.maxTextBytes = limit;
    try {
      ConvertDocxBody(Document(body), context);
    } catch (const std::runtime_error& error) {
      return std::string(error.what());
    }
    return std::string("no error");
  };
  // The broken paragraph is a probe: its own error appears only if the reader gets that far.
  const std::string damaged = "<w:p><w:r>";
  const std::string text = Para("four") + Para("five!") + damaged;
  // "four" and "five!" make 4 + 5 = 9 bytes. A limit of 8 is passed at the second paragraph,
  // before the broken one; a limit of 9 is met but not passed, so reading goes on. The blank line
  // between the blocks is not counted here.
  EXPECT_EQ(errorAt(8, text), ConvertedTextTooLargeMessage());
  EXPECT_EQ(errorAt(9, text), "Invalid DOCX: malformed paragraph element.");
  EXPECT_EQ(ConvertContext{}.maxTextBytes, kMaxTextImportBytes);
  EXPECT_EQ(ConvertedTextTooLargeMessage(), "Its text is larger than the 12 MiB that an import reads.");
}

std::string PngString(int w, int h) {
  // Four bytes per pixel. Different dimensions give different files, which lets a test tell
  // whether two pictures were swapped.
  const auto png = platform::EncodePng({w, h, std::vector<uint8_t>(static_cast<size_t>(w * h * 4), 90)}).bytes;
  return std::string(png.begin(), png.end());
}

std::string Picture(const std::string& id, const std::string& descr) {
  // The name is fixed as "Picture 1" because it becomes the alternative text when the description
  // is empty.
  return "<w:p><w:r><w:drawing><wp:inline><wp:docPr id=\"1\" name=\"Picture 1\" descr=\"" + descr +
         "\"/><a:graphic><a:blip r:embed=\"" + id + "\"/></a:graphic></wp:inline></w:drawing></w:r></w:p>";
}

// Relationships a and b share the file name image1.png in different folders, so pictures keyed by
// file name alone would collide. c points at a part that the package test does not write.
const std::string kRels =
    "<Relationships><Relationship Id=\"a\" Target=\"media/image1.png\"/>"
    "<Relationship Id=\"b\" Target=\"../other/image1.png\"/><Relationship Id=\"c\" Target=\"media/gone.png\"/>"
    "</Relationships>";

std::string ConvertFileError(const std::filesystem::path& path) {
  try {
    ConvertDocxToMarkdown(path);
  } catch (const std::runtime_error& error) {
    return error.what();
  }
  return "no error";
}

TEST(DocxPackageTest, PicturesKeyedByPartPathAndMissingOnesSkipped) {
  TempFolder temp;
  const auto path = temp.path() / "book.docx";
  const std::string first = PngString(2, 2), second = PngString(3, 3);
  // The entry is stored as "Word/Document.XML", so this also checks that part names are matched
  // without regard to case.
  ASSERT_TRUE(WriteZip(path, {{"Word/Document.XML", Document(Para("Text") + Picture("a", "A [cat]") +
                                                              Picture("b", "") + Picture("c", "gone"))},
                              {"word/_rels/document.xml.rels", kRels},
                              {"word/media/image1.png", first},
                              {"other/image1.png", second}}));
  const DocxConversion result = ConvertDocxToMarkdown(path);
  // Square brackets are dropped from the alternative text. The missing picture keeps its reference
  // in the Markdown, is listed as missing, and does not fail the import.
  EXPECT_EQ(result.markdown,
            "Text\n\n![A cat](word/media/image1.png)\n\n![Picture 1](other/image1.png)\n\n![gone](word/media/gone.png)\n");
  // Maps the path used in the Markdown to the entry to read from the package. The missing picture
  // gets no entry.
  EXPECT_EQ(result.images, (std::map<std::string, std::string>{{"word/media/image1.png", "word/media/image1.png"},
                                                                {"other/image1.png", "other/image1.png"}}));
  EXPECT_EQ(result.missingImages, std::vector<std::string>{"word/media/gone.png"});
  // The pictures are read from the package, kept open, as they come in.
  std::string bytes;
  ASSERT_TRUE(result.package);
  ASSERT_EQ(result.package->Read(result.images.at("word/media/image1.png"), bytes), ZipReadStatus::kOk);
  EXPECT_EQ(bytes, first);
  ASSERT_EQ(result.package->Read(result.images.at("other/image1.png"), bytes), ZipReadStatus::kOk);
  EXPECT_EQ(bytes, second);
}

TEST(DocxPackageTest, WithoutRelationshipsPicturesAndLinksLeaveText) {
  TempFolder temp;
  const auto path = temp.path() / "plain.docx";
  ASSERT_TRUE(WriteZip(path, {{"word/document.xml",
                               Document(Picture("a", "x") + "<w:p><w:hyperlink r:id=\"a\"><w:r><w:t>link</w:t></w:r>"
                                                            "</w:hyperlink></w:p>")}}));
  // Without a relationships part neither id can be resolved: the picture disappears and the link
  // keeps its words.
  EXPECT_EQ(ConvertDocxToMarkdown(path).markdown, "link\n");
}

TEST(DocxPackageTest, DamagedPackagesFailWithAMessage) {
  TempFolder temp;
  const auto folder = temp.path();
  EXPECT_EQ(ConvertFileError(""), "Input DOCX path is empty.");
  EXPECT_EQ(ConvertFileError(folder / "none.docx"), "Input DOCX file does not exist: " + (folder / "none.docx").string());
  EXPECT_EQ(ConvertFileError(folder), "Input DOCX path is a directory: " + folder.string());

  const auto good = folder / "good.docx";
  ASSERT_TRUE(WriteZip(good, {{"word/document.xml", Document(Para(std::string(20000, 'x')))}}));
  std::ifstream in(good, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), {});
  const auto truncated = folder / "truncated.docx";
  // A ZIP file has its directory of entries at the end, so half a file cannot even be opened as an
  // archive.
  std::ofstream(truncated, std::ios::binary) << bytes.substr(0, bytes.size() / 2);
  EXPECT_EQ(ConvertFileError(truncated), "Unable to open DOCX archive: " + truncated.string());

  const auto empty = folder / "empty.docx";
  // An entry that exists but is empty has its own message, apart from the one for an absent entry
  // below.
  ASSERT_TRUE(WriteZip(empty, {{"word/document.xml", ""}}));
  EXPECT_EQ(ConvertFileError(empty), "Invalid DOCX: word/document.xml is empty.");
  const auto missing = folder / "missing.docx";
  ASSERT_TRUE(WriteZip(missing, {{"word/styles.xml", "<w:styles/>"}}));
  EXPECT_EQ(ConvertFileError(missing), "Invalid DOCX: missing entry word/document.xml");

  ZipFixtureEntry damaged{"word/document.xml", Document(Para("Text"))};
  // The content itself is intact and only the recorded checksum is wrong, which is reported when
  // the entry is closed.
  damaged.wrongChecksum = true;
  const auto crc = folder / "crc.docx";
  ASSERT_TRUE(WriteZip(crc, {damaged}));
  EXPECT_EQ(ConvertFileError(crc), "Invalid DOCX: failed to close entry word/document.xml");

  // 8 MiB of one character deflates past 1000 to 1: only a bomb does that.
  const auto bomb = folder / "bomb.docx";
  // At 8 MiB the text is under both the 12 MiB text limit and the 64 MiB XML limit, so the refusal
  // has to come from the compression ratio.
  ASSERT_TRUE(WriteZip(bomb, {{"word/document.xml", Document(Para(std::string(8u << 20, 'a')))}}));
  EXPECT_EQ(ConvertFileError(bomb),
            "Invalid DOCX: entry expands far beyond any real document (zip bomb) word/document.xml");
}

// A main document past the XML limit is refused by its stated size, before
// a byte of it is inflated.
TEST(DocxPackageTest, AMainDocumentPastTheXmlLimitIsRefusedUnread) {
  TempFolder temp;
  const auto large = temp.path() / "large.docx";
  std::string body = Para("Text");
  // The blanks alone fill the limit, and the paragraph and wrapper push the part past it. A run of
  // blanks also compresses extremely well, so the expected message shows that size is checked
  // before the ratio.
  body.append(kMaxBookXmlBytes, ' ');
  ASSERT_TRUE(WriteZip(large, {{"word/document.xml", Document(body)}}));
  EXPECT_EQ(ConvertFileError(large),
            "Its main document (word/document.xml) is larger than the 64 MiB of XML that a DOCX import reads.");
}

}  // namespace
}  // namespace formats
