// The EPUB stylesheet: fixed rules, the paragraph family, the designed
// chapter opening, scene breaks, lead-ins, the title page and drop caps.
#include "formats/EpubStylesheet.h"

#include <algorithm>
#include <cmath>

#include "platform/Numbers.h"

namespace formats {
namespace {

using typeset::TextRole;

// No number the sheet writes needs more than the largest size a book style
// makes, in ems of the sheet's 12-point body, nor less than a ten-thousandth
// (below which "%.4g" would take the exponent form CSS 2 cannot read); a NaN
// is written as 0.
constexpr double kMostCssNumber = typeset::kMostStylePoints / 12;
double CssNumber(double x) {
  // The NaN test has to come before the clamp, whose comparisons are all false for a NaN and so
  // would not bound it.
  if (std::isnan(x) || std::fabs(x) < 1e-4) return 0;
  return std::clamp(x, -kMostCssNumber, kMostCssNumber);
}

// Numbers as printf's "%.2f" and "%.4g" give them in the "C" locale, the
// only one CSS reads, whatever locale the program runs in.
std::string F2(double x) { return platform::FormatFixedDigits(CssNumber(x), 2); }
std::string G4(double x) { return platform::FormatDoubleGeneral(CssNumber(x), 4); }
// Anything below 0.005, negative values included, becomes a plain "0", where two decimals would
// otherwise give "0.00em" or a negative length.
std::string CssEm(double x) { return x < 0.005 ? "0" : F2(x) + "em"; }

// A margin relative to a text size; 0 for a size not above 0 or a negative margin.
double Ratio(double margin, double size) { return size > 0 && margin > 0 ? margin / size : 0; }

// Each declaration starts with a space and ends with a semicolon, so callers can append the result
// inside an open rule. Normal case and zero tracking add nothing; a tracking of 0.05 adds
// "letter-spacing: 0.05em;".
std::string CssCaseSpacing(const TextRole& role) {
  std::string out;
  if (role.textCase == 1) out += " font-variant: small-caps;";
  else if (role.textCase == 2) out += " text-transform: uppercase;";
  if (role.tracking != 0) out += " letter-spacing: " + F2(role.tracking) + "em;";
  return out;
}

// Any value other than the three named falls back to left.
const char* CssAlign(uint8_t alignment) {
  switch (alignment) {
    case typeset::kTextJustify: return "justify";
    case typeset::kTextCentre: return "center";
    case typeset::kTextRight: return "right";
    default: return "left";
  }
}

// Weight and style are written even when normal, because the heading rules and p.chapter-subtitle
// earlier in the sheet set bold or italic, which would otherwise show through. The size is in
// points over the 12-point body: 18 gives 1.50em.
std::string CssTextStyle(const TextRole& role, bool italic) {
  return " font-size: " + F2(role.size / 12) + "em; font-weight: " + (role.bold ? "bold" : "normal") +
         "; font-style: " + (italic ? "italic" : "normal") + ";" + CssCaseSpacing(role) + " text-align: " +
         CssAlign(role.alignment) + ";";
}

// A bold role writes no weight, since the common h1 to h6 rule already makes headings bold. That
// rule must come earlier in the sheet: the selectors weigh the same, so the later one wins.
std::string HeadingRule(const char* tag, const TextRole& role, const char* margin) {
  return std::string(tag) + " {" + (role.bold ? "" : " font-weight: normal;") + " font-size: " + F2(role.size / 12) +
         "em; margin: " + margin + ";" + CssCaseSpacing(role) + " }\n";
}

// An em in a margin counts in the element's own font size. The margins of the opening's div are
// therefore points over 12, while those of its paragraphs and headings go through Ratio with their
// own size: 18 points below a 24-point title is 0.75em, not 1.50em.
void AppendOpening(std::string& css, const typeset::ChapterOpeningStyle& o) {
  css += "div.chapter-opening {";
  // The factor 15 turns the sink into em: a sink of 0.2 gives 3.00em. A sink of zero or less
  // writes no margin.
  if (o.sink > 0) css += " margin-top: " + F2(o.sink * 15) + "em;";
  if (!o.defaultSpaceBelow) css += " margin-bottom: " + F2(o.spaceBelow / 12) + "em;";
  css += " }\n";
  // With a rule between number and title, the number gives up its space below, as the rule's div
  // brings its own margins.
  const double gap = o.ruleBetween ? 0 : o.number.spaceAfter;
  css += "div.chapter-opening p.chapter-number {" + CssTextStyle(o.number, false) + " text-indent: 0; margin: " +
         CssEm(Ratio(o.number.spaceBefore, o.number.size)) + " 0 " + CssEm(Ratio(gap, o.number.size)) + "; }\n";
  css += "div.chapter-opening h1.chapter-title {" + CssTextStyle(o.title, false) + " margin: " +
         CssEm(Ratio(o.title.spaceBefore, o.title.size)) + " 0 " + CssEm(Ratio(o.title.spaceAfter, o.title.size)) +
         "; }\n";
  // The space before the title is meant for a title that opens the block. When it directly follows
  // the number, this more specific selector removes it, so the number's space below alone sets the
  // distance.
  if (o.title.spaceBefore > 0) css += "div.chapter-opening p.chapter-number + h1.chapter-title { margin-top: 0; }\n";
  // A number inside the heading takes its size and alignment from the h1, so only weight, case and
  // tracking are set for it.
  if (o.numberInline)
    css += "div.chapter-opening h1.chapter-title span.chapter-number { font-weight: " +
           std::string(o.number.bold ? "bold" : "normal") + ";" + CssCaseSpacing(o.number) + " }\n";
  css += "div.chapter-opening p.chapter-subtitle {" + CssTextStyle(o.subtitle, true) + " text-indent: 0; margin: 0 0 " +
         CssEm(Ratio(o.subtitle.spaceAfter, o.subtitle.size)) + "; }\n";
  // The subtitle rule above has no top margin; this class restores the space for a subtitle that
  // comes first.
  if (o.subtitle.spaceBefore > 0)
    css += "div.chapter-opening p.chapter-subtitle.subtitle-first { margin-top: " +
           CssEm(Ratio(o.subtitle.spaceBefore, o.subtitle.size)) + "; }\n";
  // One rule serves all four positions, so it is written once if any is in use. The length is a
  // fraction of the width: 0.25 gives "25%". The auto side margins centre it.
  if (o.ruleAbove || o.ruleAfterTitle || o.ruleBetween || o.ruleAtEnd)
    css += "div.opening-rule { height: 0; border: 0; border-top: " + G4(o.ruleThickness) + "pt solid; width: " +
           G4(o.ruleLength * 100) + "%; margin: " + CssEm(o.ruleGap / 12) + " auto; }\n";
}

}  // namespace

// The order of the rules matters: between selectors of equal weight the later one wins, so each
// adjustment from the style must follow the fixed rule it overrides.
std::string MakeEpubStylesheet(const typeset::BookStyle& style, const std::vector<DropCapStyleEntry>& dropCaps) {
  const bool technical = style.family == 1;
  // Paragraphs are set apart either by an indent or by a space, so one of these two is 0 and at
  // most one scaled rule is written below. They must agree with the figures in the fixed p rules.
  const double familyIndent = technical ? 0 : 1.5;
  const double familySpacing = technical ? 0.65 : 0;
  std::string css;
  css += "html { font-size: 100%; }\n";
  css += "body { margin: 0 5%; line-height: 1.4; widows: 2; orphans: 2; }\n";
  css += "h1, h2, h3, h4, h5, h6 { font-weight: bold; text-align: left;\n"
         "  page-break-after: avoid; break-after: avoid; clear: both; }\n";
  css += "h1 { font-size: " + F2(style.heading1.size / 12) + "em; margin: 1.6em 0 0.5em; }\n";
  css += "p.chapter-number { font-weight: bold; text-indent: 0; margin: 1.6em 0 0; }\n";
  css += "p.chapter-number + h1 { margin-top: 0.3em; }\n";
  css += "p.chapter-subtitle { font-style: italic; text-indent: 0; margin: 0 0 0.9em; }\n";
  css += "h1.with-subtitle { margin-bottom: 0.1em; }\n";
  css += HeadingRule("h2", style.heading2, "1.2em 0 0.35em");
  css += HeadingRule("h3", style.heading3, "0.9em 0 0.3em");
  css += "h4, h5, h6 { font-size: 1em; margin: 0.7em 0 0.3em; }\n";
  css += technical ? "p { margin: 0 0 0.65em; text-indent: 0; text-align: justify; }\np.noindent { text-indent: 0; }\n"
                   : "p { margin: 0; text-indent: 1.5em; text-align: justify; }\np.noindent { text-indent: 0; }\n"
                     "p.afterlist { margin-top: 0.5em; }\n";
  // A scale of 2 turns the 1.5em indent into 3.00em, or the 0.65em space into 1.30em. The selector
  // is a bare p, so classes such as p.noindent still outrank it.
  if (style.paragraphScale != 1) {
    if (familyIndent > 0) css += "p { text-indent: " + F2(familyIndent * style.paragraphScale) + "em; }\n";
    if (familySpacing > 0) css += "p { margin: 0 0 " + F2(familySpacing * style.paragraphScale) + "em; }\n";
  }
  css += "p.centered, p.ornament { text-indent: 0; text-align: center; }\n"
         "p.ornament { margin: 1em 0; }\n"
         "p.blank { height: 1em; margin: 0; text-indent: 0; }\n"
         "p.scene { text-align: center; text-indent: 0; margin: 0; }\n"
         "h1.centered, h2.centered, h3.centered { text-align: center; }\n"
         "ul, ol { margin: 0.5em 0 0.5em 1.5em; padding: 0; text-align: left; }\n"
         "li { text-indent: 0; margin: 0.15em 0; }\n"
         "blockquote { margin: 0.6em 1.5em; font-style: italic; }\n"
         "blockquote p { text-indent: 0; }\n"
         "pre { margin: 0.6em 1.5em; white-space: pre-wrap; font-size: 0.9em; }\n"
         "table { border-collapse: collapse; margin: 0.6em 0; font-size: 0.9em; }\n"
         "th, td { border: 1px solid; padding: 0.2em 0.4em; text-align: left; }\n"
         "hr.pb { border: 0; height: 0; margin: 0;\n  page-break-after: always; break-after: page; }\n"
         "div.figure { margin: 1em 0; text-align: center; page-break-inside: avoid; }\n"
         "div.figure img { max-width: 100%; height: auto; }\n";
  // The opening's selectors name two classes and so outrank the plain h1 and p.chapter-number
  // rules above, which remain in force when this block is left out.
  if (!style.UsesDefaultHeadingSizes(12)) AppendOpening(css, style.opening);
  if (style.sceneScale != 1) css += "p.scene { font-size: " + F2(style.sceneScale) + "em; }\n";
  if (style.sceneBreak == 4)
    css += "hr.scene { height: 0; border: 0; border-top: " + G4(style.sceneRuleThickness) + "pt solid; width: " +
           G4(style.sceneRuleLength * 100) + "%; margin: 0.70em auto; }\n";
  // Both kinds of lead-in use the same class, so either switch is enough to write it.
  if (style.leadInFirst || style.leadInAfterBreak)
    css += "span.lead-in { font-variant: small-caps; letter-spacing: " + F2(style.leadInTracking) + "em; }\n";
  // The section rules set no font size on purpose: they outweigh h1.tp-h1 and its siblings, and
  // would override the sizes given there.
  css += "section.titlepage { text-align: center; padding-top: 12%; }\n"
         "section.titlepage h1, section.titlepage h2, section.titlepage h3 {\n"
         "  text-align: center; margin: 0; font-weight: bold; }\n"
         "p.tp-line, p.tp-foot-line { text-indent: 0; text-align: center; margin: 0; }\n"
         "p.tp-blank { margin: 0; height: 1.4em; }\n";
  // The four sizes come out as 2.31em, 1.54em, 1.15em and 0.85em.
  css += "h1.tp-h1 { font-size: " + F2(30.0 / 13) + "em; }\n";
  css += "h2.tp-h2 { font-size: " + F2(20.0 / 13) + "em; }\n";
  css += "h3.tp-h3 { font-size: " + F2(15.0 / 13) + "em; }\n";
  css += "div.tp-foot { margin-top: 4em; font-size: " + F2(11.0 / 13) + "em; }\n";
  if (!dropCaps.empty()) {
    // The cleared ::after box makes a short paragraph reach below its floated letter, so the next
    // one does not wrap round it. dc-letter hides the letter's text from view but leaves it in the
    // document for screen readers, which display: none would not.
    css += "img.dropcap { float: left; height: 3.42em; margin: -0.08em 0.14em 0 0; }\n"
           "p.dropcap-para { text-indent: 0; }\n"
           "p.dropcap-para::after { content: \"\"; display: block; clear: both; }\n"
           "span.dc-letter { position: absolute; width: 1px; height: 1px; margin: -1px; padding: 0; border: 0;\n"
           "  overflow: hidden; clip: rect(0, 0, 0, 0); white-space: nowrap; }\n";
    // The shared rule fixes the height and each image's class adds its width. An entry without a
    // positive width gets no rule, and its width follows from the picture's proportions.
    for (const auto& entry : dropCaps)
      if (entry.widthEm > 0) css += "img." + entry.className + " { width: " + F2(entry.widthEm) + "em; }\n";
  }
  return css;
}

}  // namespace formats
