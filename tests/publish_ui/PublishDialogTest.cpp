// Window tests of the Publish dialog over a real book: the rows each format
// shows, the live preview following a change of style, the preset gallery's
// thumbnails and a pick from it, saving a style, publishing, and the DOCX
// page dialog. Pictures of each go to the artifacts folder.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <wx/display.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

#include "document/BrindlecastDoc.h"
#include "document/ImportCommands.h"
#include "document/PublishPdf.h"
#include "model/HouseStyles.h"
#include "platform/ImageCodec.h"
#include "platform/TextConvert.h"
#include "platform/SettingsStore.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/ModalDialog.h"
#include "publish/DocxPage.h"
#include "publish/ExportOptions.h"
#include "publish/SavedStyles.h"
#include "publish/ui/DocxPageDialog.h"
#include "publish/ui/PresetGallery.h"
#include "publish/ui/PreviewPane.h"
#include "publish/ui/PublishDialog.h"
#include "publish/ui/ScrollPanel.h"
#include "ui/ThemedScrollCtrl.h"
#include "tests/document/EditedPicture.h"
#include "tests/support/ScratchHome.h"
#include "tests/support/ShellCommand.h"
#include "tests/support/ShippedFontFiles.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WindowPictures.h"
#include "tests/support/WxTestSupport.h"
#include "typeset/ShippedFonts.h"
#include "typeset/dropcaps/DropCapPlates.h"
#include "ui/ThemedButtonCtrl.h"
#include "ui/ThemedCheckBox.h"
#include "ui/ThemedEditCtrl.h"
#include "ui/ThemedStaticCtrl.h"
#include "ui/UniversalInputDlg.h"
#include "tests/support/DamagedPictures.h"
#include "tests/support/DialogGuards.h"

namespace {

namespace fs = std::filesystem;
using publish::ui::CExportDlg;

// A home of its own, so saved styles land in a scratch Documents folder.
class ScratchHome {
 public:
  // The member home_ is built before this body runs, so its path is ready to hold the Documents
  // folder. Code that saves a style under the home directory finds the folder already there.
  ScratchHome() { fs::create_directories(home_.Path() / "Documents"); }
  const fs::path& Path() const { return home_.Path(); }

 private:
  // The prefix tells this suite's scratch folders from those of others. Path() hands out a
  // reference into this member, so it must not be kept longer than the object.
  testing_support::ScratchHome home_{"quillfern-publish"};
};

// The corpus book, imported once.
CBrindlecastDoc& CorpusBook() {
  // The lambda runs on the first call only, and later calls return the same document, which is
  // never deleted. The font and drop-cap settings come before the import and stay in force for the
  // process, which is why tests with a book of their own still call this function first. A test
  // that changed this book would change it for the tests after it.
  static CBrindlecastDoc* doc = [] {
    typeset::SetShippedFontsFolder(testing_support::ShippedFontsSourceFolder());
    typeset::SetDropCapLetterFontFile("/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf");
#ifdef QUILLFERN_DROPCAP_DECORATIONS
    // The decoration folder is set only in builds that define its path; without the define the
    // rest of the setup is the same.
    typeset::SetDropCapDecorationFolder(QUILLFERN_DROPCAP_DECORATIONS);
#endif
    auto* made = new CBrindlecastDoc;
    document::ImportAndAppendFiles(*made, {fs::path(QUILLFERN_TEST_DATA_DIR) / "pride-and-prejudice.txt"});
    made->book.title = u"Pride and Prejudice";
    made->book.author = u"Jane Austen";
    return made;
  }();
  return *doc;
}

// The book's options in the built-in standard style.
publish::ExportOptions OptionsFor(int format) {
  publish::ExportOptions options = publish::ExportOptionsFromDocument(CorpusBook().book, u"Pride and Prejudice",
                                                                      format, {}, format == publish::kExportPdf);
  // Whatever style the book carries is replaced, so the tests start from a known one. EPUB has a
  // standard style of its own, while PDF and DOCX share "prose.standard". The custom style is
  // cleared as well, because its presence is what marks options as modified, and the tests expect
  // the name "Prose Standard" at the start.
  options.houseStyle = model::FindBuiltInHouseStyle(format == publish::kExportEpub ? "epub.prose.standard"
                                                                                    : "prose.standard");
  options.customStyle.reset();
  return options;
}

// The sum of a slot's pixels, to tell two renderings apart.
uint64_t PixelSum(cairo_surface_t* surface) {
  // A slot with no picture counts as 0, so a caller can check for a nonzero sum before comparing
  // two renderings.
  if (!surface) return 0;
  // Cairo may still hold drawing it has not written out, and it asks for a flush before the pixel
  // memory is read directly.
  cairo_surface_flush(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  const size_t bytes = size_t(cairo_image_surface_get_stride(surface)) * cairo_image_surface_get_height(surface);
  uint64_t sum = 0;
  // The weights run from 1 to 7 by position, so moved pixels change the sum even when the same
  // bytes are present: bytes 10, 20 give 10 + 40 = 50, while 20, 10 give 20 + 20 = 40. Seven
  // shares no factor with the four bytes of a pixel, so one channel gets different weights in
  // neighbouring pixels. It is a sum and not a hash, so equal sums are strong evidence of equal
  // pictures but no proof.
  for (size_t i = 0; i < bytes; ++i) sum += data[i] * (i % 7 + 1);
  return sum;
}

// Fixture holding one open dialog at a time. A test opens it with Open, sends commands as if
// buttons were pressed, and waits for the preview before it looks at pixels, since pages are built
// after the command returns. A test that opens a second dialog has to destroy the first one
// itself, because Open overwrites the pointer.
class PublishDialogTest : public ::testing::Test {
 protected:
  // Short form for the shared corpus book in the standard style; the longer overload does the
  // work.
  void Open(int format, bool houseStyleOnly = false) { Open(format, OptionsFor(format), CorpusBook(), houseStyleOnly); }
  void Open(int format, const publish::ExportOptions& options, CBrindlecastDoc& doc, bool houseStyleOnly = false) {
    // The dialog is created modeless on the heap, so the test keeps control while it is open. It
    // goes away through Destroy or DestroyAndWait, never through delete.
    dialog_ = new CExportDlg(nullptr, format, options, doc, houseStyleOnly, 1, ::ui::GetThemePalette(1), 0);
    testsupport::ShowOnScreen(*dialog_);
    // A fatal gtest assertion needs a function returning void, and it leaves only this function,
    // not the test that called it.
    ASSERT_TRUE(WaitForPreview());
  }
  void TearDown() override {
    // The pointer is null when a test was skipped before opening a dialog or has destroyed its
    // last one. This runs before the fixture's members are destroyed, so the dialog is gone while
    // the scratch home still exists.
    if (dialog_) testsupport::DestroyAndWait(dialog_);
  }
  // The newest preview is shown and nothing is being built.
  bool WaitForPreview() {
    // Both conditions are needed. Each request raises the page generation, so a finished build of
    // an older request does not count as the newest preview, and a build still running may yet
    // change what is shown. The limit of 60 seconds leaves time for laying out a whole book.
    return testsupport::WaitUntil(
        "the newest preview is shown",
        [this] { return dialog_->PagesShownGeneration() >= dialog_->PageGeneration() && !dialog_->Building(); },
        std::chrono::seconds(60));
  }
  // The dialog reports the id of the thumbnail being drawn, and an empty id means the work has
  // come to rest. That says nothing about success, so the gallery test also checks the number that
  // failed.
  bool WaitForThumbnails() {
    return testsupport::WaitUntil("the thumbnails are drawn", [this] { return dialog_->ThumbnailInFlight().empty(); },
                                  std::chrono::seconds(60));
  }
  // A window that does not exist counts as not visible. IsShown reads the window's own flag and
  // not its parents', so a control inside a hidden panel can still count as visible here.
  bool Visible(int id) const {
    wxWindow* window = dialog_->FindWindow(id);
    return window && window->IsShown();
  }
  // TearDown destroys whatever this points to, so a test that destroys the dialog itself must set
  // it to null or to a new dialog.
  CExportDlg* dialog_ = nullptr;
  // gtest makes a new fixture for each test, so each starts with a fresh home and sees no style
  // saved by another.
  ScratchHome home_;
};

TEST_F(PublishDialogTest, EachFormatShowsItsRowsAndAPreview) {
  SKIP_WITHOUT_SHIPPED_FONTS("LibreBaskerville-Regular.ttf", "CrimsonPro-Regular.ttf", "EBGaramond-Regular.ttf");
  struct Case {
    int format;
    const char* title;
    const char* picture;
  } cases[] = {{publish::kExportPdf, "Publish to PDF", "publish_dialog_pdf.png"},
               {publish::kExportEpub, "Publish to EPUB", "publish_dialog_epub.png"},
               {publish::kExportDocx, "Publish to DOCX", "publish_dialog_docx.png"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    Open(c.format);
    EXPECT_EQ(dialog_->GetTitle(), c.title);
    // The rows follow from these two flags: the typesetting switches belong to PDF alone, while
    // page setup and the one-page view go with both paged formats and are missing for EPUB.
    const bool pdf = c.format == publish::kExportPdf, epub = c.format == publish::kExportEpub;
    EXPECT_EQ(Visible(CExportDlg::kPageSetup), !epub);
    EXPECT_EQ(Visible(CExportDlg::kJustify), pdf);
    EXPECT_EQ(Visible(CExportDlg::kHyphenation), pdf);
    EXPECT_EQ(Visible(CExportDlg::kEmbedFonts), pdf);
    EXPECT_EQ(Visible(CExportDlg::kOpenAfterExport), pdf);
    EXPECT_EQ(Visible(CExportDlg::kOnePage), !epub);
    if (!epub) {
      auto* page = dynamic_cast<::ui::CThemedButtonCtrl*>(dialog_->FindWindow(CExportDlg::kPageSetup));
      ASSERT_TRUE(page);
      EXPECT_EQ(page->GetLabel(), pdf ? "Page Setup..." : "Page...");
      // Four pages per screen: pages 1 to 4 single-sided, 1 to 3 facing
      // (page 1 on the right of an empty place), each drawn.
      const bool single = publish::ExportPageForFormat(c.format, dialog_->Options()).binding != 0;
      const auto& slots = dialog_->Pane()->Slots();
      // With facing pages the first screen of four places is empty, 1, 2, 3, and the empty place
      // gets no slot, which leaves three. With single pages all four places are filled.
      ASSERT_EQ(slots.size(), single ? 4u : 3u);
      for (const auto& slot : slots) {
        EXPECT_TRUE(slot.bitmap) << slot.place.page;
        EXPECT_FALSE(slot.empty);
      }
      // The label's literal is split before the digit because a hex escape takes in as many hex
      // digits as follow: "\x93" and "4" in one piece would be read as the single escape \x934.
      EXPECT_EQ(dialog_->PagerLabel()->GetLabel(),
                wxString::FromUTF8(single ? "Pages 1\xE2\x80\x93" "4" : "Pages 1\xE2\x80\x93" "3"));
    } else {
      // EPUB has no fixed pages, so the pane shows one picture of a screen and has no slots.
      EXPECT_TRUE(dialog_->Pane()->Picture());
      EXPECT_TRUE(dialog_->Pane()->Slots().empty());
      EXPECT_EQ(dialog_->PagerLabel()->GetLabel(), "Screen 1");
      dialog_->Command(CExportDlg::kNext);
      // Screen() counts from 0 and the label from 1. Both change within the command itself, so no
      // wait is needed before checking them.
      EXPECT_EQ(dialog_->Screen(), 1);
      EXPECT_EQ(dialog_->PagerLabel()->GetLabel(), "Screen 2");
    }
    EXPECT_EQ(dialog_->Pane()->Message(), u"");
    testsupport::WriteWindowPicture(*dialog_, fs::path(QUILLFERN_ARTIFACTS_DIR) / c.picture);
    // The next turn of the loop stores a new dialog in the pointer, so this one must be gone
    // first. Setting null afterwards keeps TearDown from destroying it a second time.
    testsupport::DestroyAndWait(dialog_);
    dialog_ = nullptr;
  }
}

TEST_F(PublishDialogTest, ChangingTheStyleRedrawsThePages) {
  SKIP_WITHOUT_SHIPPED_FONTS("LibreBaskerville-Regular.ttf", "CrimsonPro-Regular.ttf", "EBGaramond-Regular.ttf");
  Open(publish::kExportPdf);
  // With one page per screen there is a single slot, so the sums taken from slot 0 below compare
  // the same place each time.
  dialog_->Command(CExportDlg::kOnePage);
  ASSERT_TRUE(WaitForPreview());
  ASSERT_EQ(dialog_->Pane()->Slots().size(), 1u);
  const uint64_t before = PixelSum(dialog_->Pane()->Slots()[0].bitmap);
  // If nothing had been drawn the sum would be 0, and the comparisons that follow would say
  // nothing about the style.
  ASSERT_NE(before, 0u);
  EXPECT_EQ(dialog_->StyleNameLabel()->GetLabel(), "Prose Standard");

  // Paragraph spacing one step up makes the style Custom and the page new.
  dialog_->Command(CExportDlg::kOptionMinus + 1);
  // Each option owns two command ids, 2 x option for a step down and 2 x option + 1 for a step up,
  // counted from kOptionMinus. Here + 1 is option 0, one step up. The name changes at once, while
  // the page follows only after the wait.
  EXPECT_EQ(dialog_->StyleNameLabel()->GetLabel(), "Custom");
  EXPECT_TRUE(dialog_->Options().customStyle.has_value());
  ASSERT_TRUE(WaitForPreview());
  const uint64_t after = PixelSum(dialog_->Pane()->Slots()[0].bitmap);
  EXPECT_NE(after, before);

  // Reset gives the built-in style and its page back.
  dialog_->Command(CExportDlg::kReset);
  ASSERT_TRUE(WaitForPreview());
  // This relies on the same style and page giving the same bytes every time they are drawn.
  EXPECT_EQ(PixelSum(dialog_->Pane()->Slots()[0].bitmap), before);

  // Sample text shows the sample chapter with its own caption.
  dialog_->Command(CExportDlg::kSampleText);
  ASSERT_TRUE(WaitForPreview());
  EXPECT_EQ(dialog_->CaptionLabel()->GetLabel(), "The sample text in this style.");
  EXPECT_NE(PixelSum(dialog_->Pane()->Slots()[0].bitmap), before);
}

TEST_F(PublishDialogTest, GalleryPaintsThumbnailsAndPicksAPreset) {
  SKIP_WITHOUT_SHIPPED_FONTS("LibreBaskerville-Regular.ttf", "CrimsonPro-Regular.ttf", "EBGaramond-Regular.ttf");
  Open(publish::kExportPdf);
  ASSERT_TRUE(WaitForThumbnails());
  publish::ui::CPresetGalleryWnd* gallery = dialog_->Gallery();
  EXPECT_EQ(dialog_->ThumbnailsFailed(), 0u);
  for (const auto& entry : gallery->Entries()) EXPECT_TRUE(gallery->HasThumbnail(entry.id)) << entry.id;
  testsupport::WriteWindowPicture(*gallery, fs::path(QUILLFERN_ARTIFACTS_DIR) / "publish_gallery.png");

  ASSERT_TRUE(gallery->ClickCard("prose.modern"));
  EXPECT_EQ(dialog_->Options().houseStyle.id, "prose.modern");
  // The gallery only reports a click and leaves its selection alone; it is the dialog, as its
  // owner, that takes over the style and marks the card as selected. This line checks that whole
  // round trip.
  EXPECT_EQ(gallery->SelectedId(), "prose.modern");
  EXPECT_EQ(dialog_->StyleNameLabel()->GetLabel(), "Modern");
  ASSERT_TRUE(WaitForPreview());

  // The Technical tab lists the other family; picking one there works too.
  dialog_->Command(CExportDlg::kPresetFirst + 999);  // past the list: nothing
  EXPECT_EQ(dialog_->Options().houseStyle.id, "prose.modern");
  // ClickCard refuses a card that the current family does not show, so the tab has to change
  // before the technical preset can be picked.
  gallery->SetFamily(1);
  ASSERT_TRUE(gallery->ClickCard("technical.clean"));
  EXPECT_EQ(dialog_->Options().houseStyle.family, model::kFamilyTechnical);
}

TEST_F(PublishDialogTest, CustomisePanelStepsOptionsAndShowsTheDropCapRow) {
  Open(publish::kExportPdf);
  dialog_->Command(CExportDlg::kCustomise);
  ASSERT_TRUE(dialog_->CustomiseOpen());
  EXPECT_FALSE(Visible(CExportDlg::kMainPanel));
  EXPECT_TRUE(Visible(CExportDlg::kCustomisePanel));
  EXPECT_FALSE(Visible(CExportDlg::kJustify)) << "the switches make room for the panel";
  // Reads the text of an option's value by its row number. The rows used here are 11 for the
  // heading size, 12 for the first line and 13 for the drop-cap style.
  const auto value = [this](int option) {
    return dialog_->FindWindow(CExportDlg::kOptionValue + option)->GetLabel();
  };
  EXPECT_EQ(value(11), "80%");
  // The id + 22 is 2 x 11, the step down of option 11. Its button is disabled because 80% is the
  // bottom of the range; one step up then gives 90%.
  EXPECT_FALSE(dialog_->FindWindow(CExportDlg::kOptionMinus + 22)->IsEnabled());
  dialog_->Command(CExportDlg::kOptionMinus + 23);  // headings one step up
  EXPECT_EQ(value(11), "90%");
  EXPECT_FALSE(Visible(CExportDlg::kOptionValue + 13)) << "no drop cap, no drop-cap style";
  dialog_->Command(CExportDlg::kOptionMinus + 25);  // first line: "Drop cap"
  EXPECT_EQ(value(12), "Drop cap");
  // The drop-cap style row depends on the first-line option: it appears as soon as that option
  // reads "Drop cap" and starts at "Plain".
  EXPECT_TRUE(Visible(CExportDlg::kOptionValue + 13));
  EXPECT_EQ(value(13), "Plain");
  ASSERT_TRUE(WaitForPreview());
  testsupport::WriteWindowPicture(*dialog_, fs::path(QUILLFERN_ARTIFACTS_DIR) / "publish_dialog_customise.png");
  dialog_->Command(CExportDlg::kBack);
  EXPECT_FALSE(dialog_->CustomiseOpen());
  EXPECT_TRUE(Visible(CExportDlg::kJustify));
}

TEST_F(PublishDialogTest, PagesPerScreenAreRememberedAndKeepThePageInView) {
  SKIP_WITHOUT_SHIPPED_FONTS("LibreBaskerville-Regular.ttf", "CrimsonPro-Regular.ttf", "EBGaramond-Regular.ttf");
  platform::SettingsStore settings(home_.Path() / "settings.ini");
  // Open passes no settings store, so this test builds the dialog itself to hand one over.
  dialog_ = new CExportDlg(nullptr, publish::kExportPdf, OptionsFor(publish::kExportPdf), CorpusBook(), false, 1,
                           ::ui::GetThemePalette(1), 0, &settings);
  dialog_->Show();
  ASSERT_TRUE(WaitForPreview());
  EXPECT_EQ(dialog_->PagesPerScreen(), 4);
  dialog_->Command(CExportDlg::kNext);
  dialog_->Command(CExportDlg::kNext);  // facing pages: 8 to 11
  dialog_->Command(CExportDlg::kOnePage);
  // With facing pages the screens of four hold empty and 1 to 3, then 4 to 7, then 8 to 11. Two
  // steps forward therefore put page 8 first, and with one page per screen that page is screen 8 -
  // 1 = 7, counted from 0.
  EXPECT_EQ(dialog_->Screen(), 7) << "page 8 stays in view";
  EXPECT_EQ(dialog_->PagerLabel()->GetLabel(), "Page 8");
  // The fallback given is 4, so reading 1 proves that the choice was really stored.
  EXPECT_EQ(settings.GetInt(u"Publish", u"PreviewPages", 4), 1);
  ASSERT_TRUE(WaitForPreview());
  dialog_->Destroy();
  dialog_ = new CExportDlg(nullptr, publish::kExportPdf, OptionsFor(publish::kExportPdf), CorpusBook(), false, 1,
                           ::ui::GetThemePalette(1), 0, &settings);
  // Checked before the preview is ready, since the stored number is read while the dialog is being
  // built.
  EXPECT_EQ(dialog_->PagesPerScreen(), 1);
  ASSERT_TRUE(WaitForPreview());
}

// A book of `pages` pages: paragraphs with a page break between each two.
void MakePagedBook(CBrindlecastDoc& doc, int pages) {
  doc.book.printStyle.bodyFont = u"Liberation Serif";
  for (int page = 1; page <= pages; ++page) {
    // The break goes in front of each page but the first, so five pages make 5 paragraphs and 4
    // breaks, 9 blocks, with no blank page at either end.
    if (page > 1) {
      BookBlock pageBreak = doc.NewTextBlock(u"", u"");
      pageBreak.structure = kStructurePageBreak;
      doc.book.blocks.push_back(std::move(pageBreak));
    }
    // The page number is written as one character added to '0', so this works for up to 9 pages.
    doc.book.blocks.push_back(doc.NewTextBlock(u"The paragraph of page " + std::u16string(1, char16_t(u'0' + page)) +
                                                   u", where the tide came in over the sand.",
                                               u""));
  }
}

// The pages the pane draws, as the label would name them ("Pages 4–5").
std::string DrawnPages(const publish::ui::CExportPreviewPane& pane) {
  // Page numbers start at 1, so 0 can stand for "none found yet".
  int32_t first = 0, last = 0;
  for (const auto& slot : pane.Slots()) {
    // Places without a page or without a drawn picture are passed over: slots for pages 4 and 5
    // followed by two empty ones give "Pages 4–5". Only the first and last page found are named,
    // so a gap between them would not show.
    if (slot.empty || !slot.bitmap) continue;
    if (first == 0) first = slot.place.page;
    last = slot.place.page;
  }
  if (first == 0) return "";
  if (first == last) return "Page " + std::to_string(first);
  return "Pages " + std::to_string(first) + "\xE2\x80\x93" + std::to_string(last);
}

// On the last screen the pager names the book's pages, not the places of
// the screen: pages 4 and 5 of a five-page PDF with facing pages (as many
// as pdfinfo counts in the PDF the book publishes to), pages 1 and 2 of a
// two-page DOCX.
TEST_F(PublishDialogTest, PagerNamesTheBooksPagesOnTheLastScreen) {
  struct Case {
    int format;
    int pages;
    int lastScreen;
    const char* label;
  } cases[] = {{publish::kExportPdf, 5, 1, "Pages 4\xE2\x80\x93" "5"},
               {publish::kExportDocx, 2, 0, "Pages 1\xE2\x80\x93" "2"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    CBrindlecastDoc doc;
    MakePagedBook(doc, c.pages);
    // For PDF the expected page count is first confirmed with an outside tool, so the pager is
    // measured against the published file and not just against the preview's own layout. The sed
    // command leaves only the number and its line end.
    if (c.format == publish::kExportPdf) {
      const testing_support::TempFolder folder("quillfern-pager");
      const fs::path pdf = folder / "paged.pdf";
      ASSERT_TRUE(document::PublishPdf(doc, pdf, {}).written);
      const auto info = testsupport::RunShell("pdfinfo '" + pdf.string() + "' | sed -n 's/^Pages: *//p'");
      ASSERT_EQ(info.output, std::to_string(c.pages) + "\n");
    }
    Open(c.format, publish::ExportOptionsFromDocument(doc.book, u"", c.format, {}, false), doc);
    // The expected labels hold only for this layout. Facing pages put 1 to 3 on the first PDF
    // screen and 4 and 5 on the second; single pages put both DOCX pages on the first, so the loop
    // below does not run for DOCX.
    ASSERT_EQ(publish::ExportPageForFormat(c.format, dialog_->Options()).binding != 0,
              c.format == publish::kExportDocx);
    for (int screen = 0; screen < c.lastScreen; ++screen) {
      dialog_->Command(CExportDlg::kNext);
      ASSERT_TRUE(WaitForPreview());
    }
    EXPECT_FALSE(dialog_->FindWindow(CExportDlg::kNext)->IsEnabled()) << "the last screen";
    EXPECT_EQ(DrawnPages(*dialog_->Pane()), c.label);
    EXPECT_EQ(dialog_->PagerLabel()->GetLabel(), wxString::FromUTF8(c.label));
    // The dialog was opened on this turn's own document, so it has to be gone before that document
    // leaves scope.
    testsupport::DestroyAndWait(dialog_);
    dialog_ = nullptr;
  }
}

// At its first size, where the screen has room, the main column shows all
// of itself down to the quotes; on a shorter screen it scrolls to them.
TEST_F(PublishDialogTest, TheMainColumnScrollsToTheQuotes) {
  Open(publish::kExportPdf);
  auto* panel = dynamic_cast<publish::ui::CExportScrollPanel*>(dialog_->FindWindow(CExportDlg::kMainPanel));
  ASSERT_TRUE(panel);
  wxWindow* fix = panel->FindWindow(CExportDlg::kFixQuotes);
  ASSERT_TRUE(fix);
  // The column is cut only where the dialog is as tall as the screen lets it
  // be: its work area less 60 px (at 96 dpi).
  const bool whole = fix->GetPosition().y + fix->GetSize().y <= panel->GetClientSize().y;
  if (!whole) {
    // If the window is on no known display, the first display is used, because wxNOT_FOUND is not
    // a valid index.
    const int display = wxDisplay::GetFromWindow(dialog_->GetParent() ? dialog_->GetParent() : dialog_);
    const wxRect work = wxDisplay(display == wxNOT_FOUND ? 0u : unsigned(display)).GetClientArea();
    EXPECT_EQ(dialog_->GetClientSize().y, work.height - 60) << "the main column is cut where the screen had room";
  }
  // The scroll bar is expected exactly when the column does not fit.
  EXPECT_EQ(panel->Bar()->IsShown(), !whole);

  // The panel is cut to end where the quotes button begins, so the button lies below the visible
  // part whatever the size of the screen.
  panel->SetSize(panel->GetSize().x, fix->GetPosition().y);
  const int height = panel->GetClientSize().y;
  ASSERT_GT(fix->GetPosition().y + fix->GetSize().y, height) << "the quotes start below the fold";
  EXPECT_TRUE(panel->Bar()->IsShown());
  wxMouseEvent wheel(wxEVT_MOUSEWHEEL);
  wheel.m_wheelRotation = -120;
  wheel.m_wheelDelta = 120;
  // The wheel event goes to a child button and not to the panel, because the pointer is usually
  // over a control. The rotation of -120 with a delta of 120 is one notch downwards.
  panel->FindWindow(CExportDlg::kPageSetup)->GetEventHandler()->ProcessEvent(wheel);
  EXPECT_GT(panel->Offset(), 0) << "a notch over a button scrolls the column";
  // The target is far beyond the end of the column. Scrolling moves the child windows, so the
  // button's own position shows whether it has come into view.
  panel->ScrollTo(100000);
  EXPECT_LE(fix->GetPosition().y + fix->GetSize().y, height);
  panel->ScrollTo(0);
  EXPECT_EQ(panel->Offset(), 0);
}

TEST_F(PublishDialogTest, SaveAsPresetWritesTheStyleAndSelectsIt) {
  Open(publish::kExportPdf);
  dialog_->Command(CExportDlg::kOptionMinus + 1);  // modified: the name offered ends in " (mine)"
  std::u16string offered;
  std::optional<testing_support::ModalDialogGuard> dialogResponder;
  // Save as preset opens a modal dialog, which would block the test. The guard's function answers
  // in place of a user, and its return value becomes the dialog's result. Any dialog other than
  // the input form is cancelled, so an unexpected message cannot hang the run.
  dialogResponder.emplace([&](wxDialog& dialog) {
    auto* form = dynamic_cast<::ui::CUniversalUXInputDlg*>(&dialog);
    if (!form) return int(wxID_CANCEL);
    offered = form->GetValue(u"name");
    for (const auto& row : form->rows) {
      if (row->id == u"name" && row->edit) row->edit->SetText(u"  Airy Standard ");
    }
    return int(wxID_OK);
  });
  dialog_->Command(CExportDlg::kSaveAsPreset);
  dialogResponder.reset();
  EXPECT_EQ(offered, u"Prose Standard (mine)");
  const auto saved = publish::ListSavedStyles();
  // One saved style is the right number only because the scratch home was empty at the start.
  ASSERT_EQ(saved.size(), 1u);
  // The name was typed with spaces around it and is stored without them; the id below is "user:"
  // followed by that trimmed name.
  EXPECT_EQ(saved[0].displayName, u"Airy Standard");
  EXPECT_EQ(dialog_->Options().houseStyle.id, "user:Airy Standard");
  // Once saved, the modified style is the house style itself, so nothing custom remains.
  EXPECT_FALSE(dialog_->Options().customStyle.has_value());
  EXPECT_EQ(dialog_->StyleNameLabel()->GetLabel(), "Airy Standard");
  EXPECT_EQ(dialog_->Gallery()->SelectedId(), "user:Airy Standard");
}

// The box round the pure blue pixels of a picture, as fractions of its
// width and height; none when it has none.
struct BlueBox {
  // The box starts inside out, with its left and top at 1 and its right and bottom at 0, so the
  // first blue pixel sets all four sides. With a count of 0 the sides mean nothing, and callers
  // check the count first.
  double x0 = 1, y0 = 1, x1 = 0, y1 = 0;
  int count = 0;
};
BlueBox FindBlue(const uint8_t* pixels, int width, int height, size_t stride, bool bgra) {
  BlueBox box;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const uint8_t* p = pixels + size_t(y) * stride + size_t(x) * 4;
      // Cairo's 32-bit pixels lie in memory as blue, green, red, alpha on a little-endian machine,
      // while the decoded PNG starts with red; the flag picks the order. Green is second in both.
      const int r = bgra ? p[2] : p[0], g = p[1], b = bgra ? p[0] : p[2];
      // The limits leave room for slight colour changes from scaling and smoothing, and still
      // reject the colours of the photograph that are not nearly pure blue.
      if (b < 200 || r > 60 || g > 60) continue;
      ++box.count;
      box.x0 = std::min(box.x0, double(x) / width);
      box.y0 = std::min(box.y0, double(y) / height);
      // Adding 1 takes the far edge of the pixel: blue columns 40 to 49 of a picture 100 wide give
      // 0.40 to 0.50. Fractions let the preview and the PDF raster be compared although their
      // sizes differ.
      box.x1 = std::max(box.x1, double(x + 1) / width);
      box.y1 = std::max(box.y1, double(y + 1) / height);
    }
  }
  return box;
}

TEST_F(PublishDialogTest, ThePreviewShowsAPictureWithItsDrawingAsThePdfPrintsIt) {
  SKIP_WITHOUT_SHIPPED_FONTS("LibreBaskerville-Regular.ttf", "CrimsonPro-Regular.ttf", "EBGaramond-Regular.ttf");
  // A photograph with a blue box drawn on it, after a line of text.
  CorpusBook();  // the shipped fonts and drop-cap letters set up
  CBrindlecastDoc doc;
  doc.book.title = u"Ladybird";
  doc.book.pictures300Ppi = false;
  doc.book.blocks.push_back(doc.NewTextBlock(u"A ladybird, Hertfordshire, on a nettle leaf.", u""));
  std::ifstream in(fs::path(QUILLFERN_TEST_DATA_DIR) / "upscale" / "photo-ladybird.png", std::ios::binary);
  const std::vector<uint8_t> photo{std::istreambuf_iterator<char>(in), {}};
  ASSERT_FALSE(photo.empty());
  BookBlock picture = doc.NewPictureBlock(photo, 256, 256);
  picture.picture.annotations = docsupport::FilledBoxScene(40, 150, 200, 230, pathlib::MakeColor(0, 0, 255));
  doc.book.blocks.push_back(picture);

  publish::ExportOptions options =
      publish::ExportOptionsFromDocument(doc.book, u"Ladybird", publish::kExportPdf, {}, true);
  Open(publish::kExportPdf, options, doc);
  // This points into the pane's own list of slots, so the preview must not be rebuilt before the
  // page number is read from it further down.
  const publish::ui::CExportPreviewPane::Slot* shown = nullptr;
  BlueBox previewBox;
  for (const auto& slot : dialog_->Pane()->Slots()) {
    if (!slot.bitmap) continue;
    cairo_surface_flush(slot.bitmap);
    previewBox = FindBlue(cairo_image_surface_get_data(slot.bitmap), cairo_image_surface_get_width(slot.bitmap),
                          cairo_image_surface_get_height(slot.bitmap), cairo_image_surface_get_stride(slot.bitmap),
                          true);
    if (previewBox.count > 0) {
      shown = &slot;
      break;
    }
  }
  // Written before the check, so that a failing run still leaves a picture to look at.
  testsupport::WriteWindowPicture(*dialog_, fs::path(QUILLFERN_ARTIFACTS_DIR) / "publish_preview_drawn_picture.png");
  ASSERT_NE(shown, nullptr) << "no page of the preview shows the drawing";

  // The PDF's page, rasterised by poppler, shows the box in the same place.
  const testing_support::TempFolder folder;
  const fs::path pdf = folder.Path() / "ladybird.pdf";
  ASSERT_TRUE(document::PublishPdf(doc, pdf, {}).written);
  const fs::path raster = folder.Path() / "page";
  const std::string page = std::to_string(shown->place.page);
  // The same first and last page limits the output to one page, and -singlefile keeps the page
  // number out of the file name, so the result is exactly the given name with .png added.
  ASSERT_EQ(testsupport::RunShell("pdftoppm -r 72 -png -f " + page + " -l " + page + " -singlefile '" + pdf.string() +
                                  "' '" + raster.string() + "'").status,
            0);
  // Without overwrite_existing the copy would throw when an earlier run has left its picture in
  // the folder.
  fs::copy_file(raster.string() + ".png", fs::path(QUILLFERN_ARTIFACTS_DIR) / "publish_preview_drawn_picture_pdf.png",
                fs::copy_options::overwrite_existing);
  std::ifstream png(raster.string() + ".png", std::ios::binary);
  const platform::DecodeResult printed = platform::DecodeImage(std::vector<uint8_t>{std::istreambuf_iterator<char>(png), {}});
  ASSERT_TRUE(printed.ok());
  const BlueBox pdfBox = FindBlue(printed.image.pixels.data(), printed.image.width, printed.image.height,
                                  size_t(printed.image.width) * 4, false);
  ASSERT_GT(pdfBox.count, 0);
  // The tolerance is 2% of the page, which on a raster 600 pixels wide is 12 pixels. It absorbs
  // the rounding of two different renderers but not a drawing that is misplaced on its picture.
  EXPECT_NEAR(previewBox.x0, pdfBox.x0, 0.02);
  EXPECT_NEAR(previewBox.y0, pdfBox.y0, 0.02);
  EXPECT_NEAR(previewBox.x1, pdfBox.x1, 0.02);
  EXPECT_NEAR(previewBox.y1, pdfBox.y1, 0.02);
}

// A picture that cannot be drawn (its bytes damaged on disk) shows as a
// grey box, and the pane says whose block it is.
TEST_F(PublishDialogTest, ThePreviewNamesThePicturesItCouldNotDraw) {
  SKIP_WITHOUT_SHIPPED_FONTS("LibreBaskerville-Regular.ttf", "CrimsonPro-Regular.ttf", "EBGaramond-Regular.ttf");
  CorpusBook();  // the shipped fonts and drop-cap letters set up
  CBrindlecastDoc doc;
  platform::RasterImage grey{90, 60, std::vector<uint8_t>(size_t(90) * 60 * 4, 160)};
  const std::vector<uint8_t> png = platform::EncodePng(grey).bytes;
  doc.book.blocks.push_back(doc.NewTextBlock(u"Two pictures follow.", u""));
  doc.book.blocks.push_back(doc.NewPictureBlock(png, 90, 60));
  // The same image goes in twice, once sound and once damaged, so the damage is the only
  // difference between the two blocks.
  doc.book.blocks.push_back(doc.NewPictureBlock(testsupport::DamagedAsByADiskFault(png), 90, 60));
  Open(publish::kExportPdf, publish::ExportOptionsFromDocument(doc.book, u"Pictures", publish::kExportPdf, {}, true),
       doc);
  // Blocks are counted from 1 and the text block is included: text 1, sound picture 2, damaged
  // picture 3. Naming only block 3 also shows that the sound one was drawn.
  EXPECT_EQ(platform::Utf16ToUtf8(dialog_->Pane()->Message()), "The picture of block 3 could not be drawn.");
  testsupport::WriteWindowPicture(*dialog_, fs::path(QUILLFERN_ARTIFACTS_DIR) / "publish_preview_undrawn_picture.png");
}

TEST(PublishDialogRun, PublishReturnsTheEditedOptions) {
  ScratchHome home;
  publish::ExportOptions start = OptionsFor(publish::kExportDocx);
  publish::ExportOptions result;
  // Held in an optional so that one variable can serve several answers in turn: emplace destroys
  // the guard it holds before it makes the next one.
  std::optional<testing_support::ModalDialogGuard> dialogResponder;
  dialogResponder.emplace([](wxDialog& dialog) {
    auto* publishDialog = dynamic_cast<CExportDlg*>(&dialog);
    if (!publishDialog) return int(wxID_CANCEL);
    publishDialog->TitleEdit()->singleLine->SetValue("Pride & Prejudice");
    publishDialog->Command(CExportDlg::kOptionMinus + 2 * 3 + 1);  // title case: small capitals
    // The answer is given only after the build has finished, so the dialog does not close in the
    // middle of it.
    testsupport::WaitUntil("the preview is built",
                           [&] { return !publishDialog->Building(); }, std::chrono::seconds(60));
    return int(wxID_OK);
  });
  const int answer = publish::ui::RunPublishDialog(nullptr, CorpusBook(), publish::kExportDocx, start, result, false, 1,
                                                   ::ui::GetThemePalette(1), 0);
  // The run returns 1 for publishing, 2 when a title page is asked for and 0 for cancelling; the
  // three parts of this test cover one each.
  EXPECT_EQ(answer, 1);
  EXPECT_EQ(result.title, u"Pride & Prejudice");
  EXPECT_EQ(result.houseStyle.titleCase, model::kCaseSmallCaps);

  // "Add title page" ends the dialog with the options as edited.
  dialogResponder.emplace([](wxDialog& dialog) {
    auto* publishDialog = dynamic_cast<CExportDlg*>(&dialog);
    if (!publishDialog) return int(wxID_CANCEL);
    publishDialog->TitleEdit()->singleLine->SetValue("With a Title Page");
    publishDialog->Command(CExportDlg::kAddTitlePage);
    return int(wxID_NONE);  // the dialog has ended already
  });
  publish::ExportOptions titled;
  EXPECT_EQ(publish::ui::RunPublishDialog(nullptr, CorpusBook(), publish::kExportPdf, OptionsFor(publish::kExportPdf),
                                          titled, false, 1, ::ui::GetThemePalette(1), 0),
            2);
  EXPECT_EQ(titled.title, u"With a Title Page");

  // Cancel leaves the result alone.
  dialogResponder.emplace([](wxDialog&) { return int(wxID_CANCEL); });
  publish::ExportOptions untouched;
  EXPECT_EQ(publish::ui::RunPublishDialog(nullptr, CorpusBook(), publish::kExportPdf, OptionsFor(publish::kExportPdf),
                                          untouched, true, 1, ::ui::GetThemePalette(1), 0),
            0);
  // The title is still the empty one of a new object, although the dialog was opened with a filled
  // title.
  EXPECT_EQ(untouched.title, u"");
  dialogResponder.reset();
}

// Sends Return to `target` as a key press in a dialog: the dialog's key hook sees it first.
void PressReturn(wxWindow* target) {
  wxKeyEvent enter(wxEVT_CHAR_HOOK);
  enter.m_keyCode = WXK_RETURN;
  enter.SetEventObject(target);
  // This is only the first half of a real key press. When the dialog leaves the key to the focused
  // control, the key-down event that would follow has to be sent by the test.
  target->GetEventHandler()->ProcessEvent(enter);
}

// Return presses the default button of the Publish dialogs: Publish from the
// title field, OK in the DOCX page's margins; a focused button takes Return
// itself (Cancel, here).
TEST(PublishDialogRun, ReturnPressesTheDefaultButton) {
  ScratchHome home;
  // Set directly and without a guard, so each call replaces the answer before it and the last one
  // must be cleared by hand at the end of the test.
  platform::ui::SetModalDialogResponder([](wxDialog& dialog) {
    auto* publishDialog = dynamic_cast<CExportDlg*>(&dialog);
    if (!publishDialog) return int(wxID_CANCEL);
    publishDialog->TitleEdit()->singleLine->SetValue("Returned");
    publishDialog->TitleEdit()->singleLine->SetFocus();
    PressReturn(publishDialog->TitleEdit()->singleLine);
    return int(wxID_NONE);  // the dialog has ended already
  });
  publish::ExportOptions result;
  EXPECT_EQ(publish::ui::RunPublishDialog(nullptr, CorpusBook(), publish::kExportPdf, OptionsFor(publish::kExportPdf),
                                          result, false, 1, ::ui::GetThemePalette(1), 0),
            1);
  EXPECT_EQ(result.title, u"Returned");

  platform::ui::SetModalDialogResponder([](wxDialog& dialog) {
    auto* publishDialog = dynamic_cast<CExportDlg*>(&dialog);
    if (!publishDialog) return int(wxID_CANCEL);
    wxWindow* cancel = publishDialog->FindWindow(wxID_CANCEL);
    cancel->SetFocus();
    // The case means something only if Cancel really has the focus, because the focused button
    // decides who gets Return.
    EXPECT_EQ(wxWindow::FindFocus(), cancel);
    PressReturn(cancel);
    // The dialog's hook passes Return on when a button has the focus, so the key-down event is
    // sent as well; it presses Cancel, and the run returns 0 where the default button would have
    // given 1.
    wxKeyEvent down(wxEVT_KEY_DOWN);
    down.m_keyCode = WXK_RETURN;
    cancel->GetEventHandler()->ProcessEvent(down);
    return int(wxID_NONE);
  });
  publish::ExportOptions cancelled;
  EXPECT_EQ(publish::ui::RunPublishDialog(nullptr, CorpusBook(), publish::kExportPdf, OptionsFor(publish::kExportPdf),
                                          cancelled, false, 1, ::ui::GetThemePalette(1), 0),
            0);

  platform::ui::SetModalDialogResponder([](wxDialog& dialog) {
    auto* page = dynamic_cast<publish::ui::CDocxPageDlg*>(&dialog);
    if (!page) return int(wxID_CANCEL);
    // Preset 3 works in inches, so 2 becomes 2 x 72 = 144 points, the value checked after the
    // dialog has closed.
    page->Edit(2)->singleLine->SetValue("2");  // top margin, in inches
    PressReturn(page->Edit(2)->singleLine);
    return int(wxID_NONE);
  });
  PageGeometry docx = publish::MakeDocxPagePreset(3, {});
  bool numbers = false;
  EXPECT_TRUE(publish::ui::ShowDocxPageDialog(nullptr, docx, numbers, {}, ::ui::GetThemePalette(1)));
  EXPECT_DOUBLE_EQ(docx.topMargin, 144);
  // An empty function removes the responder; otherwise it would answer the dialogs of later tests
  // in the same process.
  platform::ui::SetModalDialogResponder({});
}

TEST(DocxPageDialog, PresetsUnitsMarginsAndTheSummary) {
  const PageGeometry a4 = publish::MakeDocxPagePreset(1, {});
  // The last geometry is the custom page offered as preset 4; the dialog itself opens on A4.
  auto* dialog = new publish::ui::CDocxPageDlg(nullptr, a4, false, {500, 700, 0, 40, 30, 50, 60},
                                              ::ui::GetThemePalette(1));
  dialog->Show();
  EXPECT_EQ(dialog->SizeButton()->GetLabel(), wxString::FromUTF8("A4 (210 \xC3\x97 297 mm)"));
  EXPECT_EQ(dialog->MarginLabel(0)->GetLabel(), "Left (mm)");
  EXPECT_EQ(dialog->Edit(0)->GetText(), u"25");
  testsupport::WriteWindowPicture(*dialog, fs::path(QUILLFERN_ARTIFACTS_DIR) / "publish_docx_page_dialog.png");

  dialog->ApplyPreset(3);  // US Trade keeps the page numbers off
  EXPECT_FALSE(dialog->PageNumbers());
  EXPECT_EQ(dialog->MarginLabel(0)->GetLabel(), "Inside (in)");
  EXPECT_EQ(dialog->MarginLabel(1)->GetLabel(), "Outside (in)");
  EXPECT_EQ(dialog->Edit(0)->GetText(), u"0.75");

  dialog->Edit(0)->singleLine->SetValue("1,5");
  // A comma is accepted as the decimal sign: 1.5 inches x 72 = 108 points. The page follows the
  // field at once, without a confirming step.
  EXPECT_DOUBLE_EQ(dialog->Page().insideMargin, 108);
  dialog->Edit(0)->singleLine->SetValue("1e3");
  // Text that is not a plain number leaves the last good value in place, so the margin stays at
  // 108 and does not turn into 0.
  EXPECT_DOUBLE_EQ(dialog->Page().insideMargin, 108) << "ignored";
  dialog->Edit(0)->singleLine->SetValue("6");  // 6 in + 0.5 in on a 6 in page
  EXPECT_EQ(dialog->Summary()->GetLabel(), "These margins leave no room for text on this page.");
  dialog->ApplyPreset(4);
  // Choosing the custom page brings back every value given at the start, and nothing typed under
  // the other presets has leaked into it.
  EXPECT_EQ(dialog->Page(), (PageGeometry{500, 700, 0, 40, 30, 50, 60}));
  EXPECT_EQ(dialog->SizeButton()->GetLabel(), "Custom");
  dialog->Destroy();
}

}  // namespace
