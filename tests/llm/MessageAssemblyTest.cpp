// Message assembly: rewrite and summary conversations from a book, checked
// case by case and against checked-in request bodies for a sample book.
#include "llm/MessageAssembly.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "SampleBook.h"
#include "TempFolder.h"
#include "llm/WireDialect.h"
#include "platform/TextConvert.h"

namespace llm {
namespace {

using Messages = std::vector<ChatMessage>;
using llm_test::SampleBook;

// Builds chat requests that rewrite or summarize one block of a sample book and checks the system
// prompt and messages that come out. Two tests turn the request into a JSON body and compare it
// with a stored file; two more compare its fields directly as UTF-8. Each of these fills a
// RewriteRequestOptions, pairs it with settings from Defaults(), and hands both with a block id to
// a builder, which writes into the caller's ChatRequest. The ids and expected sentences are tied
// to the sample book, so a change there means new expectations and new stored files.
PromptFlowSettings Defaults() {
  PromptFlowSettings settings;
  settings.SetDefaults();
  return settings;
}

std::string GoldenPath(const char* name) { return std::string(QUILLFERN_SOURCE_DIR) + "/tests/llm/data/" + name; }

// Compares the pretty-printed body with the checked-in file; with
// QUILLFERN_UPDATE_GOLDEN set the file is rewritten instead.
void ExpectGolden(const ChatRequest& request, const char* name) {
  const std::string body = BuildOpenAiRequestBody(request, false).dump(2, ' ', false) + "\n";
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before the next line reads it. The variable only has to exist; its value is not looked
  // at.
  if (std::getenv("QUILLFERN_UPDATE_GOLDEN")) std::ofstream(GoldenPath(name), std::ios::binary) << body;
  EXPECT_EQ(body, llm_test::TempFolder::Read(GoldenPath(name))) << name;
}

TEST(MessageAssemblyTest, GoldenRewriteOfTheSampleBook) {
  const BookData book = SampleBook();
  // The pointer is dereferenced unchecked, so the sample book must contain block 11.
  const BookBlock& block = *book.FindBlock(11);
  RewriteRequestOptions options;
  options.model = u"qwen3-8b";
  options.sendModel = true;
  options.stream = true;
  options.useSystemPrompt = true;
  options.useExtraSystem = true;
  options.extraSystemText = u"Keep the first person and the past tense.";
  options.promptTemplate = Defaults().rewritePrompt;
  // The text to rewrite comes from the version that editIndex selects; the builder is given it
  // through the options.
  options.currentText = block.versions[block.editIndex].text;
  options.includeLore = true;
  options.includeSummaries = true;
  options.previousParagraphCount = 3;
  options.followingParagraphCount = 2;
  ChatRequest request;
  // A leftover title shows that the builder resets the request it is given and does not just fill
  // in parts of it.
  request.title = u"stale";
  ASSERT_TRUE(BuildRewriteRequest(book, 11, Defaults(), options, request));
  EXPECT_EQ(request.title, u"");
  ExpectGolden(request, "rewrite-request.json");
}

TEST(MessageAssemblyTest, GoldenSummaryOfTheSampleBook) {
  RewriteRequestOptions options;
  options.model = u"qwen3-8b";
  options.useSystemPrompt = true;
  // This override must leave no trace in the stored body, although useSystemPrompt is on.
  options.systemPromptOverride = u"not used for summaries";
  options.promptTemplate = Defaults().summaryPrompt;
  options.includeLore = true;
  options.includeSummaries = true;         // not used for summaries
  options.previousParagraphCount = 5;      // not used for summaries
  ChatRequest request;
  ASSERT_TRUE(BuildSummaryRequest(SampleBook(), 16, Defaults(), options, request));
  ExpectGolden(request, "summary-request.json");
}

TEST(MessageAssemblyTest, RewriteCases) {
  const BookData book = SampleBook();
  const std::string text = "Text to fix.";
  struct Case {
    const char* name;
    // A plain function pointer, so the lambdas in the table cannot capture anything; whatever a
    // case changes must be reached through the two parameters.
    void (*adjust)(RewriteRequestOptions&, PromptFlowSettings&);
    std::string system;
    Messages messages;
  };
  const std::string main = platform::Utf16ToUtf8(Defaults().systemPrompt);
  // Cuts the 19 characters of "{current_variation}" off the end of the default prompt. What is
  // left plus the text is the expected user message, which holds only while the prompt ends with
  // that placeholder.
  const std::string rewrite = platform::Utf16ToUtf8(Defaults().rewritePrompt.substr(0, Defaults().rewritePrompt.size() - 19));
  // Each row gives the changes to a common setup, then the expected system prompt and messages.
  // Context for continuity arrives as user and assistant pairs, summaries before previous
  // paragraphs, and the request for the rewrite comes last.
  const Case cases[] = {
      {"no context", [](RewriteRequestOptions&, PromptFlowSettings&) {}, main, {{"user", rewrite + text}}},
      {"template without placeholder",
       [](RewriteRequestOptions& o, PromptFlowSettings&) { o.promptTemplate = u"Tighten."; }, main,
       {{"user", "Tighten.\n\nText:\n" + text}}},
      {"lore with both switches off",
       [](RewriteRequestOptions& o, PromptFlowSettings&) {
         o.useSystemPrompt = false;
         // With the main and the extra system prompt both off, the lore still goes out and forms
         // the system prompt alone, with no blank lines before its tag.
         o.includeLore = true;
       },
       "<loreContext>\nThornfield is a grey manor on the moor, three miles from Hay.\n\n"
       "Mr Rochester is the master of Thornfield; he is often away.\n</loreContext>",
       {{"user", rewrite + text}}},
      {"lore limit and a renamed tag",
       [](RewriteRequestOptions& o, PromptFlowSettings& s) {
         o.includeLore = true;
         // The book yields two lore texts, Thornfield and then Mr Rochester. A limit of 1 keeps
         // the second, so the limit drops entries from the front.
         s.loreCountLimit = 1;
         s.loreContextTag = u"lore";
         s.systemPrompt = u"S";
       },
       "S\n\n<lore>\nMr Rochester is the master of Thornfield; he is often away.\n</lore>", {{"user", rewrite + text}}},
      {"extra system only: no lore",
       [](RewriteRequestOptions& o, PromptFlowSettings&) {
         o.useSystemPrompt = false;
         o.useExtraSystem = true;
         o.extraSystemText = u"E";
         // Same as the earlier lore case except that the extra text is on. That is enough to keep
         // the lore out, and the system prompt is just "E".
         o.includeLore = true;
       },
       "E", {{"user", rewrite + text}}},
      {"override",
       [](RewriteRequestOptions& o, PromptFlowSettings&) { o.systemPromptOverride = u"O"; }, "O",
       {{"user", rewrite + text}}},
      {"nothing for the system", [](RewriteRequestOptions& o, PromptFlowSettings&) { o.useSystemPrompt = false; }, "",
       {{"user", rewrite + text}}},
      {"one summary, previous paragraphs skip other kinds",
       [](RewriteRequestOptions& o, PromptFlowSettings& s) {
         o.includeSummaries = true;
         s.summaryCountLimit = 1;
         s.systemPrompt.clear();
         // Two paragraphs are expected in book order, joined by a blank line inside one assistant
         // message. Blocks of other kinds do not use up the count.
         o.previousParagraphCount = 2;
       },
       "",
       {{"user", "Give me the writing so far in condensed summary form for continuity reference."},
        {"assistant", "Jane settles in; Adèle is her pupil; the house is quiet."},
        {"user", "Give me the writing immediately before the passage being revised, for style and continuity reference."},
        {"assistant", "Mrs Fairfax met me in the hall with a candle and a kind word.\n\n"
                      "January passed in lessons and long walks."},
        {"user", rewrite + text}}},
      {"following paragraphs without an intro",
       [](RewriteRequestOptions& o, PromptFlowSettings& s) {
         o.followingParagraphCount = 1;
         // Without an intro the tagged block follows the text after a single blank line. It
         // belongs to the same user message, not to a pair of its own.
         s.followingTextIntro.clear();
         s.followingContextTag = u"after";
       },
       main,
       {{"user", rewrite + text + "\n\n<after>\nA horse came down the lane, and a great dog before it.\n</after>"}}},
  };
  for (const Case& c : cases) {
    RewriteRequestOptions options;
    options.useSystemPrompt = true;
    options.promptTemplate = Defaults().rewritePrompt;
    options.currentText = platform::Utf8ToUtf16(text);
    // Settings and options are made anew for each row, because adjust changes them and a later row
    // would otherwise inherit the changes.
    PromptFlowSettings settings = Defaults();
    c.adjust(options, settings);
    ChatRequest request;
    BuildRewriteRequest(book, 11, settings, options, request);
    EXPECT_EQ(request.systemPrompt, c.system) << c.name;
    EXPECT_EQ(request.messages, c.messages) << c.name;
  }
}

TEST(MessageAssemblyTest, SummaryCases) {
  const BookData book = SampleBook();
  RewriteRequestOptions options;
  // Has no placeholder, so the builder must append the text that the summary covers.
  options.promptTemplate = u"Summarize.";
  options.currentText = u"ignored";
  ChatRequest request;
  // Block 8 is a summary of two paragraphs. They are joined by a blank line and put on a new line
  // after the template, and currentText is left out because a range was found.
  BuildSummaryRequest(book, 8, Defaults(), options, request);
  EXPECT_EQ(request.systemPrompt, "");
  EXPECT_EQ(request.messages, (Messages{{"user", "Summarize.\nThe coach set me down at the inn after dark.\n\n"
                                                 "Mrs Fairfax met me in the hall with a candle and a kind word."}}));

  // A block that is not a summary has no range: the template takes the text.
  BuildSummaryRequest(book, 10, Defaults(), options, request);
  EXPECT_EQ(request.messages, (Messages{{"user", "Summarize.\n\nText:\nignored"}}));

  // An unknown block: no context, nothing fails.
  options.includeLore = true;
  EXPECT_TRUE(BuildSummaryRequest(book, 999, Defaults(), options, request));
  EXPECT_TRUE(BuildRewriteRequest(book, 999, Defaults(), options, request));
  // Looks at the rewrite request, the last one built. The same ChatRequest has served four builds
  // by now, so a count of 1 also shows that messages do not pile up.
  EXPECT_EQ(request.messages.size(), 1u);
}

TEST(MessageAssemblyTest, WrapInContextTag) {
  // The line breaks next to the tags are added by the function, while those inside the text stay
  // as they are. An empty tag or text gets no special treatment.
  EXPECT_EQ(WrapInContextTag(u"t", u"a\nb"), u"<t>\na\nb\n</t>");
  EXPECT_EQ(WrapInContextTag(u"", u""), u"<>\n\n</>");
}

}  // namespace
}  // namespace llm
