// Auto shapes on the annotation canvas: the shape a click or a drag of the
// Auto Shape tool builds (its default box, placement, fitting and paints),
// re-running a shape's program after a change, and finding the editable
// text under a point for the in-place label editor. Programs are designed
// for a 400 x 300 area. UI thread only (the auto-shape runtime is).
#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>

#include "drawing/Document.h"
#include "pictureeditor/CanvasTypes.h"

namespace pictureeditor {

inline constexpr double kAutoShapeDesignWidth = 400;
inline constexpr double kAutoShapeDesignHeight = 300;

// What the host gives new auto shapes.
struct AutoShapeRequest {
  std::u16string name;   // the program's file name
  bool usesDrag = false;  // the program takes the drag as its own gesture
  std::map<std::u16string, std::u16string> defaults{};
  pathlib::PaintOverride style{};
  std::map<std::u16string, pathlib::PaintOverride> segmentStyles{};
};

// The 400 s x 300 s box centred on `centre`, s = min(h * 0.8 / 300, w * 0.42 / 400).
pathlib::Rect DefaultAutoShapeBox(double pictureWidth, double pictureHeight, Point centre);

// Runs the program for `box`: the design area scaled uniformly into the box
// and centred; with `points` (press and current, canvas units) they reach
// the program in design units and the placement stays; without them the
// placement is refitted to the generated content (stretched exactly onto
// the box, or centred at the same scale). False with the runtime's error
// text, or with an empty error for an empty name or a box without area.
bool GenerateAutoShape(const AutoShapeRequest& request, const pathlib::Rect& box,
                       const std::optional<std::pair<Point, Point>>& points, bool stretch, pathlib::AutoShape& out,
                       std::u16string& error);

// The shape for a press at `start` released at `current` (canvas units) at
// zoom `zoom`: a movement under 3 screen pixels both ways places the default
// box centred on the press; a larger drag stretches the shape onto the dragged box (nothing when
// that is under 8 screen pixels either way), or, for a program that takes
// the drag, passes the two points with the default box.
bool BuildAutoShapeFromDrag(const AutoShapeRequest& request, double pictureWidth, double pictureHeight, double zoom,
                            Point start, Point current, pathlib::AutoShape& out, std::u16string& error);

// Runs the shape's program again (errors are dropped) and takes the style of
// the generated path of the current segment, else of the first path.
void RegenerateAutoShape(pathlib::AutoShape& shape);

// An editable text of an auto shape under a point.
struct AutoShapeLabelTarget {
  uint32_t id = 0;
  std::u16string name;
  std::u16string text;               // the user's text, else the program's
  pathlib::AffineMatrix2D toCanvas;  // the text item's design units to canvas units
  pathlib::Rect box;                 // the item's box in design units
  double fontSize = 0;               // in design units
};

// The first editable text item (in the program's order) of the auto shape
// `id` whose box holds `p` (canvas units); nothing for another kind of
// object or a point outside every editable text.
std::optional<AutoShapeLabelTarget> FindAutoShapeLabel(const pathlib::Document& drawing, uint32_t id, Point p);

}  // namespace pictureeditor
