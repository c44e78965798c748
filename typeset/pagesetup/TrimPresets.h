// The twelve named book trims of the page setup dialog: their values,
// applying one, recognising the one the current values equal, and the
// entries of the preset menu.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "model/PageSetup.h"
#include "typeset/pagesetup/PageMeasures.h"

namespace typeset {

struct PageSetupPreset {
  const char* name;
  MeasureUnit unit;
  bool prose;
  bool technical;
  PageSetup setup;
};

constexpr int kPresetCount = 12;
const std::array<PageSetupPreset, kPresetCount>& PageSetupPresets();

// The first preset equal to `current` in everything but binding, the spare
// switch, chapter start and numbering; -1 for none.
int FindMatchingPreset(const PageSetup& current);
// Writes preset `index`'s size, margins, type and switches into `working`;
// binding, heads, hyphenation, chapters and scene breaks stay.
void ApplyPreset(PageSetup& working, int index);

// The preset menu's commands: Custom, and the first row (a row's is
// kPresetFirstCommand + its index).
constexpr int kPresetCustomCommand = 1999;
constexpr int kPresetFirstCommand = 2000;

struct PresetMenuEntry {
  enum Kind { kHeader, kSeparator, kRow } kind = kRow;
  std::u16string text;
  int command = 0;
  bool checked = false;
};
// The menu, top to bottom: the inch rows then the millimetre rows, each
// group with the rows suited to the book's family first, then Custom.
std::vector<PresetMenuEntry> PresetMenuEntries(int currentPreset, int houseStyleFamily);

}  // namespace typeset
