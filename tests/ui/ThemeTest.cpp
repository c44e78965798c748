/*
 * Checks the colour tables of the ten themes, the colours derived from them and the scaling of
 * lengths for the screen's DPI. Theme and role are plain numbers that index the palette, and the
 * button strip's style is built from a palette plus a light or dark set of fixed colours. Most
 * expected values are written out, so a changed table entry or rounding rule shows up here.
 */
#include "ui/Theme.h"

#include <gtest/gtest.h>

#include "tests/ui/UiTestHelpers.h"
#include "ui/Color.h"
#include "ui/ControlLooks.h"
#include "ui/DpiScale.h"
#include "ui/ButtonStrip.h"
#include "ui/ScrollBarModel.h"

using namespace ui;

TEST(ThemePalette, TableColumnsByTheme) {
  struct Case {
    ThemeIndex theme;
    int role;
    ColorRef expected;
  };
  // Samples spread over themes and roles, so that a shifted row or column in the table is noticed
  // without repeating all of it.
  const Case cases[] = {
      {0, 0, 0xF8F8F8},  {1, 0, 0xF3F8FA},  {2, 0, 0x23201F},  {9, 0, 0x171717},  {1, 5, 0xC77D56},
      {2, 10, 0xE8E4E2}, {3, 10, 0x849CD1}, {5, 2, 0xC8C18F},  {6, 21, 0x3C444E}, {7, 17, 0x20100B},
      {8, 23, 0x9AA69A}, {4, 22, 0x252725}, {9, 24, 0xA0A0A0}, {0, 19, 0xDCD6D6}, {2, 18, 0x332E2C},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PaletteRole(GetThemePalette(c.theme), c.role), c.expected) << "theme " << c.theme << " role " << c.role;
  }
  const ThemePalette steel = GetThemePalette(kThemeDarkSteel);
  EXPECT_EQ(steel.ScrollThumbPressed, 0x999999u);
  EXPECT_EQ(steel.StripBack, 0x23201Fu);
}

TEST(ThemePalette, NumbersOutsideTheRangeGiveCream) {
  const ThemePalette cream = GetThemePalette(kThemeCream);
  // Valid numbers are 0 to 9, so -1 and 10 are the nearest ones outside on either side.
  for (int theme : {-1, 10, 1000}) EXPECT_EQ(GetThemePalette(theme), cream) << theme;
  EXPECT_EQ(ThemeName(42), u"Cream");
  EXPECT_EQ(ThemeName(3), u"Midnight in Umeda");
}

TEST(ThemePalette, DarkRuleGoesByNumber) {
  // Themes 5 and 6 are light between dark neighbours, so no single threshold can replace the list.
  // The loop also covers -1 and 10, which count as light, like Cream.
  for (int theme = -1; theme <= 10; ++theme) {
    const bool dark = theme == 2 || theme == 3 || theme == 4 || theme == 7 || theme == 8 || theme == 9;
    EXPECT_EQ(IsDarkTheme(theme), dark) << theme;
  }
}

TEST(ButtonStripStyle, LightAndDarkColumnsWithPaletteSlots) {
  for (ThemeIndex theme : {kThemeSolar, kThemePaperAndInk, kThemeCream}) {
    ButtonStripStyle style;
    const ThemePalette palette = GetThemePalette(theme);
    MakeButtonStripStyle(style, palette, theme);
    EXPECT_EQ(style.slots[2], 0xC77D56u) << "light border of primary buttons, theme " << theme;
    EXPECT_EQ(style.slots[9], 0x4B4BB5u);
    EXPECT_EQ(style.slots[12], palette.InputBack);
    EXPECT_EQ(style.slots[15], palette.PanelBack);
    EXPECT_EQ(style.slots[17], palette.StripBack);
    // The OR is zero only if all three slots are zero.
    EXPECT_EQ(style.slots[3] | style.slots[4] | style.slots[5], 0u);
  }
  ButtonStripStyle dark;
  MakeButtonStripStyle(dark, GetThemePalette(kThemeForestStudy), kThemeForestStudy);
  EXPECT_EQ(dark.slots[1], 0xFAF7F5u);
  EXPECT_EQ(dark.slots[6], 0x914048u);
  EXPECT_EQ(dark.slots[16], 0xA0A0A0u);
  EXPECT_EQ(dark.slots[17], 0x141A0Fu);
}

TEST(ScaleForDpi, RoundsToNearestAtTheSourceDpi) {
  {
    // The inner block ends this DPI setting before the one for 96 begins.
    uitest::ScopedDpi dpi(144);
    EXPECT_EQ(ScaleForDpi(0), 0);
    EXPECT_EQ(ScaleForDpi(8), 12);
    EXPECT_EQ(ScaleForDpi(39), 59);  // 58.5 rounds up
    // Halves round away from zero, so -58.5 gives -59 and a length and its negative scale alike.
    EXPECT_EQ(ScaleForDpi(-39), -59);
  }
  uitest::ScopedDpi dpi(96);
  for (int value : {0, 1, 7, 39, 1000, -3}) EXPECT_EQ(ScaleForDpi(value), value);
  EXPECT_EQ(MulDiv(5, 3, 0), -1);
  // The result does not fit in 32 bits, and -1 reports that just as it reports the zero divisor
  // above.
  EXPECT_EQ(MulDiv(2147483647, 2, 1), -1);
}

TEST(ColorRules, DerivedColoursMatchTheirDefinitions) {
  // Disabled strip text on Cream and on Dark Steel backgrounds.
  EXPECT_EQ(StripDisabledColor(0xF3F8FA), MakeColor(210, 209, 204));
  // Disabled text moves towards the middle from either side: about 40 per channel darker than the
  // light strip, about 35 lighter than the dark one.
  EXPECT_EQ(StripDisabledColor(0x23201F), MakeColor(66, 66, 69));
  // A disabled themed button with its default colours.
  const FaceColors face = ThemedButtonFace(0xF0F0F0, 0x000000, 0xB4B4B4, 0xE6E6E6, 0xD2D2D2, true, true, true);
  // All three flags are set, and disabled wins: the fill stays at the first colour in spite of
  // pushed and hover.
  EXPECT_EQ(face.fill, 0xF0F0F0u);
  EXPECT_EQ(face.border, 0xD2D2D2u);
  EXPECT_EQ(face.text, 0x848484u);
  // Pushed wins over hover.
  EXPECT_EQ(ThemedButtonFace(1, 2, 3, 4, 5, false, true, true).fill, 5u);
  EXPECT_EQ(ThemedButtonFace(1, 2, 3, 4, 5, false, false, true).fill, 4u);
  // The scroll bar's derived thumb colour.
  EXPECT_EQ(MakeScrollBarColors(0xF0F0F0, 0xB4B4B4, 0x505050, 0xC8C8C8, 0).thumbActive, 0x8C8C8Cu);
  // Zero as the last argument asks for the derived colour, so black cannot be chosen this way; any
  // other value is used unchanged.
  EXPECT_EQ(MakeScrollBarColors(0xF0F0F0, 0xB4B4B4, 0x505050, 0xC8C8C8, 0x123456).thumbActive, 0x123456u);
  EXPECT_EQ(MultiplyColor(0x808080, 1.2f), 0x999999u);
  EXPECT_EQ(MultiplyColor(0xF0F0F0, 1.2f), 0xFFFFFFu);
  // The mixes, worked by hand: red (200 x 11 + 17 x 6) / 17 = 2302 / 17 =
  // 135.4; red (200 x 205 + 245 x 50) / 255 = 53250 / 255 = 208.8; green
  // 255 + (0 - 255) x 0.3 = 178.5; all truncated.
  EXPECT_EQ(MixWeighted(MakeColor(200, 100, 4), 11, MakeColor(17, 34, 255), 6), MakeColor(135, 76, 92));
  EXPECT_EQ(MixColor(MakeColor(200, 100, 4), 205, MakeColor(245, 200, 80), 50), MakeColor(208, 119, 18));
  // The factor is the share of the first colour: red 255 * 0.3 = 76.5 and blue 100 * 0.3 = 30.
  EXPECT_EQ(BlendColor(MakeColor(255, 0, 100), MakeColor(0, 255, 0), 0.3), MakeColor(76, 178, 30));
}
