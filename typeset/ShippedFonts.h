// The font families shipped beside the program in resources/fonts, the cache
// of faces made from those files, and the building of a book's font set from
// shipped and installed families.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "typeset/FontFace.h"

namespace typeset {

struct ShippedFontEntry {
  std::u16string name;        // offered to the user and stored in house styles
  std::u16string baseFamily;  // the family this row is a cut of
  uint8_t category = 0;       // 0 recommended body, 1 further book family, 2 display
  bool forTitles = false;
  std::optional<std::u16string> regularFile, boldFile, italicFile, boldItalicFile;

  // True when the regular file is present in the shipped folder.
  bool IsAvailable() const;
};

// The three families of a book's style.
struct StyleFontFamilies {
  std::u16string body;
  std::u16string title;
  std::u16string heading;
};

// The shipped-family table, built once.
const std::vector<ShippedFontEntry>& GetBundledFontFamilies();
// The row named exactly `name` (case-sensitive), or nullptr.
const ShippedFontEntry* FindBundledFontFamily(const std::u16string& name);

// The executable's folder followed by resources/fonts, unless replaced.
std::filesystem::path GetShippedFontsFolder();
// Replaces the shipped folder for the rest of the process (tests, packaging);
// the missing files of the old folder are forgotten.
void SetShippedFontsFolder(const std::filesystem::path& folder);

// A shipped family asked for whose regular file is missing from the shipped
// folder falls back to another typeface: the first such file is logged and
// kept for the user, once per process and shipped folder. Returns that notice
// once, then empty. Safe on any thread.
std::u16string TakeMissingShippedFontNotice();

// Full path of drop-cap typeface 0, 1 or 2; the folder itself for any other.
std::filesystem::path ShippedDisplayFontPath(int typeface);
// Each existing shipped file once, in table order, for registering with the
// interface toolkit.
std::vector<std::filesystem::path> PrivateFontFiles();

// The face of a shipped file, made once per process (a missing file is looked
// for once too); nullptr without a file name or face.
std::shared_ptr<const FontFace> LoadShippedFontFace(const std::optional<std::u16string>& fileName);

// A new set for these families, or nullptr when the body has no regular face.
std::shared_ptr<FontSet> BuildFontSet(const StyleFontFamilies& families);
// A set for the first usable body among the families' body and the two
// alternatives; `usedBody` receives that family, or is cleared when none works.
std::shared_ptr<FontSet> MakeFontSet(const StyleFontFamilies& families, const std::u16string& firstAlternative,
                                     const std::u16string& secondAlternative, std::u16string* usedBody = nullptr);
// True when the family's (or its fallback's) regular face has U+2032 and U+2033.
bool FontHasPrimeGlyphs(const std::u16string& family);

}  // namespace typeset
