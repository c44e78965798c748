// The version strip's captions, colours and enabled states.
#include "assistant/VersionStrip.h"

#include <algorithm>
#include <array>

#include "platform/Numbers.h"

namespace assistant {
namespace {

// The length must match the modulus in VersionColour.
constexpr std::array<Colour, 7> kVersionColours = {Rgb(64, 149, 167), Rgb(61, 89, 171),  Rgb(70, 50, 153),
                                                   Rgb(139, 60, 185), Rgb(163, 116, 70), Rgb(121, 131, 48),
                                                   Rgb(36, 120, 37)};
// Entry 0 stands for no mark; the order of the others is the mark index.
constexpr std::array<Colour, kColourMarkCount> kMarkColours = {0, Rgb(196, 54, 54), Rgb(54, 92, 196),
                                                               Rgb(54, 140, 92), Rgb(214, 176, 66)};

// Red is the lowest byte, matching the order in which Rgb packs the channels.
int Red(Colour c) { return static_cast<int>(c & 0xFF); }
int Green(Colour c) { return static_cast<int>((c >> 8) & 0xFF); }
int Blue(Colour c) { return static_cast<int>((c >> 16) & 0xFF); }

// Each channel (k·a + (255 − k)·b) / 255.
Colour Mix255(Colour a, Colour b, int k) {
  // A `k` of 255 gives `a` unchanged and 0 gives `b`; the division drops the fraction.
  const auto channel = [k](int x, int y) { return (k * x + (255 - k) * y) / 255; };
  return Rgb(channel(Red(a), Red(b)), channel(Green(a), Green(b)), channel(Blue(a), Blue(b)));
}

// Each channel (p·a + (q − p)·b) / q.
Colour Mix(Colour a, Colour b, int p, int q) {
  const auto channel = [p, q](int x, int y) { return (p * x + (q - p) * y) / q; };
  return Rgb(channel(Red(a), Red(b)), channel(Green(a), Green(b)), channel(Blue(a), Blue(b)));
}

std::u16string Decimal(unsigned value) {
  const std::string digits = platform::FormatUnsigned(value);
  return std::u16string(digits.begin(), digits.end());
}

}  // namespace

// Version 8 (index 7) takes the first colour again.
Colour VersionColour(int index) { return kVersionColours[static_cast<size_t>(index < 0 ? 0 : index % 7)]; }

Colour ColourMarkValue(int index) {
  return index > 0 && index < kColourMarkCount ? kMarkColours[static_cast<size_t>(index)] : 0;
}

int ColourMarkIndex(Colour stored) {
  // Starts at 1 because entry 0 is no mark. The match is exact, so a colour that differs in one
  // channel step counts as none.
  for (int i = 1; i < kColourMarkCount; ++i)
    if (kMarkColours[static_cast<size_t>(i)] == stored) return i;
  return 0;
}

std::u16string_view GradeName(int grade) {
  static constexpr std::array<std::u16string_view, 6> kNames = {u"-",      u"Draft", u"Weak",
                                                                u"Decent", u"Solid", u"Final"};
  // The clamp keeps the index inside the table, whose last entry is kMaxGrade; raising that
  // constant needs another name here.
  return kNames[static_cast<size_t>(grade < 0 ? 0 : grade > kMaxGrade ? kMaxGrade : grade)];
}

// A plain mean of the channels, not a perceived brightness: pure green gives 255 / 3 = 85 and
// counts as dark.
bool IsDarkPanel(Colour panel) { return (Red(panel) + Green(panel) + Blue(panel)) / 3 < 128; }

// The weight is the panel's share, so the bronze dominates: the panel gives 80 of 255 parts when
// dark and 50 when light.
Colour BronzeFill(Colour panel) { return Mix255(panel, Rgb(83, 73, 58), IsDarkPanel(panel) ? 80 : 50); }
Colour BronzeBorder(Colour panel) { return Mix255(panel, Rgb(83, 73, 58), IsDarkPanel(panel) ? 90 : 60); }
// Here the weight belongs to `colour`, not the panel. On a white panel a red channel of 148
// becomes (205 * 148 + 50 * 255) / 255 = 168.
Colour TintedColour(Colour colour, Colour panel) { return Mix255(colour, panel, IsDarkPanel(panel) ? 135 : 205); }
Colour InsetFill(Colour stripBack, Colour normalFill) { return Mix(stripBack, normalFill, 11, 17); }
// The border takes 7 of 17 parts from the strip background against 11 for the fill, so it lies
// nearer the normal fill.
Colour InsetBorder(Colour stripBack, Colour normalFill) { return Mix(stripBack, normalFill, 7, 17); }

VersionStripState ComputeVersionStrip(const BookBlock* block, int position, std::u16string_view blockLabel,
                                      Colour panel) {
  VersionStripState state;
  // With no block the defaults stand: every button disabled and "-" as navigation label. Only a
  // blank idle tab is shown.
  if (!block) {
    state.liveTab.visible = true;
    state.liveTab.label = u"  ";
    state.liveTab.pointedRight = true;
    return state;
  }
  state.hasBlock = true;
  const auto n = static_cast<unsigned>(block->versions.size());
  const unsigned live = block->liveIndex;
  const unsigned edit = block->editIndex;
  // The live version has its own colour in place of the one its index would give.
  const Colour editColour = edit == live ? kLiveVersionColour : VersionColour(static_cast<int>(edit));

  state.positionCaption = u"[" + Decimal(static_cast<unsigned>(position)) + u"]";
  state.caption = blockLabel.empty() ? state.positionCaption
                                     : std::u16string(blockLabel) + u" " + state.positionCaption;
  state.navigationLabel = u" " + Decimal(edit + 1) + u"/" + Decimal(n) + u" ";
  // The bound test guards the lookups below against an edit index past the last version. Picture
  // blocks keep mark 0 and grade 0.
  if (!block->IsPicture() && edit < n) {
    state.markIndex = ColourMarkIndex(block->versions[edit].colour);
    state.grade = std::min(std::max(block->versions[edit].grade, 0), kMaxGrade);
  }
  state.previousEnabled = edit > 0;
  // Adding on the left avoids `n - 1`, which would wrap around for an unsigned count of 0.
  state.nextEnabled = edit + 1 < n;
  state.newVersionEnabled = true;
  // The version to come gets index `n` and, counted from 1, number n + 1: with three versions it
  // takes the fourth colour and reads "Add Version 4".
  state.newVersionColour = TintedColour(VersionColour(static_cast<int>(n)), panel);
  state.newVersionLabel = u"Add Version " + Decimal(n + 1);
  state.copyToCurrentLabel = edit == live ? std::u16string(u"Copy to Live Version  ")
                                          : u"Copy to Version " + Decimal(edit + 1) + u"  ";
  state.editColourTinted = TintedColour(editColour, panel);
  state.setLiveEnabled = edit != live;
  // The last remaining version cannot be deleted, and merging needs a second one.
  state.deleteEnabled = n > 1;
  state.mergeEnabled = n > 1;

  state.liveTab.visible = true;
  state.liveTab.fill = kLiveVersionColour;
  state.liveTab.pointedLeft = true;
  state.liveTab.shortLabel = u"Live " + Decimal(live + 1);
  // While the live version is edited one tab stands for both roles, and the edit tab stays hidden.
  if (edit == live) {
    state.liveTab.label = u"  Editing Live Version " + Decimal(live + 1) + u"  ";
  } else {
    state.liveTab.label = u"  Live Version " + Decimal(live + 1) + u"  ";
    state.editTab.visible = true;
    state.editTab.label = u"  Edit Version " + Decimal(edit + 1) + u"  ";
    state.editTab.shortLabel = u"Edit " + Decimal(edit + 1);
    // The tab takes the full version colour, while editColourTinted holds the same colour washed
    // towards the panel.
    state.editTab.fill = VersionColour(static_cast<int>(edit));
    state.editTab.pointedRight = true;
  }
  return state;
}

}  // namespace assistant
