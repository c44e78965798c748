// Where a top-level window opens: over the window that owns it, and inside
// the work area (the display less its panels) of the display the owner is on.
#pragma once

#include <wx/gdicmn.h>

class wxWindow;

namespace ui {

// The work area of the display `window` is on; the first display's when it
// is null or on none. Screen pixels.
wxRect WorkAreaOf(const wxWindow* window);

// A length restored from the settings (a window's width or height, the
// extent of a pane behind a splitter) as the window may use it: the stored
// length when it is positive, at least `least` (the smallest the window can
// use) and no larger than `room`, else `fallback` cut to `room` (never
// negative). A damaged or foreign settings file then cannot open a window
// too small to use or larger than the screen. Pixels.
int UsableStoredLength(int stored, int fallback, int least, int room);

// A window size restored from the settings, each side by UsableStoredLength
// against the work area `work`. Pixels.
wxSize UsableStoredSize(wxSize stored, wxSize fallback, wxSize least, const wxRect& work);

// `rect` moved, not resized, to lie inside `work`; one wider or taller than
// `work` starts at its left or top edge.
wxRect MovedInside(wxRect rect, const wxRect& work);

// A window of `size` (frame included) cut to the work area of `owner`'s
// display, centred on `owner` (on the work area without one) and then moved
// inside that work area. Screen pixels.
wxRect CentredInWorkArea(const wxWindow* owner, wxSize size);

}  // namespace ui
