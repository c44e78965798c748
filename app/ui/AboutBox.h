// The About box and the program's icon, both drawn from the icons the build
// makes beside the executable.
#pragma once

#include <wx/dialog.h>

#include <string>

class wxTopLevelWindow;

namespace appui {

// "Quillfern 2.2  Build 261029".
std::u16string AboutText();

// The modal About box: the program icon, the version line and OK. Its size
// is 259 x 65 dialog units.
class CAboutDlg : public wxDialog {
 public:
  explicit CAboutDlg(wxWindow* parent);
};

// Gives `window` the program icon in every size the build made; nothing
// when the icons folder is missing.
void SetProgramIcons(wxTopLevelWindow& window);

}  // namespace appui
