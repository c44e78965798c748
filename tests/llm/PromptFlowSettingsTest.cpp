// Prompt-flow settings: defaults, the JSON file, the edit text and their
// round trips, and the two prompt-building steps.
#include "llm/PromptFlowSettings.h"

#include <gtest/gtest.h>

#include <random>

#include "TempFolder.h"
#include "llm/SectionedText.h"
#include "platform/TextConvert.h"

namespace llm {
namespace {

using llm_test::TempFolder;

// Checks the settings that hold prompts, tag names and count limits, and the two functions that
// build prompts from them. The settings pass through two text forms, a JSON file and a sectioned
// edit text, and tests cover the layout of each, how bad input is handled, and the way back to an
// equal object. Defaults() supplies the filled-in object that most checks start from or compare
// with. The two forms differ on missing values: loading a file starts from the defaults, while
// applying an edit text leaves the current values in place.
PromptFlowSettings Defaults() {
  PromptFlowSettings settings;
  settings.SetDefaults();
  return settings;
}

TEST(PromptFlowSettingsTest, Defaults) {
  // A newly constructed object already has its placeholders but no prompts; SetDefaults fills
  // those in.
  const PromptFlowSettings empty;
  EXPECT_TRUE(empty.systemPrompt.empty());
  EXPECT_TRUE(empty.rewritePrompt.empty());
  EXPECT_EQ(empty.currentTextPlaceholder, u"{current_variation}");

  const PromptFlowSettings settings = Defaults();
  EXPECT_EQ(settings.systemPrompt.size(), 620u);
  EXPECT_NE(settings.systemPrompt.find(u"author's voice \u2014 don't flatten it into neutral \"clean prose.\""),
            std::u16string::npos);
  EXPECT_TRUE(settings.systemPrompt.ends_with(u"requested \u2014 no preamble, no commentary, no markdown formatting."));
  EXPECT_TRUE(settings.rewritePrompt.ends_with(u"Output only the rewritten text.\n\nText:\n{current_variation}"));
  EXPECT_EQ(settings.summaryPrompt, u"Summarize the following text:\n{text_summary_range}");
  EXPECT_EQ(settings.loreContextTag, u"loreContext");
  EXPECT_EQ(settings.followingContextTag, u"followingContext");
  EXPECT_EQ(settings.summaryRangePlaceholder, u"{text_summary_range}");
  EXPECT_EQ(settings.summaryCountLimit, 0);
  EXPECT_EQ(settings.loreCountLimit, 0);
  // The old sentence is recognized by its text, and its length of 66 guards against accidental
  // edits. Files and edit texts that still hold it depend on the match.
  EXPECT_EQ(kLegacyPreviousParagraphsBridge.size(), 66u);
}

TEST(PromptFlowSettingsTest, FileKeysAndOrder) {
  TempFolder folder;
  PromptFlowSettings settings = Defaults();
  settings.rewritePrompt = u"Grüße {current_variation}";
  settings.loreCountLimit = 4;
  const auto path = folder.Path() / "settings.json";
  ASSERT_TRUE(settings.SaveToFile(path));
  const std::string bytes = TempFolder::Read(path);
  // Listed alphabetically, which is the order expected in the file and not the order of the edit
  // text.
  const char* keys[] = {"followingContextTag", "followingTextIntro", "loreContextTag", "loreCountLimit",
                        "previousParagraphsBridgePrompt", "rewritePrompt", "summariesBridgePrompt",
                        "summarizerSystemPrompt", "summaryCountLimit", "summaryPrompt", "systemPrompt"};
  // Zero works as the starting point because the opening brace comes first, so even the first key
  // is found at a position above 0.
  size_t last = 0;
  for (const char* key : keys) {
    // The quote before and the quote and colon after the name make sure that a key is matched, not
    // the same word inside a prompt.
    const size_t at = bytes.find('"' + std::string(key) + "\":");
    ASSERT_NE(at, std::string::npos) << key;
    EXPECT_GT(at, last) << key;
    last = at;
  }
  EXPECT_EQ(bytes.find("Placeholder"), std::string::npos);  // placeholders are not stored
  // Non-ASCII letters are stored as UTF-8, not as escapes.
  EXPECT_NE(bytes.find("\"Grüße {current_variation}\""), std::string::npos);

  PromptFlowSettings loaded;
  EXPECT_TRUE(loaded.LoadFromFile(path));
  // Compares whole objects. The placeholders agree although the file lacks them, because loading
  // leaves them at their built-in values.
  EXPECT_EQ(loaded, settings);
}

TEST(PromptFlowSettingsTest, LoadingTakesWhatIsWellTyped) {
  TempFolder folder;
  struct Case {
    const char* name;
    std::string json;
    bool ok;
    void (*expect)(const PromptFlowSettings&);
  };
  // A root that is not an object fails the load, while a bad value inside an object costs only
  // that value. The old bridge sentence is swapped for the current default as it is read.
  const Case cases[] = {
      {"legacy bridge", R"({"previousParagraphsBridgePrompt":"Continue the writing, maintaining the established style and voice."})",
       true, [](const PromptFlowSettings& s) { EXPECT_EQ(s.previousParagraphsBridgePrompt, Defaults().previousParagraphsBridgePrompt); }},
      {"negative limit", R"({"summaryCountLimit":-3,"loreCountLimit":2})", true,
       [](const PromptFlowSettings& s) {
         EXPECT_EQ(s.summaryCountLimit, 0);
         EXPECT_EQ(s.loreCountLimit, 2);
       }},
      {"fractional limit keeps the default", R"({"summaryCountLimit":2.5})", true,
       [](const PromptFlowSettings& s) { EXPECT_EQ(s.summaryCountLimit, 0); }},
      {"huge limit held at the top", R"({"loreCountLimit":99999999999,"summaryCountLimit":18446744073709551615})", true,
       [](const PromptFlowSettings& s) {
         // 99999999999 is beyond the 32-bit maximum of 2147483647, and 18446744073709551615 is the
         // largest unsigned 64-bit number. Read as signed, the second would be -1 and end up as 0
         // like other negative limits, so it must be compared before any narrowing.
         EXPECT_EQ(s.loreCountLimit, INT32_MAX);
         EXPECT_EQ(s.summaryCountLimit, INT32_MAX);
       }},
      {"empty string replaces", R"({"rewritePrompt":""})", true,
       [](const PromptFlowSettings& s) { EXPECT_EQ(s.rewritePrompt, u""); }},
      {"wrong types keep defaults", R"({"systemPrompt":5,"loreContextTag":null,"followingContextTag":"fc"})", true,
       [](const PromptFlowSettings& s) {
         // The number and the null are passed over one by one, and the valid tag in the same
         // object is still taken.
         EXPECT_EQ(s.systemPrompt, Defaults().systemPrompt);
         EXPECT_EQ(s.loreContextTag, u"loreContext");
         EXPECT_EQ(s.followingContextTag, u"fc");
       }},
      {"placeholders cannot be set", R"({"currentTextPlaceholder":"{x}"})", true,
       [](const PromptFlowSettings& s) { EXPECT_EQ(s.currentTextPlaceholder, u"{current_variation}"); }},
      {"array root", R"([1,2])", false, [](const PromptFlowSettings& s) { EXPECT_EQ(s, Defaults()); }},
      {"not JSON", "{", false, [](const PromptFlowSettings& s) { EXPECT_EQ(s, Defaults()); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PromptFlowSettings settings;
    // Set before loading to show that old values do not survive. The rows that fail to load expect
    // complete defaults, so the reset has to happen even then.
    settings.systemPrompt = u"stale";
    EXPECT_EQ(settings.LoadFromFile(folder.Write("s.json", c.json)), c.ok);
    c.expect(settings);
  }
  PromptFlowSettings missing;
  EXPECT_FALSE(missing.LoadFromFile(folder.Path() / "absent.json"));
  // A missing file returns false but still leaves usable defaults behind.
  EXPECT_EQ(missing, Defaults());
}

TEST(PromptFlowSettingsTest, EditTextLayout) {
  const std::u16string text = Defaults().ToEditText();
  EXPECT_TRUE(text.starts_with(u"// Edit prompt-flow settings below. Lines starting with // are comments.\n"
                               u"// String sections are natural multiline text. Invalid numeric sections fall back to 0.\n"
                               u"\n// Main System prompt used for normal rewrite runs.\n[systemPrompt]\nYou are"));
  // A text section is followed by a blank line and a numeric one is not, so the comment for the
  // next limit comes directly after the 0.
  EXPECT_TRUE(text.ends_with(u"\n\n// XML tag name used to wrap the forward-context prose.\n[followingContextTag]\n"
                             u"followingContext\n\n// How many prior lore blocks to include. 0 means include all.\n"
                             u"[loreCountLimit]\n0\n// How many prior summaries to include. 0 means include all.\n"
                             u"[summaryCountLimit]\n0\n"));
  EXPECT_NE(text.find(u"// Instruction placed before the forward-context section (text that follows\n"
                      u"// the passage being revised). Keep the 'do not continue it' warning.\n[followingTextIntro]\n"),
            std::u16string::npos);
  // Parses the generated text again to get the section order. Comment lines must not show up as
  // sections, and the placeholders have none.
  const std::vector<std::u16string> names = GetSectionNames(ParseSectionedText(text));
  EXPECT_EQ(names, (std::vector<std::u16string>{u"systemPrompt", u"rewritePrompt", u"previousParagraphsBridgePrompt",
                                                u"summarizerSystemPrompt", u"summaryPrompt", u"summariesBridgePrompt",
                                                u"loreContextTag", u"followingTextIntro", u"followingContextTag",
                                                u"loreCountLimit", u"summaryCountLimit"}));
}

TEST(PromptFlowSettingsTest, EditTextLeavesMissingOrBadSectionsAlone) {
  PromptFlowSettings settings = Defaults();
  // A value other than 0 is needed here to tell a limit that was left alone from one that was
  // reset.
  settings.loreCountLimit = 3;
  EXPECT_TRUE(settings.FromEditText(
      u"[loreCountLimit]\nabc\n[summaryCountLimit]\n-4\n[rewritePrompt]\nNew {current_variation}\n"
      u"[previousParagraphsBridgePrompt]\nContinue the writing, maintaining the established style and voice.\n"
      u"[currentTextPlaceholder]\n{x}\n"));
  // "abc" is no number, so the 3 stays. The -4 below is a number and is raised to 0, so the two
  // kinds of bad input end differently.
  EXPECT_EQ(settings.loreCountLimit, 3);
  EXPECT_EQ(settings.summaryCountLimit, 0);
  EXPECT_EQ(settings.rewritePrompt, u"New {current_variation}");
  EXPECT_EQ(settings.summaryPrompt, Defaults().summaryPrompt);
  // The old bridge sentence is not taken over from the edit text either, just as with the file.
  EXPECT_EQ(settings.previousParagraphsBridgePrompt, Defaults().previousParagraphsBridgePrompt);
  // A section named after a placeholder is ignored; placeholders cannot be edited.
  EXPECT_EQ(settings.currentTextPlaceholder, u"{current_variation}");
}

// Every text the settings hold comes back from their edit text and from
// their file, whatever lines it has.
TEST(PromptFlowSettingsTest, RoundTripsOverRandomTexts) {
  // Chosen to look like the format itself: comment marks, brackets, a whole header, backslashes,
  // carriage returns and blank lines. Joined at random they produce lines that a parser would
  // misread without escaping.
  static const std::u16string pieces[] = {u"",  u" ", u"//", u"[", u"]", u"[k]", u"#", u"\\", u"\r",
                                          u"é", u"\t", u"x", u"{current_variation}", u"\n", u"\n\n"};
  // The fixed seed repeats the same sequence on every run, so a failing round can be reproduced.
  std::mt19937 random(7);
  // Both bounds are inclusive, hence the minus one for the last index. A count of 0 gives an empty
  // text, which must survive as well.
  std::uniform_int_distribution<size_t> count(0, 8), pick(0, std::size(pieces) - 1);
  // Starts at 0 because negative limits are raised to 0 on the way in and could not come back
  // equal.
  std::uniform_int_distribution<int32_t> limit(0, 1000);
  auto text = [&] {
    std::u16string out;
    // The count is drawn once, in the loop's first clause; only the pieces are drawn on each pass.
    for (size_t n = count(random); n > 0; --n) out += pieces[pick(random)];
    return out;
  };
  TempFolder folder;
  for (int round = 0; round < 300; ++round) {
    PromptFlowSettings settings;
    for (std::u16string* field :
         {&settings.systemPrompt, &settings.summarizerSystemPrompt, &settings.summariesBridgePrompt,
          &settings.previousParagraphsBridgePrompt, &settings.rewritePrompt, &settings.summaryPrompt,
          &settings.loreContextTag, &settings.followingContextTag, &settings.followingTextIntro}) {
      *field = text();
    }
    settings.summaryCountLimit = limit(random);
    settings.loreCountLimit = limit(random);

    // Starting from the defaults exposes a lost section: it would keep its default text and differ
    // from the random one.
    PromptFlowSettings edited = Defaults();
    edited.FromEditText(settings.ToEditText());
    ASSERT_EQ(edited, settings) << "round " << round << ":\n" << platform::Utf16ToUtf8(settings.ToEditText());

    ASSERT_TRUE(settings.SaveToFile(folder.Path() / "round.json"));
    PromptFlowSettings loaded;
    EXPECT_TRUE(loaded.LoadFromFile(folder.Path() / "round.json"));
    ASSERT_EQ(loaded, settings) << "round " << round;
  }
}

TEST(PromptFlowSettingsTest, ComposeSystemPrompt) {
  PromptFlowSettings settings = Defaults();
  settings.systemPrompt = u"MAIN";
  settings.summarizerSystemPrompt = u"SUM";
  // The arguments are the lore, whether this is a summary, and the override. The flag picks
  // between the two stored prompts.
  EXPECT_EQ(settings.ComposeSystemPrompt(u"", false, u""), u"MAIN");
  EXPECT_EQ(settings.ComposeSystemPrompt(u"", true, u""), u"SUM");
  // The override beats the summarizer prompt, and the lore still follows it after a blank line.
  EXPECT_EQ(settings.ComposeSystemPrompt(u"L", true, u"OVR"), u"OVR\n\n<loreContext>\nL\n</loreContext>");
  settings.systemPrompt.clear();
  // With no prompt in front, the tag starts the text and no separator is written.
  EXPECT_EQ(settings.ComposeSystemPrompt(u"L", false, u""), u"<loreContext>\nL\n</loreContext>");
}

TEST(PromptFlowSettingsTest, BuildFinalUserPrompt) {
  const PromptFlowSettings settings = Defaults();
  struct Case {
    const char* name;
    std::u16string tmpl, current, range, expected;
  };
  // Text without a placeholder goes under a "Text:" heading, but a range goes on a new line with
  // no heading and keeps the text from being appended. The line break is added only if the
  // template is not empty and does not already end with one. Inserted text is not searched again,
  // so a passage that contains the placeholder comes out once and unchanged.
  const Case cases[] = {
      {"placeholder replaced everywhere", u"A {current_variation} B {current_variation}", u"x", u"", u"A x B x"},
      {"no placeholder: appended", u"Fix this.", u"x", u"", u"Fix this.\n\nText:\nx"},
      {"no placeholder, no text", u"Fix this.", u"", u"", u"Fix this."},
      {"range placeholder", u"Summarize the following text:\n{text_summary_range}", u"", u"R",
       u"Summarize the following text:\nR"},
      {"range appended on a new line, text not appended", u"Summarize.", u"x", u"R", u"Summarize.\nR"},
      {"range after a line break", u"Summarize.\n", u"", u"R", u"Summarize.\nR"},
      {"range into an empty template", u"", u"", u"R", u"R"},
      {"range placeholder removed without a range", u"A{text_summary_range}B {current_variation}", u"x", u"", u"AB x"},
      {"replacement holding the placeholder is not replaced again", u"{current_variation}", u"{current_variation}!",
       u"", u"{current_variation}!"},
  };
  for (const Case& c : cases) EXPECT_EQ(settings.BuildFinalUserPrompt(c.tmpl, c.current, c.range), c.expected) << c.name;
}

}  // namespace
}  // namespace llm
