// Expression evaluation: literals, operators, members, indexes and methods.
#include "script/ScriptInterpreter.h"

#include <unordered_map>

namespace script {
namespace {

// Computes the value of an expression tree: Evaluate picks the handler by node kind, and the
// handlers call back into it for their parts. Infix nodes first try plain integer arithmetic
// through TryPureInt; failing that, both operands are read into Operand records, and two ints go
// to IntegerInfix, anything else to MixedInfix. Integer results pass through Wrap, which keeps the
// low 32 bits, so 2147483647 + 1 gives -2147483648. Failures are thrown as ScriptRuntimeError with
// the line of the node. The last two methods keep weak references to arrays and empty those that
// only cycles keep alive.
int32_t Wrap(int64_t value) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(value))); }

[[noreturn]] void FailStringTooLong(int32_t line) { throw ScriptRuntimeError{line, std::u16string(kStringTooLong)}; }

// The text of both operands joined, within the string length limit.
ScriptValue JoinTexts(ScriptValue left, const ScriptValue& right, int32_t line) {
  // The left value is this function's own, so its text can be taken over and extended, which suits
  // long chains of joins.
  std::u16string text = left.IsString() ? left.TakeString() : left.ToString();
  if (right.IsString()) {
    // Checked before appending, so a text over the limit is never built. Lengths count UTF-16
    // units.
    if (text.size() + right.AsString().size() > StringLengthLimit) FailStringTooLong(line);
    text += right.AsString();
  } else {
    const std::u16string rightText = right.ToString();
    if (text.size() + rightText.size() > StringLengthLimit) FailStringTooLong(line);
    text += rightText;
  }
  if (text.size() > StringLengthLimit) FailStringTooLong(line);
  return ScriptValue(std::move(text));
}

// Decides between double arithmetic and wrapped 32-bit arithmetic for operands that are not both
// ints.
bool EitherNumber(const ScriptValue& a, const ScriptValue& b) { return a.IsNumber() || b.IsNumber(); }

}  // namespace

ScriptValue ScriptInterpreter::Evaluate(const AstExprNode& expression, ScriptScope& scope) {
  // Runs on entry to every level, since the recursion goes as deep as the expression is nested.
  CheckStack(expression.line);
  switch (expression.kind) {
    case AstExprKind::NullLit: return {};
    case AstExprKind::BoolLit: return ScriptValue(expression.boolValue);
    case AstExprKind::NumberLit:
      if (expression.isInteger) return ScriptValue(expression.intValue);
      return ScriptValue(expression.number);
    case AstExprKind::StringLit: return ScriptValue(*expression.text);
    case AstExprKind::Identifier: return Lookup(expression, scope);
    case AstExprKind::ArrayLit: {
      std::vector<ScriptValue> elements;
      elements.reserve(expression.arguments.size());
      // Elements are evaluated left to right, and each evaluation of the literal makes a new
      // array, so two passes of a loop do not share one.
      for (const AstExprPtr& element : expression.arguments) elements.push_back(Evaluate(*element, scope));
      return ScriptValue(MakeScriptArray(std::move(elements)));
    }
    case AstExprKind::InfixOp: {
      int32_t value;
      // A failed try has read only literals and variables, so starting again below repeats no
      // call.
      if (expression.pureArithmetic && TryPureInt(expression, scope, value)) return ScriptValue(value);
      return EvaluateInfix(expression, scope);
    }
    case AstExprKind::PrefixOp: {
      const ScriptValue operand = Evaluate(*expression.left, scope);
      if (expression.op == AstOperator::Not) return ScriptValue(!operand.IsTruthy());
      // Negated in 64 bits because -2147483648 has no positive counterpart in 32; Wrap turns that
      // case back into -2147483648.
      if (operand.IsInt()) return ScriptValue(Wrap(-static_cast<int64_t>(operand.AsInt())));
      return ScriptValue(-operand.ToNumber());
    }
    case AstExprKind::Member: return EvaluateMember(expression, scope);
    case AstExprKind::Index: return EvaluateIndex(expression, scope);
    case AstExprKind::MethodCall: return EvaluateMethodCall(expression, scope);
    case AstExprKind::Call: return EvaluateCall(expression, scope);
  }
  return {};
}

ScriptValue ScriptInterpreter::EvaluateInfix(const AstExprNode& expression, ScriptScope& scope) {
  const AstOperator op = expression.op;
  // The right side of "and" and "or" runs only when the left has not settled the answer, and the
  // result is a bool whatever the operands were.
  if (op == AstOperator::And) {
    if (!Evaluate(*expression.left, scope).IsTruthy()) return ScriptValue(false);
    return ScriptValue(Evaluate(*expression.right, scope).IsTruthy());
  }
  if (op == AstOperator::Or) {
    if (Evaluate(*expression.left, scope).IsTruthy()) return ScriptValue(true);
    return ScriptValue(Evaluate(*expression.right, scope).IsTruthy());
  }
  Operand result;
  EvaluateInfixInto(expression, scope, result);
  // The isInt flag tells which field of an Operand counts: number when set, value otherwise.
  return result.isInt ? ScriptValue(result.number) : std::move(result.value);
}

// Operands are read in order; ints travel as plain numbers, so that integer
// arithmetic builds no values on the way.
void ScriptInterpreter::EvaluateInfixInto(const AstExprNode& expression, ScriptScope& scope, Operand& out) {
  CheckStack(expression.line);
  const AstOperator op = expression.op;
  // These two must not have both operands read up front. EvaluateInfix settles them before it
  // would call back here, so the two methods cannot loop. Like the other paths that store only a
  // value, this one relies on `out` arriving with isInt false.
  if (op == AstOperator::And || op == AstOperator::Or) {
    out.value = EvaluateInfix(expression, scope);
    return;
  }
  Operand l;
  Operand r;
  EvaluateOperand(*expression.left, scope, l);
  EvaluateOperand(*expression.right, scope, r);
  if (l.isInt && r.isInt) {
    // Widened so that no sum or product of two 32-bit ints can overflow before it is wrapped:
    // 100000 * 100000 is 10000000000 here and wraps to 1410065408.
    const int64_t a = l.number;
    const int64_t b = r.number;
    switch (op) {
      case AstOperator::Add: out.isInt = true; out.number = Wrap(a + b); return;
      case AstOperator::Subtract: out.isInt = true; out.number = Wrap(a - b); return;
      case AstOperator::Multiply: out.isInt = true; out.number = Wrap(a * b); return;
      default: out.value = IntegerInfix(op, a, b, expression); return;
    }
  }
  // At least one side is not an int here. The left value is moved so that a join can extend its
  // text without copying it.
  out.value = MixedInfix(expression, l.isInt ? ScriptValue(l.number) : std::move(l.value),
                         r.isInt ? ScriptValue(r.number) : std::move(r.value));
}

ScriptValue ScriptInterpreter::MixedInfix(const AstExprNode& expression, ScriptValue left, const ScriptValue& right) {
  const AstOperator op = expression.op;
  switch (op) {
    // The order of the tests matters: one string makes it a join, otherwise one number makes it a
    // double sum, and only what is left is added as ints.
    case AstOperator::Add:
      if (left.IsString() || right.IsString()) return JoinTexts(std::move(left), right, expression.line);
      if (EitherNumber(left, right)) return ScriptValue(left.ToNumber() + right.ToNumber());
      return ScriptValue(Wrap(int64_t{left.ToInt()} + right.ToInt()));
    case AstOperator::Subtract:
      if (EitherNumber(left, right)) return ScriptValue(left.ToNumber() - right.ToNumber());
      return ScriptValue(Wrap(int64_t{left.ToInt()} - right.ToInt()));
    case AstOperator::Multiply:
      if (EitherNumber(left, right)) return ScriptValue(left.ToNumber() * right.ToNumber());
      return ScriptValue(Wrap(int64_t{left.ToInt()} * right.ToInt()));
    case AstOperator::Divide: {
      // Null, objects and arrays count as zero divisors without being converted; other kinds do
      // when their number is 0.
      const auto kind = right.Kind();
      if (kind == ScriptValueKind::Null || kind == ScriptValueKind::Object || kind == ScriptValueKind::Array ||
          right.ToNumber() == 0.0)
        throw ScriptRuntimeError{expression.line, u"division by zero"};
      return DivideScriptValues(left, right);
    }
    case AstOperator::Concat: return JoinTexts(std::move(left), right, expression.line);
    case AstOperator::Equal: return ScriptValue(ScriptValuesEqual(left, right));
    case AstOperator::NotEqual: return ScriptValue(!ScriptValuesEqual(left, right));
    case AstOperator::Less: return ScriptValue(ScriptValueLess(left, right));
    case AstOperator::LessEqual: return ScriptValue(ScriptValueLessOrEqual(left, right));
    // Greater and GreaterEqual negate the opposite comparison, so for any pair of operands exactly
    // one of > and <= holds.
    case AstOperator::Greater: return ScriptValue(!ScriptValueLessOrEqual(left, right));
    case AstOperator::GreaterEqual: return ScriptValue(!ScriptValueLess(left, right));
    default: return {};
  }
}

// Only for trees marked pureArithmetic: it takes a number literal as an integer, a prefix as minus
// and any infix other than Add and Subtract as a multiplication, without checking. For 2 * x - 1
// with x = 5 the inner node gives 10 and the outer 9. When it returns false, `out` is unchanged.
bool ScriptInterpreter::TryPureInt(const AstExprNode& node, ScriptScope& scope, int32_t& out) {
  switch (node.kind) {
    case AstExprKind::NumberLit: out = node.intValue; return true;
    case AstExprKind::Identifier: {
      const ScriptValue& slot = LookupSlot(node, scope);
      // One variable that holds no int gives up the whole tree, and the caller evaluates it again
      // by the general path.
      if (!slot.IsInt()) return false;
      out = slot.AsInt();
      return true;
    }
    case AstExprKind::PrefixOp: {
      int32_t a;
      if (!TryPureInt(*node.left, scope, a)) return false;
      out = Wrap(-int64_t{a});
      return true;
    }
    case AstExprKind::InfixOp: {
      int32_t a;
      int32_t b;
      if (!TryPureInt(*node.left, scope, a) || !TryPureInt(*node.right, scope, b)) return false;
      out = node.op == AstOperator::Add        ? Wrap(int64_t{a} + b)
            : node.op == AstOperator::Subtract ? Wrap(int64_t{a} - b)
                                               : Wrap(int64_t{a} * b);
      return true;
    }
    default: return false;
  }
}

// Puts an int into the number field and anything else into the value field, going from the
// cheapest way to the most general one.
void ScriptInterpreter::EvaluateOperand(const AstExprNode& node, ScriptScope& scope, Operand& out) {
  if (node.pureArithmetic && TryPureInt(node, scope, out.number)) {
    out.isInt = true;
    return;
  }
  if (node.kind == AstExprKind::NumberLit && node.isInteger) {
    out.isInt = true;
    out.number = node.intValue;
    return;
  }
  if (node.kind == AstExprKind::InfixOp) {
    // The inner result goes straight into the caller's record, so a chain such as a + b - c makes
    // no value for its middle step when all are ints.
    EvaluateInfixInto(node, scope, out);
    return;
  }
  if (node.kind == AstExprKind::Identifier) {
    const ScriptValue& slot = LookupSlot(node, scope);
    if (slot.IsInt()) {
      out.isInt = true;
      out.number = slot.AsInt();
    } else {
      // Copied rather than referred to, because the right operand is read later and a call in it
      // may assign to the same variable.
      out.value = slot;
    }
    return;
  }
  out.value = Evaluate(node, scope);
  // Ints that come from calls, members or indexes join the integer path here.
  if (out.value.IsInt()) {
    out.isInt = true;
    out.number = out.value.AsInt();
  }
}

// Both arguments are 32-bit ints that were only widened, so the narrowing casts for Concat lose
// nothing.
ScriptValue ScriptInterpreter::IntegerInfix(AstOperator op, int64_t a, int64_t b, const AstExprNode& expression) {
  switch (op) {
    case AstOperator::Add: return ScriptValue(Wrap(a + b));
    case AstOperator::Subtract: return ScriptValue(Wrap(a - b));
    case AstOperator::Multiply: return ScriptValue(Wrap(a * b));
    case AstOperator::Equal: return ScriptValue(a == b);
    case AstOperator::NotEqual: return ScriptValue(a != b);
    case AstOperator::Less: return ScriptValue(a < b);
    case AstOperator::LessEqual: return ScriptValue(a <= b);
    case AstOperator::Greater: return ScriptValue(a > b);
    case AstOperator::GreaterEqual: return ScriptValue(a >= b);
    case AstOperator::Divide:
      if (b == 0) throw ScriptRuntimeError{expression.line, u"division by zero"};
      // Division of ints gives a double even when it comes out even: 7 / 2 is 3.5 and 6 / 2 is 3
      // as a double.
      return ScriptValue(static_cast<double>(a) / static_cast<double>(b));
    case AstOperator::Concat: {
      // Joins the decimal texts, so 1 and 2 give "12". Two ints make at most 22 characters, and no
      // length check is made.
      std::u16string text = ScriptValue(static_cast<int32_t>(a)).ToString();
      text += ScriptValue(static_cast<int32_t>(b)).ToString();
      return ScriptValue(std::move(text));
    }
    default: return {};
  }
}

ScriptValue ScriptInterpreter::EvaluateMember(const AstExprNode& expression, ScriptScope& scope) {
  const ScriptValue object = Evaluate(*expression.left, scope);
  if (!object.IsObject() || !object.AsObject())
    throw ScriptRuntimeError{expression.line, u"Cannot access property '" + expression.name->text + u"' on non-object"};
  // The reference is good only while `object` lives, which holds the host object until the method
  // returns.
  IScriptObject& host = *object.AsObject();
  // Asked first so that an unknown name ends in an error naming the host's type instead of
  // reaching getProperty.
  if (!host.hasProperty(expression.name->text))
    throw ScriptRuntimeError{expression.line, u"Unknown property '" + expression.name->text + u"' on " + host.typeName()};
  return host.getProperty(expression.name->text);
}

ScriptValue ScriptInterpreter::EvaluateIndex(const AstExprNode& expression, ScriptScope& scope) {
  const ScriptValue object = Evaluate(*expression.left, scope);
  // The index is evaluated before the kind of the object is looked at, so its calls take effect
  // even when indexing then fails.
  const ScriptValue index = Evaluate(*expression.right, scope);
  // A host object decides for itself what an index means, including one out of range.
  if (object.IsObject() && object.AsObject()) return object.AsObject()->getIndex(index.ToInt());
  if (object.IsArray()) {
    const ScriptArray* array = object.AsArray().get();
    const int32_t i = index.ToInt();
    // A negative index or one past the end reads as null, not as an error: with three elements, 0
    // to 2 are valid and 3 gives null.
    if (array && i >= 0 && static_cast<size_t>(i) < array->elements.size())
      return array->elements[static_cast<size_t>(i)];
    return {};
  }
  throw ScriptRuntimeError{expression.line, u"Cannot index into non-array/object"};
}

ScriptValue ScriptInterpreter::EvaluateMethodCall(const AstExprNode& expression, ScriptScope& scope) {
  const ScriptValue object = Evaluate(*expression.left, scope);
  std::vector<ScriptValue> arguments;
  arguments.reserve(expression.arguments.size());
  // Arguments run left to right before the object and method are checked, so their effects stay
  // even when the call is then refused.
  for (const AstExprPtr& argument : expression.arguments) arguments.push_back(Evaluate(*argument, scope));
  if (!object.IsObject() || !object.AsObject())
    throw ScriptRuntimeError{expression.line, u"Cannot call method on non-object"};
  IScriptObject& host = *object.AsObject();
  if (!host.hasMethod(expression.name->text))
    throw ScriptRuntimeError{expression.line, u"Unknown method '" + expression.name->text + u"' on " + host.typeName()};
  try {
    return host.callMethod(expression.name->text, arguments);
  } catch (ScriptRuntimeError& error) {
    if (error.line == 0) error.line = expression.line;
    throw;
  }
}

// Records both the target and an array given as the value. The entries are weak and keep nothing
// alive; repeated ones are allowed here and dropped by the next collection.
void ScriptInterpreter::TrackArrays(const std::shared_ptr<ScriptArray>& target, const ScriptValue& value) {
  trackedArrays_.push_back(target);
  if (value.AsArray()) trackedArrays_.push_back(value.AsArray());
  if (trackedArrays_.size() >= nextCollection_) {
    CollectArrayCycles();
    // The next run waits until the list has doubled, with a floor of 4096: 1000 entries left give
    // 4096, 3000 give 6000. This keeps collections rare while many arrays stay alive.
    nextCollection_ = std::max<size_t>(4096, trackedArrays_.size() * 2);
  }
}

// Breaks the cycles among arrays that nothing outside them holds: every
// array reachable from the tracked ones is counted; an array held by more
// references than the arrays of that set account for is held from outside
// (a variable, a host, a value being computed). What such arrays do not
// reach is garbage, and emptying it breaks its cycles.
void ScriptInterpreter::CollectArrayCycles() {
  struct Node {
    // Starts as the full use count and has the references from within the set subtracted later.
    long outsideReferences;
    bool reachable = false;
  };
  std::unordered_map<ScriptArray*, Node> nodes;
  std::vector<ScriptArray*> work;
  std::vector<std::weak_ptr<ScriptArray>> alive;
  for (const auto& weak : trackedArrays_) {
    // Read before lock(), whose temporary pointer would add one to the count and make the array
    // look held from outside.
    const long count = weak.use_count();
    if (count == 0) continue;
    ScriptArray* array = weak.lock().get();  // the temporary is gone before counting resumes
    if (!array || nodes.contains(array)) continue;
    alive.push_back(weak);
    nodes.emplace(array, Node{count});
    work.push_back(array);
  }
  // Leaves one entry for each tracked array that still exists; weak entries do not affect the
  // counts.
  trackedArrays_ = std::move(alive);
  while (!work.empty()) {
    ScriptArray* array = work.back();
    work.pop_back();
    for (const ScriptValue& element : array->elements) {
      if (!element.IsArray() || !element.AsArray()) continue;
      ScriptArray* child = element.AsArray().get();
      // Only the first meeting with an array queues it, so this walk ends even when arrays contain
      // each other.
      if (nodes.emplace(child, Node{element.AsArray().use_count()}).second) work.push_back(child);
    }
  }
  // Subtracts one for each element slot that holds an array. Say a and b contain each other and a
  // variable holds a: a goes from 2 to 1 and b from 1 to 0. The walk above has entered every
  // child, so the lookup adds no node while the map is being iterated.
  for (auto& [array, node] : nodes)
    for (const ScriptValue& element : array->elements)
      if (element.IsArray() && element.AsArray()) --nodes[element.AsArray().get()].outsideReferences;
  // Arrays with references left over are the starting points of the second walk; the work list is
  // empty again by now. In the example a starts it and b is reached from it, so both stay. Once
  // the variable is gone both end at 0 and are emptied.
  for (auto& [array, node] : nodes)
    if (node.outsideReferences > 0 && !node.reachable) {
      node.reachable = true;
      work.push_back(array);
    }
  while (!work.empty()) {
    ScriptArray* array = work.back();
    work.pop_back();
    for (const ScriptValue& element : array->elements) {
      if (!element.IsArray() || !element.AsArray()) continue;
      Node& child = nodes[element.AsArray().get()];
      if (!child.reachable) {
        child.reachable = true;
        work.push_back(element.AsArray().get());
      }
    }
  }
  // Takes over the elements of all garbage arrays before any is released. Clearing them in place
  // could free an array whose raw pointer the loop has yet to visit.
  std::vector<ScriptValue> doomed;
  for (auto& [array, node] : nodes) {
    if (node.reachable) continue;
    for (ScriptValue& element : array->elements) doomed.push_back(std::move(element));
    array->elements.clear();
  }
  // The references go only now, when the nodes are no longer used. Every garbage array is already
  // empty, so freeing one does not run on through a long chain of others.
  doomed.clear();
}

}  // namespace script
