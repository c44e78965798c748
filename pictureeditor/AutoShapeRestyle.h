// Restyling an auto shape from the property bar and the palette: a style
// edit lands on the shape's chosen segment, or on every segment, through
// the segment style parameters its program applies on every run, and the
// labels keep a colour that reads on the fills behind them.
#pragma once

#include <functional>

#include "drawing/Objects.h"

namespace pictureeditor {

using StyleEdit = std::function<void(pathlib::PathStyle&)>;

// What `after` changes of `before`: the red, green or blue of the fill's
// first colour, its alpha, `filled`, the outline's colour, `stroked`, and
// the width (a NaN on either side counts as a change).
pathlib::SegmentStyleChange CompareStyles(const pathlib::PathStyle& before, const pathlib::PathStyle& after);

// Runs `edit` on the shape's own style and applies what changed: to the
// chosen segment (`activeSegment`) alone, else to every segment, then runs
// the shape's program again. A new colour replaces a paint the Fill tool
// laid over that channel; taking the fill or the outline away lays a clear
// paint over it instead. Labels of segments without paths of their own that
// a fill change left hard to read become black or white.
void ApplyStyleEditToAutoShape(pathlib::AutoShape& shape, const StyleEdit& edit);

// `text` when it reads on `background` (a contrast ratio of at least 4.5,
// alpha ignored), else black or white, whichever contrasts more; the alpha
// of `text` is kept.
pathlib::Color ReadableTextColour(pathlib::Color text, pathlib::Color background);

}  // namespace pictureeditor
