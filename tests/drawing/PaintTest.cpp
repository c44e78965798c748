/*
 * Checks colour conversion, blending and gradient evaluation against values worked out by hand.
 * ParameterAt turns a point into a position along the gradient, with the spread mode already
 * applied; ColorAtParameter and LevelAtParameter turn a position into a colour or a level, and
 * ColorAt and LevelAt go the whole way from a point. Paint and Transparency share the
 * PaintGeometry base, so placement, degenerate axes and transforms are tested through any of the
 * three. The tests share constants and one helper but no mutable state, so their order does not
 * matter.
 */
#include "drawing/Paint.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace pathlib;

namespace {

constexpr Color kRed = MakeColor(255, 0, 0);
constexpr Color kBlue = MakeColor(0, 0, 255);
constexpr Color kBlack = MakeColor(0, 0, 0);
constexpr Color kWhite = MakeColor(255, 255, 255);

// The axis runs from (0,0) to (10,0), so a point's parameter before spreading is x / 10 and its y
// has no effect: (12,3) gives 1.2.
Paint Linear(Color c0, Color c1, uint8_t spread = kSpreadSimple) {
  Paint p;
  p.kind = kPaintLinear;
  p.p0 = {0, 0};
  p.p1 = {10, 0};
  p.colors[0] = c0;
  p.colors[1] = c1;
  p.spread = spread;
  return p;
}

TEST(Hsv, ConvertsBothWays) {
  struct Case {
    Color c;
    double h, s, v;
  } cases[] = {
      {kRed, 0, 1, 1},
      {MakeColor(0, 255, 0), 120, 1, 1},
      {kBlue, 240, 1, 1},
      {MakeColor(255, 0, 255), 300, 1, 1},
      {MakeColor(255, 0, 128), 360 - 60 * 128.0 / 255, 1, 1},
      {kBlack, 0, 0, 0},
      {MakeColor(128, 128, 128), 0, 0, 128 / 255.0},
  };
  for (const Case& c : cases) {
    const HsvColor hsv = ColorToHsv(c.c);
    EXPECT_NEAR(hsv.hue, c.h, 1e-9);
    EXPECT_NEAR(hsv.saturation, c.s, 1e-9);
    EXPECT_NEAR(hsv.value, c.v, 1e-9);
    EXPECT_EQ(hsv.ToColor(ColorAlpha(c.c)), c.c);
  }
  // Hue wraps, so -120 is 240, which is blue. Saturation and value above 1 are cut to 1 in the
  // next check.
  EXPECT_EQ((HsvColor{-120, 1, 1}.ToColor(7)), MakeColor(0, 0, 255, 7));
  EXPECT_EQ((HsvColor{0, 2, 3}.ToColor(255)), kRed);
}

TEST(LerpColor, RgbRoundsHalfUpPerChannel) {
  EXPECT_EQ(LerpColorRgb(kBlack, kWhite, 0.5), MakeColor(128, 128, 128));
  // A quarter of the way gives 2.5, 5, 7.5 and 63.75, which round to 3, 5, 8 and 64; alpha is
  // blended like the other channels.
  EXPECT_EQ(LerpColorRgb(MakeColor(0, 0, 0, 0), MakeColor(10, 20, 30, 255), 0.25),
            MakeColor(3, 5, 8, 64));
  EXPECT_EQ(LerpColorRgb(kBlack, kWhite, 2), kWhite);
}

TEST(LerpColor, RainbowShortPassesMagentaAndLongGoesRound) {
  // Red is hue 0 and blue 240. The short way goes back through 360 with its middle at 300,
  // magenta; the long way climbs through 120, green.
  EXPECT_EQ(LerpColorHsv(kRed, kBlue, 0.5, false), MakeColor(255, 0, 255));
  EXPECT_EQ(LerpColorHsv(kRed, kBlue, 0.5, true), MakeColor(0, 255, 0));
  // Same hue, long way: a full turn, so the middle is the opposite hue.
  EXPECT_EQ(LerpColorHsv(kRed, kRed, 0.5, true), MakeColor(0, 255, 255));
  EXPECT_EQ(LerpColorHsv(kRed, kRed, 0.5, false), kRed);
  // A grey end takes the other end's hue: white into red stays red-hued.
  for (double t : {0.25, 0.5, 0.75}) {
    const Color c = LerpColorHsv(kWhite, kRed, t, false);
    EXPECT_EQ(ColorRed(c), 255);
    EXPECT_EQ(ColorGreen(c), ColorBlue(c));
  }
}

TEST(Spread, TableOfModes) {
  struct Case {
    uint8_t spread;
    double in;
    bool ok;
    double out;
  } cases[] = {
      {kSpreadNone, 1.2, false, 1.2},  {kSpreadNone, 1.0, true, 1.0},   {kSpreadNone, -0.1, false, -0.1},
      {kSpreadSimple, 1.2, true, 1.0}, {kSpreadSimple, -3, true, 0},    {kSpreadRepeat, 1.2, true, 0.2},
      {kSpreadRepeat, -0.25, true, 0.75}, {kSpreadReflect, 1.2, true, 0.8}, {kSpreadReflect, 2.3, true, 0.3},
      {kSpreadReflect, -0.5, true, 0.5}, {9, 7.5, true, 7.5},
  };
  for (const Case& c : cases) {
    double t = c.in;
    // ApplySpread rewrites t in place and returns whether the paint covers that position. Outside
    // 0 to 1, kSpreadNone says no and leaves t alone, repeat keeps the fractional part (-0.25
    // becomes 0.75) and reflect mirrors (1.2 becomes 0.8). The unknown mode 9 passes 7.5 through
    // unchanged.
    EXPECT_EQ(ApplySpread(c.spread, t), c.ok) << int(c.spread) << " " << c.in;
    EXPECT_NEAR(t, c.out, 1e-12) << int(c.spread) << " " << c.in;
  }
}

TEST(BiasGain, NeutralIsIdentityAndFullBiasPushesUp) {
  for (double t : {0.0, 0.3, 1.0}) EXPECT_EQ(ApplyBiasGain(0, 0, t), t);
  EXPECT_EQ(ApplyBiasGain(0, 0, 1.7), 1);
  EXPECT_NEAR(ApplyBiasGain(1, 0, 0.5), 0.998, 0.001);
  EXPECT_NEAR(ApplyBiasGain(-1, 0, 0.5), 0.002, 0.001);
  EXPECT_NEAR(ApplyBiasGain(5, 0, 0.5), ApplyBiasGain(1, 0, 0.5), 1e-15);  // clamped
  const double g = ApplyBiasGain(0, 0.5, 0.25);
  EXPECT_GE(g, 0);
  EXPECT_LE(g, 1);
}

TEST(PaintGeometry, LinearSpreadsAtAPointBeyondTheEnd) {
  const Point at{12, 3};
  EXPECT_EQ(Linear(kBlack, kWhite, kSpreadNone).ColorAt(at), 0u);
  EXPECT_EQ(Linear(kBlack, kWhite, kSpreadSimple).ColorAt(at), kWhite);
  EXPECT_NEAR(*Linear(kBlack, kWhite, kSpreadRepeat).ParameterAt(at), 0.2, 1e-12);
  EXPECT_NEAR(*Linear(kBlack, kWhite, kSpreadReflect).ParameterAt(at), 0.8, 1e-12);
}

TEST(PaintGeometry, DegenerateAxisGivesNoValueForEveryParameterKind) {
  for (uint8_t kind : {kPaintLinear, kPaintRadial, kPaintConical, kPaintFolds, kPaintWaves, kPaintDiamond}) {
    Paint p = Linear(kBlack, kWhite);
    p.kind = kind;
    p.p1 = p.p0;
    for (Point at : {Point{0, 0}, Point{3, 4}}) {
      EXPECT_FALSE(p.ParameterAt(at).has_value()) << int(kind);
      EXPECT_EQ(p.ColorAt(at), 0u);
    }
    Transparency t;
    // Assigning through the base copies the geometry alone and leaves the levels at their
    // defaults. Without a parameter LevelAt answers 255, the counterpart of colour 0 above.
    static_cast<PaintGeometry&>(t) = p;
    EXPECT_EQ(t.LevelAt({1, 1}), 255);
  }
}

TEST(PaintGeometry, ParametersByKind) {
  PaintGeometry g;
  g.p0 = {0, 0};
  g.p1 = {10, 0};
  // Distances count in units of the axis length 10: (6,8) lies 10 away, so radial gives 1. Diamond
  // takes the larger coordinate, 7 / 10 for (3,-7), not the sum. With hasP2 the second axis has
  // its own length, so (0,10) on an axis of 20 gives 0.5.
  struct Case {
    uint8_t kind;
    bool hasP2;
    Point p2, at;
    double want;
  } cases[] = {
      {kPaintConical, false, {}, {5, 0}, 0},
      {kPaintConical, false, {}, {0, 5}, 0.25},   // a quarter turn towards (-A.y, A.x)
      {kPaintConical, false, {}, {-5, 0}, 0.5},
      {kPaintRadial, false, {}, {6, 8}, 1},
      {kPaintRadial, true, {0, 20}, {0, 10}, 0.5},  // ellipse: half way along the second axis
      {kPaintDiamond, false, {}, {3, -7}, 0.7},
      {kPaintFolds, false, {}, {5, 0}, 0.5},
      {kPaintWaves, false, {}, {0, 0}, 0.5},
  };
  for (const Case& c : cases) {
    // g is reused, so hasP2 and p2 are set again for every case; otherwise the ellipse's second
    // axis would leak into the diamond after it.
    g.kind = c.kind;
    g.hasP2 = c.hasP2;
    g.p2 = c.p2;
    const std::optional<double> t = g.ParameterAt(c.at);
    ASSERT_TRUE(t.has_value()) << int(c.kind);
    EXPECT_NEAR(*t, c.want, 1e-12) << int(c.kind);
  }
  g.kind = kPaintFlat;
  EXPECT_FALSE(g.ParameterAt({1, 1}).has_value());
}

TEST(Paint, ThreeColorCornerIsTheAverageOfItsNeighbours) {
  Paint p;
  p.kind = kPaintThreeColor;
  p.PlaceInBox(0, 0, 10, 10);
  p.colors[0] = kBlack;
  p.colors[1] = MakeColor(11, 0, 200);
  p.colors[2] = MakeColor(0, 100, 51);
  // The fourth corner is averaged from colours 1 and 2: 5.5, 50 and 125.5 round to 6, 50 and 126.
  EXPECT_EQ(p.ColorAt({10, 10}), MakeColor(6, 50, 126));
  EXPECT_EQ(p.ColorAt({0, 0}), kBlack);

  Transparency t;
  t.kind = kPaintThreeColor;
  t.PlaceInBox(0, 0, 10, 10);
  const uint8_t levels[4] = {0, 50, 100, 200};
  std::copy(levels, levels + 4, t.levels);
  EXPECT_EQ(t.LevelAt({10, 10}), 200);  // the stored fourth corner
  EXPECT_EQ(t.LevelAt({5, 5}), 88);     // (25 + 150) / 2 rounded up

  p.p1 = p.p0;  // degenerate: falls back to C0 and T0
  EXPECT_EQ(p.ColorAt({3, 3}), kBlack);
  t.p1 = t.p0;
  EXPECT_EQ(t.LevelAt({3, 3}), 0);
}

TEST(Paint, StopsAtTheEndsWinOverTheCornerColours) {
  Paint p = Linear(kBlack, kWhite);
  p.stops = {{0, kRed}, {1, kBlue}};
  EXPECT_EQ(p.ColorAtParameter(0), kRed);
  EXPECT_EQ(p.ColorAtParameter(1), kBlue);
  EXPECT_EQ(p.ColorAtParameter(0.5), LerpColorRgb(kRed, kBlue, 0.5));

  Paint step = Linear(kBlack, kWhite);
  step.stops = {{0.5, kRed}, {0.5, kBlue}};  // a hard step
  EXPECT_EQ(step.ColorAtParameter(0.5), kRed);
  // Exactly at 0.5 the first of the two stops wins. Just past it the ramp from blue at 0.5 to
  // white at 1 has begun, and 1e-9 out of 0.5 is a fraction of 2e-9.
  EXPECT_EQ(step.ColorAtParameter(0.5 + 1e-9), LerpColorRgb(kBlue, kWhite, 2e-9));
  EXPECT_EQ(step.ColorAtParameter(0.25), LerpColorRgb(kBlack, kRed, 0.5));

  Transparency t;
  t.kind = kPaintLinear;
  t.levels[0] = 0;
  t.levels[1] = 255;
  t.stops = {{0.5, 100}};
  EXPECT_EQ(t.LevelAtParameter(0.25), 50);
  EXPECT_EQ(t.LevelAtParameter(0.75), 178);  // 177.5 rounds up
}

TEST(Paint, AverageColour) {
  // Averages truncate where blends round: 127.5 becomes 127 here, and further down 15 / 4 becomes
  // 3 for red and 3 / 4 becomes 0 for green.
  EXPECT_EQ(Linear(kBlack, kWhite).AverageColor(), MakeColor(127, 127, 127, 255));
  Paint four;
  four.kind = kPaintFourColor;
  four.colors[0] = MakeColor(4, 0, 0, 255);
  four.colors[1] = MakeColor(4, 3, 0, 255);
  four.colors[2] = MakeColor(4, 0, 0, 255);
  four.colors[3] = MakeColor(3, 0, 0, 255);
  EXPECT_EQ(four.AverageColor(), MakeColor(3, 0, 0, 255));
  EXPECT_EQ(SolidPaint(kRed).AverageColor(), kRed);
}

TEST(Paint, BuildStopList) {
  Paint p = Linear(kBlack, kWhite);
  p.stops = {{0.3, kRed}};
  EXPECT_EQ(p.BuildStopList(), (std::vector<ColorStop>{{0, kBlack}, {0.3, kRed}, {1, kWhite}}));
  // A bias or a hue blend does not fit straight RGB ramps between a few stops, so the list becomes
  // 256 samples ending at offset 1.
  p.bias = 0.5;
  const std::vector<ColorStop> sampled = p.BuildStopList();
  ASSERT_EQ(sampled.size(), 256u);
  EXPECT_EQ(sampled.back().offset, 1);
  p.bias = 0;
  p.hueMode = kHueRainbowShort;
  EXPECT_EQ(p.BuildStopList().size(), 256u);
  for (uint8_t kind : {kPaintFlat, kPaintThreeColor, kPaintFourColor}) {
    p.kind = kind;
    EXPECT_TRUE(p.BuildStopList().empty());
  }
}

TEST(PaintGeometry, TransformKeepsCirclesUnderSimilaritiesOnly) {
  PaintGeometry circle;
  circle.kind = kPaintRadial;
  circle.p0 = {1, 1};
  circle.p1 = {3, 1};
  PaintGeometry uniform = circle;
  uniform.Transform(AffineMatrix2D::Scaling(3, 3) * AffineMatrix2D::Rotation({0, 0}, 40));
  EXPECT_EQ(uniform.hasP2, 0);

  PaintGeometry stretched = circle;
  stretched.Transform(AffineMatrix2D::Scaling(2, 1));
  EXPECT_EQ(stretched.hasP2, 1);
  EXPECT_EQ(stretched.p0, (Point{2, 1}));
  EXPECT_EQ(stretched.p1, (Point{6, 1}));
  // A circle's second axis is implied: the first, (2,0), turned a quarter ends at (1,3), which the
  // stretch moves to (2,3). Once the two scales differ it has to be stored, since p1 no longer
  // determines it.
  EXPECT_EQ(stretched.p2, (Point{2, 3}));

  PaintGeometry flat;
  flat.p0 = {1, 1};
  flat.Transform(AffineMatrix2D::Translation(5, 5));
  EXPECT_EQ(flat.p0, (Point{1, 1}));
}

TEST(PaintGeometry, PlaceInBoxAndHandlePoints) {
  PaintGeometry g;
  g.kind = kPaintLinear;
  g.PlaceInBox(0, 0, 10, 20);
  EXPECT_EQ(g.p0, (Point{5, 0}));
  EXPECT_EQ(g.p1, (Point{5, 20}));
  // A is (0,20), so the implied B is (-20,0) and the sum is (5 - 20, 20).
  EXPECT_EQ(g.HandlePoint(3), (Point{-15, 20}));  // p0 + B + A with B implied
  EXPECT_EQ(g.HandlePoint(2), (Point{0, 0}));
  EXPECT_EQ(g.HandlePoint(7), (Point{0, 0}));

  g.kind = kPaintDiamond;
  g.PlaceInBox(4, 4, 4, 4);  // degenerate box: one unit each way
  EXPECT_EQ(g.p0, (Point{4.5, 4.5}));
  EXPECT_EQ(g.p1, (Point{5, 4.5}));
  EXPECT_EQ(g.p2, (Point{4.5, 5}));
  EXPECT_EQ(g.hasP2, 1);

  g.kind = kPaintFourColor;
  g.PlaceInBox(0, 0, 10, 10);
  EXPECT_EQ(g.HandlePoint(3), (Point{10, 10}));
  EXPECT_EQ(g.hasP3, 1);
}

TEST(PathStyle, DefaultsAreTheDocumentedOnes) {
  const PathStyle s;
  EXPECT_EQ(s.fill.colors[0], MakeColor(255, 246, 214, 180));
  EXPECT_EQ(s.outline.colors[0], MakeColor(31, 55, 92, 255));
  EXPECT_EQ(s.width, 2.0);
  EXPECT_EQ(s.lineCap, kCapRound);
  EXPECT_TRUE(s.filled && s.stroked);
  EXPECT_EQ(s.fillTransparency.levels[0], 0);
  // Every colour but the first starts opaque white, as in a default paint.
  for (int i : {1, 2, 3}) {
    EXPECT_EQ(s.fill.colors[i], 0xFFFFFFFFu);
    EXPECT_EQ(s.outline.colors[i], 0xFFFFFFFFu);
  }
  for (Color c : Paint().colors) EXPECT_EQ(c, 0xFFFFFFFFu);
  EXPECT_EQ(SolidPaint(MakeColor(1, 2, 3)).colors[1], 0xFFFFFFFFu);
}

}  // namespace
