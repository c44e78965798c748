// The inline Markdown-like syntax of block texts: one scanner, read either as
// styled spans or as offsets of text and delimiters.
#include "text/InlineEmphasis.h"

#include "text/detail/InlineScanner.h"

namespace text {
namespace {

using detail::InlineScanner;
using detail::InlineStyle;

// Styled spans, with the marks and escape backslashes dropped.
class EmphasisSpans {
 public:
  explicit EmphasisSpans(std::u16string_view line) : line_(line) {}

  // Plain and escaped text gather in pending_ across calls, so an escape does not split a span.
  void Text(size_t start, size_t end) { pending_.append(line_.substr(start, end - start)); }
  // Takes the unit after the backslash, so pos + 1 must lie inside the line.
  void Escape(size_t pos) { pending_ += line_[pos + 1]; }
  void Mark(size_t, size_t, InlineStyle after) {
    // Has to run before style_ changes: Flush stamps the gathered text with the style that held
    // before this mark.
    Flush();
    style_ = after;
  }
  void Code(size_t, size_t from, size_t to, size_t) {
    Flush();
    // Empty contents give no span, which keeps the promise that spans are never empty.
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
    // A moved-from string has unspecified contents, so the buffer is emptied explicitly before
    // more text is appended.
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
  // Text and escapes need no work here, since a text span is simply the gap between two marks; a
  // backslash therefore stays inside its span.
  void Text(size_t, size_t) {}
  void Escape(size_t) {}
  void Mark(size_t start, size_t end, InlineStyle) {
    EmitText(start);
    spans_.push_back({start, end, true});
    textStart_ = end;
  }
  // Treated as two marks around ordinary text: for "a`b`" the offsets 1, 2, 3, 4 give text 0-1,
  // mark 1-2, text 2-3, mark 3-4.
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
  InlineScanner<char16_t, EmphasisSpans>(line, sink).Run();
  return sink.Finish();
}

std::vector<InlineSpan> ScanInlineMarkdown(std::u16string_view line) {
  MarkupSpans sink;
  InlineScanner<char16_t, MarkupSpans>(line, sink).Run();
  return sink.Finish(line.size());
}

bool IsPageBreakMarker(std::u16string_view line) {
  const auto trimmed = TrimMarkerSpace(line);
  // Seven is the length of "<!--" plus "-->". Without this test "<!-->" would pass with
  // overlapping ends, and size() - 7 below would wrap around.
  if (trimmed.size() < 7 || !trimmed.starts_with(u"<!--") || !trimmed.ends_with(u"-->")) return false;
  const auto word = TrimMarkerSpace(trimmed.substr(4, trimmed.size() - 7));
  static constexpr std::u16string_view kWord = u"quillfern-page-break";
  // Equal lengths keep kWord[i] in range in the loop.
  if (word.size() != kWord.size()) return false;
  for (size_t i = 0; i < word.size(); ++i) {
    char16_t c = word[i];
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    if (c != kWord[i]) return false;
  }
  return true;
}

}  // namespace text
