// Plain-text and Markdown exports against expected files, the pictures
// folder, the quote pass and the failure paths.
#include "formats/TextExport.h"

#include <signal.h>
#include <sys/resource.h>

#include "ExportTestSupport.h"
#include "model/ChapterNumbering.h"
#include "text/ExportText.h"

namespace formats {
namespace {

using exporttest::PictureBlock;
using exporttest::ReadFile;
using exporttest::TempFolder;
using exporttest::TextBlock;

// Every block kind and structure the exports treat differently.
BookData SampleBook() {
  // Block ids run from 1 to 13 in reading order. Tests address a block by that id, so adding a
  // block in the middle shifts the ids after it and changes the expected files.
  BookData book;
  book.blocks.push_back(TextBlock(1, u"THE SALT ROAD\n<!-- foot -->\nA Novel  ", kStructureTitlePage));
  book.blocks.push_back(TextBlock(2, u"## Chapter One: The Storm\nIn which it rains\n\n", kStructureChapter));
  book.blocks.push_back(TextBlock(3, u"  The rain came \u201Cdown\u201D hard.\nIt didn\u2019t stop. "));
  book.blocks.push_back(TextBlock(4, u"A summary nobody reads.", kStructureBody, kStyleParagraph, kBlockSummary));
  // The first number is the block id, the second the picture's key in a pool. The Markdown test
  // links this picture under 5, the block id, not under 7.
  book.blocks.push_back(PictureBlock(5, 7));
  book.blocks.push_back(TextBlock(6, u"", kStructureSceneBreak));
  book.blocks.push_back(TextBlock(7, u"Morning came.", kStructurePageBreak));
  book.blocks.push_back(TextBlock(8, u"A Heading", kStructureBody, kStyleSubtitle));
  book.blocks.push_back(TextBlock(9, u" \u00A0 "));
  book.blocks.push_back(TextBlock(10, u"* * *", kStructureSceneBreak));
  // Marks with no words after them make an empty heading, so what comes out here depends on the
  // book's numbering style.
  book.blocks.push_back(TextBlock(11, u"#", kStructureChapter));
  // A mark glued to a word is not a heading mark and stays in the title. The indented second line
  // covers the subtitle path, where blanks are trimmed and single emphasis is taken off.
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

// The spacing governs breaks inside a block as well as between blocks: default keeps a single line
// break inside and puts a blank line between, compact uses one break for both, double-spaced a
// blank line for both.
TEST(TextExportTest, PlainTextSpacingAndEmptyBlocks) {
  BookData book;
  book.blocks.push_back(TextBlock(1, u"one\ntwo"));
  book.blocks.push_back(TextBlock(2, u"three"));
  EXPECT_EQ(PlainTextExportBytes(book, PlainTextSpacing::kDefault), "\xEF\xBB\xBFone\ntwo\n\nthree");
  EXPECT_EQ(PlainTextExportBytes(book, PlainTextSpacing::kCompact), "\xEF\xBB\xBFone\ntwo\nthree");
  EXPECT_EQ(PlainTextExportBytes(book, PlainTextSpacing::kDoubleSpaced), "\xEF\xBB\xBFone\n\ntwo\n\nthree");
  // An empty block still takes its place between two others: "a", an empty block and "b" give two
  // separators in a row, hence four line breaks. The empty block at the front adds none, as
  // nothing has been written before it.
  BookData gaps;
  gaps.blocks.push_back(TextBlock(1, u""));
  gaps.blocks.push_back(TextBlock(2, u"a"));
  gaps.blocks.push_back(TextBlock(3, u""));
  gaps.blocks.push_back(TextBlock(4, u"b"));
  // The literal is split after the byte order mark because "a" is a hex digit and would otherwise
  // be read as part of the \xBF escape.
  EXPECT_EQ(PlainTextExportBytes(gaps, PlainTextSpacing::kDefault), "\xEF\xBB\xBF" "a\n\n\n\nb");
  BookData pictures;
  pictures.blocks.push_back(PictureBlock(1, 1));
  // A picture has no plain-text form, so a book of pictures leaves just the byte order mark.
  EXPECT_EQ(PlainTextExportBytes(pictures, PlainTextSpacing::kDefault), "\xEF\xBB\xBF");
  // Half a surrogate pair cannot be encoded in UTF-8; it goes out as the replacement character
  // U+FFFD, bytes EF BF BD.
  EXPECT_EQ(EncodeUtf8WithBom(std::u16string(1, u'\xD800')), "\xEF\xBB\xBF\xEF\xBF\xBD");
}

// Each block goes out as its live text holds it, heading marks and all; a
// chapter whose heading line is empty prints its number label in the
// book's numbering style there instead, and an unnumbered one stays as it is.
TEST(TextExportTest, PlainTextKeepsTheTextsAndLabelsEmptyChapterHeadings) {
  BookData book;
  book.blocks.push_back(TextBlock(1, u"# The Tide Tables\nBy A. Writer", kStructureTitlePage));
  book.blocks.push_back(TextBlock(2, u"## Part I: The Sea", kStructureChapter));
  // Being unnumbered, this part takes no number, so the empty chapter after it is number 1.
  book.blocks.back().numbered = false;
  book.blocks.push_back(TextBlock(3, u"", kStructureChapter));
  book.blocks.push_back(TextBlock(4, u"## The Storm\nIn which it rains", kStructureChapter));
  book.blocks.push_back(TextBlock(5, u"### A heading\n```\n# code\n```"));
  // A numeral written in the heading is plain text and does not steer the count: this chapter is
  // the third numbered one although it says IV.
  book.blocks.push_back(TextBlock(6, u"IV. Home", kStructureChapter));
  // The fourth numbered chapter. With a label, the blank line and the lone mark give way to it and
  // the end is trimmed, as in "4\nThe Return"; without numbering the text goes out untouched,
  // blanks included.
  book.blocks.push_back(TextBlock(7, u"\n #\nThe Return \n", kStructureChapter));
  // This last block prints nothing, but the separator before it remains, which is why the expected
  // text ends in a blank line.
  book.blocks.push_back(TextBlock(8, u"", kStructureChapter));
  book.blocks.back().numbered = false;
  // The key is the numbering style; the pair holds what blocks 3 and 7 print under it. Style 0 has
  // no labels, so both blocks keep their own text.
  const std::pair<uint8_t, std::pair<std::u16string, std::u16string>> cases[] = {
      {0, {u"", u"\n #\nThe Return \n"}},
      {1, {u"1", u"4\nThe Return"}},
      {2, {u"Chapter 1", u"Chapter 4\nThe Return"}},
      {3, {u"Chapter One", u"Chapter Four\nThe Return"}},
      {4, {u"I", u"IV\nThe Return"}},
  };
  for (const auto& [numbering, labelled] : cases) {
    book.printStyle.numbering = numbering;
    // BuildPlainText takes the separator directly and adds no byte order mark. The style is cast
    // to int in the failure note because a uint8_t would print as a character.
    EXPECT_EQ(BuildPlainText(book, u"\n\n"), u"# The Tide Tables\nBy A. Writer\n\n## Part I: The Sea\n\n" +
                                                  labelled.first +
                                                  u"\n\n## The Storm\nIn which it rains\n\n### A heading\n```\n# "
                                                  u"code\n```\n\nIV. Home\n\n" +
                                                  labelled.second + u"\n\n")
        << int(numbering);
  }
}

TEST(TextExportTest, MarkdownMatchesTheExpectedFile) {
  const auto book = SampleBook();
  ImageLinkMap links{{5, u"book_images/image-001.png"}};
  exporttest::ExpectGolden(text::NarrowUtf8(DocumentToMarkdown(book, &links)), "export/book.md");
  // Without a link map pictures are dropped altogether, so no link to a file that was never
  // written can appear.
  const auto withoutPictures = DocumentToMarkdown(book, nullptr);
  EXPECT_EQ(withoutPictures.find(u"!["), std::u16string::npos);
}

// One block at a time: the Markdown item it gives, or nothing.
TEST(TextExportTest, MarkdownOfEachKindOfBlock) {
  // One row of the table. Rows that give no numbering get 0, under which an empty chapter heading
  // has no label and yields nothing.
  struct Case {
    const char* what;
    BookBlock block;
    std::u16string markdown;
    uint8_t numbering = 0;
  };
  auto unnumbered = [](BookBlock block) {
    block.numbered = false;
    return block;
  };
  // The live index names a version that is not there, so the block counts as having no text and
  // its "Lost." must not leak into the export.
  BookBlock noLiveVersion = TextBlock(1, u"Lost.");
  noLiveVersion.liveIndex = 1;
  // For a chapter, the first line with words becomes the "#" heading and later non-empty lines an
  // italic line under it. In the second row the blank lines go, no-break spaces counting as blank,
  // and since the whole line is wrapped in underscores the single stars around "it" are removed
  // while the bold ones stay. A break's own words follow its marker as a separate item.
  const Case cases[] = {
      {"heading marks and a second line", TextBlock(1, u"## The Storm\nIn which it rains", kStructureChapter),
       u"# The Storm\n_In which it rains_"},
      {"blanks around, empty further lines dropped, emphasis runs",
       TextBlock(1, u"\n\u00A0 Title \t\n\n \u00A0\n**Bold** and *it*  \n", kStructureChapter),
       u"# Title\n_**Bold** and it_"},
      {"a paragraph style plays no part", TextBlock(1, u"Title", kStructureChapter, kStyleHeading), u"# Title"},
      {"marks alone, no numbering", TextBlock(1, u"#", kStructureChapter), u""},
      {"marks alone, numbered", TextBlock(1, u"#", kStructureChapter), u"# Chapter 1", 2},
      {"empty, numbered in words", TextBlock(1, u"#\nThe Return", kStructureChapter),
       u"# Chapter One\n_The Return_", 3},
      {"empty and unnumbered", unnumbered(TextBlock(1, u"", kStructureChapter)), u"", 2},
      {"a title needs no number", TextBlock(1, u"The Storm", kStructureChapter), u"# The Storm", 2},
      {"a mark glued to a word", TextBlock(1, u"#Word", kStructureChapter), u"# #Word"},
      {"empty scene break", TextBlock(1, u"", kStructureSceneBreak), u"* * *"},
      {"scene break of marks", TextBlock(1, u"* * *", kStructureSceneBreak), u"* * *"},
      {"scene break with a word", TextBlock(1, u" Later ", kStructureSceneBreak), u"* * *\n\nLater"},
      {"empty page break", TextBlock(1, u"", kStructurePageBreak), u"<!-- quillfern-page-break -->\n---"},
      {"page break with a word", TextBlock(1, u"Morning came.", kStructurePageBreak),
       u"<!-- quillfern-page-break -->\n---\n\nMorning came."},
      {"title page keeps its leading blanks", TextBlock(1, u"  THE SALT ROAD\nA Novel \n", kStructureTitlePage),
       u"<!-- quillfern-title-page -->\n  THE SALT ROAD\nA Novel\n\n---"},
      {"title page in a title style", TextBlock(1, u"Salt", kStructureTitlePage, kStyleTitle),
       u"<!-- quillfern-title-page -->\n# Salt\n\n---"},
      {"blanks only", TextBlock(1, u" \u00A0 \n"), u""},
      {"lines as written", TextBlock(1, u"\n  One\n  # Two  \n> three \n"), u"One\n  # Two  \n> three"},
      {"subtitle style", TextBlock(1, u"Aside", kStructureBody, kStyleSubtitle), u"## Aside"},
      {"heading style", TextBlock(1, u"Aside", kStructureBody, kStyleHeading), u"### Aside"},
      {"a summary", TextBlock(1, u"Notes.", kStructureBody, kStyleParagraph, kBlockSummary), u""},
      {"no live version", noLiveVersion, u""},
      {"a picture", PictureBlock(7, 3), u"![](My_Story_images/image-001.png)"},
      {"a picture without a file", PictureBlock(8, 3), u""},
  };
  // Block 7 has a file and block 8 has none, so the last two picture rows differ by their id
  // alone.
  const ImageLinkMap links{{7, u"My_Story_images/image-001.png"}};
  for (const auto& c : cases) {
    // A fresh book per row restarts the chapter count at 1 and keeps separators between blocks out
    // of the comparison.
    BookData book;
    book.printStyle.numbering = c.numbering;
    book.blocks.push_back(c.block);
    EXPECT_EQ(DocumentToMarkdown(book, &links), c.markdown) << c.what;
  }
  BookData pictureOnly;
  pictureOnly.blocks.push_back(PictureBlock(7, 3));
  EXPECT_EQ(DocumentToMarkdown(pictureOnly, nullptr), u"");
}

// Chapters are numbered as the chapter list numbers them: every numbered
// chapter counts, the titled ones too; an unnumbered one does not.
TEST(TextExportTest, EmptyChapterHeadingsTakeTheirNumbersInOrder) {
  BookData book;
  book.printStyle.numbering = model::kNumberingChapterDigits;
  book.blocks.push_back(TextBlock(1, u"The Start", kStructureChapter));
  book.blocks.push_back(TextBlock(2, u"Words."));
  book.blocks.push_back(TextBlock(3, u"Interlude", kStructureChapter));
  book.blocks.back().numbered = false;
  book.blocks.push_back(TextBlock(4, u"", kStructureChapter));
  book.blocks.push_back(TextBlock(5, u"More words."));
  // "The Start" counts as 1 but shows no label, "Interlude" is passed over, and the empty heading
  // therefore becomes Chapter 2.
  EXPECT_EQ(DocumentToMarkdown(book, nullptr),
            u"# The Start\n\nWords.\n\n# Interlude\n\n# Chapter 2\n\nMore words.");
  // Plain text must arrive at the same number as Markdown.
  EXPECT_EQ(BuildPlainText(book, u"\n"), u"The Start\nWords.\nInterlude\nChapter 2\nMore words.");
}

// The last extension is cut off, then spaces and remaining dots become underscores, while hyphens
// and accented letters stay. A name with nothing before ".md" falls back to "export".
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
  // Numbers follow the pictures written, not the picture blocks: key 99 is missing here, so block
  // 4, the third picture block, gets image-002.
  PicturePool pool{{5, exporttest::Picture(8, 6)}, {6, exporttest::Picture(4, 4)}};
  const auto path = folder / "My Story.md";
  const auto report = ExportMarkdown(book, {&pool, {}}, path, true);
  ASSERT_TRUE(report.ok) << text::NarrowUtf8(report.message);
  // The links are relative to the text file, and unlike the plain-text export the Markdown file
  // starts without a byte order mark.
  EXPECT_EQ(ReadFile(path),
            "Before.\n\n![](My_Story_images/image-001.png)\n\n![](My_Story_images/image-002.png)");
  // The picture's bytes are copied as they are, not encoded again.
  EXPECT_EQ(ReadFile(folder / "My_Story_images/image-001.png"),
            std::string(pool[5].bytes.begin(), pool[5].bytes.end()));
  EXPECT_TRUE(std::filesystem::exists(folder / "My_Story_images/image-002.png"));
}

// Style 2 straightens curly quotes on export but leaves those inside a code span alone, since code
// must stay as typed. Style 0 writes the text as the book holds it.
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
      // The literal is split before "code" because "c" is a hex digit and would run into the \x9C
      // escape.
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
  // Blanks alone do not count as text, so this book is refused as empty. The message depends on
  // whether pictures were asked for.
  book.blocks.push_back(TextBlock(1, u"   "));
  auto report = ExportMarkdown(book, {}, folder / "a.md", false);
  EXPECT_FALSE(report.ok);
  EXPECT_EQ(report.message, u"There are no non-empty text blocks to export.");
  report = ExportMarkdown(book, {}, folder / "a.md", true);
  EXPECT_EQ(report.message, u"There are no non-empty text blocks or images to export.");
  // The refusal comes before anything is written, so no empty file is left behind.
  EXPECT_FALSE(std::filesystem::exists(folder / "a.md"));

  // With real text the book passes the empty check, and the failures below come from the path.
  book.blocks.push_back(TextBlock(2, u"Words."));
  // The exports do not create missing parent folders; they report that the file could not be
  // created.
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
  // 100000 one-byte letters are far beyond the 4096-byte limit set below, so the write is bound to
  // fail partway.
  book.blocks.push_back(TextBlock(1, std::u16string(100000, u'w')));
  // EXPECT_EXIT runs this in a child process, which keeps the lowered limit and the ignored signal
  // away from the other tests. The outcome travels back as the exit code.
  const auto child = [&] {
    // By default this signal kills the process when the limit is passed. Ignored, it lets the
    // write return an error that the export can report.
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit{4096, 4096};
    setrlimit(RLIMIT_FSIZE, &limit);
    const auto report = ExportMarkdown(book, {}, path, false);
    const bool reported = !report.ok && report.message == u"Could not create the Markdown export file.";
    const bool intact = ReadFile(path) == "previous";
    // One entry in the folder means book.md by itself, with no temporary file next to it.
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
  // Three bytes that no picture format would accept: the picture is in the pool but cannot be
  // decoded, unlike one missing from the pool.
  broken.bytes = {'n', 'o', 't'};
  PicturePool pool{{5, broken}};
  const auto report = ExportMarkdown(book, {&pool, {}}, folder / "b.md", true);
  // A bad picture does not fail the export. The text is still written and the loss is told in the
  // warning, with its count and the folder name.
  ASSERT_TRUE(report.ok);
  EXPECT_EQ(report.warning, u"1 image(s) could not be decoded and were left out of \"b_images\".");
  EXPECT_FALSE(report.notices.empty());
  // The picture left out leaves neither a link nor a stray separator after the text.
  EXPECT_EQ(ReadFile(folder / "b.md"), "Text.");
}

}  // namespace
}  // namespace formats
