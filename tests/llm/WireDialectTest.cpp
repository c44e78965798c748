// Request URLs, host tests, exact request bodies and headers, and the readers
// of replies, events and model lists.
#include "llm/WireDialect.h"

#include <gtest/gtest.h>

#include "platform/TextConvert.h"

namespace llm {
namespace {

using nlohmann::json;

// Pins what is sent to a model server and how its answers are read, for the OpenAI-style and the
// Anthropic dialect. The sending half goes from base URL to endpoint, host check, JSON body and
// header lines; the receiving half takes whole replies, single stream events and model lists.
// Bodies are compared as complete strings, so an added or renamed member fails a test. The readers
// must answer unexpected shapes with empty results and not with an exception, which is why their
// tables mix good replies with malformed ones. Only the streaming test carries state from one call
// to the next.
std::string U8(const std::u16string& text) { return platform::Utf16ToUtf8(text); }

TEST(WireDialectTest, RequestAndModelUrls) {
  struct Case {
    std::u16string base;
    std::string chat;
    std::string models;
  };
  const Case cases[] = {
      {u"http://127.0.0.1:1234", "http://127.0.0.1:1234/v1/chat/completions", "http://127.0.0.1:1234/v1/models"},
      {u"http://127.0.0.1:1234//", "http://127.0.0.1:1234/v1/chat/completions", "http://127.0.0.1:1234/v1/models"},
      {u"https://api.openai.com/v1/", "https://api.openai.com/v1/chat/completions", "https://api.openai.com/v1/models"},
      {u"", "https://api.openai.com/v1/chat/completions", "https://api.openai.com/v1/models"},
      {u"https://openrouter.ai/api/v1", "https://openrouter.ai/api/v1/chat/completions", "https://openrouter.ai/api/v1/models"},
      {u"http://h:8080/v1/Chat/Completions", "http://h:8080/v1/Chat/Completions", "http://h:8080/v1/models"},
      {u"http://h/v1/completions", "http://h/v1/completions", "http://h/v1/models"},
      {u"http://h/v1/models/", "http://h/v1/models/chat/completions", "http://h/v1/models"},
      {u"https://api.anthropic.com/v1", "https://api.anthropic.com/v1/messages", "https://api.anthropic.com/v1/models"},
      {u"https://api.anthropic.com", "https://api.anthropic.com/v1/messages", "https://api.anthropic.com/v1/models"},
      {u"https://api.anthropic.com/v1/Messages", "https://api.anthropic.com/v1/Messages",
       "https://api.anthropic.com/v1/Messages/models"},
      {u"not a url", "not a url/chat/completions", "not a url/models"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(U8(BuildChatCompletionUrl(c.base)), c.chat) << U8(c.base);
    EXPECT_EQ(U8(BuildModelsUrl(c.base)), c.models) << U8(c.base);
  }
}

TEST(WireDialectTest, HostTests) {
  struct Case {
    std::u16string base;
    bool anthropic;
    bool openAi;
  };
  // The host must be the API host or lie below it at a dot, so notanthropic.com does not pass and
  // neither do the bare company domains. Letter case is ignored. Without an http or https scheme
  // both answers are false, even for the right host name.
  const Case cases[] = {
      {u"https://api.anthropic.com", true, false},  {u"https://API.Anthropic.COM/v1", true, false},
      {u"https://eu.api.anthropic.com", true, false}, {u"https://anthropic.com", false, false},
      {u"https://notanthropic.com", false, false},  {u"https://api.openai.com/v1", false, true},
      {u"https://x.openai.com", false, true},       {u"https://openai.com", false, false},
      {u"http://127.0.0.1:1234", false, false},     {u"api.openai.com", false, false},
      {u"ftp://api.openai.com", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsAnthropicHost(c.base), c.anthropic) << U8(c.base);
    EXPECT_EQ(IsOfficialOpenAiHost(c.base), c.openAi) << U8(c.base);
  }
}

TEST(WireDialectTest, CrackUrlAndJoin) {
  ParsedUrl url;
  ASSERT_TRUE(CrackUrl(u"https://h.example:8443/a/b?x=1", url));
  EXPECT_TRUE(url.secure);
  EXPECT_EQ(url.port, 8443);
  EXPECT_EQ(url.host, u"h.example");
  EXPECT_EQ(url.path, u"/a/b?x=1");
  // The same object is used again, so this also shows that the flag, port and path of the earlier
  // URL are overwritten. A missing port becomes 80 for http, and a missing path becomes a single
  // slash.
  ASSERT_TRUE(CrackUrl(u"http://h", url));
  EXPECT_FALSE(url.secure);
  EXPECT_EQ(url.port, 80);
  EXPECT_EQ(url.path, u"/");
  // Rejected are texts without a scheme, schemes other than http and https, an empty host, and a
  // port above 65535.
  for (const char16_t* bad : {u"", u"h.example/v1", u"ftp://h/", u"http://", u"http://h:99999/"})
    EXPECT_FALSE(CrackUrl(bad, url)) << U8(bad);

  // However many slashes meet at the joint, one remains. An empty base adds nothing, so the path
  // is returned alone.
  EXPECT_EQ(JoinUrlPath(u"http://h/v1///", u"models"), u"http://h/v1/models");
  EXPECT_EQ(JoinUrlPath(u"http://h/v1", u"/models"), u"http://h/v1/models");
  EXPECT_EQ(JoinUrlPath(u"", u"/models"), u"/models");
  EXPECT_TRUE(EndsWithNoCase(u"A/CHAT/Completions", u"/chat/completions"));
  // The text is shorter than the ending, a length that must be checked before comparing from the
  // back.
  EXPECT_FALSE(EndsWithNoCase(u"ns", u"/completions"));
}

// A request with the common options set, shared by the exact-body tests of both dialects so that
// their outputs can be compared member by member.
ChatRequest SampleRequest() {
  ChatRequest request;
  request.model = "m1";
  request.systemPrompt = "Be brief.";
  request.messages = {{"user", "Grüße"}, {"assistant", "Hi"}};
  request.stream = true;
  // Zero is a real setting and has to reach the server; the bare requests below, which leave the
  // temperature unset, send no such member.
  request.temperature = 0.0;
  request.maxTokens = 100;
  return request;
}

TEST(WireDialectTest, OpenAiBodyIsExact) {
  // Members come out in alphabetical order because nlohmann's json keeps its objects sorted by
  // key, not in the order they are set. The system prompt becomes the first message, and non-ASCII
  // text is written as UTF-8 without escapes.
  EXPECT_EQ(SerializeRequestBody(BuildOpenAiRequestBody(SampleRequest(), true)),
            "{\"max_completion_tokens\":100,\"messages\":[{\"content\":\"Be brief.\",\"role\":\"system\"},"
            "{\"content\":\"Grüße\",\"role\":\"user\"},{\"content\":\"Hi\",\"role\":\"assistant\"}],"
            "\"model\":\"m1\",\"stream\":true,\"temperature\":0.0}");

  ChatRequest bare;
  // The model is set but must not appear, since the flag wins over the name. The stream member is
  // written even when it is false.
  bare.sendModel = false;
  bare.model = "ignored";
  bare.messages = {{"user", "x"}};
  bare.topP = 0.9;
  EXPECT_EQ(SerializeRequestBody(BuildOpenAiRequestBody(bare, false)),
            "{\"messages\":[{\"content\":\"x\",\"role\":\"user\"}],\"stream\":false,\"top_p\":0.9}");
}

TEST(WireDialectTest, TokenLimitMember) {
  struct Case {
    int tokenField;
    int maxTokens;
    bool official;
    const char* member;  // null: no limit sent
  };
  // Field 0 chooses by host: max_completion_tokens for the official one, max_tokens elsewhere.
  // Field 1 forces the newer name and 2 the older one, whatever the host, and -1 gave the older
  // name on the official host. A limit of zero or less sends neither member.
  const Case cases[] = {
      {0, 100, true, "max_completion_tokens"}, {0, 100, false, "max_tokens"}, {1, 100, false, "max_completion_tokens"},
      {2, 100, true, "max_tokens"},           {-1, 5, true, "max_tokens"},   {0, 0, true, nullptr},
      {1, -3, true, nullptr},
  };
  for (const Case& c : cases) {
    ChatRequest request;
    request.model = "m";
    request.tokenField = c.tokenField;
    request.maxTokens = c.maxTokens;
    const json body = BuildOpenAiRequestBody(request, c.official);
    // The two booleans add up to the number of limit members present, so sending both names at
    // once fails as well.
    EXPECT_EQ(body.contains("max_tokens") + body.contains("max_completion_tokens"), c.member ? 1 : 0);
    if (c.member) {
      EXPECT_EQ(body.at(c.member), c.maxTokens);
    }
  }
}

TEST(WireDialectTest, AnthropicBodyIsExact) {
  // Here the system prompt is a member of its own and not a message, and the limit is always
  // called max_tokens.
  EXPECT_EQ(SerializeRequestBody(BuildAnthropicRequestBody(SampleRequest())),
            "{\"max_tokens\":100,\"messages\":[{\"content\":\"Grüße\",\"role\":\"user\"},"
            "{\"content\":\"Hi\",\"role\":\"assistant\"}],\"model\":\"m1\",\"stream\":true,"
            "\"system\":\"Be brief.\",\"temperature\":0.0}");

  // No limit is set, yet this dialect sends one, so 4096 is filled in. The two system messages
  // leave the list and are joined with an empty line between them, although a user message stood
  // between them.
  ChatRequest request;
  request.sendModel = false;  // the dialect always names the model
  request.messages = {{"system", "first"}, {"user", "u"}, {"system", "second"}};
  EXPECT_EQ(SerializeRequestBody(BuildAnthropicRequestBody(request)),
            "{\"max_tokens\":4096,\"messages\":[{\"content\":\"u\",\"role\":\"user\"}],\"model\":\"\","
            "\"stream\":false,\"system\":\"first\\n\\nsecond\"}");
}

TEST(WireDialectTest, AnthropicJoinsEverySystemText) {
  struct Case {
    const char* name;
    std::string systemPrompt;
    std::vector<ChatMessage> messages;
    const char* system;  // null: no "system" member
  };
  // The system prompt comes first, then the system messages in order; empty ones add neither text
  // nor separator. A system message that is present but empty still produces the member, with an
  // empty string, whereas no system text of either kind leaves it out. A role spelled System is
  // not recognised and stays among the messages.
  const Case cases[] = {
      {"prompt and two messages", "prompt", {{"system", "a"}, {"user", "u"}, {"system", "b"}}, "prompt\n\na\n\nb"},
      {"empty message skipped", "", {{"system", ""}, {"system", "b"}}, "b"},
      {"only an empty message", "", {{"system", ""}, {"user", "u"}}, ""},
      {"prompt only", "prompt", {{"user", "u"}}, "prompt"},
      {"none", "", {{"user", "u"}}, nullptr},
      {"role compared exactly", "", {{"System", "x"}}, nullptr},
  };
  for (const Case& c : cases) {
    ChatRequest request;
    request.model = "m";
    request.systemPrompt = c.systemPrompt;
    request.messages = c.messages;
    const json body = BuildAnthropicRequestBody(request);
    // Fatal, since the lookup of the member below needs it to exist.
    ASSERT_EQ(body.contains("system"), c.system != nullptr) << c.name;
    if (c.system) {
      EXPECT_EQ(body.at("system"), c.system) << c.name;
    }
    for (const json& message : body.at("messages")) EXPECT_NE(message.at("role"), "system") << c.name;
  }
}

TEST(WireDialectTest, HeaderLines) {
  using Lines = std::vector<std::string>;
  // The first argument picks the dialect and with it the key header, the third adds the content
  // type and the fourth the event-stream line. An empty key leaves out the authorization line.
  EXPECT_EQ(BuildHeaderLines(false, u"sk-1", true, true),
            (Lines{"Content-Type: application/json", "Accept: text/event-stream", "Authorization: Bearer sk-1"}));
  EXPECT_EQ(BuildHeaderLines(true, u"k", true, false),
            (Lines{"Content-Type: application/json", "x-api-key: k", "anthropic-version: 2023-06-01"}));
  EXPECT_EQ(BuildHeaderLines(false, u"", true, false), (Lines{"Content-Type: application/json"}));
  // The version line belongs to the Anthropic dialect and is sent without a content type too.
  EXPECT_EQ(BuildHeaderLines(true, u"k", false, false), (Lines{"x-api-key: k", "anthropic-version: 2023-06-01"}));
  EXPECT_EQ(BuildHeaderLines(false, u"", false, false), Lines{});
  // A pasted key cannot smuggle in a header of its own.
  EXPECT_EQ(BuildHeaderLines(false, u"sk-1\r\nX-Evil: 1\n", false, false), (Lines{"Authorization: Bearer sk-1X-Evil: 1"}));
}

TEST(WireDialectTest, ReplyReaders) {
  struct Case {
    const char* reply;
    std::string text;
    std::string delta;
    std::string finish;
    std::string error;
  };
  // Content may be a string or a list. In the list, A and B come from text parts, the reasoning
  // part's own text is skipped but its nested content gives C, D is a bare string, 5 is ignored,
  // and a text that is no string gives way to the content E. A first choice with an empty message
  // ends the search, while an empty choices list lets the top-level content be read. Deltas of
  // several choices are joined in order.
  const Case cases[] = {
      {R"({"choices":[{"message":{"content":"Hello"},"finish_reason":"stop"}]})", "Hello", "", "stop", ""},
      {R"({"choices":[{"message":{"content":[{"type":"text","text":"A"},{"type":"output_text","text":"B"},
          {"type":"reasoning","text":"no","content":[{"text":"C"}]},"D",5,{"text":7,"content":"E"}]}}]})",
       "ABCDE", "", "", ""},
      {R"({"choices":[{"text":"old"}]})", "old", "", "", ""},
      {R"({"choices":[{"message":{}}],"content":[{"type":"text","text":"x"}]})", "", "", "", ""},
      {R"({"choices":[],"content":[{"type":"text","text":"a"},{"type":"tool_use","text":"no"},{"type":"text","text":"b"}],
          "stop_reason":"end_turn"})",
       "ab", "", "end_turn", ""},
      {R"({"choices":[{"delta":{"content":"a"},"finish_reason":null},{"delta":{"content":"b"}}]})", "", "ab", "", ""},
      {R"({"choices":[{"delta":{"role":"assistant"}}]})", "", "", "", ""},
      {R"({"type":"content_block_delta","delta":{"type":"text_delta","text":"hi"}})", "", "hi", "", ""},
      {R"({"delta":{"type":"input_json_delta","partial_json":"{"}})", "", "", "", ""},
      {R"({"type":"message_delta","delta":{"stop_reason":"max_tokens"}})", "", "", "max_tokens", ""},
      {R"({"error":{"message":"bad key","type":"auth"}})", "", "", "", "bad key"},
      {R"({"error":"oops"})", "", "", "", "oops"},
      {R"({"error":{"code":1}})", "", "", "", ""},
      {R"({"choices":"bad","delta":[],"error":null})", "", "", "", ""},
      {R"([1,2])", "", "", "", ""},
  };
  // Each reply goes through all four readers, so a reader that picks up text meant for another one
  // is caught: a whole message must not appear as a delta, nor the reverse.
  for (const Case& c : cases) {
    const json value = json::parse(c.reply);
    EXPECT_EQ(ExtractMessageText(value), c.text) << c.reply;
    EXPECT_EQ(ExtractDeltaText(value), c.delta) << c.reply;
    EXPECT_EQ(ExtractFinishReason(value), c.finish) << c.reply;
    EXPECT_EQ(ExtractErrorMessage(value), c.error) << c.reply;
  }
  EXPECT_EQ(ExtractServedModel(json::parse(R"({"model":"m9"})")), "m9");
  // A model of the wrong type reads as empty and does not throw.
  EXPECT_EQ(ExtractServedModel(json::parse(R"({"model":3})")), "");
}

TEST(WireDialectTest, ModelList) {
  // Entries without a usable id (an empty or missing one, or an element that is no object) are
  // skipped, so two of five remain. An owner of the wrong type costs only the owner, not the
  // entry.
  const std::vector<ModelInfo> models = ParseModelList(json::parse(
      R"({"data":[{"id":"a","owned_by":"o"},{"id":""},{"owned_by":"x"},"str",{"id":"b","owned_by":4}]})"));
  ASSERT_EQ(models.size(), 2u);
  EXPECT_EQ(models[0].id, "a");
  EXPECT_EQ(models[0].ownedBy, "o");
  EXPECT_EQ(models[1].id, "b");
  EXPECT_EQ(models[1].ownedBy, "");
  // Both a missing list and a data member that is no array give an empty result.
  EXPECT_TRUE(ParseModelList(json::parse(R"({"object":"list"})")).empty());
  EXPECT_TRUE(ParseModelList(json::parse(R"({"data":{"id":"a"}})")).empty());
}

TEST(WireDialectTest, StreamedEvents) {
  StreamState state;
  std::vector<std::string> chunks;
  const ChunkCallback onChunk = [&chunks](const std::string& chunk) { chunks.push_back(chunk); };
  // The text is appended to the state and passed to the callback at once, so He and y arrive as
  // two chunks and add up to Hey.
  EXPECT_TRUE(HandleSseEvent(R"({"model":"m1","choices":[{"delta":{"content":"He"}}]})", state, onChunk));
  EXPECT_TRUE(HandleSseEvent(R"({"choices":[{"delta":{"content":"y"},"finish_reason":"length"}]})", state, onChunk));
  // A null reason and an empty model leave the recorded ones alone.
  EXPECT_TRUE(HandleSseEvent(R"({"model":"","choices":[{"delta":{},"finish_reason":null}]})", state, onChunk));
  // An event of blanks only is accepted and changes nothing.
  EXPECT_TRUE(HandleSseEvent(" \t\r\n", state, onChunk));
  EXPECT_FALSE(state.done);
  // Unparsable data is reported through the return value alone; the state stays usable, and the
  // next event is still handled.
  EXPECT_FALSE(HandleSseEvent("{not json", state, onChunk));
  // The end mark is recognised with blanks around it and must not be parsed as JSON, which it is
  // not.
  EXPECT_TRUE(HandleSseEvent("  [DONE] \n", state, onChunk));
  EXPECT_TRUE(state.done);
  EXPECT_EQ(state.text, "Hey");
  EXPECT_EQ(chunks, (std::vector<std::string>{"He", "y"}));
  EXPECT_EQ(state.finishReason, "length");
  EXPECT_EQ(state.model, "m1");
  EXPECT_EQ(state.serverError, "");

  StreamState anthropic;
  // Errors and end events carry no text, so an empty callback will do here.
  EXPECT_TRUE(HandleSseEvent(R"({"type":"error","error":{"type":"overloaded_error","message":"Overloaded"}})", anthropic, {}));
  EXPECT_EQ(anthropic.serverError, "Overloaded");
  // An error event records its message but does not end the stream; only the stop event sets the
  // flag.
  EXPECT_FALSE(anthropic.done);
  EXPECT_TRUE(HandleSseEvent(R"({"type":"message_stop"})", anthropic, {}));
  EXPECT_TRUE(anthropic.done);
}

}  // namespace
}  // namespace llm
