// Runs a parsed script: compiles its tree once into nodes whose names are
// resolved to slots, then runs them with the language's scopes, calls,
// statement ticks against the run's limit and cancel flag, and one error
// message with a line number for every failure.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "script/ScriptAst.h"
#include "script/ScriptBuiltins.h"
#include "script/ScriptValue.h"

namespace script {

// Greatest number of subroutine calls active at once.
constexpr int32_t kMaxCallDepth = 100;

class ScriptInterpreter {
 public:
  ScriptInterpreter() = default;
  ScriptInterpreter(const ScriptInterpreter&) = delete;
  ScriptInterpreter& operator=(const ScriptInterpreter&) = delete;

  // Runs the program on the calling thread. True when it finished or
  // stopped; false when it failed or was cancelled, after the message went
  // to the context's print. Nothing thrown inside the run (a failed
  // allocation included) leaves this call.
  bool Run(const AstStmtList& statements, const std::unordered_map<std::u16string, ScriptSubroutine>& subs);
  bool Run(const ScriptProgram& program) { return Run(program.statements, program.subroutines); }

  std::shared_ptr<ScriptRunContext> context;  // may be empty
  ScriptBuiltinTable builtins;
  int32_t errorLine = 0;       // the line of the error that ended the last failed run
  int64_t statementCount = 0;  // ticks of the last run, counted while a statement limit is set
};

}  // namespace script
