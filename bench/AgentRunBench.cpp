// Recipe runs over a 500-paragraph book against a server on 127.0.0.1 that
// answers at once: how often a run reports progress, and how soon Cancel
// stops it while a request is waiting for the server. The closures run
// directly on the run's thread, as the headless tests run them.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <thread>

#include <nlohmann/json.hpp>

#include "agents/AgentRunner.h"
#include "bench/NovelText.h"
#include "document/BrindlecastDoc.h"
#include "tests/support/LoopbackServer.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kBlocks = 500;

testing_http::ScriptedReply Reply(const std::u16string& text) {
  nlohmann::json body = {{"choices", {{{"message", {{"content", platform::Utf16ToUtf8(text)}}}}}}};
  return testing_http::ScriptedReply::Whole(200, body.dump());
}

void FillBook(CBrindlecastDoc& doc) {
  std::mt19937 random(49);
  doc.book.blocks.clear();
  for (int i = 0; i < kBlocks; ++i) doc.book.blocks.push_back(doc.NewTextBlock(bench::Paragraph(random, 60), {}));
}

struct Run {
  agents::AgentRecipe recipe;
  llm::PromptFlowSettings promptFlow;
  agents::AgentRunContext context;
  agents::AgentRunMonitor monitor;
  std::atomic<bool> cancel{false};

  Run(CBrindlecastDoc& doc, const testing_http::LoopbackServer& server) {
    agents::AgentRecipeCollection builtIns;
    agents::MakeBuiltInRecipes(builtIns);
    recipe = *builtIns.FindRecipe(u"rewrite_then_split");
    promptFlow.SetDefaults();
    context.document = &doc;
    context.recipe = &recipe;
    context.promptFlow = &promptFlow;
    context.runOnUi = [](const std::function<void()>& closure) {
      closure();
      return true;
    };
    context.baseUrl = server.BaseUrl();
    context.model = u"bench";
    context.includeModel = true;
    context.cancelFlag = &cancel;
  }
};

// Rewrite Then Split over 500 paragraphs; "max_gap_ms" is the longest time
// between two progress reports (the goal: under 1000 ms).
void BM_AgentRunProgress500Blocks(benchmark::State& state) {
  double worstGap = 0;
  int64_t reports = 0;
  std::mt19937 random(7);
  for (auto _ : state) {
    testing_http::LoopbackServer server;
    for (int i = 0; i < kBlocks; ++i) server.Enqueue(Reply(bench::Paragraph(random, 60)));
    CBrindlecastDoc doc;
    FillBook(doc);
    Run run(doc, server);
    Clock::time_point last = Clock::now();
    run.monitor.onProgress = [&](const agents::AgentExecutionState&) {
      const Clock::time_point now = Clock::now();
      worstGap = std::max(worstGap, std::chrono::duration<double, std::milli>(now - last).count());
      last = now;
      ++reports;
    };
    const Clock::time_point start = Clock::now();
    last = start;
    if (!agents::RunAgentRecipe(run.monitor, run.context)) state.SkipWithError("the run failed");
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
  }
  state.counters["max_gap_ms"] = worstGap;
  state.counters["reports"] = benchmark::Counter(double(reports), benchmark::Counter::kAvgIterations);
  state.SetItemsProcessed(state.iterations() * kBlocks);
}
BENCHMARK(BM_AgentRunProgress500Blocks)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

// Cancel raised while the request of block 250 waits for a server that does
// not answer; the time until the run has returned, its batch closed (the
// goal: under 200 ms).
void BM_AgentRunCancelDuringRequest(benchmark::State& state) {
  double worst = 0;
  std::mt19937 random(11);
  for (auto _ : state) {
    testing_http::LoopbackServer server;
    for (int i = 0; i < kBlocks / 2 - 1; ++i) server.Enqueue(Reply(bench::Paragraph(random, 60)));
    server.Enqueue(testing_http::ScriptedReply().Stall());
    CBrindlecastDoc doc;
    FillBook(doc);
    Run run(doc, server);
    Clock::time_point raised;
    std::thread canceller([&] {
      while (server.Requests().size() < size_t(kBlocks / 2)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      std::this_thread::sleep_for(std::chrono::milliseconds(20));  // the request is under way
      raised = Clock::now();
      run.cancel = true;
    });
    agents::RunAgentRecipe(run.monitor, run.context);
    const Clock::time_point stopped = Clock::now();
    canceller.join();
    if (run.monitor.state.state != agents::AgentRunState::Cancelled) state.SkipWithError("the run was not cancelled");
    const double latency = std::chrono::duration<double, std::milli>(stopped - raised).count();
    worst = std::max(worst, latency);
    state.SetIterationTime(latency / 1000.0);
  }
  state.counters["worst_ms"] = worst;
}
BENCHMARK(BM_AgentRunCancelDuringRequest)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();

}  // namespace
