// Making a book style from a house style, resolving its font families, and
// reading the one-line spec of a forced style.
#include "typeset/style/BookStyle.h"

#include <algorithm>
#include <cmath>

#include "model/DefaultToGeorgia.h"
#include "model/HouseStyles.h"
#include "typeset/detail/StyleSettings.h"

namespace typeset {
namespace {

// Turns a house style into lengths, roles and font families for one output target. MakeBookStyle
// starts from an opening preset, lays the house's scales and cases over it, and then derives what
// depends on those results, such as letter spacing. Paragraph indent and spacing come from the
// table row for the text family, and the families from ResolveStyleFontFamilies decide which roles
// leave the body face. HouseStyleFromSpec works one step earlier: it fills the house style that
// MakeBookStyle later reads. The functions share no changing state, only the constant profile
// table.
const TextFamilyProfile kProfiles[] = {
    {model::kFamilyProse, u"&Prose (indented)", true, true, 18, 6, 0,
     "p { margin: 0; text-indent: 1.5em; text-align: justify; }"},
    {model::kFamilyTechnical, u"&Technical (spaced)", false, false, 0, 0, 7.8,
     "p { margin: 0 0 0.65em; text-indent: 0; text-align: justify; }"},
};

// The result is in em, so 0.12 on a 10 pt line means 1.2 pt between letters. A case without its
// own entry gets no extra spacing.
double TrackingForCase(uint8_t textCase) {
  switch (textCase) {
    case model::kCaseSmallCaps: return 0.12;
    case model::kCaseAllCapsSpaced: return 0.2;
    default: return 0;
  }
}

double SinkFraction(uint8_t sink) {
  switch (sink) {
    case model::kSinkSixth: return 1.0 / 6;
    case model::kSinkQuarter: return 1.0 / 4;
    case model::kSinkThird: return 1.0 / 3;
    case model::kSinkHalf: return 1.0 / 2;
    default: return 0;
  }
}

bool HasDropCap(uint8_t paragraph) {
  return paragraph == model::kParagraphDropCap || paragraph == model::kParagraphDropCapAndLeadIn ||
         paragraph == model::kParagraphDropCapAndShortLeadIn;
}
// This is a range test, so it relies on the order of the enumerators: a new treatment placed
// between these two values counts as a lead-in.
bool HasLeadIn(uint8_t paragraph) {
  return paragraph >= model::kParagraphLeadIn && paragraph <= model::kParagraphDropCapAndShortLeadIn;
}
// A result of 0 stands both for a full lead-in and for no lead-in at all, so it has meaning only
// together with HasLeadIn.
int32_t LeadInWords(uint8_t paragraph) {
  return paragraph == model::kParagraphShortLeadIn || paragraph == model::kParagraphDropCapAndShortLeadIn ? 3 : 0;
}

// The preset lines of opening `kind` (Flourish already read as Classic) at
// body size `a` with one line `e`.
ChapterOpeningStyle OpeningPreset(uint8_t kind, double a, double e) {
  ChapterOpeningStyle o;
  // Plain returns before the shared settings at the end, so it keeps the struct's defaults: kind
  // 0, left alignment, no rules and defaultSpaceBelow true. UsesDefaultHeadingSizes tests for
  // several of these.
  if (kind == model::kOpeningPlain) {
    o.number = {.size = a, .bold = true, .spaceBefore = 20, .spaceAfter = 4};
    // The title pulls the subtitle up: its space after is negative.
    o.title = {.size = a * 22 / 12, .bold = true, .spaceBefore = 20, .spaceAfter = -6};
    o.subtitle = {.size = a, .italic = true, .spaceBefore = 0, .spaceAfter = 4};
    o.spaceAfterSubtitle = e;
    return o;
  }
  // These are the Classic values that the switch below changes in part. With a = 10 and e = 12 the
  // title is 16 pt, the number has 6 pt after it and the subtitle 3 pt before it. Tracking stays 0
  // here because MakeBookStyle sets it once the final case is known.
  o.number = {.size = a, .textCase = model::kCaseSmallCaps, .spaceAfter = e * 0.5};
  o.title = {.size = a * 1.6};
  o.subtitle = {.size = a, .italic = true, .spaceBefore = e * 0.25};
  switch (kind) {
    case model::kOpeningNumeral:
      o.number.size = 3 * a;
      o.number.textCase = model::kCaseAsTyped;
      o.numeralOnly = true;
      break;
    case model::kOpeningInline:
      o.number.size = 1.4 * a;
      o.number.bold = true;
      o.number.textCase = model::kCaseAsTyped;
      o.title.size = 1.4 * a;
      o.title.bold = true;
      o.numberInline = true;
      o.ruleAtEnd = true;
      o.ruleLength = 1.0;
      break;
    case model::kOpeningFramed:
      o.ruleAbove = true;
      o.ruleAfterTitle = true;
      o.ruleLength = 0.6;
      break;
    case model::kOpeningRuled:
      o.number.size = 2 * a;
      o.number.textCase = model::kCaseAsTyped;
      o.title.size = 1.1 * a;
      o.title.textCase = model::kCaseAllCapsSpaced;
      o.ruleBetween = true;
      o.ruleLength = 0.15;
      o.numeralOnly = true;
      break;
    case model::kOpeningDisplay: o.title.size = 2.4 * a; break;
    default: break;  // Classic, ClassicLeft and Right, and unknown kinds
  }
  const uint8_t align = kind == model::kOpeningClassicLeft || kind == model::kOpeningInline ? kTextLeft
                        : kind == model::kOpeningRight                                       ? kTextRight
                                                                                             : kTextCentre;
  o.number.alignment = o.title.alignment = o.subtitle.alignment = align;
  // Spacing is counted in body lines: with e = 12 the rule gap is 6 pt, the extra space above 36
  // pt and the space below 24 pt. The gap and thickness are set even for openings that draw no
  // rule.
  o.ruleThickness = 0.5;
  o.ruleGap = e * 0.5;
  o.extraSpaceAbove = 3 * e;
  o.defaultSpaceBelow = false;
  o.spaceBelow = 2 * e;
  o.kind = kind;
  return o;
}

TextRole HeadingRole(double size, bool bold, uint8_t textCase) {
  return {.size = size, .bold = bold, .textCase = textCase, .tracking = TrackingForCase(textCase)};
}

}  // namespace

const TextFamilyProfile& FindTextFamilyProfile(uint32_t family) {
  for (const TextFamilyProfile& profile : kProfiles) {
    if (profile.id == family) return profile;
  }
  // The first row doubles as the fallback, and MakeBookStyle divides by its indent, so the row in
  // this place must have an indent above zero.
  return kProfiles[0];
}

BookStyle MakeBookStyle(const HouseStyle& house, bool justify, bool hyphenate, uint8_t target, double bodySize,
                        double lineScale) {
  const double a = bodySize;
  const double e = a * lineScale;
  const uint8_t kind =
      house.opening == model::kOpeningFlourish ? static_cast<uint8_t>(model::kOpeningClassic) : house.opening;
  const TextFamilyProfile& profile = FindTextFamilyProfile(house.family);

  // Only the upper end is limited; small values pass through unchanged.
  const auto withinPage = [](double points) { return std::min(points, kMostStylePoints); };

  BookStyle style;
  style.family = house.family;
  // The writers apply this scale to the prose indent (18 pt) themselves.
  style.paragraphScale = std::min(house.paragraphScale, kMostStylePoints / kProfiles[0].paragraphIndent);

  ChapterOpeningStyle& o = style.opening;
  o = OpeningPreset(kind, a, e);
  // The house scale multiplies the preset's size, and the limit applies to the product: a Numeral
  // opening at body size 10 gives 30 pt, and a numberScale of 1.5 makes it 45 pt.
  o.number.size = withinPage(o.number.size * house.numberScale);
  o.title.size = withinPage(o.title.size * house.titleScale);
  o.subtitle.size = withinPage(o.subtitle.size * house.subtitleScale);
  // A house case of 0 keeps the case the preset chose.
  if (house.numberCase != 0) o.number.textCase = house.numberCase;
  if (house.titleCase != 0) o.title.textCase = house.titleCase;
  if (house.subtitleCase != 0) o.subtitle.textCase = house.subtitleCase;
  // Unlike the cases, this has no value for keeping the preset, so it also replaces the bold title
  // of the Plain and Inline presets. The number's weight stays as the preset set it.
  o.title.bold = house.titleBold;
  // This has to follow the case overrides, since the spacing belongs to the case finally used and
  // not to the preset's.
  for (TextRole* role : {&o.number, &o.title, &o.subtitle}) role->tracking = TrackingForCase(role->textCase);
  // Zero or less keeps the preset's space. With e = 12, a setting of 2.5 gives 30 pt, and on a
  // Plain opening it also switches the default space off, so UsesDefaultHeadingSizes no longer
  // holds.
  if (house.spaceBelowLines > 0) {
    o.defaultSpaceBelow = false;
    o.spaceBelow = withinPage(e * house.spaceBelowLines);
  }
  o.sink = SinkFraction(house.sink);

  // Level 1 takes no house scale, case or weight; it depends on the body size alone. At 12 pt the
  // three levels start from 22, 18 and 14 pt.
  style.heading1 = HeadingRole(a * 22 / 12, true, model::kCaseAsTyped);
  style.heading2 = HeadingRole(withinPage(a * 18 / 12 * house.h2Scale), house.titleBold, house.headingCase);
  style.heading3 = HeadingRole(withinPage(a * 14 / 12 * house.h3Scale), house.titleBold, house.headingCase);

  // The scale was capped above at 14400 / 18 = 800, so the indent reaches at most 18 * 800 = 14400
  // pt and the spacing 7.8 * 800 = 6240 pt, and neither needs a further limit.
  style.paragraphIndent = profile.paragraphIndent * style.paragraphScale;
  style.paragraphSpacing = profile.paragraphSpacing * style.paragraphScale;

  // Screens and print draw font drop caps; the e-book only picture ones.
  const bool dropCapsPossible =
      target < kTargetScreenEbookLayout ||
      ((target == kTargetScreenEbookLayout || target == kTargetEpub) && house.dropCap == model::kDropCapOrnamental);
  // The house style, the text family and the target must all agree. The Technical row therefore
  // gets no drop cap, nor does the word-processor target, although dropCapStyle is still copied
  // for them.
  style.dropCapFirst = HasDropCap(house.firstLine) && profile.allowsDropCaps && dropCapsPossible;
  style.dropCapStyle = house.dropCap;
  style.leadInFirst = HasLeadIn(house.firstLine);
  style.leadInAfterBreak = HasLeadIn(house.afterBreak);
  style.leadInWordsFirst = LeadInWords(house.firstLine);
  style.leadInWordsAfterBreak = LeadInWords(house.afterBreak);
  style.leadInTracking = 0.12;

  style.sceneBreak = house.sceneBreak;
  // The scene text is the body size times this scale.
  style.sceneScale = std::min(house.sceneScale, kMostStylePoints / a);
  style.sceneRuleLength = 0.15;
  style.sceneRuleThickness = 0.5;
  // Other scene breaks leave the text empty, and sceneBreak alone tells which kind was chosen.
  switch (house.sceneBreak) {
    case model::kSceneAsterisks: style.sceneText = u"* * *"; break;
    case model::kSceneDinkus: style.sceneText = u"\u2042"; break;
    case model::kSceneFleuron: style.sceneText = u"\u2766"; break;
    default: break;
  }

  style.bodyFont = house.bodyFont;
  StyleFontFamilies families = ResolveStyleFontFamilies(house, target);
  style.bodyFamily = std::move(families.body);
  style.titleFamily = std::move(families.title);
  style.headingFamily = std::move(families.heading);
  // A role moves to slot 1 or 2 only when that family has a name; otherwise it stays in the body
  // face. heading1 keeps slot 0 in either case.
  if (!style.titleFamily.empty()) o.number.faceSlot = o.title.faceSlot = o.subtitle.faceSlot = 1;
  if (!style.headingFamily.empty()) style.heading2.faceSlot = style.heading3.faceSlot = 2;

  // Other targets keep both running heads at 0, whatever the house style asks for.
  if (target == kTargetPrintPdf || target == kTargetScreenPrintLayout) {
    style.versoHead = house.verso;
    style.rectoHead = house.recto;
  }
  style.justify = justify || target == kTargetScreenEbookLayout || target == kTargetEpub;
  style.hyphenate = hyphenate;
  return style;
}

// Sizes are compared with a small tolerance because they come from floating-point products. Any
// house setting that changes a title size, case, weight or face makes this false, while the levels
// 2 and 3 headings are not looked at.
bool BookStyle::UsesDefaultHeadingSizes(double bodySize) const {
  const ChapterOpeningStyle& o = opening;
  const auto near = [](double a, double b) { return std::fabs(a - b) < 1e-9; };
  return o.kind == 0 && o.sink == 0 && o.defaultSpaceBelow && !o.numberInline && !o.numeralOnly && !o.ruleAbove &&
         !o.ruleAfterTitle && !o.ruleBetween && !o.ruleAtEnd && near(o.number.size, bodySize) &&
         near(o.title.size, bodySize * 22 / 12) && near(o.subtitle.size, bodySize) && o.number.textCase == 0 &&
         o.title.textCase == 0 && o.subtitle.textCase == 0 && o.number.bold && o.title.bold && !o.subtitle.bold &&
         o.number.faceSlot == 0 && o.title.faceSlot == 0 && o.subtitle.faceSlot == 0;
}

// Each early return leaves the families after it empty: e-book layouts get a fixed body family,
// the body-only targets just the house's body font, and the word-processor target body and title.
// An empty name later means the role stays in the body face.
StyleFontFamilies ResolveStyleFontFamilies(const HouseStyle& house, uint8_t target) {
  StyleFontFamilies families;
  if (target == kTargetScreenEbookLayout || target == kTargetEpub) {
    families.body = u"Libre Baskerville";
    return families;
  }
  families.body = model::DefaultToGeorgia(house.bodyFont);
  if (target == kTargetBodyOnly5 || target == kTargetBodyOnly) return families;
  families.title = house.titleFont;
  if (target == kTargetDocx) return families;
  // This marker makes the headings follow the title font. A shipped font is replaced by its base
  // family; a font not found among them keeps the title's name.
  if (house.headingFont == u"=title") {
    const ShippedFontEntry* shipped = FindBundledFontFamily(house.titleFont);
    families.heading = shipped != nullptr ? shipped->baseFamily : house.titleFont;
  } else {
    families.heading = house.headingFont;
  }
  return families;
}

namespace {

std::string_view TrimBlanks(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The split is at the first equals sign, so later ones belong to the value: "key==title" gives the
// key "key" and the value "=title".
bool ApplySpecPiece(std::string_view piece, HouseStyle& style) {
  const size_t equals = piece.find('=');
  if (equals == std::string_view::npos) return false;
  return detail::ApplyStyleSetting(TrimBlanks(piece.substr(0, equals)), TrimBlanks(piece.substr(equals + 1)), style,
                                   detail::SettingSyntax::kSpec) == detail::SettingResult::kApplied;
}

}  // namespace

bool HouseStyleFromSpec(std::string_view spec, HouseStyle& style) {
  size_t end = spec.find(';');
  const std::string_view id = TrimBlanks(spec.substr(0, end));
  if (!id.empty() && !model::IsBuiltInHouseStyle(id)) return false;
  // Only an id that passed the check above is looked up. Settings then go into this copy, so a bad
  // piece further on leaves the caller's style as it was.
  HouseStyle working = id.empty() ? model::BuiltInHouseStyles().front() : model::FindBuiltInHouseStyle(id);
  // `end` still marks the separator of the piece just read. For "x; a=1;" the loop reads "a=1",
  // then an empty piece that is skipped, and stops because no separator is left.
  while (end != std::string_view::npos) {
    spec.remove_prefix(end + 1);
    end = spec.find(';');
    const std::string_view piece = TrimBlanks(spec.substr(0, end));
    if (!piece.empty() && !ApplySpecPiece(piece, working)) return false;
  }
  style = std::move(working);
  return true;
}

}  // namespace typeset
