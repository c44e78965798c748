// The small dialogs: the editor dialog's size and text, the prefix and the
// version number.
#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/spinbutt.h>
#include <wx/stc/stc.h>
#include <wx/textctrl.h>

#include <map>

#include "app/AppSettings.h"
#include "app/ui/SmallDialogs.h"
#include "platform/Dpi.h"
#include "platform/SettingsStore.h"
#include "platform/ui/WxText.h"
#include "tests/support/WxTestSupport.h"
#include "ui/WxBridge.h"

using namespace appui;

namespace {

// Integers only, in memory.
class MemorySettings : public platform::ISettingsStore {
 public:
  // Only integers are kept; a key that was never written gives back the caller's default, so an
  // empty store acts like a first run.
  int GetInt(std::u16string_view section, std::u16string_view name, int def) const override {
    const auto it = ints.find(Key(section, name));
    return it == ints.end() ? def : it->second;
  }
  std::u16string GetString(std::u16string_view, std::u16string_view, std::u16string_view def) const override {
    return std::u16string(def);
  }
  std::optional<std::vector<std::uint8_t>> GetBinary(std::u16string_view, std::u16string_view) const override {
    return std::nullopt;
  }
  void WriteInt(std::u16string_view section, std::u16string_view name, int value) override {
    ints[Key(section, name)] = value;
  }
  void WriteString(std::u16string_view, std::u16string_view, std::u16string_view) override {}
  void WriteBinary(std::u16string_view, std::u16string_view, std::span<const std::uint8_t>) override {}
  void DeleteValue(std::u16string_view, std::u16string_view) override {}
  void DeleteSection(std::u16string_view) override {}
  // Joins both parts with a slash, so section "EditorDlg" and name "Width" become
  // "EditorDlg/Width", the form a test uses to look into the map directly.
  static std::u16string Key(std::u16string_view s, std::u16string_view n) {
    return std::u16string(s) + u"/" + std::u16string(n);
  }
  std::map<std::u16string, int> ints;
};

// Pins the DPI for one test, so that sizes expected in pixels hold on any display. Declare it
// before the dialog or layout call that depends on it; the destructor sets an empty source, so the
// fixed value does not carry over into later tests.
struct DpiAt96 {
  DpiAt96() { platform::SetDpiSource([] { return 96; }); }
  ~DpiAt96() { platform::SetDpiSource({}); }
};

}  // namespace

TEST(SmallDialogs, EditorLayoutAndNumbers) {
  DpiAt96 dpi;
  const EditorDlgLayout l = ComputeEditorDlgLayout(500, 400);
  // Rectangles are left, top, right, bottom. In 500 by 400 there is a margin of 8 on each side and
  // between the parts: Cancel is 80 wide and 26 high and ends at 492, OK ends 8 before it at 404,
  // and the editor stops at 358, 8 above the buttons.
  EXPECT_EQ(l.editor, (ui::Rect{8, 8, 492, 358}));
  EXPECT_EQ(l.cancel, (ui::Rect{412, 366, 492, 392}));
  EXPECT_EQ(l.ok, (ui::Rect{324, 366, 404, 392}));
  // Text that is no number, zero and negatives all read as 1, the lowest version; spaces around
  // the digits are ignored.
  EXPECT_EQ(ReadVersionNumber(u"abc"), 1);
  EXPECT_EQ(ReadVersionNumber(u"0"), 1);
  EXPECT_EQ(ReadVersionNumber(u"12"), 12);
  EXPECT_EQ(ReadVersionNumber(u" 7 "), 7);
  EXPECT_EQ(ReadVersionNumber(u"-4"), 1);
}

TEST(SmallDialogs, EditorDialogKeepsItsSizeAndText) {
  DpiAt96 dpi;
  MemorySettings settings;
  // Both stored sizes lie below the minimum of 300 by 220, so the width check after Finish shows
  // that the minimum won over the stored 200.
  settings.WriteInt(u"EditorDlg", u"Width", 200);
  settings.WriteInt(u"EditorDlg", u"Height", 100);
  CEditorDlg dlg(nullptr, &settings);
  ASSERT_TRUE(dlg.CreateDialog());
  EXPECT_EQ(dlg.GetTitle(), "Editor");
  EXPECT_EQ(dlg.Editor()->GetTextLength(), 0);
  EXPECT_EQ(dlg.GetMinSize(), wxSize(300, 220));
  dlg.Editor()->SetText(platform::ui::ToWx(u"A \u201Cquoted\u201D step"));
  dlg.Finish(true);
  EXPECT_EQ(dlg.text, u"A \u201Cquoted\u201D step");
  EXPECT_GE(settings.ints[u"EditorDlg/Width"], 300);  // stored after the minimum size applied
  dlg.theme = ui::kThemeDarkSteel;
  dlg.palette = ui::GetThemePalette(ui::kThemeDarkSteel);
  dlg.ApplyEditorTheme();
  EXPECT_EQ(dlg.Editor()->StyleGetBackground(wxSTC_STYLE_DEFAULT), ui::ToWxColour(dlg.palette.InputBack));
  dlg.fontSize = 16;
  dlg.ResetFontSize();
  EXPECT_EQ(dlg.Editor()->StyleGetSize(wxSTC_STYLE_DEFAULT), 11);
  dlg.Destroy();
}

TEST(SmallDialogs, PrefixAndVersionNumber) {
  CAddSummaryPointsDlg prefix(nullptr);
  prefix.prefix = u"Chapter";
  ASSERT_TRUE(prefix.CreateDialog());
  EXPECT_EQ(prefix.Edit()->GetValue(), "Chapter");
  // ChangeValue, unlike SetValue, sends no text event. Finish then trims the spaces on both sides.
  prefix.Edit()->ChangeValue("  * ");
  prefix.Finish();
  EXPECT_EQ(prefix.prefix, u"*");
  prefix.Destroy();

  CSwitchAllToDlg number(nullptr);
  number.number = 0;
  ASSERT_TRUE(number.CreateDialog());
  EXPECT_EQ(number.Edit()->GetValue(), "1");
  // The step's sign is reversed: -1 raises 1 to 2. Of the two +1 steps that follow, the first goes
  // back to 1 and the second stays there.
  number.StepBy(-1);  // the up arrow
  EXPECT_EQ(number.Edit()->GetValue(), "2");
  number.StepBy(1);
  number.StepBy(1);
  EXPECT_EQ(number.Edit()->GetValue(), "1");
  number.Edit()->ChangeValue("abc");
  number.Finish();
  EXPECT_EQ(number.number, 1);
  number.Edit()->ChangeValue("12");
  number.Finish();
  EXPECT_EQ(number.number, 12);
  number.Destroy();
}
