// The table size popup window: a self-owned popup that paints the grid and
// reports the clicked cell.
#include "assistant/ui/TableSizePopup.h"

#include <wx/dcbuffer.h>
#include <wx/display.h>
#include <wx/popupwin.h>

#include "assistant/TableSizeGrid.h"
#include "platform/ui/WxText.h"
#include "ui/WxBridge.h"

namespace assistant::ui {
namespace {

class CTableSizePopupWnd;
// The popup created last, or null once it is dismissed. It does not own the window.
CTableSizePopupWnd* openPopup = nullptr;

// A grid of cells in which the pointer picks a table size. Mouse moves update hover_, which
// OnPaint shows as a lit block with a label, and a release goes through ClickAt to the callback.
// Each way of closing ends in OnDismiss, which schedules the window's own destruction, so no
// caller deletes it.
class CTableSizePopupWnd : public wxPopupTransientWindow {
 public:
  // Without an owner the metrics are taken for 96 dpi. The client size follows from them, so they
  // must be set before the body runs.
  CTableSizePopupWnd(wxWindow* owner, const ::ui::ThemePalette& palette, std::function<void(int, int)> onChosen)
      : wxPopupTransientWindow(owner, wxBORDER_NONE),
        palette_(palette),
        onChosen_(std::move(onChosen)),
        metrics_(ScaledTableGridMetrics(owner ? owner->GetDPI().y : 96)) {
    SetName("TableSizePopup");
    // wxAutoBufferedPaintDC requires this style; OnPaint covers the whole client area itself.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    SetClientSize(metrics_.Width(), metrics_.Height());
    Bind(wxEVT_PAINT, &CTableSizePopupWnd::OnPaint, this);
    Bind(wxEVT_MOTION, [this](wxMouseEvent& event) { SetHover(HitTableGrid(metrics_, event.GetX(), event.GetY())); });
    Bind(wxEVT_LEAVE_WINDOW, [this](wxMouseEvent&) { SetHover({}); });
    Bind(wxEVT_LEFT_UP, &CTableSizePopupWnd::OnUp, this);
    // Escape is consumed here and closes without a choice; other keys are passed on.
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
      if (event.GetKeyCode() == WXK_ESCAPE) {
        Close();
        return;
      }
      event.Skip();
    });
    openPopup = this;
  }
  ~CTableSizePopupWnd() override {
    // A newer popup may have taken over the pointer, and it must not be cleared by an older one
    // going away.
    if (openPopup == this) openPopup = nullptr;
  }

  // Chooses the cell under a client point, as a click there does.
  void ClickAt(wxPoint point) {
    const TableGridHit hit = HitTableGrid(metrics_, point.x, point.y);
    // A hit holds counts, not zero-based positions, so zero columns means no cell. The callback is
    // copied before closing and called afterwards, so it runs with the popup already dismissed. A
    // click outside the cells just closes.
    std::function<void(int, int)> chosen = hit.columns > 0 ? onChosen_ : nullptr;
    Close();
    if (chosen) chosen(hit.rows, hit.columns);
  }

  const TableGridMetrics& Metrics() const { return metrics_; }

 private:
  void SetHover(TableGridHit hover) {
    if (hover == hover_) return;
    hover_ = hover;
    Refresh(false);
  }

  void OnUp(wxMouseEvent& event) { ClickAt(event.GetPosition()); }

  // Closed by the program; the window goes once its events are done.
  void Close() {
    // Dismiss only hides the window and does not notify, so OnDismiss is called explicitly to
    // clean up.
    Dismiss();
    OnDismiss();
  }

  // Closed by a click elsewhere or the loss of the focus, or by Close.
  void OnDismiss() override {
    if (openPopup == this) openPopup = nullptr;
    // Destruction is postponed because this can run inside one of the window's own event handlers.
    // closing_ keeps a second dismissal from queueing another Destroy.
    if (!closing_) CallAfter([this] { Destroy(); });
    closing_ = true;
  }

  void OnPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    const wxSize size = GetClientSize();
    dc.SetPen(wxPen(::ui::ToWxColour(palette_.InputBorder)));
    dc.SetBrush(wxBrush(::ui::ToWxColour(palette_.InputBack)));
    dc.DrawRectangle(0, 0, size.x, size.y);
    const int pitch = metrics_.cell + metrics_.gap;
    for (int row = 0; row < kTableGridCells; ++row) {
      for (int column = 0; column < kTableGridCells; ++column) {
        // Lights the block from the top left corner to the pointer: a hover of 3 rows and 2
        // columns lights six cells.
        const bool lit = column < hover_.columns && row < hover_.rows;
        dc.SetBrush(wxBrush(::ui::ToWxColour(lit ? palette_.AltPanelBack : palette_.PopupBack)));
        dc.SetPen(wxPen(::ui::ToWxColour(lit ? palette_.Accent : palette_.InputBorder)));
        dc.DrawRectangle(metrics_.margin + column * pitch, metrics_.margin + row * pitch, metrics_.cell, metrics_.cell);
      }
    }
    dc.SetFont(wxFont(wxFontInfo(9).FaceName("DejaVu Sans")));
    dc.SetTextForeground(::ui::ToWxColour(palette_.ControlText));
    // The label area runs from here to the bottom edge, so it is labelHeight plus half the margin
    // high.
    const int top = size.y - metrics_.labelHeight - metrics_.margin / 2;
    dc.DrawLabel(platform::ui::ToWx(TableGridLabel(hover_)), wxRect(0, top, size.x, size.y - top),
                 wxALIGN_CENTER_HORIZONTAL | wxALIGN_CENTER_VERTICAL);
  }

  ::ui::ThemePalette palette_;
  std::function<void(int, int)> onChosen_;
  TableGridMetrics metrics_;
  TableGridHit hover_;
  bool closing_ = false;
};

}  // namespace

void ShowTableSizePopup(wxWindow* owner, wxPoint screen, const ::ui::ThemePalette& palette,
                        std::function<void(int rows, int columns)> onChosen) {
  // The window frees itself after dismissal, so the raw pointer is not kept here.
  auto* popup = new CTableSizePopupWnd(owner, palette, std::move(onChosen));
  const int display = wxDisplay::GetFromPoint(screen);
  // A point outside all displays falls back to the first one. The client area leaves out space
  // reserved for taskbars and the like.
  const wxRect work = wxDisplay(display == wxNOT_FOUND ? 0 : static_cast<unsigned>(display)).GetClientArea();
  const ScreenRect placed = PlaceTableGrid(popup->Metrics(), screen.x, screen.y,
                                           {work.x, work.y, work.width, work.height});
  // The zero size makes wxWidgets place the popup at the point itself rather than beside a
  // control.
  popup->Position(wxPoint(placed.left, placed.top), wxSize(0, 0));
  popup->Popup();
}

// Null when no popup is open, and already null while a dismissed one awaits destruction.
wxWindow* OpenTableSizePopup() { return openPopup; }

}  // namespace assistant::ui
