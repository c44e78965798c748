// Joining and replacing pieces of UTF-16 text, as the assembly of prompts and
// the book's context queries use them. Stateless; any thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace text {

// The non-empty texts joined with "\n\n" between them; empty texts are
// skipped, so no separator is ever doubled. The empty text when none is left.
std::u16string JoinWithBlankLines(const std::vector<std::u16string>& texts);

// Replaces every occurrence of `what`, left to right; the search goes on after
// each inserted `with`, so a replacement holding `what` is not replaced again.
// An empty `what` changes nothing.
std::u16string ReplaceAllOccurrences(std::u16string_view text, std::u16string_view what, std::u16string_view with);

}  // namespace text
