// The styles the picture editor gives new objects, one per kind of object,
// with the text settings of new text boxes and the last parameter values of
// each Auto Shape, and their text form in a book's editor settings map.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "drawing/Objects.h"
#include "drawing/Paint.h"
#include "drawing/PaintManipulator.h"

namespace pictureeditor {

// The number is also the style's key in the settings map.
enum ToolStyleKind : int32_t { kToolShape = 0, kToolLine = 1, kToolArrow = 2, kToolText = 3, kToolImage = 4 };

// "Shape", "Line", "Arrow", "Text", "Image"; empty for another number.
const char16_t* ToolStyleKey(int32_t kind);

using KeyValueMap = std::map<std::u16string, std::u16string>;

// A key-value list: entries "name=value" joined by ";" in ascending name
// order, without quoting: a name holds neither ";" nor "=", a value no ";".
// Splitting cuts at every ";" and each piece at its first "="; a piece
// without one, or with nothing before it, is skipped.
KeyValueMap SplitKeyValueList(std::u16string_view text);
std::u16string JoinKeyValueList(const KeyValueMap& entries);

// "#AARRGGBB" into the colour; false (colour untouched) unless exactly nine
// characters, "#" first and the rest hexadecimal.
bool ParseHexColour(std::u16string_view text, pathlib::Color& colour);

// The solid form a tool style keeps: both paints solid in their first
// colour (the other corners white), both transparencies plain; width,
// caps, joins and the two switches kept.
void NormalizeToolStyle(pathlib::PathStyle& style);

// The paints an Auto Shape hands to the next shape of its file: its own and
// its segments' paint overrides in unit-box form, each present paint made
// solid in its average colour, transparencies left out.
pathlib::AutoShape AutoShapeTemplateOf(const pathlib::AutoShape& shape);

// Runs a Fill or Transparency tool edit on a tool style, as the tools do
// with nothing selected: on a selected rectangle over the unit box painted
// with `style` (tool styles keep their paints in the unit box), its first
// paint node selected. The rectangle's style afterwards.
using PaintToolEdit = std::function<bool(pathlib::PaintManipulator&)>;
pathlib::PathStyle EditToolStyleWithPaint(const pathlib::PathStyle& style, int32_t transparencyMode,
                                          int32_t channelMode, const PaintToolEdit& edit);

class ToolStyleSet {
 public:
  ToolStyleSet();

  pathlib::PathStyle& Style(int32_t kind);
  const pathlib::PathStyle& Style(int32_t kind) const;

  bool textBold = false;
  bool textItalic = false;
  double textSizeFactor = 1.0;  // 0.2 to 8 when loaded
  std::string textFont = "Segoe UI";
  // Parameters by Auto Shape file name, then by parameter name.
  std::map<std::u16string, KeyValueMap> autoShapeParameters;
  // Paint overrides last set for an Auto Shape file; memory only.
  std::map<std::u16string, pathlib::AutoShape> autoShapeTemplates;

  // Reads the keys present; absent, empty or unreadable ones leave their
  // field as it was.
  void LoadFromDocument(const KeyValueMap& map);
  // Writes every key into `map`.
  void SaveToDocument(KeyValueMap& map) const;

  // "v8:" and the style blob in lowercase hexadecimal; empty when the
  // style cannot be encoded.
  static std::u16string ToString(const pathlib::PathStyle& style);
  // A "v8:" string or the older key-value form; false leaves `style` as it
  // was.
  static bool ParseStyle(std::u16string_view text, pathlib::PathStyle& style);

  friend bool operator==(const ToolStyleSet&, const ToolStyleSet&) = default;

 private:
  pathlib::PathStyle shape_, line_, arrow_, image_, text_;
};

}  // namespace pictureeditor
