// The table size popup of the Markdown toolbar: an 8 × 8 grid on which the
// pointer chooses the columns and rows of a new table.
#pragma once

#include <wx/gdicmn.h>

#include <functional>

#include "ui/Theme.h"

class wxWindow;

namespace assistant::ui {

// Opens the popup with its top left corner at `screen` (moved onto the
// screen's work area). It owns itself, closes on a click, on Esc and when
// it loses the focus, and calls `onChosen` (rows, columns) at most once,
// after it has closed, when a cell was clicked.
void ShowTableSizePopup(wxWindow* owner, wxPoint screen, const ::ui::ThemePalette& palette,
                        std::function<void(int rows, int columns)> onChosen);

// The popup that is open now, or null (for tests).
wxWindow* OpenTableSizePopup();

}  // namespace assistant::ui
