// libFuzzer entry for streamed language-model replies: any bytes, read as a
// server-sent event stream and cut into reads at any point, give the same
// events, and every event is handled or refused as bad data, never thrown.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "llm/SseStreamParser.h"
#include "llm/WireDialect.h"
#include "tests/fuzz/FuzzSeeds.h"

// Feeds one event stream to two parsers, whole to the first and in two reads to the second, and
// aborts if their events differ. The first input byte is not part of the stream; it picks where
// the second parser's input is cut. The agreed events then go in order through one shared state,
// as a reply would build up.
std::vector<std::string> QuillfernFuzzSeeds() {
  return {
      "\x05" "data: {\"model\":\"m\",\"choices\":[{\"delta\":{\"content\":\"Hel\"}}]}\n\n"
      "data: {\"choices\":[{\"delta\":{\"content\":[\"lo\",{\"type\":\"text\",\"text\":\"!\"}]},"
      "\"finish_reason\":\"stop\"}]}\r\n\r\ndata: [DONE]\n\n",
      "\x11" "event: message_start\ndata: {\"type\":\"message_start\"}\n\nevent: content_block_delta\n"
      "data: {\"type\":\"content_block_delta\",\"delta\":{\"type\":\"text_delta\",\"text\":\"Hi\"}}\n\n"
      "data: {\"delta\":{\"stop_reason\":\"end_turn\"}}\n\ndata: {\"type\":\"message_stop\"}\n\n",
      "\x02" "data: {\"error\":{\"message\":\"Overloaded\"}}\n\n: comment\ndata: {\"a\":1e400}\n\ndata:",
  };
}

std::vector<std::string> QuillfernFuzzPieces() {
  return {"data: ", "data:", "\n\n", "event: ", "[DONE]", "{\"choices\":[{\"delta\":{\"content\":\"",
          "\"}}]}", "\"message_stop\"", "\"error\"", "1e400", "\\u", "\\ud800"};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string_view stream(reinterpret_cast<const char*>(data) + 1, size - 1);
  // The modulus keeps the cut within 0 to the stream's length, both ends included, so either read
  // can be empty. The first seed's 5 splits right after "data:".
  const size_t cut = data[0] % (stream.size() + 1);
  std::vector<std::string> whole, pieces;
  llm::SseStreamParser once;
  once.Feed(stream, whole);
  once.Finish(whole);
  llm::SseStreamParser twice;
  twice.Feed(stream.substr(0, cut), pieces);
  twice.Feed(stream.substr(cut), pieces);
  twice.Finish(pieces);
  // Compared only after both Finish calls, so events given out at the end of the stream count too.
  if (whole != pieces) std::abort();
  llm::StreamState state;
  size_t chunks = 0;
  for (const std::string& event : whole) {
    llm::HandleSseEvent(event, state, [&chunks](const std::string& piece) { chunks += piece.size(); });
  }
  // Both sides count bytes: the pieces handed to the callback must add up to the text kept in the
  // state.
  if (chunks != state.text.size()) std::abort();
  return 0;
}
