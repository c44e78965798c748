// Styled runs of the inline markup scanner over UTF-8 bytes, for the
// typesetter and the export writers.
#include "text/InlineMarkup.h"

#include "text/detail/InlineScanner.h"

namespace text {
namespace {

// Gathers the scanner's pieces into runs; a run ends wherever a delimiter is
// taken, even one that changes nothing visible.
class MarkupRuns {
 public:
  explicit MarkupRuns(std::string_view line) : line_(line) {}

  void Text(size_t start, size_t end) { pending_.append(line_.substr(start, end - start)); }
  void Escape(size_t pos) { pending_ += line_[pos + 1]; }
  void Mark(size_t, size_t, detail::InlineStyle after) {
    Flush();
    style_ = after;
  }
  void Code(size_t, size_t from, size_t to, size_t) {
    Flush();
    if (to > from) runs_.push_back({std::string(line_.substr(from, to - from)), style_.bold, style_.italic, true, style_.strike});
  }

  std::vector<InlineRun> Finish() {
    Flush();
    return std::move(runs_);
  }

 private:
  void Flush() {
    if (pending_.empty()) return;
    runs_.push_back({std::move(pending_), style_.bold, style_.italic, false, style_.strike});
    pending_.clear();
  }

  std::string_view line_;
  std::vector<InlineRun> runs_;
  std::string pending_;
  detail::InlineStyle style_;
};

}  // namespace

std::vector<InlineRun> ParseInlineMarkup(std::string_view line) {
  MarkupRuns sink(line);
  detail::InlineScanner<char, MarkupRuns>(line, sink, detail::CloserSearch::kFromTakenDelimiters).Run();
  return sink.Finish();
}

}  // namespace text
