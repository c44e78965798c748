// Paints and transparencies of drawing objects: colours in RGB and HSV,
// gradient geometry with spread and parameter shaping, evaluation at points
// and parameters, average colours, stop lists for native gradients, and the
// control-point operations (placing, handle points, transforming).
// Everything here is a pure function of its arguments and thread-safe.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "drawing/Geometry.h"

namespace pathlib {

// Red in bits 0-7, green 8-15, blue 16-23, alpha 24-31 (255 opaque).
using Color = uint32_t;
constexpr Color MakeColor(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) {
  return Color(r) | Color(g) << 8 | Color(b) << 16 | Color(a) << 24;
}
constexpr uint8_t ColorRed(Color c) { return uint8_t(c); }
constexpr uint8_t ColorGreen(Color c) { return uint8_t(c >> 8); }
constexpr uint8_t ColorBlue(Color c) { return uint8_t(c >> 16); }
constexpr uint8_t ColorAlpha(Color c) { return uint8_t(c >> 24); }

// 0 leaves a colour unchanged, 255 makes it invisible.
using TransparencyLevel = uint8_t;

struct HsvColor {
  double hue = 0;         // degrees, 0 to below 360
  double saturation = 0;  // 0..1
  double value = 0;       // 0..1

  Color ToColor(uint8_t alpha) const;
};

HsvColor ColorToHsv(Color c);
// Per-channel mix, alpha included; t is not clamped.
Color LerpColorRgb(Color a, Color b, double t);
// Mix in HSV, the shorter or the longer way round the hue circle; a grey end
// takes the other end's hue.
Color LerpColorHsv(Color a, Color b, double t, bool longWay);
// Brings t into 0..1 by the spread (0 None, 1 Simple, 2 Repeat, 3 Reflect);
// false when spread None leaves no value.
bool ApplySpread(uint8_t spread, double& t);
// Shapes a parameter by bias and gain (each -1..1, 0 neutral); result in 0..1.
double ApplyBiasGain(double bias, double gain, double t);

enum PaintKind : uint8_t {
  kPaintFlat = 0,
  kPaintLinear = 1,
  kPaintRadial = 2,  // "Elliptical" with p2, "Circular" without
  kPaintConical = 3,
  kPaintDiamond = 4,
  kPaintThreeColor = 5,
  kPaintFourColor = 6,
  kPaintFolds = 7,
  kPaintWaves = 8,
};

enum PaintSpread : uint8_t { kSpreadNone = 0, kSpreadSimple = 1, kSpreadRepeat = 2, kSpreadReflect = 3 };

// The control points and parameter shaping shared by a paint and a
// transparency, in the owning object's coordinates. The first axis is
// A = p1 - p0; the second is p2 - p0 when present, else A turned a quarter.
struct PaintGeometry {
  uint8_t kind = kPaintFlat;
  Point p0;
  Point p1;
  Point p2;
  uint8_t hasP2 = 0;
  Point p3;  // kept for the four-colour kind; never read by evaluation
  uint8_t hasP3 = 0;
  uint8_t spread = kSpreadSimple;
  double bias = 0;
  double gain = 0;

  Point FirstAxis() const { return p1 - p0; }
  Point SecondAxis() const;
  // The shaped parameter at a point for the parameter kinds; nothing for the
  // flat and corner kinds, for a degenerate geometry, and where spread None
  // leaves the range.
  std::optional<double> ParameterAt(Point p) const;
  // Control point i (0..3); the fourth defaults to the parallelogram corner.
  Point HandlePoint(int i) const;
  void Transform(const AffineMatrix2D& m);
  // Lays the control points out for this kind in the box.
  void PlaceInBox(double left, double top, double right, double bottom);

  friend bool operator==(const PaintGeometry&, const PaintGeometry&) = default;
};

struct ColorStop {
  double offset = 0;
  Color color = 0;
  friend bool operator==(const ColorStop&, const ColorStop&) = default;
};

struct TransparencyStop {
  double offset = 0;
  TransparencyLevel level = 0;
  friend bool operator==(const TransparencyStop&, const TransparencyStop&) = default;
};

enum HueMode : uint8_t { kHueRgb = 0, kHueRainbowShort = 1, kHueRainbowLong = 2 };

// colors[0] is the flat colour and the colour at 0, colors[1] the colour at 1,
// colors[2] and colors[3] the corners (0,1) and (1,1) of the corner kinds.
// All four start opaque white.
struct Paint : PaintGeometry {
  Color colors[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
  std::vector<ColorStop> stops;  // offsets ascending within 0..1
  uint8_t hueMode = kHueRgb;

  Color ColorAtParameter(double t) const;
  // Colour 0 (transparent) where a parameter kind has no value.
  Color ColorAt(Point p) const;
  Color AverageColor() const;
  // Stops for a raster library's native gradient; empty for the flat and
  // corner kinds.
  std::vector<ColorStop> BuildStopList() const;

  friend bool operator==(const Paint&, const Paint&) = default;
};

enum BlendMode : uint8_t { kBlendMix = 0, kBlendMultiply = 1, kBlendScreen = 2 };

struct Transparency : PaintGeometry {
  TransparencyLevel levels[4] = {0, 0, 0, 0};
  std::vector<TransparencyStop> stops;
  uint8_t blendMode = kBlendMix;

  TransparencyLevel LevelAtParameter(double t) const;
  // 255 (invisible) where a parameter kind has no value.
  TransparencyLevel LevelAt(Point p) const;

  friend bool operator==(const Transparency&, const Transparency&) = default;
};

enum LineCap : int { kCapFlat = 0, kCapRound = 1, kCapSquare = 2 };
enum LineJoin : int { kJoinMiter = 0, kJoinRound = 1, kJoinBevel = 2 };

// A flat paint of `c`; its other three colours stay opaque white, so a
// later change of kind starts from white corners.
Paint SolidPaint(Color c);

// The style of a drawn object. The default is a translucent cream fill and a
// dark blue outline 2 units wide with round caps and joins.
struct PathStyle {
  Paint fill = SolidPaint(MakeColor(255, 246, 214, 180));
  Paint outline = SolidPaint(MakeColor(31, 55, 92, 255));
  Transparency fillTransparency;
  Transparency outlineTransparency;
  double width = 2.0;
  int lineCap = kCapRound;
  int lineJoin = kJoinRound;
  bool filled = true;
  bool stroked = true;

  // The four paint geometries move with the object, in this order.
  void Transform(const AffineMatrix2D& m);

  friend bool operator==(const PathStyle&, const PathStyle&) = default;
};

}  // namespace pathlib
