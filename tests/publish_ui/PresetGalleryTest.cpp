// Tests of the preset gallery by itself: cards per view and scrolling by
// wheel, the family tabs, damaged entries, thumbnails that do not match
// their size.
#include <gtest/gtest.h>

#include <wx/frame.h>

#include "publish/ui/PresetGallery.h"
#include "tests/support/WindowPictures.h"
#include "tests/support/WxTestSupport.h"
#include "ui/DpiScale.h"

namespace {

using publish::ui::CPresetGalleryWnd;

model::HousePresetEntry Entry(std::string id, int family, bool damaged = false) {
  return {std::move(id), u"Name", family, damaged, false};
}

class GalleryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    frame_ = new wxFrame(nullptr, wxID_ANY, "gallery", wxDefaultPosition, wxSize(900, 400));
    // A frame stretches its only child; the gallery sits on a panel instead.
    auto* panel = new wxWindow(frame_, wxID_ANY);
    gallery_ = new CPresetGalleryWnd(panel, 2130, ::ui::GetThemePalette(1));
    // Room for four cards: 4 x 132 - 12 + 2 x 3 pixels at 96 dpi.
    const int width = 4 * ::ui::ScaleForDpi(132) - ::ui::ScaleForDpi(12) + 2 * 3;
    gallery_->SetSize(0, 0, width, gallery_->PreferredHeight());
    testsupport::ShowOnScreen(*frame_);
    gallery_->onSelect = [this](const std::string& id) { selected_.push_back(id); };
  }
  void TearDown() override { frame_->Destroy(); }
  void Wheel(int rotation) {
    wxMouseEvent wheel(wxEVT_MOUSEWHEEL);
    wheel.m_wheelRotation = rotation;
    wheel.m_wheelDelta = 120;
    gallery_->GetEventHandler()->ProcessEvent(wheel);
  }
  wxFrame* frame_ = nullptr;
  CPresetGalleryWnd* gallery_ = nullptr;
  std::vector<std::string> selected_;
};

TEST_F(GalleryTest, WheelNotchesScrollByCardsWithinTheRange) {
  std::vector<model::HousePresetEntry> prose;
  for (int i = 0; i < 5; ++i) prose.push_back(Entry("p" + std::to_string(i), 0));
  gallery_->SetEntries(prose, {});
  EXPECT_EQ(gallery_->CardsPerView(), 4);
  EXPECT_EQ(gallery_->ShownCount(), 5);
  Wheel(-40);
  Wheel(-40);
  EXPECT_EQ(gallery_->FirstCard(), 0);
  Wheel(-40);  // three times 40 make one notch
  EXPECT_EQ(gallery_->FirstCard(), 1);
  Wheel(-120);
  EXPECT_EQ(gallery_->FirstCard(), 1) << "one card more than fits: one step";
  gallery_->SetSelectedId("p0");
  gallery_->EnsureSelectedVisible();
  EXPECT_EQ(gallery_->FirstCard(), 0);
}

TEST_F(GalleryTest, FamiliesDamagedEntriesAndThumbnails) {
  gallery_->SetEntries({Entry("prose.a", 0), Entry("tech.a", 1), Entry("tech.b", 1)}, {Entry("damaged:0", 0, true)});
  EXPECT_EQ(gallery_->ShownCount(), 2) << "the damaged entry shows under both families";
  gallery_->SetFamily(1);
  EXPECT_EQ(gallery_->ShownCount(), 3);
  EXPECT_FALSE(gallery_->ClickCard("damaged:0"));
  EXPECT_FALSE(gallery_->ClickCard("prose.a")) << "not shown in this family";
  EXPECT_TRUE(gallery_->ClickCard("tech.b"));
  EXPECT_EQ(selected_, std::vector<std::string>{"tech.b"});
  EXPECT_TRUE(gallery_->SelectedId().empty()) << "the owner decides the selection";

  typeset::PageImage good{2, 3, std::vector<uint8_t>(2 * 3 * 3, 200)};
  EXPECT_TRUE(gallery_->SetThumbnail("tech.a", good));
  typeset::PageImage bad{2, 3, std::vector<uint8_t>(5, 200)};
  EXPECT_FALSE(gallery_->SetThumbnail("tech.a", bad));
  EXPECT_TRUE(gallery_->HasThumbnail("tech.a")) << "the previous thumbnail stays";
  gallery_->RemoveThumbnail("tech.a");
  EXPECT_FALSE(gallery_->HasThumbnail("tech.a"));
}

// The damaged preset's triangle has its dark orange outline; a scroll arrow's
// disc lets the card under it show through a little.
TEST_F(GalleryTest, TheWarningTriangleIsOutlinedAndTheArrowDiscIsTranslucent) {
  std::vector<model::HousePresetEntry> prose;
  for (int i = 0; i < 4; ++i) prose.push_back(Entry("p" + std::to_string(i), 0));
  // Five cards where four fit: one step to the right shows the damaged one last.
  gallery_->SetEntries(prose, {Entry("damaged:0", 0, true)});
  gallery_->ScrollTo(1);
  ASSERT_TRUE(testsupport::RepaintAndWait(*gallery_, "the gallery"));
  cairo_surface_t* frame = gallery_->BackBuffer();
  ASSERT_NE(frame, nullptr);
  const int width = cairo_image_surface_get_width(frame), height = cairo_image_surface_get_height(frame);
  int outline = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) outline += testsupport::PaintedPixel(*gallery_, x, y) == ::ui::MakeColor(196, 120, 0);
  EXPECT_GE(outline, 36) << "the triangle's base alone is 36 pixels wide";

  // The left arrow: a disc of 34 pixels at x = 2, its top 28 + 10 + 170 / 2 - 34 / 2
  // down, over the first shown card's picture (white while it has no thumbnail).
  const ::ui::ColorRef back = ::ui::GetThemePalette(1).WindowBack;
  const ::ui::ColorRef seen = testsupport::PaintedPixel(*gallery_, 2 + 17 - 8, 106 + 17 + 8);
  auto over = [](int channel) { return (channel * 217 + 255 * 38 + 127) / 255; };
  EXPECT_NEAR(::ui::RedOf(seen), over(::ui::RedOf(back)), 2);
  EXPECT_NEAR(::ui::GreenOf(seen), over(::ui::GreenOf(back)), 2);
  EXPECT_NEAR(::ui::BlueOf(seen), over(::ui::BlueOf(back)), 2);
}

}  // namespace
