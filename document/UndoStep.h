// The records of undo and redo: the book state a step restores, one step of
// either stack, and the typing that has not become a step yet.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "model/BookData.h"

using SharedBlockList = std::vector<std::shared_ptr<const BookBlock>>;

// The state an undo step restores: the book with the document's id counters.
// Blocks are held as immutable shared copies, so the snapshots of successive
// steps share every block that did not change between them, and the whole
// block list when no block changed; the rest of the book record is copied.
struct DocSnapshot {
  BookData settings;  // the book record with its block list left empty
  std::shared_ptr<const SharedBlockList> blocks;
  uint32_t nextBlockId = 1;
  uint32_t nextVersionId = 1;

  const SharedBlockList& Blocks() const;
  // The whole book as it was.
  BookData Book() const;
};

enum UndoStepKind : int32_t {
  kUndoSnapshot = 0,
  kUndoVersionText = 1,
  kUndoLiveVersion = 2,
  kUndoVersionColour = 3,
  kUndoVersionGrade = 4,
};

// One undo or redo entry. Kind 0 uses the two snapshots; kinds 1 to 4 name
// one block (and for 1, 3 and 4 one version index) and the value before and
// after the change.
struct UndoStep {
  int32_t kind = kUndoSnapshot;
  DocSnapshot before;
  DocSnapshot after;
  uint32_t blockId = 0;
  uint32_t versionIndex = 0;
  model::SharedText oldText;
  model::SharedText newText;
  uint32_t liveBefore = 0;
  uint32_t liveAfter = 0;
  uint32_t colourBefore = 0;  // COLORREF; 0 is no mark
  uint32_t colourAfter = 0;
  int32_t gradeBefore = 0;
  int32_t gradeAfter = 0;
};

// Live typing in a pane's editor that has not been recorded as a step. The
// baseline is the version's text from before the first keystroke.
struct PendingTextEdit {
  bool active = false;
  uint32_t blockId = 0;
  uint32_t versionIndex = 0;
  model::SharedText baseline;
};
