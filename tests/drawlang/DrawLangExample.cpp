// Runs the first example of the language description (a house under the
// sun) into an empty drawing and renders the result with Cairo into
// drawlang_example1.png in the given folder, so a person can see that the
// picture is the one the example describes. Also writes the drawing back as
// drawlang_example1.txt. Solid paints only; text with Cairo's own font.
//
//   drawlang_example <output folder>
#include <cairo.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "drawlang/CommandTable.h"
#include "drawlang/Executor.h"
#include "drawlang/Writer.h"

namespace {

using namespace pathlib;

void SetColour(cairo_t* cr, Color c) {
  cairo_set_source_rgba(cr, ColorRed(c) / 255.0, ColorGreen(c) / 255.0, ColorBlue(c) / 255.0, ColorAlpha(c) / 255.0);
}

// A gradient is reduced to one average colour here, so the drawing code below has a single colour
// to set for whatever paint kind it meets.
Color PaintColour(const Paint& paint) { return paint.kind == kPaintFlat ? paint.colors[0] : paint.AverageColor(); }

// Adds the nodes to Cairo's current path without clearing it first. A move or line uses one node.
// Anything else is taken as a curve and uses three: two control points and the end point.
void AddPath(cairo_t* cr, const Path& path) {
  const auto& n = path.nodes;
  for (size_t i = 0; i < n.size(); ++i) {
    if (n[i].verb == kMoveTo) {
      cairo_move_to(cr, n[i].x, n[i].y);
    } else if (n[i].verb == kLineTo) {
      cairo_line_to(cr, n[i].x, n[i].y);
    } else if (i + 2 < n.size()) {
      cairo_curve_to(cr, n[i].x, n[i].y, n[i + 1].x, n[i + 1].y, n[i + 2].x, n[i + 2].y);
      // Skips the two nodes the curve has just used, as the loop's own step moves past one. The
      // closing test below then reads the flag of the curve's end node.
      i += 2;
    }
    if (n[i].closes) cairo_close_path(cr);
  }
}

// Fills first and strokes second, so the inner half of the outline lies over the fill. From here
// on the plain name Paint means this function, because a name of this namespace hides the pathlib
// type brought in by the using directive.
void Paint(cairo_t* cr, const Path& path, const PathStyle& style) {
  AddPath(cr, path);
  if (style.filled) {
    SetColour(cr, PaintColour(style.fill));
    cairo_fill_preserve(cr);
  }
  if (style.stroked) {
    SetColour(cr, PaintColour(style.outline));
    cairo_set_line_width(cr, style.width);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke_preserve(cr);
  }
  // Both preserving calls leave the path in the context. Without this the next object's nodes
  // would join it and this shape would be painted again.
  cairo_new_path(cr);
}

// Takes the font for the whole box from the first element's style and draws one line for each
// paragraph. Of the box's transform, the shift is the part that is applied.
void DrawText(cairo_t* cr, const TextBox& box) {
  const auto& text = box.text;
  if (text.elements.empty()) return;
  const textlib::TextStyle& style = text.elements.front().style;
  cairo_select_font_face(cr, "sans-serif", style.italic ? CAIRO_FONT_SLANT_ITALIC : CAIRO_FONT_SLANT_NORMAL,
                         style.bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, style.size);
  cairo_font_extents_t extents;
  cairo_font_extents(cr, &extents);
  SetColour(cr, PaintColour(box.style.fill));
  // Cairo places text by its baseline, so the font's ascent is added to the top of the box.
  double y = box.top + box.transform.ty + extents.ascent;
  for (const textlib::Paragraph& paragraph : text.Paragraphs()) {
    const std::string line = text.PlainTextRange(paragraph.start, paragraph.end);
    cairo_move_to(cr, box.left + box.transform.tx + paragraph.style.left_indent, y);
    cairo_show_text(cr, line.c_str());
    y += extents.height;
  }
}

// Walks the tree depth first in child order, so later children are painted over earlier ones.
// Kinds without a case draw nothing.
void DrawObject(cairo_t* cr, Document& drawing, uint32_t id) {
  Node& node = drawing.GetNode(id);
  switch (node.Kind()) {
    case kGroup:
      // Loops over a copy of the child list, so the walk does not rest on the node's own list
      // staying as it is.
      for (uint32_t child : std::vector<uint32_t>(node.children)) DrawObject(cr, drawing, child);
      break;
    case kPath: {
      const auto& object = std::get<PathObject>(node.payload);
      Paint(cr, object.path, object.style);
      break;
    }
    case kShape: {
      auto& shape = std::get<ShapeObject>(node.payload);
      Paint(cr, shape.Outline(), shape.style);
      break;
    }
    case kTextBox: DrawText(cr, std::get<TextBox>(node.payload)); break;
    default: break;
  }
}

// The text between "EXAMPLE 1" and the end of its fenced block.
std::string FirstExample() {
  const std::string prompt = drawlang::BuildSystemPrompt(drawlang::GetCommandTable());
  const size_t start = prompt.find("EXAMPLE 1");
  const size_t end = prompt.find("EXAMPLE 2");
  // Cutting the text before the second heading leaves the extractor just the first example. If the
  // first heading is absent, substr throws; if the second is absent, the cut runs to the end of
  // the prompt.
  return drawlang::ExtractDrawBlock(prompt.substr(start, end - start));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: drawlang_example <output folder>\n");
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  std::filesystem::create_directories(folder);
  const std::string example = FirstExample();
  Document drawing;
  drawlang::AiDrawRunOptions options;
  // The size has to agree with the example's own canvas line, since a canvas line of another size
  // is skipped and would count as a failure below.
  options.canvasWidth = 800;
  options.canvasHeight = 500;
  const drawlang::RunReport report = drawlang::Execute(drawing, drawlang::ParseLines(example), options);
  int failures = 0;
  for (const auto& line : report.lines) {
    // A warning counts as a failure too: the example must run without a single message.
    if (line.status != drawlang::LineStatus::Applied) {
      std::fprintf(stderr, "line %u: %s: %s\n", line.number, line.text.c_str(), line.message.c_str());
      ++failures;
    }
  }
  // The canvas line makes no object, so the six children are the ground, sun, house, roof, door
  // and title.
  if (failures > 0 || drawing.GetNode(drawing.rootId).children.size() != 6) return 1;

  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, options.canvasWidth, options.canvasHeight);
  cairo_t* cr = cairo_create(surface);
  SetColour(cr, report.backgroundGiven ? report.background : 0xFFFFFFFFu);
  cairo_paint(cr);
  DrawObject(cr, drawing, drawing.rootId);
  cairo_destroy(cr);
  const std::filesystem::path png = folder / "drawlang_example1.png";
  const bool ok = cairo_surface_write_to_png(surface, png.c_str()) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(surface);

  drawlang::WriteOptions write;
  write.canvasWidth = options.canvasWidth;
  write.canvasHeight = options.canvasHeight;
  write.background = report.background;
  write.hasBackground = report.backgroundGiven;
  // Binary mode keeps the line ends as the writer made them. The text is written even if the
  // picture could not be saved, and the exit code tells of that afterwards.
  std::ofstream(folder / "drawlang_example1.txt", std::ios::binary) << drawlang::WriteDocument(drawing, write);
  if (!ok) return 1;
  std::printf("wrote %s\n", png.c_str());
  return 0;
}
