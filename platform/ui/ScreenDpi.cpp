// The screen's DPI for the platform DPI source.
#include "platform/ui/ScreenDpi.h"

#include <wx/app.h>
#include <wx/display.h>
#include <wx/window.h>

#include <cmath>

#include "platform/Dpi.h"

namespace platform::ui {

void UseScreenDpi() {
  SetDpiSource([] {
    double scale = 1.0;
    if (wxTheApp && wxTheApp->GetTopWindow()) {
      scale = wxTheApp->GetTopWindow()->GetContentScaleFactor();
    } else if (wxDisplay::GetCount() > 0) {
      scale = wxDisplay(0u).GetScaleFactor();
    }
    return static_cast<int>(std::lround(96.0 * scale));
  });
}

}  // namespace platform::ui
