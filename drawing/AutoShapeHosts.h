// The objects a shape program talks to: "shape" (size, pointer, parameters,
// and the paths, texts, handles and segment marks the program draws), "math"
// and "date"; the segment overrides through which the user recolours parts of
// a shape, and the colour texts programs and overrides use. No member fails:
// bad values and calls beyond a limit leave the host unchanged.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "drawing/Objects.h"
#include "script/ScriptValue.h"

namespace autoshapes {

// Limits of one run.
constexpr size_t kMaxShapePaths = 4096;
constexpr size_t kMaxPathCommands = 100000;
constexpr size_t kMaxShapeTexts = 4096;
constexpr size_t kMaxShapeTextLength = 32768;
constexpr size_t kMaxShapeHandles = 1024;
constexpr size_t kMaxSegmentName = 128;

// An optional "#" and 6 (RGB) or 8 (ARGB) hexadecimal digits.
bool IsColourText(std::u16string_view text);
bool ParseColourBytes(std::u16string_view text, pathlib::Color& colour);
// Alpha in the top byte, then red, green, blue.
bool ParseHandleColour(std::u16string_view text, uint32_t& argb);
// 1 to 128 letters, digits, "_" or "-".
bool IsSegmentName(std::u16string_view name);

struct ShapeParameter {
  double value = 0;
  double minimum = 0;
  double maximum = 0;
};

enum PathCommandKind : int32_t { kCmdMoveTo = 0, kCmdLineTo = 1, kCmdCubicTo = 2, kCmdClose = 3 };

struct PathCommand {
  int32_t kind = kCmdMoveTo;
  double v[6] = {0, 0, 0, 0, 0, 0};
};

struct ShapePath {
  std::u16string segment;
  std::u16string fill = u"#E5252A";
  std::u16string stroke = u"#8B1115";
  double width = 1.0;
  std::u16string cap = u"butt";
  std::vector<PathCommand> commands;

  void AppendEllipse(double x, double y, double w, double h);
};

struct ShapeText {
  std::u16string segment;
  std::u16string text;
  double x = 0, y = 0, width = 0, height = 0;
  double size = 12.0;
  std::u16string colour = u"#000000";
  std::u16string align = u"left";
  std::u16string font = u"Segoe UI";
  bool bold = false;
};

// Colours and width the user chose for one segment; empty texts and a
// negative width are not overridden.
struct SegmentOverride {
  std::u16string fill;
  std::u16string stroke;
  std::u16string text;
  double width = -1;
  bool wholeColour = false;
};

class ShapeHost final : public script::IScriptObject {
 public:
  ShapeHost(double width, double height, std::map<std::u16string, double> stored);

  bool hasProperty(const std::u16string& name) override;
  script::ScriptValue getProperty(const std::u16string& name) override;
  bool setProperty(const std::u16string&, const script::ScriptValue&) override { return false; }
  bool hasMethod(const std::u16string& name) override;
  script::ScriptValue callMethod(const std::u16string& name, const std::vector<script::ScriptValue>& args) override;
  script::ScriptValue getIndex(int32_t) override { return {}; }
  bool setIndex(int32_t, const script::ScriptValue&) override { return false; }
  std::shared_ptr<script::IScriptIterator> iterate() override { return nullptr; }
  std::u16string typeName() override { return u"autoshape"; }

  double DeclareParameter(const std::u16string& name, double value, double minimum, double maximum);
  void SetParameter(const std::u16string& name, double value);
  // Records one override key and value; false (nothing recorded) when either
  // is not valid.
  bool ApplySegmentOverride(const std::u16string& key, const std::u16string& value);
  void ApplyOverrideToPath(ShapePath& path) const;
  std::map<std::u16string, std::u16string> ExportSegmentOverrides() const;
  // Empties the outputs before a "draw" run.
  void ClearOutputs();

  double width;
  double height;
  double pointerX = 0;
  double dragStartX = 0;
  double dragStartY = 0;
  bool dragged = false;
  double pointerY = 0;
  std::u16string operation = u"init";
  std::map<std::u16string, double> stored;
  std::map<std::u16string, ShapeParameter> declared;
  std::deque<ShapePath> paths;  // a deque keeps the current path's address
  std::vector<pathlib::AutoShapeHandle> handles;
  std::vector<ShapeText> texts;
  std::map<std::u16string, SegmentOverride> overrides;
  std::u16string segment;
  std::vector<std::u16string> keepColourSegments;
  std::vector<std::u16string> editableTextSegments;
  std::map<std::u16string, std::u16string> editedTexts;
  ShapePath* currentPath = nullptr;

 private:
  void AddPathCommand(int32_t kind, const std::vector<script::ScriptValue>& args, size_t pairs);
  void AddBoxPath(const std::vector<script::ScriptValue>& args, bool ellipse);
  void AddText(const std::vector<script::ScriptValue>& args);
};

class MathHost final : public script::ScriptObjectBase {
 public:
  bool hasProperty(const std::u16string& name) override { return name == u"pi"; }
  script::ScriptValue getProperty(const std::u16string& name) override;
  bool hasMethod(const std::u16string& name) override;
  script::ScriptValue callMethod(const std::u16string& name, const std::vector<script::ScriptValue>& args) override;
  std::shared_ptr<script::IScriptIterator> iterate() override { return nullptr; }
  std::u16string typeName() override { return u"math"; }
};

class DateHost final : public script::ScriptObjectBase {
 public:
  bool hasProperty(const std::u16string& name) override;
  script::ScriptValue getProperty(const std::u16string& name) override;
  bool hasMethod(const std::u16string& name) override { return name == u"daysInMonth" || name == u"dayOfWeek"; }
  script::ScriptValue callMethod(const std::u16string& name, const std::vector<script::ScriptValue>& args) override;
  std::shared_ptr<script::IScriptIterator> iterate() override { return nullptr; }
  std::u16string typeName() override { return u"date"; }

  int32_t year = 2000, month = 1, day = 1, hour = 0, minute = 0;
};

}  // namespace autoshapes
