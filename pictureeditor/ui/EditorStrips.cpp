// The tool rail, the colour palette bar and the status line.
#include "pictureeditor/ui/EditorStrips.h"

#include <wx/dcclient.h>
#include <wx/tooltip.h>

#include <algorithm>
#include <cmath>
#include <tuple>

#include "drawing/Render.h"
#include "pictureeditor/PictureEditorRules.h"
#include "platform/AtomicFile.h"
#include "platform/Folders.h"
#include "platform/ImageCodec.h"
#include "platform/TextConvert.h"
#include "platform/ui/MouseCapture.h"
#include "platform/ui/WxText.h"
#include "ui/Color.h"
#include "ui/DpiScale.h"
#include "ui/Drawing.h"
#include "ui/TextMeasurer.h"
#include "ui/TextPainter.h"

namespace pictureeditor::ui {
namespace {

using ::ui::ColorRef;
using ::ui::Rect;
using ::ui::ScaleForDpi;

// Paints the picture editor's tool rail, colour palette bar and status line with cairo, and turns
// mouse input on the first two into callbacks. Setters and mouse handlers change the stored state
// and ask for a repaint, and the Draw methods then paint from that state. Geometry comes from
// small rectangle methods that painting and hit testing share, so what is drawn and what reacts
// stay in step. On the rail, a press is held in pressed_ until it ends as a chosen tool, an opened
// flyout or nothing. The status line works out the height its wrapped readout needs and tells its
// owner when its own height differs.
void SetColour(cairo_t* cr, ColorRef c) {
  // Red is in the low byte and blue in the third, so 0x1673F9 gives red 249/255, green 115/255 and
  // blue 22/255.
  cairo_set_source_rgb(cr, (c & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, ((c >> 16) & 0xFF) / 255.0);
}

// The tool's picture drawn into `box` in `colour`: outlines of the shape
// each tool makes.
void DrawToolGlyph(cairo_t* cr, int tool, const Rect& box, ColorRef colour) {
  // Glyph points are fractions of the box, so the shapes scale with the button, while pen widths
  // and the node squares of tool 2 keep fixed sizes.
  const double x = box.left, y = box.top, w = box.Width(), h = box.Height();
  // The save is matched by the restore after the switch, so a case must leave with break, not
  // return, or the pen width, caps and source colour would leak into the caller's drawing.
  cairo_save(cr);
  SetColour(cr, colour);
  cairo_set_line_width(cr, 1.6);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  switch (tool) {
    case 1:  // an arrow pointer
      cairo_move_to(cr, x + w * 0.25, y + h * 0.1);
      cairo_line_to(cr, x + w * 0.25, y + h * 0.85);
      cairo_line_to(cr, x + w * 0.45, y + h * 0.65);
      cairo_line_to(cr, x + w * 0.6, y + h * 0.95);
      cairo_line_to(cr, x + w * 0.72, y + h * 0.88);
      cairo_line_to(cr, x + w * 0.58, y + h * 0.6);
      cairo_line_to(cr, x + w * 0.85, y + h * 0.58);
      cairo_close_path(cr);
      cairo_fill(cr);
      break;
    case 2:  // a curve with its nodes
      cairo_move_to(cr, x + w * 0.1, y + h * 0.8);
      cairo_curve_to(cr, x + w * 0.3, y + h * 0.1, x + w * 0.7, y + h * 0.1, x + w * 0.9, y + h * 0.8);
      cairo_stroke(cr);
      for (double px : {0.1, 0.9}) {
        cairo_rectangle(cr, x + w * px - 2.5, y + h * 0.8 - 2.5, 5, 5);
        cairo_fill(cr);
      }
      break;
    case 3:
      cairo_rectangle(cr, x + w * 0.1, y + h * 0.2, w * 0.8, h * 0.6);
      cairo_stroke(cr);
      break;
    case 4:
      // The unit circle is scaled to an ellipse under a saved matrix. The restore comes before the
      // stroke so the pen keeps its even width; the path itself survives the restore because cairo
      // does not keep it in the saved state.
      cairo_save(cr);
      cairo_translate(cr, x + w / 2, y + h / 2);
      cairo_scale(cr, w * 0.42, h * 0.32);
      cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
      cairo_restore(cr);
      cairo_stroke(cr);
      break;
    case 5:  // an arrow
      cairo_move_to(cr, x + w * 0.1, y + h * 0.9);
      cairo_line_to(cr, x + w * 0.8, y + h * 0.2);
      cairo_stroke(cr);
      cairo_move_to(cr, x + w * 0.9, y + h * 0.1);
      cairo_line_to(cr, x + w * 0.5, y + h * 0.25);
      cairo_line_to(cr, x + w * 0.75, y + h * 0.5);
      cairo_close_path(cr);
      cairo_fill(cr);
      break;
    case 6:
      cairo_move_to(cr, x + w * 0.1, y + h * 0.85);
      cairo_line_to(cr, x + w * 0.9, y + h * 0.15);
      cairo_stroke(cr);
      break;
    case 7:  // a pen stroke
      cairo_move_to(cr, x + w * 0.1, y + h * 0.7);
      cairo_curve_to(cr, x + w * 0.3, y + h * 0.1, x + w * 0.45, y + h * 1.0, x + w * 0.6, y + h * 0.5);
      cairo_curve_to(cr, x + w * 0.7, y + h * 0.2, x + w * 0.8, y + h * 0.3, x + w * 0.9, y + h * 0.4);
      cairo_stroke(cr);
      break;
    case 8:  // a T
      cairo_set_line_width(cr, 2.4);
      cairo_move_to(cr, x + w * 0.2, y + h * 0.2);
      cairo_line_to(cr, x + w * 0.8, y + h * 0.2);
      cairo_move_to(cr, x + w * 0.5, y + h * 0.2);
      cairo_line_to(cr, x + w * 0.5, y + h * 0.88);
      cairo_stroke(cr);
      break;
    case 9:  // a speech balloon
      cairo_move_to(cr, x + w * 0.3, y + h * 0.7);
      cairo_line_to(cr, x + w * 0.2, y + h * 0.92);
      cairo_line_to(cr, x + w * 0.48, y + h * 0.72);
      cairo_stroke(cr);
      cairo_save(cr);
      cairo_translate(cr, x + w / 2, y + h * 0.42);
      cairo_scale(cr, w * 0.42, h * 0.3);
      cairo_arc(cr, 0, 0, 1, 0.7, 0.7 + 2 * M_PI - 0.55);
      cairo_restore(cr);
      cairo_stroke(cr);
      break;
    case 10:  // a slanted frame
      cairo_move_to(cr, x + w * 0.3, y + h * 0.2);
      cairo_line_to(cr, x + w * 0.95, y + h * 0.2);
      cairo_line_to(cr, x + w * 0.7, y + h * 0.8);
      cairo_line_to(cr, x + w * 0.05, y + h * 0.8);
      cairo_close_path(cr);
      cairo_stroke(cr);
      break;
    // Not a toolbar id: this value arrives through an entry's glyph field, which Draw prefers over
    // the id.
    case kDistortGlyph:  // a frame with one corner pulled out
      cairo_move_to(cr, x + w * 0.15, y + h * 0.2);
      cairo_line_to(cr, x + w * 0.75, y + h * 0.15);
      cairo_line_to(cr, x + w * 0.95, y + h * 0.92);
      cairo_line_to(cr, x + w * 0.1, y + h * 0.75);
      cairo_close_path(cr);
      cairo_stroke(cr);
      break;
    case 11:  // a bucket with a linear fade
    case 12: {  // a chequered square half faded
      // The colour is split into channels here because the gradient stops need their own alpha:
      // tool 11 fades from opaque to 15%, tool 12 to fully transparent.
      cairo_pattern_t* fade = cairo_pattern_create_linear(x, y, x + w, y);
      const double r = ((colour >> 0) & 0xFF) / 255.0, g = ((colour >> 8) & 0xFF) / 255.0, b = ((colour >> 16) & 0xFF) / 255.0;
      cairo_pattern_add_color_stop_rgba(fade, 0, r, g, b, 1);
      cairo_pattern_add_color_stop_rgba(fade, 1, r, g, b, tool == 11 ? 0.15 : 0);
      cairo_rectangle(cr, x + w * 0.12, y + h * 0.2, w * 0.76, h * 0.6);
      cairo_set_source(cr, fade);
      cairo_fill(cr);
      // cairo_set_source took its own reference, so this drops only the one made by the create
      // call.
      cairo_pattern_destroy(fade);
      // The gradient is still the source at this point; without resetting it the outline would
      // fade out along with the fill.
      SetColour(cr, colour);
      cairo_rectangle(cr, x + w * 0.12, y + h * 0.2, w * 0.76, h * 0.6);
      cairo_stroke(cr);
      break;
    }
    case 13:  // crop marks
      cairo_move_to(cr, x + w * 0.3, y + h * 0.05);
      cairo_line_to(cr, x + w * 0.3, y + h * 0.7);
      cairo_line_to(cr, x + w * 0.95, y + h * 0.7);
      cairo_move_to(cr, x + w * 0.05, y + h * 0.3);
      cairo_line_to(cr, x + w * 0.7, y + h * 0.3);
      cairo_line_to(cr, x + w * 0.7, y + h * 0.95);
      cairo_stroke(cr);
      break;
    case 14:  // half black, half white
      cairo_arc(cr, x + w / 2, y + h / 2, w * 0.4, 0, 2 * M_PI);
      cairo_stroke(cr);
      // With y pointing down, the angles from 90 to 270 degrees run from the bottom through the
      // left side to the top, and the fill closes the arc with a straight line, so the left half
      // is solid.
      cairo_arc(cr, x + w / 2, y + h / 2, w * 0.4, M_PI / 2, 3 * M_PI / 2);
      cairo_fill(cr);
      break;
    case 15:  // a large and a small four-pointed sparkle
      for (const auto& [cx, cy, r] : {std::tuple{0.42, 0.58, 0.4}, std::tuple{0.8, 0.2, 0.18}}) {
        for (int k = 0; k < 8; ++k) {
          // Eight corners 45 degrees apart, starting straight up. Even ones reach the full radius
          // and odd ones 28% of it, so the large sparkle alternates between 0.4 and 0.112 of the
          // box and gets four points.
          const double angle = -M_PI / 2 + k * M_PI / 4, reach = k % 2 == 0 ? r : r * 0.28;
          const double px = x + w * (cx + reach * std::cos(angle)), py = y + h * (cy + reach * std::sin(angle));
          if (k == 0) {
            cairo_move_to(cr, px, py);
          } else {
            cairo_line_to(cr, px, py);
          }
        }
        cairo_close_path(cr);
        cairo_fill(cr);
      }
      break;
    default: break;
  }
  cairo_restore(cr);
}

::ui::FontSpec StatusFont() { return {"Segoe UI", ScaleForDpi(12), 400}; }

}  // namespace

// The ids match the cases of DrawToolGlyph, so a tool whose image cannot be loaded still has a
// picture. A new id needs a case there too, or its button stays blank without an image.
std::vector<ImageToolEntry> PictureEditorTools() {
  return {
      {1, u"img_cursor.png", u"Select\nMove, resize and rotate annotations. Corners keep the aspect, sides stretch.\nDelete removes, "
          u"Escape deselects, arrow keys nudge (Shift: 10 px)."},
      {2, u"img_editnode.png", u"Edit nodes\nReshape a freehand stroke or line: drag its nodes and control handles, or double-click the "
          u"line to add a node. Double-clicking a stroke with the Select tool does the same."},
      {3, u"img_rectangle.png", u"Rectangle\nDrag to draw. Left-click a swatch for the fill, right-click for the outline."},
      {4, u"img_circle.png", u"Ellipse\nDrag to draw."},
      {5, u"img_arrow.png", u"Arrow\nDrag from the tail to the tip. Filled by default; edit it by its tail, tip and width handles."},
      {6, u"img_line.png", u"Line\nDrag from one end to the other. Hold Shift for 45-degree steps."},
      {7, u"img_pen.png", u"Freehand pen\nDrag to draw a line; it is smoothed when you let go. End a stroke near where it started to "
          u"close it into a shape.\nThe pen stays selected for the next stroke."},
      {8, u"img_paragraph.png", u"Text\nClick to place a label, or drag out a box for wrapping text (Ctrl+drag for an angled one), then "
          u"type. Ctrl+B / Ctrl+I toggle bold and italic. Double-click a label with Select to edit it."},
      {9, u"img_autoshape.png", u"Auto Shape\nInserts a talking balloon you can move, resize and rotate like any object.\nDouble-click it to "
          u"edit its shape by the script's own handles; double-click again to leave."},
      {10, u"img_skew.png", u""},
      {11, u"img_fill.png", u"Fill\nEdit fill and outline paints on the canvas."},
      {12, u"img_transp.png", u"Transparency\nEdit transparency nodes: 0% opaque, 100% transparent."},
      {13, u"img_crop.png", u"Crop\nToggles crop editing: drag the frame handles, then press Crop again or pick a tool to keep it.\nA "
           u"frame covering the whole picture, or Delete while cropping, removes the crop.",
       true, true},
      {14, u"img_bw.png", u"E-ink\nPrepares images for an e-ink reader.\nSelect it to set the document-wide switch and this "
           u"picture's own settings."},
      {15, u"img_ai.png", u"Draw with AI\nShow or hide the prompt strip: describe a diagram or a picture, or a change to this one.",
       true, true},
  };
}

const std::vector<TransformToolVariant>& TransformToolVariants() {
  // Built once on first use and kept until the program ends, so the returned reference stays
  // valid. The glyph 0 of the first variant means "draw by tool id"; the second needs its own
  // glyph because it has no id of its own.
  static const std::vector<TransformToolVariant> variants{
      {u"skew", u"Skew", u"img_skew.png", 0,
       u"Skew\nSlide an edge to slant the object, or drag a corner to turn it about the centre mark.\nDrag the centre "
       u"mark to move what it turns around; it snaps to the corners, the edge middles and the middle.\nRectangles, "
       u"arrows, text and Auto Shapes stay what they are: a skewed rectangle still has its corner radius."},
      {u"distort", u"Distort", u"img_distort.png", kDistortGlyph,
       u"Distort\nDrag any corner freely to distort the object; edges carry their corners.\nRectangles, arrows, text "
       u"and Auto Shapes stay editable underneath the distortion -- their handles follow it."},
  };
  return variants;
}

std::u16string ResourceFilePath(std::u16string_view fileName) {
  // Only builds the path beside the executable; whether the file exists shows when LoadIcon tries
  // to read it.
  return platform::Utf8ToUtf16((platform::ExecutableFolder() / "resources" / platform::Utf16ToUtf8(fileName)).string());
}

CImageToolRail::CImageToolRail(wxWindow* parent, wxWindowID id) : CairoWindow(parent, id) {
  SetName("ImageToolRail");
  for (ImageToolEntry& tool : tools) LoadIcon(tool);
  Bind(wxEVT_LEFT_DOWN, &CImageToolRail::OnDown, this);
  // wxWidgets reports the second press of a quick pair as a double click instead of another
  // button-down, so without this binding fast repeated clicks would lose every second press.
  Bind(wxEVT_LEFT_DCLICK, &CImageToolRail::OnDown, this);
  Bind(wxEVT_LEFT_UP, &CImageToolRail::OnUp, this);
  Bind(wxEVT_MOTION, &CImageToolRail::OnMotion, this);
  Bind(wxEVT_LEAVE_WINDOW, &CImageToolRail::OnLeave, this);
  // Capture can be taken away before the button comes up. The press is dropped and the timer
  // stopped, so neither a later release nor the hold delay acts on it.
  Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) {
    pressed_ = -1;
    holdTimer_.Stop();
    Refresh(false);
  });
  holdTimer_.SetOwner(this);
  Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
    holdTimer_.Stop();
    // The press may have ended before the timer event is handled, so pressed_ is checked again
    // before it is used as an index.
    if (pressed_ >= 0 && tools[size_t(pressed_)].hasFlyout) OpenFlyout(pressed_, true);
  });
}

void CImageToolRail::SetFlyoutMarker(int toolId) {
  const int i = IndexOf(toolId);
  if (i < 0 || tools[size_t(i)].hasFlyout) return;
  tools[size_t(i)].hasFlyout = true;
  Refresh(false);
}

void CImageToolRail::LoadIcon(ImageToolEntry& tool) {
  // Cleared first, so every way out without a decoded image leaves no icon and Draw falls back to
  // the glyph.
  tool.icon.reset();
  // An override wins over the bundled file. If the override cannot be read, the bundled file is
  // not tried and the glyph is shown.
  const std::u16string path = !tool.iconOverride.empty() ? tool.iconOverride
                              : !tool.iconFile.empty()   ? ResourceFilePath(tool.iconFile)
                                                         : std::u16string();
  if (path.empty()) return;
  try {
    const std::vector<uint8_t> bytes = platform::ReadFileBytes(platform::Utf16ToUtf8(path), size_t{1} << 20);
    const platform::DecodeResult decoded = platform::DecodeImage(bytes, {512 * 512, 1.0});
    if (decoded.ok() && decoded.image.width > 0) {
      // The surface is handed over with its destroy function, so copies of the entry share one
      // surface, which is freed with the last of them.
      tool.icon.reset(pathlib::SurfaceFromImage(decoded.image), cairo_surface_destroy);
    }
  } catch (const std::exception&) {
    // A missing or unreadable file leaves the tool's built-in glyph.
  }
}

// An empty path removes the override and brings back the entry's own icon file. Setting the same
// path again returns early, so the file is not read a second time.
void CImageToolRail::SetToolIcon(int toolId, const std::u16string& path) {
  const int i = IndexOf(toolId);
  if (i < 0 || tools[size_t(i)].iconOverride == path) return;
  tools[size_t(i)].iconOverride = path;
  LoadIcon(tools[size_t(i)]);
  Refresh(false);
}

void CImageToolRail::SetToolFace(int toolId, int glyph, std::u16string tooltip) {
  const int i = IndexOf(toolId);
  if (i < 0) return;
  tools[size_t(i)].glyph = glyph;
  tools[size_t(i)].tooltip = std::move(tooltip);
  // OnMotion sets the tooltip only when the hovered button changes, so a new text for the button
  // already under the mouse has to be pushed here.
  if (hover_ == i) SetToolTip(platform::ui::ToWx(tools[size_t(i)].tooltip));
  Refresh(false);
}

void CImageToolRail::OpenFlyout(int index, bool held) {
  // The press is ended completely before the callback runs: with pressed_ at -1 the coming
  // mouse-up chooses no tool, and with the capture released the flyout can get the mouse. The held
  // argument is true when a hold or a drag opened the flyout and false for a click on the corner
  // mark.
  holdTimer_.Stop();
  pressed_ = -1;
  if (HasCapture()) ReleaseMouse();
  Refresh(false);
  const Rect r = ToolRect(size_t(index));
  const wxPoint topLeft = ClientToScreen(wxPoint(r.left, r.top));
  // The button's tip would lie over the flyout; it comes back on the next hover.
  UnsetToolTip();
  // Forgetting the hovered button makes the next motion over the same button count as a change;
  // otherwise OnMotion would return early and the tooltip would stay off.
  hover_ = -1;
  if (onFlyout) onFlyout(tools[size_t(index)].id, wxRect(topLeft, wxSize(r.Width(), r.Height())), held);
}

Rect CImageToolRail::ToolRect(size_t index) const {
  // Also keeps the division by the number of tools below from running on an empty list.
  if (index >= tools.size()) return {};
  // Buttons are 30 px square, smaller when a short pane could not show them
  // all (never below 18 px).
  int gaps = ScaleForDpi(4) + ScaleForDpi(2) * static_cast<int>(tools.size() - 1);
  for (const ImageToolEntry& tool : tools) gaps += tool.separatorBefore ? ScaleForDpi(10) : 0;
  // At 100% scaling, 15 tools with two separators have 4 + 28 + 20 = 52 pixels of gaps. A 500
  // pixel pane then gives (500 - 52) / 15 = 29 pixel buttons. At 300 pixels the result is 16,
  // which is raised to 18, so the last buttons run past the bottom edge.
  const int fitting = (GetClientSize().y - gaps) / static_cast<int>(tools.size());
  const int side = std::clamp(fitting, ScaleForDpi(18), ScaleForDpi(30));
  const int left = (GetClientSize().x - side) / 2;
  int top = ScaleForDpi(4);
  for (size_t i = 0; i <= index; ++i) {
    // The separator belongs above its own button, so it is added for the requested index too,
    // before the loop stops.
    if (tools[i].separatorBefore) top += ScaleForDpi(10);
    if (i == index) break;
    top += side + ScaleForDpi(2);
  }
  return {left, top, left + side, top + side};
}

// Gaps and separator space belong to no button and give -1, which callers use as "nothing".
int CImageToolRail::HitTest(wxPoint p) const {
  for (size_t i = 0; i < tools.size(); ++i) {
    if (ToolRect(i).Contains({p.x, p.y})) return static_cast<int>(i);
  }
  return -1;
}

int CImageToolRail::IndexOf(int toolId) const {
  for (size_t i = 0; i < tools.size(); ++i) {
    if (tools[i].id == toolId) return static_cast<int>(i);
  }
  return -1;
}

void CImageToolRail::SetToggled(int toolId, bool on) {
  const int i = IndexOf(toolId);
  if (i < 0 || tools[i].toggledOn == on) return;
  tools[i].toggledOn = on;
  Refresh(false);
}

bool CImageToolRail::Toggled(int toolId) const {
  const int i = IndexOf(toolId);
  return i >= 0 && tools[i].toggledOn;
}

void CImageToolRail::Draw(cairo_t* cr, int width, int height) {
  ::ui::FillRect(cr, {0, 0, width, height}, palette.StripBack);
  for (size_t i = 0; i < tools.size(); ++i) {
    const ImageToolEntry& tool = tools[i];
    const Rect r = ToolRect(i);
    if (tool.separatorBefore) {
      // The middle of the 10 pixel separator space; the extra half puts a one-pixel line on a
      // pixel row instead of smearing it over two.
      const double y = r.top - ScaleForDpi(5) + 0.5;
      ::ui::DrawLine(cr, r.left + 4, y, r.right - 4, y, palette.InputBorder);
    }
    // Toggle tools light up by their own flag and the others by currentTool, so a toggle can be
    // lit together with the current tool. A button that is only pressed gets the background
    // without the accent frame.
    const bool active = tool.toggle ? tool.toggledOn : tool.id == currentTool;
    const bool lit = active || pressed_ == static_cast<int>(i);
    if (lit) {
      ::ui::FillRect(cr, r, palette.SelectionBack);
      if (active) ::ui::FrameRect(cr, r, palette.Accent);
    } else if (hover_ == static_cast<int>(i)) {
      ColorRef blend = 0;
      for (int shift = 0; shift < 24; shift += 8) {
        const unsigned a = (palette.StripBack >> shift) & 0xFF, b = (palette.SelectionBack >> shift) & 0xFF;
        // Mixes nine parts strip with eight parts selection colour, channel by channel. The
        // weights add up to 17, so a result stays within 0 to 255 and cannot spill into the next
        // channel: 255 and 0 give 2295 / 17 = 135.
        blend |= ((9 * a + 8 * b) / 17) << shift;
      }
      ::ui::FillRect(cr, r, blend);
    }
    const Rect inner = r.Inset(ScaleForDpi(5), ScaleForDpi(5));
    if (tool.icon && inner.Width() > 0 && inner.Height() > 0) {
      ::ui::DrawIconBitmap(cr, tool.icon.get(), inner.left, inner.top, inner.right, inner.bottom, ::ui::IsDarkTheme(theme),
                           1.0f);
    } else {
      DrawToolGlyph(cr, tool.glyph ? tool.glyph : tool.id, inner, active ? palette.Text : palette.SecondaryText);
    }
    if (tool.hasFlyout) {
      const double rx = r.right - ScaleForDpi(3), by = r.bottom - ScaleForDpi(3), k = ScaleForDpi(4);
      SetColour(cr, palette.Text);
      cairo_move_to(cr, rx - k, by);
      cairo_line_to(cr, rx, by - k);
      cairo_line_to(cr, rx, by);
      cairo_close_path(cr);
      cairo_set_line_width(cr, 1);
      // The path is kept so the stroke can follow the same triangle and thicken its edges.
      cairo_fill_preserve(cr);
      cairo_stroke(cr);
    }
  }
}

void CImageToolRail::OnDown(wxMouseEvent& e) {
  const int at = HitTest(e.GetPosition());
  if (at >= 0 && tools[size_t(at)].hasFlyout) {
    const Rect r = ToolRect(size_t(at));
    const int corner = ScaleForDpi(10);
    // The corner zone opens the flyout straight away and returns before pressed_ is set, so
    // releasing the button there does not choose the tool as well.
    if (e.GetX() >= r.right - corner && e.GetY() >= r.bottom - corner) {
      OpenFlyout(at, false);
      return;
    }
  }
  pressed_ = at;
  pressPoint_ = e.GetPosition();
  // With the mouse captured, a release outside the rail still reaches OnUp, which then cancels the
  // press instead of leaving the button lit.
  if (pressed_ >= 0) platform::ui::CaptureMouseIfShown(*this);
  if (pressed_ >= 0 && tools[size_t(pressed_)].hasFlyout) holdTimer_.StartOnce(350);
  Refresh(false);
}

void CImageToolRail::OnUp(wxMouseEvent& e) {
  holdTimer_.Stop();
  // The press is copied and cleared before the callback, so a handler that changes the rail or
  // opens a window finds no press in progress. The tool is chosen only if the release lands on the
  // button where the press began.
  const int pressed = pressed_;
  pressed_ = -1;
  if (HasCapture()) ReleaseMouse();
  Refresh(false);
  if (pressed >= 0 && HitTest(e.GetPosition()) == pressed && onToolChosen) onToolChosen(tools[pressed].id);
}

void CImageToolRail::OnMotion(wxMouseEvent& e) {
  // Dragging more than 4 scaled pixels along either axis opens the flyout without waiting for the
  // hold timer. Tools without a flyout keep their press and can still be cancelled by releasing
  // elsewhere.
  if (pressed_ >= 0 && tools[size_t(pressed_)].hasFlyout &&
      (std::abs(e.GetX() - pressPoint_.x) > ScaleForDpi(4) || std::abs(e.GetY() - pressPoint_.y) > ScaleForDpi(4))) {
    OpenFlyout(pressed_, true);
    return;
  }
  const int hover = HitTest(e.GetPosition());
  if (hover == hover_) return;
  hover_ = hover;
  if (hover >= 0) {
    SetToolTip(platform::ui::ToWx(tools[hover].tooltip));
  } else {
    UnsetToolTip();
  }
  Refresh(false);
}

void CImageToolRail::OnLeave(wxMouseEvent&) {
  if (hover_ < 0) return;
  hover_ = -1;
  Refresh(false);
}

std::vector<uint32_t> PictureEditorSwatches() {
  static constexpr uint32_t kRgb[] = {
      0x000000, 0x333333, 0x666666, 0x999999, 0xCCCCCC, 0xFFFFFF, 0x8B0000, 0xD62828, 0xFF3B30, 0xFF6B6B,
      0xC2410C, 0xF97316, 0xFDBA74, 0xB45309, 0xFACC15, 0xFDE68A, 0x14532D, 0x16A34A, 0x4ADE80, 0x86EFAC,
      0x0F766E, 0x14B8A6, 0x06B6D4, 0x67E8F9, 0x1E3A8A, 0x2563EB, 0x3B82F6, 0x93C5FD, 0x4C1D95, 0x7C3AED,
      0xA78BFA, 0x86198F, 0xDB2777, 0xF472B6, 0x78350F, 0xA16207, 0xD6A76A};
  std::vector<uint32_t> out;
  // The table is written as 0xRRGGBB, but ColorRef keeps red in the low byte, so the outer bytes
  // swap: 0xF97316 becomes 0x1673F9.
  for (uint32_t rgb : kRgb) out.push_back((rgb >> 16 & 0xFF) | (rgb & 0xFF00) | (rgb & 0xFF) << 16);
  return out;
}

CColorPaletteBar::CColorPaletteBar(wxWindow* parent, wxWindowID id) : CairoWindow(parent, id) {
  SetName("ColorPaletteBar");
  Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& e) { PickAt(e.GetPosition(), true); });
  Bind(wxEVT_RIGHT_DOWN, [this](wxMouseEvent& e) { PickAt(e.GetPosition(), false); });
  Bind(wxEVT_MOTION, &CColorPaletteBar::OnMotion, this);
  Bind(wxEVT_LEAVE_WINDOW, [this](wxMouseEvent&) {
    if (hover_ >= 0) {
      hover_ = -1;
      Refresh(false);
    }
  });
  SetToolTip(TooltipAt(0));
}

wxString CColorPaletteBar::TooltipAt(int x) const {
  if (x < ScaleForDpi(34)) return "Current fill (front) and outline (back).";
  return "Colour palette\nLeft-click a swatch to set the fill, right-click to set the outline; the crossed swatch means "
         "none.\nWith something selected the colour applies to it, otherwise to the next shape you draw. Fill opacity "
         "is the slider above.";
}

Rect CColorPaletteBar::SwatchRect(int cell) const {
  const int side = ScaleForDpi(18);
  // Cell 0 is the "none" swatch and cell n shows swatches[n - 1]. At 100% scaling cell 3 starts at
  // 38 + 3 * 19 = 95 and ends at 113, leaving one pixel before the next.
  const int left = ScaleForDpi(34 + 4) + cell * ScaleForDpi(19);
  const int top = (GetClientSize().y - side) / 2;
  return {left, top, left + side, top + side};
}

int CColorPaletteBar::HitTest(wxPoint p) const {
  // The limit is inclusive because the "none" cell makes one more cell than there are swatches.
  for (int cell = 0; cell <= static_cast<int>(swatches.size()); ++cell) {
    if (SwatchRect(cell).Contains({p.x, p.y})) return cell;
  }
  return -1;
}

void CColorPaletteBar::PickAt(wxPoint p, bool toFill) {
  if (!IsThisEnabled()) return;
  const int cell = HitTest(p);
  if (cell < 0 || !onColour) return;
  if (cell == 0) {
    // "None" is reported as colour 0 with the present flag false, so it differs from picking
    // black, which has the flag true. The bar does not change its own fill or outline squares
    // here; they show what is stored in its fields.
    onColour(0, false, toFill);
  } else {
    onColour(swatches[cell - 1], true, toFill);
  }
}

void CColorPaletteBar::OnMotion(wxMouseEvent& e) {
  const wxString tip = TooltipAt(e.GetX());
  // The tooltip depends on the x position rather than the cell, so it is checked before the early
  // return below, and replaced only when its text differs.
  if (tip != GetToolTipText()) SetToolTip(tip);
  const int hover = HitTest(e.GetPosition());
  if (hover == hover_) return;
  hover_ = hover;
  Refresh(false);
}

void CColorPaletteBar::Draw(cairo_t* cr, int width, int height) {
  ::ui::FillRect(cr, {0, 0, width, height}, palette.StripBack);
  // Disabled, every colour fades most of the way into the strip.
  const bool enabled = IsThisEnabled();
  auto shown = [&](ColorRef c) { return enabled ? c : ::ui::BlendColor(palette.StripBack, c, 0.7); };
  const ColorRef cross = shown(::ui::MakeColor(200, 40, 40));
  auto square = [&](const Rect& r, ColorRef colour, bool present) {
    ::ui::FillRect(cr, r, shown(present ? colour : palette.InputBack));
    ::ui::FrameRect(cr, r, shown(palette.InputBorder));
    if (!present) ::ui::DrawLine(cr, r.left + 2, r.bottom - 3, r.right - 2, r.top + 1, cross);
  };
  const int s = ScaleForDpi(16), t = (height - s) / 2;
  // The outline square goes first because the fill square overlaps its lower left part and must
  // end up in front.
  square({ScaleForDpi(10), t - ScaleForDpi(3), ScaleForDpi(10) + s, t - ScaleForDpi(3) + s}, outlineColour,
         outlinePresent);
  square({ScaleForDpi(3), t + ScaleForDpi(3), ScaleForDpi(3) + s, t + ScaleForDpi(3) + s}, fillColour, fillPresent);
  for (int cell = 0; cell <= static_cast<int>(swatches.size()); ++cell) {
    const Rect r = SwatchRect(cell);
    // Cells run left to right, so once one does not fit completely the later ones cannot either.
    if (r.right > width) break;
    if (cell == 0) {
      square(r, 0, false);
    } else {
      ::ui::FillRect(cr, r, shown(swatches[cell - 1]));
      ::ui::FrameRect(cr, r, shown(palette.InputBorder));
    }
    if (enabled && cell == hover_) ::ui::FrameRect(cr, {r.left - 1, r.top - 1, r.right + 1, r.bottom + 1}, palette.Accent);
  }
}

CStatusLineWnd::CStatusLineWnd(wxWindow* parent, wxWindowID id) : CairoWindow(parent, id) {
  SetName("ImageStatusLine");
}

// The height is not checked here: this text stays on the bottom row and is cut with an ellipsis,
// so only the readout can change the height.
void CStatusLineWnd::SetText(const std::u16string& text) {
  if (text == text_) return;
  text_ = text;
  Refresh(false);
}

void CStatusLineWnd::SetReadout(const std::u16string& text, bool warning) {
  if (text == readout_ && warning == warning_) return;
  readout_ = text;
  warning_ = warning;
  Refresh(false);
  CheckHeight();
}

void CStatusLineWnd::CheckHeight() {
  const wxSize size = GetSize();
  // Skipped until the window has a width, since wrapping to nothing would be meaningless. The line
  // does not resize itself: the owner is expected to read HeightFor in the callback and lay it out
  // again.
  if (size.x > 0 && onHeightChanged && HeightFor(size.x) != size.y) onHeightChanged();
}

std::vector<std::u16string> CStatusLineWnd::ReadoutLines(int width) const {
  const ::ui::FontSpec font = StatusFont();
  // Wraps to the width inside the 8 pixel side margins and measures with the same font Draw uses,
  // so the height, the text limit and the painting agree on the line breaks.
  return WrapStatusReadout(readout_, width - 2 * ScaleForDpi(8), [&font](std::u16string_view text) {
    return ::ui::DefaultTextMeasurer().TextWidth(font, std::u16string(text));
  });
}

Rect CStatusLineWnd::TextRect(int width, int height) const {
  Rect r{ScaleForDpi(8), height - ScaleForDpi(22), width - ScaleForDpi(8), height};
  const std::vector<std::u16string> lines = ReadoutLines(width);
  if (!lines.empty()) {
    const int readoutWidth = ::ui::DefaultTextMeasurer().TextWidth(StatusFont(), lines.back());
    // Only the last readout line shares the bottom row with the text. At 600 pixels wide with a
    // last line of 150, the text ends at 592 - 150 - 16 = 426. A readout too wide for this leaves
    // an empty rectangle, not a reversed one.
    r.right = std::max(r.left, r.right - readoutWidth - ScaleForDpi(16));
  }
  return r;
}

int CStatusLineWnd::HeightFor(int width) const {
  const size_t lines = ReadoutLines(width).size();
  // No line or one line takes 22 pixels and each further line adds 15, so three lines need 52.
  // Draw places its rows by the same numbers; change both together.
  return ScaleForDpi(22) + (lines > 1 ? int(lines - 1) * ScaleForDpi(15) : 0);
}

void CStatusLineWnd::Draw(cairo_t* cr, int width, int height) {
  ::ui::FillRect(cr, {0, 0, width, height}, palette.StripBack);
  ::ui::FillRect(cr, {0, 0, width, 1}, palette.InputBorder);
  if (text_.empty() && readout_.empty()) return;
  const ::ui::FontSpec font = StatusFont();
  const unsigned flags = ::ui::kTextVCenter | ::ui::kTextEndEllipsis;
  const std::vector<std::u16string> lines = ReadoutLines(width);
  if (!lines.empty()) {
    // Rows of 15 pixels, the last one centred in the 22 pixels a single row has.
    const int pitch = ScaleForDpi(15), rows = int(lines.size());
    // Rows are placed up from the bottom edge: three rows in a height of 52 start at 0, 15 and 30.
    // If the window is still too short, the upper rows are cut off and the last one stays visible.
    const int top = height - ScaleForDpi(22) - (rows - 1) * pitch;
    const ColorRef colour = !warning_                      ? palette.ControlText
                            : ::ui::IsDarkTheme(theme) ? ::ui::MakeColor(240, 96, 84)
                                                           : ::ui::MakeColor(192, 32, 32);
    for (int row = 0; row < rows; ++row) {
      const int y = top + row * pitch;
      // Row rectangles are 22 pixels high but only 15 apart, so they overlap; the text is centred
      // in them, which keeps the lines evenly spaced.
      const Rect r{ScaleForDpi(8), y, width - ScaleForDpi(8), row == rows - 1 ? height : y + ScaleForDpi(22)};
      ::ui::DrawTextInRect(cr, font, lines[size_t(row)], r, colour, flags | ::ui::kTextRight);
    }
  }
  ::ui::DrawTextInRect(cr, font, text_, TextRect(width, height), palette.ControlText, flags);
}

}  // namespace pictureeditor::ui
