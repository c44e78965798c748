// Gradient lines, stops, references, paint fitting and the written form.
#include <gtest/gtest.h>

#include "drawlang/Gradients.h"
#include "drawlang/Values.h"

namespace drawlang {
namespace {

// Checks gradients from command line to fitted paint and back. Parse turns one line into a
// GradientSpec, MakeGradientPaint scales its fractions to a box, and GradientFromPaint with
// WriteGradient goes the other way. Lines that cannot be used throw Skip, and SkipOfLine turns
// that into a string so that a table of messages can be compared. The helpers expect text that
// yields at least one parsed command line.
GradientSpec Parse(const std::string& line) {
  const auto lines = ParseLines(line);
  return ParseGradientLine(*lines.at(0).parsed);
}

// Returns the message of the Skip thrown for the line, or an empty string when the line parses.
// Other exceptions pass through and fail the test.
std::string SkipOfLine(const std::string& line) {
  try {
    Parse(line);
  } catch (const Skip& skip) {
    return skip.message;
  }
  return "";
}

// Keeps only the offsets, so the stop cases can be compared without spelling out colours.
std::vector<double> Offsets(const std::string& stops) {
  std::vector<double> out;
  for (const GradientStop& stop : ParseGradientStops(stops)) out.push_back(stop.offset);
  return out;
}

// Stops without offsets are spread evenly, so three colours land on 0, 0.5 and 1. An offset may be
// followed by a colon or a space, and may be a fraction or a percentage.
TEST(DrawLangGradients, Stops) {
  EXPECT_EQ(Offsets("red,blue"), (std::vector<double>{0, 1}));
  EXPECT_EQ(Offsets("red,green,blue"), (std::vector<double>{0, 0.5, 1}));
  EXPECT_EQ(Offsets("0:red,50%:green,1:blue"), (std::vector<double>{0, 0.5, 1}));
  EXPECT_EQ(Offsets("0.5 red,1 blue"), (std::vector<double>{0.5, 1}));
  // Offsets may not run backwards: 0.2 after 0.8 is raised to 0.8, so both stops share one place.
  EXPECT_EQ(Offsets("0.8:red,0.2:blue"), (std::vector<double>{0.8, 0.8}));
  // Offsets slightly outside the range are pulled to 0 and 1, while a far one such as 11 is
  // refused, as LineErrors shows.
  EXPECT_EQ(Offsets("-1:red,2:blue"), (std::vector<double>{0, 1}));
  EXPECT_EQ(Offsets("red,,blue,"), (std::vector<double>{0, 1}));
  // The packed colour has alpha in the top byte and red in the lowest: #ff000080 has red ff and
  // alpha 80, which gives 0x800000FF.
  EXPECT_EQ(ParseGradientStops("#ff000080, blue")[0].colour, 0x800000FFu);
}

// Each message is compared in full, so a change of wording must be made here too. The messages
// quote the offending value as it was written, as with 'Conic' and '1001%'.
TEST(DrawLangGradients, LineErrors) {
  struct Case {
    const char* line;
    const char* message;
  };
  const Case cases[] = {
      {"gradient g", "'gradient' needs a NAME and linear or radial"},
      {"gradient g Conic stops=red,blue", "a gradient is linear or radial, not 'Conic'"},
      {"gradient g linear", "a gradient needs stops="},
      {"gradient g linear x1=0 y1=0 x2=0 y2=0 stops=red,blue", "a linear gradient needs two different points"},
      {"gradient g radial r=0 stops=red,blue", "a radial gradient needs r above 0"},
      {"gradient g radial r=-0.5 stops=red,blue", "a radial gradient needs r above 0"},
      {"gradient g radial r=abc stops=red,blue", "bad number for r 'abc'"},
      {"gradient g radial r=1001% stops=red,blue", "r is out of range '1001%'"},
      {"gradient g linear stops=11:red,1:blue", "stop offset is out of range '11'"},
      {"gradient g linear stops=0:red,blue", "give every stop an offset, or none"},
      {"gradient g linear stops=red", "a gradient needs at least two stops"},
      {"gradient g linear stops=red,red,red,red,red,red,red,red,red", "a gradient takes at most 8 stops"},
      {"gradient g linear stops=red,none", "bad stop colour 'none'"},
      {"gradient g linear stops=red,x:blue", "bad number for stop offset 'x'"},
  };
  for (const Case& c : cases) EXPECT_EQ(SkipOfLine(c.line), c.message) << c.line;
}

TEST(DrawLangGradients, LineDefaultsAndKinds) {
  // LinearGradient is accepted as another spelling of linear. The cx key has no effect on a linear
  // gradient, so 9 is dropped and cx keeps its default of 0.5.
  GradientSpec spec = Parse("gradient g LinearGradient stops=red,blue cx=9");
  EXPECT_EQ(spec.kind, GradientKind::Linear);
  EXPECT_EQ(spec.x2, 1);
  EXPECT_EQ(spec.cx, 0.5);
  spec = Parse("gradient g radial r=50% stops=red,blue");
  EXPECT_EQ(spec.kind, GradientKind::Radial);
  EXPECT_EQ(spec.r, 0.5);
  // 1000% is the largest radius taken, ten times the box; 1001% is refused in LineErrors.
  EXPECT_EQ(Parse("gradient g radial r=1000% stops=red,blue").r, 10);
}

// The url word may be in either case, the # may be left out and spaces are dropped, but the case
// of the name is kept. A name has 1 to 64 characters and no dot.
TEST(DrawLangGradients, References) {
  for (const char* ref : {"url(#grad1)", "URL(#grad1)", "url(grad1)", " url( #grad1 ) "})
    EXPECT_EQ(ParseGradientRef(ref), "grad1") << ref;
  EXPECT_EQ(ParseGradientRef("url(#Grad1)"), "Grad1");
  for (const char* bad : {"url(#)", "url(#a.b)", "red", "gradient", "url(#a"}) EXPECT_FALSE(ParseGradientRef(bad)) << bad;
  EXPECT_FALSE(ParseGradientRef("url(#" + std::string(65, 'a') + ")"));
  EXPECT_TRUE(ParseGradientRef("url(#" + std::string(64, 'a') + ")"));
}

TEST(DrawLangGradients, PaintFittedToBox) {
  const pathlib::Rect box{10, 20, 210, 120};  // 200 x 100 at (10, 20)
  // The default centre and radius are 0.5. The centre is 10 + 0.5 * 200 = 110 and 20 + 0.5 * 100 =
  // 70; p1 lies 0.5 * 200 = 100 to its right and p2 lies 0.5 * 100 = 50 below it, which makes an
  // ellipse that fits the box.
  pathlib::Paint radial = MakeGradientPaint(Parse("gradient g radial stops=red,blue"), box);
  EXPECT_EQ(radial.kind, pathlib::kPaintRadial);
  EXPECT_EQ(radial.p0, (pathlib::Point{110, 70}));
  EXPECT_EQ(radial.p1, (pathlib::Point{210, 70}));
  EXPECT_TRUE(radial.hasP2);
  EXPECT_EQ(radial.p2, (pathlib::Point{110, 120}));
  EXPECT_EQ(radial.spread, pathlib::kSpreadSimple);
  EXPECT_EQ(radial.colors[2], 0xFFFFFFFFu);

  const pathlib::Paint linear = MakeGradientPaint(Parse("gradient g linear x2=0 y2=1 stops=red,blue"), box);
  EXPECT_EQ(linear.p0, (pathlib::Point{10, 20}));
  EXPECT_EQ(linear.p1, (pathlib::Point{10, 120}));

  // A box without width is treated as 1 wide, so the end point is 5 + 1 = 6 and the gradient line
  // keeps a length.
  const pathlib::Paint zero = MakeGradientPaint(Parse("gradient g linear stops=red,blue"), {5, 5, 5, 5});
  EXPECT_EQ(zero.p1, (pathlib::Point{6, 5}));

  // Stops at one offset: the later colour replaces the earlier inner stop.
  const pathlib::Paint crossed = MakeGradientPaint(Parse("gradient g linear stops=0.8:red,0.2:blue"), box);
  // Both offsets become 0.8. The first and last colours go to colors[0] and colors[1], and one
  // inner stop at 0.8 makes the jump to blue.
  EXPECT_EQ(crossed.colors[0], ParseColour("red")->Packed());
  EXPECT_EQ(crossed.colors[1], ParseColour("blue")->Packed());
  ASSERT_EQ(crossed.stops.size(), 1u);
  EXPECT_EQ(crossed.stops[0].offset, 0.8);
  EXPECT_EQ(crossed.stops[0].color, ParseColour("blue")->Packed());
  // Two stops at offset 0 need no inner stop, as that place is already the start of the gradient.
  EXPECT_TRUE(MakeGradientPaint(Parse("gradient g linear stops=0:red,0:green,1:blue"), box).stops.empty());
}

// The written form leaves out defaults such as x2=1 and leaves out offsets that are evenly spread,
// so these lines are in exactly the form the writer gives. Each is compared twice: straight from
// the spec, and after a trip through a paint fitted to the box, where r=0.333 must survive scaling
// and division.
TEST(DrawLangGradients, WriteAndReadBack) {
  const pathlib::Rect box{10, 20, 210, 120};
  const char* lines[] = {
      "gradient g linear stops=#e53935,#1e88e5",
      "gradient g linear x2=0 y2=1 stops=#e53935,#1e88e5",
      "gradient g radial cx=0.25 r=0.333 stops=#ff0000,#00ff0080,#0000ff",
      "gradient g linear x1=-0.5 stops=0:#000000,0.4:#ffffff,1:#000000",
  };
  for (const char* line : lines) {
    const GradientSpec spec = Parse(line);
    EXPECT_EQ(WriteGradient("g", spec), line);
    const auto back = GradientFromPaint(MakeGradientPaint(spec, box), box);
    ASSERT_TRUE(back) << line;
    EXPECT_EQ(WriteGradient("g", *back), line);
  }
}

// GradientFromPaint must return nothing for a paint that a gradient line cannot express, rather
// than a near match. Each copy of the valid base differs in one property, so each refusal has a
// single cause.
TEST(DrawLangGradients, PaintsWithoutGradientLine) {
  const pathlib::Rect box{0, 0, 100, 100};
  const pathlib::Paint base = MakeGradientPaint(Parse("gradient g radial stops=red,blue"), box);
  std::vector<pathlib::Paint> refused(6, base);
  refused[0].p2.y += 1;  // radii differ by 0.01
  refused[1].kind = pathlib::kPaintConical;
  refused[2].spread = pathlib::kSpreadRepeat;
  refused[3].bias = 0.5;
  refused[4].hueMode = pathlib::kHueRainbowShort;
  // Seven inner stops and the two ends make nine, one more than the eight a gradient line takes.
  refused[5].stops.assign(7, {0.5, 0});
  for (const pathlib::Paint& paint : refused) EXPECT_FALSE(GradientFromPaint(paint, box));
  // A position the gradient line could not read back.
  pathlib::Paint far = MakeGradientPaint(Parse("gradient g linear stops=red,blue"), box);
  // In a box 100 wide, x = 5000 is the fraction 50.
  far.p1.x = 5000;
  EXPECT_FALSE(GradientFromPaint(far, box));
}

TEST(DrawLangGradients, FractionsAndScan) {
  EXPECT_EQ(FormatFraction(0.5), "0.5");
  EXPECT_EQ(FormatFraction(1.0 / 3), "0.333");
  // Three decimals are kept and trailing zeros dropped; a tiny negative value rounds to zero but
  // keeps its sign.
  EXPECT_EQ(FormatFraction(-0.0004), "-0");
  EXPECT_EQ(FormatFraction(2), "2");
  EXPECT_EQ(ParseFraction(" 25% ", "x1"), 0.25);
  // The scan keeps usable gradient lines only: b is left out for its zero radius, the rect is
  // passed over, and the second line for a replaces the first.
  const GradientTable table =
      ScanGradients("gradient a linear stops=red,blue\ngradient b radial r=0 stops=red,blue\n"
                    "gradient a radial stops=red,blue\nrect a x=1\n");
  ASSERT_EQ(table.size(), 1u);
  EXPECT_EQ(table.at("a").kind, GradientKind::Radial);
}

}  // namespace
}  // namespace drawlang
