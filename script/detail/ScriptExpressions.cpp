// Expression nodes: literals, variable reads, operators, members, indexes,
// methods and calls. Integer arithmetic over variables and literals runs
// on plain ints (EvalInt) and builds no values on the way.
#include <memory>

#include "script/detail/ScriptNodes.h"

namespace script::detail {
namespace {

// Keeps the low 32 bits, so int results wrap in two's complement: 2147483647 + 1 comes in as
// 2147483648 and leaves as -2147483648. Callers must do the sum in 64 bits first, since overflow
// of a signed 32-bit int is undefined in C++.
int32_t Wrap(int64_t value) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(value))); }

// A length limit carries no line, as those of the builtins do: the run
// reports it at line 0.
[[noreturn]] void FailStringTooLong() { throw ScriptRuntimeError{0, std::u16string(kStringTooLong)}; }

// The text of both operands joined: within the string length limit for
// "&"; for "+" only within the run's memory budget, checked before the
// joined text is made.
ScriptValue JoinTexts(ScriptValue left, const ScriptValue& right, bool lengthLimited) {
  // The left operand came in by value, so its own text can be taken and extended; the right one is
  // const and is only referred to.
  std::u16string text = left.IsString() ? left.TakeString() : left.ToString();
  // Holds the converted text of a right operand that isn't a string. It must outlive rightText,
  // which then refers to it.
  std::u16string rightConverted;
  const std::u16string& rightText = right.IsString() ? right.AsString() : (rightConverted = right.ToString());
  const size_t joined = text.size() + rightText.size();
  // A text of exactly StringLengthLimit units still passes.
  if (lengthLimited && joined > StringLengthLimit) FailStringTooLong();
  // The left text is out of the count once taken; the joined one comes in whole.
  const int64_t joinedBytes = static_cast<int64_t>(joined * sizeof(char16_t));
  // A limit of 0 means no budget. Otherwise the joined text counts two bytes per unit, so 1000
  // units add 2000 bytes, and landing exactly on the limit is allowed.
  if (ScriptMemory::limit != 0 && ScriptMemory::used + joinedBytes > ScriptMemory::limit)
    ScriptMemory::ThrowOutOfMemory();
  text += rightText;
  return ScriptValue(std::move(text));
}

bool EitherNumber(const ScriptValue& a, const ScriptValue& b) { return a.IsNumber() || b.IsNumber(); }

// Evaluates strictly from left to right. When one expression throws, those after it are not
// evaluated.
std::vector<ScriptValue> EvaluateAll(const ExprList& expressions, Frame& frame) {
  std::vector<ScriptValue> values;
  values.reserve(expressions.size());
  for (const Expr* expression : expressions) values.push_back(expression->Eval(frame));
  return values;
}

// An empty list counts as pure, so an array literal without elements is pure.
bool AllPure(const ExprList& expressions) {
  for (const Expr* expression : expressions)
    if (!expression->pure) return false;
  return true;
}

// A literal value. Only an int literal is marked intPure and publishes its value through shape,
// where it can be read without evaluating the node.
class Constant final : public Expr {
 public:
  Constant(int32_t line, ScriptValue value) : Expr(line), value_(std::move(value)) {
    intPure = value_.IsInt();
    pure = true;
    if (intPure) {
      shape = Shape::IntLiteral;
      shapeValue = value_.AsInt();
    }
  }
  ScriptValue Eval(Frame&) const override { return value_; }
  // Reads the value without testing its kind, so it may be called only when intPure is set.
  bool EvalInt(Frame&, int32_t& out) const override {
    out = value_.AsInt();
    return true;
  }
  bool Truth(Frame&) const override { return value_.IsTruthy(); }

 private:
  ScriptValue value_;
};

// Reads a variable through NameRef. intPure here means "worth trying as an int", not "is an int":
// the kind is known only at run time, and EvalInt returns false when the try fails.
class NameRead final : public Expr {
 public:
  NameRead(int32_t line, NameRef ref, bool lastUse) : Expr(line), ref_(std::move(ref)), lastUse_(lastUse) {
    intPure = true;
    // A read that takes the value changes the variable. An int is never
    // taken, so operators still read one in place.
    pure = !lastUse_;
    // A ref_.first that isn't negative is an index into frame.slots, and the Local shape passes
    // that index on to parents such as Index.
    if (ref_.first >= 0) {
      shape = Shape::Local;
      shapeValue = ref_.first;
    }
  }
  // On the last use the value is moved out, so the slot no longer shares it. That is how an array
  // can reach AppendValue with a single owner and grow in place.
  ScriptValue Eval(Frame& frame) const override {
    Slot& slot = Lookup(frame);
    // Only the variable's own slot is emptied, never a predefined name's
    // that the read fell back to.
    if (lastUse_ && ref_.first >= 0 && &slot == &frame.slots[ref_.first]) return std::move(slot.value);
    return slot.value;
  }
  // An undefined name gives false here instead of an error; the caller then falls back to Eval,
  // which reports it with its line. The value is never taken, even on a last use, so Eval can
  // still read it after a failed try.
  bool EvalInt(Frame& frame, int32_t& out) const override {
    const Slot* slot = frame.run.Find(frame, ref_);
    if (!slot || !slot->value.IsInt()) return false;
    out = slot->value.AsInt();
    return true;
  }
  bool Truth(Frame& frame) const override { return Lookup(frame).value.IsTruthy(); }
  // Points into the slot itself, so the pointer is good only while nothing changes the variable.
  // Unlike EvalInt, it throws on an undefined name.
  const ScriptValue* Peek(Frame& frame) const override { return &Lookup(frame).value; }

 private:
  Slot& Lookup(Frame& frame) const {
    Slot* slot = frame.run.Find(frame, ref_);
    if (!slot) RunState::FailUndefined(ref_, line);
    return *slot;
  }

  NameRef ref_;
  bool lastUse_;
};

class ArrayLiteral final : public Expr {
 public:
  ArrayLiteral(int32_t line, ExprList elements) : Expr(line), elements_(std::move(elements)) {
    pure = AllPure(elements_);
  }
  ScriptValue Eval(Frame& frame) const override { return ScriptValue(MakeScriptArray(EvaluateAll(elements_, frame))); }

 private:
  ExprList elements_;
};

class Binary : public Expr {
 public:
  // One impure operand makes the whole expression impure, for example a last-use read that empties
  // its variable.
  Binary(int32_t line, const Expr* left, const Expr* right) : Expr(line), left_(left), right_(right) {
    pure = left->pure && right->pure;
  }

 protected:
  // Both operands as ints, when both are ints and may be tried as such.
  bool BothInts(Frame& frame, int32_t& a, int32_t& b) const {
    // The right operand isn't tried when the left one fails, so a and b may be unset on false.
    // Callers then evaluate both operands anew, which is why a try must leave no effects behind.
    return OperandInt(*left_, frame, a) && OperandInt(*right_, frame, b);
  }
  const Expr* left_;
  const Expr* right_;
};

// "+", "-" and "*".
template <AstOperator Op>
class Arithmetic final : public Binary {
 public:
  Arithmetic(int32_t line, const Expr* left, const Expr* right) : Binary(line, left, right) {
    // One operand that can't be an int, such as a text literal, switches the try off for the whole
    // expression, so Eval goes straight to the general path.
    intPure = left->intPure && right->intPure;
  }
  // False means "not all ints", not an error. Nested arithmetic stays on plain ints all the way:
  // in a + b * 2 the product reaches the sum through its own EvalInt.
  bool EvalInt(Frame& frame, int32_t& out) const override {
    int32_t a;
    int32_t b;
    if (!BothInts(frame, a, b)) return false;
    out = Apply(a, b);
    return true;
  }
  ScriptValue Eval(Frame& frame) const override {
    int32_t value;
    // A try can fail halfway: in (a + b) * c with a text in c, a + b is worked out, dropped and
    // evaluated again below.
    if (intPure && EvalInt(frame, value)) return ScriptValue(value);
    ScriptValue left = left_->Eval(frame);
    const ScriptValue right = right_->Eval(frame);
    // Catches ints that the try above missed, such as results of nodes not marked intPure.
    if (left.IsInt() && right.IsInt()) return ScriptValue(Apply(left.AsInt(), right.AsInt()));
    // One text operand is enough to make "+" join, so 1 + "2" makes a text and not 3. This test
    // must come before the numeric one, which would otherwise claim the pair.
    if (Op == AstOperator::Add && (left.IsString() || right.IsString()))
      return JoinTexts(std::move(left), right, false);
    if (EitherNumber(left, right)) {
      const double a = left.ToNumber();
      const double b = right.ToNumber();
      return ScriptValue(Op == AstOperator::Add ? a + b : Op == AstOperator::Subtract ? a - b : a * b);
    }
    // Neither operand counts as a number here, so both are converted to ints and the result wraps
    // like that of real ints.
    return ScriptValue(Apply(left.ToInt(), right.ToInt()));
  }

 private:
  // The parameters are 64 bits wide so that the product of two 32-bit ints can't overflow before
  // Wrap: 65536 * 65536 is 4294967296 here and wraps to 0.
  static int32_t Apply(int64_t a, int64_t b) {
    return Wrap(Op == AstOperator::Add ? a + b : Op == AstOperator::Subtract ? a - b : a * b);
  }
};

// Truth does the work and Eval only wraps its result, so a condition that asks for Truth builds no
// value for the outcome.
template <AstOperator Op>
class Comparison final : public Binary {
 public:
  using Binary::Binary;
  bool Truth(Frame& frame) const override {
    int32_t a;
    int32_t b;
    // Two ints are compared directly; any other pair is evaluated in full, left first, and left to
    // the shared comparison functions.
    if (BothInts(frame, a, b)) return Compare(a, b);
    const ScriptValue left = left_->Eval(frame);
    const ScriptValue right = right_->Eval(frame);
    switch (Op) {
      case AstOperator::Equal: return ScriptValuesEqual(left, right);
      case AstOperator::NotEqual: return !ScriptValuesEqual(left, right);
      case AstOperator::Less: return ScriptValueLess(left, right);
      case AstOperator::LessEqual: return ScriptValueLessOrEqual(left, right);
      // ">" is the negation of "<=", and ">=" below that of "<", so on this path exactly one of
      // each pair holds for the same operands.
      case AstOperator::Greater: return !ScriptValueLessOrEqual(left, right);
      // Stands for GreaterEqual, the one remaining operator MakeInfix creates this template with.
      default: return !ScriptValueLess(left, right);
    }
  }
  ScriptValue Eval(Frame& frame) const override { return ScriptValue(Truth(frame)); }

 private:
  static bool Compare(int32_t a, int32_t b) {
    switch (Op) {
      case AstOperator::Equal: return a == b;
      case AstOperator::NotEqual: return a != b;
      case AstOperator::Less: return a < b;
      case AstOperator::LessEqual: return a <= b;
      case AstOperator::Greater: return a > b;
      default: return a >= b;
    }
  }
};

// "and" and "or": the right operand only when needed; always a bool.
template <bool IsAnd>
class Logical final : public Binary {
 public:
  using Binary::Binary;
  // When the left side decides, the right one is not evaluated at all, so an undefined name or a
  // division by zero there goes unreported.
  bool Truth(Frame& frame) const override {
    return IsAnd ? left_->Truth(frame) && right_->Truth(frame) : left_->Truth(frame) || right_->Truth(frame);
  }
  ScriptValue Eval(Frame& frame) const override { return ScriptValue(Truth(frame)); }
};

// Has no EvalInt of its own: division always works on full values, even when both operands are
// ints.
class Divide final : public Binary {
 public:
  using Binary::Binary;
  ScriptValue Eval(Frame& frame) const override {
    const ScriptValue left = left_->Eval(frame);
    const ScriptValue right = right_->Eval(frame);
    // Null, objects and arrays as divisors are reported as division by zero too. They are tested
    // by kind first, so ToNumber is called only for the other kinds. Both operands have been
    // evaluated by then, so an error inside either one comes first.
    const auto kind = right.Kind();
    if (kind == ScriptValueKind::Null || kind == ScriptValueKind::Object || kind == ScriptValueKind::Array ||
        right.ToNumber() == 0.0)
      throw ScriptRuntimeError{line, u"division by zero"};
    return DivideScriptValues(left, right);
  }
};

// Unlike "+", it joins whatever the kinds are: two ints give a text, not a sum.
class Concat final : public Binary {
 public:
  using Binary::Binary;
  ScriptValue Eval(Frame& frame) const override {
    // Evaluated in a statement of its own because C++ doesn't fix the order of function arguments;
    // inside the call below, the right operand could run first.
    ScriptValue left = left_->Eval(frame);
    return JoinTexts(std::move(left), right_->Eval(frame), true);
  }
};

class Negate final : public Expr {
 public:
  Negate(int32_t line, const Expr* operand) : Expr(line), operand_(operand) {
    intPure = operand->intPure;
    pure = operand->pure;
  }
  bool EvalInt(Frame& frame, int32_t& out) const override {
    int32_t value;
    if (!OperandInt(*operand_, frame, value)) return false;
    // Negated in 64 bits because -2147483648 has no positive 32-bit counterpart: 2147483648 wraps
    // back to -2147483648.
    out = Wrap(-int64_t{value});
    return true;
  }
  ScriptValue Eval(Frame& frame) const override {
    const ScriptValue operand = operand_->Eval(frame);
    if (operand.IsInt()) return ScriptValue(Wrap(-static_cast<int64_t>(operand.AsInt())));
    // Anything but an int is converted to a number, so the result is a double.
    return ScriptValue(-operand.ToNumber());
  }

 private:
  const Expr* operand_;
};

class Not final : public Expr {
 public:
  Not(int32_t line, const Expr* operand) : Expr(line), operand_(operand) { pure = operand->pure; }
  // Asks the operand for Truth, not Eval, so negating a comparison builds no value in between.
  bool Truth(Frame& frame) const override { return !operand_->Truth(frame); }
  ScriptValue Eval(Frame& frame) const override { return ScriptValue(Truth(frame)); }

 private:
  const Expr* operand_;
};

class Member final : public Expr {
 public:
  Member(int32_t line, const Expr* object, std::u16string name) : Expr(line), object_(object), name_(std::move(name)) {}
  ScriptValue Eval(Frame& frame) const override {
    const ScriptValue object = object_->Eval(frame);
    if (!object.IsObject() || !object.AsObject())
      throw ScriptRuntimeError{line, u"Cannot access property '" + name_ + u"' on non-object"};
    IScriptObject& host = *object.AsObject();
    // Asked before getProperty so that an unknown name is reported with the script's line and the
    // host's type name.
    if (!host.hasProperty(name_))
      throw ScriptRuntimeError{line, u"Unknown property '" + name_ + u"' on " + host.typeName()};
    return host.getProperty(name_);
  }

 private:
  const Expr* object_;
  std::u16string name_;
};

class Index final : public Expr {
 public:
  Index(int32_t line, const Expr* object, const Expr* index) : Expr(line), object_(object), index_(index) {
    // A variable's array is read in place when the index cannot change it.
    peek_ = index->pure;
    // The object must be pure as well, because a failed try is followed by a full evaluation of
    // the same operands.
    intPure = index->intPure && object->pure;
    pure = object->pure && index->pure;
    // For a variable in slot 2 indexed by one in slot 5, shapeValue becomes 2 and shapeIndex 5,
    // which describes the access without a look at the child nodes.
    if (object->shape == Shape::Local && index->shape == Shape::Local) {
      shape = Shape::LocalElement;
      shapeValue = object->shapeValue;
      shapeIndex = index->shapeValue;
    }
  }
  // Succeeds only for an int element within range of a real array. Everything else, including a
  // bad index, returns false without an error, and Eval then settles what the access means.
  bool EvalInt(Frame& frame, int32_t& out) const override {
    const ScriptValue* object = PeekOperand(*object_, frame);
    if (!object || !object->IsArray() || !object->AsArray()) return false;
    int32_t i;
    if (!OperandInt(*index_, frame, i)) return false;
    const std::vector<ScriptValue>& elements = object->AsArray()->elements;
    // The order matters: the range is tested before the element is touched, and the sign before
    // the cast to an unsigned type.
    if (i < 0 || static_cast<size_t>(i) >= elements.size() || !elements[static_cast<size_t>(i)].IsInt()) return false;
    out = elements[static_cast<size_t>(i)].AsInt();
    return true;
  }
  ScriptValue Eval(Frame& frame) const override {
    // Storage handed to EvaluateElementAccess. The reference it returns may point into held, so
    // held must live until the element has been copied out.
    ScriptValue held;
    int32_t i;
    const ScriptValue& object = EvaluateElementAccess(*object_, *index_, peek_, frame, held, i);
    // The index goes to the host object untested, negative ones included; the range rules below
    // are for arrays only.
    if (object.IsObject() && object.AsObject()) return object.AsObject()->getIndex(i);
    if (object.IsArray()) {
      const ScriptArray* array = object.AsArray().get();
      if (array && i >= 0 && static_cast<size_t>(i) < array->elements.size())
        return array->elements[static_cast<size_t>(i)];
      // Reading outside an array gives an empty value, not an error: with three elements, both
      // index 3 and index -1 end here.
      return {};
    }
    throw ScriptRuntimeError{line, u"Cannot index into non-array/object"};
  }

 private:
  const Expr* object_;
  const Expr* index_;
  bool peek_ = false;
};

class MethodCall final : public Expr {
 public:
  MethodCall(int32_t line, const Expr* object, std::u16string name, ExprList arguments)
      : Expr(line), object_(object), name_(std::move(name)), arguments_(std::move(arguments)) {}
  ScriptValue Eval(Frame& frame) const override {
    const ScriptValue object = object_->Eval(frame);
    // The arguments are evaluated before the object is checked, so an error in an argument is
    // reported ahead of a call on a non-object.
    const std::vector<ScriptValue> arguments = EvaluateAll(arguments_, frame);
    if (!object.IsObject() || !object.AsObject()) throw ScriptRuntimeError{line, u"Cannot call method on non-object"};
    IScriptObject& host = *object.AsObject();
    if (!host.hasMethod(name_))
      throw ScriptRuntimeError{line, u"Unknown method '" + name_ + u"' on " + host.typeName()};
    try {
      return host.callMethod(name_, arguments);
    } catch (ScriptRuntimeError& error) {
      if (error.line == 0) error.line = line;
      throw;
    }
  }

 private:
  const Expr* object_;
  std::u16string name_;
  ExprList arguments_;
};

class BuiltinCall final : public Expr {
 public:
  BuiltinCall(int32_t line, const ScriptBuiltinFunction* builtin, ExprList arguments)
      : Expr(line), builtin_(builtin), arguments_(std::move(arguments)) {}
  ScriptValue Eval(Frame& frame) const override {
    return (*builtin_)(EvaluateAll(arguments_, frame));
  }

 private:
  // Only a pointer is kept, so the function object must outlive the node.
  const ScriptBuiltinFunction* builtin_;
  ExprList arguments_;
};

class AppendCall final : public Expr {
 public:
  AppendCall(int32_t line, const Expr* array, const Expr* value) : Expr(line), array_(array), value_(value) {}
  ScriptValue Eval(Frame& frame) const override {
    // Evaluated first and on its own to fix the order, then moved on: a copy kept here would be a
    // second owner and rule out the append in place.
    ScriptValue array = array_->Eval(frame);
    return AppendValue(std::move(array), value_->Eval(frame));
  }

 private:
  const Expr* array_;
  const Expr* value_;
};

class SubroutineCall final : public Expr {
 public:
  SubroutineCall(int32_t line, const CompiledSub* sub, ExprList arguments)
      : Expr(line), sub_(sub), arguments_(std::move(arguments)) {}
  // The arguments go over as unevaluated nodes together with the caller's frame, so evaluating
  // them is up to CallSubroutine.
  ScriptValue Eval(Frame& frame) const override { return frame.run.CallSubroutine(*sub_, arguments_, line, frame); }

 private:
  const CompiledSub* sub_;
  ExprList arguments_;
};

// Fails only when it is evaluated, so a script with an unknown call in a branch that is never
// reached still runs. It keeps no arguments, so none are evaluated before the error.
class UnknownCall final : public Expr {
 public:
  UnknownCall(int32_t line, std::u16string name) : Expr(line), name_(std::move(name)) {}
  ScriptValue Eval(Frame&) const override { throw ScriptRuntimeError{line, u"Unknown function: " + name_}; }

 private:
  std::u16string name_;
};

}  // namespace

void PushElement(ScriptArray& array, ScriptValue value) {
  if (array.elements.size() + 1 > ArrayLengthLimit) throw ScriptRuntimeError{0, std::u16string(kArrayTooLong)};
  ScriptMemory::Check();
  array.elements.push_back(std::move(value));
}

// The caller must move its array in. With a last-use read of x the count is 1 and the array grows
// in place; if another variable shares it, the count is at least 2 and the builtin does the work.
ScriptValue AppendValue(ScriptValue array, ScriptValue value) {
  // An array that only the argument holds is changed in place: nobody can
  // tell it from the copy the builtin makes, and nothing it holds can hold
  // it, so no cycle is made.
  if (array.IsArray() && array.AsArray() && array.AsArray().use_count() == 1) {
    PushElement(*array.AsArray(), std::move(value));
    return array;
  }
  // Shared arrays, null arrays and values that aren't arrays take this way, so BuiltinAppend
  // decides what happens to them. The array must come first in the list.
  std::vector<ScriptValue> arguments;
  arguments.reserve(2);
  arguments.push_back(std::move(array));
  arguments.push_back(std::move(value));
  return BuiltinAppend(arguments);
}

// Like the other makers below, it creates the node through program. Parent nodes keep plain
// pointers to it and delete nothing, so it must live as long as they do.
const Expr* MakeConstant(CompiledProgram& program, int32_t line, ScriptValue value) {
  return program.New<Constant>(line, std::move(value));
}

// Pass lastUse as true only when no later read needs the variable, also not in another round of a
// loop, because the read may leave the slot emptied.
const Expr* MakeNameRead(CompiledProgram& program, int32_t line, NameRef ref, bool lastUse) {
  return program.New<NameRead>(line, std::move(ref), lastUse);
}

const Expr* MakeArrayLiteral(CompiledProgram& program, int32_t line, ExprList elements) {
  return program.New<ArrayLiteral>(line, std::move(elements));
}

// Picks the node type once, while the program is built. The arithmetic, comparison and logical
// templates carry the operator in their type, so evaluating them needs no lookup of it.
const Expr* MakeInfix(CompiledProgram& program, int32_t line, AstOperator op, const Expr* left, const Expr* right) {
  switch (op) {
    case AstOperator::Or: return program.New<Logical<false>>(line, left, right);
    case AstOperator::And: return program.New<Logical<true>>(line, left, right);
    case AstOperator::Equal: return program.New<Comparison<AstOperator::Equal>>(line, left, right);
    case AstOperator::NotEqual: return program.New<Comparison<AstOperator::NotEqual>>(line, left, right);
    case AstOperator::Less: return program.New<Comparison<AstOperator::Less>>(line, left, right);
    case AstOperator::Greater: return program.New<Comparison<AstOperator::Greater>>(line, left, right);
    case AstOperator::LessEqual: return program.New<Comparison<AstOperator::LessEqual>>(line, left, right);
    case AstOperator::GreaterEqual: return program.New<Comparison<AstOperator::GreaterEqual>>(line, left, right);
    case AstOperator::Add: return program.New<Arithmetic<AstOperator::Add>>(line, left, right);
    case AstOperator::Subtract: return program.New<Arithmetic<AstOperator::Subtract>>(line, left, right);
    case AstOperator::Multiply: return program.New<Arithmetic<AstOperator::Multiply>>(line, left, right);
    case AstOperator::Concat: return program.New<Concat>(line, left, right);
    case AstOperator::Divide: return program.New<Divide>(line, left, right);
    // Any other operator gives a constant empty value, and both operands are dropped unevaluated.
    default: return program.New<Constant>(line, ScriptValue());
  }
}

const Expr* MakePrefix(CompiledProgram& program, int32_t line, AstOperator op, const Expr* operand) {
  if (op == AstOperator::Not) return program.New<Not>(line, operand);
  // Every operator except Not ends up as negation, so callers must pass only prefix operators.
  return program.New<Negate>(line, operand);
}

const Expr* MakeMember(CompiledProgram& program, int32_t line, const Expr* object, std::u16string name) {
  return program.New<Member>(line, object, std::move(name));
}

// The Index constructor copies the purity and shape of both operands, so they must have their
// final values before this call.
const Expr* MakeIndex(CompiledProgram& program, int32_t line, const Expr* object, const Expr* index) {
  return program.New<Index>(line, object, index);
}

const Expr* MakeMethodCall(CompiledProgram& program, int32_t line, const Expr* object, std::u16string name,
                           ExprList arguments) {
  return program.New<MethodCall>(line, object, std::move(name), std::move(arguments));
}

const Expr* MakeBuiltinCall(CompiledProgram& program, int32_t line, const ScriptBuiltinFunction* builtin,
                            ExprList arguments) {
  return program.New<BuiltinCall>(line, builtin, std::move(arguments));
}

const Expr* MakeAppendCall(CompiledProgram& program, int32_t line, const Expr* array, const Expr* value) {
  return program.New<AppendCall>(line, array, value);
}

// The node stores only the address of sub, so the CompiledSub must not move or go away while the
// program can run.
const Expr* MakeSubroutineCall(CompiledProgram& program, int32_t line, const CompiledSub* sub, ExprList arguments) {
  return program.New<SubroutineCall>(line, sub, std::move(arguments));
}

const Expr* MakeUnknownCall(CompiledProgram& program, int32_t line, std::u16string name) {
  return program.New<UnknownCall>(line, std::move(name));
}

}  // namespace script::detail
