// Layout, icons, painting, mouse and command states of the toolbar host.
#include "ui/ToolbarHostWnd.h"

#include <wx/settings.h>
#include <wx/tooltip.h>
#include <wx/toplevel.h>

#include <algorithm>

#include "platform/Dpi.h"
#include "platform/Folders.h"
#include "platform/TextConvert.h"
#include "platform/ui/MouseCapture.h"
#include "platform/ui/WxText.h"
#include "ui/DpiScale.h"
#include "ui/Drawing.h"
#include "ui/TextPainter.h"
#include "ui/WxBridge.h"

namespace ui {
namespace {

// Turns a list of button specs into laid-out, painted and clickable items and sends their commands
// to the top-level window. SetButtons builds `items_`, RecalcLayout gives the items their
// rectangles, and painting and hit testing read those. Icons pass through two caches, decoded
// surfaces first and scaled copies second, which have to be cleared when anything baked into them
// changes. Enabled and checked states come from UpdateCmdUI, which asks the command target about
// one item after another.
std::u16string Trim(std::u16string_view text) {
  size_t begin = 0;
  while (begin < text.size() && (text[begin] == u' ' || text[begin] == u'\t')) ++begin;
  size_t end = text.size();
  while (end > begin && (text[end - 1] == u' ' || text[end - 1] == u'\t')) --end;
  return std::u16string(text.substr(begin, end - begin));
}

// The weights add up to 1000, so the result stays within 0 to 255 and a grey keeps its own value:
// 0xF8F8F8 gives 248.
int Brightness(ColorRef c) { return (RedOf(c) * 299 + GreenOf(c) * 587 + BlueOf(c) * 114) / 1000; }

// Inverts red, green and blue of a premultiplied ARGB surface, keeping alpha.
void InvertSurface(cairo_surface_t* surface) {
  // Cairo requires a flush before its pixels are touched directly and mark_dirty afterwards;
  // otherwise it may work with outdated contents.
  cairo_surface_flush(surface);
  unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < cairo_image_surface_get_height(surface); ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(data + y * stride);
    for (int x = 0; x < cairo_image_surface_get_width(surface); ++x) {
      const std::uint32_t p = row[x];
      const std::uint32_t a = p >> 24;
      // Premultiplied channels run from 0 to alpha, so the inverse is taken from alpha instead of
      // 255: alpha 128 and channel 100 give 28. The min keeps the unsigned subtraction from
      // wrapping when a channel exceeds its alpha.
      auto inv = [a](std::uint32_t c) { return a - std::min(c, a); };
      row[x] = (a << 24) | (inv((p >> 16) & 0xFF) << 16) | (inv((p >> 8) & 0xFF) << 8) | inv(p & 0xFF);
    }
  }
  cairo_surface_mark_dirty(surface);
}

// A greyed copy: each pixel's luminance mixed a quarter toward `tint`, alpha
// at 115/255.
cairo_surface_t* DisabledCopy(cairo_surface_t* source, ColorRef tint) {
  const int w = cairo_image_surface_get_width(source);
  const int h = cairo_image_surface_get_height(source);
  cairo_surface_t* copy = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  cairo_surface_flush(source);
  const unsigned char* in = cairo_image_surface_get_data(source);
  unsigned char* out = cairo_image_surface_get_data(copy);
  const int inStride = cairo_image_surface_get_stride(source);
  const int outStride = cairo_image_surface_get_stride(copy);
  for (int y = 0; y < h; ++y) {
    const auto* src = reinterpret_cast<const std::uint32_t*>(in + y * inStride);
    auto* dst = reinterpret_cast<std::uint32_t*>(out + y * outStride);
    for (int x = 0; x < w; ++x) {
      const std::uint32_t p = src[x];
      const std::uint32_t a = p >> 24;
      // A fully transparent pixel has no colour to recover, and unpremultiply would divide by
      // zero.
      if (a == 0) {
        dst[x] = 0;
        continue;
      }
      auto unpremultiply = [a](std::uint32_t c) { return std::min<std::uint32_t>(255, c * 255 / a); };
      const std::uint32_t r = unpremultiply((p >> 16) & 0xFF);
      const std::uint32_t g = unpremultiply((p >> 8) & 0xFF);
      const std::uint32_t b = unpremultiply(p & 0xFF);
      // The weights add up to 256, so white keeps a luminance of 255.
      const std::uint32_t lum = (b * 29 + r * 77 + g * 150) / 256;
      const std::uint32_t na = a * 115 / 255;
      // The mixed value is multiplied by the new alpha again, since the copy is premultiplied too.
      // An opaque white pixel with a tint channel of 150 gives na = 115, a mix of (765 + 150) / 4
      // = 228 and a stored channel of 228 * 115 / 255 = 102.
      auto channel = [&](int t) { return ((3 * lum + static_cast<std::uint32_t>(t)) / 4) * na / 255; };
      dst[x] = (na << 24) | (channel(RedOf(tint)) << 16) | (channel(GreenOf(tint)) << 8) | channel(BlueOf(tint));
    }
  }
  cairo_surface_mark_dirty(copy);
  // The caller owns the copy and must destroy it.
  return copy;
}

}  // namespace

// The painting code picks these by position: 0 background, 1 bottom line and separators, 2 hover
// fill, 3 frame for hover and press, 4 pressed fill, 5 and 6 checked fill and frame, 7 tint of
// greyed icons, 8 button label, 9 disabled text, 10 text labels and arrows. Reordering them here
// means changing Draw and DrawItem as well.
ToolbarHostColors MakeToolbarHostColors(int) {
  return {0xF8F8F8, 0xDADADA, 0xF9F2EC, 0xE3C4AA, 0xF5E8DE, 0xF8ECE2, 0xDABA9E, 0x969696, 0x1E1E1E, 0x8C8C8C, 0x484848};
}

// Fills the same positions as MakeToolbarHostColors. Hover, pressed and checked items share one
// fill and one frame here.
ToolbarHostColors MakePaneToolbarColors(const ThemePalette& palette, ColorRef back, ColorRef line) {
  const ColorRef hover = palette.SelectionBack;
  const ColorRef frame = palette.Accent;
  // Dark greys read on the light themes' backs; the theme's text where they
  // would not.
  const auto readable = [&](ColorRef text) {
    // The same text is drawn on the plain background and on the hover fill, so it has to reach the
    // contrast on both; failing on either one selects the theme's text colour.
    for (const ColorRef fill : {back, hover}) {
      if (ContrastRatio(text, fill) < kBodyTextContrast) return palette.Text;
    }
    return text;
  };
  return {back,  line, hover, frame, hover, hover, frame, palette.SecondaryText, readable(MakeColor(30, 30, 30)),
          MakeColor(140, 140, 140), readable(MakeColor(72, 72, 72))};
}

CToolbarHostWnd::CToolbarHostWnd(wxWindow* parent, wxWindowID id)
    : CairoWindow(parent, id, wxDefaultPosition, wxSize(0, 0), wxCLIP_SIBLINGS | wxCLIP_CHILDREN) {
  SetLabel("ToolbarHost");
  SetCursor(wxCursor(wxCURSOR_ARROW));
  // Layout measures text with `font_`, so the font is loaded before size events can arrive.
  UpdateFonts();
  Bind(wxEVT_SIZE, &CToolbarHostWnd::OnSize, this);
  Bind(wxEVT_MOTION, &CToolbarHostWnd::OnMotion, this);
  Bind(wxEVT_LEAVE_WINDOW, &CToolbarHostWnd::OnLeave, this);
  Bind(wxEVT_LEFT_DOWN, &CToolbarHostWnd::OnDown, this);
  // A quick second press arrives as a double click; sending it to OnDown lets that click run its
  // command too.
  Bind(wxEVT_LEFT_DCLICK, &CToolbarHostWnd::OnDown, this);
  Bind(wxEVT_LEFT_UP, &CToolbarHostWnd::OnUp, this);
  Bind(wxEVT_MOUSE_CAPTURE_LOST, &CToolbarHostWnd::OnCaptureLost, this);
}

CToolbarHostWnd::~CToolbarHostWnd() {
  // wxWidgets does not allow a window to be destroyed while it still holds the mouse capture.
  if (HasCapture()) ReleaseMouse();
  ClearIconCaches();
}

void CToolbarHostWnd::SetButtons(const std::vector<ToolbarButtonSpec>& specs) {
  items_ = MakeToolbarItems(specs, commandStrings);
  // The old indexes refer to the replaced list, and RecalcLayout reads the hover index for the
  // tooltip, so both are reset first. `overflow_` is cleared here because RecalcLayout can only
  // turn it on.
  hoverIndex_ = -1;
  pressedIndex_ = -1;
  overflow_ = false;
  RecalcLayout();
  UpdateCmdUI();
  Refresh();
}

int CToolbarHostWnd::GetDpi() const {
  const int dpi = platform::CurrentDpi();
  return dpi > 0 ? dpi : 96;
}

void CToolbarHostWnd::UpdateFonts() {
  const int dpi = GetDpi();
  // `fontDpi_` records the resolution the font was loaded for. GetDpi never returns 0, so callers
  // store 0 in it to force a reload.
  if (fontDpi_ == dpi) return;
  font_ = FontSpecFromWx(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
  fontDpi_ = dpi;
}

// BaseIcon applies the same test while decoding and caches the outcome. A change of colors[0] that
// crosses 140 therefore reaches icons already decoded only after ClearIconCaches.
bool CToolbarHostWnd::IconsInverted() const { return invertIconsOnDark && Brightness(colors[0]) < 140; }

void CToolbarHostWnd::ClearIconCaches() {
  for (auto& [key, surface] : baseIcons_) {
    // The maps own their surfaces. A null entry is normal: it remembers an icon that could not be
    // loaded.
    if (surface) cairo_surface_destroy(surface);
  }
  baseIcons_.clear();
  for (auto& [key, sizes] : scaledIcons_) {
    for (auto& [size, surface] : sizes) {
      if (surface) cairo_surface_destroy(surface);
    }
  }
  scaledIcons_.clear();
}

void CToolbarHostWnd::SetHeight(int h) {
  // Anything below 25 becomes 24, so 10 gives 24 while 25 stays 25. The comparison with the
  // current height follows the clamp, so repeated small values do no work.
  if (h < 25) h = 24;
  if (h == height) return;
  height = h;
  fontDpi_ = 0;
  UpdateFonts();
  ClearIconCaches();
  RecalcLayout();
  Refresh();
  // The host only records its height and does not resize itself; the top-level window has to lay
  // out its children again.
  if (wxWindow* top = wxGetTopLevelParent(this)) top->Layout();
}

void CToolbarHostWnd::SetButtonPadding(int padding) {
  if (padding == buttonPadding) return;
  buttonPadding = padding;
  RecalcLayout();
  Refresh();
}

void CToolbarHostWnd::EnableIconInversion() {
  if (invertIconsOnDark) return;
  invertIconsOnDark = true;
  fontDpi_ = 0;
  UpdateFonts();
  // Icons decoded so far hold their original colours and would otherwise go on being served from
  // the caches.
  ClearIconCaches();
  RecalcLayout();
  Refresh();
}

std::filesystem::path CToolbarHostWnd::IconPath(const std::u16string& name) const {
  std::filesystem::path folder = iconFolder;
  if (iconFolderRelative && !folder.is_absolute()) {
    try {
      // If the executable's folder cannot be determined, the exception is swallowed and the folder
      // stays relative, which means relative to the working directory.
      folder = platform::ExecutableFolder() / folder;
    } catch (const std::exception&) {
    }
  }
  std::u16string file = Trim(name);
  // A name without a dot gets the extension, so "save" becomes "save.png"; a name with a dot
  // anywhere is taken as it is.
  if (file.find(u'.') == std::u16string::npos) file += u".png";
  return folder / std::filesystem::path(platform::Utf16ToUtf8(file));
}

// Returns a surface that the cache owns, or null; callers must not destroy it. Failures are cached
// as well, so a missing file is tried once and not again on each paint.
cairo_surface_t* CToolbarHostWnd::BaseIcon(const ToolbarHostItem& item) {
  const bool keepColors = item.spec.kind == kToolbarPushButton && item.spec.button.keepIconColors;
  // The keep-colours flag is part of the key because one file may be needed both inverted and in
  // its own colours.
  const std::string key = std::to_string(item.IconSource()) + "|" + (keepColors ? "1" : "0") + "|" +
                          platform::Utf16ToUtf8(item.IconName());
  if (auto found = baseIcons_.find(key); found != baseIcons_.end()) return found->second;
  cairo_surface_t* surface = nullptr;
  // Only icon files exist in this program; other sources name nothing.
  if (item.IconSource() == 1) {
    cairo_surface_t* loaded = cairo_image_surface_create_from_png(IconPath(item.IconName()).c_str());
    // Cairo reports a failed load through the surface's status, not through a null pointer. The
    // surface it returned is destroyed below in either case.
    if (cairo_surface_status(loaded) == CAIRO_STATUS_SUCCESS && cairo_image_surface_get_width(loaded) > 0 &&
        cairo_image_surface_get_height(loaded) > 0) {
      // Decoded PNGs may be RGB24; the drawing code wants premultiplied ARGB.
      const int w = cairo_image_surface_get_width(loaded);
      const int h = cairo_image_surface_get_height(loaded);
      surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
      cairo_t* cr = cairo_create(surface);
      cairo_set_source_surface(cr, loaded, 0, 0);
      cairo_paint(cr);
      cairo_destroy(cr);
      if (invertIconsOnDark && Brightness(colors[0]) < 140 && !keepColors) InvertSurface(surface);
    }
    cairo_surface_destroy(loaded);
  }
  baseIcons_[key] = surface;
  return surface;
}

cairo_surface_t* CToolbarHostWnd::ScaledIcon(const ToolbarHostItem& item, int pixelHeight) {
  if (item.IconName().empty()) return nullptr;
  pixelHeight = std::max(1, pixelHeight);
  const std::string key = std::to_string(item.IconSource()) + "|" + std::to_string(item.CommandId()) + "|" +
                          platform::Utf16ToUtf8(item.IconName());
  auto& sizes = scaledIcons_[key];
  if (auto found = sizes.find(pixelHeight); found != sizes.end()) return found->second;
  cairo_surface_t* base = BaseIcon(item);
  cairo_surface_t* scaled = nullptr;
  if (base) {
    const int bw = cairo_image_surface_get_width(base);
    const int bh = cairo_image_surface_get_height(base);
    // The width follows the icon's proportions: a 32 by 16 icon at height 24 becomes 48 wide.
    // BaseIcon hands out only surfaces with a positive height, so the division is defined.
    const int w = std::max(1, MulDiv(bw, pixelHeight, bh));
    scaled = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, pixelHeight);
    cairo_t* cr = cairo_create(scaled);
    DrawIconBitmap(cr, base, 0, 0, w, pixelHeight, false, 1.0f);
    cairo_destroy(cr);
  }
  sizes[pixelHeight] = scaled;
  return scaled;
}

void CToolbarHostWnd::RecalcLayout() {
  const wxSize client = GetClientSize();
  const FontSpec font = font_;
  ToolbarMeasures measures;
  measures.textWidth = [font](std::u16string_view text) { return DefaultTextMeasurer().TextWidth(font, text); };
  // Measuring goes through ScaledIcon, so a layout pass already decodes icons and fills both
  // caches.
  measures.iconWidth = [this](const ToolbarHostItem& item, int pixelHeight) {
    cairo_surface_t* icon = ScaledIcon(item, pixelHeight);
    return icon ? cairo_image_surface_get_width(icon) : 0;
  };
  // The layout call stands first in the `||` so that it runs even when `overflow_` is already
  // true. Once set, the flag holds until SetButtons.
  overflow_ = LayoutToolbarItems(items_, client.x, client.y, GetDpi(), buttonPadding, measures) || overflow_;
  UpdateTooltip();
}

int CToolbarHostWnd::HitTest(Point point) const {
  for (size_t i = 0; i < items_.size(); ++i) {
    // Disabled items are found too, so they can show a tooltip; the press handlers check `enabled`
    // themselves. An empty rectangle marks an item that is not on show, and Draw skips it as well.
    if (items_[i].IsClickable() && !items_[i].rect.IsEmpty() && items_[i].rect.Contains(point)) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

std::u16string CToolbarHostWnd::TooltipFor(int index) const {
  // An index of -1, meaning no item under the pointer, gives an empty text, which makes
  // UpdateTooltip remove the tooltip.
  if (index < 0 || index >= static_cast<int>(items_.size())) return {};
  const ToolbarHostItem& item = items_[static_cast<size_t>(index)];
  if (item.tooltipTitle.empty()) return item.tooltipText;
  if (item.tooltipText.empty()) return item.tooltipTitle;
  return item.tooltipTitle + u"\n" + item.tooltipText;
}

void CToolbarHostWnd::UpdateTooltip() {
  const std::u16string tip = TooltipFor(hoverIndex_);
  if (tip.empty()) {
    UnsetToolTip();
  } else {
    SetToolTip(platform::ui::ToWx(tip));
  }
}

wxWindow* CToolbarHostWnd::CommandTarget() {
  // Should the host itself be the top-level window, commands go to its parent, which may be null;
  // callers check for that.
  if (wxWindow* top = wxGetTopLevelParent(this); top && top != this) return top;
  return GetParent();
}

void CToolbarHostWnd::SendCommand(int commandId) {
  if (commandId == 0) return;
  wxWindow* target = CommandTarget();
  if (!target) return;
  wxCommandEvent event(wxEVT_MENU, commandId);
  event.SetEventObject(this);
  target->GetEventHandler()->ProcessEvent(event);
}

void CToolbarHostWnd::UpdateCmdUI() {
  wxWindow* target = CommandTarget();
  bool relayout = false;
  bool repaint = false;
  for (ToolbarHostItem& item : items_) {
    if (!item.IsClickable()) continue;
    // These defaults stand when no handler answers, so an unhandled command leaves its item
    // enabled and unchecked.
    bool enabled = true;
    bool checked = false;
    const int command = item.CommandId();
    if (command == 0) {
      // Without a command there is nobody to ask, so the state given in the spec stays in force.
      enabled = item.spec.kind == kToolbarGroupToggle ? item.spec.groupEnabled : item.spec.button.enabled;
    } else if (target) {
      // The update handler runs inside this loop, which holds a reference into `items_`, so it
      // must not call SetButtons.
      wxUpdateUIEvent event(command);
      event.SetEventObject(this);
      if (target->GetEventHandler()->ProcessEvent(event)) {
        if (event.GetSetEnabled()) enabled = event.GetEnabled();
        if (item.spec.kind == kToolbarPushButton && event.GetSetChecked()) checked = event.GetChecked();
        if (item.spec.kind == kToolbarPushButton && event.GetSetText()) {
          const std::u16string text = platform::ui::FromWx(event.GetText());
          if (text != item.spec.button.label) {
            item.spec.button.label = text;
            // A new label can change the item's width, so the whole row is laid out again, once,
            // after the loop.
            relayout = true;
          }
        }
      }
    }
    if (enabled != item.enabled || checked != item.checked) repaint = true;
    item.enabled = enabled;
    item.checked = checked;
  }
  if (relayout) RecalcLayout();
  if (relayout || repaint) Refresh(false);
}

// wxWidgets calls this during idle time, which keeps the items in step with the program without
// explicit calls.
void CToolbarHostWnd::UpdateWindowUI(long) { UpdateCmdUI(); }

void CToolbarHostWnd::Draw(cairo_t* cr, int width, int clientHeight) {
  const int dpi = GetDpi();
  auto M = [dpi](int v) { return ScaleAtDpi(v, dpi); };
  FillRect(cr, Rect{0, 0, width, clientHeight}, colors[0]);
  const int line = std::max(1, M(1));
  FillRect(cr, Rect{0, clientHeight - line, width, clientHeight}, colors[1]);
  for (size_t i = 0; i < items_.size(); ++i) {
    if (!items_[i].rect.IsEmpty()) DrawItem(cr, items_[i], static_cast<int>(i));
  }
}

void CToolbarHostWnd::DrawItem(cairo_t* cr, const ToolbarHostItem& item, int index) {
  const int dpi = GetDpi();
  auto M = [dpi](int v) { return ScaleAtDpi(v, dpi); };
  const Rect& r = item.rect;
  if (item.spec.kind == kToolbarSeparator) {
    const int x = (r.left + r.right) / 2;
    FillRect(cr, Rect{x, r.top + M(3), x + std::max(1, M(1)), r.bottom - M(3)}, colors[1]);
    return;
  }
  if (item.spec.kind == kToolbarTextLabel) {
    DrawTextInRect(cr, font_, item.spec.text, Rect{r.left + M(6), r.top, r.right - M(6), r.bottom}, colors[10],
                   kTextVCenter | kTextEndEllipsis);
    return;
  }
  // Pressed goes before hover and hover before checked, so a checked item shows its own fill only
  // while the pointer is elsewhere. Disabled items get no fill, even when checked.
  if (item.enabled) {
    if (index == pressedIndex_) {
      FillRect(cr, r, colors[4]);
      FrameRect(cr, r, colors[3]);
    } else if (index == hoverIndex_) {
      FillRect(cr, r, colors[2]);
      FrameRect(cr, r, colors[3]);
    } else if (item.checked) {
      FillRect(cr, r, colors[5]);
      FrameRect(cr, r, colors[6]);
    }
  }
  const bool group = item.spec.kind == kToolbarGroupToggle;
  const int iconHeight = ToolbarPaintIconHeight(r.Height(), dpi);
  cairo_surface_t* icon = item.IconName().empty() ? nullptr : ScaledIcon(item, iconHeight);
  const ToolbarButtonParts parts = ToolbarButtonPartsFor(item, icon ? cairo_image_surface_get_width(icon) : 0, dpi);
  const int contentRight = parts.contentRight;
  auto drawIcon = [&](int left) {
    const int w = cairo_image_surface_get_width(icon);
    const int top = r.top + (r.Height() - iconHeight) / 2;
    if (item.enabled) {
      DrawIconBitmap(cr, icon, left, top, left + w, top + iconHeight, false, 1.0f);
    } else {
      // The grey copy is made anew for each paint and destroyed right after drawing, so it needs
      // no clearing when the tint changes.
      cairo_surface_t* grey = DisabledCopy(icon, colors[7]);
      DrawIconBitmap(cr, grey, left, top, left + w, top + iconHeight, false, 1.0f);
      cairo_surface_destroy(grey);
    }
  };
  if (!parts.label.IsEmpty()) {
    if (icon) drawIcon(r.left + M(8));
    DrawTextInRect(cr, font_, item.spec.button.label, parts.label, item.enabled ? colors[8] : colors[9],
                   kTextVCenter | kTextEndEllipsis | (icon ? 0u : static_cast<unsigned>(kTextCenter)));
  } else if (icon) {
    drawIcon(r.left + (contentRight - r.left - cairo_image_surface_get_width(icon)) / 2);
  }
  // The item names an icon that could not be loaded; a plain frame marks its place.
  if (!item.IconName().empty() && !icon) {
    FrameRect(cr, Rect{r.left + M(10), r.top + M(8), r.right - M(10), r.bottom - M(8)}, 0xAAAAAA);
  }
  if (!parts.menuArrow.empty()) {
    const ColorRef arrow = MixWeighted(colors[0], 3, item.enabled ? colors[10] : colors[9], 2);
    FillPolygon(cr, parts.menuArrow, arrow);
  }
  if (group) {
    // The arrow part starts 16 units from the right edge but at least 10 from the left. At 96 dpi
    // an item from 0 to 100 puts the divider at 84, and one only 20 wide puts it at 10. The part
    // is purely visual: a click anywhere on the toggle flips it.
    const int x = std::max(r.left + M(10), r.right - M(2) - M(14));
    FillRect(cr, Rect{x, r.top + M(4), x + std::max(1, M(1)), r.bottom - M(4)}, 0xD0D0D0);
    DrawTextInRect(cr, font_, item.expanded ? u"<" : u">", Rect{x, r.top, r.right - M(2), r.bottom},
                   item.enabled ? colors[10] : colors[9], kTextCenter | kTextVCenter);
  }
}

void CToolbarHostWnd::RefreshItem(int index) {
  // Accepts -1, so callers can pass the hover or pressed index without checking it.
  if (index < 0 || index >= static_cast<int>(items_.size())) return;
  const Rect& r = items_[static_cast<size_t>(index)].rect;
  if (!r.IsEmpty()) RefreshRect(ToWxRect(r), false);
}

void CToolbarHostWnd::OnSize(wxSizeEvent& event) {
  event.Skip();
  RecalcLayout();
  Refresh();
}

void CToolbarHostWnd::OnMotion(wxMouseEvent& event) {
  const int hit = HitTest(PointFromWx(event.GetPosition()));
  if (hit != hoverIndex_) {
    // The item being left and the one being entered are both repainted, on either side of the
    // index change.
    RefreshItem(hoverIndex_);
    hoverIndex_ = hit;
    RefreshItem(hoverIndex_);
    UpdateTooltip();
  }
  event.Skip();
}

void CToolbarHostWnd::OnLeave(wxMouseEvent& event) {
  RefreshItem(hoverIndex_);
  hoverIndex_ = -1;
  event.Skip();
}

void CToolbarHostWnd::OnDown(wxMouseEvent& event) {
  const int hit = HitTest(PointFromWx(event.GetPosition()));
  // Pressing a disabled item records nothing, so the release that follows has no command to run.
  if (hit >= 0 && items_[static_cast<size_t>(hit)].enabled) {
    pressedIndex_ = hit;
    RefreshItem(hit);
    platform::ui::CaptureMouseIfShown(*this);
  }
  event.Skip();
}

void CToolbarHostWnd::OnUp(wxMouseEvent& event) {
  // The capture is given back before the command runs, because its handler may open a menu or
  // dialog that needs the mouse.
  if (HasCapture()) ReleaseMouse();
  const int pressed = pressedIndex_;
  pressedIndex_ = -1;
  RefreshItem(pressed);
  const int hit = HitTest(PointFromWx(event.GetPosition()));
  // The command runs only when the release falls on the item that was pressed; sliding off before
  // letting go cancels it.
  if (pressed >= 0 && hit == pressed && items_[static_cast<size_t>(pressed)].enabled) {
    ToolbarHostItem& item = items_[static_cast<size_t>(pressed)];
    const bool flipped = item.spec.kind == kToolbarGroupToggle;
    if (flipped) item.expanded = !item.expanded;
    // The id is copied and `item` is not used after this. The handler runs inside SendCommand and
    // may call SetButtons, which replaces `items_` and would leave the reference dangling.
    const int command = item.CommandId();
    SendCommand(command);
    if (flipped) RecalcLayout();
    // The command may have changed states or labels, so they are asked for at once instead of at
    // the next idle update.
    UpdateCmdUI();
    Refresh(false);
  }
  event.Skip();
}

// Losing the capture cancels the press without sending a command, and there is nothing left to
// release.
void CToolbarHostWnd::OnCaptureLost(wxMouseCaptureLostEvent&) {
  RefreshItem(pressedIndex_);
  pressedIndex_ = -1;
}

}  // namespace ui
