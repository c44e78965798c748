// The prompt log window's lines for requests and replies, and where the
// window opens.
#include "llm/PromptLogText.h"

#include <gtest/gtest.h>

#include <ctime>

#include "platform/TextConvert.h"

namespace llm {
namespace {

// Pins the text and style of the prompt log's lines and the rectangle its window opens at. Entries
// are built by hand, run through FormatPromptLogEntry, and compared line by line with exact
// strings, so spacing and order count as part of the contract. Both sides of most text comparisons
// go through this conversion, so that a failure prints readable UTF-8 instead of UTF-16 code
// units. The placement test stands apart: it hands plain rectangles and a DPI value to
// ComputePromptLogWindowRect and shares no state with the others.
std::string U8(const std::u16string& text) { return platform::Utf16ToUtf8(text); }

// 09:05:07 local time today.
std::chrono::system_clock::time_point LocalMorning() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  local.tm_hour = 9;
  local.tm_min = 5;
  local.tm_sec = 7;
  // The fields are read back as local time, so a header formatted in local time shows 09:05:07 in
  // whatever zone the test runs. Only the clock fields are replaced; the date stays today's.
  return std::chrono::system_clock::from_time_t(std::mktime(&local));
}

TEST(PromptLogTextTest, ThousandsGroups) {
  // The cases sit on both sides of the first comma (999 and 1,000) and include inner zeros, which
  // must not be dropped from a group: 100000 gives 100,000.
  const std::pair<std::uint64_t, std::u16string> cases[] = {
      {0, u"0"}, {999, u"999"}, {1000, u"1,000"}, {1234567, u"1,234,567"}, {100000, u"100,000"}};
  for (const auto& [number, text] : cases) EXPECT_EQ(U8(FormatThousands(number)), U8(text)) << number;
}

TEST(PromptLogTextTest, RequestLinesAndStyles) {
  PromptLogEntry entry;
  entry.id = 12;
  entry.time = LocalMorning();
  entry.title = u"Rewrite";
  entry.model = u"m1";
  entry.stream = true;
  entry.totalChars = 5;
  entry.messages = {{u"system", u"Be brief."}, {u"user", u"Hi\nthere"}, {u"assistant", u"Hello"},
                    {std::u16string(31, u'r'), u"x"}};
  const std::vector<PromptLogLine> lines = FormatPromptLogEntry(entry);
  // One header, a label and a text line for each of the four messages, and a closing empty line: 1
  // + 4 * 2 + 1 = 10. The assertion is fatal because the indexing below relies on it.
  ASSERT_EQ(lines.size(), 10u);
  // Five characters show as 2 tokens, so the estimate of four characters to a token rounds up;
  // further down, 0 stays 0 and 4,000,000 gives 1,000,000.
  EXPECT_EQ(U8(lines[0].text), U8(u"#12  09:05:07  Rewrite  m1  \u22482 tokens  stream"));
  EXPECT_EQ(lines[0].style, kPromptLogHeader);
  // A label is padded with rule characters to 34: two rules, a space, the four letters of the
  // role, a space, then 26 more rules. The 31-letter role already makes 2 + 1 + 31 + 1 = 35, so no
  // rule follows it.
  const std::u16string userLabel = u"\u2500\u2500 user " + std::u16string(26, u'\u2500');
  EXPECT_EQ(userLabel.size(), 34u);
  EXPECT_EQ(U8(lines[3].text), U8(userLabel));
  // A message stays one entry in the list even when its text holds a line break.
  EXPECT_EQ(U8(lines[4].text), "Hi\nthere");
  // A role of 31 characters fills the label by itself.
  EXPECT_EQ(U8(lines[7].text), U8(u"\u2500\u2500 " + std::u16string(31, u'r') + u" "));
  const int styles[] = {kPromptLogHeader,        kPromptLogSystemLabel,   kPromptLogSystemText,
                        kPromptLogOtherLabel,    kPromptLogOtherText,     kPromptLogAssistantLabel,
                        kPromptLogAssistantText, kPromptLogOtherLabel,    kPromptLogOtherText,
                        kPromptLogPlain};
  for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i].style, styles[i]) << i;
  EXPECT_EQ(lines.back().text, u"");

  // With the model empty and streaming off, both parts vanish together with their separating
  // spaces, leaving no gap in the header.
  entry.model.clear();
  entry.stream = false;
  entry.totalChars = 0;
  entry.messages.clear();
  EXPECT_EQ(U8(FormatPromptLogEntry(entry)[0].text), U8(u"#12  09:05:07  Rewrite  \u22480 tokens"));
  entry.totalChars = 4000000;
  EXPECT_EQ(U8(FormatPromptLogEntry(entry)[0].text), U8(u"#12  09:05:07  Rewrite  \u22481,000,000 tokens"));
}

TEST(PromptLogTextTest, ReplyLines) {
  PromptLogEntry reply;
  reply.isResponse = true;
  reply.id = 13;
  reply.requestId = 12;
  reply.title = u"Rewrite";
  reply.statusText = u"HTTP 200";
  std::vector<PromptLogLine> lines = FormatPromptLogEntry(reply);
  ASSERT_EQ(lines.size(), 2u);
  // The number shown is that of the request being answered (12), not the reply's own id (13).
  EXPECT_EQ(U8(lines[0].text), U8(u"#12 Rewrite \u2192 HTTP 200"));
  EXPECT_EQ(lines[0].style, kPromptLogReply);
  // Its request was dropped: no title.
  reply.title.clear();
  reply.failed = true;
  lines = FormatPromptLogEntry(reply);
  EXPECT_EQ(U8(lines[0].text), U8(u"#12 \u2192 HTTP 200"));
  EXPECT_EQ(lines[0].style, kPromptLogFailedReply);
}

TEST(PromptLogTextTest, WindowPlacement) {
  // The work area starts at y = 30, so expected positions must include that offset. A negative
  // stored x means never placed, whatever y says: the window goes 40 pixels from the right edge
  // and the top, scaled by DPI (40 * 144 / 96 = 60). A stored position too near the right or
  // bottom edge moves to 60 pixels from the top left corner, here (60, 30 + 60). The size is kept
  // in all these cases.
  const WindowPlacement work{0, 30, 1600, 970};
  struct Case {
    const char* name;
    WindowPlacement stored;
    int dpi;
    WindowPlacement expected;
  };
  const Case cases[] = {
      {"never placed", {-1, -1, 560, 720}, 96, {1600 - 40 - 560, 70, 560, 720}},
      {"never placed at 144 dpi", {-1, 5, 840, 1080}, 144, {1600 - 60 - 840, 90, 840, 1080}},
      {"on the screen", {100, 200, 500, 600}, 96, {100, 200, 500, 600}},
      {"beyond the right edge", {1560, 200, 500, 600}, 96, {60, 90, 500, 600}},
      {"below the bottom", {100, 950, 500, 600}, 96, {60, 90, 500, 600}},
      {"left of the left edge", {-1, 100, 500, 600}, 96, {1600 - 40 - 500, 70, 500, 600}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const WindowPlacement placed = ComputePromptLogWindowRect(c.stored, work, c.dpi);
    EXPECT_EQ(placed.x, c.expected.x);
    EXPECT_EQ(placed.y, c.expected.y);
    EXPECT_EQ(placed.width, c.expected.width);
    EXPECT_EQ(placed.height, c.expected.height);
  }
  // A window whose right edge lies left of the inset moves in.
  const WindowPlacement offLeft = ComputePromptLogWindowRect({0, 100, 50, 600}, {100, 0, 1500, 1000}, 96);
  EXPECT_EQ(offLeft.x, 160);
  EXPECT_EQ(offLeft.y, 60);
}

}  // namespace
}  // namespace llm
