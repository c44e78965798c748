// The "Draw with AI" strip under the picture editor's canvas: the prompt
// editor, the scope choice, Copy Prompt and Paste Reply, the Draw column
// (Draw; Stop while busy; Accept and Discard with a preview), the model
// label, the status line, details and Copy Repair Prompt. It only shows
// state and forwards clicks: the picture editor decides everything.
#pragma once

#include <wx/timer.h>
#include <wx/window.h>

#include <functional>
#include <string>

#include "pictureeditor/AiDrawSession.h"
#include "ui/Theme.h"

class wxMenu;
class wxStyledTextEvent;

namespace platform {
class ISettingsStore;
}

namespace ui {
class ButtonRendererWnd;
class CStatusPanelWnd;
class CThemedScintillaCtrl;
}

namespace pictureeditor::ui {

// Button ids of the strip.
enum AiDrawStripButton : int {
  kAiDrawSettings = 1, kAiDrawScope = 3, kAiDrawAddDrawing = 4, kAiDrawEditCanvas = 5, kAiDrawEditSelection = 6,
  kAiDrawGroup = 7, kAiDrawCopyPrompt = 8, kAiDrawPasteReply = 9, kAiDrawMenu = 10, kAiDrawDraw = 20, kAiDrawStop = 21,
  kAiDrawBusy = 22, kAiDrawAccept = 23, kAiDrawDiscard = 24, kAiDrawDetails = 30, kAiDrawCopyRepair = 31,
};

class CAiDrawStrip : public wxWindow {
 public:
  CAiDrawStrip(wxWindow* parent, wxWindowID id = 8008);

  std::function<void()> onDraw, onStop, onAccept, onDiscard, onCopyPrompt, onPasteReply, onCopyRepairPrompt, onDetails;
  // The main window's server settings and prompt log. Without them the CFG
  // button and the menu's "Open Prompt Log" are left out.
  void SetWindowCommands(std::function<void()> serverSettings, std::function<void()> openPromptLog);

  // Reads ImageEditor/AiDrawAutoRepair, AiDrawScope and AiDrawGroupAdded,
  // and writes them back after every change.
  void BindSettings(platform::ISettingsStore* settings);

  std::u16string GetPromptText() const;
  void SetPromptText(const std::u16string& text);
  AiDrawScopeMode GetScope() const { return scope_; }
  bool GetAutoRepair() const { return autoRepair_; }
  bool GetGroupAdded() const { return groupAdded_; }
  AiDrawStripMode Mode() const { return mode_; }
  void SetMode(AiDrawStripMode mode);
  void SetStatus(const std::u16string& text, bool error);
  const std::u16string& Status() const { return status_; }
  bool StatusIsError() const { return statusError_; }
  void ShowRepairButton(bool show);
  bool RepairButtonShown() const { return repairShown_; }
  void SetModelLabel(const std::u16string& label);
  // The configured model, shown while no reply has named one.
  void SetConfiguredModel(const std::u16string& model);
  std::u16string ModelLabel() const { return modelLabel_.empty() ? configuredModel_ : modelLabel_; }
  void SetCanDraw(bool can, const std::u16string& reason);
  void SetTheme(::ui::ThemeIndex theme, const ::ui::ThemePalette& palette);
  // Runs a button as a click would.
  void OnButton(int id);
  // Runs an item of the " * " menu as choosing it would: 1 Auto-repair,
  // 2 Copy Language Description, 3 Open Prompt Log.
  void OnMenuCommand(int id);
  // Shows a pop-up menu and answers the chosen item's id (wxID_NONE for
  // none); the default pops it up under the menu button, right-aligned.
  std::function<int(wxMenu&)> popupMenu;

  ::ui::ButtonRendererWnd* TopLeft() const { return topLeft_; }
  ::ui::ButtonRendererWnd* TopRight() const { return topRight_; }
  ::ui::ButtonRendererWnd* DrawColumn() const { return drawColumn_; }
  ::ui::ButtonRendererWnd* BottomRight() const { return bottomRight_; }
  // The prose editor the prompt is typed in; its own keys edit it, Undo and
  // Redo included.
  ::ui::CThemedScintillaCtrl* PromptEditor() const { return prompt_; }
  ::ui::ColorRef CueColour() const { return cueColour_; }
  ::ui::CStatusPanelWnd* StatusLine() const { return statusLine_; }

 private:
  void BuildButtons();
  void LayoutChildren();
  // Where a " * " menu `menuWidth` pixels wide opens, in client pixels: its
  // top-right corner on the menu button's bottom-right, or wxDefaultPosition
  // (the mouse) when the button has no place.
  wxPoint MenuPoint(int menuWidth) const;
  void OnPromptKey(wxKeyEvent& e);
  // Draws the cue over an empty prompt once the editor has painted.
  void OnPromptPainted(wxStyledTextEvent& e);
  void SaveSettings();

  ::ui::ThemeIndex theme_ = ::ui::kThemeCream;
  ::ui::ThemePalette palette_ = ::ui::GetThemePalette(::ui::kThemeCream);
  ::ui::ButtonRendererWnd* topLeft_ = nullptr;
  ::ui::ButtonRendererWnd* topRight_ = nullptr;
  ::ui::ButtonRendererWnd* drawColumn_ = nullptr;
  ::ui::ButtonRendererWnd* bottomRight_ = nullptr;
  ::ui::CThemedScintillaCtrl* prompt_ = nullptr;
  ::ui::ColorRef cueColour_ = 0x808080;
  ::ui::CStatusPanelWnd* statusLine_ = nullptr;
  platform::ISettingsStore* settings_ = nullptr;
  std::function<void()> onServerSettings, onOpenPromptLog;
  wxTimer spinner_{this, 8311};  // turns the busy indicator and steps the marquee while busy
  bool autoRepair_ = true;
  AiDrawScopeMode scope_ = AiDrawScopeMode::EditCanvas;
  bool groupAdded_ = false;
  AiDrawStripMode mode_ = AiDrawStripMode::Idle;
  bool canDraw_ = true;
  std::u16string disabledReason_;
  bool repairShown_ = false;
  std::u16string modelLabel_;
  std::u16string configuredModel_;
  std::u16string status_;
  bool statusError_ = false;
};

}  // namespace pictureeditor::ui
