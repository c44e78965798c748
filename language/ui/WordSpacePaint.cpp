// The word space's painting, its layer cache and its supersampled frame.
#include "language/ui/WordSpacePaint.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "language/ui/SynonymText.h"
#include "platform/TextConvert.h"
#include "ui/TextMeasurer.h"

namespace language::ui {
namespace {

// Swaps the red and blue bytes, because ColorRef keeps red in the low byte: 0xE7B060 becomes
// 0x60B0E7. The top byte is dropped, so opacity has to be passed separately to Source or Stop.
constexpr ::ui::ColorRef Argb(uint32_t argb) {  // the fixed colours, written as ARGB
  return ((argb & 0xFF) << 16) | (argb & 0xFF00) | ((argb >> 16) & 0xFF);
}
// The two sky colours feed both PaintBackdrop and WordSpaceBackgroundColorAt, so the painted sky
// and the colour computed for the pills change together.
constexpr ::ui::ColorRef kSkyTop = Argb(0x0E1226), kSkyBottom = Argb(0x03040A), kGold = Argb(0xE7B060);
constexpr ::ui::ColorRef kPill = Argb(0x0A0D1C), kPillHover = Argb(0x2A3A58), kPillOutline = Argb(0x7A8CC0),
                         kActiveOutline = Argb(0x9C8F6D), kPillHighlight = Argb(0xC8D4F4),
                         kActiveHighlight = Argb(0xF6E6BC), kWordText = Argb(0xBCCCF6), kActiveText = Argb(0xF0DCA8),
                         kCentreText = Argb(0xFFF4DC), kBrightText = Argb(0xD8DEEE), kDimText = Argb(0xA2ACC6),
                         kPrimaryFill = Argb(0x3A2E18);

// One soft light in the sky. cx and cy place its middle as parts of the scene's width and height;
// drift turns a camera coordinate into the angle of a sine, so a larger value makes the light sway
// faster.
struct Glow {
  int32_t layer;
  ::ui::ColorRef colour;
  // Opacity at the middle of the glow, out of 255.
  int alpha;
  double width, height, cx, cy, drift;  // size as parts of the scene's
};
// This table drives painting, preparing and the choice of painter, so an entry added here is
// picked up by all three. Each entry needs its own layer id, since the cache and the painter
// lookup tell glows apart by it.
constexpr Glow kGlows[] = {{kWordSpaceGlowA, Argb(0x2A3C84), 0x28, 1.0, 0.75, 0.22, 0.30, 0.0011},
                           {kWordSpaceGlowB, Argb(0x5A324A), 0x22, 0.85, 0.6, 0.80, 0.72, 0.0009},
                           {kWordSpaceGlowC, Argb(0x3E2C6E), 0x1A, 0.7, 0.45, 0.58, 0.12, 0.0013}};

void Source(cairo_t* cr, ::ui::ColorRef c, double alpha = 1.0) {
  cairo_set_source_rgba(cr, ::ui::RedOf(c) / 255.0, ::ui::GreenOf(c) / 255.0, ::ui::BlueOf(c) / 255.0, alpha);
}

void Stop(cairo_pattern_t* pattern, double at, ::ui::ColorRef c, double alpha) {
  cairo_pattern_add_color_stop_rgba(pattern, at, ::ui::RedOf(c) / 255.0, ::ui::GreenOf(c) / 255.0,
                                    ::ui::BlueOf(c) / 255.0, alpha);
}

// Each channel int(from + (to - from) x r + 0.5).
::ui::ColorRef Mix(::ui::ColorRef from, ::ui::ColorRef to, double r) {
  // With r from 0 to 1 the result stays between the two channels and adding 0.5 rounds it: from
  // 100 to 50 at 0.5 gives 75.
  const auto channel = [r](int a, int b) { return static_cast<int>(a + (b - a) * r + 0.5); };
  return ::ui::MakeColor(channel(::ui::RedOf(from), ::ui::RedOf(to)), channel(::ui::GreenOf(from), ::ui::GreenOf(to)),
                         channel(::ui::BlueOf(from), ::ui::BlueOf(to)));
}

// An ellipse filling (0, 0, w, h) whose colour fades from `alpha` at the
// middle to nothing at the edge.
void PaintGlow(cairo_t* cr, double w, double h, ::ui::ColorRef colour, int alpha) {
  // A zero scale would put the cairo context into an error state that sticks and stops all later
  // drawing on it.
  if (w <= 0 || h <= 0) return;
  cairo_save(cr);
  cairo_translate(cr, w / 2, h / 2);
  // Maps the unit circle to the ellipse, so the gradient and the arc below can both use radius 1.
  cairo_scale(cr, w / 2, h / 2);
  cairo_pattern_t* glow = cairo_pattern_create_radial(0, 0, 0, 0, 0, 1);
  Stop(glow, 0, colour, alpha / 255.0);
  Stop(glow, 1, colour, 0);
  cairo_set_source(cr, glow);
  cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
  cairo_fill(cr);
  // Gives up this function's reference; the context holds its own for as long as the pattern is
  // its source.
  cairo_pattern_destroy(glow);
  cairo_restore(cr);
}

// The sky's gradient, then black growing to alpha 0x60 at an ellipse 1.6
// times the size.
void PaintBackdrop(cairo_t* cr, double w, double h) {
  // The sky is drawn opaque and covers whatever was in the rectangle before.
  cairo_pattern_t* sky = cairo_pattern_create_linear(0, 0, 0, h);
  Stop(sky, 0, kSkyTop, 1);
  Stop(sky, 1, kSkyBottom, 1);
  cairo_set_source(cr, sky);
  cairo_rectangle(cr, 0, 0, w, h);
  cairo_fill(cr);
  cairo_pattern_destroy(sky);
  if (w <= 0 || h <= 0) return;
  cairo_save(cr);
  cairo_translate(cr, w / 2, h / 2);
  // Radii of 0.8 times the size make an ellipse 1.6 times as wide and high. A corner lies at
  // sqrt(2) / 1.6 = 0.88 of the way to its edge, so the corners are darkened too, to about alpha
  // 85. WordSpaceBackgroundColorAt repeats this sum and has to change with it.
  cairo_scale(cr, 0.8 * w, 0.8 * h);
  cairo_pattern_t* vignette = cairo_pattern_create_radial(0, 0, 0, 0, 0, 1);
  cairo_pattern_add_color_stop_rgba(vignette, 0, 0, 0, 0, 0);
  cairo_pattern_add_color_stop_rgba(vignette, 1, 0, 0, 0, 0x60 / 255.0);
  cairo_set_source(cr, vignette);
  cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
  cairo_fill(cr);
  cairo_pattern_destroy(vignette);
  cairo_restore(cr);
}

::ui::ColorRef StarColourOf(StarColour colour) {
  switch (colour) {
    case StarColour::kBlue: return Argb(0x9CB8F4);
    case StarColour::kWarm: return Argb(0xEAD4AC);
    default: return Argb(0xA8B4D4);
  }
}

// Brings a value into the range from 0 up to size. fmod keeps the sign of its first argument, so
// -30 with size 800 gives -30 and is lifted to 770. The size must not be zero.
double Wrap(double value, double size) {
  const double m = std::fmod(value, size);
  return m < 0 ? m + size : m;
}

int TextWidth(SynonymFont font, float scale, std::string_view text) {
  return ::ui::DefaultTextMeasurer().TextWidth(SynonymFontSpec(font, 0, scale), platform::Utf8ToUtf16(text));
}

// Text centred horizontally in (x, width) and vertically in (y, height).
void CentredText(cairo_t* cr, SynonymFont font, float scale, std::string_view text, const PopupRect& box,
                 ::ui::ColorRef colour) {
  const int tw = TextWidth(font, scale, text);
  const int th = ::ui::DefaultTextMeasurer().TextHeight(SynonymFontSpec(font, 0, scale));
  // The horizontal start is rounded to a whole unit, while the vertical one keeps its fraction.
  DrawSynonymText(cr, font, 0, scale, text, static_cast<int>((box.width - tw) / 2.0 + box.x + 0.5),
                  box.y + (box.height - th) / 2.0, colour);
}

void PaintButton(cairo_t* cr, const PopupRect& r, const char* text, bool primary, bool enabled, float scale) {
  // A rectangle without width means the button is not part of this layout.
  if (r.width <= 0) return;
  if (primary) {
    RoundedRectPath(cr, r.x, r.y, r.width, r.height, 5);
    Source(cr, kPrimaryFill, (enabled ? 255 : 90) / 255.0);
    cairo_fill(cr);
  }
  // Moved in by half a unit so that a line one unit wide covers whole pixels instead of straddling
  // two rows.
  RoundedRectPath(cr, r.x + 0.5, r.y + 0.5, r.width - 1, r.height - 1, 5);
  Source(cr, kGold, (enabled ? 200 : 70) / 255.0);
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
  CentredText(cr, SynonymFont::kRow, scale, text, r, enabled ? kBrightText : kDimText);
}

// Draws each star at a place computed afresh from the camera, with no state kept between frames.
// During a flight a streak is drawn under the star.
void PaintStars(cairo_t* cr, const WordSpaceScene& scene) {
  const WordSpaceTransition& flight = scene.transition;
  const double flightLength = std::hypot(flight.dx, flight.dy);
  // At least 1, because Wrap divides by these sizes.
  const double w = std::max(1, scene.width);
  const double h = std::max(1, scene.height);
  for (const WordSpaceStar& star : WordSpaceStarField()) {
    // Parallax: a star at depth 4 moves as far as the camera, one at depth 8 half as far. Depth
    // must not be zero.
    const double p = 4 / star.depth;
    const double sx = Wrap(star.x - p * scene.camera.x, w);
    const double sy = Wrap(star.y - p * scene.camera.y, h);
    const ::ui::ColorRef colour = StarColourOf(star.colour);
    if (flight.streak > 0 && flightLength > 0) {
      // Nearer stars leave longer streaks, up to 30. With p 1, a flight of 200 and streak 1 the
      // length is 24; with p 2 it would be 48 and is cut to 30.
      const double length = std::min(30.0, p * 0.12 * flightLength * flight.streak);
      if (length >= 1) {
        const double x0 = static_cast<int>(sx) + star.size / 2;
        const double y0 = static_cast<int>(sy) + star.size / 2;
        Source(cr, colour, std::max(0, static_cast<int>(0.55 * star.alpha)) / 255.0);
        cairo_set_line_width(cr, star.size);
        cairo_move_to(cr, x0, y0);
        // Dividing by the flight's length leaves its direction alone; the test above keeps that
        // length from being zero.
        cairo_line_to(cr, x0 + flight.dx / flightLength * length, y0 + flight.dy / flightLength * length);
        cairo_stroke(cr);
      }
    }
    // Bright stars get a faint rim one unit wide on every side, at a fifth of their alpha: 200
    // gives 40.
    if (star.alpha > 190) {
      Source(cr, colour, star.alpha / 5 / 255.0);
      cairo_rectangle(cr, static_cast<int>(sx) - 1, static_cast<int>(sy) - 1, star.size + 2, star.size + 2);
      cairo_fill(cr);
    }
    // The star itself keeps its fractional position, so a slow camera moves it smoothly rather
    // than in whole steps.
    Source(cr, colour, std::min(255, star.alpha) / 255.0);
    cairo_rectangle(cr, sx, sy, star.size, star.size);
    cairo_fill(cr);
  }
}

// Paints from back to front: the centre's rings, the filled pill, outline, top highlight and word.
// Apart from the rings, the strengths follow label.alpha, so a distant word fades as a whole.
void PaintLabel(cairo_t* cr, const WordSpaceScene& scene, const WordSpaceLabel& label, const std::string& word,
                bool hover, float scale) {
  const PopupRect& b = label.box;
  const double radius = label.centre ? 8 : 6;
  if (label.centre) {
    // The widest ring is the faintest. The strokes overlap, so the gold grows stronger towards the
    // edge; their inner halves are covered by the fill that follows.
    for (const auto& [lineWidth, alpha] : {std::pair{9.0, 0x12}, std::pair{6.0, 0x1E}, std::pair{4.0, 0x32}, std::pair{2.0, 0x5A}}) {
      RoundedRectPath(cr, b.x + 0.5, b.y + 0.5, b.width - 1, b.height - 1, radius);
      Source(cr, kGold, alpha / 255.0);
      cairo_set_line_width(cr, lineWidth);
      cairo_stroke(cr);
    }
  }
  // The pill takes the sky behind it, mixed towards the pill colour as far
  // as the label is bright.
  const int alpha = label.alpha;
  ::ui::ColorRef fill = Mix(WordSpaceBackgroundColorAt(scene, b.x + b.width / 2.0, b.y + b.height / 2.0), kPill,
                            std::clamp(static_cast<int>(0.62 * alpha), 0, 255) / 255.0);
  // The hover colour is mixed in after the sky and in proportion to alpha, so a dim label also
  // lights up less.
  if (hover) fill = Mix(fill, kPillHover, std::clamp(static_cast<int>(0.55 * alpha), 0, 255) / 255.0);
  RoundedRectPath(cr, b.x, b.y, b.width, b.height, radius);
  // The fill is opaque, so stars and the trail do not show through the word, although a dim pill
  // looks transparent because its colour is close to the sky's.
  Source(cr, fill);
  cairo_fill(cr);
  RoundedRectPath(cr, b.x + 0.5, b.y + 0.5, b.width - 1, b.height - 1, radius);
  // At alpha 255 the outline gets 81, or 153 under the pointer.
  Source(cr, label.fromActiveDictionary ? kActiveOutline : kPillOutline,
         static_cast<int>(alpha * (hover ? 0.6 : 0.32)) / 255.0);
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
  // Equal to the corner radius, which keeps the highlight on the straight part of the top edge.
  const double inset = label.centre ? 8 : 6;
  Source(cr, label.fromActiveDictionary ? kActiveHighlight : kPillHighlight,
         static_cast<int>(alpha * (hover ? 0.2 : 0.11)) / 255.0);
  cairo_move_to(cr, b.x + inset, b.y + 1.5);
  cairo_line_to(cr, b.x + b.width - inset, b.y + 1.5);
  cairo_stroke(cr);
  const ::ui::ColorRef text = label.centre ? kCentreText : label.fromActiveDictionary ? kActiveText : kWordText;
  // The text colour is mixed from the fill rather than drawn with transparency: at alpha 0 the
  // word has the pill's own colour and disappears into it.
  CentredText(cr, label.centre ? SynonymFont::kSheetHeading : SynonymFont::kWordSpaceLabel, scale, word, b,
              Mix(fill, text, alpha / 255.0));
}

}  // namespace

// The returned painter draws into (0, 0, w, h), so the caller must first move the origin to the
// layer's corner. It can fill a cached picture or draw straight to the target.
WordSpaceLayerPainter WordSpaceLayerPainterFor(int32_t layer) {
  if (layer == kWordSpaceBackdrop) return PaintBackdrop;
  if (layer == kWordSpaceCentreHalo) {
    return [](cairo_t* cr, double w, double h) { PaintGlow(cr, w, h, kGold, 0x22); };
  }
  for (const Glow& glow : kGlows) {
    if (glow.layer == layer) {
      return [glow](cairo_t* cr, double w, double h) { PaintGlow(cr, w, h, glow.colour, glow.alpha); };
    }
  }
  // An unknown layer gets a painter that draws nothing, so the result can be called without a
  // check.
  return [](cairo_t*, double, double) {};
}

// The cache holds one reference to each stored surface and releases it here.
WordSpaceLayerCache::~WordSpaceLayerCache() {
  for (Entry& entry : entries_) cairo_surface_destroy(entry.surface);
}

// The surface returned stays owned by the cache. It may be released by a later call for the same
// layer and scale at another size, so use it at once and do not destroy it.
cairo_surface_t* WordSpaceLayerCache::Get(int32_t layer, int32_t scale, int width, int height,
                                          const WordSpaceLayerPainter& painter) {
  if (width <= 0 || height <= 0 || scale < 1) return nullptr;
  const WordSpaceLayerKey key{layer, scale, width, height};
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    if (it->key == key) return it->surface;
    // One picture is kept for each pair of layer and scale. A new size replaces the old picture,
    // so resizing the window does not make the cache grow, and pictures at the other scales stay.
    if (it->key.layer == layer && it->key.scale == scale) {
      cairo_surface_destroy(it->surface);
      entries_.erase(it);
      // The iterator is invalid after the erase, so the loop has to end here.
      break;
    }
  }
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width * scale, height * scale);
  // On failure cairo returns an error surface rather than null, and that still has to be
  // destroyed. Nothing is stored, so the next call tries again.
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return nullptr;
  }
  cairo_t* cr = cairo_create(surface);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_GOOD);
  // The painter works in scene units while the surface has more pixels: 400 x 300 at scale 2 is
  // painted into 800 x 600.
  cairo_scale(cr, scale, scale);
  painter(cr, width, height);
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  // Makes the surface count as width x height units when used as a source. Set after painting,
  // because together with cairo_scale above it would enlarge the drawing twice.
  cairo_surface_set_device_scale(surface, scale, scale);
  // Counts pictures really painted; a request answered from the cache leaves it unchanged.
  ++paints_;
  entries_.push_back({key, surface});
  return surface;
}

std::vector<WordSpaceLayerKey> WordSpaceLayerCache::Keys() const {
  std::vector<WordSpaceLayerKey> keys;
  for (const Entry& entry : entries_) keys.push_back(entry.key);
  return keys;
}

int32_t WordSpaceDeviceScale(cairo_t* cr) {
  double dx = 1;
  double dy = 0;
  cairo_user_to_device_distance(cr, &dx, &dy);
  return std::max(1, static_cast<int32_t>(std::lround(std::abs(dx))));
}

void DrawWordSpaceLayer(cairo_t* cr, WordSpaceLayerCache* cache, int32_t layer, double x, double y, int width,
                        int height) {
  if (width <= 0 || height <= 0) return;
  const WordSpaceLayerPainter painter = WordSpaceLayerPainterFor(layer);
  // Without a cache, or when the picture could not be made, the layer is painted directly below.
  cairo_surface_t* picture = cache ? cache->Get(layer, WordSpaceDeviceScale(cr), width, height, painter) : nullptr;
  cairo_save(cr);
  cairo_translate(cr, x, y);
  if (picture) {
    // The picture has the target's pixels: copied one to one.
    cairo_set_source_surface(cr, picture, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    cairo_rectangle(cr, 0, 0, width, height);
    cairo_fill(cr);
  } else {
    painter(cr, width, height);
  }
  cairo_restore(cr);
}

// Paints the size-dependent layers ahead of the first frame, for an unscaled context and for one
// enlarged by two. The centre's halo is left out because its size depends on the centre word's
// box.
void PrepareWordSpaceBackdrops(WordSpaceLayerCache& cache, int width, int height) {
  for (const int32_t scale : {1, 2}) {
    cache.Get(kWordSpaceBackdrop, scale, width, height, WordSpaceLayerPainterFor(kWordSpaceBackdrop));
    for (const Glow& glow : kGlows) {
      // Sizes must be cut to whole numbers just as PaintWordSpace does it, or the keys differ and
      // the frame paints the layer again: a height of 601 times 0.75 gives 450 in both.
      cache.Get(glow.layer, scale, static_cast<int>(glow.width * width), static_cast<int>(glow.height * height),
                WordSpaceLayerPainterFor(glow.layer));
    }
  }
}

// Calls paint once on every path, either on the target itself or on an enlarged surface that is
// then reduced.
void PaintWordSpaceFrame(cairo_t* cr, int width, int height, int factor, const std::function<void(cairo_t*)>& paint) {
  if (factor < 2 || width <= 0 || height <= 0) {
    paint(cr);
    return;
  }
  cairo_surface_t* large = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width * factor, height * factor);
  // Without memory for the large surface the frame is still drawn, only without the extra
  // smoothing.
  if (cairo_surface_status(large) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(large);
    paint(cr);
    return;
  }
  cairo_t* big = cairo_create(large);
  // Lets paint use the same coordinates as on the target.
  cairo_scale(big, factor, factor);
  paint(big);
  cairo_destroy(big);
  cairo_surface_flush(large);
  // Scaled down by an exact factor, bilinear filtering averages each block
  // of factor x factor pixels (two by two for the factor 2).
  cairo_save(cr);
  cairo_rectangle(cr, 0, 0, width, height);
  // The source operator below replaces everything within the clip, with transparency where the
  // picture has ended. The clip keeps pixels outside the frame as they were.
  cairo_clip(cr);
  cairo_scale(cr, 1.0 / factor, 1.0 / factor);
  cairo_set_source_surface(cr, large, 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_paint(cr);
  cairo_restore(cr);
  cairo_surface_destroy(large);
}

::ui::ColorRef WordSpaceBackgroundColorAt(const WordSpaceScene& scene, double x, double y) {
  const double w = scene.width;
  const double h = scene.height;
  // Position down the gradient, held within 0 to 1 for points outside the scene.
  const double t = h > 0 ? std::clamp(y / h, 0.0, 1.0) : 0.0;
  int v = 0;
  if (w > 0 && h > 0) {
    const double dy = (y - h / 2) / (h / 2);
    const double dx = (x - w / 2) / (w / 2);
    // The vignette's alpha at this point, from 0 in the middle to at most 96, which is
    // PaintBackdrop's 0x60. At a corner dx and dy are both 1, giving 1.414 / 1.6 x 96 = 85.
    v = static_cast<int>(std::min(1.0, std::sqrt(dx * dx + dy * dy) / 1.6) * 96 + 0.5);
  }
  const auto channel = [t, v](int top, int bottom) {
    // Gradient first, then the black laid over it. In the middle red is (14 + 3) / 2 = 8.5,
    // rounded to 9; in a bottom corner blue 10 is darkened by 85 / 255 to 7. Glows and stars are
    // not counted.
    return static_cast<int>((top + (bottom - top) * t) * (1 - v / 255.0) + 0.5);
  };
  return ::ui::MakeColor(channel(::ui::RedOf(kSkyTop), ::ui::RedOf(kSkyBottom)),
                         channel(::ui::GreenOf(kSkyTop), ::ui::GreenOf(kSkyBottom)),
                         channel(::ui::BlueOf(kSkyTop), ::ui::BlueOf(kSkyBottom)));
}

// Draws a scene whose positions are already worked out, from back to front, and changes neither
// graph nor scene. Entries of graph.history are used directly as node indices, so they must be
// valid. hover is a node index, and cache may be null.
void PaintWordSpace(cairo_t* cr, const WordSpaceGraph& graph, const WordSpaceScene& scene, int32_t hover, float s,
                    WordSpaceLayerCache* cache) {
  const int w = scene.width;
  const int h = scene.height;
  cairo_save(cr);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_GOOD);
  DrawWordSpaceLayer(cr, cache, kWordSpaceBackdrop, 0, 0, w, h);
  // Three slow glows that drift a little with the camera.
  for (const Glow& glow : kGlows) {
    const int gw = static_cast<int>(glow.width * w);
    const int gh = static_cast<int>(glow.height * h);
    // The sine keeps the sway within a tenth of the width however far the camera travels. With
    // camera.x 1000, drift 0.0011 and width 800 the glow moves 71 to the left. Whole positions
    // keep the cached picture on the pixel grid.
    const int x = static_cast<int>(w * glow.cx - gw / 2.0) - static_cast<int>(std::sin(scene.camera.x * glow.drift) * 0.1 * w);
    const int y = static_cast<int>(h * glow.cy - gh / 2.0) - static_cast<int>(std::sin(scene.camera.y * glow.drift) * 0.08 * h);
    DrawWordSpaceLayer(cr, cache, glow.layer, x, y, gw, gh);
  }
  PaintStars(cr, scene);
  // The gold trail from the previous centre.
  const WordSpaceTransition& flight = scene.transition;
  if (flight.active && flight.alpha > 0) {
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    // A wide faint line under a thin bright one makes the trail glow: flight alpha 200 gives 50
    // and 200.
    for (const auto& [lineWidth, alpha] : {std::pair{6.0, std::min(255, flight.alpha / 4)}, std::pair{1.5, std::min(255, flight.alpha)}}) {
      Source(cr, kGold, alpha / 255.0);
      cairo_set_line_width(cr, lineWidth);
      cairo_move_to(cr, flight.fromX, flight.fromY);
      cairo_line_to(cr, flight.toX, flight.toY);
      cairo_stroke(cr);
    }
    // Back to flat ends, or the highlights and the strike-through line drawn later would reach
    // past their end points.
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
  }
  // The centre's halo.
  for (const WordSpaceLabel& label : scene.labels) {
    if (!label.centre) continue;
    const PopupRect& b = label.box;
    const int gw = static_cast<int>(2.4 * b.width);
    const int gh = static_cast<int>(3.2 * b.height);
    // The halo's middle lies three quarters down the box, slightly below the word: a box 100 x 20
    // gets a halo of 240 x 64 centred 15 below its top.
    DrawWordSpaceLayer(cr, cache, kWordSpaceCentreHalo, b.x + b.width / 2.0 - gw / 2.0,
                       b.y + 3.0 * b.height / 4 - gh / 2.0, gw, gh);
    break;
  }
  // Words as pills; their brightness follows their depth.
  for (const WordSpaceLabel& label : scene.labels) {
    // Labels that point outside the graph are skipped.
    if (label.node < 0 || static_cast<size_t>(label.node) >= graph.nodes.size()) continue;
    PaintLabel(cr, scene, label, graph.nodes[static_cast<size_t>(label.node)].word, label.node == hover && !label.centre, s);
  }
  // Header: what is being replaced, struck through once the centre moved.
  const int hx = scene.header.x;
  const int hy = scene.header.y;
  DrawSynonymText(cr, SynonymFont::kSmall, 0, s, "Replacing", hx, hy + std::lround(9 * s), kDimText);
  const std::string centre = graph.centre >= 0 && static_cast<size_t>(graph.centre) < graph.nodes.size()
                                 ? graph.nodes[static_cast<size_t>(graph.centre)].word
                                 : std::string();
  const std::string first =
      graph.history.empty() ? std::string() : graph.nodes[static_cast<size_t>(graph.history.front())].word;
  int x0 = scene.headerWordsX;
  // After a return to the first word there is nothing to strike out, so the centre word stands
  // alone at the header's start.
  if (graph.history.size() > 1 && first != centre) {
    const KitSynonymMeasurer measure(s);
    // The measured width rounded, plus two: 40.6 gives 43. The line and the arrow's place both
    // depend on it.
    const int firstWidth =
        static_cast<int>(measure.TextWidth(SynonymFont::kRow, SynonymFontPoints(SynonymFont::kRow, 0), first) + 2.5);
    DrawSynonymText(cr, SynonymFont::kRow, 0, s, first, x0, hy + 6, kDimText);
    Source(cr, kDimText, 0xA0 / 255.0);
    cairo_set_line_width(cr, 1);
    cairo_move_to(cr, x0, hy + 15.5);
    cairo_line_to(cr, x0 + firstWidth, hy + 15.5);
    cairo_stroke(cr);
    const int arrowX = x0 + firstWidth + 10;
    DrawSynonymText(cr, SynonymFont::kRow, 0, s, "\xE2\x86\x92", arrowX, hy + 6, kDimText);
    // Moves the centre word past the arrow: a start of 100 and a width of 43 put the arrow at 153
    // and the word at 173.
    x0 = arrowX + 20;
  }
  DrawSynonymText(cr, SynonymFont::kRow, 0, s, centre, x0, hy + 6, kBrightText);
  if (scene.vocabulary.width > 0) {
    DrawSynonymText(cr, SynonymFont::kSmall, 0, s, scene.vocabularyText, scene.vocabulary.x, scene.vocabulary.y,
                    ::ui::MixWeighted(WordSpaceBackgroundColorAt(scene, scene.vocabulary.x, scene.vocabulary.y), 1,
                                      kActiveText, 2));
  }
  if (scene.counter.width > 0) {
    // The centre is not a synonym on offer and is left out: 12 other labels with 30 hidden read
    // "12 of 42 shown".
    const int shown = static_cast<int>(
        std::count_if(scene.labels.begin(), scene.labels.end(), [](const WordSpaceLabel& l) { return !l.centre; }));
    DrawSynonymText(cr, SynonymFont::kRow, 0, s,
                    std::to_string(shown) + " of " + std::to_string(shown + scene.hidden) + " shown", scene.counter.x,
                    scene.counter.y + 2, kDimText);
  }
  PaintButton(cr, scene.use, "Use", true, scene.useEnabled, s);
  PaintButton(cr, scene.cancel, "Cancel", false, true, s);
  PaintButton(cr, scene.back, "Back", false, scene.backEnabled, s);
  for (size_t i = 0; i < scene.breadcrumbs.size(); ++i) {
    // The boxes cover a stretch of the history that starts at firstBreadcrumb: with 2 there, box 0
    // shows history entry 2.
    const size_t entry = static_cast<size_t>(scene.firstBreadcrumb) + i;
    if (entry >= graph.history.size()) break;
    const PopupRect& r = scene.breadcrumbs[i];
    const bool last = entry + 1 == graph.history.size();
    DrawSynonymText(cr, SynonymFont::kRow, 0, s, graph.nodes[static_cast<size_t>(graph.history[entry])].word, r.x,
                    r.y + 2, last ? kBrightText : kDimText);
    // The separator stands at the right edge of the entry's box, so the layout must leave room
    // between boxes; the newest entry has none.
    if (!last) DrawSynonymText(cr, SynonymFont::kRow, 0, s, "\xE2\x80\xBA", r.x + r.width, r.y + 2, kDimText);
  }
  cairo_restore(cr);
}

}  // namespace language::ui
