// The prompt editor pane on its own: its handlers, a fresh text with nothing
// to undo, the zoom kept in the settings, its layout and its colours (the
// selection's too, with and without the focus).
#include "llm/ui/PromptFlowEditorPane.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <wx/frame.h>
#include <wx/textctrl.h>
#include <wx/stc/stc.h>

#include <map>

#include "tests/support/EventLoopWaits.h"
#include "tests/support/WxTestSupport.h"
#include "ui/ButtonRendererWnd.h"
#include "ui/DpiScale.h"
#include "ui/ProseLexers.h"
#include "ui/ThemedScintillaCtrl.h"
#include "ui/WxBridge.h"

namespace {

using llm::ui::CPromptFlowEditorPane;

// Settings in memory.
class MemorySettings final : public platform::ISettingsStore {
 public:
  int GetInt(std::u16string_view section, std::u16string_view name, int fallback) const override {
    const auto it = ints.find(std::u16string(section) + u"/" + std::u16string(name));
    return it == ints.end() ? fallback : it->second;
  }
  std::u16string GetString(std::u16string_view, std::u16string_view, std::u16string_view fallback) const override {
    return std::u16string(fallback);
  }
  std::optional<std::vector<std::uint8_t>> GetBinary(std::u16string_view, std::u16string_view) const override {
    return std::nullopt;
  }
  void WriteInt(std::u16string_view section, std::u16string_view name, int value) override {
    ints[std::u16string(section) + u"/" + std::u16string(name)] = value;
  }
  void WriteString(std::u16string_view, std::u16string_view, std::u16string_view) override {}
  void WriteBinary(std::u16string_view, std::u16string_view, std::span<const std::uint8_t>) override {}
  void DeleteValue(std::u16string_view, std::u16string_view) override {}
  void DeleteSection(std::u16string_view) override {}
  std::map<std::u16string, int> ints;
};

class PaneFixture : public ::testing::Test {
 protected:
  PaneFixture() : frame_(new wxFrame(nullptr, wxID_ANY, "pane", wxDefaultPosition, wxSize(600, 500))) {
    pane_ = new CPromptFlowEditorPane(frame_, 1004, &settings_);
    testsupport::ShowOnScreen(*frame_);
    EXPECT_TRUE(testsupport::PumpUntil([this] { return frame_->IsShownOnScreen(); }, testsupport::kEventWait))
        << "the pane's frame never came on the screen";
  }
  ~PaneFixture() override {
    frame_->Destroy();
    wxTheApp->ProcessPendingEvents();
  }
  wxStyledTextCtrl* Editor() { return pane_->Editor()->editor; }

  MemorySettings settings_;
  wxFrame* frame_;
  CPromptFlowEditorPane* pane_;
};

TEST_F(PaneFixture, SaveAndCancelReachOnlyTheHandlersThatAreSet) {
  // Before any handler nothing happens.
  pane_->OnButtonClick(CPromptFlowEditorPane::kSaveButton);
  pane_->OnButtonClick(CPromptFlowEditorPane::kCancelButton);
  std::vector<std::u16string> saved;
  int cancelled = 0;
  pane_->SetSaveHandler([&](const std::u16string& text) { saved.push_back(text); });
  pane_->cancelHandler = [&] { ++cancelled; };
  pane_->OnButtonClick(CPromptFlowEditorPane::kSaveButton);
  pane_->SetText(u"[systemPrompt]\nBe kind \u2014 always.");
  Editor()->AppendText(" Really.");
  pane_->OnButtonClick(CPromptFlowEditorPane::kSaveButton);
  pane_->OnButtonClick(7);
  pane_->OnButtonClick(CPromptFlowEditorPane::kCancelButton);
  EXPECT_EQ(saved, (std::vector<std::u16string>{u"", u"[systemPrompt]\nBe kind \u2014 always. Really."}));
  EXPECT_EQ(cancelled, 1);
  // A new handler replaces the old one.
  int second = 0;
  pane_->SetSaveHandler([&](const std::u16string&) { ++second; });
  pane_->OnButtonClick(CPromptFlowEditorPane::kSaveButton);
  EXPECT_EQ(saved.size(), 2u);
  EXPECT_EQ(second, 1);
}

TEST_F(PaneFixture, ANewTextHasNothingToUndoAndIsColoured) {
  Editor()->SetText("typed");
  ASSERT_TRUE(Editor()->CanUndo());
  pane_->SetText(u"// a comment\n[section]\nUse {current_variation} here.");
  EXPECT_FALSE(Editor()->CanUndo());
  EXPECT_FALSE(Editor()->GetModify());
  EXPECT_EQ(Editor()->GetStyleAt(0), ::ui::kScriptConfigComment);
  EXPECT_EQ(Editor()->GetStyleAt(14), ::ui::kScriptConfigSection);
  EXPECT_EQ(Editor()->GetStyleAt(27), ::ui::kScriptConfigBrace);
  EXPECT_FALSE(pane_->HasSelection());
  Editor()->SetSelection(0, 4);
  EXPECT_TRUE(pane_->HasSelection());
}

TEST_F(PaneFixture, ZoomIsKeptAndReadWhenShown) {
  Editor()->SetZoom(3);
  EXPECT_EQ(settings_.ints[u"Editors/ProseZoom"], 3);
  settings_.ints[u"Editors/ProseZoom"] = -2;
  pane_->Hide();
  pane_->Show();
  EXPECT_EQ(Editor()->GetZoom(), -2);
}

TEST_F(PaneFixture, LayoutKeepsMarginsAndGivesTheEditorWhatIsLeft) {
  struct Case {
    int height;
    int editorHeight;
    int stripTop;
  };
  // Margins of 14 above and below, a strip of 42 that sits 10 below the editor.
  const Case cases[] = {{400, 400 - 28 - 52, 14 + 400 - 28 - 52 + 10}, {60, 0, 24}, {20, 0, 24}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.height);
    pane_->SetSize(0, 0, 300, c.height);
    EXPECT_EQ(pane_->Editor()->GetRect(), wxRect(16, 14, 300 - 32, c.editorHeight));
    EXPECT_EQ(pane_->Strip()->GetPosition(), wxPoint(16, c.stripTop));
    EXPECT_EQ(pane_->Strip()->GetSize().x, 300 - 32);
  }
}

TEST_F(PaneFixture, LightAndDarkThemesColourTheMarksAndButtons) {
  struct Case {
    ::ui::ThemeIndex theme;
    ::ui::ColorRef section;
    ::ui::ColorRef comment;
    ::ui::ColorRef placeholder;
    ::ui::ColorRef cancelFill;
  };
  const Case cases[] = {
      {::ui::kThemeCream, ::ui::MakeColor(176, 48, 48), ::ui::MakeColor(48, 128, 64), ::ui::MakeColor(32, 100, 180),
       ::ui::MakeColor(92, 86, 199)},
      {::ui::kThemeDarkSteel, ::ui::MakeColor(230, 120, 120), ::ui::MakeColor(116, 176, 116),
       ::ui::MakeColor(120, 180, 230), ::ui::MakeColor(72, 64, 145)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.theme);
    pane_->theme = c.theme;
    pane_->palette = ::ui::GetThemePalette(c.theme);
    pane_->ApplyTheme();
    EXPECT_EQ(Editor()->StyleGetForeground(::ui::kScriptConfigSection), ::ui::ToWxColour(c.section));
    EXPECT_EQ(Editor()->StyleGetForeground(::ui::kScriptConfigComment), ::ui::ToWxColour(c.comment));
    EXPECT_EQ(Editor()->StyleGetForeground(::ui::kScriptConfigBrace), ::ui::ToWxColour(c.placeholder));
    EXPECT_EQ(Editor()->StyleGetBackground(::ui::kScriptConfigSection), ::ui::ToWxColour(pane_->palette.InputBack));
    EXPECT_TRUE(Editor()->StyleGetBold(::ui::kScriptConfigSection));
    const ::ui::StripButton* cancel = pane_->Strip()->renderer.Find(CPromptFlowEditorPane::kCancelButton);
    ASSERT_NE(cancel, nullptr);
    EXPECT_EQ(cancel->spec.fill, c.cancelFill);
    // Save first, Cancel rightmost.
    EXPECT_EQ(pane_->Strip()->renderer.buttons.front().spec.id, CPromptFlowEditorPane::kSaveButton);
  }
}

// The colour on screen at a point of a window's client area.
::ui::ColorRef ScreenPixel(wxWindow* window, wxPoint at) {
  const wxPoint screen = window->ClientToScreen(at);
  GdkPixbuf* pixel = gdk_pixbuf_get_from_window(gdk_get_default_root_window(), screen.x, screen.y, 1, 1);
  if (!pixel) return 0xFFFFFFFF;
  const guchar* rgb = gdk_pixbuf_get_pixels(pixel);
  const ::ui::ColorRef colour = ::ui::MakeColor(rgb[0], rgb[1], rgb[2]);
  g_object_unref(pixel);
  return colour;
}

// A selection keeps a colour of its own, a paler one in light themes and a
// lighter one in dark themes, while another window has the focus.
TEST_F(PaneFixture, SelectionTakesTheInactiveColoursWithoutTheFocus) {
  auto* other = new wxTextCtrl(frame_, wxID_ANY, "", wxPoint(0, 460), wxSize(200, 30));
  // A frame fills its client area with its only child; with two it leaves
  // them as they are, and under a window manager the frame's size may come
  // after the second child does, leaving the pane at no size at all.
  pane_->SetSize(0, 0, 600, 450);
  struct Case {
    ::ui::ThemeIndex theme;
    bool dark;
  };
  for (const Case& c : {Case{::ui::kThemeCream, false}, Case{::ui::kThemeDarkSteel, true}}) {
    SCOPED_TRACE(c.theme);
    pane_->theme = c.theme;
    pane_->palette = ::ui::GetThemePalette(c.theme);
    pane_->ApplyTheme();
    const ::ui::ColorRef back = pane_->palette.InputBack;
    const ::ui::ColorRef accent = pane_->palette.Accent;
    const auto channel = [](::ui::ColorRef colour, int shift) { return int((colour >> shift) & 0xFF); };
    const auto blend = [&](auto f) {
      return ::ui::MakeColor(f(channel(back, 0), channel(accent, 0)), f(channel(back, 8), channel(accent, 8)),
                             f(channel(back, 16), channel(accent, 16)));
    };
    const ::ui::ColorRef active =
        c.dark ? accent : blend([](int b, int a) { return (135 * a + 120 * b) / 255; });
    const ::ui::ColorRef inactive = blend([&](int b, int) { return (230 * b + (c.dark ? 25 * 255 : 0)) / 255; });
    // Read among blanks on a line the caret is not on.
    pane_->SetText(u"Before          after.\nSecond line.");
    Editor()->SetSelection(8, Editor()->PositionFromLine(1) + 2);
    // The point is found anew at every look: until the editor has taken its
    // size it may still be scrolled to the caret.
    const auto shows = [&](::ui::ColorRef wanted) {
      return testsupport::WaitUntil("the selection shows its colour", [&] {
        Editor()->Refresh(false);
        const wxPoint inside((Editor()->PointFromPosition(10).x + Editor()->PointFromPosition(11).x) / 2,
                             Editor()->PointFromPosition(10).y + Editor()->TextHeight(0) / 2);
        return ScreenPixel(Editor(), inside) == wanted;
      });
    };
    other->SetFocus();
    EXPECT_TRUE(shows(inactive));
    Editor()->SetFocus();
    EXPECT_TRUE(shows(active));
  }
}

}  // namespace
