// The book-wide quote review: every finding of the book in one list, the
// paragraph of the selected one shown with its mark, and the ticked fixes
// applied as one undo step. Review Quotes lists the problems of the live
// versions; Convert Book to This Style lists every mark of every version
// whose character the book's style changes.
#pragma once

#include <wx/dialog.h>

#include <string>
#include <vector>

#include "language/QuoteReview.h"
#include "ui/Theme.h"

class CBrindlecastDoc;

namespace ui {
class CThemedButtonCtrl;
class CThemedCheckListCtrl;
class CThemedScintillaCtrl;
class CThemedStaticCtrl;
}  // namespace ui

namespace language::ui {

class QuoteLegendStrip;

class CQuoteReviewDlg : public wxDialog {
 public:
  CQuoteReviewDlg(CBrindlecastDoc& doc, std::vector<QuoteCheckParagraph> paragraphs,
                  std::vector<QuoteReviewItem> items, int mode, std::u16string title, std::u16string okText,
                  ::ui::ThemeIndex theme, const ::ui::ThemePalette& palette, wxWindow* parent);

  // Runs the dialog; true when its OK button changed the book.
  bool DoModal();

  ::ui::CThemedCheckListCtrl* List() const { return list_; }
  ::ui::CThemedScintillaCtrl* Preview() const { return preview_; }
  std::u16string InfoText() const;
  std::u16string PreviewCaption() const;
  std::u16string OkText() const;
  // Shows the paragraph of list row `row` with its mark.
  void ShowItemPreview(int row);

 private:
  void Build();
  void Apply();
  // The book position of block `blockId`, counted from 1; 0 when it is gone.
  int BlockPosition(uint32_t blockId) const;

  CBrindlecastDoc& doc_;
  std::vector<QuoteCheckParagraph> paragraphs_;
  std::vector<QuoteReviewItem> items_;
  int mode_ = kQuoteListProblems;
  std::u16string okText_;
  ::ui::ThemeIndex theme_;
  ::ui::ThemePalette palette_;
  bool applied_ = false;

  ::ui::CThemedStaticCtrl* info_ = nullptr;
  QuoteLegendStrip* legend_ = nullptr;
  ::ui::CThemedCheckListCtrl* list_ = nullptr;
  ::ui::CThemedStaticCtrl* caption_ = nullptr;
  ::ui::CThemedScintillaCtrl* preview_ = nullptr;
  ::ui::CThemedButtonCtrl* ok_ = nullptr;
  ::ui::CThemedButtonCtrl* cancel_ = nullptr;
};

// Review Quotes (`mode` kQuoteListProblems) or Convert Book to This Style
// (kQuoteListChanges) over the book; true when the book changed.
bool RunQuoteReview(CBrindlecastDoc& doc, int mode, ::ui::ThemeIndex theme, const ::ui::ThemePalette& palette,
                    wxWindow* parent);

}  // namespace language::ui
