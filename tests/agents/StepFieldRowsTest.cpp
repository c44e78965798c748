// The rows of each step card and the field edits they lead to.
#include "agents/StepFieldRows.h"

#include <gtest/gtest.h>

namespace agents {
namespace {

// Checks the rows built for a recipe step and the edits made through them. A step is made by type
// with its other fields at their defaults, turned into rows by BuildStepFieldRows and compared by
// part, kind, text and usability. ApplyStepField goes the other way: it changes the step in place,
// and the effect it returns tells the caller whether to commit, open an editor or do nothing.
// Steps are local to each test, so the tests share no state and can run in any order.
AgentRecipeStep StepOf(AgentStepType type) {
  AgentRecipeStep step;
  step.type = type;
  return step;
}

// The pointer leads into `rows`, so the caller must keep that vector alive and unchanged while
// using it. Null means that the step has no row for the part.
const StepFieldRow* RowOf(const std::vector<StepFieldRow>& rows, StepFieldPart part) {
  for (const StepFieldRow& row : rows) {
    if (row.part == part) return &row;
  }
  return nullptr;
}

struct RowCase {
  const char* name;
  AgentRecipeStep step;
  StepFieldPart part;
  StepFieldRowKind kind;
  std::u16string valueText;
  bool enabled;
};

// `change` is a plain function pointer, so the lambdas passed here cannot capture anything. It
// runs after the type is set and touches only its own field, which leaves the defaults in force
// for the rest.
AgentRecipeStep With(AgentStepType type, void (*change)(AgentRecipeStep&)) {
  AgentRecipeStep step = StepOf(type);
  change(step);
  return step;
}

TEST(StepFieldRowsTest, ValuesAndUsabilityOfRows) {
  const RowCase cases[] = {
      {"variation 0 is Latest", With(AgentStepType::SetActiveVariation, [](AgentRecipeStep& s) {
         s.setActiveVariation.variationNumber = 0;
       }), StepFieldPart::Variation, StepFieldRowKind::Slider, u"Latest", true},
      {"variation from a file above the range", With(AgentStepType::SetActiveVariation, [](AgentRecipeStep& s) {
         // The stored number is shown as it is, not pulled into the slider's range.
         s.setActiveVariation.variationNumber = 12;
       }), StepFieldPart::Variation, StepFieldRowKind::Slider, u"12", true},
      {"min versions 0 is OFF", With(AgentStepType::AiLoopText, [](AgentRecipeStep& s) { s.aiLoopText.minVersions = 0; }),
       StepFieldPart::MinVersions, StepFieldRowKind::Slider, u"OFF", true},
      {"max versions 0 is OFF", With(AgentStepType::AiLoopText, [](AgentRecipeStep& s) { s.aiLoopText.maxVersions = 0; }),
       StepFieldPart::MaxVersions, StepFieldRowKind::Slider, u"OFF", true},
      {"max versions 3", With(AgentStepType::AiLoopText, [](AgentRecipeStep& s) { s.aiLoopText.maxVersions = 3; }),
       StepFieldPart::MaxVersions, StepFieldRowKind::Slider, u"3", true},
      {"write mode add", StepOf(AgentStepType::AiLoopText), StepFieldPart::WriteMode, StepFieldRowKind::Choice,
       u"Add New Version", true},
      {"summary write mode", With(AgentStepType::AiLoopSummarize, [](AgentRecipeStep& s) {
         // The two AI loops share the WriteMode part but keep different enums in different
         // members, so the step type decides which one the row reads.
         s.aiLoopSummarize.writeMode = AgentSummaryWriteMode::FillIfEmptyOnly;
       }), StepFieldPart::WriteMode, StepFieldRowKind::Choice, u"Fill If Empty Only", true},
      {"system prompt off greys its box", With(AgentStepType::AiLoopText, [](AgentRecipeStep& s) {
         // The row must still be built, only unusable; leaving it out would fail the null check
         // below.
         s.aiLoopText.includeSystemPrompt = false;
       }), StepFieldPart::SystemPrompt, StepFieldRowKind::TextBox, u"", false},
      {"disabled step greys its rows", With(AgentStepType::AddSummaryPoints, [](AgentRecipeStep& s) {
         s.summaryPoints.enabled = false;
       }), StepFieldPart::StartsWith, StepFieldRowKind::TextField, u"Chapter", false},
      {"disabled step keeps its Enabled toggle", With(AgentStepType::AddSummaryPoints, [](AgentRecipeStep& s) {
         // This toggle has to stay usable, or a disabled step could not be switched on again from
         // its card.
         s.summaryPoints.enabled = false;
       }), StepFieldPart::Enabled, StepFieldRowKind::Toggle, u"OFF", true},
      {"long prompt shows 220 characters", With(AgentStepType::AiLoopSummarize, [](AgentRecipeStep& s) {
         // The prompt has 150 + 2 + 348 = 500 characters. CR and LF each become one space, and the
         // cut at 220 leaves 150 + 2 + 68; the three dots come on top, giving 223.
         s.aiLoopSummarize.prompt = std::u16string(150, u'a') + u"\r\n" + std::u16string(348, u'b');
       }), StepFieldPart::Prompt, StepFieldRowKind::TextBox,
       std::u16string(150, u'a') + u"  " + std::u16string(68, u'b') + u"...", true},
      {"postfix", StepOf(AgentStepType::SaveIncremental), StepFieldPart::Postfix, StepFieldRowKind::TextField, u"step",
       true},
  };
  for (const RowCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<StepFieldRow> rows = BuildStepFieldRows(c.step);
    const StepFieldRow* row = RowOf(rows, c.part);
    // An assertion, not an expectation, because the lines after it dereference the row.
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->kind, c.kind);
    EXPECT_EQ(row->valueText, c.valueText);
    EXPECT_EQ(row->enabled, c.enabled);
  }
}

TEST(StepFieldRowsTest, RowOrderOfEachStepType) {
  using K = StepFieldRowKind;
  const std::vector<std::pair<AgentStepType, std::vector<K>>> cases = {
      {AgentStepType::SaveIncremental, {K::Toggle, K::TextField, K::TextField, K::Explanation}},
      {AgentStepType::SetActiveVariation, {K::Toggle, K::Slider, K::Explanation}},
      {AgentStepType::Collapse, {K::Toggle, K::Explanation}},
      {AgentStepType::AddSummaryPoints, {K::Toggle, K::TextField, K::Explanation}},
      {AgentStepType::SplitParagraphs, {K::Toggle, K::Explanation}},
      {AgentStepType::AiLoopText,
       {K::Toggle, K::Choice, K::Slider, K::Slider, K::Slider, K::Toggle, K::Toggle, K::Toggle, K::Toggle, K::TextBox,
        K::TextBox}},
      {AgentStepType::AiLoopSummarize, {K::Toggle, K::Choice, K::Toggle, K::TextBox}},
      {AgentStepType::Note, {K::NoteText}},
      {static_cast<AgentStepType>(42), {}},
  };
  for (const auto& [type, kinds] : cases) {
    SCOPED_TRACE(static_cast<int>(type));
    std::vector<K> got;
    for (const StepFieldRow& row : BuildStepFieldRows(StepOf(type))) got.push_back(row.kind);
    // Comparing whole lists catches a missing, extra or swapped row. The unknown type 42 must give
    // an empty list.
    EXPECT_EQ(got, kinds);
  }
  // Rows 9 and 10 are the two text boxes that end the list of eleven, after two toggle and choice
  // rows, three sliders and four toggles.
  const std::vector<StepFieldRow> loop = BuildStepFieldRows(StepOf(AgentStepType::AiLoopText));
  EXPECT_EQ(loop[9].label, u"System Prompt");
  EXPECT_EQ(loop[9].rowCount, 3);
  EXPECT_EQ(loop[9].placeholder, u"<global system prompt>");
  // The button beside a box has a part of its own. FieldEdits shows why: EditSystemPrompt opens an
  // editor, while a click on the Prompt box does nothing.
  EXPECT_EQ(loop[9].buttonPart, StepFieldPart::EditSystemPrompt);
  EXPECT_EQ(loop[10].rowCount, 4);
  EXPECT_EQ(loop[10].buttonPart, StepFieldPart::EditPrompt);
  const std::vector<StepFieldRow> note = BuildStepFieldRows(StepOf(AgentStepType::Note));
  EXPECT_EQ(note[0].placeholder, u"(empty \u2014 click Edit to add a note)");
  EXPECT_EQ(note[0].buttonPart, StepFieldPart::EditNote);
}

TEST(StepFieldRowsTest, TextHelpers) {
  // Blanks at both ends go, but the CR and LF inside become a space each and are not merged, hence
  // two spaces.
  EXPECT_EQ(SingleLineText(u" \tone\r\ntwo \t"), u"one  two");
  EXPECT_EQ(TruncateText(u"abcdef", 6), u"abcdef");
  // The limit counts only the text kept: seven characters are cut to six and then gain three dots,
  // so the result is longer than the limit.
  EXPECT_EQ(TruncateText(u"abcdefg", 6), u"abcdef...");
}

TEST(StepFieldRowsTest, FieldEdits) {
  AgentRecipeStep loop = StepOf(AgentStepType::AiLoopText);
  // With -1 as the value, the write mode moves from its default, Add New Version, to overwriting.
  EXPECT_EQ(ApplyStepField(loop, StepFieldPart::WriteMode, -1, false, {}).action, StepFieldAction::Commit);
  EXPECT_EQ(loop.aiLoopText.writeMode, AgentTextWriteMode::OverwriteCurrent);
  ApplyStepField(loop, StepFieldPart::MinVersions, 4, false, {});
  EXPECT_EQ(loop.aiLoopText.minVersions, 4);
  // A negative count is stored as 0, which the row shows as OFF.
  ApplyStepField(loop, StepFieldPart::MaxVersions, -1, false, {});
  EXPECT_EQ(loop.aiLoopText.maxVersions, 0);
  ApplyStepField(loop, StepFieldPart::IncludeSystemPrompt, -1, false, {});
  EXPECT_FALSE(loop.aiLoopText.includeSystemPrompt);
  const StepFieldEffect edit = ApplyStepField(loop, StepFieldPart::EditSystemPrompt, -1, false, {});
  EXPECT_EQ(edit.action, StepFieldAction::EditText);
  EXPECT_EQ(edit.title, u"System Prompt");
  // The effect points at the step's own string, not at a copy, so it may be used only while the
  // step lives.
  EXPECT_EQ(edit.text, &loop.aiLoopText.systemPrompt);
  EXPECT_EQ(ApplyStepField(loop, StepFieldPart::Prompt, -1, false, {}).action, StepFieldAction::Nothing);
  // A part of another step type changes nothing but still commits.
  const AgentRecipeStep before = loop;
  EXPECT_EQ(ApplyStepField(loop, StepFieldPart::Variation, 3, false, {}).action, StepFieldAction::Commit);
  EXPECT_EQ(loop.setActiveVariation.variationNumber, before.setActiveVariation.variationNumber);

  AgentRecipeStep save = StepOf(AgentStepType::SaveIncremental);
  // An in-place edit takes two calls: the first, without text, asks for the editor, and the
  // second, with the flag set, brings the text typed.
  EXPECT_EQ(ApplyStepField(save, StepFieldPart::Filename, -1, false, {}).action, StepFieldAction::BeginInplaceEdit);
  EXPECT_EQ(ApplyStepField(save, StepFieldPart::Filename, -1, true, u"draft.qfk").action, StepFieldAction::Commit);
  EXPECT_EQ(save.saveIncremental.filename, u"draft.qfk");

  AgentRecipeStep note = StepOf(AgentStepType::Note);
  EXPECT_FALSE(ToggleStepEnabled(note));
  EXPECT_EQ(ApplyStepField(note, StepFieldPart::EditNote, -1, false, {}).title, u"Note");
}

// Opening and closing the in-place edit of a long or multi-line field
// without typing keeps it whole.
TEST(StepFieldRowsTest, UnchangedInplaceEditKeepsALongMultiLineField) {
  AgentRecipeStep points = StepOf(AgentStepType::AddSummaryPoints);
  const std::u16string value = u"Chapter\n" + std::u16string(120, u'x');
  points.summaryPoints.startsWithText = value;
  const std::u16string shown = BuildStepFieldRows(points)[1].valueText;
  // A field is cut at 96 characters plus three dots, where a box allows 220.
  EXPECT_EQ(shown.size(), 99u);
  // The editor opens with the full single-line form, 128 characters here, not with the shortened
  // text of the row.
  const std::u16string start = SingleLineText(value);
  // Text equal to that single-line form counts as unchanged. Storing it would turn the line break
  // into a space.
  EXPECT_EQ(ApplyStepField(points, StepFieldPart::StartsWith, -1, true, start).action, StepFieldAction::Nothing);
  EXPECT_EQ(points.summaryPoints.startsWithText, value);
  EXPECT_EQ(ApplyStepField(points, StepFieldPart::StartsWith, -1, true, u"Part").action, StepFieldAction::Commit);
  EXPECT_EQ(points.summaryPoints.startsWithText, u"Part");
}

}  // namespace
}  // namespace agents
