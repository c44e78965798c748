// The back buffer's lazy creation, resizing and remembered failure.
#include "app/CairoMemoryTarget.h"

namespace app {

// Hands out one cached image surface, made on first request and replaced when the clamped window
// size differs from the stored one. GetSurface decides when to create and Make does the creating,
// through the factory if one was given.
CairoMemoryTarget::CairoMemoryTarget(SurfaceFactory factory) : factory_(std::move(factory)) {}

CairoMemoryTarget::~CairoMemoryTarget() {
  if (target_) cairo_surface_destroy(target_);
}

cairo_surface_t* CairoMemoryTarget::Make(int width, int height) {
  if (factory_) return factory_(width, height);
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  // Cairo reports failure through an error surface rather than null, so the status is checked and
  // the object released.
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return nullptr;
  }
  return surface;
}

cairo_surface_t* CairoMemoryTarget::GetSurface(bool hasWindow, int width, int height) {
  if (failed_ || !hasWindow) return nullptr;
  const int w = width < 2 ? 1 : width;
  const int h = height < 2 ? 1 : height;
  if (target_) {
    if (w != width_ || h != height_) {
      // The new surface is made before the old one is destroyed, so target_ and its stored size
      // keep matching if this fails.
      cairo_surface_t* resized = Make(w, h);
      if (!resized) return nullptr;  // the old surface stays; the next call tries again
      cairo_surface_destroy(target_);
      target_ = resized;
      width_ = w;
      height_ = h;
    }
    return target_;
  }
  target_ = Make(w, h);
  if (!target_) {
    failed_ = true;
    return nullptr;
  }
  width_ = w;
  height_ = h;
  return target_;
}

}  // namespace app
