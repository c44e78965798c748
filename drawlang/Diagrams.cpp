// The diagram commands (node, edge, layout) and the small diagram operations
// that move, delete, update and placement share.
#include "drawlang/Diagrams.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "drawlang/Addressing.h"

namespace drawlang {

namespace {

// Node draws its shape at once, while Edge and Layout mostly record work in DiagramState: edges
// wait in pendingEdges and diagrams to arrange wait in layoutQueue. Diagram facts are kept as
// string properties on groups, with "role" telling diagrams, nodes, edges and arrows apart, so the
// helpers here go by role and structure. Removal takes two steps: NoteRemovedObject records names
// while the object still exists, and RemoveDanglingEdges uses them afterwards.
constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kDarkGrey = 0xFF333333u;
constexpr uint32_t kLabelColour = 0xFF111111u;
// Distance of a control point as a share of the radius, so that one cubic curve closely follows a
// quarter of an ellipse; a radius of 10 puts it about 5.52 along.
constexpr double kCubicArc = 0.5522847498;
// NodeSize measures no more of a label than this, which limits how wide a long label can make its
// node.
constexpr size_t kMeasuredCodePoints = 200;
constexpr size_t kMaxWordsCharacters = 10000;

std::string Format3(double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.3f", value);
  return buffer;
}

size_t CountCodePoints(const std::string& text) {
  size_t n = 0;
  for (char c : text) {
    // A UTF-8 continuation byte has the form 10xxxxxx; any other byte starts a code point.
    if ((uint8_t(c) & 0xC0) != 0x80) ++n;
  }
  return n;
}

// The first `count` code points of UTF-8 text.
std::string FirstCodePoints(const std::string& text, size_t count) {
  size_t seen = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    // Cuts at the first byte of the code point after the last one wanted, so no character is
    // split. For "héllo" and a count of 2 the cut is at byte 3, giving "hé". The counter moves
    // only on starting bytes because && stops early.
    if ((uint8_t(text[i]) & 0xC0) != 0x80 && seen++ == count) return text.substr(0, i);
  }
  return text;
}

bool IsGroupWithRole(const pathlib::Document& drawing, uint32_t id, const char* role) {
  return id != 0 && GroupRole(drawing, id) == role;
}

}  // namespace

// Bytes are compared first, as they are never fewer than code points; only longer text is counted.
void CheckWordsLength(const std::string& words) {
  if (words.size() > kMaxWordsCharacters && CountCodePoints(words) > kMaxWordsCharacters)
    throw Skip{"text too long (the limit is 10,000 characters)"};
}

// A diagram is queued once however many commands touch it, and it keeps the place of its first
// request.
void DiagramState::QueueLayout(uint32_t diagramId) {
  if (std::find(layoutQueue.begin(), layoutQueue.end(), diagramId) == layoutQueue.end())
    layoutQueue.push_back(diagramId);
}

// A missing node, a missing key and an empty value all give an empty string, so callers cannot
// tell them apart.
std::string GetProperty(const pathlib::Document& drawing, uint32_t id, const std::string& key) {
  const pathlib::Node* node = drawing.FindNode(id);
  if (!node) return {};
  const auto it = node->properties.find(key);
  return it == node->properties.end() ? std::string() : it->second;
}

// Only groups have a role here; a "role" property on another kind of object is ignored and reads
// as empty.
std::string GroupRole(const pathlib::Document& drawing, uint32_t id) {
  const pathlib::Node* node = drawing.FindNode(id);
  if (!node || node->Kind() != pathlib::kGroup) return {};
  return GetProperty(drawing, id, "role");
}

// Checks the structure as well as the role, so a group that has lost or gained a child no longer
// counts as an arrow. The shaft must be the first child and have at least two path nodes, enough
// for a start and an end.
bool IsArrowGroup(const pathlib::Document& drawing, uint32_t id) {
  const pathlib::Node* node = drawing.FindNode(id);
  if (!node || node->Kind() != pathlib::kGroup || node->children.size() != 2) return false;
  if (GetProperty(drawing, id, "role") != "arrow") return false;
  const pathlib::Node* shaft = drawing.FindNode(node->children[0]);
  const pathlib::Node* head = drawing.FindNode(node->children[1]);
  if (!shaft || !head || shaft->Kind() != pathlib::kPath || head->Kind() != pathlib::kPath) return false;
  return std::get<pathlib::PathObject>(shaft->payload).path.nodes.size() >= 2;
}

// Looks only at direct children of the root and takes the first in child order; 0 means there is
// none.
uint32_t FindDiagram(const pathlib::Document& drawing) {
  for (uint32_t child : drawing.GetNode(drawing.rootId).children) {
    if (IsGroupWithRole(drawing, child, "diagram")) return child;
  }
  return 0;
}

uint32_t CreateDiagram(pathlib::Document& drawing) {
  const uint32_t id = drawing.AddGroup(0);
  auto& properties = drawing.GetNode(id).properties;
  properties["role"] = "diagram";
  properties["direction"] = "down";
  return id;
}

// A measured size is used only if it is finite, with a width of at least 0 and a height above 0.
// Otherwise 0.6 of the size per code point and 1.2 for the height stand in: ten characters at size
// 18 give 108 by 21.6.
TextExtent MeasureTextSize(const AiDrawRunOptions& options, const std::string& text, double size) {
  if (options.measureText) {
    const TextExtent extent = options.measureText(text, size, false);
    if (std::isfinite(extent.width) && extent.width >= 0 && std::isfinite(extent.height) && extent.height > 0)
      return extent;
  }
  return {0.6 * size * double(CountCodePoints(text)), 1.2 * size};
}

// x and y are the label's top left corner in the parent's own space, so the caller does any
// centring. No "align" property is set, so TextAlignOf reads the label as left.
uint32_t AddLabelText(pathlib::Document& drawing, uint32_t parent, const std::string& label, double size, double x,
                      double y) {
  pathlib::TextBox box = pathlib::InitTextBox();
  textlib::TextStyle style;
  style.font = textlib::DefaultFontId();
  style.size = size;
  box.text.InsertAtCaret(DecodeUtf8(label), style);
  box.left = x;
  box.top = y;
  box.boxMode = 1;
  box.layoutFlag = false;
  box.outlineValid = false;
  box.style = pathlib::PathStyle();
  box.style.fill = SolidColourPaint(kLabelColour);
  box.style.filled = true;
  box.style.stroked = false;
  return drawing.AddTextBox(parent, std::move(box));
}

// Leaves 20 on each side of the label and never goes below 120: a label width of 100 gives 140, an
// empty one 120. A diamond narrows towards its corners, so it gets 1.4 times the width and a
// height of 90, at least 168 by 90. The text size of 18 must match the one in DrawNodeShape.
TextExtent NodeSize(const AiDrawRunOptions& options, const std::string& shape, const std::string& label) {
  const double labelWidth =
      label.empty() ? 0 : MeasureTextSize(options, FirstCodePoints(label, kMeasuredCodePoints), 18).width;
  TextExtent size{std::max(labelWidth + 40, 120.0), 56};
  if (shape == "diamond") size = {1.4 * size.width, 90};
  return size;
}

// Adds the outline first and the label second. Node takes the first child as the outline when it
// looks up an existing node's position, so this order must hold.
void DrawNodeShape(pathlib::Document& drawing, uint32_t node, const std::string& shape, const std::string& label,
                   double w, double h, double x, double y, const pathlib::PathStyle& style,
                   const AiDrawRunOptions& options) {
  if (shape == "box" || shape == "round" || shape == "ellipse") {
    pathlib::ShapeObject outline;
    outline.shapeKind = shape == "ellipse" ? pathlib::ShapeKind::Ellipse : pathlib::ShapeKind::Rectangle;
    outline.p0 = {x, y};
    outline.p1 = {x + w, y + h};
    // A radius of half the height turns the short ends into half circles: 28 at a height of 56.
    outline.cornerRadius = shape == "box" ? 6 : shape == "round" ? h / 2 : 0;
    outline.stemWidth = 0;
    outline.headLength = 0;
    drawing.AddShape(node, std::move(outline), style);
  } else {
    pathlib::Path path;
    const auto on = [&](uint8_t verb, double px, double py) { path.Append(verb, {px, py}); };
    const auto control = [&](double px, double py) { path.Append(pathlib::kCurve, {px, py}, 0, 0, 0, 0, 0); };
    // One cubic segment is three curve entries in a row: two control points, then the end point on
    // the curve.
    const auto cubic = [&](double ax, double ay, double bx, double by, double ex, double ey) {
      control(ax, ay);
      control(bx, by);
      on(pathlib::kCurve, ex, ey);
    };
    if (shape == "diamond") {
      on(pathlib::kMoveTo, x + w / 2, y);
      on(pathlib::kLineTo, x + w, y + h / 2);
      on(pathlib::kLineTo, x + w / 2, y + h);
      on(pathlib::kLineTo, x, y + h / 2);
      path.CloseLast();
    } else {  // cylinder
      // The rim's vertical radius is a fifth of the height, at most 12: a height of 56 gives 11.2.
      // The first subpath is the closed body with a rounded top and bottom.
      const double ry = std::min(12.0, 0.2 * h), rx = w / 2, cx = x + w / 2, k = kCubicArc;
      on(pathlib::kMoveTo, x, y + ry);
      cubic(x, y + ry - k * ry, cx - k * rx, y, cx, y);
      cubic(cx + k * rx, y, x + w, y + ry - k * ry, x + w, y + ry);
      on(pathlib::kLineTo, x + w, y + h - ry);
      cubic(x + w, y + h - ry + k * ry, cx + k * rx, y + h, cx, y + h);
      cubic(cx - k * rx, y + h, x, y + h - ry + k * ry, x, y + h - ry);
      path.CloseLast();
      // A second, open subpath adds the front half of the rim, from the left edge down to 2 * ry
      // below the top and up to the right edge.
      on(pathlib::kMoveTo, x, y + ry);
      cubic(x, y + ry + k * ry, cx - k * rx, y + 2 * ry, cx, y + 2 * ry);
      cubic(cx + k * rx, y + 2 * ry, x + w, y + ry + k * ry, x + w, y + ry);
    }
    drawing.AddPath(node, std::move(path), style);
  }
  if (!label.empty()) {
    const TextExtent extent = MeasureTextSize(options, label, 18);
    AddLabelText(drawing, node, label, 18, x + (w - extent.width) / 2, y + (h - extent.height) / 2);
  }
}

// Replaces the recorded position with a far-off one. Node writes "lx" and "ly" only when "lx" is
// absent, so drawing the node again keeps these values. Anything but a node group is left alone.
void PinNode(pathlib::Document& drawing, uint32_t id) {
  if (GroupRole(drawing, id) != "node") return;
  auto& properties = drawing.GetNode(id).properties;
  properties["lx"] = "-1e9";
  properties["ly"] = "-1e9";
}

// Must be called while the object is still in the drawing, since it reads the parent and walks the
// subtree. Names are gathered from nested nodes too, so removing a whole diagram or an enclosing
// group records each node in it.
void NoteRemovedObject(const pathlib::Document& drawing, DiagramState& state, uint32_t id) {
  const pathlib::Node* node = drawing.FindNode(id);
  if (!node) return;
  const std::string role = GroupRole(drawing, id);
  if ((role == "node" || role == "edge") && node->parent != 0) state.QueueLayout(node->parent);
  drawing.ForEach(id, [&](uint32_t visited, const pathlib::AffineMatrix2D&) {
    if (GroupRole(drawing, visited) == "node") state.removedNodeNames.insert(drawing.GetNode(visited).name);
  });
}

void RemoveDanglingEdges(pathlib::Document& drawing, DiagramState& state) {
  const auto isNode = [&](const std::string& name) {
    const uint32_t id = drawing.FindByName(name);
    return id != 0 && id != drawing.rootId && GroupRole(drawing, id) == "node";
  };
  // Edges are gathered first and erased afterwards, so the tree does not change while ForEach
  // walks it.
  std::vector<uint32_t> collected;
  drawing.ForEach(drawing.rootId, [&](uint32_t id, const pathlib::AffineMatrix2D&) {
    if (GroupRole(drawing, id) != "edge") return;
    const std::string from = GetProperty(drawing, id, "from"), to = GetProperty(drawing, id, "to");
    if (isNode(from) && isNode(to)) return;
    const uint32_t parent = drawing.GetNode(id).parent;
    const bool queued = std::find(state.layoutQueue.begin(), state.layoutQueue.end(), parent) != state.layoutQueue.end();
    // A dangling edge goes only if this run removed a node named as one of its ends, or if its
    // diagram is queued for layout. Other dangling edges stay as they are.
    if (state.removedNodeNames.contains(from) || state.removedNodeNames.contains(to) || queued) collected.push_back(id);
  });
  for (uint32_t id : collected) {
    // An erased subtree may have contained an edge further down the list, so each id is checked
    // again.
    if (!drawing.Contains(id)) continue;
    // The parent is read before Detach, while the edge still hangs under it.
    state.QueueLayout(drawing.GetNode(id).parent);
    drawing.Detach(id);
    drawing.EraseSubtree(id);
  }
}

// With protectExisting set, only a diagram this run created is used, even if the drawing holds
// others; without it, the first one under the root is taken. Returns 0 when there is none and
// create is false.
uint32_t Executor::ChooseDiagram(bool create) {
  if (options.protectExisting) {
    if (diagrams.runDiagram != 0 && drawing.Contains(diagrams.runDiagram)) return diagrams.runDiagram;
    if (!create) return 0;
    diagrams.runDiagram = CreateDiagram(drawing);
    return diagrams.runDiagram;
  }
  if (const uint32_t found = FindDiagram(drawing)) return found;
  return create ? CreateDiagram(drawing) : 0;
}

// A name that already belongs to a node is redrawn inside the same group, which keeps its id,
// transform and place in the diagram. Any other name gets a new group. Values are parsed and the
// size worked out before either path changes the drawing.
void Executor::Node() {
  CheckObjectName(parsed);
  const std::string name = parsed.positionals[0];
  // The name serves as the label only when no second word is given; an explicit empty string gives
  // a node without text.
  const std::string label = parsed.positionals.size() >= 2 ? parsed.positionals[1] : name;
  CheckWordsLength(label);
  const std::string shape = ParseChoice(parsed, "shape", "box", {"box", "round", "ellipse", "diamond", "cylinder"});
  pathlib::PathStyle style;
  BuildStyle(parsed, style, kWhite, kDarkGrey, true, warnings);
  const TextExtent size = NodeSize(options, shape, label);

  uint32_t group = 0;
  uint32_t diagram = 0;
  pathlib::Point position;
  const uint32_t existing = drawing.FindByName(name);
  const std::string role = existing != 0 ? GroupRole(drawing, existing) : std::string();
  // Diagrams and edges are not replaced by a node of the same name; an ordinary object is, through
  // VacateName below.
  if (role == "diagram" || role == "edge") throw Skip{"name '" + name + "' is already taken"};
  if (role == "node") {
    group = existing;
    pathlib::Node& node = drawing.GetNode(group);
    if (!node.children.empty()) {
      // The old outline's top left corner is carried through the group's world transform, so the
      // new shape can start at the same spot in the drawing.
      const pathlib::Rect bounds = drawing.VisibleBounds(node.children[0]);
      const pathlib::AffineMatrix2D world = drawing.WorldTransform(group);
      if (std::isfinite(bounds.x0) && std::isfinite(bounds.y0))
        position = {world.a * bounds.x0 + world.c * bounds.y0 + world.tx,
                    world.b * bounds.x0 + world.d * bounds.y0 + world.ty};
    }
    // Iterates over a copy, because Detach changes the group's own list of children.
    for (uint32_t child : std::vector<uint32_t>(drawing.GetNode(group).children)) {
      drawing.Detach(child);
      drawing.EraseSubtree(child);
    }
    warnings.push_back("replaced '" + name + "'");
    diagram = drawing.GetNode(group).parent;
  } else {
    const VacatedPlace place = VacateName(name);
    diagram = ChooseDiagram(true);
    group = drawing.AddGroup(diagram);
    // The new group is still empty here, so if naming fails it is removed before the command is
    // skipped.
    if (!drawing.Rename(group, name)) {
      drawing.Remove(group);
      throw Skip{"cannot name the object '" + name + "'"};
    }
    FinishCreate(place, name);
    drawing.GetNode(group).properties["role"] = "node";
  }
  drawing.GetNode(group).properties["shape"] = shape;
  // The outline is drawn in the group's own space.
  const pathlib::AffineMatrix2D world = drawing.WorldTransform(group);
  const double det = world.a * world.d - world.b * world.c;
  pathlib::Point local = position;
  // Applies the inverse of the group's transform to bring the position back into its own space:
  // with a scale of 2 and a shift of 10, 50 becomes 20. A determinant near zero has no usable
  // inverse, and the position is then used unchanged.
  if (std::abs(det) > 1e-12) {
    const double px = position.x - world.tx, py = position.y - world.ty;
    local = {(world.d * px - world.c * py) / det, (-world.b * px + world.a * py) / det};
  }
  DrawNodeShape(drawing, group, shape, label, size.width, size.height, local.x, local.y, style, options);
  auto& properties = drawing.GetNode(group).properties;
  // Written once, when the node is new to these properties; a redraw keeps the stored values,
  // including those set by PinNode.
  if (!properties.contains("lx")) {
    properties["lx"] = Format3(position.x);
    properties["ly"] = Format3(position.y);
  }
  report.MarkTouched(drawing, group);
  if (diagram != 0) diagrams.QueueLayout(diagram);
}

// Draws nothing, but queues the edge with its finished style. The two names are checked for form
// only, not looked up, so an edge line may come before the lines that create its nodes.
void Executor::Edge() {
  if (parsed.positionals.size() < 2) throw Skip{"edge needs FROM and TO"};
  for (size_t i = 0; i < 2; ++i) {
    if (!IsValidObjectName(parsed.positionals[i])) throw Skip{"bad name '" + parsed.positionals[i] + "'"};
  }
  PendingEdge edge;
  edge.from = parsed.positionals[0];
  edge.to = parsed.positionals[1];
  // An empty third word counts as no label.
  if (parsed.positionals.size() >= 3 && !parsed.positionals[2].empty()) {
    CheckWordsLength(parsed.positionals[2]);
    edge.label = parsed.positionals[2];
    edge.hasLabel = true;
  }
  BuildStyle(parsed, edge.style, kWhite, kDarkGrey, false, warnings);
  // An edge is a line, so a fill given on the command is dropped and a missing stroke is turned
  // back on with a warning.
  edge.style.filled = false;
  if (!edge.style.stroked) {
    edge.style.stroked = true;
    warnings.push_back("edge needs a stroke; drawn with the default");
  }
  // Kept with the edge because currentLine belongs to the command being run, while the edge is
  // handled later.
  edge.lineIndex = diagrams.currentLine;
  diagrams.pendingEdges.push_back(std::move(edge));
}

// Without a direction this only asks for an existing diagram to be arranged again, and is skipped
// if there is none. With one, it may create an empty diagram, so the direction can be set before
// the first node.
void Executor::Layout() {
  const bool hasDirection = HasKey(parsed, "direction");
  std::string direction;
  if (hasDirection) direction = ParseChoice(parsed, "direction", "down", {"down", "right"});
  uint32_t diagram = ChooseDiagram(false);
  if (diagram == 0) {
    if (!hasDirection) throw Skip{"there is no diagram to lay out"};
    diagram = ChooseDiagram(true);
  }
  // Changed only when given, so a plain layout line keeps the diagram's present direction.
  if (hasDirection) drawing.GetNode(diagram).properties["direction"] = direction;
  diagrams.QueueLayout(diagram);
}

}  // namespace drawlang
