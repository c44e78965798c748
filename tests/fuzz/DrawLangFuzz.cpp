// Fuzz entry for the drawing language: any bytes are read as drawing text,
// run into a drawing and written back; nothing may crash, and no number in
// the drawing may be non-finite.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "drawlang/Executor.h"
#include "drawlang/Writer.h"
#include "tests/fuzz/FuzzSeeds.h"

namespace {

// Tests the stroke width alone; nothing else in the style is looked at.
bool FiniteStyle(const pathlib::PathStyle& style) { return std::isfinite(style.width); }

// A node's payload holds one alternative at a time, so at most one branch runs per node, and
// payloads of other kinds pass untested. std::isfinite is false for NaN as well as for infinities,
// so both fail the drawing.
bool FiniteDrawing(const pathlib::Document& drawing) {
  for (const auto& [id, node] : drawing.nodes) {
    if (const auto* path = std::get_if<pathlib::PathObject>(&node.payload)) {
      if (!FiniteStyle(path->style)) return false;
      for (const auto& n : path->path.nodes) {
        if (!std::isfinite(n.x) || !std::isfinite(n.y)) return false;
      }
    } else if (const auto* shape = std::get_if<pathlib::ShapeObject>(&node.payload)) {
      if (!FiniteStyle(shape->style) || !std::isfinite(shape->p0.x) || !std::isfinite(shape->p0.y) ||
          !std::isfinite(shape->p1.x) || !std::isfinite(shape->p1.y) || !std::isfinite(shape->cornerRadius))
        return false;
    } else if (const auto* box = std::get_if<pathlib::TextBox>(&node.payload)) {
      if (!std::isfinite(box->left) || !std::isfinite(box->top)) return false;
    }
  }
  return true;
}

}  // namespace

std::vector<std::string> QuillfernFuzzSeeds() {
  // The first seed is fenced and the other two are bare, so ExtractDrawBlock meets both forms. A
  // doubled backslash in these literals leaves a single one in the seed, for the drawing
  // language's own escapes.
  return {
      "```draw\ncanvas 1000 700 bg=#e3f2fd\nrect ground x=0 y=380 w=800 h=120 fill=#81c784 stroke=none\n"
      "ellipse sun cx=680 cy=100 rx=50 ry=50 fill=#ffd54f stroke=#f9a825 width=3\n"
      "polyline roof points=\"230,230 360,130 490,230\" closed=yes fill=#8d6e63\n"
      "text title \"Home\\n\\\"x\\\"\" x=400 y=30 size=32 align=center color=#1a237e bold=yes\n```\n",
      "gradient g radial cx=50% r=0.4 stops=0:red,0.5 #00ff0080,1:blue\nrect r x=1 y=2 w=3 h=4 fill=url(#g)\n"
      "line l from=(0,0) to=9,9 stroke=url(#g) opacity=0.5\narrow a from=0,0 to=5,5 width=3\n",
      "path p d=\"M 0 0 Q 50 0 50 50 C 1 2 3 4 5 6 Z L 9 9\" fill=gold\nfront p\nback p\nkeep p\ngroup g p\n"
      "move p dx=3\ndelete p\ntext t 'it\\'s' align=right x=1e6\nupdate canvas bg=none\ncanvas 1000 700\n",
  };
}

std::vector<std::string> QuillfernFuzzPieces() {
  return {"rect a x=0 y=0 w=1 h=1\n", "text t \"", "points=\"", "url(#", "fill=", "stroke=", "width=", "d=\"M ",
          " Z", "\xE2\x80\x9C", "group ", "update ", "node n \"", "edge a b\n", "layout\n"};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Larger inputs are skipped to bound the time of one run.
  if (size > 65536) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  pathlib::Document drawing;
  drawlang::AiDrawRunOptions options;
  options.lineCap = 200;
  const auto lines = drawlang::ParseLines(drawlang::ExtractDrawBlock(text));
  drawlang::Execute(drawing, lines, options);
  // Tested before writing, so that a non-finite number is caught in the drawing itself and not
  // after a trip through text. The abort is what makes the fuzzer report the input.
  if (!FiniteDrawing(drawing)) std::abort();
  drawlang::WriteOptions write;
  const std::string written = drawlang::WriteDocument(drawing, write);
  // What the writer wrote reads back without faults of the program.
  pathlib::Document again;
  // The writer's text goes straight to ParseLines, without ExtractDrawBlock, and into an empty
  // drawing under the same options as the first run.
  const auto report = drawlang::Execute(again, drawlang::ParseLines(written), options);
  for (const auto& line : report.lines) {
    // Other messages in the report are accepted; only this prefix marks a fault of the program.
    if (line.message.starts_with("internal error")) std::abort();
  }
  return 0;
}
