// The picture editor pane on a picture block whose picture has more pixels
// than a whole decode allows: the canvas shows it reduced at its own size,
// and a picture that cannot be decoded at all is said to be there.
#include <gtest/gtest.h>
#include <wx/dialog.h>
#include <wx/frame.h>

#include <filesystem>
#include <string>
#include <vector>

#include "document/BrindlecastDoc.h"
#include "drawing/DrawingTextServices.h"
#include "pictureeditor/PictureEditorRules.h"
#include "pictureeditor/ui/EditorStrips.h"
#include "pictureeditor/ui/ImageEditorPane.h"
#include "platform/ImageCodec.h"
#include "platform/TextConvert.h"
#include "tests/support/EventLoopWaits.h"
#include "tests/support/HostilePictures.h"
#include "tests/support/WindowPictures.h"
#include "tests/support/WxTestSupport.h"

namespace {

using pictureeditor::ui::CImageEditorPane;

// 105,000,000 pixels of one colour: past the whole-decode cap of 100,000,000
// and a few hundred kilobytes as a file.
constexpr int kBigWidth = 10500, kBigHeight = 10000;
constexpr uint8_t kRed = 40, kGreen = 120, kBlue = 200;

std::vector<uint8_t> BigPicture() {
  const std::string png = testsupport::PngByRows(
      kBigWidth, kBigHeight, testsupport::PngRowFormat::kRgb8,
      [](uint32_t, std::string& row) {
        for (size_t i = 1; i + 2 < row.size(); i += 3) {
          row[i] = char(kRed);
          row[i + 1] = char(kGreen);
          row[i + 2] = char(kBlue);
        }
      },
      1);
  return {png.begin(), png.end()};
}

class PictureOverTheCap : public testing::Test {
 protected:
  void SetUp() override {
    textlib::CreateDrawingTextServices();
    frame_ = new wxFrame(nullptr, wxID_ANY, "Picture editor", wxDefaultPosition, wxSize(1000, 760));
    pane_ = new CImageEditorPane(frame_);
    testsupport::ShowOnScreen(*frame_);
    pane_->BindDocument(&doc_);
  }
  void TearDown() override {
    pane_->BindDocument(nullptr);
    frame_->Destroy();
    wxTheApp->ProcessPendingEvents();
  }
  // A picture block holding `bytes` as a width x height picture, loaded.
  uint32_t LoadBlock(std::vector<uint8_t> bytes, int width, int height) {
    BookBlock block;
    block.id = doc_.nextBlockId++;
    block.kind = kBlockPicture;
    block.picture.pictureId = doc_.AddPicture(std::move(bytes), width, height);
    doc_.book.blocks.push_back(block);
    doc_.book.selectedBlockId = block.id;
    pane_->LoadPicture(block.id);
    return block.id;
  }
  CBrindlecastDoc doc_;
  wxFrame* frame_ = nullptr;
  CImageEditorPane* pane_ = nullptr;
};

TEST_F(PictureOverTheCap, TheCanvasShowsIt) {
  LoadBlock(BigPicture(), kBigWidth, kBigHeight);
  pictureeditor::ui::CImageViewerWnd& canvas = *pane_->Canvas();
  ASSERT_TRUE(canvas.HasPicture());
  EXPECT_TRUE(canvas.UnshownPicture().empty());
  // The view is the whole picture's, fitted: the drawing stays in its pixels.
  EXPECT_EQ(canvas.View().pictureWidth, kBigWidth);
  EXPECT_EQ(canvas.View().pictureHeight, kBigHeight);
  ASSERT_TRUE(testsupport::RepaintAndWait(canvas, "the canvas"));
  const pictureeditor::CanvasView view = canvas.GetView();
  ASSERT_GT(view.width, 100);
  for (const auto& [x, y] : {std::pair{0.5, 0.5}, {0.05, 0.05}, {0.95, 0.95}}) {
    EXPECT_EQ(testsupport::PaintedPixel(canvas, view.left + int(x * view.width), view.top + int(y * view.height)),
              ::ui::MakeColor(kRed, kGreen, kBlue))
        << x << ", " << y;
  }
  EXPECT_EQ(pane_->StatusLine()->Readout().substr(0, 20), u"10500 x 10000 px \u00B7 p");
  EXPECT_TRUE(testsupport::WriteWindowPicture(
      *frame_, std::filesystem::path(QUILLFERN_ARTIFACTS_DIR) / "picture-editor" / "picture-over-the-cap.png"));
}

// A picture that cannot be decoded is said to be there, never advised
// away.
TEST_F(PictureOverTheCap, APictureThatCannotBeShownIsSaidToBeThere) {
  std::vector<uint8_t> damaged = BigPicture();
  damaged.resize(damaged.size() / 2);
  LoadBlock(damaged, kBigWidth, kBigHeight);
  pictureeditor::ui::CImageViewerWnd& canvas = *pane_->Canvas();
  EXPECT_FALSE(canvas.HasPicture());
  const std::u16string& notice = canvas.UnshownPicture();
  EXPECT_TRUE(notice.starts_with(u"This block holds a picture of 10500 x 10000 px,\nbut it could not be shown: "))
      << platform::Utf16ToUtf8(notice);
  EXPECT_EQ(pane_->StatusLine()->Text(), pictureeditor::kUnshownPictureHint);
  EXPECT_TRUE(testsupport::WriteWindowPicture(
      *frame_, std::filesystem::path(QUILLFERN_ARTIFACTS_DIR) / "picture-editor" / "picture-not-shown.png"));
}

}  // namespace
