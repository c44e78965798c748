// The interpreter's run, scopes, statements and calls by name.
#include "script/ScriptInterpreter.h"

#include <algorithm>
#include <stdexcept>

#include <new>

#include "platform/TextConvert.h"

namespace script {
namespace {

constexpr size_t kIndexThreshold = 24;
// Stack kept free below the deepest script frame, for builtins, host objects
// and the error path.
constexpr uintptr_t kStackReserve = 256 * 1024;

// Takes one off the call depth however the call ends.
struct CallDepthHold {
  explicit CallDepthHold(int32_t& depth) : depth(depth) { ++depth; }
  ~CallDepthHold() { --depth; }
  int32_t& depth;
};

std::u16string LineText(int32_t line) { return ScriptValue(line).ToString(); }

}  // namespace

size_t ScriptScope::FindIndex(size_t hash, const void* key, const std::u16string& name) const {
  if (!index_.empty()) {
    const auto range = index_.equal_range(hash);
    for (auto it = range.first; it != range.second; ++it)
      if (entries_[it->second].name == name) return it->second;
    return kNotFound;
  }
  for (size_t i = 0; i < entries_.size(); ++i) {
    const Entry& entry = entries_[i];
    if (entry.hash == hash && ((key && entry.key == key) || entry.name == name)) return i;
  }
  return kNotFound;
}

size_t ScriptScope::Define(size_t hash, const void* key, const std::u16string& name, ScriptValue value) {
  const size_t found = FindIndex(hash, key, name);
  if (found != kNotFound) {
    entries_[found].value = std::move(value);
    return found;
  }
  entries_.push_back({hash, key, name, std::move(value)});
  const size_t at = entries_.size() - 1;
  if (!index_.empty()) {
    index_.emplace(hash, static_cast<uint32_t>(at));
  } else if (entries_.size() > kIndexThreshold) {
    for (size_t i = 0; i < entries_.size(); ++i) index_.emplace(entries_[i].hash, static_cast<uint32_t>(i));
  }
  return at;
}

bool ScriptScope::HasGlobalName(size_t hash, const std::u16string& name) const {
  for (const auto& [h, n] : globalNames_)
    if (h == hash && n == name) return true;
  return false;
}

void ScriptScope::AddGlobalName(size_t hash, const std::u16string& name) {
  if (!HasGlobalName(hash, name)) globalNames_.emplace_back(hash, name);
}

ScriptInterpreter::~ScriptInterpreter() {
  subroutines.clear();
  CollectArrayCycles();
}

void ScriptInterpreter::Report(int32_t line, const std::u16string& message) {
  if (!context || !context->print) return;
  try {
    context->print(u"Error at line " + LineText(line) + u": " + message);
  } catch (...) {
    // The host could not take the message; the result still says failure.
  }
}

bool ScriptInterpreter::Run(const AstStmtList& statements,
                            const std::unordered_map<std::u16string, ScriptSubroutine>& subs) {
  const uintptr_t stackLow = platform::CurrentThreadStackLow();
  stackFloor_ = stackLow != 0 ? stackLow + kStackReserve : 0;
  cancelFlag_ = context ? context->cancelFlag : nullptr;
  statementLimit_ = context ? context->statementLimit : 0;
  statementCount = 0;
  callDepth = 0;
  currentLine_ = 0;
  // The run's budget counts from what this thread's values hold now; an
  // outer run's tighter limit still holds.
  const int64_t outerLimit = ScriptMemory::limit;
  const int64_t budget = context ? context->memoryBudget : 0;
  if (budget > 0) {
    const int64_t limit = ScriptMemory::used + budget;
    ScriptMemory::limit = outerLimit != 0 ? std::min(outerLimit, limit) : limit;
  }
  bool ok = false;
  try {
    subroutines = subs;
    RunTopLevel(statements);
    ok = true;
  } catch (const ScriptStopRequest&) {
    ok = true;
  } catch (const ScriptBreakRequest& request) {
    errorLine = request.line;
    Report(request.line, u"'break' is only valid inside a loop");
  } catch (const ScriptContinueRequest& request) {
    errorLine = request.line;
    Report(request.line, u"'continue' is only valid inside a loop");
  } catch (const ScriptReturnRequest& request) {
    errorLine = request.line;
    Report(request.line, u"'return' is only valid inside a subroutine");
  } catch (const ScriptCancelRequest&) {
    if (context && context->print) {
      try {
        context->print(u"Script cancelled.");
      } catch (...) {
      }
    }
  } catch (const ScriptRuntimeError& error) {
    errorLine = error.line;
    Report(error.line, error.message);
  } catch (const std::bad_alloc&) {
    errorLine = currentLine_;
    Report(currentLine_, u"out of memory");
  } catch (const std::length_error&) {  // a container asked for more than it can hold
    errorLine = currentLine_;
    Report(currentLine_, u"out of memory");
  } catch (const std::exception& error) {
    errorLine = currentLine_;
    Report(currentLine_, u"internal error (" + platform::Utf8ToUtf16(error.what()) + u")");
  } catch (...) {
    errorLine = currentLine_;
    Report(currentLine_, u"internal error");
  }
  globalScope = nullptr;
  topScope = nullptr;
  returnValue_ = ScriptValue();
  ScriptMemory::limit = outerLimit;
  try {
    CollectArrayCycles();
  } catch (...) {
    // Without memory for the collector the cycles stay until the end.
  }
  return ok;
}

void ScriptInterpreter::RunTopLevel(const AstStmtList& statements) {
  ScriptScope global(nullptr, false);
  for (const char16_t* kind : {u"TEXT", u"SUMMARY", u"LORE", u"OUTLINE", u"NOTES"}) {
    const std::u16string name(kind);
    std::u16string value = name.substr(0, 1);
    for (size_t i = 1; i < name.size(); ++i) value += static_cast<char16_t>(name[i] + 32);
    global.Define(HashScriptName(name), nullptr, name, ScriptValue(std::move(value)));
  }
  // The document, llm, promptFlow and input objects come with the host
  // objects; a host binds them through the context's globals.
  if (context)
    for (const auto& [name, value] : context->globals) global.Define(HashScriptName(name), nullptr, name, value);
  ScriptScope top(&global, false);
  globalScope = &global;
  topScope = &top;
  for (const AstStmtPtr& statement : statements) {
    Tick();
    const ScriptFlow flow = ExecuteStatement(*statement, top);
    if (flow == ScriptFlow::Break) throw ScriptBreakRequest{flowLine_};
    if (flow == ScriptFlow::Continue) throw ScriptContinueRequest{flowLine_};
    if (flow == ScriptFlow::Return) throw ScriptReturnRequest{flowLine_, {}};
  }
}

ScriptFlow ScriptInterpreter::ExecuteBlock(const AstStmtSpan& statements, ScriptScope& scope) {
  for (const AstStmtPtr& statement : statements) {
    Tick();
    const ScriptFlow flow = ExecuteStatement(*statement, scope);
    if (flow != ScriptFlow::Normal) return flow;
  }
  return ScriptFlow::Normal;
}

// Runs a loop body; a break or continue that comes out of a subroutine
// called in the body ends or continues this loop.
ScriptFlow ScriptInterpreter::RunLoopBody(const AstStmtSpan& body, ScriptScope& scope) {
  try {
    return ExecuteBlock(body, scope);
  } catch (const ScriptBreakRequest&) {
    return ScriptFlow::Break;
  } catch (const ScriptContinueRequest&) {
    return ScriptFlow::Continue;
  }
}

ScriptFlow ScriptInterpreter::ExecuteStatement(const AstStmtNode& statement, ScriptScope& scope) {
  currentLine_ = statement.line;
  CheckStack(statement.line);
  switch (statement.kind) {
    case AstStmtKind::Assign: {
      ScriptValue value = Evaluate(*statement.value, scope);
      if (statement.target->kind == AstExprKind::Identifier)
        AssignName(*statement.target, std::move(value), scope);
      else
        Assign(*statement.target, std::move(value), scope);
      return ScriptFlow::Normal;
    }
    case AstStmtKind::Let: {
      ScriptValue value = Evaluate(*statement.value, scope);
      if (statement.target->kind == AstExprKind::Identifier)
        scope.Define(statement.target->nameHash, statement.target->name, statement.target->name->text,
                     std::move(value));
      else
        Assign(*statement.target, std::move(value), scope);
      return ScriptFlow::Normal;
    }
    case AstStmtKind::Print: {
      const ScriptValue value = Evaluate(*statement.value, scope);
      if (context && context->print) context->print(value.ToString());
      return ScriptFlow::Normal;
    }
    case AstStmtKind::ExprStmt: Evaluate(*statement.value, scope); return ScriptFlow::Normal;
    case AstStmtKind::Stop: throw ScriptStopRequest{};
    case AstStmtKind::Break: flowLine_ = statement.line; return ScriptFlow::Break;
    case AstStmtKind::Continue: flowLine_ = statement.line; return ScriptFlow::Continue;
    case AstStmtKind::Return:
      returnValue_ = statement.value ? Evaluate(*statement.value, scope) : ScriptValue();
      flowLine_ = statement.line;
      return ScriptFlow::Return;
    case AstStmtKind::If: {
      const bool condition = Evaluate(*statement.value, scope).IsTruthy();
      ScriptScope branch(&scope, false);
      return ExecuteBlock(condition ? statement.body : statement.elseBody, branch);
    }
    case AstStmtKind::While:
      while (true) {
        Tick();
        if (!Evaluate(*statement.value, scope).IsTruthy()) return ScriptFlow::Normal;
        ScriptScope pass(&scope, false);
        const ScriptFlow flow = RunLoopBody(statement.body, pass);
        if (flow == ScriptFlow::Break) return ScriptFlow::Normal;
        if (flow == ScriptFlow::Return) return flow;
      }
    case AstStmtKind::For: return ExecuteFor(statement, scope);
    case AstStmtKind::ForIn: return ExecuteForIn(statement, scope);
    case AstStmtKind::Global: {
      ScriptScope* sub = &scope;
      while (sub && !sub->isSubroutineScope) sub = sub->parent;
      if (!sub) throw ScriptRuntimeError{statement.line, u"'global' is only valid inside a subroutine"};
      sub->AddGlobalName(statement.name->hash, statement.name->text);
      sub->globalTarget = topScope;
      return ScriptFlow::Normal;
    }
  }
  return ScriptFlow::Normal;
}

ScriptFlow ScriptInterpreter::ExecuteFor(const AstStmtNode& statement, ScriptScope& scope) {
  const ScriptValue start = Evaluate(*statement.start, scope);
  const ScriptValue end = Evaluate(*statement.end, scope);
  const ScriptValue step = statement.step ? Evaluate(*statement.step, scope) : ScriptValue(int32_t{1});
  ScriptScope loop(&scope, false);
  const size_t slot = loop.Define(statement.name->hash, statement.name, statement.name->text, ScriptValue());
  if (start.IsInt() && end.IsInt() && step.IsInt()) {
    const int64_t last = end.AsInt();
    const int64_t by = step.AsInt();
    if (by == 0) throw ScriptRuntimeError{statement.line, u"for step cannot be zero"};
    // A 64-bit counter cannot overflow here, and the loop ends once it leaves
    // the 32-bit range.
    for (int64_t counter = start.AsInt(); by > 0 ? counter <= last : counter >= last; counter += by) {
      Tick();
      if (!loop.Slot(slot).TryStoreInt(static_cast<int32_t>(counter)))
        loop.Slot(slot) = ScriptValue(static_cast<int32_t>(counter));
      const ScriptFlow flow = RunLoopBody(statement.body, loop);
      if (flow == ScriptFlow::Break) break;
      if (flow == ScriptFlow::Return) return flow;
    }
    return ScriptFlow::Normal;
  }
  const double last = end.ToNumber();
  const double by = step.ToNumber();
  if (by == 0.0) throw ScriptRuntimeError{statement.line, u"for step cannot be zero"};
  for (double counter = start.ToNumber(); by > 0 ? counter <= last : counter >= last; counter += by) {
    Tick();
    loop.Slot(slot) = ScriptValue(counter);
    const ScriptFlow flow = RunLoopBody(statement.body, loop);
    if (flow == ScriptFlow::Break) break;
    if (flow == ScriptFlow::Return) return flow;
  }
  return ScriptFlow::Normal;
}

ScriptFlow ScriptInterpreter::ExecuteForIn(const AstStmtNode& statement, ScriptScope& scope) {
  const ScriptValue iterable = Evaluate(*statement.value, scope);
  ScriptScope loop(&scope, false);
  const size_t slot = loop.Define(statement.name->hash, statement.name, statement.name->text, ScriptValue());
  if (iterable.IsArray()) {
    const std::shared_ptr<ScriptArray> array = iterable.AsArray();
    const size_t count = array ? array->elements.size() : 0;
    for (size_t i = 0; i < count && i < array->elements.size(); ++i) {
      Tick();
      loop.Slot(slot) = array->elements[i];
      const ScriptFlow flow = RunLoopBody(statement.body, loop);
      if (flow == ScriptFlow::Break) break;
      if (flow == ScriptFlow::Return) return flow;
    }
    return ScriptFlow::Normal;
  }
  if (iterable.IsObject() && iterable.AsObject()) {
    const std::shared_ptr<IScriptIterator> iterator = iterable.AsObject()->iterate();
    while (iterator && iterator->hasNext()) {
      Tick();
      loop.Slot(slot) = iterator->next();
      const ScriptFlow flow = RunLoopBody(statement.body, loop);
      if (flow == ScriptFlow::Break) break;
      if (flow == ScriptFlow::Return) return flow;
    }
    return ScriptFlow::Normal;
  }
  throw ScriptRuntimeError{statement.line, u"for/in requires an iterable object or array"};
}

const ScriptValue& ScriptInterpreter::LookupSlot(const AstExprNode& identifier, ScriptScope& scope) {
  ScriptScope* current = &scope;
  while (current) {
    if (current->globalTarget && current->HasGlobalName(identifier.nameHash, identifier.name->text)) {
      current = current->globalTarget;
      continue;
    }
    if (ScriptValue* value = current->Find(identifier.nameHash, identifier.name, identifier.name->text))
      return *value;
    current = current->parent;
  }
  throw ScriptRuntimeError{identifier.line, u"Undefined variable: " + identifier.name->text};
}

void ScriptInterpreter::AssignName(const AstExprNode& target, ScriptValue&& value, ScriptScope& scope) {
  ScriptScope* current = &scope;
  while (current) {
    if (current->globalTarget && current->HasGlobalName(target.nameHash, target.name->text)) {
      current->globalTarget->Define(target.nameHash, target.name, target.name->text, std::move(value));
      return;
    }
    if (ScriptValue* slot = current->Find(target.nameHash, target.name, target.name->text)) {
      if (!(value.IsInt() && slot->TryStoreInt(value.AsInt()))) *slot = std::move(value);
      return;
    }
    current = current->parent;
  }
  throw ScriptRuntimeError{target.line, u"undeclared variable '" + target.name->text + u"'; use 'let " + target.name->text +
                                            u" = ...' to declare it, or 'global " + target.name->text +
                                            u"' to reference a top-level variable"};
}

void ScriptInterpreter::Assign(const AstExprNode& target, ScriptValue&& value, ScriptScope& scope) {
  switch (target.kind) {
    case AstExprKind::Identifier: AssignName(target, std::move(value), scope); return;
    case AstExprKind::Member: {
      const ScriptValue object = Evaluate(*target.left, scope);
      if (!object.IsObject() || !object.AsObject())
        throw ScriptRuntimeError{target.line, u"Cannot set property on non-object"};
      object.AsObject()->setProperty(target.name->text, value);
      return;
    }
    case AstExprKind::Index: {
      const ScriptValue object = Evaluate(*target.left, scope);
      const ScriptValue index = Evaluate(*target.right, scope);
      if (object.IsObject() && object.AsObject()) {
        object.AsObject()->setIndex(index.ToInt(), value);
      } else if (object.IsArray() && object.AsArray()) {
        const std::shared_ptr<ScriptArray>& array = object.AsArray();
        const int32_t i = index.ToInt();
        if (i >= 0 && static_cast<size_t>(i) < array->elements.size()) {
          if (value.IsArray()) TrackArrays(array, value);
          array->elements[static_cast<size_t>(i)] = std::move(value);
        }
      }
      return;
    }
    default: throw ScriptRuntimeError{0, u"Invalid assignment target"};
  }
}

ScriptValue ScriptInterpreter::EvaluateCall(const AstExprNode& call, ScriptScope& scope) {
  if (const ScriptBuiltinFunction* builtin = builtins.Find(call.name->text)) {
    std::vector<ScriptValue> arguments;
    arguments.reserve(call.arguments.size());
    for (const AstExprPtr& argument : call.arguments) arguments.push_back(Evaluate(*argument, scope));
    try {
      return (*builtin)(arguments);
    } catch (ScriptRuntimeError& error) {
      // A builtin that passes a length limit fails at the line of its call.
      if (error.line == 0) error.line = call.line;
      throw;
    }
  }
  const auto found = subroutines.find(call.name->text);
  if (found != subroutines.end()) return CallSubroutine(found->second, call, scope);
  throw ScriptRuntimeError{call.line, u"Unknown function: " + call.name->text};
}

ScriptValue ScriptInterpreter::CallSubroutine(const ScriptSubroutine& sub, const AstExprNode& call,
                                              ScriptScope& scope) {
  if (callDepth >= kMaxCallDepth)
    throw ScriptRuntimeError{call.line, u"subroutine call depth exceeded (the limit is 100 nested calls)"};
  CallDepthHold hold(callDepth);
  if (call.arguments.size() != sub.parameters.size()) {
    throw ScriptRuntimeError{call.line, u"Subroutine '" + sub.name + u"' expects " +
                                            LineText(static_cast<int32_t>(sub.parameters.size())) +
                                            u" argument(s)"};
  }
  std::vector<ScriptValue> arguments;
  arguments.reserve(call.arguments.size());
  for (const AstExprPtr& argument : call.arguments) arguments.push_back(Evaluate(*argument, scope));
  ScriptScope frame(globalScope, true);
  for (size_t i = 0; i < sub.parameters.size(); ++i)
    frame.Define(HashScriptName(sub.parameters[i]), nullptr, sub.parameters[i], std::move(arguments[i]));
  switch (ExecuteBlock(sub.body, frame)) {
    case ScriptFlow::Return: {
      ScriptValue result = std::move(returnValue_);
      returnValue_ = ScriptValue();
      return result;
    }
    case ScriptFlow::Break: throw ScriptBreakRequest{flowLine_};
    case ScriptFlow::Continue: throw ScriptContinueRequest{flowLine_};
    case ScriptFlow::Normal: break;
  }
  return {};
}

}  // namespace script
