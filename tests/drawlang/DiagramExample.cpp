// Runs the diagram example of the language description (a flowchart) into
// an empty drawing, lays it out, and renders it through the drawing's Cairo
// renderer into drawlang_example2.png in the given folder, so a person can
// see the laid-out flowchart. Fails when a line is not applied or the lint
// finds a fault in the result.
//
//   drawlang_diagram_example <output folder>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "drawing/DrawingTextServices.h"
#include "drawing/Render.h"
#include "drawlang/CommandTable.h"
#include "drawlang/Executor.h"
#include "drawlang/Lint.h"
#include "drawlang/Writer.h"

// Returns 2 when the folder is missing from the command line, 1 when a line or lint check failed
// or no picture came out, and 0 otherwise.
int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: drawlang_diagram_example <output folder>\n");
    return 2;
  }
  const std::string text = drawlang::ExtractDrawBlock(
      "```draw\n"
      "canvas 900 600 bg=white\n"
      "node start \"Start\" shape=round fill=#c8e6c9\n"
      "node check \"Is it raining?\" shape=diamond fill=#fff9c4\n"
      "node umbrella \"Take umbrella\" fill=#bbdefb\n"
      "node go \"Go outside\" shape=round fill=#c8e6c9\n"
      "edge start check\n"
      "edge check umbrella \"yes\"\n"
      "edge check go \"no\"\n"
      "edge umbrella go\n"
      "```\n");
  // Has to come before Execute, because the measuring function below asks for the active provider
  // each time it is called. Without a provider it returns the extent as default constructed.
  textlib::CreateDrawingTextServices();
  drawlang::AiDrawRunOptions options;
  options.canvasWidth = 900;
  options.canvasHeight = 600;
  options.measureText = [](const std::string& words, double size, bool bold) {
    drawlang::TextExtent extent;
    if (textlib::TextMetricsProvider* metrics = textlib::ActiveMetricsProvider()) {
      textlib::TextStyle style;
      style.size = size;
      style.bold = bold;
      const std::u32string codePoints = drawlang::DecodeUtf8(words);
      extent.width = metrics->MeasureText(codePoints, style);
      // Height comes from the font size alone, so 18 gives 21.6 for whatever words are measured.
      extent.height = 1.2 * size;
    }
    return extent;
  };
  pathlib::Document drawing;
  const drawlang::RunReport report = drawlang::Execute(drawing, drawlang::ParseLines(text), options);
  int failures = 0;
  for (const drawlang::LineReport& line : report.lines) {
    // Stricter than it may look: a line that was applied with a warning also counts as a failure.
    if (line.status != drawlang::LineStatus::Applied) {
      std::fprintf(stderr, "L%u %s: %s\n", line.number, line.text.c_str(), line.message.c_str());
      ++failures;
    }
  }
  // Messages about the run as a whole are printed but do not change the exit status.
  for (const std::string& message : report.messages) std::fprintf(stderr, "warning: %s\n", message.c_str());
  // The linter gets the same picture size and measuring function as the run, so both judge the
  // text by the same widths. Its last argument holds the ids this run touched, as a set.
  drawlang::Linter linter{drawing, 900, 600, options.measureText, {}, true,
                          std::set<uint32_t>(report.touchedIds.begin(), report.touchedIds.end())};
  for (const std::string& finding : linter.Run()) {
    std::fprintf(stderr, "lint: %s\n", finding.c_str());
    ++failures;
  }

  // Four bytes a pixel, each 255, give a plain white picture to draw on. Its size must match the
  // 900 by 600 passed to the renderer.
  platform::RasterImage white{900, 600, std::vector<uint8_t>(size_t(900) * 600 * 4, 255)};
  const pathlib::DrawingRender render =
      pathlib::RenderDrawingToBitmap(&white, drawing, 900, 600, pathlib::AffineMatrix2D{}, nullptr);
  if (!render.ok()) {
    std::fprintf(stderr, "the drawing could not be rendered\n");
    return 1;
  }
  const std::filesystem::path folder = argv[1];
  std::filesystem::create_directories(folder);
  const std::vector<uint8_t> png = platform::EncodePng(render.image).bytes;
  // The stream is a temporary, so the file is flushed and closed at the end of this statement.
  std::ofstream(folder / "drawlang_example2.png", std::ios::binary)
      .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
  drawlang::WriteOptions write;
  write.canvasWidth = 900;
  write.canvasHeight = 600;
  // Writes the drawing back as draw commands next to the picture. Both files are written even when
  // lines or lint checks failed, so the faulty result can be looked at.
  std::ofstream(folder / "drawlang_example2.txt") << drawlang::WriteDocument(drawing, write);
  return failures == 0 && !png.empty() ? 0 : 1;
}
