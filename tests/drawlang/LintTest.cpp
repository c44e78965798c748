// The drawing lint on small fixtures: each case runs a few lines into an
// empty 1000 x 700 drawing and lints what they touched.
#include <gtest/gtest.h>

#include "drawlang/Diagrams.h"
#include "drawlang/Lint.h"

namespace drawlang {
namespace {

// Runs commands on a drawing and compares the linter's findings as text. The run report supplies
// the touched ids, and these decide which objects the linter judges, so Execute must come first.
// LintOf changes the drawing it is given, which lets a test prepare objects in one run and lint
// only what a later run touches. The diagram test builds the Linter directly to set the touched
// ids and text widths itself.
std::vector<std::string> LintOf(pathlib::Document& drawing, const std::string& text) {
  const RunReport report = Execute(drawing, ParseLines(text), {});
  Linter linter{drawing, 1000, 700, {}, {}, true, {report.touchedIds.begin(), report.touchedIds.end()}};
  return linter.Run();
}

using Findings = std::vector<std::string>;

TEST(DrawLangLint, FindingsOnFixtures) {
  struct Case {
    const char* text;
    Findings findings;
  };
  // The pairs of cases mark the limits. Two 100-wide boxes that share 60 units are reported and
  // those that share 40 are not; a box wholly inside another is no overlap, nor is an arrow across
  // a box. Texts over each other are reported only if their words differ.
  const Case cases[] = {
      {"rect r x=0 y=0 w=1000 h=700 stroke=none\n", {}},
      {"rect r x=0 y=0 w=1000.6 h=10 stroke=none\n", {"'r' is outside the canvas"}},
      {"rect r x=0 y=0 w=5 h=5\nmove zz dx=1\n", {}},
      {"group g a b\n", {}},
      {"rect big x=0 y=0 w=100 h=100 stroke=none\nrect small x=10 y=10 w=20 h=20 stroke=none\n", {}},
      {"rect a x=0 y=0 w=100 h=100 stroke=none\nrect b x=40 y=0 w=100 h=100 stroke=none\n",
       {"'a' and 'b' overlap heavily"}},
      {"rect a x=0 y=0 w=100 h=100 stroke=none\nrect b x=60 y=0 w=100 h=100 stroke=none\n", {}},
      {"arrow a from=0,0 to=100,100\nrect b x=0 y=0 w=100 h=100 stroke=none\n", {}},
      {"text a \"Same\" x=10 y=10\ntext b \"Same\" x=12 y=11\n", {}},
      {"text a \"One\" x=10 y=10\ntext b \"Two\" x=12 y=11\n", {"texts 'a' and 'b' overlap"}},
      {"node a\nnode b\nedge a b\n", {}},
  };
  for (const Case& c : cases) {
    // A fresh drawing for each case keeps objects of one case from overlapping those of the next.
    pathlib::Document drawing;
    EXPECT_EQ(LintOf(drawing, c.text), c.findings) << c.text;
  }
}

TEST(DrawLangLint, UntouchedObjectsAreJudgedOnlyAsPartners) {
  pathlib::Document drawing;
  // Object a also sticks out of the canvas, but this run is not linted, so later findings name a
  // only as the partner of b. The two share x from -20 to 50, 70 of 100 units.
  Execute(drawing, ParseLines("rect a x=-50 y=0 w=100 h=100\n"), {});
  EXPECT_EQ(LintOf(drawing, "rect b x=-20 y=0 w=100 h=100 stroke=none\n"),
            (Findings{"'b' is outside the canvas", "'a' and 'b' overlap heavily"}));
  // A round that touched nothing finds nothing.
  EXPECT_EQ(LintOf(drawing, "delete zz\n"), Findings{});
}

TEST(DrawLangLint, DiagramLabelsAndEdgeEnds) {
  pathlib::Document drawing;
  Execute(drawing, ParseLines("node a\nnode b\nedge a b\n"), {});
  const uint32_t a = drawing.FindByName("a");
  // The second child of a node is its label.
  const uint32_t label = drawing.GetNode(a).children[1];
  // A measurer of fixed width makes the result independent of fonts. The inner lambda copies width
  // because it outlives the call that made it.
  const auto measure = [](double width) {
    return [width](const std::string&, double, bool) { return TextExtent{width, 20}; };
  };
  // The box of a is 120 wide.
  for (const auto& [width, expected] :
       {std::pair{120.0, Findings{}}, std::pair{120.02, Findings{"label of 'a' is wider than its node",
                                                                 "label of 'b' is wider than its node"}}}) {
    // Node and label are both marked as touched, yet each node gives one finding.
    Linter linter{drawing, 1000, 700, measure(width), {}, true, {a, label, drawing.FindByName("b"),
                                                                 drawing.GetNode(drawing.FindByName("b")).children[1]}};
    EXPECT_EQ(linter.Run(), expected) << width;
  }
  // Move the line's start away from a: 1.5 passes, 1.6 is reported.
  const uint32_t edge = drawing.FindByName("a>b");
  const uint32_t line = drawing.GetNode(edge).children[0];
  // This is a reference into the drawing, so changing first.y moves the stored line that the next
  // Linter reads.
  auto& first = std::get<pathlib::PathObject>(drawing.GetNode(line).payload).path.nodes.front();
  // Gaps are added to the saved start, so the second one is 1.6 and not 1.5 + 1.6.
  const double top = first.y;
  for (const auto& [gap, expected] :
       {std::pair{1.5, Findings{}}, std::pair{1.6, Findings{"edge 'a>b' does not touch 'a'"}}}) {
    first.y = top + gap;
    Linter linter{drawing, 1000, 700, {}, {}, true, {edge}};
    EXPECT_EQ(linter.Run(), expected) << gap;
  }
  // The nearest point of the box is the corner (10, 10), 3 and 4 units away, so the distance is 5.
  // A point inside has distance 0.
  EXPECT_DOUBLE_EQ(DistanceToBox({13, 14}, {0, 0, 10, 10}), 5);
  EXPECT_DOUBLE_EQ(DistanceToBox({5, 5}, {0, 0, 10, 10}), 0);
}

TEST(DrawLangLint, AtMostTwentyFindings) {
  std::string text;
  // The boxes are 5 wide and 10 apart, so each gives just one finding, for lying past the canvas,
  // and none for overlap.
  for (int i = 0; i < 25; ++i) text += "rect r" + std::to_string(i) + " x=" + std::to_string(2000 + 10 * i) + " y=0 w=5 h=5\n";
  pathlib::Document drawing;
  const Findings findings = LintOf(drawing, text);
  // Twenty findings are kept and one closing line counts the other 25 - 20 = 5.
  ASSERT_EQ(findings.size(), 21u);
  EXPECT_EQ(findings[0], "'r0' is outside the canvas");
  EXPECT_EQ(findings[20], "and 5 more findings");
}

}  // namespace
}  // namespace drawlang
