// Entry point of every engine test executable: the tests run with a home
// and a temporary folder of the program's own (ProgramHome.h).
#include <gtest/gtest.h>

#include "tests/support/ProgramHome.h"

int main(int argc, char** argv) {
  static const testing_support::ProgramHome home("quillfern-test-home");
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
