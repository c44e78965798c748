// Button strip buttons, measuring, layout, squeezing and hit tests.
#include "ui/ButtonStrip.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "platform/Dpi.h"
#include "platform/TextConvert.h"
#include "ui/DpiScale.h"

namespace ui {

// Does the button strip's work that needs no window: it builds buttons, measures them by kind,
// places them in a rectangle and answers which button or value lies at a point. Layout picks one
// placement by orientation and alignment, then wraps or squeezes a left or right row that came out
// too wide. The rectangles it stores in the buttons are what the hit tests, stepper parts and
// slider values are computed from, so a layout has to come before them. Sizes are given at 96 dpi
// and scaled with the renderer's dpi.
StripButtonSpec MakeStripButtonSpec(int id, std::u16string label, ColorRef fill, ColorRef text, ColorRef border,
                                    int kind) {
  StripButtonSpec spec;
  spec.id = id;
  spec.label = std::move(label);
  spec.fill = fill;
  spec.text = text;
  spec.border = border;
  spec.kind = kind;
  return spec;
}

// Tries the whole label, then its first character, then nothing. With 50 available and a padding
// of 8, a label 60 wide fails at 68, but a first letter 9 wide fits at 17.
std::u16string ShortenStripLabel(std::u16string_view label, int available, int padding,
                                 const std::function<int(std::u16string_view)>& width) {
  if (label.empty() || width(label) + padding <= available) return std::u16string(label);
  size_t end = 0;
  // Decoding finds where the first character ends, so one that takes two UTF-16 units is not cut
  // in half.
  platform::DecodeUtf16At(label, end);
  const std::u16string_view first = label.substr(0, end);
  if (width(first) + padding <= available) return std::u16string(first);
  return {};
}

ColorRef StripDisabledColor(ColorRef b) {
  // Light colours, with a channel average above 127, are darkened: 255 becomes 215.
  if ((RedOf(b) + GreenOf(b) + BlueOf(b)) / 3 > 127) return MapChannels(b, [](int c) { return c * 215 / 255; });
  // Dark colours are lifted instead: 0 becomes 40, while 255 stays 255, so no channel can
  // overflow.
  return MapChannels(b, [](int c) { return (c * 43 + 2040) / 51; });
}

// A dpi of 0 or less takes the current one. The measurer is kept by pointer and must outlive the
// renderer. Fonts and margins are scaled here once, so a later change of dpi leaves them as they
// are.
ButtonStripRenderer::ButtonStripRenderer(const TextMeasurer& measurer, int stripDpi)
    : dpi(stripDpi > 0 ? stripDpi : platform::CurrentDpi()), measurer_(&measurer) {
  mediumFont = {"Segoe UI", Scale(12), 500};
  normalFont = {"Segoe UI", Scale(12), 400};
  titleFont = {"Segoe UI", Scale(14), 600};
  textHeight = measurer_->TextHeight(mediumFont);
  topMargin = Scale(8);
  bottomMargin = Scale(8);
  gap = Scale(8);
  buttonHeight = Scale(39);
}

int ButtonStripRenderer::Scale(int value96) const { return ScaleAtDpi(value96, dpi); }

// Brings the indices into range: 5 with three items becomes 2, and an empty list gives 0. Adding
// can move the buttons in memory, so pointers from Find or HitTest must not be kept across it.
void ButtonStripRenderer::AddButton(const StripButtonSpec& spec) {
  StripButton button;
  button.spec = spec;
  auto clampIndex = [](int index, size_t count) {
    return count == 0 ? 0 : std::clamp(index, 0, static_cast<int>(count) - 1);
  };
  button.spec.colorIndex = clampIndex(spec.colorIndex, spec.colorItems.size());
  button.spec.choiceIndex = clampIndex(spec.choiceIndex, spec.choiceItems.size());
  buttons.push_back(std::move(button));
}

// The first match wins, so a later button with the same id can't be reached by id.
StripButton* ButtonStripRenderer::Find(int id) {
  for (auto& button : buttons) {
    if (button.spec.id == id) return &button;
  }
  return nullptr;
}

// True means the label changed. The button's width follows at the next layout.
bool ButtonStripRenderer::SetButtonText(int id, std::u16string_view text) {
  StripButton* button = Find(id);
  if (!button || button->spec.label == text) return false;
  button->spec.label = std::u16string(text);
  return true;
}

// Overwrites the colours of the kinds listed below, including any set by hand. Other kinds keep
// theirs, and buttons added later are not touched.
void ButtonStripRenderer::ApplyStyle(const ButtonStripStyle& style) {
  const auto& s = style.slots;
  background = s[17];
  textColor = style.text;
  for (auto& button : buttons) {
    auto& b = button.spec;
    auto set = [&b](ColorRef fill, ColorRef text, ColorRef border) {
      b.fill = fill;
      b.text = text;
      b.border = border;
    };
    switch (b.kind) {
      case kStripNormal: set(s[6], s[7], s[8]); break;
      case kStripPrimary: set(s[0], s[1], s[2]); break;
      case kStripSecondary: set(s[9], s[10], s[11]); break;
      case kStripFlat:
      case kStripFlatMedium: set(s[12], s[13], s[14]); break;
      case kStripCheck: set(s[15], s[1], s[16]); break;
      default: break;
    }
  }
}

bool ButtonStripRenderer::SetLabelFont(const std::string& face, int height96, int weight) {
  if (face.empty() || height96 <= 0) return false;
  const FontSpec font{face, Scale(height96), weight};
  // Compared after scaling, so false means either a rejected argument or the font already in use.
  if (font == titleFont) return false;
  titleFont = font;
  return true;
}

FontSpec ButtonStripRenderer::MeasureFont(const StripButtonSpec& spec) const {
  const bool flat = spec.kind == kStripFlat || spec.kind == kStripFlatMedium;
  // An explicit size applies to the two flat kinds and fixes the weight at 400, even for the
  // medium one.
  if (flat && spec.fontSize > 0) return {normalFont.face, Scale(spec.fontSize), 400};
  if (spec.kind == kStripFlat || spec.kind == kStripArrowTag) return normalFont;
  if (spec.kind == kStripTitle) return titleFont;
  return mediumFont;
}

// Differs from MeasureFont for check, choice and compact buttons: they are painted in the normal
// font but measured in the medium one.
FontSpec ButtonStripRenderer::PaintFont(const StripButtonSpec& spec) const {
  const bool flat = spec.kind == kStripFlat || spec.kind == kStripFlatMedium;
  if (flat && spec.fontSize > 0) return {normalFont.face, Scale(spec.fontSize), 400};
  switch (spec.kind) {
    case kStripFlat:
    case kStripCheck:
    case kStripArrowTag:
    case kStripChoice:
    case kStripCompact: return normalFont;
    case kStripTitle: return titleFont;
    default: return mediumFont;
  }
}

// Sized for the widest item, not the chosen one, so stepping doesn't change the button's width. At
// 96 dpi, a height of 23 and a widest text of 50 give max(29, 70) = 70.
int ButtonStripRenderer::ChoicePartWidth(const StripButtonSpec& spec, int innerHeight) const {
  if (spec.choiceWidth > 0) return Scale(spec.choiceWidth);
  int widest = 0;
  const FontSpec font = MeasureFont(spec);
  for (const auto& item : spec.choiceItems) widest = std::max(widest, measurer_->TextWidth(font, item.text));
  return std::max(innerHeight + Scale(6), std::max(widest, Scale(18)) + Scale(20));
}

// `h` is the height between the margins, as several kinds grow with it. The result is in device
// pixels, before widthPercent is applied.
int ButtonStripRenderer::MeasuredWidth(const StripButtonSpec& spec, int h) const {
  auto text = [&] { return measurer_->TextWidth(MeasureFont(spec), spec.label); };
  switch (spec.kind) {
    case kStripFlat:
    case kStripFlatMedium:
    case kStripTitle: return text() + Scale(8);
    case kStripCheck: return text() + textHeight + Scale(4);
    case kStripMenu: return text() + Scale(48);
    case kStripArrowTag:
      // Each pointed side adds half the height: 11 for a height of 23.
      return text() + Scale(2) + (spec.pointedLeft ? h / 2 : 0) + (spec.pointedRight ? h / 2 : 0);
    // A swatch with an arrow part on each side: at 96 dpi and a height of 23, 24 + 2 * 16 = 56.
    case kStripColorStepper: return std::max(Scale(24), h) + 2 * std::max(Scale(16), h / 2);
    case kStripChoice: return ChoicePartWidth(spec, h) + 2 * std::max(Scale(16), h / 2);
    case kStripClose: return h / 2;
    case kStripCompact: return text() + Scale(18);
    // Room for the spinner beside the label: a square of the height less 4.
    case kStripBusy: return text() + Scale(32) + std::max(0, h - Scale(2));
    case kStripSlider: return Scale(spec.sliderWidth > 0 ? spec.sliderWidth : 80);
    case kStripDropDown:
      // The fixed box width counts in right-aligned strips; elsewhere the label decides.
      if (spec.boxWidth > 0 && alignment == kStripRight) return Scale(spec.boxWidth);
      return text() + Scale(32);
    default: return text() + Scale(32);
  }
}

// A strip 39 high with margins of 8 leaves 23; one lower than its margins gives 0, not a negative
// height.
int ButtonStripRenderer::InnerHeight(const Rect& r) const {
  return std::max(0, (r.bottom - bottomMargin) - (r.top + topMargin));
}

namespace {

// Truncates: 75 at 50 percent gives 37.
int ScaledWidth(int measured, int percent) {
  return static_cast<int>(static_cast<double>(measured) * percent / 100.0);
}

}  // namespace

// Walks backwards from the right edge, so the last button added is the rightmost and the order of
// adding reads left to right. In a strip 400 wide with gaps of 8, widths 60 and 80 land at 244 to
// 304 and 312 to 392.
void ButtonStripRenderer::LayoutRight(const Rect& r) {
  const int h = InnerHeight(r);
  const int top = r.top + topMargin;
  int x = r.right - gap;
  int smallestLeft = x;
  for (auto it = buttons.rbegin(); it != buttons.rend(); ++it) {
    if (!it->spec.visible) continue;
    if (it->spec.kind == kStripClose) {
      it->rect = {x - h / 2, top, x, top + h / 2};
    } else {
      it->rect = {x - ScaledWidth(MeasuredWidth(it->spec, h), it->spec.widthPercent), top, x, top + h};
    }
    smallestLeft = std::min(smallestLeft, it->rect.left);
    x = it->rect.left - gap;
  }
  contentLeft = smallestLeft;
  contentRight = r.right;
  // Includes the gap at the right edge but not one on the left, which MeasureWidth adds: 156 in
  // the example above.
  contentWidth = r.right - smallestLeft;
}

void ButtonStripRenderer::LayoutLeft(const Rect& r) {
  const int h = InnerHeight(r);
  const int top = r.top + topMargin;
  int largestRight = r.left + gap;
  int x = r.right - gap;
  // Close glyphs go to the right edge first, as squares of half the height centred in the row; the
  // second loop then fills from the left.
  for (auto it = buttons.rbegin(); it != buttons.rend(); ++it) {
    if (!it->spec.visible || it->spec.kind != kStripClose) continue;
    const int side = h / 2;
    const int glyphTop = top + (h - side) / 2;
    it->rect = {x - side, glyphTop, x, glyphTop + side};
    largestRight = std::max(largestRight, it->rect.right);
    x = it->rect.left - gap;
  }
  x = r.left + gap;
  for (auto& button : buttons) {
    if (!button.spec.visible || button.spec.kind == kStripClose) continue;
    button.rect = {x, top, x + ScaledWidth(MeasuredWidth(button.spec, h), button.spec.widthPercent), top + h};
    largestRight = std::max(largestRight, button.rect.right);
    x = button.rect.right + gap;
  }
  contentLeft = r.left;
  contentRight = largestRight;
  contentWidth = largestRight - r.left;
}

// False means wrapping is off, there is no room for two lines, or the groups don't fit. Rectangles
// may be partly rewritten by then. Close buttons are skipped and keep the places LayoutLeft gave
// them.
bool ButtonStripRenderer::LayoutWrapped(const Rect& r) {
  const int lineHeight = wrapLineHeight;
  if (lineHeight <= 0 || r.Height() < 2 * lineHeight) return false;
  // Groups that stay together: a button with the compact buttons after it.
  std::vector<std::vector<StripButton*>> groups;
  for (auto& button : buttons) {
    if (!button.spec.visible || button.spec.kind == kStripClose) continue;
    // A compact button joins the group before it; one at the very start opens its own.
    if (groups.empty() || button.spec.kind != kStripCompact) groups.emplace_back();
    groups.back().push_back(&button);
  }
  int line = 0;
  int x = r.left + gap;
  int widest = r.left + gap;
  for (const auto& group : groups) {
    const Rect lineRect{r.left, r.top + line * lineHeight, r.right, r.top + (line + 1) * lineHeight};
    const int h = InnerHeight(lineRect);
    int width = 0;
    for (const StripButton* button : group) width += ScaledWidth(MeasuredWidth(button->spec, h), button->spec.widthPercent) + gap;
    // `width` has a gap after each button, so the last one is taken off. The second test keeps a
    // group already at the start of a line there, as another line would give it no more room.
    if (x + width - gap > r.right - gap && x > r.left + gap) {
      ++line;
      x = r.left + gap;
      // The new line must fit whole: with lines of 40 in a height of 80, a third would end at 120.
      if (r.top + (line + 1) * lineHeight > r.bottom) return false;
    }
    const int top = r.top + line * lineHeight + topMargin;
    for (StripButton* button : group) {
      const int w = ScaledWidth(MeasuredWidth(button->spec, h), button->spec.widthPercent);
      button->rect = {x, top, x + w, top + h};
      x += w + gap;
    }
    widest = std::max(widest, x - gap);
  }
  contentLeft = r.left;
  contentRight = widest;
  contentWidth = widest - r.left;
  // Catches a single group wider than the line, which the wrapping above lets through.
  return contentRight <= r.right;
}

void ButtonStripRenderer::LayoutFill(const Rect& r) {
  const int h = InnerHeight(r);
  const int top = r.top + topMargin;
  int free = r.Width() - (static_cast<int>(buttons.size()) + 1) * gap;
  int percents = 0;
  for (const auto& button : buttons) {
    if (!button.spec.visible) continue;
    // Close and compact buttons take their own widths out of the space to be shared.
    if (button.spec.kind == kStripClose) free -= h / 2;
    else if (button.spec.kind == kStripCompact) free -= MeasuredWidth(button.spec, h);
    else percents += button.spec.widthPercent;
  }
  int x = r.left + gap;
  for (auto& button : buttons) {
    if (!button.spec.visible) continue;
    const int kind = button.spec.kind;
    int width = 0;
    if (kind == kStripClose) {
      width = h / 2;
      button.rect = {x, top, x + width, top + h / 2};
    } else {
      if (kind == kStripCheck || kind == kStripMenu || kind == kStripCompact) {
        width = MeasuredWidth(button.spec, h);
      } else if (percents > 0) {
        // Shares in proportion to widthPercent: 300 free with percents of 100 and 50 gives 200 and
        // 100. The guard on `percents` avoids dividing by zero.
        width = free * button.spec.widthPercent / percents;
      }
      button.rect = {x, top, x + width, top + h};
    }
    x += width + gap;
  }
  contentLeft = r.left;
  contentRight = r.right;
  contentWidth = r.Width();
}

void ButtonStripRenderer::LayoutVertical(const Rect& r) {
  const int h = InnerHeight(r);
  int y = r.bottom - gap;
  for (auto& button : buttons) {
    if (!button.spec.visible) continue;
    Rect& rect = button.rect;
    // Stacks upwards, with the first button lowest. Each is buttonHeight less twice the top margin
    // high: 39 - 16 = 23.
    rect = {r.left + gap, y + 2 * topMargin - buttonHeight, r.right - gap, y};
    // A check box covers just its box and label, so clicks further along the row miss it.
    if (button.spec.kind == kStripCheck) rect.right = rect.left + MeasuredWidth(button.spec, h);
    y = rect.top - gap;
  }
  contentLeft = r.left;
  contentRight = r.right;
  contentWidth = r.Width();
}

void ButtonStripRenderer::Layout(const Rect& r) {
  squeezed = false;
  if (orientation == 1) {
    LayoutVertical(r);
  } else if (alignment == kStripRight) {
    LayoutRight(r);
  } else if (alignment == kStripLeft) {
    LayoutLeft(r);
  } else {
    LayoutFill(r);
  }
  // Fill and vertical layouts size buttons from the rectangle, so they are left out. One pixel of
  // excess is tolerated.
  if (orientation != 1 && (alignment == kStripLeft || alignment == kStripRight) && contentWidth > r.Width() + 1) {
    // Wrapping is tried before squeezing, as it keeps labels whole; on success `squeezed` stays
    // false.
    if (alignment == kStripLeft && LayoutWrapped(r)) return;
    if (alignment == kStripLeft) LayoutLeft(r);  // what a failed wrap left behind
    Squeeze(r);
    squeezed = true;
  }
}

// Lays the row out in a very wide trial rectangle and then puts back the rectangles and content
// bounds, so hit tests go on using the real layout. Calling the placements directly, not Layout,
// leaves `squeezed` alone. Vertical strips and those with nothing visible give 0.
int ButtonStripRenderer::MeasureWidth(int height) {
  if (orientation == 1) return 0;
  if (std::none_of(buttons.begin(), buttons.end(), [](const StripButton& b) { return b.spec.visible; })) return 0;
  std::vector<Rect> saved;
  for (const auto& button : buttons) saved.push_back(button.rect);
  const int savedLeft = contentLeft, savedRight = contentRight, savedWidth = contentWidth;
  const Rect probe{0, 0, 100000, height};
  if (alignment == kStripRight) LayoutRight(probe);
  else if (alignment == kStripLeft) LayoutLeft(probe);
  else LayoutFill(probe);
  // Adds the outer gap that the content width lacks: 156 + 8 = 164 for widths 60 and 80.
  const int needed = gap + contentWidth;
  for (size_t i = 0; i < buttons.size(); ++i) buttons[i].rect = saved[i];
  contentLeft = savedLeft;
  contentRight = savedRight;
  contentWidth = savedWidth;
  return needed;
}

// False when no busy button is visible, so there is nothing to animate.
bool ButtonStripRenderer::AdvanceSpinner(std::uint32_t nowTick) {
  const bool busyShown = std::any_of(buttons.begin(), buttons.end(), [](const StripButton& b) {
    return b.spec.visible && b.spec.kind == kStripBusy;
  });
  if (!busyShown) return false;
  if (spinnerStartTick == 0) spinnerStartTick = nowTick;
  // Unsigned subtraction stays right when the tick counter wraps: from 0xFFFFFF00 to 100 is 356
  // ms.
  const std::uint32_t elapsed = nowTick - spinnerStartTick;
  // Half a turn a second: 500 ms gives 90 degrees, and 2000 ms is back at 0.
  spinnerAngle = std::fmod(static_cast<float>(elapsed) / 1000.0f * 0.5f * 360.0f, 360.0f);
  return true;
}

bool ButtonStripRenderer::AdvanceSpinner() {
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  return AdvanceSpinner(static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count()));
}

// Disabled buttons and those with id 0 are returned too; callers check for them.
StripButton* ButtonStripRenderer::HitTest(Point p) {
  for (auto& button : buttons) {
    if (button.spec.visible && button.rect.Contains(p)) return &button;
  }
  return nullptr;
}

ButtonStripRenderer::TextOnBack ButtonStripRenderer::LabelColors(const StripButton& button) const {
  const StripButtonSpec& s = button.spec;
  // Flat texts, titles, check-box labels and close glyphs stand on the strip
  // itself; every other label on its button's fill.
  const bool onStrip = s.kind == kStripFlat || s.kind == kStripFlatMedium || s.kind == kStripTitle ||
                       s.kind == kStripCheck || s.kind == kStripClose;
  if (onStrip) return {ReadableTextColor(s.text, background, textColor, kBodyTextContrast), background};
  const TextColors label = ReadableTextOn(s.text, s.fill, kBodyTextContrast);
  return {label.text, label.back};
}

ButtonStripRenderer::SliderLook ButtonStripRenderer::SliderColors(const StripButton& button) const {
  const StripButtonSpec& s = button.spec;
  // The weights 215 and 40 add up to 255, giving a track close to the strip's background with a
  // tint of the text colour.
  const ColorRef track = MixColor(background, 43 * 5, s.text, 8 * 5);
  const TextColors bar = ReadableTextOn(s.text, s.fill, kBodyTextContrast);
  return {{bar.text, bar.back}, {ReadableTextColor(s.text, track, textColor, kBodyTextContrast), track}};
}

// The tick is set against the button's fill, while the check label stands on the strip. It asks
// for kReadableContrast, not the body text level.
ButtonStripRenderer::TextOnBack ButtonStripRenderer::TickColors(const StripButton& button) const {
  return {ReadableTextColor(button.spec.text, button.spec.fill, textColor, kReadableContrast), button.spec.fill};
}

ButtonStripRenderer::StepperParts ButtonStripRenderer::StepperPartsOf(const StripButton& button) const {
  StepperParts parts;
  Rect& r = parts.box;
  r = button.rect.Inset(Scale(2), Scale(4));
  const int cap = Scale(24);
  if (r.Height() > cap) {
    // Centres the capped box: at 96 dpi a height of 40 is cut to 24 by moving the top down 8.
    r.top += (r.Height() - cap) / 2;
    r.bottom = r.top + cap;
  }
  const Rect& inner = parts.inner = r.Inset(Scale(1), Scale(1));
  const int middle = button.spec.kind == kStripColorStepper ? std::max(Scale(24), button.rect.Height())
                                                            : ChoicePartWidth(button.spec, button.rect.Height());
  // The sides share what the middle leaves, with a floor of 12 at 96 dpi: an inner width of 50 and
  // a middle of 24 give 13 each.
  const int side = std::max(Scale(12), (inner.Width() - middle) / 2);
  parts.left = {inner.left, inner.top, std::min(inner.right, inner.left + side), inner.bottom};
  parts.right = {std::max(inner.left, inner.right - side), inner.top, inner.right, inner.bottom};
  parts.middle = {parts.left.right, inner.top, parts.right.left, inner.bottom};
  return parts;
}

int ButtonStripRenderer::PartAt(const StripButton& button, Point p) const {
  const StepperParts parts = StepperPartsOf(button);
  if (!parts.box.Contains(p)) return 0;
  // In a very narrow button the two sides can overlap; testing the left one first lets it win.
  if (p.x >= parts.left.left && p.x < parts.left.right) return -1;
  if (p.x >= parts.right.left && p.x < parts.right.right) return 1;
  return 0;
}

int ButtonStripRenderer::SliderValueAt(const StripButton& button, Point p) const {
  const auto& s = button.spec;
  const int width = button.rect.Width();
  if (width <= 0 || s.sliderMin >= s.sliderMax) return s.sliderMin;
  // Clamping lets a drag run past either end of the slider and still give the minimum or maximum.
  const double x = std::clamp(static_cast<double>(p.x - button.rect.left) / width, 0.0, 1.0);
  // Adding 0.5 rounds to the nearest step: 30 pixels into a width of 80 on a range of 0 to 10 is
  // 3.75, which gives 4. The offset is not negative, so this also holds for a negative minimum.
  return s.sliderMin + static_cast<int>(static_cast<double>(s.sliderMax - s.sliderMin) * x + 0.5);
}

// A group runs from the button after the toggle to the next flat button or the end. Its first
// member speaks for all; an empty group counts as not hidden.
bool ButtonStripRenderer::IsGroupHidden(size_t toggleIndex) const {
  const size_t first = toggleIndex + 1;
  return first < buttons.size() && buttons[first].spec.kind != kStripFlat && !buttons[first].spec.visible;
}

void ButtonStripRenderer::ToggleGroup(size_t toggleIndex) {
  const size_t first = toggleIndex + 1;
  if (first >= buttons.size() || buttons[first].spec.kind == kStripFlat) return;
  // The new state is the opposite of the first member's and goes to the whole group, so a mixed
  // group becomes uniform. Positions change at the next layout.
  const bool show = !buttons[first].spec.visible;
  for (size_t i = first; i < buttons.size() && buttons[i].spec.kind != kStripFlat; ++i) buttons[i].spec.visible = show;
}

}  // namespace ui
