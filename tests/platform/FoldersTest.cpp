// User folders computed from HOME, the XDG variables and user-dirs.dirs.
#include "platform/Folders.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <string>

namespace fs = std::filesystem;

namespace {

// SetUp saves these four and TearDown puts them back. A test that changes a variable missing from
// this list would leave it changed for the tests that run after it in the same process.
constexpr const char* kVariables[] = {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "TMPDIR"};

// A temporary HOME with the XDG variables unset; the environment is restored
// afterwards.
class FoldersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : kVariables) {
      const char* value = std::getenv(name);
      // An unset variable is kept apart from an empty one: nullopt makes TearDown unset it, while
      // an empty string is set again as empty.
      saved_[name] = value ? std::optional<std::string>(value) : std::nullopt;
    }
    // This runs before TMPDIR is unset, so the folder is made where the caller's environment wants
    // it. mkdtemp replaces the six X's in place, so it needs the string's own writable buffer,
    // which then holds the real name.
    std::string pattern = (fs::temp_directory_path() / "folders-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    home_ = pattern;
    ::setenv("HOME", home_.c_str(), 1);
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "TMPDIR"}) ::unsetenv(name);
  }
  void TearDown() override {
    for (const auto& [name, value] : saved_) {
      if (value) {
        ::setenv(name.c_str(), value->c_str(), 1);
      } else {
        ::unsetenv(name.c_str());
      }
    }
    fs::remove_all(home_);
  }

  // A null value unsets the variable; an empty string sets it to nothing, which the tests below
  // treat as a case of its own.
  static void Set(const char* name, const char* value) {
    if (value) {
      ::setenv(name, value, 1);
    } else {
      ::unsetenv(name);
    }
  }
  static void WriteText(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
  }

  fs::path home_;
  std::map<std::string, std::optional<std::string>> saved_;
};

TEST_F(FoldersTest, BaseFoldersFollowTheirVariableOnlyWhenAbsolute) {
  struct Case {
    const char* variable;
    const char* value;  // null: unset
    fs::path (*folder)();
    const char* expectedUnderHome;  // null: the value itself
  };
  // An empty or relative value counts as no value, so "conf" gives .config under the home folder,
  // while "/etc/alt" is taken as it stands.
  const Case cases[] = {
      {"XDG_DATA_HOME", nullptr, platform::LocalAppDataFolder, ".local/share"},
      {"XDG_DATA_HOME", "", platform::LocalAppDataFolder, ".local/share"},
      {"XDG_DATA_HOME", "relative/data", platform::LocalAppDataFolder, ".local/share"},
      {"XDG_DATA_HOME", "/srv/data", platform::LocalAppDataFolder, nullptr},
      {"XDG_CONFIG_HOME", nullptr, platform::RoamingAppDataFolder, ".config"},
      {"XDG_CONFIG_HOME", "conf", platform::RoamingAppDataFolder, ".config"},
      {"XDG_CONFIG_HOME", "/etc/alt", platform::RoamingAppDataFolder, nullptr},
      {"HOME", "/home/someone", platform::HomeFolder, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.variable) + "=" + (c.value ? c.value : "(unset)"));
    Set(c.variable, c.value);
    EXPECT_EQ(c.folder(), c.expectedUnderHome ? home_ / c.expectedUnderHome : fs::path(c.value));
    // HOME goes back to the temporary folder instead of being unset, since the expected paths are
    // built on it. The comparison is made with a std::string because two equal literals need not
    // share an address.
    Set(c.variable, c.variable == std::string("HOME") ? home_.c_str() : nullptr);
  }
}

TEST_F(FoldersTest, TempFolderIsTmpdirWhenAbsoluteElseTmp) {
  const std::pair<const char*, fs::path> cases[] = {
      {nullptr, "/tmp"}, {"", "/tmp"}, {"scratch", "/tmp"}, {"/var/scratch", "/var/scratch"}};
  for (const auto& [value, expected] : cases) {
    Set("TMPDIR", value);
    EXPECT_EQ(platform::TempFolder(), expected) << (value ? value : "(unset)");
  }
}

TEST_F(FoldersTest, HomeWithoutHomeVariableComesFromThePasswordDatabase) {
  ::unsetenv("HOME");
  const passwd* entry = ::getpwuid(::getuid());
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(platform::HomeFolder(), fs::path(entry->pw_dir));
}

TEST_F(FoldersTest, ExecutableFolderHoldsTheRunningExecutable) {
  const fs::path folder = platform::ExecutableFolder();
  ASSERT_TRUE(folder.is_absolute());
  bool found = false;
  for (const auto& entry : fs::directory_iterator(folder)) {
    std::error_code error;
    // The executable's name is not needed: an entry matches when it is the same file as the
    // running one. The error overload turns an entry that cannot be resolved, such as a dangling
    // link, into no match instead of an exception.
    found = found || fs::equivalent(entry.path(), "/proc/self/exe", error);
  }
  EXPECT_TRUE(found) << folder;
}

TEST_F(FoldersTest, DocumentsFolderFromUserDirs) {
  struct Case {
    const char* name;
    std::optional<std::string> userDirs;  // nullopt: no file
    std::string expected;                 // "~" stands for the home folder
  };
  const Case cases[] = {
      {"no file", std::nullopt, "~/Documents"},
      {"under home", "XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n", "~/Docs"},
      {"braced home", "XDG_DOCUMENTS_DIR=\"${HOME}/Docs\"\n", "~/Docs"},
      {"absolute", "XDG_DOCUMENTS_DIR=\"/data/Papers/\"\n", "/data/Papers"},
      {"home itself", "XDG_DOCUMENTS_DIR=\"$HOME/\"\n", "~"},
      {"relative ignored", "XDG_DOCUMENTS_DIR=\"Docs\"\n", "~/Documents"},
      {"unterminated ignored", "XDG_DOCUMENTS_DIR=\"$HOME/Docs\n", "~/Documents"},
      {"lookalike name ignored", "XDG_DOCUMENTS_DIRS=\"$HOME/Docs\"\n", "~/Documents"},
      {"escapes", "XDG_DOCUMENTS_DIR=\"$HOME/My \\\"Books\\\" \\$1\"\n", "~/My \"Books\" $1"},
      {"typical file",
       "# This file is written by xdg-user-dirs-update\n"
       "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
       "  XDG_DOCUMENTS_DIR = \"$HOME/Dokumente\"  \r\n"
       "XDG_MUSIC_DIR=\"$HOME/Musik\"",
       "~/Dokumente"},
      {"commented out", "#XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n", "~/Documents"},
      {"last valid line wins",
       "XDG_DOCUMENTS_DIR=\"$HOME/First\"\nXDG_DOCUMENTS_DIR=\"/abs/Second\"\nXDG_DOCUMENTS_DIR=\"bad\"\n",
       "/abs/Second"},
      {"unicode", "XDG_DOCUMENTS_DIR=\"$HOME/Документы\"\n", "~/Документы"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path file = home_ / ".config" / "user-dirs.dirs";
    // The previous case's file must not reach this one. Removing a file that is not there is no
    // error, which the first case relies on.
    fs::remove(file);
    if (c.userDirs) WriteText(file, *c.userDirs);
    // "~/Docs" loses its first character and becomes the home path followed by "/Docs"; joining
    // with the path operator would drop the home folder, as "/Docs" is absolute.
    const fs::path expected =
        c.expected.starts_with("~") ? fs::path(home_.string() + c.expected.substr(1)) : fs::path(c.expected);
    EXPECT_EQ(platform::DocumentsFolder(), expected);
  }
}

TEST_F(FoldersTest, UserDirsIsReadFromXdgConfigHomeAndNothingIsCreated) {
  const fs::path config = home_ / "elsewhere";
  // This file is a decoy in the default place: reading it would give Wrong, so the test fails if
  // XDG_CONFIG_HOME is passed over.
  WriteText(home_ / ".config" / "user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Wrong\"\n");
  WriteText(config / "user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Right\"\n");
  ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);

  EXPECT_EQ(platform::DocumentsFolder(), home_ / "Right");
  EXPECT_FALSE(fs::exists(home_ / "Right"));
  platform::LocalAppDataFolder();
  EXPECT_FALSE(fs::exists(home_ / ".local"));
}

}  // namespace
