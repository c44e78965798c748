// The run cycle of auto shapes: creating, redrawing, drag and click runs,
// their failures, the conversion into the drawing model, the handle set and
// segment style changes, and the shipped shape library.
#include "drawing/AutoShapeRuntime.h"

#include <gtest/gtest.h>

#include "drawing/AutoShapeHandles.h"
#include "platform/ImageCodec.h"
#include "tests/drawing/AutoShapeTestSupport.h"

namespace {

using namespace autoshapes;
using pathlib::AutoShape;
using shapes_test::Narrow;
using shapes_test::ShapeFolder;

// A bar whose length is the parameter len, 50 by default and kept within 0 to 100. The "end"
// handle sets len from the pointer's x, and the "reset" handle runs on a click and sets it to 10.
// Several tests below rely on these numbers.
constexpr const char* kBar =
    "[init]\nshape.parameter(\"len\", 50, 0, 100)\n"
    "[draw]\nlet len = shape.parameter(\"len\", 50, 0, 100)\n"
    "shape.beginSegment(\"bar\")\nshape.rect(0, 0, len, 10, \"#FF0000\", \"#0000FF\", 2)\n"
    "shape.text(\"hi\", 0, 12, len, 8, 8, \"#00FF00\")\nshape.endSegment()\n"
    "shape.handle(\"end\", len, 5, \"Length\")\nshape.handle(\"reset\", 0, 0, \"\", \"click\")\n"
    "[drag:end]\nshape.setParameter(\"len\", shape.pointerX)\n"
    "[click:reset]\nshape.setParameter(\"len\", 10)\n";

// Creates a shape of 100 by 40 with no stored values. Without errorOut a failed creation fails the
// test and shows its message; with it, the caller gets the message and judges the result.
AutoShape Create(const std::u16string& name, std::u16string* errorOut = nullptr) {
  AutoShape shape;
  std::u16string error;
  const bool ok = CreateAutoShape(name, 100, 40, {}, {}, shape, error);
  if (errorOut) *errorOut = error;
  EXPECT_TRUE(ok || errorOut) << Narrow(error);
  return shape;
}

TEST(AutoShapeRuntime, CreateDragClickRedraw) {
  ShapeFolder folder;
  folder.Write("bar.shape", kBar);
  AutoShape shape = Create(u"bar.shape");
  EXPECT_EQ(shape.fileName, u"bar.shape");
  // The declared default ends up in numbers, where the later runs find it.
  EXPECT_EQ(shape.numbers, (std::map<std::u16string, double>{{u"len", 50}}));
  ASSERT_EQ(shape.paths.size(), 1u);
  EXPECT_EQ(shape.paths[0].segment, u"bar");
  EXPECT_EQ(shape.style, shape.paths[0].style);
  EXPECT_EQ(shape.paths[0].style.fill.colors[0], pathlib::MakeColor(255, 0, 0));
  EXPECT_EQ(shape.paths[0].style.lineJoin, pathlib::kJoinMiter);
  ASSERT_EQ(shape.texts.size(), 1u);
  // The script passes x, y, width and height, here 0, 12, 50 and 8, while the box holds edges: its
  // bottom is 12 + 8 = 20.
  EXPECT_EQ(shape.texts[0].box, (pathlib::Rect{0, 12, 50, 20}));
  EXPECT_EQ(shape.texts[0].color, pathlib::MakeColor(0, 255, 0));
  ASSERT_EQ(shape.handles.size(), 2u);
  EXPECT_EQ(shape.handles[0].position, (pathlib::Point{50, 5}));

  PathlibRuntime& runtime = PathlibRuntime::Instance();
  std::u16string error;
  // The drag runs [drag:end], which puts pointerX into len, and the shape is then drawn again, so
  // the handle moves to x 70. Its y stays 5 because the script fixes it, whatever the pointer's y.
  ASSERT_TRUE(runtime.onDrag(shape, shape.handles[0], {70, 3}, error)) << Narrow(error);
  EXPECT_EQ(shape.numbers[u"len"], 70);
  EXPECT_EQ(shape.handles[0].position, (pathlib::Point{70, 5}));
  ASSERT_TRUE(runtime.onDrag(shape, shape.handles[0], {170, 3}, error));
  EXPECT_EQ(shape.numbers[u"len"], 100);  // clamped to the declared range
  ASSERT_TRUE(runtime.onClick(shape, shape.handles[1], error));
  EXPECT_EQ(shape.numbers[u"len"], 10);

  shape.numbers[u"gone"] = 3;  // a stored parameter nobody declares is dropped
  ASSERT_TRUE(runtime.redraw(shape, error));
  EXPECT_FALSE(shape.numbers.contains(u"gone"));

  // A handle with no matching section fails with its name in the message; comparing with this copy
  // shows that numbers, paths and handles all stayed as they were.
  const AutoShape before = shape;
  pathlib::AutoShapeHandle other{u"nothing"};
  EXPECT_FALSE(runtime.onDrag(shape, other, {1, 1}, error));
  EXPECT_EQ(error, u"No drag callback named 'nothing'.");
  EXPECT_FALSE(runtime.onClick(shape, other, error));
  EXPECT_EQ(error, u"No click callback named 'nothing'.");
  EXPECT_EQ(shape, before);
}

TEST(AutoShapeRuntime, FailuresLeaveTheShapeUnchanged) {
  ShapeFolder folder;
  folder.Write("bar.shape", kBar);
  // Three parameters are declared but nothing is drawn, which is an error; the message counts both
  // parameters and handles.
  folder.Write("noPaths.shape",
               "[init]\nlet a = 1\n[draw]\nshape.parameter(\"a\")\nshape.parameter(\"b\")\nshape.parameter(\"c\")\n");
  folder.Write("line4.shape", "[init]\nlet a = 1\n[draw]\nlet x = 1\nlet y = 2\nprint \"said\"\nlet z = nothing\n");
  // This endless loop and the endless recursion below must both end in an error, not in a hang or
  // an exhausted stack.
  folder.Write("loop.shape", "[init]\nlet a = 1\n[draw]\nwhile true\nwend\n");
  folder.Write("deep.shape", "[init]\nlet a = 1\n[draw]\nsub f(n)\n  return f(n + 1)\nend sub\nf(1)\n");
  folder.Write("printer.shape", "[init]\nprint \"quiet\"\n[draw]\nshape.rect(0, 0, 1, 1)\n");
  const struct {
    const char16_t* file;
    std::u16string expected;  // the whole text, or its start when it ends with "*"
  } cases[] = {
      {u"noPaths.shape", u"The draw callback did not create any paths (parameters=3, handles=0)."},
      {u"line4.shape", u"Runtime error in [draw]: said\nError at line 4: Undefined variable: nothing"},
      {u"loop.shape", u"Runtime error in [draw]: *"},
      {u"deep.shape", u"Runtime error in [draw]: *"},
      {u"missing.shape", u"Cannot open file: *"},
      // A stored name never leaves the shapes folder.
      {u"../bar.shape", u"Cannot open file: ../bar.shape"},
      {u"/tmp/bar.shape", u"Cannot open file: /tmp/bar.shape"},
  };
  for (const auto& c : cases) {
    std::u16string error;
    AutoShape out;
    // A failed creation must not write to its output, so this marker has to survive.
    out.fileName = u"untouched";
    EXPECT_FALSE(CreateAutoShape(c.file, 10, 10, {}, {}, out, error)) << Narrow(c.file);
    EXPECT_EQ(out.fileName, u"untouched");
    if (c.expected.ends_with(u'*')) {
      EXPECT_TRUE(error.starts_with(c.expected.substr(0, c.expected.size() - 1))) << Narrow(error);
    } else {
      EXPECT_EQ(error, c.expected);
    }
  }
  std::u16string error;
  AutoShape loop;
  // The table above checks only how this message begins; here the reason is looked for inside it.
  CreateAutoShape(u"loop.shape", 10, 10, {}, {}, loop, error);
  EXPECT_NE(error.find(u"script statement limit exceeded"), std::u16string::npos) << Narrow(error);
  // Printing is part of the error text only when the section fails.
  AutoShape printed = Create(u"printer.shape");
  EXPECT_EQ(printed.paths.size(), 1u);

  // A stored override that is not valid makes every redraw fail; at creation it is skipped.
  AutoShape bar = Create(u"bar.shape");
  bar.strings[u"bar:width"] = u"3px";
  const AutoShape before = bar;
  EXPECT_FALSE(PathlibRuntime::Instance().redraw(bar, error));
  EXPECT_EQ(error, u"Segment override 'bar:width' is not valid.");
  EXPECT_EQ(bar, before);
  AutoShape created;
  // The invalid width is left out of the stored strings, so later redraws of this shape do not
  // fail on it, while the valid colour beside it is kept and applied.
  ASSERT_TRUE(CreateAutoShape(u"bar.shape", 100, 40, {}, {}, created, error, std::nullopt,
                              std::map<std::u16string, std::u16string>{{u"bar:width", u"3px"}, {u"bar", u"#00FF00"}}));
  EXPECT_EQ(created.strings, (std::map<std::u16string, std::u16string>{{u"bar", u"#00FF00"}}));
  EXPECT_EQ(created.paths[0].style.fill.colors[0], pathlib::MakeColor(0, 255, 0));
}

TEST(AutoShapeRuntime, InsertionSeesTheDrag) {
  ShapeFolder folder;
  // The draw section places its rectangle at the start of the drag if shape.dragged is set, and
  // otherwise a 1 by 1 square at the origin, so the first path tells which branch ran.
  const char* body =
      "[init]\nlet a = 1\n"
      "[draw]\nif shape.dragged then\n  shape.rect(shape.dragStartX, shape.dragStartY, 5, 5)\nelse\n"
      "  shape.rect(0, 0, 1, 1)\nendif\nshape.setParameter(\"px\", shape.pointerX)\n";
  folder.Write("plain.shape", body);
  folder.Write("placed.shape", std::string(body) + "[insert]\nshape.setParameter(\"end\", shape.pointerX)\n");
  std::u16string error;
  AutoShape placed, plain;
  // The drag starts at 2, 3 and ends at 8, 9. The 5 by 5 rectangle therefore spans 2 to 7 and 3 to
  // 8, and [insert] reads 8 as the pointer's x.
  ASSERT_TRUE(CreateAutoShape(u"placed.shape", 10, 10, {}, {}, placed, error, ShapeInsertion{2, 3, 8, 9}));
  EXPECT_EQ(pathlib::PathRect(placed.paths[0].path), (pathlib::Rect{2, 3, 7, 8}));
  EXPECT_EQ(placed.numbers[u"end"], 8);
  EXPECT_EQ(placed.numbers[u"px"], 0);  // the pointer is 0 in draw
  // The same drag has no effect on a file without [insert]: shape.dragged is false there and the
  // square stays at the origin.
  ASSERT_TRUE(CreateAutoShape(u"plain.shape", 10, 10, {}, {}, plain, error, ShapeInsertion{2, 3, 8, 9}));
  EXPECT_EQ(pathlib::PathRect(plain.paths[0].path), (pathlib::Rect{0, 0, 1, 1}));
}

TEST(AutoShapeRuntime, CommandsAndStylesConverted) {
  const std::vector<PathCommand> lineFirst = {{kCmdLineTo, {1, 2}}, {kCmdLineTo, {3, 4}}, {kCmdClose, {}}};
  // A path that begins with a line starts with a move to that line's end. The close becomes a flag
  // on the last node and not a node of its own, so three commands give two nodes.
  pathlib::Path p = PathCommandsToPath(lineFirst);
  ASSERT_EQ(p.Size(), 2u);
  EXPECT_EQ(p.nodes[0].verb, pathlib::kMoveTo);
  EXPECT_EQ(p.nodes[1].closes, 1);
  // The first curve has no starting point, so only its end, 5, 6, is kept, as the move. The second
  // adds two control points off the curve and its end point: 1 + 3 = 4 nodes.
  p = PathCommandsToPath({{kCmdCubicTo, {1, 1, 2, 2, 5, 6}}, {kCmdCubicTo, {1, 1, 2, 2, 7, 8}}});
  ASSERT_EQ(p.Size(), 4u);
  EXPECT_EQ(p.nodes[0].Position(), (pathlib::Point{5, 6}));
  EXPECT_EQ(p.nodes[1].onCurve, 0);
  EXPECT_EQ(p.nodes[3].onCurve, 1);
  // A path of a single point has nothing to close, so the flag stays off.
  p = PathCommandsToPath({{kCmdMoveTo, {1, 1}}, {kCmdClose, {}}});
  EXPECT_EQ(p.nodes[0].closes, 0);

  ShapePath path;
  // Width 0 switches the outline off, and a fill of "none" switches the fill off.
  path.width = 0;
  path.fill = u"none";
  path.cap = u"round";
  pathlib::PathStyle style = PathStyleFromShapePath(path);
  EXPECT_FALSE(style.filled);
  EXPECT_FALSE(style.stroked);
  EXPECT_EQ(style.lineCap, pathlib::kCapRound);
  // With a width above 0 the outline is drawn, in the stroke colour that a ShapePath starts with.
  path.width = 2;
  path.cap = u"square";
  style = PathStyleFromShapePath(path);
  EXPECT_TRUE(style.stroked);
  EXPECT_EQ(style.outline.colors[0], pathlib::MakeColor(0x8B, 0x11, 0x15));
  EXPECT_EQ(style.lineCap, pathlib::kCapSquare);
  EXPECT_EQ(DescribeScriptException(std::runtime_error("bad")), u"The shape script failed: bad");
}

TEST(AutoShapeRuntime, HandleSetRunsFromThePressAndRestoresOnFailure) {
  ShapeFolder folder;
  folder.Write("bar.shape", kBar);
  pathlib::Document document;
  AutoShape shape = Create(u"bar.shape");
  // The shape's own transform applies first and the node's second. The "reset" handle at 0, 0 thus
  // lands at (0 + 100) * 2 = 200, the x pressed further down.
  shape.transform = pathlib::AffineMatrix2D::Translation(100, 0);
  const uint32_t id = document.AddAutoShape(0, shape);
  document.GetNode(id).local = pathlib::AffineMatrix2D::Scaling(2, 2);
  pathlib::AutoShapeHandles handles(document, id);
  const auto views = handles.Handles();
  ASSERT_EQ(views.size(), 2u);
  EXPECT_EQ(views[0].x, 300);  // (50 + 100) * 2: one mapping for drawing and hitting
  EXPECT_EQ(views[0].y, 10);
  // The second argument is the tolerance: 303 is 3 away from the handle at 300 and hits it, while
  // 320 is 20 away and gives -1.
  EXPECT_EQ(handles.HitTest({303, 10}, 5), 0);
  EXPECT_EQ(handles.HitTest({320, 10}, 5), -1);

  // The last argument is how far the pointer must travel before a press becomes a drag.
  ASSERT_TRUE(handles.Press(0, {300, 10}, 3));
  handles.DragTo({301, 10});  // below the threshold: nothing
  EXPECT_EQ(std::get<AutoShape>(document.GetNode(id).payload).numbers.at(u"len"), 50);
  // The pointer goes back through both transforms before the script sees it: 340 / 2 - 100 = 70,
  // and 320 gives 60 in the next step.
  handles.DragTo({340, 10});
  EXPECT_EQ(std::get<AutoShape>(document.GetNode(id).payload).numbers.at(u"len"), 70);
  handles.DragTo({320, 10});  // each step starts from the press
  EXPECT_EQ(std::get<AutoShape>(document.GetNode(id).payload).numbers.at(u"len"), 60);
  EXPECT_TRUE(handles.changed);
  handles.Release();

  // A click handle dragged past the threshold runs nothing; clicked, it runs.
  ASSERT_TRUE(handles.Press(1, {200, 0}, 3));
  handles.DragTo({260, 0});
  handles.Release();
  EXPECT_EQ(std::get<AutoShape>(document.GetNode(id).payload).numbers.at(u"len"), 60);
  ASSERT_TRUE(handles.Press(1, {200, 0}, 3));
  // A click runs at the release and not at the press, since only then is it known that the pointer
  // did not travel.
  handles.Release();
  EXPECT_EQ(std::get<AutoShape>(document.GetNode(id).payload).numbers.at(u"len"), 10);

  // A failing drag restores the shape at the press and keeps the message.
  AutoShape& payload = std::get<AutoShape>(document.GetNode(id).payload);
  // The name changes only in the document, and the script has no section for the new one, so the
  // drag must fail. With len at 10 the handle sits at (10 + 100) * 2 = 220, the x pressed below.
  payload.handles[0].name = u"nameless";
  const AutoShape pressed = payload;
  ASSERT_TRUE(handles.Press(0, {220, 10}, 3));
  handles.DragTo({260, 10});
  EXPECT_EQ(handles.errorText, u"No drag callback named 'nameless'.");
  EXPECT_EQ(std::get<AutoShape>(document.GetNode(id).payload), pressed);
  handles.Release();

  // A locked node shows no handles and takes no press, so its shape cannot be altered this way.
  document.GetNode(id).locked = true;
  EXPECT_TRUE(handles.Handles().empty());
  EXPECT_FALSE(handles.Press(0, {220, 10}, 3));
}

// A caged shape in a scaled node: its handle sits where the shape draws that
// point (the shape's transform, then its cage, then the node's world
// transform), and a drag reads the pointer back through the same steps.
TEST(AutoShapeRuntime, HandlesOfACagedShapeFollowTheDrawnShape) {
  ShapeFolder folder;
  folder.Write("bar.shape", kBar);
  pathlib::Document document;
  AutoShape shape = Create(u"bar.shape");  // 100 x 40, handle "end" at (50, 5)
  pathlib::Cage cage;
  cage.right = 100, cage.bottom = 40;
  // All four corners move by the same amount, so the cage acts as a plain shift and the expected
  // positions can be worked out by hand.
  cage.tl = {10, 0}, cage.tr = {110, 0}, cage.br = {110, 40}, cage.bl = {10, 40};  // 10 units to the right
  shape.cage = cage;
  const uint32_t id = document.AddAutoShape(0, shape);
  document.GetNode(id).local = pathlib::AffineMatrix2D::Scaling(2, 2);
  pathlib::AutoShapeHandles handles(document, id);
  const auto views = handles.Handles();
  ASSERT_EQ(views.size(), 2u);
  EXPECT_EQ(views[0].x, 120);  // (50 + 10) * 2, where the bar's end is drawn
  EXPECT_EQ(views[0].y, 10);
  EXPECT_EQ(handles.HitTest({120, 10}, 1), 0);
  ASSERT_TRUE(handles.Press(0, {120, 10}, 3));
  handles.DragTo({160, 10});  // 80 in the node, 70 before the cage
  // The tolerance allows for rounding on the way back through the cage.
  EXPECT_NEAR(std::get<AutoShape>(document.GetNode(id).payload).numbers.at(u"len"), 70, 1e-6);
  handles.Release();
}

TEST(AutoShapeRuntime, SegmentStyleChangesAreRecorded) {
  AutoShape shape;
  // The shape is built by hand and no script runs. One filled path without an outline and one text
  // share the segment N, which also has a colour recorded for the whole segment.
  pathlib::AutoShapePath filled;
  filled.segment = u"N";
  filled.path = pathlib::MakeRectPath({0, 0, 1, 1});
  filled.style.filled = true;
  filled.style.stroked = false;
  filled.style.fill.colors[0] = pathlib::MakeColor(1, 2, 3, 255);
  shape.paths.push_back(filled);
  pathlib::AutoShapeText text;
  text.name = u"N";
  text.color = pathlib::MakeColor(0, 0, 0, 200);
  shape.texts.push_back(text);
  shape.strings[u"N"] = u"#000000";

  pathlib::PathStyle next;
  next.fill.colors[0] = pathlib::MakeColor(0x1F, 0x37, 0x5C, 0x80);
  AutoShape alpha = shape;
  // Only the alpha comes from next: 0x80 goes in front of the path's own 01 02 03. The entry for
  // the whole segment gives way to the narrower N:fill.
  ASSERT_TRUE(alpha.SetSegmentStyle(u"N", next, {.fillAlpha = true}, false));
  EXPECT_EQ(alpha.strings, (std::map<std::u16string, std::u16string>{{u"N:fill", u"#80010203"}}));

  next.outline.colors[0] = pathlib::MakeColor(0x1F, 0x37, 0x5C, 255);
  AutoShape outline = shape;
  // The path has no outline, so the new outline colour goes to its fill, and to the text as well.
  // The text keeps its own alpha of 200, although its recorded colour has only six digits.
  ASSERT_TRUE(outline.SetSegmentStyle(u"N", next, {.outlineColor = true}, false));
  EXPECT_EQ(outline.strings, (std::map<std::u16string, std::u16string>{{u"N:fill", u"#1F375C"}, {u"N:text", u"#1F375C"}}));
  EXPECT_EQ(outline.texts[0].color, pathlib::MakeColor(0x1F, 0x37, 0x5C, 200));
  AutoShape excluded = shape;
  // The last argument leaves texts out: the colour stays and no N:text entry appears.
  ASSERT_TRUE(excluded.SetSegmentStyle(u"N", next, {.outlineColor = true}, true));
  EXPECT_EQ(excluded.texts[0].color, text.color);
  EXPECT_EQ(excluded.strings, (std::map<std::u16string, std::u16string>{{u"N:fill", u"#1F375C"}}));
  AutoShape unknown = shape;
  // A segment that no path or text bears gives false, and the recorded strings keep their old
  // entry.
  EXPECT_FALSE(unknown.SetSegmentStyle(u"other", next, {.outlineColor = true}, false));
  EXPECT_EQ(unknown.strings, shape.strings);
  EXPECT_EQ(pathlib::ColorToHex(pathlib::MakeColor(0x1F, 0x37, 0x5C)), u"#1F375C");
}

// Every shipped shape loads, draws, and answers a drag of each drag handle
// and a click of each click handle.
TEST(AutoShapeLibrary, ShippedShapesRun) {
  ShapeFolder scratch;
  // From here on names resolve in the shipped folder and not in the scratch one, as the
  // smart_arrow.shape check below shows.
  autoshapes::InstallAutoShapes(QUILLFERN_SMARTSHAPES_DIR);
  const auto items = ScanShapeLibrary();
  std::vector<std::u16string> names;
  for (const auto& item : items) names.push_back(item.fileName);
  // These five must be present; further shapes found in the folder are run below without being
  // named here.
  for (const char16_t* required : {u"arrow.shape", u"callout.shape", u"star.shape", u"talking.shape", u"banner.shape"}) {
    EXPECT_NE(std::find(names.begin(), names.end(), required), names.end()) << Narrow(required);
  }
  EXPECT_EQ(ResolveShapePath(u"smart_arrow.shape"), std::filesystem::path(QUILLFERN_SMARTSHAPES_DIR) / "arrow.shape");
  for (const auto& item : items) {
    std::u16string error;
    AutoShape shape;
    ASSERT_TRUE(CreateAutoShape(item.fileName, 160, 100, {}, {}, shape, error)) << Narrow(item.fileName) << ": " << Narrow(error);
    EXPECT_FALSE(shape.handles.empty()) << Narrow(item.fileName);
    for (const auto& handle : shape.handles) {
      // Each handle works on a fresh copy, so the change made by one run cannot affect the check
      // of the next.
      AutoShape copy = shape;
      const bool ok = handle.action == u"click"
                          ? PathlibRuntime::Instance().onClick(copy, handle, error)
                          : PathlibRuntime::Instance().onDrag(copy, handle, {handle.position.x + 7, handle.position.y + 5}, error);
      EXPECT_TRUE(ok) << Narrow(item.fileName) << " " << Narrow(handle.name) << ": " << Narrow(error);
      // Success alone is not enough: the run must also change a stored number. A handle that
      // altered nothing but texts would fail here.
      EXPECT_NE(copy.numbers, shape.numbers) << Narrow(item.fileName) << " " << Narrow(handle.name);
    }
  }
}

// The folder the build lays out beside the executable holds every shipped
// shape with a thumbnail that the library listing finds.
TEST(AutoShapeLibrary, BuiltFolderHasThumbnails) {
  ShapeFolder scratch;
  autoshapes::InstallAutoShapes(QUILLFERN_BUILT_SMARTSHAPES_DIR);
  const auto items = ScanShapeLibrary();
  EXPECT_GE(items.size(), 5u);
  for (const auto& item : items) {
    // The assertion ends the test before a path that is no picture is opened and decoded.
    ASSERT_TRUE(item.thumbnailPath.ends_with(u".png")) << Narrow(item.fileName);
    std::ifstream in(Narrow(item.thumbnailPath), std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const platform::DecodeResult picture = platform::DecodeImage(bytes);
    EXPECT_EQ(picture.image.width, 64) << Narrow(item.fileName);
    EXPECT_EQ(picture.image.height, 64);
    size_t inked = 0;
    // A pixel takes four bytes with alpha as the fourth, so starting at 3 counts the pixels that
    // are not fully transparent. Of 64 * 64 = 4096 pixels, more than 400 must be inked, roughly a
    // tenth.
    for (size_t i = 3; i < picture.image.pixels.size(); i += 4) inked += picture.image.pixels[i] > 0;
    EXPECT_GT(inked, 400u) << Narrow(item.fileName);  // the shape is drawn, not an empty square
  }
}

}  // namespace
