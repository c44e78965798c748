// Painting of the themed drop-down list.
#include "ui/ThemeComboBox.h"

#include <wx/dcclient.h>
#include <wx/settings.h>

#include <algorithm>

#include "platform/ui/WxText.h"
#include "ui/ControlLooks.h"
#include "ui/DpiScale.h"
#include "ui/Drawing.h"
#include "ui/TextPainter.h"
#include "ui/WxBridge.h"

namespace ui {

CThemeComboBox::CThemeComboBox(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                               const wxArrayString& choices)
    : wxOwnerDrawnComboBox(parent, id, wxString(), pos, size, choices, wxCB_READONLY) {
  // Handlers bound here run before the base class's own painting.
  Bind(wxEVT_PAINT, &CThemeComboBox::OnPaintFace, this);
  // The face colours depend on whether the list is open, so opening and closing both need a
  // repaint. Skip leaves the event to other handlers.
  auto repaint = [this](wxCommandEvent& event) {
    Refresh(false);
    event.Skip();
  };
  Bind(wxEVT_COMBOBOX_DROPDOWN, repaint);
  Bind(wxEVT_COMBOBOX_CLOSEUP, repaint);
}

void CThemeComboBox::SetTheme(ThemeIndex newTheme) {
  theme = newTheme;
  // Replaces the whole palette, including any role changed by hand since the last call.
  palette = GetThemePalette(newTheme);
  Refresh(false);
}

void CThemeComboBox::OnPaintFace(wxPaintEvent&) {
  // Created before the early return below, because a paint handler has to construct a paint DC
  // even when it draws nothing. The event is not skipped, so the base class does not paint over
  // this face.
  wxPaintDC dc(this);
  cairo_t* cr = CairoOf(dc);
  if (!cr) return;
  const wxSize size = GetClientSize();
  PaintFace(cr, {0, 0, size.x, size.y});
}

void CThemeComboBox::PaintFace(cairo_t* cr, const Rect& client) {
  const FaceColors face = ComboFaceColors(palette, IsEnabled(), IsPopupShown());
  // Paired with the restore at the end, so the line width and dash pattern set for the focus frame
  // do not leak to the caller's context.
  cairo_save(cr);
  FillRect(cr, client, palette.InputBack);
  const int buttonWidth = std::max(18, wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, this));
  // The left edge is held at the client's own left, so a control narrower than the button gets a
  // narrower button instead of one that sticks out.
  const Rect button{std::max(client.right - buttonWidth, client.left), client.top, client.right, client.bottom};
  FillRect(cr, button, palette.PopupBack);
  Rect text = {client.left + ScaleForDpi(8), client.top, client.right - ScaleForDpi(8), client.bottom};
  // Replaces the right edge set above with one that ends 6 pixels before the button. With the
  // client 200 wide and a button of 18, the button starts at 182 and the text ends at 176; in a
  // very narrow control the text area becomes empty, not inverted.
  text.right = std::max(button.left - 6, text.left);
  const int selection = GetSelection();
  if (selection != wxNOT_FOUND) {
    DrawTextInRect(cr, FontSpecFromWx(GetFont()), platform::ui::FromWx(GetString(selection)), text, face.text,
                   kTextVCenter | kTextEndEllipsis);
  }
  DrawLine(cr, button.left, client.top + 1, button.left, client.top + 1 + std::max(0, client.Height() - 2),
           palette.InputBorder);
  const int cx = button.left + button.Width() / 2;
  const int cy = button.top + button.Height() / 2;
  FillPolygon(cr, {{cx - 4, cy - 2}, {cx + 4, cy - 2}, {cx, cy + 3}}, face.text);
  FrameRect(cr, client, face.border);
  if (HasFocus()) {
    const Rect focus = client.Inset(ScaleForDpi(2), ScaleForDpi(2));
    SetSourceColor(cr, face.text);
    cairo_set_line_width(cr, 1.0);
    const double dots[] = {1.0, 1.0};
    cairo_set_dash(cr, dots, 2, 0);
    // The half-pixel offset centres the one-pixel line on whole pixels, which keeps the dots
    // crisp.
    cairo_rectangle(cr, focus.left + 0.5, focus.top + 0.5, focus.Width() - 1, focus.Height() - 1);
    cairo_stroke(cr);
  }
  cairo_restore(cr);
}

void CThemeComboBox::OnDrawBackground(wxDC& dc, const wxRect& rect, int, int flags) const {
  const bool selected = flags & wxODCB_PAINTING_SELECTED;
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.SetBrush(wxBrush(ToWxColour(selected ? palette.SelectionBack : palette.InputBack)));
  dc.DrawRectangle(rect);
}

void CThemeComboBox::OnDrawItem(wxDC& dc, const wxRect& rect, int item, int flags) const {
  if (flags & wxODCB_PAINTING_CONTROL) return;  // the face is painted by OnPaintFace
  const bool selected = flags & wxODCB_PAINTING_SELECTED;
  ColorRef text = selected ? palette.Text : palette.ControlText;
  if (!selected && !IsEnabled()) text = palette.SecondaryText;
  // An index outside the list gives an empty label, so GetString is not called with it. The sign
  // is tested first because the cast would turn -1 into a huge number.
  const wxString label = item >= 0 && static_cast<unsigned>(item) < GetCount() ? GetString(item) : wxString();
  const int pad = ScaleForDpi(8);
  const wxRect area(rect.x + pad, rect.y, rect.width - 2 * pad, rect.height);
  // The padding on both sides can use up a narrow row, leaving no width to shorten the label to.
  if (area.width <= 0) return;
  dc.SetTextForeground(ToWxColour(text));
  dc.SetFont(GetFont());
  dc.DrawLabel(wxControl::Ellipsize(label, dc, wxELLIPSIZE_END, area.width), area, wxALIGN_CENTER_VERTICAL);
}

wxCoord CThemeComboBox::OnMeasureItem(size_t) const { return 24; }

}  // namespace ui
