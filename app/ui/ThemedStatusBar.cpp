// Painting of the main frame's status bar.
#include "app/ui/ThemedStatusBar.h"

#include <wx/settings.h>

#include "ui/DpiScale.h"
#include "ui/Drawing.h"
#include "ui/TextPainter.h"
#include "ui/WxBridge.h"

namespace appui {

CThemedStatusBar::CThemedStatusBar(wxWindow* parent, wxWindowID id)
    : CairoWindow(parent, id, wxDefaultPosition, wxSize(0, 0), wxCLIP_SIBLINGS) {
  SetLabel("StatusBar");
}

int CThemedStatusBar::BarHeight() { return ::ui::ScaleForDpi(24); }

// Any pane but 0 means the word count. Equal text returns early, with no repaint and no onMessage
// call.
void CThemedStatusBar::SetPaneText(int pane, std::u16string value) {
  std::u16string& slot = panes_[pane == 0 ? 0 : 1];
  if (slot == value) return;
  slot = std::move(value);
  Refresh(false);
  // Passes slot, since value has been moved from.
  if (pane == 0 && onMessage) onMessage(slot);
}

void CThemedStatusBar::Draw(cairo_t* cr, int width, int height) {
  using ::ui::Rect;
  ::ui::FillRect(cr, Rect{0, 0, width, height}, background);
  ::ui::FillRect(cr, Rect{0, 0, width, 1}, topLine);
  const ::ui::FontSpec font = ::ui::FontSpecFromWx(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
  // The word count pane is as wide as "000,000,000 words"; the message pane takes the rest.
  const int countWidth = ::ui::DefaultTextMeasurer().TextWidth(font, u"000,000,000 words") + 16;
  // With a width of 800 and countWidth 140 the message runs from 8 to 652 and the count from 668
  // to 792. The count keeps its full 124 of text width, and 16 separates the panes.
  const Rect message{8, 1, width - countWidth - 8, height};
  const Rect count{width - countWidth + 8, 1, width - 8, height};
  ::ui::DrawTextInRect(cr, font, panes_[0], message, text, ::ui::kTextVCenter | ::ui::kTextEndEllipsis);
  ::ui::DrawTextInRect(cr, font, panes_[1], count, text,
                       ::ui::kTextVCenter | ::ui::kTextEndEllipsis | ::ui::kTextRight);
  // The callback is moved out and the member cleared before the call, so a repaint started by the
  // callback cannot run it twice.
  if (onFirstPaint) {
    auto once = std::move(onFirstPaint);
    onFirstPaint = nullptr;
    once();
  }
}

}  // namespace appui
