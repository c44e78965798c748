// Gradient lines, references, paints and their written form.
#include "drawlang/Gradients.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "drawlang/Values.h"

namespace drawlang {

namespace {

// Returns a view into the caller's text, which must outlive it. Only spaces and tabs are cut, not
// line breaks.
std::string_view TrimBlanks(std::string_view text) {
  size_t b = 0, e = text.size();
  while (b < e && (text[b] == ' ' || text[b] == '\t')) ++b;
  while (e > b && (text[e - 1] == ' ' || text[e - 1] == '\t')) --e;
  return text.substr(b, e - b);
}

constexpr uint32_t kOpaqueWhite = 0xFFFFFFFFu;

}  // namespace

// Reads a plain number or a percentage, so "0.5" and "50%" both give 0.5. The range is tested
// after the division: "1000%" passes as 10, while a bare "50" is refused.
double ParseFraction(const std::string& text, const std::string& name) {
  std::string_view rest = TrimBlanks(text);
  bool percent = false;
  if (!rest.empty() && rest.back() == '%') {
    rest.remove_suffix(1);
    percent = true;
  }
  auto value = ParseNumberText(rest);
  if (!value) throw Skip{"bad number for " + name + " '" + text + "'"};
  if (percent) *value /= 100;
  if (*value < -10 || *value > 10) throw Skip{name + " is out of range '" + text + "'"};
  return *value;
}

// A missing key leaves the field as it was, which is how the defaults of a GradientSpec survive.
void ReadFractionKey(const ParsedCommand& command, const std::string& key, double& field) {
  if (const auto value = GetKey(command, key)) field = ParseFraction(*value, key);
}

// Accepts stops as "0:red", "0% red" or just "red", separated by commas. Pieces are gathered first
// because offsets can only be judged once all are known.
std::vector<GradientStop> ParseGradientStops(const std::string& text) {
  struct Piece {
    GradientStop stop;
    bool hasOffset = false;
  };
  std::vector<Piece> pieces;
  size_t start = 0;
  while (start <= text.size()) {
    size_t comma = text.find(',', start);
    if (comma == std::string::npos) comma = text.size();
    const std::string_view piece = TrimBlanks(std::string_view(text).substr(start, comma - start));
    start = comma + 1;
    // Empty pieces are passed over, so a trailing comma does no harm; an empty text ends up at the
    // check for two stops.
    if (piece.empty()) continue;
    std::string_view offsetText, colourText = piece;
    // The colon is tried before the blank, so that "0: red" splits at the colon and not inside the
    // remainder.
    if (const size_t colon = piece.find(':'); colon != std::string_view::npos) {
      offsetText = piece.substr(0, colon);
      colourText = TrimBlanks(piece.substr(colon + 1));
    } else if (const size_t space = piece.find(' '); space != std::string_view::npos) {
      offsetText = piece.substr(0, space);
      colourText = TrimBlanks(piece.substr(space + 1));
    }
    const auto colour = ParseColour(colourText);
    if (!colour || colour->none) throw Skip{"bad stop colour '" + std::string(colourText) + "'"};
    Piece entry;
    entry.stop.colour = colour->Packed();
    if (!offsetText.empty()) {
      entry.stop.offset = ParseFraction(std::string(offsetText), "stop offset");
      entry.hasOffset = true;
    }
    pieces.push_back(entry);
  }
  if (pieces.size() < 2) throw Skip{"a gradient needs at least two stops"};
  if (pieces.size() > 8) throw Skip{"a gradient takes at most 8 stops"};
  const size_t withOffset =
      size_t(std::count_if(pieces.begin(), pieces.end(), [](const Piece& p) { return p.hasOffset; }));
  // Even spacing depends on the position among all stops, so it cannot be mixed with given
  // offsets.
  if (withOffset != 0 && withOffset != pieces.size()) throw Skip{"give every stop an offset, or none"};
  std::vector<GradientStop> stops;
  double previous = 0;
  for (size_t i = 0; i < pieces.size(); ++i) {
    GradientStop stop = pieces[i].stop;
    if (withOffset) {
      // Offsets are held within 0 to 1 and never fall: 0.2, 0.6, 0.4, 1.5 become 0.2, 0.6, 0.6, 1.
      stop.offset = std::clamp(stop.offset, 0.0, 1.0);
      if (stop.offset < previous) stop.offset = previous;
      previous = stop.offset;
    } else {
      // Three stops land on 0, 0.5 and 1. The check for two stops above keeps the divisor from
      // being zero.
      stop.offset = double(i) / double(pieces.size() - 1);
    }
    stops.push_back(stop);
  }
  return stops;
}

// Builds the spec from everything after the name; storing it under positionals[0] is left to the
// caller. Only the keys of the chosen kind are read, and any fault is thrown as Skip.
GradientSpec ParseGradientLine(const ParsedCommand& command) {
  if (command.positionals.size() < 2) throw Skip{"'gradient' needs a NAME and linear or radial"};
  const std::string kind = AsciiLower(command.positionals[1]);
  GradientSpec spec;
  if (kind == "linear" || kind == "lineargradient") {
    spec.kind = GradientKind::Linear;
  } else if (kind == "radial" || kind == "radialgradient") {
    spec.kind = GradientKind::Radial;
  } else {
    throw Skip{"a gradient is linear or radial, not '" + command.positionals[1] + "'"};
  }
  if (spec.kind == GradientKind::Radial) {
    ReadFractionKey(command, "cx", spec.cx);
    ReadFractionKey(command, "cy", spec.cy);
    ReadFractionKey(command, "r", spec.r);
    // Written as a negation so that a NaN is refused too.
    if (!(spec.r > 0)) throw Skip{"a radial gradient needs r above 0"};
  } else {
    ReadFractionKey(command, "x1", spec.x1);
    ReadFractionKey(command, "y1", spec.y1);
    ReadFractionKey(command, "x2", spec.x2);
    ReadFractionKey(command, "y2", spec.y2);
    if (spec.x1 == spec.x2 && spec.y1 == spec.y2) throw Skip{"a linear gradient needs two different points"};
  }
  const auto stops = GetKey(command, "stops");
  if (!stops) throw Skip{"a gradient needs stops="};
  spec.stops = ParseGradientStops(*stops);
  return spec;
}

// An empty result means the text is not a gradient reference, not that the gradient is unknown; no
// table is consulted. The prefix matches in either case, but the name keeps its own.
std::optional<std::string> ParseGradientRef(std::string_view text) {
  text = TrimBlanks(text);
  if (text.size() < 6 || AsciiLower(text.substr(0, 4)) != "url(" || text.back() != ')') return std::nullopt;
  // Five characters go: the four of "url(" and the closing bracket. "url(#sky)" has nine, leaving
  // "#sky" and then "sky".
  std::string_view name = TrimBlanks(text.substr(4, text.size() - 5));
  if (!name.empty() && name[0] == '#') name.remove_prefix(1);
  if (name.empty() || name.size() > 64) return std::nullopt;
  for (char c : name) {
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-'))
      return std::nullopt;
  }
  return std::string(name);
}

// Turns fractions of the box into drawing coordinates. For a box from (10, 20) to (110, 70), a
// radial gradient with cx, cy and r of 0.5 gets its centre at (60, 45), p1 at (110, 45) and p2 at
// (60, 70), an ellipse that follows the box.
pathlib::Paint MakeGradientPaint(const GradientSpec& spec, const pathlib::Rect& box) {
  // A box without width or height, such as that of a straight level line, counts as 1 there, so
  // the gradient's points do not collapse onto each other. GradientFromPaint uses the same rule to
  // undo this.
  const double w = box.x1 - box.x0 > 1e-9 ? box.x1 - box.x0 : 1;
  const double h = box.y1 - box.y0 > 1e-9 ? box.y1 - box.y0 : 1;
  pathlib::Paint paint;
  if (spec.kind == GradientKind::Linear) {
    paint.kind = pathlib::kPaintLinear;
    paint.p0 = {box.x0 + spec.x1 * w, box.y0 + spec.y1 * h};
    paint.p1 = {box.x0 + spec.x2 * w, box.y0 + spec.y2 * h};
  } else {
    paint.kind = pathlib::kPaintRadial;
    paint.p0 = {box.x0 + spec.cx * w, box.y0 + spec.cy * h};
    paint.p1 = {paint.p0.x + spec.r * w, paint.p0.y};
    paint.p2 = {paint.p0.x, paint.p0.y + spec.r * h};
    paint.hasP2 = 1;
  }
  paint.spread = pathlib::kSpreadSimple;
  paint.bias = paint.gain = 0;
  paint.hueMode = pathlib::kHueRgb;
  if (!spec.stops.empty()) {
    // The end colours are kept apart from the inner stops. With red at 0.2 and blue at 0.8, both
    // also become inner stops, so the colour stays flat before 0.2 and after 0.8.
    paint.colors[0] = spec.stops.front().colour;
    paint.colors[1] = spec.stops.back().colour;
  }
  paint.colors[2] = paint.colors[3] = kOpaqueWhite;
  for (const GradientStop& stop : spec.stops) {
    if (!(stop.offset > 0 && stop.offset < 1)) continue;
    auto same = std::find_if(paint.stops.begin(), paint.stops.end(),
                             [&](const pathlib::ColorStop& s) { return s.offset == stop.offset; });
    if (same != paint.stops.end()) {
      // Of several inner stops at one offset, the last colour wins.
      same->color = stop.colour;
    } else {
      paint.stops.push_back({stop.offset, stop.colour});
      std::stable_sort(paint.stops.begin(), paint.stops.end(),
                       [](const pathlib::ColorStop& a, const pathlib::ColorStop& b) { return a.offset < b.offset; });
    }
  }
  return paint;
}

// The reverse of MakeGradientPaint, for paints that a gradient line can express; anything else
// gives an empty result. Six inner stops plus the two ends make the 8 that ParseGradientStops
// accepts.
std::optional<GradientSpec> GradientFromPaint(const pathlib::Paint& paint, const pathlib::Rect& box) {
  if ((paint.kind != pathlib::kPaintLinear && paint.kind != pathlib::kPaintRadial) ||
      paint.spread != pathlib::kSpreadSimple || paint.bias != 0 || paint.gain != 0 || paint.hueMode != pathlib::kHueRgb ||
      paint.stops.size() > 6)
    return std::nullopt;
  const double w = box.x1 - box.x0 > 1e-9 ? box.x1 - box.x0 : 1;
  const double h = box.y1 - box.y0 > 1e-9 ? box.y1 - box.y0 : 1;
  GradientSpec spec;
  if (paint.kind == pathlib::kPaintLinear) {
    spec.kind = GradientKind::Linear;
    spec.x1 = (paint.p0.x - box.x0) / w;
    spec.y1 = (paint.p0.y - box.y0) / h;
    spec.x2 = (paint.p1.x - box.x0) / w;
    spec.y2 = (paint.p1.y - box.y0) / h;
  } else {
    // The axes must lie level and upright, since a gradient line has no key for rotation.
    if (!(std::fabs(paint.p1.y - paint.p0.y) <= 1e-6)) return std::nullopt;
    double rx = std::fabs(paint.p1.x - paint.p0.x), ry = rx;
    if (paint.hasP2) {
      if (!(std::fabs(paint.p2.x - paint.p0.x) <= 1e-6)) return std::nullopt;
      ry = std::fabs(paint.p2.y - paint.p0.y);
    }
    const double rw = rx / w, rh = ry / h;
    // There is one r for both directions, so the two fractions must nearly agree. A circle of
    // radius 50 fits a 100 by 100 box with r 0.5, but in a 200 by 100 box it gives 0.25 against
    // 0.5 and is refused.
    if (!(rw > 0) || !(std::fabs(rw - rh) <= 0.005)) return std::nullopt;
    spec.kind = GradientKind::Radial;
    spec.cx = (paint.p0.x - box.x0) / w;
    spec.cy = (paint.p0.y - box.y0) / h;
    spec.r = (rw + rh) / 2;
  }
  // A position the gradient line could not read back is not written.
  for (double v : {spec.x1, spec.y1, spec.x2, spec.y2, spec.cx, spec.cy, spec.r}) {
    // These are the limits ParseFraction sets.
    if (!std::isfinite(v) || v < -10 || v > 10) return std::nullopt;
  }
  spec.stops.push_back({0, paint.colors[0]});
  for (const pathlib::ColorStop& stop : paint.stops) spec.stops.push_back({stop.offset, stop.color});
  spec.stops.push_back({1, paint.colors[1]});
  return spec;
}

// Follows the same rules as the first pass of Execute: bad lines are passed over silently and the
// last valid definition of a name wins. The table has the type that the run options take.
GradientTable ScanGradients(std::string_view text) {
  GradientTable table;
  for (const Line& line : ParseLines(text)) {
    if (!line.parsed || line.parsed->command != "gradient" || line.parsed->positionals.empty()) continue;
    try {
      table[line.parsed->positionals[0]] = ParseGradientLine(*line.parsed);
    } catch (const Skip&) {
    }
  }
  return table;
}

std::string FormatFraction(double x) {
  if (!std::isfinite(x)) return "0";
  // Handled apart because the cast to long long below would overflow for very large values. The
  // largest double has 309 digits, which the buffer holds.
  if (std::fabs(x) >= 1e15) {
    char buffer[400];
    std::snprintf(buffer, sizeof buffer, "%.0f", x);
    return buffer;
  }
  const double whole = std::round(x);
  if (std::fabs(x - whole) <= 1e-9) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%lld", static_cast<long long>(whole));
    return buffer;
  }
  char buffer[64];
  // Three decimals, then trailing zeros and a bare point are cut: 0.12345 gives "0.123" and 0.25
  // gives "0.25". For 9.9999 the text "10.000" becomes "10", as the point stops the cutting of
  // zeros.
  std::snprintf(buffer, sizeof buffer, "%.3f", x);
  std::string text = buffer;
  while (!text.empty() && text.back() == '0') text.pop_back();
  if (!text.empty() && text.back() == '.') text.pop_back();
  return text;
}

// Leaves out a value equal to its default. The defaults passed in must match those of
// GradientSpec, or reading the line back would give another gradient.
void WriteGradientKey(std::string& line, const std::string& key, double value, double defaultValue) {
  if (std::fabs(value - defaultValue) > 1e-9) line += " " + key + "=" + FormatFraction(value);
}

std::string WriteGradient(const std::string& name, const GradientSpec& spec) {
  std::string line = "gradient " + name;
  if (spec.kind == GradientKind::Radial) {
    line += " radial";
    WriteGradientKey(line, "cx", spec.cx, 0.5);
    WriteGradientKey(line, "cy", spec.cy, 0.5);
    WriteGradientKey(line, "r", spec.r, 0.5);
  } else {
    line += " linear";
    WriteGradientKey(line, "x1", spec.x1, 0);
    WriteGradientKey(line, "y1", spec.y1, 0);
    WriteGradientKey(line, "x2", spec.x2, 1);
    WriteGradientKey(line, "y2", spec.y2, 0);
  }
  line += " stops=";
  const size_t n = spec.stops.size();
  // Evenly spaced offsets are left out, since ParseGradientStops restores them: 0, 0.5, 1 is
  // written as colours alone, while 0, 0.3, 1 gets an offset on every stop. Fewer than two stops
  // never count as even, which also avoids dividing by zero.
  bool even = n >= 2;
  for (size_t i = 0; i < n && even; ++i) {
    if (std::fabs(spec.stops[i].offset - double(i) / double(n - 1)) > 1e-6) even = false;
  }
  for (size_t i = 0; i < n; ++i) {
    if (i > 0) line += ",";
    if (!even) line += FormatFraction(spec.stops[i].offset) + ":";
    line += FormatColour(spec.stops[i].colour);
  }
  return line;
}

}  // namespace drawlang
