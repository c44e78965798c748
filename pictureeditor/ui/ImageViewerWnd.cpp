// The annotation canvas window: event routing, tools, timers, publication
// of the drawing, and painting through the engine's canvas painter.
#include "pictureeditor/ui/ImageViewerWnd.h"

#include <wx/dnd.h>

#include <cmath>
#include <numbers>

#include "platform/ui/Clipboard.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/MouseCapture.h"
#include "platform/ui/WxText.h"

namespace pictureeditor::ui {

namespace {

// Turns mouse, key, timer and resize events into edits of an annotation drawing laid over a
// picture, and hands each painted frame's state to PaintCanvas. Pointer positions pass through
// GetView and ToCanvas to canvas units, then go to the controller or to the window's own shape,
// freehand or crop drag. After an edit, Aftermath refreshes the hint and calls SyncHistory, which
// sends the host a copy of the drawing when the undo count has changed. Code that replaces the
// picture, scene or tool calls EndInteraction first, so that a running drag or open typing step is
// settled against the old state.
constexpr double kDegrees = 180.0 / std::numbers::pi;

class SystemClipboard : public ClipboardPort {
 public:
  bool Put(std::string_view format, std::span<const uint8_t> bytes, std::u16string_view text) override {
    return platform::ui::PutClipboardData(format, bytes, text);
  }
  std::optional<std::vector<uint8_t>> Get(std::string_view format) override {
    return platform::ui::GetClipboardData(format);
  }
  std::optional<std::u16string> GetText() override { return platform::ui::GetClipboardText(); }
};

// Hands the first dropped file, its whole path, to the canvas's host.
class FileDrop : public wxFileDropTarget {
 public:
  // The pointer is borrowed. The window owns its drop target once SetDropTarget has taken it, so
  // this object does not outlive the canvas.
  explicit FileDrop(CImageViewerWnd* canvas) : canvas_(canvas) {}
  bool OnDropFiles(wxCoord, wxCoord, const wxArrayString& names) override {
    // Refusing the drop here returns false to the drag source, which happens when the host has set
    // no onOpenFile handler or the canvas shows a preview.
    if (names.empty() || !canvas_->onOpenFile || canvas_->PreviewMode()) return false;
    return canvas_->onOpenFile(platform::ui::FromWx(names[0]));
  }

 private:
  CImageViewerWnd* canvas_;
};

// The controller's name of a key, or empty for keys it has no name for.
std::string KeyName(int code) {
  // Key-down events report letters in upper case, so both cases fold to one lower-case name and
  // Shift is carried only by the modifiers.
  if (code >= 'A' && code <= 'Z') return std::string(1, char(code - 'A' + 'a'));
  if (code >= 'a' && code <= 'z') return std::string(1, char(code));
  if (code >= '0' && code <= '9') return std::string(1, char(code));
  // The function key codes are consecutive, so WXK_F1 + 4 gives 4 + 1 and the name "f5".
  if (code >= WXK_F1 && code <= WXK_F12) return "f" + std::to_string(code - WXK_F1 + 1);
  switch (code) {
    case WXK_TAB: return "tab";
    case WXK_PAGEUP: return "pageup";
    case WXK_PAGEDOWN: return "pagedown";
    case WXK_DELETE: case WXK_NUMPAD_DELETE: return "delete";
    case WXK_ESCAPE: return "escape";
    case WXK_BACK: return "back";
    case WXK_RETURN: case WXK_NUMPAD_ENTER: return "return";
    case WXK_HOME: case WXK_NUMPAD_HOME: return "home";
    case WXK_END: case WXK_NUMPAD_END: return "end";
    case WXK_LEFT: case WXK_NUMPAD_LEFT: return "left";
    case WXK_RIGHT: case WXK_NUMPAD_RIGHT: return "right";
    case WXK_UP: case WXK_NUMPAD_UP: return "up";
    case WXK_DOWN: case WXK_NUMPAD_DOWN: return "down";
    // The unshifted '=' counts as plus, so the shortcut works without Shift on layouts where both
    // share a key.
    case '+': case '=': case WXK_NUMPAD_ADD: return "plus";
    case '-': case WXK_NUMPAD_SUBTRACT: return "minus";
    case '[': return "[";
    case ']': return "]";
    default: return "";
  }
}

wxCursor StockCursor(CanvasCursor c) {
  switch (c) {
    case kCursorHand: return wxCursor(wxCURSOR_HAND);
    case kCursorCross: return wxCursor(wxCURSOR_CROSS);
    case kCursorSizeAll: return wxCursor(wxCURSOR_SIZING);
    case kCursorSizeNwse: return wxCursor(wxCURSOR_SIZENWSE);
    case kCursorSizeNesw: return wxCursor(wxCURSOR_SIZENESW);
    case kCursorSizeNs: return wxCursor(wxCURSOR_SIZENS);
    case kCursorSizeWe: return wxCursor(wxCURSOR_SIZEWE);
    case kCursorIBeam: return wxCursor(wxCURSOR_IBEAM);
    default: return wxCursor(wxCURSOR_ARROW);
  }
}

}  // namespace

// The port is a function static, so the pointer handed out stays valid after any one canvas is
// gone. Each canvas constructor calls this, and repeated calls install the same object again.
void InstallSystemClipboardPort() {
  static SystemClipboard port;
  SetClipboardPort(&port);
}

// wxWANTS_CHARS makes wxWidgets deliver Tab, Enter and the arrow keys here instead of using them
// for dialog navigation; OnKeyDown depends on that.
CImageViewerWnd::CImageViewerWnd(wxWindow* parent, wxWindowID id)
    : platform::ui::CairoWindow(parent, id, wxDefaultPosition, wxDefaultSize, wxWANTS_CHARS),
      typingTimer_(this),
      hoverTimer_(this),
      noticeTimer_(this) {
  InstallSystemClipboardPort();
  lineStyle.filled = false;
  // As the picture editor has it: arrows and rectangles show their own
  // handles, corners keep proportions, and shapes fold their scale.
  controller.arrowHandlesInSelect = controller.rectangleHandlesInSelect = true;
  controller.proportionalCorners = controller.foldShapeScale = true;
  SetDropTarget(new FileDrop(this));
  // The callback captures this window, which is why the destructor has to clear it.
  controller.onChanged = [this] { Repaint(); };
  Bind(wxEVT_LEFT_DOWN, &CImageViewerWnd::OnLeftDown, this);
  Bind(wxEVT_LEFT_DCLICK, &CImageViewerWnd::OnLeftDClick, this);
  Bind(wxEVT_LEFT_UP, &CImageViewerWnd::OnLeftUp, this);
  Bind(wxEVT_RIGHT_DOWN, &CImageViewerWnd::OnRightDown, this);
  Bind(wxEVT_MOTION, &CImageViewerWnd::OnMotion, this);
  Bind(wxEVT_MIDDLE_DOWN, &CImageViewerWnd::OnMiddleDown, this);
  Bind(wxEVT_MIDDLE_UP, &CImageViewerWnd::OnMiddleUp, this);
  Bind(wxEVT_MOUSEWHEEL, &CImageViewerWnd::OnWheel, this);
  Bind(wxEVT_MOUSE_CAPTURE_LOST, &CImageViewerWnd::OnCaptureLost, this);
  Bind(wxEVT_KEY_DOWN, &CImageViewerWnd::OnKeyDown, this);
  Bind(wxEVT_CHAR, &CImageViewerWnd::OnChar, this);
  Bind(wxEVT_SIZE, &CImageViewerWnd::OnSize, this);
  Bind(wxEVT_KILL_FOCUS, &CImageViewerWnd::OnKillFocus, this);
  // The three timers share this window as their owner, so each handler is bound to its timer's id;
  // without the id every handler would match every tick.
  Bind(wxEVT_TIMER, &CImageViewerWnd::OnTypingTimer, this, typingTimer_.GetId());
  Bind(wxEVT_TIMER, &CImageViewerWnd::OnHoverTimer, this, hoverTimer_.GetId());
  Bind(wxEVT_TIMER, &CImageViewerWnd::OnNoticeTimer, this, noticeTimer_.GetId());
}

// Timers stop and the mouse is released while the window is still whole, since wxWidgets does not
// allow a window to be destroyed holding the capture. Clearing onChanged keeps the controller from
// calling Repaint during the rest of the teardown.
CImageViewerWnd::~CImageViewerWnd() {
  typingTimer_.Stop();
  hoverTimer_.Stop();
  noticeTimer_.Stop();
  if (HasCapture()) ReleaseMouse();
  controller.onChanged = nullptr;
}

// ---- picture, scene, view ----

void CImageViewerWnd::SetPicture(const platform::RasterImage& picture, int width, int height) {
  // Settles a label edit or drag while the old picture and view are still in place. The drawing
  // itself is kept; only the picture beneath it is replaced.
  EndInteraction();
  // A picture that cannot be taken leaves the canvas empty, with a 0 by 0 view, and does not keep
  // the former picture.
  if (!picture_.Set(picture, width, height)) {
    ClearPicture();
    return;
  }
  unshownPicture_.clear();
  view_.SetPicture(width, height);
  UpdatePickSizes();
  UpdateStatusHint();
  Repaint();
}

void CImageViewerWnd::ClearPicture() { ShowUnshownPicture({}); }

void CImageViewerWnd::ShowUnshownPicture(std::u16string why) {
  // Closing the label editor first throws its text away. EndInteraction on its own would commit
  // it, so the order of these two calls decides what happens to unfinished label text.
  CloseLabelEdit();
  EndInteraction();
  picture_.Clear();
  unshownPicture_ = std::move(why);
  view_.SetPicture(0, 0);
  UpdateStatusHint();
  Repaint();
}

bool CImageViewerWnd::InsertImage(uint32_t key, int w, int h) {
  if (!HasPicture() || cropMode_ || key == 0 || w < 1 || h < 1) return false;
  EndInteraction();
  const double pw = view_.pictureWidth, ph = view_.pictureHeight;
  // Fits the image inside the picture without enlarging it. For an 800x600 picture and a 1600x600
  // image the ratios are 1 and 0.5, so s is 0.5; the 800x300 result is then centred at offset (0,
  // 150).
  const double s = std::min({ph / h, pw / w, 1.0});
  pathlib::ImageObject image;
  image.pictureKey = key;
  image.pixelWidth = uint32_t(w);
  image.pixelHeight = uint32_t(h);
  image.transform = {s, 0, 0, s, (pw - s * w) / 2, (ph - s * h) / 2};
  image.style = pathlib::FitStyleToBounds(imageStyle, pathlib::PathRect(image.Outline()));
  controller.CreateImage(std::move(image));
  // SwitchTool already refreshes the hint, history, host state and painting, so only the branch
  // that stays in Select has to do so itself.
  if (tool_ != HostTool::Select) {
    SwitchTool(HostTool::Select);
  } else {
    Aftermath();
    Repaint();
  }
  return true;
}

void CImageViewerWnd::SetScene(pathlib::Document drawing) {
  // As in ShowUnshownPicture, label text still being typed is dropped. EndInteraction then
  // publishes pending changes of the old drawing before it is replaced.
  CloseLabelEdit();
  EndInteraction();
  controller.LoadDrawing(std::move(drawing));
  // With the seen count at 0, any undo entry found at the next SyncHistory counts as a change.
  // SyncHistory is not called here, so loading a scene does not by itself send it back to the
  // host.
  historyCountSeen_ = 0;
  UpdateStatusHint();
  Repaint();
}

void CImageViewerWnd::SetPreviewMode(bool on) {
  if (on == previewMode_) return;
  previewMode_ = on;
  if (on) {
    CloseLabelEdit();
    shapeDragActive_ = freehandActive_ = false;
    autoShapePreview_.reset();
    freehandPoints_.clear();
    // A middle-button pan is allowed in preview mode, so its mouse capture must survive the
    // switch; capture held for an edit is given up.
    if (!panning_) ReleaseCapture();
    // Id 0 stands for no object, here as in the hit tests, so this empties the selection.
    controller.SelectOnly(0);
    if (onStateChanged) onStateChanged();
  } else {
    previewNoticeShown_ = false;
    noticeTimer_.Stop();
  }
  Repaint();
}

void CImageViewerWnd::ShowPreviewNotice(wxPoint client) {
  previewNoticePoint_ = client;
  previewNoticeShown_ = true;
  // Starting the timer again restarts the wait, so a second press moves the notice and keeps it up
  // for 3500 ms from that press.
  noticeTimer_.StartOnce(3500);
  Repaint();
}

void CImageViewerWnd::OnNoticeTimer(wxTimerEvent&) {
  previewNoticeShown_ = false;
  Repaint();
}

void CImageViewerWnd::SetCropMode(bool on, const CropBox& box) {
  EndInteraction();
  cropMode_ = on;
  cropBox_ = box;
  // -1 means that no crop handle is being dragged; 0 is a real handle, so tests must compare with
  // -1 and not with zero.
  cropDragHandle_ = -1;
  Repaint();
}

void CImageViewerWnd::SetCropFrame(bool shown, const CropBox& box) {
  cropFrameShown_ = shown;
  cropFrame_ = box;
  Repaint();
}

// Copies the current client size into view_ before deriving scale and offsets. Go through this
// rather than view_.GetView() when mapping coordinates, or a result may rest on an outdated window
// size.
CanvasView CImageViewerWnd::GetView() {
  const wxSize size = GetClientSize();
  view_.clientWidth = size.x;
  view_.clientHeight = size.y;
  return view_.GetView();
}

void CImageViewerWnd::ZoomAt(double zoom, wxPoint client) {
  // Called for its side effect: the client size has to be current before the zoom is worked out
  // around the given point.
  GetView();
  if (!view_.ZoomAt(zoom, client.x, client.y)) return;
  UpdatePickSizes();
  Repaint();
}

// Pick distances depend on the scale, so this has to run after anything that changes it: zooming,
// a new client size or a new picture. The press and key handlers also call it before they
// hit-test.
void CImageViewerWnd::UpdatePickSizes() { controller.pick.SetForScale(GetView().scale); }

Point CImageViewerWnd::ToCanvas(wxPoint p) {
  const CanvasView v = GetView();
  return v.ToCanvas(p.x, p.y);
}

PointerModifiers CImageViewerWnd::Modifiers(const wxMouseEvent& e) const {
  return {e.ShiftDown(), e.ControlDown(), e.AltDown()};
}

void CImageViewerWnd::Draw(cairo_t* cr, int width, int height) {
  // Takes the size of the surface being painted, so layout and drawing agree within this frame.
  view_.clientWidth = width;
  view_.clientHeight = height;
  CanvasPaintInput input;
  input.view = view_;
  // The input refers to the picture, controller and shape preview by pointer. They need to stay
  // unchanged only until PaintCanvas returns.
  input.picture = &picture_;
  input.controller = &controller;
  input.images = imageProvider;
  input.greyLevels = greyLevels;
  input.overlay.tool = tool_;
  input.overlay.shapeDragActive = shapeDragActive_;
  input.overlay.dragStart = dragStart_;
  input.overlay.dragCurrent = dragCurrent_;
  input.overlay.freehandActive = freehandActive_;
  input.overlay.freehandPoints = freehandPoints_;
  input.overlay.shapeStyle = shapeStyle;
  input.overlay.hoverShapeHandle = hoverShapeHandle_;
  input.overlay.hoverAutoShapeHandle = hoverAutoShapeHandle_;
  input.overlay.hoverTipShown = hoverTipShown_;
  input.overlay.autoShapePreview = autoShapePreview_ ? &*autoShapePreview_ : nullptr;
  input.overlay.autoShapeUsesDrag = autoShape.usesDrag;
  input.cropMode = cropMode_;
  input.cropBox = cropBox_;
  input.cropFrameShown = cropFrameShown_;
  input.cropFrame = cropFrame_;
  input.backgroundColour = backgroundColour;
  input.emptyTextColour = emptyTextColour;
  input.unshownPicture = unshownPicture_;
  input.previewMode = previewMode_;
  input.previewNoticeShown = previewNoticeShown_;
  input.previewNoticePoint = {double(previewNoticePoint_.x), double(previewNoticePoint_.y)};
  PaintCanvas(cr, width, height, input);
}

// ---- tools, hints, publication ----

bool CImageViewerWnd::SetTool(HostTool tool) {
  if (tool != tool_) SwitchTool(tool);
  return true;
}

// EndInteraction comes first, while the old tool and controller mode still hold, so an unfinished
// drag ends as the kind of drag it began as. onToolChanged comes last, when the host can already
// read the settled state. Calling this with the current tool is allowed and reruns the whole
// sequence; SetTool filters that case out.
void CImageViewerWnd::SwitchTool(HostTool tool) {
  EndInteraction();
  shapeDragActive_ = false;
  autoShapePreview_.reset();
  tool_ = tool;
  controller.SetMode(ModeOfTool(tool));
  UpdateStatusHint();
  SyncHistory();
  if (onStateChanged) onStateChanged();
  Repaint();
  if (onToolChanged) onToolChanged(tool);
}

void CImageViewerWnd::UpdateStatusHint() {
  std::u16string hint;
  // The first matching case wins: selected transforms, then a cage message, then the reason a
  // picture is not shown, and last the tool's own hint.
  if (controller.SelectionHasTransforms()) {
    hint = kNodeTransformHint;
  } else if (!controller.CageMessage().empty()) {
    hint = controller.CageMessage();
  } else if (!HasPicture() && !unshownPicture_.empty()) {
    hint = kUnshownPictureHint;
  } else {
    hint = ToolHint(tool_, HasPicture(), tool_ == HostTool::EditNodes && controller.NodeEditor());
  }
  // Remembered so that OnMotion can tell whether its hover hint differs from what the host last
  // received.
  lastHint_ = hint;
  if (onStatusHint) onStatusHint(hint);
}

// Call this after a change made through the controller. It does not repaint, so callers follow it
// with Repaint.
void CImageViewerWnd::Aftermath() {
  UpdateStatusHint();
  SyncHistory();
  if (onStateChanged) onStateChanged();
}

// Builds a Ctrl+V key event and runs it through OnKeyDown at once, so this paste follows the same
// route as the keyboard: into an active text editor, otherwise to HandleTableKey, with the same
// preview and crop checks.
void CImageViewerWnd::PasteAsKey() {
  wxKeyEvent key(wxEVT_KEY_DOWN);
  key.SetEventObject(this);
  key.m_keyCode = 'V';
  key.m_controlDown = true;
  OnKeyDown(key);
}

// Brings pending input to an end in a fixed order: label text, the controller's drag, the typing
// step, the mouse capture. SyncHistory runs last so that one publication covers what those steps
// recorded.
void CImageViewerWnd::EndInteraction() {
  typingTimer_.Stop();
  CommitLabelEdit();
  // The controller may have ended the drag itself, so its own pointer state is checked too. There
  // is no event to read here, so the drag finishes at the last known pointer position without
  // modifiers.
  if (controllerDragActive_ && controller.PointerDown()) controller.FinishDrag(controller.LastPointer(), {});
  controllerDragActive_ = false;
  controller.CloseTypingGroup();
  ReleaseCapture();
  SyncHistory();
}

// Uses the size of the undo list as a change counter. Undo shortens the list and a new edit
// lengthens it, and either difference publishes the drawing.
void CImageViewerWnd::SyncHistory() {
  // The host may call back into the canvas from onSceneChanged; this stops such a call from
  // publishing again inside the first publication.
  if (publishing_) return;
  const size_t n = controller.history.undo.size();
  if (n != historyCountSeen_) {
    historyCountSeen_ = n;
    if (onSceneChanged) {
      auto scene = pathlib::MakeImageAnnotationScene();
      scene->drawing = controller.drawing;
      // Selection belongs to the canvas and not to the published drawing, so the flags are cleared
      // in the copy while the controller keeps its own.
      for (auto& [id, node] : scene->drawing.nodes) node.selected = false;
      publishing_ = true;
      onSceneChanged(scene);
      publishing_ = false;
    }
  }
  // With a history depth of 0 or less, entries still gather because they drive the change counter.
  // At the 33rd entry the list is published as usual and then emptied, and the seen count returns
  // to 0 so that the next entry, 1, again differs.
  if (controller.history.depth <= 0 && n > 32) {
    controller.ClearHistory();
    historyCountSeen_ = 0;
  }
}

void CImageViewerWnd::ReleaseCapture() {
  if (HasCapture()) ReleaseMouse();
}

void CImageViewerWnd::EditPathNodes(uint32_t id) {
  // The node pointer is used only for the checks before EndInteraction, which can change the
  // drawing; afterwards only the id is used.
  const pathlib::Node* node = controller.drawing.FindNode(id);
  if (!node || node->Kind() != pathlib::kPath) return;
  EndInteraction();
  controller.SelectOnly(id);
  if (tool_ == HostTool::EditNodes) {
    Aftermath();
    Repaint();
    return;
  }
  SwitchTool(HostTool::EditNodes);
}

void CImageViewerWnd::CloseEditedPath() {
  if (!controller.NodeEditor()) return;
  controller.RunCommand(kCmdClosePath);
  Aftermath();
  Repaint();
}

void CImageViewerWnd::DeleteEditedNodes() {
  if (!controller.NodeEditor()) return;
  controller.DeleteSelection();
  Aftermath();
  Repaint();
  // When the deletion leaves no node editor, there is nothing left to edit with this tool, so the
  // canvas returns to Select.
  if (!controller.NodeEditor() && tool_ != HostTool::Select) SwitchTool(HostTool::Select);
}

// ---- creating shapes ----

bool CImageViewerWnd::FinishShapeDrag() {
  const double z = GetView().scale > 0 ? GetView().scale : 1;
  const double dx = dragCurrent_.x - dragStart_.x, dy = dragCurrent_.y - dragStart_.y;
  // The controller's create calls take their style from controller.shapeStyle, so it is swapped
  // per tool and put back at the end. The early returns below lie before any swap and need no
  // restore; keep it so when adding one.
  const pathlib::PathStyle saved = controller.shapeStyle;
  uint32_t made = 0;
  if (tool_ == HostTool::Arrow) {
    const double length = std::hypot(dx, dy);
    if (length * z < 3) return false;
    const Point c = (dragStart_ + dragCurrent_) * 0.5;
    // The arrow is built lying flat around the drag's midpoint and then turned. A drag from (0,0)
    // to (0,100) at scale 1 has length 100 and h = max(12, 35) / 2 = 17.5, giving a box from (-50,
    // 32.5) to (50, 67.5), turned by 90 degrees about (0, 50).
    const double h = std::max(12 / z, 0.35 * length) / 2;
    pathlib::ShapeObject arrow = pathlib::ShapeObject::MakeArrow(c.x - length / 2, c.y - h, c.x + length / 2, c.y + h, -1, -1);
    const double angle = std::atan2(dy, dx) * kDegrees;
    if (angle != 0) arrow.ApplyTransform(pathlib::AffineMatrix2D::Rotation(c, angle));
    pathlib::PathStyle style = arrowStyle;
    // With neither fill nor outline the arrow would be invisible, so it is given a fill.
    if (!style.filled && !style.stroked) style.filled = true;
    controller.shapeStyle = style;
    made = controller.CreateShape(std::move(arrow));
  } else if (tool_ == HostTool::Line) {
    if (std::hypot(dx, dy) * z < 3) return false;
    pathlib::Path path;
    path.Append(pathlib::kMoveTo, dragStart_);
    path.Append(pathlib::kLineTo, dragCurrent_);
    pathlib::PathStyle style = lineStyle;
    // An open line has no inside to fill, so only its stroke can show; the stroke is switched on
    // and given a width of 2 if it has none.
    style.filled = false;
    if (!style.stroked) {
      style.stroked = true;
      if (style.width <= 0) style.width = 2;
    }
    controller.shapeStyle = style;
    made = controller.CreatePath(std::move(path));
  } else if (tool_ == HostTool::AutoShape) {
    // The shape shown while dragging is the one placed.
    std::optional<pathlib::AutoShape> shape = std::move(autoShapePreview_);
    autoShapePreview_.reset();
    // There is no preview after a plain click, a drag below the 3-pixel threshold or a failed
    // build, so the shape is built here from the drag points. A failure at this stage is reported,
    // unlike one during the drag.
    if (!shape) {
      shape.emplace();
      if (!BuildAutoShapeFromDrag(autoShape, view_.pictureWidth, view_.pictureHeight, z, dragStart_, dragCurrent_,
                                  *shape, lastError)) {
        shape.reset();
      }
    }
    if (shape) {
      made = controller.CreateAutoShape(std::move(*shape));
    } else if (!lastError.empty()) {
      ShowAutoShapeError();
    }
  } else if (tool_ == HostTool::Rectangle || tool_ == HostTool::Ellipse) {
    // Both sides must reach 3 pixels, so a long but flat drag makes no shape.
    if (std::fabs(dx) * z < 3 || std::fabs(dy) * z < 3) return false;
    pathlib::ShapeObject shape;
    shape.p0 = {std::min(dragStart_.x, dragCurrent_.x), std::min(dragStart_.y, dragCurrent_.y)};
    shape.p1 = {std::max(dragStart_.x, dragCurrent_.x), std::max(dragStart_.y, dragCurrent_.y)};
    if (tool_ == HostTool::Ellipse) {
      shape.shapeKind = pathlib::ShapeKind::Ellipse;
    } else {
      // Roundness is a percentage of half the shorter side: a 200x100 rectangle at 50 gets a
      // radius of 50 * 0.5 = 25.
      shape.cornerRadius =
          std::max(std::min(shape.p1.x - shape.p0.x, shape.p1.y - shape.p0.y) / 2, 0.0) * cornerRoundness / 100.0;
    }
    made = controller.CreateShape(std::move(shape));
  }
  controller.shapeStyle = saved;
  return made != 0;
}

void CImageViewerWnd::FinishFreehand() {
  // A moved-from vector has no guaranteed content, so it is cleared explicitly before the next
  // stroke uses it.
  std::vector<Point> points = std::move(freehandPoints_);
  freehandPoints_.clear();
  const double z = GetView().scale > 0 ? GetView().scale : 1;
  double length = 0;
  for (size_t i = 1; i < points.size(); ++i) length += pathlib::Distance(points[i - 1], points[i]);
  // A tap or a tiny scribble, under 3 screen pixels of total path, leaves no object behind.
  if (points.size() < 2 || length * z < 3) {
    Repaint();
    return;
  }
  const bool closed = FreehandClosesShape(points, z);
  // The tolerances are given in screen pixels and divided by the scale, so the fit looks equally
  // close at any zoom: at scale 2 they become 1 and 0.375 canvas units.
  pathlib::Path path = FitFreehandCurve(points, 2 / z, closed, 0.75 / z);
  if (path.Empty()) {
    Repaint();
    return;
  }
  // A stroke that closes on itself is styled as a shape and may be filled; an open one is styled
  // as a line without fill. Whichever it is, an outline is forced on if nothing else would make it
  // visible.
  pathlib::PathStyle style = closed ? shapeStyle : lineStyle;
  if (!closed) style.filled = false;
  if (!style.stroked && !(closed && style.filled)) {
    style.stroked = true;
    if (style.width <= 0) style.width = 2;
  }
  const pathlib::PathStyle saved = controller.shapeStyle;
  controller.shapeStyle = style;
  controller.CreatePath(std::move(path));
  controller.shapeStyle = saved;
  Aftermath();
  Repaint();
}

void CImageViewerWnd::ShowHandleError() {
  const std::u16string error = controller.TakeAutoShapeError();
  if (error.empty()) return;
  // Kept in lastError as well, so the text can still be read after the box is closed.
  lastError = error;
  platform::ui::MessageBoxRequest request;
  request.text = u"The shape's script failed on that handle.\n\n" + error;
  request.icon = platform::ui::MessageIcon::kWarning;
  platform::ui::ShowMessageBox(this, request);
}

void CImageViewerWnd::ShowAutoShapeError() {
  platform::ui::MessageBoxRequest request;
  request.text = u"The Auto Shape could not be created.\n\n" + lastError;
  request.icon = platform::ui::MessageIcon::kWarning;
  platform::ui::ShowMessageBox(this, request);
}

// ---- auto shape labels ----

bool CImageViewerWnd::TryEditAutoShapeLabel(wxPoint client) {
  const Point p = ToCanvas(client);
  const uint32_t id = controller.HitTestObjectAt(p);
  if (id == 0) return false;
  const std::optional<AutoShapeLabelTarget> label = FindAutoShapeLabel(controller.drawing, id, p);
  if (!label) return false;
  const CanvasView view = GetView();
  // The right-hand matrix applies first: label box to canvas, then canvas to window by the view's
  // scale and offset.
  const pathlib::AffineMatrix2D toClient =
      pathlib::AffineMatrix2D{view.scale, 0, 0, view.scale, double(view.left), double(view.top)} * label->toCanvas;
  // The label may be rotated while the text control cannot be, so all four corners are mapped and
  // their upright bounding box is used. The limits start reversed so that the first corner sets
  // them all.
  int left = INT32_MAX, top = INT32_MAX, right = INT32_MIN, bottom = INT32_MIN;
  for (const Point corner : {Point{label->box.x0, label->box.y0}, Point{label->box.x1, label->box.y0},
                             Point{label->box.x1, label->box.y1}, Point{label->box.x0, label->box.y1}}) {
    const Point q = toClient.Map(corner);
    left = std::min(left, int(std::lround(q.x)));
    right = std::max(right, int(std::lround(q.x)));
    top = std::min(top, int(std::lround(q.y)));
    bottom = std::max(bottom, int(std::lround(q.y)));
  }
  left -= 4, right += 4, top -= 2, bottom += 2;
  // Follows the size at which the label appears on screen but stays at 9 pixels or more. With an
  // unscaled label at view scale 0.5, a size of 24 gives 12, while 12 gives 6 and is raised to 9.
  const int fontPixels = std::max(int(std::lround(std::hypot(toClient.a, toClient.c) * label->fontSize)), 9);
  if (right - left < fontPixels + 6) {
    // Widens evenly on both sides, rounding up. With a 20-pixel font and a width of 10 the minimum
    // is 26, so grow is (26 - 10 + 1) / 2 = 8 and the width becomes 26.
    const int grow = (fontPixels + 6 - (right - left) + 1) / 2;
    left -= grow, right += grow;
  }
  CloseLabelEdit();
  labelEdit_ = new wxTextCtrl(this, 19522, platform::ui::ToWx(label->text), wxPoint(left, top),
                              wxSize(right - left, bottom - top), wxTE_CENTRE | wxTE_PROCESS_ENTER);
  // The shape is remembered by id and label name, not by pointer, because the drawing can change
  // while the editor is open.
  labelShapeId_ = label->id;
  labelKey_ = label->name;
  wxFont font = labelEdit_->GetFont();
  font.SetPixelSize(wxSize(0, fontPixels));
  labelEdit_->SetFont(font);
  labelEdit_->SelectAll();
  labelEdit_->Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& e) {
    if (e.GetKeyCode() == WXK_RETURN || e.GetKeyCode() == WXK_NUMPAD_ENTER) {
      // Deferred because ending the edit destroys the very control whose event is being handled.
      // Enter keeps the text and Escape drops it.
      CallAfter([this] { CommitLabelEdit(); });
    } else if (e.GetKeyCode() == WXK_ESCAPE) {
      CallAfter([this] { CloseLabelEdit(); });
    } else {
      e.Skip();
    }
  });
  labelEdit_->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& e) {
    e.Skip();
    // Losing focus commits the text. If the edit has ended by the time this runs, CommitLabelEdit
    // finds no editor and returns.
    CallAfter([this] { CommitLabelEdit(); });
  });
  labelEdit_->SetFocus();
  return true;
}

void CImageViewerWnd::CommitLabelEdit() {
  if (!labelEdit_) return;
  // Text, id and label name are copied out first, since CloseLabelEdit clears them and destroys
  // the control.
  const std::u16string text = platform::ui::FromWx(labelEdit_->GetValue());
  const uint32_t id = labelShapeId_;
  const std::u16string key = labelKey_;
  CloseLabelEdit();
  controller.CloseTypingGroup();
  if (!controller.ApplyLabelText(id, key, text)) return;
  Aftermath();
  Repaint();
}

void CImageViewerWnd::CloseLabelEdit() {
  if (!labelEdit_) return;
  wxTextCtrl* editor = labelEdit_;
  // The members are reset before Destroy, so focus events raised by the control's removal find no
  // open editor and cannot end the edit twice.
  labelEdit_ = nullptr;
  labelShapeId_ = 0;
  labelKey_.clear();
  editor->Destroy();
  if (!IsBeingDeleted()) SetFocus();
}

// ---- mouse ----

void CImageViewerWnd::OnLeftDown(wxMouseEvent& e) {
  hoverTipShown_ = false;
  hoverTimer_.Stop();
  // A press beside an open label editor only ends the edit.
  if (labelEdit_) {
    CommitLabelEdit();
    return;
  }
  SetFocus();
  if (previewMode_) {
    ShowPreviewNotice(e.GetPosition());
    return;
  }
  if (!HasPicture()) {
    e.Skip();
    return;
  }
  UpdatePickSizes();
  if (cropMode_) {
    const int handle = HitTestCrop(GetView(), cropBox_, e.GetX(), e.GetY());
    if (handle < 0) return;
    cropDragHandle_ = handle;
    // The starting box and press point are kept so that each move is computed from the beginning
    // of the drag, and rounding errors do not add up.
    cropStart_ = cropBox_;
    cropPress_ = e.GetPosition();
    platform::ui::CaptureMouseIfShown(*this);
    return;
  }
  const Point p = ToCanvas(e.GetPosition());
  // A label under the pointer opens its own editor and consumes the press. Elsewhere the Text
  // tool's press goes to the controller.
  if (tool_ == HostTool::Text && TryEditAutoShapeLabel(e.GetPosition())) return;
  if (tool_ == HostTool::Freehand) {
    freehandActive_ = true;
    freehandPoints_ = {p};
  } else if (IsCreationTool(tool_)) {
    shapeDragActive_ = true;
    dragStart_ = dragCurrent_ = p;
    autoShapePreview_.reset();
  } else {
    controller.OnMouseDown(p, Modifiers(e));
    controllerDragActive_ = true;
  }
  platform::ui::CaptureMouseIfShown(*this);
  Repaint();
}

void CImageViewerWnd::OnLeftDClick(wxMouseEvent& e) {
  if (previewMode_) return;
  if (controller.PaintEditor() && HasPicture() && !cropMode_) {
    // The Fill and Transparency tools: a colour stop on the ramp under the
    // pointer, once the second press has ended.
    UpdatePickSizes();
    const Point p = ToCanvas(e.GetPosition());
    if (controllerDragActive_) {
      controller.FinishDrag(p, Modifiers(e));
      controllerDragActive_ = false;
      ReleaseCapture();
    }
    const double radius = controller.pick.objectPick;
    // The point and radius are captured by value. The edit goes through EditPaint rather than
    // straight to the paint editor, as the Delete key does for colour stops.
    controller.EditPaint([p, radius](pathlib::PaintManipulator& m) { return m.AddStopAt(p, radius); });
    Aftermath();
    Repaint();
    return;
  }
  // With the other tools a double click is treated as a plain press, so two quick strokes or
  // clicks are both taken.
  if (!HasPicture() || cropMode_ || (tool_ != HostTool::Select && tool_ != HostTool::EditNodes)) {
    OnLeftDown(e);
    return;
  }
  UpdatePickSizes();
  const Point p = ToCanvas(e.GetPosition());
  // The second press of the double click has already gone to the
  // controller; it ends here before the double click acts.
  if (controllerDragActive_) {
    controller.FinishDrag(p, Modifiers(e));
    controllerDragActive_ = false;
    ReleaseCapture();
  }
  const uint32_t f = controller.HitTestObjectAt(p);
  // Inserting a node has priority over opening the path under the pointer; only when nothing is
  // inserted do the cases below apply.
  if (tool_ == HostTool::EditNodes && controller.InsertNodeAt(p)) {
    Aftermath();
    Repaint();
    return;
  }
  const pathlib::Node* node = controller.drawing.FindNode(f);
  if (node && node->Kind() == pathlib::kPath) {
    EditPathNodes(f);
    return;
  }
  // A double click on empty canvas is a way out of node editing.
  if (tool_ == HostTool::EditNodes && f == 0) {
    SwitchTool(HostTool::Select);
    return;
  }
  if (tool_ == HostTool::Select && f == 0) {
    OnLeftDown(e);
    return;
  }
  if (node && node->Kind() == pathlib::kAutoShape) {
    controller.ToggleAutoShapeHandles(f);
  } else if (node && node->Kind() == pathlib::kTextBox) {
    // After the tool switch a press and release are replayed at the same point, so the
    // controller's Text mode receives the click as if it had been made with that tool.
    SwitchTool(HostTool::Text);
    controller.OnMouseDown(p, Modifiers(e));
    controller.FinishDrag(p, Modifiers(e));
  }
  Aftermath();
  Repaint();
}

void CImageViewerWnd::OnRightDown(wxMouseEvent& e) {
  SetFocus();
  if (previewMode_) {
    ShowPreviewNotice(e.GetPosition());
    return;
  }
  if (shapeDragActive_) {
    // A right click during a shape drag abandons the shape and leaves the selection alone;
    // otherwise it clears the selection.
    shapeDragActive_ = false;
    autoShapePreview_.reset();
    ReleaseCapture();
  } else if (cropMode_) {
    return;
  } else if (HasPicture()) {
    controller.CloseTypingGroup();
    controller.RunCommand(kCmdDeselect);
    Aftermath();
  }
  (void)e;
  Repaint();
}

void CImageViewerWnd::OnMotion(wxMouseEvent& e) {
  const wxPoint at = e.GetPosition();
  // Panning is tested before preview mode, so a preview can still be moved. The scroll is the
  // saved start plus the total pointer travel, then clamped to the view's limits.
  if (panning_) {
    view_.scrollX = panScrollX_ + (at.x - panStart_.x);
    view_.scrollY = panScrollY_ + (at.y - panStart_.y);
    view_.ClampScroll();
    Repaint();
    return;
  }
  if (!HasPicture()) {
    e.Skip();
    return;
  }
  if (previewMode_) {
    SetCursor(wxCursor(wxCURSOR_ARROW));
    return;
  }
  const double z = GetView().scale > 0 ? GetView().scale : 1;
  if (cropMode_) {
    // While dragging, the grabbed handle keeps its cursor even if the pointer runs ahead of the
    // box.
    const int handle = cropDragHandle_ != -1 ? cropDragHandle_ : HitTestCrop(GetView(), cropBox_, at.x, at.y);
    static const wxStockCursor cursors[9] = {wxCURSOR_SIZENWSE, wxCURSOR_SIZENS,   wxCURSOR_SIZENESW,
                                             wxCURSOR_SIZEWE,   wxCURSOR_SIZENWSE, wxCURSOR_SIZENS,
                                             wxCURSOR_SIZENESW, wxCURSOR_SIZEWE,   wxCURSOR_SIZING};
    // The table is indexed by handle number, 0 to 8. A miss is negative and must not reach the
    // array.
    SetCursor(wxCursor(handle >= 0 ? cursors[handle] : wxCURSOR_ARROW));
    if (cropDragHandle_ != -1) {
      // Screen travel becomes whole picture pixels, cut towards zero in both directions: at scale
      // 2, 5 pixels give 2 and -5 give -2.
      const int dx = int(std::trunc((at.x - cropPress_.x) / z)), dy = int(std::trunc((at.y - cropPress_.y) / z));
      cropBox_ = DragCropBox(cropStart_, cropDragHandle_, dx, dy, view_.pictureWidth, view_.pictureHeight);
      Repaint();
    }
    return;
  }
  const Point p = ToCanvas(at);
  if (freehandActive_) {
    // Points closer than 1.5 screen pixels to the last one are dropped, which keeps the stroke
    // short; at scale 3 that is 0.5 canvas units.
    if (freehandPoints_.empty() || pathlib::Distance(p, freehandPoints_.back()) >= 1.5 / z) freehandPoints_.push_back(p);
    Repaint();
    return;
  }
  if (controllerDragActive_ && !shapeDragActive_) {
    controller.OnMouseMove(p, Modifiers(e));
    Repaint();
    return;
  }
  if (shapeDragActive_) {
    dragCurrent_ = p;
    const double length = pathlib::Distance(dragStart_, p);
    if (tool_ == HostTool::Line && e.ShiftDown() && length > 0) {
      const double step = std::numbers::pi / 4;
      // Shift snaps the line to the nearest multiple of 45 degrees and keeps its length. From
      // (0,0) to (10,3) the angle is about 16.7 degrees, which rounds to 0, so the end lands near
      // (10.44, 0).
      const double angle = std::round(std::atan2(p.y - dragStart_.y, p.x - dragStart_.x) / step) * step;
      dragCurrent_ = dragStart_ + Point{std::cos(angle), std::sin(angle)} * length;
    }
    if (tool_ == HostTool::AutoShape) {
      // Built again from scratch at every move once the drag is 3 pixels
      // wide or high; a program that fails here only shows nothing.
      autoShapePreview_.reset();
      if (std::fabs(p.x - dragStart_.x) * z >= 3 || std::fabs(p.y - dragStart_.y) * z >= 3) {
        pathlib::AutoShape shape;
        if (BuildAutoShapeFromDrag(autoShape, view_.pictureWidth, view_.pictureHeight, z, dragStart_, dragCurrent_,
                                   shape, lastError)) {
          autoShapePreview_ = std::move(shape);
        }
      }
    }
    Repaint();
    return;
  }
  // From here on no drag is running and the pointer only hovers, so cursor, handle highlight and
  // hint are brought up to date.
  SetCursor(CursorAt(at, Modifiers(e)));
  UpdateHover(p);
  std::u16string hint;
  if (controller.SelectionHasTransforms()) {
    hint = kNodeTransformHint;
  } else if (controller.PaintEditor()) {
    hint = PaintHoverHint(controller.HitTest(p, Modifiers(e)));
  } else if (tool_ == HostTool::Select || tool_ == HostTool::EditNodes) {
    hint = SelectHoverHint(controller.HitTest(p, Modifiers(e)), tool_ == HostTool::EditNodes, e.ShiftDown());
  } else if (tool_ == HostTool::Text) {
    hint = controller.FindTextBoxAt(p) ? u"Click to edit this text." : u"Click to place a label, or drag out a text box.";
  } else {
    hint = ToolHint(tool_, true, false);
  }
  // Mouse moves arrive in quick succession, so the host hears only of a hint that differs from the
  // last.
  if (hint != lastHint_) {
    lastHint_ = hint;
    if (onStatusHint) onStatusHint(hint);
  }
}

wxCursor CImageViewerWnd::CursorAt(wxPoint at, PointerModifiers m) {
  const Point p = ToCanvas(at);
  if (tool_ == HostTool::Text) {
    // The resize cursor also holds during a width drag, when the pointer may have left the edge.
    if (controller.DragKind() == kDragTextWidth || controller.HitTextBoxEdge(p)) return StockCursor(kCursorSizeWe);
    return StockCursor(controller.FindTextBoxAt(p) ? kCursorIBeam : kCursorCross);
  }
  if (IsCreationTool(tool_)) return StockCursor(kCursorCross);
  return StockCursor(controller.HitTest(p, m).cursor);
}

void CImageViewerWnd::OnLeftUp(wxMouseEvent& e) {
  if (previewMode_) return;
  if (cropMode_) {
    if (cropDragHandle_ != -1) {
      cropDragHandle_ = -1;
      ReleaseCapture();
      if (onCropRectChanged) onCropRectChanged(cropBox_);
    }
    return;
  }
  const Point p = ToCanvas(e.GetPosition());
  if (freehandActive_) {
    freehandActive_ = false;
    ReleaseCapture();
    FinishFreehand();  // the pen stays, for the next stroke
    return;
  }
  if (shapeDragActive_) {
    // A Shift-drawn line keeps the snapped end from the last move; taking the release point would
    // undo the snap.
    dragCurrent_ = tool_ == HostTool::Line && e.ShiftDown() ? dragCurrent_ : p;
    shapeDragActive_ = false;
    ReleaseCapture();
    FinishShapeDrag();
    // Shape tools serve for one drag and then return to Select, even when the drag was too small
    // to make anything.
    if (tool_ != HostTool::Select) SwitchTool(HostTool::Select);
    Aftermath();
    Repaint();
    return;
  }
  if (controllerDragActive_) {
    controllerDragActive_ = false;
    ReleaseCapture();
    controller.FinishDrag(p, Modifiers(e));
    Aftermath();
    Repaint();
    // Shown last because a modal box runs its own event loop; the drag flag, capture and history
    // must be settled before other events can arrive.
    ShowHandleError();
    return;
  }
  e.Skip();
}

void CImageViewerWnd::OnMiddleDown(wxMouseEvent& e) {
  if (!HasPicture()) {
    e.Skip();
    return;
  }
  SetFocus();
  panScrollX_ = view_.scrollX;
  panScrollY_ = view_.scrollY;
  panning_ = true;
  panStart_ = e.GetPosition();
  platform::ui::CaptureMouseIfShown(*this);
}

void CImageViewerWnd::OnMiddleUp(wxMouseEvent&) {
  panning_ = false;
  ReleaseCapture();
}

void CImageViewerWnd::OnWheel(wxMouseEvent& e) {
  if (!HasPicture()) {
    e.Skip();
    return;
  }
  if (HasCapture()) return;  // a drag is running
  const double z = GetView().scale;
  // 0.8333 is 1 / 1.2, so one step in and one step out return to the same scale. The point under
  // the pointer is the centre of the zoom.
  ZoomAt(e.GetWheelRotation() > 0 ? z * 1.2 : z * 0.8333333333333334, e.GetPosition());
}

// The capture is already gone, so it is not released here. Unfinished input is dropped, and a
// controller drag is cancelled rather than finished, since no button release will follow.
void CImageViewerWnd::OnCaptureLost(wxMouseCaptureLostEvent&) {
  panning_ = false;
  cropDragHandle_ = -1;
  freehandActive_ = false;
  freehandPoints_.clear();
  shapeDragActive_ = false;
  autoShapePreview_.reset();
  if (controllerDragActive_) {
    controllerDragActive_ = false;
    controller.CancelDrag();
    Aftermath();
  }
  Repaint();
}

void CImageViewerWnd::OnSize(wxSizeEvent& e) {
  // Refreshes the client size first, because the scroll limits and pick sizes below depend on it.
  GetView();
  view_.ClampScroll();
  UpdatePickSizes();
  Repaint();
  e.Skip();
}

void CImageViewerWnd::OnKillFocus(wxFocusEvent& e) {
  // Typing is published when focus leaves, but not in the middle of a drag, which ends and
  // publishes by its own route.
  if (!controllerDragActive_ && !shapeDragActive_ && !freehandActive_) {
    controller.CloseTypingGroup();
    SyncHistory();
  }
  e.Skip();
}

void CImageViewerWnd::UpdateHover(Point p) {
  // 0 means no shape handle and -1 no auto shape handle; the two use different empty values, and
  // OnHoverTimer tests them accordingly.
  int kind = 0;
  int64_t handle = -1;
  const pathlib::Node* primary = controller.drawing.FindNode(controller.primaryId);
  if (pathlib::AutoShapeHandles* handles = controller.AutoShapeEditor();
      handles && primary && primary->Kind() == pathlib::kAutoShape) {
    handle = handles->HitTest(p, controller.pick.autoShapeHandlePick);
  }
  if (HandleDragTool* tool = controller.HandleTool(); tool && primary && primary->Kind() == pathlib::kShape) {
    kind = int(tool->HitHandle(p, controller.pick.shapeHandlePick));
    // Hit kind 1 gets no hover effect. Kind 2 gets one only in edit mode 1 or while the corner
    // radius handles are shown, so a hidden handle cannot light up.
    if (kind == 1) kind = 0;
    if (kind == 2 && tool->EditMode() != 1 && !ShowsCornerRadiusHandles(GetView(), controller)) kind = 0;
  }
  // Staying on the same handle leaves the timer alone. The tip therefore comes 650 ms after
  // entering the handle, even if the pointer keeps moving within it.
  if (kind == hoverShapeHandle_ && handle == hoverAutoShapeHandle_) return;
  hoverShapeHandle_ = kind;
  hoverAutoShapeHandle_ = handle;
  hoverTipShown_ = false;
  hoverTimer_.Stop();
  if (kind != 0 || handle >= 0) hoverTimer_.StartOnce(650);
  Repaint();
}

void CImageViewerWnd::OnHoverTimer(wxTimerEvent&) {
  // The state is checked again because a drag may have started while the timer was running.
  if ((hoverShapeHandle_ == 0 && hoverAutoShapeHandle_ < 0) || controllerDragActive_) return;
  hoverTipShown_ = true;
  Repaint();
}

void CImageViewerWnd::OnTypingTimer(wxTimerEvent&) { PublishTyping(); }

void CImageViewerWnd::PublishTyping() {
  // The typing step must be closed before SyncHistory compares the undo count, so that the
  // finished step is counted.
  controller.CloseTypingGroup();
  SyncHistory();
}

// ---- keys ----

void CImageViewerWnd::OnKeyDown(wxKeyEvent& e) {
  const int code = e.GetKeyCode();
  const PointerModifiers m{e.ShiftDown(), e.ControlDown(), e.AltDown()};
  if (m.ctrl && !m.alt && HasPicture()) {
    if (code == '0' || code == WXK_NUMPAD0) {
      view_.fitToWindow = true;
      view_.scrollX = view_.scrollY = 0;
      UpdatePickSizes();
      Repaint();
      return;
    }
    if (code == '1' || code == WXK_NUMPAD1) {
      const wxSize size = GetClientSize();
      // Zooms to one screen pixel per picture unit around the middle of the window, as a key press
      // has no pointer position to use.
      ZoomAt(1.0, {size.x / 2, size.y / 2});
      return;
    }
  }
  // The zoom keys above also work on an AI drawing's preview.
  if (previewMode_ || !HasPicture()) {
    e.Skip();
    return;
  }
  UpdatePickSizes();
  if (cropMode_) {
    if (code == WXK_DELETE && onCropRemove) onCropRemove();
    if (code == WXK_ESCAPE && onCropFinish) onCropFinish();
    // Crop mode consumes every remaining key, so shortcuts cannot alter the drawing beneath the
    // crop frame.
    return;
  }
  if (shapeDragActive_ && code == WXK_ESCAPE) {
    shapeDragActive_ = false;
    autoShapePreview_.reset();
    ReleaseCapture();
    Repaint();
    return;
  }
  if (controller.PaintEditor() && (code == WXK_DELETE || code == WXK_ESCAPE)) {
    // Delete removes the selected colour stops; Escape ends a paint drag or
    // drops the handle selection.
    if (code == WXK_DELETE) {
      controller.EditPaint([](pathlib::PaintManipulator& m) { return m.DeleteSelectedStops(); });
    } else if (controller.PointerDown()) {
      controller.CancelDrag();
    } else {
      controller.PaintEditor()->handleSelection.clear();
    }
    controllerDragActive_ = false;
    ReleaseCapture();
    Aftermath();
    Repaint();
    return;
  }
  if (controller.TextEditor()) {
    // Tab is swallowed so that it neither moves the focus nor enters the text.
    if (code == WXK_TAB) return;
    std::string name;
    switch (code) {
      case WXK_BACK: case WXK_RETURN: case WXK_NUMPAD_ENTER: case WXK_ESCAPE: case WXK_END: case WXK_HOME:
      case WXK_LEFT: case WXK_UP: case WXK_RIGHT: case WXK_DOWN: case WXK_DELETE:
        name = KeyName(code);
        break;
      default:
        if (!m.ctrl) {
          e.Skip();  // the character arrives as a char event
          return;
        }
        // With Ctrl held, only letters, plus, minus and the function keys are named for the text
        // editor; anything else is passed on unhandled.
        if (!m.alt && code >= 'A' && code <= 'Z') name = KeyName(code);
        else if (code == '+' || code == '=' || code == WXK_NUMPAD_ADD) name = "plus";
        else if (code == '-' || code == WXK_NUMPAD_SUBTRACT) name = "minus";
        else if (code >= WXK_F1 && code <= WXK_F12) name = KeyName(code);
        if (name.empty()) {
          e.Skip();
          return;
        }
    }
    // Every named key ends the typing step, and the document takes it as
    // it stands before the key acts.
    PublishTyping();
    controller.OnKey(name, m);
    // These keys change the text, so the timer publishes the result after 750 ms without further
    // typing.
    if (name == "back" || name == "delete" || name == "return") typingTimer_.StartOnce(750);
    if (name == "escape" && tool_ == HostTool::Text) {
      // The tool is set directly rather than through SwitchTool, so the controller's handling of
      // Escape is not followed by another EndInteraction and SetMode.
      tool_ = HostTool::Select;
      if (onToolChanged) onToolChanged(tool_);
    }
    Aftermath();
    Repaint();
    return;
  }
  if (tool_ == HostTool::EditNodes && controller.NodeEditor()) {
    const pathlib::Path* path = controller.NodeEditor()->EditedPath();
    if (code == WXK_ESCAPE) {
      // Escape works in two stages: the first press drops the node selection, the next one leaves
      // node editing.
      if (path && !path->SelectedNodes().empty()) {
        controller.RunCommand(kCmdDeselect);
        Aftermath();
        Repaint();
      } else {
        SwitchTool(HostTool::Select);
      }
      return;
    }
    if (code == WXK_DELETE) {
      DeleteEditedNodes();
      return;
    }
    if (!m.ctrl && !m.alt && code == 'C') {
      CloseEditedPath();
      return;
    }
    if (!m.ctrl && !m.alt && (code == 'R' || code == 'S')) {
      // R passes node type 2, S passes 1 and Shift+S passes 0.
      controller.SetNodeTypeOfSelection(code == 'R' ? 2 : m.shift ? 0 : 1);
      Aftermath();
      Repaint();
      return;
    }
  }
  if (!HandleTableKey(e, m)) {
    // Keys the window's table does not take go to the controller's chord
    // table (undo, redo, new shapes, modes, Tab, z-order, node types).
    const std::string name = KeyName(code);
    if (name.empty() || !controller.OnKey(name, m)) {
      e.Skip();
      return;
    }
    // Mode keys (F2, F4, F8, N) switch the controller; the tool follows.
    const HostTool before = tool_;
    // A creation tool is kept when the controller is in Select mode, so an unrelated shortcut does
    // not put away the tool in hand.
    if (controller.Mode() == CanvasMode::Select && !IsCreationTool(tool_)) tool_ = HostTool::Select;
    if (controller.Mode() == CanvasMode::EditNodes) tool_ = HostTool::EditNodes;
    if (controller.Mode() == CanvasMode::Text) tool_ = HostTool::Text;
    if (tool_ != before && onToolChanged) onToolChanged(tool_);
  }
  Aftermath();
  Repaint();
}

// Returns true when the key has been dealt with, after which OnKeyDown runs Aftermath. False
// passes the key on to the controller's own table.
bool CImageViewerWnd::HandleTableKey(wxKeyEvent& e, PointerModifiers m) {
  const int code = e.GetKeyCode();
  // Ctrl together with Alt is left out, because AltGr is reported that way on Windows and serves
  // to type characters.
  const bool ctrl = m.ctrl && !m.alt;
  switch (code) {
    case WXK_ESCAPE:
      if (controller.DragKind() == kDragMarquee) {
        controller.CancelDrag();
      } else if (controllerDragActive_) {
        controllerDragActive_ = false;
        ReleaseCapture();
        controller.CancelDrag();
      } else {
        controller.RunCommand(kCmdDeselect);
      }
      return true;
    case WXK_PAGEUP: controller.BringForward(); return true;
    case WXK_PAGEDOWN: controller.SendBackward(); return true;
    case WXK_LEFT: case WXK_RIGHT: case WXK_UP: case WXK_DOWN: {
      if (controller.SelectedLeaves().empty()) return false;
      // Arrow keys move by 1 screen pixel, or 10 with Shift, whatever the zoom: at scale 2 a plain
      // press moves 0.5 canvas units.
      const double s = (m.shift ? 10 : 1) / (GetView().scale > 0 ? GetView().scale : 1);
      const double dx = code == WXK_LEFT ? -s : code == WXK_RIGHT ? s : 0;
      const double dy = code == WXK_UP ? -s : code == WXK_DOWN ? s : 0;
      controller.TransformSelection(pathlib::AffineMatrix2D::Translation(dx, dy));
      return true;
    }
    case WXK_DELETE:
      controller.CloseTypingGroup();
      controller.DeleteSelection();
      return true;
    default: break;
  }
  if (!ctrl) return false;
  switch (code) {
    case 'A': controller.RunCommand(kCmdSelectAll); return true;
    case 'C': controller.CloseTypingGroup(); controller.CopySelection(); return true;
    case 'D': controller.CloseTypingGroup(); controller.DuplicateSelection(); return true;
    case 'G': controller.GroupSelection(); return true;
    case 'U': controller.UngroupSelection(); return true;
    case 'X': controller.CloseTypingGroup(); controller.CutSelection(); return true;
    case 'V':
      controller.CloseTypingGroup();
      // The controller's own fragment has priority; the host is asked for a picture only when
      // there is no fragment to paste.
      if (!controller.PasteFragment() && onPastePicture) onPastePicture();
      return true;
    default: return false;
  }
}

void CImageViewerWnd::OnChar(wxKeyEvent& e) {
  if (previewMode_ || !HasPicture() || cropMode_ || !controller.TextEditor()) {
    e.Skip();
    return;
  }
  if (e.ControlDown() || e.AltDown()) return;
  const uint32_t ch = uint32_t(e.GetUnicodeKey());
  // Control characters are dropped here because OnKeyDown handles Enter, Backspace and similar
  // keys by name.
  if (ch < 0x20 || ch == 0x7F || ch == WXK_NONE) return;
  char32_t cp = ch;
  if (ch >= 0xD800 && ch <= 0xDBFF) {
    // Where wide characters have 16 bits, a character beyond U+FFFF arrives as two events. The
    // first half waits here and nothing is typed yet.
    pendingHighSurrogate_ = char16_t(ch);
    return;
  }
  if (ch >= 0xDC00 && ch <= 0xDFFF) {
    if (!pendingHighSurrogate_) return;
    // Joins the halves: D83D and DE00 give 0x3D * 0x400 + 0x200 + 0x10000 = 0x1F600. A second half
    // without a waiting first half is dropped above.
    cp = (pendingHighSurrogate_ - 0xD800) * 0x400 + (ch - 0xDC00) + 0x10000;
    pendingHighSurrogate_ = 0;
  }
  if (cp > 0x10FFFF) return;
  // A word's step reaches the document before the next word's first letter
  // is in the drawing.
  if (controller.TypingBreaks(cp)) PublishTyping();
  controller.TypeCharacter(cp);
  // Each character restarts the wait, so a run of typing is published 750 ms after its last letter
  // unless a word break or named key does so sooner.
  typingTimer_.StartOnce(750);
  Aftermath();
  Repaint();
}

}  // namespace pictureeditor::ui
