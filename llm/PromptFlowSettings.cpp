// Defaults, the JSON file, the edit text and the prompt-building steps of the
// prompt-flow settings.
#include "llm/PromptFlowSettings.h"

#include <algorithm>
#include <limits>

#include "llm/MessageAssembly.h"
#include "llm/SectionedText.h"
#include "platform/TextConvert.h"
#include "text/JoinText.h"

namespace llm {
namespace {

// Moves the prompt settings between three forms, the struct's fields, a JSON document and
// sectioned edit text, and builds system and user prompts from them. Two tables pair each stored
// key with a pointer to its field; both readers and the JSON writer loop over these tables, while
// ToEditText names its sections by hand in an order of its own. Reading JSON starts from the
// defaults, whereas reading edit text starts from the values already in the fields. The prompt
// builders only read the fields and return new strings.
constexpr std::u16string_view kDefaultSystemPrompt =
    u"You are an experienced writer and editor.\n\n"
    u"Goals: improve clarity, flow, rhythm, and sentence-level craft. Preserve meaning, character voice, intent, "
    u"and all important details.\n\n"
    u"Rules:\n"
    u"- Active voice. Show, don't tell.\n"
    u"- Cut cliches, dead metaphors, filler adverbs, and generic phrasing.\n"
    u"- Keep the author's voice \u2014 don't flatten it into neutral \"clean prose.\"\n"
    u"- Maintain original tense unless explicitly told otherwise.\n"
    u"- US English spelling and punctuation.\n"
    u"- Match the source length roughly. Don't balloon or over-compress.\n\n"
    u"Return ONLY the text that is requested \u2014 no preamble, no commentary, no markdown formatting.";

constexpr std::u16string_view kDefaultSummarizerSystemPrompt =
    u"You are a precise text summarizer. Produce concise, factual summaries that preserve important plot "
    u"developments, character actions, motivations, constraints, and continuity details. Do not add invention, "
    u"interpretation, or stylistic flourish.";

constexpr std::u16string_view kDefaultPreviousParagraphsBridge =
    u"Give me the writing immediately before the passage being revised, for style and continuity reference.";

// The text fields by key, in the order they are read.
using TextField = std::u16string PromptFlowSettings::*;
// The key serves both as the JSON member name and as the section name in the edit text. A new text
// field is neither loaded nor saved until it has a row in the table, and it needs its own section
// call in ToEditText as well.
struct TextKey {
  const char* key;
  TextField field;
};
// ToEditText repeats these keys as literals, and the spellings must agree: FromEditText looks
// sections up by the keys here, so an edit under a different name would be ignored. The two
// placeholder fields have no row, which is what keeps them out of the file and the edit.
constexpr TextKey kTextKeys[] = {
    {"systemPrompt", &PromptFlowSettings::systemPrompt},
    {"summarizerSystemPrompt", &PromptFlowSettings::summarizerSystemPrompt},
    {"summariesBridgePrompt", &PromptFlowSettings::summariesBridgePrompt},
    {"previousParagraphsBridgePrompt", &PromptFlowSettings::previousParagraphsBridgePrompt},
    {"rewritePrompt", &PromptFlowSettings::rewritePrompt},
    {"summaryPrompt", &PromptFlowSettings::summaryPrompt},
    {"loreContextTag", &PromptFlowSettings::loreContextTag},
    {"followingContextTag", &PromptFlowSettings::followingContextTag},
    {"followingTextIntro", &PromptFlowSettings::followingTextIntro},
};

using LimitField = std::int32_t PromptFlowSettings::*;
struct LimitKey {
  const char* key;
  LimitField field;
};
// Kept apart from the text table because a member pointer carries its field's type. Both readers
// hold these fields at 0 or above.
constexpr LimitKey kLimitKeys[] = {
    {"summaryCountLimit", &PromptFlowSettings::summaryCountLimit},
    {"loreCountLimit", &PromptFlowSettings::loreCountLimit},
};

// Widens byte by byte, one char to one UTF-16 unit, so it is right for ASCII only. The table keys
// and section names passed to it must stay ASCII.
std::u16string Wide(const char* ascii) { return std::u16string(ascii, ascii + std::char_traits<char>::length(ascii)); }

// Compares the whole text exactly: a bridge that differs from the old default by a single
// character counts as the user's own and is kept. Both readers call this straight after filling
// the field.
void ReplaceLegacyBridge(PromptFlowSettings& settings) {
  if (settings.previousParagraphsBridgePrompt == kLegacyPreviousParagraphsBridge)
    settings.previousParagraphsBridgePrompt = kDefaultPreviousParagraphsBridge;
}

// A whole number (3 or 3.0) as a limit: negative values become 0 and values
// beyond the 32-bit range are held at its top.
std::int32_t LimitFromWholeNumber(std::int64_t number) {
  // Clamping happens in 64 bits, before the cast, so narrowing cannot wrap: -5 gives 0 and
  // 3000000000 gives 2147483647.
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(number, 0, std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

// Assigns every field, the two placeholders included, so an object that already held other
// settings is fully reset. ReadJson depends on this for members the file lacks.
void PromptFlowSettings::SetDefaults() {
  systemPrompt = kDefaultSystemPrompt;
  summarizerSystemPrompt = kDefaultSummarizerSystemPrompt;
  summariesBridgePrompt = u"Give me the writing so far in condensed summary form for continuity reference.";
  previousParagraphsBridgePrompt = kDefaultPreviousParagraphsBridge;
  // The marker at the end has to match currentTextPlaceholder below. If they differed,
  // BuildFinalUserPrompt would not find it, would leave the marker in the prompt and would append
  // the text under a second "Text:" line.
  rewritePrompt =
      u"Rewrite the text below for clarity.\n\nPreserve:\n- original meaning\n- tone\n- important details\n\n"
      u"Output only the rewritten text.\n\nText:\n{current_variation}";
  summaryPrompt = u"Summarize the following text:\n{text_summary_range}";
  currentTextPlaceholder = u"{current_variation}";
  summaryRangePlaceholder = u"{text_summary_range}";
  loreContextTag = u"loreContext";
  followingContextTag = u"followingContext";
  followingTextIntro =
      u"The text inside the tag below comes AFTER the passage in the manuscript. It is context only: do not "
      u"rewrite, repeat, or continue it. Make sure your output still flows naturally into it.";
  summaryCountLimit = 0;
  loreCountLimit = 0;
}

std::u16string PromptFlowSettings::ReadStringKey(const platform::JsonNodeRef& document, std::string_view key,
                                                 const std::u16string& current) {
  const platform::JsonValue* member = platform::FindJsonMember(document, key);
  // An empty string still passes this test and replaces `current`, so a user can blank a prompt on
  // purpose; only a missing member or another type falls back.
  if (!member || !member->is_string()) return current;
  return platform::Utf8ToUtf16(member->get_ref<const std::string&>());
}

bool PromptFlowSettings::LoadFromFile(const std::filesystem::path& path) {
  const platform::JsonNodeRef document = platform::LoadJsonDocument(path);
  if (document.IsEmpty()) {
    // Needed here because this path returns before ReadJson, which otherwise sets the defaults.
    SetDefaults();
    return false;
  }
  return ReadJson(*document.node);
}

bool PromptFlowSettings::ReadJson(const platform::JsonValue& root) {
  // Runs before the object check so that a false return also leaves the defaults in place, and
  // before the loops so that an absent or mistyped member yields its default, not a value from an
  // earlier load.
  SetDefaults();
  if (!root.is_object()) return false;
  // Wraps the caller's root so that the lookups below can use the same helpers as a loaded file.
  // The root is only pointed to and must stay alive for the whole call.
  const platform::JsonNodeRef document{nullptr, &root};
  for (const TextKey& key : kTextKeys) {
    // The field is its own fallback: it holds the default at this point and gets it back when the
    // member is unusable.
    this->*key.field = ReadStringKey(document, key.key, this->*key.field);
    if (key.field == &PromptFlowSettings::previousParagraphsBridgePrompt) ReplaceLegacyBridge(*this);
  }
  for (const LimitKey& key : kLimitKeys) {
    const platform::JsonValue* member = platform::FindJsonMember(document, key.key);
    if (!member) continue;
    // A member that is not a whole number leaves the limit at the 0 set by SetDefaults.
    if (const auto number = platform::JsonWholeNumber(*member)) this->*key.field = LimitFromWholeNumber(*number);
  }
  return true;
}

platform::JsonDocument PromptFlowSettings::ToJsonDocument() const {
  const platform::JsonDocument document = platform::NewJsonObjectDocument();
  // A reference into the document, so the assignments below fill the very object that is returned.
  platform::JsonValue& root = *document.Root();
  for (const TextKey& key : kTextKeys) root[key.key] = platform::Utf16ToUtf8(this->*key.field);
  for (const LimitKey& key : kLimitKeys) root[key.key] = this->*key.field;
  return document;
}

bool PromptFlowSettings::SaveToFile(const std::filesystem::path& path) const {
  return ToJsonDocument().SaveToFile(path);
}

std::u16string PromptFlowSettings::ToEditText() const {
  std::vector<SectionedTextItem> items;
  // Adds one comment, one section and a blank line, in that order, so each explanation stands
  // directly above the section it describes.
  auto section = [&](std::u16string_view comment, const char* key, const std::u16string& value) {
    AddCommentItem(items, std::u16string(comment));
    SetSection(items, Wide(key), value);
    AddBlankItem(items);
  };
  AddCommentItem(items, u"Edit prompt-flow settings below. Lines starting with // are comments.");
  AddCommentItem(items, u"String sections are natural multiline text. Invalid numeric sections fall back to 0.");
  AddBlankItem(items);
  section(u"Main System prompt used for normal rewrite runs.", "systemPrompt", systemPrompt);
  section(u"Default Main prompt. Use {current_variation} where the edited text should be inserted.", "rewritePrompt",
          rewritePrompt);
  section(u"User bridge introducing recent previous paragraphs.", "previousParagraphsBridgePrompt",
          previousParagraphsBridgePrompt);
  section(u"Summary System prompt (used when the selected block is a Summary block).", "summarizerSystemPrompt",
          summarizerSystemPrompt);
  section(u"Default Summary prompt. Use {text_summary_range} where the source range should be inserted.",
          "summaryPrompt", summaryPrompt);
  section(u"User bridge introducing the story-so-far summaries.", "summariesBridgePrompt", summariesBridgePrompt);
  section(u"XML tag name used to wrap lore context in the system prompt.", "loreContextTag", loreContextTag);
  // First half of a two-line comment; the section call below supplies the second half, so the two
  // calls must stay together and in this order.
  AddCommentItem(items, u"Instruction placed before the forward-context section (text that follows");
  section(u"the passage being revised). Keep the 'do not continue it' warning.", "followingTextIntro",
          followingTextIntro);
  section(u"XML tag name used to wrap the forward-context prose.", "followingContextTag", followingContextTag);
  AddCommentItem(items, u"How many prior lore blocks to include. 0 means include all.");
  SetSectionInt(items, u"loreCountLimit", loreCountLimit);
  AddCommentItem(items, u"How many prior summaries to include. 0 means include all.");
  SetSectionInt(items, u"summaryCountLimit", summaryCountLimit);
  AddBlankItem(items);
  return WriteSectionedText(items);
}

bool PromptFlowSettings::FromEditText(std::u16string_view text) {
  // There is no SetDefaults here, unlike in ReadJson: a section the user deleted keeps the value
  // it had before the edit.
  const std::vector<SectionedTextItem> items = ParseSectionedText(text);
  for (const TextKey& key : kTextKeys) {
    this->*key.field = GetSectionText(items, Wide(key.key), this->*key.field);
    if (key.field == &PromptFlowSettings::previousParagraphsBridgePrompt) ReplaceLegacyBridge(*this);
  }
  for (const LimitKey& key : kLimitKeys) {
    // The current value is the fallback for a section that gives no number. Taking the maximum
    // with 0 turns a typed -4 into 0, which keeps the limits from going negative.
    this->*key.field = std::max(0, GetSectionInt(items, Wide(key.key), this->*key.field));
  }
  return true;
}

std::u16string PromptFlowSettings::ComposeSystemPrompt(std::u16string_view lore, bool useSummarizer,
                                                       std::u16string_view override) const {
  // A non-empty override wins even when useSummarizer is set. The chosen text is copied into a new
  // string, so appending the lore does not alter the stored prompt.
  std::u16string system(!override.empty() ? override : useSummarizer ? summarizerSystemPrompt : systemPrompt);
  if (!lore.empty()) {
    if (!system.empty()) system += u"\n\n";
    system += WrapInContextTag(loreContextTag, lore);
  }
  return system;
}

// Handles the current text first and the range text second. With current text "abc" and no range,
// "Fix: {current_variation}" becomes "Fix: abc", while a bare "Fix" gets a blank line, "Text:" and
// "abc" on the next line. With range "xyz" and no current text, a bare "Sum" becomes "Sum"
// followed by "xyz" on a new line.
std::u16string PromptFlowSettings::BuildFinalUserPrompt(std::u16string_view promptTemplate,
                                                        std::u16string_view currentText,
                                                        std::u16string_view summaryRangeText) const {
  auto occurs = [](std::u16string_view text, std::u16string_view placeholder) {
    // Searching for an empty string succeeds at position 0, so an empty placeholder has to be
    // ruled out first; it then counts as absent and the text is appended.
    return !placeholder.empty() && text.find(placeholder) != std::u16string_view::npos;
  };
  std::u16string prompt(promptTemplate);
  if (occurs(prompt, currentTextPlaceholder)) {
    prompt = text::ReplaceAllOccurrences(prompt, currentTextPlaceholder, currentText);
  } else if (summaryRangeText.empty() && !currentText.empty()) {
    // Reached only without a range text. A summary template that lacks the current-text
    // placeholder therefore gets the range alone, and the current text is left out of the prompt.
    prompt += u"\n\nText:\n";
    prompt += currentText;
  }
  if (!summaryRangeText.empty()) {
    if (occurs(prompt, summaryRangePlaceholder)) {
      prompt = text::ReplaceAllOccurrences(prompt, summaryRangePlaceholder, summaryRangeText);
    } else {
      // Starts a new line only where one is missing, so a template that already ends in a line
      // feed gets no extra blank line.
      if (!prompt.empty() && prompt.back() != u'\n') prompt += u'\n';
      prompt += summaryRangeText;
    }
  } else {
    // Deletes the marker so that the model does not see it as literal text when there is no range
    // to insert.
    prompt = text::ReplaceAllOccurrences(prompt, summaryRangePlaceholder, u"");
  }
  return prompt;
}

}  // namespace llm
