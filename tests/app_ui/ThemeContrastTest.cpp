// Text a person reads in the main window reaches 4.5:1 contrast against what
// lies behind it in every theme, as each window computes its colours from the
// theme's palette: every label of every button strip of the main window and
// its panes, and the texts the panes paint themselves.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/ui/MainFrame.h"
#include "app/ui/MainView.h"
#include "assistant/ui/ChatPane.h"
#include "assistant/ui/RightPane.h"
#include "blockview/ui/BlockPane.h"
#include "blockview/ui/MergePane.h"
#include "exchange/ReviewText.h"
#include "platform/TextConvert.h"
#include "publish/ui/PresetGallery.h"
#include "tests/app_ui/CommandWindow.h"
#include "ui/ButtonRendererWnd.h"
#include "ui/Color.h"
#include "ui/ControlLooks.h"
#include "ui/Theme.h"
#include "ui/ThemedCheckListCtrl.h"
#include "ui/ToolbarHostWnd.h"

namespace {

using ::ui::ButtonRendererWnd;
using ::ui::ContrastRatio;

void CollectStrips(wxWindow* window, std::vector<ButtonRendererWnd*>& strips) {
  if (auto* strip = dynamic_cast<ButtonRendererWnd*>(window)) strips.push_back(strip);
  for (wxWindow* child : window->GetChildren()) CollectStrips(child, strips);
}

// Kinds whose label is text; icons, colour steppers and the busy spinner
// show none, and the close glyph is a mark.
bool ShowsText(const ::ui::StripButton& button) {
  switch (button.spec.kind) {
    case ::ui::kStripIcon:
    case ::ui::kStripColorStepper:
    case ::ui::kStripClose: return false;
    case ::ui::kStripChoice:
    case ::ui::kStripSlider: return true;
    default: return !button.spec.label.empty();
  }
}

std::string Describe(const ButtonRendererWnd& strip, const ::ui::StripButton& button) {
  return strip.GetParent()->GetName().utf8_string() + " / strip " + std::to_string(strip.GetId()) + " / button " +
         std::to_string(button.spec.id) + " \"" + platform::Utf16ToUtf8(button.spec.label) + "\"";
}

TEST(ThemeContrastTest, EveryStripLabelOfTheMainWindowReadsInEveryTheme) {
  testsupport::CommandWindow window({u"The first paragraph of the book.", u"A second one."}, 0, wxSize(1300, 900));
  window.ShowBook();
  for (::ui::ThemeIndex theme = 0; theme < ::ui::kThemeCount; ++theme) {
    window.frame->View()->SetTheme(theme);
    const std::string themeName = platform::Utf16ToUtf8(::ui::ThemeName(theme));
    std::vector<ButtonRendererWnd*> strips;
    CollectStrips(window.frame, strips);
    ASSERT_GT(strips.size(), 10u);
    for (ButtonRendererWnd* strip : strips) {
      for (const ::ui::StripButton& button : strip->renderer.buttons) {
        if (!button.spec.visible || !button.spec.enabled || !ShowsText(button)) continue;
        const auto expectReadable = [&](const char* part, ::ui::ColorRef text, ::ui::ColorRef back) {
          EXPECT_GE(ContrastRatio(text, back), ::ui::kBodyTextContrast)
              << themeName << ": " << Describe(*strip, button) << part << std::hex << " text 0x" << text << " on 0x"
              << back;
        };
        if (button.spec.kind == ::ui::kStripSlider) {
          const auto slider = strip->renderer.SliderColors(button);
          expectReadable(" over the bar", slider.bar.text, slider.bar.back);
          expectReadable(" over the track", slider.track.text, slider.track.back);
        } else {
          const auto label = strip->renderer.LabelColors(button);
          expectReadable("", label.text, label.back);
        }
      }
    }
  }
}

// The texts the panes and dialogs paint themselves, with the colours each
// computes from the theme.
TEST(ThemeContrastTest, EveryTextThePanesPaintReadsInEveryTheme) {
  testsupport::CommandWindow window({u"A paragraph."}, 0, wxSize(1000, 700));
  for (::ui::ThemeIndex theme = 0; theme < ::ui::kThemeCount; ++theme) {
    window.frame->View()->SetTheme(theme);
    const ::ui::ThemePalette p = ::ui::GetThemePalette(theme);
    const std::string themeName = platform::Utf16ToUtf8(::ui::ThemeName(theme));
    const auto expectReadable = [&](const std::string& what, ::ui::ColorRef text, ::ui::ColorRef back) {
      EXPECT_GE(ContrastRatio(text, back), ::ui::kBodyTextContrast)
          << themeName << ": " << what << std::hex << " text 0x" << text << " on 0x" << back;
    };
    // The labels beside the block view's cards, on every background there.
    const auto labels = window.frame->View()->BlockPane()->renderer.GetLabelColours();
    ASSERT_GE(labels.backs.size(), 3u);
    for (const ::ui::ColorRef back : labels.backs) {
      expectReadable("block numbers and notes", labels.secondary, back);
      expectReadable("structure banners (FRONT MATTER)", labels.accent, back);
      for (const ::ui::ColorRef mark : labels.headingMarks) expectReadable("H1 to H3 marks", mark, back);
    }
    // The chat's editors: the input's cue and the transcript's styles on the
    // backs of both kinds of message.
    const auto chat = assistant::ui::MakeChatEditorColours(p);
    for (const ::ui::ColorRef back : {chat.back, chat.userBack, chat.assistantBack}) {
      expectReadable("chat text", chat.text, back);
      expectReadable("chat Markdown marks and struck text", chat.dim, back);
      expectReadable("chat quotes", chat.quote, back);
      expectReadable("chat headings", chat.heading, back);
    }
    expectReadable("chat input's cue", chat.cue, chat.back);
    expectReadable("chat code", chat.text, chat.codeBack);
    // The right pane's Markdown toolbar lies on the pane's back like its
    // strips; its texts and those of the chat's message tools read on the
    // back and under every look a button takes.
    const auto& markdown = window.frame->View()->RightPane()->Toolbar()->colors;
    EXPECT_EQ(markdown[0], p.StripBack) << themeName << ": Markdown toolbar back";
    for (const auto& [what, c] : {std::pair{std::string("Markdown toolbar"), markdown},
                                  {"chat message tools", ::ui::MakePaneToolbarColors(p, p.InputBack, p.InputBorder)}}) {
      for (const ::ui::ColorRef back : {c[0], c[2], c[4], c[5]}) {
        expectReadable(what + " button text", c[8], back);
        expectReadable(what + " label text", c[10], back);
      }
    }
    // Status lines, and the note under an incomplete reply that reads like one.
    for (const bool error : {false, true}) {
      const ::ui::StatusPanelLook look = ::ui::MakeStatusPanelLook(p, error);
      expectReadable(error ? "error status" : "status", look.text, look.back);
    }
    // The merge pane's painted texts.
    const auto merge = blockview::ui::MakeMergePaneTextColours(p);
    for (const auto& [what, colours] : {std::pair{"merge old text", merge.oldText}, {"merge new text", merge.newText},
                                        {"merge unchanged text", merge.kept}, {"merge result heading", merge.heading},
                                        {"merge result", merge.result}})
      expectReadable(what, colours.text, colours.back);
    expectReadable("merge unchanged text between rows", merge.kept.text, p.StripBack);
    // The House Style gallery's captions.
    for (const bool custom : {false, true}) {
      for (const bool damaged : {false, true}) {
        const ::ui::TextColors caption = publish::ui::PresetCaptionColors(p, custom, damaged);
        expectReadable(custom ? "gallery caption of Custom" : "gallery caption", caption.text, caption.back);
      }
    }
    // Marked first cells of the review lists (the block numbers of Review
    // Quotes, the kinds of change of Import External Edits), ticked or not,
    // at rest and under the pointer.
    std::vector<::ui::ColorRef> marks = {p.AmberTint, p.BlueTint};
    for (int32_t kind = 0; kind < 16; ++kind) {
      const uint32_t colour = exchange::ChangeKindColour(kind, p.InputBack);
      if (colour != exchange::kListTextColour) marks.push_back(colour);
    }
    const std::array<::ui::ColorRef, 12> list = {p.InputBack, p.Text,        p.SecondaryText, p.SelectionBack,
                                                 p.Text,      p.Border,      p.PanelBack,     p.SecondaryText,
                                                 p.InputBorder, p.Border,    p.InputBack,     p.Text};
    const ::ui::ColorRef hover = ::ui::MixWeighted(p.SelectionBack, 4, p.InputBack, 13);
    for (const ::ui::ColorRef back : {p.InputBack, hover}) {
      for (const bool dim : {false, true}) {
        expectReadable("list text", ::ui::CheckListCellText(list, back, false, dim, ::ui::kNoMark), back);
        for (const ::ui::ColorRef mark : marks)
          expectReadable("marked list cell", ::ui::CheckListCellText(list, back, false, dim, mark), back);
      }
    }
  }
}

}  // namespace
