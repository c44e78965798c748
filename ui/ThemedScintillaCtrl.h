// The editor control of every text pane: a container window around one
// wxStyledTextCtrl (`editor`, id 1) whose own scroll bars are off, with a
// themed vertical bar (id 2), a themed horizontal bar (id 3, only when
// `horizontalBarEnabled`) and a corner filler (id 4), kept in step with the
// editor. Owners call the editor through `editor`; its notifications travel on
// to the container's parent as ordinary wxStyledTextEvents.
#pragma once

#include <wx/stc/stc.h>
#include <wx/window.h>

#include <memory>
#include <optional>

#include "ui/Color.h"
#include "ui/ProseLexers.h"
#include "ui/ThemedScrollCtrl.h"

namespace ui {

// Fills its client area with one colour.
class CScrollCornerWnd : public wxWindow {
 public:
  CScrollCornerWnd(wxWindow* parent, wxWindowID id);
  ColorRef fill = 0x3C3C3C;

 private:
  void OnPaint(wxPaintEvent& event);
};

class CThemedScintillaCtrl : public wxWindow {
 public:
  CThemedScintillaCtrl(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                       const wxSize& size = wxDefaultSize, long style = 0);

  wxStyledTextCtrl* editor = nullptr;
  CThemedScrollCtrl* vertBar = nullptr;
  CThemedScrollCtrl* horzBar = nullptr;
  CScrollCornerWnd* corner = nullptr;
  bool horizontalBarEnabled = false;

  void SetScrollColors(ColorRef track, ColorRef thumb, ColorRef arrow, ColorRef border, ColorRef thumbActive);
  // The selection's text colour and its back colour while the editor has the
  // focus and while it has not. This editor version draws the selection in
  // one pair of colours, so the container sets the pair that fits as the
  // focus comes and goes.
  void SetSelectionColors(ColorRef text, ColorRef activeBack, ColorRef inactiveBack);
  void RecalcLayout();
  void SyncScrollBars();
  // Configures the editor for prose at `points` (10, 11, 14 or 16).
  void ConfigureForProse(int points);
  // Attaches a container lexer: the editor asks it to style text as needed.
  // The container shares ownership, so an owner may attach the same lexer again.
  void AttachLexer(std::shared_ptr<ProseLexer> lexer);
  const std::shared_ptr<ProseLexer>& Lexer() const { return lexer_; }
  // Shows each line end ("\n", "\r" or "\r\n") as a return arrow drawn
  // plainly after the line's last character (DrawLineEndMarks), in `colour`
  // or, without one, in the colour of the text at the line end; `show` false
  // hides them. ConfigureForProse shows them, without a colour, when the
  // show-whitespace setting is on.
  void SetLineEndMarks(bool show, std::optional<ColorRef> colour = std::nullopt);

 private:
  void OnSize(wxSizeEvent& event);
  void OnFocus(wxFocusEvent& event);
  void ShowSelectionColors(bool focused);
  void OnVertScroll(wxScrollEvent& event);
  void OnHorzScroll(wxScrollEvent& event);
  void OnUpdateUi(wxStyledTextEvent& event);
  void OnPainted(wxStyledTextEvent& event);
  void OnStyleNeeded(wxStyledTextEvent& event);
  int DisplayLines() const;

  std::shared_ptr<ProseLexer> lexer_;
  bool lineEndMarks_ = false;
  std::optional<ColorRef> lineEndColour_;
  bool selectionColorsSet_ = false;
  ColorRef selectionText_ = 0, selectionBack_ = 0, inactiveSelectionBack_ = 0;
};

// This editor version draws its own line-end view as "LF" and "CR" boxes
// whatever representation is set, so line ends are shown with that view off
// and a return arrow (U+21B5) drawn over the editor after each of its paints:
// DrawLineEndMarks draws the arrows now, from the editor's painted
// notification, in `colour` or, without one, in the foreground of each line
// end's style. ShowLineEndMarks does this for an editor outside the
// container, configured once: it turns the editor's own view off and draws
// the arrows after every paint for as long as the editor lives.
void DrawLineEndMarks(wxStyledTextCtrl& editor, std::optional<ColorRef> colour);
void ShowLineEndMarks(wxStyledTextCtrl& editor, std::optional<ColorRef> colour = std::nullopt);

// The process-wide show-whitespace setting that ConfigureForProse reads.
bool ShowWhitespaceSetting();
void SetShowWhitespaceSetting(bool on);

}  // namespace ui
