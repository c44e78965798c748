// Event splitting however the stream is cut into reads.
#include "llm/SseStreamParser.h"

#include <gtest/gtest.h>

namespace llm {
namespace {

using Events = std::vector<std::string>;

// Cuts an event stream into reads, feeds them to one parser and collects the data of the events
// that come out. The cuts are ascending offsets into the whole stream, not lengths; the rest after
// the last cut is fed as a final piece. Finish must come last, because it releases an event whose
// closing blank line never arrived. The tests demand the same events for any division, and
// separately that a complete event is handed over without waiting for Finish.
Events ParseInPieces(std::string_view stream, const std::vector<size_t>& cuts) {
  SseStreamParser parser;
  Events events;
  size_t start = 0;
  for (size_t cut : cuts) {
    parser.Feed(stream.substr(start, cut - start), events);
    start = cut;
  }
  parser.Feed(stream.substr(start), events);
  parser.Finish(events);
  return events;
}

TEST(SseStreamParserTest, SameEventsWhereverTheStreamIsCut) {
  struct Case {
    const char* name;
    std::string stream;
    Events events;
  };
  // Data lines of one event are joined with a line break, and the blanks after the colon are
  // removed, both of them in the second line of that case. Field names are matched with letter
  // case, and an event without data yields nothing.
  const Case cases[] = {
      {"plain", "data: {\"a\":1}\n\ndata: [DONE]\n\n", {"{\"a\":1}", "[DONE]"}},
      {"carriage returns", "data: x\r\n\r\ndata:y\r\n\r\n", {"x", "y"}},
      {"several data lines", "data: {\"a\":\ndata:  1}\n\n", {"{\"a\":\n1}"}},
      {"names, ids and comments ignored", ": keep-alive\nevent: delta\nid: 7\ndata: z\nretry: 5\n\n", {"z"}},
      {"no final blank line", "data: one\n\ndata: two\n", {"one", "two"}},
      {"no final line end", "data: one\n\ndata: two", {"one", "two"}},
      {"events without data", "\n\nevent: ping\n\n", {}},
      {"letter case of the field", "Data: no\n\ndata: \xC3\xA9t\xC3\xA9\n\n", {"\xC3\xA9t\xC3\xA9"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParseInPieces(c.stream, {}), c.events) << c.name;
    // A single cut at each offset also falls between a carriage return and its line feed, inside a
    // field name and inside a two-byte letter.
    for (size_t cut = 1; cut < c.stream.size(); ++cut)
      EXPECT_EQ(ParseInPieces(c.stream, {cut}), c.events) << c.name << " cut at " << cut;
    std::vector<size_t> everyByte;
    for (size_t cut = 1; cut < c.stream.size(); ++cut) everyByte.push_back(cut);
    EXPECT_EQ(ParseInPieces(c.stream, everyByte), c.events) << c.name << " byte by byte";
  }
}

TEST(SseStreamParserTest, EventsArriveAsSoonAsTheirBlankLineDoes) {
  SseStreamParser parser;
  Events events;
  parser.Feed("data: a\n", events);
  EXPECT_TRUE(events.empty());
  parser.Feed("\ndata: b", events);
  // The second event has no line end yet, so it is held back. The first needed only the line break
  // that began this read.
  EXPECT_EQ(events, Events{"a"});
}

}  // namespace
}  // namespace llm
