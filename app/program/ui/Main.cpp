// The program's entry point: the application object of the window library.
#include "app/ui/QuillfernApp.h"
#include "drawing/AutoShapeRuntime.h"
#include "platform/Folders.h"

wxIMPLEMENT_APP_NO_MAIN(appui::QuillfernApp);

int main(int argc, char** argv) {
  appui::PrepareWindowProcess();
  // Auto shapes run the programs of the shapes folder beside the executable.
  autoshapes::InstallAutoShapes(platform::ExecutableFolder() / "smartshapes");
  return wxEntry(argc, argv);
}
