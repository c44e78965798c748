/*
 * Carries text between callers that use UTF-16 and a Scintilla control that is fed UTF-8, and
 * dresses that control for a theme. The functions keep no state of their own; what they set lives
 * in the editor or its container, and those that take a container do nothing, or return an empty
 * text, when it or its editor is null. A paste runs from the clipboard through PasteClipboardText
 * into PasteText, which can also be called directly. ApplyEditorTheme resets every text style, so
 * a caller's own styles have to be set after it.
 */
#include "ui/ProseEditor.h"

#include <wx/dcclient.h>
#include <wx/stc/stc.h>

#include <algorithm>

#include "platform/TextConvert.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/WxText.h"
#include "text/ExportText.h"
#include "ui/EditorContainerModel.h"
#include "ui/ThemedScintillaCtrl.h"
#include "ui/WxBridge.h"

namespace ui {

namespace {

bool Usable(const CThemedScintillaCtrl* container) { return container && container->editor; }

// `text` with every line end (CR LF, CR or LF) written as the editor's own,
// as the editor converts what it pastes itself.
std::u16string WithEditorLineEnds(const wxStyledTextCtrl& editor, std::u16string_view text) {
  const std::u16string_view end = editor.GetEOLMode() == wxSTC_EOL_CRLF ? u"\r\n"
                                  : editor.GetEOLMode() == wxSTC_EOL_CR ? u"\r"
                                                                        : u"\n";
  std::u16string converted;
  converted.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != u'\r' && text[i] != u'\n') {
      converted.push_back(text[i]);
      continue;
    }
    // A CR LF pair is taken as one line end; otherwise it would turn into two, with an empty line
    // between them.
    if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
    converted.append(end);
  }
  return converted;
}

}  // namespace

void SetEditorText(CThemedScintillaCtrl* container, std::u16string_view text) {
  if (!Usable(container)) return;
  wxStyledTextCtrl* e = container->editor;
  // Scintilla ignores text changes while read-only. The editor is left writable, so a caller that
  // wants it read-only sets that again afterwards.
  e->SetReadOnly(false);
  const std::string utf8 = platform::Utf16ToUtf8(text);
  e->SetTextRaw(utf8.c_str());
  e->SetFirstVisibleLine(0);
  e->SetXOffset(0);
  e->SetSelection(0, 0);
  e->GotoPos(0);
  // Has to follow SetTextRaw, which may itself be recorded as a change; otherwise Undo could bring
  // the previous text back.
  e->EmptyUndoBuffer();
  e->SetSavePoint();
}

std::u16string GetEditorText(const CThemedScintillaCtrl* container) {
  if (!Usable(container)) return {};
  const int n = container->editor->GetTextLength();
  if (n <= 0) return {};
  const wxCharBuffer buffer = container->editor->GetTextRaw();
  // The length counts UTF-8 bytes, not characters, and is capped at what the buffer really holds.
  return platform::Utf8ToUtf16(std::string_view(buffer.data(), std::min<size_t>(buffer.length(), n)));
}

bool PasteClipboardText(wxStyledTextCtrl* editor) {
  if (!editor || !editor->CanPaste()) return false;
  const std::optional<std::u16string> clip = platform::ui::GetClipboardText();
  return clip && PasteText(*editor, *clip);
}

bool PasteText(wxStyledTextCtrl& editor, std::u16string_view text) {
  // A read-only editor would ignore the replacement, and the caller would still be told that text
  // was pasted.
  if (text.empty() || editor.GetReadOnly()) return false;
  std::u16string cleaned = text::NormalizeSpaceCharacters(text);
  if (editor.GetPasteConvertEndings()) cleaned = WithEditorLineEnds(editor, cleaned);
  const std::string utf8 = platform::Utf16ToUtf8(cleaned);
  editor.ReplaceSelectionRaw(utf8.c_str());
  return true;
}

void ApplyEditorTheme(CThemedScintillaCtrl* container, const ThemePalette& p, ThemeIndex theme) {
  if (!Usable(container)) return;
  wxStyledTextCtrl* e = container->editor;
  const EditorThemeColors c = ComputeEditorThemeColors(p, theme);
  e->StyleSetForeground(wxSTC_STYLE_DEFAULT, ToWxColour(c.text));
  e->StyleSetBackground(wxSTC_STYLE_DEFAULT, ToWxColour(c.back));
  // Copies the default style to all the others, so the default colours must be set before it and
  // the line number colours after it.
  e->StyleClearAll();
  e->StyleSetForeground(wxSTC_STYLE_LINENUMBER, ToWxColour(c.text));
  e->StyleSetBackground(wxSTC_STYLE_LINENUMBER, ToWxColour(c.marginBack));
  e->SetFoldMarginColour(true, ToWxColour(c.marginBack));
  e->SetFoldMarginHiColour(true, ToWxColour(c.marginBack));
  e->SetCaretForeground(ToWxColour(c.caret));
  container->SetSelectionColors(c.text, c.selectionBack, c.inactiveSelectionBack);
  e->SetCaretLineVisible(true);
  e->SetCaretLineBackground(ToWxColour(c.caretLineBack));
  e->SetCaretLineBackAlpha(28);
  e->SetMarginLeft(10);
  e->SetMarginRight(10);
  // Scintilla starts with a scroll width of 2000 pixels, which offers sideways scrolling even when
  // the lines are short.
  e->SetScrollWidth(1);
  container->SetScrollColors(p.ScrollTrack, p.ScrollThumb, p.ScrollThumbHover, p.ScrollBorder, p.ScrollThumbPressed);
}

void SetupSpellingIndicator(CThemedScintillaCtrl* container, ThemeIndex theme) {
  if (!Usable(container)) return;
  wxStyledTextCtrl* e = container->editor;
  e->IndicatorSetStyle(kSpellingIndicator, wxSTC_INDIC_SQUIGGLE);
  e->IndicatorSetForeground(kSpellingIndicator, ToWxColour(SpellingSquiggleColor(theme)));
  e->IndicatorSetUnder(kSpellingIndicator, true);
  e->IndicatorSetAlpha(kSpellingIndicator, 200);
}

void DrawEmptyEditorCue(wxStyledTextCtrl& editor, std::u16string_view cue, ColorRef colour, const wxPoint& at) {
  if (editor.GetLength() != 0) return;
  wxClientDC dc(&editor);
  dc.SetFont(wxFont(wxFontInfo(10).FaceName("Segoe UI")));
  dc.SetTextForeground(ToWxColour(colour));
  dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
  dc.DrawText(platform::ui::ToWx(cue), at);
}

}  // namespace ui
