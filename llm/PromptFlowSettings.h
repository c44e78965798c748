// The texts and limits from which rewrite and summary requests are built:
// system prompts, prompt templates, the bridge turns before earlier material,
// context tag names and how many summary and lore blocks go in. Stored as a
// JSON file and edited as sectioned text. A plain value; not thread-safe.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/JsonFile.h"

namespace llm {

// An older default of the previous-paragraphs bridge; reading it (from a file
// or an edit) gives the current default instead.
inline constexpr std::u16string_view kLegacyPreviousParagraphsBridge =
    u"Continue the writing, maintaining the established style and voice.";

struct PromptFlowSettings {
  std::u16string systemPrompt;
  std::u16string summarizerSystemPrompt;
  std::u16string summariesBridgePrompt;
  std::u16string previousParagraphsBridgePrompt;
  std::u16string rewritePrompt;
  std::u16string summaryPrompt;
  // Fixed: never stored, never read from a file or an edit.
  std::u16string currentTextPlaceholder = u"{current_variation}";
  std::u16string summaryRangePlaceholder = u"{text_summary_range}";
  std::u16string loreContextTag;
  std::u16string followingContextTag;
  std::u16string followingTextIntro;
  std::int32_t summaryCountLimit = 0;  // prior summary blocks to include; 0 all; never negative
  std::int32_t loreCountLimit = 0;     // prior lore blocks to include; 0 all; never negative

  // Leaves the nine stored texts empty and both limits 0; owners call
  // SetDefaults right after.
  PromptFlowSettings() = default;

  void SetDefaults();

  // Sets the defaults, then reads every member of the file's JSON object
  // that has the right type (a text member that is an empty string counts; a
  // limit is a whole number, 3 or 3.0, and a negative one reads as 0).
  // False, with the defaults in place, when the file is missing, unreadable,
  // not JSON or not an object.
  bool LoadFromFile(const std::filesystem::path& path);
  // Writes the nine texts (UTF-8) and the two limits, replacing the file
  // atomically. False when it cannot be written.
  bool SaveToFile(const std::filesystem::path& path) const;
  // LoadFromFile on a file's parsed JSON.
  bool ReadJson(const platform::JsonValue& root);
  // The file SaveToFile writes.
  platform::JsonDocument ToJsonDocument() const;

  // The settings as sectioned text with a comment before each section.
  std::u16string ToEditText() const;
  // Takes every section of the edited text that it knows; a missing section,
  // or an unreadable number, leaves its field as it is. Always true.
  bool FromEditText(std::u16string_view text);

  // The text of the root object's member `key` when it is a string,
  // otherwise `current`.
  static std::u16string ReadStringKey(const platform::JsonNodeRef& document, std::string_view key,
                                      const std::u16string& current);

  // The system text: `override` when not empty, else the summarizer or the
  // main system prompt; then, when `lore` is not empty, a blank line (if
  // there is text before it) and the lore wrapped in the lore tag.
  std::u16string ComposeSystemPrompt(std::u16string_view lore, bool useSummarizer, std::u16string_view override) const;
  // The final user prompt: the template with every current-text placeholder
  // replaced by `currentText` (or, without one and without a range text,
  // "\n\nText:\n" and the current text appended); a range text replaces the
  // summary-range placeholder (or follows on a new line); without a range
  // text that placeholder is removed.
  std::u16string BuildFinalUserPrompt(std::u16string_view promptTemplate, std::u16string_view currentText,
                                      std::u16string_view summaryRangeText) const;

  friend bool operator==(const PromptFlowSettings&, const PromptFlowSettings&) = default;
};

}  // namespace llm
