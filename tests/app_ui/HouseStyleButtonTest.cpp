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

namespace {

using appui::kCmdHouseStyle;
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

}  // namespace
