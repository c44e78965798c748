// The trim presets and their menu.
#include "typeset/pagesetup/TrimPresets.h"

namespace typeset {

namespace {

// Holds the book trims as one constant table and works from a row's index in it. Each row is built
// from eight values plus settings shared by the whole table, and trims given in millimetres are
// turned into points on the way. Matching finds the index for the current setup, the menu turns
// that index into a check mark and each index into a command, and applying copies the chosen row's
// values into the working setup. The order of the table is therefore part of the command numbers.
PageSetup Row(double width, double height, double inside, double outside, double top, double bottom, double body,
              int32_t versoHead) {
  PageSetup setup;
  setup.trimWidth = width;
  setup.trimHeight = height;
  setup.insideMargin = inside;
  setup.outsideMargin = outside;
  setup.topMargin = top;
  setup.bottomMargin = bottom;
  setup.bodySize = body;
  setup.leading = 1.35;
  setup.pageNumber = kFolioFootOutside;
  setup.versoHead = versoHead;
  setup.rectoHead = kHeadChapterTitle;
  setup.frontMatterNumbers = false;
  setup.keepLinesTogether = true;
  setup.keepCodeTogether = true;
  setup.numberChapterOpenings = false;
  setup.hyphenate = true;
  setup.blankLineSceneBreak = false;
  return setup;
}

double Mm(double millimetres) { return millimetres * 72 / 25.4; }

constexpr auto kIn = MeasureUnit::kInches;
constexpr auto kMm = MeasureUnit::kMillimetres;

}  // namespace

const std::array<PageSetupPreset, kPresetCount>& PageSetupPresets() {
  // Built on the first call and kept until the program ends, so the references handed out stay
  // valid.
  static const std::array<PageSetupPreset, kPresetCount> presets = {{
      {"5 x 8 in", kIn, true, false, Row(360, 576, 54, 36, 48, 48, 10.5, kHeadAuthor)},
      {"5.5 x 8.5 in (Digest)", kIn, true, false, Row(396, 612, 54, 36, 50, 50, 11, kHeadAuthor)},
      {"6 x 9 in (US Trade)", kIn, true, true, Row(432, 648, 54, 36, 54, 54, 11, kHeadAuthor)},
      {"7 x 10 in", kIn, false, true, Row(504, 720, 63, 54, 60, 60, 11, kHeadTitle)},
      {"8.5 x 11 in (Letter)", kIn, false, true, Row(612, 792, 90, 81, 72, 72, 12, kHeadTitle)},
      {"A-format (111 x 178 mm)", kMm, true, false, Row(Mm(111), Mm(178), 45, 31, 42, 42, 10, kHeadAuthor)},
      {"B-format (129 x 198 mm)", kMm, true, false, Row(Mm(129), Mm(198), 50, 34, 45, 45, 10.5, kHeadAuthor)},
      {"Demy (138 x 216 mm)", kMm, true, false, Row(Mm(138), Mm(216), 52, 36, 48, 48, 10.5, kHeadAuthor)},
      {"A5 (148 x 210 mm)", kMm, true, true, Row(Mm(148), Mm(210), 54, 38, 50, 50, 11, kHeadAuthor)},
      {"Royal (156 x 234 mm)", kMm, true, true, Row(Mm(156), Mm(234), 56, 40, 54, 54, 11, kHeadAuthor)},
      {"Crown Quarto (189 x 246 mm)", kMm, false, true, Row(Mm(189), Mm(246), 63, 50, 57, 57, 12, kHeadTitle)},
      {"A4 (210 x 297 mm)", kMm, false, true, Row(Mm(210), Mm(297), 90, 80, 70, 70, 12, kHeadTitle)},
  }};
  return presets;
}

int FindMatchingPreset(const PageSetup& current) {
  const auto& presets = PageSetupPresets();
  for (int i = 0; i < kPresetCount; ++i) {
    PageSetup candidate = presets[i].setup;
    // The fields a preset does not decide are taken from `current` before the whole setups are
    // compared, so they cannot prevent a match. Heads and hyphenation do count: a changed head
    // makes the row differ.
    candidate.binding = current.binding;
    candidate.spareSwitch = current.spareSwitch;
    candidate.chapterStart = current.chapterStart;
    candidate.chapterNumbering = current.chapterNumbering;
    if (candidate == current) return i;
  }
  return -1;
}

void ApplyPreset(PageSetup& working, int index) {
  // `at` throws std::out_of_range for a bad index, -1 included since the cast makes it huge,
  // before anything in `working` is written.
  const PageSetup& row = PageSetupPresets().at(static_cast<size_t>(index)).setup;
  working.trimWidth = row.trimWidth;
  working.trimHeight = row.trimHeight;
  working.insideMargin = row.insideMargin;
  working.outsideMargin = row.outsideMargin;
  working.topMargin = row.topMargin;
  working.bottomMargin = row.bottomMargin;
  working.bodySize = row.bodySize;
  working.leading = row.leading;
  working.pageNumber = row.pageNumber;
  working.frontMatterNumbers = row.frontMatterNumbers;
  working.keepLinesTogether = row.keepLinesTogether;
  working.keepCodeTogether = row.keepCodeTogether;
  working.numberChapterOpenings = row.numberChapterOpenings;
}

std::vector<PresetMenuEntry> PresetMenuEntries(int currentPreset, int houseStyleFamily) {
  const auto& presets = PageSetupPresets();
  const auto suited = [houseStyleFamily](const PageSetupPreset& row) {
    return houseStyleFamily == 0 ? row.prose : row.technical;
  };
  std::vector<PresetMenuEntry> entries;
  for (const MeasureUnit unit : {kIn, kMm}) {
    if (unit == kMm) entries.push_back({PresetMenuEntry::kSeparator, {}, 0, false});
    entries.push_back({PresetMenuEntry::kHeader,
                       unit == kIn ? u"United States (inches)" : u"Europe (millimetres)", 0, false});
    // Two passes put the suited rows first without changing their commands. For family 0 the inch
    // rows come as indices 0, 1, 2, then 3, 4; for any other family as 2, 3, 4, then 0, 1.
    for (const bool suitedPass : {true, false}) {
      for (int i = 0; i < kPresetCount; ++i) {
        const PageSetupPreset& row = presets[i];
        if (row.unit != unit || suited(row) != suitedPass) continue;
        // Row names are ASCII, so each char widens to one UTF-16 unit.
        std::u16string text(row.name, row.name + std::char_traits<char>::length(row.name));
        text += row.prose ? (row.technical ? u"   (Prose, Technical)" : u"   (Prose)") : u"   (Technical)";
        entries.push_back({PresetMenuEntry::kRow, std::move(text), kPresetFirstCommand + i, i == currentPreset});
      }
    }
  }
  entries.push_back({PresetMenuEntry::kSeparator, {}, 0, false});
  // Takes the check mark for -1, FindMatchingPreset's answer when no row fits.
  entries.push_back({PresetMenuEntry::kRow, u"Custom (keep the current values)", kPresetCustomCommand,
                     currentPreset == -1});
  return entries;
}

}  // namespace typeset
