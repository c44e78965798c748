/*
 * Builds the strip in which the user types a drawing request, and turns its buttons, menu and keys
 * into callbacks to its owner. BuildButtons recreates the four button strips from stored fields
 * such as theme, scope and model label, and ends in SetMode, which picks the draw column's buttons
 * for Idle, Busy or Preview. Clicks from all the strips meet in OnButton, which either changes and
 * saves an option or calls a callback that is set. Drawing, stopping, accepting and discarding are
 * left to those callbacks; the owner reports progress back through SetMode, SetStatus and
 * SetCanDraw.
 */
#include "pictureeditor/ui/AiDrawStrip.h"

#include <wx/dcclient.h>
#include <wx/menu.h>
#include <wx/stc/stc.h>

#include <algorithm>

#include "drawlang/CommandTable.h"
#include "platform/SettingsStore.h"
#include "platform/TextConvert.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/KeptKeys.h"
#include "platform/ui/PopupMenuWidth.h"
#include "platform/ui/WxText.h"
#include "pictureeditor/ui/ImageEditorPane.h"
#include "ui/ButtonRendererWnd.h"
#include "ui/DpiScale.h"
#include "ui/ProseEditor.h"
#include "ui/StatusPanelWnd.h"
#include "ui/ThemedScintillaCtrl.h"
#include "ui/WxBridge.h"

namespace pictureeditor::ui {
namespace {

constexpr char16_t kEnterHint[] = u"Enter draws. Shift+Enter for a new line.";
constexpr char16_t kCue[] = u"Describe what to draw or change...";

::ui::StripButtonSpec Spec(int id, std::u16string label, int kind, ::ui::ColorRef fill, ::ui::ColorRef text,
                           ::ui::ColorRef border) {
  return ::ui::MakeStripButtonSpec(id, std::move(label), fill, text, border, kind);
}

// Drops the strip's buttons as well as setting its colours and spacing, so it has to run before
// the AddButton calls.
void StyleStrip(::ui::ButtonRendererWnd* strip, const PictureEditorStripStyle& s, const ::ui::ThemePalette& palette,
                int alignment, int spacing) {
  ::ui::ButtonStripRenderer& r = strip->renderer;
  r.background = s.background;
  r.textColor = palette.ControlText;
  r.alignment = alignment;
  r.gap = r.Scale(spacing);
  strip->SetSpacing(2, 2);
  strip->ClearButtons();
}

// Sets only the flag, without a repaint; SetMode and ShowRepairButton repaint afterwards. An id
// the strip does not hold is ignored.
void SetVisible(::ui::ButtonRendererWnd* strip, int id, bool visible) {
  if (::ui::StripButton* button = strip->renderer.Find(id)) button->spec.visible = visible;
}

}  // namespace

CAiDrawStrip::CAiDrawStrip(wxWindow* parent, wxWindowID id)
    : wxWindow(parent, id, wxDefaultPosition, wxSize(400, 132), wxCLIP_CHILDREN | wxBORDER_NONE) {
  SetName("AiDrawStrip");
  topLeft_ = new ::ui::ButtonRendererWnd(this, 8301);
  topRight_ = new ::ui::ButtonRendererWnd(this, 8302);
  prompt_ = new ::ui::CThemedScintillaCtrl(this, 8303, wxDefaultPosition, wxSize(300, 64), wxBORDER_SIMPLE);
  prompt_->ConfigureForProse(10);
  // Keys typed into the prompt never run the main window's menu shortcuts.
  platform::ui::KeepKeysInside(*prompt_->editor);
  drawColumn_ = new ::ui::ButtonRendererWnd(this, 8304);
  statusLine_ = new ::ui::CStatusPanelWnd(this, 8305);
  bottomRight_ = new ::ui::ButtonRendererWnd(this, 8306);
  // The four strips share one handler that gets only the button's id, so ids must be unique across
  // all of them.
  for (::ui::ButtonRendererWnd* strip : {topLeft_, topRight_, drawColumn_, bottomRight_})
    strip->SetClickHandler([this](int button) { OnButton(button); });
  // Bound to the inner editor, because that is the window that has the focus and receives the
  // keys.
  prompt_->editor->Bind(wxEVT_KEY_DOWN, &CAiDrawStrip::OnPromptKey, this);
  prompt_->editor->Bind(wxEVT_STC_PAINTED, &CAiDrawStrip::OnPromptPainted, this);
  Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
    LayoutChildren();
    e.Skip();
  });
  // Runs every 16 ms while the strip is busy. The column is repainted only when the spinner really
  // moved on.
  Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
    if (drawColumn_->renderer.AdvanceSpinner()) drawColumn_->Repaint();
    statusLine_->StepMarquee();
  }, 8311);
  // Taking the erase event without skipping it leaves the background to the paint handler below,
  // which fills the whole area once and so avoids flicker.
  Bind(wxEVT_ERASE_BACKGROUND, [](wxEraseEvent&) {});
  Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
    wxPaintDC dc(this);
    dc.SetBackground(wxBrush(::ui::ToWxColour(palette_.StripBack)));
    dc.Clear();
  });
  // Held in a replaceable function that takes the menu and returns the chosen id. When the user
  // closes the menu without choosing, wxWidgets returns wxID_NONE, which OnMenuCommand ignores.
  popupMenu = [this](wxMenu& menu) {
    return GetPopupMenuSelectionFromUser(menu, MenuPoint(platform::ui::PopupMenuWidth(menu)));
  };
  // Needs every child window to exist, since it themes the prompt and fills all four strips
  // through BuildButtons.
  SetTheme(theme_, palette_);
  SetStatus(kEnterHint, false);
}

// Puts the menu below its button with their right edges in line. With the button's last pixel at x
// 539 and a menu 200 wide, the left edge is 539 + 1 - 200 = 340, so the menu covers 340 to 539.
// Without a button rectangle, the default position makes wxWidgets open the menu at the mouse.
wxPoint CAiDrawStrip::MenuPoint(int menuWidth) const {
  wxRect button;
  if (!topRight_->GetButtonScreenRect(kAiDrawMenu, button)) return wxDefaultPosition;
  // wxRect's bottom-right is its last pixel; the menu starts on the next row.
  return ScreenToClient(wxPoint(button.GetRight() + 1 - menuWidth, button.GetBottom() + 1));
}

void CAiDrawStrip::SetWindowCommands(std::function<void()> serverSettings, std::function<void()> openPromptLog) {
  onServerSettings = std::move(serverSettings);
  onOpenPromptLog = std::move(openPromptLog);
  // The CFG button shows only when a settings callback is set, so the buttons are rebuilt. The log
  // callback is tested later, each time the menu opens.
  BuildButtons();
}

// The pointer is kept for later writes, so the store must stay alive while it is bound. Null
// unbinds it: the options keep their values and SaveSettings does nothing.
void CAiDrawStrip::BindSettings(platform::ISettingsStore* settings) {
  settings_ = settings;
  if (!settings_) return;
  autoRepair_ = settings_->GetInt(u"ImageEditor", u"AiDrawAutoRepair", 1) != 0;
  scope_ = AiDrawScopeFromSetting(settings_->GetInt(u"ImageEditor", u"AiDrawScope", 1));
  groupAdded_ = settings_->GetInt(u"ImageEditor", u"AiDrawGroupAdded", 0) != 0;
  BuildButtons();
}

void CAiDrawStrip::SaveSettings() {
  if (!settings_) return;
  settings_->WriteInt(u"ImageEditor", u"AiDrawAutoRepair", autoRepair_ ? 1 : 0);
  // Written as the enum's number, which AiDrawScopeFromSetting turns back into a scope in
  // BindSettings, so renumbering the scopes would change the meaning of saved settings.
  settings_->WriteInt(u"ImageEditor", u"AiDrawScope", static_cast<int>(scope_));
  settings_->WriteInt(u"ImageEditor", u"AiDrawGroupAdded", groupAdded_ ? 1 : 0);
}

std::u16string CAiDrawStrip::GetPromptText() const { return ::ui::GetEditorText(prompt_); }
void CAiDrawStrip::SetPromptText(const std::u16string& text) { ::ui::SetEditorText(prompt_, text); }

// Each strip is emptied and filled again, which loses whatever was set on the old buttons.
// Anything that must survive, such as the check mark, the repair button or the mode, therefore
// lives in a field and is applied again here.
void CAiDrawStrip::BuildButtons() {
  const PictureEditorStripStyle s = MakePictureEditorStripStyle(palette_, theme_);
  StyleStrip(topLeft_, s, palette_, ::ui::kStripLeft, 2);
  topLeft_->AddButton(Spec(kAiDrawSettings, u"CFG", ::ui::kStripNormal, 0x915840, 0xFFFFFF, 0x663E2C));
  ::ui::StripButtonSpec label = Spec(2, ModelLabel(), ::ui::kStripFlatMedium, s.background, s.choiceText, s.background);
  label.widthPercent = 125;
  label.id = 0;  // a label: it never clicks
  topLeft_->AddButton(label);
  ::ui::StripButtonSpec scope =
      Spec(kAiDrawScope, u"", ::ui::kStripChoice, palette_.InputBack, palette_.ControlText, s.choiceBorder);
  // The order must follow the numbers of AiDrawScopeMode, because the scope is cast to the index
  // of the shown item. The ids must run in the same order without gaps, because OnButton subtracts
  // the first one to get the scope.
  scope.choiceItems = {{u"Add drawing", kAiDrawAddDrawing},
                       {u"Edit canvas", kAiDrawEditCanvas},
                       {u"Edit selection", kAiDrawEditSelection}};
  scope.choiceIndex = static_cast<int>(scope_);
  topLeft_->AddButton(scope);
  ::ui::StripButtonSpec group =
      Spec(kAiDrawGroup, u"Group objects", ::ui::kStripCheck, s.toggleFill, palette_.Caret, s.normalBorder);
  group.checked = groupAdded_;
  // Shown only when a drawing is being added. The choice itself stays in groupAdded_ while the box
  // is hidden.
  group.visible = scope_ == AiDrawScopeMode::AddDrawing;
  topLeft_->AddButton(group);
  SetVisible(topLeft_, kAiDrawSettings, static_cast<bool>(onServerSettings));

  StyleStrip(topRight_, s, palette_, ::ui::kStripRight, 2);
  topRight_->AddButton(Spec(kAiDrawCopyPrompt, u"Copy Prompt", ::ui::kStripNormal, s.normalFill, s.normalText,
                            s.normalBorder));
  topRight_->AddButton(Spec(kAiDrawPasteReply, u"Paste Reply", ::ui::kStripNormal, s.normalFill, s.normalText,
                            s.normalBorder));
  topRight_->AddButton(Spec(kAiDrawMenu, u" * ", ::ui::kStripNormal, s.choiceFill, s.choiceText, s.choiceBorder));

  StyleStrip(drawColumn_, s, palette_, ::ui::kStripFill, 2);
  drawColumn_->renderer.orientation = 1;
  drawColumn_->AddButton(Spec(kAiDrawDraw, u"Draw", ::ui::kStripPrimary, s.primaryFill, s.primaryText,
                              s.primaryBorder));
  drawColumn_->AddButton(Spec(kAiDrawStop, u"Stop", ::ui::kStripNormal, s.normalFill, s.normalText, s.normalBorder));
  drawColumn_->AddButton(Spec(kAiDrawBusy, u"", ::ui::kStripBusy, s.primaryFill, s.primaryText, s.primaryBorder));
  drawColumn_->AddButton(Spec(kAiDrawDiscard, u"Discard", ::ui::kStripNormal, s.normalFill, s.normalText,
                              s.normalBorder));
  drawColumn_->AddButton(Spec(kAiDrawAccept, u"Accept", ::ui::kStripPrimary, s.primaryFill, s.primaryText,
                              s.primaryBorder));

  StyleStrip(bottomRight_, s, palette_, ::ui::kStripRight, 1);
  bottomRight_->AddButton(Spec(kAiDrawDetails, u"details", ::ui::kStripFlat, s.choiceFill, s.choiceText,
                               s.choiceBorder));
  bottomRight_->AddButton(Spec(kAiDrawCopyRepair, u"Copy Repair Prompt", ::ui::kStripNormal, s.normalFill,
                               s.normalText, s.normalBorder));
  SetVisible(bottomRight_, kAiDrawCopyRepair, repairShown_);
  statusLine_->SetTheme(theme_, palette_);
  // Setting the current mode again gives the new buttons their visibility, enabled state and
  // height, and repaints the column.
  SetMode(mode_);
}

// Places a top row, a middle row and a bottom row. At 100% scaling a strip of 400 by 132 gives
// rows of 36 and 24 with gaps of 4, so the middle starts at 40 and is 132 - 24 - 40 - 4 = 64 high.
// The draw column takes min(133, 96) = 96, leaving 300 for the prompt.
void CAiDrawStrip::LayoutChildren() {
  const wxSize size = GetClientSize();
  // A size event can arrive with no area to share out, and the children may not have been created
  // yet.
  if (size.x <= 0 || size.y <= 0 || !topLeft_) return;
  const int w = size.x, h = size.y;
  const int top = ::ui::ScaleForDpi(36), bottom = ::ui::ScaleForDpi(24), gap = ::ui::ScaleForDpi(4);
  const int r1 = std::min(w / 2, ::ui::ScaleForDpi(270));
  topLeft_->SetSize(0, 0, w - r1, top);
  topRight_->SetSize(w - r1, 0, r1, top);
  const int r2 = std::min(w / 2, ::ui::ScaleForDpi(240));
  statusLine_->SetSize(0, h - bottom, std::max(1, w - r2 - gap), bottom);
  bottomRight_->SetSize(w - r2, h - bottom, r2, bottom);
  // The lower bound of 1 keeps the height positive when the strip is shorter than its fixed rows
  // and gaps.
  const int middleTop = top + gap, middleHeight = std::max(1, h - bottom - middleTop - gap);
  const int r3 = std::min(w / 3, ::ui::ScaleForDpi(96));
  prompt_->SetSize(0, middleTop, std::max(1, w - r3 - gap), middleHeight);
  drawColumn_->SetSize(w - r3, middleTop, r3, middleHeight);
}

// Idle shows Draw, Busy shows Stop and the spinner, Preview shows Accept and Discard. Copying a
// prompt and pasting a reply are blocked only in Preview, so both still work while busy.
void CAiDrawStrip::SetMode(AiDrawStripMode mode) {
  mode_ = mode;
  const bool idle = mode == AiDrawStripMode::Idle, busy = mode == AiDrawStripMode::Busy;
  const bool preview = mode == AiDrawStripMode::Preview;
  SetVisible(drawColumn_, kAiDrawDraw, idle);
  drawColumn_->EnableButton(kAiDrawDraw, canDraw_);
  SetVisible(drawColumn_, kAiDrawStop, busy);
  SetVisible(drawColumn_, kAiDrawBusy, busy);
  SetVisible(drawColumn_, kAiDrawAccept, preview);
  SetVisible(drawColumn_, kAiDrawDiscard, preview);
  topRight_->EnableButton(kAiDrawCopyPrompt, !preview);
  topRight_->EnableButton(kAiDrawPasteReply, !preview);
  statusLine_->SetBusy(busy);
  // BuildButtons calls this again during Busy, for instance on a theme change. Testing the timer
  // first keeps the running spinner from starting over.
  if (busy && !spinner_.IsRunning()) {
    drawColumn_->renderer.spinnerStartTick = 0;
    spinner_.Start(16);
  } else if (!busy) {
    spinner_.Stop();
  }
  drawColumn_->renderer.orientation = 1;
  // Idle has a single tall button, while the other modes stack two, whose 2 x 29 = 58 fits in
  // about the same height.
  drawColumn_->renderer.buttonHeight = ::ui::ScaleForDpi(idle ? 59 : 29);
  drawColumn_->Repaint();
  topRight_->Repaint();
}

void CAiDrawStrip::SetStatus(const std::u16string& text, bool error) {
  status_ = text;
  statusError_ = error;
  statusLine_->SetText(text, error);
}

void CAiDrawStrip::ShowRepairButton(bool show) {
  // Remembered so that BuildButtons can show or hide the button again after it recreates the
  // strip.
  repairShown_ = show;
  SetVisible(bottomRight_, kAiDrawCopyRepair, show);
  bottomRight_->Repaint();
}

void CAiDrawStrip::SetModelLabel(const std::u16string& label) {
  modelLabel_ = label;
  BuildButtons();
}

void CAiDrawStrip::SetConfiguredModel(const std::u16string& model) {
  // Rebuilding recreates every button, so an unchanged name returns early.
  if (model == configuredModel_) return;
  configuredModel_ = model;
  BuildButtons();
}

// Both Enter in the prompt and the Draw button test canDraw_, so clearing it here blocks both ways
// to start.
void CAiDrawStrip::SetCanDraw(bool can, const std::u16string& reason) {
  const bool was = canDraw_;
  canDraw_ = can;
  disabledReason_ = can ? std::u16string() : reason;
  drawColumn_->EnableButton(kAiDrawDraw, can);
  drawColumn_->Repaint();
  if (!can) {
    SetStatus(reason, false);
  } else if (!was) {
    SetStatus(kEnterHint, false);
  }
}

// The fields are stored first because BuildButtons and the paint handler read them. The editor is
// refreshed separately so that its cue is drawn again in the new colour.
void CAiDrawStrip::SetTheme(::ui::ThemeIndex theme, const ::ui::ThemePalette& palette) {
  theme_ = theme;
  palette_ = palette;
  ::ui::ApplyEditorTheme(prompt_, palette, theme);
  // The cue is a blend of back and text, darkened (or lightened) until it reads.
  cueColour_ = ::ui::WithContrast(::ui::MixWeighted(palette.InputBack, 31, palette.EditorText, 20), palette.InputBack,
                                  ::ui::kBodyTextContrast);
  BuildButtons();
  Refresh();
  prompt_->editor->Refresh();
}

void CAiDrawStrip::OnButton(int id) {
  // A callback that was not set makes the click do nothing, where calling an empty std::function
  // would throw.
  const auto run = [](const std::function<void()>& f) {
    if (f) f();
  };
  switch (id) {
    case kAiDrawAddDrawing:
    case kAiDrawEditCanvas:
    case kAiDrawEditSelection:
      scope_ = AiDrawScopeFromSetting(id - kAiDrawAddDrawing);
      // The rebuild updates the shown item and shows or hides the grouping box, which depends on
      // the scope.
      BuildButtons();
      SaveSettings();
      break;
    case kAiDrawGroup:
      groupAdded_ = !groupAdded_;
      BuildButtons();
      SaveSettings();
      break;
    case kAiDrawCopyPrompt: run(onCopyPrompt); break;
    case kAiDrawPasteReply: run(onPasteReply); break;
    case kAiDrawSettings:
      if (!onServerSettings) break;
      // Returns here before the label is cleared, and clearing the label also rebuilds the
      // buttons.
      onServerSettings();
      // A reply's model name is stale once the connection may have changed.
      SetModelLabel(u"");
      break;
    case kAiDrawMenu: {
      wxMenu menu;
      menu.AppendCheckItem(1, "Auto-repair")->Check(autoRepair_);
      menu.AppendSeparator();
      menu.Append(2, "Copy Language Description");
      if (onOpenPromptLog) menu.Append(3, "Open Prompt Log");
      // The menu is a local object, so popupMenu has to return the choice before this block ends.
      if (popupMenu) OnMenuCommand(popupMenu(menu));
      break;
    }
    case kAiDrawDraw:
      if (mode_ == AiDrawStripMode::Idle && canDraw_) run(onDraw);
      break;
    case kAiDrawStop:
    // A click on the spinner stops the request just as Stop does.
    case kAiDrawBusy: run(onStop); break;
    case kAiDrawAccept: run(onAccept); break;
    case kAiDrawDiscard: run(onDiscard); break;
    case kAiDrawDetails: run(onDetails); break;
    case kAiDrawCopyRepair: run(onCopyRepairPrompt); break;
    default: break;
  }
}

// Takes the ids given in OnButton's menu; other numbers do nothing. Auto-repair needs no button
// rebuild because its check mark is set anew whenever the menu opens.
void CAiDrawStrip::OnMenuCommand(int id) {
  if (id == 1) {
    autoRepair_ = !autoRepair_;
    SaveSettings();
  } else if (id == 2) {
    const bool copied =
        platform::ui::PutClipboardText(platform::Utf8ToUtf16(drawlang::BuildSystemPrompt(drawlang::GetCommandTable())));
    SetStatus(copied ? u"Language description copied to the clipboard." : u"Could not open the clipboard.", !copied);
  } else if (id == 3 && onOpenPromptLog) {
    onOpenPromptLog();
  }
}

void CAiDrawStrip::OnPromptKey(wxKeyEvent& e) {
  const int key = e.GetKeyCode();
  // Plain Enter is consumed even when drawing is not possible, so it never adds a line.
  // Shift+Enter falls through to Skip and reaches the editor.
  if ((key == WXK_RETURN || key == WXK_NUMPAD_ENTER) && !e.ShiftDown()) {
    if (mode_ == AiDrawStripMode::Idle && canDraw_ && onDraw) onDraw();
    return;  // Enter never reaches the editor
  }
  // Escape stops a running request or discards a preview and goes no further. In Idle it is passed
  // on like other keys.
  if (key == WXK_ESCAPE && mode_ != AiDrawStripMode::Idle) {
    if (mode_ == AiDrawStripMode::Busy && onStop) onStop();
    if (mode_ == AiDrawStripMode::Preview && onDiscard) onDiscard();
    return;
  }
  e.Skip();
}

// Scintilla sends this event after it has painted, so the cue goes on top of the finished
// background. The extra ascent is space above the text in a line, and adding it puts the cue at
// the height of typed text.
void CAiDrawStrip::OnPromptPainted(wxStyledTextEvent& e) {
  e.Skip();
  wxStyledTextCtrl& editor = *prompt_->editor;
  const wxPoint start = editor.PointFromPosition(0);
  ::ui::DrawEmptyEditorCue(editor, kCue, cueColour_, wxPoint(start.x, start.y + editor.GetExtraAscent()));
}

}  // namespace pictureeditor::ui
