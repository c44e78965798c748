// The server's own words about a failed request (the error message of its
// reply), made fit to be shown as the error text: one line of at most 200
// characters, never the key.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace llm {

inline constexpr std::size_t kServerMessageMaxChars = 200;

// `message` (UTF-8, invalid bytes become U+FFFD) on one line: every run of
// white space and control characters becomes one space, the ends are
// trimmed, each occurrence of `apiKey` becomes "[key]", and a line longer
// than kServerMessageMaxChars characters is cut to that many, its last one
// "…". Empty when nothing but blanks is left.
std::string ServerMessageLine(std::string_view message, std::string_view apiKey);

}  // namespace llm
