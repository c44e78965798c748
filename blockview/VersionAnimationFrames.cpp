// Word boxes, word alignment, sprites, the timeline and frame pictures of the
// version animation.
#include "blockview/VersionAnimationFrames.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>

#include "text/WordDiff.h"

namespace blockview {

namespace {

// Turns a block's laid-out text into pieces that can be moved and blended by hand. Layout rows
// become word boxes, the old and new box lists are aligned into keep, remove and insert steps, and
// each box is cut out of a picture of the view as a sprite. Sprites are then blended into a frame
// picture at the strengths the timeline gives for the elapsed time. The sprite code works directly
// on the pixel memory of a cairo image surface, so a caller that mixes it with cairo drawing must
// flush before and mark dirty after.
constexpr char16_t kSymbolForNull = 0x2400;
// Runs of the layout that count as words (the others are blanks and breaks).
constexpr int32_t kRunWord = 0, kRunOther = 1;

// Channel 0 is the lowest byte: for 0x112233, channels 0, 1 and 2 give 0x33, 0x22 and 0x11. The
// result is signed so that differences between channels can go negative.
int32_t Channel(uint32_t pixel, int c) { return int32_t((pixel >> (8 * c)) & 0xFFu); }

// Clamps before narrowing, so 300 becomes 255 instead of wrapping to 44.
uint8_t ClampByte(long value) { return uint8_t(std::clamp<long>(value, 0, 255)); }

// A marked box skips the ink analysis in MakeWordSprite and keeps its exact pixels, so it is not
// recoloured when drawn.
bool AtomIsMarked(const LineAtom& atom) { return atom.diffStatus != 0 || atom.changed || atom.code || atom.dropCap; }

}  // namespace

// ---- FramePicture ----------------------------------------------------------

bool FramePicture::Make(int32_t width, int32_t height) {
  // An empty size also drops the picture held so far, so a failed call never leaves stale pixels
  // behind.
  if (width <= 0 || height <= 0) {
    Delete();
    return false;
  }
  // A matching surface is reused with its old contents, so callers must repaint all of it.
  if (surface_ && width == width_ && height == height_) return true;
  Delete();
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  // cairo reports failure through an error surface rather than null, and that surface must still
  // be destroyed. The old surface is already gone here, so the picture stays empty.
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return false;
  }
  surface_ = surface;
  width_ = width;
  height_ = height;
  // cairo gives the stride in bytes; dividing by 4 turns it into pixels, the unit in which Row
  // steps.
  stride_ = cairo_image_surface_get_stride(surface) / 4;
  return true;
}

void FramePicture::Delete() {
  if (surface_) cairo_surface_destroy(surface_);
  surface_ = nullptr;
  width_ = height_ = stride_ = 0;
}

// The pointer goes straight into the surface's memory and is invalid after Delete, or after a Make
// that changes the size.
uint32_t* FramePicture::Row(int32_t y) {
  if (!surface_ || y < 0 || y >= height_) return nullptr;
  return reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(surface_)) + size_t(y) * size_t(stride_);
}

const uint32_t* FramePicture::Row(int32_t y) const { return const_cast<FramePicture*>(this)->Row(y); }

// Outside the picture the result is 0, which cannot be told apart from a fully transparent black
// pixel.
uint32_t FramePicture::Pixel(int32_t x, int32_t y) const {
  const uint32_t* row = Row(y);
  return row && x >= 0 && x < width_ ? row[x] : 0;
}

// Finishes pending cairo drawing, so that direct access through Row sees it.
void FramePicture::Flush() {
  if (surface_) cairo_surface_flush(surface_);
}

// Tells cairo that pixels were changed behind its back; without it, later cairo drawing may use
// outdated contents.
void FramePicture::MarkDirty() {
  if (surface_) cairo_surface_mark_dirty(surface_);
}

// ---- Word boxes --------------------------------------------------------------

std::vector<WordBox> CollectWordBoxes(const BlockLayout& layout, int32_t& lowestBottom) {
  // Boxes are in layout coordinates, not scrolled. A layout that yields no boxes leaves
  // lowestBottom at the top of the content.
  std::vector<WordBox> boxes;
  lowestBottom = layout.content.top;
  for (const LayoutLine& row : layout.rows) {
    const Rect& r = row.rectangle;
    if (row.pageBreakRow) {
      // The leading symbol keeps this text from matching an ordinary word spelled the same, while
      // page breaks can still pair with each other.
      boxes.push_back({std::u16string(1, kSymbolForNull) + u"page-break", r.left, r.top, r.right, r.bottom});
      lowestBottom = std::max(lowestBottom, r.bottom);
      continue;
    }
    if (row.tableRow) {
      // A table row moves as one piece: any change in a cell replaces it.
      WordBox box{std::u16string(1, kSymbolForNull) + u"row:", r.left, r.top, r.right, r.bottom + 1};
      // The box is widened to take in the column edges that stick out of the row. With r.right at
      // 200 and the last edge at 200, right becomes 201 and box.right 202.
      int32_t right = r.right;
      for (int32_t edge : row.columnEdges) {
        box.left = std::min(box.left, edge);
        right = std::max(right, edge + 1);
      }
      box.right = right + 1;
      for (const LineAtom& atom : row.atoms) {
        box.text += atom.text;
        // One marked cell atom marks the whole row, since the row is a single box.
        if (atom.diffStatus != 0 || atom.changed || atom.code) box.marked = true;
      }
      boxes.push_back(std::move(box));
      lowestBottom = std::max(lowestBottom, r.bottom);
      continue;
    }
    for (const LineAtom& atom : row.atoms) {
      if ((atom.kind != kRunWord && atom.kind != kRunOther) || atom.rectangle.IsEmpty()) continue;
      const Rect& a = atom.rectangle;
      boxes.push_back({atom.text, a.left, a.top, a.right, a.bottom, atom.kind == kRunOther, AtomIsMarked(atom)});
      // The row's bottom counts too, as a row may reach below its words. A text row with no usable
      // atom does not lower the result.
      lowestBottom = std::max({lowestBottom, a.bottom, r.bottom});
    }
  }
  return boxes;
}

// ---- Alignment ---------------------------------------------------------------

int32_t WordEditDistance(const WordBox& a, const WordBox& b) {
  const std::u16string& s = a.text;
  const std::u16string& t = b.text;
  const size_t m = s.size(), n = t.size();
  // The distance is at least the difference in length, so a difference above 8 already settles it.
  // 9 stands for "more than 8" throughout.
  if ((m > n ? m - n : n - m) > 8) return 9;
  // Two rows of the edit table are enough, because each cell needs only its left, upper and
  // upper-left neighbours.
  std::vector<int32_t> previous(n + 1), current(n + 1);
  for (size_t j = 0; j <= n; ++j) previous[j] = int32_t(j);
  for (size_t i = 1; i <= m; ++i) {
    current[0] = int32_t(i);
    int32_t rowMin = current[0];
    for (size_t j = 1; j <= n; ++j) {
      const int32_t substitute = previous[j - 1] + (s[i - 1] == t[j - 1] ? 0 : 1);
      current[j] = std::min({previous[j] + 1, current[j - 1] + 1, substitute});
      rowMin = std::min(rowMin, current[j]);
    }
    // Every later row is at least this row's smallest value.
    if (rowMin > 8) return 9;
    // After the swap, previous holds the row just finished, which is why the result is read from
    // previous[n].
    std::swap(previous, current);
  }
  return std::min(previous[n], 9);
}

WordAlignment AlignWords(const std::vector<WordBox>& oldWords, const std::vector<WordBox>& newWords) {
  WordAlignment result;
  const size_t m = oldWords.size(), n = newWords.size();
  result.oldCount = int32_t(m);
  result.newCount = int32_t(n);
  // The table grows with the product of both word counts. Past the limit only the two counts are
  // filled in and ok is not set, so callers must check ok before using the steps.
  if (int64_t(m + 1) * int64_t(n + 1) > kMaxAlignCells) return result;

  std::vector<std::u16string> oldKeys(m), newKeys(n);
  for (size_t i = 0; i < m; ++i) oldKeys[i] = text::NormalizeDiffKey(oldWords[i].text, false);
  for (size_t j = 0; j < n; ++j) newKeys[j] = text::NormalizeDiffKey(newWords[j].text, false);

  // L[i][j]: length of the common subsequence of old[i..] and new[j..].
  const size_t columns = n + 1;
  // The extra last row and column stay zero: nothing is in common with an empty tail. The fill
  // therefore runs backwards from them.
  std::vector<int32_t> table((m + 1) * columns, 0);
  auto L = [&](size_t i, size_t j) -> int32_t& { return table[i * columns + j]; };
  for (size_t i = m; i-- > 0;)
    for (size_t j = n; j-- > 0;)
      L(i, j) = oldKeys[i] == newKeys[j] ? L(i + 1, j + 1) + 1 : std::max(L(i + 1, j), L(i, j + 1));

  std::vector<size_t> pendingOld, pendingNew;
  // A hunk is a run of removals and insertions between kept words. Only a hunk of exactly one word
  // for one word adds to maxEdit, so maxEdit says nothing about larger replacements.
  auto closeHunk = [&] {
    if (pendingOld.empty() && pendingNew.empty()) return;
    ++result.hunks;
    if (pendingOld.size() == 1 && pendingNew.size() == 1) {
      ++result.oneForOne;
      result.maxEdit = std::max(result.maxEdit, WordEditDistance(oldWords[pendingOld[0]], newWords[pendingNew[0]]));
    }
    pendingOld.clear();
    pendingNew.clear();
  };

  size_t i = 0, j = 0;
  for (;;) {
    // Walks forward through the table. For old "a b c" and new "a x c" it keeps a, removes b,
    // inserts x and keeps c: one hunk, oneForOne 1, maxEdit 1.
    if (i < m && j < n && oldKeys[i] == newKeys[j]) {
      closeHunk();
      result.ops.push_back({kAlignKeep, int32_t(i), int32_t(j)});
      ++result.kept;
      const WordBox& a = oldWords[i];
      const WordBox& b = newWords[j];
      // A kept word counts as moved when any edge differs, so a pure change of size counts as
      // well.
      if (a.left != b.left || a.top != b.top || a.right != b.right || a.bottom != b.bottom) ++result.moved;
      ++i;
      ++j;
    } else if (i < m && (j >= n || L(i + 1, j) >= L(i, j + 1))) {
      result.ops.push_back({kAlignRemove, int32_t(i), -1});
      pendingOld.push_back(i);
      ++result.removed;
      ++i;
    } else if (j < n) {
      result.ops.push_back({kAlignInsert, -1, int32_t(j)});
      pendingNew.push_back(j);
      ++result.inserted;
      ++j;
    } else {
      break;
    }
  }
  // Changes at the very end have no kept word after them to close their hunk.
  closeHunk();
  result.ok = true;
  return result;
}

// ---- Ink and sprites ---------------------------------------------------------

WordInk AnalyzeWordInk(const uint32_t* pixels, int32_t stride, int32_t width, int32_t height, uint32_t background) {
  WordInk result;
  if (!pixels || width <= 0 || height <= 0) return result;
  auto at = [&](int32_t x, int32_t y) { return pixels[size_t(y) * size_t(stride) + size_t(x)]; };

  // The ink is the pixel farthest from the background, summed over three channels; the first one
  // wins a tie. Starting at -1 makes even a plain background area pick a pixel.
  int32_t best = -1;
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) {
      int32_t distance = 0;
      for (int c = 0; c < 3; ++c) distance += std::abs(Channel(at(x, y), c) - Channel(background, c));
      if (distance > best) {
        best = distance;
        result.ink = at(x, y) & 0xFFFFFFu;
      }
    }

  int32_t delta[3];
  bool used[3];
  int32_t usedCount = 0;
  for (int c = 0; c < 3; ++c) {
    delta[c] = Channel(result.ink, c) - Channel(background, c);
    // A channel where ink and background differ by less than 16 is too coarse to divide by, and
    // may be zero. It borrows the mean coverage of the other channels instead.
    used[c] = std::abs(delta[c]) >= 16;
    usedCount += used[c] ? 1 : 0;
  }

  result.mask.resize(size_t(width) * size_t(height) * 3);
  size_t k = 0;
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) {
      const uint32_t p = at(x, y);
      double f[3] = {0, 0, 0};
      double sum = 0;
      for (int c = 0; c < 3; ++c)
        if (used[c]) {
          // Coverage is how far the pixel lies from background to ink. With background 255, ink 0
          // and pixel 128 it is 127/255, stored as 127.
          f[c] = std::clamp(double(Channel(p, c) - Channel(background, c)) / delta[c], 0.0, 1.0);
          sum += f[c];
        }
      const double shared = usedCount > 0 ? sum / usedCount : 0;
      for (int c = 0; c < 3; ++c) {
        const uint8_t m = ClampByte(std::lround(255 * (used[c] ? f[c] : shared)));
        result.mask[k++] = m;
        // Rebuilds the pixel from its rounded coverage. maxError keeps the worst miss, which is
        // large when the word holds more than one ink colour.
        const long rebuilt = std::clamp<long>(std::lround(m / 255.0 * delta[c] + Channel(background, c)), 0, 255);
        result.maxError = std::max(result.maxError, int32_t(std::labs(rebuilt - Channel(p, c))));
      }
    }

  int64_t border = 0, pure = 0;
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) {
      if (y != 0 && y != height - 1 && x != 0 && x != width - 1) continue;
      ++border;
      bool near = true;
      // A border pixel counts as background when every channel is within 4 of it. Low purity means
      // that something other than plain background reaches the edge of the box.
      for (int c = 0; c < 3; ++c) near = near && std::abs(Channel(at(x, y), c) - Channel(background, c)) <= 4;
      pure += near ? 1 : 0;
    }
  result.borderPurity = border > 0 ? double(pure) / double(border) : 0;
  return result;
}

WordSprite MakeWordSprite(const FramePicture& picture, const WordBox& box, uint32_t background, int32_t scrollY) {
  WordSprite sprite;
  // Only y is scrolled: with scrollY 300, a box from 310 to 330 covers picture rows 10 to 30. The
  // sprite holds just the visible part, and a box wholly outside gives an empty sprite.
  const int32_t left = std::max(0, box.left);
  const int32_t right = std::min(box.right, picture.Width());
  const int32_t top = std::max(0, box.top - scrollY);
  const int32_t bottom = std::min(box.bottom - scrollY, picture.Height());
  if (picture.IsEmpty() || right <= left || bottom <= top) return sprite;
  sprite.width = right - left;
  sprite.height = bottom - top;
  const uint32_t* origin = picture.Row(top) + left;
  if (!box.marked) {
    WordInk ink = AnalyzeWordInk(origin, picture.Stride(), sprite.width, sprite.height, background);
    sprite.ink = ink.ink;
    sprite.maxError = ink.maxError;
    sprite.borderPurity = ink.borderPurity;
    // A mask is used only if it reproduces the word closely and the box edge is mostly background.
    // Otherwise the exact pixels are copied below, background included.
    if (ink.maxError <= 24 && ink.borderPurity >= 0.5) {
      sprite.maskMode = true;
      sprite.maskWidth = sprite.width;
      sprite.maskHeight = sprite.height;
      sprite.mask = std::move(ink.mask);
      return sprite;
    }
  }
  sprite.pixels.reserve(size_t(sprite.width) * size_t(sprite.height));
  for (int32_t y = top; y < bottom; ++y) {
    const uint32_t* row = picture.Row(y);
    sprite.pixels.insert(sprite.pixels.end(), row + left, row + right);
  }
  return sprite;
}

void DrawWordSprite(FramePicture& frame, const WordSprite& sprite, int32_t x, int32_t y, uint32_t colour,
                    double opacity, const Rect& clip) {
  // Written as a negated comparison so that a NaN opacity is rejected too.
  if (sprite.IsEmpty() || !(opacity > 0) || frame.IsEmpty()) return;
  opacity = std::min(opacity, 1.0);
  const int32_t clipLeft = std::max(0, clip.left), clipRight = std::min(frame.Width(), clip.right);
  const int32_t clipTop = std::max(0, clip.top), clipBottom = std::min(frame.Height(), clip.bottom);
  for (int32_t sy = 0; sy < sprite.height; ++sy) {
    const int32_t fy = y + sy;
    if (fy < clipTop || fy >= clipBottom) continue;
    uint32_t* row = frame.Row(fy);
    for (int32_t sx = 0; sx < sprite.width; ++sx) {
      const int32_t fx = x + sx;
      if (fx < clipLeft || fx >= clipRight) continue;
      const uint32_t dst = row[fx];
      uint32_t out = 0;
      if (sprite.maskMode) {
        if (sx >= sprite.maskWidth || sy >= sprite.maskHeight) continue;
        // Coverage is kept per channel, so coloured antialiasing fringes survive a change of
        // colour.
        const uint8_t* cover = &sprite.mask[(size_t(sy) * size_t(sprite.maskWidth) + size_t(sx)) * 3];
        if (cover[0] == 0 && cover[1] == 0 && cover[2] == 0) continue;
        for (int c = 0; c < 3; ++c) {
          const double d = Channel(dst, c);
          // Moves the frame's pixel towards the colour by coverage times opacity: from 200 towards
          // 0 with cover 255 and opacity 0.5 gives 100.
          out |= uint32_t(ClampByte(std::lround(d + (Channel(colour, c) - d) * cover[c] / 255.0 * opacity))) << (8 * c);
        }
      } else {
        // Raw pixels ignore the colour argument, and their background covers what lies beneath.
        const uint32_t src = sprite.pixels[size_t(sy) * size_t(sprite.width) + size_t(sx)];
        if (opacity >= 1) {
          out = src & 0xFFFFFFu;
        } else {
          for (int c = 0; c < 3; ++c) {
            const double d = Channel(dst, c);
            out |= uint32_t(ClampByte(std::lround(d + (Channel(src, c) - d) * opacity))) << (8 * c);
          }
        }
      }
      // The frame stays opaque; at full alpha, cairo's premultiplied format equals the plain
      // colour values.
      row[fx] = out | 0xFF000000u;
    }
  }
}

// ---- Timeline ------------------------------------------------------------------

TimelineValues EvaluateTimeline(const AnimationTimeline& d, double t) {
  TimelineValues v;
  const double a = d.move, b = d.fadeOut, f = d.fadeInStart, e = d.fadeInEnd, h = d.highlightEnd;
  // Cubic ease-out: fast at first, then settling. Halfway through the time the move is at 1 - 0.5³
  // = 0.875. A zero duration counts as already complete.
  v.move = a > 0 ? 1 - std::pow(1 - std::clamp(t / a, 0.0, 1.0), 3) : 1;
  v.fadeOut = b > 0 ? 1 - std::clamp(t / b, 0.0, 1.0) : 0;
  if (e > f) v.fadeIn = std::clamp((t - f) / (e - f), 0.0, 1.0);
  else v.fadeIn = t >= e ? 1 : 0;
  // The highlight holds at full strength until the fade-in ends, then falls evenly to zero at h.
  // With e 500 and h 1500, t 600 gives 0.9.
  if (h > 0) v.highlight = t <= e ? 1 : 1 - std::clamp((t - e) / (h - e), 0.0, 1.0);
  v.crossFade = a > 0 ? std::clamp(t / (a * 0.5), 0.0, 1.0) : 1;
  // The highlight is left out here but included in finished, so there can be a stretch where
  // nothing moves while the tint still fades.
  v.animating = t < std::max({a, b, e});
  v.finished = t >= std::max({h, a, b, e});
  return v;
}

// Ticks are nanoseconds, so 15,000,000 of them give 15 ms.
double ElapsedMilliseconds(int64_t fromTicks, int64_t toTicks) { return double(toTicks - fromTicks) / 1e6; }

// ---- Dumps ---------------------------------------------------------------------

bool WriteDumpBitmap(const std::filesystem::path& file, const uint32_t* pixels, int32_t width, int32_t height) {
  // Rows are read at y * width, so the pixels must be packed without any stride padding.
  if (!pixels || width <= 0 || height <= 0) return false;
  const uint32_t imageBytes = uint32_t(width) * uint32_t(height) * 4;
  std::vector<uint8_t> header(54, 0);
  auto put16 = [&](size_t at, uint16_t v) {
    header[at] = uint8_t(v);
    header[at + 1] = uint8_t(v >> 8);
  };
  auto put32 = [&](size_t at, uint32_t v) {
    for (int k = 0; k < 4; ++k) header[at + size_t(k)] = uint8_t(v >> (8 * k));
  };
  header[0] = 'B';
  header[1] = 'M';
  // 54 is the 14-byte file header plus the 40-byte info header. A 2 by 2 picture gives a file of
  // 54 + 16 = 70 bytes; at 32 bits per pixel the rows need no padding.
  put32(2, 54 + imageBytes);
  put32(10, 54);
  put32(14, 40);
  put32(18, uint32_t(width));
  put32(22, uint32_t(-height));  // negative: rows run top-down
  put16(26, 1);
  put16(28, 32);
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out.write(reinterpret_cast<const char*>(header.data()), std::streamsize(header.size()));
  // Pixels in memory are little-endian 0xAARRGGBB, which is the BMP byte
  // order blue, green, red, alpha.
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      const uint32_t p = pixels[size_t(y) * size_t(width) + size_t(x)];
      const char bytes[4] = {char(p & 0xFF), char((p >> 8) & 0xFF), char((p >> 16) & 0xFF), char((p >> 24) & 0xFF)};
      out.write(bytes, 4);
    }
  }
  return bool(out);
}

}  // namespace blockview
