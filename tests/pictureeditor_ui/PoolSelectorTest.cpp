// The picture pool selector's scrolling: the scroll bar's range and page,
// the clamped ends, wheel steps kept apart by sign, and the scroll-bar
// messages; a pick after scrolling reports the picture under the pointer.
#include <gtest/gtest.h>
#include <wx/frame.h>

#include "pictureeditor/ui/PoolSelectorWnd.h"
#include "platform/ImageCodec.h"
#include "tests/support/EventLoopWaits.h"
#include "tests/support/WxTestSupport.h"

namespace {

using pictureeditor::ui::CImagePoolSelectorWnd;

std::vector<uint8_t> Png(int w, int h) {
  platform::RasterImage image{w, h, std::vector<uint8_t>(size_t(w) * h * 4, 200)};
  return platform::EncodePng(image).bytes;
}

class PoolSelector : public testing::Test {
 protected:
  void SetUp() override {
    for (uint32_t id = 1; id <= 7; ++id) pool_[id] = PictureAsset{Png(40, 20), 40, 20};
    frame_ = new wxFrame(nullptr, wxID_ANY, "Pool", wxDefaultPosition, wxSize(600, 500));
    selector_ = new CImagePoolSelectorWnd(frame_);
    selector_->SetSize(0, 0, 300, 400);
    testsupport::ShowOnScreen(*frame_);
    selector_->pool = &pool_;
    selector_->Show();
    selector_->RebuildLayout();
    ASSERT_TRUE(testsupport::PumpUntil([this] { return selector_->GetClientSize().y > 0; }, testsupport::kEventWait))
        << "the selector was never given a height";
    selector_->RebuildLayout();
  }
  void TearDown() override {
    frame_->Destroy();
    wxTheApp->ProcessPendingEvents();
  }
  void Wheel(int delta) {
    wxMouseEvent e(wxEVT_MOUSEWHEEL);
    e.SetEventObject(selector_);
    e.m_wheelRotation = delta;
    e.m_wheelDelta = 120;
    selector_->GetEventHandler()->ProcessEvent(e);
  }
  void ScrollMessage(wxEventType type, int position = 0) {
    wxScrollWinEvent e(type, position, wxVERTICAL);
    e.SetEventObject(selector_);
    selector_->GetEventHandler()->ProcessEvent(e);
  }
  int Largest() const { return selector_->ContentHeight() - selector_->GetClientSize().y; }

  PicturePool pool_;
  wxFrame* frame_ = nullptr;
  CImagePoolSelectorWnd* selector_ = nullptr;
};

TEST_F(PoolSelector, OneColumnOfSevenScrollsWithinItsContent) {
  // A client under 2 x 12 + 2 x 200 wide keeps one column: seven cells of
  // 200 below a 12 px margin, and 12 px after the last.
  ASSERT_EQ(selector_->Cells().size(), 7u);
  EXPECT_EQ(selector_->ContentHeight(), 12 + 7 * 200 + 12);
  EXPECT_EQ(selector_->GetScrollRange(wxVERTICAL), selector_->ContentHeight());
  EXPECT_EQ(selector_->GetScrollThumb(wxVERTICAL), selector_->GetClientSize().y);
  ASSERT_GT(Largest(), 0);

  // Two wheel notches of 60 one way make one step of 48; 60 and then -60
  // scroll nothing.
  Wheel(-60);
  EXPECT_EQ(selector_->ScrollPosition(), 0);
  Wheel(-60);
  EXPECT_EQ(selector_->ScrollPosition(), 48);
  Wheel(-60);
  Wheel(60);
  EXPECT_EQ(selector_->ScrollPosition(), 48);

  // Lines of 32, pages of the client height, the thumb where it is put;
  // both ends stop.
  ScrollMessage(wxEVT_SCROLLWIN_LINEDOWN);
  EXPECT_EQ(selector_->ScrollPosition(), 80);
  ScrollMessage(wxEVT_SCROLLWIN_LINEUP);
  ScrollMessage(wxEVT_SCROLLWIN_LINEUP);
  ScrollMessage(wxEVT_SCROLLWIN_LINEUP);
  EXPECT_EQ(selector_->ScrollPosition(), 0);
  ScrollMessage(wxEVT_SCROLLWIN_PAGEDOWN);
  EXPECT_EQ(selector_->ScrollPosition(), selector_->GetClientSize().y);
  ScrollMessage(wxEVT_SCROLLWIN_THUMBTRACK, 100000);
  EXPECT_EQ(selector_->ScrollPosition(), Largest());
  EXPECT_EQ(selector_->GetScrollPos(wxVERTICAL), Largest());
  for (int i = 0; i < 5; ++i) Wheel(-120);
  EXPECT_EQ(selector_->ScrollPosition(), Largest());

  // The last cell's middle, moved up by the scroll position, picks id 7.
  uint32_t picked = 0;
  selector_->onPick = [&picked](uint32_t id) { picked = id; };
  const auto& last = selector_->Cells().back().rect;
  wxMouseEvent down(wxEVT_LEFT_DOWN);
  down.SetEventObject(selector_);
  down.SetPosition({(last.left + last.right) / 2, (last.top + last.bottom) / 2 - selector_->ScrollPosition()});
  selector_->GetEventHandler()->ProcessEvent(down);
  EXPECT_EQ(picked, 7u);
  EXPECT_FALSE(selector_->IsShown());
}

TEST_F(PoolSelector, AnEmptyPoolHasNothingToScroll) {
  pool_.clear();
  pool_[3] = PictureAsset{};  // no bytes: not shown
  selector_->RebuildLayout();
  EXPECT_TRUE(selector_->Cells().empty());
  EXPECT_EQ(selector_->ContentHeight(), 0);
  Wheel(-240);
  ScrollMessage(wxEVT_SCROLLWIN_LINEDOWN);
  EXPECT_EQ(selector_->ScrollPosition(), 0);
  // The page holds the whole (empty) range, so the bar hides.
  EXPECT_LE(selector_->GetScrollRange(wxVERTICAL), selector_->GetScrollThumb(wxVERTICAL));
}

}  // namespace
