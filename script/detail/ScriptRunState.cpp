// The run state: frames' slots, name lookups through scopes, subroutine
// calls, loop bodies, and the collector of array cycles.
#include <algorithm>
#include <unordered_map>

#include "script/ScriptInterpreter.h"
#include "script/detail/ScriptCode.h"

namespace script::detail {
namespace {

constexpr uint32_t kChunkSlots = 1024;

// Takes one off the call depth however the call ends.
struct CallDepthHold {
  explicit CallDepthHold(int32_t& depth) : depth(depth) { ++depth; }
  ~CallDepthHold() { --depth; }
  int32_t& depth;
};

// Gives a frame's slots back however the call ends.
struct FrameHold {
  FrameHold(SlotStack& stack, uint32_t count) : stack(stack), count(count) {}
  ~FrameHold() { stack.Pop(count); }
  SlotStack& stack;
  uint32_t count;
};

std::u16string CountText(size_t count) { return ScriptValue(static_cast<int32_t>(count)).ToString(); }

}  // namespace

// The frame does not fit the current chunk: the next chunk, made or made
// larger when it is too small.
Slot* SlotStack::PushChunk(uint32_t count) {
  if (current_ < chunks_.size() && chunks_[current_].used != 0) ++current_;
  if (current_ < chunks_.size() && chunks_[current_].size < count)
    chunks_.erase(chunks_.begin() + static_cast<ptrdiff_t>(current_), chunks_.end());
  if (current_ >= chunks_.size()) {
    Chunk chunk;
    chunk.size = std::max(count, kChunkSlots);
    chunk.slots = std::make_unique<Slot[]>(chunk.size);
    chunks_.push_back(std::move(chunk));
  }
  Chunk& chunk = chunks_[current_];
  Slot* slots = chunk.slots.get() + chunk.used;
  chunk.used += count;
  return slots;
}

Slot* RunState::FindSlow(Frame& frame, const NameRef& ref) {
  const size_t count = ref.slots.size();
  for (size_t i = 0; i <= count; ++i) {
    if (static_cast<int32_t>(i) == ref.redirectAt && frame.globalFlags[ref.redirectFlag]) {
      Slot& top = topSlots[ref.topSlot];
      if (top.defined) return &top;
      return ref.globalSlot >= 0 ? &globals[static_cast<size_t>(ref.globalSlot)] : nullptr;
    }
    if (i < count && frame.slots[ref.slots[i]].defined) return &frame.slots[ref.slots[i]];
  }
  return ref.globalSlot >= 0 ? &globals[static_cast<size_t>(ref.globalSlot)] : nullptr;
}

Slot* RunState::FindForWriteSlow(Frame& frame, const NameRef& ref) {
  const size_t count = ref.slots.size();
  for (size_t i = 0; i <= count; ++i) {
    // A name redirected by `global` is written at the top level, where it is
    // made when absent.
    if (static_cast<int32_t>(i) == ref.redirectAt && frame.globalFlags[ref.redirectFlag])
      return &topSlots[ref.topSlot];
    if (i < count && frame.slots[ref.slots[i]].defined) return &frame.slots[ref.slots[i]];
  }
  return ref.globalSlot >= 0 ? &globals[static_cast<size_t>(ref.globalSlot)] : nullptr;
}

void RunState::FailUndefined(const NameRef& ref, int32_t line) {
  throw ScriptRuntimeError{line, u"Undefined variable: " + ref.name};
}

void RunState::FailUndeclared(const NameRef& ref, int32_t line) {
  throw ScriptRuntimeError{line, u"undeclared variable '" + ref.name + u"'; use 'let " + ref.name +
                                     u" = ...' to declare it, or 'global " + ref.name +
                                     u"' to reference a top-level variable"};
}

ScriptValue RunState::CallSubroutine(const CompiledSub& sub, const std::vector<const Expr*>& arguments, int32_t line,
                                     Frame& caller) {
  if (callDepth >= kMaxCallDepth)
    throw ScriptRuntimeError{line, u"subroutine call depth exceeded (the limit is 100 nested calls)"};
  CheckStack(line);
  CallDepthHold depth(callDepth);
  if (arguments.size() != sub.parameterCount)
    throw ScriptRuntimeError{line, u"Subroutine '" + sub.name + u"' expects " + CountText(sub.parameterCount) +
                                       u" argument(s)"};
  Slot* slots = stack.Push(sub.frameSize);
  FrameHold hold(stack, sub.frameSize);
  // Arguments are evaluated in the caller's scope, left to right, each
  // straight into its parameter (a repeated name keeps the last).
  for (size_t i = 0; i < arguments.size(); ++i) {
    const Expr& argument = *arguments[i];
    int32_t number;
    if (OperandInt(argument, caller, number)) {
      StoreInt(slots[sub.parameterSlots[i]], number);
      continue;
    }
    ScriptValue value = argument.Eval(caller);
    Slot& parameter = slots[sub.parameterSlots[i]];
    parameter.value = std::move(value);
    parameter.defined = true;
  }
  uint8_t localFlags[16] = {};
  std::unique_ptr<uint8_t[]> heapFlags;
  uint8_t* flags = localFlags;
  if (sub.globalNameCount > sizeof localFlags) {
    heapFlags = std::make_unique<uint8_t[]>(sub.globalNameCount);
    flags = heapFlags.get();
  }
  Frame frame{*this, slots, flags};
  switch (ExecuteBlock(sub.body, frame)) {
    case Flow::Return: {
      if (returnValue.IsInt()) return ScriptValue(returnValue.AsInt());
      ScriptValue result = std::move(returnValue);
      returnValue = ScriptValue();
      return result;
    }
    case Flow::Break: throw ScriptBreakRequest{flowLine};
    case Flow::Continue: throw ScriptContinueRequest{flowLine};
    case Flow::Normal: break;
  }
  return {};
}

Flow RunState::RunLoopBody(const Block& body, Frame& frame, uint32_t clearBegin, uint32_t clearEnd) {
  try {
    return ExecuteBlock(body, frame);
  } catch (const ScriptBreakRequest&) {
    ClearSlots(frame.slots, clearBegin, clearEnd);
    return Flow::Break;
  } catch (const ScriptContinueRequest&) {
    ClearSlots(frame.slots, clearBegin, clearEnd);
    return Flow::Continue;
  }
}

void RunState::TrackArrays(const std::shared_ptr<ScriptArray>& target, const ScriptValue& value) {
  trackedArrays_.push_back(target);
  if (value.AsArray()) trackedArrays_.push_back(value.AsArray());
  if (trackedArrays_.size() >= nextCollection_) {
    CollectArrayCycles();
    nextCollection_ = std::max<size_t>(4096, trackedArrays_.size() * 2);
  }
}

// Breaks the cycles among arrays that nothing outside them holds: every
// array reachable from the tracked ones is counted; an array held by more
// references than the arrays of that set account for is held from outside
// (a variable, a host, a value being computed). What such arrays do not
// reach is garbage, and emptying it breaks its cycles.
void RunState::CollectArrayCycles() {
  struct Node {
    long outsideReferences;
    bool reachable = false;
  };
  std::unordered_map<ScriptArray*, Node> nodes;
  std::vector<ScriptArray*> work;
  std::vector<std::weak_ptr<ScriptArray>> alive;
  for (const auto& weak : trackedArrays_) {
    const long count = weak.use_count();
    if (count == 0) continue;
    ScriptArray* array = weak.lock().get();  // the temporary is gone before counting resumes
    if (!array || nodes.contains(array)) continue;
    alive.push_back(weak);
    nodes.emplace(array, Node{count});
    work.push_back(array);
  }
  trackedArrays_ = std::move(alive);
  while (!work.empty()) {
    ScriptArray* array = work.back();
    work.pop_back();
    for (const ScriptValue& element : array->elements) {
      if (!element.IsArray() || !element.AsArray()) continue;
      ScriptArray* child = element.AsArray().get();
      if (nodes.emplace(child, Node{element.AsArray().use_count()}).second) work.push_back(child);
    }
  }
  for (auto& [array, node] : nodes)
    for (const ScriptValue& element : array->elements)
      if (element.IsArray() && element.AsArray()) --nodes[element.AsArray().get()].outsideReferences;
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
  std::vector<ScriptValue> doomed;
  for (auto& [array, node] : nodes) {
    if (node.reachable) continue;
    for (ScriptValue& element : array->elements) doomed.push_back(std::move(element));
    array->elements.clear();
  }
  doomed.clear();
}

}  // namespace script::detail
