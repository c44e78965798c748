// Static checks of a parsed script without running it: misused names and
// misplaced statements, as the full checker (before a run) and the live
// analyzer (while typing) report them.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "script/ScriptAst.h"

namespace script {

struct ScriptDiagnostic {
  int32_t line = 0;
  int32_t severity = 0;  // 0 warning, 1 error
  std::u16string message;
};

struct CheckScope {
  std::unordered_set<std::u16string> locals;
  bool isSubroutineScope = false;
  std::unordered_set<std::u16string> globalNames;
};

using ScriptSubroutineTable = std::unordered_map<std::u16string, ScriptSubroutine>;

struct ScriptScopeChecker {
  std::unordered_set<std::u16string> predefinedNames;
  std::unordered_set<std::u16string> builtinNames;
  std::unordered_set<std::u16string> subroutineNames;
  std::unordered_map<std::u16string, int32_t> subroutineParameterCounts;
  std::unordered_set<std::u16string> topLevelNames;
  std::vector<CheckScope> scopes;
  std::vector<ScriptDiagnostic> diagnostics;
  int32_t loopDepth = 0;
};

struct ScriptLiveAnalyzer {
  std::unordered_set<std::u16string> predefinedNames;  // filled by the caller
  std::unordered_set<std::u16string> topLevelNames;
  std::vector<CheckScope> scopes;
  std::vector<ScriptDiagnostic> diagnostics;
};

// Fills the predefined and builtin names and clears the rest.
void CollectScriptKnownNames(ScriptScopeChecker& checker);

// Subroutines are visited in `order` (names of `subs`), or in the table's
// own order when `order` is empty.
std::vector<ScriptDiagnostic> CheckScriptScopes(ScriptScopeChecker& checker, const AstStmtList& statements,
                                                const ScriptSubroutineTable& subs,
                                                const std::vector<std::u16string>& order = {});
std::vector<ScriptDiagnostic> AnalyzeScriptScopes(ScriptLiveAnalyzer& analyzer, const AstStmtList& statements,
                                                  const ScriptSubroutineTable& subs,
                                                  const std::vector<std::u16string>& order = {});

// "error at line N: message" or "warning at line N: message".
std::u16string FormatScriptDiagnostic(const ScriptDiagnostic& diagnostic);

}  // namespace script
