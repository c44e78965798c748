// The end of a run's diagram work: pending edges become edge groups,
// dangling edges go, and every queued diagram is laid out and placed. A
// node whose outline is no longer where the layout last put it ("lx"/"ly")
// was moved by hand and stays where it is. A diagram never changes the size
// of the picture: one larger than the picture reaches past its edge and the
// run says so.
#include <cmath>
#include <cstdio>

#include "drawlang/Diagrams.h"

namespace drawlang {

namespace {

// Turns the edges a run has collected into groups, then moves nodes and redraws edges to match a
// computed layout. FinishDiagrams resolves the pending edges first, since each success queues its
// diagram, and then hands the queue to PlaceDiagram. That measures the nodes, runs the layout,
// writes positions back, has DrawEdgeRoute rebuild the edges and calls FitDiagram last if the
// result is too large. The state carried between runs is in the "lx" and "ly" properties of the
// nodes, which must match the outline after each move made here.
constexpr double kMargin = 40;
// How far an outline may be from its stored mark and still count as unmoved; it has to stay well
// above the rounding done by Format3.
constexpr double kPlacedTolerance = 0.5;
constexpr int kExtraLayoutRuns = 4;
// Only selects the wording of the message in FitDiagram; no size is clamped to it.
constexpr double kSizeLimit = 20000;

// Three decimals put a stored mark at most 0.0005 off the true position, far inside
// kPlacedTolerance.
std::string Format3(double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.3f", value);
  return buffer;
}

// Several diagrams in one run can meet the same condition; the report then carries the sentence
// once.
void AddMessageOnce(RunReport& report, const std::string& text) {
  if (std::find(report.messages.begin(), report.messages.end(), text) == report.messages.end())
    report.messages.push_back(text);
}

// The whole text read as one finite number.
std::optional<double> ReadStoredNumber(const std::string& text) {
  if (text.empty()) return std::nullopt;
  const auto value = ParseNumberText(text);
  if (!value || !std::isfinite(*value)) return std::nullopt;
  return value;
}

// The bounds are those measured before the layout and are not updated when the node moves, so
// later code must measure again, as FitDiagram does.
struct PlacedNode {
  uint32_t id = 0;
  pathlib::Rect bounds;
  LayoutNode layout;
};

// A diagram larger than the picture never changes the picture's size. When
// no node was placed by hand it is scaled down about its top-left corner to
// fit inside the margins and centred across its flow; the layout's marks of
// the nodes follow, so the next run still sees them as laid out. With hand
// placed nodes it is left reaching past the edge.
void FitDiagram(pathlib::Document& drawing, RunReport& report, uint32_t diagramId, const std::vector<PlacedNode>& nodes,
                bool anyPinned, bool right, double width, double height, double needW, double needH) {
  const pathlib::Rect bounds = drawing.VisibleBounds(diagramId);
  const double bw = bounds.x1 - bounds.x0, bh = bounds.y1 - bounds.y0;
  const double availW = width - 2 * kMargin, availH = height - 2 * kMargin;
  // Guards the divisions and the scale below: an empty or non-finite diagram, or a picture of 80
  // units or less on a side, leaves no usable factor.
  const bool measurable = std::isfinite(needW) && std::isfinite(needH) && std::isfinite(bw) && std::isfinite(bh) &&
                          bw > 0 && bh > 0 && availW > 0 && availH > 0;
  if (anyPinned || !measurable) {
    const bool huge = !std::isfinite(needW) || !std::isfinite(needH) || std::ceil(needW) > kSizeLimit ||
                      std::ceil(needH) > kSizeLimit;
    AddMessageOnce(report, huge ? "diagram does not fit; the picture keeps its size"
                                : "diagram is larger than the picture and reaches past its edge");
    return;
  }
  // The tighter axis decides. In an 800 x 600 picture 720 x 520 is available, so a 1440 x 800
  // diagram gets min(0.5, 0.65) = 0.5. Flowing down, it starts at (40, 40); flowing right, its top
  // is 40 + (520 - 400) / 2 = 100.
  const double scale = std::min(availW / bw, availH / bh);
  const double left = right ? kMargin : kMargin + (availW - scale * bw) / 2;
  const double top = right ? kMargin + (availH - scale * bh) / 2 : kMargin;
  // The offsets take the scaling of the corner into account: scale * x0 + (left - scale * x0) is
  // exactly left, and likewise for the top.
  drawing.TransformObject(diagramId, {scale, 0, 0, scale, left - scale * bounds.x0, top - scale * bounds.y0});
  drawing.ForEach(diagramId, [&](uint32_t id, const pathlib::AffineMatrix2D&) {
    pathlib::Node& node = drawing.GetNode(id);
    if (auto* shape = std::get_if<pathlib::ShapeObject>(&node.payload)) shape->NormalizeTransform();
  });
  // Marks are read back from the scaled outlines. Left at their old values, they would make the
  // next run take the nodes for moved by hand.
  for (const PlacedNode& placed : nodes) {
    const pathlib::Node* node = drawing.FindNode(placed.id);
    if (!node || node->children.empty()) continue;
    const pathlib::Rect outline = drawing.VisibleBounds(node->children[0]);
    auto& properties = drawing.GetNode(placed.id).properties;
    properties["lx"] = Format3(outline.x0);
    properties["ly"] = Format3(outline.y0);
  }
  // A tiny factor such as 0.004 rounds to 0, so the message says at least 1%.
  const long percent = std::max(1L, std::lround(scale * 100));
  AddMessageOnce(report, "diagram scaled to " + std::to_string(percent) + "% to fit the picture");
}

}  // namespace

// An edge that fails throws Skip, which is caught inside the loop: its source line is marked as
// skipped and the remaining edges go on. All checks on an edge come before its group is created,
// apart from the renaming.
void FinishDiagrams(pathlib::Document& drawing, const AiDrawRunOptions& options, RunReport& report,
                    DiagramState& state) {
  // A plain executor record gives the edges the shared naming rules.
  ParsedCommand none;
  std::vector<std::string> unused;
  GradientTable gradients;
  Executor executor{drawing, options, report, none, unused, state, gradients};
  for (const PendingEdge& edge : state.pendingEdges) {
    try {
      const uint32_t from = drawing.FindByName(edge.from);
      const uint32_t to = drawing.FindByName(edge.to);
      if (from == 0 || from == drawing.rootId || GroupRole(drawing, from) != "node")
        throw Skip{"unknown node '" + edge.from + "'"};
      if (to == 0 || to == drawing.rootId || GroupRole(drawing, to) != "node")
        throw Skip{"unknown node '" + edge.to + "'"};
      // Both nodes need the same parent, because a layout covers the direct children of one
      // diagram.
      const uint32_t diagram = drawing.GetNode(from).parent;
      if (diagram != drawing.GetNode(to).parent) throw Skip{"nodes are in different diagrams"};
      // The name has the same form as the key by which PlaceDiagram looks up the route, which it
      // builds from the "from" and "to" properties.
      const std::string key = edge.from + ">" + edge.to;
      const uint32_t taken = drawing.FindByName(key);
      // A name held by an existing edge is no obstacle, as that edge is replaced; any other object
      // keeps its name and the new edge is refused.
      if (taken != 0 && taken != drawing.rootId && GroupRole(drawing, taken) != "edge")
        throw Skip{"name '" + key + "' is already taken"};
      VacatedPlace place = executor.VacateName(key);
      // The index counts positions among the children of the old parent and means nothing under a
      // different one.
      if (place.found && place.parent != diagram) place = {};
      const uint32_t group = drawing.AddGroup(diagram);
      if (!drawing.Rename(group, key)) {
        // The group already exists at this point and would otherwise stay behind, empty and
        // without its role.
        drawing.Remove(group);
        throw Skip{"cannot name the object '" + key + "'"};
      }
      drawing.Reparent(group, diagram, place.found ? place.index : 0);
      auto& properties = drawing.GetNode(group).properties;
      properties["role"] = "edge";
      properties["from"] = edge.from;
      properties["to"] = edge.to;
      // This short line only carries the style: EdgeStyle reads it from the edge's first path when
      // DrawEdgeRoute replaces the line with the real route.
      pathlib::Path placeholder;
      placeholder.Append(pathlib::kMoveTo, {0, 0});
      placeholder.Append(pathlib::kLineTo, {1, 0});
      drawing.AddPath(group, std::move(placeholder), edge.style);
      // The position (0, 0) is provisional; DrawEdgeRoute moves the label to its segment.
      if (edge.hasLabel) AddLabelText(drawing, group, edge.label, 16, 0, 0);
      state.QueueLayout(diagram);
      report.MarkTouched(drawing, group);
    } catch (const Skip& skip) {
      if (edge.lineIndex < report.lines.size()) {
        report.lines[edge.lineIndex].status = LineStatus::Skipped;
        report.lines[edge.lineIndex].message = skip.message;
      }
    }
  }
  state.pendingEdges.clear();
  // Runs before the queue is taken, so a diagram queued here is still laid out, and the layout
  // does not see edges that have lost a node.
  RemoveDanglingEdges(drawing, state);
  const std::vector<uint32_t> queue = std::move(state.layoutQueue);
  state.layoutQueue.clear();
  for (uint32_t diagram : queue) PlaceDiagram(drawing, options, report, diagram);
}

void PlaceDiagram(pathlib::Document& drawing, const AiDrawRunOptions& options, RunReport& report, uint32_t diagramId) {
  // A queued id may belong to a diagram that has since been removed.
  if (!drawing.Contains(diagramId)) return;
  std::vector<PlacedNode> nodes;
  std::vector<uint32_t> edges;
  for (uint32_t child : std::vector<uint32_t>(drawing.GetNode(diagramId).children)) {
    const std::string role = GroupRole(drawing, child);
    if (role == "edge") {
      edges.push_back(child);
      continue;
    }
    if (role != "node") continue;
    const pathlib::Node& node = drawing.GetNode(child);
    if (node.children.empty()) continue;
    // The first child is the outline. Its box, not that of the whole group, gives the node's size
    // and position, so a label reaching out does not count.
    const pathlib::Rect bounds = drawing.VisibleBounds(node.children[0]);
    if (!std::isfinite(bounds.x0) || !std::isfinite(bounds.y0)) continue;
    PlacedNode placed{child, bounds, {}};
    placed.layout.name = node.name;
    placed.layout.width = bounds.x1 - bounds.x0;
    placed.layout.height = bounds.y1 - bounds.y0;
    placed.layout.x = bounds.x0;
    placed.layout.y = bounds.y0;
    const auto lx = ReadStoredNumber(GetProperty(drawing, child, "lx"));
    const auto ly = ReadStoredNumber(GetProperty(drawing, child, "ly"));
    // A missing or unreadable mark pins the node as well. With "lx" stored as 120.000, an outline
    // at 120.4 is still free to move, while one at 121 is pinned.
    placed.layout.pinned = !(lx && ly && std::abs(bounds.x0 - *lx) <= kPlacedTolerance &&
                             std::abs(bounds.y0 - *ly) <= kPlacedTolerance);
    nodes.push_back(std::move(placed));
  }
  std::vector<LayoutNode> input;
  bool anyPinned = false;
  for (const PlacedNode& node : nodes) {
    input.push_back(node.layout);
    anyPinned = anyPinned || node.layout.pinned;
  }
  std::vector<std::pair<std::string, std::string>> pairs;
  for (uint32_t edge : edges) pairs.emplace_back(GetProperty(drawing, edge, "from"), GetProperty(drawing, edge, "to"));

  // A canvas size given in the run's report takes precedence over the one in the options.
  const double width = report.canvasGiven ? report.canvasWidth : options.canvasWidth;
  const double height = report.canvasGiven ? report.canvasHeight : options.canvasHeight;
  pathlib::Rect area{kMargin, kMargin, width - kMargin, height - kMargin};
  const bool right = GetProperty(drawing, diagramId, "direction") == "right";
  DiagramLayout layout = DiagramLayout::Run(input, pairs, right, area);

  double offX = 0, offY = 0;
  // With no pinned node the whole result can simply be shifted: bounds starting at x = 10 give
  // offX = 30. The offset must then go into nodes and edge points alike.
  if (!anyPinned) {
    if (layout.bounds.x0 < kMargin) offX = kMargin - layout.bounds.x0;
    if (layout.bounds.y0 < kMargin) offY = kMargin - layout.bounds.y0;
  } else {
    // Pinned nodes cannot be shifted, so the area moves instead and the layout runs again. A free
    // node at x = 25 moves the area by 15, from 40 to 55. The number of runs is limited, as a new
    // layout may again cross the margin.
    for (int run = 0; run < kExtraLayoutRuns; ++run) {
      // If no free node has a box these stay infinite, both shifts become 0 and the loop ends.
      double least = INFINITY, leastY = INFINITY;
      for (const LayoutNode& node : input) {
        if (node.pinned) continue;
        const auto box = layout.boxes.find(node.name);
        if (box == layout.boxes.end()) continue;
        least = std::min(least, box->second.x0);
        leastY = std::min(leastY, box->second.y0);
      }
      const double dx = least < kMargin ? kMargin - least : 0;
      const double dy = leastY < kMargin ? kMargin - leastY : 0;
      if (dx <= 1e-9 && dy <= 1e-9) break;
      area = {area.x0 + dx, area.y0 + dy, area.x1 + dx, area.y1 + dy};
      layout = DiagramLayout::Run(input, pairs, right, area);
    }
    for (const LayoutNode& node : input) {
      // The bound is kMargin less 1e-9, written out, so it has to change along with kMargin. One
      // such node is enough for the message.
      if (node.pinned && (node.x < 39.999999999 || node.y < 39.999999999)) {
        report.messages.push_back("diagram extends past the canvas edge");
        break;
      }
    }
  }
  // The picture size the diagram would need with a margin on the far side: bounds ending at 800
  // with an offset of 30 need 870.
  const double needW = layout.bounds.x1 + offX + kMargin;
  const double needH = layout.bounds.y1 + offY + kMargin;
  const bool tooLarge = needW > width + 1e-6 || needH > height + 1e-6;
  for (const PlacedNode& node : nodes) {
    // Pinned nodes keep their old marks too, so they still count as moved by hand in the next run.
    if (node.layout.pinned) continue;
    const auto box = layout.boxes.find(node.layout.name);
    if (box == layout.boxes.end()) continue;
    const double tx = offX + box->second.x0, ty = offY + box->second.y0;
    const double dx = tx - node.bounds.x0, dy = ty - node.bounds.y0;
    if (std::abs(dx) > 1e-9 || std::abs(dy) > 1e-9) drawing.TransformObject(node.id, {1, 0, 0, 1, dx, dy});
    auto& properties = drawing.GetNode(node.id).properties;
    // The mark is the target position even when the move was too small to carry out; the
    // difference is at most 1e-9.
    properties["lx"] = Format3(tx);
    properties["ly"] = Format3(ty);
  }
  for (uint32_t edge : edges) {
    const std::string key = GetProperty(drawing, edge, "from") + ">" + GetProperty(drawing, edge, "to");
    const auto route = layout.routes.find(key);
    if (route == layout.routes.end()) continue;
    std::vector<pathlib::Point> points = route->second;
    for (pathlib::Point& p : points) p = {p.x + offX, p.y + offY};
    DrawEdgeRoute(drawing, options, edge, std::move(points));
  }
  // Must follow the drawing of the edges, since the scaling measures and transforms the whole
  // group, with routes and labels.
  if (tooLarge) FitDiagram(drawing, report, diagramId, nodes, anyPinned, right, width, height, needW, needH);
  report.MarkTouched(drawing, diagramId);
}

// Returns the style of the first path, the line. The arrowhead has its outline paint as fill and
// no stroke, so it must stay behind the line in the child order.
pathlib::PathStyle EdgeStyle(pathlib::Document& drawing, uint32_t edgeId) {
  for (uint32_t child : drawing.GetNode(edgeId).children) {
    if (drawing.GetNode(child).Kind() == pathlib::kPath) return drawing.StyleOf(child);
  }
  pathlib::PathStyle style;
  style.outline = SolidColourPaint(0xFF333333u);
  style.filled = false;
  style.stroked = true;
  return style;
}

void DrawEdgeRoute(pathlib::Document& drawing, const AiDrawRunOptions& options, uint32_t edgeId,
                   std::vector<pathlib::Point> points) {
  std::vector<pathlib::Point> kept;
  // Drops points that repeat the one before. A last segment of zero length would give the
  // arrowhead no direction.
  for (const pathlib::Point& p : points) {
    if (kept.empty() || std::abs(p.x - kept.back().x) > 1e-9 || std::abs(p.y - kept.back().y) > 1e-9) kept.push_back(p);
  }
  if (kept.size() < 2) return;
  // Has to be read before the old paths are erased below, as they are where the style is kept.
  const pathlib::PathStyle style = EdgeStyle(drawing, edgeId);
  uint32_t label = 0;
  for (uint32_t child : drawing.GetNode(edgeId).children) {
    if (drawing.GetNode(child).Kind() == pathlib::kTextBox) {
      label = child;
      break;
    }
  }
  // Walks over a copy because Detach changes the child list. The first text box survives with its
  // wording and style; the other children are rebuilt.
  for (uint32_t child : std::vector<uint32_t>(drawing.GetNode(edgeId).children)) {
    if (child == label) continue;
    drawing.Detach(child);
    drawing.EraseSubtree(child);
  }
  pathlib::Path line;
  line.Append(pathlib::kMoveTo, kept[0]);
  for (size_t i = 1; i < kept.size(); ++i) line.Append(pathlib::kLineTo, kept[i]);
  pathlib::PathStyle lineStyle = style;
  lineStyle.filled = false;
  lineStyle.stroked = true;
  drawing.AddPath(edgeId, std::move(line), lineStyle);
  // If no arrowhead can be built for the last segment, the edge keeps its line without one.
  try {
    pathlib::Path head = ArrowGeometry(kept[kept.size() - 2], kept.back(), style.width);
    pathlib::PathStyle headStyle = style;
    headStyle.fill = style.outline;
    headStyle.filled = true;
    headStyle.stroked = false;
    drawing.AddPath(edgeId, std::move(head), headStyle);
  } catch (const Skip&) {
  }
  if (label == 0) return;
  auto& box = std::get<pathlib::TextBox>(drawing.GetNode(label).payload);
  const double size = box.text.Count() > 0 ? box.text.elements[0].style.size : 16;
  const TextExtent extent = MeasureTextSize(options, box.text.PlainText(), size);
  size_t segment = 0;
  double longest = -1;
  for (size_t i = 0; i + 1 < kept.size(); ++i) {
    const double length = std::abs(kept[i + 1].x - kept[i].x) + std::abs(kept[i + 1].y - kept[i].y);
    // On equal lengths the earlier segment wins, and the small tolerance keeps rounding noise from
    // moving the label to another one between runs.
    if (length > longest + 1e-9) {
      longest = length;
      segment = i;
    }
  }
  const pathlib::Point a = kept[segment], b = kept[segment + 1];
  const double mx = (a.x + b.x) / 2, my = (a.y + b.y) / 2;
  // The target is the label's top-left corner: centred above a mostly horizontal segment, or to
  // the right of a steeper one, 6 units away. For (100, 200) to (300, 200) and a 40 x 20 label it
  // is (180, 174).
  const pathlib::Point target = std::abs(b.x - a.x) >= std::abs(b.y - a.y)
                                    ? pathlib::Point{mx - extent.width / 2, my - 6 - extent.height}
                                    : pathlib::Point{mx + 6, my - extent.height / 2};
  // The current corner includes the box's own translation, so the move is relative and running
  // again on an unchanged route gives a shift of about 0.
  const double dx = target.x - (box.left + box.transform.tx), dy = target.y - (box.top + box.transform.ty);
  drawing.TransformObject(label, {1, 0, 0, 1, dx, dy});
  // The line and arrowhead were added after the label and would otherwise cover it.
  drawing.BringToFront(label);
}

}  // namespace drawlang
