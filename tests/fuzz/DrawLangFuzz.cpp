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

namespace {

bool FiniteStyle(const pathlib::PathStyle& style) { return std::isfinite(style.width); }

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

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65536) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  pathlib::Document drawing;
  drawlang::AiDrawRunOptions options;
  options.lineCap = 200;
  options.objectCap = 400;
  const auto lines = drawlang::ParseLines(drawlang::ExtractDrawBlock(text));
  drawlang::Execute(drawing, lines, options);
  if (!FiniteDrawing(drawing)) std::abort();
  drawlang::WriteOptions write;
  const std::string written = drawlang::WriteDocument(drawing, write);
  // What the writer wrote reads back without faults of the program.
  pathlib::Document again;
  const auto report = drawlang::Execute(again, drawlang::ParseLines(written), options);
  for (const auto& line : report.lines) {
    if (line.message.starts_with("internal error")) std::abort();
  }
  return 0;
}
