// The transcript's Markdown styling: block rules per line, the inline
// scanner and its closing-run lookahead, all on UTF-8 bytes.
#include "assistant/ChatMarkdown.h"

#include <algorithm>

namespace assistant {
namespace {

// Turns chat text into a string of style bytes, one for each byte of text. ChatMarkdownStyles
// picks a block rule for each line and passes ordinary and list lines to InlineScanner, whose
// spans MarkdownSpanStyle reduces to single styles. An opening delimiter takes effect only after
// HasClosingDelimiterRun finds its partner, so unmatched marks stay plain text. Only the code
// fence flag carries over from one line to the next; emphasis starts afresh on each.
constexpr std::size_t kNone = std::string_view::npos;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Bytes from 0x80 up count as word bytes, so an underscore beside a non-ASCII UTF-8 letter is
// treated as inside a word. The cast is needed because char may be signed.
bool IsWordByte(char c) {
  const auto u = static_cast<unsigned char>(c);
  return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_' || u >= 0x80;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::size_t RunLength(std::string_view piece, std::size_t at, char c) {
  std::size_t end = at;
  while (end < piece.size() && piece[end] == c) ++end;
  return end - at;
}

// End of the backtick run at `at` when a run of the same length closes it on
// the piece (backslashes skip a byte while looking), else kNone.
std::size_t MatchingBacktickEnd(std::string_view piece, std::size_t at, std::size_t k) {
  std::size_t j = at + k;
  while (j < piece.size()) {
    if (piece[j] == '\\') {
      // This may step past the end after a trailing backslash; the loop condition then stops the
      // search.
      j += 2;
    } else if (piece[j] == '`') {
      const std::size_t m = RunLength(piece, j, '`');
      // Only a run of equal length closes. In "``a`b``" the single backtick at 3 is skipped whole,
      // the run at 5 matches and 7 is returned.
      if (m == k) return j + m;
      j += m;
    } else {
      ++j;
    }
  }
  return kNone;
}

int DelimiterSlot(char c) { return c == '*' ? 0 : c == '_' ? 1 : 2; }

// The scanner's state while it walks one piece.
class InlineScanner {
 public:
  explicit InlineScanner(std::string_view piece) : piece_(piece) {}

  // Ends because Step returns a position beyond the one it was given. The spans are moved out, so
  // a scanner serves for one run.
  std::vector<MarkdownSpan> Run() {
    std::size_t f = 0;
    while (f < piece_.size()) f = Step(f);
    FlushPending(piece_.size());
    return std::move(spans_);
  }

 private:
  // Scans at `f` and returns where scanning goes on.
  std::size_t Step(std::size_t f) {
    const char c = piece_[f];
    // Both bytes stay in the pending text, so an escaped mark is kept with its backslash in the
    // surrounding style.
    if (c == '\\' && f + 1 < piece_.size()) return f + 2;
    if (c == '`') return Backticks(f);
    if (c == '~') return Tildes(f);
    if (c == '*' || c == '_') return Emphasis(f, c);
    return f + 1;
  }

  std::size_t Backticks(std::size_t f) {
    const std::size_t k = RunLength(piece_, f, '`');
    const std::size_t end = MatchingBacktickEnd(piece_, f, k);
    if (end == kNone) return f + k;
    Delimiter(f, f + k);
    Add(f + k, end - k, true, false);
    // The code content already has its span; without this the next Delimiter call would add it
    // again as ordinary text.
    pending_ = end - k;
    Delimiter(end - k, end);
    return end;
  }

  std::size_t Tildes(std::size_t f) {
    if (f + 1 >= piece_.size() || piece_[f + 1] != '~') return f + 1;
    if (!strike_) {
      if (f + 2 < piece_.size() && !IsBlank(piece_[f + 2]) &&
          HasClosingDelimiterRun(piece_, f + 2, 2, '~', cache_)) {
        // Delimiter runs before the flag changes, because the text it flushes must carry the state
        // that applied before the mark.
        Delimiter(f, f + 2);
        strike_ = true;
        return f + 2;
      }
    } else if (f > 0 && !IsBlank(piece_[f - 1])) {
      Delimiter(f, f + 2);
      strike_ = false;
      return f + 2;
    }
    return f + 1;
  }

  std::size_t Emphasis(std::size_t f, char c) {
    const std::size_t i = RunLength(piece_, f, c);
    const bool underscore = c == '_';
    // An underscore after a word byte cannot open, which leaves snake_case plain; asterisks have
    // no such limit.
    const bool canOpen = f + i < piece_.size() && !IsBlank(piece_[f + i]) &&
                         !(underscore && f > 0 && IsWordByte(piece_[f - 1]));
    const bool canClose = f > 0 && !IsBlank(piece_[f - 1]) &&
                          !(underscore && f + i < piece_.size() && IsWordByte(piece_[f + i]));
    // Closing runs are looked for after the whole opening run, so the rest of
    // an unmatched "**" never closes its own first byte.
    const std::size_t after = f + i;
    const bool boldOn = bold_ == c;
    const bool italicOn = italic_ == c;
    // Closing is tried before opening, and longer runs before shorter ones. Bytes of the run that
    // are not consumed are scanned again by the next Step.
    if (i >= 3 && boldOn && italicOn) {
      if (!canClose) return f + i;
      Delimiter(f, f + 3);
      bold_ = 0;
      italic_ = 0;
      return f + 3;
    }
    if (i >= 2 && boldOn && canClose) {
      Delimiter(f, f + 2);
      bold_ = 0;
      return f + 2;
    }
    if (i >= 3 && bold_ == 0 && italic_ == 0 && canOpen && HasClosingDelimiterRun(piece_, after, 3, c, cache_)) {
      Delimiter(f, f + 3);
      bold_ = c;
      italic_ = c;
      return f + 3;
    }
    // In "***a** b*" no run of three closes, so two asterisks open bold here and the third opens
    // italic on the next step.
    if (i >= 2 && bold_ == 0 && canOpen && HasClosingDelimiterRun(piece_, after, 2, c, cache_)) {
      Delimiter(f, f + 2);
      bold_ = c;
      return f + 2;
    }
    if (italicOn && canClose) {
      Delimiter(f, f + 1);
      italic_ = 0;
      return f + 1;
    }
    if (italic_ == 0 && canOpen && HasClosingDelimiterRun(piece_, after, 1, c, cache_)) {
      Delimiter(f, f + 1);
      italic_ = c;
      return f + 1;
    }
    return f + i;
  }

  void Add(std::size_t start, std::size_t end, bool code, bool delimiter) {
    // Dropping empty spans lets Delimiter flush unconditionally, even when two marks touch.
    if (end <= start) return;
    MarkdownSpan span;
    span.start = start;
    span.end = end;
    span.bold = bold_ != 0;
    span.italic = italic_ != 0;
    span.strikethrough = strike_;
    span.code = code;
    span.delimiter = delimiter;
    spans_.push_back(span);
  }

  // The plain bytes since the last span end where the next span begins.
  void FlushPending(std::size_t upTo) { Add(pending_, upTo, false, false); }

  void Delimiter(std::size_t start, std::size_t end) {
    FlushPending(start);
    Add(start, end, false, true);
    pending_ = end;
  }

  std::string_view piece_;
  std::vector<MarkdownSpan> spans_;
  ClosingRunCache cache_;
  // First byte not yet covered by a span.
  std::size_t pending_ = 0;
  char bold_ = 0;    // the delimiter character while bold is on
  char italic_ = 0;  // likewise for italic
  bool strike_ = false;
};

std::size_t LeadingSpaces(std::string_view line) {
  std::size_t n = 0;
  while (n < line.size() && line[n] == ' ') ++n;
  return n;
}

// The space is required, so "#tag" is no heading, and neither is an indented one.
bool IsHeading(std::string_view line) {
  const std::size_t hashes = RunLength(line, 0, '#');
  return hashes >= 1 && hashes <= 6 && hashes < line.size() && line[hashes] == ' ';
}

// Where the content of a line begins after its list mark, styling the mark.
std::size_t ListContentStart(std::string_view line, char* styles) {
  // Returns 0 when there is no list mark, so the indentation is scanned with the rest. For "12. x"
  // bytes 0 to 2 are styled and 4 is returned.
  const std::size_t at = LeadingSpaces(line);
  if (at + 1 < line.size() && (line[at] == '-' || line[at] == '*' || line[at] == '+') && line[at + 1] == ' ') {
    styles[at] = kChatStyleDelimiter;
    return at + 2;
  }
  std::size_t digits = at;
  while (digits < line.size() && IsDigit(line[digits])) ++digits;
  if (digits > at && digits + 1 < line.size() && line[digits] == '.' && line[digits + 1] == ' ') {
    for (std::size_t k = at; k <= digits; ++k) styles[k] = kChatStyleDelimiter;
    return digits + 2;
  }
  return 0;
}

}  // namespace

// A byte holds one style, so the order of tests is the precedence: struck bold text shows as bold,
// and strikethrough appears only where nothing else applies.
unsigned char MarkdownSpanStyle(const MarkdownSpan& span) {
  if (span.delimiter) return kChatStyleDelimiter;
  if (span.code) return kChatStyleCode;
  if (span.bold) return span.italic ? kChatStyleBoldItalic : kChatStyleBold;
  if (span.italic) return kChatStyleItalic;
  if (span.strikethrough) return kChatStyleStrike;
  return kChatStylePlain;
}

ClosingRunCache::ClosingRunCache() {
  // kNone means that no search has failed yet.
  for (auto& slots : failedFrom) slots.fill(kNone);
}

bool HasClosingDelimiterRun(std::string_view piece, std::size_t from, std::size_t n, char delimiter,
                            ClosingRunCache& cache) {
  std::size_t* failed = n >= 1 && n <= 3 ? &cache.failedFrom[DelimiterSlot(delimiter)][n - 1] : nullptr;
  // A search that failed from an earlier or equal position answers this one without rescanning,
  // which spares lines with many unmatched marks. A cache must therefore serve only one piece.
  if (failed && *failed != kNone && from >= *failed) return false;
  std::size_t j = from;
  while (j < piece.size()) {
    const char c = piece[j];
    if (c == '\\') {
      j += 2;
    } else if (c == '`') {
      const std::size_t k = RunLength(piece, j, '`');
      const std::size_t end = MatchingBacktickEnd(piece, j, k);
      // Code spans are jumped over, so a delimiter inside backticks closes nothing.
      j = end == kNone ? j + k : end;
    } else if (c == delimiter) {
      const std::size_t run = RunLength(piece, j, delimiter);
      const std::size_t after = j + run;
      // The run must be exactly n long: for "*a **b** c*" with n = 1 both double runs are passed
      // over and the last asterisk matches.
      if (run == n && j > 0 && !IsBlank(piece[j - 1]) &&
          (delimiter != '_' || after >= piece.size() || !IsWordByte(piece[after])))
        return true;
      j = after;
    } else {
      ++j;
    }
  }
  if (failed && (*failed == kNone || from < *failed)) *failed = from;
  return false;
}

std::vector<MarkdownSpan> ScanInlineMarkdown(std::string_view piece) { return InlineScanner(piece).Run(); }

std::string ChatMarkdownStyles(std::string_view text) {
  std::string styles(text.size(), static_cast<char>(kChatStylePlain));
  bool inCode = false;
  std::size_t lineStart = 0;
  while (lineStart < text.size()) {
    std::size_t lineEnd = text.find('\n', lineStart);
    if (lineEnd == kNone) lineEnd = text.size();
    const std::string_view line = text.substr(lineStart, lineEnd - lineStart);
    char* lineStyles = styles.data() + lineStart;
    const auto fillLine = [&](unsigned char style) {
      std::fill(lineStyles, lineStyles + line.size(), static_cast<char>(style));
    };
    const std::size_t spaces = LeadingSpaces(line);
    // Tested before inCode, otherwise the closing fence would be styled as code and the block
    // would never end. An unclosed fence runs to the end of the text.
    if (spaces <= 3 && line.substr(spaces, 3) == "```") {
      fillLine(kChatStyleDelimiter);
      inCode = !inCode;
    } else if (inCode) {
      fillLine(kChatStyleCode);
    } else if (IsHeading(line)) {
      fillLine(kChatStyleHeading);
    } else if (!line.empty() && line[0] == '>') {
      fillLine(kChatStyleQuote);
    } else {
      const std::size_t contentStart = ListContentStart(line, lineStyles);
      const std::string_view content = line.substr(contentStart);
      for (const MarkdownSpan& span : ScanInlineMarkdown(content)) {
        const unsigned char style = MarkdownSpanStyle(span);
        if (style == kChatStylePlain) continue;
        // Spans count from the content, not the line: in "- **a**" the content starts at 2, so
        // span 0 to 2 styles bytes 2 and 3.
        std::fill(lineStyles + contentStart + span.start, lineStyles + contentStart + span.end,
                  static_cast<char>(style));
      }
    }
    // Skips the newline, which keeps the plain style. After a last line without one this passes
    // the end and stops the loop.
    lineStart = lineEnd + 1;
  }
  return styles;
}

}  // namespace assistant
