// Laying out a 200-node diagram (goal: at most 50 ms): the layered layout on
// its own, and a whole drawing-language run that declares the nodes and
// edges, lays the diagram out and places it on the canvas. The edges make a
// branching flow with joins, long spans over several layers and a few loops
// back, as a flowchart of that size would have.
#include <benchmark/benchmark.h>

#include <string>
#include <utility>
#include <vector>

#include "drawlang/Diagrams.h"

namespace {

constexpr int kNodes = 200;

std::vector<std::pair<std::string, std::string>> FlowEdges() {
  std::vector<std::pair<std::string, std::string>> edges;
  const auto name = [](int i) { return "n" + std::to_string(i); };
  for (int i = 1; i < kNodes; ++i) {
    edges.emplace_back(name((i - 1) / 2), name(i));
    if (i % 5 == 0 && i >= 7) edges.emplace_back(name(i - 7), name(i));
    if (i % 23 == 0) edges.emplace_back(name(i), name(i / 3));
  }
  return edges;
}

void BM_DiagramLayout200Nodes(benchmark::State& state) {
  std::vector<drawlang::LayoutNode> nodes;
  for (int i = 0; i < kNodes; ++i)
    nodes.push_back({"n" + std::to_string(i), 120.0 + (i % 4) * 30, i % 7 == 0 ? 90.0 : 56.0, false, 0, 0});
  const auto edges = FlowEdges();
  for (auto _ : state) {
    benchmark::DoNotOptimize(drawlang::DiagramLayout::Run(nodes, edges, false, {40, 40, 1960, 1360}));
  }
}
BENCHMARK(BM_DiagramLayout200Nodes)->Unit(benchmark::kMillisecond);

void BM_DiagramRun200Nodes(benchmark::State& state) {
  std::string text = "canvas 2000 1400\n";
  for (int i = 0; i < kNodes; ++i)
    text += "node n" + std::to_string(i) + " \"Step " + std::to_string(i) + "\"" + (i % 7 == 0 ? " shape=diamond" : "") + "\n";
  for (const auto& [from, to] : FlowEdges()) text += "edge " + from + " " + to + "\n";
  const auto lines = drawlang::ParseLines(text);
  drawlang::AiDrawRunOptions options;
  options.canvasWidth = 2000;
  options.canvasHeight = 1400;
  for (auto _ : state) {
    pathlib::Document drawing;
    benchmark::DoNotOptimize(drawlang::Execute(drawing, lines, options));
  }
}
BENCHMARK(BM_DiagramRun200Nodes)->Unit(benchmark::kMillisecond);

}  // namespace
