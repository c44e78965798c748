// The user's files kept beside themselves before the program writes over
// them: the names, the copy, what is said and when, and the rule for the
// JSON files the program reads and writes back.
#include "platform/KeptFiles.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "platform/JsonFile.h"
#include "platform/Log.h"
#include "tests/support/TempFolder.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using testing_support::TempFolder;

// Collects what is logged while it lives.
class LoggedNotices {
 public:
  LoggedNotices() : previous_(SetLogSink([this](std::string_view line) { lines.emplace_back(line); })) {
    TakeKeptFileNotices();
  }
  ~LoggedNotices() { SetLogSink(previous_); }
  LoggedNotices(const LoggedNotices&) = delete;
  LoggedNotices& operator=(const LoggedNotices&) = delete;
  std::vector<std::string> lines;

 private:
  LogSink previous_;
};

std::vector<std::string> Names(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// What the rule for JSON files does with "list.json" holding `bytes`,
// looked at twice (a second look keeps nothing more): the folder's files
// after, the lines logged and the status line said.
struct Looked {
  std::vector<std::string> files;
  std::vector<std::string> logged;
  std::u16string said;
};
Looked LookTwice(const TempFolder& folder, const std::string& bytes, const JsonWriteBack& writeBack) {
  LoggedNotices log;
  const fs::path file = folder.Write("list.json", bytes);
  EXPECT_TRUE(KeepJsonFileBeforeWriting(file, "the list", writeBack));
  EXPECT_TRUE(KeepJsonFileBeforeWriting(file, "the list", writeBack));
  return {Names(folder.Path()), log.lines, TakeKeptFileNotices()};
}

TEST(KeptFilesTest, ACopyUnderTheFirstFreeNameSaidOnce) {
  TempFolder folder;
  LoggedNotices log;
  const fs::path file = folder.Write("prompt_library.json", "{\"items\": [");
  ::chmod(file.c_str(), 0600);
  // A name taken by other bytes is passed over.
  folder.Write("prompt_library.unreadable.json", "someone else's");
  std::string error;
  ASSERT_TRUE(KeepFileBeside(file, KeepReason::kUnreadable, "the prompt library", "no closing bracket", &error));
  const fs::path kept = folder / "prompt_library.unreadable-2.json";
  EXPECT_EQ(TempFolder::Read(kept), "{\"items\": [");
  EXPECT_EQ(TempFolder::Read(file), "{\"items\": [");  // the file itself is for its writer to replace
  struct stat info {};
  ASSERT_EQ(::stat(kept.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_NE(log.lines[0].find("the prompt library \"" + file.string() + "\" could not be read (no closing bracket)"),
            std::string::npos)
      << log.lines[0];
  EXPECT_NE(log.lines[0].find(kept.string()), std::string::npos) << log.lines[0];
  EXPECT_EQ(TakeKeptFileNotices(),
            u"The prompt library could not be read; it is kept as \"prompt_library.unreadable-2.json\".");

  // The same bytes again (read at start, then written at exit): kept already.
  ASSERT_TRUE(KeepFileBeside(file, KeepReason::kUnreadable, "the prompt library", "no closing bracket"));
  EXPECT_EQ(log.lines.size(), 1u);
  EXPECT_EQ(TakeKeptFileNotices(), u"");
  EXPECT_EQ(Names(folder.Path()), (std::vector<std::string>{"prompt_library.json", "prompt_library.unreadable-2.json",
                                                            "prompt_library.unreadable.json"}));

  // Other bytes at the file are another keeping; a fuller file is "earlier".
  folder.Write("prompt_library.json", "{\"items\": [], \"more\": 1}");
  ASSERT_TRUE(KeepFileBeside(file, KeepReason::kHoldsMore, "the prompt library", "\"/more\" is not written back"));
  EXPECT_EQ(TempFolder::Read(folder / "prompt_library.earlier.json"), "{\"items\": [], \"more\": 1}");
  EXPECT_EQ(TakeKeptFileNotices(), u"The prompt library holds more than the program writes back; it is kept as "
                                   u"\"prompt_library.earlier.json\".");

  // Several at once (as at start) are named in one short line.
  folder.Write("prompt_library.json", "[1]");
  ASSERT_TRUE(KeepFileBeside(file, KeepReason::kUnreadable, "the prompt library", "an array"));
  ASSERT_TRUE(KeepFileBeside(folder.Write("recipes.json", "{}"), KeepReason::kHoldsMore, "the recipes", "more"));
  EXPECT_EQ(TakeKeptFileNotices(),
            u"Files kept as they were: \"prompt_library.unreadable-3.json\", \"recipes.earlier.json\".");
}

TEST(KeptFilesTest, ALinkIsFollowedAndAMissingFileNeedsNoKeeping) {
  TempFolder folder;
  LoggedNotices log;
  fs::create_directories(folder / "synced");
  const fs::path target = folder.Write("synced/Quillfern.ini", "[View\nTheme=2\n");
  fs::create_symlink(target, folder / "Quillfern.ini");
  ASSERT_TRUE(KeepFileBeside(folder / "Quillfern.ini", KeepReason::kUnreadable, "the settings file", "1 line"));
  EXPECT_EQ(TempFolder::Read(folder / "synced" / "Quillfern.unreadable.ini"), "[View\nTheme=2\n");
  EXPECT_FALSE(fs::exists(folder / "Quillfern.unreadable.ini"));

  ASSERT_TRUE(KeepFileBeside(folder / "absent.json", KeepReason::kUnreadable, "the prompt library", "-"));
  EXPECT_EQ(Names(folder.Path()), (std::vector<std::string>{"Quillfern.ini", "synced"}));
}

// A folder where the file should be cannot be copied: the caller must not
// write, and the user hears of it once however often it is tried.
TEST(KeptFilesTest, WhatCannotBeKeptIsRefusedAndSaidOnce) {
  TempFolder folder;
  LoggedNotices log;
  fs::create_directories(folder / "prompt_library.json");
  std::string error;
  for (int attempt = 0; attempt < 2; ++attempt) {
    EXPECT_FALSE(KeepFileBeside(folder / "prompt_library.json", KeepReason::kUnreadable, "the prompt library",
                                "it is a folder", &error));
  }
  EXPECT_NE(error.find("cannot be kept beside itself"), std::string::npos) << error;
  EXPECT_EQ(log.lines.size(), 1u);
  EXPECT_EQ(TakeKeptFileNotices(), u"The prompt library could not be read and cannot be kept beside itself, so it is "
                                   u"not written over.");
  EXPECT_EQ(Names(folder.Path()), std::vector<std::string>{"prompt_library.json"});
}

TEST(KeptFilesTest, WhatAWriteBackLeavesOut) {
  struct Case {
    const char* file;
    const char* written;
    std::optional<std::string> leftOut;
  };
  const Case cases[] = {
      {R"({"a": 1, "b": "x"})", R"({"a": 1, "b": "x", "c": true})", std::nullopt},  // defaults filled in
      {R"({"limit": 3.0, "b": 1, "a": 2})", R"({"a": 2, "b": 1, "limit": 3})", std::nullopt},  // spelled otherwise
      {R"({"limit": 3})", R"({"limit": 3.0})", std::nullopt},
      {R"({"text": null})", R"({"text": "default"})", std::nullopt},                     // a null holds nothing
      // Members written back around the file's own.
      {R"({"b": 1, "d": {"y": 2}})", R"({"a": 0, "b": 1, "c": 0, "d": {"x": 0, "y": 2, "z": 0}, "e": 0})",
       std::nullopt},
      {R"({"b": 1, "c": 2, "e": 3})", R"({"a": 0, "b": 1, "d": 2, "e": 3})", "/c"},
      {R"({"b": 1, "z": 2})", R"({"a": 0, "b": 1})", "/z"},
      // Values a reader mends are written back otherwise.
      {R"({"limit": -3, "text": "old"})", R"({"limit": 0, "text": "old"})", "/limit"},
      {R"({"limit": 2.5})", R"({"limit": 0})", "/limit"},
      {R"({"limit": -1})", R"({"limit": 18446744073709551615})", "/limit"},
      {R"({"mode": "Later", "on": true})", R"({"mode": "AddNewVariation", "on": true})", "/mode"},
      {R"({"on": true})", R"({"on": false})", "/on"},
      {R"({"items": [{"prompt": "mine"}]})", R"({"items": [{"name": "built-in", "prompt": "theirs"}]})",
       "/items/0/prompt"},
      {R"({"items": []})", R"({"items": [{"name": "built-in"}]})", std::nullopt},
      {R"({"a": 1, "later": {"x": 1}})", R"({"a": 1})", "/later"},
      {R"({"limit": "3"})", R"({"limit": 0})", "/limit"},
      {R"({"recipes": [{"id": "a"}, {"id": "b"}]})", R"({"recipes": [{"id": "a"}]})", "/recipes/1"},
      {R"({"recipes": [{"id": "a", "steps": [{"type": "Collapse", "x~/y": 1}]}]})",
       R"({"recipes": [{"id": "a", "steps": [{"type": "Collapse"}]}]})", "/recipes/0/steps/0/x~0~1y"},
      {R"([1])", R"({"items": []})", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FindJsonLeftOut(JsonValue::parse(c.file), JsonValue::parse(c.written)), c.leftOut) << c.file;
  }
}

TEST(KeptFilesTest, TheRuleForJsonFilesTheProgramWritesBack) {
  // The program of this test reads "items" as a list of strings and writes
  // back exactly that.
  const JsonWriteBack writeBack = [](const JsonValue& file) -> std::optional<JsonValue> {
    if (!file.is_object()) return std::nullopt;
    JsonValue written = {{"items", JsonValue::array()}};
    if (const auto items = file.find("items"); items != file.end() && items->is_array()) {
      for (const JsonValue& item : *items) {
        if (item.is_string()) written["items"].push_back(item);
      }
    }
    return written;
  };
  struct Case {
    const char* name;
    const char* bytes;
    const char* kept;  // the name the file is kept under, or nothing
  };
  const Case cases[] = {
      {"as written", "{\"items\": [\"a\", \"b\"]}", nullptr},
      {"less than written", "{}", nullptr},
      {"with a byte-order mark", "\xEF\xBB\xBF{\"items\": []}", nullptr},
      {"one bracket missing", "{\"items\": [\"a\"", "list.unreadable.json"},
      {"not what is read there", "[\"a\"]", "list.unreadable.json"},
      {"not UTF-8", "{\"items\": [\"caf\xE9\"]}", "list.unreadable.json"},
      {"an item that is dropped", "{\"items\": [\"a\", 2]}", "list.earlier.json"},
      {"a member of a later version", "{\"items\": [], \"sorted\": true}", "list.earlier.json"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    const Looked looked = LookTwice(folder, c.bytes, writeBack);
    if (c.kept) {
      EXPECT_EQ(TempFolder::Read(folder / c.kept), c.bytes);
      std::vector<std::string> both{c.kept, "list.json"};
      std::sort(both.begin(), both.end());
      EXPECT_EQ(looked.files, both);
      EXPECT_EQ(looked.logged.size(), 1u);
    } else {
      EXPECT_EQ(looked.files, std::vector<std::string>{"list.json"});
      EXPECT_TRUE(looked.logged.empty());
    }
    EXPECT_EQ(looked.said.empty(), c.kept == nullptr);
    EXPECT_TRUE(KeepJsonFileBeforeWriting(folder / "missing.json", "the list", writeBack));
    EXPECT_TRUE(KeepJsonFileBeforeWriting({}, "the list", writeBack));
  }
}

// The parsed value keeps only the last member of a name: a file that names
// one twice in an object holds more than any write of its value, whatever
// the program reads. The log says where.
TEST(KeptFilesTest, AFileThatNamesAMemberTwiceIsKept) {
  const JsonWriteBack asRead = [](const JsonValue& file) { return std::optional(file); };
  struct Case {
    const char* bytes;
    const char* repeated;  // the place the log names, or nothing
  };
  const Case cases[] = {
      {R"({"systemPrompt": "My first.", "systemPrompt": "My second.", "summaryCountLimit": 4})", "/systemPrompt"},
      {R"({"items": ["A", "B"], "items": ["C"]})", "/items"},
      {R"({"items": [{"name": "A"}, {"name": "B", "prompt": "p", "name": "C"}]})", "/items/1/name"},
      {R"([{"x": 1}, [1, 2, {"y": 1, "y": 1}]])", "/1/2/y"},
      {R"({"a": [1, [2], {"b": 3}], "c": {"d": [{"e": 1}, {"e": 2, "f": [{"e": 0}], "e": 3}]}})", "/c/d/1/e"},
      {R"({"first": {"x": 1, "x": 2}, "second": {"y": 1, "y": 2}})", "/first/x"},
      {R"({"a~/b": 1, "a~/b": 2})", "/a~0~1b"},
      // Names are compared as they read, whatever escapes spell them.
      {R"({"a": 1, "\u0061": 2})", "/a"},
      {R"({"a\/b": 1, "a/b": 2})", "/a~1b"},
      {"{\"caf\\u00e9\": 1, \"caf\xC3\xA9\": 2}", "/caf\xC3\xA9"},
      // The first repeat in the text is the one named, whatever the first
      // member of the name held.
      {R"({"x": {"k": 1, "k": 2}, "x": 1})", "/x/k"},
      {R"({"a": {"b": [1, {"c": 2}]}, "a": [{"b": 1, "b": 2}]})", "/a"},
      {R"([[0, 1], [2, {"q": 1, "q": 2}], {"q": 3, "q": 4}])", "/1/1/q"},
      {R"({"": 1, "": 2})", "/"},
      // The same name in different objects is no repeat.
      {R"({"name": "x", "items": [{"name": "A"}, {"name": "B"}], "inner": {"name": {"name": 1}}})", nullptr},
      {R"({"items": [], "list": [[], {}, [{}]], "more": "x"})", nullptr},
  };
  // A repeat as deep as a file may nest, below an array's later element.
  std::string deepBytes = "[0, ";
  std::string deepPlace = "/1";
  for (std::size_t level = 2; level < kMaxJsonDepth; ++level) {
    deepBytes += R"({"a\u0062": )";
    deepPlace += "/ab";
  }
  deepBytes += R"({"y": 1, "y": 2})" + std::string(kMaxJsonDepth - 2, '}') + "]";
  deepPlace += "/y";
  std::vector<Case> all(std::begin(cases), std::end(cases));
  all.push_back({deepBytes.c_str(), deepPlace.c_str()});
  for (const Case& c : all) {
    SCOPED_TRACE(c.bytes);
    TempFolder folder;
    const Looked looked = LookTwice(folder, c.bytes, asRead);
    if (!c.repeated) {
      EXPECT_EQ(looked.files, std::vector<std::string>{"list.json"});
      EXPECT_TRUE(looked.logged.empty());
      EXPECT_EQ(looked.said, u"");
      continue;
    }
    EXPECT_EQ(TempFolder::Read(folder / "list.earlier.json"), c.bytes);
    ASSERT_EQ(looked.logged.size(), 1u);
    EXPECT_NE(looked.logged[0].find("\"" + std::string(c.repeated) + "\" is written more than once"), std::string::npos)
        << looked.logged[0];
    EXPECT_EQ(looked.said, u"The list holds more than the program writes back; it is kept as \"list.earlier.json\".");
  }
}

// The value the rule hands the write-back is the file's value as the JSON
// library itself parses it: of a name named twice, the last member.
TEST(KeptFilesTest, TheWriteBackIsHandedTheFileAsParsed) {
  const char* const texts[] = {
      R"({"a": 1, "b": {"c": [1, 2, {"d": null}]}, "a": {"e": [[], {}]}})",
      R"([{"n": -9223372036854775808}, 18446744073709551615, 2.5e-3, 1E300, -0.0, 0, true, false, null])",
      R"({"s": "tab\t \"quoted\" \u00e9 \ud83d\ude00", "s": "x", "s\u0000": "nul"})",
      "\xEF\xBB\xBF {\"mark\": \"caf\xC3\xA9\"} ",
      R"("just a string")",
      "42",
      R"([[[[{"x": {"x": {"x": [1, {"y": 2, "y": 3}]}}}]]]])",
  };
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    TempFolder folder;
    LoggedNotices log;
    std::optional<JsonValue> handed;
    const JsonWriteBack keepHanded = [&handed](const JsonValue& file) {
      handed = file;
      return std::optional(file);
    };
    KeepJsonFileBeforeWriting(folder.Write("list.json", text), "the list", keepHanded);
    ASSERT_TRUE(handed.has_value());
    EXPECT_EQ(handed->dump(), JsonValue::parse(text).dump());
    TakeKeptFileNotices();
  }
}

}  // namespace
}  // namespace platform
