// Writing every block of the generated novel, as a script does and as an
// agent recipe's batch does: each write puts its text's quote marks into the
// book's style, read where the block stands. The argument is the novel's
// length in words; a write must cost the same in a short book as in a long
// one, so four times the words should take about four times as long.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>

#include "bench/NovelText.h"
#include "document/BrindlecastDoc.h"
#include "formats/MarkdownBlockImporter.h"
#include "language/QuoteMarks.h"
#include "script/ScriptInterpreter.h"
#include "script/ScriptParser.h"
#include "script/host/ScriptHost.h"

namespace {

// The novel as an imported book, its marks curled: paragraphs with
// quotations running on into the next one, chapter headings and scene
// breaks.
void FillNovel(CBrindlecastDoc& doc, int words) {
  doc.book.blocks.clear();
  for (auto& chunk : formats::MarkdownBlockImporter::Import(formats::ImportChunkingOptions{},
                                                            bench::MakeMarkdownNovel(words), false)) {
    BookBlock block = doc.NewTextBlock(language::ConformQuotesToStyle(chunk.text, language::QuoteSettings{}), {});
    block.structure = chunk.role;
    doc.book.blocks.push_back(std::move(block));
  }
}

// Whether every text block ends with the sentence the writes added.
bool AllWritten(const CBrindlecastDoc& doc) {
  return std::all_of(doc.book.blocks.begin(), doc.book.blocks.end(), [](const BookBlock& block) {
    return block.kind != kBlockText || block.LiveVersion()->text.str().ends_with(u" she said.");
  });
}

// Times `write(doc, prepared)` on a fresh novel of the benchmark's length;
// `prepare(doc)` runs untimed before it.
template <typename Prepare, typename Write>
void TimeWrites(benchmark::State& state, Prepare prepare, Write write) {
  size_t blocks = 0;
  bool written = false;
  for (auto _ : state) {
    state.PauseTiming();
    CBrindlecastDoc doc;
    FillNovel(doc, static_cast<int>(state.range(0)));
    blocks = doc.book.blocks.size();
    auto prepared = prepare(doc);
    state.ResumeTiming();
    write(doc, prepared);
    state.PauseTiming();
    written = AllWritten(doc);
    state.ResumeTiming();
  }
  if (!written) state.SkipWithError("a block was not written");
  state.counters["blocks"] = static_cast<double>(blocks);
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(blocks));
}

void BM_ScriptWritesEveryBlock(benchmark::State& state) {
  const script::ScriptProgram program = script::ParseScript(
      u"for i = 0 to document.blocks.count - 1\n"
      u"  let b = document.blocks[i]\n"
      u"  if b.type == \"Text\" then\n"
      u"    b.text = b.text & \" \\\"Yes,\\\" she said.\"\n"
      u"  endif\n"
      u"next\n");
  if (!program.errors.empty()) {
    state.SkipWithError("the benchmark script does not parse");
    return;
  }
  auto prepare = [](CBrindlecastDoc& doc) {
    auto context = std::make_shared<script::ScriptRunContext>();
    context->document = &doc;
    context->runOnUiThread = [](std::function<void()> action) {
      action();
      return true;
    };
    script::host::BindScriptHostObjects(*context, std::make_shared<const script::host::ScriptHostServices>());
    auto interpreter = std::make_unique<script::ScriptInterpreter>();
    interpreter->context = context;
    interpreter->builtins = script::CreateScriptBuiltinTable();
    script::RegisterScriptBuiltins(interpreter->builtins);
    return interpreter;
  };
  TimeWrites(state, prepare, [&](CBrindlecastDoc& doc, std::unique_ptr<script::ScriptInterpreter>& interpreter) {
    doc.BeginScriptEdits();
    if (!interpreter->Run(program)) state.SkipWithError("the script failed");
    doc.EndScriptEdits();
  });
}
BENCHMARK(BM_ScriptWritesEveryBlock)->Arg(37500)->Arg(150000)->Unit(benchmark::kMillisecond)->Iterations(1);

// The writes of an agent recipe over every block, in one agent batch.
void BM_AgentBatchWritesEveryBlock(benchmark::State& state) {
  auto prepare = [](CBrindlecastDoc& doc) {
    std::vector<std::pair<uint32_t, std::u16string>> writes;
    for (const BookBlock& block : doc.book.blocks) {
      writes.emplace_back(block.id, block.LiveVersion()->text.str() + u" \"Yes,\" she said.");
    }
    return writes;
  };
  TimeWrites(state, prepare, [](CBrindlecastDoc& doc, const std::vector<std::pair<uint32_t, std::u16string>>& writes) {
    doc.BeginAgentRun();
    for (const auto& [id, text] : writes) doc.WriteAgentResult(id, text, false);
    doc.EndAgentRun();
  });
}
BENCHMARK(BM_AgentBatchWritesEveryBlock)->Arg(37500)->Arg(150000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
