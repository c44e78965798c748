// What the document tells the windows around it: the update hints its views
// receive after every change, and the few services it asks of the program
// (wait cursor, status text, a warning question, the version animation).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The hint of every update the document sends to its views.
enum DocumentUpdateHint : int32_t {
  HintDocumentReloaded = 1,      // new or opened content; every pane resets
  HintRebuildAll = 0,            // whole-book change; lay everything out again
  HintCurrentBlockChanged = 2,   // the selected block changed
  HintBlockChanged = -1,         // one block (the block id) changed
  HintBlocksSplit = -2,          // structure: first kept its id, second is new after it
  HintBlockRestructured = -3,    // structure: first absorbed second
  HintBlockListChanged = -4,     // blocks or versions inserted, removed or moved
  HintVersionMarksChanged = -5,  // a grade or colour mark of the block id; repaint only
  HintPageSetupChanged = -7,     // the effective page setup changed
  HintChaptersChanged = -8,      // chapter structure or notes changed
};

// The two blocks of a split or merge, passed with hints -2 and -3 for the
// duration of the update only.
struct BlockStructureUpdateHint {
  uint32_t firstBlockId = 0;
  uint32_t secondBlockId = 0;
};

namespace document {

// A window that shows the document. Updates arrive on the UI thread, in the
// order the document sends them.
class IDocumentView {
 public:
  virtual ~IDocumentView() = default;
  // `blockId` is set for hints -1 and -5 (else 0); `structure` only for -2
  // and -3 (else null) and is valid only during the call.
  virtual void OnDocumentUpdate(DocumentUpdateHint hint, uint32_t blockId, const BlockStructureUpdateHint* structure) = 0;
};

// The program around the document. A document without a host behaves as if
// the host answered with the defaults noted here.
class IDocumentHost {
 public:
  virtual ~IDocumentHost() = default;
  // The View/AutoSelectVariation setting: the live version follows the edit
  // version. Default on.
  virtual bool AutoSelectVariation() const = 0;
  // The wait cursor, around long operations; calls come in pairs.
  virtual void BeginWaitCursor() = 0;
  virtual void EndWaitCursor() = 0;
  // A message for the main frame's status bar.
  virtual void ShowStatus(std::u16string_view text) = 0;
  // A warning with Yes and No buttons, No preselected; true only for Yes.
  // Default No.
  virtual bool AskYesNoWarning(std::u16string_view text) = 0;
};

// The block view's version-change animation: armed with the block whose
// shown text is about to change, committed after the change.
class IVersionAnimation {
 public:
  virtual ~IVersionAnimation() = default;
  virtual void Arm(uint32_t blockId) = 0;  // ignores block id 0
  virtual void Commit() = 0;
};

// The process-wide animation of the block pane; null while no block pane
// exists. UI thread only.
void SetVersionAnimation(IVersionAnimation* animation);
IVersionAnimation* CurrentVersionAnimation();

}  // namespace document
