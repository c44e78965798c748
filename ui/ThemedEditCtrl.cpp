// The themed edit field and the range keeping of its scroll bar.
#include "ui/ThemedEditCtrl.h"

#include "platform/ui/WxText.h"
#include "ui/DpiScale.h"
#include "ui/Drawing.h"
#include "ui/WxBridge.h"

namespace ui {

// Makes exactly one child, chosen by wxTE_MULTILINE, and the pointer left null is what the other
// methods branch on. The handlers are bound before the closing PlaceChildren, which gives the
// child its first real rectangle.
CThemedEditCtrl::CThemedEditCtrl(wxWindow* parent, wxWindowID id, long style, const wxPoint& pos, const wxSize& size)
    : CairoWindow(parent, id, pos, size, wxCLIP_CHILDREN) {
  if (style & wxTE_MULTILINE) {
    multiLine = new wxStyledTextCtrl(this, wxID_ANY);
    multiLine->SetWrapMode(wxSTC_WRAP_WORD);
    for (int margin = 0; margin < 5; ++margin) multiLine->SetMarginWidth(margin, 0);
    // The component reports here after its text, selection or scroll position changed, so the bar
    // follows typing as well as scrolling. During a thumb drag the bar leads and the update is
    // held back.
    multiLine->Bind(wxEVT_STC_UPDATEUI, [this](wxStyledTextEvent& event) {
      event.Skip();
      if (bar_ && !thumbTracking_) UpdateRange();
    });
    // With a themed bar the event is consumed, as skipping it too would let the component scroll a
    // second time.
    multiLine->Bind(wxEVT_MOUSEWHEEL, [this](wxMouseEvent& event) {
      if (!bar_) {
        event.Skip();
        return;
      }
      ScrollByWheel(event.GetWheelRotation());
    });
  } else {
    // Only these three style bits reach the text control. Its own border is off because Draw
    // paints the frame.
    singleLine = new wxTextCtrl(this, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize,
                                wxBORDER_NONE | (style & (wxTE_PASSWORD | wxTE_READONLY | wxTE_PROCESS_ENTER)));
  }
  ApplyFieldColors();
  Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
    event.Skip();
    metricsStale_ = true;
    PlaceChildren();
    if (bar_) UpdateRange();
  });
  // A drag has no release event bound here; the next event other than THUMBTRACK ends it in
  // OnBarScroll.
  for (auto type : {wxEVT_SCROLL_LINEUP, wxEVT_SCROLL_LINEDOWN, wxEVT_SCROLL_PAGEUP, wxEVT_SCROLL_PAGEDOWN,
                    wxEVT_SCROLL_THUMBTRACK, wxEVT_SCROLL_CHANGED}) {
    Bind(type, &CThemedEditCtrl::OnBarScroll, this);
  }
  Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent&) {
    if (multiLine) multiLine->SetFocus();
    else singleLine->SetFocus();
  });
  PlaceChildren();
}

void CThemedEditCtrl::ApplyFieldColors() {
  const wxColour back = ToWxColour(backColor);
  const wxColour text = ToWxColour(textColor);
  if (multiLine) {
    multiLine->StyleSetBackground(wxSTC_STYLE_DEFAULT, back);
    multiLine->StyleSetForeground(wxSTC_STYLE_DEFAULT, text);
    multiLine->StyleSetFont(wxSTC_STYLE_DEFAULT, GetFont());
    // StyleClearAll copies the default style into the others, so the colours and font must be set
    // before it.
    multiLine->StyleClearAll();
    multiLine->SetCaretForeground(text);
    multiLine->SetUseVerticalScrollBar(bar_ == nullptr);
    multiLine->SetUseHorizontalScrollBar(false);
  } else {
    singleLine->SetBackgroundColour(back);
    singleLine->SetForegroundColour(text);
    singleLine->Refresh();
  }
}

void CThemedEditCtrl::SetColors(ColorRef back, ColorRef text, ColorRef border) {
  backColor = back;
  textColor = text;
  borderColor = border;
  ApplyFieldColors();
  // The border colour also serves as the thumb's, and the text colour as the arrows'.
  if (bar_) bar_->SetColors(back, border, text, border, 0);
  Refresh(false);
}

std::u16string CThemedEditCtrl::GetText() const {
  return platform::ui::FromWx(multiLine ? multiLine->GetText() : singleLine->GetValue());
}

void CThemedEditCtrl::SetText(std::u16string_view text) {
  // ChangeValue, unlike SetValue, sends no text event, so setting a one-line field from code does
  // not look like typing.
  if (multiLine) multiLine->SetText(platform::ui::ToWx(text));
  else singleLine->ChangeValue(platform::ui::ToWx(text));
  if (bar_ && !thumbTracking_) UpdateRange();
}

void CThemedEditCtrl::Draw(cairo_t* cr, int width, int height) {
  const Rect rect{0, 0, width, height};
  FillRect(cr, rect, backColor);
  FrameRect(cr, rect, borderColor);
}

// Lays out the child and the bar inside the one-pixel frame. At unscaled sizes a client 200 wide
// gives a field from 1 to 199; a shown bar takes 179 to 199, and the inset of 2 leaves the text 3
// to 177.
void CThemedEditCtrl::PlaceChildren() {
  const wxSize size = GetClientSize();
  const int barWidth = ScaleForDpi(20);
  Rect field{1, 1, size.x - 1, size.y - 1};
  if (bar_) {
    // The bar is placed even while hidden, so it is already in position when UpdateRange shows it.
    bar_->SetSize(field.right - barWidth, field.top, barWidth, std::max(0, field.Height()));
    bar_->Refresh(false);
    if (bar_->shown) field.right -= barWidth;
  }
  field = field.Inset(ScaleForDpi(2), ScaleForDpi(2));
  wxWindow* child = multiLine ? static_cast<wxWindow*>(multiLine) : singleLine;
  if (field.IsEmpty()) {
    child->SetSize(0, 0, 0, 0);
    return;
  }
  if (singleLine) {
    // A one-line field keeps its natural height, centred in the frame.
    const int height = std::min(field.Height(), singleLine->GetBestSize().y);
    child->SetSize(field.left, field.top + (field.Height() - height) / 2, field.Width(), height);
  } else {
    child->SetSize(ToWxRect(field));
  }
}

void CThemedEditCtrl::InstallScrollBar() {
  // Calling this again makes no second bar but forces the line height to be measured anew.
  metricsStale_ = true;
  if (!multiLine) return;
  if (!bar_) {
    bar_ = new CThemedScrollCtrl(this, wxID_ANY, false, this);
    bar_->SetColors(backColor, borderColor, textColor, borderColor, 0);
    multiLine->SetUseVerticalScrollBar(false);
  }
  PlaceChildren();
  UpdateRange();
}

void CThemedEditCtrl::UpdateRange() {
  if (!bar_ || !multiLine) return;
  if (metricsStale_ || textHeight_ <= 0) {
    textHeight_ = multiLine->TextHeight(0);
    metricsStale_ = false;
  }
  // Whole lines that fit, at least one: a height of 100 with lines of 16 gives 6.
  const int visible = textHeight_ > 0 ? std::max(1, multiLine->GetClientSize().y / textHeight_) : 1;
  const ScrollRange range = EditScrollRange(multiLine->GetLineCount(), multiLine->GetFirstVisibleLine(), visible);
  bar_->minPos = range.minPos;
  bar_->maxPos = range.maxPos;
  bar_->pageSize = range.pageSize;
  // While the thumb is held the pointer owns the position; writing it here would pull the thumb
  // away.
  if (!bar_->IsDragging()) bar_->pos = range.pos;
  bar_->Refresh(false);
  const bool wanted = ScrollableCount(range) > 0;
  if (wanted != bar_->shown) {
    // Must be set before PlaceChildren, which reads it to decide whether the text gives up the
    // bar's width.
    bar_->shown = wanted;
    bar_->Show(wanted);
    PlaceChildren();
  }
}

void CThemedEditCtrl::ScrollByWheel(int delta) {
  // wheelRemainder_ is kept between calls for turns that do not make up a whole line. LineScroll
  // counts downwards, hence the minus below.
  const int lines = WheelLines(wheelRemainder_, delta);
  if (lines != 0) multiLine->LineScroll(0, -lines);
  UpdateRange();
}

void CThemedEditCtrl::OnBarScroll(wxScrollEvent& event) {
  if (!multiLine || event.GetEventObject() != bar_) {
    event.Skip();
    return;
  }
  const wxEventType type = event.GetEventType();
  if (type == wxEVT_SCROLL_THUMBTRACK) {
    thumbTracking_ = true;
    // The text follows the thumb, and returning early leaves the range untouched until the drag
    // ends.
    multiLine->SetFirstVisibleLine(bar_->pos);
    return;
  }
  if (type == wxEVT_SCROLL_LINEUP) multiLine->LineScroll(0, -1);
  else if (type == wxEVT_SCROLL_LINEDOWN) multiLine->LineScroll(0, 1);
  else if (type == wxEVT_SCROLL_PAGEUP) multiLine->LineScroll(0, -bar_->pageSize);
  else if (type == wxEVT_SCROLL_PAGEDOWN) multiLine->LineScroll(0, bar_->pageSize);
  // wxEVT_SCROLL_CHANGED matches no branch above and so only ends the drag and brings the bar back
  // in step with the text.
  thumbTracking_ = false;
  UpdateRange();
}

}  // namespace ui
