// The drawing-language executor: runs parsed lines against a drawing in
// place and reports, line by line, what became of each. One bad line never
// stops a run: a handler aborts its line by throwing `Skip`, the line is
// reported skipped and the run goes on; what a line already changed stays.
// A run is bounded in the lines it carries out and the objects it creates.
// Runs on the thread that owns the drawing; holds no state between runs.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "drawing/Document.h"
#include "drawlang/Gradients.h"
#include "drawlang/Text.h"
#include "drawlang/Values.h"

namespace drawlang {

enum class LineStatus : int32_t { Applied = 0, Warned = 1, Skipped = 2 };

struct LineReport {
  uint32_t number = 0;
  std::string text;
  LineStatus status = LineStatus::Applied;
  std::string message;  // the skip reason, or the warnings joined by "; "
};

struct RunReport {
  std::vector<LineReport> lines;
  int32_t canvasWidth = 0;
  int32_t canvasHeight = 0;
  uint32_t background = 0;  // red in the lowest byte, alpha in the highest
  bool backgroundGiven = false;
  bool canvasGiven = false;
  std::vector<std::string> messages;
  std::vector<uint32_t> touchedIds;  // sorted, unique and existing after the run

  // Records the object, its subtree and its ancestors below the root.
  void MarkTouched(const pathlib::Document& drawing, uint32_t id);
};

struct TextExtent {
  double width = 0;
  double height = 0;
};

// Measures UTF-8 text at a size (drawing units) and weight.
using MeasureText = std::function<TextExtent(const std::string& text, double size, bool bold)>;

struct AiDrawRunOptions {
  int32_t canvasWidth = 1000;
  int32_t canvasHeight = 700;
  MeasureText measureText;
  uint64_t lineCap = 2000;
  std::vector<uint32_t> selectedIds;  // non-empty: Edit selection
  bool protectExisting = false;       // Add drawing
  GradientTable gradients;
  bool autoRepair = true;
  uint32_t background = 0;
  bool backgroundKnown = false;
  // Most bytes of line text one run carries out, and most characters one
  // text object holds: a text character costs far more in the drawing than
  // in the line.
  uint64_t textCap = uint64_t{1} << 20;
};

inline constexpr size_t kMaxTextCharacters = 10000;

// An edge line waiting for the end of the run, when its nodes are known.
struct PendingEdge {
  std::string from;
  std::string to;
  std::string label;
  bool hasLabel = false;
  pathlib::PathStyle style;
  size_t lineIndex = 0;
};

// The bookkeeping of diagrams for one run. `currentLine` is the index of the
// current line's report, so that work deferred to the end of the run can
// rewrite it.
struct DiagramState {
  size_t currentLine = 0;
  std::vector<PendingEdge> pendingEdges;
  std::vector<uint32_t> layoutQueue;  // no duplicates, in order of first insertion
  uint32_t runDiagram = 0;            // the diagram of a run that protects the drawing
  std::set<std::string> removedNodeNames;

  void QueueLayout(uint32_t diagramId);
};

struct SelectionScope {
  std::vector<uint32_t> selectedIds;
  std::set<uint32_t> existing;
};

struct ProtectionState {
  std::set<uint32_t> protectedIds;
  std::map<std::string, std::string> renames;
};

struct VacatedPlace {
  uint32_t parent = 0;
  uint64_t index = 0;
  bool found = false;
};

// The record every command handler gets for one line.
struct Executor {
  pathlib::Document& drawing;
  const AiDrawRunOptions& options;
  RunReport& report;
  ParsedCommand parsed;  // the run loop's copy of the line
  std::vector<std::string> warnings;
  DiagramState& diagrams;
  GradientTable& gradients;

  void Dispatch();
  const std::string& RequireName() const;
  uint32_t LookupName(const std::string& name) const;
  VacatedPlace VacateName(const std::string& name);
  void FinishCreate(const VacatedPlace& place, const std::string& name);
  // Adds a new path object named `name` in the place of any object of that
  // name.
  void CreateNamedPath(const std::string& name, pathlib::Path path, const pathlib::PathStyle& style);
  void CheckDash();
  void ApplyGradientRefs();

  // Command handlers.
  void Rect();
  void Ellipse();
  void LineCmd();
  void Polyline();
  void Path();
  void Arrow();
  void Text();
  void Canvas(bool isUpdate);
  void Update();
  void Move();
  void Delete();
  void Group();
  void Node();
  void Edge();
  void Layout();

  // Update handlers, each taking the object's id.
  void CheckUpdateKeys(const std::vector<std::string>& allowed);
  void UpdateRect(uint32_t id);
  void UpdateEllipse(uint32_t id);
  void UpdateLine(uint32_t id);
  void UpdateArrow(uint32_t id);
  void UpdateText(uint32_t id);
  void UpdateNode(uint32_t id);
  void UpdateEdge(uint32_t id);
  void UpdateStyle(uint32_t id);
  // The diagram a node or layout line goes into; `create` false answers 0
  // when there is none.
  uint32_t ChooseDiagram(bool create);

 private:
  uint32_t AddNamed(uint32_t id, const std::string& name, const VacatedPlace& place);
};

RunReport Execute(pathlib::Document& drawing, const std::vector<Line>& lines, const AiDrawRunOptions& options);
void CheckObjectName(const ParsedCommand& parsed);
void FlattenLabelNewlines(const pathlib::Document& drawing, ParsedCommand& parsed);
// Makes the pending edges, removes dangling ones and lays out every queued
// diagram; after the last line of every run.
void FinishDiagrams(pathlib::Document& drawing, const AiDrawRunOptions& options, RunReport& report,
                    DiagramState& diagrams);

// Edit scopes.
std::vector<std::string> TargetNames(const ParsedCommand& parsed);
void CheckSelectionScope(const pathlib::Document& drawing, const SelectionScope& scope, const ParsedCommand& parsed);
bool IsCreateCommand(const ParsedCommand& parsed);
void PlanRenames(const pathlib::Document& drawing, const std::vector<Line>& lines, ProtectionState& state);
void CheckProtectedObject(const pathlib::Document& drawing, const ProtectionState& state, std::string& name);
void CheckNameFree(const pathlib::Document& drawing, const ProtectionState& state, ParsedCommand& parsed,
                   std::vector<std::string>& warnings);

// Style keys and paints.
struct StyleChange {
  uint32_t fill = 0;
  bool fillSet = false;
  uint32_t stroke = 0;
  bool strokeSet = false;
  bool fillNone = false;
  bool strokeNone = false;
  double width = 0;
  bool widthSet = false;
  double opacity = 0;
  bool opacitySet = false;
};

pathlib::Paint SolidColourPaint(uint32_t colour);
bool HasKey(const ParsedCommand& parsed, const std::string& key);
void BuildStyle(const ParsedCommand& parsed, pathlib::PathStyle& style, uint32_t defaultFill, uint32_t defaultStroke,
                bool filledByDefault, std::vector<std::string>& warnings);
bool IsPlainColourValue(std::string_view value);
void ReadStyleChange(StyleChange& change, const Executor& executor, const std::string& colourKey, bool allowFill);
void ApplyStyleChange(const StyleChange& change, pathlib::PathStyle& style, std::vector<std::string>& warnings);
void WarnOpacityIgnored(std::vector<std::string>& warnings);
void RemapPaints(pathlib::PathStyle& style, const pathlib::Rect& oldBox, const pathlib::Rect& newBox);

// Text alignment.
double TextAnchorX(const pathlib::Document& drawing, uint32_t id);
void AlignTextLines(pathlib::Document& drawing, uint32_t id, double anchorX, const std::string& align,
                    const MeasureText& measureText);
std::string TextAlignOf(const pathlib::Document& drawing, uint32_t id);

}  // namespace drawlang
