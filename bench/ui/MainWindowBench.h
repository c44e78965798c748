// What the benchmarks of the whole main window share: running the window's
// event loop until a condition holds, their app, and a home folder of their
// own (the window reads and writes the user's folders).
#pragma once

#include <stdlib.h>
#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/image.h>
#include <wx/utils.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "app/ui/QuillfernApp.h"
#include "bench/ui/WxBenchMain.h"

namespace mainwindowbench {

using Clock = std::chrono::steady_clock;

// Runs the event loop, timers and idle time included, until `done` or
// `limit` has passed. As in the program's own loop, idle time follows at
// once while a window asks for more (a layout in steps); only a loop with
// nothing to do waits a moment.
template <typename Done>
void RunUntil(Done done, std::chrono::seconds limit) {
  const auto give_up = Clock::now() + limit;
  while (!done() && Clock::now() < give_up) {
    wxTheApp->Yield(true);
    wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    if (!loop || !loop->ProcessIdle()) wxMilliSleep(1);
  }
}

// Lets the window run for `pause`, as a writer's session does between steps.
inline void RunFor(std::chrono::seconds pause) {
  RunUntil([start = Clock::now(), pause] { return Clock::now() - start > pause; }, pause * 2);
}

class MainWindowBenchApp : public wxApp {
 public:
  // The program's icons are PNG files, as at start-up.
  bool OnInit() override {
    wxInitAllImageHandlers();
    return true;
  }
};

inline int RunInOwnHome(int argc, char** argv) {
  std::string home = (std::filesystem::temp_directory_path() / "quillfern-bench-XXXXXX").string();
  if (!mkdtemp(home.data())) return 1;
  setenv("HOME", home.c_str(), 1);
  setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
  setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
  std::filesystem::create_directories(home + "/.config");
  appui::PrepareWindowProcess();
  const int result = RunWxBenchmarks(argc, argv);
  std::error_code ignored;
  std::filesystem::remove_all(home, ignored);
  return result;
}

}  // namespace mainwindowbench
