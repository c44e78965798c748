// The drawing-language writer and its number, colour and text formats.
#include "drawlang/Writer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "drawlang/Addressing.h"
#include "drawlang/Gradients.h"
#include "drawlang/Values.h"

namespace drawlang {

namespace {

// Turns a drawing into text by walking its node tree. WriteDocument builds one WriteEntry per
// top-level object, or per selected top, through a Writer made for that object, and WriteObject
// then picks a method by node kind. The Write methods append finished lines to lines_ and return
// the object's name, so that a group line can list children already written. The gradient counter
// is passed by reference through the Writers, which keeps gradient names unique across the text.
// After the entries are built, WriteDocument weighs their sizes against the two caps and chooses
// full lines, a keep line or omission.
constexpr uint32_t kOpaqueWhite = 0xFFFFFFFFu;
// WriteStyle leaves out stroke= for a flat outline of this colour, so whatever reads the text has
// to assume the same colour when stroke= is absent. The same holds for kDefaultText and color= on
// text lines.
constexpr uint32_t kDefaultStroke = 0xFF333333u;
constexpr uint32_t kDefaultText = 0xFF111111u;

// A missing key and an empty value give the same result, so callers cannot tell the two apart.
std::string Property(const pathlib::Node& node, const std::string& key) {
  const auto it = node.properties.find(key);
  return it == node.properties.end() ? std::string() : it->second;
}

std::string Coord(double v) { return std::to_string(RoundCoord(v)); }

// Looks at direct children only and passes over ids that no longer resolve. The pointer leads into
// the node's own payload, so it is good only while that node exists.
const pathlib::TextBox* FirstTextChild(const pathlib::Document& document, const pathlib::Node& node) {
  for (uint32_t child : node.children) {
    const pathlib::Node* c = document.FindNode(child);
    if (c && c->Kind() == pathlib::kTextBox) return &std::get<pathlib::TextBox>(c->payload);
  }
  return nullptr;
}

}  // namespace

// The clamp comes before llround because rounding a value outside the range of long long has no
// defined result. Halves go away from zero: 12.5 gives 13 and -12.5 gives -13.
long long RoundCoord(double v) {
  if (!std::isfinite(v)) return 0;
  return std::llround(std::clamp(v, -kCoordinateLimit, kCoordinateLimit));
}

// Gives at most two decimals without trailing zeros: 2.5 prints as "2.50" and becomes "2.5", while
// 99.999 prints as "100.00" and becomes "100". The decimal point stops the zero-stripping loop, so
// zeros of the whole part survive.
std::string FormatNumber(double v) {
  if (!std::isfinite(v)) return "0";
  v = std::clamp(v, -kCoordinateLimit, kCoordinateLimit);
  const double whole = std::round(v);
  // The tolerance lets a value such as 2.9999999999, left by floating-point arithmetic, come out
  // as the integer 3.
  if (std::fabs(v - whole) <= 1e-9) return std::to_string(static_cast<long long>(whole));
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.2f", v);
  std::string text = buffer;
  while (!text.empty() && text.back() == '0') text.pop_back();
  if (!text.empty() && text.back() == '.') text.pop_back();
  // A small negative value such as -0.001 prints as "-0.00" and is stripped to "-0".
  if (text == "-0") text = "0";
  return text;
}

// Works in three passes: clean the bytes, cut the length, then escape. Cutting before escaping
// means the limit counts real characters and cannot split an escape pair such as \n.
std::string QuoteText(std::string_view text) {
  std::string cleaned;
  cleaned.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const uint8_t c = uint8_t(text[i]);
    // E2 80 9C and E2 80 9D are the UTF-8 forms of the curly double quotes, which become plain
    // ones. The bound on i + 2 keeps a sequence broken off at the end of the text from being read
    // past its end.
    if (c == 0xE2 && i + 2 < text.size() && uint8_t(text[i + 1]) == 0x80 &&
        (uint8_t(text[i + 2]) == 0x9C || uint8_t(text[i + 2]) == 0x9D)) {
      cleaned += '"';
      i += 2;
      continue;
    }
    // Byte 10, the line feed, is spared because the last pass writes it as \n. Other control
    // bytes, tab included, become spaces so that the quoted text stays on one line.
    cleaned += (c <= 9 || (c >= 11 && c <= 31) || c == 127) ? ' ' : char(c);
  }
  size_t characters = 0;
  for (size_t i = 0; i < cleaned.size(); ++i) {
    // Bytes of the form 10xxxxxx continue a UTF-8 character and are not counted, so the cut below
    // falls on the first byte of a character.
    if ((uint8_t(cleaned[i]) & 0xC0) == 0x80) continue;
    // The 501st character starts at i, so shrinking to i bytes keeps exactly 500 characters before
    // the dots. A text of exactly 500 is left whole.
    if (++characters == 501) {
      cleaned.resize(i);
      cleaned += "...";
      break;
    }
  }
  std::string out = "\"";
  for (char c : cleaned) {
    if (c == '"')
      out += "\\\"";
    else if (c == '\n')
      out += "\\n";
    else if (c == '\\')
      out += "\\\\";
    else
      out += c;
  }
  return out + "\"";
}

bool HasRole(const pathlib::Document& document, uint32_t id, const std::string& role) {
  const pathlib::Node* node = document.FindNode(id);
  return node && Property(*node, "role") == role;
}

// Calling the namer also stores a gradient line, so call this once per paint written. Without a
// namer, or when it returns an empty name, the bare word "gradient" marks the paint without
// defining it.
std::string FormatPaintRef(const pathlib::Paint& paint, const GradientNamer& namer) {
  const std::string name = namer ? namer(paint) : std::string();
  return name.empty() ? "gradient" : "url(#" + name + ")";
}

// Returns the line without storing it, which lets BuildWriteEntry prepare the short form beside
// the full one. The box is x, y, width, height: bounds from 10 to 30 across give 10 and 20, not 10
// and 30.
std::string Writer::WriteKeep(uint32_t id) {
  const pathlib::Node& node = document_.GetNode(id);
  const pathlib::Rect box = document_.VisibleBounds(id);
  return "keep " + SanitizeName(node.name) + " kind=" + pathlib::NodeNameStem(node.payload) + " box=" +
         Coord(box.x0) + "," + Coord(box.y0) + "," + Coord(box.x1 - box.x0) + "," + Coord(box.y1 - box.y0);
}

// Returns the sanitized name because that is what the keep line shows; a group listing the raw
// name could refer to something else.
std::string Writer::AddKeep(uint32_t id) {
  lines_.push_back(WriteKeep(id));
  return SanitizeName(document_.GetNode(id).name);
}

// NeedsKeep is asked before the kind is looked at, so it overrules the specific writers. Those may
// still fall back to AddKeep when they meet a form they cannot express.
std::string Writer::WriteObject(uint32_t id) {
  if (NeedsKeep(document_, id, kWriterPathNodeCap)) return AddKeep(id);
  switch (document_.GetNode(id).Kind()) {
    case pathlib::kGroup: return WriteGroup(id);
    case pathlib::kPath: return WriteLineShape(id);
    case pathlib::kShape: return WriteShape(id);
    case pathlib::kTextBox: return WriteText(id);
    default: return AddKeep(id);
  }
}

// The returned function holds a pointer to this Writer and must not outlive it. The id is bound in
// because the gradient is worked out against that object's bounds.
GradientNamer Writer::NamerOf(uint32_t id) {
  return [this, id](const pathlib::Paint& paint) { return NameGradient(id, paint); };
}

// The counter moves only after the conversion succeeded, so a paint that cannot be expressed uses
// up no number. The increment comes first: a counter of 0 yields grad1.
std::string Writer::NameGradient(uint32_t id, const pathlib::Paint& paint) {
  const auto gradient = GradientFromPaint(paint, document_.VisibleBounds(id));
  if (!gradient) return {};
  const std::string name = "grad" + std::to_string(++counter_);
  gradientLines_.push_back(WriteGradient(name, *gradient));
  return name;
}

// Attributes equal to their default are left out. With defaultFillWhite, an absent fill= means
// opaque white, so white is omitted and an unfilled shape needs fill=none; without it, an absent
// fill= means unfilled, so white is written out. With fillWritten false the fill is ignored
// altogether, as for arrows and edges.
std::string Writer::WriteStyle(const pathlib::PathStyle& style, bool defaultFillWhite, bool fillWritten,
                               const GradientNamer& namer) {
  std::string out;
  if (fillWritten) {
    if (style.filled) {
      if (style.fill.kind != pathlib::kPaintFlat)
        out += " fill=" + FormatPaintRef(style.fill, namer);
      else if (!(defaultFillWhite && style.fill.colors[0] == kOpaqueWhite))
        out += " fill=" + FormatColour(style.fill.colors[0]);
    } else if (defaultFillWhite) {
      out += " fill=none";
    }
  }
  if (!style.stroked)
    out += " stroke=none";
  else if (style.outline.kind != pathlib::kPaintFlat)
    out += " stroke=" + FormatPaintRef(style.outline, namer);
  else if (style.outline.colors[0] != kDefaultStroke)
    out += " stroke=" + FormatColour(style.outline.colors[0]);
  // The comparison is made on the formatted text, so a width of 2.001, which prints as "2", also
  // counts as the default.
  const std::string width = FormatNumber(style.width);
  if (width != "2") out += " width=" + width;
  return out;
}

std::string Writer::WriteShape(uint32_t id) {
  pathlib::Node& node = document_.GetNode(id);
  const auto& shape = std::get<pathlib::ShapeObject>(node.payload);
  if (shape.shapeKind != pathlib::ShapeKind::Rectangle && shape.shapeKind != pathlib::ShapeKind::Ellipse)
    return AddKeep(id);
  // The box of the corner points shifted by the shape's own translation: the
  // outline of a degenerate box is empty and would lose the position.
  const double left = std::min(shape.p0.x, shape.p1.x) + shape.transform.tx;
  // min and max put the corners in order, so the sizes below cannot be negative. With p0.x = 50,
  // p1.x = 10 and tx = 5, left is 15 and right is 55, which gives w=40.
  const double right = std::max(shape.p0.x, shape.p1.x) + shape.transform.tx;
  const double top = std::min(shape.p0.y, shape.p1.y) + shape.transform.ty;
  const double bottom = std::max(shape.p0.y, shape.p1.y) + shape.transform.ty;
  std::string line;
  if (shape.shapeKind == pathlib::ShapeKind::Rectangle) {
    line = "rect " + node.name + " x=" + Coord(left) + " y=" + Coord(top) + " w=" + Coord(right - left) +
           " h=" + Coord(bottom - top);
    if (shape.cornerRadius != 0) line += " radius=" + Coord(shape.cornerRadius);
  } else {
    // The ellipse is given by centre and radii: a box from 15 to 55 across becomes cx=35 rx=20.
    line = "ellipse " + node.name + " cx=" + Coord((left + right) / 2) + " cy=" + Coord((top + bottom) / 2) +
           " rx=" + Coord((right - left) / 2) + " ry=" + Coord((bottom - top) / 2);
  }
  line += WriteStyle(shape.style, true, true, NamerOf(id));
  lines_.push_back(line);
  return node.name;
}

std::string Writer::WriteLineShape(uint32_t id) {
  const pathlib::Node& node = document_.GetNode(id);
  const auto& object = std::get<pathlib::PathObject>(node.payload);
  std::string d;
  bool onlyLines = false, closed = false;
  int contours = 0;
  // This call also fills onlyLines, closed and contours, which choose between the line, polyline
  // and path forms below.
  if (!FormatPathData(object.path, d, onlyLines, closed, contours)) return AddKeep(id);
  const auto& nodes = object.path.nodes;
  std::string line;
  // The simplest form that fits is taken. A closed contour of two nodes fits neither line nor
  // polyline and is written as path data.
  if (onlyLines && contours == 1 && !closed && nodes.size() == 2) {
    line = "line " + node.name + " from=" + Coord(nodes[0].x) + "," + Coord(nodes[0].y) + " to=" + Coord(nodes[1].x) +
           "," + Coord(nodes[1].y);
  } else if (onlyLines && contours == 1 && nodes.size() >= 3) {
    line = "polyline " + node.name + " points=\"";
    for (size_t i = 0; i < nodes.size(); ++i) {
      if (i > 0) line += ' ';
      line += Coord(nodes[i].x) + "," + Coord(nodes[i].y);
    }
    line += "\"";
    if (closed) line += " closed=yes";
  } else {
    line = "path " + node.name + " d=\"" + d + "\"";
  }
  const std::string name = node.name;
  line += WriteStyle(object.style, false, true, NamerOf(id));
  lines_.push_back(line);
  return name;
}

// For centred or right-aligned text, x= is the anchor and not the left edge. With a left edge of
// 100 and aw = 80, center gives x=140 and right gives x=180.
std::string Writer::WriteText(uint32_t id) {
  const pathlib::Node& node = document_.GetNode(id);
  const auto& box = std::get<pathlib::TextBox>(node.payload);
  double x = box.left + box.transform.tx;
  const double y = box.top + box.transform.ty;
  std::string align;
  const std::string alignProperty = Property(node, "align");
  if (alignProperty == "center" || alignProperty == "right") {
    // Without a readable aw the anchor cannot be computed, so align= is left out and x stays the
    // left edge, which keeps the two consistent.
    if (const auto aw = node.properties.find("aw"); aw != node.properties.end()) {
      if (const auto width = ParseNumberText(aw->second)) {
        x += alignProperty == "center" ? *width / 2 : *width;
        align = alignProperty;
      }
    }
  }
  double size = 20;
  bool bold = false, italic = false;
  // The first element's style stands for the whole box. A box without elements keeps the values
  // above, so no size=, bold= or italic= is written.
  if (!box.text.elements.empty()) {
    const textlib::TextStyle& style = box.text.elements.front().style;
    size = style.size;
    bold = style.bold;
    italic = style.italic;
  }
  const uint32_t colour =
      box.style.fill.kind == pathlib::kPaintFlat ? box.style.fill.colors[0] : box.style.fill.AverageColor();
  std::string line = "text " + node.name + " " + QuoteText(box.text.PlainText()) + " x=" + Coord(x) + " y=" + Coord(y);
  const std::string sizeText = FormatNumber(size);
  if (sizeText != "20") line += " size=" + sizeText;
  if (!align.empty()) line += " align=" + align;
  if (bold) line += " bold=yes";
  if (italic) line += " italic=yes";
  if (colour != kDefaultText) line += " color=" + FormatColour(colour);
  lines_.push_back(line);
  return node.name;
}

std::string Writer::WriteGroup(uint32_t id) {
  const pathlib::Node& node = document_.GetNode(id);
  if (node.children.empty()) return AddKeep(id);
  if (HasRole(document_, id, "diagram")) return WriteDiagram(id);
  // An empty result means the group is not built like an arrow. WriteArrow then returns before
  // adding a line, so falling through to the plain group does not write it twice.
  if (HasRole(document_, id, "arrow")) {
    std::string name = WriteArrow(id);
    if (!name.empty()) return name;
  }
  const std::vector<uint32_t> children = node.children;
  std::vector<std::string> names;
  // Children are written before the group line, because that line refers to them by the names
  // these calls return.
  for (uint32_t child : children) {
    std::string name = WriteObject(child);
    if (!name.empty()) names.push_back(std::move(name));
  }
  if (names.empty()) return AddKeep(id);
  const std::string& groupName = document_.GetNode(id).name;
  std::string line = "group " + groupName;
  for (const std::string& name : names) line += " " + name;
  lines_.push_back(line);
  return groupName;
}

// Expects two children, the first being the shaft path, whose first two nodes give the ends. The
// second child is not examined. The null namer means a gradient outline is written as the bare
// word.
std::string Writer::WriteArrow(uint32_t id) {
  const pathlib::Node& node = document_.GetNode(id);
  if (node.children.size() != 2) return {};
  const pathlib::Node* shaft = document_.FindNode(node.children[0]);
  if (!shaft || shaft->Kind() != pathlib::kPath) return {};
  const auto& object = std::get<pathlib::PathObject>(shaft->payload);
  if (object.path.Size() < 2) return {};
  const auto& nodes = object.path.nodes;
  lines_.push_back("arrow " + node.name + " from=" + Coord(nodes[0].x) + "," + Coord(nodes[0].y) + " to=" +
                   Coord(nodes[1].x) + "," + Coord(nodes[1].y) + WriteStyle(object.style, false, false, nullptr));
  return node.name;
}

// Writes nodes, then edges, then other children, then the layout line. Edges name their nodes, so
// the nodes have to come first.
std::string Writer::WriteDiagram(uint32_t id) {
  const pathlib::Node& diagram = document_.GetNode(id);
  const std::vector<uint32_t> children = diagram.children;
  lines_.push_back("# diagram " + SanitizeName(diagram.name));
  for (uint32_t child : children) {
    if (!HasRole(document_, child, "node")) continue;
    const pathlib::Node& node = document_.GetNode(child);
    if (!IsValidObjectName(node.name)) {
      AddKeep(child);
      continue;
    }
    const pathlib::TextBox* label = FirstTextChild(document_, node);
    std::string line = "node " + node.name + " " + QuoteText(label ? label->text.PlainText() : node.name);
    const std::string shape = Property(node, "shape");
    if (shape == "round" || shape == "ellipse" || shape == "diamond" || shape == "cylinder") line += " shape=" + shape;
    // The first path or shape child supplies the style of the whole node; the break keeps later
    // parts from adding a second set of attributes.
    for (uint32_t part : node.children) {
      const pathlib::Node* p = document_.FindNode(part);
      if (p && (p->Kind() == pathlib::kPath || p->Kind() == pathlib::kShape)) {
        line += WriteStyle(document_.StyleOf(part), true, true, NamerOf(part));
        break;
      }
    }
    lines_.push_back(line);
  }
  // Edges are walked from the back of the child list: children e1, e2 come out as e2, e1.
  for (auto it = children.rbegin(); it != children.rend(); ++it) {
    if (!HasRole(document_, *it, "edge")) continue;
    const pathlib::Node& edge = document_.GetNode(*it);
    const std::string from = Property(edge, "from"), to = Property(edge, "to");
    if (!IsValidObjectName(from) || !IsValidObjectName(to)) continue;
    std::string line = "edge " + from + " " + to;
    if (const pathlib::TextBox* label = FirstTextChild(document_, edge); label && !label->text.PlainText().empty())
      line += " " + QuoteText(label->text.PlainText());
    for (uint32_t part : edge.children) {
      const pathlib::Node* p = document_.FindNode(part);
      if (p && p->Kind() == pathlib::kPath) {
        line += WriteStyle(document_.StyleOf(part), false, false, nullptr);
        break;
      }
    }
    lines_.push_back(line);
  }
  // Nodes and edges were handled above; without this test they would be written a second time.
  for (uint32_t child : children) {
    if (!HasRole(document_, child, "node") && !HasRole(document_, child, "edge")) WriteObject(child);
  }
  if (Property(document_.GetNode(id), "direction") == "right") lines_.push_back("layout direction=right");
  return SanitizeName(document_.GetNode(id).name);
}

// Gradient lines go ahead of the object lines that refer to them. The counter advances even if
// WriteDocument later shows the object as a keep line, so the numbers in the final text can have
// gaps.
WriteEntry BuildWriteEntry(pathlib::Document& document, uint32_t id, bool selected, uint64_t& gradientCounter) {
  WriteEntry entry;
  entry.selected = selected;
  Writer writer(document, gradientCounter);
  writer.WriteObject(id);
  entry.lines = writer.GradientLines();
  entry.lines.insert(entry.lines.end(), writer.Lines().begin(), writer.Lines().end());
  // The extra 1 is the line feed that WriteDocument puts after each line; lines of 2 and 1 bytes
  // count as 5.
  for (const std::string& line : entry.lines) entry.characters += line.size() + 1;
  uint64_t unused = 0;
  entry.keepLine = Writer(document, unused).WriteKeep(id);
  return entry;
}

std::vector<uint32_t> CollectSelectedTops(const pathlib::Document& document, const std::set<uint32_t>& selected) {
  std::vector<uint32_t> tops;
  std::vector<uint32_t> pending{document.rootId};
  while (!pending.empty()) {
    const uint32_t id = pending.back();
    pending.pop_back();
    const pathlib::Node* node = document.FindNode(id);
    if (!node) continue;
    // Descent stops at a selected object, so a selected child of a selected group is not listed
    // again. The root itself does not count even when its id is in the set.
    if (id != document.rootId && selected.contains(id)) {
      tops.push_back(id);
      continue;
    }
    // The stack hands back the last id pushed, so pushing in reverse visits children in their
    // document order.
    for (auto it = node->children.rbegin(); it != node->children.rend(); ++it) pending.push_back(*it);
  }
  return tops;
}

std::string WriteDocument(pathlib::Document& document, const WriteOptions& options) {
  std::string canvas = "canvas " + std::to_string(options.canvasWidth) + " " + std::to_string(options.canvasHeight);
  if (options.hasBackground && options.background != kOpaqueWhite) canvas += " bg=" + FormatColour(options.background);

  const std::set<uint32_t> selected(options.selectedIds.begin(), options.selectedIds.end());
  std::vector<WriteEntry> entries;
  uint64_t counter = 0;
  if (options.selectionOnly) {
    for (uint32_t id : CollectSelectedTops(document, selected)) entries.push_back(BuildWriteEntry(document, id, true, counter));
  } else {
    const std::vector<uint32_t> tops = document.GetNode(document.rootId).children;
    for (uint32_t id : tops) {
      bool isSelected = false;
      if (!selected.empty()) {
        // A selection deep inside a group marks the whole top-level object, since entries are made
        // per top-level object.
        document.ForEach(id, [&](uint32_t inner, const pathlib::AffineMatrix2D&) {
          if (selected.contains(inner)) isSelected = true;
        });
      }
      entries.push_back(BuildWriteEntry(document, id, isSelected, counter));
    }
  }

  std::vector<std::string> out{canvas};
  uint64_t lines = 1, chars = canvas.size() + 1;
  for (const WriteEntry& entry : entries) {
    lines += entry.lines.size();
    chars += entry.characters;
  }
  if (lines <= options.lineCap && chars <= options.charCap) {
    for (const WriteEntry& entry : entries) out.insert(out.end(), entry.lines.begin(), entry.lines.end());
  } else {
    // L and C are the lines and bytes of the canvas line plus the selected objects that will be
    // written in full. K and S are the count and bytes of the keep lines for unselected objects.
    // With selectionOnly set, every entry is selected, so K and S stay 0.
    uint64_t L = 1, C = canvas.size() + 1, K = 0, S = 0;
    for (const WriteEntry& entry : entries) {
      if (!options.selectionOnly && entry.selected) {
        L += entry.lines.size();
        C += entry.characters;
      } else if (!entry.selected) {
        ++K;
        S += entry.keepLine.size() + 1;
      }
    }
    const bool allKeepsFit = K + L <= options.lineCap && S + C <= options.charCap;
    uint64_t omitted = 0;
    bool truncating = false;
    for (const WriteEntry& entry : entries) {
      // In a whole drawing, selected objects are written in full without a cap check here. L and C
      // already include them, so they must not be added again.
      if (!options.selectionOnly && entry.selected) {
        out.insert(out.end(), entry.lines.begin(), entry.lines.end());
        continue;
      }
      // After the first object that does not fit, the later ones are counted and not tried, even
      // if a smaller one would fit.
      if (truncating) {
        ++omitted;
        continue;
      }
      if (entry.selected) {
        // One line and 48 bytes are held back for the closing count. That line takes 25 bytes of
        // fixed text, at most 20 digits and a line feed, 46 in all.
        if (L + entry.lines.size() + 1 <= options.lineCap && C + entry.characters + 48 <= options.charCap) {
          out.insert(out.end(), entry.lines.begin(), entry.lines.end());
          L += entry.lines.size();
          C += entry.characters;
          continue;
        }
      } else if (allKeepsFit) {
        out.push_back(entry.keepLine);
        continue;
      }
      // Also reached by a selected object too large to write in full. The 2 covers the keep line
      // and the closing count; the 49 is the keep line's line feed plus the 48 held back.
      if (L + 2 <= options.lineCap && C + entry.keepLine.size() + 49 <= options.charCap) {
        out.push_back(entry.keepLine);
        L += 1;
        C += entry.keepLine.size() + 1;
      } else {
        truncating = true;
        ++omitted;
      }
    }
    if (omitted > 0) out.push_back("# " + std::to_string(omitted) + " more objects not shown");
  }
  std::string text;
  for (const std::string& line : out) text += line + "\n";
  return text;
}

}  // namespace drawlang
