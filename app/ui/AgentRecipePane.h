// The agent recipe pane (right-pane mode 7): a button strip, the recipe
// canvas, a marquee while a run goes, a splitter and the run's log. It edits
// the current recipe of the recipes file in place, saving the file after
// every change, offers the file's other recipes, loads and saves single
// recipe files, and runs the current recipe over the document after the
// preflight check.
#pragma once

#include <wx/window.h>

#include <filesystem>
#include <functional>
#include <memory>

#include "agents/AgentCanvasLayout.h"
#include "agents/AgentRecipe.h"
#include "agents/AgentRecipeEdits.h"
#include "agents/AgentRunSession.h"
#include "platform/SettingsStore.h"
#include "ui/PaneLayout.h"
#include "ui/Theme.h"

class CBrindlecastDoc;

namespace ui {
class ButtonRendererWnd;
class CScriptLogWnd;
class CMarqueeProgressWnd;
class CSplitterControl;
}  // namespace ui

namespace appui {

class AgentRecipeCanvas;
class AgentRunMailbox;

class CAgentRecipePane : public wxWindow {
 public:
  static constexpr int kPaneId = 1005;

  // `settings` (may be null) keeps the text editor dialog's size.
  CAgentRecipePane(wxWindow* parent, wxWindowID id, platform::ISettingsStore* settings);
  ~CAgentRecipePane() override;

  // Reads the recipes file and makes the recipe it names current (the
  // built-in "cleanup_draft" when it holds none); every later change writes
  // the file again, holding exactly the current recipe. A file there that
  // holds more, or cannot be read, is kept beside it first
  // (agents::LoadApplicationRecipe).
  void LoadRecipes(const std::filesystem::path& recipesFile);
  void SetDocument(CBrindlecastDoc* document);
  void ApplyTheme(::ui::ThemeIndex theme, const ::ui::ThemePalette& palette);
  // Points the canvas at the current recipe again and brings the buttons up
  // to date (the view calls it when it shows the pane and after updates).
  void ShowCurrentRecipe();
  void UpdateButtonStates();
  void OnButtonClick(int id);
  // Runs the current recipe after the preflight check; false when no run
  // started.
  bool StartRun();
  // Cancels a run and waits for its worker; the pane can run again later.
  void StopRun();
  bool Running() const { return session_ && session_->Running(); }

  // The recipe the pane edits and Run carries out; never null.
  agents::AgentRecipe* CurrentRecipe() { return &recipe_; }
  // Makes `recipe` the current recipe and shows it, as Load does with a
  // file's first recipe; the recipes file is written at the next edit.
  void UseRecipe(agents::AgentRecipe recipe);
  // True when the current recipe changed since it was last loaded from or
  // saved to a recipe file (for the recipe read at start: unless it is a
  // built-in as shipped), so that it lives only in the recipes file.
  bool RecipeChanged() const { return recipeChanged_; }
  // Writes the recipes file with exactly the current recipe (after every
  // edit and as the program ends); a failed write is ignored.
  void SaveRecipesFile();
  int Selection() const;
  void AddStep(agents::AgentStepType type, int position);
  void RemoveSelectedStep();
  void MoveSelectedStep(int offset);
  void OnCanvasHit(const agents::AgentRecipeCanvasHit& hit);

  // Set by the owner: running flag and status text for the agent status
  // line; Close; and the server, prompts and Saves folder of a run.
  std::function<void(bool running, const std::u16string& text)> statusCallback;
  std::function<void()> closeHandler;
  std::function<void(agents::AgentRunJob& job)> jobSettings;

  ::ui::ButtonRendererWnd* Strip() const { return strip_; }
  AgentRecipeCanvas* Canvas() const { return canvas_; }
  ::ui::CScriptLogWnd* Log() const { return log_; }
  ::ui::CMarqueeProgressWnd* Progress() const { return progress_; }
  ::ui::CSplitterControl* Splitter() const { return splitter_; }
  // The log's lines as appended since the last clear.
  const std::vector<std::u16string>& LogLines() const { return logLines_; }
  bool ButtonEnabled(agents::AgentPaneButton button) const;

 private:
  void BuildButtons();
  void BuildLayout();
  void LayoutChildren();
  void OnSize(wxSizeEvent& event);
  void OnPaint(wxPaintEvent& event);
  void OnSplitterDrag(int position);
  void CommitRecipeChange(int selected);
  void MakeSession();
  void AppendLog(const std::u16string& line);
  void LoadRecipeFile();
  // Save: true when the recipe was written to the file the user chose.
  bool SaveRecipeFile();
  // Before Load replaces a changed recipe: asks whether to save it to a file
  // first (Yes runs Save). False when the recipe is to stay: Cancel, or a
  // Save that did not happen.
  bool SaveRecipeChanges();
  void EditFieldText(const std::u16string& title, std::u16string& text);

  platform::ISettingsStore* settings_;
  CBrindlecastDoc* doc_ = nullptr;
  ::ui::ThemeIndex theme_ = ::ui::kThemeCream;
  ::ui::ThemePalette palette_ = ::ui::GetThemePalette(::ui::kThemeCream);
  ::ui::PaneLayout layout_;
  ::ui::ButtonRendererWnd* strip_ = nullptr;
  AgentRecipeCanvas* canvas_ = nullptr;
  ::ui::CMarqueeProgressWnd* progress_ = nullptr;
  ::ui::CSplitterControl* splitter_ = nullptr;
  ::ui::CScriptLogWnd* log_ = nullptr;
  int logHeight_ = 130;
  int splitterThickness_ = 6;
  agents::AgentRecipe recipe_;
  bool recipeChanged_ = false;
  std::filesystem::path recipesFile_;
  std::vector<std::u16string> logLines_;
  agents::AgentPaneButtonStates buttons_;
  std::unique_ptr<AgentRunMailbox> mailbox_;
  std::unique_ptr<agents::AgentRunSession> session_;
};

}  // namespace appui
