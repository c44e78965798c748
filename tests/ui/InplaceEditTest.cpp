// The in-place edit: how it ends and what it reports.
#include <gtest/gtest.h>
#include <wx/panel.h>

#include "platform/ui/WxText.h"
#include "tests/ui/UiTestHelpers.h"
#include "ui/InplaceEdit.h"

using namespace ui;

namespace {

// The panel is the parent of the editors begun here and catches their end events, so results holds
// one pair of id and text per report, in order. The frame is declared first because the panel's
// initializer needs it.
struct EditFixture {
  uitest::TestFrame test{wxSize(300, 200)};
  wxPanel* panel = new wxPanel(test.frame);
  std::vector<std::pair<int, std::u16string>> results;
  EditFixture() {
    panel->Bind(wxEVT_INPLACE_EDIT_END, [this](wxCommandEvent& e) {
      results.emplace_back(e.GetInt(), platform::ui::FromWx(e.GetString()));
    });
  }
  // The id is set before the edit starts and comes back as the int of the end event. The editor
  // goes away by itself after it ends, so the returned pointer must not be used once WaitGone has
  // succeeded.
  CInplaceEdit* Begin(int id) {
    auto* edit = new CInplaceEdit;
    edit->editId = id;
    EXPECT_TRUE(edit->BeginEdit(wxRect(10, 10, 200, 24), panel, u"Note \u2014 old", *wxNORMAL_FONT));
    return edit;
  }
  // Calls the window's handlers directly and returns when they are done, so the key needs no real
  // keyboard focus.
  static void Key(wxWindow* w, int code, bool ctrl = false, bool shift = false) {
    wxKeyEvent event(wxEVT_KEY_DOWN);
    event.m_keyCode = code;
    event.SetControlDown(ctrl);
    event.SetShiftDown(shift);
    w->GetEventHandler()->ProcessEvent(event);
  }
  // The panel has no other children, so an empty list means the editor is gone.
  bool WaitGone() {
    return testsupport::WaitUntil("the in-place editor is destroyed", [this] { return panel->GetChildren().empty(); },
                                  testsupport::kEventWait);
  }
};

}  // namespace

TEST(InplaceEdit, EscapeSendsTheStartingText) {
  EditFixture f;
  CInplaceEdit* edit = f.Begin(42);
  EXPECT_EQ(platform::ui::FromWx(edit->GetStringSelection()), u"Note \u2014 old");  // all selected
  edit->WriteText("typed");
  EXPECT_EQ(edit->GetValue(), "typed");  // the first key replaced the selection
  EditFixture::Key(edit, WXK_ESCAPE);
  ASSERT_TRUE(f.WaitGone());
  ASSERT_EQ(f.results.size(), 1u);
  EXPECT_EQ(f.results[0], (std::pair<int, std::u16string>(42, u"Note \u2014 old")));
}

TEST(InplaceEdit, EnterRightClickAndFocusLossSendTheTypedText) {
  EditFixture f;
  CInplaceEdit* edit = f.Begin(1);
  edit->ChangeValue("first");
  EditFixture::Key(edit, WXK_RETURN);
  ASSERT_TRUE(f.WaitGone());
  edit = f.Begin(2);
  edit->ChangeValue("second");
  uitest::SendMouse(edit, wxEVT_RIGHT_DOWN, 5, 5);
  ASSERT_TRUE(f.WaitGone());
  edit = f.Begin(3);
  edit->ChangeValue("third");
  wxFocusEvent lost(wxEVT_KILL_FOCUS, edit->GetId());
  // The second event goes to an editor that has already ended, so its destruction must not happen
  // inside the first handler.
  edit->GetEventHandler()->ProcessEvent(lost);
  edit->GetEventHandler()->ProcessEvent(lost);  // reported once only
  ASSERT_TRUE(f.WaitGone());
  ASSERT_EQ(f.results.size(), 3u);
  EXPECT_EQ(f.results[0].second, u"first");
  EXPECT_EQ(f.results[1], (std::pair<int, std::u16string>(2, u"second")));
  EXPECT_EQ(f.results[2].second, u"third");
}

TEST(InplaceEdit, CtrlYIsSwallowed) {
  EditFixture f;
  CInplaceEdit* edit = f.Begin(1);
  edit->ChangeValue("abc");
  EditFixture::Key(edit, 'Y', true);
  // Ctrl+A selects the whole text, which shows that Ctrl+Y before it neither changed "abc" nor
  // ended the edit.
  EditFixture::Key(edit, 'A', true);
  EXPECT_EQ(edit->GetStringSelection(), "abc");
  EXPECT_FALSE(edit->Ended());
  EditFixture::Key(edit, WXK_RETURN);
  ASSERT_TRUE(f.WaitGone());
}
