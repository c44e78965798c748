// Every dialog of the program, opened from the main window as a person would
// on the screen this run was given (CTest runs it on a 1366 x 768 screen and
// on the same screen at a device scale of 2, under a window manager): each
// lies within the screen, frame included, and no label, caption or button
// text is cut by its control. A picture of each goes to the artifacts folder
// for a person to look at.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/display.h>
#include <wx/stattext.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "agents/StepFieldRows.h"
#include "app/ui/AgentRecipeCanvas.h"
#include "app/ui/AgentRecipePane.h"
#include "app/ui/CommandIds.h"
#include "app/ui/MainFrame.h"
#include "app/ui/MainView.h"
#include "assistant/ui/RightPane.h"
#include "language/ThesaurusSession.h"
#include "language/ui/WordSpaceWnd.h"
#include "ui/ButtonRendererWnd.h"
#include "llm/ui/LlmSettingsDlg.h"
#include "platform/TextConvert.h"
#include "platform/ui/ModalDialog.h"
#include "platform/ui/WxText.h"
#include "publish/ui/PublishDialog.h"
#include "tests/app_ui/CommandWindow.h"
#include "tests/language/DictionaryFixture.h"
#include "tests/support/EventLoopWaits.h"
#include "tests/support/WxTestSupport.h"
#include "ui/DpiScale.h"
#include "ui/TextPainter.h"
#include "ui/ThemeComboBox.h"
#include "ui/ThemedButtonCtrl.h"
#include "ui/ThemedCheckBox.h"
#include "ui/ThemedStaticCtrl.h"
#include "ui/WxBridge.h"

namespace appui {
namespace {

namespace fs = std::filesystem;

std::string U8(const wxString& text) { return text.utf8_string(); }

// "Text Processing Settings" becomes "text-processing-settings".
std::string Slug(const std::string& title) {
  std::string slug;
  for (const char c : title) {
    if (std::isalnum(static_cast<unsigned char>(c))) {
      slug += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    } else if (!slug.empty() && slug.back() != '-') {
      slug += '-';
    }
  }
  while (!slug.empty() && slug.back() == '-') slug.pop_back();
  return slug;
}

// The screen of this run in device pixels, as the pictures are named.
std::string ScreenTag(wxWindow& window) {
  const wxRect screen = wxDisplay(0u).GetGeometry();
  const int scale = gtk_widget_get_scale_factor(window.GetHandle());
  return std::to_string(screen.width * scale) + "x" + std::to_string(screen.height * scale) +
         (scale > 1 ? "-scale" + std::to_string(scale) : "");
}

int TextWidth(const wxFont& font, const wxString& text) {
  return ::ui::DefaultTextMeasurer().TextWidth(::ui::FontSpecFromWx(font), platform::ui::FromWx(text));
}

int TextHeight(const wxFont& font) { return ::ui::DefaultTextMeasurer().TextHeight(::ui::FontSpecFromWx(font)); }

// The widest word of `text`: wrapping never breaks a word unless it has to.
int WidestWord(const wxFont& font, const wxString& text) {
  int widest = 0;
  wxString word;
  for (const wxUniChar c : text + " ") {
    if (c == ' ' || c == '\n') {
      if (!word.empty()) widest = std::max(widest, TextWidth(font, word));
      word.clear();
    } else {
      word += c;
    }
  }
  return widest;
}

// Why the text of `window` does not fit it, as each control draws its text,
// or nothing when it fits.
std::string CutText(wxWindow& window) {
  const wxSize size = window.GetClientSize();
  const wxString name = window.GetClassInfo()->GetClassName();
  const auto cut = [&](const wxString& text, const char* why) {
    return U8(name) + " \"" + U8(text) + "\" " + why + " (" + std::to_string(size.x) + " x " +
           std::to_string(size.y) + ")";
  };
  const wxFont font = window.GetFont();
  if (auto* label = dynamic_cast<::ui::CThemedStaticCtrl*>(&window)) {
    // Wrapped at words, drawn from the top or centred; clipped to the box.
    const wxString text = label->GetLabel();
    if (text.empty()) return {};
    if (WidestWord(font, text) > size.x) return cut(text, "has a word wider than its box");
    if (::ui::WrappedTextHeight(::ui::FontSpecFromWx(font), platform::ui::FromWx(text), size.x) > size.y) {
      return cut(text, "wraps to more lines than its box holds");
    }
    return {};
  }
  if (auto* button = dynamic_cast<::ui::CThemedButtonCtrl*>(&window)) {
    // Centred in the button, clipped to it; a face painted instead has no text.
    const wxString text = button->GetLabel();
    if (text.empty() || button->contentPainter) return {};
    if (TextWidth(font, text) + 2 > size.x) return cut(text, "is wider than its button");
    if (TextHeight(font) > size.y) return cut(text, "is taller than its button");
    return {};
  }
  if (auto* box = dynamic_cast<::ui::CThemedCheckBox*>(&window)) {
    // The box, a gap, then the text on one line.
    const wxString text = box->GetLabel();
    if (text.empty()) return {};
    const int box14 = ::ui::ScaleForDpi(2) + ::ui::ScaleForDpi(14) + ::ui::ScaleForDpi(6);
    if (box14 + TextWidth(font, text) > size.x) return cut(text, "runs past its check box");
    if (TextHeight(font) > size.y) return cut(text, "is taller than its check box");
    return {};
  }
  if (auto* combo = dynamic_cast<::ui::CThemeComboBox*>(&window)) {
    // The chosen entry beside the drop-down arrow.
    const wxString text = combo->GetValue();
    if (!text.empty() && TextWidth(font, text) + ::ui::ScaleForDpi(20) > size.x) return cut(text, "is wider than its box");
    return {};
  }
  if (auto* button = dynamic_cast<wxButton*>(&window)) {
    // GTK's own button: its text between paddings of 8 pixels.
    const wxString text = button->GetLabel();
    if (TextWidth(font, text) + 2 * ::ui::ScaleForDpi(8) > window.GetSize().x) return cut(text, "is wider than its button");
    return {};
  }
  if (auto* label = dynamic_cast<wxStaticText*>(&window)) {
    // GTK's own label: one line per line of its text.
    const wxString text = label->GetLabel();
    int lines = 1, widest = 0;
    for (const wxString& line : wxSplit(text, '\n', '\0')) widest = std::max(widest, TextWidth(font, line));
    lines = int(std::count(text.begin(), text.end(), '\n')) + 1;
    if (widest > window.GetSize().x) return cut(text, "is wider than its label");
    if (lines * TextHeight(font) > window.GetSize().y) return cut(text, "is taller than its label");
    return {};
  }
  if (dynamic_cast<wxCheckBox*>(&window)) {
    // GTK's own check box: cut when given less than it asks for.
    const wxSize best = window.GetBestSize();
    if (best.x > window.GetSize().x + 1 || best.y > window.GetSize().y + 1) {
      return cut(window.GetLabel(), ("is given less than its " + std::to_string(best.x) + " x " +
                                     std::to_string(best.y)).c_str());
    }
    return {};
  }
  if (auto* choice = dynamic_cast<wxChoice*>(&window)) {
    const wxString text = choice->GetStringSelection();
    if (!text.empty() && TextWidth(font, text) + ::ui::ScaleForDpi(32) > window.GetSize().x) {
      return cut(text, "is wider than its drop-down");
    }
  }
  return {};
}

void CollectCutTexts(wxWindow& window, std::vector<std::string>& found) {
  if (!window.IsShownOnScreen()) return;
  if (std::string why = CutText(window); !why.empty()) found.push_back(why);
  for (wxWindow* child : window.GetChildren()) {
    if (!child->IsTopLevel()) CollectCutTexts(*child, found);
  }
}

// Waits until `window` is on the screen with its frame placed, its layout
// done and painted: its place and size stay the same over a paint and the
// events queued meanwhile (a window manager's answer to the size the window
// asks for comes back as one more move or resize).
void WaitUntilSettled(wxTopLevelWindow& window) {
  ASSERT_TRUE(testsupport::PumpUntil([&] { return testsupport::IsOnScreen(window); }, testsupport::kEventWait))
      << "never shown";
  // A window manager puts its frame round the window before it maps it, but
  // tells the program where the frame went some time later; on a busy
  // machine that can come after a paint, and until then the program reports
  // the window a title bar's height from where it is, and centres what it
  // opens over it on that place.
  wxPoint framed;
  ASSERT_TRUE(testsupport::PumpUntil([&] {
    GdkRectangle frame{};
    gdk_window_get_frame_extents(gtk_widget_get_window(window.GetHandle()), &frame);
    framed = wxPoint(frame.x, frame.y);
    return window.GetScreenPosition() == framed;
  }, testsupport::kEventWait)) << "the program never learnt where its frame is: it says (" << window.GetScreenPosition().x
                               << ", " << window.GetScreenPosition().y << "), the display (" << framed.x << ", "
                               << framed.y << ")";
  for (int round = 0;; ++round) {
    ASSERT_LT(round, 50) << "it never stopped moving";
    const wxRect before = window.GetScreenRect();
    ASSERT_TRUE(testsupport::PumpUntilPainted(window)) << "never painted";
    ASSERT_TRUE(testsupport::PumpQueuedEvents()) << "its queued events were never handled";
    if (window.GetScreenRect() == before) return;
  }
}

// Checks `dialog` as it is on the screen and writes its picture as `name`.
void CheckDialog(wxTopLevelWindow& dialog, const std::string& name) {
  SCOPED_TRACE(name);
  ASSERT_NO_FATAL_FAILURE(WaitUntilSettled(dialog));
  const wxRect screen = wxDisplay(0u).GetGeometry();
  const wxRect outer = dialog.GetScreenRect();
  EXPECT_TRUE(screen.Contains(outer)) << name << " at (" << outer.x << ", " << outer.y << ") " << outer.width
                                      << " x " << outer.height << " on a screen of " << screen.width << " x "
                                      << screen.height;
  std::vector<std::string> cut;
  CollectCutTexts(dialog, cut);
  for (const std::string& why : cut) ADD_FAILURE() << name << ": " << why;

  // The dialog with its frame, cut from the whole screen.
  GdkWindow* root = gdk_get_default_root_window();
  const wxRect shown = outer.Intersect(screen);
  GdkPixbuf* picture = gdk_pixbuf_get_from_window(root, shown.x, shown.y, shown.width, shown.height);
  ASSERT_NE(picture, nullptr);
  const fs::path file = fs::path(QUILLFERN_ARTIFACTS_DIR) / ("dialog-fit-" + name + "-" + ScreenTag(dialog) + ".png");
  fs::create_directories(file.parent_path());
  EXPECT_TRUE(gdk_pixbuf_save(picture, file.c_str(), "png", nullptr, nullptr));
  g_object_unref(picture);
}

// A main window on a book with a chapter, dialogue with a quote to fix and
// a picture block, its dialogs answered by `onDialog` after each is checked.
class DialogFitTest : public ::testing::Test {
 protected:
  DialogFitTest() {
    platform::ui::SetModalDialogResponder([this](wxDialog& dialog) {
      const std::string name = Slug(U8(dialog.GetTitle()));
      opened.push_back(name);
      CheckDialog(dialog, name);
      if (onDialog) onDialog(dialog, name);
      return static_cast<int>(wxID_CANCEL);
    });
  }
  ~DialogFitTest() override { platform::ui::SetModalDialogResponder({}); }

  // Runs `command` and expects it to have opened `count` dialogs.
  void Open(int command, size_t count = 1) {
    opened.clear();
    window.Run(command);
    EXPECT_EQ(opened.size(), count) << "command " << command;
  }

  // Shows the book, exports it for editing outside and changes a word of
  // the exchange file, as an outside editor would.
  void ExportAndEditOutside() {
    window.ShowBook();
    const fs::path file = window.home.Path() / "exchange.md";
    responders.paths.push_back(file);
    window.Run(kCmdExportForExternalEditing);
    std::string text;
    {
      std::ifstream in(file, std::ios::binary);
      text.assign(std::istreambuf_iterator<char>(in), {});
    }
    const size_t at = text.find("lamps went out");
    ASSERT_NE(at, std::string::npos);
    text.replace(at, 5, "candles");
    std::ofstream(file, std::ios::binary) << text;
  }

  testsupport::CommandWindow window{{u"Chapter One", u"\"It was late,\" she said. \"Nobody came.",
                                     u"He waited by the door until the lamps went out one by one."},
                                    1,
                                    wxSize(1200, 800)};
  testsupport::Responders responders;
  std::function<void(wxDialog&, const std::string&)> onDialog;
  std::vector<std::string> opened;
};

TEST_F(DialogFitTest, SettingsForms) {
  window.ShowBook();
  for (const int command : {kCmdTextProcessingSettings, kCmdSafetySettings, kCmdApostropheWords, kCmdWordCount,
                            kCmdEditorsCopySetup, kCmdAddSummaryPoints, kCmdSetLiveVariations}) {
    Open(command);
  }
}

TEST_F(DialogFitTest, FindReplaceAboutAndPageSetup) {
  window.ShowBook();
  for (const int command : {kCmdEditFind, kCmdEditReplace, kCmdAppAbout, kCmdPageSetup}) Open(command);
}

TEST_F(DialogFitTest, ServerSettingsAndTheConnectionName) {
  onDialog = [](wxDialog& dialog, const std::string&) {
    if (auto* settings = dynamic_cast<llm::ui::CLLMSettingsDlg*>(&dialog)) {
      wxCommandEvent save(wxEVT_BUTTON, llm::ui::kSaveConnectionButton);
      settings->ProcessWindowEvent(save);
    }
  };
  Open(kCmdLlmSettings, 2);
}

TEST_F(DialogFitTest, PublishDialogsWithTheirPanelsAndForms) {
  window.ShowBook();
  onDialog = [](wxDialog& dialog, const std::string& name) {
    auto* publish = dynamic_cast<publish::ui::CExportDlg*>(&dialog);
    if (!publish) return;
    publish->Command(publish::ui::CExportDlg::kCustomise);
    CheckDialog(*publish, name + "-customise");
    publish->Command(publish::ui::CExportDlg::kBack);
    publish->Command(publish::ui::CExportDlg::kPageSetup);
    publish->Command(publish::ui::CExportDlg::kLanguageCode);
    publish->Command(publish::ui::CExportDlg::kSaveAsPreset);
  };
  // Each with its page setup (none for EPUB), language and preset forms.
  Open(kCmdPublishPdf, 4);
  Open(kCmdPublishEpub, 3);
  Open(kCmdPublishDocx, 4);
  Open(kCmdHouseStyle, 4);
}

TEST_F(DialogFitTest, QuoteReview) {
  window.ShowBook();
  Open(kCmdReviewQuotes);
}

// The review of an exchange file edited outside, for Import External Edits.
TEST_F(DialogFitTest, ExternalEditReview) {
  ASSERT_NO_FATAL_FAILURE(ExportAndEditOutside());
  responders.answers = {platform::ui::MessageAnswer::kYes};  // the file last exported
  Open(kCmdImportExternalEdits);
}

// The review opened again after an Import, with the placement that Import
// saved: it opens where the first did, centred on the program's window, and
// the toolkit is never handed a child of negative size while it maps it.
TEST_F(DialogFitTest, ExternalEditReviewAfterAnImport) {
  ASSERT_NO_FATAL_FAILURE(ExportAndEditOutside());
  // Each review is centred on the program's window as the program knows it.
  ASSERT_NO_FATAL_FAILURE(WaitUntilSettled(*window.frame));

  // The toolkit's complaints while the review is on the screen.
  std::vector<std::string> complaints;
  const auto complain = [](const gchar*, GLogLevelFlags, const gchar* message, gpointer to) {
    static_cast<std::vector<std::string>*>(to)->push_back(message);
  };
  const guint handler = g_log_set_handler("Gtk", GLogLevelFlags(G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING), complain,
                                          &complaints);
  std::vector<wxRect> opened, owners;
  wxWeakRef<wxDialog> first;
  platform::ui::SetModalDialogResponder([&](wxDialog& dialog) {
    CheckDialog(dialog, "import-external-edits-" + std::to_string(opened.size() + 1));
    opened.push_back(dialog.GetScreenRect());
    owners.push_back(dialog.GetParent()->GetScreenRect());
    if (opened.size() == 1) first = &dialog;
    return static_cast<int>(opened.size() == 1 ? wxID_OK : wxID_CANCEL);
  });
  // The message that the edits came in is the toolkit's own dialog with an
  // event loop of its own, in which the first review, hidden but not yet
  // gone, hears that the window manager took its frame away.
  const platform::ui::MessageBoxResponder answers = platform::ui::SetMessageBoxResponder(
      [&](const platform::ui::MessageBoxRequest& request) {
        if (request.buttons == platform::ui::MessageButtons::kYesNo) return platform::ui::MessageAnswer::kYes;
        testsupport::PumpUntil([&] { return !first || first->GetSize() == first->GetClientSize(); },
                               testsupport::kEventWait);
        return platform::ui::MessageAnswer::kOk;
      });
  for (int review = 0; review < 2; ++review) window.Run(kCmdImportExternalEdits);
  platform::ui::SetMessageBoxResponder(answers);
  g_log_remove_handler("Gtk", handler);
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_EQ(opened[1], opened[0]) << "the second review opened at (" << opened[1].x << ", " << opened[1].y << ") "
                                  << opened[1].width << " x " << opened[1].height << ", the first at (" << opened[0].x
                                  << ", " << opened[0].y << ") " << opened[0].width << " x " << opened[0].height
                                  << "; the program's window was at (" << owners[0].x << ", " << owners[0].y
                                  << "), then at (" << owners[1].x << ", " << owners[1].y << ")";
  const wxRect& owner = owners[1];
  const wxPoint centre(opened[1].x + opened[1].width / 2, opened[1].y + opened[1].height / 2);
  const wxRect screen = wxDisplay(0u).GetGeometry();
  // Centred on the program's window as far as the screen lets it be.
  const wxPoint wanted(std::clamp(owner.x + owner.width / 2, screen.x + opened[1].width / 2,
                                  screen.GetRight() + 1 - opened[1].width / 2),
                       std::clamp(owner.y + owner.height / 2, screen.y + opened[1].height / 2,
                                  screen.GetBottom() + 1 - opened[1].height / 2));
  EXPECT_NEAR(centre.x, wanted.x, 30) << "the second review is not centred on the program's window";
  EXPECT_NEAR(centre.y, wanted.y, 30) << "the second review is not centred on the program's window";
  for (const std::string& complaint : complaints) ADD_FAILURE() << "GTK: " << complaint;
}

// The text editor the agent pane's Edit buttons open over a whole field.
TEST_F(DialogFitTest, AgentTextEditor) {
  window.ShowBook();
  window.Run(kCmdTabAgent);
  CAgentRecipePane* pane = window.frame->View()->AgentPane();
  AgentRecipeCanvas* canvas = pane->Canvas();
  ASSERT_TRUE(testsupport::PumpUntil([&] { return canvas->Layout().laidOut && pane->IsShown(); },
                                     testsupport::kEventWait))
      << "the recipe canvas was never laid out";
  pane->UseRecipe(agents::BuiltInRecipe(u"rewrite_pass"));
  agents::CanvasRect button;
  for (const agents::StepFieldRow& row : canvas->Layout().cards.at(0).rows) {
    if (row.part == agents::StepFieldPart::Prompt) button = row.buttonRect;
  }
  ASSERT_FALSE(button.IsEmpty());
  opened.clear();
  for (const wxEventType type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP}) {
    wxMouseEvent event(type);
    event.m_x = button.left + 4;
    event.m_y = button.top + 4;
    event.m_leftDown = type == wxEVT_LEFT_DOWN;
    event.SetEventObject(canvas);
    canvas->ProcessWindowEvent(event);
  }
  EXPECT_EQ(opened.size(), 1u);
}

// Word Explorer, on a small thesaurus.
TEST_F(DialogFitTest, WordExplorer) {
  language::testing::TempFolder folder;
  language::testing::WriteDictionary(folder / "en_thesaurus.dic",
                                     {{"quick", language::kEntryAdjective, "fast, rapid, swift, speedy"},
                                      {"rapid", language::kEntryAdjective, "speedy, brisk, hasty"}});
  language::ThesaurusSession session;
  session.LoadThesaurus(folder.Path());
  ASSERT_TRUE(session.SwitchDictionary(u"").ok);
  opened.clear();
  std::string chosen;
  language::ui::OpenWordSpaceDialog(&session.Engine(), window.frame, "quick", "The quick fox ran.", chosen);
  EXPECT_EQ(opened.size(), 1u);
}

// The AI Rewrite pane in the program's first window on this screen: no
// strip cuts a label ("Include" wraps the options onto a second line), and
// the Run button keeps its height in a low window.
TEST_F(DialogFitTest, RewritePaneKeepsItsLabelsAndRunButton) {
  window.ShowBook();
  window.Run(kCmdTabRewrite);
  assistant::ui::CRightPane* pane = window.frame->View()->RightPane();
  ASSERT_TRUE(testsupport::PumpUntil([&] { return pane->IsShownOnScreen(); }, testsupport::kEventWait))
      << "the rewrite pane never showed";
  ASSERT_NO_FATAL_FAILURE(WaitUntilSettled(*window.frame));
  for (const int id : {assistant::ui::kVersionNavStrip, assistant::ui::kPromptSourceStrip,
                       assistant::ui::kPromptOptionStrip, assistant::ui::kActionStrip, assistant::ui::kResultStrip}) {
    ::ui::ButtonRendererWnd* strip = pane->Strip(id);
    ASSERT_NE(strip, nullptr) << id;
    // A strip fits its buttons to its width as it paints.
    ASSERT_TRUE(testsupport::PumpUntilPainted(*strip)) << "strip " << id << " never painted";
    EXPECT_FALSE(strip->renderer.squeezed) << "strip " << id << " cuts its labels";
  }
  const ::ui::StripButton* run = pane->Strip(assistant::ui::kActionStrip)->renderer.Find(assistant::ui::kButtonRun);
  ASSERT_NE(run, nullptr);
  EXPECT_GE(run->rect.Height(), ::ui::ScaleForDpi(24));
  const wxRect outer = window.frame->GetScreenRect().Intersect(wxDisplay(0u).GetGeometry());
  GdkPixbuf* picture = gdk_pixbuf_get_from_window(gdk_get_default_root_window(), outer.x, outer.y, outer.width,
                                                  outer.height);
  ASSERT_NE(picture, nullptr);
  const fs::path file = fs::path(QUILLFERN_ARTIFACTS_DIR) / ("main-window-ai-rewrite-" + ScreenTag(*window.frame) + ".png");
  EXPECT_TRUE(gdk_pixbuf_save(picture, file.c_str(), "png", nullptr, nullptr));
  g_object_unref(picture);
}

}  // namespace
}  // namespace appui
