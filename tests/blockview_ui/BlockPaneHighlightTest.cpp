// The highlight behind found and selected words in the block pane, in every
// theme: painted on the selected card, it stands out from that card and from
// a plain one, and the words on it can be read.
#include <cairo.h>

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

}  // namespace
}  // namespace panetest
