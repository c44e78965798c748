// The prompt-request tool: reads a document file and prints the chat request
// body that message assembly builds for one of its blocks, so a prompt can be
// checked without a server.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace prompt_request {

// The usage text printed for --help and for a wrong command line.
extern const char kUsage[];

// Runs the tool on its arguments (the program name left out): the request
// body goes to `out`, usage and failures to `err`. Returns the exit status:
// 0 done, 1 the file, block or settings could not be read, 2 a wrong
// command line.
int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace prompt_request
