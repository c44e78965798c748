// The agent status line: painting, the link and its cursor.
#include "assistant/ui/AgentStatusLine.h"

#include <cmath>

#include "ui/DpiScale.h"
#include "ui/Drawing.h"
#include "ui/TextPainter.h"

namespace assistant::ui {
namespace {

// Paints a strip with a dot, a status text that ends in an ellipsis when it is too long, and a
// link at the right edge; a mouse release over the link calls onOpen. The setters store the theme
// or text and request a repaint, which Draw then serves from the stored state. LinkRect is worked
// out afresh from the client size on each call, so painting, cursor and click agree on where the
// link is.
constexpr std::u16string_view kLink = u"Open Agent";
constexpr ::ui::ColorRef kBusyDot = ::ui::MakeColor(232, 160, 64);

int S(int value) { return ::ui::ScaleForDpi(value); }

}  // namespace

CAgentStatusLine::CAgentStatusLine(wxWindow* parent, wxWindowID id, const ::ui::TextMeasurer& measurer)
    : CairoWindow(parent, id), measurer_(measurer) {
  SetName("AgentStatusLine");
  Hide();
  Bind(wxEVT_MOTION, &CAgentStatusLine::OnMotion, this);
  Bind(wxEVT_LEFT_UP, &CAgentStatusLine::OnUp, this);
}

::ui::FontSpec CAgentStatusLine::Font() const {
  // Converts 9.5 points to pixels, with S(96) as the pixels per inch: 96 gives 12.67, rounded to
  // 13, and 144 gives 19.
  return {"Segoe UI", static_cast<int>(std::lround(9.5 * S(96) / 72.0)), 400};
}

void CAgentStatusLine::SetTheme(::ui::ThemeIndex theme, const ::ui::ThemePalette& palette) {
  theme_ = theme;
  palette_ = palette;
  Refresh();
}

void CAgentStatusLine::SetStatusText(const std::u16string& text) {
  if (text == text_) return;
  text_ = text;
  Refresh();
}

::ui::Rect CAgentStatusLine::LinkRect() const {
  const wxSize size = GetClientSize();
  const int width = measurer_.TextWidth(Font(), kLink);
  // Spans the full height, so a release above or below the letters still counts as on the link.
  return {size.x - S(14) - width, 0, size.x - S(14), size.y};
}

void CAgentStatusLine::Draw(cairo_t* cr, int width, int height) {
  ::ui::FillRect(cr, {0, 0, width, height}, palette_.StripBack);
  ::ui::FillRect(cr, {0, 0, width, 1}, palette_.ToolbarLine);
  const int dot = S(7);
  const double cx = S(14) + dot / 2.0, cy = height / 2.0;
  cairo_arc(cr, cx, cy, dot / 2.0, 0, 2 * M_PI);
  ::ui::SetSourceColor(cr, kBusyDot);
  // cairo_fill also clears the path, so the arc does not carry over into later drawing.
  cairo_fill(cr);
  const ::ui::FontSpec font = Font();
  const ::ui::Rect link = LinkRect();
  ::ui::DrawTextInRect(cr, font, text_, {S(14) + dot + S(8), 0, link.left - S(12), height}, palette_.ControlText,
                       ::ui::kTextVCenter | ::ui::kTextEndEllipsis);
  ::ui::DrawTextInRect(cr, font, kLink, link, palette_.Accent, ::ui::kTextVCenter);
  // The link's underline, one pixel under its baseline.
  const int baseline = (height - measurer_.TextHeight(font)) / 2 + measurer_.TextAscent(font) + 1;
  ::ui::FillRect(cr, {link.left, baseline, link.right, baseline + 1}, palette_.Accent);
}

void CAgentStatusLine::OnMotion(wxMouseEvent& event) {
  const bool overLink = LinkRect().Contains({event.GetX(), event.GetY()});
  // wxNullCursor brings back the default cursor once the pointer is off the link.
  SetCursor(overLink ? wxCursor(wxCURSOR_HAND) : wxNullCursor);
  event.Skip();
}

void CAgentStatusLine::OnUp(wxMouseEvent& event) {
  if (LinkRect().Contains({event.GetX(), event.GetY()}) && onOpen) onOpen();
  event.Skip();
}

}  // namespace assistant::ui
