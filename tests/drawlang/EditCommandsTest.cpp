// The commands that change existing objects: update, move, delete, front,
// back and group, each as a table of lines run on a small fixture drawing
// with the expected outcome of the line and of the drawing.
#include <gtest/gtest.h>

#include <functional>

#include "drawlang/Diagrams.h"

namespace drawlang {
namespace {

// The order of these lines is the stacking order that the group tests compare with. The rectangle
// spans 40,10 to 240,110 and the ellipse 30,20 to 70,80. The two texts differ in alignment because
// x means the centre of one and the left edge of the other.
constexpr const char* kFixture =
    "rect r x=40 y=10 w=200 h=100\n"
    "ellipse e cx=50 cy=50 rx=20 ry=30\n"
    "line l from=0,0 to=10,10\n"
    "polyline p points=\"0,0 10,10 20,0\"\n"
    "arrow a1 from=0,0 to=100,0\n"
    "text t \"Hi\" x=300 y=50 size=20 align=center\n"
    "text tl \"Left\" x=300 y=150 size=20\n";

struct Outcome {
  LineStatus status;
  std::string message;
};

// A null check means that the status and message are enough. The document is passed as non-const
// because the helpers below take it that way.
struct Case {
  const char* line;
  LineStatus status;
  const char* message;
  std::function<void(pathlib::Document&)> check;
};

pathlib::Rect ShapeBoxOf(pathlib::Document& drawing, const std::string& name) {
  return drawing.VisibleBounds(drawing.FindByName(name));
}

const pathlib::ShapeObject& ShapeOf(pathlib::Document& drawing, const std::string& name) {
  return std::get<pathlib::ShapeObject>(drawing.GetNode(drawing.FindByName(name)).payload);
}

// Takes an id where its neighbours take a name, because the parts of an arrow are reached through
// the child list of its group.
const pathlib::Path& PathOf(pathlib::Document& drawing, uint32_t id) {
  return std::get<pathlib::PathObject>(drawing.GetNode(id).payload).path;
}

const pathlib::TextBox& TextOf(pathlib::Document& drawing, const std::string& name) {
  return std::get<pathlib::TextBox>(drawing.GetNode(drawing.FindByName(name)).payload);
}

// Each call is a run of its own on the same drawing, so a test can follow one line with another.
// If the report is empty, the expectation fails and a blank report keeps the caller from reading
// past the end.
LineReport RunLine(pathlib::Document& drawing, const std::string& line) {
  RunReport report = Execute(drawing, ParseLines(line), {});
  EXPECT_EQ(report.lines.size(), 1u);
  return report.lines.empty() ? LineReport{} : report.lines[0];
}

// Each case starts from a fresh drawing, so no row depends on the one before it. The fixture may
// give warnings, but a skipped line ends the whole table, as later results would mean nothing.
void RunTable(const std::vector<Case>& cases, const std::string& fixture = kFixture) {
  for (const Case& c : cases) {
    pathlib::Document drawing;
    const RunReport setup = Execute(drawing, ParseLines(fixture), {});
    for (const LineReport& line : setup.lines) ASSERT_NE(line.status, LineStatus::Skipped) << line.text << line.message;
    const LineReport report = RunLine(drawing, c.line);
    EXPECT_EQ(report.status, c.status) << c.line << " -> " << report.message;
    EXPECT_EQ(report.message, c.message) << c.line;
    if (c.check) {
      // Adds the command to failures raised inside the check, which would otherwise not say which
      // row they came from.
      SCOPED_TRACE(c.line);
      c.check(drawing);
    }
  }
}

constexpr auto A = LineStatus::Applied;
constexpr auto W = LineStatus::Warned;
constexpr auto S = LineStatus::Skipped;

// The rows separate two outcomes. A bad value skips the line, and its other keys are not applied
// either. A key or word that does not fit the object gives a warning and the rest of the line
// still counts, as the fill after 'hello' shows.
TEST(DrawLangUpdate, ShapesLinesArrowsAndStyles) {
  RunTable({
      {"update r x=100", A, "", [](auto& d) {
         const auto box = ShapeBoxOf(d, "r");
         EXPECT_DOUBLE_EQ(box.x0, 100);
         // Changing x keeps the width: 100 plus the old 200 gives 300.
         EXPECT_DOUBLE_EQ(box.x1, 300);
       }},
      {"update r w=-1 fill=red", S, "w cannot be negative", [](auto& d) {
         EXPECT_DOUBLE_EQ(ShapeBoxOf(d, "r").x1, 240);
         // The valid fill=red is dropped along with the negative width, so the default white
         // stays.
         EXPECT_EQ(ShapeOf(d, "r").style.fill.colors[0], 0xFFFFFFFFu);
       }},
      {"update r cx=5", W, "cannot update 'cx'", nullptr},
      {"update r foo=1", W, "unknown key 'foo' ignored", nullptr},
      {"update r color=red", W, "cannot update 'color'", nullptr},
      {"update r 'hello' fill=#ff0000", W, "only text takes new words; 'hello' ignored",
       [](auto& d) { EXPECT_EQ(ShapeOf(d, "r").style.fill.colors[0], 0xFF0000FFu); }},
      {"update e rx=10", A, "", [](auto& d) {
         const auto box = ShapeBoxOf(d, "e");
         // The centre 50,50 and ry=30 stay, so the box is 50 minus and plus 10 across and 50 minus
         // and plus 30 down.
         EXPECT_EQ((std::vector<double>{box.x0, box.y0, box.x1, box.y1}), (std::vector<double>{40, 20, 60, 80}));
       }},
      {"update l to=100,0", A, "", [](auto& d) {
         const auto& nodes = PathOf(d, d.FindByName("l")).nodes;
         // The end that the line does not mention keeps its old position.
         EXPECT_EQ(nodes[0].Position(), (pathlib::Point{0, 0}));
         EXPECT_EQ(nodes[1].Position(), (pathlib::Point{100, 0}));
       }},
      {"update p to=5,5", W, "cannot update 'to'", nullptr},
      {"update p points='0,0 10,10'", W, "cannot update 'points'",
       [](auto& d) { EXPECT_EQ(PathOf(d, d.FindByName("p")).nodes.size(), 3u); }},
      {"update a1 to=100,50", A, "", [](auto& d) {
         // An arrow is a group: child 0 is the shaft and child 1 the head. Updating an end has to
         // change both.
         const auto& group = d.GetNode(d.FindByName("a1"));
         EXPECT_EQ(PathOf(d, group.children[0]).nodes[1].Position(), (pathlib::Point{100, 50}));
         EXPECT_GE(PathOf(d, group.children[1]).nodes.size(), 3u);
       }},
      {"update a1 from=5,5 to=5,5", S, "arrow: from and to are the same point", nullptr},
      {"update a1 stroke=none", W, "arrow needs a stroke; drawn with the default",
       [](auto& d) { EXPECT_TRUE(d.StyleOf(d.GetNode(d.FindByName("a1")).children[0]).stroked); }},
      {"update a1 fill=red", A, "", nullptr},
      {"update a1 stroke=#ff0000 width=4", A, "", [](auto& d) {
         const auto& group = d.GetNode(d.FindByName("a1"));
         EXPECT_EQ(d.StyleOf(group.children[0]).width, 4);
         // The head takes the stroke colour as its fill. Colours are stored with alpha in the top
         // byte, then blue, green and red, so #ff0000 reads 0xFF0000FF.
         EXPECT_EQ(d.StyleOf(group.children[1]).fill.colors[0], 0xFF0000FFu);
       }},
      {"update nothing fill=red", S, "unknown name 'nothing'", nullptr},
  });
}

// The zero and the negative size have messages of their own. When color and fill are both given,
// color wins, whatever their values would give alone.
TEST(DrawLangUpdate, Texts) {
  RunTable({
      {"update t 'New'", A, "", [](auto& d) {
         EXPECT_EQ(TextOf(d, "t").text.PlainText(), "New");
         // The new word may have another width, but the centre must stay at 300, so the left edge
         // has to be worked out again.
         EXPECT_NEAR(TextAnchorX(d, d.FindByName("t")), 300, 1e-9);
       }},
      {"update t x=200", A, "", [](auto& d) { EXPECT_NEAR(TextAnchorX(d, d.FindByName("t")), 200, 1e-9); }},
      {"update tl x=200", A, "", [](auto& d) {
         const auto& box = TextOf(d, "tl");
         // Adds the box's left and its shift, so the check holds whether the update changes one or
         // the other.
         EXPECT_NEAR(box.left + box.transform.tx, 200, 1e-9);
       }},
      {"update t size=0", S, "size must be greater than 0", nullptr},
      {"update t size=-2", S, "size cannot be negative", nullptr},
      {"update t bold=yes", A, "", [](auto& d) { EXPECT_TRUE(TextOf(d, "t").text.elements[1].style.bold); }},
      {"update t color=#ff0000 fill=#0000ff", A, "",
       [](auto& d) { EXPECT_EQ(TextOf(d, "t").style.fill.colors[0], 0xFF0000FFu); }},
      {"update t fill=none", A, "", [](auto& d) { EXPECT_FALSE(TextOf(d, "t").style.filled); }},
  });
}

// An update of a group reaches its members, and the one fill key colours both a shape and a text.
// The second half covers an object that takes no update but can still be moved and deleted.
TEST(DrawLangUpdate, GroupsAndKeepObjects) {
  RunTable({{"update g fill=#ff0000", A, "", [](auto& d) {
               EXPECT_EQ(ShapeOf(d, "r").style.fill.colors[0], 0xFF0000FFu);
               EXPECT_EQ(TextOf(d, "t").style.fill.colors[0], 0xFF0000FFu);
             }}},
           std::string(kFixture) + "group g r t\n");
  pathlib::Document drawing;
  // The image is put in through the document itself and then named, so that the lines below can
  // refer to it.
  const uint32_t image = drawing.AddImage(0, pathlib::ImageObject{});
  ASSERT_TRUE(drawing.Rename(image, "k"));
  const LineReport report = RunLine(drawing, "update k fill=red");
  EXPECT_EQ(report.status, S);
  EXPECT_EQ(report.message, "'k' can only be moved, deleted, or sent front/back");
  // These lines share one drawing with the refused update, so the delete has to come last.
  EXPECT_EQ(RunLine(drawing, "move k dx=5").status, A);
  EXPECT_EQ(RunLine(drawing, "delete k").status, A);
}

// Two limits are tested. A dx of 2000000 is refused as a value, while 999999 passes that test but
// would carry the line's far end from 10 to 1000009, so the move is refused for its result. Where
// dx and x are both given, x decides the place.
TEST(DrawLangMove, ShiftsPlacesAndRefuses) {
  RunTable({
      {"move r dx=10 dy=-5", A, "", [](auto& d) {
         const auto box = ShapeBoxOf(d, "r");
         EXPECT_DOUBLE_EQ(box.x0, 50);
         EXPECT_DOUBLE_EQ(box.y0, 5);
       }},
      {"move r x=100 y=50", A, "", [](auto& d) {
         const auto box = ShapeBoxOf(d, "r");
         // With x and y the top left corner of the visible box lands on the given point.
         EXPECT_NEAR(box.x0, 100, 1e-9);
         EXPECT_NEAR(box.y0, 50, 1e-9);
       }},
      {"move r dx=5 x=100", A, "", [](auto& d) { EXPECT_NEAR(ShapeBoxOf(d, "r").x0, 100, 1e-9); }},
      {"move r", S, "move needs dx= dy= or x= y=", nullptr},
      {"move r dx=2000000", S, "dx is out of range", nullptr},
      {"move l dx=999999", S, "move goes off the canvas", nullptr},
      {"move t x=100", A, "", [](auto& d) {
         const auto& box = TextOf(d, "t");
         // This text is centred, yet move puts its left edge at 100. Update with x would put its
         // centre there instead, so the two commands are not interchangeable.
         EXPECT_NEAR(box.left + box.transform.tx, 100, 1e-9);
       }},
      {"move zz dx=1", S, "unknown name 'zz'", nullptr},
  });
}

// One known name is enough for the line to count: the known ones go and the unknown one gives a
// warning. If none is known the line is skipped and the message names the first. Naming an object
// twice is no fault.
TEST(DrawLangDelete, NamesKnownAndUnknown) {
  RunTable({
      {"delete r zz e", W, "unknown name 'zz'", [](auto& d) {
         EXPECT_EQ(d.FindByName("r"), 0u);
         EXPECT_EQ(d.FindByName("e"), 0u);
       }},
      {"delete x y", S, "unknown name 'x'", nullptr},
      {"delete r r", A, "", [](auto& d) { EXPECT_EQ(d.FindByName("r"), 0u); }},
      {"delete g r", A, "", [](auto& d) {
         EXPECT_EQ(d.FindByName("g"), 0u);
         // Deleting the group has already removed r when its own name comes up, and that gives no
         // warning.
         EXPECT_EQ(d.FindByName("r"), 0u);
         EXPECT_NE(d.FindByName("l"), 0u);
       }},
  },
           std::string(kFixture) + "group g r e\n");
}

// Children are listed from back to front, so the result shows the stacking order as well as the
// membership.
std::vector<std::string> ChildNames(pathlib::Document& drawing, uint32_t id) {
  std::vector<std::string> names;
  for (uint32_t child : drawing.GetNode(id).children) names.push_back(drawing.GetNode(child).name);
  return names;
}

TEST(DrawLangGroup, StackingAndGroups) {
  RunTable({
      {"front r p", A, "", [](auto& d) {
         // Just the first name is moved: r goes to the end, while p keeps its place between l and
         // a1.
         EXPECT_EQ(ChildNames(d, d.rootId), (std::vector<std::string>{"e", "l", "p", "a1", "t", "tl", "r"}));
       }},
      {"back tl", A, "", [](auto& d) { EXPECT_EQ(ChildNames(d, d.rootId).front(), "tl"); }},
      {"group g r e", A, "", [](auto& d) {
         EXPECT_EQ(ChildNames(d, d.rootId), (std::vector<std::string>{"g", "l", "p", "a1", "t", "tl"}));
         EXPECT_EQ(ChildNames(d, d.FindByName("g")), (std::vector<std::string>{"r", "e"}));
       }},
      {"group g l r", A, "", [](auto& d) {
         // The new group takes the place of its topmost member. Here that is l, which lies above
         // e, so g comes after e.
         EXPECT_EQ(ChildNames(d, d.rootId), (std::vector<std::string>{"e", "g", "p", "a1", "t", "tl"}));
         // Members keep their stacking order inside the group and not the order in which the line
         // names them.
         EXPECT_EQ(ChildNames(d, d.FindByName("g")), (std::vector<std::string>{"r", "l"}));
       }},
      // One member is refused for its arity, one named twice as not siblings.
      {"group g r", S, "group needs members", nullptr},
      {"group g r r", S, "group members must be siblings", nullptr},
      {"group g r x", S, "unknown name 'x'", nullptr},
      {"group canvas r e", S, "'canvas' is reserved", nullptr},
      {"group aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa r e", S,
       "bad name 'aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa'", nullptr},
      {"group l r e", S, "name 'l' is already taken", [](auto& d) { EXPECT_EQ(d.GetNode(d.FindByName("r")).parent, d.rootId); }},
  });
}

TEST(DrawLangGroup, NestingLimitAndSiblings) {
  // Grouping wraps one more level around what is there. A chain of 31 groups becomes 32 and is
  // accepted; a chain of 32 would become 33 and is refused.
  for (const auto& [levels, status] : {std::pair{31, A}, std::pair{32, S}}) {
    pathlib::Document drawing;
    uint32_t parent = drawing.AddGroup(0);
    ASSERT_TRUE(drawing.Rename(parent, "a"));
    for (int i = 1; i < levels; ++i) parent = drawing.AddGroup(parent);
    // Gives the innermost group a child, so that the chain does not end in an empty group.
    drawing.AddPath(parent, pathlib::Path{}, {});
    Execute(drawing, ParseLines("rect b x=0 y=0 w=5 h=5\n"), {});
    const LineReport report = RunLine(drawing, "group g a b");
    EXPECT_EQ(report.status, status) << levels;
    if (status == S) EXPECT_EQ(report.message, "groups nest too deep");
  }
  pathlib::Document drawing;
  // By now a lies inside g while c is still at the top level, so the two have different parents.
  Execute(drawing, ParseLines("rect a x=0 y=0 w=5 h=5\nrect b x=0 y=0 w=5 h=5\nrect c x=0 y=0 w=5 h=5\ngroup g a b\n"), {});
  EXPECT_EQ(RunLine(drawing, "group h a c").message, "group members must be siblings");
}

}  // namespace
}  // namespace drawlang
