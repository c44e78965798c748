// The rewrite and summary requests without windows: the status texts, the
// failure line with the server's message, the request state with its
// generations, the built requests, and the worker's body against a real
// HTTP server on loopback in both dialects.
#include "assistant/RewriteRequest.h"

#include <gtest/gtest.h>

#include <future>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/TextConvert.h"
#include "tests/llm/SampleBook.h"
#include "tests/support/LoopbackServer.h"

namespace assistant {
namespace {

using namespace std::chrono_literals;
using testing_http::LoopbackServer;
using testing_http::ScriptedReply;

// The cases work on three levels: plain functions that turn client lines and results into status
// texts, a RewriteSession fed by direct calls, and RunRewriteJob talking to a LoopbackServer.
// Session tests need no thread: a report is a call carrying the generation that Begin returned, so
// the test itself sets the order, late reports included. Job tests enqueue the scripted reply
// first, then run the job and read what its three callbacks left in a Recorder. This key is used
// on both sides, in error messages that quote it and as the key to be masked.
constexpr char16_t kKey[] = u"sk-live-SECRET-91c2";

// Fixed lines must match whole, as the last row shows: one extra word after a known failure gives
// no status. Status lines go by number: 201 and 299 get the same connected text, while 300 and 418
// have no text of their own and fall to the general error with the number appended.
TEST(RewriteStatusTest, ClientLinesBecomeThePanesTexts) {
  struct Case {
    const char* line;
    // An empty optional expects that the line yields no status at all, which is different from a
    // status with an empty text.
    std::optional<RequestStatus> status;
  };
  const Case cases[] = {
      {"HTTP request sent", RequestStatus{u"Request sent. Waiting for server response...", false}},
      {"HTTP response received", RequestStatus{u"Server responded. Reading response...", false}},
      {"Response body read completed", RequestStatus{u"Response received. Parsing result...", false}},
      {"Streaming response read completed", RequestStatus{u"Model output received.", false}},
      {"Request completed successfully", RequestStatus{u"Completed.", false}},
      {"Streaming request completed successfully", RequestStatus{u"Completed.", false}},
      {"HTTP status: 201", RequestStatus{u"Server connected successfully. Waiting for model output...", false}},
      {"HTTP status: 299", RequestStatus{u"Server connected successfully. Waiting for model output...", false}},
      {"HTTP status: 400", RequestStatus{u"Server rejected the request: bad request. (400)", true}},
      {"HTTP status: 401", RequestStatus{u"Server rejected the request: unauthorized. (401)", true}},
      {"HTTP status: 403", RequestStatus{u"Server rejected the request: forbidden. (403)", true}},
      {"HTTP status: 404", RequestStatus{u"Server endpoint was not found. (404)", true}},
      {"HTTP status: 408", RequestStatus{u"Server timed out waiting for the request. (408)", true}},
      {"HTTP status: 429", RequestStatus{u"Server rejected the request: too many requests. (429)", true}},
      {"HTTP status: 500", RequestStatus{u"Server returned an internal error. (500)", true}},
      {"HTTP status: 502", RequestStatus{u"Upstream server returned a bad gateway error. (502)", true}},
      {"HTTP status: 503", RequestStatus{u"Server is temporarily unavailable. (503)", true}},
      {"HTTP status: 504", RequestStatus{u"Upstream server timed out. (504)", true}},
      {"HTTP status: 418", RequestStatus{u"Server returned an error. (418)", true}},
      {"HTTP status: 300", RequestStatus{u"Server returned an error. (300)", true}},
      {"Chat completion request URL: http://h/v1/chat/completions", RequestStatus{u"Connecting to server...", false}},
      {"Failed to connect to host", RequestStatus{u"Failed to connect to host", true}},
      {"Failed to parse JSON response", RequestStatus{u"Failed to parse JSON response", true}},
      {"Invalid base URL", RequestStatus{u"Invalid base URL", true}},
      {"HTTP error 503", RequestStatus{u"HTTP error 503", true}},
      {"Chat completion base URL: http://h", std::nullopt},
      {"Failed to connect to host now", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(TranslateClientStatus(c.line), c.status) << c.line;
}

// Both requests carry the same model name and differ in the second argument; with false the whole
// "Requested Model" part disappears. An empty base URL is shown as <default>. The texts are
// compared literally, so the runs of spaces count.
TEST(RewriteStatusTest, ConnectedTextNamesTheModelOnlyWhenSent) {
  llm::ChatRequest request;
  llm::InitChatRequest(u"m-7", true, true, request);
  EXPECT_EQ(MakeConnectedStatusText(u"http://127.0.0.1:1234", request),
            u"Success!   http://127.0.0.1:1234 connected.   Requested Model: m-7     Server is proccessing the prompt...");
  llm::InitChatRequest(u"m-7", false, true, request);
  EXPECT_EQ(MakeConnectedStatusText(u"", request), u"Success!   <default> connected.   Server is proccessing the prompt...");
}

// The HTTP status adds nothing to these texts: 0, 200 and 401 rows alike show the result's error,
// and an empty error becomes "Request failed." whatever the number. Line breaks and tabs fold into
// single spaces, and the key is replaced by [key].
TEST(RewriteStatusTest, FailuresShowTheResultsErrorOnOneLineWithoutTheKey) {
  const std::string longMessage(300, 'x');
  struct Case {
    int status;
    std::string error;
    std::u16string text;
  };
  const Case cases[] = {
      {401, "Incorrect API key provided: sk-live-SECRET-91c2.\nSee your account.",
       u"Incorrect API key provided: [key]. See your account."},
      {429, "Rate limit\t reached", u"Rate limit reached"},
      {500, "HTTP error 500", u"HTTP error 500"},
      {500, longMessage, std::u16string(199, u'x') + u"\u2026"},
      {0, "Failed to connect to host", u"Failed to connect to host"},
      {200, "Streaming response ended before completion", u"Streaming response ended before completion"},
      {0, "", u"Request failed."},
      {401, "", u"Request failed."},
  };
  for (const Case& c : cases) {
    llm::ChatResult result;
    result.httpStatus = c.status;
    result.error = c.error;
    const RequestStatus status = FailureStatus(result, kKey);
    EXPECT_EQ(status.text, c.text) << c.error;
    EXPECT_TRUE(status.error);
    // Checked for each row, so a change to the folding or shortening can't let the key through
    // unnoticed.
    EXPECT_EQ(status.text.find(kKey), std::u16string::npos);
  }
  // The limit of 200 includes the ellipsis: 300 letters are cut to 199, and U+2026 takes one
  // UTF-16 unit, which makes 200. The empty key masks nothing here.
  EXPECT_EQ(OneLineServerMessage(longMessage, {}).size(), 200u);
}

// Blanks are trimmed at the ends before an exact comparison, so a single added full stop makes it
// real text. Empty text is not the placeholder.
TEST(RewriteStatusTest, PlaceholderIgnoresSurroundingBlanks) {
  EXPECT_TRUE(IsResultPlaceholder(u"<LLM result area>"));
  EXPECT_TRUE(IsResultPlaceholder(u" \r\n<LLM result area>\t\n"));
  EXPECT_FALSE(IsResultPlaceholder(u"<LLM result area>."));
  EXPECT_FALSE(IsResultPlaceholder(u""));
}

// A successful result to hand to OnDone. The streamed flag matters to the outcome: a whole reply
// for the block on show still has to be put in the editor, a streamed one is already there from
// its chunks.
llm::ChatResult Reply(std::string text, bool streamed = true) {
  llm::ChatResult result;
  result.ok = true;
  result.streamed = streamed;
  result.httpStatus = 200;
  result.text = std::move(text);
  result.model = "served-1";
  return result;
}

TEST(RewriteSessionTest, LeadingLineBreaksAreDroppedHoweverTheyArrive) {
  RewriteSession session;
  // The request belongs to block 7. The last argument of OnChunk is the block on show at that
  // moment, and appendToEditor is set when the two agree.
  const auto generation = session.Begin(7, std::nullopt);
  EXPECT_FALSE(session.OnChunk(generation, u"\r\n", 7).accepted);  // dropped; the next is still the first
  const ChunkOutcome first = session.OnChunk(generation, u"\n\nWord", 7);
  EXPECT_TRUE(first.accepted && first.firstText && first.appendToEditor);
  EXPECT_EQ(first.text, u"Word");
  // Breaks are dropped just until the first text has come; from then on they separate paragraphs
  // and must survive. The chunk is still accepted with block 9 on show, but it must not be
  // appended to that block's editor.
  const ChunkOutcome second = session.OnChunk(generation, u"\n\nmore", 9);  // another block is shown
  EXPECT_TRUE(second.accepted);
  EXPECT_FALSE(second.firstText || second.appendToEditor);
  EXPECT_EQ(second.text, u"\n\nmore");
  EXPECT_EQ(session.StreamedText(), u"Word\n\nmore");
  bool unseen = false;
  EXPECT_EQ(session.ResultFor(7, unseen), u"Word\n\nmore");  // returning to the block shows what came so far
}

// A cancelled request takes none of its worker's late reports and writes
// nothing into the book; what it had streamed stays, marked incomplete.
TEST(RewriteSessionTest, ACancelledRequestNeverWritesAndTakesNoLateReport) {
  RewriteSession session;
  // The target names block 3 and its version 30, so this request would write into the book if it
  // were allowed to finish.
  const auto old = session.Begin(3, WriteBackTarget{3, 30});
  session.OnChunk(old, u"Partial", 3);
  EXPECT_EQ(session.BusyBlock(), 3u);
  // The argument tells whether the stored replies are forgotten too. With false the streamed
  // "Partial" moves to the stored results, and the request stops being the running one at once,
  // without waiting for its worker.
  EXPECT_TRUE(session.Cancel(false));
  EXPECT_FALSE(session.Running());
  // Zero stands for no busy block.
  EXPECT_EQ(session.BusyBlock(), 0u);
  EXPECT_FALSE(session.WriteBack().has_value());
  // The old worker's late reports: a chunk and a whole reply.
  EXPECT_FALSE(session.OnChunk(old, u"late", 3).accepted);
  // The reply is whole, successful and for the block on show, so the outdated generation is the
  // one thing that can refuse it. Without that check it would replace "Partial" and clear the
  // incomplete mark.
  EXPECT_FALSE(session.OnDone(old, Reply("Whole reply"), 3, kKey).accepted);
  EXPECT_EQ(session.StoredResults(), (std::map<std::uint32_t, std::u16string>{{3, u"Partial"}}));
  EXPECT_TRUE(session.IsIncomplete(3));

  // A new request while the old worker winds down takes only its own reports.
  const auto next = session.Begin(4, std::nullopt);
  // Block 4 is on show and a request is running, yet the old generation is still refused.
  // Accepting it would end the new request with the old worker's text.
  EXPECT_FALSE(session.OnDone(old, Reply("Old"), 4, kKey).accepted);
  EXPECT_TRUE(session.Running());
  const DoneOutcome done = session.OnDone(next, Reply("New"), 4, kKey);
  EXPECT_TRUE(done.accepted);
  EXPECT_EQ(session.StoredResults().at(4), u"New");
}

TEST(RewriteSessionTest, OutcomesOfAFinishedRequest) {
  RewriteSession session;
  // A whole reply for a block shown elsewhere: stored and marked unseen.
  auto generation = session.Begin(5, std::nullopt);
  // Block 8 is on show while the reply is for block 5, hence neither shown nor showInEditor. The
  // leading line break of a whole reply is dropped just as it is for chunks.
  DoneOutcome done = session.OnDone(generation, Reply("\nNew words.", false), 8, kKey);
  EXPECT_TRUE(done.accepted);
  EXPECT_FALSE(done.shown || done.showInEditor);
  EXPECT_EQ(done.text, u"New words.");
  EXPECT_EQ(done.modelLabel, u"served-1");
  EXPECT_EQ(done.status, (RequestStatus{u"Completed.", false}));
  EXPECT_EQ(session.UnseenResults(), (std::set<std::uint32_t>{5}));
  bool cleared = false;
  // Reading the result counts as seeing it: the mark is removed, and the second argument reports
  // that there was one to remove, so a caller can tell that the marks changed.
  EXPECT_EQ(session.ResultFor(5, cleared), u"New words.");
  EXPECT_TRUE(cleared);
  EXPECT_TRUE(session.UnseenResults().empty());

  // A summary's reply goes to the version agreed at the question.
  generation = session.Begin(6, WriteBackTarget{6, 61});
  done = session.OnDone(generation, Reply("Sum."), 6, kKey);
  ASSERT_TRUE(done.writeBack.has_value());
  EXPECT_EQ(done.writeBack->versionId, 61u);
  EXPECT_TRUE(done.shown);
  EXPECT_FALSE(done.showInEditor);  // streamed: the editor already holds it

  // The placeholder and a blank reply are neither stored nor written.
  for (const char* text : {"<LLM result area>", "\n \n"}) {
    // Each round starts a new request with a write-back target, so an empty writeBack afterwards
    // comes from the text being refused and not from a missing target.
    generation = session.Begin(9, WriteBackTarget{9, 90});
    done = session.OnDone(generation, Reply(text), 9, kKey);
    EXPECT_FALSE(done.writeBack.has_value()) << text;
    EXPECT_EQ(session.StoredResults().count(9), 0u) << text;
  }

  // A failure writes nothing and says why.
  generation = session.Begin(6, WriteBackTarget{6, 61});
  llm::ChatResult failed;
  failed.httpStatus = 503;
  failed.error = "overloaded";
  done = session.OnDone(generation, failed, 6, kKey);
  EXPECT_FALSE(done.writeBack.has_value());
  // The server's own message is shown as it came; the 503 text from the status table is not used
  // here.
  EXPECT_EQ(done.status, (RequestStatus{u"overloaded", true}));

  // Cancelled by the client: "Cancelled.", not an error.
  generation = session.Begin(6, std::nullopt);
  llm::ChatResult cancelled;
  cancelled.cancelled = true;
  EXPECT_EQ(session.OnDone(generation, cancelled, 6, kKey).status, (RequestStatus{u"Cancelled.", false}));

  // Another document: everything stored is forgotten.
  session.StoreEditedResult(2, u"Edited");
  EXPECT_EQ(session.StoredResults().count(2), 1u);
  // Storing the placeholder, even with blanks around it, removes the entry instead of saving it as
  // a reply.
  session.StoreEditedResult(2, u" <LLM result area> ");
  EXPECT_EQ(session.StoredResults().count(2), 0u);
  // No request is running at this point, and Cancel(true) still has to empty the stored replies,
  // among them the one kept for block 5.
  session.Cancel(true);
  EXPECT_TRUE(session.StoredResults().empty());
}

// A reply that stopped short (a dropped connection, an error event
// mid-stream) stays as its block's reply, marked incomplete, until a whole
// reply or Clear takes its place; an edit of it keeps the mark.
TEST(RewriteSessionTest, AReplyThatStoppedShortIsKeptMarkedIncomplete) {
  RewriteSession session;
  // The shape of a broken stream: the status is 200 and there is text, but ok keeps its default
  // and error is set. The status code alone therefore can't tell a whole reply from a cut one.
  llm::ChatResult dropped;
  dropped.streamed = true;
  dropped.httpStatus = 200;
  dropped.text = "You said:";
  dropped.error = "Streaming response ended before its end marker";

  auto generation = session.Begin(4, WriteBackTarget{4, 40});
  session.OnChunk(generation, u"\nYou said:", 4);
  DoneOutcome done = session.OnDone(generation, dropped, 4, kKey);
  EXPECT_TRUE(done.incomplete);
  EXPECT_TRUE(done.status.error);
  // The request had a target, but an unfinished reply must not reach the book.
  EXPECT_FALSE(done.writeBack.has_value());
  EXPECT_TRUE(session.IsIncomplete(4));
  bool cleared = false;
  EXPECT_EQ(session.ResultFor(4, cleared), u"You said:");
  session.StoreEditedResult(4, u"You said: more.");
  EXPECT_TRUE(session.IsIncomplete(4));

  // A failure before any text keeps the reply and its mark as they were;
  // while the block's next request runs, its reply is the one streaming.
  generation = session.Begin(4, std::nullopt);
  // The mark is hidden while block 4's request runs, not deleted; it shows again below once that
  // request fails without text.
  EXPECT_FALSE(session.IsIncomplete(4));
  llm::ChatResult refused;
  refused.error = "Failed to connect to host";
  done = session.OnDone(generation, refused, 4, kKey);
  // The outcome speaks of this attempt, which brought no text, while IsIncomplete speaks of the
  // reply kept from before. The two may differ, as they do here.
  EXPECT_FALSE(done.incomplete);
  EXPECT_TRUE(session.IsIncomplete(4));
  EXPECT_EQ(session.StoredResults().at(4), u"You said: more.");

  // A whole reply takes its place; so does Clear.
  generation = session.Begin(4, std::nullopt);
  session.OnChunk(generation, u"Whole.", 4);
  done = session.OnDone(generation, Reply("Whole."), 4, kKey);
  EXPECT_FALSE(done.incomplete);
  EXPECT_FALSE(session.IsIncomplete(4));
  generation = session.Begin(5, std::nullopt);
  session.OnChunk(generation, u"Half", 9);
  EXPECT_TRUE(session.OnDone(generation, dropped, 9, kKey).incomplete);  // not shown: kept all the same
  EXPECT_TRUE(session.IsIncomplete(5));
  // This is how Clear reaches the session: the placeholder is stored as an edit, and the reply
  // goes together with its mark. The real edit of block 4 above kept the mark.
  session.StoreEditedResult(5, u"<LLM result area>");
  EXPECT_FALSE(session.IsIncomplete(5));

  // Blanks are no reply.
  generation = session.Begin(6, std::nullopt);
  session.OnChunk(generation, u" \t", 6);
  // What counts is the text that was streamed. The result handed over still holds "You said:", but
  // the only chunk was blank, so nothing is stored and nothing is marked.
  EXPECT_FALSE(session.OnDone(generation, dropped, 6, kKey).incomplete);
  EXPECT_EQ(session.StoredResults().count(6), 0u);

  // Another document forgets the marks with the replies.
  generation = session.Begin(7, std::nullopt);
  session.OnChunk(generation, u"Cut", 7);
  // A plain cancel keeps "Cut" as an incomplete reply first, so that the second call has a mark to
  // forget.
  session.Cancel(false);
  EXPECT_TRUE(session.IsIncomplete(7));
  session.Cancel(true);
  EXPECT_FALSE(session.IsIncomplete(7));
}

TEST(RewriteRequestBuildTest, RewriteAndSummaryFollowTheBooksSwitches) {
  BookData book = llm_test::SampleBook();
  // With the book's system prompt and lore switched off and the document prompt on, the system
  // prompt can be compared for equality with the document prompt below.
  book.includeSystemPrompt = false;
  book.includeLore = false;
  book.previousBlocks = 1;
  book.includeDocSystemPrompt = true;
  book.docSystemPrompt = u"Keep British spelling.";
  const llm::PromptFlowSettings flow;
  const RewriteServer server{u"http://x", kKey, u"m-3", true};
  llm::ChatRequest request;
  ASSERT_TRUE(BuildBlockRequest(book, *book.FindBlock(11), flow, server, u"Tighten: {current_variation}", u"Draft.", request));
  EXPECT_EQ(request.title, u"Rewrite");
  EXPECT_TRUE(request.stream);
  EXPECT_TRUE(request.sendModel);
  EXPECT_EQ(request.model, "m-3");
  EXPECT_EQ(request.systemPrompt, "Keep British spelling.");
  ASSERT_EQ(request.messages.size(), 3u);  // the previous paragraph's bridge pair, then the prompt
  EXPECT_EQ(request.messages[1].content, "January passed in lessons and long walks.");
  // The placeholder in the prompt is replaced by the draft passed in, so "Tighten:
  // {current_variation}" with "Draft." gives "Tighten: Draft."
  EXPECT_EQ(request.messages[2].content, "Tighten: Draft.");

  // The same request object is filled again, so whatever the rewrite left must be replaced: title
  // "Rewrite" becomes "Summary" and three messages become one. The empty prompt text makes
  // EffectivePromptText supply a prompt itself, and the draft must not appear in the result.
  ASSERT_TRUE(BuildBlockRequest(book, *book.FindBlock(16), flow, server,
                                EffectivePromptText(u"", true, flow), u"ignored", request));
  EXPECT_EQ(request.title, u"Summary");
  ASSERT_EQ(request.messages.size(), 1u);
  EXPECT_NE(request.messages[0].content.find("The horse slipped on the ice"), std::string::npos);
  EXPECT_EQ(request.messages[0].content.find("ignored"), std::string::npos);
  EXPECT_EQ(request.messages[0].content.find("{text_summary_range}"), std::string::npos);
  // A search, not an equality test, since the system prompt may hold other parts beside the
  // summarizer's.
  EXPECT_NE(request.systemPrompt.find(platform::Utf16ToUtf8(flow.summarizerSystemPrompt)), std::string::npos);

  EXPECT_FALSE(BuildBlockRequest(book, *book.FindBlock(6), flow, server, u"p", u"", request));  // a picture
}

// The worker's body, recording what it reports.
struct Recorder {
  std::mutex mutex;
  std::vector<std::u16string> chunks;
  std::vector<RequestStatus> statuses;
  llm::ChatResult result;
  bool done = false;

  // The callbacks are given by position: chunk, status, final result. They hold a pointer to this
  // Recorder, so it must outlive the job that uses them.
  RewriteReports Reports() {
    return {[this](std::u16string chunk) {
              std::lock_guard lock(mutex);
              chunks.push_back(std::move(chunk));
            },
            [this](RequestStatus status) {
              std::lock_guard lock(mutex);
              statuses.push_back(std::move(status));
            },
            [this](llm::ChatResult r) {
              std::lock_guard lock(mutex);
              result = std::move(r);
              done = true;
            }};
  }
  // Looks for the text anywhere in the list, so a test doesn't depend on how many statuses came or
  // in what order.
  bool HasStatus(std::u16string_view text) {
    std::lock_guard lock(mutex);
    for (const RequestStatus& status : statuses)
      if (status.text == text) return true;
    return false;
  }
};

class RewriteJobTest : public ::testing::Test {
 protected:
  // Each call makes a separate job with its own cancel flag, so a test that wants to cancel must
  // keep the job it started. The connected text is built from the base URL and the request, so
  // both must be set before it.
  RewriteJob Job() {
    RewriteJob job;
    job.server = {server.BaseUrl(), kKey, u"m-1", true};
    llm::InitChatRequest(u"m-1", true, true, job.request);
    job.request.messages = {{"user", "Rewrite this."}};
    job.connectedText = MakeConnectedStatusText(job.server.baseUrl, job.request);
    job.cancel = std::make_shared<std::atomic<bool>>(false);
    // Short receive limits keep a test from hanging for long when an expected piece of a reply
    // doesn't come.
    job.timeouts.streamed.receive = 2s;
    job.timeouts.whole.receive = 2s;
    return job;
  }
  // The test framework makes a new fixture for each test, so queued replies and recorded requests
  // don't carry over from one to the next.
  LoopbackServer server;
};

// The delta goes into the JSON unescaped, so a caller must pass text already escaped for JSON:
// "\\n" in the source is a backslash and an n here, and the client decodes it to a line break. The
// blank line at the end closes the event.
std::string OpenAiEvent(const std::string& delta) {
  return "data: {\"choices\":[{\"delta\":{\"content\":\"" + delta + "\"}}]}\n\n";
}

TEST_F(RewriteJobTest, StreamedAndWholeRepliesInBothDialects) {
  server.Enqueue(ScriptedReply::Stream(200, {OpenAiEvent("\\n\\nThe "), OpenAiEvent("frost held."), "data: [DONE]\n\n"}));
  Recorder streamed;
  RunRewriteJob(Job(), streamed.Reports());
  ASSERT_TRUE(streamed.done);
  EXPECT_TRUE(streamed.result.ok) << streamed.result.error;
  // The worker passes leading breaks on untouched; dropping them is the session's work.
  EXPECT_EQ(streamed.chunks, (std::vector<std::u16string>{u"\n\nThe ", u"frost held."}));
  EXPECT_TRUE(streamed.HasStatus(Job().connectedText));
  EXPECT_TRUE(streamed.HasStatus(u"Completed."));

  // The Anthropic dialect, streamed and whole.
  const std::string host = "api.anthropic.com:" + std::to_string(server.Port());
  RewriteJob job = Job();
  job.server.baseUrl = platform::Utf8ToUtf16("http://" + host + "/v1");
  // The host name selects the dialect, while the override sends the connection to loopback. The
  // host and port here must be the same as in the base URL, or the override would not apply to the
  // request.
  job.resolveOverrides = {host + ":127.0.0.1"};
  server.Enqueue(ScriptedReply::Stream(
      200, {"data: {\"type\":\"content_block_delta\",\"delta\":{\"type\":\"text_delta\",\"text\":\"Bon\"}}\n\n",
            "data: {\"type\":\"content_block_delta\",\"delta\":{\"type\":\"text_delta\",\"text\":\"soir\"}}\n\n",
            "event: message_stop\ndata: {\"type\":\"message_stop\"}\n\n"}));
  Recorder anthropic;
  RunRewriteJob(job, anthropic.Reports());
  EXPECT_TRUE(anthropic.result.ok) << anthropic.result.error;
  EXPECT_EQ(anthropic.chunks, (std::vector<std::u16string>{u"Bon", u"soir"}));
  EXPECT_EQ(server.Requests().back().target, "/v1/messages");

  job.request.stream = false;
  server.Enqueue(ScriptedReply::Whole(200, R"({"content":[{"type":"text","text":"Calm."}],"stop_reason":"end_turn"})"));
  Recorder whole;
  RunRewriteJob(job, whole.Reports());
  EXPECT_TRUE(whole.result.ok) << whole.result.error;
  EXPECT_EQ(whole.result.text, "Calm.");
  // Without streaming the text arrives in the final result alone, so a caller can't rely on chunks
  // to fill the editor.
  EXPECT_TRUE(whole.chunks.empty());
  EXPECT_TRUE(whole.HasStatus(u"Response received. Parsing result..."));
}

TEST_F(RewriteJobTest, ServerFailuresReachTheStatusLine) {
  struct Case {
    int status;
    std::string body;
    std::u16string live;   // the status shown as the reply's head arrives
    std::u16string final;  // the failure text at the end: the result's error
  };
  // A streamed request reads no JSON error body: its result's error is the
  // client's own "HTTP error" line.
  const Case cases[] = {
      {401, R"({"error":{"message":"Invalid key sk-live-SECRET-91c2"}})",
       u"Server rejected the request: unauthorized. (401)", u"Invalid key [key]"},
      {429, R"({"error":{"message":"Slow down"}})", u"Server rejected the request: too many requests. (429)",
       u"Slow down"},
      {500, R"({"error":{"message":"boom"}})", u"Server returned an internal error. (500)", u"boom"},
  };
  for (const Case& c : cases) {
    for (const bool stream : {false, true}) {
      // A job consumes one reply, so one is queued for each round, streamed or not.
      server.Enqueue(ScriptedReply::Whole(c.status, c.body));
      RewriteJob job = Job();
      job.request.stream = stream;
      Recorder recorder;
      RunRewriteJob(job, recorder.Reports());
      ASSERT_TRUE(recorder.done);
      EXPECT_TRUE(recorder.HasStatus(c.live)) << c.status;
      // For the 429 row the streamed round ends with "HTTP error 429" and the whole one with "Slow
      // down". The live status is the same in both, since it depends on the reply's head.
      const std::u16string final = stream ? u"HTTP error " + platform::Utf8ToUtf16(std::to_string(c.status)) : c.final;
      EXPECT_EQ(FailureStatus(recorder.result, kKey).text, final) << c.status << " stream " << stream;
    }
  }
}

TEST_F(RewriteJobTest, ADropMidStreamAndAStallCancelledEnd) {
  ScriptedReply drop;
  drop.Head(200, "text/event-stream", true).Chunk(OpenAiEvent("Half"));  // the connection closes without [DONE]
  server.Enqueue(std::move(drop));
  Recorder dropped;
  RunRewriteJob(Job(), dropped.Reports());
  EXPECT_FALSE(dropped.result.ok);
  EXPECT_EQ(dropped.chunks, (std::vector<std::u16string>{u"Half"}));
  EXPECT_TRUE(FailureStatus(dropped.result, kKey).error);

  ScriptedReply stall;
  // After one event the server keeps the connection open and sends nothing more, so the worker is
  // waiting for data when the cancel comes.
  stall.Head(200, "text/event-stream", true).Chunk(OpenAiEvent("Start")).Stall();
  server.Enqueue(std::move(stall));
  RewriteJob job = Job();
  Recorder stalled;
  RewriteReports reports = stalled.Reports();
  std::promise<void> firstChunk;
  // Recording comes before the signal, so the chunk is already in the list when the waiting thread
  // wakes. The exchange lets the promise be set once; a second set_value would throw inside the
  // worker.
  reports.chunk = [record = reports.chunk, &firstChunk, first = true](std::u16string chunk) mutable {
    record(std::move(chunk));
    if (std::exchange(first, false)) firstChunk.set_value();
  };
  std::thread worker([&] { RunRewriteJob(job, reports); });
  // A non-fatal check on purpose: returning from the test here would destroy a thread not yet
  // joined, which ends the whole program.
  EXPECT_EQ(firstChunk.get_future().wait_for(30s), std::future_status::ready) << "the stream's first piece never came";
  {
    std::lock_guard lock(stalled.mutex);
    EXPECT_EQ(stalled.chunks.size(), 1u);
  }
  job.cancel->store(true);
  // The join must come before the result is read without the lock and before job, reports and the
  // promise go out of scope, since the worker uses them by reference.
  worker.join();
  // Tells the cancel apart from the receive timeout, which would also end a stalled stream.
  EXPECT_TRUE(stalled.result.cancelled);
  EXPECT_EQ(ActiveRewriteWorkers(), 0);
}

}  // namespace
}  // namespace assistant
