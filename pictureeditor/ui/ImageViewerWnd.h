// The annotation canvas window: one picture with its annotation drawing,
// fitted, zoomed about the pointer and panned with the middle button, and
// edited with the canvas tools through the controller it owns. The window
// only forwards events and paints; the controller, the view arithmetic and
// the painting live in the engine. A host (the picture editor pane)
// installs the picture and the drawing and hears of changes through the
// callbacks.
#pragma once

#include <wx/textctrl.h>
#include <wx/timer.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "drawing/PannFormat.h"
#include "pictureeditor/AutoShapePlacement.h"
#include "pictureeditor/CanvasController.h"
#include "pictureeditor/CanvasPainter.h"
#include "pictureeditor/CanvasView.h"
#include "platform/ui/CairoWindow.h"

namespace pictureeditor::ui {

// The system clipboard as the canvas's clipboard port; installed by the
// first canvas window.
void InstallSystemClipboardPort();

class CImageViewerWnd : public platform::ui::CairoWindow {
 public:
  using HostTool = pictureeditor::HostTool;

  CImageViewerWnd(wxWindow* parent, wxWindowID id = wxID_ANY);
  ~CImageViewerWnd() override;

  CanvasController controller;

  // Styles of new objects: rectangles, ellipses and closed freehand
  // shapes; lines and open strokes; arrows.
  pathlib::PathStyle shapeStyle = DefaultShapeStyle();
  pathlib::PathStyle lineStyle = DefaultShapeStyle();
  pathlib::PathStyle arrowStyle = DefaultShapeStyle();
  pathlib::PathStyle imageStyle;  // of pictures placed in the drawing
  int cornerRoundness = 0;  // percent, for new rectangles
  pathlib::PictureGreyLevels greyLevels;
  uint32_t backgroundColour = 0xFFC8C8C8;
  uint32_t emptyTextColour = 0xFF6E6E6E;
  // What the Auto Shape tool places: the program and its paints.
  AutoShapeRequest autoShape;
  // The message of the last auto shape that could not be made.
  std::u16string lastError;

  // Host callbacks; an empty one is skipped.
  std::function<bool(const std::u16string& path)> onOpenFile;
  pathlib::BitmapLookup imageProvider;
  std::function<void(pathlib::SharedScene)> onSceneChanged;
  std::function<void()> onStateChanged;
  std::function<void(const std::u16string&)> onStatusHint;
  std::function<void(HostTool)> onToolChanged;
  std::function<bool()> onPastePicture;
  std::function<void(const CropBox&)> onCropRectChanged;
  std::function<void()> onCropRemove;
  std::function<void()> onCropFinish;

  // Crop editing: the box (picture pixels) is dragged by its handles and
  // reported when a drag ends; Delete and Escape go to the host.
  void SetCropMode(bool on, const CropBox& box);
  bool CropMode() const { return cropMode_; }
  const CropBox& CropRect() const { return cropBox_; }
  // A committed crop shown as a dashed frame outside crop editing.
  void SetCropFrame(bool shown, const CropBox& box);

  // Installs a picture (fit mode, scroll zeroed) shown as width x height
  // picture pixels, the size the drawing is measured in: a picture decoded
  // reduced is stretched back to its own size. An empty one clears it.
  void SetPicture(const platform::RasterImage& picture, int width, int height);
  void SetPicture(const platform::RasterImage& picture) { SetPicture(picture, picture.width, picture.height); }
  void ClearPicture();
  // Clears the picture and says why the host's picture cannot be shown
  // (lines with '\n' between) where the advice to make one would be.
  void ShowUnshownPicture(std::u16string why);
  const std::u16string& UnshownPicture() const { return unshownPicture_; }
  // Places pool picture `key` (w x h pixels) in the drawing as one step: at
  // most its own size, fitted and centred in the canvas picture, selected,
  // the tool back to Select. False without a picture, in crop mode, for key
  // 0 or an empty size.
  bool InsertImage(uint32_t key, int w, int h);
  bool HasPicture() const { return picture_.Present(); }
  // Replaces the drawing being edited; the history starts empty.
  void SetScene(pathlib::Document drawing);

  // The read-only preview of an AI drawing: no selection, no overlay, and
  // a press only shows a notice (for 3.5 s) that the preview must be
  // accepted or discarded first.
  void SetPreviewMode(bool on);
  bool PreviewMode() const { return previewMode_; }
  bool PreviewNoticeShown() const { return previewNoticeShown_; }

  HostTool Tool() const { return tool_; }
  // Switches to the tool; true.
  bool SetTool(HostTool tool);

  ViewState& View() { return view_; }
  CanvasView GetView();
  void ZoomAt(double zoom, wxPoint client);
  void UpdatePickSizes();
  void UpdateStatusHint();
  void EndInteraction();
  // What Ctrl+V does here (an object fragment, the text editor's paste, or
  // the picture fallback), for the main window's Paste command.
  void PasteAsKey();
  // Publishes the drawing when the number of undo steps changed, and drops
  // the canvas's own history beyond 32 steps (the host keeps them).
  void SyncHistory();
  void EditPathNodes(uint32_t id);
  void CloseEditedPath();
  void DeleteEditedNodes();

  // The in-place editor of an auto shape's text, opened by a Text-tool press
  // on an editable text: Return or leaving it applies the text as one step,
  // Escape drops it.
  bool TryEditAutoShapeLabel(wxPoint client);
  void CommitLabelEdit();
  void CloseLabelEdit();
  wxTextCtrl* LabelEditor() const { return labelEdit_; }

  bool ShapeDragActive() const { return shapeDragActive_; }
  // The auto shape a drag of the Auto Shape tool would place now.
  const std::optional<pathlib::AutoShape>& AutoShapePreview() const { return autoShapePreview_; }
  bool FreehandActive() const { return freehandActive_; }
  const std::u16string& LastStatusHint() const { return lastHint_; }
  int HoverShapeHandle() const { return hoverShapeHandle_; }
  bool HoverTipShown() const { return hoverTipShown_; }

 protected:
  void Draw(cairo_t* cr, int width, int height) override;

 private:
  Point ToCanvas(wxPoint p);
  PointerModifiers Modifiers(const wxMouseEvent& e) const;
  void Aftermath();
  void Repaint() { Refresh(false); }
  void SwitchTool(HostTool tool);
  bool FinishShapeDrag();
  void FinishFreehand();
  void ReleaseCapture();
  wxCursor CursorAt(wxPoint p, PointerModifiers m);

  void OnLeftDown(wxMouseEvent& e);
  void OnLeftDClick(wxMouseEvent& e);
  void OnLeftUp(wxMouseEvent& e);
  void OnRightDown(wxMouseEvent& e);
  void OnMotion(wxMouseEvent& e);
  void OnMiddleDown(wxMouseEvent& e);
  void OnMiddleUp(wxMouseEvent& e);
  void OnWheel(wxMouseEvent& e);
  void OnCaptureLost(wxMouseCaptureLostEvent& e);
  void OnKeyDown(wxKeyEvent& e);
  void OnChar(wxKeyEvent& e);
  void OnSize(wxSizeEvent& e);
  void OnKillFocus(wxFocusEvent& e);
  void OnTypingTimer(wxTimerEvent& e);
  void OnHoverTimer(wxTimerEvent& e);
  void UpdateHover(Point p);
  bool HandleTableKey(wxKeyEvent& e, PointerModifiers m);
  void ShowAutoShapeError();
  void ShowPreviewNotice(wxPoint client);
  void OnNoticeTimer(wxTimerEvent& e);
  // A program that failed on an auto shape's handle is reported.
  void ShowHandleError();
  // Closes the typing step and publishes the drawing when it was one.
  void PublishTyping();

  ViewState view_;
  CanvasPicture picture_;
  std::u16string unshownPicture_;
  bool cropMode_ = false;
  CropBox cropBox_;
  bool cropFrameShown_ = false;
  CropBox cropFrame_;
  int cropDragHandle_ = -1;
  CropBox cropStart_;
  wxPoint cropPress_;
  HostTool tool_ = HostTool::Select;
  bool controllerDragActive_ = false;
  bool shapeDragActive_ = false;
  Point dragStart_, dragCurrent_;
  std::optional<pathlib::AutoShape> autoShapePreview_;
  bool freehandActive_ = false;
  std::vector<Point> freehandPoints_;
  bool panning_ = false;
  wxPoint panStart_;
  int panScrollX_ = 0, panScrollY_ = 0;
  size_t historyCountSeen_ = 0;
  bool publishing_ = false;
  std::u16string lastHint_;
  char16_t pendingHighSurrogate_ = 0;
  wxTimer typingTimer_;
  wxTimer hoverTimer_;
  wxTimer noticeTimer_;
  bool previewMode_ = false;
  bool previewNoticeShown_ = false;
  wxPoint previewNoticePoint_;
  int hoverShapeHandle_ = 0;
  int64_t hoverAutoShapeHandle_ = -1;
  bool hoverTipShown_ = false;
  wxTextCtrl* labelEdit_ = nullptr;
  uint32_t labelShapeId_ = 0;
  std::u16string labelKey_;
};

}  // namespace pictureeditor::ui
