// The prompt log's records, cap and titles, and the status line of a result.
#include "llm/PromptLog.h"

#include <gtest/gtest.h>

namespace llm {
namespace {

// Checks a log of chat requests and replies and the function that turns a result into a status
// line. LogRequest returns an id, and LogResponse uses it to tie a reply to its request and to
// copy the title while that request is still in the log. Ids come from one counter shared by
// requests and replies, which goes on after old entries are dropped or the log is cleared. The
// last test covers the function that puts a reused request back into its starting state.
TEST(PromptLogTest, KeepsTheNewestEntriesAndCountsOn) {
  PromptLog log;
  ChatRequest request;
  std::uint64_t lastId = 0;
  // One more than the 200 entries the log keeps, so the first is pushed out and the oldest one
  // left has id 2.
  for (int i = 0; i < 201; ++i) lastId = log.LogRequest(request);
  EXPECT_EQ(lastId, 201u);
  const std::vector<PromptLogEntry> entries = log.Entries();
  ASSERT_EQ(entries.size(), 200u);
  EXPECT_EQ(entries.front().id, 2u);
  EXPECT_EQ(entries.back().id, 201u);
  // The given id itself is excluded: after 199 come 200 and 201.
  EXPECT_EQ(log.EntriesAfter(199).size(), 2u);
  log.Clear();
  EXPECT_TRUE(log.Entries().empty());
  // Clearing does not restart the numbering, so an id held from before cannot come to mean a newer
  // entry.
  EXPECT_EQ(log.LogRequest(request), 202u);
}

TEST(PromptLogTest, RequestRecord) {
  PromptLog log;
  ChatRequest request;
  request.model = "m\xC3\xA9";
  request.stream = true;
  request.systemPrompt = "ab";
  request.messages = {{"user", "\xF0\x9F\x98\x80\xC3\xA9"}, {"assistant", "xyz"}};  // 3 UTF-16 units, then 3
  log.LogRequest(request);
  const PromptLogEntry entry = log.Entries().at(0);
  EXPECT_FALSE(entry.isResponse);
  // A request with no title of its own is logged under this one.
  EXPECT_EQ(entry.title, u"LLM");
  EXPECT_EQ(entry.model, u"m\u00E9");
  EXPECT_TRUE(entry.stream);
  // The system prompt counts too: 2 + 3 + 3. The emoji takes two UTF-16 units and the accented
  // letter one, so neither bytes nor visible characters are counted.
  EXPECT_EQ(entry.totalChars, 8u);
  // The system prompt is listed as the first message, ahead of the two from the request.
  ASSERT_EQ(entry.messages.size(), 3u);
  EXPECT_EQ(entry.messages[0], (std::pair<std::u16string, std::u16string>{u"system", u"ab"}));
  EXPECT_EQ(entry.messages[1].second, u"\U0001F600\u00E9");
  EXPECT_EQ(entry.messages[2].first, u"assistant");
}

TEST(PromptLogTest, ReplyTakesTheTitleOfItsRequestWhileItIsKept) {
  PromptLog log;
  int notified = 0;
  // The callback holds a reference to the local counter, so it must not be called after this test
  // ends.
  log.SetNotifier([&notified] { ++notified; });
  ChatRequest request;
  request.title = u"Rewrite";
  const std::uint64_t first = log.LogRequest(request);
  log.LogResponse(first, u"HTTP 200 \u00B7 3 chars", false);
  const std::uint64_t second = log.LogRequest(request);
  log.Clear();
  log.LogResponse(second, u"cancelled", false);
  log.LogResponse(999, u"HTTP 500 \u00B7 boom", true);
  // Two requests and three replies make five. Clear sends no notification.
  EXPECT_EQ(notified, 5);

  const std::vector<PromptLogEntry> kept = log.Entries();
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_TRUE(kept[0].isResponse);
  // The request was cleared before its reply came. The reply is still logged and keeps the
  // request's id, but it has no title to copy.
  EXPECT_EQ(kept[0].requestId, second);
  EXPECT_EQ(kept[0].title, u"");
  EXPECT_EQ(kept[0].statusText, u"cancelled");
  EXPECT_FALSE(kept[0].failed);
  EXPECT_TRUE(kept[1].failed);
  // An empty function turns notification off, and logging goes on without it.
  log.SetNotifier({});
  log.LogRequest(request);
  EXPECT_EQ(notified, 5);

  PromptLog other;
  const std::uint64_t id = other.LogRequest(request);
  other.LogResponse(id, u"x", false);
  EXPECT_EQ(other.Entries().at(1).title, u"Rewrite");
  // The request took id 1, so its reply gets 2.
  EXPECT_EQ(other.Entries().at(1).id, 2u);
}

TEST(PromptLogTest, StatusLines) {
  struct Case {
    ChatResult result;
    std::u16string line;
    bool failed;
  };
  auto make = [](bool ok, bool cancelled, int status, std::string text, std::string error, std::string finish = "",
                 std::string model = "") {
    ChatResult result;
    result.ok = ok;
    result.cancelled = cancelled;
    result.httpStatus = status;
    result.text = std::move(text);
    result.error = std::move(error);
    result.finishReason = std::move(finish);
    result.model = std::move(model);
    return result;
  };
  // Cancelling is checked first and is not a failure, even with status 200 and partial text. A
  // status of 0 is left out of the line, and "failed" stands in when there is no error text
  // either. The length is in UTF-8 bytes: the two characters of 2 and 3 bytes count as 5, unlike
  // the total of a logged request.
  const Case cases[] = {
      {make(false, true, 200, "partial", ""), u"cancelled", false},
      {make(true, false, 200, "", ""), u"HTTP 200 \u00B7 0 chars", false},
      {make(true, false, 201, std::string(1534, 'x'), "", "stop", "m1"),
       u"HTTP 201 \u00B7 1534 chars \u00B7 finish: stop \u00B7 model: m1", false},
      {make(true, false, 200, "\xC3\xA9\xE2\x82\xAC", "", "", "m\xC3\xA9"), u"HTTP 200 \u00B7 5 chars \u00B7 model: m\u00E9", false},
      {make(false, false, 0, "", "Failed to connect to host"), u"Failed to connect to host", true},
      {make(false, false, 503, "", "HTTP error 503"), u"HTTP 503 \u00B7 HTTP error 503", true},
      {make(false, false, 0, "", ""), u"failed", true},
  };
  for (const Case& c : cases) {
    const ChatStatus status = DescribeChatResult(c.result);
    EXPECT_EQ(status.line, c.line);
    EXPECT_EQ(status.failed, c.failed);
  }
}

TEST(PromptLogTest, InitChatRequestResetsEveryField) {
  ChatRequest request;
  request.systemPrompt = "old";
  request.messages = {{"user", "old"}};
  request.temperature = 0.3;
  request.topP = 0.2;
  request.maxTokens = 9;
  request.tokenField = 2;
  request.title = u"old";
  // The two flags are passed with opposite values, so mixing them up would show below.
  InitChatRequest(u"qwen\u00E9", false, true, request);
  EXPECT_EQ(request.model, "qwen\xC3\xA9");
  EXPECT_FALSE(request.sendModel);
  EXPECT_TRUE(request.stream);
  EXPECT_TRUE(request.systemPrompt.empty());
  EXPECT_TRUE(request.messages.empty());
  // Both sampling values go back to -1, while the token limit and its field go back to 0.
  EXPECT_EQ(request.temperature, -1.0);
  EXPECT_EQ(request.topP, -1.0);
  EXPECT_EQ(request.maxTokens, 0);
  EXPECT_EQ(request.tokenField, 0);
  EXPECT_TRUE(request.title.empty());
}

}  // namespace
}  // namespace llm
