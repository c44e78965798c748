// The thesaurus pane over a real document and a small synonym dictionary:
// the caret in a word fills the sheet after the lookup delay, a synonym
// picked with the arrows and Enter replaces the word with its case as one
// undo step, a word edited meanwhile is not replaced, and pictures of the
// pane in a light and a dark theme.
#include "language/ui/ThesaurusPane.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <wx/display.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <wx/frame.h>
#include <wx/stc/stc.h>
#include <wx/utils.h>

#include "document/BrindlecastDoc.h"
#include "language/ThesaurusSession.h"
#include "language/ui/ProseSynonymTools.h"
#include "language/ui/SynonymSheetWnd.h"
#include "language/ui/WordSpaceWnd.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/ModalDialog.h"
#include "platform/SettingsStore.h"
#include "platform/TextConvert.h"
#include "tests/language/DictionaryFixture.h"
#include "tests/support/WindowPictures.h"
#include "tests/support/WxTestSupport.h"
#include "ui/DpiScale.h"
#include "ui/ProseEditor.h"
#include "ui/ThemedScintillaCtrl.h"
#include "tests/support/DialogGuards.h"

namespace language::ui {
namespace {

namespace fs = std::filesystem;

class ThesaurusPaneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::WriteDictionary(folder / "en_thesaurus.dic",
                             {{"quick", kEntryAdjective, "fast, rapid, swift"},
                              {"quick", kEntryAntonym, "slow"},
                              {"rapid", kEntryAdjective, "speedy, brisk, hasty"},
                              {"fox", kEntryNoun, "vixen, reynard"}});
    session.LoadThesaurus(folder.Path());
    settings = std::make_unique<platform::SettingsStore>(folder / "settings.ini");
    BookBlock block = doc.NewTextBlock(u"The Quick fox ran.", {});
    blockId = block.id;
    doc.book.blocks.push_back(std::move(block));
    doc.book.selectedBlockId = blockId;
    frame = new wxFrame(nullptr, wxID_ANY, "thesaurus", wxPoint(0, 0), wxSize(640, 720));
    pane = new CThesaurusPane(frame, *settings, &session);
    testsupport::ShowOnScreen(*frame);
    testsupport::WaitUntil("the thesaurus pane is sized", [this] { return pane->GetClientSize().x > 0; });
    pane->SetDocument(&doc);
  }
  void TearDown() override {
    testsupport::DestroyAndWait(frame);
  }
  wxStyledTextCtrl& Editor() { return *pane->Editor()->editor; }
  void Key(wxWindow* window, int code) {
    wxKeyEvent event(wxEVT_KEY_DOWN);
    event.m_keyCode = code;
    event.SetEventObject(window);
    window->GetEventHandler()->ProcessEvent(event);
  }

  testing::TempFolder folder;
  ThesaurusSession session;
  std::unique_ptr<platform::SettingsStore> settings;
  CBrindlecastDoc doc;
  uint32_t blockId = 0;
  wxFrame* frame = nullptr;
  CThesaurusPane* pane = nullptr;
};

TEST_F(ThesaurusPaneTest, CaretInAWordFillsTheSheetAndEnterReplacesItWithItsCase) {
  Editor().SetFocus();
  Editor().GotoPos(6);  // inside "Quick"
  EXPECT_TRUE(pane->Sheet()->Data().rows.empty());  // not at once: after the lookup delay
  ASSERT_TRUE(testsupport::WaitUntil("the word at the caret is looked up",
                                     [this] { return !pane->Sheet()->Data().rows.empty(); }));
  const SynonymSheetData& data = pane->Sheet()->Data();
  EXPECT_EQ(data.word, "Quick");
  ASSERT_EQ(data.rows.size(), 4u);
  EXPECT_EQ(data.rows[1].text, "rapid");
  EXPECT_TRUE(data.rows[3].antonym);

  CSynonymSheetWnd* sheet = pane->Sheet();
  Key(sheet, WXK_DOWN);   // the first word
  Key(sheet, WXK_RIGHT);  // "rapid"
  EXPECT_EQ(sheet->Selection(), 1);
  Key(sheet, WXK_RETURN);
  EXPECT_EQ(::ui::GetEditorText(pane->Editor()), u"The Rapid fox ran.");
  EXPECT_EQ(Editor().GetSelectedText(), "Rapid");
  Editor().Undo();
  EXPECT_EQ(::ui::GetEditorText(pane->Editor()), u"The Quick fox ran.");
  // The typing reaches the document after its pause.
  ASSERT_TRUE(testsupport::WaitUntil("the typing reaches the document", [this] {
    return doc.book.FindBlock(blockId)->versions[0].text.str() == u"The Quick fox ran.";
  }));
}

// The editor's own paste key curls the pasted quotes, as its Paste commands do.
TEST_F(ThesaurusPaneTest, CtrlVCurlsThePastedQuotes) {
  Editor().SetFocus();
  Editor().DocumentEnd();
  ASSERT_TRUE(platform::ui::PutClipboardText(u" He said \"go\"."));
  wxKeyEvent event(wxEVT_KEY_DOWN);
  event.m_keyCode = 'V';
  event.m_controlDown = true;
  event.SetEventObject(&Editor());
  Editor().GetEventHandler()->ProcessEvent(event);
  EXPECT_EQ(::ui::GetEditorText(pane->Editor()), u"The Quick fox ran. He said \u201Cgo\u201D.");
}

TEST_F(ThesaurusPaneTest, AWordCapturedInTheWritingPaneIsLookedUpWhereItStands) {
  const BookBlock& block = *doc.book.FindBlock(blockId);
  CapturedWord captured{true, blockId, block.versions[0].id, 14, 17, "ran", "The Quick fox ran."};
  pane->LookupCapturedWord(captured);
  EXPECT_EQ(pane->LookupWord(), "ran");
  EXPECT_EQ(Editor().GetSelectedText(), "ran");
  // Text that no longer matches falls back to the word at the caret.
  Editor().SetEmptySelection(5);
  captured.word = "fox";
  pane->LookupCapturedWord(captured);
  EXPECT_EQ(pane->LookupWord(), "Quick");
}

TEST_F(ThesaurusPaneTest, AnEditedWordIsNotReplaced) {
  Editor().SetSelection(4, 9);
  pane->LookupWordAtCaret();
  ASSERT_EQ(pane->LookupWord(), "Quick");
  Editor().SetTargetStart(4);
  Editor().SetTargetEnd(5);
  Editor().ReplaceTarget("K");
  pane->ReplaceLookedUpWord("fast");
  EXPECT_EQ(::ui::GetEditorText(pane->Editor()), u"The Kuick fox ran.");
  EXPECT_EQ(pane->StatusText(), u"The word has moved; select it again.");
  pane->ReplaceLookedUpWord("fast");
  EXPECT_EQ(pane->StatusText(), u"Select a word in the text first.");
}

void Click(wxWindow* window, const PopupRect& box, wxEventType type = wxEVT_LEFT_DOWN) {
  wxMouseEvent event(type);
  event.SetEventObject(window);
  event.SetPosition(wxPoint(box.x + box.width / 2, box.y + box.height / 2));
  window->GetEventHandler()->ProcessEvent(event);
}

TEST_F(ThesaurusPaneTest, ExploreAlternativesBackAndUse) {
  Editor().SetSelection(4, 9);
  pane->LookupWordAtCaret();
  std::vector<std::string> centres;
  bool useAtFirst = true;
  const std::string picture = "word-space.png";  // fixed colours: the same in every theme
  std::optional<testing_support::ModalDialogGuard> dialogResponder;
  dialogResponder.emplace([&](wxDialog& dialog) {
    auto& space = *dynamic_cast<CWordSpaceDialog&>(dialog).Space();
    // The space lays its words out again at its size on the screen.
    testsupport::ShowOnScreen(dialog);
    testsupport::RepaintAndWait(space, "the word space");
    useAtFirst = space.Scene().useEnabled;
    centres.push_back(space.CentreWord());
    // Click "rapid" among the alternatives: the camera flies to it.
    const auto& labels = space.Scene().labels;
    const auto rapid = std::find_if(labels.begin(), labels.end(),
                                    [&](const WordSpaceLabel& l) { return space.Graph().nodes[l.node].word == "rapid"; });
    EXPECT_NE(rapid, labels.end());
    if (rapid == labels.end()) return int{wxID_CANCEL};
    const int32_t rapidNode = rapid->node;
    Click(&space, rapid->box);
    centres.push_back(space.CentreWord());
    testsupport::WaitUntil("the camera's flight to \"rapid\" ends", [&] { return !space.Animating(); });
    // Back returns to the first word; then to "rapid" again and Use.
    Click(&space, space.Scene().back);
    centres.push_back(space.CentreWord());
    testsupport::WaitUntil("the camera's flight back ends", [&] { return !space.Animating(); });
    space.NavigateTo(rapidNode);
    testsupport::WaitUntil("the camera's flight to \"rapid\" again ends", [&] { return !space.Animating(); });
    EXPECT_TRUE(testsupport::WriteWindowPicture(dialog, fs::path(QUILLFERN_ARTIFACTS_DIR) / picture));
    Click(&space, space.Scene().use);
    dialog.Hide();
    return dialog.GetReturnCode();
  });
  pane->OpenWordExplorer("Quick", "The Quick fox ran.");
  dialogResponder.reset();
  EXPECT_FALSE(useAtFirst);
  EXPECT_EQ(centres, (std::vector<std::string>{"Quick", "rapid", "Quick"}));
  EXPECT_EQ(::ui::GetEditorText(pane->Editor()), u"The Rapid fox ran.");
  // A word without alternatives opens nothing and says so.
  pane->OpenWordExplorer("zzz", "");
  EXPECT_EQ(pane->StatusText(), u"No synonyms found for \u201Czzz\u201D.");
}

// A lookup leaves the status line empty, unless switching to the book's
// dictionary gave a notice: that is said once a run and stays to be read.
TEST_F(ThesaurusPaneTest, ALookupClearsTheStatusLineButKeepsANotice) {
  Editor().SetSelection(4, 9);
  pane->LookupWordAtCaret();  // the first switch: this folder has no tagger model
  EXPECT_TRUE(pane->StatusText().starts_with(u"Synonyms are available, but part-of-speech ranking is not: "))
      << platform::Utf16ToUtf8(pane->StatusText());
  Editor().SetSelection(10, 13);
  pane->LookupWordAtCaret();
  EXPECT_EQ(pane->LookupWord(), "fox");
  EXPECT_EQ(pane->StatusText(), u"");
  doc.book.thesaurusDictionary = u"missing.dic";
  Editor().SetSelection(4, 9);
  pane->LookupWordAtCaret();
  EXPECT_EQ(pane->Sheet()->Data().word, "Quick");
  const std::u16string notice = pane->StatusText();
  EXPECT_TRUE(notice.starts_with(u"The thesaurus \u201Cmissing\u201D is not available (") &&
              notice.ends_with(u"); using General."))
      << platform::Utf16ToUtf8(notice);
}

// The "Explore alternatives" window is 900 by 640 (its frame included),
// centred on its parent and kept inside the work area; it is never made
// smaller than 420 by 320.
TEST_F(ThesaurusPaneTest, ExploreAlternativesOpensCentredInsideTheWorkArea) {
  ASSERT_TRUE(session.SwitchDictionary(u"").ok);
  const wxRect work = wxDisplay(0u).GetClientArea();
  ASSERT_GE(work.width, ::ui::ScaleForDpi(900) + 200);
  ASSERT_GE(work.height, ::ui::ScaleForDpi(640) + 100);
  const wxSize size(::ui::ScaleForDpi(900), ::ui::ScaleForDpi(640));
  for (const wxPoint at : {wxPoint(work.x, work.y), wxPoint(work.GetRight() - 100, work.y + 60)}) {
    frame->Move(at);
    const wxRect parent = frame->GetScreenRect();
    CWordSpaceDialog dialog(frame, &session.Engine(), "quick", "The quick fox ran.");
    ASSERT_TRUE(dialog.Built());
    const wxRect placed = dialog.GetRect();
    EXPECT_EQ(placed.GetSize(), size);
    const int centredX = parent.x + (parent.width - size.x) / 2;
    EXPECT_EQ(placed.x, std::clamp(centredX, work.x, work.GetRight() + 1 - size.x));
    EXPECT_EQ(placed.y, std::clamp(parent.y + (parent.height - size.y) / 2, work.y, work.GetBottom() + 1 - size.y));
    EXPECT_EQ(dialog.GetMinSize(), wxSize(::ui::ScaleForDpi(420), ::ui::ScaleForDpi(320)));
  }
}

TEST_F(ThesaurusPaneTest, AMissingThesaurusSaysSoOnceAskedAndQuietlyWhileTyping) {
  testing::TempFolder empty;
  ThesaurusSession none;
  none.LoadThesaurus(empty.Path());
  auto* other = new CThesaurusPane(frame, *settings, &none);
  other->SetSize(frame->GetClientSize());
  other->SetDocument(&doc);
  std::vector<std::u16string> boxes;
  std::optional<testing_support::MessageBoxGuard> boxResponder;
  boxResponder.emplace([&](const platform::ui::MessageBoxRequest& request) {
    boxes.push_back(request.text);
    return platform::ui::MessageAnswer::kOk;
  });
  other->Editor()->editor->SetFocus();
  other->Editor()->editor->GotoPos(6);
  ASSERT_TRUE(testsupport::WaitUntil("the missing thesaurus is reported",
                                     [&] { return !other->StatusText().empty(); }));
  EXPECT_NE(other->StatusText().find(u"en_thesaurus.dic was expected in\n"), std::u16string::npos);
  EXPECT_TRUE(boxes.empty());
  other->LookupWordAtCaret();  // asked for: a warning box
  EXPECT_EQ(boxes.size(), 1u);
  boxResponder.reset();
  other->Destroy();
}

// Whether the wait cursor shows while `lookup` loads a thesaurus whose
// tagger model is a pipe: the load waits on the pipe until a watcher has seen
// the cursor (or given up), then reads an empty model.
bool WaitCursorShownWhileLoading(const fs::path& folder, const std::function<void()>& lookup) {
  const fs::path pipe = folder / "tagger.model";
  if (::mkfifo(pipe.c_str(), 0600) != 0) return false;
  std::atomic<bool> seen{false};
  std::thread watcher([&] {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!seen && std::chrono::steady_clock::now() < until) {
      if (wxIsBusy()) seen = true;
      else std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    const int fd = ::open(pipe.c_str(), O_WRONLY);
    if (fd >= 0) ::close(fd);
  });
  lookup();
  watcher.join();
  return seen;
}

// The thesaurus pane's lookup and a prose editor's synonym popup load the
// thesaurus under the wait cursor.
TEST_F(ThesaurusPaneTest, TheWaitCursorShowsWhileADictionaryLoads) {
  auto* editor = new wxStyledTextCtrl(frame, wxID_ANY);
  editor->SetText("The fox ran.");
  editor->GotoPos(5);
  const std::function<void(ThesaurusSession&)> lookups[] = {
      [&](ThesaurusSession& session) {
        auto* other = new CThesaurusPane(frame, *settings, &session);
        other->SetDocument(&doc);
        other->Editor()->editor->GotoPos(6);
        other->LookupWordAtCaret();
        EXPECT_EQ(other->LookupWord(), "Quick");
        other->Destroy();
      },
      [&](ThesaurusSession& session) {
        ProseSynonymTools tools(*editor, &session);
        tools.SetShown(&doc, blockId, doc.book.blocks[0].versions[0].id);
        EXPECT_TRUE(tools.ShowSynonymsAtCaret());
        tools.HidePopup();
      },
  };
  for (const auto& lookup : lookups) {
    testing::TempFolder slow;
    testing::WriteDictionary(slow / "en_thesaurus.dic", {{"fox", kEntryNoun, "vixen, reynard"}});
    ThesaurusSession session;
    session.LoadThesaurus(slow.Path());
    EXPECT_TRUE(WaitCursorShownWhileLoading(slow.Path(), [&] { lookup(session); }));
    EXPECT_FALSE(wxIsBusy());
  }
  editor->Destroy();
}

TEST_F(ThesaurusPaneTest, PicturesOfThePane) {
  for (const auto& [theme, name] : {std::pair{::ui::kThemeCream, "thesaurus-pane-light.png"},
                                    std::pair{::ui::kThemeDarkSteel, "thesaurus-pane-dark.png"}}) {
    pane->ApplyTheme(theme, ::ui::GetThemePalette(theme));
    Editor().SetSelection(4, 9);
    pane->LookupWordAtCaret();
    pane->Sheet()->SetFocus();
    wxKeyEvent down(wxEVT_KEY_DOWN);
    down.m_keyCode = WXK_DOWN;
    pane->Sheet()->GetEventHandler()->ProcessEvent(down);
    EXPECT_TRUE(testsupport::WriteWindowPicture(*frame, fs::path(QUILLFERN_ARTIFACTS_DIR) / name));
  }
}

}  // namespace
}  // namespace language::ui
