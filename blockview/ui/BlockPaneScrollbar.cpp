// The block pane's own scrollbar: arrows that step through blocks, a track
// that shows the book in small (chapter bands, heat marks, planning dots)
// from a cached picture, the thumb, the current-block marker, the chapter
// tooltip, and the scrollbar's reaction to the mouse.
#include <algorithm>

#include "app/StatusTexts.h"
#include "blockview/ui/BlockPane.h"
#include "document/BrindlecastDoc.h"
#include "document/ChapterBands.h"
#include "platform/TimingTrace.h"
#include "ui/DpiScale.h"
#include "ui/TextMeasurer.h"
#include "ui/TextPainter.h"

namespace blockview::ui {
namespace {

// The right and bottom edges are outside, so where two rectangles share an edge a point belongs to
// just one of them: a box from 10 to 20 holds rows 10 to 19.
bool Holds(const Rect& r, const wxPoint& p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

void Fill(cairo_t* cr, const Rect& r, uint32_t colour) {
  if (r.IsEmpty()) return;
  SetSourceColour(cr, colour);
  cairo_rectangle(cr, r.left, r.top, r.Width(), r.Height());
  cairo_fill(cr);
}

// The half-pixel shift puts the centre of the 1-wide pen on pixel centres, so the line stays sharp
// and inside r: a side from 10 to 20 is stroked between 10.5 and 19.5.
void Frame(cairo_t* cr, const Rect& r, uint32_t colour) {
  SetSourceColour(cr, colour);
  cairo_set_line_width(cr, 1);
  cairo_rectangle(cr, r.left + 0.5, r.top + 0.5, r.Width() - 1, r.Height() - 1);
  cairo_stroke(cr);
}

::ui::FontSpec TooltipTitleFont() { return {"Segoe UI", ::ui::MulDiv(10, ::ui::ScaleForDpi(96), 72), 600}; }
::ui::FontSpec TooltipDetailFont() { return {"Segoe UI", ::ui::MulDiv(9, ::ui::ScaleForDpi(96), 72), 400}; }

}  // namespace

Rect CBlockPane::ThumbRect() const {
  return ComputeThumbRect(Scrollbar().track, scrollY, ClientRect().Height(), renderer.contentHeight,
                          ::ui::ScaleForDpi(12));
}

// Fills the model and bandInfo_ together, one entry per band in the same order, so
// hoverChapterBand can index both. Titles and counts go only to bandInfo_, outside the model that
// DrawScrollbar compares.
void CBlockPane::BuildOverviewModel(OverviewModel& model) {
  const ScrollbarGeometry g = Scrollbar();
  SetOverviewColumns(model, g.scrollbar, g.track);
  model.backColour = palette.ScrollTrack;
  model.inkColour = palette.Text;
  model.bands.clear();
  model.heatMarks.clear();
  model.markers.clear();
  bandInfo_.clear();
  if (!document_) return;
  const int32_t content = renderer.contentHeight;
  // Chapters whose first block is laid out, at that block's card top.
  std::vector<document::ChapterStat> chapters;
  for (const ChapterStatEntry& entry : renderer.chapterStats.entries) {
    const BlockLayout* layout = renderer.FindLayout(entry.blockId);
    // A chapter whose first block has no layout has no position to show, so it is left out. The
    // word total passed on below still comes from the renderer's statistics, not from this shorter
    // list.
    if (!layout) continue;
    document::ChapterStat stat;
    stat.firstBlockId = entry.blockId;
    stat.y = layout->card.top;
    stat.number = entry.chapterNumber;
    stat.title = entry.title;
    stat.words = entry.words;
    stat.images = entry.pictures;
    chapters.push_back(std::move(stat));
  }
  // The lower limit of 1 keeps the content height handed on positive even when nothing is laid
  // out.
  document::TrackGeometry track{g.track.top, g.track.Height(), std::max(content, 1)};
  for (const document::ChapterBand& band :
       document::BuildChapterBands(chapters, renderer.chapterStats.totalWords, track, ::ui::ScaleForDpi(15))) {
    model.bands.push_back({band.firstBlockId, band.top, band.bottom, band.alternate});
    bandInfo_.push_back({band.number, band.title, band.words, band.images});
  }
  if (renderer.showHeatMap) {
    std::vector<document::BlockExtent> extents;
    // Only blocks with at least three versions leave a heat mark; one with two is passed over.
    for (const BlockLayout& l : renderer.layouts)
      if (l.versionCount > 2) extents.push_back({l.card.top, l.card.bottom, l.versionCount});
    for (const document::VersionMark& mark : document::BuildVersionMarks(extents, track, ::ui::ScaleForDpi(3)))
      model.heatMarks.push_back({mark.top, mark.bottom, mark.intensity});
  }
  model.markers = BuildKindMarkers(document_->book, renderer.layouts, g.track, model.markerColumn, content);
}

// Draws from overviewModel, so the new model must be stored there before the call. With an empty
// track the old picture is gone and the pointer stays null, which DrawScrollbar checks before
// painting.
void CBlockPane::RedrawOverviewPicture() {
  platform::ScopedTiming timing("BlockPane::RedrawOverviewPicture");
  if (overviewPicture) cairo_surface_destroy(overviewPicture);
  overviewPicture = nullptr;
  const Rect& track = overviewModel.track;
  if (track.IsEmpty()) return;
  overviewPicture = cairo_image_surface_create(CAIRO_FORMAT_RGB24, track.Width(), track.Height());
  cairo_t* cr = cairo_create(overviewPicture);
  DrawOverviewPicture(cr, overviewModel);
  cairo_destroy(cr);
  cairo_surface_flush(overviewPicture);
}

// Paints in layers, each over the last: arrows, cached picture, hovered band, thumb, current-block
// marker, tooltip. Hover and thumb state are not part of the model, so a mouse move alone does not
// make the picture be drawn again.
void CBlockPane::DrawScrollbar(cairo_t* cr) {
  const ScrollbarGeometry g = Scrollbar();
  cairo_save(cr);
  for (const auto& [button, up, hover] :
       {std::tuple{g.upArrow, true, upArrowHover}, std::tuple{g.downArrow, false, downArrowHover}}) {
    Fill(cr, button, palette.ScrollTrack);
    FillArrowTriangle(cr, button, up, hover ? palette.Accent : palette.ScrollThumb);
  }
  if (!document_ || g.track.IsEmpty()) {
    Fill(cr, g.track, palette.ScrollTrack);
    cairo_restore(cr);
    return;
  }
  OverviewModel model;
  BuildOverviewModel(model);
  // The model is built at every paint, but the costlier picture is redrawn only if there is none
  // or the model differs from the one it was drawn from.
  if (!overviewPicture || !(model == overviewModel)) {
    overviewModel = std::move(model);
    RedrawOverviewPicture();
  } else {
    overviewModel = std::move(model);
  }
  if (overviewPicture) {
    cairo_set_source_surface(cr, overviewPicture, g.track.left, g.track.top);
    cairo_rectangle(cr, g.track.left, g.track.top, g.track.Width(), g.track.Height());
    cairo_fill(cr);
  }
  const uint32_t back = overviewModel.backColour, ink = overviewModel.inkColour;
  // The hover index was found against the bands of an earlier paint, and the rebuilt model may
  // have fewer, so it is checked again here.
  if (hoverChapterBand >= 0 && hoverChapterBand < static_cast<int32_t>(overviewModel.bands.size())) {
    const auto& bands = overviewModel.bands;
    // Later bands that start above the hovered band's bottom are drawn again with it, or the
    // highlight would cover them. With a hovered band from 100 to 115, bands starting at 108 and
    // 114 are included and one at 120 ends the run.
    size_t end = static_cast<size_t>(hoverChapterBand) + 1;
    while (end < bands.size() && bands[end].top < bands[static_cast<size_t>(hoverChapterBand)].bottom) ++end;
    DrawChapterBands(cr, bands, static_cast<size_t>(hoverChapterBand), end, overviewModel.bandColumn, back, ink,
                     hoverChapterBand);
  }
  const Rect thumb = ThumbRect();
  // Dragging is tested on its own because ScrollbarMove does not update thumbHover during a drag.
  const uint32_t frame = BlendColour(back, ink, thumbHover || thumbDragging ? 0.8 : 0.55);
  Frame(cr, thumb, frame);
  // A second frame one pixel further in gives a 2-pixel outline, with the picture still visible
  // inside the thumb.
  Frame(cr, {thumb.left + 1, thumb.top + 1, thumb.right - 1, thumb.bottom - 1}, frame);
  if (const BlockLayout* current = renderer.FindLayout(document_->book.selectedBlockId)) {
    const int32_t middle = current->card.top + (current->card.bottom - current->card.top) / 2;
    int32_t top = MapContentToTrack(middle, g.track, renderer.contentHeight) - 1;
    // The marker is two rows high, so its top stops two short of the track's bottom: in a track
    // from 20 to 220 it stays between 20 and 218.
    top = std::max(g.track.top, std::min(top, g.track.bottom - 2));
    Fill(cr, {g.track.left - 2, top, g.track.right + 2, top + 2}, palette.Accent);
  }
  if (hoverChapterBand >= 0) DrawChapterTooltip(cr);
  cairo_restore(cr);
}

void CBlockPane::DrawChapterTooltip(cairo_t* cr) {
  if (hoverChapterBand < 0 || hoverChapterBand >= static_cast<int32_t>(bandInfo_.size())) return;
  const BandInfo& info = bandInfo_[static_cast<size_t>(hoverChapterBand)];
  document::ChapterBand band;
  band.number = info.number;
  band.title = info.title;
  const std::u16string line1 = document::ChapterBandLabel(band);
  std::u16string line2 = app::WordCountText(info.words);
  if (info.images > 0)
    line2 += u"  \u00B7  " + app::FormatWithThousands(info.images) + (info.images == 1 ? u" image" : u" images");
  const ::ui::TextMeasurer& measure = ::ui::DefaultTextMeasurer();
  const ::ui::FontSpec titleFont = TooltipTitleFont(), detailFont = TooltipDetailFont();
  const int32_t pad = ::ui::ScaleForDpi(12), vpad = ::ui::ScaleForDpi(8), gap = ::ui::ScaleForDpi(3);
  const int32_t h1 = measure.TextHeight(titleFont), h2 = measure.TextHeight(detailFont);
  const Rect client = ClientRect();
  // The wider line sets the width, up to a limit taken from the pane; text that no longer fits
  // ends in an ellipsis. Unscaled, lines of 150 and 90 want 174, but a pane 200 wide allows 160.
  const int32_t width = std::min(std::max(measure.TextWidth(titleFont, line1), measure.TextWidth(detailFont, line2)) +
                                     2 * pad,
                                 client.Width() - ::ui::ScaleForDpi(40));
  const int32_t height = h1 + h2 + gap + 2 * vpad;
  const int32_t right = Scrollbar().scrollbar.left - ::ui::ScaleForDpi(8);
  const int32_t margin = ::ui::ScaleForDpi(4);
  int32_t top = hoverChapterY - height / 2;
  // Centred on the pointer, then kept inside the pane. In a pane from 0 to 300 with a height of 60
  // and a margin of 4, a pointer at 290 wants 260 and gets 236. If the pane is too low for the
  // box, the top margin wins and the title line stays in view.
  top = std::max(client.top + margin, std::min(top, client.bottom - height - margin));
  const Rect box{right - width, top, right, top + height};
  // A darker shape, slightly wider and lower than the box, goes down first; the box then covers
  // all but its rim.
  RoundedRectPath(cr, box.left - 1, box.top + 2, box.right + 1, box.bottom + 2, ::ui::ScaleForDpi(7));
  SetSourceColour(cr, DarkenColour(palette.WindowBack));
  cairo_fill(cr);
  RoundedRectPath(cr, box.left + 0.5, box.top + 0.5, box.right - 0.5, box.bottom - 0.5, ::ui::ScaleForDpi(6));
  SetSourceColour(cr, BlendColour(palette.PanelBack, palette.Text, 0.1));
  // Keeps the path, which a plain fill would clear, so the stroke below follows the same outline.
  cairo_fill_preserve(cr);
  SetSourceColour(cr, BlendColour(palette.PanelBack, palette.Text, 0.45));
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
  const ::ui::Rect text1{box.left + pad, box.top + vpad, box.right - pad, box.top + vpad + h1};
  const ::ui::Rect text2{text1.left, text1.bottom + gap, text1.right, text1.bottom + gap + h2};
  ::ui::DrawTextInRect(cr, titleFont, line1, text1, palette.Text, ::ui::kTextEndEllipsis);
  ::ui::DrawTextInRect(cr, detailFont, line2, text2, palette.SecondaryText, ::ui::kTextEndEllipsis);
}

// ---- Mouse ----------------------------------------------------------------------------

int32_t CBlockPane::ChapterBandAt(const wxPoint& point, bool includeThumb) const {
  // Bands are read from the model of the last paint, so the answer matches what is on screen;
  // before the first paint there are none and the result is -1.
  const ScrollbarGeometry g = Scrollbar();
  if (!Holds(g.track, point)) return -1;
  if (!includeThumb && Holds(ThumbRect(), point)) return -1;
  const auto& bands = overviewModel.bands;
  for (size_t i = 0; i < bands.size(); ++i)
    if (bands[i].top <= point.y && point.y < bands[i].bottom) return static_cast<int32_t>(i);
  return -1;
}

// Used for the thumb drag, where the pointer may be beside or beyond the track: x is ignored and y
// is pulled to the nearest track row. The last row is bottom - 1, as bands leave out their bottom
// edge.
void CBlockPane::HoverChapterAt(int32_t y) {
  const Rect track = Scrollbar().track;
  y = std::max(track.top, std::min(y, track.bottom - 1));
  hoverChapterBand = -1;
  const auto& bands = overviewModel.bands;
  for (size_t i = 0; i < bands.size(); ++i) {
    if (bands[i].top <= y && y < bands[i].bottom) {
      hoverChapterBand = static_cast<int32_t>(i);
      break;
    }
  }
  hoverChapterY = y;
}

void CBlockPane::ScrollToThumbPosition(int32_t thumbTop) {
  SetScrollY(ThumbTopToScroll(thumbTop, Scrollbar().track, ClientRect().Height(), renderer.contentHeight));
}

// False means that neither an arrow nor a band took the press, so it is still free for
// ScrollbarPressThumbOrTrack.
bool CBlockPane::ScrollbarPressWithDocument(const wxPoint& point) {
  const ScrollbarGeometry g = Scrollbar();
  if (Holds(g.upArrow, point)) {
    SelectAdjacentBlock(false);
    return true;
  }
  if (Holds(g.downArrow, point)) {
    SelectAdjacentBlock(true);
    return true;
  }
  // The thumb lies over the bands, so it is excluded here; otherwise pressing it would jump to a
  // chapter and never start a drag.
  const int32_t band = ChapterBandAt(point, false);
  if (band >= 0) {
    JumpToChapter(overviewModel.bands[static_cast<size_t>(band)].blockId);
    return true;
  }
  return false;
}

bool CBlockPane::ScrollbarPressThumbOrTrack(const wxPoint& point) {
  const ScrollbarGeometry g = Scrollbar();
  if (!Holds(g.track, point)) return false;
  const Rect thumb = ThumbRect();
  if (Holds(thumb, point)) {
    thumbDragging = true;
    // ScrollbarMove subtracts this distance so the thumb does not jump under the pointer: grabbed
    // at 110 with its top at 100, then moved to 150, its top is asked to go to 140.
    thumbGrabOffset = point.y - thumb.top;
    HoverChapterAt(point.y);
    // With the mouse captured, moves keep arriving when the pointer leaves the pane during the
    // drag.
    Capture();
    InvalidateAll();
    return true;
  }
  // A press beside the thumb centres it on the pointer: for a thumb 40 high, a press at 200 asks
  // for a top of 180.
  ScrollToThumbPosition(point.y - thumb.Height() / 2);
  InvalidateAll();
  return true;
}

void CBlockPane::ScrollbarMove(const wxPoint& point) {
  if (thumbDragging) {
    ScrollToThumbPosition(point.y - thumbGrabOffset);
    HoverChapterAt(point.y);
    return;
  }
  const ScrollbarGeometry g = Scrollbar();
  bool changed = false;
  const bool overThumb = Holds(ThumbRect(), point);
  if (overThumb != thumbHover) {
    thumbHover = overThumb;
    changed = true;
  }
  const int32_t band = document_ ? ChapterBandAt(point, true) : -1;
  // Within one band the tooltip follows only after a scaled distance of 4, which saves repaints.
  // Unscaled, with 100 recorded, a move to 103 is ignored and one to 104 counts.
  if (band != hoverChapterBand || (band >= 0 && std::abs(point.y - hoverChapterY) >= ::ui::ScaleForDpi(4))) {
    hoverChapterBand = band;
    hoverChapterY = point.y;
    changed = true;
  }
  const bool up = Holds(g.upArrow, point), down = Holds(g.downArrow, point);
  if (up != upArrowHover || down != downArrowHover) {
    upArrowHover = up;
    downArrowHover = down;
    changed = true;
  }
  if (changed) InvalidateAll();
}

void CBlockPane::ScrollbarLeave() {
  // Read before the flags are cleared, so a repaint is asked for only if something was
  // highlighted. thumbDragging is left alone: leaving does not end a drag.
  const bool any = thumbHover || upArrowHover || downArrowHover || hoverChapterBand >= 0;
  thumbHover = upArrowHover = downArrowHover = false;
  hoverChapterBand = -1;
  if (any) InvalidateAll();
}

bool CBlockPane::ScrollbarHasHand(const wxPoint& point) const {
  const ScrollbarGeometry g = Scrollbar();
  return Holds(g.track, point) || Holds(g.upArrow, point) || Holds(g.downArrow, point);
}

}  // namespace blockview::ui
