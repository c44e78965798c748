// The run loop of the drawing language and the shared pieces of its handlers.
#include "drawlang/Executor.h"

#include <algorithm>
#include <exception>

#include "drawlang/Addressing.h"
#include "drawlang/CommandTable.h"

namespace drawlang {

// Ids are appended without looking for repeats, because Execute sorts the list, drops duplicates
// and removes ids that later lines erased. An id of 0 or one no longer in the drawing is ignored,
// so callers may pass a failed lookup.
void RunReport::MarkTouched(const pathlib::Document& drawing, uint32_t id) {
  if (id == 0 || !drawing.Contains(id)) return;
  drawing.ForEach(id, [&](uint32_t visited, const pathlib::AffineMatrix2D&) { touchedIds.push_back(visited); });
  // The step count ends the walk even if the parent links form a loop.
  size_t steps = 0;
  for (uint32_t walk = drawing.GetNode(id).parent; walk != 0 && walk != drawing.rootId && steps <= drawing.Count();
       ++steps) {
    const pathlib::Node* node = drawing.FindNode(walk);
    if (!node) break;
    touchedIds.push_back(walk);
    walk = node->parent;
  }
}

void CheckObjectName(const ParsedCommand& parsed) {
  if (parsed.positionals.empty()) throw Skip{"missing name"};
  const std::string& name = parsed.positionals[0];
  if (!IsValidObjectName(name)) throw Skip{"bad name '" + name + "'"};
  // Dispatch sends "update canvas" to the canvas handler, so an object of that name could never be
  // reached by an update.
  if (name == "canvas") throw Skip{"'canvas' is reserved"};
}

const std::string& Executor::RequireName() const {
  if (parsed.positionals.empty()) throw Skip{"missing name"};
  return parsed.positionals[0];
}

uint32_t Executor::LookupName(const std::string& name) const {
  const uint32_t id = drawing.FindByName(name);
  if (id == 0) throw Skip{"unknown name '" + name + "'"};
  return id;
}

// Frees a name by erasing the object that holds it, and returns where it stood so that AddNamed
// can put its successor there. An unused name gives a place with found false.
VacatedPlace Executor::VacateName(const std::string& name) {
  const uint32_t id = drawing.FindByName(name);
  if (id == 0) return {};
  // Thrown before anything is detached, so a refused line leaves the object intact.
  if (NeedsKeep(drawing, id, 0)) throw Skip{"'" + name + "' is not a drawing object; choose another name"};
  VacatedPlace place;
  place.parent = drawing.GetNode(id).parent;
  if (const pathlib::Node* parent = drawing.FindNode(place.parent)) {
    const auto& siblings = parent->children;
    // The index has to be read before Detach. With children [5, 8, 9], vacating 8 gives index 1,
    // which in the remaining [5, 9] is the gap between them, so stacking order survives the
    // replacement.
    place.index = uint64_t(std::find(siblings.begin(), siblings.end(), id) - siblings.begin());
  }
  place.found = true;
  if (id != drawing.rootId) {
    drawing.Detach(id);
    drawing.EraseSubtree(id);
  }
  return place;
}

// Finds the object by name, so it must come after the naming. The warning it adds turns the line's
// status from Applied to Warned.
void Executor::FinishCreate(const VacatedPlace& place, const std::string& name) {
  report.MarkTouched(drawing, drawing.FindByName(name));
  if (place.found) warnings.push_back("replaced '" + name + "'");
}

void Executor::CreateNamedPath(const std::string& name, pathlib::Path path, const pathlib::PathStyle& style) {
  const VacatedPlace place = VacateName(name);
  AddNamed(drawing.AddPath(0, std::move(path), style), name, place);
  FinishCreate(place, name);
}

uint32_t Executor::AddNamed(uint32_t id, const std::string& name, const VacatedPlace& place) {
  // If the name is refused, the new object is removed again, so the skipped line leaves no stray
  // path behind.
  if (!drawing.Rename(id, name)) {
    drawing.Remove(id);
    throw Skip{"cannot name the object '" + name + "'"};
  }
  if (place.found) drawing.Reparent(id, place.parent, place.index);
  return id;
}

// Turns newlines in node and edge labels into spaces, so "Big\nbox" becomes "Big box". An update
// line does not say what it changes, so the target's role decides; other objects keep their line
// breaks. The loop starts at 1 to leave the name alone.
void FlattenLabelNewlines(const pathlib::Document& drawing, ParsedCommand& parsed) {
  bool flatten = parsed.command == "node" || parsed.command == "edge";
  if (parsed.command == "update" && !parsed.positionals.empty()) {
    if (const uint32_t id = drawing.FindByName(parsed.positionals[0])) {
      const auto& properties = drawing.GetNode(id).properties;
      const auto role = properties.find("role");
      flatten = role != properties.end() && (role->second == "node" || role->second == "edge");
    }
  }
  if (!flatten) return;
  for (size_t i = 1; i < parsed.positionals.size(); ++i) std::replace(parsed.positionals[i].begin(), parsed.positionals[i].end(), '\n', ' ');
}

void Executor::Dispatch() {
  const std::string& c = parsed.command;
  if (c == "rect") return Rect();
  if (c == "ellipse") return Ellipse();
  if (c == "line") return LineCmd();
  if (c == "arrow") return Arrow();
  if (c == "polyline") return Polyline();
  if (c == "path") return Path();
  if (c == "text") return Text();
  if (c == "canvas") return Canvas(false);
  // Must be tested before the plain update below, which would otherwise take "canvas" for an
  // object's name.
  if (c == "update" && !parsed.positionals.empty() && parsed.positionals[0] == "canvas") return Canvas(true);
  if (c == "update") return Update();
  if (c == "move") return Move();
  if (c == "delete") return Delete();
  if (c == "group") return Group();
  if (c == "node") return Node();
  if (c == "edge") return Edge();
  if (c == "layout") return Layout();
  if (c == "front" || c == "back" || c == "keep") {
    const uint32_t id = LookupName(RequireName());
    // A keep line changes nothing, but an unknown name still gets it skipped by the lookup above.
    if (c == "keep") return;
    if (c == "front")
      drawing.BringToFront(id);
    else
      drawing.SendToBack(id);
    report.MarkTouched(drawing, id);
    return;
  }
  if (c == "gradient") {
    // The result is dropped because Execute has already filled the table. Parsing again lets the
    // Skip of a bad gradient line reach its own report.
    ParseGradientLine(parsed);
    return;
  }
  throw Skip{"not implemented yet"};
}

RunReport Execute(pathlib::Document& drawing, const std::vector<Line>& lines, const AiDrawRunOptions& options) {
  RunReport report;
  DiagramState diagrams;
  GradientTable gradients = options.gradients;

  // Gradients are collected before any line runs, so a shape may refer to one defined further
  // down. The last valid definition of a name wins, also over one from the options. The right side
  // of the assignment is evaluated first, so a bad line leaves no empty entry.
  for (const Line& line : lines) {
    if (!line.parsed || line.parsed->command != "gradient" || line.parsed->positionals.empty()) continue;
    try {
      gradients[line.parsed->positionals[0]] = ParseGradientLine(*line.parsed);
    } catch (const Skip&) {
    }
  }

  std::optional<SelectionScope> selection;
  std::optional<ProtectionState> protection;
  if (!options.selectedIds.empty() || options.protectExisting) {
    // Taken before the first line runs, so objects made by this run do not count as existing.
    std::set<uint32_t> existing;
    drawing.ForEach(drawing.rootId, [&](uint32_t id, const pathlib::AffineMatrix2D&) { existing.insert(id); });
    if (!options.selectedIds.empty()) selection = SelectionScope{options.selectedIds, existing};
    if (options.protectExisting) {
      protection = ProtectionState{existing, {}};
      PlanRenames(drawing, lines, *protection);
    }
  }

  uint64_t n = 0;
  uint64_t textBytes = 0;
  bool textCapped = false;
  for (const Line& line : lines) {
    // Counts every line, including empty and faulty ones, so the cap limits lines read rather than
    // lines applied.
    ++n;
    LineReport entry{uint32_t(line.number), line.text, LineStatus::Applied, {}};
    if (n > options.lineCap) {
      entry.status = LineStatus::Skipped;
      entry.message = "too many lines";
      if (n == options.lineCap + 1)
        report.messages.push_back("too many lines; only the first " + std::to_string(options.lineCap) +
                                  " were applied");
      report.lines.push_back(std::move(entry));
      continue;
    }
    // The extra byte stands for the line break. With a cap of 10 and lines of 4 bytes the sums are
    // 5, 10 and 15, so the third line is skipped and the message names the first 2.
    textBytes += line.text.size() + 1;
    if (textBytes > options.textCap) {
      entry.status = LineStatus::Skipped;
      entry.message = "too much text";
      if (!textCapped) report.messages.push_back("too much text; only the first " + std::to_string(n - 1) +
                                                 " lines were applied");
      textCapped = true;
      report.lines.push_back(std::move(entry));
      continue;
    }
    if (!line.parsed) {
      entry.status = LineStatus::Skipped;
      entry.message = line.error.empty() ? "empty line" : line.error;
      report.lines.push_back(std::move(entry));
      continue;
    }
    CheckResult check = CheckLine(*line.parsed);
    if (!check.error.empty()) {
      entry.status = LineStatus::Skipped;
      entry.message = check.error;
      report.lines.push_back(std::move(entry));
      continue;
    }
    // This is the index the entry gets when it is pushed below. It stays valid because each line
    // pushes exactly one report, in order.
    diagrams.currentLine = report.lines.size();
    Executor executor{drawing, options, report, *line.parsed, std::move(check.warnings), diagrams, gradients};
    try {
      if (selection) CheckSelectionScope(drawing, *selection, executor.parsed);
      if (protection) CheckNameFree(drawing, *protection, executor.parsed, executor.warnings);
      // Comes after CheckNameFree, which may change the line, so the role is looked up under the
      // name the handler will see.
      FlattenLabelNewlines(drawing, executor.parsed);
      if (const auto colour = GetKey(executor.parsed, "color"); colour && ParseGradientRef(*colour)) {
        // Dropping only this key lets the rest of the line still apply, with a warning.
        executor.parsed.keys.erase("color");
        executor.warnings.push_back("gradients on text are not supported; colour left as it was");
      }
      executor.Dispatch();
      executor.ApplyGradientRefs();
      if (!executor.warnings.empty()) {
        entry.status = LineStatus::Warned;
        for (size_t i = 0; i < executor.warnings.size(); ++i) {
          if (i > 0) entry.message += "; ";
          entry.message += executor.warnings[i];
        }
      }
    } catch (const Skip& skip) {
      entry.status = LineStatus::Skipped;
      // The skip reason replaces any warnings gathered so far.
      entry.message = skip.message;
    } catch (const std::exception& error) {
      entry.status = LineStatus::Skipped;
      entry.message = std::string("internal error: ") + error.what();
    }
    report.lines.push_back(std::move(entry));
  }

  // Needs the complete list of reports, since deferred work rewrites them by index, and must
  // precede the tidying of ids, since it may touch more objects.
  FinishDiagrams(drawing, options, report, diagrams);

  auto& ids = report.touchedIds;
  std::sort(ids.begin(), ids.end());
  // unique removes only neighbouring repeats, hence the sort first: [7, 3, 7] becomes [3, 7].
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  std::erase_if(ids, [&](uint32_t id) { return !drawing.Contains(id); });
  return report;
}

}  // namespace drawlang
