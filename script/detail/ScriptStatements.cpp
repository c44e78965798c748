// Statement nodes: definitions and assignments, output, control flow and
// loops, and the scopes they open.
#include <memory>

#include "script/detail/ScriptNodes.h"

namespace script::detail {
namespace {

// The value of `value`, trying plain integer arithmetic first.
ScriptValue EvaluateValue(const Expr& value, Frame& frame) {
  int32_t number;
  // A false answer from OperandInt must leave no effect behind, because Eval then evaluates the
  // same expression from the start. The other statements here rely on this too.
  if (OperandInt(value, frame, number)) return ScriptValue(number);
  return value.Eval(frame);
}

// Writes element `i` of an array or an object, or nothing for any other
// value.
void StoreElement(Frame& frame, const ScriptValue& object, int32_t i, ScriptValue value) {
  // An object receives each index unchecked, negative ones included; the range test below is for
  // arrays only.
  if (object.IsObject() && object.AsObject()) {
    object.AsObject()->setIndex(i, value);
  } else if (object.IsArray() && object.AsArray()) {
    // Arrays never grow by assignment; an index outside changes nothing.
    const std::shared_ptr<ScriptArray>& array = object.AsArray();
    if (i >= 0 && static_cast<size_t>(i) < array->elements.size()) {
      ScriptValue& element = array->elements[static_cast<size_t>(i)];
      // An int over an int is written in place. If the element refuses it, the general assignment
      // below replaces the element.
      if (value.IsInt() && element.TryStoreInt(value.AsInt())) return;
      // An array stored in an array can close a cycle, so the link is recorded. This comes before
      // the move, while `value` still holds its array: TrackArrays may run the collector, which
      // must see that reference.
      if (value.IsArray()) frame.run.TrackArrays(array, value);
      element = std::move(value);
    }
  }
}

class ExpressionStatement final : public Stmt {
 public:
  ExpressionStatement(int32_t line, const Expr* value) : Stmt(line), value_(value) {}
  Flow Exec(Frame& frame) const override {
    frame.run.currentLine = line;
    // The result is dropped; the expression runs for its effects.
    value_->Eval(frame);
    return Flow::Normal;
  }

 private:
  const Expr* value_;
};

class Print final : public Stmt {
 public:
  Print(int32_t line, const Expr* value) : Stmt(line), value_(value) {}
  Flow Exec(Frame& frame) const override {
    frame.run.currentLine = line;
    // The value is complete before anything is printed, so output from a subroutine called in the
    // expression comes first.
    const ScriptValue value = value_->Eval(frame);
    frame.run.Print(value.ToString());
    return Flow::Normal;
  }

 private:
  const Expr* value_;
};

class Define final : public Stmt {
 public:
  Define(int32_t line, uint32_t slot, const Expr* value) : Stmt(line), slot_(slot), value_(value) {}
  Flow Exec(Frame& frame) const override {
    frame.run.currentLine = line;
    int32_t number;
    if (OperandInt(*value_, frame, number)) {
      StoreInt(frame.slots[slot_], number);
      return Flow::Normal;
    }
    // The slot is marked defined only after the value exists. With an outer x of 4, `let x = x +
    // 1` in an inner block therefore still finds the outer x, and defines the inner one as 5.
    ScriptValue value = value_->Eval(frame);
    Slot& slot = frame.slots[slot_];
    slot.value = std::move(value);
    slot.defined = true;
    return Flow::Normal;
  }

 private:
  uint32_t slot_;
  const Expr* value_;
};

class AssignName final : public Stmt {
 public:
  AssignName(int32_t line, NameRef target, int32_t targetLine, const Expr* value)
      : Stmt(line), target_(std::move(target)), targetLine_(targetLine), value_(value) {}
  Flow Exec(Frame& frame) const override {
    frame.run.currentLine = line;
    int32_t number;
    if (OperandInt(*value_, frame, number)) {
      // The target is looked up after the value is evaluated, since a subroutine called there may
      // define a top-level variable. A missing target is thus reported after the value's effects
      // have happened.
      Slot* slot = frame.run.FindForWrite(frame, target_);
      if (!slot) RunState::FailUndeclared(target_, targetLine_);
      StoreInt(*slot, number);
      return Flow::Normal;
    }
    ScriptValue value = value_->Eval(frame);
    Slot* slot = frame.run.FindForWrite(frame, target_);
    if (!slot) RunState::FailUndeclared(target_, targetLine_);
    slot->value = std::move(value);
    // Needed even for an assignment: a name redirected by `global` may lead to a top-level slot
    // that is not defined yet.
    slot->defined = true;
    return Flow::Normal;
  }

 private:
  NameRef target_;
  int32_t targetLine_;
  const Expr* value_;
};

class AssignMember final : public Stmt {
 public:
  AssignMember(int32_t line, const Expr* object, std::u16string name, int32_t targetLine, const Expr* value)
      : Stmt(line), object_(object), name_(std::move(name)), targetLine_(targetLine), value_(value) {}
  Flow Exec(Frame& frame) const override {
    frame.run.currentLine = line;
    // The value is evaluated before the object, so in `f().x = g()` g runs first, and also runs
    // when f gives no object.
    const ScriptValue value = value_->Eval(frame);
    const ScriptValue object = object_->Eval(frame);
    if (!object.IsObject() || !object.AsObject())
      throw ScriptRuntimeError{targetLine_, u"Cannot set property on non-object"};
    object.AsObject()->setProperty(name_, value);
    return Flow::Normal;
  }

 private:
  const Expr* object_;
  std::u16string name_;
  int32_t targetLine_;
  const Expr* value_;
};

// Assigns to an element, evaluating the value first and then the object and index. The object may
// be looked at through a pointer into its variable, so peek_ allows this only for an index marked
// pure: an index that changed the variable would leave the pointer on a different value.
class AssignIndex final : public Stmt {
 public:
  AssignIndex(int32_t line, const Expr* object, const Expr* index, const Expr* value)
      : Stmt(line), object_(object), index_(index), value_(value), peek_(index->pure) {}
  Flow Exec(Frame& frame) const override {
    frame.run.currentLine = line;
    int32_t number;
    if (peek_ && OperandInt(*value_, frame, number)) {
      // An int into an int element of a variable's array, in place.
      const ScriptValue* object = PeekOperand(*object_, frame);
      int32_t i;
      if (object && object->IsArray() && object->AsArray() && OperandInt(*index_, frame, i)) {
        std::vector<ScriptValue>& elements = object->AsArray()->elements;
        // An index outside the array or an element that is not an int falls through to Store,
        // which handles the general case.
        if (i >= 0 && static_cast<size_t>(i) < elements.size() && elements[static_cast<size_t>(i)].TryStoreInt(number))
          return Flow::Normal;
      }
      // The number already computed is passed on, so the value expression is not evaluated a
      // second time.
      Store(frame, ScriptValue(number));
      return Flow::Normal;
    }
    Store(frame, value_->Eval(frame));
    return Flow::Normal;
  }

 private:
  void Store(Frame& frame, ScriptValue value) const {
    // `object` may refer to `held`, so `held` has to live until StoreElement has finished.
    ScriptValue held;
    int32_t i;
    const ScriptValue& object = EvaluateElementAccess(*object_, *index_, peek_, frame, held, i);
    StoreElement(frame, object, i, std::move(value));
  }

  const Expr* object_;
  const Expr* index_;
  const Expr* value_;
  bool peek_;
};

class InvalidAssign final : public Stmt {
 public:
  InvalidAssign(int32_t line, const Expr* value) : Stmt(line), value_(value) {}
  Flow Exec(Frame& frame) const override {
    frame.run.currentLine = line;
    // The value still runs first, so its effects and its own errors come before the error about
    // the target.
    value_->Eval(frame);
    throw ScriptRuntimeError{0, u"Invalid assignment target"};
  }

 private:
  const Expr* value_;
};

// Appends and stores back under a name, skipping the copy when no other holder could notice. For
// `a = append(a, 5)` the slot and `array` make two references, so the array grows in place; after
// `b = a` there are three, and a new array is built.
class AppendToName final : public Stmt {
 public:
  AppendToName(int32_t line, NameRef target, int32_t targetLine, const Expr* array, const Expr* value)
      : Stmt(line), target_(std::move(target)), targetLine_(targetLine), array_(array), value_(value) {}
  Flow Exec(Frame& frame) const override {
    frame.run.currentLine = line;
    ScriptValue array = array_->Eval(frame);
    // `value` stays alive during the holder test. In `a = append(a, a)` it is a third reference,
    // so the array is copied and does not come to contain itself.
    ScriptValue value = value_->Eval(frame);
    Slot* slot = frame.run.FindForWrite(frame, target_);
    // The variable and the argument are the array's only holders: changing
    // it in place is what copying it and storing the copy would give.
    if (slot && slot->defined && HoldsAlone(slot->value, array)) {
      // No tracking is needed here: if `value` could reach this array, some element would hold it
      // and the count would exceed two, so this push cannot close a cycle.
      PushElement(*array.AsArray(), std::move(value));
      return Flow::Normal;
    }
    // This also serves a last-use read, which has taken the array out of the slot: HoldsAlone then
    // fails, but AppendValue can still work in place, as `array` is the only holder. A failure of
    // the append comes before the undeclared-variable error.
    ScriptValue result = AppendValue(std::move(array), std::move(value));
    slot = frame.run.FindForWrite(frame, target_);
    if (!slot) RunState::FailUndeclared(target_, targetLine_);
    slot->value = std::move(result);
    slot->defined = true;
    return Flow::Normal;
  }

 private:
  NameRef target_;
  int32_t targetLine_;
  const Expr* array_;
  const Expr* value_;
};

class AppendToElement final : public Stmt {
 public:
  AppendToElement(int32_t line, const Expr* object, const Expr* index, const Expr* array, const Expr* value)
      : Stmt(line), object_(object), index_(index), array_(array), value_(value), peek_(index->pure) {}
  Flow Exec(Frame& frame) const override {
    frame.run.currentLine = line;
    ScriptValue array = array_->Eval(frame);
    ScriptValue value = value_->Eval(frame);
    // An array at the length limit fails before the target is evaluated,
    // as the call comes first.
    if (array.IsArray() && array.AsArray() && array.AsArray()->elements.size() >= ArrayLengthLimit)
      throw ScriptRuntimeError{0, std::u16string(kArrayTooLong)};
    // The target is evaluated only now, after the array and value, in the same order as a plain
    // element assignment.
    ScriptValue held;
    int32_t i;
    const ScriptValue& object = EvaluateElementAccess(*object_, *index_, peek_, frame, held, i);
    // An object, or an index outside the array, skips the shortcut and leaves the outcome to
    // StoreElement.
    if (object.IsArray() && object.AsArray() && i >= 0 &&
        static_cast<size_t>(i) < object.AsArray()->elements.size()) {
      const ScriptValue& element = object.AsArray()->elements[static_cast<size_t>(i)];
      // The element and the argument are the array's only holders. The
      // value may hold the outer array, so the link is tracked as an
      // element assignment's would be.
      if (HoldsAlone(element, array)) {
        // In `o[0] = append(o[0], o)` the inner array has just two holders, yet pushing o closes a
        // cycle through the outer array. The link must be recorded before `value` is moved away.
        if (value.IsArray()) frame.run.TrackArrays(array.AsArray(), value);
        PushElement(*array.AsArray(), std::move(value));
        return Flow::Normal;
      }
    }
    // The append runs even if the index is outside the array; StoreElement then drops the result.
    StoreElement(frame, object, i, AppendValue(std::move(array), std::move(value)));
    return Flow::Normal;
  }

 private:
  const Expr* object_;
  const Expr* index_;
  const Expr* array_;
  const Expr* value_;
  bool peek_;
};

class Stop final : public Stmt {
 public:
  using Stmt::Stmt;
  // Thrown rather than returned as a Flow, so it passes through nested blocks and subroutine calls
  // alike. The loops here catch only break and continue requests.
  Flow Exec(Frame&) const override { throw ScriptStopRequest{}; }
};

template <Flow Kind>
class Jump final : public Stmt {
 public:
  using Stmt::Stmt;
  Flow Exec(Frame& frame) const override {
    // Kept for a jump that no loop of its subroutine catches: CallSubroutine puts this line into
    // the request it throws to the caller's loop.
    frame.run.flowLine = line;
    return Kind;
  }
};

// Leaves the result in the run's returnValue and signals Flow::Return; loops and branches pass
// that on until CallSubroutine collects the value.
class Return final : public Stmt {
 public:
  Return(int32_t line, const Expr* value) : Stmt(line), value_(value) {}
  Flow Exec(Frame& frame) const override {
    frame.run.currentLine = line;
    int32_t number;
    if (value_ && OperandInt(*value_, frame, number)) {
      if (!frame.run.returnValue.TryStoreInt(number)) frame.run.returnValue = ScriptValue(number);
    } else {
      // A bare `return` must overwrite returnValue. CallSubroutine leaves an int there after
      // handing it out, so an earlier call's 7 would otherwise become the result of this one.
      frame.run.returnValue = value_ ? value_->Eval(frame) : ScriptValue();
    }
    // Set after the evaluation, because a subroutine called in the value sets flowLine itself.
    frame.run.flowLine = line;
    return Flow::Return;
  }

 private:
  const Expr* value_;
};

class If final : public Stmt {
 public:
  If(int32_t line, const Expr* condition, Block thenBlock, ScopeSlots thenSlots, Block elseBlock,
     ScopeSlots elseSlots)
      : Stmt(line), condition_(condition), then_(std::move(thenBlock)), thenSlots_(thenSlots),
        else_(std::move(elseBlock)), elseSlots_(elseSlots) {}
  Flow Exec(Frame& frame) const override {
    frame.run.currentLine = line;
    const bool condition = condition_->Truth(frame);
    const Block& block = condition ? then_ : else_;
    const ScopeSlots& slots = condition ? thenSlots_ : elseSlots_;
    const Flow flow = ExecuteBlock(block, frame);
    // Scopes inside the branch have cleared their own slots by now. If a break or continue request
    // is thrown through here, this line is skipped, and the loop that catches it clears up to its
    // `end` instead.
    ClearSlots(frame.slots, slots.begin, slots.ownEnd);
    return flow;
  }

 private:
  const Expr* condition_;
  Block then_;
  ScopeSlots thenSlots_;
  Block else_;
  ScopeSlots elseSlots_;
};

class While final : public Stmt {
 public:
  While(int32_t line, const Expr* condition, Block body, ScopeSlots slots)
      : Stmt(line), condition_(condition), body_(std::move(body)), slots_(slots) {}
  Flow Exec(Frame& frame) const override {
    frame.run.currentLine = line;
    while (true) {
      // One handler for the whole loop, as in For.
      try {
        while (true) {
          // Called before each test of the condition, so a loop with an empty body still ticks
          // once a pass.
          frame.run.Tick();
          if (!condition_->Truth(frame)) return Flow::Normal;
          // Each pass is a scope of its own.
          const Flow flow = ExecuteBlock(body_, frame);
          ClearSlots(frame.slots, slots_.begin, slots_.ownEnd);
          // The loop uses up a Break and ends normally, while a Return goes on to the caller.
          // Continue needs no case, as the next pass simply begins.
          if (flow == Flow::Break) return Flow::Normal;
          if (flow == Flow::Return) return flow;
        }
      } catch (const ScriptBreakRequest&) {
        // The throw skipped the clearing of inner scopes, so the range runs to `end`. With begin
        // 2, ownEnd 4 and end 7, an ordinary pass clears slots 2 and 3, this one 2 to 6. Requests
        // thrown from the condition arrive here too.
        ClearSlots(frame.slots, slots_.begin, slots_.end);
        return Flow::Normal;
      } catch (const ScriptContinueRequest&) {
        ClearSlots(frame.slots, slots_.begin, slots_.end);
      }
    }
  }

 private:
  const Expr* condition_;
  Block body_;
  ScopeSlots slots_;
};

class For final : public Stmt {
 public:
  For(int32_t line, uint32_t variable, const Expr* start, const Expr* end, const Expr* step, Block body,
      ScopeSlots slots)
      : Stmt(line), variable_(variable), start_(start), end_(end), step_(step), body_(std::move(body)),
        slots_(slots) {}
  Flow Exec(Frame& frame) const override {
    frame.run.currentLine = line;
    // Start, end and step are evaluated once, in this order, so changes the body makes to
    // variables used in them do not affect the loop.
    const ScriptValue start = EvaluateValue(*start_, frame);
    const ScriptValue end = EvaluateValue(*end_, frame);
    const ScriptValue step = step_ ? EvaluateValue(*step_, frame) : ScriptValue(int32_t{1});
    const Flow flow = Loop(frame, start, end, step);
    // The loop is one scope over all passes, unlike While: its own slots are cleared only here,
    // and the handlers in Loop clear just the inner range from ownEnd to `end`.
    ClearSlots(frame.slots, slots_.begin, slots_.ownEnd);
    return flow;
  }

 private:
  Flow Loop(Frame& frame, const ScriptValue& start, const ScriptValue& end, const ScriptValue& step) const {
    Slot& variable = frame.slots[variable_];
    if (start.IsInt() && end.IsInt() && step.IsInt()) {
      const int64_t last = end.AsInt();
      const int64_t by = step.AsInt();
      if (by == 0) throw ScriptRuntimeError{line, u"for step cannot be zero"};
      // A 64-bit counter cannot overflow here, and the loop ends once it
      // leaves the 32-bit range. The counter is apart from the variable, so
      // the body changing the variable does not change the loop.
      int64_t counter = start.AsInt();
      while (true) {
        // One handler for the whole loop: a break or continue thrown from a
        // subroutine leaves the pass, and a continue enters the loop again.
        try {
          // The sign of the step picks the comparison: 10 to 1 by -3 gives 10, 7, 4, 1, and 1 to 0
          // by 1 gives no pass.
          for (; by > 0 ? counter <= last : counter >= last; counter += by) {
            frame.run.Tick();
            // The cast loses nothing, as the counter lies between start and last here, and both
            // are 32-bit.
            StoreInt(variable, static_cast<int32_t>(counter));
            const Flow flow = ExecuteBlock(body_, frame);
            if (flow == Flow::Break) return Flow::Normal;
            if (flow == Flow::Return) return flow;
          }
          return Flow::Normal;
        } catch (const ScriptBreakRequest&) {
          ClearSlots(frame.slots, slots_.ownEnd, slots_.end);
          return Flow::Normal;
        } catch (const ScriptContinueRequest&) {
          ClearSlots(frame.slots, slots_.ownEnd, slots_.end);
          // A thrown continue leaves the `for` before its own increment. Without this step the
          // same pass would run again.
          counter += by;
        }
      }
    }
    // One bound or step that is not an int moves the whole loop to doubles. The counter is summed,
    // so rounding shows: 0 to 0.3 by 0.1 ends after 0.2, as the next sum is slightly above 0.3.
    const double last = end.ToNumber();
    const double by = step.ToNumber();
    if (by == 0.0) throw ScriptRuntimeError{line, u"for step cannot be zero"};
    for (double counter = start.ToNumber(); by > 0 ? counter <= last : counter >= last; counter += by) {
      frame.run.Tick();
      variable.value = ScriptValue(counter);
      variable.defined = true;
      // RunLoopBody turns a thrown request into a Flow after clearing the inner slots, so a
      // continue reaches the increment of this `for` in the usual way.
      const Flow flow = frame.run.RunLoopBody(body_, frame, slots_.ownEnd, slots_.end);
      if (flow == Flow::Break) break;
      if (flow == Flow::Return) return flow;
    }
    return Flow::Normal;
  }

  uint32_t variable_;
  const Expr* start_;
  const Expr* end_;
  const Expr* step_;
  Block body_;
  ScopeSlots slots_;
};

class ForIn final : public Stmt {
 public:
  ForIn(int32_t line, uint32_t variable, const Expr* iterable, Block body, ScopeSlots slots)
      : Stmt(line), variable_(variable), iterable_(iterable), body_(std::move(body)), slots_(slots) {}
  Flow Exec(Frame& frame) const override {
    frame.run.currentLine = line;
    // Held for the whole loop, so the body may reassign the variable it came from. The extra
    // reference also makes an append to that variable build a new array instead of growing this
    // one.
    const ScriptValue iterable = iterable_->Eval(frame);
    const Flow flow = Loop(frame, iterable);
    ClearSlots(frame.slots, slots_.begin, slots_.ownEnd);
    return flow;
  }

 private:
  Flow Loop(Frame& frame, const ScriptValue& iterable) const {
    Slot& variable = frame.slots[variable_];
    if (iterable.IsArray()) {
      // Elements present when the loop starts, each read at its turn.
      const std::shared_ptr<ScriptArray>& array = iterable.AsArray();
      const size_t count = array ? array->elements.size() : 0;
      // `count` keeps later additions out, and the second test ends the loop early if the array
      // has become shorter. A null array gives a count of 0 and is not dereferenced.
      for (size_t i = 0; i < count && i < array->elements.size(); ++i) {
        frame.run.Tick();
        variable.value = array->elements[i];
        variable.defined = true;
        const Flow flow = frame.run.RunLoopBody(body_, frame, slots_.ownEnd, slots_.end);
        if (flow == Flow::Break) break;
        if (flow == Flow::Return) return flow;
      }
      return Flow::Normal;
    }
    if (iterable.IsObject() && iterable.AsObject()) {
      const std::shared_ptr<IScriptIterator> iterator = iterable.AsObject()->iterate();
      // A null iterator means no passes, not an error.
      while (iterator && iterator->hasNext()) {
        frame.run.Tick();
        variable.value = iterator->next();
        variable.defined = true;
        const Flow flow = frame.run.RunLoopBody(body_, frame, slots_.ownEnd, slots_.end);
        if (flow == Flow::Break) break;
        if (flow == Flow::Return) return flow;
      }
      return Flow::Normal;
    }
    // A null object ends here as well, while a null array above just runs no passes.
    throw ScriptRuntimeError{line, u"for/in requires an iterable object or array"};
  }

  uint32_t variable_;
  const Expr* iterable_;
  Block body_;
  ScopeSlots slots_;
};

class Global final : public Stmt {
 public:
  Global(int32_t line, int32_t flag) : Stmt(line), flag_(flag) {}
  Flow Exec(Frame& frame) const override {
    // Checked when the statement runs, so a misplaced `global` in a branch that is not taken does
    // not fail.
    if (flag_ < 0) throw ScriptRuntimeError{line, u"'global' is only valid inside a subroutine"};
    // Flags start at 0 for each call, so the name is redirected only from this point on and only
    // in this call.
    frame.globalFlags[flag_] = 1;
    return Flow::Normal;
  }

 private:
  int32_t flag_;
};

}  // namespace

// In this and the makers below, child nodes are stored as plain pointers that the new node does
// not delete; they must live as long as it does. Names and blocks are moved in.
const Stmt* MakeExpressionStatement(CompiledProgram& program, int32_t line, const Expr* value) {
  return program.New<ExpressionStatement>(line, value);
}

const Stmt* MakePrint(CompiledProgram& program, int32_t line, const Expr* value) {
  return program.New<Print>(line, value);
}

const Stmt* MakeDefine(CompiledProgram& program, int32_t line, uint32_t slot, const Expr* value) {
  return program.New<Define>(line, slot, value);
}

const Stmt* MakeAssignName(CompiledProgram& program, int32_t line, NameRef target, int32_t targetLine,
                           const Expr* value) {
  return program.New<AssignName>(line, std::move(target), targetLine, value);
}

const Stmt* MakeAssignMember(CompiledProgram& program, int32_t line, const Expr* object, std::u16string name,
                             int32_t targetLine, const Expr* value) {
  return program.New<AssignMember>(line, object, std::move(name), targetLine, value);
}

// `index` must not be null: the node reads its `pure` mark on construction. The same holds for
// MakeAppendToElement.
const Stmt* MakeAssignIndex(CompiledProgram& program, int32_t line, const Expr* object, const Expr* index,
                            const Expr* value) {
  return program.New<AssignIndex>(line, object, index, value);
}

const Stmt* MakeInvalidAssign(CompiledProgram& program, int32_t line, const Expr* value) {
  return program.New<InvalidAssign>(line, value);
}

const Stmt* MakeAppendToName(CompiledProgram& program, int32_t line, NameRef target, int32_t targetLine,
                             const Expr* array, const Expr* value) {
  return program.New<AppendToName>(line, std::move(target), targetLine, array, value);
}

const Stmt* MakeAppendToElement(CompiledProgram& program, int32_t line, const Expr* object, const Expr* index,
                                const Expr* array, const Expr* value) {
  return program.New<AppendToElement>(line, object, index, array, value);
}

const Stmt* MakeStop(CompiledProgram& program, int32_t line) { return program.New<Stop>(line); }
const Stmt* MakeBreak(CompiledProgram& program, int32_t line) { return program.New<Jump<Flow::Break>>(line); }
const Stmt* MakeContinue(CompiledProgram& program, int32_t line) { return program.New<Jump<Flow::Continue>>(line); }

// A null `value` stands for a bare `return`.
const Stmt* MakeReturn(CompiledProgram& program, int32_t line, const Expr* value) {
  return program.New<Return>(line, value);
}

const Stmt* MakeIf(CompiledProgram& program, int32_t line, const Expr* condition, Block thenBlock,
                   ScopeSlots thenSlots, Block elseBlock, ScopeSlots elseSlots) {
  return program.New<If>(line, condition, std::move(thenBlock), thenSlots, std::move(elseBlock), elseSlots);
}

const Stmt* MakeWhile(CompiledProgram& program, int32_t line, const Expr* condition, Block body, ScopeSlots slots) {
  return program.New<While>(line, condition, std::move(body), slots);
}

// `step` may be null, which counts as 1; `start` and `end` must be present.
const Stmt* MakeFor(CompiledProgram& program, int32_t line, uint32_t variable, const Expr* start, const Expr* end,
                    const Expr* step, Block body, ScopeSlots slots) {
  return program.New<For>(line, variable, start, end, step, std::move(body), slots);
}

const Stmt* MakeForIn(CompiledProgram& program, int32_t line, uint32_t variable, const Expr* iterable, Block body,
                      ScopeSlots slots) {
  return program.New<ForIn>(line, variable, iterable, std::move(body), slots);
}

const Stmt* MakeGlobal(CompiledProgram& program, int32_t line, int32_t flag) {
  return program.New<Global>(line, flag);
}

}  // namespace script::detail
