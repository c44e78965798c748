// Runs a script file without the program: parses and checks it, runs it and
// prints each line of its output to standard output.
//
//   quillfern-script [--limit N] [--no-check] file.bas
//
// Exit status: 0 when the run finished, 1 when it failed, 2 when the script
// did not parse or its check found errors, 3 on a usage or file error.
#include <charconv>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string_view>

#include "platform/TextConvert.h"
#include "script/ScriptFile.h"
#include "script/ScriptInterpreter.h"
#include "script/ScriptParser.h"
#include "script/ScriptScopeCheck.h"

namespace {

void PrintLine(std::FILE* stream, std::u16string_view text) {
  const std::string bytes = platform::Utf16ToUtf8(text);
  std::fwrite(bytes.data(), 1, bytes.size(), stream);
  std::fputc('\n', stream);
}

int Usage() {
  std::fputs("usage: quillfern-script [--limit N] [--no-check] file.bas\n", stderr);
  return 3;
}

}  // namespace

int main(int argc, char** argv) {
  int64_t limit = 0;
  bool check = true;
  const char* file = nullptr;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--limit" && i + 1 < argc) {
      const std::string_view value = argv[++i];
      if (std::from_chars(value.data(), value.data() + value.size(), limit).ec != std::errc()) return Usage();
    } else if (arg == "--no-check") {
      check = false;
    } else if (!file && !arg.starts_with("--")) {
      file = argv[i];
    } else {
      return Usage();
    }
  }
  if (!file) return Usage();
  const auto text = script::LoadScriptFile(file);
  if (!text) {
    std::fprintf(stderr, "cannot read %s\n", file);
    return 3;
  }
  const script::ScriptProgram program = script::ParseScript(*text);
  bool blocked = !program.errors.empty();
  for (const auto& error : program.errors)
    PrintLine(stderr, u"Parse error at line " + script::ScriptValue(error.line).ToString() + u": " + error.message);
  if (check) {
    script::ScriptScopeChecker checker;
    script::CollectScriptKnownNames(checker);
    for (const auto& finding :
         script::CheckScriptScopes(checker, program.statements, program.subroutines, program.subroutineOrder)) {
      PrintLine(stderr, script::FormatScriptDiagnostic(finding));
      blocked = blocked || finding.severity == 1;
    }
  }
  if (blocked) return 2;
  auto context = std::make_shared<script::ScriptRunContext>();
  context->statementLimit = limit;
  context->print = [](const std::u16string& line) { PrintLine(stdout, line); };
  script::ScriptInterpreter interpreter;
  interpreter.context = context;
  script::RegisterScriptBuiltins(interpreter.builtins);
  return interpreter.Run(program) ? 0 : 1;
}
