// The page setup dialog as a writer uses it: it opens on the book's preset,
// typed values are taken as they are typed, the units switch, presets and
// switches change what the dialog shows, and OK refuses a page with too
// little room for text.
#include "typeset/ui/PageSetupDialog.h"

#include <gtest/gtest.h>
#include <wx/textctrl.h>

#include <filesystem>

#include "platform/ui/ModalDialog.h"
#include "platform/ui/WxText.h"
#include "tests/app_ui/ShellFixtures.h"
#include "tests/support/WindowPictures.h"
#include "typeset/pagesetup/TrimPresets.h"
#include "ui/ThemedButtonCtrl.h"
#include "ui/ThemedEditCtrl.h"
#include "ui/ThemedStaticCtrl.h"
#include "tests/support/DialogGuards.h"

using typeset::MeasureUnit;
using typeset::ui::CPageSetupDlg;
namespace fs = std::filesystem;

namespace {

std::u16string EditText(CPageSetupDlg& dialog, int index) { return dialog.Edit(index)->GetText(); }

// Types into an edit box as a person would: the box's change notification
// reaches the dialog.
void Type(CPageSetupDlg& dialog, int index, std::u16string_view text) {
  dialog.Edit(index)->singleLine->SetValue(platform::ui::ToWx(text));
}

std::u16string Label(wxWindow* window) { return platform::ui::FromWx(window->GetLabel()); }

struct DialogOnANewBook {
  DialogOnANewBook(const PageLayout& layout = PageLayout{})
      : dialog(nullptr, layout, HouseStyle{}, true, typeset::PageSetupFacts{},
               ::ui::GetThemePalette(::ui::kThemeCream)) {}
  ~DialogOnANewBook() { dialog.Destroy(); }
  testsupport::Responders responders;
  CPageSetupDlg dialog;
};

}  // namespace

TEST(PageSetupDialogTest, OpensOnUsTradeAndTakesTypedValuesAsTyped) {
  DialogOnANewBook fixture;
  CPageSetupDlg& dialog = fixture.dialog;
  EXPECT_EQ(Label(dialog.PresetButton()), u"6 x 9 in (US Trade)");
  EXPECT_EQ(dialog.CurrentUnit(), MeasureUnit::kInches);
  EXPECT_FALSE(dialog.Edit(0)->singleLine->IsEditable());  // a recognised preset's trim is fixed
  const std::u16string shown[8] = {u"6", u"9", u"0.75", u"0.5", u"0.75", u"0.75", u"11", u"1.35"};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(EditText(dialog, i), shown[i]) << i;

  dialog.ChoosePresetCommand(typeset::kPresetCustomCommand);
  EXPECT_EQ(Label(dialog.PresetButton()), u"Custom");
  EXPECT_TRUE(dialog.Edit(0)->singleLine->IsEditable());
  Type(dialog, 0, u"6,25");
  EXPECT_EQ(dialog.Working().trimWidth, 450);
  Type(dialog, 0, u"0.5");  // below an inch: not taken
  EXPECT_EQ(dialog.Working().trimWidth, 450);
  Type(dialog, 6, u"80");
  Type(dialog, 7, u"3.5");
  EXPECT_EQ(dialog.Working().bodySize, 11);
  EXPECT_EQ(dialog.Working().leading, 1.35);

  // The other unit rewrites every length; a preset brings its own back.
  dialog.Press(CPageSetupDlg::kUnits);
  EXPECT_EQ(dialog.CurrentUnit(), MeasureUnit::kMillimetres);
  EXPECT_EQ(EditText(dialog, 0), u"158.8");
  EXPECT_EQ(EditText(dialog, 1), u"228.6");
  dialog.ChoosePresetCommand(typeset::kPresetFirstCommand + 2);
  EXPECT_EQ(dialog.CurrentUnit(), MeasureUnit::kInches);
  EXPECT_EQ(EditText(dialog, 0), u"6");

  // Binding, chapter start and running heads never change the preset.
  dialog.Press(CPageSetupDlg::kSingleSided);
  dialog.Press(CPageSetupDlg::kChapterStart);
  dialog.Press(CPageSetupDlg::kRunningHeads);
  EXPECT_EQ(dialog.PresetIndex(), 2);
  EXPECT_EQ(dialog.Working().binding, kBindingSingleSided);
  EXPECT_EQ(dialog.Working().chapterStart, kChapterSamePage);  // new page, single-sided: same page next
  dialog.Press(CPageSetupDlg::kRunningHeads);
  dialog.Press(CPageSetupDlg::kKeepLines);
  EXPECT_EQ(Label(dialog.PresetButton()), u"Custom");
}

TEST(PageSetupDialogTest, OkRefusesAPageWithoutAnInchOfText) {
  PageLayout layout;
  DialogOnANewBook fixture(layout);
  CPageSetupDlg& dialog = fixture.dialog;
  dialog.ChoosePresetCommand(typeset::kPresetCustomCommand);
  Type(dialog, 2, u"2.75");
  Type(dialog, 3, u"2.76");  // 6 in - 5.51 in leaves 35 pt
  std::optional<testing_support::ModalDialogGuard> dialogResponder;
  dialogResponder.emplace([](wxDialog&) { return wxID_OK; });
  EXPECT_EQ(dialog.DoModal(), wxID_CANCEL);  // the OK press left it open
  dialogResponder.reset();
  ASSERT_EQ(fixture.responders.boxes.size(), 1u);
  EXPECT_EQ(fixture.responders.boxes[0].icon, platform::ui::MessageIcon::kWarning);
  EXPECT_EQ(fixture.responders.asked[0].rfind(u"The trim width (6 in) leaves less than 1 in", 0), 0u);
}

TEST(PageSetupDialogTest, ShowReportsOnlyAChangedLayout) {
  testsupport::Responders responders;
  PageLayout layout;
  std::optional<testing_support::ModalDialogGuard> dialogResponder;
  dialogResponder.emplace([](wxDialog& dialog) {
    auto& pages = dynamic_cast<CPageSetupDlg&>(dialog);
    pages.Press(CPageSetupDlg::kKeepCode);
    pages.Press(CPageSetupDlg::kKeepCode);  // twice: nothing changed
    return wxID_OK;
  });
  EXPECT_FALSE(typeset::ui::ShowPageSetupDialog(layout, HouseStyle{}, true, {}, nullptr,
                                                ::ui::GetThemePalette(::ui::kThemeCream)));
  EXPECT_EQ(layout, PageLayout{});

  dialogResponder.emplace([](wxDialog& dialog) {
    dynamic_cast<CPageSetupDlg&>(dialog).ChoosePresetCommand(typeset::kPresetFirstCommand + 8);  // A5
    return wxID_OK;
  });
  EXPECT_TRUE(typeset::ui::ShowPageSetupDialog(layout, HouseStyle{}, true, {}, nullptr,
                                               ::ui::GetThemePalette(::ui::kThemeCream)));
  EXPECT_NEAR(layout.trimWidth, 419.53, 0.01);
  EXPECT_EQ(layout.insideMargin, 54);
  EXPECT_EQ(layout.outsideMargin, 38);

  // Cancel leaves the layout alone.
  const PageLayout before = layout;
  dialogResponder.emplace([](wxDialog& dialog) {
    dynamic_cast<CPageSetupDlg&>(dialog).ChoosePresetCommand(typeset::kPresetFirstCommand + 11);
    return wxID_CANCEL;
  });
  EXPECT_FALSE(typeset::ui::ShowPageSetupDialog(layout, HouseStyle{}, true, {}, nullptr,
                                                ::ui::GetThemePalette(::ui::kThemeCream)));
  EXPECT_EQ(layout, before);
  dialogResponder.reset();
}

// Pictures of the dialog in inches on a light theme and in millimetres on a
// dark one, for people to look at.
TEST(PageSetupDialogTest, PicturesOfTheDialog) {
  testsupport::Responders responders;
  for (const auto& [theme, name, preset] :
       {std::tuple{::ui::kThemeCream, "page_setup_inches.png", 2},
        std::tuple{::ui::kThemeDarkSteel, "page_setup_millimetres.png", 8}}) {
    PageLayout layout;
    std::optional<testing_support::ModalDialogGuard> dialogResponder;
    dialogResponder.emplace([&, name = name, preset = preset](wxDialog& dialog) {
      auto& pages = dynamic_cast<CPageSetupDlg&>(dialog);
      pages.ChoosePresetCommand(typeset::kPresetFirstCommand + preset);
      EXPECT_TRUE(testsupport::WriteWindowPicture(dialog, fs::path(QUILLFERN_ARTIFACTS_DIR) / name));
      return wxID_CANCEL;
    });
    typeset::ui::ShowPageSetupDialog(layout, HouseStyle{}, true, {}, nullptr, ::ui::GetThemePalette(theme));
  }
}
