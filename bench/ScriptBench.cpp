// Script interpreter speed: simple statements per second, a script that
// builds strings with operators and builtins, the jobs that
// bench/peers/run_script_peers.py also runs under Lua 5.4, and texts and
// lists grown the usual ways, whose time must grow linearly with their
// length.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "script/ScriptFile.h"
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

// The jobs compared with Lua: integer loops, calls, and a list read and
// written in place.
void RunPeerJob(benchmark::State& state, const char* name) {
  const auto path = std::filesystem::path(QUILLFERN_SOURCE_DIR) / "bench/peers/script" / (std::string(name) + ".bas");
  const auto text = script::LoadScriptFile(path);
  if (!text) {
    state.SkipWithError("the job's script cannot be read");
    return;
  }
  RunScript(state, *text, 1);
}
void BM_ScriptLoopJob(benchmark::State& state) { RunPeerJob(state, "loop"); }
void BM_ScriptCallJob(benchmark::State& state) { RunPeerJob(state, "call"); }
void BM_ScriptTableJob(benchmark::State& state) { RunPeerJob(state, "table"); }
BENCHMARK(BM_ScriptLoopJob)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScriptCallJob)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScriptTableJob)->Unit(benchmark::kMillisecond);

// `a = append(a, i)` for a list of state.range(0) elements: amortised
// constant time per append, so the fitted complexity is linear.
void BM_ScriptAppend(benchmark::State& state) {
  const std::u16string count = script::ScriptValue(static_cast<int32_t>(state.range(0))).ToString();
  RunScript(state, u"let a = []\nfor i = 1 to " + count + u"\n  a = append(a, i)\nnext\nprint len(a)\n",
            state.range(0));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ScriptAppend)->RangeMultiplier(2)->Range(25000, 400000)->Complexity(benchmark::oN)->Unit(
    benchmark::kMillisecond);

// A loop of state.range(0) passes of `body` between `before` and `after`;
// each pass adds one element or unit in place, so the fitted complexity is
// linear.
void RunGrowth(benchmark::State& state, const std::u16string& before, const std::u16string& body,
               const std::u16string& after) {
  const std::u16string count = script::ScriptValue(static_cast<int32_t>(state.range(0))).ToString();
  RunScript(state, before + u"for i = 1 to " + count + u"\n" + body + u"next\n" + after, state.range(0));
  state.SetComplexityN(state.range(0));
}

// A quarter, half, one and two times the length a report quotes: 100,000,
// or 40,000 for the element.
void AroundHundredThousand(benchmark::internal::Benchmark* b) {
  for (const int64_t n : {25000, 50000, 100000, 200000}) b->Arg(n);
}
void AroundFortyThousand(benchmark::internal::Benchmark* b) {
  for (const int64_t n : {10000, 20000, 40000, 80000}) b->Arg(n);
}

// `s = s + "x"`.
void BM_ScriptTextAppend(benchmark::State& state) {
  RunGrowth(state, u"let s = \"\"\n", u"  s = s + \"x\"\n", u"print len(s)\n");
}
BENCHMARK(BM_ScriptTextAppend)->Apply(AroundHundredThousand)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);

// `m[0] = append(m[0], i)`.
void BM_ScriptElementAppend(benchmark::State& state) {
  RunGrowth(state, u"let m = [[]]\n", u"  m[0] = append(m[0], i)\n", u"print len(m[0])\n");
}
BENCHMARK(BM_ScriptElementAppend)->Apply(AroundFortyThousand)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);

// `let b = a`, `b = append(b, i)`, `a = b`.
void BM_ScriptAppendThroughCopy(benchmark::State& state) {
  RunGrowth(state, u"let a = []\n", u"  let b = a\n  b = append(b, i)\n  a = b\n", u"print len(a)\n");
}
BENCHMARK(BM_ScriptAppendThroughCopy)->Apply(AroundHundredThousand)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);

// `a = append(b, i)`, `b = a`.
void BM_ScriptAppendOtherName(benchmark::State& state) {
  RunGrowth(state, u"let a = []\nlet b = []\n", u"  a = append(b, i)\n  b = a\n", u"print len(a)\n");
}
BENCHMARK(BM_ScriptAppendOtherName)->Apply(AroundHundredThousand)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);

// `a = push(a, i)` with a subroutine that returns append's list.
void BM_ScriptAppendInSubroutine(benchmark::State& state) {
  RunGrowth(state, u"sub push(list, x)\n  return append(list, x)\nend sub\nlet a = []\n", u"  a = push(a, i)\n",
            u"print len(a)\n");
}
BENCHMARK(BM_ScriptAppendInSubroutine)->Apply(AroundHundredThousand)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);

}  // namespace
