// The Llm, PromptFlow and Input host objects: requests to the loopback
// server, the token budget, summaries and rewrites written into the
// document, failures, cancellation in the middle of a request, and forms.
#include "script/host/LlmHostObjects.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <nlohmann/json.hpp>

#include "tests/script_host/ScriptHostTestSupport.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/QuoteWriteCases.h"

namespace {

using docsupport::LiveTexts;
using docsupport::TestDoc;
using hosttest::RunOn;
using nlohmann::json;

// Runs scripts that use the llm, promptFlow and input objects, and checks both ends: what the
// script printed and what was sent or shown. A server test queues replies on a loopback server,
// passes Services(server) to RunOn, then reads back the recorded requests. Replies are queued
// before the run and used in order, so the order of calls in a script decides which reply each one
// gets. Scripts mark their own output with "out:" so that ScriptLines can pick it out. Forms need
// no server; a callback plays the user.
testing_http::ScriptedReply Reply(const std::string& text) {
  json body = {{"choices", {{{"message", {{"content", text}}}, {"finish_reason", "stop"}}}}};
  return testing_http::ScriptedReply::Whole(200, body.dump());
}

// The texts set here reappear word for word in the expected requests below, so changing one means
// changing those too. The placeholder in the summary prompt is replaced by the draft text:
// "Summarize: The draft paragraph."
script::host::ScriptHostServices Services(const testing_http::LoopbackServer& server) {
  script::host::ScriptHostServices services;
  services.baseUrl = server.BaseUrl();
  services.defaultModel = u"test-model";
  services.includeModel = true;
  services.promptFlow.summarizerSystemPrompt = u"You summarize.";
  services.promptFlow.summaryPrompt = u"Summarize: {text_summary_range}";
  services.promptFlow.systemPrompt = u"You are the editor.";
  services.promptFlow.loreContextTag = u"lore";
  return services;
}

// A body that is not valid JSON throws here, which fails the test.
json Body(const testing_http::RecordedRequest& request) { return json::parse(request.body); }

// The lines the script itself printed, without the client's progress lines.
std::vector<std::string> ScriptLines(const hosttest::RunResult& result) {
  std::vector<std::string> lines;
  for (const auto& line : result.lines) {
    const std::string text = platform::Utf16ToUtf8(line);
    // Keeps a line by its first characters, so a script's own print without "out:" would be
    // dropped without notice. One print is one entry even when its text holds line breaks.
    if (text.starts_with("llm.") || text.starts_with("[LLM error]") || text.starts_with("out:") ||
        text.starts_with("Error") || text.starts_with("Script"))
      lines.push_back(text);
  }
  return lines;
}

TEST(EstimateChatTokens, QuarterBytesPlusOverheads) {
  using script::host::EstimateChatTokens;
  // Each message costs 6, plus a quarter of the bytes of its role and of its content, each rounded
  // up: 6 + 1 + 2 = 9 here. A system prompt adds 8 to its own quarter, and an empty one adds
  // nothing.
  EXPECT_EQ(EstimateChatTokens(u"", {{"user", "abcdefgh"}}), 9);
  EXPECT_EQ(EstimateChatTokens(u"abcde", {}), 2 + 8);
  EXPECT_EQ(EstimateChatTokens(u"", {{"", ""}}), 6);
  EXPECT_EQ(EstimateChatTokens(u"x", {{"assistant", "y"}, {"user", "zzzzz"}}), (1 + 8) + (6 + 3 + 1) + (6 + 1 + 2));
}

TEST(LlmHostObject, CallSendsTheConversationAndThePrompt) {
  testing_http::LoopbackServer server;
  server.Enqueue(Reply("first reply"));
  server.Enqueue(Reply("second"));
  TestDoc t({u"one"});
  // The temperature is assigned as text but must reach the server as a number. No model is set
  // before the first call, so that request carries the default from Services; the second carries
  // the script's own choice.
  const auto result = RunOn(t.doc,
                            u"llm.systemPrompt = \"Be brief.\"\nllm.temperature = \"0.5\"\nllm.addUser(\"hello\")\n"
                            u"llm.addAssistant(\"hi\")\nprint \"out:\" & llm.call(\"and now?\")\nllm.model = \"other\"\n"
                            u"print \"out:\" & llm.call(\"\")\nprint \"out:\" & llm.temperature\nllm.reset()\n"
                            u"print \"out:\" & llm.temperature & llm.model & llm.systemPrompt",
                            Services(server));
  ASSERT_TRUE(result.ok) << result.Output();
  // After reset the last line is just "0.7": the default temperature, followed by an empty model
  // and an empty system prompt.
  EXPECT_EQ(ScriptLines(result), (std::vector<std::string>{"out:first reply", "out:second", "out:0.5", "out:0.7"}));
  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 2u);
  const json first = Body(requests[0]);
  EXPECT_EQ(first["model"], "test-model");
  EXPECT_EQ(first["temperature"], 0.5);
  // The order matters: the system prompt, then the recorded conversation, then the prompt of this
  // call.
  EXPECT_EQ(first["messages"],
            json::parse(R"([{"role":"system","content":"Be brief."},{"role":"user","content":"hello"},)"
                        R"({"role":"assistant","content":"hi"},{"role":"user","content":"and now?"}])"));
  const json second = Body(requests[1]);
  EXPECT_EQ(second["model"], "other");
  // An empty prompt is still sent; the conversation did not record the first call.
  EXPECT_EQ(second["messages"].size(), 4u);
  EXPECT_EQ(second["messages"][3]["content"], "");
}

TEST(LlmHostObject, CallBudgetedTrimsOldestMessagesToFit) {
  testing_http::LoopbackServer server;
  server.Enqueue(Reply("fits"));
  TestDoc t({u"one"});
  // Each message "aaaa…" of 40 bytes estimates 6 + 1 + 10 = 17 tokens; the
  // prompt "go" 6 + 1 + 1 = 8.
  const auto result = RunOn(t.doc,
                            u"let m = repeat(\"a\", 40)\nllm.addUser(m)\nllm.addAssistant(m)\nllm.addUser(m)\n"
                            u"print \"out:\" & llm.callBudgeted(\"go\", 100, 70)\n"
                            u"print \"out:\" & llm.callBudgeted(\"go\", 100, 200)\n"
                            u"print \"out:\" & llm.callBudgeted(\"go\", 100)",
                            Services(server));
  ASSERT_TRUE(result.ok) << result.Output();
  // The input may use the window less the reserve, 100 - 70 = 30. Three messages and the prompt
  // make 3 * 17 + 8 = 59; dropping the two oldest leaves 42, then 25, which fits. The second call
  // again starts from three messages, so trimming did not alter the recorded conversation. Its
  // reserve exceeds the window, so not even the prompt alone fits and nothing is sent. The third
  // call lacks an argument and prints the usage.
  EXPECT_EQ(ScriptLines(result),
            (std::vector<std::string>{
                "llm.callBudgeted: trimmed oldest user message to fit the context budget.",
                "llm.callBudgeted: trimmed oldest assistant message to fit the context budget.",
                "llm.callBudgeted: estimated input tokens 25 / 30; trimmed messages: 2",
                "out:fits",
                "llm.callBudgeted: trimmed oldest user message to fit the context budget.",
                "llm.callBudgeted: trimmed oldest assistant message to fit the context budget.",
                "llm.callBudgeted: trimmed oldest user message to fit the context budget.",
                "llm.callBudgeted: request still exceeds the context budget after trimming. Use a larger budget or "
                "shorter prompt/context.",
                "out:",
                "llm.callBudgeted usage: llm.callBudgeted(userPrompt, contextWindowTokens, reserveOutputTokens)",
                "out:",
            }));
  const auto requests = server.Requests();
  // Of the three calls just the first reaches the server; the other two return an empty text
  // without a request.
  ASSERT_EQ(requests.size(), 1u);
  const json body = Body(requests[0]);
  // One surviving message of the conversation and the prompt. No system prompt was set, so none is
  // sent.
  EXPECT_EQ(body["messages"].size(), 2u);
  EXPECT_EQ(body["messages"][1]["content"], "go");
  // The reserve given by the script also becomes the limit on the length of the reply.
  EXPECT_EQ(body["max_tokens"], 70);
}

TEST(LlmHostObject, SummarizeAndApplyLiveWorkOnTheDocument) {
  testing_http::LoopbackServer server;
  server.Enqueue(Reply("A short summary."));
  server.Enqueue(Reply("Rewritten text."));
  server.Enqueue(Reply("Another take."));
  TestDoc t({u"Old lore.", u"The draft paragraph.", u"", u"Second paragraph."});
  t.Block(0).kind = kBlockLore;
  t.Block(2).kind = kBlockSummary;
  // The summary at index 2 covers the draft text before it, which is block 1. Asking for a summary
  // at block 1 finds only lore ahead of it, so that call is skipped with a message and uses up no
  // reply. applyLive replaces the live text by default; a third argument of true adds a version
  // instead.
  const auto result = RunOn(t.doc,
                            u"let s = document.blocks[2]\nprint \"out:\" & llm.summarize(s)\n"
                            u"print \"out:\" & llm.summarize(document.blocks[1])\n"
                            u"print \"out:\" & llm.applyLive(document.blocks[1], \"Tighten this.\")\n"
                            u"print \"out:\" & llm.applyLive(document.blocks[3], \"Vary this.\", true)\n"
                            u"print \"out:\" & document.blocks[3].variationCount",
                            Services(server));
  ASSERT_TRUE(result.ok) << result.Output();
  EXPECT_EQ(ScriptLines(result),
            (std::vector<std::string>{"out:A short summary.",
                                      "llm.summarize: no draft text between this summary and the previous one; skipped.",
                                      "out:", "out:true", "out:true", "out:2"}));
  EXPECT_EQ(LiveTexts(t.doc.book)[1], u"Rewritten text.");
  // Still one version: the rewrite replaced the text in place.
  EXPECT_EQ(t.Block(1).versions.size(), 1u);
  EXPECT_EQ(LiveTexts(t.doc.book)[3], u"Another take.");
  // Text that comes from the model falls into the run's single undo step like any other write of
  // the script.
  EXPECT_EQ(t.doc.UndoSteps().size(), 1u);
  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 3u);
  const json summary = Body(requests[0]);
  // The lore is added to the summarizer's system prompt inside the configured tag, after a blank
  // line.
  EXPECT_EQ(summary["messages"][0]["content"], "You summarize.\n\n<lore>\nOld lore.\n</lore>");
  EXPECT_EQ(summary["messages"][1]["content"], "Summarize: The draft paragraph.");
  // The skipped summary sent nothing, so the second recorded request is already the rewrite. Its
  // system prompt is the editor's and carries no lore.
  const json rewrite = Body(requests[1]);
  EXPECT_EQ(rewrite["messages"][0]["content"], "You are the editor.");
  // The instruction comes first, then the block's current text after a blank line.
  EXPECT_EQ(rewrite["messages"][1]["content"], "Tighten this.\n\nThe draft paragraph.");
}

// A reply applied to the live version or added as a new one follows the
// book's quote rule: correct curly marks stay, elisions become ’.
TEST(LlmHostObject, AppliedRepliesFollowTheBooksQuoteRule) {
  for (const auto& c : testing_support::kQuoteWriteCases) {
    SCOPED_TRACE(c.name);
    testing_http::LoopbackServer server;
    // The same reply is queued twice, once for each way of applying it.
    server.Enqueue(Reply(platform::Utf16ToUtf8(c.text)));
    server.Enqueue(Reply(platform::Utf16ToUtf8(c.text)));
    TestDoc t({u"First draft.", u"Second draft."});
    t.doc.book.quoteStyle = language::kQuoteStyleUs;
    t.doc.book.apostropheWords = testing_support::kQuoteWriteApostropheWords;
    const auto result = RunOn(t.doc,
                              u"print \"out:\" & llm.applyLive(document.blocks[0], \"Redo.\")\n"
                              u"print \"out:\" & llm.applyLive(document.blocks[1], \"Vary.\", true)",
                              Services(server));
    // Asserted first, because the texts below mean nothing if a reply was not applied.
    ASSERT_EQ(ScriptLines(result), (std::vector<std::string>{"out:true", "out:true"})) << result.Output();
    const std::string expected = platform::Utf16ToUtf8(c.expected);
    EXPECT_EQ(platform::Utf16ToUtf8(LiveTexts(t.doc.book)[0]), expected);
    ASSERT_EQ(t.Block(1).versions.size(), 2u);
    // An added version becomes live, so the live text of the second block is the new one.
    EXPECT_EQ(platform::Utf16ToUtf8(LiveTexts(t.doc.book)[1]), expected);
  }
}

// A reply that comes back empty is not written: the block keeps its text
// (an empty live version would lose the writer's paragraph) and the call
// says nothing was written.
TEST(LlmHostObject, AnEmptyReplyLeavesTheBlockAsItWas) {
  testing_http::LoopbackServer server;
  server.Enqueue(Reply(""));
  server.Enqueue(Reply(""));
  TestDoc t({u"The draft paragraph."});
  const auto result = RunOn(t.doc,
                            u"print \"out:\" & llm.applyLive(document.blocks[0], \"Tighten this.\")\n"
                            u"print \"out:\" & llm.applyLive(document.blocks[0], \"Vary this.\", true)",
                            Services(server));
  // The result is false for both ways of applying, yet the script runs on to its second line.
  ASSERT_EQ(ScriptLines(result), (std::vector<std::string>{"out:false", "out:false"})) << result.Output();
  EXPECT_EQ(LiveTexts(t.doc.book)[0], u"The draft paragraph.");
  // Shows that the adding form did not append an empty version either.
  EXPECT_EQ(t.Block(0).versions.size(), 1u);
}

TEST(LlmHostObject, FailuresPrintAndTheRunGoesOn) {
  testing_http::LoopbackServer server;
  // Just one reply is queued for two calls. The second call finds none waiting, and that must also
  // surface as an error line and a false result.
  server.Enqueue(testing_http::ScriptedReply::Whole(500, R"({"error":{"message":"model not loaded"}})"));
  TestDoc t({u"one"});
  auto result = RunOn(t.doc, u"print \"out:\" & llm.call(\"x\")\nprint \"out:\" & llm.applyLive(document.blocks[0], \"y\")",
                      Services(server));
  // A failed request does not fail the run: llm.call gives an empty text, applyLive gives false,
  // and the script goes on.
  ASSERT_TRUE(result.ok);
  const auto lines = ScriptLines(result);
  ASSERT_EQ(lines.size(), 4u) << result.Output();
  EXPECT_TRUE(lines[0].starts_with("[LLM error] ")) << lines[0];
  EXPECT_EQ(lines[1], "out:");
  EXPECT_TRUE(lines[2].starts_with("[LLM error] "));
  EXPECT_EQ(lines[3], "out:false");
  EXPECT_EQ(LiveTexts(t.doc.book)[0], u"one");

  // Services left at their defaults have no server address. Each call then names itself in its
  // message and returns the same empty or false result as after a failed request.
  script::host::ScriptHostServices none;
  result = RunOn(t.doc, u"print \"out:\" & llm.call(\"x\")\nprint \"out:\" & llm.applyLive(document.blocks[0], \"y\")", none);
  EXPECT_EQ(ScriptLines(result), (std::vector<std::string>{"llm.call: API base URL is not configured.", "out:",
                                                           "llm.applyLive: API base URL is not configured.",
                                                           "out:false"}));
}

TEST(LlmHostObject, CancelInTheMiddleOfARequestEndsTheRun) {
  testing_http::LoopbackServer server;
  // The server accepts the request and then holds it without an answer, so the client is certain
  // to be waiting when the cancel arrives.
  server.Enqueue(testing_http::ScriptedReply().Stall());
  TestDoc t({u"one"});
  std::atomic<bool> cancel{false};
  bool requested = false;
  // Waits until the server has recorded the request before it cancels; a cancel set earlier could
  // end the run before anything was sent. After 30 seconds it cancels anyway, so a request that
  // never arrives gives a failed test and not a hang.
  std::thread canceller([&] {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!(requested = !server.Requests().empty()) && std::chrono::steady_clock::now() < limit)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    cancel = true;
  });
  const auto result = RunOn(t.doc, u"let r = llm.call(\"x\")\nprint \"out:after\"", Services(server), &cancel);
  // `requested` is a plain bool written by the other thread, so it may be read only after this
  // join.
  canceller.join();
  ASSERT_TRUE(requested) << "the request never reached the server";
  EXPECT_FALSE(result.ok);
  // A second request would mean that the client tried again after the cancel.
  EXPECT_EQ(server.Requests().size(), 1u);
  EXPECT_EQ(result.Output().find("out:after"), std::string::npos);
  // The request was abandoned, not given up on: a client that waited would
  // have said it received no reply when the server closed the connection.
  EXPECT_EQ(result.Output().find("Failed to"), std::string::npos) << result.Output();
  const auto lines = ScriptLines(result);
  ASSERT_FALSE(lines.empty()) << result.Output();
  EXPECT_EQ(lines.back(), "Script cancelled.") << result.Output();
}

TEST(PromptFlowHostObject, TextsAndBuilders) {
  testing_http::LoopbackServer server;
  TestDoc t({u"one"});
  // Assigning promptFlow.systemPrompt has no effect and raises no error: the second print shows
  // the configured text again. buildSystemPrompt appends the lore in its tag, in the same form as
  // the summary request above, while the summaries block gives its text back as it is.
  const auto result = RunOn(t.doc,
                            u"print \"out:\" & promptFlow.systemPrompt\npromptFlow.systemPrompt = \"changed\"\n"
                            u"print \"out:\" & promptFlow.systemPrompt\nprint \"out:\" & promptFlow.wrapTag(\"a\", \"b\")\n"
                            u"print \"out:\" & promptFlow.buildSummariesAssistantBlock(\"x\")\n"
                            u"print \"out:\" & promptFlow.buildSystemPrompt(\"L\")",
                            Services(server));
  ASSERT_TRUE(result.ok) << result.Output();
  EXPECT_EQ(ScriptLines(result),
            (std::vector<std::string>{"out:You are the editor.", "out:You are the editor.", "out:<a>\nb\n</a>", "out:x",
                                      "out:You are the editor.\n\n<lore>\nL\n</lore>"}));
}

TEST(InputHostObject, FieldsFormAndAnswers) {
  TestDoc t({u"one"});
  script::host::ScriptHostServices services;
  std::vector<script::host::ScriptFormField> shownFields;
  std::u16string shownTitle;
  bool answer = true;
  // Stands in for the form window. It captures by reference, so changing `answer` later changes
  // what the same callback returns.
  services.showForm = [&](const std::u16string& title, std::vector<script::host::ScriptFormField>& fields) {
    shownTitle = title;
    // Copied before the edits below, so the checks at the end see the fields as the script offered
    // them.
    shownFields = fields;
    // The fields arrive in the order the script added them: 1 is the text field and 4 the
    // checkbox. The later form has a single field, and without this test the indexes would run
    // past its end.
    if (fields.size() >= 5) {
      fields[1].value = u"typed";
      fields[4].checked = true;
    }
    return answer;
  };
  const auto result = RunOn(t.doc,
                            u"input.begin(\"Options\")\ninput.addInfo(\"Read me\", 0)\ninput.addText(\"name\", \"Name\", \"v\")\n"
                            u"input.addMultiLine(\"body\", \"Body\", \"\", 1)\ninput.addSelector(\"pick\", \"Pick\", \"a; b;;c \")\n"
                            u"input.addCheckbox(\"ok\", \"OK?\")\ninput.addSelector(\"one\", \"One\", \"\", \"x\")\n"
                            u"print \"out:\" & input.show()\nprint \"out:\" & input.getText(\"name\") & input.getText(\"pick\")\n"
                            u"print \"out:\" & input.getBool(\"ok\") & input.getText(\"missing\") & input.getBool(\"missing\")",
                            services);
  ASSERT_TRUE(result.ok) << result.Output();
  // "typeda" is the typed name followed by the selector's untouched first option, "a". An unknown
  // id gives null as text and false as a checkbox.
  EXPECT_EQ(ScriptLines(result), (std::vector<std::string>{"out:true", "out:typeda", "out:truenullfalse"}));
  EXPECT_EQ(shownTitle, u"Options");
  ASSERT_EQ(shownFields.size(), 6u);
  // Row counts have a lower bound: 0 asked for the info field becomes 1, and 1 asked for the
  // multi-line field becomes 2.
  EXPECT_EQ(shownFields[0].rows, 1);
  EXPECT_EQ(shownFields[2].rows, 2);
  // The options are split at semicolons, trimmed, and empty ones dropped, so "a; b;;c " gives
  // three. With no initial value the first becomes the choice.
  EXPECT_EQ(shownFields[3].options, (std::vector<std::u16string>{u"a", u"b", u"c"}));
  EXPECT_EQ(shownFields[3].value, u"a");
  // With an empty option list, the initial value "x" becomes the one option.
  EXPECT_EQ(shownFields[5].options, (std::vector<std::u16string>{u"x"}));

  answer = false;  // Cancel keeps the fields as they were
  const auto cancelled = RunOn(t.doc, u"input.addText(\"n\", \"N\", \"kept\")\nprint \"out:\" & input.show() & input.getText(\"n\")",
                               services);
  EXPECT_EQ(ScriptLines(cancelled), (std::vector<std::string>{"out:falsekept"}));

  // Missing arguments stop the run with an error here, unlike llm.callBudgeted, which prints its
  // usage and goes on.
  const auto bad = RunOn(t.doc, u"input.addSelector(\"id\", \"label\")", services);
  EXPECT_EQ(bad.Output(), "Error at line 1: input.addSelector: expected id, label, and options\n");
}

}  // namespace
