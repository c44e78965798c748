// Drawing of the page setup preview.
#include "typeset/ui/PageSetupPreview.h"

#include <algorithm>

#include "ui/DpiScale.h"
#include "ui/Drawing.h"

namespace typeset::ui {

namespace {

using ::ui::ColorRef;

// a moved the fraction t toward b.
ColorRef Toward(ColorRef a, ColorRef b, double t) { return ::ui::BlendColor(b, a, t); }

// Measurements shared by both pages of a spread: `scale` is pixels per point, and the other fields
// are already in pixels.
struct PageGeometry {
  double scale;
  double pageWidth;
  double pageHeight;
  double top;
};

// A horizontal or vertical line of whole pixels.
void PixelLine(cairo_t* cr, int x0, int y0, int x1, int y1, ColorRef color, int width = 1) {
  ::ui::SetSourceColor(cr, color);
  cairo_set_line_width(cr, width);
  // Cairo centres a stroke on its path, so an odd width on whole coordinates would blur over two
  // pixel rows. The half-pixel shift is applied only across the line, leaving its ends in place.
  const double offset = width % 2 ? 0.5 : 0;
  cairo_move_to(cr, x0 + (x0 == x1 ? offset : 0), y0 + (y0 == y1 ? offset : 0));
  cairo_line_to(cr, x1 + (x0 == x1 ? offset : 0), y1 + (y0 == y1 ? offset : 0));
  cairo_stroke(cr);
}

// The right and bottom edges are exclusive: 0 to 10 fills pixels 0 to 9.
void FillPixels(cairo_t* cr, int left, int top, int right, int bottom, ColorRef color) {
  ::ui::SetSourceColor(cr, color);
  cairo_rectangle(cr, left, top, right - left, bottom - top);
  cairo_fill(cr);
}

void FramePixels(cairo_t* cr, int left, int top, int right, int bottom, ColorRef color) {
  ::ui::SetSourceColor(cr, color);
  cairo_set_line_width(cr, 1);
  // Keeps the frame inside the area FillPixels covers for the same bounds: for 0 to 10 the path
  // runs from 0.5 to 9.5.
  cairo_rectangle(cr, left + 0.5, top + 0.5, right - left - 1, bottom - top - 1);
  cairo_stroke(cr);
}

// The margins are given by physical side, so the caller swaps inside and outside for a left-hand
// page. `rightHand` selects the head setting and the outer end for the folio.
void DrawPage(cairo_t* cr, const PageSetup& setup, const PageSetupColours& colours, const PageGeometry& g,
              double leftMargin, double rightMargin, bool rightHand, double x) {
  const double s = g.scale;
  // The lower limits keep zero or negative settings from collapsing the drawing.
  const double width = std::max(setup.trimWidth, 1.0);
  const double height = std::max(setup.trimHeight, 1.0);
  const double body = std::max(setup.bodySize, 1.0);
  const double leading = std::max(setup.leading, 1.0);

  FillPixels(cr, static_cast<int>(x), static_cast<int>(g.top), static_cast<int>(x + g.pageWidth),
             static_cast<int>(g.top + g.pageHeight), colours.paper);
  FramePixels(cr, static_cast<int>(x), static_cast<int>(g.top), static_cast<int>(x + g.pageWidth),
              static_cast<int>(g.top + g.pageHeight), colours.mid);

  // The text block: never smaller than an inch, so margins larger than the
  // page still show where the text would start.
  const double x0 = x + s * leftMargin;
  const double y0 = g.top + s * setup.topMargin;
  const double tw = std::max(std::max(width - leftMargin - rightMargin, 72.0) * s, 2.0);
  const double th = std::max(std::max(height - setup.topMargin - setup.bottomMargin, 72.0) * s, 2.0);
  FillPixels(cr, static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x0 + tw), static_cast<int>(y0 + th),
             Toward(colours.paper, colours.ink, 0.06));
  FramePixels(cr, static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x0 + tw), static_cast<int>(y0 + th),
              Toward(colours.paper, colours.ink, 0.35));

  // At least two pixels, so the loop below always advances and the lines stay apart. Leading 1.3
  // on a 10-point body is 13 points, or 3.9 pixels at a scale of 0.3.
  const double pitch = std::max(leading * body * s, 2.0);
  const ColorRef lineColour = Toward(colours.paper, colours.ink, 0.45);
  for (double y = y0 + 0.7 * pitch; y < y0 + th - 1; y += pitch) {
    PixelLine(cr, static_cast<int>(x0 + 1), static_cast<int>(y), static_cast<int>(x0 + tw - 1), static_cast<int>(y),
              lineColour);
  }

  const int pen = ::ui::ScaleForDpi(2) < 2 ? 1 : ::ui::ScaleForDpi(2);
  const double mark = std::max(tw * 0.06, 4.0);
  const int folioLength = static_cast<int>(mark);
  const int32_t head = rightHand ? setup.rectoHead : setup.versoHead;
  if (head != kHeadNone) {
    const int y = static_cast<int>(g.top + s * setup.topMargin * 0.5);
    const int centre = static_cast<int>(x0 + tw * 0.5);
    int half = static_cast<int>(std::max(tw * 0.18, 6.0));
    // A folio in the head shortens the head line to keep them apart. In a block 24 pixels wide the
    // folio is 4 long and the half-length drops from 6 to 12 - 8 = 4, so the head spans 8 to 16
    // and a right-hand folio 20 to 24.
    if (setup.pageNumber == kFolioHeadOutside) {
      half = std::max(std::min(static_cast<int>(tw * 0.5) - 2 * folioLength, half), 2);
    }
    PixelLine(cr, centre - half, y, centre + half, y, colours.ink, pen);
  }
  if (setup.pageNumber != kFolioNone) {
    // Both foot positions share the middle of the bottom margin; a folio in the head sits level
    // with the head line.
    const double y = setup.pageNumber == kFolioHeadOutside ? g.top + s * setup.topMargin * 0.5
                                                           : g.top + g.pageHeight - s * setup.bottomMargin * 0.5;
    double fx = rightHand ? x0 + tw - folioLength : x0;
    if (setup.pageNumber == kFolioFootCentre) fx = x0 + tw * 0.5 - folioLength * 0.5;
    PixelLine(cr, static_cast<int>(fx), static_cast<int>(y), static_cast<int>(fx) + folioLength, static_cast<int>(y),
              colours.ink, pen);
  }
}

}  // namespace

// Paints from back to front: surround, shadow, pages, then the gutter shading over the pages.
void DrawPageSetupPreview(cairo_t* cr, int width, int height, const PageSetup& setup,
                          const PageSetupColours& colours) {
  FillPixels(cr, 0, 0, width, height, colours.faint);
  const double pageW = std::max(setup.trimWidth, 1.0);
  const double pageH = std::max(setup.trimHeight, 1.0);
  const bool facing = setup.binding == kBindingFacingPages;
  const int pages = facing ? 2 : 1;
  const int pad = ::ui::ScaleForDpi(14);
  PageGeometry g;
  // The tighter direction decides. For 340 x 250 pixels, padding 14 and facing pages of 432 x 648
  // points, height allows 222 / 648 = 0.343 and width 312 / 864 = 0.361, so 0.343 is used. The
  // floor of 1 keeps the scale positive in a tiny window.
  g.scale = std::min(std::max(height - 2.0 * pad, 1.0) / pageH, std::max(width - 2.0 * pad, 1.0) / (pageW * pages));
  g.pageWidth = g.scale * pageW;
  g.pageHeight = g.scale * pageH;
  g.top = (height - g.pageHeight) * 0.5;
  const double left = (width - g.pageWidth * pages) * 0.5;

  const int shadow = ::ui::ScaleForDpi(3);
  FillPixels(cr, static_cast<int>(left) + shadow, static_cast<int>(g.top) + shadow,
             static_cast<int>(left + g.pageWidth * pages) + shadow, static_cast<int>(g.top + g.pageHeight) + shadow,
             ::ui::MultiplyColor(colours.faint, 0.75f));

  if (!facing) {
    // A single page is drawn as a right-hand one, so it shows the recto head and puts an outside
    // folio on the right.
    DrawPage(cr, setup, colours, g, setup.insideMargin, setup.outsideMargin, true, left);
    return;
  }
  // On the left-hand page the outside margin is on the left, so the two inside margins meet at the
  // spine.
  DrawPage(cr, setup, colours, g, setup.outsideMargin, setup.insideMargin, false, left);
  DrawPage(cr, setup, colours, g, setup.insideMargin, setup.outsideMargin, true, left + g.pageWidth);
  // The gutter: a shade darkening toward the spine on both pages.
  const int spine = static_cast<int>(left + g.pageWidth);
  const int k = std::max(::ui::ScaleForDpi(5), 2);
  const int top = static_cast<int>(g.top);
  const int bottom = static_cast<int>(g.top + g.pageHeight);
  for (int i = 0; i < k; ++i) {
    // The shade is strongest beside the spine: with five steps it goes 45, 36, 27, 18 and 9% of
    // the way to the middle colour.
    const ColorRef shade = Toward(colours.paper, colours.mid, (1 - static_cast<double>(i) / k) * 0.45);
    // Starting at spine - 1 on the left and at spine on the right gives both pages equally many
    // shaded columns. Stopping a pixel short at each end spares the page frames.
    PixelLine(cr, spine - 1 - i, top + 1, spine - 1 - i, bottom - 1, shade);
    PixelLine(cr, spine + i, top + 1, spine + i, bottom - 1, shade);
  }
  // Drawn last, because it covers the right page's first shaded column.
  PixelLine(cr, spine, top, spine, bottom, colours.mid);
}

CPageSetupPreview::CPageSetupPreview(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
    : CairoWindow(parent, id, pos, size) {}

// Reads the public `setup` and `colours` at paint time, so whoever changes them must also ask for
// a repaint.
void CPageSetupPreview::Draw(cairo_t* cr, int width, int height) {
  DrawPageSetupPreview(cr, width, height, setup, colours);
}

}  // namespace typeset::ui
