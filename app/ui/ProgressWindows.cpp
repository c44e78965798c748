// The upscaling progress popup and the pump that lets it take a click.
#include "app/ui/ProgressWindows.h"

#include <wx/dcclient.h>
#include <wx/display.h>
#include <wx/utils.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <exception>
#include <thread>

#include "platform/ui/WxText.h"
#include "ui/DpiScale.h"
#include "ui/Drawing.h"
#include "ui/TextPainter.h"
#include "ui/ThemedButtonCtrl.h"
#include "ui/WxBridge.h"

namespace appui {

using ui::ScaleForDpi;

CUpscaleProgressWnd::CUpscaleProgressWnd(wxWindow* owner, const ui::ThemePalette& themePalette,
                                         ui::ThemeIndex themeNumber, std::u16string_view status)
    : wxDialog(owner, wxID_ANY, platform::ui::ToWx(status), wxDefaultPosition,
               wxSize(ScaleForDpi(340), ScaleForDpi(112)), wxCAPTION),
      palette(themePalette),
      theme(themeNumber),
      statusText(status) {
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  SetFont(wxFont(wxFontInfo(wxSize(0, ScaleForDpi(15))).FaceName("Segoe UI")));
  cancel_ = new ui::CThemedButtonCtrl(this, 2, "Cancel", wxDefaultPosition, wxSize(ScaleForDpi(96), ScaleForDpi(28)));
  PlaceCancelButton();
  // A window with one child would stretch it over the whole client area;
  // the button keeps its size in the bottom right corner instead.
  Bind(wxEVT_SIZE, [this](wxSizeEvent&) { PlaceCancelButton(); });
  cancel_->SetFont(GetFont());
  cancel_->fillColor = ui::BlendColor(palette.PanelBack, palette.WindowBack, 0.5);
  cancel_->textColor = palette.Text;
  cancel_->borderColor = palette.Border;
  cancel_->hoverColor = palette.SelectionBack;
  cancel_->pressedColor = ui::BlendColor(palette.Text, palette.SelectionBack, 0.15);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
    cancelled = true;
    cancel_->Disable();
  }, 2);
  // A close request (Alt+F4) cancels but leaves the window to its owner.
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& event) {
    cancelled = true;
    if (event.CanVeto()) event.Veto();
  });
  Bind(wxEVT_PAINT, &CUpscaleProgressWnd::OnPaint, this);
  if (owner) CentreOnParent();
  else CentreOnScreen();
  Show();
  Update();
}

void CUpscaleProgressWnd::PlaceCancelButton() {
  const wxSize client = GetClientSize();
  cancel_->SetSize(client.x - ScaleForDpi(12) - ScaleForDpi(96), client.y - ScaleForDpi(12) - ScaleForDpi(28),
                   ScaleForDpi(96), ScaleForDpi(28));
}

void CUpscaleProgressWnd::SetStatus(std::u16string_view text) {
  statusText = text;
  SetTitle(platform::ui::ToWx(text));
  Refresh(false);
  Update();
}

void CUpscaleProgressWnd::OnPaint(wxPaintEvent&) {
  wxPaintDC dc(this);
  cairo_t* cr = ui::CairoOf(dc);
  if (!cr) return;
  const wxSize size = GetClientSize();
  ui::FillRect(cr, {0, 0, size.x, size.y}, palette.WindowBack);
  const int inset = ScaleForDpi(16);
  ui::DrawTextInRect(cr, ui::FontSpecFromWx(GetFont()), statusText,
                     {inset, inset, size.x - inset, inset + ScaleForDpi(44)}, palette.Text,
                     ui::kTextVCenter | ui::kTextEndEllipsis);
}

bool PumpProgressMessages(CUpscaleProgressWnd* window) {
  if (!window) return false;
  wxSafeYield(window, true);
  return window->cancelled;
}

ProgressOverWindow::ProgressOverWindow(wxWindow* owner, ui::ThemeIndex theme, std::u16string_view status)
    : owner_(owner ? wxGetTopLevelParent(owner) : nullptr),
      // The window opens with its status: never, for a moment, with another
      // command's caption.
      window_(new CUpscaleProgressWnd(owner_, ui::GetThemePalette(theme), theme, status)) {
  if (!owner_) return;
  owner_->Disable();
  // Shown from inside the toolkit's print job, the window is put in the
  // screen's corner rather than where it asked to be: once the window
  // manager has placed it, it is centred on its owner again.
  const wxPoint asked = window_->GetPosition();
  wxSafeYield(window_, true);
  if (window_->GetPosition() == asked) return;
  for (int wait = 0; wait < 10; ++wait) {
    wxMilliSleep(15);
    wxSafeYield(window_, true);
  }
  window_->CentreOnParent();
}

ProgressOverWindow::~ProgressOverWindow() {
  if (owner_) owner_->Enable();
  window_->Destroy();
}

bool SlowWorkProgress::Report(std::uint64_t nowMs, bool slow, const std::function<std::u16string()>& status) {
  if (window_ ? nowMs < shownMs_ + 100 : !slow) return true;
  shownMs_ = nowMs;
  if (window_) {
    window_->SetStatus(status());
  } else {
    window_ = std::make_unique<ProgressOverWindow>(owner_, theme_, status());
  }
  return !window_->Pump();
}

bool RunBehindProgress(ProgressOverWindow& progress, const std::function<void()>& work) {
  std::atomic<bool> done{false};
  std::exception_ptr failure;
  std::thread worker([&] {
    try {
      work();
    } catch (...) {
      failure = std::current_exception();
    }
    done.store(true);
  });
  bool cancelled = false;
  while (!done.load()) {
    cancelled = progress.Pump() || cancelled;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  worker.join();
  if (failure) std::rethrow_exception(failure);
  return !(progress.Pump() || cancelled);
}

}  // namespace appui
