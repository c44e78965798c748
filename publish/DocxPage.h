// The DOCX export's page: the size presets of its dialog, which preset a page
// is, the unit it is shown in, its margins as text and back, the summary
// line and the test that a page leaves room for text.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "model/BookData.h"

namespace publish {

inline constexpr int kDocxPresetCount = 5;  // four sizes and "Copy from PDF"
inline constexpr double kPointsPerMillimetre = 2.834645669291339;

// The menu text of preset 0 to 4.
std::u16string DocxPagePresetText(int index);
// Preset `index` (0 to 3), or for 4 the size, binding and margins of `pdfPage`.
PageGeometry MakeDocxPagePreset(int index, const PageGeometry& pdfPage);
// The first of presets 0 to 3 the page equals in size, binding and margins; -1.
int DocxPagePresetIndex(const PageGeometry& page);
// Presets 1 and 2 in millimetres, 0 and 3 in inches; else whole quarter
// inches, whole millimetres, or the locale (`metricLocale`).
bool DocxPageUsesMillimetres(const PageGeometry& page, bool metricLocale);
// "%.1f" mm or "%.3f" in, trailing zeros trimmed.
std::u16string FormatDocxMargin(double points, bool millimetres);
// Typed margin text in points: trimmed, "," read as ".", a finite number from
// 0 up to (not including) 1000 in the unit; none otherwise.
std::optional<double> ParseDocxMargin(std::u16string_view text, bool millimetres);
// "210 × 297 mm, single-sided, page numbers".
std::u16string DocxPageSummary(const PageGeometry& page, bool pageNumbers, bool metricLocale);
// Six finite, non-negative numbers; width and height at least 72 points;
// margins narrower and shorter than the page.
bool IsUsableDocxPage(const PageGeometry& page);
// The DOCX page a PDF page layout gives ("Copy from PDF").
PageGeometry DocxPageFromLayout(const PageLayout& layout);

}  // namespace publish
