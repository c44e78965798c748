// The highlight behind found and selected words in the block pane, in every
// theme: painted on the selected card, it stands out from that card and from
// a plain one, and the words on it can be read.
#include <cairo.h>

#include <algorithm>
#include <filesystem>

#include "PaneTestSupport.h"
#include "blockview/ui/BlockFindDialogs.h"
#include "ui/UniversalInputDlg.h"
#include "ui/Color.h"
#include "ui/Theme.h"

namespace panetest {
namespace {

// The colour at (x, y) of an ARGB32 surface, as a 0x00BBGGRR value.
::ui::ColorRef PixelAt(cairo_surface_t* surface, int x, int y) {
  cairo_surface_flush(surface);
  const unsigned char* row = cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface);
  const uint32_t argb = reinterpret_cast<const uint32_t*>(row)[x];
  return ::ui::MakeColor(int((argb >> 16) & 0xFF), int((argb >> 8) & 0xFF), int(argb & 0xFF));
}

using BlockPaneHighlight = PaneFixture;

TEST_F(BlockPaneHighlight, AFoundMatchStandsOutFromTheSelectedAndThePlainCardInEveryTheme) {
  LoadSampleBook(doc_, 1);
  const uint32_t block = doc_.book.blocks[2].id;  // a paragraph without a drop cap
  Open();
  const blockview::LayoutLine& row = Layout(block).rows.front();
  ASSERT_GE(row.atoms.size(), 3u);
  ASSERT_EQ(row.atoms[0].kind, 0);
  ASSERT_EQ(row.atoms[2].kind, 0);
  // Find the block's first two words; the mark fills the blank between them.
  const std::u16string twoWords = row.atoms[0].text + u" " + row.atoms[2].text;
  blockview::ui::SetFindDialogRunner([&](::ui::CUniversalUXInputDlg& dialog) {
    dialog.fields[0].value = twoWords;
    return int(wxID_OK);
  });
  ASSERT_TRUE(pane_->ShowFindDialog());
  blockview::ui::SetFindDialogRunner({});
  ASSERT_EQ(doc_.book.selectedBlockId, block);
  ASSERT_EQ(pane_->HighlightFirst(), 0);
  ASSERT_EQ(pane_->HighlightLast(), 1);
  const blockview::Rect first = row.atoms[0].rectangle, second = row.atoms[2].rectangle;
  const int x = (first.right + second.left) / 2, y = (first.top + first.bottom) / 2 - pane_->ScrollY();
  for (int theme = 0; theme < ::ui::kThemeCount; ++theme) {
    SCOPED_TRACE(testing::Message() << "theme " << platform::Utf16ToUtf8(::ui::ThemeName(theme)));
    const ::ui::ThemePalette palette = ::ui::GetThemePalette(theme);
    pane_->SetTheme(theme, palette);
    pane_->PaintNow();
    const ::ui::ColorRef fill = PixelAt(pane_->BackBuffer(), x, y);
    EXPECT_GE(::ui::ContrastRatio(fill, palette.SelectionBack), ::ui::kReadableContrast);
    EXPECT_GE(::ui::ContrastRatio(fill, palette.PanelBack), ::ui::kReadableContrast);
    EXPECT_GE(::ui::ContrastRatio(fill, pane_->renderer.highlightText), ::ui::kBodyTextContrast);
  }
}

// Reading mode shows a paragraph cut into blocks in the rows of the block it
// starts in. A match in a continuing block is marked on those rows (and the
// mark stays while that block is the selected one), and a click on a word
// selects the block the word comes from, marked beside its rows. The
// pictures go to the artifacts folder.
TEST_F(BlockPaneHighlight, AJoinedParagraphMarksAndSelectsTheBlockOfTheWord) {
  doc_.book.blocks.push_back(doc_.NewTextBlock(u"# One", {}));
  doc_.book.blocks.back().structure = kStructureChapter;
  for (const std::u16string_view text :
       {u"The tide came in slowly over the flat sand, and the gulls rose and settled again.",
        u"Far out the boats turned for the harbour as the light went.", u"The lamp was lit at dusk."})
    doc_.book.blocks.push_back(doc_.NewTextBlock(std::u16string(text), {}));
  doc_.book.blocks[2].continuation = kContinuationSpace;
  doc_.book.printStyle.bodyFont = u"Liberation Serif";
  const uint32_t head = doc_.book.blocks[1].id, continuing = doc_.book.blocks[2].id;
  doc_.book.selectedBlockId = head;
  pane_->renderer.readingMode = true;
  Open();
  ASSERT_TRUE(Layout(continuing).rows.empty());

  blockview::ui::SetFindDialogRunner([&](::ui::CUniversalUXInputDlg& dialog) {
    dialog.fields[0].value = u"the harbour";
    return int(wxID_OK);
  });
  ASSERT_TRUE(pane_->ShowFindDialog());
  blockview::ui::SetFindDialogRunner({});
  Settle();
  EXPECT_EQ(doc_.book.selectedBlockId, continuing);
  EXPECT_EQ(pane_->HighlightBlockId(), head);
  std::vector<const blockview::LineAtom*> words;
  for (const blockview::LayoutLine& row : Layout(head).rows)
    for (const blockview::LineAtom& atom : row.atoms)
      if (atom.kind != 2 && atom.kind != 3) words.push_back(&atom);
  ASSERT_GE(pane_->HighlightFirst(), 0);
  ASSERT_LT(size_t(pane_->HighlightLast()), words.size());
  std::u16string marked;
  for (int32_t w = pane_->HighlightFirst(); w <= pane_->HighlightLast(); ++w) marked += words[w]->text + u" ";
  EXPECT_EQ(marked, u"the harbour ");

  // The mark's fill is behind the matched words and not behind the others.
  pane_->PaintNow();
  auto fillAt = [&](const blockview::LineAtom& atom) {
    return PixelAt(pane_->BackBuffer(), atom.rectangle.left + 1, atom.rectangle.top + 1 - pane_->ScrollY());
  };
  const blockview::LineAtom& harbour = *words[pane_->HighlightLast()];
  const blockview::LineAtom& tide = *words[1];
  EXPECT_GE(::ui::ContrastRatio(fillAt(harbour), fillAt(tide)), ::ui::kReadableContrast);
  const std::filesystem::path artifacts = QUILLFERN_ARTIFACTS_DIR;
  std::filesystem::create_directories(artifacts);
  EXPECT_EQ(cairo_surface_write_to_png(pane_->BackBuffer(), (artifacts / "reading-joined-paragraph-find.png").c_str()),
            CAIRO_STATUS_SUCCESS);

  // Clicks on the words select the block each comes from.
  auto centre = [&](const blockview::LineAtom& atom) {
    const blockview::Rect& r = atom.rectangle;
    return wxPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2 - pane_->ScrollY());
  };
  Click(centre(tide));
  Settle();
  EXPECT_EQ(doc_.book.selectedBlockId, head);
  Click(centre(harbour));
  Settle();
  EXPECT_EQ(doc_.book.selectedBlockId, continuing);

  // The selection mark stands beside the rows of the selected block only.
  ASSERT_NE(harbour.rectangle.top, tide.rectangle.top);
  pane_->PaintNow();
  const int markX = Layout(head).card.left - 13;
  auto markAt = [&](const blockview::LineAtom& atom) {
    return PixelAt(pane_->BackBuffer(), markX, centre(atom).y);
  };
  const ::ui::ColorRef background = PixelAt(pane_->BackBuffer(), markX - 20, centre(tide).y);
  EXPECT_NE(markAt(harbour), background);
  EXPECT_EQ(markAt(tide), background);
  EXPECT_EQ(cairo_surface_write_to_png(pane_->BackBuffer(), (artifacts / "reading-joined-paragraph-select.png").c_str()),
            CAIRO_STATUS_SUCCESS);

  // Text select mode picks the words of the selected continuing block in the
  // rows that show them.
  pane_->SetTextSelectMode(true);
  Click(centre(harbour));
  EXPECT_EQ(pane_->HighlightBlockId(), head);
  EXPECT_EQ(pane_->HighlightFirst(), int32_t(std::find(words.begin(), words.end(), &harbour) - words.begin()));
  EXPECT_EQ(pane_->renderer.GetSelectedText().substr(0, 7), u"harbour");
  pane_->SetTextSelectMode(false);
}

}  // namespace
}  // namespace panetest
