// A main frame on a small book of text blocks, driven through its command
// table as its menus would drive it.
#pragma once

#include <wx/app.h>
#include <wx/weakref.h>

#include <initializer_list>
#include <string>

#include "app/ui/CommandTable.h"
#include "app/ui/MainFrame.h"
#include "app/ui/MainView.h"
#include "document/BrindlecastDoc.h"
#include "tests/app_ui/ShellFixtures.h"
#include "tests/support/EventLoopWaits.h"
#include "tests/support/WxTestSupport.h"
#include "ui/MenuIds.h"

namespace testsupport {

class CommandWindow {
 public:
  // The blocks hold `texts`; block `selected` is the selected one.
  CommandWindow(std::initializer_list<const char16_t*> texts, size_t selected, wxSize size)
      : frame(new appui::CMainFrame(*home.settings)) {
    frame->SetSize(size);
    ShowOnScreen(*frame);
    CBrindlecastDoc& doc = frame->Doc();
    doc.book.blocks.clear();
    for (const char16_t* text : texts) doc.book.blocks.push_back(doc.NewTextBlock(text, u""));
    doc.book.selectedBlockId = doc.book.blocks.at(selected).id;
  }
  // The frame, and the windows it owns, go before the settings they write to.
  ~CommandWindow() {
    wxWeakRef<appui::CMainFrame> closing(frame);
    frame->Doc().SetModifiedFlag(false);
    frame->Hide();
    frame->Destroy();
    wxTheApp->ProcessPendingEvents();
    EXPECT_TRUE(PumpUntil([&] { return !closing; }, kEventWait)) << "the destroyed program window was never deleted";
  }
  CommandWindow(const CommandWindow&) = delete;
  CommandWindow& operator=(const CommandWindow&) = delete;

  // Shows the book as it stands: call after changing it in the constructor.
  void ShowBook() {
    Doc().UpdateAllViews(HintRebuildAll);
    frame->View()->OnInitialUpdate();
  }
  // Chooses the menu item of `command`, as a click on it would.
  void Run(int command) {
    wxCommandEvent event(wxEVT_MENU, ::ui::MenuId(command));
    event.SetEventObject(frame);
    frame->ProcessWindowEvent(event);
  }
  appui::CommandState State(int command) {
    wxUpdateUIEvent query(::ui::MenuId(command));
    query.SetEventObject(frame);
    frame->ProcessWindowEvent(query);
    appui::CommandState state;
    state.enabled = !query.GetSetEnabled() || query.GetEnabled();
    if (query.GetSetChecked()) state.checked = query.GetChecked();
    return state;
  }
  CBrindlecastDoc& Doc() { return frame->Doc(); }
  const BookBlock& Block(size_t index) { return Doc().book.blocks.at(index); }

  ScratchHome home;
  Responders responders;
  appui::CMainFrame* frame;
};

}  // namespace testsupport
