// The block pane's and the editing pane's slots in the update fan-out.
#include "app/ui/ViewPanes.h"

#include "assistant/ui/RightPane.h"

namespace appui {

bool BlockPaneSlot::HasWindow() const { return pane_.GetHandle() != nullptr; }

void BlockPaneSlot::OnDocumentUpdate(DocumentUpdateHint hint, std::uint32_t blockId,
                                     const BlockStructureUpdateHint* structure) {
  pane_.RouteViewUpdate(hint, blockId, structure);
}

void RightPaneSlot::OnDocumentUpdate(DocumentUpdateHint hint, std::uint32_t, const BlockStructureUpdateHint*) {
  // A new or opened document ends the running request, also in the same object.
  if (hint == HintDocumentReloaded) pane_.CancelRequest();
  pane_.SetDocument(&doc_);
  // A new or opened document is a fresh start, also in the same object: its
  // text is shown anew and the spelling takes its project words (and drops
  // those of the book before it, and the words ignored meanwhile).
  if (hint == HintDocumentReloaded) {
    pane_.RefreshFromDocument(true);
    pane_.LoadProjectDictionaryWords();
  }
}

}  // namespace appui
