// The ten colour themes: their palettes, the dark-theme rule and the colour
// set of button strips derived from a theme.
#pragma once

#include <array>
#include <string_view>

#include "ui/Color.h"

namespace ui {

// Theme numbers; any number outside 0..9 means Cream.
using ThemeIndex = int;
constexpr ThemeIndex kThemeWhite = 0;
constexpr ThemeIndex kThemeCream = 1;
constexpr ThemeIndex kThemeDarkSteel = 2;
constexpr ThemeIndex kThemeMidnightInUmeda = 3;
constexpr ThemeIndex kThemeNightVision = 4;
constexpr ThemeIndex kThemeSolar = 5;
constexpr ThemeIndex kThemePaperAndInk = 6;
constexpr ThemeIndex kThemeMidnightBlue = 7;
constexpr ThemeIndex kThemeForestStudy = 8;
constexpr ThemeIndex kThemeRevisionCrimson = 9;
constexpr int kThemeCount = 10;

// The 25 colours of one theme, in this fixed order of roles. Copied by value
// into every pane and control that paints with it.
struct ThemePalette {
  ColorRef WindowBack = 0;
  ColorRef PanelBack = 0;
  ColorRef SelectionBack = 0;
  ColorRef AltPanelBack = 0;
  ColorRef Border = 0;
  ColorRef Accent = 0;
  ColorRef RedTint = 0;
  ColorRef GreenTint = 0;
  ColorRef AmberTint = 0;
  ColorRef BlueTint = 0;
  ColorRef Text = 0;
  ColorRef SecondaryText = 0;
  ColorRef ScrollTrack = 0;
  ColorRef ScrollThumb = 0;
  ColorRef ScrollBorder = 0;
  ColorRef ScrollThumbHover = 0;
  ColorRef ToolbarLine = 0;
  ColorRef StripBack = 0;
  ColorRef InputBack = 0;
  ColorRef InputBorder = 0;
  ColorRef Caret = 0;
  ColorRef ControlText = 0;
  ColorRef PopupBack = 0;
  ColorRef EditorText = 0;
  ColorRef ScrollThumbPressed = 0;

  bool operator==(const ThemePalette&) const = default;
};
constexpr int kPaletteRoleCount = 25;

// The role at `index` (0..24) in the order above.
ColorRef& PaletteRole(ThemePalette& palette, int index);
ColorRef PaletteRole(const ThemePalette& palette, int index);

// Fills all 25 roles of `theme`'s column (Cream for numbers outside 0..9).
ThemePalette& GetThemePalette(ThemePalette& palette, ThemeIndex theme);
ThemePalette GetThemePalette(ThemeIndex theme);

// Dark exactly for themes 2, 3, 4, 7, 8 and 9; decided by number, never by colour.
bool IsDarkTheme(ThemeIndex theme);
// The name the menus show ("Cream" for numbers outside 0..9).
std::u16string_view ThemeName(ThemeIndex theme);

// Colours of a button strip's buttons by kind (slot meanings in
// MakeButtonStripStyle). Slots 3 to 5 are kept for a further triple and left 0.
struct ButtonStripStyle {
  std::array<ColorRef, 18> slots{};
  // The theme's control text colour, for labels the slot colours would
  // leave unreadable.
  ColorRef text = 0;
};

ButtonStripStyle& MakeButtonStripStyle(ButtonStripStyle& style, const ThemePalette& palette, ThemeIndex theme);

// The highlight behind found or selected words on a card and the words'
// colour on it. The fill is the accent, taken towards black on light cards
// and towards white on dark ones until it stands out from the plain card by
// kBodyTextContrast (the words on it are the plain card's colour) and from
// the selected card by kReadableContrast.
struct TextHighlight {
  ColorRef fill = 0;
  ColorRef text = 0;
};
TextHighlight MakeTextHighlight(const ThemePalette& palette);

}  // namespace ui
