// The model behind the Fill and Transparency tools: the paint targets of the
// selected objects, their gradient points and colour stops as handles, the
// handle selection, and the edits (kinds, colours, transparencies, stops,
// handle, whole-gradient and new-gradient drags), each written back as one
// step of the drawing's undo history. UI thread only; no operation reports
// an error: targets that cannot be edited are skipped.
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "drawing/Document.h"
#include "drawing/UndoHistory.h"

namespace pathlib {

enum PaintChannelMode : int32_t { kChannelFill = 0, kChannelOutline = 1, kChannelFillAndOutline = 2 };

struct PaintHandle {
  PaintHandleRef ref;
  Point world;
  uint8_t selected = 0;
  Color color = 0;  // the slot's colour; a grey of the transparency in transparency mode
};

// Kinds 1, 2, 3, 4, 7 and 8 carry colour stops.
bool IsStopKind(uint8_t kind);

class PaintManipulator {
 public:
  PaintManipulator(Document& document, UndoHistory& history, int32_t transparencyMode,
                   int32_t channelMode = kChannelFill)
      : channelMode(channelMode), transparencyMode(transparencyMode), document(document), history(history) {}

  std::vector<PaintTarget> CollectTargets() const;
  std::vector<PaintHandle> CollectHandles() const;
  std::optional<PaintHandle> HitTestHandle(Point world, double tolerance) const;
  std::optional<PaintTarget> HitTestAxis(Point world, double tolerance) const;
  bool SelectHandle(const PaintHandleRef& handle, bool toggle);
  std::vector<PaintTarget> EditTargets(const PaintTarget& target) const;
  void ApplyStyle(const PaintTarget& target, const PathStyle& edited);

  bool SetPaintKind(uint8_t kind, bool circular);
  bool SetHandleColor(Color color);
  bool SetTransparencyPercent(unsigned percent, bool live);
  std::optional<int32_t> TransparencyPercent() const;
  using PaintModifier = std::function<void(PaintGeometry& edited, Paint& paint, Transparency& transparency)>;
  bool ModifyPaints(const PaintModifier& modify);
  bool AddStopAt(Point world, double tolerance);
  bool DeleteSelectedStops();
  void BeginDrag(Point world, const std::optional<PaintHandle>& hit, const std::optional<PaintTarget>& whole,
                 const std::optional<PaintTarget>& create);
  bool DragTo(Point world);
  void Finish(bool cancel);

  int32_t channelMode;
  int32_t transparencyMode;
  std::vector<PaintHandleRef> handleSelection;
  double dragThreshold = 4.0;
  Document& document;
  UndoHistory& history;
  Document snapshot;
  bool hasSnapshot = false;
  std::vector<PaintHandleRef> savedSelection;
  Point dragStart;
  std::optional<PaintTarget> wholeTarget;
  std::optional<PaintTarget> createTarget;
  bool historyOpened = false;
  bool thresholdPassed = false;
  bool createOnAll = false;

 private:
  void CancelEdit();
  bool IsSelected(const PaintTarget& target, uint64_t index, const std::vector<PaintHandleRef>& selection) const;
  void MoveSelectedStops(const PaintTarget& target, PathStyle& style, Point start, Point current);
};

// A tool style kept in the unit box, fitted into `box`.
PathStyle FitStyleToBounds(const PathStyle& style, const Rect& box);

}  // namespace pathlib
