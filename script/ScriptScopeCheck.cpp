// The full scope checker and the live analyzer over one scope model.
#include "script/ScriptScopeCheck.h"

#include "script/ScriptBuiltins.h"
#include "script/ScriptValue.h"

namespace script {
namespace {

// One walk serves both checkers; `full` adds the expression, placement and
// call checks and the error severities.
class ScopeWalker {
 public:
  // The references are kept, not copied, so the sets and vectors must outlive the walker.
  // `checker` may be null only when `full` is false: the placement and call checks read it without
  // testing it, and `full_` is what keeps the live walk out of them.
  ScopeWalker(bool full, const std::unordered_set<std::u16string>& predefined,
              std::unordered_set<std::u16string>& topLevel, std::vector<CheckScope>& scopes,
              std::vector<ScriptDiagnostic>& diagnostics, ScriptScopeChecker* checker)
      : full_(full), predefined_(predefined), topLevel_(topLevel), scopes_(scopes), diagnostics_(diagnostics),
        checker_(checker) {}

  // Walks the top-level statements first and the subroutine bodies after them, keeping a stack of
  // scopes that grows and shrinks with the blocks. Names are added as their statements are
  // reached, so a use placed before its declaration is reported. The stack is balanced again when
  // the walk ends.
  void Run(const AstStmtList& statements, const ScriptSubroutineTable& subs, const std::vector<std::u16string>& order) {
    // Top-level names are gathered before the walk so that a `global` in a subroutine can refer to
    // them. A `let` nested in an `if` or a loop body is not gathered, since only statements
    // directly in this list are looked at. Lookup does not consult this set.
    for (const AstStmtPtr& statement : statements) {
      if (!statement) continue;
      if (statement->kind == AstStmtKind::Let && statement->target &&
          statement->target->kind == AstExprKind::Identifier)
        topLevel_.insert(statement->target->name->text);
      if (statement->kind == AstStmtKind::For || statement->kind == AstStmtKind::ForIn)
        topLevel_.insert(statement->name->text);
    }
    scopes_.push_back({});
    VisitList(statements);
    // Popping the top-level scope before the subroutines are visited hides its variables from
    // them. A subroutine reaches such a variable only after naming it with `global`.
    scopes_.pop_back();
    auto visitSub = [&](const ScriptSubroutine& sub) {
      CheckScope scope;
      scope.isSubroutineScope = true;
      for (const std::u16string& parameter : sub.parameters) {
        if (scope.locals.contains(parameter))
          Error(sub.line, u"duplicate parameter name '" + parameter + u"' in subroutine '" + sub.name + u"'");
        scope.locals.insert(parameter);
      }
      scopes_.push_back(std::move(scope));
      VisitList(sub.body);
      scopes_.pop_back();
    };
    // Without an order, the sequence of diagnostics follows the unordered map and is unspecified.
    // With one, names not found in `subs` are skipped, and a subroutine that the order leaves out
    // is not visited.
    if (order.empty()) {
      for (const auto& [name, sub] : subs) visitSub(sub);
    } else {
      for (const std::u16string& name : order) {
        const auto found = subs.find(name);
        if (found != subs.end()) visitSub(found->second);
      }
    }
  }

 private:
  // In live mode the severity is forced to 0, so even a duplicate `let` comes out as a warning
  // there.
  void Report(int32_t line, int32_t severity, std::u16string message) {
    diagnostics_.push_back({line, full_ ? severity : 0, std::move(message)});
  }
  void Error(int32_t line, std::u16string message) { Report(line, 1, std::move(message)); }
  void Warning(int32_t line, std::u16string message) { Report(line, 0, std::move(message)); }

  // Searches from the innermost block outwards and stops at the subroutine's scope, where names
  // brought in by `global` count as well. Predefined names are the last resort, so they are
  // visible everywhere without a declaration.
  bool Lookup(const std::u16string& name) const {
    for (auto it = scopes_.rbegin(); it != scopes_.rend(); ++it) {
      if (it->locals.contains(name)) return true;
      if (it->isSubroutineScope) {
        if (it->globalNames.contains(name)) return true;
        break;
      }
    }
    return predefined_.contains(name);
  }

  void VisitList(const AstStmtSpan& statements) {
    for (const AstStmtPtr& statement : statements)
      if (statement) Visit(*statement);
  }

  // The scope lasts just for the body, so names declared inside it are unknown again after it.
  // Pushing may reallocate `scopes_`, so no reference to a scope may be held across this call.
  void VisitInScope(const AstStmtSpan& statements, const std::u16string* variable, bool loop) {
    CheckScope scope;
    if (variable) scope.locals.insert(*variable);
    scopes_.push_back(std::move(scope));
    // The live analyzer has no checker and so no loop count. It needs none, because it skips the
    // `break` and `continue` checks.
    if (loop && checker_) ++checker_->loopDepth;
    VisitList(statements);
    if (loop && checker_) --checker_->loopDepth;
    scopes_.pop_back();
  }

  // The one gate to the expression checks: it accepts a null expression, which optional parts such
  // as a missing loop step may be, and does nothing in live mode. Calling VisitExpr directly would
  // bypass both tests.
  void Expr(const AstExprPtr& expression) {
    if (full_ && expression) VisitExpr(*expression);
  }

  void Visit(const AstStmtNode& s) {
    switch (s.kind) {
      case AstStmtKind::Assign:
        // The value is checked before the target. An assignment does not declare its name, so a
        // second assignment to the same unknown name is reported again.
        Expr(s.value);
        if (!s.target) return;
        if (s.target->kind == AstExprKind::Identifier) {
          if (!Lookup(s.target->name->text))
            Warning(s.line, u"undeclared variable '" + s.target->name->text + u"'; use 'let " + s.target->name->text +
                                u" = ...' to declare it, or 'global " + s.target->name->text +
                                u"' to reference a top-level variable");
        } else {
          TargetParts(*s.target);
        }
        return;
      case AstStmtKind::Let:
        // The value is visited while the new name is still unknown, so `let x = x + 1` reports `x`
        // as undefined unless an outer block of the same body or the predefined names supply it.
        Expr(s.value);
        if (!s.target) return;
        if (s.target->kind == AstExprKind::Identifier) {
          const std::u16string& name = s.target->name->text;
          // Only the innermost scope is tested, so a block may redeclare a name of the block
          // around it. The reference stays valid because nothing is pushed between here and the
          // insert.
          CheckScope& inner = scopes_.back();
          if (inner.locals.contains(name))
            Error(s.line, u"variable '" + name + u"' is already declared in this scope");
          else if (inner.globalNames.contains(name))
            Error(s.line, u"'let " + name + u"' conflicts with 'global " + name + u"' in the same subroutine");
          inner.locals.insert(name);
        } else {
          TargetParts(*s.target);
        }
        return;
      case AstStmtKind::Print:
      case AstStmtKind::ExprStmt: Expr(s.value); return;
      case AstStmtKind::Stop: return;
      case AstStmtKind::Break:
        if (full_ && checker_->loopDepth == 0) Error(s.line, u"'break' is only valid inside a loop");
        return;
      case AstStmtKind::Continue:
        if (full_ && checker_->loopDepth == 0) Error(s.line, u"'continue' is only valid inside a loop");
        return;
      case AstStmtKind::Return:
        if (!full_) return;
        {
          // Blocks inside a subroutine push plain scopes of their own, so the whole stack is
          // searched and not just its top.
          bool inSub = false;
          for (const CheckScope& scope : scopes_) inSub = inSub || scope.isSubroutineScope;
          if (!inSub) Error(s.line, u"'return' is only valid inside a subroutine");
        }
        Expr(s.value);
        return;
      case AstStmtKind::ForIn:
        // The iterated value, like the bounds and step of a counting loop, is evaluated outside
        // the loop scope, so it cannot see the loop variable.
        Expr(s.value);
        VisitInScope(s.body, &s.name->text, true);
        return;
      case AstStmtKind::For:
        Expr(s.start);
        Expr(s.end);
        Expr(s.step);
        VisitInScope(s.body, &s.name->text, true);
        return;
      case AstStmtKind::While:
        Expr(s.value);
        VisitInScope(s.body, nullptr, true);
        return;
      case AstStmtKind::If:
        Expr(s.value);
        // The two branches get separate scopes: a `let` in one is not visible in the other, and
        // both may declare the same name.
        VisitInScope(s.body, nullptr, false);
        VisitInScope(s.elseBody, nullptr, false);
        return;
      case AstStmtKind::Global: VisitGlobal(s); return;
    }
  }

  // For a member or index target, the parts are reads: in `a[i] = 1` both `a` and `i` must already
  // be known.
  void TargetParts(const AstExprNode& target) {
    if (target.kind == AstExprKind::Member) {
      Expr(target.left);
    } else if (target.kind == AstExprKind::Index) {
      Expr(target.left);
      Expr(target.right);
    }
  }

  // The name goes into the subroutine's own scope even when the statement stands in a nested
  // block, so it stays visible for the rest of the subroutine. It is inserted after a conflict as
  // well, which keeps later uses from being reported as undefined on top of it.
  void VisitGlobal(const AstStmtNode& s) {
    CheckScope* sub = nullptr;
    for (auto it = scopes_.rbegin(); it != scopes_.rend() && !sub; ++it)
      if (it->isSubroutineScope) sub = &*it;
    if (!sub) {
      Error(s.line, u"'global' is only valid inside a subroutine");
      return;
    }
    if (sub->locals.contains(s.name->text))
      Error(s.line, u"'global " + s.name->text + u"' conflicts with a local variable of the same name");
    else if (sub->globalNames.contains(s.name->text))
      Error(s.line, u"'global " + s.name->text + u"' is already declared in this subroutine");
    sub->globalNames.insert(s.name->text);
    if (!topLevel_.contains(s.name->text) && !predefined_.contains(s.name->text))
      Error(s.line, u"'global " + s.name->text + u"' refers to a top-level variable that is never declared");
  }

  // Recurses through the operands; kinds without names to check, such as literals, end in the
  // default case. The depth of this recursion is bounded by the limits the parser puts on the
  // tree.
  void VisitExpr(const AstExprNode& e) {
    switch (e.kind) {
      case AstExprKind::Identifier:
        if (!Lookup(e.name->text)) Warning(e.line, u"undefined variable '" + e.name->text + u"'");
        return;
      case AstExprKind::ArrayLit:
        for (const AstExprPtr& element : e.arguments) Expr(element);
        return;
      case AstExprKind::InfixOp:
        Expr(e.left);
        Expr(e.right);
        return;
      case AstExprKind::PrefixOp:
      case AstExprKind::Member: Expr(e.left); return;
      case AstExprKind::Index:
        Expr(e.left);
        Expr(e.right);
        return;
      case AstExprKind::MethodCall:
        Expr(e.left);
        for (const AstExprPtr& argument : e.arguments) Expr(argument);
        return;
      case AstExprKind::Call: VisitCall(e); return;
      default: return;
    }
  }

  // Arguments are checked even when the called name turns out to be unknown. Subroutines are
  // looked up before builtins, so one that shares a builtin's name is checked against its own
  // parameter count. The argument count of a builtin is not checked here.
  void VisitCall(const AstExprNode& e) {
    for (const AstExprPtr& argument : e.arguments) Expr(argument);
    const bool isSub = checker_->subroutineNames.contains(e.name->text);
    if (!isSub) {
      if (!checker_->builtinNames.contains(e.name->text))
        Error(e.line, u"call to unknown function or subroutine '" + e.name->text + u"'");
      return;
    }
    // The operator would insert 0 for a missing name, but the names and the counts are filled
    // together from the same table, so the entry exists.
    const int32_t expected = checker_->subroutineParameterCounts[e.name->text];
    const auto given = static_cast<int32_t>(e.arguments.size());
    if (given != expected)
      Error(e.line, u"subroutine '" + e.name->text + u"' expects " + ScriptValue(expected).ToString() +
                        (expected == 1 ? u" argument, got " : u" arguments, got ") + ScriptValue(given).ToString());
  }

  bool full_;
  const std::unordered_set<std::u16string>& predefined_;
  std::unordered_set<std::u16string>& topLevel_;
  std::vector<CheckScope>& scopes_;
  std::vector<ScriptDiagnostic>& diagnostics_;
  ScriptScopeChecker* checker_;
};

}  // namespace

// Must run before CheckScriptScopes, which leaves these two sets as they are; with `builtinNames`
// empty, each builtin call would be reported as unknown. One filling serves repeated checks.
void CollectScriptKnownNames(ScriptScopeChecker& checker) {
  checker = ScriptScopeChecker{};
  for (const std::u16string& name : ListPredefinedScriptGlobals()) checker.predefinedNames.insert(name);
  ScriptBuiltinTable table = CreateScriptBuiltinTable();
  RegisterScriptBuiltins(table);
  for (const std::u16string& name : table.Names()) checker.builtinNames.insert(name);
}

// Clears the results of the previous script first, so one checker can be reused. The diagnostics
// are moved out to the caller, while `topLevelNames` and the subroutine tables stay filled until
// the next call.
std::vector<ScriptDiagnostic> CheckScriptScopes(ScriptScopeChecker& checker, const AstStmtList& statements,
                                                const ScriptSubroutineTable& subs,
                                                const std::vector<std::u16string>& order) {
  checker.subroutineNames.clear();
  checker.subroutineParameterCounts.clear();
  checker.topLevelNames.clear();
  checker.scopes.clear();
  checker.diagnostics.clear();
  checker.loopDepth = 0;
  for (const auto& [name, sub] : subs) {
    checker.subroutineNames.insert(name);
    checker.subroutineParameterCounts[name] = static_cast<int32_t>(sub.parameters.size());
  }
  ScopeWalker walker(true, checker.predefinedNames, checker.topLevelNames, checker.scopes, checker.diagnostics,
                     &checker);
  walker.Run(statements, subs, order);
  return std::move(checker.diagnostics);
}

// Reports undeclared assignments, repeated declarations and `global` conflicts, but no undefined
// reads, since expressions are not walked. `predefinedNames` is left untouched, so the caller can
// fill it once.
std::vector<ScriptDiagnostic> AnalyzeScriptScopes(ScriptLiveAnalyzer& analyzer, const AstStmtList& statements,
                                                  const ScriptSubroutineTable& subs,
                                                  const std::vector<std::u16string>& order) {
  analyzer.topLevelNames.clear();
  analyzer.scopes.clear();
  analyzer.diagnostics.clear();
  ScopeWalker walker(false, analyzer.predefinedNames, analyzer.topLevelNames, analyzer.scopes, analyzer.diagnostics,
                     nullptr);
  walker.Run(statements, subs, order);
  return std::move(analyzer.diagnostics);
}

// Only severity 1 reads as an error; any other value gives the warning form.
std::u16string FormatScriptDiagnostic(const ScriptDiagnostic& diagnostic) {
  return (diagnostic.severity == 1 ? u"error at line " : u"warning at line ") +
         ScriptValue(diagnostic.line).ToString() + u": " + diagnostic.message;
}

}  // namespace script
