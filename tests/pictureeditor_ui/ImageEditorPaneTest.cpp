// The picture editor pane on a picture block whose picture has more pixels
// than a whole decode allows: the canvas shows it reduced at its own size,
// New and an Import that cannot be placed on the picture ask before
// replacing it, an export writes it whole or says it comes out smaller, and
// a picture that cannot be decoded at all is said to be there.
#include <gtest/gtest.h>
#include <wx/dialog.h>
#include <wx/frame.h>

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "document/BrindlecastDoc.h"
#include "drawing/DrawingTextServices.h"
#include "pictureeditor/PictureEditorRules.h"
#include "pictureeditor/ui/EditorStrips.h"
#include "pictureeditor/ui/ImageEditorPane.h"
#include "platform/ImageCodec.h"
#include "platform/TextConvert.h"
#include "platform/ui/MessageBox.h"
#include "tests/support/DialogGuards.h"
#include "tests/support/EventLoopWaits.h"
#include "tests/support/HostilePictures.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WindowPictures.h"
#include "tests/support/WxTestSupport.h"

namespace {

using pictureeditor::ui::CImageEditorPane;
using platform::ui::MessageAnswer;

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
  const BookBlock& Block(uint32_t id) { return *doc_.book.FindBlock(id); }
  // Answers every message box with the next of `answers_` (No when none is
  // left) and keeps its text.
  testing_support::MessageBoxGuard Boxes() {
    return testing_support::MessageBoxGuard([this](const platform::ui::MessageBoxRequest& request) {
      asked_.push_back(request.text);
      if (answers_.empty()) return MessageAnswer::kNo;
      const MessageAnswer answer = answers_.front();
      answers_.erase(answers_.begin());
      return answer;
    });
  }

  CBrindlecastDoc doc_;
  wxFrame* frame_ = nullptr;
  CImageEditorPane* pane_ = nullptr;
  std::vector<std::u16string> asked_;
  std::vector<MessageAnswer> answers_;
};

TEST_F(PictureOverTheCap, TheCanvasShowsItAndNewAsksBeforeReplacingIt) {
  const uint32_t id = LoadBlock(BigPicture(), kBigWidth, kBigHeight);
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

  // New asks first; No keeps the picture, Yes replaces it.
  const uint32_t picture = Block(id).picture.pictureId;
  testing_support::ModalDialogGuard form([](wxDialog&) { return wxID_OK; });
  auto boxes = Boxes();
  EXPECT_FALSE(pane_->ShowNewCanvasDialog());
  ASSERT_EQ(asked_.size(), 1u);
  EXPECT_TRUE(asked_[0].starts_with(u"Replace this block's picture (10500 x 10000 px) with a blank canvas of "))
      << platform::Utf16ToUtf8(asked_[0]);
  EXPECT_EQ(Block(id).picture.pictureId, picture);
  EXPECT_TRUE(doc_.UndoSteps().empty());
  answers_ = {MessageAnswer::kYes};
  EXPECT_TRUE(pane_->ShowNewCanvasDialog());
  EXPECT_EQ(asked_.size(), 2u);
  EXPECT_NE(Block(id).picture.pictureId, picture);
  EXPECT_EQ(doc_.UndoSteps().size(), 1u);
}

// Exported whole when nothing changes it; with a crop it renders reduced,
// which is said before anything is written.
TEST_F(PictureOverTheCap, ExportWritesItWholeOrSaysItComesOutSmaller) {
  testing_support::TempFolder folder("quillfern-pane");
  const std::vector<uint8_t> stored = BigPicture();
  const uint32_t id = LoadBlock(stored, kBigWidth, kBigHeight);
  std::vector<std::filesystem::path> chosen;
  pane_->chooseFile = [&](const pictureeditor::ui::PaneFileRequest&) {
    chosen.push_back(folder / ("export" + std::to_string(chosen.size()) + ".png"));
    return std::optional(chosen.back());
  };
  auto boxes = Boxes();
  ASSERT_TRUE(pane_->ExportPng());
  EXPECT_TRUE(asked_.empty());
  const std::string written = testing_support::TempFolder::Read(chosen.at(0));
  EXPECT_TRUE(std::vector<uint8_t>(written.begin(), written.end()) == stored);

  std::vector<PictureEditStep> crop(1);
  crop[0].kind = PictureEditStep::kCrop;
  for (int slot : {0, 1}) crop[0].SetSlotFloat(slot, 100);
  for (int slot : {2, 3}) crop[0].SetSlotFloat(slot, 1000);
  ASSERT_TRUE(doc_.SetBlockPictureEdits(id, crop));
  EXPECT_FALSE(pane_->ExportPng());
  ASSERT_EQ(asked_.size(), 1u);
  EXPECT_EQ(asked_[0], pictureeditor::ReducedExportQuestion(500, 500, 1000, 1000));
  EXPECT_EQ(chosen.size(), 1u);  // no file was asked for
  answers_ = {MessageAnswer::kYes};
  ASSERT_TRUE(pane_->ExportPng());
  const std::string smaller = testing_support::TempFolder::Read(chosen.at(1));
  const platform::ProbeResult size =
      platform::ProbeImageSize(std::span(reinterpret_cast<const uint8_t*>(smaller.data()), smaller.size()));
  EXPECT_EQ(size.width, 500);
  EXPECT_EQ(size.height, 500);
}

// A picture that cannot be decoded is said to be there, never advised
// away; a picture brought in without Shift cannot be placed on it, so
// replacing it is asked.
TEST_F(PictureOverTheCap, APictureThatCannotBeShownIsSaidToBeThere) {
  std::vector<uint8_t> damaged = BigPicture();
  damaged.resize(damaged.size() / 2);
  const uint32_t id = LoadBlock(damaged, kBigWidth, kBigHeight);
  pictureeditor::ui::CImageViewerWnd& canvas = *pane_->Canvas();
  EXPECT_FALSE(canvas.HasPicture());
  const std::u16string& notice = canvas.UnshownPicture();
  EXPECT_TRUE(notice.starts_with(u"This block holds a picture of 10500 x 10000 px,\nbut it could not be shown: "))
      << platform::Utf16ToUtf8(notice);
  EXPECT_EQ(pane_->StatusLine()->Text(), pictureeditor::kUnshownPictureHint);
  EXPECT_TRUE(testsupport::WriteWindowPicture(
      *frame_, std::filesystem::path(QUILLFERN_ARTIFACTS_DIR) / "picture-editor" / "picture-not-shown.png"));

  const uint32_t picture = Block(id).picture.pictureId;
  platform::RasterImage small{40, 30, std::vector<uint8_t>(40 * 30 * 4, 90)};
  auto boxes = Boxes();
  pane_->SetPicture(platform::EncodePng(small).bytes, 40, 30, false);
  ASSERT_EQ(asked_.size(), 1u);
  EXPECT_EQ(asked_[0], pictureeditor::ReplacePictureQuestion(kBigWidth, kBigHeight, 40, 30, false));
  EXPECT_EQ(Block(id).picture.pictureId, picture);
  answers_ = {MessageAnswer::kYes};
  pane_->SetPicture(platform::EncodePng(small).bytes, 40, 30, false);
  EXPECT_NE(Block(id).picture.pictureId, picture);
  EXPECT_TRUE(canvas.HasPicture());
  EXPECT_TRUE(canvas.UnshownPicture().empty());
}

}  // namespace
