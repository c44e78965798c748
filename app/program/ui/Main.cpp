// The program's entry point: the application object of the window library.
#include <stdlib.h>

#include "app/ui/QuillfernApp.h"
#include "drawing/AutoShapeRuntime.h"
#include "platform/Folders.h"
#include "platform/HeapMemory.h"

wxIMPLEMENT_APP_NO_MAIN(appui::QuillfernApp);

int main(int argc, char** argv) {
  // The program draws nothing with OpenGL, and GDK's OpenGL set-up loads the
  // GL driver (with a software renderer, a compiler toolchain's worth of
  // libraries) before the first window: a large share of the start-up time.
  // A value the user set is kept.
  setenv("GDK_GL", "disable", 0);
  // A writer keeps the window open for hours: the memory of each burst of
  // work (laying the book out again after a zoom) goes back to the system.
  platform::ReturnFreedPagesAtOnce();
  // Auto shapes run the programs of the shapes folder beside the executable.
  autoshapes::InstallAutoShapes(platform::ExecutableFolder() / "smartshapes");
  return wxEntry(argc, argv);
}
