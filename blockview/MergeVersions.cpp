// Version stepping of the merge pane's selector.
#include "blockview/MergeVersions.h"

namespace blockview {

int32_t NextOtherVersion(int32_t otherIndex, int32_t editIndex, int32_t versionCount, int32_t direction) {
  if (direction == 0) return -1;
  for (int64_t index = int64_t(otherIndex) + direction; index >= 0 && index < versionCount; index += direction)
    if (index != editIndex) return int32_t(index);
  return -1;
}

}  // namespace blockview
