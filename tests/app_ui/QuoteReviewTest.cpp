// The quote review as a writer uses it: Review Quotes lists the live
// versions' problems with their fixes ticked where they are certain, the
// preview marks the character, Apply is one undo step; Convert Book lists
// every version's marks that the style changes; a book without marks says so.
#include "language/ui/QuoteReviewDialog.h"

#include <gtest/gtest.h>
#include <wx/stc/stc.h>

#include <filesystem>

#include "document/BrindlecastDoc.h"
#include "language/ui/QuoteIndicators.h"
#include "platform/ui/ModalDialog.h"
#include "tests/support/WindowPictures.h"
#include "ui/ThemedCheckListCtrl.h"
#include "ui/ThemedScintillaCtrl.h"
#include "tests/support/DialogGuards.h"

using language::ui::CQuoteReviewDlg;
namespace fs = std::filesystem;

namespace {

struct Book {
  explicit Book(std::initializer_list<const char16_t*> texts) {
    for (const char16_t* text : texts) doc.book.blocks.push_back(doc.NewTextBlock(text, {}));
  }
  std::u16string Live(size_t index) { return doc.book.blocks[index].LiveVersion()->text.str(); }
  CBrindlecastDoc doc;
};

// Runs the review with `respond` answering the dialog; true when the book
// changed.
bool Review(Book& book, int mode, std::function<int(CQuoteReviewDlg&)> respond,
            ::ui::ThemeIndex theme = ::ui::kThemeCream) {
  const testing_support::ModalDialogGuard dialogs(
      [&](wxDialog& dialog) { return respond(dynamic_cast<CQuoteReviewDlg&>(dialog)); });
  return language::ui::RunQuoteReview(book.doc, mode, theme, ::ui::GetThemePalette(theme), nullptr);
}

}  // namespace

TEST(QuoteReviewTest, ReviewListsProblemsAndApplyIsOneUndoStep) {
  Book book({u"Chapter One", u"She said \"hello\" and left.", u"He began: \u201CWait for me."});
  book.doc.book.blocks[0].structure = kStructureChapter;
  const ::ui::ThemePalette palette = ::ui::GetThemePalette(::ui::kThemeCream);
  const bool changed = Review(book, language::kQuoteListProblems, [&](CQuoteReviewDlg& dialog) {
    const auto& rows = dialog.List()->rows;
    EXPECT_EQ(dialog.OkText(), u"Apply");
    EXPECT_EQ(dialog.InfoText(), u"This book uses: US Smart Quotes  \u2014  the live version of each block");
    EXPECT_EQ(rows.size(), 3u);
    if (rows.size() != 3) return wxID_CANCEL;
    EXPECT_EQ(rows[0].cells[0], u"2");
    EXPECT_EQ(rows[0].cells[1], u"Live");
    EXPECT_EQ(rows[0].cells[2], u"Chapter One");
    EXPECT_EQ(rows[0].cells[3], u"Straight quote");
    EXPECT_EQ(rows[0].cells[5], u"\"  >  \u201C");
    EXPECT_EQ(rows[1].cells[5], u"\"  >  \u201D");
    EXPECT_TRUE(rows[0].checked && rows[1].checked);
    // The unclosed quote is a question for the writer: not ticked, blue.
    EXPECT_EQ(rows[2].cells[3], u"Unclosed quote");
    EXPECT_FALSE(rows[2].checked);
    EXPECT_EQ(rows[2].markColor, palette.BlueTint);
    // The preview shows the first finding's paragraph with its mark.
    EXPECT_EQ(dialog.PreviewCaption(), u"Block 2  \u00B7  Chapter One  \u00B7  Live Version");
    wxStyledTextCtrl& editor = *dialog.Preview()->editor;
    EXPECT_EQ(editor.GetText(), "She said \"hello\" and left.");
    editor.SetIndicatorCurrent(language::ui::kCertainQuoteIndicator);
    EXPECT_EQ(editor.IndicatorValueAt(language::ui::kCertainQuoteIndicator, 9), 1);
    EXPECT_EQ(editor.IndicatorValueAt(language::ui::kCertainQuoteIndicator, 10), 0);
    return wxID_OK;
  });
  EXPECT_TRUE(changed);
  EXPECT_EQ(book.Live(1), u"She said \u201Chello\u201D and left.");
  EXPECT_EQ(book.Live(2), u"He began: \u201CWait for me.");
  EXPECT_EQ(book.doc.UndoSteps().size(), 1u);
  book.doc.Undo();
  EXPECT_EQ(book.Live(1), u"She said \"hello\" and left.");
}

TEST(QuoteReviewTest, ConvertListsEveryVersionAndABookWithoutMarksSaysSo) {
  Book book({u"\u201CYes,\u201D she said."});
  book.doc.book.blocks[0].versions.push_back(book.doc.book.blocks[0].versions[0]);
  book.doc.book.blocks[0].versions[1].id = 999;
  book.doc.book.quoteStyle = 1;  // now British
  Review(book, language::kQuoteListChanges, [](CQuoteReviewDlg& dialog) {
    const auto& rows = dialog.List()->rows;
    EXPECT_EQ(dialog.OkText(), u"Convert");
    EXPECT_EQ(rows.size(), 4u);  // two marks in each of two versions
    if (rows.size() == 4) {
      EXPECT_EQ(rows[0].cells[1], u"Version 1 (live)");
      EXPECT_EQ(rows[2].cells[1], u"Version 2");
      EXPECT_EQ(rows[0].cells[5], u"\u201C  >  \u2018");
    }
    return wxID_CANCEL;
  });
  EXPECT_EQ(book.Live(0), u"\u201CYes,\u201D she said.");  // Cancel changes nothing

  Book plain({u"No marks here at all."});
  Review(plain, language::kQuoteListProblems, [](CQuoteReviewDlg& dialog) {
    EXPECT_EQ(dialog.InfoText(), u"No quote problems.");
    EXPECT_EQ(dialog.OkText(), u"Close");
    EXPECT_FALSE(dialog.FindWindow(wxID_CANCEL)->IsShown());
    return wxID_OK;
  });
  EXPECT_TRUE(plain.doc.UndoSteps().empty());
}

// Pictures of the review on a light and a dark theme, for people to look at.
TEST(QuoteReviewTest, PicturesOfTheReview) {
  for (const auto& [theme, name] : {std::pair{::ui::kThemeCream, "quote_review_light.png"},
                                    std::pair{::ui::kThemeDarkSteel, "quote_review_dark.png"}}) {
    Book book({u"Chapter One", u"She said \"hello\" and left.", u"\u2018Twas the night, he wrote, \u201Cand all.",
               u"It\u2019s 5' tall and 'quoted' twice."});
    book.doc.book.blocks[0].structure = kStructureChapter;
    Review(
        book, language::kQuoteListProblems,
        [name = name](CQuoteReviewDlg& dialog) {
          EXPECT_TRUE(testsupport::WriteWindowPicture(dialog, fs::path(QUILLFERN_ARTIFACTS_DIR) / name));
          return wxID_CANCEL;
        },
        theme);
  }
}
