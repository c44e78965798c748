// Slot resolution of a font set: which loaded face stands in for each slot.
#include "typeset/FontFace.h"

namespace typeset {

uint8_t FontSet::ResolveSlot(uint8_t slot) const {
  switch (slot) {
    case kBodyRegular: return kBodyRegular;
    case kBodyBold: case kBodyItalic: case kMonospace: case kSymbolFallback: case kInterfaceFallback:
      return IsLoaded(slot) ? slot : uint8_t(kBodyRegular);
    case kBodyBoldItalic:
      if (IsLoaded(kBodyBoldItalic)) return kBodyBoldItalic;
      if (IsLoaded(kBodyBold)) return kBodyBold;
      return IsLoaded(kBodyItalic) ? kBodyItalic : kBodyRegular;
    default: break;
  }
  if (slot >= kFontSlotCount) return kBodyRegular;
  const uint8_t base = slot >= kHeadingRegular ? kHeadingRegular : kTitleRegular;
  const uint8_t style = slot - base;
  // A group without its own regular face is the body family.
  if (!IsLoaded(base)) return ResolveSlot(style);
  switch (style) {
    case 0: return base;
    case 1: return IsLoaded(base + 1) ? base + 1 : base;
    case 2: return IsLoaded(base + 2) ? base + 2 : ResolveSlot(kBodyItalic);
    default:
      if (IsLoaded(base + 3)) return base + 3;
      return IsLoaded(base + 2) ? base + 2 : ResolveSlot(kBodyItalic);
  }
}

const FontFace& FontSet::Face(uint8_t slot) const {
  const auto& face = slots[ResolveSlot(slot)];
  return face ? *face : EmptyFace::Instance();
}

}  // namespace typeset
