// The ranges the book's measures keep, and bringing what a file holds into
// them: a document may carry any number in its page layout, DOCX page and
// house styles (NaN, infinities, 1e308, negative values), and everything
// that lays out pages assumes sane ones.
#pragma once

#include "model/BookData.h"

namespace model {

// Page layout, in points (the Page Setup dialog's ranges): trim 72 to 3000,
// margins 0 to 1000, body size 4 to 72; leading 1 to 3 times the body.
inline constexpr double kMinTrimPoints = 72, kMaxTrimPoints = 3000;
inline constexpr double kMaxMarginPoints = 1000;
inline constexpr double kMinBodySize = 4, kMaxBodySize = 72;
inline constexpr double kMinLeading = 1, kMaxLeading = 3;
// The least text block a page leaves inside its margins, across and down
// alike: an inch. A page that leaves less is refused by the dialog.
inline constexpr double kMinTextBlockPoints = 72;
// House styles: every scale above 0 and at most 100; the space below lines
// 0 to 100.
inline constexpr double kMaxStyleFactor = 100;

// A value outside its range is moved to the nearer bound; NaN, and a scale
// that is not above 0, take the default of its field. Values in range are
// kept exactly, so a sound file reads back as written. The DOCX page takes
// the page layout's ranges.
void BringMeasuresIntoRange(PageLayout& layout);
void BringMeasuresIntoRange(PageGeometry& page);
void BringMeasuresIntoRange(HouseStyle& style);
// All of the above in a book: its page layout, DOCX page and the four house
// styles.
void BringMeasuresIntoRange(BookData& book);
// Each measure may be in range while together they leave no text block:
// a page layout whose margins leave less than kMinTextBlockPoints for text
// across or down gets the default trim size and margins. True when it did.
bool GiveRoomForText(PageLayout& layout);

}  // namespace model
