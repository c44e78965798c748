// The "shape", "math" and "date" objects of shape programs, segment
// overrides and colour texts.
#include "drawing/AutoShapeHosts.h"

#include <charconv>
#include <cmath>
#include <ctime>
#include <limits>

#include "platform/Numbers.h"
#include "platform/TextConvert.h"
#include "platform/Unicode.h"

namespace autoshapes {
namespace {

using script::ScriptValue;
using Args = std::vector<ScriptValue>;

// Shape programs look up properties and methods by name; these objects answer from plain fields
// and turn drawing calls into lists of paths, texts and handles. Small helpers read the arguments,
// fill gaps with defaults and drop values out of range. The current segment and current path are
// shared state that later calls build on, so the order of a program's calls matters. Overrides and
// edited texts must be recorded before drawing, because a path or text takes them when it is
// created. ClearOutputs empties the lists for the next run but keeps parameters and overrides.
constexpr double kLowest = std::numeric_limits<double>::lowest();
constexpr double kHighest = std::numeric_limits<double>::max();

// A missing argument gives the fallback, so programs may leave out trailing arguments; one that is
// present is converted even when it is not a number.
double Num(const Args& a, size_t i, double fallback = 0) { return i < a.size() ? a[i].ToNumber() : fallback; }
std::u16string Text(const Args& a, size_t i, std::u16string fallback = {}) {
  return i < a.size() ? a[i].ToString() : fallback;
}
bool Flag(const Args& a, size_t i) { return i < a.size() && a[i].IsTruthy(); }

// Refuses NaN, infinities and values beyond one million either way; the two limits themselves
// pass.
bool Drawable(double x, double y) {
  const auto ok = [](double v) { return std::isfinite(v) && v >= -1e6 && v <= 1e6; };
  return ok(x) && ok(y);
}

int HexDigit(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

// The colour's bytes as alpha, red, green, blue.
bool ReadColour(std::u16string_view text, uint8_t& a, uint8_t& r, uint8_t& g, uint8_t& b) {
  if (!text.empty() && text.front() == u'#') text.remove_prefix(1);
  if (text.size() != 6 && text.size() != 8) return false;
  uint8_t bytes[4] = {255, 0, 0, 0};
  // Six digits leave alpha at 255 and start at red: "#3A7BD5" gives 255, 58, 123, 213, while
  // "803A7BD5" puts 128 into alpha.
  const size_t first = text.size() == 8 ? 0 : 1;
  for (size_t i = 0; i < text.size(); i += 2) {
    const int hi = HexDigit(text[i]), lo = HexDigit(text[i + 1]);
    if (hi < 0 || lo < 0) return false;
    bytes[first + i / 2] = uint8_t(hi * 16 + lo);
  }
  a = bytes[0], r = bytes[1], g = bytes[2], b = bytes[3];
  return true;
}

// Keeps the order of first calls and skips duplicates. The empty name is dropped, so a mark made
// outside a named segment has no effect.
void AddOnce(std::vector<std::u16string>& names, const std::u16string& name) {
  if (name.empty()) return;
  for (const auto& n : names)
    if (n == name) return;
  names.push_back(name);
}

bool HasPaint(const std::u16string& text) { return !text.empty() && text != u"none"; }

std::u16string FormatWidth(double value) {
  return platform::Utf8ToUtf16(platform::FormatDoubleGeneral(value, 6));
}

int32_t Clamp(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : v; }

// A date argument: the number, truncated toward zero ("2e3" is 2000); one
// outside the 32-bit range counts as the lowest 32-bit integer.
int32_t Whole(const Args& a, size_t i, int32_t fallback) {
  return i < a.size() ? ScriptValue(a[i].ToNumber()).ToInt() : fallback;
}

}  // namespace

bool IsColourText(std::u16string_view text) {
  uint8_t a, r, g, b;
  return ReadColour(text, a, r, g, b);
}

bool ParseColourBytes(std::u16string_view text, pathlib::Color& colour) {
  uint8_t a, r, g, b;
  if (!ReadColour(text, a, r, g, b)) return false;
  colour = pathlib::MakeColor(r, g, b, a);
  return true;
}

// On failure argb keeps its value, so a caller can preset the colour to fall back on.
bool ParseHandleColour(std::u16string_view text, uint32_t& argb) {
  uint8_t a, r, g, b;
  if (!ReadColour(text, a, r, g, b)) return false;
  argb = uint32_t(a) << 24 | uint32_t(r) << 16 | uint32_t(g) << 8 | b;
  return true;
}

bool IsSegmentName(std::u16string_view name) {
  if (name.empty() || name.size() > kMaxSegmentName) return false;
  for (char16_t c : name) {
    if (c == u'_' || c == u'-') continue;
    // Surrogate halves are refused, so a name cannot hold characters beyond the 16-bit range. A
    // colon fails the next test, which leaves it free as the separator in override keys.
    if (c >= 0xD800 && c <= 0xDFFF) return false;
    if (!platform::unicode::IsAlphaNumeric(c)) return false;
  }
  return true;
}

// Four cubic curves, starting at the right-hand point and running through y + h, x and y back to
// the start. For a box at 0, 0 of 100 by 50 the first curve goes from (100, 25) to (50, 50), with
// its second control point at about (77.6, 50).
void ShapePath::AppendEllipse(double x, double y, double w, double h) {
  const double rx = w / 2, ry = h / 2, cx = x + rx, cy = y + ry, k = 0.5522847498307936;
  commands.push_back({kCmdMoveTo, {cx + rx, cy, 0, 0, 0, 0}});
  commands.push_back({kCmdCubicTo, {cx + rx, cy + k * ry, cx + k * rx, cy + ry, cx, cy + ry}});
  commands.push_back({kCmdCubicTo, {cx - k * rx, cy + ry, cx - rx, cy + k * ry, cx - rx, cy}});
  commands.push_back({kCmdCubicTo, {cx - rx, cy - k * ry, cx - k * rx, cy - ry, cx, cy - ry}});
  commands.push_back({kCmdCubicTo, {cx + k * rx, cy - ry, cx + rx, cy - k * ry, cx + rx, cy}});
  commands.push_back({kCmdClose, {}});
}

// A size below 1 becomes 1, and so does NaN, for which the comparison is false; programs can
// divide by either side.
ShapeHost::ShapeHost(double w, double h, std::map<std::u16string, double> storedParameters)
    : width(w >= 1 ? w : 1), height(h >= 1 ? h : 1), stored(std::move(storedParameters)) {}

bool ShapeHost::hasProperty(const std::u16string& n) {
  return n == u"width" || n == u"height" || n == u"operation" || n == u"pointerX" || n == u"pointerY" ||
         n == u"dragStartX" || n == u"dragStartY" || n == u"dragged";
}

ScriptValue ShapeHost::getProperty(const std::u16string& n) {
  if (n == u"width") return width;
  if (n == u"height") return height;
  if (n == u"operation") return operation;
  if (n == u"pointerX") return pointerX;
  if (n == u"pointerY") return pointerY;
  if (n == u"dragStartX") return dragStartX;
  if (n == u"dragStartY") return dragStartY;
  if (n == u"dragged") return dragged;
  return {};
}

// These names must stay in step with the branches of callMethod: a name listed here without a
// branch there would do nothing and return an empty value.
bool ShapeHost::hasMethod(const std::u16string& n) {
  static const char16_t* const kNames[] = {u"parameter", u"setParameter", u"beginSegment", u"endSegment",
                                           u"keepColor", u"editableText", u"beginPath",    u"moveTo",
                                           u"lineTo",    u"curveTo",      u"closePath",    u"endPath",
                                           u"rect",      u"ellipse",      u"text",         u"handle"};
  for (const char16_t* name : kNames)
    if (n == name) return true;
  return false;
}

ScriptValue ShapeHost::callMethod(const std::u16string& n, const Args& a) {
  // The one call that returns a result: the value in force once the stored value and the range are
  // applied. Without bounds the range covers all finite doubles.
  if (n == u"parameter") return DeclareParameter(Text(a, 0), Num(a, 1), Num(a, 2, kLowest), Num(a, 3, kHighest));
  if (n == u"setParameter") {
    SetParameter(Text(a, 0), Num(a, 1));
  } else if (n == u"beginSegment") {
    const std::u16string name = Text(a, 0);
    // A name that is not valid selects the unnamed segment, so what follows is not credited to the
    // segment before it.
    segment = IsSegmentName(name) ? name : std::u16string();
  } else if (n == u"endSegment") {
    // Ending a segment also ends its path; later path commands are ignored until the next
    // beginPath.
    currentPath = nullptr;
    segment.clear();
  } else if (n == u"keepColor") {
    AddOnce(keepColourSegments, segment);
  } else if (n == u"editableText") {
    AddOnce(editableTextSegments, segment);
  } else if (n == u"beginPath") {
    if (paths.size() >= kMaxShapePaths) return {};
    ShapePath path;
    path.segment = segment;
    path.fill = Text(a, 0, u"#E5252A");
    path.stroke = Text(a, 1, u"#8B1115");
    path.width = std::max(0.0, Num(a, 2, 1));
    if (std::isnan(path.width)) path.width = 0;
    path.cap = Text(a, 3, u"butt");
    // Needs the segment, fill, stroke and width set above, since it looks up the segment and
    // replaces only paint the program asked for.
    ApplyOverrideToPath(path);
    paths.push_back(std::move(path));
    // Path commands go to this path until endPath, endSegment or another beginPath that succeeds.
    currentPath = &paths.back();
  } else if (n == u"moveTo") {
    AddPathCommand(kCmdMoveTo, a, 1);
  } else if (n == u"lineTo") {
    AddPathCommand(kCmdLineTo, a, 1);
  } else if (n == u"curveTo") {
    AddPathCommand(kCmdCubicTo, a, 3);
  } else if (n == u"closePath") {
    if (currentPath) currentPath->commands.push_back({kCmdClose, {}});
  } else if (n == u"endPath") {
    currentPath = nullptr;
  } else if (n == u"rect" || n == u"ellipse") {
    AddBoxPath(a, n == u"ellipse");
  } else if (n == u"text") {
    AddText(a);
  } else if (n == u"handle") {
    const double x = Num(a, 1), y = Num(a, 2);
    if (handles.size() < kMaxShapeHandles && Drawable(x, y)) {
      handles.push_back({Text(a, 0), {x, y}, Text(a, 3), Text(a, 4, u"drag"), Text(a, 5)});
    }
  }
  return {};
}

// Reads `pairs` points from the arguments, one for a move or line and three for a curve. A single
// coordinate that is not drawable drops the whole command, so no half-filled curve is recorded.
void ShapeHost::AddPathCommand(int32_t kind, const Args& a, size_t pairs) {
  if (!currentPath || currentPath->commands.size() >= kMaxPathCommands) return;
  PathCommand command{kind, {}};
  for (size_t i = 0; i < pairs; ++i) {
    const double x = Num(a, 2 * i), y = Num(a, 2 * i + 1);
    if (!Drawable(x, y)) return;
    command.v[2 * i] = x;
    command.v[2 * i + 1] = y;
  }
  currentPath->commands.push_back(command);
}

// Adds a complete path of its own and leaves the current path alone, so a box may be drawn between
// beginPath and endPath. The arguments after the box are fill, stroke and width; the cap keeps its
// default.
void ShapeHost::AddBoxPath(const Args& a, bool ellipse) {
  const double x = Num(a, 0), y = Num(a, 1), w = Num(a, 2), h = Num(a, 3);
  ShapePath path;
  path.segment = segment;
  path.fill = Text(a, 4, u"#E5252A");
  path.stroke = Text(a, 5, u"#8B1115");
  path.width = std::max(0.0, Num(a, 6, 1));
  if (std::isnan(path.width)) path.width = 0;
  ApplyOverrideToPath(path);
  if (paths.size() >= kMaxShapePaths || !Drawable(x, y) || !Drawable(w, h)) return;
  if (ellipse) {
    path.AppendEllipse(x, y, w, h);
  } else {
    path.commands = {{kCmdMoveTo, {x, y}}, {kCmdLineTo, {x + w, y}}, {kCmdLineTo, {x + w, y + h}},
                     {kCmdLineTo, {x, y + h}}, {kCmdClose, {}}};
  }
  // The deque keeps the current path where it is while this one is added.
  paths.push_back(std::move(path));
}

void ShapeHost::AddText(const Args& a) {
  if (texts.size() >= kMaxShapeTexts) return;
  ShapeText text;
  text.segment = segment;
  text.text = Text(a, 0);
  text.x = Num(a, 1), text.y = Num(a, 2), text.width = Num(a, 3), text.height = Num(a, 4);
  const double size = Num(a, 5, 12);
  // Holds the font size between 1 and 512: 0 becomes 1 and 900 becomes 512.
  text.size = std::isnan(size) ? 1 : std::min(512.0, std::max(1.0, size));
  text.colour = Text(a, 6, u"#000000");
  text.align = Text(a, 7, u"left");
  text.font = Text(a, 8, u"Segoe UI");
  text.bold = Flag(a, 9);
  // Text the user typed for this segment replaces the program's text. It is looked up by segment
  // alone, so all texts of one segment show the same edit.
  if (const auto edited = editedTexts.find(segment); edited != editedTexts.end() && !edited->second.empty()) {
    text.text = edited->second;
  }
  // A text colour override wins. Without one, the fill is used only if the segment was recoloured
  // as a whole; a fill set on its own does not touch the text.
  if (const auto o = overrides.find(segment); o != overrides.end()) {
    if (!o->second.text.empty()) {
      text.colour = o->second.text;
    } else if (o->second.wholeColour && !o->second.fill.empty()) {
      text.colour = o->second.fill;
    }
  }
  // Checked last so that the length limit also covers the user's edited text.
  if (!Drawable(text.x, text.y) || !Drawable(text.width, text.height) || text.text.size() > kMaxShapeTextLength) {
    return;
  }
  texts.push_back(std::move(text));
}

// Bounds given in the wrong order are swapped. The first declaration prefers the stored value to
// the program's default: with 150 stored, a default of 50 and a range of 0 to 100, the result is
// 100.
double ShapeHost::DeclareParameter(const std::u16string& name, double value, double minimum, double maximum) {
  if (minimum > maximum) std::swap(minimum, maximum);
  const auto clamp = [&](double v) { return std::max(std::min(v, maximum), minimum); };
  if (const auto found = declared.find(name); found != declared.end()) {
    found->second.minimum = minimum;
    found->second.maximum = maximum;
    // A repeated declaration keeps the current value, held to the new range, and ignores the
    // default passed with it.
    found->second.value = clamp(found->second.value);
    return found->second.value;
  }
  if (const auto s = stored.find(name); s != stored.end()) value = s->second;
  value = clamp(value);
  declared[name] = {value, minimum, maximum};
  return value;
}

// A declared parameter is held to its range. An unknown name gets an open range, which a later
// declaration narrows: setting 500 and then declaring 0 to 100 gives 100.
void ShapeHost::SetParameter(const std::u16string& name, double value) {
  if (name.empty() || name.size() > kMaxSegmentName || !std::isfinite(value)) return;
  if (const auto found = declared.find(name); found != declared.end()) {
    found->second.value = std::max(std::min(value, found->second.maximum), found->second.minimum);
  } else {
    declared[name] = {value, kLowest, kHighest};
  }
}

// A key without a colon recolours the whole segment; otherwise the part after the first colon
// names the property. Checks come before overrides[...] because that lookup creates an entry.
bool ShapeHost::ApplySegmentOverride(const std::u16string& key, const std::u16string& value) {
  const size_t colon = key.find(u':');
  if (colon == std::u16string::npos) {
    if (!IsSegmentName(key) || !IsColourText(value)) return false;
    SegmentOverride& o = overrides[key];
    o.fill = value, o.stroke = value, o.wholeColour = true;
    return true;
  }
  const std::u16string seg = key.substr(0, colon), property = key.substr(colon + 1);
  // An empty segment is accepted here, so ":fill" applies to paths drawn outside a named segment.
  if (!seg.empty() && !IsSegmentName(seg)) return false;
  if (property == u"fill" || property == u"stroke") {
    if (value != u"none" && !IsColourText(value)) return false;
    SegmentOverride& o = overrides[seg];
    (property == u"fill" ? o.fill : o.stroke) = value;
    // Once fill or stroke is set separately, the fill no longer carries over to the segment's
    // texts.
    o.wholeColour = false;
    return true;
  }
  if (property == u"text") {
    if (!IsColourText(value)) return false;
    overrides[seg].text = value;
    return true;
  }
  if (property == u"width") {
    std::string narrow;
    for (char16_t c : value) {
      if (c > 127) return false;
      narrow += char(c);
    }
    double number = 0;
    const auto result = std::from_chars(narrow.data(), narrow.data() + narrow.size(), number);
    // The whole text must be a number: "2.5" passes, while "2.5px", " 2" and an empty text are
    // refused.
    if (narrow.empty() || result.ec != std::errc() || result.ptr != narrow.data() + narrow.size()) return false;
    if (!std::isfinite(number) || number < 0 || number > 512) return false;
    overrides[seg].width = number;
    return true;
  }
  return false;
}

// Replaces paint but does not add it: a path the program drew with fill "none" stays unfilled. The
// override itself may be "none", which removes the paint.
void ShapeHost::ApplyOverrideToPath(ShapePath& path) const {
  const auto found = overrides.find(path.segment);
  if (found == overrides.end()) return;
  const SegmentOverride& o = found->second;
  if (!o.fill.empty() && HasPaint(path.fill)) path.fill = o.fill;
  if (!o.stroke.empty() && HasPaint(path.stroke)) path.stroke = o.stroke;
  // Tests the stroke after the line above has replaced it, so a stroke overridden to "none" keeps
  // the program's width.
  if (o.width >= 0 && HasPaint(path.stroke) && path.width > 0) path.width = o.width;
}

std::map<std::u16string, std::u16string> ShapeHost::ExportSegmentOverrides() const {
  std::map<std::u16string, std::u16string> out;
  for (const auto& [name, o] : overrides) {
    // Writes the short form, the bare segment name, when one colour covers the segment and nothing
    // else is set. Otherwise each set property gets its own key, such as "body:fill" and
    // "body:width".
    if (o.wholeColour && !o.fill.empty() && o.fill == o.stroke && o.width < 0 && o.text.empty()) {
      out[name] = o.fill;
      continue;
    }
    if (!o.fill.empty()) out[name + u":fill"] = o.fill;
    if (!o.stroke.empty()) out[name + u":stroke"] = o.stroke;
    if (o.width >= 0) out[name + u":width"] = FormatWidth(o.width);
    if (!o.text.empty()) out[name + u":text"] = o.text;
  }
  return out;
}

void ShapeHost::ClearOutputs() {
  keepColourSegments.clear();
  editableTextSegments.clear();
  paths.clear();
  handles.clear();
  texts.clear();
  segment.clear();
  // Must go together with the paths, or the next path command would write to a destroyed one.
  currentPath = nullptr;
}

ScriptValue MathHost::getProperty(const std::u16string& name) {
  if (name == u"pi") return 3.141592653589793;
  return {};
}

bool MathHost::hasMethod(const std::u16string& n) {
  static const char16_t* const kNames[] = {u"sin",   u"cos",  u"tan", u"atan2", u"sqrt",
                                           u"round", u"floor", u"ceil", u"mod",   u"pow"};
  for (const char16_t* name : kNames)
    if (n == name) return true;
  return false;
}

ScriptValue MathHost::callMethod(const std::u16string& n, const Args& args) {
  const double a = Num(args, 0), b = Num(args, 1);
  if (n == u"sin") return std::sin(a);
  if (n == u"cos") return std::cos(a);
  if (n == u"tan") return std::tan(a);
  if (n == u"atan2") return std::atan2(a, b);
  // A negative argument, or NaN, gives 0 instead of NaN.
  if (n == u"sqrt") return a >= 0 ? std::sqrt(a) : 0.0;
  if (n == u"round") return std::round(a);
  if (n == u"floor") return std::floor(a);
  if (n == u"ceil") return std::ceil(a);
  if (n == u"mod") {
    if (b == 0) return 0.0;
    const double r = std::fmod(a, b);
    // fmod takes the sign of the first argument, so a negative remainder is shifted up: -1 mod 3
    // is -1 from fmod and 2 here.
    return r < 0 ? r + std::abs(b) : r;
  }
  if (n == u"pow") return std::pow(a, b);
  return {};
}

bool DateHost::hasProperty(const std::u16string& n) {
  return n == u"year" || n == u"month" || n == u"day" || n == u"hour" || n == u"minute";
}

ScriptValue DateHost::getProperty(const std::u16string& n) {
  if (n == u"year") return year;
  if (n == u"month") return month;
  if (n == u"day") return day;
  if (n == u"hour") return hour;
  if (n == u"minute") return minute;
  return {};
}

ScriptValue DateHost::callMethod(const std::u16string& n, const Args& a) {
  // A missing year or month means the host's own, normally today's; values out of range move to
  // the nearest limit, so month 13 counts as 12 and the table index below stays valid.
  const int32_t y = Clamp(Whole(a, 0, year), 1, 9999);
  const int32_t m = Clamp(Whole(a, 1, month), 1, 12);
  if (n == u"daysInMonth") {
    static const int32_t kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return m == 2 && leap ? 29 : kDays[m - 1];
  }
  if (n == u"dayOfWeek") {
    // A missing day means the first of the month, not today.
    const int32_t d = Clamp(Whole(a, 2, 1), 1, 31);
    std::tm tm{};
    // Noon keeps a daylight saving change from moving the time into a neighbouring day. mktime
    // carries surplus days over, so 31 February 2023 is taken as 3 March.
    tm.tm_year = y - 1900, tm.tm_mon = m - 1, tm.tm_mday = d, tm.tm_hour = 12, tm.tm_isdst = -1;
    if (std::mktime(&tm) == time_t(-1)) return 0;
    // Counts from 0 for Sunday to 6 for Saturday.
    return int32_t(tm.tm_wday);
  }
  return {};
}

}  // namespace autoshapes
