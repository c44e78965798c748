// What a fuzz target may add to its entry, for the regression runs of the
// test build (StandaloneFuzzMain.cpp) and for seeding a long libFuzzer run:
// inputs built in code, and pieces of its format that mutations insert.
// Both are optional; a target defines either or neither.
#pragma once

#include <string>
#include <vector>

// Seed inputs: well-formed files of the target's format and a few near misses.
std::vector<std::string> QuillfernFuzzSeeds();
// Short byte strings of the format (keywords, tags, magic numbers, counts).
std::vector<std::string> QuillfernFuzzPieces();
