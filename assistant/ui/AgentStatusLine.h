// The line under the right-hand area while an agent recipe runs and the
// agent pane is not the pane shown: an orange dot, the run's progress
// ("Agent running: block 3 of 12") and an "Open Agent" link.
#pragma once

#include <functional>
#include <string>

#include "platform/ui/CairoWindow.h"
#include "ui/Geometry.h"
#include "ui/TextMeasurer.h"
#include "ui/Theme.h"

namespace assistant::ui {

constexpr int kAgentStatusLineId = 1013;

// UI thread only; created hidden, placed and shown by the main view.
class CAgentStatusLine : public platform::ui::CairoWindow {
 public:
  explicit CAgentStatusLine(wxWindow* parent, wxWindowID id = kAgentStatusLineId,
                            const ::ui::TextMeasurer& measurer = ::ui::DefaultTextMeasurer());

  // A release on the link.
  std::function<void()> onOpen;
  // A run reports itself running (the view shows the line while it does and
  // another pane is shown).
  bool running = false;

  void SetTheme(::ui::ThemeIndex theme, const ::ui::ThemePalette& palette);
  // Stores and repaints a changed text.
  void SetStatusText(const std::u16string& text);
  const std::u16string& StatusText() const { return text_; }
  // The "Open Agent" link's rectangle in client pixels.
  ::ui::Rect LinkRect() const;

 protected:
  void Draw(cairo_t* cr, int width, int height) override;

 private:
  ::ui::FontSpec Font() const;
  void OnMotion(wxMouseEvent& event);
  void OnUp(wxMouseEvent& event);

  const ::ui::TextMeasurer& measurer_;
  std::u16string text_;
  ::ui::ThemeIndex theme_ = ::ui::kThemeCream;
  ::ui::ThemePalette palette_ = ::ui::GetThemePalette(::ui::kThemeCream);
};

}  // namespace assistant::ui
