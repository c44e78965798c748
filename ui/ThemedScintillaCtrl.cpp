/*
 * Wraps the Scintilla editing component in a window with themed scroll bars and a corner piece,
 * and sets it up for word-wrapped prose. The editor holds the true scroll state: bar events become
 * editor scrolls, then SyncScrollBars reads the result back into the bars and calls RecalcLayout
 * when one must appear or go. Size changes and the editor's own update reports end in the same
 * sync. Styling is done on demand, when the editor asks for it and an attached lexer answers
 * through a small document adapter. Line-end arrows are drawn over the text after the editor's own
 * paint.
 */
#include "ui/ThemedScintillaCtrl.h"

#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>
#include <wx/dcclient.h>

#include <algorithm>
#include <string>

#include "platform/ui/WxText.h"
#include "ui/DpiScale.h"
#include "ui/EditorContainerModel.h"
#include "ui/WxBridge.h"

namespace ui {

namespace {

// Shared by the whole process and read by ConfigureForProse; changing it leaves editors already
// configured as they are until they are configured again.
bool showWhitespace = false;

// The editor seen as a lexer document.
class StcLexerDocument : public LexerDocument {
 public:
  // Borrows the editor without owning it. OnStyleNeeded makes one on the stack for each lexing
  // call.
  explicit StcLexerDocument(wxStyledTextCtrl* editor) : editor_(editor) {}
  int Length() const override { return editor_->GetLength(); }
  int LineStartOf(int position) const override {
    return editor_->PositionFromLine(editor_->LineFromPosition(position));
  }
  std::string Bytes(int start, int end) const override {
    if (end <= start) return {};
    // Raw document bytes are fetched, not a converted string, so an offset in the result plus
    // `start` is a document position even after multi-byte characters.
    const wxCharBuffer buffer = editor_->GetTextRangeRaw(start, end);
    return std::string(buffer.data(), buffer.length());
  }
  void SetStyles(int start, std::string_view styles) override {
    // Sets where the style bytes land, so it must come before SetStyleBytes. There is one style
    // byte for each byte of text, not for each character.
    editor_->StartStyling(start);
    // SetStyleBytes wants a pointer to non-const characters, which a string_view cannot give.
    std::string copy(styles);
    editor_->SetStyleBytes(static_cast<int>(copy.size()), copy.data());
  }
  int StyleAt(int position) const override { return editor_->GetStyleAt(position); }

 private:
  wxStyledTextCtrl* editor_;
};

void Place(wxWindow* window, const Rect& r) { window->SetSize(r.left, r.top, r.Width(), r.Height()); }

// The face of every prose editor.
constexpr const char* kProseFace = "Segoe UI";

// The editor places the caret, selections, marks and line breaks by the
// widths the toolkit measures for each character, and the toolkit gives one
// width per shaped cluster: after a ligature such as "fi" every later
// character of the run is measured one place on from where it is drawn. The
// prose face is therefore shaped without ligatures, one cluster a character,
// by a rule of the font configuration (which every text asked for in that
// face follows); the font map then forgets the fonts it chose before the
// rule. Once per process, on the UI thread.
void ShapeProseFaceWithoutLigatures() {
  static bool done = false;
  if (done) return;
  // Set before the work, so a rule that fails to load is not tried again.
  done = true;
  // liga and clig are the OpenType features for standard and contextual ligatures; appending them
  // keeps features the pattern already carries.
  const std::string rule = std::string(
      "<?xml version=\"1.0\"?><fontconfig><match target=\"pattern\"><test name=\"family\"><string>") +
      kProseFace +
      "</string></test><edit name=\"fontfeatures\" mode=\"append\"><string>liga=0</string>"
      "<string>clig=0</string></edit></match></fontconfig>";
  if (!FcConfigParseAndLoadFromMemory(FcConfigGetCurrent(), reinterpret_cast<const FcChar8*>(rule.c_str()), FcFalse))
    return;
  PangoFontMap* fonts = pango_cairo_font_map_get_default();
  // The call exists only for font maps built on fontconfig, so the type is checked before the
  // cast.
  if (PANGO_IS_FC_FONT_MAP(fonts)) pango_fc_font_map_config_changed(PANGO_FC_FONT_MAP(fonts));
}

}  // namespace

bool ShowWhitespaceSetting() { return showWhitespace; }
void SetShowWhitespaceSetting(bool on) { showWhitespace = on; }

// The arrow goes just after the last character of each shown line that has
// a line end (CR, LF and CR LF alike), in the editor's default font at its
// zoom, centred on the line's height, and within the text area (a line
// scrolled to the left keeps its arrow off the margins). Drawn during the
// editor's paint, it reaches only the area the editor has just painted.
void DrawLineEndMarks(wxStyledTextCtrl& editor, std::optional<ColorRef> colour) {
  // Adds up the blank strip and the margins to find where text begins: a strip of 1 and one margin
  // of 40 give 41. wxSTC_MAX_MARGIN is itself a valid margin number, hence the inclusive loop.
  int textLeft = editor.GetMarginLeft();
  for (int margin = 0; margin <= wxSTC_MAX_MARGIN; ++margin) textLeft += editor.GetMarginWidth(margin);
  const wxSize client = editor.GetClientSize();
  if (client.x <= textLeft || client.y <= 0) return;
  wxClientDC dc(&editor);
  dc.SetDeviceClippingRegion(wxRect(textLeft, 0, client.x - textLeft, client.y));
  // Zoom is a number of points added to the font size and may be negative, so the sum is held to
  // at least 2.
  const int points = std::max(2, editor.StyleGetSize(wxSTC_STYLE_DEFAULT) + editor.GetZoom());
  dc.SetFont(wxFont(wxFontInfo(points).FaceName(editor.StyleGetFaceName(wxSTC_STYLE_DEFAULT))));
  dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
  const wxString arrow = platform::ui::ToWx(u"\u21B5");
  const wxSize mark = dc.GetTextExtent(arrow);
  // Wrapped lines show several times on screen; each arrow is drawn once.
  const int firstShown = editor.GetFirstVisibleLine();
  const int first = editor.DocLineFromVisible(firstShown);
  const int last = std::min(editor.DocLineFromVisible(firstShown + editor.LinesOnScreen()),
                            editor.GetLineCount() - 2);  // the last line has no line end
  for (int line = first; line <= last; ++line) {
    // Lines hidden by folding have no place on screen for an arrow.
    if (!editor.GetLineVisible(line)) continue;
    const int end = editor.GetLineEndPosition(line);
    // Without a given colour the arrow takes the text colour of the style at the line end.
    dc.SetTextForeground(colour ? ToWxColour(*colour) : editor.StyleGetForeground(editor.GetStyleAt(end)));
    const wxPoint at = editor.PointFromPosition(end);
    dc.DrawText(arrow, at.x + ScaleForDpi(1), at.y + (editor.TextHeight(line) - mark.y) / 2);
  }
}

// Call this once per editor, since each call binds a further paint handler and none is removed.
// The handler keeps a reference to the editor it is bound to and its own copy of the colour.
// CThemedScintillaCtrl uses SetLineEndMarks instead, which can also switch the arrows off.
void ShowLineEndMarks(wxStyledTextCtrl& editor, std::optional<ColorRef> colour) {
  editor.SetViewEOL(false);
  editor.Bind(wxEVT_STC_PAINTED, [&editor, colour](wxStyledTextEvent& event) {
    event.Skip();
    DrawLineEndMarks(editor, colour);
  });
  editor.Refresh(false);
}

CScrollCornerWnd::CScrollCornerWnd(wxWindow* parent, wxWindowID id) : wxWindow(parent, id) {
  // With this style the system does not erase the background first, so OnPaint has to fill the
  // whole client area.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  Bind(wxEVT_PAINT, &CScrollCornerWnd::OnPaint, this);
}

void CScrollCornerWnd::OnPaint(wxPaintEvent&) {
  wxPaintDC dc(this);
  dc.SetBrush(wxBrush(ToWxColour(fill)));
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.DrawRectangle(GetClientRect());
}

// Builds the editor, both bars and the corner as children, then binds the events. The scroll style
// bits are removed from the window itself because the themed bars take their place.
CThemedScintillaCtrl::CThemedScintillaCtrl(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                                           long style)
    : wxWindow(parent, id, pos, size, (style & ~(wxVSCROLL | wxHSCROLL)) | wxCLIP_CHILDREN) {
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  editor = new wxStyledTextCtrl(this, 1, wxPoint(0, 0), wxSize(0, 0), wxWANTS_CHARS);
  editor->SetUseVerticalScrollBar(false);
  editor->SetUseHorizontalScrollBar(false);
  // Lets the text scroll on until its last line is at the top, instead of stopping when that line
  // reaches the bottom.
  editor->SetEndAtLastLine(false);
  vertBar = new CThemedScrollCtrl(this, 2, false, this);
  vertBar->SetSize(0, 0, ScaleForDpi(20), 100);
  horzBar = new CThemedScrollCtrl(this, 3, true, this);
  horzBar->SetSize(0, 0, 100, ScaleForDpi(20));
  corner = new CScrollCornerWnd(this, 4);
  corner->Hide();

  Bind(wxEVT_SIZE, &CThemedScintillaCtrl::OnSize, this);
  Bind(wxEVT_SET_FOCUS, &CThemedScintillaCtrl::OnFocus, this);
  // Nothing is drawn, but the paint DC must be created to mark the area as painted; otherwise
  // paint events may keep coming.
  Bind(wxEVT_PAINT, [this](wxPaintEvent&) { wxPaintDC dc(this); });
  for (wxEventType type : {wxEVT_SCROLL_LINEUP, wxEVT_SCROLL_LINEDOWN, wxEVT_SCROLL_PAGEUP, wxEVT_SCROLL_PAGEDOWN,
                           wxEVT_SCROLL_THUMBTRACK, wxEVT_SCROLL_THUMBRELEASE, wxEVT_SCROLL_CHANGED}) {
    // The ids 2 and 3 given to the bars above route the same event types to the right handler. The
    // loop holds plain event types, so the tag restores the event class that Bind needs.
    Bind(wxEventTypeTag<wxScrollEvent>(type), &CThemedScintillaCtrl::OnVertScroll, this, 2);
    Bind(wxEventTypeTag<wxScrollEvent>(type), &CThemedScintillaCtrl::OnHorzScroll, this, 3);
  }
  editor->Bind(wxEVT_STC_UPDATEUI, &CThemedScintillaCtrl::OnUpdateUi, this);
  editor->Bind(wxEVT_STC_PAINTED, &CThemedScintillaCtrl::OnPainted, this);
  editor->Bind(wxEVT_STC_STYLENEEDED, &CThemedScintillaCtrl::OnStyleNeeded, this);
  // Both focus handlers skip the event so that the editor still does its own focus work, such as
  // showing the caret.
  editor->Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& event) {
    ShowSelectionColors(true);
    event.Skip();
  });
  editor->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& event) {
    ShowSelectionColors(false);
    event.Skip();
  });
  RecalcLayout();
}

void CThemedScintillaCtrl::SetSelectionColors(ColorRef text, ColorRef activeBack, ColorRef inactiveBack) {
  selectionColorsSet_ = true;
  selectionText_ = text;
  selectionBack_ = activeBack;
  inactiveSelectionBack_ = inactiveBack;
  ShowSelectionColors(editor->HasFocus());
}

void CThemedScintillaCtrl::ShowSelectionColors(bool focused) {
  // Until SetSelectionColors has been called, focus changes leave the editor's own selection
  // colours alone.
  if (!selectionColorsSet_) return;
  editor->SetSelForeground(true, ToWxColour(selectionText_));
  editor->SetSelBackground(true, ToWxColour(focused ? selectionBack_ : inactiveSelectionBack_));
}

void CThemedScintillaCtrl::SetScrollColors(ColorRef track, ColorRef thumb, ColorRef arrow, ColorRef border,
                                           ColorRef thumbActive) {
  vertBar->SetColors(track, thumb, arrow, border, thumbActive);
  horzBar->SetColors(track, thumb, arrow, border, thumbActive);
  // The corner takes the track colour so that it joins the two bars without a visible patch.
  corner->fill = track;
  corner->Refresh(false);
}

// Asking for the line one past the last gives the total of display rows, with wrapped rows counted
// and folded lines left out. Three lines of which one wraps onto a second row give 4.
int CThemedScintillaCtrl::DisplayLines() const { return editor->VisibleFromDocLine(editor->GetLineCount()); }

// Decides the vertical bar's visibility itself but takes the horizontal one's from SyncScrollBars,
// through horzBar->shown. It moves the children only and does not refresh the bars' ranges.
void CThemedScintillaCtrl::RecalcLayout() {
  if (!editor) return;
  const wxSize client = GetClientSize();
  const int bar = ScaleForDpi(20);
  const bool wantVert = DisplayLines() > 1;
  if (wantVert != vertBar->shown) {
    vertBar->shown = wantVert;
    vertBar->Show(wantVert);
  }
  // Turning horizontalBarEnabled off hides the window but leaves horzBar->shown as it was, so both
  // have to be tested.
  const bool horz = horizontalBarEnabled && horzBar->shown;
  if (!horizontalBarEnabled && horzBar->IsShown()) horzBar->Hide();
  const EditorContainerLayout layout = LayoutEditorContainer(client.x, client.y, bar, vertBar->shown, horz);
  Place(editor, layout.editor);
  if (vertBar->shown) Place(vertBar, layout.vertBar);
  if (horz) Place(horzBar, layout.horzBar);
  if (layout.cornerShown) Place(corner, layout.corner);
  corner->Show(layout.cornerShown);
  Refresh(false);
}

// Copies the editor's scroll state into the bars. A position is not written while its thumb is
// dragged, as that would fight the pointer.
void CThemedScintillaCtrl::SyncScrollBars() {
  if (!editor) return;
  const int displayLines = DisplayLines();
  const EditorBarState v =
      ComputeVerticalEditorBar(displayLines, editor->LinesOnScreen(), editor->GetFirstVisibleLine());
  vertBar->minPos = 0;
  vertBar->maxPos = v.maxPos;
  vertBar->pageSize = v.pageSize;
  if (!vertBar->IsDragging()) vertBar->pos = v.pos;
  vertBar->Refresh(false);
  bool relayout = v.wanted != vertBar->shown;
  if (horizontalBarEnabled) {
    const EditorBarState h =
        ComputeHorizontalEditorBar(GetClientSize().x, editor->GetScrollWidth(), editor->GetXOffset());
    if (h.wanted != horzBar->shown) {
      horzBar->shown = h.wanted;
      horzBar->Show(h.wanted);
      relayout = true;
    }
    horzBar->minPos = 0;
    horzBar->maxPos = h.maxPos;
    horzBar->pageSize = h.pageSize;
    if (!horzBar->IsDragging()) horzBar->pos = h.pos;
    horzBar->Refresh(false);
  }
  // Measured in display rows, like the bar's range, so the mark stays in place when lines above it
  // wrap. It points at the first row of the caret's line.
  const int caret = editor->VisibleFromDocLine(editor->LineFromPosition(editor->GetCurrentPos()));
  if (caret != vertBar->caretMark) {
    vertBar->caretMark = caret;
    vertBar->Refresh(false);
  }
  // Left to the end so that one layout pass covers a change in either bar.
  if (relayout) RecalcLayout();
}

void CThemedScintillaCtrl::OnSize(wxSizeEvent&) {
  // The layout comes first because the sync reads LinesOnScreen, which depends on the editor's new
  // height.
  RecalcLayout();
  SyncScrollBars();
}

void CThemedScintillaCtrl::OnFocus(wxFocusEvent&) {
  if (editor) editor->SetFocus();
}

// Commands move the editor and not the bar; the sync then brings the bar to wherever the editor
// ended up. Release and CHANGED match no branch and only sync, which settles the thumb after a
// drag.
void CThemedScintillaCtrl::OnVertScroll(wxScrollEvent& event) {
  const wxEventType type = event.GetEventType();
  if (type == wxEVT_SCROLL_LINEUP) editor->LineScroll(0, -1);
  else if (type == wxEVT_SCROLL_LINEDOWN) editor->LineScroll(0, 1);
  else if (type == wxEVT_SCROLL_PAGEUP) editor->LineScroll(0, -editor->LinesOnScreen());
  else if (type == wxEVT_SCROLL_PAGEDOWN) editor->LineScroll(0, editor->LinesOnScreen());
  else if (type == wxEVT_SCROLL_THUMBTRACK) editor->SetFirstVisibleLine(vertBar->pos);
  SyncScrollBars();
}

void CThemedScintillaCtrl::OnHorzScroll(wxScrollEvent& event) {
  // Scaled once, on the first horizontal scroll, and kept for the rest of the process.
  static const int step = ScaleForDpi(20);
  const wxEventType type = event.GetEventType();
  const int x = editor->GetXOffset();
  const int client = GetClientSize().x;
  // Moves to the left stop at zero: an offset of 15 less a step of 20 gives 0, not -5.
  if (type == wxEVT_SCROLL_LINEUP) editor->SetXOffset(std::max(0, x - step));
  else if (type == wxEVT_SCROLL_LINEDOWN) editor->SetXOffset(x + step);
  else if (type == wxEVT_SCROLL_PAGEUP) editor->SetXOffset(std::max(0, x - client));
  else if (type == wxEVT_SCROLL_PAGEDOWN) editor->SetXOffset(x + client);
  else if (type == wxEVT_SCROLL_THUMBTRACK) editor->SetXOffset(horzBar->pos);
  SyncScrollBars();
}

void CThemedScintillaCtrl::OnUpdateUi(wxStyledTextEvent& event) {
  SyncScrollBars();
  event.Skip();
}

void CThemedScintillaCtrl::OnPainted(wxStyledTextEvent& event) {
  // Wrapping can change the number of rows without a resize, so the bar is checked after a paint.
  // Syncing only on a mismatch keeps ordinary paints from setting off more work.
  if ((DisplayLines() > 1) != vertBar->shown) SyncScrollBars();
  if (lineEndMarks_) DrawLineEndMarks(*editor, lineEndColour_);
  event.Skip();
}

void CThemedScintillaCtrl::SetLineEndMarks(bool show, std::optional<ColorRef> colour) {
  editor->SetViewEOL(false);
  // Repeating the current setting costs no repaint.
  if (show == lineEndMarks_ && colour == lineEndColour_) return;
  lineEndMarks_ = show;
  lineEndColour_ = colour;
  editor->Refresh(false);
}

void CThemedScintillaCtrl::OnStyleNeeded(wxStyledTextEvent& event) {
  if (!lexer_) {
    event.Skip();
    return;
  }
  StcLexerDocument document(editor);
  // Lexing goes on from where styling stopped: styled up to 120 and asked for 300, the lexer gets
  // start 120 and length 180. The adapter dies with this call, so a lexer must not keep its
  // pointer.
  const int start = editor->GetEndStyled();
  lexer_->Lex(start, event.GetPosition() - start, &document);
}

// A null lexer detaches the current one. lexer_ is set first because in container mode Colourise
// asks for styles through OnStyleNeeded. Clearing the old styles makes the whole document be
// styled afresh.
void CThemedScintillaCtrl::AttachLexer(std::shared_ptr<ProseLexer> lexer) {
  lexer_ = std::move(lexer);
  editor->SetLexer(lexer_ ? wxSTC_LEX_CONTAINER : wxSTC_LEX_NULL);
  editor->ClearDocumentStyle();
  editor->Colourise(0, -1);
}

// Sets the editor's whole prose setup, and can be called again, for instance with another point
// size.
void CThemedScintillaCtrl::ConfigureForProse(int points) {
  wxStyledTextCtrl* e = editor;
  e->SetCodePage(wxSTC_CP_UTF8);
  e->SetTechnology(wxSTC_TECHNOLOGY_DEFAULT);
  e->SetBufferedDraw(true);
  e->SetLayoutCache(wxSTC_CACHE_PAGE);
  e->SetWrapMode(wxSTC_WRAP_WORD);
  e->SetWrapVisualFlags(wxSTC_WRAPVISUALFLAG_NONE);
  e->SetWrapIndentMode(wxSTC_WRAPINDENT_SAME);
  e->SetWrapStartIndent(0);
  e->SetUseHorizontalScrollBar(false);
  e->SetUseVerticalScrollBar(false);
  e->SetScrollWidthTracking(false);
  // Margin 0 is set up for line numbers but gets no width here, so numbers appear only once it is
  // given one.
  e->SetMarginType(0, wxSTC_MARGIN_NUMBER);
  for (int margin = 0; margin < 3; ++margin) e->SetMarginWidth(margin, 0);
  const bool ws = ShowWhitespaceSetting();
  e->SetViewWhiteSpace(ws ? wxSTC_WS_VISIBLEALWAYS : wxSTC_WS_INVISIBLE);
  SetLineEndMarks(ws);
  e->SetUseTabs(false);
  e->SetTabWidth(4);
  e->SetEOLMode(wxSTC_EOL_LF);
  // Pasted text takes on the LF line ends set just above, so a paste does not bring in mixed ones.
  e->SetPasteConvertEndings(true);
  e->SetCaretWidth(2);
  e->SetMouseDwellTime(0);
  e->SetEdgeMode(wxSTC_EDGE_NONE);
  e->SetMultipleSelection(false);
  e->SetAdditionalSelectionTyping(false);
  e->SetMouseSelectionRectangularSwitch(false);
  e->SetVirtualSpaceOptions(0);
  e->StyleResetDefault();
  // Runs before the face is chosen, so that the editor's fonts are already picked under the rule.
  ShapeProseFaceWithoutLigatures();
  e->StyleSetFaceName(wxSTC_STYLE_DEFAULT, kProseFace);
  e->StyleSetSize(wxSTC_STYLE_DEFAULT, points);
  e->StyleSetVisible(wxSTC_STYLE_DEFAULT, true);
  // Copies the default face and size into the other styles, wiping what they held. Colours for the
  // lexer's styles must therefore be set after this method.
  e->StyleClearAll();
  // Together with the descent this makes each row 4 pixels taller.
  e->SetExtraAscent(2);
  e->SetExtraDescent(2);
  e->SetReadOnly(false);
}

}  // namespace ui
