// The program's entry point: one frame holding the editing component.
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/stc/stc.h>

#include "platform/ui/ScreenDpi.h"

namespace {

class MainFrame : public wxFrame {
 public:
  MainFrame() : wxFrame(nullptr, wxID_ANY, "Quillfern", wxDefaultPosition, wxSize(1000, 700)) {
    editor_ = new wxStyledTextCtrl(this, wxID_ANY);
    editor_->SetWrapMode(wxSTC_WRAP_WORD);
    editor_->SetCodePage(wxSTC_CP_UTF8);
  }

 private:
  wxStyledTextCtrl* editor_ = nullptr;
};

class QuillfernApp : public wxApp {
 public:
  bool OnInit() override {
    if (!wxApp::OnInit()) return false;
    SetAppName("Quillfern");
    SetVendorName("Corvantique");
    auto* frame = new MainFrame();
    SetTopWindow(frame);
    platform::ui::UseScreenDpi();
    frame->Show();
    return true;
  }
};

}  // namespace

wxIMPLEMENT_APP(QuillfernApp);
