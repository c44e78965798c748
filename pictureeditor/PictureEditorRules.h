// The picture editor's small rules that need no window: the edit-step list
// helpers, the e-ink adjustment step, the sizes of new canvases, the
// print-size readouts, and the number reader of the New Canvas form.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "model/BookData.h"

namespace pathlib {
struct EinkOutputSetting;
}

namespace pictureeditor {

inline constexpr uint32_t kStepEInk = 8;
inline constexpr int kMinCanvasSide = 16;
inline constexpr int kMaxCanvasSide = 4000;

// The steps whose kind is neither 0 nor 1 (not crops), in order.
std::vector<PictureEditStep> CopyAdjustmentSteps(const std::vector<PictureEditStep>& steps);
// Same count, and at each position the same kind and eight values that
// compare equal as floats (a NaN never equals).
bool EditStepsEqual(const std::vector<PictureEditStep>& a, const std::vector<PictureEditStep>& b);
void RemoveEditStepsOfKind(std::vector<PictureEditStep>& steps, uint32_t kind);

// A picture's own e-ink adjustment, stored as one step of kind 8 (mode,
// strength, invert); the defaults are stored as no step.
struct PictureEInkSettings {
  int32_t mode = 0;  // 0 follow the book, 1 colour, 2 16 grey levels, 4 3 grey levels
  int32_t strength = 50;
  bool invert = false;
  bool IsDefault() const { return mode == 0 && strength == 50 && !invert; }
  friend bool operator==(const PictureEInkSettings&, const PictureEInkSettings&) = default;
};
PictureEInkSettings ReadEInkAdjustment(const std::vector<PictureEditStep>& steps);
// `steps` with every kind-8 step removed and, unless `settings` are the
// defaults, one appended.
std::vector<PictureEditStep> WithEInkAdjustment(std::vector<PictureEditStep> steps, const PictureEInkSettings& settings);

// Per channel from + (to - from) * t, to the nearest integer with halves up;
// colours are 0xBBGGRR.
uint32_t BlendColor(uint32_t from, uint32_t to, double t);

// The column width and text block height in points of the book's print
// page: page size (at least 1) less its margins, each at least 72.
struct PrintGeometry {
  double columnWidth = 72;
  double textBlockHeight = 72;
};
PrintGeometry PrintGeometryOf(const BookData& book);

enum CanvasPreset : int { kPresetFullColumn = 0, kPresetHalfColumn = 1, kPresetTextBlock = 2, kPresetCustom = 3 };
enum CanvasShape : int { kShape3x2 = 0, kShape4x3 = 1, kShape16x9 = 2, kShapeSquare = 3, kShapePortrait = 4 };
const std::vector<std::u16string>& CanvasPresetLabels();
const std::vector<std::u16string>& CanvasShapeLabels();
// The pixel size of a preset at 150 ppi, each side 16 to 4000; 0 x 0 for
// Custom.
std::pair<int, int> CanvasSizeForPreset(int preset, int shape, double columnWidth, double textBlockHeight);
// The number the leading decimal digits of `text` make ("12ab" is 12, "ab"
// is 0), held at INT32_MAX.
int32_t LeadingNumber(std::u16string_view text);

// Printed size of a w x h picture in the column: width at most the column
// at 150 ppi, height at most the text block. Zero sides print as nothing.
struct PrintedSize {
  double widthPt = 0, heightPt = 0, ppi = 0;
};
PrintedSize PrintedSizeOf(int width, int height, double columnWidth, double textBlockHeight);
std::u16string NewCanvasReadout(int width, int height, double columnWidth, double textBlockHeight, bool pictures300);
std::u16string StatusPrintReadout(int width, int height, double columnWidth, double textBlockHeight, bool pictures300,
                                  bool notUpscaled);
// The readout broken into lines no wider than `width` (as `measure` gives
// widths) at its " \u00B7 " separators, which a break takes away; a part
// wider than the width alone keeps its own line. One line when it fits.
std::vector<std::u16string> WrapStatusReadout(const std::u16string& readout, int width,
                                              const std::function<int(std::u16string_view)>& measure);
// The size the block's crops leave of a w x h picture.
std::pair<int, int> CroppedSize(int width, int height, const std::vector<PictureEditStep>& steps);

// The canvas's words in place of its empty state when the block holds a
// w x h picture that could not be decoded for display, `error` being the
// codec's message: lines with '\n' between.
std::u16string UnshownPictureNotice(int width, int height, std::string_view error);
// The question asked before the block's held w x h picture is replaced by
// a new one: New's blank canvas, or a picture that could not be placed on
// the held one because that cannot be shown.
std::u16string ReplacePictureQuestion(int heldWidth, int heldHeight, int width, int height, bool blankCanvas);
// The question asked before a PNG export comes out smaller than the
// picture's own (cropped) size because the picture is too large to render
// whole.
std::u16string ReducedExportQuestion(int width, int height, int fullWidth, int fullHeight);
// The block's picture renders exactly as its pool picture: no colour step,
// crop or drawing changes it and no grey levels apply.
bool RendersAsStored(const BlockPicture& picture, const pathlib::EinkOutputSetting& eink);

}  // namespace pictureeditor
