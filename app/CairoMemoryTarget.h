// The block view's back buffer: an ARGB image surface that the block view
// paints into before the finished picture is copied to the window in one
// step. Made on the first paint and again when the window's size changes; a
// failure to make it is remembered, so the caller falls back for good to
// painting without it.
#pragma once

#include <cairo.h>

#include <functional>

namespace app {

class CairoMemoryTarget {
 public:
  // Makes a surface of the given size, or null (tests make it fail).
  using SurfaceFactory = std::function<cairo_surface_t*(int width, int height)>;

  explicit CairoMemoryTarget(SurfaceFactory factory = {});
  ~CairoMemoryTarget();
  CairoMemoryTarget(const CairoMemoryTarget&) = delete;
  CairoMemoryTarget& operator=(const CairoMemoryTarget&) = delete;

  // The surface for a window of `width` × `height` pixels (sizes below 2
  // become 1), or null: when `hasWindow` is false, after a failed creation
  // (for good), or when a resize failed (the old surface stays and the next
  // call tries again). Owned by the target.
  cairo_surface_t* GetSurface(bool hasWindow, int width, int height);

  bool Failed() const { return failed_; }
  int Width() const { return width_; }
  int Height() const { return height_; }

 private:
  cairo_surface_t* Make(int width, int height);

  SurfaceFactory factory_;
  cairo_surface_t* target_ = nullptr;
  int width_ = 0;
  int height_ = 0;
  bool failed_ = false;
};

}  // namespace app
