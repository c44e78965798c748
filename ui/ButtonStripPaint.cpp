// Painting of button strips with Cairo: each of the eighteen button kinds
// in its enabled, hovered, pressed and disabled looks.
#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>

#include "platform/Folders.h"
#include "platform/Numbers.h"
#include "platform/TextConvert.h"
#include "platform/Unicode.h"
#include "ui/ButtonStrip.h"
#include "ui/Drawing.h"
#include "ui/StripButtonLook.h"
#include "ui/TextPainter.h"

namespace ui {
namespace {

// The fill, label and outline colours a button is painted with at this moment. StateOf derives
// them from what LabelColors gives for the button at rest, then adjusts them for the disabled,
// pressed or hovered state. DrawButton builds one Painter per button, and its methods draw with
// these colours. Checks, icons, close glyphs, sliders and drop-downs choose their colours without
// StateOf.
struct StateColors {
  ColorRef fill;
  ColorRef text;
  ColorRef border;
};

// Pressed wins over hover. With `usePressed` false a pressed button takes the hover look at most,
// which Stepper needs because it darkens just the side part that is held down.
StateColors StateOf(const ButtonStripRenderer& strip, const StripButton& b, bool usePressed = true) {
  const ColorRef background = strip.background;
  const ButtonStripRenderer::TextOnBack label = strip.LabelColors(b);
  // A fill that gave way to its label takes its outline along.
  const bool refilled = label.back != b.spec.fill && label.back != background;
  // A border equal to the fill means no visible outline. It has to follow a changed fill, or the
  // old fill colour would show up as a ring around the button.
  StateColors c{refilled ? label.back : b.spec.fill, label.text,
                refilled && b.spec.border == b.spec.fill ? label.back : b.spec.border};
  const int kind = b.spec.kind;
  if (!b.spec.enabled) {
    // The fill stays as it was. TextButton and MenuOrGroup put the strip background in its place
    // for a disabled button, while ArrowTag and Stepper go on using it.
    c.text = c.border = StripDisabledColor(background);
  } else if (kind != kStripFlat && kind != kStripArrowTag) {
    // Pressed darkens and the pointer lightens, each no further than the
    // label still reads: a white label keeps its contrast on a lighter fill.
    if (usePressed && b.pressed) {
      // c.text must be final by now, because the darkened fill is held to a contrast against
      // exactly that colour.
      c.fill = WithContrast(MultiplyColor(c.fill, 0.7f), c.text, kBodyTextContrast);
      c.border = MultiplyColor(c.border, 0.7f);
    } else if (b.hover) {
      c.fill = WithContrast(MultiplyColor(c.fill, 1.2f), c.text, kBodyTextContrast);
      c.border = MultiplyColor(c.border, 1.2f);
    }
  }
  return c;
}

void RoundedBox(cairo_t* cr, const Rect& r, double radius, ColorRef fill, ColorRef border) {
  if (r.IsEmpty()) return;
  // Half the shorter side is the largest radius that fits: a box 10 wide and 40 high asked for
  // radius 8 gets 5. Pill-shaped callers pass half the height and rely on this when the box is
  // narrower than it is high.
  radius = std::min({radius, r.Width() / 2.0, r.Height() / 2.0});
  const double l = r.left + 0.5, t = r.top + 0.5, rt = r.right - 0.5, b = r.bottom - 0.5;
  // A 2-pixel pen centred half a pixel inside the edge, its outer part cut
  // off at the button's rectangle: a border 1.5 pixels wide.
  cairo_save(cr);
  cairo_rectangle(cr, r.left, r.top, r.Width(), r.Height());
  cairo_clip(cr);
  // Starts without a current point, so that the first arc is not joined by a line to whatever was
  // drawn before. The later arcs are joined by the straight sides, which cairo_arc adds itself.
  cairo_new_sub_path(cr);
  cairo_arc(cr, rt - radius, t + radius, radius, -M_PI / 2, 0);
  cairo_arc(cr, rt - radius, b - radius, radius, 0, M_PI / 2);
  cairo_arc(cr, l + radius, b - radius, radius, M_PI / 2, M_PI);
  cairo_arc(cr, l + radius, t + radius, radius, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
  SetSourceColor(cr, fill);
  // Keeps the path, since the border below strokes the same outline.
  cairo_fill_preserve(cr);
  SetSourceColor(cr, border);
  cairo_set_line_width(cr, 2.0);
  cairo_stroke(cr);
  cairo_restore(cr);
}

// Weighted brightness from 0 to 255, as the weights add up to 100. Grey 127 counts as dark and
// grey 128 as light.
bool IsDarkBackground(ColorRef c) { return (30 * RedOf(c) + 59 * GreenOf(c) + 11 * BlueOf(c)) / 100 < 128; }

// Trims one end per call: the front when `front` is true, else the back. The result is a view into
// the caller's text and must not outlive it. Text made only of spaces becomes empty.
std::u16string_view TrimSpaces(std::u16string_view text, bool front) {
  while (!text.empty() && platform::unicode::IsSpace(front ? text.front() : text.back())) {
    text = front ? text.substr(1) : text.substr(0, text.size() - 1);
  }
  return text;
}

// Icons by file name, loaded at most once per process (failures included).
struct IconCache {
  // Guards all the other members. LoadIcon holds it while reading the file too, so two threads
  // asking for the same name cannot load it twice.
  std::mutex mutex;
  std::filesystem::path folder;
  bool folderSet = false;
  // A null entry records a failed load. The cache owns the surfaces and keeps them for the life of
  // the process, so users of a returned pointer must not destroy it.
  std::map<std::u16string, cairo_surface_t*> icons;
};

// The cache is created on first use, which makes it independent of the order in which static
// objects are initialised.
IconCache& Icons() {
  static IconCache cache;
  return cache;
}

// Returns the cached surface or null. The key is the name alone, without the folder, so a name
// once looked up keeps its result after SetStripIconFolder, even when that result was a failure.
cairo_surface_t* LoadIcon(const std::u16string& name) {
  IconCache& cache = Icons();
  std::lock_guard lock(cache.mutex);
  if (auto it = cache.icons.find(name); it != cache.icons.end()) return it->second;
  cairo_surface_t* icon = nullptr;
  try {
    const auto folder = cache.folderSet ? cache.folder : platform::ExecutableFolder() / "resources";
    const std::filesystem::path file(platform::Utf16ToUtf8(name));
    // Only a bare file name is looked up, inside the resources folder.
    if (file.has_filename() && file == file.filename()) {
      // Cairo reports a failed load through the surface's status and not by a null pointer. The
      // error surface is still a reference that has to be released before null is stored.
      icon = cairo_image_surface_create_from_png((folder / file).c_str());
      if (cairo_surface_status(icon) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(icon);
        icon = nullptr;
      }
    }
  } catch (const std::exception&) {
    icon = nullptr;
  }
  // Reached on failure and after an exception as well, so a bad name costs one attempt and not one
  // per repaint.
  cache.icons[name] = icon;
  return icon;
}

// Draws a single button during one DrawButton call. It holds references to the strip and the
// button, so it must not be kept, and the button list must not change while it is in use.
struct Painter {
  ButtonStripRenderer& strip;
  cairo_t* cr;
  const StripButton& button;
  int S(int v) const { return strip.Scale(v); }
  FontSpec Font() const { return strip.PaintFont(button.spec); }
  // Measures in the font used for painting, which may differ from the one MeasureFont gives for
  // layout.
  int Width(std::u16string_view text) const { return strip.Measurer().TextWidth(Font(), text); }

  void Marks(const Rect& textRect, std::u16string_view text, ColorRef textColor, unsigned flags);
  void Text(const Rect& rect, ColorRef color);
  void FlatWithSuffix(const Rect& rect, ColorRef color);
  // `leadingSpace` keeps that much of the text rectangle's left free.
  void TextButton(Rect rect, double radius, int leadingSpace = 0);
  void ArrowTag(const StateColors& c);
  void Check();
  void Busy();
  void MenuOrGroup(size_t index);
  void Icon();
  void Stepper();
  void Close();
  void Slider();
  void DropDown();
};

// Draws `text` with its marks: a highlight box before, lines after.
void Painter::Marks(const Rect& textRect, std::u16string_view text, ColorRef textColor, unsigned flags) {
  const auto& s = button.spec;
  const int tw = Width(text);
  const int th = strip.Measurer().TextHeight(Font());
  // Text box centred in textRect; the highlight and the lines are placed from it. A text wider
  // than the rectangle gives a `left` outside it.
  const int left = textRect.left + (textRect.Width() - tw) / 2;
  const int top = textRect.top + (textRect.Height() - th) / 2;
  const int baseline = top + strip.Measurer().TextAscent(Font());
  if (s.textMark == 7) {
    // Turns the mark colour into a pale tint: channel 0 becomes 140 and 255 stays 255, since 255 *
    // 23 / 51 is 115. It is painted before the text, which would otherwise be covered.
    FillRect(cr, {left - 2, top, left + tw + 2, top + th}, MapChannels(s.markColor, [](int c) { return 140 + c * 23 / 51; }));
  }
  DrawTextInRect(cr, Font(), text, textRect, textColor, flags);
  if (s.textMark < 1 || s.textMark > 6 || tw <= 0) return;
  // A width of 0 or less still gives a visible line of one pixel.
  const double pen = std::max(1, s.markWidth);
  const int right = left + tw;
  switch (s.textMark) {
    case 1: DrawLine(cr, left, baseline + 2, right, baseline + 2, s.markColor, pen); break;
    case 2:
    case 6: DrawLine(cr, left, top + th / 2 + 2, right, top + th / 2 + 2, s.markColor, pen); break;
    case 3:
      DrawLine(cr, left, baseline + 2, right, baseline + 2, s.markColor, pen);
      DrawLine(cr, left, baseline + 4, right, baseline + 4, s.markColor, pen);
      break;
    case 4: {
      SetSourceColor(cr, s.markColor);
      cairo_set_line_width(cr, pen);
      cairo_move_to(cr, left, baseline + 4);
      bool high = true;
      // Zigzag with a corner every 4 pixels, alternating between 2 and 4 below the baseline. It
      // stops at the last full step: a text 10 wide gets corners at 4 and 8.
      for (int x = left + 4; x <= right; x += 4, high = !high) cairo_line_to(cr, x, baseline + (high ? 2 : 4));
      cairo_stroke(cr);
      break;
    }
    case 5: {
      SetSourceColor(cr, s.markColor);
      cairo_set_line_width(cr, 1.0);
      const double dash[] = {1.0, 1.0};
      cairo_set_dash(cr, dash, 2, 0);
      // The half pixel puts the 1-pixel pen exactly on one row, which keeps the dots sharp.
      cairo_move_to(cr, left, baseline + 2.5);
      cairo_line_to(cr, right, baseline + 2.5);
      cairo_stroke(cr);
      // Back to a solid pen, because the same button may draw more lines after its text, such as
      // the divider of a menu button.
      cairo_set_dash(cr, nullptr, 0, 0);
      break;
    }
    default: break;
  }
}

// Expects that the label ends with the suffix, as Text has checked; the subtraction below would
// wrap round for a longer suffix. The suffix is drawn at the right edge first and the rest of the
// label gets what remains.
void Painter::FlatWithSuffix(const Rect& rect, ColorRef color) {
  const auto& label = button.spec.label;
  const auto& suffix = button.spec.suffix;
  const int suffixWidth = Width(suffix);
  // A suffix wider than the rectangle starts at the left edge, which leaves no room for the rest.
  const int suffixLeft = std::max(rect.left, rect.right - suffixWidth);
  DrawTextInRect(cr, Font(), suffix, {suffixLeft, rect.top, rect.right, rect.bottom}, color, kTextVCenter);
  const std::u16string_view rest = TrimSpaces(std::u16string_view(label).substr(0, label.size() - suffix.size()), false);
  // Keeps the width of one space between the two pieces. In a rectangle 100 wide with a suffix of
  // 30 and a space of 4, the rest gets 66.
  const int room = suffixLeft - Width(u" ") - rect.left;
  const std::u16string head = std::u16string(rest.substr(0, std::min<size_t>(3, rest.size()))) + u"\u2026";
  // The rest is drawn only if its first three characters and an ellipsis fit. Below that it is
  // left out and the suffix stands alone.
  if (!rest.empty() && room >= Width(head)) {
    DrawTextInRect(cr, Font(), rest, {rect.left, rect.top, rect.left + room, rect.bottom}, color,
                   kTextVCenter | kTextEndEllipsis);
  }
}

void Painter::Text(const Rect& rect, ColorRef color) {
  const auto& s = button.spec;
  const bool flat = s.kind == kStripFlat || s.kind == kStripFlatMedium || s.kind == kStripTitle;
  if (flat) {
    const bool endsWithSuffix = !s.suffix.empty() && s.label.size() >= s.suffix.size() &&
                                s.label.compare(s.label.size() - s.suffix.size(), s.suffix.size(), s.suffix) == 0;
    // A label that fits is drawn in one piece by Marks. The split version draws no text marks.
    if (endsWithSuffix && Width(s.label) > rect.Width()) {
      FlatWithSuffix(rect, color);
      return;
    }
    Marks(rect, s.label, color, kTextVCenter | (strip.squeezed ? kTextEndEllipsis : 0u));
    return;
  }
  int padding = s.kind == kStripCompact ? 2 * S(7) : 2 * S(8);
  // Taken from the whole button and not from `rect`, because `padding` already accounts for the
  // room at the sides. A menu button 100 wide at 96 dpi has 100 - 16 - 16 = 68 pixels for text,
  // the same as the text rectangle MenuOrGroup passes.
  int available = button.rect.Width();
  if (s.kind == kStripMenu || s.kind == kStripGroup) available -= S(16);
  const auto label = ShortenStripLabel(s.label, available, padding, [this](std::u16string_view t) { return Width(t); });
  Marks(rect, label, color, kTextCenter | kTextVCenter);
}

// Draws the box, if the kind has one, and then the label. `rect` may be smaller than the button's
// own rectangle, as it is for compact buttons.
void Painter::TextButton(Rect rect, double radius, int leadingSpace) {
  const auto& s = button.spec;
  const StateColors c = StateOf(strip, button);
  const int kind = s.kind;
  if (kind != kStripFlat && kind != kStripFlatMedium && kind != kStripTitle) {
    if (strip.pillShape) radius = rect.Height() / 2.0;
    // A disabled button shows the strip through its box, so only the outline and the label remain.
    RoundedBox(cr, rect, radius, s.enabled ? c.fill : strip.background, c.border);
  }
  Rect textRect;
  if (kind == kStripFlat || kind == kStripFlatMedium || kind == kStripTitle) textRect = rect.Inset(S(4), S(4));
  else if (kind == kStripCompact) textRect = rect.Inset(S(3), 0);
  else textRect = rect.Inset(S(8), S(4));
  // The limit at the right edge makes the text rectangle empty, not inverted, when the leading
  // space uses up the width.
  textRect.left = std::min(textRect.right, textRect.left + leadingSpace);
  Text(textRect, c.text);
}

void Painter::ArrowTag(const StateColors& c) {
  const auto& s = button.spec;
  // Reaches 2 pixels past the button on both sides, towards its neighbours, and stays 2 inside it
  // at the top and bottom.
  const Rect shape{button.rect.left - 2, button.rect.top + 2, button.rect.right + 2, button.rect.bottom - 2};
  // Length of a point. Being half the height, it gives edges of about 45 degrees: a button 40 high
  // has a shape of 36 and points 18 long.
  const int f = shape.Height() / 2;
  const int middle = shape.top + f;
  std::vector<Point> points;
  auto add = [&points](int x, int y) { points.push_back(Point{x, y}); };
  // The corners are added clockwise from the left, so the three blocks must keep their order or
  // the outline would cross itself.
  if (s.pointedLeft) {
    add(shape.left, middle);
    add(shape.left + f, shape.top);
  } else {
    add(shape.left, shape.top);
  }
  if (s.pointedRight) {
    add(shape.right - f, shape.top);
    add(shape.right, middle);
    add(shape.right - f, shape.bottom);
  } else {
    add(shape.right, shape.top);
    add(shape.right, shape.bottom);
  }
  if (s.pointedLeft) add(shape.left + f, shape.bottom);
  else add(shape.left, shape.bottom);
  FillPolygon(cr, points, c.fill);
  // Leaves the points out, so the label is centred on the straight part of the tag.
  const Rect textRect{button.rect.left + (s.pointedLeft ? f : 0), button.rect.top,
                      button.rect.right - (s.pointedRight ? f : 0), button.rect.bottom};
  std::u16string label = s.label;
  // Only a squeezed strip shortens the label: to the short label if that fits, else to one capital
  // letter. A leading '<' is skipped, so "<back" becomes "B" and "next" becomes "N".
  if (strip.squeezed && Width(label) > textRect.Width()) {
    if (!s.shortLabel.empty() && Width(s.shortLabel) <= textRect.Width()) {
      label = s.shortLabel;
    } else {
      label = std::u16string(TrimSpaces(TrimSpaces(label, true), false));
      if (label.size() > 1) {
        const size_t pick = label[0] == u'<' ? 1 : 0;
        label = platform::unicode::ToUpper(std::u16string_view(label).substr(pick, 1));
      }
    }
  }
  Marks(textRect, label, c.text, kTextCenter | kTextVCenter);
}

void Painter::Check() {
  const auto& s = button.spec;
  const Rect& r = button.rect;
  const int th = strip.textHeight;
  const int side = th - S(4);
  // Centres a box of `side` pixels. With a height of 40, a text height of 20 and 96 dpi, `side` is
  // 16 and the box starts 12 below the top.
  const int top = r.top + (r.Height() + S(4) - th) / 2;
  const Rect inner{r.left, top, r.left + side, top + side};
  const Rect box{inner.left - 1, inner.top - 1, inner.right + 1, inner.bottom + 1};
  const ColorRef disabled = StripDisabledColor(strip.background);
  // A disabled box gets neither fill nor tick, even when checked. It differs from an unchecked one
  // by the thinner outline below.
  if (s.checked && s.enabled) {
    FillRect(cr, box, s.fill);
    const double cx = (box.left + box.right) / 2.0, cy = (box.top + box.bottom) / 2.0;
    SetSourceColor(cr, strip.TickColors(button).text);
    cairo_set_line_width(cr, 2.0);
    cairo_move_to(cr, cx - 3, cy);
    cairo_line_to(cr, cx, cy + 3);
    cairo_line_to(cr, cx + 4, cy - 4);
    cairo_stroke(cr);
  }
  const ColorRef outline = !s.enabled ? disabled : (button.hover ? MultiplyColor(s.border, 1.2f) : s.border);
  const double pen = s.checked ? 1.0 : 2.0;
  SetSourceColor(cr, outline);
  cairo_set_line_width(cr, pen);
  // Inset by half the pen so that the whole stroke stays inside `box` at either width.
  cairo_rectangle(cr, box.left + pen / 2, box.top + pen / 2, box.Width() - pen, box.Height() - pen);
  cairo_stroke(cr);
  DrawTextInRect(cr, Font(), s.label, {inner.right + S(8), r.top, r.right, r.bottom},
                 s.enabled ? strip.LabelColors(button).text : disabled, kTextVCenter);
}

void Painter::Busy() {
  // The spinner turns at the button's left end and the label takes the rest,
  // so the two never cover each other.
  const Rect& r = button.rect;
  // Side of the square the spinner turns in, taken from the shorter side of the button. It is zero
  // or negative for very small buttons, which then show just the label.
  const int s = std::min(r.Width(), r.Height()) - S(4);
  // The label starts S(8) + s + S(2) from the left and the spinner ends at S(6) + s, which leaves
  // about S(4) between them.
  TextButton(r, 8, s > 0 ? s + S(2) : 0);
  if (s <= 0) return;
  const StateColors c = StateOf(strip, button);
  const int left = r.left + S(6);
  const int top = r.top + (r.Height() - s) / 2;
  // A button too narrow for the spinner goes without it; its box and label are already painted.
  if (left + s > r.right) return;
  const double cx = left + s / 2.0, cy = top + s / 2.0;
  // About 0.4 of the side, rounded down to thirds of a pixel: a side of 35 gives 84 / 2 / 3 = 14.
  const double radius = (static_cast<int>(3 * s * 0.8) / 2) / 3.0;
  const double angle = strip.spinnerAngle * M_PI / 180.0;
  SetSourceColor(cr, c.text);
  cairo_set_line_width(cr, 4.0);
  // Three quarters of a circle, turned by the spinner angle.
  cairo_new_path(cr);
  cairo_arc_negative(cr, cx, cy, radius, angle, angle - 1.5 * M_PI);
  cairo_stroke(cr);
  // Half the side of the square in the middle, 7 for a side of 35. Its corners lie about 10 from
  // the centre, clear of the ring, whose inner edge is at 12.
  const double half = (static_cast<int>(3 * s * 0.4) / 2) / 3.0;
  cairo_rectangle(cr, cx - half, cy - half, 2 * half, 2 * half);
  cairo_fill(cr);
}

// Needs `index` and not just the button, since a group toggle looks at the buttons that follow it.
void Painter::MenuOrGroup(size_t index) {
  const auto& s = button.spec;
  const StateColors c = StateOf(strip, button);
  const Rect& r = button.rect;
  if (s.kind == kStripGroup) {
    int groupRight = -1;
    // The group runs up to the next kStripFlat button or the end of the strip. If none of its
    // buttons is visible, groupRight stays -1 and no frame is drawn.
    for (size_t i = index + 1; i < strip.buttons.size() && strip.buttons[i].spec.kind != kStripFlat; ++i) {
      if (strip.buttons[i].spec.visible) groupRight = std::max(groupRight, strip.buttons[i].rect.right);
    }
    // Drawn before the toggle's own box, which then covers the part of the frame behind it. A
    // toggle ending at 100 with a group ending at 300 gets a frame from 90 to 312 at 96 dpi.
    if (groupRight >= 0) FrameRect(cr, {r.right - S(10), r.top - S(4), groupRight + S(12), r.bottom + S(4)}, c.border);
  }
  RoundedBox(cr, r, strip.pillShape ? r.Height() / 2.0 : 8.0, s.enabled ? c.fill : strip.background, c.border);
  Rect textRect = r.Inset(S(8), S(4));
  textRect.right -= S(16);
  Text(textRect, c.text);
  const int lineX = r.right - S(4) - S(16);
  DrawLine(cr, lineX, r.top + S(2), lineX, r.bottom - S(2), c.border);
  // Middle of the arrow field, between the divider and S(4) before the right edge: 12 pixels from
  // that edge at 96 dpi.
  const int x = (lineX + r.right - S(4)) / 2;
  const int cy = r.top + r.Height() / 2;
  const int k = S(3);
  std::vector<Point> triangle;
  // A menu's arrow points down. A group's points right while the group is hidden and left while it
  // is shown.
  if (s.kind == kStripMenu) triangle = {{x - k, cy - k}, {x + k, cy - k}, {x, cy + k}};
  else if (strip.IsGroupHidden(index)) triangle = {{x - k, cy - k}, {x + k, cy}, {x - k, cy + k}};
  else triangle = {{x + k, cy - k}, {x - k, cy}, {x + k, cy + k}};
  FillPolygon(cr, triangle, c.text);
}

void Painter::Icon() {
  const auto& s = button.spec;
  const Rect& r = button.rect;
  const bool dark = IsDarkBackground(strip.background);
  ColorRef back = strip.background;
  if (s.enabled && button.pressed) {
    // Moves the background towards white on a dark strip and towards black on a light one, so the
    // change shows on both. Pressed maps 0 to 46 or 255 to 209; hover is weaker, with 24 and 231.
    back = MapChannels(back, [dark](int c) { return (c * 209 + (dark ? 46 * 255 : 0)) / 255; });
  } else if (s.enabled && button.hover) {
    back = MapChannels(back, [dark](int c) { return (c * 77 + (dark ? 24 * 85 : 0)) / 85; });
  }
  FillRect(cr, r, back);
  if (s.iconFile.empty()) return;
  cairo_surface_t* icon = LoadIcon(s.iconFile);
  const int smaller = std::min(r.Width(), r.Height());
  // The background is already filled, so an icon that failed to load still leaves a button that
  // reacts to the pointer.
  if (!icon || cairo_image_surface_get_width(icon) <= 0 || smaller < 5) return;
  // An even side with at least 2 pixels free around it: a button of 33 gives 2 * (29 / 2) = 28.
  const int side = 2 * ((smaller - 4) / 2);
  const int left = r.left + (r.Width() - side) / 2;
  const int top = r.top + (r.Height() - side) / 2;
  DrawIconBitmap(cr, icon, left, top, left + side, top + side, dark, 1.0f);
}

void Painter::Stepper() {
  const auto& s = button.spec;
  // Without the pressed look, as only the part under the press is darkened, in partFill.
  const StateColors c = StateOf(strip, button, false);
  const ButtonStripRenderer::StepperParts parts = strip.StepperPartsOf(button);
  FillRect(cr, parts.box, c.fill);
  const Rect& inner = parts.inner;
  if (inner.IsEmpty()) return;
  const Rect& leftPart = parts.left;
  const Rect& rightPart = parts.right;
  const Rect& middlePart = parts.middle;
  // A press shows only while this button is both the strip's pressed one and marked as pressed
  // itself.
  const bool pressedHere = strip.pressedId == s.id && button.pressed;
  // `part` is -1 for left and 1 for right, the same values PartAt returns.
  auto partFill = [&](int part) {
    const ColorRef shade = MultiplyColor(c.fill, 0.95f);
    return pressedHere && strip.pressedPart == part ? MultiplyColor(shade, 0.92f) : shade;
  };
  FillRect(cr, leftPart, partFill(-1));
  FillRect(cr, rightPart, partFill(1));
  ColorRef middleFill = c.fill;
  if (s.kind == kStripColorStepper && !s.colorItems.empty()) {
    // AddButton clamps the index, but the fields can be changed afterwards. An index outside the
    // list falls back to the first item.
    const size_t at = s.colorIndex >= 0 && static_cast<size_t>(s.colorIndex) < s.colorItems.size() ? s.colorIndex : 0;
    middleFill = s.colorItems[at].color;
  }
  FillRect(cr, middlePart, middleFill);
  const ColorRef disabled = StripDisabledColor(strip.background);
  const ColorRef line = s.enabled ? c.border : disabled;
  DrawLine(cr, leftPart.right, inner.top, leftPart.right, inner.bottom, line);
  DrawLine(cr, rightPart.left, inner.top, rightPart.left, inner.bottom, line);
  const ColorRef text = s.enabled ? c.text : disabled;
  const ColorRef arrow = MixColor(text, 127, c.fill, 128);
  for (int part : {-1, 1}) {
    const Rect& p = part < 0 ? leftPart : rightPart;
    // Half width and half height of the arrow, limited so that it stays legible in small parts and
    // modest in large ones: a part 12 wide gives 3, and one of 24 gives 5.
    const int hw = std::clamp(p.Width() / 4, 3, 5);
    const int hh = std::clamp(p.Height() / 3, 4, 6);
    const int cx = p.left + p.Width() / 2, cy = p.top + p.Height() / 2;
    if (part < 0) FillPolygon(cr, {{cx - hw, cy}, {cx + hw, cy - hh}, {cx + hw, cy + hh}}, arrow);
    else FillPolygon(cr, {{cx + hw, cy}, {cx - hw, cy - hh}, {cx - hw, cy + hh}}, arrow);
  }
  if (s.kind == kStripChoice && !s.choiceItems.empty()) {
    const size_t at = s.choiceIndex >= 0 && static_cast<size_t>(s.choiceIndex) < s.choiceItems.size() ? s.choiceIndex : 0;
    DrawTextInRect(cr, Font(), s.choiceItems[at].text, middlePart.Inset(S(6), S(2)), text, kTextCenter | kTextVCenter);
  }
}

void Painter::Close() {
  const auto& s = button.spec;
  // Fixed grey used when the button is disabled, in place of StripDisabledColor.
  ColorRef color = 0x787878;
  const ColorRef glyph = strip.LabelColors(button).text;
  if (s.enabled) color = button.pressed ? MultiplyColor(glyph, 0.75f) : button.hover ? MultiplyColor(glyph, 1.25f) : glyph;
  const Rect r = button.rect.Inset(S(3), S(3));
  SetSourceColor(cr, color);
  cairo_set_line_width(cr, std::max(1, S(2)));
  cairo_move_to(cr, r.left, r.top);
  cairo_line_to(cr, r.right, r.bottom);
  cairo_move_to(cr, r.right, r.top);
  cairo_line_to(cr, r.left, r.bottom);
  cairo_stroke(cr);
}

void Painter::Slider() {
  const auto& s = button.spec;
  const Rect& r = button.rect;
  const bool active = s.enabled && (button.hover || button.pressed);
  const ColorRef disabled = StripDisabledColor(strip.background);
  const ButtonStripRenderer::SliderLook look = strip.SliderColors(button);
  // A disabled slider's bar fades most of the way into its track.
  const ColorRef fill = !s.enabled ? BlendColor(look.track.back, look.bar.back, 0.7)
                        : active   ? MultiplyColor(look.bar.back, 1.08f)
                                   : look.bar.back;
  const ColorRef border = s.enabled ? s.border : disabled;
  FillRect(cr, r, look.track.back);
  // The divisor is at least 1, so an empty or reversed range does not divide by zero, and the
  // clamp keeps the bar inside the track. With a range of 0 to 100, value 25 and width 80, the bar
  // is 20 wide.
  const double x = std::clamp(static_cast<double>(s.sliderValue - s.sliderMin) / std::max(s.sliderMax - s.sliderMin, 1), 0.0, 1.0);
  const int bar = static_cast<int>(x * r.Width() + 0.5);
  if (bar > 0) FillRect(cr, {r.left, r.top, r.left + bar, r.bottom}, fill);
  FrameRect(cr, r, border);
  // The caption lies over the bar and the track: each part of it in the
  // colour that reads on what is behind it.
  const std::u16string caption = s.sliderCaption + platform::Utf8ToUtf16(platform::FormatInt(s.sliderValue));
  // The two parts meet at the end of the bar, so every column of the caption belongs to exactly
  // one of them. At either end of the range one part is empty and skipped.
  const Rect parts[] = {{r.left, r.top, r.left + bar, r.bottom}, {r.left + bar, r.top, r.right, r.bottom}};
  const ColorRef colours[] = {s.enabled ? look.bar.text : disabled, s.enabled ? look.track.text : disabled};
  for (int part = 0; part < 2; ++part) {
    if (parts[part].IsEmpty()) continue;
    cairo_save(cr);
    cairo_rectangle(cr, parts[part].left, parts[part].top, parts[part].Width(), parts[part].Height());
    cairo_clip(cr);
    // Laid out in the whole of `r` both times, with only the clip differing. Centring it in each
    // part would break the caption apart at the end of the bar.
    DrawTextInRect(cr, Font(), caption, r, colours[part], kTextCenter | kTextVCenter);
    cairo_restore(cr);
  }
}

void Painter::DropDown() {
  const auto& s = button.spec;
  const Rect& r = button.rect;
  const bool active = s.enabled && (button.hover || button.pressed);
  const ButtonStripRenderer::TextOnBack label = active ? StripLabelColorsNow(strip, button) : strip.LabelColors(button);
  const ColorRef fill = label.back;
  const ColorRef disabled = StripDisabledColor(strip.background);
  const ColorRef text = s.enabled ? label.text : disabled;
  FillRect(cr, r, fill);
  FrameRect(cr, r, s.enabled ? s.border : disabled);
  // Ends S(16) + S(6) before the right edge to keep the label off the arrow, which is centred in
  // that S(16) field.
  const Rect textRect{r.left + S(6), r.top, r.right - S(16) - S(6), r.bottom};
  if (!textRect.IsEmpty()) DrawTextInRect(cr, Font(), s.label, textRect, text, kTextVCenter | kTextEndEllipsis);
  const int x = r.right - (S(16) / 2 + S(6));
  const int m = std::max(S(16) / 4, 3);
  const int cy = r.top + r.Height() / 2;
  // The triangle is `m` high and 2 * m wide: with m = 4 it runs from 2 above the middle to 2 below
  // it.
  FillPolygon(cr, {{x - m, cy - m / 2}, {x + m, cy - m / 2}, {x, cy + m - m / 2}}, text);
}

}  // namespace

// Takes the same lock as LoadIcon. To affect an icon it must be called before that icon is first
// looked up.
void SetStripIconFolder(std::filesystem::path folder) {
  IconCache& cache = Icons();
  std::lock_guard lock(cache.mutex);
  cache.folder = std::move(folder);
  cache.folderSet = true;
}

// Asks the same cache as painting, so the answer matches what Icon will find. Icon also draws
// nothing on a button under 5 pixels.
bool StripIconLoads(const std::u16string& name) {
  cairo_surface_t* icon = LoadIcon(name);
  return icon && cairo_image_surface_get_width(icon) > 0;
}

// Label and background as painted in the current state, for kinds whose label sits on a fill.
// Disabled buttons and labels lying on the strip itself return their colours at rest.
ButtonStripRenderer::TextOnBack StripLabelColorsNow(const ButtonStripRenderer& strip, const StripButton& button) {
  const ButtonStripRenderer::TextOnBack rest = strip.LabelColors(button);
  if (!button.spec.enabled) return rest;
  if (button.spec.kind == kStripDropDown) {
    // A drop-down lightens a little under the pointer and when pressed.
    if (!button.hover && !button.pressed) return rest;
    // The lighter fill is held to the label's contrast, as in StateOf, and the label colour itself
    // does not change.
    return {rest.text, WithContrast(MultiplyColor(rest.back, 1.08f), rest.text, kBodyTextContrast)};
  }
  if (rest.back == strip.background) return rest;
  const StateColors c = StateOf(strip, button);
  return {c.text, c.fill};
}

// Uses the rectangle the last layout gave the button. The save and restore around the switch keep
// pen, dash and clip settings from reaching the next button.
void ButtonStripRenderer::DrawButton(cairo_t* cr, size_t index) {
  const StripButton& button = buttons[index];
  Painter p{*this, cr, button};
  cairo_save(cr);
  switch (button.spec.kind) {
    case kStripCheck: p.Check(); break;
    case kStripBusy: p.Busy(); break;
    case kStripMenu:
    case kStripGroup: p.MenuOrGroup(index); break;
    case kStripIcon: p.Icon(); break;
    case kStripArrowTag: p.ArrowTag(StateOf(*this, button)); break;
    case kStripColorStepper:
    case kStripChoice: p.Stepper(); break;
    case kStripClose: p.Close(); break;
    case kStripSlider: p.Slider(); break;
    case kStripDropDown: p.DropDown(); break;
    case kStripCompact: {
      Rect r = button.rect;
      // A compact button is only a little higher than its text and centred in its rectangle: with
      // a height of 39 and a text height of 20, it is 26 high and starts 6 down. The S(4) taken
      // off at the right sets it apart from what follows.
      const int height = std::min(r.Height(), textHeight + Scale(6));
      r.top += (r.Height() - height) / 2;
      r.bottom = r.top + height;
      r.right = std::max(r.left, r.right - Scale(4));
      p.TextButton(r, 5);
      break;
    }
    default: p.TextButton(button.rect, 8); break;
  }
  cairo_restore(cr);
}

void ButtonStripRenderer::Paint(cairo_t* cr, const Rect& r) {
  stripRect = r;
  if (r.Width() <= 0) return;
  cairo_save(cr);
  cairo_rectangle(cr, r.left, r.top, r.Width(), r.Height());
  cairo_clip(cr);
  FillRect(cr, r, background);
  // Must come before the loop, which draws with the rectangles set here.
  Layout(r);
  // Painted in list order, so the buttons of a group land on top of the frame their toggle drew.
  for (size_t i = 0; i < buttons.size(); ++i) {
    if (buttons[i].spec.visible) DrawButton(cr, i);
  }
  // The part of the strip its buttons occupy, cut to `r` where the content is wider.
  activeRect = {std::max(r.left, contentLeft), r.top, std::min(r.right, contentRight), r.bottom};
  cairo_restore(cr);
}

}  // namespace ui
