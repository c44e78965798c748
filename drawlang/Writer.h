// Writes a drawing, or its selected part, as drawing-language text that the
// executor can read back: expressible objects as the lines that would create
// them, everything else as keep lines, gradient paints as gradient lines
// named grad1, grad2, ... before their use. Two caps bound the text. Reads
// the drawing only (the outline caches it refreshes are not content).
#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "drawing/Document.h"
#include "drawlang/Values.h"

namespace drawlang {

struct WriteOptions {
  int32_t canvasWidth = 1000;
  int32_t canvasHeight = 700;
  uint32_t background = 0;
  bool hasBackground = false;
  uint64_t lineCap = 300;
  uint64_t charCap = 24000;  // UTF-8 bytes, line feeds included
  std::vector<uint32_t> selectedIds;
  bool selectionOnly = false;
};

struct WriteEntry {
  std::vector<std::string> lines;  // gradient lines, then object lines
  std::string keepLine;
  bool selected = false;
  uint64_t characters = 0;
};

// Names the gradient of one paint of one object; empty when it cannot.
using GradientNamer = std::function<std::string(const pathlib::Paint& paint)>;

class Writer {
 public:
  Writer(pathlib::Document& document, uint64_t& gradientCounter) : document_(document), counter_(gradientCounter) {}

  std::string WriteObject(uint32_t id);
  std::string WriteKeep(uint32_t id);
  std::string AddKeep(uint32_t id);
  std::string WriteShape(uint32_t id);
  std::string WriteLineShape(uint32_t id);
  std::string WriteText(uint32_t id);
  std::string WriteGroup(uint32_t id);
  std::string WriteArrow(uint32_t id);
  std::string WriteDiagram(uint32_t id);
  std::string WriteStyle(const pathlib::PathStyle& style, bool defaultFillWhite, bool fillWritten,
                         const GradientNamer& namer);
  std::string NameGradient(uint32_t id, const pathlib::Paint& paint);

  const std::vector<std::string>& Lines() const { return lines_; }
  const std::vector<std::string>& GradientLines() const { return gradientLines_; }

 private:
  GradientNamer NamerOf(uint32_t id);

  pathlib::Document& document_;
  uint64_t& counter_;
  std::vector<std::string> lines_;
  std::vector<std::string> gradientLines_;
};

std::string WriteDocument(pathlib::Document& document, const WriteOptions& options);
WriteEntry BuildWriteEntry(pathlib::Document& document, uint32_t id, bool selected, uint64_t& gradientCounter);
std::vector<uint32_t> CollectSelectedTops(const pathlib::Document& document, const std::set<uint32_t>& selected);

long long RoundCoord(double value);
std::string FormatNumber(double value);
std::string QuoteText(std::string_view text);
bool HasRole(const pathlib::Document& document, uint32_t id, const std::string& role);
std::string FormatPaintRef(const pathlib::Paint& paint, const GradientNamer& namer);

}  // namespace drawlang
