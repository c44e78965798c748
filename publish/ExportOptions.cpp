// Filling, comparing and paging the options of one publish run.
#include "publish/ExportOptions.h"

#include "model/HouseStyles.h"
#include "model/PageSetup.h"
#include "platform/TextConvert.h"
#include "publish/SavedStyles.h"
#include "typeset/ExportMetadata.h"

namespace publish {

namespace {

// Fills the options of one publish run from the book, compares two sets of options, and works out
// the page layout a format uses. The book is only read here; the run's values are held in the
// ExportOptions copy. The format number picks the print or e-book style, and a style edited away
// from its base is also copied to the custom slot. When custom styles are compared, two absent
// ones are equal and an absent one never equals a present one.
bool SameOptionalStyle(const std::optional<HouseStyle>& a, const std::optional<HouseStyle>& b) {
  if (a.has_value() != b.has_value()) return false;
  return !a || a->Equals(*b);
}

}  // namespace

// A field added to ExportOptions must be added here too, or two runs that differ in it alone
// compare as equal.
bool ExportOptions::operator==(const ExportOptions& other) const {
  return title == other.title && author == other.author && language == other.language &&
         houseStyle.Equals(other.houseStyle) && SameOptionalStyle(customStyle, other.customStyle) &&
         justify == other.justify && hyphenate == other.hyphenate && quoteStyle == other.quoteStyle &&
         pageLayout == other.pageLayout && docxPage == other.docxPage && docxPageNumbers == other.docxPageNumbers &&
         embedFonts == other.embedFonts && printPictures == other.printPictures &&
         openAfterExport == other.openAfterExport;
}

ExportOptions ExportOptionsFromDocument(const BookData& book, std::u16string_view documentPath, int format,
                                        const std::vector<HouseStyle>& savedStyles, bool openPdfAfterExport) {
  const bool epub = format == kExportEpub;
  ExportOptions options;
  options.title = typeset::GetExportMetadata(book, documentPath).title;
  // Author and language as stored: an empty language stays empty here.
  options.author = book.author;
  options.language = book.language;
  options.houseStyle = epub ? book.epubStyle : book.printStyle;
  options.customStyle = epub ? book.epubAltStyle : book.printAltStyle;
  // A customised style always comes back as the Custom preset.
  const bool customAlreadyHeld = options.customStyle && options.customStyle->Equals(options.houseStyle);
  // Font families count when `epub` is false. An edited style replaces whatever custom style was
  // copied from the book, but in these options alone; the book keeps its own.
  if (!customAlreadyHeld && options.houseStyle.DiffersFromBase(savedStyles, !epub)) {
    options.customStyle = options.houseStyle;
  }
  options.justify = book.justify;
  options.hyphenate = book.hyphenate;
  options.quoteStyle = book.quoteStyle;
  options.pageLayout = book.pageLayout;
  options.docxPage = book.docxPage;
  options.docxPageNumbers = book.docxPageNumbers;
  options.embedFonts = book.embedFonts;
  options.printPictures = book.pictures300Ppi;
  // Left unset for EPUB and DOCX, so options for those formats differ from PDF options in this
  // field even when the rest agrees.
  if (format == kExportPdf) options.openAfterExport = openPdfAfterExport;
  return options;
}

ExportOptions ExportOptionsFromDocument(const BookData& book, std::u16string_view documentPath, int format,
                                        bool openPdfAfterExport) {
  return ExportOptionsFromDocument(book, documentPath, format, LoadedSavedStyles(ListSavedStyles()),
                                   openPdfAfterExport);
}

std::u16string HouseStyleMenuText(const BookData& book) {
  const HouseStyle& style = book.printStyle;
  const std::u16string family = style.family == model::kFamilyTechnical ? u"Technical" : u"Prose";
  const std::u16string custom = family + u" Custom";
  if (model::IsBuiltInHouseStyle(style.id)) {
    // Fonts are left out of this comparison, so a built-in style with nothing but other fonts
    // keeps its own name instead of reading "Custom".
    const bool same = style.EqualsIgnoringFonts(model::FindBuiltInHouseStyle(style.id), true);
    return same ? family + u" " + model::HouseStyleNameFromId(style.id) : custom;
  }
  // Tested before the "user:" id, because a custom style made from a saved one still carries that
  // saved style's id and would otherwise show its name.
  if (book.printAltStyle && book.printAltStyle->Equals(style)) return custom;
  constexpr std::string_view kUser = "user:";
  if (style.id.starts_with(kUser)) return platform::Utf8ToUtf16(std::string_view(style.id).substr(kUser.size()));
  return custom;
}

PageLayout ExportPageForFormat(int format, const ExportOptions& options) {
  if (format != kExportDocx) return options.pageLayout;
  // The seven assignments below reverse DocxPageFromLayout; a field added to PageGeometry needs a
  // line in both places. Fields not assigned here keep the PDF page's values.
  PageLayout layout = options.pageLayout;
  const PageGeometry& page = options.docxPage;
  layout.trimWidth = page.width;
  layout.trimHeight = page.height;
  layout.binding = page.binding;
  layout.insideMargin = page.insideMargin;
  layout.outsideMargin = page.outsideMargin;
  layout.topMargin = page.topMargin;
  layout.bottomMargin = page.bottomMargin;
  layout.bodySize = 12;
  layout.leading = 1.2;
  layout.pageNumbers = options.docxPageNumbers ? kFolioFootCentre : kFolioNone;
  layout.runningHeads = false;
  return layout;
}

}  // namespace publish
