// Splits a server-sent event stream into the data of its events as the bytes
// arrive, however the bytes are cut into reads.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace llm {

// Lines end with a line feed, one carriage return before it is dropped. A
// line beginning with "data:" adds its trimmed remainder to the event (joined
// to earlier data lines by a line feed); other lines are ignored; an empty
// line ends the event. Only the unfinished line and event are kept.
class SseStreamParser {
 public:
  // Appends the data of every event completed by `bytes` to `events`.
  void Feed(std::string_view bytes, std::vector<std::string>& events);
  // The stream has ended: a last line without its line feed and a last event
  // without its blank line still count.
  void Finish(std::vector<std::string>& events);

 private:
  void HandleLine(std::string_view line, std::vector<std::string>& events);

  std::string line_;
  std::string data_;
};

}  // namespace llm
