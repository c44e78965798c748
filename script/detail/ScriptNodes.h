// Makers of the compiled nodes, for the compiler. Each node keeps the line
// of the syntax-tree node it stands for, which its run-time errors report.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "script/detail/ScriptCode.h"

namespace script::detail {

using ExprList = std::vector<const Expr*>;

// The slots of one block scope: its own [begin, ownEnd), which it clears
// when it ends, and those of the scopes inside it up to `end`, cleared too
// when a break or continue from a subroutine unwinds through it.
struct ScopeSlots {
  uint32_t begin = 0;
  uint32_t ownEnd = 0;
  uint32_t end = 0;
};

// append(array, value) of the builtin append: in place when the argument is
// the array's only holder, else a new array.
ScriptValue AppendValue(ScriptValue array, ScriptValue value);
// Whether `holder` and `array` hold the same array and nothing else does.
inline bool HoldsAlone(const ScriptValue& holder, const ScriptValue& array) {
  return holder.IsArray() && array.IsArray() && array.AsArray() && holder.AsArray() == array.AsArray() &&
         array.AsArray().use_count() == 2;
}
// Adds `value` to the end of `array`, within the length limit (failing, as
// the builtin does, at line 0) and the memory budget.
void PushElement(ScriptArray& array, ScriptValue value);

const Expr* MakeConstant(CompiledProgram& program, int32_t line, ScriptValue value);
// `lastUse`: the read is the variable's last before it is written again,
// and takes the value out of the variable's own slot.
const Expr* MakeNameRead(CompiledProgram& program, int32_t line, NameRef ref, bool lastUse);
const Expr* MakeArrayLiteral(CompiledProgram& program, int32_t line, ExprList elements);
const Expr* MakeInfix(CompiledProgram& program, int32_t line, AstOperator op, const Expr* left, const Expr* right);
const Expr* MakePrefix(CompiledProgram& program, int32_t line, AstOperator op, const Expr* operand);
const Expr* MakeMember(CompiledProgram& program, int32_t line, const Expr* object, std::u16string name);
const Expr* MakeIndex(CompiledProgram& program, int32_t line, const Expr* object, const Expr* index);
const Expr* MakeMethodCall(CompiledProgram& program, int32_t line, const Expr* object, std::u16string name,
                           ExprList arguments);
const Expr* MakeBuiltinCall(CompiledProgram& program, int32_t line, const ScriptBuiltinFunction* builtin,
                            ExprList arguments);
// append(array, value) with the builtin append.
const Expr* MakeAppendCall(CompiledProgram& program, int32_t line, const Expr* array, const Expr* value);
const Expr* MakeSubroutineCall(CompiledProgram& program, int32_t line, const CompiledSub* sub, ExprList arguments);
const Expr* MakeUnknownCall(CompiledProgram& program, int32_t line, std::u16string name);

const Stmt* MakeExpressionStatement(CompiledProgram& program, int32_t line, const Expr* value);
const Stmt* MakePrint(CompiledProgram& program, int32_t line, const Expr* value);
// `let name = value`: defines the name in the slot of the current scope.
const Stmt* MakeDefine(CompiledProgram& program, int32_t line, uint32_t slot, const Expr* value);
const Stmt* MakeAssignName(CompiledProgram& program, int32_t line, NameRef target, int32_t targetLine,
                           const Expr* value);
const Stmt* MakeAssignMember(CompiledProgram& program, int32_t line, const Expr* object, std::u16string name,
                             int32_t targetLine, const Expr* value);
const Stmt* MakeAssignIndex(CompiledProgram& program, int32_t line, const Expr* object, const Expr* index,
                            const Expr* value);
const Stmt* MakeInvalidAssign(CompiledProgram& program, int32_t line, const Expr* value);
// `name = append(array, value)` and `object[index] = append(array, value)`
// with the builtin append: append in place when the array's only holders
// are the argument and the place written, as nobody can tell.
const Stmt* MakeAppendToName(CompiledProgram& program, int32_t line, NameRef target, int32_t targetLine,
                             const Expr* array, const Expr* value);
const Stmt* MakeAppendToElement(CompiledProgram& program, int32_t line, const Expr* object, const Expr* index,
                                const Expr* array, const Expr* value);
const Stmt* MakeStop(CompiledProgram& program, int32_t line);
const Stmt* MakeBreak(CompiledProgram& program, int32_t line);
const Stmt* MakeContinue(CompiledProgram& program, int32_t line);
const Stmt* MakeReturn(CompiledProgram& program, int32_t line, const Expr* value);
const Stmt* MakeIf(CompiledProgram& program, int32_t line, const Expr* condition, Block thenBlock,
                   ScopeSlots thenSlots, Block elseBlock, ScopeSlots elseSlots);
const Stmt* MakeWhile(CompiledProgram& program, int32_t line, const Expr* condition, Block body, ScopeSlots slots);
const Stmt* MakeFor(CompiledProgram& program, int32_t line, uint32_t variable, const Expr* start, const Expr* end,
                    const Expr* step, Block body, ScopeSlots slots);
const Stmt* MakeForIn(CompiledProgram& program, int32_t line, uint32_t variable, const Expr* iterable, Block body,
                      ScopeSlots slots);
// A `global` statement inside a subroutine sets flag `flag` of its frame;
// -1 outside any subroutine, where it fails.
const Stmt* MakeGlobal(CompiledProgram& program, int32_t line, int32_t flag);

}  // namespace script::detail
