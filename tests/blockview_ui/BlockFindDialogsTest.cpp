// The find and replace dialogs of the block pane, answered by a test
// runner: the fields they show, what OK stores, and the replacement's undo
// step and message counts over a real document; and the find dialog run for
// real, closed by Escape typed in its field.
#include <gtest/gtest.h>
#include <wx/defs.h>
#include <wx/frame.h>
#include <wx/timer.h>

#include "blockview/ui/BlockFindDialogs.h"
#include "document/BrindlecastDoc.h"
#include "platform/ui/MessageBox.h"
#include "tests/support/ResponderGuard.h"
#include "ui/UniversalInputDlg.h"

namespace blockview::ui {
namespace {

using ::ui::UXInputField;

// Answers every dialog: OK after `edit` changed its fields, or Cancel.
class AnsweredDialogs {
 public:
  // When false, the runner returns Cancel before `edit` runs, so the fields stay as the dialog
  // filled them.
  bool ok = true;
  // May be left empty: OK then accepts the fields just as they were shown.
  std::function<void(std::vector<UXInputField>&)> edit;
  std::vector<std::u16string> titles, messages;
  std::vector<::ui::ThemeIndex> themes;

 private:
  // Set after the answers they fill, and put back what was set before.
  testing_support::ResponderGuard<FindDialogRunner, &SetFindDialogRunner> findDialogs_{
      [this](::ui::CUniversalUXInputDlg& dialog) {
        // Recorded before the answer is chosen, so a cancelled dialog leaves its title and theme
        // here too.
        titles.push_back(dialog.title);
        themes.push_back(dialog.theme);
        if (!ok) return int(wxID_CANCEL);
        if (edit) edit(dialog.fields);
        return int(wxID_OK);
      }};
  testing_support::ResponderGuard<platform::ui::MessageBoxResponder, &platform::ui::SetMessageBoxResponder>
      messageBoxes_{[this](const platform::ui::MessageBoxRequest& request) {
        messages.push_back(request.text);
        // Holds for refusals as well as successes: "No matches found." must also come as plain
        // information.
        EXPECT_EQ(request.icon, platform::ui::MessageIcon::kInformation);
        return platform::ui::MessageAnswer::kOk;
      }};
};

// Returns a pointer into `fields` itself, so writing through it changes what the dialog reads
// back. It is null when no field has the id.
UXInputField* FieldOf(std::vector<UXInputField>& fields, std::u16string_view id) {
  for (UXInputField& field : fields)
    if (field.id == id) return &field;
  return nullptr;
}

// Types into the replace dialog.
std::function<void(std::vector<UXInputField>&)> Type(std::u16string find, std::u16string replacement,
                                                     std::u16string scope, bool wholeWord = false) {
  // Copies the strings, because the returned function runs only when the dialog opens, after the
  // parameters of Type are gone.
  return [=](std::vector<UXInputField>& fields) {
    FieldOf(fields, u"find")->value = find;
    FieldOf(fields, u"replace")->value = replacement;
    FieldOf(fields, u"scope")->value = scope;
    FieldOf(fields, u"whole_word")->checked = wholeWord;
  };
}

// Puts the block straight into the book instead of making an edit, so the setup adds no undo step
// and the replace test can count from zero. The ids come from the document's own counters, which
// keeps them distinct.
void AddBlock(CBrindlecastDoc& doc, std::u16string text) {
  BookBlock block;
  block.id = doc.nextBlockId++;
  BlockVersion version;
  version.id = doc.nextVersionId++;
  version.SetText(std::move(text));
  block.versions.push_back(std::move(version));
  doc.book.blocks.push_back(std::move(block));
}

std::vector<std::u16string> LiveTexts(const CBrindlecastDoc& doc) {
  std::vector<std::u16string> texts;
  for (const BookBlock& block : doc.book.blocks) texts.push_back(block.versions[block.liveIndex].text.str());
  return texts;
}

TEST(BlockFindDialogs, FieldsShowTheKeptState) {
  BlockFindState state;
  state.findText = u"owl";
  state.replaceText = u"lark";
  state.matchCase = true;
  state.wholeWord = true;
  const auto find = MakeFindFields(state);
  // An assertion that ends the test, since the indexing below needs both entries to exist.
  ASSERT_EQ(find.size(), 2u);
  EXPECT_EQ(find[0].label, u"Find what");
  EXPECT_EQ(find[0].value, u"owl");
  EXPECT_EQ(find[1].id, u"match_case");
  EXPECT_TRUE(find[1].checked);
  const auto replace = MakeReplaceFields(state);
  ASSERT_EQ(replace.size(), 5u);
  EXPECT_EQ(replace[1].label, u"Replace with");
  EXPECT_EQ(replace[1].value, u"lark");
  EXPECT_EQ(replace[3].label, u"Whole Word");
  EXPECT_TRUE(replace[3].checked);
  EXPECT_EQ(replace[4].kind, ::ui::kFieldDropDown);
  EXPECT_EQ(replace[4].value, u"Entire document");
  EXPECT_EQ(replace[4].options, (std::vector<std::u16string>{u"Entire document", u"Selected block"}));

  // Missing fields read as empty and off.
  BlockFindState read = state;
  // `read` starts as a copy of the filled state, so the empty texts and cleared flags below can
  // only come from this call.
  EXPECT_EQ(ReadReplaceFields({}, read), u"");
  EXPECT_EQ(read.findText, u"");
  EXPECT_EQ(read.replaceText, u"");
  EXPECT_FALSE(read.matchCase || read.wholeWord);
}

TEST(BlockFindDialogs, FindStoresTheTrimmedTextAndResetsTheLastMatch) {
  AnsweredDialogs dialogs;
  BlockFindState state;
  // A match already in progress, so that the 0 and -1 expected below show a real reset.
  state.lastMatchBlockId = 7;
  state.lastMatchPos = 3;
  dialogs.edit = [](std::vector<UXInputField>& fields) {
    FieldOf(fields, u"find")->value = u"  needle\n";
    FieldOf(fields, u"match_case")->checked = true;
  };
  EXPECT_TRUE(ShowFindInBlocksDialog(nullptr, ::ui::kThemeDarkSteel, ::ui::GetThemePalette(::ui::kThemeDarkSteel),
                                     state));
  EXPECT_EQ(state.findText, u"needle");
  EXPECT_TRUE(state.matchCase);
  EXPECT_EQ(state.lastMatchBlockId, 0u);
  EXPECT_EQ(state.lastMatchPos, -1);
  EXPECT_EQ(dialogs.titles.back(), u"Find in Blocks");
  EXPECT_EQ(dialogs.themes.back(), ::ui::kThemeDarkSteel);
  // Next time the dialog shows the trimmed text.
  EXPECT_EQ(MakeFindFields(state)[0].value, u"needle");

  // OK with nothing but white space trims to an empty search, which counts as no search: the
  // result is false although OK was pressed.
  dialogs.edit = [](std::vector<UXInputField>& fields) { FieldOf(fields, u"find")->value = u" \t "; };
  EXPECT_FALSE(ShowFindInBlocksDialog(nullptr, 1, ::ui::GetThemePalette(1), state));
  // `edit` is still set from the step above, but a cancelled runner never reaches it, so "kept"
  // must survive.
  dialogs.ok = false;
  state.findText = u"kept";
  EXPECT_FALSE(ShowFindInBlocksDialog(nullptr, 1, ::ui::GetThemePalette(1), state));
  EXPECT_EQ(state.findText, u"kept");
  EXPECT_TRUE(dialogs.messages.empty());
}

TEST(BlockFindDialogs, ReplaceIsOneUndoStepAndReportsItsCounts) {
  struct Case {
    const char* name;
    // The search text is trimmed and the replacement is not. In the last row " and " is searched
    // as "and", so the spaces around it stay: one space, the three typed and one more make the
    // five in "cat     cat".
    std::u16string find, replacement, scope;
    // Keeps "catalogue" out of the first row: "a cat" gives one match and "cat and cat" two, hence
    // 3 in 2 blocks. Without it the count would be 4 in 3.
    bool wholeWord;
    // Counted from 1 so that 0 is free for no selection; 3 selects "cat and cat".
    uint32_t current;  // index + 1 of the current block; 0 none
    bool result;
    std::u16string message;  // empty: no message box
    std::vector<std::u16string> texts;
  } cases[] = {
      {"whole book", u"cat", u"dog", u"Entire document", true, 1, true,
       u"Replaced 3 occurrence(s) in 2 block(s).", {u"a dog", u"no", u"dog and dog", u"catalogue"}},
      {"selected block", u"cat", u"dog", u"Selected block", false, 3, true,
       u"Replaced 2 occurrence(s) in 1 block(s).", {u"a cat", u"no", u"dog and dog", u"catalogue"}},
      {"no current block", u"cat", u"dog", u"Selected block", false, 0, false,
       u"No block is selected, so nothing was replaced.", {u"a cat", u"no", u"cat and cat", u"catalogue"}},
      {"no match", u"zebra", u"dog", u"Entire document", false, 1, false, u"No matches found.",
       {u"a cat", u"no", u"cat and cat", u"catalogue"}},
      {"blank search", u"  ", u"dog", u"Entire document", false, 1, false, u"",
       {u"a cat", u"no", u"cat and cat", u"catalogue"}},
      {"blank replacement kept", u" and ", u"   ", u"Entire document", false, 1, true,
       u"Replaced 1 occurrence(s) in 1 block(s).", {u"a cat", u"no", u"cat     cat", u"catalogue"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CBrindlecastDoc doc;
    for (const char16_t* text : {u"a cat", u"no", u"cat and cat", u"catalogue"}) AddBlock(doc, text);
    doc.book.selectedBlockId = c.current ? doc.book.blocks[c.current - 1].id : 0;
    AnsweredDialogs dialogs;
    dialogs.edit = Type(c.find, c.replacement, c.scope, c.wholeWord);
    BlockFindState state;
    // Not zero, so the reset checked below is visible.
    state.lastMatchBlockId = 2;
    EXPECT_EQ(ShowReplaceInBlocksDialog(nullptr, 1, ::ui::GetThemePalette(1), state, doc), c.result);
    EXPECT_EQ(dialogs.titles, std::vector<std::u16string>{u"Replace in Blocks"});
    if (c.message.empty()) {
      EXPECT_TRUE(dialogs.messages.empty());
    } else {
      EXPECT_EQ(dialogs.messages, std::vector<std::u16string>{c.message});
    }
    EXPECT_EQ(LiveTexts(doc), c.texts);
    // The whole replacement is one step, however many blocks it touched, and a run that replaced
    // nothing leaves none.
    EXPECT_EQ(doc.UndoSteps().size(), c.result ? 1u : 0u);
    if (!c.message.empty()) {
      // The last match is forgotten even when nothing was replaced, as in the rows without a match
      // or a selected block.
      EXPECT_EQ(state.lastMatchBlockId, 0u);
    }
    if (c.result) {
      // A single undo has to bring back every block, not just the last one changed.
      ASSERT_TRUE(doc.Undo());
      EXPECT_EQ(LiveTexts(doc), (std::vector<std::u16string>{u"a cat", u"no", u"cat and cat", u"catalogue"}));
    }
  }
}

TEST(BlockFindDialogs, CancelledReplaceChangesNothing) {
  CBrindlecastDoc doc;
  AddBlock(doc, u"a cat");
  AnsweredDialogs dialogs;
  dialogs.ok = false;
  BlockFindState state;
  // This text does occur in the block, so the unchanged document below is due to Cancel and not to
  // a failed search.
  state.findText = u"cat";
  EXPECT_FALSE(ShowReplaceInBlocksDialog(nullptr, 1, ::ui::GetThemePalette(1), state, doc));
  EXPECT_TRUE(dialogs.messages.empty());
  EXPECT_EQ(LiveTexts(doc), std::vector<std::u16string>{u"a cat"});
}

TEST(BlockFindDialogs, EscapeInTheFindFieldClosesTheDialog) {
  wxFrame* parent = new wxFrame(nullptr, wxID_ANY, "Find");
  parent->Show();
  // Declared outside the runner so they live through the modal loop and can be stopped after it.
  wxTimer escape, giveUp;
  // Shows that Escape arrived while the dialog was really open; a false result alone could also
  // come from a dialog that never ran.
  bool wasModal = false;
  SetFindDialogRunner([&](::ui::CUniversalUXInputDlg& dialog) {
    // Escape reaches the dialog as a key typed in the field that has the
    // focus, passed up from there as GTK passes it.
    escape.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
      wasModal = dialog.IsModal();
      wxWindow* field = dialog.FirstFocus();
      // Leaves only this handler on failure; the dialog is then ended by the other timer.
      ASSERT_NE(field, nullptr);
      wxKeyEvent key(wxEVT_CHAR_HOOK);
      key.m_keyCode = WXK_ESCAPE;
      key.SetEventObject(field);
      key.ResumePropagation(wxEVENT_PROPAGATE_MAX);
      field->HandleWindowEvent(key);
    });
    // A dialog that ignores Escape would wait for a person: OK ends it, and
    // the test fails.
    giveUp.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
      if (dialog.IsModal()) dialog.EndModal(wxID_OK);
    });
    // Both timers start before DoModal, which blocks until the dialog closes; they fire from its
    // event loop.
    escape.StartOnce(200);
    giveUp.StartOnce(3000);
    return dialog.DoModal();
  });
  BlockFindState state;
  state.findText = u"owl";
  // False means Escape cancelled. An OK from `giveUp` would return true, since "owl" is a valid
  // search.
  EXPECT_FALSE(ShowFindInBlocksDialog(parent, 1, ::ui::GetThemePalette(1), state));
  EXPECT_TRUE(wasModal);
  EXPECT_EQ(state.findText, u"owl");
  // The runner refers to locals of this test, so it must be removed before they go.
  SetFindDialogRunner({});
  escape.Stop();
  // After Escape at 200 ms this timer is still pending, and its handler refers to a dialog that
  // has ended, so it must not fire in a later event loop.
  giveUp.Stop();
  parent->Destroy();
}

}  // namespace
}  // namespace blockview::ui
