// The picture in the block pane's scrollbar track: chapters as shaded bands,
// much-revised blocks as heat marks and planning blocks as coloured dots;
// the model it is drawn from (compared on every paint so the cached picture
// is redrawn only when it changed) and the Cairo drawing of the scrollbar.
//
// Colours are 0x00BBGGRR. Rectangles are client pixels.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <string>
#include <vector>

#include "blockview/LayoutRecords.h"
#include "model/BookData.h"

namespace blockview {

// back + (ink - back) · t per channel, rounded to the nearest integer.
uint32_t BlendColour(uint32_t back, uint32_t ink, double t);
// Each channel less 35 %, rounded as in the blend (the tooltip's shadow).
uint32_t DarkenColour(uint32_t colour);
// The heat mark colour: red 220 - 38x, green 180 - 126x, blue 50 + 53x.
uint32_t HeatColour(double intensity);
// The dot colour of a planning block kind (1 summary, 2 lore, 3 outline,
// 5 notes); 0 for any other kind.
uint32_t KindMarkerColour(uint32_t kind);

// One chapter's band on the track.
struct OverviewBand {
  uint32_t blockId = 0;  // the chapter's first block
  int32_t top = 0, bottom = 0;
  bool alternate = false;  // odd index among the bands
};

struct OverviewHeatMark {
  int32_t top = 0, bottom = 0;
  double intensity = 0;  // 0..1
};

struct OverviewMarker {
  int32_t top = 0;
  uint32_t colour = 0;
};

struct OverviewModel {
  Rect track;
  Rect bandColumn;   // scrollbar left .. heat column left - 1, track height
  Rect heatColumn;   // marker column left - 7 .. marker column left - 1
  Rect markerColumn; // scrollbar right - 8 .. scrollbar right - 1
  uint32_t backColour = 0, inkColour = 0;
  std::vector<OverviewBand> bands;
  std::vector<OverviewHeatMark> heatMarks;
  std::vector<OverviewMarker> markers;
};

// Equal when the rectangles, colours, every band's extent and alternate
// flag, every heat mark and every marker are equal (band captions and
// counts are not painted into the picture and do not count).
bool operator==(const OverviewModel& a, const OverviewModel& b);

// The four rectangles of the model for a track and its scrollbar.
void SetOverviewColumns(OverviewModel& model, const Rect& scrollbar, const Rect& track);

// One dot per laid-out planning block, `d` (the marker column's width) wide,
// centred on the mapped middle of its card and kept inside the track.
std::vector<OverviewMarker> BuildKindMarkers(const BookData& book, const std::vector<BlockLayout>& layouts,
                                             const Rect& track, const Rect& markerColumn, int32_t contentHeight);

// Fills bands i..j-1 over the band column: alternate bands at 0.07, others
// at 0.22 of the ink, 0.14 more for the hovered one, and a 1 px line at the
// top of each band at least 5 px high. `dy` moves everything vertically
// (the picture is drawn in track coordinates).
void DrawChapterBands(cairo_t* cr, const std::vector<OverviewBand>& bands, size_t i, size_t j, const Rect& bandColumn,
                      uint32_t back, uint32_t ink, int32_t hovered, int32_t dy = 0);

// The cached picture: the track filled with the back colour, every band, the
// heat marks and the dots, drawn with the track's top-left corner at (0, 0).
void DrawOverviewPicture(cairo_t* cr, const OverviewModel& model);

// The filled triangle of an arrow button: inset by a third of the button's
// height and width (2 px when that third is under 3), apex up or down.
void FillArrowTriangle(cairo_t* cr, const Rect& button, bool up, uint32_t colour);

// A rounded rectangle path (radius in pixels).
void RoundedRectPath(cairo_t* cr, double left, double top, double right, double bottom, double radius);

// Sets the source colour from a 0x00BBGGRR value.
void SetSourceColour(cairo_t* cr, uint32_t colour);

}  // namespace blockview
