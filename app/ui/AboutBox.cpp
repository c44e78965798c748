// The About box and the program icon.
#include "app/ui/AboutBox.h"

#include <wx/button.h>
#include <wx/iconbndl.h>
#include <wx/image.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/toplevel.h>

#include <filesystem>

#include "platform/Folders.h"
#include "platform/ui/WxText.h"

namespace appui {
namespace {

// Builds the icon's path without checking that the file exists. When the executable's folder
// cannot be found the path is empty, which both callers take as no icon.
std::filesystem::path IconFile(int size) {
  std::filesystem::path folder;
  try {
    folder = platform::ExecutableFolder();
  } catch (const std::exception&) {
    return {};
  }
  return folder / "icons" / ("quillfern-" + std::to_string(size) + ".png");
}

}  // namespace

std::u16string AboutText() { return u"Quillfern 2.2  Build 261029"; }

CAboutDlg::CAboutDlg(wxWindow* parent) : wxDialog(parent, wxID_ANY, "About Quillfern") {
  SetName("AboutQuillfern");
  SetClientSize(ConvertDialogToPixels(wxSize(259, 65)));
  wxImage icon;
  const std::filesystem::path file = IconFile(48);
  std::error_code error;
  // The file is looked for first because wxImage reports a failed load through the wx log, which
  // can show the user a message.
  if (!file.empty() && std::filesystem::exists(file, error) && icon.LoadFile(file.string(), wxBITMAP_TYPE_PNG)) {
    // Horizontal and vertical dialog units differ in pixels, so the height serves for both sides
    // and keeps the icon square.
    const wxSize side = ConvertDialogToPixels(wxSize(21, 21));
    icon.Rescale(side.y, side.y, wxIMAGE_QUALITY_HIGH);
    // The controls are owned by the dialog, which deletes them as its children.
    new wxStaticBitmap(this, wxID_ANY, wxBitmap(icon), ConvertDialogToPixels(wxPoint(14, 14)));
  }
  new wxStaticText(this, 1039, platform::ui::ToWx(AboutText()), ConvertDialogToPixels(wxPoint(42, 14)),
                   ConvertDialogToPixels(wxSize(210, 8)));
  auto* ok = new wxButton(this, wxID_OK, "OK", ConvertDialogToPixels(wxPoint(202, 43)),
                          ConvertDialogToPixels(wxSize(50, 14)));
  ok->SetDefault();
  SetAffirmativeId(wxID_OK);
  CentreOnParent();
}

void SetProgramIcons(wxTopLevelWindow& window) {
  wxIconBundle icons;
  for (int size : {48, 128, 256}) {
    const std::filesystem::path file = IconFile(size);
    std::error_code error;
    // A missing or unreadable size is skipped and the other sizes are still used.
    if (file.empty() || !std::filesystem::exists(file, error)) continue;
    wxImage image;
    if (!image.LoadFile(file.string(), wxBITMAP_TYPE_PNG)) continue;
    wxIcon icon;
    icon.CopyFromBitmap(wxBitmap(image));
    icons.AddIcon(icon);
  }
  // An empty bundle is not set, so the window keeps the icons it has.
  if (!icons.IsEmpty()) window.SetIcons(icons);
}

}  // namespace appui
