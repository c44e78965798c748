// The chat and model-list calls against a real HTTP server on 127.0.0.1:
// both dialects, whole and streamed replies, failures, resends, time-outs
// and cancellation.
#include "llm/LlmClient.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "tests/support/LoopbackServer.h"
#include "llm/PromptLog.h"
#include "platform/TextConvert.h"

namespace llm {
namespace {

using namespace std::chrono_literals;
using testing_http::Gate;
using testing_http::LoopbackServer;
using testing_http::RecordedRequest;
using testing_http::ScriptedReply;
using Lines = std::vector<std::string>;

// Appears spelled out again in the header checks and in the bodies that quote it back, so a change
// here must be carried to those literals. The last test searches for the part SECRET and needs it
// to stay in the key.
constexpr char16_t kKey[] = u"sk-test-SECRET-7f3a";

std::string U8(const std::u16string& text) { return platform::Utf16ToUtf8(text); }

// The delta is pasted into the JSON as it is, so it must already be valid inside a JSON string: no
// bare quote, backslash or line break. The blank line at the end closes the event; without it the
// next event's data would join this one.
std::string OpenAiEvent(const std::string& delta) {
  return "data: {\"choices\":[{\"delta\":{\"content\":\"" + delta + "\"}}]}\n\n";
}

// Googletest builds a new fixture for each test, so the server, the chunks and the log start empty
// every time. Within one test they add up over its requests, which is why some tests clear log_
// between calls and count server requests as running totals.
class LlmClientTest : public ::testing::Test {
 protected:
  // The prompt log is reached through Get() and outlives the fixture, so entries of an earlier
  // test would otherwise upset the entry counts below.
  void SetUp() override { PromptLog::Get().Clear(); }

  // Returns a client of its own to each caller, so a test can change time-outs, base URL or
  // resolve overrides without touching another request.
  LlmClient Client() const {
    LlmClient client(server_.BaseUrl(), kKey);
    // Short enough that no test waits long, long enough for a loaded machine.
    client.timeouts.streamed.receive = 2s;
    client.timeouts.whole.receive = 2s;
    client.timeouts.models.receive = 2s;
    return client;
  }

  // Both callbacks append to the fixture and clear nothing. A test that compares the whole log
  // after a second request has to empty log_ first. A null cancel means the request has no flag to
  // watch.
  ChatResult Send(const LlmClient& client, const ChatRequest& request, const std::atomic<bool>* cancel = nullptr) {
    return client.SendChat(
        request, [this](const std::string& chunk) { chunks_.push_back(chunk); },
        [this](const std::string& line) { log_.push_back(line); }, cancel);
  }

  // The expected bodies below spell out this model and this one message, so they change together
  // with it. Assigning messages replaces whatever InitChatRequest may have put there.
  static ChatRequest Request(bool stream) {
    ChatRequest request;
    InitChatRequest(u"m1", true, stream, request);
    request.messages = {{"user", "Hi"}};
    return request;
  }

  // The status line the prompt log recorded for the last request.
  static PromptLogEntry LastReply() { return PromptLog::Get().Entries().back(); }

  // Replies are queued before the request that uses them, and the tests count on their being
  // served in that order, one for each request sent, resends included.
  LoopbackServer server_;
  Lines chunks_;
  Lines log_;
};

TEST_F(LlmClientTest, WholeReplyInTheOpenAiDialect) {
  // The three values the result must pick up sit at different depths of the reply: the text inside
  // the message, the finish reason beside the message and the model at the top.
  server_.Enqueue(ScriptedReply::Whole(
      200, R"({"choices":[{"message":{"content":"Hello"},"finish_reason":"stop"}],"model":"m-served"})"));
  ChatRequest request = Request(false);
  request.systemPrompt = "Be brief.";
  request.temperature = 0.5;
  request.maxTokens = 50;
  request.title = u"Rewrite";
  const ChatResult result = Send(Client(), request);

  EXPECT_TRUE(result.ok);
  EXPECT_FALSE(result.streamed);
  EXPECT_EQ(result.httpStatus, 200);
  EXPECT_EQ(result.text, "Hello");
  EXPECT_EQ(result.finishReason, "stop");
  EXPECT_EQ(result.model, "m-served");
  EXPECT_EQ(result.error, "");
  // A whole reply goes into result.text alone; onChunk is for streamed text.
  EXPECT_TRUE(chunks_.empty());
  const std::string base = U8(server_.BaseUrl());
  // The complete log is compared, so a line added, dropped or moved in the client shows up here.
  // The base URL has no /v1 of its own, and the client adds it.
  EXPECT_EQ(log_, (Lines{"Chat completion base URL: " + base, "Chat completion request URL: " + base + "/v1/chat/completions",
                         "Request uses auth header: yes", "Request includes model field: yes", "Streaming enabled: no",
                         "HTTP request sent", "HTTP response received", "HTTP status: 200", "Response body read completed",
                         "Request completed successfully"}));

  const std::vector<RecordedRequest> requests = server_.Requests();
  ASSERT_EQ(requests.size(), 1u);
  const RecordedRequest& sent = requests[0];
  EXPECT_EQ(sent.method, "POST");
  EXPECT_EQ(sent.target, "/v1/chat/completions");
  // Compared as text, so the order of the members counts: they come out alphabetically at each
  // level. The system prompt becomes the first message, ahead of the user's.
  EXPECT_EQ(sent.body,
            "{\"max_tokens\":50,\"messages\":[{\"content\":\"Be brief.\",\"role\":\"system\"},{\"content\":\"Hi\","
            "\"role\":\"user\"}],\"model\":\"m1\",\"stream\":false,\"temperature\":0.5}");
  EXPECT_EQ(sent.Header("Content-Type"), "application/json");
  EXPECT_EQ(sent.Header("Authorization"), "Bearer sk-test-SECRET-7f3a");
  EXPECT_EQ(sent.Header("User-Agent"), "Quillfern/1.0");
  // Accept goes out with streamed requests, and the last two names belong to the Anthropic
  // dialect, so neither may leak into a plain OpenAI request.
  for (const char* absent : {"Accept", "Expect", "x-api-key", "anthropic-version"}) EXPECT_FALSE(sent.HasHeader(absent)) << absent;

  const std::vector<PromptLogEntry> entries = PromptLog::Get().Entries();
  // One chat leaves two entries, the request first and then its reply, both under the request's
  // title. The reply's status counts the characters of the text: "Hello" gives "5 chars".
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].title, u"Rewrite");
  EXPECT_EQ(entries[1].title, u"Rewrite");
  EXPECT_EQ(entries[1].statusText, u"HTTP 200 \u00B7 5 chars \u00B7 finish: stop \u00B7 model: m-served");
  EXPECT_FALSE(entries[1].failed);
}

TEST_F(LlmClientTest, StreamedTextArrivesChunkByChunk) {
  // Each event is sent only after the previous one has reached onChunk: a
  // client that waited for the whole body would see the stream cut off.
  auto delivered = std::make_shared<Gate>();
  // The model is named in the first event alone and the finish reason in the last, which has an
  // empty delta. The result must therefore gather its fields over the whole stream, and an event
  // without text must not produce a chunk.
  ScriptedReply reply;
  reply.Head(200, "text/event-stream", true)
      .Chunk("data: {\"model\":\"m-s\",\"choices\":[{\"delta\":{\"content\":\"Hel\"}}]}\n\n")
      .WaitFor(delivered, 1)
      .Chunk(OpenAiEvent("lo"))
      .WaitFor(delivered, 2)
      .Chunk("data: {\"choices\":[{\"delta\":{},\"finish_reason\":\"stop\"}]}\n\ndata: [DONE]\n\n")
      .EndChunks();
  server_.Enqueue(std::move(reply));
  const LlmClient client = Client();
  // Calls SendChat directly, since Send's callback only stores the chunk and could not open the
  // gate.
  const ChatResult result = client.SendChat(
      Request(true),
      [&](const std::string& chunk) {
        chunks_.push_back(chunk);
        // Each delivered chunk opens the gate once more: after "Hel" the server may send "lo", and
        // after "lo" the finishing events. Were the chunk held back, the server would not go on.
        delivered->Open();
      },
      [this](const std::string& line) { log_.push_back(line); }, nullptr);

  EXPECT_TRUE(result.ok) << result.error;
  EXPECT_TRUE(result.streamed);
  EXPECT_EQ(chunks_, (Lines{"Hel", "lo"}));
  EXPECT_EQ(result.text, "Hello");
  EXPECT_EQ(result.finishReason, "stop");
  EXPECT_EQ(result.model, "m-s");
  // rawBody keeps the stream as it came, end marker included, while result.text holds only the
  // joined deltas.
  EXPECT_NE(result.rawBody.find("[DONE]"), std::string::npos);
  // Takes the last two lines of the log; the lines before them are left unchecked here.
  EXPECT_EQ(Lines(log_.end() - 2, log_.end()), (Lines{"Streaming response read completed", "Streaming request completed successfully"}));
  const RecordedRequest sent = server_.Requests().at(0);
  EXPECT_EQ(sent.Header("Accept"), "text/event-stream");
  EXPECT_NE(sent.body.find("\"stream\":true"), std::string::npos);
}

TEST_F(LlmClientTest, StreamFormsOnTheWire) {
  struct Case {
    const char* name;
    std::vector<std::string> pieces;
    std::string text;
  };
  // The first case cuts the two bytes of "ü" (C3 BC) between two pieces, and the blank line that
  // ends the event comes only with the second, so bytes must be collected before they are decoded.
  // The literal is broken before "e" because \x9F followed by e would be read as one longer hex
  // escape. In the third case the two data lines are joined into one JSON text. In the last, an
  // end marker without its blank line still counts once the stream ends.
  const Case cases[] = {
      {"event split across reads",
       {"data: {\"choices\":[{\"delta\":{\"content\":\"Gr\xC3", "\xBC\xC3\x9F" "e\"}}]}\n", "\ndata: [DONE]\n\n"},
       "Gr\xC3\xBC\xC3\x9F" "e"},
      {"carriage returns", {"data: {\"choices\":[{\"delta\":{\"content\":\"a\"}}]}\r\n\r\n", "data: [DONE]\r\n\r\n"}, "a"},
      {"several data lines in one event",
       {"event: delta\ndata: {\"choices\":[{\"delta\":\ndata: {\"content\":\"b\"}}]}\n\n", "data: [DONE]\n\n"},
       "b"},
      {"no final blank line", {OpenAiEvent("c"), "data: [DONE]"}, "c"},
  };
  for (const Case& c : cases) {
    // The same pieces could reach the client joined or split differently by the network, and the
    // expected text must hold either way.
    server_.Enqueue(ScriptedReply::Stream(200, c.pieces));
    const ChatResult result = Send(Client(), Request(true));
    EXPECT_TRUE(result.ok) << c.name << ": " << result.error;
    EXPECT_EQ(result.text, c.text) << c.name;
  }
}

TEST_F(LlmClientTest, AnthropicDialectOnTheWire) {
  const std::string host = "api.anthropic.com:" + std::to_string(server_.Port());
  LlmClient client = Client();
  // This base already ends in /v1, and the target checked below is /v1/messages, so the client
  // must not add it twice.
  client.baseUrl = platform::Utf8ToUtf16("http://" + host + "/v1");
  client.resolveOverrides = {host + ":127.0.0.1"};

  server_.Enqueue(ScriptedReply::Whole(
      200, R"({"content":[{"type":"text","text":"Bonjour"}],"stop_reason":"end_turn","model":"claude-x"})"));
  ChatRequest request = Request(false);
  request.systemPrompt = "S";
  ChatResult result = Send(client, request);
  EXPECT_TRUE(result.ok) << result.error;
  EXPECT_EQ(result.text, "Bonjour");
  EXPECT_EQ(result.finishReason, "end_turn");

  // Only the two content_block_delta events carry text. The second comes without an "event:" line,
  // so its kind has to be read from the JSON's own type. The stream ends with message_stop; there
  // is no [DONE] in this dialect.
  server_.Enqueue(ScriptedReply::Stream(
      200, {"event: message_start\ndata: {\"type\":\"message_start\",\"message\":{\"model\":\"claude-x\"}}\n\n",
            "event: content_block_delta\ndata: {\"type\":\"content_block_delta\",\"index\":0,"
            "\"delta\":{\"type\":\"text_delta\",\"text\":\"Bon\"}}\n\n",
            "data: {\"type\":\"content_block_delta\",\"delta\":{\"type\":\"text_delta\",\"text\":\"soir\"}}\n\n",
            "data: {\"type\":\"message_delta\",\"delta\":{\"stop_reason\":\"end_turn\"}}\n\n",
            "event: message_stop\ndata: {\"type\":\"message_stop\"}\n\n"}));
  result = Send(client, Request(true));
  EXPECT_TRUE(result.ok) << result.error;
  EXPECT_EQ(result.text, "Bonsoir");
  // The whole reply before this one added no chunks, so the list holds the streamed pieces alone.
  EXPECT_EQ(chunks_, (Lines{"Bon", "soir"}));
  EXPECT_EQ(result.finishReason, "end_turn");

  const std::vector<RecordedRequest> requests = server_.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].target, "/v1/messages");
  // The test sets no token limit, yet the body carries 4096. The system prompt is a member of its
  // own here, not a message.
  EXPECT_EQ(requests[0].body,
            "{\"max_tokens\":4096,\"messages\":[{\"content\":\"Hi\",\"role\":\"user\"}],\"model\":\"m1\",\"stream\":false,"
            "\"system\":\"S\"}");
  EXPECT_EQ(requests[0].Header("x-api-key"), "sk-test-SECRET-7f3a");
  EXPECT_EQ(requests[0].Header("anthropic-version"), "2023-06-01");
  EXPECT_FALSE(requests[0].HasHeader("Authorization"));
  EXPECT_EQ(requests[1].Header("Accept"), "text/event-stream");
}

// This dialect's messages hold no system role, so the client takes the system texts out of the
// list, wherever they stand, and joins them behind the system prompt in their original order, with
// a blank line between them.
TEST_F(LlmClientTest, AnthropicSendsEverySystemTextInItsOneSystemMember) {
  const std::string host = "api.anthropic.com:" + std::to_string(server_.Port());
  LlmClient client = Client();
  client.baseUrl = platform::Utf8ToUtf16("http://" + host);
  client.resolveOverrides = {host + ":127.0.0.1"};
  server_.Enqueue(ScriptedReply::Whole(200, R"({"content":[{"type":"text","text":"ok"}],"stop_reason":"end_turn"})"));

  ChatRequest request = Request(false);
  request.systemPrompt = "Be brief.";
  // One system message stands before the user's and one after it, to show that the position does
  // not matter. Only "Hi" is left in the list.
  request.messages = {{"system", "Lore: the moor."}, {"user", "Hi"}, {"system", "Use British spelling."}};
  const ChatResult result = Send(client, request);
  ASSERT_TRUE(result.ok) << result.error;

  const std::vector<RecordedRequest> requests = server_.Requests();
  ASSERT_EQ(requests.size(), 1u);
  // The doubled backslashes stand for the JSON escape \n on the wire, two for each blank line.
  EXPECT_EQ(requests[0].body,
            "{\"max_tokens\":4096,\"messages\":[{\"content\":\"Hi\",\"role\":\"user\"}],\"model\":\"m1\","
            "\"stream\":false,\"system\":\"Be brief.\\n\\nLore: the moor.\\n\\nUse British spelling.\"}");
}

TEST_F(LlmClientTest, StreamsThatDoNotFinishAreFailures) {
  struct Case {
    const char* name;
    std::vector<std::string> pieces;
    std::string error;
  };
  // Each stream delivers "Hel" first, so the test can check that text already received is kept. In
  // the first case an end marker after the error does not turn the failure into a success. The
  // second sends an Anthropic error event to a client in the OpenAI dialect, and it is recognised
  // all the same.
  const Case cases[] = {
      {"error event", {OpenAiEvent("Hel"), "data: {\"error\":{\"message\":\"Rate limited\"}}\n\n", "data: [DONE]\n\n"},
       "Rate limited"},
      {"anthropic error event",
       {OpenAiEvent("Hel"), "event: error\ndata: {\"type\":\"error\",\"error\":{\"type\":\"overloaded_error\","
                            "\"message\":\"Overloaded\"}}\n\n"},
       "Overloaded"},
      {"ended before its end marker", {OpenAiEvent("Hel")}, "Streaming response ended before completion"},
  };
  for (const Case& c : cases) {
    server_.Enqueue(ScriptedReply::Stream(200, c.pieces));
    const ChatResult result = Send(Client(), Request(true));
    EXPECT_FALSE(result.ok) << c.name;
    EXPECT_EQ(result.error, c.error) << c.name;
    EXPECT_EQ(result.text, "Hel") << c.name;
    EXPECT_EQ(log_.back(), c.error) << c.name;
    // The HTTP status stays 200 because the headers were fine. The failure shows in the text after
    // the dot and in the failed flag.
    EXPECT_EQ(LastReply().statusText, u"HTTP 200 \u00B7 " + platform::Utf8ToUtf16(c.error)) << c.name;
    EXPECT_TRUE(LastReply().failed) << c.name;
  }
}

TEST_F(LlmClientTest, ErrorStatuses) {
  struct Case {
    bool stream;
    int status;
    std::string body;
    std::string contentType;
    std::string error;
  };
  // For a whole reply the error text is chosen in steps. A body that is not JSON, blank ones
  // included, gives the parse failure whatever the status. JSON with an error message, as
  // error.message or as a plain error string, gives that message. JSON without one gives "HTTP
  // error" and the status.
  const Case cases[] = {
      {false, 400, R"({"error":{"message":"Invalid model"}})", "application/json", "Invalid model"},
      {false, 401, R"({"error":{"message":"Incorrect API key"}})", "application/json", "Incorrect API key"},
      {false, 500, "<html>Oops</html>", "text/html", "Failed to parse JSON response"},
      {false, 503, R"({"detail":"busy"})", "application/json", "HTTP error 503"},
      {false, 502, R"({"status":"down"})", "application/json", "HTTP error 502"},
      {false, 504, "  \r\n ", "text/plain", "Failed to parse JSON response"},
      // A streamed reply's body is not read for a message.
      {true, 401, R"({"error":{"message":"Incorrect API key"}})", "application/json", "HTTP error 401"},
      {true, 503, "Service\r\n  Unavailable\n", "text/plain", "HTTP error 503"},
      // The server quoting the key back never shows it.
      {false, 401, R"({"error":"Incorrect API key provided: sk-test-SECRET-7f3a."})", "application/json",
       "Incorrect API key provided: [key]."},
      {false, 401, R"({"error":{"message":"Bad key sk-test-SECRET-7f3a\nsee docs"}})", "application/json",
       "Bad key [key] see docs"},
  };
  for (const Case& c : cases) {
    // The streamed cases also get an ordinary whole body, as a server does that refuses a request
    // before any event is sent.
    server_.Enqueue(ScriptedReply::Whole(c.status, c.body, c.contentType));
    const ChatResult result = Send(Client(), Request(c.stream));
    EXPECT_FALSE(result.ok) << c.status;
    EXPECT_FALSE(result.cancelled) << c.status;
    EXPECT_EQ(result.httpStatus, c.status);
    EXPECT_EQ(result.error, c.error) << c.status;
    // rawBody must equal what the server sent, byte for byte. Masking the key and putting the
    // message on one line apply to error, not to rawBody.
    EXPECT_EQ(result.rawBody, c.body) << c.status;
    EXPECT_EQ(log_.back(), c.error) << c.status;
    EXPECT_EQ(U8(LastReply().statusText), "HTTP " + std::to_string(c.status) + " \u00B7 " + c.error);
  }
}

// A long server message is cut to one line of 200 characters, the last an
// ellipsis.
TEST_F(LlmClientTest, AServerMessageIsCutToTwoHundredCharacters) {
  // The \\n\\n reaches the client as two JSON escapes, so the decoded message contains two line
  // breaks, which the client turns into a single space. That makes 150 + 1 + 100 = 251 characters,
  // over the limit.
  const std::string body = R"({"error":{"message":")" + std::string(150, 'a') + "\\n\\n" + std::string(100, 'b') + "\"}}";
  server_.Enqueue(ScriptedReply::Whole(500, body));
  const ChatResult result = Send(Client(), Request(false));
  // 150 + 1 + 48 characters and the ellipsis make 200. The ellipsis takes three bytes in UTF-8, so
  // the limit counts characters, not bytes.
  EXPECT_EQ(result.error, std::string(150, 'a') + " " + std::string(48, 'b') + "\u2026");
}

// Numbers beyond a double's range, in a streamed event or a whole reply,
// are bad data: a clean failure, never an escaped exception.
TEST_F(LlmClientTest, RepliesWithNumbersOutOfRangeFailCleanly) {
  // A double ends near 1.8e308, so 1e400 is correct JSON grammar with a value that does not fit.
  // The end marker behind it must not save the stream, and the text from the first event is kept.
  server_.Enqueue(ScriptedReply::Stream(200, {OpenAiEvent("Hel"), "data: {\"a\":1e400}\n\n", "data: [DONE]\n\n"}));
  ChatResult result = Send(Client(), Request(true));
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.error, "Failed to parse streamed JSON event");
  EXPECT_EQ(result.text, "Hel");

  // The content "x" could be read by itself, but one bad number elsewhere in the reply is enough
  // to refuse all of it.
  server_.Enqueue(ScriptedReply::Whole(200, R"({"choices":[{"message":{"content":"x"}}],"usage":{"n":-1e999}})"));
  result = Send(Client(), Request(false));
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.error, "Failed to parse JSON response");
}

// A reply longer than 16 MiB fails however it arrives; one just under is read.
TEST_F(LlmClientTest, RepliesAreCappedAtSixteenMebibytes) {
  // The filler alone is as long as the limit, so any JSON around it puts the reply over.
  const std::string filler(kMaxReplyBytes, 'x');
  const std::string tooLarge = "The reply is larger than 16 MiB and was not read to its end";
  server_.Enqueue(ScriptedReply::Whole(200, R"({"choices":[{"message":{"content":")" + filler + "\"}}]}"));
  ChatResult result = Send(Client(), Request(false));
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.error, tooLarge);
  EXPECT_EQ(log_.back(), tooLarge);

  server_.Enqueue(ScriptedReply::Stream(200, {OpenAiEvent(filler), "data: [DONE]\n\n"}));
  result = Send(Client(), Request(true));
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.error, tooLarge);

  // The model list obeys the same limit and gives the same message. The empty braces in the call
  // below pass no log callback.
  server_.Enqueue(ScriptedReply::Whole(200, R"({"data":[{"id":")" + filler + "\"}]})"));
  const ModelListResult models = Client().FetchModels({});
  EXPECT_FALSE(models.ok);
  EXPECT_EQ(models.error, tooLarge);

  // The JSON around the text takes 40 bytes, 35 before it and 5 after. The whole body is therefore
  // kMaxReplyBytes - 24 bytes long, just inside the limit.
  const std::string fits(kMaxReplyBytes - 64, 'y');
  server_.Enqueue(ScriptedReply::Whole(200, R"({"choices":[{"message":{"content":")" + fits + "\"}}]}"));
  result = Send(Client(), Request(false));
  EXPECT_TRUE(result.ok) << result.error;
  EXPECT_EQ(result.text.size(), fits.size());
}

TEST_F(LlmClientTest, StreamDroppedBeforeAnyByteIsSentAgain) {
  const std::string dropError = "Failed to query streaming data availability (HTTP error 12030)";
  // The number in brackets is the attempt about to start, so "2/3" follows the first failure.
  // Three attempts leave two such lines; the third failure is reported as the error instead.
  const Lines retries = {"Streaming read failed before any tokens; retrying request (2/3): " + dropError,
                         "Streaming read failed before any tokens; retrying request (3/3): " + dropError};
  auto retryLines = [this] {
    Lines found;
    for (const std::string& line : log_) {
      // rfind with position 0 only looks at the start of the line, so this is a test for the
      // prefix.
      if (line.rfind("Streaming read failed", 0) == 0) found.push_back(line);
    }
    return found;
  };
  ScriptedReply drop;
  // Announces a chunked body and then sends no chunk, not even the closing one, so the connection
  // ends with the reply incomplete.
  drop.Head(200, "text/event-stream", true);

  // Dropped three times: the third failure ends the request.
  for (int i = 0; i < 3; ++i) server_.Enqueue(drop);
  ChatResult result = Send(Client(), Request(true));
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.error, dropError);
  EXPECT_EQ(retryLines(), retries);
  EXPECT_EQ(server_.Requests().size(), 3u);

  // Dropped twice, then answered.
  log_.clear();
  server_.Enqueue(drop);
  server_.Enqueue(drop);
  server_.Enqueue(ScriptedReply::Stream(200, {OpenAiEvent("ok"), "data: [DONE]\n\n"}));
  result = Send(Client(), Request(true));
  EXPECT_TRUE(result.ok) << result.error;
  EXPECT_EQ(result.text, "ok");
  EXPECT_EQ(retryLines(), retries);
  // Three requests from the first part and three from this one.
  EXPECT_EQ(server_.Requests().size(), 6u);

  // Dropped after the first event: no resend, the text so far is kept.
  log_.clear();
  ScriptedReply late;
  // One event gets through before the drop. EndChunks is left out on purpose, since with it the
  // body would end in good order.
  late.Head(200, "text/event-stream", true).Chunk(OpenAiEvent("par"));
  server_.Enqueue(late);
  result = Send(Client(), Request(true));
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.error, dropError);
  EXPECT_EQ(result.text, "par");
  // Sending the request again would hand the caller the beginning of the text twice, so once a
  // chunk has been delivered the drop is final.
  EXPECT_TRUE(retryLines().empty());
  EXPECT_EQ(server_.Requests().size(), 7u);
}

TEST_F(LlmClientTest, StreamClosedRightAfterTheHeadersIsSentAgain) {
  // The connection closes before any byte of the body, however the reply
  // announced its length: each is a drop before the first byte.
  const std::pair<const char*, ScriptedReply> drops[] = {
      {"chunked", ScriptedReply().Head(200, "text/event-stream", true)},
      {"to the close", ScriptedReply().Head(200, "text/event-stream", false)},
      {"with a length", ScriptedReply().Raw("HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\n"
                                            "Content-Length: 500\r\nConnection: close\r\n\r\n")},
  };
  // A running total, because the server keeps the requests of the earlier cases.
  size_t requests = 0;
  for (const auto& [name, drop] : drops) {
    log_.clear();
    // Two drops use up both resends, so the answer comes on the last attempt allowed. A kind of
    // drop not recognised as one would fail here without a resend.
    server_.Enqueue(drop);
    server_.Enqueue(drop);
    server_.Enqueue(ScriptedReply::Stream(200, {OpenAiEvent("ok"), "data: [DONE]\n\n"}));
    const ChatResult result = Send(Client(), Request(true));
    EXPECT_TRUE(result.ok) << name << ": " << result.error;
    EXPECT_EQ(result.text, "ok") << name;
    Lines resends;
    for (const std::string& line : log_) {
      // The prefix is 59 characters long and its last one, at index 58, is the opening bracket.
      // Five characters from there give "(2/3)".
      if (line.rfind("Streaming read failed before any tokens; retrying request (", 0) == 0) resends.push_back(line.substr(58, 5));
    }
    EXPECT_EQ(resends, (Lines{"(2/3)", "(3/3)"})) << name;
    requests += 3;
    EXPECT_EQ(server_.Requests().size(), requests) << name;
  }
}

TEST_F(LlmClientTest, CancelEndsAStalledRequest) {
  struct Case {
    const char* name;
    bool stream;
    bool headersFirst;  // the stall comes after the headers and one event
  };
  const Case cases[] = {{"stream stalled mid-body", true, true},
                        {"stream stalled before headers", true, false},
                        {"whole reply stalled before headers", false, false}};
  for (const Case& c : cases) {
    // Each case has its own server, so the wait for a first request below cannot be met by one
    // from an earlier case.
    LoopbackServer server;
    ScriptedReply reply;
    if (c.headersFirst) reply.Head(200, "text/event-stream", true).Chunk(OpenAiEvent("first"));
    server.Enqueue(std::move(reply.Stall()));
    // No timeout of the client ends the stall: a request that is not
    // abandoned fails when the server gives up on it.
    LlmClient client(server.BaseUrl(), kKey);
    client.timeouts.streamed = client.timeouts.whole = {10min, 10min, 10min};
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    // Set from the chunk callback. set_value throws if it is called twice, which holds only
    // because the scripted reply has exactly one event.
    std::promise<void> stalled;
    // A plain bool is enough: the canceller thread writes it, and the test reads it only after
    // join().
    bool waiting = false;  // the client waits on the stalled reply when Cancel comes
    // SendChat blocks the test's own thread, so the flag has to be raised from another one, and
    // not before the client is known to be waiting.
    std::thread canceller([&] {
      if (c.headersFirst) {
        waiting = stalled.get_future().wait_for(30s) == std::future_status::ready;
      } else {
        const auto limit = std::chrono::steady_clock::now() + 30s;
        // The assignment inside the condition is intended: waiting becomes true once the server
        // has recorded a request, and that ends the loop. Without headers there is no chunk to
        // signal the stall, so the server is polled instead.
        while (!(waiting = !server.Requests().empty()) && std::chrono::steady_clock::now() < limit)
          std::this_thread::sleep_for(5ms);
      }
      // Raised even when the wait ran out, so that SendChat can return and the thread can be
      // joined; the assertion on waiting then reports the problem.
      cancel->store(true);
    });
    Lines chunks;
    const ChatResult result = client.SendChat(
        Request(c.stream),
        [&](const std::string& chunk) {
          chunks.push_back(chunk);
          stalled.set_value();
        },
        {}, cancel.get());
    // Must come before the assertion: ASSERT_TRUE returns from the test on failure, and destroying
    // a thread that is still joinable ends the whole program.
    canceller.join();
    ASSERT_TRUE(waiting) << c.name << ": the request never reached its stall";
    EXPECT_TRUE(result.cancelled) << c.name;
    EXPECT_FALSE(result.ok) << c.name;
    // Cancelling is not a failure: there is no error text, the log entry is not marked failed, and
    // its status is the bare word even when a 200 had already arrived. Text received before the
    // cancel is kept.
    EXPECT_EQ(result.error, "") << c.name;
    EXPECT_EQ(result.text, c.headersFirst ? "first" : "") << c.name;
    EXPECT_EQ(LastReply().statusText, u"cancelled") << c.name;
    EXPECT_FALSE(LastReply().failed) << c.name;
  }
}

TEST_F(LlmClientTest, TimeOuts) {
  LlmClient client = Client();
  // The pause of 400 ms below is four times this, so the stream passes only if a read that times
  // out is tried again.
  client.timeouts.streamed.receive = 100ms;
  client.timeouts.whole.receive = 150ms;

  // A stream quiet for longer than a read time-out is waited for.
  ScriptedReply slow;
  slow.Head(200, "text/event-stream", true).Chunk(OpenAiEvent("a")).Pause(400ms).Chunk(OpenAiEvent("b")).Chunk("data: [DONE]\n\n").EndChunks();
  server_.Enqueue(std::move(slow));
  ChatResult result = Send(client, Request(true));
  EXPECT_TRUE(result.ok) << result.error;
  EXPECT_EQ(result.text, "ab");

  // No headers within the time-out: the request fails.
  log_.clear();
  server_.Enqueue(std::move(ScriptedReply().Stall()));
  result = Send(client, Request(false));
  EXPECT_FALSE(result.ok);
  EXPECT_FALSE(result.cancelled);
  // Zero stands for no status line received.
  EXPECT_EQ(result.httpStatus, 0);
  EXPECT_EQ(result.error, "Failed to receive HTTP response");
  // Guards the size() - 2 below, which would wrap round to a huge index on a shorter log.
  ASSERT_GE(log_.size(), 2u);
  EXPECT_EQ(log_[log_.size() - 2], "HTTP request sent");
  EXPECT_EQ(log_.back(), "Failed to receive HTTP response");
  EXPECT_EQ(LastReply().statusText, u"Failed to receive HTTP response");
}

TEST_F(LlmClientTest, FailuresBeforeAnyReply) {
  struct Case {
    std::u16string base;
    ChatRequest request;
    std::string error;
    Lines log;  // its first lines
  };
  std::u16string closed;
  {
    // Gives a port that was in use a moment ago. The server is destroyed at the end of this block,
    // so nothing should be listening there when the request is sent.
    LoopbackServer gone;
    closed = gone.BaseUrl();
  }
  ChatRequest noModel = Request(false);
  noModel.model.clear();
  // The cases stop at different stages. A missing model is refused before any URL is logged, an
  // unsupported scheme after both URLs are logged, and the closed port only when connecting.
  const Case cases[] = {
      {server_.BaseUrl(), noModel, "Model is required", {"Request validation failed: model is required"}},
      {u"ftp://example.org", Request(false), "Invalid base URL",
       {"Chat completion base URL: ftp://example.org", "Chat completion request URL: ftp://example.org/chat/completions",
        "Failed to parse request URL"}},
      {closed, Request(false), "Failed to connect to host", {}},
  };
  for (const Case& c : cases) {
    log_.clear();
    LlmClient client = Client();
    client.baseUrl = c.base;
    const ChatResult result = Send(client, c.request);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.httpStatus, 0);
    EXPECT_EQ(result.error, c.error);
    // An empty list means the log is not checked for this case; otherwise the whole log has to
    // match.
    if (!c.log.empty()) {
      EXPECT_EQ(log_, c.log);
    }
    EXPECT_EQ(U8(LastReply().statusText), c.error);
    EXPECT_TRUE(LastReply().failed);
  }
  // Covers the first case above all, which had a working server address and still must not send
  // anything.
  EXPECT_TRUE(server_.Requests().empty());
  // An empty base URL falls back to the default one in the constructor.
  EXPECT_EQ(LlmClient(u"", u"").baseUrl, kDefaultBaseUrl);
}

TEST_F(LlmClientTest, RedirectsAreNotFollowed) {
  // Points back at the same server, so a client that followed the redirect would leave a second
  // request to be counted. The body {} is valid JSON without a message, which is why the error
  // names the status and not a parse failure.
  const std::string elsewhere = U8(server_.BaseUrl()) + "/elsewhere";
  server_.Enqueue(std::move(ScriptedReply().Raw("HTTP/1.1 302 Found\r\nLocation: " + elsewhere +
                                                "\r\nContent-Length: 2\r\nConnection: close\r\n\r\n{}")));
  const ChatResult result = Send(Client(), Request(false));
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.httpStatus, 302);
  EXPECT_EQ(result.error, "HTTP error 302");
  EXPECT_EQ(server_.Requests().size(), 1u);
}

TEST_F(LlmClientTest, ModelList) {
  struct Case {
    int status;
    std::string body;
    bool ok;
    size_t models;
    std::string lastLine;
  };
  // A reply without a data member is an empty list, not an error. As with chats, one number out of
  // range refuses the whole reply, even though the model's id could be read.
  const Case cases[] = {
      {200, R"({"data":[{"id":"a","owned_by":"me"},{"id":"b"}]})", true, 2, "Fetched models: 2"},
      {200, R"({"object":"list"})", true, 0, "Fetched models: 0"},
      {401, R"({"error":{"message":"Incorrect API key"}})", false, 0, "Incorrect API key"},
      {500, "oops", false, 0, "Failed to parse JSON response"},
      {200, R"({"data":[{"id":"a","created":1e400}]})", false, 0, "Failed to parse JSON response"},
  };
  for (const Case& c : cases) {
    server_.Enqueue(ScriptedReply::Whole(c.status, c.body));
    log_.clear();
    const ModelListResult result = Client().FetchModels([this](const std::string& line) { log_.push_back(line); });
    EXPECT_EQ(result.ok, c.ok) << c.body;
    EXPECT_EQ(result.httpStatus, c.status);
    EXPECT_EQ(result.models.size(), c.models) << c.body;
    EXPECT_EQ(result.rawBody, c.body);
    EXPECT_EQ(log_.back(), c.lastLine);
  }
  const std::string base = U8(server_.BaseUrl());
  // log_ is cleared for each case, so these lines come from the last one, whose status was 200
  // although its body could not be parsed.
  EXPECT_EQ(Lines(log_.begin(), log_.begin() + 5),
            (Lines{"Model fetch base URL: " + base, "Model fetch request URL: " + base + "/v1/models",
                   "Model fetch request sent", "Model fetch response received", "Model fetch HTTP status: 200"}));
  // This is the first case's request. Being a GET, it has no body and so no Content-Type.
  const RecordedRequest sent = server_.Requests().at(0);
  EXPECT_EQ(sent.method, "GET");
  EXPECT_EQ(sent.target, "/v1/models");
  EXPECT_EQ(sent.Header("Authorization"), "Bearer sk-test-SECRET-7f3a");
  EXPECT_FALSE(sent.HasHeader("Content-Type"));
  EXPECT_EQ(sent.body, "");
}

// A raised flag ends a model list whose server stalls before its headers or
// in the middle of its body, long before the time-out.
TEST_F(LlmClientTest, AModelListIsCancelledWhereverTheServerStalls) {
  ScriptedReply midBody;
  // The body breaks off inside the array, and with no length announced the client can only go on
  // waiting.
  midBody.Head(200, "application/json", false).Raw(R"({"data":[)").Stall();
  // Queued in the same order as the names in the loop below.
  server_.Enqueue(std::move(midBody));
  server_.Enqueue(std::move(ScriptedReply().Stall()));
  LlmClient client = Client();
  client.timeouts.models.receive = 20s;
  for (const char* where : {"in the body", "before the headers"}) {
    SCOPED_TRACE(where);
    std::atomic<bool> cancel{false};
    // launch::async forces a thread of its own; a deferred call would not start until get(). The
    // lambda refers to cancel, which is declared first and therefore outlives the future, whose
    // destructor waits for the call to end.
    auto fetch = std::async(std::launch::async, [&] { return client.FetchModels({}, &cancel); });
    // Shows that the call is still waiting when the flag goes up. Had it already returned, the
    // cancel would prove nothing.
    EXPECT_EQ(fetch.wait_for(300ms), std::future_status::timeout);
    cancel = true;
    // Well before the 20 s time-out: the flag ended it, not the clock.
    ASSERT_EQ(fetch.wait_for(10s), std::future_status::ready);
    const ModelListResult result = fetch.get();
    EXPECT_TRUE(result.cancelled);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error, "");
  }
}

TEST_F(LlmClientTest, TheKeyIsNeverLoggedNorInThePromptLog) {
  // One reply for each path that could write the key somewhere: a whole chat, a streamed chat, a
  // refused chat and the model list, in the order of the calls below.
  server_.Enqueue(ScriptedReply::Whole(200, R"({"choices":[{"message":{"content":"x"}}]})"));
  server_.Enqueue(ScriptedReply::Stream(200, {OpenAiEvent("y"), "data: [DONE]\n\n"}));
  server_.Enqueue(ScriptedReply::Whole(401, R"({"error":{"message":"no"}})"));
  server_.Enqueue(ScriptedReply::Whole(200, R"({"data":[]})"));
  const LlmClient client = Client();
  ChatRequest request = Request(false);
  request.systemPrompt = "system";
  Send(client, request);
  Send(client, Request(true));
  Send(client, request);
  client.FetchModels([this](const std::string& line) { log_.push_back(line); });

  // The key did travel, so its absence below means something.
  for (const RecordedRequest& sent : server_.Requests()) EXPECT_EQ(sent.Header("Authorization"), "Bearer sk-test-SECRET-7f3a");
  // Only the middle of the key is searched for, so a key that was shortened or partly masked is
  // found as well.
  const std::string secret = "SECRET";
  for (const std::string& line : log_) EXPECT_EQ(line.find(secret), std::string::npos) << line;
  const std::vector<PromptLogEntry> entries = PromptLog::Get().Entries();
  // Three chats with two entries each. The model list adds none.
  EXPECT_EQ(entries.size(), 6u);
  for (const PromptLogEntry& entry : entries) {
    // Title, model, status and every message are joined, so one search covers all the text checked
    // in an entry.
    std::u16string all = entry.title + entry.model + entry.statusText;
    for (const auto& [role, content] : entry.messages) all += role + content;
    EXPECT_EQ(all.find(u"SECRET"), std::u16string::npos) << U8(all);
  }
}

}  // namespace
}  // namespace llm
