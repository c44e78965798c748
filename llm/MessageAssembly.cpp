// Gathering a block's context from the book and laying it out as the
// messages of a rewrite or summary request.
#include "llm/MessageAssembly.h"

#include "platform/TextConvert.h"
#include "text/JoinText.h"

namespace llm {
namespace {

// The system text both builders share: the base and the lore when the system
// prompt is on, then the extra text; with both switches off, the lore alone.
std::u16string SystemText(const PromptFlowSettings& settings, const RewriteRequestOptions& options,
                          std::u16string_view lore, bool summary) {
  // With no system text to embed it in, the lore is wrapped in its own tag: tag "lore" and text
  // "X" give "<lore>", "X" and "</lore>" on three lines.
  if (!options.useSystemPrompt && !options.useExtraSystem) {
    return lore.empty() ? std::u16string() : WrapInContextTag(settings.loreContextTag, lore);
  }
  std::u16string system;
  if (options.useSystemPrompt) {
    // A summary passes an empty override, so systemPromptOverride affects rewrites only.
    system = settings.ComposeSystemPrompt(lore, summary, summary ? std::u16string_view() : options.systemPromptOverride);
  }
  if (options.useExtraSystem && !options.extraSystemText.empty()) {
    // The blank line is a separator, so it is left out when the extra text comes first.
    if (!system.empty()) system += u"\n\n";
    system += options.extraSystemText;
  }
  return system;
}

void AddMessage(ChatRequest& request, const char* role, std::u16string_view content) {
  request.messages.push_back({role, platform::Utf16ToUtf8(content)});
}

std::u16string LoreText(const BookData& book, std::uint32_t blockId, const PromptFlowSettings& settings,
                        const RewriteRequestOptions& options) {
  // Switched off, this yields an empty string, which SystemText treats like a book without lore.
  if (!options.includeLore) return {};
  return text::JoinWithBlankLines(book.CollectBlockTextsBefore(blockId, kBlockLore, settings.loreCountLimit));
}

}  // namespace

std::u16string WrapInContextTag(std::u16string_view tag, std::u16string_view text) {
  std::u16string wrapped;
  // The 7 counts the fixed characters: "<", ">", two line breaks, "</" and ">". A 4-character tag
  // around 10 characters of text needs 10 + 8 + 7 = 25.
  wrapped.reserve(text.size() + 2 * tag.size() + 7);
  wrapped.append(u"<").append(tag).append(u">\n").append(text).append(u"\n</").append(tag).append(u">");
  return wrapped;
}

bool BuildRewriteRequest(const BookData& book, std::uint32_t blockId, const PromptFlowSettings& settings,
                         const RewriteRequestOptions& options, ChatRequest& request) {
  const std::u16string summaries =
      options.includeSummaries
          ? text::JoinWithBlankLines(book.CollectBlockTextsBefore(blockId, kBlockSummary, settings.summaryCountLimit))
          : std::u16string();
  const std::u16string lore = LoreText(book, blockId, settings, options);
  const std::u16string previous =
      text::JoinWithBlankLines(book.CollectPreviousParagraphTexts(blockId, options.previousParagraphCount));
  const std::u16string following =
      text::JoinWithBlankLines(book.CollectFollowingParagraphTexts(blockId, options.followingParagraphCount));

  // This resets the whole request, so it has to come before the system prompt and the messages are
  // set.
  InitChatRequest(options.model, options.sendModel, options.stream, request);
  request.systemPrompt = platform::Utf16ToUtf8(SystemText(settings, options, lore, false));
  // Earlier material is presented as an answer the assistant already gave to the bridge prompt.
  // Adding both messages or neither keeps the roles alternating up to the final user message.
  if (!summaries.empty()) {
    AddMessage(request, "user", settings.summariesBridgePrompt);
    AddMessage(request, "assistant", summaries);
  }
  if (!previous.empty()) {
    AddMessage(request, "user", settings.previousParagraphsBridgePrompt);
    AddMessage(request, "assistant", previous);
  }
  // The last argument is the summary range, which a rewrite does not have; BuildSummaryRequest
  // passes it.
  std::u16string prompt = settings.BuildFinalUserPrompt(options.promptTemplate, options.currentText, {});
  // The following paragraphs go inside the final user message and not into a pair of their own, so
  // the request still ends with the user's turn.
  if (!following.empty()) {
    prompt += u"\n\n";
    prompt += settings.followingTextIntro;
    // Without an intro the tag follows the blank line directly, so no extra line break is added.
    if (!settings.followingTextIntro.empty()) prompt += u'\n';
    prompt += WrapInContextTag(settings.followingContextTag, following);
  }
  AddMessage(request, "user", prompt);
  return true;
}

bool BuildSummaryRequest(const BookData& book, std::uint32_t blockId, const PromptFlowSettings& settings,
                         const RewriteRequestOptions& options, ChatRequest& request) {
  // Takes the place of the summaries and neighbouring paragraphs of a rewrite: this range is the
  // only book text besides the lore.
  const std::u16string range = book.GetSummaryRangeText(blockId);
  const std::u16string lore = LoreText(book, blockId, settings, options);
  InitChatRequest(options.model, options.sendModel, options.stream, request);
  request.systemPrompt = platform::Utf16ToUtf8(SystemText(settings, options, lore, true));
  AddMessage(request, "user", settings.BuildFinalUserPrompt(options.promptTemplate, options.currentText, range));
  return true;
}

}  // namespace llm
