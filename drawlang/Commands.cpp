// The commands that create plain drawing objects (rect, ellipse, line,
// polyline, path, arrow, text), the canvas lines, and text alignment.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "drawlang/Executor.h"

namespace drawlang {

namespace {

// Each create command here reads and checks its values first, then frees the name with VacateName,
// adds the object with AddNamed and ends with FinishCreate. A bad value throws Skip, so everything
// that can fail on input comes before the first change to the drawing. Canvas changes the report
// instead of the drawing. The last three functions share two text properties, "align" and "aw":
// AlignTextLines writes them, and TextAlignOf and TextAnchorX read them back to recover the
// alignment and the x it was made around.
constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kDarkGrey = 0xFF333333u;
constexpr uint32_t kTextColour = 0xFF111111u;

// Zero passes, so an object may have no width or height; -1 throws Skip with the key's name in the
// message.
double NonNegative(const ParsedCommand& parsed, const std::string& key) {
  const double value = ParseNumber(parsed, key);
  if (value < 0) throw Skip{key + " cannot be negative"};
  return value;
}

pathlib::ShapeObject MakeShape(pathlib::ShapeKind kind, pathlib::Point p0, pathlib::Point p1, double radius) {
  pathlib::ShapeObject shape;
  shape.shapeKind = kind;
  shape.p0 = p0;
  shape.p1 = p1;
  shape.cornerRadius = radius;
  shape.stemWidth = 0;
  shape.headLength = 0;
  return shape;
}

// Fixed notation with three decimals, so 12.34567 becomes "12.346"; TextAnchorX later parses this
// form.
std::string Format3(double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.3f", value);
  return buffer;
}

}  // namespace

// Turns a corner and a size into the two opposite corners MakeShape takes: x=10 with w=30 spans 10
// to 40. A missing radius gives square corners.
void Executor::Rect() {
  CheckObjectName(parsed);
  const std::string name = parsed.positionals[0];
  const double x = ParseNumber(parsed, "x");
  const double y = ParseNumber(parsed, "y");
  const double w = NonNegative(parsed, "w");
  const double h = NonNegative(parsed, "h");
  const double radius = HasKey(parsed, "radius") ? NonNegative(parsed, "radius") : 0;
  pathlib::PathStyle style;
  BuildStyle(parsed, style, kWhite, kDarkGrey, true, warnings);
  // Runs after the last value is read, so a Skip for a bad value leaves the current holder of the
  // name alone. The returned place is handed on to AddNamed and FinishCreate.
  const VacatedPlace place = VacateName(name);
  AddNamed(drawing.AddShape(0, MakeShape(pathlib::ShapeKind::Rectangle, {x, y}, {x + w, y + h}, radius), style),
           name, place);
  FinishCreate(place, name);
}

// A centre and two radii become the enclosing box: cx=50 with rx=20 spans 30 to 70.
void Executor::Ellipse() {
  CheckObjectName(parsed);
  const std::string name = parsed.positionals[0];
  const double cx = ParseNumber(parsed, "cx");
  const double cy = ParseNumber(parsed, "cy");
  const double rx = NonNegative(parsed, "rx");
  const double ry = NonNegative(parsed, "ry");
  pathlib::PathStyle style;
  BuildStyle(parsed, style, kWhite, kDarkGrey, true, warnings);
  const VacatedPlace place = VacateName(name);
  AddNamed(drawing.AddShape(0, MakeShape(pathlib::ShapeKind::Ellipse, {cx - rx, cy - ry}, {cx + rx, cy + ry}, 0),
                            style),
           name, place);
  FinishCreate(place, name);
}

void Executor::LineCmd() {
  CheckObjectName(parsed);
  const std::string name = parsed.positionals[0];
  const pathlib::Point from = ParsePoint(parsed, "from");
  const pathlib::Point to = ParsePoint(parsed, "to");
  pathlib::PathStyle style;
  BuildStyle(parsed, style, kWhite, kDarkGrey, false, warnings);
  pathlib::Path path;
  path.Append(pathlib::kMoveTo, from);
  path.Append(pathlib::kLineTo, to);
  CreateNamedPath(name, std::move(path), style);
}

// The first point opens the path and the rest are joined to it by lines, so ParsePoints has to
// deliver at least one point. Closing is done on the finished path, after the last line segment.
void Executor::Polyline() {
  CheckObjectName(parsed);
  const std::string name = parsed.positionals[0];
  const std::vector<pathlib::Point> points = ParsePoints(parsed);
  const bool closed = ParseYesNo(parsed, "closed");
  pathlib::PathStyle style;
  BuildStyle(parsed, style, kWhite, kDarkGrey, false, warnings);
  pathlib::Path path;
  path.Append(pathlib::kMoveTo, points[0]);
  for (size_t i = 1; i < points.size(); ++i) path.Append(pathlib::kLineTo, points[i]);
  if (closed) path.CloseLast();
  CreateNamedPath(name, std::move(path), style);
}

void Executor::Path() {
  CheckObjectName(parsed);
  const std::string name = parsed.positionals[0];
  const auto d = GetKey(parsed, "d");
  // An absent d and an empty one are refused alike, before the path parser sees the text.
  if (!d || d->empty()) throw Skip{"missing d"};
  pathlib::Path path = ParsePathData(*d);
  pathlib::PathStyle style;
  BuildStyle(parsed, style, kWhite, kDarkGrey, false, warnings);
  CreateNamedPath(name, std::move(path), style);
}

void Executor::Arrow() {
  CheckObjectName(parsed);
  const std::string name = parsed.positionals[0];
  const pathlib::Point from = ParsePoint(parsed, "from");
  const pathlib::Point to = ParsePoint(parsed, "to");
  pathlib::PathStyle style;
  BuildStyle(parsed, style, kWhite, kDarkGrey, false, warnings);
  // The head takes its colour from the outline and its size from the stroke width, so an arrow
  // without a stroke is drawn stroked and reported rather than skipped.
  if (!style.stroked) {
    warnings.push_back("arrow needs a stroke; drawn with the default");
    style.stroked = true;
  }
  pathlib::Path shaft;
  shaft.Append(pathlib::kMoveTo, from);
  shaft.Append(pathlib::kLineTo, to);
  pathlib::Path head = ArrowGeometry(from, to, style.width);
  // The head is a solid shape in the shaft's colour. Its own stroke is off, so the pen width does
  // not enlarge the outline that ArrowGeometry worked out.
  pathlib::PathStyle headStyle = style;
  headStyle.fill = style.outline;
  headStyle.filled = true;
  headStyle.stroked = false;
  const VacatedPlace place = VacateName(name);
  // The name belongs to the group, not to the two paths. IsArrowGroup recognises this exact
  // structure: role "arrow" and two path children with the shaft first, so the order of the
  // AddPath calls below matters.
  const uint32_t group = AddNamed(drawing.AddGroup(0), name, place);
  drawing.GetNode(group).properties["role"] = "arrow";
  drawing.AddPath(group, std::move(shaft), style);
  drawing.AddPath(group, std::move(head), headStyle);
  FinishCreate(place, name);
}

void Executor::Text() {
  CheckObjectName(parsed);
  const std::string name = parsed.positionals[0];
  if (parsed.positionals.size() < 2) throw Skip{"text needs the words in quotes"};
  const std::string& words = parsed.positionals[1];
  // The byte length is never below the character count, so short text needs no count. 6,000
  // two-byte characters make 12,000 bytes, enter this branch and still pass.
  if (words.size() > kMaxTextCharacters) {
    // Characters, not bytes: every byte but a UTF-8 continuation starts one.
    const size_t characters = static_cast<size_t>(
        std::count_if(words.begin(), words.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
    if (characters > kMaxTextCharacters) throw Skip{"text too long (the limit is 10,000 characters)"};
  }
  const double x = HasKey(parsed, "x") ? ParseNumber(parsed, "x") : 0;
  const double y = HasKey(parsed, "y") ? ParseNumber(parsed, "y") : 0;
  const double size = HasKey(parsed, "size") ? ParseNumber(parsed, "size") : 20;
  if (size < 0) throw Skip{"size cannot be negative"};
  if (size == 0) throw Skip{"size must be greater than 0"};
  const bool bold = ParseYesNo(parsed, "bold");
  const bool italic = ParseYesNo(parsed, "italic");
  const std::string align = ParseChoice(parsed, "align", "left", {"left", "center", "right"});
  uint32_t colour = kTextColour;
  // Without the key the default text colour stays. "none" is refused along with unreadable
  // colours, since the box is drawn by its fill alone.
  if (const auto value = GetKey(parsed, "color")) {
    const auto parsedColour = ParseColour(*value);
    if (!parsedColour || parsedColour->none) throw Skip{"bad colour for color '" + *value + "'"};
    colour = parsedColour->Packed();
  }
  const double opacity = HasKey(parsed, "opacity") ? std::clamp(ParseNumber(parsed, "opacity"), 0.0, 1.0) : 1.0;
  // Opacity multiplies the alpha the colour already has: 255 at 0.5 gives 127.5, which lround
  // takes to 128.
  const long alpha = std::lround(double(colour >> 24) * opacity);

  pathlib::TextBox box = pathlib::InitTextBox();
  textlib::TextStyle textStyle;
  textStyle.font = textlib::DefaultFontId();
  textStyle.size = size;
  textStyle.bold = bold;
  textStyle.italic = italic;
  box.text.InsertAtCaret(DecodeUtf8(words), textStyle);
  box.left = x;
  box.top = y;
  box.boxMode = 1;
  box.layoutFlag = false;
  box.outlineValid = false;
  box.style = pathlib::PathStyle();
  // The mask clears the old alpha byte before the scaled one is put in its place; the clamp keeps
  // it within eight bits.
  box.style.fill = SolidColourPaint((colour & 0x00FFFFFFu) | uint32_t(std::clamp(alpha, 0L, 255L)) << 24);
  box.style.filled = true;
  box.style.stroked = false;

  const VacatedPlace place = VacateName(name);
  const uint32_t id = AddNamed(drawing.AddTextBox(0, std::move(box)), name, place);
  // Alignment works on a node in the drawing, so it follows AddNamed. For "center" and "right", x
  // is then the middle or the right edge of the text instead of its left edge.
  if (align != "left") AlignTextLines(drawing, id, x, align, options.measureText);
  FinishCreate(place, name);
}

// Serves both the canvas line and its update. A canvas line may only repeat the size already in
// the options, while an update may only change bg.
void Executor::Canvas(bool isUpdate) {
  uint32_t background = 0;
  const auto bg = GetKey(parsed, "bg");
  if (bg) {
    const auto colour = ParseColour(*bg);
    if (!colour) throw Skip{"bad colour for bg '" + *bg + "'"};
    // A background of "none" is stored as 0, which has zero alpha.
    background = colour->none ? 0u : colour->Packed();
  }
  int width = 0, height = 0;
  if (isUpdate) {
    // The warnings may already call bg an unknown key; it is the one key an update honours, so
    // that warning is withdrawn.
    std::erase(warnings, std::string("unknown key 'bg' ignored"));
    if (!bg) throw Skip{"update canvas: only bg= can change"};
    width = options.canvasWidth;
    height = options.canvasHeight;
  } else {
    if (parsed.positionals.size() < 2) throw Skip{"canvas needs WIDTH HEIGHT"};
    width = ParseCanvasSize(parsed.positionals[0]);
    height = ParseCanvasSize(parsed.positionals[1]);
    if (width != options.canvasWidth || height != options.canvasHeight)
      throw Skip{"canvas size cannot change (" + std::to_string(options.canvasWidth) + "x" +
                 std::to_string(options.canvasHeight) + ")"};
    // A matching size with no bg leaves the report as it was, so a background from an earlier line
    // stands.
    if (!bg) return;
  }
  report.canvasWidth = width;
  report.canvasHeight = height;
  if (!report.canvasGiven || bg) {
    report.background = background;
    report.backgroundGiven = bg.has_value();
  }
  report.canvasGiven = true;
}

// A missing node, a missing property and an unknown value all read as "left", so callers get one
// of three words.
std::string TextAlignOf(const pathlib::Document& drawing, uint32_t id) {
  const pathlib::Node* node = drawing.FindNode(id);
  if (!node) return "left";
  const auto align = node->properties.find("align");
  if (align != node->properties.end() && (align->second == "center" || align->second == "right")) return align->second;
  return "left";
}

// Recovers the x that AlignTextLines was given: a box at 100 with "center" and a stored width of
// 80 gives 140. The id must name a text box, or std::get throws. If the stored width is absent or
// unreadable, the left edge is returned.
double TextAnchorX(const pathlib::Document& drawing, uint32_t id) {
  const pathlib::Node& node = drawing.GetNode(id);
  const auto& box = std::get<pathlib::TextBox>(node.payload);
  const double x0 = box.left + box.transform.tx;
  const std::string align = TextAlignOf(drawing, id);
  if (align == "left") return x0;
  const auto aw = node.properties.find("aw");
  if (aw == node.properties.end()) return x0;
  const auto width = ParseNumberText(aw->second);
  if (!width) return x0;
  return align == "right" ? x0 + *width : x0 + *width / 2;
}

// Measures each paragraph, indents the narrower ones against the widest, then moves the box so the
// anchor falls on its middle or right edge. With widths 100 and 60, "center" and an anchor of 200,
// the indents are 0 and 20 and the left edge is 150 when the transform has no shift.
void AlignTextLines(pathlib::Document& drawing, uint32_t id, double anchorX, const std::string& align,
                    const MeasureText& measureText) {
  pathlib::Node& node = drawing.GetNode(id);
  // Left alignment is recorded by the absence of both properties, which is how TextAlignOf reads
  // it.
  if (align != "center" && align != "right") {
    node.properties.erase("align");
    node.properties.erase("aw");
    return;
  }
  auto& box = std::get<pathlib::TextBox>(node.payload);
  auto& text = box.text;
  // Kept as a separate vector because the loop further down changes paragraph styles in the text
  // while walking this list.
  const std::vector<textlib::Paragraph> paragraphs = text.Paragraphs();
  std::vector<double> widths;
  for (const textlib::Paragraph& paragraph : paragraphs) {
    textlib::TextStyle style;
    // Empty text has no element to take a style from, so a size of 18 is assumed. Otherwise the
    // index is capped, because an empty last paragraph can start just past the final element.
    if (text.Count() == 0) {
      style.size = 18;
    } else {
      style = text.elements[std::min<uint64_t>(paragraph.start, text.Count() - 1)].style;
    }
    const std::string line = text.PlainTextRange(paragraph.start, paragraph.end);
    // -1 means not measured. It stays when there is no measuring function or when the result is
    // negative or not finite; the estimate is then 0.6 of the size per code point, so five
    // characters at size 20 count as 60.
    double width = -1;
    if (measureText) {
      const double measured = measureText(line, style.size, style.bold).width;
      if (std::isfinite(measured) && measured >= 0) width = measured;
    }
    if (width < 0) {
      size_t codePoints = 0;
      for (char c : line) {
        if ((uint8_t(c) & 0xC0) != 0x80) ++codePoints;
      }
      width = style.size * 0.6 * double(codePoints);
    }
    widths.push_back(width);
  }
  double widest = 0;
  for (double w : widths) widest = std::max(widest, w);
  for (size_t i = 0; i < paragraphs.size(); ++i) {
    textlib::ParagraphStyle style = paragraphs[i].style;
    style.left_indent = align == "right" ? widest - widths[i] : (widest - widths[i]) / 2;
    text.SetParagraphStyle(paragraphs[i].start, style);
  }
  // The anchor includes the box's horizontal shift, so tx is taken off here and added back in
  // TextAnchorX.
  box.left = anchorX - box.transform.tx - (align == "right" ? widest : widest / 2);
  box.layoutFlag = false;
  box.outlineValid = false;
  node.properties["align"] = align;
  // Storing the widest width lets TextAnchorX find the anchor again without measuring the text.
  node.properties["aw"] = Format3(widest);
}

}  // namespace drawlang
