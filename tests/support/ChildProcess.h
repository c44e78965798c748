// Starts a program in a child process with the environment in force for the
// test (its scoped variables included) plus variables of its own. The whole
// environment is built before the fork: the child only redirects its output
// and runs the program.
#pragma once

#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "platform/Environment.h"

namespace testing_support {

using Variables = std::vector<std::pair<std::string, std::string>>;

// The child's pid, or -1 when no process could be made. `errorFile`, when
// given, receives the child's standard error; `quiet` sends its standard
// output and error to /dev/null.
inline pid_t StartChildProcess(const std::string& program, const std::vector<std::string>& arguments,
                               const Variables& extra = {}, const std::filesystem::path& errorFile = {},
                               bool quiet = false) {
  std::vector<std::string> environment = platform::EnvironmentInForce();
  for (const auto& [name, value] : extra) {
    std::erase_if(environment, [&](const std::string& entry) {
      return entry.size() > name.size() && entry.compare(0, name.size(), name) == 0 && entry[name.size()] == '=';
    });
    environment.push_back(name + "=" + value);
  }
  std::vector<std::string> argumentCopies = arguments;
  argumentCopies.insert(argumentCopies.begin(), program);
  std::vector<char*> argv;
  for (std::string& argument : argumentCopies) argv.push_back(argument.data());
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);

  const std::string errors = errorFile.string();
  const pid_t child = ::fork();
  if (child != 0) return child;
  if (quiet) {
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    ::dup2(null, 2);
  } else if (!errors.empty()) {
    const int file = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (file < 0) ::_exit(126);
    ::dup2(file, 2);
  }
  ::execvpe(program.c_str(), argv.data(), envp.data());
  ::_exit(127);
}

}  // namespace testing_support
