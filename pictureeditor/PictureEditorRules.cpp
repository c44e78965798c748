// Edit-step helpers, the e-ink step, canvas presets and print readouts.
#include "pictureeditor/PictureEditorRules.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>

#include "drawing/PictureCompositing.h"
#include "model/PageSetup.h"
#include "platform/Numbers.h"
#include "platform/TextConvert.h"

namespace pictureeditor {
namespace {

// Works out picture sizes, edit-step lists and the texts shown for them. The sizes share one
// scale, 150 pixels to 72 points: PrintGeometryOf gives the column and text block in points,
// CanvasSizeForPreset goes from points to pixels, and PrintedSizeOf goes back for both readouts.
// The step functions work on a picture's ordered list of edits, where a later crop acts on the
// result of an earlier one. The functions keep no state between calls beyond constant label lists.
std::u16string Ascii(const std::string& text) { return std::u16string(text.begin(), text.end()); }
std::u16string Fixed(double value, int decimals) { return Ascii(platform::FormatFixedDigits(value, decimals)); }
std::u16string Int(int64_t value) { return Ascii(platform::FormatInt(value)); }

// Joins the parts of the readouts and is also the mark WrapStatusReadout splits at, so the two
// must stay the same.
constexpr std::u16string_view kDot = u" \u00B7 ";

int ClampSide(long value) { return static_cast<int>(std::clamp<long>(value, kMinCanvasSide, kMaxCanvasSide)); }

}  // namespace

std::vector<PictureEditStep> CopyAdjustmentSteps(const std::vector<PictureEditStep>& steps) {
  std::vector<PictureEditStep> out;
  for (const auto& step : steps) {
    // Drops crops and steps of kind 0; the rest keep their order.
    if (step.kind != 0 && step.kind != PictureEditStep::kCrop) out.push_back(step);
  }
  return out;
}

bool EditStepsEqual(const std::vector<PictureEditStep>& a, const std::vector<PictureEditStep>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i].kind != b[i].kind) return false;
    for (int slot = 0; slot < 8; ++slot) {
      // Slots compare as floats, so a NaN slot makes a list unequal even to its own copy. The
      // order of the steps counts too.
      if (!(a[i].SlotFloat(slot) == b[i].SlotFloat(slot))) return false;
    }
  }
  return true;
}

void RemoveEditStepsOfKind(std::vector<PictureEditStep>& steps, uint32_t kind) {
  std::erase_if(steps, [kind](const PictureEditStep& step) { return step.kind == kind; });
}

PictureEInkSettings ReadEInkAdjustment(const std::vector<PictureEditStep>& steps) {
  PictureEInkSettings settings;
  for (const auto& step : steps) {
    if (step.kind != kStepEInk) continue;
    const float mode = step.SlotFloat(0);
    const int m = std::isfinite(mode) ? static_cast<int>(mode) : 0;
    // Stored 3 and 4 both read as mode 4, and values other than 1 to 4 read as 0.
    settings.mode = m == 1 ? 1 : m == 2 ? 2 : (m == 3 || m == 4) ? 4 : 0;
    const float strength = step.SlotFloat(1);
    // The size test keeps the cast within int's range. A rejected value becomes -1, which the next
    // line turns into 50 just as it does 101; 0 and 100 are kept.
    const int s = std::isfinite(strength) && std::fabs(strength) < 1e6f ? static_cast<int>(strength) : -1;
    settings.strength = s >= 0 && s <= 100 ? s : 50;
    // Written as a negated comparison, so any value but zero inverts, NaN included.
    settings.invert = !(step.SlotFloat(2) == 0.0f);
    break;
  }
  return settings;
}

std::vector<PictureEditStep> WithEInkAdjustment(std::vector<PictureEditStep> steps, const PictureEInkSettings& settings) {
  // Removing first leaves at most one e-ink step, and it goes to the end of the list. Default
  // settings are stored as no step at all.
  RemoveEditStepsOfKind(steps, kStepEInk);
  if (!settings.IsDefault()) {
    PictureEditStep step;
    step.kind = kStepEInk;
    step.SetSlotFloat(0, static_cast<float>(settings.mode));
    step.SetSlotFloat(1, static_cast<float>(settings.strength));
    step.SetSlotFloat(2, settings.invert ? 1.0f : 0.0f);
    steps.push_back(step);
  }
  return steps;
}

uint32_t BlendColor(uint32_t from, uint32_t to, double t) {
  uint32_t out = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    const double a = (from >> shift) & 0xFF, b = (to >> shift) & 0xFF;
    // Rounds halves up and clamps, so a t outside 0..1 stays within the byte: from 0 to 255 at 0.5
    // gives 128. The top byte of the result stays zero.
    const long v = static_cast<long>(std::floor(a + (b - a) * t + 0.5));
    out |= static_cast<uint32_t>(std::clamp<long>(v, 0, 255)) << shift;
  }
  return out;
}

PrintGeometry PrintGeometryOf(const BookData& book) {
  const PageSetup setup = MakePageSetup(book.pageLayout, book.printStyle, book.justify, book.hyphenate);
  PrintGeometry g;
  // Margins may use up the page, so the column is held to at least 72 points: a trim of 432 with
  // margins 54 and 36 gives 342, but a trim of 100 gives 72 instead of 10.
  g.columnWidth = std::max(72.0, std::max(setup.trimWidth, 1.0) - setup.insideMargin - setup.outsideMargin);
  g.textBlockHeight = std::max(72.0, std::max(setup.trimHeight, 1.0) - setup.topMargin - setup.bottomMargin);
  return g;
}

const std::vector<std::u16string>& CanvasPresetLabels() {
  static const std::vector<std::u16string> labels{u"Full column width", u"Half column", u"Full text block", u"Custom"};
  return labels;
}

const std::vector<std::u16string>& CanvasShapeLabels() {
  // The order must match kFractions in CanvasSizeForPreset, which is indexed by shape.
  static const std::vector<std::u16string> labels{u"3:2", u"4:3", u"16:9", u"Square", u"Portrait 2:3"};
  return labels;
}

std::pair<int, int> CanvasSizeForPreset(int preset, int shape, double columnWidth, double textBlockHeight) {
  // Custom returns before the side limits apply, so 0 x 0 tells the caller that no size was
  // computed.
  if (preset == kPresetCustom) return {0, 0};
  // Height over width for each shape, so 3:2 is two thirds and the portrait shape is 1.5.
  static constexpr double kFractions[] = {2.0 / 3.0, 0.75, 0.5625, 1.0, 1.5};
  const long height0 = std::lround(textBlockHeight * 150 / 72);
  const long width = std::lround(columnWidth * (preset == kPresetHalfColumn ? 0.5 : 1.0) * 150 / 72);
  long height = height0;
  if (preset != kPresetTextBlock) {
    const double fraction = kFractions[std::clamp(shape, 0, 4)];
    // The height is cut to the text block. A column of 360 points is 750 pixels, so 3:2 gives 500
    // high; the portrait shape also gives 1125, which just fits a block of 540 points.
    height = std::min(height0, std::lround(width * fraction));
  }
  return {ClampSide(width), ClampSide(height)};
}

int32_t LeadingNumber(std::u16string_view text) {
  int64_t value = 0;
  for (char16_t c : text) {
    if (c < u'0' || c > u'9') break;
    // Capping at every digit keeps the next multiplication within 64 bits however long the text
    // is. "800 px" gives 800, and text that does not start with a digit gives 0.
    value = std::min<int64_t>(value * 10 + (c - u'0'), INT32_MAX);
  }
  return static_cast<int32_t>(value);
}

PrintedSize PrintedSizeOf(int width, int height, double columnWidth, double textBlockHeight) {
  PrintedSize s;
  if (width <= 0 || height <= 0) return s;
  const double w = width, h = height;
  // Pictures are shrunk to the column but not enlarged. In a 360-point column, 1500 x 1000 pixels
  // print at 360 x 240 points and 300 ppi, while 300 pixels across print at 144 points and 150
  // ppi.
  s.widthPt = std::min(columnWidth, w * 72 / 150);
  s.heightPt = h * s.widthPt / w;
  // Still too tall after the width fit, so the height decides: 1000 x 3000 in 360 by 540 points
  // first gives 360 x 1080, then 180 x 540.
  if (s.heightPt > textBlockHeight) {
    s.heightPt = textBlockHeight;
    s.widthPt = w * textBlockHeight / h;
  }
  s.ppi = s.widthPt > 0 ? w * 72 / s.widthPt : 0;
  return s;
}

std::u16string NewCanvasReadout(int width, int height, double columnWidth, double textBlockHeight, bool pictures300) {
  const PrintedSize s = PrintedSizeOf(width, height, columnWidth, textBlockHeight);
  std::u16string text = u"Prints " + Fixed(s.widthPt / 72, 2) + u" x " + Fixed(s.heightPt / 72, 2) + u" in" +
                        std::u16string(kDot) + Int(width) + u" x " + Int(height) + u" px";
  // The limits are rounded as in CanvasSizeForPreset, so a canvas made to fill the column is not
  // called shrunk over a fraction of a pixel: 361.3 points is 752.7, and 753 passes.
  if (width > std::lround(columnWidth * 150 / 72) || height > std::lround(textBlockHeight * 150 / 72)) {
    text += u" (shrunk to the column)";
  }
  if (pictures300 && width > 0 && height > 0 && s.ppi < 300) {
    // Widening before doubling keeps large sides from overflowing int.
    text += std::u16string(kDot) + Int(int64_t{width} * 2) + u" x " + Int(int64_t{height} * 2) + u" px in a 300 ppi PDF";
  }
  return text;
}

std::u16string StatusPrintReadout(int width, int height, double columnWidth, double textBlockHeight, bool pictures300,
                                  bool notUpscaled) {
  const PrintedSize s = PrintedSizeOf(width, height, columnWidth, textBlockHeight);
  const long ppi = std::lround(s.ppi);
  std::u16string text = Int(width) + u" x " + Int(height) + u" px" + std::u16string(kDot) + u"prints " +
                        Fixed(s.widthPt / 72, 2) + u" x " + Fixed(s.heightPt / 72, 2) + u" in" + std::u16string(kDot) +
                        Int(ppi) + u" ppi" + std::u16string(kDot);
  // The first case that holds wins, so the note about no upscaling hides the state of the 300 ppi
  // setting.
  if (notUpscaled) {
    text += u"not upscaled: enlarged without ZereVOV";
  } else if (!pictures300) {
    text += u"300 ppi pictures: off (Publish)";
  } else if (width > 0 && height > 0 && s.ppi < 300) {
    // The test above uses the exact ppi, but the text doubles the rounded one, so 150.4 reads as
    // 300.
    text += Int(ppi * 2) + u" ppi in the PDF (2x)";
  } else {
    text += u"as is";
  }
  return text;
}

std::vector<std::u16string> WrapStatusReadout(const std::u16string& readout, int width,
                                              const std::function<int(std::u16string_view)>& measure) {
  std::vector<std::u16string> lines;
  if (readout.empty()) return lines;
  size_t start = 0;
  for (;;) {
    const size_t at = readout.find(kDot, start);
    const std::u16string part = readout.substr(start, at == std::u16string::npos ? std::u16string::npos : at - start);
    // The joined line is measured with its separator. A part that does not fit starts a new line
    // without the dot, and a part too wide by itself is left whole.
    if (!lines.empty() && measure(lines.back() + std::u16string(kDot) + part) <= width) {
      lines.back() += std::u16string(kDot) + part;
    } else {
      lines.push_back(part);
    }
    if (at == std::u16string::npos) break;
    start = at + kDot.size();
  }
  return lines;
}

std::pair<int, int> CroppedSize(int width, int height, const std::vector<PictureEditStep>& steps) {
  auto truncated = [](float v) -> long {
    if (!std::isfinite(v)) return 0;
    // Clamping first keeps the cast in range where long has 32 bits.
    return static_cast<long>(std::clamp(v, -1e9f, 1e9f));
  };
  long w = width, h = height;
  for (const auto& step : steps) {
    if (step.kind != PictureEditStep::kCrop) continue;
    // The corner is held inside the current size and the extent to what is left of it, at least 1
    // pixel. On 1000 x 800, a crop at (100, 50) of 2000 x 300 gives 900 x 300, and the next crop
    // starts from that.
    const long x = std::max(0L, std::min(truncated(step.SlotFloat(0)), w - 1));
    const long y = std::max(0L, std::min(truncated(step.SlotFloat(1)), h - 1));
    w = std::max(1L, std::min(truncated(step.SlotFloat(2)), w - x));
    h = std::max(1L, std::min(truncated(step.SlotFloat(3)), h - y));
  }
  return {static_cast<int>(w), static_cast<int>(h)};
}

namespace {

std::u16string Size(int width, int height) { return Int(width) + u" x " + Int(height) + u" px"; }

}  // namespace

std::u16string UnshownPictureNotice(int width, int height, std::string_view error) {
  std::u16string why = platform::Utf8ToUtf16(error);
  // An empty error would leave a gap after the colon, so a general reason fills in.
  if (why.empty()) why = u"it could not be decoded";
  return u"This block holds a picture of " + Size(width, height) + u",\nbut it could not be shown: " + why +
         u".\nThe picture is kept in the book as it is.";
}

std::u16string ReplacePictureQuestion(int heldWidth, int heldHeight, int width, int height, bool blankCanvas) {
  if (blankCanvas) {
    return u"Replace this block's picture (" + Size(heldWidth, heldHeight) + u") with a blank canvas of " +
           Size(width, height) + u"?\n\nUndo brings the picture back.";
  }
  return u"This block's picture (" + Size(heldWidth, heldHeight) +
         u") cannot be shown here, so the new picture cannot be placed on it.\n\nReplace it with the new picture (" +
         Size(width, height) + u")? Undo brings the old one back.";
}

std::u16string ReducedExportQuestion(int width, int height, int fullWidth, int fullHeight) {
  return u"This picture is too large to render whole with its edits and drawing: the PNG comes out at " +
         Size(width, height) + u" instead of " + Size(fullWidth, fullHeight) +
         u".\n\nThe picture in the book keeps its size. Export the smaller PNG?";
}

bool RendersAsStored(const BlockPicture& picture, const pathlib::EinkOutputSetting& eink) {
  for (const PictureEditStep& step : picture.editSteps) {
    // Crops and the colour steps change pixels; the e-ink step is read below.
    if (step.kind >= PictureEditStep::kCrop && step.kind <= 4) return false;
  }
  // With crops and colour steps ruled out, the stored pixels stand as they are if no grey-level
  // mode results from the steps and the output setting together, and no drawing lies on the
  // picture.
  return pathlib::FindPictureGreyLevels(picture.editSteps, eink).mode == 0 && !pathlib::PictureDrawing(picture);
}

}  // namespace pictureeditor
