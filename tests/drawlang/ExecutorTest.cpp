// Runs of the executor: the first example of the system prompt, line
// reports, the caps, replacement, styles and gradients, text, canvas lines
// and the two edit scopes.
#include <gtest/gtest.h>

#include "drawlang/Executor.h"

namespace drawlang {
namespace {

// One canvas line and six objects. The canvas size must equal the one in the run's options, or the
// first line would be skipped.
constexpr const char* kExample1 =
    "canvas 800 500 bg=#e3f2fd\n"
    "rect ground x=0 y=380 w=800 h=120 fill=#81c784 stroke=none\n"
    "ellipse sun cx=680 cy=100 rx=50 ry=50 fill=#ffd54f stroke=#f9a825 width=3\n"
    "rect house x=250 y=230 w=220 h=150 fill=#ffccbc stroke=#5d4037 width=3\n"
    "polyline roof points=\"230,230 360,130 490,230\" closed=yes fill=#8d6e63 stroke=#5d4037 width=3\n"
    "rect door x=340 y=300 w=50 h=80 fill=#6d4c41 stroke=none\n"
    "text title \"Home\" x=400 y=30 size=32 align=center color=#1a237e bold=yes\n";

// With default options the canvas is 1000 by 700, which is why the tests below use that size when
// they mean a canvas line to pass.
RunReport RunText(pathlib::Document& drawing, const std::string& text, const AiDrawRunOptions& options = {}) {
  return Execute(drawing, ParseLines(text), options);
}

// A missing name is reported as a failure but does not stop the test, and the lookup goes on with
// id 0.
const pathlib::Node& Named(const pathlib::Document& drawing, const std::string& name) {
  const uint32_t id = drawing.FindByName(name);
  EXPECT_NE(id, 0u) << name;
  return drawing.GetNode(id);
}

const pathlib::PathStyle& StyleNamed(pathlib::Document& drawing, const std::string& name) {
  return drawing.StyleOf(drawing.FindByName(name));
}

// Reads the root's children from back to front. Objects inside groups are not listed.
std::vector<std::string> TopNames(const pathlib::Document& drawing) {
  std::vector<std::string> names;
  for (uint32_t id : drawing.GetNode(drawing.rootId).children) names.push_back(drawing.GetNode(id).name);
  return names;
}

TEST(DrawLangExecutor, FirstExampleIntoEmptyDrawing) {
  pathlib::Document drawing;
  AiDrawRunOptions options;
  options.canvasWidth = 800;
  options.canvasHeight = 500;
  const RunReport report = RunText(drawing, kExample1, options);
  // Stops the test on a wrong count, since a lost or extra line would make the later checks
  // pointless.
  ASSERT_EQ(report.lines.size(), 7u);
  for (const LineReport& line : report.lines) EXPECT_EQ(line.status, LineStatus::Applied) << line.text << line.message;
  EXPECT_TRUE(report.canvasGiven);
  EXPECT_EQ(report.canvasWidth, 800);
  // Colours are stored as alpha, blue, green, red from the top byte down, so #e3f2fd becomes FF,
  // FD, F2, E3.
  EXPECT_EQ(report.background, 0xFFFDF2E3u);
  EXPECT_TRUE(report.backgroundGiven);
  EXPECT_EQ(TopNames(drawing), (std::vector<std::string>{"ground", "sun", "house", "roof", "door", "title"}));
  // Seven lines ran but six ids were touched, because the canvas line changes no object.
  EXPECT_EQ(report.touchedIds.size(), 6u);

  const auto& ground = std::get<pathlib::ShapeObject>(Named(drawing, "ground").payload);
  EXPECT_EQ(ground.p0, (pathlib::Point{0, 380}));
  // A shape keeps two corners and not a width and height: 0 + 800 gives 800 and 380 + 120 gives
  // 500.
  EXPECT_EQ(ground.p1, (pathlib::Point{800, 500}));
  EXPECT_TRUE(ground.style.filled);
  EXPECT_FALSE(ground.style.stroked);
  EXPECT_EQ(ground.style.fill.colors[0], 0xFF84C781u);
  const auto& sun = std::get<pathlib::ShapeObject>(Named(drawing, "sun").payload);
  EXPECT_EQ(sun.shapeKind, pathlib::ShapeKind::Ellipse);
  // An ellipse is kept by its box as well: 680 - 50 gives 630 and 100 - 50 gives 50.
  EXPECT_EQ(sun.p0, (pathlib::Point{630, 50}));
  EXPECT_EQ(sun.style.width, 3);
  const auto& roof = std::get<pathlib::PathObject>(Named(drawing, "roof").payload);
  ASSERT_EQ(roof.path.Size(), 3u);
  // Closing adds no fourth node; the last of the three carries the flag.
  EXPECT_TRUE(roof.path.nodes[2].closes);
  EXPECT_TRUE(roof.style.filled);

  const pathlib::Node& title = Named(drawing, "title");
  const auto& box = std::get<pathlib::TextBox>(title.payload);
  EXPECT_EQ(box.text.PlainText(), "Home");
  EXPECT_EQ(box.boxMode, 1);
  EXPECT_TRUE(box.text.elements[0].style.bold);
  EXPECT_EQ(box.text.elements[0].style.size, 32);
  // The text's color key ends up as the fill of the box's style: #1a237e is stored as FF, 7E, 23,
  // 1A.
  EXPECT_EQ(box.style.fill.colors[0], 0xFF7E231Au);
  EXPECT_FALSE(box.style.stroked);
  // No measurer: 4 characters at 32 are 76.8 wide, centred on 400.
  EXPECT_EQ(title.properties.at("align"), "center");
  // The measured width is kept as text with three decimals. It comes from 4 * 32 * 0.6, so the
  // estimate for one character is 0.6 of the size.
  EXPECT_EQ(title.properties.at("aw"), "76.800");
  EXPECT_DOUBLE_EQ(box.left, 400 - 38.4);
  // Finding the anchor again from the stored box must give back the x of the line: 361.6 + 38.4 is
  // 400.
  EXPECT_DOUBLE_EQ(TextAnchorX(drawing, drawing.FindByName("title")), 400);
}

// Each row is one faulty line with the exact message expected for it. Numbers fail in two ways:
// 1e308 can be read but is out of range, while nan, inf and 1e400 are refused as bad numbers or
// bad points.
TEST(DrawLangExecutor, BadLinesAreReportedAndLeaveNoObject) {
  struct Case {
    const char* line;
    const char* message;
  };
  const Case cases[] = {
      {"x=1 rect", "missing command word"},
      {"text t \"open", "unterminated quote"},
      {"circle c", "unknown command 'circle'"},
      {"text t", "'text' needs the quoted text"},
      {"rect canvas x=0 y=0 w=1 h=1", "'canvas' is reserved"},
      {"rect aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa x=0 y=0 w=1 h=1",
       "bad name 'aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa'"},
      {"rect a y=0 w=1 h=1", "missing x"},
      {"rect a x=nan y=0 w=1 h=1", "bad number for x 'nan'"},
      {"rect a x=1e308 y=0 w=1 h=1", "x is out of range"},
      {"rect a x=0 y=0 w=-1 h=1", "w cannot be negative"},
      {"rect a x=0 y=0 w=1 h=1 radius=-2", "radius cannot be negative"},
      {"rect a x=0 y=0 w=1 h=1 fill=blurple", "bad colour for fill 'blurple'"},
      {"rect a x=0 y=0 w=1 h=1 width=-2", "width cannot be negative"},
      {"rect a x=0 y=0 w=1 h=1 opacity=inf", "bad number for opacity 'inf'"},
      {"ellipse e cx=1 cy=1 rx=-1 ry=1", "rx cannot be negative"},
      {"line l from=0,0 to=1e400,0", "bad point for to '1e400,0'"},
      {"polyline p points=\"0,0 1e400,1\"", "bad points '0,0 1e400,1'"},
      {"polyline p points=\"0,0 1,1\" closed=maybe", "bad yes/no for closed 'maybe'"},
      {"path p", "missing d"},
      {"path p d=\"M 5 5\"", "path: no segments"},
      {"arrow a from=10,10 to=10,10", "arrow: from and to are the same point"},
      {"text t \"x\" size=0", "size must be greater than 0"},
      {"text t \"x\" size=-1", "size cannot be negative"},
      {"text t \"x\" color=none", "bad colour for color 'none'"},
      {"text t \"x\" align=middle", "bad value for align 'middle'"},
      {"canvas 800 500", "canvas size cannot change (1000x700)"},
      {"canvas 0 500", "bad canvas size '0'"},
      {"update canvas", "update canvas: only bg= can change"},
      {"canvas 1000 700 bg=blurple", "bad colour for bg 'blurple'"},
      {"front ghost", "unknown name 'ghost'"},
      {"keep ghost kind=rect box=0,0,1,1", "unknown name 'ghost'"},
      {"gradient g linear", "a gradient needs stops="},
  };
  for (const Case& c : cases) {
    // A new drawing for each row keeps names and objects of one row from changing the message of
    // the next.
    pathlib::Document drawing;
    const RunReport report = RunText(drawing, c.line);
    ASSERT_EQ(report.lines.size(), 1u) << c.line;
    EXPECT_EQ(report.lines[0].status, LineStatus::Skipped) << c.line;
    EXPECT_EQ(report.lines[0].message, c.message) << c.line;
    // A count of 1 is the root alone, so the refused line has left no half-made object behind.
    EXPECT_EQ(drawing.Count(), 1u) << c.line;
    // The canvas rows must not mark the canvas as given either, even where the size was right and
    // just the colour was bad.
    EXPECT_FALSE(report.canvasGiven) << c.line;
  }
}

// A warned line still makes its object, with a default in place of what could not be used.
TEST(DrawLangExecutor, WarningsKeepTheLine) {
  struct Case {
    const char* line;
    const char* message;
  };
  const Case cases[] = {
      {"rect r x=0 y=0 w=1 h=1 colour=red", "unknown key 'colour' ignored"},
      {"rect r x=0 y=0 w=1 h=1 fill=gradient stroke=gradient", "gradient cannot be created; default used"},
      {"rect r x=0 y=0 w=1 h=1 dash=4,2", "dash not supported yet; drawn solid"},
      {"rect r x=0 y=0 w=1 h=1 fill=url(#nosuch)", "unknown gradient 'nosuch'; default used"},
      {"arrow a from=0,0 to=90,0 stroke=none", "arrow needs a stroke; drawn with the default"},
      {"text t \"Hi\" color=url(#sky)", "gradients on text are not supported; colour left as it was"},
  };
  for (const Case& c : cases) {
    pathlib::Document drawing;
    const RunReport report = RunText(drawing, c.line);
    EXPECT_EQ(report.lines[0].status, LineStatus::Warned) << c.line;
    EXPECT_EQ(report.lines[0].message, c.message) << c.line;
    // The arrow row gives one child as well, because its shaft and head sit together in a group.
    EXPECT_EQ(drawing.GetNode(drawing.rootId).children.size(), 1u) << c.line;
  }
  // Four ways to ask for a solid line, in mixed case, pass without a message. So does a gradient
  // reference with a dot in its name, and the fill then stays the default white.
  for (const char* quiet : {"dash=None", "dash=NO", "dash=Solid", "dash=0", "fill=url(#bad.name)"}) {
    pathlib::Document drawing;
    EXPECT_EQ(RunText(drawing, std::string("rect r x=0 y=0 w=1 h=1 ") + quiet).lines[0].status, LineStatus::Applied)
        << quiet;
    EXPECT_EQ(StyleNamed(drawing, "r").fill.colors[0], 0xFFFFFFFFu);
  }
}

TEST(DrawLangExecutor, LineCap) {
  pathlib::Document drawing;
  AiDrawRunOptions options;
  // With a cap of zero the malformed second line gets the cap's message too, so the cap is tested
  // before the line's own faults are reported.
  options.lineCap = 0;
  RunReport report = RunText(drawing, "rect a x=0 y=0 w=1 h=1\nx=1 bad\n", options);
  ASSERT_EQ(report.lines.size(), 2u);
  for (const LineReport& line : report.lines) EXPECT_EQ(line.message, "too many lines");
  // Each refused line carries its short message, but the run as a whole gets one summary.
  EXPECT_EQ(report.messages, std::vector<std::string>{"too many lines; only the first 0 were applied"});

  // Invalid lines count; a gradient beyond the cap is still defined.
  options.lineCap = 2;
  report = RunText(drawing,
               "x=1 bad\nrect r x=10 y=20 w=200 h=100 fill=url(#sky)\ngradient sky radial stops=red,blue\n"
               "rect s x=0 y=0 w=1 h=1\n",
               options);
  // The malformed first line has used one of the two places, so the rectangle is the last line to
  // be carried out.
  EXPECT_EQ(report.lines[1].status, LineStatus::Applied) << report.lines[1].message;
  // This is the gradient line. It is reported as over the cap, yet its definition counts, and so
  // the rectangle drawn before it ends up with a radial fill.
  EXPECT_EQ(report.lines[2].message, "too many lines");
  EXPECT_EQ(report.lines[3].message, "too many lines");
  EXPECT_EQ(report.messages.size(), 1u);
  EXPECT_EQ(StyleNamed(drawing, "r").fill.kind, pathlib::kPaintRadial);
}

// A name used again replaces the old object with a new one of another kind, in the old stacking
// place and with a warning.
TEST(DrawLangExecutor, ReplacementKeepsThePlace) {
  pathlib::Document drawing;
  const RunReport report =
      RunText(drawing, "rect a x=0 y=0 w=1 h=1\nrect b x=0 y=0 w=1 h=1\nellipse a cx=5 cy=5 rx=2 ry=2\n");
  EXPECT_EQ(report.lines[2].status, LineStatus::Warned);
  EXPECT_EQ(report.lines[2].message, "replaced 'a'");
  EXPECT_EQ(TopNames(drawing), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(std::get<pathlib::ShapeObject>(Named(drawing, "a").payload).shapeKind, pathlib::ShapeKind::Ellipse);
  // The first rectangle's id is gone from the touched ids.
  EXPECT_EQ(report.touchedIds, (std::vector<uint32_t>{3, 4}));
}

// All six objects are made in one run, and the references taken below stay good because nothing
// changes the drawing afterwards.
TEST(DrawLangExecutor, StylesAndOpacity) {
  pathlib::Document drawing;
  RunText(drawing,
      "rect r x=0 y=0 w=10 h=10\nline l from=0,0 to=9,9\n"
      "rect n x=0 y=0 w=1 h=1 fill=none stroke=transparent\n"
      "rect h x=0 y=0 w=1 h=1 fill=#ff000080 opacity=0.5\n"
      "rect o x=0 y=0 w=1 h=1 opacity=7\nrect z x=0 y=0 w=1 h=1 opacity=-1\n");
  const auto& r = StyleNamed(drawing, "r");
  EXPECT_TRUE(r.filled && r.stroked);
  // These are the defaults for a shape with no style keys: white fill and a dark grey outline of
  // width 2.
  EXPECT_EQ(r.fill, SolidColourPaint(0xFFFFFFFF));
  EXPECT_EQ(r.outline, SolidColourPaint(0xFF333333));
  EXPECT_EQ(r.width, 2);
  EXPECT_FALSE(StyleNamed(drawing, "l").filled);
  // Both words, none and transparent, turn the paint off through its flag and not through an alpha
  // of zero.
  EXPECT_FALSE(StyleNamed(drawing, "n").filled || StyleNamed(drawing, "n").stroked);
  // Opacity multiplies the colour's own alpha: 0x80 is 128, and half of it is 64.
  EXPECT_EQ(StyleNamed(drawing, "h").fill.colors[0] >> 24, 64u);
  // The outline was not given, so its default is opaque, and 255 * 0.5 = 127.5 is rounded up to
  // 128.
  EXPECT_EQ(StyleNamed(drawing, "h").outline.colors[0] >> 24, 128u);
  // Opacity is held between 0 and 1, so 7 acts as 1 here and -1 acts as 0 on the next object.
  EXPECT_EQ(StyleNamed(drawing, "o").fill.colors[0] >> 24, 255u);
  EXPECT_EQ(StyleNamed(drawing, "z").outline.colors[0] >> 24, 0u);
  // An opacity of zero makes the outline invisible but leaves it switched on, unlike stroke=none.
  EXPECT_TRUE(StyleNamed(drawing, "z").stroked);
}

// The references stand before both definitions of the same name, so the gradients have to be known
// before paints are settled. Shapes and lines take the gradient, while the arrow and the text keep
// a plain colour and say so.
TEST(DrawLangExecutor, GradientReferences) {
  pathlib::Document drawing;
  const RunReport report = RunText(drawing,
                               "rect r x=10 y=20 w=200 h=100 fill=url(#sky) opacity=0.5\n"
                               "line l from=0,0 to=90,0 stroke=url(#sky)\n"
                               "arrow a from=0,0 to=90,0 stroke=url(#sky)\n"
                               "text t 'Hi' x=0 y=0 fill=url(#sky)\n"
                               "gradient sky linear stops=red,blue\n"
                               "gradient sky radial stops=red,blue\n");
  EXPECT_EQ(report.lines[0].message, "opacity ignored on gradient");
  const auto& r = StyleNamed(drawing, "r");
  EXPECT_EQ(r.fill.kind, pathlib::kPaintRadial);  // the later definition wins
  // The radial centre is worked out from the box of the rectangle: 10 + 200 / 2 is 110 and 20 +
  // 100 / 2 is 70.
  EXPECT_EQ(r.fill.p0, (pathlib::Point{110, 70}));
  // Opacity is dropped for the gradient fill alone; the plain outline of the same object is still
  // halved.
  EXPECT_EQ(r.outline.colors[0] >> 24, 128u);
  EXPECT_EQ(StyleNamed(drawing, "l").outline.kind, pathlib::kPaintRadial);
  EXPECT_EQ(report.lines[2].message, "gradient ignored on 'a'");
  // Two warnings on one line are joined by a semicolon. The fill key is unknown when a text is
  // made, yet the gradient it asked for is still reported.
  EXPECT_EQ(report.lines[3].message, "unknown key 'fill' ignored; gradient ignored on 't'");
  // The first definition is overruled by the second but remains a valid line.
  EXPECT_EQ(report.lines[4].status, LineStatus::Applied);
}

TEST(DrawLangExecutor, TextDefaultsAndAlignment) {
  pathlib::Document drawing;
  AiDrawRunOptions options;
  // A fixed rule of half the size for each byte takes the place of real fonts, so the widths below
  // can be worked out by hand.
  options.measureText = [](const std::string& text, double size, bool) {
    return TextExtent{double(text.size()) * size * 0.5, size};
  };
  RunText(drawing,
      "text a \"plain\"\ntext b \"x\" opacity=0.5 color=#ff000080\n"
      "text c \"wide line\\nab\" x=400 y=10 size=10 align=center\n"
      "text d \"abcd\\nab\" x=400 y=10 size=10 align=right\n",
      options);
  const auto& a = std::get<pathlib::TextBox>(Named(drawing, "a").payload);
  // Without x and y a text starts at the origin, and without the other keys it has size 20 and a
  // near-black colour.
  EXPECT_EQ(a.left, 0);
  EXPECT_EQ(a.top, 0);
  EXPECT_EQ(a.text.elements[0].style.size, 20);
  EXPECT_EQ(a.style.fill.colors[0], 0xFF111111u);
  // A text without an align key gets no such property, so its absence stands for the default.
  EXPECT_FALSE(Named(drawing, "a").properties.contains("align"));
  EXPECT_EQ(std::get<pathlib::TextBox>(Named(drawing, "b").payload).style.fill.colors[0] >> 24, 64u);

  const uint32_t c = drawing.FindByName("c");
  const auto& box = std::get<pathlib::TextBox>(drawing.GetNode(c).payload);
  // The widest line decides: "wide line" has 9 characters, and 9 * 10 * 0.5 is 45.
  EXPECT_EQ(drawing.GetNode(c).properties.at("aw"), "45.000");
  EXPECT_DOUBLE_EQ(box.left, 400 - 22.5);
  const auto paragraphs = box.text.Paragraphs();
  ASSERT_EQ(paragraphs.size(), 2u);
  EXPECT_DOUBLE_EQ(paragraphs[0].style.left_indent, 0);
  // Shorter lines are centred by an indent inside the box: "ab" is 10 wide, and (45 - 10) / 2 is
  // 17.5.
  EXPECT_DOUBLE_EQ(paragraphs[1].style.left_indent, 17.5);
  EXPECT_DOUBLE_EQ(TextAnchorX(drawing, c), 400);
  const uint32_t d = drawing.FindByName("d");
  // For right alignment the indent is the whole difference: "abcd" is 20 wide and "ab" 10, so the
  // second line moves in by 10.
  EXPECT_DOUBLE_EQ(std::get<pathlib::TextBox>(drawing.GetNode(d).payload).text.Paragraphs()[1].style.left_indent, 10);
  // The anchor of a right-aligned text is its right edge, so the box runs from 380 to 400.
  EXPECT_DOUBLE_EQ(TextAnchorX(drawing, d), 400);

  // Without a measurer 10 characters at size 20 count as 120 wide.
  pathlib::Document plain;
  RunText(plain, "text t \"0123456789\" align=right x=500\n");
  EXPECT_EQ(Named(plain, "t").properties.at("aw"), "120.000");
}

TEST(DrawLangExecutor, CanvasRecords) {
  pathlib::Document drawing;
  RunReport report = RunText(drawing, "canvas 1000 700\n");
  EXPECT_EQ(report.lines[0].status, LineStatus::Applied);
  // A canvas line that repeats the size and gives no colour is accepted, but has nothing to
  // record.
  EXPECT_FALSE(report.canvasGiven);
  report = RunText(drawing, "update canvas bg=#000000\n");
  EXPECT_EQ(report.lines[0].status, LineStatus::Applied) << report.lines[0].message;
  EXPECT_TRUE(report.canvasGiven);
  // The update names no size, so the report takes the width from the options of the run.
  EXPECT_EQ(report.canvasWidth, 1000);
  EXPECT_EQ(report.background, 0xFF000000u);
  report = RunText(drawing, "canvas 1000 700 bg=white\ncanvas 1000 700\n");
  // The second canvas line gives no colour and must not wipe out the white set by the first.
  EXPECT_EQ(report.background, 0xFFFFFFFFu);
  EXPECT_TRUE(report.backgroundGiven);
  report = RunText(drawing, "canvas 1000 700 bg=none\n");
  // A background of none is recorded as fully transparent. The flag is what separates it from a
  // background that was never given.
  EXPECT_EQ(report.background, 0u);
  EXPECT_TRUE(report.backgroundGiven);
  EXPECT_EQ(drawing.Count(), 1u);
}

// When the existing drawing is protected, a new object with a taken name gets the next free
// number, and later lines that use the old name reach the new object. Existing objects the reply
// does not rename cannot be changed.
TEST(DrawLangExecutor, AddDrawingRenamesAndProtects) {
  pathlib::Document drawing;
  RunText(drawing, "ellipse sun cx=1 cy=1 rx=1 ry=1\nrect house x=0 y=0 w=1 h=1\n");
  AiDrawRunOptions options;
  options.protectExisting = true;
  RunReport report = RunText(drawing,
                         "ellipse sun cx=50 cy=50 rx=9 ry=9\nfront sun\nfront house\nrect new x=0 y=0 w=1 h=1\n",
                         options);
  EXPECT_EQ(report.lines[0].status, LineStatus::Warned);
  EXPECT_EQ(report.lines[0].message, "named 'sun_2'; 'sun' is taken");
  // This front acts on sun_2. The old sun is protected and would have been refused, as house is on
  // the next line.
  EXPECT_EQ(report.lines[1].status, LineStatus::Applied);
  EXPECT_EQ(report.lines[2].message, "'house' belongs to the existing drawing; Add drawing cannot change it");
  EXPECT_EQ(report.lines[3].status, LineStatus::Applied);
  EXPECT_EQ(TopNames(drawing), (std::vector<std::string>{"sun", "house", "sun_2", "new"}));
  // The old ellipse is where it was, with its corner at 1 - 1 = 0 in both directions.
  EXPECT_EQ(std::get<pathlib::ShapeObject>(Named(drawing, "sun").payload).p0, (pathlib::Point{0, 0}));

  // A name the reply creates is directed to its new name on every line.
  report = RunText(drawing, "front house\nrect house x=0 y=0 w=5 h=5\nfront house\n", options);
  // The new name is settled before the first line runs, so even a line ahead of the rectangle is
  // pointed to house_2, which does not exist at that moment.
  EXPECT_EQ(report.lines[0].message, "unknown name 'house_2'");
  EXPECT_EQ(report.lines[1].message, "named 'house_2'; 'house' is taken");
  EXPECT_EQ(report.lines[2].status, LineStatus::Applied);

  // sun and sun_2 both exist now: the next new sun is sun_3.
  report = RunText(drawing, "ellipse sun cx=5 cy=5 rx=1 ry=1\n", options);
  EXPECT_EQ(report.lines[0].message, "named 'sun_3'; 'sun' is taken");
}

// Selecting a group opens its members to change as well. An object outside is refused even when a
// line would redraw it, while a new name is allowed and can be used by later lines.
TEST(DrawLangExecutor, EditSelectionRefusals) {
  pathlib::Document drawing;
  RunText(drawing, "rect c x=0 y=0 w=1 h=1\nrect top x=0 y=0 w=1 h=1\nrect other x=0 y=0 w=1 h=1\n");
  const uint32_t group = drawing.Group({drawing.FindByName("c"), drawing.FindByName("other")});
  ASSERT_TRUE(drawing.Rename(group, "g"));
  AiDrawRunOptions options;
  // Just the group's id is given, so the lines on c pass because c lies inside it.
  options.selectedIds = {group};
  const RunReport report = RunText(drawing,
                               "front c\nfront top\nrect top x=5 y=5 w=1 h=1\nrect fresh x=1 y=1 w=2 h=2\n"
                               "ellipse c cx=1 cy=1 rx=1 ry=1\nfront fresh\n",
                               options);
  EXPECT_EQ(report.lines[0].status, LineStatus::Applied);
  EXPECT_EQ(report.lines[1].message, "'top' is not in the selection");
  EXPECT_EQ(report.lines[2].message, "'top' is not in the selection");
  EXPECT_EQ(report.lines[3].status, LineStatus::Applied);
  EXPECT_EQ(report.lines[4].message, "replaced 'c'");
  EXPECT_EQ(report.lines[5].status, LineStatus::Applied);
  // The refused rectangle has not replaced the old one, whose corner is still 0,0 and not 5,5.
  EXPECT_EQ(std::get<pathlib::ShapeObject>(Named(drawing, "top").payload).p0, (pathlib::Point{0, 0}));
  // The ellipse that replaces c is put into the same group and not at the top level.
  EXPECT_EQ(drawing.GetNode(drawing.FindByName("c")).parent, group);

  // An edge line passes whole when its existing edge group is selected.
  pathlib::Document diagram;
  const uint32_t edge = diagram.AddGroup(0);
  diagram.Rename(edge, "a>b");
  const uint32_t a = diagram.AddGroup(0);
  diagram.Rename(a, "a");
  // Of the groups made here, just the one named "a>b" is selected. Its end a is not, and no object
  // is named b, yet the line must pass.
  SelectionScope scope{{edge}, {1, edge, a}};
  ParsedCommand line{"edge", {"a", "b"}, {}};
  EXPECT_NO_THROW(CheckSelectionScope(diagram, scope, line));
  // With an id that is none of these groups selected, the same line is refused, and the check
  // reports that by throwing Skip.
  scope.selectedIds = {999};
  EXPECT_THROW(CheckSelectionScope(diagram, scope, line), Skip);
}

}  // namespace
}  // namespace drawlang

namespace drawlang {
namespace {

// A text object holds at most 10,000 characters (not bytes); a run carries
// out at most 1 MiB of line text and reports the rest as the line cap does.
TEST(DrawLangExecutor, TextCaps) {
  std::string accents;
  // Each of these letters takes two bytes in UTF-8, so the string is 20,000 bytes long but 10,000
  // characters. A limit counted in bytes would refuse it.
  for (int i = 0; i < 10000; ++i) accents += "\xC3\xA9";
  const struct {
    std::string words;
    LineStatus status;
    std::string message;
  } cases[] = {
      {accents, LineStatus::Applied, ""},
      {std::string(10000, 'a'), LineStatus::Applied, ""},
      {std::string(10001, 'a'), LineStatus::Skipped, "text too long (the limit is 10,000 characters)"},
      {accents + "\xC3\xA9", LineStatus::Skipped, "text too long (the limit is 10,000 characters)"},
  };
  for (const auto& c : cases) {
    pathlib::Document drawing;
    const RunReport report = RunText(drawing, "text t \"" + c.words + "\" x=0 y=0");
    ASSERT_EQ(report.lines.size(), 1u);
    EXPECT_EQ(report.lines[0].status, c.status) << c.words.size();
    EXPECT_EQ(report.lines[0].message, c.message) << c.words.size();
    // The object exists just when the line was applied: a text over the limit is refused whole and
    // not cut short.
    EXPECT_EQ(drawing.FindByName("t") != 0, c.status == LineStatus::Applied);
  }

  EXPECT_EQ(AiDrawRunOptions{}.textCap, 1048576u);
  AiDrawRunOptions options;
  options.textCap = 100;  // each line below is 22 bytes and its line end
  pathlib::Document drawing;
  const RunReport report = RunText(drawing,
                                   "rect a x=0 y=0 w=1 h=1\nrect b x=0 y=0 w=1 h=1\nrect c x=0 y=0 w=1 h=1\n"
                                   "rect d x=0 y=0 w=1 h=1\nrect e x=0 y=0 w=1 h=1\nrect f x=0 y=0 w=1 h=1\n",
                                   options);
  ASSERT_EQ(report.lines.size(), 6u);
  // Four lines with their line ends make 4 * 23 = 92 bytes, which fits in 100. The fifth would
  // bring the sum to 115, so it and the one after it are refused.
  EXPECT_EQ(report.lines[3].status, LineStatus::Applied);
  EXPECT_EQ(report.lines[4].message, "too much text");
  EXPECT_EQ(report.lines[5].message, "too much text");
  // The summary counts the lines that were carried out, and it appears once although two lines
  // were refused.
  EXPECT_EQ(report.messages, std::vector<std::string>{"too much text; only the first 4 lines were applied"});
  EXPECT_NE(drawing.FindByName("d"), 0u);
  EXPECT_EQ(drawing.FindByName("e"), 0u);
}

}  // namespace
}  // namespace drawlang
