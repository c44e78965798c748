// Joining texts with blank lines and replacing every occurrence of a text.
#include "text/JoinText.h"

namespace text {

std::u16string JoinWithBlankLines(const std::vector<std::u16string>& texts) {
  std::u16string joined;
  for (const std::u16string& piece : texts) {
    if (piece.empty()) continue;
    // Tests the result rather than the position, so empty texts at the front leave no leading
    // separator.
    if (!joined.empty()) joined += u"\n\n";
    joined += piece;
  }
  return joined;
}

std::u16string ReplaceAllOccurrences(std::u16string_view text, std::u16string_view what, std::u16string_view with) {
  // An empty `what` would be found at `from` each time without moving it, and the loop would never
  // end.
  if (what.empty()) return std::u16string(text);
  std::u16string out;
  out.reserve(text.size());
  size_t from = 0;
  for (size_t at = text.find(what); at != std::u16string_view::npos; at = text.find(what, from)) {
    out.append(text.substr(from, at - from));
    out.append(with);
    // Matches never overlap: replacing "aa" in "aaa" with "b" gives "ba".
    from = at + what.size();
  }
  out.append(text.substr(from));
  return out;
}

}  // namespace text
