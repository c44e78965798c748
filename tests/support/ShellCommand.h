// Runs a shell command from a test and gathers what it printed, for the
// tests that check files with outside readers (qpdf, pdftotext, epubcheck).
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace testsupport {

struct ShellRun {
  int status = -1;  // the exit code; -1 when the command did not exit normally
  std::string output;
};

// Its standard output only; append " 2>&1" to gather errors too.
inline ShellRun RunShell(const std::string& command) {
  ShellRun run;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return run;
  char buffer[4096];
  while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) run.output.append(buffer, n);
  const int status = pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

}  // namespace testsupport
