// The server's own words about a failed request, made fit to stand after the
// program's error text: one line of at most 200 characters, never the key.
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

// What a failed reply's body says, made one line by ServerMessageLine: for
// JSON, the error's message, else a string "message" or "detail" member,
// else nothing; a body that is not JSON is itself the message.
std::string ServerMessageFromBody(std::string_view body, std::string_view apiKey);

// `text` followed by ": " and the body's message, or `text` alone when the
// body says nothing.
std::string WithServerMessage(std::string text, std::string_view body, std::string_view apiKey);

}  // namespace llm
