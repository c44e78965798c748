// The value readers: numbers, canvas sizes, colours, points, point lists,
// yes/no and choices, path data, the arrow head and UTF-8 decoding.
#include <gtest/gtest.h>

#include <cmath>

#include "drawlang/Values.h"

namespace drawlang {
namespace {

// Builds the smallest input the keyed readers take: one key with its value. The command name is
// filler. The messages checked below name the key and not the command, as "missing y" shows for a
// command called "x".
ParsedCommand WithKey(const std::string& key, const std::string& value) {
  ParsedCommand parsed;
  parsed.command = "x";
  parsed.keys[key] = value;
  return parsed;
}

// Runs the call and returns the message of the Skip it throws, or an empty string if it returns
// normally. Comparing with a message therefore also proves that the call threw. Another exception
// type passes through and fails the test.
std::string SkipOf(const std::function<void()>& run) {
  try {
    run();
  } catch (const Skip& skip) {
    return skip.message;
  }
  return "";
}

TEST(DrawLangValues, Numbers) {
  // Surrounding spaces, a leading plus, a bare dot at either end and both cases of the exponent
  // letter are accepted. The comparison is exact, so "1E-2" must give the same double as the
  // literal 0.01.
  const std::pair<const char*, double> good[] = {{"+5", 5}, {" 7.5 ", 7.5}, {"1e3", 1000}, {"5.", 5}, {".5", 0.5},
                                                 {"-2", -2}, {"1E-2", 0.01}};
  for (const auto& [text, value] : good) EXPECT_EQ(ParseNumberText(text), value) << text;
  // "1e999" is well formed but overflows a double, so it is refused like the malformed texts
  // instead of becoming infinity.
  for (const char* bad : {"0x10", "5px", "inf", "nan", "", "+", "-", "1e", "++1", "1e999", "infinity", "1,5"})
    EXPECT_FALSE(ParseNumberText(bad)) << bad;
  EXPECT_EQ(ParseNumber(WithKey("x", "1000000"), "x"), 1000000);
  // The limit includes 1000000 itself, which passes just above, while half a unit more is skipped.
  EXPECT_EQ(SkipOf([] { ParseNumber(WithKey("x", "1000000.5"), "x"); }), "x is out of range");
  EXPECT_EQ(SkipOf([] { ParseNumber(WithKey("x", "-1e300"), "x"); }), "x is out of range");
  EXPECT_EQ(SkipOf([] { ParseNumber(WithKey("x", "abc"), "x"); }), "bad number for x 'abc'");
  EXPECT_EQ(SkipOf([] { ParseNumber(WithKey("x", "1"), "y"); }), "missing y");
}

TEST(DrawLangValues, ScanNumber) {
  // Relies on ScanNumber moving pos past what it read. Nothing here skips separators, so the
  // inputs must be numbers that touch. The break is needed because a failed scan leaves pos where
  // it was and the loop would not end.
  const auto scanAll = [](std::string_view text) {
    std::vector<double> out;
    size_t pos = 0;
    while (pos < text.size()) {
      const auto v = ScanNumber(text, pos);
      if (!v) break;
      out.push_back(*v);
    }
    return out;
  };
  // A sign after a digit starts a new number, so "10-5" is 10 and -5. In the next case the second
  // dot ends 1.5 and starts .5.
  EXPECT_EQ(scanAll("10-5"), (std::vector<double>{10, -5}));
  EXPECT_EQ(scanAll("1.5.5"), (std::vector<double>{1.5, 0.5}));
  EXPECT_EQ(scanAll("+2e1"), (std::vector<double>{20}));
  size_t pos = 0;
  // An exponent letter without digits is not part of the number: "3e" gives 3 and pos stops at 1,
  // leaving the letter to the caller.
  EXPECT_EQ(ScanNumber("3e", pos), 3);
  EXPECT_EQ(pos, 1u);
  pos = 0;
  EXPECT_FALSE(ScanNumber("-.", pos));
  EXPECT_EQ(pos, 0u);
  pos = 0;
  EXPECT_FALSE(ScanNumber("9e999", pos));
}

TEST(DrawLangValues, CanvasSizes) {
  EXPECT_EQ(ParseCanvasSize("800"), 800);
  // The value must be whole, not written without a dot: "800.0" passes and "800.5" does not. 20000
  // is the largest size accepted.
  EXPECT_EQ(ParseCanvasSize("800.0"), 800);
  EXPECT_EQ(ParseCanvasSize("20000"), 20000);
  for (const char* bad : {"800.5", "0", "20001", "-5", "big"})
    EXPECT_EQ(SkipOf([&] { ParseCanvasSize(bad); }), std::string("bad canvas size '") + bad + "'");
}

TEST(DrawLangValues, Colours) {
  // The packed value holds alpha in the top byte, then blue, green and red, the reverse of the
  // text order. So #FF000080 becomes 0x800000FF: alpha 80, blue 00, green 00, red FF.
  struct Case {
    const char* text;
    uint32_t packed;
  };
  // A name stands for a palette shade, not for the pure colour: "Red" is #e53935, while "#f00" is
  // full red.
  const Case cases[] = {{"#f00", 0xFF0000FF},      {"#FF000080", 0x800000FF}, {"Red", 0xFF3539E5},
                        {"#1e88e5", 0xFFE5881E},   {" navy ", 0xFF800000},    {"grey", 0xFF9E9E9E}};
  for (const Case& c : cases) {
    const auto colour = ParseColour(c.text);
    ASSERT_TRUE(colour) << c.text;
    EXPECT_FALSE(colour->none);
    EXPECT_EQ(colour->Packed(), c.packed) << c.text;
  }
  // "none" is a successful result with its flag set, unlike the texts below, which give no result
  // at all.
  for (const char* none : {"NONE", " transparent "}) EXPECT_TRUE(ParseColour(none)->none) << none;
  for (const char* bad : {"#ff00", "#ggg", "", "url(#sky)", "#", "magenta"}) EXPECT_FALSE(ParseColour(bad)) << bad;
}

TEST(DrawLangValues, YesNoAndChoices) {
  for (const char* yes : {"Yes", "ON", "1", "true"}) EXPECT_TRUE(ParseYesNo(WithKey("closed", yes), "closed"));
  for (const char* no : {"no", "OFF", "0", "False"}) EXPECT_FALSE(ParseYesNo(WithKey("closed", no), "closed"));
  // A missing key means no and is not an error, whereas a value that is present but unreadable is
  // skipped.
  EXPECT_FALSE(ParseYesNo(WithKey("x", "1"), "closed"));
  EXPECT_EQ(SkipOf([] { ParseYesNo(WithKey("closed", "maybe"), "closed"); }), "bad yes/no for closed 'maybe'");
  const std::vector<std::string> aligns = {"left", "center", "right"};
  // Matching ignores case and the result has the spelling of the allowed list, so callers can
  // compare it with lower-case text.
  EXPECT_EQ(ParseChoice(WithKey("align", "Center"), "align", "left", aligns), "center");
  EXPECT_EQ(ParseChoice(WithKey("x", "1"), "align", "left", aligns), "left");
  EXPECT_EQ(SkipOf([&] { ParseChoice(WithKey("align", "middle"), "align", "left", aligns); }),
            "bad value for align 'middle'");
}

TEST(DrawLangValues, Points) {
  for (const char* good : {"10,20", "(10, 20)", " 10 ,20 "}) {
    const auto p = ParsePointText(good);
    ASSERT_TRUE(p) << good;
    EXPECT_EQ(*p, (pathlib::Point{10, 20}));
  }
  for (const char* bad : {"10 20", "10,20,30", "(10,20", "nan,1"}) EXPECT_FALSE(ParsePointText(bad)) << bad;
  // The text reads as the point (1, 20000000). It is well formed, so the message concerns the
  // range and not the format.
  EXPECT_EQ(SkipOf([] { ParsePoint(WithKey("to", "1,2e7"), "to"); }), "to is out of range");
  EXPECT_EQ(SkipOf([] { ParsePoint(WithKey("to", "1;2"), "to"); }), "bad point for to '1;2'");
}

TEST(DrawLangValues, PointLists) {
  // A list is looser than a single point: "1 2;3 4" is accepted here although "10 20" is refused
  // above.
  for (const char* good : {"230,230 360,130 490,230", "(1,2) (3,4)", "1 2;3 4"})
    EXPECT_GE(ParsePoints(WithKey("points", good)).size(), 2u) << good;
  EXPECT_EQ(ParsePoints(WithKey("points", "1-2 3,4")), (std::vector<pathlib::Point>{{1, -2}, {3, 4}}));
  EXPECT_EQ(SkipOf([] { ParsePoints(WithKey("points", "1,2")); }), "points needs at least 2 points");
  // Three coordinates leave one without a partner, so the whole list is refused and no point is
  // dropped quietly.
  EXPECT_EQ(SkipOf([] { ParsePoints(WithKey("points", "1,2,3")); }), "bad points '1,2,3'");
  EXPECT_EQ(SkipOf([] { ParsePoints(WithKey("points", "1,a 2,3")); }), "bad points '1,a 2,3'");
  EXPECT_EQ(SkipOf([] { ParsePoints(WithKey("points", "0,0 2e6,1")); }), "points is out of range");
  EXPECT_EQ(SkipOf([] { ParsePoints(ParsedCommand{}); }), "missing points");
  std::string many;
  for (int i = 0; i < 10001; ++i) many += "1,1 ";
  EXPECT_EQ(SkipOf([&] { ParsePoints(WithKey("points", many)); }), "too many points");
  // Each "1,1 " is four characters long, so cutting four removes exactly one point and leaves
  // 10000, the longest list accepted.
  many.resize(many.size() - 4);
  EXPECT_EQ(ParsePoints(WithKey("points", many)).size(), 10000u);
}

TEST(DrawLangValues, PathData) {
  using pathlib::kCurve;
  using pathlib::kLineTo;
  using pathlib::kMoveTo;
  // A further pair after M needs no letter and is read as a line, so two nodes result.
  auto path = ParsePathData("M 10 10 20 20");
  ASSERT_EQ(path.Size(), 2u);
  EXPECT_EQ(path.nodes[1].verb, kLineTo);
  path = ParsePathData("M0,0L10-5");
  EXPECT_EQ(path.nodes[1].Position(), (pathlib::Point{10, -5}));
  // Z returns the pen to the start of the contour. The L after it needs a contour of its own, so a
  // move to 0,0 is inserted: move, closing line, move, line make four nodes.
  path = ParsePathData("M 0 0 L 9 9 Z L 5 5");
  ASSERT_EQ(path.Size(), 4u);
  EXPECT_TRUE(path.nodes[1].closes);
  EXPECT_EQ(path.nodes[2].verb, kMoveTo);
  EXPECT_EQ(path.nodes[2].Position(), (pathlib::Point{0, 0}));
  // A curve takes three nodes, two control points and the end point, and Q is stored in that same
  // form. One move and two curves give 1 + 3 + 3 = 7, with the first end point at index 3.
  path = ParsePathData("M 0 0 Q 50 0 50 50 C 1 2 3 4 5 6");
  ASSERT_EQ(path.Size(), 7u);
  EXPECT_EQ(path.nodes[1].verb, kCurve);
  EXPECT_EQ(path.nodes[1].onCurve, 0);
  EXPECT_EQ(path.nodes[3].onCurve, 1);

  struct Bad {
    const char* d;
    const char* message;
  };
  // The two overlong numbers fail differently. 2e6 scans and then breaks the range, while 1e999
  // does not scan at all and so counts as a missing coordinate.
  const Bad bad[] = {
      {"M 5 5", "path: no segments"},
      {"L 5 5", "path: must start with M"},
      {"", "path: must start with M"},
      {"Z", "path: must start with M"},
      {"m 0 0 l 5 5", "path: only absolute commands (M L Q C Z) are supported"},
      {"M 0 0 H 5", "path: only absolute commands (M L Q C Z) are supported"},
      {"M 0 0 L 5", "path: wrong number of coordinates for L"},
      {"M 0 0 L 2e6 0", "path coordinate is out of range"},
      {"M 0 0 L 1e999 0", "path: wrong number of coordinates for L"},
      {"M 0 0 * 1", "path: unexpected '*'"},
  };
  for (const Bad& b : bad) EXPECT_EQ(SkipOf([&] { ParsePathData(b.d); }), b.message) << b.d;
  std::string tooLong;
  // Each round adds a move and a line, so 1000 rounds give 2000 commands, which pass. One more
  // line is refused.
  for (int i = 0; i < 1000; ++i) tooLong += "M 0 0 L 1 1 ";
  EXPECT_NO_THROW(ParsePathData(tooLong));
  tooLong += "L 2 2";
  EXPECT_EQ(SkipOf([&] { ParsePathData(tooLong); }), "path too long");
}

TEST(DrawLangValues, FormatPathData) {
  std::string text;
  bool onlyLines = false, closed = false;
  int contours = 0;
  ASSERT_TRUE(FormatPathData(ParsePathData("M 0 0 Q 50 0 50 50 Z"), text, onlyLines, closed, contours));
  // Q becomes C by going two thirds of the way from each end to its control point: 0 + 2/3 * 50 is
  // 33, and 50 - 2/3 * 50 is 17 after rounding.
  EXPECT_EQ(text, "M 0 0 C 33 0 50 17 50 50 Z");
  EXPECT_FALSE(onlyLines);
  EXPECT_TRUE(closed);
  EXPECT_EQ(contours, 1);
  ASSERT_TRUE(FormatPathData(ParsePathData("M 0.5 -0.5 L 1 1 M 3 3 L 4 4"), text, onlyLines, closed, contours));
  // Halves round away from zero, so 0.5 gives 1 and -0.5 gives -1. The outputs are set afresh by
  // each call, hence contours is 2 and not 3.
  EXPECT_EQ(text, "M 1 -1 L 1 1 M 3 3 L 4 4");
  EXPECT_TRUE(onlyLines);
  EXPECT_EQ(contours, 2);
  pathlib::Path broken;
  // A curve needs three nodes. This one has a single node, so the path is refused, as is an empty
  // path.
  broken.Append(pathlib::kMoveTo, {0, 0});
  broken.Append(pathlib::kCurve, {1, 1});
  EXPECT_FALSE(FormatPathData(broken, text, onlyLines, closed, contours));
  EXPECT_FALSE(FormatPathData(pathlib::Path{}, text, onlyLines, closed, contours));
  EXPECT_EQ(FormatPointPair({NAN, 3e9}), "0 1000000");
}

TEST(DrawLangValues, ArrowHead) {
  // The tip sits on the second point. The other corners lie 12.895 back and 5.452 to either side,
  // so the slanted edges are 14 long for a width of 2.
  const pathlib::Path head = ArrowGeometry({0, 0}, {100, 0}, 2);
  ASSERT_EQ(head.Size(), 3u);
  EXPECT_EQ(head.nodes[0].Position(), (pathlib::Point{100, 0}));
  EXPECT_NEAR(head.nodes[1].x, 87.105, 1e-3);
  // The absolute value leaves open which side comes first. The later comparison of the two y
  // values proves that they mirror each other.
  EXPECT_NEAR(std::fabs(head.nodes[1].y), 5.452, 1e-3);
  EXPECT_NEAR(head.nodes[2].x, 87.105, 1e-3);
  EXPECT_NEAR(head.nodes[1].y, -head.nodes[2].y, 1e-9);
  EXPECT_TRUE(head.nodes[2].closes);
  // Two equal points give no direction to aim the head in.
  EXPECT_EQ(SkipOf([] { ArrowGeometry({10, 10}, {10, 10}, 2); }), "arrow: from and to are the same point");
}

TEST(DrawLangValues, Utf8) {
  EXPECT_EQ(DecodeUtf8("\xC3\xA9"), U"\u00E9");
  // Each byte that cannot be decoded gives one replacement character, so a cut-off pair gives two.
  // Overlong forms, surrogates and values above U+10FFFF are treated alike, and decoding resumes
  // at the next good byte, as the "x" in the last case shows.
  EXPECT_EQ(DecodeUtf8("\xE2\x82"), U"\uFFFD\uFFFD");
  EXPECT_EQ(DecodeUtf8("\xC0\x80"), U"\uFFFD\uFFFD");
  EXPECT_EQ(DecodeUtf8("\xED\xA0\x80"), U"\uFFFD\uFFFD\uFFFD");
  EXPECT_EQ(DecodeUtf8("a\xF0\x9F\x98\x80z"), U"a\U0001F600z");
  EXPECT_EQ(DecodeUtf8("\xF4\x90\x80\x80"), U"\uFFFD\uFFFD\uFFFD\uFFFD");
  EXPECT_EQ(DecodeUtf8("\xE2\x82x"), U"\uFFFD\uFFFDx");
}

}  // namespace
}  // namespace drawlang
