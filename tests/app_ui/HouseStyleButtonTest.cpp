// The toolbar's House Style button: its label is the book's style, and it
// opens the Publish dialog for the style alone, whose choice the book keeps.
#include <gtest/gtest.h>

#include "app/ui/CommandIds.h"
#include "model/HouseStyles.h"
#include "platform/ui/ModalDialog.h"
#include "publish/HouseStyleEditing.h"
#include "publish/ui/PublishDialog.h"
#include "tests/app_ui/CommandWindow.h"
#include "ui/ThemedButtonCtrl.h"
#include "tests/support/DialogGuards.h"
#include "ui/ThemedCheckBox.h"

namespace {

using appui::kCmdHouseStyle;
using appui::kCmdHyphenation;
using appui::kCmdPublishPdf;
using publish::ui::CExportDlg;

wxString ButtonText(testsupport::CommandWindow& window) {
  wxUpdateUIEvent query(::ui::MenuId(kCmdHouseStyle));
  query.SetEventObject(window.frame);
  window.frame->ProcessWindowEvent(query);
  return query.GetSetText() ? query.GetText() : wxString();
}

TEST(HouseStyleButton, ShowsTheBooksStyleAndOpensTheDialog) {
  testsupport::CommandWindow window({u"It was a dark and stormy night.", u"The rain fell."}, 0, wxSize(1200, 800));
  window.Doc().book.printStyle = model::FindBuiltInHouseStyle("prose.modern");
  EXPECT_EQ(ButtonText(window), "Prose Modern");
  EXPECT_TRUE(window.State(kCmdHouseStyle).enabled);

  wxString title, okLabel;
  std::optional<testing_support::ModalDialogGuard> dialogResponder;
  dialogResponder.emplace([&](wxDialog& dialog) {
    auto* publishDialog = dynamic_cast<CExportDlg*>(&dialog);
    if (!publishDialog) return int(wxID_CANCEL);
    title = dialog.GetTitle();
    okLabel = dialog.FindWindow(wxID_OK)->GetLabel();
    const std::vector<std::string> ids = publish::AllPresetIds(publish::kExportPdf, {});
    const auto classic = std::find(ids.begin(), ids.end(), "prose.classic");
    publishDialog->Command(CExportDlg::kPresetFirst + int(classic - ids.begin()));
    return int(wxID_OK);
  });
  window.Run(kCmdHouseStyle);
  dialogResponder.reset();
  EXPECT_EQ(title, "House Style");
  EXPECT_EQ(okLabel, "OK");
  EXPECT_EQ(window.Doc().book.printStyle.id, "prose.classic");
  EXPECT_EQ(ButtonText(window), "Prose Classic");
}

// House Style > Hyphenation and the Publish to PDF dialog's Hyphenation box
// both show the book's hyphenate switch, whichever of them changed it last.
TEST(HouseStyleButton, HyphenationOfTheMenuAndOfThePublishDialogAgree) {
  testsupport::CommandWindow window({u"It was a dark and stormy night.", u"The rain fell."}, 0, wxSize(1200, 800));
  // Opens Publish to PDF, reads its Hyphenation box, optionally clicks it, and
  // ends with OK (the book keeps the choice; no file is asked for here) or
  // Cancel.
  auto dialogBox = [&](bool click) {
    std::optional<bool> shown;
    testing_support::ModalDialogGuard responder([&](wxDialog& dialog) {
      auto* publishDialog = dynamic_cast<CExportDlg*>(&dialog);
      if (!publishDialog) return int(wxID_CANCEL);
      auto* box = dynamic_cast<::ui::CThemedCheckBox*>(dialog.FindWindow(CExportDlg::kHyphenation));
      if (box) shown = box->checked;
      if (!click) return int(wxID_CANCEL);
      publishDialog->Command(CExportDlg::kHyphenation);
      return int(wxID_OK);
    });
    window.Run(kCmdPublishPdf);
    return shown;
  };
  auto menu = [&] { return window.State(kCmdHyphenation).checked; };
  // A new book hyphenates.
  ASSERT_TRUE(window.Doc().book.hyphenate);
  EXPECT_EQ(menu(), std::optional<bool>(true));
  EXPECT_EQ(dialogBox(false), std::optional<bool>(true));
  // Switched off in the menu.
  window.Run(kCmdHyphenation);
  EXPECT_FALSE(window.Doc().book.hyphenate);
  EXPECT_EQ(menu(), std::optional<bool>(false));
  EXPECT_EQ(dialogBox(false), std::optional<bool>(false));
  // Switched on again in the dialog.
  EXPECT_EQ(dialogBox(true), std::optional<bool>(false));
  EXPECT_TRUE(window.Doc().book.hyphenate);
  EXPECT_EQ(menu(), std::optional<bool>(true));
  EXPECT_EQ(dialogBox(false), std::optional<bool>(true));
  // Undone: both follow the book back.
  window.Doc().Undo();
  EXPECT_FALSE(window.Doc().book.hyphenate);
  EXPECT_EQ(menu(), std::optional<bool>(false));
  EXPECT_EQ(dialogBox(false), std::optional<bool>(false));
}

}  // namespace
