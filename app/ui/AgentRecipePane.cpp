// The agent recipe pane: children, layout, buttons, step operations, the
// recipes file and recipe files, and the run with its log and status line.
#include "app/ui/AgentRecipePane.h"

#include <wx/dcbuffer.h>

#include <algorithm>

#include "agents/StepFieldRows.h"
#include "app/UserFolders.h"
#include "app/ui/AgentRecipeCanvas.h"
#include "app/ui/AgentRunMailbox.h"
#include "app/ui/FileDialogs.h"
#include "ui/MarqueeProgressWnd.h"
#include "app/ui/SmallDialogs.h"
#include "document/BrindlecastDoc.h"
#include "platform/TextConvert.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/WxText.h"
#include "ui/ButtonRendererWnd.h"
#include "ui/DpiScale.h"
#include "ui/ScriptLogWnd.h"
#include "ui/SplitterControl.h"
#include "ui/WxBridge.h"

namespace appui {
namespace {

namespace fs = std::filesystem;
using agents::AgentPaneButton;
using ::ui::ColorRef;

// Builds and drives a pane in which the steps of one recipe are edited and run over the current
// document. Button clicks and canvas hits become operations on recipe_, and edits that take effect
// end in CommitRecipeChange, which writes the recipes file, rebuilds the canvas and refreshes the
// buttons. A run works on its own copy of the recipe, and its session reports back through the
// callbacks wired in MakeSession. Those callbacks and the theming use the child windows without
// null checks, so the constructor creates the children first.
enum ChildId { kStripId = 7002, kCanvasId = 7003, kLogId = 7004, kProgressId = 7005, kSplitterId = 7006 };
enum LayoutNode { kStripNode = 1, kCanvasNode, kProgressNode, kSplitterNode, kLogNode };

constexpr std::u16string_view kRecipeFilter = u"Recipe Files (*.json)|*.json|All Files (*.*)|*.*";

// The folder Load and Save start in.
fs::path RecipesFolder() { return app::GetUserDataPath({}, "recipes"); }

}  // namespace

// The size and paint handlers are bound last, so a size event cannot reach LayoutChildren before
// the child pointers are set.
CAgentRecipePane::CAgentRecipePane(wxWindow* parent, wxWindowID id, platform::ISettingsStore* settings)
    : wxWindow(parent, id, wxDefaultPosition, wxDefaultSize, wxCLIP_CHILDREN | wxBORDER_NONE), settings_(settings) {
  SetName("AgentRecipePane");
  // wxAutoBufferedPaintDC requires this style. It also stops wxWidgets from erasing the
  // background, which leaves OnPaint to fill the client area.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  // Gives the pane a recipe to show and run before LoadRecipes is called, so CurrentRecipe never
  // points at an empty placeholder.
  recipe_ = agents::BuiltInRecipe(u"cleanup_draft");
  strip_ = new ::ui::ButtonRendererWnd(this, kStripId);
  canvas_ = new AgentRecipeCanvas(this, kCanvasId);
  progress_ = new ::ui::CMarqueeProgressWnd(this, kProgressId);
  progress_->Hide();
  splitter_ = new ::ui::CSplitterControl(this, kSplitterId);
  splitter_->orientation = 1;
  splitter_->thickness = std::max(splitterThickness_, 2);
  log_ = new ::ui::CScriptLogWnd(this, kLogId);
  // Converts 9 points to pixels: 9 * 96 / 72 = 12 at 96 DPI, and 18 at 144 DPI.
  log_->SetLogFont({"Consolas", static_cast<int>(std::lround(9.0 * ::ui::ScaleForDpi(96) / 72.0)), 400});
  strip_->SetClickHandler([this](int button) { OnButtonClick(button); });
  splitter_->SetDragHandler([this](int position) { OnSplitterDrag(position); });
  canvas_->onHit = [this](const agents::AgentRecipeCanvasHit& hit) { OnCanvasHit(hit); };
  MakeSession();
  BuildLayout();
  ApplyTheme(theme_, palette_);
  ShowCurrentRecipe();
  Bind(wxEVT_SIZE, &CAgentRecipePane::OnSize, this);
  Bind(wxEVT_PAINT, &CAgentRecipePane::OnPaint, this);
}

CAgentRecipePane::~CAgentRecipePane() {
  // The run is cancelled and its worker joined before the pane goes; a
  // worker waiting for the UI thread is released first.
  if (session_) session_->Shutdown();
  // Destroyed in the destructor body, while the child windows used by the session's display
  // callbacks still exist.
  session_.reset();
  // The canvas is a child window, destroyed by the wxWindow base after this class's members are
  // gone. Dropping the handler here keeps it from calling into a half-destroyed pane.
  canvas_->onHit = nullptr;
}

// Replaces the mailbox and the session as a pair. The links handed to a session can close its
// mailbox, so a new session is given a new mailbox instead of the used one.
void CAgentRecipePane::MakeSession() {
  // The old session goes before the mailbox its links point into.
  session_.reset();
  mailbox_ = std::make_unique<AgentRunMailbox>();
  agents::AgentRunDisplay display;
  display.clearLog = [this] {
    logLines_.clear();
    log_->Clear();
  };
  display.appendLogLine = [this](const std::u16string& line) { AppendLog(line); };
  // The step being run becomes the canvas selection, replacing whatever the user had selected.
  display.highlightStep = [this](uint64_t step) {
    canvas_->selectedIndex = static_cast<int>(step);
    canvas_->Refresh();
  };
  // Only the marquee follows the flag passed in; UpdateButtonStates asks the session itself
  // through Running().
  display.runningChanged = [this](bool running) {
    if (running) {
      progress_->Start();
    } else {
      progress_->Stop();
    }
    UpdateButtonStates();
  };
  // Code 1 is passed on as running; every other code counts as not running.
  display.agentStatus = [this](int code, const std::u16string& text) {
    if (statusCallback) statusCallback(code == 1, text);
  };
  display.showError = [this](const std::u16string& message) {
    platform::ui::ShowMessageBox(this, {message, u"Quillfern", platform::ui::MessageButtons::kOk,
                                        platform::ui::MessageIcon::kError});
  };
  session_ = std::make_unique<agents::AgentRunSession>(mailbox_->Links(), std::move(display));
}

// Running is read before the shutdown, because it decides whether the cancelled line and the idle
// status are reported. With no run going, the session is replaced without a word in the log.
void CAgentRecipePane::StopRun() {
  if (!session_) return;
  const bool wasRunning = session_->Running();
  session_->Shutdown();
  if (wasRunning) {
    progress_->Stop();
    AppendLog(u"Recipe cancelled.");
    if (statusCallback) statusCallback(false, {});
  }
  // A fresh session, so the pane can run again should the program stay.
  MakeSession();
  UpdateButtonStates();
}

// Remembers the path as well as reading it, since SaveRecipesFile writes to recipesFile_ after
// each committed edit.
void CAgentRecipePane::LoadRecipes(const fs::path& recipesFile) {
  recipesFile_ = recipesFile;
  recipe_ = agents::LoadApplicationRecipe(recipesFile);
  // Whether a recipe file of the user's holds this recipe is not known; a
  // built-in one is never lost.
  recipeChanged_ = !agents::IsBuiltInRecipe(recipe_);
  // The old index belonged to the previous recipe's steps, so nothing is selected until the user
  // picks a step.
  canvas_->selectedIndex = -1;
  ShowCurrentRecipe();
}

// Assigns into recipe_, so the address CurrentRecipe returns stays the same, but references to the
// old steps or their texts become invalid.
void CAgentRecipePane::UseRecipe(agents::AgentRecipe recipe) {
  recipe_ = std::move(recipe);
  recipeChanged_ = false;
  ShowCurrentRecipe();
}

// Keeps a plain pointer and takes no ownership, so the caller must set another document or null
// before this one is destroyed. With null, StartRun refuses to start.
void CAgentRecipePane::SetDocument(CBrindlecastDoc* document) {
  doc_ = document;
  UpdateButtonStates();
}

void CAgentRecipePane::ShowCurrentRecipe() {
  canvas_->SetRecipe(CurrentRecipe());
  canvas_->RebuildLayout();
  canvas_->Refresh();
  UpdateButtonStates();
}

int CAgentRecipePane::Selection() const { return canvas_->selectedIndex; }

// The button colours are part of each button's spec, so a theme change rebuilds the whole strip,
// whereas the other children only take new colours and repaint.
void CAgentRecipePane::ApplyTheme(::ui::ThemeIndex theme, const ::ui::ThemePalette& palette) {
  theme_ = theme;
  palette_ = palette;
  BuildButtons();
  canvas_->SetTheme(theme, palette);
  progress_->blockColor = palette.Accent;
  progress_->backColor = palette.StripBack;
  progress_->textColor = palette.ControlText;
  progress_->Refresh();
  log_->theme = theme;
  log_->palette = palette;
  log_->Refresh();
  splitter_->barColor = palette.InputBorder;
  splitter_->dragColor = palette.Accent;
  splitter_->Refresh();
  strip_->Repaint();
  wxWindow::Refresh();
}

void CAgentRecipePane::BuildButtons() {
  const bool dark = ::ui::IsDarkTheme(theme_);
  // Chooses between a light and a dark value; where a table below gives a plain number, the colour
  // is the same in both kinds of theme.
  const auto pick = [dark](ColorRef light, ColorRef darkValue) { return dark ? darkValue : light; };
  ::ui::ButtonStripStyle style;
  const ColorRef slots[18] = {0xC77D56, pick(0xFFFFFF, 0xFAF7F5), pick(0xC77D56, 0x996143), 0, 0, 0,
                              pick(0xC7565C, 0x914048), 0xFAF7F5, pick(0xB2494F, 0x78373C), 0x4B4BB5, 0xFFFFFF,
                              pick(0x4B4BB5, 0x494997), palette_.InputBack, pick(0x5A5A5A, 0xD2C9C4),
                              pick(0xD2CDCD, 0x5C5451), pick(0xC7565C, 0x914048), 0, palette_.StripBack};
  // std::copy does no bounds check, so style.slots must have room for all 18 entries, and their
  // order here is the slot order.
  std::copy(std::begin(slots), std::end(slots), style.slots.begin());
  style.text = palette_.ControlText;
  strip_->renderer.ApplyStyle(style);
  strip_->renderer.background = palette_.StripBack;
  strip_->renderer.textColor = palette_.ControlText;
  strip_->renderer.alignment = ::ui::kStripLeft;
  strip_->renderer.buttonHeight = strip_->renderer.Scale(28);
  strip_->renderer.gap = strip_->renderer.Scale(6);
  strip_->SetSpacing(6, 6);
  strip_->ClearButtons();
  struct Button {
    AgentPaneButton id;
    const char16_t* caption;
    int kind;
    ColorRef fill, text, border;
  };
  const Button buttons[] = {
      {AgentPaneButton::Run, u"Run", ::ui::kStripPrimary, 0xC77D56, pick(0xFFFFFF, 0xFAF7F5), pick(0xC77D56, 0x996143)},
      {AgentPaneButton::Cancel, u"Cancel", ::ui::kStripNormal, 0x4B4BB5, 0xFFFFFF, pick(0x4B4BB5, 0x494997)},
      {AgentPaneButton::AddStep, u"Add Step", ::ui::kStripNormal, 0x914087, 0xFAF7F5, 0x78326E},
      {AgentPaneButton::RemoveStep, u"Remove Step", ::ui::kStripNormal, 0x404091, 0xFAF7F5, 0x323278},
      {AgentPaneButton::Up, u"Up", ::ui::kStripNormal, 0x914087, 0xFAF7F5, 0x78326E},
      {AgentPaneButton::Down, u"Down", ::ui::kStripNormal, 0x914087, 0xFAF7F5, 0x78326E},
      {AgentPaneButton::Load, u"Load", ::ui::kStripNormal, 0x914048, 0xFAF7F5, 0x78373C},
      {AgentPaneButton::Save, u"Save", ::ui::kStripNormal, 0x914048, 0xFAF7F5, 0x78373C},
      {AgentPaneButton::Close, u"Close", ::ui::kStripNormal, 0x4B4BB5, 0xFFFFFF, pick(0x4B4BB5, 0x494997)},
  };
  // The enum value doubles as the strip's button id, which is what lets OnButtonClick cast the id
  // back.
  for (const Button& b : buttons) {
    strip_->AddButton(::ui::MakeStripButtonSpec(static_cast<int>(b.id), b.caption, b.fill, b.text, b.border, b.kind));
  }
  // The strip was emptied above, so the enabled states have to be applied again to the new
  // buttons.
  UpdateButtonStates();
}

// Derives the state of every button from four facts: running, document present, step count and
// selected index. Call it after any of them changes, or the strip shows outdated states.
void CAgentRecipePane::UpdateButtonStates() {
  const int steps = static_cast<int>(CurrentRecipe()->steps.size());
  buttons_ = agents::GetAgentPaneButtonStates(Running(), doc_ != nullptr, steps, canvas_->selectedIndex);
  const std::pair<AgentPaneButton, bool> states[] = {
      {AgentPaneButton::Run, buttons_.run},         {AgentPaneButton::Cancel, buttons_.cancel},
      {AgentPaneButton::AddStep, buttons_.addStep}, {AgentPaneButton::RemoveStep, buttons_.removeStep},
      {AgentPaneButton::Up, buttons_.up},           {AgentPaneButton::Down, buttons_.down},
      {AgentPaneButton::Load, buttons_.load},       {AgentPaneButton::Save, buttons_.save},
      {AgentPaneButton::Close, buttons_.close},
  };
  for (const auto& [id, enabled] : states) strip_->EnableButton(static_cast<int>(id), enabled);
  strip_->Repaint();
}

// Reads the strip's own button specs instead of buttons_, so it answers with what the strip holds.
// An id that is not on the strip gives false.
bool CAgentRecipePane::ButtonEnabled(AgentPaneButton button) const {
  for (const ::ui::StripButton& b : strip_->renderer.buttons) {
    if (b.spec.id == static_cast<int>(button)) return b.spec.enabled;
  }
  return false;
}

// Clicks are not checked against buttons_. Run and Cancel test Running() themselves, and Remove,
// Up and Down commit nothing when the edit reports no change.
void CAgentRecipePane::OnButtonClick(int id) {
  switch (static_cast<AgentPaneButton>(id)) {
    case AgentPaneButton::Run: StartRun(); break;
    case AgentPaneButton::Cancel:
      if (!Running()) break;
      // This only requests the end. Unlike StopRun it keeps the session, and the marquee goes on
      // until the session reports runningChanged(false).
      session_->Cancel();
      AppendLog(u"Cancellation requested...");
      break;
    case AgentPaneButton::AddStep: AddStep(agents::AgentStepType::AiLoopText, -1); break;
    case AgentPaneButton::RemoveStep: RemoveSelectedStep(); break;
    case AgentPaneButton::Up: MoveSelectedStep(-1); break;
    case AgentPaneButton::Down: MoveSelectedStep(1); break;
    case AgentPaneButton::Load: LoadRecipeFile(); break;
    case AgentPaneButton::Save: SaveRecipeFile(); break;
    case AgentPaneButton::Close:
      if (closeHandler) closeHandler();
      break;
    default: break;
  }
}

void CAgentRecipePane::SaveRecipesFile() {
  // A failed write keeps the edit in memory; the next change writes again.
  agents::SaveApplicationRecipe(recipe_, recipesFile_);
}

// Expects recipe_ to be edited already. The edit may have shifted the step indexes, so the caller
// passes the index to select afterwards, and the buttons come last because their states depend on
// it.
void CAgentRecipePane::CommitRecipeChange(int selected) {
  recipeChanged_ = true;
  SaveRecipesFile();
  canvas_->SetRecipe(CurrentRecipe());
  canvas_->RebuildLayout();
  canvas_->selectedIndex = selected;
  canvas_->Refresh();
  UpdateButtonStates();
}

// The current selection is passed along with the position, so AddRecipeStep can take it into
// account; the index it returns becomes the new selection.
void CAgentRecipePane::AddStep(agents::AgentStepType type, int position) {
  CommitRecipeChange(agents::AddRecipeStep(*CurrentRecipe(), type, position, canvas_->selectedIndex));
}

// RemoveRecipeStep returns the index to select next, or kNoStepChange. In the latter case the file
// is not written and recipeChanged_ keeps its value.
void CAgentRecipePane::RemoveSelectedStep() {
  const int selection = agents::RemoveRecipeStep(*CurrentRecipe(), canvas_->selectedIndex);
  if (selection != agents::kNoStepChange) CommitRecipeChange(selection);
}

// An offset of -1 comes from Up and 1 from Down. The returned index becomes the selection, and a
// move that changes nothing is not committed.
void CAgentRecipePane::MoveSelectedStep(int offset) {
  const int moved = agents::MoveRecipeStep(*CurrentRecipe(), canvas_->selectedIndex, offset);
  if (moved != agents::kNoStepChange) CommitRecipeChange(moved);
}

void CAgentRecipePane::OnCanvasHit(const agents::AgentRecipeCanvasHit& hit) {
  using agents::AgentCanvasHitKind;
  agents::AgentRecipe& recipe = *CurrentRecipe();
  // With three steps, indexes 0 to 2 pass while -1 and 3 do not. The cases that touch a step check
  // this first.
  const bool inRecipe = hit.stepIndex >= 0 && size_t(hit.stepIndex) < recipe.steps.size();
  // Selection comes before the action, because AddStep passes the selected index on. A hit with a
  // negative step index leaves the selection alone.
  if (hit.stepIndex >= 0) {
    canvas_->selectedIndex = hit.stepIndex;
    canvas_->Refresh();
    UpdateButtonStates();
  }
  switch (hit.kind) {
    case AgentCanvasHitKind::PaletteItem:
      // Any negative value is normalised to -1; a value of 2 goes through as position 2.
      AddStep(static_cast<agents::AgentStepType>(hit.stepType), hit.value < 0 ? -1 : hit.value);
      break;
    case AgentCanvasHitKind::ToggleExpand:
      if (!inRecipe) break;
      // The expanded flag is stored in the step, so folding or unfolding counts as a recipe change
      // and writes the recipes file.
      recipe.steps[hit.stepIndex].expanded = !recipe.steps[hit.stepIndex].expanded;
      CommitRecipeChange(hit.stepIndex);
      break;
    case AgentCanvasHitKind::Field: {
      if (!inRecipe) break;
      agents::AgentRecipeStep& step = recipe.steps[hit.stepIndex];
      // Returns what is left to do. For EditText the effect holds a pointer to the text to edit,
      // which must not be kept across anything that may replace the steps.
      const agents::StepFieldEffect effect = agents::ApplyStepField(step, hit.part, hit.value, hit.fromEdit, hit.editText);
      switch (effect.action) {
        case agents::StepFieldAction::Commit: CommitRecipeChange(hit.stepIndex); break;
        case agents::StepFieldAction::BeginInplaceEdit: {
          // Opened once the press that asked for it is over, so the click
          // does not take the focus back from the new edit.
          const int index = hit.stepIndex;
          const agents::StepFieldPart part = hit.part;
          // The index and part are copied because the hit reference may be gone when the queued
          // call runs. Queuing on the canvas itself means the call is dropped if the canvas is
          // destroyed first.
          canvas_->CallAfter([canvas = canvas_, index, part] { canvas->BeginInplaceEdit(index, part); });
          break;
        }
        case agents::StepFieldAction::EditText: {
          // The dialog works on a copy: the recipe may be replaced while it
          // is open (a Load in another window is not possible, but a run's
          // end relays the canvas out).
          std::u16string text = *effect.text;
          const int index = hit.stepIndex;
          const agents::StepFieldPart part = hit.part;
          CEditorDlg dialog(this, settings_);
          dialog.theme = theme_;
          dialog.palette = palette_;
          dialog.fontSize = 11;
          dialog.title = effect.title;
          dialog.text = text;
          // DoModal runs its own event loop, so other handlers can change the recipe before it
          // returns. Any answer but OK leaves the step untouched.
          if (dialog.DoModal() != wxID_OK) break;
          agents::AgentRecipe& now = *CurrentRecipe();
          if (size_t(index) >= now.steps.size()) break;
          // Asks for the text's location afresh, since the first pointer may no longer be valid.
          // The check that follows covers a step at this index whose part no longer leads to a
          // text edit.
          const agents::StepFieldEffect again = agents::ApplyStepField(now.steps[index], part, -1, false, {});
          if (again.action != agents::StepFieldAction::EditText) break;
          *again.text = dialog.text;
          CommitRecipeChange(index);
          break;
        }
        case agents::StepFieldAction::Nothing: break;
      }
      break;
    }
    default: break;
  }
}

// The file is read into a separate collection, so a cancelled dialog, an unreadable file or one
// without recipes leaves the current recipe as it was.
void CAgentRecipePane::LoadRecipeFile() {
  FileDialogRequest request;
  request.wildcard = std::u16string(kRecipeFilter);
  request.defaultExtension = u"json";
  request.folder = RecipesFolder();
  const std::optional<fs::path> path = ShowFileDialog(this, request);
  if (!path) return;
  agents::AgentRecipeCollection loaded;
  if (agents::LoadAgentRecipes(loaded, *path) && !loaded.recipes.empty()) {
    // Asked only once the file has proved usable, so a bad file never prompts for saving. False
    // abandons the load and keeps the current recipe.
    if (!SaveRecipeChanges()) return;
    // The file's first recipe, whatever the file names as current.
    UseRecipe(std::move(loaded.recipes.front()));
    return;
  }
  platform::ui::ShowMessageBox(this, {u"Could not load recipe file.", u"Quillfern", platform::ui::MessageButtons::kOk,
                                      platform::ui::MessageIcon::kError});
}

bool CAgentRecipePane::SaveRecipeChanges() {
  // An unchanged recipe can be replaced without asking.
  if (!recipeChanged_) return true;
  return platform::ui::AskToSaveChanges(this,
                                        recipe_.name.empty() ? std::u16string(u"Save changes to the recipe?")
                                                             : u"Save changes to the recipe \"" + recipe_.name + u"\"?",
                                        [this] { return SaveRecipeFile(); });
}

// Writes to a file the user picks and leaves recipesFile_ alone. A cancelled dialog returns false,
// which SaveRecipeChanges relies on to keep a recipe that was not saved.
bool CAgentRecipePane::SaveRecipeFile() {
  FileDialogRequest request;
  request.save = true;
  request.wildcard = std::u16string(kRecipeFilter);
  request.defaultExtension = u"json";
  request.folder = RecipesFolder();
  request.suggestedName = agents::ProposedRecipeFileName(CurrentRecipe()->name);
  const std::optional<fs::path> path = ShowFileDialog(this, request);
  if (!path) return false;
  agents::AgentRecipeCollection one;
  one.recipes.push_back(*CurrentRecipe());
  // A recipe file is a collection like the recipes file, here holding one recipe that is also
  // named as current.
  one.currentRecipeId = one.recipes.front().id;
  if (agents::SaveAgentRecipes(one, *path)) {
    // Cleared only after a successful write, so after a failure Load still asks about the changes.
    recipeChanged_ = false;
    return true;
  }
  platform::ui::ShowMessageBox(this, {u"Could not save recipe file.", u"Quillfern", platform::ui::MessageButtons::kOk,
                                      platform::ui::MessageIcon::kError});
  return false;
}

bool CAgentRecipePane::StartRun() {
  if (Running() || !doc_) return false;
  agents::AgentRunJob job;
  // The job gets a copy, so edits made in the pane during the run do not reach it.
  job.recipe = *CurrentRecipe();
  // Runs before the preflight input is filled, because the server, model and saves folder copied
  // below come from what the owner sets here.
  if (jobSettings) jobSettings(job);
  agents::AgentPreflightInput input;
  input.document = doc_;
  input.baseUrl = job.baseUrl;
  input.includeModel = job.includeModel;
  input.model = job.model;
  input.savesFolder = job.savesFolder;
  input.askYesNo = [this](const std::u16string& question) {
    return platform::ui::ShowMessageBox(this, {question, u"Quillfern", platform::ui::MessageButtons::kYesNo,
                                               platform::ui::MessageIcon::kQuestion}) ==
           platform::ui::MessageAnswer::kYes;
  };
  const agents::AgentPreflightResult preflight = agents::PreflightCheck(job.recipe, input);
  if (!preflight.passed) {
    // A failed check without a message ends quietly, with no box shown.
    if (!preflight.message.empty()) {
      platform::ui::ShowMessageBox(this, {preflight.message, u"Quillfern", platform::ui::MessageButtons::kOk,
                                          platform::ui::MessageIcon::kWarning});
    }
    return false;
  }
  // The job is moved into the session, so nothing may read it after this call.
  return session_->Start(doc_, std::move(job));
}

// Adds to logLines_ and the window together; clearLog empties both, which keeps LogLines() in step
// with what was appended.
void CAgentRecipePane::AppendLog(const std::u16string& line) {
  logLines_.push_back(line);
  log_->AppendText(line);
}

void CAgentRecipePane::BuildLayout() {
  layout_.Reset();
  layout_.gap = ::ui::ScaleForDpi(8);
  // Equal minimum and maximum pin a node's size: at 96 DPI the strip stays 40 high however tall
  // the pane is.
  const auto fixed = [this](int id, int size) {
    layout_.AddChild(&layout_, id, ::ui::kLayoutFixed, ::ui::kLayoutHorizontal);
    layout_.SetSizeRange(id, size, size);
  };
  fixed(kStripNode, ::ui::ScaleForDpi(40));
  layout_.AddChild(&layout_, kCanvasNode, ::ui::kLayoutFill, ::ui::kLayoutVertical);
  layout_.SetConstraint(kCanvasNode, {::ui::ScaleForDpi(120), INT_MAX, 1.0f});
  fixed(kProgressNode, ::ui::ScaleForDpi(10));
  fixed(kSplitterNode, ::ui::ScaleForDpi(splitterThickness_));
  layout_.AddChild(&layout_, kLogNode, ::ui::kLayoutSized, ::ui::kLayoutVertical);
  layout_.SetResizable(kLogNode, logHeight_, ::ui::ScaleForDpi(90));
}

void CAgentRecipePane::LayoutChildren() {
  const wxSize client = GetClientSize();
  // A pane this small has no useful layout. Leaving early also keeps logHeight_ from being
  // overwritten with a squeezed value.
  if (client.x < 10 || client.y < 10) return;
  const int side = ::ui::ScaleForDpi(16), edge = ::ui::ScaleForDpi(14);
  // Left, top, right and bottom: at 96 DPI a client area of 400 by 600 gives 16, 14, 384, 586.
  layout_.rect = {side, edge, client.x - side, client.y - edge};
  layout_.SetResizable(kLogNode, logHeight_, ::ui::ScaleForDpi(90));
  layout_.LayoutChildren(layout_);
  // Reads back the height the layout granted, so the next layout starts from that and not from the
  // height asked for.
  logHeight_ = layout_.GetSize(kLogNode);
  strip_->SetSize(::ui::ToWxRect(layout_.GetRect(kStripNode)));
  canvas_->SetSize(::ui::ToWxRect(layout_.GetRect(kCanvasNode)));
  progress_->SetSize(::ui::ToWxRect(layout_.GetRect(kProgressNode)));
  const ::ui::Rect bar = layout_.GetRect(kSplitterNode);
  splitter_->SetSize(::ui::ToWxRect(bar));
  log_->SetSize(::ui::ToWxRect(layout_.GetRect(kLogNode)));
  // The splitter keeps the log between its minimum and the height that
  // leaves the canvas its own minimum.
  int low = 0, high = 0;
  if (layout_.GetDragRange(kLogNode, 1, low, high)) {
    // The drag range applies to the log's top edge, but the splitter is placed by its own top.
    // With the bar at 400 and the log at 414 the offset is 14, so an edge range of 200 to 510
    // becomes 186 to 496.
    const int offset = layout_.GetRect(kLogNode).top - bar.top;
    splitter_->minimum = low - offset;
    splitter_->maximum = high - offset;
  }
  splitter_->position = bar.top;
  splitter_->Refresh();
  // Update paints at once instead of waiting for the next paint event, so the bar keeps up with a
  // drag.
  splitter_->Update();
}

// Adds back the offset that LayoutChildren subtracted: with an offset of 14, a bar position of 380
// puts the log's edge at 394.
void CAgentRecipePane::OnSplitterDrag(int position) {
  const int offset = layout_.GetRect(kLogNode).top - layout_.GetRect(kSplitterNode).top;
  layout_.DragEdgeTo(kLogNode, 1, position + offset);
  // Must be stored before LayoutChildren, which feeds logHeight_ into the layout again and would
  // otherwise undo the drag.
  logHeight_ = layout_.GetSize(kLogNode);
  LayoutChildren();
}

void CAgentRecipePane::OnSize(wxSizeEvent& event) {
  LayoutChildren();
  // Skipping lets wxWidgets and other handlers process the size event too.
  event.Skip();
}

// Fills the margins and gaps around the children. The buffer's contents are undefined at first, so
// it is cleared completely.
void CAgentRecipePane::OnPaint(wxPaintEvent&) {
  wxAutoBufferedPaintDC dc(this);
  dc.SetBackground(wxBrush(::ui::ToWxColour(palette_.StripBack)));
  dc.Clear();
}

}  // namespace appui
