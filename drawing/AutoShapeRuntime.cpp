// The run cycle of auto shapes: init, an optional callback or insertion, draw,
// and the result written into the shape.
#include "drawing/AutoShapeRuntime.h"

#include <ctime>

#include "script/ScriptBuiltins.h"
#include "script/ScriptInterpreter.h"

namespace pathlib {

// Runs an auto shape's script and writes what it drew into the shape. The installed runtime is a
// shared pointer, null until InstallAutoShapes sets it, and its drag, click and redraw calls all
// go through RunOperation. That loads the script, runs "init" with the stored numbers, restores
// overrides and edited texts, runs the callback if there is one and then "draw". CreateAutoShape
// follows a similar path for a new shape, with "insert" in place of a callback. The sections of
// one run pass state to each other through the host objects.
IAutoShapeRuntime*& InstalledAutoShapeRuntime() {
  static IAutoShapeRuntime* runtime = nullptr;
  return runtime;
}

}  // namespace pathlib

namespace autoshapes {
namespace {

enum class Callback { None, Drag, Click };

// The script of a stored shape name; a name that does not resolve inside the
// shapes folder is never opened, and the error names it as stored.
std::shared_ptr<ShapeScript> LoadNamedShape(const std::u16string& fileName, std::u16string& error) {
  const std::filesystem::path path = ResolveShapePath(fileName);
  if (path.empty()) {
    error = u"Cannot open file: " + fileName;
    return nullptr;
  }
  return LoadShapeScript(path, error);
}

// One runtime operation: prepare, the callback, draw, then the result on a
// copy that replaces the shape only when everything succeeded.
bool RunOperation(pathlib::AutoShape& shape, Callback callback, const pathlib::AutoShapeHandle* handle,
                  pathlib::Point point, std::u16string& error) {
  try {
    ShapeRunner runner;
    if (!PrepareShapeRunner(shape, runner, error)) return false;
    if (callback == Callback::Drag && !runner.RunDrag(handle->name, point.x, point.y, error)) return false;
    if (callback == Callback::Click && !runner.RunClick(handle->name, error)) return false;
    if (!runner.RunDraw(error)) return false;
    pathlib::AutoShape copy = shape;
    runner.ApplyToAutoShape(copy);
    // Has to follow ApplyToAutoShape, which has just replaced the copy's paths and style.
    copy.ApplyPaintOverrides();
    shape = std::move(copy);
    return true;
  } catch (const std::exception& e) {
    error = DescribeScriptException(e);
  } catch (...) {
    error = u"The shape script failed unexpectedly.";
  }
  return false;
}

}  // namespace

// Must come before any other call on the runner, since the others use the script and hosts set
// here. Fresh hosts mean that nothing is left from an earlier run.
bool ShapeRunner::Start(std::shared_ptr<ShapeScript> loaded, double width, double height,
                        const std::map<std::u16string, double>& stored, std::u16string& error) {
  script = std::move(loaded);
  shapeHost = std::make_shared<ShapeHost>(width, height, stored);
  mathHost = std::make_shared<MathHost>();
  dateHost = std::make_shared<DateHost>();
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  // The time is read once, so all sections of a run see the same minute. If the conversion fails,
  // the host keeps its default date.
  if (localtime_r(&now, &local)) {
    dateHost->year = local.tm_year + 1900;
    // tm_mon counts from 0 and tm_year from 1900, while programs see January as 1 and the full
    // year.
    dateHost->month = local.tm_mon + 1;
    dateHost->day = local.tm_mday;
    dateHost->hour = local.tm_hour;
    dateHost->minute = local.tm_min;
  }
  // Runs first so that the program can declare its parameters from the stored numbers before a
  // callback changes them.
  return RunSection(u"init", u"init", 0, 0, error);
}

// Each call gets a new context and interpreter, so script globals do not carry over; what one
// section leaves for the next lives in the hosts. The operation and pointer are set before the run
// because the program reads them through "shape".
bool ShapeRunner::RunSection(const std::u16string& section, const std::u16string& operation, double x, double y,
                             std::u16string& error) {
  const CompiledSection* compiled = CompileShapeSection(*script, section, error);
  if (!compiled) return false;
  shapeHost->operation = operation;
  shapeHost->pointerX = x;
  shapeHost->pointerY = y;
  auto context = std::make_shared<script::ScriptRunContext>();
  context->globals[u"shape"] = script::ScriptValue(std::shared_ptr<script::IScriptObject>(shapeHost));
  context->globals[u"math"] = script::ScriptValue(std::shared_ptr<script::IScriptObject>(mathHost));
  context->globals[u"date"] = script::ScriptValue(std::shared_ptr<script::IScriptObject>(dateHost));
  // The limit counts per section, so a long "init" takes nothing from "draw".
  context->statementLimit = kSectionStatementLimit;
  std::u16string messages;
  // Printed text is collected and used only as the detail of an error; after a successful run it
  // is dropped.
  context->print = [&messages](const std::u16string& text) {
    if (!messages.empty()) messages += u'\n';
    messages += text;
  };
  script::ScriptInterpreter interpreter;
  interpreter.context = context;
  script::RegisterScriptBuiltins(interpreter.builtins);
  const bool ok = interpreter.Run(compiled->statements, compiled->subroutines);
  // The callback refers to the local `messages`, which is destroyed before the context, so it is
  // removed as soon as the run ends.
  context->print = nullptr;
  if (!ok) {
    error = u"Runtime error in [" + section + u"]";
    if (!messages.empty()) error += u": " + messages;
    return false;
  }
  return true;
}

bool ShapeRunner::RunDrag(const std::u16string& handle, double x, double y, std::u16string& error) {
  const std::u16string section = u"drag:" + handle;
  // Checked before compiling, so the error can name the handle as the user knows it.
  if (!script->sections.contains(section)) {
    error = u"No drag callback named '" + handle + u"'.";
    return false;
  }
  return RunSection(section, u"drag", x, y, error);
}

bool ShapeRunner::RunClick(const std::u16string& handle, std::u16string& error) {
  const std::u16string section = u"click:" + handle;
  if (!script->sections.contains(section)) {
    error = u"No click callback named '" + handle + u"'.";
    return false;
  }
  // A click passes no position, so the program sees the pointer at 0, 0.
  return RunSection(section, u"click", 0, 0, error);
}

bool ShapeRunner::SetSegmentOverride(const std::u16string& key, const std::u16string& value, std::u16string& error) {
  if (shapeHost->ApplySegmentOverride(key, value)) return true;
  error = u"Segment override '" + key + u"' is not valid.";
  return false;
}

bool ShapeRunner::RunDraw(std::u16string& error) {
  // Drops whatever "init" or a callback drew, so the result comes from "draw" alone; parameter
  // values set by those sections remain.
  shapeHost->ClearOutputs();
  if (!RunSection(u"draw", u"draw", 0, 0, error)) return false;
  shapeHost->currentPath = nullptr;
  // Texts or handles alone are not enough. A path that was begun but has no commands still counts.
  if (shapeHost->paths.empty()) {
    error = u"The draw callback did not create any paths (parameters=" +
            script::ScriptValue(int32_t(shapeHost->declared.size())).ToString() +
            u", handles=" + script::ScriptValue(int32_t(shapeHost->handles.size())).ToString() + u").";
    return false;
  }
  return true;
}

// Replaces the generated parts of the shape and leaves its file name, design size, transform and
// edited texts as they are.
void ShapeRunner::ApplyToAutoShape(pathlib::AutoShape& shape) const {
  const ShapeHost& host = *shapeHost;
  shape.numbers.clear();
  // Only the value is stored, since the next "init" declares the range again. A stored number that
  // the program no longer declares disappears here.
  for (const auto& [name, parameter] : host.declared) shape.numbers[name] = parameter.value;
  shape.strings = host.ExportSegmentOverrides();
  shape.paths.clear();
  for (const ShapePath& path : host.paths) {
    shape.paths.push_back({path.segment, PathCommandsToPath(path.commands), PathStyleFromShapePath(path)});
  }
  shape.texts.clear();
  for (const ShapeText& text : host.texts) {
    pathlib::AutoShapeText out;
    out.name = text.segment;
    out.text = text.text;
    // Turns position and size into two corners: 10, 20 with size 30 by 40 becomes 10, 20, 40, 60.
    out.box = {text.x, text.y, text.x + text.width, text.y + text.height};
    out.fontSize = text.size;
    // A colour that cannot be read, "none" included, becomes opaque black.
    if (!ParseColourBytes(text.colour, out.color)) out.color = pathlib::MakeColor(0, 0, 0, 255);
    out.align = text.align;
    out.fontFamily = text.font;
    out.bold = text.bold;
    shape.texts.push_back(std::move(out));
  }
  shape.handles = host.handles;
  shape.keepColorSegments = host.keepColourSegments;
  shape.editableTextSegments = host.editableTextSegments;
  if (!shape.paths.empty()) shape.style = shape.paths.front().style;
}

// Brings a runner to the state just before a callback or "draw". Overrides need the host that
// Start creates, and must be in place before "draw" because paths take them when they are begun.
bool PrepareShapeRunner(const pathlib::AutoShape& shape, ShapeRunner& runner, std::u16string& error) {
  std::shared_ptr<ShapeScript> loaded = LoadNamedShape(shape.fileName, error);
  if (!loaded) return false;
  if (!runner.Start(std::move(loaded), shape.designWidth, shape.designHeight, shape.numbers, error)) return false;
  for (const auto& [key, value] : shape.strings) {
    // One stored override that is not valid stops the whole run, whereas CreateAutoShape skips
    // such entries.
    if (!runner.SetSegmentOverride(key, value, error)) return false;
  }
  for (const auto& [segment, text] : shape.editedTexts) {
    if (text.empty()) {
      runner.shapeHost->editedTexts.erase(segment);
    } else {
      runner.shapeHost->editedTexts[segment] = text;
    }
  }
  return true;
}

// `out` is assigned at the very end, so a failure leaves the caller's shape untouched.
bool CreateAutoShape(const std::u16string& fileName, double width, double height,
                     const std::map<std::u16string, double>& stored, const pathlib::AffineMatrix2D& placement,
                     pathlib::AutoShape& out, std::u16string& error, const std::optional<ShapeInsertion>& insertion,
                     const std::optional<std::map<std::u16string, std::u16string>>& overrides) {
  try {
    std::shared_ptr<ShapeScript> loaded = LoadNamedShape(fileName, error);
    if (!loaded) return false;
    ShapeRunner runner;
    if (!runner.Start(loaded, width, height, stored, error)) return false;
    // A script without an "insert" section ignores the gesture. The first two numbers are the
    // start of the drag and the last two its end, which the program sees as the pointer.
    if (insertion && loaded->sections.contains(u"insert")) {
      runner.shapeHost->dragStartX = (*insertion)[0];
      runner.shapeHost->dragStartY = (*insertion)[1];
      runner.shapeHost->dragged = true;
      if (!runner.RunSection(u"insert", u"insert", (*insertion)[2], (*insertion)[3], error)) return false;
    }
    if (overrides) {
      for (const auto& [key, value] : *overrides) runner.shapeHost->ApplySegmentOverride(key, value);
    }
    if (!runner.RunDraw(error)) return false;
    pathlib::AutoShape shape;
    shape.fileName = fileName;
    shape.designWidth = width;
    shape.designHeight = height;
    shape.transform = placement;
    runner.ApplyToAutoShape(shape);
    out = std::move(shape);
    return true;
  } catch (const std::exception& e) {
    error = DescribeScriptException(e);
  } catch (...) {
    error = u"The shape script failed unexpectedly.";
  }
  return false;
}

// A path must begin with a move, so a leading line becomes a move to its point and a leading curve
// a move to its end point. Otherwise a curve is stored as three points, the two control points
// before the end.
pathlib::Path PathCommandsToPath(const std::vector<PathCommand>& commands) {
  pathlib::Path path;
  for (const PathCommand& c : commands) {
    switch (c.kind) {
      case kCmdMoveTo:
        path.Append(pathlib::kMoveTo, {c.v[0], c.v[1]});
        break;
      case kCmdLineTo:
        path.Append(path.Empty() ? pathlib::kMoveTo : pathlib::kLineTo, {c.v[0], c.v[1]});
        break;
      case kCmdCubicTo:
        if (path.Empty()) {
          path.Append(pathlib::kMoveTo, {c.v[4], c.v[5]});
        } else {
          path.Append(pathlib::kCurve, {c.v[0], c.v[1]}, 0, 0, 0, 0, 0);
          path.Append(pathlib::kCurve, {c.v[2], c.v[3]}, 0, 0, 0, 0, 0);
          path.Append(pathlib::kCurve, {c.v[4], c.v[5]});
        }
        break;
      case kCmdClose:
        path.CloseLast();
        break;
      default:
        break;
    }
  }
  return path;
}

pathlib::PathStyle PathStyleFromShapePath(const ShapePath& path) {
  pathlib::PathStyle style;
  // Fill and stroke are switched on by a readable colour, so "none" or an unknown text switches
  // them off. A stroke also needs a width above 0.
  style.filled = ParseColourBytes(path.fill, style.fill.colors[0]);
  style.stroked = path.width > 0 && ParseColourBytes(path.stroke, style.outline.colors[0]);
  style.width = path.width < 0 ? 0 : path.width;
  style.lineCap = path.cap == u"round" ? pathlib::kCapRound : path.cap == u"square" ? pathlib::kCapSquare : pathlib::kCapFlat;
  style.lineJoin = pathlib::kJoinMiter;
  return style;
}

std::u16string DescribeScriptException(const std::exception& e) {
  std::u16string text = u"The shape script failed: ";
  // Widens byte by byte. Going through unsigned char keeps bytes above 127 positive, so 0xE9
  // becomes U+00E9 and not U+FFE9.
  for (const char* p = e.what(); *p; ++p) text += char16_t(static_cast<unsigned char>(*p));
  return text;
}

bool PathlibRuntime::onDrag(pathlib::AutoShape& shape, const pathlib::AutoShapeHandle& handle, pathlib::Point point,
                            std::u16string& error) {
  return RunOperation(shape, Callback::Drag, &handle, point, error);
}

bool PathlibRuntime::onClick(pathlib::AutoShape& shape, const pathlib::AutoShapeHandle& handle,
                             std::u16string& error) {
  return RunOperation(shape, Callback::Click, &handle, {}, error);
}

// Runs "init" and "draw" again from the stored numbers, overrides and edited texts, with no
// callback in between.
bool PathlibRuntime::redraw(pathlib::AutoShape& shape, std::u16string& error) {
  return RunOperation(shape, Callback::None, nullptr, {}, error);
}

PathlibRuntime& PathlibRuntime::Instance() {
  static PathlibRuntime runtime;
  return runtime;
}

void InstallAutoShapes(const std::filesystem::path& shapesFolder) {
  // The folder is set before the runtime is installed, so names can be resolved from the first
  // call on. Calling this again replaces the folder and keeps the same runtime object.
  ShapesFolder() = shapesFolder;
  pathlib::InstalledAutoShapeRuntime() = &PathlibRuntime::Instance();
}

}  // namespace autoshapes
