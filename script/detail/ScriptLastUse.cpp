// Finds the reads of a variable that are its last before it is written
// again, from the syntax of a statement and of the plain statements after
// it in its block.
#include "script/detail/ScriptLastUse.h"

namespace script::detail {
namespace {

// Calls `visit` on `expression` and every expression below it.
template <typename Visit>
void VisitExpressions(const AstExprNode* expression, Visit&& visit) {
  // Null is an ordinary input here: a `return` without a value or a `for` without a step has
  // nothing to visit.
  if (!expression) return;
  visit(*expression);
  switch (expression->kind) {
    case AstExprKind::InfixOp:
    case AstExprKind::Index:
      VisitExpressions(expression->left, visit);
      VisitExpressions(expression->right, visit);
      break;
    case AstExprKind::PrefixOp:
    case AstExprKind::Member: VisitExpressions(expression->left, visit); break;
    case AstExprKind::MethodCall:
      VisitExpressions(expression->left, visit);
      for (const AstExprPtr argument : expression->arguments) VisitExpressions(argument, visit);
      break;
    case AstExprKind::ArrayLit:
    case AstExprKind::Call:
      for (const AstExprPtr argument : expression->arguments) VisitExpressions(argument, visit);
      break;
    default: break;
  }
}

bool SameName(const AstName& a, const AstName& b) { return &a == &b || a.text == b.text; }

// How many times `expression` names the variable.
size_t Mentions(const AstExprNode* expression, const AstName& name) {
  size_t count = 0;
  VisitExpressions(expression, [&](const AstExprNode& node) {
    // Only Identifier nodes count, so the call f(x) names x but not f, and the name of a member or
    // method is no mention either.
    if (node.kind == AstExprKind::Identifier && SameName(*node.name, name)) ++count;
  });
  return count;
}

// The expressions of one statement itself, not of its body.
template <typename Visit>
void VisitStatementExpressions(const AstStmtNode& statement, Visit&& visit) {
  switch (statement.kind) {
    case AstStmtKind::Assign:
    case AstStmtKind::Let:
      VisitExpressions(statement.target, visit);
      VisitExpressions(statement.value, visit);
      break;
    case AstStmtKind::For:
      VisitExpressions(statement.start, visit);
      VisitExpressions(statement.end, visit);
      VisitExpressions(statement.step, visit);
      break;
    default: VisitExpressions(statement.value, visit); break;
  }
}

// Whether the statements hold a break or continue that no loop of theirs
// catches.
bool BreaksOut(const AstStmtSpan& statements) {
  for (const AstStmtPtr statement : statements) {
    if (statement->kind == AstStmtKind::Break || statement->kind == AstStmtKind::Continue) return true;
    // Loops are not entered, since a jump in their body ends there; both branches of an If are,
    // because an If passes the jump on.
    if (statement->kind == AstStmtKind::If && (BreaksOut(statement->body) || BreaksOut(statement->elseBody)))
      return true;
  }
  return false;
}

// Unlike BreaksOut, this goes into loop bodies too. A subroutine whose own loop catches a callee's
// break may therefore still be marked as escaping, which only loses a last use and never invents
// one. The views point into the syntax tree.
void CollectCalls(const AstStmtSpan& statements, std::vector<std::u16string_view>& out) {
  for (const AstStmtPtr statement : statements) {
    VisitStatementExpressions(*statement, [&](const AstExprNode& node) {
      if (node.kind == AstExprKind::Call) out.push_back(node.name->text);
    });
    CollectCalls(statement->body, out);
    CollectCalls(statement->elseBody, out);
  }
}

}  // namespace

// Keeps references to `subs` and `builtins`, and escaping_ holds views of the keys of `subs`, so
// both must outlive the finder. The set is computed once, here; bodies changed later are not seen.
LastUseFinder::LastUseFinder(const std::unordered_map<std::u16string, ScriptSubroutine>& subs,
                             const ScriptBuiltinTable& builtins, bool builtinAppend)
    : subs_(subs), builtins_(builtins), builtinAppend_(builtinAppend) {
  // A break or continue leaves a subroutine into the caller's loop, and so
  // does one of a subroutine it calls: such a call may skip the write that
  // ends a variable's life.
  std::unordered_map<std::u16string_view, std::vector<std::u16string_view>> calls;
  for (const auto& [name, sub] : subs_) {
    if (BreaksOut(sub.body)) escaping_.insert(name);
    CollectCalls(sub.body, calls[name]);
  }
  // Repeats until a pass adds nothing, because the map's order is arbitrary. If a calls b, b calls
  // c and c breaks, a pass that meets a before b marks only b, the next marks a, and a third finds
  // no change.
  for (bool changed = true; changed;) {
    changed = false;
    for (const auto& [name, callees] : calls) {
      if (escaping_.contains(name)) continue;
      for (const std::u16string_view callee : callees)
        if (escaping_.contains(callee) && !builtins_.Contains(std::u16string(callee))) {
          escaping_.insert(name);
          changed = true;
          break;
        }
    }
  }
}

void LastUseFinder::Candidates(const AstExprNode& value, std::vector<const AstExprNode*>& out) const {
  switch (value.kind) {
    case AstExprKind::Identifier: out.push_back(&value); break;
    case AstExprKind::InfixOp:
      // Only the left operand is followed: in ((s + a) + b) the walk ends at s, whose text the
      // result can grow from, while a and b are merely read.
      if (value.op == AstOperator::Add || value.op == AstOperator::Concat) Candidates(*value.left, out);
      break;
    case AstExprKind::Call:
      // Builtins are tested first, as a call prefers them to a subroutine of the same name. Of the
      // builtins, only a two-argument append offers a candidate.
      if (builtins_.Contains(value.name->text)) {
        if (builtinAppend_ && value.name->text == u"append" && value.arguments.size() == 2)
          Candidates(*value.arguments[0], out);
      } else if (subs_.contains(value.name->text)) {
        for (const AstExprPtr argument : value.arguments) Candidates(*argument, out);
      }
      break;
    default: break;
  }
}

bool LastUseFinder::Escapes(const AstExprNode* expression) const {
  bool escapes = false;
  VisitExpressions(expression, [&](const AstExprNode& node) {
    if (node.kind == AstExprKind::Call && escaping_.contains(node.name->text) && !builtins_.Contains(node.name->text))
      escapes = true;
  });
  return escapes;
}

bool LastUseFinder::StatementEscapes(const AstStmtNode& statement) const {
  bool escapes = false;
  VisitStatementExpressions(statement, [&](const AstExprNode& node) {
    if (node.kind == AstExprKind::Call && escaping_.contains(node.name->text) && !builtins_.Contains(node.name->text))
      escapes = true;
  });
  return escapes;
}

void LastUseFinder::Find(const AstStmtNode& statement, AstStmtSpan rest, bool inSubroutine,
                         std::vector<const AstExprNode*>& out) const {
  const bool assigns = statement.kind == AstStmtKind::Let || statement.kind == AstStmtKind::Assign;
  if ((!assigns && statement.kind != AstStmtKind::Return) || !statement.value) return;
  std::vector<const AstExprNode*> candidates;
  Candidates(*statement.value, candidates);
  // One escaping call rejects every candidate: the jump could skip the write, and later code would
  // then read a variable whose value was already taken.
  if (candidates.empty() || StatementEscapes(statement)) return;
  for (const AstExprNode* candidate : candidates) {
    const AstName& name = *candidate->name;
    // The count includes the candidate itself, so 1 means nothing else reads the variable. `x = x
    // + x` gives 2 and is refused, as is f(x, x).
    size_t mentions = Mentions(statement.value, name);
    const AstExprNode* target = assigns ? statement.target : nullptr;
    // A plain name as target is a write, not a read, so it is left out of the count. In `x[0] = x`
    // the target does read x, which brings the count to 2.
    const bool written = target && target->kind == AstExprKind::Identifier && SameName(*target->name, name);
    if (target && !written) mentions += Mentions(target, name);
    if (mentions != 1) continue;
    // `s = s + t` passes by its own write, and a return in a subroutine because the frame ends.
    // Otherwise the statements that follow must show the write.
    if (written || (statement.kind == AstStmtKind::Return && inSubroutine) ||
        WrittenBeforeRead(rest, inSubroutine, name))
      out.push_back(candidate);
  }
}

// Only plain statements are looked through: a branch or a loop could read
// the variable, or leave the block, before the write.
bool LastUseFinder::WrittenBeforeRead(AstStmtSpan rest, bool inSubroutine, const AstName& name) const {
  for (const AstStmtPtr statement : rest) {
    switch (statement->kind) {
      case AstStmtKind::Let:
      case AstStmtKind::Assign: {
        // The value is checked before the target because it is evaluated first: `x = x + 1` reads
        // x before writing it.
        if (StatementEscapes(*statement) || Mentions(statement->value, name) != 0) return false;
        const AstExprNode& target = *statement->target;
        if (target.kind == AstExprKind::Identifier && SameName(*target.name, name)) return true;
        // A target such as x[0] needs the old x to find the element, so it counts as a read.
        if (Mentions(&target, name) != 0) return false;
        break;
      }
      case AstStmtKind::Print:
      case AstStmtKind::ExprStmt:
        if (StatementEscapes(*statement) || Mentions(statement->value, name) != 0) return false;
        break;
      case AstStmtKind::Return:
        return inSubroutine && !StatementEscapes(*statement) && Mentions(statement->value, name) == 0;
      default: return false;
    }
  }
  // The block ended without a write, and code after the block may still read the variable.
  return false;
}

}  // namespace script::detail
