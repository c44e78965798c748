// Diagrams: the layered layout on hand-worked cases, the node, edge and
// layout lines, placement on the canvas across runs (a node moved by hand
// stays where it was put), updates of nodes and edges, deletion of nodes
// with their edges, and a diagram larger than the picture.
#include <gtest/gtest.h>

#include "drawlang/Diagrams.h"

namespace drawlang {
namespace {

using Points = std::vector<pathlib::Point>;
// Centred on x 500 and y 350, which is where the expected box positions below come from. Across,
// it is a 1000-wide picture less 40 on each side.
const pathlib::Rect kArea{40, 40, 960, 660};

LayoutNode Box(const std::string& name, double w = 120, double h = 56) { return {name, w, h, false, 0, 0}; }

// Turns a rectangle into a vector so that one comparison covers its four sides and a failure
// prints them.
std::vector<double> Corners(const pathlib::Rect& r) { return {r.x0, r.y0, r.x1, r.y1}; }

TEST(DrawLangLayout, HandWorkedCases) {
  const DiagramLayout empty = DiagramLayout::Run({}, {}, false, kArea);
  EXPECT_TRUE(empty.boxes.empty());
  // With no nodes there is nothing to enclose, and the bounds are the area itself.
  EXPECT_EQ(Corners(empty.bounds), Corners(kArea));

  const DiagramLayout one = DiagramLayout::Run({Box("a")}, {}, false, kArea);
  // A box of 120 is centred on x 500, giving 440 to 560, and the first band starts at the top of
  // the area.
  EXPECT_EQ(Corners(one.boxes.at("a")), (std::vector<double>{440, 40, 560, 96}));
  EXPECT_EQ(Corners(one.bounds), (std::vector<double>{440, 40, 560, 96}));

  const std::vector<LayoutNode> chain = {Box("a"), Box("b"), Box("c")};
  const DiagramLayout straight = DiagramLayout::Run(chain, {{"a", "b"}, {"b", "c"}}, false, kArea);
  // Bands are 56 high with gaps of 60, so their tops are 40, 156 and 272. A route leaves at the
  // bottom, has a point in the middle of the gap at 126 and enters at the next top.
  EXPECT_EQ(straight.boxes.at("b").y0, 156);
  EXPECT_EQ(straight.boxes.at("c").y0, 272);
  EXPECT_EQ(straight.routes.at("a>b"), (Points{{500, 96}, {500, 126}, {500, 156}}));

  const DiagramLayout longEdge = DiagramLayout::Run(chain, {{"a", "b"}, {"b", "c"}, {"a", "c"}}, false, kArea);
  // The edge has to pass the band of b. It turns aside in the gap at 126, goes down at 572, which
  // is 12 beyond b's right side, and comes back to the centre at 242, the middle of the second
  // gap.
  EXPECT_EQ(longEdge.routes.at("a>c"),
            (Points{{500, 96}, {500, 126}, {572, 126}, {572, 242}, {500, 242}, {500, 272}}));

  const DiagramLayout cycle =
      DiagramLayout::Run({Box("a"), Box("b")}, {{"a", "b"}, {"b", "a"}, {"a", "b"}, {"a", "zz"}}, false, kArea);
  EXPECT_EQ(cycle.boxes.at("b").y0, 156);
  // The edge that closes the cycle does not move the layers. It runs up beside the boxes, from the
  // middle of b's right side at 156 + 28 to the middle of a's at 40 + 28.
  EXPECT_EQ(cycle.routes.at("b>a"), (Points{{560, 184}, {572, 184}, {572, 68}, {560, 68}}));
  // The repeated a>b shares one route, and the edge to the unknown "zz" is dropped.
  EXPECT_EQ(cycle.routes.size(), 2u);

  const DiagramLayout loops = DiagramLayout::Run({Box("a"), Box("s", 120, 24)}, {{"a", "a"}, {"s", "s"}}, false, kArea);
  const pathlib::Rect a = loops.boxes.at("a");
  const double yc = (a.y0 + a.y1) / 2;
  EXPECT_EQ(loops.routes.at("a>a"), (Points{{a.x1, yc - 10}, {a.x1 + 20, yc - 10}, {a.x1 + 20, yc + 10}, {a.x1, yc + 10}}));
  const pathlib::Rect s = loops.boxes.at("s");
  // A loop normally leaves and returns 10 from the middle of the side. On a box only 24 high this
  // shrinks to 6, so that both ends stay well within the side.
  EXPECT_EQ(loops.routes.at("s>s")[0], (pathlib::Point{s.x1, (s.y0 + s.y1) / 2 - 6}));

  const DiagramLayout across = DiagramLayout::Run(chain, {{"a", "b"}, {"b", "c"}}, true, kArea);
  // Running to the right, layers advance in x from the left side of the area and boxes are centred
  // on y 350. The gap of 60 puts b at 160 + 60.
  EXPECT_EQ(Corners(across.boxes.at("a")), (std::vector<double>{40, 322, 160, 378}));
  EXPECT_EQ(across.boxes.at("b").x0, 220);

  // A pinned node in the band pushes the free nodes of its layer beyond it.
  std::vector<LayoutNode> pinned = {Box("p"), Box("q")};
  pinned[0].pinned = true;
  pinned[0].x = 440;
  pinned[0].y = 40;
  const DiagramLayout pushed = DiagramLayout::Run(pinned, {}, false, kArea);
  EXPECT_EQ(Corners(pushed.boxes.at("p")), (std::vector<double>{440, 40, 560, 96}));
  // The pinned box ends at 560 and neighbours in a band are 40 apart.
  EXPECT_EQ(pushed.boxes.at("q").x0, 600);
}

TEST(DrawLangDiagram, NodeSizes) {
  // No measuring function is set, so a character counts as 0.6 of the font size of 18.
  const AiDrawRunOptions options;
  const std::string twenty(20, 'x');
  // Twenty characters take 216, plus 40 of padding. A diamond is 1.4 times as wide, because its
  // corners leave less room for text: 256 becomes 358.4.
  EXPECT_DOUBLE_EQ(NodeSize(options, "box", twenty).width, 256);
  EXPECT_DOUBLE_EQ(NodeSize(options, "diamond", twenty).width, 358.4);
  EXPECT_DOUBLE_EQ(NodeSize(options, "diamond", twenty).height, 90);
  // The text would need only 61.6; 120 is the smallest width.
  EXPECT_DOUBLE_EQ(NodeSize(options, "box", "ab").width, 120);
  // Characters beyond the 200th no longer widen the node.
  EXPECT_DOUBLE_EQ(NodeSize(options, "box", std::string(250, 'x')).width, 0.6 * 18 * 200 + 40);
}

// Each call is a separate run on the same drawing, so tests can check what one run leaves for the
// next.
RunReport RunText(pathlib::Document& drawing, const std::string& text) {
  return Execute(drawing, ParseLines(text), AiDrawRunOptions{});
}

// Relies on the outline being the first child of a node's group.
pathlib::Rect OutlineOf(pathlib::Document& drawing, const std::string& name) {
  return drawing.VisibleBounds(drawing.GetNode(drawing.FindByName(name)).children.at(0));
}

// Finds a direct child by kind, passing over the first skip matches. The count goes down only when
// the kind matches, so skip 1 with paths gives an edge's head, the path after its line. Returns 0
// when there is none.
uint32_t Child(pathlib::Document& drawing, const std::string& name, pathlib::NodeKind kind, size_t skip = 0) {
  for (uint32_t child : drawing.GetNode(drawing.FindByName(name)).children) {
    if (drawing.GetNode(child).Kind() == kind && skip-- == 0) return child;
  }
  return 0;
}

TEST(DrawLangDiagram, PlacementAndPinnedNodes) {
  pathlib::Document drawing;
  RunReport report = RunText(drawing, "node a\n");
  EXPECT_EQ(report.lines[0].status, LineStatus::Applied) << report.lines[0].message;
  EXPECT_EQ(Corners(OutlineOf(drawing, "a")), (std::vector<double>{440, 40, 560, 96}));
  // The layout stores the position it gave a node in these two properties, which lets a later run
  // tell its own placement from a move by hand.
  EXPECT_EQ(GetProperty(drawing, drawing.FindByName("a"), "lx"), "440.000");
  EXPECT_EQ(GetProperty(drawing, drawing.FindByName("a"), "ly"), "40.000");
  EXPECT_NE(FindDiagram(drawing), 0u);

  report = RunText(drawing, "layout\n");
  EXPECT_EQ(Corners(OutlineOf(drawing, "a")), (std::vector<double>{440, 40, 560, 96}));

  report = RunText(drawing, "move a dx=100\n");
  // Moving the node replaces the stored position with this marker. From then on the layout treats
  // it as pinned, and it stays at 540 when b is added.
  EXPECT_EQ(GetProperty(drawing, drawing.FindByName("a"), "lx"), "-1e9");
  report = RunText(drawing, "node b\nedge a b\n");
  for (const LineReport& line : report.lines) EXPECT_EQ(line.status, LineStatus::Applied) << line.text << line.message;
  EXPECT_EQ(Corners(OutlineOf(drawing, "a")), (std::vector<double>{540, 40, 660, 96}));
  const pathlib::Rect b = OutlineOf(drawing, "b");
  EXPECT_EQ(b.y0, 156);
  // The edge runs from a's bottom to b's top and ends in a head.
  const uint32_t line = Child(drawing, "a>b", pathlib::kPath);
  ASSERT_NE(line, 0u);
  const auto& nodes = std::get<pathlib::PathObject>(drawing.GetNode(line).payload).path.nodes;
  EXPECT_EQ(nodes.front().Position(), (pathlib::Point{600, 96}));
  EXPECT_EQ(nodes.back().y, 156);
  EXPECT_NE(Child(drawing, "a>b", pathlib::kPath, 1), 0u);
  // Edges lie beneath the nodes.
  EXPECT_EQ(drawing.GetNode(FindDiagram(drawing)).children.front(), drawing.FindByName("a>b"));
}

TEST(DrawLangDiagram, LineOutcomes) {
  struct Case {
    std::string text;
    size_t line;
    LineStatus status;
    const char* message;
  };
  // The line member is a zero-based index into the report. An edge may come before its nodes,
  // since its ends are looked up once the other lines are done, but a plain rect never counts as a
  // node.
  const Case cases[] = {
      {"rect a x=0 y=0 w=5 h=5\nnode b\nedge a b\n", 2, LineStatus::Skipped, "unknown node 'a'"},
      {"edge a b\nnode a\nnode b\n", 0, LineStatus::Applied, ""},
      {"edge a\n", 0, LineStatus::Skipped, "'edge' needs FROM and TO"},
      {"edge a b!\n", 0, LineStatus::Skipped, "bad name 'b!'"},
      {"node a\nnode b\nedge a b stroke=none\n", 2, LineStatus::Warned, "edge needs a stroke; drawn with the default"},
      {"node a \"A\"\nnode a \"B\" shape=round\n", 1, LineStatus::Warned, "replaced 'a'"},
      {"rect a x=0 y=0 w=5 h=5\nnode a\n", 1, LineStatus::Warned, "replaced 'a'"},
      {"node a\nnode b\nedge a b\nnode a>b\n", 3, LineStatus::Skipped, "bad name 'a>b'"},
      {"layout\n", 0, LineStatus::Skipped, "there is no diagram to lay out"},
      {"layout direction=right\n", 0, LineStatus::Applied, ""},
      {"node a shape=star\n", 0, LineStatus::Skipped, "bad value for shape 'star'"},
      {"node a\ngroup g a a\n", 1, LineStatus::Skipped, "diagram parts cannot be grouped"},
      {"node a\nupdate a '" + std::string(10001, 'x') + "'\n", 1, LineStatus::Skipped,
       "text too long (the limit is 10,000 characters)"},
      {"node a '" + std::string(10001, 'x') + "'\n", 0, LineStatus::Skipped,
       "text too long (the limit is 10,000 characters)"},
      {"node a '" + std::string(10000, 'x') + "'\n", 0, LineStatus::Applied, ""},
  };
  for (const Case& c : cases) {
    // A fresh drawing for each case, so that names from one cannot satisfy another.
    pathlib::Document drawing;
    const RunReport report = RunText(drawing, c.text);
    ASSERT_LT(c.line, report.lines.size()) << c.text;
    EXPECT_EQ(report.lines[c.line].status, c.status) << c.text << report.lines[c.line].message;
    EXPECT_EQ(report.lines[c.line].message, c.message) << c.text;
  }
  pathlib::Document drawing;
  RunText(drawing, "node a\n");
  const uint32_t diagram = FindDiagram(drawing);
  // The diagram's own name is read from the drawing rather than written out here. A node may not
  // take it, although it may replace a node or a rect.
  EXPECT_EQ(RunText(drawing, "node " + drawing.GetNode(diagram).name + "\n").lines[0].message,
            "name '" + drawing.GetNode(diagram).name + "' is already taken");
}

TEST(DrawLangDiagram, UpdatesDeletesAndRelayout) {
  pathlib::Document drawing;
  RunText(drawing, "node start \"Start\"\nnode check\nnode end\nedge start check\nedge check end \"no\"\nedge start end\n");
  ASSERT_NE(drawing.FindByName("start>check"), 0u);

  // Node update: label replaced, coloured and centred; fill goes to the outline.
  RunReport report = RunText(drawing, "update start 'Start here' color=#ff0000 fill=#ffff00\n");
  EXPECT_EQ(report.lines[0].status, LineStatus::Applied) << report.lines[0].message;
  const uint32_t label = Child(drawing, "start", pathlib::kTextBox);
  const auto& box = std::get<pathlib::TextBox>(drawing.GetNode(label).payload);
  EXPECT_EQ(box.text.PlainText(), "Start here");
  // Colours are stored with red in the lowest byte and alpha in the highest, so #ff0000 becomes
  // 0xFF0000FF and #ffff00 becomes 0xFF00FFFF.
  EXPECT_EQ(box.style.fill.colors[0], 0xFF0000FFu);
  const pathlib::Rect body = OutlineOf(drawing, "start");
  // "Start here" has ten characters, 0.6 * 18 * 10 = 108 wide; half of the remaining width lies to
  // its left. The transform is added because the box may have been moved through it.
  EXPECT_NEAR(box.left + box.transform.tx, body.x0 + (body.x1 - body.x0 - 0.6 * 18 * 10) / 2, 1e-9);
  EXPECT_EQ(drawing.StyleOf(drawing.GetNode(drawing.FindByName("start")).children[0]).fill.colors[0], 0xFF00FFFFu);

  // Edge update: stroke and width on the line, the head filled alike; laid out again.
  report = RunText(drawing, "update check>end width=3 stroke=#00ff00 'yes'\nupdate check>end color=red\n");
  EXPECT_EQ(report.lines[0].status, LineStatus::Applied) << report.lines[0].message;
  // Edges take stroke and width but not color, which nodes accept for their label.
  EXPECT_EQ(report.lines[1].message, "cannot update 'color'");
  const uint32_t line = Child(drawing, "check>end", pathlib::kPath);
  const uint32_t head = Child(drawing, "check>end", pathlib::kPath, 1);
  EXPECT_EQ(drawing.StyleOf(line).width, 3);
  EXPECT_EQ(drawing.StyleOf(line).outline.colors[0], 0xFF00FF00u);
  // The head is a filled shape, so the stroke colour of the edge must reach its fill or line and
  // head would differ.
  EXPECT_EQ(drawing.StyleOf(head).fill.colors[0], 0xFF00FF00u);
  const auto& edgeLabel = std::get<pathlib::TextBox>(drawing.GetNode(Child(drawing, "check>end", pathlib::kTextBox)).payload);
  EXPECT_EQ(edgeLabel.text.PlainText(), "yes");
  // The label is the last child and so lies on top of the line and the head.
  EXPECT_EQ(drawing.GetNode(drawing.FindByName("check>end")).children.back(), Child(drawing, "check>end", pathlib::kTextBox));
  // An empty text removes the label altogether instead of leaving an empty text box.
  RunText(drawing, "update check>end ''\n");
  EXPECT_EQ(Child(drawing, "check>end", pathlib::kTextBox), 0u);

  // Deleting an edge by name, then a node with the edges that named it.
  EXPECT_EQ(RunText(drawing, "delete start>check\n").lines[0].status, LineStatus::Applied);
  EXPECT_EQ(drawing.FindByName("start>check"), 0u);
  EXPECT_NE(drawing.FindByName("start>end"), 0u);
  RunText(drawing, "delete start\n");
  EXPECT_EQ(drawing.FindByName("start>end"), 0u);
  EXPECT_NE(drawing.FindByName("check>end"), 0u);
  // The diagram was laid out again: check is now alone in the first band.
  EXPECT_EQ(OutlineOf(drawing, "check").y0, 40);
}

// With protectExisting set, new nodes and their edge must go together into a new diagram, not into
// the one an earlier run made.
TEST(DrawLangDiagram, ProtectedRunMakesItsOwnDiagram) {
  pathlib::Document drawing;
  RunText(drawing, "node a\n");
  const uint32_t existing = FindDiagram(drawing);
  AiDrawRunOptions options;
  options.protectExisting = true;
  const RunReport report = Execute(drawing, ParseLines("node x\nnode y\nedge x y\n"), options);
  for (const LineReport& line : report.lines) EXPECT_EQ(line.status, LineStatus::Applied) << line.text << line.message;
  const uint32_t fresh = drawing.GetNode(drawing.FindByName("x")).parent;
  EXPECT_NE(fresh, existing);
  EXPECT_EQ(drawing.GetNode(drawing.FindByName("y")).parent, fresh);
  EXPECT_EQ(drawing.GetNode(drawing.FindByName("x>y")).parent, fresh);
}

TEST(DrawLangDiagram, ReplacedEdgeKeepsItsPlace) {
  pathlib::Document drawing;
  RunText(drawing, "node a\nnode b\nnode c\nedge a b\nedge b c\n");
  const uint32_t diagram = FindDiagram(drawing);
  // The name is looked up afresh on each call, so the check holds even if the replaced edge has a
  // new id. What must not change is its position among the children, which decides the drawing
  // order.
  const auto index = [&](const std::string& name) {
    const auto& children = drawing.GetNode(diagram).children;
    return std::find(children.begin(), children.end(), drawing.FindByName(name)) - children.begin();
  };
  const auto before = index("a>b");
  RunText(drawing, "edge a b \"again\"\n");
  EXPECT_EQ(index("a>b"), before);
}

TEST(DrawLangDiagram, LargerThanThePictureIsScaledToFit) {
  std::string text = "node r\n";
  for (int i = 0; i < 10; ++i) text += "node n" + std::to_string(i) + "\nedge r n" + std::to_string(i) + "\n";
  pathlib::Document drawing;
  const RunReport report = RunText(drawing, text);
  ASSERT_EQ(report.messages.size(), 1u);
  // Ten boxes of 120 with gaps of 40 need 1560 + 80 across a 1000-wide picture.
  EXPECT_EQ(report.messages[0], "diagram scaled to 59% to fit the picture");
  const pathlib::Rect bounds = drawing.VisibleBounds(FindDiagram(drawing));
  EXPECT_GE(bounds.x0, 40 - 1e-6);
  EXPECT_LE(bounds.x1, 960 + 1e-6);
  EXPECT_NEAR(bounds.y0, 40, 1e-6);
  // The next run sees every node where the layout put it: nothing pinned.
  const RunReport again = RunText(drawing, "layout\n");
  const pathlib::Rect after = drawing.VisibleBounds(FindDiagram(drawing));
  EXPECT_LE(after.x1, 960 + 1e-6);
  for (int i = 0; i < 10; ++i) {
    const uint32_t id = drawing.FindByName("n" + std::to_string(i));
    EXPECT_NE(GetProperty(drawing, id, "lx"), "-1e9");
  }
}

// With a node placed by hand the diagram is not scaled: the run says that
// it reaches past the picture, which keeps its size, however large it is.
TEST(DrawLangDiagram, LargerThanThePictureWithAHandPlacedNodeSaysSo) {
  struct Case {
    int children;  // 120-wide nodes in one row under r
    const char* message;
  };
  for (const Case& c : {Case{10, "diagram is larger than the picture and reaches past its edge"},
                        Case{130, "diagram does not fit; the picture keeps its size"}}) {
    pathlib::Document drawing;
    RunText(drawing, "node r\n");
    // The move has its own run before the children are added, so the next run finds r already
    // marked as placed by hand.
    RunText(drawing, "move r dx=10\n");
    std::string text;
    for (int i = 0; i < c.children; ++i) text += "node n" + std::to_string(i) + "\nedge r n" + std::to_string(i) + "\n";
    const RunReport report = RunText(drawing, text);
    // Ten children need 1560 units and only reach past the edge; 130 need 130 * 120 + 129 * 40 =
    // 20760 and get the other message. The whole vector is compared, so no second message may
    // appear.
    EXPECT_EQ(report.messages, std::vector<std::string>{c.message}) << c.children << " children";
    // A lone node starts at 440, and the move added 10.
    EXPECT_EQ(OutlineOf(drawing, "r").x0, 450) << "the hand-placed node stays";
    EXPECT_EQ(OutlineOf(drawing, "n0").x1 - OutlineOf(drawing, "n0").x0, 120) << "nothing is scaled";
  }
}

}  // namespace
}  // namespace drawlang
