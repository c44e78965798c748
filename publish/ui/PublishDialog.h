// The Publish dialog: a house style picked from a gallery of presets and
// adjusted in the customise panel, the book's title, author and language,
// the page setup, the quotes, the format switches, and a live preview of the
// result (typeset pages for PDF and DOCX, one e-reader screen for EPUB) that
// follows every change without blocking the dialog. The House Style command
// opens it in house-style-only mode.
#pragma once

#include <wx/dialog.h>

#include <array>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "model/BookData.h"
#include "publish/ExportOptions.h"
#include "publish/HouseStyleEditing.h"
#include "publish/PublishPreview.h"
#include "typeset/FontChoices.h"
#include "typeset/preview/PreviewBuilder.h"
#include "ui/FontPickerPopup.h"
#include "ui/Theme.h"

class CBrindlecastDoc;

namespace platform {
class ISettingsStore;
}

namespace blockview {
class CBlockRenderer;
}

namespace ui {
class CThemedButtonCtrl;
class CThemedCheckBox;
class CThemedEditCtrl;
class CThemedStaticCtrl;
}  // namespace ui

namespace publish::ui {

class CExportPreviewPane;
class CExportScrollPanel;
class CPresetGalleryWnd;

// The colours the font buttons' lists are drawn in, from the dialog's palette.
::ui::FontPickerColors FontPickerColorsFor(const ::ui::ThemePalette& palette);

class CExportDlg : public wxDialog {
 public:
  // Control and command ids.
  enum : int {
    kPresetFirst = 2000, kReset = 2110, kCustomise = 2111, kSaveAsPreset = 2112, kSampleText = 2113,
    kPrevious = 2114, kNext = 2115, kPageSetup = 2116, kBodyFont = 2118, kHyphenation = 2119, kTitleEdit = 2120,
    kAuthorEdit = 2121, kBold = 2124, kLanguageCode = 2125, kOnePage = 2126, kFourPages = 2127, kBack = 2128,
    kGallery = 2130, kMainPanel = 2131, kPreview = 2132, kCustomisePanel = 2133, kCustomPreset = 2134,
    kAddTitlePage = 2135, kFixQuotes = 2136, kPictures300 = 2139, kTitleFont = 2140, kHeadingFont = 2141,
    kJustify = 1052, kEmbedFonts = 1054, kOpenAfterExport = 1081, kOptionMinus = 2300, kOptionValue = 2400,
    kFontMenuFirst = 3000,
  };

  // `settings` (may be none) keeps the pages per screen between runs.
  CExportDlg(wxWindow* parent, int format, const ExportOptions& options, CBrindlecastDoc& doc, bool houseStyleOnly,
             int theme, const ::ui::ThemePalette& palette, int32_t widestFolioHint,
             platform::ISettingsStore* settings = nullptr);
  ~CExportDlg() override;

  // Runs the dialog: 1 Publish (or OK), 2135 Add title page, else cancelled.
  int DoModal();
  const ExportOptions& Options() const { return editing_.Options(); }

  // What a person would do, for tests: a command by id (a click or a menu
  // choice), and the parts the tests look at.
  void Command(int id);
  HouseStyleEditing& Editing() { return editing_; }
  CPresetGalleryWnd* Gallery() const { return gallery_; }
  CExportPreviewPane* Pane() const { return pane_; }
  ::ui::CThemedStaticCtrl* StyleNameLabel() const { return styleName_; }
  ::ui::CThemedStaticCtrl* PagerLabel() const { return pagerLabel_; }
  ::ui::CThemedStaticCtrl* CaptionLabel() const { return caption_; }
  ::ui::CThemedEditCtrl* TitleEdit() const { return titleEdit_; }
  uint64_t PageGeneration() const { return pageGeneration_; }
  uint64_t PagesShownGeneration() const { return shownGeneration_; }
  bool Building() const { return building_; }
  int Screen() const { return screen_; }
  int PagesPerScreen() const { return pagesPerScreen_; }
  bool CustomiseOpen() const { return customiseOpen_; }
  size_t ThumbnailsFailed() const { return failedThumbnails_.size(); }
  const std::string& ThumbnailInFlight() const { return thumbnailInFlight_; }

 private:
  struct OptionControls {
    ::ui::CThemedButtonCtrl* minus = nullptr;
    ::ui::CThemedButtonCtrl* plus = nullptr;
    ::ui::CThemedStaticCtrl* value = nullptr;
  };
  struct OptionRow {
    ::ui::CThemedStaticCtrl* label = nullptr;
    int first = -1, second = -1;
    bool paragraphNote = false, bold = false, bodyFont = false, titleFont = false, headingFont = false,
         dropCap = false;
    ::ui::CThemedStaticCtrl* header = nullptr;
    ::ui::CThemedStaticCtrl* note = nullptr;
  };

  // Building and placing the controls.
  // The customise panel's columns: row labels, then the first and second
  // option columns and the Bold box, each wide enough for its texts.
  struct CustomiseColumns {
    int x1 = 0, w1 = 0, x2 = 0, w2 = 0, x3 = 0;
    int width = 0;  // the content width they need
  };
  CustomiseColumns MeasureCustomiseColumns() const;
  int MainContentHeight() const;
  void BuildLayout();
  void LayoutWindow();
  void LayoutMainPanel();
  void LayoutCustomisePanel();
  void UpdateBlockVisibility();
  void ShowCustomisePanel(bool open);
  void PlaceOptionControls(int option, int x, int y, int width);
  void AddOptionRow(const wxString& header, const wxString& note, const wxString& label, int first, int second,
                    bool greyed);
  ::ui::CThemedStaticCtrl* AddLabel(wxWindow* parent, const wxString& text, bool bold, bool secondary);
  ::ui::CThemedButtonCtrl* AddButton(wxWindow* parent, int id, const wxString& text);
  ::ui::CThemedCheckBox* AddCheck(wxWindow* parent, int id, const wxString& text);
  void StyleButton(::ui::CThemedButtonCtrl* button) const;

  // Commands and house-style editing.
  void OnButton(int id);
  void ApplyHouseStyleChange();
  void UpdateCustomPreset();
  void SelectHouseStylePreset(const std::string& id);
  void RefreshHouseStyleControls();
  void RefreshOptionRows();
  void RefreshCheckBoxes();
  void RefreshDialogControls();
  void UpdatePageSummary();
  void SaveHouseStyleAs();
  void AskLanguageCode();
  void ShowFontPicker(int slot);
  void SetStyleFont(int slot, const std::u16string& family);
  std::vector<typeset::FontChoice> FontChoicesForSlot(int slot) const;
  std::u16string FontButtonText(int slot) const;
  void RunPageSetup();
  void RunQuoteReview();
  void ReanalyseQuotes();
  void FillGalleryEntries();

  // The previews.
  void TakeBookSnapshot();
  std::vector<int32_t> VisiblePages() const;
  bool SingleSided() const;
  void RequestPreview(bool resetLetters);
  void OnPreviewDone();
  void ApplyPreviewResult(const typeset::PreviewResult& result);
  void SetPagesPerScreen(int n);
  void UpdatePager();
  void RenderEpubScreen();
  void RequestNextThumbnail();
  void RenderThumbnail(const std::string& id);
  void OnThumbnailDone();

  int format_;
  bool houseStyleOnly_;
  CBrindlecastDoc& doc_;
  HouseStyleEditing editing_;
  int theme_;
  ::ui::ThemePalette palette_;
  int32_t widestFolioHint_;
  platform::ISettingsStore* settings_;
  int rowHeight_ = 26;
  bool customiseOpen_ = false;
  bool hasTitlePage_ = false;
  bool quoteFixesApplied_ = false;
  int quotesToFix_ = 0, quotesToCheck_ = 0;

  // Preview state.
  uint64_t pageGeneration_ = 0;
  uint64_t shownGeneration_ = 0;
  uint64_t thumbnailGeneration_ = 0;
  std::set<char16_t> pageLetters_, thumbnailLetters_;
  bool building_ = false;
  bool sampleText_ = false;
  int pagesPerScreen_ = 4;
  int screen_ = 0;
  bool lastScreen_ = false;
  // The book's last page once a preview has reached its end (0 for a book
  // without pages); -1 while it has not.
  int32_t lastPage_ = -1;
  double scale_ = 1.0;
  BookData snapshot_;
  PreviewPictures pictures_;
  std::u16string documentPath_;
  BookData epubBase_;
  std::vector<BookBlock> epubBlocks_;
  size_t epubRangeEnd_ = 0;
  BookData epubWork_;
  std::unique_ptr<blockview::CBlockRenderer> epubRenderer_;
  PreviewResources pageResources_, thumbnailResources_;
  typeset::PreviewBuilder pageBuilder_, thumbnailBuilder_;
  std::string thumbnailInFlight_;
  int customCounterAtSubmission_ = 0;
  std::set<std::string> failedThumbnails_;

  // Controls.
  CExportScrollPanel* main_ = nullptr;
  CExportScrollPanel* custom_ = nullptr;
  CPresetGalleryWnd* gallery_ = nullptr;
  CExportPreviewPane* pane_ = nullptr;
  ::ui::CThemedStaticCtrl *houseHeader_ = nullptr, *styleName_ = nullptr, *metadataHeader_ = nullptr;
  ::ui::CThemedStaticCtrl *titleLabel_ = nullptr, *authorLabel_ = nullptr, *languageLabel_ = nullptr;
  ::ui::CThemedStaticCtrl *pageHeader_ = nullptr, *pageSummary_ = nullptr, *quotesHeader_ = nullptr;
  ::ui::CThemedStaticCtrl *quoteSummary_ = nullptr, *customiseTitle_ = nullptr, *optionsLabel_ = nullptr;
  ::ui::CThemedStaticCtrl *formatLabel_ = nullptr, *formatNote_ = nullptr, *quoteFixNote_ = nullptr;
  ::ui::CThemedStaticCtrl *pagerLabel_ = nullptr, *buildingLabel_ = nullptr, *caption_ = nullptr;
  ::ui::CThemedButtonCtrl *reset_ = nullptr, *customise_ = nullptr, *saveAs_ = nullptr, *addTitlePage_ = nullptr;
  ::ui::CThemedButtonCtrl *pageButton_ = nullptr, *fix_ = nullptr, *back_ = nullptr, *reset2_ = nullptr;
  ::ui::CThemedButtonCtrl *saveAs2_ = nullptr, *bodyFont_ = nullptr, *titleFont_ = nullptr, *headingFont_ = nullptr;
  ::ui::CThemedButtonCtrl *previous_ = nullptr, *next_ = nullptr, *one_ = nullptr, *four_ = nullptr;
  ::ui::CThemedButtonCtrl *ok_ = nullptr, *cancel_ = nullptr;
  ::ui::CThemedEditCtrl *titleEdit_ = nullptr, *authorEdit_ = nullptr;
  ::ui::CThemedCheckBox *bold_ = nullptr, *justify_ = nullptr, *hyphenate_ = nullptr, *embedFonts_ = nullptr;
  ::ui::CThemedCheckBox *openAfter_ = nullptr, *pictures300_ = nullptr, *sample_ = nullptr;
  ::ui::CThemedStaticCtrl* paragraphNote_ = nullptr;
  std::vector<OptionRow> rows_;
  std::array<OptionControls, kOptionCount> optionControls_{};
};

// Runs the Publish dialog for `format` over `start`: 0 cancelled, 1 publish
// (or OK in house-style mode), 2 add a title page; `result` receives the
// edited options unless cancelled.
int RunPublishDialog(wxWindow* parent, CBrindlecastDoc& doc, int format, const ExportOptions& start,
                     ExportOptions& result, bool houseStyleOnly, int theme, const ::ui::ThemePalette& palette,
                     int32_t widestFolioHint, platform::ISettingsStore* settings = nullptr);

}  // namespace publish::ui
