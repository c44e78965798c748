// One left-to-right pass over a line with a lookahead for closing delimiters.
#include "blockview/InlineEmphasis.h"

#include <algorithm>
#include <array>

namespace blockview {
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

class EmphasisParser {
 public:
  explicit EmphasisParser(std::u16string_view line) : line_(line) { misses_.fill(kNoMiss); }

  std::vector<EmphasisSpan> Run() {
    for (size_t pos = 0; pos < line_.size();) {
      const char16_t c = line_[pos];
      if (c == u'\\') pos = Escape(pos);
      else if (c == u'*' || c == u'_') pos = Emphasis(pos);
      else if (c == u'~' && pos + 1 < line_.size() && line_[pos + 1] == u'~') pos = Strike(pos);
      else if (c == u'`') pos = Code(pos);
      else pending_ += line_[pos++];
    }
    Flush();
    return std::move(spans_);
  }

 private:
  static constexpr size_t kNoMiss = std::u16string_view::npos;

  void Flush() {
    if (pending_.empty()) return;
    spans_.push_back({std::move(pending_), bold_, italic_, false, strike_});
    pending_.clear();
  }

  size_t Escape(size_t pos) {
    if (pos + 1 < line_.size()) {
      pending_ += line_[pos + 1];
      return pos + 2;
    }
    pending_ += u'\\';
    return pos + 1;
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
      if (bold_ && italic_ && boldChar_ == c && italicChar_ == c && canClose) {
        Flush();
        bold_ = italic_ = false;
        return pos + 3;
      }
      if (!bold_ && !italic_ && canOpen && HasClosingDelimiter(pos + 3, 3, c)) {
        Flush();
        bold_ = italic_ = true;
        boldChar_ = italicChar_ = c;
        return pos + 3;
      }
    }
    if (run >= 2) {
      if (bold_ && boldChar_ == c && canClose) {
        Flush();
        bold_ = false;
        return pos + 2;
      }
      if (!bold_ && canOpen && HasClosingDelimiter(pos + 2, 2, c)) {
        Flush();
        bold_ = true;
        boldChar_ = c;
        return pos + 2;
      }
    }
    if (italic_ && italicChar_ == c && canClose) {
      Flush();
      italic_ = false;
      return pos + 1;
    }
    if (!italic_ && canOpen && HasClosingDelimiter(pos + 1, 1, c)) {
      Flush();
      italic_ = true;
      italicChar_ = c;
      return pos + 1;
    }
    pending_.append(line_.substr(pos, run));
    return after;
  }

  size_t Strike(size_t pos) {
    if (strike_) {
      if (pos > 0 && !IsBlank(line_[pos - 1])) {
        Flush();
        strike_ = false;
        return pos + 2;
      }
    } else if (pos + 2 < line_.size() && !IsBlank(line_[pos + 2]) && HasClosingDelimiter(pos + 2, 2, u'~')) {
      Flush();
      strike_ = true;
      return pos + 2;
    }
    pending_ += u'~';
    return pos + 1;
  }

  size_t Code(size_t pos) {
    const size_t run = RunLength(line_, pos);
    const size_t close = FindClosingBackticks(line_, pos + run, run);
    if (close == std::u16string_view::npos) {
      pending_.append(line_.substr(pos, run));
      return pos + run;
    }
    Flush();
    if (close > pos + run) {
      spans_.push_back({std::u16string(line_.substr(pos + run, close - pos - run)), bold_, italic_, true, strike_});
    }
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
  std::vector<EmphasisSpan> spans_;
  std::u16string pending_;
  bool bold_ = false, italic_ = false, strike_ = false;
  char16_t boldChar_ = 0, italicChar_ = 0;
  std::array<size_t, 9> misses_{};  // per delimiter and run length 1 to 3
};

bool IsMarkerSpace(char16_t c) { return c == u' ' || (c >= 9 && c <= 13); }

std::u16string_view TrimMarkerSpace(std::u16string_view text) {
  while (!text.empty() && IsMarkerSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsMarkerSpace(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace

std::vector<EmphasisSpan> ParseInlineEmphasis(std::u16string_view line) { return EmphasisParser(line).Run(); }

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

}  // namespace blockview
