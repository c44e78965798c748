// Start-up, the tab shortcuts and shut-down of the program.
#include "app/ui/QuillfernApp.h"

#include <stdlib.h>
#include <wx/cmdline.h>
#include <wx/image.h>

#include "app/AppSettings.h"
#include "app/UserFolders.h"
#include "app/ui/MainFrame.h"
#include "app/ui/MainView.h"
#include "document/DocumentLifecycle.h"
#include "drawing/DrawingTextServices.h"
#include "pictureeditor/ui/FontFlyout.h"
#include "platform/Folders.h"
#include "platform/Log.h"
#include "platform/TimingTrace.h"
#include "platform/ui/ScreenDpi.h"
#include "platform/ui/WxText.h"
#include "typeset/ShippedFonts.h"
#include "ui/PrivateFonts.h"

namespace appui {

void PrepareWindowProcess() {
  // The program draws nothing with OpenGL, and GDK's OpenGL set-up loads the
  // GL driver (with a software renderer, a compiler toolchain's worth of
  // libraries, about 45 MB) before the first window: a large share of the
  // start-up time and of the memory the window holds.
  setenv("GDK_GL", "disable", 0);
}

CMainFrame* StartMainWindow(platform::ISettingsStore& settings, const StartupOptions& options) {
  // Text boxes of picture drawings are measured and outlined with these.
  textlib::CreateDrawingTextServices();
  // The shipped book faces, so that window text can be drawn in them by
  // name (the font picker draws each family in its own face).
  ::ui::AddPrivateFontFiles(typeset::PrivateFontFiles());
  const std::filesystem::path userData = app::GetUserDataPath({}, {});
  const bool firstRun = !userData.empty() && app::InstallFactoryContent(options.executableFolder, userData, settings);
  CMainFrame* frame = nullptr;
  {
    platform::ScopedTiming timing("App::CreateMainFrame");
    frame = new CMainFrame(settings);
  }
  {
    platform::ScopedTiming timing("App::OpenStartDocument");
    // A document named on the command line that does not open (its message
    // told the user why) ends start-up.
    if (options.documentPath && !frame->OpenDocument(*options.documentPath)) {
      frame->Destroy();
      return nullptr;
    }
    // The welcome document opens before the window shows, so the first frame
    // painted is the book and not an empty one.
    if (firstRun && !options.documentPath) {
      const std::filesystem::path welcome = app::GetUserDataPath("welcome.qfk", "documents");
      std::error_code error;
      if (!welcome.empty() && std::filesystem::exists(welcome, error)) frame->OpenDocument(welcome);
    }
  }
  {
    platform::ScopedTiming timing("App::ShowMainFrame");
    frame->Show();
    frame->Update();
  }
  frame->RecoverUntitledAutosave();
  return frame;
}

bool QuillfernApp::OnInit() {
  platform::ScopedTiming timing("App::InitInstance");
  SetAppName("Quillfern");
  SetVendorName("Corvantique");
  wxInitAllImageHandlers();
  platform::ui::UseScreenDpi();
  StartupOptions options;
  try {
    options.executableFolder = platform::ExecutableFolder();
  } catch (const std::exception&) {
    return false;
  }
  if (argc > 1) {
    const std::string argument = platform::ui::Utf8FromWx(argv[1]);
    if (!argument.empty() && argument[0] != '-') options.documentPath = std::filesystem::absolute(argument);
  }
  store_ = std::make_unique<platform::SettingsStore>(platform::DefaultSettingsPath());
  if (!store_->Load()) platform::LogNotice("settings: " + store_->LastError());
  // Before start-up writes to the file: a value the exit would write over
  // unread is kept now, with the file as the user left it, and the status
  // line says so once the window is up.
  app::KeepUnreadableExitSettings(*store_);
  settings_ = std::make_unique<app::WriteThroughSettings>(*store_);
  CMainFrame* frame = StartMainWindow(*settings_, options);
  if (!frame) {
    // The framework calls no OnExit after a failed OnInit: release here.
    ReleaseAtExit();
    return false;
  }
  frame_ = frame;
  // From the moment the frame starts to go, no event is routed to it.
  frame->Bind(wxEVT_DESTROY, [this, frame](wxWindowDestroyEvent& event) {
    if (event.GetWindow() == frame) frame_ = nullptr;
    event.Skip();
  });
  SetTopWindow(frame);
  return true;
}

int QuillfernApp::FilterEvent(wxEvent& event) {
  if (frame_ && frame_->View()) {
    auto* window = dynamic_cast<wxWindow*>(event.GetEventObject());
    if (window && wxGetTopLevelParent(window) == frame_ && frame_->View()->FilterOutlineEvent(event)) {
      return Event_Processed;
    }
  }
  if (frame_ && event.GetEventType() == wxEVT_KEY_DOWN) {
    auto* window = dynamic_cast<wxWindow*>(event.GetEventObject());
    if (window && wxGetTopLevelParent(window) == frame_ &&
        (frame_->RouteTabShortcut(static_cast<wxKeyEvent&>(event)) ||
         frame_->RouteAlsoKey(static_cast<wxKeyEvent&>(event)))) {
      return Event_Processed;
    }
  }
  return wxApp::FilterEvent(event);
}

bool QuillfernApp::ProcessIdle() {
  platform::ScopedTiming timing("App::OnIdle");
  return wxApp::ProcessIdle();
}

int QuillfernApp::OnExit() {
  ReleaseAtExit();
  return wxApp::OnExit();
}

void QuillfernApp::ReleaseAtExit() {
  if (store_ && !app::SaveExitSettings(*store_)) platform::LogNotice("settings: " + store_->LastError());
  document::ReleaseUntitledAutosaveLock();
  pictureeditor::ui::FreeFontFlyoutCaches();
}

}  // namespace appui
