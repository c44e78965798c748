// Drawing a vector drawing into pixels: the render sink every object kind
// is drawn through, the Cairo sink over an image surface, the walk that
// turns each visible object into sink calls, and the rasterising helper
// that renders a drawing over a picture.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "drawing/Document.h"
#include "platform/ImageCodec.h"

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

namespace pathlib {

// Largest target, texture or picture a rendering accepts, tested on
// width × height (8000 × 8000 fits).
inline constexpr uint64_t kMaxRenderPixels = 64'000'000;

// A sink failure; the walk skips the object that raised it.
struct RenderError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class IRenderSink {
 public:
  virtual ~IRenderSink() = default;
  // Throws "Singular paint transform" for a matrix that cannot be inverted.
  virtual void setTransform(const AffineMatrix2D& m) = 0;
  virtual void pushClip(const Rect& r) = 0;
  virtual void popClip() = 0;
  virtual void drawPath(const Path& path, const PathStyle& style) = 0;
  virtual void drawImage(const ImageObject& image, const AffineMatrix2D& world) = 0;
  virtual void drawLabel(const AutoShapeText& label) = 0;
};

// Pool pictures by an image object's key (its low 32 bits); null when the
// key is unknown.
using BitmapLookup = std::function<const platform::RasterImage*(uint32_t key)>;

// A sink over a Cairo context drawing into an ARGB32 image surface.
// Non-flat paints and transparencies are evaluated per device pixel inside
// the clipped device box of the geometry; labels are set in the label's
// font through fontconfig (the system's sans-serif when it is missing),
// wrapped to their box and clipped to it, and filled like a path with their
// paint and transparency.
class CairoRenderSink : public IRenderSink {
 public:
  // `target` must stay alive as long as the sink; it is not owned.
  CairoRenderSink(cairo_surface_t* target, BitmapLookup images);
  ~CairoRenderSink() override;
  CairoRenderSink(const CairoRenderSink&) = delete;
  CairoRenderSink& operator=(const CairoRenderSink&) = delete;

  void setTransform(const AffineMatrix2D& m) override;
  void pushClip(const Rect& r) override;
  void popClip() override;
  void drawPath(const Path& path, const PathStyle& style) override;
  void drawImage(const ImageObject& image, const AffineMatrix2D& world) override;
  void drawLabel(const AutoShapeText& label) override;

 private:
  void FillOrStroke(const Paint& paint, const Transparency& transparency, bool stroke);
  cairo_t* cr_;
  int width_;
  int height_;
  AffineMatrix2D current_;
  std::vector<AffineMatrix2D> savedTransforms_;
  BitmapLookup images_;
};

// Draws one object of `drawing` into `sink` under the view (drawing to
// target pixels) and its world matrix. Text boxes are laid out first when
// stale. Sink failures propagate.
void DrawObjectToSink(Document& drawing, uint32_t id, const AffineMatrix2D& world, const AffineMatrix2D& view,
                      IRenderSink& sink);

struct DrawingRender {
  // Straight RGBA, width × height; empty when nothing could be rendered.
  platform::RasterImage image;
  // Objects left out because they could not be drawn (a singular transform,
  // an unknown picture key), in drawing order.
  std::vector<uint32_t> skipped;
  bool ok() const { return image.width > 0; }
};

// Renders `drawing` over `picture` (drawn under `pictureTransform` when
// given, else under the view; may be null for a transparent background)
// into a new width × height picture. Fails (empty image) only when the
// size is not positive or above kMaxRenderPixels or the target cannot be
// made; an object that cannot be drawn is skipped and listed.
DrawingRender RenderDrawingToBitmap(const platform::RasterImage* picture, Document& drawing, int width, int height,
                                    const AffineMatrix2D& view, const BitmapLookup& images,
                                    const std::optional<AffineMatrix2D>& pictureTransform = std::nullopt);

// The lines a label's UTF-8 text is set in: split at line feeds, and wrapped
// between words to `width` (in the units `measure` answers in); a word wider
// than the width on a line of its own is broken between characters.
std::vector<std::string> WrapLabelText(const std::string& text, double width,
                                       const std::function<double(const std::string&)>& measure);

// A label's text set into its box: its lines and the font size they are
// drawn at. The label's own size is kept when the wrapped lines fit the
// box's height and no word is wider than the box; otherwise the size shrinks
// to the largest at which they do, but not below a quarter of it (where a
// text too long for its box is clipped). `measure` answers advances at
// `fontSize` and `lineHeight` is the line distance at that size; both are
// taken to grow in proportion to the size.
struct LabelFit {
  double fontSize = 0;
  std::vector<std::string> lines;
};
LabelFit FitLabelText(const std::string& text, double width, double height, double fontSize, double lineHeight,
                      const std::function<double(const std::string&)>& measure);

// Premultiplied Cairo surface from straight RGBA (in sRGB: a picture with a
// colour profile is converted) and back (sRGB, no profile).
cairo_surface_t* SurfaceFromImage(const platform::RasterImage& image);
platform::RasterImage ImageFromSurface(cairo_surface_t* surface);

}  // namespace pathlib
