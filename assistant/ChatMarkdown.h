// The chat transcript's light Markdown styling: per-line block rules and an
// inline scanner that give every byte of one message's UTF-8 text a style
// number of the transcript editor. Nothing is hidden; marks are only dimmed.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace assistant {

// Style numbers of the transcript editor.
enum ChatStyle : unsigned char {
  kChatStylePlain = 0,
  kChatStyleDelimiter = 40,  // fences, bullets and numbers, emphasis and code marks
  kChatStyleBold = 41,
  kChatStyleItalic = 42,
  kChatStyleBoldItalic = 43,
  kChatStyleCode = 44,  // inline code and lines of a fenced block
  kChatStyleStrike = 45,
  kChatStyleHeading = 46,
  kChatStyleQuote = 47,
  kChatStyleHeader = 48,  // "You:" and "Assistant:"
};

// One run found by the inline scanner; offsets are bytes of the scanned
// piece, `end` exclusive.
struct MarkdownSpan {
  std::size_t start = 0;
  std::size_t end = 0;
  bool bold = false;
  bool italic = false;
  bool code = false;
  bool strikethrough = false;
  bool delimiter = false;
  bool operator==(const MarkdownSpan&) const = default;
};

// The style a span gives its bytes; kChatStylePlain when it changes nothing.
unsigned char MarkdownSpanStyle(const MarkdownSpan& span);

// Failed closing-run searches of one scanned piece: for "*", "_" and "~" and
// run lengths 1 to 3, the smallest start position from which a search found
// nothing. A later search from there or beyond fails without scanning.
struct ClosingRunCache {
  std::array<std::array<std::size_t, 3>, 3> failedFrom;
  ClosingRunCache();
};

// Whether an unescaped run of exactly `n` `delimiter` bytes that can close
// follows in `piece` from `from`: not at the piece's start, not after a
// blank, and for "_" not followed by a word byte. Backslashes skip the next
// byte; code spans in backticks are skipped whole.
bool HasClosingDelimiterRun(std::string_view piece, std::size_t from, std::size_t n, char delimiter,
                            ClosingRunCache& cache);

// The ordered spans of one line's content (UTF-8).
std::vector<MarkdownSpan> ScanInlineMarkdown(std::string_view piece);

// One style byte per byte of `text` (UTF-8, lines ending at line feed): code
// fences, fenced lines, headings, quotes, list marks, then inline spans. Line
// feeds keep style 0.
std::string ChatMarkdownStyles(std::string_view text);

}  // namespace assistant
