// The EPUB writers: golden package, chapter and stylesheet files for a small
// book, epubcheck over whole books, and the package's edge cases.
#include "formats/PublishEpub.h"

#include <clocale>
#include <cstdio>
#include <limits>

#include "ExportTestSupport.h"
#include "model/HouseStyles.h"
#include "formats/MarkdownBlockImporter.h"
#include "typeset/book/MarkdownBook.h"
#include "text/ExportText.h"
#include "typeset/dropcaps/DropCapPlates.h"
#include "typeset/style/BookStyle.h"

namespace formats {
namespace {

using exporttest::PictureBlock;
using exporttest::Quote;
using exporttest::RunCommand;
using exporttest::TempFolder;
using exporttest::TextBlock;
using exporttest::ZipEntry;

// Fixed names and no drop-cap pictures, so that the written files do not
// depend on the fonts installed.
const EpubPublishSettings kFixed{"urn:uuid:12345678-1234-4234-8234-123456789abc", "2024-01-02T03:04:05Z", NoDropCaps};

// The title and author hold an ampersand, curly quotes and angle brackets, so the golden files
// show how markup characters and non-ASCII text come out in the package. Changing either string
// means changing those files.
publish::ExportOptions Options(const HouseStyle& style = {}) {
  publish::ExportOptions options;
  options.title = u"The Salt & \u201CRoad\u201D";
  options.author = u"A. <Writer>";
  options.language = u"en-GB";
  options.houseStyle = style;
  return options;
}

// The golden files under "epub/" record this book's text, so an edit here must go with new golden
// files. The title page and the two chapter blocks account for the three chapter files, ch001 to
// ch003, that the first test expects.
BookData SmallBook() {
  BookData book;
  book.blocks.push_back(TextBlock(1, u"# The Salt Road\n\nby A. Writer\n<!-- foot -->\nFirst edition", kStructureTitlePage));
  book.blocks.push_back(TextBlock(2, u"", kStructurePageBreak));
  book.blocks.push_back(TextBlock(3, u"The Storm\nIn which it *rains*", kStructureChapter));
  book.blocks.push_back(TextBlock(4, u"The rain came down **hard** that night.\nNobody slept."));
  book.blocks.push_back(TextBlock(5, u"- salt\n- bread\n\nAfter the list."));
  book.blocks.push_back(PictureBlock(6, 1));
  book.blocks.back().note = u"A map of the salt road";  // the picture's text alternative
  book.blocks.push_back(TextBlock(7, u"", kStructureSceneBreak));
  book.blocks.push_back(TextBlock(8, u"> A quote with `code` & <angle>\n\n| a | b |\n|---|---|\n| 1 | 2 |"));
  book.blocks.push_back(TextBlock(9, u"Home", kStructureChapter));
  book.blocks.push_back(TextBlock(10, u"Last words."));
  return book;
}

// The key 1 has to match the second argument of PictureBlock(6, 1) in SmallBook, which is how the
// block finds its picture.
PicturePool SmallPool() { return {{1, exporttest::Picture(40, 30)}}; }

// Needs java, the epubcheck jar at this path and unzip on the machine. A failed ASSERT in here
// returns only from this helper, so the calling test goes on with its own checks.
void ExpectEpubChecks(const std::filesystem::path& path) {
  const auto check = RunCommand("java -jar /usr/share/java/epubcheck.jar -q " + Quote(path));
  EXPECT_EQ(check.status, 0) << check.output;
  const auto names = exporttest::ZipEntries(path);
  // Six fixed entries and at least one chapter make seven. The check also guards the line that
  // takes names.begin() + 6, which would run past the end of a shorter list.
  ASSERT_GE(names.size(), 7u);
  const std::vector<std::string> head{"mimetype",      "META-INF/container.xml", "OEBPS/content.opf",
                                      "OEBPS/nav.xhtml", "OEBPS/toc.ncx",          "OEBPS/quillfern.css"};
  EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 6), head);
  // An EPUB's mimetype entry must come first and be uncompressed. The name order is checked above;
  // here the first "Stored" in the listing has to come before the first "Defl:N". With no deflated
  // entry at all, find gives npos and the comparison still holds.
  const auto listing = RunCommand("unzip -v " + Quote(path)).output;
  const auto first = listing.find("Stored");
  EXPECT_NE(first, std::string::npos);
  EXPECT_LT(first, listing.find("Defl:N"));
}

TEST(EpubWriterTest, SmallBookMatchesTheExpectedFilesAndPassesEpubcheck) {
  TempFolder folder;
  const auto path = folder / "small.epub";
  const auto pool = SmallPool();
  const auto report = PublishEpub(SmallBook(), Options(), {&pool, {}}, path, kFixed);
  ASSERT_TRUE(report.ok) << text::NarrowUtf8(report.message);
  ExpectEpubChecks(path);
  // The whole list is compared, order included: the fixed parts, then the chapters, then the
  // pictures. The book's single picture comes out as img001.jpg.
  EXPECT_EQ(exporttest::ZipEntries(path),
            (std::vector<std::string>{"mimetype", "META-INF/container.xml", "OEBPS/content.opf", "OEBPS/nav.xhtml",
                                      "OEBPS/toc.ncx", "OEBPS/quillfern.css", "OEBPS/ch001.xhtml", "OEBPS/ch002.xhtml",
                                      "OEBPS/ch003.xhtml", "OEBPS/img001.jpg"}));
  // Only the text parts are compared with golden files. The picture is checked by its name in the
  // list above, not by its bytes.
  for (const char* name : {"META-INF/container.xml", "OEBPS/content.opf", "OEBPS/nav.xhtml", "OEBPS/toc.ncx",
                           "OEBPS/quillfern.css", "OEBPS/ch001.xhtml", "OEBPS/ch002.xhtml", "OEBPS/ch003.xhtml"}) {
    // The folder is dropped, so "META-INF/container.xml" is compared with "epub/container.xml".
    // Two parts with the same file name in different folders would therefore share one golden
    // file.
    const std::string file = std::filesystem::path(name).filename().string();
    exporttest::ExpectGolden(ZipEntry(path, name), "epub/" + file);
  }
}

// Two tests build on these choices. The expected CSS in the epubcheck test follows from them, for
// instance the 1.80em indent from paragraphScale, and the number-limit test needs the framed
// opening so that the rule block is written.
HouseStyle DesignedStyle() {
  HouseStyle style;
  style.opening = model::kOpeningFramed;
  style.sink = model::kSinkQuarter;
  style.numbering = model::kNumberingChapterWords;
  style.numberCase = model::kCaseSmallCaps;
  style.firstLine = model::kParagraphDropCapAndLeadIn;
  style.afterBreak = model::kParagraphLeadIn;
  style.dropCap = model::kDropCapOrnamental;
  style.sceneBreak = model::kSceneRule;
  style.paragraphScale = 1.2;
  return style;
}

// The drop-cap plates drawn with Liberation Serif over the decorations the
// build draws (the program's letter face, Georgia, is not a Debian font).
class DropCapPlates : public ::testing::Test {
 protected:
  void SetUp() override {
    typeset::SetDropCapLetterFontFile("/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf");
    typeset::SetDropCapDecorationFolder(QUILLFERN_DROPCAP_DECORATIONS);
  }
  // The font file and decoration folder are set through free functions and outlive the fixture
  // object, so they are reset here to keep them from reaching later tests in the same process.
  void TearDown() override {
    typeset::SetDropCapLetterFontFile({});
    typeset::SetDropCapDecorationFolder({});
  }
};

// Formats a length with two decimals as the stylesheet does, so 1.8 gives "1.80". snprintf follows
// the process locale, so the result matches the sheet only while the decimal sign is a point.
std::string Em2(double value) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.2f", value);
  return buffer;
}

TEST_F(DropCapPlates, RendererDrawsTheLetterPlateAsJpeg) {
  const auto render = MakeDropCapRenderer();
  std::vector<uint8_t> jpeg;
  int width = 0;
  ASSERT_TRUE(render(u'O', jpeg, width));
  // The width handed back must be the one MeasureDropCapLetter gives without drawing, because the
  // stylesheet test below works out the letter's width in ems from that measurement.
  EXPECT_EQ(width, typeset::MeasureDropCapLetter(u'O'));
  const auto decoded = platform::DecodeImage(jpeg);
  ASSERT_TRUE(decoded.ok()) << decoded.error;
  EXPECT_EQ(decoded.format, platform::ImageFormat::Jpeg);
  EXPECT_EQ(decoded.image.width, width);
  // Plates are 256 pixels high whatever the letter's width. The em calculation in the next test
  // divides by the same 256.
  EXPECT_EQ(decoded.image.height, 256);
  // A letter without an outline draws nothing.
  EXPECT_FALSE(render(u' ', jpeg, width));
}

TEST_F(DropCapPlates, PicturesDropCapsAndADesignedOpeningPassEpubcheck) {
  TempFolder folder;
  BookData book;
  // Both texts begin with "O", so the chapters share a single letter picture. A text with another
  // first letter would add a second cap file and break the check of the last three archive names.
  const std::u16string long1 = u"Once upon a time the salt road ran from the sea to the hills, and nobody walked it alone.";
  const std::u16string long2 = u"Over the hills the salt road went on, past farms and towns that had forgotten the sea.";
  book.blocks.push_back(TextBlock(1, u"The Road\nA beginning", kStructureChapter));
  book.blocks.push_back(TextBlock(2, long1));
  book.blocks.push_back(PictureBlock(3, 1));
  book.blocks.push_back(TextBlock(4, u"", kStructureSceneBreak));
  book.blocks.push_back(TextBlock(5, u"After the break the words were small and few."));
  book.blocks.push_back(TextBlock(6, u"The Hills", kStructureChapter));
  book.blocks.push_back(TextBlock(7, long2));
  book.blocks.push_back(PictureBlock(8, 2));
  book.blocks.push_back(TextBlock(9, u"The Sea", kStructureChapter));
  book.blocks.push_back(TextBlock(10, long1));
  PicturePool pool{{1, exporttest::Picture(64, 48)}, {2, exporttest::Picture(20, 60)}};
  auto settings = kFixed;
  settings.dropCaps = {};  // the program's renderer
  const auto path = folder / "caps.epub";
  const auto report = PublishEpub(book, Options(DesignedStyle()), {&pool, {}}, path, settings);
  ASSERT_TRUE(report.ok) << text::NarrowUtf8(report.message);
  ExpectEpubChecks(path);
  const auto names = exporttest::ZipEntries(path);
  // Two pictures, and one image for the letter "O" used by two chapters.
  EXPECT_EQ(std::vector<std::string>(names.end() - 3, names.end()),
            (std::vector<std::string>{"OEBPS/img001.jpg", "OEBPS/img002.jpg", "OEBPS/cap_004F.jpg"}));
  const auto css = ZipEntry(path, "OEBPS/quillfern.css");
  const int32_t capWidth = typeset::MeasureDropCapLetter(u'O');
  // A width of zero would make the next expectation look for "0.00em" and pass without proving
  // anything about the letter's size.
  ASSERT_GT(capWidth, 0);
  // The plate's 256 pixels of height stand for 3.42em, and the width is scaled by the same factor.
  // A letter 200 pixels wide would give 200 * 3.42 / 256 = 2.67em.
  EXPECT_NE(css.find("img.dc-004F { width: " + Em2(capWidth * 3.42 / 256) + "em; }\n"), std::string::npos) << css;
  EXPECT_NE(css.find("div.chapter-opening { margin-top: 3.75em;"), std::string::npos) << css;
  // The indent grows with paragraphScale: 1.5em times the 1.2 set in DesignedStyle is 1.80em.
  EXPECT_NE(css.find("p { text-indent: 1.80em; }\n"), std::string::npos);
  EXPECT_NE(css.find("hr.scene { height: 0; border: 0; border-top: 0.5pt solid; width: 15%; margin: 0.70em auto; }"),
            std::string::npos);
  const auto chapter = ZipEntry(path, "OEBPS/ch001.xhtml");
  EXPECT_NE(chapter.find("<div class=\"opening-rule above\"></div>"), std::string::npos) << chapter;
  // The letter picture is decoration; the letter stays in the text.
  EXPECT_NE(chapter.find("<p class=\"dropcap-para\"><img class=\"dropcap dc-004F\" src=\"cap_004F.jpg\" alt=\"\"/>"
                         "<span class=\"dc-letter\">O</span><span class=\"lead-in\">nce upon a time the</span> salt road"),
            std::string::npos)
      << chapter;
  // The paragraph after the scene break loses its indent and gets a lead-in but no drop cap, as
  // afterBreak asks. The lead-in covers five words, the same as at the chapter opening, where
  // "Once" counts as one word although its "O" stands in a span of its own.
  EXPECT_NE(chapter.find("<hr class=\"scene\"/>\n<p class=\"noindent\"><span class=\"lead-in\">After the break the "
                         "words</span> were"),
            std::string::npos)
      << chapter;
  EXPECT_NE(ZipEntry(path, "OEBPS/content.opf").find("<meta property=\"schema:accessMode\">visual</meta>"),
            std::string::npos);
}

// Puts structures, styles and block kinds into one book in an untidy order, with text before the
// title page and empty blocks between. It asks for a valid package and does not pin down how each
// block is written.
TEST(EpubWriterTest, EveryBlockKindPassesEpubcheck) {
  TempFolder folder;
  BookData book;
  book.blocks.push_back(TextBlock(1, u"Front matter words."));
  book.blocks.push_back(TextBlock(2, u"Title Page Text\n<!-- foot -->\nFoot", kStructureTitlePage, kStyleTitle));
  book.blocks.push_back(TextBlock(3, u"## Chapter 1: One", kStructureChapter));
  book.blocks.push_back(TextBlock(4, u"A heading line\n# marked line", kStructureBody, kStyleHeading));
  book.blocks.push_back(TextBlock(5, u"# Inner heading\n\nText with ~~strike~~ and _em_.\n\n3. three\n4. four\n\n"
                                     u"```\ncode <x>\n  indented\n```\n\n<!-- quillfern-page-break -->\n---\n\nAfter."));
  book.blocks.push_back(TextBlock(6, u"Summary", kStructureBody, kStyleParagraph, kBlockSummary));
  book.blocks.push_back(TextBlock(7, u"Lore", kStructureBody, kStyleParagraph, kBlockLore));
  book.blocks.push_back(TextBlock(8, u"Outline", kStructureBody, kStyleParagraph, kBlockOutline));
  book.blocks.push_back(TextBlock(9, u"Notes", kStructureBody, kStyleParagraph, kBlockNotes));
  book.blocks.push_back(TextBlock(10, u""));
  book.blocks.push_back(TextBlock(11, u"Scene text", kStructureSceneBreak));
  book.blocks.push_back(TextBlock(12, u"Page text", kStructurePageBreak));
  book.blocks.push_back(TextBlock(13, u"", kStructureChapter));
  book.blocks.push_back(TextBlock(14, u"chapter", kStructureChapter));
  // XML 1.0 allows none of these three: the control character, U+FFFE and a surrogate without its
  // partner. Copied into a chapter unchanged, each would make the file unreadable to an XML
  // parser. The space after each escape matters too, since a hex digit there would be read as part
  // of the escape.
  book.blocks.push_back(TextBlock(15, u"Bad \x01 control \xFFFE and \xD800 lone."));
  book.blocks.push_back(PictureBlock(16, 42));  // missing from the pool
  const auto path = folder / "kinds.epub";
  auto options = Options();
  options.language = u"";
  // No picture pool is handed over, so the picture block above cannot be resolved. Publishing must
  // still report success.
  const auto report = PublishEpub(book, options, {}, path, kFixed);
  ASSERT_TRUE(report.ok) << text::NarrowUtf8(report.message);
  ExpectEpubChecks(path);
  for (const auto& name : exporttest::ZipEntries(path)) {
    // The chapters, the nav file and the package document must each declare the language. The
    // stylesheet, the container file and the NCX are passed over.
    if (!name.ends_with(".xhtml") && !name.ends_with(".opf")) continue;
    const auto part = ZipEntry(path, name);
    EXPECT_NE(part.find("xml:lang=\"en\""), std::string::npos) << name;
  }
}

TEST(EpubWriterTest, ThePublicDomainBookPassesEpubcheck) {
  const auto source = text::WidenUtf8(exporttest::ReadFile(std::filesystem::path(QUILLFERN_TEST_DATA_DIR) /
                                                          "pride-and-prejudice.txt"));
  BookData book;
  uint32_t id = 0;
  for (const auto& chunk : MarkdownBlockImporter::Import({}, source, false)) {
    // The id is raised before use, so blocks are numbered from 1 in reading order. Each keeps the
    // structure the importer gave its chunk, and the chapter count below relies on that.
    auto block = TextBlock(++id, chunk.text, chunk.role);
    book.blocks.push_back(std::move(block));
  }
  TempFolder folder;
  const auto path = folder / "pride.epub";
  const auto report = PublishEpub(book, Options(), {}, path, kFixed);
  ASSERT_TRUE(report.ok) << text::NarrowUtf8(report.message);
  ExpectEpubChecks(path);
  EXPECT_GT(exporttest::ZipEntries(path).size(), 60u);
  // The contents list names every chapter, in the NCX too.
  size_t chapters = 0;
  // The comparison adds 1 for a chapter block and 0 for any other.
  for (const auto& block : book.blocks) chapters += block.structure == kStructureChapter;
  const auto nav = ZipEntry(path, "OEBPS/nav.xhtml");
  // Cut at the first closing tag so that only the contents list is counted. The nav file also
  // holds landmark links, which must not add to the number of entries.
  const auto toc = nav.substr(0, nav.find("</nav>"));
  size_t entries = 0;
  for (size_t at = toc.find("<li>"); at != std::string::npos; at = toc.find("<li>", at + 1)) ++entries;
  EXPECT_EQ(entries, chapters);
  // Guards the equalities around it: if the importer found no chapters, 0 entries would equal 0
  // chapters and the test would pass on an empty list.
  EXPECT_GT(chapters, 60u);
  const auto ncx = ZipEntry(path, "OEBPS/toc.ncx");
  size_t points = 0;
  for (size_t at = ncx.find("<navPoint "); at != std::string::npos; at = ncx.find("<navPoint ", at + 1)) ++points;
  EXPECT_EQ(points, chapters);
  // The novel has 61 chapters, so this entry shows that the list runs to the end of the book.
  EXPECT_NE(nav.find(">Chapter 61</a></li>"), std::string::npos) << nav.substr(0, 2000);
}

TEST(EpubWriterTest, AnUndecodablePictureIsLeftOutWithANotice) {
  TempFolder folder;
  BookData book;
  book.blocks.push_back(TextBlock(1, u"Words."));
  book.blocks.push_back(PictureBlock(2, 1));
  PictureAsset broken;
  // Two bytes that no image decoder accepts. The picture is in the pool under key 1, so this
  // covers a failed decode and not a failed lookup.
  broken.bytes = {'n', 'o'};
  PicturePool pool{{1, broken}};
  const auto report = PublishEpub(book, Options(), {&pool, {}}, folder / "p.epub", kFixed);
  ASSERT_TRUE(report.ok);
  // An ASSERT, because the next line reads notices[0]. The notice names block 2, the block's id,
  // and not the picture's key 1.
  ASSERT_EQ(report.notices.size(), 1u);
  EXPECT_EQ(report.notices[0], u"The picture of block 2 could not be decoded and was left out of the EPUB.");
  // Pictures follow the chapters in the archive, so a chapter as the last entry means that no
  // picture file was written.
  EXPECT_EQ(exporttest::ZipEntries(folder / "p.epub").back(), "OEBPS/ch001.xhtml");
}

// The body "<x/>" is enough because the tests that use this helper only build the nav, NCX and
// package files, which are about names and labels. An empty nav text means the chapter brings no
// contents entry of its own.
de2dava::EpubChapter Chapter(std::string file, std::string nav, bool titlePage = false) {
  return {std::move(file), "<x/>", "", std::move(nav), titlePage};
}

TEST(EpubWriterTest, TableOfContentsFallsBackToOneEntry) {
  de2dava::EpubBook book;
  book.metadata.title = "A & B";
  book.chapters = {Chapter("tp.xhtml", "", true), Chapter("ch-1.x.xhtml", "")};
  auto metadata = de2dava::CompleteMetadata(book.metadata);
  auto nav = de2dava::BuildNavXhtml(book, metadata);
  // Neither chapter has a nav text, yet the contents list may not be empty. The one entry points
  // past the title page to the first real chapter and carries the book's title, escaped.
  EXPECT_NE(nav.find("<li><a href=\"ch-1.x.xhtml\">A &amp; B</a></li>\n</ol>"), std::string::npos) << nav;
  EXPECT_NE(nav.find("epub:type=\"titlepage\" href=\"tp.xhtml\""), std::string::npos);
  // A manifest id must be a valid XML name, so the file name gets a prefix and its hyphen and
  // points become underscores: "ch-1.x.xhtml" turns into "id_ch_1_x_xhtml".
  EXPECT_NE(de2dava::BuildContentOpf(book, metadata).find("<itemref idref=\"id_ch_1_x_xhtml\"/>"), std::string::npos);
  book.metadata.title.clear();
  // CompleteMetadata returns a separate object, so it has to run again after the title is cleared.
  // Otherwise the builders would still be given "A & B".
  metadata = de2dava::CompleteMetadata(book.metadata);
  EXPECT_NE(de2dava::BuildTocNcx(book, metadata).find("<text>Start of Content</text>"), std::string::npos);

  // With nothing but a title page, the single entry has to point at the title page itself, and no
  // bodymatter landmark may be written because there is no body to link to.
  book.chapters = {Chapter("tp.xhtml", "", true)};
  nav = de2dava::BuildNavXhtml(book, metadata);
  EXPECT_NE(nav.find("<li><a href=\"tp.xhtml\">Start of Content</a></li>"), std::string::npos);
  EXPECT_EQ(nav.find("bodymatter"), std::string::npos);
  // Cleared after CompleteMetadata has run, so that the builder itself sees empty values. It
  // leaves the optional creator and publisher out, while the title element, which EPUB requires,
  // is written even when empty.
  metadata.creator = "";
  metadata.publisher = "";
  const auto opf = de2dava::BuildContentOpf(book, metadata);
  EXPECT_EQ(opf.find("dc:creator"), std::string::npos);
  EXPECT_EQ(opf.find("dc:publisher"), std::string::npos);
  EXPECT_NE(opf.find("<dc:title></dc:title>"), std::string::npos);

  std::string error;
  TempFolder folder;
  // A book without chapters is refused with a message, and no file may be left behind at the
  // target path.
  EXPECT_FALSE(de2dava::WriteEpub(de2dava::EpubBook{}, folder / "none.epub", &error));
  EXPECT_EQ(error, "There is nothing to write: the book has no chapters.");
  EXPECT_FALSE(std::filesystem::exists(folder / "none.epub"));
}

// Returns only what stands inside the chapter's body section, so that expectations need not repeat
// the file's head. If the section tag is not found the whole file comes back, and the failed
// comparison then shows it.
std::string ChapterOf(std::vector<EpubItem> items, const typeset::BookStyle& style = {}) {
  EpubStyleContext context;
  context.bookStyle = style;
  const auto xhtml = WriteChapterXhtml(items, "T", context);
  const auto begin = xhtml.find("<section epub:type=\"bodymatter\">\n");
  const auto end = xhtml.rfind("</section>");
  // 33 is the length of the section's opening tag with its newline, and must change along with the
  // string searched for above. The last closing tag is used as the end, so sections nested in the
  // body would stay in the result.
  return begin == std::string::npos ? xhtml : xhtml.substr(begin + 33, end - begin - 33);
}

EpubItem Text(std::string markdown) {
  EpubItem item;
  item.elements = typeset::SplitMarkdownBook(markdown);
  return item;
}

// The stylesheet's numbers have a decimal point in a locale that writes a
// comma, where a comma would make the rules unreadable.
TEST(EpubWriterTest, StylesheetNumbersIgnoreTheLocale) {
  HouseStyle scaled;
  scaled.paragraphScale = 1.2;
  const auto style = typeset::MakeBookStyle(scaled, true, true, typeset::kTargetEpub, 12, 1.4);
  const std::string expected = MakeEpubStylesheet(style, {{"dc-0041", 1.5}});
  // The reference sheet is checked on its own first. Without this, two equally wrong sheets would
  // compare as equal at the end.
  ASSERT_NE(expected.find("p { text-indent: 1.80em; }\n"), std::string::npos) << expected;
  ASSERT_NE(expected.find("img.dc-0041 { width: 1.50em; }\n"), std::string::npos) << expected;
  // Copied into a string because the next setlocale call may overwrite the text its returned
  // pointer refers to.
  const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
  if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) GTEST_SKIP() << "de_DE.UTF-8 not available";
  const std::string german = MakeEpubStylesheet(style, {{"dc-0041", 1.5}});
  // Restored before the comparison, so the comma locale does not stay on for later tests whatever
  // the outcome.
  std::setlocale(LC_NUMERIC, previous.c_str());
  EXPECT_EQ(german, expected);
}

// Sizes, spaces and scales far beyond any book, too small to show and not
// numbers at all: every number of the sheet is plain decimal text of at most
// the largest page side in ems (14400 pt at 12 pt), and nothing else gets in.
TEST(EpubWriterTest, StylesheetNumbersBeyondAnyBookStaySane) {
  const double inf = std::numeric_limits<double>::infinity();
  for (const double value : {1e9, 1e62, 1e300, -1e300, inf, -inf, std::numeric_limits<double>::quiet_NaN(), 1e-300}) {
    SCOPED_TRACE(value);
    // Built afresh for each value, so nothing set in one round is carried into the next.
    auto style = typeset::MakeBookStyle(DesignedStyle(), true, true, typeset::kTargetEpub, 12, 1.4);
    auto& o = style.opening;
    for (typeset::TextRole* role :
         {&style.heading1, &style.heading2, &style.heading3, &o.number, &o.title, &o.subtitle}) {
      role->size = value;
      role->tracking = value;
    }
    // The space stays ordinary while the size it is divided by is extreme. At a size of 1e-300 the
    // quotient is 1e301, so limiting the inputs alone would not keep the sheet's numbers small.
    o.subtitle.spaceBefore = o.title.spaceBefore = o.number.spaceBefore = 10;  // 10 pt over the size
    o.sink = o.spaceBelow = o.ruleThickness = o.ruleLength = o.ruleGap = value;
    o.numberInline = true;
    style.paragraphScale = style.sceneScale = style.sceneRuleThickness = style.sceneRuleLength = value;
    style.leadInTracking = value;
    const std::string css = MakeEpubStylesheet(style, {{"dc-0041", value}});
    // Makes sure the opening's rules are in the sheet at all; otherwise the extreme thickness,
    // length and gap values would go unchecked.
    ASSERT_NE(css.find("div.opening-rule {"), std::string::npos);
    for (const char c : css) ASSERT_TRUE(c == '\n' || (c >= 0x20 && c < 0x7F)) << int(static_cast<unsigned char>(c));
    EXPECT_EQ(css.find("inf"), std::string::npos) << css;
    EXPECT_EQ(css.find("nan"), std::string::npos) << css;
    for (size_t at = css.find_first_of("0123456789"); at != std::string::npos;
         at = css.find_first_of("0123456789", at)) {
      // Digits in selectors are picked up as well as lengths. They do no harm: "h1" reads as 1 and
      // "dc-0041" as 41, both under the limit.
      const size_t end = css.find_first_not_of("0123456789.", at);
      // An "e" after a number is an exponent only if a sign or digit follows at once. "1.80em" has
      // an "m" there and passes, while "1e+62" is caught.
      const bool exponent = css[end] == 'e' && css.find_first_of("+-0123456789", end + 1) == end + 1;
      EXPECT_FALSE(exponent) << css.substr(at, 20);
      EXPECT_LE(std::stod(css.substr(at, end - at)), 1200) << css.substr(at, end - at);
      // The search goes on after the number just read. As end is beyond at, every round moves
      // forward and the loop ends.
      at = end;
    }
  }
}

// A forced title scale of 1e62 gives a package that passes epubcheck, its
// title as large as a book's largest page.
TEST(EpubWriterTest, AForcedTitleScaleOf1e62PassesEpubcheck) {
  HouseStyle house;
  ASSERT_TRUE(
      typeset::HouseStyleFromSpec("prose.classic;titleScale=1e62;spaceBelowLines=1e300;sceneScale=1e62", house));
  TempFolder folder;
  const auto path = folder / "huge.epub";
  const auto report = PublishEpub(SmallBook(), Options(house), {}, path, kFixed);
  ASSERT_TRUE(report.ok) << text::NarrowUtf8(report.message);
  ExpectEpubChecks(path);
  const auto css = ZipEntry(path, "OEBPS/quillfern.css");
  // 1200.00em is the limit from the test above, 14400 pt over 12 pt, reached here through a style
  // spec and a whole published book.
  EXPECT_NE(css.find("div.chapter-opening h1.chapter-title { font-size: 1200.00em;"), std::string::npos) << css;
}

// A quotation inside a quotation is a blockquote inside the quotation's, a
// table in a quotation stands in its blockquote, and no quotation mark or
// bar is printed; a table's cells keep their emphasis, and a table without a
// header row has no thead. Whole, the chapter passes epubcheck.
TEST(EpubWriterTest, QuotationsInsideQuotationsAndTables) {
  // The backslash before a newline is a hard line break, and inside the quotation it gives two
  // paragraphs. The first two tables have header rows with nothing in their cells, which count as
  // no header; the third has names there and gets a thead.
  const std::string markdown =
      "> It runs:\n>\n> > The sand will *shift*,\\\n> > The lead alone.\n>\n> |  |  |\n> | --- | --- |\n"
      "> | Ferryman. | Who waits? |\n>\n> After.\n\n|  |  |\n| --- | --- |\n|  | *Enter Maud.* |\n"
      "| Maud | **Hello.** |\n\n| Name | Kind |\n| --- | --- |\n| Wren | boat |";
  EXPECT_EQ(ChapterOf({Text(markdown)}),
            "<blockquote>\n<p>It runs:</p>\n<blockquote>\n<p>The sand will <em>shift</em>,</p>\n<p>The lead alone.</p>\n"
            "</blockquote>\n<table>\n<tbody>\n<tr><td>Ferryman.</td><td>Who waits?</td></tr>\n</tbody>\n</table>\n"
            "<p>After.</p>\n</blockquote>\n<table>\n<tbody>\n<tr><td></td><td><em>Enter Maud.</em></td></tr>\n"
            "<tr><td>Maud</td><td><strong>Hello.</strong></td></tr>\n</tbody>\n</table>\n<table>\n<thead>\n"
            "<tr><th>Name</th><th>Kind</th></tr>\n</thead>\n<tbody>\n<tr><td>Wren</td><td>boat</td></tr>\n</tbody>\n"
            "</table>\n");
  // A quotation that opens deeper than its first level opens both.
  EXPECT_EQ(ChapterOf({Text("> > Deep.\n> Shallow.")}),
            "<blockquote>\n<blockquote>\n<p>Deep.</p>\n</blockquote>\n<p>Shallow.</p>\n</blockquote>\n");

  TempFolder folder;
  BookData book;
  book.blocks.push_back(TextBlock(1, u"Quotations", kStructureChapter));
  book.blocks.push_back(TextBlock(2, text::WidenUtf8(markdown)));
  const auto path = folder / "quotations.epub";
  // The same text goes through the whole publishing path, since the comparisons above call the
  // chapter writer directly and never see a package.
  ASSERT_TRUE(PublishEpub(book, Options(), {}, path, kFixed).ok);
  ExpectEpubChecks(path);
}

TEST(EpubWriterTest, ParagraphClassesBreaksAndLeadIns) {
  const auto prose = typeset::MakeBookStyle({}, true, true, typeset::kTargetEpub, 12, 1.4);
  // The paragraph right after the heading is not indented, the next has no class, and the one
  // after the list gets a class of its own so that the stylesheet can treat it separately.
  EXPECT_EQ(ChapterOf({Text("# Head\n\nOne.\n\nTwo.\n\n- item\n\nThree.")}, prose),
            "<h1>Head</h1>\n<p class=\"noindent\">One.</p>\n<p>Two.</p>\n<ul>\n<li>item</li>\n</ul>\n"
            "<p class=\"afterlist\">Three.</p>\n");
  EpubItem pageBreak;
  pageBreak.kind = kEpubPageBreak;
  // Each line of a block is its own paragraph; "---" alone is a page break and
  // "* * *" a bulleted "* *", as the typesetter reads them.
  EXPECT_EQ(ChapterOf({Text("A\nB"), pageBreak}, prose), "<p class=\"noindent\">A</p>\n<p>B</p>\n");
  EXPECT_EQ(ChapterOf({Text("---"), Text("* * *")}, prose), "<hr class=\"pb\"/>\n<ul>\n<li>* *</li>\n</ul>\n");

  HouseStyle leadIns;
  leadIns.firstLine = model::kParagraphShortLeadIn;
  const auto style = typeset::MakeBookStyle(leadIns, true, true, typeset::kTargetEpub, 12, 1.4);
  EpubItem heading;
  heading.kind = kEpubChapterHeading;
  heading.title = "T";
  // The full stop in "Mr." does not end the lead-in, and the emphasis after it stays outside the
  // span. The second line is a paragraph of its own and gets no lead-in.
  EXPECT_EQ(ChapterOf({heading, Text("Mr. Smith arrived *late* that night.\nSecond line here.")}, style),
            "<h1>T</h1>\n<p class=\"noindent\"><span class=\"lead-in\">Mr. Smith arrived</span> <em>late</em> that "
            "night.</p>\n<p>Second line here.</p>\n");

  // Page breaks after a title page must not open empty chapters, so the three items give one
  // chapter. The lambda is called on the spot to make an item whose kind is already set.
  const auto split = SplitEpubChapters({[] { EpubItem i; i.kind = kEpubTitlePage; return i; }(), pageBreak, pageBreak});
  EXPECT_EQ(split.size(), 1u);
}

}  // namespace
}  // namespace formats
