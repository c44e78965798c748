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

// Resets defined slots in [begin, end): the scope that held them ended.
inline void ClearSlots(Slot* slots, uint32_t begin, uint32_t end) {
  for (uint32_t i = begin; i < end; ++i) {
    if (slots[i].defined) {
      slots[i].defined = false;
      slots[i].value = ScriptValue();
    }
  }
}

// Frames' slots, handed out and taken back in call order. Slots sit in
// chunks that never move, so a frame's slots stay put while deeper calls
// come and go.
class SlotStack {
 public:
  Slot* Push(uint32_t count);
  // Clears and releases the last `count` slots handed out.
  void Pop(uint32_t count);

 private:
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
  // more stack than a thread has.
  void CheckStack(int32_t line) const {
    if (stackFloor != 0 && platform::CurrentStackPosition() < stackFloor)
      throw ScriptRuntimeError{line, u"script nesting too deep for the available stack"};
  }
  void Print(const std::u16string& text) const {
    if (context && context->print) context->print(text);
  }

  // The slot a read of `ref` finds, or null.
  Slot* Find(Frame& frame, const NameRef& ref) {
    if (!ref.slots.empty() && ref.redirectAt != 0 && frame.slots[ref.slots[0]].defined)
      return &frame.slots[ref.slots[0]];
    return FindSlow(frame, ref);
  }
  // The slot an assignment to `ref` writes, defining a redirected name at
  // the top level; null when no scope holds the name.
  Slot* FindForWrite(Frame& frame, const NameRef& ref);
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

  std::vector<std::weak_ptr<ScriptArray>> trackedArrays_;
  size_t nextCollection_ = 4096;
};

inline Flow ExecuteBlock(const Block& statements, Frame& frame) {
  for (const Stmt* statement : statements) {
    frame.run.Tick();
    const Flow flow = statement->Exec(frame);
    if (flow != Flow::Normal) return flow;
  }
  return Flow::Normal;
}

}  // namespace script::detail
