// Pango text measuring and drawing for the control kit.
#include "ui/TextPainter.h"

#include <pango/pangocairo.h>

#include <memory>

#include "platform/TextConvert.h"

namespace ui {
namespace {

// Measures and paints text with Pango. Both sides fill their layouts through SetLayoutText and
// turn off metric hinting through UseUnroundedAdvances, which keeps measured and painted widths in
// step, so a change to either helper affects both. Measuring reuses long-lived contexts, while
// DrawTextInRect makes one from the cairo context it paints on. The small owning types release
// Pango objects on early returns too.
struct FontDescription {
  explicit FontDescription(const FontSpec& font) : handle(pango_font_description_new()) {
    pango_font_description_set_family(handle, font.face.c_str());
    // An absolute size is in device units times PANGO_SCALE, so pixelHeight does not pass through
    // a points-to-pixels conversion.
    pango_font_description_set_absolute_size(handle, static_cast<double>(font.pixelHeight) * PANGO_SCALE);
    pango_font_description_set_weight(handle, static_cast<PangoWeight>(font.weight));
    if (font.italic) pango_font_description_set_style(handle, PANGO_STYLE_ITALIC);
  }
  ~FontDescription() { pango_font_description_free(handle); }
  FontDescription(const FontDescription&) = delete;
  FontDescription& operator=(const FontDescription&) = delete;
  PangoFontDescription* handle;
};

struct LayoutDeleter {
  void operator()(PangoLayout* layout) const { g_object_unref(layout); }
};
using LayoutPtr = std::unique_ptr<PangoLayout, LayoutDeleter>;

void SetLayoutText(PangoLayout* layout, const FontSpec& font, std::u16string_view text) {
  // The layout copies both the description and the text, so these locals may be freed when the
  // function returns.
  FontDescription description(font);
  pango_layout_set_font_description(layout, description.handle);
  const std::string utf8 = platform::Utf16ToUtf8(text);
  // Pango takes the length in bytes, so the size is that of the UTF-8 string, not of the UTF-16
  // input.
  pango_layout_set_text(layout, utf8.data(), static_cast<int>(utf8.size()));
}

// Glyph advances not rounded to whole device pixels: rounded, they depend on
// the device scale of the surface painted on, so a label measured for the
// layout could come out a pixel or two wider on a scaled back buffer and be
// cut with an ellipsis. Unrounded, measuring and painting agree at any scale.
void UseUnroundedAdvances(PangoContext* context) {
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  pango_cairo_context_set_font_options(context, options);
  // The context keeps its own copy of the options.
  cairo_font_options_destroy(options);
}

struct ContextDeleter {
  void operator()(PangoContext* context) const { g_object_unref(context); }
};
using ContextPtr = std::unique_ptr<PangoContext, ContextDeleter>;

class PangoTextMeasurer final : public TextMeasurer {
 public:
  // The default font map belongs to Pango and is not released here; the context created from it is
  // owned by this object.
  PangoTextMeasurer() : context_(pango_font_map_create_context(pango_cairo_font_map_get_default())) {
    UseUnroundedAdvances(context_);
  }
  ~PangoTextMeasurer() override { g_object_unref(context_); }

  int TextWidth(const FontSpec& font, std::u16string_view text) const override {
    if (text.empty()) return 0;
    LayoutPtr layout(pango_layout_new(context_));
    SetLayoutText(layout.get(), font, text);
    int width = 0;
    pango_layout_get_pixel_size(layout.get(), &width, nullptr);
    return width;
  }

  int TextHeight(const FontSpec& font) const override {
    LayoutPtr layout(pango_layout_new(context_));
    // The height is that of the logical line, ascent plus descent, not of the ink of these two
    // letters.
    SetLayoutText(layout.get(), font, u"Ag");
    int height = 0;
    pango_layout_get_pixel_size(layout.get(), nullptr, &height);
    return height;
  }

  int TextAscent(const FontSpec& font) const override {
    LayoutPtr layout(pango_layout_new(context_));
    SetLayoutText(layout.get(), font, u"Ag");
    // The baseline comes in Pango units and the division drops the fraction, so 11.8 pixels gives
    // 11.
    return pango_layout_get_baseline(layout.get()) / PANGO_SCALE;
  }

 private:
  PangoContext* context_;
};

}  // namespace

const TextMeasurer& DefaultTextMeasurer() {
  // Built on the first call and shared by all later ones, so callers may keep the reference.
  static const PangoTextMeasurer measurer;
  return measurer;
}

int WrappedTextHeight(const FontSpec& font, std::u16string_view text, int width) {
  if (text.empty() || width <= 0) return 0;
  // The lambda runs once; later calls reuse the context and only create a new layout.
  static const ContextPtr context = [] {
    ContextPtr made(pango_font_map_create_context(pango_cairo_font_map_get_default()));
    UseUnroundedAdvances(made.get());
    return made;
  }();
  LayoutPtr layout(pango_layout_new(context.get()));
  SetLayoutText(layout.get(), font, text);
  pango_layout_set_width(layout.get(), width * PANGO_SCALE);
  // Breaks between words, and inside a word only when it does not fit on a line. DrawTextInRect
  // wraps the same way, so a height measured here suits a rectangle of the same width.
  pango_layout_set_wrap(layout.get(), PANGO_WRAP_WORD_CHAR);
  int height = 0;
  pango_layout_get_pixel_size(layout.get(), nullptr, &height);
  return height;
}

void DrawTextInRect(cairo_t* cr, const FontSpec& font, std::u16string_view text, const Rect& rect, ColorRef color,
                    unsigned flags) {
  if (text.empty() || rect.IsEmpty()) return;
  // Made from cr so that the layout takes on the resolution and transformation of the surface
  // being painted.
  const ContextPtr context(pango_cairo_create_context(cr));
  UseUnroundedAdvances(context.get());
  LayoutPtr layout(pango_layout_new(context.get()));
  SetLayoutText(layout.get(), font, text);
  if (flags & kTextWrap) {
    pango_layout_set_width(layout.get(), rect.Width() * PANGO_SCALE);
    pango_layout_set_wrap(layout.get(), PANGO_WRAP_WORD_CHAR);
    if (flags & kTextEndEllipsis) {
      // Without a height, Pango would cut each paragraph to one line. With it, the ellipsis lands
      // on the last line that fits.
      pango_layout_set_height(layout.get(), rect.Height() * PANGO_SCALE);
      pango_layout_set_ellipsize(layout.get(), PANGO_ELLIPSIZE_END);
    }
    // Pango aligns wrapped lines within the layout width, so x stays at the left edge for them;
    // unwrapped text is positioned by hand below.
    pango_layout_set_alignment(layout.get(), (flags & kTextCenter)  ? PANGO_ALIGN_CENTER
                                             : (flags & kTextRight) ? PANGO_ALIGN_RIGHT
                                                                    : PANGO_ALIGN_LEFT);
  } else {
    // Line breaks in the text do not start new lines in this mode.
    pango_layout_set_single_paragraph_mode(layout.get(), TRUE);
    if (flags & kTextEndEllipsis) {
      pango_layout_set_width(layout.get(), rect.Width() * PANGO_SCALE);
      pango_layout_set_ellipsize(layout.get(), PANGO_ELLIPSIZE_END);
    }
  }
  int width = 0;
  int height = 0;
  // Read only after the width, wrapping and ellipsis are set, since they change the size that the
  // placement depends on.
  pango_layout_get_pixel_size(layout.get(), &width, &height);
  double x = rect.left;
  if (!(flags & kTextWrap)) {
    // Text 60 wide in a 100-pixel rectangle starts 20 in. Text 130 wide starts at -15, and the
    // clip trims it on both sides.
    if (flags & kTextCenter) x = rect.left + (rect.Width() - width) / 2;
    else if (flags & kTextRight) x = rect.right - width;
  }
  const double y = (flags & kTextVCenter) ? rect.top + (rect.Height() - height) / 2 : rect.top;
  int clipHeight = rect.Height();
  if ((flags & kTextWrap) && (flags & kTextWholeLines)) {
    // The clip ends below the last line that fits whole.
    int whole = 0;
    PangoLayoutIter* line = pango_layout_get_iter(layout.get());
    do {
      PangoRectangle extent;
      pango_layout_iter_get_line_extents(line, nullptr, &extent);
      // Rounds up to whole pixels so that a line's last partial row counts. In a 40-pixel
      // rectangle, top-aligned lines of 17 end at 17, 34 and 51, so the clip height becomes 34. If
      // even the first line does not fit, it stays 0 and nothing shows.
      const int bottom = (extent.y + extent.height + PANGO_SCALE - 1) / PANGO_SCALE;
      if (y - rect.top + bottom > rect.Height()) break;
      whole = static_cast<int>(y - rect.top) + bottom;
    } while (pango_layout_iter_next_line(line));
    // Both ways out of the loop come here, so the iterator is freed once.
    pango_layout_iter_free(line);
    clipHeight = whole;
  }
  // Confines the clip and colour to this call; without the save, the caller's later drawing would
  // stay clipped to the text rectangle.
  cairo_save(cr);
  cairo_rectangle(cr, rect.left, rect.top, rect.Width(), clipHeight);
  cairo_clip(cr);
  SetSourceColor(cr, color);
  cairo_move_to(cr, x, y);
  pango_cairo_show_layout(cr, layout.get());
  cairo_restore(cr);
  // The path outlives cairo_restore: a current point left here would join
  // the caller's next arc or curve to the text with a stray line.
  cairo_new_path(cr);
}

}  // namespace ui
