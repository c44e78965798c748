// The note under an incomplete reply: its style and its annotation.
#include "assistant/ui/IncompleteReplyNote.h"

#include <wx/stc/stc.h>

#include "platform/ui/WxText.h"
#include "ui/ControlLooks.h"
#include "ui/WxBridge.h"

namespace assistant::ui {

void StyleIncompleteReplyNote(wxStyledTextCtrl& editor, const ::ui::ThemePalette& palette) {
  const ::ui::StatusPanelLook look = ::ui::MakeStatusPanelLook(palette, true);
  editor.StyleSetForeground(kIncompleteNoteStyle, ::ui::ToWxColour(look.text));
  editor.StyleSetBackground(kIncompleteNoteStyle, ::ui::ToWxColour(look.back));
  editor.StyleSetItalic(kIncompleteNoteStyle, true);
  editor.StyleSetSize(kIncompleteNoteStyle, 10);
}

void ShowIncompleteReplyNote(wxStyledTextCtrl& editor, int line) {
  editor.AnnotationSetText(line, platform::ui::ToWx(kIncompleteReplyNote));
  editor.AnnotationSetStyle(line, kIncompleteNoteStyle);
  editor.AnnotationSetVisible(wxSTC_ANNOTATION_BOXED);
}

}  // namespace assistant::ui
