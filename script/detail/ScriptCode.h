// The compact form a script runs in: the syntax tree compiled once per run
// into statement and expression nodes whose names are resolved to slots of
// a frame, and the state of the run those nodes execute against.
//
// Variables live in slots. Each subroutine call (and the top level) has one
// frame holding the slots of every block scope inside it; the predefined
// names live in the run's global slots. A slot is "defined" while its
// scope holds the name, so a read tries the slots of the enclosing scopes
// innermost first and takes the first defined one, which is the language's
// walk over scopes without looking names up.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/StackSpace.h"
#include "script/ScriptAst.h"
#include "script/ScriptBuiltins.h"
#include "script/ScriptValue.h"

namespace script::detail {

struct Slot {
  ScriptValue value;
  bool defined = false;
};

// Marks the slots in [begin, end) undefined: the scope that held them
// ended. Texts, objects and arrays are released; a number or a bool stays
// in place for the next value, which is stored without a new value.
inline void ClearSlots(Slot* slots, uint32_t begin, uint32_t end) {
  for (uint32_t i = begin; i < end; ++i) {
    Slot& slot = slots[i];
    if (!slot.defined) continue;
    slot.defined = false;
    if (slot.value.Kind() >= ScriptValueKind::String) slot.value = ScriptValue();
  }
}

// Stores an int in a slot, in place when it already holds one.
inline void StoreInt(Slot& slot, int32_t value) {
  if (!slot.value.TryStoreInt(value)) slot.value = ScriptValue(value);
  slot.defined = true;
}

// Frames' slots, handed out and taken back in call order. Slots sit in
// chunks that never move, so a frame's slots stay put while deeper calls
// come and go.
class SlotStack {
 public:
  Slot* Push(uint32_t count) {
    if (current_ < chunks_.size()) {
      Chunk& chunk = chunks_[current_];
      if (chunk.size - chunk.used >= count) {
        Slot* slots = chunk.slots.get() + chunk.used;
        chunk.used += count;
        return slots;
      }
    }
    return PushChunk(count);
  }
  // Clears and releases the last `count` slots handed out.
  void Pop(uint32_t count) {
    Chunk& chunk = chunks_[current_];
    chunk.used -= count;
    ClearSlots(chunk.slots.get(), chunk.used, chunk.used + count);
    if (chunk.used == 0 && current_ > 0) --current_;
  }

 private:
  Slot* PushChunk(uint32_t count);

  struct Chunk {
    std::unique_ptr<Slot[]> slots;
    uint32_t size = 0;
    uint32_t used = 0;
  };
  std::vector<Chunk> chunks_;
  size_t current_ = 0;
};

// Where a name may be found from one place in the code: `slots` are frame
// slots of the enclosing scopes, innermost first. In a subroutine that
// names the variable in a `global` statement, the statement's flag is
// tested before slots[redirectAt]: once it ran, the name is the top-level
// variable (topSlot), else the predefined one. `globalSlot` is the
// predefined name's slot, or -1.
struct NameRef {
  std::u16string name;
  std::vector<uint32_t> slots;
  int32_t redirectAt = -1;
  int32_t redirectFlag = -1;
  int32_t topSlot = -1;
  int32_t globalSlot = -1;
  // slots[0] when it comes before any redirect: the usual answer.
  int32_t first = -1;
};

class RunState;

struct Frame {
  RunState& run;
  Slot* slots;
  uint8_t* globalFlags;  // one per name of the subroutine's `global` statements
};

enum class Flow : uint8_t { Normal, Break, Continue, Return };

class Node {
 public:
  explicit Node(int32_t line) : line(line) {}
  virtual ~Node() = default;
  const int32_t line;
};

class Expr : public Node {
 public:
  using Node::Node;
  virtual ScriptValue Eval(Frame& frame) const = 0;
  // When the value is an int: sets `out` and returns true. Otherwise returns
  // false having done nothing the caller could see, so that it may Eval the
  // node from the start; only nodes marked intPure try.
  virtual bool EvalInt(Frame&, int32_t&) const { return false; }
  virtual bool Truth(Frame& frame) const { return Eval(frame).IsTruthy(); }
  // The storage of a variable read, so that it is read without a copy; null
  // for other nodes. Throws as the read does when the name is undefined.
  virtual const ScriptValue* Peek(Frame&) const { return nullptr; }

  bool intPure = false;  // EvalInt may succeed, and evaluating has no effect
  bool pure = false;     // evaluating calls nothing that could change a variable
  // What operators may read without calling the node: a variable whose
  // innermost candidate is slot `shapeValue` of the frame, an int literal
  // of that value, or the element of such a variable's array at the index
  // in variable slot `shapeIndex`.
  enum class Shape : uint8_t { Any, Local, IntLiteral, LocalElement };
  Shape shape = Shape::Any;
  int32_t shapeValue = 0;
  int32_t shapeIndex = 0;
};

class Stmt : public Node {
 public:
  using Node::Node;
  virtual Flow Exec(Frame& frame) const = 0;
};

using Block = std::vector<const Stmt*>;

struct CompiledSub {
  std::u16string name;
  uint32_t parameterCount = 0;
  std::vector<uint32_t> parameterSlots;
  uint32_t frameSize = 0;
  uint32_t globalNameCount = 0;
  Block body;
};

// All nodes of one compiled program, owned in one place.
struct CompiledProgram {
  template <typename T, typename... Args>
  T* New(Args&&... args) {
    auto node = std::make_unique<T>(std::forward<Args>(args)...);
    T* raw = node.get();
    nodes.push_back(std::move(node));
    return raw;
  }

  std::vector<std::unique_ptr<Node>> nodes;
  Block top;
  uint32_t topFrameSize = 0;
  std::vector<std::unique_ptr<CompiledSub>> subs;
  // Names of the global slots, in slot order.
  std::vector<std::u16string> globalNames;
};

// Compiles a program against the builtins and the predefined names of one
// run. Never fails: what is wrong fails when it runs, as the tree would.
void CompileProgram(const AstStmtSpan& statements, const std::unordered_map<std::u16string, ScriptSubroutine>& subs,
                    const ScriptBuiltinTable& builtins, std::vector<std::u16string> globalNames,
                    CompiledProgram& out);

// The state of one run that the nodes execute against.
class RunState {
 public:
  void Tick() {
    if (cancelFlag && cancelFlag->load(std::memory_order_relaxed)) throw ScriptCancelRequest{};
    if (statementLimit != 0 && ++statementCount > statementLimit)
      throw ScriptRuntimeError{0, u"script statement limit exceeded"};
  }
  // Fails the run before the thread's stack runs out: nesting is bounded by
  // the parser, but a hundred calls of deeply nested code can still need
  // more stack than a thread has. Checked at each call: between two calls
  // the parser's bound keeps the stack within the reserve.
  void CheckStack(int32_t line) const {
    if (stackFloor != 0 && platform::CurrentStackPosition() < stackFloor)
      throw ScriptRuntimeError{line, u"script nesting too deep for the available stack"};
  }
  void Print(const std::u16string& text) const {
    if (context && context->print) context->print(text);
  }

  // The slot a read of `ref` finds, or null.
  Slot* Find(Frame& frame, const NameRef& ref) {
    if (ref.first >= 0 && frame.slots[ref.first].defined) return &frame.slots[ref.first];
    return FindSlow(frame, ref);
  }
  // The slot an assignment to `ref` writes, defining a redirected name at
  // the top level; null when no scope holds the name.
  Slot* FindForWrite(Frame& frame, const NameRef& ref) {
    if (ref.first >= 0 && frame.slots[ref.first].defined) return &frame.slots[ref.first];
    return FindForWriteSlow(frame, ref);
  }
  [[noreturn]] static void FailUndefined(const NameRef& ref, int32_t line);
  [[noreturn]] static void FailUndeclared(const NameRef& ref, int32_t line);

  ScriptValue CallSubroutine(const CompiledSub& sub, const std::vector<const Expr*>& arguments, int32_t line,
                             Frame& caller);
  // Runs a loop's body; a break or continue that comes out of a subroutine
  // called in the body ends or continues this loop, after the scopes the
  // body had open (slots [clearBegin, clearEnd)) are cleared.
  Flow RunLoopBody(const Block& body, Frame& frame, uint32_t clearBegin, uint32_t clearEnd);
  // An element assignment linked `target` to another array: the only way a
  // script builds a cycle, which CollectArrayCycles breaks.
  void TrackArrays(const std::shared_ptr<ScriptArray>& target, const ScriptValue& value);
  void CollectArrayCycles();

  ScriptRunContext* context = nullptr;
  std::atomic<bool>* cancelFlag = nullptr;
  int64_t statementLimit = 0;
  int64_t statementCount = 0;
  int32_t callDepth = 0;
  int32_t currentLine = 0;
  uintptr_t stackFloor = 0;
  ScriptValue returnValue;
  int32_t flowLine = 0;
  Slot* topSlots = nullptr;
  std::vector<Slot> globals;
  SlotStack stack;

 private:
  Slot* FindSlow(Frame& frame, const NameRef& ref);
  Slot* FindForWriteSlow(Frame& frame, const NameRef& ref);

  std::vector<std::weak_ptr<ScriptArray>> trackedArrays_;
  size_t nextCollection_ = 4096;
};

// An operand as an int: literals and variables read in place, anything
// else through its node.
inline bool OperandInt(const Expr& operand, Frame& frame, int32_t& out) {
  switch (operand.shape) {
    case Expr::Shape::IntLiteral: out = operand.shapeValue; return true;
    case Expr::Shape::Local: {
      const Slot& slot = frame.slots[operand.shapeValue];
      if (slot.defined && slot.value.IsInt()) {
        out = slot.value.AsInt();
        return true;
      }
      break;
    }
    case Expr::Shape::LocalElement: {
      const Slot& array = frame.slots[operand.shapeValue];
      const Slot& index = frame.slots[operand.shapeIndex];
      if (array.defined && index.defined && array.value.IsArray() && index.value.IsInt() && array.value.AsArray()) {
        const std::vector<ScriptValue>& elements = array.value.AsArray()->elements;
        const int32_t i = index.value.AsInt();
        if (i >= 0 && static_cast<size_t>(i) < elements.size() && elements[static_cast<size_t>(i)].IsInt()) {
          out = elements[static_cast<size_t>(i)].AsInt();
          return true;
        }
      }
      break;
    }
    case Expr::Shape::Any: break;
  }
  return operand.intPure && operand.EvalInt(frame, out);
}

// The value of an operand read in place when it is a variable (see Peek).
inline const ScriptValue* PeekOperand(const Expr& operand, Frame& frame) {
  if (operand.shape == Expr::Shape::Local) {
    const Slot& slot = frame.slots[operand.shapeValue];
    if (slot.defined) return &slot.value;
  }
  return operand.Peek(frame);
}

// The object and the index of an element access, evaluated in that order:
// a variable's value is read in place when `peek` allows (the index cannot
// change it), anything else is kept in `held`. Returns the object.
inline const ScriptValue& EvaluateElementAccess(const Expr& object, const Expr& index, bool peek, Frame& frame,
                                                ScriptValue& held, int32_t& i) {
  const ScriptValue* value = peek ? PeekOperand(object, frame) : nullptr;
  if (!value) {
    held = object.Eval(frame);
    value = &held;
  }
  if (!OperandInt(index, frame, i)) i = index.Eval(frame).ToInt();
  return *value;
}

inline Flow ExecuteBlock(const Block& statements, Frame& frame) {
  for (const Stmt* statement : statements) {
    frame.run.Tick();
    const Flow flow = statement->Exec(frame);
    if (flow != Flow::Normal) return flow;
  }
  return Flow::Normal;
}

}  // namespace script::detail
