// The page being set up, drawn to scale: a two-page spread for a book with
// facing pages, one right-hand page for a single-sided one, each with its
// text block, grey text lines, the running head's bar and the folio's bar.
#pragma once

#include "model/PageSetup.h"
#include "platform/ui/CairoWindow.h"
#include "ui/Color.h"

namespace typeset::ui {

struct PageSetupColours {
  ::ui::ColorRef paper = 0xFFFFFF;
  ::ui::ColorRef ink = 0x282828;
  ::ui::ColorRef faint = 0xE0E0E0;  // around the pages
  ::ui::ColorRef mid = 0x808080;    // page frames and the spine
};

// Paints the whole preview into a `width` × `height` area.
void DrawPageSetupPreview(cairo_t* cr, int width, int height, const PageSetup& setup,
                          const PageSetupColours& colours);

class CPageSetupPreview : public platform::ui::CairoWindow {
 public:
  CPageSetupPreview(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size);

  // The dialog writes these and refreshes the window.
  PageSetup setup;
  PageSetupColours colours;

 protected:
  void Draw(cairo_t* cr, int width, int height) override;
};

}  // namespace typeset::ui
