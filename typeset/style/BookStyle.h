// A house style turned into what it means in points for one output: the
// chapter opening and its text roles, the Markdown heading roles, paragraph
// indent and spacing, drop caps and lead-ins, the scene break, the font
// families and the running heads. Also the two readers of house-style
// settings that are not the style file: the font-family resolution and the
// one-line spec of a forced style.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "model/BookData.h"
#include "typeset/ShippedFonts.h"

namespace typeset {

// The output a book style is made for. kBodyOnly5 and kBodyOnly are taken by
// ResolveStyleFontFamilies only and give the body family alone.
enum StyleTarget : uint8_t {
  kTargetPrintPdf = 0,
  kTargetScreenPrintLayout = 1,
  kTargetScreenEbookLayout = 2,
  kTargetEpub = 3,
  kTargetDocx = 4,
  kTargetBodyOnly5 = 5,
  kTargetBodyOnly = 6,
};

// Alignment of a text role.
enum TextAlign : uint8_t { kTextLeft = 0, kTextJustify = 1, kTextCentre = 2, kTextRight = 3 };

// One row of paragraph treatment, looked up by the house style's family.
struct TextFamilyProfile {
  uint32_t id;
  std::u16string_view label;  // the choice's label, with its mnemonic
  bool allowsDropCaps;
  bool indentsParagraphs;
  double paragraphIndent;   // pt
  double listGap;           // pt
  double paragraphSpacing;  // pt
  std::string_view ebookParagraphRule;  // the e-book's CSS rule for "p"
};

// The row for `family`; an id in neither row gives the Prose row.
const TextFamilyProfile& FindTextFamilyProfile(uint32_t family);

// One typographic role of the book style.
struct TextRole {
  double size = 0;  // pt
  bool bold = false;
  bool italic = false;
  uint8_t textCase = 0;  // model::HouseCase
  double tracking = 0;   // em of letter spacing
  uint8_t alignment = kTextLeft;
  uint8_t faceSlot = 0;  // 0 body, 1 title, 2 heading family
  double spaceBefore = 0;  // pt
  double spaceAfter = 0;   // pt
  friend bool operator==(const TextRole&, const TextRole&) = default;
};

// The chapter-opening layout and its three lines' roles. Lengths in points;
// rule lengths and the sink are fractions.
struct ChapterOpeningStyle {
  uint8_t kind = 0;  // the opening, 0 to 8 (Flourish is stored as Classic)
  TextRole number;
  TextRole title;
  TextRole subtitle;
  double sink = 0;  // fraction of the page: 0, 1/6, 1/4, 1/3 or 1/2
  double extraSpaceAbove = 0;
  bool ruleAbove = false;
  bool ruleAfterTitle = false;
  bool ruleBetween = false;
  bool ruleAtEnd = false;
  double ruleLength = 0;  // fraction of the text width
  double ruleThickness = 0;
  double ruleGap = 0;
  bool defaultSpaceBelow = true;  // false: spaceBelow replaces the last line's own space
  double spaceBelow = 0;
  double spaceAfterSubtitle = 0;  // used when positive
  bool numberInline = false;
  bool numeralOnly = false;
  friend bool operator==(const ChapterOpeningStyle&, const ChapterOpeningStyle&) = default;
};

struct BookStyle {
  uint32_t family = 0;
  double paragraphScale = 1.0;
  ChapterOpeningStyle opening;
  TextRole heading1, heading2, heading3;  // Markdown "#", "##", "###" inside text blocks
  double paragraphIndent = 0;   // pt
  double paragraphSpacing = 0;  // pt
  uint8_t dropCapStyle = 1;     // model::HouseDropCap
  bool dropCapFirst = false;
  bool leadInFirst = false;
  bool leadInAfterBreak = false;
  int32_t leadInWordsFirst = 0;  // 3 for a short lead-in, 0 for a full one
  int32_t leadInWordsAfterBreak = 0;
  double leadInTracking = 0;  // em
  uint8_t sceneBreak = 0;
  double sceneScale = 1.0;
  double sceneRuleLength = 0.15;    // fraction of the text width
  double sceneRuleThickness = 0.5;  // pt
  std::u16string sceneText;
  std::u16string bodyFont;  // the house style's body font as stored
  std::u16string bodyFamily, titleFamily, headingFamily;
  int32_t versoHead = 0;
  int32_t rectoHead = 0;
  bool justify = true;
  bool hyphenate = true;
  friend bool operator==(const BookStyle&, const BookStyle&) = default;

  // True when the opening is the plain one with the default heading sizes
  // for `bodySize`: then the e-book and word-processor writers add no
  // opening rules of their own.
  bool UsesDefaultHeadingSizes(double bodySize) const;
};

// No text size or space a book style makes is larger than this, the largest
// page side a PDF can have (200 inches): house-style scales are taken as
// given up to where what they make would pass it.
inline constexpr double kMostStylePoints = 14400;

// The book style of `house` for `target`. `bodySize` in points; `lineScale`
// is the page setup's line scale (leading, at least 1). Pure; never fails:
// an out-of-range enumeration value takes the zero result. The heading and
// opening sizes, the space below the opening, the paragraph indent and
// spacing and the scene text's size keep within kMostStylePoints.
BookStyle MakeBookStyle(const HouseStyle& house, bool justify, bool hyphenate, uint8_t target, double bodySize,
                        double lineScale);

// The body, title and heading families a house style asks for on `target`;
// nothing is checked against the installed fonts.
StyleFontFamilies ResolveStyleFontFamilies(const HouseStyle& house, uint8_t target);

// Reads a one-line style spec: a built-in style id (empty for the first
// built-in style), then ";"-separated key=value settings, blanks and tabs
// trimmed, empty pieces skipped. Scales are taken as given, above the style
// file's limit of 100 too. Returns true and replaces `style` only when the
// whole spec is good; false leaves it untouched.
bool HouseStyleFromSpec(std::string_view spec, HouseStyle& style);

}  // namespace typeset
