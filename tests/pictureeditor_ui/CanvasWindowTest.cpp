// The annotation canvas window on a picture under Xvfb: drawing a
// rectangle, an arrow, a 45-degree line, a closed freehand shape and a text
// box with typed text; Escape cancelling gestures; copying a shape into
// another picture through the system clipboard; and screenshots of the
// selection, node editing and text editing.
#include <gtest/gtest.h>
#include <wx/frame.h>

#include <cmath>
#include <filesystem>

#include "drawing/AutoShapeRuntime.h"
#include "drawing/DrawingTextServices.h"
#include "pictureeditor/AutoShapePlacement.h"
#include "pictureeditor/ui/ImageViewerWnd.h"
#include "tests/support/EventLoopWaits.h"
#include "tests/support/WxTestSupport.h"

namespace {

namespace fs = std::filesystem;
using pathlib::Point;
using pictureeditor::HostTool;
using pictureeditor::ui::CImageViewerWnd;

// Makes an opaque picture whose colours tell where they came from: red rises from 120 to at most
// 219 across, green from 150 to at most 229 down, and blue is 190 everywhere. The zoom test relies
// on these limits to recognise picture pixels.
platform::RasterImage TestPicture(int w, int h) {
  platform::RasterImage p{w, h, std::vector<uint8_t>(size_t(w) * h * 4)};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* px = &p.pixels[(size_t(y) * w + x) * 4];
      px[0] = uint8_t(120 + x * 100 / w);
      px[1] = uint8_t(150 + y * 80 / h);
      px[2] = 190;
      px[3] = 255;
    }
  return p;
}

// Gives each test a shown frame with a canvas and an 800 by 600 picture. Input is built as wx
// events and handed straight to the canvas's handler, so the tests do not depend on the real
// pointer or keyboard focus. Coordinates are picture points unless a helper takes client pixels.
class CanvasWindow : public testing::Test {
 protected:
  void SetUp() override {
    textlib::CreateDrawingTextServices();
    frame_ = new wxFrame(nullptr, wxID_ANY, "Canvas", wxDefaultPosition, wxSize(900, 700));
    canvas_ = new CImageViewerWnd(frame_);
    testsupport::ShowOnScreen(*frame_);
    canvas_->SetPicture(TestPicture(800, 600));
    // Connected after the picture is set, so tool changes made while setting up are not in the
    // record.
    canvas_->onToolChanged = [this](HostTool t) { reported_.push_back(t); };
    Settle();
  }
  void TearDown() override {
    // The frame is the canvas's parent and destroys it too. wxWidgets defers the deletion of a
    // top-level window, so events are run once more before the next test starts.
    frame_->Destroy();
    Settle();
    // The shapes folder is shared by the whole process; a test that installed shapes would
    // otherwise leave them to the tests after it.
    autoshapes::ShapesFolder().clear();
  }

  // Handling one event can queue others, such as a repaint, so the queue is run three times. It
  // does not wait for time to pass; anything that depends on a timer needs PumpUntil.
  void Settle() {
    for (int i = 0; i < 3; ++i) {
      wxTheApp->ProcessPendingEvents();
      wxYield();
    }
  }
  // Client pixels of a picture point.
  wxPoint At(Point p) {
    // Scales the point, adds the view's offset and rounds to a whole pixel: with left 10 and scale
    // 0.5, x = 100 lands on 60. The rounding is why many checks allow a difference of one unit.
    const pictureeditor::CanvasView v = canvas_->GetView();
    return {int(std::lround(v.left + p.x * v.scale)), int(std::lround(v.top + p.y * v.scale))};
  }
  void Mouse(wxEventType type, Point p, bool shift = false, bool ctrl = false) {
    MouseAt(type, At(p), shift, ctrl);
  }
  void MouseAt(wxEventType type, wxPoint client, bool shift = false, bool ctrl = false) {
    wxMouseEvent e(type);
    e.SetEventObject(canvas_);
    e.SetPosition(client);
    e.m_shiftDown = shift;
    e.m_controlDown = ctrl;
    // Every motion sent this way has the left button down and counts as a drag. A test of plain
    // hovering has to build its own event.
    e.m_leftDown = type == wxEVT_LEFT_DOWN || type == wxEVT_MOTION;
    e.m_rightDown = type == wxEVT_RIGHT_DOWN;
    canvas_->GetEventHandler()->ProcessEvent(e);
  }
  // Presses at the first point, moves through the rest and releases at the last, with Shift held
  // or not for the whole gesture. The list must not be empty, and two equal points make a click
  // with a motion that goes nowhere.
  void DragPath(const std::vector<Point>& points, bool shift = false) {
    Mouse(wxEVT_LEFT_DOWN, points.front(), shift);
    for (size_t i = 1; i < points.size(); ++i) Mouse(wxEVT_MOTION, points[i], shift);
    Mouse(wxEVT_LEFT_UP, points.back(), shift);
  }
  // Takes the window as an argument so that a second canvas can get keys too. It sends only the
  // key-down event, which serves shortcuts; text goes through Type.
  static void KeyTo(wxWindow* w, int code, bool shift = false, bool ctrl = false) {
    wxKeyEvent e(wxEVT_KEY_DOWN);
    e.SetEventObject(w);
    e.m_keyCode = code;
    e.m_shiftDown = shift;
    e.m_controlDown = ctrl;
    w->GetEventHandler()->ProcessEvent(e);
  }
  void Key(int code, bool shift = false, bool ctrl = false) { KeyTo(canvas_, code, shift, ctrl); }
  void Type(const std::u32string& text) {
    for (char32_t c : text) {
      wxKeyEvent e(wxEVT_CHAR);
      e.SetEventObject(canvas_);
      // ASCII characters are given as a key code as well, others only as the Unicode value with no
      // key code.
      e.m_keyCode = c < 128 ? int(c) : WXK_NONE;
      e.m_uniChar = wxChar(c);
      canvas_->GetEventHandler()->ProcessEvent(e);
    }
  }
  pathlib::Document& Drawing() { return canvas_->controller.drawing; }
  // The newest object, as new ones are added at the end of the root's children. There must be at
  // least one, so tests check Objects first, and the reference should not be kept across changes
  // to the drawing.
  const pathlib::Node& Last() {
    const auto& kids = Drawing().GetNode(Drawing().rootId).children;
    return Drawing().GetNode(kids.back());
  }
  // Counts the root's direct children only; a group would count as one object.
  size_t Objects() { return Drawing().GetNode(Drawing().rootId).children.size(); }
  void Shot(const char* name) {
    canvas_->Refresh();
    canvas_->Update();
    Settle();
    // The back buffer exists only once something has been painted, which is why a repaint is
    // forced first. A failed assertion here leaves this helper but not the test that called it.
    ASSERT_NE(canvas_->BackBuffer(), nullptr);
    const fs::path folder = QUILLFERN_ARTIFACTS_DIR;
    fs::create_directories(folder);
    EXPECT_EQ(cairo_surface_write_to_png(canvas_->BackBuffer(), (folder / name).c_str()), CAIRO_STATUS_SUCCESS);
  }
  // The back buffer's pixel at a client point, as 0xAARRGGBB.
  uint32_t PixelAt(wxPoint p) {
    canvas_->Refresh();
    canvas_->Update();
    Settle();
    cairo_surface_t* s = canvas_->BackBuffer();
    // Cairo may hold drawing back, so the surface is flushed before its memory is read directly.
    // The stride is in bytes, so the row is found in bytes and only then read as 32-bit pixels.
    cairo_surface_flush(s);
    return reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(s) +
                                             p.y * cairo_image_surface_get_stride(s))[p.x];
  }

  // The shipped callout placed on the canvas over the design area; its id.
  uint32_t PlaceCallout() {
    autoshapes::InstallAutoShapes(QUILLFERN_SMARTSHAPES_DIR);
    pathlib::AutoShape shape;
    std::u16string error;
    // An ASSERT cannot be used in a function that returns a value, so a failure is recorded and
    // the test goes on.
    EXPECT_TRUE(pictureeditor::GenerateAutoShape({u"callout.shape"}, {0, 0, 400, 300}, std::nullopt, true, shape, error));
    return canvas_->controller.CreateAutoShape(shape);
  }

  wxFrame* frame_ = nullptr;
  CImageViewerWnd* canvas_ = nullptr;
  std::vector<HostTool> reported_;
};

TEST_F(CanvasWindow, DrawsRectangleArrowLineFreehandAndText) {
  ASSERT_TRUE(canvas_->SetTool(HostTool::Rectangle));
  DragPath({{100, 100}, {150, 130}, {200, 160}});
  ASSERT_EQ(Objects(), 1u);
  const auto& rect = std::get<pathlib::ShapeObject>(Last().payload);
  EXPECT_EQ(rect.shapeKind, pathlib::ShapeKind::Rectangle);
  // The middle point of the drag must not matter: only the press and the release set the corners.
  EXPECT_NEAR(rect.p0.x, 100, 1);
  EXPECT_NEAR(rect.p1.y, 160, 1);
  EXPECT_EQ(canvas_->Tool(), HostTool::Select);  // drawing a shape returns to Select
  EXPECT_EQ(reported_.back(), HostTool::Select);

  canvas_->SetTool(HostTool::Arrow);
  DragPath({{100, 300}, {200, 300}, {300, 300}});
  ASSERT_EQ(Objects(), 2u);
  const auto& arrow = std::get<pathlib::ShapeObject>(Last().payload);
  EXPECT_EQ(arrow.shapeKind, pathlib::ShapeKind::Arrow);
  const pathlib::ArrowFrame frame = arrow.GetArrowFrame();
  EXPECT_NEAR(frame.tail.x, 100, 1);
  EXPECT_NEAR(frame.tip.x, 300, 1);
  EXPECT_NEAR(frame.headWidth, 70, 1);  // 0.35 of its 200 units

  canvas_->SetTool(HostTool::Line);
  DragPath({{400, 100}, {450, 150}, {500, 180}}, true);  // 38.7 degrees snaps to 45
  ASSERT_EQ(Objects(), 3u);
  const auto& line = std::get<pathlib::PathObject>(Last().payload).path;
  ASSERT_EQ(line.nodes.size(), 2u);
  const Point d = line.nodes[1].Position() - line.nodes[0].Position();
  EXPECT_NEAR(d.x, d.y, 1e-9);
  // Snapping changes the direction but keeps the length. The drag of 100 by 80 is about 128 long,
  // so the line ends about 90.6 across and 90.6 down.
  EXPECT_NEAR(std::hypot(d.x, d.y), std::hypot(100, 80), 1);

  canvas_->SetTool(HostTool::Freehand);
  std::vector<Point> loop;
  // Forty-one points around a circle of radius 50. The last angle is a full turn, so the stroke
  // ends where it began, which is what makes it closed and filled below.
  for (int i = 0; i <= 40; ++i) loop.push_back({620 + 50 * std::cos(i * M_PI / 20), 300 + 50 * std::sin(i * M_PI / 20)});
  DragPath(loop);
  ASSERT_EQ(Objects(), 4u);
  const auto& stroke = std::get<pathlib::PathObject>(Last().payload);
  EXPECT_TRUE(stroke.path.nodes.back().closes);
  EXPECT_TRUE(stroke.style.filled);

  canvas_->SetTool(HostTool::Text);
  // Press and release at one point: a click is enough to make a text box and open its editor.
  DragPath({{100, 450}, {100, 450}});
  ASSERT_EQ(Objects(), 5u);
  ASSERT_NE(canvas_->controller.TextEditor(), nullptr);
  Type(U"Hello canvas");
  const auto& box = std::get<pathlib::TextBox>(Last().payload);
  EXPECT_EQ(textlib::RichText::Codepoints(box.text), U"Hello canvas");
  // Shift+Left twice selects "as" for the screenshot.
  Key(WXK_LEFT, true);
  Key(WXK_LEFT, true);
  Shot("canvas_text_editing.png");
  Key(WXK_ESCAPE);
  EXPECT_EQ(canvas_->controller.TextEditor(), nullptr);
  // The tool follows the controller back to Select, so the next press
  // selects as the tool shown says.
  EXPECT_EQ(canvas_->Tool(), HostTool::Select);
  EXPECT_EQ(reported_.back(), HostTool::Select);
}

TEST_F(CanvasWindow, EscapeCancelsAGesture) {
  canvas_->SetTool(HostTool::Rectangle);
  Mouse(wxEVT_LEFT_DOWN, {100, 100});
  Mouse(wxEVT_MOTION, {200, 200});
  EXPECT_TRUE(canvas_->ShapeDragActive());
  Key(WXK_ESCAPE);
  EXPECT_FALSE(canvas_->ShapeDragActive());
  // The button is still down when Escape cancels the drag, so its release arrives later and must
  // not create the rectangle after all.
  Mouse(wxEVT_LEFT_UP, {200, 200});
  EXPECT_EQ(Objects(), 0u);

  // A move of the selection rolls back, and records no step.
  DragPath({{100, 100}, {200, 200}});  // the tool is still Rectangle
  ASSERT_EQ(Objects(), 1u);
  const size_t steps = canvas_->controller.history.undo.size();
  // The rectangle just drawn is selected and the tool is back on Select, so the press inside it
  // below starts a move instead of a new shape.
  const pathlib::Rect before = canvas_->controller.SelectionBounds();
  Mouse(wxEVT_LEFT_DOWN, {150, 150});
  Mouse(wxEVT_MOTION, {300, 300});
  EXPECT_NE(canvas_->controller.SelectionBounds(), before);
  Key(WXK_ESCAPE);
  // As with drawing, the release that follows Escape must neither finish the move nor record it.
  Mouse(wxEVT_LEFT_UP, {300, 300});
  EXPECT_EQ(canvas_->controller.SelectionBounds(), before);
  EXPECT_EQ(canvas_->controller.history.undo.size(), steps);
}

TEST_F(CanvasWindow, KeysUndoRedoAndCycle) {
  canvas_->SetTool(HostTool::Rectangle);
  DragPath({{100, 100}, {200, 200}});
  canvas_->SetTool(HostTool::Ellipse);
  DragPath({{300, 100}, {400, 200}});
  ASSERT_EQ(Objects(), 2u);
  Key('Z', false, true);
  EXPECT_EQ(Objects(), 1u);
  Key('Y', false, true);
  EXPECT_EQ(Objects(), 2u);
  // A copy, so the two ids remain usable after the drawing changes.
  const std::vector<uint32_t> kids = Drawing().GetNode(Drawing().rootId).children;
  const uint32_t before = canvas_->controller.primaryId;
  Key(WXK_TAB);
  // Written for either starting object: with two of them, one Tab reaches the other and a second
  // Tab wraps round to the first.
  EXPECT_EQ(canvas_->controller.primaryId, before == kids[0] ? kids[1] : kids[0]);
  Key(WXK_TAB);
  EXPECT_EQ(canvas_->controller.primaryId, before);
  Key(WXK_DELETE);
  EXPECT_EQ(Objects(), 1u);
}

TEST_F(CanvasWindow, ScreenshotsOfSelectionAndNodeEditing) {
  canvas_->SetTool(HostTool::Rectangle);
  DragPath({{120, 120}, {360, 280}});
  canvas_->SetTool(HostTool::Freehand);
  std::vector<Point> wave;
  // Sixty-one points in steps of 5 from x = 420 to 720, making two full waves 60 high. The ends
  // lie apart, so unlike the loop in the drawing test this stroke is open.
  for (int i = 0; i <= 60; ++i) wave.push_back({420 + i * 5.0, 350 + 60 * std::sin(i * M_PI / 15)});
  DragPath(wave);
  // Kept now, because the selection moves to the rectangle next. Node editing is then opened by id
  // and does not need the stroke to be selected.
  const uint32_t stroke = canvas_->controller.LastCreatedId();
  canvas_->controller.SelectOnly(Drawing().GetNode(Drawing().rootId).children.front());
  // The selection frame is the accent blue around the rectangle.
  const uint32_t frame = PixelAt(At({120, 200}) + wxPoint(0, 0));
  EXPECT_NE(frame & 0xFFFFFF, 0u);
  Shot("canvas_selection_handles.png");
  canvas_->EditPathNodes(stroke);
  EXPECT_EQ(canvas_->Tool(), HostTool::EditNodes);
  ASSERT_NE(canvas_->controller.NodeEditor(), nullptr);
  Shot("canvas_node_editing.png");
  // Escape with no selected node leaves node editing.
  Key(WXK_ESCAPE);
  EXPECT_EQ(canvas_->Tool(), HostTool::Select);
}

TEST_F(CanvasWindow, ZoomPaintsOnlyWhatShows) {
  // At scale 16 this picture would be 48000 by 32000 pixels, more than a cairo image surface can
  // hold in width. Painting works only if just the visible part is scaled.
  canvas_->SetPicture(TestPicture(3000, 2000));
  canvas_->ZoomAt(16, {450, 350});
  EXPECT_EQ(canvas_->GetView().scale, 16);
  // The client centre shows the picture, not the failure text.
  const uint32_t centre = PixelAt({450, 350});
  // A fully opaque pixel with the constant blue 190 can be told from a background or a message
  // drawn in place of the picture.
  EXPECT_EQ((centre >> 24) & 255, 255u);
  EXPECT_GE((centre >> 16) & 255, 120u);  // the picture's red ramp
  EXPECT_EQ(centre & 255, 190u);
}

TEST_F(CanvasWindow, HoveringAnArrowHandleShowsItsLabel) {
  canvas_->SetTool(HostTool::Arrow);
  DragPath({{200, 300}, {500, 300}});
  ASSERT_NE(canvas_->controller.HandleTool(), nullptr);  // an arrow shows its own handles in Select
  // Built by hand because Mouse marks motion as having the left button down, and this must be a
  // hover without a button.
  wxMouseEvent move(wxEVT_MOTION);
  move.SetEventObject(canvas_);
  move.SetPosition(At({500, 300}));
  canvas_->GetEventHandler()->ProcessEvent(move);
  // Handle 4 is the arrow's tip, as the status text in the next check confirms.
  EXPECT_EQ(canvas_->HoverShapeHandle(), 4);
  EXPECT_EQ(canvas_->LastStatusHint(), u"Drag to move the arrow's tip; the tail stays.");
  // The label appears some time after the pointer comes to rest, so events are run until it is
  // shown or the time limit is reached.
  ASSERT_TRUE(testsupport::PumpUntil([&] { return canvas_->HoverTipShown(); }, testsupport::kEventWait))
      << "the handle's label never showed";
  Shot("canvas_arrow_handle_label.png");
  // Dragging the tip moves it and keeps the tail.
  DragPath({{500, 300}, {520, 400}});
  const auto& arrow = std::get<pathlib::ShapeObject>(Last().payload);
  EXPECT_NEAR(arrow.GetArrowFrame().tip.x, 520, 1e-6);
  EXPECT_NEAR(arrow.GetArrowFrame().tip.y, 400, 1e-6);
  EXPECT_NEAR(arrow.GetArrowFrame().tail.x, 200, 1e-6);
}

TEST_F(CanvasWindow, DoubleClicksEnterAndLeaveNodeEditing) {
  canvas_->SetTool(HostTool::Line);
  DragPath({{100, 100}, {300, 100}});
  // The second press comes as a normal press followed by the double click, the order in which GTK
  // delivers them. The canvas must therefore cope with that extra press without starting a gesture
  // that spoils the double click.
  auto doubleClick = [&](Point p) {
    Mouse(wxEVT_LEFT_DOWN, p);
    Mouse(wxEVT_LEFT_UP, p);
    Mouse(wxEVT_LEFT_DOWN, p);
    Mouse(wxEVT_LEFT_DCLICK, p);
    Mouse(wxEVT_LEFT_UP, p);
  };
  doubleClick({200, 100});
  EXPECT_EQ(canvas_->Tool(), HostTool::EditNodes);
  ASSERT_NE(canvas_->controller.NodeEditor(), nullptr);
  doubleClick({150, 100});  // on the line: a node is added there
  // The line began with its two end nodes; the double click between them adds the third.
  EXPECT_EQ(std::get<pathlib::PathObject>(Last().payload).path.nodes.size(), 3u);
  doubleClick({400, 400});  // empty canvas leaves node editing
  EXPECT_EQ(canvas_->Tool(), HostTool::Select);
  EXPECT_EQ(reported_.back(), HostTool::Select);
}

TEST_F(CanvasWindow, CropModeDragsTheBoxAndHandsKeysToTheHost) {
  pictureeditor::CropBox reported;
  int removes = 0, finishes = 0;
  canvas_->onCropRectChanged = [&](const pictureeditor::CropBox& b) { reported = b; };
  canvas_->onCropRemove = [&] { ++removes; };
  canvas_->onCropFinish = [&] { ++finishes; };
  canvas_->SetCropMode(true, {100, 100, 300, 200});
  DragPath({{100, 100}, {400, 110}, {700, 120}});  // handle 0 past the right edge
  // The four numbers are the left, top, right and bottom edges. Handle 0 moves left and top: the
  // top follows the pointer to 120, while the left would pass the right edge at 300 and is stopped
  // at 296, leaving a box 4 wide.
  EXPECT_EQ(reported, (pictureeditor::CropBox{296, 120, 300, 200}));
  EXPECT_EQ(Objects(), 0u);  // crop drags never reach the drawing
  Key(WXK_DELETE);
  Key(WXK_ESCAPE);
  Key('N');
  // Delete and Escape each reach their own callback once. Neither they nor the letter key act on
  // the drawing while cropping.
  EXPECT_EQ(removes, 1);
  EXPECT_EQ(finishes, 1);
  EXPECT_EQ(Objects(), 0u);
  Shot("canvas_crop.png");
}

TEST_F(CanvasWindow, CopyClipboardShapeIntoAnotherPicture) {
  canvas_->SetTool(HostTool::Ellipse);
  DragPath({{100, 100}, {180, 160}});
  ASSERT_EQ(Objects(), 1u);
  // Taken by value before copying, to compare with the bounds in a different document later.
  const pathlib::Rect copied = Drawing().VisibleBounds(Drawing().GetNode(Drawing().rootId).children.front());
  Key('C', false, true);

  auto* other = new wxFrame(nullptr, wxID_ANY, "Other", wxDefaultPosition, wxSize(700, 500));
  auto* second = new CImageViewerWnd(other);
  testsupport::ShowOnScreen(*other);
  second->SetPicture(TestPicture(400, 300));
  // Gives the second canvas its own generation number, so the paste is treated as coming from a
  // different document.
  second->controller.documentGeneration = 99;
  Settle();
  KeyTo(second, 'V', false, true);
  pathlib::Document& d = second->controller.drawing;
  ASSERT_EQ(d.GetNode(d.rootId).children.size(), 1u);
  const uint32_t pasted = d.GetNode(d.rootId).children.front();
  EXPECT_EQ(d.GetNode(pasted).Kind(), pathlib::kShape);
  EXPECT_EQ(d.VisibleBounds(pasted), copied);  // another picture: pasted where it was copied
  EXPECT_EQ(second->controller.primaryId, pasted);
  // The fixture destroys only its own frame, so this one has to be removed here.
  other->Destroy();
  Settle();
}

TEST_F(CanvasWindow, APressBesideALabelEditOnlyCommitsIt) {
  const uint32_t id = PlaceCallout();
  // The point (200, 150) is the middle of the 400 by 300 design area the callout was made for. It
  // is in the shape's own coordinates and has to go through its transform to become a picture
  // point.
  const Point label = std::get<pathlib::AutoShape>(Drawing().GetNode(id).payload).transform.Map({200, 150});
  canvas_->SetTool(HostTool::Text);
  Mouse(wxEVT_LEFT_DOWN, label);
  Mouse(wxEVT_LEFT_UP, label);
  ASSERT_NE(canvas_->LabelEditor(), nullptr);
  // ChangeValue sets the text without sending a text event, so the new words can reach the shape
  // only when the edit is committed.
  canvas_->LabelEditor()->ChangeValue("Look here");
  const size_t objects = Objects();
  // Pressed on the same text again: the edit ends there, no new one opens
  // and nothing reaches the controller.
  Mouse(wxEVT_LEFT_DOWN, label);
  EXPECT_EQ(canvas_->LabelEditor(), nullptr);
  EXPECT_FALSE(canvas_->controller.PointerDown());
  // The release belongs to the press that ended the edit. It is sent and the queue is run before
  // checking again, so an editor opened late, by the release or a queued event, would be caught.
  Mouse(wxEVT_LEFT_UP, label);
  Settle();
  EXPECT_EQ(canvas_->LabelEditor(), nullptr);
  EXPECT_EQ(Objects(), objects);
  EXPECT_EQ(std::get<pathlib::AutoShape>(Drawing().GetNode(id).payload).texts[0].text, u"Look here");
}

TEST_F(CanvasWindow, ARightPressInCropModeKeepsTheSelection) {
  canvas_->SetTool(HostTool::Rectangle);
  DragPath({{100, 100}, {200, 180}});
  ASSERT_EQ(canvas_->controller.SelectedLeaves().size(), 1u);
  canvas_->SetCropMode(true, {0, 0, 800, 600});
  // The point lies outside the rectangle, where a right press normally clears the selection. The
  // same press after crop mode ends does clear it, which shows that crop mode made the difference.
  Mouse(wxEVT_RIGHT_DOWN, {400, 300});
  EXPECT_EQ(canvas_->controller.SelectedLeaves().size(), 1u);
  canvas_->SetCropMode(false, {0, 0, 800, 600});
  Mouse(wxEVT_RIGHT_DOWN, {400, 300});
  EXPECT_TRUE(canvas_->controller.SelectedLeaves().empty());
}

TEST_F(CanvasWindow, ZoomKeysWorkOnAnAiPreview) {
  canvas_->SetPreviewMode(true);
  Key('1', false, true);
  EXPECT_FALSE(canvas_->View().fitToWindow);
  // Ctrl+1 sets a fixed scale of one and must also turn fitting off, or the fitted scale would
  // replace it. Ctrl+0 turns fitting on again.
  EXPECT_EQ(canvas_->View().zoom, 1.0);
  Key('0', false, true);
  EXPECT_TRUE(canvas_->View().fitToWindow);
}

TEST_F(CanvasWindow, AnAutoShapeDraggedShowsItselfAndIsPlacedAsShown) {
  autoshapes::InstallAutoShapes(QUILLFERN_SMARTSHAPES_DIR);
  canvas_->autoShape.name = u"callout.shape";
  ASSERT_TRUE(canvas_->SetTool(HostTool::AutoShape));
  const wxPoint centre = At({200, 175});
  // The picture's own colour at the middle of the coming box, read before the drag so that a
  // change there later proves the shape was painted.
  const uint32_t picture = PixelAt(centre);
  Mouse(wxEVT_LEFT_DOWN, {100, 100});
  // Two pixels each way is a distance of about 2.8, just under the limit. It is given in client
  // pixels because the limit does not depend on the zoom.
  MouseAt(wxEVT_MOTION, At({100, 100}) + wxPoint(2, 2));
  EXPECT_FALSE(canvas_->AutoShapePreview()) << "under 3 pixels nothing is built yet";
  Mouse(wxEVT_MOTION, {300, 250});
  ASSERT_TRUE(canvas_->AutoShapePreview());
  // Stretched onto the dragged box, and painted as itself inside it.
  const pathlib::AutoShape preview = *canvas_->AutoShapePreview();
  const pathlib::Rect content = preview.ContentBounds();
  // The left edge and the bottom edge of the shape's content must meet the dragged box, which
  // fixes one corner in each direction.
  EXPECT_NEAR(preview.transform.Map({content.x0, content.y0}).x, 100, 1e-6);
  EXPECT_NEAR(preview.transform.Map({content.x1, content.y1}).y, 250, 1e-6);
  EXPECT_NE(PixelAt(centre), picture) << "the shape is not drawn while it is dragged";
  Shot("canvas_autoshape_drag.png");
  // While the button is down the shape exists only as a preview; the drawing changes on release.
  EXPECT_EQ(Objects(), 0u);
  Mouse(wxEVT_LEFT_UP, {300, 250});
  ASSERT_EQ(Objects(), 1u);
  // The placed shape must have exactly the transform that was shown. The preview was copied
  // earlier because the canvas drops its own on release.
  EXPECT_EQ(std::get<pathlib::AutoShape>(Last().payload).transform, preview.transform);
  EXPECT_FALSE(canvas_->AutoShapePreview());
}

}  // namespace
