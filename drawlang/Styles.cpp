// How the style keys fill, stroke, width, opacity and dash reach the style of
// a drawing object, and how url(#NAME) references become gradient paints.
#include <algorithm>
#include <cmath>

#include "drawlang/Executor.h"

namespace drawlang {

namespace {

// Colours carry alpha in the top byte; the clamp keeps a value beyond 0 to 255 from wrapping when
// it is shifted there.
uint32_t WithAlpha(uint32_t colour, long alpha) {
  return (colour & 0x00FFFFFFu) | uint32_t(std::clamp(alpha, 0L, 255L)) << 24;
}

uint32_t Alpha(uint32_t colour) { return colour >> 24; }

double ReadOpacity(const ParsedCommand& parsed) {
  return std::clamp(ParseNumber(parsed, "opacity"), 0.0, 1.0);
}

double ReadWidth(const ParsedCommand& parsed) {
  const double width = ParseNumber(parsed, "width");
  if (width < 0) throw Skip{"width cannot be negative"};
  return width;
}

void CheckDashValue(const ParsedCommand& parsed, std::vector<std::string>& warnings) {
  const auto dash = GetKey(parsed, "dash");
  if (!dash) return;
  const std::string lowered = AsciiLower(*dash);
  // These values ask for the solid line that is drawn anyway, so they bring no warning.
  if (lowered.empty() || lowered == "none" || lowered == "no" || lowered == "solid" || lowered == "0") return;
  warnings.push_back("dash not supported yet; drawn solid");
}

}  // namespace

// Starts from a default Paint, so gradient settings of a paint it replaces are lost. The opacity
// code reads the colour back from colors[0].
pathlib::Paint SolidColourPaint(uint32_t colour) {
  pathlib::Paint paint;
  paint.kind = pathlib::kPaintFlat;
  paint.spread = pathlib::kSpreadSimple;
  paint.colors[0] = colour;
  paint.colors[1] = paint.colors[2] = paint.colors[3] = 0xFFFFFFFFu;
  paint.hueMode = pathlib::kHueRgb;
  return paint;
}

bool HasKey(const ParsedCommand& parsed, const std::string& key) { return parsed.keys.contains(key); }

void BuildStyle(const ParsedCommand& parsed, pathlib::PathStyle& style, uint32_t defaultFill, uint32_t defaultStroke,
                bool filledByDefault, std::vector<std::string>& warnings) {
  // Nothing of the style passed in survives, and it is already overwritten when a bad value
  // further down throws Skip.
  style = pathlib::PathStyle();
  style.fill = SolidColourPaint(defaultFill);
  style.outline = SolidColourPaint(defaultStroke);
  style.width = 2.0;
  style.filled = filledByDefault;
  style.stroked = true;
  bool gradientNoted = false;
  for (const char* key : {"fill", "stroke"}) {
    const auto value = GetKey(parsed, key);
    if (!value) continue;
    const bool isFill = key[0] == 'f';
    bool& on = isFill ? style.filled : style.stroked;
    pathlib::Paint& paint = isFill ? style.fill : style.outline;
    const std::string lowered = AsciiLower(*value);
    // The bare word names no gradient, so the default paint stays. The flag limits the warning to
    // one when fill and stroke both use it.
    if (lowered == "gradient") {
      if (!gradientNoted) warnings.push_back("gradient cannot be created; default used");
      gradientNoted = true;
      continue;
    }
    // Only switches the paint on. Fitting a gradient takes the object's bounds, so that is left to
    // ApplyGradientRefs, which looks the object up by name; an unknown reference leaves the
    // default colour set above.
    if (lowered.starts_with("url(")) {
      on = true;
      continue;
    }
    const auto colour = ParseColour(*value);
    if (!colour) throw Skip{"bad colour for " + std::string(key) + " '" + *value + "'"};
    if (colour->none) {
      on = false;
    } else {
      on = true;
      paint = SolidColourPaint(colour->Packed());
    }
  }
  if (HasKey(parsed, "width")) style.width = ReadWidth(parsed);
  // Opacity multiplies the alpha a colour already has: alpha 128 with opacity 0.5 gives 64. A
  // missing key counts as 1 and changes nothing.
  const double opacity = HasKey(parsed, "opacity") ? ReadOpacity(parsed) : 1.0;
  for (pathlib::Paint* paint : {&style.fill, &style.outline}) {
    const uint32_t colour = paint->colors[0];
    *paint = SolidColourPaint(WithAlpha(colour, std::lround(Alpha(colour) * opacity)));
  }
  CheckDashValue(parsed, warnings);
}

// Lets ReadStyleChange pass over gradient values, which ParseColour would otherwise be asked to
// read as colours.
bool IsPlainColourValue(std::string_view value) {
  const std::string lowered = AsciiLower(value);
  return lowered != "gradient" && !lowered.starts_with("url(");
}

// Collects only the keys that are present and touches no style, so a bad value throws Skip without
// leaving one half changed. The Set and None flags tell ApplyStyleChange which fields were given;
// the others must not be applied.
void ReadStyleChange(StyleChange& change, const Executor& executor, const std::string& colourKey, bool allowFill) {
  const ParsedCommand& parsed = executor.parsed;
  if (allowFill) {
    if (const auto value = GetKey(parsed, colourKey); value && IsPlainColourValue(*value)) {
      const auto colour = ParseColour(*value);
      if (!colour) throw Skip{"bad colour for " + colourKey + " '" + *value + "'"};
      if (colour->none) {
        if (colourKey == "color") throw Skip{"bad colour for color 'none'"};
        change.fillNone = true;
      } else {
        change.fill = colour->Packed();
        change.fillSet = true;
      }
    }
  }
  if (const auto value = GetKey(parsed, "stroke"); value && IsPlainColourValue(*value)) {
    const auto colour = ParseColour(*value);
    if (!colour) throw Skip{"bad colour for stroke '" + *value + "'"};
    if (colour->none) {
      change.strokeNone = true;
    } else {
      change.stroke = colour->Packed();
      change.strokeSet = true;
    }
  }
  if (HasKey(parsed, "width")) {
    change.width = ReadWidth(parsed);
    change.widthSet = true;
  }
  if (HasKey(parsed, "opacity")) {
    change.opacity = ReadOpacity(parsed);
    change.opacitySet = true;
  }
}

// Fill, stroke and ApplyGradientRefs can each raise this for the same command, so the text is
// added only once.
void WarnOpacityIgnored(std::vector<std::string>& warnings) {
  const std::string text = "opacity ignored on gradient";
  if (std::find(warnings.begin(), warnings.end(), text) == warnings.end()) warnings.push_back(text);
}

void ApplyStyleChange(const StyleChange& change, pathlib::PathStyle& style, std::vector<std::string>& warnings) {
  if (change.fillNone) style.filled = false;
  if (change.fillSet) {
    style.fill = SolidColourPaint(change.fill);
    style.filled = true;
  }
  if (change.strokeNone) style.stroked = false;
  if (change.strokeSet) {
    style.outline = SolidColourPaint(change.stroke);
    style.stroked = true;
  }
  if (change.widthSet) style.width = change.width;
  if (!change.opacitySet) return;
  const auto apply = [&](pathlib::Paint& paint, bool set, bool on) {
    if (paint.kind == pathlib::kPaintFlat) {
      const uint32_t colour = paint.colors[0];
      // A colour given in the same command keeps its own alpha as a factor; otherwise opacity
      // replaces the old alpha, so repeating the command does not fade the object further. With
      // alpha 128 and opacity 0.5 the results are 64 and, rounded from 127.5, 128.
      const double strength = set ? Alpha(colour) : 255.0;
      paint = SolidColourPaint(WithAlpha(colour, std::lround(strength * change.opacity)));
    } else if (on) {
      WarnOpacityIgnored(warnings);
    }
  };
  apply(style.fill, change.fillSet, style.filled);
  apply(style.outline, change.strokeSet, style.stroked);
}

void Executor::CheckDash() { CheckDashValue(parsed, warnings); }

void RemapPaints(pathlib::PathStyle& style, const pathlib::Rect& oldBox, const pathlib::Rect& newBox) {
  if (style.fill.kind == 0 && style.outline.kind == 0 && style.fillTransparency.kind == 0 &&
      style.outlineTransparency.kind == 0)
    return;
  const double ow = oldBox.x1 - oldBox.x0, oh = oldBox.y1 - oldBox.y0;
  // The matrix scales and shifts so that the old box lands on the new one. For x going from 10..30
  // to 100..140, sx is 2 and the shift is 100 - 10 * 2 = 80, so 30 goes to 140. A side of nearly
  // zero length keeps scale 1, which avoids dividing by it.
  const double sx = ow > 1e-9 ? (newBox.x1 - newBox.x0) / ow : 1;
  const double sy = oh > 1e-9 ? (newBox.y1 - newBox.y0) / oh : 1;
  const pathlib::AffineMatrix2D m{sx, 0, 0, sy, newBox.x0 - oldBox.x0 * sx, newBox.y0 - oldBox.y0 * sy};
  for (pathlib::PaintGeometry* geometry :
       {static_cast<pathlib::PaintGeometry*>(&style.fill), static_cast<pathlib::PaintGeometry*>(&style.outline),
        static_cast<pathlib::PaintGeometry*>(&style.fillTransparency),
        static_cast<pathlib::PaintGeometry*>(&style.outlineTransparency)}) {
    if (geometry->kind != 0) geometry->Transform(m);
  }
}

// Must run once the command's object exists, since it is found by name and the gradient is fitted
// to its bounds. A reference that cannot be used only adds a warning; it does not skip the line.
void Executor::ApplyGradientRefs() {
  const std::string target = parsed.positionals.empty() ? std::string() : parsed.positionals[0];
  const std::string& c = parsed.command;
  // Commands left out, such as text or group, get the "gradient ignored" warning when they refer
  // to a known gradient.
  const bool mayPaint = c == "rect" || c == "ellipse" || c == "line" || c == "arrow" || c == "polyline" ||
                        c == "path" || c == "node" || c == "update";
  for (const char* key : {"fill", "stroke"}) {
    const auto value = GetKey(parsed, key);
    if (!value) continue;
    const auto name = ParseGradientRef(*value);
    if (!name) continue;
    const auto gradient = gradients.find(*name);
    if (gradient == gradients.end()) {
      warnings.push_back("unknown gradient '" + *name + "'" + (c == "update" ? "; left as it was" : "; default used"));
      continue;
    }
    uint32_t id = mayPaint && !target.empty() ? drawing.FindByName(target) : 0;
    if (id != 0) {
      const pathlib::Node& node = drawing.GetNode(id);
      const auto role = node.properties.find("role");
      // For a node with children the first child takes the paint. If that child is not in the
      // drawing, id becomes 0 and the gradient is ignored with a warning.
      if (role != node.properties.end() && role->second == "node" && !node.children.empty())
        id = drawing.Contains(node.children[0]) ? node.children[0] : 0;
    }
    const pathlib::Node* node = id != 0 ? drawing.FindNode(id) : nullptr;
    if (!node || (node->Kind() != pathlib::kPath && node->Kind() != pathlib::kShape)) {
      warnings.push_back("gradient ignored on '" + target + "'");
      continue;
    }
    const pathlib::Rect box = drawing.VisibleBounds(id);
    pathlib::PathStyle& style = drawing.StyleOf(id);
    if (key[0] == 'f') {
      style.fill = MakeGradientPaint(gradient->second, box);
      style.filled = true;
    } else {
      style.outline = MakeGradientPaint(gradient->second, box);
      style.stroked = true;
    }
    // The gradient paint is built without the opacity, so the key has no effect on it.
    if (HasKey(parsed, "opacity")) WarnOpacityIgnored(warnings);
  }
}

}  // namespace drawlang
