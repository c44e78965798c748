// The inline Markdown-like syntax of block texts: one scanner, read either as
// styled spans or as offsets of text and delimiters.
#include "text/InlineEmphasis.h"

#include <algorithm>
#include <array>

namespace text {
namespace {

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

// Letters, digits, '_' and everything above U+007F.
bool IsWordChar(char16_t c) {
  if (c > 127) return true;
  return !(c <= 47 || (c >= 58 && c <= 64) || (c >= 91 && c <= 94) || c == 96 || c >= 123);
}

size_t RunLength(std::u16string_view line, size_t pos) {
  size_t end = pos;
  while (end < line.size() && line[end] == line[pos]) ++end;
  return end - pos;
}

// Start of the next run of exactly `length` backticks at or after `from`,
// skipping backslash escapes; npos when there is none.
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

// The style in force after a delimiter.
struct InlineStyle {
  bool bold = false;
  bool italic = false;
  bool strike = false;
};

// Cuts a line into plain text, escapes, emphasis and strike-through marks
// and code spans, and tells `sink` about each piece in order:
//   Text(start, end)          characters shown as they are (unmatched marks too)
//   Escape(pos)               a backslash at pos and the character after it
//   Mark(start, end, style)   a delimiter run taken; `style` holds after it
//   Code(open, from, to, end) a code span: marks [open, from) and [to, end)
// One left-to-right pass with a lookahead for closing delimiters.
template <class Sink>
class InlineScanner {
 public:
  InlineScanner(std::u16string_view line, Sink& sink) : line_(line), sink_(sink) { misses_.fill(kNoMiss); }

  void Run() {
    for (size_t pos = 0; pos < line_.size();) {
      const char16_t c = line_[pos];
      if (c == u'\\') pos = Escape(pos);
      else if (c == u'*' || c == u'_') pos = Emphasis(pos);
      else if (c == u'~' && pos + 1 < line_.size() && line_[pos + 1] == u'~') pos = Strike(pos);
      else if (c == u'`') pos = Code(pos);
      else pos = PlainText(pos);
    }
  }

 private:
  static constexpr size_t kNoMiss = std::u16string_view::npos;

  size_t PlainText(size_t pos) {
    size_t end = line_.find_first_of(u"\\*_~`", pos + 1);
    if (end == std::u16string_view::npos) end = line_.size();
    sink_.Text(pos, end);
    return end;
  }

  size_t Escape(size_t pos) {
    if (pos + 1 < line_.size()) {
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
    const char16_t c = line_[pos];
    const size_t run = RunLength(line_, pos);
    const size_t after = pos + run;
    bool canClose = pos > 0 && !IsBlank(line_[pos - 1]);
    bool canOpen = after < line_.size() && !IsBlank(line_[after]);
    if (c == u'_') {
      canOpen = canOpen && (pos == 0 || !IsWordChar(line_[pos - 1]));
      canClose = canClose && (after >= line_.size() || !IsWordChar(line_[after]));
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
      if (pos > 0 && !IsBlank(line_[pos - 1])) {
        style_.strike = false;
        return Mark(pos, 2);
      }
    } else if (pos + 2 < line_.size() && !IsBlank(line_[pos + 2]) && HasClosingDelimiter(pos + 2, 2, u'~')) {
      style_.strike = true;
      return Mark(pos, 2);
    }
    sink_.Text(pos, pos + 1);
    return pos + 1;
  }

  size_t Code(size_t pos) {
    const size_t run = RunLength(line_, pos);
    const size_t close = FindClosingBackticks(line_, pos + run, run);
    if (close == std::u16string_view::npos) {
      sink_.Text(pos, pos + run);
      return pos + run;
    }
    sink_.Code(pos, pos + run, close, close + run);
    return close + run;
  }

  // Whether a run of exactly `length` delimiters that can close follows
  // `start`. A failed search is remembered, so a later search for the same
  // run from the same place or further on fails without rescanning.
  bool HasClosingDelimiter(size_t start, size_t length, char16_t delimiter) {
    const size_t slot = (delimiter == u'*' ? 0 : delimiter == u'_' ? 3 : 6) + (length - 1);
    if (start >= misses_[slot]) return false;
    size_t pos = start;
    // The rest of the opening run itself never closes it.
    while (pos > 0 && pos < line_.size() && line_[pos] == delimiter && line_[pos - 1] == delimiter) ++pos;
    while (pos < line_.size()) {
      const char16_t c = line_[pos];
      if (c == u'\\') {
        pos += 2;
      } else if (c == u'`') {
        const size_t run = RunLength(line_, pos);
        const size_t close = FindClosingBackticks(line_, pos + run, run);
        pos = close == std::u16string_view::npos ? pos + run : close + run;
      } else if (c == delimiter) {
        const size_t run = RunLength(line_, pos);
        const size_t after = pos + run;
        const bool closes = run == length && pos > 0 && !IsBlank(line_[pos - 1]) &&
                            (delimiter != u'_' || after >= line_.size() || !IsWordChar(line_[after]));
        if (closes) return true;
        pos = after;
      } else {
        ++pos;
      }
    }
    misses_[slot] = std::min(misses_[slot], start);
    return false;
  }

  std::u16string_view line_;
  Sink& sink_;
  InlineStyle style_;
  char16_t boldChar_ = 0, italicChar_ = 0;
  std::array<size_t, 9> misses_{};  // per delimiter and run length 1 to 3
};

// Styled spans, with the marks and escape backslashes dropped.
class EmphasisSpans {
 public:
  explicit EmphasisSpans(std::u16string_view line) : line_(line) {}

  void Text(size_t start, size_t end) { pending_.append(line_.substr(start, end - start)); }
  void Escape(size_t pos) { pending_ += line_[pos + 1]; }
  void Mark(size_t, size_t, InlineStyle after) {
    Flush();
    style_ = after;
  }
  void Code(size_t, size_t from, size_t to, size_t) {
    Flush();
    if (to > from) {
      spans_.push_back({std::u16string(line_.substr(from, to - from)), style_.bold, style_.italic, true, style_.strike});
    }
  }

  std::vector<EmphasisSpan> Finish() {
    Flush();
    return std::move(spans_);
  }

 private:
  void Flush() {
    if (pending_.empty()) return;
    spans_.push_back({std::move(pending_), style_.bold, style_.italic, false, style_.strike});
    pending_.clear();
  }

  std::u16string_view line_;
  std::vector<EmphasisSpan> spans_;
  std::u16string pending_;
  InlineStyle style_;
};

// Offsets of the text between marks and of the marks themselves.
class MarkupSpans {
 public:
  void Text(size_t, size_t) {}
  void Escape(size_t) {}
  void Mark(size_t start, size_t end, InlineStyle) {
    EmitText(start);
    spans_.push_back({start, end, true});
    textStart_ = end;
  }
  void Code(size_t open, size_t from, size_t to, size_t end) {
    Mark(open, from, {});
    Mark(to, end, {});
  }

  std::vector<InlineSpan> Finish(size_t lineEnd) {
    EmitText(lineEnd);
    return std::move(spans_);
  }

 private:
  void EmitText(size_t end) {
    if (end > textStart_) spans_.push_back({textStart_, end, false});
  }

  std::vector<InlineSpan> spans_;
  size_t textStart_ = 0;
};

bool IsMarkerSpace(char16_t c) { return c == u' ' || (c >= 9 && c <= 13); }

std::u16string_view TrimMarkerSpace(std::u16string_view text) {
  while (!text.empty() && IsMarkerSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsMarkerSpace(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace

std::vector<EmphasisSpan> ParseInlineEmphasis(std::u16string_view line) {
  EmphasisSpans sink(line);
  InlineScanner(line, sink).Run();
  return sink.Finish();
}

std::vector<InlineSpan> ScanInlineMarkdown(std::u16string_view line) {
  MarkupSpans sink;
  InlineScanner(line, sink).Run();
  return sink.Finish(line.size());
}

bool IsPageBreakMarker(std::u16string_view line) {
  const auto trimmed = TrimMarkerSpace(line);
  if (trimmed.size() < 7 || !trimmed.starts_with(u"<!--") || !trimmed.ends_with(u"-->")) return false;
  const auto word = TrimMarkerSpace(trimmed.substr(4, trimmed.size() - 7));
  static constexpr std::u16string_view kWord = u"quillfern-page-break";
  if (word.size() != kWord.size()) return false;
  for (size_t i = 0; i < word.size(); ++i) {
    char16_t c = word[i];
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    if (c != kWord[i]) return false;
  }
  return true;
}

}  // namespace text
