// Text a person reads in the main window and its dialogs reaches 4.5:1
// contrast against what lies behind it in every theme, and the boundary of a
// control (an empty check box) 3:1, with the colours each window actually
// uses: every label of every button strip of the main window and its panes
// at rest, under the pointer and pressed, the texts the panes paint
// themselves, the cues and placeholders of empty boxes, and the review
// lists. A few are checked on the pixels as painted, too.
#include <gtest/gtest.h>
#include <gdk/gdk.h>
#include <wx/textctrl.h>

#include <cairo.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "app/ui/AgentCanvasPaint.h"
#include "app/ui/AgentRecipeCanvas.h"
#include "app/ui/AgentRecipePane.h"
#include "app/ui/CommandIds.h"
#include "app/ui/MainFrame.h"
#include "app/ui/MainView.h"
#include "app/ui/OutlineGeometry.h"
#include "assistant/ui/ChatPane.h"
#include "assistant/ui/RightPane.h"
#include "blockview/CardTextColours.h"
#include "blockview/ui/BlockPane.h"
#include "blockview/ui/MergePane.h"
#include "document/BrindlecastDoc.h"
#include "exchange/ReviewText.h"
#include "exchange/ui/ExternalEditReviewDlg.h"
#include "language/QuoteReview.h"
#include "language/ui/QuoteReviewDialog.h"
#include "pictureeditor/CanvasPainter.h"
#include "pictureeditor/ui/AiDrawStrip.h"
#include "pictureeditor/ui/ImageEditorPane.h"
#include "pictureeditor/ui/ImageViewerWnd.h"
#include "platform/ImageCodec.h"
#include "platform/TextConvert.h"
#include "publish/ui/PresetGallery.h"
#include "publish/ui/PublishDialog.h"
#include "tests/app_ui/CommandWindow.h"
#include "tests/support/DialogGuards.h"
#include "ui/ButtonRendererWnd.h"
#include "ui/Color.h"
#include "ui/ControlLooks.h"
#include "ui/FontPickerPopup.h"
#include "ui/Theme.h"
#include "ui/StripButtonLook.h"
#include "ui/ThemedCheckListCtrl.h"
#include "ui/ThemedScintillaCtrl.h"
#include "ui/ToolbarHostWnd.h"

namespace {

using ::ui::ButtonRendererWnd;
using ::ui::ColorRef;
using ::ui::ContrastRatio;

// The targets, written here rather than taken from the program: body text
// against what lies behind it, and marks and control boundaries.
constexpr double kText = 4.5;
constexpr double kMark = 3.0;

// A canvas colour (0xAARRGGBB) as a colour of the kit.
ColorRef FromArgb(uint32_t argb) { return ::ui::MakeColor((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF); }

ColorRef FromWx(const wxColour& colour) { return ::ui::MakeColor(colour.Red(), colour.Green(), colour.Blue()); }

// The hue of a colour in degrees (0 to 360).
double Hue(ColorRef colour) {
  const double r = ::ui::RedOf(colour), g = ::ui::GreenOf(colour), b = ::ui::BlueOf(colour);
  const double high = std::max({r, g, b}), low = std::min({r, g, b});
  if (high == low) return 0;
  double hue = high == r ? (g - b) / (high - low) : high == g ? 2 + (b - r) / (high - low) : 4 + (r - g) / (high - low);
  hue *= 60;
  return hue < 0 ? hue + 360 : hue;
}

// A colour as #RRGGBB.
std::string Rgb(ColorRef colour) {
  char text[8];
  std::snprintf(text, sizeof text, "#%02X%02X%02X", ::ui::RedOf(colour), ::ui::GreenOf(colour), ::ui::BlueOf(colour));
  return text;
}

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

// Every strip label at rest, under the pointer and pressed; the merge pane
// is open, so its "Copy to Live Version" is among them.
TEST(ThemeContrastTest, EveryStripLabelOfTheMainWindowReadsInEveryTheme) {
  testsupport::CommandWindow window({u"The first paragraph of the book.", u"A second one."}, 0, wxSize(1300, 900));
  window.ShowBook();
  window.Doc().AddVersion(window.Block(0).id, u"The first paragraph of the book, again.");
  ASSERT_TRUE(window.frame->View()->StartVersionMerge());
  for (::ui::ThemeIndex theme = 0; theme < ::ui::kThemeCount; ++theme) {
    window.frame->View()->SetTheme(theme);
    const std::string themeName = platform::Utf16ToUtf8(::ui::ThemeName(theme));
    std::vector<ButtonRendererWnd*> strips;
    CollectStrips(window.frame, strips);
    ASSERT_GT(strips.size(), 10u);
    int copyToLiveLooks = 0;
    for (ButtonRendererWnd* strip : strips) {
      for (const ::ui::StripButton& button : strip->renderer.buttons) {
        if (!button.spec.visible || !button.spec.enabled || !ShowsText(button)) continue;
        const auto expectReadable = [&](const std::string& part, ColorRef text, ColorRef back) {
          EXPECT_GE(ContrastRatio(text, back), kText)
              << themeName << ": " << Describe(*strip, button) << part << std::hex << " text 0x" << text << " on 0x"
              << back;
        };
        if (button.spec.kind == ::ui::kStripSlider) {
          const auto slider = strip->renderer.SliderColors(button);
          expectReadable(" over the bar", slider.bar.text, slider.bar.back);
          expectReadable(" over the track", slider.track.text, slider.track.back);
          continue;
        }
        for (const auto& [state, hover, pressed] :
             {std::tuple{" at rest", false, false}, {" under the pointer", true, false}, {" pressed", false, true}}) {
          ::ui::StripButton looked = button;
          looked.hover = hover;
          looked.pressed = pressed;
          const auto label = ::ui::StripLabelColorsNow(strip->renderer, looked);
          expectReadable(state, label.text, label.back);
          if (button.spec.label == u"Copy to Live Version") ++copyToLiveLooks;
        }
      }
    }
    EXPECT_EQ(copyToLiveLooks, 3) << themeName << ": the merge pane's Copy to Live Version";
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
      EXPECT_GE(ContrastRatio(text, back), kText)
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
    // The cue of the Draw with AI prompt while it is empty, and the picture
    // editor's empty state.
    pictureeditor::ui::CImageEditorPane& pictures = *window.frame->View()->PictureEditor();
    const pictureeditor::ui::CAiDrawStrip& strip = *pictures.AiDrawStrip();
    const wxStyledTextCtrl& prompt = *strip.PromptEditor()->editor;
    const ColorRef promptBack = FromWx(prompt.StyleGetBackground(wxSTC_STYLE_DEFAULT));
    expectReadable("Draw with AI prompt's cue", strip.CueColour(), promptBack);
    expectReadable("Draw with AI prompt", FromWx(prompt.StyleGetForeground(wxSTC_STYLE_DEFAULT)), promptBack);
    expectReadable("\"No picture yet\" and its hint", FromArgb(pictures.Canvas()->emptyTextColour),
                   FromArgb(pictures.Canvas()->backgroundColour));
    // The block view: "[ No Image ]" on a picture card, plain or selected,
    // and a chapter's number on its badge.
    const blockview::PaletteColours& cards = window.frame->View()->BlockPane()->renderer.palette;
    for (const ColorRef card : {p.PanelBack, p.SelectionBack})
      expectReadable("[ No Image ]", blockview::MissingPictureTextColour(cards, card), card);
    const auto badge = blockview::ChapterBadgeColours(cards);
    expectReadable("chapter badge", badge.text, badge.fill);
    // Reading mode's page numbers at the right margin, on the window.
    expectReadable("page number in the margin", blockview::PageNumberColour(cards), cards[0]);
    // The chapter outline drawer's cards, at rest and under the pointer.
    for (const bool highlighted : {false, true}) {
      const appui::OutlineCardColors card = appui::MakeOutlineCardColors(p, highlighted, false);
      expectReadable("outline card title", card.title, card.fill);
      expectReadable("outline card preview", card.preview, card.fill);
      expectReadable("outline card counts", card.stats, card.fill);
    }
    // The agent recipe canvas's step rows: labels and values, notes,
    // descriptions and the placeholders of empty boxes.
    const appui::AgentRowColors rows =
        appui::MakeAgentRowColors(window.frame->View()->AgentPane()->Canvas()->Style());
    for (const ColorRef back : {rows.rowFill, rows.boxFill}) {
      expectReadable("agent step labels and values", rows.text, back);
      expectReadable("agent step placeholder (<global system prompt>)", rows.placeholder, back);
    }
    expectReadable("agent step descriptions", rows.explanation, rows.rowFill);
    expectReadable("agent note", rows.note, rows.rowFill);
    expectReadable("agent empty note", rows.notePlaceholder, rows.rowFill);
    // The white labels of the step cards' buttons, in every step's accent.
    for (int type = 0; type <= static_cast<int>(agents::AgentStepType::Note); ++type) {
      const appui::AgentControlColors controls = appui::MakeAgentControlColors(
          window.frame->View()->AgentPane()->Canvas()->Style(),
          appui::StepAccentColor(static_cast<agents::AgentStepType>(type)));
      const std::string step = "agent step type " + std::to_string(type);
      expectReadable(step + " Edit", controls.edit.text, controls.edit.back);
      expectReadable(step + " Edit under the pointer", controls.editHover.text, controls.editHover.back);
      expectReadable(step + " Edit pressed", controls.editPressed.text, controls.editPressed.back);
      expectReadable(step + " switch ON", controls.on.text, controls.on.back);
      expectReadable(step + " switch OFF", controls.off.text, controls.off.back);
    }
  }
}

// Every text of a review list on every back a row takes (at rest, under the
// pointer, selected with and without the focus), ticked or not, with the
// colours the list was given and the marks its rows carry; and the frame of
// every check box, which shows an unticked box.
void ExpectListReads(const ::ui::CThemedCheckListCtrl& list, const std::vector<ColorRef>& marks,
                     const std::string& what) {
  ASSERT_FALSE(marks.empty()) << what;
  const auto& c = list.colors;
  for (const bool selected : {false, true}) {
    for (const bool focused : {false, true}) {
      for (const bool hovered : {false, true}) {
        const ColorRef back = ::ui::CheckListRowBack(c, selected, focused, hovered);
        for (const bool dim : {false, true}) {
          const std::string row = what + (selected ? " selected" : "") + (focused ? " focused" : "") +
                                  (hovered ? " under the pointer" : "") + (dim ? " unticked" : " ticked");
          const auto expect = [&](const std::string& part, ColorRef colour, ColorRef behind, double target) {
            EXPECT_GE(ContrastRatio(colour, behind), target)
                << row << ": " << part << std::hex << " 0x" << colour << " on 0x" << behind;
          };
          expect("text", ::ui::CheckListCellText(c, back, selected, dim, ::ui::kNoMark), back, kText);
          for (const ColorRef mark : marks)
            expect("marked first cell", ::ui::CheckListCellText(c, back, selected, dim, mark), back, kText);
          const ColorRef frame = ::ui::CheckListBoxFrame(c, back, dim);
          expect("check box frame", frame, back, kMark);
          expect("check box frame on its fill", frame, c[::ui::kListBoxFill], kMark);
        }
      }
    }
  }
}

// A chapter and two paragraphs whose quotes Review Quotes finds fault with:
// straight quotes, and an opening quote never closed.
void FillWithQuoteFindings(CBrindlecastDoc& doc) {
  for (const char16_t* text : {u"Chapter One", u"She said \"hello\" and left.", u"He began: \u201CWait for me."})
    doc.book.blocks.push_back(doc.NewTextBlock(text, {}));
  doc.book.blocks[0].structure = kStructureChapter;
}

TEST(ThemeContrastTest, TheReviewListsReadInEveryTheme) {
  testsupport::CommandWindow window({u"A paragraph."}, 0, wxSize(1000, 700));
  CBrindlecastDoc quoted;
  FillWithQuoteFindings(quoted);
  for (::ui::ThemeIndex theme = 0; theme < ::ui::kThemeCount; ++theme) {
    const std::string themeName = platform::Utf16ToUtf8(::ui::ThemeName(theme));
    const ::ui::ThemePalette palette = ::ui::GetThemePalette(theme);
    // Review Quotes: its block numbers carry the marks of certain and
    // uncertain findings.
    bool reviewed = false;
    {
      const testing_support::ModalDialogGuard dialogs([&](wxDialog& shown) {
        const auto& list = *dynamic_cast<language::ui::CQuoteReviewDlg&>(shown).List();
        std::vector<ColorRef> marks;
        for (const ::ui::CheckListRow& row : list.rows)
          if (row.markColor != ::ui::kNoMark) marks.push_back(row.markColor);
        EXPECT_EQ(marks.size(), 3u);
        ExpectListReads(list, marks, themeName + ": Review Quotes");
        reviewed = true;
        return wxID_CANCEL;
      });
      language::ui::RunQuoteReview(quoted, language::kQuoteListProblems, theme, palette, window.frame);
    }
    EXPECT_TRUE(reviewed) << themeName;
    // Import External Edits: its kinds of change, each in the colour the
    // list gives it.
    const exchange::ParsedExchangeFile parsed;
    const std::vector<exchange::ExchangeItem> items;
    exchange::ui::CExternalEditReviewDlg review(window.frame, {}, parsed, items, {}, {}, *window.home.settings, theme,
                                                palette);
    const ::ui::CThemedCheckListCtrl& list = *review.ChangeList();
    std::vector<ColorRef> kinds;
    for (int32_t kind = 0; kind < 16; ++kind) {
      const uint32_t colour = exchange::ChangeKindColour(kind, list.colors[::ui::kListBack]);
      if (colour != exchange::kListTextColour) kinds.push_back(colour);
    }
    ExpectListReads(list, kinds, themeName + ": Import External Edits");
    // Its panes' block titles ("Block 12", "New block", and "Block removed"
    // in the removal colour) on the title line, and on the word marks laid
    // under a title that changed, in the hue the palette gives them.
    for (::ui::CThemedScintillaCtrl* pane : {review.BeforePane(), review.AfterPane()}) {
      wxStyledTextCtrl* e = pane->editor;
      const struct {
        const char* what;
        int style;
        ColorRef hue;
      } titles[] = {{"block title", 11, palette.SecondaryText}, {"removed block title", 12, palette.RedTint}};
      for (const auto& title : titles) {
        const ColorRef text = FromWx(e->StyleGetForeground(title.style));
        const ColorRef line = FromWx(e->StyleGetBackground(title.style));
        const std::string what = themeName + ": review " + title.what + " " + Rgb(text);
        EXPECT_GE(ContrastRatio(text, line), kText) << what << " on " << Rgb(line);
        for (const int indicator : {exchange::ui::kRemovedWordsIndicator, exchange::ui::kAddedWordsIndicator}) {
          const ColorRef mark = ::ui::BlendColor(FromWx(e->IndicatorGetForeground(indicator)), line,
                                                 e->IndicatorGetAlpha(indicator) / 255.0);
          EXPECT_GE(ContrastRatio(text, mark), kText) << what << " on a word mark " << Rgb(mark);
        }
        EXPECT_NEAR(Hue(text), Hue(title.hue), 4.0) << what << " keeps the hue of " << Rgb(title.hue);
      }
    }
  }
}

// ---- on the pixels as painted

// Pixels as colours of the kit, row by row.
struct Pixels {
  int width = 0, height = 0;
  std::vector<ColorRef> colours;
  ColorRef At(int x, int y) const { return colours[size_t(y) * size_t(width) + size_t(x)]; }
};

Pixels FromSurface(cairo_surface_t* surface) {
  cairo_surface_flush(surface);
  Pixels pixels{cairo_image_surface_get_width(surface), cairo_image_surface_get_height(surface), {}};
  const unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < pixels.height; ++y) {
    for (int x = 0; x < pixels.width; ++x) {
      uint32_t argb = 0;
      std::memcpy(&argb, data + size_t(y) * size_t(stride) + size_t(x) * 4, 4);
      pixels.colours.push_back(FromArgb(argb));
    }
  }
  return pixels;
}

// The block view's cards as its renderer paints them.
Pixels PaintedCards(blockview::CBlockRenderer& renderer) {
  const blockview::Rect view = renderer.viewRect;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, view.right, view.bottom);
  cairo_t* cr = cairo_create(surface);
  renderer.Draw(cr);
  cairo_destroy(cr);
  Pixels pixels = FromSurface(surface);
  cairo_surface_destroy(surface);
  return pixels;
}

// What the screen shows in `rect` (screen pixels); empty when it cannot be read.
Pixels FromScreen(const wxRect& rect) {
  Pixels pixels;
  GdkPixbuf* pixbuf =
      gdk_pixbuf_get_from_window(gdk_get_default_root_window(), rect.x, rect.y, rect.width, rect.height);
  if (!pixbuf) return pixels;
  pixels.width = gdk_pixbuf_get_width(pixbuf);
  pixels.height = gdk_pixbuf_get_height(pixbuf);
  const int channels = gdk_pixbuf_get_n_channels(pixbuf), stride = gdk_pixbuf_get_rowstride(pixbuf);
  const guchar* data = gdk_pixbuf_get_pixels(pixbuf);
  for (int y = 0; y < pixels.height; ++y) {
    for (int x = 0; x < pixels.width; ++x) {
      const guchar* px = data + size_t(y) * size_t(stride) + size_t(x) * size_t(channels);
      pixels.colours.push_back(::ui::MakeColor(px[0], px[1], px[2]));
    }
  }
  g_object_unref(pixbuf);
  return pixels;
}

// A text's pixels in an area: the commonest colour is what lies behind the
// text, and the pixel that stands out from it most is the text's core.
struct TextSample {
  ColorRef text = 0, back = 0;
  double Ratio() const { return ContrastRatio(text, back); }
};

TextSample SampleText(const Pixels& pixels, const wxRect& area) {
  std::map<ColorRef, int> counts;
  for (int y = std::max(0, area.y); y < std::min(pixels.height, area.GetBottom() + 1); ++y)
    for (int x = std::max(0, area.x); x < std::min(pixels.width, area.GetRight() + 1); ++x) ++counts[pixels.At(x, y)];
  TextSample sample;
  int most = 0;
  for (const auto& [colour, count] : counts) {
    if (count > most) most = count, sample.back = colour;
  }
  sample.text = sample.back;
  for (const auto& [colour, count] : counts) {
    if (ContrastRatio(colour, sample.back) > sample.Ratio()) sample.text = colour;
  }
  return sample;
}

std::string Describe(const TextSample& sample) {
  char ratio[16];
  std::snprintf(ratio, sizeof ratio, "%.2f", sample.Ratio());
  return "text pixel " + Rgb(sample.text) + " on " + Rgb(sample.back) + ": " + ratio;
}

std::vector<uint8_t> PlainPicture(int w, int h) {
  platform::RasterImage image{w, h, std::vector<uint8_t>(size_t(w) * h * 4, 0xC8)};
  return platform::EncodePng(image).bytes;
}

// Three of the texts above, as their windows paint them in Cream: the cue of
// the Draw with AI prompt (drawn over the empty editor), the picture editor's empty
// state and the block view's "[ No Image ]".
TEST(ThemeContrastTest, CuesAndEmptyStatesReadOnTheirPixels) {
  testsupport::CommandWindow window({u"A paragraph.", u"Another."}, 0, wxSize(1260, 900));
  CBrindlecastDoc& doc = window.Doc();
  // A picture that cannot be decoded, then one that can.
  doc.book.blocks.insert(doc.book.blocks.begin(), doc.NewPictureBlock({1, 2, 3, 4}, 300, 200));
  doc.book.blocks.insert(doc.book.blocks.begin() + 2, doc.NewPictureBlock(PlainPicture(300, 200), 300, 200));
  const uint32_t missing = doc.book.blocks[0].id;
  window.ShowBook();
  window.frame->View()->SetTheme(::ui::kThemeCream);
  doc.SelectBlock(doc.book.blocks[2].id);
  pictureeditor::ui::CImageEditorPane& pictures = *window.frame->View()->PictureEditor();
  ASSERT_TRUE(testsupport::PumpUntil([&] { return pictures.IsShownOnScreen(); }, testsupport::kEventWait))
      << "the picture editor did not show";
  pictures.SelectTool(pictureeditor::ui::kPaneAiDraw);

  // The prompt's cue, as the screen shows it.
  wxStyledTextCtrl& prompt = *pictures.AiDrawStrip()->PromptEditor()->editor;
  window.frame->View()->BlockPane()->SetFocus();
  ASSERT_TRUE(
      testsupport::PumpUntil([&] { return prompt.IsShownOnScreen() && prompt.GetLength() == 0; }, testsupport::kEventWait))
      << "the prompt did not show empty";
  const wxRect box = prompt.GetScreenRect();
  const wxRect firstLine(6, 4, box.width - 12, std::min(box.height - 8, 18));
  TextSample cue;
  EXPECT_TRUE(testsupport::PumpUntil([&] {
    cue = SampleText(FromScreen(box), firstLine);
    return cue.Ratio() > 1.5;
  }, testsupport::kEventWait)) << "the cue was not painted";
  EXPECT_GE(cue.Ratio(), kText) << "Draw with AI prompt's cue: " << Describe(cue);

  // The picture editor's canvas without a picture, painted as the window
  // paints it.
  const int w = 420, h = 260;
  cairo_surface_t* canvas = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  cairo_t* cr = cairo_create(canvas);
  pictureeditor::CanvasPaintInput empty;
  empty.backgroundColour = pictures.Canvas()->backgroundColour;
  empty.emptyTextColour = pictures.Canvas()->emptyTextColour;
  pictureeditor::PaintCanvas(cr, w, h, empty);
  cairo_destroy(cr);
  const Pixels emptyState = FromSurface(canvas);
  cairo_surface_destroy(canvas);
  const TextSample title = SampleText(emptyState, wxRect(0, 0, w, h / 2));
  const TextSample hint = SampleText(emptyState, wxRect(0, h / 2, w, h / 2));
  EXPECT_GE(title.Ratio(), kText) << "\"No picture yet\": " << Describe(title);
  EXPECT_GE(hint.Ratio(), kText) << "the empty state's hint: " << Describe(hint);

  // The block view's card of the picture that could not be decoded.
  blockview::CBlockRenderer& renderer = window.frame->View()->BlockPane()->renderer;
  const auto layout = std::find_if(renderer.layouts.begin(), renderer.layouts.end(),
                                   [&](const blockview::BlockLayout& l) { return l.blockId == missing; });
  ASSERT_NE(layout, renderer.layouts.end());
  renderer.pictureCache.erase(missing);
  const Pixels cards = PaintedCards(renderer);
  const blockview::Rect card = layout->card;
  const TextSample noImage =
      SampleText(cards, wxRect(card.left + 4, card.top - renderer.scrollY + 4, card.Width() - 8, card.Height() - 8));
  EXPECT_GT(noImage.Ratio(), 1.5) << "no text on the card";
  EXPECT_GE(noImage.Ratio(), kText) << "[ No Image ]: " << Describe(noImage);
}

// Review Quotes in Cream: the row of an unticked finding, selected while the
// list has no focus (the current row) and with it (a clicked row). Its
// block number and its fix are short texts of thin strokes.
TEST(ThemeContrastTest, TheSelectedFindingOfReviewQuotesReadsOnItsPixels) {
  testsupport::CommandWindow window({u"A paragraph."}, 0, wxSize(1000, 700));
  CBrindlecastDoc quoted;
  FillWithQuoteFindings(quoted);
  int measured = 0;
  const testing_support::ModalDialogGuard dialogs([&](wxDialog& shown) {
    ::ui::CThemedCheckListCtrl& list = *dynamic_cast<language::ui::CQuoteReviewDlg&>(shown).List();
    shown.Show();
    const auto unticked = std::find_if(list.rows.begin(), list.rows.end(),
                                       [](const ::ui::CheckListRow& row) { return !row.checked; });
    if (unticked == list.rows.end() || !testsupport::PumpUntilPainted(list)) {
      ADD_FAILURE() << "no unticked finding, or the list did not paint";
      return wxID_CANCEL;
    }
    const int row = static_cast<int>(unticked - list.rows.begin());
    list.SetSelection(row, false);
    for (const bool focused : {false, true}) {
      list.focused = focused;
      const std::vector<int>& widths = list.ColumnWidths();
      if (!testsupport::PumpUntilPainted(list) || widths.size() != 6) {
        ADD_FAILURE() << "the list did not paint its six columns";
        break;
      }
      const Pixels pixels = FromSurface(list.BackBuffer());
      const ::ui::Rect line = list.RowRect(row);
      const int numberLeft = list.CheckBoxRect(row).right + 2;
      int fixLeft = line.left;
      for (size_t column = 0; column < 5; ++column) fixLeft += widths[column];
      const std::string what = focused ? "a clicked row's " : "the current row's ";
      const int top = line.top + 1, height = line.Height() - 3;
      const wxRect number(numberLeft, top, line.left + widths[0] - numberLeft, height);
      const wxRect fix(fixLeft, top, widths[5], height);
      for (const auto& [part, area] : {std::pair{"block number", number}, {"fix", fix}}) {
        const TextSample sample = SampleText(pixels, area);
        EXPECT_GT(sample.Ratio(), 1.5) << what << part << ": no text";
        EXPECT_GE(sample.Ratio(), kText) << what << part << ": " << Describe(sample);
      }
    }
    ++measured;
    return wxID_CANCEL;
  });
  language::ui::RunQuoteReview(quoted, language::kQuoteListProblems, ::ui::kThemeCream,
                               ::ui::GetThemePalette(::ui::kThemeCream), window.frame);
  EXPECT_EQ(measured, 1);
}

// The counts line of a chapter's card in the block view, as painted, selected
// and not, in every theme.
TEST(ThemeContrastTest, TheChapterCardsCountsLineReadsOnItsPixels) {
  // A title without descenders, and only the line's lower part is read, so
  // that no stroke of the title above counts as the line's text.
  testsupport::CommandWindow window({u"The Storm", u"It rained all day.", u"Then it stopped."}, 0, wxSize(1000, 700));
  window.Doc().book.blocks[0].structure = kStructureChapter;
  window.ShowBook();
  blockview::CBlockRenderer& renderer = window.frame->View()->BlockPane()->renderer;
  const uint32_t chapter = window.Block(0).id;
  for (::ui::ThemeIndex theme = 0; theme < ::ui::kThemeCount; ++theme) {
    window.frame->View()->SetTheme(theme);
    const std::string themeName = platform::Utf16ToUtf8(::ui::ThemeName(theme));
    for (const bool selected : {true, false}) {
      window.Doc().book.selectedBlockId = selected ? chapter : window.Block(1).id;
      const auto layout = std::find_if(renderer.layouts.begin(), renderer.layouts.end(),
                                       [&](const blockview::BlockLayout& l) { return l.blockId == chapter; });
      ASSERT_NE(layout, renderer.layouts.end());
      ASSERT_TRUE(layout->chapterHeader);
      const Pixels cards = PaintedCards(renderer);
      const blockview::Rect line = layout->statsLine;
      const int top = line.top - renderer.scrollY + line.Height() / 3;
      const TextSample counts = SampleText(cards, wxRect(line.left, top, line.Width(), line.Height() * 2 / 3));
      const std::string what = themeName + (selected ? ", selected" : "");
      EXPECT_GT(counts.Ratio(), 1.5) << what << ": no counts line";
      EXPECT_GE(counts.Ratio(), kText) << what << ": the chapter's counts, " << Describe(counts);
    }
  }
}

// The selected row of a Publish font button's list stands out from the list
// by kMark and its name reads on it, in every theme: at opening, and after
// the arrow keys move it.
TEST(ThemeContrastTest, TheFontListsSelectedRowShowsInEveryTheme) {
  testsupport::CommandWindow window({u"A paragraph."}, 0, wxSize(600, 400));
  const std::vector<::ui::FontPickerEntry> entries = {{true, u"Recommended", u"", false},
                                                      {false, u"DejaVu Serif", u"DejaVu Serif", true},
                                                      {false, u"DejaVu Sans", u"DejaVu Sans", false},
                                                      {false, u"Liberation Serif", u"Liberation Serif", false}};
  const wxRect screen = window.frame->GetScreenRect();
  const ::ui::Rect anchor{screen.x + 20, screen.y + 40, screen.x + 260, screen.y + 66};
  for (::ui::ThemeIndex theme = 0; theme < ::ui::kThemeCount; ++theme) {
    const std::string name = platform::Utf16ToUtf8(::ui::ThemeName(theme));
    int measured = 0;
    wxTheApp->CallAfter([&] {
      ::ui::CFontPickerPopup* list = ::ui::CFontPickerPopup::Active();
      if (list == nullptr) {
        ADD_FAILURE() << name << ": the list did not open";
        return;
      }
      for (const int selected : {1, 2}) {
        if (list->selectedRow != selected) list->HandleKey(WXK_DOWN);
        if (list->selectedRow != selected || !testsupport::PumpUntilPainted(*list)) {
          ADD_FAILURE() << name << ": row " << selected << " was not selected and painted";
          break;
        }
        const Pixels pixels = FromSurface(list->BackBuffer());
        const auto rowArea = [&](int row) {
          return wxRect(2, list->rowHeight * (row - list->topRow) + 2, pixels.width - 4, list->rowHeight - 2);
        };
        const TextSample chosen = SampleText(pixels, rowArea(selected));
        const TextSample other = SampleText(pixels, rowArea(selected == 1 ? 2 : 1));
        EXPECT_GE(ContrastRatio(chosen.back, other.back), kMark)
            << name << ": the selected row " << Rgb(chosen.back) << " in the list " << Rgb(other.back);
        EXPECT_GE(chosen.Ratio(), kText) << name << ": the selected name, " << Describe(chosen);
        EXPECT_GE(other.Ratio(), kText) << name << ": a name beside it, " << Describe(other);
        ++measured;
      }
      list->Close(false);
    });
    std::u16string value;
    EXPECT_FALSE(::ui::CFontPickerPopup::Run(window.frame, anchor, entries,
                                             publish::ui::FontPickerColorsFor(::ui::GetThemePalette(theme)), value));
    EXPECT_EQ(measured, 2) << name;
  }
}

// The Add Version buttons of a block with three versions, in the purple of
// the fourth, as the panes on screen paint them in Cream.
TEST(ThemeContrastTest, ThePurpleAddVersionReadsOnItsPixels) {
  testsupport::CommandWindow window({u"The first paragraph of the book."}, 0, wxSize(1300, 900));
  for (const char16_t* text : {u"The first paragraph, again.", u"The first paragraph, once more."})
    window.Doc().AddVersion(window.Block(0).id, text);
  window.ShowBook();
  window.frame->View()->SetTheme(::ui::kThemeCream);
  ASSERT_TRUE(window.frame->View()->StartVersionMerge());
  std::vector<ButtonRendererWnd*> strips;
  CollectStrips(window.frame, strips);
  int measured = 0;
  for (ButtonRendererWnd* strip : strips) {
    for (const ::ui::StripButton& button : strip->renderer.buttons) {
      if (!button.spec.visible || button.spec.label != u"Add Version 4" || !strip->IsShownOnScreen()) continue;
      ASSERT_TRUE(testsupport::PumpUntilPainted(*strip)) << Describe(*strip, button) << " did not paint";
      const double scale = strip->GetContentScaleFactor();
      const ::ui::Rect r = button.rect;
      const wxRect inside(int((r.left + 4) * scale), int((r.top + 4) * scale), int((r.Width() - 8) * scale),
                          int((r.Height() - 8) * scale));
      const TextSample label = SampleText(FromSurface(strip->BackBuffer()), inside);
      EXPECT_GT(label.Ratio(), 1.5) << Describe(*strip, button) << ": no text";
      EXPECT_GE(label.Ratio(), kText) << Describe(*strip, button) << ": " << Describe(label);
      ++measured;
    }
  }
  EXPECT_GE(measured, 1) << "no Add Version 4 on screen";
}

// ---- the step cards' buttons

// The looks of an enabled step's buttons with a white label: Edit at rest,
// under the pointer and pressed, and a switch on and off.
enum class StepButtonLook { kEdit, kEditHover, kEditPressed, kOn, kOff };

// A step card's button in a theme, with its fill and the contrast white
// has on that fill, measured by hand from the WCAG 2 relative luminance. A
// fill white reads on at 4.5:1 stays as the card's accent makes it; a
// lighter one is darkened toward black, by 64ths, until white reaches 2%
// more than 4.5:1 (4.59:1), so that a label painted a level short of white
// still reads. A darkened fill's comment names the fill it started from and
// where it would have stopped without the 2%.
struct StepButtonFill {
  ::ui::ThemeIndex theme;
  agents::AgentStepType type;
  StepButtonLook look;
  ColorRef fill;
  double ratio;  // of white on `fill`
};

using agents::AgentStepType;
using ::ui::MakeColor;
using enum StepButtonLook;
constexpr StepButtonFill kStepButtonFills[] = {
    // Cream; the accent itself.
    {::ui::kThemeCream, AgentStepType::SetActiveVariation, kOn, MakeColor(0x47, 0x75, 0xC0), 4.592},
    // From #34846E (4.495), a step short.
    {::ui::kThemeCream, AgentStepType::SaveIncremental, kOn, MakeColor(0x33, 0x81, 0x6C), 4.669},
    // From #BA803A; without the 2%, #9C6C30 (4.564).
    {::ui::kThemeCream, AgentStepType::AiLoopSummarize, kOn, MakeColor(0x9A, 0x6A, 0x30), 4.689},
    // From #9A968E.
    {::ui::kThemeCream, AgentStepType::AiLoopSummarize, kOff, MakeColor(0x78, 0x75, 0x6E), 4.597},
    // From #CB9F6B.
    {::ui::kThemeCream, AgentStepType::AiLoopSummarize, kEdit, MakeColor(0x8E, 0x6F, 0x4B), 4.640},
    // From #BD8643.
    {::ui::kThemeCream, AgentStepType::AiLoopSummarize, kEditHover, MakeColor(0x99, 0x6C, 0x36), 4.613},
    // From #C2AA8C; without the 2%, #857460 (4.502).
    {::ui::kThemeCream, AgentStepType::AiLoopSummarize, kEditPressed, MakeColor(0x82, 0x72, 0x5E), 4.648},
    // From #AE996B; without the 2%, #857551 (4.506).
    {::ui::kThemeCream, AgentStepType::Note, kEdit, MakeColor(0x82, 0x72, 0x50), 4.696},
    // From #997E43.
    {::ui::kThemeCream, AgentStepType::Note, kEditHover, MakeColor(0x8A, 0x72, 0x3C), 4.613},
    // From #6FA8C8; without the 2%, #517B92 (4.567).
    {::ui::kThemeCream, AgentStepType::AiLoopText, kEdit, MakeColor(0x4F, 0x78, 0x8F), 4.756},
    // White: from the grey #959595; without the 2%, #767676 (4.542).
    {::ui::kThemeWhite, AgentStepType::AiLoopText, kOff, MakeColor(0x74, 0x74, 0x74), 4.674},
    // Midnight in Umeda: the fills darken with the theme and most stay.
    {::ui::kThemeMidnightInUmeda, AgentStepType::Note, kEdit, MakeColor(0x78, 0x63, 0x35), 5.778},
    {::ui::kThemeMidnightInUmeda, AgentStepType::Note, kEditHover, MakeColor(0x8E, 0x73, 0x39), 4.505},
    // From #3E86AE (4.018); without the 2%, #3A7DA3 (4.524).
    {::ui::kThemeMidnightInUmeda, AgentStepType::AiLoopText, kEditHover, MakeColor(0x39, 0x7B, 0xA0), 4.651},
    {::ui::kThemeMidnightInUmeda, AgentStepType::AiLoopText, kOff, MakeColor(0x6B, 0x67, 0x64), 5.601},
    {::ui::kThemeMidnightInUmeda, AgentStepType::AiLoopSummarize, kEditPressed, MakeColor(0x5F, 0x46, 0x29), 8.770},
};

constexpr ColorRef kWhite = MakeColor(255, 255, 255);

std::string Describe(const StepButtonFill& button) {
  static const char* const kLooks[] = {"Edit", "Edit under the pointer", "Edit pressed", "switch ON", "switch OFF"};
  return platform::Utf16ToUtf8(::ui::ThemeName(button.theme)) + ": step type " +
         std::to_string(static_cast<int>(button.type)) + " " + kLooks[static_cast<int>(button.look)] + " on " +
         Rgb(button.fill);
}

::ui::TextColors LookOf(const appui::AgentControlColors& controls, StepButtonLook look) {
  switch (look) {
    case kEdit: return controls.edit;
    case kEditHover: return controls.editHover;
    case kEditPressed: return controls.editPressed;
    case kOn: return controls.on;
    case kOff: return controls.off;
  }
  return {};
}

TEST(ThemeContrastTest, TheStepCardsButtonsTakeTheMeasuredFills) {
  for (const StepButtonFill& button : kStepButtonFills) {
    SCOPED_TRACE(Describe(button));
    const ::ui::TextColors label = LookOf(
        appui::MakeAgentControlColors(appui::MakeAgentCanvasStyle(button.theme, 96), appui::StepAccentColor(button.type)),
        button.look);
    EXPECT_EQ(Rgb(label.text), Rgb(kWhite));
    EXPECT_EQ(Rgb(label.back), Rgb(button.fill));
    EXPECT_NEAR(ContrastRatio(kWhite, button.fill), button.ratio, 0.0005);
  }
}

// The same buttons as the agent pane paints them, each on the card of a
// step of its type alone (a pressed Edit aside: the press opens the
// editor): the fill is the one measured, and the core of the painted label
// reads on it at 4.5:1.
TEST(ThemeContrastTest, TheStepCardsButtonsReadOnTheirPixels) {
  testsupport::CommandWindow window({u"A paragraph."}, 0, wxSize(1280, 860));
  window.ShowBook();
  window.Run(appui::kCmdTabAgent);
  appui::CAgentRecipePane& pane = *window.frame->View()->AgentPane();
  appui::AgentRecipeCanvas& canvas = *pane.Canvas();
  ASSERT_TRUE(testsupport::PumpUntil([&] { return canvas.Layout().laidOut && canvas.IsShownOnScreen(); },
                                     testsupport::kEventWait))
      << "the recipe canvas never showed";
  ASSERT_NE(pane.CurrentRecipe(), nullptr);
  const auto pointAt = [&canvas](int x, int y) {
    wxMouseEvent motion(wxEVT_MOTION);
    motion.m_x = x;
    motion.m_y = y;
    motion.SetEventObject(&canvas);
    canvas.ProcessWindowEvent(motion);
  };
  for (const StepButtonFill& button : kStepButtonFills) {
    if (button.look == kEditPressed) continue;
    SCOPED_TRACE(Describe(button));
    window.frame->View()->SetTheme(button.theme);
    agents::AgentRecipeStep step;
    step.type = button.type;
    pane.CurrentRecipe()->steps = {step};
    pane.ShowCurrentRecipe();
    ASSERT_EQ(canvas.Layout().cards.size(), 1u);
    const bool edit = button.look == kEdit || button.look == kEditHover;
    const agents::StepFieldRow* shown = nullptr;
    for (const agents::StepFieldRow& row : canvas.Layout().cards[0].rows) {
      const bool hasEdit = row.kind == agents::StepFieldRowKind::TextBox || row.kind == agents::StepFieldRowKind::NoteText;
      const bool isSwitch = row.kind == agents::StepFieldRowKind::Toggle && row.valueFlag == (button.look == kOn);
      if (edit ? hasEdit : isSwitch) {
        shown = &row;
        break;
      }
    }
    ASSERT_NE(shown, nullptr) << "the card shows no such button";
    const agents::CanvasRect r = edit ? shown->buttonRect : shown->controlRect;
    // The pointer over the button, or away from every card.
    if (button.look == kEditHover) pointAt((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    else pointAt(canvas.GetClientSize().x - 2, canvas.GetClientSize().y - 2);
    ASSERT_TRUE(testsupport::PumpUntilPainted(canvas)) << "the recipe canvas did not paint";
    const double scale = canvas.GetContentScaleFactor();
    // Inside the button's one-pixel frame.
    const wxRect inside(int((r.left + 1) * scale), int((r.top + 1) * scale), int((r.right - r.left - 2) * scale),
                        int((r.bottom - r.top - 2) * scale));
    const TextSample label = SampleText(FromSurface(canvas.BackBuffer()), inside);
    EXPECT_EQ(Rgb(label.back), Rgb(button.fill));
    EXPECT_GT(label.Ratio(), 1.5) << "no label";
    EXPECT_GE(label.Ratio(), kText) << Describe(label);
  }
}

}  // namespace
