// Runs a parsed script over its syntax tree: scopes, statements, calls,
// statement ticks against the run's limit and cancel flag, and one error
// message with a line number for every failure.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/StackSpace.h"
#include "script/ScriptAst.h"
#include "script/ScriptBuiltins.h"
#include "script/ScriptValue.h"

namespace script {

// Greatest number of subroutine calls active at once.
constexpr int32_t kMaxCallDepth = 100;

// Variables of one block, subroutine call or the run's top or global level.
// Scopes live on the interpreter's stack for the time of their block.
class ScriptScope {
 public:
  ScriptScope(ScriptScope* parent, bool isSubroutineScope) : parent(parent), isSubroutineScope(isSubroutineScope) {}
  ScriptScope(const ScriptScope&) = delete;
  ScriptScope& operator=(const ScriptScope&) = delete;

  // `key` is the program's shared copy of the name, or null.
  ScriptValue* Find(size_t hash, const void* key, const std::u16string& name) {
    if (index_.empty()) {
      for (Entry& entry : entries_)
        if (entry.hash == hash && ((key && entry.key == key) || entry.name == name)) return &entry.value;
      return nullptr;
    }
    const size_t at = FindIndex(hash, key, name);
    return at == kNotFound ? nullptr : &entries_[at].value;
  }
  // Creates or replaces the variable; returns its slot index, which stays
  // valid for the life of the scope.
  size_t Define(size_t hash, const void* key, const std::u16string& name, ScriptValue value);
  ScriptValue& Slot(size_t index) { return entries_[index].value; }
  bool HasGlobalName(size_t hash, const std::u16string& name) const;
  void AddGlobalName(size_t hash, const std::u16string& name);

  ScriptScope* parent;
  bool isSubroutineScope;
  ScriptScope* globalTarget = nullptr;

 private:
  static constexpr size_t kNotFound = static_cast<size_t>(-1);
  size_t FindIndex(size_t hash, const void* key, const std::u16string& name) const;

  struct Entry {
    size_t hash;
    const void* key;
    std::u16string name;
    ScriptValue value;
  };
  std::vector<Entry> entries_;
  // Hash to entry index, built once a scope holds many names.
  std::unordered_multimap<size_t, uint32_t> index_;
  std::vector<std::pair<size_t, std::u16string>> globalNames_;
};

// How a statement list ended.
enum class ScriptFlow { Normal, Break, Continue, Return };

class ScriptInterpreter {
 public:
  ScriptInterpreter() = default;
  ScriptInterpreter(const ScriptInterpreter&) = delete;
  ScriptInterpreter& operator=(const ScriptInterpreter&) = delete;
  ~ScriptInterpreter();

  // Runs the program on the calling thread. True when it finished or
  // stopped; false when it failed or was cancelled, after the message went
  // to the context's print. Nothing thrown inside the run (a failed
  // allocation included) leaves this call.
  bool Run(const AstStmtList& statements, const std::unordered_map<std::u16string, ScriptSubroutine>& subs);
  bool Run(const ScriptProgram& program) { return Run(program.statements, program.subroutines); }

  ScriptFlow ExecuteBlock(const AstStmtSpan& statements, ScriptScope& scope);
  ScriptFlow ExecuteStatement(const AstStmtNode& statement, ScriptScope& scope);
  ScriptValue Evaluate(const AstExprNode& expression, ScriptScope& scope);
  ScriptValue EvaluateCall(const AstExprNode& call, ScriptScope& scope);
  ScriptValue CallSubroutine(const ScriptSubroutine& sub, const AstExprNode& call, ScriptScope& scope);
  void Tick() {
    if (cancelFlag_ && cancelFlag_->load(std::memory_order_relaxed)) throw ScriptCancelRequest{};
    if (statementLimit_ != 0 && ++statementCount > statementLimit_) {
      throw ScriptRuntimeError{0, u"script statement limit exceeded"};
    }
  }

  std::shared_ptr<ScriptRunContext> context;  // may be empty
  ScriptBuiltinTable builtins;
  std::unordered_map<std::u16string, ScriptSubroutine> subroutines;
  int32_t errorLine = 0;
  int64_t statementCount = 0;
  int32_t callDepth = 0;
  ScriptScope* globalScope = nullptr;
  ScriptScope* topScope = nullptr;

 private:
  void RunTopLevel(const AstStmtList& statements);
  void Report(int32_t line, const std::u16string& message);
  ScriptFlow RunLoopBody(const AstStmtSpan& body, ScriptScope& scope);
  ScriptFlow ExecuteFor(const AstStmtNode& statement, ScriptScope& scope);
  ScriptFlow ExecuteForIn(const AstStmtNode& statement, ScriptScope& scope);
  void Assign(const AstExprNode& target, ScriptValue&& value, ScriptScope& scope);
  void AssignName(const AstExprNode& target, ScriptValue&& value, ScriptScope& scope);
  ScriptValue Lookup(const AstExprNode& identifier, ScriptScope& scope) { return LookupSlot(identifier, scope); }
  // The variable's storage; valid until the next statement or call runs.
  const ScriptValue& LookupSlot(const AstExprNode& identifier, ScriptScope& scope);
  ScriptValue EvaluateInfix(const AstExprNode& expression, ScriptScope& scope);
  struct Operand {
    bool isInt = false;
    int32_t number = 0;
    ScriptValue value;  // when not an int
  };
  void EvaluateOperand(const AstExprNode& node, ScriptScope& scope, Operand& out);
  // Integer arithmetic of a pure subtree; false when a value is not an int.
  bool TryPureInt(const AstExprNode& node, ScriptScope& scope, int32_t& out);
  void EvaluateInfixInto(const AstExprNode& expression, ScriptScope& scope, Operand& out);
  ScriptValue MixedInfix(const AstExprNode& expression, ScriptValue left, const ScriptValue& right);
  static ScriptValue IntegerInfix(AstOperator op, int64_t a, int64_t b, const AstExprNode& expression);
  ScriptValue EvaluateMember(const AstExprNode& expression, ScriptScope& scope);
  ScriptValue EvaluateIndex(const AstExprNode& expression, ScriptScope& scope);
  ScriptValue EvaluateMethodCall(const AstExprNode& expression, ScriptScope& scope);
  void TrackArrays(const std::shared_ptr<ScriptArray>& target, const ScriptValue& value);
  void CollectArrayCycles();

  // Fails the run before the thread's stack runs out: nesting is bounded by
  // the parser, but a hundred calls of deeply nested code can still need more
  // stack than a thread has.
  void CheckStack(int32_t line) const {
    if (stackFloor_ != 0 && platform::CurrentStackPosition() < stackFloor_)
      throw ScriptRuntimeError{line, u"script nesting too deep for the available stack"};
  }

  uintptr_t stackFloor_ = 0;
  std::atomic<bool>* cancelFlag_ = nullptr;
  int64_t statementLimit_ = 0;
  int32_t currentLine_ = 0;
  ScriptValue returnValue_;
  int32_t flowLine_ = 0;
  // Arrays that element assignment linked to other arrays: the only way a
  // script can build a cycle, which the collector then breaks.
  std::vector<std::weak_ptr<ScriptArray>> trackedArrays_;
  size_t nextCollection_ = 4096;
};

}  // namespace script
