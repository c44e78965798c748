// The built-in house-style table and the lookups and comparisons on it.
#include "model/HouseStyles.h"

#include "model/DefaultToGeorgia.h"

#include <algorithm>

#include "platform/TextConvert.h"
#include "platform/Unicode.h"

namespace model {
namespace {

// Builds the table of built-in styles and answers lookups, format offers, display names and
// comparisons from it. Several entries start as copies of others, so editing a base style also
// changes the styles derived from it. Comparisons pass both sides through Effective first, so a
// setting that cannot show in print does not count as a difference. The id prefixes decide how a
// style is offered and named.
constexpr std::string_view kUserPrefix = "user:";
constexpr std::string_view kEpubPrefix = "epub.";

// Fields not set here keep the defaults of HouseStyle. BuildTable also uses the result as the base
// of the EPUB classic, elegant and heritage styles, so a change here reaches all of them.
HouseStyle ProseClassic() {
  HouseStyle s;
  s.id = "prose.classic";
  s.opening = kOpeningClassic;
  s.sink = kSinkThird;
  s.titleBold = false;
  s.spaceBelowLines = 3.0;
  s.numbering = kNumberingChapterWords;
  s.numberCase = kCaseSmallCaps;
  s.h2Scale = 0.7666666666666666;
  s.h3Scale = 0.8571428571428571;
  s.headingCase = kCaseSmallCaps;
  s.firstLine = kParagraphDropCapAndShortLeadIn;
  s.afterBreak = kParagraphShortLeadIn;
  s.bodyFont = u"EB Garamond";
  return s;
}

HouseStyle ProseModern() {
  HouseStyle s;
  s.id = "prose.modern";
  s.opening = kOpeningNumeral;
  s.sink = kSinkQuarter;
  s.titleScale = 0.8749999999999999;
  s.spaceBelowLines = 2.0;
  s.numbering = kNumberingDigits;
  s.numberScale = 0.8333333333333334;
  s.firstLine = kParagraphLeadIn;
  s.sceneBreak = kSceneBlankLine;
  s.bodyFont = u"Lora";
  s.titleFont = u"Source Sans 3 Light";
  return s;
}

HouseStyle ProseMinimal() {
  HouseStyle s;
  s.id = "prose.minimal";
  s.opening = kOpeningClassic;
  s.sink = kSinkSixth;
  s.titleScale = 0.75;
  s.titleBold = false;
  s.spaceBelowLines = 2.0;
  s.numbering = kNumberingDigits;
  s.numberScale = 1.2;
  s.numberCase = kCaseAllCapsSpaced;
  s.h2Scale = 0.7333333333333334;
  s.h3Scale = 0.8571428571428571;
  s.headingCase = kCaseSmallCaps;
  s.sceneBreak = kSceneBlankLine;
  s.bodyFont = u"Crimson Pro";
  return s;
}

HouseStyle ProseOrnate() {
  HouseStyle s;
  s.id = "prose.ornate";
  s.opening = kOpeningClassic;
  s.sink = kSinkThird;
  s.titleScale = 0.75;
  s.titleCase = kCaseAllCapsSpaced;
  s.titleBold = false;
  s.spaceBelowLines = 3.0;
  s.numbering = kNumberingRoman;
  s.numberCase = kCaseSmallCaps;
  s.h2Scale = 0.7333333333333334;
  s.h3Scale = 0.8571428571428571;
  s.headingCase = kCaseSmallCaps;
  // The drop cap on the first paragraph is what gives the `dropCap` setting below its effect;
  // Effective resets `dropCap` for styles without one.
  s.firstLine = kParagraphDropCap;
  s.afterBreak = kParagraphLeadIn;
  s.sceneBreak = kSceneFleuron;
  s.dropCap = kDropCapOrnamental;
  s.bodyFont = u"Libre Caslon Text";
  s.titleFont = u"Marcellus";
  return s;
}

// Styles that start from a copy of another take only the values that differ.
std::vector<HouseStyle> BuildTable() {
  std::vector<HouseStyle> table;
  table.reserve(13);

  // Has to stay the first entry: FindBuiltInHouseStyle returns `table.front()` for an unknown id.
  HouseStyle standard;
  standard.bodyFont = u"Crimson Pro";
  table.push_back(standard);

  HouseStyle epubStandard = standard;
  epubStandard.id = "epub.prose.standard";
  epubStandard.numbering = kNumberingDigits;
  table.push_back(epubStandard);

  const HouseStyle classic = ProseClassic();
  table.push_back(classic);

  HouseStyle epubClassic = classic;
  epubClassic.id = "epub.prose.classic";
  // Keeps the short lead-in of the classic style but gives up its drop cap.
  epubClassic.firstLine = kParagraphShortLeadIn;
  table.push_back(epubClassic);

  table.push_back(ProseModern());
  table.push_back(ProseMinimal());
  table.push_back(ProseOrnate());

  HouseStyle elegant = classic;
  elegant.id = "prose.elegant";
  elegant.dropCap = kDropCapItalic;
  elegant.titleFont = u"Cormorant Garamond";
  table.push_back(elegant);

  // Copied from the standard style although many values match the classic one, so later changes to
  // ProseClassic do not carry over.
  HouseStyle romantic = standard;
  romantic.id = "prose.romantic";
  romantic.opening = kOpeningClassic;
  romantic.sink = kSinkQuarter;
  romantic.titleBold = false;
  romantic.spaceBelowLines = 3.0;
  romantic.numbering = kNumberingChapterWords;
  romantic.numberCase = kCaseSmallCaps;
  romantic.h2Scale = 0.7666666666666666;
  romantic.h3Scale = 0.8571428571428571;
  romantic.headingCase = kCaseSmallCaps;
  romantic.firstLine = kParagraphDropCap;
  romantic.sceneBreak = kSceneFleuron;
  romantic.dropCap = kDropCapFlourish;
  romantic.bodyFont = u"Lora";
  romantic.titleFont = u"Cormorant Garamond Italic";
  table.push_back(romantic);

  HouseStyle heritage = classic;
  heritage.id = "prose.heritage";
  heritage.dropCap = kDropCapInscriptional;
  heritage.bodyFont = u"Libre Caslon Text";
  heritage.titleFont = u"Cinzel";
  table.push_back(heritage);

  HouseStyle contemporary = standard;
  contemporary.id = "prose.contemporary";
  contemporary.firstLine = kParagraphDropCap;
  contemporary.dropCap = kDropCapRaised;
  contemporary.bodyFont = u"Libre Baskerville";
  table.push_back(contemporary);

  HouseStyle technical = standard;
  technical.id = "technical.standard";
  // This family rules out drop caps: Effective strips them from both paragraph settings before
  // comparing.
  technical.family = kFamilyTechnical;
  technical.h2Scale = 0.8666666666666667;
  technical.h3Scale = 0.942857142857143;
  technical.titleFont = u"Source Sans 3 Semibold";
  technical.headingFont = u"=title";
  table.push_back(technical);

  // Takes the family, `h3Scale` and `headingFont` from the technical style, so set those there if
  // both are to change.
  HouseStyle clean = technical;
  clean.id = "technical.clean";
  clean.opening = kOpeningClassicLeft;
  clean.sink = kSinkSixth;
  clean.titleBold = false;
  clean.spaceBelowLines = 2.0;
  clean.numberCase = kCaseSmallCaps;
  clean.h2Scale = 0.8333333333333334;
  clean.sceneBreak = kSceneRule;
  clean.bodyFont = u"Lora";
  clean.titleFont = u"Rosario";
  table.push_back(clean);

  return table;
}

// Odd values carry a drop cap; the upper bound keeps unknown odd values such as 7 from counting,
// and WithoutDropCap then leaves them unchanged.
bool HasDropCap(uint8_t treatment) { return treatment % 2 == 1 && treatment <= kParagraphDropCapAndShortLeadIn; }

// DropCap -> None, DropCapAndLeadIn -> LeadIn, DropCapAndShortLeadIn -> ShortLeadIn.
uint8_t WithoutDropCap(uint8_t treatment) { return HasDropCap(treatment) ? treatment - 1 : treatment; }

// The style as it typesets: defaults filled in and settings that have no
// effect reset, so that two styles compare by what they print.
HouseStyle Effective(const HouseStyle& style, bool compareFonts) {
  HouseStyle s = style;
  // Makes an empty body font equal to an explicit "Georgia".
  s.bodyFont = model::DefaultToGeorgia(s.bodyFont);
  // Clearing the fonts on both sides makes them equal, which leaves them out of the comparison.
  if (!compareFonts) {
    s.bodyFont.clear();
    s.titleFont.clear();
    s.headingFont.clear();
  }
  // Must run before the `dropCap` reset below, which looks at the stripped `firstLine`. A
  // technical style with kParagraphDropCap becomes kParagraphNone, and its `dropCap` then becomes
  // plain.
  if (!FamilyAllowsDropCaps(s.family)) {
    s.firstLine = WithoutDropCap(s.firstLine);
    s.afterBreak = WithoutDropCap(s.afterBreak);
  }
  // The drop-cap style only shapes the chapter's first paragraph.
  if (!HasDropCap(s.firstLine)) s.dropCap = kDropCapPlain;
  return s;
}

}  // namespace

const std::vector<HouseStyle>& BuiltInHouseStyles() {
  static const std::vector<HouseStyle> table = BuildTable();
  return table;
}

bool IsBuiltInHouseStyle(std::string_view id) {
  const auto& table = BuiltInHouseStyles();
  return std::any_of(table.begin(), table.end(), [id](const HouseStyle& s) { return s.id == id; });
}

const HouseStyle& FindBuiltInHouseStyle(std::string_view id) {
  const auto& table = BuiltInHouseStyles();
  const auto found = std::find_if(table.begin(), table.end(), [id](const HouseStyle& s) { return s.id == id; });
  // An unknown id cannot be told from the first style by the result; callers that care ask
  // IsBuiltInHouseStyle first, as DiffersFromBase does.
  return found != table.end() ? *found : table.front();
}

bool IsHouseStyleForFormat(const HouseStyle& style, bool isEpub) {
  // For PDF and DOCX every id without this prefix passes, which makes eleven of the thirteen
  // built-in styles. EPUB gets the two prefixed ones and the five listed below. A new style is
  // therefore offered for print by default, but for EPUB only with the prefix or an entry in the
  // list.
  const bool epubOnly = style.id.starts_with(kEpubPrefix);
  if (!isEpub) return !epubOnly;
  static constexpr std::string_view kShared[] = {
      "prose.modern", "prose.minimal", "prose.ornate", "technical.standard", "technical.clean"};
  return epubOnly || std::find(std::begin(kShared), std::end(kShared), style.id) != std::end(kShared);
}

std::u16string HouseStyleNameFromId(std::string_view id) {
  const size_t dot = id.rfind('.');
  // An id without a dot is used whole. One that ends in a dot leaves nothing, hence the empty
  // check before `name[0]`.
  const std::string_view last = dot == std::string_view::npos ? id : id.substr(dot + 1);
  std::u16string name;
  name.reserve(last.size());
  // Goes through unsigned char because a plain char may be signed: byte 0xE9 would otherwise widen
  // to 0xFFE9 instead of 0x00E9.
  for (const char c : last) name.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
  if (!name.empty()) name[0] = static_cast<char16_t>(platform::unicode::ToUpper(name[0]));
  return name;
}

std::u16string HouseStyleDisplayName(const HouseStyle& style, std::span<const SavedHouseStyle> savedStyles) {
  const std::string& id = style.id;
  // These ids come before the general rule, which would name prose and technical alike "Standard".
  if (id == "prose.standard" || id == "epub.prose.standard") return u"Prose Standard";
  if (id == "technical.standard") return u"Technical Standard";
  if (IsBuiltInHouseStyle(id)) return HouseStyleNameFromId(id);
  if (id.starts_with(kUserPrefix)) {
    // A saved style that is not loaded is not found here, so its name comes from the id instead.
    if (const SavedHouseStyle* saved = FindSavedHouseStyle(savedStyles, id)) return saved->displayName;
    return platform::Utf8ToUtf16(std::string_view(id).substr(kUserPrefix.size()));
  }
  return u"Custom";
}

const SavedHouseStyle* FindSavedHouseStyle(std::span<const SavedHouseStyle> savedStyles, std::string_view id) {
  for (const SavedHouseStyle& saved : savedStyles) {
    // The pointer returned leads into the caller's array and lasts only as long as that storage.
    if (saved.loaded && saved.style.id == id) return &saved;
  }
  return nullptr;
}

bool FamilyAllowsDropCaps(uint32_t family) { return family != kFamilyTechnical; }

}  // namespace model

// Fonts do count when `compareFonts` is true, whatever the method's name suggests. Two styles
// whose first paragraph has only a lead-in are equal even if one has a raised and the other an
// italic drop cap, since Effective sets both to plain.
bool HouseStyle::EqualsIgnoringFonts(const HouseStyle& other, bool compareFonts) const {
  return model::Effective(*this, compareFonts) == model::Effective(other, compareFonts);
}

// `savedStyles` are the styles of the loaded saved entries; a built-in id is
// looked up in the built-in table first.
bool HouseStyle::DiffersFromBase(const std::vector<HouseStyle>& savedStyles, bool compareFonts) const {
  const HouseStyle* base = nullptr;
  // The check is needed because FindBuiltInHouseStyle never reports a miss: a saved style's id
  // would otherwise be compared with the first built-in style.
  if (model::IsBuiltInHouseStyle(id)) {
    base = &model::FindBuiltInHouseStyle(id);
  } else {
    const auto found = std::find_if(savedStyles.begin(), savedStyles.end(),
                                    [this](const HouseStyle& saved) { return saved.id == id; });
    if (found != savedStyles.end()) base = &*found;
  }
  // A style whose base cannot be found counts as different.
  return base == nullptr || !EqualsIgnoringFonts(*base, compareFonts);
}
