// The synonym popup's window: showing and placing it, input, the
// dictionary menu, and painting the card.
#include "language/ui/SynonymPopupWnd.h"

#include <wx/app.h>
#include <wx/display.h>
#include <wx/menu.h>

#include <algorithm>
#include <cmath>

#include "language/ui/SynonymText.h"
#include "platform/ui/CairoWindow.h"
#include "platform/ui/WxText.h"
#include "ui/DpiScale.h"
#include "ui/Drawing.h"

namespace language::ui {
namespace {

// Shows a synonym lookup as a borderless card next to an anchor rectangle and reports the user's
// choice through callbacks. Showing stores the result, creates the frame and its canvas if needed,
// and computes a layout that painting, hit testing and key movement all read, so a change of
// sense, expansion or zoom must be followed by a new layout. The canvas passes input to the popup
// object, which holds the state. Choosing a word, a dictionary or the thesaurus hides the window
// before the callback runs. Focus and activation losses close it only after checks that drop stale
// or passing events.
constexpr int kHitButton = -3, kHitToggle = -4, kHitThesaurus = -5, kHitFirstTab = -100;
constexpr int kFirstDictionaryItem = 3000;
// Menu ids run from 3000 to 3039 at most.
constexpr int kMaxDictionaryItems = 40;

// Scaling 960 instead of 1 keeps the fraction: a scaled value of 1440 gives 1.5.
float DpiScale() { return static_cast<float>(::ui::ScaleForDpi(960)) / 960.0f; }
::ui::ColorRef P(const ::ui::ThemePalette& palette, int index) { return ::ui::PaletteRole(palette, index); }
::ui::ColorRef Blend(::ui::ColorRef a, ::ui::ColorRef b, int p) { return ::ui::MixWeighted(a, 100 - p, b, p); }

std::string TabText(const SynonymSense& sense) { return sense.tabLabel.empty() ? sense.name : sense.tabLabel; }

}  // namespace

SynonymPopupColours SynonymPopupColoursFor(::ui::ThemeIndex theme, const ::ui::ThemePalette& palette) {
  const bool dark = ::ui::IsDarkTheme(theme);
  SynonymPopupColours c;
  c.background = P(palette, 18);
  c.outline = P(palette, 19);
  c.border = P(palette, 5);
  // The last argument is the percentage of the second colour: 50 is an even mix, while the 12 of
  // the soft fill leaves 88 parts of the first.
  c.header = Blend(P(palette, 18), P(palette, 17), 50);
  c.text = P(palette, 23);
  c.secondaryText = P(palette, 11);
  c.activeText = P(palette, 20);
  c.softFill = Blend(P(palette, 18), P(palette, 5), 12);
  c.buttonText = P(palette, 20);
  c.selectionFill = P(palette, 2);
  // These two depend on whether the theme is dark, not on a palette role.
  c.antonymText = dark ? 0x8A8AE0 : 0x3A3A8A;
  c.markedText = dark ? 0x78A0F0 : 0x2C5AC2;
  c.divider = P(palette, 19);
  c.corner = P(palette, 17);
  c.borderWidth = 2.0f;
  return c;
}

// Paints from back to front with the rectangles of the layout, which must come from the same
// result. Lists are still walked to the shorter of the two lengths, and a cell of width 0 means
// that the part is absent.
void PaintSynonymPopup(cairo_t* cr, const SynonymLookupResult& result, const SynonymPopupLayout& layout,
                       int highlighted, const SynonymPopupColours& c) {
  const float s = layout.scale;
  // Converts unscaled distances to pixels: at scale 1.5, px(13) is 19.5 rounded to 20.
  const auto px = [s](double n) { return static_cast<int>(std::lround(n * s)); };
  const int z = layout.zoom;
  const int w = layout.width;
  const int h = layout.height;
  const int margin = px(13);
  ::ui::FillRect(cr, ::ui::Rect{0, 0, w, h}, c.corner);
  FillRoundedRect(cr, 0, 0, w - 1, h - 1, 6, c.background);
  const int bw = std::max(1, static_cast<int>(c.borderWidth));
  // Half the border width insets the outline and reduces its radius, which stays at least 1. A
  // width of 2 gives an inset of 1, radius 5 and the border colour; a width of 1 gives no inset,
  // radius 6 and the outline colour.
  const int d = bw / 2;
  StrokeRoundedRect(cr, d, d, w - 2 * d - 1, h - 1 - 2 * d, d >= 6 ? 1 : 6 - d, bw > 1 ? c.border : c.outline, bw);
  ::ui::FillRect(cr, ::ui::Rect{1, 1, w - 1, layout.headerHeight}, c.header);
  ::ui::DrawLine(cr, 1, layout.headerHeight + 0.5, w - 2, layout.headerHeight + 0.5, c.divider);
  DrawSynonymText(cr, SynonymFont::kHeading, z, s, result.word, margin, px(6), c.text);
  if (!result.viaWord.empty()) {
    const KitSynonymMeasurer measure(s);
    // Adding 2.5 before the cut to int rounds the width and leaves 2 pixels spare: 40.7 becomes
    // 43.
    const int headingWidth =
        static_cast<int>(measure.TextWidth(SynonymFont::kHeading, SynonymFontPoints(SynonymFont::kHeading, z), result.word) + 2.5);
    DrawSynonymText(cr, SynonymFont::kSmall, z, s, "via " + result.viaWord, margin + headingWidth + px(8), px(11),
                    c.secondaryText);
  }
  for (size_t k = 0; k < layout.tabCells.size() && k < result.tabOrder.size(); ++k) {
    const PopupRect& tab = layout.tabCells[k];
    // The tab order holds indexes into the senses, so cell k need not show sense k.
    const int32_t sense = result.tabOrder[k];
    if (sense < 0 || static_cast<size_t>(sense) >= result.senses.size()) continue;
    const bool selected = sense == result.selectedSense;
    if (selected) {
      FillRoundedRect(cr, tab.x, tab.y, tab.width, tab.height, 3, c.selectionFill);
      StrokeRoundedRect(cr, tab.x, tab.y, tab.width - 1, tab.height - 1, 3, c.outline);
    } else if (highlighted == kHitFirstTab - static_cast<int>(k)) {
      FillRoundedRect(cr, tab.x, tab.y, tab.width, tab.height, 3, c.softFill);
    }
    DrawSynonymText(cr, SynonymFont::kTab, z, s, TabText(result.senses[static_cast<size_t>(sense)]), tab.x + px(6),
                    tab.y + px(2), selected ? c.activeText : c.secondaryText);
  }
  if (const PopupRect& b = layout.dictionaryButton; b.width > 0) {
    FillRoundedRect(cr, b.x, b.y, b.width, b.height, 3, highlighted == kHitButton ? c.selectionFill : c.softFill);
    StrokeRoundedRect(cr, b.x, b.y, b.width - 1, b.height - 1, 3, c.outline);
    DrawSynonymText(cr, SynonymFont::kSmall, z, s, result.dictionaryName + "  \xE2\x96\xBE", b.x + px(6), b.y + px(2),
                    c.buttonText);
  }
  const std::vector<SynonymRow>& rows = result.SelectedRows();
  for (size_t i = 0; i < layout.rowCells.size() && i < rows.size(); ++i) {
    const PopupRect& cell = layout.rowCells[i];
    // The fill reaches 3 pixels past the cell on both sides, the same margin that HitTest accepts.
    if (static_cast<int>(i) == highlighted) FillRoundedRect(cr, cell.x - 3, cell.y - 1, cell.width + 6, cell.height, 3, c.selectionFill);
    const SynonymRow& row = rows[i];
    // A row that is both an antonym and marked gets the antonym colour.
    DrawSynonymText(cr, SynonymFont::kRow, z, s, row.text, cell.x, cell.y + px(1),
                    row.antonym ? c.antonymText : row.marked ? c.markedText : c.text);
  }
  if (layout.messageBox.width > 0 && !result.message.empty()) {
    DrawSynonymText(cr, SynonymFont::kMessage, z, s, result.message, layout.messageBox.x, layout.messageBox.y,
                    c.secondaryText, layout.messageBox.width);
  }
  for (const int y : layout.separators) ::ui::DrawLine(cr, margin, y + 0.5, w - margin, y + 0.5, c.divider);
  // The divider goes above the first link present; with neither link there is none.
  const PopupRect* firstLink = layout.toggleLink.width > 0 ? &layout.toggleLink : layout.thesaurusLink.width > 0 ? &layout.thesaurusLink : nullptr;
  if (firstLink) ::ui::DrawLine(cr, 1, firstLink->y - px(3) + 0.5, w - 2, firstLink->y - px(3) + 0.5, c.divider);
  for (const auto& [link, text, hit] : {std::tuple{&layout.toggleLink, &layout.toggleText, kHitToggle},
                                        std::tuple{&layout.thesaurusLink, &layout.thesaurusText, kHitThesaurus}}) {
    if (link->width <= 0) continue;
    const ::ui::ColorRef colour = highlighted == hit ? c.activeText : c.secondaryText;
    DrawSynonymText(cr, SynonymFont::kSmall, z, s, *text, link->x, link->y + px(3), colour);
    // The measured font height puts the underline just below the text at the current zoom and
    // scale.
    const int fontHeight = ::ui::DefaultTextMeasurer().TextHeight(SynonymFontSpec(SynonymFont::kSmall, z, s));
    ::ui::DrawLine(cr, link->x, link->y + px(3) + fontHeight + 0.5, link->x + link->width, link->y + px(3) + fontHeight + 0.5, colour);
  }
}

// The popup's client area: paints the card and forwards input.
class SynonymPopupCanvas : public platform::ui::CairoWindow {
 public:
  // wxWANTS_CHARS asks for Tab, Enter and the arrow keys, which would otherwise serve dialog
  // navigation. Each handler tests owner_ first, because the canvas can outlive the popup object.
  SynonymPopupCanvas(wxWindow* parent, CSynonymPopupWnd& popup)
      : platform::ui::CairoWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxWANTS_CHARS), owner_(&popup) {
    Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& event) {
      if (!owner_) return;
      CSynonymPopupWnd& popup = *owner_;
      const int code = event.GetKeyCode();
      if (code == WXK_TAB || code == WXK_RETURN || code == WXK_NUMPAD_ENTER || code == WXK_ESCAPE || code == WXK_HOME ||
          code == WXK_END || code == WXK_LEFT || code == WXK_RIGHT || code == WXK_UP || code == WXK_DOWN) {
        popup.PressKey(code);
      } else {
        event.Skip();
      }
    });
    Bind(wxEVT_MOTION, [this](wxMouseEvent& event) {
      if (!owner_) return;
      CSynonymPopupWnd& popup = *owner_;
      const int hit = popup.HitTest(event.GetX(), event.GetY());
      // Only a row moves the selection; over a tab, a link or empty space the keyboard's row is
      // kept.
      if (hit >= 0) popup.selection_ = hit;
      if (hit != popup.hover_) {
        popup.hover_ = hit;
        Refresh();
      }
    });
    Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& event) {
      if (owner_) owner_->ClickAt(event.GetX(), event.GetY());
    });
    Bind(wxEVT_MOUSEWHEEL, [this](wxMouseEvent& event) {
      if (!owner_ || !event.ControlDown()) return;
      CSynonymPopupWnd& popup = *owner_;
      const int before = popup.zoom_;
      popup.SetZoom(popup.zoom_ + (event.GetWheelRotation() > 0 ? 1 : -1));
      // At either end of the zoom range the step does not change, and the callback is not run.
      if (popup.zoom_ != before && popup.onZoom) popup.onZoom(popup.zoom_);
    });
    Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& event) {
      event.Skip();
      if (owner_) owner_->hadFocus_ = true;
    });
    Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& event) {
      event.Skip();
      if (owner_) owner_->OnFocusLost(event.GetWindow());
    });
    GetParent()->Bind(wxEVT_ACTIVATE, &SynonymPopupCanvas::OnActivate, this);
    wxTheApp->Bind(wxEVT_ACTIVATE_APP, &SynonymPopupCanvas::OnActivate, this);
  }
  ~SynonymPopupCanvas() override {
    // The application object outlives the canvas, so this binding is removed here; at shutdown
    // there may be no application object left.
    if (wxTheApp) wxTheApp->Unbind(wxEVT_ACTIVATE_APP, &SynonymPopupCanvas::OnActivate, this);
  }

  void CloseUnlessFocused() {
    if (owner_) owner_->OnFocusSettled(wxWindow::FindFocus());
  }

  // The popup's frame or the whole program was activated or deactivated.
  void OnActivate(wxActivateEvent& event) {
    event.Skip();
    if (!owner_) return;
    // One handler serves both bindings, and the event type tells the frame's activation from the
    // program's.
    const bool popup = event.GetEventType() == wxEVT_ACTIVATE;
    if (event.GetActive()) {
      if (popup) owner_->activatedSinceShow_ = true;
      return;
    }
    // X reports activation after the fact: the popup's own deactivation
    // from before the last show (it was hidden then) is stale. And a window
    // manager may take the activation away for a moment while it maps the
    // popup, so it closes only when it is still inactive afterwards.
    if (popup && !owner_->activatedSinceShow_) return;
    CallAfter([this, popup] {
      // The popup object or its frame may have gone between the event and this deferred call.
      if (!owner_ || !owner_->frame_) return;
      const bool stillInactive = popup ? !owner_->frame_->IsActive() : !wxTheApp->IsActive();
      if (stillInactive) owner_->OnDeactivated();
    });
  }

  // The popup object is gone once Detach ran; late events do nothing then.
  void Detach() { owner_ = nullptr; }

 protected:
  void Draw(cairo_t* cr, int, int) override {
    if (!owner_) return;
    CSynonymPopupWnd& popup = *owner_;
    // The selected row is lit while the mouse is over a row or nothing, but a control under the
    // mouse takes over. With row 2 selected, hover -1 lights row 2 and hover -4 lights the toggle
    // link.
    const int highlighted = popup.selection_ >= 0 && popup.hover_ >= -1 ? popup.selection_ : popup.hover_;
    PaintSynonymPopup(cr, popup.result_, popup.layout_, highlighted, popup.colours_);
  }

 private:
  CSynonymPopupWnd* owner_;
};

CSynonymPopupWnd::CSynonymPopupWnd() = default;

CSynonymPopupWnd::~CSynonymPopupWnd() {
  if (!frame_) return;
  // Destroying a frame can be deferred, so the canvas is cut off first and late events do not
  // reach a deleted popup.
  canvas_->Detach();
  frame_->Destroy();
}

// A result with neither senses nor a message is refused before any state changes, so a popup
// already on screen stays as it was.
bool CSynonymPopupWnd::ShowAt(wxWindow* owner, const wxRect& anchor, const SynonymLookupResult& result, int width) {
  if (result.senses.empty() && result.message.empty()) return false;
  result_ = result;
  selection_ = hover_ = -1;
  inMenu_ = false;
  // Both flags must be reset before the frame is shown, so that focus and activation count from
  // this show and not from the last one.
  hadFocus_ = false;
  activatedSinceShow_ = false;
  if (!frame_) {
    canvas_ = nullptr;
    frame_ = new wxFrame(owner ? wxGetTopLevelParent(owner) : nullptr, wxID_ANY, wxEmptyString, wxDefaultPosition,
                         wxSize(10, 10), wxFRAME_NO_TASKBAR | wxFRAME_FLOAT_ON_PARENT | wxBORDER_NONE | wxFRAME_TOOL_WINDOW);
    canvas_ = new SynonymPopupCanvas(frame_, *this);
  }
  anchor_ = anchor;
  // A width below 1 selects the default of 560 scaled, which is 840 at scale 1.5.
  baseWidth_ = width >= 1 ? width : static_cast<int>(std::lround(560 * DpiScale()));
  // This also shows the frame, which has to happen before the canvas can usefully take the focus.
  UpdateLayout(true);
  if (activateOnShow_) frame_->Raise();
  canvas_->SetFocus();
  canvas_->Refresh();
  return true;
}

// Works in two passes: the anchor and the work area first limit the size, then the card is
// measured within those limits and placed by the size it really got.
void CSynonymPopupWnd::UpdateLayout(bool show) {
  if (!frame_) return;
  // The display is the one under the anchor's top left corner, or the first display when that
  // point is on none.
  const int display = wxDisplay::GetFromPoint(anchor_.GetTopLeft());
  const wxRect area = wxDisplay(display == wxNOT_FOUND ? 0u : static_cast<unsigned>(display)).GetClientArea();
  const PopupRect anchor{anchor_.x, anchor_.y, anchor_.width, anchor_.height};
  const PopupRect work{area.x, area.y, area.width, area.height};
  const PopupPlacement limits = PopupLimits(anchor, work, baseWidth_, zoom_);
  layout_ = LayoutSynonymPopup(KitSynonymMeasurer(DpiScale()), result_, limits.maxWidth, limits.maxHeight, zoom_, DpiScale());
  const PopupPlacement at = PlacePopup(anchor, work, layout_.width, layout_.height);
  frame_->SetSize(at.x, at.y, layout_.width, layout_.height);
  canvas_->SetSize(0, 0, layout_.width, layout_.height);
  // Showing comes after sizing, so the frame does not appear at its old place.
  if (show) frame_->Show();
  // A new layout may have fewer rows: selection 9 with 6 rows becomes 5, and with no rows it
  // becomes -1.
  if (selection_ >= layout_.rows) selection_ = layout_.rows - 1;
  canvas_->Refresh();
}

void CSynonymPopupWnd::SetZoom(int step) {
  // Clamping comes before the comparison, so a step past the limit counts as no change. A step set
  // while the popup is hidden is used at the next show.
  step = std::clamp(step, -10, 20);
  if (step == zoom_) return;
  zoom_ = step;
  if (IsShown()) UpdateLayout(false);
}

void CSynonymPopupWnd::SetColours(const SynonymPopupColours& colours) {
  colours_ = colours;
  if (frame_) canvas_->Refresh();
}

bool CSynonymPopupWnd::IsShown() const { return frame_ && frame_->IsShown(); }

void CSynonymPopupWnd::Hide() {
  if (frame_) frame_->Hide();
}

// Unlike Hide, this reports the closing. The choice paths call Hide, so onClosed does not run for
// them.
void CSynonymPopupWnd::Close() {
  Hide();
  if (onClosed) onClosed();
}

void CSynonymPopupWnd::OnFocusLost(wxWindow* to) {
  // A focus loss reported before the popup had the focus since its show is
  // left over from before it (X reports focus changes after the fact).
  if (inMenu_ || !IsShown() || !hadFocus_) return;
  // Focus moving between the frame and its canvas stays inside the popup.
  if (to && (to == canvas_ || to == frame_.get())) return;
  // GTK names no receiver when the focus moves to another top-level window
  // and moves it away for a moment while a window is raised: where the
  // focus went is looked at once it has settled.
  canvas_->CallAfter([canvas = canvas_] { canvas->CloseUnlessFocused(); });
}

void CSynonymPopupWnd::OnFocusSettled(wxWindow* focus) {
  if (inMenu_ || !IsShown() || (focus && (focus == canvas_ || wxGetTopLevelParent(focus) == frame_.get()))) return;
  // A window manager activates the popup some time after its show, and the
  // focus it gives back to the editor when the popup is hidden may arrive
  // only after the popup was shown again: until the popup has been active,
  // the focus elsewhere says nothing about the user.
  if (activateOnShow_ && !activatedSinceShow_) return;
  // Another of the program's windows, or none of them.
  if (activateOnShow_ || (hadFocus_ && focus)) Close();
}

void CSynonymPopupWnd::OnDeactivated() {
  if (activateOnShow_ && !inMenu_ && IsShown()) Close();
}

// Rows return their index from 0 and a miss returns -1. Controls use codes below that: -3 to -5
// for the button and links, and -100 - k for tab k, so the third tab is -102. Controls are tested
// before rows and win where they overlap.
int CSynonymPopupWnd::HitTest(int x, int y) const {
  for (size_t k = 0; k < layout_.tabCells.size(); ++k) {
    if (layout_.tabCells[k].Contains(x, y)) return kHitFirstTab - static_cast<int>(k);
  }
  if (layout_.dictionaryButton.Contains(x, y)) return kHitButton;
  if (layout_.toggleLink.Contains(x, y)) return kHitToggle;
  if (layout_.thesaurusLink.Contains(x, y)) return kHitThesaurus;
  for (size_t i = 0; i < layout_.rowCells.size(); ++i) {
    const PopupRect& c = layout_.rowCells[i];
    if (x >= c.x - 3 && x < c.x + c.width + 3 && y >= c.y && y < c.y + c.height) return static_cast<int>(i);
  }
  return -1;
}

void CSynonymPopupWnd::ClickAt(int x, int y) {
  const int hit = HitTest(x, y);
  if (hit <= kHitFirstTab) {
    // Undoes the tab code: -102 gives -100 + 102 = 2.
    const size_t k = static_cast<size_t>(kHitFirstTab - hit);
    // A click on the tab already selected does nothing, so its expanded list stays open.
    if (k < result_.tabOrder.size() && result_.tabOrder[k] != result_.selectedSense) {
      result_.selectedSense = result_.tabOrder[k];
      result_.expanded = false;
      // Row indexes belong to the sense shown before and mean nothing in the new list.
      selection_ = hover_ = -1;
      UpdateLayout(false);
    }
  } else if (hit == kHitButton) {
    ShowDictionaryMenu();
  } else if (hit == kHitToggle) {
    result_.expanded = !result_.expanded;
    // The selection is kept here; the new layout lowers it if the collapsed list is shorter.
    UpdateLayout(false);
  } else if (hit == kHitThesaurus) {
    Hide();
    if (onSheet) onSheet();
  } else if (hit >= 0) {
    ChooseRow(hit);
  }
}

void CSynonymPopupWnd::ChooseRow(int index) {
  const std::vector<SynonymRow>& rows = result_.SelectedRows();
  // Only rows in the layout can be chosen, even if the sense has more. Enter or Tab without a
  // selection arrives as -1 and is ignored.
  if (index < 0 || index >= layout_.rows || static_cast<size_t>(index) >= rows.size()) return;
  selection_ = index;
  // The word is copied because the callback may show another result, which would replace the rows.
  const std::string chosen = rows[static_cast<size_t>(index)].text;
  Hide();
  if (onChosen) onChosen(chosen);
}

void CSynonymPopupWnd::PressKey(int code) {
  const auto move = [this](PopupKey key) {
    const int next = MovePopupSelection(selection_, key, layout_.rows, layout_.columns);
    if (next != selection_) {
      selection_ = next;
      // Clearing the hover moves the highlight to the selected row, even if the mouse rests on a
      // tab or link.
      hover_ = -1;
      if (frame_) canvas_->Refresh();
    }
  };
  switch (code) {
    case WXK_TAB:
    case WXK_RETURN:
    case WXK_NUMPAD_ENTER: ChooseRow(selection_); break;
    case WXK_ESCAPE: Close(); break;
    case WXK_HOME: move(PopupKey::kHome); break;
    case WXK_END: move(PopupKey::kEnd); break;
    case WXK_LEFT: move(PopupKey::kLeft); break;
    case WXK_RIGHT: move(PopupKey::kRight); break;
    case WXK_UP: move(PopupKey::kUp); break;
    case WXK_DOWN: move(PopupKey::kDown); break;
    default: break;
  }
}

void CSynonymPopupWnd::ShowDictionaryMenu() {
  if (layout_.dictionaryButton.width <= 0 || result_.dictionaries.empty() || !frame_) return;
  wxMenu menu;
  for (size_t i = 0; i < result_.dictionaries.size() && i < kMaxDictionaryItems; ++i) {
    const std::string name = DictionaryMenuName(result_.dictionaries[i]);
    menu.AppendCheckItem(kFirstDictionaryItem + static_cast<int>(i), platform::ui::Utf8ToWx(name))
        ->Check(name == result_.dictionaryName);
  }
  // The menu takes the focus while it is open; this flag keeps the focus and activation checks
  // from closing the popup beneath it.
  inMenu_ = true;
  const PopupRect& b = layout_.dictionaryButton;
  const int chosen = canvas_->GetPopupMenuSelectionFromUser(menu, wxPoint(b.x, b.y + b.height + 2));
  inMenu_ = false;
  // A cancelled menu returns a negative id, so the index is negative and the branch below is not
  // taken.
  const int index = chosen - kFirstDictionaryItem;
  if (index >= 0 && static_cast<size_t>(index) < result_.dictionaries.size()) {
    // Copied before the callback, which may show a new result and replace the list.
    const std::string file = result_.dictionaries[static_cast<size_t>(index)];
    Hide();
    if (onRetarget) onRetarget(file);
  } else {
    // Without a choice the popup stays open and needs the focus back for its keys.
    canvas_->SetFocus();
  }
}

}  // namespace language::ui
