// The plain text of a heading line, without its Markdown '#' marks and
// emphasis markers, as running heads, chapter lists and the block view show it.
#pragma once

#include <string>
#include <string_view>

namespace text {

// Skips leading spaces and tabs and a following run of '#', joins the text of
// the emphasis spans (the line itself when that join is empty) and trims
// spaces, tabs, CR and LF; empty when nothing is left. Never fails.
std::u16string StripHeadingMarks(std::u16string_view line);

}  // namespace text
