// Entry point of every window test executable: starts wxWidgets on the X
// display (Xvfb in CI) without a visible application loop, runs the tests,
// and shuts wx down.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/log.h>

#include <gtk/gtk.h>

#include <chrono>
#include <thread>

#include "platform/ui/MessageBox.h"
#include "tests/support/ProgramHome.h"

namespace {

class TestApp : public wxApp {
 public:
  bool OnInit() override { return true; }
};

}  // namespace

wxIMPLEMENT_APP_NO_MAIN(TestApp);

// GTK and fontconfig keep caches for the life of the process, which
// LeakSanitizer would report; window tests check memory errors, not leaks.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

namespace {

// Many test processes connect to one virtual display at once, and under load
// opening it can fail for a moment. GTK retries the display on every call
// until one succeeds, and wx's own initialisation then finds GTK ready.
void InitGtkWithRetries(int& argc, char**& argv) {
  for (int attempt = 0; attempt < 50; ++attempt) {
    if (gtk_init_check(&argc, &argv)) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

}  // namespace

int main(int argc, char** argv) {
  // GTK's own files, settings, documents, the last script: none reach the
  // person's home or temporary folder.
  static const testing_support::ProgramHome home("quillfern-window-home");
  ::testing::InitGoogleTest(&argc, argv);
  // GLib learns the user's folders once, on first use, and GTK keeps files
  // there: were that first use inside a test with a home folder of its own,
  // GTK would go on writing into that folder after the test removed it. So
  // the first use is here, before any test runs.
  g_get_user_config_dir();
  g_get_user_data_dir();
  g_get_user_cache_dir();
  InitGtkWithRetries(argc, argv);
  if (!wxEntryStart(argc, argv)) {
    fprintf(stderr, "wxWidgets could not start: is DISPLAY set (run under xvfb-run)?\n");
    return 1;
  }
  wxTheApp->CallOnInit();
  // As the program does at start: pictures of every format load.
  wxInitAllImageHandlers();
  // wx's own error messages go to the test's output, never into a dialog
  // waiting for a person.
  delete wxLog::SetActiveTarget(new wxLogStderr);
  // A failed wx assertion is a test failure, never a dialog waiting for a
  // person (which would hang the run).
  wxSetAssertHandler([](const wxString& file, int line, const wxString& func, const wxString& cond, const wxString& msg) {
    ADD_FAILURE_AT(file.utf8_str().data(), line)
        << "wx assertion failed in " << func.utf8_str().data() << ": " << cond.utf8_str().data() << " "
        << msg.utf8_str().data();
  });
  // No test may ever wait for a person.
  platform::ui::SetMessageBoxResponder([](const platform::ui::MessageBoxRequest& request) {
    ADD_FAILURE() << "unexpected message box";
    (void)request;
    return platform::ui::MessageAnswer::kCancel;
  });
  const int result = RUN_ALL_TESTS();
  wxTheApp->OnExit();
  wxEntryCleanup();
  return result;
}
