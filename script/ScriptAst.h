// The syntax tree of a parsed script: statements, expressions, subroutines.
// A tree is not changed after parsing and may be shared between threads.
//
// The nodes of one parse live together in one arena (AstArena) and refer to
// each other by plain pointers; the lists that own a tree (the program's
// statements and each subroutine's body) hold a shared reference to the
// arena, so a tree lives as long as any of them. Names are stored once per
// distinct name, with their hash.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <new>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

namespace script {

enum class AstExprKind : uint8_t {
  NullLit = 0, BoolLit, NumberLit, StringLit, Identifier, ArrayLit, InfixOp, PrefixOp, Member, Index,
  MethodCall, Call
};

// Operators of InfixOp and PrefixOp, decoded once from the operator text.
enum class AstOperator : uint8_t {
  Or, And, Equal, NotEqual, Less, Greater, LessEqual, GreaterEqual, Add, Subtract, Concat, Multiply, Divide,
  Negate, Not
};

// The operator as written: "or", "==", "<>", "+", "-", "not" and so on
// ("!=" is written "<>").
const char16_t* AstOperatorText(AstOperator op);

// One distinct name of a program. Nodes with the same name share one record,
// so variable lookups compare names by address first.
struct AstName {
  std::u16string text;
  size_t hash = 0;  // HashScriptName(text)
};

// The name of nodes that have none.
inline const AstName kNoAstName{};

// A run of child nodes, stored in the tree's arena.
template <typename Node>
class AstSpan {
 public:
  AstSpan() = default;
  AstSpan(const Node* const* items, size_t count) : items_(items), count_(static_cast<uint32_t>(count)) {}
  const Node* const* begin() const { return items_; }
  const Node* const* end() const { return items_ + count_; }
  size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  const Node* operator[](size_t index) const { return items_[index]; }

 private:
  const Node* const* items_ = nullptr;
  uint32_t count_ = 0;
};

struct AstExprNode;
struct AstStmtNode;
using AstExprPtr = const AstExprNode*;
using AstStmtPtr = const AstStmtNode*;
using AstExprSpan = AstSpan<AstExprNode>;
using AstStmtSpan = AstSpan<AstStmtNode>;

// One expression. Which fields are used depends on the kind, and fields
// that share storage are read only for their kinds:
// BoolLit: boolValue; NumberLit: number, isInteger, intValue; StringLit:
// text; Identifier: name, nameHash; ArrayLit: arguments (the elements); InfixOp: op,
// left, right; PrefixOp: op, left (the operand); Member: left (the object),
// name; Index: left (the object), right (the index); MethodCall: left (the
// object), name, arguments; Call: name, arguments. Kinds without a name
// other than the literals read the empty name.
struct AstExprNode {
  AstExprKind kind = AstExprKind::NullLit;
  AstOperator op = AstOperator::Add;
  bool isInteger = false;
  // "+", "-", "*" and prefix "-" over names, integer literals and such
  // operations only: evaluating it has no effect, so the interpreter may try
  // it as integer arithmetic first and start again when a value is not an int.
  bool pureArithmetic = false;
  int32_t line = 0;
  union {
    const AstName* name = &kNoAstName;
    const std::u16string* text;
    double number;
  };
  AstExprPtr left = nullptr;
  union {
    AstExprPtr right = nullptr;
    int32_t intValue;  // NumberLit with isInteger: the int it evaluates to
    bool boolValue;
    size_t nameHash;  // name->hash, kept in the node for the interpreter's lookups
  };
  AstExprSpan arguments;
};

enum class AstStmtKind : uint8_t {
  Assign = 0, Let, Print, Stop, Break, Continue, Return, ForIn, For, While, If, ExprStmt, Global
};

// One statement. Assign, Let: target, value; Print, Return, ExprStmt: value
// (Return's may be empty); ForIn: name, value (the iterable), body; For:
// name, start, end, step (may be empty), body; While: value (the
// condition), body; If: value (the condition), body, elseBody; Global: name.
struct AstStmtNode {
  AstStmtKind kind = AstStmtKind::ExprStmt;
  int32_t line = 0;
  const AstName* name = &kNoAstName;
  union {
    AstExprPtr target = nullptr;  // Assign, Let
    AstExprPtr start;             // For
  };
  AstExprPtr value = nullptr;
  AstExprPtr end = nullptr;
  AstExprPtr step = nullptr;
  AstStmtSpan body;
  AstStmtSpan elseBody;
};

// Storage of one parsed tree: nodes and child lists in large blocks, names
// and string literals in their own lists. Nodes hold nothing that needs
// destroying, so the arena frees blocks without visiting nodes.
class AstArena {
 public:
  AstArena() = default;
  AstArena(const AstArena&) = delete;
  AstArena& operator=(const AstArena&) = delete;

  template <typename Node>
  Node* New() {
    static_assert(std::is_trivially_destructible_v<Node>);
    return new (Allocate(sizeof(Node), alignof(Node))) Node();
  }
  template <typename Node>
  AstSpan<Node> Store(const std::vector<const Node*>& items) {
    if (items.empty()) return {};
    auto* stored = static_cast<const Node**>(Allocate(items.size() * sizeof(const Node*), alignof(const Node*)));
    std::copy(items.begin(), items.end(), stored);
    return {stored, items.size()};
  }
  const AstName* AddName(std::u16string text, size_t hash);
  const std::u16string* AddText(std::u16string text);

 private:
  void* Allocate(size_t size, size_t align);

  std::vector<std::unique_ptr<std::byte[]>> blocks_;
  std::byte* next_ = nullptr;
  size_t left_ = 0;
  size_t nextBlockSize_ = 1024;
  std::deque<AstName> names_;
  std::deque<std::u16string> texts_;
};

// A list of statements that keeps its tree alive: the top level of a
// program and the body of a subroutine.
class AstStmtList : public AstStmtSpan {
 public:
  AstStmtList() = default;
  AstStmtList(std::shared_ptr<const AstArena> arena, AstStmtSpan statements)
      : AstStmtSpan(statements), arena_(std::move(arena)) {}

 private:
  std::shared_ptr<const AstArena> arena_;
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
