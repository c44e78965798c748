// The note under an incomplete reply: its style, its annotation, and the
// question before writing such a reply.
#include "assistant/ui/IncompleteReplyNote.h"

#include <wx/stc/stc.h>

#include "platform/ui/MessageBox.h"
#include "platform/ui/WxText.h"
#include "ui/ControlLooks.h"
#include "ui/WxBridge.h"

namespace assistant::ui {

// Shows the incomplete-reply note as a Scintilla annotation, which is drawn under a line without
// being part of the text, and asks before such a reply is written. The note refers to its look by
// style number, so after a theme change it is enough to set the style again.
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
  // This switch holds for the whole editor, so every annotation in it gets the box.
  editor.AnnotationSetVisible(wxSTC_ANNOTATION_BOXED);
}

bool ConfirmIncompleteReplyWrite(wxWindow* parent, IncompleteReplyWrite write) {
  platform::ui::MessageBoxRequest question;
  question.text = write == IncompleteReplyWrite::kReplaceVersionText
                      ? u"This reply is incomplete: the request stopped before the model finished it.\n\nReplace the "
                        u"text of the version with it anyway?"
                      : u"This reply is incomplete: the request stopped before the model finished it.\n\nWith Sync "
                        u"Live and Edit Versions on, a new version becomes the live text. Add it anyway?";
  question.buttons = platform::ui::MessageButtons::kYesNo;
  question.icon = platform::ui::MessageIcon::kWarning;
  // Buttons count from 0, so 1 is No, and a hasty Enter writes nothing.
  question.defaultButton = 1;
  // Any answer but Yes counts as a refusal.
  return platform::ui::ShowMessageBox(parent, question) == platform::ui::MessageAnswer::kYes;
}

}  // namespace assistant::ui
