// Turns one block of the book into the messages of a chat request: a rewrite
// of a text block with its summaries, lore and neighbouring paragraphs as
// context, or the summary of a summary block. Pure functions over a book
// snapshot; any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "llm/LlmClient.h"
#include "llm/PromptFlowSettings.h"
#include "model/BookData.h"

namespace llm {

// What the caller chose for one rewrite or summary request.
struct RewriteRequestOptions {
  std::u16string model;
  bool sendModel = false;        // name the model in the request
  bool stream = false;
  bool useSystemPrompt = false;  // the settings' system prompt, with the lore
  bool useExtraSystem = false;   // append extraSystemText to the system text
  std::u16string extraSystemText;
  std::u16string promptTemplate;  // the user prompt template
  std::u16string currentText;     // the text being rewritten
  bool includeLore = false;
  std::u16string systemPromptOverride;  // replaces the main system prompt of a rewrite when not empty
  bool includeSummaries = false;        // rewrite only
  std::int32_t previousParagraphCount = 0;   // rewrite only
  std::int32_t followingParagraphCount = 0;  // rewrite only
};

// "<" + tag + ">\n" + text + "\n</" + tag + ">"
std::u16string WrapInContextTag(std::u16string_view tag, std::u16string_view text);

// Overwrite the whole request. The conversation of a rewrite: the system
// text; a user/assistant pair with the earlier summaries; a pair with the
// previous paragraphs; the final user message (template, current text and
// the following paragraphs as forward context). Each part is left out when
// its text is empty. A summary has the system text and one user message with
// the text the summary covers. A block id the book lacks gives no context.
// Always true.
bool BuildRewriteRequest(const BookData& book, std::uint32_t blockId, const PromptFlowSettings& settings,
                         const RewriteRequestOptions& options, ChatRequest& request);
bool BuildSummaryRequest(const BookData& book, std::uint32_t blockId, const PromptFlowSettings& settings,
                         const RewriteRequestOptions& options, ChatRequest& request);

}  // namespace llm
