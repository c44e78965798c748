// The drawing lint: after a round, finds layout faults in the objects the
// round created or changed (objects outside the picture, node labels wider
// than their nodes, edges that miss their nodes, shapes piled on each other,
// texts written over each other) as short findings in English for the
// repair prompt and the round log. Reads the drawing; never changes it
// (bounds queries refresh outline caches only).
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "drawlang/Executor.h"

namespace drawlang {

constexpr size_t kMaxLintFindings = 20;

struct Linter {
  pathlib::Document& drawing;
  int32_t canvasWidth = 0;
  int32_t canvasHeight = 0;
  MeasureText measureText;
  std::vector<std::string> findings;
  bool onlyTouched = false;
  std::set<uint32_t> touched;

  std::vector<std::string> Run();
  void CheckInsideCanvas(uint32_t id);
  void CheckLabelWidth(uint32_t nodeId);
  void CheckEdgeEnds(uint32_t edgeId);
  void CheckOverlap(const std::vector<uint32_t>& ids);
  void CheckTextOverlap();
  std::string QuotedName(uint32_t id) const;
  pathlib::Rect TextBoxBounds(uint32_t id) const;
  std::vector<uint32_t> CollectFreeTexts() const;

 private:
  bool Judged(uint32_t id) const { return !onlyTouched || touched.contains(id); }
};

double DistanceToBox(pathlib::Point p, const pathlib::Rect& box);

}  // namespace drawlang
