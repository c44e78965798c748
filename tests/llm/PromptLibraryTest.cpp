// The prompt library: built-ins, its JSON file, its edit text, and the round
// trip of the edit text over random libraries.
#include "llm/PromptLibrary.h"

#include <gtest/gtest.h>

#include <random>

#include "TempFolder.h"
#include "platform/TextConvert.h"

namespace llm {
namespace {

using llm_test::TempFolder;

// Checks a list of named prompts in its three sources: the built-in pair, a JSON file and a
// sectioned text for hand editing. Loading a file and parsing a text both write into a library
// passed in by the caller, so the tests put something in it first to see whether it is replaced or
// kept. Order and repeated names matter throughout, because entries are compared as a list and not
// looked up by name. BuiltIns() serves both as input and as the expected result where loading
// falls back to it.
PromptLibrary BuiltIns() {
  PromptLibrary library;
  MakeBuiltInPrompts(library);
  return library;
}

TEST(PromptLibraryTest, BuiltIns) {
  // The old entry must disappear: the built-ins replace the content and are not appended to it.
  PromptLibrary library = {{u"old", u"x"}};
  MakeBuiltInPrompts(library);
  ASSERT_EQ(library.size(), 2u);
  EXPECT_EQ(library[0].name, u"Rewrite more clearly");
  EXPECT_EQ(library[1].name, u"Fix grammar and punctuation");
  EXPECT_TRUE(library[1].prompt.starts_with(u"Correct the text below for:\n- grammar\n"));
  EXPECT_TRUE(library[0].prompt.ends_with(u"Output only the rewritten text.\n\nText:\n{current_variation}"));
}

TEST(PromptLibraryTest, Loading) {
  TempFolder folder;
  // Marks the library as untouched. An empty start could not tell a load that changed nothing from
  // one that cleared the list.
  const PromptLibrary sentinel = {{u"kept", u"k"}};
  struct Case {
    const char* name;
    std::string json;
    bool ok;
    PromptLibrary expected;
  };
  // Three outcomes need to be kept apart. An items array with no usable entry brings the
  // built-ins, an object without such an array gives an empty library and still succeeds, and a
  // root that is not an object fails and changes nothing. An entry needs a non-empty text as its
  // name, while a missing or mistyped prompt just becomes empty.
  const Case cases[] = {
      {"entries in order", R"({"items":[{"name":"B","prompt":"b"},{"prompt":"p","name":"A"}]})", true,
       {{u"B", u"b"}, {u"A", u"p"}}},
      {"same names stay apart", R"({"items":[{"name":"N","prompt":"1"},{"name":"N","prompt":"2"}]})", true,
       {{u"N", u"1"}, {u"N", u"2"}}},
      {"bad prompt kept empty", R"({"items":[{"name":"A"},{"name":"B","prompt":7}]})", true, {{u"A", u""}, {u"B", u""}}},
      {"elements without a usable name skipped",
       R"({"items":[3,"s",{"name":""},{"name":5,"prompt":"x"},{"name":"ok","prompt":"y"}]})", true, {{u"ok", u"y"}}},
      {"empty items: built-ins", R"({"items":[]})", true, BuiltIns()},
      {"no usable element: built-ins", R"({"items":[{"prompt":"x"}]})", true, BuiltIns()},
      {"object without items: empty", R"({"other":1})", true, {}},
      {"items not an array: empty", R"({"items":{}})", true, {}},
      {"array root: untouched", R"([{"name":"A"}])", false, sentinel},
      {"not JSON: untouched", "{\"items\":", false, sentinel},
  };
  for (const Case& c : cases) {
    PromptLibrary library = sentinel;
    EXPECT_EQ(LoadPromptLibrary(library, folder.Write("lib.json", c.json)), c.ok) << c.name;
    EXPECT_EQ(library, c.expected) << c.name;
  }
  PromptLibrary library = sentinel;
  EXPECT_FALSE(LoadPromptLibrary(library, folder.Path() / "absent.json"));
  // A missing file also leaves the caller's library as it was.
  EXPECT_EQ(library, sentinel);
}

TEST(PromptLibraryTest, SavingAndLoadingKeepsEveryEntry) {
  TempFolder folder;
  const auto path = folder.Path() / "prompt_library.json";
  // The first and last entries share a name, with a dash and an emoji in it, to show that saving
  // neither merges entries nor damages characters outside the basic plane.
  const PromptLibrary library = {{u"Grüße \u2014 \U0001F600", u"line\n// two\n[three]"}, {u"", u"nameless"}, {u"Grüße \u2014 \U0001F600", u""}};
  ASSERT_TRUE(SavePromptLibrary(library, path));
  // Lines of the file end in CR LF and there is no break after the last brace. Line breaks inside
  // a prompt are stored as the escape \n, so the file's own line endings do not affect them.
  EXPECT_EQ(TempFolder::Read(path),
            "{\r\n  \"items\": [\r\n    {\r\n      \"name\": \"Grüße — 😀\",\r\n      \"prompt\": \"line\\n// two\\n[three]\"\r\n"
            "    },\r\n    {\r\n      \"name\": \"\",\r\n      \"prompt\": \"nameless\"\r\n    },\r\n    {\r\n"
            "      \"name\": \"Grüße — 😀\",\r\n      \"prompt\": \"\"\r\n    }\r\n  ]\r\n}");
  PromptLibrary loaded;
  ASSERT_TRUE(LoadPromptLibrary(loaded, path));
  EXPECT_EQ(loaded, (PromptLibrary{library[0], library[2]}));  // a nameless entry is not read back

  ASSERT_TRUE(SavePromptLibrary({}, path));
  EXPECT_EQ(TempFolder::Read(path), "{\r\n  \"items\": []\r\n}");
  ASSERT_TRUE(LoadPromptLibrary(loaded, path));
  // An empty library does not survive a save and load: its empty items array is read as a request
  // for the built-ins.
  EXPECT_EQ(loaded, BuiltIns());
}

TEST(PromptLibraryTest, EditText) {
  const std::u16string text = PromptLibraryToSectionText(BuiltIns());
  EXPECT_TRUE(text.starts_with(u"// Prompt library. Each [section name] becomes the combo label.\n"
                               u"// The section body is the full prompt text.\n\n[Rewrite more clearly]\n"
                               u"Rewrite the text below for clarity.\n\nPreserve:\n"));
  // A blank line separates two sections, but the last one ends with a single line break.
  EXPECT_TRUE(text.ends_with(u"{current_variation}\n\n[Fix grammar and punctuation]\nCorrect the text below for:\n- grammar"
                             u"\n- punctuation\n- spelling\n- awkward wording\n\nPreserve:\n- original meaning\n- voice\n"
                             u"- tone\n- paragraph structure\n\nDo not wrap output in code blocks or backticks.\n"
                             u"Output only the corrected text.\n\nText:\n{current_variation}\n"));
  PromptLibrary edited;
  EXPECT_TRUE(PromptLibraryFromSectionText(edited, text));
  EXPECT_EQ(edited, BuiltIns());

  // Hand-written text: lines before the first header and comments go; an
  // empty body is an empty prompt; same-named sections stay two entries.
  EXPECT_TRUE(PromptLibraryFromSectionText(edited, u"intro\n[A]\n// note\nfirst\n[Empty]\n\n[A]\nsecond\n"));
  // The break that ends each body is not part of the prompt, so "second\n" is read as "second".
  EXPECT_EQ(edited, (PromptLibrary{{u"A", u"first"}, {u"Empty", u""}, {u"A", u"second"}}));
  EXPECT_TRUE(PromptLibraryFromSectionText(edited, u"// nothing but comments"));
  // A text without sections succeeds and empties the library, which held three entries before.
  // Unlike the JSON file, it does not bring back the built-ins.
  EXPECT_TRUE(edited.empty());
}

// A prompt library edited and saved without change is the same library,
// whatever its prompts hold.
TEST(PromptLibraryTest, EditTextRoundTripsOverRandomLibraries) {
  // Some names look like comments or headers themselves. With six to pick from, repeated names
  // turn up often and must stay separate entries.
  static const std::u16string names[] = {u"Rewrite", u"Tighten", u"//odd", u"[x]", u"# one", u"Zoë \U0001F600"};
  // Holds lines that could pass for a comment, a header or an escape, including a header that
  // equals a real name, plus lone carriage returns and a byte order mark.
  static const std::u16string lines[] = {u"",        u"  ",        u"// keep me", u"   //indented", u"[Rewrite]",
                                         u"  [ x ] ", u"# Heading", u"#",          u"\\",             u"\\// escaped?",
                                         u"text {current_variation}", u"\r",     u"a\rb",           u"\uFEFF[bom]"};
  std::mt19937 random(42);
  std::uniform_int_distribution<size_t> entries(0, 6), lineCount(0, 7), pickName(0, std::size(names) - 1),
      pickLine(0, std::size(lines) - 1);
  for (int round = 0; round < 2000; ++round) {
    PromptLibrary library;
    for (size_t n = entries(random); n > 0; --n) {
      PromptLibraryEntry entry{names[pickName(random)], {}};
      const size_t count = lineCount(random);
      for (size_t i = 0; i < count; ++i) {
        // Breaks go between lines only, so two empty lines give the prompt "\n". Prompts that
        // begin or end with blank lines are covered this way.
        if (i > 0) entry.prompt += u'\n';
        entry.prompt += lines[pickLine(random)];
      }
      library.push_back(std::move(entry));
    }
    // The stale entry has to go even in rounds where the random library is empty.
    PromptLibrary edited = {{u"stale", u"x"}};
    const std::u16string text = PromptLibraryToSectionText(library);
    ASSERT_TRUE(PromptLibraryFromSectionText(edited, text));
    ASSERT_EQ(edited, library) << "round " << round << ":\n" << platform::Utf16ToUtf8(text);
  }
}

}  // namespace
}  // namespace llm
