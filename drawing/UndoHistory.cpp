// The drawing's undo history.
#include "drawing/UndoHistory.h"

namespace pathlib {

void UndoHistory::BeginEdit() {
  if (depth == 0 && document) before = *document;
  ++depth;
}

void UndoHistory::EndEdit() {
  if (depth == 0) return;
  if (--depth > 0 || !document) return;
  undo.emplace_back(before, *document);
  redo.clear();
  Trim();
}

void UndoHistory::Clear() {
  depth = 0;
  undo.clear();
  redo.clear();
}

void UndoHistory::Trim() {
  if (undo.size() > limit) undo.erase(undo.begin(), undo.begin() + static_cast<ptrdiff_t>(undo.size() - limit));
}

}  // namespace pathlib
