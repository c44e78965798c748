// The program's entry point: the application object of the window library.
#include "app/ui/QuillfernApp.h"

wxIMPLEMENT_APP(appui::QuillfernApp);
