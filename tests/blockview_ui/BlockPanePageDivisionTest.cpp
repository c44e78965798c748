// Page division in the block pane: the worker's dry run comes back through
// the pane's mailbox and becomes page numbers in reading mode; edits ask for
// a new run after the pause, a page-setup change drops the marks at once, and
// a result for an older request is ignored.
#include <cairo.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

#include "blockview/PageDivisionRequest.h"
#include "document/ImportCommands.h"
#include "tests/blockview_ui/PaneTestSupport.h"
#include "tests/support/EventLoopWaits.h"
#include "tests/support/ScopedVariable.h"
#include "tests/support/TempFolder.h"

namespace {

class PageDivisionPaneTest : public panetest::PaneFixture {
 protected:
  void OpenInReadingMode() {
    panetest::LoadSampleBook(doc_, 2);
    pane_->renderer.readingMode = true;
    Open();
  }
  blockview::PageDivisionState& State() { return pane_->PageDivision(); }
  bool WaitForResult() {
    return testsupport::WaitUntil("the page division of the typeset book arrives",
                                  [&] { return State().resultValid && !State().requestOutstanding; },
                                  testsupport::kBookWorkWait);
  }
  // The first page each block's rows carry in the pane's page dump.
  std::map<uint32_t, int32_t> FirstPageOfBlocks() const {
    std::map<uint32_t, int32_t> pages;
    std::istringstream dump(pane_->renderer.FormatPages({}));
    std::string line;
    uint32_t block = 0;
    while (std::getline(dump, line)) {
      if (line.starts_with('#')) {
        block = uint32_t(std::stoul(line.substr(1)));
      } else if (block != 0 && !pages.contains(block)) {
        pages[block] = std::stoi(line.substr(0, line.find('\t')));
      }
    }
    return pages;
  }
  std::vector<uint8_t> Frame() {
    pane_->PaintNow();
    cairo_surface_t* surface = pane_->BackBuffer();
    const auto* data = cairo_image_surface_get_data(surface);
    const size_t size = size_t(cairo_image_surface_get_stride(surface)) * cairo_image_surface_get_height(surface);
    return {data, data + size};
  }
};

TEST_F(PageDivisionPaneTest, ReadingModeShowsThePagesOfTheTypesetBook) {
  const testing_support::TempFolder folder("quillfern-pane-pages");
  const std::filesystem::path dumpPath = folder / "pane-pages.txt";
  bool arrived = false;
  {
    const testing_support::ScopedVariable dump("QUILLFERN_DUMP_PAGES", dumpPath.string());
    OpenInReadingMode();
    ASSERT_TRUE(State().pageDivisionOn);
    arrived = WaitForResult();
  }
  ASSERT_TRUE(arrived);
  {
    // The mapping wrote the page dump the environment asked for.
    std::ifstream dump(dumpPath, std::ios::binary);
    const std::string written((std::istreambuf_iterator<char>(dump)), std::istreambuf_iterator<char>());
    std::string plain = written;  // without the " ~" of mismatched blocks
    for (size_t at; (at = plain.find(" ~\n")) != std::string::npos;) plain.erase(at, 2);
    EXPECT_FALSE(written.empty());
    EXPECT_EQ(plain, pane_->renderer.FormatPages({}));
  }
  ASSERT_GT(State().resultPageCount, 2);
  const std::vector<blockview::PageMark>& marks = pane_->renderer.pageMarks;
  ASSERT_GE(marks.size(), 3u);
  EXPECT_EQ(marks.front().pageNumber, 1);
  EXPECT_EQ(marks.back().pageNumber, State().resultPageCount);

  // The typesetter's own line list: the page of each block's first line
  // agrees with the page the pane shows on that block's first row.
  typeset::DropCapCache dropCaps;
  const blockview::DryRunResult direct = blockview::RunPageDivisionDryRun(
      blockview::BuildPageDivisionRequest(doc_.book, doc_.pictures, doc_.title, 0, dropCaps), nullptr, nullptr);
  ASSERT_FALSE(direct.failed);
  std::map<uint32_t, int32_t> typesetPage;
  for (const typeset::TextSpanRecord& span : direct.lineLog)
    if (span.blockId > 0 && !span.label && !span.dropCap && span.text.find_first_not_of(" \t\r\n") != std::string::npos)
      typesetPage.emplace(uint32_t(span.blockId), int32_t(span.pageNumber));
  const std::map<uint32_t, int32_t> shown = FirstPageOfBlocks();
  const size_t step = std::max<size_t>(1, typesetPage.size() / 10);
  int compared = 0;
  size_t index = 0;
  for (const auto& [block, page] : typesetPage) {
    if (index++ % step != 0) continue;
    ASSERT_TRUE(shown.contains(block)) << "block " << block;
    EXPECT_EQ(shown.at(block), page) << "block " << block;
    ++compared;
  }
  EXPECT_GE(compared, 10);

  // The marks are painted: the same frame without them differs.
  const std::vector<uint8_t> withNumbers = Frame();
  const std::vector<blockview::PageMark> kept = marks;
  pane_->renderer.pageMarks.clear();
  const std::vector<uint8_t> without = Frame();
  EXPECT_NE(withNumbers, without);
  pane_->renderer.pageMarks = kept;

  // Outside reading mode page division is off and the marks go; switching
  // back maps the kept result without a new dry run.
  const int32_t generation = State().pageDivisionGeneration;
  pane_->renderer.readingMode = false;
  EXPECT_FALSE(pane_->UpdatePageDivisionState());
  EXPECT_TRUE(pane_->renderer.pageMarks.empty());
  pane_->renderer.readingMode = true;
  EXPECT_TRUE(pane_->UpdatePageDivisionState());
  EXPECT_EQ(State().pageDivisionGeneration, generation);
  EXPECT_EQ(pane_->renderer.pageMarks.size(), kept.size());
}

// A paragraph that the import cut into blocks reads as one in reading mode:
// the block it starts in shows its whole text, and the typesetter's lines
// (logged under the blocks they came from) map onto its rows, row for line,
// with no block left unmatched. The picture goes to the artifacts folder.
TEST_F(PageDivisionPaneTest, ACutParagraphReadsAsOneOnItsPages) {
  // split-para.txt with a short paragraph first, which takes the chapter's
  // drop cap (whose letter the typesetter logs as a line of its own).
  const testing_support::TempFolder folder("quillfern-pane-cut");
  std::ifstream in(std::filesystem::path(QUILLFERN_TEST_DATA_DIR) / "shapes" / "split-para.txt", std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  text.insert(text.find("\n\n") + 2, "The lamp was lit at dusk by the keeper of the light, as every night.\n\n");
  std::ofstream(folder / "book.txt", std::ios::binary) << text;
  document::QuickImportFiles(doc_, {folder / "book.txt"}, nullptr);
  size_t cut = 0;
  while (cut < doc_.book.blocks.size() && doc_.book.blocks[cut].continuation == kContinuationNone) ++cut;
  ASSERT_LT(cut, doc_.book.blocks.size());
  const std::u16string head = doc_.book.blocks[cut - 1].LiveVersion()->text.str();
  const std::u16string tail = doc_.book.blocks[cut].LiveVersion()->text.str();
  const std::filesystem::path dumpPath = folder / "pane-pages.txt";
  bool arrived = false;
  {
    const testing_support::ScopedVariable dump("QUILLFERN_DUMP_PAGES", dumpPath.string());
    pane_->renderer.readingMode = true;
    Open();
    arrived = WaitForResult();
  }
  ASSERT_TRUE(arrived);
  Settle();
  const blockview::BlockLayout& first = pane_->renderer.layouts.at(cut - 1);
  const blockview::BlockLayout& second = pane_->renderer.layouts.at(cut);
  EXPECT_TRUE(second.rows.empty());
  EXPECT_EQ(second.card.Width(), 0);
  // Its rows hold the letters of both blocks, and no more rows than the
  // printed paragraph has lines.
  size_t letters = 0, expected = 0;
  for (const blockview::LayoutLine& row : first.rows)
    for (const blockview::LineAtom& atom : row.atoms)
      for (char16_t c : atom.text) letters += (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
  for (char16_t c : head + tail) expected += (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
  EXPECT_EQ(letters, expected);
  std::ifstream dump(dumpPath, std::ios::binary);
  const std::string written((std::istreambuf_iterator<char>(dump)), std::istreambuf_iterator<char>());
  EXPECT_FALSE(written.empty());
  EXPECT_EQ(written.find(" ~"), std::string::npos) << written;

  pane_->PaintNow();
  const std::filesystem::path artifacts = QUILLFERN_ARTIFACTS_DIR;
  std::filesystem::create_directories(artifacts);
  EXPECT_EQ(cairo_surface_write_to_png(pane_->BackBuffer(), (artifacts / "reading-cut-paragraph.png").c_str()),
            CAIRO_STATUS_SUCCESS);
}

TEST_F(PageDivisionPaneTest, EditsAskAgainAfterThePauseAndStaleResultsAreIgnored) {
  OpenInReadingMode();
  ASSERT_TRUE(WaitForResult());
  const int32_t pages = State().resultPageCount;

  // An edit: marked due, no request until the timer.
  const uint32_t block = doc_.book.blocks[3].id;
  ASSERT_TRUE(doc_.SetEditVersionText(block, u"A short paragraph in place of the long one."));
  EXPECT_TRUE(State().pageDivisionDirty);
  EXPECT_FALSE(State().requestOutstanding);
  EXPECT_FALSE(pane_->renderer.pageMarks.empty());  // the old marks stay meanwhile
  const int32_t before = State().pageDivisionGeneration;
  pane_->RunTimer(blockview::ui::CBlockPane::kTimerPageDivision);
  EXPECT_EQ(State().pageDivisionGeneration, before + 1);
  EXPECT_TRUE(State().requestOutstanding);
  ASSERT_TRUE(WaitForResult());

  // A result for an older generation changes nothing.
  auto stale = std::make_unique<blockview::DryRunResult>();
  stale->pageCount = 1;
  const std::vector<blockview::PageMark> marks = pane_->renderer.pageMarks;
  State().OnPageDivisionResult(before, std::move(stale));
  EXPECT_EQ(State().resultPageCount, pages);
  EXPECT_EQ(pane_->renderer.pageMarks.size(), marks.size());

  // Wider margins: the marks go at once and come back from the next dry run,
  // which the one-second timer asks for by itself.
  PageLayout layout = doc_.book.pageLayout;
  layout.outsideMargin += 36;
  layout.insideMargin += 36;
  ASSERT_TRUE(doc_.SetHouseStyle(doc_.book.printStyle, doc_.book.justify, doc_.book.hyphenate,
                                 doc_.book.quoteStyle, layout));
  EXPECT_TRUE(pane_->renderer.pageMarks.empty());
  EXPECT_FALSE(State().resultValid);
  ASSERT_TRUE(WaitForResult());
  EXPECT_FALSE(pane_->renderer.pageMarks.empty());
  EXPECT_GT(State().resultPageCount, pages);
}

TEST_F(PageDivisionPaneTest, TheToggleSwitchesOffAndWritesTheSetting) {
  OpenInReadingMode();
  ASSERT_TRUE(WaitForResult());
  EXPECT_TRUE(pane_->PageDivisionChecked());
  pane_->TogglePageDivision();
  EXPECT_FALSE(pane_->PageDivisionChecked());
  EXPECT_FALSE(State().pageDivisionOn);
  EXPECT_TRUE(pane_->renderer.pageMarks.empty());
  EXPECT_EQ(settings_->GetInt(u"View", u"ShowPageDivision", 1), 0);
  pane_->TogglePageDivision();
  EXPECT_TRUE(State().pageDivisionOn);
  EXPECT_FALSE(pane_->renderer.pageMarks.empty());
}

}  // namespace
