// The inline Markdown scanner behind ItalicMarkdownLine: one pass that cuts
// a line into text and delimiter spans, with a lookahead for closing runs.
#include <algorithm>
#include <array>

#include "document/ChapterHeadings.h"

namespace document {
namespace {

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

// Every unit above 0x7F counts as a word character, surrogates included, so '_' beside an accented
// letter is treated as inside a word.
bool IsWordChar(char16_t c) {
  return c > 0x7F || c == u'_' || (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

size_t RunLength(std::u16string_view line, size_t pos) {
  size_t end = pos;
  while (end < line.size() && line[end] == line[pos]) ++end;
  return end - pos;
}

// Only a run of exactly `length` backticks closes; shorter and longer runs are stepped over whole.
// A backslash hides the unit after it, and pos may then pass the end, which just ends the loop.
size_t FindClosingBackticks(std::u16string_view line, size_t from, size_t length) {
  for (size_t pos = from; pos < line.size();) {
    if (line[pos] == u'\\') {
      pos += 2;
    } else if (line[pos] == u'`') {
      const size_t run = RunLength(line, pos);
      if (run == length) return pos;
      pos += run;
    } else {
      ++pos;
    }
  }
  return std::u16string_view::npos;
}

class InlineScanner {
 public:
  explicit InlineScanner(std::u16string_view line) : line_(line) { misses_.fill(std::u16string_view::npos); }

  std::vector<InlineSpan> Run() {
    // Ordinary text is not emitted as it is met; it stays between textStart_ and the next
    // delimiter. A backslash at the very end has nothing to escape and falls through to the last
    // branch.
    for (size_t pos = 0; pos < line_.size();) {
      const char16_t c = line_[pos];
      if (c == u'\\' && pos + 1 < line_.size()) pos += 2;
      else if (c == u'*' || c == u'_') pos = Emphasis(pos);
      else if (c == u'~' && pos + 1 < line_.size() && line_[pos + 1] == u'~') pos = Strike(pos);
      else if (c == u'`') pos = Code(pos);
      else ++pos;
    }
    EmitText(line_.size());
    return std::move(spans_);
  }

 private:
  void EmitText(size_t end) {
    if (end > textStart_) spans_.push_back({textStart_, end, false});
  }

  // Emits the text waiting before the mark first, which keeps spans_ in line order without gaps.
  size_t Delimiter(size_t pos, size_t length) {
    EmitText(pos);
    spans_.push_back({pos, pos + length, true});
    textStart_ = pos + length;
    return textStart_;
  }

  // Tries three, two, then one mark, closing before opening at each length, and takes only that
  // many, so Run comes back for the rest of the run. "***a** b*" has no closing run of three: it
  // opens bold at 0-2 and italic at 2-3, then closes them at 4-6 and 8-9.
  size_t Emphasis(size_t pos) {
    const char16_t c = line_[pos];
    const size_t run = RunLength(line_, pos);
    const size_t after = pos + run;
    bool canOpen = after < line_.size() && !IsBlank(line_[after]);
    bool canClose = pos > 0 && !IsBlank(line_[pos - 1]);
    if (c == u'_') {
      // Underscores inside a word neither open nor close, so "snake_case" stays text; '*' has no
      // such limit.
      canOpen = canOpen && (pos == 0 || !IsWordChar(line_[pos - 1]));
      canClose = canClose && (after >= line_.size() || !IsWordChar(line_[after]));
    }
    if (run >= 3) {
      if (bold_ && italic_ && boldChar_ == c && italicChar_ == c && canClose) {
        bold_ = italic_ = false;
        return Delimiter(pos, 3);
      }
      if (!bold_ && !italic_ && canOpen && HasClosingRun(pos + 3, 3, c)) {
        bold_ = italic_ = true;
        boldChar_ = italicChar_ = c;
        return Delimiter(pos, 3);
      }
    }
    if (run >= 2) {
      if (bold_ && boldChar_ == c && canClose) {
        bold_ = false;
        return Delimiter(pos, 2);
      }
      if (!bold_ && canOpen && HasClosingRun(pos + 2, 2, c)) {
        bold_ = true;
        boldChar_ = c;
        return Delimiter(pos, 2);
      }
    }
    if (italic_ && italicChar_ == c && canClose) {
      italic_ = false;
      return Delimiter(pos, 1);
    }
    if (!italic_ && canOpen && HasClosingRun(pos + 1, 1, c)) {
      italic_ = true;
      italicChar_ = c;
      return Delimiter(pos, 1);
    }
    // Nothing fitted, so the whole run stays text and is not tried again from its middle.
    return after;
  }

  size_t Strike(size_t pos) {
    if (strike_ && pos > 0 && !IsBlank(line_[pos - 1])) {
      strike_ = false;
      return Delimiter(pos, 2);
    }
    if (!strike_ && pos + 2 < line_.size() && !IsBlank(line_[pos + 2]) && HasClosingRun(pos + 2, 2, u'~')) {
      strike_ = true;
      return Delimiter(pos, 2);
    }
    // Moves on by one tilde only, so in a longer run the next overlapping pair gets its own try.
    return pos + 1;
  }

  size_t Code(size_t pos) {
    const size_t run = RunLength(line_, pos);
    const size_t close = FindClosingBackticks(line_, pos + run, run);
    if (close == std::u16string_view::npos) return pos + run;
    Delimiter(pos, run);
    // The contents were never scanned for emphasis; this call emits them as one text span before
    // the closing mark.
    return Delimiter(close, run);
  }

  // Whether a run of exactly `length` delimiters that can close follows
  // `start`; failed searches are remembered to keep long lines linear.
  bool HasClosingRun(size_t start, size_t length, char16_t delimiter) {
    // Three slots per delimiter, by length: '*' uses 0 to 2, '_' 3 to 5, and "~~" lands in 7.
    const size_t slot = (delimiter == u'*' ? 0 : delimiter == u'_' ? 3 : 6) + (length - 1);
    // A search that failed from an earlier start is not repeated from a later one.
    if (start >= misses_[slot]) return false;
    // The loop below skips what is left of the opening run. For "**a" tried as a single '*', start
    // is 1, and the second '*' would otherwise count as its own closer.
    size_t pos = start;
    while (pos > 0 && pos < line_.size() && line_[pos] == delimiter && line_[pos - 1] == delimiter) ++pos;
    while (pos < line_.size()) {
      const char16_t c = line_[pos];
      if (c == u'\\') {
        pos += 2;
      } else if (c == u'`') {
        const size_t run = RunLength(line_, pos);
        const size_t close = FindClosingBackticks(line_, pos + run, run);
        // Jumps over a complete code span, as Run does, so marks inside code cannot serve as
        // closers.
        pos = close == std::u16string_view::npos ? pos + run : close + run;
      } else if (c == delimiter) {
        const size_t run = RunLength(line_, pos);
        const size_t after = pos + run;
        if (run == length && pos > 0 && !IsBlank(line_[pos - 1]) &&
            (delimiter != u'_' || after >= line_.size() || !IsWordChar(line_[after]))) {
          return true;
        }
        pos = after;
      } else {
        ++pos;
      }
    }
    misses_[slot] = std::min(misses_[slot], start);
    return false;
  }

  std::u16string_view line_;
  std::vector<InlineSpan> spans_;
  size_t textStart_ = 0;
  bool bold_ = false, italic_ = false, strike_ = false;
  char16_t boldChar_ = 0, italicChar_ = 0;
  // The constructor overwrites these zeros with npos; left at zero, every lookahead would report a
  // miss and nothing would open.
  std::array<size_t, 9> misses_{};
};

}  // namespace

std::vector<InlineSpan> ScanInlineMarkdown(std::u16string_view line) { return InlineScanner(line).Run(); }

}  // namespace document
