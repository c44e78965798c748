// Server-sent event lines and events.
#include "llm/SseStreamParser.h"

namespace llm {
namespace {

// Cuts incoming bytes into lines and gathers their data until an empty line ends the event.
// Between calls of Feed, line_ holds the unfinished line and data_ the unfinished event. Finish
// comes last and releases both.
std::string_view Trim(std::string_view text) {
  constexpr std::string_view kSpace = " \t\n\v\f\r";
  const size_t first = text.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

}  // namespace

void SseStreamParser::Feed(std::string_view bytes, std::vector<std::string>& events) {
  size_t start = 0;
  for (size_t end = bytes.find('\n'); end != std::string_view::npos; end = bytes.find('\n', start)) {
    // Bytes are kept as bytes, so a character cut between reads stays whole.
    if (line_.empty()) {
      // The line lies wholly in this read, so it is handled without a copy.
      HandleLine(bytes.substr(start, end - start), events);
    } else {
      line_.append(bytes.substr(start, end - start));
      HandleLine(line_, events);
      line_.clear();
    }
    start = end + 1;
  }
  line_.append(bytes.substr(start));
}

void SseStreamParser::Finish(std::vector<std::string>& events) {
  if (!line_.empty()) {
    HandleLine(line_, events);
    line_.clear();
  }
  // An empty line acts as the missing event end; with no data gathered it adds nothing.
  HandleLine({}, events);
}

void SseStreamParser::HandleLine(std::string_view line, std::vector<std::string>& events) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  if (line.empty()) {
    if (!data_.empty()) events.push_back(std::move(data_));
    data_.clear();
    return;
  }
  constexpr std::string_view kData = "data:";
  if (line.substr(0, kData.size()) != kData) return;
  // Tests for text, not for an earlier line, so an empty first data line leaves no leading line
  // feed.
  if (!data_.empty()) data_ += '\n';
  data_ += Trim(line.substr(kData.size()));
}

}  // namespace llm
