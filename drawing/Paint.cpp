// Evaluation of paints and transparencies: colour mixing, spread, parameter
// shaping, gradient parameters by kind, ramps with stops, and control points.
#include "drawing/Paint.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace pathlib {
namespace {

// Turns a point or a ramp parameter into a colour or a transparency level. A point is first
// expressed along the axes of the control points. The parameter kinds reduce that to one t, which
// passes through the spread, then bias and gain, and then walks a ramp of stops; the corner kinds
// shape two coordinates in the same way and blend four corners. Paint and Transparency share the
// geometry and the ramp walk and differ in what they return where there is no value. The remaining
// methods lay out, move or summarise a paint without evaluating it at a point.
constexpr double kPi = std::numbers::pi;

uint8_t RoundByte(double x) {
  const double v = x + 0.5;
  // The negated test also sends NaN to 0, so the cast below never sees a value outside the byte
  // range.
  if (!(v > 0)) return 0;
  if (v >= 255) return 255;
  return uint8_t(v);
}

// Parameter kinds compute a t; the corner kinds mix four corners.
bool IsParameterKind(uint8_t kind) {
  return (kind >= kPaintLinear && kind <= kPaintDiamond) || kind == kPaintFolds || kind == kPaintWaves;
}

bool IsCornerKind(uint8_t kind) { return kind == kPaintThreeColor || kind == kPaintFourColor; }

Color Mix(uint8_t hueMode, Color a, Color b, double t) {
  if (hueMode == kHueRainbowShort) return LerpColorHsv(a, b, t, false);
  if (hueMode == kHueRainbowLong) return LerpColorHsv(a, b, t, true);
  return LerpColorRgb(a, b, t);
}

// The corner coordinates (u', v') of a point after spread and shaping;
// nothing when the axes are degenerate (`degenerate` set) or a spread
// leaves no value.
std::optional<Point> CornerCoordinates(const PaintGeometry& g, Point p, bool& degenerate) {
  const Point a = g.FirstAxis(), b = g.SecondAxis(), d = p - g.p0;
  const double det = Cross(a, b);
  degenerate = !(std::fabs(det) >= 1e-9);
  if (degenerate) return std::nullopt;
  double u = Cross(d, b) / det, v = Cross(a, d) / det;
  if (!ApplySpread(g.spread, u) || !ApplySpread(g.spread, v)) return std::nullopt;
  return Point{ApplyBiasGain(g.bias, g.gain, u), ApplyBiasGain(g.bias, g.gain, v)};
}

// The walk over (0, first), the stops, (1, last) shared by colour and level
// ramps: returns the interpolation of `lerp` between the bracketing entries.
template <typename Value, typename Stops, typename GetValue, typename Lerp>
Value RampAt(double t, Value first, Value last, const Stops& stops, GetValue value, Lerp lerp) {
  const double a = std::clamp(t, 0.0, 1.0);
  double o = 0;
  Value c = first;
  for (const auto& s : stops) {
    if (a <= s.offset) {
      // Reached when t and the stop are both at 0; the stop then wins over `first`, and 0 / 0 is
      // avoided.
      if (o >= s.offset) return value(s);
      return lerp(c, value(s), (a - o) / (s.offset - o));
    }
    c = value(s);
    o = s.offset;
  }
  if (o >= 1) return c;
  // With a single stop at 0.25 and t = 0.5 the fraction is 0.25 / 0.75, a third of the way from
  // the stop to `last`.
  return lerp(c, last, (a - o) / (1 - o));
}

uint8_t LerpLevel(uint8_t a, uint8_t b, double t) { return RoundByte(a + (double(b) - a) * t); }

}  // namespace

HsvColor ColorToHsv(Color c) {
  const double r = ColorRed(c) / 255.0, g = ColorGreen(c) / 255.0, b = ColorBlue(c) / 255.0;
  const double value = std::max({r, g, b});
  const double delta = value - std::min({r, g, b});
  HsvColor out;
  out.value = value;
  out.saturation = value <= 0 ? 0 : delta / value;
  // A grey has no hue; it stays 0 and the divisions by delta are skipped. LerpColorHsv recognises
  // this case by the zero saturation.
  if (delta <= 0) return out;
  double hue;
  if (value == r)
    hue = 60 * std::fmod((g - b) / delta, 6.0);
  else if (value == g)
    hue = 60 * ((b - r) / delta + 2);
  else
    hue = 60 * ((r - g) / delta + 4);
  // std::fmod keeps the sign, so a red with more blue than green comes out negative: -30 becomes
  // 330.
  if (hue < 0) hue += 360;
  out.hue = hue;
  return out;
}

Color HsvColor::ToColor(uint8_t alpha) const {
  // Mixed hues may lie below 0 or above 360; the second fmod folds both into one turn, so -30
  // gives 330 and 370 gives 10.
  const double h = std::fmod(std::fmod(hue, 360.0) + 360.0, 360.0);
  const double v = std::clamp(value, 0.0, 1.0), s = std::clamp(saturation, 0.0, 1.0);
  const double c = v * s;
  const double x = c * (1 - std::fabs(std::fmod(h / 60, 2.0) - 1));
  // c is the spread between the strongest and weakest channel, x the middle channel, and m the
  // amount added to all three to reach `value`.
  const double m = v - c;
  double r, g, b;
  if (h < 60)
    r = c, g = x, b = 0;
  else if (h < 120)
    r = x, g = c, b = 0;
  else if (h < 180)
    r = 0, g = c, b = x;
  else if (h < 240)
    r = 0, g = x, b = c;
  else if (h < 300)
    r = x, g = 0, b = c;
  else
    r = c, g = 0, b = x;
  return MakeColor(RoundByte((m + r) * 255), RoundByte((m + g) * 255), RoundByte((m + b) * 255), alpha);
}

Color LerpColorRgb(Color a, Color b, double t) {
  Color out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const double ca = (a >> shift) & 0xFF, cb = (b >> shift) & 0xFF;
    // RoundByte limits each channel, so a t outside 0..1 saturates instead of spilling into the
    // neighbouring byte.
    out |= Color(RoundByte(ca + (cb - ca) * t)) << shift;
  }
  return out;
}

Color LerpColorHsv(Color a, Color b, double t, bool longWay) {
  const HsvColor ha = ColorToHsv(a), hb = ColorToHsv(b);
  // h0 is settled first because h1 falls back on it; with two greys both are 0.
  const double h0 = ha.saturation <= 0 ? hb.hue : ha.hue;
  const double h1 = hb.saturation <= 0 ? h0 : hb.hue;
  double delta = h1 - h0;
  // Hues 350 and 10 differ by -340, which becomes +20, the short way across 0.
  if (delta > 180) delta -= 360;
  if (delta < -180) delta += 360;
  if (longWay) {
    // Equal hues, including a grey end that borrowed its hue, make one full turn here. Otherwise
    // the direction flips: +20 becomes -340.
    if (delta == 0)
      delta = 360;
    else
      delta += delta > 0 ? -360 : 360;
  }
  HsvColor mixed;
  mixed.hue = h0 + delta * t;
  mixed.saturation = ha.saturation + (hb.saturation - ha.saturation) * t;
  mixed.value = ha.value + (hb.value - ha.value) * t;
  const double alpha = ColorAlpha(a) + (double(ColorAlpha(b)) - ColorAlpha(a)) * t;
  return mixed.ToColor(RoundByte(alpha));
}

bool ApplySpread(uint8_t spread, double& t) {
  switch (spread) {
    // Leaves t as it is and only reports whether it lies in range; NaN counts as outside.
    case kSpreadNone: return t >= 0 && t <= 1;
    case kSpreadSimple: t = std::clamp(t, 0.0, 1.0); return true;
    // Whole numbers land on 0, so t = 1 shows the start of the ramp; -0.25 becomes 0.75.
    case kSpreadRepeat: t = t - std::floor(t); return true;
    case kSpreadReflect: {
      // Folds t into a period of 2 and mirrors the second half: 1.25 becomes 0.75.
      const double s = t / 2;
      const double c = 2 * (s - std::floor(s));
      t = c <= 1 ? c : 2 - c;
      return true;
    }
    default: return true;
  }
}

// Bias bends the curve so that 0.5 maps to pb, then gain bends each half around a fixed midpoint;
// 0 and 1 stay in place. Bias 0.5 with gain 0 gives pb of about 0.749, so t = 0.5 becomes about
// 0.749.
double ApplyBiasGain(double bias, double gain, double t) {
  t = std::clamp(t, 0.0, 1.0);
  if (bias == 0 && gain == 0) return t;
  // Maps -1..1 onto 1/512..511/512 with 0 at exactly 0.5. Staying clear of 0 and 1 keeps the
  // denominators below from reaching zero.
  const double pb = (std::clamp(bias, -1.0, 1.0) + 1) * 255 / 512 + 1.0 / 512;
  const double pg = (std::clamp(gain, -1.0, 1.0) + 1) * 255 / 512 + 1.0 / 512;
  const double t1 = pb * t / ((1 - 2 * pb) * (1 - t) + pb);
  const double k = (1 - 2 * t1) * (1 - 2 * pg);
  const double t2 = t1 < 0.5 ? t1 * pg / (pg + k) : (k - t1 * pg) / (k - pg);
  return std::clamp(t2, 0.0, 1.0);
}

Point PaintGeometry::SecondAxis() const {
  if (hasP2) return p2 - p0;
  const Point a = FirstAxis();
  return {-a.y, a.x};
}

// Each kind rejects axes too short or too nearly parallel to divide by; the negated comparisons
// reject NaN as well.
std::optional<double> PaintGeometry::ParameterAt(Point p) const {
  const Point a = FirstAxis(), d = p - p0;
  const double len2 = Dot(a, a);
  double t;
  switch (kind) {
    case kPaintLinear:
      if (!(len2 >= 1e-12)) return std::nullopt;
      t = Dot(d, a) / len2;
      break;
    case kPaintRadial:
      if (hasP2) {
        const Point b = SecondAxis();
        const double det = Cross(a, b);
        if (!(std::fabs(det) >= 1e-9)) return std::nullopt;
        const double u = Cross(d, b) / det, v = Cross(a, d) / det;
        // Distance measured in axis units, so t = 1 is the ellipse through p1 and p2.
        t = std::sqrt(u * u + v * v);
      } else {
        if (!(len2 >= 1e-12)) return std::nullopt;
        t = std::sqrt(Dot(d, d) / len2);
      }
      break;
    case kPaintConical:
      if (!(len2 >= 1e-12)) return std::nullopt;
      t = std::atan2(Cross(a, d), Dot(a, d)) / (2 * kPi);
      // std::atan2 gives -0.5..0.5 of a turn; a quarter turn backwards, -0.25, becomes 0.75.
      if (t < 0) t += 1;
      break;
    case kPaintDiamond: {
      const Point b = SecondAxis();
      const double det = Cross(a, b);
      if (!(std::fabs(det) >= 1e-9)) return std::nullopt;
      // The larger coordinate decides, so lines of equal t are parallelograms with sides parallel
      // to the axes.
      t = std::max(std::fabs(Cross(d, b) / det), std::fabs(Cross(a, d) / det));
      break;
    }
    case kPaintFolds:
    case kPaintWaves: {
      if (!(len2 >= 1e-12)) return std::nullopt;
      // v runs along the first axis turned a quarter, at the same scale; p2 plays no part in these
      // two kinds.
      const double u = Dot(d, a) / len2, v = Cross(a, d) / len2;
      t = kind == kPaintFolds ? 0.5 + 0.5 * std::sin(6 * kPi * u * v)
                              : 0.5 + 0.5 * std::sin(1.1 * kPi * u + std::sin(0.9 * kPi * v));
      break;
    }
    default: return std::nullopt;
  }
  if (!ApplySpread(spread, t)) return std::nullopt;
  return ApplyBiasGain(bias, gain, t);
}

Point PaintGeometry::HandlePoint(int i) const {
  switch (i) {
    case 0: return p0;
    case 1: return p1;
    case 2: return hasP2 ? p2 : Point{};
    case 3: return hasP3 ? p3 : p0 + SecondAxis() + FirstAxis();
    default: return {};
  }
}

void PaintGeometry::Transform(const AffineMatrix2D& m) {
  if (kind == kPaintFlat) return;
  if (kind == kPaintRadial && !hasP2) {
    // Tests that the matrix's two axes stay equally long and perpendicular; rotation, mirroring
    // and even scaling pass.
    const bool similarity = std::fabs(m.a * m.a + m.c * m.c - m.b * m.b - m.d * m.d) <= 1e-10 &&
                            std::fabs(m.a * m.b + m.c * m.d) <= 1e-10;
    if (!similarity) {
      // An uneven map turns the circle into an ellipse, which needs its own second axis. It must
      // be fixed before p0 and p1 move: with p1 = (10, 0) from the origin and x doubled, p2 = (0,
      // 10) stays while p1 becomes (20, 0).
      p2 = p0 + SecondAxis();
      hasP2 = 1;
    }
  }
  p0 = m.Map(p0);
  p1 = m.Map(p1);
  if (hasP2) p2 = m.Map(p2);
  if (hasP3) p3 = m.Map(p3);
}

void PaintGeometry::PlaceInBox(double left, double top, double right, double bottom) {
  // A flat, inverted or NaN side is replaced by one unit, so the axes laid out below cannot
  // collapse.
  if (!(right - left > 1e-9)) right = left + 1;
  if (!(bottom - top > 1e-9)) bottom = top + 1;
  const double cx = (left + right) / 2, cy = (top + bottom) / 2;
  switch (kind) {
    case kPaintLinear:
      p0 = {cx, top}, p1 = {cx, bottom}, hasP2 = 0, hasP3 = 0;
      break;
    case kPaintRadial:
    case kPaintDiamond:
      p0 = {cx, cy}, p1 = {right, cy}, p2 = {cx, bottom}, hasP2 = 1, hasP3 = 0;
      break;
    case kPaintConical:
    case kPaintFolds:
    case kPaintWaves:
      p0 = {cx, cy}, p1 = {right, cy}, hasP2 = 0, hasP3 = 0;
      break;
    case kPaintThreeColor:
    case kPaintFourColor:
      p0 = {left, top}, p1 = {right, top}, p2 = {left, bottom}, hasP2 = 1, hasP3 = 0;
      if (kind == kPaintFourColor) p3 = {right, bottom}, hasP3 = 1;
      break;
    default: break;
  }
}

// Expects t already shaped by bias and gain; ParameterAt does that for ColorAt, while AverageColor
// and BuildStopList do it themselves.
Color Paint::ColorAtParameter(double t) const {
  return RampAt<Color>(
      t, colors[0], colors[1], stops, [](const ColorStop& s) { return s.color; },
      [this](Color a, Color b, double u) { return Mix(hueMode, a, b, u); });
}

Color Paint::ColorAt(Point p) const {
  if (kind == kPaintFlat) return colors[0];
  if (IsParameterKind(kind)) {
    const std::optional<double> t = ParameterAt(p);
    return t ? ColorAtParameter(*t) : 0;
  }
  if (!IsCornerKind(kind)) return 0;
  bool degenerate = false;
  const std::optional<Point> uv = CornerCoordinates(*this, p, degenerate);
  // Collapsed axes fall back to the first corner, whereas a point cut off by spread None is
  // transparent.
  if (degenerate) return colors[0];
  if (!uv) return 0;
  // The three-colour kind has no fourth colour of its own; the RGB midpoint of corners 1 and 2
  // stands in, whatever the hue mode.
  const Color c3 = kind == kPaintFourColor ? colors[3] : LerpColorRgb(colors[1], colors[2], 0.5);
  const Color topRow = Mix(hueMode, colors[0], colors[1], uv->x);
  const Color bottomRow = Mix(hueMode, colors[2], c3, uv->x);
  return Mix(hueMode, topRow, bottomRow, uv->y);
}

Color Paint::AverageColor() const {
  if (kind == kPaintFlat) return colors[0];
  if (IsCornerKind(kind)) {
    const Color c3 = kind == kPaintFourColor ? colors[3] : LerpColorRgb(colors[1], colors[2], 0.5);
    Color out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
      const unsigned sum = ((colors[0] >> shift) & 0xFF) + ((colors[1] >> shift) & 0xFF) +
                           ((colors[2] >> shift) & 0xFF) + ((c3 >> shift) & 0xFF);
      out |= Color(sum >> 2) << shift;
    }
    return out;
  }
  unsigned sums[4] = {0, 0, 0, 0};
  // Takes 17 evenly spaced samples, both ends included, of the shaped ramp. Geometry and spread
  // have no influence.
  for (int i = 0; i <= 16; ++i) {
    const Color c = ColorAtParameter(ApplyBiasGain(bias, gain, i / 16.0));
    for (int ch = 0; ch < 4; ++ch) sums[ch] += (c >> (8 * ch)) & 0xFF;
  }
  Color out = 0;
  for (int ch = 0; ch < 4; ++ch) out |= Color(sums[ch] / 17) << (8 * ch);
  return out;
}

std::vector<ColorStop> Paint::BuildStopList() const {
  std::vector<ColorStop> out;
  if (!IsParameterKind(kind)) return out;
  // Without shaping and with RGB mixing the ramp is straight between stops, so the stops
  // themselves describe it exactly.
  if (bias == 0 && gain == 0 && hueMode == kHueRgb) {
    out.reserve(stops.size() + 2);
    out.push_back({0, colors[0]});
    out.insert(out.end(), stops.begin(), stops.end());
    out.push_back({1, colors[1]});
    return out;
  }
  out.reserve(256);
  // Curved ramps are sampled at 256 points with shaping built in, so a consumer must not apply
  // bias and gain again. Spread is not part of the list.
  for (int i = 0; i < 256; ++i) out.push_back({i / 255.0, ColorAtParameter(ApplyBiasGain(bias, gain, i / 255.0))});
  return out;
}

TransparencyLevel Transparency::LevelAtParameter(double t) const {
  return RampAt<uint8_t>(
      t, levels[0], levels[1], stops, [](const TransparencyStop& s) { return s.level; }, LerpLevel);
}

TransparencyLevel Transparency::LevelAt(Point p) const {
  if (kind == kPaintFlat) return levels[0];
  if (IsParameterKind(kind)) {
    const std::optional<double> t = ParameterAt(p);
    return t ? LevelAtParameter(*t) : 255;
  }
  if (!IsCornerKind(kind)) return 255;
  bool degenerate = false;
  const std::optional<Point> uv = CornerCoordinates(*this, p, degenerate);
  if (degenerate) return levels[0];
  if (!uv) return 255;
  // The rows stay unrounded until the final mix, and both corner kinds read levels[3] as the
  // fourth corner.
  const double topRow = levels[0] + (double(levels[1]) - levels[0]) * uv->x;
  const double bottomRow = levels[2] + (double(levels[3]) - levels[2]) * uv->x;
  return RoundByte(topRow + (bottomRow - topRow) * uv->y);
}

Paint SolidPaint(Color c) {
  Paint p;
  p.colors[0] = c;
  return p;
}

// Each geometry is moved on its own: flat ones stay untouched, and a circular one may gain a
// second axis independently of the others.
void PathStyle::Transform(const AffineMatrix2D& m) {
  fill.Transform(m);
  outline.Transform(m);
  fillTransparency.Transform(m);
  outlineTransparency.Transform(m);
}

}  // namespace pathlib
