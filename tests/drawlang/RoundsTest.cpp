// The rounds of an AI drawing request with canned replies: the summary, the
// round log and the repair prompt; the editing example applied to the
// picture example; the reply size limit; grouping what a request added; and
// write then execute reproducing a drawing the language can express.
#include <gtest/gtest.h>

#include "drawlang/Diagrams.h"
#include "drawlang/Rounds.h"
#include "drawlang/Writer.h"

namespace drawlang {
namespace {

// Plays whole drawing requests with canned replies instead of a model. RunFirstRound applies a
// reply to a drawing and fills in the report, the lint findings and the repair prompt;
// RunRepairRound then applies one corrected reply to the same request, and the Format functions
// turn the state into text. An empty repair prompt means there is nothing to ask again. The last
// tests use the results of such runs: added objects are grouped, and a drawing is written out and
// run again.
constexpr const char* kExample1 =
    "```draw\n"
    "canvas 800 500 bg=#e3f2fd\n"
    "rect ground x=0 y=380 w=800 h=120 fill=#81c784 stroke=none\n"
    "ellipse sun cx=680 cy=100 rx=50 ry=50 fill=#ffd54f stroke=#f9a825 width=3\n"
    "rect house x=250 y=230 w=220 h=150 fill=#ffccbc stroke=#5d4037 width=3\n"
    "polyline roof points=\"230,230 360,130 490,230\" closed=yes fill=#8d6e63 stroke=#5d4037 width=3\n"
    "rect door x=340 y=300 w=50 h=80 fill=#6d4c41 stroke=none\n"
    "text title \"Home\" x=400 y=30 size=32 align=center color=#1a237e bold=yes\n"
    "```\n";

// Prose on both sides of the fence must be ignored, and L1 in the log is the first line inside the
// fence.
constexpr const char* kExample3Reply =
    "Here is the change:\n"
    "```draw\n"
    "update house fill=#fff59d\n"
    "delete title\n"
    "ellipse window cx=300 cy=280 rx=20 ry=20 fill=#e1f5fe stroke=#5d4037 width=2\n"
    "```\n"
    "The house is yellow now.\n";

// The size must agree with the canvas line of kExample1, as a line with another size is skipped.
AiDrawRunOptions Picture800x500() {
  AiDrawRunOptions options;
  options.canvasWidth = 800;
  options.canvasHeight = 500;
  return options;
}

// Lists the direct children of the root in their stored order, so it checks stacking order as well
// as names; members of groups are not listed.
std::vector<std::string> TopNames(const pathlib::Document& drawing) {
  std::vector<std::string> names;
  for (uint32_t id : drawing.GetNode(drawing.rootId).children) names.push_back(drawing.GetNode(id).name);
  return names;
}

TEST(DrawLangRounds, EditingExampleOnThePictureExample) {
  const AiDrawRunOptions options = Picture800x500();
  const AiDrawRounds picture = AiDrawRounds::RunFirstRound(pathlib::Document{}, kExample1, options);
  // The canvas line counts as applied: one canvas and six objects make 7.
  EXPECT_EQ(FormatRunSummary(picture), "7 applied, 0 skipped");
  // The streamed message is evaluated only when the check fails, so element 0 is not read from an
  // empty list.
  EXPECT_TRUE(picture.lintFindings.empty()) << picture.lintFindings[0];
  EXPECT_EQ(picture.repairPrompt, "");

  AiDrawRounds edit = AiDrawRounds::RunFirstRound(picture.drawing, kExample3Reply, options);
  EXPECT_FALSE(edit.noCommands);
  EXPECT_EQ(FormatRunSummary(edit), "3 applied, 0 skipped");
  // The title is gone, the updated house keeps its place, and the new window comes last.
  EXPECT_EQ(TopNames(edit.drawing), (std::vector<std::string>{"ground", "sun", "house", "roof", "door", "window"}));
  const auto& house = std::get<pathlib::ShapeObject>(edit.drawing.GetNode(edit.drawing.FindByName("house")).payload);
  // Alpha is the top byte and red the lowest, so #fff59d becomes FF 9D F5 FF.
  EXPECT_EQ(house.style.fill.colors[0], 0xFF9DF5FFu);
  // An update changes only the keys it names, so a new fill leaves the position alone.
  EXPECT_EQ(house.p0, (pathlib::Point{250, 230}));
  // The source drawing is not changed by the request.
  EXPECT_NE(picture.drawing.FindByName("title"), 0u);
  EXPECT_EQ(FormatRoundLog(edit),
            "Round 1\n"
            "L1 applied | update house fill=#fff59d\n"
            "L2 applied | delete title\n"
            "L3 applied | ellipse window cx=300 cy=280 rx=20 ry=20 fill=#e1f5fe stroke=#5d4037 width=2\n");
  // The window lies inside the house and so is no overlap.
  EXPECT_EQ(edit.repairPrompt, "");
}

TEST(DrawLangRounds, NoCommandsAndRepeatedRepair) {
  // A reply without commands is flagged and gives no skipped lines, so no repair is asked for.
  const AiDrawRounds prose = AiDrawRounds::RunFirstRound(pathlib::Document{}, "I cannot draw that, sorry.", {});
  EXPECT_TRUE(prose.noCommands);
  EXPECT_TRUE(prose.firstReport.lines.empty());
  EXPECT_EQ(prose.repairPrompt, "");

  // Line b lacks its other keys and is skipped, which gives the repair round something to correct.
  AiDrawRounds request = AiDrawRounds::RunFirstRound(pathlib::Document{}, "rect a x=0 y=0 w=5 h=5\nrect b x=0\n", {});
  request.RunRepairRound("rect b x=10 y=0 w=5 h=5\n", {});
  const uint32_t b = request.drawing.FindByName("b");
  ASSERT_NE(b, 0u);
  // A request takes a single repair round. The second call must change nothing: c is not drawn, b
  // stays at x = 10 and the summary still counts two lines.
  request.RunRepairRound("rect b x=50 y=0 w=5 h=5\nrect c x=0 y=0 w=5 h=5\n", {});
  EXPECT_EQ(request.drawing.FindByName("c"), 0u);
  EXPECT_EQ(std::get<pathlib::ShapeObject>(request.drawing.GetNode(b).payload).p0.x, 10);
  EXPECT_EQ(FormatRunSummary(request), "2 applied, 0 skipped");
}

// The eight good lines become L1 to L8 and the bad ones L9 and L10, as the fence line is not
// counted.
std::string TenLinesTwoBad() {
  std::string text = "```draw\n";
  for (int i = 0; i < 8; ++i) text += "rect r" + std::to_string(i) + " x=" + std::to_string(10 * i) + " y=0 w=5 h=5\n";
  text += "rect bad1 x=0 y=0 w=-1 h=5\nellipse bad2 cx=0\n```\n";
  return text;
}

TEST(DrawLangRounds, SummaryLogAndPromptAcrossRepair) {
  AiDrawRounds fixed = AiDrawRounds::RunFirstRound(pathlib::Document{}, TenLinesTwoBad(), {});
  EXPECT_EQ(FormatRunSummary(fixed), "8 applied, 2 skipped");
  EXPECT_EQ(fixed.repairPrompt,
            "The application ran your drawing. These lines failed and were skipped:\n"
            "L9: w cannot be negative | rect bad1 x=0 y=0 w=-1 h=5\n"
            "L10: missing cy | ellipse bad2 cx=0\n"
            "\nReply with a ```draw block containing ONLY corrected versions of the failed lines (same names). "
            "Comments must start with #.");
  // The corrected lines use the names of the failed ones and take their place in the count, so the
  // total stays 10 and does not grow to 12.
  fixed.RunRepairRound("```draw\nrect bad1 x=100 y=0 w=5 h=5\nellipse bad2 cx=200 cy=50 rx=5 ry=5\n```", {});
  EXPECT_EQ(FormatRunSummary(fixed), "10 applied, 0 skipped");
  EXPECT_EQ(fixed.repairPrompt, "");

  AiDrawRounds unfixed = AiDrawRounds::RunFirstRound(pathlib::Document{}, TenLinesTwoBad(), {});
  // A repair reply without commands still uses up the repair round. The skipped lines keep their
  // first numbers and messages, and the log lists them again under Repair.
  unfixed.RunRepairRound("Sorry, I do not know how.", {});
  EXPECT_TRUE(unfixed.repaired);
  EXPECT_EQ(FormatRunSummary(unfixed), "8 applied, 2 skipped");
  const std::string log = FormatRoundLog(unfixed);
  EXPECT_NE(log.find("Repair\n"
                     "L9 skipped: w cannot be negative | rect bad1 x=0 y=0 w=-1 h=5\n"
                     "L10 skipped: missing cy | ellipse bad2 cx=0\n"),
            std::string::npos)
      << log;
}

TEST(DrawLangRounds, RoundLogAndPromptWithWarningAndLint) {
  AiDrawRunOptions options;
  // A cap of one line makes a single run produce a skipped line, a warning and a lint finding
  // together.
  options.lineCap = 1;
  const AiDrawRounds request =
      AiDrawRounds::RunFirstRound(pathlib::Document{}, "rect r x=-10 y=0 w=5 h=5\nrect s x=0 y=0 w=5 h=5\n", options);
  EXPECT_EQ(FormatRoundLog(request),
            "Round 1\n"
            "L1 applied | rect r x=-10 y=0 w=5 h=5\n"
            "L2 skipped: too many lines | rect s x=0 y=0 w=5 h=5\n"
            "warning: too many lines; only the first 1 were applied\n"
            "lint: 'r' is outside the canvas\n");
  // The prompt lists skipped lines, then warnings, then lint findings. Applied lines appear in the
  // log only.
  EXPECT_EQ(request.repairPrompt,
            "The application ran your drawing. These lines failed and were skipped:\n"
            "L2: too many lines | rect s x=0 y=0 w=5 h=5\n"
            "warning: too many lines; only the first 1 were applied\n"
            "lint: 'r' is outside the canvas\n"
            "\nReply with a ```draw block containing ONLY corrected versions of the failed lines (same names). "
            "Comments must start with #.");
}

// The prompt prints at most 50 skipped lines and counts the rest: 53 lines leave 3. The heading
// speaks of failed lines only if there are some, otherwise of problems in the drawing, and a
// report with neither gives an empty prompt.
TEST(DrawLangRounds, RepairPromptLimitsAndHeadings) {
  RunReport report;
  for (uint32_t i = 1; i <= 53; ++i) report.lines.push_back({i, "x", LineStatus::Skipped, "bad"});
  const std::string prompt = BuildRepairPrompt(report, {});
  EXPECT_NE(prompt.find("L50: bad | x\nand 3 more lines were skipped\n"), std::string::npos);
  EXPECT_EQ(prompt.find("L51:"), std::string::npos);
  RunReport warnings;
  warnings.messages = {"diagram extends past the canvas edge"};
  EXPECT_TRUE(BuildRepairPrompt(warnings, {}).starts_with(
      "The application ran your drawing. The drawing has these problems:\nwarning: diagram extends past the canvas edge\n"));
  EXPECT_EQ(BuildRepairPrompt(RunReport{}, {}), "");
}

TEST(DrawLangRounds, CanvasLines) {
  AiDrawRunOptions white = Picture800x500();
  white.background = 0xFFFFFFFFu;
  white.backgroundKnown = true;
  // A canvas line that only repeats the known size and background does not count as given.
  EXPECT_FALSE(AiDrawRounds::RunFirstRound({}, "canvas 800 500 bg=#ffffff\n", white).firstReport.canvasGiven);
  // Here the background is not marked as known. A white bg still does not count as given, but
  // black does.
  const AiDrawRunOptions photo = Picture800x500();
  EXPECT_FALSE(AiDrawRounds::RunFirstRound({}, "canvas 800 500 bg=#ffffff\n", photo).firstReport.canvasGiven);
  EXPECT_TRUE(AiDrawRounds::RunFirstRound({}, "canvas 800 500 bg=#000000\n", photo).firstReport.canvasGiven);
  // A canvas line refused for its size is not put to the model again.
  const AiDrawRounds sized = AiDrawRounds::RunFirstRound({}, "canvas 900 500\nrect r x=0 y=0 w=-1 h=1\n", photo);
  // Both lines count as skipped, but only L2 can be corrected by the model, so only L2 goes into
  // the prompt.
  EXPECT_EQ(sized.SkippedCount(), 2u);
  EXPECT_EQ(sized.repairPrompt.find("canvas 900"), std::string::npos);
  EXPECT_NE(sized.repairPrompt.find("L2: w cannot be negative"), std::string::npos);
}

TEST(DrawLangRounds, ReplyLongerThanTheLimitIsCut) {
  // The comment line alone is longer than the limit, so the cut falls inside it: a lies before the
  // cut and b after it.
  std::string reply = "rect a x=0 y=0 w=5 h=5\n# " + std::string(kMaxReplyBytes, 'x') + "\nrect b x=0 y=0 w=5 h=5\n";
  const AiDrawRounds request = AiDrawRounds::RunFirstRound({}, reply, {});
  EXPECT_NE(request.drawing.FindByName("a"), 0u);
  EXPECT_EQ(request.drawing.FindByName("b"), 0u);
  ASSERT_FALSE(request.firstReport.messages.empty());
  EXPECT_EQ(request.firstReport.messages[0], "reply too long; only its first 1 MiB was read");
}

TEST(DrawLangRounds, RunsAreBoundedInLines) {
  std::string lines;
  for (int i = 0; i < 2001; ++i) lines += "rect r" + std::to_string(i) + " x=0 y=0 w=1 h=1\n";
  const AiDrawRounds many = AiDrawRounds::RunFirstRound({}, lines, {});
  EXPECT_EQ(many.firstReport.lines.back().message, "too many lines");
  EXPECT_EQ(many.drawing.FindByName("r2000"), 0u);
}

// GroupAddedObjects compares a drawing with its state before the request. One new object is left
// ungrouped and gives 0; with several, the plain objects go into a new group, while the diagram
// made by the node line stays directly under the root.
TEST(DrawLangRounds, GroupAddedObjects) {
  pathlib::Document before;
  Execute(before, ParseLines("rect old x=0 y=0 w=5 h=5\n"), {});
  pathlib::Document one = before;
  Execute(one, ParseLines("rect a x=0 y=0 w=5 h=5\n"), {});
  EXPECT_EQ(GroupAddedObjects(one, before), 0u);
  pathlib::Document three = before;
  Execute(three, ParseLines("node n\nrect a x=0 y=0 w=5 h=5\nrect b x=9 y=0 w=5 h=5\n"), {});
  const uint32_t group = GroupAddedObjects(three, before);
  ASSERT_NE(group, 0u);
  std::vector<std::string> members;
  for (uint32_t id : three.GetNode(group).children) members.push_back(three.GetNode(id).name);
  EXPECT_EQ(members, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(three.GetNode(FindDiagram(three)).parent, three.rootId);
}

TEST(DrawLangRounds, WriteThenExecuteReproducesTheDrawing) {
  // Cuts the 8 characters of the opening fence line and the 4 of the closing one, so that further
  // commands can follow in plain text.
  const std::string source =
      std::string(kExample1).substr(8, std::string(kExample1).size() - 8 - 4) +
      "update house fill=#fff59d x=260\n"
      "group yard ground door\n"
      "move sun dx=-20\n"
      "node start \"Start\" shape=round fill=#c8e6c9\n"
      "node check \"Is it raining?\" shape=diamond\n"
      "node store shape=cylinder\n"
      "edge start check\n"
      "edge check store \"yes\" stroke=#d32f2f width=2\n";
  pathlib::Document first;
  const RunReport report = Execute(first, ParseLines(source), Picture800x500());
  // A skipped line would quietly shrink the drawing and weaken the comparison, so the test stops
  // here and shows which line it was.
  for (const LineReport& line : report.lines) ASSERT_NE(line.status, LineStatus::Skipped) << line.text << line.message;
  WriteOptions write;
  write.canvasWidth = 800;
  write.canvasHeight = 500;
  const std::string written = WriteDocument(first, write);
  // The written text has to stand on its own, because it runs on an empty drawing next; a keep
  // line is therefore refused.
  EXPECT_EQ(written.find("keep "), std::string::npos) << written;
  pathlib::Document second;
  Execute(second, ParseLines(written), Picture800x500());
  // Writing the second drawing must give the same text again. Equal text alone could hide
  // something the writer leaves out, so the object count and the visible bounds are compared as
  // well.
  EXPECT_EQ(WriteDocument(second, write), written);
  EXPECT_EQ(second.Count(), first.Count());
  for (const char* name : {"ground", "sun", "house", "roof", "door", "yard", "start", "check", "store", "start>check",
                           "check>store"}) {
    // Edges are looked up by their generated names, the two node names joined by '>'. Each side of
    // the bounds may differ by half a unit.
    const pathlib::Rect a = first.VisibleBounds(first.FindByName(name));
    const pathlib::Rect b = second.VisibleBounds(second.FindByName(name));
    EXPECT_NEAR(a.x0, b.x0, 0.5) << name;
    EXPECT_NEAR(a.y0, b.y0, 0.5) << name;
    EXPECT_NEAR(a.x1, b.x1, 0.5) << name;
    EXPECT_NEAR(a.y1, b.y1, 0.5) << name;
  }
}

}  // namespace
}  // namespace drawlang
