// What the right pane's version strips show for a block: the version
// colours, colour marks and grades, the tab captions, the navigation label
// and which version buttons are enabled. Colours are COLORREF (0x00BBGGRR).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "model/BookData.h"

namespace assistant {

using Colour = std::uint32_t;

constexpr Colour Rgb(int r, int g, int b) {
  return static_cast<Colour>(r) | (static_cast<Colour>(g) << 8) | (static_cast<Colour>(b) << 16);
}

constexpr Colour kLiveVersionColour = Rgb(148, 53, 60);
constexpr Colour kVersionTabIdleColour = Rgb(96, 96, 134);
constexpr int kColourMarkCount = 5;  // none, red, blue, green, gold
constexpr int kMaxGrade = 5;

// The colour of version `index` (from 0; negative counts as 0), seven
// colours in turn.
Colour VersionColour(int index);
// Colour mark `index` (1 red, 2 blue, 3 green, 4 gold) as stored in a
// version; 0 for none and for indexes out of range.
Colour ColourMarkValue(int index);
// The mark index of a stored colour; any colour that is not a mark is 0.
int ColourMarkIndex(Colour stored);
// "-", "Draft", "Weak", "Decent", "Solid", "Final"; above 5 is "Final",
// below 0 "-".
std::u16string_view GradeName(int grade);

// Colours the strips derive from the panel colour (palette entry 1).
bool IsDarkPanel(Colour panel);
Colour BronzeFill(Colour panel);
Colour BronzeBorder(Colour panel);
// `colour` washed towards the panel, so that white text stays readable.
Colour TintedColour(Colour colour, Colour panel);
// The small inset buttons between the strip background and the normal fill.
Colour InsetFill(Colour stripBack, Colour normalFill);
Colour InsetBorder(Colour stripBack, Colour normalFill);

struct VersionTab {
  bool visible = false;
  std::u16string label;
  std::u16string shortLabel;
  Colour fill = kVersionTabIdleColour;
  bool pointedLeft = false;  // the two display marks of a tab
  bool pointedRight = false;
};

// Everything the strips show for the selected block (or for none).
struct VersionStripState {
  bool hasBlock = false;
  std::u16string caption;          // block label, a blank and the position, or the position alone
  std::u16string positionCaption;  // "[n]": kept visible when the caption is cut
  std::u16string navigationLabel = u"-";  // " E/n "
  bool previousEnabled = false;
  bool nextEnabled = false;
  bool newVersionEnabled = false;
  bool setLiveEnabled = false;
  bool deleteEnabled = false;
  bool mergeEnabled = false;
  std::u16string newVersionLabel = u"New Version";  // "Add Version n+1"
  Colour newVersionColour = 0;                       // tinted colour of the version to come
  std::u16string copyToCurrentLabel = u"Copy to Current Version";
  Colour editColourTinted = 0;
  int markIndex = 0;
  int grade = 0;
  VersionTab liveTab;  // the first tab: the live version (or the idle tab)
  VersionTab editTab;  // the second tab: shown only while the edit version is not live
};

// `position` is the block's place among all blocks from 1; `blockLabel` the
// label the view gives the block (may be empty); `panel` palette entry 1.
VersionStripState ComputeVersionStrip(const BookBlock* block, int position, std::u16string_view blockLabel,
                                      Colour panel);

}  // namespace assistant
