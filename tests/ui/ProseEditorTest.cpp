// The prose editor container and its helpers on a real editor.
#include <gtest/gtest.h>
#include <wx/clipbrd.h>
#include <wx/dcmemory.h>
#include <wx/textctrl.h>
#include <gtk/gtk.h>

#include <cstdlib>

#include "platform/ui/WxText.h"
#include "tests/ui/UiTestHelpers.h"
#include "ui/DpiScale.h"
#include "ui/EditorContainerModel.h"
#include "ui/ProseEditor.h"
#include "ui/ThemedScintillaCtrl.h"
#include "ui/WxBridge.h"

using namespace ui;

namespace {

struct EditorFixture {
  uitest::TestFrame test{wxSize(400, 300)};
  CThemedScintillaCtrl* box = new CThemedScintillaCtrl(test.frame, 77, wxPoint(0, 0), wxSize(400, 300));
  EditorFixture() { box->ConfigureForProse(11); }
};

}  // namespace

TEST(ProseEditor, Utf8RoundTripAndFreshState) {
  EditorFixture f;
  const std::u16string text = u"\u201CCurly\u201D \u2018quotes\u2019, emoji \U0001F600 and cafe\u0301 \u00E9\nline two";
  SetEditorText(f.box, text);
  EXPECT_EQ(GetEditorText(f.box), text);
  EXPECT_FALSE(f.box->editor->CanUndo());
  EXPECT_FALSE(f.box->editor->GetModify());
  EXPECT_EQ(f.box->editor->GetCurrentPos(), 0);
  EXPECT_EQ(f.box->editor->GetSelectionEnd(), 0);
  f.box->editor->AddTextRaw("x");
  EXPECT_TRUE(f.box->editor->CanUndo());
  SetEditorText(f.box, u"");
  EXPECT_EQ(GetEditorText(f.box), u"");
  EXPECT_FALSE(f.box->editor->CanUndo());
  EXPECT_FALSE(f.box->editor->GetModify());
  EXPECT_EQ(GetEditorText(nullptr), u"");
  SetEditorText(nullptr, u"ignored");
}

TEST(ProseEditor, ProseConfiguration) {
  EditorFixture f;
  wxStyledTextCtrl* e = f.box->editor;
  EXPECT_EQ(e->GetCodePage(), wxSTC_CP_UTF8);
  EXPECT_EQ(e->GetWrapMode(), wxSTC_WRAP_WORD);
  EXPECT_EQ(e->StyleGetSize(wxSTC_STYLE_DEFAULT), 11);
  EXPECT_EQ(e->GetEOLMode(), wxSTC_EOL_LF);
  EXPECT_EQ(e->GetMarginWidth(0), 0);
  EXPECT_EQ(e->GetViewWhiteSpace(), wxSTC_WS_INVISIBLE);
  EXPECT_EQ(e->GetExtraAscent(), 2);
  SetShowWhitespaceSetting(true);
  f.box->ConfigureForProse(14);
  SetShowWhitespaceSetting(false);
  EXPECT_EQ(e->GetViewWhiteSpace(), wxSTC_WS_VISIBLEALWAYS);
  // Line ends show as arrows drawn over the editor, never as its own boxes.
  EXPECT_FALSE(e->GetViewEOL());
}

// The editor places every character, and so its caret, marks and line
// breaks, where the text is drawn: each character's left edge equals the
// drawn width of the text before it, ligature letters ("fi", "ff", "fl") and
// all. Measured here apart from the editor, as its face is drawn.
TEST(ProseEditor, CharactersStandWhereTheTextIsDrawn) {
  EditorFixture f;
  const std::u16string text = u"Netherfield office, a fluffy affair: the very flight";
  SetEditorText(f.box, text);
  wxStyledTextCtrl* e = f.box->editor;
  ASSERT_EQ(e->GetLineCount(), 1) << "the line must not wrap for this test";
  wxBitmap bitmap(8, 8);
  wxMemoryDC dc(bitmap);
  dc.SetFont(wxFont(11, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false, "Segoe UI"));
  const int origin = e->PointFromPosition(0).x;
  int worst = 0;
  std::string where;
  for (size_t i = 1; i < text.size(); ++i) {
    const int drawn = dc.GetTextExtent(platform::ui::ToWx(text.substr(0, i))).x;
    const int placed = e->PointFromPosition(static_cast<int>(i)).x - origin;
    if (std::abs(placed - drawn) > worst) {
      worst = std::abs(placed - drawn);
      where = "\"" + platform::ui::ToWx(text.substr(0, i)).utf8_string() + "\" drawn " + std::to_string(drawn) +
              " px wide, the next character placed at " + std::to_string(placed);
    }
  }
  // Kerning between a character and the next moves an edge by a pixel.
  EXPECT_LE(worst, 1) << where;
}

TEST(ProseEditor, SwitchesThemes) {
  EditorFixture f;
  SetEditorText(f.box, u"It is a truth universally acknowledged.");
  for (ThemeIndex theme : {kThemeCream, kThemeDarkSteel, kThemeCream}) {
    const ThemePalette p = GetThemePalette(theme);
    ApplyEditorTheme(f.box, p, theme);
    SetupSpellingIndicator(f.box, theme);
    wxStyledTextCtrl* e = f.box->editor;
    EXPECT_EQ(e->StyleGetBackground(wxSTC_STYLE_DEFAULT), ToWxColour(p.InputBack));
    EXPECT_EQ(e->StyleGetForeground(0), ToWxColour(p.EditorText));  // copied to every style
    EXPECT_EQ(e->GetCaretForeground(), ToWxColour(p.Caret));
    EXPECT_EQ(e->IndicatorGetForeground(kSpellingIndicator), ToWxColour(theme == kThemeDarkSteel ? 0x5050FF : 0x0000DC));
    EXPECT_EQ(e->IndicatorGetStyle(kSpellingIndicator), wxSTC_INDIC_SQUIGGLE);
    EXPECT_EQ(f.box->vertBar->colors.track, p.ScrollTrack);
    EXPECT_EQ(f.box->corner->fill, p.ScrollTrack);
  }
}

// The colour on screen at a point of a window's client area.
ColorRef ScreenPixel(wxWindow* window, wxPoint at) {
  const wxPoint screen = window->ClientToScreen(at);
  GdkPixbuf* pixel = gdk_pixbuf_get_from_window(gdk_get_default_root_window(), screen.x, screen.y, 1, 1);
  if (!pixel) return 0xFFFFFFFF;
  const guchar* rgb = gdk_pixbuf_get_pixels(pixel);
  const ColorRef colour = MakeColor(rgb[0], rgb[1], rgb[2]);
  g_object_unref(pixel);
  return colour;
}

// A selection shows the theme's inactive colours while another window has
// the focus, and the active ones again when the editor takes it back.
TEST(ProseEditor, SelectionTakesTheInactiveColoursWithoutTheFocus) {
  uitest::TestFrame test{wxSize(400, 300)};
  auto* box = new CThemedScintillaCtrl(test.frame, 77, wxPoint(0, 0), wxSize(400, 200));
  auto* other = new wxTextCtrl(test.frame, 78, "", wxPoint(0, 220), wxSize(200, 30));
  box->ConfigureForProse(11);
  for (ThemeIndex theme : {kThemeCream, kThemeDarkSteel}) {
    SCOPED_TRACE(theme);
    const ThemePalette p = GetThemePalette(theme);
    ApplyEditorTheme(box, p, theme);
    const EditorThemeColors colours = ComputeEditorThemeColors(p, theme);
    ASSERT_NE(colours.selectionBack, colours.inactiveSelectionBack);
    // The colour is read among blanks, where no glyph stands, on a line the
    // caret (with its line's tint) is not on.
    SetEditorText(box, u"Before          after.\nSecond line.");
    box->editor->SetSelection(8, box->editor->PositionFromLine(1) + 2);
    const wxPoint inside((box->editor->PointFromPosition(10).x + box->editor->PointFromPosition(11).x) / 2,
                         box->editor->PointFromPosition(10).y + box->editor->TextHeight(0) / 2);
    const auto shows = [&](ColorRef wanted) {
      return testsupport::WaitUntil("the selection shows its colour", [&] {
        box->editor->Refresh(false);
        return ScreenPixel(box->editor, inside) == wanted;
      });
    };
    other->SetFocus();
    EXPECT_TRUE(shows(colours.inactiveSelectionBack));
    box->editor->SetFocus();
    EXPECT_TRUE(shows(colours.selectionBack));
  }
}

TEST(ProseEditor, ContainerLexerStylesOnScreen) {
  EditorFixture f;
  auto lexer = std::make_shared<CPromptVariableLexer>();
  f.box->AttachLexer(lexer);
  SetEditorText(f.box, u"Use {current_variation} and {other}.");
  f.box->editor->Colourise(0, -1);
  EXPECT_EQ(f.box->editor->GetStyleAt(4), kPromptVarPlaceholder);
  EXPECT_EQ(f.box->editor->GetStyleAt(22), kPromptVarPlaceholder);
  EXPECT_EQ(f.box->editor->GetStyleAt(23), kPromptVarPlain);
  EXPECT_EQ(f.box->editor->GetStyleAt(28), kPromptVarPlain);
  // An edit that completes a placeholder restyles it.
  SetEditorText(f.box, u"Use {current_variatio} now");
  f.box->editor->Colourise(0, -1);
  EXPECT_EQ(f.box->editor->GetStyleAt(4), kPromptVarPlain);
  f.box->editor->InsertText(21, "n");
  f.box->editor->Colourise(0, -1);
  EXPECT_EQ(f.box->editor->GetStyleAt(4), kPromptVarPlaceholder);
  f.box->AttachLexer(lexer);  // attaching the same lexer again is fine
  EXPECT_EQ(f.box->Lexer(), lexer);
}

TEST(ProseEditor, ScrollBarsFollowTheEditor) {
  EditorFixture f;
  SetEditorText(f.box, u"one line");
  f.box->SyncScrollBars();
  EXPECT_FALSE(f.box->vertBar->shown);
  EXPECT_FALSE(f.box->corner->IsShown());
  std::u16string text;
  for (int i = 0; i < 200; ++i) text += u"line\n";
  SetEditorText(f.box, text);
  f.box->SyncScrollBars();
  EXPECT_TRUE(f.box->vertBar->shown);
  EXPECT_TRUE(f.box->vertBar->IsShown());
  EXPECT_FALSE(f.box->horzBar->IsShown());
  const int onScreen = f.box->editor->LinesOnScreen();
  EXPECT_EQ(f.box->vertBar->maxPos, 201 + onScreen - 2);
  EXPECT_EQ(f.box->editor->GetSize().x, 400 - ScaleForDpi(20));
  // A page click on the bar scrolls the editor by a screen.
  f.box->vertBar->pos = onScreen;
  wxScrollEvent page(wxEVT_SCROLL_PAGEDOWN, 2, 0, wxVERTICAL);
  page.SetEventObject(f.box->vertBar);
  f.box->GetEventHandler()->ProcessEvent(page);
  EXPECT_EQ(f.box->editor->GetFirstVisibleLine(), onScreen);
  EXPECT_EQ(f.box->vertBar->pos, onScreen);
  f.box->editor->GotoLine(150);
  f.box->SyncScrollBars();
  EXPECT_EQ(f.box->vertBar->caretMark, 150);
}

TEST(ProseEditor, ClipboardPasteCleansSpaces) {
  EditorFixture f;
  SetEditorText(f.box, u"ab");
  f.box->editor->SetSelection(1, 1);
  bool put = false;
  if (wxTheClipboard->Open()) {
    put = wxTheClipboard->SetData(new wxTextDataObject(platform::ui::ToWx(u"x\u00A0y\u200Bz")));
    wxTheClipboard->Close();
  }
  ASSERT_TRUE(put);
  EXPECT_TRUE(PasteClipboardText(f.box->editor));
  EXPECT_EQ(GetEditorText(f.box), u"ax yzb");
  f.box->editor->SetReadOnly(true);
  EXPECT_FALSE(PasteClipboardText(f.box->editor));
  EXPECT_FALSE(PasteClipboardText(nullptr));
  EXPECT_EQ(GetEditorText(f.box), u"ax yzb");
}

// Text pasted from a menu or the primary selection takes the editor's line
// ends, as the editor's own paste gives them.
TEST(ProseEditor, PastedLineEndsBecomeTheEditorsOwn) {
  EditorFixture f;
  SetEditorText(f.box, u"ab");
  f.box->editor->SetSelection(1, 1);
  EXPECT_TRUE(PasteText(*f.box->editor, u"one\r\ntwo\rthree\nfour\r"));
  EXPECT_EQ(GetEditorText(f.box), u"aone\ntwo\nthree\nfour\nb");
  f.box->editor->SetPasteConvertEndings(false);
  f.box->editor->SetSelection(0, 0);
  EXPECT_TRUE(PasteText(*f.box->editor, u"x\r\n"));
  EXPECT_EQ(GetEditorText(f.box).substr(0, 3), u"x\r\n");
}
