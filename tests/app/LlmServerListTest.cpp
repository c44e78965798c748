// The saved connection list: its file, ids, look-ups and key keeping.
#include "app/LlmServerList.h"

#include <gtest/gtest.h>
#include <sys/stat.h>


#include "AppTestSupport.h"
#include "platform/TextConvert.h"

namespace fs = std::filesystem;

namespace {

using app::LlmServerEntry;

// "{8-4-4-4-12}" upper-case hex digits of a random (version 4) GUID.
bool IsGuidId(const std::u16string& id) {
  const std::string text = platform::Utf16ToUtf8(id);
  // 32 digits, four dashes and two braces make 38. The length is checked first because front(),
  // back() and the fixed indexes below need it.
  if (text.size() != 38 || text.front() != '{' || text.back() != '}') return false;
  for (size_t i = 1; i < 37; ++i) {
    // The brace is at 0 and eight digits fill 1 to 8, so the first dash is at 9; each group of
    // four digits puts the next one five further on.
    const bool dash = i == 9 || i == 14 || i == 19 || i == 24;
    const char c = text[i];
    if (dash ? c != '-' : !((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
  }
  // Index 15 opens the third group and holds the version digit. Index 20 opens the fourth, where
  // the variant bits 10 allow only 8, 9, A or B.
  return text[15] == '4' && std::string_view("89AB").find(text[20]) != std::string_view::npos;
}

LlmServerEntry Entry(std::u16string id, std::u16string name, std::u16string key = u"") {
  return {std::move(id), std::move(name), u"http://" + name + u".example", std::move(key), u"model-" + name, false};
}

struct LlmServerListTest : ::testing::Test {
  apptest::ScratchFolder folder;
  // Built from `folder`, so it must stay declared after it: members are initialised in declaration
  // order. The file does not exist until a test writes it.
  fs::path file = folder.Path() / "llm_server_list.json";
};

TEST_F(LlmServerListTest, SavedFileIsExactAndPrivate) {
  std::vector<LlmServerEntry> list = {
      {u"{A}", u"Local \u00e9", u"http://127.0.0.1:1234", u"", u"qwen", true},
      {u"{B}", u"Remote", u"https://api.example.com", u"sk-1", u"gpt", false},
  };
  // Without a keyring the key has nowhere else to go, so "sk-1" is expected in the file's text.
  ASSERT_TRUE(app::SaveLlmServerList(list, file, nullptr));
  // The whole text is compared, so CRLF line ends, two-space indents, members in alphabetical
  // order and no line end after the last brace are all fixed. "é" is written as raw UTF-8, not as
  // an escape.
  EXPECT_EQ(apptest::ReadText(file),
            "{\r\n  \"items\": [\r\n"
            "    {\r\n      \"apiKey\": \"\",\r\n      \"baseUrl\": \"http://127.0.0.1:1234\",\r\n"
            "      \"id\": \"{A}\",\r\n      \"modelName\": \"qwen\",\r\n      \"name\": \"Local \xC3\xA9\",\r\n"
            "      \"sendModel\": true\r\n    },\r\n"
            "    {\r\n      \"apiKey\": \"sk-1\",\r\n      \"baseUrl\": \"https://api.example.com\",\r\n"
            "      \"id\": \"{B}\",\r\n      \"modelName\": \"gpt\",\r\n      \"name\": \"Remote\",\r\n"
            "      \"sendModel\": false\r\n    }\r\n  ]\r\n}");
  struct stat info {};
  ASSERT_EQ(::stat(file.c_str(), &info), 0);
  // The mask removes the file type bits; what is left must be read and write for the owner alone.
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  // The list starts with a stale entry, so equality below also shows that loading replaces the
  // contents and does not append to them.
  std::vector<LlmServerEntry> loaded = {Entry(u"stale", u"x")};
  ASSERT_TRUE(app::LoadLlmServerList(loaded, file, nullptr));
  EXPECT_EQ(loaded, list);

  ASSERT_TRUE(app::SaveLlmServerList({}, file, nullptr));
  EXPECT_EQ(apptest::ReadText(file), "{\r\n  \"items\": []\r\n}");
}

TEST_F(LlmServerListTest, LoadSkipsWhatItCannotUse) {
  apptest::WriteText(file, R"({"items": [3, "text", {"baseUrl": "http://a"}, {"id": "{no-url}", "name": "n"},
      {"id": 7, "baseUrl": "http://b", "name": ["x"], "sendModel": 1},
      {"id": "{c}", "baseUrl": "http://c", "sendModel": "true"},
      {"id": "{d}", "baseUrl": "http://d", "sendModel": true}]})");
  std::vector<LlmServerEntry> list;
  ASSERT_TRUE(app::LoadLlmServerList(list, file, nullptr));
  // Of seven items the number, the string and the object without a base URL are dropped. Missing
  // or wrongly typed other members do not drop an entry; they fall back to empty text, false or a
  // new id.
  ASSERT_EQ(list.size(), 4u);
  EXPECT_TRUE(IsGuidId(list[0].id)) << platform::Utf16ToUtf8(list[0].id);
  EXPECT_EQ(list[0].baseUrl, u"http://a");
  EXPECT_EQ(list[0].name + list[0].apiKey + list[0].modelName, u"");
  EXPECT_FALSE(list[0].sendModel);
  EXPECT_TRUE(IsGuidId(list[1].id));  // a number is no id
  EXPECT_NE(list[1].id, list[0].id);
  EXPECT_EQ(list[1].name, u"");
  EXPECT_FALSE(list[1].sendModel);  // 1 is not a boolean
  EXPECT_FALSE(list[2].sendModel);  // nor is "true"
  EXPECT_TRUE(list[3].sendModel);
}

TEST_F(LlmServerListTest, LoadFailsWithAnEmptyListOnBadFiles) {
  // A null text stands for no file at all. The comment and the trailing comma are refused because
  // the reader keeps to strict JSON.
  const std::pair<const char*, const char*> cases[] = {
      {"missing", nullptr},
      {"malformed", R"({"items": [)"},
      {"comment", "// servers\n{\"items\": []}"},
      {"trailing comma", R"({"items": [],})"},
      {"no items", R"({"servers": []})"},
      {"items not an array", R"({"items": {}})"},
      {"root not an object", R"([{"items": []}])"},
  };
  for (const auto& [name, text] : cases) {
    SCOPED_TRACE(name);
    // Clears what the previous row wrote; removing a file that is not there is no error.
    fs::remove(file);
    if (text != nullptr) apptest::WriteText(file, text);
    // Starts filled, so the check for an empty list shows that a failed load clears it.
    std::vector<LlmServerEntry> list = {Entry(u"{x}", u"x")};
    EXPECT_FALSE(app::LoadLlmServerList(list, file, nullptr));
    EXPECT_TRUE(list.empty());
  }
  std::vector<LlmServerEntry> list = {Entry(u"{x}", u"x")};
  EXPECT_FALSE(app::LoadLlmServerList(list, fs::path(), nullptr));
  EXPECT_TRUE(list.empty());
  EXPECT_FALSE(app::SaveLlmServerList({Entry(u"{x}", u"x")}, fs::path(), nullptr));
}

TEST_F(LlmServerListTest, FailedSaveKeepsThePreviousFile) {
  ASSERT_TRUE(app::SaveLlmServerList({Entry(u"{a}", u"a")}, file, nullptr));
  const std::string before = apptest::ReadText(file);
  ::chmod(folder.Path().c_str(), 0500);
  // The folder is read-only now, but the file in it could still be written in place. The failure
  // expected below therefore means that a save needs to create a file in the folder, which is what
  // leaves the old one whole.
  const bool saved = app::SaveLlmServerList({Entry(u"{b}", u"b")}, file, nullptr);
  ::chmod(folder.Path().c_str(), 0700);
  // Root is not held back by permission bits, so the save may succeed there and only other users
  // must see it fail.
  if (::geteuid() != 0) {
    EXPECT_FALSE(saved);
  }
  if (!saved) {
    EXPECT_EQ(apptest::ReadText(file), before);
  }
  // A folder in the file's place cannot be replaced.
  EXPECT_FALSE(app::SaveLlmServerList({}, folder.Path(), nullptr));
}

TEST_F(LlmServerListTest, IdsAreFoundAndRemovedExactly) {
  std::vector<LlmServerEntry> list = {Entry(u"{A}", u"one"), Entry(u"{B}", u"two"), Entry(u"{A}", u"three"),
                                      Entry(u"{a}", u"four")};
  ASSERT_NE(app::FindLlmServerById(list, u"{A}"), nullptr);
  // "{A}" occurs twice, and the first entry in list order wins.
  EXPECT_EQ(app::FindLlmServerById(list, u"{A}")->name, u"one");
  // Ids are compared with case, so "{a}" is a different entry from "{A}".
  EXPECT_EQ(app::FindLlmServerById(list, u"{a}")->name, u"four");
  EXPECT_EQ(app::FindLlmServerById(list, u""), nullptr);
  EXPECT_EQ(app::FindLlmServerById(list, u"{C}"), nullptr);
  // An empty id matches nothing and must leave the list as it is.
  app::RemoveLlmServerById(list, u"");
  EXPECT_EQ(list.size(), 4u);
  // Removes both entries with this id, not just the first that the look-up returns, and keeps the
  // order of the rest.
  app::RemoveLlmServerById(list, u"{A}");
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].name, u"two");
  EXPECT_EQ(list[1].name, u"four");
}

TEST_F(LlmServerListTest, NewIdsAreDistinctGuids) {
  const std::u16string first = app::MakeLlmServerId();
  const std::u16string second = app::MakeLlmServerId();
  EXPECT_TRUE(IsGuidId(first)) << platform::Utf16ToUtf8(first);
  EXPECT_EQ(first.size(), 38u);
  EXPECT_NE(first, second);
}

TEST_F(LlmServerListTest, KeysLiveInTheKeyringAndFollowTheList) {
  apptest::FakeSecretStore keyring;
  std::vector<LlmServerEntry> list = {Entry(u"{a}", u"a", u"sk-a"), Entry(u"{b}", u"b", u"sk-b"),
                                      Entry(u"{c}", u"c")};
  ASSERT_TRUE(app::SaveLlmServerList(list, file, &keyring));
  EXPECT_EQ(apptest::ReadText(file).find("sk-"), std::string::npos);
  // Two secrets for three entries: an empty key takes no slot in the keyring.
  EXPECT_EQ(keyring.secrets.size(), 2u);

  std::vector<LlmServerEntry> loaded;
  ASSERT_TRUE(app::LoadLlmServerList(loaded, file, &keyring));
  // The file holds no keys, so equality means that loading put them back from the keyring.
  EXPECT_EQ(loaded, list);

  // A removed entry takes its key along; a cleared key leaves the keyring.
  app::RemoveLlmServerById(list, u"{a}");
  // After the removal index 0 is "{b}". Neither this line nor RemoveLlmServerById touches the
  // keyring, so both secrets are still there until the save.
  list[0].apiKey.clear();
  ASSERT_TRUE(app::SaveLlmServerList(list, file, &keyring));
  EXPECT_TRUE(keyring.secrets.empty());
}

TEST_F(LlmServerListTest, KeysFoundInTheFileMoveIntoTheKeyring) {
  const std::vector<LlmServerEntry> list = {Entry(u"{a}", u"a", u"sk-a"), Entry(u"{b}", u"b")};
  // Saved without a keyring, so the key starts out as plain text in the file.
  ASSERT_TRUE(app::SaveLlmServerList(list, file, nullptr));
  apptest::FakeSecretStore keyring;
  std::vector<LlmServerEntry> loaded;
  // Loading has a side effect here: it stores the key in the keyring and rewrites the file without
  // it, while the caller still gets the full entry.
  ASSERT_TRUE(app::LoadLlmServerList(loaded, file, &keyring));
  EXPECT_EQ(loaded, list);
  EXPECT_EQ(keyring.secrets.at(app::LlmServerKeyAccount(u"{a}")), "sk-a");
  EXPECT_EQ(apptest::ReadText(file).find("sk-a"), std::string::npos);
}

TEST_F(LlmServerListTest, KeysTheKeyringCannotHoldStayInTheFile) {
  struct Case {
    const char* name;
    bool refuseStore;
    std::vector<LlmServerEntry> list;
  };
  const Case cases[] = {
      {"keyring refuses", true, {Entry(u"{a}", u"a", u"sk-a")}},
      // Two entries with one id would share a keyring slot.
      {"shared id", false, {Entry(u"{a}", u"a", u"sk-a"), Entry(u"{a}", u"b", u"sk-b")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    apptest::FakeSecretStore keyring;
    keyring.refuseStore = c.refuseStore;
    // A key that cannot go into the keyring is no failure: the save still succeeds and writes the
    // key into the file.
    ASSERT_TRUE(app::SaveLlmServerList(c.list, file, &keyring));
    EXPECT_NE(apptest::ReadText(file).find("sk-a"), std::string::npos);
    std::vector<LlmServerEntry> loaded;
    ASSERT_TRUE(app::LoadLlmServerList(loaded, file, &keyring));
    // For the shared id this proves that both keys come back, each with its own entry; one keyring
    // slot could have held only one of them.
    EXPECT_EQ(loaded, c.list);
  }
}

}  // namespace

TEST_F(LlmServerListTest, ADamagedEntrySpoilsOnlyItself) {
  // An invalid byte in one entry and an out-of-range number in another.
  apptest::WriteText(file, "{\"items\": [\n"
                           "  {\"id\": \"{a}\", \"name\": \"a\", \"baseUrl\": \"http://a\"},\n"
                           "  {\"id\": \"{b}\", \"name\": \"b\xFF\", \"baseUrl\": \"http://b\"},\n"
                           "  {\"id\": \"{c}\", \"baseUrl\": \"http://c\", \"port\": 1e99999},\n"
                           "  {\"id\": \"{d}\", \"name\": \"d\", \"baseUrl\": \"http://d\", \"sendModel\": true}\n"
                           "]}");
  std::vector<LlmServerEntry> list;
  std::vector<std::string> notices;
  // Two bad entries do not fail the load: it returns true, keeps the others in order and adds one
  // notice for each entry dropped.
  ASSERT_TRUE(app::LoadLlmServerList(list, file, nullptr, &notices));
  // "{c}" is lost because of "port", a member that a save does not even write: a number too large
  // to read spoils its entry whatever its name.
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].id, u"{a}");
  EXPECT_EQ(list[1].id, u"{d}");
  EXPECT_TRUE(list[1].sendModel);
  ASSERT_EQ(notices.size(), 2u);
  // Notices count entries from 1, so "{b}" at index 1 is entry 2.
  EXPECT_NE(notices[0].find("entry 2"), std::string::npos) << notices[0];
  EXPECT_NE(notices[1].find("entry 3"), std::string::npos) << notices[1];
}

// A list that could not be read whole is never written over: it is kept
// beside the new one, as a list with entries this one would drop is, and
// nothing of it is lost.
TEST_F(LlmServerListTest, AListThatCouldNotBeReadIsKeptBesideTheNewOne) {
  struct Case {
    const char* name;
    std::string bytes;
    bool loads;
    const char* kept;
  };
  // The name of the kept file tells why it was kept: "unreadable" where bytes could not be parsed,
  // "earlier" where the JSON is sound but the loaded list misses part of it. Loading can succeed
  // in both cases, so its result alone does not say whether a copy is due.
  const Case cases[] = {
      {"never closed", R"({"items": [{"id": "{a}", "baseUrl": "http://a"})", false, "llm_server_list.unreadable.json"},
      {"a damaged entry", "{\"items\": [{\"id\": \"{a}\", \"baseUrl\": \"http://a\"}, {\"name\": \"b\xFF\"}]}", true,
       "llm_server_list.unreadable.json"},
      {"an entry without a base URL", R"({"items": [{"id": "{a}", "baseUrl": "http://a"}, {"name": "half done"}]})",
       true, "llm_server_list.earlier.json"},
      // The reader keeps the last member of a name; the earlier one is the
      // user's too.
      {"two lists", R"({"items": [{"id": "{a}", "baseUrl": "http://a"}], "items": [{"id": "{c}", "baseUrl": "http://c"}]})",
       true, "llm_server_list.earlier.json"},
      {"an entry with two keys",
       R"({"items": [{"id": "{a}", "apiKey": "sk-first", "baseUrl": "http://a", "apiKey": "sk-second"}]})", true,
       "llm_server_list.earlier.json"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Several rows share a kept name, so the copy of an earlier row must go first, or the
    // comparison below could read the wrong one.
    fs::remove(folder.Path() / c.kept);
    apptest::WriteText(file, c.bytes);
    ::chmod(file.c_str(), 0600);
    std::vector<LlmServerEntry> list;
    EXPECT_EQ(app::LoadLlmServerList(list, file, nullptr), c.loads);

    std::string reason;
    // The new list shares nothing with the old one, so whatever survives of the old entries can
    // only be in the kept file.
    ASSERT_TRUE(app::SaveLlmServerList({Entry(u"{b}", u"b")}, file, nullptr, &reason)) << reason;
    // Compared byte for byte, because a copy written from the parsed list would already have lost
    // the damaged or doubled parts.
    EXPECT_EQ(apptest::ReadText(folder.Path() / c.kept), c.bytes);
    struct stat info {};
    ASSERT_EQ(::stat((folder.Path() / c.kept).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);  // keys in it stay private
    // The main file must be readable again and hold just the new entry.
    ASSERT_TRUE(app::LoadLlmServerList(list, file, nullptr));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].id, u"{b}");
  }
}

TEST_F(LlmServerListTest, AFailedSaveSaysWhyAndALinkIsFollowed) {
  std::string reason;
  // A save does not create the missing folder. The reason must name the file and carry the
  // system's own error text.
  EXPECT_FALSE(app::SaveLlmServerList({}, folder.Path() / "missing" / "list.json", nullptr, &reason));
  EXPECT_NE(reason.find("list.json"), std::string::npos) << reason;
  EXPECT_NE(reason.find("No such file"), std::string::npos) << reason;

  const fs::path synced = folder.Path() / "synced.json";
  ASSERT_TRUE(app::SaveLlmServerList({Entry(u"{a}", u"a")}, synced, nullptr));
  // `file` must not exist yet, as create_symlink throws on an existing path; the failed save above
  // went to another path.
  fs::create_symlink(synced, file);
  ASSERT_TRUE(app::SaveLlmServerList({Entry(u"{b}", u"b")}, file, nullptr, &reason)) << reason;
  // The save must write through to the target. Replacing the link with a plain file would cut the
  // list off from the place it points to, so the entry is then read back from `synced` directly.
  EXPECT_TRUE(fs::is_symlink(file));
  std::vector<LlmServerEntry> list;
  ASSERT_TRUE(app::LoadLlmServerList(list, synced, nullptr));
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].id, u"{b}");
}
