// The recipe model, its JSON form and the recipes file.
#include "agents/AgentRecipe.h"

#include <gtest/gtest.h>

#include <fstream>
#include <stdexcept>
#include <unistd.h>

#include "platform/KeptFiles.h"
#include "platform/TextConvert.h"
#include "tests/support/TempFolder.h"

namespace agents {
namespace {

namespace fs = std::filesystem;

// Empty when the JSON value is dropped as a step, which is how a test tells a refused step from
// one that loads with defaults.
std::optional<AgentRecipeStep> Step(const char* json) { return AgentStepFromJson(platform::ParseJsonText(json)); }

// Gives each test an empty folder of its own, so that tests can count the files in it to find out
// whether a copy was kept.
class RecipeFile : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = testing_support::MakeTempFolder("qf-recipes");
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }
  fs::path Write(const std::string& text) {
    const fs::path path = folder_ / "quillfern_agent_recipe.json";
    // Binary mode keeps the bytes exactly as given, which the comparisons with kept copies rely
    // on. An earlier file is replaced, and the stream is closed before the path is returned.
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  fs::path folder_;
};

// Keeps the order of the collection, so comparisons check the order of the recipes as well as
// their presence.
std::vector<std::u16string> Ids(const AgentRecipeCollection& collection) {
  std::vector<std::u16string> ids;
  for (const auto& recipe : collection.recipes) ids.push_back(recipe.id);
  return ids;
}

// In the order they are made. The first one is also the current recipe when nothing else is
// chosen.
const std::vector<std::u16string> kBuiltInIds{u"cleanup_draft", u"rewrite_pass", u"summarize_existing_summary_blocks",
                                              u"rewrite_then_split"};

TEST(AgentRecipe, NamesCaptionsAndBuiltIns) {
  EXPECT_EQ(AgentStepTypeName(AgentStepType::AiLoopSummarize), "AiLoopSummarize");
  // A value outside the enum still gets a name that the reader knows, while the display name below
  // admits that the step is unknown.
  EXPECT_EQ(AgentStepTypeName(AgentStepType(42)), "SaveIncremental");
  EXPECT_EQ(AgentStepDisplayName(AgentStepType::SetActiveVariation), u"Set Live Variation");
  EXPECT_EQ(AgentStepDisplayName(AgentStepType(-1)), u"Unknown Step");
  EXPECT_EQ(AgentStepTypeFromName("AiLoopText"), AgentStepType::AiLoopText);
  // Names in files must match exactly, in case and without a trailing space.
  EXPECT_FALSE(AgentStepTypeFromName("aiLoopText"));
  EXPECT_FALSE(AgentStepTypeFromName("AiLoopText "));

  AgentRecipeCollection collection;
  // This recipe must be gone afterwards: making the built-in recipes replaces the collection
  // instead of adding to it.
  collection.recipes.push_back({u"mine", u"Mine", {}});
  MakeBuiltInRecipes(collection);
  EXPECT_EQ(Ids(collection), kBuiltInIds);
  EXPECT_EQ(collection.currentRecipeId, u"cleanup_draft");
  const AgentRecipe* split = collection.FindRecipe(u"rewrite_then_split");
  ASSERT_TRUE(split);
  EXPECT_EQ(split->name, u"Rewrite Then Split");
  ASSERT_EQ(split->steps.size(), 3u);
  EXPECT_EQ(split->steps[0].type, AgentStepType::AiLoopText);
  EXPECT_EQ(split->steps[0].aiLoopText.writeMode, AgentTextWriteMode::AddNewVariation);
  EXPECT_EQ(split->steps[2].type, AgentStepType::SplitParagraphs);
  // Ids are matched by case too. FindRecipe answers null for an unknown id, whereas BuiltInRecipe
  // throws.
  EXPECT_FALSE(collection.FindRecipe(u"Rewrite_Then_Split"));
  EXPECT_EQ(BuiltInRecipe(u"rewrite_pass").name, u"Rewrite Pass");
  EXPECT_THROW(BuiltInRecipe(u"Rewrite_Pass"), std::out_of_range);
}

// What a step object in a file loads as: dropped, or the fields that differ
// from a default step of its type.
TEST(AgentRecipe, StepEdgeCases) {
  // A step needs to be an object with a known type name in a string. A missing type, a wrong case,
  // a number and an array are each dropped.
  EXPECT_FALSE(Step(R"({"expanded":true})"));
  EXPECT_FALSE(Step(R"({"type":"saveIncremental"})"));
  EXPECT_FALSE(Step(R"({"type":5})"));
  EXPECT_FALSE(Step(R"(["Note"])"));

  // A negative number is raised to 0 and does not fall back to the default, which is 1.
  const auto negative = Step(R"({"type":"SetActiveVariation","variationNumber":-3})");
  ASSERT_TRUE(negative);
  EXPECT_EQ(negative->setActiveVariation.variationNumber, 0);
  // 2.0 is a whole number and is taken as 2. The string given for enabled is no boolean, so that
  // field keeps its default of true.
  const auto floating = Step(R"({"type":"SetActiveVariation","variationNumber":2.0,"enabled":"no"})");
  ASSERT_TRUE(floating);
  EXPECT_EQ(floating->setActiveVariation.variationNumber, 2);
  EXPECT_TRUE(floating->setActiveVariation.enabled);
  // 2.5 is not rounded or cut: the field keeps its default of 1.
  EXPECT_EQ(Step(R"({"type":"SetActiveVariation","variationNumber":2.5})")->setActiveVariation.variationNumber, 1);
  // 4000000000 - 4294967296 is -294967296, which then goes the way of the -3 above.
  const auto big = Step(R"({"type":"SetActiveVariation","variationNumber":4000000000})");
  EXPECT_EQ(big->setActiveVariation.variationNumber, 0);  // read as 32-bit: negative, so 0

  // Each bad value costs only its own field. The quoted 2 leaves minVersions at 0, the 1 does not
  // turn includeLore on, and FillIfEmptyOnly is a mode for summaries, not for text, so the default
  // mode stays. The good values beside them are still read.
  const auto text = Step(R"({"type":"AiLoopText","minVersions":"2","maxVersions":3,"writeMode":"FillIfEmptyOnly",
                             "expanded":false,"startsWithText":"Part","includeLore":1})");
  ASSERT_TRUE(text);
  EXPECT_EQ(text->aiLoopText.minVersions, 0);
  EXPECT_EQ(text->aiLoopText.maxVersions, 3);
  EXPECT_EQ(text->aiLoopText.writeMode, AgentTextWriteMode::AddNewVariation);
  EXPECT_FALSE(text->aiLoopText.includeLore);
  EXPECT_FALSE(text->expanded);
  EXPECT_EQ(text->summaryPoints.startsWithText, u"Chapter");  // another type's key is ignored
  EXPECT_EQ(Step(R"({"type":"AiLoopText","writeMode":"OverwriteCurrent"})")->aiLoopText.writeMode,
            AgentTextWriteMode::OverwriteCurrent);

  // The two kinds of AI step have separate write modes: AddNewVariation is unknown to summaries
  // and gives their default, as does a known mode in the wrong case.
  EXPECT_EQ(Step(R"({"type":"AiLoopSummarize","writeMode":"AddNewVariation"})")->aiLoopSummarize.writeMode,
            AgentSummaryWriteMode::OverwriteCurrent);
  EXPECT_EQ(Step(R"({"type":"AiLoopSummarize","writeMode":"FillIfEmptyOnly"})")->aiLoopSummarize.writeMode,
            AgentSummaryWriteMode::FillIfEmptyOnly);
  EXPECT_EQ(Step(R"({"type":"AiLoopSummarize","writeMode":"fillIfEmptyOnly"})")->aiLoopSummarize.writeMode,
            AgentSummaryWriteMode::OverwriteCurrent);
}

TEST(AgentRecipe, StepsKeepTheirOwnGroupThroughJson) {
  AgentRecipeStep note;
  note.type = AgentStepType::Note;
  note.note.text = u"Remember \u00e9t\u00e9";
  // Belongs to another type's group, so it must not reach the JSON. Read back, the postfix is the
  // default again.
  note.saveIncremental.postfix = u"lost";
  const platform::JsonValue json = AgentStepToJson(note);
  EXPECT_EQ(json["type"], "Note");
  EXPECT_EQ(json["expanded"], true);
  EXPECT_EQ(json["text"], platform::Utf16ToUtf8(note.note.text));
  // The type, the expanded flag and the text, and nothing from the groups of other types.
  EXPECT_EQ(json.size(), 3u);
  const auto back = AgentStepFromJson(json);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->note.text, note.note.text);
  EXPECT_EQ(back->saveIncremental.postfix, u"step");

  AgentRecipeStep rewrite;
  rewrite.type = AgentStepType::AiLoopText;
  rewrite.expanded = false;
  auto& group = rewrite.aiLoopText;
  // The values go in by position, so a change to the order of the members has to be followed here.
  // The write mode differs from the default AddNewVariation, so a mode lost on the way would show.
  group = {false, u"sys", u"Do {current_variation}", 2, 1, 4, false, true, true, false, AgentTextWriteMode::OverwriteCurrent};
  const auto loaded = AgentStepFromJson(AgentStepToJson(rewrite));
  ASSERT_TRUE(loaded);
  const auto& got = loaded->aiLoopText;
  EXPECT_FALSE(loaded->expanded);
  // Compares the fields one by one, so a field added to the group later is not covered until it is
  // named on both sides.
  EXPECT_EQ(std::tie(got.enabled, got.systemPrompt, got.prompt, got.includePreviousBlocks, got.minVersions,
                     got.maxVersions, got.includeBlocksWithLabels, got.includeSummaries, got.includeLore,
                     got.includeSystemPrompt),
            std::tie(group.enabled, group.systemPrompt, group.prompt, group.includePreviousBlocks, group.minVersions,
                     group.maxVersions, group.includeBlocksWithLabels, group.includeSummaries, group.includeLore,
                     group.includeSystemPrompt));
  EXPECT_EQ(got.writeMode, AgentTextWriteMode::OverwriteCurrent);
}

TEST_F(RecipeFile, ValidRecipesComeFirstAndBuiltInsStayAvailable) {
  // Of the first recipe's four steps two survive, as the lower case type and the 7 are dropped. A
  // recipe with an empty name and an entry that is no object go as a whole, and the others keep
  // the file's order.
  const fs::path path = Write(R"({
    "currentRecipeId": "nowhere",
    "recipes": [
      {"id": "polish", "name": "Polish", "steps": [{"type": "Collapse"}, {"type": "collapse"}, 7,
                                                  {"type": "Note", "text": "hi"}]},
      {"id": "nameless", "name": "", "steps": []},
      "not an object",
      {"id": "rewrite_pass", "name": "My Rewrite", "steps": []}
    ]})");
  AgentRecipeCollection collection;
  ASSERT_TRUE(LoadAgentRecipes(collection, path));
  // The file's recipes replace the built-ins entirely.
  EXPECT_EQ(Ids(collection), (std::vector<std::u16string>{u"polish", u"rewrite_pass"}));
  EXPECT_EQ(collection.currentRecipeId, u"polish");  // the named recipe is not there
  EXPECT_EQ(collection.recipes[0].steps.size(), 2u);
  // The id is that of a built-in recipe, but the file's own name and steps hold.
  EXPECT_EQ(collection.FindRecipe(u"rewrite_pass")->name, u"My Rewrite");
}

TEST_F(RecipeFile, NothingValidKeepsTheBuiltIns) {
  // The result tells whether the file could be read as an object, not whether it gave any recipes:
  // a file whose only recipe has no name still counts as loaded. The two false cases are a list at
  // the top and a text that breaks off.
  const struct {
    const char* text;
    bool loaded;
  } cases[] = {
      {R"({"currentRecipeId":"x","recipes":[{"id":"x","name":""}]})", true},
      {R"({"currentRecipeId":"x"})", true},
      {R"([1,2])", false},
      {R"({"recipes": [)", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // A new collection each time, so the built-in recipes found below come from this load and not
    // from the case before.
    AgentRecipeCollection collection;
    EXPECT_EQ(LoadAgentRecipes(collection, Write(c.text)), c.loaded);
    EXPECT_EQ(Ids(collection), kBuiltInIds);
    // The id x named by the file is not taken over, since no recipe has it.
    EXPECT_EQ(collection.currentRecipeId, u"cleanup_draft");
  }
  AgentRecipeCollection missing;
  EXPECT_FALSE(LoadAgentRecipes(missing, folder_ / "none.json"));
  EXPECT_EQ(Ids(missing), kBuiltInIds);
}

// The application's recipes file holds one recipe. A file with several (an
// earlier version kept them all), or one that does not parse, is kept beside
// it when it is read, so the writes that follow lose none of its recipes.
TEST_F(RecipeFile, TheApplicationFileIsKeptBesideWhenItHoldsMoreOrCannotBeRead) {
  const std::string three = R"({"currentRecipeId": "b", "recipes": [)"
                            R"({"id": "a", "name": "A", "steps": [{"type": "Collapse"}]},)"
                            R"({"id": "b", "name": "B", "steps": [{"type": "Note", "text": "mine"}]},)"
                            R"({"id": "c", "name": "C", "steps": []}]})";
  // The text ends before its list of recipes is closed, so nothing in it can be used and the
  // built-in recipe becomes the current one.
  const std::string broken = R"({"currentRecipeId": "a", "recipes": [{"id": "a", "name": "A", "steps": []})";
  // The bytes of the file, the id of the recipe that loads from it and the name of the copy kept.
  // The name differs between a file that parses but would lose something and one that does not
  // parse.
  struct Case {
    const char* name;
    std::string bytes;
    std::u16string current;
    const char* kept;
  };
  const Case cases[] = {
      {"three recipes", three, u"b", "quillfern_agent_recipe.earlier.json"},
      {"a step of a later version", R"({"recipes": [{"id": "a", "name": "A", "steps": [{"type": "Translate"}]}]})",
       u"a", "quillfern_agent_recipe.earlier.json"},
      {"one bracket missing", broken, u"cleanup_draft", "quillfern_agent_recipe.unreadable.json"},
      // Values the reader mends are written back otherwise.
      {"a write mode of a later version",
       R"({"recipes": [{"id": "a", "name": "A", "steps": [{"type": "AiLoopText", "writeMode": "Replace"}]}]})", u"a",
       "quillfern_agent_recipe.earlier.json"},
      {"a count with a fraction",
       R"({"recipes": [{"id": "a", "name": "A", "steps": [{"type": "AiLoopText", "minVersions": 2.5}]}]})", u"a",
       "quillfern_agent_recipe.earlier.json"},
      // The reader keeps the last member of a name; the earlier one is the
      // user's too.
      {"two recipe lists",
       R"({"currentRecipeId": "a", "recipes": [{"id": "a", "name": "A", "steps": [{"type": "Note", "text": "mine"}]}],)"
       R"( "recipes": [{"id": "a", "name": "A", "steps": []}]})",
       u"a", "quillfern_agent_recipe.earlier.json"},
      {"a step with two prompts",
       R"({"recipes": [{"id": "a", "name": "A", "steps": [{"type": "AiLoopText", "prompt": "My own: {current_variation}",)"
       R"( "enabled": true, "prompt": "Later: {current_variation}"}]}]})",
       u"a", "quillfern_agent_recipe.earlier.json"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The number of files is checked at the end of each case, so copies from the case before have
    // to go.
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    const fs::path path = Write(c.bytes);
    // Taking the notices also clears them, so whatever is found after the load was caused by it.
    platform::TakeKeptFileNotices();
    const AgentRecipe current = LoadApplicationRecipe(path);
    EXPECT_EQ(current.id, c.current);
    const fs::path kept = folder_ / c.kept;
    // The copy must be the user's file byte for byte, not a version written anew from what was
    // understood.
    EXPECT_EQ(testing_support::TempFolder::Read(kept), c.bytes);
    EXPECT_NE(platform::TakeKeptFileNotices(), u"");
    // Every edit writes the file, and the program's end once more.
    ASSERT_TRUE(SaveApplicationRecipe(current, path));
    // The second save finds a file that the first one wrote. It must not be kept in turn, or it
    // would replace the user's copy or add another one.
    ASSERT_TRUE(SaveApplicationRecipe(current, path));
    EXPECT_EQ(platform::TakeKeptFileNotices(), u"");
    EXPECT_EQ(testing_support::TempFolder::Read(kept), c.bytes);
    AgentRecipeCollection written;
    ASSERT_TRUE(LoadAgentRecipes(written, path));
    // After the saves the file holds just the current recipe; the others live on in the kept copy
    // alone.
    EXPECT_EQ(Ids(written), std::vector<std::u16string>{c.current});
    // The recipes file and one kept copy, with no further copies or temporary files left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 2);
  }
}

// Counts are whole numbers however the file spells them (2.0 and 2e0 are
// 2): the recipe runs with them and the file written back holds the same,
// so nothing is kept. A count with a fraction keeps its default, and the
// file is kept beside the one written.
TEST_F(RecipeFile, WholeCountsWrittenWithAFractionAreRead) {
  // The three numbers are what the step holds after loading. Fields of groups that the step's type
  // does not use are expected at their defaults, 1 for variationNumber and 0 for the other two.
  struct Case {
    std::string step;
    int32_t variationNumber;
    int32_t previousBlocks;
    int32_t minVersions;
    bool kept;
  };
  // 3e0 is 3 and 20e-1 is 2, so those files stay as they are. In the last row -2.0 is whole but is
  // raised to 0; saving would write another value than the user's, so the file is kept although
  // 1.0 beside it is fine.
  const Case cases[] = {
      {R"({"type": "SetActiveVariation", "variationNumber": 2.0})", 2, 0, 0, false},
      {R"({"type": "SetActiveVariation", "variationNumber": 0.0})", 0, 0, 0, false},
      {R"({"type": "AiLoopText", "includePreviousBlocks": 3e0, "minVersions": 20e-1})", 1, 3, 2, false},
      {R"({"type": "SetActiveVariation", "variationNumber": 2.5})", 1, 0, 0, true},
      {R"({"type": "AiLoopText", "includePreviousBlocks": 1.0, "minVersions": -2.0})", 1, 1, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step);
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    const std::string bytes = R"({"currentRecipeId": "a", "recipes": [{"id": "a", "name": "A", "steps": [)" + c.step + "]}]}";
    const fs::path path = Write(bytes);
    platform::TakeKeptFileNotices();
    const AgentRecipe current = LoadApplicationRecipe(path);
    ASSERT_EQ(current.steps.size(), 1u);
    EXPECT_EQ(current.steps[0].setActiveVariation.variationNumber, c.variationNumber);
    EXPECT_EQ(current.steps[0].aiLoopText.includePreviousBlocks, c.previousBlocks);
    EXPECT_EQ(current.steps[0].aiLoopText.minVersions, c.minVersions);
    // A notice has to appear exactly when a copy is kept. Taking it here also clears it for the
    // check at the end of the loop.
    EXPECT_EQ(platform::TakeKeptFileNotices().empty(), !c.kept);
    ASSERT_TRUE(SaveApplicationRecipe(current, path));  // the program's end
    // Loads the file just saved. The numbers must come through unchanged, and as the program wrote
    // them itself, this load must keep nothing.
    const AgentRecipe written = LoadApplicationRecipe(path);
    ASSERT_EQ(written.steps.size(), 1u);
    EXPECT_EQ(written.steps[0].setActiveVariation.variationNumber, c.variationNumber);
    EXPECT_EQ(written.steps[0].aiLoopText.includePreviousBlocks, c.previousBlocks);
    EXPECT_EQ(written.steps[0].aiLoopText.minVersions, c.minVersions);
    const fs::path kept = folder_ / "quillfern_agent_recipe.earlier.json";
    if (c.kept) {
      EXPECT_EQ(testing_support::TempFolder::Read(kept), bytes);
    }
    // For files that need no copy this is the proof that none was made: only the recipes file is
    // there.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), c.kept ? 2 : 1);
    EXPECT_EQ(platform::TakeKeptFileNotices(), u"");
  }
}

TEST_F(RecipeFile, TheProgramsOwnFileIsNeverKept) {
  AgentRecipe mine = BuiltInRecipe(u"rewrite_pass");
  // The recipe keeps the id and name of a built-in one, so only this number makes it the user's
  // own.
  mine.steps[0].aiLoopText.minVersions = 2;
  const fs::path path = folder_ / "quillfern_agent_recipe.json";
  // There is no file yet, which gives the first built-in recipe and is no reason to keep anything.
  EXPECT_EQ(LoadApplicationRecipe(path).id, u"cleanup_draft");
  ASSERT_TRUE(SaveApplicationRecipe(mine, path));
  EXPECT_EQ(LoadApplicationRecipe(path).steps[0].aiLoopText.minVersions, 2);
  // Replaces the user's recipe by another one. That is an ordinary edit of a file the program
  // wrote, so the folder still holds a single file.
  ASSERT_TRUE(SaveApplicationRecipe(BuiltInRecipe(u"cleanup_draft"), path));
  EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 1);
  // Without a path nothing can be saved and the call says so, while loading still gives a recipe
  // to work with.
  EXPECT_FALSE(SaveApplicationRecipe(mine, {}));
  EXPECT_EQ(LoadApplicationRecipe({}).id, u"cleanup_draft");

  EXPECT_TRUE(IsBuiltInRecipe(BuiltInRecipe(u"rewrite_then_split")));
  // The id alone does not make a recipe built in: a changed step is enough to tell them apart, and
  // so is a changed name below.
  EXPECT_FALSE(IsBuiltInRecipe(mine));
  AgentRecipe renamed = BuiltInRecipe(u"cleanup_draft");
  renamed.name = u"Cleanup";
  EXPECT_FALSE(IsBuiltInRecipe(renamed));
  // An id unknown to the built-in recipes has to give false here, not the exception that
  // BuiltInRecipe throws for it.
  EXPECT_FALSE(IsBuiltInRecipe({u"polish", u"Polish", {}}));
}

}  // namespace
}  // namespace agents
