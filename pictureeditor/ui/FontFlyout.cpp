// The font picker's window, its process-wide font list, recent fonts and
// preview-font cache.
#include "pictureeditor/ui/FontFlyout.h"
#include "pictureeditor/ui/PickerPopup.h"

#include <fontconfig/fontconfig.h>
#include <wx/control.h>
#include <wx/dcbuffer.h>
#include <wx/fontenum.h>

#include <algorithm>
#include <chrono>
#include <list>
#include <map>
#include <memory>
#include <set>

#include "platform/TextConvert.h"
#include "platform/Unicode.h"
#include "platform/ui/MouseCapture.h"
#include "platform/ui/WxText.h"
#include "ui/DpiScale.h"
#include "ui/WxBridge.h"

namespace pictureeditor::ui {

namespace {

// The window grows with its rows up to this many; a longer list keeps this height and scrolls.
constexpr int kVisibleRows = 22;

int Px(int v) { return ::ui::ScaleForDpi(v); }

// Returned by reference so that Show, Close and the destructor can set it. It is null whenever no
// picker is open.
CFontFlyout*& OpenFlyout() {
  static CFontFlyout* open = nullptr;
  return open;
}

// `previews` owns the fonts and `previewIndex` holds iterators into it, so the two must change
// together. A list is needed here because its iterators stay valid while other entries are moved,
// added or removed.
struct FontCaches {
  // Null means not yet built. A list that was built but came out empty is kept and not enumerated
  // again.
  std::unique_ptr<std::vector<FontListEntry>> fonts;
  std::vector<std::u16string> recent;
  // Most recently used first; the map finds an entry's place in the list.
  std::list<std::pair<std::u16string, wxFont>> previews;
  std::map<std::u16string, std::list<std::pair<std::u16string, wxFont>>::iterator> previewIndex;
};

FontCaches& Caches() {
  static FontCaches caches;
  return caches;
}

// Families (lower case) with a face that lacks the letters "A" and "a":
// fonts of symbols, whose names would not show in their own glyphs (some
// also come in a second file that maps the letters to symbols).
std::set<std::u16string> SymbolFamilies() {
  // An empty pattern matches every font, and the object set limits what is fetched to the family
  // name and the character set. If fontconfig gives no set, the loop is skipped and no family
  // counts as a symbol font.
  std::set<std::u16string> symbols;
  FcPattern* pattern = FcPatternCreate();
  FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_CHARSET, nullptr);
  FcFontSet* set = pattern && objects ? FcFontList(nullptr, pattern, objects) : nullptr;
  for (int i = 0; set && i < set->nfont; ++i) {
    FcChar8* family = nullptr;
    // The name and the character set still belong to the pattern, so they are not freed here and
    // must not be used once the set is destroyed. Only the first family name of a font is read.
    if (FcPatternGetString(set->fonts[i], FC_FAMILY, 0, &family) != FcResultMatch || !family) continue;
    FcCharSet* chars = nullptr;
    // A font that reports no character set also counts as lacking the letters. One such face is
    // enough to put its whole family in the result.
    const bool letters = FcPatternGetCharSet(set->fonts[i], FC_CHARSET, 0, &chars) == FcResultMatch && chars &&
                         FcCharSetHasChar(chars, 'A') && FcCharSetHasChar(chars, 'a');
    if (!letters) {
      symbols.insert(platform::unicode::ToLower(platform::Utf8ToUtf16(reinterpret_cast<const char*>(family))));
    }
  }
  if (set) FcFontSetDestroy(set);
  if (objects) FcObjectSetDestroy(objects);
  if (pattern) FcPatternDestroy(pattern);
  return symbols;
}

// A steady clock does not jump when the system time is changed. Its values only mean something as
// differences between two calls.
int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

// The returned reference stays good until FreeFontFlyoutCaches, which destroys the list behind it.
const std::vector<FontListEntry>& GetFontList() {
  FontCaches& c = Caches();
  if (!c.fonts) {
    const std::set<std::u16string> symbols = SymbolFamilies();
    std::vector<FontListEntry> fonts;
    for (const wxString& face : wxFontEnumerator::GetFacenames()) {
      const std::u16string name = platform::Utf8ToUtf16(face.utf8_string());
      // SymbolFamilies stores its names in lower case, so the lookup must lower the name too; the
      // entry itself keeps the original spelling.
      fonts.push_back({name, symbols.contains(platform::unicode::ToLower(name))});
    }
    c.fonts = std::make_unique<std::vector<FontListEntry>>(SortFontList(std::move(fonts)));
  }
  return *c.fonts;
}

wxFont GetPreviewFont(const std::u16string& face, int pixelHeight) {
  if (face.empty() || pixelHeight < 1) return {};
  FontCaches& c = Caches();
  // The same face at two heights makes two entries: "Arial" at 15 pixels has the key "Arial", a
  // newline, "15".
  const std::u16string key = face + u"\n" + platform::Utf8ToUtf16(std::to_string(pixelHeight));
  if (auto hit = c.previewIndex.find(key); hit != c.previewIndex.end()) {
    // Splicing moves the entry to the front without copying it, and its iterator stays valid, so
    // the index needs no update.
    c.previews.splice(c.previews.begin(), c.previews, hit->second);
    return hit->second->second;
  }
  // The font is asked for with at most 31 UTF-16 units of the name, while the cache key keeps the
  // full name.
  wxFont font(wxFontInfo(wxSize(0, pixelHeight)).FaceName(platform::ui::ToWx(face.substr(0, 31))));
  // A failure is not cached, so the next call for this face tries again.
  if (!font.IsOk()) return {};
  // Room is made before the new entry goes in: with 192 entries one is dropped, and the insertion
  // brings the count back to 192. The index entry goes first because its key is read from the list
  // node about to be removed.
  while (c.previews.size() >= kMaxPreviewFonts) {
    c.previewIndex.erase(c.previews.back().first);
    c.previews.pop_back();
  }
  c.previews.emplace_front(key, font);
  c.previewIndex[key] = c.previews.begin();
  return font;
}

size_t PreviewFontCount() { return Caches().previews.size(); }

const std::vector<std::u16string>& RecentFonts() { return Caches().recent; }

void AddRecentFont(const std::u16string& face) { AddRecentFontTo(Caches().recent, face); }

void FreeFontFlyoutCaches() {
  FontCaches& c = Caches();
  c.fonts.reset();
  // The index is emptied before the list its iterators point into.
  c.previewIndex.clear();
  c.previews.clear();
  c.recent.clear();
}

// ---- the window ----

class CFontFlyout::KeyFilter : public wxEventFilter {
 public:
  explicit KeyFilter(CFontFlyout* flyout) : flyout_(flyout) {}
  // Sees key events before their normal handlers do, including those sent to the picker itself.
  int FilterEvent(wxEvent& event) override {
    const wxEventType type = event.GetEventType();
    if (type == wxEVT_CHAR_HOOK || type == wxEVT_KEY_DOWN) {
      // This call can close the picker, which deletes this filter while it is still running.
      // Nothing of the filter or the flyout may be touched afterwards, and the result must stay
      // Event_Processed.
      flyout_->OnOwnerKey(static_cast<wxKeyEvent&>(event));
      return Event_Processed;
    }
    return type == wxEVT_CHAR || type == wxEVT_KEY_UP ? Event_Processed : Event_Skip;
  }

 private:
  CFontFlyout* flyout_;
};

// GetBottom and GetRight give the last pixel inside a rectangle, hence the + 1 to reach its edge;
// a further pixel is left as a gap. For a button at y 700, 20 high, a picker 300 high and a work
// area from 0 to 1000: below would be 721 to 1021, which is too low, so the top becomes 700 - 1 -
// 300 = 399.
wxPoint PlaceFontFlyout(const wxRect& anchor, wxSize size, const wxRect& area) {
  int left = anchor.GetLeft(), top = anchor.GetBottom() + 1 + 1;
  if (top + size.y > area.GetBottom() + 1) {
    // Above the button, or against the bottom of the work area.
    top = anchor.GetTop() - 1 - size.y;
    if (top < area.GetTop()) top = area.GetBottom() + 1 - size.y;
  }
  if (left + size.x > area.GetRight() + 1) left = area.GetRight() + 1 - size.x;
  // The left and top limits are applied last, so a picker larger than the work area keeps its top
  // left corner on screen.
  if (left < area.GetLeft()) left = area.GetLeft();
  if (top < area.GetTop()) top = area.GetTop();
  return {left, top};
}

CFontFlyout* CFontFlyout::Open() { return OpenFlyout(); }

CFontFlyout* CFontFlyout::Show(wxWindow* owner, const wxRect& anchor, const std::u16string& currentFace,
                               ::ui::ThemeIndex theme, Callback onChoice) {
  // Tested before the open picker is closed, so without fonts nothing changes.
  if (GetFontList().empty()) return nullptr;
  if (OpenFlyout()) OpenFlyout()->Close();
  auto* flyout = new CFontFlyout(owner, currentFace, theme, std::move(onChoice));
  const wxSize size = flyout->GetSize();
  const wxRect area = WorkAreaAt(anchor.GetTopLeft());
  flyout->Move(PlaceFontFlyout(anchor, size, area));
  // The static Show of this class hides the inherited one, so the base must be named.
  flyout->wxPopupWindow::Show(true);
  flyout->Select(FindFontRow(flyout->rows_, currentFace), true);
  flyout->SetFocus();
  // A pop-up may not get the keyboard on every desktop: while it is open,
  // every key typed comes here and goes no further.
  flyout->keyFilter_ = std::make_unique<KeyFilter>(flyout);
  // The filter list keeps a bare pointer, so the filter has to be removed before it is destroyed;
  // Close and the destructor both do that.
  wxEvtHandler::AddFilter(flyout->keyFilter_.get());
  // With the mouse captured, presses outside the window arrive at OnDown too, which closes the
  // picker on them.
  platform::ui::CaptureMouseIfShown(*flyout);
  OpenFlyout() = flyout;
  return flyout;
}

CFontFlyout::CFontFlyout(wxWindow* owner, const std::u16string& currentFace, ::ui::ThemeIndex theme,
                         Callback onChoice)
    : wxPopupWindow(owner, wxBORDER_NONE),
      rows_(BuildFontFlyoutRows(GetFontList(), RecentFonts())),
      current_(currentFace),
      theme_(theme),
      palette_(::ui::GetThemePalette(theme)),
      onChoice_(std::move(onChoice)) {
  SetName("FontFlyout");
  // wxAutoBufferedPaintDC in OnPaint requires this background style.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  font_ = wxFont(wxFontInfo(9.5).FaceName("Segoe UI"));
  rowHeight_ = Px(24);
  previewHeight_ = Px(15);
  int widest = 0;
  {
    // All names are measured in the interface font, not in their own typefaces, so opening the
    // picker does not create a preview font for every family.
    wxClientDC dc(this);
    dc.SetFont(font_);
    for (const FontFlyoutRow& row : rows_) widest = std::max(widest, dc.GetTextExtent(platform::ui::ToWx(row.name)).x);
  }
  contentHeight_ = int(rows_.size()) * rowHeight_;
  // With unscaled pixels, 30 rows and a widest name of 200, the window is 252 wide and 2 + 22 * 24
  // = 530 high. The content is 30 * 24 = 720 high, so the scroll bar shows.
  SetSize(std::max(widest, Px(160)) + Px(52), Px(2) + int(std::min<size_t>(rows_.size(), kVisibleRows)) * rowHeight_);
  Bind(wxEVT_PAINT, &CFontFlyout::OnPaint, this);
  Bind(wxEVT_MOTION, &CFontFlyout::OnMotion, this);
  Bind(wxEVT_LEFT_DOWN, &CFontFlyout::OnDown, this);
  Bind(wxEVT_LEFT_UP, &CFontFlyout::OnUp, this);
  Bind(wxEVT_MOUSEWHEEL, &CFontFlyout::OnWheel, this);
  Bind(wxEVT_KEY_DOWN, &CFontFlyout::OnKey, this);
  Bind(wxEVT_CHAR_HOOK, &CFontFlyout::OnKey, this);
  Bind(wxEVT_CHAR, &CFontFlyout::OnChar, this);
  BindPickerDismissal(this, [this] { Close(); });
}

// Covers a picker destroyed without Close, for instance together with its owner. After Close both
// steps find nothing left to do.
CFontFlyout::~CFontFlyout() {
  if (OpenFlyout() == this) OpenFlyout() = nullptr;
  if (keyFilter_) wxEvtHandler::RemoveFilter(keyFilter_.get());
}

bool CFontFlyout::ScrollBarShown() const { return contentHeight_ > GetClientSize().y; }

wxRect CFontFlyout::ThumbRect() const {
  if (!ScrollBarShown()) return {};
  const wxSize size = GetClientSize();
  const FontFlyoutThumb t = FontScrollThumb(scroll_, contentHeight_, size.y, Px(24));
  return {size.x - Px(10), t.top, Px(10), t.height};
}

// At least 1, so that paging still moves in a very low window.
int CFontFlyout::WholeRowsInView() const { return std::max(1, GetClientSize().y / std::max(1, rowHeight_)); }

// Gives -1 outside the window, over the scroll bar, below the last row and on a header. With rows
// of 24 and a scroll of 36, y 20 is row (20 + 36) / 24 = 2.
int CFontFlyout::RowAt(wxPoint p) const {
  const wxSize size = GetClientSize();
  if (p.x < 0 || p.y < 0 || p.x >= size.x || p.y >= size.y) return -1;
  if (ScrollBarShown() && p.x >= size.x - Px(10)) return -1;
  const int row = (p.y + scroll_) / std::max(1, rowHeight_);
  if (row >= int(rows_.size()) || rows_[size_t(row)].header) return -1;
  return row;
}

// Every change of `scroll_` goes through here, so callers may pass positions beyond either end.
void CFontFlyout::SetScroll(int position) {
  const int clamped = ClampFontScroll(position, contentHeight_, GetClientSize().y);
  if (clamped == scroll_) return;
  scroll_ = clamped;
  Refresh(false);
}

// A row of -1 clears the selection. The mouse handlers pass false for `scrollIntoView`, so the
// list does not move under the pointer.
void CFontFlyout::Select(int row, bool scrollIntoView) {
  if (row != selected_) {
    selected_ = row;
    Refresh(false);
  }
  if (scrollIntoView && row >= 0) SetScroll(ScrollRowIntoView(scroll_, row, rowHeight_, GetClientSize().y));
}

void CFontFlyout::Close() {
  if (closing_) return;
  // Set before anything else, so that an event raised by the steps below and leading back here
  // returns at once.
  closing_ = true;
  if (OpenFlyout() == this) OpenFlyout() = nullptr;
  if (keyFilter_) {
    wxEvtHandler::RemoveFilter(keyFilter_.get());
    keyFilter_.reset();
  }
  if (HasCapture()) ReleaseMouse();
  Hide();
  // Callers must treat the picker as gone from here on.
  Destroy();
}

void CFontFlyout::Choose(int index) {
  if (closing_ || index < 0 || index >= int(rows_.size()) || rows_[size_t(index)].header) return;
  // The name and the callback are copied first because Close destroys the window that owns them.
  // The callback runs last, when the mouse and keyboard are free again and it may open another
  // picker.
  const std::u16string face = rows_[size_t(index)].name;
  Callback callback = onChoice_;
  Close();
  if (callback) callback(face);
}

void CFontFlyout::OnPaint(wxPaintEvent&) {
  wxAutoBufferedPaintDC dc(this);
  const wxSize size = GetClientSize();
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.SetBrush(wxBrush(::ui::ToWxColour(palette_.InputBack)));
  dc.DrawRectangle(0, 0, size.x, size.y);
  const bool bar = ScrollBarShown();
  const int right = size.x - (bar ? Px(10) : 0);
  const int first = scroll_ / std::max(1, rowHeight_);
  // One row more than fits whole, so rows cut at the top and bottom are both drawn. At height 530,
  // row height 24 and scroll 12, rows 0 to 23 are painted.
  const int last = std::min(int(rows_.size()) - 1, first + WholeRowsInView() + 1);
  for (int i = first; i <= last; ++i) {
    const FontFlyoutRow& row = rows_[size_t(i)];
    const wxRect r(0, i * rowHeight_ - scroll_, right, rowHeight_);
    const wxString name = platform::ui::ToWx(row.name);
    if (row.header) {
      dc.SetFont(font_);
      dc.SetTextForeground(::ui::ToWxColour(palette_.SecondaryText));
      const wxSize extent = dc.GetTextExtent(name);
      dc.DrawText(name, r.x + Px(8), r.y + (r.height - extent.y) / 2);
      const int ruleLeft = r.x + Px(8) + extent.x + Px(8), ruleRight = r.GetRight() + 1 - Px(8);
      if (ruleRight > ruleLeft) {
        dc.SetPen(wxPen(::ui::ToWxColour(palette_.InputBorder)));
        dc.DrawLine(ruleLeft, r.y + r.height / 2, ruleRight, r.y + r.height / 2);
      }
      continue;
    }
    if (i == selected_) {
      dc.SetPen(*wxTRANSPARENT_PEN);
      dc.SetBrush(wxBrush(::ui::ToWxColour(palette_.SelectionBack)));
      dc.DrawRectangle(r);
    }
    const int m = r.y + r.height / 2;
    // Searching a list of just this row gives 0 when it is the current font, so the tick follows
    // the same matching as the first selection in Show.
    if (FindFontRow({row}, current_) == 0) {
      const int c = r.x + Px(8);
      dc.SetPen(wxPen(::ui::ToWxColour(palette_.Text), std::max(1, Px(2))));
      const wxPoint check[] = {{c - Px(4), m}, {c - Px(1), m + Px(3)}, {c + Px(4), m - Px(4)}};
      dc.DrawLines(3, check);
    }
    const int nameLeft = r.x + Px(16) + Px(4), nameRight = r.GetRight() + 1 - Px(6);
    if (nameRight <= nameLeft) continue;
    dc.SetTextForeground(::ui::ToWxColour(palette_.Text));
    const wxFont preview = GetPreviewFont(row.name, previewHeight_);
    dc.SetFont(row.symbol || !preview.IsOk() ? font_ : preview);
    // Ellipsize measures with the font set in `dc`, so the font has to be chosen before this line.
    const wxString shown = wxControl::Ellipsize(name, dc, wxELLIPSIZE_END, nameRight - nameLeft);
    const wxSize extent = dc.GetTextExtent(shown);
    dc.DrawText(shown, nameLeft, m - extent.y / 2);
    if (row.symbol && preview.IsOk()) {
      // A symbol font's name in the interface font, then a sample in its
      // own glyphs where there is room.
      const int sampleLeft = nameLeft + extent.x + Px(10);
      if (sampleLeft < nameRight) {
        dc.SetFont(preview);
        dc.SetTextForeground(::ui::ToWxColour(palette_.SecondaryText));
        const wxString sample = wxControl::Ellipsize("ABCabc", dc, wxELLIPSIZE_END, nameRight - sampleLeft);
        dc.DrawText(sample, sampleLeft, m - dc.GetTextExtent(sample).y / 2);
      }
    }
  }
  if (bar) {
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(::ui::ToWxColour(palette_.ScrollTrack)));
    dc.DrawRectangle(size.x - Px(10), 0, Px(10), size.y);
    dc.SetBrush(wxBrush(::ui::ToWxColour(palette_.ScrollThumb)));
    dc.DrawRectangle(ThumbRect());
  }
  // The border is drawn last, so that neither the selection nor the scroll bar covers it.
  dc.SetPen(wxPen(::ui::ToWxColour(palette_.InputBorder)));
  dc.SetBrush(*wxTRANSPARENT_BRUSH);
  dc.DrawRectangle(0, 0, size.x, size.y);
}

void CFontFlyout::OnMotion(wxMouseEvent& e) {
  if (draggingThumb_) {
    const wxRect thumb = ThumbRect();
    // The grab offset keeps the grabbed point under the pointer: a thumb at 40 gripped at 50 has
    // offset 10, and moving to 90 asks for a thumb top of 80.
    SetScroll(FontScrollFromThumb(e.GetPosition().y - grabOffset_, contentHeight_, GetClientSize().y, thumb.height));
    return;
  }
  const int row = RowAt(e.GetPosition());
  // Over a header or outside the list the last selection stays, so the keys carry on from there.
  if (row >= 0) Select(row, false);
}

void CFontFlyout::OnDown(wxMouseEvent& e) {
  const wxPoint p = e.GetPosition();
  const wxSize size = GetClientSize();
  if (p.x < 0 || p.y < 0 || p.x >= size.x || p.y >= size.y) {
    Close();
    return;
  }
  if (ScrollBarShown() && p.x >= size.x - Px(10)) {
    const wxRect thumb = ThumbRect();
    if (p.y < thumb.y) {
      // A press on the track above or below the thumb moves by one window height.
      SetScroll(scroll_ - size.y);
    } else if (p.y >= thumb.y + thumb.height) {
      SetScroll(scroll_ + size.y);
    } else {
      draggingThumb_ = true;
      grabOffset_ = p.y - thumb.y;
    }
    return;
  }
  // A press only selects; the choice is made on release. Pressing a header clears the selection.
  Select(RowAt(p), false);
}

void CFontFlyout::OnUp(wxMouseEvent& e) {
  // The release that ends a thumb drag must not choose the row it happens to be over.
  if (draggingThumb_) {
    draggingThumb_ = false;
    return;
  }
  // The row under the release counts, not the one pressed, so the pointer can be dragged to
  // another row first.
  const int row = RowAt(e.GetPosition());
  if (row >= 0) Choose(row);
}

void CFontFlyout::OnWheel(wxMouseEvent& e) {
  // Turning the wheel up is positive and must lower the scroll position, hence the minus. A
  // rotation of 240 gives -2, which at 3 lines and rows of 24 moves by -144 pixels.
  const int notches = e.GetWheelRotation() / -120;
  if (notches == 0) return;
  int lines = e.GetLinesPerAction();
  if (lines < 1 || lines > 100) lines = 3;
  SetScroll(scroll_ + notches * rowHeight_ * lines);
}

void CFontFlyout::OnKey(wxKeyEvent& e) {
  switch (e.GetKeyCode()) {
    case WXK_ESCAPE: Close(); return;
    case WXK_RETURN:
    // With nothing selected the index is -1, which Choose ignores, so the picker stays open.
    case WXK_NUMPAD_ENTER: Choose(selected_); return;
    case WXK_UP: Select(NextFontRow(rows_, selected_, -1), true); return;
    case WXK_DOWN: Select(NextFontRow(rows_, selected_, +1), true); return;
    case WXK_PAGEUP: Select(PageFontRow(rows_, selected_, WholeRowsInView(), false), true); return;
    case WXK_PAGEDOWN: Select(PageFontRow(rows_, selected_, WholeRowsInView(), true), true); return;
    case WXK_HOME: Select(FirstFontRow(rows_), true); return;
    case WXK_END: Select(int(rows_.size()) - 1, true); return;
    default: break;
  }
  e.Skip();  // a character follows as a char event
}

// Receives the keys caught by KeyFilter, whichever window they were meant for. The navigation keys
// go to OnKey; Ctrl and Alt combinations are dropped.
void CFontFlyout::OnOwnerKey(wxKeyEvent& e) {
  if (closing_) {
    e.Skip();
    return;
  }
  switch (e.GetKeyCode()) {
    case WXK_ESCAPE: case WXK_RETURN: case WXK_NUMPAD_ENTER: case WXK_UP: case WXK_DOWN: case WXK_PAGEUP:
    case WXK_PAGEDOWN: case WXK_HOME: case WXK_END:
      OnKey(e);
      return;
    default: break;
  }
  // Everything else typed while the picker is open is type-ahead, and goes
  // no further.
  if (e.ControlDown() || e.AltDown()) return;
  // The event here is a key press rather than a char event, so letters arrive in upper case
  // whatever the Shift state.
  OnChar(e);
}

void CFontFlyout::OnChar(wxKeyEvent& e) {
  const wxChar c = e.GetUnicodeKey();
  // Keys without a character and control characters are dropped, as are characters beyond 0xFFFF,
  // which would not fit the single char16_t passed on.
  if (c == WXK_NONE || c < 32 || c > 0xFFFF) return;
  const int row = typeAhead_.Type(rows_, char16_t(c), NowMs());
  // Without a match the selection stays where it was.
  if (row >= 0) Select(row, true);
}

}  // namespace pictureeditor::ui
