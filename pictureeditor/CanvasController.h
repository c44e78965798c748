// The editing brain of the annotation canvas: it owns the drawing being
// edited with its snapshot undo history, keeps the selection, the editing
// mode and the per-object editors (node editor, shape handles, selection
// transform, cage, auto-shape handles, paint editor, inline text editor),
// answers hit tests and cursors, and turns
// pointer gestures, keys and numbered commands into edits of the drawing.
// Points are canvas units (picture pixels). UI thread only; every change
// ends with NotifyChanged, which calls the host's callback.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "drawing/AutoShapeHandles.h"
#include "drawing/CageEdit.h"
#include "drawing/Document.h"
#include "drawing/PaintManipulator.h"
#include "drawing/UndoHistory.h"
#include "model/BookData.h"
#include "pictureeditor/CanvasClipboard.h"
#include "pictureeditor/CanvasTools.h"
#include "pictureeditor/CanvasTypes.h"
#include "pictureeditor/InlineTextEditor.h"

namespace pictureeditor {

// Command ids of CanvasController::RunCommand.
enum CanvasCommand : int32_t {
  kCmdUndo = 0, kCmdRedo = 1, kCmdNewPath = 2, kCmdNewRectangle = 3, kCmdNewEllipse = 4, kCmdConvertToPath = 5,
  kCmdGroup = 6, kCmdUngroup = 7, kCmdToggleHidden = 8, kCmdToggleLocked = 9, kCmdDelete = 15,
  kCmdDeselect = 16, kCmdClosePath = 17, kCmdNodeCorner = 18, kCmdNodeSmooth = 19, kCmdNodeSymmetric = 20,
  kCmdScaleUp = 21, kCmdScaleDown = 22, kCmdRotateLeft = 23, kCmdRotateRight = 24, kCmdSkewRight = 25,
  kCmdSkewLeft = 26, kCmdRefresh = 27, kCmdNextObject = 28, kCmdForward = 29, kCmdBackward = 30,
  kCmdModeSelect = 31, kCmdModeNodes = 32, kCmdModeSkew = 33, kCmdModeDistort = 34, kCmdModeText = 35,
  kCmdFlowAround = 36, kCmdSelectAll = 37, kCmdCopy = 38, kCmdCut = 39, kCmdPaste = 40, kCmdDuplicate = 41,
};

// The default style of new shapes and paths: a cream fill and a dark blue
// outline 2 units wide.
pathlib::PathStyle DefaultShapeStyle();
// The style with its paint geometries laid from the unit box into `box`
// (an extent below 1e-9 counts as 1): the drawing engine's.
using pathlib::FitStyleToBounds;
// The inverse, or the identity when the determinant is exactly zero.
pathlib::AffineMatrix2D InvertMatrix(const pathlib::AffineMatrix2D& m);
// Every paragraph of `box` at `factor` times its natural line height (held
// to 0.2 to 4); a paragraph already there is left as it is. True when one
// changed; the box's outline is then out of date.
bool SetBoxLineSpacing(pathlib::TextBox& box, double factor);

class CanvasController {
 public:
  CanvasController();
  CanvasController(const CanvasController&) = delete;
  CanvasController& operator=(const CanvasController&) = delete;

  // ---- state ----
  pathlib::Document drawing;
  uint64_t documentGeneration = 0;
  pathlib::UndoHistory history;
  uint32_t primaryId = 0;
  PickRadii pick;
  pathlib::PathStyle shapeStyle = DefaultShapeStyle();
  pathlib::PathStyle textStyle;
  textlib::TextStyle characterStyle;
  double textSize = 24.0;
  bool textDragSizing = true;
  bool foldShapeScale = false;
  bool arrowHandlesInSelect = false;
  bool rectangleHandlesInSelect = false;
  bool proportionalCorners = false;
  std::function<void()> onChanged;
  // The host's picture pool: pasted pictures join it, copies carry from it.
  PicturePool* picturePool = nullptr;

  CanvasMode Mode() const { return mode_; }
  uint64_t ChangeCounter() const { return changeCounter_; }
  bool PointerDown() const { return pointerDown_; }
  CanvasDragKind DragKind() const { return dragKind_; }
  Point LastPointer() const { return lastPointer_; }
  uint32_t LastCreatedId() const { return lastCreatedId_; }
  bool TypingOpen() const { return typingOpen_; }
  Point MarqueeStart() const { return marqueeStart_; }
  Point MarqueeCurrent() const { return marqueeCurrent_; }
  Point TextCreateStart() const { return textCreateStart_; }
  Point TextCreateCurrent() const { return textCreateCurrent_; }
  bool TextCreateCtrl() const { return textCreateCtrl_; }

  NodeEditTool* NodeEditor() { return nodeEditor_ ? &*nodeEditor_ : nullptr; }
  HandleDragTool* HandleTool() { return handleTool_.get(); }
  SelectionTransformTool* TransformTool() { return transformTool_.get(); }
  InlineTextEditor* TextEditor() { return textEditor_.get(); }

  // Replaces the drawing (a picture's annotation), clearing the selection,
  // the drag state and the history.
  void LoadDrawing(pathlib::Document newDrawing);
  void NotifyChanged();

  // ---- modes and selection ----
  // Select, EditNodes and Text; false (nothing changes) for the modes this
  // canvas does not offer.
  bool SetMode(CanvasMode mode);
  void SelectOnly(uint32_t id);
  void SelectIds(const std::vector<uint32_t>& ids, bool keep);
  void ClearSelectionFlags();
  void ValidateSelection();
  std::vector<uint32_t> SelectedLeaves() const;
  std::vector<uint32_t> TopLevelSelection() const;
  std::vector<uint32_t> AllLeaves() const;
  pathlib::Rect SelectionBounds();
  bool SelectionHasTransforms() const;
  bool TopLevelSelectionHasGroup() const;
  std::vector<uint32_t> TextTargets() const;
  void RebuildEditors();
  CanvasHit HitTest(Point p, PointerModifiers m);
  std::optional<Point> CentreHandle();
  int HitTextBoxEdge(Point p, double* localX = nullptr);
  uint32_t FindTextBoxAt(Point p);
  uint32_t HitTestObjectAt(Point p);
  void RelayoutTexts();

  // ---- pointer gestures ----
  void OnMouseDown(Point p, PointerModifiers m);
  void OnMouseMove(Point p, PointerModifiers m);
  void FinishDrag(Point p, PointerModifiers m);
  void CancelDrag();
  bool InsertNodeAt(Point p);
  uint32_t CreatePath(pathlib::Path path);
  uint32_t CreateShape(pathlib::ShapeObject shape);
  // Adds `image` above everything as one step and selects it alone; it does
  // not become the last created object.
  uint32_t CreateImage(pathlib::ImageObject image);
  uint32_t CreateTextBox(const std::u32string& text, double x, double y, double size, double width, double angle);

  // ---- undo ----
  void BeginEdit();
  // Closes one level; the outermost records a step.
  void EndEdit();
  // Restores the drawing from the before-snapshot; records nothing.
  void AbandonEdit();
  void CloseTypingGroup();
  bool Undo();
  bool Redo();
  // Drops every step (the host keeps published drawings instead).
  void ClearHistory();

  // ---- keys and commands ----
  bool OnKey(std::string_view key, PointerModifiers m);
  bool RunCommand(int32_t id);
  bool TypeCharacter(char32_t ch);
  // Typing `ch` now would close the open typing group (a word ends).
  bool TypingBreaks(char32_t ch) const;

  // ---- operations ----
  bool TransformSelection(const pathlib::AffineMatrix2D& m);
  bool ScaleSelection(double factor);
  bool RotateSelection(double degrees);
  bool SkewSelection(double degrees);
  bool DeleteSelection();
  bool GroupSelection();
  bool UngroupSelection();
  bool BringForward();
  bool SendBackward();
  // The top-level selection to the end of its parents' lists (drawn last)
  // or to their start, as one undo step; false, recording nothing, when
  // nothing moved.
  bool BringSelectionToFront();
  bool SendSelectionToBack();
  bool ToggleHidden();
  bool ToggleLocked();
  bool SetNodeTypeOfSelection(int type);
  bool BreakPathAtSelection();
  bool ConvertToPath();
  // Each selected text box becomes its glyph and decoration outlines (a
  // group of paths when there are several), in its place and under its name.
  bool ConvertTextToPaths();
  bool ApplyTextStyleChange(const std::function<void(textlib::TextStyle&)>& edit);
  bool ToggleTextFlag(int which);
  bool CutText();
  bool PasteText();
  bool NudgeText(double dx, double dy);
  bool SetLineSpacing(double factor);

  // ---- object clipboard ----
  bool CopySelection();
  bool CutSelection();
  bool PasteFragment();
  bool DuplicateSelection();
  // Adds the fragment's top-level objects above everything, moved by
  // (dx, dy), as one step; its pictures join the pool once each (found by
  // content), and undoing the step takes out what it added.
  bool InsertFragment(const ObjectFragment& fragment, double dx, double dy);

  // ---- skew and distort ----
  // The frame round the selection in the Skew and Distort modes: every
  // object that is not a group inside the selected top-level objects, except
  // those holding a picture. Null in other modes and without a selection.
  pathlib::CageEdit* CageEditor() { return cageEdit_.get(); }
  bool CageMode() const { return mode_ == CanvasMode::Skew || mode_ == CanvasMode::Distort; }
  // The mixed-cages message when the selection cannot be one frame, else empty.
  std::u16string CageMessage() const;
  // The enabled frame handle nearest to `p` strictly within `tolerance` (the
  // earlier on a tie), or 0.
  int32_t HitCageHandle(Point p, double tolerance) const;

  // ---- fill and transparency ----
  // The paint editor of the Fill and Transparency modes over the selection.
  pathlib::PaintManipulator* PaintEditor() { return paintEditor_.get(); }
  bool PaintMode() const { return mode_ == CanvasMode::Fill || mode_ == CanvasMode::Transparency; }
  // Runs a paint edit as one undo step; false (no step) when it changed nothing.
  bool EditPaint(const std::function<bool(pathlib::PaintManipulator&)>& edit);
  // The same for a slider being dragged: live calls change one open undo
  // group in place, and the final call closes it as one step (none when
  // the styles end as they began). Any other edit ends a live group first.
  bool EditPaintLive(const std::function<bool(pathlib::PaintManipulator&)>& edit, bool live);

  // ---- auto shapes ----
  // Adds the shape above everything as one step and selects it with its
  // script handles shown.
  uint32_t CreateAutoShape(pathlib::AutoShape shape);
  // The segment of auto shape `id` under `p` becomes its chosen segment
  // (none when no segment is there), whose style the property bar shows
  // and edits. Not an undo step: it is part of the selection.
  void PickAutoShapeSegment(uint32_t id, Point p);
  // The auto shape's chosen segment is forgotten (the whole shape is
  // styled again); nothing for any other object.
  void ForgetAutoShapeSegment(uint32_t id);
  // The script handles of the primary auto shape while they are shown: in
  // Select once a double click or a placement asked for them, and always
  // in EditNodes. Null otherwise.
  pathlib::AutoShapeHandles* AutoShapeEditor() { return autoShapeHandles_.get(); }
  // The double click on auto shape `id`: selects it alone unless it is the
  // selected primary object, then shows its script handles, or hides them
  // and forgets its chosen segment when they were shown.
  void ToggleAutoShapeHandles(uint32_t id);
  // The error text of the last handle run that failed; taking it empties it.
  std::u16string TakeAutoShapeError();
  // Sets the auto shape's user text `name` (an empty text removes it so the
  // program's own text shows) and re-runs the program, as one step; false
  // when `id` is no auto shape or the text would not change.
  bool ApplyLabelText(uint32_t id, const std::u16string& name, const std::u16string& text);

 private:
  bool ToggleNodeFlag(bool pathlib::Node::*flag);
  bool StepZOrder(bool forward, const std::vector<uint32_t>& ids);
  // Runs `reorder` on the top-level selection inside one edit: an undo step
  // when it reports a change, else the edit is abandoned; false when nothing
  // is selected or nothing changed. `closeTyping` ends an open typing group
  // first.
  bool ReorderSelection(bool closeTyping, const std::function<bool(const std::vector<uint32_t>&)>& reorder);
  // The selection one step forward or back, as one undo step.
  bool StepSelectionZOrder(bool forward);
  bool MoveSelectionToEnd(bool front);
  bool SwapWithSibling(uint32_t id, bool forward);
  // The flagged objects without the root and without those whose ancestor
  // is flagged too, in document order; empty while a text is edited.
  std::vector<uint32_t> FragmentIds();
  std::optional<pathlib::Document> SelectionFragment(const std::vector<uint32_t>& ids);
  void ExpireText(pathlib::TextBox& box) { box.outlineValid = false; }
  void TextPress(Point p, PointerModifiers m);
  void FinishTextCreation(Point p);
  void FinishMarquee(Point p);
  bool TextKey(std::string key, PointerModifiers m);
  bool ChordCommand(std::string_view key, PointerModifiers m);
  pathlib::Path* PrimaryPath();

  CanvasMode mode_ = CanvasMode::Select;
  uint64_t changeCounter_ = 0;
  bool pointerDown_ = false;
  bool editOpen_ = false;
  bool transformMoved_ = false;
  bool wrapBusy_ = false;
  Point textCreateStart_, textCreateCurrent_;
  Point marqueeStart_, marqueeCurrent_;
  bool marqueeAdditive_ = false;
  bool marqueeOnNodes_ = false;
  bool textCreateCtrl_ = false;
  int textEdge_ = 0;
  double textEdgeStartX_ = 0, textBoxX_ = 0, textBoxWidth_ = 0;
  bool typingOpen_ = false;
  int32_t lastTypingKind_ = 0;  // 1 character, 2 space or tab, 3 line feed, 0 none
  CanvasDragKind dragKind_ = kDragNone;
  Point lastPointer_;
  uint32_t lastCreatedId_ = 0;
  int32_t pasteCount_ = 0;

  std::optional<NodeEditTool> nodeEditor_;
  std::unique_ptr<HandleDragTool> handleTool_;
  std::unique_ptr<SelectionTransformTool> transformTool_;
  std::unique_ptr<InlineTextEditor> textEditor_;
  std::unique_ptr<pathlib::AutoShapeHandles> autoShapeHandles_;
  bool autoShapeHandlesWanted_ = false;
  std::u16string autoShapeError_;
  std::unique_ptr<pathlib::CageEdit> cageEdit_;
  // Counts recorded steps, undos, redos and loaded drawings. While nothing
  // has changed since the frame's last drag, the frame (a skewed
  // parallelogram, say) stays for the next drag.
  uint64_t editStamp_ = 0;
  uint64_t cageStamp_ = UINT64_MAX;
  bool keepCage_ = false;
  void RebuildCageEdit();
  void MakeAutoShapeHandles();
  void PaintPress(Point p, PointerModifiers m);
  std::unique_ptr<pathlib::PaintManipulator> paintEditor_;
  bool paintDrag_ = false;
  bool paintLive_ = false;
  std::vector<pathlib::PathStyle> paintLiveBefore_;
  std::vector<pathlib::PathStyle> PaintTargetStyles() const;
  void EndPaintLive();
  void RememberCageResult();

  // Pictures each undo step added to the pool, beside the history's lists.
  struct PoolAddition {
    std::vector<std::pair<uint32_t, PictureAsset>> pictures;
  };
  PoolAddition pendingPool_;
  std::vector<PoolAddition> undoPool_;
  std::vector<PoolAddition> redoPool_;
};

}  // namespace pictureeditor
