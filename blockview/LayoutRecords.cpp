// Moving a laid-out block as a whole.
#include "blockview/LayoutRecords.h"

namespace blockview {

// Shifts an already laid-out block by dy without breaking its text again, which lets StackFrom
// restack cards cheaply; x positions stay put.
void BlockLayout::OffsetVertically(int32_t dy) {
  if (dy == 0) return;
  for (Rect* r : {&card, &content, &label, &splitButton, &joinButton, &previousVersion, &versionNumber, &nextVersion,
                  &insert, &deleteButton, &gutter, &badge, &titleBox, &subtitleBox, &statsLine, &chapterButton})
    r->Offset(0, dy);
  for (LayoutLine& row : rows) {
    row.rectangle.Offset(0, dy);
    // ruleY is a separate content coordinate, so moving the row's rectangle does not carry it
    // along.
    if (row.rule) row.ruleY += dy;
    for (LineAtom& atom : row.atoms) atom.rectangle.Offset(0, dy);
  }
  for (SplitPoint& point : splitPoints) point.rectangle.Offset(0, dy);
}

}  // namespace blockview
