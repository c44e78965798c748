// Reading, clamping and writing back the application settings.
#include "app/AppSettings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include "AppTestSupport.h"
#include "platform/KeptFiles.h"
#include "platform/SettingsStore.h"

namespace {

using app::AppSetting;
using app::AppSettings;

// An INI store that never touches the disk unless a test saves it.
struct Fixture : ::testing::Test {
  // Declared before the store, which takes its path from it: members are built in this order and
  // destroyed in reverse, so the folder outlives the store.
  apptest::ScratchFolder folder;
  platform::SettingsStore store{folder.Path() / "Quillfern.ini"};

  // Writes to the store directly, past the clamping of WriteAppSetting, so a test can plant values
  // out of range. The string overload can likewise plant text under an integer setting.
  void Put(AppSetting setting, int value) {
    const app::SettingKey key = app::KeyOf(setting);
    store.WriteInt(key.section, key.name, value);
  }
  void Put(AppSetting setting, std::u16string_view value) {
    const app::SettingKey key = app::KeyOf(setting);
    store.WriteString(key.section, key.name, value);
  }
  std::u16string Stored(AppSetting setting) {
    const app::SettingKey key = app::KeyOf(setting);
    // The fallback tells an absent key from one stored empty, a difference the API key tests
    // depend on.
    return store.GetString(key.section, key.name, u"(missing)");
  }
};

using SettingsTest = Fixture;

TEST_F(SettingsTest, EveryStoredSettingHasItsOwnKey) {
  std::set<std::u16string> seen;
  // The walk needs enumerators that run without gaps from 0 to kDictDic; one placed after kDictDic
  // would not be looked at.
  for (int i = 0; i <= static_cast<int>(AppSetting::kDictDic); ++i) {
    const app::SettingKey key = app::KeyOf(static_cast<AppSetting>(i));
    EXPECT_FALSE(key.section.empty() || key.name.empty()) << i;
    // The insert reports false for a pair already seen. Section and name are joined, so the same
    // name may appear in two sections.
    EXPECT_TRUE(seen.insert(std::u16string(key.section) + u"/" + std::u16string(key.name)).second) << i;
  }
}

TEST_F(SettingsTest, EmptyStoreGivesTheDefaults) {
  const AppSettings read = app::ReadAppSettings(store, nullptr);
  EXPECT_EQ(read.baseUrl, u"http://127.0.0.1:1234");
  EXPECT_EQ(read.apiKey, u"");
  EXPECT_EQ(read.defaultModel, u"unsloth/qwen3.5-4b");
  EXPECT_FALSE(read.includeModel);
  EXPECT_TRUE(read.syncLiveWithEdit);  // its stored default differs from the built-in one
  EXPECT_TRUE(read.rightPaneFirstCheck);
  EXPECT_FALSE(read.rightPaneSecondCheck);
  EXPECT_FALSE(read.leftPaneTextSelectMode);
  EXPECT_FALSE(read.manualSplitMode);
  EXPECT_FALSE(read.showRightPaneLineNumbers);
  EXPECT_FALSE(read.showWhitespace);
  EXPECT_TRUE(read.liveScriptAnalysis);
  EXPECT_EQ(read.defaultBookKind, 0);
  EXPECT_TRUE(read.justifyText);
  EXPECT_FALSE(read.readerReflow);
  EXPECT_TRUE(read.showPageDivision);
  EXPECT_TRUE(read.showQuoteMarks);
  EXPECT_TRUE(read.openPdfAfterExport);
  EXPECT_EQ(read.orphanMaxLength, 200u);
  EXPECT_EQ(read.maxBlockLength, 1200u);
  EXPECT_EQ(read.maxHeadingLength, 200u);
  EXPECT_TRUE(read.detectChapters);
  // An absent value gives 1, whereas a stored value out of range gives 0, as the clamping test
  // below shows.
  EXPECT_EQ(read.legacyQuoteStyle, 1);
  EXPECT_EQ(read.dictAff, u"en_US.aff");
  EXPECT_EQ(read.dictDic, u"en_US.dic");
  EXPECT_EQ(app::ReadAutosaveMinutes(store), 3);
  EXPECT_FALSE(store.IsDirty());  // reading writes nothing without a keyring
}

// Each integer value as stored, what the member reads as, and what writing
// it back stores.
TEST_F(SettingsTest, IntegerValuesAreClampedAndWrittenBackNormalised) {
  struct Case {
    AppSetting setting;
    int stored;
    int64_t expectedRead;
    std::u16string expectedWrite;
  };
  // The members differ in type, so each getter widens to 64 bits. That keeps an unsigned
  // 4294967295 apart from -1 in the comparison.
  const std::map<AppSetting, std::function<int64_t(const AppSettings&)>> member = {
      {AppSetting::kIncludeModel, [](const AppSettings& s) { return s.includeModel; }},
      {AppSetting::kSyncLiveWithEdit, [](const AppSettings& s) { return s.syncLiveWithEdit; }},
      {AppSetting::kShowWhitespace, [](const AppSettings& s) { return s.showWhitespace; }},
      {AppSetting::kDetectChapters, [](const AppSettings& s) { return s.detectChapters; }},
      {AppSetting::kLegacyQuoteStyle, [](const AppSettings& s) { return s.legacyQuoteStyle; }},
      {AppSetting::kDefaultBookKind, [](const AppSettings& s) { return s.defaultBookKind; }},
      {AppSetting::kOrphanMaxLength, [](const AppSettings& s) { return s.orphanMaxLength; }},
      {AppSetting::kMaxBlockLength, [](const AppSettings& s) { return s.maxBlockLength; }},
  };
  // A nonzero flag, even a negative one, reads as true and is written as 1. Quote styles and book
  // kinds out of range fall to 0. Lengths are not clamped: -1 wraps to 4294967295 when read as
  // unsigned, and goes back to the file as -1.
  const Case cases[] = {
      {AppSetting::kIncludeModel, 5, 1, u"1"},
      {AppSetting::kIncludeModel, 0, 0, u"0"},
      {AppSetting::kSyncLiveWithEdit, 0, 0, u"0"},
      {AppSetting::kShowWhitespace, -3, 1, u"1"},
      {AppSetting::kDetectChapters, 0, 0, u"0"},
      {AppSetting::kLegacyQuoteStyle, 7, 0, u"0"},
      {AppSetting::kLegacyQuoteStyle, -1, 0, u"0"},
      {AppSetting::kLegacyQuoteStyle, 2, 2, u"2"},
      {AppSetting::kLegacyQuoteStyle, 0, 0, u"0"},
      {AppSetting::kDefaultBookKind, 2, 0, u"0"},
      {AppSetting::kDefaultBookKind, -1, 0, u"0"},
      {AppSetting::kDefaultBookKind, 1, 1, u"1"},
      {AppSetting::kOrphanMaxLength, -1, 4294967295, u"-1"},
      {AppSetting::kOrphanMaxLength, 0, 0, u"0"},
      {AppSetting::kMaxBlockLength, 5000, 5000, u"5000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << static_cast<int>(c.setting) << " stored " << c.stored);
    Put(c.setting, c.stored);
    const AppSettings read = app::ReadAppSettings(store, nullptr);
    // `at` throws for a setting without a getter, so a case added without one fails instead of
    // passing unnoticed.
    EXPECT_EQ(member.at(c.setting)(read), c.expectedRead);
    // Writes back just what was read, so the stored text shows the normalised value, such as 1 for
    // a planted 5.
    app::WriteAppSetting(store, read, c.setting, nullptr);
    EXPECT_EQ(Stored(c.setting), c.expectedWrite);
  }
}

TEST_F(SettingsTest, StringValuesFollowTheirEmptyRules) {
  struct Case {
    AppSetting setting;
    std::u16string stored;
    std::u16string AppSettings::*member;
    std::u16string expected;
  };
  // An empty model or dictionary name falls back to the built-in one, but an empty base URL stays
  // empty; only an absent one gives the default address.
  const Case cases[] = {
      {AppSetting::kDefaultModel, u"", &AppSettings::defaultModel, u"unsloth/qwen3.5-4b"},
      {AppSetting::kDefaultModel, u"llama-3", &AppSettings::defaultModel, u"llama-3"},
      {AppSetting::kDictAff, u"", &AppSettings::dictAff, u"en_US.aff"},
      {AppSetting::kDictDic, u"", &AppSettings::dictDic, u"en_US.dic"},
      {AppSetting::kDictDic, u"de_DE.dic", &AppSettings::dictDic, u"de_DE.dic"},
      {AppSetting::kBaseUrl, u"", &AppSettings::baseUrl, u""},
      {AppSetting::kBaseUrl, u"https://api.example.com", &AppSettings::baseUrl, u"https://api.example.com"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << static_cast<int>(c.setting));
    Put(c.setting, c.stored);
    EXPECT_EQ(app::ReadAppSettings(store, nullptr).*c.member, c.expected);
  }
}

TEST_F(SettingsTest, UnreadableIntegerKeepsTheDefault) {
  Put(AppSetting::kMaxHeadingLength, u"lots");
  // The default here is true, so an empty value taken for 0 would show up as false.
  Put(AppSetting::kShowPageDivision, u"");
  const AppSettings read = app::ReadAppSettings(store, nullptr);
  EXPECT_EQ(read.maxHeadingLength, 200u);
  EXPECT_TRUE(read.showPageDivision);
}

TEST_F(SettingsTest, ExitWritesExactlyItsValuesInOrder) {
  AppSettings values;
  values.dictAff = u"de_DE.aff";
  values.dictDic = u"de_DE.dic";
  values.baseUrl = u"http://localhost:8080";
  values.apiKey = u"sk-test";
  values.defaultModel = u"m";
  values.includeModel = true;
  values.liveScriptAnalysis = false;
  values.orphanMaxLength = 0;
  values.maxBlockLength = 900;
  // The largest unsigned value is stored in its signed form, which is why the expected file has
  // -1.
  values.maxHeadingLength = 0xFFFFFFFFu;
  values.detectChapters = false;
  values.showWhitespace = true;  // written only by its command
  values.legacyQuoteStyle = 2;   // never written
  // Without a keyring the API key goes into the file with the other values.
  app::WriteExitSettings(store, values, nullptr);
  ASSERT_TRUE(store.Save()) << store.LastError();
  // The whole file is compared, so a changed order fails as well as a changed value. The two
  // members marked above as not written at exit must leave no line.
  EXPECT_EQ(apptest::ReadText(store.Path()),
            "; Quillfern settings\n\n[Spell]\nDictAff=de_DE.aff\nDictDic=de_DE.dic\n\n"
            "[OpenAI]\nBaseUrl=http://localhost:8080\nApiKey=sk-test\nDefaultModel=m\nIncludeModel=1\n\n"
            "[Script]\nLiveAnalysis=0\n\n"
            "[Chunking]\nOrphanMaxLength=0\nMaxBlockLength=900\nMaxHeadingLength=-1\nDetectChapters=0\n");
}

TEST_F(SettingsTest, ValueChangedWhileRunningIsNeitherReadNorOverwrittenAtExit) {
  // The values are copied out here, before the store changes, so `read` holds the old ones for the
  // rest of the test.
  const AppSettings read = app::ReadAppSettings(store, nullptr);
  Put(AppSetting::kShowWhitespace, 1);
  Put(AppSetting::kIncludeModel, 1);
  app::WriteExitSettings(store, read, nullptr);
  EXPECT_FALSE(read.showWhitespace);
  // The exit does not write this setting, so the value put in meanwhile survives although the
  // member still says false.
  EXPECT_EQ(Stored(AppSetting::kShowWhitespace), u"1");
  EXPECT_EQ(Stored(AppSetting::kIncludeModel), u"0");  // an exit value: the member wins
}

// The program's end writes its exit values over the file as it is then;
// whatever else the file holds, changed by hand while the program ran or
// never read by it, stays. A value it could not read is kept beside first:
// with the file as it was read when the program read that value, else with
// the file as the hand left it.
TEST_F(SettingsTest, ExitWritesItsValuesOverTheFileAsItIsThen) {
  const std::string start =
      "; mine\n[View]\nShowWhitespace=0\n[OpenAI]\nIncludeModel=5\nBaseUrl=http://a\n"
      "[Chunking]\nMaxBlockLength=1200.5\nDetectChapters=true\n";
  struct Case {
    const char* name;
    std::string maxBlockLength;  // as the hand leaves it while the program runs
    bool keptAsRead;
  };
  // Both texts are unreadable as numbers; the second has two letters O in place of zeros. The
  // first is what the program met at load, so the copy must be the file of that time. The second
  // appeared later, so the copy must be the file as edited.
  for (const Case& c : {Case{"read at start", "1200.5", true}, Case{"typed while running", "12OO", false}}) {
    SCOPED_TRACE(c.name);
    // Empties the folder, or a copy kept by the case before could be taken for this one's.
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path())) std::filesystem::remove(entry);
    apptest::WriteText(store.Path(), start);
    ASSERT_TRUE(store.Load());
    // Taking the notices also clears them, so the check at the end sees only what the exit adds.
    platform::TakeKeptFileNotices();
    const std::string byHand =
        "; mine\n[View]\nShowWhitespace=1\n[OpenAI]\nIncludeModel=5\nBaseUrl=http://b\n# added\n"
        "[Chunking]\nMaxBlockLength=" + c.maxBlockLength + "\nDetectChapters=true\n[Hand]\nx=1\n";
    // Goes to the disk behind the store's back, after it has loaded, as an edit in another program
    // would.
    apptest::WriteText(store.Path(), byHand);
    ASSERT_TRUE(app::SaveExitSettings(store)) << store.LastError();
    // ShowWhitespace, the added comment and the Hand section stay as edited, while BaseUrl returns
    // to the value read at start. The unreadable length becomes the default 1200 in both cases.
    // Missing keys go after the last key of their section, ahead of the comment that follows it,
    // and missing sections go to the end.
    EXPECT_EQ(apptest::ReadText(store.Path()),
              "; mine\n[View]\nShowWhitespace=1\n[OpenAI]\nIncludeModel=1\nBaseUrl=http://a\nApiKey=\n"
              "DefaultModel=unsloth/qwen3.5-4b\n# added\n[Chunking]\nMaxBlockLength=1200\nDetectChapters=1\n"
              "OrphanMaxLength=200\nMaxHeadingLength=200\n[Hand]\nx=1\n\n[Spell]\nDictAff=en_US.aff\n"
              "DictDic=en_US.dic\n\n[Script]\nLiveAnalysis=1\n");
    EXPECT_EQ(apptest::ReadText(folder.Path() / "Quillfern.unreadable.ini"), c.keptAsRead ? start : byHand);
    EXPECT_EQ(platform::TakeKeptFileNotices(),
              u"The settings file could not be read; it is kept as \"Quillfern.unreadable.ini\".");
  }
}

// A value the exit would write over unread is kept at start, before the
// program first writes to the file, so the copy is the user's file and the
// status line can say so while the window is up; the exit keeps nothing more.
TEST_F(SettingsTest, AnUnreadableExitValueIsKeptAtStartAsTheFileWasRead) {
  struct Case {
    const char* name;
    std::string file;
    bool kept;
  };
  // Among duplicates the last one counts, so an unreadable value matters only in that place. An
  // unreadable ShowWhitespace keeps nothing, because the exit does not write over it. 4294967295
  // is readable although it exceeds a signed 32-bit number. The literal with the byte E7 is split
  // in two because the hex escape would otherwise take in the letter a that follows.
  const Case cases[] = {
      {"a word for a flag", "[OpenAI]\nIncludeModel=yes\nBaseUrl=http://a\n", true},
      {"a fraction for a length", "[Chunking]\nMaxBlockLength=1200.5\n", true},
      {"a word for a flag, another section", "[View]\nTheme=2\n[Chunking]\nDetectChapters=true\n", true},
      {"a duplicate read last", "[Chunking]\nMaxBlockLength=900\nMaxBlockLength=lots\n", true},
      {"a name that is not UTF-8", "[Spell]\nDictAff=fran\xE7" "ais.aff\n", true},
      {"behind a byte-order mark", "\xEF\xBB\xBF[OpenAI]\nIncludeModel=yes\n", true},
      {"a duplicate read first", "[Chunking]\nMaxBlockLength=lots\nMaxBlockLength=900\n", false},
      {"not written at exit", "[View]\nShowWhitespace=yes\n", false},
      {"all readable", "[OpenAI]\nIncludeModel=5\n[Chunking]\nMaxBlockLength=4294967295\n", false},
  };
  const std::filesystem::path kept = folder.Path() / "Quillfern.unreadable.ini";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path())) std::filesystem::remove(entry);
    platform::TakeKeptFileNotices();
    apptest::WriteText(store.Path(), c.file);
    ASSERT_TRUE(store.Load());
    // The result is true whether or not a copy was needed; the checks below tell the two apart.
    EXPECT_TRUE(app::KeepUnreadableExitSettings(store));
    EXPECT_EQ(apptest::ReadText(store.Path()), c.file);  // nothing written yet
    // The "(none)" text stands for an absent file, so one comparison covers both its presence and
    // its contents.
    EXPECT_EQ(std::filesystem::exists(kept) ? apptest::ReadText(kept) : "(none)", c.kept ? c.file : "(none)");
    EXPECT_EQ(platform::TakeKeptFileNotices(),
              c.kept ? u"The settings file could not be read; it is kept as \"Quillfern.unreadable.ini\"." : u"");

    // Start-up writes to the file, then the exit writes over the value.
    store.WriteInt(u"ImageEditor", u"AiDrawStrip", 0);
    // This save changes the settings file before the exit, so a copy made only at exit would no
    // longer match the user's own file.
    ASSERT_TRUE(store.Save()) << store.LastError();
    ASSERT_TRUE(app::SaveExitSettings(store)) << store.LastError();
    // Counts the directory entries: the settings file, and the one copy where a value was
    // unreadable. A second copy made at exit would raise the number.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), std::filesystem::directory_iterator()),
              c.kept ? 2 : 1);
    EXPECT_EQ(std::filesystem::exists(kept) ? apptest::ReadText(kept) : "(none)", c.kept ? c.file : "(none)");
    EXPECT_EQ(platform::TakeKeptFileNotices(), u"");
  }
}

TEST_F(SettingsTest, ApiKeyLivesInTheKeyringWhenOneAnswers) {
  apptest::FakeSecretStore keyring;
  // A key left in the file by a desktop without a keyring moves into it.
  Put(AppSetting::kApiKey, u"sk-old");
  // With a keyring at hand, reading also writes: the key found in the file is stored in the
  // keyring, and the entry in the file is then blanked.
  AppSettings read = app::ReadAppSettings(store, &keyring);
  EXPECT_EQ(read.apiKey, u"sk-old");
  EXPECT_EQ(keyring.secrets[std::string(app::kActiveApiKeyAccount)], "sk-old");
  // Empty, not "(missing)": the entry stays in the file without its value.
  EXPECT_EQ(Stored(AppSetting::kApiKey), u"");

  read.apiKey = u"sk-new";
  app::WriteExitSettings(store, read, &keyring);
  EXPECT_EQ(Stored(AppSetting::kApiKey), u"");
  // The file holds no key at this point, so the new one can only have come from the keyring.
  EXPECT_EQ(app::ReadAppSettings(store, &keyring).apiKey, u"sk-new");

  // Clearing the key clears the keyring too.
  read.apiKey.clear();
  app::WriteAppSetting(store, read, AppSetting::kApiKey, &keyring);
  // An empty key removes the account from the keyring instead of storing an empty secret under it.
  EXPECT_TRUE(keyring.secrets.empty());
}

TEST_F(SettingsTest, ApiKeyStaysInTheFileWhenTheKeyringCannotTakeIt) {
  struct Case {
    const char* name;
    bool available;
    bool refuseStore;
  };
  // The first case has no keyring to ask, the second has one that answers but will not store. Both
  // must end the same way, with the key in the file.
  for (const Case& c : {Case{"no keyring", false, false}, Case{"keyring refuses", true, true}}) {
    SCOPED_TRACE(c.name);
    apptest::FakeSecretStore keyring;
    keyring.available = c.available;
    keyring.refuseStore = c.refuseStore;
    // The store is shared by both cases, so this replaces the key the first one left behind.
    Put(AppSetting::kApiKey, u"sk-file");
    AppSettings read = app::ReadAppSettings(store, &keyring);
    EXPECT_EQ(read.apiKey, u"sk-file");
    // The entry is blanked only once the keyring has taken the key; blanking it after a refusal
    // would lose the user's key.
    EXPECT_EQ(Stored(AppSetting::kApiKey), u"sk-file");
    read.apiKey = u"sk-2";
    app::WriteAppSetting(store, read, AppSetting::kApiKey, &keyring);
    // A changed key takes the same way back to the file, so the next start finds the new one.
    EXPECT_EQ(Stored(AppSetting::kApiKey), u"sk-2");
    EXPECT_TRUE(keyring.secrets.empty());
  }
}

}  // namespace
