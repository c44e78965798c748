// Entry point of quillfern-prompt-request.
#include <iostream>
#include <string>
#include <vector>

#include "tools/promptrequest/PromptRequestTool.h"

// Hands Run the arguments without the program name and returns its result as exit status.
int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  return prompt_request::Run(args, std::cout, std::cerr);
}
