// Regenerating a shipped auto shape while one of its handles is dragged:
// every pointer move re-runs init, the drag section and draw from the shape
// as it was at the press (target: at most 2 ms per move).
#include <benchmark/benchmark.h>

#include "drawing/AutoShapeHandles.h"
#include "drawing/AutoShapeRuntime.h"

namespace {

void DragHandle(benchmark::State& state, const char16_t* file, const char16_t* handle) {
  autoshapes::InstallAutoShapes(QUILLFERN_SOURCE_DIR "/smartshapes");
  pathlib::AutoShape shape;
  std::u16string error;
  if (!autoshapes::CreateAutoShape(file, 160, 100, {}, {}, shape, error)) {
    state.SkipWithError("the shape does not load");
    return;
  }
  pathlib::Document document;
  const uint32_t id = document.AddAutoShape(0, shape);
  pathlib::AutoShapeHandles handles(document, id);
  int64_t index = -1;
  for (const auto& view : handles.Handles())
    if (view.name == handle) index = int64_t(view.index);
  const auto start = handles.Handles()[size_t(index)];
  handles.Press(index, {start.x, start.y}, 3);
  double step = 0;
  for (auto _ : state) {
    step = step >= 40 ? 0 : step + 1;
    handles.DragTo({start.x + 5 + step, start.y + step / 2});
    benchmark::DoNotOptimize(document.GetNode(id));
  }
  handles.Release();
  if (!handles.errorText.empty()) state.SkipWithError("the drag failed");
}

void BM_AutoShapeDragStarInner(benchmark::State& state) { DragHandle(state, u"star.shape", u"inner"); }
void BM_AutoShapeDragBubbleTip(benchmark::State& state) { DragHandle(state, u"talking.shape", u"tip"); }
BENCHMARK(BM_AutoShapeDragStarInner)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AutoShapeDragBubbleTip)->Unit(benchmark::kMicrosecond);

}  // namespace
