// What the screen shows of an editor's marks (line ends, white space): the
// pixels of a cell counted by the colour they are nearest.
#pragma once

#include <gtk/gtk.h>
#include <wx/stc/stc.h>

#include <cstdlib>

#include "ui/Color.h"

namespace testsupport {

struct CellPixels {
  int mark = 0;  // pixels nearer the mark colour than the background
  int all = 0;
  ::ui::ColorRef strongest = 0;  // the pixel farthest from the background
};

// Per channel distance between two colours, summed.
inline int ColourDistance(::ui::ColorRef a, ::ui::ColorRef b) {
  return std::abs(::ui::RedOf(a) - ::ui::RedOf(b)) + std::abs(::ui::GreenOf(a) - ::ui::GreenOf(b)) +
         std::abs(::ui::BlueOf(a) - ::ui::BlueOf(b));
}

// The pixels of `cell` (in the editor's client coordinates) as the screen
// shows them, against the mark colour and the editor's background `back`.
// The strongest pixel tells a mark's colour apart from another's: the edges
// of a glyph blend its colour into the background, its strokes' cores
// do not.
inline CellPixels ReadEditorCell(wxStyledTextCtrl& editor, const wxRect& cell, ::ui::ColorRef mark,
                                 ::ui::ColorRef back) {
  const wxPoint screen = editor.ClientToScreen(cell.GetTopLeft());
  CellPixels count;
  count.strongest = back;
  GdkPixbuf* pixbuf =
      gdk_pixbuf_get_from_window(gdk_get_default_root_window(), screen.x, screen.y, cell.width, cell.height);
  if (!pixbuf) return count;
  const guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
  const int stride = gdk_pixbuf_get_rowstride(pixbuf);
  const int channels = gdk_pixbuf_get_n_channels(pixbuf);
  for (int y = 0; y < cell.height; ++y) {
    for (int x = 0; x < cell.width; ++x) {
      const guchar* p = pixels + y * stride + x * channels;
      const ::ui::ColorRef pixel = ::ui::MakeColor(p[0], p[1], p[2]);
      ++count.all;
      if (ColourDistance(pixel, mark) < ColourDistance(pixel, back)) ++count.mark;
      if (ColourDistance(pixel, back) > ColourDistance(count.strongest, back)) count.strongest = pixel;
    }
  }
  g_object_unref(pixbuf);
  return count;
}

// The cell of `line`'s line end: from just after its last character over
// three characters' width and the line's height.
inline wxRect LineEndCell(wxStyledTextCtrl& editor, int line) {
  const wxPoint end = editor.PointFromPosition(editor.GetLineEndPosition(line));
  return wxRect(end, wxSize(3 * editor.TextWidth(wxSTC_STYLE_DEFAULT, "M"), editor.TextHeight(line)));
}

// The cell of the character at `position` (not a line end): its width and
// its line's height.
inline wxRect CharacterCell(wxStyledTextCtrl& editor, int position) {
  const wxPoint from = editor.PointFromPosition(position);
  const wxPoint to = editor.PointFromPosition(editor.PositionAfter(position));
  return wxRect(from, wxSize(to.x - from.x, editor.TextHeight(editor.LineFromPosition(position))));
}

}  // namespace testsupport
