// The command-line runner in a process of its own: a script whose tree grows
// past the height limit through brackets is refused before it is checked,
// compiled or run, whatever its size; one at the limit runs.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/ShellCommand.h"
#include "tests/support/TempFolder.h"

namespace {

// "(" + the text before + ")" followed by 999 additions of 1, `levels` times
// over "1": each level brings 999 operators into the chain around it.
std::string BracketedChains(int levels) {
  std::string text = "1";
  for (int i = 0; i < levels; ++i) {
    text = "(" + text + ")";
    for (int j = 0; j < 999; ++j) text += "+1";
  }
  return text;
}

TEST(ScriptRun, RefusesATreeTooHighInsteadOfOverflowingTheStack) {
  const testing_support::TempFolder folder("quillfern-script-run");
  const std::string refused =
      "Parse error at line 1: Expression too deep (the limit is 1,000 operators one inside another)\n";
  const struct {
    int levels;
    int status;
    std::string output;
  } cases[] = {
      {1, 0, "1000\n"},
      {2, 2, refused},
      // 62 KB on one line: the stack of the check, the compiler or the run
      // would not hold such a tree.
      {31, 2, refused},
      {198, 2, refused},
  };
  for (const auto& c : cases) {
    const auto script = folder.Write("chains.bas", "print " + BracketedChains(c.levels) + "\n");
    const testsupport::ShellRun run =
        testsupport::RunShell(std::string("'") + QUILLFERN_SCRIPT_RUNNER + "' '" + script.string() + "' 2>&1");
    EXPECT_EQ(run.status, c.status) << c.levels << " levels";
    EXPECT_EQ(run.output, c.output) << c.levels << " levels";
  }
}

}  // namespace
