// Diagrams of the drawing language: boxes joined by arrows, declared without
// coordinates. A diagram is a group under the root with "role" = "diagram"
// and a "direction"; its children are node groups ("role" = "node", the
// outline then the label) and edge groups named FROM>TO ("role" = "edge",
// "from", "to"). Nodes carry "lx"/"ly", where the layout last put them;
// "-1e9" marks a node moved by hand, which later layouts leave in place.
// The layered layout itself is a pure function of its input.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "drawlang/Executor.h"

namespace drawlang {

// Refuses the words of a text, a label or an update longer than 10,000
// characters: a character costs far more in the drawing than in the line.
void CheckWordsLength(const std::string& words);

std::string GetProperty(const pathlib::Document& drawing, uint32_t id, const std::string& key);
// The "role" of a group; empty for every other kind.
std::string GroupRole(const pathlib::Document& drawing, uint32_t id);
// A group of role "arrow" holding a shaft path of two or more nodes and a head path.
bool IsArrowGroup(const pathlib::Document& drawing, uint32_t id);

uint32_t FindDiagram(const pathlib::Document& drawing);
uint32_t CreateDiagram(pathlib::Document& drawing);
// The options' measuring callback when it answers sensibly, otherwise
// 0.6 × size per code point by 1.2 × size.
TextExtent MeasureTextSize(const AiDrawRunOptions& options, const std::string& text, double size);
uint32_t AddLabelText(pathlib::Document& drawing, uint32_t parent, const std::string& label, double size, double x,
                      double y);
TextExtent NodeSize(const AiDrawRunOptions& options, const std::string& shape, const std::string& label);
void DrawNodeShape(pathlib::Document& drawing, uint32_t node, const std::string& shape, const std::string& label,
                   double width, double height, double x, double y, const pathlib::PathStyle& style,
                   const AiDrawRunOptions& options);
void PinNode(pathlib::Document& drawing, uint32_t id);
void NoteRemovedObject(const pathlib::Document& drawing, DiagramState& state, uint32_t id);
void RemoveDanglingEdges(pathlib::Document& drawing, DiagramState& state);

// The label keys of a node update.
struct LabelChange {
  std::string label;
  bool labelSet = false;
  uint32_t colour = 0;
  bool colourSet = false;
  double size = 0;
  bool sizeSet = false;
  bool bold = false;
  bool boldSet = false;
  bool italic = false;
  bool italicSet = false;
};
void ReadLabelChange(LabelChange& change, const Executor& executor);

// Layered layout.
struct LayoutNode {
  std::string name;
  double width = 0;
  double height = 0;
  bool pinned = false;
  double x = 0;  // top-left of a pinned node
  double y = 0;
};

struct DiagramLayout {
  std::map<std::string, pathlib::Rect> boxes;
  std::map<std::string, std::vector<pathlib::Point>> routes;  // by FROM>TO
  pathlib::Rect bounds;

  static DiagramLayout Run(const std::vector<LayoutNode>& nodes,
                           const std::vector<std::pair<std::string, std::string>>& edges, bool right,
                           const pathlib::Rect& area);
};

// Placement after the last line of a run.
void PlaceDiagram(pathlib::Document& drawing, const AiDrawRunOptions& options, RunReport& report, uint32_t diagramId);
pathlib::PathStyle EdgeStyle(pathlib::Document& drawing, uint32_t edgeId);
void DrawEdgeRoute(pathlib::Document& drawing, const AiDrawRunOptions& options, uint32_t edgeId,
                   std::vector<pathlib::Point> points);

}  // namespace drawlang
