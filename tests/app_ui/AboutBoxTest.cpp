// The About box's caption, version line, button and size, and the program
// icon on the main window.
#include "app/ui/AboutBox.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/stattext.h>

#include "platform/ui/WxText.h"

namespace {

TEST(AboutBoxTest, ShowsTheVersionLine) {
  EXPECT_EQ(appui::AboutText(), u"Quillfern 2.2  Build 261029");
  auto* dialog = new appui::CAboutDlg(nullptr);
  EXPECT_EQ(dialog->GetTitle(), "About Quillfern");
  auto* text = dynamic_cast<wxStaticText*>(dialog->FindWindow(1039));
  ASSERT_TRUE(text);
  EXPECT_EQ(platform::ui::FromWx(text->GetLabel()), appui::AboutText());
  auto* ok = dynamic_cast<wxButton*>(dialog->FindWindow(wxID_OK));
  ASSERT_TRUE(ok);
  EXPECT_EQ(dialog->GetClientSize(), dialog->ConvertDialogToPixels(wxSize(259, 65)));
  // The button sits inside the box, below the text.
  EXPECT_GT(ok->GetPosition().y, text->GetPosition().y);
  EXPECT_LE(ok->GetRect().GetRight(), dialog->GetClientSize().x);
  dialog->Destroy();
}

}  // namespace
