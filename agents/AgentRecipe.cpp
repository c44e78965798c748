// Agent recipes: step names, the JSON form of steps and recipes, the
// built-in recipes and the recipes file.
#include "agents/AgentRecipe.h"

#include <array>
#include <stdexcept>
#include <utility>

#include "platform/JsonFile.h"
#include "platform/TextConvert.h"

namespace agents {
namespace {

// Converts agent recipes between memory and JSON, supplies the built-in ones and loads and saves
// recipe files. Reading is lenient: a step or recipe that cannot be used is dropped, a member of
// the wrong kind keeps its default, and the built-in recipes stand in when nothing usable remains.
// The step table ties each type to its name in files and its caption, and both directions of the
// conversion go through it. The application's own file holds a single recipe, and its load and
// save both call KeepJsonFileBeforeWriting before they touch it.
struct StepTypeInfo {
  AgentStepType type;
  const char* name;
  const char16_t* caption;
};

// The name is what files store, so changing one makes steps saved under the old name unreadable,
// while captions are free to change. A new step type needs an entry here, or it is written under
// the fallback name of AgentStepTypeName.
constexpr std::array<StepTypeInfo, 8> kStepTypes{{
    {AgentStepType::SaveIncremental, "SaveIncremental", u"Save Incremental"},
    {AgentStepType::SetActiveVariation, "SetActiveVariation", u"Set Live Variation"},
    {AgentStepType::Collapse, "Collapse", u"Collapse"},
    {AgentStepType::AddSummaryPoints, "AddSummaryPoints", u"Summary Points"},
    {AgentStepType::SplitParagraphs, "SplitParagraphs", u"Split Paragraphs"},
    {AgentStepType::AiLoopText, "AiLoopText", u"AI Loop (Text)"},
    {AgentStepType::AiLoopSummarize, "AiLoopSummarize", u"AI Loop (Summarize)"},
    {AgentStepType::Note, "Note", u"Note"},
}};

const StepTypeInfo* FindStepType(AgentStepType type) {
  for (const auto& info : kStepTypes) {
    if (info.type == type) return &info;
  }
  return nullptr;
}

std::string Utf8(const std::u16string& text) { return platform::Utf16ToUtf8(text); }

// Each reader takes the member only when it has the right JSON kind.
void ReadBool(const platform::JsonValue& object, const char* key, bool& field) {
  // A missing member is treated like one of the wrong kind: the field keeps the value it had,
  // which for a step is its default.
  const auto it = object.find(key);
  if (it != object.end() && it->is_boolean()) field = it->get<bool>();
}

void ReadText(const platform::JsonValue& object, const char* key, std::u16string& field) {
  const auto it = object.find(key);
  if (it != object.end() && it->is_string()) field = platform::Utf8ToUtf16(it->get_ref<const std::string&>());
}

// Whole numbers (2 or 2.0), read as 32-bit, negatives raised to 0.
void ReadCount(const platform::JsonValue& object, const char* key, int32_t& field) {
  const auto it = object.find(key);
  if (it == object.end()) return;
  const std::optional<int64_t> value = platform::JsonWholeNumber(*it);
  if (!value) return;
  // Keeps the low 32 bits and reads them as signed. 4294967298 becomes 2, while 2147483648 turns
  // negative and so ends as 0, as does -5.
  const auto truncated = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(*value)));
  field = truncated < 0 ? 0 : truncated;
}

// "OverwriteCurrent" gives 0, `other` gives 1, anything else keeps the field.
template <typename Mode>
void ReadWriteMode(const platform::JsonValue& object, const char* other, Mode& field) {
  const auto it = object.find("writeMode");
  if (it == object.end() || !it->is_string()) return;
  const auto& text = it->get_ref<const std::string&>();
  // Relies on both write mode enums giving OverwriteCurrent the value 0 and their other mode the
  // value 1.
  if (text == "OverwriteCurrent") field = Mode(0);
  if (text == other) field = Mode(1);
}

AgentRecipeStep StepOfType(AgentStepType type) {
  AgentRecipeStep step;
  step.type = type;
  return step;
}

constexpr std::string_view kApplicationFile = "the agent recipes file";

// The recipe's own id becomes the current id, so the collection can find its current recipe.
AgentRecipeCollection OnlyRecipe(const AgentRecipe& recipe) { return {recipe.id, {recipe}}; }

// What SaveApplicationRecipe writes for what a file holds: its current
// recipe alone.
std::optional<platform::JsonValue> ApplicationFileWrittenBack(const platform::JsonValue& file) {
  AgentRecipeCollection read;
  // Fails when the root is not an object. An object without usable recipes reads as the built-in
  // ones, so the result is then the first built-in recipe.
  if (!ReadAgentRecipes(read, file)) return std::nullopt;
  const AgentRecipe* current = read.FindRecipe(read.currentRecipeId);
  if (!current) return std::nullopt;
  return *AgentRecipesDocument(OnlyRecipe(*current)).Root();
}

}  // namespace

// Each type keeps its switch in its own settings group, so the other groups have no say. A note
// has no switch and counts as enabled.
bool AgentRecipeStep::Enabled() const {
  switch (type) {
    case AgentStepType::SaveIncremental: return saveIncremental.enabled;
    case AgentStepType::SetActiveVariation: return setActiveVariation.enabled;
    case AgentStepType::Collapse: return collapse.enabled;
    case AgentStepType::AddSummaryPoints: return summaryPoints.enabled;
    case AgentStepType::SplitParagraphs: return splitParagraphs.enabled;
    case AgentStepType::AiLoopText: return aiLoopText.enabled;
    case AgentStepType::AiLoopSummarize: return aiLoopSummarize.enabled;
    case AgentStepType::Note: return true;
  }
  return true;
}

// Ids are compared exactly and the first match wins, so a later recipe with the same id cannot be
// reached this way. The pointer refers into the recipes vector and is good until that vector
// changes.
const AgentRecipe* AgentRecipeCollection::FindRecipe(std::u16string_view id) const {
  for (const auto& recipe : recipes) {
    if (recipe.id == id) return &recipe;
  }
  return nullptr;
}

AgentRecipe* AgentRecipeCollection::FindRecipe(std::u16string_view id) {
  // Casting const away is allowed because this overload runs on a collection that is not const,
  // and it keeps the search in one place.
  return const_cast<AgentRecipe*>(std::as_const(*this).FindRecipe(id));
}

std::string AgentStepTypeName(AgentStepType type) {
  const StepTypeInfo* info = FindStepType(type);
  return info ? info->name : "SaveIncremental";
}

// The match is exact, including case. No result makes AgentStepFromJson reject the step.
std::optional<AgentStepType> AgentStepTypeFromName(std::string_view name) {
  for (const auto& info : kStepTypes) {
    if (name == info.name) return info.type;
  }
  return std::nullopt;
}

std::u16string AgentStepDisplayName(AgentStepType type) {
  const StepTypeInfo* info = FindStepType(type);
  return info ? info->caption : u"Unknown Step";
}

// Writes the settings of the step's own type and no others, so values held in the other groups are
// lost in a save and load. Member names and mode names must stay the same as those
// AgentStepFromJson reads.
platform::JsonValue AgentStepToJson(const AgentRecipeStep& step) {
  platform::JsonValue object = platform::JsonValue::object();
  object["type"] = AgentStepTypeName(step.type);
  object["expanded"] = step.expanded;
  switch (step.type) {
    case AgentStepType::SaveIncremental:
      object["enabled"] = step.saveIncremental.enabled;
      object["postfix"] = Utf8(step.saveIncremental.postfix);
      object["filename"] = Utf8(step.saveIncremental.filename);
      break;
    case AgentStepType::SetActiveVariation:
      object["enabled"] = step.setActiveVariation.enabled;
      object["variationNumber"] = step.setActiveVariation.variationNumber;
      break;
    case AgentStepType::Collapse: object["enabled"] = step.collapse.enabled; break;
    case AgentStepType::AddSummaryPoints:
      object["enabled"] = step.summaryPoints.enabled;
      object["startsWithText"] = Utf8(step.summaryPoints.startsWithText);
      break;
    case AgentStepType::SplitParagraphs: object["enabled"] = step.splitParagraphs.enabled; break;
    case AgentStepType::AiLoopText: {
      const auto& group = step.aiLoopText;
      object["enabled"] = group.enabled;
      object["systemPrompt"] = Utf8(group.systemPrompt);
      object["prompt"] = Utf8(group.prompt);
      object["includePreviousBlocks"] = group.includePreviousBlocks;
      object["minVersions"] = group.minVersions;
      object["maxVersions"] = group.maxVersions;
      object["includeBlocksWithLabels"] = group.includeBlocksWithLabels;
      object["includeSummaries"] = group.includeSummaries;
      object["includeLore"] = group.includeLore;
      object["includeSystemPrompt"] = group.includeSystemPrompt;
      object["writeMode"] = group.writeMode == AgentTextWriteMode::OverwriteCurrent ? "OverwriteCurrent" : "AddNewVariation";
      break;
    }
    case AgentStepType::AiLoopSummarize:
      object["enabled"] = step.aiLoopSummarize.enabled;
      object["prompt"] = Utf8(step.aiLoopSummarize.prompt);
      object["includeLore"] = step.aiLoopSummarize.includeLore;
      object["writeMode"] =
          step.aiLoopSummarize.writeMode == AgentSummaryWriteMode::FillIfEmptyOnly ? "FillIfEmptyOnly" : "OverwriteCurrent";
      break;
    case AgentStepType::Note: object["text"] = Utf8(step.note.text); break;
  }
  return object;
}

// A value that is not an object, or whose type is missing or unknown, gives no step. Other gaps
// are tolerated, because the step starts with the defaults of its type and each reader replaces
// just what it can use.
std::optional<AgentRecipeStep> AgentStepFromJson(const platform::JsonValue& value) {
  if (!value.is_object()) return std::nullopt;
  const auto typeMember = value.find("type");
  if (typeMember == value.end() || !typeMember->is_string()) return std::nullopt;
  const auto type = AgentStepTypeFromName(typeMember->get_ref<const std::string&>());
  if (!type) return std::nullopt;
  AgentRecipeStep step = StepOfType(*type);
  ReadBool(value, "expanded", step.expanded);
  switch (step.type) {
    case AgentStepType::SaveIncremental:
      ReadBool(value, "enabled", step.saveIncremental.enabled);
      ReadText(value, "postfix", step.saveIncremental.postfix);
      ReadText(value, "filename", step.saveIncremental.filename);
      break;
    case AgentStepType::SetActiveVariation:
      ReadBool(value, "enabled", step.setActiveVariation.enabled);
      ReadCount(value, "variationNumber", step.setActiveVariation.variationNumber);
      break;
    case AgentStepType::Collapse: ReadBool(value, "enabled", step.collapse.enabled); break;
    case AgentStepType::AddSummaryPoints:
      ReadBool(value, "enabled", step.summaryPoints.enabled);
      ReadText(value, "startsWithText", step.summaryPoints.startsWithText);
      break;
    case AgentStepType::SplitParagraphs: ReadBool(value, "enabled", step.splitParagraphs.enabled); break;
    case AgentStepType::AiLoopText: {
      auto& group = step.aiLoopText;
      ReadBool(value, "enabled", group.enabled);
      ReadText(value, "systemPrompt", group.systemPrompt);
      ReadText(value, "prompt", group.prompt);
      ReadCount(value, "includePreviousBlocks", group.includePreviousBlocks);
      ReadCount(value, "minVersions", group.minVersions);
      ReadCount(value, "maxVersions", group.maxVersions);
      ReadBool(value, "includeBlocksWithLabels", group.includeBlocksWithLabels);
      ReadBool(value, "includeSummaries", group.includeSummaries);
      ReadBool(value, "includeLore", group.includeLore);
      ReadBool(value, "includeSystemPrompt", group.includeSystemPrompt);
      ReadWriteMode(value, "AddNewVariation", group.writeMode);
      break;
    }
    case AgentStepType::AiLoopSummarize:
      ReadBool(value, "enabled", step.aiLoopSummarize.enabled);
      ReadText(value, "prompt", step.aiLoopSummarize.prompt);
      ReadBool(value, "includeLore", step.aiLoopSummarize.includeLore);
      ReadWriteMode(value, "FillIfEmptyOnly", step.aiLoopSummarize.writeMode);
      break;
    case AgentStepType::Note: ReadText(value, "text", step.note.text); break;
  }
  return step;
}

// Replaces whatever the collection held. The steps carry the default settings of their types, so
// changing those defaults changes the built-in recipes too.
void MakeBuiltInRecipes(AgentRecipeCollection& collection) {
  const AgentRecipeStep rewrite = StepOfType(AgentStepType::AiLoopText);
  collection.recipes = {
      {u"cleanup_draft", u"Cleanup Draft",
       {StepOfType(AgentStepType::Collapse), StepOfType(AgentStepType::SplitParagraphs)}},
      {u"rewrite_pass", u"Rewrite Pass", {rewrite}},
      {u"summarize_existing_summary_blocks", u"Summarize Existing Summary Blocks",
       {StepOfType(AgentStepType::AiLoopSummarize)}},
      {u"rewrite_then_split", u"Rewrite Then Split",
       {rewrite, StepOfType(AgentStepType::Collapse), StepOfType(AgentStepType::SplitParagraphs)}},
  };
  // Has to follow the assignment above, since it takes the id of the new first recipe,
  // cleanup_draft.
  collection.currentRecipeId = collection.recipes.front().id;
}

// Meant for ids known to exist: an unknown one throws std::out_of_range. The recipe is moved out
// of a temporary collection, so the caller owns an independent copy.
AgentRecipe BuiltInRecipe(std::u16string_view id) {
  AgentRecipeCollection builtIns;
  MakeBuiltInRecipes(builtIns);
  AgentRecipe* recipe = builtIns.FindRecipe(id);
  if (!recipe) throw std::out_of_range("no built-in recipe has the id \"" + platform::Utf16ToUtf8(id) + "\"");
  return std::move(*recipe);
}

bool ReadAgentRecipes(AgentRecipeCollection& collection, const platform::JsonValue& root) {
  // Filled in first so that each early return below leaves a usable collection with a valid
  // current id.
  MakeBuiltInRecipes(collection);
  if (!root.is_object()) return false;
  std::vector<AgentRecipe> accepted;
  if (const auto recipes = root.find("recipes"); recipes != root.end() && recipes->is_array()) {
    for (const platform::JsonValue& element : *recipes) {
      if (!element.is_object()) continue;
      AgentRecipe recipe;
      ReadText(element, "id", recipe.id);
      ReadText(element, "name", recipe.name);
      if (const auto steps = element.find("steps"); steps != element.end() && steps->is_array()) {
        for (const platform::JsonValue& stepValue : *steps) {
          // Unreadable steps are left out and the rest keep their order, so a recipe may end up
          // shorter than in the file.
          if (auto step = AgentStepFromJson(stepValue)) recipe.steps.push_back(std::move(*step));
        }
      }
      // An id and a name are both needed, but a recipe with no steps is accepted.
      if (!recipe.id.empty() && !recipe.name.empty()) accepted.push_back(std::move(recipe));
    }
  }
  // Still a success, as the root was an object; the built-in recipes stay in place. False is kept
  // for a root of another kind.
  if (accepted.empty()) return true;
  std::u16string current = accepted.front().id;
  if (const auto id = root.find("currentRecipeId"); id != root.end() && id->is_string()) {
    current = platform::Utf8ToUtf16(id->get_ref<const std::string&>());
  }
  AgentRecipeCollection loaded{{}, std::move(accepted)};
  // An id that names no accepted recipe falls back to the first. A file with recipes a and b and
  // the current id c loads with a as current, even if c was in the file but lacked a name.
  loaded.currentRecipeId = loaded.FindRecipe(current) ? current : loaded.recipes.front().id;
  collection = std::move(loaded);
  return true;
}

// The collection is usable whatever the result: when no document could be loaded it holds the
// built-in recipes and the result is false.
bool LoadAgentRecipes(AgentRecipeCollection& collection, const std::filesystem::path& path) {
  const platform::JsonNodeRef document = platform::LoadJsonDocument(path);
  if (document.IsEmpty()) {
    MakeBuiltInRecipes(collection);
    return false;
  }
  return ReadAgentRecipes(collection, *document.node);
}

// Builds the layout that ReadAgentRecipes expects. It is also the form in which IsBuiltInRecipe
// and ApplicationFileWrittenBack express recipes, so a change here affects more than saved files.
platform::JsonDocument AgentRecipesDocument(const AgentRecipeCollection& collection) {
  const platform::JsonDocument document = platform::NewJsonObjectDocument();
  (*document.Root())["currentRecipeId"] = Utf8(collection.currentRecipeId);
  const platform::JsonDocument recipes = document.EnsureArrayMember("recipes");
  for (const AgentRecipe& recipe : collection.recipes) {
    platform::JsonValue& element = *recipes.AppendArrayElement().Root();
    element["id"] = Utf8(recipe.id);
    element["name"] = Utf8(recipe.name);
    platform::JsonValue steps = platform::JsonValue::array();
    for (const AgentRecipeStep& step : recipe.steps) steps.push_back(AgentStepToJson(step));
    element["steps"] = std::move(steps);
  }
  return document;
}

bool SaveAgentRecipes(const AgentRecipeCollection& collection, const std::filesystem::path& path) {
  return AgentRecipesDocument(collection).SaveToFile(path);
}

bool IsBuiltInRecipe(const AgentRecipe& recipe) {
  AgentRecipeCollection builtIns;
  MakeBuiltInRecipes(builtIns);
  const AgentRecipe* same = builtIns.FindRecipe(recipe.id);
  // Compares the JSON forms, so a changed name, step order, setting or expanded flag makes a
  // recipe differ from the built-in one. Settings in groups that do not belong to a step's type
  // are not written and so do not count.
  return same && *AgentRecipesDocument(OnlyRecipe(*same)).Root() == *AgentRecipesDocument(OnlyRecipe(recipe)).Root();
}

// Returns a recipe in every case: the file's current one, or the first built-in recipe when the
// path is empty or the file gives nothing usable.
AgentRecipe LoadApplicationRecipe(const std::filesystem::path& path) {
  AgentRecipeCollection file;
  if (!path.empty()) {
    // The result is not checked here, so loading goes on either way; SaveApplicationRecipe does
    // check it.
    platform::KeepJsonFileBeforeWriting(path, kApplicationFile, ApplicationFileWrittenBack);
    LoadAgentRecipes(file, path);
  } else {
    MakeBuiltInRecipes(file);
  }
  // The load leaves a current id that names one of its recipes.
  return *file.FindRecipe(file.currentRecipeId);
}

bool SaveApplicationRecipe(const AgentRecipe& recipe, const std::filesystem::path& path) {
  // The order matters: an empty path stops before any file work, and a false result from the
  // keeping step stops the save. The file is then written with this recipe alone, replacing any
  // others in it.
  return !path.empty() && platform::KeepJsonFileBeforeWriting(path, kApplicationFile, ApplicationFileWrittenBack) &&
         SaveAgentRecipes(OnlyRecipe(recipe), path);
}

}  // namespace agents
