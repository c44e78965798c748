// The quote review dialog: its list, legend, preview and the applied fixes.
#include "language/ui/QuoteReviewDialog.h"

#include <wx/stc/stc.h>

#include <algorithm>

#include "document/BookSettings.h"
#include "document/BrindlecastDoc.h"
#include "language/ui/QuoteIndicators.h"
#include "platform/TextConvert.h"
#include "platform/ui/CairoWindow.h"
#include "platform/ui/ModalDialog.h"
#include "platform/ui/WxText.h"
#include "ui/DpiScale.h"
#include "ui/Drawing.h"
#include "ui/FormDialog.h"
#include "ui/ProseEditor.h"
#include "ui/TextPainter.h"
#include "ui/ThemedButtonCtrl.h"
#include "ui/ThemedCheckListCtrl.h"
#include "ui/ThemedScintillaCtrl.h"
#include "ui/ThemedStaticCtrl.h"
#include "ui/WxBridge.h"

namespace language::ui {

namespace {

using ::ui::BlendColor;
using ::ui::ColorRef;
using ::ui::MakeColor;
using ::ui::ScaleForDpi;
using platform::ui::ToWx;

// Lists quote problems with proposed fixes, previews the selected one in its paragraph and applies
// the ticked ones to the document. RunQuoteReview gathers paragraphs and items for the chosen mode
// and hands both to the dialog. Each list row stores an index into the items, and each item an
// index into the paragraphs; the preview and Apply follow this chain back from a row. Marks are
// held as UTF-16 positions and turned into UTF-8 bytes just for the preview editor. The final
// result tells whether fixes were applied, not whether OK was pressed.
constexpr ColorRef kLiveChipColour = MakeColor(148, 53, 60);
// The version tabs' colours, by version number - 1 modulo 7.
constexpr ColorRef kVersionColours[7] = {MakeColor(64, 149, 167), MakeColor(61, 89, 171), MakeColor(70, 50, 153),
                                         MakeColor(139, 60, 185), MakeColor(163, 116, 70), MakeColor(121, 131, 48),
                                         MakeColor(36, 120, 37)};

std::u16string Decimal(uint64_t value) { return platform::Utf8ToUtf16(std::to_string(value)); }

struct LegendChip {
  std::u16string text;
  ColorRef colour;
  bool pointsLeft;
};

}  // namespace

// The chips that say which versions the list holds, right-aligned in their
// strip; those that do not fit are counted in a "+N" at the end.
class QuoteLegendStrip : public platform::ui::CairoWindow {
 public:
  QuoteLegendStrip(wxWindow* parent, std::vector<LegendChip> chips, const ::ui::ThemePalette& palette)
      : CairoWindow(parent, wxID_ANY), chips_(std::move(chips)), palette_(palette) {}

  // The width the chips take in a strip at most `width` wide and `height` high.
  int UsedWidth(int width, int height) const { return FitChips(width, height).used; }

 protected:
  void Draw(cairo_t* cr, int width, int height) override {
    ::ui::FillRect(cr, ::ui::Rect{0, 0, width, height}, palette_.WindowBack);
    // The strip was made as wide as UsedWidth asked, and that width includes the "+N" room, so
    // fitting again here gives the same chips as when the dialog was laid out.
    const Fit fit = FitChips(width, height);
    const size_t shown = fit.widths.size();
    int x = width - fit.used;
    for (size_t i = 0; i < shown; ++i) {
      DrawChip(cr, chips_[i], ::ui::Rect{x, 2, x + fit.widths[i], height - 2}, font_);
      x += fit.widths[i] + kGap;
    }
    if (shown < chips_.size()) {
      ::ui::DrawTextInRect(cr, font_, u"+" + Decimal(chips_.size() - shown), ::ui::Rect{x, 2, width, height - 2},
                           palette_.Text, ::ui::kTextVCenter);
    }
  }

 private:
  static constexpr int kGap = 6;
  struct Fit {
    std::vector<int> widths;  // of the chips shown
    int used = 0;             // with the "+N" room when some are left out
  };

  Fit FitChips(int width, int height) const {
    const ::ui::TextMeasurer& measure = ::ui::DefaultTextMeasurer();
    const int chipHeight = height - 4;
    std::vector<int> widths;
    // Besides its text a chip takes 20 for padding and half its height for the tip: in a strip 28
    // high the chip is 24 high, so a text 60 wide gives 60 + 20 + 12 = 92.
    for (const LegendChip& chip : chips_) widths.push_back(measure.TextWidth(font_, chip.text) + 20 + chipHeight / 2);
    const auto total = [&](size_t count) {
      int sum = 0;
      for (size_t i = 0; i < count; ++i) sum += widths[i] + (i ? kGap : 0);
      return sum;
    };
    // Room is measured for three digits, because the number of chips left out isn't known before
    // the fit.
    const int moreWidth = measure.TextWidth(font_, u"+999") + kGap;
    // Chips are dropped from the end until the rest fit beside the "+N", but one is kept however
    // wide it is. With three chips of 92, a "+N" room of 40 and a width of 250, three need 288 and
    // two need 190 + 40 = 230, so two are shown and used is 230.
    size_t shown = chips_.size();
    while (shown > 1 && total(shown) + (shown < chips_.size() ? moreWidth : 0) > width) --shown;
    Fit fit;
    fit.widths.assign(widths.begin(), widths.begin() + static_cast<ptrdiff_t>(shown));
    fit.used = total(shown) + (shown < chips_.size() ? moreWidth : 0);
    return fit;
  }

  void DrawChip(cairo_t* cr, const LegendChip& chip, const ::ui::Rect& r, const ::ui::FontSpec& font) {
    // The tip is half as wide as the chip is high, so its edges slant at about 45 degrees. For a
    // left-pointing chip from (0, 2) to (92, 26) tip is 12: the outline starts at (0, 14), goes up
    // to (12, 2) and round the body to (12, 26).
    const int tip = r.Height() / 2;
    std::vector<::ui::Point> points;
    if (chip.pointsLeft) {
      points = {{r.left, r.top + tip}, {r.left + tip, r.top}, {r.right, r.top}, {r.right, r.bottom},
                {r.left + tip, r.bottom}};
    } else {
      points = {{r.left, r.top}, {r.right - tip, r.top}, {r.right, r.top + tip}, {r.right - tip, r.bottom},
                {r.left, r.bottom}};
    }
    ::ui::FillPolygon(cr, points, chip.colour);
    ::ui::Rect text = r;
    // The tip is left out of the text's box, so the text is centred in the straight part of the
    // chip.
    if (chip.pointsLeft) text.left += tip; else text.right -= tip;
    ::ui::DrawTextInRect(cr, font, chip.text, text, 0xFFFFFF, ::ui::kTextCenter | ::ui::kTextVCenter);
  }

  std::vector<LegendChip> chips_;
  ::ui::ThemePalette palette_;
  ::ui::FontSpec font_{"Sans", ScaleForDpi(12), 600};
};

CQuoteReviewDlg::CQuoteReviewDlg(CBrindlecastDoc& doc, std::vector<QuoteCheckParagraph> paragraphs,
                                 std::vector<QuoteReviewItem> items, int mode, std::u16string title,
                                 std::u16string okText, ::ui::ThemeIndex theme, const ::ui::ThemePalette& palette,
                                 wxWindow* parent)
    : doc_(doc), paragraphs_(std::move(paragraphs)), items_(std::move(items)), mode_(mode),
      okText_(std::move(okText)), theme_(theme), palette_(palette) {
  Create(parent, wxID_ANY, ToWx(title));
  SetBackgroundColour(::ui::ToWxColour(palette_.WindowBack));
  // Set before Build, which passes GetFont() on to the info line, the caption and the buttons.
  SetFont(::ui::DialogTemplateFont().Scaled(1.3f));
  Build();
}

// Positions count from 1, so the third block gives 3; 0 means that the book has no block with this
// id.
int CQuoteReviewDlg::BlockPosition(uint32_t blockId) const {
  const auto& blocks = doc_.book.blocks;
  const auto found = std::find_if(blocks.begin(), blocks.end(), [blockId](const BookBlock& b) { return b.id == blockId; });
  return found == blocks.end() ? 0 : static_cast<int>(found - blocks.begin()) + 1;
}

void CQuoteReviewDlg::Build() {
  const int margin = ScaleForDpi(12);
  const int width = ScaleForDpi(900);
  const int stripHeight = ScaleForDpi(28);
  const bool convert = mode_ == kQuoteListChanges;

  // The book's style and what the list covers, with the legend beside it.
  const uint8_t style = doc_.book.quoteStyle;
  const std::u16string styleName =
      style == 1 ? u"British Smart Quotes" : style == 2 ? u"Straight" : u"US Smart Quotes";
  const std::u16string info =
      items_.empty() ? u"No quote problems."
                     : u"This book uses: " + styleName +
                           (convert ? u"  \u2014  every version of every block" : u"  \u2014  the live version of each block");
  info_ = new ::ui::CThemedStaticCtrl(this, wxID_ANY, ToWx(info), wxPoint(margin, margin), wxSize(width, stripHeight));
  info_->backColor = palette_.WindowBack;
  info_->textColor = palette_.Text;
  info_->SetFont(GetFont());

  std::vector<LegendChip> chips;
  if (convert) {
    size_t versions = 0;
    for (const BookBlock& block : doc_.book.blocks) {
      if (block.kind == kBlockText) versions = std::max(versions, block.versions.size());
    }
    // One chip for each version number up to the largest count among the text blocks. The colours
    // repeat after seven: version 8 takes (8 - 1) % 7 = 0, the first one again.
    for (size_t n = 1; n <= versions; ++n) chips.push_back({u"Version " + Decimal(n), kVersionColours[(n - 1) % 7], false});
  } else {
    chips.push_back({u"Live Version", kLiveChipColour, true});
  }
  // The legend takes at most the strip's right half; the info line the rest.
  legend_ = new QuoteLegendStrip(this, std::move(chips), palette_);
  // FitChips keeps one chip even when it is too wide, so the result is capped once more here.
  const int legendWidth = std::min(legend_->UsedWidth(width / 2, stripHeight), width / 2);
  legend_->SetSize(margin + width - legendWidth, margin, legendWidth, stripHeight);
  info_->SetSize(width - legendWidth - ScaleForDpi(12), stripHeight);

  list_ = new ::ui::CThemedCheckListCtrl(this, 2501);
  const ::ui::ThemePalette& p = palette_;
  list_->SetColors({p.InputBack, p.Text, p.SecondaryText, p.SelectionBack, p.Text, p.Border, p.PanelBack,
                    p.SecondaryText, p.InputBorder, p.Border, p.InputBack, p.Text});
  list_->AddColumn(u"Block", ::ui::kColumnFixed, ScaleForDpi(84));
  list_->AddColumn(u"Version", ::ui::kColumnFixed, ScaleForDpi(convert ? 130 : 84));
  list_->AddColumn(u"Chapter", ::ui::kColumnStretch, 2);
  list_->AddColumn(u"Problem", ::ui::kColumnFixed, ScaleForDpi(170));
  list_->AddColumn(u"Text", ::ui::kColumnStretch, 7);
  list_->AddColumn(u"Fix", ::ui::kColumnFixed, ScaleForDpi(70));
  for (size_t i = 0; i < items_.size(); ++i) {
    const QuoteReviewItem& item = items_[i];
    const QuoteCheckParagraph& paragraph = paragraphs_.at(item.paragraphIndex);
    const char16_t suggestion = QuoteSuggestion(item.mark);
    const int row = list_->AddRow();
    list_->SetCellText(row, 0, Decimal(BlockPosition(paragraph.blockId)));
    list_->SetCellText(row, 1, convert ? u"Version " + Decimal(paragraph.versionNumber) +
                                             (paragraph.live ? u" (live)" : u"")
                                       : u"Live");
    list_->SetCellText(row, 2, QuoteChapterLabel(doc_.book, paragraph.chapterNumber));
    list_->SetCellText(row, 3, QuoteProblemShortName(item.mark.problem, style));
    list_->SetCellText(row, 4, item.context);
    list_->SetCellText(row, 5, std::u16string(1, item.mark.character) + u"  >  " + std::u16string(1, suggestion));
    ::ui::CheckListRow& shown = list_->rows[row];
    // The preview and Apply find the item through this index, so they don't depend on the row's
    // place in the list.
    shown.userData = static_cast<int64_t>(i);
    const bool uncertain = item.mark.certainty == kQuoteUncertain;
    shown.markColor = uncertain ? p.BlueTint : p.AmberTint;
    // Certain problems start ticked, while uncertain ones wait for the user to decide. A mark
    // whose suggestion is the character already there starts unticked too, as it has nothing to
    // apply.
    shown.checked = !uncertain && suggestion != item.mark.character;
  }
  // Each top edge builds on the one above, so a changed height moves what follows. Unscaled, the
  // list starts at 12 + 28 + 4 = 44, the caption at 44 + 300 + 6 = 350, the preview at 350 + 24 +
  // 2 = 376 and the buttons at 376 + 190 + 12 = 578; the client height comes to 578 + 32 + 12 =
  // 622.
  const int listTop = margin + stripHeight + ScaleForDpi(4);
  const int listHeight = ScaleForDpi(300);
  list_->SetSize(margin, listTop, width, listHeight);
  list_->SetSelectionChangedCallback([this](int row) { ShowItemPreview(row); });

  const int captionTop = listTop + listHeight + ScaleForDpi(6);
  caption_ = new ::ui::CThemedStaticCtrl(this, wxID_ANY, wxString(), wxPoint(margin, captionTop),
                                         wxSize(width, ScaleForDpi(24)));
  caption_->backColor = palette_.WindowBack;
  caption_->textColor = palette_.Text;
  caption_->SetFont(GetFont());
  const int previewTop = captionTop + ScaleForDpi(24) + ScaleForDpi(2);
  const int previewHeight = ScaleForDpi(190);
  preview_ = new ::ui::CThemedScintillaCtrl(this, 2502, wxPoint(margin, previewTop), wxSize(width, previewHeight));
  preview_->ConfigureForProse(11);
  ::ui::ApplyEditorTheme(preview_, palette_, theme_);
  ApplyQuoteIndicatorColours(*preview_->editor, palette_);
  preview_->editor->SetReadOnly(true);

  const int buttonsTop = previewTop + previewHeight + ScaleForDpi(12);
  const int buttonWidth = ScaleForDpi(110);
  const int buttonHeight = ScaleForDpi(32);
  const int right = margin + width;
  ok_ = new ::ui::CThemedButtonCtrl(this, wxID_OK, ToWx(OkText()),
                                    wxPoint(right - 2 * buttonWidth - ScaleForDpi(12), buttonsTop),
                                    wxSize(buttonWidth, buttonHeight));
  cancel_ = new ::ui::CThemedButtonCtrl(this, wxID_CANCEL, "Cancel", wxPoint(right - buttonWidth, buttonsTop),
                                        wxSize(buttonWidth, buttonHeight));
  for (::ui::CThemedButtonCtrl* button : {ok_, cancel_}) {
    button->fillColor = BlendColor(palette_.PanelBack, palette_.WindowBack, 0.5);
    button->textColor = palette_.Text;
    button->borderColor = palette_.Border;
    button->hoverColor = palette_.SelectionBack;
    button->pressedColor = BlendColor(palette_.Text, palette_.SelectionBack, 0.15);
    button->SetFont(GetFont());
  }
  // With nothing to review, Close is the one way out.
  cancel_->Show(!items_.empty());
  // The remaining button takes the hidden Cancel button's place at the right edge.
  if (items_.empty()) ok_->Move(right - buttonWidth, buttonsTop);
  SetClientSize(width + 2 * margin, buttonsTop + buttonHeight + margin);
  if (GetParent()) CentreOnParent();

  Bind(wxEVT_BUTTON, [this](wxCommandEvent& event) {
    if (event.GetId() == wxID_OK) {
      // With an empty list this collects no fixes, so Close leaves the document as it was.
      Apply();
      EndModal(wxID_OK);
    } else if (event.GetId() == wxID_CANCEL) {
      EndModal(wxID_CANCEL);
    }
  });
  // The char hook reaches the dialog before the focused control handles the key, so Escape cancels
  // even from the list or the preview. Escape with a modifier and other keys pass on.
  Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
    if (event.GetKeyCode() == WXK_ESCAPE && !event.HasAnyModifiers()) {
      EndModal(wxID_CANCEL);
      return;
    }
    event.Skip();
  });
  // Done last because the preview writes to caption_ and preview_, which have to exist by then.
  if (!items_.empty()) {
    list_->SetSelection(0, false);
    list_->ScrollToRow(0);
    ShowItemPreview(0);
  }
}

std::u16string CQuoteReviewDlg::OkText() const { return items_.empty() ? u"Close" : okText_; }

std::u16string CQuoteReviewDlg::InfoText() const { return platform::ui::FromWx(info_->GetLabel()); }

std::u16string CQuoteReviewDlg::PreviewCaption() const { return platform::ui::FromWx(caption_->GetLabel()); }

void CQuoteReviewDlg::ShowItemPreview(int row) {
  if (row < 0 || row >= static_cast<int>(list_->rows.size())) return;
  const QuoteReviewItem& item = items_[static_cast<size_t>(list_->rows[row].userData)];
  const QuoteCheckParagraph& paragraph = paragraphs_.at(item.paragraphIndex);
  caption_->SetLabel(ToWx(u"Block " + Decimal(BlockPosition(paragraph.blockId)) + u"  \u00B7  " +
                          QuoteChapterLabel(doc_.book, paragraph.chapterNumber) + u"  \u00B7  " +
                          (paragraph.live ? u"Live Version" : u"Version " + Decimal(paragraph.versionNumber))));
  wxStyledTextCtrl& editor = *preview_->editor;
  // Scintilla refuses changes to a read-only document even from code, so the lock is lifted while
  // the new text goes in.
  editor.SetReadOnly(false);
  ::ui::SetEditorText(preview_, paragraph.text);
  editor.SetReadOnly(true);
  // The mark's place in the editor's UTF-8 text.
  const std::u16string_view text = paragraph.text;
  // Capping the position keeps substr from throwing; at the very end of the text the mark is then
  // empty.
  const size_t position = std::min<size_t>(item.mark.position, text.size());
  // The text before the mark is converted to find its byte offset. In "é“a" the quote has position
  // 1; "é" takes 2 bytes and the quote 3, so start is 2 and end is 5.
  const int start = static_cast<int>(platform::Utf16ToUtf8(text.substr(0, position)).size());
  const int end = start + static_cast<int>(platform::Utf16ToUtf8(text.substr(position, 1)).size());
  ClearQuoteIndicators(editor);
  MarkQuoteProblem(editor, start, end, item.mark.certainty);
  editor.GotoPos(start);
  editor.EnsureCaretVisible();
}

void CQuoteReviewDlg::Apply() {
  std::vector<document::QuoteFix> fixes;
  for (const ::ui::CheckListRow& row : list_->rows) {
    if (!row.checked) continue;
    const QuoteReviewItem& item = items_[static_cast<size_t>(row.userData)];
    const char16_t suggestion = QuoteSuggestion(item.mark);
    // A row whose suggestion changes nothing is passed over even when it is ticked.
    if (suggestion == item.mark.character) continue;
    // A fix carries the version, the character found and its replacement. Its position is the
    // UTF-16 one from the mark, not the byte offset used in the preview.
    fixes.push_back({paragraphs_.at(item.paragraphIndex).versionId, static_cast<int64_t>(item.mark.position),
                     item.mark.character, suggestion});
  }
  // ApplyQuoteFixes isn't called when no fix was collected, and applied_ is then false.
  applied_ = !fixes.empty() && document::ApplyQuoteFixes(doc_, fixes);
}

// Cancel and Escape end the dialog without running Apply, and OK with no row ticked applies
// nothing, so callers learn from the result whether the book was changed.
bool CQuoteReviewDlg::DoModal() {
  platform::ui::ShowModalDialog(*this);
  return applied_;
}

bool RunQuoteReview(CBrindlecastDoc& doc, int mode, ::ui::ThemeIndex theme, const ::ui::ThemePalette& palette,
                    wxWindow* parent) {
  std::vector<QuoteCheckParagraph> paragraphs;
  std::vector<QuoteReviewItem> items;
  if (mode == kQuoteListChanges) {
    paragraphs = CollectQuoteReviewItems(doc.book.blocks, true);
    // The items refer to paragraphs by index, so the two vectors belong together: reordering or
    // trimming the paragraphs after this would attach items to the wrong text.
    items = ConvertBookQuoteStyle(paragraphs, doc.GetQuoteSettings(), kQuoteListChanges);
  } else {
    document::QuoteReviewFindings review = document::CollectQuoteReview(doc);
    paragraphs = std::move(review.items);
    items = std::move(review.findings);
  }
  const bool convert = mode == kQuoteListChanges;
  CQuoteReviewDlg dialog(doc, std::move(paragraphs), std::move(items), mode,
                         convert ? u"Convert Book to This Style" : u"Review Quotes", convert ? u"Convert" : u"Apply",
                         theme, palette, parent);
  return dialog.DoModal();
}

}  // namespace language::ui
