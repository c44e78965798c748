// A block text cut into typed Markdown sections, one per source line (code
// fences and tables as one section each), as the opening planner reads them.
#pragma once

#include <string_view>
#include <vector>

#include "typeset/book/MarkdownItem.h"

namespace blockview::detail {

std::vector<typeset::MarkdownItem> SplitBlockSections(std::u16string_view text);

}  // namespace blockview::detail
