// Tests: the publish run's options: comparison, filling from a book, and the
// page each format is laid out on.
#include "publish/ExportOptions.h"

#include <gtest/gtest.h>

#include <cmath>

#include "model/HouseStyles.h"
#include "model/PageSetup.h"

using namespace publish;
using model::FindBuiltInHouseStyle;

namespace {

using Change = void (*)(ExportOptions&);

// One row of the equality table. The change is a plain function pointer, so the row's lambda
// cannot capture anything and must do its whole edit through the reference it is given.
struct EqualityCase {
  const char* name;
  Change change;
  bool equal;
};

// Pins the values a default-constructed ExportOptions starts with. Both optionals start empty,
// which the equality tests below treat as different from holding a default value or false.
TEST(ExportOptions, DefaultsMatchANewRun) {
  const ExportOptions o;
  EXPECT_EQ(o.houseStyle.id, "prose.standard");
  EXPECT_FALSE(o.customStyle.has_value());
  EXPECT_FALSE(o.openAfterExport.has_value());
  EXPECT_TRUE(o.justify && o.hyphenate && o.embedFonts);
  EXPECT_FALSE(o.printPictures || o.docxPageNumbers);
  EXPECT_EQ(o.pageLayout, PageLayout{});
  EXPECT_EQ(o.pageLayout.trimWidth, 432);
  EXPECT_EQ(o.docxPage.width, 612);
  EXPECT_EQ(o.docxPage.binding, 1u);
}

// Each row but "copy" edits one field of a fresh copy and expects inequality, so a field left out
// of the comparison fails under its own name. "open present" stores false where the base holds
// nothing: 'no answer' and 'no' must differ. "nan margin" catches a comparison by tolerance, since
// any ordering test against NaN is false and the margins would pass as equal.
TEST(ExportOptions, EqualityLooksAtEveryField) {
  const EqualityCase cases[] = {
      {"copy", [](ExportOptions&) {}, true},
      {"title", [](ExportOptions& o) { o.title = u"Tide"; }, false},
      {"author", [](ExportOptions& o) { o.author = u"A. Writer"; }, false},
      {"language", [](ExportOptions& o) { o.language = u"en-AU"; }, false},
      {"style id only", [](ExportOptions& o) { o.houseStyle.id = "prose.classic"; }, false},
      {"style setting", [](ExportOptions& o) { o.houseStyle.sink = 2; }, false},
      {"style body font", [](ExportOptions& o) { o.houseStyle.bodyFont = u"Georgia"; }, false},
      {"custom present", [](ExportOptions& o) { o.customStyle = HouseStyle{}; }, false},
      {"justify", [](ExportOptions& o) { o.justify = false; }, false},
      {"hyphenate", [](ExportOptions& o) { o.hyphenate = false; }, false},
      {"quote style", [](ExportOptions& o) { o.quoteStyle = 2; }, false},
      {"pdf trim", [](ExportOptions& o) { o.pageLayout.trimWidth = 396; }, false},
      {"pdf running heads", [](ExportOptions& o) { o.pageLayout.runningHeads = false; }, false},
      {"docx height", [](ExportOptions& o) { o.docxPage.height = 842; }, false},
      {"docx binding", [](ExportOptions& o) { o.docxPage.binding = 0; }, false},
      {"docx bottom", [](ExportOptions& o) { o.docxPage.bottomMargin = 71.5; }, false},
      {"docx page numbers", [](ExportOptions& o) { o.docxPageNumbers = true; }, false},
      {"embed fonts", [](ExportOptions& o) { o.embedFonts = false; }, false},
      {"print pictures", [](ExportOptions& o) { o.printPictures = true; }, false},
      {"open present", [](ExportOptions& o) { o.openAfterExport = false; }, false},
      {"nan margin", [](ExportOptions& o) { o.docxPage.insideMargin = std::nan(""); }, false},
  };
  const ExportOptions base;
  for (const auto& c : cases) {
    // Copied anew for each row, so edits don't add up and hide a field that the comparison misses.
    ExportOptions changed = base;
    c.change(changed);
    EXPECT_EQ(changed == base, c.equal) << c.name;
    // Asked both ways round, because a comparison that looks at an optional from one side only
    // could answer differently when the operands swap.
    EXPECT_EQ(base == changed, c.equal) << c.name;
  }
}

TEST(ExportOptions, OptionalFieldsCompareByPresenceThenValue) {
  ExportOptions a, b;
  a.customStyle = FindBuiltInHouseStyle("prose.classic");
  b.customStyle = a.customStyle;
  EXPECT_TRUE(a == b);
  // The id is part of a style's identity here: equal settings under another id still make the
  // options unequal.
  b.customStyle->id = "user:Mine";  // same settings, other id
  EXPECT_FALSE(a == b);
  // Puts the id back first, so that the bold flag is the sole difference behind the next result.
  b.customStyle = a.customStyle;
  b.customStyle->titleBold = !b.customStyle->titleBold;
  EXPECT_FALSE(a == b);

  ExportOptions c, d;
  c.openAfterExport = true;
  d.openAfterExport = true;
  EXPECT_TRUE(c == d);
  d.openAfterExport = false;
  EXPECT_FALSE(c == d);
}

// A book whose print and epub styles are both unedited built-ins, the epub one looked up from the
// print one. Tests start here so that a custom style in the result comes from their own edits.
BookData BookWithStyles() {
  BookData book;
  book.printStyle = FindBuiltInHouseStyle("prose.classic");
  book.epubStyle = FindBuiltInHouseStyle(EpubStyleNameFor(book.printStyle));
  return book;
}

TEST(ExportOptionsFromDocument, CopiesTheBookForEachFormat) {
  BookData book = BookWithStyles();
  book.author = u"A. Writer";
  book.justify = false;
  book.quoteStyle = 1;
  book.pageLayout.trimWidth = 396;
  book.docxPage.width = 595;
  book.docxPageNumbers = true;
  book.embedFonts = false;
  book.pictures300Ppi = true;

  // The title is cut from the path: the folder and the .qfk ending go, leaving Harbour.
  const ExportOptions pdf = ExportOptionsFromDocument(book, u"/home/a/Harbour.qfk", kExportPdf, {}, false);
  EXPECT_EQ(pdf.title, u"Harbour");  // no book title: the document's name
  EXPECT_EQ(pdf.author, u"A. Writer");
  EXPECT_EQ(pdf.language, u"");      // stored empty, left empty
  EXPECT_TRUE(pdf.houseStyle.Equals(book.printStyle));
  EXPECT_FALSE(pdf.customStyle.has_value());
  EXPECT_FALSE(pdf.justify);
  EXPECT_EQ(pdf.quoteStyle, 1);
  EXPECT_EQ(pdf.pageLayout, book.pageLayout);
  EXPECT_EQ(pdf.docxPage, book.docxPage);
  EXPECT_TRUE(pdf.docxPageNumbers);
  EXPECT_FALSE(pdf.embedFonts);
  EXPECT_TRUE(pdf.printPictures);
  // The last argument false is stored as an explicit false; true, as in the two calls below,
  // leaves the optional empty.
  EXPECT_EQ(pdf.openAfterExport, std::optional<bool>(false));

  const ExportOptions epub = ExportOptionsFromDocument(book, u"Untitled", kExportEpub, {}, true);
  EXPECT_EQ(epub.title, u"Untitled");
  EXPECT_TRUE(epub.houseStyle.Equals(book.epubStyle));
  EXPECT_FALSE(epub.openAfterExport.has_value());
  // With neither a book title nor a document name, the title falls back to a fixed one.
  const ExportOptions docx = ExportOptionsFromDocument(book, u"", kExportDocx, {}, true);
  EXPECT_EQ(docx.title, u"Quillfern Export");
  EXPECT_TRUE(docx.houseStyle.Equals(book.printStyle));
  EXPECT_FALSE(docx.openAfterExport.has_value());
}

struct CustomCase {
  const char* name;
  int format;
  void (*prepare)(BookData&);
  bool customExpected;
  // Read only when customExpected is true; rows that expect no custom style leave it false.
  bool customIsStyle;  // the custom style equals the chosen style
};

// A custom style is offered when the chosen style differs from its base or its id is unknown. A
// changed body font counts for print but not for epub, where a changed setting does count.
TEST(ExportOptionsFromDocument, OffersACustomisedStyleAsCustom) {
  const CustomCase cases[] = {
      {"base style, no custom", kExportPdf, [](BookData&) {}, false, false},
      {"edited print style", kExportPdf, [](BookData& b) { b.printStyle.paragraphScale = 1.25; }, true, true},
      {"edited print style for docx", kExportDocx, [](BookData& b) { b.printStyle.paragraphScale = 1.25; }, true, true},
      {"print font only", kExportPdf, [](BookData& b) { b.printStyle.bodyFont = u"Gelasio"; }, true, true},
      {"epub font only", kExportEpub, [](BookData& b) { b.epubStyle.bodyFont = u"Gelasio"; }, false, false},
      {"epub setting", kExportEpub, [](BookData& b) { b.epubStyle.opening = 4; }, true, true},
      {"unknown id", kExportPdf, [](BookData& b) { b.printStyle.id = "user:Gone"; }, true, true},
      {"stored custom kept when base", kExportPdf,
       [](BookData& b) {
         // The chosen style stays at its base, so the stored alternative is offered instead. It
         // differs from the chosen style by its sink alone, so the built-in's own sink must not be
         // 1.
         b.printAltStyle = b.printStyle;
         b.printAltStyle->sink = 1;
       },
       true, false},
      {"stored other custom replaced", kExportPdf,
       [](BookData& b) {
         // Copied before the edit, so the alternative keeps the old paragraph scale. The custom
         // style must equal the chosen one at 1.25, which shows that the edit won over the stored
         // copy.
         b.printAltStyle = b.printStyle;
         b.printStyle.paragraphScale = 1.25;
       },
       true, true},
  };
  for (const auto& c : cases) {
    BookData book = BookWithStyles();
    c.prepare(book);
    const ExportOptions o = ExportOptionsFromDocument(book, u"Doc", c.format, {}, true);
    // Must be an ASSERT: the next check dereferences the optional.
    ASSERT_EQ(o.customStyle.has_value(), c.customExpected) << c.name;
    if (c.customExpected) {
      EXPECT_EQ(o.customStyle->Equals(o.houseStyle), c.customIsStyle) << c.name;
    }
  }
}

// A user style found in the saved list is compared with its saved copy. That copy keeps sink 4, so
// the book's style matches it at first and counts as customised once its sink becomes 2.
TEST(ExportOptionsFromDocument, SavedStyleIsItsOwnBase) {
  BookData book = BookWithStyles();
  book.printStyle.id = "user:Mine";
  book.printStyle.sink = 4;
  const std::vector<HouseStyle> saved = {book.printStyle};
  EXPECT_FALSE(ExportOptionsFromDocument(book, u"Doc", kExportPdf, saved, true).customStyle.has_value());
  book.printStyle.sink = 2;
  EXPECT_TRUE(ExportOptionsFromDocument(book, u"Doc", kExportPdf, saved, true).customStyle.has_value());
}

TEST(ExportPageForFormat, DocxPageReplacesThePdfPage) {
  ExportOptions o;
  o.pageLayout.trimWidth = 396;
  o.pageLayout.keepLinesTogether = false;
  // In order: width, height, binding, then the inside, outside, top and bottom margins. The four
  // margins all differ, so a mix-up between two of them shows.
  o.docxPage = PageGeometry{595, 842, 0, 50, 40, 60, 70};
  EXPECT_EQ(ExportPageForFormat(kExportPdf, o), o.pageLayout);
  EXPECT_EQ(ExportPageForFormat(kExportEpub, o), o.pageLayout);

  // Starts from the PDF layout, so what is not overwritten below, such as keepLinesTogether being
  // false, must carry over to the docx page.
  PageLayout expected = o.pageLayout;
  expected.trimWidth = 595;
  expected.trimHeight = 842;
  expected.binding = 0;
  expected.insideMargin = 50;
  expected.outsideMargin = 40;
  expected.topMargin = 60;
  expected.bottomMargin = 70;
  // Body size, leading and running heads take fixed values for docx, whatever the PDF layout
  // holds.
  expected.bodySize = 12;
  expected.leading = 1.2;
  expected.pageNumbers = kFolioNone;
  expected.runningHeads = false;
  EXPECT_EQ(ExportPageForFormat(kExportDocx, o), expected);
  // The page number position follows this flag rather than the PDF layout's own setting: none when
  // off, centred at the foot when on.
  o.docxPageNumbers = true;
  expected.pageNumbers = kFolioFootCentre;
  EXPECT_EQ(ExportPageForFormat(kExportDocx, o), expected);
}

}  // namespace
