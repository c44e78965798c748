// A home and a temporary folder of a test program's own, made by its main
// before any test or thread starts (the only time the environment may
// change): HOME and the XDG folders point into home/ and TMPDIR into tmp/ of
// one fresh folder, so settings, saved styles, documents and scratch files
// never reach the person's home or temporary folder, whoever runs the
// program and however.
// Removed with everything in it when the program ends; a program whose
// tests left something in the temporary folder fails. A child the tests
// start again from the program (a death test, a killed writer) inherits it
// and makes none of its own.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace testing_support {

class ProgramHome {
 public:
  // `prefix` names the folder under the temporary folder the program found.
  explicit ProgramHome(const char* prefix) {
    if (std::getenv(kVariable) != nullptr) return;
    std::string pattern = (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) {
      std::fprintf(stderr, "cannot make a home for the tests from %s\n", pattern.c_str());
      std::exit(1);
    }
    path_ = pattern;
    owner_ = ::getpid();
    const std::filesystem::path home = path_ / "home";
    std::error_code ignored;
    std::filesystem::create_directory(home, ignored);
    std::filesystem::create_directory(TempPath(), ignored);
    ::setenv(kVariable, path_.c_str(), 1);
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (home / ".local/share").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (home / ".cache").c_str(), 1);
    ::setenv("XDG_STATE_HOME", (home / ".local/state").c_str(), 1);
    // GoogleTest's TempDir() reads TEST_TMPDIR before TMPDIR.
    ::setenv("TMPDIR", TempPath().c_str(), 1);
    ::setenv("TEST_TMPDIR", TempPath().c_str(), 1);
  }
  // Each test must remove what it writes to the temporary folder, and the
  // folder goes with the program, so the program tells what was left there
  // and fails. Kept as a static made first in main, it ends after every
  // static a test made (a fixture's folder for all its tests), once those
  // have removed what they hold.
  ~ProgramHome() {
    // A death test's child forked from the program ends through exit too,
    // while the program still uses the folder.
    if (path_.empty() || ::getpid() != owner_) return;
    std::vector<std::string> left;
    std::error_code error;
    for (std::filesystem::recursive_directory_iterator it(TempPath(), error), end; !error && it != end;
         it.increment(error)) {
      left.push_back(std::filesystem::relative(it->path(), TempPath()).string());
      if (it.depth() >= 1) it.disable_recursion_pending();
    }
    std::filesystem::remove_all(path_, error);
    if (left.empty()) return;
    std::sort(left.begin(), left.end());
    std::fprintf(stderr, "The tests left these in the temporary folder (each test must remove what it writes):\n");
    for (const std::string& name : left) std::fprintf(stderr, "  %s\n", name.c_str());
    std::_Exit(1);
  }
  ProgramHome(const ProgramHome&) = delete;
  ProgramHome& operator=(const ProgramHome&) = delete;

 private:
  static constexpr const char* kVariable = "QUILLFERN_TEST_PROGRAM_HOME";
  std::filesystem::path TempPath() const { return path_ / "tmp"; }
  std::filesystem::path path_;
  pid_t owner_ = 0;
};

}  // namespace testing_support
