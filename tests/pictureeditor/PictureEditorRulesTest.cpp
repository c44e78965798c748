// Canvas presets, the print readouts (zero sides included), the e-ink step
// and the edit-step helpers.
#include "pictureeditor/PictureEditorRules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "drawing/PannFormat.h"
#include "drawing/PictureCompositing.h"

namespace {

using namespace pictureeditor;

// Builds the edit steps the tests below feed to the picture rules, which turn plain values into
// sizes, readout texts and step lists without any window. Values fill the slots from 0 upwards in
// list order, and what a slot means depends on the kind: a crop takes four, an e-ink step three.
// Slots beyond the list stay as a new step has them.
PictureEditStep Step(uint32_t kind, std::initializer_list<float> values) {
  PictureEditStep step;
  step.kind = kind;
  int i = 0;
  for (float v : values) step.SetSlotFloat(i++, v);
  return step;
}

TEST(PictureEditorRules, CanvasSizeForPresetAt150PixelsPerInch) {
  // A 4-inch column (288 pt) and a 7.5-inch text block (540 pt): 600 px
  // wide, 1125 px high at 150 ppi.
  struct Case {
    // cw is the column width and th the text block height, both in points; a point is 150 / 72
    // pixels here, so 200 pt gives 416.67, rounded to 417.
    int preset, shape;
    double cw, th;
    int width, height;
  };
  // Each side is held within 16 to 4000 on its own, which can lose the shape: a 5000-pt column at
  // 3:2 would be 10417 x 6944 and becomes 4000 x 4000. The text block preset ignores the shape,
  // and the custom preset gives 0 x 0 since it has no size of its own.
  for (const Case& c : std::vector<Case>{
           {kPresetFullColumn, kShape3x2, 288, 540, 600, 400},
           {kPresetHalfColumn, kShape16x9, 288, 540, 300, 169},  // 168.75 rounds up
           {kPresetFullColumn, kShapePortrait, 288, 540, 600, 900},
           {kPresetFullColumn, kShapePortrait, 288, 200, 600, 417},  // the text block limits it
           {kPresetTextBlock, kShapeSquare, 288, 540, 600, 1125},
           {kPresetFullColumn, kShapeSquare, 72, 540, 150, 150},
           {kPresetFullColumn, kShape3x2, 5000, 5000, 4000, 4000},
           {kPresetHalfColumn, kShape16x9, 10, 10, 16, 16},
           {kPresetCustom, kShape3x2, 288, 540, 0, 0},
       }) {
    EXPECT_EQ(CanvasSizeForPreset(c.preset, c.shape, c.cw, c.th), std::make_pair(c.width, c.height))
        << c.preset << " " << c.shape;
  }
  EXPECT_EQ(CanvasPresetLabels()[kPresetHalfColumn], u"Half column");
  EXPECT_EQ(CanvasShapeLabels()[kShape16x9], u"16:9");
}

TEST(PictureEditorRules, LeadingNumberReadsTheLeadingDigits) {
  EXPECT_EQ(LeadingNumber(u"12ab"), 12);
  EXPECT_EQ(LeadingNumber(u"ab"), 0);
  EXPECT_EQ(LeadingNumber(u""), 0);
  // Too many digits stop at the largest int instead of wrapping round.
  EXPECT_EQ(LeadingNumber(u"99999999999999"), INT32_MAX);
}

TEST(PictureEditorRules, PrintReadouts) {
  // 300 x 200 px in a 288-pt column prints 2.00 x 1.33 in at 150 ppi.
  EXPECT_EQ(NewCanvasReadout(300, 200, 288, 1000, true),
            u"Prints 2.00 x 1.33 in \u00B7 300 x 200 px \u00B7 600 x 400 px in a 300 ppi PDF");
  // 300 px at 150 ppi is 2 in, or 144 pt, which fits the 288-pt column, so the picture isn't
  // shrunk. The first flag turns the doubled PDF resolution on.
  EXPECT_EQ(StatusPrintReadout(300, 200, 288, 1000, true, false),
            u"300 x 200 px \u00B7 prints 2.00 x 1.33 in \u00B7 150 ppi \u00B7 300 ppi in the PDF (2x)");
  EXPECT_EQ(StatusPrintReadout(300, 200, 288, 1000, false, false),
            u"300 x 200 px \u00B7 prints 2.00 x 1.33 in \u00B7 150 ppi \u00B7 300 ppi pictures: off (Publish)");
  EXPECT_TRUE(StatusPrintReadout(300, 200, 288, 1000, false, true).ends_with(u"not upscaled: enlarged without ZereVOV"));
  // Wider than the column: it prints at the column width, shrunk.
  EXPECT_EQ(NewCanvasReadout(1200, 600, 288, 1000, false), u"Prints 4.00 x 2.00 in \u00B7 1200 x 600 px (shrunk to the column)");
  // Very tall: limited by the text block.
  const PrintedSize tall = PrintedSizeOf(100, 10000, 288, 500);
  // At 150 ppi 10000 px would be 4800 pt high, so the 500-pt text block sets the height.
  EXPECT_DOUBLE_EQ(tall.heightPt, 500);
  // A zero side prints as nothing instead of NaN.
  for (auto [w, h] : {std::pair{0, 10}, std::pair{10, 0}, std::pair{0, 0}}) {
    const std::u16string status = StatusPrintReadout(w, h, 288, 1000, true, false);
    const std::u16string fresh = NewCanvasReadout(w, h, 288, 1000, true);
    EXPECT_EQ(status.find(u"nan"), std::u16string::npos);
    EXPECT_EQ(fresh.find(u"nan"), std::u16string::npos);
    // With no printed size there is no resolution to work out: it reads 0 ppi, and nothing is
    // doubled even though the flag is on.
    EXPECT_TRUE(status.ends_with(u"0 ppi \u00B7 as is"));
  }
}

TEST(PictureEditorRules, TheStatusReadoutWrapsAtItsSeparators) {
  // One unit per character.
  const auto measure = [](std::u16string_view text) { return int(text.size()); };
  // The parts are 13, 21, 7 and 23 characters and each separator takes 3. The first three parts
  // make 13 + 3 + 21 + 3 + 7 = 47, so width 47 is an exact fit, while 40 holds only the first two
  // (37). The separator at a break is dropped.
  const std::u16string readout = u"1024 x 768 px \u00B7 prints 4.00 x 3.00 in \u00B7 256 ppi \u00B7 512 ppi in the PDF (2x)";
  struct Case {
    int width;
    std::vector<std::u16string> lines;
  } cases[] = {
      {100, {readout}},
      {int(readout.size()), {readout}},
      {47, {u"1024 x 768 px \u00B7 prints 4.00 x 3.00 in \u00B7 256 ppi", u"512 ppi in the PDF (2x)"}},
      {40, {u"1024 x 768 px \u00B7 prints 4.00 x 3.00 in", u"256 ppi \u00B7 512 ppi in the PDF (2x)"}},
      // A part wider than the line keeps a line of its own.
      {10, {u"1024 x 768 px", u"prints 4.00 x 3.00 in", u"256 ppi", u"512 ppi in the PDF (2x)"}},
  };
  for (const Case& k : cases) EXPECT_EQ(WrapStatusReadout(readout, k.width, measure), k.lines) << k.width;
  EXPECT_TRUE(WrapStatusReadout(u"", 10, measure).empty());
}

TEST(PictureEditorRules, CroppedSizeClipsCropsToThePicture) {
  // A crop step holds x, y, width and height. The offset is brought inside first and the size
  // limited after: x -20 becomes 0 and the width stays 100, not 80. In the next case x 250 leaves
  // 300 - 250 = 50.
  EXPECT_EQ(CroppedSize(300, 200, {Step(1, {-20, 10, 100, 50})}), std::make_pair(100, 50));
  EXPECT_EQ(CroppedSize(300, 200, {Step(1, {250, 0, 400, 400})}), std::make_pair(50, 200));
  EXPECT_EQ(CroppedSize(300, 200, {Step(8, {2, 50, 0})}), std::make_pair(300, 200));
}

TEST(PictureEditorRules, EInkStepReadsAddsAndRemoves) {
  EXPECT_EQ(ReadEInkAdjustment({}), PictureEInkSettings{});
  // Values out of range are replaced, not refused: 3 reads as 4, and 150 as 50.
  EXPECT_EQ(ReadEInkAdjustment({Step(8, {3, 150, 0})}), (PictureEInkSettings{4, 50, false}));
  // With two e-ink steps in the list the first one counts.
  EXPECT_EQ(ReadEInkAdjustment({Step(8, {2, 70, 1}), Step(8, {1, 10, 0})}), (PictureEInkSettings{2, 70, true}));
  // NaN is not equal to zero, so it reads as true for the flag.
  EXPECT_EQ(ReadEInkAdjustment({Step(8, {7, 70, std::nanf("")})}), (PictureEInkSettings{0, 70, true}));

  const std::vector<PictureEditStep> start{Step(1, {0, 0, 10, 10}), Step(8, {1, 50, 0})};
  // The new settings replace the old e-ink step instead of adding a second, which would go unread
  // behind the first. The crop is kept.
  const auto added = WithEInkAdjustment(start, {2, 30, true});
  ASSERT_EQ(added.size(), 2u);
  EXPECT_EQ(added[0].kind, 1u);
  EXPECT_EQ(ReadEInkAdjustment(added), (PictureEInkSettings{2, 30, true}));
  // Default settings mean no adjustment, so the step is taken out rather than stored with
  // defaults.
  const auto removed = WithEInkAdjustment(added, {});
  ASSERT_EQ(removed.size(), 1u);
  EXPECT_EQ(removed[0].kind, 1u);
}

TEST(PictureEditorRules, StepListHelpers) {
  const std::vector<PictureEditStep> steps{Step(1, {1, 2, 3, 4}), Step(8, {2, 50, 0}), Step(0, {}), Step(3, {0.5f})};
  // Crops (kind 1) and kind 0 are left behind; the rest keep their order.
  const auto adjustments = CopyAdjustmentSteps(steps);
  ASSERT_EQ(adjustments.size(), 2u);
  EXPECT_EQ(adjustments[0].kind, 8u);
  EXPECT_EQ(adjustments[1].kind, 3u);
  EXPECT_TRUE(EditStepsEqual(adjustments, {Step(8, {2, 50, 0}), Step(3, {0.5f})}));
  // Values compare as floats, and NaN never equals itself, so a list holding one differs even from
  // its twin.
  EXPECT_FALSE(EditStepsEqual({Step(3, {std::nanf("")})}, {Step(3, {std::nanf("")})}));
  auto copy = steps;
  RemoveEditStepsOfKind(copy, 1);
  EXPECT_EQ(copy.size(), 3u);
  EXPECT_EQ(BlendColor(0x000000, 0xFFFFFF, 0.5), 0x808080u);  // 127.5 rounds up
  // The last argument is the second colour's share: 255 * 0.55 = 140.25, which gives 0x8C.
  EXPECT_EQ(BlendColor(0x0000FF, 0x000000, 0.45), 0x00008Cu);
}

// Only a picture that nothing changes may be exported as its stored bytes:
// a crop, a colour step, grey levels (its own or the book's) or a drawing
// each make the export differ from them.
TEST(PictureEditorRules, RendersAsStoredOnlyWhenNothingChangesThePicture) {
  pathlib::Document drawing;
  pathlib::ShapeObject box;
  box.p1 = {10, 10};
  drawing.AddShape(drawing.rootId, box, pathlib::PathStyle());
  auto scene = std::make_shared<model::ImageAnnotationScene>();
  scene->rawBytes = pathlib::EncodePann(drawing);
  // A scene can be present and still draw nothing, so having annotations is not enough to make the
  // export differ; their content has to be looked at.
  auto rootOnly = std::make_shared<model::ImageAnnotationScene>();
  rootOnly->rawBytes = pathlib::EncodePann(pathlib::Document());
  const pathlib::EinkOutputSetting off, on{true, 1};
  // The picture's own e-ink step outranks the book's setting: a first value of 1 keeps the stored
  // bytes usable even with the book's grey levels on, while a picture without a step takes the
  // book's.
  struct Case {
    const char* name;
    std::vector<PictureEditStep> steps;
    model::SharedAnnotationScene scene;
    pathlib::EinkOutputSetting eink;
    bool asStored;
  } cases[] = {
      {"no steps", {}, nullptr, off, true},
      {"a drawing of the root alone", {}, rootOnly, off, true},
      {"an old annotation step, already a drawing", {Step(5, {1, 1, 5, 5})}, nullptr, off, true},
      {"colour forced on an e-ink book", {Step(kStepEInk, {1, 50, 0})}, nullptr, on, true},
      {"a crop", {Step(PictureEditStep::kCrop, {0, 0, 10, 10})}, nullptr, off, false},
      {"brightness", {Step(3, {0.1f})}, nullptr, off, false},
      {"its own grey levels", {Step(kStepEInk, {2, 50, 0})}, nullptr, off, false},
      {"the book's grey levels", {}, nullptr, on, false},
      {"a drawing", {}, scene, off, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BlockPicture picture;
    picture.pictureId = 1;
    picture.editSteps = c.steps;
    picture.annotations = c.scene;
    EXPECT_EQ(RendersAsStored(picture, c.eink), c.asStored);
  }
}

}  // namespace

