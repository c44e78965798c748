// The version strip's state: captions, colours and enabled buttons for the
// block shown, and the colour helpers it uses.
#include "assistant/VersionStrip.h"

#include <gtest/gtest.h>

namespace assistant {
namespace {

BookBlock BlockWithVersions(int count, uint32_t live, uint32_t edit) {
  BookBlock block;
  block.id = 7;
  for (int i = 0; i < count; ++i) {
    BlockVersion version;
    version.id = static_cast<uint32_t>(i + 1);
    version.SetText(u"text");
    block.versions.push_back(version);
  }
  block.liveIndex = live;
  block.editIndex = edit;
  return block;
}

constexpr Colour kLightPanel = Rgb(250, 248, 240);

TEST(VersionStripTest, EditThreeOfFourWithVersionOneLive) {
  BookBlock block = BlockWithVersions(4, 0, 2);
  block.versions[2].grade = 4;
  block.versions[2].colour = Rgb(54, 140, 92);
  const VersionStripState s = ComputeVersionStrip(&block, 12, u"Chapter 2", kLightPanel);
  EXPECT_EQ(s.caption, u"Chapter 2 [12]");
  EXPECT_EQ(s.positionCaption, u"[12]");
  EXPECT_EQ(s.navigationLabel, u" 3/4 ");
  EXPECT_EQ(s.liveTab.label, u"  Live Version 1  ");
  EXPECT_EQ(s.liveTab.shortLabel, u"Live 1");
  EXPECT_EQ(s.liveTab.fill, kLiveVersionColour);
  EXPECT_TRUE(s.liveTab.pointedLeft);
  EXPECT_FALSE(s.liveTab.pointedRight);
  ASSERT_TRUE(s.editTab.visible);
  EXPECT_EQ(s.editTab.label, u"  Edit Version 3  ");
  EXPECT_EQ(s.editTab.shortLabel, u"Edit 3");
  EXPECT_EQ(s.editTab.fill, Rgb(70, 50, 153));  // the third table colour
  EXPECT_FALSE(s.editTab.pointedLeft);
  EXPECT_TRUE(s.editTab.pointedRight);
  EXPECT_EQ(s.newVersionLabel, u"Add Version 5");
  // The fifth table colour RGB(163, 116, 70) washed towards the panel
  // (250, 248, 240), w = 205: red (205 x 163 + 50 x 250) / 255 = 45915 / 255 = 180.1.
  EXPECT_EQ(s.newVersionColour, Rgb(180, 141, 103));
  EXPECT_EQ(s.copyToCurrentLabel, u"Copy to Version 3  ");
  EXPECT_EQ(s.editColourTinted, TintedColour(Rgb(70, 50, 153), kLightPanel));
  EXPECT_EQ(s.markIndex, 3);
  EXPECT_EQ(s.grade, 4);
  EXPECT_TRUE(s.previousEnabled);
  EXPECT_TRUE(s.nextEnabled);
  EXPECT_TRUE(s.setLiveEnabled);
  EXPECT_TRUE(s.deleteEnabled);
  EXPECT_TRUE(s.mergeEnabled);
}

TEST(VersionStripTest, OneVersionAndNoBlock) {
  const BookBlock block = BlockWithVersions(1, 0, 0);
  const VersionStripState one = ComputeVersionStrip(&block, 1, u"", kLightPanel);
  EXPECT_EQ(one.caption, u"[1]");
  EXPECT_EQ(one.liveTab.label, u"  Editing Live Version 1  ");
  EXPECT_FALSE(one.editTab.visible);
  EXPECT_EQ(one.copyToCurrentLabel, u"Copy to Live Version  ");
  EXPECT_FALSE(one.previousEnabled || one.nextEnabled || one.setLiveEnabled || one.deleteEnabled ||
               one.mergeEnabled);
  EXPECT_TRUE(one.newVersionEnabled);

  const VersionStripState none = ComputeVersionStrip(nullptr, 0, u"", kLightPanel);
  EXPECT_FALSE(none.hasBlock);
  EXPECT_EQ(none.navigationLabel, u"-");
  EXPECT_EQ(none.caption, u"");
  EXPECT_EQ(none.liveTab.label, u"  ");
  EXPECT_EQ(none.liveTab.fill, kVersionTabIdleColour);
  EXPECT_FALSE(none.liveTab.pointedLeft);
  EXPECT_TRUE(none.liveTab.pointedRight);
  EXPECT_FALSE(none.newVersionEnabled || none.setLiveEnabled || none.deleteEnabled);
}

TEST(VersionStripTest, ColoursMarksAndGrades) {
  EXPECT_EQ(VersionColour(-3), VersionColour(0));
  EXPECT_EQ(VersionColour(7), VersionColour(0));
  EXPECT_EQ(VersionColour(6), Rgb(36, 120, 37));
  for (int i = 0; i < kColourMarkCount; ++i) EXPECT_EQ(ColourMarkIndex(ColourMarkValue(i)), i);
  EXPECT_EQ(ColourMarkIndex(Rgb(1, 2, 3)), 0);  // not a mark colour: shown as none
  EXPECT_EQ(ColourMarkValue(9), 0u);
  EXPECT_EQ(GradeName(0), u"-");
  EXPECT_EQ(GradeName(3), u"Decent");
  EXPECT_EQ(GradeName(8), u"Final");

  BookBlock graded = BlockWithVersions(2, 1, 1);
  graded.versions[1].grade = 9;
  EXPECT_EQ(ComputeVersionStrip(&graded, 1, u"", kLightPanel).grade, 5);

  // Dark panels mix less of the panel in: k 80 and 90 for bronze, w 135 tint.
  const Colour dark = Rgb(30, 30, 34);
  EXPECT_TRUE(IsDarkPanel(dark));
  EXPECT_FALSE(IsDarkPanel(kLightPanel));
  // Worked by hand: bronze RGB(83, 73, 58) with 80 parts of the dark panel,
  // red (80 x 30 + 175 x 83) / 255 = 16925 / 255 = 66.4; with 60 parts of the
  // light panel, red (60 x 250 + 195 x 83) / 255 = 31185 / 255 = 122.3; pure
  // red tinted with 120 parts of the dark panel, (135 x 255 + 120 x 30) / 255
  // = 149.1, and green 3600 / 255 = 14.1.
  EXPECT_EQ(BronzeFill(dark), Rgb(66, 59, 50));
  EXPECT_EQ(BronzeBorder(kLightPanel), Rgb(122, 114, 100));
  EXPECT_EQ(TintedColour(Rgb(255, 0, 0), dark), Rgb(149, 14, 16));
  EXPECT_EQ(InsetFill(Rgb(170, 0, 0), Rgb(0, 170, 0)), Rgb(110, 60, 0));
  EXPECT_EQ(InsetBorder(Rgb(170, 0, 0), Rgb(0, 170, 0)), Rgb(70, 100, 0));
}

}  // namespace
}  // namespace assistant
