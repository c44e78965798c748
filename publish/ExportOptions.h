// The record of one publish run (PDF, EPUB or DOCX): what the Publish dialog
// edits and what the writers read, filled from the book and compared to tell
// whether a run changed the document.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/BookData.h"

namespace publish {

// Publish formats, passed as plain integers wherever a format is passed.
enum ExportFormat : int { kExportPdf = 0, kExportEpub = 1, kExportDocx = 2 };

struct ExportOptions {
  std::u16string title;
  std::u16string author;
  std::u16string language;  // a language code such as "en" or "en-AU"
  HouseStyle houseStyle;    // the book's print style, or its e-book style for EPUB
  std::optional<HouseStyle> customStyle;  // the book's own variant, offered as the "Custom" preset
  bool justify = true;      // PDF only
  bool hyphenate = true;    // PDF only
  uint8_t quoteStyle = 0;   // 0 US, 1 British, 2 straight
  PageLayout pageLayout;    // the PDF page
  PageGeometry docxPage;    // the DOCX page
  bool docxPageNumbers = false;  // page numbers in the DOCX footer
  bool embedFonts = true;        // PDF: fonts through embedded subsets only; DOCX: the fonts carried in the file
  bool printPictures = false;    // pictures at 300 ppi (PDF only)
  std::optional<bool> openAfterExport;  // present only in runs for PDF

  // Every field equal: strings exactly, the styles and the custom styles
  // (presence first) by HouseStyle::Equals, doubles exactly, and
  // openAfterExport by presence and value.
  bool operator==(const ExportOptions& other) const;
};

// The options a run starts from. `documentPath` (the document's file, empty
// while it has none) gives the title when the book has none;
// `savedStyles` are the styles of the loaded saved export styles; the
// open-after-export setting is used for PDF only. A print or e-book style
// that differs from the style its id names becomes the custom style, unless
// an equal custom style is already there. Font families count for PDF and
// DOCX but not for EPUB.
ExportOptions ExportOptionsFromDocument(const BookData& book, std::u16string_view documentPath, int format,
                                        const std::vector<HouseStyle>& savedStyles, bool openPdfAfterExport);
// The same with the saved styles listed afresh from the user's styles folder.
ExportOptions ExportOptionsFromDocument(const BookData& book, std::u16string_view documentPath, int format,
                                        bool openPdfAfterExport);

// The label of the House Style command for the book's print style: the
// family word and the built-in style's name ("Prose Standard"), the family
// word and "Custom" for an edited built-in style or the book's own custom
// style, else a saved style's name from its "user:" id.
std::u16string HouseStyleMenuText(const BookData& book);

// The page layout of a format's output: for DOCX one made from the DOCX page
// (body 12 pt, leading 1.2, page numbers at the foot centre when on, no
// running heads, the PDF page's other switches); for PDF and EPUB the PDF
// page as it is.
PageLayout ExportPageForFormat(int format, const ExportOptions& options);

}  // namespace publish
