// Painting the word space as a night sky: the backdrop and three slow
// glows (pictures kept per size and device scale in a layer cache and only
// copied per frame), the drifting star field, the gold trail of a flight,
// the words as translucent pills, the header, the buttons and the
// breadcrumbs; and the frame painted at twice the size and scaled down
// while the camera rests.
//
// UI thread only.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "language/WordSpaceScene.h"
#include "ui/Color.h"

namespace language::ui {

// The cached layers: the backdrop, the three glows and the centre's halo.
enum WordSpaceLayer : int32_t {
  kWordSpaceBackdrop = 0,
  kWordSpaceGlowA = 1,
  kWordSpaceGlowB = 2,
  kWordSpaceGlowC = 3,
  kWordSpaceCentreHalo = 4,
};

// Paints one layer over (0, 0, width, height) in logical pixels.
using WordSpaceLayerPainter = std::function<void(cairo_t* cr, double width, double height)>;

// The painter of a cached layer.
WordSpaceLayerPainter WordSpaceLayerPainterFor(int32_t layer);

struct WordSpaceLayerKey {
  int32_t layer = 0;
  int32_t scale = 1;  // device pixels per logical pixel
  int width = 0;      // logical pixels
  int height = 0;
  bool operator==(const WordSpaceLayerKey&) const = default;
};

// One picture per layer and device scale: asking for another size of the
// same layer and scale paints the layer again and drops the old picture;
// other scales and layers are kept.
class WordSpaceLayerCache {
 public:
  WordSpaceLayerCache() = default;
  ~WordSpaceLayerCache();
  WordSpaceLayerCache(const WordSpaceLayerCache&) = delete;
  WordSpaceLayerCache& operator=(const WordSpaceLayerCache&) = delete;

  // The picture for exactly this key (width x scale by height x scale
  // device pixels, premultiplied ARGB, its device scale set so it draws at
  // the logical size), painted by `painter` when missing; null for an
  // empty size or a picture that could not be made.
  cairo_surface_t* Get(int32_t layer, int32_t scale, int width, int height, const WordSpaceLayerPainter& painter);

  std::vector<WordSpaceLayerKey> Keys() const;
  // Layers painted since the cache was made (each miss of Get).
  uint64_t Paints() const { return paints_; }

 private:
  struct Entry {
    WordSpaceLayerKey key;
    cairo_surface_t* surface = nullptr;
  };
  std::vector<Entry> entries_;
  uint64_t paints_ = 0;
};

// Draws layer `layer` into (x, y, width, height): the cached picture at the
// target's device scale when there is a cache, else painted in place.
// Nothing for an empty size.
void DrawWordSpaceLayer(cairo_t* cr, WordSpaceLayerCache* cache, int32_t layer, double x, double y, int width,
                        int height);

// The device pixels per logical pixel of `cr` horizontally, rounded, at
// least 1.
int32_t WordSpaceDeviceScale(cairo_t* cr);

// Paints the layers of the first frames for a window of this size, at
// device scales 1 and 2, so that those frames only copy them.
void PrepareWordSpaceBackdrops(WordSpaceLayerCache& cache, int width, int height);

// One frame over (0, 0, width, height): with `factor` 2 or more `paint`
// draws into a picture `factor` times the size that is scaled down onto
// `cr` with bilinear filtering; otherwise straight onto `cr`.
void PaintWordSpaceFrame(cairo_t* cr, int width, int height, int factor, const std::function<void(cairo_t*)>& paint);

// The backdrop's colour at a point of the scene (the sky's gradient darkened
// by the vignette).
::ui::ColorRef WordSpaceBackgroundColorAt(const WordSpaceScene& scene, double x, double y);

// Paints the scene: `hover` is the node under the mouse (-1 none), `scale`
// the window's DPI scale.
void PaintWordSpace(cairo_t* cr, const WordSpaceGraph& graph, const WordSpaceScene& scene, int32_t hover, float scale,
                    WordSpaceLayerCache* cache);

}  // namespace language::ui
