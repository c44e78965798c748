// libFuzzer entry for the script language: any text lexes, parses, passes
// both checkers and runs under a statement limit without a crash, a hang, a
// sanitizer report or an exception leaving the run.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "script/ScriptFile.h"
#include "script/ScriptInterpreter.h"
#include "script/ScriptParser.h"
#include "script/ScriptScopeCheck.h"
#include "tests/fuzz/FuzzSeeds.h"

// Takes each input through decoding, parsing, both scope checks and a run, in that order. The
// program runs whatever the checks find, since their results are not read here, so the interpreter
// also meets scripts with scope errors. There are no assertions: a failure shows as a crash, a
// hang, a sanitizer report or an escaping exception.
std::vector<std::string> QuillfernFuzzPieces() {
  return {"(", ")", "[", "]", ",", ".", "=", "==", "<>", "+", "-", "*", "/", "&", "\"", "\"\"\"", "//", "\\",
          "let ", "print ", "if ", " then\n", "else\n", "endif\n", "while ", "wend\n", "for ", " in ", " to ",
          " step ", "next\n", "sub ", "end sub\n", "return ", "global ", "break\n", "continue\n", "stop\n", "not ",
          " and ", " or ", "x", "a", "f(", "null", "true", "repeat(\"ab\", 999999)", "split(", "join(", "append(",
          "x[0] = x\n", "f()\n"};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::u16string text =
      script::DecodeScriptBytes(std::string_view(reinterpret_cast<const char*>(data), size));
  const script::ScriptProgram program = script::ParseScript(text);

  script::ScriptScopeChecker checker;
  script::CollectScriptKnownNames(checker);
  script::CheckScriptScopes(checker, program.statements, program.subroutines, program.subroutineOrder);
  script::ScriptLiveAnalyzer analyzer;
  // The analyzer takes its known names from the checker, so this must come after
  // CollectScriptKnownNames has been given the checker.
  analyzer.predefinedNames = checker.predefinedNames;
  script::AnalyzeScriptScopes(analyzer, program.statements, program.subroutines);

  auto context = std::make_shared<script::ScriptRunContext>();
  // Without a limit, an input such as "while true" with an empty body would never end and would
  // count as a hang.
  context->statementLimit = 2000;
  size_t printed = 0;
  // Adds up line lengths instead of writing them out; the counter is captured by reference and
  // outlives the run.
  context->print = [&printed](const std::u16string& line) { printed += line.size(); };
  script::ScriptInterpreter interpreter;
  interpreter.context = context;
  script::RegisterScriptBuiltins(interpreter.builtins);
  interpreter.Run(program);
  return 0;
}
