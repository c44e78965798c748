// Tests of the preset gallery by itself: cards per view and scrolling by
// wheel, the family tabs, damaged entries, thumbnails that do not match
// their size.
#include <gtest/gtest.h>

#include <wx/frame.h>

#include "publish/ui/PresetGallery.h"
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

}  // namespace
