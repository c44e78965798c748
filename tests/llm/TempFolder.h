// A fresh folder under the system's temporary folder, removed with its
// content when the test ends (the tests' one helper, under the name these
// tests use).
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/TempFolder.h"

namespace llm_test {

using TempFolder = testing_support::TempFolder;

}  // namespace llm_test
