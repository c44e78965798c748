// The INI settings store: round trips, the file format, damaged files.
#include "platform/SettingsStore.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/AtomicFile.h"
#include "platform/KeptFiles.h"
#include "platform/Log.h"

namespace fs = std::filesystem;
using namespace std::string_literals;

namespace {

// Fixture giving each test its own temporary folder and a settings path two levels below it.
// Nothing exists at that path until a test writes there, so a test that saves first also checks
// that Save creates the parent folder.
class SettingsStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the six X characters in place, so it needs a writable buffer, and the
    // folder's real name is read back from that same string.
    std::string pattern = (fs::temp_directory_path() / "settings-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
    path_ = folder_ / "Corvantique" / "Quillfern.ini";
  }
  void TearDown() override { fs::remove_all(folder_); }

  // Puts exact bytes on disk: binary mode leaves line ends alone, any earlier content is replaced,
  // and the temporary stream closes at the end of its statement, so the next read sees the whole
  // text.
  void WriteFile(const std::string& text) const {
    fs::create_directories(path_.parent_path());
    std::ofstream(path_, std::ios::binary) << text;
  }
  std::string ReadFile() const {
    const std::vector<std::uint8_t> bytes = platform::ReadFileBytes(path_);
    return std::string(bytes.begin(), bytes.end());
  }
  // Reads the file into a fresh store, so that checks on the result see what reached the disk and
  // not the memory of the store that wrote it. It uses EXPECT because ASSERT cannot be used in a
  // function that returns a value.
  platform::SettingsStore Reloaded() const {
    platform::SettingsStore store(path_);
    EXPECT_TRUE(store.Load()) << store.LastError();
    return store;
  }

  fs::path folder_;
  fs::path path_;
};

// Makes a plain name from an index by one letter: 0 gives "valuea" and 19, the last of the twenty
// texts below, gives "valuet".
std::u16string ValueName(std::size_t index) {
  return u"value" + std::u16string(1, static_cast<char16_t>(u'a' + index));
}

// Permission bits only; the mask drops the file type. stat follows links, so for a link this is
// the mode of the file it leads to.
unsigned ModeOf(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0);
  return info.st_mode & 0777;
}

TEST_F(SettingsStoreTest, TrickyStringsNamesAndSectionsSurviveSaveAndLoad) {
  // Each text holds something a line-based format could lose or misread: spaces at the ends, line
  // breaks, backslash sequences meant literally, comment and header marks, and lone surrogates,
  // which have no valid UTF-8 form.
  const std::u16string texts[] = {
      u"",
      u"plain",
      u"a=b=c",
      u"  leading spaces",
      u"trailing spaces  ",
      u" ",
      u"line one\nline two\r\nline three\r",
      u"back\\slash\\",
      u"\\n is not a newline",
      u"\\x41 stays as typed",
      u"[not a section]",
      u"; not a comment",
      u"# not a comment",
      u"tab\there",
      u"controls \x01\x1F\x7F",
      u"ünïcødé 漢字 😀",
      u"lone \xD800 high and \xDC00 low",
      u"=",
      u"]",
      u"\\",
  };
  // Section names that could upset a header line: a bracket inside, spaces at the ends, a second
  // opening bracket and an equals sign.
  const std::u16string sections[] = {u"General", u"Sec]tion", u" spaced ", u"[x", u"a=b", u"Ünï"};

  platform::SettingsStore store(path_);
  for (std::size_t s = 0; s < std::size(sections); ++s) {
    for (std::size_t i = 0; i < std::size(texts); ++i) {
      // Each text serves as a value and, where not empty, as a name.
      store.WriteString(sections[s], ValueName(i), texts[i]);
      // The value is the text's own index, so two names that were wrongly merged on the way would
      // show up as one of them returning the other's number.
      if (!texts[i].empty()) store.WriteInt(sections[s], texts[i], static_cast<int>(i));
    }
  }
  ASSERT_TRUE(store.Save()) << store.LastError();

  const platform::SettingsStore loaded = Reloaded();
  for (std::size_t s = 0; s < std::size(sections); ++s) {
    for (std::size_t i = 0; i < std::size(texts); ++i) {
      SCOPED_TRACE(testing::Message() << "section " << s << ", text " << i);
      // The default differs from all the texts, so a lost value is not mistaken for the stored
      // empty string.
      EXPECT_EQ(loaded.GetString(sections[s], ValueName(i), u"missing"), texts[i]);
      if (!texts[i].empty()) {
        EXPECT_EQ(loaded.GetInt(sections[s], texts[i], -1), static_cast<int>(i));
      }
    }
  }
}

TEST_F(SettingsStoreTest, FileIsReadableIniInWritingOrder) {
  platform::SettingsStore store(path_);
  store.WriteInt(u"General", u"Zoom", 150);
  store.WriteString(u"Recent", u"File1", u"/home/me/Café novel.qfk");
  // General already exists, so Theme joins it above Recent, though it is written later. The
  // leading space is stored as \x20, since plain spaces around a value are dropped on reading, and
  // the line break as \n.
  store.WriteString(u"General", u"Theme", u" Dark\n");
  store.WriteBinary(u"Window", u"Placement", std::vector<std::uint8_t>{0x00, 0x2C, 0xFF});
  // In the name, the semicolon would start a comment and the equals sign would end the name, so
  // both get a backslash. The bracket in the value needs none.
  store.WriteString(u"Odd", u";key=", u"x]");
  ASSERT_TRUE(store.Save());

  EXPECT_EQ(ReadFile(),
            "; Quillfern settings\n"
            "\n[General]\nZoom=150\nTheme=\\x20Dark\\n\n"
            "\n[Recent]\nFile1=/home/me/Café novel.qfk\n"
            "\n[Window]\nPlacement=002cff\n"
            "\n[Odd]\n\\;key\\==x]\n");
}

TEST_F(SettingsStoreTest, IntegersRoundTripAndBadTextGivesTheDefault) {
  platform::SettingsStore store(path_);
  const int values[] = {0, 1, -1, INT_MAX, INT_MIN};
  for (int value : values) {
    store.WriteInt(u"Numbers", u"n", value);
    ASSERT_TRUE(store.Save());
    // The default 7 is not among the values, so a value that failed to load cannot pass.
    EXPECT_EQ(Reloaded().GetInt(u"Numbers", u"n", 7), value);
  }

  // Text up to the unsigned 32-bit maximum is taken and wraps: 4294967295 reads as -1. One more
  // than that, or one below INT_MIN, gives the default, as do a plus sign, a hex prefix, an
  // exponent, trailing letters and empty text.
  const std::pair<const char*, int> texts[] = {
      {"42", 42},       {"-7", -7},         {"4294967295", -1}, {"4294967296", 99}, {"-2147483649", 99},
      {"12x", 99},      {"", 99},           {"0x10", 99},       {"+5", 99},         {"1e3", 99},
      {"٣", 99},  // an Arabic-Indic digit is not a number here
  };
  for (const auto& [text, expected] : texts) {
    WriteFile(std::string("[Numbers]\nn=") + text + "\n");
    EXPECT_EQ(Reloaded().GetInt(u"Numbers", u"n", 99), expected) << text;
  }
}

TEST_F(SettingsStoreTest, BinaryValuesRoundTripAndBadHexIsMissing) {
  std::vector<std::uint8_t> all(256);
  for (std::size_t i = 0; i < all.size(); ++i) all[i] = static_cast<std::uint8_t>(i);
  // The empty vector must come back as a present, empty value and not as a missing one. The last
  // case holds all 256 byte values, so each two-digit hex pair is used.
  const std::vector<std::uint8_t> cases[] = {{}, {0x00}, {0xAB, 0xCD}, all};

  for (const auto& bytes : cases) {
    platform::SettingsStore store(path_);
    store.WriteBinary(u"Blobs", u"b", bytes);
    ASSERT_TRUE(store.Save());
    EXPECT_EQ(Reloaded().GetBinary(u"Blobs", u"b"), bytes);
  }

  // Capital hex digits are accepted although saving writes small ones. Three digits do not make
  // whole bytes and "zz" is not hex, so both read as if the name were absent.
  WriteFile("[Blobs]\nupper=ABCDEF\nodd=abc\nbad=zz\n");
  const platform::SettingsStore loaded = Reloaded();
  EXPECT_EQ(loaded.GetBinary(u"Blobs", u"upper"), (std::vector<std::uint8_t>{0xAB, 0xCD, 0xEF}));
  EXPECT_EQ(loaded.GetBinary(u"Blobs", u"odd"), std::nullopt);
  EXPECT_EQ(loaded.GetBinary(u"Blobs", u"bad"), std::nullopt);
  EXPECT_EQ(loaded.GetBinary(u"Blobs", u"absent"), std::nullopt);
}

TEST_F(SettingsStoreTest, NamesCompareWithoutAsciiCaseAndKeepTheirFirstSpelling) {
  platform::SettingsStore store(path_);
  store.WriteInt(u"General", u"ZoomLevel", 1);
  // This finds the value written just before, so it changes the number to 2, while the file keeps
  // the spelling "ZoomLevel" from the first write.
  store.WriteInt(u"GENERAL", u"zoomlevel", 2);
  store.WriteString(u"general", u"Title", u"t");

  EXPECT_EQ(store.GetInt(u"gEnErAl", u"ZOOMLEVEL", 0), 2);
  EXPECT_EQ(store.GetString(u"GENERAL", u"title", u""), u"t");
  // Case folding is ASCII only: these are different names.
  store.WriteInt(u"General", u"Ä", 1);
  EXPECT_EQ(store.GetInt(u"General", u"ä", 0), 0);

  ASSERT_TRUE(store.Save());
  EXPECT_EQ(ReadFile(), "; Quillfern settings\n\n[General]\nZoomLevel=2\nTitle=t\nÄ=1\n");
  EXPECT_EQ(Reloaded().GetInt(u"general", u"zoomLEVEL", 0), 2);

  // Deleting folds case in the same way as reading and writing, for values and for whole sections.
  store.DeleteValue(u"GENERAL", u"TITLE");
  EXPECT_EQ(store.GetString(u"General", u"Title", u"gone"), u"gone");
  store.DeleteSection(u"general");
  EXPECT_EQ(store.GetInt(u"General", u"ZoomLevel", -5), -5);
}

TEST_F(SettingsStoreTest, SavedFileIsPrivateInAPrivateFolder) {
  // With no umask, the modes checked below come from the store alone; a strict umask could hide a
  // file created too open.
  const mode_t oldUmask = ::umask(0);
  platform::SettingsStore store(path_);
  store.WriteString(u"Server", u"apiKey", u"secret");
  // The result is held and not asserted at once: a failed ASSERT leaves the function, and the
  // process would keep the empty umask for later tests.
  const bool saved = store.Save();
  ::umask(oldUmask);
  ASSERT_TRUE(saved) << store.LastError();

  EXPECT_EQ(ModeOf(path_), 0600u);
  EXPECT_EQ(ModeOf(path_.parent_path()), 0700u);
}

TEST_F(SettingsStoreTest, SaveMakesAReadableFilePrivate) {
  WriteFile("[A]\nb=1\n");
  // The mode is set outright because the one WriteFile leaves depends on the umask. Save must
  // narrow it to 0600, not carry it over.
  ASSERT_EQ(::chmod(path_.c_str(), 0644), 0);
  platform::SettingsStore store = Reloaded();
  store.WriteInt(u"A", u"b", 2);
  ASSERT_TRUE(store.Save());
  EXPECT_EQ(ModeOf(path_), 0600u);
}

TEST_F(SettingsStoreTest, DamagedLinesAreSkipped) {
  // The s suffix makes this a std::string of full length; as a plain C string it would end at the
  // zero byte in the junk line. The text opens with a UTF-8 byte order mark. [Good] comes twice,
  // and the second one continues the first, so the later a=10 replaces a=1.
  WriteFile(
      "\xEF\xBB\xBF"
      "orphan=before any section\n"
      "[Good]\n"
      "a=1\n"
      "no equals sign here\n"
      "bad=escape at end\\\n"
      "badhex=\\xZ1\n"
      "short=\\u12\n"
      "utf8=\xC3\x28 broken\n"
      "\x00\x01\x02 binary junk\n"
      "   b = 2   \r\n"
      "; comment=5\n"
      "[Unclosed\n"
      "lost=3\n"
      "[Trailing] junk\n"
      "lost2=4\n"
      "[Good] ; comment after a header\n"
      "c=3\n"
      "a=10\n"s);
  const platform::SettingsStore store = Reloaded();

  EXPECT_EQ(store.GetInt(u"Good", u"a", 0), 10);
  EXPECT_EQ(store.GetInt(u"Good", u"b", 0), 2);
  EXPECT_EQ(store.GetInt(u"Good", u"c", 0), 3);
  // The byte C3 starts a two-byte sequence that 28 does not continue. Only the bad byte becomes
  // U+FFFD, and the "(" after it is kept, so the line is mended and not skipped.
  EXPECT_EQ(store.GetString(u"Good", u"utf8", u""), u"\xFFFD( broken");
  // All names are looked up in [Good]: values after a damaged header must not fall into the
  // section before it, and "; comment" is the name the comment line would have had.
  for (const char16_t* name : {u"orphan", u"bad", u"badhex", u"short", u"lost", u"lost2", u"; comment"}) {
    EXPECT_EQ(store.GetString(u"Good", name, u"absent"), u"absent") << testing::PrintToString(std::u16string(name));
  }
  EXPECT_EQ(store.GetInt(u"Unclosed", u"lost", 0), 0);
  EXPECT_EQ(store.GetInt(u"Trailing", u"lost2", 0), 0);
}

TEST_F(SettingsStoreTest, RandomBytesNeverBreakLoading) {
  // The characters that mean something to the parser, plus bytes that break UTF-8, so that short
  // random texts often hit its special cases.
  static constexpr char kPieces[] = "[]=;#\\\n\r xu0aZ\x80\xC3\xFF\t";
  std::mt19937 generator(12345);
  // Both bounds are included and sizeof counts the closing zero: 18 characters give a size of 19
  // and a last index of 17.
  std::uniform_int_distribution<std::size_t> pick(0, sizeof kPieces - 2);
  for (int round = 0; round < 100; ++round) {
    // Lengths run from 0, an empty file, to 396 bytes in the last round.
    std::string text(static_cast<std::size_t>(round) * 4, ' ');
    for (char& c : text) c = kPieces[pick(generator)];
    WriteFile(text);
    platform::SettingsStore store(path_);
    // Damaged content is not a failed load; Load must return true whatever the bytes are.
    ASSERT_TRUE(store.Load());
    // Whatever was read saves and reads back the same.
    store.WriteInt(u"x", u"y", 1);
    ASSERT_TRUE(store.Save());
    // The first save may tidy what was read, so it is the baseline: loading it and saving again
    // must not change a byte.
    const std::string first = ReadFile();
    ASSERT_TRUE(store.Load());
    ASSERT_TRUE(store.Save());
    EXPECT_EQ(ReadFile(), first);
  }
}

TEST_F(SettingsStoreTest, WritesStayInMemoryUntilSaved) {
  {
    platform::SettingsStore store(path_);
    EXPECT_TRUE(store.Load());  // a missing file is an empty store
    EXPECT_FALSE(store.IsDirty());
    store.WriteInt(u"A", u"b", 1);
    EXPECT_TRUE(store.IsDirty());
  }
  EXPECT_FALSE(fs::exists(path_));  // the destructor does not save

  platform::SettingsStore store(path_);
  store.WriteInt(u"A", u"b", 1);
  // Flush saves the pending change and clears the dirty mark, here with a file that does not exist
  // yet.
  EXPECT_TRUE(store.Flush());
  EXPECT_FALSE(store.IsDirty());
  store.WriteInt(u"A", u"b", 1);  // same value: nothing to save
  EXPECT_FALSE(store.IsDirty());
  EXPECT_EQ(Reloaded().GetInt(u"A", u"b", 0), 1);
}

TEST_F(SettingsStoreTest, FailedSaveAndLoadSayWhyAndLoseNothing) {
  WriteFile("[A]\nb=1\n");
  // This path uses an existing file as if it were a folder, so the save must fail whatever rights
  // the test runs with.
  platform::SettingsStore blocked(folder_ / "Corvantique" / "Quillfern.ini" / "inside.ini");
  blocked.WriteInt(u"A", u"b", 2);
  EXPECT_FALSE(blocked.Save());
  EXPECT_FALSE(blocked.LastError().empty());
  // The change stays pending after the failure, so a later save can still write it.
  EXPECT_TRUE(blocked.IsDirty());
  EXPECT_EQ(blocked.GetInt(u"A", u"b", 0), 2);

  platform::SettingsStore store(folder_);  // a folder is not a settings file
  // Written before Load, so that the failed load can be seen to leave the values in memory alone.
  store.WriteInt(u"A", u"b", 3);
  EXPECT_FALSE(store.Load());
  EXPECT_NE(store.LastError().find(folder_.string()), std::string::npos) << store.LastError();
  EXPECT_EQ(store.GetInt(u"A", u"b", 0), 3);
}

// A file that cannot be read at all (too large, say) is kept beside itself
// when it is read, since a save then writes every value from memory. Lines
// that cannot be read (a damaged header, as a hand edit leaves it) stay where
// they are; a save that writes over one (a value that is not UTF-8) keeps
// the file first. The user is told once.
TEST_F(SettingsStoreTest, AFileNotReadWholeIsKeptBesideBeforeItIsWrittenOver) {
  // What each file should lead to: what Load returns, whether the copy exists right after loading,
  // and whether it exists after the saves.
  struct Case {
    const char* name;
    std::string bytes;
    bool loads;
    bool keptAtLoad;
    bool kept;
  };
  // The first file's damaged header is not written over, so no copy is made. In the second,
  // DictAff holds a lone E7 byte and is overwritten below; its literal is split so that the "a" is
  // not taken as another hex digit. The third passes the limit of 16,777,216 bytes by the 15 bytes
  // before its semicolons, so it is copied at load.
  const Case cases[] = {
      {"a damaged header", "; mine\n[OpenAI\nBaseUrl=http://127.0.0.1:8080\n[View]\nTheme=2\n", true, false, false},
      {"a value that is not UTF-8", "[View]\nTheme=2\n[Spell]\nDictAff=fran\xE7" "ais.aff\n", true, false, true},
      {"too large to read", "[View]\nTheme=2\n" + std::string(16 << 20, ';'), false, true, true},
  };
  const fs::path kept = path_.parent_path() / "Quillfern.unreadable.ini";
  const std::vector<std::uint8_t> none;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starting without the folder removes the last case's copy, which the existence checks and the
    // file count below would otherwise see.
    fs::remove_all(path_.parent_path());
    WriteFile(c.bytes);
    const std::vector<std::uint8_t> bytes(c.bytes.begin(), c.bytes.end());
    std::vector<std::string> logged;
    const auto previous = platform::SetLogSink([&](std::string_view line) { logged.emplace_back(line); });
    // Discards notices left by earlier work, so that the text checked at the end belongs to this
    // case alone.
    platform::TakeKeptFileNotices();
    platform::SettingsStore store(path_);
    EXPECT_EQ(store.Load(), c.loads) << store.LastError();
    // A file that failed to load gives no values at all, not even the readable Theme at its start.
    EXPECT_EQ(store.GetInt(u"View", u"Theme", 0), c.loads ? 2 : 0);
    EXPECT_EQ(fs::exists(kept), c.keptAtLoad);
    store.WriteInt(u"View", u"Theme", 3);
    store.WriteString(u"Spell", u"DictAff", u"de_DE.aff");
    ASSERT_TRUE(store.Save()) << store.LastError();
    // A second load and save must add neither another copy nor another log line; the counts below
    // would show either.
    ASSERT_TRUE(store.Load());
    ASSERT_TRUE(store.Save());
    platform::SetLogSink(previous);
    EXPECT_EQ(Reloaded().GetInt(u"View", u"Theme", 0), 3);
    EXPECT_EQ(Reloaded().GetString(u"Spell", u"DictAff", u""), u"de_DE.aff");
    // A missing copy compares as empty bytes. The third copy is larger than 16 MiB, hence the size
    // of 32 MiB given here.
    EXPECT_EQ(fs::exists(kept) ? platform::ReadFileBytes(kept, 32 << 20) : none, c.kept ? bytes : none);
    // Two entries are the settings file and its copy, so this also catches temporary files left
    // behind by a save.
    EXPECT_EQ(std::distance(fs::directory_iterator(path_.parent_path()), fs::directory_iterator()), c.kept ? 2 : 1);
    ASSERT_EQ(logged.size(), c.kept ? 1u : 0u);
    if (c.kept) {
      EXPECT_NE(logged[0].find("the settings file"), std::string::npos) << logged[0];
      EXPECT_EQ(platform::TakeKeptFileNotices(),
                u"The settings file could not be read; it is kept as \"Quillfern.unreadable.ini\".");
    } else {
      // The damaged header and the line under it must still stand in the file exactly as they
      // were.
      EXPECT_NE(ReadFile().find("[OpenAI\nBaseUrl=http://127.0.0.1:8080\n"), std::string::npos) << ReadFile();
      EXPECT_EQ(platform::TakeKeptFileNotices(), u"");
    }
  }
}

// A save writes the values the program changed, each over what the file
// holds then: comments, values the program does not know and lines changed
// by hand while it runs all stay, and memory is not read again.
TEST_F(SettingsStoreTest, ASaveWritesItsValuesOverTheFileAsItIsThen) {
  WriteFile("; my notes\n# more notes\n[View]\nTheme=2\nShowWhitespace=0\nLater=kept\n\n; the connection\n"
            "[OpenAI]\nBaseUrl=http://a\n[Recent]\nFile1=a\nFile2=b\n");
  platform::SettingsStore store = Reloaded();
  // The hand edit changes ShowWhitespace from 0 to 1 and adds a section whose last line has no
  // line break, which the next real save has to supply before it appends.
  const std::string byHand =
      "; my notes\n# more notes\n[View]\nTheme=2\nShowWhitespace=1\nLater=kept\n\n; the connection\n"
      "[OpenAI]\nBaseUrl=http://a\n[Recent]\nFile1=a\nFile2=b\n[Hand]\nx=1";
  WriteFile(byHand);
  EXPECT_TRUE(store.Flush());  // nothing changed: nothing written
  EXPECT_EQ(ReadFile(), byHand);

  store.WriteInt(u"View", u"Theme", 3);
  store.WriteString(u"OpenAI", u"DefaultModel", u"m");
  store.WriteInt(u"Spell", u"n", 1);
  store.DeleteValue(u"Recent", u"File2");
  // Memory still holds the 0 read at the start while the file has 1. As the program did not change
  // this value, the save below must leave the 1 alone.
  EXPECT_EQ(store.GetInt(u"View", u"ShowWhitespace", 9), 0);
  ASSERT_TRUE(store.Save()) << store.LastError();
  // A new value goes to the end of its section, before the next header. A new section goes to the
  // end of the file after a blank line, and a deleted value takes its whole line with it.
  EXPECT_EQ(ReadFile(),
            "; my notes\n# more notes\n[View]\nTheme=3\nShowWhitespace=1\nLater=kept\n\n; the connection\n"
            "[OpenAI]\nBaseUrl=http://a\nDefaultModel=m\n[Recent]\nFile1=a\n[Hand]\nx=1\n\n[Spell]\nn=1\n");
  EXPECT_EQ(ModeOf(path_), 0600u);

  // Deleting and then writing the same section drops its old lines, File1=a included, and starts
  // it afresh at the end of the file.
  store.DeleteSection(u"Recent");
  store.WriteInt(u"Recent", u"File1", 5);
  ASSERT_TRUE(store.Save()) << store.LastError();
  EXPECT_EQ(ReadFile(),
            "; my notes\n# more notes\n[View]\nTheme=3\nShowWhitespace=1\nLater=kept\n\n; the connection\n"
            "[OpenAI]\nBaseUrl=http://a\nDefaultModel=m\n[Hand]\nx=1\n\n[Spell]\nn=1\n\n[Recent]\nFile1=5\n");
  EXPECT_EQ(std::distance(fs::directory_iterator(path_.parent_path()), fs::directory_iterator()), 1);
}

// A value the program cannot read (a word or a fraction where it reads an
// integer) stays in the file until the program writes that value; then the
// file is kept beside itself first, once, as it was read: the copy holds
// none of the program's own writes made since.
TEST_F(SettingsStoreTest, AValueTheProgramCannotReadIsKeptBeforeItIsWrittenOver) {
  const std::string bytes =
      "[OpenAI]\nIncludeModel=yes\n[Chunking]\nMaxBlockLength=1200.5\nDetectChapters=true\nOrphanMaxLength=200\n"
      "[View]\nTheme=2\n";
  WriteFile(bytes);
  std::vector<std::string> logged;
  const auto previous = platform::SetLogSink([&](std::string_view line) { logged.emplace_back(line); });
  platform::TakeKeptFileNotices();
  platform::SettingsStore store = Reloaded();
  store.WriteInt(u"View", u"Theme", 3);
  // Theme and OrphanMaxLength both held proper integers, so this first save overwrites nothing
  // unreadable and makes no copy.
  store.WriteInt(u"Chunking", u"OrphanMaxLength", 100);
  ASSERT_TRUE(store.Save()) << store.LastError();
  const fs::path kept = path_.parent_path() / "Quillfern.unreadable.ini";
  EXPECT_FALSE(fs::exists(kept));
  const std::string before = ReadFile();
  EXPECT_NE(before.find("IncludeModel=yes\n"), std::string::npos) << before;

  store.WriteInt(u"OpenAI", u"IncludeModel", 0);
  store.WriteInt(u"Chunking", u"MaxBlockLength", 1200);
  store.WriteInt(u"Chunking", u"DetectChapters", 1);
  ASSERT_TRUE(store.Save()) << store.LastError();
  // The file on disk already had Theme=3 from the first save, yet the copy must show Theme=2: it
  // is made from the bytes as they were loaded, not from the file as it stands now.
  EXPECT_EQ(platform::ReadFileBytes(kept), std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
  EXPECT_EQ(ReadFile(),
            "[OpenAI]\nIncludeModel=0\n[Chunking]\nMaxBlockLength=1200\nDetectChapters=1\nOrphanMaxLength=100\n"
            "[View]\nTheme=3\n");
  // These values are readable by now, so saving them again must bring no second copy and no second
  // log line.
  for (const char16_t* name : {u"MaxBlockLength", u"DetectChapters"}) store.Resave(u"Chunking", name);
  ASSERT_TRUE(store.Save()) << store.LastError();
  platform::SetLogSink(previous);
  EXPECT_EQ(std::distance(fs::directory_iterator(path_.parent_path()), fs::directory_iterator()), 2);
  ASSERT_EQ(logged.size(), 1u);
  // Three unreadable values were overwritten in one save, but a single line is logged, and it
  // names the first of them.
  EXPECT_NE(logged[0].find("\"IncludeModel\" of [OpenAI] cannot be read"), std::string::npos) << logged[0];
  EXPECT_EQ(platform::TakeKeptFileNotices(),
            u"The settings file could not be read; it is kept as \"Quillfern.unreadable.ini\".");
}

TEST_F(SettingsStoreTest, DefaultPathIsUnderTheConfigFolder) {
  const char* old = std::getenv("XDG_CONFIG_HOME");
  // Copied before setenv, which may invalidate the pointer from getenv. The optional keeps an
  // unset variable apart from one set to empty text, so the right state is restored.
  const std::optional<std::string> saved = old ? std::optional<std::string>(old) : std::nullopt;
  ::setenv("XDG_CONFIG_HOME", folder_.c_str(), 1);
  const fs::path path = platform::DefaultSettingsPath();
  if (saved) {
    ::setenv("XDG_CONFIG_HOME", saved->c_str(), 1);
  } else {
    ::unsetenv("XDG_CONFIG_HOME");
  }
  EXPECT_EQ(path, folder_ / "Corvantique" / "Quillfern.ini");
}

}  // namespace

TEST_F(SettingsStoreTest, SettingsTooLargeToLoadAreNeverSaved) {
  WriteFile("[A]\nb=1\n");
  const std::string before = ReadFile();
  platform::SettingsStore store(path_);
  ASSERT_TRUE(store.Load());
  store.WriteString(u"A", u"huge", std::u16string(9 << 20, u'\u00E9'));  // two UTF-8 bytes each: 18 MB
  // The limit is the one that applies to loading, so a larger file could not be read back. Save
  // refuses before it touches the old file, and the change stays pending.
  EXPECT_FALSE(store.Save());
  // The file's "[A]\nb=1\n" (8), "huge=" (5), 18,874,368 bytes and "\n".
  EXPECT_EQ(store.LastError(),
            "the settings would take 18,874,382 bytes, more than the 16,777,216 bytes a settings file may hold; they "
            "were not saved");
  EXPECT_EQ(ReadFile(), before);
  EXPECT_TRUE(store.IsDirty());
  // Without the huge value the settings fit again, and the same store can save without being
  // reloaded.
  store.DeleteValue(u"A", u"huge");
  EXPECT_TRUE(store.Save()) << store.LastError();
  EXPECT_EQ(Reloaded().GetInt(u"A", u"b", 0), 1);
}

TEST_F(SettingsStoreTest, ASettingsFileThatIsALinkIsSavedWhereItLeads) {
  // The real file lies outside the settings folder, as when settings are shared through a link.
  const fs::path synced = folder_ / "synced.ini";
  {
    std::ofstream(synced, std::ios::binary) << "[A]\nb=1\n";
  }
  fs::create_directories(path_.parent_path());
  fs::create_symlink(synced, path_);
  platform::SettingsStore store(path_);
  ASSERT_TRUE(store.Load());
  store.WriteInt(u"A", u"b", 2);
  ASSERT_TRUE(store.Save()) << store.LastError();
  // Replacing the file at the link's own path would leave an ordinary file there and the linked
  // one unchanged. The link must survive, and its target gets both the new value and the private
  // mode.
  EXPECT_TRUE(fs::is_symlink(path_));
  EXPECT_EQ(Reloaded().GetInt(u"A", u"b", 0), 2);
  EXPECT_EQ(ModeOf(synced), 0600u);
}

TEST_F(SettingsStoreTest, ManyNamesParseAndLaterDuplicatesWin) {
  // The parse finds names by hash, so many of them stay cheap (the benchmark
  // times 100,000); duplicates in any case still replace earlier values.
  std::string text = "[S]\n";
  for (int i = 0; i < 20'000; ++i) text += "k" + std::to_string(i) + "=" + std::to_string(i) + "\n";
  // K7 replaces k7 within the section, and [s] continues [S], so k8 is replaced from a second
  // header.
  text += "K7=seven\n[s]\nk8=eight\n";
  WriteFile(text);
  const platform::SettingsStore store = Reloaded();
  EXPECT_EQ(store.GetString(u"S", u"k7", u""), u"seven");
  EXPECT_EQ(store.GetString(u"S", u"k8", u""), u"eight");
  EXPECT_EQ(store.GetInt(u"S", u"k19999", 0), 19999);
}
