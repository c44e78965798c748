// The process's text services for drawings: a measurer and an outline source
// over the installed fonts (FreeType faces found through fontconfig, with the
// stand-ins the typesetter uses for families Linux lacks), at an em of 2048
// units. Faces are shared under one lock; every thread gets its own metrics
// cache and outline cache, so thumbnails and exports may render on workers
// while the window draws.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "drawing/GlyphOutlines.h"
#include "drawing/TextMetrics.h"

namespace textlib {

class FaceTable;

// Measures with the face of the style's family (bold and italic honoured)
// scaled from its em to max(size, 1). Reads font, size, bold and italic.
class EmMetricsProvider : public TextMetricsProvider {
 public:
  explicit EmMetricsProvider(std::shared_ptr<FaceTable> faces) : faces_(std::move(faces)) {}
  double MeasureText(const std::u32string& text, const TextStyle& style) override;
  FontMetricsValue FontMetrics(const TextStyle& style) override;
  double Kerning(char32_t a, char32_t b, const TextStyle& style) override;
  double Advance(char32_t codepoint, const TextStyle& style) override;

 private:
  std::shared_ptr<FaceTable> faces_;
};

// Outlines at 2048 units per em; nothing for a code point the face lacks.
class FreeTypeGlyphPathProvider : public GlyphPathProvider {
 public:
  explicit FreeTypeGlyphPathProvider(std::shared_ptr<FaceTable> faces) : faces_(std::move(faces)) {}
  std::optional<GlyphPath> Outline(const GlyphKey& key) override;

 private:
  std::shared_ptr<FaceTable> faces_;
};

// The family drawn for a requested one: the family itself when installed (or
// one of its stand-ins), else the interface family, with one notice per
// family and process. The default family and the empty name resolve to the
// interface family without a notice.
std::string ResolveFontFamily(const std::string& name);

// Builds the shared faces once; later calls change nothing. Safe on any thread.
void CreateDrawingTextServices();

// Null until the services are created. The objects belong to the calling
// thread and live as long as it does.
TextMetricsProvider* ActiveMetricsProvider();
GlyphPathProvider* ActiveGlyphPathProvider();
GlyphPathCache* ActiveGlyphPathCache();

}  // namespace textlib
