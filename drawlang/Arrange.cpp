// The commands that rearrange existing objects of any kind, keep objects
// included: move, delete and group (front and back are in the dispatch).
// Every check comes before the first change of the drawing.
#include <algorithm>
#include <cmath>

#include "drawlang/Addressing.h"
#include "drawlang/Diagrams.h"

namespace drawlang {

namespace {

constexpr double kFarCoordinate = 1e12;

// The greatest depth below `id` (0 for an object without children); stops
// looking once `limit` is reached.
int DepthBelow(const pathlib::Document& drawing, uint32_t id, int limit) {
  int deepest = 0;
  std::vector<std::pair<uint32_t, int>> pending{{id, 0}};
  while (!pending.empty()) {
    const auto [current, depth] = pending.back();
    pending.pop_back();
    deepest = std::max(deepest, depth);
    if (deepest >= limit) return deepest;
    if (const pathlib::Node* node = drawing.FindNode(current)) {
      for (uint32_t child : node->children) pending.emplace_back(child, depth + 1);
    }
  }
  return deepest;
}

}  // namespace

void Executor::Move() {
  const std::string name = RequireName();
  const uint32_t id = LookupName(name);
  const bool xSet = HasKey(parsed, "x"), ySet = HasKey(parsed, "y");
  if (!HasKey(parsed, "dx") && !HasKey(parsed, "dy") && !xSet && !ySet) throw Skip{"move needs dx= dy= or x= y="};
  double dx = HasKey(parsed, "dx") ? ParseNumber(parsed, "dx") : 0;
  double dy = HasKey(parsed, "dy") ? ParseNumber(parsed, "dy") : 0;
  const pathlib::Node& node = drawing.GetNode(id);
  const bool isText = node.Kind() == pathlib::kTextBox;
  pathlib::Point reference;
  pathlib::Rect bounds;
  if (isText) {
    const auto& box = std::get<pathlib::TextBox>(node.payload);
    reference = {box.transform.tx + box.left, box.transform.ty + box.top};
  } else {
    bounds = drawing.VisibleBounds(id);
    reference = {bounds.x0, bounds.y0};
  }
  if (xSet || ySet) {
    if (!isText && (!std::isfinite(reference.x) || !std::isfinite(reference.y) ||
                    std::abs(reference.x) > kFarCoordinate || std::abs(reference.y) > kFarCoordinate))
      throw Skip{"nothing to move in '" + name + "'"};
    if (xSet) dx = ParseNumber(parsed, "x") - reference.x;
    if (ySet) dy = ParseNumber(parsed, "y") - reference.y;
  }
  CheckRange(dx, "dx");
  CheckRange(dy, "dy");
  const pathlib::Rect moved = isText ? pathlib::Rect{reference.x + dx, reference.y + dy, reference.x + dx,
                                                     reference.y + dy}
                                     : pathlib::Rect{bounds.x0 + dx, bounds.y0 + dy, bounds.x1 + dx, bounds.y1 + dy};
  for (double coordinate : {moved.x0, moved.y0, moved.x1, moved.y1}) {
    if (std::isfinite(coordinate) && std::abs(coordinate) > kCoordinateLimit) throw Skip{"move goes off the canvas"};
  }
  drawing.TransformObject(id, {1, 0, 0, 1, dx, dy});
  PinNode(drawing, id);
  report.MarkTouched(drawing, id);
}

void Executor::Delete() {
  std::vector<uint32_t> targets;
  std::vector<std::string> unknown;
  for (const std::string& value : parsed.positionals) {
    if (const uint32_t id = drawing.FindByName(value))
      targets.push_back(id);
    else
      unknown.push_back(value);
  }
  if (targets.empty()) throw Skip{"unknown name '" + (unknown.empty() ? std::string() : unknown[0]) + "'"};
  for (uint32_t id : targets) {
    if (!drawing.Contains(id)) continue;
    NoteRemovedObject(drawing, diagrams, id);
    if (id == drawing.rootId) continue;
    drawing.Detach(id);
    drawing.EraseSubtree(id);
  }
  RemoveDanglingEdges(drawing, diagrams);
  for (const std::string& value : unknown) warnings.push_back("unknown name '" + value + "'");
}

void Executor::Group() {
  const std::string name = RequireName();
  if (!IsValidObjectName(name)) throw Skip{"bad name '" + name + "'"};
  if (name == "canvas") throw Skip{"'canvas' is reserved"};
  if (parsed.positionals.size() < 3) throw Skip{"group needs members"};
  std::vector<uint32_t> members;
  for (size_t i = 1; i < parsed.positionals.size(); ++i) {
    const uint32_t id = LookupName(parsed.positionals[i]);
    if (std::find(members.begin(), members.end(), id) == members.end()) members.push_back(id);
  }
  for (uint32_t member : members) {
    const std::string role = GroupRole(drawing, member);
    if (role == "diagram" || role == "node" || role == "edge") throw Skip{"diagram parts cannot be grouped"};
    size_t steps = 0;
    for (uint32_t walk = drawing.GetNode(member).parent; walk != 0 && walk != drawing.rootId && steps <= drawing.Count();
         ++steps) {
      if (GroupRole(drawing, walk) == "diagram") throw Skip{"diagram parts cannot be grouped"};
      const pathlib::Node* node = drawing.FindNode(walk);
      if (!node) break;
      walk = node->parent;
    }
  }
  int below = 0;
  for (uint32_t member : members) below = std::max(below, DepthBelow(drawing, member, kMaxGroupDepth + 2));
  int above = 0;
  for (uint32_t walk = drawing.GetNode(members[0]).parent; walk != 0 && walk != drawing.rootId;) {
    const pathlib::Node* node = drawing.FindNode(walk);
    if (!node || ++above > kMaxGroupDepth + 2) break;
    walk = node->parent;
  }
  if (above + below + 1 > kMaxGroupDepth) throw Skip{"groups nest too deep"};
  if (drawing.FindByName(name) != 0) throw Skip{"name '" + name + "' is already taken"};
  const uint32_t group = members.size() >= 2 ? drawing.Group(members) : 0;
  if (group == 0) throw Skip{"group members must be siblings"};
  if (!drawing.Rename(group, name)) {
    drawing.Ungroup(group);
    throw Skip{"cannot name the group '" + name + "'"};
  }
  report.MarkTouched(drawing, group);
}

}  // namespace drawlang
