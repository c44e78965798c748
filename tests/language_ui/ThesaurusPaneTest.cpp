// The thesaurus pane over a real document and a small synonym dictionary:
// the caret in a word fills the sheet after the lookup delay, a synonym
// picked with the arrows and Enter replaces the word with its case as one
// undo step, a word edited meanwhile is not replaced, and pictures of the
// pane in a light and a dark theme.
#include "language/ui/ThesaurusPane.h"

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/stc/stc.h>

#include "document/BrindlecastDoc.h"
#include "language/ThesaurusSession.h"
#include "language/ui/SynonymSheetWnd.h"
#include "platform/SettingsStore.h"
#include "tests/language/DictionaryFixture.h"
#include "tests/support/WindowPictures.h"
#include "tests/support/WxTestSupport.h"
#include "ui/ProseEditor.h"
#include "ui/ThemedScintillaCtrl.h"

namespace language::ui {
namespace {

namespace fs = std::filesystem;

class ThesaurusPaneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::WriteDictionary(folder / "en_thesaurus.dic",
                             {{"quick", kEntryAdjective, "fast, rapid, swift"},
                              {"quick", kEntryAntonym, "slow"},
                              {"fox", kEntryNoun, "vixen, reynard"}});
    session.LoadThesaurus(folder.Path());
    settings = std::make_unique<platform::SettingsStore>(folder / "settings.ini");
    BookBlock block = doc.NewTextBlock(u"The Quick fox ran.", {});
    blockId = block.id;
    doc.book.blocks.push_back(std::move(block));
    doc.book.selectedBlockId = blockId;
    frame = new wxFrame(nullptr, wxID_ANY, "thesaurus", wxPoint(0, 0), wxSize(640, 720));
    pane = new CThesaurusPane(frame, *settings, &session);
    frame->Show();
    testsupport::PumpUntil([this] { return pane->GetClientSize().x > 0; });
    pane->SetDocument(&doc);
  }
  void TearDown() override {
    frame->Destroy();
    testsupport::PumpUntil([] { return false; }, std::chrono::milliseconds(20));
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
  ASSERT_TRUE(testsupport::PumpUntil([this] { return !pane->Sheet()->Data().rows.empty(); }));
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
  ASSERT_TRUE(testsupport::PumpUntil(
      [this] { return doc.book.FindBlock(blockId)->versions[0].text.str() == u"The Quick fox ran."; }));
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
