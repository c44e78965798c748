// The upscaling progress popup: its status line and a working Cancel.
#include <gtest/gtest.h>
#include <wx/frame.h>

#include "app/ui/ProgressWindows.h"
#include "tests/support/WxTestSupport.h"
#include "ui/ThemedButtonCtrl.h"

using namespace appui;

namespace {

struct Frame {
  // The frame is held as a raw pointer because wxWidgets deletes top-level windows itself; the
  // destructor asks for that through Destroy() and never uses delete.
  wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "progress test", wxDefaultPosition, wxSize(400, 300));
  Frame() { frame->Show(); }
  ~Frame() {
    frame->Hide();
    frame->Destroy();
    wxTheApp->ProcessPendingEvents();
  }
};

}  // namespace

TEST(ProgressWindows, CancelAndCloseRequests) {
  Frame f;
  auto* popup = new CUpscaleProgressWnd(f.frame, ui::GetThemePalette(ui::kThemeDarkSteel), ui::kThemeDarkSteel);
  popup->SetStatus(u"Upscaling pictures 1 of 3");
  EXPECT_EQ(popup->GetTitle(), "Upscaling pictures 1 of 3");
  // False here, before the click, shows that the true result further down comes from the cancel.
  EXPECT_FALSE(PumpProgressMessages(popup));
  // The event goes straight to the button's handler, so the click needs no pointer or running
  // event loop.
  wxCommandEvent click(wxEVT_BUTTON, 2);
  popup->CancelButton()->GetEventHandler()->ProcessEvent(click);
  EXPECT_TRUE(popup->cancelled);
  EXPECT_FALSE(popup->CancelButton()->IsEnabled());
  EXPECT_TRUE(PumpProgressMessages(popup));
  popup->Destroy();

  auto* closed = new CUpscaleProgressWnd(nullptr, ui::GetThemePalette(ui::kThemeCream), ui::kThemeCream);
  EXPECT_FALSE(closed->Close());  // vetoed: the window stays for its owner to destroy
  EXPECT_TRUE(closed->IsShown());
  // No button was pressed on this second popup, so true here means the refused close request alone
  // counts as a cancel.
  EXPECT_TRUE(PumpProgressMessages(closed));
  closed->Destroy();
  wxTheApp->ProcessPendingEvents();
}
