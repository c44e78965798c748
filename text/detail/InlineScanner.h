// The one scanner of the inline Markdown-like syntax (emphasis, strong
// emphasis, strike-through, code spans, backslash escapes), over UTF-16 units
// or UTF-8 bytes; its readers turn the pieces into spans, runs or offsets.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <string_view>

namespace text::detail {

template <class CharT>
bool IsInlineBlank(CharT c) {
  return c == CharT(' ') || c == CharT('\t');
}

// ASCII letters and digits, '_', and every unit above U+007F (so every byte of
// a multi-byte UTF-8 character).
template <class CharT>
bool IsInlineWordChar(CharT c) {
  const auto u = static_cast<std::make_unsigned_t<CharT>>(c);
  if (u > 127) return true;
  return (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || u == '_';
}

// The characters a backslash escapes: ASCII punctuation. Before any other
// character a backslash is text ("C:\Users" keeps it).
template <class CharT>
bool IsInlineEscapable(CharT c) {
  const auto u = static_cast<std::make_unsigned_t<CharT>>(c);
  return (u >= '!' && u <= '/') || (u >= ':' && u <= '@') || (u >= '[' && u <= '`') || (u >= '{' && u <= '~');
}

template <class CharT>
size_t InlineRunLength(std::basic_string_view<CharT> line, size_t pos) {
  size_t end = pos;
  while (end < line.size() && line[end] == line[pos]) ++end;
  return end - pos;
}

// Start of the next run of exactly `length` backticks at or after `from`,
// skipping backslash escapes; npos when there is none.
template <class CharT>
size_t FindClosingBackticks(std::basic_string_view<CharT> line, size_t from, size_t length) {
  for (size_t pos = from; pos < line.size();) {
    if (line[pos] == CharT('\\')) {
      pos += 2;
    } else if (line[pos] == CharT('`')) {
      const size_t run = InlineRunLength(line, pos);
      if (run == length) return pos;
      pos += run;
    } else {
      ++pos;
    }
  }
  return std::basic_string_view<CharT>::npos;
}

// The style in force after a delimiter.
struct InlineStyle {
  bool bold = false;
  bool italic = false;
  bool strike = false;
};

// How a closing delimiter is looked for after an opening run that is longer
// than the part it opens with.
enum class CloserSearch {
  // The rest of the opening run never closes it (the block view's spans).
  kSkipOpeningRun,
  // The search starts right after the delimiters taken, so the rest of the
  // opening run may itself be the closer (the export writers' runs).
  kFromTakenDelimiters,
};

// Cuts a line into plain text, escapes, emphasis and strike-through marks
// and code spans, and tells `sink` about each piece in order:
//   Text(start, end)          characters shown as they are (unmatched marks too)
//   Escape(pos)               a backslash at pos and the punctuation after it
//   Mark(start, end, style)   a delimiter run taken; `style` holds after it
//   Code(open, from, to, end) a code span: marks [open, from) and [to, end)
// One left-to-right pass with a lookahead for closing delimiters; failed
// lookaheads are remembered so a line full of unmatched marks stays linear.
template <class CharT, class Sink>
class InlineScanner {
 public:
  using View = std::basic_string_view<CharT>;

  InlineScanner(View line, Sink& sink, CloserSearch search = CloserSearch::kSkipOpeningRun)
      : line_(line), sink_(sink), search_(search) {
    misses_.fill(kNoMiss);
  }

  void Run() {
    for (size_t pos = 0; pos < line_.size();) {
      const CharT c = line_[pos];
      if (c == CharT('\\')) pos = Escape(pos);
      else if (c == CharT('*') || c == CharT('_')) pos = Emphasis(pos);
      else if (c == CharT('~') && pos + 1 < line_.size() && line_[pos + 1] == CharT('~')) pos = Strike(pos);
      else if (c == CharT('`')) pos = Code(pos);
      else pos = PlainText(pos);
    }
  }

 private:
  static constexpr size_t kNoMiss = View::npos;

  size_t PlainText(size_t pos) {
    size_t end = pos + 1;
    while (end < line_.size() && !IsSyntax(line_[end])) ++end;
    sink_.Text(pos, end);
    return end;
  }

  static bool IsSyntax(CharT c) {
    return c == CharT('\\') || c == CharT('*') || c == CharT('_') || c == CharT('~') || c == CharT('`');
  }

  size_t Escape(size_t pos) {
    if (pos + 1 < line_.size() && IsInlineEscapable(line_[pos + 1])) {
      sink_.Escape(pos);
      return pos + 2;
    }
    sink_.Text(pos, pos + 1);
    return pos + 1;
  }

  size_t Mark(size_t pos, size_t length) {
    sink_.Mark(pos, pos + length, style_);
    return pos + length;
  }

  size_t Emphasis(size_t pos) {
    const CharT c = line_[pos];
    const size_t run = InlineRunLength(line_, pos);
    const size_t after = pos + run;
    bool canClose = pos > 0 && !IsInlineBlank(line_[pos - 1]);
    bool canOpen = after < line_.size() && !IsInlineBlank(line_[after]);
    if (c == CharT('_')) {
      canOpen = canOpen && (pos == 0 || !IsInlineWordChar(line_[pos - 1]));
      canClose = canClose && (after >= line_.size() || !IsInlineWordChar(line_[after]));
    }
    if (run >= 3) {
      if (style_.bold && style_.italic && boldChar_ == c && italicChar_ == c && canClose) {
        style_.bold = style_.italic = false;
        return Mark(pos, 3);
      }
      if (!style_.bold && !style_.italic && canOpen && HasClosingDelimiter(pos + 3, 3, c)) {
        style_.bold = style_.italic = true;
        boldChar_ = italicChar_ = c;
        return Mark(pos, 3);
      }
    }
    if (run >= 2) {
      if (style_.bold && boldChar_ == c && canClose) {
        style_.bold = false;
        return Mark(pos, 2);
      }
      if (!style_.bold && canOpen && HasClosingDelimiter(pos + 2, 2, c)) {
        style_.bold = true;
        boldChar_ = c;
        return Mark(pos, 2);
      }
    }
    if (style_.italic && italicChar_ == c && canClose) {
      style_.italic = false;
      return Mark(pos, 1);
    }
    if (!style_.italic && canOpen && HasClosingDelimiter(pos + 1, 1, c)) {
      style_.italic = true;
      italicChar_ = c;
      return Mark(pos, 1);
    }
    sink_.Text(pos, after);
    return after;
  }

  size_t Strike(size_t pos) {
    if (style_.strike) {
      if (pos > 0 && !IsInlineBlank(line_[pos - 1])) {
        style_.strike = false;
        return Mark(pos, 2);
      }
    } else if (pos + 2 < line_.size() && !IsInlineBlank(line_[pos + 2]) && HasClosingDelimiter(pos + 2, 2, CharT('~'))) {
      style_.strike = true;
      return Mark(pos, 2);
    }
    sink_.Text(pos, pos + 1);
    return pos + 1;
  }

  size_t Code(size_t pos) {
    const size_t run = InlineRunLength(line_, pos);
    const size_t close = FindClosingBackticks(line_, pos + run, run);
    if (close == View::npos) {
      sink_.Text(pos, pos + run);
      return pos + run;
    }
    sink_.Code(pos, pos + run, close, close + run);
    return close + run;
  }

  // Whether a run of exactly `length` delimiters that can close follows
  // `start`. A failed search is remembered, so a later search for the same
  // run from the same place or further on fails without rescanning.
  bool HasClosingDelimiter(size_t start, size_t length, CharT delimiter) {
    const size_t slot = (delimiter == CharT('*') ? 0 : delimiter == CharT('_') ? 3 : 6) + (length - 1);
    if (start >= misses_[slot]) return false;
    size_t pos = start;
    if (search_ == CloserSearch::kSkipOpeningRun) {
      while (pos > 0 && pos < line_.size() && line_[pos] == delimiter && line_[pos - 1] == delimiter) ++pos;
    }
    while (pos < line_.size()) {
      const CharT c = line_[pos];
      if (c == CharT('\\')) {
        pos += 2;
      } else if (c == CharT('`')) {
        const size_t run = InlineRunLength(line_, pos);
        const size_t close = FindClosingBackticks(line_, pos + run, run);
        pos = close == View::npos ? pos + run : close + run;
      } else if (c == delimiter) {
        const size_t run = InlineRunLength(line_, pos);
        const size_t after = pos + run;
        const bool closes = run == length && pos > 0 && !IsInlineBlank(line_[pos - 1]) &&
                            (delimiter != CharT('_') || after >= line_.size() || !IsInlineWordChar(line_[after]));
        if (closes) return true;
        pos = after;
      } else {
        ++pos;
      }
    }
    misses_[slot] = std::min(misses_[slot], start);
    return false;
  }

  View line_;
  Sink& sink_;
  CloserSearch search_;
  InlineStyle style_;
  CharT boldChar_ = 0, italicChar_ = 0;
  std::array<size_t, 9> misses_{};  // per delimiter and run length 1 to 3
};

}  // namespace text::detail
