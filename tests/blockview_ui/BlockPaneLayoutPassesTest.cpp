// The block pane lays a long book out in passes: what the window shows
// first, the rest after the first paint, a step per idle event. Opening,
// reloading, a replaced book and a Ctrl+wheel step; the screen keeps its
// blocks while the rest is laid out, and the end is the full layout's.
#include <vector>

#include "PaneTestSupport.h"

namespace panetest {
namespace {

using blockview::BlockLayout;
using blockview::CBlockRenderer;

class BlockPaneLayoutPassesTest : public PaneFixture {
 protected:
  // Every block that meets the client area is laid out.
  void ExpectScreenLaidOut() {
    const int32_t top = pane_->ScrollY(), bottom = top + pane_->GetClientSize().y;
    int shown = 0;
    for (const BlockLayout& l : pane_->renderer.layouts) {
      if (l.card.bottom < top || l.card.top > bottom) continue;
      ++shown;
      EXPECT_NE(l.dirty, CBlockRenderer::kLayoutWaiting) << "block " << l.blockId << " is on screen unlaid";
      EXPECT_FALSE(l.rows.empty() && !l.chapterHeader) << "block " << l.blockId;
    }
    EXPECT_GT(shown, 0);
  }
  // The cards follow each other down the column without overlapping.
  void ExpectStacked() {
    const auto& layouts = pane_->renderer.layouts;
    for (size_t i = 1; i < layouts.size(); ++i)
      ASSERT_GE(layouts[i].card.top, layouts[i - 1].card.bottom) << "block " << layouts[i].blockId;
  }
  size_t Waiting() const {
    size_t count = 0;
    for (const BlockLayout& l : pane_->renderer.layouts) count += l.dirty == CBlockRenderer::kLayoutWaiting ? 1 : 0;
    return count;
  }
  // Idle events until the layout is complete; the number of steps.
  int RunIdleUntilLaidOut() {
    int steps = 0;
    while (pane_->renderer.LayoutPending() && steps < 100000) {
      wxIdleEvent idle;
      pane_->GetEventHandler()->ProcessEvent(idle);
      ++steps;
      if (pane_->renderer.LayoutPending()) {
        EXPECT_TRUE(idle.MoreRequested());
      }
    }
    return steps;
  }
  // The card of each block after the passes equals the one a full layout
  // gives, and so does the content height.
  void ExpectFullLayout() {
    const std::vector<BlockLayout> passes = pane_->renderer.layouts;
    const int32_t height = pane_->ContentHeight();
    pane_->ReflowAll();
    ASSERT_EQ(passes.size(), pane_->renderer.layouts.size());
    for (size_t i = 0; i < passes.size(); ++i) {
      EXPECT_EQ(passes[i].card, pane_->renderer.layouts[i].card) << "block " << passes[i].blockId;
      EXPECT_EQ(passes[i].rows.size(), pane_->renderer.layouts[i].rows.size()) << "block " << passes[i].blockId;
    }
    EXPECT_EQ(height, pane_->ContentHeight());
  }
  // The first block on screen.
  uint32_t FirstOnScreen() const {
    for (const BlockLayout& l : pane_->renderer.layouts)
      if (l.card.bottom > pane_->ScrollY()) return l.blockId;
    return 0;
  }
  // The client y of a block's card.
  int32_t ScreenTop(uint32_t id) const { return pane_->renderer.FindLayout(id)->card.top - pane_->ScrollY(); }
};

TEST_F(BlockPaneLayoutPassesTest, OpeningLaysOutTheFirstScreenThenTheRestWhenIdle) {
  LoadSampleBook(doc_, 12);
  pane_->SetSize(0, 0, 880, 640);
  pane_->SetDocument(&doc_);
  // Before the first paint only the first screen is laid out.
  EXPECT_TRUE(pane_->renderer.LayoutPending());
  EXPECT_TRUE(pane_->DeferredReflowPending());
  EXPECT_FALSE(pane_->CanAnimate());
  ASSERT_EQ(pane_->renderer.layouts.size(), doc_.book.blocks.size());
  EXPECT_GT(Waiting(), doc_.book.blocks.size() / 2);
  ExpectScreenLaidOut();
  EXPECT_GT(pane_->ContentHeight(), 20 * 640);  // the estimated column, for the scrollbar
  pane_->PaintNow();
  EXPECT_EQ(pane_->Overview().bands.size(), 12u);

  EXPECT_GT(RunIdleUntilLaidOut(), 1);
  EXPECT_FALSE(pane_->DeferredReflowPending());
  EXPECT_EQ(Waiting(), 0u);
  EXPECT_EQ(pane_->ScrollY(), 0);
  ExpectFullLayout();
}

// Scrolled into the middle before the layout is complete: painting lays out
// what comes on screen, and that block stays put on screen while the blocks
// above it get their real heights.
TEST_F(BlockPaneLayoutPassesTest, TheScreenKeepsItsBlocksWhileTheRestIsLaidOut) {
  LoadSampleBook(doc_, 12);
  pane_->SetSize(0, 0, 880, 640);
  pane_->SetDocument(&doc_);
  const uint32_t middle = doc_.book.blocks[doc_.book.blocks.size() * 3 / 4].id;
  pane_->ScrollBlockToTop(middle);
  ASSERT_GT(pane_->ScrollY(), 0);
  pane_->PaintNow();
  ExpectScreenLaidOut();
  ExpectStacked();
  const uint32_t first = FirstOnScreen();
  const int32_t screenTop = ScreenTop(first);
  pane_->ContinueLayout();
  EXPECT_EQ(ScreenTop(first), screenTop);
  RunIdleUntilLaidOut();
  EXPECT_EQ(ScreenTop(first), screenTop);
  ExpectFullLayout();
}

// A reloaded book (the document's reload hint) and a book replaced under
// the pane (an import's rebuild hint) are laid out in passes too.
TEST_F(BlockPaneLayoutPassesTest, ReloadAndReplacedBookAreLaidOutInPasses) {
  doc_.book.blocks.push_back(doc_.NewTextBlock(u"A book of one block.", {}));
  Open();
  for (const DocumentUpdateHint hint : {HintDocumentReloaded, HintRebuildAll}) {
    SCOPED_TRACE(static_cast<int>(hint));
    doc_.book.blocks.clear();
    LoadSampleBook(doc_, 12);
    const int32_t full = pane_->FullReflowCount();
    doc_.UpdateAllViews(hint);
    EXPECT_EQ(pane_->FullReflowCount(), full + 1);
    EXPECT_TRUE(pane_->renderer.LayoutPending());
    ExpectScreenLaidOut();
    // A change of the selection meanwhile only refreshes the blocks' states.
    doc_.SelectBlock(doc_.book.blocks[1].id);
    EXPECT_TRUE(pane_->renderer.LayoutPending());
    RunIdleUntilLaidOut();
    ExpectFullLayout();
  }
}

// A book replaced as an import replaces it (the reload hint), whose blocks
// are numbered from the start again: its first block, a lead-in before the
// first chapter, takes room above it that the old book's first block did not
// have. The view starts at the top of the new book all the same, and stays
// there while the rest is laid out.
TEST_F(BlockPaneLayoutPassesTest, AReplacedBookIsShownFromItsTop) {
  doc_.book.blocks.push_back(doc_.NewTextBlock(u"", {}));  // File > New's book
  Open();
  ASSERT_EQ(pane_->ScrollY(), 0);
  const BlockLayout before = *pane_->renderer.FindLayout(doc_.book.blocks.front().id);
  BookBlock leadIn = doc_.NewTextBlock(u"Words before the first chapter, as a title page leaves them.", {});
  leadIn.id = doc_.book.blocks.front().id;
  doc_.book.blocks.clear();
  doc_.book.blocks.push_back(std::move(leadIn));
  LoadSampleBook(doc_, 12);
  doc_.UpdateAllViews(HintDocumentReloaded);
  const BlockLayout& first = *pane_->renderer.FindLayout(doc_.book.blocks.front().id);
  ASSERT_GT(first.card.top, before.card.top) << "the lead-in takes room above it";
  EXPECT_EQ(pane_->ScrollY(), 0);
  RunIdleUntilLaidOut();
  EXPECT_EQ(pane_->ScrollY(), 0);
  ExpectFullLayout();
}

// One Ctrl+wheel step lays out the screen at the new size at once; the rest
// follows in passes once the deferred timer has fired (another step may
// come first), and the block at the top of the screen stays there
// throughout.
TEST_F(BlockPaneLayoutPassesTest, ZoomStepLaysOutTheScreenFirst) {
  LoadSampleBook(doc_, 12);
  pane_->renderer.SetFontPointSize(11);
  Open();
  const uint32_t middle = doc_.book.blocks[doc_.book.blocks.size() / 2].id;
  doc_.SelectBlock(middle);
  pane_->ScrollBlockToTop(middle);
  const int32_t oldHeight = pane_->renderer.FindLayout(middle)->card.Height();
  const uint32_t first = FirstOnScreen();
  const int32_t screenTop = ScreenTop(first);
  const int32_t full = pane_->FullReflowCount();
  Wheel(120, true);
  EXPECT_EQ(pane_->renderer.fontPointSize, 12);
  EXPECT_TRUE(pane_->DeferredReflowPending());
  EXPECT_TRUE(pane_->renderer.LayoutPending());
  ExpectScreenLaidOut();
  EXPECT_GT(pane_->renderer.FindLayout(middle)->card.Height(), oldHeight);
  EXPECT_EQ(ScreenTop(first), screenTop);
  ExpectStacked();
  EXPECT_GT(Waiting(), doc_.book.blocks.size() / 2);
  // Nothing more before the timer: a second step may follow at once.
  wxIdleEvent idle;
  pane_->GetEventHandler()->ProcessEvent(idle);
  EXPECT_GT(Waiting(), doc_.book.blocks.size() / 2);
  pane_->RunTimer(blockview::ui::kTimerDeferredReflow);
  EXPECT_EQ(pane_->FullReflowCount(), full + 1);
  EXPECT_TRUE(pane_->renderer.LayoutPending());
  EXPECT_EQ(ScreenTop(first), screenTop);
  RunIdleUntilLaidOut();
  EXPECT_EQ(ScreenTop(first), screenTop);
  ExpectFullLayout();
}

}  // namespace
}  // namespace panetest
