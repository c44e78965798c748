// The palette table of the ten themes and the button strip colours.
#include "ui/Theme.h"

namespace ui {
namespace {

// One row per role, one column per theme number. Secondary text (row 11) in
// White, Cream, Solar and Paper and Ink, and editor text (row 23) in Paper
// and Ink, are darkened within their hue to the nearest colour that reads at
// 4.5:1 on the window or editor background.
constexpr ColorRef kPaletteTable[kPaletteRoleCount][kThemeCount] = {
    {0xF8F8F8, 0xF3F8FA, 0x23201F, 0x1E1E1E, 0x101210, 0xE3F6FD, 0xE8F1F6, 0x20100B, 0x141A0F, 0x171717},
    {0xFFFFFF, 0xFFFFFF, 0x312C2A, 0x262525, 0x121412, 0xD5E8EE, 0xD6E4ED, 0x332018, 0x222A1B, 0x252525},
    {0xFFF4ED, 0xFFF3EC, 0x563F34, 0x463820, 0x141A14, 0xC8C18F, 0xC3D4E0, 0x453119, 0x2F3A24, 0x21213B},
    {0xFFFFFF, 0xFFFFFF, 0x312C2A, 0x262525, 0x121412, 0xD5E8EE, 0xD6E4ED, 0x332018, 0x222A1B, 0x252525},
    {0xDCDCDC, 0xC6D2D8, 0x524A47, 0x383838, 0x202620, 0xC1D4DA, 0xA6B8C4, 0x4F362A, 0x3D4834, 0x3F3F3F},
    {0xC67B54, 0xC77D56, 0xE5946A, 0x9C742F, 0x68BC1B, 0xB4AD7B, 0x464B8E, 0xFFA856, 0x5B9AB7, 0x4444C1},
    {0xC6C6F1, 0xC6CCF2, 0x404074, 0x40406E, 0x40406E, 0x8CA0DC, 0xBEC4E8, 0x443668, 0x3A3A60, 0x383880},
    {0xC6E6C6, 0xC8E8C8, 0x346434, 0x465E34, 0x465E34, 0xAAD7B4, 0xC6DCC4, 0x565F22, 0x48603F, 0x486654},
    {0x8CD6FF, 0x8CD6FF, 0x0E4F7A, 0x0E4F7A, 0x0E4F7A, 0x8CD6FF, 0x8CD6FF, 0x0E4F7A, 0x0E4F7A, 0x0E4F7A},
    {0xF5CDAA, 0xF5CDAA, 0x734A1D, 0x734A1D, 0x734A1D, 0xF5CDAA, 0xF5CDAA, 0x734A1D, 0x734A1D, 0x734A1D},
    {0x202020, 0x222222, 0xE8E4E2, 0x849CD1, 0x68BC1B, 0x03020A, 0x242E3A, 0xFFE7DC, 0xD2DDD7, 0xDBE0E8},
    {0x727272, 0x667178, 0xA0958F, 0x8C8C8C, 0x8C8E8C, 0x577179, 0x616C78, 0xA0897D, 0x7D887A, 0x8E8E8E},
    {0xF1F1F1, 0xDCE9F0, 0x2E2E2E, 0x2E2E2E, 0x2E302E, 0xE2F5FC, 0xD0DCE5, 0x2A1B14, 0x1B2216, 0x1E1E1E},
    {0xCACACA, 0xC9D2D6, 0x4D4D4D, 0x4D4D4D, 0x4D4F4D, 0xB0BCC0, 0x98AAB8, 0x62483A, 0x4E5C46, 0x525252},
    {0xEAEAEA, 0xE0E8EC, 0x403A37, 0x383838, 0x383A38, 0xC8D9DF, 0xA6B8C4, 0x4F362A, 0x3D4834, 0x3F3F3F},
    {0xBCBCBC, 0xA9B5BC, 0x7C716B, 0x626262, 0x626462, 0x64828C, 0x8292A0, 0x7C6050, 0x677660, 0x6C6C6C},
    {0xDADADA, 0xC9D2D6, 0x443F3D, 0x383838, 0x383A38, 0xB8CBD1, 0xA6B8C4, 0x4F362A, 0x3D4834, 0x3F3F3F},
    {0xF7F5F5, 0xF3F8FA, 0x23201F, 0x1E1E1E, 0x101210, 0xE3F6FD, 0xE8F1F6, 0x20100B, 0x141A0F, 0x171717},
    {0xFFFFFF, 0xFFFFFF, 0x332E2C, 0x262525, 0x121412, 0xD5E8EE, 0xD6E4ED, 0x332018, 0x222A1B, 0x252525},
    {0xDCD6D6, 0xDCD6D6, 0x564E4A, 0x383838, 0x383838, 0xB8CBD1, 0xA6B8C4, 0x4F362A, 0x3D4834, 0x3F3F3F},
    {0x232323, 0x232323, 0xEEEAE8, 0xAFC4E0, 0x68BC1B, 0x64828C, 0x313656, 0xFFCAA6, 0x9AC7D9, 0xBEBEE8},
    {0x4B4B4B, 0x4B4B4B, 0xBDB5B0, 0xB0B8C2, 0xB1C2B0, 0x916E36, 0x3C444E, 0xE3CEC2, 0xBCC9C2, 0xBFC4CD},
    {0xFFFFFF, 0xFFFFFF, 0x312C2A, 0x262525, 0x252725, 0xD5E8EE, 0xD6E4ED, 0x332018, 0x222A1B, 0x252525},
    {0x202020, 0x222222, 0xD6D8D5, 0xABAAA4, 0x68BC1B, 0x03020A, 0x5F656D, 0xC6A796, 0x9AA69A, 0xABABAB},
    {0xA8A0A0, 0x9FB1BD, 0x999999, 0x999999, 0x999E99, 0x64828C, 0x788A99, 0xA87D66, 0x809176, 0xA0A0A0},
};

// Ties a row number of the table above to a palette member, so that code can reach a role by
// index. The order must match both the rows of kPaletteTable and the member order in ThemePalette;
// swapping two entries still compiles but gives the two roles each other's colours. Entry 11, for
// example, is SecondaryText and entry 23 is EditorText.
constexpr ColorRef ThemePalette::*kRoles[kPaletteRoleCount] = {
    &ThemePalette::WindowBack,   &ThemePalette::PanelBack,        &ThemePalette::SelectionBack,
    &ThemePalette::AltPanelBack, &ThemePalette::Border,           &ThemePalette::Accent,
    &ThemePalette::RedTint,      &ThemePalette::GreenTint,        &ThemePalette::AmberTint,
    &ThemePalette::BlueTint,     &ThemePalette::Text,             &ThemePalette::SecondaryText,
    &ThemePalette::ScrollTrack,  &ThemePalette::ScrollThumb,      &ThemePalette::ScrollBorder,
    &ThemePalette::ScrollThumbHover, &ThemePalette::ToolbarLine,  &ThemePalette::StripBack,
    &ThemePalette::InputBack,    &ThemePalette::InputBorder,      &ThemePalette::Caret,
    &ThemePalette::ControlText,  &ThemePalette::PopupBack,        &ThemePalette::EditorText,
    &ThemePalette::ScrollThumbPressed,
};

// Indexed by the same column number as the table's colours, so a name and its palette column have
// to move together.
constexpr std::u16string_view kThemeNames[kThemeCount] = {
    u"White", u"Cream", u"Dark Steel", u"Midnight in Umeda", u"Night Vision",
    u"Solar", u"Paper and Ink", u"Midnight Blue", u"Forest Study", u"Revision Crimson",
};

// Turns a theme number into a valid table column, which lets callers index without a check of
// their own: 9 stays 9, while -1 and 10 both become 1, Cream.
int Column(ThemeIndex theme) { return theme >= 0 && theme < kThemeCount ? theme : kThemeCream; }

// Slot values that differ between light and dark themes; the palette-derived
// slots 12, 15 and 17 are filled separately.
struct StripSlots {
  ColorRef light;
  ColorRef dark;
};
// The position in this list is the slot number. The zero pairs at 12, 15 and 17 hold places for
// the colours MakeButtonStripStyle writes over them, so dropping one would shift the slots after
// it.
constexpr StripSlots kStripSlots[18] = {
    {0xC77D56, 0xC77D56}, {0xFFFFFF, 0xFAF7F5}, {0xC77D56, 0x996143}, {0, 0}, {0, 0}, {0, 0},
    {0xC7565C, 0x914048}, {0xFAF7F5, 0xFAF7F5}, {0xB2494F, 0x78373C}, {0x4B4BB5, 0x998943},
    {0xFFFFFF, 0xF1F1F6}, {0x4B4BB5, 0x494997}, {0, 0},               {0x5A5A5A, 0xD2C9C4},
    {0xD2CDCD, 0x5C5451}, {0, 0},               {0x808080, 0xA0A0A0}, {0, 0},
};

}  // namespace

// Hands out a reference into the caller's palette, so assigning to the result changes that role.
// The index is not checked and must be within 0..24.
ColorRef& PaletteRole(ThemePalette& palette, int index) { return palette.*kRoles[index]; }
ColorRef PaletteRole(const ThemePalette& palette, int index) { return palette.*kRoles[index]; }

ThemePalette& GetThemePalette(ThemePalette& palette, ThemeIndex theme) {
  const int column = Column(theme);
  // Row and member are picked by the same index: for theme 2, role 5 sets Accent to 0xE5946A.
  // Earlier changes to single roles are overwritten.
  for (int role = 0; role < kPaletteRoleCount; ++role) palette.*kRoles[role] = kPaletteTable[role][column];
  return palette;
}

ThemePalette GetThemePalette(ThemeIndex theme) {
  ThemePalette palette;
  return GetThemePalette(palette, theme);
}

// Numbers outside 0..9 count as light, which agrees with Column sending them to Cream's light
// palette.
bool IsDarkTheme(ThemeIndex theme) {
  return theme == 2 || theme == 3 || theme == 4 || theme == 7 || theme == 8 || theme == 9;
}

std::u16string_view ThemeName(ThemeIndex theme) { return kThemeNames[Column(theme)]; }

// The theme number chooses between the light and dark table values while the palette supplies the
// rest, so both should describe the same theme.
ButtonStripStyle& MakeButtonStripStyle(ButtonStripStyle& style, const ThemePalette& palette, ThemeIndex theme) {
  const bool dark = IsDarkTheme(theme);
  for (int slot = 0; slot < 18; ++slot) style.slots[slot] = dark ? kStripSlots[slot].dark : kStripSlots[slot].light;
  // These follow the loop because it has just filled the same slots with the table's zeros.
  style.slots[12] = palette.InputBack;
  style.slots[15] = palette.PanelBack;
  style.slots[17] = palette.StripBack;
  style.text = palette.ControlText;
  return style;
}

// Searches from the plain accent towards black or white in 21 blends and stops at the first that
// passes both contrast tests, which keeps the fill as near the accent as those tests allow.
TextHighlight MakeTextHighlight(const ThemePalette& palette) {
  const ColorRef card = palette.PanelBack;
  // Black or white, whichever stands out more from the card; a tie goes to black.
  const ColorRef away = ContrastRatio(card, 0x000000) >= ContrastRatio(card, 0xFFFFFF) ? 0x000000 : 0xFFFFFF;
  constexpr int kSteps = 20;
  // Remains the result when no blend passes both tests.
  ColorRef fill = away;
  for (int step = kSteps; step >= 0; --step) {
    // The accent's share falls by 0.05 a step: 1.0 at step 20, 0.75 at step 15 and 0.0 at step 0.
    const ColorRef candidate = BlendColor(palette.Accent, away, double(step) / kSteps);
    if (ContrastRatio(candidate, card) >= kBodyTextContrast &&
        ContrastRatio(candidate, palette.SelectionBack) >= kReadableContrast) {
      fill = candidate;
      break;
    }
  }
  // The words take the card's colour, so the contrast tested between fill and card is also the
  // contrast between the words and their background.
  return {fill, card};
}

}  // namespace ui
