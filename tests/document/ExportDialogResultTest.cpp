// Tests: writing a publish run's choices back into the book as one undo step.
#include <gtest/gtest.h>

#include "DocumentTestSupport.h"
#include "model/HouseStyles.h"
#include "publish/ExportOptions.h"

namespace {

using docsupport::Fingerprint;
using docsupport::LiveTexts;
using docsupport::TestDoc;
using publish::ExportOptions;

// A book with built-in styles and a title, so that the options filled from
// it hold exactly what it stores.
void PrepareBook(BookData& book) {
  book.title = u"Tide";
  book.language = u"en";
  // The print style has to be set before the next line, which derives the e-book style's name from
  // book.printStyle. Both slots then hold a matching pair of built-in styles.
  book.printStyle = model::FindBuiltInHouseStyle("prose.classic");
  book.epubStyle = model::FindBuiltInHouseStyle(EpubStyleNameFor(book.printStyle));
}

// Reads the options back from the document as it stands, so a test changes just the field it is
// about and the rest still equals what the book stores. Call it after PrepareBook and after other
// direct changes to the book, since later ones are not picked up.
ExportOptions OptionsOf(const CBrindlecastDoc& doc, int format) {
  return publish::ExportOptionsFromDocument(doc.book, u"Tide.qfk", format, {}, true);
}

// One change to the options and what applying it must do. The hint and the check in `applied` are
// read just where `changed` is true, so the rows without a change may leave `applied` null.
struct ResultCase {
  const char* name;
  int format;
  void (*change)(ExportOptions&);
  bool changed;
  DocumentUpdateHint hint;
  bool (*applied)(const BookData&);
};

// Each row runs on a document of its own: fill the options from the book, change them, apply them
// with the row's format, then check the return value, the hint and the undo step.
TEST(ApplyExportDialogResult, RecordsOneStepWithTheRightHint) {
  // Page trim and hyphenation expect HintPageSetupChanged, the other changed rows HintRebuildAll.
  // The format picks the style slot: a changed houseStyle lands in printStyle for PDF and DOCX but
  // in epubStyle for EPUB, and a custom style set for EPUB leaves printAltStyle empty.
  const ResultCase cases[] = {
      {"unchanged pdf", publish::kExportPdf, [](ExportOptions&) {}, false, HintRebuildAll, nullptr},
      {"open after export alone", publish::kExportPdf, [](ExportOptions& o) { o.openAfterExport = false; }, false,
       HintRebuildAll, nullptr},
      {"title", publish::kExportPdf, [](ExportOptions& o) { o.title = u"Ebb"; }, true, HintRebuildAll,
       [](const BookData& b) { return b.title == u"Ebb"; }},
      {"author", publish::kExportDocx, [](ExportOptions& o) { o.author = u"A. Writer"; }, true, HintRebuildAll,
       [](const BookData& b) { return b.author == u"A. Writer"; }},
      {"language", publish::kExportEpub, [](ExportOptions& o) { o.language = u"en-GB"; }, true, HintRebuildAll,
       [](const BookData& b) { return b.language == u"en-GB"; }},
      {"quote style", publish::kExportPdf, [](ExportOptions& o) { o.quoteStyle = 2; }, true, HintRebuildAll,
       [](const BookData& b) { return b.quoteStyle == 2; }},
      {"pdf trim", publish::kExportPdf, [](ExportOptions& o) { o.pageLayout.trimWidth = 396; }, true,
       HintPageSetupChanged, [](const BookData& b) { return b.pageLayout.trimWidth == 396; }},
      {"hyphenate", publish::kExportPdf, [](ExportOptions& o) { o.hyphenate = false; }, true, HintPageSetupChanged,
       [](const BookData& b) { return !b.hyphenate; }},
      {"print style setting", publish::kExportPdf, [](ExportOptions& o) { o.houseStyle.sink = 4; }, true,
       HintRebuildAll, [](const BookData& b) { return b.printStyle.sink == 4; }},
      {"print style id only", publish::kExportDocx, [](ExportOptions& o) { o.houseStyle.id = "prose.other"; }, true,
       HintRebuildAll, [](const BookData& b) { return b.printStyle.id == "prose.other"; }},
      {"epub style goes to the e-book slot", publish::kExportEpub,
       [](ExportOptions& o) { o.houseStyle.sink = 4; }, true, HintRebuildAll,
       [](const BookData& b) { return b.epubStyle.sink == 4 && b.printStyle.sink != 4; }},
      {"custom style added", publish::kExportEpub, [](ExportOptions& o) { o.customStyle = o.houseStyle; }, true,
       HintRebuildAll, [](const BookData& b) { return b.epubAltStyle.has_value() && !b.printAltStyle; }},
      {"docx page", publish::kExportDocx, [](ExportOptions& o) { o.docxPage.topMargin = 36; }, true, HintRebuildAll,
       [](const BookData& b) { return b.docxPage.topMargin == 36; }},
      {"docx page numbers", publish::kExportDocx, [](ExportOptions& o) { o.docxPageNumbers = true; }, true,
       HintRebuildAll, [](const BookData& b) { return b.docxPageNumbers; }},
      {"embed fonts", publish::kExportPdf, [](ExportOptions& o) { o.embedFonts = false; }, true, HintRebuildAll,
       [](const BookData& b) { return !b.embedFonts; }},
      {"pictures at 300 ppi", publish::kExportPdf, [](ExportOptions& o) { o.printPictures = true; }, true,
       HintRebuildAll, [](const BookData& b) { return b.pictures300Ppi; }},
  };
  for (const auto& c : cases) {
    TestDoc t({u"text"});
    PrepareBook(t.doc.book);
    ExportOptions options = OptionsOf(t.doc, c.format);
    c.change(options);
    // Taken after PrepareBook and before the options are applied, so that it is the state Undo
    // must bring back.
    const auto before = Fingerprint(t.doc.book);
    EXPECT_EQ(t.doc.ApplyExportDialogResult(options, c.format), c.changed) << c.name;
    // Applying options that equal the book must leave no trace: no undo step, no hint to the view
    // and no modified mark. The `continue` also keeps the null `applied` of these rows from being
    // called.
    if (!c.changed) {
      EXPECT_TRUE(t.doc.UndoSteps().empty()) << c.name;
      EXPECT_TRUE(t.view.hints.empty()) << c.name;
      EXPECT_FALSE(t.doc.IsModified()) << c.name;
      continue;
    }
    EXPECT_TRUE(c.applied(t.doc.book)) << c.name;
    EXPECT_TRUE(t.doc.IsModified()) << c.name;
    // An assertion rather than an expectation, because back() on an empty list would be undefined.
    ASSERT_EQ(t.view.hints.size(), 1u) << c.name;
    EXPECT_EQ(t.view.hints.back().first, c.hint) << c.name;
    ASSERT_EQ(t.doc.UndoSteps().size(), 1u) << c.name;
    EXPECT_EQ(t.doc.UndoSteps().back().kind, 0) << c.name;
    // A single Undo has to restore the whole fingerprint, which shows that the one step holds the
    // complete change.
    ASSERT_TRUE(t.doc.Undo());
    EXPECT_EQ(Fingerprint(t.doc.book), before) << c.name;
  }
}

// The body font stored in the book is spelled differently from the Georgia in the options, yet
// counts as the same family. Applying therefore reports no change, for the main style and for the
// custom one.
TEST(ApplyExportDialogResult, SameFamilyKeepsTheStoredBodyFontSpelling) {
  TestDoc t({u"text"});
  PrepareBook(t.doc.book);
  t.doc.book.printStyle.bodyFont = u"";
  // Copied after the font is set, so both styles start with the same spelling. It also gives
  // options.customStyle a value, which is dereferenced below.
  t.doc.book.printAltStyle = t.doc.book.printStyle;
  ExportOptions options = OptionsOf(t.doc, publish::kExportPdf);
  options.houseStyle.bodyFont = u"Georgia";
  options.customStyle->bodyFont = u"Georgia";
  EXPECT_FALSE(t.doc.ApplyExportDialogResult(options, publish::kExportPdf));

  // Another change still keeps the empty spelling; another family replaces it.
  options.title = u"Ebb";
  ASSERT_TRUE(t.doc.ApplyExportDialogResult(options, publish::kExportPdf));
  EXPECT_EQ(t.doc.book.printStyle.bodyFont, u"");
  EXPECT_EQ(t.doc.book.printAltStyle->bodyFont, u"");
  // Letter case counts: u"georgia" is not taken for the stored family, so it is written just as
  // given.
  options.houseStyle.bodyFont = u"georgia";
  ASSERT_TRUE(t.doc.ApplyExportDialogResult(options, publish::kExportPdf));
  EXPECT_EQ(t.doc.book.printStyle.bodyFont, u"georgia");
}

// An empty customStyle in the options means that the stored alternative is to be removed, not that
// it is to be left alone.
TEST(ApplyExportDialogResult, AbsentCustomStyleClearsTheStoredOne) {
  TestDoc t({u"text"});
  PrepareBook(t.doc.book);
  t.doc.book.printAltStyle = t.doc.book.printStyle;
  // A value set by hand lets the check after Undo tell that the alternative came back with its
  // contents.
  t.doc.book.printAltStyle->sink = 2;
  ExportOptions options = OptionsOf(t.doc, publish::kExportPdf);
  // Without a style here to begin with, the reset below would change nothing and the test would
  // prove nothing.
  ASSERT_TRUE(options.customStyle.has_value());
  options.customStyle.reset();
  ASSERT_TRUE(t.doc.ApplyExportDialogResult(options, publish::kExportPdf));
  EXPECT_FALSE(t.doc.book.printAltStyle.has_value());
  ASSERT_TRUE(t.doc.Undo());
  ASSERT_TRUE(t.doc.book.printAltStyle.has_value());
  EXPECT_EQ(t.doc.book.printAltStyle->sink, 2);
}

// Typing that has not yet become an undo step must not be merged into the step for the options.
TEST(ApplyExportDialogResult, PendingTypingBecomesItsOwnStepFirst) {
  TestDoc t({u"text"});
  PrepareBook(t.doc.book);
  // The edit is loaded before the text is set, and nothing closes it, so the typing is still
  // pending when the options are applied.
  t.doc.LoadPendingTextEdit(t.Id(0), 0);
  t.doc.SetVersionTextById(t.Id(0), t.Block(0).versions[0].id, u"typed");
  ExportOptions options = OptionsOf(t.doc, publish::kExportPdf);
  options.author = u"A. Writer";
  ASSERT_TRUE(t.doc.ApplyExportDialogResult(options, publish::kExportPdf));
  ASSERT_EQ(t.doc.UndoSteps().size(), 2u);
  // Steps come back newest first: this Undo takes away the author and leaves "typed", the next one
  // brings back "text".
  ASSERT_TRUE(t.doc.Undo());
  EXPECT_EQ(t.doc.book.author, u"");
  EXPECT_EQ(LiveTexts(t.doc.book)[0], u"typed");
  ASSERT_TRUE(t.doc.Undo());
  EXPECT_EQ(LiveTexts(t.doc.book)[0], u"text");
}

}  // namespace
