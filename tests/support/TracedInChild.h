// Code run with the timing trace on, in a process of its own: the trace is
// set up once per process from QUILLFERN_TIMING, so a test that wants to see
// sections runs them in a death-test child and reads back what it wrote.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/TimingTrace.h"
#include "tests/support/ScopedVariable.h"

namespace testing_support {

// The trace file of the test process `parent`: the death test's child is the
// test program started afresh, so it finds the file by its parent's pid.
inline std::filesystem::path TraceFileOf(std::string_view tag, pid_t parent) {
  return std::filesystem::temp_directory_path() /
         ("quillfern-" + std::string(tag) + "-trace-" + std::to_string(parent) + ".txt");
}

// Runs `body` in a child process with the timing trace written to a file
// named after `tag`, and gives the names of the sections it traced, in the
// order they ended. The child fails the test when the trace was not on. The
// file is removed before returning.
inline std::vector<std::string> SectionsTracedInChild(std::string_view tag, const std::function<void()>& body) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::filesystem::path file = TraceFileOf(tag, ::getpid());
  struct RemoveAtEnd {
    std::filesystem::path file;
    ~RemoveAtEnd() {
      std::error_code ignored;
      std::filesystem::remove(file, ignored);
    }
  } removeAtEnd{file};
  EXPECT_EXIT(
      {
        const ScopedVariable timing("QUILLFERN_TIMING", TraceFileOf(tag, ::getppid()).string());
        body();
        std::exit(platform::TimingTrace::Get().IsOn() ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  std::ifstream in(file);
  std::vector<std::string> names;
  for (std::string line; std::getline(in, line);) names.push_back(line.substr(line.rfind('\t') + 1));
  return names;
}

}  // namespace testing_support
