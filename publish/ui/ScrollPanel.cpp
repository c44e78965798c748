// The scrolling column: range, offset, bar events and the wheel.
#include "publish/ui/ScrollPanel.h"

#include <algorithm>

#include "ui/DpiScale.h"
#include "ui/ThemedScrollCtrl.h"
#include "ui/WxBridge.h"

namespace publish::ui {

using ::ui::ScaleForDpi;

// Keeps a vertical offset into content taller than the panel and holds the themed bar in step with
// it. Resizes and SetContentHeight pass through UpdateRange, which clamps the offset; bar events
// and wheel turns pass through ScrollTo. Neither moves a child window: that is left to the
// relayout callback, which has to read Offset() afresh. CatchWheel reaches only children that
// exist when it is called, so it belongs after they are created.
CExportScrollPanel::CExportScrollPanel(wxWindow* parent, wxWindowID id, const ::ui::ThemePalette& palette)
    : wxWindow(parent, id, wxDefaultPosition, wxDefaultSize, wxCLIP_CHILDREN | wxTAB_TRAVERSAL) {
  SetBackgroundColour(::ui::ToWxColour(palette.WindowBack));
  SetCursor(wxCursor(wxCURSOR_ARROW));
  bar_ = new ::ui::CThemedScrollCtrl(this, 1, false, this);
  bar_->SetColors(palette.ScrollTrack, palette.ScrollThumb, palette.SecondaryText, palette.ScrollBorder,
                  palette.ScrollThumbPressed);
  Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
    event.Skip();
    UpdateRange();
  });
  Bind(wxEVT_MOUSEWHEEL, &CExportScrollPanel::OnWheel, this);
  const auto onBar = [this](wxScrollEvent& event) {
    // Scroll events travel up from child windows, so one sent by another control inside the column
    // is passed on.
    if (event.GetEventObject() != bar_) {
      event.Skip();
      return;
    }
    const wxEventType type = event.GetEventType();
    if (type == wxEVT_SCROLL_LINEUP) {
      ScrollTo(offset_ - ScaleForDpi(32));
    } else if (type == wxEVT_SCROLL_LINEDOWN) {
      ScrollTo(offset_ + ScaleForDpi(32));
    } else {
      ScrollTo(bar_->pos);
    }
  };
  Bind(wxEVT_SCROLL_LINEUP, onBar);
  Bind(wxEVT_SCROLL_LINEDOWN, onBar);
  Bind(wxEVT_SCROLL_PAGEUP, onBar);
  Bind(wxEVT_SCROLL_PAGEDOWN, onBar);
  Bind(wxEVT_SCROLL_THUMBTRACK, onBar);
  Bind(wxEVT_SCROLL_CHANGED, onBar);
}

// The bar's width is taken off even while the bar is hidden, so showing it never changes the
// content width.
int CExportScrollPanel::ContentWidth() const { return GetClientSize().x - ScaleForDpi(20) - ScaleForDpi(6); }

void CExportScrollPanel::SetContentHeight(int height) {
  contentHeight_ = std::max(0, height);
  UpdateRange();
}

void CExportScrollPanel::UpdateRange() {
  const wxSize client = GetClientSize();
  bar_->SetSize(client.x - ScaleForDpi(20), 0, ScaleForDpi(20), client.y);
  const int largest = std::max(0, contentHeight_ - client.y);
  // Noted before the offset changes, because the children still stand at the old one and must be
  // placed again.
  const bool clamped = offset_ > largest;
  offset_ = std::min(offset_, largest);
  bar_->minPos = 0;
  // The last position is inclusive: content 1000 in a client height of 600 gives maxPos 999, page
  // 600 and a largest offset of 400.
  bar_->maxPos = std::max(0, contentHeight_ - 1);
  bar_->pageSize = std::max(1, client.y);
  bar_->SetPos(offset_);
  const bool wanted = contentHeight_ > client.y;
  if (wanted != bar_->shown) {
    bar_->shown = wanted;
    bar_->Show(wanted);
  }
  bar_->Refresh(false);
  if (clamped) {
    if (relayout) {
      relayout();
    } else {
      Refresh();
    }
  }
}

void CExportScrollPanel::ScrollTo(int offset) {
  const int largest = std::max(0, contentHeight_ - GetClientSize().y);
  offset = std::clamp(offset, 0, largest);
  if (offset != offset_) {
    offset_ = offset;
    if (relayout) relayout();
  }
  // Done even when the offset stayed put, so the bar returns to the clamped position.
  bar_->SetPos(offset_);
  bar_->Refresh(false);
}

void CExportScrollPanel::OnWheel(wxMouseEvent& event) {
  const int sum = wheelRemainder_ + event.GetWheelRotation();
  const int notches = sum / 120;
  // Fine-grained wheels send parts of a notch: three turns of 50 give one notch and leave 30. The
  // remainder keeps its sign.
  wheelRemainder_ = sum % 120;
  if (notches != 0) ScrollTo(offset_ - notches * ScaleForDpi(96));
}

void CExportScrollPanel::CatchWheel(wxWindow* wheelTaker) {
  wheelTaker_ = wheelTaker;
  for (wxWindow* child : GetChildren()) CatchWheelOf(child);
}

void CExportScrollPanel::CatchWheelOf(wxWindow* window) {
  if (window == wheelTaker_ || window == bar_) return;
  window->Bind(wxEVT_MOUSEWHEEL, &CExportScrollPanel::OnWheel, this);
  for (wxWindow* child : window->GetChildren()) CatchWheelOf(child);
}

}  // namespace publish::ui
