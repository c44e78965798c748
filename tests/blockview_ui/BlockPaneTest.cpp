// The block pane in a window under Xvfb, driven by synthetic events: the
// sample book opened and painted, wheel scrolling with its remainder, a
// resize that lays out only the visible blocks and then exactly one full
// reflow, Ctrl+wheel font size kept in the settings, split, join, insert
// and delete through the card buttons, drag selection and a multi-block
// drag move, each edit one undo step; the scrollbar's chapter bands and
// tooltip. Pictures of the pane go to the build's artifacts folder.
#include <cairo.h>

#include <filesystem>
#include <set>

#include "PaneTestSupport.h"
#include "platform/Archive.h"
#include "platform/ImageCodec.h"
#include "tests/support/EventLoopWaits.h"

namespace panetest {
namespace {

namespace fs = std::filesystem;

void WritePicture(cairo_surface_t* surface, const std::string& name, int left = 0) {
  const fs::path folder = QUILLFERN_ARTIFACTS_DIR;
  fs::create_directories(folder);
  const int width = cairo_image_surface_get_width(surface) - left;
  const int height = cairo_image_surface_get_height(surface);
  cairo_surface_t* part = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  cairo_t* cr = cairo_create(part);
  cairo_set_source_surface(cr, surface, -left, 0);
  cairo_paint(cr);
  cairo_destroy(cr);
  const fs::path file = folder / name;
  EXPECT_EQ(cairo_surface_write_to_png(part, file.c_str()), CAIRO_STATUS_SUCCESS);
  cairo_surface_destroy(part);
  EXPECT_GT(fs::file_size(file), 0u);
}

size_t DistinctColours(cairo_surface_t* surface) {
  cairo_surface_flush(surface);
  std::set<uint32_t> colours;
  const int width = cairo_image_surface_get_width(surface), height = cairo_image_surface_get_height(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  for (int y = 0; y < height; y += 3)
    for (int x = 0; x < width; x += 3) colours.insert(reinterpret_cast<const uint32_t*>(data + y * stride)[x]);
  return colours.size();
}

void AddBlocks(CBrindlecastDoc& doc, const std::vector<std::u16string>& texts) {
  for (const auto& text : texts) doc.book.blocks.push_back(doc.NewTextBlock(text, {}));
  doc.book.printStyle.bodyFont = u"Liberation Serif";
  doc.book.selectedBlockId = doc.book.blocks.front().id;
}

using BlockPaneTest = PaneFixture;

TEST_F(BlockPaneTest, OpensTheSampleBookAndPaintsIt) {
  LoadSampleBook(doc_);
  Open();
  EXPECT_EQ(pane_->renderer.layouts.size(), doc_.book.blocks.size());
  EXPECT_GT(pane_->ContentHeight(), 5 * 640);
  pane_->PaintNow();
  cairo_surface_t* frame = pane_->BackBuffer();
  ASSERT_NE(frame, nullptr);
  EXPECT_GT(DistinctColours(frame), 20u);  // text, cards and the scrollbar, not an empty column
  EXPECT_EQ(pane_->Overview().bands.size(), 5u);
  WritePicture(frame, "block_pane_sample_book.png");
}

// A book read from a file shows each picture card first as a place of its
// size; the thumbnails of the cards on screen are made on the pane's
// thread and painted, while those further down wait until they are shown.
TEST_F(BlockPaneTest, PicturesOfAReadBookAreMadeAsTheirCardsComeOnScreen) {
  CBrindlecastDoc written;
  for (int i = 0; i < 8; ++i) {
    written.book.blocks.push_back(written.NewTextBlock(u"A photograph.", {}));
    platform::RasterImage image{800, 600, std::vector<uint8_t>(size_t{800} * 600 * 4, 255)};
    for (size_t p = 0; p < image.pixels.size(); p += 4) image.pixels[p] = static_cast<uint8_t>(20 + 20 * i);
    written.book.blocks.push_back(written.NewPictureBlock(platform::EncodePng(image).bytes, 800, 600));
  }
  written.book.printStyle.bodyFont = u"Liberation Serif";
  auto store = platform::Archive::ForStoring();
  written.Serialize(store);
  const std::vector<uint8_t> bytes = store.TakeBuffer();
  auto load = platform::Archive::ForLoading(bytes);
  doc_.Serialize(load);
  doc_.book.selectedBlockId = doc_.book.blocks.front().id;
  const uint32_t first = doc_.book.blocks[1].id, last = doc_.book.blocks.back().id;
  ASSERT_TRUE(doc_.book.blocks[1].picture.ThumbnailDue());

  Open(880, 400);
  const auto onScreenMade = [&] {
    pane_->Update();
    return !pane_->MakingThumbnail() &&
           pane_->renderer.DueThumbnailsInWindow(pane_->ScrollY(), pane_->ScrollY() + 400).empty();
  };
  ASSERT_TRUE(testsupport::PumpUntil(onScreenMade, testsupport::kEventWait));
  EXPECT_FALSE(doc_.book.blocks[1].picture.thumbnail.empty());
  EXPECT_TRUE(doc_.book.FindBlock(last)->picture.ThumbnailDue());
  // The card shows the picture's red, not the place's grey.
  pane_->PaintNow();
  cairo_surface_t* painted = pane_->BackBuffer();
  const blockview::BlockLayout& card = Layout(first);
  const int x = (card.card.left + card.card.right) / 2;
  const int y = card.card.top + pane_->renderer.cardPadding + card.pictureHeight / 2 - pane_->ScrollY();
  cairo_surface_flush(painted);
  const auto* row = cairo_image_surface_get_data(painted) + y * cairo_image_surface_get_stride(painted);
  EXPECT_NEAR(int((reinterpret_cast<const uint32_t*>(row)[x] >> 16) & 0xFF), 20, 3);

  pane_->ScrollBlockToTop(last);
  ASSERT_TRUE(testsupport::PumpUntil(onScreenMade, testsupport::kEventWait));
  EXPECT_FALSE(doc_.book.FindBlock(last)->picture.ThumbnailDue());
}

TEST_F(BlockPaneTest, WheelScrollsByWholeNotchesAndKeepsTheRemainder) {
  LoadSampleBook(doc_);
  Open();
  for (int i = 0; i < 3; ++i) Wheel(-40);
  EXPECT_EQ(pane_->ScrollY(), 48);  // three thirds of a notch backwards: one step down
  Wheel(-80);
  Wheel(40);  // the direction changed: the -80 is dropped, 40 is kept
  EXPECT_EQ(pane_->ScrollY(), 48);
  Wheel(80);
  EXPECT_EQ(pane_->ScrollY(), 0);
  Wheel(120);
  EXPECT_EQ(pane_->ScrollY(), 0);  // clamped at the top
  for (int i = 0; i < 100000 / 48; ++i) Wheel(-120);
  EXPECT_EQ(pane_->ScrollY(), pane_->ContentHeight() - pane_->GetClientSize().y);  // clamped at the end
}

TEST_F(BlockPaneTest, ResizeLaysOutTheVisibleBlocksThenOneDeferredFullReflow) {
  LoadSampleBook(doc_);
  Open();
  const int32_t full = pane_->FullReflowCount(), visible = pane_->VisibleRelayoutCount();
  for (int width : {860, 820, 780, 740}) {
    pane_->SetSize(0, 0, width, 640);
    Settle();
  }
  EXPECT_EQ(pane_->FullReflowCount(), full);
  EXPECT_GE(pane_->VisibleRelayoutCount() - visible, 4);
  EXPECT_TRUE(pane_->DeferredReflowPending());
  ASSERT_TRUE(testsupport::PumpUntil([&] { return !pane_->DeferredReflowPending(); }, testsupport::kWaitBound))
      << "the deferred reflow never ran";
  EXPECT_EQ(pane_->FullReflowCount(), full + 1);
  EXPECT_EQ(pane_->renderer.layouts.size(), doc_.book.blocks.size());
  // Only the height changed: no layout at all.
  pane_->SetSize(0, 0, 740, 600);
  Settle();
  EXPECT_EQ(pane_->FullReflowCount(), full + 1);
  EXPECT_FALSE(pane_->DeferredReflowPending());
}

TEST_F(BlockPaneTest, CtrlWheelChangesTheFontSizeAndKeepsItInTheSettings) {
  AddBlocks(doc_, {u"One block of text.", u"Another block."});
  Open();
  Wheel(120, true);
  EXPECT_EQ(pane_->renderer.fontPointSize, 12);
  EXPECT_EQ(settings_->GetInt(u"BlockPane", u"FontSize", 0), 12);
  EXPECT_TRUE(pane_->DeferredReflowPending());  // the whole book follows once the size has settled
  EXPECT_EQ(pane_->ScrollY(), 0);  // Ctrl+wheel never scrolls
  Wheel(-120, true);
  Wheel(-120, true);
  EXPECT_EQ(settings_->GetInt(u"BlockPane", u"FontSize", 0), 10);
  pane_->renderer.fontPointSize = 28;
  settings_->WriteInt(u"BlockPane", u"FontSize", 0);
  Wheel(120, true);  // at the largest size: unchanged, still written and laid out
  EXPECT_EQ(pane_->renderer.fontPointSize, 28);
  EXPECT_EQ(settings_->GetInt(u"BlockPane", u"FontSize", 0), 28);
  // A new pane starts at the kept size.
  auto* second = new blockview::ui::CBlockPane(*settings_);
  ASSERT_TRUE(second->Create(frame_));
  EXPECT_EQ(second->renderer.fontPointSize, 28);
}

TEST_F(BlockPaneTest, SplitAtALineFeedAndJoinAreOneUndoStepEach) {
  AddBlocks(doc_, {u"Alpha one.\nAlpha two.", u"Beta.", u"Gamma."});
  const uint32_t first = doc_.book.blocks[0].id;
  Open();
  ASSERT_FALSE(Layout(first).splitButton.IsEmpty());
  Click(Centre(Layout(first).splitButton));
  ASSERT_EQ(doc_.book.blocks.size(), 4u);
  EXPECT_EQ(doc_.book.blocks[0].versions[0].text.str(), u"Alpha one.");
  EXPECT_EQ(doc_.book.blocks[1].versions[0].text.str(), u"Alpha two.");
  EXPECT_EQ(doc_.UndoSteps().size(), 1u);
  EXPECT_EQ(pane_->renderer.layouts.size(), 4u);  // the pane laid the new block out
  ASSERT_TRUE(doc_.Undo());
  ASSERT_EQ(doc_.book.blocks.size(), 3u);
  EXPECT_EQ(doc_.book.blocks[0].versions[0].text.str(), u"Alpha one.\nAlpha two.");
  EXPECT_EQ(doc_.book.selectedBlockId, first);
  ASSERT_TRUE(doc_.Redo());
  ASSERT_EQ(doc_.book.blocks.size(), 4u);
  EXPECT_EQ(doc_.book.selectedBlockId, first);
  Settle();

  const blockview::BlockLayout& joined = Layout(first);
  ASSERT_FALSE(joined.joinButton.IsEmpty());
  Click(Centre(joined.joinButton));
  ASSERT_EQ(doc_.book.blocks.size(), 3u);
  EXPECT_EQ(doc_.book.blocks[0].versions[0].text.str(), u"Alpha one.\nAlpha two.");
  EXPECT_EQ(doc_.UndoSteps().size(), 2u);
  EXPECT_EQ(pane_->renderer.layouts.size(), 3u);
  ASSERT_TRUE(doc_.Undo());
  EXPECT_EQ(doc_.book.blocks.size(), 4u);
  EXPECT_EQ(pane_->renderer.layouts.size(), 4u);
}

// Pixels of the back buffer's row y from x0 up to x1 that have `colour`
// (a palette colour, 0x00BBGGRR).
int CountColour(cairo_surface_t* surface, int y, int x0, int x1, uint32_t colour) {
  cairo_surface_flush(surface);
  const auto* row = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(surface) +
                                                      y * cairo_image_surface_get_stride(surface));
  const uint32_t wanted = ((colour & 0xFF) << 16) | (colour & 0xFF00) | ((colour >> 16) & 0xFF);
  int count = 0;
  for (int x = x0; x < x1; ++x) count += (row[x] & 0xFFFFFFu) == wanted;
  return count;
}

// In manual-split mode the split point under the mouse is drawn in the
// accent colour with longer, thicker dashes; moving off it puts it back.
TEST_F(BlockPaneTest, TheSplitPointUnderTheMouseShowsInTheAccentColour) {
  AddBlocks(doc_, {u"Alpha one.\nAlpha two.", u"Beta."});
  const uint32_t first = doc_.book.blocks[0].id;
  Open();
  pane_->SetManualSplitMode(true);
  Settle();
  ASSERT_EQ(Layout(first).splitPoints.size(), 1u);
  const blockview::Rect point = Layout(first).splitPoints[0].rectangle;
  const wxPoint centre = Centre(point);
  const uint32_t accent = pane_->renderer.palette[5];
  // Dashes from 12 right of the point's left edge; a 4-pixel dash covers
  // the row two above the centre line, a 3-pixel one does not.
  const int left = point.left + 12, right = point.right;

  pane_->PaintNow();
  EXPECT_EQ(CountColour(pane_->BackBuffer(), centre.y, left, right, accent), 0);
  MoveTo(centre);
  pane_->PaintNow();
  const int lit = CountColour(pane_->BackBuffer(), centre.y, left, right, accent);
  // Dashes 10 long alternating with gaps of the panel colour: about half.
  EXPECT_GT(lit, (right - left) * 2 / 5);
  EXPECT_LT(lit, (right - left) * 3 / 5 + 10);
  EXPECT_GT(CountColour(pane_->BackBuffer(), centre.y - 2, left, right, accent), (right - left) * 2 / 5);
  WritePicture(pane_->BackBuffer(), "block_pane_split_hover.png");

  MoveTo({centre.x, Centre(Layout(first).card).y + 200});
  pane_->PaintNow();
  EXPECT_EQ(CountColour(pane_->BackBuffer(), centre.y, left, right, accent), 0);
}

TEST_F(BlockPaneTest, InsertAndDeleteButtonsActOnlyWhenReleasedOnThemselves) {
  AddBlocks(doc_, {u"First.", u"Second."});
  const uint32_t first = doc_.book.blocks[0].id, second = doc_.book.blocks[1].id;
  Open();
  const wxPoint insert = Centre(Layout(first).insert);
  Press(insert);
  EXPECT_EQ(pane_->renderer.dropIndex, 1);  // where the new block will go
  Release(insert);
  ASSERT_EQ(doc_.book.blocks.size(), 3u);
  const uint32_t added = doc_.book.blocks[1].id;
  EXPECT_EQ(doc_.book.selectedBlockId, added);
  EXPECT_EQ(pane_->renderer.dropIndex, -1);
  Settle();

  const wxPoint remove = Centre(Layout(added).deleteButton);
  Press(remove);
  Release(Centre(Layout(second).card));  // released elsewhere: nothing
  EXPECT_EQ(doc_.book.blocks.size(), 3u);
  Press(remove);
  Release(remove);
  EXPECT_EQ(Ids(), (std::vector<uint32_t>{first, second}));
  EXPECT_EQ(doc_.UndoSteps().size(), 2u);
  ASSERT_TRUE(doc_.Undo());
  EXPECT_EQ(Ids(), (std::vector<uint32_t>{first, added, second}));
  EXPECT_EQ(doc_.book.selectedBlockId, added);
  ASSERT_TRUE(doc_.Undo());
  EXPECT_EQ(Ids(), (std::vector<uint32_t>{first, second}));
  EXPECT_EQ(doc_.book.selectedBlockId, first);
  ASSERT_TRUE(doc_.Redo());
  EXPECT_EQ(doc_.book.selectedBlockId, added);
  Settle();

  // The Delete key removes the current block.
  ASSERT_TRUE(doc_.SelectBlock(second));
  Key(WXK_DELETE);
  EXPECT_EQ(Ids(), (std::vector<uint32_t>{first, added}));
}

TEST_F(BlockPaneTest, VersionArrowsSwitchTheLiveVersionAsOneUndoStep) {
  AddBlocks(doc_, {u"Current block.", u"The colour of the sea."});
  BookBlock& block = doc_.book.blocks[1];
  BlockVersion& second = block.versions.emplace_back();
  second.id = doc_.nextVersionId++;
  second.SetText(u"The color of the sea.");
  const uint32_t id = block.id;
  Open();
  ASSERT_TRUE(Layout(id).hasNextVersion);
  Click(Centre(Layout(id).nextVersion));
  EXPECT_EQ(doc_.book.FindBlock(id)->liveIndex, 1u);
  EXPECT_EQ(doc_.book.selectedBlockId, id);  // the block became current
  ASSERT_EQ(doc_.UndoSteps().size(), 1u);
  EXPECT_EQ(Layout(id).shownText, u"The color of the sea.");
  ASSERT_TRUE(doc_.Undo());
  EXPECT_EQ(doc_.book.FindBlock(id)->liveIndex, 0u);
  EXPECT_EQ(Layout(id).shownText, u"The colour of the sea.");
  Settle();
  Click(Centre(Layout(id).previousVersion));  // already the first: nothing
  EXPECT_EQ(doc_.book.FindBlock(id)->liveIndex, 0u);
}

TEST_F(BlockPaneTest, GutterDragSelectsTheBlocksItPasses) {
  AddBlocks(doc_, {u"One.", u"Two.", u"Three.", u"Four.", u"Five."});
  const std::vector<uint32_t> ids = Ids();
  Open();
  const auto& second = Layout(ids[1]);
  const wxPoint start(10, (second.card.top + second.card.bottom) / 2 - pane_->ScrollY());
  Press(start);
  EXPECT_EQ(doc_.book.selectedBlockId, ids[1]);
  MoveTo({10, Centre(Layout(ids[3]).card).y});
  EXPECT_EQ(pane_->SelectedBlockIds(), (std::vector<uint32_t>{ids[1], ids[2], ids[3]}));
  MoveTo(start);  // back to the start: recomputed from the list at the press
  EXPECT_EQ(pane_->SelectedBlockIds(), (std::vector<uint32_t>{ids[1]}));
  MoveTo({10, Centre(Layout(ids[0]).card).y});
  Release({10, Centre(Layout(ids[0]).card).y});
  EXPECT_EQ(pane_->SelectedBlockIds(), (std::vector<uint32_t>{ids[1], ids[0]}));
  EXPECT_FALSE(pane_->HasCapture());
}

TEST_F(BlockPaneTest, GutterDragBelowTheWindowScrollsAndGrowsTheSelection) {
  LoadSampleBook(doc_, 1);
  Open();
  const uint32_t start = doc_.book.blocks[1].id;
  Press({10, Centre(Layout(start).card).y});
  const int bottom = pane_->GetClientSize().y;
  MoveTo({10, bottom - 10});
  MoveTo({10, bottom + 40});  // beyond the edge: faster
  const size_t before = pane_->SelectedBlockIds().size();
  for (int tick = 0; tick < 10; ++tick) pane_->RunTimer(blockview::ui::kTimerAutoscroll);
  const int32_t scrolled = pane_->ScrollY();
  EXPECT_EQ(scrolled, 10 * blockview::AutoscrollStep(bottom + 40, 0, bottom, 50));
  EXPECT_GT(pane_->SelectedBlockIds().size(), before);
  Release({10, bottom + 40});
  pane_->RunTimer(blockview::ui::kTimerAutoscroll);
  EXPECT_EQ(pane_->ScrollY(), scrolled);  // releasing stops the scrolling
  EXPECT_FALSE(pane_->HasCapture());
}

TEST_F(BlockPaneTest, MultiSelectDragMovesTheSelectionAsOneUndoStep) {
  AddBlocks(doc_, {u"Block one.", u"Block two.", u"Block three.", u"Block four.", u"Block five.", u"Block six."});
  const std::vector<uint32_t> ids = Ids();
  Open();
  Click(Centre(Layout(ids[3]).card), true);  // Ctrl: the current block and this one
  Click(Centre(Layout(ids[4]).card), true);
  EXPECT_EQ(pane_->SelectedBlockIds(), (std::vector<uint32_t>{ids[0], ids[3], ids[4]}));
  pane_->SetRearrangeMode(true);
  Settle();

  // A drop right after one of the moved blocks is refused.
  const wxPoint handle = Centre(Layout(ids[3]).gutter);
  Press(handle);
  MoveTo({handle.x, Centre(Layout(ids[4]).card).y + 1});
  Release({handle.x, Centre(Layout(ids[4]).card).y + 1});
  EXPECT_EQ(Ids(), ids);
  EXPECT_TRUE(doc_.UndoSteps().empty());

  // Dropped below the last block: the selection moves to the end, in book order.
  Press(handle);
  const auto& last = Layout(ids[5]);
  MoveTo({handle.x, last.card.bottom - pane_->ScrollY() + 2});
  EXPECT_EQ(pane_->renderer.dropIndex, 6);
  Release({handle.x, last.card.bottom - pane_->ScrollY() + 2});
  const std::vector<uint32_t> moved{ids[1], ids[2], ids[5], ids[0], ids[3], ids[4]};
  EXPECT_EQ(Ids(), moved);
  EXPECT_EQ(doc_.book.selectedBlockId, ids[0]);
  EXPECT_EQ(doc_.UndoSteps().size(), 1u);
  EXPECT_EQ(pane_->renderer.draggedBlockId, 0u);
  ASSERT_TRUE(doc_.Undo());
  EXPECT_EQ(Ids(), ids);
  EXPECT_EQ(doc_.book.selectedBlockId, ids[0]);
  ASSERT_TRUE(doc_.Redo());
  EXPECT_EQ(Ids(), moved);
  Settle();

  // A single block with Ctrl held at the release is copied, not moved.
  ASSERT_TRUE(doc_.SelectBlock(ids[2]));
  Click(Centre(Layout(ids[2]).card));  // a plain click empties the multi-selection
  EXPECT_TRUE(pane_->SelectedBlockIds().empty());
  Settle();
  const wxPoint single = Centre(Layout(ids[2]).gutter);
  Press(single);
  MoveTo({single.x, 2}, true);
  Release({single.x, 2}, true);
  ASSERT_EQ(doc_.book.blocks.size(), 7u);
  EXPECT_EQ(doc_.book.blocks[0].versions[0].text.str(), u"Block three.");
  EXPECT_NE(doc_.book.blocks[0].id, ids[2]);
}

TEST_F(BlockPaneTest, ScrollbarShowsChapterBandsWithATooltipAndJumps) {
  LoadSampleBook(doc_);
  Open();
  pane_->PaintNow();
  const auto& bands = pane_->Overview().bands;
  ASSERT_EQ(bands.size(), 5u);
  const blockview::Rect column = pane_->Overview().bandColumn;
  const auto& third = bands[2];
  MoveTo({(column.left + column.right) / 2, (third.top + third.bottom) / 2});
  EXPECT_EQ(pane_->HoveredChapterBand(), 2);
  pane_->PaintNow();
  WritePicture(pane_->BackBuffer(), "block_pane_scrollbar_tooltip.png", pane_->GetClientSize().x - 320);

  // A press on a band outside the thumb selects the chapter and scrolls to it.
  const auto& last = bands[4];
  Press({(column.left + column.right) / 2, (last.top + last.bottom) / 2});
  EXPECT_EQ(doc_.book.selectedBlockId, last.blockId);
  const int32_t top = pane_->renderer.FindLayout(last.blockId)->card.top;
  EXPECT_LE(pane_->ScrollY(), top);
  EXPECT_GT(pane_->ScrollY(), top - 100);
  EXPECT_EQ(pane_->HoveredChapterBand(), -1);

  // The arrows step through blocks.
  const uint32_t before = doc_.book.selectedBlockId;
  const blockview::Rect down = pane_->Scrollbar().downArrow;
  Press({(down.left + down.right) / 2, (down.top + down.bottom) / 2});
  EXPECT_EQ(doc_.book.IndexOfBlock(doc_.book.selectedBlockId), doc_.book.IndexOfBlock(before) + 1);
}

TEST_F(BlockPaneTest, ThumbDragScrollsToTheEnd) {
  LoadSampleBook(doc_);
  Open();
  pane_->PaintNow();
  const blockview::Rect thumb = pane_->ThumbRect(), track = pane_->Scrollbar().track;
  const wxPoint grab((thumb.left + thumb.right) / 2, thumb.top + 3);
  Press(grab);
  MoveTo({grab.x, track.bottom + 50});
  Release({grab.x, track.bottom + 50});
  EXPECT_EQ(pane_->ScrollY(), pane_->ContentHeight() - pane_->GetClientSize().y);
  EXPECT_FALSE(pane_->HasCapture());
}

}  // namespace
}  // namespace panetest
