// The writer: lines for each kind of object, keep lines, gradients,
// diagrams, the caps, and the round trip through the executor.
#include <gtest/gtest.h>

#include "drawlang/Executor.h"
#include "drawlang/Writer.h"

namespace drawlang {
namespace {

// Splits at newlines and drops them. The text must be empty or end in a newline, because the next
// line is taken to start one past the newline found.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find('\n', start);
    out.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

// Writes the drawing and splits the result, so that tests can compare it line by line. Checking
// the final newline here covers each test that goes through this helper and keeps the promise that
// Lines depends on.
std::vector<std::string> Write(pathlib::Document& drawing, const WriteOptions& options = {}) {
  const std::string text = WriteDocument(drawing, options);
  EXPECT_TRUE(text.ends_with("\n"));
  return Lines(text);
}

// Builds a drawing from command text through the parser and the executor. A skipped line fails the
// test with its message, so a typing error in the setup cannot pass as an object the writer left
// out.
void RunText(pathlib::Document& drawing, const std::string& text, const AiDrawRunOptions& options = {}) {
  for (const LineReport& line : Execute(drawing, ParseLines(text), options).lines)
    EXPECT_NE(line.status, LineStatus::Skipped) << line.text << ": " << line.message;
}

// Adds a path of straight segments at the top level. points must not be empty. The unfilled style
// and the 333333 outline are ones the writer leaves out for such paths, so the expected lines hold
// geometry alone.
uint32_t AddPath(pathlib::Document& drawing, const std::string& name, std::vector<pathlib::Point> points,
                 bool closed, int contours = 1) {
  pathlib::Path path;
  for (int c = 0; c < contours; ++c) {
    // Each further contour is the same outline moved 100 to the right, so the second one of "two"
    // starts at 100,0.
    path.Append(pathlib::kMoveTo, points[0] + pathlib::Point{double(c) * 100, 0});
    for (size_t i = 1; i < points.size(); ++i) path.Append(pathlib::kLineTo, points[i] + pathlib::Point{double(c) * 100, 0});
    if (closed) path.CloseLast();
  }
  pathlib::PathStyle style;
  style.fill = SolidColourPaint(0xFFFFFFFF);
  style.outline = SolidColourPaint(0xFF333333);
  style.filled = false;
  const uint32_t id = drawing.AddPath(0, std::move(path), style);
  drawing.Rename(id, name);
  return id;
}

TEST(DrawLangWriter, CanvasLine) {
  pathlib::Document drawing;
  EXPECT_EQ(WriteDocument(drawing, {}), "canvas 1000 700\n");
  WriteOptions options;
  options.hasBackground = true;
  // An opaque white background is the default and adds nothing to the canvas line, even when
  // hasBackground is set.
  options.background = 0xFFFFFFFF;
  EXPECT_EQ(WriteDocument(drawing, options), "canvas 1000 700\n");
  // Red is in the lowest byte, so this value is written as #ff0000. Its full alpha is left out.
  options.background = 0xFF0000FF;
  EXPECT_EQ(WriteDocument(drawing, options), "canvas 1000 700 bg=#ff0000\n");
}

TEST(DrawLangWriter, Shapes) {
  pathlib::Document drawing;
  // The shapes differ in what must be written. box1 has defaults throughout and gets geometry
  // alone, the radius 8.4 is rounded to 8, and the width keeps its fraction. Alpha 80 calls for
  // eight colour digits. A zero radius or size does not drop the shape.
  RunText(drawing,
          "rect box1 x=40 y=40 w=200 h=80\nrect box2 x=40 y=40 w=200 h=80 radius=8.4 fill=#bbdefb\n"
          "rect box3 x=40 y=40 w=200 h=80 fill=none stroke=#ff000080 width=1.5\n"
          "ellipse e cx=10 cy=20 rx=5 ry=0\nrect flat x=7 y=8 w=0 h=0\n");
  EXPECT_EQ(Write(drawing), (std::vector<std::string>{
                                "canvas 1000 700", "rect box1 x=40 y=40 w=200 h=80",
                                "rect box2 x=40 y=40 w=200 h=80 radius=8 fill=#bbdefb",
                                "rect box3 x=40 y=40 w=200 h=80 fill=none stroke=#ff000080 width=1.5",
                                "ellipse e cx=10 cy=20 rx=5 ry=0", "rect flat x=7 y=8 w=0 h=0"}));
}

TEST(DrawLangWriter, LinesPolylinesAndPaths) {
  pathlib::Document drawing;
  // The simplest command that can express the path is chosen. Two open points make a line, but
  // closing them needs a path, since the line command has no way to say closed. Three points make
  // a polyline, and two contours need a path again.
  AddPath(drawing, "open2", {{0, 0}, {10, 10}}, false);
  AddPath(drawing, "closed2", {{0, 0}, {10, 10}}, true);
  AddPath(drawing, "tri", {{0, 0}, {10, 0}, {5, 9}}, true);
  AddPath(drawing, "two", {{0, 0}, {10, 0}, {5, 9}}, false, 2);
  std::vector<pathlib::Point> many;
  // 201 points are too many to spell out, so the path is reduced to a keep line with its box. The
  // points run from 0 to 200 on one row, hence width 200 and height 0.
  for (int i = 0; i < 201; ++i) many.push_back({double(i), 0});
  AddPath(drawing, "long", many, false);
  EXPECT_EQ(Write(drawing), (std::vector<std::string>{
                                "canvas 1000 700", "line open2 from=0,0 to=10,10",
                                "path closed2 d=\"M 0 0 L 10 10 Z\"", "polyline tri points=\"0,0 10,0 5,9\" closed=yes",
                                "path two d=\"M 0 0 L 10 0 L 5 9 M 100 0 L 110 0 L 105 9\"",
                                "keep long kind=path box=0,0,200,0"}));
}

TEST(DrawLangWriter, Text) {
  pathlib::Document drawing;
  RunText(drawing, "text t \"Home\" x=400 y=30 size=32 align=center bold=yes\ntext u \"a\\nb \\\"q\\\"\" x=5 y=6\n");
  const uint32_t t = drawing.FindByName("t");
  // With the left edge at 340 and this property at 120 the line still says x=400, which is 340 +
  // 120 / 2, the middle of the text. Without the property, further down, x is the left edge itself
  // and align is left out.
  drawing.GetNode(t).properties["aw"] = "120";
  std::get<pathlib::TextBox>(drawing.GetNode(t).payload).left = 340;
  auto lines = Write(drawing);
  EXPECT_EQ(lines[1], "text t \"Home\" x=400 y=30 size=32 align=center bold=yes");
  EXPECT_EQ(lines[2], "text u \"a\\nb \\\"q\\\"\" x=5 y=6");
  drawing.GetNode(t).properties.erase("aw");
  EXPECT_EQ(Write(drawing)[1], "text t \"Home\" x=340 y=30 size=32 bold=yes");

  // The cut comes after 500 characters of content. The dots and the quotes are added on top of
  // that.
  EXPECT_EQ(QuoteText(std::string(600, 'x')), "\"" + std::string(500, 'x') + "...\"");
  // Curly quotes become straight ones and are then escaped, the tab turns into a space, and the
  // backslash is doubled.
  EXPECT_EQ(QuoteText("\xE2\x80\x9Chi\xE2\x80\x9D\tback\\slash"), "\"\\\"hi\\\" back\\\\slash\"");
  EXPECT_EQ(FormatNumber(1.5), "1.5");
  // Two decimals are kept and trailing zeros dropped, so 2.499 is written as 2.5. A tiny negative
  // value gives "0" without a sign.
  EXPECT_EQ(FormatNumber(2.499), "2.5");
  EXPECT_EQ(FormatNumber(-0.001), "0");
  EXPECT_EQ(FormatNumber(NAN), "0");
  EXPECT_EQ(RoundCoord(-2.5), -3);
  EXPECT_EQ(RoundCoord(5e9), 1000000);
}

TEST(DrawLangWriter, KeepLinesAndGroups) {
  pathlib::Document drawing;
  const uint32_t group = drawing.AddGroup(0);
  drawing.Rename(group, "g");
  pathlib::ImageObject image;
  image.pixelWidth = 10;
  image.pixelHeight = 20;
  const uint32_t picture = drawing.AddImage(group, image);
  // A space would split the name into two words, so it is written as my_pic. The group line uses
  // the same form, which keeps the reference intact.
  drawing.Rename(picture, "my pic");
  pathlib::ShapeObject rect;
  // The other corner stays at its default of 0,0, so the rectangle measures 5 by 5.
  rect.p1 = {5, 5};
  drawing.Rename(drawing.AddShape(group, rect, pathlib::PathStyle()), "r");
  const uint32_t empty = drawing.AddGroup(0);
  drawing.Rename(empty, "empty");
  const uint32_t shifted = drawing.AddShape(0, rect, pathlib::PathStyle());
  drawing.Rename(shifted, "moved");
  // A rect line has no place for a transform. The moved rectangle therefore becomes a keep line,
  // whose box includes the shift: 0 + 3 gives x=3.
  drawing.GetNode(shifted).local = pathlib::AffineMatrix2D::Translation(3, 0);
  const auto lines = Write(drawing);
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[1], "keep my_pic kind=image box=0,0,10,20");
  // Just the start is compared, because the default style may add fill and stroke words that this
  // test is not about.
  EXPECT_TRUE(lines[2].starts_with("rect r x=0 y=0 w=5 h=5")) << lines[2];
  // Members come before the group line that names them, so the names are known by the time they
  // are used.
  EXPECT_EQ(lines[3], "group g my_pic r");
  EXPECT_EQ(lines[4], "keep empty kind=group box=0,0,0,0");
  EXPECT_EQ(lines[5], "keep moved kind=rect box=3,0,5,5");
}

TEST(DrawLangWriter, GradientLines) {
  pathlib::Document drawing;
  // Both rectangles refer to one gradient, yet the writer defines one for each use, just ahead of
  // the shape, and numbers them. The name sky is not kept, and the colour names come back as
  // palette values.
  RunText(drawing,
          "gradient sky linear x2=0 y2=1 stops=red,blue\n"
          "rect a x=0 y=0 w=100 h=50 fill=url(#sky)\nrect b x=0 y=0 w=10 h=10 stroke=url(#sky)\n"
          "rect c x=0 y=0 w=10 h=10\n");
  // The gradient line cannot describe this kind of paint. The fill is written as the bare word
  // gradient, with no definition before it.
  drawing.StyleOf(drawing.FindByName("c")).fill.kind = pathlib::kPaintDiamond;
  EXPECT_EQ(Write(drawing), (std::vector<std::string>{
                                "canvas 1000 700", "gradient grad1 linear x2=0 y2=1 stops=#e53935,#1e88e5",
                                "rect a x=0 y=0 w=100 h=50 fill=url(#grad1)",
                                "gradient grad2 linear x2=0 y2=1 stops=#e53935,#1e88e5",
                                "rect b x=0 y=0 w=10 h=10 stroke=url(#grad2)", "rect c x=0 y=0 w=10 h=10 fill=gradient"}));
}

TEST(DrawLangWriter, Diagram) {
  pathlib::Document drawing;
  const uint32_t flow = drawing.AddGroup(0);
  drawing.Rename(flow, "flow");
  // The role properties turn plain groups into diagram parts. The writer then emits a node or edge
  // line for each inner group in place of its shapes.
  drawing.GetNode(flow).properties = {{"role", "diagram"}, {"direction", "right"}};
  for (const char* name : {"a", "b"}) {
    const uint32_t node = drawing.AddGroup(flow);
    drawing.Rename(node, name);
    drawing.GetNode(node).properties = {{"role", "node"}, {"shape", "round"}};
    // The outline is needed to make the node real but does not appear as a rect line. The node has
    // no text inside, so the label falls back to its name.
    pathlib::ShapeObject outline;
    outline.p1 = {10, 10};
    pathlib::PathStyle style;
    style.fill = SolidColourPaint(0xFFFFFFFF);
    style.outline = SolidColourPaint(0xFF333333);
    drawing.AddShape(node, outline, style);
  }
  const uint32_t edge = drawing.AddGroup(flow);
  drawing.Rename(edge, "a>b");
  drawing.GetNode(edge).properties = {{"role", "edge"}, {"from", "a"}, {"to", "b"}};
  pathlib::Path shaft;
  // The shaft is folded into the edge line in the same way and its coordinates are not written.
  // The layout line stands for the positions.
  shaft.Append(pathlib::kMoveTo, {0, 0});
  shaft.Append(pathlib::kLineTo, {9, 0});
  pathlib::PathStyle stroke;
  stroke.outline = SolidColourPaint(0xFF333333);
  drawing.AddPath(edge, shaft, stroke);
  EXPECT_EQ(Write(drawing), (std::vector<std::string>{"canvas 1000 700", "# diagram flow", "node a \"a\" shape=round",
                                                      "node b \"b\" shape=round", "edge a b",
                                                      "layout direction=right"}));
}

TEST(DrawLangWriter, Caps) {
  pathlib::Document drawing;
  std::string text;
  // 400 rectangles exceed the default cap of 300 lines, so they shrink to keep lines. The canvas
  // line and the closing remark take two, 298 rectangles fit, and 400 - 298 leaves 102 unshown.
  for (int i = 0; i < 400; ++i) text += "rect r" + std::to_string(i) + " x=1 y=2 w=3 h=4 fill=#bbdefb\n";
  RunText(drawing, text);
  auto lines = Write(drawing);
  ASSERT_EQ(lines.size(), 300u);
  EXPECT_EQ(lines[1], "keep r0 kind=rect box=1,2,3,4");
  EXPECT_EQ(lines[298], "keep r297 kind=rect box=1,2,3,4");
  EXPECT_EQ(lines[299], "# 102 more objects not shown");

  WriteOptions options;
  // r350 lies beyond the point where the unselected list stops. Being selected, it must still
  // appear, and with its full line.
  options.selectedIds = {drawing.FindByName("r350")};
  lines = Write(drawing, options);
  EXPECT_NE(std::find(lines.begin(), lines.end(), "rect r350 x=1 y=2 w=3 h=4 fill=#bbdefb"), lines.end());
  // The selected rectangle takes a line of the room: 297 keep lines fit.
  EXPECT_EQ(lines.size(), 300u);
  EXPECT_EQ(lines.back(), "# 102 more objects not shown");

  // Objects outside the selection are now neither written nor counted as hidden, so there is no
  // closing remark.
  options.selectionOnly = true;
  options.selectedIds = {drawing.FindByName("r5"), drawing.FindByName("r7")};
  EXPECT_EQ(Write(drawing, options), (std::vector<std::string>{"canvas 1000 700", "rect r5 x=1 y=2 w=3 h=4 fill=#bbdefb",
                                                               "rect r7 x=1 y=2 w=3 h=4 fill=#bbdefb"}));
  options.selectedIds.push_back(drawing.FindByName("r9"));
  // The cap counts the canvas line and the remark too. A cap of 3 leaves room for one of the three
  // rectangles, and the remark reports the other two.
  options.lineCap = 3;
  EXPECT_EQ(Write(drawing, options), (std::vector<std::string>{"canvas 1000 700", "rect r5 x=1 y=2 w=3 h=4 fill=#bbdefb",
                                                               "# 2 more objects not shown"}));
}

TEST(DrawLangWriter, RoundTripThroughTheExecutor) {
  // The fractions here have at most two decimals, so they survive number formatting. A finer value
  // would be rounded on the first write.
  const std::string source =
      "canvas 1000 700\n"
      "gradient sky radial cx=0.3 stops=0:#ffffff,0.25:#ffd54f,1:#f9a825\n"
      "rect ground x=0 y=380 w=800 h=120 fill=#81c784 stroke=none\n"
      "ellipse sun cx=680 cy=100 rx=50 ry=40 fill=url(#sky) stroke=#f9a825 width=3.25\n"
      "polyline roof points=\"230,230 360,130 490,230\" closed=yes fill=#8d6e63 stroke=#5d4037 width=3\n"
      "line rail from=0,400 to=800,400 stroke=#00000080\n"
      "path hill d=\"M 0 380 Q 200 300 400 380 L 400 390 Z\" fill=#2e7d32\n"
      "arrow pointer from=100,100 to=200,150 stroke=#d32f2f width=4\n"
      "text title \"Home \\\"sweet\\\"\\nhome\" x=400 y=30 size=32.5 align=center color=#1a237e bold=yes\n"
      "text note 'left' x=10 y=600 italic=yes opacity=0.5\n";
  pathlib::Document first;
  RunText(first, source);
  const std::string written = WriteDocument(first, {});
  pathlib::Document second;
  RunText(second, written);
  // The second output is compared with the first and not with the source, because names and
  // spelling change on the first write, as from sky to grad1. From then on the text must stay the
  // same.
  EXPECT_EQ(WriteDocument(second, {}), written);
  // Matching text alone would not reveal an object that the first write dropped, since it would be
  // missing from both outputs. The count does.
  EXPECT_EQ(second.Count(), first.Count());
  EXPECT_NE(written.find("fill=url(#grad1)"), std::string::npos) << written;
  EXPECT_NE(written.find("align=center"), std::string::npos) << written;
}

}  // namespace
}  // namespace drawlang
