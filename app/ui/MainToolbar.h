// The main window's toolbar: its list of buttons and separators.
#pragma once

#include <vector>

#include "ui/ToolbarButtonSpec.h"

namespace appui {

// 24 buttons and 6 separators, New first and Prompt Script last.
std::vector<::ui::ToolbarButtonSpec> BuildMainToolbarSpecs();

}  // namespace appui
