// Page division on the pane's side: the on condition, the one-second re-arm,
// accepting results by generation, a print-layout change dropping the result,
// the kept result reused, and the toggle command on a too-large book.
#include "blockview/PageDivisionState.h"

#include <gtest/gtest.h>

namespace blockview {
namespace {

// Records what the state asks of its surroundings and carries none of it out. No timer runs and no
// worker exists: a test fires the timer by calling OnRequestTimer and delivers a result by calling
// OnPageDivisionResult, so the order of events is fully in its hands. The default values are those
// under which page division is on.
class FakeHost : public PageDivisionHost {
 public:
  bool HasWindow() const override { return window; }
  const BookData* Book() const override { return book; }
  bool ReadingMode() const override { return reading; }
  bool ReaderReflow() const override { return reflow; }
  void SetRequestTimer(int ms) override {
    timerMs = ms;
    ++timerSets;
  }
  // Zero stands for "no timer running", which lets one field show both the last interval and
  // whether it was stopped.
  void KillRequestTimer() override { timerMs = 0; }
  void SubmitRequest(int32_t generation) override { submitted.push_back(generation); }
  void CancelPendingRequest() override { ++cancels; }
  void ReleaseWorkerCache() override { ++releases; }
  std::vector<BlockRowInfo> CollectBlockRowInfo() override { return rows; }
  uint64_t LayoutGeneration() const override { return layoutGeneration; }
  void SetPageMarks(PageMarkList list) override {
    marks = std::move(list);
    ++markSets;
  }
  void Invalidate() override { ++invalidations; }
  void WriteShowPageDivision(bool value) override { written.push_back(value); }

  bool window = true;
  BookData* book = nullptr;
  bool reading = true;
  bool reflow = false;
  int timerMs = 0;
  int timerSets = 0;
  std::vector<int32_t> submitted;
  int cancels = 0;
  int releases = 0;
  std::vector<BlockRowInfo> rows;
  uint64_t layoutGeneration = 1;
  PageMarkList marks;
  int markSets = 0;
  int invalidations = 0;
  std::vector<bool> written;
};

BookBlock TextBlock(uint32_t id, std::u16string text) {
  BookBlock block;
  block.id = id;
  block.versions.emplace_back().SetText(std::move(text));
  return block;
}

// A complete dry run with two lines of block 1 on pages 1 and 2.
std::unique_ptr<DryRunResult> Result(int32_t generation,
                                     typeset::TypesetStatus status = typeset::TypesetStatus::Done) {
  auto result = std::make_unique<DryRunResult>();
  result->generation = generation;
  result->status = status;
  result->pageCount = 2;
  typeset::TextSpanRecord first;
  first.blockId = 1;
  first.pageNumber = 1;
  first.baselineY = 500;
  first.text = "One";
  typeset::TextSpanRecord second = first;
  second.pageNumber = 2;
  second.text = "two";
  // The drop-cap letter is logged as a record of its own on the same page and baseline as the
  // first line. Counting it as a line would give three printed lines against two rows on screen.
  typeset::TextSpanRecord dropCap = first;
  dropCap.dropCap = true;
  dropCap.text = "O";
  result->lineLog = {dropCap, first, second};
  return result;
}

class PageDivisionStateTest : public ::testing::Test {
 protected:
  // The row list gives block 1 two rows, matching the two printed lines in Result. The print
  // layout is captured after the book is filled, so the first comparison finds no difference.
  void SetUp() override {
    book.blocks.push_back(TextBlock(1, u"One two"));
    host.book = &book;
    host.rows = {{1, false, {0, 1}}};
    state.printLayout = CapturePrintLayout(&book);
  }
  BookData book;
  FakeHost host;
  // Must stay below host, because members are built in order of declaration and the state is
  // handed the host when it is built.
  PageDivisionState state{host};
};

TEST_F(PageDivisionStateTest, TurningOnRequestsAndTheMatchingResultBecomesMarks) {
  // The first switch-on submits at once, without waiting for the timer, and generation numbers
  // start at 1.
  EXPECT_TRUE(state.UpdatePageDivisionState());
  ASSERT_EQ(host.submitted, (std::vector<int32_t>{1}));
  EXPECT_TRUE(state.requestOutstanding);
  EXPECT_FALSE(state.pageDivisionDirty);

  // A stale result must leave requestOutstanding set, because the request with generation 1 is
  // still awaited.
  state.OnPageDivisionResult(0, Result(0));  // stale
  EXPECT_FALSE(state.resultValid);
  EXPECT_TRUE(state.requestOutstanding);

  state.OnPageDivisionResult(1, Result(1));
  EXPECT_FALSE(state.requestOutstanding);
  ASSERT_TRUE(state.resultValid);
  EXPECT_EQ(state.pageLines.size(), 2u);  // the drop-cap letter left out
  EXPECT_EQ(state.resultPageCount, 2);
  ASSERT_EQ(host.marks.marks.size(), 2u);
  EXPECT_EQ(host.marks.marks[1].rowIndex, 1);
  EXPECT_EQ(host.marks.marks[1].pageNumber, 2);
  EXPECT_EQ(state.mappedLayoutGeneration, 1u);

  // A new layout maps again before painting; an unchanged one does not.
  const int sets = host.markSets;
  state.MapIfLayoutChanged();
  EXPECT_EQ(host.markSets, sets);
  host.layoutGeneration = 2;
  // The block now has three rows on screen against two printed lines, so the lines no longer pair
  // up with the rows and its id is listed as mismatched.
  host.rows = {{1, false, {0, 1, 2}}};
  state.MapIfLayoutChanged();
  EXPECT_EQ(host.markSets, sets + 1);
  EXPECT_EQ(host.marks.mismatched, (std::vector<uint32_t>{1}));
}

TEST_F(PageDivisionStateTest, OnlyACompleteRunReplacesTheResult) {
  state.UpdatePageDivisionState();
  state.OnPageDivisionResult(1, Result(1));
  for (auto status : {typeset::TypesetStatus::PictureFailed, typeset::TypesetStatus::Cancelled}) {
    state.MakeRequest();
    auto bad = Result(state.pageDivisionGeneration, status);
    // The page count of 9 serves as a tracer: if the result were accepted, resultPageCount would
    // change from 2. The request still counts as finished, so requestOutstanding is cleared even
    // though the result is refused.
    bad->pageCount = 9;
    state.OnPageDivisionResult(state.pageDivisionGeneration, std::move(bad));
    EXPECT_EQ(state.resultPageCount, 2);
    EXPECT_FALSE(state.requestOutstanding);
  }
  state.MakeRequest();
  auto failed = Result(state.pageDivisionGeneration);
  failed->failed = true;
  failed->pageCount = 9;
  state.OnPageDivisionResult(state.pageDivisionGeneration, std::move(failed));
  EXPECT_EQ(state.resultPageCount, 2);
  state.MakeRequest();
  // An empty book is a complete answer, unlike a cancelled or failed run, so it replaces the old
  // result and brings the page count to 0.
  auto empty = Result(state.pageDivisionGeneration, typeset::TypesetStatus::Empty);
  empty->pageCount = 0;
  empty->lineLog.clear();
  state.OnPageDivisionResult(state.pageDivisionGeneration, std::move(empty));
  EXPECT_EQ(state.resultPageCount, 0);
  EXPECT_TRUE(state.resultValid);
}

TEST_F(PageDivisionStateTest, ChangesRestartTheOneSecondTimer) {
  state.UpdatePageDivisionState();
  state.OnPageDivisionResult(1, Result(1));
  state.RearmPageDivision();
  EXPECT_EQ(host.timerMs, 1000);
  // A second change sets the timer anew, so the second is counted from the last change and a burst
  // of typing leads to one request.
  state.RearmPageDivision();
  EXPECT_EQ(host.timerSets, 2);
  EXPECT_EQ(host.submitted.size(), 1u);  // nothing until the timer fires
  state.OnRequestTimer();
  EXPECT_EQ(host.timerMs, 0);
  EXPECT_EQ(host.submitted, (std::vector<int32_t>{1, 2}));
  // Submitting has cleared the pending change, so a late timer message starts no further run.
  state.OnRequestTimer();  // nothing due any more
  EXPECT_EQ(host.submitted.size(), 2u);

  // Off: no timer and no request.
  host.reading = false;
  state.RearmPageDivision();
  EXPECT_FALSE(state.pageDivisionOn);
  EXPECT_EQ(host.timerMs, 0);
  state.OnRequestTimer();
  EXPECT_EQ(host.submitted.size(), 2u);
}

TEST_F(PageDivisionStateTest, SwitchingOffAndOnReusesTheKeptResult) {
  state.UpdatePageDivisionState();
  state.OnPageDivisionResult(1, Result(1));
  host.reading = false;
  EXPECT_FALSE(state.UpdatePageDivisionState());
  EXPECT_TRUE(host.marks.marks.empty());
  EXPECT_TRUE(state.resultValid);
  host.reading = true;
  EXPECT_TRUE(state.UpdatePageDivisionState());
  // Switching off clears the marks but keeps the result. As nothing changed in between, switching
  // on maps the kept lines again.
  EXPECT_EQ(host.submitted.size(), 1u);  // no new dry run
  EXPECT_EQ(host.marks.marks.size(), 2u);

  // Switching off while a request runs: that request is dropped and a new one is due.
  state.MakeRequest();
  // Generation 2 is still running when reflow turns page division off. Its answer will not be
  // used, so the state is marked dirty, and switching back on submits generation 3.
  host.reflow = true;
  state.UpdatePageDivisionState();
  EXPECT_FALSE(state.requestOutstanding);
  EXPECT_TRUE(state.pageDivisionDirty);
  host.reflow = false;
  state.UpdatePageDivisionState();
  EXPECT_EQ(host.submitted.size(), 3u);
}

TEST_F(PageDivisionStateTest, APrintLayoutChangeDropsTheResultAtOnce) {
  state.UpdatePageDivisionState();
  state.OnPageDivisionResult(1, Result(1));
  EXPECT_FALSE(state.HasPrintLayoutChanged());
  book.pageLayout.insideMargin += 1;
  // Taken before the next call because HasPrintLayoutChanged does more than compare: on a
  // difference it drops the result, clears the marks and raises the generation.
  const int32_t generation = state.pageDivisionGeneration;
  EXPECT_TRUE(state.HasPrintLayoutChanged());
  EXPECT_FALSE(state.resultValid);
  EXPECT_TRUE(host.marks.marks.empty());
  EXPECT_GT(state.pageDivisionGeneration, generation);
  // The result of the request made before the change is stale now.
  state.OnPageDivisionResult(generation, Result(generation));
  EXPECT_FALSE(state.resultValid);
  for (auto change : {+[](BookData& b) { b.justify = !b.justify; }, +[](BookData& b) { b.quoteStyle = 2; },
                      +[](BookData& b) { b.einkMode = 3; }, +[](BookData& b) { b.printStyle.paragraphScale = 2; }}) {
    // The changes pile up on the same book, and each one by itself has to be noticed against the
    // layout of the step before.
    change(book);
    EXPECT_TRUE(state.HasPrintLayoutChanged());
  }
}

TEST_F(PageDivisionStateTest, ToggleForcesATooLargeBookOnAndLeavesTheSettingAlone) {
  state.UpdatePageDivisionState();
  // For a book of normal size the toggle flips the setting and writes it, so these two calls leave
  // false and then true behind.
  state.TogglePageDivision();
  EXPECT_FALSE(state.showPageDivision);
  EXPECT_EQ(host.written, (std::vector<bool>{false}));
  EXPECT_FALSE(state.pageDivisionOn);
  state.TogglePageDivision();
  EXPECT_TRUE(state.pageDivisionOn);

  // This block alone reaches the limit of 600000 units. Page division goes off at the next re-arm
  // while the saved setting stays on, so the menu check follows what is shown and not the setting.
  book.blocks.push_back(TextBlock(2, std::u16string(600000, u'x')));
  state.RearmPageDivision();
  EXPECT_FALSE(state.pageDivisionOn);
  EXPECT_FALSE(state.ToggleChecked());
  // With the setting already on, toggling forces page division for this book. Toggling again
  // switches it off, and neither call writes the setting.
  state.TogglePageDivision();
  EXPECT_TRUE(state.pageDivisionForced);
  EXPECT_TRUE(state.pageDivisionOn);
  EXPECT_TRUE(state.ToggleChecked());
  state.TogglePageDivision();
  EXPECT_FALSE(state.pageDivisionOn);
  EXPECT_FALSE(state.ToggleChecked());
  EXPECT_EQ(host.written.size(), 2u);  // only the two plain toggles wrote the setting

  // A new document forgets the forced state.
  state.ResetPageDivision();
  EXPECT_FALSE(state.pageDivisionForced);
  EXPECT_FALSE(state.pageDivisionOn);  // still too large
}

}  // namespace
}  // namespace blockview
