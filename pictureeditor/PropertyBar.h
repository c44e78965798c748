// The property bar's content as the canvas's state decides it: which
// controls show, with which label, range and value, and the canvas's host
// services the bar acts through (the selection's style and text style,
// style edits of the selection as one undo step with a live preview).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "pictureeditor/AutoShapeRestyle.h"
#include "pictureeditor/CanvasController.h"
#include "pictureeditor/CanvasView.h"
#include "pictureeditor/PictureEditorRules.h"

namespace pictureeditor {

// Control ids of the property bar, left to right.
enum PropertyControl : uint32_t {
  kPropPaintTarget = 70, kPropPaintKind = 71, kPropPaintSpread = 72, kPropPaintBlend = 73, kPropPaintLevel = 74,
  kPropEInkBook = 83, kPropEInkMode = 80, kPropEInkStrength = 81, kPropEInkInvert = 82,
  kPropLineWidth = 20, kPropFill = 21, kPropTextSize = 22, kPropLineSpacing = 33, kPropRound = 23,
  kPropBold = 30, kPropItalic = 31, kPropFont = 32,
  kPropNodeCorner = 40, kPropNodeSmooth = 41, kPropNodeSymmetric = 42, kPropNodeClose = 43, kPropNodeBreak = 44,
  kPropNodeDelete = 45,
  kPropFront = 50, kPropBack = 51, kPropForward = 52, kPropBackward = 53, kPropGroup = 60, kPropUngroup = 61,
};

enum class PropertyKind { Button, Icon, Slider, DropDown };

struct PropertyControlState {
  uint32_t id = 0;
  PropertyKind kind = PropertyKind::Button;
  std::u16string label;  // a slider's prefix; an icon button's words where its picture is missing
  int minimum = 0, maximum = 100, value = 0;
  int width96 = 0;  // sliders
  bool visible = true;
  bool enabled = true;
  bool on = false;  // B, I and the node types in their on colours
  std::u16string iconFile{};  // an icon button's picture in the resources folder beside the program
};

// The controls with their initial labels and values, in strip order.
std::vector<PropertyControlState> InitialPropertyControls();

// What the bar reads besides the controller.
struct PropertyBarInput {
  HostTool tool = HostTool::Select;
  bool hasPicture = false;
  bool einkTool = false;
  bool blockLoaded = false;
  bool documentBound = false;
  bool bookEInk = false;
  int32_t bookEInkType = 1;  // 1 16 grey levels, 3 3 grey levels
  PictureEInkSettings pictureEInk;
  double pictureScale = 1.0;
  pathlib::PathStyle shapeStyle, lineStyle, arrowStyle;
  bool aiPreview = false;  // an AI drawing's preview is shown: every control disabled
};

// Brings `controls` (slider values persist while hidden) up to date.
void RefreshPropertyControls(std::vector<PropertyControlState>& controls, const PropertyBarInput& input,
                             CanvasController& controller);
PropertyControlState* FindControl(std::vector<PropertyControlState>& controls, uint32_t id);
// The name of the paint kind of a style's fill or outline (their
// transparencies in transparency mode): "Flat", "Linear", "Circular",
// "Elliptical", "Conical", "Diamond", "Three-color", "Four-color", "Folds"
// or "Waves".
std::u16string PaintKindLabel(bool transparencyMode, const pathlib::PathStyle& style, bool outline);
// The kind menu's entries in order, as (kind, circular).
struct PaintKindChoice {
  uint8_t kind;
  bool circular;
  const char16_t* label;
};
const std::vector<PaintKindChoice>& PaintKindChoices();
// The level all targets' transparencies share (a percent), or nothing.
std::optional<int32_t> UniformTransparency(const pathlib::PaintManipulator& paint);

// The ids shown, in order.
std::vector<uint32_t> VisibleControls(const std::vector<PropertyControlState>& controls);
// The status-line hint of a control; empty for the controls without one.
std::u16string PropertyHint(uint32_t id, bool firstSelectedIsImage);

// ---- host services over the selection ----
std::optional<pathlib::PathStyle> FirstSelectedStyle(const CanvasController& controller);
bool IsFirstSelectedImage(const CanvasController& controller);
// The style at the caret while editing text, else the first character's
// style of the first selected text box.
std::optional<textlib::TextStyle> SelectionTextStyle(CanvasController& controller);

using TextStyleEdit = std::function<void(textlib::TextStyle&)>;

// Style changes of the selected leaves (an auto shape's through its
// restyling). A preview opens one edit of the controller and applies each
// later value to the drawing as the preview found it; Apply drops a preview
// and makes its edit one undo step; Cancel restores the drawing.
class SelectionStyler {
 public:
  explicit SelectionStyler(CanvasController& controller) : controller_(controller) {}
  bool PreviewStyle(const StyleEdit& edit);
  bool ApplyStyle(const StyleEdit& edit);
  bool PreviewTextStyle(const TextStyleEdit& edit);
  // Restyles the selected characters of the edited text, else every
  // character of the edited text box (and the characters typed next), else
  // of the selected text boxes, as one step; the character style of new
  // text takes the edit too.
  bool ApplyTextStyle(const TextStyleEdit& edit);
  // Every paragraph of the text targets at `percent` of its natural line
  // height (20 to 400), shown until the preview is cancelled.
  bool PreviewLineSpacing(int percent);
  bool PreviewCornerRoundness(int percent);
  bool ApplyCornerRoundness(int percent);
  void CancelPreview();
  bool PreviewOpen() const { return previewOpen_; }

 private:
  // Opens the preview's edit, or puts back the drawing as the preview found
  // it when one is open.
  void OpenPreview();
  bool EditLeaves(const StyleEdit& edit);
  std::vector<uint32_t> TextBoxesOf(const std::vector<uint32_t>& ids) const;
  // Restyles every character of the text boxes `ids`, or only their
  // selected characters.
  void EditTexts(const std::vector<uint32_t>& ids, const TextStyleEdit& edit, bool selectionOnly);
  bool EditCorners(int percent);
  CanvasController& controller_;
  bool previewOpen_ = false;
};

// The edits of the bar's sliders and the palette.
StyleEdit OutlineWidthEdit(int value);
// Fill alpha = value * 255 / 100 (integer division): 50 gives 127.
StyleEdit FillOpacityEdit(int value);
// Palette colour 0xBBGGRR: the fill (keeping its alpha) or the outline.
StyleEdit PaletteColourEdit(uint32_t colour, bool hasColour, bool toFill);

}  // namespace pictureeditor
