/*
 * Sends UTF-16 text through wxWidgets strings, and in one test through a styled text control, and
 * expects it back unchanged.
 */
#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/stc/stc.h>

#include "platform/TextConvert.h"
#include "platform/ui/WxText.h"

using platform::ui::FromWx;
using platform::ui::ToWx;

TEST(EditorText, Utf16WithCurlyQuotesSurvivesTheEditingComponent) {
  auto* frame = new wxFrame(nullptr, wxID_ANY, "editor test");
  auto* editor = new wxStyledTextCtrl(frame, wxID_ANY);
  editor->SetCodePage(wxSTC_CP_UTF8);
  // Mixes characters of one to four UTF-8 bytes with a line break, so a count of characters or
  // UTF-16 units would differ from the length checked below.
  const std::u16string text = u"\u201CIt\u2019s late,\u201D she said \u2014 caf\u00E9 \U0001F600.\n\u2018Yes.\u2019";

  editor->SetText(ToWx(text));
  EXPECT_EQ(FromWx(editor->GetText()), text);
  // Positions in the editing component are UTF-8 bytes.
  EXPECT_EQ(editor->GetLength(), static_cast<int>(platform::Utf16ToUtf8(text).size()));
  frame->Destroy();
}

TEST(WxText, NonAsciiNeverBecomesEmpty) {
  const std::u16string text = u"\u00C9l\u00E8ve \u201Cq\u201D";
  EXPECT_EQ(FromWx(ToWx(text)), text);
  EXPECT_EQ(platform::ui::Utf8FromWx(platform::ui::Utf8ToWx("\xE2\x80\x9C")), "\xE2\x80\x9C");
}
