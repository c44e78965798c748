// A sample book published as EPUB and DOCX and read as a store, a reader and
// an editor would: the contents list names every chapter, each chapter file
// carries its chapter's name, a drop-cap opening reads as whole words, web
// addresses are not doubled, the DOCX has its font table, and the notes tell
// of a missing title page and of the fonts.
#include "formats/DocxPackageWriter.h"
#include "formats/PublishDocx.h"
#include "formats/PublishEpub.h"

#include "ExportTestSupport.h"
#include "model/HouseStyles.h"
#include "text/ExportText.h"
#include "typeset/dropcaps/DropCapPlates.h"

namespace formats {
namespace {

namespace fs = std::filesystem;
using exporttest::Quote;
using exporttest::RunCommand;
using exporttest::TempFolder;
using exporttest::TextBlock;
using exporttest::ZipEntry;

const EpubPublishSettings kFixed{"urn:uuid:12345678-1234-4234-8234-123456789abc", "2024-01-02T03:04:05Z", NoDropCaps};

// Numbered chapters with a title, without one and with only a placeholder
// for one; an unnumbered chapter with a title and one without.
BookData SampleBook() {
  BookData book;
  const auto add = [&book](std::u16string text, uint8_t structure = kStructureBody, bool numbered = true) {
    auto block = TextBlock(static_cast<uint32_t>(book.blocks.size() + 1), std::move(text), structure);
    block.numbered = numbered;
    book.blocks.push_back(std::move(block));
  };
  add(u"The Storm", kStructureChapter);
  add(u"The boat came in at dusk, low in the water, with the salt still white on her boards.");
  add(u"See [www.example.org](http://www.example.org) and [https://example.com/tide](https://example.com/tide) "
      u"for the tides.");
  add(u"", kStructureChapter);
  add(u"Morning came grey over the harbour wall.");
  add(u"chapter", kStructureChapter);
  add(u"The nets were mended by noon.");
  add(u"Epilogue", kStructureChapter, false);
  add(u"Years later the boat was a shed.\n\n```\nlog: calm\n```");
  add(u"", kStructureChapter, false);
  add(u"The last words.");
  return book;
}

publish::ExportOptions SampleOptions(uint8_t numbering = model::kNumberingNone) {
  publish::ExportOptions options;
  options.title = u"Salt & Tide";
  options.author = u"A. Writer";
  options.houseStyle = model::FindBuiltInHouseStyle("prose.classic");
  options.houseStyle.dropCap = model::kDropCapOrnamental;  // picture drop caps in the EPUB
  options.houseStyle.numbering = numbering;
  return options;
}

// Every text between `open` and `close` within [from, to) of `text`.
std::vector<std::string> Between(const std::string& text, const std::string& open, const std::string& close,
                                 const std::string& from = {}, const std::string& to = {}) {
  size_t at = from.empty() ? 0 : text.find(from);
  const size_t end = to.empty() || at == std::string::npos ? text.size() : text.find(to, at);
  std::vector<std::string> found;
  while (at != std::string::npos) {
    at = text.find(open, at);
    if (at == std::string::npos || at >= end) break;
    at += open.size();
    const size_t stop = text.find(close, at);
    if (stop == std::string::npos) break;
    found.push_back(text.substr(at, stop - at));
    at = stop;
  }
  return found;
}

// The text a reading system reads out: the markup without its tags.
std::string TextLayer(const std::string& xhtml) {
  const size_t body = xhtml.find("<body");
  std::string text;
  bool inTag = false;
  for (size_t i = body == std::string::npos ? 0 : body; i < xhtml.size(); ++i) {
    if (xhtml[i] == '<') inTag = true;
    else if (xhtml[i] == '>') inTag = false;
    else if (!inTag) text += xhtml[i];
  }
  return text;
}

TEST(PublishedBookTest, ContentsListAndFileTitlesNameEveryChapter) {
  // A titled chapter is listed by its title, one without a title by its
  // number in the book's numbering.
  struct Case {
    uint8_t numbering;
    const char* first;
    const char* second;
    const char* third;
  };
  const Case cases[] = {{model::kNumberingNone, "The Storm", "Chapter 2", "Chapter 3"},
                        {model::kNumberingDigits, "The Storm", "2", "3"},
                        {model::kNumberingChapterDigits, "The Storm", "Chapter 2", "Chapter 3"},
                        {model::kNumberingChapterWords, "The Storm", "Chapter Two", "Chapter Three"},
                        {model::kNumberingRoman, "The Storm", "II", "III"}};
  TempFolder folder;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.second);
    const auto path = folder / "toc.epub";
    const auto report = PublishEpub(SampleBook(), SampleOptions(c.numbering), {}, path, kFixed);
    ASSERT_TRUE(report.ok) << text::NarrowUtf8(report.message);
    // The unnumbered chapter without a title has no name and no entry.
    const std::vector<std::string> names{c.first, c.second, c.third, "Epilogue"};
    const auto nav = ZipEntry(path, "OEBPS/nav.xhtml");
    const auto ncx = ZipEntry(path, "OEBPS/toc.ncx");
    EXPECT_EQ(Between(nav, ".xhtml\">", "</a></li>", "<nav epub:type=\"toc\"", "</nav>"), names) << nav;
    EXPECT_EQ(Between(nav, "<li><a href=\"", "\"", "<nav epub:type=\"toc\"", "</nav>"),
              (std::vector<std::string>{"ch001.xhtml", "ch002.xhtml", "ch003.xhtml", "ch004.xhtml"}));
    EXPECT_EQ(Between(ncx, "<navLabel><text>", "</text></navLabel>"), names) << ncx;
    std::vector<std::string> titles;
    for (const char* file : {"ch001", "ch002", "ch003", "ch004", "ch005"}) {
      const auto titled = Between(ZipEntry(path, std::string("OEBPS/") + file + ".xhtml"), "<title>", "</title>");
      titles.push_back(titled.empty() ? std::string() : titled[0]);
    }
    // The nameless chapter's file carries the book's title.
    EXPECT_EQ(titles, (std::vector<std::string>{c.first, c.second, c.third, "Epilogue", "Salt &amp; Tide"}));
  }
}

// A heading that writes its own number ("I", "Part II", "Chapter 4: The
// Quay") is listed as it stands, never with a second number.
TEST(PublishedBookTest, ContentsEntryOfANumeralHeadingIsTheHeading) {
  BookData book;
  for (const auto& [heading, body] :
       {std::pair{u"I\nA Letter with a Postscript", u"The letter came by the morning post."},
        std::pair{u"## Part II\n_The Winter Ledger_", u"The ledger was found in the spring."},
        std::pair{u"III", u"Nothing was written that year."},
        std::pair{u"Chapter 4: The Quay", u"He sang at the end of the quay."}}) {
    book.blocks.push_back(TextBlock(uint32_t(book.blocks.size() + 1), heading, kStructureChapter));
    book.blocks.push_back(TextBlock(uint32_t(book.blocks.size() + 1), body));
  }
  TempFolder folder;
  for (const uint8_t numbering : {model::kNumberingNone, model::kNumberingRoman}) {
    const auto path = folder / "numerals.epub";
    ASSERT_TRUE(PublishEpub(book, SampleOptions(numbering), {}, path, kFixed).ok);
    EXPECT_EQ(Between(ZipEntry(path, "OEBPS/nav.xhtml"), ".xhtml\">", "</a></li>", "<nav epub:type=\"toc\"", "</nav>"),
              (std::vector<std::string>{"I", "Part II", "III", "Chapter 4: The Quay"}));
  }
}

class PublishedBook : public ::testing::Test {
 protected:
  // The drop-cap plates in Liberation Serif over the built decorations.
  void SetUp() override {
    typeset::SetDropCapLetterFontFile("/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf");
    typeset::SetDropCapDecorationFolder(QUILLFERN_DROPCAP_DECORATIONS);
  }
  void TearDown() override {
    typeset::SetDropCapLetterFontFile({});
    typeset::SetDropCapDecorationFolder({});
  }
};

TEST_F(PublishedBook, EpubReadsWholeWordsAndPassesEpubcheck) {
  TempFolder folder;
  const auto path = folder / "sample.epub";
  auto settings = kFixed;
  settings.dropCaps = {};  // the program's renderer
  const auto report = PublishEpub(SampleBook(), SampleOptions(model::kNumberingChapterWords), {}, path, settings);
  ASSERT_TRUE(report.ok) << text::NarrowUtf8(report.message);
  const auto check = RunCommand("java -jar /usr/share/java/epubcheck.jar " + Quote(path));
  EXPECT_EQ(check.status, 0) << check.output;
  EXPECT_NE(check.output.find("No errors or warnings detected."), std::string::npos) << check.output;

  const auto chapter = ZipEntry(path, "OEBPS/ch001.xhtml");
  ASSERT_NE(chapter.find("<img class=\"dropcap dc-0054\" src=\"cap_0054.jpg\" alt=\"\"/>"), std::string::npos)
      << chapter;
  const auto words = TextLayer(chapter);
  EXPECT_NE(words.find("The boat came in at dusk, low in the water"), std::string::npos) << words;
  // Each address once: a link whose text is its address is not followed by it.
  EXPECT_NE(words.find("See www.example.org and https://example.com/tide for the tides."), std::string::npos)
      << words;
  const auto css = ZipEntry(path, "OEBPS/quillfern.css");
  EXPECT_NE(css.find("span.dc-letter { position: absolute; width: 1px; height: 1px;"), std::string::npos) << css;

  EXPECT_TRUE(report.notices.empty());
}

TEST(PublishedBookTest, DocxHasAFontTable) {
  TempFolder folder;
  const auto path = folder / "sample.docx";
  auto options = SampleOptions(model::kNumberingChapterWords);
  options.houseStyle.titleFont = u"Cinzel";
  const auto report = PublishDocx(SampleBook(), options, {}, path);
  ASSERT_TRUE(report.ok) << text::NarrowUtf8(report.message);
  fs::create_directories(QUILLFERN_ARTIFACTS_DIR);
  fs::copy_file(path, fs::path(QUILLFERN_ARTIFACTS_DIR) / "published_sample.docx",
                fs::copy_options::overwrite_existing);

  const auto fonts = RunCommand("/usr/bin/python3 " + Quote(exporttest::DataPath("docx_fonts.py")) + " " + Quote(path));
  ASSERT_EQ(fonts.status, 0) << fonts.output;
  EXPECT_EQ(fonts.output,
            "FONT EB Garamond|roman|variable|02020404030301010803|Garamond\n"
            "FONT Cinzel|roman|variable|02040502050405020303|Georgia\n"
            "FONT Consolas|modern|fixed|020B0609020204030204|Courier New\n");
  const auto rels = ZipEntry(path, "word/_rels/document.xml.rels");
  EXPECT_NE(rels.find("relationships/fontTable\" Target=\"fontTable.xml\"/>"), std::string::npos) << rels;
  EXPECT_NE(ZipEntry(path, "[[]Content_Types].xml").find("PartName=\"/word/fontTable.xml\""), std::string::npos);

  // Each address once in the text an editor reads.
  const auto summary = RunCommand("/usr/bin/python3 " + Quote(exporttest::DataPath("docx_summary.py")) + " " +
                                  Quote(path));
  ASSERT_EQ(summary.status, 0) << summary.output;
  EXPECT_NE(summary.output.find("|See www.example.org and https://example.com/tide for the tides.\n"),
            std::string::npos)
      << summary.output;

  EXPECT_TRUE(report.notices.empty());

  // A face the table does not know gets no class; without code blocks the
  // code face is not asked for.
  EXPECT_EQ(BuildFontTable({"Font <X>"}),
            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><w:fonts "
            "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:font w:name=\"Font "
            "&lt;X&gt;\"><w:charset w:val=\"00\"/><w:family w:val=\"auto\"/><w:pitch w:val=\"variable\"/></w:font>"
            "</w:fonts>");
}

}  // namespace
}  // namespace formats
