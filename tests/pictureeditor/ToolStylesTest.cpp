// Tool styles: the "v8:" strings, the older colour form, the key-value
// lists (values with ";" and "=" survive), loading and saving.
#include "pictureeditor/ToolStyles.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using pictureeditor::KeyValueMap;
using pictureeditor::ToolStyleSet;

// A saved style is the three characters "v8:" and 564 hexadecimal digits, which is 282 bytes. The
// length is fixed, so any change to what is written shows up here.
TEST(ToolStyles, SavedStylesAreSolidV8StringsOf567Characters) {
  ToolStyleSet set;
  set.Style(pictureeditor::kToolShape).fill.kind = pathlib::kPaintLinear;  // a gradient keeps its first colour only
  set.Style(pictureeditor::kToolShape).fill.colors[0] = pathlib::MakeColor(10, 20, 30, 200);
  set.Style(pictureeditor::kToolShape).fill.colors[1] = pathlib::MakeColor(90, 90, 90, 255);
  KeyValueMap map;
  set.SaveToDocument(map);
  for (const char16_t* key : {u"Shape", u"Line", u"Arrow", u"Text", u"Image"}) {
    // Reading a missing key through the brackets inserts an empty string, so a style that was not
    // saved fails on its size instead of throwing.
    ASSERT_EQ(map[key].size(), 567u);
    EXPECT_TRUE(map[key].starts_with(u"v8:0800"));
  }
  EXPECT_EQ(map[u"TextSizeFactor"], u"1.0000");
  EXPECT_EQ(map[u"TextFont"], u"Segoe UI");

  ToolStyleSet loaded;
  loaded.LoadFromDocument(map);
  const pathlib::PathStyle& shape = loaded.Style(pictureeditor::kToolShape);
  EXPECT_EQ(shape.fill.kind, pathlib::kPaintFlat);
  EXPECT_EQ(shape.fill.colors[0], pathlib::MakeColor(10, 20, 30, 200));
  // Saving simplifies a style, so the loaded arrow is compared with the default arrow after the
  // same normalizing, not with the raw default.
  pathlib::PathStyle arrow = ToolStyleSet().Style(pictureeditor::kToolArrow);
  pictureeditor::NormalizeToolStyle(arrow);
  EXPECT_EQ(loaded.Style(pictureeditor::kToolArrow), arrow);

  // Upper-case digits, and an odd count of digits, fail and keep the style.
  pathlib::PathStyle kept;
  kept.width = 7;
  std::u16string upper = map[u"Shape"];
  // Starts at index 3 to leave the prefix as it is, so that the parse fails because of the digits
  // and not because the form is not recognised.
  for (size_t i = 3; i < upper.size(); ++i)
    if (upper[i] >= u'a' && upper[i] <= u'f') upper[i] = char16_t(upper[i] - u'a' + u'A');
  EXPECT_FALSE(ToolStyleSet::ParseStyle(upper, kept));
  // Cutting the last character leaves 563 digits, half a byte too many.
  EXPECT_FALSE(ToolStyleSet::ParseStyle(map[u"Shape"].substr(0, 566), kept));
  // A failed parse must not leave a half-read style behind. The 7 set above is a marker for that,
  // and the successful parse below replaces it with the saved width 2.
  EXPECT_EQ(kept.width, 7);
  EXPECT_TRUE(ToolStyleSet::ParseStyle(map[u"Shape"], kept));
  EXPECT_EQ(kept.width, 2);
}

TEST(ToolStyles, OlderFormReadsColoursFlagsAndClampedWidths) {
  // One input with the result expected from it. For input that is refused, width and filled hold
  // the starting values, because the style must then stay as it was.
  struct Case {
    std::u16string text;
    bool ok;
    double width;
    bool filled;
  };
  const pathlib::PathStyle start = ToolStyleSet().Style(pictureeditor::kToolShape);
  // Widths are held between 0.5 and 200, so 0.1 and 500 are accepted but changed. Only "1" turns
  // the fill on: "filled=true" parses without error and leaves it off, while a word for a width or
  // a colour with two digits makes the whole string fail.
  for (const Case& c : std::vector<Case>{{u"fill=#FF0000FF;filled=1", true, 2, true},
                                         {u"width=0.1", true, 0.5, false},
                                         {u"width=500", true, 200, false},
                                         {u"filled=true", true, 2, false},
                                         {u"width=wide", false, 2, false},
                                         {u"fill=#12", false, 2, false}}) {
    pathlib::PathStyle style = start;
    EXPECT_EQ(ToolStyleSet::ParseStyle(c.text, style), c.ok);
    EXPECT_EQ(style.width, c.width);
    EXPECT_EQ(style.filled, c.filled);
    // No case names an outline, so a key that is absent must keep the value the style came in
    // with.
    EXPECT_EQ(style.outline, start.outline);
  }
  pathlib::PathStyle blue = start;
  ASSERT_TRUE(ToolStyleSet::ParseStyle(u"fill=#FF0000FF;filled=1", blue));
  // The digits run alpha, red, green, blue: FF 00 00 FF is an opaque blue. Read with alpha last it
  // would be a red-free colour with a different meaning, so the order matters.
  EXPECT_EQ(blue.fill.colors[0], pathlib::MakeColor(0, 0, 255, 255));
}

TEST(ToolStyles, KeyValueListsAreNamesAndValuesInNameOrder) {
  // a=1, b=x=y; the empty piece, "c" and a piece without a name are skipped.
  EXPECT_EQ(pictureeditor::SplitKeyValueList(u"a=1;b=x=y;;c;=v"), (KeyValueMap{{u"a", u"1"}, {u"b", u"x=y"}}));
  // The parameters are given out of order and one value contains "=", so the joined text proves
  // the sorting, and splitting it again proves that a pair is cut at its first "=" only.
  const KeyValueMap parameters{{u"tail", u"0.25"}, {u"body:fill", u"#FF2828DC"}, {u"sum", u"1+1=2"}};
  const std::u16string joined = pictureeditor::JoinKeyValueList(parameters);
  EXPECT_EQ(joined, u"body:fill=#FF2828DC;sum=1+1=2;tail=0.25");
  EXPECT_EQ(pictureeditor::SplitKeyValueList(joined), parameters);

  ToolStyleSet set;
  set.autoShapeParameters[u"talking.shape"] = parameters;
  // Parameters without a shape name have no usable key and are left out on saving; the other
  // shape's entry is written under "AutoShape:" and its name.
  set.autoShapeParameters[u""] = {{u"x", u"1"}};
  KeyValueMap map;
  set.SaveToDocument(map);
  EXPECT_FALSE(map.contains(u"AutoShape:"));
  EXPECT_EQ(map.at(u"AutoShape:talking.shape"), joined);
  ToolStyleSet loaded;
  loaded.LoadFromDocument(map);
  EXPECT_EQ(loaded.autoShapeParameters.at(u"talking.shape"), parameters);
}

TEST(ToolStyles, LoadingKeepsDefaultsForMissingKeysAndClampsTheSizeFactor) {
  ToolStyleSet set;
  set.LoadFromDocument({});
  // An empty document is the same as a new one: each missing key keeps its default.
  EXPECT_EQ(set, ToolStyleSet());
  // The factor is held between 0.2 and 8, so 0.1 becomes 0.2 and 12 becomes 8. Text that is not a
  // number leaves the default 1.0.
  for (const auto& [text, factor] : std::vector<std::pair<std::u16string, double>>{
           {u"0.1", 0.2}, {u"12", 8.0}, {u"1.5", 1.5}, {u"abc", 1.0}}) {
    ToolStyleSet s;
    s.LoadFromDocument({{u"TextSizeFactor", text}, {u"TextBold", u"1"}, {u"TextItalic", u"yes"}});
    EXPECT_EQ(s.textSizeFactor, factor);
    EXPECT_TRUE(s.textBold);
    // Flags are on only for "1"; "yes" does not count.
    EXPECT_FALSE(s.textItalic);
  }
}

TEST(ToolStyles, AutoShapeTemplatesKeepSolidAverageColoursAndNoTransparency) {
  using pathlib::MakeColor;
  pathlib::AutoShape shape;
  shape.fileName = u"callout.shape";
  // Set only so that the end of the test can show that it is dropped.
  shape.numbers[u"tail"] = 3;
  pathlib::Paint corners;
  corners.kind = pathlib::kPaintFourColor;
  // Each channel of the four corners adds up to 510, for example red 255 + 0 + 0 + 255. A quarter
  // of that is 127.5, which is cut to 127.
  corners.colors[0] = MakeColor(255, 0, 0);
  corners.colors[1] = MakeColor(0, 0, 255);
  corners.colors[2] = MakeColor(0, 255, 0);
  corners.colors[3] = MakeColor(255, 255, 255);
  shape.overrides.fill = corners;
  shape.overrides.fillTransparency = pathlib::Transparency{};
  shape.segmentOverrides[u"tail"].stroke = pathlib::SolidPaint(MakeColor(1, 2, 3));
  shape.segmentOverrides[u"tail"].strokeTransparency = pathlib::Transparency{};

  const pathlib::AutoShape t = pictureeditor::AutoShapeTemplateOf(shape);
  ASSERT_TRUE(t.overrides.fill.has_value());
  EXPECT_EQ(t.overrides.fill->kind, pathlib::kPaintFlat);
  EXPECT_EQ(t.overrides.fill->colors[0], MakeColor(127, 127, 127));  // the four corners' mean
  // A paint the shape never overrode must stay absent; filling it in would make the template
  // override the stroke of later shapes.
  EXPECT_FALSE(t.overrides.stroke.has_value());
  EXPECT_FALSE(t.overrides.fillTransparency.has_value());
  ASSERT_EQ(t.segmentOverrides.size(), 1u);
  // Segment paints go through the same reduction as the shape's own. This one is already a single
  // colour, so it passes unchanged and only its transparency is removed.
  EXPECT_EQ(t.segmentOverrides.at(u"tail").stroke->colors[0], MakeColor(1, 2, 3));
  EXPECT_FALSE(t.segmentOverrides.at(u"tail").strokeTransparency.has_value());
  EXPECT_TRUE(t.numbers.empty());  // only the paints travel
}

TEST(ToolStyles, PaintToolEditsWithNothingSelectedChangeTheStyleInTheUnitBox) {
  pathlib::PathStyle style;
  style.filled = true;
  style.fill = pathlib::SolidPaint(pathlib::MakeColor(10, 120, 200));
  // The edit returns a changed copy and leaves its input alone, which lets the later calls start
  // from the same flat style again. With no object to give a size, gradient points are placed in a
  // box of unit size, hence the limit of 1 below.
  const pathlib::PathStyle linear = pictureeditor::EditToolStyleWithPaint(
      style, 0, pathlib::kChannelFill, [](pathlib::PaintManipulator& m) { return m.SetPaintKind(1, false); });
  EXPECT_EQ(linear.fill.kind, pathlib::kPaintLinear);
  EXPECT_EQ(linear.fill.colors[0], style.fill.colors[0]);
  EXPECT_LE(std::max(std::abs(linear.fill.p1.x), std::abs(linear.fill.p1.y)), 1.0);
  // The first paint node is the one a colour lands on.
  const pathlib::PathStyle coloured = pictureeditor::EditToolStyleWithPaint(
      linear, 0, pathlib::kChannelFill,
      [](pathlib::PaintManipulator& m) { return m.SetHandleColor(pathlib::MakeColor(200, 30, 30)); });
  EXPECT_EQ(coloured.fill.colors[0], pathlib::MakeColor(200, 30, 30));
  // Passes 1 where the two paint edits passed 0, so the manipulator works on the transparency. The
  // fill paint has to come back equal to the original.
  const pathlib::PathStyle clear = pictureeditor::EditToolStyleWithPaint(
      style, 1, pathlib::kChannelFill, [](pathlib::PaintManipulator& m) { return m.SetTransparencyPercent(50, false); });
  // Half of 255 is 127.5 and is stored as 128 here.
  EXPECT_EQ(clear.fillTransparency.levels[0], 128);
  EXPECT_EQ(clear.fill, style.fill);
}

}  // namespace
