// The "shape", "math" and "date" host objects, segment overrides and colour
// texts, called as a shape program calls them.
#include "drawing/AutoShapeHosts.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace autoshapes;
using script::ScriptValue;
using Args = std::vector<ScriptValue>;

// A braced list of numbers and texts converts to script values here, which keeps the tests close
// to script statements; the default stands for a call without arguments.
ScriptValue Call(script::IScriptObject& host, const char16_t* name, Args args = {}) {
  return host.callMethod(name, args);
}

TEST(AutoShapeHosts, ColourTexts) {
  EXPECT_FALSE(IsColourText(u"#12GG34"));
  EXPECT_FALSE(IsColourText(u"none"));
  EXPECT_FALSE(IsColourText(u""));
  EXPECT_FALSE(IsColourText(u"#FFF"));
  for (const char16_t* ok : {u"00ff00", u"#00FF00", u"#8000FF00"}) EXPECT_TRUE(IsColourText(ok));
  pathlib::Color c = 7;
  ASSERT_TRUE(ParseColourBytes(u"#00FF00", c));
  EXPECT_EQ(c, pathlib::MakeColor(0, 255, 0, 255));
  // Eight digits put alpha first, so #8010FF20 is alpha 0x80, red 0x10, green 0xFF and blue 0x20,
  // while MakeColor takes alpha last. Six digits mean alpha 255.
  ASSERT_TRUE(ParseColourBytes(u"#8010FF20", c));
  EXPECT_EQ(c, pathlib::MakeColor(0x10, 0xFF, 0x20, 0x80));
  EXPECT_FALSE(ParseColourBytes(u"#12GG34", c));
  EXPECT_EQ(c, pathlib::MakeColor(0x10, 0xFF, 0x20, 0x80));  // untouched on failure
  uint32_t argb = 0;
  // A handle colour is one number with alpha in the top byte.
  ASSERT_TRUE(ParseHandleColour(u"#00FF00", argb));
  EXPECT_EQ(argb, 0xFF00FF00u);
}

TEST(AutoShapeHosts, PathsAndTheCurrentPath) {
  // The sizes 0 and -5 both read back as 1, so a script can divide by width or height.
  ShapeHost host(0, -5, {});
  EXPECT_EQ(host.getProperty(u"width").ToNumber(), 1);
  EXPECT_EQ(host.getProperty(u"height").ToNumber(), 1);
  // Without a begun path a drawing command is dropped.
  Call(host, u"lineTo", {1, 2});
  EXPECT_TRUE(host.paths.empty());
  Call(host, u"beginPath");
  // rect adds a whole path of its own, five commands long, behind the begun one.
  Call(host, u"rect", {0, 0, 10, 5});
  Call(host, u"lineTo", {3, 4});
  ASSERT_EQ(host.paths.size(), 2u);
  EXPECT_EQ(host.paths[0].commands.size(), 1u);  // the line went into the begun path
  EXPECT_EQ(host.paths[0].fill, u"#E5252A");
  EXPECT_EQ(host.paths[1].commands.size(), 5u);
  // Coordinates may reach 1,000,000 in either direction. One number beyond that drops the whole
  // curve, while -1e6 and 1e6 themselves are accepted.
  Call(host, u"curveTo", {0, 0, 0, 0, 1000001, 0});
  EXPECT_EQ(host.paths[0].commands.size(), 1u);
  Call(host, u"curveTo", {-1e6, 1e6, 0, 0, 1, 1});
  EXPECT_EQ(host.paths[0].commands.size(), 2u);
  Call(host, u"endPath");
  Call(host, u"lineTo", {1, 1});
  EXPECT_EQ(host.paths[0].commands.size(), 2u);
  // Paths added later never move the current path.
  Call(host, u"beginPath");
  // If the list moved its elements as it grew, a pointer to the current path would dangle.
  // paths[2] is the path begun just above, after the first begun path and its rectangle, and it
  // must still receive the moveTo.
  for (int i = 0; i < 50; ++i) Call(host, u"rect", {0, 0, 1, 1});
  Call(host, u"moveTo", {9, 9});
  EXPECT_EQ(host.paths[2].commands.size(), 1u);
}

TEST(AutoShapeHosts, CommandLimitSparesClosePath) {
  ShapeHost host(10, 10, {});
  Call(host, u"beginPath");
  // The last of these lines is dropped at the limit of 100,000 commands, yet closePath is still
  // taken, so a path cut short can be closed.
  for (size_t i = 0; i < 100'001; ++i) Call(host, u"lineTo", {1, 1});
  EXPECT_EQ(host.paths[0].commands.size(), 100'000u);
  Call(host, u"closePath");
  EXPECT_EQ(host.paths[0].commands.size(), 100'001u);
}

TEST(AutoShapeHosts, PathTextAndHandleLimits) {
  ShapeHost host(10, 10, {});
  // The 4097th rect is refused at the limit of 4096 paths. The limits below are 1024 handles and
  // 4096 texts.
  for (size_t i = 0; i < 4097; ++i) Call(host, u"rect", {0, 0, 1, 1});
  Call(host, u"beginPath");
  Call(host, u"lineTo", {1, 1});  // no current path: the begin was refused
  EXPECT_EQ(host.paths.size(), 4096u);
  EXPECT_EQ(host.currentPath, nullptr);
  for (size_t i = 0; i < 1025; ++i) Call(host, u"handle", {u"h", 1, 1});
  Call(host, u"handle", {u"far", 2e6, 1});
  EXPECT_EQ(host.handles.size(), 1024u);
  for (size_t i = 0; i < 4097; ++i) Call(host, u"text", {u"t", 0, 0, 1, 1});
  EXPECT_EQ(host.texts.size(), 4096u);
  EXPECT_EQ(host.getProperty(u"dragged").IsTruthy(), false);
  EXPECT_FALSE(host.hasMethod(u"delete"));
  EXPECT_FALSE(host.setProperty(u"width", 5));
}

TEST(AutoShapeHosts, SegmentNames) {
  ShapeHost host(10, 10, {});
  // A name of 129 characters, an empty one and one with a blank are refused, and the rectangle
  // that follows is drawn without a segment. The longest name taken has 128 characters.
  for (std::u16string bad : {std::u16string(129, u'a'), std::u16string(), std::u16string(u"a b")}) {
    Call(host, u"beginSegment", {bad});
    Call(host, u"rect", {0, 0, 1, 1});
    EXPECT_EQ(host.paths.back().segment, u"");
  }
  Call(host, u"beginSegment", {std::u16string(128, u'a')});
  // keepColor records the open segment, and a repeat adds nothing.
  Call(host, u"keepColor");
  Call(host, u"keepColor");
  Call(host, u"rect", {0, 0, 1, 1});
  EXPECT_EQ(host.paths.back().segment.size(), 128u);
  EXPECT_EQ(host.keepColourSegments.size(), 1u);
  Call(host, u"endSegment");
  // rect does not set the current path, so this line has nowhere to go and the rectangle keeps its
  // five commands.
  Call(host, u"lineTo", {1, 1});
  EXPECT_EQ(host.paths.back().commands.size(), 5u);
}

// parameter takes a name, a default and a range. A stored value wins over the default and is
// clamped: 80 stays, 120 becomes 100, and 50 is used where nothing is stored.
TEST(AutoShapeHosts, Parameters) {
  ShapeHost stored(10, 10, {{u"len", 80}});
  EXPECT_EQ(Call(stored, u"parameter", {u"len", 50, 0, 100}).ToNumber(), 80);
  ShapeHost high(10, 10, {{u"len", 120}});
  EXPECT_EQ(Call(high, u"parameter", {u"len", 50, 0, 100}).ToNumber(), 100);
  ShapeHost fresh(10, 10, {});
  EXPECT_EQ(Call(fresh, u"parameter", {u"len", 50, 0, 100}).ToNumber(), 50);
  // The default of 10 is not what comes back: the 50 from the earlier declaration is kept and cut
  // to the new upper end, 40.
  EXPECT_EQ(Call(fresh, u"parameter", {u"len", 10, 40, 0}).ToNumber(), 40);  // swapped range, clamped
  Call(fresh, u"setParameter", {u"len", 30});
  EXPECT_EQ(fresh.declared[u"len"].value, 30);
  // The later range is the one in force, so 90 is cut to 40 and not let through under 100.
  Call(fresh, u"setParameter", {u"len", 90});
  EXPECT_EQ(fresh.declared[u"len"].value, 40);
  // Setting an undeclared name declares it, with an upper end at the largest double. The empty
  // name and the NaN value declare nothing, so two entries remain.
  Call(fresh, u"setParameter", {u"other", 5});
  EXPECT_EQ(fresh.declared[u"other"].value, 5);
  EXPECT_EQ(fresh.declared[u"other"].maximum, std::numeric_limits<double>::max());
  Call(fresh, u"setParameter", {u"", 5});
  Call(fresh, u"setParameter", {u"nan", std::nan("")});
  EXPECT_EQ(fresh.declared.size(), 2u);
}

TEST(AutoShapeHosts, Texts) {
  ShapeHost host(10, 10, {});
  // Sizes 0 and 1000 are pulled to the limits 1 and 512. The third text, one of 32,769 characters,
  // is dropped whole rather than cut.
  Call(host, u"text", {u"a", 0, 0, 5, 5, 0});
  Call(host, u"text", {u"b", 0, 0, 5, 5, 1000});
  Call(host, u"text", {std::u16string(32769, u'x'), 0, 0, 5, 5});
  ASSERT_EQ(host.texts.size(), 2u);
  EXPECT_EQ(host.texts[0].size, 1);
  EXPECT_EQ(host.texts[1].size, 512);
  // An edited text is looked up by segment name and replaces the one the script passes.
  host.editedTexts[u"cap"] = u"typed";
  Call(host, u"beginSegment", {u"cap"});
  Call(host, u"text", {u"shipped", 0, 0, 5, 5});
  EXPECT_EQ(host.texts.back().text, u"typed");
}

TEST(AutoShapeHosts, SegmentOverrides) {
  ShapeHost host(10, 10, {});
  // A key without a suffix recolours the fill, the outline and the texts of the segment.
  EXPECT_TRUE(host.ApplySegmentOverride(u"head", u"#00FF00"));
  Call(host, u"beginSegment", {u"head"});
  Call(host, u"rect", {0, 0, 1, 1});
  // A fill of "none" stays as it is under the override, so a hollow path is not filled in.
  Call(host, u"rect", {0, 0, 1, 1, u"none", u"#123456", 0});
  Call(host, u"text", {u"t", 0, 0, 1, 1});
  EXPECT_EQ(host.paths[0].fill, u"#00FF00");
  EXPECT_EQ(host.paths[0].stroke, u"#00FF00");
  EXPECT_EQ(host.paths[1].fill, u"none");
  EXPECT_EQ(host.texts[0].colour, u"#00FF00");
  EXPECT_EQ(host.ExportSegmentOverrides(), (std::map<std::u16string, std::u16string>{{u"head", u"#00FF00"}}));

  ShapeHost parts(10, 10, {});
  EXPECT_TRUE(parts.ApplySegmentOverride(u"head:fill", u"none"));
  EXPECT_TRUE(parts.ApplySegmentOverride(u"head:width", u"3"));
  EXPECT_TRUE(parts.ApplySegmentOverride(u"tail:width", u"2.5"));
  EXPECT_TRUE(parts.ApplySegmentOverride(u":text", u"#000000"));
  // Each refused pair breaks a rule: a width too large, a width with a unit, "none" for a text, an
  // unknown part, a blank in the name, and "none" for a whole segment. The export below shows that
  // the earlier head:width of 3 survives.
  for (auto [key, value] : {std::pair{u"head:width", u"600"}, {u"head:width", u"3px"}, {u"head:text", u"none"},
                            {u"head:colour", u"#000000"}, {u"he ad:fill", u"#000000"}, {u"head", u"none"}}) {
    EXPECT_FALSE(parts.ApplySegmentOverride(key, value));
  }
  EXPECT_EQ(parts.ExportSegmentOverrides(),
            (std::map<std::u16string, std::u16string>{
                {u":text", u"#000000"}, {u"head:fill", u"none"}, {u"head:width", u"3"}, {u"tail:width", u"2.5"}}));
  Call(parts, u"beginSegment", {u"head"});
  Call(parts, u"rect", {0, 0, 1, 1, u"#FFFFFF", u"#000000", 1});
  EXPECT_EQ(parts.paths[0].fill, u"none");
  EXPECT_EQ(parts.paths[0].width, 3);
}

TEST(AutoShapeHosts, MathAndDate) {
  MathHost math;
  // mod(-1, 3) is 2, where std::fmod gives -1. A zero divisor and the root of a negative number
  // give 0 instead of NaN, and round takes a half away from zero.
  EXPECT_EQ(Call(math, u"mod", {-1, 3}).ToNumber(), 2);
  EXPECT_EQ(Call(math, u"mod", {5, 0}).ToNumber(), 0);
  EXPECT_EQ(Call(math, u"sqrt", {-4}).ToNumber(), 0);
  EXPECT_EQ(Call(math, u"round", {-2.5}).ToNumber(), -3);
  EXPECT_DOUBLE_EQ(math.getProperty(u"pi").ToNumber(), 3.141592653589793);
  DateHost date;
  EXPECT_EQ(Call(date, u"daysInMonth", {2024, 2}).ToInt(), 29);
  // 1900 divides by 100 but not by 400, so it is no leap year; 2000 is one.
  EXPECT_EQ(Call(date, u"daysInMonth", {1900, 2}).ToInt(), 28);
  EXPECT_EQ(Call(date, u"daysInMonth", {2000, 2}).ToInt(), 29);
  EXPECT_EQ(Call(date, u"daysInMonth", {2023, 13}).ToInt(), 31);
  // 1 January 2024 was a Monday, so Monday counts as 1.
  EXPECT_EQ(Call(date, u"dayOfWeek", {2024, 1, 1}).ToInt(), 1);
  EXPECT_EQ(Call(date, u"dayOfWeek", {2024, 4, 31}).ToInt(), 3);  // the 1st of May
  // Texts are read as numbers first, then truncated: "2e3" is the year 2000.
  EXPECT_EQ(Call(date, u"daysInMonth", {u"2e3", u"2.9"}).ToInt(), 29);
  EXPECT_FALSE(date.hasMethod(u"now"));
  EXPECT_EQ(date.typeName(), u"date");
}

}  // namespace
