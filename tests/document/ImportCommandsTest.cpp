// The import commands on a real document: the corpus novel from DOCX and
// EPUB, Quick Import with its picture question, Append as one undo step,
// Markdown pictures, title pages, numbering, and the refusals that leave the
// book as it was.
#include "document/ImportCommands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cwctype>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <tuple>

#include "../formats/ZipFixture.h"
#include "DocumentTestSupport.h"
#include "document/PictureThumbnail.h"
#include "formats/PictureGate.h"
#include "formats/ImportChunk.h"
#include "formats/TextFileDecoding.h"
#include "model/ChapterHeadings.h"
#include "platform/ImageCodec.h"
#include "platform/SystemMemory.h"
#include "platform/TextConvert.h"
#include "tests/support/HostilePictures.h"
#include "tests/support/Photographs.h"

namespace {

using document::ImportIcon;
using document::PictureAnswer;

const std::string kData = QUILLFERN_TEST_DATA_DIR;

class TempFolder {
 public:
  TempFolder() {
    static int counter = 0;
    path_ = std::filesystem::temp_directory_path() /
            ("quillfern-import-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
    std::filesystem::create_directories(path_);
  }
  ~TempFolder() {
    std::error_code error;
    std::filesystem::remove_all(path_, error);
  }
  std::filesystem::path Write(const std::string& name, std::string_view bytes) const {
    const auto path = path_ / name;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

std::vector<std::string> LiveTexts(const CBrindlecastDoc& doc) {
  std::vector<std::string> texts;
  for (const auto& block : doc.book.blocks) {
    const BlockVersion* live = block.LiveVersion();
    texts.push_back(block.IsPicture() ? std::string("[picture]") : live ? platform::Utf16ToUtf8(live->text.str()) : "");
  }
  return texts;
}

// An EPUB whose one chapter is "c.xhtml", with `more` entries beside it.
bool WriteOneChapterEpub(const std::filesystem::path& path, const std::string& chapter,
                         std::vector<formats::testing::ZipFixtureEntry> more = {}) {
  more.insert(more.begin(),
              {{"META-INF/container.xml",
                "<container><rootfiles><rootfile full-path=\"content.opf\"/></rootfiles></container>"},
               {"content.opf",
                "<package><manifest><item id=\"c\" href=\"c.xhtml\" media-type=\"application/xhtml+xml\"/>"
                "</manifest><spine><itemref idref=\"c\"/></spine></package>"},
               {"c.xhtml", chapter}});
  return formats::testing::WriteZip(path, more);
}

std::map<std::string, int> CountWords(std::string_view text) {
  std::map<std::string, int> counts;
  std::string word;
  for (char c : text) {
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
      word += c;
    } else if (c >= 'A' && c <= 'Z') {
      word += static_cast<char>(c - 'A' + 'a');
    } else if (!word.empty()) {
      ++counts[word];
      word.clear();
    }
  }
  if (!word.empty()) ++counts[word];
  return counts;
}

// Short test paragraphs stay blocks of their own.
void KeepShortBlocks(CBrindlecastDoc& doc) { doc.chunking.orphanMaxLength = 0; }

std::string PngBytes() {
  const auto png = platform::EncodePng({2, 2, std::vector<uint8_t>(16, 128)}).bytes;
  return std::string(png.begin(), png.end());
}

class CorpusBookImportTest : public ::testing::TestWithParam<const char*> {};

// The whole pipeline on the real book: 61 chapters with their titles, and
// every word of the source text in the blocks.
TEST_P(CorpusBookImportTest, SixtyOneChaptersAndEveryWord) {
  CBrindlecastDoc doc;
  const std::string file = kData + "/" + GetParam();
  const auto outcome = std::string_view(GetParam()).ends_with(".epub") ? document::ImportEpubFiles(doc, {file})
                                                                       : document::ImportDocxFiles(doc, {file});
  ASSERT_TRUE(outcome.changed);
  EXPECT_TRUE(outcome.messages.empty());
  EXPECT_TRUE(doc.IsModified());
  EXPECT_TRUE(doc.UndoSteps().empty());
  // The chapters, in order, each headed by its own title alone; the book's
  // title and contents list above them are not chapters.
  std::vector<std::string> chapters;
  std::string all;
  for (const auto& block : doc.book.blocks) {
    const std::string text = platform::Utf16ToUtf8(block.LiveVersion()->text.str());
    all += text + "\n";
    if (block.structure != kStructureChapter) continue;
    const std::string firstLine = text.substr(0, text.find('\n'));
    chapters.push_back(firstLine.substr(std::min(firstLine.find_first_not_of("# "), firstLine.size())));
  }
  // A heading that only numbered its chapter leaves an empty title: the
  // book's numbering style shows the number.
  // LibreOffice gives the licence at the end a heading of the chapter
  // level; after the last chapter it stays one, as an epilogue would.
  if (!chapters.empty() && chapters.back() == "THE FULL PROJECT GUTENBERG LICENSE") chapters.pop_back();
  ASSERT_EQ(chapters.size(), 61u);
  for (size_t n = 1; n <= chapters.size(); ++n) {
    if (!chapters[n - 1].empty()) {
      EXPECT_EQ(chapters[n - 1], "Chapter " + std::to_string(n));
    }
  }

  std::ifstream in(kData + "/pride-and-prejudice.txt", std::ios::binary);
  const std::string source((std::istreambuf_iterator<char>(in)), {});
  const size_t begin = source.find("Chapter 1\r\n"), end = source.find("*** END OF THIS PROJECT");
  const auto imported = CountWords(all);
  int missing = 0;
  for (const auto& [word, count] : CountWords(std::string_view(source).substr(begin, end - begin))) {
    const auto found = imported.find(word);
    missing += std::max(0, count - (found == imported.end() ? 0 : found->second));
  }
  EXPECT_LE(missing, 2);  // "neices": the HTML edition spells it otherwise
  EXPECT_NE(all.find("*You* want to tell me"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Files, CorpusBookImportTest,
                         ::testing::Values("pride-and-prejudice.pandoc.docx", "pride-and-prejudice.libreoffice.docx",
                                           "pride-and-prejudice.pandoc.epub"),
                         [](const auto& info) {
                           return std::string(info.index == 0 ? "PandocDocx" : info.index == 1 ? "LibreOfficeDocx" : "PandocEpub");
                         });

// A book converted to DOCX by pandoc opens with its title and then the
// licence as preformatted text, one paragraph whose first line stands before
// an empty line: the title stays a block of its own, and the licence stays
// whole, its first line included.
TEST(ImportCommandsTest, TheTitleOfAPandocDocxStaysApartFromThePreformattedTextAfterIt) {
  TempFolder temp;
  auto styled = [](const std::string& style, const std::string& runs) {
    return "<w:p><w:pPr><w:pStyle w:val=\"" + style + "\"/></w:pPr>" + runs + "</w:p>";
  };
  auto text = [](const std::string& words) { return "<w:r><w:t xml:space=\"preserve\">" + words + "</w:t></w:r>"; };
  const std::string br = "<w:r><w:br/></w:r>";
  const std::string chapter =
      text("It is a truth universally acknowledged, that a single man in possession of a good fortune, must be in "
           "want of a wife. However little known the feelings or views of such a man may be on his first entering "
           "a neighbourhood, this truth is so well fixed in the minds of the surrounding families.");
  const auto docx = temp.path() / "pandoc.docx";
  ASSERT_TRUE(formats::testing::WriteZip(
      docx, {{"word/document.xml",
              "<w:document><w:body>" + styled("Title", text("Pride and Prejudice, by Jane Austen")) +
                  styled("SourceCode", text("The Project Gutenberg EBook of Pride and Prejudice, by Jane Austen") +
                                           br + br + text("This eBook is for the use of anyone anywhere at no cost") +
                                           br + text("and with almost no restrictions whatsoever.") + br) +
                  styled("Heading2", text("Chapter 1")) + styled("BodyText", chapter) +
                  styled("Heading2", text("Chapter 2")) + styled("BodyText", chapter) +
                  "</w:body></w:document>"}}));
  CBrindlecastDoc doc;
  docsupport::StartNewBook(doc);
  ASSERT_TRUE(document::ImportDocxFiles(doc, {docx}).changed);
  const std::vector<std::string> texts = LiveTexts(doc);
  ASSERT_GE(texts.size(), 2u);
  EXPECT_EQ(texts[0], "# Pride and Prejudice, by Jane Austen");
  EXPECT_EQ(texts[1],
            "```\nThe Project Gutenberg EBook of Pride and Prejudice, by Jane Austen\n\nThis eBook is for the use of "
            "anyone anywhere at no cost\nand with almost no restrictions whatsoever.\n```");
}

std::string ReadData(const std::string& name) {
  std::ifstream in(kData + "/" + name, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

bool IsQuote(char16_t c) { return c == u'"' || c == u'\'' || (c >= u'\u2018' && c <= u'\u201D'); }

// The quotation marks and apostrophes of a text, in order.
std::u16string QuoteMarksOf(std::u16string_view text) {
  std::u16string marks;
  for (char16_t c : text) {
    if (IsQuote(c)) marks += c;
  }
  return marks;
}

std::u16string AllLiveText(const CBrindlecastDoc& doc) {
  std::u16string all;
  for (const auto& block : doc.book.blocks) {
    if (const BlockVersion* live = block.LiveVersion()) all += live->text.str() + u"\n";
  }
  return all;
}

// Curly marks the book's style already wants come through an import as
// written, hard-wrapped lines or not: elisions, nested quotations, closings
// after a dash. A written apostrophe stays one even where a quotation might
// open ('mong, 'board); a single quotation at the outer level (the sign of
// 'The Anchor!') takes the US book's double marks.
TEST(ImportCommandsTest, QuickImportKeepsTheCurlyMarksTheStyleWants) {
  const struct {
    const char* name;
    std::u16string_view marks;  // empty: the marks of the file
  } cases[] = {
      {"quotes.txt", u"’’’“”“”“”“”“‘’”"},
      {"nested-wrap.txt", {}},
      {"nested-nowrap.txt", {}},
      {"dash-d.txt", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CBrindlecastDoc doc;
    document::QuickImportFiles(doc, {kData + "/shapes/" + c.name}, nullptr);
    const std::u16string written = QuoteMarksOf(formats::DecodeTextFileBytes(ReadData(std::string("shapes/") + c.name)));
    EXPECT_EQ(platform::Utf16ToUtf8(QuoteMarksOf(AllLiveText(doc))),
              platform::Utf16ToUtf8(c.marks.empty() ? written : std::u16string(c.marks)));
  }
}

// The corpus book has curly double marks and straight apostrophes: every
// curly mark comes through as written, and a straight one either stays or
// becomes the mark its place asks for (’ inside a word).
TEST(ImportCommandsTest, CorpusBookKeepsItsMarks) {
  const std::u16string source = formats::DecodeTextFileBytes(ReadData("pride-and-prejudice.txt"));
  CBrindlecastDoc doc;
  document::QuickImportFiles(doc, {kData + "/pride-and-prejudice.txt"}, nullptr);
  const std::u16string before = QuoteMarksOf(source), after = QuoteMarksOf(AllLiveText(doc));
  ASSERT_EQ(before.size(), after.size());
  size_t changedCurly = 0, straight = 0, curled = 0;
  for (size_t i = 0; i < before.size(); ++i) {
    if (before[i] != u'"' && before[i] != u'\'') {
      changedCurly += before[i] != after[i];
    } else {
      ++straight;
      curled += before[i] != after[i];
    }
  }
  EXPECT_EQ(changedCurly, 0u);
  EXPECT_GT(straight, 700u);
  EXPECT_GT(curled, 600u);  // the apostrophes inside words are certain
  size_t wrongInWord = 0;
  const std::u16string text = AllLiveText(doc);
  for (size_t i = 1; i + 1 < text.size(); ++i) {
    const bool inWord = std::iswalpha(text[i - 1]) && std::iswalpha(text[i + 1]);
    wrongInWord += inWord && text[i] == u'\u2018';
  }
  EXPECT_EQ(wrongInWord, 0u);
}

TEST(ImportCommandsTest, QuickImportJoinsFilesAndStartsAFreshHistory) {
  TempFolder temp;
  CBrindlecastDoc doc;
  KeepShortBlocks(doc);
  doc.book.blocks.push_back(doc.NewTextBlock(u"Old", {}));
  ASSERT_TRUE(doc.SetEditVersionText(doc.book.blocks[0].id, u"Old text"));
  const auto outcome = document::QuickImportFiles(
      doc, {temp.Write("a.txt", "One"), temp.Write("empty-first.md", "\xEF\xBB\xBF" "Two")}, nullptr);
  EXPECT_TRUE(outcome.changed);
  EXPECT_EQ(LiveTexts(doc), (std::vector<std::string>{"One", "Two"}));
  EXPECT_TRUE(doc.UndoSteps().empty());
  EXPECT_EQ(doc.book.selectedBlockId, 0u);
  EXPECT_TRUE(doc.IsModified());
}

TEST(ImportCommandsTest, UnreadableOrExchangeFilesLeaveTheBook) {
  TempFolder temp;
  CBrindlecastDoc doc;
  KeepShortBlocks(doc);
  doc.book.blocks.push_back(doc.NewTextBlock(u"Keep me", {}));
  const auto before = LiveTexts(doc);
  const auto empty = temp.Write("empty.txt", "");
  const auto badMark = temp.Write("bad.txt", "\xEF\xBB\xBF\xFF\xFE");
  const auto missing = temp.path() / "missing.txt";
  struct Case {
    std::vector<std::filesystem::path> paths;
    std::string startsWith;
    bool replaceOnly = false;  // an append reads an empty file as an empty text
  } cases[] = {
      {{temp.Write("ok.txt", "fine"), empty}, "The file holds no text that could be read", true},
      {{badMark}, "The file holds no text that could be read"},
      {{missing}, "Could not open the text file:\n" + missing.string()},
      {{temp.Write("x.md", "Text\n<!-- quillfern:block id=3 -->\n")}, "That is a file exported for external editing"},
      // Lines ended by a lone CR (old Mac), the marker last without a line end.
      {{temp.Write("mac.txt", "Text\r\rMore\r<!-- quillfern:document -->")}, "That is a file exported for external editing"},
      // UTF-16 without its mark reads as UTF-8 full of NULs: no text.
      {{temp.Write("wide.txt", std::string("W\0i\0d\0e\0", 8))}, "The file holds no text that could be read"},
      // Past the importer's limits: refused before the book changes.
      {{temp.Write("lines.txt", std::string(formats::kMaxImportLines, '\n') + "x")}, "Could not import the text file:"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.paths.front().filename().string());
    std::vector<document::ImportOutcome> outcomes{document::QuickImportFiles(doc, c.paths, nullptr),
                                                  document::ImportMarkdownFilesWithImages(doc, c.paths)};
    if (!c.replaceOnly) outcomes.push_back(document::ImportAndAppendFiles(doc, c.paths));
    for (const auto& outcome : outcomes) {
      EXPECT_FALSE(outcome.changed);
      ASSERT_EQ(outcome.messages.size(), 1u);
      const std::string message = platform::Utf16ToUtf8(outcome.messages[0].text);
      if (c.startsWith.rfind("Could not open", 0) == 0 && message.rfind("Could not open the Markdown", 0) == 0) continue;
      EXPECT_EQ(message.rfind(c.startsWith, 0), 0u) << message;
    }
  }
  EXPECT_EQ(LiveTexts(doc), before);
  EXPECT_FALSE(doc.IsModified());
}

// Texts that pass the checks made as the files are read but that the
// importer refuses once it parses them (quotes nested too deep, more blocks
// than a book may have) leave the open book exactly as it was, through every
// import command: its blocks, title, file name, modified flag, history, chat
// and autosave.
TEST(ImportCommandsTest, ATextRefusedByTheParseLeavesTheOpenBookAsItWas) {
  using formats::testing::WriteZip;
  TempFolder temp;
  temp.Write("pic.png", PngBytes());
  const std::string nested = "Intro\n\n" + std::string(formats::kMaxImportNesting + 1, '>') + " Too deep\n";
  std::string headings;
  for (size_t i = 0; i <= formats::kMaxImportChunks; ++i) headings += "# H\n";
  const auto nestedTxt = temp.Write("nested.txt", nested);
  const auto headingsTxt = temp.Write("headings.txt", headings);
  const auto nestedMd = temp.Write("nested.md", "![p](pic.png)\n\n" + nested);
  const auto headingsMd = temp.Write("headings.md", headings + "\n![p](pic.png)\n");
  const auto fine = temp.Write("fine.txt", "A fine first file.");
  const auto docx = temp.path() / "nested.docx";
  ASSERT_TRUE(WriteZip(docx, {{"word/document.xml", "<w:document><w:body><w:p><w:r><w:t>" +
                                                        std::string(formats::kMaxImportNesting + 1, '>') +
                                                        " Too deep</w:t></w:r></w:p></w:body></w:document>"}}));
  const auto epub = temp.path() / "nested.epub";
  ASSERT_TRUE(WriteOneChapterEpub(epub, "<p>" + std::string(formats::kMaxImportNesting + 1, '>') + " Too deep</p>"));
  // Words that do not deflate like a bomb, past the text limit in all.
  std::string words;
  std::mt19937 random(7);
  while (words.size() <= formats::kMaxTextImportBytes) words += std::to_string(random()) + ' ';
  const auto longDocx = temp.path() / "long.docx";
  ASSERT_TRUE(WriteZip(longDocx, {{"word/document.xml", "<w:document><w:body><w:p><w:r><w:t>" + words +
                                                            "</w:t></w:r></w:p></w:body></w:document>"}}));
  const auto longEpub = temp.path() / "long.epub";
  ASSERT_TRUE(WriteOneChapterEpub(longEpub, "<p>" + words + "</p>"));
  words = {};
  const auto yes = [] { return PictureAnswer::kYes; };
  const std::string tooDeep = "more than 64 levels deep";
  const std::string tooLong = "Its text is larger than the 12 MiB that an import reads.";
  const std::string tooMany = "would make more than 500000 blocks";
  struct Case {
    const char* name;
    std::function<document::ImportOutcome(CBrindlecastDoc&)> run;
    std::string message;  // the start of the one message, then the limit it names
    std::string limit;
  } cases[] = {
      {"quick import", [&](auto& doc) { return document::QuickImportFiles(doc, {nestedTxt}, nullptr); },
       "Could not import the text file:\n" + nestedTxt.string(), tooDeep},
      {"quick import of many blocks", [&](auto& doc) { return document::QuickImportFiles(doc, {headingsTxt}, nullptr); },
       "Could not import the text file:\n" + headingsTxt.string(), tooMany},
      {"quick import, second file refused",
       [&](auto& doc) { return document::QuickImportFiles(doc, {fine, nestedTxt}, nullptr); },
       "Could not import the text file:\n" + fine.string() + "\n" + nestedTxt.string(), tooDeep},
      {"quick import with its pictures", [&](auto& doc) { return document::QuickImportFiles(doc, {nestedMd}, yes); },
       "Could not import the text file:\n" + nestedMd.string(), tooDeep},
      {"append", [&](auto& doc) { return document::ImportAndAppendFiles(doc, {nestedTxt}); },
       "Could not import the text file:\n" + nestedTxt.string(), tooDeep},
      {"append of many blocks", [&](auto& doc) { return document::ImportAndAppendFiles(doc, {fine, headingsTxt}); },
       "Could not import the text file:\n" + fine.string() + "\n" + headingsTxt.string(), tooMany},
      {"markdown with pictures", [&](auto& doc) { return document::ImportMarkdownFilesWithImages(doc, {nestedMd}); },
       "Could not import the text file:\n" + nestedMd.string(), tooDeep},
      {"markdown of many blocks with pictures",
       [&](auto& doc) { return document::ImportMarkdownFilesWithImages(doc, {fine, headingsMd}); },
       "Could not import the text file:\n" + headingsMd.string(), tooMany},
      {"docx", [&](auto& doc) { return document::ImportDocxFiles(doc, {docx}); },
       "Could not import the DOCX file:\n" + docx.string(), tooDeep},
      {"epub", [&](auto& doc) { return document::ImportEpubFiles(doc, {epub}); },
       "Could not import the EPUB file:\n" + epub.string(), tooDeep},
      {"docx past the text limit", [&](auto& doc) { return document::ImportDocxFiles(doc, {longDocx}); },
       "Could not import the DOCX file:\n" + longDocx.string(), tooLong},
      {"epub past the text limit", [&](auto& doc) { return document::ImportEpubFiles(doc, {longEpub}); },
       "Could not import the EPUB file:\n" + longEpub.string(), tooLong},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CBrindlecastDoc doc;
    doc.documentId = 0xB00C;
    doc.book.blocks.push_back(doc.NewTextBlock(u"Kept", {}));
    ASSERT_TRUE(doc.SetEditVersionText(doc.book.blocks[0].id, u"Kept and edited"));
    doc.book.title = u"The Kept Book";
    doc.book.chatMessages.push_back({0, u"About the kept book"});
    doc.pathName = temp.path() / "Book.qfk";
    doc.title = u"Book.qfk";
    const auto autosave = temp.Write("Book.qfk.autosave", "the autosave");
    doc.lastAutosaveTick = 1;
    const auto before = docsupport::Fingerprint(doc.book);
    const uint32_t nextBlockId = doc.nextBlockId;

    const auto outcome = c.run(doc);
    EXPECT_FALSE(outcome.changed);
    ASSERT_EQ(outcome.messages.size(), 1u);
    EXPECT_EQ(outcome.messages[0].icon, ImportIcon::kError);
    const std::string message = platform::Utf16ToUtf8(outcome.messages[0].text);
    EXPECT_TRUE(message.starts_with(c.message + "\n\n")) << message;
    EXPECT_NE(message.find(c.limit), std::string::npos) << message;
    EXPECT_EQ(docsupport::Fingerprint(doc.book), before);
    EXPECT_EQ(doc.nextBlockId, nextBlockId);
    EXPECT_TRUE(doc.pictures.empty());
    EXPECT_EQ(doc.pathName, temp.path() / "Book.qfk");
    EXPECT_EQ(doc.title, u"Book.qfk");
    EXPECT_TRUE(doc.IsModified());
    EXPECT_EQ(doc.UndoSteps().size(), 1u);
    EXPECT_EQ(doc.lastAutosaveTick, 1u);
    EXPECT_TRUE(std::filesystem::exists(autosave));
  }
}

TEST(ImportCommandsTest, QuickImportAsksAboutPicturesItCanLoad) {
  TempFolder temp;
  temp.Write("pics/a.png", PngBytes());
  const auto md = temp.Write("book/text.md", "Before\n\n![pic](../pics/a.png)\n\n![web](https://x/y.png)\n\nAfter\n");
  const auto web = temp.Write("book/web.md", "Before\n\n![web](https://x/y.png)\n\nAfter\n");
  int asked = 0;
  auto answer = [&](PictureAnswer a) {
    return [&asked, a] {
      ++asked;
      return a;
    };
  };
  CBrindlecastDoc doc;
  KeepShortBlocks(doc);
  // A web address is no reason to ask.
  document::QuickImportFiles(doc, {web}, answer(PictureAnswer::kYes));
  EXPECT_EQ(asked, 0);
  EXPECT_EQ(LiveTexts(doc), (std::vector<std::string>{"Before", "![web](https://x/y.png)", "After"}));

  document::QuickImportFiles(doc, {md}, answer(PictureAnswer::kCancel));
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(LiveTexts(doc), (std::vector<std::string>{"Before", "![web](https://x/y.png)", "After"}));  // unchanged
  const auto yes = document::QuickImportFiles(doc, {md}, answer(PictureAnswer::kYes));
  EXPECT_EQ(LiveTexts(doc), (std::vector<std::string>{"Before", "[picture]", "![web](https://x/y.png)", "After"}));
  ASSERT_EQ(yes.messages.size(), 1u);
  EXPECT_EQ(yes.messages[0].text,
            u"1 image reference(s) could not be loaded.\nTheir markdown lines were kept as text blocks.\n1 not "
            u"found: https://x/y.png (not a file: an import reads pictures from files only).");
  EXPECT_EQ(doc.pictures.size(), 1u);
  document::QuickImportFiles(doc, {md}, answer(PictureAnswer::kNo));
  EXPECT_EQ(LiveTexts(doc),
            (std::vector<std::string>{"Before", "![pic](../pics/a.png)", "![web](https://x/y.png)", "After"}));
  // The new book holds no picture of the one it replaced.
  EXPECT_TRUE(doc.pictures.empty());
}

// The same book three ways: a Markdown file with its pictures beside it, a
// DOCX and an EPUB, each naming `pictures` (name and bytes) in order between
// two paragraphs.
struct ThreeWays {
  std::filesystem::path markdown, docx, epub;
};
// `claimed`: a size by picture name past its bytes, which the Markdown
// folder's file takes (sparse) and the packages' directories record.
ThreeWays WriteBookThreeWays(const TempFolder& temp, const std::vector<std::pair<std::string, std::string>>& pictures,
                             const std::map<std::string, uint64_t>& claimed = {}) {
  using formats::testing::ZipFixtureEntry;
  std::string markdown = "Before\n\n", body = "<w:p><w:r><w:t>Before</w:t></w:r></w:p>", rels, chapter = "<p>Before</p>";
  std::vector<ZipFixtureEntry> docx, epub;
  for (size_t i = 0; i < pictures.size(); ++i) {
    const auto& [name, bytes] = pictures[i];
    const auto claim = claimed.find(name);
    const uint64_t size = claim == claimed.end() ? 0 : claim->second;
    const auto file = temp.Write("md/" + name, bytes);
    if (size != 0) std::filesystem::resize_file(file, size);
    markdown += "![](" + name + ")\n\n";
    const std::string id = "r" + std::to_string(i);
    body += "<w:p><w:r><w:drawing><a:blip r:embed=\"" + id + "\"/></w:drawing></w:r></w:p>";
    rels += "<Relationship Id=\"" + id + "\" Target=\"media/" + name + "\"/>";
    docx.push_back({"word/media/" + name, bytes, false, false, size});
    chapter += "<img src=\"" + name + "\"/>";
    epub.push_back({name, bytes, false, false, size});
  }
  markdown += "After\n";
  docx.push_back({"word/document.xml", "<w:document><w:body>" + body +
                                           "<w:p><w:r><w:t>After</w:t></w:r></w:p></w:body></w:document>"});
  docx.push_back({"word/_rels/document.xml.rels", "<Relationships>" + rels + "</Relationships>"});
  ThreeWays book{temp.Write("md/book.md", markdown), temp.path() / "book.docx", temp.path() / "book.epub"};
  EXPECT_TRUE(formats::testing::WriteZip(book.docx, docx));
  EXPECT_TRUE(WriteOneChapterEpub(book.epub, chapter + "<p>After</p>", epub));
  return book;
}

const struct {
  const char* name;
  std::function<document::ImportOutcome(CBrindlecastDoc&, const ThreeWays&, const document::ImportProgress&)> run;
} kThreeImports[] = {
    {"Markdown", [](auto& doc, const auto& book, const auto& progress) {
       return document::ImportMarkdownFilesWithImages(doc, {book.markdown}, progress);
     }},
    {"DOCX", [](auto& doc, const auto& book, const auto& progress) {
       return document::ImportDocxFiles(doc, {book.docx}, progress);
     }},
    {"EPUB", [](auto& doc, const auto& book, const auto& progress) {
       return document::ImportEpubFiles(doc, {book.epub}, progress);
     }},
};

std::string Photograph(uint32_t seed) {
  testsupport::PhotographShape shape;
  shape.width = 120;
  shape.height = 90;
  shape.seed = seed;
  const auto jpeg = testsupport::PhotographJpeg(shape);
  return std::string(jpeg.begin(), jpeg.end());
}

// A book of 25 distinct photographs comes in whole through each import,
// every picture a picture block with its thumbnail; and nothing counts the
// pictures of a book: 501 of them come in as well as 25.
TEST(ImportCommandsTest, ABookOfPhotographsComesInWholeThroughEveryImport) {
  TempFolder temp;
  std::vector<std::pair<std::string, std::string>> photographs;
  for (uint32_t i = 0; i < 25; ++i) photographs.emplace_back("photo" + std::to_string(i) + ".jpg", Photograph(i + 1));
  const ThreeWays book = WriteBookThreeWays(temp, photographs);
  std::vector<std::string> expected = {"Before"};
  expected.insert(expected.end(), 25, "[picture]");
  expected.push_back("After");
  for (const auto& import : kThreeImports) {
    SCOPED_TRACE(import.name);
    CBrindlecastDoc doc;
    KeepShortBlocks(doc);
    const auto outcome = import.run(doc, book, {});
    EXPECT_TRUE(outcome.changed);
    EXPECT_TRUE(outcome.messages.empty()) << (outcome.messages.empty() ? "" : platform::Utf16ToUtf8(outcome.messages[0].text));
    EXPECT_EQ(LiveTexts(doc), expected);
    EXPECT_EQ(doc.pictures.size(), 25u);
    for (const auto& block : doc.book.blocks) {
      if (!block.IsPicture()) continue;
      EXPECT_EQ(platform::SniffImageFormat(doc.pictures.at(block.picture.pictureId).bytes), platform::ImageFormat::Png);
      EXPECT_EQ(block.picture.thumbnailWidth, 120);
    }
  }

  std::string markdown;
  for (int i = 0; i < 501; ++i) {
    const auto png = platform::EncodePng({2, 1, {uint8_t(i), uint8_t(i >> 8), 7, 255, 1, 2, 3, 255}}).bytes;
    temp.Write("many/p" + std::to_string(i) + ".png", std::string(png.begin(), png.end()));
    markdown += "![](p" + std::to_string(i) + ".png)\n\n";
  }
  CBrindlecastDoc many;
  EXPECT_TRUE(document::ImportMarkdownFilesWithImages(many, {temp.Write("many/book.md", markdown)}).messages.empty());
  EXPECT_EQ(many.pictures.size(), 501u);
}

// Cancel, told while the pictures come in, leaves the open book as it was
// and says nothing, whatever the import.
TEST(ImportCommandsTest, CancelLeavesTheBookAsItWas) {
  TempFolder temp;
  std::vector<std::pair<std::string, std::string>> photographs;
  for (uint32_t i = 0; i < 12; ++i) photographs.emplace_back("photo" + std::to_string(i) + ".jpg", Photograph(i + 1));
  const ThreeWays book = WriteBookThreeWays(temp, photographs);
  for (const auto& import : kThreeImports) {
    SCOPED_TRACE(import.name);
    CBrindlecastDoc doc;
    KeepShortBlocks(doc);
    doc.book.blocks.push_back(doc.NewTextBlock(u"Old", {}));
    std::vector<int> totals;
    const auto outcome = import.run(doc, book, [&totals](int done, int total) {
      EXPECT_LE(done, total);
      totals.push_back(total);
      return false;
    });
    EXPECT_FALSE(outcome.changed);
    EXPECT_TRUE(outcome.messages.empty());
    EXPECT_EQ(totals, std::vector<int>{12});
    EXPECT_EQ(LiveTexts(doc), std::vector<std::string>{"Old"});
    EXPECT_TRUE(doc.pictures.empty());
  }
}

// Hostile pictures in a Markdown file, a DOCX and an EPUB: each is refused
// for its true reason, which the notice gives, and the pictures around them
// still come in, a PNG with its notes byte for byte.
TEST(ImportCommandsTest, HostilePicturesAreRefusedForTheirTrueReason) {
  const auto text = [](const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); };
  const auto png = platform::EncodePng({3, 2, std::vector<uint8_t>(24, 90)}).bytes;
  const std::string noted = text(testsupport::PngWithChunk(png, "iTXt", testsupport::EditorNotes(9 << 20)));
  const std::vector<std::pair<std::string, std::string>> pictures = {
      {"empty.gif", text(testsupport::GifWithoutPixels(10'000, 10'000))},
      {"first.gif", text(testsupport::GifOfCodesThatMeanNothing(1000, 1000, 1024))},
      {"partway.gif", text(testsupport::GifFailingPartway(1000, 1000, 0.9))},
      {"nested.svg", testsupport::SvgOfNestedReferences(7, 10)},
      {"crossing.svg", testsupport::SvgOfCrossingPath(20'000, 4000)},
      {"text.png", text(testsupport::PngWithChunk(png, "tEXt", std::string(20 << 20, 't')))},
      {"noted.png", noted},
      {"art.emf", std::string(64, '\1')},
      {"photo.jpg", Photograph(7)},
  };
  TempFolder temp;
  const ThreeWays book = WriteBookThreeWays(temp, pictures);
  for (const auto& import : kThreeImports) {
    SCOPED_TRACE(import.name);
    CBrindlecastDoc doc;
    KeepShortBlocks(doc);
    const auto outcome = import.run(doc, book, {});
    ASSERT_TRUE(outcome.changed);
    ASSERT_EQ(doc.pictures.size(), 2u);  // the picture with an editor's notes, and the photograph
    EXPECT_TRUE(std::any_of(doc.pictures.begin(), doc.pictures.end(), [&](const auto& picture) {
      return std::string(picture.second.bytes.begin(), picture.second.bytes.end()) == noted;
    }));
    ASSERT_EQ(outcome.messages.size(), 1u);
    const std::string notice = platform::Utf16ToUtf8(outcome.messages[0].text);
    EXPECT_EQ(outcome.messages[0].icon, ImportIcon::kWarning);
    // Each name has its reason in the codec's words, unless the one before
    // had the same; an SVG picture's time grows with its document; notes
    // past their cap make a picture too large, not damaged.
    for (const char* told : {"\n3 damaged: ", "empty.gif (damaged GIF data: 1 bytes of data cannot hold a 10000 x 10000 "
                             "frame), ", "first.gif (damaged GIF data: Image is defective, decoding aborted), ",
                             "partway.gif.\n",
                             "\n1 too large: ", "text.png (more than 16 MiB of chunks besides the pixel data, up to "
                             "the tEXt chunk at byte 33).\n",
                             "\n1 in a format the program does not read (such as EMF or WMF): ", "art.emf.\n",
                             "\n2 SVG pictures that took too long to draw: ",
                             "nested.svg (the SVG picture took more than 1.0 s of processor time to draw), ",
                             "crossing.svg (the SVG picture took more than 1.2 s of processor time to draw)."}) {
      EXPECT_NE(notice.find(told), std::string::npos) << told << "\n" << notice;
    }
    if (std::string(import.name) == "Markdown") {
      // The lines of the pictures that did not come in stay in the text.
      EXPECT_TRUE(notice.starts_with(
          "7 image reference(s) could not be loaded.\nTheir markdown lines were kept as text blocks.\n"));
      EXPECT_NE(LiveTexts(doc)[2], "[picture]");
    } else {
      EXPECT_TRUE(notice.starts_with("7 embedded image(s) could not be loaded and were left out.\n")) << notice;
      EXPECT_EQ(LiveTexts(doc), (std::vector<std::string>{"Before", "[picture]", "[picture]", "After"}));
    }
  }
}

// A damaged SVG picture (cut short, with tags that do not match, with an
// entity it never defines) is damaged, whichever import brings it, and its
// notice gives the parser's words on their own line.
TEST(ImportCommandsTest, DamagedSvgPicturesAreDamagedThroughEveryImport) {
  TempFolder temp;
  const ThreeWays book = WriteBookThreeWays(temp, testsupport::DamagedSvgs());
  for (const auto& import : kThreeImports) {
    SCOPED_TRACE(import.name);
    CBrindlecastDoc doc;
    const auto outcome = import.run(doc, book, {});
    ASSERT_EQ(outcome.messages.size(), 1u);
    const std::u16string& notice = outcome.messages[0].text;
    const size_t told = notice.find(u"\n3 damaged: ");
    ASSERT_NE(told, std::u16string::npos) << platform::Utf16ToUtf8(notice);
    EXPECT_NE(notice.find(u"cut-short.svg (damaged SVG data: ", told), std::u16string::npos);
    // The list of them is the notice's last line.
    EXPECT_EQ(notice.find(u'\n', told + 1), std::u16string::npos) << platform::Utf16ToUtf8(notice);
    for (const char16_t* name : {u"mismatched.svg (damaged SVG data: ", u"entity.svg (damaged SVG data: "})
      EXPECT_NE(notice.find(name, told), std::u16string::npos) << platform::Utf16ToUtf8(notice);
    EXPECT_TRUE(notice.ends_with(u").")) << platform::Utf16ToUtf8(notice);
  }
}

// Pictures come in from wherever the Markdown file names them: beside it,
// in a folder beside its own, and by absolute path. A PNG named as one
// comes in byte for byte, its colour profile, EXIF and text with it,
// through every import.
TEST(ImportCommandsTest, PicturesComeInFromWhereverTheyAreAndPngsAsTheyAre) {
  TempFolder temp;
  const auto png = platform::EncodePng({3, 2, std::vector<uint8_t>(24, 90)}).bytes;
  std::vector<uint8_t> wide = testsupport::PngWithChunk(png, "iCCP", std::string("P3\0\0x", 5));
  wide = testsupport::PngWithChunk(wide, "eXIf", "MM\0*exif");
  wide = testsupport::PngWithChunk(wide, "tEXt", std::string("Author\0Ann", 10));
  const std::string wideText(wide.begin(), wide.end());
  const ThreeWays book = WriteBookThreeWays(temp, {{"wide.png", wideText}});
  for (const auto& import : kThreeImports) {
    SCOPED_TRACE(import.name);
    CBrindlecastDoc doc;
    EXPECT_TRUE(import.run(doc, book, {}).messages.empty());
    ASSERT_EQ(doc.pictures.size(), 1u);
    EXPECT_EQ(doc.pictures.begin()->second.bytes, wide);
  }
  temp.Write("images/up.jpg", Photograph(3));
  temp.Write("far/away.jpg", Photograph(4));
  const auto md = temp.Write("book/text/book.md", "![](../../images/up.jpg)\n\n![](" + (temp.path() / "far/away.jpg").string() +
                                                      ")\n\n![](../../md/wide.png)\n");
  CBrindlecastDoc doc;
  EXPECT_TRUE(document::ImportMarkdownFilesWithImages(doc, {md}).messages.empty());
  EXPECT_EQ(LiveTexts(doc), (std::vector<std::string>{"[picture]", "[picture]", "[picture]"}));
  EXPECT_EQ(doc.pictures.size(), 3u);
}

// An import whose pictures the system's free memory could not hold is
// refused before any is read whole, and says so; one that fits comes in.
// What counts is what the book will hold: a photograph is held as a PNG of
// its decoded rows, far more than its JPEG.
TEST(ImportCommandsTest, PicturesBeyondFreeMemoryAreRefusedBeforeTheyAreRead) {
  struct FreeMemory {
    explicit FreeMemory(uint64_t bytes) { platform::SetAvailableMemorySource([bytes] { return bytes; }); }
    ~FreeMemory() { platform::SetAvailableMemorySource({}); }
  };
  TempFolder temp;
  const std::string photo = Photograph(5);
  constexpr uint64_t kHeld = 120 * 90 * 3;  // its rows as the PNG holds them at most
  ASSERT_LT(photo.size() * 4, kHeld);
  const ThreeWays book = WriteBookThreeWays(temp, {{"photo.jpg", photo}});
  for (const auto& import : kThreeImports) {
    SCOPED_TRACE(import.name);
    CBrindlecastDoc doc;
    KeepShortBlocks(doc);
    doc.book.blocks.push_back(doc.NewTextBlock(u"Old", {}));
    {
      const FreeMemory little(kHeld - 1);
      int reports = 0;
      const auto refused = import.run(doc, book, [&reports](int, int) { return ++reports > 0; });
      EXPECT_FALSE(refused.changed);
      EXPECT_EQ(reports, 0);  // nothing read
      ASSERT_EQ(refused.messages.size(), 1u);
      EXPECT_EQ(refused.messages[0].icon, ImportIcon::kError);
      // Both figures with the digits that tell them apart.
      EXPECT_EQ(platform::Utf16ToUtf8(refused.messages[0].text),
                "The pictures of this import take 0.000030174 GiB, more than the 0.000030173 GiB of memory the system "
                "has free, so they could not all be held in memory.\nNothing was imported.");
      EXPECT_EQ(LiveTexts(doc), std::vector<std::string>{"Old"});
    }
    const FreeMemory enough(kHeld);
    EXPECT_TRUE(import.run(doc, book, {}).changed);
    EXPECT_EQ(doc.pictures.size(), 1u);
  }
}

// A picture past the limits of one picture is refused alone as too large,
// whatever it claims to hold, and the rest of the book comes in beside it:
// a Markdown file naming a 40 GiB file (sparse), and packages whose
// directories claim 4 GiB for a picture, however little memory is free.
TEST(ImportCommandsTest, APicturePastTheLimitsOfOneIsRefusedAloneWhateverItClaims) {
  TempFolder temp;
  const std::string photo = Photograph(6);
  const ThreeWays book =
      WriteBookThreeWays(temp, {{"photo.jpg", photo}, {"huge.png", PngBytes()}}, {{"huge.png", uint64_t{40} << 30}});
  platform::SetAvailableMemorySource([] { return uint64_t{1} << 30; });
  for (const auto& import : kThreeImports) {
    SCOPED_TRACE(import.name);
    CBrindlecastDoc doc;
    KeepShortBlocks(doc);
    const auto outcome = import.run(doc, book, {});
    EXPECT_TRUE(outcome.changed);
    EXPECT_EQ(doc.pictures.size(), 1u);
    ASSERT_EQ(outcome.messages.size(), 1u);
    const std::string notice = platform::Utf16ToUtf8(outcome.messages[0].text);
    EXPECT_EQ(outcome.messages[0].icon, ImportIcon::kWarning);
    // A DOCX names the picture by its part's path.
    EXPECT_NE(notice.find("\n1 too large: "), std::string::npos) << notice;
    EXPECT_TRUE(notice.ends_with("huge.png (larger than the 512 MiB a picture may be).")) << notice;
  }
  platform::SetAvailableMemorySource({});
}

// The pictures of one import may carry 256 MiB besides their pixels: of
// seventeen PNGs of one pixel that each carry a private chunk of 16,000,000
// bytes (sparse files), sixteen come in byte for byte and the last is
// refused as too large, named with its reason.
TEST(ImportCommandsTest, ThePicturesOfAnImportCarryNoMoreThan256MiBBesideTheirPixels) {
  TempFolder temp;
  std::string markdown;
  for (int i = 0; i < 17; ++i) {
    testsupport::WritePngWithChunk(temp.path() / ("p" + std::to_string(i) + ".png"), "prIv", 16'000'000);
    markdown += "![](p" + std::to_string(i) + ".png)\n\n";
  }
  CBrindlecastDoc doc;
  const auto outcome = document::ImportMarkdownFilesWithImages(doc, {temp.Write("book.md", markdown)});
  EXPECT_EQ(doc.pictures.size(), 16u);
  for (const auto& [id, picture] : doc.pictures)
    EXPECT_EQ(picture.bytes.size(), std::filesystem::file_size(temp.path() / "p0.png"));
  ASSERT_EQ(outcome.messages.size(), 1u);
  EXPECT_EQ(outcome.messages[0].text,
            u"1 image reference(s) could not be loaded.\nTheir markdown lines were kept as text blocks.\n"
            u"1 too large: p16.png (its 15.2 MiB besides the pixel data pass the 256 MiB that the pictures of one "
            u"import may carry in all).");
}

// A picture's thumbnail comes from the copy its own decode averages, sized
// as the whole picture's, and looks as the one made from the whole
// picture does.
TEST(ImportCommandsTest, ThePicturesThumbnailComesFromItsOwnDecode) {
  testsupport::PhotographShape shape;
  shape.width = 3000;
  shape.height = 2000;
  const auto jpeg = testsupport::PhotographJpeg(shape);
  CBrindlecastDoc doc;
  const formats::GatedPicture gated =
      formats::GatePicture(formats::PictureSource::Bytes(jpeg), document::PictureGateOptionsFor(doc));
  ASSERT_TRUE(gated.picture);
  EXPECT_EQ(gated.picture->thumbnailWidth, 384);
  EXPECT_EQ(gated.picture->thumbnailHeight, 256);
  BlockPicture whole;
  RebuildPictureThumbnail(whole, ThumbnailSource{std::make_shared<const platform::RasterImage>(
                                                     platform::DecodeImage(jpeg).image)});
  ASSERT_EQ(whole.thumbnailWidth, 384);
  const auto made = platform::DecodeImage(gated.picture->thumbnail).image;
  const auto expected = platform::DecodeImage(whole.thumbnail).image;
  ASSERT_EQ(made.pixels.size(), expected.pixels.size());
  uint64_t difference = 0;
  for (size_t i = 0; i < made.pixels.size(); ++i) difference += std::abs(made.pixels[i] - expected.pixels[i]);
  EXPECT_LT(double(difference) / made.pixels.size(), 1.0);
}

// A picture a converted file names but does not hold is missing from it;
// one whose entry the package reader refuses could not be read, and says
// why; only an unknown format is unsupported.
TEST(ImportCommandsTest, EmbeddedPictureFailuresAreToldApartByReason) {
  const auto text = [](const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); };
  TempFolder temp;
  const std::string png = PngBytes();
  // A picture whose 15 MiB of zeros in a text chunk expand more than 1,000
  // times in the package: only a zip bomb does.
  const auto epub = temp.path() / "bomb.epub";
  ASSERT_TRUE(WriteOneChapterEpub(epub, "<p>One</p><img src=\"gone.png\"/><img src=\"bomb.png\"/><img "
                                        "src=\"art.emf\"/><img src=\"ok.png\"/><p>Two</p>",
                                  {{"bomb.png", text(testsupport::PngWithChunk(
                                                        std::vector<uint8_t>(png.begin(), png.end()), "tEXt",
                                                        std::string(15 << 20, '\0')))},
                                   {"art.emf", std::string(40, '\1')},
                                   {"ok.png", png}}));
  CBrindlecastDoc doc;
  KeepShortBlocks(doc);
  const auto outcome = document::ImportEpubFiles(doc, {epub});
  EXPECT_EQ(LiveTexts(doc), (std::vector<std::string>{"One", "[picture]", "Two"}));
  ASSERT_EQ(outcome.messages.size(), 1u);
  EXPECT_EQ(outcome.messages[0].text,
            u"3 embedded image(s) could not be loaded and were left out.\n"
            u"1 missing from the file: gone.png.\n"
            u"1 could not be read: bomb.png (its entry expands more than 1000 times, as only a zip bomb does).\n"
            u"1 in a format the program does not read (such as EMF or WMF): art.emf.");
}

TEST(ImportCommandsTest, AppendIsOneUndoStepAndReplacesAnEmptyPlaceholder) {
  TempFolder temp;
  CBrindlecastDoc doc;
  KeepShortBlocks(doc);
  doc.book.blocks.push_back(doc.NewTextBlock({}, {}));
  const auto outcome = document::ImportAndAppendFiles(doc, {temp.Write("a.txt", "First\n\nSecond")});
  ASSERT_TRUE(outcome.changed);
  EXPECT_EQ(LiveTexts(doc), (std::vector<std::string>{"First", "Second"}));
  EXPECT_EQ(doc.book.selectedBlockId, doc.book.blocks[0].id);
  ASSERT_EQ(doc.UndoSteps().size(), 1u);
  document::ImportAndAppendFiles(doc, {temp.Write("b.txt", "Third")});
  EXPECT_EQ(LiveTexts(doc), (std::vector<std::string>{"First", "Second", "Third"}));
  ASSERT_TRUE(doc.Undo());
  EXPECT_EQ(LiveTexts(doc), (std::vector<std::string>{"First", "Second"}));
  ASSERT_TRUE(doc.Undo());
  EXPECT_EQ(LiveTexts(doc), (std::vector<std::string>{""}));

  CBrindlecastDoc noted;
  KeepShortBlocks(noted);
  noted.book.blocks.push_back(noted.NewTextBlock({}, u"a note"));
  document::ImportAndAppendFiles(noted, {temp.Write("c.txt", "New")});
  EXPECT_EQ(LiveTexts(noted), (std::vector<std::string>{"", "New"}));
  // Blank lines alone and an empty file append nothing, and say so.
  for (const auto& nothing : {temp.Write("blank.txt", "\n  \n\t\n"), temp.Write("empty.txt", "")}) {
    const auto outcome = document::ImportAndAppendFiles(noted, {nothing});
    EXPECT_FALSE(outcome.changed);
    ASSERT_EQ(outcome.messages.size(), 1u);
    EXPECT_EQ(outcome.messages[0].text, u"The text file did not contain any non-empty blocks to append.");
    EXPECT_EQ(outcome.messages[0].icon, document::ImportIcon::kInformation);
  }
  EXPECT_EQ(LiveTexts(noted), (std::vector<std::string>{"", "New"}));
}

TEST(ImportCommandsTest, TitlePagesPageBreaksAndNumbering) {
  CBrindlecastDoc doc;
  KeepShortBlocks(doc);
  const auto split = [&doc](std::u16string_view markdown) {
    document::ImportedBook book = document::NewImportedBook(doc, markdown);
    std::vector<document::PictureLineFailure> failures;
    document::SplitImportedMarkdown(book, markdown, nullptr, failures);
    document::ReplaceWithImportedBook(doc, std::move(book));
  };
  split(u"Intro\n  <!-- quillfern-title-page -->  \nThe Book\nBy Someone\n---\nnot <!-- quillfern-title-page --> here\n");
  EXPECT_EQ(LiveTexts(doc), (std::vector<std::string>{"Intro", "The Book\nBy Someone", "not <!-- quillfern-title-page --> here"}));
  EXPECT_EQ(doc.book.blocks[1].structure, kStructureTitlePage);
  split(u"<!-- quillfern-title-page -->\nA\n\n# Chapter One\n");
  EXPECT_EQ(LiveTexts(doc), (std::vector<std::string>{"A\n\n# Chapter One"}));  // no closing line: all title page

  const std::u16string book =
      u"<!-- quillfern-title-page -->\nT\n---\n\n<!-- quillfern-page-break -->\n---\n\n# Chapter One\n\nText one.\n\n"
      u"<!-- quillfern-page-break -->\n---\n\n# Chapter Two\n\nText two.\n";
  CBrindlecastDoc fresh;
  KeepShortBlocks(fresh);
  const auto status = document::ImportConvertedMarkdown(fresh, {docsupport::MarkdownOnly(book)}).status;
  EXPECT_EQ(status, u"Chapter numbering: Chapter One, as the imported chapters were numbered.");
  EXPECT_EQ(fresh.book.printStyle.numbering, 3);
  EXPECT_EQ(fresh.book.epubStyle.numbering, 3);
  // Chapters start a new page by default, so neither break is needed.
  const std::string stripped = platform::Utf16ToUtf8(model::StripChapterNumberLabel(u"# Chapter One"));
  EXPECT_EQ(LiveTexts(fresh), (std::vector<std::string>{"T", stripped, "Text one.", stripped, "Text two."}));
  EXPECT_EQ(fresh.book.blocks[1].structure, kStructureChapter);
  // A second import into that book strips the numbers again and says nothing of them.
  EXPECT_EQ(document::ImportConvertedMarkdown(fresh, {docsupport::MarkdownOnly(book)}).status, u"");

  CBrindlecastDoc samePage;
  KeepShortBlocks(samePage);
  samePage.book.pageLayout.chapterStart = kChapterSamePage;
  document::ImportConvertedMarkdown(samePage, {docsupport::MarkdownOnly(book)});
  EXPECT_EQ(LiveTexts(samePage).size(), 6u);  // the break before chapter two stays
}

TEST(ImportCommandsTest, ConvertedFilesFailAsAWhole) {
  TempFolder temp;
  CBrindlecastDoc doc;
  KeepShortBlocks(doc);
  doc.book.blocks.push_back(doc.NewTextBlock(u"Keep", {}));
  const auto broken = temp.Write("broken.docx", "not a zip");
  const auto outcome = document::ImportDocxFiles(
      doc, {kData + "/pride-and-prejudice.pandoc.docx", broken, kData + "/pride-and-prejudice.libreoffice.docx"});
  EXPECT_FALSE(outcome.changed);
  ASSERT_EQ(outcome.messages.size(), 1u);
  EXPECT_EQ(outcome.messages[0].icon, ImportIcon::kError);
  EXPECT_EQ(outcome.messages[0].text, u"Could not import the DOCX file:\n" + platform::Utf8ToUtf16(broken.string()) +
                                          u"\n\nUnable to open DOCX archive: " + platform::Utf8ToUtf16(broken.string()));
  EXPECT_EQ(LiveTexts(doc), (std::vector<std::string>{"Keep"}));
}

// Pictures of converted files become picture blocks in reading order: DOCX
// media of the same name in two folders stay two pictures, an EPUB picture
// whose name has a blank loads, and a missing part is counted, not fatal.
TEST(ImportCommandsTest, ConvertedPicturesBecomePictureBlocks) {
  TempFolder temp;
  using formats::testing::WriteZip;
  const std::string png = PngBytes();
  auto para = [](const std::string& text) { return "<w:p><w:r><w:t>" + text + "</w:t></w:r></w:p>"; };
  auto picture = [](const std::string& id) {
    return "<w:p><w:r><w:drawing><a:blip r:embed=\"" + id + "\"/></w:drawing></w:r></w:p>";
  };
  const auto docx = temp.path() / "pictures.docx";
  ASSERT_TRUE(WriteZip(docx, {{"word/document.xml", "<w:document><w:body>" + para("Before") + picture("a") + picture("b") +
                                                        picture("c") + para("After") + "</w:body></w:document>"},
                              {"word/_rels/document.xml.rels",
                               "<Relationships><Relationship Id=\"a\" Target=\"media/image1.png\"/><Relationship "
                               "Id=\"b\" Target=\"../extra/image1.png\"/><Relationship Id=\"c\" "
                               "Target=\"media/gone.png\"/></Relationships>"},
                              {"word/media/image1.png", png},
                              {"extra/image1.png", png}}));
  CBrindlecastDoc doc;
  KeepShortBlocks(doc);
  const auto outcome = document::ImportDocxFiles(doc, {docx});
  // The picture that cannot be read is left out and named, not kept as markup.
  EXPECT_EQ(LiveTexts(doc), (std::vector<std::string>{"Before", "[picture]", "[picture]", "After"}));
  EXPECT_EQ(doc.pictures.size(), 2u);
  ASSERT_EQ(outcome.messages.size(), 1u);
  EXPECT_EQ(outcome.messages[0].icon, ImportIcon::kWarning);
  EXPECT_EQ(outcome.messages[0].text, u"1 embedded image(s) could not be loaded and were left out.\n"
                                      u"1 missing from the file: word/media/gone.png.");

  const auto epub = temp.path() / "pictures.epub";
  ASSERT_TRUE(WriteOneChapterEpub(epub, "<p>Text</p><img src=\"img/my pic (1).png\"/>", {{"img/my pic (1).png", png}}));
  CBrindlecastDoc book;
  KeepShortBlocks(book);
  EXPECT_TRUE(document::ImportEpubFiles(book, {epub}).messages.empty());
  EXPECT_EQ(LiveTexts(book), (std::vector<std::string>{"Text", "[picture]"}));
}

}  // namespace
