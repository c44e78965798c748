// Agent recipes: named lists of steps that a run carries out over the whole
// book, the four built-in recipes, and the recipes file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/JsonFile.h"

namespace agents {

enum class AgentStepType : int32_t {
  SaveIncremental = 0,
  SetActiveVariation = 1,
  Collapse = 2,
  AddSummaryPoints = 3,
  SplitParagraphs = 4,
  AiLoopText = 5,
  AiLoopSummarize = 6,
  Note = 7,
};

enum class AgentTextWriteMode : int32_t { OverwriteCurrent = 0, AddNewVariation = 1 };
enum class AgentSummaryWriteMode : int32_t { OverwriteCurrent = 0, FillIfEmptyOnly = 1 };

// The settings groups of the step types.
struct SaveIncrementalSettings {
  bool enabled = true;
  std::u16string postfix = u"step";
  std::u16string filename;  // a bare file name in the Saves folder instead of a numbered copy
};

struct SetActiveVariationSettings {
  bool enabled = true;
  int32_t variationNumber = 1;  // 1-based; 0 the newest
};

struct CollapseSettings {
  bool enabled = true;
};

struct SummaryPointsSettings {
  bool enabled = true;
  std::u16string startsWithText = u"Chapter";
};

struct SplitParagraphsSettings {
  bool enabled = true;
};

struct AiLoopTextSettings {
  bool enabled = true;
  std::u16string systemPrompt;  // empty: the prompt-flow settings' system prompt
  std::u16string prompt = u"Rewrite the following text while keeping the tone and meaning:\n{current_variation}";
  int32_t includePreviousBlocks = 0;
  int32_t minVersions = 0;  // 0: no lower limit
  int32_t maxVersions = 0;  // 0: no upper limit
  bool includeBlocksWithLabels = true;
  bool includeSummaries = false;
  bool includeLore = false;
  bool includeSystemPrompt = true;
  AgentTextWriteMode writeMode = AgentTextWriteMode::AddNewVariation;
};

struct AiLoopSummarizeSettings {
  bool enabled = true;
  std::u16string prompt = u"Summarize the following text:\n{text_summary_range}";
  bool includeLore = false;
  AgentSummaryWriteMode writeMode = AgentSummaryWriteMode::OverwriteCurrent;
};

struct NoteSettings {
  std::u16string text;
};

// Every step carries the settings of every step type; only the group of its
// own type is run, shown, written and read.
struct AgentRecipeStep {
  AgentStepType type = AgentStepType::SaveIncremental;
  bool expanded = true;
  SaveIncrementalSettings saveIncremental;
  SetActiveVariationSettings setActiveVariation;
  CollapseSettings collapse;
  SummaryPointsSettings summaryPoints;
  SplitParagraphsSettings splitParagraphs;
  AiLoopTextSettings aiLoopText;
  AiLoopSummarizeSettings aiLoopSummarize;
  NoteSettings note;

  // The `enabled` flag of the step's own group; a Note is always enabled.
  bool Enabled() const;
};

struct AgentRecipe {
  std::u16string id;
  std::u16string name;
  std::vector<AgentRecipeStep> steps;
};

struct AgentRecipeCollection {
  std::u16string currentRecipeId;
  std::vector<AgentRecipe> recipes;

  // The first recipe with exactly this id.
  const AgentRecipe* FindRecipe(std::u16string_view id) const;
  AgentRecipe* FindRecipe(std::u16string_view id);
};

// The name in the file ("SaveIncremental" for a value outside the list) and
// back (exact, case-sensitive).
std::string AgentStepTypeName(AgentStepType type);
std::optional<AgentStepType> AgentStepTypeFromName(std::string_view name);
// The caption the user sees; "Unknown Step" for a value outside the list.
std::u16string AgentStepDisplayName(AgentStepType type);

platform::JsonValue AgentStepToJson(const AgentRecipeStep& step);
// Null for a value that is not an object or names no type exactly. Keys of
// the wrong kind keep their defaults; integers come only from whole JSON
// numbers (2 or 2.0, not 2.5) and are raised to 0 when negative.
std::optional<AgentRecipeStep> AgentStepFromJson(const platform::JsonValue& value);

// Empties the collection and fills it with the built-in recipes; the first
// one is current.
void MakeBuiltInRecipes(AgentRecipeCollection& collection);
// The built-in recipe with exactly this id; throws std::out_of_range when
// no built-in has it.
AgentRecipe BuiltInRecipe(std::u16string_view id);
// Fills the collection with the built-ins; when the file holds valid
// recipes they replace the built-ins, in the file's order. False when the
// file is missing, unreadable or not a JSON object (the built-ins then stay,
// "cleanup_draft" current).
bool LoadAgentRecipes(AgentRecipeCollection& collection, const std::filesystem::path& path);
bool SaveAgentRecipes(const AgentRecipeCollection& collection, const std::filesystem::path& path);
// LoadAgentRecipes on a file's parsed JSON.
bool ReadAgentRecipes(AgentRecipeCollection& collection, const platform::JsonValue& root);
// The file SaveAgentRecipes writes.
platform::JsonDocument AgentRecipesDocument(const AgentRecipeCollection& collection);

// True when `recipe` is a built-in recipe as it ships (a file would hold the
// same).
bool IsBuiltInRecipe(const AgentRecipe& recipe);

// The application's recipes file holds exactly the current recipe. A file
// there that cannot be read, or that holds more than that one recipe (say
// several, as an earlier version kept), is kept beside it first
// (platform::KeepJsonFileBeforeWriting) by both functions, so that the
// program's writes lose nothing of it.
// The recipe the file names as current: the built-in "cleanup_draft" when
// `path` is empty or the file is missing, unreadable or holds no recipe.
AgentRecipe LoadApplicationRecipe(const std::filesystem::path& path);
// Writes the file holding exactly `recipe`, with its id current. False for an
// empty path, a failed write, or a file there that could not be kept.
bool SaveApplicationRecipe(const AgentRecipe& recipe, const std::filesystem::path& path);

}  // namespace agents
