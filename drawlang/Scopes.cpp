// The edit scopes of a run: Edit selection confines a reply to the selected
// objects, Add drawing protects the drawing that existed and renames new
// objects whose names are taken.
#include <algorithm>

#include "drawlang/Addressing.h"
#include "drawlang/Executor.h"

namespace drawlang {

namespace {

bool IsCanvasUpdate(const ParsedCommand& parsed) {
  return parsed.command == "update" && !parsed.positionals.empty() && parsed.positionals[0] == "canvas";
}

// Whether the object or one of its ancestors is selected.
bool InSelection(const pathlib::Document& drawing, const std::vector<uint32_t>& selected, uint32_t id) {
  // Climbs the parent links, starting with the object itself. The step limit, set by the number of
  // objects, ends the walk even if the links form a ring.
  size_t steps = 0;
  for (uint32_t walk = id; walk != 0 && steps <= drawing.Count(); ++steps) {
    if (std::find(selected.begin(), selected.end(), walk) != selected.end()) return true;
    const pathlib::Node* node = drawing.FindNode(walk);
    if (!node) return false;
    walk = node->parent;
  }
  return false;
}

}  // namespace

// Lists the names a command addresses; canvas and gradient commands address none. An edge from a
// to b yields a, b and "a>b". Delete, group and layout give all their positionals, the remaining
// commands just the first.
std::vector<std::string> TargetNames(const ParsedCommand& parsed) {
  const auto& pos = parsed.positionals;
  const std::string& c = parsed.command;
  if (pos.empty() || c == "canvas" || c == "gradient" || IsCanvasUpdate(parsed)) return {};
  if (c == "delete" || c == "group" || c == "layout") return pos;
  if (c == "edge" && pos.size() >= 2) return {pos[0], pos[1], pos[0] + ">" + pos[1]};
  return {pos[0]};
}

void CheckSelectionScope(const pathlib::Document& drawing, const SelectionScope& scope, const ParsedCommand& parsed) {
  // A selected edge may be changed although its two ends are not selected. Without this early
  // return the loop below would refuse it because of those ends.
  if (parsed.command == "edge" && parsed.positionals.size() >= 2) {
    const uint32_t edge = drawing.FindByName(parsed.positionals[0] + ">" + parsed.positionals[1]);
    if (edge != 0 && InSelection(drawing, scope.selectedIds, edge)) return;
  }
  for (const std::string& name : TargetNames(parsed)) {
    const uint32_t id = drawing.FindByName(name);
    // Names that are unknown, or whose objects are not listed as existing, pass, which lets a
    // reply work on what it created itself.
    if (id == 0 || !scope.existing.contains(id)) continue;
    if (!InSelection(drawing, scope.selectedIds, id)) throw Skip{"'" + name + "' is not in the selection"};
  }
}

bool IsCreateCommand(const ParsedCommand& parsed) {
  static const char* const kCreate[] = {"rect", "ellipse", "line", "arrow", "polyline",
                                        "path", "text",    "node", "group"};
  return std::any_of(std::begin(kCreate), std::end(kCreate), [&](const char* c) { return parsed.command == c; });
}

void PlanRenames(const pathlib::Document& drawing, const std::vector<Line>& lines, ProtectionState& state) {
  std::set<std::string> names;
  for (const Line& line : lines) {
    if (line.parsed && IsCreateCommand(*line.parsed) && !line.parsed->positionals.empty())
      names.insert(line.parsed->positionals[0]);
  }
  // Starts with all names the reply creates, so a new name cannot collide with one used further
  // down. If box is protected and the reply creates box and box_2, box becomes box_3.
  std::set<std::string> taken = names;
  for (const std::string& name : names) {
    const uint32_t id = drawing.FindByName(name);
    if (id == 0 || !state.protectedIds.contains(id) || !IsValidObjectName(name)) continue;
    for (uint64_t k = 2;; ++k) {
      const std::string candidate = name + "_" + std::to_string(k);
      if (drawing.FindByName(candidate) == 0 && !taken.contains(candidate)) {
        state.renames[name] = candidate;
        taken.insert(candidate);
        break;
      }
    }
  }
}

void CheckProtectedObject(const pathlib::Document& drawing, const ProtectionState& state, std::string& name) {
  // An edge name is checked by its ends, each of which may be renamed: with box mapped to box_2
  // and c unprotected, "box>c" becomes "box_2>c".
  if (const size_t gt = name.find('>'); gt != std::string::npos) {
    std::string from = name.substr(0, gt), to = name.substr(gt + 1);
    CheckProtectedObject(drawing, state, from);
    CheckProtectedObject(drawing, state, to);
    name = from + ">" + to;
    return;
  }
  // Must come before the protection test: the old name still finds the protected object in the
  // drawing, so the line would be refused instead of sent to the new object.
  if (const auto renamed = state.renames.find(name); renamed != state.renames.end()) {
    name = renamed->second;
    return;
  }
  const uint32_t id = drawing.FindByName(name);
  if (id != 0 && state.protectedIds.contains(id))
    throw Skip{"'" + name + "' belongs to the existing drawing; Add drawing cannot change it"};
}

void CheckNameFree(const pathlib::Document& drawing, const ProtectionState& state, ParsedCommand& parsed,
                   std::vector<std::string>& warnings) {
  auto& pos = parsed.positionals;
  const std::string& c = parsed.command;
  if (pos.empty() || c == "canvas" || c == "gradient" || IsCanvasUpdate(parsed)) return;
  if (c == "delete" || c == "group" || c == "layout") {
    const std::string old = pos[0];
    for (std::string& name : pos) CheckProtectedObject(drawing, state, name);
    if (c == "group" && pos[0] != old) warnings.push_back("named '" + pos[0] + "'; '" + old + "' is taken");
    return;
  }
  if (c == "edge" && pos.size() >= 2) {
    CheckProtectedObject(drawing, state, pos[0]);
    CheckProtectedObject(drawing, state, pos[1]);
    return;
  }
  // The old name is saved because the check may overwrite it. A changed name is reported for
  // creating commands only; an update of a renamed object follows it silently.
  const std::string old = pos[0];
  CheckProtectedObject(drawing, state, pos[0]);
  if (IsCreateCommand(parsed) && pos[0] != old) warnings.push_back("named '" + pos[0] + "'; '" + old + "' is taken");
}

}  // namespace drawlang
