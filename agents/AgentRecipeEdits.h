// What the agent pane does to the current recipe without a window: adding,
// removing and moving steps with the selection that follows, the buttons'
// enabling, the file name Save proposes, and the preflight check a run must
// pass first.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "agents/AgentRecipe.h"

class CBrindlecastDoc;

namespace agents {

// Inserts a default step of `type`: at min(position, n) when position is not
// negative, else after the selection, else at the end. Returns its index.
int AddRecipeStep(AgentRecipe& recipe, AgentStepType type, int position, int selected);
// Removes the selected step; returns the new selection (-1 when the recipe
// is now empty), or kNoStepChange when nothing was selected.
int RemoveRecipeStep(AgentRecipe& recipe, int selected);
// Swaps the selected step with its neighbour `offset` away; returns the
// moved step's new index, or kNoStepChange when nothing moved.
int MoveRecipeStep(AgentRecipe& recipe, int selected, int offset);
inline constexpr int kNoStepChange = -2;

// The pane's buttons, in strip order.
enum class AgentPaneButton : int {
  Run = 1,
  Cancel = 2,
  AddStep = 3,
  RemoveStep = 4,
  Up = 5,
  Down = 6,
  Load = 7,
  Save = 8,
  Close = 9,
};

struct AgentPaneButtonStates {
  bool run = false, cancel = false, addStep = false, removeStep = false, up = false, down = false, load = false,
       save = false, close = true;
  bool operator==(const AgentPaneButtonStates&) const = default;
};
AgentPaneButtonStates GetAgentPaneButtonStates(bool running, bool hasDocument, int stepCount, int selected);

// "recipe.json" for an unnamed recipe, else the name with / \ : * ? " < > |
// made underscores and ".json" appended.
std::u16string ProposedRecipeFileName(std::u16string_view recipeName);

// What the preflight check needs from the program.
struct AgentPreflightInput {
  const CBrindlecastDoc* document = nullptr;
  std::u16string baseUrl;
  bool includeModel = false;
  std::u16string model;
  std::filesystem::path savesFolder;
  // Asks the overwrite question (Yes and No); true for Yes.
  std::function<bool(const std::u16string& question)> askYesNo;
};

struct AgentPreflightResult {
  bool passed = false;
  // Why the run cannot start; empty when the user declined an overwrite.
  std::u16string message;
};

AgentPreflightResult PreflightCheck(const AgentRecipe& recipe, const AgentPreflightInput& input);

}  // namespace agents
