// The start of a benchmark program that needs wxWidgets: the app (the
// file's own class, made by wxIMPLEMENT_APP_NO_MAIN) is initialised on the
// X display, the benchmarks run, and wx is shut down.
#pragma once

#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/init.h>

#include <cstdio>

inline int RunWxBenchmarks(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (!wxEntryStart(argc, argv)) {
    std::fprintf(stderr, "wxWidgets could not start: is DISPLAY set (run under xvfb-run)?\n");
    return 1;
  }
  wxTheApp->CallOnInit();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  wxTheApp->OnExit();
  wxEntryCleanup();
  return 0;
}
