// The update command: changes an existing object in place, keeping its id,
// name, place and properties; only the keys given on the line change. Every
// key is read and checked before the drawing changes, so a skipped update
// leaves the drawing as it was.
#include <algorithm>
#include <cmath>

#include "drawlang/Addressing.h"
#include "drawlang/Diagrams.h"

namespace drawlang {

namespace {

// ParseNumber has already rejected a missing key, bad text and anything beyond the coordinate
// limit, so only the sign is left to test. Zero passes: a rectangle of width 0 is accepted.
double NonNegative(const ParsedCommand& parsed, const std::string& key) {
  const double value = ParseNumber(parsed, key);
  if (value < 0) throw Skip{key + " cannot be negative"};
  return value;
}

// Unlike the lengths read by NonNegative, a text size of 0 is refused too. The two cases are
// tested apart so that each gives its own message.
double TextSize(const ParsedCommand& parsed) {
  const double size = ParseNumber(parsed, "size");
  if (size < 0) throw Skip{"size cannot be negative"};
  if (size == 0) throw Skip{"size must be greater than 0"};
  return size;
}

// The corners are stored before the object's translation, so tx and ty are added to get the box in
// the coordinates the keys use. With p0.x = 10 and tx = 5 the box starts at 15. A method that
// writes corners back must subtract the same translation.
pathlib::Rect ShapeBox(const pathlib::ShapeObject& shape) {
  return {shape.p0.x + shape.transform.tx, shape.p0.y + shape.transform.ty, shape.p1.x + shape.transform.tx,
          shape.p1.y + shape.transform.ty};
}

// Orders the corners, since a line may run right to left or upwards. From (90, 10) to (20, 40)
// gives the box 20, 10, 90, 40.
pathlib::Rect PointsBox(pathlib::Point a, pathlib::Point b) {
  return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

pathlib::Path StraightLine(pathlib::Point from, pathlib::Point to) {
  pathlib::Path path;
  path.Append(pathlib::kMoveTo, from);
  path.Append(pathlib::kLineTo, to);
  return path;
}

// The kind is tested before the payload is read, because std::get throws if the variant holds
// another type. A closed path of two nodes is not a line here and falls through to UpdateStyle.
bool IsTwoPointLine(const pathlib::Node& node) {
  if (node.Kind() != pathlib::kPath) return false;
  const auto& nodes = std::get<pathlib::PathObject>(node.payload).path.nodes;
  return nodes.size() == 2 && !nodes.back().closes;
}

// Used when a text has no elements to copy a style from, for instance after its words were
// replaced by an empty string.
textlib::TextStyle FallbackTextStyle() {
  textlib::TextStyle style;
  style.font = textlib::DefaultFontId();
  style.size = 18;
  return style;
}

// Returns a copy, not a reference, so the style outlives the erasing of the elements it came from.
// ReplaceWords depends on this.
textlib::TextStyle FirstStyleOr18(const textlib::RichText& text) {
  return text.Count() > 0 ? text.elements[0].style : FallbackTextStyle();
}

// Swaps the whole content for words in one style. The style must not refer into the text itself,
// because the old elements are erased before it is used. Empty words leave the text with no
// elements.
void ReplaceWords(textlib::RichText& text, const std::string& words, const textlib::TextStyle& style) {
  if (text.Count() > 0) text.Erase(0, text.Count());
  // Caret and selection still hold positions in the old words. They go back to 0 before
  // InsertAtCaret, which inserts at the caret.
  text.caret = text.anchor = text.focus = 0;
  if (!words.empty()) text.InsertAtCaret(DecodeUtf8(words), style);
}

// Has to accompany each change of words or text style, since the layout and outline held in the
// box belong to the old text.
void MarkTextStale(pathlib::TextBox& box) {
  box.layoutFlag = false;
  box.outlineValid = false;
}

// The stroke colour, width and opacity of a change, as ApplyStyleChange
// does them, and nothing of the fill.
void ApplyStrokeChange(StyleChange change, pathlib::PathStyle& style, std::vector<std::string>& warnings) {
  // The change is passed by value, so clearing the fill flags here does not touch the caller's
  // copy. The old paint is also put back afterwards, but the style's filled flag is not, so
  // callers set that themselves.
  change.fillSet = false;
  change.fillNone = false;
  const pathlib::Paint fill = style.fill;
  ApplyStyleChange(change, style, warnings);
  style.fill = fill;
}

}  // namespace

// A key that does not fit the object costs a warning, not the whole line. The style keys are
// accepted for every kind of object, and the caller lists only the extra ones.
void Executor::CheckUpdateKeys(const std::vector<std::string>& allowed) {
  for (const auto& [key, value] : parsed.keys) {
    if (key == "fill" || key == "stroke" || key == "width" || key == "opacity" || key == "dash") continue;
    if (std::find(allowed.begin(), allowed.end(), key) != allowed.end()) continue;
    // A key already reported as unknown gets no second warning. The match is on the exact message,
    // so this wording has to stay equal to that of the code that adds it.
    if (std::find(warnings.begin(), warnings.end(), "unknown key '" + key + "' ignored") != warnings.end()) continue;
    warnings.push_back("cannot update '" + key + "'");
  }
}

// Resolves the name, picks the one updater that fits the object and then marks the object as
// touched. The updaters work on the parsed line held by the executor and throw Skip to give up, in
// which case MarkTouched is not reached.
void Executor::Update() {
  const std::string name = RequireName();
  const uint32_t id = LookupName(name);
  const std::string role = GroupRole(drawing, id);
  const bool diagramPart = role == "node" || role == "edge";
  // Diagram nodes and edges are let through before NeedsKeep is asked, because they have updaters
  // of their own.
  if (!diagramPart && NeedsKeep(drawing, id, 0)) throw Skip{"'" + name + "' can only be moved, deleted, or sent front/back"};
  // The length is checked here, once for all kinds, so that overlong words stop the line before an
  // updater has changed anything.
  if (parsed.positionals.size() >= 2) CheckWordsLength(parsed.positionals[1]);
  const pathlib::Node& node = drawing.GetNode(id);
  if (parsed.positionals.size() >= 2 && node.Kind() != pathlib::kTextBox && !diagramPart)
    warnings.push_back("only text takes new words; '" + parsed.positionals[1] + "' ignored");
  // The role is tested before the kind of object: a node, an edge and an arrow are made of several
  // children, and the generic branch at the end would restyle all of them alike. The later tests
  // go from specific shapes to that fallback.
  if (role == "node") {
    UpdateNode(id);
  } else if (role == "edge") {
    UpdateEdge(id);
  } else if (IsArrowGroup(drawing, id)) {
    UpdateArrow(id);
  } else if (node.Kind() == pathlib::kShape &&
             std::get<pathlib::ShapeObject>(node.payload).shapeKind == pathlib::ShapeKind::Rectangle) {
    UpdateRect(id);
  } else if (node.Kind() == pathlib::kShape &&
             std::get<pathlib::ShapeObject>(node.payload).shapeKind == pathlib::ShapeKind::Ellipse) {
    UpdateEllipse(id);
  } else if (IsTwoPointLine(node)) {
    UpdateLine(id);
  } else if (node.Kind() == pathlib::kTextBox) {
    UpdateText(id);
  } else {
    UpdateStyle(id);
  }
  report.MarkTouched(drawing, id);
}

// Keys left out take their value from the present box, so each can be given alone. Position and
// size are independent: a box from 10 to 110 with x=30 becomes 30 to 130, keeping its width of
// 100.
void Executor::UpdateRect(uint32_t id) {
  CheckUpdateKeys({"x", "y", "w", "h", "radius"});
  auto& shape = std::get<pathlib::ShapeObject>(drawing.GetNode(id).payload);
  const pathlib::Rect box = ShapeBox(shape);
  const double x = HasKey(parsed, "x") ? ParseNumber(parsed, "x") : box.x0;
  const double y = HasKey(parsed, "y") ? ParseNumber(parsed, "y") : box.y0;
  const double w = HasKey(parsed, "w") ? NonNegative(parsed, "w") : box.x1 - box.x0;
  const double h = HasKey(parsed, "h") ? NonNegative(parsed, "h") : box.y1 - box.y0;
  const double radius = HasKey(parsed, "radius") ? NonNegative(parsed, "radius") : shape.cornerRadius;
  StyleChange change;
  ReadStyleChange(change, *this, "fill", true);
  CheckDash();
  // The translation stays on the object, and the new corners are stored relative to it, the
  // reverse of ShapeBox. With x = 30 and tx = 5, p0.x becomes 25.
  const double tx = shape.transform.tx, ty = shape.transform.ty;
  shape.p0 = {x - tx, y - ty};
  shape.p1 = {x + w - tx, y + h - ty};
  shape.cornerRadius = radius;
  // The outline was built from the old corners and radius, so it must be marked invalid whenever
  // they are written.
  shape.outlineValid = false;
  // The existing paints are remapped from the old box to the new one before the change is applied.
  // In the other order, a paint just given on this line would be remapped as well.
  RemapPaints(shape.style, box, {x, y, x + w, y + h});
  ApplyStyleChange(change, shape.style, warnings);
}

// Works from centre and radii, though the shape stores corners. A missing centre is the middle of
// the present box, so a new radius grows or shrinks the ellipse evenly: a box from 0 to 100 with
// rx=30 becomes 20 to 80.
void Executor::UpdateEllipse(uint32_t id) {
  CheckUpdateKeys({"cx", "cy", "rx", "ry"});
  auto& shape = std::get<pathlib::ShapeObject>(drawing.GetNode(id).payload);
  const pathlib::Rect box = ShapeBox(shape);
  const double cx = HasKey(parsed, "cx") ? ParseNumber(parsed, "cx") : (box.x0 + box.x1) * 0.5;
  const double cy = HasKey(parsed, "cy") ? ParseNumber(parsed, "cy") : (box.y0 + box.y1) * 0.5;
  const double rx = HasKey(parsed, "rx") ? NonNegative(parsed, "rx") : (box.x1 - box.x0) * 0.5;
  const double ry = HasKey(parsed, "ry") ? NonNegative(parsed, "ry") : (box.y1 - box.y0) * 0.5;
  StyleChange change;
  ReadStyleChange(change, *this, "fill", true);
  CheckDash();
  const double tx = shape.transform.tx, ty = shape.transform.ty;
  shape.p0 = {cx - rx - tx, cy - ry - ty};
  shape.p1 = {cx + rx - tx, cy + ry - ty};
  shape.outlineValid = false;
  RemapPaints(shape.style, box, {cx - rx, cy - ry, cx + rx, cy + ry});
  ApplyStyleChange(change, shape.style, warnings);
}

// Moves either end alone or both, then rebuilds the path from its two points. The old ends are
// copied out first because RemapPaints needs them and the path they come from is replaced.
void Executor::UpdateLine(uint32_t id) {
  CheckUpdateKeys({"from", "to"});
  auto& object = std::get<pathlib::PathObject>(drawing.GetNode(id).payload);
  const pathlib::Point oldFrom = object.path.nodes.front().Position(), oldTo = object.path.nodes.back().Position();
  const pathlib::Point from = HasKey(parsed, "from") ? ParsePoint(parsed, "from") : oldFrom;
  const pathlib::Point to = HasKey(parsed, "to") ? ParsePoint(parsed, "to") : oldTo;
  StyleChange change;
  ReadStyleChange(change, *this, "fill", true);
  CheckDash();
  RemapPaints(object.style, PointsBox(oldFrom, oldTo), PointsBox(from, to));
  object.path = StraightLine(from, to);
  ApplyStyleChange(change, object.style, warnings);
}

// An arrow is a group whose first child is the shaft and second the head; IsArrowGroup must have
// held before this is called. Both are worked out on local copies and written only at the end,
// since ArrowGeometry can still throw Skip when the two ends coincide.
void Executor::UpdateArrow(uint32_t id) {
  CheckUpdateKeys({"from", "to"});
  const pathlib::Node& group = drawing.GetNode(id);
  const uint32_t shaftId = group.children[0], headId = group.children[1];
  const auto& shaft = std::get<pathlib::PathObject>(drawing.GetNode(shaftId).payload);
  const pathlib::Point oldFrom = shaft.path.nodes.front().Position(), oldTo = shaft.path.nodes.back().Position();
  const pathlib::Point from = HasKey(parsed, "from") ? ParsePoint(parsed, "from") : oldFrom;
  const pathlib::Point to = HasKey(parsed, "to") ? ParsePoint(parsed, "to") : oldTo;
  StyleChange change;
  ReadStyleChange(change, *this, "fill", false);
  // The head takes its colour from the stroke, so an arrow cannot do without one. The request is
  // dropped with a warning and the rest of the line still applies.
  if (change.strokeNone) {
    warnings.push_back("arrow needs a stroke; drawn with the default");
    change.strokeNone = false;
  }
  pathlib::PathStyle style = shaft.style;
  RemapPaints(style, PointsBox(oldFrom, oldTo), PointsBox(from, to));
  // The stroke change comes before ArrowGeometry because the head's length depends on the final
  // width, 3 * width + 8.
  ApplyStrokeChange(change, style, warnings);
  style.filled = false;
  pathlib::Path head = ArrowGeometry(from, to, style.width);
  // The head is a filled shape with no stroke, painted in the shaft's stroke colour. Its style is
  // derived afresh from the shaft on each update, so nothing set on the head alone survives.
  pathlib::PathStyle headStyle = style;
  headStyle.fill = style.outline;
  headStyle.filled = true;
  headStyle.stroked = false;
  CheckDash();
  auto& shaftObject = std::get<pathlib::PathObject>(drawing.GetNode(shaftId).payload);
  shaftObject.path = StraightLine(from, to);
  shaftObject.style = style;
  auto& headObject = std::get<pathlib::PathObject>(drawing.GetNode(headId).payload);
  headObject.path = std::move(head);
  headObject.style = headStyle;
}

// Reads all keys first, then changes words and style, and moves the text last, because the move is
// measured from where the changed text ends up.
void Executor::UpdateText(uint32_t id) {
  CheckUpdateKeys({"x", "y", "size", "color", "bold", "italic"});
  const bool sizeSet = HasKey(parsed, "size");
  const double size = sizeSet ? TextSize(parsed) : 0;
  const bool boldSet = HasKey(parsed, "bold"), italicSet = HasKey(parsed, "italic");
  const bool bold = boldSet && ParseYesNo(parsed, "bold");
  const bool italic = italicSet && ParseYesNo(parsed, "italic");
  StyleChange change;
  // When both color and fill are given, color decides.
  ReadStyleChange(change, *this, HasKey(parsed, "color") ? "color" : "fill", true);
  const bool xSet = HasKey(parsed, "x"), ySet = HasKey(parsed, "y");
  const double x = xSet ? ParseNumber(parsed, "x") : 0;
  const double y = ySet ? ParseNumber(parsed, "y") : 0;
  CheckDash();
  // Alignment and anchor are taken while the old words are still in place. Afterwards the line
  // widths differ, and centred or right-aligned text could not be put back about the same point.
  const std::string align = TextAlignOf(drawing, id);
  const double anchor = TextAnchorX(drawing, id);
  const bool wordsSet = parsed.positionals.size() >= 2;
  auto& box = std::get<pathlib::TextBox>(drawing.GetNode(id).payload);
  if (wordsSet || sizeSet || boldSet || italicSet) {
    MarkTextStale(box);
    // The first element's style is the base for the entire text, so a text of mixed styles becomes
    // uniform once words, size, bold or italic are given. Attributes not named on the line keep
    // the first element's values.
    textlib::TextStyle style = FirstStyleOr18(box.text);
    if (sizeSet) style.size = size;
    if (boldSet) style.bold = bold;
    if (italicSet) style.italic = italic;
    if (wordsSet)
      ReplaceWords(box.text, parsed.positionals[1], style);
    else
      box.text.SetStyles(box.text.Count(), style);
    // Left-aligned text keeps its left edge when its lines change length, so only the other
    // alignments are redone about the old anchor.
    if (align != "left") AlignTextLines(drawing, id, anchor, align, options.measureText);
  }
  auto& textBox = std::get<pathlib::TextBox>(drawing.GetNode(id).payload);
  ApplyStyleChange(change, textBox.style, warnings);
  // x and y are absolute, so they are turned into a shift from the present place. For left-aligned
  // text x is the left edge: an edge at 40 with x=100 shifts by 60. For other alignments it is the
  // anchor, asked for again after the text changed. An axis not given shifts by 0.
  if (xSet || ySet) {
    const double top = textBox.transform.ty + textBox.top;
    const double anchorNow = align == "left" ? textBox.transform.tx + textBox.left : TextAnchorX(drawing, id);
    const double dx = xSet ? x - anchorNow : 0;
    const double dy = ySet ? y - top : 0;
    drawing.TransformObject(id, {1, 0, 0, 1, dx, dy});
  }
}

// Each value has a flag beside it, so that a key left out can be told from one given as empty, no
// or 0. An empty label counts as set and clears the words.
void ReadLabelChange(LabelChange& change, const Executor& executor) {
  const ParsedCommand& parsed = executor.parsed;
  if (parsed.positionals.size() >= 2) {
    change.label = parsed.positionals[1];
    change.labelSet = true;
  }
  if (const auto value = GetKey(parsed, "color")) {
    const auto colour = ParseColour(*value);
    // A label colour must be an actual colour; "none" parses but is refused here with the same
    // message as an unreadable one.
    if (!colour || colour->none) throw Skip{"bad colour for color '" + *value + "'"};
    change.colour = colour->Packed();
    change.colourSet = true;
  }
  if (HasKey(parsed, "size")) {
    change.size = TextSize(parsed);
    change.sizeSet = true;
  }
  if (HasKey(parsed, "bold")) {
    change.bold = ParseYesNo(parsed, "bold");
    change.boldSet = true;
  }
  if (HasKey(parsed, "italic")) {
    change.italic = ParseYesNo(parsed, "italic");
    change.italicSet = true;
  }
}

// The first child is the node's outline and the first text box among the children its label. The
// fill and stroke keys go to the outline, the rest to the label, which is then centred again.
void Executor::UpdateNode(uint32_t id) {
  CheckUpdateKeys({"color", "size", "bold", "italic"});
  StyleChange change;
  ReadStyleChange(change, *this, "fill", true);
  LabelChange label;
  ReadLabelChange(label, *this);
  CheckDash();
  // A copy, because adding a label can change the group's own list of children. The same holds in
  // UpdateEdge.
  const std::vector<uint32_t> children = drawing.GetNode(id).children;
  if (children.empty()) return;
  const uint32_t outline = children[0];
  // An outline that is itself a group is left as it is.
  if (drawing.GetNode(outline).Kind() != pathlib::kGroup) ApplyStyleChange(change, drawing.StyleOf(outline), warnings);
  if (!label.labelSet && !label.colourSet && !label.sizeSet && !label.boldSet && !label.italicSet) return;
  uint32_t labelId = 0;
  for (uint32_t child : children) {
    if (drawing.GetNode(child).Kind() == pathlib::kTextBox) {
      labelId = child;
      break;
    }
  }
  // Measured after the outline has its new style, so the label is centred on the node as it now
  // looks.
  const pathlib::Rect body = drawing.VisibleBounds(outline);
  // Id 0 stands for no label found. Without words there is nothing to style, so the label keys
  // then have no effect. A new label is put at 0, 0, which does not matter because the shift at
  // the end moves it into place.
  if (labelId == 0) {
    if (!label.labelSet || label.label.empty()) return;
    labelId = AddLabelText(drawing, id, label.label, label.sizeSet ? label.size : 18, 0, 0);
    if (label.colourSet) drawing.StyleOf(labelId).fill = SolidColourPaint(label.colour);
  } else {
    auto& box = std::get<pathlib::TextBox>(drawing.GetNode(labelId).payload);
    MarkTextStale(box);
    textlib::TextStyle style = FirstStyleOr18(box.text);
    if (label.sizeSet) style.size = label.size;
    if (label.boldSet) style.bold = label.bold;
    if (label.italicSet) style.italic = label.italic;
    if (label.labelSet)
      ReplaceWords(box.text, label.label, style);
    else
      box.text.SetStyles(box.text.Count(), style);
    if (label.colourSet) box.style.fill = SolidColourPaint(label.colour);
  }
  const auto& box = std::get<pathlib::TextBox>(drawing.GetNode(labelId).payload);
  const double size = box.text.Count() > 0 ? box.text.elements[0].style.size : 18;
  const TextExtent extent = MeasureTextSize(options, box.text.PlainText(), size);
  // The shift is the wanted left edge minus the present one. For a body from 100 to 300 and a text
  // 80 wide, the left edge belongs at (200 - 80) / 2 + 100 = 160; a text at 150 moves by 10. A
  // text wider than the body sticks out equally on both sides.
  const double dx = (body.x1 - body.x0 - extent.width) * 0.5 + body.x0 - (box.transform.tx + box.left);
  const double dy = (body.y1 - body.y0 - extent.height) * 0.5 + body.y0 - (box.transform.ty + box.top);
  drawing.TransformObject(labelId, {1, 0, 0, 1, dx, dy});
}

// The first path child is the edge's line; any other path children are filled with the line's
// stroke colour so that they match it. Words replace, add or, when empty, remove the label.
void Executor::UpdateEdge(uint32_t id) {
  CheckUpdateKeys({});
  StyleChange change;
  ReadStyleChange(change, *this, "fill", false);
  CheckDash();
  if (change.strokeNone) {
    warnings.push_back("edge needs a stroke; drawn with the default");
    change.strokeNone = false;
  }
  const std::vector<uint32_t> children = drawing.GetNode(id).children;
  uint32_t lineId = 0;
  for (uint32_t child : children) {
    if (drawing.GetNode(child).Kind() == pathlib::kPath) {
      lineId = child;
      break;
    }
  }
  if (lineId != 0) {
    pathlib::PathStyle& lineStyle = drawing.StyleOf(lineId);
    ApplyStrokeChange(change, lineStyle, warnings);
    lineStyle.filled = false;
    const pathlib::Paint stroke = lineStyle.outline;
    for (uint32_t child : children) {
      if (child != lineId && drawing.GetNode(child).Kind() == pathlib::kPath) drawing.StyleOf(child).fill = stroke;
    }
  }
  if (parsed.positionals.size() >= 2) {
    const std::string& text = parsed.positionals[1];
    uint32_t labelId = 0;
    for (uint32_t child : children) {
      if (drawing.GetNode(child).Kind() == pathlib::kTextBox) {
        labelId = child;
        break;
      }
    }
    if (!text.empty()) {
      if (labelId != 0) {
        auto& box = std::get<pathlib::TextBox>(drawing.GetNode(labelId).payload);
        // FirstStyleOr18 yields its copy before ReplaceWords erases the elements, so new words
        // keep the old look.
        ReplaceWords(box.text, text, FirstStyleOr18(box.text));
        MarkTextStale(box);
      } else {
        AddLabelText(drawing, id, text, 16, 0, 0);
      }
    } else if (labelId != 0) {
      // The label is taken out of the group before it is erased, so the group keeps no id of an
      // object that is gone.
      drawing.Detach(labelId);
      drawing.EraseSubtree(labelId);
    }
  }
  // The layout is queued for the parent, not done here, and this happens even when only the style
  // changed.
  const uint32_t parent = drawing.GetNode(id).parent;
  if (parent != 0) diagrams.QueueLayout(parent);
}

// The fallback for all other objects. The ids are gathered first and styled afterwards, so the
// drawing is not changed while ForEach walks it. Groups are passed over, and their members are
// styled one by one.
void Executor::UpdateStyle(uint32_t id) {
  CheckUpdateKeys({});
  StyleChange change;
  ReadStyleChange(change, *this, "fill", true);
  CheckDash();
  std::vector<uint32_t> targets;
  drawing.ForEach(id, [&](uint32_t visited, const pathlib::AffineMatrix2D&) {
    if (drawing.GetNode(visited).Kind() != pathlib::kGroup) targets.push_back(visited);
  });
  for (uint32_t target : targets) ApplyStyleChange(change, drawing.StyleOf(target), warnings);
}

}  // namespace drawlang
