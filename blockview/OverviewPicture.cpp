// The scrollbar's overview picture: its model, comparison and drawing.
#include "blockview/OverviewPicture.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <unordered_map>

#include "blockview/PaneScroll.h"
#include "blockview/ScreenFont.h"

namespace blockview {
namespace {

// Holds the colour arithmetic, the model comparison and the Cairo drawing behind the scrollbar's
// overview. SetOverviewColumns divides the track into columns, and BuildKindMarkers then places
// dots using the marker column's width, so the columns have to be set first. DrawOverviewPicture
// paints a finished model from back to front: background, bands, heat marks, dots. The functions
// keep no state between calls, and red sits in the low byte of a colour throughout.
int32_t Channel(uint32_t colour, int shift) { return static_cast<int32_t>((colour >> shift) & 0xFF); }

uint32_t Rgb(int32_t r, int32_t g, int32_t b) {
  auto clamp = [](int32_t v) { return static_cast<uint32_t>(std::clamp(v, 0, 255)); };
  return clamp(r) | (clamp(g) << 8) | (clamp(b) << 16);
}

// Adding a half and truncating rounds to nearest for values of zero or more, which is what the
// callers pass while their t or x stays within 0..1.
int32_t Round(double v) { return static_cast<int32_t>(v + 0.5); }

// An empty or inverted rectangle paints nothing and leaves the source colour as it was. Otherwise
// the colour stays set on the context, and cairo_fill uses up the path.
void FillRect(cairo_t* cr, double left, double top, double right, double bottom, uint32_t colour) {
  if (right <= left || bottom <= top) return;
  SetSourceColour(cr, colour);
  cairo_rectangle(cr, left, top, right - left, bottom - top);
  cairo_fill(cr);
}

}  // namespace

// White behind black ink at t = 0.22 gives 255 - 56.1 = 198.9 per channel, stored as 199. A t
// outside 0..1 overshoots the two colours, and Rgb then clamps at 0 and 255.
uint32_t BlendColour(uint32_t back, uint32_t ink, double t) {
  auto mix = [&](int shift) {
    const int32_t b = Channel(back, shift), i = Channel(ink, shift);
    return Round(b + (i - b) * t);
  };
  return Rgb(mix(0), mix(8), mix(16));
}

// A channel of 200 loses 70 and becomes 130.
uint32_t DarkenColour(uint32_t colour) {
  auto dark = [&](int shift) {
    const int32_t c = Channel(colour, shift);
    return Round(c - 0.35 * c);
  };
  return Rgb(dark(0), dark(8), dark(16));
}

// The ends are (220, 180, 50) at 0 and (182, 54, 103) at 1; 0.5 gives (201, 117, 77).
uint32_t HeatColour(double x) { return Rgb(Round(220 - 38 * x), Round(180 - 126 * x), Round(50 + 53 * x)); }

// The 0 doubles as "no dot": BuildKindMarkers skips such blocks, so pure black cannot serve as a
// kind's colour.
uint32_t KindMarkerColour(uint32_t kind) {
  switch (kind) {
    case 1: return Rgb(214, 177, 62);
    case 2: return Rgb(201, 122, 168);
    case 3: return Rgb(88, 160, 101);
    case 5: return Rgb(70, 130, 200);
    default: return 0;
  }
}

// A band's blockId is left out because the drawing does not read it. A new field that affects the
// painted picture has to be compared here too, or the cached picture would outlive a change to it.
bool operator==(const OverviewModel& a, const OverviewModel& b) {
  if (!(a.track == b.track && a.bandColumn == b.bandColumn && a.heatColumn == b.heatColumn &&
        a.markerColumn == b.markerColumn && a.backColour == b.backColour && a.inkColour == b.inkColour))
    return false;
  // The sizes must match before the loops below, which index both models with one counter.
  if (a.bands.size() != b.bands.size() || a.heatMarks.size() != b.heatMarks.size() ||
      a.markers.size() != b.markers.size())
    return false;
  for (size_t i = 0; i < a.bands.size(); ++i) {
    const OverviewBand &x = a.bands[i], &y = b.bands[i];
    if (x.top != y.top || x.bottom != y.bottom || x.alternate != y.alternate) return false;
  }
  for (size_t i = 0; i < a.heatMarks.size(); ++i) {
    const OverviewHeatMark &x = a.heatMarks[i], &y = b.heatMarks[i];
    if (x.top != y.top || x.bottom != y.bottom || x.intensity != y.intensity) return false;
  }
  for (size_t i = 0; i < a.markers.size(); ++i) {
    if (a.markers[i].top != b.markers[i].top || a.markers[i].colour != b.markers[i].colour) return false;
  }
  return true;
}

// Works from right to left, each column starting from the one before, so the order of assignments
// matters. If ScaleForDpi leaves sizes unchanged and the scrollbar's right edge is 100, the
// markers get 92..99, the heat marks 85..91 and the bands end at 84.
void SetOverviewColumns(OverviewModel& model, const Rect& scrollbar, const Rect& track) {
  model.track = track;
  model.markerColumn = {scrollbar.right - ScaleForDpi(8), track.top, scrollbar.right - ScaleForDpi(1), track.bottom};
  model.heatColumn = {model.markerColumn.left - ScaleForDpi(7), track.top, model.markerColumn.left - ScaleForDpi(1),
                      track.bottom};
  model.bandColumn = {scrollbar.left, track.top, model.heatColumn.left - ScaleForDpi(1), track.bottom};
}

// Markers come out in layout order, and there may be fewer than layouts, since a layout with an
// unknown block id or a kind without a colour is skipped. The map points into book.blocks, which
// stays unchanged during the call; if an id occurs twice, the first block wins.
std::vector<OverviewMarker> BuildKindMarkers(const BookData& book, const std::vector<BlockLayout>& layouts,
                                             const Rect& track, const Rect& markerColumn, int32_t contentHeight) {
  std::unordered_map<uint32_t, const BookBlock*> blocks;
  blocks.reserve(book.blocks.size());
  for (const BookBlock& block : book.blocks) blocks.emplace(block.id, &block);
  const int32_t d = markerColumn.Width();
  std::vector<OverviewMarker> markers;
  for (const BlockLayout& l : layouts) {
    auto it = blocks.find(l.blockId);
    if (it == blocks.end()) continue;
    const uint32_t colour = KindMarkerColour(it->second->kind);
    if (colour == 0) continue;
    const int32_t middle = l.card.top + (l.card.bottom - l.card.top) / 2;
    // With a track of 10..110, d = 7 and a mapped middle of 108, the centred top 105 is pulled up
    // to 103. The track's top limit is applied last, so in a track shorter than a dot the dot
    // starts at the top.
    const int32_t top = std::max(track.top, std::min(track.bottom - d, MapContentToTrack(middle, track, contentHeight) - d / 2));
    markers.push_back({top, colour});
  }
  return markers;
}

void SetSourceColour(cairo_t* cr, uint32_t colour) {
  cairo_set_source_rgb(cr, Channel(colour, 0) / 255.0, Channel(colour, 8) / 255.0, Channel(colour, 16) / 255.0);
}

// The radius is capped at half the shorter side, so 8 becomes 3 in a box 6 px high, and a negative
// one becomes 0. Cairo joins the four corner arcs with straight edges. The path is only built
// here; the caller fills or strokes it.
void RoundedRectPath(cairo_t* cr, double left, double top, double right, double bottom, double radius) {
  radius = std::max(0.0, std::min({radius, (right - left) / 2, (bottom - top) / 2}));
  constexpr double kQuarter = std::numbers::pi / 2;
  // Without a new sub-path, the first arc would be joined by a line to any point left over from
  // earlier drawing.
  cairo_new_sub_path(cr);
  cairo_arc(cr, right - radius, top + radius, radius, -kQuarter, 0);
  cairo_arc(cr, right - radius, bottom - radius, radius, 0, kQuarter);
  cairo_arc(cr, left + radius, bottom - radius, radius, kQuarter, 2 * kQuarter);
  cairo_arc(cr, left + radius, top + radius, radius, 2 * kQuarter, 3 * kQuarter);
  cairo_close_path(cr);
}

void DrawChapterBands(cairo_t* cr, const std::vector<OverviewBand>& bands, size_t i, size_t j, const Rect& bandColumn,
                      uint32_t back, uint32_t ink, int32_t hovered, int32_t dy) {
  const double left = bandColumn.left, right = bandColumn.right;
  // `hovered` counts from the start of `bands`, not from i. A j past the end is cut to the band
  // count, and i at or beyond j draws nothing.
  for (size_t k = i; k < std::min(j, bands.size()); ++k) {
    const OverviewBand& band = bands[k];
    double t = band.alternate ? 0.07 : 0.22;
    if (static_cast<int32_t>(k) == hovered) t += 0.14;
    FillRect(cr, left, band.top + dy, right, band.bottom + dy, BlendColour(back, ink, t));
    // Drawn after the band so that it lies on top. At 0.38 it still stands out from the strongest
    // band, a hovered non-alternate one at 0.22 + 0.14 = 0.36.
    if (band.bottom - band.top >= 5) FillRect(cr, left, band.top + dy, right, band.top + dy + 1, BlendColour(back, ink, 0.38));
  }
}

void DrawOverviewPicture(cairo_t* cr, const OverviewModel& model) {
  const int32_t dx = -model.track.left, dy = -model.track.top;
  cairo_save(cr);
  // The model holds client pixels; this shift moves the track's corner to the origin, so the code
  // below can use the model's coordinates unchanged.
  cairo_translate(cr, dx, dy);
  FillRect(cr, model.track.left, model.track.top, model.track.right, model.track.bottom, model.backColour);
  // The -1 matches no band: hovering is not part of the model, so it stays out of the cached
  // picture.
  DrawChapterBands(cr, model.bands, 0, model.bands.size(), model.bandColumn, model.backColour, model.inkColour, -1);
  const double radius = ScaleForDpi(1);
  for (const OverviewHeatMark& mark : model.heatMarks) {
    const uint32_t colour = HeatColour(mark.intensity);
    // The half-pixel inset keeps the 1 px outline sharp and inside the mark: for 40..44 the path
    // runs 40.5..43.5 and the stroke covers 40..44.
    RoundedRectPath(cr, model.heatColumn.left + 0.5, mark.top + 0.5, model.heatColumn.right - 0.5, mark.bottom - 0.5,
                    radius);
    SetSourceColour(cr, colour);
    // Keeps the path for the stroke below, which cairo_fill would have cleared.
    cairo_fill_preserve(cr);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
  }
  const double d = model.markerColumn.Width();
  for (const OverviewMarker& marker : model.markers) {
    SetSourceColour(cr, marker.colour);
    // For d = 7 the radius is 3, and half the stroke's width brings the dot to exactly 7 px
    // across. The floor of 0.5 keeps the radius positive in a very narrow column.
    cairo_arc(cr, model.markerColumn.left + d / 2, marker.top + d / 2, std::max(0.5, d / 2 - 0.5), 0,
              2 * std::numbers::pi);
    cairo_fill_preserve(cr);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
  }
  cairo_restore(cr);
}

void FillArrowTriangle(cairo_t* cr, const Rect& button, bool up, uint32_t colour) {
  // A 16 px side is inset by 5, an 8 px side by 2. A side of 4 px or less leaves nothing between
  // the insets, and the check below then draws no triangle.
  auto inset = [](int32_t extent) {
    const int32_t third = extent / 3;
    return third < 3 ? 2 : third;
  };
  const int32_t iy = inset(button.Height()), ix = inset(button.Width());
  const double left = button.left + ix, right = button.right - ix;
  const double top = button.top + iy, bottom = button.bottom - iy;
  if (right <= left || bottom <= top) return;
  const double middle = (left + right) / 2;
  SetSourceColour(cr, colour);
  if (up) {
    cairo_move_to(cr, middle, top);
    cairo_line_to(cr, right, bottom);
    cairo_line_to(cr, left, bottom);
  } else {
    cairo_move_to(cr, left, top);
    cairo_line_to(cr, right, top);
    cairo_line_to(cr, middle, bottom);
  }
  cairo_close_path(cr);
  cairo_fill(cr);
}

}  // namespace blockview
