// A picture block's edits as the print tests and benchmarks use them: a
// desaturate step over the whole picture and a black square drawn from
// (side / 2, side / 2) to (1.5 side, 1.5 side); and a drawing of one filled
// box.
#pragma once

#include <utility>

#include "document/PictureDrawings.h"
#include "drawing/Document.h"
#include "model/BookData.h"

namespace docsupport {

// A picture's drawing of one box from (x0, y0) to (x1, y1) filled with
// `colour`, without an outline.
inline model::SharedAnnotationScene FilledBoxScene(double x0, double y0, double x1, double y1, pathlib::Color colour) {
  pathlib::Document drawing;
  pathlib::PathStyle style;
  style.fill = pathlib::SolidPaint(colour);
  style.filled = true;
  style.stroked = false;
  pathlib::Path box;
  for (auto [x, y] : {std::pair{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}) {
    box.Append(box.Empty() ? pathlib::kMoveTo : pathlib::kLineTo, {x, y});
  }
  box.CloseLast();
  drawing.AddPath(drawing.rootId, box, style);
  return *document::MakeSceneFromDrawing(drawing);
}

inline void GreyWithBlackSquare(BookBlock& block, double side) {
  PictureEditStep grey;
  grey.kind = 2;  // desaturate, wholly
  grey.SetSlotFloat(0, 1.0f);
  block.picture.editSteps.push_back(grey);
  block.picture.annotations = FilledBoxScene(side / 2, side / 2, side * 1.5, side * 1.5, pathlib::MakeColor(0, 0, 0));
}

}  // namespace docsupport
