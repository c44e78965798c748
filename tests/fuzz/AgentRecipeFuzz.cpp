// libFuzzer entry for the agent recipes file: any bytes either load or leave
// the built-in recipes, every loaded recipe lays out on the canvas, and what
// loads is written, read and written again to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string_view>

#include "agents/AgentCanvasLayout.h"
#include "agents/AgentRecipe.h"
#include "agents/StepFieldRows.h"
#include "tests/fuzz/FuzzSeeds.h"
#include "tests/fuzz/FuzzTempFile.h"

namespace {

std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Twenty pixels a line of 8-pixel characters, as a plain stand-in for the
// window's text measuring.
int WrappedHeight(agents::AgentCanvasFont, std::u16string_view text, int width) {
  const size_t perLine = static_cast<size_t>(std::max(width / 8, 1));
  return static_cast<int>(std::min<size_t>(text.size() / perLine + 1, 100000) * 20);
}

}  // namespace

std::vector<std::string> QuillfernFuzzSeeds() {
  // The built-ins as the program writes them, and a hand-written file with
  // every step type, wrong kinds and an unknown type.
  static const fuzz_support::TempFile file("agent_recipes.json");
  agents::AgentRecipeCollection builtIns;
  agents::MakeBuiltInRecipes(builtIns);
  agents::SaveAgentRecipes(builtIns, file.Path());
  return {ReadAll(file.Path()),
          R"({"currentRecipeId":"r2","recipes":[{"id":"r1","name":"One","steps":[)"
          R"({"type":"SaveIncremental","postfix":"x","filename":"a.quill"},)"
          R"({"type":"SetActiveVariation","variationNumber":-5,"enabled":false},{"type":"Collapse"},)"
          R"({"type":"AddSummaryPoints","startsWithText":"Chapter"},{"type":"SplitParagraphs","expanded":false},)"
          R"({"type":"AiLoopText","prompt":"{current_variation}","includePreviousBlocks":2147483647,)"
          R"("minVersions":3,"maxVersions":1,"writeMode":"OverwriteCurrent"},)"
          R"({"type":"AiLoopSummarize","writeMode":"FillIfEmptyOnly","includeLore":true},)"
          R"({"type":"Note","text":"line\nline"},{"type":"Unknown"},{"type":7},5]},)"
          R"({"id":"r2","name":"Two","steps":"none"},{"id":"","name":"no id"}]})"};
}

std::vector<std::string> QuillfernFuzzPieces() {
  return {"\"type\"", "\"steps\"", "\"recipes\"", "\"currentRecipeId\"", "\"Note\"", "\"AiLoopText\"", "\"prompt\"",
          "\"enabled\"", "\"variationNumber\"", "\"includePreviousBlocks\"", "\"minVersions\"", "\"maxVersions\"",
          "true", "false", "null", "9223372036854775807", "-9223372036854775808", "18446744073709551616"};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const fuzz_support::TempFile file("agent_recipes.json");
  static const fuzz_support::TempFile copy("agent_recipes.json");
  agents::AgentRecipeCollection collection;
  agents::LoadAgentRecipes(collection, file.Write({reinterpret_cast<const char*>(data), size}));
  if (collection.recipes.empty() || !collection.FindRecipe(collection.currentRecipeId)) std::abort();
  for (const agents::AgentRecipe& recipe : collection.recipes) {
    for (const agents::AgentRecipeStep& step : recipe.steps) agents::BuildStepFieldRows(step);
    for (int width : {120, 700}) {
      const agents::AgentCanvasLayout layout = agents::LayoutAgentRecipeCanvas(
          &recipe, {0, 0, width, 500}, 40, 0, agents::AgentCanvasMetrics::ForDpi(96), WrappedHeight);
      agents::HitTestAgentRecipeCanvas(layout, width / 2, 250);
    }
  }
  if (!agents::SaveAgentRecipes(collection, copy.Path())) std::abort();
  const std::string saved = ReadAll(copy.Path());
  agents::AgentRecipeCollection again;
  if (!agents::LoadAgentRecipes(again, copy.Path()) || !agents::SaveAgentRecipes(again, copy.Path()) ||
      ReadAll(copy.Path()) != saved) {
    std::abort();
  }
  return 0;
}
