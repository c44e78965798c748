// How soon Cancel stops a running script: the time from raising the run's
// cancel flag to the interpreter's return, for an endless loop of plain
// statements and for one that writes into a document through the host
// objects on every turn. The goal is well under 100 ms.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "document/BrindlecastDoc.h"
#include "script/ScriptInterpreter.h"
#include "script/ScriptParser.h"
#include "script/host/ScriptHost.h"

namespace {

void MeasureCancel(benchmark::State& state, const std::u16string& text, bool withDocument) {
  const script::ScriptProgram program = script::ParseScript(text);
  if (!program.errors.empty()) {
    state.SkipWithError("the benchmark script does not parse");
    return;
  }
  CBrindlecastDoc doc;
  for (int i = 0; i < 50; ++i) doc.book.blocks.push_back(doc.NewTextBlock(u"A paragraph of the book.", {}));
  for (auto _ : state) {
    std::atomic<bool> cancel{false};
    std::atomic<bool> started{false};
    auto context = std::make_shared<script::ScriptRunContext>();
    context->cancelFlag = &cancel;
    context->print = [&](const std::u16string&) { started = true; };
    if (withDocument) {
      context->document = &doc;
      context->runOnUiThread = [](std::function<void()> action) {
        action();
        return true;
      };
      script::host::BindScriptHostObjects(*context, std::make_shared<const script::host::ScriptHostServices>());
    }
    std::chrono::steady_clock::time_point ended;
    std::thread worker([&] {
      script::ScriptInterpreter interpreter;
      interpreter.context = context;
      script::RegisterScriptBuiltins(interpreter.builtins);
      interpreter.Run(program);
      ended = std::chrono::steady_clock::now();
    });
    while (!started) std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const auto raised = std::chrono::steady_clock::now();
    cancel = true;
    worker.join();
    state.SetIterationTime(std::chrono::duration<double>(ended - raised).count());
  }
}

void BM_ScriptCancelEndlessLoop(benchmark::State& state) {
  MeasureCancel(state, u"print \"go\"\nlet n = 0\nwhile true\n  n = n + 1\nwend", false);
}
BENCHMARK(BM_ScriptCancelEndlessLoop)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(50);

void BM_ScriptCancelDocumentWrites(benchmark::State& state) {
  MeasureCancel(state,
                u"print \"go\"\nlet n = 0\nwhile true\n  n = n + 1\n"
                u"  document.blocks[0].note = \"pass \" & n\nwend",
                true);
}
BENCHMARK(BM_ScriptCancelDocumentWrites)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(50);

}  // namespace
