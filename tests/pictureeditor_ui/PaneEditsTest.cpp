// The picture editor pane on a small picture block: objects copied before
// New land in place in the new book, palette colours reach the tool style
// of the kind of object they changed, an Auto Shape's paints outlive the
// pane's binding after each update, and the arrange buttons of a selection
// show their pictures.
#include <gtest/gtest.h>
#include <wx/frame.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "document/BrindlecastDoc.h"
#include "drawing/AutoShapeRuntime.h"
#include "drawing/DrawingTextServices.h"
#include "pictureeditor/AutoShapePlacement.h"
#include "pictureeditor/PropertyBar.h"
#include "pictureeditor/ui/ImageEditorPane.h"
#include "pictureeditor/ui/ImageViewerWnd.h"
#include "platform/ImageCodec.h"
#include "tests/support/WindowPictures.h"
#include "tests/support/WxTestSupport.h"
#include "ui/ButtonRendererWnd.h"

namespace {

using pictureeditor::HostTool;
using pictureeditor::kToolShape;
using pictureeditor::ui::CImageEditorPane;

class PaneOnAPicture : public testing::Test {
 protected:
  void SetUp() override {
    textlib::CreateDrawingTextServices();
    frame_ = new wxFrame(nullptr, wxID_ANY, "Picture editor", wxDefaultPosition, wxSize(1000, 760));
    pane_ = new CImageEditorPane(frame_);
    testsupport::ShowOnScreen(*frame_);
    BindAndLoad();
  }
  void TearDown() override {
    pane_->BindDocument(nullptr);
    frame_->Destroy();
    wxTheApp->ProcessPendingEvents();
  }
  // A new 400 x 300 picture block, selected, bound and loaded as the main
  // view does after an update.
  void BindAndLoad() {
    platform::RasterImage picture{400, 300, std::vector<uint8_t>(400 * 300 * 4, 200)};
    BookBlock block;
    block.id = doc_.nextBlockId++;
    block.kind = kBlockPicture;
    block.picture.pictureId = doc_.AddPicture(platform::EncodePng(picture).bytes, 400, 300);
    doc_.book.blocks.push_back(block);
    doc_.book.selectedBlockId = block.id;
    pane_->BindDocument(&doc_);
    pane_->LoadPicture(block.id);
  }
  pictureeditor::CanvasController& Controller() { return pane_->Canvas()->controller; }
  uint32_t AddRectangle() {
    pathlib::ShapeObject s;
    s.shapeKind = pathlib::ShapeKind::Rectangle;
    s.p0 = {50, 40};
    s.p1 = {150, 100};
    return Controller().CreateShape(s);
  }

  CBrindlecastDoc doc_;
  wxFrame* frame_ = nullptr;
  CImageEditorPane* pane_ = nullptr;
};

TEST_F(PaneOnAPicture, ObjectsCopiedBeforeNewArePastedInPlace) {
  const uint32_t id = AddRectangle();
  const pathlib::Rect copied = Controller().drawing.VisibleBounds(id);
  ASSERT_TRUE(Controller().CopySelection());
  // Pasted into the same book it is an own copy, set off by 12.
  ASSERT_TRUE(Controller().PasteFragment());
  EXPECT_EQ(Controller().drawing.VisibleBounds(Controller().primaryId).x0, copied.x0 + 12);

  // New and Open empty the book this way before they fill it again.
  doc_.DeleteContents();
  BindAndLoad();
  ASSERT_TRUE(Controller().PasteFragment());
  EXPECT_EQ(Controller().drawing.VisibleBounds(Controller().primaryId), copied);
}

TEST_F(PaneOnAPicture, PaletteColoursGoToTheToolStyleOfTheirKind) {
  constexpr uint32_t kBlue = 0xFF0000;  // COLORREF
  const pathlib::Color blue = pathlib::MakeColor(0, 0, 255);
  auto rgb = [](pathlib::Color c) { return c & 0x00FFFFFFu; };

  // The Auto Shape tool with nothing selected has no tool style to change.
  const pathlib::PathStyle before = pane_->ToolStyles().Style(kToolShape);
  ASSERT_TRUE(pane_->Canvas()->SetTool(HostTool::AutoShape));
  pane_->ApplyPaletteColour(kBlue, true, true);
  pane_->ApplyPaletteColour(kBlue, true, false);
  EXPECT_EQ(pane_->ToolStyles().Style(kToolShape), before);

  // A filled path is a shape: its new fill becomes the Shape style's.
  ASSERT_TRUE(pane_->Canvas()->SetTool(HostTool::Select));
  const uint32_t path = Controller().CreatePath(pathlib::MakeRectPath({20, 20, 80, 60}));
  std::get<pathlib::PathObject>(Controller().drawing.GetNode(path).payload).style.filled = true;
  ASSERT_NE(rgb(pane_->ToolStyles().Style(kToolShape).fill.colors[0]), rgb(blue));
  pane_->ApplyPaletteColour(kBlue, true, true);
  EXPECT_TRUE(pane_->ToolStyles().Style(kToolShape).filled);
  EXPECT_EQ(rgb(pane_->ToolStyles().Style(kToolShape).fill.colors[0]), rgb(blue));
}

// The paints last given to an Auto Shape, which the next shape of its file
// takes, are kept in memory only. Publishing the drawing updates the
// document, after which the view binds the pane again: they stay.
TEST_F(PaneOnAPicture, AutoShapePaintsOutliveTheBindAfterAPublish) {
  constexpr uint32_t kBlue = 0xFF0000;  // COLORREF
  autoshapes::InstallAutoShapes(QUILLFERN_SMARTSHAPES_DIR);
  pathlib::AutoShape shape;
  std::u16string error;
  ASSERT_TRUE(pictureeditor::GenerateAutoShape({u"callout.shape"}, {0, 0, 400, 300}, std::nullopt, true, shape, error));
  Controller().CreateAutoShape(shape);
  pane_->ApplyPaletteColour(kBlue, true, true);
  const auto remembered = pane_->ToolStyles().autoShapeTemplates;
  ASSERT_TRUE(remembered.contains(u"callout.shape"));
  const BookBlock& block = doc_.book.blocks.back();
  ASSERT_TRUE(block.picture.annotations) << "the drawing was published";

  pane_->BindDocument(&doc_);
  pane_->LoadPicture(block.id);
  EXPECT_TRUE(pane_->ToolStyles().autoShapeTemplates == remembered) << "the callout's paints were dropped";
}

// With a selection the Select tool's bar shows the four arrange controls
// as buttons that draw their pictures: the drawn accent squares prove it.
TEST_F(PaneOnAPicture, TheArrangeButtonsShowTheirPictures) {
  AddRectangle();
  pane_->RefreshPropertyBars();
  ::ui::ButtonRendererWnd& bar = *pane_->PropertyBar();
  ASSERT_TRUE(testsupport::RepaintAndWait(bar, "the property bar"));
  int arrange = 0;
  for (const pictureeditor::PropertyControlState& control : pictureeditor::InitialPropertyControls()) {
    if (control.kind != pictureeditor::PropertyKind::Icon) continue;
    ++arrange;
    SCOPED_TRACE(control.id);
    const ::ui::StripButton* button = bar.renderer.Find(int(control.id));
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->spec.visible);
    EXPECT_EQ(button->spec.kind, ::ui::kStripIcon);
    EXPECT_EQ(button->spec.iconFile, control.iconFile);
    EXPECT_TRUE(button->spec.label.empty());
    int accent = 0;
    for (int y = button->rect.top; y < button->rect.bottom; ++y) {
      for (int x = button->rect.left; x < button->rect.right; ++x) {
        const ::ui::ColorRef c = testsupport::PaintedPixel(bar, x, y);
        accent += std::abs(::ui::RedOf(c) - 199) < 16 && std::abs(::ui::GreenOf(c) - 115) < 16 &&
                  std::abs(::ui::BlueOf(c) - 61) < 16;
      }
    }
    EXPECT_GE(accent, 16) << "no picture in the button";
  }
  EXPECT_EQ(arrange, 4);
  EXPECT_TRUE(testsupport::WriteWindowPicture(bar, std::filesystem::path(QUILLFERN_ARTIFACTS_DIR) / "picture-editor" /
                                                       "property-bar-arrange.png"));
}

}  // namespace
