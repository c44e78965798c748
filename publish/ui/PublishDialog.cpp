// The Publish dialog: controls, commands, house-style editing and previews.
#include "publish/ui/PublishDialog.h"

#include <wx/dcclient.h>
#include <wx/display.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>

#include "blockview/BlockRenderer.h"
#include "blockview/PageDivisionRequest.h"
#include "document/BookSettings.h"
#include "document/BrindlecastDoc.h"
#include "document/PreviewProbe.h"
#include "language/QuoteReview.h"
#include "language/ui/QuoteReviewDialog.h"
#include "model/PageSetup.h"
#include "platform/Environment.h"
#include "platform/SettingsStore.h"
#include "platform/TextConvert.h"
#include "platform/ui/KeyRepeat.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/ModalDialog.h"
#include "platform/ui/WxText.h"
#include "publish/DocxPage.h"
#include "publish/PreviewLayout.h"
#include "publish/SavedStyles.h"
#include "publish/ui/DocxPageDialog.h"
#include "publish/ui/PresetGallery.h"
#include "publish/ui/PreviewPane.h"
#include "publish/ui/ScrollPanel.h"
#include "typeset/ExportMetadata.h"
#include "typeset/FontChoices.h"
#include "typeset/ShippedFonts.h"
#include "typeset/pagesetup/PageMeasures.h"
#include "typeset/ui/PageSetupDialog.h"
#include "ui/DpiScale.h"
#include "ui/Drawing.h"
#include "ui/FontPickerPopup.h"
#include "ui/FormDialog.h"
#include "ui/TextPainter.h"
#include "ui/ThemedButtonCtrl.h"
#include "ui/ThemedCheckBox.h"
#include "ui/FormDialog.h"
#include "ui/ThemedEditCtrl.h"
#include "ui/ThemedStaticCtrl.h"
#include "ui/UniversalInputDlg.h"
#include "ui/WxBridge.h"

namespace publish::ui {

namespace {

using ::ui::BlendColor;
using ::ui::ScaleForDpi;
using platform::ui::FromWx;
using platform::ui::ToWx;

// Drives the dialog: button and checkbox commands go through OnButton, which changes the options
// held by the editing model, and style changes end in ApplyHouseStyleChange, which refreshes
// controls, layout and preview. PDF and DOCX pages and the gallery's thumbnails come from two
// workers that report back through CallAfter, and generation numbers drop results that are out of
// date. EPUB screens are drawn directly by RenderEpubScreen. BuildLayout creates the controls
// once; separate methods then place them, show or hide them and fill them. RunPublishDialog hands
// the options back after a confirming exit.
int S(int n) { return ScaleForDpi(n); }

// Strips spaces, tabs and line ends from both ends and keeps those inside, so " en GB " gives "en
// GB". Text made of blanks alone comes back empty, which the callers take as no answer.
std::u16string TrimBlanks(std::u16string_view text) {
  const auto blank = [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; };
  size_t begin = 0, end = text.size();
  while (begin < end && blank(text[begin])) ++begin;
  while (end > begin && blank(text[end - 1])) --end;
  return std::u16string(text.substr(begin, end - begin));
}

bool BookHasTitlePage(const BookData& book) {
  return std::any_of(book.blocks.begin(), book.blocks.end(),
                     [](const BookBlock& block) { return block.structure == kStructureTitlePage; });
}

}  // namespace

// The order of the steps matters. The font gives the row height that every layout uses, the quote
// counts and the book snapshot feed the first refresh and preview, and BuildLayout makes the
// controls that LayoutWindow places. The workers start after that, when there are controls to
// receive their results.
CExportDlg::CExportDlg(wxWindow* parent, int format, const ExportOptions& options, CBrindlecastDoc& doc,
                       bool houseStyleOnly, int theme, const ::ui::ThemePalette& palette, int32_t widestFolioHint,
                       platform::ISettingsStore* settings)
    : format_(format),
      houseStyleOnly_(houseStyleOnly),
      doc_(doc),
      editing_(format, options, ListSavedStyles()),
      theme_(theme),
      palette_(palette),
      widestFolioHint_(widestFolioHint),
      settings_(settings) {
  const wxString titles[3] = {"Publish to PDF", "Publish to EPUB", "Publish to DOCX"};
  Create(parent, wxID_ANY, houseStyleOnly ? wxString("House Style") : titles[std::clamp(format, 0, 2)],
         wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE);
  SetBackgroundColour(::ui::ToWxColour(palette_.WindowBack));
  SetFont(::ui::DialogTemplateFont().Scaled(1.3f));
  {
    wxClientDC dc(this);
    dc.SetFont(GetFont());
    // A row is the text height plus 10, and at least 26, in scaled units: text 20 high gives 30,
    // text 14 high gives 26.
    rowHeight_ = std::max(S(26), S(10) + dc.GetCharHeight());
  }
  // A stored value other than 1 counts as 4, the two layouts the pager offers. Without a settings
  // store the member keeps its initial value.
  if (settings_) pagesPerScreen_ = settings_->GetInt(u"Publish", u"PreviewPages", 4) == 1 ? 1 : 4;
  // When just the house style is being chosen, a book without text starts on the sample text, so
  // that the preview has something to show.
  if (houseStyleOnly_) sampleText_ = BookHasNoText(doc_.book);
  hasTitlePage_ = BookHasTitlePage(doc_.book);
  documentPath_ = platform::Utf8ToUtf16(doc_.pathName.string());
  ReanalyseQuotes();
  TakeBookSnapshot();
  BuildLayout();
  LayoutWindow();

  Bind(wxEVT_BUTTON, [this](wxCommandEvent& event) { OnButton(event.GetId()); });
  Bind(wxEVT_CHECKBOX, [this](wxCommandEvent& event) { OnButton(event.GetId()); });
  platform::ui::WatchKeyRepeats(*this);
  Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
    if (event.GetKeyCode() == WXK_ESCAPE && !event.HasAnyModifiers()) {
      // Esc held down closes nothing; a first Esc closes the customise
      // panel when it is open, else the dialog.
      if (platform::ui::IsKeyRepeat(*this, event)) return;
      if (customiseOpen_) {
        ShowCustomisePanel(false);
      } else if (IsModal()) {
        EndModal(wxID_CANCEL);
      }
      return;
    }
    // Return presses the default button, Publish (OK for a house style).
    if (::ui::IsDefaultButtonKey(event)) {
      OnButton(wxID_OK);
      return;
    }
    event.Skip();
  });
  // Switches off wxWidgets' own handling of Escape and of the affirmative button. The key hook
  // above decides instead, so that Escape can close the customise panel without also ending the
  // dialog.
  SetEscapeId(wxID_NONE);
  SetAffirmativeId(wxID_NONE);

  // An EPUB needs no page worker, since its screens are drawn without one. The callback does no
  // work itself: CallAfter queues OnPreviewDone for the GUI thread, where the controls may be
  // touched.
  if (format_ != kExportEpub) {
    pageBuilder_.Start([this] { CallAfter(&CExportDlg::OnPreviewDone); });
  }
  thumbnailBuilder_.Start([this] { CallAfter(&CExportDlg::OnThumbnailDone); });
  // A custom slot that arrives with the options needs its card before the refresh selects a card
  // and EnsureSelectedVisible looks for it.
  if (editing_.Options().customStyle) UpdateCustomPreset();
  RefreshDialogControls();
  gallery_->EnsureSelectedVisible();
  RequestPreview(true);
  RequestNextThumbnail();
  if (parent) CentreOnParent();
}

CExportDlg::~CExportDlg() {
  // The workers stop before any window goes, so no result reaches a window
  // being destroyed; results still queued are freed here.
  pageBuilder_.Stop();
  thumbnailBuilder_.Stop();
}

int CExportDlg::DoModal() { return platform::ui::ShowModalDialog(*this); }

// ---- Controls -------------------------------------------------------------

void CExportDlg::StyleButton(::ui::CThemedButtonCtrl* button) const {
  button->fillColor = BlendColor(palette_.PanelBack, palette_.WindowBack, 0.5);
  button->textColor = palette_.Text;
  button->borderColor = palette_.Border;
  button->hoverColor = palette_.SelectionBack;
  button->pressedColor = BlendColor(palette_.Text, palette_.SelectionBack, 0.15);
  button->SetFont(GetFont());
  button->Refresh(false);
}

::ui::CThemedStaticCtrl* CExportDlg::AddLabel(wxWindow* parent, const wxString& text, bool bold, bool secondary) {
  auto* label = new ::ui::CThemedStaticCtrl(parent, wxID_ANY, text, wxDefaultPosition, wxDefaultSize,
                                            wxALIGN_CENTRE_VERTICAL);
  label->backColor = palette_.WindowBack;
  label->textColor = secondary ? palette_.SecondaryText : palette_.Text;
  label->SetFont(bold ? GetFont().Bold() : GetFont());
  return label;
}

::ui::CThemedButtonCtrl* CExportDlg::AddButton(wxWindow* parent, int id, const wxString& text) {
  auto* button = new ::ui::CThemedButtonCtrl(parent, id, text);
  StyleButton(button);
  return button;
}

::ui::CThemedCheckBox* CExportDlg::AddCheck(wxWindow* parent, int id, const wxString& text) {
  auto* box = new ::ui::CThemedCheckBox(parent, id, text);
  box->backColor = palette_.WindowBack;
  box->textColor = palette_.Text;
  box->borderColor = palette_.Text;
  box->SetFont(GetFont());
  return box;
}

// The numbers are option indexes for the two value columns, and -1 leaves a column free. The row
// stores labels and indexes; the controls themselves are made in BuildLayout and placed by
// LayoutCustomisePanel. A note is used when a header comes with it and dropped otherwise. Flags
// for extra controls are set through rows_.back() straight after the call, so nothing may be added
// in between.
void CExportDlg::AddOptionRow(const wxString& header, const wxString& note, const wxString& label, int first,
                              int second, bool greyed) {
  OptionRow row;
  if (!header.empty()) {
    row.header = AddLabel(custom_, header, true, false);
    if (!note.empty()) row.note = AddLabel(custom_, note, false, true);
  }
  row.label = AddLabel(custom_, label, false, greyed);
  row.first = first;
  row.second = second;
  rows_.push_back(row);
}

void CExportDlg::BuildLayout() {
  const auto panel = [this](int id) {
    auto* made = new CExportScrollPanel(this, id, palette_);
    made->SetFont(GetFont());
    return made;
  };
  main_ = panel(kMainPanel);
  custom_ = panel(kCustomisePanel);
  // The layout methods subtract the panel's offset from each position, so running them again moves
  // the children to where the panel is now scrolled.
  main_->relayout = [this] { LayoutMainPanel(); };
  custom_->relayout = [this] { LayoutCustomisePanel(); };
  custom_->Hide();

  gallery_ = new CPresetGalleryWnd(main_, kGallery, palette_);
  gallery_->SetFont(GetFont());
  gallery_->onSelect = [this](const std::string& id) { SelectHouseStylePreset(id); };
  gallery_->onFamilyChanged = [this] { OnButton(kGallery); };
  houseHeader_ = AddLabel(main_, "House style", true, false);
  styleName_ = AddLabel(main_, wxString(), true, false);
  reset_ = AddButton(main_, kReset, "Reset");
  customise_ = AddButton(main_, kCustomise, "Customise...");
  saveAs_ = AddButton(main_, kSaveAsPreset, "Save as preset...");
  metadataHeader_ = AddLabel(main_, "Book Metadata", true, false);
  titleLabel_ = AddLabel(main_, "Title", false, false);
  authorLabel_ = AddLabel(main_, "Author", false, false);
  languageLabel_ = AddLabel(main_, "Language", false, false);
  const auto edit = [this](int id, const std::u16string& text) {
    auto* box = new ::ui::CThemedEditCtrl(main_, id);
    box->SetColors(palette_.PanelBack, palette_.Text, palette_.Border);
    box->singleLine->SetFont(GetFont());
    box->SetText(text);
    // Writes the edited text straight into the options. The comparison with the stored field stops
    // an event that changes nothing from starting a preview build, as when the same text is set
    // again.
    box->singleLine->Bind(wxEVT_TEXT, [this, id, box](wxCommandEvent&) {
      std::u16string& field = id == kTitleEdit ? editing_.Options().title : editing_.Options().author;
      const std::u16string text = box->GetText();
      if (text == field) return;
      field = text;
      RequestPreview(true);
    });
    return box;
  };
  titleEdit_ = edit(kTitleEdit, editing_.Options().title);
  authorEdit_ = edit(kAuthorEdit, editing_.Options().author);
  addTitlePage_ = AddButton(main_, kAddTitlePage, "Add title page");
  pageHeader_ = AddLabel(main_, "Page", true, false);
  pageSummary_ = AddLabel(main_, wxString(), false, false);
  pageButton_ = AddButton(main_, kPageSetup, format_ == kExportDocx ? "Page..." : "Page Setup...");
  quotesHeader_ = AddLabel(main_, "Quotes", true, false);
  quoteSummary_ = AddLabel(main_, wxString(), false, false);
  quoteSummary_->SetWindowStyle(0);  // two rows from the top
  fix_ = AddButton(main_, kFixQuotes, "Fix...");

  back_ = AddButton(custom_, kBack, wxString::FromUTF8("\xE2\x80\xB9 Back to Export"));
  customiseTitle_ = AddLabel(custom_, wxString(), true, false);
  reset2_ = AddButton(custom_, kReset, "Reset");
  saveAs2_ = AddButton(custom_, kSaveAsPreset, "Save as preset...");
  bodyFont_ = AddButton(custom_, kBodyFont, wxString());
  bold_ = AddCheck(custom_, kBold, "Bold");
  titleFont_ = AddButton(custom_, kTitleFont, wxString());
  headingFont_ = AddButton(custom_, kHeadingFont, wxString());
  // A control that has no effect in this format is disabled rather than hidden, so the panel keeps
  // the same rows for all three formats. The subheading font is open to the PDF alone.
  bodyFont_->Enable(format_ != kExportEpub);
  titleFont_->Enable(format_ != kExportEpub);
  headingFont_->Enable(format_ == kExportPdf);
  // Each option takes two ids in a row, minus and then plus: option 3 gets kOptionMinus + 6 and
  // kOptionMinus + 7. OnButton reverses this sum, so both places must change together. The
  // language option sits on the main panel, the others on the customise panel.
  for (int k = 0; k < kOptionCount; ++k) {
    wxWindow* parent = k == kOptionLanguage ? static_cast<wxWindow*>(main_) : custom_;
    OptionControls& controls = optionControls_[k];
    controls.minus = AddButton(parent, kOptionMinus + 2 * k, "<");
    controls.plus = AddButton(parent, kOptionMinus + 2 * k + 1, ">");
    controls.value = new ::ui::CThemedStaticCtrl(parent, kOptionValue + k, wxString(), wxDefaultPosition,
                                                 wxDefaultSize, wxALIGN_CENTRE_HORIZONTAL | wxALIGN_CENTRE_VERTICAL);
    controls.value->backColor = palette_.PanelBack;
    controls.value->textColor = palette_.Text;
    controls.value->borderColor = palette_.Border;
    controls.value->drawBorder = true;
    controls.value->SetFont(GetFont());
  }
  const bool epub = format_ == kExportEpub, docx = format_ == kExportDocx;
  // The rows are laid out from top to bottom in the order they are added here. In this one the
  // first column holds the paragraph note and option 0 goes into the second column.
  AddOptionRow("Paragraphs", epub ? "EPUB readers choose the body font." : "", "Paragraphs", -1, 0, false);
  rows_.back().paragraphNote = true;
  AddOptionRow("", "", "Body font", -1, -1, epub);
  rows_.back().bodyFont = true;
  AddOptionRow("Chapters", "", "Opening", 1, -1, false);
  AddOptionRow("", "", "Sink", 2, -1, false);
  AddOptionRow("", "", "Title", 3, 4, false);
  rows_.back().bold = true;
  AddOptionRow("", "", "Title font", -1, -1, epub);
  rows_.back().titleFont = true;
  AddOptionRow("", "", "Subtitle", 5, 6, false);
  AddOptionRow("", "", "Number", 7, 8, false);
  AddOptionRow("", "", "Numbering", 9, -1, false);
  AddOptionRow("Text", docx ? "The DOCX uses Word's heading styles and has no drop caps." : "", "Headings", 10, 11,
               docx);
  AddOptionRow("", "", "Subheadings font", -1, -1, epub || docx);
  rows_.back().headingFont = true;
  AddOptionRow("", "", "First line", 12, -1, false);
  // The drop cap option shares this row with option 12. It is not passed as the second index
  // because it comes and goes with the style and has a width rule of its own in
  // LayoutCustomisePanel.
  rows_.back().dropCap = true;
  AddOptionRow("", "", "After a scene break", 14, -1, false);
  AddOptionRow("", "", "Scene break", 15, 16, false);
  AddOptionRow("Running heads", epub || docx ? "Only the PDF has running heads." : "", "Left", 17, -1, epub || docx);
  AddOptionRow("", "", "Right", 18, -1, epub || docx);
  paragraphNote_ = AddLabel(custom_, wxString(), false, true);

  optionsLabel_ = AddLabel(this, "Options", true, false);
  justify_ = AddCheck(this, kJustify, "Justify");
  hyphenate_ = AddCheck(this, kHyphenation, "Hyphenation");
  formatLabel_ = AddLabel(this, "Format", true, false);
  embedFonts_ = AddCheck(this, kEmbedFonts, "Embed fonts");
  openAfter_ = AddCheck(this, kOpenAfterExport, "Open after export");
  pictures300_ = AddCheck(this, kPictures300, "Pictures at 300 ppi (for a physical copy)");
  formatNote_ = AddLabel(this,
                         docx ? "DOCX text is never justified or hyphenated."
                              : "EPUB text is always justified and never hyphenated.",
                         false, true);
  quoteFixNote_ = AddLabel(this, "Quote fixes applied: Undo removes them", false, true);
  quoteFixNote_->Hide();
  justify_->Enable(format_ == kExportPdf);
  hyphenate_->Enable(format_ == kExportPdf);

  pane_ = new CExportPreviewPane(this, kPreview);
  pane_->backColor = BlendColor(palette_.Text, palette_.WindowBack, 0.12);
  pane_->textColor = palette_.Text;
  pane_->SetFont(GetFont());
  previous_ = AddButton(this, kPrevious, "<");
  pagerLabel_ = new ::ui::CThemedStaticCtrl(this, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize,
                                            wxALIGN_CENTRE_HORIZONTAL | wxALIGN_CENTRE_VERTICAL);
  pagerLabel_->backColor = palette_.WindowBack;
  pagerLabel_->textColor = palette_.Text;
  pagerLabel_->SetFont(GetFont());
  next_ = AddButton(this, kNext, ">");
  one_ = AddButton(this, kOnePage, "1");
  four_ = AddButton(this, kFourPages, "4");
  // The faces show one page, or four in a square, in place of the digits.
  for (::ui::CThemedButtonCtrl* button : {one_, four_}) {
    const bool single = button == one_;
    // The flag is captured by value because the painter runs long after the loop has ended. Each
    // measure is scaled before it is added up, so the total matches the steps between the small
    // pages even after rounding. Unscaled, four pages of 5 by 7 with gaps of 2 take 12 by 16.
    button->contentPainter = [single](cairo_t* cr, const ::ui::Rect& rect, ::ui::ColorRef text, ::ui::ColorRef fill) {
      const int w = single ? S(11) : 2 * S(5) + S(2);
      const int h = single ? S(16) : 2 * S(7) + S(2);
      const int left = rect.left + (rect.Width() - w) / 2;
      const int top = rect.top + (rect.Height() - h) / 2;
      const auto page = [&](int x, int y, int pw, int ph) {
        ::ui::FillRect(cr, {x, y, x + pw, y + ph}, BlendColor(fill, text, 0.7));
        ::ui::FrameRect(cr, {x, y, x + pw, y + ph}, text);
      };
      if (single) {
        page(left, top, w, h);
        return;
      }
      for (int row = 0; row < 2; ++row) {
        for (int column = 0; column < 2; ++column) page(left + column * (S(5) + S(2)), top + row * (S(7) + S(2)), S(5), S(7));
      }
    };
  }
  sample_ = AddCheck(this, kSampleText, "Sample text");
  buildingLabel_ = AddLabel(this, wxString(), false, true);
  caption_ = AddLabel(this, wxString(), false, true);
  ok_ = AddButton(this, wxID_OK, houseStyleOnly_ ? "OK" : "Publish");
  cancel_ = AddButton(this, wxID_CANCEL, "Cancel");

  FillGalleryEntries();
  gallery_->SetFamily(int(editing_.Style().family == model::kFamilyTechnical));
  main_->CatchWheel(gallery_);
  custom_->CatchWheel(nullptr);
}

void CExportDlg::FillGalleryEntries() {
  gallery_->SetEntries(BuiltInPresetEntries(format_), SavedPresetEntries(editing_.Saved()));
}

// Works out the window size first, then places the bottom blocks upward from the lower edge and
// gives the main panel the height left over. The panels and the pane must have their sizes before
// the two panel layouts run at the end, since those read the panels' content widths.
void CExportDlg::LayoutWindow() {
  const int M = S(12);
  // The left column is as wide as the customise panel's texts need.
  const int L = std::max(S(570), MeasureCustomiseColumns().width + S(20) + S(6));
  int P = S(620);
  const int step = rowHeight_ + S(6);
  // One more row is needed below the options when the 300 ppi checkbox is shown, which happens for
  // a full PDF export and not for a house style alone.
  const int E = format_ == kExportPdf && !houseStyleOnly_ ? 1 : 0;
  // Tall enough to show the whole main column, where the screen allows.
  int H = std::max(S(740) + E * step, MainContentHeight() + S(32) + 2 * M + (E + 2) * step + S(16));
  const int displayIndex = wxDisplay::GetFromWindow(GetParent() ? GetParent() : this);
  const wxRect work = wxDisplay(displayIndex == wxNOT_FOUND ? 0 : displayIndex).GetClientArea();
  if (work.width > 0 && work.height > 0) {
    // The preview gives way first on a narrow screen. Unscaled, a work area 1200 wide with a left
    // column of 570 leaves 1200 - 24 - 40 - 16 - 570 = 550 for the pane. The width stays between
    // 240 and 620, so on a very narrow screen the window can still be wider than the work area.
    P = std::max(S(240), std::min(S(620), work.width - 2 * M - S(40) - S(16) - L));
    H = std::min(H, work.height - S(60));
  }
  // The variable can lower the height but not raise it. It must be a whole decimal number from 300
  // to 4000 that is below the height worked out above. With "700px" the parser stops before the
  // end of the text, so the value is ignored.
  if (const std::optional<std::string> value = platform::GetVariable("QUILLFERN_EXPORT_DIALOG_HEIGHT")) {
    const std::string_view text(*value);
    int v = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (!text.empty() && text.size() <= 15 && error == std::errc() && end == text.data() + text.size() && v >= 300 &&
        v <= 4000 && v < H) {
      H = v;
    }
  }
  const int W = L + 2 * M + S(16) + P;
  SetClientSize(W, H);

  const int R = rowHeight_;
  const int yb = H - S(32) - M;
  ok_->SetSize(W - 2 * S(110) - S(8) - M, yb, S(110), S(32));
  cancel_->SetSize(W - S(110) - M, yb, S(110), S(32));
  quoteFixNote_->SetSize(M, yb, std::max(0, W - 2 * S(110) - 2 * M - S(24)), S(32));
  // Reserves the option rows above the buttons. Unscaled, with H 772, a step of 32 and E 1, the
  // buttons start at 728 and the options at 772 - 32 - 12 - 96 - 8 = 624. The format row follows
  // at 656 and the picture row at 688.
  const int yo = H - S(32) - M - (E + 2) * step - S(8);
  const int yf = yo + step;
  optionsLabel_->SetSize(M, yo, S(90), R);
  justify_->SetSize(M + S(96), yo, S(242) - S(96) - S(6), R);
  hyphenate_->SetSize(M + S(242), yo, S(190), R);
  formatLabel_->SetSize(M, yf, S(90), R);
  embedFonts_->SetSize(M + S(96), yf, S(242) - S(96) - S(6), R);
  openAfter_->SetSize(M + S(242), yf, S(190), R);
  pictures300_->SetSize(M + S(96), yf + step, L - S(96), R);
  // The note lies on the same row as Justify and Hyphenation. UpdateBlockVisibility shows one or
  // the other, depending on the format, so they do not overlap on screen.
  formatNote_->SetSize(M + S(96), yo, L - S(96), R);
  main_->SetSize(M, M, L, yo - S(8) - M);
  // The customise panel also covers the area of the option rows, which is why those rows are
  // hidden while it is open.
  custom_->SetSize(M, M, L, H - 2 * M);

  const int xp = M + L + S(16);
  const int yc = yb - R - S(8);
  const int yr = yc - step;
  pane_->SetSize(xp, M, P, yr - M - S(8));
  previous_->SetSize(xp, yr, S(32), R);
  pagerLabel_->SetSize(xp + S(36), yr, S(120), R);
  next_->SetSize(xp + S(160), yr, S(32), R);
  one_->SetSize(xp + S(200), yr, S(28), R);
  four_->SetSize(xp + S(230), yr, S(28), R);
  // The clamp to zero matters at the pane's smallest width: 240 - 272 is negative, so the checkbox
  // gets no width instead of a negative one.
  sample_->SetSize(xp + S(272), yr, std::max(0, std::min(P - S(272), S(140))), R);
  buildingLabel_->SetSize(xp + S(272) + S(146), yr, std::max(0, P - S(272) - S(146)), R);
  caption_->SetSize(xp, yc, P, R);
  LayoutMainPanel();
  LayoutCustomisePanel();
  UpdateBlockVisibility();
}

// The width covers the whole group. Unscaled, 170 gives two buttons of 28, two gaps of 2 and a
// value field of 110. The y is a position in the panel as scrolled, so callers subtract the offset
// before the call.
void CExportDlg::PlaceOptionControls(int option, int x, int y, int width) {
  const OptionControls& c = optionControls_[option];
  const int R = rowHeight_;
  c.minus->SetSize(x, y, S(28), R);
  c.value->SetSize(x + S(28) + S(2), y, width - 2 * S(28) - S(4), R);
  c.plus->SetSize(x + width - S(28), y, S(28), R);
}

// Repeats the vertical steps of LayoutMainPanel without moving a control, because LayoutWindow
// needs the height before the panel has its size. A row added or moved there must be matched here,
// or the scroll range will be wrong. The last term covers the quote header and its two-row
// summary.
int CExportDlg::MainContentHeight() const {
  const int R = rowHeight_, step = R + S(6);
  const int y1 = S(6) + R + gallery_->PreferredHeight() + S(4);
  const int y6 = y1 + 4 * step + R + S(6);
  const int yq = format_ == kExportEpub ? y6 : y6 + R + step + S(6);
  return yq + 3 * R + S(6);
}

// Measures every text an option can take, not just the one shown, so the columns hold still while
// the user steps through the values. LayoutWindow uses the total for the left column and
// LayoutCustomisePanel uses the single columns, so both work from the same figures.
CExportDlg::CustomiseColumns CExportDlg::MeasureCustomiseColumns() const {
  const ::ui::FontSpec font = ::ui::FontSpecFromWx(GetFont());
  const ::ui::TextMeasurer& measurer = ::ui::DefaultTextMeasurer();
  const auto widest = [&](std::initializer_list<int> options) {
    int width = 0;
    for (const int k : options) {
      std::vector<std::u16string> texts = editing_.OptionItems(k);
      // The current text is measured too, in case it is a value that the item list does not hold.
      texts.push_back(editing_.OptionValueText(k));
      for (const std::u16string& text : texts) width = std::max(width, measurer.TextWidth(font, text));
    }
    return width;
  };
  // An option's value sits between its "<" and ">" with a little air.
  const int around = 2 * S(28) + S(4) + S(12);
  int labels = 0;
  for (const OptionRow& row : rows_) labels = std::max(labels, measurer.TextWidth(font, FromWx(row.label->GetLabel())));
  CustomiseColumns c;
  c.x1 = std::max(S(140), labels + S(4) + S(6));
  // The columns have a least width and grow with the texts. Unscaled, the buttons and air come to
  // 72, so a longest text of 150 makes this column 222, while one of 100 leaves it at 210.
  c.w1 = std::max(S(210), widest({1, 2, 3, 5, 7, 9, 10, 12, 14, 15, 17, 18}) + around);
  c.x2 = c.x1 + c.w1 + S(8);
  c.w2 = std::max(S(112), widest({0, 4, 6, 8, 11, 16}) + around);
  c.x3 = c.x2 + c.w2 + S(8);
  const int bold = S(22) + measurer.TextWidth(font, u"Bold") + S(4);
  // Two kinds of row can reach furthest right: the one with Bold behind the second column, and the
  // one whose value starts at the second column but may be as wide as the first.
  c.width = std::max({c.x3 + bold, c.x2 + std::min(c.w1, widest({13}) + around)});
  return c;
}

// Works in content positions, counted from the top of the panel's content, and the place helper
// takes off the scroll offset. PlaceOptionControls does not go through that helper, so the
// language row subtracts the offset itself. The content height is set last from MainContentHeight,
// which must agree with the steps here.
void CExportDlg::LayoutMainPanel() {
  if (!main_) return;
  const int R = rowHeight_, step = R + S(6);
  const int C = main_->ContentWidth();
  const int offset = main_->Offset();
  const auto place = [&](wxWindow* window, int x, int y, int width, int height) {
    window->SetSize(x, y - offset, width, height);
  };
  const int G = gallery_->PreferredHeight();
  place(houseHeader_, 0, S(6), C, R);
  place(gallery_, 0, S(6) + R, C, G);
  const int y1 = S(6) + R + G + S(4);
  place(styleName_, 0, y1, S(170), R);
  place(reset_, S(176), y1, S(80), R);
  place(customise_, S(262), y1, S(110), R);
  place(saveAs_, S(378), y1, std::min(C - S(378), S(160)), R);
  int y = y1 + step;
  place(metadataHeader_, 0, y, C, R);
  y += R;
  place(titleLabel_, 0, y, S(96) - S(6), R);
  place(titleEdit_, S(96), y, C - S(96), R);
  y += step;
  place(authorLabel_, 0, y, S(96) - S(6), R);
  place(authorEdit_, S(96), y, C - S(96), R);
  y += step;
  place(languageLabel_, 0, y, S(96) - S(6), R);
  PlaceOptionControls(kOptionLanguage, S(96), y - offset, S(170));
  place(addTitlePage_, C - S(140), y, S(140), R);
  const int y6 = y + step + S(6);
  // An EPUB has no page block, so the quotes move up into its place. For the other formats they
  // start below the page header and its row.
  int yq = y6;
  if (format_ != kExportEpub) {
    place(pageHeader_, 0, y6, C, R);
    place(pageSummary_, 0, y6 + R, C - S(150), R);
    place(pageButton_, C - S(140), y6 + R, S(140), R);
    yq = y6 + R + step + S(6);
  }
  place(quotesHeader_, 0, yq, C, R);
  place(quoteSummary_, 0, yq + R, C - S(120), 2 * R);
  place(fix_, C - S(110), yq + R, S(110), R);
  main_->SetContentHeight(MainContentHeight());
  main_->Refresh(false);
}

// Walks the rows with a running y, which at the end is the content height. Call it again after a
// change of style or of scroll offset: the column widths depend on the current texts and the
// positions on the offset.
void CExportDlg::LayoutCustomisePanel() {
  if (!custom_) return;
  const int R = rowHeight_, step = R + S(6);
  const int C = custom_->ContentWidth();
  const int offset = custom_->Offset();
  const auto place = [&](wxWindow* window, int x, int y, int width, int height) {
    window->SetSize(x, y - offset, width, height);
  };
  place(back_, 0, S(6), S(150), R);
  place(customiseTitle_, S(160), S(6), std::max(0, C - S(160)), R);
  place(reset2_, S(176), S(6) + step, S(80), R);
  place(saveAs2_, S(262), S(6) + step, S(160), R);
  int y = S(6) + 2 * step;
  const CustomiseColumns columns = MeasureCustomiseColumns();
  const int x1 = columns.x1, w1 = columns.w1, x2 = columns.x2, w2 = columns.w2, x3 = columns.x3;
  for (const OptionRow& row : rows_) {
    if (row.header) {
      y += S(4);
      // With a note beside it the header keeps to the label column, otherwise it may use the full
      // width. A wrapped note makes the header taller and pushes the rows below it down.
      place(row.header, 0, y, row.note ? x1 - S(6) : C, R);
      int height = R;
      if (row.note) {
        // A long note takes a second line rather than being cut.
        const int width = std::max(0, C - x1);
        height = std::max(R, ::ui::WrappedTextHeight(::ui::FontSpecFromWx(row.note->GetFont()),
                                                     FromWx(row.note->GetLabel()), width) +
                                 S(4));
        place(row.note, x1, y, width, height);
      }
      y += height;
    }
    place(row.label, 0, y, x1 - S(6), R);
    if (row.first >= 0) PlaceOptionControls(row.first, x1, y - offset, w1);
    if (row.second >= 0) PlaceOptionControls(row.second, x2, y - offset, w2);
    if (row.bold) place(bold_, x3, y, std::max(S(60), C - x3), R);
    // A font button spans both value columns and the gap between them, so its right edge lines up
    // with the second column.
    if (row.bodyFont) place(bodyFont_, x1, y, w2 + S(8) + w1, R);
    if (row.titleFont) place(titleFont_, x1, y, w2 + S(8) + w1, R);
    if (row.headingFont) place(headingFont_, x1, y, w2 + S(8) + w1, R);
    if (row.paragraphNote) place(paragraphNote_, x1, y, w1, R);
    // This control may be wider than the second column, up to the width of the first, but it stops
    // at the edge of the panel's content.
    if (row.dropCap) PlaceOptionControls(kOptionDropCap, x2, y - offset, std::min(C - x2, w1));
    y += step;
  }
  custom_->SetContentHeight(y);
  custom_->Refresh(false);
}

// Decides what is visible from the format, the open panel and the state of the book and style.
// Each control it handles is set to shown or hidden on every call, so the method can run at any
// time and in any order with the refresh methods.
void CExportDlg::UpdateBlockVisibility() {
  const bool open = customiseOpen_;
  const bool pdf = format_ == kExportPdf;
  pageHeader_->Show(format_ != kExportEpub);
  pageSummary_->Show(format_ != kExportEpub);
  pageButton_->Show(format_ != kExportEpub);
  addTitlePage_->Show(!hasTitlePage_);
  optionsLabel_->Show(!open);
  justify_->Show(!open && pdf);
  hyphenate_->Show(!open && pdf);
  const bool formatRows = !open && pdf && !houseStyleOnly_;
  formatLabel_->Show(formatRows);
  embedFonts_->Show(formatRows);
  pictures300_->Show(formatRows);
  // An unset openAfterExport means that the caller does not offer the choice, so the box is
  // hidden. The command in OnButton leaves an unset value unset as well.
  openAfter_->Show(formatRows && editing_.Options().openAfterExport.has_value());
  formatNote_->Show(!open && !pdf);
  quoteFixNote_->Show(!open && quoteFixesApplied_);
  const bool dropCap = editing_.DropCapOptionShown();
  const OptionControls& c = optionControls_[kOptionDropCap];
  c.minus->Show(dropCap);
  c.value->Show(dropCap);
  c.plus->Show(dropCap);
}

// Swaps the two panels in the left column. The incoming panel is laid out while still hidden, so
// it appears with its controls in place. Focus then moves to a button on the panel now shown,
// since the one that had it may have just been hidden.
void CExportDlg::ShowCustomisePanel(bool open) {
  if (!main_ || !custom_) return;
  customiseOpen_ = open;
  if (open) {
    UpdateBlockVisibility();
    main_->Hide();
    // The scroll goes back to the top before the layout, which reads the offset.
    custom_->ScrollTo(0);
    LayoutCustomisePanel();
    custom_->Show();
    back_->SetFocus();
  } else {
    custom_->Hide();
    LayoutMainPanel();
    main_->Show();
    UpdateBlockVisibility();
    customise_->SetFocus();
  }
  custom_->Refresh();
  custom_->Update();
}

// ---- Commands ---------------------------------------------------------------

void CExportDlg::Command(int id) { OnButton(id); }

// Takes command ids from buttons, checkboxes and the public Command method. The three number
// ranges for presets, option steps and fonts are tested before the switch handles single ids, and
// an unknown id does nothing. Methods that change the style or the page end in
// ApplyHouseStyleChange; the simple export switches just redraw their boxes.
void CExportDlg::OnButton(int id) {
  ExportOptions& options = editing_.Options();
  if (id >= kPresetFirst && id < kPresetFirst + 100) {
    const std::vector<std::string> ids = AllPresetIds(format_, editing_.Saved());
    // The number is a position in the current list of presets, so an id past its end is ignored.
    if (size_t(id - kPresetFirst) < ids.size()) SelectHouseStylePreset(ids[size_t(id - kPresetFirst)]);
    return;
  }
  if (id >= kOptionMinus && id < kOptionMinus + 2 * kOptionCount) {
    // Reverses the numbering used in BuildLayout: an offset of 7 gives option 3, and the odd
    // remainder means plus.
    const int option = (id - kOptionMinus) / 2;
    const OptionOutcome outcome = editing_.StepOption(option, (id - kOptionMinus) % 2 ? +1 : -1);
    // The language question comes first so that the refresh below shows the new code. If the user
    // cancels it, the refresh still runs and shows the old one.
    if (outcome == OptionOutcome::kAskLanguage) AskLanguageCode();
    if (outcome != OptionOutcome::kNothing) ApplyHouseStyleChange();
    return;
  }
  if (id >= kFontMenuFirst && id < kFontMenuFirst + 600) {
    // Each font slot has 200 ids: an offset of 405 means slot 2, entry 5. Entries whose kind is
    // not 0 cannot be chosen.
    const int slot = (id - kFontMenuFirst) / 200;
    const size_t entry = size_t((id - kFontMenuFirst) % 200);
    const std::vector<typeset::FontChoice> choices = FontChoicesForSlot(slot);
    if (entry < choices.size() && choices[entry].kind == 0) SetStyleFont(slot, choices[entry].value);
    return;
  }
  switch (id) {
    case wxID_OK:
      // EndModal is valid only while the dialog runs modally. RunPublishDialog reads the code 1 as
      // a confirmed export.
      if (IsModal()) EndModal(1);
      return;
    case wxID_CANCEL:
      if (IsModal()) EndModal(wxID_CANCEL);
      return;
    case kCustomPreset: SelectHouseStylePreset("custom"); return;
    case kAddTitlePage:
      // Leaves the dialog with a code of its own, which RunPublishDialog turns into the answer 2,
      // with the options kept for the caller.
      if (!hasTitlePage_ && IsModal()) EndModal(kAddTitlePage);
      return;
    case kJustify:
      if (format_ == kExportPdf) {
        options.justify = !options.justify;
        ApplyHouseStyleChange();
      } else {
        // Nothing changes in this format, but the box is set back to the option's value, so the
        // two agree even if the box changed its mark when clicked.
        RefreshCheckBoxes();
      }
      return;
    case kHyphenation:
      if (format_ == kExportPdf) {
        options.hyphenate = !options.hyphenate;
        ApplyHouseStyleChange();
      } else {
        RefreshCheckBoxes();
      }
      return;
    case kEmbedFonts:
      options.embedFonts = !options.embedFonts;
      RefreshCheckBoxes();
      return;
    case kOpenAfterExport:
      if (options.openAfterExport) options.openAfterExport = !*options.openAfterExport;
      RefreshCheckBoxes();
      return;
    case kPictures300:
      if (format_ == kExportPdf) options.printPictures = !options.printPictures;
      RefreshCheckBoxes();
      return;
    case kBold:
      editing_.Style().titleBold = !editing_.Style().titleBold;
      ApplyHouseStyleChange();
      return;
    case kReset:
      if (editing_.Reset()) ApplyHouseStyleChange();
      return;
    case kCustomise:
      if (!customiseOpen_) ShowCustomisePanel(true);
      return;
    case kBack: ShowCustomisePanel(false); return;
    case kSaveAsPreset: SaveHouseStyleAs(); return;
    case kBodyFont: ShowFontPicker(0); return;
    case kTitleFont: ShowFontPicker(1); return;
    case kHeadingFont: ShowFontPicker(2); return;
    case kLanguageCode:
      AskLanguageCode();
      ApplyHouseStyleChange();
      return;
    case kPageSetup: RunPageSetup(); return;
    case kFixQuotes: RunQuoteReview(); return;
    case kSampleText:
      // Page positions in one text mean nothing in the other, so the view goes back to the first
      // screen. The slots are cleared as well: SetPages keeps bitmaps when the places match, and
      // pages of the old text would stay on view until the new ones are built.
      sampleText_ = !sampleText_;
      screen_ = 0;
      lastScreen_ = false;
      lastPage_ = -1;
      pane_->ClearPages();
      RefreshCheckBoxes();
      RequestPreview(true);
      return;
    case kPrevious:
      if (screen_ > 0) {
        --screen_;
        // Once the view has moved back there is a screen after this one, so Next must become
        // available again.
        lastScreen_ = false;
        RequestPreview(true);
      }
      return;
    case kNext:
      // Moving on depends on what the last result said about the end of the book. After a style
      // change the flag is cleared, so Next works until a new result sets it again.
      if (!lastScreen_) {
        ++screen_;
        RequestPreview(true);
      }
      return;
    case kOnePage: SetPagesPerScreen(1); return;
    case kFourPages: SetPagesPerScreen(4); return;
    case kGallery:
      // The other family's cards may still lack pictures, so the chain of thumbnail builds is
      // started again.
      LayoutMainPanel();
      RequestNextThumbnail();
      return;
    default: return;
  }
}

void CExportDlg::SelectHouseStylePreset(const std::string& id) {
  // The family is noted before the switch so that the gallery changes its tab only when the new
  // style belongs to the other family. If SelectPreset refuses the id, nothing is refreshed or
  // built.
  const uint32_t family = editing_.Style().family;
  if (!editing_.SelectPreset(id)) return;
  if (editing_.Style().family != family) gallery_->SetFamily(int(editing_.Style().family == model::kFamilyTechnical));
  LayoutMainPanel();
  ApplyHouseStyleChange();
}

// The common last step after a change of style or layout option. The custom slot is brought up to
// date first, because the refresh may select its card. Labels are set before the layout, which
// measures texts, and the preview is asked for last, once the options are settled. The end-of-book
// flag is cleared because a new style can change the number of pages.
void CExportDlg::ApplyHouseStyleChange() {
  lastScreen_ = false;
  if (editing_.FollowCustomSlot()) UpdateCustomPreset();
  RefreshHouseStyleControls();
  RefreshCheckBoxes();
  if (customiseOpen_) {
    LayoutCustomisePanel();
  } else {
    LayoutMainPanel();
  }
  UpdateBlockVisibility();
  UpdatePageSummary();
  RequestPreview(true);
}

// Brings the gallery's Custom card in line with the slot. The old picture and any failure mark
// belong to the earlier contents and are dropped first, so that a new picture can be built. If
// another thumbnail is in flight the request at the end returns at once, and OnThumbnailDone asks
// again when that one is finished.
void CExportDlg::UpdateCustomPreset() {
  gallery_->RemoveThumbnail("custom");
  failedThumbnails_.erase("custom");
  if (const std::optional<HouseStyle>& slot = editing_.Options().customStyle) {
    gallery_->SetCustomEntry(model::HousePresetEntry{"custom", u"Custom", int32_t(slot->family), false, true});
  } else {
    gallery_->SetCustomEntry(std::nullopt);
  }
  gallery_->RebuildEntries();
  RequestNextThumbnail();
}

void CExportDlg::RefreshHouseStyleControls() {
  const bool modified = editing_.Modified();
  styleName_->SetLabel(ToWx(editing_.StyleLabel()));
  customiseTitle_->SetLabel(ToWx(editing_.CustomiseTitle()));
  reset_->Enable(editing_.CanReset());
  reset2_->Enable(editing_.CanReset());
  // A modified style no longer matches the preset it came from, so the Custom card is marked
  // instead.
  gallery_->SetSelectedId(modified ? "custom" : editing_.Style().id);
  const PageLayout page = ExportPageForFormat(format_, editing_.Options());
  // The cards take the shape of the page, height over width: 400 by 600 gives 1.5. The lower bound
  // of 1 keeps a missing width from causing a division by zero.
  gallery_->SetThumbnailAspect(page.trimHeight / std::max(page.trimWidth, 1.0));
  bold_->checked = editing_.Style().titleBold;
  bold_->Refresh(false);
  bodyFont_->SetLabel(ToWx(FontButtonText(0)));
  titleFont_->SetLabel(ToWx(FontButtonText(1)));
  headingFont_->SetLabel(ToWx(FontButtonText(2)));
  paragraphNote_->SetLabel(editing_.Style().family == model::kFamilyTechnical ? "Space between paragraphs"
                                                                              : "First-line indent");
  RefreshOptionRows();
  gallery_->Refresh(false);
}

void CExportDlg::RefreshOptionRows() {
  for (int k = 0; k < kOptionCount; ++k) {
    const OptionControls& c = optionControls_[k];
    c.value->SetLabel(ToWx(editing_.OptionValueText(k)));
    c.minus->Enable(editing_.MinusEnabled(k));
    c.plus->Enable(editing_.PlusEnabled(k));
  }
}

// Copies the options into the boxes, not the other way round: commands change the option first and
// then call this. An unset openAfterExport shows as unchecked.
void CExportDlg::RefreshCheckBoxes() {
  const ExportOptions& options = editing_.Options();
  justify_->checked = options.justify;
  hyphenate_->checked = options.hyphenate;
  embedFonts_->checked = options.embedFonts;
  openAfter_->checked = options.openAfterExport.value_or(false);
  pictures300_->checked = options.printPictures;
  sample_->checked = sampleText_;
  for (::ui::CThemedCheckBox* box : {justify_, hyphenate_, embedFonts_, openAfter_, pictures300_, sample_}) {
    box->Refresh(false);
  }
}

// Needs a call after page, justify or hyphenation changes, since the PDF summary is made from all
// of them. An EPUB has no page summary, and its label stays hidden.
void CExportDlg::UpdatePageSummary() {
  const ExportOptions& options = editing_.Options();
  if (format_ == kExportPdf) {
    pageSummary_->SetLabel(ToWx(typeset::PageSetupSummary(
        MakePageSetup(options.pageLayout, options.houseStyle, options.justify, options.hyphenate))));
  } else if (format_ == kExportDocx) {
    pageSummary_->SetLabel(
        ToWx(DocxPageSummary(options.docxPage, options.docxPageNumbers, typeset::IsMetricLocale())));
  }
}

// Refreshes all the controls from the current state without asking for a preview, which is left to
// the caller. It reads the quote counts, so ReanalyseQuotes must run first.
void CExportDlg::RefreshDialogControls() {
  RefreshHouseStyleControls();
  RefreshCheckBoxes();
  UpdatePageSummary();
  UpdatePager();
  quoteSummary_->SetLabel(ToWx(QuoteSummaryText(doc_.book.quoteStyle, quotesToFix_, quotesToCheck_)));
  fix_->Enable(quotesToFix_ + quotesToCheck_ > 0);
  LayoutMainPanel();
  UpdateBlockVisibility();
}

// Counts the findings from scratch on each call. Uncertain marks are for the user to check and the
// others count as fixes: seven findings with two uncertain give 5 to fix and 2 to check.
void CExportDlg::ReanalyseQuotes() {
  const document::QuoteReviewFindings findings = document::CollectQuoteReview(doc_);
  quotesToFix_ = quotesToCheck_ = 0;
  for (const language::QuoteReviewItem& item : findings.findings) {
    (item.mark.certainty == language::kQuoteUncertain ? quotesToCheck_ : quotesToFix_) += 1;
  }
}

// Slot 0 is the body font, slot 1 the title font and any other slot the heading font. The list is
// built again on each call from the style's current font, so a position in it is good only until
// the style changes.
std::vector<typeset::FontChoice> CExportDlg::FontChoicesForSlot(int slot) const {
  const HouseStyle& style = editing_.Style();
  const std::u16string& current = slot == 0 ? style.bodyFont : slot == 1 ? style.titleFont : style.headingFont;
  return typeset::BuildFontChoiceList(slot, current, typeset::GetBundledFontFamilies(),
                                      [](const typeset::ShippedFontEntry& entry) { return entry.IsAvailable(); });
}

// Uses the label of the selected entry, without the prefix that makes sense in the list but not on
// a button. If no entry is selected the style's own font name is shown, and an empty body font
// reads as Georgia.
std::u16string CExportDlg::FontButtonText(int slot) const {
  for (const typeset::FontChoice& choice : FontChoicesForSlot(slot)) {
    if (choice.kind != 0 || !choice.selected) continue;
    constexpr std::u16string_view kPrefix = u"This book's font: ";
    std::u16string label = choice.label;
    if (label.starts_with(kPrefix)) label.erase(0, kPrefix.size());
    return label;
  }
  const HouseStyle& style = editing_.Style();
  if (slot == 0) return style.bodyFont.empty() ? u"Georgia" : style.bodyFont;
  return slot == 1 ? style.titleFont : style.headingFont;
}

void CExportDlg::SetStyleFont(int slot, const std::u16string& family) {
  HouseStyle& style = editing_.Style();
  std::u16string& field = slot == 0 ? style.bodyFont : slot == 1 ? style.titleFont : style.headingFont;
  // Choosing the font already in use ends here, which saves a preview build and leaves the custom
  // slot alone.
  if (field == family) return;
  field = family;
  ApplyHouseStyleChange();
}

::ui::FontPickerColors FontPickerColorsFor(const ::ui::ThemePalette& palette) {
  ::ui::FontPickerColors colors;
  colors.background = ::ui::PaletteRole(palette, 22);
  colors.text = ::ui::PaletteRole(palette, 10);
  colors.headerText = ::ui::PaletteRole(palette, 11);
  colors.highlight = ::ui::PaletteRole(palette, 3);
  colors.currentDot = ::ui::PaletteRole(palette, 5);
  colors.frame = ::ui::PaletteRole(palette, 4);
  return colors;
}

void CExportDlg::ShowFontPicker(int slot) {
  ::ui::CThemedButtonCtrl* button = slot == 0 ? bodyFont_ : slot == 1 ? titleFont_ : headingFont_;
  std::vector<::ui::FontPickerEntry> entries;
  for (const typeset::FontChoice& choice : FontChoicesForSlot(slot)) {
    entries.push_back({choice.kind == 1, choice.label, choice.value, choice.selected});
  }
  const wxRect screen = button->GetScreenRect();
  std::u16string value;
  if (::ui::CFontPickerPopup::Run(button, ::ui::RectFromWx(screen), entries, FontPickerColorsFor(palette_), value)) {
    SetStyleFont(slot, value);
  }
}

// Stores a new language code and nothing more: both callers in OnButton refresh the dialog
// afterwards. Cancelling or entering only blanks keeps the current language.
void CExportDlg::AskLanguageCode() {
  ::ui::UXInputField field;
  field.kind = ::ui::kFieldText;
  field.id = u"code";
  field.label = u"Language code (for example fi, da, en-AU)";
  field.value = editing_.CurrentLanguage();
  ::ui::CUniversalUXInputDlg form(u"Language", {field}, this);
  form.theme = ::ui::ThemeIndex(theme_);
  form.palette = palette_;
  if (form.DoModal() != wxID_OK) return;
  const std::u16string code = TrimBlanks(form.GetValue(u"code"));
  if (!code.empty()) editing_.Options().language = code;
}

// Saves the current style under a name, then brings the saved list, the gallery and the selection
// up to date. Every early return comes before the editing model is changed, so a cancelled or
// failed save leaves the dialog as it was.
void CExportDlg::SaveHouseStyleAs() {
  ::ui::UXInputField field;
  field.kind = ::ui::kFieldText;
  field.id = u"name";
  field.label = u"Save this house style as";
  field.value = editing_.SaveAsDefaultName();
  ::ui::CUniversalUXInputDlg form(u"Save as preset", {field}, this);
  form.theme = ::ui::ThemeIndex(theme_);
  form.palette = palette_;
  if (form.DoModal() != wxID_OK) return;
  const std::u16string name = TrimBlanks(form.GetValue(u"name"));
  if (name.empty()) return;
  const auto ask = [this](std::u16string text) {
    platform::ui::MessageBoxRequest request;
    request.text = std::move(text);
    request.buttons = platform::ui::MessageButtons::kYesNo;
    request.icon = platform::ui::MessageIcon::kQuestion;
    return platform::ui::ShowMessageBox(this, request) == platform::ui::MessageAnswer::kYes;
  };
  bool replace = false;
  // Two different names can lead to the same file name. That case has its own question, and only
  // there is SaveStyle told to replace. A loaded style with exactly the same name is asked about
  // separately, and the flag stays false.
  if (SavedStyleFileConflicts(name)) {
    if (!ask(u"Another saved style uses the same file name. Replace it?")) return;
    replace = true;
  } else if (std::any_of(editing_.Saved().begin(), editing_.Saved().end(),
                         [&](const model::SavedHouseStyle& s) { return s.loaded && s.displayName == name; })) {
    if (!ask(u"Replace the saved style \"" + name + u"\"?")) return;
  }
  // Read before the new list of saved styles goes in, because AfterSave needs to know how things
  // stood before the save.
  const bool wasModified = editing_.Modified();
  std::string error;
  if (!SaveStyle(name, editing_.Style(), error, replace)) {
    platform::ui::MessageBoxRequest request;
    request.text = u"The house style could not be saved.\n" + platform::Utf8ToUtf16(error);
    request.icon = platform::ui::MessageIcon::kWarning;
    platform::ui::ShowMessageBox(this, request);
    return;
  }
  editing_.SetSaved(ListSavedStyles());
  const bool slotEmptied = editing_.AfterSave(name, wasModified);
  // The saved style may have replaced one with the same id but another look. Its old picture and
  // failure mark must go, or the gallery would still report a thumbnail and no new one would be
  // built.
  gallery_->RemoveThumbnail(editing_.Style().id);
  failedThumbnails_.erase(editing_.Style().id);
  FillGalleryEntries();
  if (slotEmptied) UpdateCustomPreset();
  ApplyHouseStyleChange();
  RequestNextThumbnail();
}

void CExportDlg::RunPageSetup() {
  ExportOptions& options = editing_.Options();
  if (format_ == kExportPdf) {
    // The page dialog works on a copy of the layout, which goes back into the options once the
    // dialog is confirmed.
    PageLayout layout = options.pageLayout;
    typeset::PageSetupFacts facts = doc_.GetPageSetupFacts();
    facts.houseStyleFamily = int32_t(options.houseStyle.family);
    const bool confirmed = typeset::ui::ShowPageSetupDialog(layout, options.houseStyle, options.hyphenate, facts,
                                                            this, palette_);
    // The page setup dialog answers whether anything changed; a confirmed
    // dialog always asks for a new preview.
    if (!confirmed) return;
    options.pageLayout = layout;
  } else if (format_ == kExportDocx) {
    const PageGeometry pdfPage = DocxPageFromLayout(options.pageLayout);
    if (!ShowDocxPageDialog(this, options.docxPage, options.docxPageNumbers, pdfPage, palette_)) return;
  } else {
    return;
  }
  // Another page size changes which pages a screen holds, so the preview starts again at the
  // beginning.
  screen_ = 0;
  ApplyHouseStyleChange();
  LayoutMainPanel();
}

void CExportDlg::RunQuoteReview() {
  if (!language::ui::RunQuoteReview(doc_, language::kQuoteListProblems, ::ui::ThemeIndex(theme_), palette_, this)) {
    return;
  }
  // The steps run in this order because each feeds the next: the counts are taken from the changed
  // document, the snapshot gives the preview its new text, and the controls then show the new
  // counts. Without a fresh snapshot the pages would still show the old quotes.
  quoteFixesApplied_ = true;
  ReanalyseQuotes();
  TakeBookSnapshot();
  RefreshDialogControls();
  RequestPreview(true);
}

// ---- Previews ---------------------------------------------------------------

void CExportDlg::TakeBookSnapshot() {
  // Takes the copy of the book that previews are built from, so it must run again whenever the
  // document's text changes. PDF and DOCX requests copy the snapshot as a whole.
  BookData snapshot = blockview::SnapshotBookData(doc_.book);
  // The pictures are collected from the snapshot before it is moved away below.
  pictures_ = document::PreviewPicturesOf(snapshot, doc_);
  if (format_ == kExportEpub) {
    // For an EPUB the blocks are kept apart from the rest of the book, so that RenderEpubScreen
    // can lay out just as many as a screen needs. The renderer is dropped because it was set up
    // for the earlier contents.
    epubBase_ = doc_.book;
    epubBlocks_ = std::move(epubBase_.blocks);
    epubBase_.blocks.clear();
    epubRangeEnd_ = NextPreviewChunk(epubBlocks_, 0);
    epubRenderer_.reset();
  } else {
    snapshot_ = std::move(snapshot);
  }
}

bool CExportDlg::SingleSided() const { return ExportPageForFormat(format_, editing_.Options()).binding != 0; }

// The list can hold numbers of zero or less for places without a page, so callers filter for
// positive ones. It depends on the current screen and on the number of pages shown.
std::vector<int32_t> CExportDlg::VisiblePages() const {
  return VisiblePageNumbers(format_, pagesPerScreen_, SingleSided(), screen_);
}

// Lays out the slots for the current screen and sends the worker a new request, or draws an EPUB
// screen at once. Pass true for a change by the user, which forgets the initials already tried.
// ApplyPreviewResult passes false when it rebuilds: clearing the letters there would let one that
// cannot be made ask for builds without end.
void CExportDlg::RequestPreview(bool resetLetters) {
  if (resetLetters) pageLetters_.clear();
  if (format_ == kExportEpub) {
    RenderEpubScreen();
    return;
  }
  const PageLayout page = ExportPageForFormat(format_, editing_.Options());
  const wxSize client = pane_->GetClientSize();
  const PageGrid grid = LayoutPageGrid(client.x, client.y, page.trimWidth, page.trimHeight, pagesPerScreen_,
                                       SingleSided(), screen_, S(16));
  // Slots that have not moved keep their bitmaps, so the old pages stay on view until the new ones
  // arrive.
  pane_->SetPages(grid.slots);
  scale_ = grid.scale;
  typeset::PreviewRequest request;
  // Raising the number makes every earlier request out of date, and OnPreviewDone drops those
  // results when they come in.
  request.generation = ++pageGeneration_;
  request.sample = sampleText_;
  request.book = sampleText_ ? MakeSamplePreviewBook(editing_.Style()) : snapshot_;
  // The options are applied to the request's own copy of the book, so the snapshot stays as taken
  // and can serve the next request with other options.
  ApplyExportOptions(request.book, format_, editing_.Options(), editing_.Style());
  for (int32_t number : VisiblePages()) {
    if (number > 0) request.pages.push_back(number);
  }
  request.pixelsPerPoint = scale_;
  // The hint belongs to the real book, so the sample text goes without it.
  request.widestFolioHint = sampleText_ ? 0 : widestFolioHint_;
  FillPreviewRequest(request, pageResources_, pictures_, documentPath_);
  pageBuilder_.Submit(std::move(request));
  building_ = true;
  UpdatePager();
}

void CExportDlg::OnPreviewDone() {
  // Takes all waiting results in one go. A later queued call may then find none, which does no
  // harm.
  while (std::unique_ptr<typeset::PreviewResult> result = pageBuilder_.TakeResult()) {
    const bool current = result->generation != 0 && result->generation == pageGeneration_;
    if (!pageBuilder_.TimingLogPath().empty()) {
      // The longest line fits: 13 characters before the number, up to 20 digits, a space,
      // "dropped", the line end and the closing zero make 43 of the 64 bytes.
      char line[64];
      std::snprintf(line, sizeof line, "received gen=%llu %s\n", static_cast<unsigned long long>(result->generation),
                    current ? "drawn" : "dropped");
      typeset::AppendPreviewTimingLine(pageBuilder_.TimingLogPath(), line);
    }
    if (current) ApplyPreviewResult(*result);
  }
}

void CExportDlg::ApplyPreviewResult(const typeset::PreviewResult& result) {
  bool rebuild = false;
  // A rebuild follows only when none of the missing letters has been tried since the last reset.
  // If A and Q are missing and A was tried before, no build follows. That ends the loop when a
  // plate cannot be made.
  if (!result.missingLetters.empty() &&
      std::none_of(result.missingLetters.begin(), result.missingLetters.end(),
                   [this](char16_t letter) { return pageLetters_.contains(letter); })) {
    pageLetters_.insert(result.missingLetters.begin(), result.missingLetters.end());
    pageResources_.MakeDropCapPlates(result.missingLetters);
    rebuild = true;
  }
  std::vector<int32_t> listed;
  for (int32_t number : VisiblePages()) {
    if (number > 0) listed.push_back(number);
  }
  // The highest page on the screen is compared with the count. With pages 6 to 9 on view and a
  // count of 8, this is the last screen and the last page is 8. With a count of 10 the book goes
  // on, and the last page stays unknown as -1.
  const int32_t lastListed = listed.empty() ? 0 : *std::max_element(listed.begin(), listed.end());
  lastScreen_ = lastListed >= result.pageCount;
  // A build stops after the last page asked for: a count beyond it says
  // only that the book goes on.
  if (result.nothing) {
    lastPage_ = 0;
  } else if (result.error.empty()) {
    lastPage_ = lastScreen_ ? result.pageCount : -1;
  }
  // Results are matched to page numbers by position, because the request listed the pages with the
  // same filter in the same order. The generation check in OnPreviewDone makes sure the screen is
  // still the one asked for. A page without width lies past the end, which also marks the last
  // screen.
  for (size_t i = 0; i < listed.size() && i < result.pages.size(); ++i) {
    pane_->SetPageImage(listed[i], result.pages[i]);
    if (result.pages[i].width < 1) lastScreen_ = true;
  }
  if (result.nothing) {
    lastScreen_ = true;
    pane_->ClearPages();
    pane_->SetMessage(u"Nothing to preview.");
  } else if (!result.error.empty()) {
    pane_->SetMessage(platform::Utf8ToUtf16(result.error));
  } else {
    pane_->SetMessage(publish::UndrawnPicturesText(doc_.book, result.undrawnPictures));
  }
  shownGeneration_ = result.generation;
  pane_->Refresh(false);
  // The building note stays on when a second build follows for the new initials. The pages just
  // received are shown in the meantime.
  building_ = rebuild;
  if (rebuild) RequestPreview(false);
  UpdatePager();
}

// Switches between one and four pages and keeps the reader's place: the first page now on view
// decides which screen comes next. With page 6 alone on view, switching to four opens the screen
// that holds page 6. An EPUB has no such choice.
void CExportDlg::SetPagesPerScreen(int n) {
  if (format_ == kExportEpub) return;
  n = n == 1 ? 1 : 4;
  if (n == pagesPerScreen_) return;
  int first = 1;
  for (int32_t number : VisiblePages()) {
    if (number > 0) {
      first = number;
      break;
    }
  }
  // Changed only after the loop above, because VisiblePages uses the old value to find the page.
  pagesPerScreen_ = n;
  if (settings_) settings_->WriteInt(u"Publish", u"PreviewPages", n);
  screen_ = ScreenShowingPage(first, n, SingleSided());
  lastScreen_ = false;
  pane_->ClearPages();
  RequestPreview(true);
}

void CExportDlg::UpdatePager() {
  const bool epub = format_ == kExportEpub;
  one_->Show(!epub);
  four_->Show(!epub);
  for (::ui::CThemedButtonCtrl* button : {one_, four_}) {
    // True for the button that matches the setting: both comparisons hold for the first button at
    // one page, and both fail for the other at four.
    const bool current = (button == one_) == (pagesPerScreen_ == 1);
    button->fillColor = current ? palette_.SelectionBack : BlendColor(palette_.PanelBack, palette_.WindowBack, 0.5);
    button->borderColor = current ? palette_.Accent : palette_.Border;
    button->Refresh(false);
  }
  previous_->Enable(screen_ > 0);
  next_->Enable(!lastScreen_);
  pagerLabel_->SetLabel(ToWx(PagerPositionText(format_, screen_, VisiblePages(), lastPage_)));
  buildingLabel_->SetLabel(building_ ? "Building..." : "");
  if (format_ == kExportEpub) {
    caption_->SetLabel("EPUB readers lay out their own pages; this shows the style.");
  } else if (format_ == kExportDocx) {
    caption_->SetLabel("Word lays out its own pages; this is approximate.");
  } else {
    caption_->SetLabel(sampleText_ ? "The sample text in this style." : "Your book in this style.");
  }
}

// Draws one screen of the EPUB into a bitmap and gives it to the pane. It lays out the book from
// the start, adding blocks until the wanted screen and the start of the next are known, then
// scrolls there and paints over the cut lines at both edges. It may lower screen_ when the book
// has fewer screens than asked for.
void CExportDlg::RenderEpubScreen() {
  const int W = S(600), H = S(800);
  const BookData sample = sampleText_ ? MakeSamplePreviewBook(editing_.Style()) : BookData{};
  const std::vector<BookBlock>& source = sampleText_ ? sample.blocks : epubBlocks_;
  const BookData& base = sampleText_ ? sample : epubBase_;
  // Starts with as many blocks as an earlier call needed, and at least the first chunk, so that
  // paging onward does not grow the range from nothing each time. The sample text is short and is
  // laid out whole.
  size_t n = sampleText_ ? source.size() : std::min(source.size(), std::max(epubRangeEnd_, NextPreviewChunk(source, 0)));
  cairo_surface_t* bitmap = cairo_image_surface_create(CAIRO_FORMAT_RGB24, W, H);
  const ::ui::ThemePalette white = ::ui::GetThemePalette(0);
  blockview::PaletteColours roles{};
  for (int i = 0; i < ::ui::kPaletteRoleCount; ++i) roles[size_t(i)] = ::ui::PaletteRole(white, i);
  EpubScreens screens;
  for (;;) {
    // Each round starts from the untouched base, because the options are applied to the working
    // copy. The copy is a member because the renderer is given its address and is itself kept
    // after this method returns.
    epubWork_ = base;
    epubWork_.blocks.assign(source.begin(), source.begin() + std::ptrdiff_t(n));
    ApplyExportOptions(epubWork_, kExportEpub, editing_.Options(), editing_.Style());
    epubWork_.selectedBlockId = 0;
    epubRenderer_ = std::make_unique<blockview::CBlockRenderer>();
    epubRenderer_->viewRect = {0, 0, W, H};
    epubRenderer_->readingMode = true;
    epubRenderer_->readerReflow = true;
    epubRenderer_->fontPointSize = 11;
    epubRenderer_->pictureAssets = sampleText_ ? nullptr : &doc_.pictures;
    epubRenderer_->SetBook(&epubWork_);
    epubRenderer_->SetTheme(0, roles);
    epubRenderer_->Reflow();
    std::vector<LineSpan> lines;
    for (const blockview::BlockLayout& layout : epubRenderer_->layouts) {
      // A block without text rows counts as a single span, the height of its card.
      if (layout.rows.empty()) {
        lines.push_back({layout.card.top, layout.card.bottom});
        continue;
      }
      for (const blockview::LayoutLine& row : layout.rows) lines.push_back({row.rectangle.top, row.rectangle.bottom});
    }
    screens = EpubScreenStarts(lines, H, screen_);
    // To show screen 2, counted from 0, at least four starts are needed: the fourth proves that
    // the book goes on and the one for screen 3 tells where to stop. Otherwise the loop ends when
    // all the blocks are in.
    if (int(screens.starts.size()) > screen_ + 1 || n >= source.size()) break;
    n = NextPreviewChunk(source, n);
  }
  if (!sampleText_) epubRangeEnd_ = n;
  // A change of style can leave fewer screens than before: with four screens, a request for index
  // 5 shows index 3. The list of starts must not be empty here.
  screen_ = std::min(screen_, int(screens.starts.size()) - 1);
  lastScreen_ = screen_ + 1 >= int(screens.starts.size());
  const int32_t start = screens.starts[size_t(screen_)];
  // Scrolls so that a margin stays above the first line, except at the top of the book. With a
  // start of 810 and a margin of 20 the scroll is 790, and the screen's text begins at 20.
  epubRenderer_->scrollY = std::max(0, start - screens.margin);
  cairo_t* cr = cairo_create(bitmap);
  epubRenderer_->Draw(cr);
  const int32_t shownStart = start - epubRenderer_->scrollY;
  ::ui::SetSourceColor(cr, white.WindowBack);
  // Covers what the scroll leaves above the first line, where the end of the previous screen would
  // show. The block below does the same at the foot: with a scroll of 790 and the next screen
  // starting at 1580, everything from 790 down to 800 is painted over.
  cairo_rectangle(cr, 0, 0, W, shownStart);
  cairo_fill(cr);
  if (!lastScreen_) {
    const int32_t nextStart = screens.starts[size_t(screen_) + 1] - epubRenderer_->scrollY;
    cairo_rectangle(cr, 0, nextStart, W, H - nextStart);
    cairo_fill(cr);
  }
  cairo_destroy(cr);
  cairo_surface_flush(bitmap);
  pane_->ClearPages();
  // The pane takes over the bitmap and frees it later, so it is not destroyed here.
  pane_->SetPicture(bitmap);
  pane_->SetMessage(epubWork_.blocks.empty() ? u"Nothing to preview." : u"");
  ++shownGeneration_;
  building_ = false;
  UpdatePager();
}

// Keeps one thumbnail build going at a time, with thumbnailInFlight_ as the lock. Each finished
// build calls this again, so the chain runs until NextThumbnailId has nothing left. It is told
// which cards have a picture and which have failed.
void CExportDlg::RequestNextThumbnail() {
  if (!thumbnailInFlight_.empty()) return;
  const std::string id = NextThumbnailId(
      editing_.Options().customStyle.has_value(), gallery_->Family(), BuiltInPresetEntries(format_),
      SavedPresetEntries(editing_.Saved()), [this](const std::string& id) { return gallery_->HasThumbnail(id); },
      [this](const std::string& id) { return failedThumbnails_.contains(id); });
  if (id.empty()) return;
  thumbnailInFlight_ = id;
  // Remembers the state of the custom slot, so that OnThumbnailDone can tell whether the slot
  // changed during the build.
  customCounterAtSubmission_ = editing_.CustomGeneration();
  thumbnailLetters_.clear();
  RenderThumbnail(id);
}

// Looks the style up in a fixed order: the custom slot, then the saved styles, then the built-in
// ones. It also serves the rebuild after missing initials, and so leaves the list of tried letters
// alone.
void CExportDlg::RenderThumbnail(const std::string& id) {
  HouseStyle style;
  if (id == "custom" && editing_.Options().customStyle) {
    style = *editing_.Options().customStyle;
  } else if (const model::SavedHouseStyle* saved = model::FindSavedHouseStyle(editing_.Saved(), id)) {
    style = saved->style;
  } else {
    style = model::FindBuiltInHouseStyle(id);
  }
  typeset::PreviewRequest request;
  request.generation = ++thumbnailGeneration_;
  request.sample = true;
  request.book = MakeSamplePreviewBook(style);
  ApplyExportOptions(request.book, format_, editing_.Options(), style);
  request.pages = {1};
  // Aims at a picture 120 wide before scaling: a page 432 wide gives about 0.28 pixels a point.
  // Widths under 72 count as 72, which keeps the scale from growing without limit.
  request.pixelsPerPoint = S(120) / std::max(72.0, request.book.pageLayout.trimWidth);
  FillPreviewRequest(request, thumbnailResources_, {}, u"");
  thumbnailBuilder_.Submit(std::move(request));
}

void CExportDlg::OnThumbnailDone() {
  while (std::unique_ptr<typeset::PreviewResult> result = thumbnailBuilder_.TakeResult()) {
    // Besides results that are out of date, this drops any that come when no thumbnail is being
    // waited for.
    if (result->generation == 0 || result->generation != thumbnailGeneration_ || thumbnailInFlight_.empty()) continue;
    if (!result->missingLetters.empty() &&
        std::none_of(result->missingLetters.begin(), result->missingLetters.end(),
                     [this](char16_t letter) { return thumbnailLetters_.contains(letter); })) {
      thumbnailLetters_.insert(result->missingLetters.begin(), result->missingLetters.end());
      thumbnailResources_.MakeDropCapPlates(result->missingLetters);
      // The id stays in flight during the rebuild, so no other thumbnail can start before this one
      // is done.
      RenderThumbnail(thumbnailInFlight_);
      continue;
    }
    const std::string id = thumbnailInFlight_;
    // If the custom slot changed during the build, the picture shows an old style. It is neither
    // stored nor counted as a failure, so the request below can choose the Custom card again.
    if (!(id == "custom" && editing_.CustomGeneration() != customCounterAtSubmission_)) {
      if (result->pages.size() != 1 || result->pages[0].width < 1 || !gallery_->SetThumbnail(id, result->pages[0])) {
        // Marks the style so that it is not built again and again. The mark goes when the custom
        // slot changes or the style is saved anew.
        failedThumbnails_.insert(id);
      }
    }
    // Must be cleared before the next request, which returns at once while an id is set.
    thumbnailInFlight_.clear();
    RequestNextThumbnail();
  }
}

// Runs the dialog and returns 1 when it was confirmed, 2 when the user asked for a title page and
// 0 for any other way out. The result is written for 1 and 2; after 0 it is left untouched.
int RunPublishDialog(wxWindow* parent, CBrindlecastDoc& doc, int format, const ExportOptions& start,
                     ExportOptions& result, bool houseStyleOnly, int theme, const ::ui::ThemePalette& palette,
                     int32_t widestFolioHint, platform::ISettingsStore* settings) {
  CExportDlg dialog(parent, format, start, doc, houseStyleOnly, theme, palette, widestFolioHint, settings);
  const int code = dialog.DoModal();
  if (code != 1 && code != CExportDlg::kAddTitlePage) return 0;
  result = dialog.Options();
  return code == 1 ? 1 : 2;
}

}  // namespace publish::ui
