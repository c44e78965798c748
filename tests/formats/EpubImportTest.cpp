// The EPUB reader: archive paths, the container and OPF, DRM refusal, the
// chapter scan to Markdown, and whole packages built in the test.
#include "formats/EpubImport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "ZipFixture.h"
#include "platform/TextConvert.h"
#include "formats/TextFileDecoding.h"

namespace formats {
namespace {

using namespace epub;
using testing::TempFolder;
using testing::WriteZip;
using testing::ZipFixtureEntry;

template <typename F>
std::string ErrorOf(F&& f) {
  try {
    f();
  } catch (const std::runtime_error& error) {
    return error.what();
  }
  return "no error";
}

TEST(EpubPathsTest, NormaliseDecodeAndResolve) {
  EXPECT_EQ(NormalizeArchivePath("a/./b//c/../d"), "a/b/d");
  EXPECT_EQ(NormalizeArchivePath("\\OEBPS\\x.xhtml"), "OEBPS/x.xhtml");
  EXPECT_EQ(ErrorOf([] { NormalizeArchivePath("../x"); }), "Invalid archive path traversal: ../x");
  EXPECT_EQ(ErrorOf([] { NormalizeArchivePath("a/../../x"); }), "Invalid archive path traversal: a/../../x");
  EXPECT_EQ(ArchiveDirName("OEBPS/Text/c.xhtml"), "OEBPS/Text");
  EXPECT_EQ(ArchiveDirName("c.xhtml"), "");
  EXPECT_EQ(PercentDecode("a%20b+c%2x%4A"), "a b c%2xJ");
  EXPECT_EQ(ResolveArchiveHref("OEBPS", "Text/my%20file.xhtml"), "OEBPS/Text/my file.xhtml");
}

TEST(EpubPackageDocumentsTest, ContainerEncryptionAndOpf) {
  EXPECT_EQ(ReadEpubContainer("<container><rootfiles><rootfile full-path=\"a.pdf\" media-type=\"application/pdf\"/>"
                              "<rootfile full-path=\"OEBPS/c.opf\" media-type=\"application/oebps-package+xml\"/>"
                              "</rootfiles></container>"),
            "OEBPS/c.opf");
  EXPECT_EQ(ReadEpubContainer("<c:container><c:rootfiles><c:rootfile full-path=\"first.opf\"/>"
                              "<c:rootfile full-path=\"second.opf\"/></c:rootfiles></c:container>"),
            "first.opf");
  EXPECT_EQ(ErrorOf([] { ReadEpubContainer("<container"); }), "Invalid container.xml (unable to parse)");
  EXPECT_EQ(ErrorOf([] { ReadEpubContainer("<container><rootfiles/></container>"); }),
            "container.xml does not contain a rootfile full-path");
  EXPECT_EQ(ErrorOf([] { ReadEpubContainer("<container><rootfiles><rootfile full-path=\"../x.opf\"/></rootfiles></container>"); }),
            "Invalid archive path traversal: ../x.opf");

  EXPECT_FALSE(DetectEpubEncryption("<EncryptedData><EncryptionMethod Algorithm=\"http://www.idpf.org/2008/embedding\"/>"));
  EXPECT_TRUE(DetectEpubEncryption("<enc:EncryptedData> http://www.idpf.org/2008/embedding ADOBE"));
  EXPECT_TRUE(DetectEpubEncryption("<enc:EncryptedData/>"));
  EXPECT_FALSE(DetectEpubEncryption("<encryption/>"));

  const OpfPackage package = ReadOpfPackage(
      "<opf:package><metadata><dc:title><!-- c -->  </dc:title><dc:title>\n The Book \n</dc:title>"
      "<dc:creator>A. Writer</dc:creator><dc:language>en</dc:language></metadata><manifest>"
      "<item id=\"a\" href=\"Text/a%20b.xhtml\" media-type=\"application/xhtml+xml\"/>"
      "<item id=\"b\" href=\"b.xhtml\" media-type=\"image/png\"/>"
      "<item id=\"c\" href=\"c.png\" media-type=\"image/png\"/>"
      "<item id=\"d\" href=\"d.html\" media-type=\"text/html\"/>"
      "<item id=\"e\" href=\"e.xhtml\" media-type=\"application/xhtml+xml\"/></manifest><spine>"
      "<itemref idref=\"a\"/><itemref idref=\"b\"/><itemref idref=\"c\"/><itemref idref=\"d\" linear=\"NO\"/>"
      "<itemref idref=\"e\" linear=\"no \"/><itemref idref=\"missing\"/></spine></opf:package>",
      "OEBPS/content.opf");
  EXPECT_EQ(package.title, "The Book");
  EXPECT_EQ(package.creator, "A. Writer");
  EXPECT_EQ(package.opfFolder, "OEBPS");
  EXPECT_EQ(package.spine, (std::vector<std::string>{"OEBPS/Text/a b.xhtml", "OEBPS/b.xhtml", "OEBPS/e.xhtml"}));
  EXPECT_EQ(ErrorOf([] { ReadOpfPackage("<package><spine/></package>", "x.opf"); }),
            "Invalid OPF package (missing manifest)");
  EXPECT_EQ(ErrorOf([] { ReadOpfPackage("<root/>", "x.opf"); }), "Invalid OPF package (missing package root)");
  EXPECT_EQ(ErrorOf([] { ReadOpfPackage("<package><manifest/><spine/></package>", "x.opf"); }),
            "OPF spine did not resolve to any XHTML/HTML documents");
}

// The landmarks of a navigation document, and the guide of an older package:
// the type of each link and the document it leads to, without its fragment;
// links out of the archive or the book are left out.
TEST(EpubPackageDocumentsTest, LandmarksAndGuide) {
  const auto landmarks = ReadNavLandmarks(
      "<nav epub:type=\"toc\"><a epub:type=\"bodymatter\" href=\"toc-only.xhtml\">x</a></nav>"
      "<nav id='l' epub:type='landmarks'><ol><li><abbr epub:type=\"x\" href=\"no.xhtml\"/>"
      "<a epub:type='bodymatter' href='text/ch%201.xhtml#top'>Start</a></li>"
      "<li><a href=\"../back.xhtml\" epub:type=\"Backmatter  colophon\">Back</a></li>"
      "<li><a epub:type=\"cover\" href=\"http://example.org/c.xhtml\">Web</a></li>"
      "<li><a epub:type=\"toc\" href=\"../../../out.xhtml\">Out</a></li>"
      "<li><a href=\"untyped.xhtml\">Untyped</a></li></ol></nav>"
      "<nav epub:type=\"landmarks\"><a epub:type=\"toc\" href=\"second.xhtml\">x</a></nav>",
      "OEBPS/nav");
  EXPECT_EQ(landmarks, (std::vector<EpubLandmark>{{"bodymatter", "OEBPS/nav/text/ch 1.xhtml"},
                                                  {"backmatter", "OEBPS/back.xhtml"},
                                                  {"colophon", "OEBPS/back.xhtml"}}));

  // Cut short anywhere, a list gives what it holds so far.
  for (const char* cut : {"<nav", "<nav epub:type=\"landmarks", "<nav epub:type='landmarks'><a epub:type='toc' href='x",
                          "<nav epub:type=landmarks><a epub:type=toc href=x.xhtml>", "<nav epub:type=\"landmarks\"><a "})
    EXPECT_TRUE(ReadNavLandmarks(cut, "").empty()) << cut;

  const OpfPackage package = ReadOpfPackage(
      "<package><manifest><item id=\"n\" href=\"nav/toc.xhtml\" media-type=\"application/xhtml+xml\" "
      "properties=\"scripted nav\"/><item id=\"a\" href=\"a.xhtml\" media-type=\"application/xhtml+xml\"/>"
      "</manifest><spine><itemref idref=\"a\"/></spine><guide><reference type=\"Text\" href=\"a.xhtml#s\"/>"
      "<reference type=\"title-page\" href=\"t.xhtml\"/><reference type=\"toc\" href=\"../../x.xhtml\"/>"
      "</guide></package>",
      "OEBPS/content.opf");
  EXPECT_EQ(package.navPath, "OEBPS/nav/toc.xhtml");
  EXPECT_EQ(package.guide,
            (std::vector<EpubLandmark>{{"bodymatter", "OEBPS/a.xhtml"}, {"titlepage", "OEBPS/t.xhtml"}}));
}

TEST(EpubTextTest, NormalizeChapterText) {
  EXPECT_EQ(NormalizeChapterText("\r\n  a \xC2\xA0 b\r\rc\xE2\x80\x8B" "d\n\n\n\ne  \n\n"), "a b\n\ncd\n\ne\n");
  EXPECT_EQ(NormalizeChapterText(" \n\t\n"), "");
}

std::string Markdown(const std::string& body, const std::string& head = "") {
  return ConvertXhtmlToMarkdown("<html><head>" + head + "<title>x</title></head><body>" + body + "</body></html>",
                                "OEBPS", nullptr)
      .markdown;
}

TEST(XhtmlToMarkdownTest, ParagraphsBreaksAndHeadings) {
  EXPECT_EQ(Markdown("<p>One</p><p>Two</p>"), "One\n\nTwo\n\n");
  // A line break stays one: a hard break, none before the paragraph's end.
  EXPECT_EQ(Markdown("<p>a<br/>b</p>"), "a\\\nb\n\n");
  EXPECT_EQ(Markdown("<p>a<br/><br/></p><p><br/>b</p>"), "a\n\nb\n\n");
  EXPECT_EQ(Markdown("<h1>T</h1><h2>S</h2><h4>x</h4><ul><li>a</li><li>b</li></ul>"), "# T\n\n## S\n\n### x\n\n- a\n\n- b\n\n");
  EXPECT_EQ(Markdown("<p>a</p><hr/><p>b</p>"), "a\n\n* * *\n\nb\n\n");
  EXPECT_EQ(Markdown("<p>a</p><hr class=\"pb\"/><p>b</p>"), "a\n\n<!-- quillfern-page-break -->\n---\n\nb\n\n");
  EXPECT_EQ(Markdown("<hr class=\"pb\"/><p>b</p>"), "b\n\n");
  EXPECT_EQ(Markdown("<p>a</p><div style=\"page-break-before: always\"><p>b</p></div>"),
            "a\n\n<!-- quillfern-page-break -->\n---\n\nb\n\n");
  EXPECT_EQ(Markdown("<div style=\"page-break-before:always\"><p>b</p></div>"), "b\n\n");
  EXPECT_EQ(Markdown("<p>a</p><div style=\"break-after:page\"></div>"), "a\n");
  EXPECT_EQ(Markdown("<p>a</p><p class=\"blank\"></p><p>b</p>"), "a\n\n* * *\n\nb\n\n");
  EXPECT_EQ(Markdown("<p>a</p><p class=\"blank\">c</p>"), "a\n\nc\n\n");
}

TEST(XhtmlToMarkdownTest, StylesheetRules) {
  const std::string css =
      "<style>/* c */ h1.chapter, p.break { break-after: page } @media print { p { page-break-before: always } }"
      " div > p { page-break-before: always }</style>";
  EXPECT_EQ(Markdown("<h1 class=\"chapter x\">C</h1><p>t</p><p class=\"break\">u</p><p>v</p>", css),
            "# C\n\n<!-- quillfern-page-break -->\n---\n\nt\n\nu\n\n<!-- quillfern-page-break -->\n---\n\nv\n\n");
  // A linked stylesheet is read through the package; a missing one adds nothing.
  const ResourceReader reader = [](const std::string& path) {
    return path == "OEBPS/css/s.css" ? std::string("p.x { page-break-before: always }") : std::string();
  };
  EXPECT_EQ(ConvertXhtmlToMarkdown("<link rel=\"stylesheet\" href=\"css/s.css\"/><link rel=\"stylesheet\" "
                                   "href=\"../../up.css\"/><p>a</p><p class=\"x\">b</p>",
                                   "OEBPS", reader)
                .markdown,
            "a\n\n<!-- quillfern-page-break -->\n---\n\nb\n");
}

TEST(XhtmlToMarkdownTest, TitlePageEmphasisEntitiesAndPictures) {
  EXPECT_EQ(Markdown("<section epub:type=\"frontmatter titlepage\"><h1>T</h1><p>By A</p>"
                     "<div class=\"tp-foot\"><p>P</p></div></section><p>x</p>"),
            "<!-- quillfern-title-page -->\n# T\nBy A\n<!-- foot -->\nP\n---\n\nx\n\n");
  // Only an element that says it is the title page opens one: a title and
  // byline in a section of no such type are text.
  EXPECT_EQ(Markdown("<section role=\"doc-titlepage\"><h1>T</h1><p>By A</p></section>"),
            "<!-- quillfern-title-page -->\n# T\nBy A\n---\n\n");
  EXPECT_EQ(Markdown("<section><h1>T</h1><p>By A</p></section>").find("quillfern-title-page"), std::string::npos);
  // Runs that only tags separate meet without a made-up blank.
  EXPECT_EQ(Markdown("<p><em>a</em><em></em> b <b>c</b>, d</p>"), "*a* b **c**, d\n\n");
  EXPECT_EQ(Markdown("<p>\u201c<i>You</i> said<em> you</em><strong>x </strong>y</p>"),
            "\u201c*You* said *you***x** y\n\n");
  EXPECT_EQ(Markdown("<p>&amp;amp; &unknown; &#x1F600; &#xD800; &#0; &hellip;</p>"),
            "&amp; &unknown; \xF0\x9F\x98\x80 \xEF\xBF\xBD \xEF\xBF\xBD ...\n\n");
  EXPECT_EQ(Markdown("<p><span class=\"dropcap-type\">I</span>t was</p>"), "It was\n\n");
  const XhtmlMarkdown pictures = ConvertXhtmlToMarkdown(
      "<p>a</p><img src=\"../Images/p%201.png\" alt=\"A [b]\"/><img src=\"https://x/y.png\"/>"
      "<img src=\"data:image/png;base64,AA\"/><img src=\"../../../etc/passwd\"/><image xlink:href=\"i.jpg\"/>"
      "<img src=\"../Images/p 1.png\"/>",
      "OEBPS/Text", nullptr);
  EXPECT_EQ(pictures.markdown,
            "a\n\n![A b ](OEBPS/Images/p%201.png)\n\n![](OEBPS/Text/i.jpg)\n\n![](OEBPS/Images/p%201.png)\n");
  EXPECT_EQ(pictures.pictures, (std::vector<std::string>{"OEBPS/Images/p 1.png", "OEBPS/Text/i.jpg"}));
  EXPECT_EQ(Markdown("<script>x<p>no</p></script><p>yes</p><!-- <p>c</p> -->"), "yes\n\n");
}

// Every named reference of HTML reads as its character (the typographic
// marks as keyboard marks), numbered ones as their code point, and a name
// HTML does not know stays as written: the table of tests/data.
TEST(XhtmlToMarkdownTest, CharacterReferencesReadAsTheirCharacters) {
  std::ifstream in(std::string(QUILLFERN_TEST_DATA_DIR) + "/formats/html-entities.tsv", std::ios::binary);
  ASSERT_TRUE(in) << "tests/data/formats/html-entities.tsv";
  size_t rows = 0;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    const size_t tab = line.find('\t');
    ASSERT_NE(tab, std::string::npos) << line;
    const std::string reference = line.substr(0, tab);
    std::string expected = reference;
    if (line.substr(tab + 1) != "as-is") {
      std::u16string characters;
      std::istringstream points(line.substr(tab + 1));
      for (std::string point; points >> point;) {
        ASSERT_EQ(point.rfind("U+", 0), 0u) << line;
        platform::AppendUtf16(characters, static_cast<char32_t>(std::stoul(point.substr(2), nullptr, 16)));
      }
      expected = platform::Utf16ToUtf8(characters);
    }
    EXPECT_EQ(DecodeEntities("[" + reference + "]"), "[" + expected + "]") << reference;
    ++rows;
  }
  EXPECT_EQ(rows, 51u);
  // In a chapter: the text that reaches the book.
  EXPECT_EQ(Markdown("<p>Caf&eacute; cr&egrave;me &mdash; &frac34; off&#x21;</p>"),
            "Caf\u00E9 cr\u00E8me -- \u00BE off!\n\n");
}

// The shapes of a made e-book: parts holding chapters, headings grouped
// with their numerals, notes, verse and an inscription set off, tables.
TEST(XhtmlToMarkdownTest, PartsNotesQuotesAndTables) {
  // A part's heading opens a chapter without a number; a numeral grouped
  // with its title is one heading, as a contents list writes it; a title
  // grouped with a subtitle stays two lines.
  EXPECT_EQ(Markdown("<section epub:type=\"part\"><hgroup><h2>Part <span>I</span></h2><p>The Sea</p></hgroup></section>"),
            "<!-- quillfern-unnumbered -->\n\n## Part I: The Sea\n\n");
  EXPECT_EQ(Markdown("<section epub:type=\"part\"><section epub:type=\"chapter\"><hgroup><h3>I</h3><p>Arrival</p>"
                     "</hgroup><p>Text.</p></section></section>"),
            "### I: Arrival\n\nText.\n\n");
  EXPECT_EQ(Markdown("<hgroup><h2>The Storm</h2><p>In which it rains</p></hgroup>"), "## The Storm\n\nIn which it rains\n\n");
  // A note's reference is its marker; the note starts with it, without the
  // link back; a notes section without a heading gets one.
  EXPECT_EQ(Markdown("<p>It rained.<a epub:type=\"noteref\" href=\"n.xhtml#n1\"><sup>1</sup></a> Then</p>"),
            "It rained.[1] Then\n\n");
  EXPECT_EQ(Markdown("<section epub:type=\"endnotes\"><ol start=\"3\"><li epub:type=\"endnote\"><p>A note. "
                     "<a epub:type=\"backlink\" href=\"c.xhtml#r\">\u21A9</a></p></li><li><p>B <a href=\"#x\">\u21A9</a>"
                     "</p></li></ol></section>"),
            "<!-- quillfern-unnumbered -->\n\n## Endnotes\n\n[3] A note.\n\n[4] B\n\n");
  // A note set in the text goes to the notes, with its reference's marker.
  const XhtmlMarkdown aside = ConvertXhtmlToMarkdown(
      "<body><p>Rain.<a epub:type=\"noteref\" href=\"#f\">*</a></p><aside epub:type=\"footnote\" id=\"f\">"
      "<p>Heavy rain.</p></aside><p>Sun.</p></body>",
      "OEBPS", nullptr);
  EXPECT_EQ(aside.markdown, "Rain.[*]\n\nSun.\n\n");
  EXPECT_EQ(aside.notes, "[*] Heavy rain.\n\n");
  // A block quote is a block of its own, its paragraphs and broken lines
  // kept; verse keeps its lines.
  EXPECT_EQ(Markdown("<p>Before</p><blockquote><p>To my brother<br/>Who Read</p><p>Amen</p></blockquote><p>After</p>"),
            "Before\n\n> To my brother\\\n> Who Read\n>\n> Amen\n\nAfter\n\n");
  // A table is one Markdown table; without a row marked as its header, the
  // header row is one of empty cells and every row is a row of the body.
  EXPECT_EQ(Markdown("<table><caption>Tides</caption><tbody><tr><td>1.</td><td><p>High | <em>low</em></p></td></tr>"
                     "<tr><td>2.</td><td>Slack</td></tr></tbody></table><p>After</p>"),
            "Tides\n\n|  |  |\n| --- | --- |\n| 1. | High \\| *low* |\n| 2. | Slack |\n\nAfter\n\n");
}

// Only a row the book marks as a header is one: the first row of a thead,
// or a row whose cells with text are all th cells, an empty corner above the
// row labels being no matter; a row that opens with a th naming its speaker
// is a row of the body. An empty cell written "<td/>" keeps its place, so a
// play's stage direction stays in the speech column.
TEST(XhtmlToMarkdownTest, TableHeadersAndEmptyCells) {
  const struct {
    const char* xhtml;
    const char* markdown;
  } cases[] = {
      {"<table><thead><tr><td>Name</td><td>Kind</td></tr></thead><tbody><tr><td>Wren</td><td>boat</td></tr></tbody>"
       "</table>",
       "| Name | Kind |\n| --- | --- |\n| Wren | boat |\n\n"},
      {"<table><tr><th>Name</th><th>Kind</th></tr><tr><td>Wren</td><td>boat</td></tr></table>",
       "| Name | Kind |\n| --- | --- |\n| Wren | boat |\n\n"},
      {"<table><tr><th>Maud</th><td>Hello.</td></tr><tr><th>Tom</th><td>Hello.</td></tr></table>",
       "|  |  |\n| --- | --- |\n| Maud | Hello. |\n| Tom | Hello. |\n\n"},
      {"<table><tbody><tr><td/><td><i>Enter Maud.</i></td></tr><tr><td>Maud</td><td>Hello.</td></tr>"
       "<tr><td>Tom</td><th/></tr></tbody></table>",
       "|  |  |\n| --- | --- |\n|  | *Enter Maud.* |\n| Maud | Hello. |\n| Tom |  |\n\n"},
      {"<table><tr><td></td><th>Day</th><th>Entry</th></tr><tr><th>Mon</th><td>Rain.</td><td>Ashore.</td></tr>"
       "</table>",
       "|  | Day | Entry |\n| --- | --- | --- |\n| Mon | Rain. | Ashore. |\n\n"},
      {"<table><tr><td/><th>Day</th></tr><tr><th>Mon</th><td>Rain.</td></tr></table>",
       "|  | Day |\n| --- | --- |\n| Mon | Rain. |\n\n"},
      {"<table><tr><td>Note</td><th>Day</th></tr><tr><th>Mon</th><td>Rain.</td></tr></table>",
       "|  |  |\n| --- | --- |\n| Note | Day |\n| Mon | Rain. |\n\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(Markdown(c.xhtml), c.markdown) << c.xhtml;
  // A corner that holds only white space of any kind, a no-break space or a
  // zero-width one included, or the soft hyphen and byte-order mark that the
  // chapter's clean-up removes, is an empty corner; a dash or a joiner is text.
  const auto cornerTable = [](const std::string& corner) {
    return Markdown("<table><tr><td>" + corner + "</td><th>Day</th></tr><tr><th>Mon</th><td>Rain.</td></tr></table>");
  };
  for (const char* corner : {"&#160;", "&#x2007;", "&#x202F;", "&#x200B;", "&#x3000;", " &#160;&#x200B;\n", "&#xAD;",
                             "&#xFEFF;", "&shy; \xEF\xBB\xBF"}) {
    const std::string table = cornerTable(corner);
    EXPECT_NE(table.find(" | Day |\n| --- | --- |\n| Mon | Rain. |\n"), std::string::npos) << corner << "\n" << table;
  }
  for (const char* corner : {"&#x2013;", "&#x200D;", "."}) {
    const std::string table = cornerTable(corner);
    EXPECT_TRUE(table.starts_with("|  |  |\n| --- | --- |\n")) << corner << "\n" << table;
  }
}

// A line break in a cell is kept in the cell's one line as "<br>", with no
// blank beside it and none at the cell's end; the emphasis it breaks closes
// before it and opens again after it. A break outside a table stays a hard
// line break.
TEST(XhtmlToMarkdownTest, LineBreaksInTableCells) {
  EXPECT_EQ(Markdown("<table><tr><td>Home</td><td>12 Lantern Row<br/>\n  Harbour Town<br/></td></tr>"
                     "<tr><td>Verse</td><td><i>The sand will shift,<br/>the sea will lie,</i></td></tr></table>"
                     "<p>One<br/>two</p>"),
            "|  |  |\n| --- | --- |\n| Home | 12 Lantern Row<br>Harbour Town |\n"
            "| Verse | *The sand will shift,*<br>*the sea will lie,* |\n\nOne\\\ntwo\n\n");
}

// A document type declaration goes whole, its internal subset with it, and
// the entities it declares read as plain text: a tag in a value is text, a
// reference in one is read in turn. Parameter entities and external ones
// declare nothing; a name HTML knows keeps its reading; the first declaration
// of a name holds; a subset that holds text or a tag is none.
TEST(XhtmlToMarkdownTest, DocumentTypeDeclarationsAndTheirEntities) {
  const struct {
    const char* document;
    const char* markdown;
  } cases[] = {
      {"<?xml version=\"1.0\"?>\n<!-- by hand -->\n<!DOCTYPE html [\n<!ENTITY author \"Maud Finch\">\n"
       "<!ENTITY place 'Wex]>mouth'>\n]>\n<html><body><p>By &author; of &place;.</p></body></html>",
       "By Maud Finch of Wex]>mouth.\n\n"},
      {"<!DOCTYPE html [<!ENTITY signed \"&author; <i>of</i> &amp; &#x263A;\"><!ENTITY author \"Maud\">]>"
       "<p>&signed;</p>",
       "Maud <i>of</i> & \u263A\n"},
      {"<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.1//EN\" \"xhtml11.dtd\" [<!ENTITY % p \"x\"> %p;"
       "<!ENTITY ext SYSTEM \"ext.txt\"><!ENTITY pub PUBLIC \"-//X//\" \"p.txt\">]><p>&p; &ext; &pub; &nobody;</p>",
       "&p; &ext; &pub; &nobody;\n"},
      {"<!DOCTYPE html [<!ENTITY mdash \"&#8212;\"><!ENTITY a \"one\"><!ENTITY a \"two\"><!ENTITY none \"\">]>"
       "<p>x &mdash; &a;&none;.</p>",
       "x -- one.\n"},
      {"<!doctype html [<!-- ]> --><?pi ]>?><!ENTITY thenameofthisentityislongerthananyhtmlname \"L\">]>"
       "<p>&thenameofthisentityislongerthananyhtmlname;</p>",
       "L\n"},
      {"<!DOCTYPE html><p>a</p>", "a\n"},
      {"<!DOCTYPE html [<!ENTITY a \"A\"><p>&a; [1]</p>", "&a; [1]\n"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ConvertXhtmlToMarkdown(c.document, "OEBPS", nullptr).markdown, c.markdown) << c.document;
}

// An entity that refers to itself stops a few levels deep, and entities that
// multiply one another stop at a few times the document's size, their last
// references left as written.
TEST(XhtmlToMarkdownTest, DeclaredEntitiesExpandWithinBounds) {
  EXPECT_EQ(ConvertXhtmlToMarkdown("<!DOCTYPE html [<!ENTITY loop \"(&loop;)\">]><p>&loop;</p>", "", nullptr).markdown,
            "((((((((&loop;))))))))\n");
  std::string document = "<!DOCTYPE html [<!ENTITY l0 \"lol\">";
  for (int level = 1; level <= 6; ++level) {
    document += "<!ENTITY l" + std::to_string(level) + " \"";
    for (int copy = 0; copy < 10; ++copy) document += "&l" + std::to_string(level - 1) + ";";
    document += "\">";
  }
  document += "]><p>&l6;</p>";
  const std::string markdown = ConvertXhtmlToMarkdown(document, "", nullptr).markdown;
  EXPECT_LE(markdown.size(), 4 * document.size());
  EXPECT_GT(markdown.size(), document.size());
  EXPECT_NE(markdown.find("&l"), std::string::npos);
}

const std::string kContainer =
    "<?xml version=\"1.0\"?><container><rootfiles><rootfile full-path=\"OEBPS/content.opf\" "
    "media-type=\"application/oebps-package+xml\"/></rootfiles></container>";

std::string Opf(const std::string& spineItems) {
  return "<package><metadata><dc:title>Book</dc:title><dc:creator>Someone</dc:creator></metadata><manifest>"
         "<item id=\"a\" href=\"Text/A.xhtml\" media-type=\"application/xhtml+xml\"/>"
         "<item id=\"b\" href=\"Text/b.xhtml\" media-type=\"application/xhtml+xml\"/>"
         "<item id=\"w\" href=\"Text/white.xhtml\" media-type=\"application/xhtml+xml\"/>"
         "<item id=\"up\" href=\"../../evil.xhtml\" media-type=\"application/xhtml+xml\"/></manifest><spine>" +
         spineItems + "</spine></package>";
}

// A document the spine lists again is read once, where it first stands.
TEST(EpubPackageTest, ASpineListingAChapterAgainReadsItOnce) {
  const OpfPackage package =
      ReadOpfPackage(Opf("<itemref idref=\"a\"/><itemref idref=\"b\"/><itemref idref=\"a\"/><itemref idref=\"b\"/>"
                         "<itemref idref=\"w\"/>"),
                     "OEBPS/content.opf");
  EXPECT_EQ(package.spine, (std::vector<std::string>{"OEBPS/Text/A.xhtml", "OEBPS/Text/b.xhtml", "OEBPS/Text/white.xhtml"}));
}

TEST(EpubPackageTest, ChaptersJoinWithPageBreaksAndPicturesAreRead) {
  TempFolder temp;
  const auto path = temp.path() / "book.epub";
  ASSERT_TRUE(WriteZip(path, {{"mimetype", "application/epub+zip"},
                              {"META-INF/container.xml", kContainer},
                              {"OEBPS/content.opf", Opf("<itemref idref=\"a\"/><itemref idref=\"w\"/><itemref idref=\"b\"/>")},
                              {"oebps/text/a.XHTML", "<p>A</p><img src=\"../img/p.png\"/><img src=\"../img/gone.png\"/>"},
                              {"OEBPS/Text/white.xhtml", "<p>  </p>"},
                              {"OEBPS/Text/b.xhtml", "<p><i>B</i></p>"},
                              {"OEBPS/img/p.png", "png bytes"}}));
  const EpubConversion result = ConvertEpubToMarkdown(path);
  EXPECT_EQ(result.markdown,
            "A\n\n![](OEBPS/img/p.png)\n\n![](OEBPS/img/gone.png)\n\n<!-- quillfern-page-break -->\n---\n\n*B*\n");
  EXPECT_EQ(result.chapterCount, 2);
  EXPECT_EQ(result.imageCount, 1);
  EXPECT_EQ(result.title, "Book");
  EXPECT_EQ(result.author, "Someone");
  EXPECT_EQ(result.images, (std::map<std::string, std::string>{{"OEBPS/img/p.png", "OEBPS/img/p.png"}}));
  std::string bytes;
  ASSERT_TRUE(result.package);
  ASSERT_EQ(result.package->Read(result.images.at("OEBPS/img/p.png"), bytes), ZipReadStatus::kOk);
  EXPECT_EQ(bytes, "png bytes");
  EXPECT_EQ(result.missingImages, std::vector<std::string>{"OEBPS/img/gone.png"});
}

TEST(EpubPackageTest, RefusalsAndDamage) {
  TempFolder temp;
  const auto folder = temp.path();
  auto convert = [](const std::filesystem::path& path) { return ErrorOf([&] { ConvertEpubToMarkdown(path); }); };
  EXPECT_EQ(convert(folder / "none.epub"), "Input EPUB not found: " + (folder / "none.epub").string());
  EXPECT_EQ(convert(folder), "Input path is not a regular file: " + folder.string());
  const auto notZip = folder / "text.epub";
  ASSERT_TRUE(WriteZip(notZip, {}));
  std::filesystem::resize_file(notZip, 10);
  EXPECT_EQ(convert(notZip), "Unable to open EPUB archive: " + notZip.string());

  const std::vector<ZipFixtureEntry> base = {{"META-INF/container.xml", kContainer},
                                             {"OEBPS/content.opf", Opf("<itemref idref=\"a\"/>")},
                                             {"OEBPS/Text/A.xhtml", "<p>A</p>"}};
  auto with = [&](const std::string& name, std::vector<ZipFixtureEntry> entries) {
    const auto path = folder / name;
    EXPECT_TRUE(WriteZip(path, entries));
    return path;
  };
  auto drm = base;
  drm.push_back({"META-INF/encryption.xml", "<encryption><EncryptedData>adept</EncryptedData></encryption>"});
  EXPECT_EQ(convert(with("drm.epub", drm)),
            "EPUB has encryption metadata indicating DRM/encrypted content, which is unsupported.");
  auto fonts = base;
  fonts.push_back({"META-INF/encryption.xml", "<EncryptedData>http://www.idpf.org/2008/embedding</EncryptedData>"});
  EXPECT_EQ(ConvertEpubToMarkdown(with("fonts.epub", fonts)).markdown, "A\n");
  auto locked = base;
  locked[2].encrypted = true;
  EXPECT_EQ(convert(with("locked.epub", locked)),
            "EPUB contains encrypted ZIP entries. DRM/encrypted EPUB is not supported.");
  auto damaged = base;
  damaged[2].wrongChecksum = true;
  EXPECT_EQ(convert(with("crc.epub", damaged)), "Archive entry is damaged (checksum mismatch): OEBPS/Text/A.xhtml");
  EXPECT_EQ(convert(with("nocontainer.epub", {base[1], base[2]})), "Archive entry not found: META-INF/container.xml");
  auto traversal = base;
  traversal[1].data = Opf("<itemref idref=\"up\"/>");
  EXPECT_EQ(convert(with("up.epub", traversal)), "Invalid archive path traversal: OEBPS/../../evil.xhtml");
  auto missingSpine = base;
  missingSpine[1].data = Opf("<itemref idref=\"b\"/>");
  EXPECT_EQ(convert(with("gone.epub", missingSpine)), "Archive entry not found: OEBPS/Text/b.xhtml");
  auto empty = base;
  empty[2].data = "<p> </p>";
  EXPECT_EQ(convert(with("empty.epub", empty)), "No readable chapter content found in EPUB spine.");
}

// Chapters each within the XML limit but past it together are refused by
// their stated sizes, before any is inflated.
TEST(EpubPackageTest, ChaptersPastTheXmlLimitTogetherAreRefusedUnread) {
  TempFolder temp;
  const auto path = temp.path() / "large.epub";
  const std::string half = "<p>A</p>" + std::string(kMaxBookXmlBytes / 2, ' ');
  ASSERT_TRUE(WriteZip(path, {{"META-INF/container.xml", kContainer},
                              {"OEBPS/content.opf", Opf("<itemref idref=\"a\"/><itemref idref=\"b\"/>")},
                              {"OEBPS/Text/A.xhtml", half},
                              {"OEBPS/Text/b.xhtml", half}}));
  EXPECT_EQ(ErrorOf([&] { ConvertEpubToMarkdown(path); }),
            "Its chapters are larger together than the 64 MiB of XHTML that an EPUB import reads.");
}

}  // namespace
}  // namespace formats
