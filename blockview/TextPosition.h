// Where a position of one version's text falls in another version of the
// same block, for the commands that cut every version at the same place.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string_view>

#include "blockview/MergeEngine.h"

namespace blockview {

// The position in `target` (0 to its length) that matches `position` of
// `source`: the sentences of both texts are aligned and positions inside
// stretches without a matched sentence are interpolated linearly.
inline size_t MapTextPosition(std::u16string_view source, std::u16string_view target, size_t position) {
  return std::min(MapSplitPosition(source, target, position), target.size());
}

}  // namespace blockview
