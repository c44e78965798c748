// The main window with a book of two text blocks around a 300 x 200
// picture block, for the picture editor's window tests: the pane, mouse
// events at picture points, and a rectangle drawn with the Rectangle tool.
#pragma once

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/utils.h>

#include <cmath>
#include <vector>

#include "app/ui/MainFrame.h"
#include "app/ui/MainView.h"
#include "drawing/DrawingTextServices.h"
#include "pictureeditor/ui/ImageEditorPane.h"
#include "platform/ImageCodec.h"
#include "tests/app_ui/CommandWindow.h"

namespace testsupport {

// A w x h picture: red `red`, green rising left to right, blue 160.
inline std::vector<uint8_t> Picture(int w, int h, uint8_t red) {
  platform::RasterImage image{w, h, std::vector<uint8_t>(size_t(w) * h * 4)};
  for (size_t i = 0; i < image.pixels.size(); i += 4) {
    image.pixels[i] = red;
    image.pixels[i + 1] = uint8_t((i / 4) % w * 255 / w);
    image.pixels[i + 2] = 160;
    image.pixels[i + 3] = 255;
  }
  return platform::EncodePng(image).bytes;
}

inline void Settle() {
  for (int i = 0; i < 3; ++i) {
    wxTheApp->ProcessPendingEvents();
    wxYield();
  }
}

inline void Click(wxWindow* button) {
  wxCommandEvent click(wxEVT_BUTTON, button->GetId());
  click.SetEventObject(button);
  button->GetEventHandler()->ProcessEvent(click);
}

class PictureEditorFlow : public testing::Test {
 protected:
  PictureEditorFlow() : w({u"The apples fell.", u"They were red."}, 0, wxSize(1280, 900)) {
    textlib::CreateDrawingTextServices();
    CBrindlecastDoc& doc = w.Doc();
    doc.book.blocks.insert(doc.book.blocks.begin() + 1, doc.NewPictureBlock(Picture(300, 200, 200), 300, 200));
    pictureId = w.Block(1).id;
    w.ShowBook();
    Settle();
  }
  pictureeditor::ui::CImageEditorPane& Pane() { return *w.frame->View()->PictureEditor(); }
  const BookBlock& PictureBlock() { return *w.Doc().book.FindBlock(pictureId); }
  // Client pixels of a picture point on the canvas.
  wxPoint At(pathlib::Point p) {
    const pictureeditor::CanvasView v = Pane().Canvas()->GetView();
    return {int(std::lround(v.left + p.x * v.scale)), int(std::lround(v.top + p.y * v.scale))};
  }
  void Mouse(wxEventType type, pathlib::Point p) {
    wxMouseEvent e(type);
    e.SetEventObject(Pane().Canvas());
    e.SetPosition(At(p));
    e.m_leftDown = type == wxEVT_LEFT_DOWN || type == wxEVT_MOTION;
    Pane().Canvas()->GetEventHandler()->ProcessEvent(e);
  }
  // Draws a rectangle from `from` through `over` to `to` with the
  // Rectangle tool and selects it alone; its object id.
  uint32_t DrawSelectedRectangle(pathlib::Point from, pathlib::Point over, pathlib::Point to) {
    Pane().SelectTool(pictureeditor::ui::kPaneRectangle);
    Mouse(wxEVT_LEFT_DOWN, from);
    Mouse(wxEVT_MOTION, over);
    Mouse(wxEVT_LEFT_UP, to);
    auto& controller = Pane().Canvas()->controller;
    EXPECT_EQ(controller.AllLeaves().size(), 1u);
    if (controller.AllLeaves().empty()) return 0;
    const uint32_t id = controller.AllLeaves().front();
    controller.SelectOnly(id);
    return id;
  }

  testsupport::CommandWindow w;
  uint32_t pictureId = 0;
};

}  // namespace testsupport
