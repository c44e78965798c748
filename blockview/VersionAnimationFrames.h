// The picture work behind the version animation: which boxes of a laid-out
// block count as words, how the words before and after a change align, how a
// word is cut out of a view picture as a sprite, the animation's progress
// values over time, and the pictures the frames are composed in.
//
// Pictures are top-down rows of 32-bit pixels holding red in bits 16 to 23,
// green in bits 8 to 15 and blue in bits 0 to 7 (Cairo's ARGB32 layout);
// colours passed to these functions use the same layout. Word boxes are in
// content pixels; "view" coordinates are content coordinates minus the
// scroll position. UI thread only.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "blockview/LayoutRecords.h"

namespace blockview {

// One word (or punctuation run, table row, page break) of a laid-out block.
struct WordBox {
  std::u16string text;
  int32_t left = 0, top = 0, right = 0, bottom = 0;  // content pixels
  bool isOther = false;  // punctuation or another non-word run
  bool marked = false;   // diff-marked, change-marked, code or drop cap: copied, never recoloured
};

enum AlignKind : int32_t { kAlignKeep = 0, kAlignRemove = 1, kAlignInsert = 2 };

struct AlignOp {
  int32_t kind = kAlignKeep;
  int32_t oldIndex = -1;  // -1 for an insertion
  int32_t newIndex = -1;  // -1 for a removal
};

struct WordAlignment {
  bool ok = false;  // false when the change was too large to align
  std::vector<AlignOp> ops;
  int32_t oldCount = 0, newCount = 0;
  int32_t kept = 0, removed = 0, inserted = 0;
  int32_t hunks = 0;      // runs of removals and insertions between kept words
  int32_t oneForOne = 0;  // hunks of exactly one removed and one inserted word
  int32_t maxEdit = 0;    // largest WordEditDistance among those pairs
  int32_t moved = 0;      // kept words whose box changed
};

// A word cut out of a picture: in mask mode an ink colour with a coverage
// mask (so it can be recoloured and blended), else a copy of its pixels.
struct WordSprite {
  bool maskMode = false;
  int32_t maskWidth = 0, maskHeight = 0;
  uint32_t ink = 0;
  std::vector<uint8_t> mask;  // three bytes a pixel: blue, green, red coverage
  int32_t maxError = 0;
  double borderPurity = 0;
  std::vector<uint32_t> pixels;  // pixel mode only
  int32_t width = 0, height = 0;

  bool IsEmpty() const { return width <= 0 || height <= 0; }
};

// The durations of one animation, in milliseconds.
struct AnimationTimeline {
  double move = 450;         // kept words glide to their new places
  double fadeOut = 200;      // removed words fade out
  double fadeInStart = 180;  // inserted words fade in ...
  double fadeInEnd = 450;    // ... until here
  double highlightEnd = 1450;  // the tint of inserted words is gone; 0 for no tint
};

struct TimelineValues {
  double move = 0, fadeOut = 0, fadeIn = 0, highlight = 0, crossFade = 0;  // 0 to 1
  bool animating = false;  // something still moves or fades
  bool finished = false;   // the last tint is gone too
};

// The ink of a region of pixels measured against its background.
struct WordInk {
  uint32_t ink = 0;
  std::vector<uint8_t> mask;  // three bytes a pixel, as WordSprite::mask
  int32_t maxError = 0;       // largest channel error of ink and mask against the pixels
  double borderPurity = 0;    // share of the region's edge pixels within 4 of the background
};

// An off-screen picture of the view. Making it again for the same size keeps
// the pixels' storage; a zero or negative size gives no picture.
class FramePicture {
 public:
  FramePicture() = default;
  ~FramePicture() { Delete(); }
  FramePicture(const FramePicture&) = delete;
  FramePicture& operator=(const FramePicture&) = delete;

  bool Make(int32_t width, int32_t height);
  void Delete();
  bool IsEmpty() const { return surface_ == nullptr; }
  cairo_surface_t* Surface() const { return surface_; }
  int32_t Width() const { return width_; }
  int32_t Height() const { return height_; }
  // Pixels of one row; null outside the picture.
  uint32_t* Row(int32_t y);
  const uint32_t* Row(int32_t y) const;
  uint32_t Pixel(int32_t x, int32_t y) const;  // 0 outside the picture
  // Call after drawing into the surface with Cairo and before reading pixels.
  void Flush();
  // Call after writing pixels directly and before Cairo reads the surface.
  void MarkDirty();
  int32_t Stride() const { return stride_; }  // in pixels

 private:
  cairo_surface_t* surface_ = nullptr;
  int32_t width_ = 0, height_ = 0, stride_ = 0;
};

// The word boxes of a laid-out block and the lowest bottom among the rows
// and atoms taken (the content top when there are none).
std::vector<WordBox> CollectWordBoxes(const BlockLayout& layout, int32_t& lowestBottom);

// The most cells (old words + 1) × (new words + 1) the alignment builds.
inline constexpr int64_t kMaxAlignCells = 2'000'000;

// Aligns old and new words on their diff keys (case, dash and quote style
// ignored) by their longest common subsequence; not `ok` above
// kMaxAlignCells.
WordAlignment AlignWords(const std::vector<WordBox>& oldWords, const std::vector<WordBox>& newWords);

// The Levenshtein distance of the two texts, 0 to 9 (9 means 9 or more).
int32_t WordEditDistance(const WordBox& a, const WordBox& b);

// Measures a region of `width` × `height` pixels, `stride` pixels a row,
// against `background`: the ink is the pixel farthest from it.
WordInk AnalyzeWordInk(const uint32_t* pixels, int32_t stride, int32_t width, int32_t height, uint32_t background);

// Cuts the box (content coordinates; `scrollY` maps them to the picture) out
// of the picture: a mask when the region reads as one ink on `background`,
// else its pixels. Marked boxes are always copied as pixels.
WordSprite MakeWordSprite(const FramePicture& picture, const WordBox& box, uint32_t background, int32_t scrollY);

TimelineValues EvaluateTimeline(const AnimationTimeline& timeline, double milliseconds);

// Draws the sprite with its top-left at (x, y) inside `clip` of the frame:
// a mask in `colour`, pixels as they are; `opacity` 0 to 1.
void DrawWordSprite(FramePicture& frame, const WordSprite& sprite, int32_t x, int32_t y, uint32_t colour,
                    double opacity, const Rect& clip);

// Milliseconds between two steady-clock readings in nanoseconds.
double ElapsedMilliseconds(int64_t fromTicks, int64_t toTicks);

// Writes the pixels as a top-down 32-bit ".bmp" file, replacing it; false
// when it cannot be written.
bool WriteDumpBitmap(const std::filesystem::path& file, const uint32_t* pixels, int32_t width, int32_t height);

}  // namespace blockview
