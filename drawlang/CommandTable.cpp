// The command table, the line check and the system prompt built from them.
#include "drawlang/CommandTable.h"

#include <algorithm>

namespace drawlang {

KeySpec MakeKeySpec(std::string name, ValueKind kind, std::vector<std::string> choices) {
  return KeySpec{std::move(name), kind, std::move(choices), {}};
}

KeySpec MakeHintKeySpec(std::string name, std::string hint) {
  return KeySpec{std::move(name), ValueKind::Text, {}, std::move(hint)};
}

const std::vector<KeySpec>& StyleKeys() {
  static const std::vector<KeySpec> keys = {
      MakeKeySpec("fill", ValueKind::Colour),    MakeKeySpec("stroke", ValueKind::Colour),
      MakeKeySpec("width", ValueKind::Number),   MakeKeySpec("opacity", ValueKind::Number),
      MakeKeySpec("dash", ValueKind::Text),      MakeKeySpec("color", ValueKind::Colour),
  };
  return keys;
}

namespace {

void AppendStyleKeys(CommandSpec& spec, std::initializer_list<const char*> names) {
  for (const char* name : names) {
    for (const KeySpec& key : StyleKeys()) {
      if (key.name == name) spec.keys.push_back(key);
    }
  }
}

void AddKeyIfMissing(CommandSpec& spec, const KeySpec& key) {
  for (const KeySpec& have : spec.keys) {
    if (have.name == key.name) return;
  }
  spec.keys.push_back(key);
}

std::vector<KeySpec> Numbers(std::initializer_list<const char*> names) {
  std::vector<KeySpec> keys;
  for (const char* name : names) keys.push_back(MakeKeySpec(name, ValueKind::Number));
  return keys;
}

bool IsStyleKeyName(const std::string& name) {
  for (const KeySpec& key : StyleKeys()) {
    if (key.name == name) return true;
  }
  return false;
}

}  // namespace

std::vector<CommandSpec> BuildCommandTable() {
  std::vector<CommandSpec> table;
  table.push_back({"canvas", "WIDTH HEIGHT", "first line of a new drawing: size and background",
                   {MakeKeySpec("bg", ValueKind::Colour)}});
  CommandSpec rect{"rect", "NAME", "rectangle; x,y is its top-left corner", Numbers({"x", "y", "w", "h", "radius"})};
  AppendStyleKeys(rect, {"fill", "stroke", "width", "opacity", "dash"});
  table.push_back(rect);
  CommandSpec ellipse{"ellipse", "NAME", "ellipse by centre and radii; a circle has rx=ry",
                      Numbers({"cx", "cy", "rx", "ry"})};
  AppendStyleKeys(ellipse, {"fill", "stroke", "width", "opacity", "dash"});
  table.push_back(ellipse);
  const std::vector<KeySpec> fromTo = {MakeKeySpec("from", ValueKind::Point), MakeKeySpec("to", ValueKind::Point)};
  CommandSpec line{"line", "NAME", "a straight line", fromTo};
  AppendStyleKeys(line, {"stroke", "width", "opacity", "dash"});
  table.push_back(line);
  CommandSpec arrow{"arrow", "NAME", "a line with an arrow head at \"to\"", fromTo};
  AppendStyleKeys(arrow, {"stroke", "width", "opacity", "dash"});
  table.push_back(arrow);
  CommandSpec polyline{"polyline", "NAME", "connected points; closed=yes makes a polygon",
                       {MakeKeySpec("points", ValueKind::PointList), MakeKeySpec("closed", ValueKind::YesNo)}};
  AppendStyleKeys(polyline, {"fill", "stroke", "width", "opacity", "dash"});
  table.push_back(polyline);
  CommandSpec path{"path", "NAME", "free-form path, absolute commands M L Q C Z only",
                   {MakeHintKeySpec("d", "\"M x y L x y Q cx cy x y C c1x c1y c2x c2y x y Z\"")}};
  AppendStyleKeys(path, {"fill", "stroke", "width", "opacity", "dash"});
  table.push_back(path);
  CommandSpec text{"text", "NAME \"words\"",
                   "text; x,y is the TOP-left of the text, not the baseline (for align=center, x is the centre)",
                   Numbers({"x", "y", "size"})};
  text.keys.push_back(MakeKeySpec("align", ValueKind::Choice, {"left", "center", "right"}));
  text.keys.push_back(MakeKeySpec("bold", ValueKind::YesNo));
  text.keys.push_back(MakeKeySpec("italic", ValueKind::YesNo));
  AppendStyleKeys(text, {"color", "opacity"});
  table.push_back(text);
  CommandSpec node{"node", "NAME \"label\"", "diagram node, placed automatically",
                   {MakeKeySpec("shape", ValueKind::Choice, {"box", "round", "ellipse", "diamond", "cylinder"})}};
  AppendStyleKeys(node, {"fill", "stroke", "width", "opacity"});
  table.push_back(node);
  CommandSpec edge{"edge", "FROM TO \"optional label\"", "diagram arrow between two nodes", {}};
  AppendStyleKeys(edge, {"stroke", "width", "dash", "opacity"});
  table.push_back(edge);
  table.push_back({"update", "NAME", "change properties of an existing shape (any key of its kind)", {}});
  table.push_back({"move", "NAME", "shift a shape, or place its top-left with x= y=", Numbers({"dx", "dy", "x", "y"})});
  table.push_back({"delete", "NAME ...", "remove shapes; an edge is named FROM>TO", {}});
  table.push_back({"group", "NAME MEMBER ...", "put existing shapes into a new group", {}});
  table.push_back({"front", "NAME", "bring to front", {}});
  table.push_back({"back", "NAME", "send to back", {}});
  table.push_back({"layout", "", "optional: only sets the diagram direction",
                   {MakeKeySpec("direction", ValueKind::Choice, {"down", "right"})}});
  CommandSpec gradient{"gradient", "NAME linear|radial",
                       "a gradient for fill=url(#NAME) or stroke=url(#NAME), as in SVG: positions are fractions of "
                       "the object's box (0..1 or %); linear runs from x1,y1 to x2,y2 (default left to right), "
                       "radial from the centre cx,cy out to r",
                       {}};
  for (const char* key : {"x1", "y1", "x2", "y2", "cx", "cy", "r"}) gradient.keys.push_back(MakeHintKeySpec(key, "0..1"));
  gradient.keys.push_back(MakeHintKeySpec("stops", "COLOR,COLOR or 0:COLOR,0.5:COLOR,1:COLOR"));
  table.push_back(gradient);
  table.push_back({"keep", "NAME", "marks an object the language cannot express; you never write it",
                   {MakeHintKeySpec("kind", "rect|ellipse|path|text|image|shape|group"),
                    MakeHintKeySpec("box", "x,y,w,h")}});

  CommandSpec* update = nullptr;
  for (CommandSpec& spec : table) {
    if (spec.name == "update") update = &spec;
  }
  for (const CommandSpec& spec : table) {
    if (spec.name == "update" || spec.name == "keep" || spec.name == "canvas" || spec.name == "layout" ||
        spec.name == "move" || spec.name == "gradient")
      continue;
    for (const KeySpec& key : spec.keys) AddKeyIfMissing(*update, key);
  }
  return table;
}

const std::vector<CommandSpec>& GetCommandTable() {
  static const std::vector<CommandSpec> table = BuildCommandTable();
  return table;
}

std::string KeyDisplay(const KeySpec& key) {
  if (!key.hint.empty()) return key.hint;
  switch (key.kind) {
    case ValueKind::Number: return "N";
    case ValueKind::Point: return "X,Y";
    case ValueKind::PointList: return "\"X,Y X,Y ...\"";
    case ValueKind::Colour: return "COLOR";
    case ValueKind::Text: return "\"...\"";
    case ValueKind::YesNo: return "yes|no";
    case ValueKind::Choice: {
      std::string out;
      for (const std::string& choice : key.choices) {
        if (!out.empty()) out += '|';
        out += choice;
      }
      return out;
    }
  }
  return "";
}

bool IsValidName(std::string_view name) {
  if (name.empty()) return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
  });
}

bool IsValidNameOrEdge(std::string_view name) {
  const size_t gt = name.find('>');
  if (gt == std::string_view::npos) return IsValidName(name);
  return IsValidName(name.substr(0, gt)) && IsValidName(name.substr(gt + 1));
}

void CheckName(CheckResult& result, const std::string& name, bool allowEdge) {
  if (!result.error.empty()) return;
  if (!(allowEdge ? IsValidNameOrEdge(name) : IsValidName(name))) result.error = "bad name '" + name + "'";
}

CheckResult CheckLine(const ParsedCommand& parsed) {
  CheckResult result;
  const CommandSpec* spec = nullptr;
  for (const CommandSpec& candidate : GetCommandTable()) {
    if (candidate.name == parsed.command) spec = &candidate;
  }
  if (!spec) {
    result.error = "unknown command '" + parsed.command + "'";
    return result;
  }
  const std::string& c = parsed.command;
  const auto& pos = parsed.positionals;
  const auto need = [&](size_t n, const char* what) {
    if (pos.size() < n && result.error.empty()) result.error = "'" + c + "' needs " + what;
  };
  const auto first = [&](bool allowEdge) {
    if (!pos.empty()) CheckName(result, pos[0], allowEdge);
  };
  if (c == "canvas") {
    need(2, "WIDTH and HEIGHT");
  } else if (c == "edge") {
    need(2, "FROM and TO");
    if (pos.size() >= 2) {
      CheckName(result, pos[0], false);
      CheckName(result, pos[1], false);
    }
  } else if (c == "layout") {
  } else if (c == "gradient") {
    need(2, "a NAME and linear or radial");
    first(false);
  } else if (c == "text") {
    need(1, "a NAME");
    need(2, "the quoted text");
    first(false);
  } else if (c == "update" || c == "move" || c == "front" || c == "back") {
    need(1, "a NAME");
    first(true);
  } else if (c == "delete" || c == "group") {
    need(1, "a NAME");
    for (const std::string& name : pos) CheckName(result, name, c == "delete");
  } else {
    need(1, "a NAME");
    first(false);
  }
  if (!result.error.empty()) return result;
  const size_t strayAt = (c == "text" || c == "node" || c == "update") ? 2 : c == "edge" ? 3 : SIZE_MAX;
  if (pos.size() > strayAt) {
    result.warnings.push_back("unexpected '" + pos[strayAt] +
                              "' after the text; write a quote inside text as \\\"");
  }
  for (const auto& [key, value] : parsed.keys) {
    const std::string& name = key;  // a lambda may not capture a structured binding before clang 16
    const bool known =
        std::any_of(spec->keys.begin(), spec->keys.end(), [&](const KeySpec& k) { return k.name == name; });
    if (!known) result.warnings.push_back("unknown key '" + key + "' ignored");
  }
  return result;
}

namespace {

constexpr const char* kPromptIntro =
    "You are a drawing assistant. You draw by writing commands in QUILLFERN DRAW, a simple\n"
    "line-based drawing language. The application executes your commands and shows the picture.\n"
    "\n"
    "HOW TO REPLY\n"
    "Reply with ONE code block that starts with ```draw and ends with ```. Put only commands in it.\n"
    "You may write one short sentence before the block. Never explain the commands.\n"
    "\n"
    "BASIC RULES\n"
    "- One command per line:  VERB NAME key=value key=value ...\n"
    "- NAME is a short name you invent (letters, digits, _ and -), unique in the drawing: box1, sun, t3.\n"
    "- Text goes in double quotes: \"Hello world\". In a text, \\n inside them starts a new line.\n"
    "- Write a quote inside text as \\\".\n"
    "- Colors: #rrggbb (like #1e88e5) or a basic name (black, white, red, green, blue, yellow,\n"
    "  orange, purple, gray, brown, pink). fill=none or stroke=none switches that part off.\n"
    "- Numbers are whole pixels. The origin 0,0 is the TOP-LEFT corner; x grows to the right,\n"
    "  y grows DOWN. Keep everything inside the canvas.\n"
    "- A point is written X,Y (or (X,Y)).\n"
    "- Text: y is the TOP of the letters, not the baseline as in SVG. To put a label above\n"
    "  something at y=Y, use y = Y - size - 6; below it, y = Y + 6.\n"
    "- Do not draw a background rectangle that fills the canvas: the picture under your drawing\n"
    "  is the background. Draw only the subject.\n"
    "- Leave bg out unless a different background colour is asked for; then set it with\n"
    "  canvas W H bg=#rrggbb (same W and H as the canvas).\n"
    "- Lines starting with # or // are comments. Later commands are drawn on top of earlier ones.\n"
    "- Leave out anything you don't care about; it gets a sensible default.\n"
    "\n"
    "COMMANDS\n";

constexpr const char* kPromptClosing =
    "\n"
    "DIAGRAMS - for flowcharts, org charts, process and architecture diagrams.\n"
    "  Declare nodes and edges WITHOUT coordinates; the application lays them out neatly and\n"
    "  automatically, and again whenever you add, remove or rewire a node or edge.\n"
    "  An edge is named FROM>TO, so  delete start>check  removes it.\n"
    "  \"layout direction=down|right\" only changes the direction (default down); you never need it.\n"
    "  Use diagrams whenever the picture is boxes connected by arrows.\n"
    "\n"
    "EDITING AN EXISTING DRAWING\n"
    "  When you are shown the current drawing, it is listed in this same language.\n"
    "  To edit, write ONLY the changes with update, move, delete, group, front, back.\n"
    "  Do not repeat shapes that stay as they are. New shapes need new names.\n"
    "\n"
    "EXAMPLE 1 (a picture)\n"
    "```draw\n"
    "canvas 800 500 bg=#e3f2fd\n"
    "rect ground x=0 y=380 w=800 h=120 fill=#81c784 stroke=none\n"
    "ellipse sun cx=680 cy=100 rx=50 ry=50 fill=#ffd54f stroke=#f9a825 width=3\n"
    "rect house x=250 y=230 w=220 h=150 fill=#ffccbc stroke=#5d4037 width=3\n"
    "polyline roof points=\"230,230 360,130 490,230\" closed=yes fill=#8d6e63 stroke=#5d4037 width=3\n"
    "rect door x=340 y=300 w=50 h=80 fill=#6d4c41 stroke=none\n"
    "text title \"Home\" x=400 y=30 size=32 align=center color=#1a237e bold=yes\n"
    "```\n"
    "\n"
    "EXAMPLE 2 (a diagram)\n"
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
    "```\n"
    "\n"
    "EXAMPLE 3 (editing EXAMPLE 1)\n"
    "```draw\n"
    "update house fill=#fff59d\n"
    "delete title\n"
    "ellipse window cx=300 cy=280 rx=20 ry=20 fill=#e1f5fe stroke=#5d4037 width=2\n"
    "```\n";

}  // namespace

std::string BuildSystemPrompt(const std::vector<CommandSpec>& table) {
  std::string out = kPromptIntro;
  for (const CommandSpec& spec : table) {
    out += "  " + spec.name;
    if (!spec.syntax.empty()) out += " " + spec.syntax;
    if (spec.name != "update") {
      for (const KeySpec& key : spec.keys) {
        if (!IsStyleKeyName(key.name)) out += " " + key.name + "=" + KeyDisplay(key);
      }
    }
    out += "   - " + spec.help + "\n";
  }
  out += "\nSTYLE (works on every shape)\n ";
  for (const KeySpec& key : StyleKeys()) {
    if (key.name != "dash") out += " " + key.name + "=" + KeyDisplay(key);
  }
  out += "\n  opacity is 0.0-1.0. Text uses color=COLOR for its letters.\n";
  out += "  fill and stroke also take url(#NAME) of a gradient defined with the gradient command.\n";
  out += kPromptClosing;
  return out;
}

}  // namespace drawlang
