// Stepping through a block's versions in the merge pane's version selector.
#pragma once

#include <cstdint>

namespace blockview {

// The version index after `otherIndex` in `direction` (+1 or -1) that lies in
// 0..versionCount-1 and is not `editIndex`; -1 when there is none.
int32_t NextOtherVersion(int32_t otherIndex, int32_t editIndex, int32_t versionCount, int32_t direction);

}  // namespace blockview
