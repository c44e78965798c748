// Loading, addressing and saving JSON files.
#include "platform/JsonFile.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstdint>
#include <fstream>
#include <limits>
#include <optional>
#include <string_view>
#include <vector>

namespace platform {
namespace {

namespace fs = std::filesystem;

// Exercises the JSON helpers first through real files and then on bare text. Tests built on this
// fixture get a fresh temporary folder before the body and lose it afterwards. Write puts exact
// bytes there, the library loads or saves, and Read returns raw bytes so that line endings and
// encoding can be compared. Tests that touch no files use plain TEST. Loaders report failure with
// null or an empty handle, whereas ParseJsonText throws.
class JsonFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the six X's in this buffer, so the string must be mutable and folder_ is
    // assigned only after the call.
    std::string pattern = (fs::temp_directory_path() / "jsonfile-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
  }
  // GoogleTest runs this even when the assertion in SetUp failed; folder_ is then an empty path,
  // which names nothing to remove.
  void TearDown() override { fs::remove_all(folder_); }

  fs::path Write(const std::string& name, const std::string& bytes) const {
    const fs::path path = folder_ / name;
    // Binary mode keeps "\r\n" and invalid bytes as given. The temporary stream closes at the end
    // of the statement, so the content is on disk before a test loads it, and an existing file is
    // truncated, which lets one name be reused.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  static std::string Read(const fs::path& path) {
    const std::vector<std::uint8_t> bytes = platform::ReadFileBytes(path);
    return std::string(bytes.begin(), bytes.end());
  }

  fs::path folder_;
};

TEST_F(JsonFileTest, Loading) {
  struct Case {
    std::string bytes;
    bool loads;
  };
  // A byte-order mark and trailing line break are accepted. Comments, trailing commas, text after
  // the root, empty input and invalid UTF-8 are not.
  const Case cases[] = {
      {"{}", true},
      {"\xEF\xBB\xBF{\"a\": 1}\r\n", true},
      {"[1, 2]", true},
      {"{\"a\": 1,}", false},
      {"// note\n{}", false},
      {"{} /* note */", false},
      {"{} x", false},
      {"", false},
      {"{\"a\": \"\xFF\"}", false},
  };
  for (const Case& c : cases) {
    const fs::path path = Write("file.json", c.bytes);
    EXPECT_EQ(LoadJsonFile(path) != nullptr, c.loads) << c.bytes;
    EXPECT_EQ(LoadJsonDocument(path).IsEmpty(), !c.loads) << c.bytes;
  }
  EXPECT_EQ(LoadJsonFile(folder_ / "missing.json"), nullptr);
  // A folder exists but has no bytes to load, so it gives null just as a missing path does.
  EXPECT_EQ(LoadJsonFile(folder_), nullptr);
}

TEST_F(JsonFileTest, FindingMembers) {
  const JsonNodeRef empty = LoadJsonDocument(Write("empty.json", "{}"));
  // IsEmpty tells whether a document was loaded, not whether it has members: "{}" is a document.
  ASSERT_FALSE(empty.IsEmpty());
  EXPECT_EQ(FindJsonMember(empty, "items"), nullptr);

  const JsonNodeRef doc = LoadJsonDocument(Write("doc.json", R"({"items": [1], "Name": "x", "n": null})"));
  const JsonValue* items = FindJsonMember(doc, "items");
  ASSERT_NE(items, nullptr);
  EXPECT_TRUE(items->is_array());
  EXPECT_EQ(FindJsonMember(doc, "name"), nullptr);  // keys compare exactly
  ASSERT_NE(FindJsonMember(doc, "n"), nullptr);
  // A member holding null is still found, so a null pointer means absent and a pointer to a null
  // value means present.
  EXPECT_TRUE(FindJsonMember(doc, "n")->is_null());
  EXPECT_EQ(FindJsonMember(JsonNodeRef{}, "items"), nullptr);
  // Lookup is by object key only; "0" does not select the first element of an array.
  EXPECT_EQ(FindJsonMember(LoadJsonDocument(Write("array.json", "[1]")), "0"), nullptr);

  // The value lives as long as a handle does.
  JsonNodeRef copy = doc;
  EXPECT_EQ(copy.node, doc.node);
}

TEST_F(JsonFileTest, BuildingAndSaving) {
  JsonDocument doc = NewJsonObjectDocument();
  doc.Root()->operator[]("name") = "Grüße";
  doc.Root()->operator[]("id") = 2.5;
  JsonDocument list = doc.EnsureArrayMember("items");
  EXPECT_EQ(list.Pointer(), "/items");
  JsonDocument first = list.AppendArrayElement();
  EXPECT_EQ(first.Pointer(), "/items/0");
  (*first.Root())["z"] = true;
  (*first.Root())["a"] = 1;
  // Growing the array may move its elements in memory, yet the handle first, taken before this
  // append, must still work for the save below.
  EXPECT_EQ(list.AppendArrayElement().Pointer(), "/items/1");

  const fs::path path = folder_ / "out.json";
  ASSERT_TRUE(first.SaveToFile(path));  // any handle saves the whole tree
  // Keys come out sorted, not in insertion order: "id" precedes "name" and "a" precedes "z".
  // Indentation is two spaces, lines end in "\r\n" with none after the last brace, and non-ASCII
  // text stays as UTF-8. The untouched second element shows that an appended element starts as an
  // empty object.
  EXPECT_EQ(Read(path),
            "{\r\n  \"id\": 2.5,\r\n  \"items\": [\r\n    {\r\n      \"a\": 1,\r\n      \"z\": true\r\n    },\r\n"
            "    {}\r\n  ],\r\n  \"name\": \"Grüße\"\r\n}");
  EXPECT_EQ((*LoadJsonFile(path))["items"][0]["a"], 1);

  ASSERT_TRUE(NewJsonObjectDocument().SaveToFile(path));
  EXPECT_EQ(Read(path), "{}");
}

TEST_F(JsonFileTest, HandlesOfTheWrongKind) {
  JsonDocument doc = NewJsonObjectDocument();
  (*doc.Root())["items"] = "text";
  JsonDocument items = doc.EnsureArrayMember("items");
  EXPECT_TRUE(items.Root()->is_array());  // replaced
  items.AppendArrayElement();
  // The first call swapped "text" for an empty array and the append made its size 1. A second call
  // that replaced the array again would show 0 here.
  EXPECT_EQ(doc.EnsureArrayMember("items").Root()->size(), 1u);  // kept

  // Members need an object and elements need an array; on the other kind the result is a null
  // handle and the value is not converted.
  EXPECT_TRUE(items.EnsureArrayMember("x").IsNull());
  EXPECT_TRUE(doc.AppendArrayElement().IsNull());
  const JsonDocument null;
  EXPECT_EQ(null.Root(), nullptr);
  EXPECT_TRUE(null.AppendArrayElement().IsNull());
  EXPECT_FALSE(null.SaveToFile(folder_ / "null.json"));
  EXPECT_FALSE(fs::exists(folder_ / "null.json"));
}

TEST_F(JsonFileTest, KeysWithSlashesAndTildes) {
  JsonDocument doc = NewJsonObjectDocument();
  JsonDocument slash = doc.EnsureArrayMember("a/b");
  JsonDocument tilde = doc.EnsureArrayMember("c~d");
  // JSON Pointer reserves both characters, so "/" in a key becomes "~1" and "~" becomes "~0".
  // Unescaped, "a/b" would address member "b" inside "a".
  EXPECT_EQ(slash.Pointer(), "/a~1b");
  EXPECT_EQ(tilde.Pointer(), "/c~0d");
  slash.AppendArrayElement();
  EXPECT_EQ((*doc.Root())["a/b"].size(), 1u);
  // Comparing addresses proves that the handle refers to the node inside the tree and not to a
  // copy.
  EXPECT_EQ(tilde.Root(), &(*doc.Root())["c~d"]);
}

TEST_F(JsonFileTest, FailedSavesLeaveThePreviousFile) {
  const fs::path path = Write("keep.json", "{\"old\": 1}");
  JsonDocument doc = NewJsonObjectDocument();
  (*doc.Root())["bad"] = std::string("\xFF\xFE");
  // The string is not valid UTF-8 and cannot be written as JSON; the save must fail without having
  // truncated the existing file.
  EXPECT_FALSE(doc.SaveToFile(path));
  EXPECT_EQ(Read(path), "{\"old\": 1}");
  // Saving does not create missing parent folders.
  EXPECT_FALSE(NewJsonObjectDocument().SaveToFile(folder_ / "missing" / "x.json"));

  ASSERT_TRUE(NewJsonObjectDocument().SaveToFile(path, platform::kPrivateFileOptions));
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  // The mask drops the file-type bits, leaving owner read and write as the only permissions.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST(ParseJsonTextTest, ParsesOrThrows) {
  EXPECT_EQ(ParseJsonText(R"({"a":[1,"é"]})")["a"][1], "é");
  EXPECT_THROW(ParseJsonText("{\"a\":"), JsonValue::parse_error);
  EXPECT_THROW(ParseJsonText("{} // c"), JsonValue::parse_error);
  EXPECT_THROW(ParseJsonText(""), JsonValue::parse_error);
  // A callback can drop members while parsing.
  const JsonValue kept = ParseJsonText(R"({"keep":1,"drop":2})", [](int, JsonValue::parse_event_t event, JsonValue& value) {
    // Returning false for a key event discards that key together with its value.
    return !(event == JsonValue::parse_event_t::key && value == "drop");
  });
  EXPECT_EQ(kept, JsonValue::parse(R"({"keep":1})"));
}

// Counts and limits are whole numbers however a file spells them; one with
// a fraction, or a value of another kind, is not one.
TEST(JsonWholeNumberTest, WholeNumbersHoweverWritten) {
  constexpr std::int64_t kTop = std::numeric_limits<std::int64_t>::max();
  constexpr std::int64_t kBottom = std::numeric_limits<std::int64_t>::min();
  // Values outside the 64-bit signed range clamp to the nearer end: 9223372036854775808.0 is one
  // above kTop and gives kTop. Fractions are never rounded, so 1e-300 gives nothing rather than 0.
  const struct {
    const char* text;
    std::optional<std::int64_t> whole;
  } cases[] = {
      {"3", 3},
      {"3.0", 3},
      {"3e0", 3},
      {"30e-1", 3},
      {"-2.0", -2},
      {"-0.0", 0},
      {"7.5", std::nullopt},
      {"1e-300", std::nullopt},
      {"4000000000.0", 4000000000},
      {"9007199254740992.0", 9007199254740992},
      {"18446744073709551615", kTop},
      {"9223372036854775808.0", kTop},
      {"1e19", kTop},
      {"-9223372036854775808", kBottom},
      {"-9223372036854775808.0", kBottom},
      {"-1e19", kBottom},
      {"\"3\"", std::nullopt},
      {"true", std::nullopt},
      {"null", std::nullopt},
      {"[3]", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(JsonWholeNumber(ParseJsonText(c.text)), c.whole) << c.text;
  // JSON text cannot spell infinity or NaN, so these are built directly. Unlike 1e19, infinity is
  // not clamped.
  EXPECT_EQ(JsonWholeNumber(JsonValue(std::numeric_limits<double>::infinity())), std::nullopt);
  EXPECT_EQ(JsonWholeNumber(JsonValue(std::numeric_limits<double>::quiet_NaN())), std::nullopt);
}

// Nesting and the number of values are measured before anything is parsed,
// on the brackets and commas outside strings, damaged text too: at the
// limits a text parses, past them a file loads as nothing and a text throws.
TEST_F(JsonFileTest, NestingAndValuesPastTheirLimitsAreRefusedBeforeParsing) {
  const auto nested = [](size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); };
  // For n objects the count is 1 outer bracket, n braces and n - 1 commas, 2n in all. Half of
  // kMaxJsonValues therefore lands exactly on the limit, and one object more exceeds it by two.
  const auto emptyObjects = [](size_t count) {
    std::string text = "[";
    for (size_t i = 0; i < count; ++i) text += i == 0 ? "{}" : ",{}";
    return text + "]";
  };
  // Counted as structure, this would break both limits. The escaped quote between the runs must
  // not end the string, or the commas after it would be counted.
  const std::string bracketsInStrings = "[\"" + std::string(200, '[') + "\\\"" + std::string(2000000, ',') + "\"]";
  const struct {
    const char* what;
    std::string text;
    std::optional<std::string> refusal;  // what the parse error says
  } cases[] = {
      {"nested to the limit", nested(kMaxJsonDepth), std::nullopt},
      {"nested past the limit", nested(kMaxJsonDepth + 1), "parse error at byte 129: the JSON text nests deeper than 128 levels"},
      {"damaged and nested past the limit", "{\"a\":" + nested(6000000), "nests deeper than 128 levels"},
      // Each object counts with its bracket and the comma before it.
      {"values to the limit", emptyObjects(kMaxJsonValues / 2), std::nullopt},
      {"values past the limit", emptyObjects(kMaxJsonValues / 2 + 1), "the JSON text holds more than 1048576 values"},
      {"brackets and commas in strings", bracketsInStrings, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto over = FindJsonOverLimits(c.text);
    EXPECT_EQ(over.has_value(), c.refusal.has_value());
    const bool parses = c.what != std::string_view("damaged and nested past the limit");
    EXPECT_EQ(LoadJsonFile(Write("limits.json", c.text)) != nullptr, parses && !c.refusal);
    if (!c.refusal) continue;
    try {
      ParseJsonText(c.text);
      ADD_FAILURE() << "parsed";
    } catch (const JsonValue::parse_error& error) {
      // Matching part of the message lets a case give either the full position, such as byte 129
      // for the first bracket past 128, or only the reason.
      EXPECT_NE(std::string(error.what()).find(*c.refusal), std::string::npos) << error.what();
    }
  }
}

}  // namespace
}  // namespace platform

// Elements come back as slices of the original text, not parsed values, so "2e999" and an invalid
// UTF-8 byte pass through unchanged. The structure is still checked to the end of the text: the
// mismatched "[}]" after a complete "items" array rejects the whole.
TEST(SplitJsonArrayMemberTest, ElementsAreFoundByStructureAlone) {
  using platform::SplitJsonArrayMember;
  using List = std::vector<std::string_view>;
  const struct {
    const char* name;
    std::string_view text;
    // An empty list means the array was found with no elements; nullopt means it is absent or the
    // structure is broken.
    std::optional<List> expected;
  } cases[] = {
      {"plain", R"({"a": 1, "items": [{"x": "]"}, 2e999, "\"}"], "b": [}]})", std::nullopt},
      {"sound", R"({"a": 1, "items": [{"x": "]"}, 2e999, "\"}"], "b": {}})",
       List{R"({"x": "]"})", "2e999", R"("\"}")"}},
      {"bad byte inside", "\xEF\xBB\xBF{\"items\":[{\"n\":\"\xFF\"},{}]}", List{"{\"n\":\"\xFF\"}", "{}"}},
      {"empty", R"({"items": []})", List{}},
      {"no items", R"({"other": []})", std::nullopt},
      {"unclosed", R"({"items": [{"x": 1})", std::nullopt},
      {"trailing comma", R"({"items": [1,]})", std::nullopt},
      {"comma after last member", R"({"items": [], })", std::nullopt},
      {"text after the root", R"({"items": []} x)", std::nullopt},
      {"root not an object", R"([{"items": []}])", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SplitJsonArrayMember(c.text, "items"), c.expected);
  }
}
