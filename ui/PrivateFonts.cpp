// Private fonts of the process for window text, added to the font
// configuration that Pango lays text out with.
#include "ui/PrivateFonts.h"

#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

#include <set>

namespace ui {

int AddPrivateFontFiles(const std::vector<std::filesystem::path>& files) {
  static std::set<std::filesystem::path> added;
  FcConfig* config = FcConfigGetCurrent();
  if (!config) return 0;
  int count = 0;
  for (const std::filesystem::path& file : files) {
    if (added.count(file)) continue;
    if (!FcConfigAppFontAddFile(config, reinterpret_cast<const FcChar8*>(file.c_str()))) continue;
    added.insert(file);
    ++count;
  }
  // The font map keeps the fonts it listed before; it lists them again with
  // the new ones.
  if (count > 0) {
    PangoFontMap* fonts = pango_cairo_font_map_get_default();
    if (PANGO_IS_FC_FONT_MAP(fonts)) pango_fc_font_map_config_changed(PANGO_FC_FONT_MAP(fonts));
  }
  return count;
}

}  // namespace ui
