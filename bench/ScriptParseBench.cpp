// Parsing scripts of about 1 MB: the time, and the peak heap the lexer and
// the parser need per source character (every allocation of this program is
// counted, so it is an executable of its own), then the time to run what was
// parsed. Shapes: many short statements, long expressions, many string
// literals.
#include <benchmark/benchmark.h>

#include <string>

#include "script/ScriptInterpreter.h"
#include "script/ScriptParser.h"
#include "tests/support/HeapCounter.h"

namespace {

constexpr size_t kSourceSize = 1 << 20;

std::u16string Number(size_t n) {
  const std::string text = std::to_string(n);
  return std::u16string(text.begin(), text.end());
}

// The variables every shape assigns, then lines from `line(i)` until the
// text reaches kSourceSize characters.
template <typename Line>
std::u16string Generate(Line line) {
  std::u16string text = u"let total = 0\nlet s = 0\nlet b = 2\nlet y1 = 3\n";
  for (size_t i = 0; i < 50; ++i) text += u"let a" + Number(i) + u" = 0\n";
  for (size_t i = 0; i < 9; ++i) text += u"let x" + Number(i) + u" = 1\n";
  for (size_t i = 0; text.size() < kSourceSize; ++i) text += line(i);
  return text;
}

std::u16string ShortLines() {
  return Generate([](size_t i) { return u"a" + Number(i % 50) + u" = b + " + Number(i % 1000) + u"\n"; });
}

// Lines of about 200 characters: "total = total + (x3 * y1 - 4) + ...".
std::u16string LongExpressions() {
  return Generate([](size_t i) {
    std::u16string line = u"total = total";
    for (size_t group = 0; group < 8; ++group)
      line += u" + (x" + Number((i + group) % 9) + u" * y1 - " + Number((i * 7 + group) % 1000) + u")";
    line += u" / 1000\n";
    return line;
  });
}

std::u16string StringLiterals() {
  return Generate([](size_t i) { return u"s = \"line " + Number(i) + u" of a page of plain prose\"\n"; });
}

// Peak heap of lexing and parsing, per source character; the tree is kept
// until the peak is read.
void ParseBench(benchmark::State& state, const std::u16string& text) {
  double bytesPerCharacter = 0.0;
  for (auto _ : state) {
    const size_t before = test::StartHeapPeak();
    const script::ScriptProgram program = script::ParseScript(text);
    bytesPerCharacter = static_cast<double>(test::HeapPeak() - before) / static_cast<double>(text.size());
    benchmark::DoNotOptimize(program.statements.size());
    if (!program.errors.empty()) state.SkipWithError("the generated script does not parse");
  }
  state.counters["peak_bytes_per_char"] = bytesPerCharacter;
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void RunBench(benchmark::State& state, const std::u16string& text) {
  const script::ScriptProgram program = script::ParseScript(text);
  bool ran = true;
  for (auto _ : state) {
    auto context = std::make_shared<script::ScriptRunContext>();
    context->print = [](const std::u16string&) {};
    script::ScriptInterpreter interpreter;
    interpreter.context = context;
    script::RegisterScriptBuiltins(interpreter.builtins);
    ran = interpreter.Run(program) && ran;
  }
  if (!ran) state.SkipWithError("the script failed");
}

void BM_ParseShortLines(benchmark::State& state) { ParseBench(state, ShortLines()); }
void BM_ParseLongExpressions(benchmark::State& state) { ParseBench(state, LongExpressions()); }
void BM_ParseStringLiterals(benchmark::State& state) { ParseBench(state, StringLiterals()); }
void BM_RunShortLines(benchmark::State& state) { RunBench(state, ShortLines()); }
void BM_RunStringLiterals(benchmark::State& state) { RunBench(state, StringLiterals()); }
void BM_RunLongExpressions(benchmark::State& state) { RunBench(state, LongExpressions()); }

// 10,000,000 statements in a counting loop: the tree walked again and again.
void BM_RunCountingLoop(benchmark::State& state) {
  RunBench(state, u"let x = 0\nfor i = 1 to 10000000\n  x = x + i * 2 - 1\nnext\nprint x\n");
}

BENCHMARK(BM_ParseShortLines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseLongExpressions)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseStringLiterals)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RunShortLines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RunStringLiterals)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RunLongExpressions)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RunCountingLoop)->Unit(benchmark::kMillisecond);

}  // namespace
