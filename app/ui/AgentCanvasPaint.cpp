// Painting of the recipe canvas: every colour from the theme palette and a
// fixed accent per step type.
#include "app/ui/AgentCanvasPaint.h"

#include <algorithm>
#include <cmath>

#include "ui/Drawing.h"
#include "ui/TextPainter.h"

namespace appui {
namespace {

using agents::AgentStepType;
using agents::CanvasRect;
using agents::StepFieldPart;
using agents::StepFieldRow;
using agents::StepFieldRowKind;
using ::ui::ColorRef;
using ::ui::MakeColor;
using ::ui::Rect;

constexpr ColorRef kWhite = MakeColor(255, 255, 255);

// A + (B − A) × t per channel, truncated.
ColorRef Mix(ColorRef a, ColorRef b, double t) { return ::ui::BlendColor(b, a, t); }

Rect R(const CanvasRect& r) { return {r.left, r.top, r.right, r.bottom}; }

// The comparisons are strict, so rectangles that only share an edge do not meet: one ending at 10
// and one starting at 10 are apart.
bool Meets(const Rect& a, const Rect& b) { return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom; }

// The palette's roles by number.
struct Colors {
  // Keeps a reference and no copy, so the palette must outlive this object. The functions here
  // make one on the stack around the style they were given.
  explicit Colors(const ::ui::ThemePalette& palette) : palette_(palette) {}
  ColorRef operator[](int role) const { return ::ui::PaletteRole(palette_, role); }
  const ::ui::ThemePalette& palette_;
};

// Draws a one-pixel frame of alternating dots just inside the rectangle. The save and restore keep
// the dash, width and colour from reaching later drawing on the same context.
void DottedFrame(cairo_t* cr, const Rect& r, ColorRef color) {
  if (r.IsEmpty()) return;
  cairo_save(cr);
  const double dash[] = {1.0, 1.0};
  cairo_set_dash(cr, dash, 2, 0);
  cairo_set_line_width(cr, 1.0);
  ::ui::SetSourceColor(cr, color);
  // Cairo centres a stroke on its path, so the half pixel puts the line on whole pixels: a width
  // of 10 from 0 runs from 0.5 to 9.5 and covers pixels 0 to 9.
  cairo_rectangle(cr, r.left + 0.5, r.top + 0.5, r.Width() - 1, r.Height() - 1);
  cairo_stroke(cr);
  cairo_restore(cr);
}

// The fill comes first so that the frame stays visible on top of it.
void FillFramed(cairo_t* cr, const Rect& r, ColorRef fill, ColorRef frame) {
  ::ui::FillRect(cr, r, fill);
  ::ui::FrameRect(cr, r, frame);
}

// The glyph in the largest square centred in `box`.
void DrawGlyph(cairo_t* cr, AgentStepType type, const Rect& box, ColorRef color) {
  // The shorter side sets the square: a box of 30 by 20 gives a side of 20, starting 5 pixels in
  // from the left.
  const int side = std::min(box.Width(), box.Height());
  if (side <= 0) return;
  const int left = box.left + (box.Width() - side) / 2;
  const int top = box.top + (box.Height() - side) / 2;
  const Rect square{left, top, left + side, top + side};
  const std::vector<std::int16_t>& glyph = StepTypeGlyph(type);
  // StepTypeGlyph returns an empty list for a type without a shape of its own, which leads to the
  // plus below.
  if (!glyph.empty()) {
    ::ui::DrawVectorGlyph(cr, square, glyph, color);
    return;
  }
  // Unknown types: a plus of two one-pixel lines 13 pixels long.
  const int cx = left + side / 2, cy = top + side / 2;
  ::ui::FillRect(cr, {cx - 6, cy, cx + 7, cy + 1}, color);
  ::ui::FillRect(cr, {cx, cy - 6, cx + 1, cy + 7}, color);
}

// Draws one tile of the step palette, shifted by `dx` and `dy`. The shift lets the same layout
// rectangles serve both the tile in its place (0, 0) and the copy that follows the pointer.
void DrawPaletteItem(cairo_t* cr, const AgentCanvasStyle& style, const agents::AgentPaletteItem& item, int dx, int dy,
                     bool hovered, bool dragged) {
  const Colors p(style.palette);
  const ColorRef accent = StepAccentColor(item.type);
  // The last argument of Mix is the share of the second colour, so a tile at rest carries 6% of
  // the step's accent and a hovered one 12%.
  ColorRef fill = Mix(p[18], accent, hovered ? 0.12 : 0.06);
  ColorRef frame = Mix(p[19], accent, hovered ? 0.32 : 0.18);
  ColorRef caption = Mix(p[20], accent, hovered ? 0.22 : 0.12);
  // The tile a drag started from is faded towards p[17], the colour the canvas is cleared with.
  // This comes after the hover mix and so works on either state.
  if (dragged) {
    fill = Mix(fill, p[17], 0.28);
    frame = Mix(frame, p[17], 0.2);
    caption = Mix(caption, p[17], 0.26);
  }
  const auto moved = [dx, dy](const CanvasRect& r) { return Rect{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy}; };
  const Rect tile = moved(item.tile);
  FillFramed(cr, tile, fill, frame);
  DrawGlyph(cr, item.type, moved(item.glyph), Mix(accent, p[21], dragged ? 0.34 : 0.18));
  ::ui::DrawTextInRect(cr, style.small, item.captionText, moved(item.caption), caption,
                       ::ui::kTextCenter | ::ui::kTextWrap | ::ui::kTextEndEllipsis);
  if (dragged) DottedFrame(cr, tile.Inset(2, 2), Mix(accent, kWhite, 0.18));
}

// Draws one bracket beside a loop step's card, with its ends turned towards the card. For a card
// from 100 to 300 the left bar covers 90 to 92 with ends from 90 to 94, the right bar 308 to 310
// with ends from 306 to 310. A wider reach also needs a wider clip margin in
// PaintAgentRecipeCanvas.
void DrawLoopBracket(cairo_t* cr, const Rect& card, bool left, ColorRef color) {
  const int x = left ? card.left - 10 : card.right + 10 - 2;
  const int top = card.top - 3, bottom = card.bottom + 3;
  ::ui::FillRect(cr, {x, top, x + 2, bottom}, color);
  const int endLeft = left ? x : x - 2;
  ::ui::FillRect(cr, {endLeft, top, endLeft + 4, top + 2}, color);
  ::ui::FillRect(cr, {endLeft, bottom - 2, endLeft + 4, bottom}, color);
}

// The thumb is painted after the track because it lies on it. Callers pass `active` for hovering
// as well as dragging, so the thumb keeps its colour when the pointer leaves it during a drag.
void DrawScrollBar(cairo_t* cr, const Colors& p, const agents::AgentCanvasScrollBar& bar, bool active) {
  if (!bar.shown) return;
  ::ui::FillRect(cr, R(bar.track), p[12]);
  ::ui::FillRect(cr, R(bar.thumb), active ? p[24] : p[13]);
}

// The colours DrawCard works out once for a step and hands to its rows, so that the faded accent
// of a disabled step also reaches the controls inside the card.
struct CardColors {
  ColorRef accent;
  ColorRef background;
  ColorRef frame;
  bool stepEnabled;
};

// The back of every step card.
ColorRef CardBackground(const Colors& p) {
  // An average channel above 127 marks p[0] as a light colour, and the card back is then derived
  // from it; with a dark p[0] the card uses p[18].
  return (::ui::RedOf(p[0]) + ::ui::GreenOf(p[0]) + ::ui::BlueOf(p[0])) / 3 > 127 ? MutedColor(p[0], 0.15) : p[18];
}

void DrawEditButton(cairo_t* cr, const AgentCanvasStyle& style, const AgentCanvasPaintState& state,
                    const CardColors& card, int stepIndex, const StepFieldRow& row, ColorRef disabledText) {
  const Colors p(style.palette);
  const Rect r = R(row.buttonRect);
  // A button is known by its step and its part together, so equal buttons on other cards do not
  // light up with it.
  const AgentCanvasButtonRef ref{stepIndex, row.buttonPart};
  const AgentControlColors controls = MakeAgentControlColors(style, card.accent);
  ::ui::TextColors label;
  ColorRef frame;
  // The order of the tests is the priority: a disabled row ignores the pointer, and a pressed
  // button stays pressed while it is also hovered.
  if (!row.enabled) {
    label = {disabledText, Mix(p[18], p[17], 0.18)};
    // The frame takes the fill's colour, so a disabled button shows no edge.
    frame = label.back;
  } else if (state.pressedButton == ref) {
    label = controls.editPressed;
    frame = Mix(card.accent, p[18], 0.55);
  } else if (state.hoveredButton == ref) {
    label = controls.editHover;
    frame = Mix(card.accent, p[18], 0.48);
  } else {
    label = controls.edit;
    frame = Mix(card.accent, p[18], 0.28);
  }
  FillFramed(cr, r, label.back, frame);
  ::ui::DrawTextInRect(cr, style.small, u"Edit", r, label.text, ::ui::kTextCenter | ::ui::kTextVCenter);
}

// Draws one row of a card from the rectangles the layout made: first the row's back, then label
// and control by kind. A disabled row keeps its geometry and only has its colours mixed towards
// p[17].
void DrawRow(cairo_t* cr, const AgentCanvasStyle& style, const AgentCanvasPaintState& state, const CardColors& card,
             int stepIndex, const StepFieldRow& row) {
  const Colors p(style.palette);
  const bool enabled = row.enabled;
  const AgentRowColors colors = MakeAgentRowColors(style);
  const ColorRef disabledText = Mix(p[21], p[17], 0.45);
  const ColorRef text = enabled ? colors.text : disabledText;
  const ColorRef boxFill = enabled ? colors.boxFill : Mix(card.background, p[17], 0.22);
  const ColorRef boxFrame = enabled ? Mix(p[19], card.accent, 0.16) : Mix(card.frame, p[17], 0.3);
  const Rect r = R(row.rowRect);
  const Rect control = R(row.controlRect);
  const ColorRef rowFill = colors.rowFill;
  ::ui::FillRect(cr, r, enabled ? rowFill : Mix(rowFill, p[17], 0.35));
  const unsigned line = ::ui::kTextVCenter | ::ui::kTextEndEllipsis;
  switch (row.kind) {
    case StepFieldRowKind::Toggle: {
      ::ui::DrawTextInRect(cr, style.row, row.label, {r.left + 10, r.top, r.right - 92, r.bottom}, text, line);
      const AgentControlColors controls = MakeAgentControlColors(style, card.accent);
      ::ui::TextColors label = row.valueFlag ? controls.on : controls.off;
      // An enabled toggle has a frame of its own fill colour and so no visible edge; only the
      // disabled one gets a separate frame.
      ColorRef frame = label.back;
      if (!enabled) {
        label = {Mix(p[21], p[17], 0.42), Mix(card.background, p[17], 0.18)};
        frame = Mix(card.frame, p[17], 0.25);
      }
      FillFramed(cr, control, label.back, frame);
      ::ui::DrawTextInRect(cr, style.row, row.valueFlag ? u"ON" : u"OFF", control, label.text,
                           ::ui::kTextCenter | ::ui::kTextVCenter);
      break;
    }
    case StepFieldRowKind::Slider:
    case StepFieldRowKind::Choice: {
      // The label ends 10 pixels before the control but keeps at least 40 pixels of its own: with
      // the row at 0 and the control at 30 it ends at 50 and not 20. The control is painted
      // afterwards and covers any overlap.
      const int labelRight = std::max(control.left - 10, r.left + 10 + 40);
      ::ui::DrawTextInRect(cr, style.row, row.label, {r.left + 10, r.top, labelRight, r.bottom}, text, line);
      FillFramed(cr, control, boxFill, boxFrame);
      // The bar needs a value above the minimum, and the range test keeps the division below from
      // a zero divisor. Without a bar the value text is still drawn.
      if (row.kind == StepFieldRowKind::Slider && enabled && row.value > row.minimum && row.maximum > row.minimum) {
        // The two version counts have a bar colour of their own, whatever the step's accent.
        const bool versions = row.part == StepFieldPart::MinVersions || row.part == StepFieldPart::MaxVersions;
        const ColorRef base = versions ? MakeColor(195, 98, 103) : card.accent;
        // A value above the maximum fills the box and no more. For 2 to 10 the value 6 gives 0.5,
        // which in a control 100 pixels wide is 49 of the 98 pixels inside the frame.
        const double share = std::min(1.0, double(row.value - row.minimum) / (row.maximum - row.minimum));
        const int inner = control.Width() - 2;
        ::ui::FillRect(cr, {control.left + 1, control.top + 1, control.left + 1 + int(inner * share), control.bottom - 1},
                       Mix(base, kWhite, 0.18));
      }
      ::ui::DrawTextInRect(cr, style.row, row.valueText, control.Inset(8, 0), text, ::ui::kTextRight | line);
      break;
    }
    case StepFieldRowKind::TextField:
      ::ui::DrawTextInRect(cr, style.row, row.label, {r.left + 10, r.top, r.right - 126, r.bottom}, text, line);
      FillFramed(cr, control, boxFill, boxFrame);
      ::ui::DrawTextInRect(cr, style.row, row.valueText, control.Inset(8, 0), text, ::ui::kTextRight | line);
      break;
    case StepFieldRowKind::TextBox: {
      ::ui::DrawTextInRect(cr, style.small, row.label, {r.left + 10, r.top + 4, r.right - 10, r.top + 18},
                           enabled ? Mix(p[21], card.accent, 0.22) : disabledText, ::ui::kTextEndEllipsis);
      FillFramed(cr, control, boxFill, boxFrame);
      const Rect inside = control.Inset(8, 6);
      const unsigned wrapped = ::ui::kTextWrap | ::ui::kTextEndEllipsis;
      // The placeholder shows only while the value is empty, and in its own weaker colour even
      // when the row is disabled.
      if (!row.valueText.empty()) {
        ::ui::DrawTextInRect(cr, style.row, row.valueText, inside, text, wrapped);
      } else if (!row.placeholder.empty()) {
        ::ui::DrawTextInRect(cr, style.row, row.placeholder, inside, colors.placeholder, wrapped);
      }
      // Drawn after the text, so the button stays readable where long text runs beneath it.
      DrawEditButton(cr, style, state, card, stepIndex, row, disabledText);
      break;
    }
    case StepFieldRowKind::Explanation:
      ::ui::DrawTextInRect(cr, style.small, row.valueText, r.Inset(10, 3), colors.explanation,
                           ::ui::kTextWrap | ::ui::kTextEndEllipsis);
      break;
    case StepFieldRowKind::NoteText: {
      // The text stops one row unit and four pixels above the bottom edge, which leaves a strip
      // there free of text.
      const Rect area{r.left + 10, r.top + 6, r.right - 10, r.bottom - 4 - state.metrics.rowUnit};
      const unsigned wrapped = ::ui::kTextWrap | ::ui::kTextEndEllipsis;
      if (!row.valueText.empty()) {
        ::ui::DrawTextInRect(cr, style.row, row.valueText, area, enabled ? colors.note : disabledText, wrapped);
      } else {
        ::ui::DrawTextInRect(cr, style.row, row.placeholder, area, colors.notePlaceholder, wrapped);
      }
      DrawEditButton(cr, style, state, card, stepIndex, row, disabledText);
      break;
    }
  }
}

// Paints a card from back to front: loop brackets, body, header, accent strip, glyph, title, arrow
// and rows. The later parts lie on the earlier ones, so the order matters.
void DrawCard(cairo_t* cr, const AgentCanvasStyle& style, const AgentCanvasPaintState& state,
              const agents::AgentStepCard& card, ColorRef background) {
  const Colors p(style.palette);
  // Indexes without a check; PaintAgentRecipeCanvas has already skipped cards whose index is
  // outside the recipe.
  const agents::AgentRecipeStep& step = state.recipe->steps[card.stepIndex];
  const bool enabled = step.Enabled();
  ColorRef accent = StepAccentColor(step.type);
  // Fading the accent here, before CardColors is filled, carries the disabled look into the frame,
  // brackets, strip and rows at once.
  if (!enabled) accent = Mix(accent, Mix(p[19], p[17], 0.45), 0.72);
  const bool selected = card.stepIndex == state.selected;
  // Selection shows only in the frame, which takes the full accent and not a 22% share of it.
  const CardColors colors{accent, background, selected ? accent : Mix(p[19], accent, 0.22), enabled};
  const Rect box = R(card.card);
  const bool loop = step.type == AgentStepType::AiLoopText || step.type == AgentStepType::AiLoopSummarize;
  if (loop) {
    const ColorRef bracket = Mix(background, Mix(accent, p[21], 0.18), 0.5);
    DrawLoopBracket(cr, box, true, bracket);
    DrawLoopBracket(cr, box, false, bracket);
  }
  FillFramed(cr, box, background, colors.frame);
  // The header fill starts one pixel inside the card so that the frame stays visible; the
  // six-pixel accent strip then covers the header's left end.
  const Rect header = R(card.header);
  ::ui::FillRect(cr, {header.left + 1, header.top + 1, header.right - 1, header.bottom},
                 Mix(background, accent, enabled ? 0.12 : 0.06));
  ::ui::FillRect(cr, {box.left + 1, box.top + 1, box.left + 7, box.bottom - 1}, accent);
  DrawGlyph(cr, step.type, R(card.badge), enabled ? Mix(accent, p[21], 0.18) : Mix(accent, p[17], 0.55));
  ::ui::DrawTextInRect(cr, style.title, card.titleText, R(card.title), enabled ? p[20] : Mix(p[20], p[17], 0.42),
                       ::ui::kTextVCenter | ::ui::kTextEndEllipsis);
  const Rect toggle = R(card.toggle);
  const ColorRef arrow = Mix(p[21], accent, 0.18);
  const int cx = toggle.left + toggle.Width() / 2;
  // The arrow points down on an expanded card and to the right on a collapsed one.
  if (card.expanded) {
    const int top = toggle.top + 4;
    ::ui::FillPolygon(cr, {{cx - 4, top}, {cx + 4, top}, {cx, top + 5}}, arrow);
  } else {
    const int cy = toggle.top + toggle.Height() / 2;
    ::ui::FillPolygon(cr, {{cx - 2, cy - 4}, {cx + 3, cy}, {cx - 2, cy + 4}}, arrow);
  }
  // The expanded flag is not tested here: whatever rows the layout put into the card are drawn.
  for (const StepFieldRow& row : card.rows) DrawRow(cr, style, state, colors, card.stepIndex, row);
}

}  // namespace

// Derives the row colours from the palette and then adjusts each text colour for contrast, so a
// theme with weak colours still gives legible rows. DrawRow mixes its disabled colours itself, and
// those do not pass through this adjustment.
AgentRowColors MakeAgentRowColors(const AgentCanvasStyle& style) {
  const Colors p(style.palette);
  AgentRowColors c;
  c.rowFill = MutedColor(p[0], 0.1);
  c.boxFill = MutedColor(p[0], ::ui::IsDarkTheme(style.theme) ? 0.16 : 0.04);
  // Captures `c` by reference and reads its two back colours, so both must be set before the first
  // call.
  const auto readable = [&c](ColorRef colour) {
    // The same text colour is used on the row and in the box. Adjusting for the box can weaken the
    // contrast with the row, so the row's back is checked again at the end.
    for (const ColorRef back : {c.rowFill, c.boxFill, c.rowFill})
      colour = ::ui::WithContrast(colour, back, ::ui::kBodyTextContrast);
    return colour;
  };
  c.text = readable(p[20]);
  c.note = readable(p[21]);
  // The mix makes this text quieter than the main text; the contrast step comes after it, so that
  // the quieter colour is what gets checked.
  c.explanation = readable(Mix(p[21], p[17], 0.28));
  c.placeholder = readable(Mix(p[20], p[18], 0.35));
  c.notePlaceholder = readable(Mix(p[21], p[18], 0.5));
  return c;
}

// Makes a text and back pair for each button state, starting from white text on a fill mixed from
// the accent. Callers paint the pair's own back, because the contrast was worked out for those two
// colours together.
AgentControlColors MakeAgentControlColors(const AgentCanvasStyle& style, ColorRef accent) {
  const Colors p(style.palette);
  const auto white = [](ColorRef fill) { return ::ui::ReadableTextOn(kWhite, fill, ::ui::kBodyTextContrast); };
  AgentControlColors c;
  c.edit = white(Mix(accent, p[18], 0.25));
  c.editHover = white(Mix(accent, p[18], 0.05));
  // The pressed fill is also darkened to 88%, which sets it apart from the hovered one.
  c.editPressed = white(::ui::MultiplyColor(Mix(accent, p[18], 0.52), 0.88f));
  c.on = white(accent);
  // OFF is mixed from the card's back and not from the accent, so it looks the same on every step
  // type.
  c.off = white(Mix(p[21], CardBackground(p), 0.55));
  return c;
}

AgentCanvasStyle MakeAgentCanvasStyle(::ui::ThemeIndex theme, int dpi) {
  AgentCanvasStyle style;
  style.theme = theme;
  style.palette = ::ui::GetThemePalette(theme);
  // Converts points to pixels at 72 points to the inch: at 96 dpi 10.5 points give 14 pixels, 9.5
  // give 13 and 8.8 give 12. The lower bound keeps a very small dpi from making a font of size
  // zero.
  const auto px = [dpi](double points) { return std::max(1, static_cast<int>(std::lround(points * dpi / 72.0))); };
  style.title = {"Segoe UI", px(10.5), 600};
  style.row = {"Segoe UI", px(9.5), 400};
  style.small = {"Segoe UI", px(8.8), 400};
  return style;
}

// Makes a quieter relative of a colour through hue, saturation and lightness: saturation falls to
// 60% and lightness moves by `amount` away from its nearer end. White with 0.04 gives 245 in each
// channel, black with 0.16 gives 41, so one call suits light and dark themes.
ColorRef MutedColor(ColorRef color, double amount) {
  const double r = ::ui::RedOf(color) / 255.0, g = ::ui::GreenOf(color) / 255.0, b = ::ui::BlueOf(color) / 255.0;
  const double high = std::max({r, g, b}), low = std::min({r, g, b});
  double h = 0, s = 0, l = (high + low) / 2;
  const double d = high - low;
  // For a grey all channels are equal; skipping this block leaves hue and saturation at zero and
  // avoids dividing by zero.
  if (d > 0) {
    s = l > 0.5 ? d / (2 - high - low) : d / (high + low);
    // Adding 6 keeps the hue positive for reds with more blue than green: (g - b) / d of -0.5
    // becomes 5.5, and 0.917 after the division by six.
    if (high == r) h = (g - b) / d + (g < b ? 6 : 0);
    else if (high == g) h = (b - r) / d + 2;
    else h = (r - g) / d + 4;
    h /= 6;
  }
  s *= 0.6;
  // A lightness of exactly 0.5 counts as dark and is raised. The clamp holds large amounts within
  // the valid range.
  l = std::clamp(l > 0.5 ? l - amount : l + amount, 0.0, 1.0);
  // Gives one channel for a position on the colour circle: rising from p to q in the first sixth,
  // q up to one half, falling back to p by two thirds. The first two lines wrap positions outside
  // 0 to 1, which the offsets of a third can cause: a hue of 0 asks for blue at -1/3, which
  // becomes 2/3.
  const auto hue = [](double p, double q, double t) {
    if (t < 0) t += 1;
    if (t > 1) t -= 1;
    if (t < 1.0 / 6) return p + (q - p) * 6 * t;
    if (t < 0.5) return q;
    if (t < 2.0 / 3) return p + (q - p) * (2.0 / 3 - t) * 6;
    return p;
  };
  // Without saturation every channel equals the lightness, so a grey stays a grey.
  double nr = l, ng = l, nb = l;
  if (s > 0) {
    const double q = l < 0.5 ? l * (1 + s) : l + s - l * s;
    const double p = 2 * l - q;
    nr = hue(p, q, h + 1.0 / 3);
    ng = hue(p, q, h);
    nb = hue(p, q, h - 1.0 / 3);
  }
  // Rounds to the nearest step; the clamp catches small floating-point overshoots.
  const auto channel = [](double v) { return static_cast<int>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
  return MakeColor(channel(nr), channel(ng), channel(nb));
}

// The accents do not depend on the theme; callers mix them with palette colours to fit. A type
// without a case gets the grey-blue default, so a new step type is still painted.
ColorRef StepAccentColor(AgentStepType type) {
  switch (type) {
    case AgentStepType::SaveIncremental: return MakeColor(52, 132, 110);
    case AgentStepType::SetActiveVariation: return MakeColor(71, 117, 192);
    case AgentStepType::Collapse: return MakeColor(173, 93, 64);
    case AgentStepType::AddSummaryPoints: return MakeColor(94, 138, 78);
    case AgentStepType::SplitParagraphs: return MakeColor(126, 96, 172);
    case AgentStepType::AiLoopText: return MakeColor(64, 140, 182);
    case AgentStepType::AiLoopSummarize: return MakeColor(186, 128, 58);
    case AgentStepType::Note: return MakeColor(148, 120, 58);
    default: return MakeColor(98, 120, 150);
  }
}

// Returns the polygon list that DrawGlyph hands to the vector painter. The lists are function
// statics, so the returned reference stays valid after the call. Each count must match the points
// after it: `note` starts with 2 polygons, then 5 points as ten numbers, then the next count.
const std::vector<std::int16_t>& StepTypeGlyph(AgentStepType type) {
  // Polygon count, then per polygon its point count and points; an inner
  // polygon wound the other way cuts a hole.
  static const std::vector<std::int16_t> note = {
      2, 5, 200, 80, 620, 80, 820, 280, 820, 920, 200, 920,   // page
      4, 330, 480, 330, 560, 690, 560, 690, 480};             // a line (cut out)
  static const std::vector<std::int16_t> save = {
      3, 6, 120, 120, 760, 120, 880, 240, 880, 880, 120, 880, 120, 120,  // disk
      4, 280, 180, 280, 400, 680, 400, 680, 180,                         // shutter (cut)
      4, 300, 560, 300, 820, 700, 820, 700, 560};                        // label (cut)
  static const std::vector<std::int16_t> variation = {
      2, 4, 500, 80, 920, 500, 500, 920, 80, 500,  // diamond
      4, 500, 300, 300, 500, 500, 700, 700, 500};  // its centre (cut)
  static const std::vector<std::int16_t> collapse = {
      3, 3, 220, 80, 780, 80, 500, 400,   // arrow down
      3, 220, 920, 500, 600, 780, 920,    // arrow up
      4, 100, 470, 900, 470, 900, 530, 100, 530};
  static const std::vector<std::int16_t> points = {
      6, 4, 100, 150, 260, 150, 260, 310, 100, 310, 4, 360, 190, 900, 190, 900, 270, 360, 270,
      4, 100, 420, 260, 420, 260, 580, 100, 580, 4, 360, 460, 900, 460, 900, 540, 360, 540,
      4, 100, 690, 260, 690, 260, 850, 100, 850, 4, 360, 730, 900, 730, 900, 810, 360, 810};
  static const std::vector<std::int16_t> split = {
      3, 4, 120, 100, 880, 100, 880, 400, 120, 400,  // upper paragraph
      4, 120, 600, 880, 600, 880, 900, 120, 900,     // lower paragraph
      4, 40, 480, 960, 480, 960, 520, 40, 520};      // the cut
  static const std::vector<std::int16_t> aiText = {
      2, 8, 420, 60, 520, 380, 840, 480, 520, 580, 420, 900, 320, 580, 0, 480, 320, 380,  // large star
      8, 800, 560, 840, 700, 980, 740, 840, 780, 800, 920, 760, 780, 620, 740, 760, 700};
  static const std::vector<std::int16_t> aiSummarize = {
      4, 8, 760, 40, 810, 190, 960, 240, 810, 290, 760, 440, 710, 290, 560, 240, 710, 190,  // star
      4, 60, 300, 480, 300, 480, 400, 60, 400, 4, 60, 540, 900, 540, 900, 640, 60, 640,
      4, 60, 780, 700, 780, 700, 880, 60, 880};
  static const std::vector<std::int16_t> none;
  switch (type) {
    case AgentStepType::Note: return note;
    case AgentStepType::SaveIncremental: return save;
    case AgentStepType::SetActiveVariation: return variation;
    case AgentStepType::Collapse: return collapse;
    case AgentStepType::AddSummaryPoints: return points;
    case AgentStepType::SplitParagraphs: return split;
    case AgentStepType::AiLoopText: return aiText;
    case AgentStepType::AiLoopSummarize: return aiSummarize;
    // The empty list tells DrawGlyph to draw its plus.
    default: return none;
  }
}

// Paints the whole canvas within `clip` from back to front: palette tiles and their scroll bar,
// cards, drop zone, insertion mark, dragged tile and the cards' scroll bar. It only reads the
// state and layout, so the caller must have brought both up to date.
void PaintAgentRecipeCanvas(cairo_t* cr, const AgentCanvasStyle& style, const AgentCanvasPaintState& state,
                            const Rect& clip) {
  const Colors p(style.palette);
  const agents::AgentCanvasLayout* layout = state.layout;
  ::ui::FillRect(cr, clip, p[17]);
  // Comes after the background fill, so a canvas without a recipe or a finished layout shows as an
  // empty area and not as stale pixels.
  if (!state.recipe || !layout || !layout->laidOut) return;
  const agents::AgentCanvasMetrics& m = state.metrics;

  for (const agents::AgentPaletteItem& item : layout->palette) {
    const Rect tile = R(item.tile);
    // Tiles are tested against the clip by height only.
    if (tile.bottom <= clip.top || tile.top >= clip.bottom) continue;
    const int type = static_cast<int>(item.type);
    // The tile being dragged stays in its place with the faded look; the copy under the pointer is
    // drawn further down.
    DrawPaletteItem(cr, style, item, 0, 0, state.paletteHover && state.hoveredType == type,
                    state.dragging && state.draggedType == type);
  }
  DrawScrollBar(cr, p, agents::PaletteScrollBar(*layout, state.paletteScroll, m),
                state.paletteThumbHover || state.paletteThumbDrag);

  const ColorRef background = CardBackground(p);
  for (const agents::AgentStepCard& card : layout->cards) {
    // Guards the unchecked index in DrawCard when the layout names a step the recipe does not
    // have. The negative test must come first, as the cast would turn -1 into a huge number.
    if (card.stepIndex < 0 || size_t(card.stepIndex) >= state.recipe->steps.size()) continue;
    Rect reach = R(card.card);
    // Loop brackets stick out 10 pixels at the sides and 3 above and below the card. The margins
    // of 12 and 4 make a card repaint when only its bracket lies in the clip.
    reach.left -= 12;
    reach.right += 12;
    if (!Meets(reach.Inset(0, -4), clip)) continue;
    DrawCard(cr, style, state, card, background);
  }

  const size_t count = layout->cards.size();
  const Rect zone = R(layout->dropZone);
  if (Meets(zone, clip)) {
    // The zone lights up for a drop behind the last card, or for any drop while there are no
    // cards; a negative index means no drop. With three cards, index 3 lights the zone and 0 to 2
    // show the mark below.
    const bool appending = state.dropIndex >= 0 && (size_t(state.dropIndex) == count || count == 0);
    if (appending) ::ui::FillRect(cr, zone, Mix(p[20], p[17], 0.88));
    DottedFrame(cr, zone, appending ? Mix(p[20], kWhite, 0.18) : Mix(p[19], p[21], 0.28));
    ::ui::DrawTextInRect(cr, style.small, u"Add more steps here", zone.Inset(12, 0),
                         appending ? Mix(p[20], p[21], 0.12) : Mix(p[21], p[17], 0.18),
                         ::ui::kTextCenter | ::ui::kTextVCenter | ::ui::kTextEndEllipsis);
  }
  // An index below the count also proves that the list has a first card, which front() needs.
  if (state.dropIndex >= 0 && size_t(state.dropIndex) < count) {
    const Rect first = R(layout->cards.front().card);
    // The mark sits 6 pixels above the card that the new step would go before: a line two pixels
    // high with an upright 11 pixels high at each end. Its width comes from the first card.
    const int y = layout->cards[state.dropIndex].card.top - 6;
    const ColorRef color = Mix(p[20], kWhite, 0.18);
    ::ui::FillRect(cr, {first.left, y - 1, first.right, y + 1}, color);
    ::ui::FillRect(cr, {first.left, y - 5, first.left + 2, y + 6}, color);
    ::ui::FillRect(cr, {first.right - 2, y - 5, first.right, y + 6}, color);
  }
  if (state.dragging) {
    for (const agents::AgentPaletteItem& item : layout->palette) {
      if (static_cast<int>(item.type) != state.draggedType) continue;
      // The grab offset keeps the tile in the position it was picked up by, and the 14 pixels move
      // it clear of the pointer. With the pointer at 200, an offset of 30 and a tile at 20, the
      // copy starts at 184, a shift of 164.
      const int left = state.dragPoint.x - state.grabOffset.x + 14;
      const int top = state.dragPoint.y - state.grabOffset.y + 14;
      // The copy uses the hovered look and not the faded one, which marks the tile left behind.
      DrawPaletteItem(cr, style, item, left - item.tile.left, top - item.tile.top, true, false);
    }
  }
  // Painted last, so neither cards nor the dragged tile can cover it.
  DrawScrollBar(cr, p, agents::CardScrollBar(*layout, state.cardScroll, m), state.cardThumbHover || state.cardThumbDrag);
}

}  // namespace appui
