// The thirteen built-in house styles, the lookups on them, the styles each
// publish format offers, display names, and the comparisons that tell whether
// an edited style still equals the style it came from.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "model/BookData.h"
#include "model/SavedHouseStyle.h"

namespace model {

// Values of the enumerated HouseStyle members.
enum HouseFamily : uint32_t { kFamilyProse = 0, kFamilyTechnical = 1 };
enum HouseOpening : uint8_t {
  kOpeningPlain, kOpeningClassic, kOpeningClassicLeft, kOpeningNumeral, kOpeningInline,
  kOpeningRight, kOpeningFramed, kOpeningRuled, kOpeningDisplay, kOpeningFlourish,
};
enum HouseSink : uint8_t { kSinkNone, kSinkSixth, kSinkQuarter, kSinkThird, kSinkHalf };
enum HouseCase : uint8_t { kCaseAsTyped, kCaseSmallCaps, kCaseAllCapsSpaced };
enum HouseNumbering : uint8_t {
  kNumberingNone, kNumberingDigits, kNumberingChapterDigits, kNumberingChapterWords, kNumberingRoman,
};
// firstLine and afterBreak; the odd values carry a drop cap.
enum HouseOpeningParagraph : uint8_t {
  kParagraphNone, kParagraphDropCap, kParagraphLeadIn, kParagraphDropCapAndLeadIn,
  kParagraphShortLeadIn, kParagraphDropCapAndShortLeadIn,
};
enum HouseSceneBreak : uint8_t { kSceneAsterisks, kSceneBlankLine, kSceneDinkus, kSceneFleuron, kSceneRule };
enum HouseDropCap : uint8_t {
  kDropCapOrnamental, kDropCapPlain, kDropCapRaised, kDropCapItalic, kDropCapFlourish, kDropCapInscriptional,
};
enum HouseRunningHead : int32_t { kHeadNone, kHeadAuthor, kHeadTitle, kHeadChapterTitle, kHeadAuthorAndTitle };

// One entry of a preset list or of the preset gallery.
struct HousePresetEntry {
  std::string id;
  std::u16string displayName;
  int32_t family = kFamilyProse;
  bool damaged = false;
  bool custom = false;
};

// The built-in styles in their fixed display order. Built once, thread-safely,
// on first use and never changed: references into it stay valid until exit.
const std::vector<HouseStyle>& BuiltInHouseStyles();

// Ids compare byte by byte, case-sensitively.
bool IsBuiltInHouseStyle(std::string_view id);
// The built-in style with this id, else "prose.standard". Never fails.
const HouseStyle& FindBuiltInHouseStyle(std::string_view id);

// Whether a built-in style is offered for EPUB (isEpub) or for PDF and DOCX.
bool IsHouseStyleForFormat(const HouseStyle& style, bool isEpub);

// The id's part after its last '.', widened byte by byte, first character
// upper-cased: "prose.classic" gives "Classic".
std::u16string HouseStyleNameFromId(std::string_view id);
// The name shown for a style being edited: built-in names, a saved style's
// display name (or the UTF-8 name in its "user:" id when that style is not
// loaded), else "Custom".
std::u16string HouseStyleDisplayName(const HouseStyle& style, std::span<const SavedHouseStyle> savedStyles);
// The first loaded saved style whose style has this id, or null.
const SavedHouseStyle* FindSavedHouseStyle(std::span<const SavedHouseStyle> savedStyles, std::string_view id);


// Whether a paragraph family may open chapters with a drop cap; every family
// but Technical follows Prose.
bool FamilyAllowsDropCaps(uint32_t family);

}  // namespace model
