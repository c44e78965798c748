// Spelling and quote marks in the right pane's prose editor, over a tiny
// Hunspell dictionary: squiggles after a load and over the lines an edit
// touched, the context menu's suggestions (at most six) with replacing as
// one undo step, the dictionary commands, and straight quotes typed, pasted
// and offered in the menu.
#include <gtest/gtest.h>
#include <wx/clipbrd.h>
#include <wx/frame.h>
#include <wx/stc/stc.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "assistant/ui/RightPane.h"
#include "document/BrindlecastDoc.h"
#include "language/SpellChecker.h"
#include "language/ui/EditorQuoteMarks.h"
#include "language/ui/ProseEditorChecks.h"
#include "language/ui/QuoteIndicators.h"
#include "language/ui/SpellingInEditors.h"
#include "platform/SettingsStore.h"
#include "platform/TextConvert.h"
#include "platform/ui/WxText.h"
#include "tests/support/PopupMenus.h"
#include "tests/support/QuoteWriteCases.h"
#include "tests/support/ShippedFontFiles.h"
#include "typeset/ShippedFonts.h"
#include "tests/support/WxTestSupport.h"
#include "ui/MenuIds.h"
#include "ui/ProseEditor.h"
#include "ui/ThemedScintillaCtrl.h"

namespace assistant::ui {
namespace {

namespace fs = std::filesystem;
using language::ui::ProseEditorChecks;

const fs::path kData = fs::path(QUILLFERN_TEST_DATA_DIR) / "language";

class StatusHost : public document::IDocumentHost, public document::IDocumentView {
 public:
  CRightPane* pane = nullptr;
  CBrindlecastDoc* doc = nullptr;
  std::vector<std::u16string> statuses;
  bool AutoSelectVariation() const override { return false; }
  void BeginWaitCursor() override {}
  void EndWaitCursor() override {}
  void ShowStatus(std::u16string_view text) override { statuses.emplace_back(text); }
  bool AskYesNoWarning(std::u16string_view) override { return true; }
  void OnDocumentUpdate(DocumentUpdateHint, uint32_t, const BlockStructureUpdateHint*) override {
    if (pane) pane->SetDocument(doc);
  }
};

class RightPaneSpellingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = fs::temp_directory_path() / ("quillfern-spelling-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    settings = std::make_unique<platform::SettingsStore>(folder / "settings.ini");
    checker = std::make_unique<language::SpellChecker>(folder / "user_dict.txt");
    checker->Initialize(kData, "tiny.aff", "tiny.dic");
    frame = new wxFrame(nullptr, wxID_ANY, "spelling", wxPoint(0, 0), wxSize(760, 620));
    pane = new CRightPane(frame, *settings);
    testsupport::ShowOnScreen(*frame);
    testsupport::WaitUntil("the right pane is sized", [this] { return pane->GetClientSize().x > 0; });
    host.pane = pane;
    host.doc = &doc;
    doc.SetHost(&host);
    doc.AddView(&host);
    pane->SetSpellChecker(checker.get());
  }
  void TearDown() override {
    doc.RemoveView(&host);
    doc.SetHost(nullptr);
    testsupport::DestroyAndWait(frame);
    fs::remove_all(folder);
  }

  // Shows a book of one block with `text` and waits for the first marks.
  void Show(std::u16string text) {
    BookBlock block = doc.NewTextBlock(std::move(text), {});
    blockId = block.id;
    doc.book.blocks.push_back(std::move(block));
    doc.book.selectedBlockId = blockId;
    pane->SetDocument(&doc);
    // The load's checks run from their timers.
    testsupport::WaitUntil("the load's spelling and quote checks run", [this] { return !Checks().ChecksWaiting(); });
  }
  ProseEditorChecks& Checks() { return *pane->Checks(); }
  wxStyledTextCtrl& Editor() { return *pane->Prose()->editor; }
  std::string Text() { return language::ui::GetEditorTextUtf8(Editor()); }
  bool Squiggled(const std::string& word, size_t from = 0) {
    const size_t at = Text().find(word, from);
    EXPECT_NE(at, std::string::npos) << word;
    return Editor().IndicatorValueAt(::ui::kSpellingIndicator, static_cast<int>(at)) != 0;
  }
  // Right-clicks at byte `position` and runs `whileOpen` on the menu.
  int RightClick(int position, const std::function<void(wxMenu&)>& whileOpen) {
    wxStyledTextCtrl& editor = Editor();
    const wxPoint at = editor.PointFromPosition(position);
    const int lineHeight = editor.TextHeight(editor.LineFromPosition(position));
    testsupport::PopupMenuWatcher watcher(pane, whileOpen);
    wxContextMenuEvent event(wxEVT_CONTEXT_MENU, editor.GetId(), editor.ClientToScreen(wxPoint(at.x + 2, at.y + lineHeight / 2)));
    event.SetEventObject(&editor);
    editor.GetEventHandler()->ProcessEvent(event);
    return watcher.opened;
  }
  void TypeChar(int c) {
    wxKeyEvent event(wxEVT_CHAR);
    event.m_keyCode = c;
    event.m_uniChar = static_cast<wxChar>(c);
    event.SetEventObject(&Editor());
    Editor().GetEventHandler()->ProcessEvent(event);
  }

  fs::path folder;
  std::unique_ptr<platform::SettingsStore> settings;
  std::unique_ptr<language::SpellChecker> checker;
  StatusHost host;
  CBrindlecastDoc doc;
  uint32_t blockId = 0;
  wxFrame* frame = nullptr;
  CRightPane* pane = nullptr;
};

TEST_F(RightPaneSpellingTest, MisspeltWordsAreSquiggledAndAnEditRechecksItsLinesOnly) {
  std::u16string text;
  for (int line = 0; line < 15; ++line) text += u"hello zzq dog\n";
  Show(text);
  ASSERT_TRUE(Squiggled("zzq"));
  EXPECT_FALSE(Squiggled("hello"));
  EXPECT_FALSE(Squiggled("dog"));
  // The engine learns the word without the editor being told: only lines
  // that an edit touches, and one on each side, are checked again.
  checker->AddWordToEngine(u"zzq");
  wxStyledTextCtrl& editor = Editor();
  editor.InsertText(editor.GetLineEndPosition(10), " ");
  EXPECT_EQ(Checks().DirtyFirstLine(), 10);
  EXPECT_EQ(Checks().DirtyLastLine(), 10);
  ASSERT_TRUE(testsupport::WaitUntil("the edited lines are checked again",
                                     [&] { return Checks().DirtyFirstLine() < 0; }));
  const auto marked = [&](int line) {
    return editor.IndicatorValueAt(::ui::kSpellingIndicator, editor.PositionFromLine(line) + 6) != 0;
  };
  for (int line = 0; line < 15; ++line) EXPECT_EQ(marked(line), line < 9 || line > 11) << line;
}

TEST_F(RightPaneSpellingTest, SuggestionsAreCappedAtSixAndReplacingIsOneUndoStep) {
  Show(u"The cat and hello.");
  ASSERT_TRUE(Squiggled("cat"));
  const auto expected = checker->Suggest(u"cat");
  ASSERT_EQ(expected.size(), 6u);
  std::vector<std::u16string> offered;
  bool hasCommands = false;
  EXPECT_EQ(RightClick(5, [&](wxMenu& menu) {
              for (int id = language::ui::kCmdFirstSuggestion; id < language::ui::kCmdFirstSuggestion + 8; ++id) {
                if (wxMenuItem* item = menu.FindItem(::ui::MenuId(id))) offered.push_back(platform::ui::FromWx(item->GetItemLabelText()));
              }
              hasCommands = menu.FindItem(::ui::MenuId(language::ui::kCmdAddToDictionary)) && menu.FindItem(::ui::MenuId(language::ui::kCmdIgnoreAll)) &&
                            menu.FindItem(::ui::MenuId(language::ui::kCmdAddToProjectDictionary));
              menu.SendEvent(::ui::MenuId(language::ui::kCmdFirstSuggestion));
            }),
            1);
  EXPECT_EQ(offered.size(), 6u);
  EXPECT_TRUE(hasCommands);
  const std::string replaced = "The " + language::SpellChecker::ToUtf8(expected[0]) + " and hello.";
  EXPECT_EQ(Text(), replaced);
  Editor().Undo();
  EXPECT_EQ(Text(), "The cat and hello.");
  EXPECT_FALSE(Editor().CanUndo());  // the replacement was one step
}

// Words joined by a dash or by digits are one word to the editor, whose word
// characters take in every byte of a multibyte character; a suggestion
// replaces only the squiggled word and keeps the rest of what was written.
TEST_F(RightPaneSpellingTest, ASuggestionReplacesOnlyTheSquiggledWord) {
  const auto first = language::SpellChecker::ToUtf8(checker->Suggest(u"cat").at(0));
  const struct {
    std::u16string text;
    std::string word;
    std::string expected;
  } cases[] = {
      {u"hello\u2014cat and dog.", "cat", "hello\xE2\x80\x94" + first + " and dog."},
      {u"dog42cat and hello.", "cat", "dog42" + first + " and hello."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    Show(c.text);
    ASSERT_TRUE(Squiggled(c.word));
    EXPECT_FALSE(Squiggled("hello"));
    const int at = static_cast<int>(Text().find(c.word)) + 1;
    std::u16string offered;
    RightClick(at, [&](wxMenu& menu) {
      if (wxMenuItem* item = menu.FindItem(::ui::MenuId(language::ui::kCmdFirstSuggestion))) offered = platform::ui::FromWx(item->GetItemLabelText());
      menu.SendEvent(::ui::MenuId(language::ui::kCmdFirstSuggestion));
    });
    EXPECT_EQ(offered, checker->Suggest(u"cat").at(0));
    EXPECT_EQ(Text(), c.expected);
    doc.book.blocks.clear();
  }
}

// Pictures for a person: squiggles and a quote mark with the suggestions
// menu open, in a light and a dark theme.
TEST_F(RightPaneSpellingTest, PicturesOfTheSuggestionsMenu) {
  for (const auto& [theme, name] : {std::pair{::ui::kThemeCream, "spelling-menu-light.png"},
                                    std::pair{::ui::kThemeDarkSteel, "spelling-menu-dark.png"}}) {
    pane->ApplyTheme(theme, ::ui::GetThemePalette(theme));
    doc.book.blocks.clear();
    Show(u"The cat sat on teh mat and said \"helo wrold.\"\nA dog barked at the carr.");
    ASSERT_TRUE(Squiggled("teh"));
    RightClick(5, [&](wxMenu& menu) {
      testsupport::WriteScreen(testsupport::FrameAndMenu(frame, menu), fs::path(QUILLFERN_ARTIFACTS_DIR) / name);
    });
  }
}

TEST_F(RightPaneSpellingTest, AWordWithoutASquiggleHasNoSpellingItems) {
  Show(u"hello zzq");
  bool spelling = true;
  bool flip = false;
  RightClick(1, [&](wxMenu& menu) {
    spelling = menu.FindItem(::ui::MenuId(language::ui::kCmdIgnoreAll)) != nullptr;
    flip = menu.FindItem(::ui::MenuId(language::ui::kCmdQuoteFlip)) != nullptr;
  });
  EXPECT_FALSE(spelling);
  EXPECT_TRUE(flip);  // always there, greyed without a curly mark
  bool noSuggestions = false;
  RightClick(7, [&](wxMenu& menu) {
    noSuggestions = menu.FindItem("(No suggestions)") != wxNOT_FOUND;
    spelling = menu.FindItem(::ui::MenuId(language::ui::kCmdIgnoreAll)) != nullptr;
  });
  EXPECT_TRUE(noSuggestions);
  EXPECT_TRUE(spelling);
}

TEST_F(RightPaneSpellingTest, DictionaryCommands) {
  Show(u"zzq yyq xxq");
  ProseEditorChecks& checks = Checks();
  const auto choose = [&](int position, int command) {
    wxMenu menu;
    checks.AppendMenuSections(menu, position);
    ASSERT_NE(menu.FindItem(::ui::MenuId(command)), nullptr) << command;
    EXPECT_TRUE(checks.RunMenuCommand(command));
  };
  // Ignore All lasts until the engine is loaded again.
  choose(1, language::ui::kCmdIgnoreAll);
  EXPECT_FALSE(Squiggled("zzq"));
  // Add to Dictionary writes the user dictionary.
  choose(5, language::ui::kCmdAddToDictionary);
  EXPECT_FALSE(Squiggled("yyq"));
  std::ifstream in(folder / "user_dict.txt");
  std::string saved;
  std::getline(in, saved);
  EXPECT_EQ(saved, "yyq");
  // The project dictionary belongs to the book and marks it modified.
  choose(9, language::ui::kCmdAddToProjectDictionary);
  EXPECT_EQ(doc.book.projectWords, std::vector<std::u16string>{u"xxq"});
  EXPECT_TRUE(doc.IsModified());
  pane->LoadProjectDictionaryWords();
  EXPECT_TRUE(Squiggled("zzq"));
  EXPECT_FALSE(Squiggled("yyq"));
  EXPECT_FALSE(Squiggled("xxq"));
}

// Another book attached to the pane brings its own project words; those of
// the book before it and the words ignored meanwhile are misspelt again.
TEST_F(RightPaneSpellingTest, AnotherBookBringsItsProjectWords) {
  doc.book.projectWords = {u"xxq"};
  Show(u"zzq yyq xxq");
  checker->AddWordToEngine(u"zzq");  // Ignore All
  ASSERT_TRUE(checker->IsCorrect("xxq"));
  CBrindlecastDoc other;
  other.book.projectWords = {u"yyq"};
  pane->SetDocument(&other);
  EXPECT_TRUE(checker->IsCorrect("yyq"));
  EXPECT_FALSE(checker->IsCorrect("xxq"));
  EXPECT_FALSE(checker->IsCorrect("zzq"));
  pane->SetDocument(&doc);
  EXPECT_TRUE(checker->IsCorrect("xxq"));
  EXPECT_FALSE(checker->IsCorrect("yyq"));
}

TEST_F(RightPaneSpellingTest, AFailedAddToDictionarySaysSoAndKeepsTheSquiggle) {
  checker = std::make_unique<language::SpellChecker>(folder / "missing" / "user_dict.txt");
  checker->Initialize(kData, "tiny.aff", "tiny.dic");
  pane->SetSpellChecker(checker.get());
  Show(u"zzq");
  wxMenu menu;
  Checks().AppendMenuSections(menu, 1);
  EXPECT_TRUE(Checks().RunMenuCommand(language::ui::kCmdAddToDictionary));
  ASSERT_EQ(host.statuses.size(), 1u);
  EXPECT_NE(host.statuses[0].find(u"\u201Czzq\u201D was not added"), std::u16string::npos);
  EXPECT_TRUE(Squiggled("zzq"));
  EXPECT_FALSE(fs::exists(folder / "missing"));
}

TEST_F(RightPaneSpellingTest, TypedQuotesBecomeTheBooksMarks) {
  SKIP_WITHOUT_SHIPPED_FONTS("Cardo-Regular.ttf");
  typeset::SetShippedFontsFolder(testing_support::ShippedFontsSourceFolder());
  doc.book.printStyle.bodyFont = u"Cardo";  // a face with ′ and ″
  Show(u"hello");
  ASSERT_TRUE(doc.GetQuoteSettings().fontHasPrime);
  wxStyledTextCtrl& editor = Editor();
  editor.SetFocus();
  editor.DocumentEnd();
  editor.NewLine();
  TypeChar('"');  // at a paragraph's start
  for (const char c : std::string("Hi,")) TypeChar(c);
  TypeChar('"');
  TypeChar(' ');
  TypeChar('5');
  TypeChar('\'');
  EXPECT_EQ(Text(), "hello\n\xE2\x80\x9CHi,\xE2\x80\x9D 5\xE2\x80\xB2");  // “Hi,” 5′
  TypeChar('s');
  EXPECT_EQ(Text(), "hello\n\xE2\x80\x9CHi,\xE2\x80\x9D 5\xE2\x80\x99s");  // 5’s
  // The conversion is its own step: undo gives the typed character back.
  editor.Undo();
  EXPECT_EQ(Text(), "hello\n\xE2\x80\x9CHi,\xE2\x80\x9D 5\xE2\x80\xB2s");
}

TEST_F(RightPaneSpellingTest, PasteCurlsOnlyThePastedRange) {
  Show(u"Keep \"this\" as it is. ");
  Editor().DocumentEnd();
  ASSERT_TRUE(wxTheClipboard->Open());
  wxTheClipboard->SetData(new wxTextDataObject("She said \"no\" and didn't."));
  wxTheClipboard->Close();
  ASSERT_TRUE(pane->PasteIntoProse());
  EXPECT_EQ(Text(), "Keep \"this\" as it is. She said \xE2\x80\x9Cno\xE2\x80\x9D and didn\xE2\x80\x99t.");
}

// Every way of pasting into the editor curls the pasted quotes, and one undo
// takes the whole paste back: the editor's own keys, the context menu, the
// Edit menu's Paste and a middle click with the primary selection.
TEST_F(RightPaneSpellingTest, EveryWayOfPastingCurlsThePastedQuotes) {
  const wxString pasted = "She said \"no\" and didn't.";
  const auto putText = [](bool primary, const wxString& text) {
    wxTheClipboard->UsePrimarySelection(primary);
    ASSERT_TRUE(wxTheClipboard->Open());
    wxTheClipboard->SetData(new wxTextDataObject(text));
    wxTheClipboard->Close();
    wxTheClipboard->UsePrimarySelection(false);
  };
  const auto key = [this](int code, bool control, bool shift) {
    wxKeyEvent event(wxEVT_KEY_DOWN);
    event.m_keyCode = code;
    event.m_controlDown = control;
    event.m_shiftDown = shift;
    event.SetEventObject(&Editor());
    Editor().GetEventHandler()->ProcessEvent(event);
  };
  struct Way {
    const char* name;
    bool primary;  // the text is the primary selection, the clipboard holds another
    std::function<void()> paste;
  };
  const Way ways[] = {
      {"Ctrl+V", false, [&] { key('V', true, false); }},
      {"Shift+Insert", false, [&] { key(WXK_INSERT, false, true); }},
      {"the context menu", false,
       [&] { RightClick(Editor().GetLength(), [](wxMenu& menu) { menu.SendEvent(wxID_PASTE); }); }},
      {"the Edit menu", false, [&] { EXPECT_TRUE(pane->PasteIntoProse()); }},
      {"a middle click", true,
       [&] {
         wxStyledTextCtrl& editor = Editor();
         const wxPoint end = editor.PointFromPosition(editor.GetLength());
         wxMouseEvent click(wxEVT_MIDDLE_UP);
         click.SetPosition(wxPoint(end.x + 20, end.y + editor.TextHeight(0) / 2));
         click.SetEventObject(&editor);
         editor.GetEventHandler()->ProcessEvent(click);
       }},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    Show(u"Keep \"this\" as it is. ");
    Editor().SetFocus();
    Editor().DocumentEnd();
    putText(false, way.primary ? wxString("the clipboard") : pasted);
    if (way.primary) putText(true, pasted);
    way.paste();
    EXPECT_EQ(Text(), "Keep \"this\" as it is. She said \xE2\x80\x9Cno\xE2\x80\x9D and didn\xE2\x80\x99t.");
    EXPECT_EQ(Editor().GetCurrentPos(), Editor().GetLength());
    Editor().Undo();
    EXPECT_EQ(Text(), "Keep \"this\" as it is. ");
  }
}

// A paste changes the pasted marks by the book's quote rule, as every other
// text that enters the book.
TEST_F(RightPaneSpellingTest, PastedTextsFollowTheBooksQuoteRule) {
  doc.book.quoteStyle = language::kQuoteStyleUs;
  doc.book.apostropheWords = testing_support::kQuoteWriteApostropheWords;
  for (const auto& c : testing_support::kQuoteWriteCases) {
    SCOPED_TRACE(c.name);
    Show(u"Keep \"this\" as it is. ");
    Editor().DocumentEnd();
    ASSERT_TRUE(wxTheClipboard->Open());
    wxTheClipboard->SetData(new wxTextDataObject(platform::ui::ToWx(c.text)));
    wxTheClipboard->Close();
    ASSERT_TRUE(pane->PasteIntoProse());
    EXPECT_EQ(Text(), "Keep \"this\" as it is. " + platform::Utf16ToUtf8(c.expected));
  }
}

TEST_F(RightPaneSpellingTest, QuoteProblemsAreMarkedAndKeepingOneHidesIt) {
  Show(u"She said 'maybe and went.");
  ASSERT_TRUE(testsupport::WaitUntil("the stray quote mark is marked uncertain", [this] {
    return Editor().IndicatorValueAt(language::ui::kUncertainQuoteIndicator, 9) != 0;
  }));
  std::u16string keep;
  RightClick(10, [&](wxMenu& menu) {
    if (wxMenuItem* item = menu.FindItem(::ui::MenuId(language::ui::kCmdQuoteKeep))) keep = platform::ui::FromWx(item->GetItemLabelText());
    menu.SendEvent(::ui::MenuId(language::ui::kCmdQuoteKeep));
  });
  EXPECT_FALSE(keep.empty());
  EXPECT_EQ(Editor().IndicatorValueAt(language::ui::kUncertainQuoteIndicator, 9), 0);
  EXPECT_EQ(doc.ignoredQuoteFindings.size(), 1u);
  // Switched off, nothing is marked.
  settings->WriteInt(u"View", u"ShowQuoteMarks", 0);
  Show(u"Say \"hi\" now.");
  pane->RecheckQuoteMarks();
  EXPECT_EQ(Editor().IndicatorValueAt(language::ui::kCertainQuoteIndicator, 4), 0);
}

}  // namespace
}  // namespace assistant::ui
