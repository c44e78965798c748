// The document's version-animation calls passed on to the block pane's.
#include "blockview/ui/VersionAnimationLink.h"

#include "blockview/VersionAnimation.h"

namespace blockview::ui {

void VersionAnimationLink::Arm(uint32_t blockId) {
  if (VersionAnimation* animation = CurrentVersionAnimation()) animation->Arm(blockId);
}

void VersionAnimationLink::Commit() {
  if (VersionAnimation* animation = CurrentVersionAnimation()) animation->Commit();
}

}  // namespace blockview::ui
