// The button strip window: a ButtonStripRenderer in a back-buffered Cairo
// window, with hover tracking, presses, slider drags and click callbacks.
#pragma once

#include <wx/menu.h>

#include <functional>
#include <memory>

#include "platform/ui/CairoWindow.h"
#include "ui/ButtonStrip.h"

namespace ui {

class ButtonRendererWnd : public platform::ui::CairoWindow {
 public:
  explicit ButtonRendererWnd(wxWindow* parent, wxWindowID id = wxID_ANY,
                             const TextMeasurer& measurer = DefaultTextMeasurer());

  // The engine; owners set its alignment, margins and style directly and
  // then call Repaint.
  ButtonStripRenderer renderer;

  void AddButton(const StripButtonSpec& spec);
  void ClearButtons();
  bool EnableButton(int id, bool enabled);
  bool SetButtonFill(int id, ColorRef fill);
  void SetButtonColors(int id, ColorRef text, ColorRef fill, ColorRef border);
  bool SetButtonMarks(int id, bool pointedLeft, bool pointedRight);
  bool SetChoiceIndex(int id, int index);
  int GetChoiceIndex(int id);
  // Margins above and below the buttons, in pixels at 96 dpi.
  void SetSpacing(int top96, int bottom96);
  void SetClickHandler(std::function<void(int id)> handler);
  void SetValueHandler(std::function<void(int id, int value, bool dragging)> handler);
  // Called with the hovered button's id, 0 when none.
  void SetHoverHandler(std::function<void(int id)> handler);
  // Supplies the popup menu of a menu button by its menu id.
  void SetMenuProvider(std::function<std::unique_ptr<wxMenu>(int menuId)> provider);
  // The button's rectangle in screen coordinates; false when no button has
  // the id or its rectangle is empty.
  bool GetButtonScreenRect(int id, wxRect& rect) const;
  // The caller's font becomes the strip's medium font.
  bool SetFont(const wxFont& font) override;
  int HoveredId() const { return hoveredId_; }
  void Repaint();

 protected:
  void Draw(cairo_t* cr, int width, int height) override;

 private:
  void OnMotion(wxMouseEvent& event);
  void OnLeave(wxMouseEvent& event);
  void OnDown(wxMouseEvent& event);
  void OnUp(wxMouseEvent& event);
  void OnCaptureLost(wxMouseCaptureLostEvent& event);
  void Release(StripButton& button);
  void ShowMenu(const StripButton& button);

  std::function<void(int)> onHover_;
  std::function<std::unique_ptr<wxMenu>(int)> menuProvider_;
  int hoveredId_ = 0;
};

}  // namespace ui
