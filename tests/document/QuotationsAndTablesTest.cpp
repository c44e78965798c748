// Real books' quotations and tables, imported from their e-books and
// published again: a quotation that quotes verse, epigraphs set as a table
// inside a quotation, a play whose acts are tables of speaker and speech
// with stage directions in rows of their own, and a table without a header
// row that runs over several pages, verse broken into lines in a table and
// in a DOCX paragraph, a chapter whose document type declares entities, and
// text that reads like markup. Each prints as the book has it in the EPUB
// (checked by epubcheck), the DOCX (read by python-docx and as its XML) and
// the PDF (read by pdftotext).
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>

#include "../formats/ZipFixture.h"
#include "DocumentTestSupport.h"
#include "document/DocumentCallbacks.h"
#include "document/ImportCommands.h"
#include "document/PublishPdf.h"
#include "formats/PublishDocx.h"
#include "formats/PublishEpub.h"
#include "formats/TextExport.h"
#include "platform/TextConvert.h"
#include "publish/ExportOptions.h"
#include "tests/support/ShellCommand.h"

namespace {

namespace fs = std::filesystem;

const fs::path kData = QUILLFERN_TEST_DATA_DIR;

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// The text with every run of white space (line ends too) one blank.
std::string Squeeze(const std::string& text) {
  std::string out;
  for (const char c : text) {
    const bool space = c == ' ' || c == '\n' || c == '\t' || c == '\f' || c == '\r';
    if (!space) out += c;
    else if (!out.empty() && out.back() != ' ') out += ' ';
  }
  return out;
}

size_t Count(const std::string& text, const std::string& piece) {
  size_t count = 0;
  for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + piece.size())) ++count;
  return count;
}

// A shape imported into the book File > New makes, and published as EPUB,
// DOCX and PDF.
struct Published {
  std::string blocks;   // the blocks' stored texts, one after another
  std::string xhtml;    // the EPUB's chapter files
  std::string epubcheck;
  int epubcheckStatus = -1;
  std::string docx;     // the DOCX body as python-docx reads it
  std::string docxXml;  // the DOCX body part as written
  std::string pdf;      // the PDF's text, each run of white space one blank
  std::string pdfLines;  // the PDF's text line by line, as pdftotext gives it
  std::string pdfFonts;  // the fonts the PDF embeds, as pdffonts lists them
  int32_t pdfPages = 0;
  std::string text;      // the plain-text export
  std::string markdown;  // the Markdown export (no pictures)
};

Published Publish(CBrindlecastDoc& doc, const fs::path& folder) {
  doc.book.printStyle.bodyFont = u"Liberation Serif";
  Published out;
  for (const auto& block : doc.book.blocks)
    if (const BlockVersion* live = block.LiveVersion()) out.blocks += platform::Utf16ToUtf8(live->text.str()) + "\n\n";

  const auto quoted = [](const fs::path& path) { return "'" + path.string() + "'"; };
  const fs::path epub = folder / "book.epub";
  const auto epubOptions = publish::ExportOptionsFromDocument(doc.book, doc.title, publish::kExportEpub, false);
  EXPECT_TRUE(formats::PublishEpub(doc.book, epubOptions, document::MakeExportPictures(&doc), epub).ok);
  out.xhtml = testsupport::RunShell("unzip -p " + quoted(epub) + " 'OEBPS/ch*.xhtml'").output;
  const auto check = testsupport::RunShell("java -jar /usr/share/java/epubcheck.jar -q " + quoted(epub) + " 2>&1");
  out.epubcheck = check.output;
  out.epubcheckStatus = check.status;

  const fs::path docx = folder / "book.docx";
  const auto docxOptions = publish::ExportOptionsFromDocument(doc.book, doc.title, publish::kExportDocx, false);
  EXPECT_TRUE(formats::PublishDocx(doc.book, docxOptions, document::MakeExportPictures(&doc), docx).ok);
  const auto read = testsupport::RunShell("/usr/bin/python3 " + quoted(kData / "formats" / "docx_body.py") + " " +
                                          quoted(docx) + " 2>&1");
  EXPECT_EQ(read.status, 0) << read.output;
  out.docx = read.output;
  out.docxXml = testsupport::RunShell("unzip -p " + quoted(docx) + " word/document.xml").output;

  const fs::path pdf = folder / "book.pdf";
  const auto written = document::PublishPdf(doc, pdf, {});
  EXPECT_TRUE(written.written) << platform::Utf16ToUtf8(written.message);
  out.pdfPages = written.pages;
  out.pdfLines = testsupport::RunShell("pdftotext -enc UTF-8 " + quoted(pdf) + " -").output;
  out.pdf = Squeeze(out.pdfLines);
  out.pdfFonts = testsupport::RunShell("pdffonts " + quoted(pdf)).output;
  out.text = formats::PlainTextExportBytes(doc.book, formats::PlainTextSpacing::kDefault);
  const fs::path markdown = folder / "book.md";
  EXPECT_TRUE(formats::ExportMarkdown(doc.book, document::MakeExportPictures(&doc), markdown, false).ok);
  out.markdown = ReadText(markdown);
  return out;
}

// A chapter's XHTML imported as File > Import EPUB brings in a one-chapter
// e-book around it.
Published ImportChapterAndPublish(const std::string& chapter) {
  formats::testing::TempFolder folder;
  const fs::path epubIn = folder.path() / "chapter.epub";
  const std::vector<formats::testing::ZipFixtureEntry> entries = {
      {"mimetype", "application/epub+zip"},
      {"META-INF/container.xml",
       "<?xml version=\"1.0\"?><container version=\"1.0\" xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\">"
       "<rootfiles><rootfile full-path=\"OEBPS/content.opf\" media-type=\"application/oebps-package+xml\"/>"
       "</rootfiles></container>"},
      {"OEBPS/content.opf",
       "<?xml version=\"1.0\"?><package xmlns=\"http://www.idpf.org/2007/opf\" version=\"3.0\"><metadata "
       "xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:title>A Shape</dc:title></metadata><manifest><item "
       "id=\"c\" href=\"chapter.xhtml\" media-type=\"application/xhtml+xml\"/></manifest><spine><itemref "
       "idref=\"c\"/></spine></package>"},
      {"OEBPS/chapter.xhtml", chapter},
  };
  EXPECT_TRUE(formats::testing::WriteZip(epubIn, entries));
  CBrindlecastDoc doc;
  docsupport::StartNewBook(doc);
  EXPECT_TRUE(document::ImportEpubFiles(doc, {epubIn}).changed);
  return Publish(doc, folder.path());
}

// A shape's chapter (tests/data/shapes/<name>.xhtml) imported and published.
Published ImportAndPublish(const std::string& shape) {
  return ImportChapterAndPublish(ReadText(kData / "shapes" / (shape + ".xhtml")));
}

// A DOCX shape (tests/data/shapes/<name>.docx) imported as File > Import DOCX.
Published ImportDocxAndPublish(const std::string& shape) {
  formats::testing::TempFolder folder;
  CBrindlecastDoc doc;
  docsupport::StartNewBook(doc);
  EXPECT_TRUE(document::ImportDocxFiles(doc, {kData / "shapes" / (shape + ".docx")}).changed);
  return Publish(doc, folder.path());
}

// The lines of a text that begin with `start`.
std::vector<std::string> LinesStarting(const std::string& text, const std::string& start) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (line.starts_with(start)) lines.push_back(line);
  return lines;
}

// The two lines of verse quoted inside the quotation stand in a quotation
// of their own, deeper than the one that quotes them, with no quotation
// mark printed before them.
TEST(QuotationsAndTables, AQuotationThatQuotesVerse) {
  const Published book = ImportAndPublish("quoted-verse");
  EXPECT_NE(book.blocks.find("> > The sand will shift, the sea will lie,\\\n> > The lead alone will tell you why."),
            std::string::npos)
      << book.blocks;

  EXPECT_EQ(book.epubcheckStatus, 0) << book.epubcheck;
  EXPECT_NE(book.xhtml.find("<blockquote>\n<p>Every harbour keeps a verse about its bar"), std::string::npos)
      << book.xhtml;
  EXPECT_NE(book.xhtml.find("At Wexmouth it runs:</p>\n<blockquote>\n<p>The sand will shift, the sea will lie,</p>\n"
                            "<p>The lead alone will tell you why.</p>\n</blockquote>\n<p>I have found no better rule"),
            std::string::npos)
      << book.xhtml;
  EXPECT_EQ(book.xhtml.find("&gt;"), std::string::npos) << book.xhtml;

  // The verse's paragraphs stand a quotation's indent further in than the
  // quotation's own, which takes the Quote style's.
  EXPECT_EQ(LinesStarting(book.docx, "Quote|"),
            (std::vector<std::string>{
                "Quote|0|Every harbour keeps a verse about its bar, and the men who cross it say the verse before "
                "they say their prayers. At Wexmouth it runs:",
                "Quote|1000|The sand will shift, the sea will lie,", "Quote|1000|The lead alone will tell you why.",
                "Quote|0|I have found no better rule in forty years."}))
      << book.docx;

  EXPECT_EQ(book.pdf.find('>'), std::string::npos) << book.pdf;
  EXPECT_EQ(Count(book.pdf, "The sand will shift, the sea will lie,"), 1u) << book.pdf;
  EXPECT_EQ(Count(book.pdf, "The lead alone will tell you why."), 1u) << book.pdf;
}

// The epigraph's dialogue, a table inside a quotation, prints as a table in
// the quotation: no bar or delimiter row as text, and the emphasis of its
// cells kept.
TEST(QuotationsAndTables, ATableInsideAQuotation) {
  const Published book = ImportAndPublish("quoted-table");
  EXPECT_NE(book.blocks.find("> | Ferryman. | Who waits on the far bank? |"), std::string::npos) << book.blocks;

  EXPECT_EQ(book.epubcheckStatus, 0) << book.epubcheck;
  EXPECT_NE(book.xhtml.find("<blockquote>\n<table>\n<tbody>\n<tr><td>Ferryman.</td><td>Who waits on the far bank?"
                            "</td></tr>\n<tr><td>Traveller.</td><td>One who has paid <em>twice</em> already.</td>"
                            "</tr>\n</tbody>\n</table>\n</blockquote>"),
            std::string::npos)
      << book.xhtml;
  EXPECT_EQ(book.xhtml.find('|'), std::string::npos) << book.xhtml;

  EXPECT_NE(book.docx.find("TABLE no header indent 500\n| Ferryman. | Who waits on the far bank? |\n"
                           "| Traveller. | One who has paid <i>twice</i> already. |\n"),
            std::string::npos)
      << book.docx;
  EXPECT_EQ(LinesStarting(book.docx, "|").size(), 2u) << book.docx;  // the table's two rows alone
  EXPECT_EQ(book.docx.find("---"), std::string::npos) << book.docx;

  EXPECT_EQ(book.pdf.find('|'), std::string::npos) << book.pdf;
  EXPECT_EQ(book.pdf.find("---"), std::string::npos) << book.pdf;
  EXPECT_EQ(Count(book.pdf, "Who waits on the far bank?"), 1u) << book.pdf;
  EXPECT_EQ(Count(book.pdf, "Traveller."), 1u) << book.pdf;
}

// A play's acts, each a table of speaker and speech: a stage direction's
// empty first cell ("<td/>") stays its own, so the direction stands in the
// speech column; the emphasis of the directions reaches every output; the
// first row, a direction, is no header and prints once.
TEST(QuotationsAndTables, APlaySetAsTables) {
  const Published book = ImportAndPublish("play-acts");
  EXPECT_NE(book.blocks.find("|  | *The parlour of the Harbour Inn. Evening. A fire is lit.* |\n"
                             "| Maud | Is the boat in yet? |\n"),
            std::string::npos)
      << book.blocks;
  EXPECT_NE(book.blocks.find("|  | *Enter the* **Harbourmaster**, *shaking the rain from his coat.* |"),
            std::string::npos)
      << book.blocks;

  EXPECT_EQ(book.epubcheckStatus, 0) << book.epubcheck;
  EXPECT_EQ(book.xhtml.find("<th>"), std::string::npos) << book.xhtml;
  EXPECT_NE(book.xhtml.find("<tr><td></td><td><em>The parlour of the Harbour Inn. Evening. A fire is lit.</em></td>"
                            "</tr>\n<tr><td>Maud</td><td>Is the boat in yet?</td></tr>"),
            std::string::npos)
      << book.xhtml;
  EXPECT_NE(book.xhtml.find("<td>Not yet. <em>(He looks out of the window.)</em> The wind has gone round.</td>"),
            std::string::npos)
      << book.xhtml;
  EXPECT_NE(book.xhtml.find("<tr><td></td><td><em>Curtain.</em></td></tr>"), std::string::npos) << book.xhtml;

  EXPECT_EQ(Count(book.docx, "TABLE no header\n"), 2u) << book.docx;
  EXPECT_NE(book.docx.find("|  | <i>The parlour of the Harbour Inn. Evening. A fire is lit.</i> |\n| Maud | Is the boat "
                           "in yet? |\n| Tom | Not yet. <i>(He looks out of the window.)</i> The wind has gone round. |\n"
                           "|  | <i>Enter the</i> <b>Harbourmaster</b>, <i>shaking the rain from his coat.</i> |\n"),
            std::string::npos)
      << book.docx;

  for (const char* direction : {"The parlour of the Harbour Inn. Evening. A fire is lit.", "The quay at midnight.",
                                "Curtain.", "Enter the Harbourmaster, shaking the rain from his coat."})
    EXPECT_EQ(Count(book.pdf, direction), 1u) << direction << "\n" << book.pdf;
  EXPECT_EQ(book.pdf.find('*'), std::string::npos) << book.pdf;
  // The directions, the play's only emphasis, are set in the italic.
  EXPECT_NE(book.pdfFonts.find("Italic"), std::string::npos) << book.pdfFonts;
}

// A table whose source marks no header row runs over several pages: its
// first row is a row like the others, set once.
TEST(QuotationsAndTables, ATableWithoutAHeaderOverSeveralPages) {
  const Published book = ImportAndPublish("long-table");
  EXPECT_NE(book.blocks.find("|  |  |\n| ----- | ----- |\n| At the quay | The log of the *Wren*, kept by her master"),
            std::string::npos)
      << book.blocks;

  EXPECT_EQ(book.epubcheckStatus, 0) << book.epubcheck;
  EXPECT_EQ(book.xhtml.find("<thead>"), std::string::npos) << book.xhtml;
  EXPECT_NE(book.xhtml.find("<table>\n<tbody>\n<tr><td>At the quay</td><td>The log of the <em>Wren</em>, kept by"),
            std::string::npos)
      << book.xhtml;

  EXPECT_NE(book.docx.find("TABLE no header\n| At the quay | The log of the <i>Wren</i>, kept by her master"),
            std::string::npos)
      << book.docx;

  EXPECT_GE(book.pdfPages, 3);
  EXPECT_EQ(Count(book.pdf, "kept by her master"), 1u) << book.pdf;
  EXPECT_EQ(Count(book.pdf, "At the quay"), 1u) << book.pdf;
  for (const char* row : {"Day 1 Wind", "Day 40 Wind", "Day 79 Wind"}) EXPECT_EQ(Count(book.pdf, row), 1u) << row;
}

// A play's table whose one speech runs to about three pages: the speech
// runs on from page to page and every word of it prints (a word found as
// often as the speech says it; the numbers tell the waves apart).
TEST(QuotationsAndTables, ASpeechLongerThanAPage) {
  const Published book = ImportAndPublish("long-speech");
  EXPECT_GE(book.pdfPages, 4);
  std::map<std::string, size_t> printed;
  std::istringstream pdf(book.pdf);
  for (std::string word; pdf >> word;) ++printed[word];
  std::map<std::string, size_t> spoken;
  for (int n = 1; n <= 110; ++n)
    for (const std::string& word : std::vector<std::string>{"Wave", std::to_string(n), "broke", "on", "the", "bar."})
      ++spoken[word];
  for (const auto& [word, count] : spoken) EXPECT_GE(printed[word], count) << word;
  EXPECT_EQ(Count(book.pdf, "And the next?"), 1u) << book.pdf;
}

// A DOCX table whose first row no header mark sets apart: the row is a row
// of the body, as the others are, in every output.
TEST(QuotationsAndTables, ADocxTableWithoutAMarkedHeaderRow) {
  const Published book = ImportDocxAndPublish("unmarked-table");
  EXPECT_NE(book.blocks.find("|  |  |\n| ----- | ----- |\n| Bar | A bank of sand across a harbour mouth. |\n"),
            std::string::npos)
      << book.blocks;

  EXPECT_EQ(book.epubcheckStatus, 0) << book.epubcheck;
  EXPECT_EQ(book.xhtml.find("<th>"), std::string::npos) << book.xhtml;
  EXPECT_NE(book.xhtml.find("<table>\n<tbody>\n<tr><td>Bar</td><td>A bank of sand across a harbour mouth.</td></tr>"),
            std::string::npos)
      << book.xhtml;

  EXPECT_NE(book.docx.find("TABLE no header\n| Bar | A bank of sand across a harbour mouth. |\n"
                           "| Slip | A ramp down into the water. |\n"),
            std::string::npos)
      << book.docx;

  EXPECT_EQ(Count(book.pdf, "Bar A bank of sand across a harbour mouth."), 1u) << book.pdf;
  EXPECT_EQ(Count(book.pdf, "Haven A harbour out of the wind."), 1u) << book.pdf;
}

// A DOCX table whose cells hold a line break (an address on two lines) and
// two paragraphs: each keeps its lines, stored as "<br>" in the cell, and
// prints them on lines of their own: a br in the EPUB, a w:br in the DOCX
// and a line each in the PDF, never the mark itself.
TEST(QuotationsAndTables, LineBreaksInTableCells) {
  const Published book = ImportDocxAndPublish("cell-breaks");
  EXPECT_NE(book.blocks.find("| Keeper | Where |\n| ----- | ----- |\n| The harbourmaster | 12 Lantern Row<br>Harbour Town |\n"
                             "| The ferryman | Lives on the far bank.<br>Call from the slip. |"),
            std::string::npos)
      << book.blocks;

  EXPECT_EQ(book.epubcheckStatus, 0) << book.epubcheck;
  EXPECT_NE(book.xhtml.find("<tr><td>The harbourmaster</td><td>12 Lantern Row<br/>Harbour Town</td></tr>\n"
                            "<tr><td>The ferryman</td><td>Lives on the far bank.<br/>Call from the slip.</td></tr>"),
            std::string::npos)
      << book.xhtml;
  EXPECT_EQ(book.xhtml.find("&lt;br"), std::string::npos) << book.xhtml;

  EXPECT_NE(book.docx.find("TABLE header\n| <b>Keeper</b> | <b>Where</b> |\n"
                           "| The harbourmaster | 12 Lantern Row<br/>Harbour Town |\n"
                           "| The ferryman | Lives on the far bank.<br/>Call from the slip. |\n"),
            std::string::npos)
      << book.docx;

  EXPECT_EQ(book.pdf.find("<br"), std::string::npos) << book.pdf;
  for (const char* line : {"12 Lantern Row", "Harbour Town", "Lives on the far bank.", "Call from the slip."})
    EXPECT_EQ(Count(book.pdf, line), 1u) << line << "\n" << book.pdf;
}

// A diary whose first row heads its columns above an empty corner cell (a
// td, with no thead; empty, holding a no-break space, or only a soft hyphen
// and a byte-order mark, which the import drops): the row is the
// table's header, in a thead of the EPUB, repeating in the DOCX and printed
// at the top of every page of the PDF the table runs onto.
TEST(QuotationsAndTables, AHeaderRowAboveAnEmptyCorner) {
  const std::string diary = ReadText(kData / "shapes" / "corner-table.xhtml");
  ASSERT_NE(diary.find("<td></td>"), std::string::npos);
  for (const std::string corner : {"<td></td>", "<td>&#160;</td>", "<td>&#xAD;&#xFEFF;</td>"}) {
    SCOPED_TRACE(corner);
    std::string chapter = diary;
    chapter.replace(chapter.find("<td></td>"), 9, corner);
    const Published book = ImportChapterAndPublish(chapter);
    EXPECT_NE(book.blocks.find("|  | Day | Entry |\n| ----- | ----- | ----- |\n"
                               "| Week 1, Monday | Mon | Woke to a clear sky;"),
              std::string::npos)
        << book.blocks;

    EXPECT_EQ(book.epubcheckStatus, 0) << book.epubcheck;
    EXPECT_NE(book.xhtml.find("<table>\n<thead>\n<tr><th></th><th>Day</th><th>Entry</th></tr>\n</thead>\n<tbody>\n"
                              "<tr><td>Week 1, Monday</td>"),
              std::string::npos)
        << book.xhtml;

    EXPECT_NE(book.docx.find("TABLE header\n|  | <b>Day</b> | <b>Entry</b> |\n| Week 1, Monday | Mon |"),
              std::string::npos)
        << book.docx;

    EXPECT_GE(book.pdfPages, 4);
    EXPECT_GE(Count(book.pdf, "Day Entry"), 3u) << book.pdf;
    for (const char* day : {"Week 1, Monday", "Week 12, Sunday"}) EXPECT_EQ(Count(book.pdf, day), 1u) << day;
  }
}

// Verse broken into lines in a table's cells, its lines in and out of
// emphasis: every line starts with its first word in each output, and the
// DOCX writes no blank run beside a line break.
TEST(QuotationsAndTables, VerseLinesBesideEmphasis) {
  const Published book = ImportAndPublish("verse-breaks");
  EXPECT_NE(book.blocks.find("| Verse | When the tide is at the turn<br>*and the gulls are on the sand,*<br>"
                             "*row for the light,*<br>and not for the land. |\n"
                             "| Rule | **The lead**<br>*tells the depth;*<br>the eye tells lies. |"),
            std::string::npos)
      << book.blocks;

  EXPECT_EQ(book.epubcheckStatus, 0) << book.epubcheck;
  EXPECT_NE(book.xhtml.find("<td>When the tide is at the turn<br/><em>and the gulls are on the sand,</em><br/>"
                            "<em>row for the light,</em><br/>and not for the land.</td>"),
            std::string::npos)
      << book.xhtml;

  EXPECT_NE(book.docx.find("| Verse | When the tide is at the turn<br/><i>and the gulls are on the sand,</i><br/>"
                           "<i>row for the light,</i><br/>and not for the land. |\n"
                           "| Rule | <b>The lead</b><br/><i>tells the depth;</i><br/>the eye tells lies. |\n"),
            std::string::npos)
      << book.docx;
  EXPECT_EQ(Count(book.docxXml, "<w:br/>"), 5u) << book.docxXml;
  EXPECT_EQ(book.docxXml.find("<w:br/></w:r><w:r><w:t xml:space=\"preserve\"> </w:t>"), std::string::npos)
      << book.docxXml;

  for (const char* line : {"When the tide is at the turn", "and the gulls are on the sand,", "the eye tells lies."})
    EXPECT_EQ(Count(book.pdf, line), 1u) << line << "\n" << book.pdf;
  EXPECT_EQ(Count(book.pdf, "row for the light, and not for the land."), 2u) << book.pdf;
}

// Verse set with line breaks inside one DOCX paragraph, a line of it in
// italics, and a quotation of two lines set the same way: each line stands
// on a line of its own in the block (a hard break, as an EPUB's br gives),
// the EPUB, the DOCX and the PDF. A paragraph whose text the XML merely
// wraps stays one line.
TEST(QuotationsAndTables, VerseLinesInADocxParagraph) {
  const Published book = ImportDocxAndPublish("verse-breaks");
  EXPECT_NE(book.blocks.find("The first line of the verse\\\n*the second line in italics*\\\n"
                             "and the third line to close.\n\n"),
            std::string::npos)
      << book.blocks;
  EXPECT_NE(book.blocks.find("\n\n> The sand will shift,\\\n> the lead will tell.\n\n"), std::string::npos)
      << book.blocks;
  EXPECT_NE(book.blocks.find("\n\nThis paragraph is one line that the file wraps over three.\n\n"), std::string::npos)
      << book.blocks;

  EXPECT_EQ(book.epubcheckStatus, 0) << book.epubcheck;
  EXPECT_NE(book.xhtml.find("<p>The first line of the verse</p>\n<p><em>the second line in italics</em></p>\n"
                            "<p>and the third line to close.</p>"),
            std::string::npos)
      << book.xhtml;
  EXPECT_NE(book.xhtml.find("<blockquote>\n<p>The sand will shift,</p>\n<p>the lead will tell.</p>\n</blockquote>"),
            std::string::npos)
      << book.xhtml;
  EXPECT_NE(book.xhtml.find(">This paragraph is one line that the file wraps over three.</p>"), std::string::npos)
      << book.xhtml;

  EXPECT_NE(book.docx.find("Normal|0|The first line of the verse\nNormal|0|<i>the second line in italics</i>\n"
                           "Normal|0|and the third line to close.\n"),
            std::string::npos)
      << book.docx;
  EXPECT_NE(book.docx.find("|0|This paragraph is one line that the file wraps over three.\n"), std::string::npos)
      << book.docx;

  for (const char* line : {"The first line of the verse\n", "\nthe second line in italics\n",
                           "\nand the third line to close.", "\nThe sand will shift,\n", "\nthe lead will tell.",
                           "This paragraph is one line that the file wraps over three."})
    EXPECT_EQ(Count(book.pdfLines, line), 1u) << line << "\n" << book.pdfLines;
}

// Text that reads like markup, as the book has it: an ampersand and the
// letters of an entity, tags written out, a back-slashed path. The block,
// the plain text, the EPUB, the DOCX and the PDF show it as written; the
// Markdown export escapes it, so that a Markdown reader (this program's
// import among them) reads it as written too.
TEST(QuotationsAndTables, TextThatReadsLikeMarkup) {
  const struct {
    const char* xhtml;     // in the chapter, and as the EPUB writes it again
    const char* text;      // as the book has it
    const char* markdown;  // as the Markdown export writes it
  } signs[] = {
      {"&amp;amp;", "&amp;", "\\&amp;"},
      {"&amp;lt;b&amp;gt;", "&lt;b&gt;", "\\&lt;b\\&gt;"},
      {"&amp;#38;", "&#38;", "\\&#38;"},
      {"&amp;nbsp;", "&nbsp;", "\\&nbsp;"},
      {"AT&amp;T", "AT&T", "AT&T"},
      {"&lt;b&gt;", "<b>", "\\<b>"},
      {"&lt;/i&gt;", "</i>", "\\</i>"},
      {"C:\\Harbour\\Ledgers", "C:\\Harbour\\Ledgers", "C:\\Harbour\\Ledgers"},
  };
  const auto line = [](size_t n, const char* sign) {
    return "Sign " + std::to_string(n) + " read " + std::string(sign) + " by the quay.";
  };
  std::string chapter =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>Signs"
      "</title></head><body><h1>Signs at the Quay</h1><p>The signs along the quay, as the painter left them.</p>";
  for (size_t n = 0; n < std::size(signs); ++n) chapter += "<p>" + line(n, signs[n].xhtml) + "</p>";
  const Published book = ImportChapterAndPublish(chapter + "</body></html>");
  EXPECT_EQ(book.epubcheckStatus, 0) << book.epubcheck;

  formats::testing::TempFolder folder;
  const fs::path markdown = folder.path() / "signs.md";
  std::ofstream(markdown, std::ios::binary) << book.markdown;
  CBrindlecastDoc again;
  docsupport::StartNewBook(again);
  EXPECT_TRUE(document::ImportMarkdownFilesWithImages(again, {markdown}).changed);
  std::string reread;
  for (const auto& block : again.book.blocks)
    if (const BlockVersion* live = block.LiveVersion()) reread += platform::Utf16ToUtf8(live->text.str()) + "\n\n";

  for (size_t n = 0; n < std::size(signs); ++n) {
    const std::string text = line(n, signs[n].text);
    SCOPED_TRACE(text);
    EXPECT_NE(book.blocks.find(text), std::string::npos) << book.blocks;
    EXPECT_NE(book.text.find(text), std::string::npos) << book.text;
    EXPECT_NE(book.xhtml.find(line(n, signs[n].xhtml)), std::string::npos) << book.xhtml;
    EXPECT_NE(book.docx.find(text), std::string::npos) << book.docx;
    EXPECT_NE(book.pdf.find(text), std::string::npos) << book.pdf;
    EXPECT_NE(book.markdown.find(line(n, signs[n].markdown)), std::string::npos) << book.markdown;
    EXPECT_NE(reread.find(text), std::string::npos) << reread;
  }
}

// A chapter whose document type declares the author's name and the town in
// its internal subset: the references read as the names in every output, a
// reference to an external entity stays as written, and nothing of the
// declaration is left in the book (its closing "]>" no scene break).
TEST(QuotationsAndTables, ADocumentTypeThatDeclaresEntities) {
  const Published book = ImportAndPublish("declared-entities");
  EXPECT_NE(book.blocks.find("A Letter from Wexmouth"), std::string::npos) << book.blocks;
  EXPECT_NE(book.blocks.find("Yours, Maud Finch of Wexmouth."), std::string::npos) << book.blocks;
  EXPECT_NE(book.blocks.find("The binder will find &cover; with the proofs."), std::string::npos) << book.blocks;
  EXPECT_EQ(book.blocks.find("]>"), std::string::npos) << book.blocks;

  EXPECT_EQ(book.epubcheckStatus, 0) << book.epubcheck;
  EXPECT_NE(book.xhtml.find("Yours, Maud Finch of Wexmouth."), std::string::npos) << book.xhtml;
  EXPECT_EQ(book.xhtml.find("scene"), std::string::npos) << book.xhtml;

  EXPECT_NE(book.docx.find("Yours, Maud Finch of Wexmouth."), std::string::npos) << book.docx;
  EXPECT_EQ(book.docx.find("* * *"), std::string::npos) << book.docx;

  EXPECT_EQ(Count(book.pdf, "Yours, Maud Finch of Wexmouth."), 1u) << book.pdf;
  EXPECT_EQ(book.pdf.find("* * *"), std::string::npos) << book.pdf;
  EXPECT_NE(book.text.find("Yours, Maud Finch of Wexmouth."), std::string::npos) << book.text;
  EXPECT_EQ(book.text.find("]>"), std::string::npos) << book.text;
}

}  // namespace
