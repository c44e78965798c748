// Snapshot undo of one drawing: nested edits make one entry holding the
// drawing before the outermost edit opened and after it closed.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "drawing/Document.h"

namespace pathlib {

struct UndoHistory {
  Document* document = nullptr;  // the live drawing, not owned
  int32_t depth = 0;
  Document before;
  std::vector<std::pair<Document, Document>> undo;  // oldest first
  std::vector<std::pair<Document, Document>> redo;
  uint64_t limit = 100;

  // Opens an edit; only the outermost one takes the snapshot.
  void BeginEdit();
  // Closes an edit; the outermost records (before, now), empties redo and
  // trims. Nothing when no edit is open.
  void EndEdit();
  void Clear();
  void Trim();

  // Closes the edit it holds when it goes out of scope.
  class ScopeEnd {
   public:
    explicit ScopeEnd(UndoHistory* history) : history_(history) {}
    ScopeEnd(const ScopeEnd&) = delete;
    ScopeEnd& operator=(const ScopeEnd&) = delete;
    ~ScopeEnd() {
      if (history_) history_->EndEdit();
    }

   private:
    UndoHistory* history_;
  };
};

}  // namespace pathlib
