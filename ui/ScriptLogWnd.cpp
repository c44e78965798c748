/*
 * Shows the log model in a window with its own slim scroll bar. Size and font changes pass through
 * Relayout, which gives the model a new width, visible count and measuring function. Mouse
 * handlers change the model's top line or highlighted line and ask for a repaint, and Draw reads
 * both back. Painting, hit testing and dragging share the same rectangle functions, so what is
 * drawn and what reacts to the mouse agree.
 */
#include "ui/ScriptLogWnd.h"

#include <wx/clipbrd.h>

#include <algorithm>

#include "platform/ui/MouseCapture.h"
#include "platform/ui/WxText.h"
#include "ui/DpiScale.h"
#include "ui/Drawing.h"
#include "ui/TextPainter.h"
#include "ui/WxBridge.h"

namespace ui {

CScriptLogWnd::CScriptLogWnd(wxWindow* parent, wxWindowID id, const TextMeasurer& measurer)
    : CairoWindow(parent, id, wxDefaultPosition, wxSize(0, 0), wxCLIP_CHILDREN | wxTAB_TRAVERSAL),
      measurer_(measurer) {
  font_ = {"Segoe UI", ScaleForDpi(12), 400};
  Bind(wxEVT_LEFT_DOWN, &CScriptLogWnd::OnDown, this);
  Bind(wxEVT_LEFT_UP, &CScriptLogWnd::OnUp, this);
  Bind(wxEVT_MOTION, &CScriptLogWnd::OnMotion, this);
  Bind(wxEVT_MOUSEWHEEL, &CScriptLogWnd::OnWheel, this);
  Bind(wxEVT_LEFT_DCLICK, &CScriptLogWnd::OnDouble, this);
  // Without the capture the release may go elsewhere, so the drag ends here and the view stays
  // where it was.
  Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) { dragging_ = false; });
  Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
    Relayout(false);
    Refresh(false);
    e.Skip();
  });
  Relayout(true);
}

bool CScriptLogWnd::SetFont(const wxFont& font) {
  const bool changed = CairoWindow::SetFont(font);
  SetLogFont(FontSpecFromWx(font));
  return changed;
}

void CScriptLogWnd::SetLogFont(const FontSpec& font) {
  font_ = font;
  // Must be set before Relayout, which derives the number of visible lines from it.
  lineHeight = std::max(16, measurer_.TextHeight(font_) + 2);
  Relayout(true);
  Refresh(false);
}

Rect CScriptLogWnd::TextArea() const {
  const wxSize c = GetClientSize();
  Rect r{ScaleForDpi(8), ScaleForDpi(4), c.x - ScaleForDpi(8), c.y - ScaleForDpi(4)};
  // Room for the scroll bar is kept even while it is hidden. Otherwise showing it would narrow the
  // text and change the wrapping that decides whether it is shown. The text ends 6 pixels left of
  // the track.
  r.right = std::min(r.right, c.x - scrollBarWidth - 14);
  return r;
}

int CScriptLogWnd::VisibleLineCount() const {
  const int height = std::max(TextArea().Height(), 0);
  // Only whole lines count, but at least 1, so a very low window still has a line to scroll by.
  return std::max(1, height / (lineHeight < 2 ? 1 : lineHeight));
}

bool CScriptLogWnd::ScrollBarShown() const {
  return static_cast<int>(model.wrapped.size()) > VisibleLineCount();
}

// The 10 pixels above and below match the margins built into ComputeLogThumb and
// LogTopLineForThumb; change them together.
Rect CScriptLogWnd::Track() const {
  const wxSize c = GetClientSize();
  return {c.x - scrollBarWidth - 8, 10, c.x - 8, c.y - 10};
}

Rect CScriptLogWnd::ThumbRect() const {
  const Rect track = Track();
  const LogThumb t = ComputeLogThumb(GetClientSize().y, lineHeight, static_cast<int>(model.wrapped.size()), model.topLine);
  if (t.fillsTrack) return track;
  return {track.left, t.top, track.right, t.top + t.height};
}

void CScriptLogWnd::Relayout(bool fontChanged) {
  const wxSize c = GetClientSize();
  // A window without area passes width 0, for which the model keeps its lines but wraps none.
  const int width = c.x <= 0 || c.y <= 0 ? 0 : TextArea().Width();
  const FontSpec font = font_;
  const TextMeasurer& measurer = measurer_;
  // The model stores this function beyond the call. It therefore holds its own copy of the font,
  // but only a reference to the measurer, which must live as long as the model may measure.
  model.SetLayout([&measurer, font](std::u16string_view text) { return measurer.TextWidth(font, text); }, width,
                  VisibleLineCount(), fontChanged);
}

void CScriptLogWnd::AppendText(std::u16string_view text) {
  model.Append(text);
  Refresh(false);
}

void CScriptLogWnd::Clear() {
  model.Clear();
  thumbHovered_ = dragging_ = false;
  dragOffset_ = 0;
  Refresh(false);
}

int CScriptLogWnd::HitTest(int x, int y) const {
  const wxPoint point(x, y);
  if (ScrollBarShown() && ToWxRect(Track()).Contains(point)) return -1;
  const Rect area = TextArea();
  if (x < area.left || x >= area.right || y < area.top || y >= area.bottom) return -1;
  return model.LogicalLineOf(model.topLine + (y - area.top) / std::max(1, lineHeight));
}

void CScriptLogWnd::Draw(cairo_t* cr, int width, int height) {
  FillRect(cr, {0, 0, width, height}, palette.InputBack);
  const Rect area = TextArea();
  const int visible = VisibleLineCount();
  // One line more than fits completely, so a partly visible line at the bottom is drawn too.
  const int last = std::min(static_cast<int>(model.wrapped.size()), model.topLine + visible + 1);
  int y = area.top;
  for (int i = model.topLine; i < last; ++i, y += lineHeight) {
    const WrappedLogLine& w = model.wrapped[i];
    const Rect rect{area.left, y, area.right, y + lineHeight};
    // Compares logical lines, so all pieces of a wrapped line are highlighted together.
    if (w.line == model.highlightedLine) {
      FillRect(cr, rect.Inset(-ScaleForDpi(4), 0), MixWeighted(palette.SelectionBack, 6, palette.InputBack, 11));
    }
    const LogLine& line = model.lines[w.line];
    DrawTextInRect(cr, font_, std::u16string_view(line.text).substr(w.start, w.count), rect,
                   LogLevelColor(line.level, palette, theme), kTextVCenter);
  }
  if (ScrollBarShown()) {
    FillRect(cr, Track(), palette.ScrollTrack);
    FillRect(cr, ThumbRect(), thumbHovered_ || dragging_ ? palette.ScrollThumbPressed : palette.ScrollThumb);
  }
}

// Moves only the top line; callers repaint.
void CScriptLogWnd::DragTo(int y) {
  model.topLine = LogTopLineForThumb(y, GetClientSize().y, lineHeight, static_cast<int>(model.wrapped.size()),
                                     VisibleLineCount());
}

void CScriptLogWnd::OnDown(wxMouseEvent& event) {
  const wxPoint p = event.GetPosition();
  // The thumb is tested before the track, since it lies inside it.
  if (ScrollBarShown() && ToWxRect(ThumbRect()).Contains(p)) {
    // Remembers where the thumb was gripped, so it does not jump: with its top at 85 and a press
    // at 95 the offset is 10, and moving to 105 asks for a top of 95.
    dragOffset_ = p.y - ThumbRect().top;
    thumbHovered_ = dragging_ = true;
    platform::ui::CaptureMouseIfShown(*this);
    Refresh(false);
    return;
  }
  if (ScrollBarShown() && ToWxRect(Track()).Contains(p)) {
    // A press beside the thumb centres it on the pointer but starts no drag.
    DragTo(p.y - ThumbRect().Height() / 2);
    Refresh(false);
    return;
  }
  // A press on empty space yields -1 and so clears the highlight.
  const int line = HitTest(p.x, p.y);
  if (line != model.highlightedLine) {
    model.highlightedLine = line;
    Refresh(false);
  }
  event.Skip();
}

void CScriptLogWnd::OnUp(wxMouseEvent& event) {
  if (!dragging_) {
    event.Skip();
    return;
  }
  dragging_ = false;
  if (HasCapture()) ReleaseMouse();
  // The captured pointer may be anywhere at release, so the hover state is worked out afresh.
  thumbHovered_ = ScrollBarShown() && ToWxRect(ThumbRect()).Contains(event.GetPosition());
  Refresh(false);
}

void CScriptLogWnd::OnMotion(wxMouseEvent& event) {
  const wxPoint p = event.GetPosition();
  bool repaint = false;
  if (dragging_) {
    const int before = model.topLine;
    DragTo(p.y - dragOffset_);
    repaint = before != model.topLine;
  }
  // Tested after the drag step, so it sees the thumb at its new place.
  const bool hovered = ScrollBarShown() && ToWxRect(ThumbRect()).Contains(p);
  if (hovered != thumbHovered_) {
    thumbHovered_ = hovered;
    repaint = true;
  }
  SetCursor(ScrollBarShown() && ToWxRect(Track()).Contains(p) ? wxCursor(wxCURSOR_HAND) : wxNullCursor);
  if (repaint) Refresh(false);
  event.Skip();
}

void CScriptLogWnd::OnWheel(wxMouseEvent& event) {
  // Only the sign of the rotation counts: each event moves 3 wrapped lines, up for a positive
  // value, and the clamp stops at both ends.
  model.topLine = std::clamp(model.topLine + (event.GetWheelRotation() <= 0 ? 3 : -3), 0, model.MaxTop());
  Refresh(false);
}

void CScriptLogWnd::OnDouble(wxMouseEvent& event) {
  const int line = HitTest(event.GetX(), event.GetY());
  if (line >= 0 && wxTheClipboard->Open()) {
    // Copies the whole logical line, not just the piece under the pointer. The clipboard takes
    // ownership of the data object, so it must not be deleted here.
    wxTheClipboard->SetData(new wxTextDataObject(platform::ui::ToWx(model.lines[line].text)));
    wxTheClipboard->Close();
  }
  event.Skip();
}

}  // namespace ui
