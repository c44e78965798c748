// Page measures, estimates and notes of the page setup dialog.
#include "typeset/pagesetup/PageMeasures.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <vector>

#include "model/MeasureRanges.h"
#include "platform/Numbers.h"

namespace typeset {

namespace {

// Turns a page setup into the dialog's strings and checks, working in points and converting to
// inches or millimetres where text is made or read. The line count and the body size feed the page
// estimate, and that estimate picks the inside-margin minimum, which both the minimum line and the
// print notes show. Notes and warnings let the page stand, while the geometry check returns a
// message that refuses it. Nothing is kept between calls, so they may come in any order.
constexpr double kPointsPerInch = 72;
constexpr double kMillimetresPerInch = 25.4;

std::u16string Widen(std::string_view ascii) { return std::u16string(ascii.begin(), ascii.end()); }

std::u16string Decimal(int64_t value) { return Widen(std::to_string(value)); }

// A length with its unit: "0.75 in".
std::u16string Length(double points, MeasureUnit unit) { return FormatLength(points, unit) + u" " + UnitSuffix(unit); }

// Floors the body size at one point, so that the divisions by it stay finite when the setup holds
// zero.
double Body(const PageSetup& setup) { return std::max(setup.bodySize, 1.0); }

// Only whole lines count: a text block 540 pt high with a line scale of 1.35 and 11 pt type gives
// 540 / 14.85 = 36.4, so 36.
int32_t LinesPerPage(const PageSetup& setup) {
  return static_cast<int32_t>(std::floor(setup.TextBlockHeight() / (setup.LineScale() * Body(setup))));
}

bool IsWhiteSpace(char16_t c) {
  return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f';
}

}  // namespace

std::string TrimDecimalZeros(std::string text) {
  // Text without a point returns first, since trimming "100" would otherwise leave "1".
  if (text.find('.') == std::string::npos) return text;
  while (!text.empty() && text.back() == '0') text.pop_back();
  if (!text.empty() && text.back() == '.') text.pop_back();
  return text;
}

std::u16string FormatTrimmed(double value, int decimals) { return Widen(platform::FormatDoubleFixed(value, decimals)); }

std::u16string FormatLength(double points, MeasureUnit unit) {
  if (unit == MeasureUnit::kMillimetres) {
    return FormatTrimmed(points * kMillimetresPerInch / kPointsPerInch, 1);
  }
  return FormatTrimmed(points / kPointsPerInch, 3);
}

std::u16string UnitSuffix(MeasureUnit unit) { return unit == MeasureUnit::kMillimetres ? u"mm" : u"in"; }

std::optional<double> ParseNumberText(std::u16string_view text) {
  while (!text.empty() && IsWhiteSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsWhiteSpace(text.back())) text.remove_suffix(1);
  // std::from_chars takes a minus sign but no plus, so a plus is dropped here; a lone "+" then
  // counts as empty.
  if (!text.empty() && text.front() == u'+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::string ascii;
  for (char16_t c : text) {
    if (c > 0x7F) return std::nullopt;
    // A comma is never a thousands separator: "1,234" reads as 1.234, and "1,234.5" fails because
    // parsing stops at the second point.
    ascii.push_back(c == u',' ? '.' : static_cast<char>(c));
  }
  double value = 0;
  const auto result = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value, std::chars_format::general);
  // The pointer test refuses trailing text such as "12pt"; the finite test is needed because
  // from_chars also reads "inf" and "nan".
  if (result.ec != std::errc() || result.ptr != ascii.data() + ascii.size() || !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

// Undoes FormatLength's conversion but not its rounding: 31 pt shows as 10.9 mm and reads back as
// about 30.9 pt.
double PointsFromUnits(double value, MeasureUnit unit) {
  return unit == MeasureUnit::kMillimetres ? value * kPointsPerInch / kMillimetresPerInch : value * kPointsPerInch;
}

int32_t EstimatePageCount(const PageSetup& setup, const PageSetupFacts& facts) {
  if (facts.lastExportPageCount > 0) return facts.lastExportPageCount;
  // Half the body size is taken as the average character's width.
  const double charactersPerPage = LinesPerPage(setup) * setup.TextBlockWidth() / (Body(setup) * 0.5);
  // Pages are taken as nine tenths full, and one more is added. With 36 lines, a width of 342 pt
  // and 11 pt type a page holds about 2238 characters, so 300,000 need 300,000 / 2014.7 = 148.9,
  // rounded up to 149, plus 1: 150. The inner floor of 1 keeps the division finite for a tiny text
  // block.
  const double pages = std::ceil(static_cast<double>(facts.textCharacters) / (std::max(charactersPerPage, 1.0) * 0.9));
  return static_cast<int32_t>(std::max(pages + 1, 24.0));
}

// Each bound belongs to the lower step: 150 pages need 27 pt (0.375 in), 151 need 36 pt (0.5 in).
double KdpInsideMinimum(int32_t pages) {
  if (pages <= 150) return 27;
  if (pages <= 300) return 36;
  if (pages <= 500) return 45;
  if (pages <= 700) return 54;
  return 63;
}

std::u16string KdpMinimumLine(const PageSetup& setup, const PageSetupFacts& facts, MeasureUnit unit) {
  const int32_t pages = EstimatePageCount(setup, facts);
  // Tests the same condition as EstimatePageCount, so the wording tells a real count from an
  // estimate.
  const std::u16string lead =
      facts.lastExportPageCount > 0 ? u"KDP minimum for the last export's " : u"KDP minimum for about ";
  return lead + Decimal(pages) + u" pages: " + Length(KdpInsideMinimum(pages), unit);
}

std::u16string DescribeTextBlock(const PageSetup& setup, MeasureUnit unit) {
  const long charactersPerLine = std::lround(setup.TextBlockWidth() / (Body(setup) * 0.5));
  return u"Text block: " + FormatLength(setup.TextBlockWidth(), unit) + u" \u00D7 " +
         FormatLength(setup.TextBlockHeight(), unit) + u" " + UnitSuffix(unit) + u"\nLines per page: " +
         Decimal(LinesPerPage(setup)) + u"\nAbout " + Decimal(charactersPerLine) + u" characters per line";
}

std::u16string CollectPrintNotes(const PageSetup& setup, bool runningHeads, const PageSetupFacts& facts,
                                 MeasureUnit unit) {
  std::vector<std::u16string> notes;
  const bool facing = setup.binding == kBindingFacingPages;
  // Half a point above 8.5 in (612 pt) and 11.69 in (841.68 pt), so a trim of exactly that size
  // passes despite rounding in unit conversion.
  if (setup.trimWidth > 612.5 || setup.trimHeight > 842.18) {
    notes.push_back(
        u"Note: this trim is larger than the largest paperback Amazon KDP accepts (8.5 \u00D7 11.69 in). "
        u"Allowed here; it only matters if you print through KDP.");
  }
  // KDP's minimum outer margins are a quarter inch.
  constexpr double kThinMargin = 17.99;
  std::u16string thin;
  const auto addThin = [&thin](std::u16string_view name) {
    if (!thin.empty()) thin += u", ";
    thin += name;
  };
  // The limit sits a hair under 18 pt, so a quarter-inch margin that lost a little in conversion
  // is not reported.
  if (setup.outsideMargin < kThinMargin) addThin(facing ? u"outside" : u"right");
  if (setup.topMargin < kThinMargin) addThin(u"top");
  if (setup.bottomMargin < kThinMargin) addThin(u"bottom");
  if (!thin.empty()) {
    notes.push_back(u"Note: these margins are below Amazon KDP's minimum of " +
                    std::u16string(unit == MeasureUnit::kMillimetres ? u"6.4 mm" : u"0.25 in") + u": " + thin +
                    u". Allowed here.");
  }
  if (facing) {
    const int32_t pages = EstimatePageCount(setup, facts);
    const double minimum = KdpInsideMinimum(pages);
    if (minimum > setup.insideMargin + 0.01) {
      notes.push_back(u"Note: the inside margin is below Amazon KDP's minimum of " + Length(minimum, unit) +
                      u" for about " + Decimal(pages) + u" pages. Allowed here; the button above writes it in.");
    }
  }
  // A head or a folio needs twice the body size between the text and the
  // page's edge.
  const double needed = 2 * Body(setup);
  const bool hasHead = runningHeads && (setup.rectoHead != kHeadNone || (facing && setup.versoHead != kHeadNone));
  // The top margin gets one warning at most: a running head's takes the place of the page
  // number's. At 11 pt, 22 pt are needed.
  if (hasHead && needed > setup.topMargin) {
    notes.push_back(u"Warning: the top margin is under " + Length(needed, unit) +
                    u", so the running head will touch the text or the page edge. Widen it or turn the head off.");
  } else if (setup.pageNumber == kFolioHeadOutside && needed > setup.topMargin) {
    notes.push_back(u"Warning: the top margin is under " + Length(needed, unit) +
                    u", so the page number at the head will touch the text or the page edge. Widen it or move the "
                    u"number to the foot.");
  }
  if ((setup.pageNumber == kFolioFootOutside || setup.pageNumber == kFolioFootCentre) && needed > setup.bottomMargin) {
    notes.push_back(u"Warning: the bottom margin is under " + Length(needed, unit) +
                    u", so the page number will touch the text or the page edge. Widen it or turn it off.");
  }
  std::u16string text;
  for (const std::u16string& note : notes) {
    if (!text.empty()) text += u"\n\n";
    text += note;
  }
  return text;
}

// Tests width before height and returns the first failure only; a text block of exactly the least
// size passes.
std::optional<std::u16string> ValidatePageGeometry(const PageSetup& setup, MeasureUnit unit) {
  constexpr double least = model::kMinTextBlockPoints;
  const double across = setup.insideMargin + setup.outsideMargin;
  if (setup.trimWidth - across < least) {
    const bool facing = setup.binding == kBindingFacingPages;
    return u"The trim width (" + Length(setup.trimWidth, unit) + u") leaves less than " + Length(least, unit) +
           u" for text after the " + (facing ? u"inside and outside" : u"left and right") +
           u" margins together (" + Length(across, unit) + u"). Make the page wider or the margins narrower.";
  }
  const double down = setup.topMargin + setup.bottomMargin;
  if (setup.trimHeight - down < least) {
    return u"The trim height (" + Length(setup.trimHeight, unit) + u") leaves less than " + Length(least, unit) +
           u" for text after the top and bottom margins together (" + Length(down, unit) +
           u"). Make the page taller or the margins smaller.";
  }
  return std::nullopt;
}

std::u16string PageSetupSummary(const PageSetup& setup) {
  const double quarters = std::round(setup.trimWidth / kPointsPerInch * 4);
  std::u16string size;
  // The width alone picks the unit: 432 pt is exactly 24 quarter inches and shows in inches, while
  // A4's 595.28 pt lies 1.28 pt from 33 quarters (594 pt) and shows in millimetres.
  if (std::abs(setup.trimWidth - quarters * 0.25 * kPointsPerInch) < 0.5) {
    size = FormatTrimmed(setup.trimWidth / kPointsPerInch, 2) + u" \u00D7 " +
           FormatTrimmed(setup.trimHeight / kPointsPerInch, 2) + u" in";
  } else {
    size = Widen(platform::FormatFixedDigits(setup.trimWidth * kMillimetresPerInch / kPointsPerInch, 0)) + u" \u00D7 " +
           Widen(platform::FormatFixedDigits(setup.trimHeight * kMillimetresPerInch / kPointsPerInch, 0)) + u" mm";
  }
  return size + u", " + (setup.binding != kBindingFacingPages ? u"single-sided" : u"facing pages") + u", " +
         FormatTrimmed(setup.bodySize, 2) + u" pt";
}

}  // namespace typeset
