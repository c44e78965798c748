// Plain-text and Markdown exports against expected files, the pictures
// folder, the quote pass and the failure paths.
#include "formats/TextExport.h"

#include <signal.h>
#include <sys/resource.h>

#include "ExportTestSupport.h"
#include "formats/MarkdownBlockImporter.h"
#include "text/ExportText.h"

namespace formats {
namespace {

using exporttest::PictureBlock;
using exporttest::ReadFile;
using exporttest::TempFolder;
using exporttest::TextBlock;

// Every block kind and structure the exports treat differently.
BookData SampleBook() {
  BookData book;
  book.blocks.push_back(TextBlock(1, u"THE SALT ROAD\n<!-- foot -->\nA Novel  ", kStructureTitlePage));
  book.blocks.push_back(TextBlock(2, u"## Chapter One: The Storm\nIn which it rains\n\n", kStructureChapter));
  book.blocks.push_back(TextBlock(3, u"  The rain came \u201Cdown\u201D hard.\nIt didn\u2019t stop. "));
  book.blocks.push_back(TextBlock(4, u"A summary nobody reads.", kStructureBody, kStyleParagraph, kBlockSummary));
  book.blocks.push_back(PictureBlock(5, 7));
  book.blocks.push_back(TextBlock(6, u"", kStructureSceneBreak));
  book.blocks.push_back(TextBlock(7, u"Morning came.", kStructurePageBreak));
  book.blocks.push_back(TextBlock(8, u"A Heading", kStructureBody, kStyleSubtitle));
  book.blocks.push_back(TextBlock(9, u" \u00A0 "));
  book.blocks.push_back(TextBlock(10, u"* * *", kStructureSceneBreak));
  book.blocks.push_back(TextBlock(11, u"#", kStructureChapter));
  book.blocks.push_back(TextBlock(12, u"#Hashtag life\n  second *line* here ", kStructureChapter));
  book.blocks.push_back(TextBlock(13, u"The end."));
  return book;
}

TEST(TextExportTest, PlainTextInThreeSpacingsMatchesTheExpectedFiles) {
  const auto book = SampleBook();
  exporttest::ExpectGolden(PlainTextExportBytes(book, PlainTextSpacing::kDefault), "export/book.txt");
  exporttest::ExpectGolden(PlainTextExportBytes(book, PlainTextSpacing::kCompact), "export/book-compact.txt");
  exporttest::ExpectGolden(PlainTextExportBytes(book, PlainTextSpacing::kDoubleSpaced), "export/book-double.txt");
}

TEST(TextExportTest, PlainTextSpacingAndEmptyBlocks) {
  BookData book;
  book.blocks.push_back(TextBlock(1, u"one\ntwo"));
  book.blocks.push_back(TextBlock(2, u"three"));
  EXPECT_EQ(PlainTextExportBytes(book, PlainTextSpacing::kDefault), "\xEF\xBB\xBFone\ntwo\n\nthree");
  EXPECT_EQ(PlainTextExportBytes(book, PlainTextSpacing::kCompact), "\xEF\xBB\xBFone\ntwo\nthree");
  EXPECT_EQ(PlainTextExportBytes(book, PlainTextSpacing::kDoubleSpaced), "\xEF\xBB\xBFone\n\ntwo\n\nthree");
  BookData gaps;
  gaps.blocks.push_back(TextBlock(1, u""));
  gaps.blocks.push_back(TextBlock(2, u"a"));
  gaps.blocks.push_back(TextBlock(3, u""));
  gaps.blocks.push_back(TextBlock(4, u"b"));
  EXPECT_EQ(PlainTextExportBytes(gaps, PlainTextSpacing::kDefault), "\xEF\xBB\xBF" "a\n\n\n\nb");
  BookData pictures;
  pictures.blocks.push_back(PictureBlock(1, 1));
  EXPECT_EQ(PlainTextExportBytes(pictures, PlainTextSpacing::kDefault), "\xEF\xBB\xBF");
  EXPECT_EQ(EncodeUtf8WithBom(std::u16string(1, u'\xD800')), "\xEF\xBB\xBF\xEF\xBF\xBD");
}

// The plain text prints each heading as the book does: without heading
// marks, a numbered chapter's with its number in the book's style unless its
// title carries a number already; a chapter without a number as written.
TEST(TextExportTest, PlainTextHeadingsAsTheBookPrintsThem) {
  BookData book;
  book.blocks.push_back(TextBlock(1, u"# The Tide Tables\nBy A. Writer", kStructureTitlePage));
  book.blocks.push_back(TextBlock(2, u"## Part I: The Sea", kStructureChapter));
  book.blocks.back().numbered = false;
  book.blocks.push_back(TextBlock(3, u"", kStructureChapter));
  book.blocks.push_back(TextBlock(4, u"## The Storm\nIn which it rains", kStructureChapter));
  book.blocks.push_back(TextBlock(5, u"### A heading\n```\n# code\n```"));
  book.blocks.push_back(TextBlock(6, u"IV. Home", kStructureChapter));
  const std::pair<uint8_t, std::string> cases[] = {
      {0, "Part I: The Sea\n\n\n\nThe Storm\nIn which it rains"},
      {2, "Part I: The Sea\n\nChapter 1\n\nChapter 2: The Storm\nIn which it rains"},
      {3, "Part I: The Sea\n\nChapter One\n\nChapter Two: The Storm\nIn which it rains"},
      {4, "Part I: The Sea\n\nI\n\nII. The Storm\nIn which it rains"},
      {1, "Part I: The Sea\n\n1\n\n2. The Storm\nIn which it rains"},
  };
  for (const auto& [numbering, chapters] : cases) {
    book.printStyle.numbering = numbering;
    EXPECT_EQ(BuildPlainText(book, u"\n\n"),
              u"The Tide Tables\nBy A. Writer\n\n" + text::WidenUtf8(chapters) + u"\n\nA heading\n```\n# code\n```\n\nIV. Home")
        << int(numbering);
  }
}

TEST(TextExportTest, MarkdownMatchesTheExpectedFile) {
  const auto book = SampleBook();
  ImageLinkMap links{{5, u"book_images/image-001.png"}};
  exporttest::ExpectGolden(text::NarrowUtf8(DocumentToMarkdown(book, &links)), "export/book.md");
  const auto withoutPictures = DocumentToMarkdown(book, nullptr);
  EXPECT_EQ(withoutPictures.find(u"!["), std::u16string::npos);
}

// A block of several lines reads back from the Markdown as that one block,
// whatever its lines hold: short lines without a stop, long lines, a hard
// line break of its own, lines that would open a heading, a list, a quote,
// a rule or a table on their own. Each line is a paragraph of the file.
TEST(TextExportTest, MarkdownBlocksOfSeveralLinesReadBackWhole) {
  const std::u16string longLine = u"The tide came in slowly over the flat sand, and the gulls rose and settled "
                                  u"again over the wet ribs of the old wreck, which nobody in the village had ever "
                                  u"been able to name, though the oldest of them claimed to remember its sails.";
  const std::u16string texts[] = {u"Yours ever,\nJohn",
                                  longLine + u"\n" + longLine,
                                  u"Roses are red,\\\nviolets are blue.\nThe end of the poem.",
                                  u"# Sample Book\nA. Writer",
                                  u"CONTENTS\n1. The Start\n2) The Road\n* * *\n- dash\n+ plus\n> quoted",
                                  u"Above\n===\n---\n| a | b |\n```\n~~~\n<div>\n_ _ _",
                                  u"Alone."};
  BookData book;
  uint32_t id = 0;
  for (const auto& text : texts) book.blocks.push_back(TextBlock(++id, text));
  const std::u16string markdown = DocumentToMarkdown(book, nullptr);
  EXPECT_NE(markdown.find(u"\n\nYours ever,\n\nJohn\n\n"), std::u16string::npos);
  std::vector<std::u16string> back;
  for (const auto& chunk : MarkdownBlockImporter::Import({}, markdown, false)) {
    back.push_back(chunk.text);
  }
  EXPECT_EQ(back, std::vector<std::u16string>(std::begin(texts), std::end(texts)));
}

TEST(TextExportTest, PicturesFolderNames) {
  const std::pair<const char*, std::u16string> cases[] = {
      {"/x/My Story.md", u"My_Story_images"},
      {"/x/caf\xC3\xA9-draft_2.md", u"caf\u00E9-draft_2_images"},
      {"/x/.md", u"export_images"},
      {"/x/a.b.c.md", u"a_b_c_images"},
  };
  for (const auto& [path, expected] : cases) EXPECT_EQ(MarkdownImagesFolderName(path), expected) << path;
}

TEST(TextExportTest, MarkdownWithPicturesWritesNumberedFilesBesideTheText) {
  TempFolder folder;
  BookData book;
  book.blocks.push_back(TextBlock(1, u"Before."));
  book.blocks.push_back(PictureBlock(2, 5));
  book.blocks.push_back(PictureBlock(3, 99));  // not in the pool: no number used
  book.blocks.push_back(PictureBlock(4, 6));
  PicturePool pool{{5, exporttest::Picture(8, 6)}, {6, exporttest::Picture(4, 4)}};
  const auto path = folder / "My Story.md";
  const auto report = ExportMarkdown(book, {&pool, {}}, path, true);
  ASSERT_TRUE(report.ok) << text::NarrowUtf8(report.message);
  EXPECT_EQ(ReadFile(path),
            "Before.\n\n![](My_Story_images/image-001.png)\n\n![](My_Story_images/image-002.png)");
  EXPECT_EQ(ReadFile(folder / "My_Story_images/image-001.png"),
            std::string(pool[5].bytes.begin(), pool[5].bytes.end()));
  EXPECT_TRUE(std::filesystem::exists(folder / "My_Story_images/image-002.png"));
}

TEST(TextExportTest, StraightQuoteBooksExportStraightQuotesEverywhere) {
  BookData book;
  book.blocks.push_back(TextBlock(1, u"\u201CHello,\u201D she said. `\u201Ccode\u201D`"));
  for (const uint8_t quotes : {0, 2}) {
    book.quoteStyle = quotes;
    const auto plain = PlainTextExportBytes(book, PlainTextSpacing::kCompact);
    TempFolder folder;
    ASSERT_TRUE(ExportMarkdown(book, {}, folder / "q.md", false).ok);
    const auto markdown = ReadFile(folder / "q.md");
    if (quotes == 2) {
      EXPECT_EQ(plain, "\xEF\xBB\xBF\"Hello,\" she said. `\xE2\x80\x9C" "code\xE2\x80\x9D`");
      EXPECT_EQ(markdown, "\"Hello,\" she said. `\xE2\x80\x9C" "code\xE2\x80\x9D`");
    } else {
      EXPECT_EQ(markdown, text::NarrowUtf8(book.blocks[0].versions[0].text.str()));
    }
  }
}

TEST(TextExportTest, EmptyBooksAndUnwritablePathsAreReported) {
  TempFolder folder;
  BookData book;
  book.blocks.push_back(TextBlock(1, u"   "));
  auto report = ExportMarkdown(book, {}, folder / "a.md", false);
  EXPECT_FALSE(report.ok);
  EXPECT_EQ(report.message, u"There are no non-empty text blocks to export.");
  report = ExportMarkdown(book, {}, folder / "a.md", true);
  EXPECT_EQ(report.message, u"There are no non-empty text blocks or images to export.");
  EXPECT_FALSE(std::filesystem::exists(folder / "a.md"));

  book.blocks.push_back(TextBlock(2, u"Words."));
  const auto missing = folder / "no/such/folder/a.md";
  report = ExportMarkdown(book, {}, missing, false);
  EXPECT_FALSE(report.ok);
  EXPECT_EQ(report.message, u"Could not create the Markdown export file.");
  report = ExportPlainText(book, PlainTextSpacing::kDefault, missing.parent_path() / "a.txt");
  EXPECT_EQ(report.message, u"Could not create the export file.");
}

// A write cut short by the file-size limit (as a full disk would) is
// reported, and the previous export stays whole with no temporary beside it.
TEST(TextExportTest, AFailedExportKeepsThePreviousFileAndLeavesNoTemporary) {
  TempFolder folder;
  const auto path = folder / "book.md";
  exporttest::WriteFile(path, "previous");
  BookData book;
  book.blocks.push_back(TextBlock(1, std::u16string(100000, u'w')));
  const auto child = [&] {
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit{4096, 4096};
    setrlimit(RLIMIT_FSIZE, &limit);
    const auto report = ExportMarkdown(book, {}, path, false);
    const bool reported = !report.ok && report.message == u"Could not create the Markdown export file.";
    const bool intact = ReadFile(path) == "previous";
    const bool clean = std::distance(std::filesystem::directory_iterator(folder.path()), {}) == 1;
    std::exit(reported && intact && clean ? 0 : 1);
  };
  EXPECT_EXIT(child(), testing::ExitedWithCode(0), "");
}

TEST(TextExportTest, AnUnreadablePictureIsCountedAndReported) {
  TempFolder folder;
  BookData book;
  book.blocks.push_back(TextBlock(1, u"Text."));
  book.blocks.push_back(PictureBlock(2, 5));
  PictureAsset broken;
  broken.bytes = {'n', 'o', 't'};
  PicturePool pool{{5, broken}};
  const auto report = ExportMarkdown(book, {&pool, {}}, folder / "b.md", true);
  ASSERT_TRUE(report.ok);
  EXPECT_EQ(report.warning, u"1 image(s) could not be written to \"b_images\".");
  EXPECT_FALSE(report.notices.empty());
  EXPECT_EQ(ReadFile(folder / "b.md"), "Text.");
}

}  // namespace
}  // namespace formats
