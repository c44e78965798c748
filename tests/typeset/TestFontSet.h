// Font sets over the test fonts for the composer's tests.
#pragma once

#include <memory>

#include "TestFonts.h"
#include "typeset/FontFace.h"
#include "typeset/SystemFonts.h"

namespace typeset::test {

// Liberation Serif in the four body slots, Inconsolata as monospace and
// DejaVu Sans as the symbol fallback; built once, shared read-only.
inline std::shared_ptr<const FontSet> SerifFontSet() {
  static const std::shared_ptr<const FontSet> set = [] {
    auto fonts = std::make_shared<FontSet>();
    fonts->name = u"Liberation Serif";
    fonts->slots[kBodyRegular] = LoadFaceFromFile(InstalledFonts() / "LiberationSerif-Regular.ttf");
    fonts->slots[kBodyBold] = LoadFaceFromFile(InstalledFonts() / "LiberationSerif-Bold.ttf");
    fonts->slots[kBodyItalic] = LoadFaceFromFile(InstalledFonts() / "LiberationSerif-Italic.ttf");
    fonts->slots[kBodyBoldItalic] = LoadFaceFromFile(InstalledFonts() / "LiberationSerif-BoldItalic.ttf");
    fonts->slots[kMonospace] = LoadFaceFromFile(InstalledFonts() / "Inconsolata.otf");
    fonts->slots[kSymbolFallback] = LoadFaceFromFile(InstalledFonts() / "DejaVuSans.ttf");
    return fonts;
  }();
  return set;
}

// DejaVu Sans alone, whose "fi" is a ligature.
inline std::shared_ptr<const FontSet> SansFontSet() {
  static const std::shared_ptr<const FontSet> set = [] {
    auto fonts = std::make_shared<FontSet>();
    fonts->slots[kBodyRegular] = LoadFaceFromFile(InstalledFonts() / "DejaVuSans.ttf");
    return fonts;
  }();
  return set;
}

}  // namespace typeset::test
