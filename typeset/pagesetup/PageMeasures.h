// Page measures for the page setup dialog and the publish summary: lengths
// in inches or millimetres, the page-count estimate, the print-on-demand
// inside-margin minimums, the text-block description, the notes and warnings
// about a page, and the one check that refuses a page. Pure functions of a
// page setup; lengths in points.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "model/PageSetup.h"

namespace typeset {

enum class MeasureUnit { kInches = 0, kMillimetres = 1 };

// What the page-count estimate knows of the book.
struct PageSetupFacts {
  int32_t lastExportPageCount = 0;  // pages of this run's last PDF export, 0 for none
  int64_t textCharacters = 0;       // UTF-16 units of the text blocks' live versions
  int32_t houseStyleFamily = 0;     // the print house style's family: 0 Prose, 1 Technical
};

// "6.500" → "6.5", "19.0" → "19"; text without a "." is left alone.
std::string TrimDecimalZeros(std::string text);
// `value` with `decimals` places, trailing zeros trimmed: (11, 2) → "11".
std::u16string FormatTrimmed(double value, int decimals);
// 432 pt → "6" (inches) or "152.4" (millimetres).
std::u16string FormatLength(double points, MeasureUnit unit);
std::u16string UnitSuffix(MeasureUnit unit);
// A number typed by the user: blanks around it allowed, a decimal comma
// read as a point; anything else, or a value that is not finite, is nothing.
std::optional<double> ParseNumberText(std::u16string_view text);
double PointsFromUnits(double value, MeasureUnit unit);

// The last export's page count, else an estimate from the text's length; at
// least 24.
int32_t EstimatePageCount(const PageSetup& setup, const PageSetupFacts& facts);
// Amazon KDP's minimum inside margin for a book of `pages`, in points.
double KdpInsideMinimum(int32_t pages);
std::u16string KdpMinimumLine(const PageSetup& setup, const PageSetupFacts& facts, MeasureUnit unit);
// Three lines: the text block's size, lines per page, characters per line.
std::u16string DescribeTextBlock(const PageSetup& setup, MeasureUnit unit);
// Notes on print-on-demand limits and warnings about heads and folios with
// no room, blank-line separated; empty when there is nothing to say. The
// setup's heads are the house style's whatever `runningHeads` says.
std::u16string CollectPrintNotes(const PageSetup& setup, bool runningHeads, const PageSetupFacts& facts,
                                 MeasureUnit unit);
// The message that refuses a page whose margins leave less than an inch of
// text across or down; nothing for a usable page.
std::optional<std::u16string> ValidatePageGeometry(const PageSetup& setup, MeasureUnit unit);
// "6 × 9 in, facing pages, 11 pt".
std::u16string PageSetupSummary(const PageSetup& setup);

}  // namespace typeset
