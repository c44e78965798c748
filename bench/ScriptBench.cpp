// Script interpreter speed: simple statements per second and a script that
// builds strings with operators and builtins.
#include <benchmark/benchmark.h>

#include "script/ScriptInterpreter.h"
#include "script/ScriptParser.h"

namespace {

void RunScript(benchmark::State& state, const std::u16string& text, int64_t statementsPerRun) {
  const script::ScriptProgram program = script::ParseScript(text);
  if (!program.errors.empty()) {
    state.SkipWithError("the benchmark script does not parse");
    return;
  }
  for (auto _ : state) {
    auto context = std::make_shared<script::ScriptRunContext>();
    int64_t printed = 0;
    context->print = [&](const std::u16string& line) { printed += static_cast<int64_t>(line.size()); };
    script::ScriptInterpreter interpreter;
    interpreter.context = context;
    script::RegisterScriptBuiltins(interpreter.builtins);
    if (!interpreter.Run(program)) state.SkipWithError("the benchmark script failed");
    benchmark::DoNotOptimize(printed);
  }
  // Statements are the ones the loop body runs: one per body statement.
  state.SetItemsProcessed(state.iterations() * statementsPerRun);
}

// 10,000,000 statements of integer arithmetic in a counting loop.
void BM_ScriptSimpleStatements(benchmark::State& state) {
  RunScript(state,
            u"let x = 0\n"
            u"for i = 1 to 10000000\n"
            u"  x = x + i * 2 - 1\n"
            u"next\n"
            u"print x\n",
            10000000);
}
BENCHMARK(BM_ScriptSimpleStatements)->Unit(benchmark::kMillisecond);

// The same count of statements in a while loop with a comparison.
void BM_ScriptWhileLoop(benchmark::State& state) {
  RunScript(state,
            u"let i = 0\n"
            u"let total = 0\n"
            u"while i < 5000000\n"
            u"  i = i + 1\n"
            u"  total = total + i\n"
            u"wend\n"
            u"print total\n",
            10000000);
}
BENCHMARK(BM_ScriptWhileLoop)->Unit(benchmark::kMillisecond);

// 100,000 passes that each build a line from text builtins and operators.
void BM_ScriptStringBuilding(benchmark::State& state) {
  RunScript(state,
            u"let total = 0\n"
            u"let words = split(\"the quick brown fox jumps over the lazy dog\", \" \")\n"
            u"for i = 1 to 100000\n"
            u"  let word = words[i - int(i / 9) * 9]\n"
            u"  let line = \"Chapter \" & padLeft(str(i), 6, \"0\") & \": \" & titleCase(word) & \" \" & upper(word)\n"
            u"  line = replace(line, \"o\", \"0\") + \" \" + repeat(\"-\", 10)\n"
            u"  if contains_nocase(line, \"FOX\") then\n"
            u"    total = total + len(line)\n"
            u"  endif\n"
            u"next\n"
            u"print total\n",
            400000);
}
BENCHMARK(BM_ScriptStringBuilding)->Unit(benchmark::kMillisecond);

}  // namespace
