/*
 * Paints a drawing over a picture with Cairo and returns straight RGBA pixels.
 * RenderDrawingToBitmap creates the target, lays the picture on it, collects the visible objects
 * and passes them one by one to DrawObjectToSink, which turns each kind of node into calls on a
 * CairoRenderSink. Paths and labels are drawn under the matrix last given to setTransform, while
 * drawImage brings its own. The sink keeps a copy of that matrix, which must stay equal to
 * Cairo's, because gradients are computed pixel by pixel through its inverse. A failure travels as
 * an exception and costs only the object being drawn.
 */
#include "drawing/Render.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/TextConvert.h"
#include "typeset/CairoPicture.h"

namespace pathlib {

namespace {

// cairo_matrix_init takes xx, yx, xy, yy, so c goes before b. The mapping is x' = a * x + b * y +
// tx and y' = c * x + d * y + ty.
cairo_matrix_t ToCairo(const AffineMatrix2D& m) {
  cairo_matrix_t out;
  cairo_matrix_init(&out, m.a, m.c, m.b, m.d, m.tx, m.ty);
  return out;
}

// Guards the calls that hand Cairo a matrix: a singular one puts the context into an error state
// that sticks, and the objects after it would silently draw nothing.
bool Invertible(const AffineMatrix2D& m) {
  const double det = m.Determinant();
  return std::isfinite(det) && det != 0;
}

// Builds `nodes` as Cairo's current path: a curve takes this node and the
// next as controls and the one after as its end; nodes before a start and
// an incomplete curve at the end are dropped.
void AddPath(cairo_t* cr, const Path& path) {
  const auto& n = path.nodes;
  bool started = false;
  for (size_t i = 0; i < n.size(); ++i) {
    const PathNode& node = n[i];
    if (node.verb == kMoveTo) {
      cairo_move_to(cr, node.x, node.y);
      started = true;
      continue;
    }
    if (!started) continue;
    if (node.verb == kLineTo) {
      cairo_line_to(cr, node.x, node.y);
      if (node.closes) {
        cairo_close_path(cr);
        // Until the next move the nodes are ignored; Cairo would otherwise go on from the start
        // point of the closed contour.
        started = false;
      }
    } else if (i + 2 < n.size()) {
      cairo_curve_to(cr, node.x, node.y, n[i + 1].x, n[i + 1].y, n[i + 2].x, n[i + 2].y);
      if (n[i + 2].closes) {
        cairo_close_path(cr);
        started = false;
      }
      // Together with the loop's own step this passes the three nodes of the curve.
      i += 2;
    } else {
      break;
    }
  }
}

cairo_operator_t OperatorFor(uint8_t blendMode) {
  switch (blendMode) {
    case kBlendMultiply: return CAIRO_OPERATOR_MULTIPLY;
    case kBlendScreen: return CAIRO_OPERATOR_SCREEN;
    default: return CAIRO_OPERATOR_OVER;
  }
}

// The level is a transparency: 0 keeps the alpha and 255 removes it. Alpha 200 at level 128 gives
// (127 * 200 + 127) / 255 = 100.
int ScaledAlpha(int alpha, int level) { return ((255 - level) * alpha + 127) / 255; }

// Cairo's ARGB32 stores colour already multiplied by alpha. A channel of 255 at alpha 128 becomes
// 128, and the rounding cannot lift a channel above the alpha.
uint32_t Premultiplied(Color c, int alpha) {
  const auto pm = [alpha](int channel) { return uint32_t((alpha * channel + 127) / 255); };
  return uint32_t(alpha) << 24 | pm(ColorRed(c)) << 16 | pm(ColorGreen(c)) << 8 | pm(ColorBlue(c));
}

// The integer device box of a user-space box under `m`, grown by `margin`
// pixels and clipped to the target; empty (w or h 0) when nothing is left.
struct DeviceBox {
  int x = 0, y = 0, w = 0, h = 0;
};

DeviceBox DeviceBoxOf(double x0, double y0, double x1, double y1, const AffineMatrix2D& m, int margin, int width,
                      int height) {
  double lo[2] = {INFINITY, INFINITY}, hi[2] = {-INFINITY, -INFINITY};
  // All four corners are mapped, since under a rotation or skew any of them can be the outermost.
  for (Point p : {Point{x0, y0}, Point{x1, y0}, Point{x1, y1}, Point{x0, y1}}) {
    const Point q = m.Map(p);
    lo[0] = std::min(lo[0], q.x), lo[1] = std::min(lo[1], q.y);
    hi[0] = std::max(hi[0], q.x), hi[1] = std::max(hi[1], q.y);
  }
  for (double v : {lo[0], lo[1], hi[0], hi[1]}) {
    // An infinite bound would otherwise pass through the clamp and select the whole target;
    // throwing drops the object instead.
    if (!std::isfinite(v)) throw RenderError("Non-finite paint bounds");
  }
  // Clamps while still in double, so far-off coordinates cannot overflow the int. Edges at 10.4
  // and 20.6 with margin 1 give x 9 and a right edge of 22, so w 13.
  const auto clampTo = [](double v, int limit) { return int(std::clamp(v, 0.0, double(limit))); };
  DeviceBox box;
  box.x = clampTo(std::floor(lo[0]) - margin, width);
  box.y = clampTo(std::floor(lo[1]) - margin, height);
  box.w = clampTo(std::ceil(hi[0]) + margin, width) - box.x;
  box.h = clampTo(std::ceil(hi[1]) + margin, height) - box.y;
  if (box.w < 1 || box.h < 1) box.w = box.h = 0;
  return box;
}

// Saves the context and restores it when the scope ends, exceptions included.
struct SavedState {
  cairo_t* cr;
  // Cairo does not save the current path with the rest of its state, so the drawing methods clear
  // it themselves with cairo_new_path.
  explicit SavedState(cairo_t* c) : cr(c) { cairo_save(cr); }
  ~SavedState() { cairo_restore(cr); }
  SavedState(const SavedState&) = delete;
  SavedState& operator=(const SavedState&) = delete;
};

// Owns one reference to a surface and drops it at the end of the scope, also when a RenderError
// passes through. Copying is ruled out because two owners would release the same reference twice.
struct SurfaceRef {
  cairo_surface_t* s;
  explicit SurfaceRef(cairo_surface_t* surface) : s(surface) {}
  ~SurfaceRef() {
    if (s) cairo_surface_destroy(s);
  }
  SurfaceRef(const SurfaceRef&) = delete;
  SurfaceRef& operator=(const SurfaceRef&) = delete;
};

// An ARGB32 surface of w × h, checked.
cairo_surface_t* NewSurface(int w, int h, const char* failure) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    // Cairo reports failure through an error surface rather than null, so the status has to be
    // asked for.
    cairo_surface_destroy(s);
    throw RenderError(failure);
  }
  return s;
}

}  // namespace

// Fills each line with as many words as fit and starts a new paragraph at each line feed. The
// result has at least one line, even for an empty text, and `measure` must give widths in the same
// unit as `width`.
std::vector<std::string> WrapLabelText(const std::string& text, double width,
                                       const std::function<double(const std::string&)>& measure) {
  std::vector<std::string> lines;
  // The length in bytes of the UTF-8 sequence that starts with `lead`.
  const auto sequence = [](unsigned char lead) { return lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1; };
  size_t start = 0;
  while (true) {
    const size_t end = text.find('\n', start);
    const std::string paragraph = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    std::string line;
    size_t i = 0;
    while (i < paragraph.size()) {
      // The next word with the spaces before it.
      size_t wordEnd = i;
      while (wordEnd < paragraph.size() && paragraph[wordEnd] == ' ') ++wordEnd;
      while (wordEnd < paragraph.size() && paragraph[wordEnd] != ' ') ++wordEnd;
      const std::string word = paragraph.substr(i, wordEnd - i);
      // A line that holds nothing but spaces takes the word whatever its width. That way no blank
      // line is pushed ahead of an overlong word, which is broken up below.
      if (measure(line + word) <= width || line.find_first_not_of(' ') == std::string::npos) {
        line += word;
      } else {
        lines.push_back(line);
        // The spaces before a word vanish at a wrap: "ab cd" in a width of three characters gives
        // "ab" and "cd". The min covers a word of spaces alone, where the search finds nothing and
        // the new line starts empty.
        line = word.substr(std::min(word.find_first_not_of(' '), word.size()));
      }
      // A word wider than the box on a line of its own is broken between
      // characters.
      if (measure(line) > width) {
        std::string piece;
        double used = 0;
        for (size_t k = 0; k < line.size();) {
          // Limited to the bytes left, so a sequence cut off at the end of the text is not read
          // past it.
          const size_t n = std::min<size_t>(line.size() - k, sequence(static_cast<unsigned char>(line[k])));
          const std::string character = line.substr(k, n);
          const double advance = measure(character);
          // A piece takes its first character even when that alone is too wide, so the loop moves
          // on and pushes no empty pieces.
          if (!piece.empty() && used + advance > width) {
            lines.push_back(piece);
            piece.clear();
            used = 0;
          }
          piece += character;
          used += advance;
          k += n;
        }
        // The last piece stays open, and the next word may still join it.
        line = piece;
      }
      i = wordEnd;
    }
    // Pushed even when empty, so blank paragraphs keep their height.
    lines.push_back(line);
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return lines;
}

// Finds the largest scale between a quarter and 1 at which the text fits, and returns the font
// size with the lines wrapped for it. `measure` and `lineHeight` refer to `fontSize` throughout;
// the box is scaled instead of the font, so no new font metrics are needed during the search.
LabelFit FitLabelText(const std::string& text, double width, double height, double fontSize, double lineHeight,
                      const std::function<double(const std::string&)>& measure) {
  // Drawing at scale x the label's size is wrapping at its size into width / x.
  double widest = 0;
  for (size_t i = 0; i < text.size();) {
    const size_t end = std::min(text.find_first_of(" \n", i), text.size());
    // The widest single word decides how far the text must shrink to keep its words whole, since
    // WrapLabelText would break one that is too wide.
    if (end > i) widest = std::max(widest, measure(text.substr(i, end - i)));
    i = end + 1;
  }
  const auto fits = [&](double scale, std::vector<std::string>& lines) {
    lines = WrapLabelText(text, width / scale, measure);
    // Three lines of height 20 in a box 45 high pass from scale 0.75 downwards, provided the
    // widest word fits the width there as well.
    return widest * scale <= width && double(lines.size()) * lineHeight * scale <= height;
  };
  constexpr double kSmallestScale = 0.25;
  LabelFit fit{fontSize, {}};
  if (fits(1, fit.lines)) return fit;
  double low = kSmallestScale, high = 1;
  std::vector<std::string> lines;
  // When even a quarter of the size does not fit, `low` stays there with the lines wrapped for it,
  // and drawLabel's clip cuts off what sticks out.
  if (fits(low, fit.lines)) {
    // Fewer lines never need more room, so the sizes that fit are all those
    // below the largest one.
    for (int i = 0; i < 32; ++i) {
      // `low` is a scale that fits and `high` one that does not. The lines are stored only
      // together with `low`, so size and wrapping belong together; 32 halvings narrow the gap of
      // 0.75 to under a billionth.
      const double middle = (low + high) / 2;
      if (fits(middle, lines)) {
        low = middle;
        fit.lines = lines;
      } else {
        high = middle;
      }
    }
  }
  fit.fontSize = fontSize * low;
  return fit;
}

// Returns a new surface the caller must destroy, and throws instead of returning null. The buffer
// length is checked against the size before the pixels are copied.
cairo_surface_t* SurfaceFromImage(const platform::RasterImage& image) {
  if (image.width <= 0 || image.height <= 0 || uint64_t(image.width) * uint64_t(image.height) > kMaxRenderPixels ||
      image.pixels.size() != size_t(image.width) * size_t(image.height) * 4) {
    throw RenderError("Invalid host pixels");
  }
  cairo_surface_t* s = typeset::SurfaceFromPicture(image);
  if (!s) throw RenderError("Cannot copy host pixels");
  return s;
}

platform::RasterImage ImageFromSurface(cairo_surface_t* surface) {
  // Finishes pending drawing, so the bytes read below are the final ones.
  cairo_surface_flush(surface);
  platform::RasterImage out;
  out.width = cairo_image_surface_get_width(surface);
  out.height = cairo_image_surface_get_height(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  out.pixels.resize(size_t(out.width) * out.height * 4);
  uint8_t* dst = out.pixels.data();
  for (int y = 0; y < out.height; ++y) {
    // Rows are found through the stride, which may be wider than the pixels. Each pixel is read as
    // one 32-bit word, so the shifts hold for either byte order.
    const auto* row = reinterpret_cast<const uint32_t*>(data + size_t(y) * stride);
    for (int x = 0; x < out.width; ++x, dst += 4) {
      const uint32_t p = row[x];
      const uint32_t a = p >> 24;
      // Undoes the multiplication by alpha with rounding: a stored 64 at alpha 128 gives (16320 +
      // 64) / 128 = 128. A fully transparent pixel has no colour left and becomes 0, which also
      // avoids dividing by zero.
      const auto un = [a](uint32_t c) { return uint8_t(a == 0 ? 0 : std::min<uint32_t>(255, (c * 255 + a / 2) / a)); };
      dst[0] = un((p >> 16) & 255);
      dst[1] = un((p >> 8) & 255);
      dst[2] = un(p & 255);
      dst[3] = uint8_t(a);
    }
  }
  return out;
}

CairoRenderSink::CairoRenderSink(cairo_surface_t* target, BitmapLookup images)
    : cr_(cairo_create(target)),
      width_(cairo_image_surface_get_width(target)),
      height_(cairo_image_surface_get_height(target)),
      images_(std::move(images)) {
  // A destructor does not run for an object whose constructor throws, so the context is released
  // here.
  if (cairo_status(cr_) != CAIRO_STATUS_SUCCESS) {
    cairo_destroy(cr_);
    throw RenderError("Cannot allocate paint target");
  }
}

CairoRenderSink::~CairoRenderSink() { cairo_destroy(cr_); }

void CairoRenderSink::setTransform(const AffineMatrix2D& m) {
  if (!Invertible(m)) throw RenderError("Singular paint transform");
  const cairo_matrix_t cm = ToCairo(m);
  cairo_set_matrix(cr_, &cm);
  // Updated only after the check and Cairo's own matrix, so a refused transform leaves both at the
  // previous one.
  current_ = m;
}

void CairoRenderSink::pushClip(const Rect& r) {
  // cairo_save keeps Cairo's matrix but knows nothing of current_, so that copy goes on a stack of
  // its own and popClip restores the two together.
  savedTransforms_.push_back(current_);
  cairo_save(cr_);
  cairo_new_path(cr_);
  cairo_rectangle(cr_, r.x0, r.y0, r.x1 - r.x0, r.y1 - r.y0);
  cairo_clip(cr_);
}

void CairoRenderSink::popClip() {
  // A restore without a matching save would put the context into a lasting error state.
  if (savedTransforms_.empty()) throw RenderError("Unbalanced paint clip");
  cairo_restore(cr_);
  current_ = savedTransforms_.back();
  savedTransforms_.pop_back();
}

// Paints the current path, which the caller has built, and uses it up. For a stroke the width, cap
// and join must be set beforehand, because they also decide the extents measured here.
void CairoRenderSink::FillOrStroke(const Paint& paint, const Transparency& transparency, bool stroke) {
  SavedState saved(cr_);
  cairo_set_operator(cr_, OperatorFor(transparency.blendMode));
  if (paint.kind == kPaintFlat && transparency.kind == kPaintFlat) {
    const Color c = paint.colors[0];
    const int alpha = ScaledAlpha(ColorAlpha(c), transparency.levels[0]);
    cairo_set_source_rgba(cr_, ColorRed(c) / 255.0, ColorGreen(c) / 255.0, ColorBlue(c) / 255.0, alpha / 255.0);
  } else {
    // Every other paint is evaluated per device pixel over the geometry's
    // device box, so all kinds and spreads look the same on every back end.
    if (!Invertible(current_)) throw RenderError("Singular paint mapping");
    double x0, y0, x1, y1;
    if (stroke) {
      cairo_stroke_extents(cr_, &x0, &y0, &x1, &y1);
    } else {
      cairo_fill_extents(cr_, &x0, &y0, &x1, &y1);
    }
    // Cairo reports the extents in user space, so they are mapped by current_. The extra pixel
    // covers the partly covered pixels along the edges.
    const DeviceBox box = DeviceBoxOf(x0, y0, x1, y1, current_, 1, width_, height_);
    if (box.w == 0) {
      // Nothing falls on the target. The fill or stroke that would use up the path is skipped, so
      // it is cleared here.
      cairo_new_path(cr_);
      return;
    }
    SurfaceRef texture(NewSurface(box.w, box.h, "Paint texture allocation failed"));
    cairo_surface_flush(texture.s);
    unsigned char* data = cairo_image_surface_get_data(texture.s);
    const int stride = cairo_image_surface_get_stride(texture.s);
    const AffineMatrix2D inverse = current_.Inverse();
    for (int i = 0; i < box.h; ++i) {
      auto* row = reinterpret_cast<uint32_t*>(data + size_t(i) * stride);
      for (int j = 0; j < box.w; ++j) {
        // Takes the centre of the device pixel back into user space, where paint and transparency
        // have their geometry.
        const Point p = inverse.Map({box.x + j + 0.5, box.y + i + 0.5});
        const Color c = paint.ColorAt(p);
        row[j] = Premultiplied(c, ScaledAlpha(ColorAlpha(c), transparency.LevelAt(p)));
      }
    }
    // Tells Cairo that the pixels were changed behind its back.
    cairo_surface_mark_dirty(texture.s);
    // Cairo fixes a source's position by the matrix in force when it is set, so under the identity
    // texture pixels match device pixels one to one. The matrix is then put back for the stroke
    // width; the path was transformed when it was built and does not move. The source keeps its
    // own reference to the texture, which outlives the block's SurfaceRef that way.
    cairo_identity_matrix(cr_);
    cairo_set_source_surface(cr_, texture.s, box.x, box.y);
    const cairo_matrix_t cm = ToCairo(current_);
    cairo_set_matrix(cr_, &cm);
  }
  if (stroke) {
    cairo_stroke(cr_);
  } else {
    cairo_fill(cr_);
  }
}

void CairoRenderSink::drawPath(const Path& path, const PathStyle& style) {
  if (path.Empty()) return;
  cairo_new_path(cr_);
  if (style.filled) {
    // The fill runs on the closed contours and the outline on the path as it stands, so the path
    // is built separately for each. The outline comes second and lies on top of the fill.
    const Path closed = path.ClosedContours();
    if (!closed.Empty()) {
      AddPath(cr_, closed);
      cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_WINDING);
      FillOrStroke(style.fill, style.fillTransparency, false);
    }
  }
  if (style.stroked && style.width > 0) {
    cairo_new_path(cr_);
    AddPath(cr_, path);
    SavedState saved(cr_);
    // Measured in user space, so the line grows with the transform: a width of 3 at scale 2 covers
    // 6 pixels.
    cairo_set_line_width(cr_, style.width);
    cairo_set_line_cap(cr_, style.lineCap == kCapRound    ? CAIRO_LINE_CAP_ROUND
                            : style.lineCap == kCapSquare ? CAIRO_LINE_CAP_SQUARE
                                                          : CAIRO_LINE_CAP_BUTT);
    cairo_set_line_join(cr_, style.lineJoin == kJoinMiter   ? CAIRO_LINE_JOIN_MITER
                             : style.lineJoin == kJoinBevel ? CAIRO_LINE_JOIN_BEVEL
                                                            : CAIRO_LINE_JOIN_ROUND);
    FillOrStroke(style.outline, style.outlineTransparency, true);
  }
  cairo_new_path(cr_);
}

// Paints the looked-up bitmap into the object's pixelWidth × pixelHeight box, placed by the
// object's transform and then by `world`. It sets its own matrix and restores the previous one, so
// current_ is neither read nor changed.
void CairoRenderSink::drawImage(const ImageObject& image, const AffineMatrix2D& world) {
  if (!images_) throw RenderError("No image provider");
  const platform::RasterImage* pixels = images_(static_cast<uint32_t>(image.pictureKey));
  if (!pixels) throw RenderError("Missing floating image");
  if (!Invertible(world) || !Invertible(image.transform) || image.pixelWidth == 0 || image.pixelHeight == 0) {
    throw RenderError("Singular image mapping");
  }
  SurfaceRef source(SurfaceFromImage(*pixels));
  const AffineMatrix2D placed = world * image.transform;
  // Maps bitmap pixels to the object's box, whose size may differ from the bitmap's: a bitmap 800
  // wide for a pixelWidth of 400 is scaled by 0.5.
  const AffineMatrix2D toPicture =
      placed * AffineMatrix2D::Scaling(double(image.pixelWidth) / pixels->width,
                                       double(image.pixelHeight) / pixels->height);
  SavedState saved(cr_);
  cairo_new_path(cr_);
  cairo_set_operator(cr_, OperatorFor(image.style.fillTransparency.blendMode));
  const cairo_matrix_t cm = ToCairo(toPicture);
  cairo_set_matrix(cr_, &cm);
  cairo_set_source_surface(cr_, source.s, 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr_), CAIRO_FILTER_GOOD);
  cairo_rectangle(cr_, 0, 0, pixels->width, pixels->height);
  // Painting covers the whole target, so this clip is what confines it to the picture.
  cairo_clip(cr_);
  const Transparency& t = image.style.fillTransparency;
  // Only the alpha of the fill colour is used, as the overall opacity of the picture.
  const int alpha = ColorAlpha(image.style.fill.colors[0]);
  if (t.kind == kPaintFlat) {
    cairo_paint_with_alpha(cr_, ScaledAlpha(alpha, t.levels[0]) / 255.0);
    return;
  }
  const DeviceBox box = DeviceBoxOf(0, 0, image.pixelWidth, image.pixelHeight, placed, 2, width_, height_);
  if (box.w == 0) return;
  // A graded transparency needs a value per pixel: an eight-bit mask holds the remaining alpha,
  // and the picture is painted through it.
  SurfaceRef mask(cairo_image_surface_create(CAIRO_FORMAT_A8, box.w, box.h));
  if (cairo_surface_status(mask.s) != CAIRO_STATUS_SUCCESS) throw RenderError("Image layer allocation failed");
  cairo_surface_flush(mask.s);
  unsigned char* data = cairo_image_surface_get_data(mask.s);
  const int stride = cairo_image_surface_get_stride(mask.s);
  // Undoes `world` but not the image's own transform, since the transparency's geometry lies in
  // the space that transform maps into.
  const AffineMatrix2D inverse = world.Inverse();
  for (int i = 0; i < box.h; ++i) {
    for (int j = 0; j < box.w; ++j) {
      const Point p = inverse.Map({box.x + j + 0.5, box.y + i + 0.5});
      data[size_t(i) * stride + j] = uint8_t(ScaledAlpha(alpha, t.LevelAt(p)));
    }
  }
  cairo_surface_mark_dirty(mask.s);
  // The mask is laid out in device pixels. Picture and clip keep the matrix they were set under
  // and do not move.
  cairo_identity_matrix(cr_);
  cairo_mask_surface(cr_, mask.s, box.x, box.y);
}

void CairoRenderSink::drawLabel(const AutoShapeText& label) {
  if (label.text.empty() || label.box.x0 >= label.box.x1 || label.box.y0 >= label.box.y1) return;
  // Written as a negation so that a NaN size is turned away too.
  if (!(label.fontSize > 0)) return;
  SavedState saved(cr_);
  cairo_new_path(cr_);
  const std::string family = platform::Utf16ToUtf8(label.fontFamily);
  cairo_select_font_face(cr_, family.c_str(), CAIRO_FONT_SLANT_NORMAL,
                         label.bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr_, label.fontSize);
  cairo_font_extents_t font;
  cairo_font_extents(cr_, &font);
  // A text that does not fit its box at the label's size is set smaller.
  const LabelFit fit = FitLabelText(platform::Utf16ToUtf8(label.text), label.box.x1 - label.box.x0,
                                    label.box.y1 - label.box.y0, label.fontSize, font.height,
                                    [this](const std::string& text) {
                                      // Measures at the font size set in the context, so that has
                                      // to stay label.fontSize until FitLabelText has returned.
                                      cairo_text_extents_t ext;
                                      cairo_text_extents(cr_, text.c_str(), &ext);
                                      return ext.x_advance;
                                    });
  const std::vector<std::string>& lines = fit.lines;
  if (fit.fontSize != label.fontSize) {
    cairo_set_font_size(cr_, fit.fontSize);
    // The line height and ascent used below must belong to the reduced size.
    cairo_font_extents(cr_, &font);
  }
  const double blockHeight = font.height * double(lines.size());
  // Centres the lines in the box and steps from its top to the first baseline. In a box from 0 to
  // 100, two lines of height 20 with an ascent of 15 have their baselines at 45 and 65.
  double y = (label.box.y0 + label.box.y1) / 2 - blockHeight / 2 + font.ascent;
  for (const std::string& line : lines) {
    cairo_text_extents_t ext;
    cairo_text_extents(cr_, line.c_str(), &ext);
    double x = label.box.x0;
    if (label.align == u"center") x = (label.box.x0 + label.box.x1 - ext.x_advance) / 2;
    if (label.align == u"right") x = label.box.x1 - ext.x_advance;
    cairo_move_to(cr_, x, y);
    // Adds the glyph outlines to the current path, so all lines are filled in one go and a
    // gradient runs across the whole label.
    cairo_text_path(cr_, line.c_str());
    y += font.height;
  }
  // The label is clipped to its box.
  cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_WINDING);
  const Paint paint = label.paint ? *label.paint : SolidPaint(label.color);
  // cairo_clip uses up the current path, so the glyphs are copied out first and appended again
  // once the box is set as the clip.
  cairo_path_t* glyphs = cairo_copy_path(cr_);
  cairo_new_path(cr_);
  cairo_rectangle(cr_, label.box.x0, label.box.y0, label.box.x1 - label.box.x0, label.box.y1 - label.box.y0);
  cairo_clip(cr_);
  cairo_append_path(cr_, glyphs);
  cairo_path_destroy(glyphs);
  FillOrStroke(paint, label.transparency, false);
}

// Draws one object and leaves its children to their own calls. `world` places the object in the
// drawing and `view` takes the drawing to target pixels, so the view is applied last.
void DrawObjectToSink(Document& drawing, uint32_t id, const AffineMatrix2D& world, const AffineMatrix2D& view,
                      IRenderSink& sink) {
  if (id == drawing.rootId) return;
  Node& node = drawing.GetNode(id);
  const AffineMatrix2D m = view * world;
  switch (node.Kind()) {
    case kGroup: return;
    case kPath: {
      const auto& object = std::get<PathObject>(node.payload);
      if (object.path.Empty()) return;
      sink.setTransform(m);
      sink.drawPath(object.path, object.style);
      return;
    }
    case kShape: {
      auto& shape = std::get<ShapeObject>(node.payload);
      const Path& outline = shape.Outline();
      if (outline.Empty()) return;
      sink.setTransform(m);
      sink.drawPath(outline, shape.style);
      return;
    }
    case kTextBox: {
      auto& box = std::get<TextBox>(node.payload);
      // Has to run before groups and outline are read, as it brings the text layout up to date;
      // this is one reason the drawing is passed as mutable.
      box.EnsureLayout();
      // A group colour of 0 means the box's own style, so a text without coloured runs is drawn as
      // a single outline.
      if (box.groups.size() == 1 && box.groups[0].color == 0) {
        if (box.outline.Empty()) return;
        sink.setTransform(m);
        sink.drawPath(box.outline, box.style);
        return;
      }
      sink.setTransform(m);
      for (const TextBox::OutlineGroup& group : box.groups) {
        if (group.path.Empty()) continue;
        PathStyle style = box.style;
        if (group.color != 0) {
          const uint32_t c = group.color;  // ARGB
          // 0xFF336699 gives red 51, green 102, blue 153 and alpha 255. Only the fill is replaced;
          // the outline stays as the box has it.
          style.fill = SolidPaint(MakeColor(uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c), uint8_t(c >> 24)));
          style.filled = true;
        }
        sink.drawPath(group.path, style);
      }
      return;
    }
    case kImage: {
      auto& image = std::get<ImageObject>(node.payload);
      // An image without size is passed over here; drawImage would throw for it, and it would be
      // listed as skipped.
      if (image.pixelWidth < 1 || image.pixelHeight < 1) return;
      sink.drawImage(image, m);
      if (image.style.stroked) {
        PathStyle frame = image.style;
        // Without this the frame's fill would cover the picture just drawn.
        frame.filled = false;
        sink.setTransform(m);
        sink.drawPath(image.Outline(), frame);
      }
      return;
    }
    case kAutoShape: {
      const auto& shape = std::get<AutoShape>(node.payload);
      const AffineMatrix2D& t = shape.transform;
      if (shape.cage) {
        const Cage& cage = *shape.cage;
        // A cage bends the shape, which no matrix can express, so only `m` goes to the sink. The
        // shape's own transform and the warp are applied to the nodes themselves, in that order,
        // on a copy.
        sink.setTransform(m);
        for (const AutoShapePath& piece : shape.paths) {
          if (piece.path.Empty()) continue;
          Path nodes = piece.path;
          for (PathNode& n : nodes.nodes) n.SetPosition(t.Map(n.Position()));
          cage.WarpPath(nodes, 2);
          PathStyle style = piece.style;
          // The nodes have already been moved by t, so the style has to follow, or gradients would
          // stay at the old place.
          style.Transform(t);
          // A cage without width or height gives no rectangle to map from, so the paints then stay
          // as they are. Otherwise their geometry is carried onto the cage's four corners.
          if (cage.left < cage.right && cage.top < cage.bottom) {
            for (PaintGeometry* g : {static_cast<PaintGeometry*>(&style.fill), static_cast<PaintGeometry*>(&style.outline),
                                     static_cast<PaintGeometry*>(&style.fillTransparency),
                                     static_cast<PaintGeometry*>(&style.outlineTransparency)}) {
              MapPaintGeometryToQuad(*g, cage.left, cage.top, cage.right, cage.bottom, cage.tl, cage.tr, cage.br,
                                     cage.bl);
            }
          }
          sink.drawPath(nodes, style);
        }
        for (const AutoShapeText& text : shape.texts) {
          const Point p = t.Map({(text.box.x0 + text.box.x1) / 2, (text.box.y0 + text.box.y1) / 2});
          // Text is not bent: it gets the cage's local transform at the centre of its box, so the
          // label moves and leans with the shape while its letters stay undistorted.
          sink.setTransform(m * cage.LocalTransform(p) * t);
          sink.drawLabel(text);
        }
      } else {
        // Without a cage the shape's transform fits into the matrix, so paths and styles are used
        // unchanged.
        sink.setTransform(m * t);
        for (const AutoShapePath& piece : shape.paths) {
          if (!piece.path.Empty()) sink.drawPath(piece.path, piece.style);
        }
        for (const AutoShapeText& text : shape.texts) sink.drawLabel(text);
      }
      return;
    }
  }
}

DrawingRender RenderDrawingToBitmap(const platform::RasterImage* picture, Document& drawing, int width, int height,
                                    const AffineMatrix2D& view, const BitmapLookup& images,
                                    const std::optional<AffineMatrix2D>& pictureTransform) {
  DrawingRender out;
  if (width <= 0 || height <= 0 || uint64_t(width) * uint64_t(height) > kMaxRenderPixels) return out;
  cairo_surface_t* raw = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  SurfaceRef target(raw);
  if (cairo_surface_status(raw) != CAIRO_STATUS_SUCCESS) return out;
  try {
    if (picture && picture->width > 0) {
      SurfaceRef source(SurfaceFromImage(*picture));
      cairo_t* cr = cairo_create(raw);
      // Without a transform of its own the picture follows the view. Callers whose picture already
      // has the target's size pass the identity.
      const cairo_matrix_t cm = ToCairo(pictureTransform.value_or(view));
      cairo_set_matrix(cr, &cm);
      cairo_set_source_surface(cr, source.s, 0, 0);
      cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
      // Edge pixels are repeated outwards, so an enlarged picture keeps
      // opaque borders.
      cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
      cairo_rectangle(cr, 0, 0, picture->width, picture->height);
      cairo_fill(cr);
      cairo_destroy(cr);
    }
  } catch (const RenderError&) {
    return out;
  }
  // The walk is finished before any drawing starts, because DrawObjectToSink may change nodes
  // while it lays them out. The list keeps the order of the walk, so later objects cover earlier
  // ones.
  std::vector<std::pair<uint32_t, AffineMatrix2D>> visible;
  drawing.ForEachVisible(drawing.rootId,
                         [&](uint32_t id, const AffineMatrix2D& world) { visible.emplace_back(id, world); });
  {
    // The inner scope destroys the sink and its context before the pixels are read back.
    CairoRenderSink sink(raw, images);
    for (const auto& [id, world] : visible) {
      try {
        DrawObjectToSink(drawing, id, world, view, sink);
      } catch (const std::exception&) {
        // The loop goes on with the next object. Parts of this one painted before the exception
        // stay in the picture.
        out.skipped.push_back(id);
      }
    }
  }
  out.image = ImageFromSurface(raw);
  return out;
}

}  // namespace pathlib
