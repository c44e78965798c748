// The button strip engine: the buttons of a strip (StripButtonSpec), their
// layout in four arrangements, squeezing when they do not fit, hit tests and
// painting with Cairo. ButtonRendererWnd puts it in a window.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "ui/Color.h"
#include "ui/Geometry.h"
#include "ui/TextMeasurer.h"
#include "ui/Theme.h"

namespace ui {

enum StripButtonKind : int {
  kStripNormal = 0,
  kStripPrimary = 1,
  kStripSecondary = 2,
  kStripFlat = 3,         // normal weight; also closes a group
  kStripFlatMedium = 4,
  kStripCheck = 5,
  kStripBusy = 6,
  kStripMenu = 7,
  kStripGroup = 8,
  kStripIcon = 9,
  kStripArrowTag = 10,
  kStripColorStepper = 11,
  kStripChoice = 12,
  kStripClose = 13,
  kStripCompact = 14,
  kStripSlider = 15,
  kStripDropDown = 16,
  kStripTitle = 17,
};

enum StripAlignment : int { kStripFill = 0, kStripLeft = 1, kStripRight = 2 };

struct StripColorItem {
  ColorRef color = 0;
  int commandId = 0;
};

struct StripChoiceItem {
  std::u16string text;
  int commandId = 0;
};

// One button as its owner describes it; sizes are pixels at 96 dpi.
struct StripButtonSpec {
  int id = 0;  // 0: passive, never hovers or clicks
  std::u16string label;
  std::u16string shortLabel;  // arrow tags show it when squeezed
  std::u16string suffix;      // flat texts keep it visible when cut
  ColorRef fill = 0xF0F0F0;
  ColorRef text = 0x000000;
  ColorRef border = 0xC8C8C8;
  int kind = kStripNormal;
  int widthPercent = 100;
  bool enabled = true;
  bool checked = false;
  bool visible = true;
  int menuId = 0;
  std::u16string iconFile;  // PNG in the resources folder beside the executable
  std::vector<StripColorItem> colorItems;
  int colorIndex = 0;
  std::vector<StripChoiceItem> choiceItems;
  int choiceIndex = 0;
  int textMark = 0;  // 0 none, 1..7
  ColorRef markColor = 0x0000FF;
  int markWidth = 2;
  bool pointedLeft = false;
  bool pointedRight = false;
  int fontSize = 0;     // text height of flat texts; 0 the strip's font
  int choiceWidth = 0;  // fixed text part of a choice; 0 measured
  int sliderMin = 0;
  int sliderMax = 100;
  int sliderValue = 0;
  int sliderWidth = 0;  // 0 or less: 80
  int boxWidth = 0;     // drop-down width in right-aligned strips; 0 or less measured
  std::u16string sliderCaption;
};

StripButtonSpec MakeStripButtonSpec(int id, std::u16string label, ColorRef fill, ColorRef text, ColorRef border,
                                    int kind);

struct StripButton {
  StripButtonSpec spec;
  Rect rect;
  bool hover = false;
  bool pressed = false;
};

// Which label a text button shows in `available` pixels: the whole label when
// it fits with its padding, else its first character when that fits, else
// nothing. `padding` is the fixed room around the text.
std::u16string ShortenStripLabel(std::u16string_view label, int available, int padding,
                                 const std::function<int(std::u16string_view)>& width);

// Colour of disabled text and borders on a strip background.
ColorRef StripDisabledColor(ColorRef background);

class ButtonStripRenderer {
 public:
  // `dpi` is read once here; sizes set through the window are scaled with it.
  explicit ButtonStripRenderer(const TextMeasurer& measurer = DefaultTextMeasurer(), int dpi = 0);

  // Settings (device pixels).
  int dpi = 96;
  FontSpec mediumFont;
  FontSpec normalFont;
  FontSpec titleFont;
  int textHeight = 0;
  int topMargin = 8;
  int bottomMargin = 8;
  int gap = 8;
  int buttonHeight = 39;  // vertical strips
  int alignment = kStripFill;
  int orientation = 0;  // 1 vertical
  // A left-aligned strip too wide for its rect goes on in further lines of
  // this height, when the rect holds more than one, instead of cutting its
  // labels; a check button stays on one line with the compact buttons that
  // follow it. 0: never.
  int wrapLineHeight = 0;
  bool pillShape = false;
  ColorRef background = 0xF3F8FA;
  // The theme's text colour (set by ApplyStyle): a label or tick whose own
  // colour has less than 3:1 contrast against what lies behind it takes it.
  ColorRef textColor = 0x000000;
  std::uint32_t spinnerStartTick = 0;
  float spinnerAngle = 0.0f;
  std::function<void(int id)> onClick;
  std::function<void(int id, int value, bool dragging)> onValue;

  // Runtime state.
  std::vector<StripButton> buttons;
  Rect stripRect;
  int contentLeft = 0;
  int contentRight = 0;
  int contentWidth = 0;
  Rect activeRect;
  bool squeezed = false;
  int pressedId = 0;
  int pressedPart = 0;
  int draggingSliderId = 0;
  bool mouseDownInside = false;

  int Scale(int value96) const;
  const TextMeasurer& Measurer() const { return *measurer_; }

  // Copies the button's description with its selected indexes clamped into
  // their lists.
  void AddButton(const StripButtonSpec& spec);
  StripButton* Find(int id);
  bool SetButtonText(int id, std::u16string_view text);
  void ApplyStyle(const ButtonStripStyle& style);
  bool SetLabelFont(const std::string& face, int height96, int weight);

  // Font a kind is measured in, and the one it is painted in.
  FontSpec MeasureFont(const StripButtonSpec& spec) const;
  FontSpec PaintFont(const StripButtonSpec& spec) const;
  int MeasuredWidth(const StripButtonSpec& spec, int innerHeight) const;
  int ChoicePartWidth(const StripButtonSpec& spec, int innerHeight) const;

  // Lays the visible buttons out in `r` by orientation and alignment, then
  // squeezes a left or right strip whose content is too wide.
  void Layout(const Rect& r);
  // Width a horizontal strip of `height` needs; 0 for vertical strips and
  // strips without a visible button. Leaves the layout as it was.
  int MeasureWidth(int height);
  // Turns the spinner by 180 degrees a second since the start tick; false
  // when no busy button is visible.
  bool AdvanceSpinner(std::uint32_t nowTick);
  bool AdvanceSpinner();

  // A colour drawn on another: the label (or glyph) of a button and what
  // lies behind it, at rest and enabled, as painted.
  struct TextOnBack {
    ColorRef text;
    ColorRef back;
  };
  // A label reads at kBodyTextContrast: on the strip itself (flat texts,
  // titles, check-box labels, close glyphs) in its own colour or else the
  // strip's text colour (black or white when neither reads); on its button's
  // fill with light labels kept light and dark ones dark, the fill giving way
  // where the label alone cannot (see ReadableTextOn).
  TextOnBack LabelColors(const StripButton& button) const;
  // The tick of a checked check box on its filled box.
  TextOnBack TickColors(const StripButton& button) const;
  // A slider's caption over its filled bar and over the rest of its track.
  struct SliderLook {
    TextOnBack bar;
    TextOnBack track;
  };
  SliderLook SliderColors(const StripButton& button) const;

  StripButton* HitTest(Point p);
  // The parts of a stepper or choice button, in pixels at the strip's dpi:
  // `box` is the button inset 2 by 4 and at most 24 high, centred; `inner`
  // is it inset 1; the side parts are at least 12 wide.
  struct StepperParts {
    Rect box, inner, left, middle, right;
  };
  StepperParts StepperPartsOf(const StripButton& button) const;
  // -1 left part, +1 right part, 0 elsewhere, of a stepper or choice.
  int PartAt(const StripButton& button, Point p) const;
  int SliderValueAt(const StripButton& button, Point p) const;
  // Whether the group after a group toggle is hidden now.
  bool IsGroupHidden(size_t toggleIndex) const;
  // Shows or hides the group after a group toggle.
  void ToggleGroup(size_t toggleIndex);

  // Paints the whole strip into `cr` over `r` (lays out first).
  void Paint(cairo_t* cr, const Rect& r);
  void DrawButton(cairo_t* cr, size_t index);

 private:
  int InnerHeight(const Rect& r) const;
  void LayoutRight(const Rect& r);
  void LayoutLeft(const Rect& r);
  bool LayoutWrapped(const Rect& r);
  void LayoutFill(const Rect& r);
  void LayoutVertical(const Rect& r);
  void Squeeze(const Rect& r);

  const TextMeasurer* measurer_;
};

// Where strip icons are loaded from; the resources folder beside the
// executable unless a test points it elsewhere. Icons already cached stay.
void SetStripIconFolder(std::filesystem::path folder);
// Whether an icon button of that file name has a picture to draw (loaded
// once per process, as painting loads it).
bool StripIconLoads(const std::u16string& name);

}  // namespace ui
