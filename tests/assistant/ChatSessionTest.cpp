// The document chat's rules: the send-size label, the export text, Delete
// Pair, where an edited turn belongs, the request frame and the request
// tracker's handling of chunks, done messages, cancels and stale messages.
#include "assistant/ChatSession.h"

#include <gtest/gtest.h>

namespace assistant {
namespace {

// Roles are 0 for a question and 1 for an answer; the list's order gives the turn indices that the
// tests pass on.
std::vector<KeyedText> Turns(std::initializer_list<std::pair<int, const char16_t*>> list) {
  std::vector<KeyedText> turns;
  for (const auto& [role, text] : list) turns.push_back({role, text});
  return turns;
}

// Below 1000 the count is exact; from there it is given in thousands, rounded to one decimal and
// not cut off: 1049 reads 1.0k and 1051 reads 1.1k. Nothing to send gives an empty label.
TEST(ChatSessionTest, SendSizeLabel) {
  const struct {
    std::size_t units;
    std::u16string label;
  } cases[] = {{0, u""},
               {1, u"Sends 1 chars"},
               {999, u"Sends 999 chars"},
               {1000, u"Sends ~1.0k chars"},
               {1049, u"Sends ~1.0k chars"},
               {1051, u"Sends ~1.1k chars"},
               {12345, u"Sends ~12.3k chars"}};
  for (const auto& c : cases) EXPECT_EQ(ChatSendSizeLabel(c.units), c.label) << c.units;
  // The system prompt counts with every turn, in UTF-16 units.
  const std::u16string prompt(400, u'p');
  // The emoji is a surrogate pair and counts as two units: 400 + 300 + 298 + 2 = 1000.
  std::vector<KeyedText> turns = {{0, std::u16string(300, u'q')}, {1, std::u16string(298, u'a') + u"\U0001F600"}};
  EXPECT_EQ(ChatSendSize(prompt, turns), 1000u);
  // This takes off only the second half of the pair, which leaves 999 units and moves the label
  // back to the exact form.
  turns[1].text.pop_back();
  EXPECT_EQ(ChatSendSizeLabel(ChatSendSize(prompt, turns)), u"Sends 999 chars");
}

TEST(ChatSessionTest, ExportText) {
  const std::vector<KeyedText> turns = Turns({{0, u"Who is Mira?"}, {1, u"The *ferrywoman* \u00E9."}});
  // The text of a turn goes out as UTF-8 with its own Markdown marks unescaped.
  EXPECT_EQ(ChatExportText(u"Be brief.", turns),
            "**System prompt:**\n\nBe brief.\n\n---\n\n**You:**\n\nWho is Mira?\n\n**Assistant:**\n\nThe "
            "*ferrywoman* \xC3\xA9.\n\n");
  // A prompt of blanks leaves out its heading and the rule after it, so the export opens with the
  // first turn.
  EXPECT_EQ(ChatExportText(u" \t\r\n", turns).substr(0, 12), "**You:**\n\nWh");
  EXPECT_EQ(ChatExportText(u"", {}), "");
}

// A pair is a question directly followed by an answer, and it is found from either half: index 1
// of question, answer steps back to first 0, count 2. Any other turn goes alone, with count 1 and
// pair false, so a neighbour that does not belong to it stays.
TEST(ChatSessionTest, DeletePairRules) {
  const struct {
    const char* name;
    std::vector<KeyedText> turns;
    std::size_t index;
    ChatTurnRange range;
  } cases[] = {
      {"answer with its question", Turns({{0, u"q"}, {1, u"a"}}), 1, {0, 2, true}},
      {"question with its answer", Turns({{0, u"q"}, {1, u"a"}, {0, u"q2"}}), 0, {0, 2, true}},
      {"last question alone", Turns({{0, u"q"}, {1, u"a"}, {0, u"q2"}}), 2, {2, 1, false}},
      {"answer after an answer", Turns({{0, u"q"}, {1, u"a"}, {1, u"a2"}}), 2, {2, 1, false}},
      {"first turn an answer", Turns({{1, u"a"}, {0, u"q"}}), 0, {0, 1, false}},
      {"question before a question", Turns({{0, u"q"}, {0, u"q2"}, {1, u"a"}}), 0, {0, 1, false}},
      {"any non-zero role answers", Turns({{0, u"q"}, {7, u"a"}}), 0, {0, 2, true}},
  };
  for (const auto& c : cases) {
    const ChatTurnRange range = DeletePairRange(c.turns, c.index);
    EXPECT_EQ(range.first, c.range.first) << c.name;
    EXPECT_EQ(range.count, c.range.count) << c.name;
    EXPECT_EQ(range.pair, c.range.pair) << c.name;
  }
}

TEST(ChatSessionTest, EditedTurnIsFoundByItsRoleAndText) {
  std::vector<KeyedText> turns = Turns({{0, u"q1"}, {1, u"a1"}, {0, u"q2"}, {1, u"a2"}});
  EXPECT_EQ(LocateEditedTurn(turns, 3, kChatAssistant, u"a2"), 3u);
  // The first pair was deleted while the editor was open.
  turns.erase(turns.begin(), turns.begin() + 2);
  // Index 3 is now past the end of the two turns left, so the answer is found by its role and text
  // at index 1.
  EXPECT_EQ(LocateEditedTurn(turns, 3, kChatAssistant, u"a2"), 1u);
  // The index now holds a turn of the other role, or the turn is gone.
  EXPECT_EQ(LocateEditedTurn(turns, 0, kChatAssistant, u"q2"), std::nullopt);
  // Index 1 holds an answer, but another one; a matching role alone must not let the edit land on
  // the wrong turn.
  EXPECT_EQ(LocateEditedTurn(turns, 1, kChatAssistant, u"a1"), std::nullopt);
}

TEST(ChatSessionTest, RequestFrameAndHistory) {
  const ChatModelSettings settings{u"m-7", true};
  // A prompt of nothing but blanks is sent as empty, while " Be kind " further down keeps its
  // outer spaces: blanks are tested for, not trimmed.
  llm::ChatRequest request = BuildChatBaseRequest(settings, u"  \r\n", u"Chat");
  EXPECT_EQ(request.model, "m-7");
  EXPECT_TRUE(request.sendModel);
  EXPECT_TRUE(request.stream);
  EXPECT_EQ(request.systemPrompt, "");
  EXPECT_EQ(request.temperature, -1.0);
  EXPECT_EQ(request.topP, -1.0);
  EXPECT_EQ(request.maxTokens, 0);
  EXPECT_EQ(request.title, u"Chat");
  EXPECT_TRUE(request.messages.empty());
  EXPECT_EQ(BuildChatBaseRequest(settings, u" Be kind ", u"Chat (regen)").systemPrompt, " Be kind ");

  const std::vector<KeyedText> turns = Turns({{0, u"q1"}, {1, u"a1"}, {0, u"q\u00E9"}, {1, u"a2"}});
  // The second argument is the number of turns to take, so turns 0 to 2 are sent and the answer at
  // index 3 is left out.
  EXPECT_EQ(ChatHistoryMessages(turns, 3),
            (std::vector<llm::ChatMessage>{{"user", "q1"}, {"assistant", "a1"}, {"user", "q\xC3\xA9"}}));
}

TEST(ChatSessionTest, FirstChunksDropLineBreaks) {
  ChatRequestTracker tracker;
  const std::uint64_t g = tracker.Begin(-1);
  // Line breaks ahead of any text yield nothing and do not count as the first text; the next chunk
  // still reports firstText.
  EXPECT_EQ(tracker.TakeChunk(g, u"\r\n\n"), std::nullopt);
  auto first = tracker.TakeChunk(g, u"\nHello");
  ASSERT_TRUE(first);
  EXPECT_EQ(first->text, u"Hello");
  EXPECT_TRUE(first->firstText);
  auto second = tracker.TakeChunk(g, u"\n\nworld");
  ASSERT_TRUE(second);
  // Once text has arrived, line breaks are part of the reply and stay.
  EXPECT_EQ(second->text, u"\n\nworld");
  EXPECT_FALSE(second->firstText);
  // The reply is gathered from the trimmed chunks, so it equals what the caller was handed piece
  // by piece.
  EXPECT_EQ(tracker.Reply(), u"Hello\n\nworld");
}

TEST(ChatSessionTest, MessagesOfACancelledRequestAreDropped) {
  ChatRequestTracker tracker;
  const std::uint64_t old = tracker.Begin(-1);
  ASSERT_TRUE(tracker.TakeChunk(old, u"part"));
  // Cancel reports whether a request was running, so a second call returns false.
  EXPECT_TRUE(tracker.Cancel());
  EXPECT_FALSE(tracker.Cancel());
  // Idle: the old request's chunk and done message change nothing.
  EXPECT_EQ(tracker.TakeChunk(old, u"late"), std::nullopt);
  const std::uint64_t next = tracker.Begin(-1);
  // The number from Begin is how messages are told apart, so two requests must not share one.
  EXPECT_NE(next, old);
  // A new request is running: the old ones still do not count.
  EXPECT_EQ(tracker.TakeChunk(old, u"stale"), std::nullopt);
  llm::ChatResult oldResult;
  oldResult.cancelled = true;
  // If this counted, the old request's end would free the tracker while the new request still
  // runs.
  EXPECT_EQ(tracker.Finish(old, oldResult), std::nullopt);
  EXPECT_TRUE(tracker.Busy());
  ASSERT_TRUE(tracker.TakeChunk(next, u"fresh"));
  llm::ChatResult result;
  result.ok = true;
  result.streamed = true;
  auto done = tracker.Finish(next, result);
  ASSERT_TRUE(done);
  // Neither "part" nor "stale" is in the text: each request starts with an empty reply and gathers
  // its own chunks.
  EXPECT_EQ(done->text, u"fresh");
  EXPECT_FALSE(tracker.Busy());
}

TEST(ChatSessionTest, WhatAFinishedRequestDoes) {
  using Done = ChatRequestTracker::Done;
  struct Case {
    const char* name;
    // The index of the turn being answered again, or -1 for a new reply.
    int regenerate;
    const char16_t* streamed;  // the chunks' text
    bool ok, cancelled, isStreamed;
    // The result's own text matters when nothing was streamed; otherwise the stored text comes
    // from the chunks.
    const char* wholeText;
    const char* error;
    Done::Action action;
    const char16_t* text;
    const char16_t* status;
    bool isError;
    bool incomplete;  // the stored text stopped before the model finished it
  };
  // A new request stores whatever arrived, even after a cancel or failure. A regeneration replaces
  // the old answer on success or on a cancel that left some text; a failure keeps the old answer
  // and drops the partial one. A cancel is not an error, and incomplete is set only where partial
  // text is stored.
  const Case cases[] = {
      {"streamed", -1, u"Hi", true, false, true, "Hi", "", Done::kStoreReply, u"Hi", u"Done.", false, false},
      {"empty stream", -1, u"", true, false, true, "", "", Done::kStoreReply, u"", u"Done.", false, false},
      {"whole reply", -1, u"", true, false, false, "All at once", "", Done::kAppendWhole, u"All at once", u"Done.", false, false},
      {"cancelled", -1, u"Par", false, true, true, "", "", Done::kStoreReply, u"Par", u"Cancelled.", false, true},
      {"failed with text", -1, u"Half", false, false, true, "", "HTTP 500: boom", Done::kStoreReply, u"Half",
       u"HTTP 500: boom", true, true},
      {"failed", -1, u"", false, false, true, "", "", Done::kStoreReply, u"", u"Request failed.", true, false},
      {"regenerated", 3, u"New", true, false, true, "New", "", Done::kReplaceTurn, u"New", u"Answer regenerated.", false, false},
      {"regenerated whole", 3, u"", true, false, false, "Whole", "", Done::kReplaceTurn, u"Whole",
       u"Answer regenerated.", false, false},
      {"regenerate cancelled early", 3, u"", false, true, true, "", "", Done::kKeepTurn, u"",
       u"Cancelled - original answer kept.", false, false},
      {"regenerate cancelled late", 3, u"Part", false, true, true, "", "", Done::kReplaceTurn, u"Part",
       u"Cancelled - partial answer kept.", false, true},
      {"regenerate failed half way", 3, u"Half", false, false, true, "", "", Done::kKeepTurn, u"",
       u"Regenerate failed - original answer kept.", true, false},
      {"regenerate failed with text", 3, u"", false, false, true, "", "timed out", Done::kKeepTurn, u"", u"timed out",
       true, false},
  };
  for (const Case& c : cases) {
    ChatRequestTracker tracker;
    const std::uint64_t g = tracker.Begin(c.regenerate);
    // An empty string here means that no chunk arrives at all, not that an empty one does.
    if (*c.streamed) tracker.TakeChunk(g, c.streamed);
    llm::ChatResult result;
    result.ok = c.ok;
    result.cancelled = c.cancelled;
    result.streamed = c.isStreamed;
    result.text = c.wholeText;
    result.error = c.error;
    // The served model is reported for every outcome, cancels and failures included.
    result.model = "served-1";
    const auto done = tracker.Finish(g, result);
    ASSERT_TRUE(done) << c.name;
    EXPECT_EQ(done->action, c.action) << c.name;
    EXPECT_EQ(done->text, c.text) << c.name;
    EXPECT_EQ(done->status, c.status) << c.name;
    EXPECT_EQ(done->error, c.isError) << c.name;
    EXPECT_EQ(done->incomplete, c.incomplete) << c.name;
    // The index given to Begin comes back unchanged, so the caller knows which turn the result
    // belongs to.
    EXPECT_EQ(done->turn, c.regenerate) << c.name;
    EXPECT_EQ(done->servedModel, u"served-1") << c.name;
    // Every outcome has to free the tracker, or no further request could be told from a running
    // one.
    EXPECT_FALSE(tracker.Busy()) << c.name;
  }
}

}  // namespace
}  // namespace assistant
