// The text level of the drawing language: cutting a drawing text into
// numbered, tokenized lines, finding the drawing inside a model's reply, and
// recognising canvas lines. All text is UTF-8 handled as bytes; case folding
// is ASCII only. Everything here is pure and thread-safe.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace drawlang {

struct Token {
  std::string value;  // quotes and escapes resolved
  std::string key;    // lower case; empty when unkeyed
  bool keyed = false;
};

struct ParsedCommand {
  std::string command;  // the first value, A-Z lowered
  std::vector<std::string> positionals;
  std::map<std::string, std::string> keys;  // the last occurrence of a key wins
};

// One line that is neither blank nor a comment.
struct Line {
  int32_t number = 0;  // 1-based position among all line-feed separated pieces
  std::string text;    // quotes normalised, whitespace trimmed
  std::optional<ParsedCommand> parsed;  // absent when `error` is set
  std::string error;
};

// Whitespace of the language: space, tab, vertical tab, form feed, carriage
// return (never line feed).
bool IsSpace(char c);
std::string_view TrimSpace(std::string_view text);
std::string AsciiLower(std::string_view text);

std::string NormalizeQuotes(std::string_view text);
// Appends the tokens of one line; false with `error` set on an unterminated quote.
bool Tokenize(std::string_view lineText, std::vector<Token>& tokens, std::string& error);
std::vector<Line> ParseLines(std::string_view text);
// The body of the last fenced block of a reply, or the whole reply.
std::string ExtractDrawBlock(std::string_view reply);
bool HasDrawCommands(std::string_view reply, const std::vector<Line>& lines);
bool IsCanvasLine(std::string_view text);

}  // namespace drawlang
