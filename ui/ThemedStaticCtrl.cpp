// Painting of the themed static text.
#include "ui/ThemedStaticCtrl.h"

#include "platform/ui/WxText.h"
#include "ui/Drawing.h"
#include "ui/TextPainter.h"
#include "ui/WxBridge.h"

namespace ui {

// Paints a label from the window's own text, font and alignment style together with the public
// colour fields. SetLabel asks for a repaint, but assigning a colour field does not, so an owner
// that changes one must refresh.
CThemedStaticCtrl::CThemedStaticCtrl(wxWindow* parent, wxWindowID id, const wxString& label, const wxPoint& pos,
                                     const wxSize& size, long style)
    : CairoWindow(parent, id, pos, size, style) {
  CThemedStaticCtrl::SetLabel(label);
}

void CThemedStaticCtrl::SetLabel(const wxString& label) {
  CairoWindow::SetLabel(label);
  Refresh(false);
}

void CThemedStaticCtrl::Draw(cairo_t* cr, int width, int height) {
  const Rect rect{0, 0, width, height};
  FillRect(cr, rect, backColor);
  const long style = GetWindowStyle();
  unsigned flags = kTextWrap;
  // Horizontal centring wins when the style holds both flags.
  if (style & wxALIGN_CENTRE_HORIZONTAL) flags |= kTextCenter;
  else if (style & wxALIGN_RIGHT) flags |= kTextRight;
  if (style & wxALIGN_CENTRE_VERTICAL) flags |= kTextVCenter;
  DrawTextInRect(cr, FontSpecFromWx(GetFont()), platform::ui::FromWx(GetLabel()), rect, textColor, flags);
  if (drawBorder && borderColor != kNoBorder) FrameRect(cr, rect, borderColor);
}

wxSize CThemedStaticCtrl::DoGetBestSize() const {
  const FontSpec font = FontSpecFromWx(GetFont());
  const auto& measurer = DefaultTextMeasurer();
  // The label is measured as one unwrapped line; the 2 extra pixels match a one-pixel frame on
  // both sides.
  return wxSize(measurer.TextWidth(font, platform::ui::FromWx(GetLabel())) + 2, measurer.TextHeight(font) + 2);
}

}  // namespace ui
