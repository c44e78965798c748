// Step operations, button states, the proposed file name and the preflight
// check of the agent pane.
#include "agents/AgentRecipeEdits.h"

#include <algorithm>
#include <string>
#include <system_error>

#include "document/BrindlecastDoc.h"
#include "document/IncrementalSave.h"
#include "platform/TextConvert.h"

namespace agents {
namespace {

// Edits a recipe's steps as plain operations on a vector and a selection index, and decides
// whether a run may start. Removing and moving return the index to select next, or kNoStepChange
// with the recipe untouched, so the caller need not work out the selection itself. PreflightCheck
// stops at its first failing test; it looks at the document and the steps, then the save targets,
// the server settings and last the version filters through CheckVersionFilter. It changes neither
// recipe nor document, but it may ask the user a question on the way.
std::u16string Decimal(int64_t value) {
  const std::string digits = std::to_string(value);
  return std::u16string(digits.begin(), digits.end());
}

// The result is a view into the caller's text and must not outlive it. Space, tab, CR and LF count
// as blank.
std::u16string_view TrimBlanks(std::u16string_view text) {
  const size_t first = text.find_first_not_of(u" \t\r\n");
  if (first == std::u16string_view::npos) return {};
  const size_t last = text.find_last_not_of(u" \t\r\n");
  return text.substr(first, last - first + 1);
}

bool IsAiStep(AgentStepType type) { return type == AgentStepType::AiLoopText || type == AgentStepType::AiLoopSummarize; }

// Enabled in the preflight's sense: a Note is neither enabled nor disabled.
bool RunsEnabled(const AgentRecipeStep& step) { return step.type != AgentStepType::Note && step.Enabled(); }

AgentPreflightResult Fail(std::u16string message) { return {false, std::move(message)}; }

// The version filter of one AI Loop (Text) step against the document.
std::u16string CheckVersionFilter(const AiLoopTextSettings& settings, const CBrindlecastDoc& document) {
  // A limit below 1 is off, so a negative number acts like 0.
  const int32_t min = settings.minVersions >= 1 ? settings.minVersions : 0;
  const int32_t max = settings.maxVersions >= 1 ? settings.maxVersions : 0;
  // The limits contradict each other only when both are on: min 3 with max 0 is valid and means
  // three versions or more.
  if (min > 0 && max > 0 && max < min) {
    return u"Preflight failed: AI Loop (Text) has an invalid version filter.\n\nMin Versions is greater than Max "
           u"Versions.";
  }
  // The first candidate replaces both start values. Without a candidate the function returns
  // before the range is printed, so SIZE_MAX does not reach the message.
  size_t smallest = SIZE_MAX, largest = 0;
  bool anyCandidate = false, anyPasses = false;
  for (const BookBlock& block : document.book.blocks) {
    if (block.kind != kBlockText) continue;
    // With labelled blocks excluded, a note or any structure other than body takes the block out,
    // and it then does not count towards the reported range either.
    if (!settings.includeBlocksWithLabels && (!block.note.empty() || block.structure != kStructureBody)) continue;
    anyCandidate = true;
    const size_t v = block.versions.size();
    smallest = std::min(smallest, v);
    largest = std::max(largest, v);
    // One passing block is enough for the step. Blocks with 1 and 4 versions under min 2 and max 3
    // leave none, and the message then gives the range 1 to 4.
    if ((min == 0 || v >= size_t(min)) && (max == 0 || v <= size_t(max))) anyPasses = true;
  }
  if (!anyCandidate) {
    return u"Preflight failed: AI Loop (Text) has no text blocks to process.\n\nThe current document does not "
           u"contain any text blocks.";
  }
  if (anyPasses) return {};
  const auto limit = [](int32_t value) { return value > 0 ? Decimal(value) : std::u16string(u"OFF"); };
  return u"Preflight failed: AI Loop (Text) would process no blocks with the current version filter.\n\nDocument "
         u"text blocks range from " +
         Decimal(int64_t(smallest)) + u" to " + Decimal(int64_t(largest)) +
         u" versions.\nCurrent filter: Min Versions = " + limit(min) + u", Max Versions = " + limit(max) +
         u".\n\nAdjust the filter, or set both Min Versions and Max Versions to OFF.";
}

}  // namespace

// With 4 steps, position 9 inserts at 4; position -1 inserts at 2 when step 1 is selected, and at
// 4 when the selection is -1 or out of range.
int AddRecipeStep(AgentRecipe& recipe, AgentStepType type, int position, int selected) {
  const int n = static_cast<int>(recipe.steps.size());
  int index = n;
  if (position >= 0) {
    index = std::min(position, n);
  } else if (selected >= 0 && selected < n) {
    index = selected + 1;
  }
  AgentRecipeStep step;
  step.type = type;
  recipe.steps.insert(recipe.steps.begin() + index, step);
  return index;
}

int RemoveRecipeStep(AgentRecipe& recipe, int selected) {
  const int n = static_cast<int>(recipe.steps.size());
  if (selected < 0 || selected >= n) return kNoStepChange;
  recipe.steps.erase(recipe.steps.begin() + selected);
  // n is the count before the erase, so the last valid index is now n - 2. Removing step 3 of 0 to
  // 3 selects 2; removing step 1 keeps 1, which is now the step that followed it.
  return recipe.steps.empty() ? -1 : std::min(selected, n - 2);
}

int MoveRecipeStep(AgentRecipe& recipe, int selected, int offset) {
  const int n = static_cast<int>(recipe.steps.size());
  if (selected < 0 || selected >= n) return kNoStepChange;
  const int target = selected + offset;
  // The list does not wrap: the first step cannot go up, nor the last one down.
  if (target < 0 || target >= n) return kNoStepChange;
  // This equals a move for offsets 1 and -1. A larger offset would exchange the two steps and
  // leave those between them in place.
  std::swap(recipe.steps[selected], recipe.steps[target]);
  return target;
}

AgentPaneButtonStates GetAgentPaneButtonStates(bool running, bool hasDocument, int stepCount, int selected) {
  AgentPaneButtonStates s;
  s.run = !running && hasDocument;
  s.cancel = running;
  s.addStep = !running;
  s.removeStep = !running && selected >= 0;
  s.up = !running && selected > 0;
  // The test for selected >= 0 is needed: with no selection (-1) and 3 steps, the second
  // comparison alone would hold.
  s.down = !running && selected >= 0 && selected + 1 < stepCount;
  s.load = s.save = !running;
  s.close = true;
  return s;
}

std::u16string ProposedRecipeFileName(std::u16string_view recipeName) {
  if (recipeName.empty()) return u"recipe.json";
  std::u16string name(recipeName);
  // Characters are replaced one for one, so "a/b:c" is proposed as "a_b_c.json".
  for (char16_t& c : name) {
    if (std::u16string_view(u"/\\:*?\"<>|").find(c) != std::u16string_view::npos) c = u'_';
  }
  return name + u".json";
}

AgentPreflightResult PreflightCheck(const AgentRecipe& recipe, const AgentPreflightInput& input) {
  const CBrindlecastDoc* document = input.document;
  if (!document) return Fail(u"No document is available for the quillfern agent.");
  if (recipe.steps.empty()) return Fail(u"The current recipe has no steps.");
  // RunsEnabled is false for a Note, so a recipe of nothing but notes stops here too.
  if (std::none_of(recipe.steps.begin(), recipe.steps.end(), RunsEnabled))
    return Fail(u"The current recipe has no enabled steps.");

  // This pass gathers what the enabled steps need, so that a disabled step cannot block the run
  // with a missing path or server setting.
  bool anySave = false, anyAi = false;
  for (const AgentRecipeStep& step : recipe.steps) {
    if (!RunsEnabled(step)) continue;
    anySave = anySave || step.type == AgentStepType::SaveIncremental;
    anyAi = anyAi || IsAiStep(step.type);
  }
  if (anySave && document->pathName.empty()) {
    return Fail(u"Preflight failed: Save Incremental requires the document to already be saved to disk.\n\nSave the "
                u"document first, then run the recipe.");
  }
  for (const AgentRecipeStep& step : recipe.steps) {
    if (!RunsEnabled(step) || step.type != AgentStepType::SaveIncremental) continue;
    const std::u16string& name = step.saveIncremental.filename;
    if (name.empty()) continue;
    // A recipe names its copy only inside the Saves folder: a full path or
    // one that climbs out would write wherever the recipe file says.
    if (!document::IsBareFileName(name)) {
      return Fail(u"Preflight failed: Save Incremental needs a plain file name inside the Saves folder, not \"" + name +
                  u"\".");
    }
    // Without a folder there is nothing to compare with; RunSaveIncrementalStep reports the
    // missing folder when the step runs.
    if (input.savesFolder.empty()) continue;
    std::error_code error;
    // The error_code overload returns false instead of throwing, so a folder that cannot be looked
    // into raises no question.
    if (!std::filesystem::exists(input.savesFolder / std::filesystem::path(platform::Utf16ToUtf8(name)), error))
      continue;
    const std::u16string question = u"Save Incremental: the file \"" + name +
                                    u"\" already exists in the Saves folder.\n\nOverwrite it when the recipe runs?";
    // A missing callback counts as No. A Yes does not yet mean that the run starts, because the
    // tests below can still fail.
    if (!input.askYesNo || !input.askYesNo(question)) return Fail({});
  }
  if (anyAi) {
    if (TrimBlanks(input.baseUrl).empty()) {
      return Fail(u"Preflight failed: an enabled AI step requires a Base URL.\n\nOpen LLM Server Settings and set the "
                  u"endpoint first.");
    }
    if (input.includeModel && TrimBlanks(input.model).empty()) {
      return Fail(u"Preflight failed: 'Set Model to Server' is enabled but no model name is configured.\n\nSet a model "
                  u"name, or turn off 'Set Model to Server'.");
    }
  }
  // Each enabled text loop is checked on its own, against the version counts the document has
  // before the run; what earlier steps would add is not counted.
  for (const AgentRecipeStep& step : recipe.steps) {
    if (!RunsEnabled(step) || step.type != AgentStepType::AiLoopText) continue;
    std::u16string message = CheckVersionFilter(step.aiLoopText, *document);
    if (!message.empty()) return Fail(std::move(message));
  }
  return {true, {}};
}

}  // namespace agents
