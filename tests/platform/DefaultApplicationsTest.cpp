// The desktop's default programs: the program its MIME defaults name for a
// type of file, none for a type no program is set up for, and an answer of a
// test's own in their place.
#include "platform/DefaultApplications.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/TempFolder.h"

namespace {

// The desktop's folders are read once per process, from the environment as
// it is then: each lookup runs in a child of its own whose desktop is the
// folder's.
TEST(DefaultApplicationsDeathTest, TheDesktopsDefaultsNameTheProgramOrNone) {
  testing_support::TempFolder desktop("default-applications");
  desktop.Write("data/applications/viewer.desktop",
                "[Desktop Entry]\nType=Application\nName=Viewer\nExec=true %f\nMimeType=application/pdf;\n");
  desktop.Write("config/mimeapps.list", "[Default Applications]\napplication/pdf=viewer.desktop\n");
  const auto lookedUp = [&](const char* type, const std::string& expected) {
    ::setenv("XDG_DATA_HOME", (desktop / "data").c_str(), 1);
    ::setenv("XDG_DATA_DIRS", (desktop / "none").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (desktop / "config").c_str(), 1);
    ::setenv("XDG_CONFIG_DIRS", (desktop / "none").c_str(), 1);
    std::exit(platform::DefaultApplicationFor(type) == expected ? 0 : 1);
  };
  EXPECT_EXIT(lookedUp("application/pdf", "viewer.desktop"), ::testing::ExitedWithCode(0), "");
  EXPECT_EXIT(lookedUp("application/epub+zip", ""), ::testing::ExitedWithCode(0), "");
  desktop.Write("config/mimeapps.list", "[Default Applications]\napplication/pdf=gone.desktop\n");
  EXPECT_EXIT(lookedUp("application/pdf", ""), ::testing::ExitedWithCode(0), "")
      << "a default whose program is not installed is no program";
}

// A file is opened with the program the desktop's defaults name, started
// through GIO: it gets the file; one that cannot be started (it runs in a
// terminal, and there is none to be found) is a failure, as is a type no
// program is set up for.
TEST(DefaultApplicationsDeathTest, TheProgramTheDefaultsNameIsStartedWithTheFile) {
  testing_support::TempFolder desktop("default-applications");
  desktop.Write("viewer", "#!/bin/sh\necho \"$2\" > \"$1\"\n");
  std::filesystem::permissions(desktop / "viewer", std::filesystem::perms::owner_all);
  desktop.Write("config/mimeapps.list", "[Default Applications]\napplication/pdf=viewer.desktop\n");
  desktop.Write("none/.keep", "");
  const std::filesystem::path opened = desktop / "opened.txt", file = desktop / "book.pdf";
  const auto launched = [&](bool inTerminal, const char* type) {
    desktop.Write("data/applications/viewer.desktop",
                  "[Desktop Entry]\nType=Application\nName=Viewer\nExec=" + (desktop / "viewer").string() + " " +
                      opened.string() + " %f\nMimeType=application/pdf;\n" + (inTerminal ? "Terminal=true\n" : ""));
    ::setenv("XDG_DATA_HOME", (desktop / "data").c_str(), 1);
    ::setenv("XDG_DATA_DIRS", (desktop / "none").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (desktop / "config").c_str(), 1);
    ::setenv("XDG_CONFIG_DIRS", (desktop / "none").c_str(), 1);
    ::setenv("PATH", (desktop / "none").c_str(), 1);
    if (!platform::LaunchDefaultApplication(file, type)) std::exit(3);
    std::string handed;
    for (int wait = 0; wait < 1500 && handed.empty(); ++wait) {
      ::usleep(20'000);
      std::ifstream(opened) >> handed;
    }
    std::exit(handed == file.string() ? 0 : 4);
  };
  EXPECT_EXIT(launched(false, "application/pdf"), ::testing::ExitedWithCode(0), "");
  EXPECT_EXIT(launched(true, "application/pdf"), ::testing::ExitedWithCode(3), "");
  EXPECT_EXIT(launched(false, "application/epub+zip"), ::testing::ExitedWithCode(3), "");
}

TEST(DefaultApplicationsTest, ASourceOfTheTestsOwnAnswersInstead) {
  platform::SetDefaultApplicationSource([](std::string_view type) {
    return std::string(type == "application/pdf" ? "" : "reader.desktop");
  });
  EXPECT_EQ(platform::DefaultApplicationFor("application/pdf"), "");
  EXPECT_EQ(platform::DefaultApplicationFor("application/epub+zip"), "reader.desktop");
  platform::SetDefaultApplicationSource({});
}

}  // namespace
