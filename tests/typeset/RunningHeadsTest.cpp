// Running heads, folios, the front-matter division and finishing; also
// writes a readable listing of one chapter's pages to the build's artifacts.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "ComposerFixture.h"
#include "typeset/pages/BookPdfWriter.h"
#include "typeset/pages/DropCapLayout.h"

namespace typeset {
namespace {

using test::Body;
using test::BookSetup;
using test::Runs;
using test::SerifFontSet;

// Texts placed by the finishing pass on a page (block id 0), in order.
std::vector<std::string> Furniture(const BookPdfWriter& writer, size_t page) {
  std::vector<std::string> texts;
  // Span page numbers count from 1, the page argument from 0.
  for (const TextSpanRecord& span : writer.textSpans)
    if (span.pageNumber == page + 1 && span.blockId == 0) texts.push_back(span.text);
  return texts;
}

// Finds the first finishing-pass span with exactly this text, or null. The pointer leads into
// writer.textSpans, so it holds only until that vector changes; the tests here use it after
// Finish.
const TextSpanRecord* FurnitureSpan(const BookPdfWriter& writer, size_t page, const std::string& text) {
  for (const TextSpanRecord& span : writer.textSpans)
    if (span.pageNumber == page + 1 && span.blockId == 0 && span.text == text) return &span;
  return nullptr;
}

// Book text under block id 1, so that only heads and folios carry 0.
void AddText(BookPdfWriter& writer, const std::string& text) {
  writer.currentBlockId = 1;
  writer.AddParagraph(text, Body(), 0, 0, 0, false, "", 0, 1, 0, std::nullopt, false, false, 0, 0);
}

// Front matter on pages 1-4, the first chapter from page 5 to 6.
void FillFrontMatterBook(BookPdfWriter& writer) {
  writer.headTitle = "The Book";
  writer.currentBlockId = 1;
  writer.SetRunningHead("", RunningHeadKind::FrontMatter);
  for (int p = 0; p < 4; ++p) {
    // A new writer already has its first page, so four pages take three breaks.
    if (p > 0) writer.NewPage();
    AddText(writer, "Front " + std::to_string(p + 1));
  }
  writer.NewPage();
  // The heading mark and the asterisks are markup: the running head shows The First Chapter.
  // Setting it directly after NewPage, before text, makes this page the chapter's opening.
  writer.SetRunningHead("# The *First* Chapter", RunningHeadKind::Chapter);
  AddText(writer, "Chapter text");
  writer.NewPage();
  AddText(writer, "More text");
}

TEST(RunningHeads, FrontMatterFoliosThenBody) {
  PageSetup setup = BookSetup();
  setup.pageNumber = kFolioFootOutside;
  setup.rectoHead = setup.versoHead = kHeadChapterTitle;
  setup.frontMatterNumbers = true;
  BookPdfWriter writer(SerifFontSet(), setup, false);
  FillFrontMatterBook(writer);
  EXPECT_EQ(writer.FirstBodyPage(), std::optional<size_t>(4));
  writer.Finish();
  // Front matter counts in lower-case roman numerals; the body starts again at 1, so the sixth
  // page carries 2.
  EXPECT_EQ(Furniture(writer, 0), std::vector<std::string>{"i"});
  EXPECT_EQ(Furniture(writer, 1), std::vector<std::string>{"ii"});
  EXPECT_EQ(Furniture(writer, 3), std::vector<std::string>{"iv"});
  EXPECT_TRUE(Furniture(writer, 4).empty());  // the opening page
  EXPECT_EQ(Furniture(writer, 5), (std::vector<std::string>{"The First Chapter", "2"}));
  // Folio flush with the outside edge of the text block at the foot; head centred in the top margin.
  const TextSpanRecord* recto = FurnitureSpan(writer, 0, "i");
  // A recto's text block starts 54 from the left and is 342 wide, so its outer edge is at 396. A
  // verso's starts at 36, which is its outer edge.
  EXPECT_NEAR(recto->endX, 54 + 342, 0.01);
  EXPECT_EQ(recto->baselineY, 27);
  const TextSpanRecord* verso = FurnitureSpan(writer, 5, "2");
  EXPECT_NEAR(verso->x, 36, 0.01);
  const TextSpanRecord* head = FurnitureSpan(writer, 5, "The First Chapter");
  EXPECT_NEAR((head->x + head->endX) / 2, 36 + 171, 0.01);
  // The head line is at 621, as far below 648 as the folio line is above 0.
  EXPECT_EQ(head->baselineY, 648 - 27);
  EXPECT_EQ(head->fontSize, 0.85 * 11);
  // The furniture comes between a save and a restore of the graphics state, so its settings end
  // with it.
  EXPECT_TRUE(std::holds_alternative<SaveStateOp>(writer.Page(5).ops[1]));
  EXPECT_TRUE(std::holds_alternative<RestoreStateOp>(writer.Page(5).ops.back()));

  // Chapter openings numbered at the foot; front matter without numbers.
  setup.numberChapterOpenings = true;
  setup.frontMatterNumbers = false;
  BookPdfWriter numbered(SerifFontSet(), setup, false);
  FillFrontMatterBook(numbered);
  numbered.Finish();
  EXPECT_TRUE(Furniture(numbered, 0).empty());
  // The opening page gets its folio but still no head.
  EXPECT_EQ(Furniture(numbered, 4), std::vector<std::string>{"1"});
}

TEST(RunningHeads, NoFrontMatterAndNoChapters) {
  PageSetup setup = BookSetup();
  setup.pageNumber = kFolioFootCentre;
  // Without a chapter the recto falls back on the book title, and without an author the verso
  // shows the title alone, with no dash.
  setup.rectoHead = kHeadChapterTitle;
  setup.versoHead = kHeadAuthorAndTitle;
  BookPdfWriter writer(SerifFontSet(), setup, false);
  writer.headTitle = "Title";
  AddText(writer, "one");
  writer.NewPage();
  AddText(writer, "two");
  // No mark was set, so there is no front matter to count apart, and folios run from 1 on the
  // first page.
  EXPECT_EQ(writer.FirstBodyPage(), std::nullopt);
  writer.Finish();
  EXPECT_EQ(Furniture(writer, 0), (std::vector<std::string>{"Title", "1"}));
  EXPECT_EQ(Furniture(writer, 1), (std::vector<std::string>{"Title", "2"}));
  writer.headAuthor = "Ann";
  BookPdfWriter both(SerifFontSet(), setup, false);
  both.headTitle = "Title";
  both.headAuthor = "Ann";
  AddText(both, "one");
  both.NewPage();
  AddText(both, "two");
  both.Finish();
  EXPECT_EQ(Furniture(both, 1)[0], "Ann \xE2\x80\x94 Title");
}

TEST(RunningHeads, LongHeadEndsInAnEllipsisBesideTheFolio) {
  PageSetup setup = BookSetup();
  setup.pageNumber = kFolioHeadOutside;
  setup.rectoHead = setup.versoHead = kHeadChapterTitle;
  BookPdfWriter writer(SerifFontSet(), setup, false);
  // The folio shares the head line here, so the title has less than the full text width and must
  // be shortened.
  writer.SetRunningHead("A chapter title so long that it cannot possibly fit on the head line of this page, not even in a small size",
                        RunningHeadKind::Chapter);
  AddText(writer, "text");
  writer.NewPage();
  AddText(writer, "text");
  // Three pages are needed: the first is a bare opening, and the third is the next recto.
  writer.NewPage();
  AddText(writer, "text");
  writer.Finish();
  // Page 1 opens the chapter; page 3 is a recto with head and folio.
  EXPECT_TRUE(Furniture(writer, 0).empty());
  const std::vector<std::string> texts = Furniture(writer, 2);
  ASSERT_EQ(texts.size(), 2u);
  // An ellipsis takes three bytes in UTF-8. The text is cut so that no space is left before it.
  EXPECT_EQ(texts[0].substr(texts[0].size() - 3), "\xE2\x80\xA6");
  EXPECT_NE(texts[0][texts[0].size() - 4], ' ');
  const TextSpanRecord* head = FurnitureSpan(writer, 2, texts[0]);
  const TextSpanRecord* folio = FurnitureSpan(writer, 2, "3");
  EXPECT_NEAR(folio->endX, 54 + 342, 0.01);
  EXPECT_EQ(folio->baselineY, head->baselineY);
  // More than one em at the head's size, 9.35, stays free between title and folio.
  EXPECT_LT(head->endX, folio->x - 0.85 * 11);
}

TEST(RunningHeads, BlankAndTitlePagesAndSamePageChapters) {
  PageSetup setup = BookSetup();
  setup.pageNumber = kFolioFootOutside;
  setup.rectoHead = setup.versoHead = kHeadChapterTitle;
  setup.chapterStart = kChapterRightHandPage;
  BookPdfWriter writer(SerifFontSet(), setup, false);
  writer.SetRunningHead("", RunningHeadKind::TitlePage);
  AddText(writer, "Title page");
  writer.BeginChapter();  // page 2 is a blank verso
  writer.SetRunningHead("One", RunningHeadKind::Chapter);
  AddText(writer, "Text of one");
  // Below text already on the page, it is still open where the chapter will land, so the mark
  // waits until the next text is placed.
  writer.SetRunningHead("Two", RunningHeadKind::Chapter);  // mid-page: pending
  EXPECT_TRUE(writer.marks.back().pending);
  AddText(writer, "Text of two");
  EXPECT_FALSE(writer.marks.back().pending);
  writer.NewPage();
  AddText(writer, "More of two");
  writer.NewPage();
  writer.NewPage();  // trailing empty pages are removed
  writer.Finish();
  // Title page, blank verso, the page with One and Two, and the page after it; the two empty pages
  // at the end are gone.
  ASSERT_EQ(writer.PageCount(), 4u);
  EXPECT_TRUE(writer.Page(1).blank);
  EXPECT_TRUE(writer.Page(1).ops.empty());
  EXPECT_TRUE(Furniture(writer, 0).empty());  // title page
  EXPECT_TRUE(Furniture(writer, 2).empty());  // opening of One
  // Two took over the head though it began mid-page, and the folio counts from the page that opens
  // One.
  EXPECT_EQ(Furniture(writer, 3), (std::vector<std::string>{"Two", "2"}));
  writer.Finish();  // a second call changes nothing
  EXPECT_EQ(Furniture(writer, 3).size(), 2u);

  BookPdfWriter single(SerifFontSet(), setup, false);
  single.NewPage();
  single.NewPage();
  single.Finish();
  // Even when no page has content, one is kept.
  EXPECT_EQ(single.PageCount(), 1u);
}

// "On a new page" takes the next page whichever side it is: the first
// chapter after a title page begins on the verso behind it, and the body's
// folios count from there.
TEST(RunningHeads, NewPageChaptersTakeTheNextPageOnEitherSide) {
  PageSetup setup = BookSetup();
  setup.pageNumber = kFolioFootOutside;
  setup.chapterStart = kChapterNewPage;
  BookPdfWriter writer(SerifFontSet(), setup, false);
  writer.SetRunningHead("", RunningHeadKind::TitlePage);
  AddText(writer, "Title page");
  // With kChapterNewPage a break alone is enough, and no blank page is put in to reach a recto.
  writer.BeginChapter();
  writer.SetRunningHead("One", RunningHeadKind::Chapter);
  AddText(writer, "Text of one");
  writer.BeginChapter();
  writer.SetRunningHead("Two", RunningHeadKind::Chapter);
  AddText(writer, "Text of two");
  writer.Finish();
  ASSERT_EQ(writer.PageCount(), 3u);
  for (size_t page = 0; page < 3; ++page) EXPECT_FALSE(writer.Page(page).blank) << page;
  EXPECT_EQ(writer.FirstBodyPage(), std::optional<size_t>(1));
  // FolioText takes a zero-based page index. The title page is outside the count, so the second
  // page is 1.
  EXPECT_EQ(writer.FolioText(1), "1");
  EXPECT_EQ(writer.FolioText(2), "2");
}

TEST(RunningHeads, ChapterSetBelowContentMovesToTheNextPage) {
  PageSetup setup = BookSetup();
  setup.pageNumber = kFolioFootOutside;
  setup.rectoHead = setup.versoHead = kHeadChapterTitle;
  BookPdfWriter writer(SerifFontSet(), setup, false);
  writer.SetRunningHead("One", RunningHeadKind::Chapter);
  AddText(writer, "text");
  // No text follows before the break, so the mark is still waiting when the page ends. It settles
  // at the top of the next one, which then counts as an opening.
  writer.SetRunningHead("Two", RunningHeadKind::Chapter);
  writer.NewPage();
  AddText(writer, "text");
  EXPECT_EQ(writer.marks.back().pageIndex, 1u);
  EXPECT_TRUE(writer.marks.back().atPageTop);
  writer.Finish();
  EXPECT_TRUE(Furniture(writer, 1).empty());  // an opening page
}

TEST(RunningHeads, ChapterDumpForPeople) {
  PageSetup setup = BookSetup();
  setup.pageNumber = kFolioFootOutside;
  setup.rectoHead = kHeadChapterTitle;
  setup.versoHead = kHeadTitle;
  setup.chapterStart = kChapterRightHandPage;
  BookPdfWriter writer(SerifFontSet(), setup, false);
  writer.headTitle = "A Small Book";
  writer.BeginChapter();
  writer.SetRunningHead("The Harbour", RunningHeadKind::Chapter);
  RunStyle heading = Body(18);
  heading.fontStyle = kStyleBold;
  writer.AddLine("The Harbour", heading, 0, 24, true);
  // The cap holds the T itself, so the paragraph text starts with "he".
  DropCapSpec cap;
  cap.letter = 'T';
  cap.kind = kDropCapPlain;
  // The string is split after the opening quote's bytes because the f of furled would be read as
  // one more hex digit.
  const std::string paragraph =
      "he boats came in at dusk, one after another, their sails \xE2\x80\x9C" "furled\xE2\x80\x9D and their decks "
      "shining with the last of the light. Nobody on the quay said a word; they had all seen the sky.";
  writer.AddParagraph(paragraph, Body(), 0, 0, 0, false, "", 0, 1, 0, cap, true, true, 0, 0);
  // Enough text to run past the first page, so that a verso with the book title as its head
  // appears in the listing.
  for (int i = 0; i < 30; ++i)
    writer.AddParagraph("Paragraph " + std::to_string(i + 1) + ": " + paragraph.substr(2), Body(), 0, 0, 0, false,
                        "", 0, 1, 18, std::nullopt, true, false, 0, 0);
  writer.AddSceneBreak("* * *", 11, false, 0, 0);
  writer.PlaceTable({{"Boat", "Crew"}, {"Wren", "4"}, {"Ossel", "~~3~~ 5"}}, 10.5, 4, 16);
  writer.AddPicture("jpeg", 900, 600, 900, 600);
  writer.Finish();
  const std::string dump = DescribePages(writer);
  EXPECT_NE(dump.find("page 1 (recto)"), std::string::npos);
  EXPECT_NE(dump.find("\"The Harbour\""), std::string::npos);
  EXPECT_NE(dump.find("\"A Small Book\""), std::string::npos);
  EXPECT_NE(dump.find("picture 1 "), std::string::npos);

  const std::filesystem::path artifacts = QUILLFERN_ARTIFACTS_DIR;
  std::filesystem::create_directories(artifacts);
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // check below. Binary mode keeps line ends as they are.
  std::ofstream(artifacts / "page_ops_chapter.txt", std::ios::binary) << dump;
  EXPECT_TRUE(std::filesystem::exists(artifacts / "page_ops_chapter.txt"));
}

}  // namespace
}  // namespace typeset
