// Fuzz entry for editing a drawing through the drawing language: any bytes
// are taken as a model's reply to a request on a drawing that holds a
// picture and a flowchart. The reply runs as the first round and again as
// the repair round (read, checked, executed with updates, moves, deletes,
// groups and diagrams, laid out, linted), then the drawing is written back
// and run into an empty one. Nothing may crash, no line may end in an
// internal error, and no coordinate may be non-finite.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "drawlang/Rounds.h"
#include "drawlang/Writer.h"

namespace {

constexpr const char* kStartingDrawing =
    "canvas 1000 700 bg=#e3f2fd\n"
    "rect ground x=0 y=380 w=800 h=120 fill=#81c784 stroke=none\n"
    "ellipse sun cx=680 cy=100 rx=50 ry=50 fill=#ffd54f stroke=#f9a825 width=3\n"
    "rect house x=250 y=230 w=220 h=150 fill=#ffccbc stroke=#5d4037 width=3\n"
    "polyline roof points=\"230,230 360,130 490,230\" closed=yes fill=#8d6e63\n"
    "arrow pointer from=10,10 to=90,40\n"
    "text title \"Home\" x=400 y=30 size=32 align=center color=#1a237e bold=yes\n"
    "group yard ground house\n"
    "node start \"Start\" shape=round fill=#c8e6c9\n"
    "node check \"Is it raining?\" shape=diamond fill=#fff9c4\n"
    "node store shape=cylinder\n"
    "edge start check\n"
    "edge check store \"yes\"\n"
    "edge store start\n";

const pathlib::Document& StartingDrawing() {
  static const pathlib::Document drawing = [] {
    pathlib::Document d;
    drawlang::Execute(d, drawlang::ParseLines(kStartingDrawing), {});
    return d;
  }();
  return drawing;
}

bool Finite(pathlib::Point p) { return std::isfinite(p.x) && std::isfinite(p.y); }

bool FiniteDrawing(const pathlib::Document& drawing) {
  for (const auto& [id, node] : drawing.nodes) {
    if (const auto* path = std::get_if<pathlib::PathObject>(&node.payload)) {
      for (const auto& n : path->path.nodes) {
        if (!Finite(n.Position())) return false;
      }
    } else if (const auto* shape = std::get_if<pathlib::ShapeObject>(&node.payload)) {
      if (!Finite(shape->p0) || !Finite(shape->p1)) return false;
    } else if (const auto* box = std::get_if<pathlib::TextBox>(&node.payload)) {
      if (!std::isfinite(box->left) || !std::isfinite(box->top) || !std::isfinite(box->transform.tx)) return false;
    }
  }
  return true;
}

void CheckReport(const drawlang::RunReport& report) {
  for (const auto& line : report.lines) {
    if (line.message.starts_with("internal error")) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65536) return 0;
  const std::string_view reply(reinterpret_cast<const char*>(data), size);
  drawlang::AiDrawRunOptions options;
  options.lineCap = 300;
  drawlang::AiDrawRounds request = drawlang::AiDrawRounds::RunFirstRound(StartingDrawing(), reply, options);
  request.RunRepairRound(reply, options);
  CheckReport(request.firstReport);
  CheckReport(request.repairReport);
  if (!FiniteDrawing(request.drawing)) std::abort();
  (void)drawlang::FormatRoundLog(request);
  const std::string written = drawlang::WriteDocument(request.drawing, {});
  pathlib::Document again;
  CheckReport(drawlang::Execute(again, drawlang::ParseLines(written), options));
  if (!FiniteDrawing(again)) std::abort();
  return 0;
}
