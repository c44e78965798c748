// Compiles a syntax tree into nodes with names resolved to slots.
#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "script/detail/ScriptLastUse.h"
#include "script/detail/ScriptNodes.h"

namespace script::detail {
namespace {

using NameSet = std::unordered_set<std::u16string_view>;

// One scope of the code being compiled.
struct CompileScope {
  // Only Subroutine changes how a lookup runs: Resolve places the `global` redirect at that scope.
  // Top and Block are walked alike.
  enum class Kind { Top, Subroutine, Block };
  // Null for the top level and for a subroutine, so the walk from a subroutine's body ends there
  // and reaches a top-level variable only through a `global` redirect.
  CompileScope* parent = nullptr;
  Kind kind = Kind::Block;
  // Slot of each name within the frame. The keys are views of text held by the syntax tree or the
  // parameter list, which must outlive the scope.
  std::unordered_map<std::u16string_view, uint32_t> names;
};

// Names `let` defines directly in a statement list.
void CollectLets(const AstStmtSpan& statements, std::vector<std::u16string_view>& out) {
  // Nested bodies are left out, since CompileScopedBlock collects theirs for their own scope. A
  // name may come out twice; Declare then returns the same slot. A `let` with a member or index
  // target defines no name and is skipped.
  for (const AstStmtPtr statement : statements)
    if (statement->kind == AstStmtKind::Let && statement->target->kind == AstExprKind::Identifier)
      out.push_back(statement->target->name->text);
}

// Names of the `global` statements anywhere in a statement list.
void CollectGlobals(const AstStmtSpan& statements, std::vector<std::u16string_view>& out) {
  // Unlike CollectLets this descends into nested bodies, because a `global` holds for the whole
  // subroutine wherever it stands. Each name is kept once, in order of first appearance, and its
  // position becomes its flag number, so the order must not change between collection and use.
  for (const AstStmtPtr statement : statements) {
    if (statement->kind == AstStmtKind::Global) {
      if (std::find(out.begin(), out.end(), statement->name->text) == out.end()) out.push_back(statement->name->text);
    }
    CollectGlobals(statement->body, out);
    CollectGlobals(statement->elseBody, out);
  }
}

// Walks the tree once per program. Scopes exist only while their code is compiled; what remains in
// the nodes are slot numbers. The frame counters, subGlobals_ and inSubroutine_ describe the one
// frame being compiled, so two frames cannot be compiled interleaved.
class Compiler {
 public:
  Compiler(CompiledProgram& program, const ScriptBuiltinTable& builtins) : program_(program), builtins_(builtins) {
    // A name's position is its slot number in the run's globals. The keys view the strings in
    // program_.globalNames, so that vector must not change while the compiler is in use.
    for (size_t i = 0; i < program_.globalNames.size(); ++i)
      globalSlots_.emplace(program_.globalNames[i], static_cast<uint32_t>(i));
    // The address is compared, not just the name: when the table maps "append" to some other
    // function, append_ stays null and such calls take the ordinary builtin path instead of the
    // special append nodes.
    if (const ScriptBuiltinFunction* append = builtins_.Find(u"append");
        append && append->target<ScriptValue (*)(const std::vector<ScriptValue>&)>() &&
        *append->target<ScriptValue (*)(const std::vector<ScriptValue>&)>() == &BuiltinAppend)
      append_ = append;
  }

  // Works in a fixed order: empty subroutine entries, then the names they reach by `global`, then
  // the top level, then the bodies. Bodies come last because Resolve looks up their `global` names
  // in the finished top scope.
  void Compile(const AstStmtSpan& top, const std::unordered_map<std::u16string, ScriptSubroutine>& subs) {
    const LastUseFinder lastUses(subs, builtins_, append_ != nullptr);
    lastUseFinder_ = &lastUses;
    // Every subroutine exists before any body is compiled, so calls find
    // the ones defined further down and themselves.
    std::vector<std::u16string_view> topGlobals;
    for (const auto& [name, sub] : subs) {
      auto compiled = std::make_unique<CompiledSub>();
      compiled->name = name;
      compiled->parameterCount = static_cast<uint32_t>(sub.parameters.size());
      // The entry is registered by its raw address, which stays valid after the unique_ptr moves
      // into program_.subs. A call node can hold it while the body is still empty.
      subs_.emplace(name, compiled.get());
      program_.subs.push_back(std::move(compiled));
      std::vector<std::u16string_view> globals;
      CollectGlobals(sub.body, globals);
      for (const std::u16string_view name : globals)
        if (std::find(topGlobals.begin(), topGlobals.end(), name) == topGlobals.end()) topGlobals.push_back(name);
    }
    topGlobals_.insert(topGlobals.begin(), topGlobals.end());

    CompileScope topScope;
    topScope.kind = CompileScope::Kind::Top;
    top_ = &topScope;
    frameNext_ = 0;
    frameSize_ = 0;
    std::vector<std::u16string_view> names;
    CollectLets(top, names);
    // Subroutines create the top-level variables they name in `global`.
    names.insert(names.end(), topGlobals.begin(), topGlobals.end());
    // A name that is both a top-level `let` and a subroutine's `global` gets one slot, so both
    // sides mean the same variable.
    for (const std::u16string_view name : names) Declare(topScope, name);
    program_.top = CompileBlock(top, topScope);
    // Must be read here, since CompileSubroutine resets frameSize_ for its own frame.
    program_.topFrameSize = frameSize_;

    for (const auto& [name, sub] : subs) CompileSubroutine(sub, *subs_.at(name));
    lastUseFinder_ = nullptr;
  }

 private:
  // Gives `name` the next free slot, or the one it already has in this scope. frameSize_ keeps the
  // highest count reached: with frameNext_ at 3 and frameSize_ at 5, a new name gets slot 3,
  // frameNext_ becomes 4 and frameSize_ stays 5.
  uint32_t Declare(CompileScope& scope, std::u16string_view name) {
    const auto [it, added] = scope.names.emplace(name, frameNext_);
    if (added) frameSize_ = std::max(frameSize_, ++frameNext_);
    return it->second;
  }

  void CompileSubroutine(const ScriptSubroutine& sub, CompiledSub& out) {
    CompileScope scope;
    scope.kind = CompileScope::Kind::Subroutine;
    scope.parent = nullptr;
    frameNext_ = 0;
    frameSize_ = 0;
    // Parameters come first and take the lowest slots. parameterSlots gets one entry per parameter
    // even if a name repeats, in which case both entries hold the same slot. A `let` of a
    // parameter's name directly in the body reuses its slot too.
    for (const std::u16string& parameter : sub.parameters) out.parameterSlots.push_back(Declare(scope, parameter));
    std::vector<std::u16string_view> names;
    CollectLets(sub.body, names);
    for (const std::u16string_view name : names) Declare(scope, name);
    subGlobals_.clear();
    // Must be filled before the body is compiled: Resolve and the `global` statements both take
    // their flag numbers from positions in this list.
    CollectGlobals(sub.body, subGlobals_);
    out.globalNameCount = static_cast<uint32_t>(subGlobals_.size());
    inSubroutine_ = true;
    out.body = CompileBlock(sub.body, scope);
    inSubroutine_ = false;
    out.frameSize = frameSize_;
  }

  // A block scope inside `parent` holding `extra` (a loop variable) and the
  // names the statements define; compiles the statements into it.
  Block CompileScopedBlock(const AstStmtSpan& statements, CompileScope& parent, std::u16string_view extra,
                           ScopeSlots& slots, uint32_t* extraSlot = nullptr) {
    CompileScope scope;
    scope.parent = &parent;
    // Slots from here on are free while this block is open: enclosing scopes lie below, and
    // earlier siblings have ended.
    const uint32_t saved = frameNext_;
    slots.begin = frameNext_;
    // Declared before the body's names, so the loop variable sits at slots.begin. A `let` of the
    // same name directly in the body shares its slot.
    if (extraSlot) *extraSlot = Declare(scope, extra);
    std::vector<std::u16string_view> names;
    CollectLets(statements, names);
    for (const std::u16string_view name : names) Declare(scope, name);
    // [begin, ownEnd) holds this scope's own names and [begin, end) also covers the scopes nested
    // in it. With begin 2, one `let` and an inner block of two names, ownEnd is 3 and end is 5.
    slots.ownEnd = frameNext_;
    Block block = CompileBlock(statements, scope);
    // frameSize_ is the frame's highest mark so far, so `end` may lie past what this block needs
    // when an earlier sibling was larger. The extra slots belong to no open scope.
    slots.end = frameSize_;
    // Sibling scopes never hold their names at once, so they share slots.
    frameNext_ = saved;
    return block;
  }

  Block CompileBlock(const AstStmtSpan& statements, CompileScope& scope) {
    Block block;
    block.reserve(statements.size());
    for (size_t i = 0; i < statements.size(); ++i) {
      // Has to run before the statement is compiled, because CompileExpression consults lastUses_
      // at the moment it makes the read's node. The second argument is the statements after this
      // one, empty for the last.
      MarkLastUses(*statements[i], AstStmtSpan(statements.begin() + i + 1, statements.size() - i - 1), scope);
      block.push_back(CompileStatement(*statements[i], scope));
    }
    return block;
  }

  // The reads of `statement` that may take their variable's value: the
  // last use the syntax shows, of a name that means one slot of this frame
  // (no outer name it could fall back to, no `global`) and that no
  // subroutine reaches.
  void MarkLastUses(const AstStmtNode& statement, AstStmtSpan rest, CompileScope& scope) {
    std::vector<const AstExprNode*> reads;
    lastUseFinder_->Find(statement, rest, inSubroutine_, reads);
    for (const AstExprNode* read : reads) {
      const NameRef ref = Resolve(read->name->text, scope);
      // With more than one candidate slot, or a `global` redirect, which variable the read means
      // is known only at run time, so its value must not be taken.
      if (ref.slots.size() != 1 || ref.redirectAt >= 0) continue;
      // A subroutine called later could still read this top-level variable through its `global`,
      // which the statements here do not show.
      if (!inSubroutine_ && topGlobals_.contains(read->name->text)) continue;
      lastUses_.insert(read);
    }
  }

  // Other argument counts are left to the ordinary builtin call, as the append nodes take exactly
  // an array and an element.
  bool IsAppendCall(const AstExprNode& expression) const {
    return append_ && expression.kind == AstExprKind::Call && expression.name->text == u"append" &&
           expression.arguments.size() == 2;
  }

  // Collects the candidate slots innermost first. Example: `x` is in slot 4 of a block and slot 1
  // of the subroutine's scope, and the subroutine has `global x`. A read in the block gives slots
  // {4, 1}, redirectAt 1 and first 4; a read outside the block gives slots {1}, redirectAt 0 and
  // first -1.
  NameRef Resolve(std::u16string_view name, CompileScope& from) {
    NameRef ref;
    ref.name = std::u16string(name);
    for (CompileScope* scope = &from; scope; scope = scope->parent) {
      // Tested before the scope's own names, so that redirectAt is the position of the
      // subroutine's own slot and the redirect outranks a parameter or `let` at that level, but
      // not those of inner blocks.
      if (scope->kind == CompileScope::Kind::Subroutine) {
        const auto global = std::find(subGlobals_.begin(), subGlobals_.end(), name);
        if (global != subGlobals_.end()) {
          ref.redirectAt = static_cast<int32_t>(ref.slots.size());
          ref.redirectFlag = static_cast<int32_t>(global - subGlobals_.begin());
          // `at` finds the name because Compile declared every subroutine's `global` names in the
          // top scope beforehand.
          ref.topSlot = static_cast<int32_t>(top_->names.at(name));
        }
      }
      if (const auto found = scope->names.find(name); found != scope->names.end())
        ref.slots.push_back(found->second);
    }
    // Recorded even when there are slots, since none of them may be defined when the read runs.
    if (const auto found = globalSlots_.find(name); found != globalSlots_.end())
      ref.globalSlot = static_cast<int32_t>(found->second);
    // A redirect at 0 has to be tested before slots[0], so `first` stays -1 and the lookup takes
    // the slow path.
    if (!ref.slots.empty() && ref.redirectAt != 0) ref.first = static_cast<int32_t>(ref.slots[0]);
    return ref;
  }

  const Stmt* CompileStatement(const AstStmtNode& statement, CompileScope& scope) {
    const int32_t line = statement.line;
    switch (statement.kind) {
      case AstStmtKind::Let:
        if (statement.target->kind == AstExprKind::Identifier) {
          // The new name is already in the scope, so in `let x = x + 1` the right side lists the
          // new slot first and then any outer `x`; while the new slot is undefined, the read goes
          // on to the outer one.
          const Expr* value = CompileExpression(*statement.value, scope);
          return MakeDefine(program_, line, scope.names.at(statement.target->name->text), value);
        }
        return CompileAssign(statement, scope);
      case AstStmtKind::Assign: return CompileAssign(statement, scope);
      case AstStmtKind::Print: return MakePrint(program_, line, CompileExpression(*statement.value, scope));
      case AstStmtKind::ExprStmt:
        return MakeExpressionStatement(program_, line, CompileExpression(*statement.value, scope));
      case AstStmtKind::Stop: return MakeStop(program_, line);
      case AstStmtKind::Break: return MakeBreak(program_, line);
      case AstStmtKind::Continue: return MakeContinue(program_, line);
      case AstStmtKind::Return:
        return MakeReturn(program_, line, statement.value ? CompileExpression(*statement.value, scope) : nullptr);
      case AstStmtKind::If: {
        // Compiled in the outer scope, so the condition cannot see names defined in the branches.
        // The two branches are siblings and reuse the same slots.
        const Expr* condition = CompileExpression(*statement.value, scope);
        ScopeSlots thenSlots;
        ScopeSlots elseSlots;
        Block thenBlock = CompileScopedBlock(statement.body, scope, {}, thenSlots);
        Block elseBlock = CompileScopedBlock(statement.elseBody, scope, {}, elseSlots);
        return MakeIf(program_, line, condition, std::move(thenBlock), thenSlots, std::move(elseBlock), elseSlots);
      }
      case AstStmtKind::While: {
        const Expr* condition = CompileExpression(*statement.value, scope);
        ScopeSlots slots;
        Block body = CompileScopedBlock(statement.body, scope, {}, slots);
        return MakeWhile(program_, line, condition, std::move(body), slots);
      }
      case AstStmtKind::For: {
        // The bounds and the step belong to the outer scope: in `for` over `i`, an `i` in them
        // means an outer variable, not the loop's own. A missing step is passed as null.
        const Expr* start = CompileExpression(*statement.start, scope);
        const Expr* end = CompileExpression(*statement.end, scope);
        const Expr* step = statement.step ? CompileExpression(*statement.step, scope) : nullptr;
        ScopeSlots slots;
        uint32_t variable = 0;
        Block body = CompileScopedBlock(statement.body, scope, statement.name->text, slots, &variable);
        return MakeFor(program_, line, variable, start, end, step, std::move(body), slots);
      }
      case AstStmtKind::ForIn: {
        // Also resolved outside the loop's scope, so it cannot refer to the loop variable.
        const Expr* iterable = CompileExpression(*statement.value, scope);
        ScopeSlots slots;
        uint32_t variable = 0;
        Block body = CompileScopedBlock(statement.body, scope, statement.name->text, slots, &variable);
        return MakeForIn(program_, line, variable, iterable, std::move(body), slots);
      }
      case AstStmtKind::Global: {
        // At the top level there is no flag to set, which -1 tells the node.
        if (!inSubroutine_) return MakeGlobal(program_, line, -1);
        const auto found = std::find(subGlobals_.begin(), subGlobals_.end(), statement.name->text);
        // The search succeeds because CollectGlobals also visited nested bodies. Repeated
        // statements for one name set the same flag.
        return MakeGlobal(program_, line, static_cast<int32_t>(found - subGlobals_.begin()));
      }
    }
    return MakeExpressionStatement(program_, line, MakeConstant(program_, line, ScriptValue()));
  }

  // An assignment, or a `let` whose target is not a name.
  const Stmt* CompileAssign(const AstStmtNode& statement, CompileScope& scope) {
    const AstExprNode& target = *statement.target;
    const AstExprNode& value = *statement.value;
    const int32_t line = statement.line;
    // `a = append(b, x)` becomes a single node that knows both the target and the array. A member
    // target is left out and takes the general path below, where the call compiles to a plain
    // append node.
    if (IsAppendCall(value) && (target.kind == AstExprKind::Identifier || target.kind == AstExprKind::Index)) {
      const Expr* array = CompileExpression(*value.arguments[0], scope);
      const Expr* element = CompileExpression(*value.arguments[1], scope);
      if (target.kind == AstExprKind::Identifier)
        return MakeAppendToName(program_, line, Resolve(target.name->text, scope), target.line, array, element);
      // C++ does not fix the order in which these two arguments are compiled. That is harmless, as
      // compiling an expression declares no names and so moves no slots.
      return MakeAppendToElement(program_, line, CompileExpression(*target.left, scope),
                                 CompileExpression(*target.right, scope), array, element);
    }
    const Expr* compiledValue = CompileExpression(value, scope);
    switch (target.kind) {
      case AstExprKind::Identifier:
        return MakeAssignName(program_, line, Resolve(target.name->text, scope), target.line, compiledValue);
      case AstExprKind::Member:
        return MakeAssignMember(program_, line, CompileExpression(*target.left, scope), target.name->text,
                                target.line, compiledValue);
      case AstExprKind::Index:
        return MakeAssignIndex(program_, line, CompileExpression(*target.left, scope),
                               CompileExpression(*target.right, scope), compiledValue);
      // Any other target still compiles to a node, with its value, so that the error arises only
      // if the statement runs.
      default: return MakeInvalidAssign(program_, line, compiledValue);
    }
  }

  ExprList CompileList(const AstExprSpan& expressions, CompileScope& scope) {
    ExprList list;
    list.reserve(expressions.size());
    for (const AstExprPtr expression : expressions) list.push_back(CompileExpression(*expression, scope));
    return list;
  }

  const Expr* CompileExpression(const AstExprNode& expression, CompileScope& scope) {
    const int32_t line = expression.line;
    switch (expression.kind) {
      case AstExprKind::NullLit: return MakeConstant(program_, line, ScriptValue());
      case AstExprKind::BoolLit: return MakeConstant(program_, line, ScriptValue(expression.boolValue));
      case AstExprKind::NumberLit:
        return MakeConstant(program_, line,
                            expression.isInteger ? ScriptValue(expression.intValue) : ScriptValue(expression.number));
      case AstExprKind::StringLit: return MakeConstant(program_, line, ScriptValue(*expression.text));
      case AstExprKind::Identifier:
        // Looked up by node address, so the mark applies to this one occurrence and not to other
        // reads of the same name.
        return MakeNameRead(program_, line, Resolve(expression.name->text, scope), lastUses_.contains(&expression));
      case AstExprKind::ArrayLit: return MakeArrayLiteral(program_, line, CompileList(expression.arguments, scope));
      case AstExprKind::InfixOp: {
        const Expr* left = CompileExpression(*expression.left, scope);
        const Expr* right = CompileExpression(*expression.right, scope);
        return MakeInfix(program_, line, expression.op, left, right);
      }
      case AstExprKind::PrefixOp:
        return MakePrefix(program_, line, expression.op, CompileExpression(*expression.left, scope));
      case AstExprKind::Member:
        return MakeMember(program_, line, CompileExpression(*expression.left, scope), expression.name->text);
      case AstExprKind::Index: {
        const Expr* object = CompileExpression(*expression.left, scope);
        return MakeIndex(program_, line, object, CompileExpression(*expression.right, scope));
      }
      case AstExprKind::MethodCall: {
        const Expr* object = CompileExpression(*expression.left, scope);
        return MakeMethodCall(program_, line, object, expression.name->text,
                              CompileList(expression.arguments, scope));
      }
      case AstExprKind::Call: {
        // Builtins come first: a subroutine named like one is never called.
        const std::u16string& name = expression.name->text;
        if (const ScriptBuiltinFunction* builtin = builtins_.Find(name)) {
          if (IsAppendCall(expression))
            return MakeAppendCall(program_, line, CompileExpression(*expression.arguments[0], scope),
                                  CompileExpression(*expression.arguments[1], scope));
          return MakeBuiltinCall(program_, line, builtin, CompileList(expression.arguments, scope));
        }
        // The entry may still lack its body, parameter slots and frame size; CompileSubroutine
        // fills them in place later. The number of arguments is not compared with parameterCount
        // here.
        if (const auto found = subs_.find(name); found != subs_.end())
          return MakeSubroutineCall(program_, line, found->second, CompileList(expression.arguments, scope));
        // The arguments are not compiled, so nothing in them is ever evaluated.
        return MakeUnknownCall(program_, line, name);
      }
    }
    return MakeConstant(program_, line, ScriptValue());
  }

  CompiledProgram& program_;
  const ScriptBuiltinTable& builtins_;
  // The table's append, when it is the builtin one.
  const ScriptBuiltinFunction* append_ = nullptr;
  // Points to a local of Compile and is set only while that runs.
  const LastUseFinder* lastUseFinder_ = nullptr;
  // Grows statement by statement, each statement's reads being added just before it is compiled.
  std::unordered_set<const AstExprNode*> lastUses_;
  // Top-level names that subroutines reach through `global`.
  std::unordered_set<std::u16string_view> topGlobals_;
  std::unordered_map<std::u16string_view, uint32_t> globalSlots_;
  std::unordered_map<std::u16string_view, CompiledSub*> subs_;
  // The top scope, a local of Compile that outlives the compiling of the subroutines.
  CompileScope* top_ = nullptr;
  // The `global` names of the subroutine being compiled; the index is the flag number in its
  // frame.
  std::vector<std::u16string_view> subGlobals_;
  bool inSubroutine_ = false;
  // Next free slot of the current frame; falls back when a block scope closes.
  uint32_t frameNext_ = 0;
  // Most slots in use at once in the current frame; it only grows until the next frame starts.
  uint32_t frameSize_ = 0;
};

}  // namespace

void CompileProgram(const AstStmtSpan& statements, const std::unordered_map<std::u16string, ScriptSubroutine>& subs,
                    const ScriptBuiltinTable& builtins, std::vector<std::u16string> globalNames,
                    CompiledProgram& out) {
  // Moved in before the compiler is made, because its constructor numbers the global slots from
  // out.globalNames and keeps views of those strings.
  out.globalNames = std::move(globalNames);
  Compiler compiler(out, builtins);
  compiler.Compile(statements, subs);
}

}  // namespace script::detail
