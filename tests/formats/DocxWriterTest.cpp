// The DOCX writers: what python-docx reads from whole books, golden body and
// style parts, the package's entry order, and the body rules item by item.
#include "formats/DocxPackageWriter.h"
#include "formats/PublishDocx.h"

#include <limits>

#include "ExportTestSupport.h"
#include "model/HouseStyles.h"
#include "text/ExportText.h"

namespace formats {
namespace {

using exporttest::PictureBlock;
using exporttest::Quote;
using exporttest::RunCommand;
using exporttest::TempFolder;
using exporttest::TextBlock;
using exporttest::ZipEntry;

// Returns what docx_summary.py prints for the package at `path`, so a check rests on a second
// reader, python-docx, and not on the writer's own view. A failed script run records a test
// failure with the script's output but does not stop the test, and the output is still returned
// for the caller to search.
std::string Summary(const std::filesystem::path& path) {
  const auto result =
      RunCommand("/usr/bin/python3 " + Quote(exporttest::DataPath("docx_summary.py")) + " " + Quote(path));
  EXPECT_EQ(result.status, 0) << result.output;
  return result.output;
}

// The title carries an ampersand on purpose: written unescaped into a part, it would make the XML
// unreadable.
publish::ExportOptions Options(const HouseStyle& style = {}) {
  publish::ExportOptions options;
  options.title = u"Salt & Road";
  options.author = u"A. Writer";
  options.houseStyle = style;
  return options;
}

// One block for each case the body writer has to tell apart: title pages at both ends, chapters
// with and without a second line, marked-up text, lists, a quotation, code with a blank line, a
// picture, a scene break, a table, an empty block and a styled paragraph. The golden files hold
// the result, so changing a block here means renewing them.
BookData SmallBook() {
  BookData book;
  book.blocks.push_back(TextBlock(1, u"# The Salt Road\nby A. Writer", kStructureTitlePage));
  book.blocks.push_back(TextBlock(2, u"The Storm\nIn which it *rains*", kStructureChapter));
  book.blocks.push_back(TextBlock(3, u"The rain came down **hard** that night.\nNobody slept."));
  book.blocks.push_back(TextBlock(4, u"Second paragraph."));
  book.blocks.push_back(TextBlock(5, u"- one\n2. two\n\n> quoted\n\n```\nx = 1\n\ny = 2\n```"));
  // The second argument is the picture's number and has to match a key of the pool handed to
  // PublishDocx, here 1.
  book.blocks.push_back(PictureBlock(6, 1));
  book.blocks.push_back(TextBlock(7, u"", kStructureSceneBreak));
  book.blocks.push_back(TextBlock(8, u"| a | b |\n|---|---|\n| 1 | 2 |"));
  book.blocks.push_back(TextBlock(9, u""));
  book.blocks.push_back(TextBlock(10, u"First line\nSecond line", kStructureBody, kStyleSubtitle));
  book.blocks.push_back(TextBlock(11, u"Home", kStructureChapter));
  book.blocks.push_back(TextBlock(12, u"Last words."));
  book.blocks.push_back(TextBlock(13, u"The End", kStructureTitlePage));
  return book;
}

TEST(DocxWriterTest, SmallBookReadsBackAndMatchesTheExpectedParts) {
  TempFolder folder;
  const auto path = folder / "small.docx";
  // The key 1 is the number SmallBook's picture block asks for; 800 by 600 is the picture's size
  // in pixels.
  PicturePool pool{{1, exporttest::Picture(800, 600)}};
  auto options = Options();
  // Page numbers bring in word/footer1.xml, which the entry list below expects between the font
  // table and the relationships.
  options.docxPageNumbers = true;
  const auto report = PublishDocx(SmallBook(), options, {&pool, {}}, path);
  ASSERT_TRUE(report.ok) << text::NarrowUtf8(report.message);
  exporttest::ExpectGolden(Summary(path), "docx/small-summary.txt");
  exporttest::ExpectGolden(ZipEntry(path, "word/document.xml"), "docx/document.xml");
  exporttest::ExpectGolden(ZipEntry(path, "word/styles.xml"), "docx/styles.xml");
  // Comparing whole vectors pins the order of the entries as well as their names, so a part added
  // or moved in the writer has to be moved here too.
  EXPECT_EQ(exporttest::ZipEntries(path),
            (std::vector<std::string>{"[Content_Types].xml", "_rels/.rels", "docProps/core.xml", "docProps/app.xml",
                                      "word/document.xml", "word/styles.xml", "word/fontTable.xml",
                                      "word/footer1.xml", "word/_rels/document.xml.rels", "word/media/image1.png"}));
  // The length stands in for a golden file: a change that adds or drops a byte fails here, though
  // one that keeps the length does not. The same holds for the other size checks.
  EXPECT_EQ(ZipEntry(path, "_rels/.rels").size(), 588u);
  // The extended properties name this program as the one that wrote the file.
  const auto app = ZipEntry(path, "docProps/app.xml");
  EXPECT_EQ(app.size(), 489u);
  EXPECT_NE(app.find("<Application>Quillfern</Application>"), std::string::npos) << app;
  EXPECT_EQ(ZipEntry(path, "word/footer1.xml").size(), 282u);
  const auto document = ZipEntry(path, "word/document.xml");
  EXPECT_NE(document.find("<w:titlePg/>"), std::string::npos);  // the book opens with a title page
  // The book ends on a title page. A page break as the last thing before the section properties
  // would leave a blank page at the end, so that sequence must not occur.
  EXPECT_EQ(document.find("<w:br w:type=\"page\"/></w:r></w:p><w:sectPr>"), std::string::npos);
}

TEST(DocxWriterTest, MirroredMarginsAddTheSettingsPart) {
  TempFolder folder;
  const auto path = folder / "m.docx";
  auto options = Options();
  // With binding 0 the package gains word/settings.xml. The book above leaves binding at its
  // default and has no such part.
  options.docxPage.binding = 0;
  BookData book;
  book.blocks.push_back(TextBlock(1, u"Words."));
  ASSERT_TRUE(PublishDocx(book, options, {}, path).ok);
  const auto names = exporttest::ZipEntries(path);
  // Page numbers are off and the book has no picture, so neither a footer nor a media entry is
  // listed.
  EXPECT_EQ(names, (std::vector<std::string>{"[Content_Types].xml", "_rels/.rels", "docProps/core.xml",
                                             "docProps/app.xml", "word/document.xml", "word/styles.xml",
                                             "word/fontTable.xml", "word/settings.xml",
                                             "word/_rels/document.xml.rels"}));
  EXPECT_EQ(ZipEntry(path, "word/settings.xml").size(), 169u);
  // The png type is declared for a package that holds such a picture; a book of words alone must
  // not mention it.
  EXPECT_EQ(ZipEntry(path, "[Content_Types].xml").find("png"), std::string::npos);
  EXPECT_NE(Summary(path).find("Normal|Words."), std::string::npos);
}

// The body XML of `items` on the default page.
std::string Body(const std::vector<DocxItem>& items, int family = 0, double scale = 1.0, int32_t half = 24) {
  // `half` is the body size in half-points, so the default 24 is 12 points. The result is cut from
  // just after <w:body>, a tag of 8 characters, up to the section properties, which lets the tests
  // compare paragraphs without the page setup.
  const auto xml = BuildDocumentXml(items, half, family, scale, DocxPage{});
  const auto begin = xml.find("<w:body>") + 8;
  return xml.substr(begin, xml.find("<w:sectPr>") - begin);
}

// Builds a paragraph item directly, past the manuscript parser, so a test controls the kind and
// indent itself. `leftIndent` is in twips, twentieths of a point: 720 is half an inch.
DocxItem ParagraphItem(std::string text, int32_t leftIndent = 0, int kind = kDocxNormal) {
  DocxItem item;
  item.paragraph.kind = kind;
  item.paragraph.text = std::move(text);
  item.paragraph.leftIndent = leftIndent;
  return item;
}

TEST(DocxWriterTest, FirstLineIndentsAndGroupedIndentedParagraphs) {
  const std::vector<DocxItem> body{ParagraphItem("One."), ParagraphItem("Two."), ParagraphItem("* * *"),
                                   ParagraphItem("Three.")};
  // The first paragraph starts flush and the second gets the 360 twip indent. "* * *" is known as
  // a break by its text alone, since its kind is still Normal: it gets no indent, and the
  // paragraph after it starts flush again.
  EXPECT_EQ(Body(body),
            "<w:p><w:pPr><w:pStyle w:val=\"Normal\"/></w:pPr><w:r><w:t xml:space=\"preserve\">One.</w:t></w:r></w:p>"
            "<w:p><w:pPr><w:pStyle w:val=\"Normal\"/><w:ind w:firstLine=\"360\"/></w:pPr><w:r><w:t "
            "xml:space=\"preserve\">Two.</w:t></w:r></w:p>"
            "<w:p><w:pPr><w:pStyle w:val=\"Normal\"/></w:pPr><w:r><w:t xml:space=\"preserve\">* * *</w:t></w:r></w:p>"
            "<w:p><w:pPr><w:pStyle w:val=\"Normal\"/></w:pPr><w:r><w:t xml:space=\"preserve\">Three.</w:t></w:r></w:p>");
  // The paragraph scale also stretches the indent: 360 times 1.2 is 432.
  EXPECT_NE(Body(body, 0, 1.2).find("w:firstLine=\"432\""), std::string::npos);
  // Family 1 sets no first-line indents, whatever the paragraph's place.
  EXPECT_EQ(Body(body, 1).find("w:firstLine"), std::string::npos);

  // Neighbouring paragraphs with a left indent form one group. Space goes above its first and
  // below its last, so the items inside stay close together.
  const std::vector<DocxItem> list{ParagraphItem("Before."), ParagraphItem("- a", 720), ParagraphItem("- b", 720),
                                   ParagraphItem("- c", 720), ParagraphItem("After.")};
  const auto xml = Body(list);
  EXPECT_NE(xml.find("<w:spacing w:before=\"120\"/><w:ind w:left=\"720\"/></w:pPr><w:r><w:t xml:space=\"preserve\">- a"),
            std::string::npos) << xml;
  // The middle item's indent follows its style directly, which shows that no spacing element was
  // written between them.
  EXPECT_NE(xml.find("<w:pStyle w:val=\"Normal\"/><w:ind w:left=\"720\"/></w:pPr><w:r><w:t xml:space=\"preserve\">- b"),
            std::string::npos) << xml;
  EXPECT_NE(xml.find("<w:spacing w:after=\"120\"/><w:ind w:left=\"720\"/></w:pPr><w:r><w:t xml:space=\"preserve\">- c"),
            std::string::npos) << xml;
  // A group of indented items does not reset the first-line indent as a break does: the paragraph
  // after it is indented by 360 like ordinary running text.
  EXPECT_NE(xml.find("<w:ind w:firstLine=\"360\"/></w:pPr><w:r><w:t xml:space=\"preserve\">After."), std::string::npos);
  EXPECT_EQ(Body(list, 1).find("w:before=\"120\""), std::string::npos);
}

TEST(DocxWriterTest, PicturesTablesRulesAndCode) {
  DocxItem picture;
  picture.kind = DocxItemKind::kImage;
  picture.pixelWidth = 800;
  picture.pixelHeight = 600;
  // Extents are in EMU, 635 to the twip, so 6248400 is the 9840 twip text width. The height keeps
  // the picture's proportions: 6248400 times 600 / 800 is 4686300.
  EXPECT_NE(Body({picture}).find("<wp:extent cx=\"6248400\" cy=\"4686300\"/>"), std::string::npos);
  // Without a width there is no proportion to work from, and the picture becomes a square as wide
  // as the text instead of dividing by zero.
  picture.pixelWidth = 0;
  EXPECT_NE(Body({picture}).find("<wp:extent cx=\"6248400\" cy=\"6248400\"/>"), std::string::npos);
  EXPECT_NE(Body({picture}).find("<wp:docPr id=\"1\" name=\"Image1\"/>"), std::string::npos);

  DocxItem table;
  table.kind = DocxItemKind::kTable;
  // The rows are uneven on purpose, with 2, 3 and 1 cells. The widest one sets the number of
  // columns and the others are filled up with empty cells, which makes 3 times 3, or 9 cells.
  table.rows = {{"h1", "h2"}, {"a", "b", "c"}, {"x"}};
  const auto tableXml = Body({table});
  EXPECT_EQ(std::count(tableXml.begin(), tableXml.end(), 'c') > 0, true);
  size_t cells = 0;
  for (size_t at = tableXml.find("<w:tc>"); at != std::string::npos; at = tableXml.find("<w:tc>", at + 1)) ++cells;
  EXPECT_EQ(cells, 9u);
  // Bold marks the header row's three cells, the filled-up one included. The rows below have none.
  size_t bold = 0;
  for (size_t at = tableXml.find("<w:b/>"); at != std::string::npos; at = tableXml.find("<w:b/>", at + 1)) ++bold;
  EXPECT_EQ(bold, 3u);

  DocxDocument document;
  // With no text to show, the break is drawn as a rule: an empty paragraph with a bottom border.
  // Its line is held to exactly 20 twips and its font to 1 point, so it takes up hardly any height
  // of its own. The side indents of 4182 leave 9840 - 8364 = 1476 twips, 15% of the text width,
  // for the line.
  document.AddSceneBreak("", true, true, typeset::BookStyle{});
  EXPECT_EQ(Body(document.items),
            "<w:p><w:pPr><w:pStyle w:val=\"Normal\"/><w:pBdr><w:bottom w:val=\"single\" w:sz=\"4\" w:space=\"0\" "
            "w:color=\"auto\"/></w:pBdr><w:spacing w:before=\"144\" w:after=\"144\" w:line=\"20\" "
            "w:lineRule=\"exact\"/><w:ind w:left=\"4182\" w:right=\"4182\"/><w:jc w:val=\"center\"/><w:rPr><w:sz "
            "w:val=\"2\"/><w:szCs w:val=\"2\"/></w:rPr></w:pPr></w:p>");

  // Code lines stay in one paragraph, joined by breaks, and each run repeats the code font and
  // colour. The empty line in the middle becomes a single space, so it keeps its height. The size
  // is 22 half-points, two below the body's 24.
  const auto code = Body({ParagraphItem("a\n\nb", 0, kDocxCodeBlock)});
  const std::string props = "<w:rPr><w:rFonts w:ascii=\"Consolas\" w:hAnsi=\"Consolas\" w:cs=\"Consolas\"/><w:sz "
                            "w:val=\"22\"/><w:szCs w:val=\"22\"/><w:color w:val=\"333333\"/></w:rPr>";
  EXPECT_EQ(code, "<w:p><w:pPr><w:pStyle w:val=\"CodeBlock\"/></w:pPr><w:r>" + props +
                      "<w:t xml:space=\"preserve\">a</w:t></w:r><w:r><w:br/></w:r><w:r>" + props +
                      "<w:t xml:space=\"preserve\"> </w:t></w:r><w:r><w:br/></w:r><w:r>" + props +
                      "<w:t xml:space=\"preserve\">b</w:t></w:r></w:p>");
  // At a body size of 16 half-points the code is not made smaller still: it stays at 16 and does
  // not drop to 14.
  EXPECT_NE(Body({ParagraphItem("a", 0, kDocxCodeBlock)}, 0, 1.0, 16).find("<w:sz w:val=\"16\"/>"), std::string::npos);
  // An empty paragraph keeps one run holding a space instead of having no run at all.
  EXPECT_NE(Body({ParagraphItem("")}).find("<w:r><w:t xml:space=\"preserve\"> </w:t></w:r></w:p>"), std::string::npos);
}

// A table's header row, when it has one, is bold and repeats on each page;
// a table without one has neither. Cells keep their emphasis. A quotation
// inside a quotation, and a table in a quotation, stand a quotation's
// indent further in than the quotation's text.
TEST(DocxWriterTest, TablesAndQuotationsInsideQuotations) {
  TempFolder folder;
  BookData book;
  book.blocks.push_back(TextBlock(1, u"Quotations", kStructureChapter));
  // Three tables: one inside the quotation and one outside it, both with an empty header row, then
  // one with real headings. The nested quotation uses a doubled mark.
  book.blocks.push_back(TextBlock(
      2, u"> It runs:\n>\n> > The sand will *shift*,\n>\n> |  |  |\n> | --- | --- |\n> | Ferryman. | Who *waits*? |\n\n"
         u"|  |  |\n| --- | --- |\n|  | *Enter Maud.* |\n\n| Name | Kind |\n| --- | --- |\n| Wren | **boat** |"));
  const auto path = folder / "quotations.docx";
  ASSERT_TRUE(PublishDocx(book, Options(), {}, path).ok);
  const auto read = RunCommand("/usr/bin/python3 " + Quote(exporttest::DataPath("docx_body.py")) + " " + Quote(path));
  ASSERT_EQ(read.status, 0) << read.output;
  // The inner quotation stands at 1000 twips, two quotation indents of 500, while the outer one
  // shows 0 because its indent comes from the Quote style and not from the paragraph. Each table
  // is followed by a blank Normal paragraph. The empty first cell beside "Enter Maud." is kept, so
  // the columns still line up.
  EXPECT_EQ(read.output, "Chapter Title|0|Quotations\nQuote|0|It runs:\nQuote|1000|The sand will <i>shift</i>,\n"
                         "TABLE no header indent 500\n| Ferryman. | Who <i>waits</i>? |\nNormal|0| \n"
                         "TABLE no header\n|  | <i>Enter Maud.</i> |\nNormal|0| \n"
                         "TABLE header\n| <b>Name</b> | <b>Kind</b> |\n| Wren | <b>boat</b> |\nNormal|0| \n");
  const std::string body = ZipEntry(path, "word/document.xml");
  // The quoted table's width leaves the indent inside the text block.
  EXPECT_NE(body.find("<w:tblW w:w=\"9340\" w:type=\"dxa\"/><w:tblInd w:w=\"500\" w:type=\"dxa\"/>"),
            std::string::npos);
  // Of the three tables, the one with words in its header row is the one to carry the repeat mark.
  size_t headers = 0;
  for (size_t at = body.find("<w:tblHeader/>"); at != std::string::npos; at = body.find("<w:tblHeader/>", at + 1))
    ++headers;
  EXPECT_EQ(headers, 1u);
}

// A line break before or after an emphasised run, in a paragraph or a
// table cell, starts and ends the line with its text: no blank run stands
// beside the break. A line with nothing on it keeps its one blank.
TEST(DocxWriterTest, LineBreaksBesideEmphasisWriteNoBlankRun) {
  // Builds the exact XML of one text run. `properties` is the whole w:rPr element, or empty for
  // plain text, which has no such element.
  const auto run = [](const std::string& text, const std::string& properties = "") {
    return "<w:r>" + properties + "<w:t xml:space=\"preserve\">" + text + "</w:t></w:r>";
  };
  const std::string br = "<w:r><w:br/></w:r>", italic = "<w:rPr><w:i/></w:rPr>", bold = "<w:rPr><w:b/></w:rPr>";
  // Each case gives the manuscript text and the runs it must produce. "a\n\n*b*" and "*a*\n" cover
  // lines with nothing on them, in the middle and at the end, where one space is written. "a *b*
  // c" has no break and shows that the spaces beside emphasis within a line are kept.
  const struct {
    const char* text;
    std::string runs;
  } cases[] = {
      {"line one\n*line two*", run("line one") + br + run("line two", italic)},
      {"*line one*\nline two", run("line one", italic) + br + run("line two")},
      {"**The lead**\n*tells the depth;*\nthe eye", run("The lead", bold) + br + run("tells the depth;", italic) + br +
                                                       run("the eye")},
      {"a\n\n*b*", run("a") + br + run(" ") + br + run("b", italic)},
      {"*a*\n", run("a", italic) + br + run(" ")},
      {"a *b* c", run("a ") + run("b", italic) + run(" c")},
  };
  // The same runs are expected twice, first in a paragraph and then in a table cell, so both ways
  // of writing text have to follow one rule.
  for (const auto& c : cases) {
    EXPECT_EQ(Body({ParagraphItem(c.text)}), "<w:p><w:pPr><w:pStyle w:val=\"Normal\"/></w:pPr>" + c.runs + "</w:p>")
        << c.text;
    DocxItem table;
    table.kind = DocxItemKind::kTable;
    std::string cellText;  // the cell's one line, its breaks marked
    for (const char* at = c.text; *at; ++at)
      cellText += *at == '\n' ? std::string(text::kTableCellBreak) : std::string(1, *at);
    table.rows = {{cellText}};
    // A header cell would be set in bold, and the runs would no longer equal those of the
    // paragraph.
    table.headerRow = false;
    const std::string cell = Body({table});
    EXPECT_NE(cell.find("</w:tcPr><w:p>" + c.runs + "</w:p></w:tc>"), std::string::npos) << c.text << "\n" << cell;
  }
}

// A lead-in covers the first words of a paragraph. Three words here run past the full stop of
// "Mr.", which does not count as the end of a sentence, and the space after the last word belongs
// to the plain run that follows.
TEST(DocxWriterTest, LeadInsSetTheirWordsInSmallCapitals) {
  auto item = ParagraphItem("Mr. Smith arrived late that night.");
  item.paragraph.leadInWords = 3;
  item.paragraph.leadInSpacing = 29;
  EXPECT_NE(Body({item}).find("<w:r><w:rPr><w:smallCaps/><w:spacing w:val=\"29\"/></w:rPr><w:t "
                              "xml:space=\"preserve\">Mr. Smith arrived</w:t></w:r><w:r><w:t xml:space=\"preserve\"> late"),
            std::string::npos);
  // A fresh item also clears the spacing of 29, so this lead-in carries no w:spacing element.
  item = ParagraphItem("It was late. Nobody *came*.");
  // Five words are asked for but three are set: the lead-in stops where the first sentence ends
  // and does not reach into "Nobody".
  item.paragraph.leadInWords = 5;
  EXPECT_NE(Body({item}).find("<w:smallCaps/></w:rPr><w:t xml:space=\"preserve\">It was late.</w:t>"), std::string::npos);
}

TEST(DocxWriterTest, ChapterHeadingSinkAndStyleSizes) {
  DocxDocument document;
  document.page.height = 12960;
  typeset::ChapterOpeningStyle opening;
  opening.sink = 0.25;
  opening.title.spaceBefore = 10;
  typeset::ChapterHeadingRecord heading;
  heading.title = "Title";
  document.AddChapterHeading(heading, opening, true);
  ASSERT_EQ(document.items.size(), 1u);
  // Both parts add up in twips. The sink of 0.25 gives 2520, a quarter of 10080, which is the page
  // height of 12960 less 2880. The title's own 10 points above it add 200.
  EXPECT_EQ(document.items[0].paragraph.spaceBefore, 2520 + 200);

  // At 24 half-points the title is 49, the subtitle 29 and the first heading 43. The strings cover
  // neighbouring elements as well, because their order within a style is part of what is checked.
  const auto styles = BuildStylesXml(24, 0, 1.0, {}, "", "", false);
  for (const auto& expected : {"Title\"/><w:basedOn w:val=\"Normal\"/><w:qFormat/><w:pPr><w:jc w:val=\"center\"/><w:spacing "
                               "w:before=\"360\" w:after=\"120\"/></w:pPr><w:rPr><w:b/><w:sz w:val=\"49\"/>",
                               "<w:sz w:val=\"29\"/>", "heading 1\"/><w:basedOn w:val=\"Normal\"/><w:qFormat/><w:pPr><w:spacing "
                               "w:before=\"300\" w:after=\"100\"/></w:pPr><w:rPr><w:b/><w:sz w:val=\"43\"/>",
                               "w:ascii=\"Calibri\"", "<w:spacing w:before=\"0\" w:after=\"0\"/></w:pPr></w:style>"})
    EXPECT_NE(styles.find(expected), std::string::npos) << expected;
  EXPECT_NE(BuildStylesXml(24, 1, 1.2, {}, "", "", false).find("w:after=\"187\""), std::string::npos);
  // Sizes do not all shrink in step with the body: two thirds of 49, the largest size in the 24
  // half-point sheet, is about 33, yet 38 is expected here. These searches match a size anywhere
  // in the sheet, not under a named style.
  const auto small = BuildStylesXml(16, 0, 1.0, {}, "", "", false);
  for (const auto& expected : {"<w:sz w:val=\"38\"/>", "<w:sz w:val=\"32\"/>", "<w:sz w:val=\"18\"/>"})
    EXPECT_NE(small.find(expected), std::string::npos) << expected;
  // w:next makes Word continue with a chapter title after a chapter number, and keepNext holds the
  // number on the same page as what follows it.
  EXPECT_NE(styles.find("<w:style w:type=\"paragraph\" w:styleId=\"ChapterNumber\"><w:name w:val=\"Chapter Number\"/>"
                        "<w:basedOn w:val=\"Normal\"/><w:next w:val=\"ChapterTitle\"/><w:qFormat/><w:pPr><w:keepNext/>"
                        "<w:spacing w:before=\"300\" w:after=\"40\"/></w:pPr><w:rPr><w:b/></w:rPr></w:style>"),
            std::string::npos);
  // Outline level 0 is Word's top level, which lets chapter titles appear in its navigation pane
  // and in a table of contents.
  EXPECT_NE(styles.find("<w:pPr><w:keepNext/><w:outlineLvl w:val=\"0\"/></w:pPr></w:style>"), std::string::npos);

  DocxDocument core;
  // The control character is not allowed in XML 1.0 and is dropped, the ampersand is escaped, and
  // an author left empty is written as "Unknown". The time is passed in, so the result does not
  // depend on the clock.
  core.title = "A & B\x01";
  const auto properties = BuildCoreProperties(core, "2024-01-01T00:00:00Z");
  EXPECT_NE(properties.find("<dc:title>A &amp; B</dc:title><dc:creator>Unknown</dc:creator>"), std::string::npos);
}

// The style sheet of a 12-point Prose book with page numbers and the
// default chapter styles, written out from the list of styles it holds.
TEST(DocxWriterTest, StyleSheetIsTheListedStylesInOrder) {
  const std::string bold = "<w:rPr><w:b/><w:sz w:val=\"";
  // Writes one numbered heading style. These styles differ in name, spacing and size alone; the
  // size goes in twice because w:szCs sets it for complex scripts.
  const auto heading = [&](const std::string& id, const std::string& name, const std::string& before,
                           const std::string& after, const std::string& size) {
    return "<w:style w:type=\"paragraph\" w:styleId=\"" + id + "\"><w:name w:val=\"" + name +
           "\"/><w:basedOn w:val=\"Normal\"/><w:qFormat/><w:pPr><w:spacing w:before=\"" + before + "\" w:after=\"" +
           after + "\"/></w:pPr>" + bold + size + "\"/><w:szCs w:val=\"" + size + "\"/></w:rPr></w:style>";
  };
  // The sheet is compared byte for byte, so the order of the styles and of the elements inside
  // them matters. Sizes are in half-points and spacing in twips. Normal comes first, as the style
  // most of the others build on, directly or through Heading1.
  const std::string expected =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
      "<w:styles xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
      "<w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:ascii=\"Calibri\" w:hAnsi=\"Calibri\" w:cs=\"Calibri\"/>"
      "<w:sz w:val=\"24\"/><w:szCs w:val=\"24\"/></w:rPr></w:rPrDefault></w:docDefaults>"
      "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/><w:qFormat/>"
      "<w:pPr><w:spacing w:before=\"0\" w:after=\"0\"/></w:pPr></w:style>"
      "<w:style w:type=\"paragraph\" w:styleId=\"Title\"><w:name w:val=\"Title\"/><w:basedOn w:val=\"Normal\"/>"
      "<w:qFormat/><w:pPr><w:jc w:val=\"center\"/><w:spacing w:before=\"360\" w:after=\"120\"/></w:pPr>"
      "<w:rPr><w:b/><w:sz w:val=\"49\"/><w:szCs w:val=\"49\"/></w:rPr></w:style>"
      "<w:style w:type=\"paragraph\" w:styleId=\"Subtitle\"><w:name w:val=\"Subtitle\"/><w:basedOn w:val=\"Normal\"/>"
      "<w:qFormat/><w:pPr><w:jc w:val=\"center\"/><w:spacing w:after=\"200\"/></w:pPr>"
      "<w:rPr><w:color w:val=\"444444\"/><w:sz w:val=\"29\"/><w:szCs w:val=\"29\"/></w:rPr></w:style>" +
      heading("Heading1", "heading 1", "300", "100", "43") +
      "<w:style w:type=\"paragraph\" w:styleId=\"ChapterNumber\"><w:name w:val=\"Chapter Number\"/>"
      "<w:basedOn w:val=\"Normal\"/><w:next w:val=\"ChapterTitle\"/><w:qFormat/><w:pPr><w:keepNext/>"
      "<w:spacing w:before=\"300\" w:after=\"40\"/></w:pPr><w:rPr><w:b/></w:rPr></w:style>"
      "<w:style w:type=\"paragraph\" w:styleId=\"ChapterTitle\"><w:name w:val=\"Chapter Title\"/>"
      "<w:basedOn w:val=\"Heading1\"/><w:qFormat/><w:pPr><w:keepNext/><w:outlineLvl w:val=\"0\"/></w:pPr></w:style>"
      "<w:style w:type=\"paragraph\" w:styleId=\"ChapterSubtitle\"><w:name w:val=\"Chapter Subtitle\"/>"
      "<w:basedOn w:val=\"Normal\"/><w:qFormat/><w:pPr><w:keepNext/><w:spacing w:before=\"0\" w:after=\"120\"/>"
      "</w:pPr><w:rPr><w:i/></w:rPr></w:style>" +
      heading("Heading2", "heading 2", "240", "80", "36") + heading("Heading3", "heading 3", "220", "60", "31") +
      heading("Heading4", "heading 4", "180", "50", "29") + heading("Heading5", "heading 5", "160", "40", "26") +
      heading("Heading6", "heading 6", "140", "30", "24") +
      "<w:style w:type=\"paragraph\" w:styleId=\"Quote\"><w:name w:val=\"Quote\"/><w:basedOn w:val=\"Normal\"/>"
      "<w:qFormat/><w:pPr><w:ind w:left=\"500\" w:right=\"200\"/><w:spacing w:before=\"80\" w:after=\"80\"/></w:pPr>"
      "<w:rPr><w:i/><w:color w:val=\"555555\"/></w:rPr></w:style>"
      "<w:style w:type=\"paragraph\" w:styleId=\"CodeBlock\"><w:name w:val=\"Code Block\"/>"
      "<w:basedOn w:val=\"Normal\"/><w:qFormat/><w:pPr><w:ind w:left=\"420\"/>"
      "<w:spacing w:before=\"40\" w:after=\"40\"/></w:pPr><w:rPr><w:rFonts w:ascii=\"Consolas\" "
      "w:hAnsi=\"Consolas\" w:cs=\"Consolas\"/><w:sz w:val=\"22\"/><w:szCs w:val=\"22\"/></w:rPr></w:style>"
      "<w:style w:type=\"paragraph\" w:styleId=\"TOCHeading\"><w:name w:val=\"TOC Heading\"/>"
      "<w:basedOn w:val=\"Heading1\"/><w:qFormat/></w:style>"
      "<w:style w:type=\"paragraph\" w:styleId=\"TOCEntry\"><w:name w:val=\"TOC Entry\"/>"
      "<w:basedOn w:val=\"Normal\"/><w:qFormat/><w:pPr><w:spacing w:after=\"30\"/></w:pPr></w:style>"
      "<w:style w:type=\"paragraph\" w:styleId=\"Footer\"><w:name w:val=\"footer\"/><w:basedOn w:val=\"Normal\"/>"
      "<w:pPr><w:spacing w:before=\"0\" w:after=\"0\"/></w:pPr></w:style>"
      "</w:styles>";
  TempFolder folder;
  DocxDocument document;
  // With page numbers on, the sheet ends with the Footer style.
  document.page.pageNumbers = true;
  DocxParagraph paragraph;
  paragraph.text = "Words.";
  document.AddParagraph(paragraph);
  const auto path = folder / "styles.docx";
  std::string error;
  // Goes through the package writer and not BuildStylesXml, so the values the package takes from
  // the document are checked along with the sheet's text.
  ASSERT_TRUE(WriteDocxPackage(document, path, &error)) << error;
  EXPECT_EQ(ZipEntry(path, "word/styles.xml"), expected);
}

TEST(DocxWriterTest, PublishRules) {
  TempFolder folder;
  BookData notes;
  // The block has text, but its kind marks it as notes, which are not exported. The book therefore
  // counts as empty: a message comes back and no file is created.
  notes.blocks.push_back(TextBlock(1, u"n", kStructureBody, kStyleParagraph, kBlockNotes));
  const ExportReport nothing = PublishDocx(notes, Options(), {}, folder / "n.docx");
  EXPECT_EQ(nothing.message, u"There are no non-empty blocks to export.");
  EXPECT_TRUE(nothing.messageWithoutIcon);
  EXPECT_FALSE(std::filesystem::exists(folder / "n.docx"));

  // New-page chapters: none before the first chapter or after a title page.
  BookData book;
  book.blocks.push_back(TextBlock(1, u"One", kStructureChapter));
  book.blocks.push_back(TextBlock(2, u"Text."));
  book.blocks.push_back(TextBlock(3, u"Title", kStructureTitlePage));
  book.blocks.push_back(TextBlock(4, u"Two", kStructureChapter));
  book.blocks.push_back(TextBlock(5, u"More."));
  book.blocks.push_back(TextBlock(6, u"Three", kStructureChapter));
  book.blocks.push_back(PictureBlock(7, 1));
  // Index 6 is the seventh block, the picture. The crop leaves 100 by 50 of its 300 by 200 pixels,
  // and the document must record the cropped size.
  book.blocks[6].picture.editSteps.push_back(PictureEditStep::MakeCrop(10, 10, 100, 50));
  book.blocks[6].note = u"A map of the bay";
  PicturePool pool{{1, exporttest::Picture(300, 200)}};
  auto options = Options();
  // 1 starts each chapter on a new page, which the page breaks expected below depend on.
  options.pageLayout.chapterStart = 1;
  DocxDocument document;
  ExportReport report;
  ASSERT_TRUE(BuildDocxDocument(book, options, {&pool, {}}, document, report));
  // Boils the document down to one short string per item, with "|" for a page break, so that the
  // order of items and breaks can be compared at once.
  std::vector<std::string> shape;
  for (const auto& item : document.items) {
    if (item.kind == DocxItemKind::kPageBreak) shape.push_back("|");
    else if (item.kind == DocxItemKind::kImage)
      shape.push_back("img " + std::to_string(item.pixelWidth) + "x" + std::to_string(item.pixelHeight));
    else shape.push_back(DocxStyleId(item.paragraph.kind) + ":" + item.paragraph.text);
  }
  // The title page stands between two breaks of its own, so chapter Two right after it must not
  // add another, which would leave an empty page. Chapter Three follows ordinary text and does get
  // one.
  EXPECT_EQ(shape, (std::vector<std::string>{"ChapterTitle:One", "Normal:Text.", "|", "Normal:Title", "|",
                                             "ChapterTitle:Two", "Normal:More.", "|", "ChapterTitle:Three",
                                             "img 100x50"}));
  // This book opens with a chapter, so its first page keeps its number. SmallBook opens with a
  // title page and gets w:titlePg.
  EXPECT_FALSE(document.page.firstPageWithoutNumber);
  // The picture goes in with its bytes and size alone; its note stays out.
  ASSERT_TRUE(PublishDocx(book, options, {&pool, {}}, folder / "p.docx").ok);
  const std::string body = ZipEntry(folder / "p.docx", "word/document.xml");
  EXPECT_NE(body.find("<wp:docPr id=\"1\" name=\"Image1\"/>"), std::string::npos);
  EXPECT_EQ(body.find("A map of the bay"), std::string::npos);

  const auto path = folder / "missing" / "deeper" / "x.docx";
  // An ordinary file now stands where the path needs a folder, so creating "missing/deeper" has to
  // fail on any system.
  exporttest::WriteFile(folder / "missing", "a file");
  report = PublishDocx(book, options, {&pool, {}}, path);
  // The message names the folder that could not be made, not the file that was to go into it.
  EXPECT_EQ(report.message, u"DOCX export failed:\nFailed to create output directory: " +
                                text::WidenUtf8(path.parent_path().string()));
  EXPECT_TRUE(report.messageWithoutIcon);
}

// Control characters, non-characters and lone surrogates in the manuscript
// or the metadata never make the package unreadable; an undecodable picture
// is left out with a notice.
TEST(DocxWriterTest, BadCharactersAndPicturesAreMadeSafe) {
  TempFolder folder;
  BookData book;
  // Three kinds of bad character: a control character, a non-character and half of a surrogate
  // pair. The "<&>" beside them is valid text that has to be escaped, not removed.
  book.blocks.push_back(TextBlock(1, u"Bad \x01 control \xFFFE and \xD800 lone <&>."));
  book.blocks.push_back(PictureBlock(2, 1));
  PictureAsset broken;
  // These four bytes merely spell a name and are no image data, so decoding has to fail.
  broken.bytes = {'J', 'P', 'E', 'G'};
  PicturePool pool{{1, broken}};
  auto options = Options();
  options.title = u"T\x02\xDC00";
  options.houseStyle.bodyFont = u"Font \"A\" & B";
  const auto path = folder / "bad.docx";
  const auto report = PublishDocx(book, options, {&pool, {}}, path);
  // A picture that cannot be read does not fail the export: the report stays ok and carries one
  // notice naming the block.
  ASSERT_TRUE(report.ok) << text::NarrowUtf8(report.message);
  ASSERT_EQ(report.notices.size(), 1u);
  EXPECT_EQ(report.notices[0],
            u"The picture of block 2 could not be decoded and was left out of the DOCX file.");
  // The font name sits inside an attribute, so its quotation marks have to be escaped as well as
  // the ampersand.
  EXPECT_NE(ZipEntry(path, "word/fontTable.xml").find("<w:font w:name=\"Font &quot;A&quot; &amp; B\">"),
            std::string::npos);
  const auto summary = Summary(path);
  // The control character vanishes, leaving the two spaces that stood around it. The non-character
  // and the lone surrogate each turn into U+FFFD, whose UTF-8 bytes are EF BF BD.
  EXPECT_NE(summary.find("Normal|Bad  control \xEF\xBF\xBD and \xEF\xBF\xBD lone <&>."), std::string::npos) << summary;
  EXPECT_NE(summary.find("PICTURES 0"), std::string::npos);
}

// Every integer value of attribute `name` in `xml`, as written.
std::vector<std::string> AttributeValues(const std::string& xml, const std::string& name) {
  std::vector<std::string> values;
  // The space in front and the equals sign behind make this the whole name: "w:left" cannot match
  // the end of a longer name, nor "w:before" the start of one.
  const std::string open = " " + name + "=\"";
  for (size_t at = xml.find(open); at != std::string::npos; at = xml.find(open, at + 1)) {
    const size_t begin = at + open.size();
    values.push_back(xml.substr(begin, xml.find('"', begin) - begin));
  }
  return values;
}

// Each value of `name` in `xml` is a plain decimal number within [low, high].
void ExpectWithin(const std::string& xml, const std::string& name, int64_t low, int64_t high) {
  // An attribute that does not occur in `xml` gives no values and passes, so callers may ask for
  // names that only some elements carry.
  for (const auto& value : AttributeValues(xml, name)) {
    // Allows digits and a minus sign in the first place alone. "inf", "nan" and "1e+62" are
    // refused here, before std::stoll could throw on them or read just their first digits. The
    // ASSERT leaves this helper but not the test that called it.
    const bool digits = !value.empty() && value.find_first_not_of("-0123456789") == std::string::npos &&
                        value.find('-', 1) == std::string::npos;
    ASSERT_TRUE(digits) << name << "=\"" << value << "\"";
    const int64_t number = std::stoll(value);
    EXPECT_GE(number, low) << name;
    EXPECT_LE(number, high) << name;
  }
}

// Sizes, spaces, letter spacing and scales far beyond any book (a title scale
// of 1e62 makes them so), too small to show and not numbers at all: the
// package keeps every value within what Word takes (font sizes up to
// 1638 pt, spacing and indents up to 1584 pt, border lines 1/4 to 12 pt,
// drawing extents up to the largest DrawingML holds) and python-docx reads it.
TEST(DocxWriterTest, SizesBeyondAnyBookStayWithinWhatWordTakes) {
  const double values[] = {1e9,  1e62, 1e300, -1e300, std::numeric_limits<double>::infinity(),
                           std::numeric_limits<double>::quiet_NaN(), 1e-300, 0};
  for (const double value : values) {
    // Adds the current value to each failure message in this round; the checks below would
    // otherwise not tell which of the eight values broke them.
    SCOPED_TRACE(value);
    typeset::ChapterOpeningStyle opening;
    opening.kind = model::kOpeningClassic;
    opening.sink = 0.5;
    opening.ruleAfterTitle = true;
    opening.ruleLength = 0.5;
    opening.ruleThickness = value;
    // Pointers, so that the loop changes the roles inside `opening` itself and not copies of them.
    for (typeset::TextRole* role : {&opening.number, &opening.title, &opening.subtitle}) {
      role->size = value;
      role->tracking = 0.2;
      role->spaceBefore = role->spaceAfter = value;
    }
    typeset::BookStyle book;
    // Has to come after the roles and the rule are set, because `book` takes a copy of `opening`
    // as it is now. The same goes for the chapter styles derived from it further down.
    book.opening = opening;
    book.sceneScale = value;
    book.sceneRuleThickness = value;
    DocxDocument d;
    d.bodySize = value;
    d.paragraphScale = value;
    d.styleFamily = 1;
    d.chapterStyles = DocxChapterStyles::FromBookStyle(opening);
    typeset::ChapterHeadingRecord heading;
    heading.label = "One";
    heading.title = "The Title";
    heading.subtitles = {"A subtitle"};
    d.AddChapterHeading(heading, opening, true);
    d.AddParagraph(ParagraphItem("First.").paragraph);
    d.AddParagraph(ParagraphItem("Second.").paragraph);
    // The first break is written as text and the second drawn as a rule, so the scale and the rule
    // thickness both reach the output.
    d.AddSceneBreak("* * *", true, false, book);
    d.AddSceneBreak("", true, true, book);
    auto code = ParagraphItem("x = 1", 0, kDocxCodeBlock).paragraph;
    d.AddParagraph(code);
    // A real PNG of one white, opaque pixel: four channel bytes of 255.
    const auto png = platform::EncodePng({1, 1, std::vector<uint8_t>(4, 255)}).bytes;
    // The size given is not the pixel's own but 1 wide and 2147483647 high. Drawn at the full text
    // width of 6248400 EMU, that would come to a height of about 1.3e16, far over the limit of
    // 27273042316900.
    d.AddImage(png, 1, std::numeric_limits<int32_t>::max());

    const std::string body = BuildDocumentXml(d.items, d.BodyHalfPoints(), d.styleFamily, d.paragraphScale, d.page);
    const std::string styles = BuildStylesXml(d.BodyHalfPoints(), d.styleFamily, d.paragraphScale, d.chapterStyles,
                                              "", "", false);
    for (const std::string& xml : {body, styles}) {
      // These are in twips, and 31680 is 1584 points times 20. None of them may be negative.
      for (const char* name : {"w:before", "w:after", "w:firstLine", "w:left", "w:right"})
        ExpectWithin(xml, name, 0, 31680);
      ExpectWithin(xml, "cx", 0, 27273042316900);
      ExpectWithin(xml, "cy", 0, 27273042316900);
      // Font sizes (w:sz of a run), letter spacing (w:spacing w:val) and
      // border widths (w:sz of a border) share their attribute names.
      for (size_t at = xml.find("<w:"); at != std::string::npos; at = xml.find("<w:", at + 1)) {
        const std::string element = xml.substr(at, xml.find('>', at) + 1 - at);
        // The space after the name keeps "<w:sz " from matching "<w:szCs ". The limits are
        // half-points: 1 is half a point and 3276 is 1638 points.
        if (element.starts_with("<w:sz ") || element.starts_with("<w:szCs ")) ExpectWithin(element, "w:val", 1, 3276);
        // Letter spacing may be negative, which draws letters together. Paragraph spacing uses the
        // same element but has no w:val, so nothing is checked for it here.
        if (element.starts_with("<w:spacing ")) ExpectWithin(element, "w:val", -31680, 31680);
        // Border widths count in eighths of a point, so 2 is a quarter of a point and 96 is 12
        // points.
        if (element.starts_with("<w:bottom ")) ExpectWithin(element, "w:sz", 2, 96);
      }
    }
    TempFolder folder;
    const auto path = folder / "sizes.docx";
    std::string error;
    ASSERT_TRUE(WriteDocxPackage(d, path, &error)) << error;
    const auto read =
        RunCommand("/usr/bin/python3 " + Quote(exporttest::DataPath("docx_sizes.py")) + " " + Quote(path));
    ASSERT_EQ(read.status, 0) << read.output;
    std::istringstream lines(read.output);
    // Each line holds a kind, then a name for "size" and "space" lines, then one or more numbers
    // in points. The inner loop reads numbers until the line runs out.
    for (std::string line; std::getline(lines, line);) {
      std::istringstream fields(line);
      std::string kind, name, number;
      fields >> kind;
      if (kind == "size" || kind == "space") fields >> name;
      while (fields >> number) {
        const double points = std::stod(number);
        // "size" and "run" lines are font sizes, which start at half a point, the smallest step
        // Word stores. The rest are spaces and may be 0.
        EXPECT_GE(points, kind == "size" || kind == "run" ? 0.5 : 0) << line;
        EXPECT_LE(points, kind == "size" || kind == "run" ? 1638 : 1584) << line;
      }
    }
    // Shows that the script did print sizes. With no output the loop above would have checked
    // nothing and still passed.
    EXPECT_NE(read.output.find("size ChapterTitle "), std::string::npos) << read.output;
    // The picture with the impossible height is still in the package and readable: its size is
    // limited, and it is not left out.
    EXPECT_NE(Summary(path).find("PICTURES 1"), std::string::npos);
  }
}

}  // namespace
}  // namespace formats
