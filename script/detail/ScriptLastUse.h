// Finds the reads of a variable that are its last before the variable is
// written again, so that such a read may take the value out of its slot
// instead of copying it: a text then grows in place under "+" and "&", and
// an array that nobody else holds grows in place under append.
#pragma once

#include <string_view>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "script/ScriptAst.h"
#include "script/ScriptBuiltins.h"

namespace script::detail {

class LastUseFinder {
 public:
  // `subs`: the program's subroutines; `builtinAppend`: whether "append"
  // in `builtins` is the builtin append. Builtins come before subroutines
  // of the same name, and a call of any other name fails the run.
  LastUseFinder(const std::unordered_map<std::u16string, ScriptSubroutine>& subs, const ScriptBuiltinTable& builtins,
                bool builtinAppend);

  // Adds to `out` the reads in `statement` that are the last of their
  // variable: a read whose value the statement uses up (the whole value of
  // an assignment or return, the left end of a chain of "+" and "&", the
  // array argument of append, an argument of a subroutine call), when
  // nothing else in the statement names the variable, nothing run from it
  // can leave it by a break or continue, and the statement itself, or the
  // plain statements after it in `rest` (its block), write the variable
  // before anything names it again. In a subroutine (`inSubroutine`) a
  // return ends every local.
  //
  // The caller still checks what the syntax cannot tell: that the name
  // means one slot of the frame (no shadowing, no `global`) that no
  // subroutine can reach.
  void Find(const AstStmtNode& statement, AstStmtSpan rest, bool inSubroutine,
            std::vector<const AstExprNode*>& out) const;

 private:
  void Candidates(const AstExprNode& value, std::vector<const AstExprNode*>& out) const;
  bool Escapes(const AstExprNode* expression) const;
  bool StatementEscapes(const AstStmtNode& statement) const;
  bool WrittenBeforeRead(AstStmtSpan rest, bool inSubroutine, const AstName& name) const;

  const std::unordered_map<std::u16string, ScriptSubroutine>& subs_;
  const ScriptBuiltinTable& builtins_;
  bool builtinAppend_;
  // Subroutines whose call may end in a break or continue of the caller's
  // loop.
  std::unordered_set<std::u16string_view> escaping_;
};

}  // namespace script::detail
