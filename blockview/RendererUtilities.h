// Small routines of the block view's layout and painting: picture
// fingerprints, colour derivations for cards and labels, marker shapes drawn
// into a Cairo context, text clean-ups before composition, and the small
// capitals, all capitals and letter spacing applied to composition runs.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "blockview/LayoutRecords.h"
#include "typeset/compose/TextRun.h"

struct BlockPicture;

namespace blockview {

// FNV-1a 64 over the length, the first 64 bytes, 64 evenly spaced samples
// and the last 256 bytes: cheap, and changes with any edit a picture editor
// makes in practice.
uint64_t HashPictureBytes(std::span<const uint8_t> bytes);

// Whether a picture block shows its own thumbnail rather than the pool's
// bytes: one is made or due, or the picture has a drawing or edit steps that
// the pool's bytes lack (an empty thumbnail then shows nothing yet).
bool ShowsOwnThumbnail(const BlockPicture& picture);

// Colours are 0x00BBGGRR. Hue in degrees 0 to 360, saturation and lightness
// 0 to 1.
struct Hsl {
  double h = 0, s = 0, l = 0;
};
Hsl RgbToHsl(uint32_t colour);
uint32_t HslToRgb(const Hsl& hsl);
uint32_t MakeSoftTint(uint32_t base, uint32_t hueSource);
uint32_t MakeStrongTint(uint32_t base, uint32_t hueSource);
// The colour that marks version number `index` of a block (a negative
// index counts as 0); seven colours in turn.
uint32_t VersionColor(int64_t index);
// The label colour between secondary text and window background.
uint32_t MutedLabelColour(int32_t theme, uint32_t secondaryText, uint32_t windowBackground);
// The contrast ratio of two colours, 1 to 21, from their relative luminance
// (sRGB channels made linear): (lighter + 0.05) / (darker + 0.05).
double ContrastRatio(uint32_t a, uint32_t b);
// Body-size text needs this much contrast against what lies behind it.
constexpr double kBodyTextContrast = 4.5;
// `colour` when it reaches `ratio` against `background`; else the nearest
// colour of the same hue and saturation, darker on a light background and
// lighter on a dark one, that reaches it (black or white at the end).
uint32_t ReadableOn(uint32_t colour, uint32_t background, double ratio);

// Markers filled in `colour` (with a 1-pixel outline of the same colour).
void DrawTriangleMarker(cairo_t* cr, const Rect& rect, uint32_t colour, bool up);
void DrawSideTriangleMarker(cairo_t* cr, const Rect& rect, uint32_t colour, bool left);
void DrawPlusGlyph(cairo_t* cr, const Rect& rect, uint32_t colour);

std::u16string SqueezeWhitespace(std::u16string_view text);
// Links shown as their text (outside code spans; pictures kept).
std::u16string StripMarkdownLinks(std::u16string_view text);
// Pictures as "[Image: text]", links as "text (target)".
std::u16string FlattenLinksText(std::u16string_view text);
std::u16string ToLowerText(std::u16string_view text);

// Case mode 0 as typed, 1 small capitals, 2 all capitals; `spacing` the
// letter spacing given to every run. The runs, atom templates and per-atom
// values are rebuilt together; each run's tag becomes its atom's index.
template <class Value>
void ApplyRunCaseAndSpacing(int32_t mode, double spacing, std::vector<typeset::TextRun>& runs,
                            std::vector<LineAtom>& atoms, std::vector<Value>& values);
template <class Value>
void RebuildAtomsFromRuns(std::vector<typeset::TextRun>& runs, const std::vector<size_t>& sources,
                          std::vector<LineAtom>& atoms, std::vector<Value>& values);

// The runs of ApplyRunCaseAndSpacing with the index of each one's source run.
std::vector<typeset::TextRun> CaseAndSpacingRuns(int32_t mode, double spacing, const std::vector<typeset::TextRun>& runs,
                                                 std::vector<size_t>& sources);

template <class Value>
void RebuildAtomsFromRuns(std::vector<typeset::TextRun>& runs, const std::vector<size_t>& sources,
                          std::vector<LineAtom>& atoms, std::vector<Value>& values) {
  std::vector<LineAtom> newAtoms;
  std::vector<Value> newValues;
  size_t i = 0;
  while (i < runs.size()) {
    size_t end = i;
    while (end < runs.size() && sources[end] == sources[i]) ++end;
    const size_t source = sources[i];
    const LineAtom blank;
    const LineAtom& original = source < atoms.size() ? atoms[source] : blank;
    size_t total = 0;
    for (size_t k = i; k < end; ++k) total += runs[k].text.size();
    size_t offset = 0;
    for (size_t k = i; k < end; ++k) {
      LineAtom copy = original;
      if (end - i > 1) {
        copy.text = total == original.text.size() ? original.text.substr(offset, runs[k].text.size()) : runs[k].text;
        offset += runs[k].text.size();
      }
      if (runs[k].text != copy.text) copy.capitals = 1;
      runs[k].sourceIndex = int32_t(newAtoms.size());
      newAtoms.push_back(std::move(copy));
      newValues.push_back(source < values.size() ? values[source] : Value{});
    }
    i = end;
  }
  atoms = std::move(newAtoms);
  values = std::move(newValues);
}

template <class Value>
void ApplyRunCaseAndSpacing(int32_t mode, double spacing, std::vector<typeset::TextRun>& runs,
                            std::vector<LineAtom>& atoms, std::vector<Value>& values) {
  if (mode == 0 && spacing == 0) return;
  std::vector<size_t> sources;
  runs = CaseAndSpacingRuns(mode, spacing, runs, sources);
  RebuildAtomsFromRuns(runs, sources, atoms, values);
}

}  // namespace blockview
