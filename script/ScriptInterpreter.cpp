// The interpreter's run: the program compiled, the global and top-level
// scopes made, the top-level statements run, and every way a run ends
// turned into its result and message.
#include "script/ScriptInterpreter.h"

#include <algorithm>
#include <new>
#include <stdexcept>

#include "platform/TextConvert.h"
#include "script/detail/ScriptCode.h"

namespace script {
namespace {

// Stack kept free below the deepest script frame, for builtins, host objects
// and the error path, and for the frames of one expression as high as the
// parser lets a tree grow (operator chains included), between two calls.
constexpr uintptr_t kStackReserve = 1024 * 1024;

std::u16string LineText(int32_t line) { return ScriptValue(line).ToString(); }

void Report(const ScriptRunContext* context, int32_t line, const std::u16string& message) {
  if (!context || !context->print) return;
  try {
    context->print(u"Error at line " + LineText(line) + u": " + message);
  } catch (...) {
    // The host could not take the message; the result still says failure.
  }
}

// The predefined names and their values: the block kinds, then the host's.
void BindGlobals(const ScriptRunContext* context, std::vector<std::u16string>& names,
                 std::vector<detail::Slot>& slots) {
  auto bind = [&](const std::u16string& name, const ScriptValue& value) {
    const auto found = std::find(names.begin(), names.end(), name);
    if (found != names.end()) {
      slots[static_cast<size_t>(found - names.begin())].value = value;
      return;
    }
    names.push_back(name);
    slots.push_back(detail::Slot{value, true});
  };
  for (const char16_t* kind : {u"TEXT", u"SUMMARY", u"LORE", u"OUTLINE", u"NOTES"}) {
    const std::u16string name(kind);
    std::u16string value = name.substr(0, 1);
    for (size_t i = 1; i < name.size(); ++i) value += static_cast<char16_t>(name[i] + 32);
    bind(name, ScriptValue(std::move(value)));
  }
  // The document, llm, promptFlow and input objects come with the host
  // objects; a host binds them through the context's globals.
  if (context)
    for (const auto& [name, value] : context->globals) bind(name, value);
}

}  // namespace

bool ScriptInterpreter::Run(const AstStmtList& statements,
                            const std::unordered_map<std::u16string, ScriptSubroutine>& subs) {
  detail::RunState run;
  const uintptr_t stackLow = platform::CurrentThreadStackLow();
  run.stackFloor = stackLow != 0 ? stackLow + kStackReserve : 0;
  run.context = context.get();
  run.cancelFlag = context ? context->cancelFlag : nullptr;
  run.statementLimit = context ? context->statementLimit : 0;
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
    std::vector<std::u16string> globalNames;
    BindGlobals(context.get(), globalNames, run.globals);
    detail::CompiledProgram program;
    detail::CompileProgram(statements, subs, builtins, std::move(globalNames), program);
    run.topSlots = run.stack.Push(program.topFrameSize);
    detail::Frame top{run, run.topSlots, nullptr};
    try {
      for (const detail::Stmt* statement : program.top) {
        run.Tick();
        const detail::Flow flow = statement->Exec(top);
        if (flow == detail::Flow::Break) throw ScriptBreakRequest{run.flowLine};
        if (flow == detail::Flow::Continue) throw ScriptContinueRequest{run.flowLine};
        if (flow == detail::Flow::Return) throw ScriptReturnRequest{run.flowLine, {}};
      }
      ok = true;
    } catch (...) {
      // The variables go before the nodes that name them, and before the
      // failure is reported, as they would with their scopes.
      run.stack.Pop(program.topFrameSize);
      throw;
    }
    run.stack.Pop(program.topFrameSize);
  } catch (const ScriptStopRequest&) {
    ok = true;
  } catch (const ScriptBreakRequest& request) {
    errorLine = request.line;
    Report(context.get(), request.line, u"'break' is only valid inside a loop");
  } catch (const ScriptContinueRequest& request) {
    errorLine = request.line;
    Report(context.get(), request.line, u"'continue' is only valid inside a loop");
  } catch (const ScriptReturnRequest& request) {
    errorLine = request.line;
    Report(context.get(), request.line, u"'return' is only valid inside a subroutine");
  } catch (const ScriptCancelRequest&) {
    if (context && context->print) {
      try {
        context->print(u"Script cancelled.");
      } catch (...) {
      }
    }
  } catch (const ScriptRuntimeError& error) {
    errorLine = error.line;
    Report(context.get(), error.line, error.message);
  } catch (const std::bad_alloc&) {
    errorLine = run.currentLine;
    Report(context.get(), run.currentLine, u"out of memory");
  } catch (const std::length_error&) {  // a container asked for more than it can hold
    errorLine = run.currentLine;
    Report(context.get(), run.currentLine, u"out of memory");
  } catch (const std::exception& error) {
    errorLine = run.currentLine;
    Report(context.get(), run.currentLine, u"internal error (" + platform::Utf8ToUtf16(error.what()) + u")");
  } catch (...) {
    errorLine = run.currentLine;
    Report(context.get(), run.currentLine, u"internal error");
  }
  statementCount = run.statementCount;
  run.returnValue = ScriptValue();
  ScriptMemory::limit = outerLimit;
  try {
    run.CollectArrayCycles();
  } catch (...) {
    // Without memory for the collector the cycles stay until the end.
  }
  return ok;
}

}  // namespace script
