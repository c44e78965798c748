/*
 * Builds a form from a list of field descriptions, runs it as a modal dialog and writes the
 * answers back into that list. DoModal creates the window on first use: CreateForm prepares
 * metrics, buttons and handlers, then BuildControls turns the fields into rows placed by
 * FitFormLayout. Changes that reach FireChanged are copied into `fields` before onChanged runs,
 * and OK copies the controls once more before closing. Rows too tall for the screen sit in a host
 * window that slides inside a clipped band; ScrollRowsTo keeps `offset_`, host and scroll bar in
 * step.
 */
#include "ui/UniversalInputDlg.h"

#include <wx/dcclient.h>

#include <algorithm>

#include "platform/ui/ModalDialog.h"
#include "platform/ui/WxText.h"
#include "ui/DpiScale.h"
#include "ui/FormDialog.h"
#include "ui/TextPainter.h"
#include "ui/ThemeComboBox.h"
#include "ui/ThemedButtonCtrl.h"
#include "ui/ThemedCheckBox.h"
#include "ui/ThemedEditCtrl.h"
#include "ui/ThemedScrollCtrl.h"
#include "ui/ThemedStaticCtrl.h"
#include "ui/WindowPlacement.h"
#include "ui/WxBridge.h"

namespace ui {

using platform::ui::ToWx;

namespace {

// Ids of the selectors' "<" and ">" buttons (wx window ids stay below 32767).
constexpr int kPrevIdBase = 27000;
// A button's id is its base plus the field's index, so the distance of 1000 keeps the two ranges
// apart for up to 1000 fields.
constexpr int kNextIdBase = 28000;

}  // namespace

// Makes no window; that waits for the first DoModal. `parent` may be null.
CUniversalUXInputDlg::CUniversalUXInputDlg(std::u16string titleText, std::vector<UXInputField> fieldList,
                                           wxWindow* parent)
    : title(std::move(titleText)), fields(std::move(fieldList)), parent_(parent) {}

int CUniversalUXInputDlg::DoModal() {
  // A later call reuses the window with its controls as they were left. A window that cannot be
  // created reads as Cancel.
  if (!GetHandle() && !CreateForm()) return wxID_CANCEL;
  return platform::ui::ShowModalDialog(*this) == wxID_OK ? wxID_OK : wxID_CANCEL;
}

// The order counts: the font is set before the row height is measured from it, OK and Cancel exist
// before BuildControls sizes and styles them, and centring waits until BuildControls has set the
// client size.
bool CUniversalUXInputDlg::CreateForm() {
  if (!Create(parent_, wxID_ANY, title.empty() ? wxString("Input") : ToWx(title))) return false;
  SetBackgroundColour(ToWxColour(palette.WindowBack));
  SetFont(DialogTemplateFont().Scaled(1.5f));
  metrics.margin = ScaleForDpi(12);
  metrics.rowGap = ScaleForDpi(8);
  metrics.captionGap = ScaleForDpi(4);
  metrics.buttonHeight = ScaleForDpi(32);
  metrics.buttonWidth = ScaleForDpi(80);
  metrics.clientWidth = ScaleForDpi(520);
  {
    wxClientDC dc(this);
    dc.SetFont(GetFont());
    const int text = dc.GetCharHeight();
    // At 96 dpi a character height of 21 gives rows of 31; the floor of 24 holds for small fonts
    // or a failed measurement.
    metrics.rowHeight = text > 0 ? std::max(ScaleForDpi(24), text + ScaleForDpi(10)) : ScaleForDpi(24);
  }
  ok_ = new CThemedButtonCtrl(this, wxID_OK, "OK");
  cancel_ = new CThemedButtonCtrl(this, wxID_CANCEL, "Cancel");
  SetAffirmativeId(wxID_OK);
  SetEscapeId(wxID_CANCEL);
  Bind(wxEVT_BUTTON, &CUniversalUXInputDlg::OnButton, this);
  Bind(wxEVT_MOUSEWHEEL, &CUniversalUXInputDlg::OnWheel, this);
  Bind(wxEVT_CHAR_HOOK, &CUniversalUXInputDlg::OnCharHook, this);
  for (auto type : {wxEVT_SCROLL_LINEUP, wxEVT_SCROLL_LINEDOWN, wxEVT_SCROLL_PAGEUP, wxEVT_SCROLL_PAGEDOWN,
                    wxEVT_SCROLL_THUMBTRACK, wxEVT_SCROLL_CHANGED}) {
    Bind(type, [this](wxScrollEvent& event) {
      if (!bar_ || event.GetEventObject() != bar_) {
        event.Skip();
        return;
      }
      const wxEventType kind = event.GetEventType();
      if (kind == wxEVT_SCROLL_LINEUP) ScrollRowsTo(offset_ - metrics.rowHeight);
      else if (kind == wxEVT_SCROLL_LINEDOWN) ScrollRowsTo(offset_ + metrics.rowHeight);
      else ScrollRowsTo(bar_->pos);
    });
  }
  // A field reached with Tab scrolls into view.
  Bind(wxEVT_CHILD_FOCUS, [this](wxChildFocusEvent& event) {
    event.Skip();
    ShowChildInRows(event.GetWindow());
  });
  BuildControls();
  if (parent_) CentreOnParent();
  // Centred over a parent near the screen's edge, the form still shows whole.
  Move(MovedInside(GetRect(), WorkAreaOf(parent_ ? parent_ : this)).GetPosition());
  // Until this is set FireChanged does nothing, so filling the controls does not call onChanged.
  built_ = true;
  return true;
}

void CUniversalUXInputDlg::OnCharHook(wxKeyEvent& event) {
  // The buttons are drawn, not native: wx's own Enter and Escape handling
  // would look for native ones, so the keys press them here.
  const int key = event.GetKeyCode();
  const bool enter = key == WXK_RETURN || key == WXK_NUMPAD_ENTER;
  const int modifiers = event.GetModifiers();
  // Ctrl+Enter alone types a line break in a multi-line text; every other
  // Enter (Shift+Enter and Alt+Enter too) presses OK.
  if (enter && modifiers == wxMOD_CONTROL) {
    if (wxStyledTextCtrl* editor = MultiLineEditor(event.GetEventObject())) {
      editor->NewLine();
      return;
    }
  }
  // Ctrl+Enter outside a multi-line field gets this far and presses OK too. Escape with a modifier
  // is passed on.
  const bool press = enter || (key == WXK_ESCAPE && modifiers == wxMOD_NONE);
  if (!press) {
    event.Skip();
    return;
  }
  // The key takes the same path as a click: OnButton decides by the event's id.
  wxCommandEvent click(wxEVT_BUTTON, enter ? wxID_OK : wxID_CANCEL);
  click.SetEventObject(enter ? ok_ : cancel_);
  GetEventHandler()->ProcessEvent(click);
}

wxStyledTextCtrl* CUniversalUXInputDlg::MultiLineEditor(const wxObject* window) const {
  for (const auto& row : rows) {
    // The key event names the inner editor, not the themed box around it, so the inner pointer is
    // compared. Read-only info boxes fail the kind test, so Ctrl+Enter in one presses OK.
    if (row->kind == kFieldMultiLine && row->edit && row->edit->multiLine && row->edit->multiLine == window) {
      return row->edit->multiLine;
    }
  }
  return nullptr;
}

wxSize CUniversalUXInputDlg::ScreenRoom() const {
  const wxRect work = WorkAreaOf(parent_ ? parent_ : this);
  // The frame a window manager puts round the form is known only once a
  // dialog was shown; until then a title bar's worth is kept free.
  const wxSize frame = GetSize() - GetClientSize();
  // The result is room for the client area. At 96 dpi, a work area 1040 high and a frame not yet
  // known leave 1040 - 40 = 1000.
  return wxSize(std::max(0, work.width - std::max(frame.x, ScaleForDpi(8))),
                std::max(0, work.height - std::max(frame.y, ScaleForDpi(40))));
}

void CUniversalUXInputDlg::StyleButton(CThemedButtonCtrl* b) const {
  b->fillColor = BlendColor(palette.PanelBack, palette.WindowBack, 0.5);
  b->textColor = palette.Text;
  b->borderColor = palette.Border;
  b->hoverColor = palette.SelectionBack;
  b->pressedColor = BlendColor(palette.Text, palette.SelectionBack, 0.15);
  b->Refresh(false);
}

// Shows what `fields` holds, replacing the controls of an earlier call. Text typed since the last
// CollectValues goes with the old controls.
void CUniversalUXInputDlg::BuildControls() {
  const FormMetrics& m = metrics;
  const int R = m.rowHeight;
  // A note's box shows its whole text: the wrapped text, the box's frame and
  // inset and the editor's own margins, and room kept for its scroll bar.
  const FontSpec font = FontSpecFromWx(GetFont());
  // At 96 dpi this is 2 * (1 + 2) + 2 = 8.
  const int frame = 2 * (1 + ScaleForDpi(2)) + 2;
  const int barWidth = ScaleForDpi(20);
  const int slack = DefaultTextMeasurer().TextHeight(font) / 4;
  const NoteHeight noteHeight = [&](const UXInputField& field, int boxWidth) {
    if (field.value.empty()) return 0;
    // The text wraps in what the frame and scroll bar leave: at 96 dpi a box 496 wide wraps at 496
    // - 8 - 20 = 468. The frame and a quarter of a line are then added to the height.
    return WrappedTextHeight(font, field.value, boxWidth - frame - barWidth) + frame + slack;
  };
  const wxSize room = ScreenRoom();
  layout_ = FitFormLayout(fields, m, noteHeight, room.x, room.y, barWidth);
  for (auto& row : rows) {
    for (wxWindow* w : {static_cast<wxWindow*>(row->caption), static_cast<wxWindow*>(row->edit),
                        static_cast<wxWindow*>(row->check), static_cast<wxWindow*>(row->prev),
                        static_cast<wxWindow*>(row->next), static_cast<wxWindow*>(row->valueBox),
                        static_cast<wxWindow*>(row->combo)}) {
      // The rows' controls go before the band: destroying the band deletes its children, which
      // would leave these pointers dangling.
      if (w) w->Destroy();
    }
  }
  rows.clear();
  if (rowsBand_) rowsBand_->Destroy();
  // The host and the bar are children of the band and went with it, so their pointers are cleared
  // as well.
  rowsBand_ = rowsHost_ = nullptr;
  bar_ = nullptr;
  offset_ = 0;
  // The entries point into the rows just cleared.
  selectors_.clear();
  firstFocus_ = nullptr;
  // Rows taller than the screen allows scroll in a band above OK and Cancel.
  wxWindow* host = this;
  if (layout_.Scrolls()) {
    // The band is the fixed opening and clips its children; the host inside has the full height of
    // the rows and is moved up to scroll. The bar is a child of the band, not of the host, so it
    // stays in place.
    rowsBand_ = new wxWindow(this, wxID_ANY, wxPoint(0, 0), wxSize(layout_.clientWidth, layout_.rowsBandHeight),
                             wxCLIP_CHILDREN | wxTAB_TRAVERSAL);
    rowsHost_ = new wxWindow(rowsBand_, wxID_ANY, wxPoint(0, 0),
                             wxSize(layout_.clientWidth - barWidth, layout_.rowsHeight), wxTAB_TRAVERSAL);
    for (wxWindow* w : {rowsBand_, rowsHost_}) {
      w->SetBackgroundColour(ToWxColour(palette.WindowBack));
      w->SetFont(GetFont());
    }
    bar_ = new CThemedScrollCtrl(rowsBand_, wxID_ANY, false, this);
    bar_->SetColors(palette.ScrollTrack, palette.ScrollThumb, palette.SecondaryText, palette.ScrollBorder,
                    palette.ScrollThumbPressed);
    bar_->SetSize(layout_.clientWidth - barWidth, 0, barWidth, layout_.rowsBandHeight);
    bar_->minPos = 0;
    // With rows 900 high in a band of 600, `maxPos` is 899 and the page 600. The last offset is
    // 899 - 600 + 1 = 300, the same limit ScrollRowsTo clamps to.
    bar_->maxPos = std::max(0, layout_.rowsHeight - 1);
    bar_->pageSize = std::max(1, layout_.rowsBandHeight);
    bar_->pos = 0;
    bar_->shown = true;
    bar_->Show();
    host = rowsHost_;
  }
  auto focus = [this](wxWindow* w) {
    // The first control offered keeps the focus; info rows offer none.
    if (!firstFocus_) firstFocus_ = w;
  };
  for (size_t i = 0; i < fields.size(); ++i) {
    const UXInputField& f = fields[i];
    const FormRowLayout& place = layout_.rows[i];
    auto row = std::make_unique<UXInputRow>();
    row->id = f.id;
    row->kind = f.kind;
    const int n = static_cast<int>(i);
    if (!place.caption.IsEmpty()) {
      row->caption = new CThemedStaticCtrl(host, wxID_ANY, ToWx(f.label), wxPoint(place.caption.left, place.caption.top),
                                           wxSize(place.caption.Width(), place.caption.Height()));
      row->caption->backColor = palette.WindowBack;
      row->caption->textColor = palette.SecondaryText;
      row->caption->borderColor = CThemedStaticCtrl::kNoBorder;
    }
    const Rect& c = place.control;
    const wxPoint pos(c.left, c.top);
    const wxSize size(c.Width(), c.Height());
    auto makeEdit = [&](int id, long style) {
      row->edit = new CThemedEditCtrl(host, id, style, pos, size);
      row->edit->SetText(f.value);
      row->edit->SetColors(palette.PanelBack, palette.Text, palette.Border);
    };
    switch (f.kind) {
      case kFieldInfo:
        makeEdit(5000 + n, wxTE_MULTILINE | wxTE_READONLY);
        row->edit->InstallScrollBar();
        break;
      case kFieldText:
        makeEdit(5100 + n, 0);
        focus(row->edit);
        if (row->edit->singleLine) {
          // Bound after makeEdit has set the text, so the starting value does not count as a
          // change.
          row->edit->singleLine->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { FireChanged(); });
        }
        break;
      case kFieldMultiLine:
        // No change handler is bound for multi-line text: it is read when another field fires or
        // OK is pressed.
        makeEdit(5200 + n, wxTE_MULTILINE);
        row->edit->InstallScrollBar();
        focus(row->edit);
        break;
      case kFieldSelector: {
        row->options = FieldOptions(f);
        row->index = SelectorStartIndex(row->options, f.value);
        row->prev = new CThemedButtonCtrl(host, kPrevIdBase + n, "<", pos, wxSize(R, R));
        // The value box fills the space between the two square buttons: a control 400 wide with
        // rows of 31 and a gap of 8 leaves 400 - 2 * 39 = 322.
        row->valueBox = new CThemedStaticCtrl(host, wxID_ANY, wxEmptyString, wxPoint(c.left + R + m.rowGap, c.top),
                                              wxSize(c.Width() - 2 * (R + m.rowGap), R),
                                              wxALIGN_CENTRE_HORIZONTAL | wxALIGN_CENTRE_VERTICAL);
        row->valueBox->backColor = palette.PanelBack;
        row->valueBox->textColor = palette.Text;
        row->valueBox->borderColor = palette.Border;
        row->valueBox->drawBorder = true;
        row->next = new CThemedButtonCtrl(host, kNextIdBase + n, ">", wxPoint(c.right - R, c.top), wxSize(R, R));
        StyleButton(row->prev);
        StyleButton(row->next);
        // The plain row pointer stays good when `rows` grows, because the vector moves the
        // unique_ptr and not the row it owns.
        selectors_[kPrevIdBase + n] = {row.get(), -1};
        selectors_[kNextIdBase + n] = {row.get(), +1};
        UpdateSelectorText(*row);
        focus(row->prev);
        break;
      }
      case kFieldCheckbox:
        row->check = new CThemedCheckBox(host, 5300 + n, ToWx(f.label), pos, size);
        // The state lives in the control and is read by CollectValues; no change handler is bound
        // to it here.
        row->check->checked = f.checked;
        row->check->backColor = palette.WindowBack;
        row->check->textColor = palette.Text;
        row->check->borderColor = palette.Text;
        focus(row->check);
        break;
      case kFieldDropDown: {
        row->options = FieldOptions(f);
        wxArrayString choices;
        for (const auto& option : row->options) choices.Add(ToWx(option));
        row->combo = new CThemeComboBox(host, 5400 + n, pos, size, choices);
        row->combo->SetTheme(theme);
        row->combo->SetSelection(DropDownStartIndex(row->options, f.value));
        // The popup shows at most 12 entries: 20 options give 12 * 24 + 2 = 290, and 3 options
        // give 74.
        const int shown = std::min<int>(12, static_cast<int>(row->options.size()));
        row->combo->SetPopupMaxHeight(shown * 24 + 2);  // 24: the list's item height
        row->combo->Bind(wxEVT_COMBOBOX, [this](wxCommandEvent&) { FireChanged(); });
        focus(row->combo);
        break;
      }
      // An unknown kind still adds a row, without an input control.
      default: break;
    }
    rows.push_back(std::move(row));
  }
  // Has to follow the loop, since it walks the children that exist at this moment.
  if (rowsHost_) CatchRowsWheel(rowsBand_);
  SetClientSize(layout_.clientWidth, layout_.clientHeight);
  ok_->SetSize(layout_.ok.left, layout_.ok.top, layout_.ok.Width(), layout_.ok.Height());
  cancel_->SetSize(layout_.cancel.left, layout_.cancel.top, layout_.cancel.Width(), layout_.cancel.Height());
  StyleButton(ok_);
  StyleButton(cancel_);
  if (firstFocus_) firstFocus_->SetFocus();
}

void CUniversalUXInputDlg::UpdateSelectorText(UXInputRow& row) {
  // An index outside the options, as with an empty list, leaves the box blank.
  const bool inside = row.index >= 0 && row.index < static_cast<int>(row.options.size());
  row.valueBox->SetLabel(inside ? ToWx(row.options[row.index]) : wxString());
  row.valueBox->Refresh(false);
}

void CUniversalUXInputDlg::OnButton(wxCommandEvent& event) {
  const auto it = selectors_.find(event.GetId());
  // A selector without options falls through to Skip, so StepSelector is not called with a count
  // of 0.
  if (it != selectors_.end() && !it->second.first->options.empty()) {
    UXInputRow& row = *it->second.first;
    row.index = StepSelector(row.index, it->second.second, static_cast<int>(row.options.size()));
    UpdateSelectorText(row);
    FireChanged();
    return;
  }
  if (event.GetId() == wxID_OK) {
    // Collected before the dialog ends, so the caller finds the final values in `fields`.
    CollectValues();
    if (IsModal()) EndModal(wxID_OK);
    else {
      SetReturnCode(wxID_OK);
      Hide();
    }
    return;
  }
  // Nothing is collected or rolled back here: `fields` keeps whatever an earlier FireChanged
  // stored.
  if (event.GetId() == wxID_CANCEL) {
    if (IsModal()) EndModal(wxID_CANCEL);
    else {
      // EndModal is valid just for a modal dialog; otherwise the result is stored and the window
      // hidden.
      SetReturnCode(wxID_CANCEL);
      Hide();
    }
    return;
  }
  event.Skip();
}

void CUniversalUXInputDlg::FireChanged() {
  // `inCallback_` stops recursion when onChanged alters a control and that raises another change
  // event.
  if (!onChanged || !built_ || inCallback_) return;
  inCallback_ = true;
  CollectValues();
  onChanged(*this);
  inCallback_ = false;
}

void CUniversalUXInputDlg::CollectValues() {
  for (const auto& row : rows) {
    // Rows find their field by id, not by position, and a row whose id is gone is skipped. Ids
    // must be unique: with two alike, both rows write to the first field.
    UXInputField* field = FindField(row->id);
    if (!field) continue;
    switch (row->kind) {
      case kFieldInfo:
      case kFieldText:
      case kFieldMultiLine:
        if (row->edit) field->value = row->edit->GetText();
        break;
      case kFieldSelector:
        // With no valid choice the field keeps the value it had; the drop-down below does the
        // same.
        if (row->index >= 0 && row->index < static_cast<int>(row->options.size())) {
          field->value = row->options[row->index];
        }
        break;
      case kFieldCheckbox:
        if (row->check) field->checked = row->check->checked;
        break;
      case kFieldDropDown: {
        const int selection = row->combo ? row->combo->GetSelection() : wxNOT_FOUND;
        if (selection >= 0 && selection < static_cast<int>(row->options.size())) field->value = row->options[selection];
        break;
      }
      default: break;
    }
  }
}

// Returns the stored value, which is as fresh as the last CollectValues. An unknown id gives an
// empty text, just like an empty field.
std::u16string CUniversalUXInputDlg::GetValue(const std::u16string& id) const {
  for (const auto& f : fields) {
    if (f.id == id) return f.value;
  }
  return {};
}

// The pointer goes into the `fields` vector, so it must not be kept across a change in that
// vector's size.
UXInputField* CUniversalUXInputDlg::FindField(const std::u16string& id) {
  for (auto& f : fields) {
    if (f.id == id) return &f;
  }
  return nullptr;
}

void CUniversalUXInputDlg::OnWheel(wxMouseEvent& event) {
  wxWindow* source = dynamic_cast<wxWindow*>(event.GetEventObject());
  // The position is relative to the window that sent the event, which may be any control
  // CatchRowsWheel bound, so it is compared in screen coordinates.
  const wxPoint screen = (source ? source : this)->ClientToScreen(event.GetPosition());
  for (const auto& row : rows) {
    if (row->edit && row->edit->IsMultiLine() && row->edit->GetScreenRect().Contains(screen)) {
      row->edit->ScrollByWheel(event.GetWheelRotation());
      return;
    }
  }
  if (!rowsHost_) {
    event.Skip();
    return;
  }
  // Small turns add up until they make a full notch of 120. Three turns of 50 sum to 150: one
  // notch scrolls three rows and 30 is kept. Division truncates toward zero, so turns the other
  // way work alike.
  const int sum = wheelRemainder_ + event.GetWheelRotation();
  wheelRemainder_ = sum % 120;
  ScrollRowsTo(offset_ - sum / 120 * 3 * metrics.rowHeight);
}

void CUniversalUXInputDlg::CatchRowsWheel(wxWindow* window) {
  // A multi-line box scrolls its own text; the wheel over anything else
  // scrolls the rows.
  if (window == bar_) return;
  // Returning before the loop below leaves the box's inner editor unbound as well.
  if (auto* edit = dynamic_cast<CThemedEditCtrl*>(window); edit && edit->IsMultiLine()) return;
  window->Bind(wxEVT_MOUSEWHEEL, &CUniversalUXInputDlg::OnWheel, this);
  for (wxWindow* child : window->GetChildren()) CatchRowsWheel(child);
}

void CUniversalUXInputDlg::ScrollRowsTo(int y) {
  if (!rowsHost_ || !bar_) return;
  // With rows 900 high in a band of 600, a request for 350 stops at 300 and a negative one at 0.
  offset_ = std::clamp(y, 0, std::max(0, layout_.rowsHeight - layout_.rowsBandHeight));
  rowsHost_->Move(0, -offset_);
  bar_->SetPos(offset_);
  bar_->Refresh(false);
}

void CUniversalUXInputDlg::ShowChildInRows(wxWindow* child) {
  if (!rowsHost_ || !child || child == rowsHost_) return;
  // The rows keep their content positions inside the host, which moves.
  int top = 0;
  wxWindow* w = child;
  // Adding up positions as far as the host gives the control's place in the content, whatever the
  // scroll offset. From OK or Cancel the climb misses the host and ends at null.
  while (w && w != rowsHost_) {
    top += w->GetPosition().y;
    w = w->GetParent();
  }
  if (!w) return;  // not one of the rows
  const int bottom = top + child->GetSize().y;
  // Scrolls just far enough, plus a little air. With a band of 600 at offset 0, a control from 620
  // to 651 and a gap of 8 scroll to 651 - 600 + 8 = 59. A control already in full view moves
  // nothing.
  if (top < offset_) ScrollRowsTo(top - metrics.margin);
  else if (bottom > offset_ + layout_.rowsBandHeight) ScrollRowsTo(bottom - layout_.rowsBandHeight + metrics.rowGap);
}

}  // namespace ui
