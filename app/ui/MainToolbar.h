// The main window's toolbar and the right pane's Markdown toolbar: their
// lists of buttons and separators.
#pragma once

#include <vector>

#include "ui/ToolbarButtonSpec.h"

namespace appui {

// 24 buttons and 6 separators, New first and Prompt Script last.
std::vector<::ui::ToolbarButtonSpec> BuildMainToolbarSpecs();
// The Markdown toolbar of the right editing pane: emphasis, headings, code
// and table, white space and line numbers, font size.
std::vector<::ui::ToolbarButtonSpec> BuildMarkdownToolbarSpecs();

}  // namespace appui
