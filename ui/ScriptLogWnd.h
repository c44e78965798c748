// A read-only, owner-painted log view: lines coloured by what they report,
// wrapped to the window's width, following the end while output arrives,
// with a slim scroll bar. A click highlights a line; a double click copies it.
#pragma once

#include "platform/ui/CairoWindow.h"
#include "ui/Geometry.h"
#include "ui/ScriptLogModel.h"
#include "ui/TextMeasurer.h"

namespace ui {

class CScriptLogWnd : public platform::ui::CairoWindow {
 public:
  CScriptLogWnd(wxWindow* parent, wxWindowID id, const TextMeasurer& measurer = DefaultTextMeasurer());

  ThemeIndex theme = kThemeCream;
  ThemePalette palette = GetThemePalette(kThemeCream);
  int lineHeight = 18;
  int scrollBarWidth = 10;
  ScriptLogModel model;

  // The log's font (its face, size and weight); re-wraps everything.
  bool SetFont(const wxFont& font) override;
  void SetLogFont(const FontSpec& font);
  void AppendText(std::u16string_view text);
  void Clear();

  Rect TextArea() const;
  int VisibleLineCount() const;
  bool ScrollBarShown() const;
  Rect Track() const;
  // The logical line under a client point, or -1.
  int HitTest(int x, int y) const;
  bool ThumbHovered() const { return thumbHovered_; }
  bool Dragging() const { return dragging_; }

 protected:
  void Draw(cairo_t* cr, int width, int height) override;

 private:
  void Relayout(bool fontChanged);
  Rect ThumbRect() const;
  void DragTo(int y);
  void OnDown(wxMouseEvent& event);
  void OnUp(wxMouseEvent& event);
  void OnMotion(wxMouseEvent& event);
  void OnWheel(wxMouseEvent& event);
  void OnDouble(wxMouseEvent& event);

  const TextMeasurer& measurer_;
  FontSpec font_;
  bool thumbHovered_ = false;
  bool dragging_ = false;
  int dragOffset_ = 0;
};

}  // namespace ui
