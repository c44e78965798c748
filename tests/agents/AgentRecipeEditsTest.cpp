// The agent pane's step operations, button states, proposed file names and
// preflight messages.
#include "agents/AgentRecipeEdits.h"

#include <gtest/gtest.h>

#include <fstream>

#include "document/BrindlecastDoc.h"
#include "tests/document/DocumentTestSupport.h"
#include "tests/support/TempFolder.h"

namespace agents {
namespace {

namespace fs = std::filesystem;

// The step stays enabled by default where its type has such a switch; tests that need it off clear
// the flag in the type's own group.
AgentRecipeStep StepOf(AgentStepType type) {
  AgentRecipeStep step;
  step.type = type;
  return step;
}

AgentRecipe RecipeOf(std::initializer_list<AgentStepType> types) {
  AgentRecipe recipe;
  for (AgentStepType type : types) recipe.steps.push_back(StepOf(type));
  return recipe;
}

// Reduces a recipe to its order of types, enough to check a move as long as the types differ.
std::vector<AgentStepType> Types(const AgentRecipe& recipe) {
  std::vector<AgentStepType> types;
  for (const AgentRecipeStep& step : recipe.steps) types.push_back(step.type);
  return types;
}

TEST(AgentRecipeEditsTest, AddRemoveAndMoveSteps) {
  using T = AgentStepType;
  AgentRecipe recipe = RecipeOf({T::Collapse, T::Note, T::Collapse, T::Note, T::Collapse});
  // Step 2 of 5 selected: the new step becomes step 3.
  EXPECT_EQ(AddRecipeStep(recipe, T::AiLoopText, -1, 1), 2);
  EXPECT_EQ(recipe.steps[2].type, T::AiLoopText);
  // With neither a position nor a selection the step is appended: there are six by now, so it gets
  // index 6.
  EXPECT_EQ(AddRecipeStep(recipe, T::SplitParagraphs, -1, -1), 6);
  // A position past the end is held at the end, 7, and the selection is not used instead.
  EXPECT_EQ(AddRecipeStep(recipe, T::SaveIncremental, 99, 0), 7);
  // A given position wins over the selected step 3.
  EXPECT_EQ(AddRecipeStep(recipe, T::SaveIncremental, 0, 3), 0);

  AgentRecipe three = RecipeOf({T::Collapse, T::Note, T::SplitParagraphs});
  // The result is the step to select next. Removing the last of three selects the new last one,
  // index 1.
  EXPECT_EQ(RemoveRecipeStep(three, 2), 1);
  EXPECT_EQ(RemoveRecipeStep(three, 5), kNoStepChange);
  EXPECT_EQ(RemoveRecipeStep(three, -1), kNoStepChange);
  AgentRecipe one = RecipeOf({T::Note});
  // The removal did happen; -1 says that no step is left to select.
  EXPECT_EQ(RemoveRecipeStep(one, 0), -1);

  AgentRecipe moving = RecipeOf({T::Collapse, T::Note, T::SplitParagraphs});
  // The first step cannot go up, the last cannot go down, and no selection moves nothing. The
  // order checked at the end also shows that these three calls left the recipe alone.
  EXPECT_EQ(MoveRecipeStep(moving, 0, -1), kNoStepChange);
  EXPECT_EQ(MoveRecipeStep(moving, 2, 1), kNoStepChange);
  EXPECT_EQ(MoveRecipeStep(moving, -1, 1), kNoStepChange);
  EXPECT_EQ(MoveRecipeStep(moving, 0, 1), 1);
  EXPECT_EQ(Types(moving), (std::vector<T>{T::Note, T::Collapse, T::SplitParagraphs}));
}

TEST(AgentRecipeEditsTest, ButtonStates) {
  const struct {
    bool running, document;
    int steps, selected;
    // The flags are filled by position, so reordering the struct's members changes what each row
    // means. With no run going, the fourth flag follows the selection, the fifth is off at the
    // first step and the sixth at the last. During a run only the second and the ninth are on.
    AgentPaneButtonStates expected;
  } cases[] = {
      {false, true, 3, -1, {true, false, true, false, false, false, true, true, true}},
      {false, true, 3, 0, {true, false, true, true, false, true, true, true, true}},
      {false, true, 3, 2, {true, false, true, true, true, false, true, true, true}},
      {false, false, 0, -1, {false, false, true, false, false, false, true, true, true}},
      {true, true, 3, 1, {false, true, false, false, false, false, false, false, true}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.running << c.document << c.steps << c.selected);
    EXPECT_EQ(GetAgentPaneButtonStates(c.running, c.document, c.steps, c.selected), c.expected);
  }
}

TEST(AgentRecipeEditsTest, ProposedFileNames) {
  // An empty recipe name still has to give a usable file name.
  EXPECT_EQ(ProposedRecipeFileName(u""), u"recipe.json");
  // Each character that file names cannot hold on Windows becomes one underscore, while spaces
  // stay.
  EXPECT_EQ(ProposedRecipeFileName(u"Draft/Final: pass"), u"Draft_Final_ pass.json");
  EXPECT_EQ(ProposedRecipeFileName(u"a\\b*c?d\"e<f>g|h"), u"a_b_c_d_e_f_g_h.json");
}

// Starts each test with a document, a Base URL and a model in place, so that a test can take away
// just the one it is about.
class PreflightTest : public testing::Test {
 protected:
  void SetUp() override {
    // The input points into the fixture's own document; later changes to doc are seen by the check
    // without setting it again.
    input.document = &doc.doc;
    input.baseUrl = u"http://127.0.0.1:1";
    input.model = u"m";
  }
  // Gives block i `count` versions.
  void SetVersions(size_t i, size_t count) {
    BookBlock& block = doc.Block(i);
    // Added versions are copies of the first one, so the block must already have a version. A
    // smaller count drops versions from the end.
    block.versions.resize(count, block.versions[0]);
  }
  // For refusals under the fixture's input only: a recipe that passes fails the test here. Cases
  // with an input of their own call PreflightCheck directly.
  std::u16string Message(const AgentRecipe& recipe) {
    const AgentPreflightResult result = PreflightCheck(recipe, input);
    EXPECT_FALSE(result.passed);
    return result.message;
  }

  docsupport::TestDoc doc{{u"One.", u"Two.", u"Three."}};
  AgentPreflightInput input;
};

TEST_F(PreflightTest, Messages) {
  using T = AgentStepType;
  AgentRecipe loop = RecipeOf({T::AiLoopText});
  SetVersions(0, 1);
  SetVersions(1, 3);
  SetVersions(2, 2);

  AgentPreflightInput none = input;
  none.document = nullptr;
  EXPECT_EQ(PreflightCheck(loop, none).message, u"No document is available for the quillfern agent.");
  EXPECT_EQ(Message(RecipeOf({})), u"The current recipe has no steps.");
  // Notes do nothing in a run, so a recipe of notes alone counts as having no enabled step.
  EXPECT_EQ(Message(RecipeOf({T::Note, T::Note})), u"The current recipe has no enabled steps.");
  EXPECT_EQ(Message(RecipeOf({T::SaveIncremental})),
            u"Preflight failed: Save Incremental requires the document to already be saved to disk.\n\nSave the "
            u"document first, then run the recipe.");

  // The blocks have 1, 3 and 2 versions, so a minimum of 4 matches none. A maximum of 0 means no
  // limit and is shown as OFF.
  loop.steps[0].aiLoopText.minVersions = 4;
  EXPECT_EQ(Message(loop),
            u"Preflight failed: AI Loop (Text) would process no blocks with the current version filter.\n\nDocument "
            u"text blocks range from 1 to 3 versions.\nCurrent filter: Min Versions = 4, Max Versions = OFF.\n\n"
            u"Adjust the filter, or set both Min Versions and Max Versions to OFF.");
  // The block with 3 versions matches, and one match is enough to pass.
  loop.steps[0].aiLoopText.minVersions = 3;
  EXPECT_TRUE(PreflightCheck(loop, input).passed);
  loop.steps[0].aiLoopText.maxVersions = 2;
  const std::u16string invalid =
      u"Preflight failed: AI Loop (Text) has an invalid version filter.\n\nMin Versions is greater than Max Versions.";
  EXPECT_EQ(Message(loop), invalid);
  // The filter is judged before the blocks, so an empty book says the same.
  docsupport::TestDoc emptyDoc;
  AgentPreflightInput emptyInput = input;
  emptyInput.document = &emptyDoc.doc;
  EXPECT_EQ(PreflightCheck(loop, emptyInput).message, invalid);
  // With both limits at 0 the filter is off, so the check gets as far as the missing text blocks.
  loop.steps[0].aiLoopText.minVersions = loop.steps[0].aiLoopText.maxVersions = 0;
  EXPECT_EQ(PreflightCheck(loop, emptyInput).message,
            u"Preflight failed: AI Loop (Text) has no text blocks to process.\n\nThe current document does not "
            u"contain any text blocks.");

  // A Base URL of nothing but white space counts as not set.
  input.baseUrl = u" \t\r\n";
  EXPECT_EQ(Message(RecipeOf({T::AiLoopSummarize})),
            u"Preflight failed: an enabled AI step requires a Base URL.\n\nOpen LLM Server Settings and set the "
            u"endpoint first.");
  // The address has to be back, or its message would come before the one about the model.
  input.baseUrl = u"http://127.0.0.1:1";
  input.includeModel = true;
  input.model = u"  ";
  EXPECT_EQ(Message(RecipeOf({T::AiLoopSummarize})),
            u"Preflight failed: 'Set Model to Server' is enabled but no model name is configured.\n\nSet a model name, "
            u"or turn off 'Set Model to Server'.");
  // A disabled AI step asks for no server.
  AgentRecipe off = RecipeOf({T::AiLoopSummarize, T::Collapse});
  // The blank model name is still in the input here. The Collapse step keeps the recipe from being
  // refused for having no enabled steps.
  off.steps[0].aiLoopSummarize.enabled = false;
  EXPECT_TRUE(PreflightCheck(off, input).passed);
}

TEST_F(PreflightTest, SaveIncrementalFileInTheSavesFolder) {
  const testing_support::TempFolder saves("preflight-saves");
  const fs::path& folder = saves.Path();
  // The temporary stream closes at the end of the statement, so the file is on disk before the
  // check looks for it.
  std::ofstream(folder / "copy.qfk") << "x";
  input.savesFolder = folder;
  // Without a path the check would stop at the unsaved document and never reach the question. The
  // path alone is enough: no book.qfk is written here.
  doc.doc.pathName = folder / "book.qfk";
  std::vector<std::u16string> questions;
  bool answer = false;
  // Captures by reference, so setting answer later changes the reply without a new handler.
  input.askYesNo = [&](const std::u16string& question) {
    questions.push_back(question);
    return answer;
  };
  AgentRecipe recipe = RecipeOf({AgentStepType::SaveIncremental});
  recipe.steps[0].saveIncremental.filename = u"copy.qfk";
  // No: no run and nothing more to show.
  AgentPreflightResult result = PreflightCheck(recipe, input);
  EXPECT_FALSE(result.passed);
  // The user has just answered the question, so the empty message tells the caller to show
  // nothing.
  EXPECT_TRUE(result.message.empty());
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_EQ(questions[0],
            u"Save Incremental: the file \"copy.qfk\" already exists in the Saves folder.\n\nOverwrite it when the "
            u"recipe runs?");
  answer = true;
  EXPECT_TRUE(PreflightCheck(recipe, input).passed);
  // A disabled step asks nothing.
  recipe.steps[0].saveIncremental.enabled = false;
  // A second, enabled step is needed, as a recipe with every step off is refused.
  recipe.steps.push_back(StepOf(AgentStepType::Collapse));
  EXPECT_TRUE(PreflightCheck(recipe, input).passed);
  // One question came from the answer No and one from Yes; the disabled step added none.
  EXPECT_EQ(questions.size(), 2u);
  // A path that leaves the Saves folder is refused before anything is asked.
  recipe.steps[0].saveIncremental.enabled = true;
  recipe.steps[0].saveIncremental.filename = u"../../outside.qfk";
  EXPECT_EQ(Message(recipe),
            u"Preflight failed: Save Incremental needs a plain file name inside the Saves folder, not "
            u"\"../../outside.qfk\".");
  EXPECT_EQ(questions.size(), 2u);
}

}  // namespace
}  // namespace agents
