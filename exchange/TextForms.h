// The text forms behind the exchange file's block hashes: line splitting,
// trimming, the normalised form ("hash") and the exact form ("xhash"), their
// FNV-1a 64 hashes, and the small text helpers the exchange reader shares.
//
// Whitespace here is U+0020 and U+0009 to U+000D; "spaces and tabs" are
// U+0020 and U+0009 only. Lengths count UTF-16 units. Every function is pure,
// never fails and may run on any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace exchange {

bool IsWhitespace(char16_t c);
bool IsSpaceOrTab(char16_t c);
// True for a line that is empty or holds whitespace only.
bool IsBlankLine(std::u16string_view line);

std::u16string TrimWhitespace(std::u16string_view text);
// The same part of `text`, as a view into it.
std::u16string_view TrimWhitespaceView(std::u16string_view text);
// A-Z become a-z; nothing else changes.
std::u16string LowerAscii(std::u16string_view text);
// Cuts at LF, at CRLF and at a lone CR. A text ending in a line end yields a
// last empty line; the empty text yields one empty line.
std::vector<std::u16string> SplitLinesWide(std::u16string_view text);
// The same lines as views into `text`.
std::vector<std::u16string_view> SplitLineViews(std::u16string_view text);
// Lines first to last-1 joined with LF; an empty range gives "".
std::u16string JoinLines(const std::vector<std::u16string>& lines, size_t first, size_t last);

std::u16string DecimalString(uint64_t value);
// The trimmed text must be 1 to 16 hex digits (either case); no "0x".
bool ParseHex64(std::u16string_view text, uint64_t& output);
// Exactly 16 lower-case hex digits, most significant first.
std::u16string HashToHex(uint64_t value);

// The form in which block texts are written, recorded and compared: blank
// lines at both ends dropped, LF line ends, no spaces or tabs at the very end.
std::u16string TrimBlockText(std::u16string_view text);
// Each paragraph on one line with single spaces, paragraphs separated by one
// blank line: blind to spacing and wrapping.
std::u16string NormalizeBlockText(std::u16string_view text);
// TrimBlockText with runs of blank lines made one and trailing blanks removed,
// except that two or more become one canonical hard break of two spaces.
std::u16string ExactBlockText(std::u16string_view text);

// FNV-1a 64 over the UTF-16LE bytes of the text.
uint64_t Fnv1a64(std::u16string_view text);
uint64_t NormalizedTextHash(std::u16string_view text);
uint64_t ExactTextHash(std::u16string_view text);

}  // namespace exchange
