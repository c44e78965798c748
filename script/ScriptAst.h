// The syntax tree of a parsed script: statements, expressions, subroutines.
// A tree is not changed after parsing and may be shared between threads.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace script {

enum class AstExprKind : int32_t {
  NullLit = 0, BoolLit, NumberLit, StringLit, Identifier, ArrayLit, InfixOp, PrefixOp, Member, Index,
  MethodCall, Call
};

// Operators of InfixOp and PrefixOp, decoded once from the operator text.
enum class AstOperator : int32_t {
  Or, And, Equal, NotEqual, Less, Greater, LessEqual, GreaterEqual, Add, Subtract, Concat, Multiply, Divide,
  Negate, Not
};

struct AstExprNode;
using AstExprPtr = std::shared_ptr<AstExprNode>;

// One expression. Which fields are used depends on the kind:
// BoolLit: boolValue; NumberLit: number, isInteger; StringLit: text;
// Identifier: name; ArrayLit: arguments (the elements); InfixOp: op, opText,
// left, right; PrefixOp: op, opText, left (the operand); Member: left (the
// object), name; Index: left (the object), right (the index); MethodCall:
// left (the object), name, arguments; Call: name, arguments.
struct AstExprNode {
  AstExprKind kind = AstExprKind::NullLit;
  int32_t line = 0;
  bool boolValue = false;
  bool isInteger = false;
  double number = 0.0;
  std::u16string text;
  std::u16string name;
  size_t nameHash = 0;  // std::hash of name, for fast variable lookup
  // One shared copy of the name per distinct name of a program, so that
  // variable lookups compare names by address first.
  std::shared_ptr<const std::u16string> nameKey;
  int32_t intValue = 0;  // NumberLit with isInteger: the int it evaluates to
  // "+", "-", "*" and prefix "-" over names, integer literals and such
  // operations only: evaluating it has no effect, so the interpreter may try
  // it as integer arithmetic first and start again when a value is not an int.
  bool pureArithmetic = false;
  AstOperator op = AstOperator::Add;
  std::u16string opText;
  AstExprPtr left;
  AstExprPtr right;
  std::vector<AstExprPtr> arguments;
};

enum class AstStmtKind : int32_t {
  Assign = 0, Let, Print, Stop, Break, Continue, Return, ForIn, For, While, If, ExprStmt, Global
};

struct AstStmtNode;
using AstStmtPtr = std::shared_ptr<AstStmtNode>;
using AstStmtList = std::vector<AstStmtPtr>;

// One statement. Assign, Let: target, value; Print, Return, ExprStmt: value
// (Return's may be empty); ForIn: name, value (the iterable), body; For:
// name, start, end, step (may be empty), body; While: value (the
// condition), body; If: value (the condition), body, elseBody; Global: name.
struct AstStmtNode {
  AstStmtKind kind = AstStmtKind::ExprStmt;
  int32_t line = 0;
  std::u16string name;
  size_t nameHash = 0;
  std::shared_ptr<const std::u16string> nameKey;
  AstExprPtr target;
  AstExprPtr value;
  AstExprPtr start;
  AstExprPtr end;
  AstExprPtr step;
  AstStmtList body;
  AstStmtList elseBody;
};

struct ScriptSubroutine {
  int32_t line = 0;
  std::u16string name;
  std::vector<std::u16string> parameters;
  AstStmtList body;
};

struct ScriptParseError {
  int32_t line = 0;
  std::u16string message;
};

struct ScriptProgram {
  AstStmtList statements;
  std::unordered_map<std::u16string, ScriptSubroutine> subroutines;
  // Names in the order their definitions were accepted (the table's order).
  std::vector<std::u16string> subroutineOrder;
  std::vector<ScriptParseError> errors;
};

size_t HashScriptName(const std::u16string& name);

}  // namespace script
