// A picture block's edits as the print tests and benchmarks use them: a
// desaturate step over the whole picture and a black square drawn from
// (side / 2, side / 2) to (1.5 side, 1.5 side).
#pragma once

#include <utility>

#include "document/PictureDrawings.h"
#include "drawing/Document.h"
#include "model/BookData.h"

namespace docsupport {

inline void GreyWithBlackSquare(BookBlock& block, double side) {
  PictureEditStep grey;
  grey.kind = 2;  // desaturate, wholly
  grey.SetSlotFloat(0, 1.0f);
  block.picture.editSteps.push_back(grey);
  pathlib::Document drawing;
  pathlib::PathStyle black;
  black.fill = pathlib::SolidPaint(pathlib::MakeColor(0, 0, 0));
  black.filled = true;
  black.stroked = false;
  pathlib::Path square;
  for (auto [x, y] : {std::pair{side / 2, side / 2}, {side * 1.5, side / 2}, {side * 1.5, side * 1.5},
                      {side / 2, side * 1.5}}) {
    square.Append(square.Empty() ? pathlib::kMoveTo : pathlib::kLineTo, {x, y});
  }
  square.CloseLast();
  drawing.AddPath(drawing.rootId, square, black);
  block.picture.annotations = *document::MakeSceneFromDrawing(drawing);
}

}  // namespace docsupport
